// The working state of one cylinder-comparison run, shared by the signal detectors, the
// first-cylinder mark search and the cycle builders: the signal and sync bytes (held whole,
// or read from the record a window at a time), the rate, the cylinder count, the flat event
// array each detector writes and the engine cycles it cuts from it. Plain data; the run
// owns it and keeps nothing between runs.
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

// Samples From .. To - 1 of the analysed range, sample i at P[i - From].
struct CmpSamples {
    const double* P = nullptr;
    std::int64_t From = 0, To = 0;

    double operator[](std::int64_t i) const { return P[i - From]; }
    const double* At(std::int64_t i) const { return P + (i - From); }
    bool Holds(std::int64_t from, std::int64_t to) const { return from >= From && to <= To; }
};

// Where a run reads its samples when it does not hold them whole: the record, a window at
// a time. What a call gives stays valid until the next call of the same kind.
class CmpSampleSource {
public:
    virtual ~CmpSampleSource() = default;
    virtual std::int64_t Count() const = 0;
    // At least samples [from, to), 0 <= from <= to <= Count().
    virtual CmpSamples Signal(std::int64_t from, std::int64_t to) = 0;
    // Sync bytes [from, to): a pointer to the byte of sample from.
    virtual const std::uint8_t* Sync(std::int64_t from, std::int64_t to) = 0;
    // Every sample read from now on is k x + c.
    virtual void Convert(double k, double c) = 0;
};

struct CmpRun {
    // Held whole (n = Signal.size()) unless Source is set.
    std::vector<double> Signal;      // the signal channel
    std::vector<std::uint8_t> Sync;  // one byte per sample, centre 128
    // Where the samples are read when set (Signal and Sync then stay empty); not owned.
    CmpSampleSource* Source = nullptr;
    double Rate = 0;  // Hz
    int N = 4;        // cylinders of the firing order, 1..12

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

    std::int64_t Count() const {
        return Source != nullptr ? Source->Count() : static_cast<std::int64_t>(Signal.size());
    }
    std::int64_t SyncCount() const {
        return Source != nullptr ? Source->Count() : static_cast<std::int64_t>(Sync.size());
    }
    // At least samples [from, to) (clamped to the signal).
    CmpSamples Samples(std::int64_t from, std::int64_t to) const;
    // The sync bytes [from, to) (within SyncCount()).
    const std::uint8_t* SyncBytes(std::int64_t from, std::int64_t to) const;
    // Replaces every sample x by k x + c.
    void Convert(double k, double c);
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

}  // namespace vx
