/*
 * Builds and runs the electrical analysis window: a toolbar, four stacked chart panels beside a
 * results grid, and below them the result text and the input controls. Panel heights are worked
 * out by layout_; Relayout turns them into widget geometry, and resizes, splitter drags and
 * caption buttons end there. The grid is drawn from grid_, which BuildResultTable makes anew from
 * state_ whenever the columns change. Toolbar handlers write settings_ and then call the matching
 * Apply or Update method, and the shortcut keys click the same buttons. The constructor must build
 * the widgets before it applies settings to them.
 */
#include "analyses/electrical/PwrWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/MarkerPair.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/electrical/PwrGrid.h"
#include "analyses/electrical/engine/PwrCalc.h"
#include "app/IniRoutines.h"
#include "app/MainImages.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"

namespace vx {

namespace {

// The pixel heights here feed both the widgets and the layout arithmetic in Metrics and
// SeriesLeastHeight, so a caption, splitter or bar must really be built this high.
constexpr int kCaptionHeight = 18;
constexpr int kSplitterHeight = 3;
constexpr int kBarHeight = 18;
constexpr TColor kFixedColour = clBtnFace;

// The toolbar's buttons at the widths its layout was made for.
const TToolButtons ToolButton{24, 8};

void CommonChartLook(TChart& c) {
    c.SetColor(clWhite);
    c.LeftAxis()->Grid.Style = psDot;
    c.BottomAxis()->Grid.Style = psDot;
    c.LeftAxis()->LabelsSeparation = 75;
    c.RightAxis()->LabelsSeparation = 75;
    c.LeftAxis()->SetAutomaticMinorTickCount(true);
    c.BottomAxis()->SetAutomaticMinorTickCount(true);
}

}  // namespace

// The series area: lays the panels out on every resize (through the window).
class TPwrSeriesArea final : public QWidget {
public:
    explicit TPwrSeriesArea(TfmPwr& window, QWidget* parent) : QWidget(parent), window_(window) {}
    // Tall enough for every open panel's chart to stay readable.
    QSize minimumSizeHint() const override { return {0, window_.SeriesLeastHeight()}; }

protected:
    // Relayout may itself cause another resize of this area; its guard turns such a nested call
    // into a delayed one.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        window_.Relayout();
    }

private:
    TfmPwr& window_;
};

// A splitter under a panel: dragging moves the border between it and the next.
class TPwrSplitter final : public QWidget {
public:
    // dropped receives the whole drag distance in pixels, positive downwards, once at release.
    // Nothing moves while the button is held.
    TPwrSplitter(QWidget* parent, std::function<void(int)> dropped)
        : QWidget(parent), dropped_(std::move(dropped)) {
        setCursor(Qt::SizeVerCursor);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        // Global coordinates, so the distance does not depend on where the splitter itself lies.
        pressY_ = e->globalPosition().toPoint().y();
        pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!pressed_) return;
        pressed_ = false;
        // Pressed at 400 and released at 430 gives 30; a click without movement gives 0 and is not
        // reported.
        const int delta = e->globalPosition().toPoint().y() - pressY_;
        if (delta != 0 && dropped_) dropped_(delta);
    }

private:
    std::function<void(int)> dropped_;
    int pressY_ = 0;
    bool pressed_ = false;
};

