// The charts of the cylinder-pressure window: building the six tabs, showing a cycle, the
// axis fits, the reference marks, the valve events, the markers and phase boxes, the load
// maps and the panels above the charts.
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "analyses/common/widgets/ShellParts.h"
#include "analyses/cylinder/pressure/CpxPictures.h"
#include "analyses/cylinder/pressure/CpxWindow.h"
#include "app/CarBarModel.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/EventToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kStrokeRowHeight = 20;
constexpr int kLoadRowHeight = 22;
constexpr int kBarHeight = 18;
constexpr std::array<TColor, 2> kMarkerColours = {clRed, clBlue};
// Indexed by tab - ctIn, so the order must match that of the three map tabs.
constexpr TCpxMapKind kMapKinds[3] = {TCpxMapKind::Intake, TCpxMapKind::Exhaust,
                                      TCpxMapKind::SparkAdvance};

QColor QColour(TColor c) {
    const TBGR b = ColorToBGR(c);
    return QColor(b.R, b.G, b.B);
}

void CommonChartLook(TChart& c) {
    c.SetColor(clWhite);
    c.LeftAxis()->Grid.Style = psDot;
    c.BottomAxis()->Grid.Style = psDot;
    c.LeftAxis()->SetAutomaticMinorTickCount(true);
    c.BottomAxis()->SetAutomaticMinorTickCount(true);
}

// The values in the order of x (the series keep their points sorted), with their colours.
void AssignSorted(TChartSeries& s, const std::vector<double>& xs, const std::vector<double>& ys,
                  const std::vector<TColor>& colours) {
    // Sorting indices instead of values lets each colour follow its point: x of 30, 10, 20 gives
    // the order 1, 2, 0. Values past the end of the shorter array are dropped.
    std::vector<std::size_t> order(std::min(xs.size(), ys.size()));
    std::iota(order.begin(), order.end(), 0);
    // Stable, so that points with equal x keep their incoming order and a vertical step keeps its
    // direction.
    std::stable_sort(order.begin(), order.end(),
                     [&xs](std::size_t a, std::size_t b) { return xs[a] < xs[b]; });
    std::vector<double> sx, sy;
    sx.reserve(order.size());
    sy.reserve(order.size());
    for (std::size_t i : order) {
        sx.push_back(xs[i]);
        sy.push_back(ys[i]);
    }
    s.SetValues(std::move(sx), std::move(sy));
    // Colours are looked up by the point's index before sorting, so the array must be empty or as
    // long as the points. They go in after SetValues because they belong to existing points.
    for (std::size_t k = 0; k < order.size() && k < colours.size(); ++k)
        s.SetValueColor(static_cast<int>(k), colours[order[k]]);
}

// A row of coloured panels with bold captions in black or white by brightness.
QWidget* ColouredPanel(QWidget* row, TColor colour, int tag) {
    auto* panel = new QWidget(row);
    // The layout methods find the panels by this name and place them by the tag, so both must stay
    // as they are here.
    panel->setObjectName("panel");
    panel->setProperty("tag", tag);
    // Without this a plain child widget would not paint the palette's window colour.
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, QColour(colour));
    pal.setColor(QPalette::WindowText, ColorBrightness(colour) > 128 ? Qt::black : Qt::white);
    panel->setPalette(pal);
    return panel;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

QWidget* TfmCpx::BuildCycleTab(int tab) {
    // Builds one of the three cycle tabs: the stroke row, the chart and the scroll bar below it.
    // Each is stored under the tab's index, where BuildCharts, the axis fits and the frame
    // switching expect it.
    auto* page = new QWidget(pcMain);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QWidget(page);
    row->setObjectName("pnStroke");
    row->setFixedHeight(kStrokeRowHeight);
    for (int i = 0; i < 4; ++i) {
        QWidget* panel = ColouredPanel(row, kCpxStrokePanelColours[static_cast<std::size_t>(i)], i);
        auto* caption = new QLabel(Q(kCpxStrokeCaptions[i]), panel);
        caption->setObjectName("caption");
        caption->setProperty("tag", i);
        QFont f = caption->font();
        f.setBold(true);
        caption->setFont(f);
        // Only the second and third tab have pictures; the layout therefore treats the picture as
        // optional.
        if (tab > 0) {
            // Even pictures for intake and power, odd ones for compression and exhaust.
            auto* picture = new QLabel(panel);
            picture->setObjectName("picture");
            // With i from 0 to 3 the second tab alternates between pictures 174 and 175, the third
            // between 176 and 177.
            picture->setPixmap(CpxStrokePixmap((tab == 1 ? 174 : 176) + i % 2));
        }
    }
    strokePanels[static_cast<std::size_t>(tab)] = row;
    // The panels are in no Qt layout: eventFilter places them when the row is resized or shown.
    row->installEventFilter(this);
    column->addWidget(row);
    auto* chart = new TChart(page);
    CommonChartLook(*chart);
    charts[static_cast<std::size_t>(tab)] = chart;
    column->addWidget(chart, 1);
    auto* bar = new TChartScrollControlBar(page);
    bar->Binding().SetChart(chart);
    bar->setFixedHeight(kBarHeight);
    // One frame per cycle: the frame panel takes part; its buttons follow the frames.
    bar->SetEnabledControls(
        {ecZoomButtonOut, ecZoomButton, ecZoomButtonIn, ecScrollBar, ecFramePanelNumer});
    // Each tab has its own bar, and ChangeFrame passes a change made on one of them to the others.
    bar->OnChangeFrame = [this, bar] { ChangeFrame(bar); };
    bars[static_cast<std::size_t>(tab)] = bar;
    column->addWidget(bar);
    return page;
}

QWidget* TfmCpx::BuildMapTab(int tab) {
    // Builds one of the three load-map tabs: a row of class check boxes above a chart. There is no
    // scroll bar, since a map shows points of all cycles at once.
    auto* page = new QWidget(pcMain);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QWidget(page);
    row->setObjectName("pnLoad");
    row->setFixedHeight(kLoadRowHeight);
    // Tabs count from ctIn, while the arrays for the maps count from 0; the same shift recurs in
    // every map method.
    const int m = tab - ctIn;
    for (int c = 0; c < 11; ++c) {
        QWidget* panel = ColouredPanel(row, kCpxClassColours[static_cast<std::size_t>(c)], c);
        // Class c stands for c x 10 percent, so the eleven boxes run from 0% to 100%.
        auto* box = new QCheckBox(QString("%1%").arg(c * 10), panel);
        box->setObjectName(QString("cbClass%1").arg(c));
        box->setProperty("tag", c);
        // Ticked before the signal is connected, so that this first change does not reach
        // ClassClick.
        box->setChecked(true);
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
        // The box takes over the panel's palette, so its caption has the same black or white
        // chosen by brightness.
        box->setPalette(panel->palette());
        connect(box, &QCheckBox::toggled, this,
                [this, tab, c](bool on) { ClassClick(tab, c, on); });
        classBoxes[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)] = box;
    }
    loadPanels[static_cast<std::size_t>(m)] = row;
    row->installEventFilter(this);
    column->addWidget(row);
    auto* chart = new TChart(page);
    CommonChartLook(*chart);
    charts[static_cast<std::size_t>(tab)] = chart;
    column->addWidget(chart, 1);
    return page;
}

