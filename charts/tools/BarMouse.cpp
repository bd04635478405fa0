/*
 * Decides what one mouse event means for the gesture in progress. BarMouseStep copies the state
 * into a TStep, and Run hands the event to Press, Move or Release, which change Action, queue
 * TBarDo requests and may pick a cursor. Press chooses a gesture, Move can develop it into a
 * rectangle, a selection or a marker drag, and Release ends it when the button fits. Nothing is
 * kept between calls, so the caller has to pass the returned State into the next step.
 * BarAxisDragScroll separately converts drag pixels into a scroll fraction.
 */
#include "charts/tools/BarMouse.h"

#include <algorithm>
#include <cstdlib>

namespace vx {
namespace {

// Leaves only ssKeys and the three buttons, so that other bits in Shift do not upset comparisons
// such as exact == ssLeft.
constexpr TShiftState kExact = ssKeys | ssLeft | ssRight | ssMiddle;

class TStep {
public:
    TStep(const TBarMouseState& s, const TBarMouseInput& in) : in_(in) { out_.State = s; }
    TBarMouseOutput Run();

private:
    std::uint8_t& A() { return out_.State.Action; }
    int PressX() const { return out_.State.PressX; }
    void Do(TBarDo d) { out_.Do.push_back(d); }
    void Cursor(TCursor c) { out_.Cursor = c; }
    void Press();
    void Move();
    void ZoomPressMove();
    void Release();