TfmPwr::TfmPwr(TPowerUnit& unit, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent),
      unit_(unit),
      host_(host),
      settings_(unit.Settings),
      layout_(unit.Settings.Panels, unit.Settings.SerPanelMax) {
    // The lists as the controls stand at each step: they are made further down.
    channelLists_ = TChannelListUpkeep(host, [this] {
        return TChannelLists{{cbChA, cbChV, cbChSm, cbChSp, cbChGm, cbChGp}, &applyingSettings_};
    });
    setObjectName("fmPwr");
    setWindowTitle(Q("Электрооборудование"));
    runner_ = new TAnalysisRunner(this);
    // The run has no count to show and no Stop to hear.
    runner_->ProgressDelayMs = -1;
    resizeTimer_ = new QTimer(this);
    resizeTimer_->setInterval(25);
    // The timer repeats, so while a layout is still running the tick is just skipped and the next
    // one tries again after 25 ms. It is stopped before the new Relayout, because that call may
    // need to start it again.
    connect(resizeTimer_, &QTimer::timeout, this, [this] {
        if (layoutGuard_.Running()) return;
        resizeTimer_->stop();
        Relayout();
    });

    QVBoxLayout* root = ToolbarColumn(*this, nullptr, [this](QWidget* bar) { BuildToolbar(bar); });

    spMain = new QSplitter(Qt::Horizontal, this);
    // A QSplitter takes in widgets created as its children, so the area first lands in it
    // directly. The later setWidget moves it into the scroll area, which leaves two panes in the
    // splitter, as FitGridPane expects.
    seriesArea_ = new TPwrSeriesArea(*this, spMain);
    BuildSeriesArea();
    sgResult = new TStringGrid(spMain);
    sgResult->setObjectName("sgResult");
    sgResult->FixedColor = kFixedColour;
    // The captions and the header row stay in place when the grid scrolls.
    sgResult->Model().SetFixedRows(1);
    sgResult->Model().SetFixedCols(1);
    sgResult->OnDrawCell = [this](TStringGrid&, TCanvas& canvas, int col, int row,
                                  const TRect& rect,
                                  TGridDrawState) { DrawGridCell(canvas, col, row, rect); };
    // DrawGridCell paints background, text and icons itself, so the grid's own drawing is off.
    sgResult->DefaultDrawing = false;
    sgResult->OnMouseUp = [this](TStringGrid&, TMouseButton button, TShiftState shift, int x,
                                 int y) {
        if (button == mbLeft) GridMouseUp(x, y, shift);
    };
    // Without tracking, Qt sends mouse moves only while a button is held, and the header hints in
    // eventFilter would not follow the pointer.
    sgResult->setMouseTracking(true);
    sgResult->installEventFilter(this);
    seriesArea_->setMinimumWidth(200);
    sgResult->setMinimumWidth(60);
    // On a short screen the charts scroll up and down beside the grid: their least height
    // never pushes the inputs, "Анализ" and the results below the page.
    auto* seriesScroll = new QScrollArea(spMain);
    seriesScroll->setObjectName("scSeries");
    seriesScroll->setFrameShape(QFrame::NoFrame);
    // Lets the area fill the viewport when there is room, yet not shrink below its
    // minimumSizeHint; from there on it scrolls.
    seriesScroll->setWidgetResizable(true);
    seriesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    seriesScroll->setFocusPolicy(Qt::NoFocus);
    seriesScroll->setMinimumWidth(200);
    seriesScroll->setWidget(seriesArea_);
    // The two addWidget calls fix the order: charts as pane 0, grid as pane 1. The stretch factors
    // below and the indices in FitGridPane rely on it.
    spMain->addWidget(seriesScroll);
    spMain->addWidget(sgResult);
    spMain->setStretchFactor(0, 3);
    spMain->setStretchFactor(1, 2);
    root->addWidget(spMain, 1);
    // The border above the result panel: a drag sets the height the panel keeps.
    auto* sizeBorder = new TPwrSplitter(this, [this](int delta) {
        if (!ResultPanelVisible() || !pnSize->isVisible()) return;
        // The border lies above the panel, so dragging down makes it smaller: a height of 200 and
        // a delta of 30 give 170, then held within the limits.
        settings_.PnResultHeight =
            std::clamp(gbResult->height() - delta, kResultPanelHeight, ResultHeightLimit());
        // Automatic height has to go off first, or UpdateResultHeight would put the height of the
        // text in place of the dragged one.
        settings_.ResultAutoHeight = false;
        btResultAutoHeight->SetDown(false);
        UpdateResultHeight();
    });
    sizeBorder->setObjectName("spSize");
    sizeBorder->setFixedHeight(kSplitterHeight + 1);
    root->addWidget(sizeBorder);

    pnSize = new QWidget(this);
    auto* size = new QVBoxLayout(pnSize);
    size->setContentsMargins(0, 0, 0, 0);
    size->setSpacing(0);
    BuildResultGroup();
    size->addWidget(gbResult, 1);
    pnControl = new QWidget(pnSize);
    BuildControlBar(pnControl);
    size->addWidget(pnControl);
    root->addWidget(pnSize);

    // From here on the widgets the unit may want to reach exist; the calls that follow bring them
    // in line with the stored settings.
    unit_.AttachWindow(this);
    ResetCharts();
    SetControls(settings_.Inputs);
    ApplyAxisLabels();
    ApplyControlView();
    // The result panel starts hidden whatever was stored, and settings_.ResultPanel becomes false
    // with it. The height of pnSize is worked out along the way.
    SetResultPanelVisible(false);
    BuildResultTable();
    UpdateCalcButton();
    SetFormFocusRect(*this, host_.ShowFocus());
}

TfmPwr::~TfmPwr() {
    // Detaches the window so that the unit does not keep a pointer to a destroyed widget.
    unit_.AttachWindow(nullptr);
}

// ---------------------------------------------------------------------------------------
// Building

void TfmPwr::BuildToolbar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    btResultPanel = ToolButton(bar, "R", "Показать/скрыть панель результатов анализа (R)", 1);
    // The handlers of the toggling buttons read Down(), so the button's state leads and the
    // setting follows. KeyDown clicks these buttons too, which keeps key and mouse on one path.
    btResultPanel->OnClick = [this] { SetResultPanelVisible(btResultPanel->Down()); };
    btResultAutoHeight = ToolButton(bar, "A", "Высота панели результатов по тексту (A)", 2);
    btResultAutoHeight->OnClick = [this] {
        settings_.ResultAutoHeight = btResultAutoHeight->Down();
        UpdateResultHeight();
    };
    btAxisLabel = ToolButton(bar, "T", "Показать/скрыть подписи осей графиков (T)", 3);
    btAxisLabel->OnClick = [this] {
        settings_.AxisLabel = btAxisLabel->Down();
        ApplyAxisLabels();
    };
    btSerPanelAlign = ToolButton(bar, "J", "Выровнять высоту панелей графиков (J)", 0);
    btSerPanelAlign->OnClick = [this] {
        layout_.Align();
        Relayout();
    };
    btPrint = ToolButton(bar, "P", "Печать (P)", 0);
    btPrint->OnClick = [this] { PrintClick(); };
    btControlView = ToolButton(bar, "…", "Дополнительные настройки (Shift+F8)", 4);
    btControlView->OnClick = [this] {
        settings_.ControlView = btControlView->Down();
        ApplyControlView();
    };
    for (TSpeedButton* b :
         {btResultPanel, btResultAutoHeight, btAxisLabel, btSerPanelAlign, btPrint, btControlView})
        row->addWidget(b);
    lbT1 = new QLabel(bar);
    lbT2 = new QLabel(bar);
    lbInterval = new QLabel(bar);
    row->addSpacing(12);
    for (QLabel* l : {lbT1, lbT2, lbInterval}) {
        l->setMinimumWidth(90);
        row->addWidget(l);
    }
    row->addStretch(1);
}

