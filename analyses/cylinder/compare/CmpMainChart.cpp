// The comparison window's main chart: one cycle of the shown record as a parade, a raster
// or an overlay, the cylinder panel above it, the 13 axis tools, the zero lines, the two
// markers with their read-outs and the cursor text. The arithmetic is CmpViews.h's.
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/AxisToolKeys.h"
#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/cylinder/compare/CmpViews.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/RulerVtToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "core/samples/Unpack.h"
#include "platform/Format.h"
#include "toolkit/Canvas.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/SpeedButton.h"

namespace vx {

namespace {

// srCx has index 0, the twelve position series 1 to 12, and srAvr the one after them, 12 + 1 = 13.
// ClearMainSeries walks these indices, so the numbering must keep matching its branches.
constexpr int kAvrSeries = kCmpCylinders + 1;  // chMain's series: srCx, srC1..srC12, srAvr
// The value range of the axis tools while there is no result; UpdateYRange goes back to it.
constexpr double kDesignedMin = -100, kDesignedMax = 100;

// A row whose children are laid out by the window on every resize.
class TCylinderRow final : public QWidget {
public:
    using QWidget::QWidget;
    // May stay empty; the resize is then handled by QWidget alone.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (OnResize) OnResize();
    }
};

// A cylinder's panel: a click makes its axis the active one, a double click its line bold.
class TCylinderPanel final : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> OnClick, OnDblClick;

protected:
    // The base handler is not called, so the press counts as handled here and does not travel on
    // to the row. Other buttons are swallowed without effect.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && OnClick) OnClick();
    }
    // Qt delivers an ordinary press before the double click, so OnClick has already run once by
    // now: a double click both activates the axis and changes the bold line.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick();
    }
};

}  // namespace

// Stacks the panel row, the chart and the scroll bar. The row has no layout of its own; its panels
// are placed by LayoutCylinderPanel.
void TfmCmp::BuildMainArea(QWidget* area) {
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new TCylinderRow(area);
    row->setObjectName("pnCylinder");
    row->setFixedHeight(20);
    row->OnResize = [this] { LayoutCylinderPanel(); };
    for (int i = 0; i < kCmpCylinders; ++i) {
        const auto u = static_cast<std::size_t>(i);
        auto* panel = new TCylinderPanel(row);
        panel->setObjectName(QString("pnCylinder%1").arg(i + 1));
        panel->setAutoFillBackground(true);
        panel->OnClick = [this, i] { CylinderPanelClick(i); };
        panel->OnDblClick = [this, i] { CylinderPanelDblClick(i); };
        auto* check = new QCheckBox(QString::number(i + 1), panel);
        check->setObjectName(QString("cbCylinder%1").arg(i + 1));
        QFont f = check->font();
        f.setBold(true);
        check->setFont(f);
        // The signal also fires for changes made by code, which is why such changes are wrapped in
        // applying_.
        connect(check, &QCheckBox::toggled, this, [this, i, check](bool on) {
            if (applying_) return;
            // At least one cylinder stays shown.
            bool any = false;
            // The toggled box already has its new state here. isVisibleTo leaves out the boxes of
            // positions the analysis doesn't have, and still works while the window itself is not
            // on screen.
            for (QCheckBox* c : cbCylinder) any = any || (c->isChecked() && c->isVisibleTo(this));
            // With four cylinders and only the third checked, unchecking it finds no other box, so
            // it is checked again and neither the settings nor the view change. A disabled row is
            // exempt from the rule.
            if (!on && !any && pnCylinder[0]->parentWidget()->isEnabled()) {
                applying_ = true;
                check->setChecked(true);
                applying_ = false;
                return;
            }
            // The index is the firing position, not the cylinder number shown on the box.
            settings_.CylinderVisible[static_cast<std::size_t>(i)] = on;
            ApplyViewMode();
        });
        pnCylinder[u] = panel;
        cbCylinder[u] = check;
    }
    column->addWidget(row);
    // Creates both chMain and cscbMain, so it has to run before either is added to the column.
    BuildMainChart(area);
    column->addWidget(chMain, 1);
    column->addWidget(cscbMain);
}

