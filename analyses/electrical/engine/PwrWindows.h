// Window sums moved one sample at a time over long stretches: the detectors' inner loops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vx {

// Calls body(k, sums) for k = first .. last, with sums as given at first and each later k
// adding step(k) (per sum: the sample that enters less the one that leaves). Two steps are
// added together before they meet the sums, so a sum waits on one addition every two
// samples instead of every sample: the loops run at the adder's throughput, not its
// latency. The sums differ from one-by-one sums by rounding only.
template <std::size_t M, typename Step, typename Body>
void RunWindows(std::int64_t first, std::int64_t last, std::array<double, M> sums, Step&& step,
                Body&& body) {
    if (first > last) return;
    body(first, sums);
    std::int64_t k = first + 1;
    for (; k < last; k += 2) {
        const std::array<double, M> d1 = step(k), d2 = step(k + 1);
        std::array<double, M> mid;
        for (std::size_t i = 0; i < M; ++i) {
            mid[i] = sums[i] + d1[i];
            sums[i] += d1[i] + d2[i];
        }
        body(k, mid);
        body(k + 1, sums);
    }
    if (k == last) {
        const std::array<double, M> d = step(k);
        for (std::size_t i = 0; i < M; ++i) sums[i] += d[i];
        body(k, sums);
    }
}

}  // namespace vx
