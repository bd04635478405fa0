// Wheel measurement and ring-gear calibration of the TDC marking.
//
// The measurement averages the relative pitch of every tooth over the revolutions of
// typical length and writes the wheel as a pattern text with a first angle table. The
// calibration waits for a run-up from idle and its coast-down, fits each coast-down
// window of two revolutions with a constant deceleration (a parabola of angle over time)
// and averages the fitted tooth angles into the calibrated table.
#pragma once

#include <cstdint>

#include "core/crank/MarkCps.h"

namespace vx {

// Teeth of the tooth seeking that can be read (ToothCount held to the list).
std::int32_t TeethIn(const TSeekCpsPrm& C);

// Table index of tooth a, in teeth from the reference tooth: 0 .. B - 1 for any a.
inline std::int32_t WrapTooth(std::int64_t a, std::int32_t B) {
    const std::int64_t r = a % B;
    return static_cast<std::int32_t>(r < 0 ? r + B : r);
}

// Step 1: measures the wheel after ten revolutions (retried as teeth come in).
void MeasureGear(TMarkCpsPrm& P);

// Step 2: follows idle, run-up and coast-down and completes the calibrated table.
void CalibrateGear(TMarkCpsPrm& P);

}  // namespace vx