// Makes one panel: a caption row, the chart under it and, when bar is given, a scroll control bar
// at the bottom. The chart and bar come back through the parameters and are also filed under
// index, which the layout, button and label code uses. The widgets belong to their Qt parents.
QWidget* TfmPwr::BuildPanel(int index, const char* caption, TChart*& chart,
                            TChartScrollControlBar** bar) {
    auto* panel = new QWidget(seriesArea_);
    panel->setObjectName(QString("pnSer%1").arg(index));
    auto* head = new QWidget(panel);
    // eventFilter finds the caption row by this name, so the two must stay the same.
    head->setObjectName("caption");
    head->setAutoFillBackground(true);
    head->setFixedHeight(kCaptionHeight);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(4, 0, 0, 0);
    headRow->setSpacing(1);
    auto* label = new QLabel(Q(caption), head);
    headRow->addWidget(label, 1);
    auto* close = new TSpeedButton(head);
    close->setFixedSize(kCaptionHeight, kCaptionHeight);
    close->OnClick = [this, index] {
        // Relayout runs only when the layout reports that the panel's state changed.
        if (layout_.ToggleClosed(index)) Relayout();
    };
    auto* max = new TSpeedButton(head);
    max->setFixedSize(kCaptionHeight, kCaptionHeight);
    max->OnClick = [this, index] {
        layout_.ToggleMaximized(index);
        Relayout();
    };
    headRow->addWidget(max);
    headRow->addWidget(close);
    // Both are watched because a double click on the text arrives at the label, not at the row
    // behind it.
    head->installEventFilter(this);
    label->installEventFilter(this);
    closeButtons_[static_cast<std::size_t>(index)] = close;
    maxButtons_[static_cast<std::size_t>(index)] = max;

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(head);
    chart = new TChart(panel);
    CommonChartLook(*chart);
    column->addWidget(chart, 1);
    if (bar != nullptr) {
        *bar = new TChartScrollControlBar(panel);
        (*bar)->Binding().SetChart(chart);
        (*bar)->SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn});
        (*bar)->setFixedHeight(kBarHeight);
        column->addWidget(*bar);
    } else {
        // Without a bar to take it, a click on the chart takes the focus itself: the keys
        // then reach this window, not the one last clicked.
        chart->setFocusPolicy(Qt::ClickFocus);
    }
    charts_[static_cast<std::size_t>(index)] = chart;
    // A null entry marks a panel without a bar; SeriesLeastHeight and UpdatePanelButtons test for
    // it.
    bars_[static_cast<std::size_t>(index)] = bar != nullptr ? *bar : nullptr;
    return panel;
}

