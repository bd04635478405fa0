// The zero correction of a linear sensor: the mean of one analogue channel over the
// selected stretch (or the visible range), and the sensor's two calibration points moved
// by that mean so that the stretch reads zero afterwards.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>

#include "catalogue/Records.h"

namespace vx {

// A channel as the correction reads it: evenly spaced values (in the sensor's unit).
struct TZeroChannel {
    bool On = false;
    bool Linear = false;
    std::span<const double> Y;
    double X0 = 0;  // bottom-axis value of the first point
    double Dt = 0;  // between points
};

// NaN unless the channel is on, linear and holds values, the range [A, B] (the selection
// clamped into the axis, else the axis) is not empty and holds at least 10 samples.
double ZeroOffsetMean(const TZeroChannel& channel,
                      std::optional<std::pair<double, double>> selection, double axisMin,
                      double axisMax);

// "не определено" for NaN; otherwise the mean to 6 decimals with the sensor's prefix and unit.
std::string ZeroOffsetText(double mean, const TSensorData& sensor);

// Moves MinOut and MaxOut by the mean in sensor volts. False, and nothing changed, when
// the sensor's line has no finite slope or the mean is not finite.
bool ApplyZeroOffset(TSensorData& sensor, double mean);

}  // namespace vx
