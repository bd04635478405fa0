// Mouse and hints of the engine-cycle ruler: the autotune strip's buttons, the drag of a
// valve-event line, and Shift holding the band's horizontal place during a move.
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/RulerVtToolEx.h"
#include "toolkit/Cursors.h"

namespace vx {

namespace {

// In the default rounding mode ties go to the even tenth: 12.25 gives 12.2, 12.34 gives 12.3.
double RoundTenth(double v) {
    return std::nearbyint(v * 10) / 10;
}

}  // namespace

// The null test comes first because mouseGrabber() is also null when nothing holds the mouse, and
// would then equal a missing chart.
bool TRulerVtToolEx::ChartHoldsMouse() const {
    const TChart* c = ParentChart();
    return c && (QWidget::mouseGrabber() == c || (Tools() && Tools()->HeldButtons != 0));
}

// Remembers whether the line cursor was set from here, so LineMove resets the cursor only after
// this ruler changed it.
void TRulerVtToolEx::ShowCursor(int cursor) {
    if (TChart* c = ParentChart()) SetControlCursor(*c, cursor);
    ownsLineCursor_ = cursor == crValveLineMove;
}

void TRulerVtToolEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
                                int x, int y, int wheelDelta, bool& handled) {
    // Outside a drag the strip's buttons come before the band and the lines: whatever the event
    // over a button, it is consumed here, so a press there cannot start a move or a line drag.
    if (!Dragging() && !LineDragging && !AutotuneCaption.empty()) {
        const int b = AutotuneButtonAt(x, y);
        if (b >= 0) {
            handled = true;
            if (kind == tmeMove) {
                if (!ChartHoldsMouse()) ShowCursor(crDefault);
            } else if (kind == tmeClick) {
                if (OnAutotuneBtClick) OnAutotuneBtClick(this, static_cast<TAutotuneButton>(b));
            }
            return;
        }
    }
    if (!EnabledValveTimeMove) {
        // Shift keeps the band where it is horizontally while it is moved.
        if (kind == tmeMove && DragMode == dmMove && (shift & ssShift)) x = LeftEx - GripOffset.X;
        TRulerToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
        return;
    }
    if (!Enabled) return;
    switch (kind) {
        case tmeDown:
            LinePress(button, shift, x, y, handled);
            break;
        case tmeMove:
            LineMove(shift, x, y, handled);
            break;
        case tmeUp:
            LineRelease(button, shift, x, y, handled);
            break;
        default:
            TRulerToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
            break;
    }
}

// The box gets the press first and a line is tried only if the box leaves it. A further button
// pressed during a line drag is swallowed, so the drag's start data stay as they were.
void TRulerVtToolEx::LinePress(TMouseButton button, TShiftState shift, int x, int y,
                               bool& handled) {
    TRulerToolEx::MouseEvent(tmeDown, button, shift, x, y, 0, handled);
    if (handled) return;
    handled = LineDragging;
    if (LineDragging || button != mbLeft) return;
    DragIndex = LineAt(x);
    if (DragIndex < 0) return;
    handled = true;
    LineDragging = true;
    // The index is cylinder * ValveEventCount + event, so the remainder is the event and the
    // quotient, used in LineMove, the cylinder.
    DragEvent = DragIndex % ValveEventCount;
    DragStartValue = RoundTenth(PixelToValue(x));
    // Ctrl is read only at the press; letting it go later does not change which cylinders move.
    DragAllCylinders = (shift & ssCtrl) && Marking == cmTotal;
    for (int k = 0; k < RulerCylinderMax; ++k)
        DragSavedAngles[k] = ValveAngles[k * ValveEventCount + DragEvent];
    // Qt's implicit grab keeps the mouse with the chart until the release.
    ShowCursor(crValveLineMove);
}

void TRulerVtToolEx::LineMove(TShiftState shift, int x, int y, bool& handled) {
    if (LineDragging) {
        handled = true;
        // The shift is measured from the press, not from the previous move. Pressed at 100.0 and
        // now at 112.37, d is 12.4; for event 0 or 1 it turns to -12.4, and a saved angle of 20
        // becomes 7.6.
        double d = RoundTenth(PixelToValue(x)) - DragStartValue;
        // The opening angles count backwards from their dead point.
        if (DragEvent < 2) d = -d;
        const int e = DragEvent;
        const auto move = [&](int k) {
            // Starting from the saved angle keeps the limits from eating into the drag: from 85, a
            // shift of 10 stops at 90, and going back to a shift of 3 gives 88.
            ValveAngles[k * ValveEventCount + e] = std::clamp(DragSavedAngles[k] + d, -10.0, 90.0);
        };
        if (DragAllCylinders) {
            for (int k = 0; k < RulerCylinderMax; ++k) move(k);
        } else {
            move(DragIndex / ValveEventCount);
        }
        Repaint();
        return;
    }
    // Replaces x so that x + GripOffset.X equals LeftEx again; y still follows the mouse.
    if (DragMode == dmMove && (shift & ssShift)) x = LeftEx - GripOffset.X;
    TRulerToolEx::MouseEvent(tmeMove, mbLeft, shift, x, y, 0, handled);
    if (handled || ChartHoldsMouse()) return;
    if (LineAt(x) >= 0) {
        handled = true;
        ShowCursor(crValveLineMove);
    } else if (ownsLineCursor_) {
        ShowCursor(crDefault);  // the pointer leaves the line
    }
}

void TRulerVtToolEx::LineRelease(TMouseButton button, TShiftState shift, int x, int y,
                                 bool& handled) {
    if (!LineDragging) {
        TRulerToolEx::MouseEvent(tmeUp, button, shift, x, y, 0, handled);
        return;
    }
    handled = true;
    // Releases of other buttons are consumed too, but only the left one ends the drag.
    if (button == mbLeft) LineDragging = false;
}

void TRulerVtToolEx::GetHint(int x, int y, std::string& text, bool& handled) {
    if (LineDragging) {
        text = RulerVtLineHint;
        handled = true;
        return;
    }
    TRulerToolEx::GetHint(x, y, text, handled);
    if (handled) {
        if (DragMode == dmMove) text += RulerVtShiftHint;
        return;
    }
    if (!AutotuneCaption.empty()) {
        const int b = AutotuneButtonAt(x, y);
        // A button without a hint falls through to the line test below.
        if (b >= 0 && !AutotuneHints[b].empty()) {
            text = AutotuneHints[b];
            handled = true;
            return;
        }
    }
    if (EnabledValveTimeMove && LineAt(x) >= 0) {
        text = RulerVtLineHint;
        handled = true;
    }
}

}  // namespace vx