    const TBarMouseInput& in_;
    TBarMouseOutput out_;
};

TBarMouseOutput TStep::Run() {
    switch (in_.Kind) {
        case tmeDown:
            Press();
            break;
        case tmeMove:
        case tmeHold:
            Move();
            break;
        case tmeUp:
            Release();
            break;
        default:
            break;
    }
    return out_;
}

void TStep::Press() {
    // A second button pressed during a gesture is ignored, so PressX keeps its first value.
    if (in_.Handled || A() != bgNone) return;
    const TShiftState exact = in_.Shift & kExact;
    const bool middleInPlot = in_.InPlot && (exact == ssMiddle || exact == (ssShift | ssMiddle));
    if (in_.OnMarker && in_.Button == mbLeft) {
        Cursor(crBarMarker);
        A() = bgPreTrigDrag;
    } else if (in_.OnAxis || middleInPlot) {
        if (in_.DataMode && in_.ScrollEnabled) {
            Cursor(crHandAxisMove);
            A() = in_.Button == mbRight ? bgAxisDragFast : bgAxisDrag;
            out_.State.PressX = out_.State.LastX = in_.X;
        }
    } else if (in_.InPlot) {
        if ((in_.Shift & ssCtrl) && !(in_.Shift & ssShift)) {
            if (in_.DataMode && in_.ZoomEnabled)
                A() = in_.Button == mbLeft    ? bgZoomInPress
                      : in_.Button == mbRight ? bgZoomOutPress
                                              : bgDefaultPress;
        } else if (exact == ssLeft) {
            // Free zoom claims the plain left press first, and selecting then needs a hold, which
            // Move checks. Otherwise the old selection goes at once and a drag starts the new one.
            if (in_.DataMode && in_.FreeZoom && in_.ZoomEnabled) {
                A() = bgFreePress;
            } else if (in_.DataMode && in_.SelectionUsable && in_.ValueInData) {
                Do(TBarDo::RemoveSelection);
                A() = bgSelectPress;
            }
        } else if (exact == ssRight) {
            if (in_.MarkersUsable) A() = bgMarkerPress;
        }
        out_.State.PressX = in_.X;
    }
    Do(TBarDo::ShowCursor);
    Do(TBarDo::CaptureMouse);
}

void TStep::ZoomPressMove() {
    if (std::abs(PressX() - in_.X) < 6) return;
    const bool in = A() == bgZoomInPress;
    A() = in ? bgZoomInRect : bgZoomOutRect;
    Cursor(in ? crZoomAxisIn : crZoomAxisOut);
    Do(TBarDo::StartRect);
}

void TStep::Move() {
    const int x = in_.X;
    switch (A()) {
        case bgNone:
            if (!in_.Handled) {
                TCursor c = in_.HollowCursor;
                if (in_.OnMarker)
                    c = crBarMarker;
                else if (in_.OnAxis) {
                    if (in_.DataMode && in_.ScrollEnabled) c = crHandAxis;
                } else if (in_.InPlot && (in_.Shift & ssCtrl) && !(in_.Shift & ssShift)) {
                    if (in_.DataMode && in_.ZoomEnabled) c = crZoomAxisStart;
                }
                Cursor(c);
            }
            // The viewfinder follows even when the move was already handled; only the cursor is
            // then left alone.
            Do(TBarDo::FollowViewfinder);
            if (in_.Handled) return;
            break;
        case bgPreTrigDrag:
            Do(TBarDo::SetPreTrigger);
            break;
        case bgAxisDrag:
        case bgAxisDragFast:
            // Distance since the last step, not since the press: LastX 120 and x 113 give 7, and
            // the next step counts from 113.
            out_.Drag = out_.State.LastX - x;
            out_.State.LastX = x;
            Do(TBarDo::AxisDrag);
            break;
        case bgFreePress:
            // The free press did not check that its value lies in the data, so that is done here.
            // Ending with bgNone means the later left release does nothing more.
            if (in_.HoldTime >= in_.HoldSel && in_.SelectionUsable && in_.DataMode &&
                in_.PressValueInData) {
                A() = bgNone;
                Do(TBarDo::SelectFrom);
            } else if (x >= PressX() + 5 || x <= PressX() - 5) {
                // The direction is fixed here: from PressX 100, x = 105 makes it a zoom-in press,
                // but the rectangle waits for 106 because ZoomPressMove needs 6 pixels.
                A() = x >= PressX() + 5 ? bgZoomInPress : bgZoomOutPress;
                ZoomPressMove();
            }
            break;
        case bgZoomInPress:
        case bgZoomOutPress:
            ZoomPressMove();
            break;
        case bgZoomInRect:
        case bgZoomOutRect:
            Do(TBarDo::DrawRect);
            break;
        case bgSelectPress:
            if (std::abs(PressX() - x) >= 6) {
                A() = bgNone;
                if (in_.SelectionUsable && in_.DataMode) Do(TBarDo::SelectFromQuiet);
            }
            break;
        case bgMarkerPress:
            // One stage per event: with the default times a first tick at 900 ms arms only marker
            // 1, and the next event arms marker 2. Once armed, moving no longer starts a marker
            // drag.
            if (in_.HoldTime >= in_.HoldM1) {
                A() = bgMarker1Armed;
                Cursor(crHold1);
            } else if (std::abs(x - PressX()) >= 5) {
                A() = bgMarkerDrag;
                Cursor(crBarMarker);
                Do(TBarDo::MarkersStart);
            }
            break;
        case bgMarker1Armed:
            if (in_.HoldTime >= in_.HoldM2) {
                A() = bgMarker2Armed;
                Cursor(crHold2);
            }
            break;
        case bgMarkerDrag:
            Do(TBarDo::Marker2AtX);
            break;
        default:
            break;
    }
    Do(TBarDo::ShowCursor);
}

void TStep::Release() {
    const TMouseButton b = in_.Button;
    if (A() == bgNone) {
        // A right press in the plot starts no gesture while the markers are unusable, so its
        // release arrives here for the popup.
        if (in_.Handled || b != mbRight) return;
        if (in_.GridMenu && in_.OnAxis)
            Do(TBarDo::OpenGridMenu);
        else if (in_.PopupMenu)
            Do(TBarDo::OpenChartPopup);
        return;
    }
    const std::uint8_t a = A();
    const bool ctrl = in_.Shift & ssCtrl;
    if (a == bgPreTrigDrag && b == mbLeft) {
        A() = bgNone;
    } else if (((b == mbLeft || b == mbMiddle) && a == bgAxisDrag) ||
               (b == mbRight && a == bgAxisDragFast)) {
        // Ending within 1 pixel of the press counts as a click: right opens the grid menu, middle
        // steps the zoom back.
        if (!in_.Handled && std::abs(PressX() - in_.X) <= 1) {
            if (b == mbRight && in_.GridMenu) Do(TBarDo::OpenGridMenu);
            if (b == mbMiddle) Do(TBarDo::ZoomBack);
        }
        A() = bgNone;
    } else if ((b == mbLeft && a == bgZoomInPress) || (b == mbRight && a == bgZoomOutPress) ||
               (b == mbMiddle && a == bgDefaultPress)) {
        // Ctrl must still be held at release, or the press ends without a zoom.
        if (ctrl) {
            if (b == mbLeft && in_.ZoomInEnabled) Do(TBarDo::ZoomInAt);
            if (b == mbRight && in_.ZoomOutEnabled) Do(TBarDo::ZoomOutAt);
            if (b == mbMiddle && in_.DefaultLenUsable) Do(TBarDo::ZoomDefaultAt);
        }
        A() = bgNone;
    } else if (b == mbLeft && a == bgZoomOutPress && in_.FreeZoom) {
        // A free press moved left but released short of a rectangle.
        A() = bgNone;
    } else if ((b == mbLeft && a == bgZoomInRect) ||
               (a == bgZoomOutRect && (b == mbRight || (b == mbLeft && in_.FreeZoom)))) {
        Do(TBarDo::ApplyRect);
        A() = bgNone;
    } else if (b == mbRight && a >= bgMarkerPress && a <= bgMarkerDrag) {
        // The range test above relies on bgMarkerPress to bgMarkerDrag being consecutive in
        // TBarGesture. A released drag adds nothing, as Move has already queued both markers.
        if (a == bgMarker1Armed) Do(TBarDo::Marker1AtX);
        if (a == bgMarker2Armed) Do(TBarDo::Marker2AtX);
        if (a == bgMarkerPress && in_.PopupMenu) Do(TBarDo::OpenChartPopup);
        A() = bgNone;
    } else if (b == mbLeft && (a == bgFreePress || a == bgSelectPress)) {
        // A free press released in place clears the selection; for bgSelectPress the press has
        // already done so.
        if (a == bgFreePress && in_.SelectionUsable) Do(TBarDo::RemoveSelection);
        A() = bgNone;
    }
    // A button that does not belong to the gesture leaves it running, with no ReleaseMouse.
    if (A() != bgNone) return;
    Cursor(in_.OnAxis ? crHandAxisMove : in_.HollowCursor);
    Do(TBarDo::ShowCursor);
    Do(TBarDo::ReleaseMouse);
}

}  // namespace

bool TBarMouseOutput::Has(TBarDo d) const {
    return std::find(Do.begin(), Do.end(), d) != Do.end();
}

TBarMouseOutput BarMouseStep(const TBarMouseState& state, const TBarMouseInput& in) {
    return TStep(state, in).Run();
}

double BarAxisDragScroll(double axisMin, double axisMax, int startPx, int endPx, double dataMin,
                         double dataMax, int d, bool fast) {
    const double axisRange = axisMax - axisMin, dataRange = dataMax - dataMin;
    if (d == 0 || startPx == endPx || axisRange == 0 || dataRange == 0) return 0;
    // Axis 0..10 over 500 pixels, data 0..100 and d = 50 give 10 * 50 / 500 / 100 = 0.01, or 0.05
    // when fast. The test above keeps both divisors from being zero.
    const double s = axisRange * d / (endPx - startPx) / dataRange;
    return fast ? s * 5 : s;
}

}  // namespace vx
