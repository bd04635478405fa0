/*
 * Runs the ruler as the head of a group made up of its satellite boxes and its points, either of
 * which may be null in their lists. Changes of visibility, chart and stacking order are passed on
 * to the group while the chart's repaints are held back. The ruler shows a satellite only when it
 * is visible itself and the slot's visibleBox_ flag is set. Mouse input leaves DragMode and
 * dragShift_ behind, and DoBeforeDraw reads them to lay out the band before it is painted.
 */
#include "charts/tools/RulerToolEx.h"

#include <QWidget>
#include <algorithm>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/RulerImageBox.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "charts/tools/RulerTableBox.h"

namespace vx {

namespace {

// Holds a chart list's repaints back by plain assignment, so that neither switching off
// nor back on repaints; what was asked for meanwhile is dropped.
class TQuietList {
public:
    // Guards can nest, each putting back the values it found. Without a chart or a list they do
    // nothing.
    explicit TQuietList(TChart* chart) : list_(chart ? TChartToolsEx::Find(*chart) : nullptr) {
        if (!list_) return;
        was_ = list_->AutoRepaint;
        pending_ = list_->RepaintPending;
        list_->AutoRepaint = false;
    }
    ~TQuietList() {
        if (!list_) return;
        list_->AutoRepaint = was_;
        list_->RepaintPending = pending_;
    }
    TQuietList(const TQuietList&) = delete;
    TQuietList& operator=(const TQuietList&) = delete;

private:
    TChartToolsEx* list_;
    bool was_ = true;
    bool pending_ = false;
};

}  // namespace

TRulerToolEx::TRulerToolEx(QObject* owner) : TCustomBoxToolEx(owner) {
    Height = 17;
    Width = 60;
    Constraints = {60, 17, 0, 30};
    SnapToRect = false;
    SetBgVisible(false);
    SetRectVisible(false);
    SetRectColor(clBlack);
    SetSatellite(rsMarkerBox, new TRulerMarkerBox(this));
    SetSatellite(rsTableBox, new TRulerTableBox(this));
    SetSatellite(rsPhaseBox, new TRulerPhaseBox(this));
    SetSatellite(rsImageBox, new TRulerImageBox(this));
}

TRulerToolEx::~TRulerToolEx() {
    AutotuneValues.clear();
    AutotunePositions.clear();
    // Points and satellites are children of the ruler and go with it.
}

// ---- Colours ----

void TRulerToolEx::SetLabelColor(TColor value) {
    if (value == labelColor_) return;
    labelColor_ = value;
    Changed();
}

void TRulerToolEx::SetTickColor(TColor value) {
    if (value == tickColor_) return;
    tickColor_ = value;
    Changed();
}

// ---- Mapping ----

const TChartAxis* TRulerToolEx::MappingAxis() const {
    const TChart* c = ParentChart();
    const TChartAxis* a = c ? c->BottomAxis() : nullptr;
    // An empty range cannot be mapped to pixels; DoBeforeDraw takes the null as a sign to leave
    // the band as it is.
    if (!a || a->Minimum() == a->Maximum()) return nullptr;
    return a;
}

double TRulerToolEx::PixelToPos(int px) const {
    const TChart* c = ParentChart();
    // Without a chart a default map stands in, so the four conversions still return a number.
    return PixelToPos(c ? c->BottomAxis()->Map() : TAxisMap{}, px);
}

int TRulerToolEx::PosToPixel(double p) const {
    const TChart* c = ParentChart();
    return PosToPixel(c ? c->BottomAxis()->Map() : TAxisMap{}, p);
}

double TRulerToolEx::PixelToValue(int px) const {
    const TChart* c = ParentChart();
    return PixelToValue(c ? c->BottomAxis()->Map() : TAxisMap{}, px);
}

int TRulerToolEx::ValueToPixel(double v) const {
    const TChart* c = ParentChart();
    return ValueToPixel(c ? c->BottomAxis()->Map() : TAxisMap{}, v);
}

// ---- Satellites ----

void TRulerToolEx::SetSatellite(TRulerSatellite slot, TCustomBoxToolEx* box) {
    // Passing the box already in the slot must stop here, or the next line would delete it.
    if (satellites_[slot] == box) return;
    delete satellites_[slot].data();
    satellites_[slot] = box;
    if (!box) return;
    // The ruler becomes the owner. The box gets its enabled state and visibility before it joins
    // the chart, so it does not arrive there in the wrong state.
    box->setParent(this);
    box->Enabled = Enabled;
    TQuietList quiet(ParentChart());
    ShowSatellite(*box, Visible() && visibleBox_[slot]);
    box->SetParentChart(ParentChart());
}

void TRulerToolEx::SetVisibleSatellite(TRulerSatellite slot, bool value) {
    if (value == visibleBox_[slot]) return;
    // The flag is kept even with the ruler hidden or the slot empty; SetVisible and SetSatellite
    // apply it later.
    visibleBox_[slot] = value;
    TCustomBoxToolEx* box = satellites_[slot];
    if (!box) return;
    ShowSatellite(*box, Visible() && value);
    if (value) box->BringToTop();
}

void TRulerToolEx::ShowSatellite(TCustomBoxToolEx& box, bool value) {
    // The earlier value is put back instead of false, so a nested call does not clear the flag for
    // the outer one.
    const bool was = InShowSatellite;
    InShowSatellite = true;
    box.SetVisible(value);
    InShowSatellite = was;
}

void TRulerToolEx::SatelliteBringToTop(TCustomBoxToolEx* box, bool& cancel) {
    // Requests made while BringGroupToTop runs are let through, or raising a satellite would start
    // the group again. Any other request is cancelled and replaced by raising the whole group with
    // box as the asker.
    if (InBringToTop) return;
    cancel = true;
    BringGroupToTop(box);
}

void TRulerToolEx::BringToTop() {
    BringGroupToTop(nullptr);
}

void TRulerToolEx::BringGroupToTop(TCustomBoxToolEx* asker) {
    TChartToolsEx* list = Tools();
    if (!list) return;
    InBringToTop = true;
    const bool autoRepaint = list->AutoRepaint;
    list->SetAutoRepaint(false);
    // From the last point to the first: the first point ends topmost among the points.
    for (auto it = Points.rbegin(); it != Points.rend(); ++it)
        if (*it) (*it)->BringToTop();
    // The satellites keep their order among themselves; the asker goes above the others.
    struct TEntry {
        int Index;
        TCustomBoxToolEx* Box;
    };
    std::array<TEntry, RulerSatelliteCount> boxes{};
    for (int i = 0; i < RulerSatelliteCount; ++i) {
        TCustomBoxToolEx* b = satellites_[i];
        // A lower index is nearer the top. The asker gets -1, sorts to the front and, as boxes are
        // raised from the back, comes last among the satellites. Indexes 4, 2, 7, 5 with the asker
        // at 7 sort to -1, 2, 4, 5 and are raised as 5, 4, 2, asker.
        boxes[i] = {b == asker ? -1 : list->IndexOf(b), b};
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < RulerSatelliteCount; ++i)
            if (boxes[i].Index > boxes[i + 1].Index) {
                std::swap(boxes[i], boxes[i + 1]);
                swapped = true;
            }
    }
    for (int i = RulerSatelliteCount - 1; i >= 0; --i)
        if (boxes[i].Box) boxes[i].Box->BringToTop();
    // The base version puts the ruler itself above its group; the ruler's own BringToTop would
    // call this method again.
    TCustomBoxToolEx::BringToTop();
    // Switched back on only if it was on at entry, so a hold set by a caller stays in force.
    if (autoRepaint) list->SetAutoRepaint(true);
    InBringToTop = false;
}

