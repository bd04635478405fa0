// The working state of one cylinder-comparison run, shared by the signal detectors, the
// first-cylinder mark search and the cycle builders: the unpacked signal and sync bytes,
// the rate, the cylinder count, the flat event array each detector writes and the engine
// cycles it cuts from it. Plain data; the run owns it and keeps nothing between runs.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyses/common/Progress.h"

namespace vx {

inline constexpr int kCmpMaxCylinders = 12;

// Samples between two polls of the progress sink: the sink itself asks the window at most
// every 50 ms, this only keeps the clock out of the per-sample loop.
inline constexpr std::int64_t kCmpPollStride = 16384;

struct CmpRun {
    std::vector<double> Signal;      // the signal channel, n = Signal.size()
    std::vector<std::uint8_t> Sync;  // one byte per sample, centre 128
    double Rate = 0;                 // Hz
    int N = 4;                       // cylinders of the firing order, 1..12

    // The detector's events: a flat array of values per event (see CmpDetectors.h);
    // empty when the detector found too little.
    std::vector<double> Events;
    // Detector cycles: start (sample index) and length (samples) of each.
    std::vector<double> CycleStart;
    std::vector<double> CycleLength;
    // First-cylinder marks (sample indices).
    std::vector<double> Marks;

    // The text a failing detector leaves for the run's message (cranking only).
    std::string FailureText;

    // Types 2 and 6 reconstruct the switched side's own voltage; the run keeps this
    // conversion for the signal channel in its result (slope N, offset (1 - N) x battery).
    bool Converted = false;
    double ConvertSlope = 0;
    double ConvertOffset = 0;

    // Polled while scanning; may be null.
    TProgressSink* Progress = nullptr;
    std::int64_t ProgressTotal = 0;  // 0: n
    bool Cancelled = false;

    std::int64_t Count() const { return static_cast<std::int64_t>(Signal.size()); }
    // Tells the sink how far the scan is; false (and Cancelled) once the user stopped.
    bool Poll(std::int64_t done);
    // Clears what a detector writes, before it runs.
    void ResetResults();
};

// Rounding to the nearest integer, halves to even.
inline std::int64_t CmpRound(double x) {
    return static_cast<std::int64_t>(std::nearbyint(x));
}

// Cuts the events into engine cycles of N events: cycle k starts at the position held at
// value `offset` of event kN and reaches to that of event (k + 1)N; (events div N) - 1
// cycles, events having `width` values each.
void MakeCmpCycles(CmpRun& run, int width, int offset);

// The length of the cycle that follows the one holding `position`: for the first i with
// start[i] <= position <= start[i + 1], rnd(length[i + 1]). Nothing when there is no such
// pair, always so in the last cycle: the caller then keeps its own value.
std::optional<std::int64_t> CycleLengthAt(const CmpRun& run, double position);

// A sample index as the cycle records keep it (32 bits); nothing when it does not fit.
std::optional<std::int32_t> CmpSlotIndex(std::int64_t index);

}  // namespace vx