// Builds the four panels first, then the splitters between them, the series and the mouse hooks.
// Panel 1 gets no bar, which has to agree with PwrPanelHasScrollBar. The index order is also the
// order from top to bottom and that of settings_.Panels.
void TfmPwr::BuildSeriesArea() {
    panels_[0] = BuildPanel(0, kPwrPanelCaptions[0], chStr, &cscbStr);
    panels_[1] = BuildPanel(1, kPwrPanelCaptions[1], chAcc, nullptr);
    panels_[2] = BuildPanel(2, kPwrPanelCaptions[2], chChr, &cscbChr);
    panels_[3] = BuildPanel(3, kPwrPanelCaptions[3], chGlw, &cscbGlw);
    // Four panels need three splitters; splitter k lies between panels k and k + 1.
    for (int k = 0; k < kPwrPanels - 1; ++k) {
        splitters_[static_cast<std::size_t>(k)] =
            new TPwrSplitter(seriesArea_, [this, k](int delta) {
                // Metrics is taken at the moment of the drop, since the area may have been resized
                // after the splitter was made.
                if (layout_.DragSplitter(k, delta, Metrics())) Relayout();
            });
    }

    srStrA = chStr->AddSeries<TFastLineSeries>();
    srStrA->SetColor(clRed);
    srStrV = chStr->AddSeries<TFastLineSeries>();
    srStrV->SetColor(clBlue);
    // Current and voltage share the time axis but have their own vertical scales; the label
    // colours below match the curves to tell the axes apart.
    srStrV->SetVertAxis(chStr->RightAxis());
    chStr->LeftAxis()->LabelsFont.Color = clRed;
    chStr->RightAxis()->LabelsFont.Color = clBlue;
    chStr->RightAxis()->SetVisible(true);

    // The map has a series without points: its axes and grid are drawn, then the cells.
    chAcc->AddSeries<TFastLineSeries>();
    // The cells are painted before the series step, over which the empty series draws nothing.
    chAcc->OnBeforeDrawSeries = [this](TChart&, TCanvas& canvas) { PaintMap(canvas); };
    chAcc->installEventFilter(this);
    // Needed for the hint in eventFilter to follow the pointer with no button pressed.
    chAcc->setMouseTracking(true);

    srChrIdle = chChr->AddSeries<TFastLineSeries>();
    srChrIdle->SetColor(clBlue);
    srChrWork = chChr->AddSeries<TFastLineSeries>();
    srChrWork->SetColor(clGreen);
    srChrLoad = chChr->AddSeries<TFastLineSeries>();
    srChrLoad->SetColor(clRed);
    // Drawn after the chart, so the read-out lies on top of the curves.
    chChr->OnAfterDraw = [this](TChart&, TCanvas& canvas) { DrawChargeReadout(canvas); };

    srGlw = chGlw->AddSeries<TFastLineSeries>();
    srGlw->SetColor(clRed);

    // The two time markers of the cranking chart, the bar's markers 1 and 2.
    const auto markers = MakeRedBlueMarkerPair(
        *chStr, 0.25, 0.75, [this](TMarkerToolEx*) { ChangeMarkerPos(); },
        [this](TMarkerToolEx* sender) { DblClickMarker(sender); });
    mrtxM1 = markers[0];
    mrtxM2 = markers[1];
    // The bar works with the same marker objects as the chart, not with copies.
    cscbStr->Marker1 = mrtxM1;
    cscbStr->Marker2 = mrtxM2;

    // The cursor read-outs of the three charts with a scroll bar.
    const auto x = [](TChartScrollControlBar* bar, TChart* chart, int px) {
        // Turns a pixel into a value of the bottom axis and lets the bar's own model format it, so
        // the read-out matches the bar's style.
        return bar->Model().FormatAxisValue(false, false, chart->BottomAxis()->CalcPosPoint(px));
    };
    cscbStr->OnGetCursorPos = [this, x](TBarChartMouse*, int px, int py, TChartAxis*,
                                        std::string& text) {
        // One pointer height is read against both axes, giving a current from the left and a
        // voltage from the right.
        text = PwrCrankCursorText(x(cscbStr, chStr, px), chStr->LeftAxis()->CalcPosPoint(py),
                                  chStr->RightAxis()->CalcPosPoint(py));
    };
    cscbChr->OnGetCursorPos = [this, x](TBarChartMouse*, int px, int py, TChartAxis*,
                                        std::string& text) {
        text = PwrChargeCursorText(x(cscbChr, chChr, px), chChr->LeftAxis()->CalcPosPoint(py));
    };
    cscbGlw->OnGetCursorPos = [this, x](TBarChartMouse*, int px, int py, TChartAxis*,
                                        std::string& text) {
        text = PwrGlowCursorText(x(cscbGlw, chGlw, px), chGlw->LeftAxis()->CalcPosPoint(py));
    };
}

void TfmPwr::BuildResultGroup() {
    // The group holds the address of settings_.SaveResult, so a folder chosen there lands in the
    // settings directly.
    gbResult = new TResultGroup(host_, &settings_.SaveResult, pnSize);
    gbResult->OnError = [this](const std::string& text) { ShowError("Электрооборудование", text); };
    // Clears the lines this window holds as well; UpdateResultHeight looks at them to decide
    // whether automatic height applies.
    gbResult->OnClear = [this] { lines_.Clear(); };
    gbResult->OnClose = [this] {
        // SetResultPanelVisible does not touch the toolbar button, so it is released here.
        btResultPanel->SetDown(false);
        SetResultPanelVisible(false);
    };
    // The list belongs to the group; this is a shortcut to it.
    lbResult = gbResult->List();
}

