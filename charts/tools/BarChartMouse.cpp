// The bar's chart mouse: facts about the point for the pure step, the actions carried out,
// the wheel, the focus and the zoom history.
#include "charts/tools/BarChartMouse.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"

namespace vx {

namespace {
constexpr std::size_t kZoomHistoryMax = 10;
}  // namespace

void TBarChartMouse::AttachBar(TScrollBarModel& model, TScrollBarBinding& binding) {
    // Releases the hook of an earlier binding first; its callbacks would otherwise go on calling
    // this object.
    DetachBar();
    model_ = &model;
    binding_ = &binding;
    RegisterBarCursors();
    // Set anew on each attach, so a Beep of one's own must be assigned after AttachBar.
    Beep = [] { QApplication::beep(); };
    TEventToolEx& hook = binding_->Hook();
    // The callbacks capture this, so the bar must be detached before it is destroyed if the hook
    // lives on. Model and binding are held as plain pointers and must stay alive until DetachBar.
    hook.OnMouseEvent = [this](TEventToolEx*, TToolMouseEventKind kind, TMouseButton button,
                               TShiftState shift, int x, int y, int wheelDelta, bool& handled) {
        MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
    };
    hook.OnGetHint = [this](TEventToolEx*, int x, int y, std::string& text, bool& handled) {
        GetHint(x, y, text, handled);
    };
    hook.OnChartEvent = [this](TEventToolEx*, TToolChartEventKind kind, const TChartEventObj& obj) {
        ChartEvent(kind, obj);
    };
    hook.OnDraw = [this](TChart& chart, TCanvas& canvas) { PaintChart(chart, canvas); };
}

void TBarChartMouse::DetachBar() {
    if (!binding_) return;
    // Done while binding_ and model_ are still set, so a zoom rectangle in progress is cleared
    // from the chart before the connection goes.
    RestoreChartImage();
    TEventToolEx& hook = binding_->Hook();
    hook.OnMouseEvent = nullptr;
    hook.OnGetHint = nullptr;
    hook.OnChartEvent = nullptr;
    hook.OnDraw = nullptr;
    binding_ = nullptr;
    model_ = nullptr;
}

// ---- Facts about a point ----

double TBarChartMouse::ValueAt(int x) const {
    // The NaN returned without a chart fails the range tests in Facts, so such a point counts as
    // outside the data.
    return Chart() ? Chart()->BottomAxis()->CalcPosPoint(x) : kBarNaN;
}

double TBarChartMouse::ValueAtClamped(int x) const {
    if (!Chart()) return kBarNaN;
    const TRect plot = Chart()->ChartRect();
    // Holds a drag that leaves the plot at its edge: with a plot from 50 to 450, x = 500 reads the
    // value at 450. The inner max keeps the bounds in order for an empty plot, as std::clamp
    // requires.
    return ValueAt(std::clamp(x, plot.Left, std::max(plot.Left, plot.Right)));
}

bool TBarChartMouse::OnAxisArea(int x, int y) const {
    TChart* c = Chart();
    if (!c) return false;
    const TChartAxis* a = c->BottomAxis();
    // A start or axis position of 0 is taken as no axis to hit.
    if (a->IStartPos() == 0 || a->PosAxis() == 0) return false;
    // The area covers the whole chart width from the axis line down, so points beside the ends of
    // the axis count too.
    return TRect{0, a->PosAxis(), c->width(), c->height()}.Contains({x, y});
}

bool TBarChartMouse::InPlot(int x, int y) const {
    return Chart() && Chart()->ChartRect().Contains({x, y});
}

bool TBarChartMouse::SelectionUsable() const {
    // Needs an attached bar, since binding_ is used unchecked; MouseEvent ensures that by testing
    // model_, which is set and cleared together with it.
    return binding_->Selected() && binding_->Selected()->Enabled;
}

bool TBarChartMouse::MarkersUsable() const {
    // One marker alone counts as none, because the marker gestures in Carry use both without a
    // further test.
    return Marker1 && Marker2 && Marker1->Enabled && Marker2->Enabled;
}

TCursor TBarChartMouse::HollowCrossCursor(int x, int y) const {
    if (!Chart() || !hollowCross_) return crDefault;
    return viewfinder_ && InPlot(x, y) ? crHollowNone : crHollowCross;
}

TPoint TBarChartMouse::ScreenPoint(int x, int y) const {
    const QPoint p = Chart() ? Chart()->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    return {p.x(), p.y()};
}

TPoint TBarChartMouse::CursorInChart() const {
    return Chart() ? Chart()->CursorPos() : TPoint{0, 0};
}

TBarMouseInput TBarChartMouse::Facts(TToolMouseEventKind kind, TMouseButton button,
                                     TShiftState shift, int x, int y, bool handled) const {
    // Gathers all that BarMouseStep is given besides the gesture state, so the decision is made on
    // plain values and nothing is changed here.
    TBarMouseInput in;
    in.Kind = kind;
    in.Button = button;
    in.Shift = shift;
    in.X = x;
    in.Handled = handled;
    // Without the chart's tools object HoldTime keeps the default of TBarMouseInput.
    if (TChart* c = Chart())
        if (auto* tools = TChartToolsEx::Find(*c)) in.HoldTime = tools->HoldTime;
    in.OnMarker = model_->PreTrigOn && preTrigRect_.Contains({x, y});
    in.OnAxis = OnAxisArea(x, y);
    in.InPlot = InPlot(x, y);
    const auto inData = [this](double v) { return v >= model_->DataMin && v <= model_->DataMax; };
    in.ValueInData = inData(ValueAt(x));
    // PressX is still that of the state before this event, because MouseEvent stores the new one
    // only after the step. Its value is read on the present axis, not the one at the time of the
    // press.
    in.PressValueInData = inData(ValueAt(PressX));
    in.HollowCursor = HollowCrossCursor(x, y);
    const TEnabledControlComponents ec = model_->EnabledControls;
    in.DataMode = model_->DataMode;
    in.ScrollEnabled = ec.Has(ecScrollBar);
    in.ZoomEnabled = ec.Has(ecZoomButton);
    in.ZoomInEnabled = ec.Has(ecZoomButtonIn);
    in.ZoomOutEnabled = ec.Has(ecZoomButtonOut);
    // The default length is of use only when it is known and the zoom isn't already at its index.
    in.DefaultLenUsable =
        model_->ZoomIndex != model_->ZoomDefIndex && !std::isnan(model_->AxisLenDef);
    in.SelectionUsable = SelectionUsable();
    in.MarkersUsable = MarkersUsable();
    in.GridMenu = model_->EnabledGridPopupMenu();
    in.PopupMenu = model_->EnabledPopupMenu;
    in.FreeZoom = ChartFreeZoomX;
    in.HoldM1 = ChartHoldTimeM1;
    in.HoldM2 = ChartHoldTimeM2;
    in.HoldSel = ChartHoldTimeSel;
    return in;
}

// ---- Dispatch ----

void TBarChartMouse::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
                                int x, int y, int wheelDelta, bool& handled) {
    // An unset BarEnabled counts as enabled.
    if (!model_ || (BarEnabled && !BarEnabled())) return;
    if (kind == tmeWheel) {
        // The system sends the wheel to the widget under the pointer; it belongs to the bar
        // that has the focus.
        if (auto* bar = dynamic_cast<TBarChartMouse*>(QApplication::focusWidget())) {
            TPoint p{0, 0};
            if (TChart* c = bar->Chart()) {
                // Wheel positions are screen coordinates, unlike those of the other events, and
                // are converted for the chart of the focused bar, which need not be this one.
                const QPoint q = c->mapFromGlobal(QPoint(x, y));
                p = {q.x(), q.y()};
            }
            bar->Wheel(wheelDelta, shift, p);
            // Marked as handled whenever a bar has the focus, even if its Wheel then ignores the
            // turn; with no such bar the event is left to others.
            handled = true;
        }
        return;
    }
    if (model_->EnabledActionChart && Chart()) {
        // The old state is kept because the step may already have ended the gesture: on release,
        // AxisDragStep and Carry still need to know which action it was.
        const TBarMouseState before{MouseAction, PressX, LastX};
        const TBarMouseOutput out = BarMouseStep(before, Facts(kind, button, shift, x, y, handled));
        // The new state is stored before the actions run, so Carry reads PressX from it; the step
        // must therefore keep PressX for a gesture it finishes.
        MouseAction = out.State.Action;
        PressX = out.State.PressX;
        LastX = out.State.LastX;
        if (out.Drag != 0 || out.Has(TBarDo::AxisDrag))
            AxisDragStep(out.Drag, before.Action == bgAxisDragFast, shift);
        // Only remembers the shape; it must come before Carry, whose ShowCursor action puts it on
        // the chart.
        if (out.Cursor != crKeep) SetChartCursor(out.Cursor);
        Carry(out, before.Action, x, y);
    }
    // Runs even when chart actions are disabled, so a click still picks the bar that gets the
    // wheel. Moves don't take the focus.
    if ((kind == tmeDown || kind == tmeUp || kind == tmeClick) && TakeBarFocus) TakeBarFocus();
}