// Fills the charts the tab builders made, so charts and bars must exist. The order inside matters
// as well: the series and markers come before BuildAxisTools, which hands them to the axis tools.
void TfmCpx::BuildCharts() {
    for (int i = 0; i < 2; ++i)
        symbols_[static_cast<std::size_t>(i)] =
            CpxMarkerSymbol(i + 1, kMarkerColours[static_cast<std::size_t>(i)]);
    TChart* chPs = charts[ctPs];
    // On each cycle chart the average is added before the current curve. The polar handler below
    // relies on this when it takes the average as the first curve.
    srPsAvr = chPs->AddSeries<TFastLineSeries>();
    srPs = chPs->AddSeries<TFastLineSeries>();
    chPs->OnBeforeDrawSeries = [this](TChart&, TCanvas& c) { DrawReferenceMarks(ctPs, c); };
    TChart* chMA = charts[ctMA];
    // Four series per curve, one for each stroke, because on this chart all strokes share the same
    // x range and a single sorted series would mix them.
    for (std::size_t i = 0; i < 4; ++i) srMaAvr[i] = chMA->AddSeries<TFastLineSeries>();
    for (std::size_t i = 0; i < 4; ++i) srMA[i] = chMA->AddSeries<TFastLineSeries>();
    chMA->OnBeforeDrawSeries = [this](TChart&, TCanvas& c) { DrawReferenceMarks(ctMA, c); };
    TChart* chPh = charts[ctPh];
    srPhAvr = chPh->AddSeries<TPolarSeries>();
    srPh = chPh->AddSeries<TPolarSeries>();
    for (TPolarSeries* s : {srPhAvr, srPh}) {
        s->CircleBackColor = clWhite;
        s->AngleIncrement = 15;
        s->BeforeDrawValues2 = [this](TPolarSeries& sender) {
            // The circles lie under the first shown curve only.
            TPolarSeries* first = srPhAvr->Active() ? srPhAvr : srPh;
            // Without this test both series would draw the marks, the second time over the average
            // curve.
            if (&sender == first && charts[ctPh]->Canvas() != nullptr)
                DrawReferenceMarks(ctPh, *charts[ctPh]->Canvas());
        };
    }
    for (int t = 0; t < 3; ++t) {
        TChart* chart = charts[static_cast<std::size_t>(t)];
        chart->OnAfterDraw = [this, t](TChart&, TCanvas& c) {
            // Runs after the series are drawn, so the valve events and the phase boxes lie on top
            // of the curves.
            DrawValveEvents(t, c);
            if (t == ctPh) DrawPhaseBoxes(c);
        };
    }
    // Two markers each on P and M.
    for (int t = 0; t < 2; ++t) {
        TChart* chart = charts[static_cast<std::size_t>(t)];
        for (int i = 0; i < 2; ++i) {
            auto* m = new TMarkerToolEx(chart);
            m->setObjectName(QString("mrtx%1M%2").arg(t == 0 ? "Ps" : "MA").arg(i + 1));
            m->SetParentChart(chart);
            m->SetAxis(chart->BottomAxis());
            m->SetIconSymbol(i == 0 ? '1' : '2');
            m->SetInitAxisPos(i == 0 ? 0.4 : 0.6);
            TPen pen = m->Pen();
            pen.Color = kMarkerColours[static_cast<std::size_t>(i)];
            m->SetPen(pen);
            m->Hint =
                "Маркер. Перейти к соответствующему участку исходного сигнала - двойной щелчок";
            m->OnChange = [this](TMarkerToolEx*) { ChangeMarkerPos(); };
            // Tab and marker number are captured by value, as the loop variables are gone when the
            // click comes. The handler receives no key state, so Ctrl is read from the
            // application.
            m->OnDblClick = [this, t, i](TMarkerToolEx*) {
                DblClickMarker(t, i,
                               (QApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
            };
            markers[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] = m;
        }
        // The bar gets the same marker objects as the chart, so both work on one position.
        bars[static_cast<std::size_t>(t)]->Marker1 = markers[static_cast<std::size_t>(t)][0];
        bars[static_cast<std::size_t>(t)]->Marker2 = markers[static_cast<std::size_t>(t)][1];
    }
    BuildAxisTools();
    // The phase boxes; a right click elsewhere opens the phase axis tool's menu.
    phaseTool_ = std::make_unique<TEventToolEx>();
    phaseTool_->OnMouseEvent = [this](TEventToolEx*, TToolMouseEventKind kind, TMouseButton button,
                                      TShiftState shift, int x, int y, int, bool& handled) {
        // The right button is kept away from PhaseMouse altogether; the menu opens on release, and
        // only if nobody has handled the event before.
        if (button == mbRight) {
            if (kind == tmeUp && !handled) {
                const QPoint at = charts[ctPh]->mapToGlobal(QPoint(x, y));
                actx[ctPh]->ShowBasicPopupMenu({at.x(), at.y()});
                handled = true;
            }
            return;
        }
        PhaseMouse(kind, shift, x, y, handled);
    };
    // Only a bare pointer is handed over: the window owns the tool through phaseTool_ and must
    // keep it while the chart uses it.
    TChartToolsEx::Of(*chPh).EventTool = phaseTool_.get();
    // The phase bar sets the radius axis' upper end.
    bars[ctPh]->Model().OnSetAxisMinMaxEvent = [this](double, double) {
        // FitPhaseAxis and SetEmptyChartRanges move this bar themselves with the flag raised; the
        // handler must then leave the axis to them.
        if (fittingPhase_ || !HasResults()) return;
        TAxisControlToolEx* r = actx[ctPh];
        // Keeps the upper end just above the lower one, so that the radius range is not empty when
        // the bar is pulled below the minimum.
        const double top = std::max(r->Minimum() + 1e-9, bars[ctPh]->Model().ViewMax);
        r->SetMinMax(r->Minimum(), top);
        for (TPolarSeries* s : {srPh, srPhAvr}) {
            s->AngleIncrement = 15;
            // The ring spacing follows the visible span, so it has to be worked out again at each
            // zoom.
            s->RadiusIncrement = PolarRadiusIncrement(top - r->Minimum());
        }
        charts[ctPh]->Invalidate();
    };
    // The load maps.
    for (int m = 0; m < 3; ++m) {
        const int tab = ctIn + m;
        TChart* chart = charts[static_cast<std::size_t>(tab)];
        auto* s = chart->AddSeries<TPointSeries>();
        s->Pointer.Style = psCircle;
        s->Pointer.HorizSize = 2;
        s->Pointer.VertSize = 2;
        s->Pointer.Pen.Visible = false;
        srMaps[static_cast<std::size_t>(m)] = s;
        chart->OnBeforeDrawSeries = [this, tab](TChart&, TCanvas& c) {
            DrawReferenceMarks(tab, c);
        };
        auto tool = std::make_unique<TEventToolEx>();
        tool->OnGetHint = [this, tab](TEventToolEx*, int x, int y, std::string& text,
                                      bool& handled) {
            const int i = MapPointAt(tab, x, y);
            // Without a point under the mouse neither text nor handled is touched, and the event
            // stays open for others.
            if (i < 0) return;
            text = MapHint(tab, i);
            handled = true;
        };
        tool->OnMouseEvent = [this, tab](TEventToolEx*, TToolMouseEventKind kind,
                                         TMouseButton button, TShiftState, int x, int y, int,
                                         bool& handled) {
            // Other buttons and event kinds pass through unhandled.
            if (kind != tmeClick || button != mbLeft) return;
            const int i = MapPointAt(tab, x, y);
            if (i < 0) return;
            handled = true;
            MapPointClick(tab, i);
        };
        TChartToolsEx::Of(*chart).EventTool = tool.get();
        // Moving the unique_ptr does not move the tool itself, so the pointer given to the chart
        // just above stays valid.
        mapTools_[static_cast<std::size_t>(m)] = std::move(tool);
    }
}

// ---------------------------------------------------------------------------------------
// Clearing and ranges

void TfmCpx::ClearCharts(bool all) {
    // With all false only the shown cycle goes, which is what ShowCycle needs before it fills in
    // the next one; averages and maps stay. With all true the charts are emptied for a new result.
    srPs->Clear();
    for (TFastLineSeries* s : srMA) s->Clear();
    srPh->Clear();
    if (all) {
        srPsAvr->Clear();
        for (TFastLineSeries* s : srMaAvr) s->Clear();
        srPhAvr->Clear();
        for (TPointSeries* s : srMaps) s->Clear();
        // The orders must go together with the map series: they translate a series index into a
        // point, and an empty order makes the hint and click methods reject the index.
        for (auto& o : mapOrder_) o.clear();
        // The next fit has a maximum above 0, so it differs from this value and resets the phase
        // bar's view.
        phaseDataMax_ = 0;
    }
    for (auto& e : eventLabels_) e.clear();
    lbRpm->setText("-   ");
    lbRpm->setPalette(QPalette());
    // Repeats the label's colour as a number; ShowCycle keeps the property in step in the same
    // way.
    lbRpm->setProperty("colour", static_cast<qlonglong>(clWindowText));
    for (TChart* c : charts) c->Invalidate();
}

void TfmCpx::SetEmptyChartRanges() {
    // The P range depends only on the view mode, so it is set with or without results. The other
    // ranges are placeholders and must not overwrite those of a result.
    auto& ps = bars[ctPs]->Model();
    const double lo = CpxViewMin(view2_), hi = CpxViewMax(view2_);
    ps.SetDataRange(false, lo, hi, 1, hi - lo);
    ps.SetView(lo, hi);
    if (HasResults()) return;
    auto& ma = bars[ctMA]->Model();
    // The strokes' 180 degrees with one degree to spare on each side, hence the length of 182.
    ma.SetDataRange(false, -1, 181, 1, 182);
    ma.SetView(-1, 181);
    auto& ph = bars[ctPh]->Model();
    // The raised flag makes the bar's handler ignore these calls; FitPhaseAxis would return at
    // once too.
    fittingPhase_ = true;
    ph.SetDataRange(false, 0, 100, 1, 100);
    ph.SetView(0, 100);
    fittingPhase_ = false;
    fittingPhase_ = true;
    actx[ctPh]->SetMinMax(0, 100);
    fittingPhase_ = false;
    // Ten rings over the placeholder radius of 0 to 100.
    for (TPolarSeries* s : {srPh, srPhAvr}) s->RadiusIncrement = 10;
    for (int t = ctIn; t <= ctSA; ++t) {
        charts[static_cast<std::size_t>(t)]->BottomAxis()->SetMinMax(800, 6000);
        charts[static_cast<std::size_t>(t)]->BottomAxis()->SetIncrement(10);
    }
    for (TChart* c : charts) c->Invalidate();
}

void TfmCpx::ChangeViewMode(bool view2) {
    // Has to be set first, as SetEmptyChartRanges and FitCycleAxes both read it.
    view2_ = view2;
    btView1->SetDown(!view2);
    btView2->SetDown(view2);
    options_.View1 = !view2;
    options_.View2 = view2;
    SetEmptyChartRanges();
    FitCycleAxes();
    charts[ctPs]->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Results into the series

const std::vector<TCpxMapPoint>& TfmCpx::MapPoints(int tab) const {
    const TCpxLoadMaps& m = res_.Maps;
    // Every tab other than the first two maps gets the spark advance points, so callers check the
    // tab themselves.
    return tab == ctIn ? m.Intake : tab == ctEx ? m.Exhaust : m.SparkAdvance;
}

void TfmCpx::FillMaps() {
    const TCpxAverages& avg = res_.Averages;
    // Copies the points of one stroke, or all of them for -1, into parallel arrays. It clears them
    // first because the same three vectors serve one curve after another.
    const auto curve = [](const std::vector<TCpxCurvePoint>& pts, std::vector<double>& xs,
                          std::vector<double>& ys, std::vector<TColor>& cs, int stroke) {
        xs.clear();
        ys.clear();
        cs.clear();
        for (const TCpxCurvePoint& p : pts) {
            if (stroke >= 0 && static_cast<int>(p.Stroke) != stroke) continue;
            xs.push_back(p.X);
            ys.push_back(p.Y);
            // The averaged curve's strokes are those of the angle from the TDC.
            cs.push_back(StrokeColor(180.0 * static_cast<int>(p.Stroke)));
        }
    };
    std::vector<double> xs, ys;
    std::vector<TColor> cs;
    curve(avg.Pressure, xs, ys, cs, -1);
    AssignSorted(*srPsAvr, xs, ys, cs);
    for (int k = 0; k < 4; ++k) {
        // The average is split into strokes here just as ShowCycle splits the current cycle.
        curve(avg.Gas, xs, ys, cs, k);
        AssignSorted(*srMaAvr[static_cast<std::size_t>(k)], xs, ys, cs);
    }
    curve(avg.Polar, xs, ys, cs, -1);
    AssignSorted(*srPhAvr, xs, ys, cs);

    for (int m = 0; m < 3; ++m) {
        const int tab = ctIn + m;
        const std::vector<TCpxMapPoint>& pts = MapPoints(tab);
        // Entry k is the index in the result of the series' point k. With speeds of 3000, 1200 and
        // 2000 the order is 1, 2, 0, so point 0 of the series is entry 1 of the result.
        // Recolouring, hints and clicks all go through it.
        std::vector<int>& order = mapOrder_[static_cast<std::size_t>(m)];
        order.resize(pts.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&pts](int a, int b) {
            return pts[static_cast<std::size_t>(a)].Rpm < pts[static_cast<std::size_t>(b)].Rpm;
        });
        std::vector<double> px, py;
        for (int i : order) {
            px.push_back(pts[static_cast<std::size_t>(i)].Rpm);
            py.push_back(pts[static_cast<std::size_t>(i)].Y);
        }
        srMaps[static_cast<std::size_t>(m)]->SetValues(std::move(px), std::move(py));
        // Colours belong to single points, so this can only follow SetValues.
        RecolourLoadMap(tab);
        const std::optional<TCpxMapRange>& range = tab == ctIn   ? res_.Maps.IntakeRange
                                                   : tab == ctEx ? res_.Maps.ExhaustRange
                                                                 : res_.Maps.SparkRange;
        TChart* chart = charts[static_cast<std::size_t>(tab)];
        // A range without extent, as from a single speed, leaves the axis as it was. The y range
        // is checked on its own for the same reason.
        if (range && range->RpmMax > range->RpmMin) {
            chart->BottomAxis()->SetMinMax(range->RpmMin, range->RpmMax);
            if (range->YMax > range->YMin) chart->LeftAxis()->SetMinMax(range->YMin, range->YMax);
        }
        // Boxes of classes that are not present are only hidden; their ticks stay as they are.
        for (int c = 0; c < 11; ++c)
            classBoxes[static_cast<std::size_t>(m)][static_cast<std::size_t>(c)]->setVisible(
                res_.Maps.ClassShown[static_cast<std::size_t>(c)]);
        chart->Invalidate();
    }
}

void TfmCpx::RecolourLoadMap(int tab) {
    const int m = tab - ctIn;
    if (m < 0 || m > 2) return;
    const std::vector<TCpxMapPoint>& pts = MapPoints(tab);
    const std::vector<int>& order = mapOrder_[static_cast<std::size_t>(m)];
    TPointSeries* s = srMaps[static_cast<std::size_t>(m)];
    // Unticked classes change only the colour of their points. None is removed, so series indices
    // and mapOrder_ still match, and MapPointAt skips the points coloured clNone.
    for (int k = 0; k < s->Count() && static_cast<std::size_t>(k) < order.size(); ++k) {
        const TCpxMapPoint& p = pts[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])];
        s->SetValueColor(k, LoadPointColour(p.LoadClass, ticked_[static_cast<std::size_t>(m)]));
    }
    charts[static_cast<std::size_t>(tab)]->Invalidate();
}

