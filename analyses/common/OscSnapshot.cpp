/*
 * Splits the snapshot's sensor lines into parallel slope and offset arrays, with 0 in both for a
 * sensor that is not linear.
 */
#include "analyses/common/OscSnapshot.h"

namespace vx {

void SensorCoefs(const TOscSnapshot& s, std::array<double, 8>& slopes,
                 std::array<double, 8>& offsets) {
    for (std::size_t i = 0; i < 8; ++i) {
        const bool linear = s.SensorLinear[i];
        slopes[i] = linear ? s.Sensors[i].Slope : 0;
        offsets[i] = linear ? s.Sensors[i].Offset : 0;
    }
}

}  // namespace vx
