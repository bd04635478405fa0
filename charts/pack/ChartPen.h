// Pens of chart parts (axis lines, ticks, grids, series outlines). Unlike a canvas pen
// they can be switched off without losing their style, and a grid may be drawn in small
// dots (every other pixel), which no canvas pen style gives.
#pragma once

#include "toolkit/Canvas.h"
#include "toolkit/Color.h"

namespace vx {

struct TChartPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    bool Visible = true;
    bool SmallDots = false;  // one-pixel dots one pixel apart; only for lines of width 1

    // The canvas pen; color replaces the pen's own colour when not clDefault.
    TPen ToPen(TColor color = clDefault) const {
        TPen p;
        p.Color = color != clDefault ? color : Color;
        p.Width = Width;
        p.Style = Visible ? Style : psClear;
        return p;
    }
    bool Drawn() const { return Visible && Style != psClear && Color != clNone; }
    friend bool operator==(const TChartPen&, const TChartPen&) = default;
};

// A horizontal or vertical line from (x1, y1) to (x2, y2), the end pixel left out, in the
// pen; small dots are set pixel by pixel, starting on the first pixel.
void DrawChartLine(TCanvas& canvas, const TChartPen& pen, int x1, int y1, int x2, int y2);

}  // namespace vx