void TfmCpx::ClassClick(int tab, int loadClass, bool checked) {
    const int m = tab - ctIn;
    if (m < 0 || m > 2 || loadClass < 0 || loadClass > 10) return;
    // The ticks are kept per map, so a class can be off on one tab and on on another.
    ticked_[static_cast<std::size_t>(m)][static_cast<std::size_t>(loadClass)] = checked;
    RecolourLoadMap(tab);
}

// ---------------------------------------------------------------------------------------
// One cycle

void TfmCpx::ShowCycle() {
    // Frames count from 1 and cycles from 0: frame 1 shows cycle 0. The P bar is the reference for
    // all three tabs.
    const int k = bars[ctPs]->FrameCurrent() - 1;
    if (!HasResults() || k < 0 || k >= res_.CycleCount) return;
    // Cleared before the view is built, so that a failed build leaves empty charts and not the
    // curves of the previous cycle.
    ClearCharts(false);
    if (!BuildCycleView(res_, k, charts[ctPs]->Color(), view_)) return;
    AssignSorted(*srPs, view_.Pressure.X, view_.Pressure.Y, view_.Pressure.Colour);
    for (int s = 0; s < 4; ++s) {
        std::vector<double> xs, ys;
        std::vector<TColor> cs;
        for (std::size_t i = 0; i < view_.Gas.Count(); ++i) {
            // The polar x is the negated angle of the same sample and tells its stroke, which the
            // gas x does not. This needs the gas and polar arrays to run in parallel, index by
            // index.
            if (static_cast<int>(CpxStrokeOf(-view_.Polar.X[i])) != s) continue;
            xs.push_back(view_.Gas.X[i]);
            ys.push_back(view_.Gas.Y[i]);
            cs.push_back(view_.Gas.Colour[i]);
        }
        AssignSorted(*srMA[static_cast<std::size_t>(s)], xs, ys, cs);
    }
    AssignSorted(*srPh, view_.Polar.X, view_.Polar.Y, view_.Polar.Colour);
    // Works from the statistics in view_, so the new cycle must have been built before.
    FitCycleAxes();
    const TColor colour = view_.Rebuilt ? kCpxRebuiltRpmColour : clWindowText;
    lbRpm->setText(QString::number(std::lround(view_.Rpm)));
    QPalette pal = lbRpm->palette();
    // A rebuilt speed is marked by its colour; otherwise the default palette removes a mark left
    // by an earlier cycle.
    if (view_.Rebuilt) pal.setColor(QPalette::WindowText, QColour(colour));
    lbRpm->setPalette(view_.Rebuilt ? pal : QPalette());
    lbRpm->setProperty("colour", static_cast<qlonglong>(colour));
    for (int t = 0; t < 3; ++t) charts[static_cast<std::size_t>(t)]->Invalidate();
}

