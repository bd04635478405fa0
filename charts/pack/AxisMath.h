// Pure arithmetic of chart axes: the 1-2-5 step sequence, the label-step search, tick
// values, axis bands and the linear value<->pixel mapping. No canvas, no widget, so the
// tables of the tests can pin every rule.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace vx {

// The smallest value of the sequence ..., 0.1, 0.2, 0.5, 1, 2, 5, 10, ... that is
// strictly greater than step. step <= 0 or not finite gives 1.
double NextStep125(double step);
// The smallest value of the sequence that is not below step (step itself when it is one).
double CeilStep125(double step);

// Extent in pixels, along the axis, of the label of a value.
using TLabelExtent = std::function<int(double value)>;
// The step search's way up when labels do not fit: NextStep125 unless replaced.
using TNextStep = std::function<double(double step)>;

struct TLabelStepInput {
    double Minimum = 0;
    double Maximum = 0;
    int AxisPixels = 0;          // length of the axis in pixels
    double Increment = 0;        // fixed first step; 0 = automatic
    int SeparationPercent = 10;  // room between labels, percent of the label extent
    // With a fixed Increment, the widest label is looked for among the outermost
    // multiples of Increment inside the range (and their inner neighbours) instead of the
    // ends themselves, whose labels may be longer than any drawn.
    bool UtmostLabels = false;
};

// The label increment of an axis: starting from Increment (or, when automatic, from the
// 1-2-5 step of about one pixel), the step grows until the widest of the labels of
// Minimum, Maximum, Minimum + step and Maximum - step, enlarged by SeparationPercent,
// fits into one step's pixels. An empty range or axis gives Increment, or 1.
double CalcLabelStep(const TLabelStepInput& in, const TLabelExtent& extent,
                     const TNextStep& next = {});

// The values whose labels the step search measures for a step (see CalcLabelStep).
std::array<double, 4> MeasuredLabelValues(const TLabelStepInput& in, double step);

// The step search's way up for an axis: doubling from a fixed increment when asked
// (increment, 2x, 4x, ...), else the 1-2-5 sequence (an empty function).
TNextStep LabelNextStep(double increment, bool doubling);

// The minor tick count that puts minor ticks about minDistance pixels apart: with n major
// ticks from firstPos to lastPos, d = |(firstPos - lastPos) / n| / minDistance, rounded
// (halves to even), or else its whole part plus one when its fraction exceeds 0.9. Fewer
// than two ticks or minDistance <= 0 give -1 (no automatic count).
int AutoMinorTickCount(int firstPos, int lastPos, int tickCount, int minDistance, bool rounded);

// The label room kept from the previous layout: it grows at once and shrinks only when
// the new size is at least downStep below it.
int KeepLabelRoom(int previous, int size, int downStep);

// A grid anchored to the axis minimum: lo + k * step for k = 1, 2, ... while below hi
// (lo, hi the smaller and larger end). No positive step or empty range gives none.
std::vector<double> StaticGridValues(double min, double max, double step, int maxCount = 10000);

// Multiples of step from min to max (both inclusive, with a tolerance of 1e-9 steps);
// values within 1e-12 steps of zero are exactly 0. At most maxCount values; an invalid
// step or range gives none.
std::vector<double> TickValues(double min, double max, double step, int maxCount = 10000);

// Pixel extent of an axis band: StartPosition and EndPosition are percent of the length
// from first to last pixel (0 and 100 are the ends).
struct TPixelBand {
    int Start = 0;
    int End = 0;
};
TPixelBand AxisBand(int first, int last, double startPercent, double endPercent);

// Value<->pixel mapping: pixel = Base + (s(value) - Origin) * Scale, rounded halves to
// even and clamped to +-kPixelLimit for integers, where s is the value itself, or its
// decimal logarithm on a logarithmic axis (Log; there a value <= 0 lies infinitely far
// below the minimum, so it lands on the clamped pixel beyond the axis' low end). Written
// relative to Origin so that a narrow view far from zero keeps its precision.
struct TAxisMap {
    static constexpr int kPixelLimit = 0x3FFFFFF;
    double Base = 0;
    double Origin = 0;
    double Scale = 0;
    bool Log = false;

    // The value on the mapped scale: itself, or log10 (NaN stays NaN).
    double Scaled(double value) const {
        if (!Log) return value;
        return value > 0 ? std::log10(value) : (value <= 0 ? -HUGE_VAL : value);
    }
    double ToPixelF(double value) const { return Base + (Scaled(value) - Origin) * Scale; }
    int ToPixel(double value) const;
    // The value at a pixel; a zero scale gives the value at Origin.
    double ToValue(double pixel) const {
        const double s = Scale == 0 ? Origin : Origin + (pixel - Base) / Scale;
        return Log ? std::pow(10.0, s) : s;
    }
};

// The mapping of an axis from min..max onto the pixels startPos..endPos. A horizontal
// axis grows to the right, a vertical one upwards (min at endPos); Inverted swaps the
// ends. An empty range maps everything to the middle of the axis.
TAxisMap MakeAxisMap(double min, double max, int startPos, int endPos, bool horizontal,
                     bool inverted);

// Rounds halves to even and clamps to +-TAxisMap::kPixelLimit (NaN gives 0).
int RoundPixel(double pixel);

// ---- Logarithmic axes (base 10) ----

// Whether min..max can be drawn logarithmically: both ends positive and finite, min < max.
// Any other range is refused and drawn linearly.
bool LogRangeValid(double min, double max);

// The logarithmic mapping of min..max onto startPos..endPos (directions as MakeAxisMap);
// a range LogRangeValid refuses gives the linear mapping instead.
TAxisMap MakeLogAxisMap(double min, double max, int startPos, int endPos, bool horizontal,
                        bool inverted);

// Ticks of a logarithmic axis of axisPixels pixels over min..max (a valid log range).
// With two or more powers of ten in the range the labels stand on every DecadeStep-th
// power of ten (1, 2, 5, 10, 20, ... decades: the first step at which the widest label,
// enlarged by separationPercent, fits between two labels). Minor ticks: at 2..9 times each
// power of ten where the last gap (9 to 10) is at least minMinorPixels wide, else at 2 and
// 5 times it where 5 to 10 is; with labels every few decades, at the decades between
// them. With fewer than two powers of ten in the range the labels follow the linear 1-2-5
// step search (LinearStep, measured where the scale is most compressed, at the top) with
// minorCount minor ticks between two labels.
struct TLogTicks {
    std::vector<double> Major;
    std::vector<double> Minor;
    int DecadeStep = 0;     // 0: the linear labels
    double LinearStep = 0;  // the label step of the linear labels
};
TLogTicks LogTickValues(double min, double max, int axisPixels, const TLabelExtent& extent,
                        int separationPercent, int minorCount, int minMinorPixels = 2);

}  // namespace vx
