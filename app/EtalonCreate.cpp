/*
 * Lets the user compose a picture from one channel's selected samples and save it as a PNG. The
 * constructor builds the chart, its two movable boxes and the controls; the first show then
 * applies the stored settings, places the boxes and fills the channel list, which loads the first
 * channel. Choosing another channel reloads the series, and the remark is drawn by the same
 * routine on screen and in the file. Saving renders the chart off screen, crops it to the plot and
 * may append the reference point's position after the image data. Closing through done() writes
 * the current settings back.
 */
#include "app/EtalonCreate.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/IniRoutines.h"
#include "app/NumberedComboBox.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/SeriesSignal.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "toolkit/Bitmap.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
std::string S(const QString& s) {
    return s.toStdString();
}

constexpr const char* kCaption = "Создание изображения эталона";
constexpr const char* kRefPointHint =
    "Переместить опорную точку - щелчок левой кнопкой и перетащить не отпуская кнопку";
constexpr const char* kRemarkBoxHint =
    "Изменить параметры шрифта - щелчок правой кнопкой. Переместить / изменить размер - "
    "щелчок левой кнопкой / над кромкой и не отпуская левою кнопку передвигайте мышь";

// Grids off while the picture is rendered, back on every path.
class TGridsOff {
public:
    // Both visibility flags are saved by axis index, so the chart's axes must keep their order
    // while this object lives.
    explicit TGridsOff(TChart& chart) : chart_(chart) {
        for (int i = 0; i < chart.AxisCount(); ++i) {
            TChartAxis* a = chart.Axis(i);
            saved_.push_back({a->Grid.Visible, a->MinorGrid.Visible});
            a->Grid.Visible = false;
            a->MinorGrid.Visible = false;
        }
    }
    ~TGridsOff() {
        for (int i = 0; i < chart_.AxisCount() && i < int(saved_.size()); ++i) {
            chart_.Axis(i)->Grid.Visible = saved_[std::size_t(i)].first;
            chart_.Axis(i)->MinorGrid.Visible = saved_[std::size_t(i)].second;
        }
    }
    // A copy would restore the flags a second time, from its own destructor.
    TGridsOff(const TGridsOff&) = delete;
    TGridsOff& operator=(const TGridsOff&) = delete;

private:
    TChart& chart_;
    std::vector<std::pair<bool, bool>> saved_;
};

// Translates the font to Qt and back; nullopt means the user cancelled. The result starts as a
// copy of the current font, so whatever is not set below is carried over unchanged.
std::optional<TFont> SystemFontDialog(QWidget* parent, const TFont& current) {
    QFont f(Q(current.Name));
    f.setPixelSize(current.PixelHeight());
    f.setBold(current.Style & fsBold);
    f.setItalic(current.Style & fsItalic);
    f.setUnderline(current.Style & fsUnderline);
    f.setStrikeOut(current.Style & fsStrikeOut);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, f, parent);
    if (!ok) return std::nullopt;
    TFont out = current;
    out.Name = S(chosen.family());
    // A QFont holds its size either in pixels or in points, and the getter of the unused unit
    // returns -1. Both are stored as a negative Size, which means pixels: 12 points at 96 pixels
    // per inch become -16. If neither is positive, the old size stays.
    if (chosen.pixelSize() > 0)
        out.Size = -chosen.pixelSize();
    else if (chosen.pointSizeF() > 0)
        out.Size = -static_cast<int>(std::lround(chosen.pointSizeF() * ScreenPixelsPerInch / 72));
    out.Style = static_cast<TFontStyles>(
        (chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0) |
        (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0));
    return out;
}

}  // namespace