// Lays out the six inputs with the button in the top row and the channel lists below. The spin
// ranges and the number of list items repeat the limits of kInputKeys in PwrSettings.cpp, so a
// change to one needs the other.
void TfmPwr::BuildControlBar(QWidget* bar) {
    TControlGrid controls(bar, 90, 3);
    QGridLayout* grid = controls.Grid;
    // Six inputs a row beside "Анализ", a pixel apart: the window docked beside the
    // oscilloscope fits the main window of the first start (921 px on a 1,024 px screen)
    // without widening it; at the helper's 4 px it needs 937 px (held by
    // SevenWindows.EachWindowFitsTheMainWindowOfTheFirstStart).
    grid->setContentsMargins(1, 2, 1, 2);
    grid->setHorizontalSpacing(1);
    // A reference on purpose: the button and the channel block below are placed by the value it
    // has after the inputs were added.
    int& column = controls.Column;
    cbEngine = new TFramedComboBox(bar);
    cbEngine->addItems({Q("Бензин"), Q("Дизель")});
    controls.Add("Топливо:", cbEngine, "Выберите тип топлива ДВС");
    seCylinderCount = new TSpinEdit(bar);
    seCylinderCount->SetInteger(true);
    seCylinderCount->SetRange(1, 12);
    controls.Add("Цил:", seCylinderCount, "Задайте количество цилиндров двигателя (1…12)");
    seVh = new TSpinEdit(bar);
    seVh->SetInteger(true);
    seVh->SetRange(600, 6000);
    seVh->SetIncrement(10);
    controls.Add("Vh:", seVh, "Задайте рабочий объём двигателя (600…6000 см^3)");
    cbStandardAmps = new TFramedComboBox(bar);
    // The item index is what gets stored as Standard, hence five entries for the range 0 to 4.
    for (int i = 0; i < 5; ++i) cbStandardAmps->addItem(Q(PwrStandardName(i)));
    controls.Add("Стандарт:", cbStandardAmps,
                 "Выберите стандарт измерения тока холодной прокрутки указанного на АКБ");
    seCrankingAmps = new TSpinEdit(bar);
    seCrankingAmps->SetInteger(true);
    seCrankingAmps->SetRange(50, 1500);
    seCrankingAmps->SetIncrement(10);
    controls.Add("Iхп:", seCrankingAmps,
                 "Задайте значение тока холодной прокрутки указанного на АКБ (50…1500 А)");
    seTe = new TSpinEdit(bar);
    seTe->SetInteger(true);
    seTe->SetRange(-30, 30);
    controls.Add("Tэ:", seTe, "Задайте приблизительную температуру электролита АКБ (-30…+30°С)");
    btCalc = new QPushButton(Q("Анализ"), bar);
    btCalc->setObjectName("btCalc");
    btCalc->setToolTip(Q("Анализ (F9)"));
    connect(btCalc, &QPushButton::clicked, this, [this] { Calc(); });
    // As wide as "Идет анализ…" from the start: a run does not widen the page.
    btCalc->setText(Q("Идет анализ…"));
    btCalc->setMinimumWidth(btCalc->minimumSizeHint().width());
    btCalc->setText(Q("Анализ"));
    // The button spans both rows, beside the inputs and the channel lists.
    grid->addWidget(btCalc, 0, column, 2, 1);

    // The six channel lists under the inputs, three a line, each as wide as its texts.
    auto* channels = new QWidget(bar);
    channels->setObjectName("pnChannels");
    auto* cl = new QGridLayout(channels);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setHorizontalSpacing(4);
    cl->setVerticalSpacing(2);
    // Covers the columns left of the button, from 0 to column - 1.
    grid->addWidget(channels, 1, 0, 1, column);
    int pair = 0;
    // Creates one labelled channel list and puts it in the next free place. none adds the "Нет"
    // entry in front; PwrInputsFromControls subtracts 1 for exactly the four lists made with it,
    // so the two must agree.
    const auto channel = [&](TChannelCombo*& combo, bool none, const char* label,
                             const char* hint) {
        combo = new TChannelCombo(TChannelKind::Analog, channels, 1, none);
        HoldComboToTexts(*combo);
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            // A list changed while settings are being applied is not the user's choice and does
            // not mark the frames.
            if (!applyingSettings_) channelLists_.MarkFrames();
        });
        auto* l = new QLabel(Q(label), channels);
        l->setToolTip(Q(hint));
        combo->setToolTip(Q(hint));
        cl->addWidget(l, pair / 3, pair % 3 * 2);
        cl->addWidget(combo, pair / 3, pair % 3 * 2 + 1);
        ++pair;
    };
    channel(
        cbChA, false, "I акб:",
        "Выберете аналоговый канал, к которому подключены токовые клещи для измерения тока АКБ");
    channel(cbChV, false, "U акб:",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на АКБ");
    channel(cbChSm, true, "Стартер- :",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на "
            "клемме “-” стартера");
    channel(cbChSp, true, "Стартер+:",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на "
            "клемме “+” стартера");
    channel(cbChGm, true, "Генератор- :",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на "
            "клемме “-” генератора");
    channel(cbChGp, true, "Генератор+:",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на "
            "клемме “+” генератора");
    // The pairs fill columns 0 to 5; the empty column 6 takes the spare width, so the lists keep
    // the width of their texts.
    cl->setColumnStretch(6, 1);
    grid->setColumnStretch(column + 1, 1);
}

// ---------------------------------------------------------------------------------------
// Keys

bool TfmPwr::KeyDown(int& key, TShiftState shift) {
    // True with neither Ctrl nor Alt held. Shift is tested separately, because F8 has a meaning of
    // its own with it.
    const bool plain = !(shift & ssCtrl) != 0 && !(shift & ssAlt) != 0;
    // Clicks the button instead of calling its action, so its pressed state and the setting change
    // together. A key set to 0 tells the caller that it was used up.
    const auto press = [&](TSpeedButton* b) {
        b->Click();
        key = 0;
        return true;
    };
    if (plain && !(shift & ssShift) != 0) {
        switch (key) {
            case 'A':
                return press(btResultAutoHeight);
            case 'J':
                return press(btSerPanelAlign);
            case 'P':
                return press(btPrint);
            case 'R':
                return press(btResultPanel);
            case 'T':
                return press(btAxisLabel);
            case VK_F1:
            case VK_F1 + 1:
            case VK_F1 + 2:
                // F1 to F3 become 1 to 3: for F2 the difference is 1, plus 1 gives 2.
                ZoomCranking(key - VK_F1 + 1);
                key = 0;
                return true;
            // This is F9, the same run as the "Анализ" button.
            case VK_F1 + 8:
                Calc();
                key = 0;
                return true;
            default:
                break;
        }
    }
    if (key == VK_F1 + 7 && plain) {
        if ((shift & ssShift) != 0) {
            if (!ResultPanelVisible()) press(btControlView);
        } else {
            // Hides or shows the results and the control bar together, as pnSize holds both. The
            // flag settings_.ResultPanel is left alone.
            pnSize->setVisible(!pnSize->isVisible());
        }
        key = 0;
        return true;
    }
    // A key not handled above goes back to the caller unchanged.
    return false;
}

