// Pulses of the 8-bit synchronisation channel, shared by the analyses that read the
// first-cylinder probe. The channel rests near 128; a pulse drives it below 116 or above
// 140. A pulse counts when it lasts more than the minimum length (1 ms of samples); it is
// closed only after more than the minimum length back inside the band, so shorter returns
// into the band are bridged. The scan runs chunk by chunk: an open pulse and its gap count
// carry over to the next call, so a record scanned in pieces gives the pulses of one scan.
// Which polarity carries the probe is each analysis' own rule (the deciders below).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/samples/UnpackPrm.h"

namespace vx {

inline constexpr int kSyncRest = 128;
inline constexpr int kSyncLow = 116;   // a negative pulse: bytes below
inline constexpr int kSyncHigh = 140;  // a positive pulse: bytes above

struct TSyncBytePulse {
    std::int64_t Start = 0;   // absolute index of the pulse's first sample beyond the band
    double Area = 0;          // sum of |byte - 128| over its samples beyond the band
    std::int32_t Depth = 0;   // largest distance beyond the band edge (116 - byte, byte - 140)
    std::int64_t Length = 0;  // samples beyond the band (bridged returns not counted)

    bool operator==(const TSyncBytePulse&) const = default;
};

enum class TSyncSide : std::uint8_t { Negative = 0, Positive = 1 };

// The minimum length for a rate: round(rate * 0.001), halves to even.
std::int64_t SyncMinLength(double rate);

class TSyncPulseScanner {
public:
    TSyncPulseScanner() = default;
    explicit TSyncPulseScanner(std::int64_t minLength) : minLength_(minLength) {}

    // Forgets every pulse and the open state.
    void Reset(std::int64_t minLength);

    // Scans bytes whose first one has the absolute index first; the sides switched off
    // are neither scanned nor advanced (an analysis that has decided its polarity).
    void Scan(std::span<const std::uint8_t> bytes, std::int64_t first, bool negative = true,
              bool positive = true);
    // The same over the bytes given as runs of equal bytes (the unpacking's), their first
    // sample at the absolute index first: what Scan gives over the bytes written out.
    void ScanRuns(std::span<const TSyncRun> runs, std::int64_t first, bool negative = true,
                  bool positive = true);

    const std::vector<TSyncBytePulse>& Pulses(TSyncSide side) const { return at(side).List; }
    std::size_t Count(TSyncSide side) const { return at(side).List.size(); }
    // Sums over the recorded pulses of a side.
    double AreaSum(TSyncSide side) const { return at(side).AreaSum; }
    std::int64_t DepthSum(TSyncSide side) const { return at(side).DepthSum; }
    // Empties a side's list and sums (its open pulse goes on).
    void Clear(TSyncSide side);
    std::int64_t MinLength() const { return minLength_; }

private:
    struct TSide {
        std::vector<TSyncBytePulse> List;
        double AreaSum = 0;
        std::int64_t DepthSum = 0;
        TSyncBytePulse Open;  // the pulse being measured (Length 0: none)
        std::int64_t Gap = 0;
    };
    const TSide& at(TSyncSide side) const { return sides_[static_cast<int>(side)]; }
    template <bool Negative>
    void scanSide(TSide& s, std::span<const std::uint8_t> bytes, std::int64_t first);
    template <bool Negative>
    void scanSideRuns(TSide& s, std::span<const TSyncRun> runs, std::int64_t first);

    std::int64_t minLength_ = 0;
    TSide sides_[2];
};

// The polarity an analysis reads its marks from; numbered as the secondary analysis
// keeps it (0 undecided).
enum class TSyncPolarity : std::uint8_t { None = 0, Negative = 1, Positive = 2 };

struct TSyncSideSummary {
    std::size_t Count = 0;
    double AreaSum = 0;
    std::int64_t DepthSum = 0;
};

TSyncSideSummary SyncSummary(const TSyncPulseScanner& scanner, TSyncSide side);

// By counts and areas, once a side holds more than moreThan pulses: negative unless the
// positive side has at least a quarter of the negative count and area; then positive
// unless both sides are within a factor four of each other in count and area (None:
// not decided yet).
TSyncPolarity SyncPolarityByAreas(const TSyncSideSummary& neg, const TSyncSideSummary& pos,
                                  std::size_t moreThan);

// By counts, then depth sums, once a side holds more than moreThan pulses: the side with
// over four times the other's count, else over four times its depth sum; else None.
TSyncPolarity SyncPolarityByDepths(const TSyncSideSummary& neg, const TSyncSideSummary& pos,
                                   std::size_t moreThan);

}  // namespace vx
