// What a chart needs of the list of tools that live on it (the list itself is written above
// the pack, which knows it only through this interface): the chart hands the list its
// mouse, hint, key and colour input and lets it paint the tools over the chart image.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/Keys.h"

namespace vx {

class TBitmap;
class TCanvas;
class TChart;

// Mouse event kinds.
using TToolMouseEventKind = std::uint8_t;
inline constexpr TToolMouseEventKind tmeDown = 0;
inline constexpr TToolMouseEventKind tmeMove = 1;
inline constexpr TToolMouseEventKind tmeUp = 2;
inline constexpr TToolMouseEventKind tmeClick = 3;
inline constexpr TToolMouseEventKind tmeDblClick = 4;
inline constexpr TToolMouseEventKind tmeEnter = 5;
inline constexpr TToolMouseEventKind tmeLeave = 6;
inline constexpr TToolMouseEventKind tmeWheel = 7;  // position in screen coordinates
inline constexpr TToolMouseEventKind tmeHold = 8;   // every 100 ms while a button is held

// Chart event kinds.
using TToolChartEventKind = std::uint8_t;
inline constexpr TToolChartEventKind tceRubberBand = 1;    // a tool is about to draw on the window
inline constexpr TToolChartEventKind tceRestoreImage = 2;  // its saved image goes back
inline constexpr TToolChartEventKind tceMouseTaken = 3;    // a tool nearer the head took the mouse
inline constexpr TToolChartEventKind tceColorChanged = 4;
inline constexpr TToolChartEventKind tceBeforeDraw = 5;  // tool painting starts
inline constexpr TToolChartEventKind tceAfterDraw = 6;   // tool painting ended

// What a chart event is about: the target canvas of 5 and 6, the saved image of 2.
struct TChartEventObj {
    TCanvas* Canvas = nullptr;
    TBitmap* Bitmap = nullptr;
};

class IChartToolList {
public:
    virtual ~IChartToolList() = default;
    virtual void MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift, int x,
                            int y, int wheelDelta) = 0;
    // text arrives as the chart's own hint; a tool under (x, y) may replace it.
    virtual void GetHint(int x, int y, std::string& text) = 0;
    // True when a tool took the key.
    virtual bool ShortCut(TShortCut key) = 0;
    virtual void ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj,
                            int firstIndex) = 0;
    // Paints the tools onto the canvas (the overlay, or the chart image itself).
    virtual void Draw(TChart& chart, TCanvas& canvas) = 0;
    // Whether the chart passes its keys on.
    virtual bool TakesKeys() const = 0;
    // A repaint of the tool layer is wanted: it runs at once unless the list holds it back.
    virtual void RequestRepaint() = 0;
};

}  // namespace vx
