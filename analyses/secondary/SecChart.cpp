/*
 * Builds the secondary ignition chart widget and turns the frames of an analysis result into
 * curves, value boxes, axis ranges and an rpm read-out. Input() gathers the settings, buttons and
 * ticks, SecApplyView makes layout_ from them, and ApplyView carries layout_ into the tools and
 * widgets. ShowFrame plans the bar's current frame against layout_, fetches samples, collects
 * points through DrawSlot and hands them to the series, so layout_ has to be up to date before it
 * runs. The flags applying_, raising_ and settingFrames_ keep the widget's own changes from coming
 * back in through its callbacks.
 */
#include "analyses/secondary/SecChart.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/ShellParts.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisPrmBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/samples/Unpack.h"
#include "platform/Format.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/SpeedButton.h"

namespace vx {

namespace {

// TColor keeps red in the lowest byte, so the channels are taken out one by one; handing the bare
// number to QColor would swap red and blue.
QColor QC(TColor c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Pixel widths of the rpm panel; ToolbarResize picks one of them.
constexpr int kRpmWide = 110, kRpmNarrow = 68;
// FitAxes also falls back to this range when there is no result, no point or a flat curve.
constexpr double kDesignedMin = -20, kDesignedMax = 20;  // actxCpx as designed

// Views the range's memory in place without copying, so the pointer is good only as long as the
// range keeps that memory.
double* Doubles(const TVirtualRange& r) {
    return reinterpret_cast<double*>(r.Data());
}

}  // namespace

// The samples of a window: straight from the live buffers, or unpacked into own arrays.
struct TSecMainChart::TFetch {
    // Sample numbers with End excluded. Neg[0] and Pos[0] both stand for sample First, so sample n
    // is found at n - First.
    std::int64_t First = 0, End = 0;
    // Neg and Pos point into the live buffers or into Unpacked below. The object therefore has to
    // stay alive while its samples are drawn, and a copy would still point at the arrays of the
    // object it was copied from. Pos stays null when one line is used.
    const double* Neg = nullptr;
    const double* Pos = nullptr;
    TUnpackResult Unpacked;
};

// The points of one series for the frame being drawn: gathered slot by slot and handed to
// the series at once, so the series takes its values (and the parade its colours) in one
// change rather than one per slot and point.
struct TSecMainChart::TFill {
    // Xs and Ys grow together. Colors is filled in the parade views alone, with one entry for each
    // point, and stays empty in raster and overlay.
    std::vector<double> Xs, Ys;
    std::vector<TColor> Colors;
};

// The order of the steps matters: ApplyView at the end reads the toolbar buttons and the scroll
// bar through Input(), so both must exist by then. BuildChart makes cscbMain along with the chart,
// but it joins the column last and so stands at the bottom.
TSecMainChart::TSecMainChart(QWidget* parent) : QWidget(parent) {
    setObjectName("SecMainChart");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildToolbar();
    column->addWidget(tbMain);
    BuildChart();
    column->addWidget(chMain, 1);
    BuildCylinderPanel();
    column->addWidget(pnCylinder);
    BuildContiguousPanel();
    column->addWidget(pnContiguous);
    column->addWidget(cscbMain);
    // NaN marks a slot that has no place on the X axis yet; BoxBeforeDraw moves the box of such a
    // slot past the right edge.
    offsets_.fill(SecNaN());
    ApplyView();
    FitAxes(true);
}

TSecMainChart::~TSecMainChart() = default;

void TSecMainChart::BuildToolbar() {
    tbMain = new QWidget(this);
    tbMain->setObjectName("tbMain");
    // Size changes of the toolbar reach ToolbarResize by way of eventFilter.
    tbMain->installEventFilter(this);
    auto* row = new QHBoxLayout(tbMain);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(1);
    const auto button = [&](const char* name, const char* caption, const char* hint) {
        auto* b = new TSpeedButton(tbMain);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->setToolTip(QString::fromUtf8(hint));
        // Nine pixels for each byte of the caption and at least 24: "F1" gives 18 and is raised to
        // 24, "All" gives 27.
        b->setFixedSize(QSize(std::max(24, 9 * static_cast<int>(std::string(caption).size())), 22));
        row->addWidget(b);
        return b;
    };
    btParade = button("btParade", "F1", "Парад (F1)");
    btCompactParade = button("btCompactParade", "F2", "Компактный парад (F2)");
    btRaster = button("btRaster", "F3", "Растр (F3)");
    btOverlay = button("btOverlay", "F4", "Наложение (F4)");
    // The number handed to ChangeViewMode is the button's place in this list. The views arrays in
    // ApplyView and HandleKey repeat the same order, so the three must change together.
    int mode = 0;
    for (TSpeedButton* b : {btParade, btCompactParade, btRaster, btOverlay}) {
        b->SetGroupIndex(1);
        // mode is captured by value, so each button keeps its own number from 0 to 3 while the
        // counter moves on.
        b->OnClick = [this, mode] { ChangeViewMode(mode); };
        ++mode;
    }
    btParade->SetDown(true);
    btWasteSpark = button("btWasteSpark", "W", "Холостые искры (W)");
    btContiSpark = button("btContiSpark", "All", "Все цилиндры");
    btCylinderPanel = button("btCylinderPanel", "C", "Панель цилиндров (C)");
    btIgnitionParam = button("btIgnitionParam", "I", "Параметры искрообразования (I)");
    btAxisAlignOriginal = button("btAxisAlignOriginal", "=", "Исходное выравнивание (Ctrl+Alt+4)");
    // Groups 2 to 5 hold one button each, and that button may come up again, which makes these
    // four independent switches instead of a choice like the views.
    int group = 2;
    for (TSpeedButton* b : {btWasteSpark, btContiSpark, btCylinderPanel, btIgnitionParam}) {
        b->SetGroupIndex(group++);
        b->SetAllowAllUp(true);
    }
    btCylinderPanel->SetDown(true);
    btWasteSpark->OnClick = [this] { WasteSparkClick(); };
    btContiSpark->OnClick = [this] { ContiSparkClick(); };
    // pnCylinder does not exist yet when this is set up. The lambda reads the member at the click,
    // and BuildCylinderPanel has run by then.
    btCylinderPanel->OnClick = [this] { pnCylinder->setVisible(btCylinderPanel->Down()); };
    btIgnitionParam->OnClick = [this] { IgnitionParamClick(); };
    btAxisAlignOriginal->OnClick = [this] { AlignAxisOriginal(); };
    row->addStretch(1);
    pnRPM = new QWidget(tbMain);
    pnRPM->setObjectName("pnRPM");
    auto* rpm = new QHBoxLayout(pnRPM);
    rpm->setContentsMargins(0, 0, 2, 0);
    rpm->setSpacing(3);
    lbRPM = new QLabel("-   ", pnRPM);
    lbRPM->setObjectName("lbRPM");
    lbRPM->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = lbRPM->font();
    f.setBold(true);
    lbRPM->setFont(f);
    lbRPMDim = new QLabel(QString::fromUtf8("об/мин"), pnRPM);
    lbRPMDim->setObjectName("lbRPMDim");
    rpm->addWidget(lbRPM, 1);
    rpm->addWidget(lbRPMDim);
    pnRPM->setFixedWidth(kRpmWide);
    row->addWidget(pnRPM);
}

void TSecMainChart::BuildChart() {
    chMain = new TChart(this);
    chMain->setObjectName("chMain");
    chMain->SetColor(clWhite);
    chMain->LeftAxis()->SetVisible(false);
    TChartAxis* bottom = chMain->BottomAxis();
    bottom->Grid.Style = psDot;
    bottom->Grid.Color = clSilver;
    bottom->Title.Caption = "°";
    // One axis, one series and one tool are made for each i, so series[i], axes[i] and
    // layout_.Axes[i] belong to the same curve everywhere below.
    for (int i = 0; i < kSecAxisTools; ++i) {
        TChartAxis* a = chMain->AddCustomAxis();
        a->Grid.Style = psDot;
        a->Grid.Color = clSilver;
        TFastLineSeries* s = chMain->AddSeries<TFastLineSeries>();
        s->SetVertAxis(a);
        series[static_cast<std::size_t>(i)] = s;
        auto* t = new TAxisControlToolEx(chMain);
        t->InitOrder = static_cast<std::uint8_t>(SecAxisInitOrder(i));
        t->SetAxisVName(GetAxisName(*chMain, a));
        t->SetParentChart(chMain);
        t->SetSeries(s);
        t->SetMinMax(kDesignedMin, kDesignedMax);
        // Secondary voltages: the prefix of the probe's sensor comes with each result.
        t->SignalBox()->SetDimension("В");
        t->MarkerBox()->SetDimension("В");
        // The two shared axes of the parade views carry a marker box and no frame; the axes of
        // single cylinders are set the other way round.
        const bool common = i == kSecAxisCpx || i == kSecAxisCwx;
        t->SetVisibleFrame(!common);
        t->SetVisibleMarker(common);
        t->SetVisible(i == kSecAxisCpx);
        t->OnAlignOriginal = [this](TAxisControlToolEx*) { AlignAxisOriginal(); };
        t->OnBringToTop = [this, i](TAxisControlToolEx*) {
            // Its boxes stay above the axis.
            if (raising_) return;
            // Raising a box runs its OnBringToTop, which raises the axis again. The flag breaks
            // that circle from whichever side it was entered.
            raising_ = true;
            if (layout_.ViewMode >= svRaster) {
                // In raster and overlay a cylinder's axis has a box of its own: axis 1 belongs to
                // box 0 and axis 14 to box kSecSlots. Axis 0 gives -1 and is kept out by the range
                // test.
                const int b = i <= 12 ? i - 1 : kSecSlots + i - 14;
                if (b >= 0 && b < kSecBoxCount) boxes[static_cast<std::size_t>(b)]->BringToTop();
            } else {
                // In the parade views the axis is shared, so the visible boxes of its whole half
                // go up with it: the main half starts at box 0, the waste half at kSecSlots.
                const int first = i <= 12 ? 0 : kSecSlots;
                for (int b = first; b < first + kSecSlots; ++b)
                    if (boxes[static_cast<std::size_t>(b)]->Visible())
                        boxes[static_cast<std::size_t>(b)]->BringToTop();
            }
            raising_ = false;
        };
        t->OnGroupEvent = [this, i](TAxisControlToolEx*, std::vector<TAxisControlToolEx*>& list,
                                    TActionGroups) {
            // Main axes group with the main ones, waste with the waste ones.
            list.clear();
            // Axes 0 to 12 form one group and 13 to 25 the other: i = 5 lists from 0, i = 20 lists
            // from 13.
            const int first = i <= 12 ? 0 : 13;
            for (int k = first; k < first + 13; ++k)
                list.push_back(axes[static_cast<std::size_t>(k)]);
        };
        axes[static_cast<std::size_t>(i)] = t;
    }
    // The boxes lie in two halves, main slots first and waste slots after them. Hence b %
    // kSecSlots is the slot and b >= kSecSlots tells a waste box, here and in the box methods
    // below.
    for (int b = 0; b < kSecBoxCount; ++b) {
        auto* box = new TBoxToolEx(chMain);
        box->SetParentChart(chMain);
        box->SetBgColor(chMain->Color());
        box->SetBgTransparency(10);
        // The height may run from 10 to 40. IgnitionParamClick sets the same pair again and clamps
        // to it, so both places must agree.
        box->SetConstraints({0, 10, 0, 40});
        box->SetSize(SecBoxWidth(20, false, "1"), 20);
        box->SetVisible(false);
        // The comparisons lean on the order of the zone constants, so the meaning of this filter
        // depends on how they are numbered.
        box->OnDetectBoxRect = [](TCustomBoxToolEx*, TBoxRect& zone) {
            // Only the bottom edges size a box; the rest moves it.
            if (zone >= brLeft && zone <= brRight)
                zone = brNone;
            else if (zone >= brBottomRight)
                zone = brBottom;
        };
        box->OnSize = [this](TCustomBoxToolEx* sender) { BoxResize(sender); };
        box->OnBeforeDraw = [this, b](TCustomBoxToolEx*, TCanvas&, TRect& r) {
            BoxBeforeDraw(b, r);
        };
        box->OnAfterDrawRect = [this, b](TCustomBoxToolEx*, TCanvas& c, TRect& r) {
            BoxAfterDrawRect(b, c, r);
        };
        box->OnBringToTop = [this, b](TCustomBoxToolEx*, bool& cancel) {
            cancel = false;
            if (raising_) return;
            raising_ = true;
            const int slot = b % kSecSlots;
            const bool waste = b >= kSecSlots;
            // The way back from a box to its axis: one axis for each slot in raster and overlay,
            // one shared axis for each half in the parade views.
            const int axis = layout_.ViewMode >= svRaster
                                 ? (waste ? SecWasteAxis(slot) : SecMainAxis(slot))
                                 : (waste ? kSecAxisCwx : kSecAxisCpx);
            axes[static_cast<std::size_t>(axis)]->BringToTop();
            raising_ = false;
        };
        boxes[static_cast<std::size_t>(b)] = box;
    }
    boxLeft_.fill(0);
    chMain->OnAfterDraw = [this](TChart&, TCanvas&) {
        // The marker read-outs follow the new frame once, after its first paint.
        if (!markerRefresh_) return;
        // Cleared before the call, so that a further drawing set off by MarkersMoved does not run
        // it again.
        markerRefresh_ = false;
        MarkersMoved();
    };
    cscbMain = new TChartScrollControlBar(this);
    cscbMain->setObjectName("cscbMain");
    cscbMain->Binding().SetChart(chMain);
    cscbMain->setFixedHeight(kBarDefaultHeight);
    // One frame per engine cycle: the frame panel takes part, its buttons follow the frames.
    cscbMain->SetEnabledControls(
        {ecZoomButtonOut, ecZoomButton, ecZoomButtonIn, ecScrollBar, ecFramePanelNumer});
    // The X axis is in crank degrees of the cycle.
    cscbMain->Model().SetAxisFormat(afDegree);
    cscbMain->Model().SetAxisDimension("°");
    // In the compact parade the position on the axis is not the angle to be shown, so MapChartX
    // changes value in place. Until a frame is drawn there are no scales to map with, and the
    // value is left as it is.
    cscbMain->Model().OnGetLabelValue = [this](double& value) {
        if (layout_.ViewMode == svCompact && frameDrawn_) MapChartX(value);
    };
    // SetBarFrames sets settingFrames_, so frame numbers set by this widget stop here, neither
    // drawn nor reported. Code that wants both after setting a number, such as HandleKey, has to
    // call this handler itself.
    cscbMain->OnChangeFrame = [this] {
        if (settingFrames_ || !HasResults()) return;
        ShowFrame();
        if (FrameChanged) FrameChanged(cscbMain->FrameCurrent());
    };
    BuildMarkers();
}

// Each slot gets a label and a tick box over the same area; ApplyView shows one of the two
// according to CheckVisible. No Qt layout is used, because LayoutCylinderPanel places the slots
// itself to suit the chart's layout.
void TSecMainChart::BuildCylinderPanel() {
    pnCylinder = new QWidget(this);
    pnCylinder->setObjectName("pnCylinder");
    pnCylinder->setFixedHeight(20);
    pnCylinder->installEventFilter(this);
    for (int j = 0; j < kSecSlots; ++j) {
        auto* p = new QWidget(pnCylinder);
        p->setObjectName(QString("pnCylinder%1").arg(j + 1));
        // Without this a plain child widget would not paint the Window colour that ApplyView puts
        // into its palette.
        p->setAutoFillBackground(true);
        auto* label = new QLabel(p);
        label->setAlignment(Qt::AlignCenter);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        auto* check = new QCheckBox(p);
        check->setObjectName(QString("cbCylinder%1").arg(j + 1));
        check->setFont(f);
        check->setChecked(true);
        // The clicked signal is not sent by setChecked, so the ticks that ApplyView and
        // CylinderClick set do not come back here as if the user had made them.
        connect(check, &QCheckBox::clicked, this, [this, j](bool on) {
            visible_[static_cast<std::size_t>(j)] = on;
            CylinderClick(j);
        });
        pnCylinders[static_cast<std::size_t>(j)] = p;
        lbCylinders[static_cast<std::size_t>(j)] = label;
        cbCylinders[static_cast<std::size_t>(j)] = check;
    }
}

// ---------------------------------------------------------------------------------------
// State

void TSecMainChart::SetAnalysis(const TSecAnalysis* analysis) {
    // The pointer is kept without ownership, so the analysis must outlive its use here or be
    // replaced first. Null is allowed: HasResults is false then, and ResultsChanged empties the
    // chart.
    analysis_ = analysis;
    if (analysis_) settings_ = analysis_->Engine().Prm.Settings;
    ResultsChanged();
}

// The null test comes first, so code that has passed this check may use analysis_ directly and
// count on at least one frame.
bool TSecMainChart::HasResults() const {
    return analysis_ && analysis_->Engine().HasResults &&
           !analysis_->Engine().Prm.Results.Frames.empty();
}

// Takes what the view depends on at this moment. viewMode_ and visible_ go in as wishes;
// SecApplyView may answer with others, which ApplyView then stores.
TSecViewInput TSecMainChart::Input() const {
    TSecViewInput in;
    in.Settings = settings_;
    in.ViewMode = viewMode_;
    in.WasteSpark = btWasteSpark->Down();
    in.ContiSpark = btContiSpark->Down();
    in.CylinderVisible = visible_;
    in.HasResults = HasResults();
    if (analysis_) in.FrameCount = analysis_->Engine().Prm.Results.FrameCount;
    in.CurrentFrame = cscbMain->FrameCurrent();
    return in;
}

void TSecMainChart::ApplyState(const TSecChartState& s) {
    // A stored state may hold any number, and the mode later serves as an index into the four view
    // buttons.
    viewMode_ = std::clamp(s.ViewMode, 0, 3);
    btWasteSpark->SetDown(s.WasteSpark);
    btContiSpark->SetDown(s.ContiSpark);
    btCylinderPanel->SetDown(s.CylinderPanel);
    pnCylinder->setVisible(s.CylinderPanel);
    for (int j = 0; j < kSecSlots; ++j)
        visible_[static_cast<std::size_t>(j)] = s.CylinderVisible[j];
    // The click handler flips largeBoxes_ and rescales the boxes, so it runs only when the stored
    // state differs from the present one.
    if (s.IgnitionParam != largeBoxes_) IgnitionParamClick();
    btIgnitionParam->SetDown(largeBoxes_);
    ApplyKeys(s.Keys);
    ApplyView();
    // ApplyView changes the layout but fills no series, so the curves have to be drawn again for
    // the restored view.
    if (HasResults()) ShowFrame();
}

// The counterpart of ApplyState. Mode and ticks are saved as ApplyView last stored them, which may
// differ from what was first asked for.
TSecChartState TSecMainChart::State() const {
    TSecChartState s;
    s.ViewMode = viewMode_;
    s.WasteSpark = btWasteSpark->Down();
    s.ContiSpark = btContiSpark->Down();
    s.CylinderPanel = btCylinderPanel->Down();
    s.IgnitionParam = largeBoxes_;
    for (int j = 0; j < kSecSlots; ++j)
        s.CylinderVisible[j] = visible_[static_cast<std::size_t>(j)];
    s.Keys = Keys();
    return s;
}

void TSecMainChart::ResultsChanged() {
    // The view's layout and the frame each ask for the tools to be drawn again: one
    // drawing at the end.
    const TToolRepaintHold hold(TChartToolsEx::Find(*chMain));
    // Taken afresh from the engine, because ShowFrame may have moved the trigger slot in the local
    // copy.
    if (analysis_) settings_ = analysis_->Engine().Prm.Settings;
    if (!HasResults()) {
        ResultsCleared();
        return;
    }
    const TSecEngine& e = analysis_->Engine();
    voltExponent_ = e.Prm.Work.NegPrefix;
    const auto count = static_cast<int>(e.Prm.Results.FrameCount);
    const int current = cscbMain->FrameCurrent();
    // A bar on its last frame follows the newest one (a live run's frames keep coming); a
    // frame the user went back to stays.
    const bool follow = current < 1 || current > count || current >= cscbMain->FrameCount();
    // With the bar at 10 of 10 and 12 frames in the result, follow is true and frame 12 is shown;
    // at 7 of 10 the bar stays at 7. A current number of 0, or one beyond the new count, also
    // leads to the last frame.
    SetBarFrames(follow ? count : current, count);
    ApplyView();
    // SetBarFrames kept the bar's callback quiet, so the frame must be drawn from here, and after
    // ApplyView because the plan reads layout_.
    ShowFrame();
}

void TSecMainChart::ResultsCleared() {
    // Cleared before the scales, so that MapChartX and the bar's labels no longer use them.
    frameDrawn_ = false;
    scales_ = {};
    offsets_.fill(SecNaN());
    ClearBoxValues();
    ClearMainSeries();
    SetBarFrames(0, 0);
    UpdateRpm(SecNaN());
    // Runs after the bar and offsets_ are emptied: Input() reads the bar, and a layout with a
    // fixed range writes new offsets that must remain.
    ApplyView();
    FitAxes(true);
}

// ---------------------------------------------------------------------------------------
// Layout

void TSecMainChart::ApplyView() {
    // While this is set, CylinderClick returns at once and cannot start a second layout inside
    // this one.
    applying_ = true;
    // Aligning the axes asks for a drawing of the whole chart: one drawing at the end.
    const TToolRepaintHold hold(TChartToolsEx::Find(*chMain));
    chMain->SetAutoRepaint(false);
    const TSecViewInput in = Input();
    layout_ = SecApplyView(in);
    const TSecLayout& l = layout_;
    // The layout may have corrected the ticks or the mode. Without storing its answer the next
    // Input() would ask for the refused view again.
    visible_ = l.CylinderVisible;
    viewMode_ = l.ViewMode;
    btRaster->setEnabled(l.RasterEnabled);
    btOverlay->setEnabled(l.OverlayEnabled);
    std::array<TSpeedButton*, 4> views{btParade, btCompactParade, btRaster, btOverlay};
    views[static_cast<std::size_t>(l.ViewMode)]->SetDown(true);
    // A fixed range brings the places of the slots with it, so the boxes can be placed before any
    // frame is drawn. Otherwise offsets_ keeps what DrawSlot found.
    if (l.FixedRange) {
        cscbMain->Model().SetFixedRange(true, l.RangeMin, l.RangeMax, 1);
        offsets_ = l.SlotOffset;
    }
    for (int i = 0; i < kSecAxisTools; ++i) {
        const TSecAxisLayout& a = l.Axes[static_cast<std::size_t>(i)];
        TAxisControlToolEx* t = axes[static_cast<std::size_t>(i)];
        t->SetColor(a.Color);
        t->SetCaption(a.Caption);
        t->SetAxisLayout(a.Right ? alRight : alLeft);
        t->SetVisibleGrid(a.Grid);
        t->SetVisible(a.Visible);
        series[static_cast<std::size_t>(i)]->SetColor(a.Color);
        // An axis without a band keeps its present position; the alignment below may still arrange
        // it.
        if (a.Band) t->SetPosition(a.Start, a.End);
    }
    // The tool arranges every visible axis, so one call does them all.
    if (l.Align != 0)
        for (TAxisControlToolEx* t : axes)
            if (t->Visible()) {
                t->AlignAxis(l.Align);
                break;
            }
    for (int b = 0; b < kSecBoxCount; ++b) {
        TBoxToolEx* box = boxes[static_cast<std::size_t>(b)];
        box->SetRectColor(l.Boxes[static_cast<std::size_t>(b)].FrameColor);
        box->SetVisible(l.Boxes[static_cast<std::size_t>(b)].Visible);
    }
    // Must follow the new layout_, since the widths depend on the captions in it.
    UpdateBoxWidth();
    for (int j = 0; j < kSecSlots; ++j) {
        const TSecPanelLayout& p = l.Panels[static_cast<std::size_t>(j)];
        QWidget* w = pnCylinders[static_cast<std::size_t>(j)];
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, QC(p.Color));
        pal.setColor(QPalette::WindowText, QC(p.TextColor));
        w->setPalette(pal);
        lbCylinders[static_cast<std::size_t>(j)]->setText(Q(p.Caption));
        lbCylinders[static_cast<std::size_t>(j)]->setVisible(!p.CheckVisible);
        QCheckBox* c = cbCylinders[static_cast<std::size_t>(j)];
        c->setText(Q(p.CheckCaption));
        c->setChecked(visible_[static_cast<std::size_t>(j)]);
        c->setVisible(p.CheckVisible);
        w->setVisible(p.Visible);
    }
    // Comes after the visibility was set above, because it hides the panels that have no share in
    // the row.
    LayoutCylinderPanel();
    chMain->SetAutoRepaint(true);
    chMain->Invalidate();
    applying_ = false;
}

void TSecMainChart::LayoutCylinderPanel() {
    const int n = std::clamp<int>(settings_.CylinderCount, 1, kSecSlots);
    const int width = pnCylinder->width(), height = pnCylinder->height();
    for (int j = 0; j < kSecSlots; ++j) {
        QWidget* w = pnCylinders[static_cast<std::size_t>(j)];
        if (!layout_.Panels[static_cast<std::size_t>(j)].Visible) continue;
        // When the panels do not share the row, the selected slot's panel is the one that stays,
        // even if the layout marked others as visible.
        if (!layout_.PanelsShare && j != layout_.SelectedSlot) {
            w->hide();
            continue;
        }
        const auto [left, right] = SecPanelSpan(layout_, j, n, width);
        // One pixel is left free as a gap to the next panel: a span from 0 to 50 gives a width of
        // 49. The lower limit of 1 keeps the size valid in a very narrow row.
        w->setGeometry(left, 0, std::max(1, right - left - 1), height);
        QLabel* label = lbCylinders[static_cast<std::size_t>(j)];
        label->setGeometry(0, 0, w->width(), height);
        QCheckBox* c = cbCylinders[static_cast<std::size_t>(j)];
        // Label and tick box are placed in the panel's own coordinates. The label fills it; the
        // tick box is centred by its preferred size, so a hint of 40 in a width of 100 starts at
        // 30.
        const QSize hint = c->sizeHint();
        c->setGeometry((w->width() - hint.width()) / 2, (height - hint.height()) / 2, hint.width(),
                       hint.height());
    }
}

// The tick has already been written to visible_ when this is called. SecCylinderClick then judges
// the whole set, and a new layout follows only if it answers that the click can stand.
void TSecMainChart::CylinderClick(int index) {
    if (applying_ || !pnCylinder->isEnabled()) return;
    const bool any =
        SecCylinderClick(visible_, index, std::clamp<int>(settings_.CylinderCount, 1, kSecSlots));
    if (any) {
        ApplyView();
    } else {
        // One cylinder always stays shown.
        cbCylinders[static_cast<std::size_t>(index)]->setChecked(true);
    }
}

void TSecMainChart::ChangeViewMode(int mode) {
    // Read before ApplyView replaces layout_. It is the mode that was really shown, not the one
    // last wished for.
    const int old = layout_.ViewMode;
    viewMode_ = std::clamp(mode, 0, 3);
    ApplyView();
    // Raster and overlay draw the same points into the same series for each slot and differ in
    // where the axes and boxes stand, so a change between them needs no new frame. Any change that
    // involves a parade view does.
    const bool sameCurves = old >= svRaster && layout_.ViewMode >= svRaster;
    if (HasResults() && !sameCurves) ShowFrame();
}

void TSecMainChart::WasteSparkClick() {
    // The layout goes first, because ShowFrame plans the waste curves from it. Without results
    // ShowFrame returns by itself.
    ApplyView();
    ShowFrame();
}

void TSecMainChart::ContiSparkClick() {
    ApplyView();
    ShowFrame();
}

void TSecMainChart::AlignAxisOriginal() {
    // The ranges are reset first; ApplyView then puts the axes back into their bands and aligns
    // them.
    FitAxes(true);
    ApplyView();
}

// ---------------------------------------------------------------------------------------
// Boxes

void TSecMainChart::UpdateBoxWidth() {
    for (int b = 0; b < kSecBoxCount; ++b) {
        TBoxToolEx* box = boxes[static_cast<std::size_t>(b)];
        const int slot = b % kSecSlots;
        // The slot's own axis is used even in the parade views, where the curve hangs on a shared
        // axis, because the box shows the slot's caption.
        const int axis = b < kSecSlots ? SecMainAxis(slot) : SecWasteAxis(slot);
        const std::string& caption = layout_.Axes[static_cast<std::size_t>(axis)].Caption;
        box->SetSize(SecBoxWidth(box->Height, largeBoxes_, caption), box->Height);
    }
}

void TSecMainChart::BoxResize(TCustomBoxToolEx* sender) {
    // All boxes keep one height. The sender already has it and is left out, but its width is
    // worked out again with the others below.
    for (TBoxToolEx* box : boxes)
        if (box != sender) box->SetHeight(sender->Height);
    UpdateBoxWidth();
}

void TSecMainChart::IgnitionParamClick() {
    chMain->SetAutoRepaint(false);
    largeBoxes_ = !largeBoxes_;
    for (TBoxToolEx* box : boxes) {
        // Five text lines take the place of one, so a height of 20 becomes 100 and returns to 20.
        // A height of 40 would give 200, is held at 150 and comes back as 30. The division runs
        // while the large height is still in place.
        const int h = largeBoxes_ ? box->Height * 5 : box->Height / 5;
        if (largeBoxes_) {
            // The limits change before the height, since the new height may lie outside the old
            // limits: 100 is above 40.
            box->SetConstraints({0, 50, 0, 150});
        } else {
            box->SetConstraints({0, 10, 0, 40});
        }
        box->SetHeight(std::clamp(h, largeBoxes_ ? 50 : 10, largeBoxes_ ? 150 : 40));
    }
    btIgnitionParam->SetDown(largeBoxes_);
    UpdateBoxWidth();
    chMain->SetAutoRepaint(true);
    chMain->Invalidate();
}

int TSecMainChart::BoxLeft(int b) const {
    // The left edge found by the last BoxBeforeDraw, or 0 before the first one. An index out of
    // range is held to the nearest box.
    return boxLeft_[static_cast<std::size_t>(std::clamp(b, 0, kSecBoxCount - 1))];
}

// Works out the box's place at each drawing, since it follows the axes and the chart area, which
// move with zoom and size. The result goes into rect for this drawing and into the tool and
// boxLeft_ for later use.
void TSecMainChart::BoxBeforeDraw(int b, TRect& rect) {
    TBoxToolEx* box = boxes[static_cast<std::size_t>(b)];
    const int slot = b % kSecSlots;
    const bool waste = b >= kSecSlots;
    const int margin = axisbox::AxisBoxMargin();
    const TRect chart = chMain->ChartRect();
    int left = 0, top = 0;
    if (layout_.ViewMode <= svCompact) {
        const double x = offsets_[static_cast<std::size_t>(slot)];
        // A slot without an offset gets the chart's full width as its left edge, which puts its
        // box outside the picture; the others start two pixels right of their slot.
        left = std::isnan(x) ? chMain->width() : chMain->BottomAxis()->CalcXPosValue(x) + 2;
        top =
            axes[static_cast<std::size_t>(waste ? kSecAxisCwx : kSecAxisCpx)]->Axis()->IStartPos() +
            margin;
    } else {
        TAxisControlToolEx* t =
            axes[static_cast<std::size_t>(waste ? SecWasteAxis(slot) : SecMainAxis(slot))];
        const bool right = t->AxisLayout() == alRight;
        top = t->Axis()->IStartPos() + margin;
        if (layout_.ViewMode == svRaster) {
            // In raster each axis has its own band and so its own top, and the boxes need no
            // sidestep: they all start at the edge on their axis' side.
            left = right ? chart.Right - box->Width - margin : chart.Left + margin;
        } else {
            // Overlay: the group's boxes side by side from their edge.
            int offset = 0;
            const int first = waste ? kSecSlots : 0;
            // Only visible boxes of the same half that come before this one take up room. Each
            // counts one pixel less than its width so that neighbouring frames share a line: after
            // two boxes 30 wide the offset is 58.
            for (int k = first; k < b; ++k)
                if (boxes[static_cast<std::size_t>(k)]->Visible())
                    offset += boxes[static_cast<std::size_t>(k)]->Width - 1;
            left =
                right ? chart.Right - box->Width - margin - offset : chart.Left + margin + offset;
        }
    }
    // Stored even when the tool's position has not changed, so that BoxLeft agrees with the last
    // drawing.
    boxLeft_[static_cast<std::size_t>(b)] = left;
    if (box->LeftEx != left || box->TopEx != top) {
        box->LeftEx = left;
        box->TopEx = top;
    }
    rect = TRect{left, top, left + box->Width, top + box->Height};
}

std::array<std::string, 5> TSecMainChart::LargeBoxLines(int b) const {
    // The measured values are kept by slot, so a waste box shows the same numbers as the main box
    // of its slot, under its own caption.
    const int slot = std::clamp(b, 0, kSecBoxCount - 1) % kSecSlots;
    const bool waste = b >= kSecSlots;
    const std::string& caption =
        layout_.Axes[static_cast<std::size_t>(waste ? SecWasteAxis(slot) : SecMainAxis(slot))]
            .Caption;
    const std::size_t i = static_cast<std::size_t>(slot);
    std::string storageUnit = "мс";
    double storage = values_.StorageMs[i];
    // Any StorageUnit other than 1 or 2 leaves the time in milliseconds. The comma joins both
    // assignments under one condition, so value and unit change together.
    if (StorageUnit == 1) storage = values_.StorageDeg[i], storageUnit = "°";
    if (StorageUnit == 2) storage = values_.StoragePct[i], storageUnit = "%";
    const std::string volt = SecVoltUnit(voltExponent_);
    return {caption, SecBoxValueText(values_.Breakdown[i], volt),
            SecBoxValueText(values_.Burn[i], volt), SecBoxValueText(values_.BurnTime[i], "мс"),
            SecBoxValueText(storage, storageUnit)};
}

void TSecMainChart::BoxAfterDrawRect(int b, TCanvas& canvas, const TRect& rect) {
    const int slot = b % kSecSlots;
    const bool waste = b >= kSecSlots;
    const std::string& caption =
        layout_.Axes[static_cast<std::size_t>(waste ? SecWasteAxis(slot) : SecMainAxis(slot))]
            .Caption;
    // Indexed by slot and not by b, so a waste box is written in the colour of its slot's main
    // box.
    const TColor colour = layout_.Boxes[static_cast<std::size_t>(slot)].FrameColor;
    const int h = rect.Bottom - rect.Top;
    canvas.Brush.Style = bsClear;
    canvas.Font.Name = "Arial";
    canvas.Font.Color = colour;
    canvas.Font.Style = 0;
    if (!largeBoxes_) {
        // A negative height asks for the character height in the Windows manner: a box 20 high
        // gives (20 - 200) / 10 = -18.
        canvas.Font.SetHeight(static_cast<int>(std::lround((20 - 10.0 * h) / 10)));
        TRect r = rect;
        canvas.DrawText(caption, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    // The same rule for a fifth of the box: 100 high gives (80 - 1000) / 50 = -18.4, rounded to
    // -18, so the text keeps its size when a box of 20 is enlarged.
    canvas.Font.SetHeight(static_cast<int>(std::lround((80 - 10.0 * h) / 50)));
    const std::array<std::string, 5> lines = LargeBoxLines(b);
    // Whole pixels, at least one: a height of 104 gives lines of 20 and leaves 4 pixels free at
    // the bottom.
    const int lineH = std::max(1, h / 5);
    for (int k = 0; k < 5; ++k) {
        TRect r{rect.Left, rect.Top + k * lineH, rect.Right, rect.Top + (k + 1) * lineH};
        if (k == 0) FillCanvasRectAlpha(canvas, r, colour, 90);
        canvas.Brush.Style = bsClear;
        canvas.DrawText(lines[static_cast<std::size_t>(k)], r,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

// ---------------------------------------------------------------------------------------
// Drawing

void TSecMainChart::ClearMainSeries() {
    for (TFastLineSeries* s : series) s->Clear();
}

// Gets the samples from first up to but not including end. The unpacked stretch may turn out
// different from the one asked for, so callers must go by f.First and f.End. False means there is
// nothing to draw from.
bool TSecMainChart::Fetch(std::int64_t first, std::int64_t end, TFetch& f) const {
    const TSecEngine& e = analysis_->Engine();
    const TSecWork& w = e.Prm.Work;
    const TSecSettings& s = e.Prm.Settings;
    const bool two = w.UseTwo != 0;
    if (first >= end) return false;
    // Live: the buffers still hold the window.
    if (e.Input.CalcAvail == 0 && w.RawNeg.Reserved() && first >= w.BaseIndex + w.KeptBase &&
        end <= w.BaseIndex + w.WritePos && (!two || w.RawPos.Reserved())) {
        // Element 0 of a live buffer is sample BaseIndex, and the elements from KeptBase up to
        // WritePos are the ones that count as held. With BaseIndex 1000 and KeptBase 100, a window
        // from 1200 starts at element 200, while one from 1050 has to be unpacked.
        f.First = first;
        f.End = end;
        f.Neg = Doubles(w.RawNeg) + (first - w.BaseIndex);
        f.Pos = two ? Doubles(w.RawPos) + (first - w.BaseIndex) : nullptr;
        ++bufferFetches_;
        return true;
    }
    TUnpackPrm u = w.Unpack;  // the analysis' sensor lines and inversions
    u.First = first;
    u.End = end;
    u.Wanted.fill(0);
    // These pointers came along with the copied parameters. They are cleared so that the samples
    // land in f.Unpacked, where they are read below, and not in buffers set up for the analysis.
    u.Buffers.fill(nullptr);
    u.CodeBuffers.fill(nullptr);
    u.SyncBuffer = nullptr;
    u.AsCodes = 0;
    u.Times = 0;
    u.SyncAsBytes = 0;
    // Held at 7 so that the index stays within the channel tables whatever number the settings
    // carry.
    const auto neg = static_cast<std::size_t>(std::min<int>(s.NegChannel, 7));
    const auto pos = static_cast<std::size_t>(std::min<int>(s.PosChannel, 7));
    u.Wanted[neg] = 1;
    if (two) u.Wanted[pos] = 1;
    const TSignalSource src = w.Source;  // a copy of the header
    if (!Unpack(src, u, f.Unpacked) || f.Unpacked.Count <= 0) return false;
    // From here on the stretch really unpacked counts, not the one asked for.
    f.First = f.Unpacked.FirstDone;
    f.End = f.Unpacked.EndDone;
    // DrawSlot reads up to End - First values without a further test, so a shorter array has to be
    // refused here.
    if (static_cast<std::int64_t>(f.Unpacked.Values[neg].size()) < f.End - f.First) return false;
    f.Neg = f.Unpacked.Values[neg].data();
    if (two) {
        if (static_cast<std::int64_t>(f.Unpacked.Values[pos].size()) < f.End - f.First)
            return false;
        f.Pos = f.Unpacked.Values[pos].data();
    }
    return true;
}

// Appends the points of one slot to the fill of its series; the chart itself changes when
// ShowFrame hands the fills over. frame is where the slot's samples come from, while ref and
// refSlot give the window the slot is placed against. A slot without points or without its needed
// line returns early and leaves everything as it was.
void TSecMainChart::DrawSlot(int slot, const TSecFrame& frame, const TSecFrame& ref, int refSlot,
                             int channel, TColor colour, bool waste, const TFetch& f,
                             std::array<TFill, kSecAxisTools>& fills) {
    const TSecEngine& e = analysis_->Engine();
    const auto i = static_cast<std::size_t>(slot);
    const std::int64_t cycle = frame.CycleIndex[i];
    const auto& cycles = e.Prm.Results.Cycles;
    // A cycle number outside the list, such as -1, falls back to the start of the slot's window.
    const std::int64_t spark = cycle >= 0 && cycle < static_cast<std::int64_t>(cycles.size())
                                   ? cycles[static_cast<std::size_t>(cycle)].Position
                                   : frame.WinStart[i];
    const TSecSlotDraw d =
        SecSlotGeometry(layout_.ViewMode, frame, slot, ref, refSlot, spark, f.First, f.End);
    if (d.Count <= 0) return;
    // Channel 0 can be drawn from the negative line alone; the others are skipped when there is no
    // second line.
    if (channel != 0 && f.Pos == nullptr) return;
    const bool parade = layout_.ViewMode <= svCompact;
    TFill& fill =
        fills[static_cast<std::size_t>(parade ? (waste ? kSecAxisCwx : kSecAxisCpx)
                                              : (waste ? SecWasteAxis(slot) : SecMainAxis(slot)))];
    const auto count = static_cast<std::size_t>(d.Count);
    // In the parade views several slots add to one fill, so this slot's points begin after those
    // already there.
    const std::size_t at = fill.Xs.size();
    fill.Xs.reserve(at + count);
    fill.Ys.reserve(at + count);
    // d.First is a sample number, so the distance from the start of the fetch is added to reach
    // the slot's first value.
    const double* neg = f.Neg + (d.First - f.First);
    const double* pos = f.Pos ? f.Pos + (d.First - f.First) : nullptr;
    for (std::size_t k = 0; k < count; ++k) {
        // Each X is worked out from the start and not from the point before, so rounding errors do
        // not add up over a long curve.
        fill.Xs.push_back(d.XStart + d.XStep * static_cast<double>(k));
        fill.Ys.push_back(SecChannelValue(channel, neg[k], pos ? pos[k] : 0));
    }
    // resize gives the colour to the new entries alone: with 300 points present and 200 added,
    // entries 300 to 499 take it and the earlier slots keep theirs.
    if (parade) fill.Colors.resize(at + count, colour);
    // A waste curve lies in the same place as its slot's main curve, so scale, offset and box
    // values are taken once, from the main one.
    if (!waste) {
        scales_[i] = d.Scale;
        offsets_[i] = d.Offset;
        SecFillBoxValues(values_, slot, cycles, cycle, e.Prm.Work.ResultHeader.Rate,
                         e.Prm.Work.DwellDegFactor, e.Prm.Work.DwellPctFactor);
    }
    frameDrawn_ = true;
}

// Draws the bar's current frame: plan, samples, series, then the bar's range, the rpm and the
// axes. It reads layout_ as it stands, so a changed view needs ApplyView first.
void TSecMainChart::ShowFrame() {
    if (!HasResults()) return;
    const TSecEngine& e = analysis_->Engine();
    // With CalcAvail other than 0 Fetch does not use the live buffers and unpacks from the source,
    // so the signal has to be the one the result came from. If no callback is set, the test is
    // passed over.
    if (e.Input.CalcAvail != 0 && SignalMatches && !SignalMatches()) return;
    const auto& frames = e.Prm.Results.Frames;
    const TSecViewInput in = Input();
    const TSecFramePlan plan = SecPlanFrame(in, layout_, frames, in.CurrentFrame);
    // A frame outside the result leaves the chart as it is.
    if (!plan.Valid) return;
    // One repaint for the whole frame change, asked for at its end.
    const TToolRepaintHold hold(TChartToolsEx::Find(*chMain));
    chMain->SetAutoRepaint(false);
    // Everything kept by slot is emptied first, because DrawSlot fills in the slots it draws and
    // no others; the rest must not keep values of the frame before.
    frameDrawn_ = false;
    scales_ = {};
    offsets_.fill(SecNaN());
    markerRefresh_ = true;
    ClearBoxValues();
    ClearMainSeries();
    ++drawCount_;
    std::array<TFill, kSecAxisTools> fills;
    // The bar counts frames from 1, the list from 0.
    const TSecFrame& f = frames[static_cast<std::size_t>(in.CurrentFrame - 1)];
    const int refSlot = e.Prm.Settings.Mode == kSecModeClassic ? 0 : plan.ShownSlot;
    const int n = std::clamp<int>(settings_.CylinderCount, 1, kSecSlots);
    const bool parade = layout_.ViewMode <= svCompact;
    const auto colourOf = [&](int slot, bool waste) {
        const int axis = waste ? SecWasteAxis(slot) : SecMainAxis(slot);
        return layout_.Axes[static_cast<std::size_t>(axis)].Color;
    };
    // One stretch covers all filled slots, so their samples are fetched once: slots from 1000 to
    // 1400 and from 1400 to 1900 give 1000 to 1900. The any flag keeps the starting zeros from
    // counting as a real bound.
    if (plan.OneFetch) {
        std::int64_t a = 0, b = 0;
        bool any = false, waste = false;
        for (int i = 0; i < n; ++i) {
            const TSecSlotPlan& sp = plan.Slots[static_cast<std::size_t>(i)];
            if (!sp.Filled) continue;
            a = any ? std::min(a, sp.Start) : sp.Start;
            b = any ? std::max(b, sp.End) : sp.End;
            any = true;
            waste = waste || sp.WasteCurve;
        }
        // The parade's slots share one series: room for all of them at once.
        if (parade)
            for (const int k : {kSecAxisCpx, kSecAxisCwx}) {
                if (k == kSecAxisCwx && !waste) continue;
                TFill& fill = fills[static_cast<std::size_t>(k)];
                fill.Xs.reserve(static_cast<std::size_t>(b - a));
                fill.Ys.reserve(static_cast<std::size_t>(b - a));
                fill.Colors.reserve(static_cast<std::size_t>(b - a));
            }
        TFetch fetch;
        if (any && Fetch(a, b, fetch))
            for (int i = 0; i < n; ++i) {
                const TSecSlotPlan& sp = plan.Slots[static_cast<std::size_t>(i)];
                if (!sp.Filled) continue;
                DrawSlot(i, f, f, refSlot, sp.Channel, colourOf(i, false), false, fetch, fills);
                if (sp.WasteCurve)
                    DrawSlot(i, f, f, refSlot, sp.WasteChannel, colourOf(i, true), true, fetch,
                             fills);
            }
    } else {
        // Here the slots may come from different frames, so each is fetched on its own and the
        // samples are released before the next. The current frame f stays the reference for all,
        // and this path draws no waste curves.
        for (int i = 0; i < kSecSlots; ++i) {
            const TSecSlotPlan& sp = plan.Slots[static_cast<std::size_t>(i)];
            if (!sp.Filled) continue;
            TFetch fetch;
            if (!Fetch(sp.Start, sp.End, fetch)) continue;  // that slot stays undrawn
            DrawSlot(i, frames[static_cast<std::size_t>(sp.Frame)], f, refSlot, sp.Channel,
                     colourOf(i, false), false, fetch, fills);
        }
    }
    for (int i = 0; i < kSecAxisTools; ++i) {
        TFill& fill = fills[static_cast<std::size_t>(i)];
        if (fill.Xs.empty()) continue;
        TFastLineSeries* s = series[static_cast<std::size_t>(i)];
        // The arrays are moved, not copied, so the fill holds no usable points afterwards. The
        // colours follow the values because there is one for each value.
        s->SetValues(std::move(fill.Xs), std::move(fill.Ys));
        if (!fill.Colors.empty()) s->SetValueColors(std::move(fill.Colors));
    }
    if (frameDrawn_) {
        double lo = 0, hi = 0;
        if (parade) {
            const TFastLineSeries* s = series[kSecAxisCpx];
            lo = s->MinXValue();
            hi = s->MaxXValue();
        } else {
            lo = f.WinStartDeg[static_cast<std::size_t>(refSlot)];
            hi = f.WinEndDeg[static_cast<std::size_t>(refSlot)];
        }
        TScrollBarModel& m = cscbMain->Model();
        // An end that shifts by more than 10 counts as a new range: from 0..720 to 0..725 does
        // not, to 0..735 does.
        const bool moved = std::fabs(m.DataMin - lo) > 10 || std::fabs(m.DataMax - hi) > 10;
        // A frame with a single X position or none gives no usable range, and the bar keeps its
        // old one.
        if (hi > lo) m.SetDataRangeAuto(false, !m.DataMode || moved, lo, hi, 1);
    }
    UpdateRpm(f.Rpm);
    FitAxes(false);
    // Outside classic mode the marked slot follows the one shown. Only the local settings change
    // here; SlotFollowed passes the choice on. ApplyView then moves the mark, and since it does
    // not call ShowFrame there is no loop.
    if (e.Prm.Settings.Mode != kSecModeClassic && plan.ShownSlot != layout_.MarkedSlot) {
        settings_.TriggerIndex = static_cast<std::uint8_t>(plan.ShownSlot);
        settings_.TriggerCylinder = settings_.FiringOrder[static_cast<std::size_t>(plan.ShownSlot)];
        if (SlotFollowed) SlotFollowed(settings_.TriggerIndex, settings_.TriggerCylinder);
        ApplyView();
    }
    chMain->SetAutoRepaint(true);
    chMain->Invalidate();
}

void TSecMainChart::UpdateRpm(double rpm) {
    // NaN, infinity, zero and negative speeds all show the dash, so ResultsCleared can pass NaN to
    // blank the read-out.
    lbRPM->setText(std::isfinite(rpm) && rpm > 0 ? QString::number(std::lround(rpm))
                                                 : QStringLiteral("-   "));
}

// Gives all axes one common range and voltage prefix, so that the heights of the curves can be
// compared. With reset the scaling set by hand is dropped as well.
void TSecMainChart::FitAxes(bool reset) {
    TSecRange wanted{kDesignedMin, kDesignedMax};
    double span = kDesignedMax - kDesignedMin;  // without a result: the designed width
    int exponent = 0;
    if (HasResults()) {
        exponent = analysis_->Engine().Prm.Work.NegPrefix;
        double lo = 0, hi = 0;
        bool any = false;
        for (int i = 0; i < kSecAxisTools; ++i) {
            const TFastLineSeries* s = series[static_cast<std::size_t>(i)];
            if (!axes[static_cast<std::size_t>(i)]->Visible() || s->Count() == 0) continue;
            lo = any ? std::min(lo, s->MinYValue()) : s->MinYValue();
            hi = any ? std::max(hi, s->MaxYValue()) : s->MaxYValue();
            any = true;
        }
        // Ten per cent more than the spread of the visible curves, used on both sides of zero:
        // values from -2 to 18 give 22 and a range of -22 to 22.
        const double s = (hi - lo) * 1.1;
        // No points or a flat line: the designed range rather than an empty one.
        if (any && s > 0 && std::isfinite(s)) {
            span = s;
            wanted = {-s, s};
        }
    } else {
        reset = true;
    }
    for (TAxisControlToolEx* t : axes) {
        // The present range goes in beside the wanted one, so SecKeepRange can keep it and the
        // axes need not jump at each frame. The tool is touched only if the answer differs.
        const TSecRange kept = SecKeepRange({t->Minimum(), t->Maximum()}, wanted, span);
        if (kept.Min != t->Minimum() || kept.Max != t->Maximum()) t->SetMinMax(kept.Min, kept.Max);
        if (reset) t->SetSDS(0.875, 0, 0.5);
        if (t->SignalBox()->BaseExp() != exponent) t->SignalBox()->SetBaseExp(exponent);
        if (t->MarkerBox()->BaseExp() != exponent) t->MarkerBox()->SetBaseExp(exponent);
    }
    voltExponent_ = exponent;
}

void TSecMainChart::SetDrawTolerance(double v) {
    for (TFastLineSeries* s : series) s->Insignificant = v;
}

// Changes x in place. Without a drawn frame it returns NaN and leaves x alone, so a caller that
// needs a mapped value must test the result.
double TSecMainChart::MapChartX(double& x) const {
    if (!frameDrawn_) return SecNaN();
    return SecMapChartX(scales_, layout_.ViewMode, x);
}

void TSecMainChart::SetBarFrames(int current, int count) {
    settingFrames_ = true;
    // The flag has to fall on the error path too; left set, it would make OnChangeFrame ignore all
    // later moves of the bar. The exception still goes on to the caller.
    try {
        cscbMain->SetFrames(current, count);
    } catch (...) {
        settingFrames_ = false;
        throw;
    }
    settingFrames_ = false;
}

void TSecMainChart::ShowFrameNumber(int frame) {
    // Set quietly, so FrameChanged is not called and a caller that got its number from there is
    // not called back.
    SetBarFrames(frame, cscbMain->FrameCount());
    if (HasResults()) ShowFrame();
}

// ---------------------------------------------------------------------------------------
// Keys and sizes

bool TSecMainChart::HandleKey(QKeyEvent* event) {
    // Other modifiers are masked out, so the 4 of the number pad works in Ctrl+Alt+4 as well. The
    // result is true when the key is used up here.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    const int key = event->key();
    if (mods == Qt::NoModifier) {
        switch (key) {
            case Qt::Key_F1:
            case Qt::Key_F2:
            case Qt::Key_F3:
            case Qt::Key_F4: {
                std::array<TSpeedButton*, 4> views{btParade, btCompactParade, btRaster, btOverlay};
                // Qt numbers the function keys in sequence, so F3 gives 2, which is btRaster. A
                // disabled view does nothing, yet the key still counts as used.
                TSpeedButton* b = views[static_cast<std::size_t>(key - Qt::Key_F1)];
                if (b->isEnabled()) b->Click();
                return true;
            }
            case Qt::Key_C:
                btCylinderPanel->Click();
                return true;
            case Qt::Key_I:
                btIgnitionParam->Click();
                return true;
            case Qt::Key_W:
                if (btWasteSpark->isEnabled()) btWasteSpark->Click();
                return true;
            default:
                break;
        }
    }
    if (key == Qt::Key_4 && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        btAxisAlignOriginal->Click();
        return true;
    }
    // The frame keys, unless the bar has the focus (it takes them itself then).
    if ((key == Qt::Key_Home || key == Qt::Key_End) &&
        (mods == Qt::NoModifier || mods == Qt::ControlModifier) && !cscbMain->hasFocus()) {
        const int count = cscbMain->FrameCount();
        // Without frames the key is not used up and may serve someone else.
        if (count <= 0) return false;
        int k = cscbMain->FrameCurrent();
        // With Ctrl the keys go to the first or last frame, alone they go one frame back or on. At
        // 5 of 9, End gives 6; at 9 of 9 the clamp gives 9 again and nothing is redrawn.
        if (mods == Qt::ControlModifier)
            k = key == Qt::Key_Home ? 1 : count;
        else
            k = std::clamp(k + (key == Qt::Key_Home ? -1 : 1), 1, count);
        if (k != cscbMain->FrameCurrent()) {
            SetBarFrames(k, count);
            // SetBarFrames muted this handler, so it is called by hand to draw the frame and
            // report it, just as a move of the bar would.
            if (cscbMain->OnChangeFrame) cscbMain->OnChangeFrame();
        }
        return true;
    }
    return false;
}

void TSecMainChart::ToolbarResize() {
    // The rpm read-out narrows when the toolbar has no room for it.
    int buttonsRight = 0;
    for (TSpeedButton* b : {btParade, btCompactParade, btRaster, btOverlay, btWasteSpark,
                            btContiSpark, btCylinderPanel, btIgnitionParam, btAxisAlignOriginal})
        buttonsRight = std::max(buttonsRight, b->geometry().right());
    // Measured against the wide panel even while the narrow one is shown, so the choice depends on
    // the toolbar and buttons alone and cannot flip back and forth. In a toolbar of 500 the
    // buttons may reach 390.
    const bool narrow = tbMain->width() - kRpmWide < buttonsRight;
    pnRPM->setFixedWidth(narrow ? kRpmNarrow : kRpmWide);
    lbRPM->setAlignment((narrow ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
}

void TSecMainChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutCylinderPanel();
}

bool TSecMainChart::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // The column may resize this row without a resize of the whole widget, so the row's own
        // event places the panels too.
        if (watched == pnCylinder) LayoutCylinderPanel();
        if (watched == tbMain) ToolbarResize();
    }
    // The resize is only watched; the base's answer lets it go on to the widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx
