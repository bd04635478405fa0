// The degree grid of a record read a window at a time is not kept once the run is done: a
// cycle's stretch is built again from the record when it is shown, by the same whole-degree
// accumulation from the state it had before the stretch's segment, then smoothed and its
// clipped tops rebuilt as the run did, so every value is the one the run had.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

struct TCpxResults;

// The whole-degree accumulation between two samples: the degree in progress (its sum and
// count), the two samples before (for a degree that gets one sample or none) and the last
// value written.
struct TCpxGridState {
    std::int64_t G = -450;
    double Sum = 0;
    std::int64_t Count = 0;
    double PrevA = 0, PrevV = 0, BeforeA = 0, BeforeV = 0;
    bool HasPrev = false, HasBefore = false;
    double Last = 0;
};

// Samples From .. To - 1 whose angle is A0 + (s - From) * Step.
struct TCpxSegment {
    std::int64_t From = 0, To = 0;
    double A0 = 0, Step = 0;
};

// The segments of a run's grid in order: one a pulse interval without a wheel, kept as they
// are; one a tooth with a wheel, made from the teeth when asked.
struct TCpxGridPlan {
    std::int64_t End = 0;  // the grid covers the angles -450 .. End - 1
    std::vector<TCpxSegment> Segments;
    bool Wheel = false;
    std::vector<double> Teeth;  // the run's teeth once the run is done
    std::vector<double> ToothAngles;
    std::int32_t TeethPerRev = 0;
    // Tooth segments T0 .. T1 from S0, then the last one to S1; A0 the first pulse's crank
    // angle, FirstStart the grid angle of S0.
    std::int64_t S0 = 0, S1 = 0, T0 = 0, T1 = -1;
    double A0 = 0, FirstStart = 0;

    std::int64_t Count() const;
    // Segment k (0 .. Count() - 1); teeth: the run's (Teeth once it is done).
    TCpxSegment At(std::int64_t k, const std::vector<double>& teeth) const;
};

// The accumulation's state before a segment.
struct TCpxGridCheckpoint {
    std::int64_t Segment = 0;
    TCpxGridState State;
};

// What builds a stretch of the grid again: the plan, the states before some of its
// segments, the analysed channel of the record (through a file reference of its own, so the
// oscilloscope closing or replacing its file changes nothing) and what the run did after
// the accumulation (the smoothing; the rebuilt tops are the cycles' own).
struct TCpxGridSource {
    TCpxGridPlan Plan;
    std::vector<TCpxGridCheckpoint> Checkpoints;
    bool Smoothed = false;
    TSignalSource Source;
    TUnpackPrm Request;
    int Channel = 0;
    std::int64_t First = 0, N = 0;
    std::vector<double> Value;  // each code's value

    TCpxGridSource() = default;
    TCpxGridSource(const TCpxGridSource&) = delete;
    TCpxGridSource& operator=(const TCpxGridSource&) = delete;
    ~TCpxGridSource();
    // Takes a reference of its own to the source's file; false when there is none to take.
    bool Hold(const TSignalSource& source);
};

// The number of grid elements (element i is the angle i - 450), kept or not.
std::int64_t CpxGridLength(const TCpxResults& r);
// Elements lo .. hi of the grid (clamped to it) into out, out[0] being element lo after the
// clamping (returned in first): from the kept grid, else built again from the record. False
// (out empty) when the record cannot be read.
bool CpxGridRange(const TCpxResults& r, std::int64_t lo, std::int64_t hi, std::vector<double>& out,
                  std::int64_t& first);
// The same always built again from src (the run's results r give its cycles and ratio).
bool CpxGridRebuild(const TCpxGridSource& src, const TCpxResults& r, std::int64_t lo,
                    std::int64_t hi, std::vector<double>& out, std::int64_t& first);

}  // namespace vx
