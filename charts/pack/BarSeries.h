// Bars from zero (or from the bars below them when stacked), each in its point's colour.
#pragma once

#include <cstdint>

#include "charts/pack/ChartSeries.h"

namespace vx {

enum TMultiBar : std::uint8_t {
    mbNone,     // every series draws its bars from zero
    mbStacked,  // a stacked bar series stands on the stacked bar series before it
};

class TBarSeries : public TChartSeries {
public:
    TBarSeries();
    // Width of a bar, percent of the distance between neighbouring bars.
    int BarWidthPercent = 90;
    TMultiBar MultiBar = mbNone;

    // Value at which the bar of index starts: 0, or with mbStacked the sum of the values
    // at the same index of the stacked bar series before this one on the same axes.
    double StackBase(int index) const;
    // Smallest distance between neighbouring x (1 with fewer than two points).
    double BarSpacing() const;

    double MinXValue() const override;
    double MaxXValue() const override;
    double MinYValue() const override;
    double MaxYValue() const override;
    void DrawValues(TCanvas& canvas) override;
};

}  // namespace vx
