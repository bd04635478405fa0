// The knob's series items, its option enumerations and the small arithmetic its pieces
// share. Qt-free.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// Step rule of a generated series.
enum class TSeriesStep : std::uint8_t {
    ssAuto,
    ssLinear,
    ssDecimal,
    ssBase2,
    ssBase1p5,
    ssBase1p33,
    ssBase1p25
};

// Sign shown with values.
enum class TSeriesSign : std::uint8_t { ssReal, ssPositive, ssNegative, ssNatural };

// When labels carry the unit: never, only without an SI prefix, always.
enum class TLabelDimension : std::uint8_t { ldNone, ldWithoutPrefix, ldAlways };

struct TSeriesValue {
    double Value = 0;
    std::string Text;    // label, and the caption in the disc while selected
    bool Major = false;  // long tick with a label
    std::string Hint;
    std::int32_t OffsetX = 0;  // added to the computed label place (explicit series only)
    std::int32_t OffsetY = 0;
    std::int32_t LabelX = 0;  // computed left and top of the label text
    std::int32_t LabelY = 0;
    double Angle = 0;  // computed tick angle, radians from straight down, clockwise
    friend bool operator==(const TSeriesValue&, const TSeriesValue&) = default;
};
using TSeriesValues = std::vector<TSeriesValue>;

namespace knob {

// Rounded halves to even, or truncated, into int; NaN gives 0 and the range saturates, so
// no undefined conversion can come out of a degenerate geometry.
int Nint(double x);
int Trunc(double x);

double DegToRad(double degrees);

// The distance from a label's centre to the edge of its box (half sizes hw, hh) along the
// direction a. A box without width or height has no extent in that direction.
double BoxRadius(double a, double hw, double hh);

}  // namespace knob
}  // namespace vx
