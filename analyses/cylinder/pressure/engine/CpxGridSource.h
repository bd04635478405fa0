// The degree grid of a record read a window at a time is not kept once the run is done: a
// cycle's stretch is built again from the record when it is shown, by the same whole-degree
// accumulation from the state it had before the stretch's segment, then smoothed and its
// clipped tops rebuilt as the run did, so every value is the one the run had.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

struct TCpxResults;
struct TCpxCycle;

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

// Elements First .. of a grid.
struct TCpxStretch {
    std::int64_t First = 0;
    std::vector<double> Values;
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

// Mean of a grid over the angles x - h .. x + h (GridWindowMean) for any grid that has
// size() and operator[] by element: one body, so every kind of grid gives the same bits.
template <typename G>
double GridWindowMeanOf(const G& grid, double h, double x) {
    const std::int64_t len = static_cast<std::int64_t>(grid.size());
    if (len == 0 || !std::isfinite(x) || !std::isfinite(h))
        return std::numeric_limits<double>::quiet_NaN();
    const double top = static_cast<double>(len - 1);
    const double lo = std::clamp(x + 450 - h, 0.0, top);
    const double hi = std::clamp(x + 450 + h, 0.0, top);
    const std::int64_t a = static_cast<std::int64_t>(std::ceil(lo));
    const std::int64_t b = static_cast<std::int64_t>(std::trunc(hi));
    double sum = 0;
    std::int64_t terms = 0;
    for (std::int64_t i = a; i <= b; ++i) {
        sum += grid[static_cast<std::size_t>(i)];
        ++terms;
    }
    if (a >= 1 && static_cast<double>(a) - lo > 0.1) {
        const double g0 = grid[static_cast<std::size_t>(a - 1)],
                     g1 = grid[static_cast<std::size_t>(a)];
        sum += g0 + (lo - static_cast<double>(a - 1)) * (g1 - g0);
        ++terms;
    }
    if (b < len - 1 && hi - static_cast<double>(b) > 0.1) {
        const double g0 = grid[static_cast<std::size_t>(b)],
                     g1 = grid[static_cast<std::size_t>(b + 1)];
        sum += g0 + (hi - static_cast<double>(b)) * (g1 - g0);
        ++terms;
    }
    return terms > 0 ? sum / static_cast<double>(terms) : std::numeric_limits<double>::quiet_NaN();
}

// The exhaust map's sum: the pressure of the exhaust stroke 190..350 degrees after the
// TDC at angle, under a half sine.
template <typename G>
double CpxExhaustSum(const G& grid, double angle) {
    double sum = 0;
    for (int j = 19; j <= 35; ++j)
        sum += GridWindowMeanOf(grid, 10, angle + 10 * j) *
               std::sin((j - 18) / 18.0 * std::numbers::pi);
    return sum;
}

// The grid of a run that does not hold it whole, as the steps after the accumulation read
// it: stretches built again from the record as they are asked for (a few kept), the tops
// rebuilt so far applied. Reading a stretch that cannot be read throws TCpxUnreadable.
class TCpxGridCache {
public:
    // teeth: the run's (the source's plan may not hold them yet).
    TCpxGridCache(const TCpxGridSource& src, const std::vector<double>& teeth,
                  const TCpxResults& res);
    std::size_t size() const { return static_cast<std::size_t>(len_); }
    double operator[](std::size_t i) const;
    // A top rebuilt after the stretches were read: applied to those holding it whole, the
    // others holding a part of it dropped.
    void Rebuilt(const TCpxCycle& cy, double compression);
    // Stretches of the grid as accumulated, kept by the accumulation: held (smoothed as the
    // run smooths, the two elements at either end left out) so they are not read again.
    void Seed(const std::vector<TCpxStretch>& raw);

private:
    struct TPiece {
        std::int64_t First = 0;
        std::vector<double> Values;
    };
    const TCpxGridSource& src_;
    const std::vector<double>& teeth_;
    const TCpxResults& res_;
    std::int64_t len_ = 0;
    mutable std::vector<TPiece> pieces_;  // the seeded first, the last read at the back
    mutable std::size_t seeded_ = 0;
};

// The number of grid elements (element i is the angle i - 450), kept or not.
std::int64_t CpxGridLength(const TCpxResults& r);
// Elements lo .. hi of the grid (clamped to it) into out, out[0] being element lo after the
// clamping (returned in first): from the kept grid, else built again from the record. False
// (out empty) when the record cannot be read.
bool CpxGridRange(const TCpxResults& r, std::int64_t lo, std::int64_t hi, std::vector<double>& out,
                  std::int64_t& first);
// The same always built again from src (the run's results r give its cycles and ratio;
// teeth: the plan's own when null).
bool CpxGridRebuild(const TCpxGridSource& src, const TCpxResults& r, std::int64_t lo,
                    std::int64_t hi, std::vector<double>& out, std::int64_t& first,
                    const std::vector<double>* teeth = nullptr);

}  // namespace vx