// ---- Points ----

void TRulerToolEx::AddPoint(TRulerPoint* point) {
    if (!point) return;
    point->setParent(this);
    Points.emplace_back(point);
    // Settled before the chart is attached, so a point added to a hidden ruler does not show up
    // there.
    point->SetVisible(Visible() && enabledPoints_);
    point->SetParentChart(ParentChart());
}

void TRulerToolEx::ClearPoints(bool repaint) {
    // Points deleted elsewhere leave null entries; if nothing else is in the list, the repaint
    // state is not touched.
    Points.erase(std::remove(Points.begin(), Points.end(), nullptr), Points.end());
    if (Points.empty()) return;
    TChartToolsEx* list = Tools();
    const bool autoRepaint = list ? list->AutoRepaint : true;
    if (list) list->SetAutoRepaint(false);
    std::vector<QPointer<TRulerPoint>> points;
    // The list is emptied before the deletes, so code that looks at Points while they run finds
    // none that is half gone.
    points.swap(Points);
    for (auto& p : points) delete p.data();
    if (!list) return;
    if (repaint) {
        if (autoRepaint) list->SetAutoRepaint(true);
    } else {
        // The requests of the freed points are dropped.
        list->AutoRepaint = autoRepaint;
        list->RepaintPending = false;
    }
}