// Creates the chart's series, axes and tools once. Data, colours and visibility come later from
// ShowCycleFrame and ApplyViewMode, which rely on the slot order set up here.
void TfmCmp::BuildMainChart(QWidget* area) {
    chMain = new TChart(area);
    chMain->setObjectName("chMain");
    chMain->SetColor(clWhite);
    chMain->LeftAxis()->SetVisible(false);
    chMain->BottomAxis()->Grid.Style = psDot;
    chMain->BottomAxis()->Grid.Color = clSilver;
    chMain->BottomAxis()->Title.Caption = "°";
    chMain->BottomAxis()->SetMinMax(0, 720);  // one engine cycle
    // One pass per axis: pass 0 makes the common axis with the parade's series, passes 1 to 12
    // those of the firing positions. Each series gets a custom axis of its own, so it can be
    // scaled and placed separately.
    for (int i = 0; i <= kCmpCylinders; ++i) {
        TChartAxis* a = chMain->AddCustomAxis();
        a->Grid.Style = psDot;
        a->Grid.Color = clSilver;
        TFastLineSeries* s = chMain->AddSeries<TFastLineSeries>();
        s->SetVertAxis(a);
        auto* t = new TAxisControlToolEx(chMain);
        t->setObjectName(i == 0 ? QString("actxCx") : QString("actxC%1").arg(i));
        t->SetAxisVName(GetAxisName(*chMain, a));
        t->SetParentChart(chMain);
        t->SetSeries(s);
        t->SetMinMax(kDesignedMin, kDesignedMax);
        t->SetColor(i == 0 ? clBlack : CylinderColour(i));
        t->SetVisibleFrame(i != 0);
        t->SetVisible(i == 0);
        // Every axis tool goes through the window's one button, so the command has the same effect
        // from either place.
        t->OnAlignOriginal = [this](TAxisControlToolEx*) { btAxisAlignOriginal->Click(); };
        // The raster stacks the strips in firing order, whichever axis was last on top.
        t->InitOrder = static_cast<std::uint8_t>(i);
        // Slot 0 is the common axis and slot p + 1 belongs to the zero-based firing position p.
        // The + 1 and - 1 in the methods below come from this.
        actx[static_cast<std::size_t>(i)] = t;
        if (i == 0)
            srCx = s;
        else
            srC[static_cast<std::size_t>(i - 1)] = s;
    }
    // Added last, which gives it the index kAvrSeries. It shares the parade's axis, so the average
    // and the samples are read on the same scale.
    srAvr = chMain->AddSeries<TFastLineSeries>();
    srAvr->SetVertAxis(actx[0]->Axis());
    srAvr->SetColor(clBlack);
    srAvr->SetActive(false);
    // The valve-timing ruler over the engine cycle, hidden until its keys show it.
    rvtxMain = new TRulerVtToolEx(chMain);
    rvtxMain->SetParentChart(chMain);
    rvtxMain->SetVisible(false);
    rvtxMain->SetDeadPointPen({clGreen, 1, psDashDot, pmCopy});
    rvtxMain->SetValveTimePenOut({clRed, 1, psSolid, pmCopy});
    rvtxMain->SetValveTimePenIn({clBlue, 1, psSolid, pmCopy});
    rvtxMain->PointDefaults.Axis = actx[0];
    rvtxMain->OnPopupMenu = [this](TRulerToolEx*) { RulerPopupMenu(); };
    rvtxMain->OnRptSetup = [this](TRulerToolEx*, TRulerPoint* point) { RulerPointSetup(point); };
    const struct {
        const char* Name;
        char Symbol;
        double At;
        TColor Colour;
    } markers[] = {{"mrtxM1", '1', 0.25, clRed}, {"mrtxM2", '2', 0.75, clBlue}};
    // k is captured by value, so DblClickMarker gets 0 for the first marker and 1 for the second,
    // the same index as in mrtx.
    for (std::size_t k = 0; k < 2; ++k) {
        auto* m = new TMarkerToolEx(chMain);
        m->setObjectName(markers[k].Name);
        m->SetParentChart(chMain);
        m->SetAxis(chMain->BottomAxis());
        m->SetIconSymbol(markers[k].Symbol);
        m->SetInitAxisPos(markers[k].At);
        TPen pen = m->Pen();
        pen.Color = markers[k].Colour;
        m->SetPen(pen);
        m->OnChange = [this](TMarkerToolEx*) { ChangeMarkerPos(); };
        m->OnDblClick = [this, k](TMarkerToolEx*) { DblClickMarker(static_cast<int>(k)); };
        mrtx[k] = m;
    }
    // The axes are brought into line before anything is drawn, so the same paint already shows
    // them. The zero lines come before the series and therefore lie under the curves.
    chMain->OnBeforeDrawChart = [this](TChart&, TCanvas&) { SyncAxesBeforePaint(); };
    chMain->OnBeforeDrawSeries = [this](TChart&, TCanvas& canvas) { DrawZeroLines(canvas); };
    chMain->OnAfterDraw = [this](TChart&, TCanvas&) {
        // ShowCycleFrame raises the flag; the read-outs are refreshed after the paint that shows
        // the new cycle. The flag is dropped before the call, so each request leads to a single
        // refresh.
        if (!markerPending_) return;
        markerPending_ = false;
        ChangeMarkerPos();
    };
    // The marker table, one column of the two angles and the difference, coloured as the
    // markers; hidden until Ctrl+F8.
    CmpMarkerPosBox = new TGridBoxToolEx(chMain);
    CmpMarkerPosBox->setObjectName("CmpMarkerPosBox");
    CmpMarkerPosBox->SetParentChart(chMain);
    CmpMarkerPosBox->SetColRow(1, 3);
    // Row 0 is the first marker, row 1 the second, row 2 their difference, in the order
    // ChangeMarkerPos fills them.
    const TColor rowColours[] = {clRed, clBlue, clWindowText};
    for (int row = 0; row < 3; ++row) CmpMarkerPosBox->SetCellFontColor(0, row, rowColours[row]);
    CmpMarkerPosBox->SetVisible(false);
    cscbMain = new TChartScrollControlBar(area);
    cscbMain->setObjectName("cscbMain");
    cscbMain->Binding().SetChart(chMain);
    cscbMain->SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn, vcFrameButtonFirst,
                                  vcFrameButtonPrev, vcFramePanelNumer, vcFrameButtonNext,
                                  vcFrameButtonEnd});
    cscbMain->setFixedHeight(kBarDefaultHeight);
    // One engine cycle, as on the bottom axis, until UpdateXRange sets the range of a result.
    cscbMain->Model().SetDataRange(false, 0, 720, 1, 720);
    cscbMain->Model().SetView(0, 720);
    cscbMain->OnChangeFrame = [this] { ShowCycleFrame(); };
    // Item 2 of the bar's popup menu shows or hides the marker table.
    cscbMain->PopupCommands().OnPopupMenu = [this](TChartScrollControlBar*) {
        if (TMenuItem* item = cscb::TBasicPopupMenu::Instance().Menu().Items().Items(2))
            host_.SetupBoxMenuItem(*item, CmpMarkerPosBox);
    };
    cscbMain->OnGetCursorPos = [this](TBarChartMouse*, int x, int y, TChartAxis*,
                                      std::string& text) { text = CursorText(x, y); };
}

