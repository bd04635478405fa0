// The secondary window's statistics side without widgets: the value ranges of its charts,
// the bar colours and bar texts, the unevenness pie of a frame and of all frames, the
// bands of the cycle-time page and the frame under a double click.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyses/secondary/engine/SecCalcPrm.h"
#include "analyses/secondary/engine/SecStatistics.h"
#include "toolkit/Color.h"

namespace vx {

struct TStatRange {
    double Min = 0, Max = 0;
    bool operator==(const TStatRange&) const = default;
};

// The range rule of the statistics charts: without a value [-1, 1] ([0, 1] when the range
// is clamped at zero); else equal ends widened by 1 each way, both ends out by 5 % of the
// span, the lower end at least 0 with clampAtZero and 0 unless useLo. Ends that are not
// numbers count as no value.
TStatRange StatRange(bool hasValue, double lo, double hi, bool clampAtZero, bool useLo);
// The bar chart's value range over the bars whose stacked total is above 0 (each bar its
// minimum and total).
struct TStatBarValue {
    double Min = 0, Total = 0;
};
TStatRange BarRange(std::span<const TStatBarValue> bars, bool clampAtZero, bool useLo);
// Over the points of the series given.
TStatRange SeriesRange(std::span<const TStatSeries* const> series, bool clampAtZero, bool useLo);
// The rpm axes: the speed line's extent out by 5 %, at least 0; 500..6000 without a point.
TStatRange RpmRange(const TStatSeries& rpm);

// Bar kinds of the three stacked series.
enum TSecBarKind : int { bkMin = 0, bkAvr = 1, bkMax = 2 };
inline constexpr std::array<TColor, 3> kUniformBarColours = {0xA04040, 0x40A040, 0x80F0F0};
// The colour of a bar kind: uniform, or shades of the cylinder's colour.
TColor BarColor(int kind, TColor cylinder, bool uniform);
// The value written at a bar's foot: "%.0f" from 10 or in the misfire chart, "%.1f" from
// 1, "%.2f" below, "0" for 0 (a decimal point, halves away from zero).
std::string BarValueText(double v, bool misfire);
// The font height of that text (negative: character height) for a bar from left to right.
int BarFontHeight(int left, int right);
// Black or white text: above the bar's top on a light chart; with uniform painting above
// the average bar's top + a third of the font height. Pixel rows grow downwards.
bool BarTextBlack(bool uniform, int textTop, int barTop, int avrTop, int fontPixels,
                  TColor chartColour);

// The unevenness shares of one frame (percent, summing to 100), all 0 when a slot has no
// share (a missing cycle, too few cycles, intervals of no length) or the shares sum to 0.
std::array<double, kSecSlots> ComputeFramePie(const TSecFrame& frame,
                                              const std::vector<TSparkCycle>& cycles, int n);
// The slices' values from a source: the shares when none of the n is 0, else equal slices.
inline constexpr double kPieEmptySlice = 1e-6;
std::vector<double> PieValues(std::span<const double> source, int n);
// A slice's label: the cylinder, "'" for the current frame, a line break, its share of the
// total ("- %" when the total is below 1).
std::string PieLabel(const std::string& cylinder, bool currentFrame, double value, double total);
// The label font height (negative: character height) by the pie's width and slice count.
int PieFontHeight(int pieWidth, int slices);

// The bands of the cycle-time page's three value axes (time, deviation, misfires): the
// shown ones get equal parts from the top; a hidden one keeps {0, 0}.
struct TStatBand {
    double Start = 0, End = 0;
    bool operator==(const TStatBand&) const = default;
};
std::array<TStatBand, 3> StatAxisBands(const std::array<bool, 3>& shown);

// The frame under a double click at x on a history chart, 0 outside 1..frames.
std::int64_t FrameAt(double x, std::int64_t frames);
// The frame and slot of x on the cycle-time page (x = frame + slot / n).
struct TFrameSlot {
    std::int64_t Frame = 0;
    int Slot = 0;
    bool operator==(const TFrameSlot&) const = default;
};
TFrameSlot FrameSlotAt(double x, int n);
// The marker box's rpm: rounded to an integer, "-" when not a number.
std::string MarkerRpmText(double rpm);

// A statistics panel's caption: the two voltage panels (0 and 1) with a result name their
// unit after ", " (the SI prefix of the probe's sensor and "В", as the value boxes do);
// the other panels, and every panel without a result, the designed caption.
std::string StatPanelCaption(const std::string& designed, int panel, bool result, int voltExponent);

}  // namespace vx
