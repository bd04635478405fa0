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

// Sums in four lanes, so that the adds do not wait on each other: lane k takes the samples
// i = k (mod 4) in order, the few after the last whole four go to lane 0. A run's sums take
// its samples a window at a time in steps of whole fours, which adds the same values in the
// same order as one pass over all of them.
struct CmpLanes {
    double S[4] = {0, 0, 0, 0};
    std::int64_t C[4] = {0, 0, 0, 0};
    double Sum() const { return (S[0] + S[1]) + (S[2] + S[3]); }
    std::int64_t Count() const { return (C[0] + C[1]) + (C[2] + C[3]); }
};

inline constexpr std::int64_t kCmpSumStep = std::int64_t{1} << 14;  // a multiple of 4

// Calls add(lanes, x, count) over the run's samples: count a multiple of 4 but in the last
// call, x the first of them.
template <typename Add>
CmpLanes CmpAddLanes(const CmpRun& run, Add add) {
    CmpLanes l;
    const std::int64_t n = run.Count();
    for (std::int64_t from = 0; from < n; from += kCmpSumStep) {
        const std::int64_t to = std::min(n, from + kCmpSumStep);
        add(l, run.Samples(from, to).At(from), to - from);
    }
    return l;
}

inline double CmpSum(const double* x, std::int64_t n) {
    double s[4] = {0, 0, 0, 0};
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (int k = 0; k < 4; ++k) s[k] += x[i + k];
    for (; i < n; ++i) s[0] += x[i];
    return (s[0] + s[1]) + (s[2] + s[3]);
}

// The sum of the magnitudes of the run's samples.
inline double CmpSumAbs(const CmpRun& run) {
    return CmpAddLanes(run,
                       [](CmpLanes& l, const double* x, std::int64_t n) {
                           double s[4] = {l.S[0], l.S[1], l.S[2], l.S[3]};
                           std::int64_t i = 0;
                           for (; i + 4 <= n; i += 4)
                               for (int k = 0; k < 4; ++k) s[k] += std::fabs(x[i + k]);
                           for (; i < n; ++i) s[0] += std::fabs(x[i]);
                           for (int k = 0; k < 4; ++k) l.S[k] = s[k];
                       })
        .Sum();
}

// The sum and count of the run's samples above a level.
inline void CmpSumAbove(const CmpRun& run, double level, double& sum, std::int64_t& count) {
    const CmpLanes l = CmpAddLanes(run, [level](CmpLanes& l, const double* x, std::int64_t n) {
        double s[4] = {l.S[0], l.S[1], l.S[2], l.S[3]};
        std::int64_t c[4] = {l.C[0], l.C[1], l.C[2], l.C[3]};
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
        for (int k = 0; k < 4; ++k) {
            l.S[k] = s[k];
            l.C[k] = c[k];
        }
    });
    sum = l.Sum();
    count = l.Count();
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
           run.Count() > 0;
}

// Every detector's start: clears what it fills, true when the run can be scanned at all.
inline bool CmpBegin(CmpRun& run) {
    CmpBeginDetector(run);
    return CmpUsable(run);
}

// Clears the events of a detector that found too few.
inline void CmpFail(CmpRun& run) {
    run.Events.clear();
    run.CycleStart.clear();
    run.CycleLength.clear();
}

}  // namespace vx
