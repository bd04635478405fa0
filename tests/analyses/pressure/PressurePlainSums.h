// The tooth search's sums around the mean d as the plain loops take them, sample by sample:
// what the sums over codes must give bit for bit.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"

namespace vx {

struct TPlainLevelSums {
    double Deviation = 0;  // the mean deviation
    double High = 0, Low = 0;
    std::int64_t HighCount = 0, LowCount = 0;
};

inline TPlainLevelSums PlainLevelSums(const std::vector<std::uint16_t>& codes, const double* value,
                                      double d) {
    TPlainLevelSums s;
    for (std::uint16_t c : codes) s.Deviation += std::fabs(value[c] - d);
    s.Deviation /= static_cast<double>(codes.size());
    const double e = CpxToothLevelOffset(s.Deviation, d);
    for (std::uint16_t c : codes) {
        const double v = value[c];
        s.High += v > d + e ? v : 0.0;
        s.HighCount += v > d + e;
        s.Low += v < d - e ? v : 0.0;
        s.LowCount += v < d - e;
    }
    return s;
}

}  // namespace vx
