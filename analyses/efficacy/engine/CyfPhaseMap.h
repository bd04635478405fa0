// How a phase window maps its data to pixels and texts: the colour of a value between the
// channel's smallest and largest mean, the rows of whole degrees and the columns of cycle
// starts, the cylinder bands beside the picture, the phase axis' step and labels, the
// value read-out, and the picture itself into a 32-bit buffer (0xFFRRGGBB per pixel, the
// layout of a 32-bit RGB image).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analyses/efficacy/engine/CyfPhase.h"

namespace vx {

// 0x00RRGGBB. Blue (0, 128, 255) at lo, yellow (240, 240, 0) at the middle, red
// (255, 0, 0) at hi; beyond them each component is clamped to 0..255. A flat channel
// (lo = hi) and a value that is not a number give the middle colour.
std::uint32_t PhaseColour(double v, double lo, double hi);
inline constexpr std::uint32_t kPhaseColourLo = 0x0080FF;
inline constexpr std::uint32_t kPhaseColourMid = 0xF0F000;
inline constexpr std::uint32_t kPhaseColourHi = 0xFF0000;

// Row of whole degree k in a picture of `height` rows over the phase axis min .. max:
// height - round((k - min) * (height + 1) / (max - min)).
int PhaseRow(double k, double min, double max, int height);
// Column of a cycle starting at `time` in a picture of `width` columns over the view
// vmin .. vmax: trunc((time - vmin) * width / (vmax - vmin)), clamped to 0 .. width.
int PhaseColumn(double time, double vmin, double vmax, int width);

// The phase axis' step: 180 / max(n, 2) degrees over a range of at least 450, else 5.
double PhaseAxisIncrement(double range, int cylinders);
// A label value brought into 0 .. 720 and rounded.
int PhaseAxisLabel(double value);
// An angle brought into 0 .. 720 (not rounded).
double PhaseAngle0720(double value);

// One cylinder's band on the phase axis: crank angles From .. To, the cylinder at
// firing-order position b mod n.
struct TPhaseBand {
    int Index = 0;  // b
    double From = 0, To = 0;
    int Cylinder = 1;  // its number
};
// The bands overlapping the phase axis' range min .. max.
std::vector<TPhaseBand> PhaseBands(int cylinders, std::span<const std::uint8_t> order, double min,
                                   double max);
// The pixel rows of a band between the plot's top and bottom (the axis runs upwards),
// clamped to them: first the top, then the bottom row.
struct TPhaseBandRows {
    int Top = 0, Bottom = 0;
};
TPhaseBandRows PhaseBandRows(const TPhaseBand& band, double min, double max, int top, int bottom);

// The value read-out: converted by slope and offset when the slope is not 0; |x| <= 0.01
// gives "0", otherwise x rounded to 10^min(round(log10 |x| - 3), 0); the unit after a blank.
std::string PhaseValueText(double v, double slope, double offset, const std::string& unit);

// The cycle whose picture column holds `time`: the last one starting at or before it,
// clamped to 0 .. cycles - 1; -1 without cycles.
std::int64_t PhaseCycleAt(const TCyfPhaseData& ph, double time);

// What the picture is drawn for.
struct TPhaseView {
    double XMin = 0, XMax = 1;    // s
    double AMin = 0, AMax = 720;  // phase axis, degrees
    std::uint32_t Background = 0xFFFFFF;
};
// Fills width x height pixels (rows `stride` words apart) with the window's picture: the
// background, then every visible cycle's cells.
void RenderPhasePicture(const TCyfPhaseData& ph, int window, const TPhaseView& view,
                        std::uint32_t* bits, std::ptrdiff_t stride, int width, int height);

}  // namespace vx