TEtalonCreateDialog::TEtalonCreateDialog(const TEtalonContext& context, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      context_(context) {
    setObjectName(QStringLiteral("EtalonCreateDialog"));
    setWindowTitle(Q(kCaption));
    setMinimumSize(200, 200);
    resize(settings_.Width, settings_.Height);
    // The chart and its scroll bar must exist before BuildControls, which puts them into the
    // layout. The size set above comes from the initial settings; the stored ones are read at the
    // first show.
    BuildChart();
    BuildControls();
}

TEtalonCreateDialog::~TEtalonCreateDialog() = default;

void TEtalonCreateDialog::BuildChart() {
    chMain = new TChart(this);
    chMain->setObjectName(QStringLiteral("chMain"));
    chMain->SetColor(clWhite);
    // The series is drawn against this added axis, and the standard left axis is hidden. The axis
    // tool is tied to the same axis by name, so changes of scale, colour and labels act on the
    // curve shown.
    TChartAxis* axis = chMain->AddCustomAxis();
    chMain->LeftAxis()->SetVisible(false);
    TChartAxis* bottom = chMain->BottomAxis();
    bottom->Labels = false;
    for (TChartAxis* a : {bottom, axis}) {
        a->Grid.Color = clSilver;
        a->Grid.Style = psDot;
        a->MinorGrid.Color = clSilver;
        a->MinorGrid.Style = psDot;
        a->MinorGrid.Visible = true;
    }
    srMain = chMain->AddSeries<TFastLineSeries>();
    srMain->SetVertAxis(axis);

    actxMain = new TAxisControlToolEx(chMain);
    actxMain->SetAxisVName(GetAxisName(*chMain, axis));
    actxMain->SetParentChart(chMain);
    actxMain->SetSeries(srMain);

    btxRemark = new TBoxToolEx(chMain);
    btxRemark->SetParentChart(chMain);
    btxRemark->SetConstraints({20, 20, 0, 0});
    btxRemark->SetBgColor(chMain->Color());
    btxRemark->Hint = kRemarkBoxHint;
    // The chart rectangle is asked for on demand rather than stored, so the box's limits follow
    // the window's size and the axis labels.
    btxRemark->OnBounding = [this](TCustomBoxToolEx*, TRect& r) { r = chMain->ChartRect(); };
    // Keeps the box the same colour as the chart when the chart's colour changes later; the
    // comparison skips the setter when they already agree.
    btxRemark->OnBeforeDraw = [this](TCustomBoxToolEx* box, TCanvas&, TRect&) {
        if (box->BgColor() != chMain->Color()) box->SetBgColor(chMain->Color());
    };
    btxRemark->OnAfterDrawRect = [this](TCustomBoxToolEx*, TCanvas& c, TRect& r) {
        DrawRemarkText(c, r);
    };
    btxRemark->OnRightClick = [this](TCustomBoxToolEx*, TShiftState, int, int) {
        btxRemarkRightClick();
    };

    btxRefPoint = new TBoxToolEx(chMain);
    btxRefPoint->SetParentChart(chMain);
    // The box is only a handle for dragging a point: its size is fixed, its frame and background
    // are off, and snapping is off so that it can stop at any pixel. The point itself lies
    // kRefPointCentre pixels right of and below the box's corner.
    btxRefPoint->SetSize(kRefPointBoxSize, kRefPointBoxSize);
    btxRefPoint->EnabledSize = false;
    btxRefPoint->SnapToChartRect = false;
    btxRefPoint->SnapToBounds = false;
    btxRefPoint->SnapToRect = false;
    btxRefPoint->AutoAnchors = false;
    btxRefPoint->SetBgVisible(false);
    btxRefPoint->SetRectVisible(false);
    btxRefPoint->Cursor = crBoxMoveRefPt;
    btxRefPoint->Hint = kRefPointHint;
    btxRefPoint->OnBounding = [this](TCustomBoxToolEx*, TRect& r) { r = chMain->ChartRect(); };
    btxRefPoint->OnHintMove = [](TCustomBoxToolEx* box, std::string& hint) {
        // The hint reports the marked point, not the box's corner, so the offset to the centre is
        // added to both coordinates.
        hint = "Горизонтальная позиция " + std::to_string(box->LeftEx + kRefPointCentre) +
               " px, вертикальная позиция " + std::to_string(box->TopEx + kRefPointCentre) + " px";
    };
    btxRefPoint->OnAfterDrawRect = [this](TCustomBoxToolEx*, TCanvas& c, TRect& r) {
        DrawRefPoint(c, r);
    };

    cscbMain = new TChartScrollControlBar(this);
    cscbMain->setObjectName(QStringLiteral("cscbMain"));
    cscbMain->Binding().SetChart(chMain);
    cscbMain->SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn});
}