// ---------------------------------------------------------------------------------------
// Axis keys

namespace {

// The settings number the firing positions from 0 and keep the common axis under kCmpCommonAxis,
// while actx has the common axis first. Key 3 therefore gives actx[4], and kCmpCommonAxis gives
// actx[0].
TAxisControlToolEx* ToolOfKey(const std::array<TAxisControlToolEx*, kCmpCylinders + 1>& actx,
                              int key) {
    return actx[static_cast<std::size_t>(key == kCmpCommonAxis ? 0 : key + 1)];
}

}  // namespace

// Copies the live state of the tools into the settings; KeysToAxes is the way back. Both go
// through ToolOfKey, so a key always meets the same tool.
void TfmCmp::AxesToKeys() {
    for (int i = 0; i < kCmpAxes; ++i) {
        const TAxisControlToolEx* t = ToolOfKey(actx, i);
        TCmpAxisKeys& k = settings_.Axes[static_cast<std::size_t>(i)];
        TakeAxisToolKeys(*t, k);
        k.VisibleFrame = t->VisibleFrame();
        k.VisibleZoomViewfinder = t->VisibleZoomViewfinder;
        k.AxisLayout = t->AxisLayout();
        // A tool without a series is stored with width 1, the smallest KeysToAxes accepts.
        k.SeriesWidth = t->Series() != nullptr ? t->Series()->Pen.Width : 1;
    }
}

void TfmCmp::KeysToAxes() {
    // Shift, drift and scale are the views' own: written, never read back.
    for (int i = 0; i < kCmpAxes; ++i) {
        TAxisControlToolEx* t = ToolOfKey(actx, i);
        const TCmpAxisKeys& k = settings_.Axes[static_cast<std::size_t>(i)];
        // An empty or reversed span is ignored and the tool keeps the position it has.
        if (k.EndPosition > k.StartPosition) t->SetPosition(k.StartPosition, k.EndPosition);
        t->SetVisibleGrid(k.VisibleGrid);
        t->SetVisibleLabel(k.VisibleLabel);
        t->SetVisibleFrame(k.VisibleFrame);
        t->VisibleZoomViewfinder = k.VisibleZoomViewfinder;
        t->SetVisibleMarker(k.VisibleMarker);
        t->SetVisibleSignalBox(k.VisibleSignalBox);
        t->SetVisibleMarkerBox(k.VisibleMarkerBox);
        // Any stored value other than 1 means left.
        t->SetAxisLayout(k.AxisLayout == 1 ? alRight : alLeft);
        // The clamp must come before the narrowing: 300 becomes 255 here, but would wrap to 44 if
        // cast directly. A stored 0 becomes 1.
        t->SetSeriesWidth(static_cast<std::uint8_t>(std::clamp(k.SeriesWidth, 1, 255)));
    }
}

