// A signal kept as the unit's codes and its channel's line instead of a double per point,
// and the block summary of such a list: a quarter of the memory of the values, read back
// and drawn the same to the bit.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "charts/pack/MinMaxSummary.h"

namespace vx {

// The line that turns a code into its value: code × Gain + Offset, one multiply and one
// add, as the unpacking works the values out, so the values read back are the ones it
// gives. The value never decreases with the code for Gain >= 0 and never increases for
// Gain < 0, so a range's extreme values are the values of its extreme codes.
struct TValueLine {
    double Gain = 1;
    double Offset = 0;
    double operator()(std::uint16_t code) const {
        return static_cast<double>(code) * Gain + Offset;
    }
    bool Finite() const { return std::isfinite(Gain) && std::isfinite(Offset); }
    friend bool operator==(const TValueLine&, const TValueLine&) = default;
};

// Least and greatest code of each block of 128, 2048 and 32768 codes (4 bytes per 128
// codes), and, when asked, the sum of the values of each block of 32, 512 and 8192 codes
// (the blocks of TMinMaxSummary, whose order of adding the sums must be kept). A column's
// statistics come out as TMinMaxSummary gives them for the values listed: the same extremes and the
// sums added in the same order, so a picture drawn from the codes is the picture of the values.
// Brought up to date from the first changed code on, in parts on the helper threads for a long
// list.
class TCodeSummary {
public:
    static constexpr int kLevels = TMinMaxSummary::kLevels;
    static constexpr int kBaseShift = TMinMaxSummary::kBaseShift;
    static constexpr int kShift = TMinMaxSummary::kShift;
    static constexpr int kBlock = TMinMaxSummary::kBlock;
    using TStats = TMinMaxSummary::TStats;
    static constexpr int kCurrent = TMinMaxSummary::kCurrent;
    // The blocks of the sums, as TMinMaxSummary's.
    static constexpr int LevelShift(int l) { return kBaseShift + kShift * l; }
    // The blocks of the extremes: larger, since the order of finding extremes does not
    // matter and a column edge reading a few hundred codes costs little.
    static constexpr int kExtremesShift = 7;
    static constexpr int ExtremesShift(int l) { return kExtremesShift + kShift * l; }

    TCodeSummary() = default;
    ~TCodeSummary() { Finish(true); }
    // The summary's place is known to a running update.
    TCodeSummary(const TCodeSummary&) = delete;
    TCodeSummary& operator=(const TCodeSummary&) = delete;

    // codes changed from index from on (0: all); the sums are worked out too when withSums
    // (with line), otherwise left out of date.
    void Update(std::span<const std::uint16_t> codes, TValueLine line, int from, bool withSums);
    void Clear();
    // Update in the background (see TSummaryBuild); Finish returns the first code from which
    // the extremes are out of date (kCurrent: none), and the sums are out of date unless it
    // ended whole.
    void Queue(std::span<const std::uint16_t> codes, TValueLine line, int from, bool withSums);
    bool HasUpdate() const { return build_.HasUpdate(); }
    bool Updating() const { return build_.Updating(); }
    bool Running() const { return build_.Running(); }
    long long PointsLeft() const { return build_.PointsLeft(); }
    int Finish(bool stop) { return build_.Finish(stop); }
    // Codes the summary describes (all of them once updated).
    int Covered() const { return covered_; }
    bool HasSums() const { return sumsFrom_ == kCurrent; }

    // The statistics of the values of codes[i..j] (inclusive) as TMinMaxSummary::Query gives
    // them for the values listed; codes and line as last given to Update (with sums when
    // withSum).
    TStats Query(std::span<const std::uint16_t> codes, TValueLine line, int i, int j,
                 bool withSum) const;
    // The same read from the codes alone, as TMinMaxSummary::Scan reads the values (the sum
    // added up point by point).
    static TStats Scan(std::span<const std::uint16_t> codes, TValueLine line, int i, int j,
                       bool withSum);
    // Query's statistics read from the codes, without a summary (the block sums worked
    // out as Update makes them).
    static TStats QueryPoints(std::span<const std::uint16_t> codes, TValueLine line, int i, int j,
                              bool withSum);
    // Widens mn..mx by the codes of c[0..n), a vector at a time.
    static void MinMaxCodes(const std::uint16_t* c, long long n, int& mn, int& mx);
    // Asks the processor for what a column edge at index will likely read.
    void Prefetch(std::span<const std::uint16_t> codes, int index) const;
    // Least and greatest code of codes[i..j].
    void Extremes(std::span<const std::uint16_t> codes, int i, int j, int& mn, int& mx) const;

private:
    struct TMinMax {
        std::uint16_t Min, Max;
    };
    // Least and greatest code of each of count blocks of the smallest size from c on.
    static void BlockExtremes(const std::uint16_t* c, std::size_t count, TMinMax* out);
    // Each of count blocks of a level from the sixteen of the level below it.
    static void FoldBlocks(const TMinMax* below, std::size_t count, TMinMax* out);
    // Update that may be stopped; returns the first code from which the extremes are out of
    // date (kCurrent: none).
    int UpdateUnlessStopped(std::span<const std::uint16_t> codes, TValueLine line, int from,
                            bool withSums, const std::atomic<bool>* stop);
    void UpdateSums(std::span<const std::uint16_t> codes, TValueLine line, int from);
    void Widen(const std::uint16_t* c, int l, long long p, long long q, int& mn, int& mx) const;

    // Written by the pass that fills them (no zeroing first). An array of 256 KiB and more
    // (the extremes of 8 M codes, 16 MiB of them) takes whole huge pages: the rounding up
    // costs at most an eighth of the codes' memory, where the first drawing of a long list
    // would otherwise pay a fault for each 4 KiB of its summary.
    static constexpr std::size_t kHugeFrom = std::size_t{256} << 10;
    template <class T>
    using TEntries = std::vector<T, TUnsetAllocator<T, kHugeFrom>>;
    TEntries<TMinMax> mm_[kLevels];
    TEntries<double> sum_[kLevels];
    int covered_ = 0;
    int sumsFrom_ = 0;
    TSummaryBuild build_;
};

}  // namespace vx