void TBarChartMouse::SetChartCursor(TCursor c) {
    cursor_ = c;
}

void TBarChartMouse::ShowCursorNow() {
    if (TChart* c = Chart()) SetControlCursor(*c, cursor_);
}

void TBarChartMouse::AxisDragStep(int d, bool fast, TShiftState shift) {
    TChart* c = Chart();
    if (!c || !model_->EnabledControls.Has(ecScrollBar)) return;
    // When the page fills the whole scroll range there is nothing to drag.
    if (model_->ScrollState().PageSize >= kBarScrollMax || model_->NormLen > 1) return;
    const TChartAxis* a = c->BottomAxis();
    const double s = BarAxisDragScroll(a->Minimum(), a->Maximum(), a->IStartPos(), a->IEndPos(),
                                       model_->DataMin, model_->DataMax, d, fast);
    if (s == 0) return;
    // Cleared first so that after ScrollBy the flag tells about this scroll and not an earlier
    // change.
    model_->ChartDirty = false;
    model_->ScrollBy(s);
    if (MarkersUsable() && model_->ChartDirty && (shift & ssShift)) {
        // Only a Shift drag that left the chart dirty sets up the markers again; a drag that moved
        // nothing leaves them as they are.
        for (TMarkerToolEx* m : {Marker1, Marker2}) {
            m->InitPos = mipValue;
            m->InitPending = 1;
        }
    }
}

