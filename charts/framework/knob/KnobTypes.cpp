/*
 * Number conversions and box geometry for the knob, where Nint and Trunc first drop the fraction
 * and then share ToInt for the range.
 */
#include "charts/framework/knob/KnobTypes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace vx::knob {

namespace {

int ToInt(double x) {
    // std::clamp would pass a NaN through to the cast, so it is caught first.
    if (std::isnan(x)) return 0;
    return static_cast<int>(
        std::clamp(x, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

int Nint(double x) {
    return ToInt(std::nearbyint(x));
}

int Trunc(double x) {
    return ToInt(std::trunc(x));
}

double DegToRad(double degrees) {
    return degrees * (std::numbers::pi / 180);
}

double BoxRadius(double a, double hw, double hh) {
    const double s = std::fabs(std::sin(a));
    const double c = std::fabs(std::cos(a));
    const auto ratio = [](double part, double half) {
        if (half > 0) return part / half;
        return part > 0 ? INFINITY : 0.0;
    };
    // The larger ratio belongs to the side met first: a = 0 with hh = 5 gives 1/5, hence radius 5.
    const double m = std::max(ratio(s, hw), ratio(c, hh));
    return m > 0 && std::isfinite(m) ? 1 / m : 0;
}

}  // namespace vx::knob
