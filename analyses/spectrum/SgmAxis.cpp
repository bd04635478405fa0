/*
 * Lets an inherited axis tool act only where and when this axis may. Each event method decides
 * from the pointer, a running drag or the key whether the call is allowed, sets Enabled through
 * TEnabledFor, calls the inherited method and leaves Enabled false again. Draw does not touch
 * Enabled: it hides the inherited marker and handles, then paints the zero and scale bitmaps
 * itself.
 */
#include "analyses/spectrum/SgmAxis.h"

#include "charts/pack/ChartAxis.h"
#include "charts/tools/AxisControlMath.h"
#include "charts/tools/AxisResources.h"
#include "toolkit/Canvas.h"

namespace vx {

namespace {

// Indices in the axis tools' key table of the keys the axis takes: its menu, labels,
// viewfinder, shift, the zero-marker actions, scale up, scale 1, scale down, reset.
constexpr int kOwnKeys[] = {0, 2, 4, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};

// Enabled for the length of one call.
class TEnabledFor {
public:
    TEnabledFor(bool& flag, bool on) : flag_(flag) { flag_ = on; }
    // Sets false, not the value found, so the tool ends up disabled on every way out, an exception
    // included. Two nested on the same flag would leave the rest of the outer call disabled.
    ~TEnabledFor() { flag_ = false; }
    TEnabledFor(const TEnabledFor&) = delete;
    TEnabledFor& operator=(const TEnabledFor&) = delete;

private:
    bool& flag_;
};

}  // namespace

TSgmAxis::TSgmAxis(QObject* owner) : TAxisControlToolEx(owner) {
    Enabled = false;
    SetVisibleMarker(false);
}

bool TSgmAxis::OverOwnArea(int x, int y) const {
    using axisctl::OnRect;
    // Tested first, so a pixel on one of these two handles counts even where it also lies on a
    // position handle excluded below.
    if (OnRect(ScaleHandle, x, y) || OnRect(ZeroHandle, x, y)) return true;
    return OnRect(AxisArea, x, y) && !OnRect(TopHandle, x, y) && !OnRect(BodyHandle, x, y) &&
           !OnRect(BottomHandle, x, y);
}

bool TSgmAxis::OwnKey(TShortCut key) {
    // The indices depend on the order of the shared key table: when an entry there is inserted or
    // moved, kOwnKeys must follow.
    for (const int i : kOwnKeys)
        if (axisctl::AxisShortCuts[i] == key) return true;
    return false;
}

void TSgmAxis::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x,
                          int y, int wheelDelta, bool& handled) {
    // A running drag keeps the events coming to the axis even when the pointer has left its area.
    const bool dragging = GestureMode != 0;
    bool on = false;
    switch (kind) {
        case tmeDown:
            on = dragging || OverOwnArea(x, y);
            break;
        case tmeMove:
            on = dragging || OverOwnArea(x, y);
            break;
        case tmeUp:
            // Without a drag only the right button's release passes, wherever the pointer is;
            // kinds not listed here, such as the wheel, leave the tool disabled.
            on = dragging || button == mbRight;
            break;
        default:
            break;
    }
    const TEnabledFor enabled(Enabled, on);
    TAxisControlToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
}

void TSgmAxis::GetHint(int x, int y, std::string& text, bool& handled) {
    const TEnabledFor enabled(Enabled, GestureMode != 0 || OverOwnArea(x, y));
    TAxisControlToolEx::GetHint(x, y, text, handled);
}

void TSgmAxis::ShortCut(TShortCut key, bool& handled) {
    const TEnabledFor enabled(Enabled, OwnKey(key));
    TAxisControlToolEx::ShortCut(key, handled);
}

void TSgmAxis::Draw(TChart& chart, TCanvas& canvas) {
    SetVisibleMarker(false);
    HandlesShown = false;
    TAxisControlToolEx::Draw(chart, canvas);
    const axisctl::THandleBitmaps& b = HandleBitmaps();
    // The bitmaps belong to a vertical axis only. They go on after the inherited drawing and so
    // lie on top of it.
    if (!Axis() || Axis()->Horizontal() || b[axisctl::hZero].Empty()) return;
    canvas.Draw(ZeroHandle.Left, ZeroHandle.Top, b[axisctl::hZero]);
    if (GestureMode == 5) canvas.Draw(ZeroHandle.Left, ZeroRow, b[axisctl::hDriftRing]);
    canvas.Draw(ScaleHandle.Left, ScaleHandle.Top, b[axisctl::hScale]);
}

}  // namespace vx
