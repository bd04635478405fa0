// The automatic series of a knob: values of simple decimal form between two range ends, the
// rule that makes them, the majors that carry labels so that the labels fit around the arc,
// and the label texts. A pure function; text widths come from the metrics handed in.
#pragma once

#include <vector>

#include "charts/framework/knob/KnobText.h"
#include "charts/framework/knob/KnobTypes.h"
#include "toolkit/Canvas.h"

namespace vx {

struct TKnobSeriesParams {
    double ValueDown = 0.001;  // value at the first tick
    double ValueUp = 1000;     // value at the last tick
    TSeriesStep Step = TSeriesStep::ssAuto;
    bool Clip = true;  // start and end exactly at the range ends
    // Geometry of the knob.
    double StartAngle = 50;  // degrees
    double EndAngle = 310;
    int BCDiameter = 40;
    int TicksSpace = 1;
    int TicksLength = 5;
    int CenterX = 45;
    int CenterY = 35;
    double TextHeight = 9;  // H of the labels' font
    // The labels.
    TValueTextFormat Format;
    TFont LabelsFont;
    const TTextMetrics* Metrics = nullptr;  // nullptr: DefaultTextMetrics()
};

struct TKnobSeries {
    TSeriesStep Rule = TSeriesStep::ssBase2;  // the rule that made the values
    TSeriesValues Items;                      // Value, Text and Major set, in index order
    std::vector<int> Weights;                 // per item, in index order
};

// Empty for invalid input: a non-positive end, equal ends, equal angles, or an arc too short
// for one tick.
TKnobSeries GenerateKnobSeries(const TKnobSeriesParams& params);

}  // namespace vx