// ---------------------------------------------------------------------------------------
// Grid

void TfmPwr::BuildResultTable() {
    // Makes the cells anew from state_ and copies their texts into the widget's model. Colours and
    // section rows stay in grid_, which DrawGridCell reads, so grid_ must be replaced before the
    // widget repaints.
    grid_ = BuildPwrGrid(state_);
    TStringGridModel& m = sgResult->Model();
    // At least two columns and two rows: one of each is fixed, and the grid needs one more that
    // can scroll.
    m.SetColCount(std::max(2, grid_.Cols));
    m.SetRowCount(std::max(2, static_cast<int>(grid_.Rows.size())));
    // Removes the texts of the former table, which a smaller new one would not overwrite.
    m.Clear();
    for (std::size_t r = 0; r < grid_.Cells.size(); ++r)
        for (std::size_t c = 0; c < grid_.Cells[r].size(); ++c)
            m.SetCell(static_cast<int>(c), static_cast<int>(r), grid_.Cells[r][c].Text);
    int captionWidth = 0;
    // Measures the widest caption with two spaces of air; the 4 pixels added below keep the text
    // off the cell border.
    for (const std::vector<TPwrGridCell>& row : grid_.Cells)
        captionWidth = std::max(captionWidth, sgResult->fontMetrics().horizontalAdvance(
                                                  QString::fromStdString(row[0].Text + "  ")));
    m.SetColWidth(0, captionWidth + 4);
    // A column that exists just to reach the minimum of two gets width 0: with grid_.Cols at 1,
    // column 1 is there but not seen.
    for (int c = 1; c < m.ColCount(); ++c) m.SetColWidth(c, c < grid_.Cols ? 60 : 0);
    m.SetDefaultRowHeight(18);
    sgResult->Invalidate();
    FitGridPane();
}

// Widens the grid's pane until its columns fit, at the charts' expense but not below their minimum
// width. It does not narrow a pane that is wider than needed, so a width the user has set larger
// stays.
void TfmPwr::FitGridPane() {
    const TStringGridModel& m = sgResult->Model();
    int need = 0;
    for (int c = 0; c < m.ColCount(); ++c) need += m.ColWidth(c) + m.GridLineWidth;
    const QList<int> sizes = spMain->sizes();
    if (sizes.size() != 2 || sizes[1] >= need) return;
    const int total = sizes[0] + sizes[1];
    // With panes of 700 and 300 and a need of 450 the result is 550 and 450. With 300 and 200 the
    // charts stop at 200, so the grid gets 300 and scrolls for the rest.
    const int grid = std::min(need, total - seriesArea_->minimumWidth());
    if (grid > sizes[1]) spMain->setSizes({total - grid, grid});
}

// Paints one cell from grid_: first the background, then either a header icon or the text. Section
// rows are bold on grey, captions sit at the right of column 0 and values are centred.
void TfmPwr::DrawGridCell(TCanvas& canvas, int col, int row, const TRect& rect) {
    TColor colour = clWindow;
    const TPwrGridCell* cell = nullptr;
    // The model can have more rows and columns than grid_, because of its minimum of two, and rows
    // may differ in length. Such a cell keeps a null pointer and is drawn empty.
    if (row >= 0 && static_cast<std::size_t>(row) < grid_.Cells.size() && col >= 0 &&
        static_cast<std::size_t>(col) < grid_.Cells[static_cast<std::size_t>(row)].size())
        cell = &grid_.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    const bool section = grid_.IsSection(static_cast<std::size_t>(row));
    // A section's grey comes before the limit colours, so a section row looks the same across its
    // width.
    if (section) {
        colour = kFixedColour;
    } else if (cell != nullptr && cell->Colour == TPwrCellColour::OutsideOuter) {
        colour = kPwrOutsideOuter;
    } else if (cell != nullptr && cell->Colour == TPwrCellColour::OutsideNormal) {
        colour = kPwrOutsideNormal;
    }
    canvas.Brush.Color = colour;
    canvas.Brush.Style = bsSolid;
    // Fills the whole cell, since nothing else clears what was drawn there before.
    canvas.FillRect(rect);
    canvas.Font = sgResult->Font;
    canvas.Font.Style = section ? TFontStyles{fsBold} : TFontStyles{0};
    const std::string text = cell != nullptr ? cell->Text : std::string();
    const int h = canvas.TextHeight("Wg");
    // Centres the line: a cell 18 high with text 13 high starts it 2 pixels below the top.
    const int y = rect.Top + (rect.Height() - h) / 2;
    if (row == 0 && col >= 1 && col < grid_.Cols) {
        // The header icons: copy the latest to the right, delete a copy.
        const std::string glyph = col == 1 ? "»" : "×";
        canvas.TextOut(rect.Left + (rect.Width() - canvas.TextWidth(glyph)) / 2, y, glyph);
        return;
    }
    // The text goes over the colour just filled, without a box of its own.
    canvas.Brush.Style = bsClear;
    if (col == 0 && !section) {
        // The trailing space keeps the right-aligned caption off the column's edge.
        const std::string shown = text + " ";
        canvas.TextOut(rect.Right - canvas.TextWidth(shown), y, shown);
    } else {
        canvas.TextOut(rect.Left + (rect.Width() - canvas.TextWidth(text)) / 2, y, text);
    }
}

