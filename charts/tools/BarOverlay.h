// The shapes the scroll bar paints over its chart, as arithmetic: the pre-trigger marker and
// its colour, the zoom rectangle's columns.
#pragma once

#include <array>

#include "toolkit/Color.h"
#include "toolkit/Geometry.h"

namespace vx {

struct TPreTrigShape {
    std::array<TPoint, 3> Corners{};  // apex on the plot's bottom edge, then the base
    TRect HitRect{};
};

// a: the pre-trigger's axis value; apexPx: its pixel column; plot: the plot rectangle;
// labelRow: how far the hit rectangle reaches below the plot (7, or more over a label row).
TPreTrigShape BarPreTrigShape(double a, double viewMin, double viewMax, int apexPx,
                              const TRect& plot, int labelRow);
// Green inside [min, max] widened by one pixel's value, red outside.
TColor BarPreTrigColor(double preTrigger, double min, double max, double pixelValue);

// The rectangle of a zoom drag from pressX to x (x limited to the plot's columns).
TRect BarZoomRect(int pressX, int x, const TRect& plot);

}  // namespace vx
