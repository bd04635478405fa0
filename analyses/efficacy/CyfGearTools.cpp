// The ring-gear tab's tools: the six axis tools with their popups and marker boxes, the
// picture chart's markers, the gear marker boxes on the circle and how the two pairs follow
// each other, the read-outs, and the legend panels (colours, layout, bold, clicks).
#include <QCheckBox>
#include <QEvent>
#include <algorithm>
#include <cmath>

#include "analyses/efficacy/CyfBoxPlace.h"
#include "analyses/efficacy/CyfChartModel.h"
#include "analyses/efficacy/CyfGearTab.h"
#include "analyses/efficacy/CyfLegendPanel.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/EventToolEx.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "toolkit/QtBridge.h"

namespace vx {

namespace {

// Wires the mouse-driven parts of two charts together: axis tools, two pairs of markers and a
// legend of coloured panels. A change in an axis tool goes to AxisChanged, which sets the gear
// chart's switches, stores the state in the settings and refreshes the read-outs. A marker move on
// either chart goes to ChangeMarkerPos with the moved object as sender, and the sender decides
// which pair leads. The flags setting_ and following_ stop these handlers from answering their own
// changes. BuildMarkers has to run before BuildTools, because the picture tools' boxes are given
// the markers.
constexpr TColor kMarkerColours[2] = {clRed, clBlue};

// The marker boxes' units: the amplitude and the pictures in volts, the deviation in %.
constexpr std::array<const char*, 6> kDimensions = {"", "В", "%", "В", "В", "В"};

// The menu grows with the axis number: axis 0 stops at the basic items, axes 1 and 2 add the line
// widths, and axes 3 to 5 also get the marker item and the choice of left or right side.
axisctl::TBasicMenuItems PopupItems(int axis) {
    using namespace axisctl;
    TBasicMenuItems items =
        Item(bmGrid) | Item(bmLabel) | Item(bmSeparator2) | Item(bmMarkerBox) | Item(bmColor);
    if (axis == 0) return items;
    items |= Item(bmSeparator4) | Item(bmWidth) | Item(bmWidth1) | Item(bmWidth2) | Item(bmWidth3) |
             Item(bmWidth4) | Item(bmWidth5);
    if (axis >= 3)
        items |= Item(bmMarker) | Item(bmSeparator1) | Item(bmAxisLeft) | Item(bmAxisRight);
    return items;
}

// The gear chart draws no axes: its three tools' boxes one under another at its left.
void PlaceGearToolBox(TAxisMarkerBox& box, int axis) {
    box.PendingRelLeft = 0.01;
    // The tops are 0.02, 0.15 and 0.28 for axes 0, 1 and 2.
    box.PendingRelTop = 0.02 + 0.13 * axis;
    box.Placed = true;
}

// Brings an angle into the range above -180 up to and including 180. fmod keeps the sign, so one
// step of 360 is enough afterwards: 270 gives -90, 540 gives 180, and -180 itself becomes 180.
double Wrap180(double a) {
    a = std::fmod(a, 360.0);
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return a;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

void TCyfGearTab::BuildMarkers() {
    // The picture chart's markers, -180 and 180 degrees from the picture's centre.
    for (int i = 0; i < 2; ++i) {
        auto* m = new TMarkerToolEx(chCps);
        m->setObjectName(i == 0 ? "mrtxCpsM1" : "mrtxCpsM2");
        m->SetParentChart(chCps);
        m->SetAxis(chCps->BottomAxis());
        m->SetIconSymbol(i == 0 ? '1' : '2');
        // The markers keep their angles when the pictures change the axis.
        m->SetAttach(maToSignal);
        m->SetInitPos(mipValue);
        m->SetValue(i == 0 ? -180 : 180);
        m->InitPending = 1;
        TPen pen = m->Pen();
        pen.Color = kMarkerColours[i];
        m->SetPen(pen);
        // The marker passes itself as sender, which is how ChangeMarkerPos tells a move on the
        // picture from a move on the circle.
        m->OnChange = [this](TMarkerToolEx* sender) { ChangeMarkerPos(sender); };
        (i == 0 ? mrtxCpsM1 : mrtxCpsM2) = m;
    }
    cscbCps->Marker1 = mrtxCpsM1;
    cscbCps->Marker2 = mrtxCpsM2;
    // The gear markers: boxes on the circle, joined to its centre.
    for (int i = 0; i < 2; ++i) {
        auto* box = new TBoxToolEx(chGear);
        box->setObjectName(i == 0 ? "btxGear1" : "btxGear2");
        box->SetParentChart(chGear);
        box->EnabledSize = false;
        box->AutoAnchors = false;
        box->SnapToChartRect = box->SnapToBounds = box->SnapToRect = false;
        box->Cursor = crMarkerH;
        box->SetSize(13, 13);
        box->SetBgColor(kMarkerColours[i]);
        box->SetRectColor(clBlack);
        box->Hint = cyf_gear_text::kMarkerHint;
        box->OnHintMove = [](TCustomBoxToolEx*, std::string& hint) {
            hint = cyf_gear_text::kMarkerHint;
        };
        // The index is captured by value, since the loop variable is gone when the handlers run.
        box->OnBeforeDraw = [this, i](TCustomBoxToolEx*, TCanvas& c, TRect& r) {
            PlaceGearBox(i, c, r);
        };
        box->OnAfterDrawRect = [this, i](TCustomBoxToolEx*, TCanvas& c, TRect& r) {
            DrawGearBox(i, c, r);
        };
        box->OnMove = [this, i](TCustomBoxToolEx*) { GearBoxMoved(i); };
        box->OnMoveEnd = [this](TCustomBoxToolEx*, TShiftState, int, int) { chGear->Invalidate(); };
        (i == 0 ? btxGear1 : btxGear2) = box;
    }
    // A right click elsewhere on the gear chart opens an axis tool's popup.
    gearEvents_ = std::make_unique<TEventToolEx>();
    gearEvents_->OnMouseEvent = [this](TEventToolEx*, TToolMouseEventKind kind, TMouseButton button,
                                       TShiftState, int x, int y, int, bool& handled) {
        // Acts on the release of the right button, and just when nothing before it has taken the
        // event, so a click already used by another tool opens no second popup.
        if (button != mbRight || kind != tmeUp || handled) return;
        const TRect plot = chGear->ChartRect();
        const int axis = GearPopupAxis(x, plot.Left, plot.Right);
        const QPoint at = chGear->mapToGlobal(QPoint(x, y));
        ShowAxisPopup(axis, at);
        handled = true;
    };
    TChartToolsEx::Of(*chGear).EventTool = gearEvents_.get();
}

void TCyfGearTab::BuildTools() {
    TChartSeries* const series[6] = {srGearTooth,  srGearAmp,   srGearDev,
                                     srCpsRpmIdle, srCpsRpmMax, srCpsEtalon};
    for (int a = 0; a < 6; ++a) {
        const auto i = static_cast<std::size_t>(a);
        TChart* chart = a < 3 ? chGear : chCps;
        // Amplitude and deviation use the gear chart's own right and left axes; the tooth tool and
        // the three pictures each get a custom axis.
        TChartAxis* axis = a == 1   ? chGear->RightAxis()
                           : a == 2 ? chGear->LeftAxis()
                                    : chart->AddCustomAxis();
        if (a >= 3) {
            axis->Grid.Style = psDot;
            axis->Grid.Color = clSilver;
            series[a]->SetVertAxis(axis);
        }
        auto* t = new TAxisControlToolEx(chart);
        t->setObjectName(kCyfGearAxisNames[i]);
        t->InitOrder = static_cast<std::uint8_t>(a);
        t->SetAxisVName(GetAxisName(*chart, axis));
        t->SetParentChart(chart);
        t->SetSeries(series[a]);
        t->VisibleBasicPM = PopupItems(a);
        t->EnabledActionGroup = false;
        t->SetVisibleGridMinor(false);
        t->SetColor(kGearAxisColors[i]);
        if (a < 3) {
            // On the polar chart the tool is the menu, the switches and the read-out.
            t->SetVisibleMarker(false);
            t->EnabledPosition = false;
            t->SetMinMax(gear_.LeftMin, gear_.LeftMax);
        } else {
            // The three picture axes lie over one plot, so at the start just the first of them
            // shows its grid.
            t->SetVisibleGrid(a == 3);
            t->SetMinMax(-1, 1);
            t->SetAxisLayout(alLeft);
            t->OnBringToTop = [this, axis](TAxisControlToolEx*) { chCps->MoveAxisLast(axis); };
        }
        t->SetVisibleMarkerBox(false);
        TAxisMarkerBox* box = t->MarkerBox();
        box->SetDimension(kDimensions[i]);
        box->SetHeight(45);  // three rows in a readable size
        if (a < 3) {
            // These boxes are not tied to markers; ChangeMarkerPos writes their texts. The picture
            // tools' boxes are given the two picture markers instead.
            box->SetAutoCalc(false);
            box->SetWidth(a == 0 ? 36 : 72);
            PlaceGearToolBox(*box, a);
        } else {
            box->SetMarker1(mrtxCpsM1);
            box->SetMarker2(mrtxCpsM2);
        }
        // Connected after the setters above, so building a tool does not run AxisChanged, which
        // reads Axes[0] to Axes[2] while some of them may still be null.
        t->OnChange = [this, a](TAxisControlToolEx*, TActxProperty prop) { AxisChanged(a, prop); };
        Axes[i] = t;
    }
}

TChartSeries* TCyfGearTab::SeriesOf(int axis) const {
    TChartSeries* const series[6] = {srGearTooth,  srGearAmp,   srGearDev,
                                     srCpsRpmIdle, srCpsRpmMax, srCpsEtalon};
    return axis >= 0 && axis < 6 ? series[axis] : nullptr;
}

// ---------------------------------------------------------------------------------------
// Axis tools

void TCyfGearTab::ShowAxisPopup(int axis, QPoint global) {
    // Callers pass the axis found from a click or a panel unchecked, so a number outside 0 to 5
    // opens nothing.
    if (axis < 0 || axis >= 6) return;
    TAxisControlToolEx* t = Axes[static_cast<std::size_t>(axis)];
    t->BringToTop();
    t->ShowBasicPopupMenu({global.x(), global.y()});
}

// Carries a tool's change over to the chart, the panels, the settings and the read-outs.
// ApplyState also calls it with axis -1 for a full refresh; that number skips the pairing of the
// two grids.
void TCyfGearTab::AxisChanged(int axis, int prop) {
    if (setting_) return;
    switch (prop) {
        case apGrid:
            // The amplitude and deviation rings are one grid.
            if (axis == 1 || axis == 2) {
                // Setting the partner's grid may raise its own change event; the flag makes that
                // nested call return at once instead of mirroring the switch back.
                setting_ = true;
                Axes[axis == 1 ? 2 : 1]->SetVisibleGrid(
                    Axes[static_cast<std::size_t>(axis)]->VisibleGrid());
                setting_ = false;
            }
            break;
        case apColor:
            UpdatePanelColors();
            break;
        default:
            break;
    }
    // The gear chart's own switches follow the tools.
    chGear->BottomAxis()->Grid.Visible = Axes[0]->VisibleGrid();
    chGear->LeftAxis()->Grid.Visible = Axes[2]->VisibleGrid();
    srGearTooth->CircleLabels = Axes[0]->VisibleLabel();
    chGear->LeftAxis()->Labels = Axes[2]->VisibleLabel();
    // With either the grid or the labels on, the circle is divided every 30 degrees, which makes
    // 12 steps; with both off the increment is 0.
    srGearTooth->AngleIncrement = Axes[0]->VisibleGrid() || Axes[0]->VisibleLabel() ? 30 : 0;
    CollectState();
    ChangeMarkerPos();
    chGear->Invalidate();
    chCps->Invalidate();
}

// Sets the value ranges from the current gear and reference curve, so it has to follow a change in
// either. Without usable points the picture axes and the scroll bar keep their former ranges.
void TCyfGearTab::FitAxes() {
    for (int a = 0; a < 3; ++a)
        Axes[static_cast<std::size_t>(a)]->SetMinMax(gear_.LeftMin, gear_.LeftMax);
    // The three pictures share one value range with a margin.
    double lo = kCyfInf, hi = -kCyfInf, x0 = kCyfInf, x1 = -kCyfInf;
    for (const TCyfSeries* s : {&gear_.Idle, &gear_.Max, &etalon_})
        for (std::size_t k = 0; k < s->Count(); ++k) {
            // A point counts only when both coordinates are finite; otherwise one NaN or infinite
            // value could spoil the shared range.
            if (!std::isfinite(s->Y[k]) || !std::isfinite(s->X[k])) continue;
            lo = std::min(lo, s->Y[k]);
            hi = std::max(hi, s->Y[k]);
            x0 = std::min(x0, s->X[k]);
            x1 = std::max(x1, s->X[k]);
        }
    if (hi > lo) {
        // Values from -2 to 8 give a margin of 0.5 and axes from -2.5 to 8.5. A flat curve has no
        // height to take a margin from and is skipped by the test above.
        const double m = (hi - lo) * 0.05;
        for (int a = 3; a < 6; ++a) Axes[static_cast<std::size_t>(a)]->SetMinMax(lo - m, hi + m);
    }
    // The picture's scroll bar in its data mode over the pictures' angles.
    if (x1 > x0) {
        TScrollBarModel& bar = cscbCps->Model();
        // The 1.0 is capped by the span itself: pictures covering just 0.4 pass 0.4, so this
        // argument cannot exceed the full span after it.
        bar.SetDataRange(false, x0, x1, std::min(1.0, x1 - x0), x1 - x0);
        // The view is set to the whole span, so a narrower view chosen earlier is not kept.
        bar.SetView(x0, x1);
    }
}

// ---------------------------------------------------------------------------------------
// Markers

void TCyfGearTab::GearBoxMoved(int i) {
    TBoxToolEx* box = i == 0 ? btxGear1 : btxGear2;
    const double dx = (box->LeftEx + box->Width / 2.0) - srGearTooth->CircleXCenter();
    const double dy = (box->TopEx + box->Height / 2.0) - srGearTooth->CircleYCenter();
    // At the exact centre there is no direction, so the marker keeps its last angle.
    if (dx == 0 && dy == 0) return;
    // The vx:: is needed: inside the class the plain name finds the member that takes an index and
    // hides the free function.
    gearAngle_[static_cast<std::size_t>(i)] = vx::GearMarkerAngle(dx, dy);
    ChangeMarkerPos(box);
}

// Any index other than 1 means the first marker. The angle is wrapped first, so 270 is stored as
// -90, and the box is passed as sender so that the picture's markers can follow.
void TCyfGearTab::SetGearMarkerAngle(int i, double angle) {
    gearAngle_[static_cast<std::size_t>(i == 1 ? 1 : 0)] = Wrap180(angle);
    ChangeMarkerPos(i == 1 ? btxGear2 : btxGear1);
    chGear->Invalidate();
}

// Synchronises the pairs first and writes the read-outs after, so the texts show the angles
// already carried over. A null sender moves no marker and just refreshes the texts.
void TCyfGearTab::ChangeMarkerPos(QObject* sender) {
    const bool synchro = settings_.Buttons.GearMarkerSynchro;
    if (!following_ && synchro) {
        // ChangeValue may call back here through the marker's OnChange. The nested call then skips
        // this block, and the outer call writes its read-outs last, when both markers have their
        // new values.
        following_ = true;
        if (sender == btxGear1 || sender == btxGear2) {
            // The picture markers follow the gear markers.
            mrtxCpsM1->ChangeValue(gearAngle_[0]);
            mrtxCpsM2->ChangeValue(gearAngle_[1]);
        } else if ((sender == mrtxCpsM1 || sender == mrtxCpsM2) && sync_.CpsMarkerChanged()) {
            // The picture's values may lie outside one turn, so they are wrapped before being
            // compared with the stored angles; an unchanged pair causes no redraw.
            const std::array<double, 2> now{Wrap180(mrtxCpsM1->Value()),
                                            Wrap180(mrtxCpsM2->Value())};
            if (now != gearAngle_) {
                gearAngle_ = now;
                chGear->Invalidate();
            }
        }
        following_ = false;
    }
    // The control panel reads the gear markers when they moved, else the picture's.
    const bool gear = sender == btxGear1 || sender == btxGear2;
    const double a1 = gear ? gearAngle_[0] : mrtxCpsM1->Value();
    const double a2 = gear ? gearAngle_[1] : mrtxCpsM2->Value();
    if (OnReadOut) OnReadOut(GearAngleReadOut(a1, a2));
    // The gear tools' marker boxes: tooth number, amplitude (the tables keep it in signal
    // units), deviation.
    const TGearValue what[3] = {TGearValue::Tooth, TGearValue::Amp, TGearValue::Dev};
    for (int a = 0; a < 3; ++a) {
        TAxisMarkerBox* box = Axes[static_cast<std::size_t>(a)]->MarkerBox();
        // Stays empty when the box is hidden or its series is off, and the three calls below then
        // clear the old texts. The values come from the gear angles, whichever marker moved.
        TGearReadOut r;
        if (Axes[static_cast<std::size_t>(a)]->VisibleMarkerBox() && SeriesOf(a)->Active())
            r = GearReadOut(gear_, gearAngle_[0], gearAngle_[1], what[a],
                            kDimensions[static_cast<std::size_t>(a)]);
        box->SetValueText(moMarker1, r.M1);
        box->SetValueText(moMarker2, r.M2);
        box->SetValueText(moMarker12, r.Diff);
    }
}

// ---------------------------------------------------------------------------------------
// The state in the settings

void TCyfGearTab::CollectState() {
    for (int a = 0; a < 6; ++a) {
        const TAxisControlToolEx* t = Axes[static_cast<std::size_t>(a)];
        TCyfGearAxisKeys& k = settings_.GearAxes[static_cast<std::size_t>(a)];
        k.VisibleGrid = t->VisibleGrid();
        k.VisibleLabel = t->VisibleLabel();
        k.VisibleMarkerBox = t->VisibleMarkerBox();
        k.SeriesWidth = t->SeriesWidth();
        // A default colour is stored as clNone, and ApplyState turns clNone back into the default,
        // so settings record only colours that differ.
        k.Color = t->Color() == kGearAxisColors[static_cast<std::size_t>(a)] ? clNone : t->Color();
        k.MarkerOptions = t->MarkerBox()->Options();
        CollectBoxPlace(*t->MarkerBox(), t->MarkerBox()->Placed, k.MarkerBox);
    }
}

// Loads all tools with setting_ raised, so their change events do nothing half way through, then
// makes one full refresh. That refresh runs CollectState, so clamped values end up in the settings
// too.
void TCyfGearTab::ApplyState() {
    setting_ = true;
    for (int a = 0; a < 6; ++a) {
        TAxisControlToolEx* t = Axes[static_cast<std::size_t>(a)];
        const TCyfGearAxisKeys& k = settings_.GearAxes[static_cast<std::size_t>(a)];
        t->SetVisibleGrid(k.VisibleGrid);
        t->SetVisibleLabel(k.VisibleLabel);
        t->SetVisibleMarkerBox(k.VisibleMarkerBox);
        // Clamped before the cast: a stored 256 would otherwise become 0 in eight bits, while here
        // it becomes 5.
        t->SetSeriesWidth(static_cast<std::uint8_t>(std::clamp(k.SeriesWidth, 1, 5)));
        t->SetColor(k.Color == clNone ? kGearAxisColors[static_cast<std::size_t>(a)] : k.Color);
        TAxisMarkerBox* box = t->MarkerBox();
        box->SetOptions(static_cast<TMarkerOptions>(k.MarkerOptions & kAllMarkerOptions));
        // The box's height follows its rows.
        box->SetWidth(std::clamp(k.MarkerBox.Width, 10, 400));
        if (ApplyBoxPlace(*box, k.MarkerBox)) {
            box->Placed = true;
        } else if (!box->Visible()) {
            // A hidden box without a stored place goes back to where it starts: beside its
            // axis on the picture chart, one under another at the gear chart's left.
            if (a < 3)
                PlaceGearToolBox(*box, a);
            else
                box->Placed = false;
        }
    }
    // The rings are one grid: the deviation's switch holds for both.
    Axes[1]->SetVisibleGrid(Axes[2]->VisibleGrid());
    // Must be cleared before the next call, because AxisChanged returns at once while it is set.
    setting_ = false;
    AxisChanged(-1, apPosition);
    ApplyBold();
    UpdatePanelColors();
}

// ---------------------------------------------------------------------------------------
// Legend panels

void TCyfGearTab::LayoutPanels() {
    QWidget* legend = Panels[0]->parentWidget();
    const auto cols = CyfColumns(legend->width(), 4);
    const int h = legend->height() / 2;
    for (int b = 0; b < kGearCheckCount; ++b) {
        QWidget* p = Panels[static_cast<std::size_t>(b)];
        const auto& c = cols[static_cast<std::size_t>(b % 4)];
        p->setGeometry(c.first, (b / 4) * h, c.second - c.first, h);
        // The check box centred in its panel.
        QCheckBox* box = Boxes[static_cast<std::size_t>(b)];
        // The size is limited to the panel's, so the centring offsets below cannot turn negative.
        const int w = std::min(p->width(), box->sizeHint().width());
        const int bh = std::min(p->height(), box->sizeHint().height());
        box->setGeometry((p->width() - w) / 2, (p->height() - bh) / 2, w, bh);
    }
}

void TCyfGearTab::UpdatePanelColors() {
    for (int b = 0; b < kGearCheckCount; ++b) {
        const TColor c = Axes[static_cast<std::size_t>(GearPanelAxis(b))]->Color();
        const TColor text = CyfTextColor(c);
        PaintLegendPanel(Panels[static_cast<std::size_t>(b)], Boxes[static_cast<std::size_t>(b)], c,
                         text);
    }
}

void TCyfGearTab::ApplyBold() {
    for (int b = 0; b < kGearCheckCount; ++b) {
        const int a = GearPanelAxis(b);
        QFont f = Boxes[static_cast<std::size_t>(b)]->font();
        // The tooth marks' panel and those of axis 0 stay in normal type whatever bold_ holds.
        f.setBold(a > 0 && b != gcCpsTooth && bold_[static_cast<std::size_t>(a)]);
        Boxes[static_cast<std::size_t>(b)]->setFont(f);
    }
    chGear->Invalidate();
    chCps->Invalidate();
}

void TCyfGearTab::BuildLegendMouse() {
    // The picture curves go to the top of their chart; the gear chart keeps its order.
    legendMouse_.ToTop = [this](int b) {
        const int axis = GearPanelAxis(b);
        // The drawing order of the gear chart is left alone by skipping axes below 3.
        if (axis >= 3) Axes[static_cast<std::size_t>(axis)]->BringToTop();
    };
    legendMouse_.Bold = [this](int b) { PanelDblClick(b); };
    legendMouse_.Popup = [this](int b, const QPoint& g) { ShowAxisPopup(GearPanelAxis(b), g); };
}

void TCyfGearTab::PanelDblClick(int box) {
    // The old flags are kept to find what the double click changed. Only those series get a new
    // width, so one set to 4 through its popup keeps it when another panel is clicked.
    const std::array<bool, 6> was = bold_;
    GearPanelDblClick(bold_, box);
    // A series made bold or normal: its line 2 or 1 pixels wide.
    for (int a = 1; a < 6; ++a)
        if (bold_[static_cast<std::size_t>(a)] != was[static_cast<std::size_t>(a)])
            Axes[static_cast<std::size_t>(a)]->SetSeriesWidth(
                bold_[static_cast<std::size_t>(a)] ? 2 : 1);
    ApplyBold();
}

bool TCyfGearTab::eventFilter(QObject* watched, QEvent* event) {
    // Events can arrive before the panels exist, hence the null test. Returning false lets the
    // legend widget handle its own resize as well.
    if (event->type() == QEvent::Resize && Panels[0] != nullptr &&
        watched == Panels[0]->parentWidget()) {
        LayoutPanels();
        return false;
    }
    // The property holds the panel's number; a watched object without it is left to the base
    // class.
    const QVariant tag = watched->property("gearBox");
    if (!tag.isValid()) return QWidget::eventFilter(watched, event);
    if (LegendPanelMouse(event, tag.toInt(), legendMouse_)) return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx
