// What the detectors' sample loops share. Each loop runs in blocks of kCmpPollStride samples
// and polls the progress sink between blocks; its state stays in plain locals (not captured
// by a closure), so that the compiler keeps it in registers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "analyses/cylinder/compare/engine/CmpRun.h"

namespace vx {

enum class CmpScanEnd { Done, Stopped, Cancelled };

// Sums over a whole signal in four lanes, so that the adds do not wait on each other.
inline double CmpSumAbs(const double* x, std::int64_t n) {
    double s[4] = {0, 0, 0, 0};
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) s[k] += std::fabs(x[i + k]);
    for (; i < n; ++i) s[0] += std::fabs(x[i]);
    return (s[0] + s[1]) + (s[2] + s[3]);
}

inline double CmpSum(const double* x, std::int64_t n) {
    double s[4] = {0, 0, 0, 0};
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) s[k] += x[i + k];
    for (; i < n; ++i) s[0] += x[i];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// The sum and count of the samples above a level.
inline void CmpSumAbove(const double* x, std::int64_t n, double level, double& sum,
                        std::int64_t& count) {
    double s[4] = {0, 0, 0, 0};
    std::int64_t c[4] = {0, 0, 0, 0};
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) {
            const bool above = x[i + k] > level;
            s[k] += above ? x[i + k] : 0.0;
            c[k] += above ? 1 : 0;
        }
    for (; i < n; ++i)
        if (x[i] > level) {
            s[0] += x[i];
            ++c[0];
        }
    sum = (s[0] + s[1]) + (s[2] + s[3]);
    count = (c[0] + c[1]) + (c[2] + c[3]);
}

// What every detector clears before it scans.
inline void CmpBeginDetector(CmpRun& run) {
    run.Events.clear();
    run.CycleStart.clear();
    run.CycleLength.clear();
    run.FailureText.clear();
    run.Converted = false;
    run.ConvertSlope = 0;
    run.ConvertOffset = 0;
    run.Cancelled = false;
}

inline bool CmpUsable(const CmpRun& run) {
    return run.Rate > 0 && run.Rate < 1e12 && run.N >= 1 && run.N <= kCmpMaxCylinders &&
           !run.Signal.empty();
}

// Clears the events of a detector that found too few.
inline void CmpFail(CmpRun& run) {
    run.Events.clear();
    run.CycleStart.clear();
    run.CycleLength.clear();
}

}  // namespace vx
