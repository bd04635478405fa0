// RoundHalfEven for the steps' per-sample loops, without a call where it can be had.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/Format.h"

namespace vx {

// Below this magnitude adding and taking back 2^52 rounds exactly.
inline constexpr double kCpxExactRound = 4503599627370496.0;  // 2^52

// RoundHalfEven(v): for |v| < 2^52, v + 2^52 - 2^52 is the integer nearest v, halves to
// even, in the default rounding mode; anything else (large, NaN) takes the general call.
inline std::int64_t CpxRound(double v) {
    if (!(std::fabs(v) < kCpxExactRound)) return RoundHalfEven(v);
    const double t = std::copysign(kCpxExactRound, v);
    return static_cast<std::int64_t>((v + t) - t);
}

}  // namespace vx
