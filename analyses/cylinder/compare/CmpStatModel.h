// The comparison window's two statistics panels without widgets: the value ranges of the
// bar and line charts by signal type, the speed axis, the texts and colours of the bar
// labels, the zero line, which chart a panel kind shows, the cycle under a double click and
// the panels' stored shares.
#pragma once

#include <array>
#include <span>
#include <string>

#include "toolkit/Color.h"

namespace vx {

struct TCmpRange {
    double Min = 0, Max = 0;
    bool operator==(const TCmpRange&) const = default;
};

// The range rule of a signal type: flag 1 keeps the ends at 0 unless the data have both
// signs, flag 0 spans at least the default lo..hi while the auto-scale button is up.
struct TCmpRangeRule {
    int Flag = 1;
    double Lo = -5, Hi = 5;
};
// largestBar1: the largest value of the second panel's bars (the exhaust's misfire panel).
TCmpRangeRule CmpRangeRule(int signalType, int panel, double largestBar1);

// The data a chart's range is taken from: the first 12 series that are active and have
// points (the speed line is not counted).
struct TCmpData {
    bool Any = false;
    double Min = 0, Max = 0;
    void Add(double v);
};

// The Y range of one statistics chart. Without a valid result the signal type counts as 0.
// A range of no width (all values equal) is widened by 1 each way.
TCmpRange CmpStatRange(bool validResult, int signalType, int panel, bool autoScale,
                       const TCmpData& data, double largestBar1);
// The speed axis: 500..6000 without points, else the centre +- 1.05 x half the span, not
// below 0.
TCmpRange CmpSpeedRange(const TCmpData& speed);

// A bar's value label: "%.0f" from 10 or with a fraction below 0.001, "%.1f" from 1, "%.2f"
// below, "0" for 0, with a point and halves away from zero; a positive value gets "+" when
// the bars hold both signs.
std::string CmpBarValueText(double v, bool bothSigns);
// The label font's pixel height for a bar of that width.
int CmpBarFontPixels(int barWidth);
// The label's colour: the cylinder's colour when the band does not touch the bar; where it
// does, white when the bar covers at least 0.66 of the font height or the chart is dark,
// else black. Rows grow downwards; bottoms are exclusive.
TColor CmpBarLabelColour(int bandTop, int bandBottom, int barTop, int barBottom, int fontPixels,
                         TColor chartColour, TColor cylinderColour);
// The zero line is drawn when the range spans 0 and its row lies strictly inside the plot.
bool CmpZeroLineShown(double min, double max, int zeroRow, int plotTop, int plotBottom);
// The zero line's colour: black on a bright chart, white on a dark one.
TColor CmpZeroLineColour(TColor chartColour);

// Which charts a panel of that kind shows with the bar and line buttons as they are.
struct TCmpChartsShown {
    bool Bar = false, Line = false;
    bool operator==(const TCmpChartsShown&) const = default;
};
TCmpChartsShown CmpChartsShown(int kind, bool barDown, bool lineDown);

// The cycle under x on a line chart's bottom axis (rounded), 0 outside 1..cycles.
int CmpCycleAt(double x, int cycles);

// Stored shares that are not numbers, negative or summing past 1 become 0.5 each; true when
// they were kept.
bool CmpSaneShares(std::span<double> shares);

}  // namespace vx