void TfmCpx::ChangeFrame(TChartScrollControlBar* bar) {
    // Set while GoToFrame moves the other bars; without it each of them would start the switch
    // again.
    if (changingFrame_) return;
    GoToFrame(bar->FrameCurrent());
}

void TfmCpx::GoToFrame(int frame) {
    // The other bars follow without coming back here.
    changingFrame_ = true;
    for (TChartScrollControlBar* b : bars)
        if (b->FrameCurrent() != frame) b->SetFrameCurrent(frame);
    changingFrame_ = false;
    // Comes last because it reads the frame from the P bar, which may have been one of the
    // followers.
    ShowCycle();
}

// Null when the current curve is switched off or no cycle is held. The fits then take only the
// curves that are shown into account.
const TCpxAverageStats* TfmCpx::CurStats(int tab) const {
    return pairs_[static_cast<std::size_t>(tab)].Cur && view_.Cycle >= 0 ? &view_.Stats : nullptr;
}

const TCpxAverageStats* TfmCpx::AvrStats(int tab) const {
    return pairs_[static_cast<std::size_t>(tab)].Avr && res_.Averages.Enabled ? &res_.Averages.Stats
                                                                              : nullptr;
}

void TfmCpx::FitCycleAxes() {
    if (!HasResults()) return;
    // The tool's range around the centre; its shift puts the data under the axis' top with
    // a tenth to spare (the user's drift and scale stay).
    const auto apply = [](TAxisControlToolEx* tool, double centre, const TCpxRange& r) {
        // Without valid data the axis keeps its range, as it does when no fit is found.
        if (!r.Valid()) return;
        const std::optional<TCpxAxisFit> fit =
            FitAxisAround(tool->Minimum(), tool->Maximum(), centre, r.Min, r.Max);
        if (!fit) return;
        tool->SetMinMax(fit->Min, fit->Max);
        tool->SetShift(fit->Shift);
    };
    // Pressure is fitted around 0.
    apply(actx[ctPs], 0, PressureRange(CurStats(ctPs), AvrStats(ctPs), view2_));
    const TCpxAverageStats* gasCur = CurStats(ctMA);
    const TCpxAverageStats* gasAvr = AvrStats(ctMA);
    // The gas axis is centred on the current curve's outer mean, on the average's when only that
    // is shown, and on 0 without either.
    const double centre = gasCur != nullptr   ? gasCur->GasOuterMean
                          : gasAvr != nullptr ? gasAvr->GasOuterMean
                                              : 0;
    apply(actx[ctMA], centre, GasRange(gasCur, gasAvr));
    FitPhaseAxis();
}