void TEtalonCreateDialog::BuildControls() {
    lbCh = new QLabel(this);
    cbCh = new TNumberedComboBox(this);
    cbCh->setMaxVisibleItems(9);
    cbCh->setMinimumWidth(220);
    lbCh->setBuddy(cbCh);
    cbRefPoint = new QCheckBox(this);
    cbRemark = new QCheckBox(this);
    mmRemark = new QPlainTextEdit(this);
    mmRemark->setEnabled(false);
    mmRemark->setFixedHeight(64);
    btOk = new QPushButton(this);
    btCancel = new QPushButton(this);
    // Every label, check box and button has to be created by now, because ApplyTexts uses them
    // without a null check.
    ApplyTexts();

    auto* left = new QGridLayout;
    left->addWidget(lbCh, 0, 0);
    left->addWidget(cbCh, 0, 1);
    left->addWidget(cbRefPoint, 1, 0, 1, 2);
    left->addWidget(cbRemark, 2, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addLayout(left);
    row->addWidget(mmRemark, 1);
    row->addLayout(buttons);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    main->setSpacing(4);
    main->addWidget(chMain, 1);
    cscbMain->setFixedHeight(kBarDefaultHeight);
    main->addWidget(cscbMain);
    main->addLayout(row);

    connect(cbCh, &QComboBox::currentIndexChanged, this, [this] { cbChChange(); });
    connect(cbRefPoint, &QCheckBox::toggled, this, [this] { cbRefPointClick(); });
    connect(cbRemark, &QCheckBox::toggled, this, [this] { cbRemarkClick(); });
    // The remark's text is not copied into the box; redrawing is enough, since DrawRemarkText
    // reads the editor each time.
    connect(mmRemark, &QPlainTextEdit::textChanged, this, [this] { btxRemark->Changed(); });
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TEtalonCreateDialog::ApplyTexts() {
    setWindowTitle(Q(kCaption));
    lbCh->setText(QStringLiteral("Канал:"));
    const QString chHint = QStringLiteral(
        "Выберете канал, данные с которого будут использоваться для изображения эталона");
    lbCh->setToolTip(chHint);
    cbCh->setToolTip(chHint);
    cbRefPoint->setText(QStringLiteral("Опорная точка"));
    cbRefPoint->setToolTip(QStringLiteral(
        "Показать / скрыть опорную точку (координаты опорной точки будут интегрированы в файл "
        "изображения эталона)"));
    cbRemark->setText(QStringLiteral("Комментарий"));
    cbRemark->setToolTip(QStringLiteral(
        "Показать / скрыть комментарий (текст комментария будет наложен на изображение "
        "эталона)"));
    mmRemark->setToolTip(QStringLiteral("Задайте краткое описание эталона"));
    btOk->setText(QStringLiteral("Сохранить"));
    btOk->setToolTip(QStringLiteral(
        "Сохранить изображения эталона в виде оптимизированного растрового рисунка (*.png)"));
    btCancel->setText(QStringLiteral("Отмена"));
    btCancel->setToolTip(QStringLiteral("Закрыть окно создания изображения эталона"));
}

void TEtalonCreateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown again after being hidden. Running FormShow then would overwrite the
    // user's changes with the stored settings and move the boxes back.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}

void TEtalonCreateDialog::FormShow() {
    if (context_.Ini) settings_.Read(*context_.Ini);
    // Stored sizes below 200 are raised to the dialog's minimum before the window is centred,
    // because the move below uses the resulting width and height.
    resize(std::max(200, settings_.Width), std::max(200, settings_.Height));
    if (context_.MainWindow) {
        const QRect m = context_.MainWindow->frameGeometry();
        move(m.center() - QPoint(width() / 2, height() / 2));
    }
    actxMain->SetVisibleLabel(settings_.VisibleLabel);
    // Clamped before the cast because a byte wraps: a stored width of 256 would otherwise become
    // 0.
    actxMain->SetSeriesWidth(static_cast<std::uint8_t>(std::clamp(settings_.SeriesWidth, 1, 255)));
    actxMain->SetColor(settings_.SeriesColor);
    RemarkFont = settings_.Font;
    btxRemark->LeftEx = settings_.RemarkLeftEx;
    btxRemark->TopEx = settings_.RemarkTopEx;
    btxRemark->SetSize(settings_.RemarkWidth, settings_.RemarkHeight);
    {
        // The signals are blocked so that setting the stored states does not run the click
        // handlers, which would place the remark box before the layout is ready. Their effects are
        // applied by hand just below.
        const QSignalBlocker b1(cbRefPoint), b2(cbRemark);
        cbRefPoint->setChecked(settings_.RefPoint);
        cbRemark->setChecked(settings_.Remark);
    }
    btxRefPoint->SetVisible(cbRefPoint->isChecked());
    btxRemark->SetVisible(cbRemark->isChecked());
    mmRemark->setEnabled(cbRemark->isChecked());

    ApplyShowHint(*this, context_.ShowHint);
    // The layout is activated first so that the chart and the editor have their final sizes. The
    // box placing below depends on those sizes and on the chart rectangle.
    if (layout()) layout()->activate();
    chMain->UpdateImage();  // lays out the plot for the places below
    const TPoint c = CentredRefPoint(chMain->width(), chMain->height());
    btxRefPoint->LeftEx = c.X;
    btxRefPoint->TopEx = c.Y;
    btxRefPoint->Changed();
    if (cbRemark->isChecked()) PlaceRemarkBoxNow();
    ApplyTexts();
    if (context_.Bar) cscbMain->Model().SetAxisDimension(context_.Bar->Model().AxisDimension());
    // Comes last because it loads the first channel, which uses the axis tool and the scroll bar
    // set up above.
    FillChannels();
}

void TEtalonCreateDialog::FillChannels() {
    // Clearing, adding and selecting would each emit an index change. With the signals blocked,
    // the channel is loaded once, by the explicit call at the end, which also runs when the list
    // is empty.
    const QSignalBlocker block(cbCh);
    cbCh->clear();
    for (int ch = 0; ch < kEtalonChannels; ++ch) {
        const TEtalonChannelSource& src = context_.Channels[std::size_t(ch)];
        // Channels without samples get no row, so a row number is not a channel number. If only
        // channels 0 and 3 have data, the second row is labelled 4 and carries 3, which
        // CurrentChannel reads back.
        if (!src.Series || src.Series->Count() == 0) continue;
        const std::string caption = src.AxisTool ? src.AxisTool->Caption() : std::string();
        const TColor color = src.AxisTool ? src.AxisTool->Color() : src.Series->SeriesColor();
        cbCh->AddNumberedItem(Q(EtalonChannelText(ch, caption)), ch + 1, color, ch);
    }
    cbCh->setCurrentIndex(cbCh->count() > 0 ? 0 : -1);
    cbChChange();
}

int TEtalonCreateDialog::CurrentChannel() const {
    const int i = cbCh->currentIndex();
    return i < 0 ? -1 : cbCh->itemData(i).toInt();
}

void TEtalonCreateDialog::cbChChange() {
    // Repainting is held back until the samples, the scale and the view all belong to the new
    // channel; one Invalidate at the end then shows them together. Without a channel the series
    // simply stays empty.
    chMain->SetAutoRepaint(false);
    srMain->Clear();
    const int ch = CurrentChannel();
    if (ch >= 0 && ch < kEtalonChannels) {
        const TEtalonChannelSource& src = context_.Channels[std::size_t(ch)];
        const double selStart = context_.Selection ? context_.Selection->SelMin() : 0;
        const double selEnd = context_.Selection ? context_.Selection->SelMax() : 0;
        const TSampleSpan span = EtalonSampleSpan(*src.Series, selStart, selEnd);
        const int n = span.Count();
        // The signal's own samples, also when the series shows a summary of it.
        std::vector<double> xs(static_cast<std::size_t>(n)), ys;
        if (n > 0 && !ReadSignal(*src.Series, span.Start, span.Start + n, ys)) xs.clear();
        for (int i = 0; i < static_cast<int>(xs.size()); ++i)
            xs[std::size_t(i)] = SignalX(*src.Series, span.Start + i);
        srMain->SetValues(std::move(xs), std::move(ys));
        // Limits, shift, drift, scale and direction are taken from the channel's own axis tool, so
        // the curve has the same vertical scale here as in the source chart. Colour and line width
        // are not taken over; they come from this dialog's settings.
        if (TAxisControlToolEx* tool = src.AxisTool) {
            actxMain->SetMinMax(tool->Minimum(), tool->Maximum());
            actxMain->SetSDS(tool->Shift(), tool->Drift(), tool->Scale());
            if (actxMain->Axis()) actxMain->Axis()->SetInverted(tool->Inverted());
        }
        if (n > 1) {
            const double first = srMain->XValues[0];
            const double last = srMain->XValues[n - 1];
            const double minLen = context_.Bar ? context_.Bar->Model().MinLen : (last - first);
            if (last > first) {
                // The smallest view may not be longer than the data. If the bar's minimum is 5 and
                // the samples cover 2, the limit becomes 2, and the view set next can still show
                // the whole span.
                cscbMain->Model().SetDataRange(false, first, last, std::min(minLen, last - first),
                                               last - first);
                cscbMain->Model().SetView(first, last);
            }
        }
    }
    chMain->SetAutoRepaint(true);
    chMain->Invalidate();
    cscbMain->UpdateScrollBar();
}

void TEtalonCreateDialog::PlaceRemarkBoxNow() {
    // The box stores a corner and a size, while the placing works on edges, so the rectangle is
    // built here and split again afterwards. The editor's size is passed along, which is why the
    // layout has to be done before this call.
    const TRect saved{btxRemark->LeftEx, btxRemark->TopEx, btxRemark->LeftEx + btxRemark->Width,
                      btxRemark->TopEx + btxRemark->Height};
    const bool labels = actxMain->VisibleLabel();
    const TRect r =
        PlaceRemarkBox(saved, chMain->width(), chMain->height(), chMain->ChartRect().Left, labels,
                       mmRemark->width(), mmRemark->height());
    btxRemark->LeftEx = r.Left;
    btxRemark->TopEx = r.Top;
    btxRemark->SetSize(r.Width(), r.Height());
    remarkPending_ = false;
}

void TEtalonCreateDialog::cbRefPointClick() {
    btxRefPoint->SetVisible(cbRefPoint->isChecked());
}

void TEtalonCreateDialog::cbRemarkClick() {
    const bool on = cbRemark->isChecked();
    if (on) {
        // A hidden box is placed again each time it is switched on, because the chart may have
        // changed size meanwhile. This happens before SetVisible, so it does not appear at the old
        // place first. Switching off leaves the text in the editor.
        if (!btxRemark->Visible()) remarkPending_ = true;
        if (remarkPending_) PlaceRemarkBoxNow();
    }
    btxRemark->SetVisible(on);
    mmRemark->setEnabled(on);
}

void TEtalonCreateDialog::DrawRefPoint(TCanvas& c, const TRect& r) const {
    const int l = r.Left;
    const int t = r.Top;
    // The marker contrasts with the chart's background: a white chart has brightness above 128 and
    // gets a black outline with a white fill, a dark one the reverse.
    const bool light = ColorBrightness(chMain->Color()) > 128;
    const TColor pen = light ? clBlack : clWhite;
    c.Pen = TPen{pen, 1, psSolid, pmCopy};
    c.Brush = TBrush{light ? clWhite : clBlack, bsSolid};
    // The circle spans nine pixels, offsets 3 to 11, so its middle is offset 7. The four arms and
    // the centre pixel are lined up on that same offset; move one number and the cross is no
    // longer symmetric.
    c.Ellipse(l + 3, t + 3, l + 12, t + 12);
    c.MoveTo(l - 1, t + 7);
    c.LineTo(l + 3, t + 7);
    c.MoveTo(l + 12, t + 7);
    c.LineTo(l + 16, t + 7);
    c.MoveTo(l + 7, t - 1);
    c.LineTo(l + 7, t + 3);
    c.MoveTo(l + 7, t + 12);
    c.LineTo(l + 7, t + 16);
    c.SetPixel(l + 7, t + 7, pen);
}

void TEtalonCreateDialog::DrawRemarkText(TCanvas& c, const TRect& r) const {
    const std::string text = S(mmRemark->toPlainText());
    if (text.empty()) return;
    c.Font = RemarkFont;
    // A clear brush keeps the text from painting its own background over what lies beneath.
    c.Brush.Style = bsClear;
    TRect box{r.Left + 4, r.Top, r.Right, r.Bottom};
    // DT_NOPREFIX prints an ampersand as typed instead of underlining the next letter. No
    // word-break flag is given, so lines end only where the user broke them.
    c.DrawText(text, box, DT_LEFT | DT_TOP | DT_NOPREFIX);
}

void TEtalonCreateDialog::btxRemarkRightClick() {
    const std::optional<TFont> f =
        ChooseFont ? ChooseFont(RemarkFont) : SystemFontDialog(this, RemarkFont);
    if (!f) return;
    RemarkFont = *f;
    btxRemark->Changed();
}

TBitmap TEtalonCreateDialog::RenderPicture() {
    const bool autoRepaint = chMain->AutoRepaint();
    // Switching the grids off and on must not repaint the visible chart, so automatic repainting
    // is suspended and its former state is put back at the end.
    chMain->SetAutoRepaint(false);
    TBitmap full(std::max(1, chMain->width()), std::max(1, chMain->height()), chMain->Color());
    {
        // The inner block ends the guard's life right after drawing, so the grids are back before
        // the rest of the picture is made.
        const TGridsOff grids(*chMain);
        chMain->Draw(full.Canvas(), full.BoundsRect());
    }
    TCanvas& c = full.Canvas();
    if (cbRemark->isChecked()) {
        // The box's rectangle is brought up to date before it is read. It is then filled with the
        // chart's colour so that the curve does not run through the text drawn on top.
        btxRemark->UpdateBounds();
        const TRect r = btxRemark->BoxRect;
        c.Brush = TBrush{chMain->Color(), bsSolid};
        c.FillRect(r);
        DrawRemarkText(c, r);
    }
    // Drawing still queued has to reach the bitmap before its pixels are copied below.
    c.Backend().Flush();
    const TRect interior = PlotInterior(chMain->ChartRect());
    // Only the inside of the plot is kept, without axes and margins. The lower limit of 1 avoids
    // an empty bitmap when the window leaves no room for the plot.
    TBitmap picture(std::max(1, interior.Width()), std::max(1, interior.Height()), clWhite);
    picture.Canvas().CopyRect(picture.BoundsRect(), full.Canvas(), interior);
    picture.Canvas().Backend().Flush();
    chMain->SetAutoRepaint(autoRepaint);
    chMain->Invalidate();
    return picture;
}

bool TEtalonCreateDialog::SaveTo(const std::string& fileName) {
    const TBitmap picture = RenderPicture();
    const std::vector<std::uint8_t> png = BitmapToPng(picture, TColorReduction::Quantize, 0, 9, 4);
    std::string bytes(png.begin(), png.end());
    // The position goes after the finished PNG. An image reader stops at the PNG's end chunk, so
    // the picture still opens normally. The chart rectangle is passed as well, since the saved
    // picture is cropped while the box is placed in chart coordinates.
    if (cbRefPoint->isChecked()) {
        const auto trailer =
            RefPointTrailer(chMain->ChartRect(), {btxRefPoint->LeftEx, btxRefPoint->TopEx});
        bytes.append(trailer.begin(), trailer.end());
    }
    if (WriteFileAtomic(fileName, bytes)) return true;
    const std::string text = "Не удалось сохранить файл " + fileName;
    LogError("etalon", text);
    // A ShowError handler takes the place of the message box. The failure is logged in both cases,
    // and the false result keeps the dialog open for another try.
    if (ShowError)
        ShowError(text);
    else
        QMessageBox::critical(this, Q(kCaption), Q(text));
    return false;
}

void TEtalonCreateDialog::btOkClick() {
    std::string path;
    if (ChooseSaveFile) {
        path = ChooseSaveFile(context_.SaveFolder);
    } else {
        QFileDialog dialog(this, {}, Q(context_.SaveFolder));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("png"));
        dialog.setNameFilter(QStringLiteral("Растровые рисунки (*.png)"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = S(dialog.selectedFiles().front());
    }
    // An empty path means that the choice was cancelled; the dialog stays open.
    if (path.empty()) return;
    if (SaveTo(path)) accept();
}

TEtalonSettings TEtalonCreateDialog::CurrentSettings() const {
    // Starting from the loaded settings preserves any field that is not overwritten below.
    TEtalonSettings s = settings_;
    s.Width = width();
    s.Height = height();
    s.VisibleLabel = actxMain->VisibleLabel();
    s.SeriesWidth = actxMain->SeriesWidth();
    s.SeriesColor = actxMain->Color();
    s.RefPoint = cbRefPoint->isChecked();
    s.Remark = cbRemark->isChecked();
    s.Font = RemarkFont;
    s.RemarkLeftEx = btxRemark->LeftEx;
    s.RemarkTopEx = btxRemark->TopEx;
    s.RemarkWidth = btxRemark->Width;
    s.RemarkHeight = btxRemark->Height;
    return s;
}

void TEtalonCreateDialog::done(int result) {
    // QDialog routes accept, reject and the window's close button through done(), so the settings
    // are written even after Cancel. The flag limits this to the first call, and without an Ini
    // nothing is stored.
    if (!closed_) {
        closed_ = true;
        if (context_.Ini) CurrentSettings().Write(*context_.Ini);
    }
    QDialog::done(result);
}

}  // namespace vx