void TBarChartMouse::Carry(const TBarMouseOutput& out, std::uint8_t before, int x, int y) {
    // Not tested for null below: MouseEvent calls Carry only when there is a chart.
    TChart* c = Chart();
    TSelectedToolEx* sel = binding_->Selected();
    for (TBarDo d : out.Do) {
        switch (d) {
            case TBarDo::SetPreTrigger: {
                const double v = ValueAtClamped(x);
                // In data mode the pre-trigger is the distance from the data start: v = 5 with
                // DataMin 2 gives 3. Otherwise v is an offset to the present one: v = -0.25 with
                // PreTrigger 1 gives 0.75.
                model_->SetPreTrigger(model_->DataMode ? v - model_->DataMin
                                                       : v + model_->PreTrigger);
                break;
            }
            case TBarDo::AxisDrag:
                break;  // done above, before the cursor
            case TBarDo::SelectFrom:
            case TBarDo::SelectFromQuiet:
                if (sel) sel->SetSelectionPx(PressX, x);
                // The quiet form sets the same selection but leaves out this repaint.
                if (d == TBarDo::SelectFrom) c->RepaintToolLayer(true);
                break;
            case TBarDo::RemoveSelection:
                if (sel) sel->SetSelected(false);
                break;
            case TBarDo::StartRect:
                // The tools hear of the rubber band before the image is captured, so their
                // reaction comes first.
                if (auto* tools = TChartToolsEx::Find(*c)) tools->ChartEvent(tceRubberBand, {}, 0);
                CaptureChartImage();
                DrawZoomRect(nullptr, x);
                break;
            case TBarDo::DrawRect:
                DrawZoomRect(nullptr, x);
                break;
            case TBarDo::MarkersStart:
                // The first marker goes to the press point as it is; the second follows the
                // pointer and is held inside the plot.
                Marker1->ChangeValue(ValueAt(PressX));
                Marker2->ChangeValue(ValueAtClamped(x));
                break;
            case TBarDo::Marker1AtX:
                Marker1->ChangeValue(ValueAtClamped(x));
                break;
            case TBarDo::Marker2AtX:
                Marker2->ChangeValue(ValueAtClamped(x));
                break;
            case TBarDo::OpenGridMenu:
                if (OnOpenGridPopup) OnOpenGridPopup(ScreenPoint(x, y));
                break;
            case TBarDo::OpenChartPopup:
                if (OnOpenChartPopup) OnOpenChartPopup(ScreenPoint(x, y));
                break;
            case TBarDo::ZoomBack:
                ZoomBack();
                break;
            case TBarDo::ZoomInAt:
            case TBarDo::ZoomOutAt:
            case TBarDo::ZoomDefaultAt:
                // The view must be stored before the zoom changes it, or ZoomBack would have the
                // new view to return to.
                PushZoomHistory();
                ZoomAt(d == TBarDo::ZoomInAt ? 0 : d == TBarDo::ZoomOutAt ? 1 : 2, x);
                break;
            case TBarDo::ApplyRect: {
                PushZoomHistory();
                const TRect plot = c->ChartRect();
                const int xx = std::clamp(x, plot.Left, std::max(plot.Left, plot.Right));
                // Both ends and the span are read before the model changes, as the zoom moves the
                // axis they are measured on. A drag to the left passes them in reverse order.
                const double u = ValueAt(PressX), w = ValueAt(xx);
                const TChartAxis* a = c->BottomAxis();
                const double span = a->Maximum() - a->Minimum();
                RestoreChartImage();
                // MouseAction already holds the new state, so only before can tell a zoom-out
                // rectangle from a zoom-in one.
                BarApplyZoomRect(*model_, u, w, before == bgZoomOutRect, span);
                break;
            }
            case TBarDo::FollowViewfinder:
                FollowViewfinder({x, y});
                break;
            case TBarDo::ShowCursor:
                ShowCursorNow();
                break;
            case TBarDo::CaptureMouse:
            case TBarDo::ReleaseMouse:
                // The window system keeps the pointer with the chart while a button is down
                // and gives it back with the last button; a gesture never outlives that.
                break;
        }
    }
}