void TfmCpx::FitPhaseAxis() {
    // The calls below change the bar and the axis; the flag keeps their handlers from coming back
    // here or overriding the fit halfway.
    if (fittingPhase_ || !HasResults()) return;
    const TCpxPhaseFit f = PhaseFit(CurStats(ctPh), AvrStats(ctPh));
    // An infinite, undefined or non-positive maximum gives no usable radius, so the axis stays as
    // it is.
    if (!std::isfinite(f.Min) || !std::isfinite(f.Max) || !(f.Max > 0)) return;
    fittingPhase_ = true;
    auto& bar = bars[ctPh]->Model();
    // The fourth value is 1.5 times the minimum, at least 1e-6 but not above the maximum: 20 and
    // 100 give 30.
    bar.SetDataRange(false, 0, f.Max, std::min(f.Max, std::max(1e-6, 1.5 * f.Min)), f.Max);
    // The view is reset only when the maximum has changed, so a zoom chosen by the user survives a
    // switch to a cycle with the same maximum.
    if (f.Max != phaseDataMax_) bar.SetView(0, f.Max);
    phaseDataMax_ = f.Max;
    // The upper end comes from the bar's view and not from the data, which keeps that zoom on the
    // axis too.
    const double top = std::max(f.Min + 1e-9, bar.ViewMax);
    actx[ctPh]->SetMinMax(f.Min, top);
    const double inc = PolarRadiusIncrement(top - f.Min);
    for (TPolarSeries* s : {srPh, srPhAvr}) s->RadiusIncrement = inc;
    fittingPhase_ = false;
    charts[ctPh]->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Current / average and panels

void TfmCpx::ChangeSrCurAvr(int tab, bool cur, bool down) {
    if (tab < 0 || tab > 2) return;
    // ClickPair decides the new state from the old one and the button; ApplyPairs then sets the
    // buttons from it, so they cannot differ from pairs_.
    pairs_[static_cast<std::size_t>(tab)] =
        ClickPair(pairs_[static_cast<std::size_t>(tab)], cur, down);
    ApplyPairs(tab);
}

void TfmCpx::ApplyPairs(int tab) {
    // Buttons, visible series, pen widths and bar controls are all derived from this one pair, so
    // the method can be called again at any time with the same outcome.
    const TCpxPair p = pairs_[static_cast<std::size_t>(tab)];
    btCur[static_cast<std::size_t>(tab)]->SetDown(p.Cur);
    btAvr[static_cast<std::size_t>(tab)]->SetDown(p.Avr);
    std::vector<TChartSeries*> cur, avr;
    if (tab == ctPs) {
        cur = {srPs};
        avr = {srPsAvr};
    } else if (tab == ctMA) {
        cur.assign(srMA.begin(), srMA.end());
        avr.assign(srMaAvr.begin(), srMaAvr.end());
    } else {
        cur = {srPh};
        avr = {srPhAvr};
    }
    for (TChartSeries* s : cur) s->SetActive(p.Cur);
    const int curWidth = actx[static_cast<std::size_t>(tab)]->SeriesWidth();
    for (TChartSeries* s : avr) {
        s->SetActive(p.Avr);
        const bool both = p.Cur && p.Avr;
        // With both curves shown the average is a broad, half-transparent band behind the current
        // one. Alone it is opaque and takes the width the user chose for the current curve.
        s->Pen.Width = both ? 5 : curWidth;
        // The transparency is set through the concrete series type, and the list mixes line and
        // polar series by tab, hence the two casts.
        if (auto* f = dynamic_cast<TFastLineSeries*>(s)) f->SetTransparency(both ? 70 : 0);
        if (auto* f = dynamic_cast<TPolarSeries*>(s)) f->SetTransparency(both ? 70 : 0);
    }
    bars[static_cast<std::size_t>(tab)]->SetVisibleControls(
        TVisibleControlComponents::FromBits(BarControlsFor(p)));
    // A curve switched on or off enters or leaves the statistics of the fit, so the ranges must be
    // worked out again.
    FitCycleAxes();
    charts[static_cast<std::size_t>(tab)]->Invalidate();
}

void TfmCpx::ApplyPanelButtons() {
    for (QWidget* row : strokePanels) row->setVisible(options_.CyclePanel);
    for (QWidget* row : loadPanels) row->setVisible(options_.LoadPanel);
    // Laid out after the rows have been shown or hidden, so that they use the rows' current size.
    LayoutStrokePanels();
    LayoutLoadPanels();
}

void TfmCpx::LayoutStrokePanels() {
    for (QWidget* row : strokePanels) {
        // A resize may arrive while only some of the tabs are built.
        if (row == nullptr) continue;
        const int w = row->width(), h = row->height();
        for (QWidget* panel : row->findChildren<QWidget*>("panel", Qt::FindDirectChildrenOnly)) {
            const int i = panel->property("tag").toInt();
            // The left and right edge in the row. Positions inside the panel count from its own
            // left edge, so below only b - a is used.
            const auto [a, b] = PanelShare(i, 4, w);
            panel->setGeometry(a, 0, b - a, h);
            auto* caption = panel->findChild<QLabel*>("caption");
            const int tw = caption->fontMetrics().horizontalAdvance(caption->text());
            // Centred: a text of 60 pixels in a panel of 200 starts at 70. The two extra pixels of
            // width keep the last letter from being cut.
            caption->setGeometry((b - a - tw) / 2, 0, tw + 2, h);
            if (auto* picture = panel->findChild<QLabel*>("picture")) {
                // Half the panel plus half the text and a "W" puts the picture half a "W" to the
                // right of the centred caption.
                const int x =
                    (b - a + caption->fontMetrics().horizontalAdvance(caption->text() + "W")) / 2;
                picture->setGeometry(x, (h - 16) / 2, 16, 16);
            }
        }
    }
}

void TfmCpx::LayoutLoadPanels() {
    for (QWidget* row : loadPanels) {
        if (row == nullptr) continue;
        const int w = row->width(), h = row->height();
        for (QWidget* panel : row->findChildren<QWidget*>("panel", Qt::FindDirectChildrenOnly)) {
            const int i = panel->property("tag").toInt();
            const auto [a, b] = PanelShare(i, 11, w);
            panel->setGeometry(a, 0, b - a, h);
            if (auto* box = panel->findChild<QCheckBox*>()) {
                const QSize s = box->sizeHint();
                // A box wider than its panel starts at the left edge and is cut to the panel's
                // width, so it does not reach into the next class.
                box->setGeometry(std::max(0, (b - a - s.width()) / 2), (h - s.height()) / 2,
                                 std::min(s.width(), b - a), s.height());
            }
        }
    }
}

bool TfmCpx::eventFilter(QObject* watched, QEvent* event) {
    // The firing order takes only digits, "-" and the editing keys.
    if (event->type() == QEvent::KeyPress && watched == cbCylinderOrder->lineEdit()) {
        const QString t = static_cast<QKeyEvent*>(event)->text();
        // Returning true swallows the key. Arrows have no text, and Backspace gives a control
        // character that is not printable, so both still reach the edit field.
        if (!t.isEmpty() && t.at(0).isPrint() && !CylinderOrderKeyAllowed(t.at(0).unicode()))
            return true;
    }
    // A row of panels lays its panels out whenever it gets its size (hidden tabs too).
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        // Laying out moves only the panels inside a row and leaves the row's own size alone, so it
        // does not trigger itself.
        for (QWidget* row : strokePanels)
            if (watched == row) LayoutStrokePanels();
        for (QWidget* row : loadPanels)
            if (watched == row) LayoutLoadPanels();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Markers

double TfmCpx::MarkerAngle(int tab, int i) const {
    // The phase boxes are kept in radians in phase_, the other tabs' positions in degrees in the
    // marker tools. The result is in degrees for both, and NaN for the map tabs.
    if (tab == ctPh) return ReduceTo360(phase_[static_cast<std::size_t>(i)] * 180 / kPi);
    if (tab == ctPs || tab == ctMA)
        return markers[static_cast<std::size_t>(tab)][static_cast<std::size_t>(i)]->Value();
    return kCpxNaN;
}

void TfmCpx::ChangeMarkerPos() {
    const int tab = pcMain->currentIndex();
    if (tab < 0 || tab > 2) {
        // The map tabs have no markers, so the angle labels are emptied.
        for (QLabel* l : {lbA1, lbA2, lbA}) l->clear();
        return;
    }
    const double a1 = MarkerAngle(tab, 0), a2 = MarkerAngle(tab, 1);
    lbA1->setText(Q(FormatAngle("dm", a1)));
    lbA2->setText(Q(FormatAngle("dm", a2)));
    // Signed: 30 and 100 degrees give 70, the other way round -70.
    lbA->setText(Q(FormatAngle("dm", a2 - a1)));
    // The read-out box is drawn with the chart and takes its values at the marker positions, so it
    // has to be repainted.
    charts[static_cast<std::size_t>(tab)]->Invalidate();
}

void TfmCpx::SetPhaseAngle(int i, double radians) {
    // A NaN stored here would pass into every later angle and read-out.
    if (i < 0 || i > 1 || !std::isfinite(radians)) return;
    double a = std::fmod(radians, 2 * kPi);
    // fmod keeps the sign of its argument, so -pi/2 has to be lifted to 3 pi/2.
    if (a < 0) a += 2 * kPi;
    phase_[static_cast<std::size_t>(i)] = a;
    ChangeMarkerPos();
    charts[ctPh]->Invalidate();
}

void TfmCpx::DblClickMarker(int tab, int marker, bool ctrl) {
    if (!HasResults() || view_.Cycle < 0 || tab < 0 || tab > 2) return;
    std::array<double, 2> t{};
    for (int i = 0; i < 2; ++i) {
        // Ctrl matters only on the phase tab, where one angle occurs twice in a cycle of 720
        // degrees and the key takes part in the choice.
        const double a = tab == ctPh ? PhaseClickAngle(phase_[static_cast<std::size_t>(i)], ctrl)
                                     : MarkerAngle(tab, i);
        t[static_cast<std::size_t>(i)] = CycleAngleToTime(res_, view_.Cycle, a);
    }
    // The double-clicked marker goes first and the other second, with numbers from 1: marker 0 is
    // sent as 1, followed by 2.
    const int other = 1 - marker;
    // Both times are needed, so one angle outside the cycle's time range stops the whole call.
    if (!std::isfinite(t[0]) || !std::isfinite(t[1])) return;
    host_.SetOscMarkers(static_cast<std::uint8_t>(marker + 1), static_cast<std::uint8_t>(other + 1),
                        t[static_cast<std::size_t>(marker)], t[static_cast<std::size_t>(other)], 1);
}

void TfmCpx::btSynchroMarkerClick() {
    const int tab = pcMain->currentIndex();
    if (tab < 0 || tab > 2) return;
    // Both angles are read before anything is written, because the loop below also sets the
    // markers of the tab they come from.
    std::array<double, 2> a{};
    for (int i = 0; i < 2; ++i) {
        a[static_cast<std::size_t>(i)] = MarkerAngle(tab, i);
        if (tab == ctPh)
            a[static_cast<std::size_t>(i)] =
                SyncToPressureAngle(a[static_cast<std::size_t>(i)], view2_);
    }
    for (int i = 0; i < 2; ++i) {
        const double v = a[static_cast<std::size_t>(i)];
        if (!std::isfinite(v)) continue;
        markers[ctPs][static_cast<std::size_t>(i)]->SetValue(v);
        // P takes the angle as it is, M reduced to its 180 degrees, and the phase boxes reduced to
        // 360 degrees and in radians.
        markers[ctMA][static_cast<std::size_t>(i)]->SetValue(ReduceTo180(v));
        phase_[static_cast<std::size_t>(i)] = ReduceTo360(v) * kPi / 180;
    }
    ChangeMarkerPos();
    for (int t = 0; t < 3; ++t) charts[static_cast<std::size_t>(t)]->Invalidate();
}

// Each column holds the value at marker 1, the value at marker 2 and their difference. P gives one
// column, M four and the phase tab two; without results there are none.
std::vector<std::array<TfmCpx::TReadoutCell, 3>> TfmCpx::ReadoutColumns(int tab) const {
    std::vector<std::array<TReadoutCell, 3>> out;
    if (!HasResults() || tab < 0 || tab > 2) return out;
    const TCpxPair p = pairs_[static_cast<std::size_t>(tab)];
    const auto valuesOf = [](const TChartSeries* s, std::vector<double>& xs,
                             std::vector<double>& ys) {
        xs.assign(s->XValues.Span().begin(), s->XValues.Span().end());
        ys.assign(s->YValues.Span().begin(), s->YValues.Span().end());
    };
    const auto cell = [](double v, std::string text, TColor colour) {
        // The last field is true only for finite values from 0 up, so a negative difference and a
        // missing value both give false.
        return TReadoutCell{std::move(text), colour, std::isfinite(v) && v >= 0};
    };
    std::vector<double> xs, ys;
    if (tab == ctPs) {
        // The current curve is read when it is shown, otherwise the average.
        valuesOf(p.Cur ? static_cast<const TChartSeries*>(srPs) : srPsAvr, xs, ys);
        const double v1 = SeriesValueAt(xs, ys, MarkerAngle(ctPs, 0));
        const double v2 = SeriesValueAt(xs, ys, MarkerAngle(ctPs, 1));
        const auto r = PressureReadout(v1, v2, res_.PressureUnit);
        const TColor axis = actx[ctPs]->Color();
        out.push_back({cell(v1, r[0], markers[ctPs][0]->Pen().Color),
                       cell(v2, r[1], markers[ctPs][1]->Pen().Color), cell(v2 - v1, r[2], axis)});
        return out;
    }
    // M reads the polar curve as well: its own chart folds the strokes onto one x range, while the
    // polar x covers the whole cycle and GasColumnAngle finds each stroke in it.
    valuesOf(p.Cur ? static_cast<const TChartSeries*>(srPh) : srPhAvr, xs, ys);
    const auto text = [](double v) {
        // Whole numbers: the columns are as wide as "-100 ".
        return std::isfinite(v) ? FormatSI(0, nullptr, 0, v, false, "", 1e-15, false)
                                : std::string("-");
    };
    if (tab == ctMA) {
        // One column per stroke (intake, compression, power, exhaust) in its colour.
        for (int i = 0; i < 4; ++i) {
            const double v1 = SeriesValueAt(xs, ys, GasColumnAngle(MarkerAngle(ctMA, 0), i));
            const double v2 = SeriesValueAt(xs, ys, GasColumnAngle(MarkerAngle(ctMA, 1), i));
            const TColor c = kCpxStrokePanelColours[static_cast<std::size_t>(i)];
            out.push_back(
                {cell(v1, text(v1), c), cell(v2, text(v2), c), cell(v2 - v1, text(v2 - v1), c)});
        }
        return out;
    }
    // Фазы: one column per revolution, each value in the colour of its angle's stroke, the
    // difference in their common colour or else the axis colour.
    for (int i = 0; i < 2; ++i) {
        // The polar x runs against the angle, so it is subtracted: a marker at 90 degrees reads x
        // = 270 in the first column and x = -90, one turn on, in the second.
        const double a1 = 360 - MarkerAngle(ctPh, 0) - 360.0 * i;
        const double a2 = 360 - MarkerAngle(ctPh, 1) - 360.0 * i;
        const double v1 = SeriesValueAt(xs, ys, a1), v2 = SeriesValueAt(xs, ys, a2);
        const TColor c1 = StrokeColor(-a1), c2 = StrokeColor(-a2);
        // If one value is missing the difference is NaN as well and shows as "-".
        out.push_back({cell(v1, text(v1), c1), cell(v2, text(v2), c2),
                       cell(v2 - v1, text(v2 - v1), c1 == c2 ? c1 : actx[ctPh]->Color())});
    }
    return out;
}

int TfmCpx::ReadoutBoxWidth(int tab, double scale) {
    // A width in characters of 6 pixels: at scale 1.5 P gets 90 pixels, M with its four columns
    // 144 and the phase tab 81.
    const int f = tab == ctPs ? 10 : tab == ctMA ? 16 : 9;
    return static_cast<int>(std::lround(f * scale * 6));
}

void TfmCpx::BuildAxisTools() {
    const char* const names[3] = {"actxPs", "actxMA", "actxPh"};
    // The tool knows one series only. For M that is the first stroke, and ChangeActxProp carries
    // the width over to the rest.
    TChartSeries* const series[3] = {srPs, srMA[0], srPh};
    for (int t = 0; t < 3; ++t) {
        TChart* chart = charts[static_cast<std::size_t>(t)];
        auto* a = new TAxisControlToolEx(chart);
        a->setObjectName(names[t]);
        a->SetParentChart(chart);
        a->SetAxis(chart->LeftAxis());
        a->SetSeries(series[t]);
        a->SetColor(clBlack);
        a->SetVisibleGridMinor(false);
        a->SetVisibleLabel(true);
        a->EnabledActionGroup = false;
        actx[static_cast<std::size_t>(t)] = a;
        // The read-out of the markers (P, M) or the phase boxes (Фазы).
        a->SetVisibleMarkerBox(true);
        TAxisMarkerBox* box = a->MarkerBox();
        // The phase tab has no marker tools; its angles come from phase_ through MarkerAngle.
        if (t < 2) {
            box->SetMarker1(markers[static_cast<std::size_t>(t)][0]);
            box->SetMarker2(markers[static_cast<std::size_t>(t)][1]);
        }
        box->SetWidth(ReadoutBoxWidth(t, 1.5));
        box->OnAdjustWidth = [t](TCustomAxisPrmBox*, double scale, int& aMin, int& aMax) {
            // Equal limits fix the width at the value for the scale.
            aMin = aMax = ReadoutBoxWidth(t, scale);
        };
        box->BeforeDrawText = [this, t](TCustomAxisPrmBox* sender, TCanvas& canvas, const TRect&,
                                        int x, const int* y, bool& cancel) {
            DrawReadout(t, static_cast<const TAxisMarkerBox&>(*sender), canvas, x, y);
            // DrawReadout has drawn the text already, so the box must not add its own.
            cancel = true;
        };
        // Assigned after the switches above were set, so those first changes do not reach the
        // handlers.
        a->OnChange = [this, t](TAxisControlToolEx*, TActxProperty prop) {
            if (t == ctPh)
                actxPhChange(prop);
            else
                ChangeActxProp(t, prop);
        };
    }
    // On the polar chart the tool is the menu, the switches and the read-out: the bar and
    // the fit set the radius, so it shows no handles.
    actx[ctPh]->SetVisibleMarker(false);
    actx[ctPh]->EnabledPosition = false;
    using namespace axisctl;
    actx[ctPh]->VisibleBasicPM = Item(bmGrid) | Item(bmLabel) | Item(bmSeparator2) |
                                 Item(bmMarkerBox) | Item(bmSeparator4) | Item(bmWidth) |
                                 Item(bmWidth1) | Item(bmWidth2) | Item(bmWidth3) | Item(bmWidth4) |
                                 Item(bmWidth5) | Item(bmColor);
    // Called by hand because the handler was not yet connected when the tool's switches were set;
    // the polar chart would otherwise start out of step with them.
    actxPhChange(apGrid);
    actxPhChange(apLabel);
}

void TfmCpx::ChangeActxProp(int tab, TActxProperty prop) {
    if (tab < 0 || tab > 1 || prop != apSeriesWidth) return;
    const auto t = static_cast<std::size_t>(tab);
    const int width = actx[t]->SeriesWidth();
    // The four stroke series of M are one curve.
    if (tab == ctMA)
        for (TFastLineSeries* s : srMA) s->Pen.Width = width;
    // The average alone is drawn as the current curve would be.
    if (pairs_[t].Avr && !pairs_[t].Cur) {
        if (tab == ctPs)
            srPsAvr->Pen.Width = width;
        else
            for (TFastLineSeries* s : srMaAvr) s->Pen.Width = width;
    }
    charts[t]->Invalidate();
}

void TfmCpx::actxPhChange(TActxProperty prop) {
    TAxisControlToolEx* a = actx[ctPh];
    TChart* chart = charts[ctPh];
    switch (prop) {
        case apGrid:
        case apGridMinor:
            // Rings and spokes alike.
            chart->BottomAxis()->Grid.Visible = a->VisibleGrid();
            // The minor grid needs both switches, so turning off the main grid hides it too.
            chart->BottomAxis()->MinorGrid.Visible = a->VisibleGrid() && a->VisibleGridMinor();
            break;
        case apLabel:
            chart->BottomAxis()->Labels = a->VisibleLabel();
            for (TPolarSeries* s : {srPh, srPhAvr}) s->CircleLabels = a->VisibleLabel();
            break;
        case apSeriesWidth:
            // As on the other tabs, the width reaches the average only while it is shown alone.
            if (pairs_[ctPh].Avr && !pairs_[ctPh].Cur) srPhAvr->Pen.Width = a->SeriesWidth();
            break;
        default:
            return;
    }
    chart->Invalidate();
}

// ---------------------------------------------------------------------------------------
// Load maps

int TfmCpx::MapPointAt(int tab, int x, int y) const {
    const int m = tab - ctIn;
    if (m < 0 || m > 2) return -1;
    const TPointSeries* s = srMaps[static_cast<std::size_t>(m)];
    const TChart* chart = charts[static_cast<std::size_t>(tab)];
    // From the last point down, so that where points overlap the one with the highest index is
    // found.
    for (int i = s->Count() - 1; i >= 0; --i) {
        // A point without a colour cannot be seen, so it gives no hint and takes no click.
        if (s->ValueColor(i) == clNone) continue;
        const int px = chart->BottomAxis()->CalcPosValue(s->XValues[i]);
        const int py = chart->LeftAxis()->CalcPosValue(s->YValues[i]);
        // Compared in pixels, so the reach does not change with the zoom: with a size of 2, a
        // point at 100 is hit from 98 to 102.
        if (std::abs(px - x) <= s->Pointer.HorizSize && std::abs(py - y) <= s->Pointer.VertSize)
            return i;
    }
    return -1;
}

std::string TfmCpx::MapHint(int tab, int index) const {
    const int m = tab - ctIn;
    if (m < 0 || m > 2) return {};
    const std::vector<int>& order = mapOrder_[static_cast<std::size_t>(m)];
    // The index counts points of the series; it is checked against the order because that is what
    // it looks up next.
    if (index < 0 || static_cast<std::size_t>(index) >= order.size()) return {};
    const TCpxMapPoint& p =
        MapPoints(tab)[static_cast<std::size_t>(order[static_cast<std::size_t>(index)])];
    return LoadMapHint(kMapKinds[m], p.Y, p.Rpm, p.LoadClass, p.Cycle);
}

void TfmCpx::MapPointClick(int tab, int index) {
    const int m = tab - ctIn;
    if (m < 0 || m > 2) return;
    const std::vector<int>& order = mapOrder_[static_cast<std::size_t>(m)];
    if (index < 0 || static_cast<std::size_t>(index) >= order.size()) return;
    const int cycle =
        MapPoints(tab)[static_cast<std::size_t>(order[static_cast<std::size_t>(index)])].Cycle;
    // The cycle comes from the map's data, so it is checked before it is used as a frame.
    if (cycle < 0 || cycle >= res_.CycleCount) return;
    // The frame is switched before the tab, so the P chart already holds the clicked cycle when it
    // appears.
    GoToFrame(cycle + 1);
    pcMain->setCurrentIndex(ctPs);
}

}  // namespace vx