void TRulerToolEx::SetEnabledPoints(bool value) {
    if (value == enabledPoints_) return;
    enabledPoints_ = value;
    TChartToolsEx* list = Tools();
    const bool autoRepaint = list ? list->AutoRepaint : true;
    if (list) list->SetAutoRepaint(false);
    for (auto& p : Points)
        if (p) p->SetVisible(value);
    if (list && autoRepaint) list->SetAutoRepaint(true);
}

// ---- Tool and box ----

void TRulerToolEx::SetParentChart(TChart* value) {
    // The group leaves the old chart while ParentChart() still names it and joins the new one
    // after the base class has switched. Each hold covers the list of its own chart; the base call
    // lies between them, so a repaint it asks for is not dropped.
    if (TChart* old = ParentChart()) {
        TQuietList quiet(old);
        for (auto& b : satellites_)
            if (b) b->SetParentChart(nullptr);
        for (auto& p : Points)
            if (p) p->SetParentChart(nullptr);
    }
    TCustomBoxToolEx::SetParentChart(value);
    if (value) {
        TQuietList quiet(value);
        for (auto& b : satellites_)
            if (b) b->SetParentChart(value);
        for (auto& p : Points)
            if (p) p->SetParentChart(value);
    }
}

void TRulerToolEx::SetVisible(bool value) {
    if (value == Visible()) return;
    {
        // The inner scope ends the hold before the base call, so a repaint asked for there
        // survives. Visible() still gives the old state here, hence value in the conditions.
        // OnVisibleChange comes last, when the whole group has changed.
        TQuietList quiet(ParentChart());
        for (int i = 0; i < RulerSatelliteCount; ++i)
            if (satellites_[i]) ShowSatellite(*satellites_[i], value && visibleBox_[i]);
        for (auto& p : Points)
            if (p) p->SetVisible(value && enabledPoints_);
    }
    TCustomBoxToolEx::SetVisible(value);
    if (OnVisibleChange) OnVisibleChange(this);
}

void TRulerToolEx::SetEnabled(bool value) {
    Enabled = value;
    // Only the satellites mirror the flag; the points are left as they are.
    for (auto& b : satellites_)
        if (b) b->Enabled = value;
}

void TRulerToolEx::BgChanged(bool) {
    TCustomBoxToolEx::BgChanged(true);
}

void TRulerToolEx::RectChanged(bool) {
    TCustomBoxToolEx::RectChanged(true);
}

void TRulerToolEx::SaveDefaults() {
    TScaleDefaults& d = defaults_;
    d.Minimum = Minimum();
    d.Maximum = Maximum();
    d.Format = Format();
    d.Scale = Scale();
    d.Dimension = Dimension();
    d.CylinderStep = CylinderStep;
    d.LabelColor = labelColor_;
    d.TickColor = tickColor_;
    d.GuideColor = guideColor_;
    d.VisibleBox = visibleBox_;
    d.EnabledPoints = enabledPoints_;
    TCustomBoxToolEx::SaveDefaults();
}

void TRulerToolEx::RestoreDefaults() {
    TChartToolsEx* list = Tools();
    const bool autoRepaint = list ? list->AutoRepaint : true;
    if (list) list->SetAutoRepaint(false);
    const TScaleDefaults& d = defaults_;
    // Values go back through the setters to keep their side effects, and the hold stops them from
    // repainting one by one.
    SetRange(d.Minimum, d.Maximum);
    SetFormat(d.Format);
    SetScale(d.Scale);
    SetDimension(d.Dimension);
    CylinderStep = d.CylinderStep;
    SetLabelColor(d.LabelColor);
    SetTickColor(d.TickColor);
    SetGuideColor(d.GuideColor);
    for (int i = 0; i < RulerSatelliteCount; ++i)
        SetVisibleSatellite(static_cast<TRulerSatellite>(i), d.VisibleBox[i]);
    SetEnabledPoints(d.EnabledPoints);
    // Drops the step of the previous paint, so that it does not steer the first fit after the
    // restore.
    LabelStep = 0;
    TCustomBoxToolEx::RestoreDefaults();
    if (list && autoRepaint) list->SetAutoRepaint(true);
}

