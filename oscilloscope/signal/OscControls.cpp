/*
 * Derives a sensor's line from its range ends: output 1..5 V for input 0..400 gives S = 100, C =
 * -100.
 */
#include "oscilloscope/signal/OscControls.h"

namespace vx {

bool SensorLine(const TSensorData& sensor, TSensorLine& line) {
    if (sensor.Conversion == 0) return false;
    const double s = (sensor.MaxIn - sensor.MinIn) / (sensor.MaxOut - sensor.MinOut);
    if (!std::isfinite(s) || s == 0) return false;
    line.S = s;
    line.C = sensor.MinIn - s * sensor.MinOut;
    return std::isfinite(line.C);
}

}  // namespace vx
