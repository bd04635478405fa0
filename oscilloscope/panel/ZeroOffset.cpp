/*
 * Measures a channel's mean over a stretch of the time axis, formats it, and shifts a linear
 * sensor's calibration so that this mean reads zero. ZeroOffsetMean returns NaN when there is
 * nothing to measure. ZeroOffsetText turns NaN into a message and ApplyZeroOffset refuses it, so
 * the mean can be passed on unchecked.
 */
#include "oscilloscope/panel/ZeroOffset.h"

#include <algorithm>
#include <cmath>

#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {

double ZeroOffsetMean(const TZeroChannel& ch, std::optional<std::pair<double, double>> selection,
                      double axisMin, double axisMax) {
    const double nan = std::nan("");
    if (!ch.On || !ch.Linear || ch.Y.empty() || !(ch.Dt > 0)) return nan;
    double a = axisMin;
    double b = axisMax;
    if (selection) {
        a = std::clamp(selection->first, axisMin, axisMax);
        b = std::clamp(selection->second, axisMin, axisMax);
    }
    if (std::fabs(a - b) <= std::max(1e-12 * std::min(std::fabs(a), std::fabs(b)), 1e-12))
        return nan;
    const auto index = [&](double x) {
        const double i = std::nearbyint((x - ch.X0) / ch.Dt);
        return static_cast<std::int64_t>(std::clamp(i, 0.0, static_cast<double>(ch.Y.size() - 1)));
    };
    const std::int64_t ia = index(std::min(a, b));
    const std::int64_t ib = index(std::max(a, b));
    // The sample at ib is left out of the sum: with X0 0 and Dt 0.001, the range 0..0.02 averages
    // samples 0 to 19.
    if (ib - ia < 10) return nan;
    double sum = 0;
    for (std::int64_t i = ia; i < ib; ++i) sum += ch.Y[static_cast<std::size_t>(i)];
    return sum / static_cast<double>(ib - ia);
}

std::string ZeroOffsetText(double mean, const TSensorData& sensor) {
    if (std::isnan(mean)) return "не определено";
    return FormatSI(sensor.Prefix, nullptr, 5, RoundTo(mean, -6), true, " ", 1e-15, false) +
           sensor.Unit;
}

bool ApplyZeroOffset(TSensorData& s, double mean) {
    // Sensor units per volt: 0..10 units over 0..5 V give 2, so a mean of 0.4 moves both points up
    // by 0.2 V.
    const double slope = (s.MaxIn - s.MinIn) / (s.MaxOut - s.MinOut);
    if (!std::isfinite(slope) || slope == 0 || !std::isfinite(mean)) return false;
    const double d = mean / slope;
    s.MinOut += d;
    s.MaxOut += d;
    return true;
}

}  // namespace vx
