// The scroll bar's chart mouse as a pure step: the gesture state, one mouse event and what
// the bar knows about the point go in; the next state, the bar's actions and the cursor come
// out. The bar (BarChartMouse.h) gathers the input from its chart and carries the actions out.
#pragma once

#include <cstdint>
#include <vector>

#include "charts/pack/ChartToolList.h"
#include "toolkit/Cursors.h"

namespace vx {

// Settings of the bars' chart mouse, kept by the main window.
inline bool ChartFreeZoomX = true;  // a plain left drag zooms, a held press selects
inline int ChartHoldTimeM1 = 300;   // ms: the right release places marker 1
inline int ChartHoldTimeM2 = 800;   // ms: the right release places marker 2
inline int ChartHoldTimeSel = 700;  // ms: a held plain left press starts the selection

// The bar's cursors.
inline constexpr TCursor crHandAxis = 100;
inline constexpr TCursor crHandAxisMove = 101;
inline constexpr TCursor crZoomAxisStart = 102;
inline constexpr TCursor crZoomAxisIn = 103;
inline constexpr TCursor crZoomAxisOut = 104;
inline constexpr TCursor crHollowCross = 105;
inline constexpr TCursor crHollowNone = 106;
inline constexpr TCursor crHold1 = 107;
inline constexpr TCursor crHold2 = 108;
inline constexpr TCursor crBarMarker = 301;  // the marker tool's cursor on a horizontal axis
inline constexpr TCursor crKeep = -1000;     // the step leaves the cursor alone

// Gestures (MouseAction).
enum TBarGesture : std::uint8_t {
    bgNone,
    bgAxisDrag,
    bgAxisDragFast,
    bgZoomInPress,
    bgZoomOutPress,
    bgDefaultPress,
    bgFreePress,
    bgZoomInRect,
    bgZoomOutRect,
    bgSelectPress,
    bgMarkerPress,
    bgMarker1Armed,
    bgMarker2Armed,
    bgMarkerDrag,
    bgPreTrigDrag,
};

// What the bar does after a step, in this order.
enum class TBarDo : std::uint8_t {
    SetPreTrigger,    // to the value at X
    AxisDrag,         // by Out.Drag pixels (times 5 in the fast drag)
    SelectFrom,       // SetSelectionPx (PressX, X) and the tool layer repainted
    SelectFromQuiet,  // SetSelectionPx (PressX, X)
    RemoveSelection,
    StartRect,     // chart event 1, capture of the overlay, rectangle at X
    DrawRect,      // rectangle at X
    MarkersStart,  // marker 1 at PressX, marker 2 at X
    Marker1AtX,
    Marker2AtX,
    OpenGridMenu,
    OpenChartPopup,
    ZoomBack,
    ZoomInAt,       // history pushed, one step in about X
    ZoomOutAt,      // history pushed, one step out about X
    ZoomDefaultAt,  // history pushed, the default length about X
    ApplyRect,      // history pushed, overlay restored, the rectangle applied
    FollowViewfinder,
    ShowCursor,  // the chart's cursor set on the screen at once
    CaptureMouse,
    ReleaseMouse,
};

struct TBarMouseState {
    std::uint8_t Action = bgNone;
    int PressX = 0;
    int LastX = 0;
};

// One event and the facts about its point.
struct TBarMouseInput {
    TToolMouseEventKind Kind = tmeMove;
    TMouseButton Button = mbLeft;
    TShiftState Shift = 0;
    int X = 0;
    bool Handled = false;
    int HoldTime = 0;
    // Where the point lies.
    bool OnMarker = false;  // on the pre-trigger marker while it is shown
    bool OnAxis = false;
    bool InPlot = false;
    bool ValueInData = false;       // the value at X lies in the data range
    bool PressValueInData = false;  // the value at PressX does
    TCursor HollowCursor = crDefault;
    // The bar.
    bool DataMode = false;
    bool ScrollEnabled = false;     // ecScrollBar
    bool ZoomEnabled = false;       // ecZoomButton
    bool ZoomInEnabled = false;     // ecZoomButtonIn
    bool ZoomOutEnabled = false;    // ecZoomButtonOut
    bool DefaultLenUsable = false;  // not at the default entry and a default length exists
    bool SelectionUsable = false;   // a selection tool is assigned and enabled
    bool MarkersUsable = false;     // both markers assigned and enabled
    bool GridMenu = false;          // EnabledGridPopupMenu
    bool PopupMenu = false;         // EnabledPopupMenu
    bool FreeZoom = true;
    int HoldM1 = 300, HoldM2 = 800, HoldSel = 700;
};

struct TBarMouseOutput {
    TBarMouseState State;
    std::vector<TBarDo> Do;
    TCursor Cursor = crKeep;
    int Drag = 0;  // LastX - X of an axis-drag step

    bool Has(TBarDo d) const;
};

// Press (kind 0), move and hold tick (1, 8), release (2); other kinds change nothing.
TBarMouseOutput BarMouseStep(const TBarMouseState& state, const TBarMouseInput& in);

// The scroll of one axis-drag step as a fraction of the data range, 0 when the view does not
// move: d pixels over the axis from startPx to endPx showing [axisMin, axisMax].
double BarAxisDragScroll(double axisMin, double axisMax, int startPx, int endPx, double dataMin,
                         double dataMax, int d, bool fast);

}  // namespace vx