// ---- Zoom ----

void TBarChartMouse::ZoomAt(int kind, int x) {
    if (!Chart() || !model_) return;
    const TChartAxis* a = Chart()->BottomAxis();
    // A point beside the plot zooms about the nearer end of the axis: on an axis from 10 to 20 a
    // value of 23 becomes 20.
    const double v = std::clamp(ValueAt(x), a->Minimum(), a->Maximum());
    BarZoomAt(*model_, kind, v, a->Minimum(), a->Maximum());
}

void TBarChartMouse::PushZoomHistory(double min, double max) {
    if (!model_) return;
    BarPushZoomHistory(*model_, min, max);
}

void TBarChartMouse::ZoomBack() {
    // Beeps when BarZoomBack returns false; without a model it stays silent.
    if (model_ && !BarZoomBack(*model_) && Beep) Beep();
}

// ---- Wheel and focus ----

void TBarChartMouse::Wheel(int delta, TShiftState shift, TPoint cursor) {
    // MouseEvent may call this on another bar than the one that got the event, so the model is
    // tested again here.
    if (!model_) return;
    if (!model_->EnabledActionChart || !model_->DataMode ||
        !model_->EnabledControls.Has(ecScrollBar))
        return;
    if (delta == 0) return;
    const TEnabledControlComponents ec = model_->EnabledControls;
    if (shift & ssShift) {
        // Shift reserves the wheel for zooming: if a gesture is running, zooming is disabled or
        // the pointer is off the plot, nothing happens and it doesn't fall back to scrolling.
        if (MouseAction != bgNone || !ec.Has(ecZoomButton) || !InPlot(cursor.X, cursor.Y)) return;
        // Zooms straight away, without the PushZoomHistory call that Carry makes before its zooms.
        if (delta < 0 && ec.Has(ecZoomButtonOut)) ZoomAt(1, cursor.X);
        if (delta > 0 && ec.Has(ecZoomButtonIn)) ZoomAt(0, cursor.X);
        return;
    }
    if (!ScrollNotify) return;
    // Each event scrolls by one step whatever the size of delta: -240 with Ctrl gives a single
    // scPageUp.
    const bool page = shift & ssCtrl;
    if (delta < 0)
        ScrollNotify(page ? scPageUp : scLineUp);
    else
        ScrollNotify(page ? scPageDown : scLineDown);
}

void TBarChartMouse::FocusLost() {
    // Only the rectangle gestures are cancelled, as they have a captured image to put back; other
    // gestures keep their state.
    if (MouseAction != bgZoomInRect && MouseAction != bgZoomOutRect) return;
    RestoreChartImage();
    MouseAction = bgNone;
}

}  // namespace vx