void TRulerToolEx::DoBounding(TRect& rect) {
    // Has to run first, since its left and right are replaced below; top and bottom stay as it
    // leaves them.
    TCustomBoxToolEx::DoBounding(rect);
    if (const TChart* c = ParentChart()) {
        // A drag cannot take the band beyond the signal.
        const TAxisMap axis = c->BottomAxis()->Map();
        rect.Left = axis.ToPixel(SigMin());
        rect.Right = axis.ToPixel(SigMax());
    }
}

void TRulerToolEx::DoMoveEnd(TShiftState shift, int x, int y) {
    TCustomBoxToolEx::DoMoveEnd(shift, x, y);
    // Cleared before the repaint: FollowRuler treats a ruler in a drag as possibly leaving and may
    // let go of the boxes beside it.
    DragMode = dmNone;
    Repaint();
}

void TRulerToolEx::DoSizeEnd() {
    TCustomBoxToolEx::DoSizeEnd();
    DragMode = dmNone;
    Repaint();
}

void TRulerToolEx::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    // The click counts as handled even without a chart, when no menu can be placed.
    handled = true;
    TChart* c = ParentChart();
    if (!c) return;
    const QPoint screen = c->mapToGlobal(QPoint(x, y));
    ShowRulerMenu({screen.x(), screen.y()});
}

void TRulerToolEx::ShowSatelliteMenu(TCustomBoxToolEx* satellite, TPoint screen) {
    TCustomBoxToolEx* const was = MenuSatellite;
    // Names the box only while ShowRulerMenu runs; the earlier value returns afterwards.
    MenuSatellite = satellite;
    ShowRulerMenu(screen);
    MenuSatellite = was;
}

void TRulerToolEx::DblClickOutside(TShiftState shift, int x, int y, bool& handled) {
    // The early returns leave handled untouched, so a double click that makes no point is not
    // claimed here.
    if (!enabledPoints_ || (shift & (ssAlt | ssCtrl))) return;
    TChart* c = ParentChart();
    if (!c) return;
    for (const auto& p : Points)
        if (p && p->HitTest(x, y)) return;
    const TRect plot = c->ChartRect();
    if (x < plot.Left || x > plot.Right || y < plot.Top || y > plot.Bottom) return;
    TRulerPoint* p = NewPoint();
    p->setParent(this);
    Points.emplace_back(p);
    // Centred on the click: at x 200 a point 20 wide gets Left 190.
    p->Left = x - p->Width / 2;
    p->Top = y - p->Height / 2;
    p->ApplyDefaults(PointDefaults);
    p->RulerValue = PixelToValue(x);
    if (p->Axis && p->Axis->Axis()) p->AxisValue = p->Axis->Axis()->CalcPosPoint(y);
    // enabledPoints_ was tested at the top, so this amounts to the condition in AddPoint. The
    // chart is attached last, once place and values are set.
    p->SetVisible(Visible());
    p->SetParentChart(c);
    handled = true;
}

void TRulerToolEx::DoHint(std::string& text, bool& handled) {
    // Filled in before the base call, which receives the text and can still change it.
    text = RulerHintText;
    handled = true;
    TCustomBoxToolEx::DoHint(text, handled);
}

void TRulerToolEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
                              int x, int y, int wheelDelta, bool& handled) {
    // Stored before the base class handles the event, so a paint during the drag finds the current
    // Ctrl state. Other kinds of event leave it as it was.
    if (kind == tmeMove || kind == tmeDown) dragShift_ = shift;
    TCustomBoxToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
}

void TRulerToolEx::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    TCustomBoxToolEx::DoBeforeDraw(canvas, rect);
    const TChartAxis* axis = MappingAxis();
    if (!axis) return;
    TRulerDragState drag;
    // The drag state is filled in, and handed to LayoutBand, only while a drag is running; at
    // other times LayoutBand gets null.
    if (Dragging()) {
        drag.Sizing = DragMode == dmSize;
        drag.Edges = DragEdges;
        drag.Ctrl = (dragShift_ & ssCtrl) != 0;
        drag.PrevLeft = PrevBoxRect.Left;
        drag.PrevRight = PrevBoxRect.Right;
    }
    int left = BoxRect.Left;
    int right = BoxRect.Right;
    LayoutBand(axis->Map(), left, right, Dragging() ? &drag : nullptr);
    // The result goes into BoxRect as well as LeftEx and Width, which have to agree. FollowRuler
    // aligns the satellites by BoxRect, so they depend on this step too.
    BoxRect.Left = left;
    BoxRect.Right = right;
    LeftEx = left;
    Width = right - left;
}

}  // namespace vx
