// A reference point of a crank-angle ruler: a small marker the user places by a double
// click on the chart, remembering the ruler value (and an axis value) under it. Here it is
// the part the ruler relies on: the settings copied from the ruler's defaults, the two
// values and the hit test; the point's own painting and menu build on it.
#pragma once

#include "charts/framework/BoxToolEx.h"
#include "toolkit/Color.h"

namespace vx {

// Settings copied into each new point.
struct TRulerPointDefaults {
    bool ShowRulerValue = true;
    bool ShowRelAngle = false;
    bool ShowAxisValue = false;
    bool ShowRemark = false;
    TChartCustomToolEx* Axis = nullptr;  // a vertical axis tool, not owned
    int AxisChannel = -1;
    int TextCorner = 1;  // 0 above left, 1 above right, 2 below right, 3 below left
    TColor Color = clWhite;
    bool ColorAsAxis = false;
    bool Filled = true;
};

class TRulerPoint : public TCustomBoxToolEx {
public:
    // A 9 x 9 marker.
    explicit TRulerPoint(QObject* owner = nullptr);

    TRulerPointDefaults Settings;
    double RulerValue = 0;
    double AxisValue = 0;

    // The point lies under (x, y).
    virtual bool HitPoint(int x, int y) const;
    // Reads the axis value at pixel y off the axis tool of Settings; the base has no axis
    // tools to read and leaves the value alone.
    virtual void TakeAxisValue(int y) {}
};

}  // namespace vx