void TfmCmp::MarkerTableToKeys() {
    TCmpBoxKeys& k = settings_.MarkerPosBox;
    if (!CmpMarkerPosBox->Visible()) {
        // Negative corners mark the table as hidden. Size, colour and the move and size flags keep
        // their last stored values.
        k.Left = k.Top = -1;
        return;
    }
    // The corner is stored as a fraction of the chart, so it survives a change of window size: 200
    // px in a chart 800 px wide gives 0.25, which comes back as 100 px in one of 400 px. The lower
    // bound of 1 avoids a division by zero, and double keeps the fraction.
    const double w = std::max(1, chMain->width()), h = std::max(1, chMain->height());
    k.Left = CmpMarkerPosBox->LeftEx / w;
    k.Top = CmpMarkerPosBox->TopEx / h;
    k.Width = CmpMarkerPosBox->Width;
    k.Height = CmpMarkerPosBox->Height;
    k.EnabledMove = CmpMarkerPosBox->EnabledMove;
    k.EnabledSize = CmpMarkerPosBox->EnabledSize;
    k.BgColor = CmpMarkerPosBox->BgColor();
}

void TfmCmp::KeysToMarkerTable() {
    const TCmpBoxKeys& k = settings_.MarkerPosBox;
    // A table saved hidden stays hidden.
    if (k.Hidden()) {
        CmpMarkerPosBox->SetVisible(false);
        return;
    }
    // The fractions are turned into pixels with the chart's size at this moment, so the chart
    // should have its size before this is called. Clamping to 0..1 keeps the table's corner from
    // landing outside the chart.
    CmpMarkerPosBox->PlaceAtCorner = false;
    CmpMarkerPosBox->SetSize(k.Width, k.Height);
    CmpMarkerPosBox->SetLeftEx(
        static_cast<int>(std::lround(std::clamp(k.Left, 0.0, 1.0) * chMain->width())));
    CmpMarkerPosBox->SetTopEx(
        static_cast<int>(std::lround(std::clamp(k.Top, 0.0, 1.0) * chMain->height())));
    CmpMarkerPosBox->EnabledMove = k.EnabledMove;
    CmpMarkerPosBox->EnabledSize = k.EnabledSize;
    CmpMarkerPosBox->SetBgColor(k.BgColor);
    CmpMarkerPosBox->SetVisible(true);
}

// ---------------------------------------------------------------------------------------
// Cylinder panel

void TfmCmp::LayoutCylinderPanel() {
    // A resize can arrive before the first panel exists; there is nothing to lay out then.
    QWidget* row = pnCylinder[0] != nullptr ? pnCylinder[0]->parentWidget() : nullptr;
    if (row == nullptr) return;
    // N can be 0 before an analysis; at least one column is assumed so that the row is never
    // divided by zero columns.
    const int n = std::clamp(result_.N, 1, kCmpCylinders);
    for (int i = 0; i < kCmpCylinders; ++i) {
        QWidget* p = pnCylinder[static_cast<std::size_t>(i)];
        if (i >= n) continue;
        const TCmpPanelRect r = CmpPanelRect(i, n, row->width());
        p->setGeometry(r.Left, 0, r.Width, row->height());
        QCheckBox* c = cbCylinder[static_cast<std::size_t>(i)];
        const QSize hint = c->sizeHint();
        // Centres the box: in a panel 180 px wide, a box of 40 px starts at 70. If the box is
        // wider than the panel, the offset turns negative and both sides are cut alike.
        c->setGeometry((r.Width - hint.width()) / 2, (row->height() - hint.height()) / 2,
                       hint.width(), hint.height());
    }
}

// Moves the position's tool to the head of the chart's tool list. That head is what
// SyncAxesBeforePaint copies from and CursorText reads, so the click also changes the leading
// scale and the cursor's value.
void TfmCmp::CylinderPanelClick(int position) {
    if (position < 0 || position >= kCmpCylinders) return;
    topAxis_ = position;
    actx[static_cast<std::size_t>(position + 1)]->BringToTop();
    chMain->Invalidate();
}

void TfmCmp::CylinderPanelDblClick(int position) {
    if (position < 0 || position >= kCmpCylinders) return;
    // A second double click on the bold line makes every line thin again.
    boldPosition_ = boldPosition_ == position ? -1 : position;
    // Rewrites the width of all twelve lines, including widths set by KeysToAxes. If position 2
    // was bold and 5 is double-clicked, only actx[6] ends up with width 2.
    for (int i = 0; i < kCmpCylinders; ++i)
        actx[static_cast<std::size_t>(i + 1)]->SetSeriesWidth(i == boldPosition_ ? 2 : 1);
}

