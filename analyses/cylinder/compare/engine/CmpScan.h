// The detectors' sample loop: the body runs for every sample of [from, to) and may stop the
// scan; between blocks of samples the progress sink is polled.
#pragma once

#include <algorithm>
#include <cstdint>

#include "analyses/cylinder/compare/engine/CmpRun.h"

namespace vx {

enum class CmpScanEnd { Done, Stopped, Cancelled };

// body(i) returns false to stop the scan. `base` is added to the index told to the sink.
template <typename Body>
CmpScanEnd CmpScan(CmpRun& run, std::int64_t from, std::int64_t to, std::int64_t base, Body&& body) {
    for (std::int64_t i = from; i < to;) {
        if (!run.Poll(base + i)) return CmpScanEnd::Cancelled;
        const std::int64_t end = std::min(to, i + kCmpPollStride);
        for (; i < end; ++i)
            if (!body(i)) return CmpScanEnd::Stopped;
    }
    return CmpScanEnd::Done;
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
