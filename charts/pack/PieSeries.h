// A pie: one slice per point, sized by its value, in the point's colour (or a colour of
// the palette by index). Drawn in the plot rectangle; the chart hides its axes.
#pragma once

#include "charts/pack/ChartSeries.h"

namespace vx {

class TPieSeries : public TChartSeries {
public:
    TPieSeries();
    int RotationAngle = 0;  // degrees, counter-clockwise from three o'clock, of the first slice

    bool DrawsOnAxes() const override { return false; }
    void DrawValues(TCanvas& canvas) override;
    // The colour of slice index.
    TColor SliceColor(int index) const;
    // The bounding rectangle of the pie in the last drawing.
    TRect PieRect() const { return pieRect_; }

private:
    TRect pieRect_;
};

}  // namespace vx
