// Window sums moved one sample at a time over long stretches: the detectors' inner loops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vx {

// Which of two interleaved calls of a RunWindowsLanes body this is.
template <int L>
using TPwrLane = std::integral_constant<int, L>;

// Calls body(k, sums, lane) for k = first .. last, with sums as given at first and each
// later k adding step(k) (per sum: the sample that enters less the one that leaves). Two
// steps are added together before they meet the sums, so a sum waits on one addition
// every two samples instead of every sample: the loops run at the adder's throughput, not
// its latency. The sums differ from one-by-one sums by rounding only. Consecutive calls
// alternate between lane 0 and lane 1, so a body may keep two independent sets of state
// (least and greatest values, say) and merge them at the end: each waits on one update
// every two samples as well.
// Inlined into the detector, whose state then stays in registers.
template <std::size_t M, typename Step, typename Body>
__attribute__((always_inline)) inline void RunWindowsFrom(std::int64_t k, std::int64_t last,
                                                          std::array<double, M> sums, Step&& step,
                                                          Body&& body);

template <std::size_t M, typename Step, typename Body>
__attribute__((always_inline)) inline void RunWindowsLanes(std::int64_t first, std::int64_t last,
                                                           std::array<double, M> sums, Step&& step,
                                                           Body&& body) {
    if (first > last) return;
    body(first, sums, TPwrLane<0>{});
    RunWindowsFrom<M>(first + 1, last, sums, step, body);
}

// The rounds of RunWindowsLanes after its first sample: from k, an odd number of samples
// after that first one (the first of a pair), with sums as they stand before k.
template <std::size_t M, typename Step, typename Body>
__attribute__((always_inline)) inline void RunWindowsFrom(std::int64_t k, std::int64_t last,
                                                          std::array<double, M> sums, Step&& step,
                                                          Body&& body) {
    for (; k < last; k += 2) {
        const std::array<double, M> d1 = step(k), d2 = step(k + 1);
        std::array<double, M> mid;
        for (std::size_t i = 0; i < M; ++i) {
            mid[i] = sums[i] + d1[i];
            sums[i] += d1[i] + d2[i];
        }
        body(k, mid, TPwrLane<1>{});
        body(k + 1, sums, TPwrLane<0>{});
    }
    if (k == last) {
        const std::array<double, M> d = step(k);
        for (std::size_t i = 0; i < M; ++i) sums[i] += d[i];
        body(k, sums, TPwrLane<1>{});
    }
}

// RunWindowsLanes for a body that keeps one set of state: body(k, sums).
template <std::size_t M, typename Step, typename Body>
__attribute__((always_inline)) inline void RunWindows(std::int64_t first, std::int64_t last,
                                                      std::array<double, M> sums, Step&& step,
                                                      Body&& body) {
    RunWindowsLanes<M>(
        first, last, sums, step,
        [&](std::int64_t k, const std::array<double, M>& s, auto)
            __attribute__((always_inline)) { body(k, s); });
}

// The least value seen and where it was first seen (the earliest of equal values), kept
// in lanes and merged without changing the result.
struct TPwrLeast {
    double Value;
    std::int64_t At;
    void See(double x, std::int64_t k) {
        if (x < Value) {
            Value = x;
            At = k;
        }
    }
    // The other lane's values came from other samples of the same run.
    void Merge(const TPwrLeast& o) {
        if (o.Value < Value || (o.Value == Value && o.At < At)) *this = o;
    }
};

}  // namespace vx