// Unlike CylinderPanelClick it takes a settings key, so the common axis can be brought up too, and
// an index out of range is clamped instead of ignored.
void TfmCmp::BringAxisToTop(int axis) {
    topAxis_ = std::clamp(axis, 0, kCmpCommonAxis);
    actx[static_cast<std::size_t>(topAxis_ == kCmpCommonAxis ? 0 : topAxis_ + 1)]->BringToTop();
    chMain->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Views

void TfmCmp::ChangeViewMode(int mode) {
    settings_.ViewMode = std::clamp(mode, 0, 2);
    // The modes span different angles, so the old zoom has no meaning in the new one; the flag
    // makes the next UpdateXRange show the whole range.
    viewReset_ = true;
    ApplyViewMode();
}

// Fits tools, panels and buttons to the view mode and the result's firing order without touching
// the samples, so it can be called whenever a box, a button or the result changes.
void TfmCmp::ApplyViewMode() {
    if (chMain == nullptr) return;
    const int mode = settings_.ViewMode;
    btParade->SetDown(mode == kCmpViewParade);
    btRaster->SetDown(mode == kCmpViewRaster);
    btOverlay->SetDown(mode == kCmpViewOverlay);
    TChartToolsEx& tools = TChartToolsEx::Of(*chMain);
    // Holds back the repaints while the tools change one by one; it is switched on again near the
    // end. A return added in between would leave the chart without automatic repaints.
    tools.SetAutoRepaint(false);
    const int n = std::clamp(result_.N, 0, kCmpCylinders);
    // Without a result the X range depends only on the mode and N, so it can be set at once. With
    // one it has to wait until the tools are arranged and needs samples.
    if (!result_.Valid) {
        UpdateXRange();
        bool any = false;
        for (int i = 0; i < n; ++i)
            any = any || cbCylinder[static_cast<std::size_t>(i)]->isChecked();
        if (!any && n > 0) {
            // Without the flag the box's handler would call this method again from inside itself.
            // As the handler then does nothing, the setting is written here by hand.
            applying_ = true;
            cbCylinder[0]->setChecked(true);
            settings_.CylinderVisible[0] = true;
            applying_ = false;
        }
    }
    actx[0]->SetVisible(mode == kCmpViewParade);
    srAvr->SetActive(mode == kCmpViewParade && btSeriesAvr->Down());
    TAxisControlToolEx* firstShown = nullptr;
    for (int i = 0; i < kCmpCylinders; ++i) {
        const auto u = static_cast<std::size_t>(i);
        TAxisControlToolEx* t = actx[u + 1];
        // A tool belongs to a firing position, but its colour and caption to the cylinder firing
        // there. With the order 1-3-4-2, position 1 (actx[2]) is shown as cylinder 3. Positions
        // beyond N fall back to their own number.
        const int cylinder = i < n ? result_.Order[u] : i + 1;
        // The parade draws through the common axis only, so all position axes are hidden in it
        // whatever their boxes say.
        const bool visible = i < n && cbCylinder[u]->isChecked() && mode != kCmpViewParade;
        t->SetColor(CylinderColour(cylinder));
        t->SetCaption(std::to_string(cylinder));
        // Gives each axis the full height again, undoing the strips a raster may have left.
        if (mode == kCmpViewOverlay) t->SetPosition(0, 100);
        t->SetVisible(visible);
        if (visible && firstShown == nullptr) firstShown = t;
    }
    // One under the other: the tool arranges every visible axis.
    if (mode == kCmpViewRaster && firstShown != nullptr) firstShown->AlignAxis(5);
    // With no samples loaded yet the range is left to ShowCycleFrame, which sets it after filling
    // the series.
    if (result_.Valid && srCx->Count() > 1) UpdateXRange();
    for (int i = 0; i < kCmpCylinders; ++i) {
        const auto u = static_cast<std::size_t>(i);
        QWidget* p = pnCylinder[u];
        p->setVisible(i < n);
        if (i >= n) continue;
        const int cylinder = result_.Order[u];
        const QString number = QString::number(cylinder);
        p->setToolTip(
            Q(Format("Щелкните по панели для выбора графика цилиндра %s в качестве активного "
                     "(Ctrl+%s). Выделить график утолщением линии - двойной щелчок",
                     {number.toStdString(), number.toStdString()})));
        cbCylinder[u]->setText(number);
        QPalette pal = p->palette();
        const TColor colour = CylinderColour(cylinder);
        pal.setColor(QPalette::Window, CylinderQColor(cylinder));
        // Black text on bright cylinder colours, white on dark ones, so the number stays readable.
        const QColor text = ColorBrightness(colour) > 128 ? Qt::black : Qt::white;
        pal.setColor(QPalette::WindowText, text);
        p->setPalette(pal);
        QPalette cp = cbCylinder[u]->palette();
        cp.setColor(QPalette::WindowText, text);
        cbCylinder[u]->setPalette(cp);
    }
    // Runs after the captions are set, because the boxes are centred by their size hints and a
    // two-digit number is wider than one digit.
    LayoutCylinderPanel();
    tools.SetAutoRepaint(true);
    chMain->Invalidate();
}

// Clears from the given index up to the average: 0 empties everything, 1 keeps the parade. A
// negative index counts as 0, and one above kAvrSeries clears nothing.
void TfmCmp::ClearMainSeries(int first) {
    for (int i = std::max(0, first); i <= kAvrSeries; ++i) {
        if (i == 0)
            srCx->Clear();
        else if (i == kAvrSeries)
            srAvr->Clear();
        else
            srC[static_cast<std::size_t>(i - 1)]->Clear();
    }
}

// True only for a recorder snapshot whose header matches the result. The snapshot is taken first,
// so s may have been filled even when the answer is false.
bool TfmCmp::ShownRecord(TOscSnapshot& s) const {
    return Snapshot(s) && s.SignalMode == TSignalMode::Recorder &&
           CmpResultOfSignal(result_, s.Header);
}

void TfmCmp::ShowCycleFrame() {
    if (chMain == nullptr) return;
    // Raised before the early returns below, so the read-outs are also refreshed when the chart
    // ends up empty.
    markerPending_ = true;
    // Cleared first, so that any failure further down leaves an empty chart rather than the
    // previous cycle under the new frame number.
    ClearMainSeries(0);
    TOscSnapshot s;
    const int frame = cscbMain->FrameCurrent();
    // There is no range without a result, when another record is shown, or when CmpCycleSamples
    // has none for the frame. Frames count from 1.
    const auto range =
        result_.Valid && ShownRecord(s)
            ? CmpCycleSamples(result_, frame, static_cast<std::int64_t>(s.Header.Samples))
            : std::nullopt;
    if (!range) {
        chMain->Invalidate();
        return;
    }
    // One unpack of the signal channel with the analysis' conversion.
    const auto ch = static_cast<std::size_t>(std::clamp(result_.Channel, 0, 7));
    TUnpackPrm u;
    u.First = range->First;
    u.End = range->End;
    // Only the analysed channel is asked for; slope and offset come from the result, so the curve
    // is in the units the analysis worked with.
    u.Wanted[ch] = 1;
    u.Slope = result_.Slope;
    u.SensorOffset = result_.Offset;
    u.Inverse[ch] = s.Inverted[ch] ? 1 : 0;
    TUnpackResult data;
    bool unpacked = false;
    try {
        // CmpBuildCycleFrame gets a bare pointer and the bounds, not the vector's size, so the
        // length is checked here: FirstDone 1000 and EndDone 5000 need at least 4000 values.
        unpacked =
            Unpack(s.Source, u, data) && data.Count > 0 &&
            static_cast<std::int64_t>(data.Values[ch].size()) >= data.EndDone - data.FirstDone;
    } catch (const std::exception&) {
        // A thrown standard exception counts as a failed unpack and leads to the empty chart.
        unpacked = false;
    }
    if (!unpacked) {
        chMain->Invalidate();
        return;
    }
    TCmpCycleFrame f;
    CmpBuildCycleFrame(result_, frame, data.Values[ch].data(), data.FirstDone, data.EndDone,
                       btSeriesAvr->Down(), chMain->Color(), f);
    // Only the series' vectors are moved out of f; its speed is still read further down.
    srCx->SetValues(std::move(f.Parade.X), std::move(f.Parade.Y));
    srCx->SetValueColors(std::move(f.Parade.Colors));
    for (int k = 0; k < kCmpCylinders; ++k) {
        TCmpFrameSeries& c = f.Cylinders[static_cast<std::size_t>(k)];
        srC[static_cast<std::size_t>(k)]->SetValues(std::move(c.X), std::move(c.Y));
    }
    // When the button is up the average stays empty, having been cleared above.
    if (btSeriesAvr->Down() && !result_.Avr.empty()) {
        std::vector<double> xs, ys;
        xs.reserve(result_.Avr.size());
        ys.reserve(result_.Avr.size());
        for (const TCmpPoint& p : result_.Avr) {
            xs.push_back(p.X);
            ys.push_back(p.Y);
        }
        srAvr->SetValues(std::move(xs), std::move(ys));
    }
    // Both ranges are taken from the samples in the series, so they can be set only after
    // SetValues.
    UpdateXRange();
    UpdateYRange();
    lbRPMValue->setText(QString::number(static_cast<long long>(std::lround(f.Speed))));
    ++cycleDraws_;
    chMain->Invalidate();
}

void TfmCmp::UpdateXRange() {
    TScrollBarModel& bar = cscbMain->Model();
    const int n = std::clamp(result_.N, 1, kCmpCylinders);
    if (!result_.Valid) {
        // Outside the parade a cylinder gets its share of the cycle: 720 / 4 = 180 degrees for
        // four. n is at least 1, so the division holds before an analysis as well.
        const double len = settings_.ViewMode == kCmpViewParade ? 720.0 : 720.0 / n;
        const bool reset = viewReset_ || result_.Resetting;
        bar.SetDataMode(false);
        // Already live, the bar keeps its view length: a reset shows the whole range.
        if (reset) bar.InitViewLen(len);
        bar.SetLiveParams(false, reset, 0, 0, 0, 1, len, 1);
        viewReset_ = false;
        return;
    }
    // A single sample spans nothing. Returning here keeps viewReset_ raised, so the reset is still
    // due when a cycle is loaded.
    if (srCx->Count() <= 1) return;
    const TFastLineSeries* s = srCx;
    if (settings_.ViewMode != kCmpViewParade) {
        s = nullptr;
        // The first position with samples stands for all of them, since some may be empty.
        for (const TFastLineSeries* c : srC)
            if (c->Count() > 0) {
                s = c;
                break;
            }
        if (s == nullptr) return;
    }
    // Takes the first and last sample as the ends, which relies on X rising along the series.
    const double lo = s->XValues.Value(0), hi = s->XValues.Value(s->Count() - 1);
    // Written as a negation so that a NaN end is refused too.
    if (!(hi > lo)) return;
    bar.SetDataRangeAuto(false, viewReset_, lo, hi, 0);
    viewReset_ = false;
}

// Fits the value axes to the loaded samples; without a result every tool returns to the default
// range.
void TfmCmp::UpdateYRange() {
    if (!result_.Valid) {
        for (TAxisControlToolEx* t : actx) t->SetMinMax(kDesignedMin, kDesignedMax);
        return;
    }
    const auto fit = [](TAxisControlToolEx* t, double lo, double hi) {
        // When CmpFitRange gives nothing back, the axis keeps its range.
        if (const auto r = CmpFitRange({t->Minimum(), t->Maximum()}, lo, hi))
            t->SetMinMax(r->Min, r->Max);
    };
    // Widens the bounds it is given, so several series can be gathered by repeated calls. A NaN
    // sample fails both comparisons and changes nothing.
    const auto extent = [](const TFastLineSeries* s, double& lo, double& hi) {
        for (int i = 0; i < s->Count(); ++i) {
            const double y = s->YValues.Value(i);
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
    };
    // The bounds start the wrong way round, so lo <= hi holds only once a sample has been seen;
    // empty series leave their axes alone.
    double lo = INFINITY, hi = -INFINITY;
    extent(srCx, lo, hi);
    if (lo <= hi) fit(actx[0], lo, hi);
    lo = INFINITY;
    hi = -INFINITY;
    const int n = std::clamp(result_.N, 0, kCmpCylinders);
    // The positions are fitted to one common extent so that they can be compared: curves spanning
    // -2..5 and -1..8 are both fitted to -2..8.
    for (int k = 0; k < n; ++k) extent(srC[static_cast<std::size_t>(k)], lo, hi);
    if (lo <= hi)
        for (int k = 0; k < n; ++k) fit(actx[static_cast<std::size_t>(k + 1)], lo, hi);
}

// Before each paint: the cylinder axes follow the one on top while they scale together,
// and the ruler follows the view.
void TfmCmp::SyncAxesBeforePaint() {
    // The ruler is adjusted before the return below, so it follows the view even when the axes are
    // not scaled together.
    if (rvtxMain->Visible()) AdjustRuler();
    if (!btSeriesSynchro->Down() || settings_.ViewMode == kCmpViewParade) return;
    const TChartToolsEx& tools = TChartToolsEx::Of(*chMain);
    // The list's head is the tool on top.
    TAxisControlToolEx* top = nullptr;
    // The list holds other kinds of tools too, so the first axis tool in it is taken.
    for (int i = 0; i < tools.Count() && top == nullptr; ++i) {
        TChartCustomToolEx* item = tools.GetItem(i);
        if (auto* a = dynamic_cast<TAxisControlToolEx*>(item)) top = a;
    }
    // With the common axis on top there is no cylinder axis to follow, and the others keep their
    // scales.
    if (top == nullptr || top == actx[0]) return;
    for (int i = 1; i <= kCmpCylinders; ++i) {
        TAxisControlToolEx* t = actx[static_cast<std::size_t>(i)];
        if (t == top) continue;
        // The values are scaled alike in both modes, but the position is copied only in the
        // overlay: in the raster it would put every strip in the same place.
        t->SetSDS(top->Shift(), top->Drift(), top->Scale());
        if (settings_.ViewMode == kCmpViewOverlay)
            t->SetPosition(top->StartPosition(), top->EndPosition());
    }
}

void TfmCmp::DrawZeroLines(TCanvas& canvas) {
    if (!btSeriesZeroLine->Down()) return;
    const TRect plot = chMain->ChartRect();
    const TColor plain = ColorBrightness(chMain->Color()) > 128 ? clBlack : clWhite;
    std::vector<int> rows;
    for (int i = 0; i <= kCmpCylinders; ++i) {
        const TAxisControlToolEx* t = actx[static_cast<std::size_t>(i)];
        const TChartAxis* a = t->Axis();
        if (a == nullptr || !a->Visible() || !t->Visible()) continue;
        const int y = a->CalcYPosValue(0);
        // A zero outside the plot is not drawn; the bottom edge itself counts as outside.
        if (y < plot.Top || y >= plot.Bottom) continue;
        // When a second zero falls on the same pixel row, the line is drawn over in the plain
        // colour, since it no longer belongs to one cylinder.
        const bool again = std::find(rows.begin(), rows.end(), y) != rows.end();
        rows.push_back(y);
        canvas.Pen = TPen{i == 0 || again ? plain : t->Color(), btSeriesBold->Down() ? 2 : 1,
                          psSolid, pmCopy};
        canvas.MoveTo(plot.Left, y);
        canvas.LineTo(plot.Right, y);
    }
}

// ---------------------------------------------------------------------------------------
// Markers and cursor

double TfmCmp::TimeAtAngle(double x) const {
    const int frame = cscbMain->FrameCurrent();
    // Frames count from 1 and the cycles from 0, so with five cycles frames 1 to 5 are valid. NaN
    // stands for no time, and callers have to allow for it.
    if (!result_.Valid || frame < 1 || frame > static_cast<int>(result_.Cycles.size()))
        return std::nan("");
    return CmpTimeAtAngle(result_.Cycles[static_cast<std::size_t>(frame - 1)], result_.N,
                          settings_.ViewMode, x);
}

// Refreshes the labels and the marker table together from one set of texts. It runs when a marker
// moves and after a paint that ShowCycleFrame asked for.
void TfmCmp::ChangeMarkerPos() {
    const double m1 = mrtx[0]->Value(), m2 = mrtx[1]->Value();
    // That rate is 600 rpm: the full 720 degrees take 0.2 s.
    double t1 = m1 / 3600, t2 = m2 / 3600;  // without a result: seconds at 3600 °/s
    if (result_.Valid) {
        t1 = TimeAtAngle(m1);
        t2 = TimeAtAngle(m2);
    }
    const bool time = settings_.MarkerDelta == 1;
    // The panel is laid out again only when the choice between time and angle differs from the one
    // it was laid out for.
    if (time != layoutTime_) spControlResize();
    const TCmpMarkerTexts t = CmpMarkerTexts(m1, m2, t1, t2, time, "D", "с");
    lbM1Angle->setText(Q("A1=" + t.Angle1));
    lbM2Angle->setText(Q("A2=" + t.Angle2));
    lbM21->setText(Q(time ? "T=" + t.TimeDelta : "A=" + t.AngleDelta));
    CmpMarkerPosBox->BeginUpdate();
    for (int row = 0; row < 3; ++row)
        CmpMarkerPosBox->SetCellText(0, row, t.Table[static_cast<std::size_t>(row)]);
    CmpMarkerPosBox->EndUpdate();
}

void TfmCmp::DblClickMarker(int marker) {
    TOscSnapshot s;
    // The index is checked before mrtx is used, and the times are passed on only while the record
    // they were calculated from is the one shown.
    if (marker < 0 || marker > 1 || !result_.Valid || !ShownRecord(s)) return;
    const double t = TimeAtAngle(mrtx[static_cast<std::size_t>(marker)]->Value());
    if (std::isnan(t)) return;
    // Marker 0 sends the numbers 1 and 2, marker 1 sends 2 and 1. If the other marker has no time,
    // its number becomes 0 and its NaN time goes along unused.
    const double other = TimeAtAngle(mrtx[static_cast<std::size_t>(1 - marker)]->Value());
    // The other marker moves only when it has a time in the cycle.
    host_.SetOscMarkers(static_cast<std::uint8_t>(marker + 1),
                        static_cast<std::uint8_t>(std::isnan(other) ? 0 : 2 - marker), t, other, 1);
}

std::string TfmCmp::CursorText(int x, int y) const {
    // The X part is always given; a value is added only if a visible axis can supply it.
    const double xv = chMain->BottomAxis()->CalcPosPoint(x);
    std::string text = "X = " + cscbMain->Model().FormatAxisValue(true, false, xv);
    const TAxisControlToolEx* axis = nullptr;
    if (settings_.ViewMode == kCmpViewParade) {
        axis = actx[0];
    } else {
        const TChartToolsEx& tools = TChartToolsEx::Of(*chMain);
        for (int i = 0; i < tools.Count() && axis == nullptr; ++i) {
            auto* a = dynamic_cast<const TAxisControlToolEx*>(tools.GetItem(i));
            // Skips the common axis even when it is on top, because it is hidden outside the
            // parade.
            if (a != nullptr && a != actx[0]) axis = a;
        }
    }
    if (axis == nullptr || !axis->Visible() || axis->Axis() == nullptr) return text;
    const std::string value = CmpCursorValue(axis->Axis()->CalcPosPoint(y));
    // The caption is the cylinder number set by ApplyViewMode, so the text reads "; Y3 = " for
    // cylinder 3 wherever it stands in the firing order.
    return text + (axis == actx[0] ? "; Y = " : "; Y" + axis->Caption() + " = ") + value;
}

}  // namespace vx