void TfmPwr::GridMouseUp(int x, int y, TShiftState shift) {
    // While an analysis runs, header clicks are ignored and leave the columns in state_ as they
    // are.
    if (Calculating()) return;
    int col = -1, row = -1;
    if (!sgResult->Model().MouseToCell(x, y, col, row) || row != 0) return;
    // Ctrl is passed on as a modifier of the click. The table is built again only when the click
    // changed state_.
    if (PwrGridHeaderClick(state_, col, (shift & ssCtrl) != 0)) BuildResultTable();
}

// ---------------------------------------------------------------------------------------
// Result panel

void TfmPwr::ShowResultPanel() {
    // The button is set here because SetResultPanelVisible leaves it as it is.
    btResultPanel->SetDown(true);
    SetResultPanelVisible(true);
}

void TfmPwr::SetResultPanelVisible(bool visible) {
    gbResult->setVisible(visible);
    settings_.ResultPanel = visible;
    UpdateResultHeight();
}

bool TfmPwr::ResultPanelVisible() const {
    // Asks whether the panel would show if this window did, so the answer also holds in the
    // constructor, before the window is on screen. It is false too while pnSize is hidden by F8.
    return gbResult->isVisibleTo(this);
}

// Sets the height of the result group and of pnSize, which holds it above the control bar. Callers
// change the settings, the visibility or the bar first and then call this.
void TfmPwr::UpdateResultHeight() {
    if (!gbResult->isVisibleTo(this)) {
        pnSize->setFixedHeight(pnControl->sizeHint().height());
        return;
    }
    const int limit = ResultHeightLimit();
    // The limit applies to what is shown, not to the setting: with 116 stored and a limit of 90
    // the panel is 90 high, and 116 comes back once the window is tall enough.
    int height = std::min(settings_.PnResultHeight, limit);
    // With no lines there is no text to fit, so the stored height is used even in automatic mode.
    if (settings_.ResultAutoHeight && !lines_.Lines().empty())
        height = ResultPanelHeight(lbResult->ItemHeightSum(), limit);
    gbResult->setFixedHeight(height);
    pnSize->setFixedHeight(height + pnControl->sizeHint().height());
}

int TfmPwr::ResultHeightLimit() const {
    // The toolbar ends where the charts and the grid begin.
    return PwrResultHeightLimit(height(), spMain->y(), pnControl->minimumHeight(), kCaptionHeight,
                                kResultPanelHeight);
}

// The larger of a fixed height and the layout's own minimum wins: a minimum of 84 gives 84 with
// the extra settings off and 100 with them on. The result height is worked out again afterwards
// because its limit depends on the bar.
void TfmPwr::ApplyControlView() {
    // Both rows, the channels' two lines among them, whatever the font.
    pnControl->setFixedHeight(
        std::max(settings_.ControlView ? 100 : 52, pnControl->layout()->minimumSize().height()));
    UpdateResultHeight();
}

// ---------------------------------------------------------------------------------------
// Charts

TPwrLayoutMetrics TfmPwr::Metrics() const {
    // Measured afresh on each call, as the area's height changes with the window and with the
    // result panel.
    return {.AreaHeight = seriesArea_->height(),
            .SplitterHeight = kSplitterHeight,
            .CaptionHeight = kCaptionHeight};
}

// Gives the layout the least height of an open panel: caption and readable chart, plus the bar
// where there is one. The map therefore asks for less than the others. TPwrSeriesArea reports the
// result as its minimum.
int TfmPwr::SeriesLeastHeight() const {
    std::array<int, kPwrPanels> openLeast{};
    for (std::size_t i = 0; i < openLeast.size(); ++i)
        openLeast[i] =
            kCaptionHeight + kReadableChartHeight + (bars_[i] != nullptr ? kBarHeight : 0);
    return layout_.LeastHeight(Metrics(), openLeast);
}

// Brings the widgets in line with layout_: reports a changed least height, places panels and
// splitters, then updates the buttons. It is called after each change to the layout, and from the
// area's resize event, so it has to cope with being entered again from its own work.
void TfmPwr::Relayout() {
    // A resize can arrive while the constructor is still building the area.
    if (seriesArea_ == nullptr || panels_[0] == nullptr) return;
    // A panel closed or opened changes the height the charts need.
    if (const int least = SeriesLeastHeight(); least != seriesLeast_) {
        seriesLeast_ = least;
        // Makes the scroll area ask for minimumSizeHint again. The new value is stored first, so a
        // nested call does not report it a second time.
        seriesArea_->updateGeometry();
    }
    // A nested call leaves the geometry to the running one and starts the timer, which lays out
    // again once the guard is free.
    if (!layoutGuard_.Enter()) {
        resizeTimer_->start();
        return;
    }
    // No real height is -1, so the first pass runs. If the area goes from 600 to 617 meanwhile, a
    // second pass uses 617; the limit of four ends a height that keeps swinging.
    int height = -1;
    // Again while the area's height changed meanwhile.
    for (int pass = 0; pass < 4 && height != seriesArea_->height(); ++pass) {
        height = seriesArea_->height();
        const TPwrLayoutMetrics m = Metrics();
        layout_.Layout(m);
        // Read after Layout, which sets the heights that the tops add up.
        const auto tops = layout_.Tops(m);
        const int width = seriesArea_->width();
        for (int i = 0; i < kPwrPanels; ++i) {
            const auto u = static_cast<std::size_t>(i);
            panels_[u]->setGeometry(0, tops[u], width, layout_.Heights()[u]);
            // Closed panels stay visible as well, for their caption carries the button that opens
            // them; UpdatePanelButtons hides the chart and the bar instead.
            panels_[u]->setVisible(true);
            if (i < kPwrPanels - 1)
                splitters_[u]->setGeometry(0, tops[u] + layout_.Heights()[u], width,
                                           kSplitterHeight);
        }
    }
    // Done before the guard is left: showing or hiding charts may cause resizes, and these then go
    // to the timer instead of nesting.
    UpdatePanelButtons();
    layoutGuard_.Leave();
}

void TfmPwr::UpdatePanelButtons() {
    for (int i = 0; i < kPwrPanels; ++i) {
        // The captions and hints name what the next click will do, taken from the panel's current
        // state.
        const TPwrPanelRecord& p = settings_.Panels[static_cast<std::size_t>(i)];
        TSpeedButton* close = closeButtons_[static_cast<std::size_t>(i)];
        TSpeedButton* max = maxButtons_[static_cast<std::size_t>(i)];
        close->SetCaption(p.Closed ? "+" : "−");
        close->setToolTip(Q(p.Closed ? "Показать панель" : "Закрыть панель"));
        max->SetCaption(p.Maximized ? "▫" : "□");
        max->setToolTip(Q(p.Maximized ? "Восстановить прежние размеры текущей и всех ранее "
                                        "закрытых панелей"
                                      : "Развернуть панель и закрыть все прочие панели"));
        TChart* chart = charts_[static_cast<std::size_t>(i)];
        chart->setVisible(!p.Closed);
        if (TChartScrollControlBar* bar = bars_[static_cast<std::size_t>(i)])
            bar->setVisible(!p.Closed);
    }
}

// Writes the titles even when they are hidden, so switching them on needs no other step. The
// toolbar handler and the constructor both come here after settings_.AxisLabel is set.
void TfmPwr::ApplyAxisLabels() {
    // The axes' names with their units, shown or hidden together.
    const struct {
        TChartAxis* Axis;
        const char* Text;
    } titles[] = {
        {chStr->LeftAxis(), "I, A"},    {chStr->RightAxis(), "U, В"},
        {chStr->BottomAxis(), "t, с"},  {chAcc->LeftAxis(), "C, %"},
        {chAcc->BottomAxis(), "T, °C"}, {chChr->LeftAxis(), "U, В"},
        {chChr->BottomAxis(), "t, с"},  {chGlw->LeftAxis(), "I, A"},
        {chGlw->BottomAxis(), "t, с"},
    };
    for (const auto& t : titles) {
        t.Axis->Title.Caption = t.Text;
        // The bottom axis has its title level; those of the side axes are turned by 90 degrees to
        // run along them.
        t.Axis->Title.Angle = t.Axis == t.Axis->ParentChart()->BottomAxis() ? 0 : 90;
        t.Axis->Title.Visible = settings_.AxisLabel;
    }
    for (TChart* c : charts_) c->Invalidate();
}

// Serves the widgets watched during building: hints over the map and the grid header, and the
// double click on a panel caption. Mouse moves are passed on after the hint is set, so the widgets
// still handle them.
bool TfmPwr::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chAcc && event->type() == QEvent::MouseMove) {
        const auto* e = static_cast<QMouseEvent*>(event);
        // The pointer's place is turned into axis values, temperature across and charge up, from
        // which the hint is looked up.
        const double t = chAcc->BottomAxis()->CalcPosPoint(e->position().toPoint().x());
        const double c = chAcc->LeftAxis()->CalcPosPoint(e->position().toPoint().y());
        chAcc->setToolTip(QString::fromStdString(PwrMapHint(state_, t, c)));
    }
    if (watched == sgResult && event->type() == QEvent::MouseMove) {
        const auto* e = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        const QPoint p = e->position().toPoint();
        // Hints belong to the header row alone. Elsewhere the text is cleared, or the last header
        // hint would stay over the values.
        if (sgResult->Model().MouseToCell(p.x(), p.y(), col, row) && row == 0)
            sgResult->setToolTip(QString::fromStdString(PwrGridHeaderHint(state_, col)));
        else
            sgResult->setToolTip({});
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < kPwrPanels; ++i) {
            QWidget* head = panels_[static_cast<std::size_t>(i)]->findChild<QWidget*>("caption");
            // Matches the caption row itself or its direct children, which covers the label with
            // the text.
            if (watched == head || (head != nullptr && watched->parent() == head)) {
                // Does the same as the panel's maximize button. Returning true ends the event
                // here, so the caption does not handle it as well.
                layout_.ToggleMaximized(i);
                Relayout();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx
