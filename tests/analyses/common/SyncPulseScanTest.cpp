// The synchronisation channel's pulse scanner: band edges, the minimum length, bridged
// returns into the band, a pulse carried over from one call to the next, either polarity,
// and the polarity deciders the analyses choose from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "analyses/common/SyncPulseScan.h"

namespace vx {
namespace {

constexpr std::int64_t kM = 100;  // 1 ms at 100 kHz

// A resting channel with runs of one byte value written over it.
struct TSyncBytes {
    std::vector<std::uint8_t> Bytes;
    explicit TSyncBytes(std::size_t n) : Bytes(n, 128) {}
    TSyncBytes& Run(std::size_t at, std::size_t length, std::uint8_t value) {
        for (std::size_t i = at; i < at + length && i < Bytes.size(); ++i) Bytes[i] = value;
        return *this;
    }
};

std::vector<TSyncBytePulse> ScanWhole(const std::vector<std::uint8_t>& bytes, TSyncSide side,
                                      std::int64_t first = 0) {
    TSyncPulseScanner s(kM);
    s.Scan(bytes, first);
    return s.Pulses(side);
}

TEST(SyncPulseScan, MinimumLengthFromRate) {
    EXPECT_EQ(SyncMinLength(100000), 100);
    EXPECT_EQ(SyncMinLength(2500), 2);  // 2.5 rounds to even
    EXPECT_EQ(SyncMinLength(3500), 4);
    EXPECT_EQ(SyncMinLength(1e6), 1000);
}

TEST(SyncPulseScan, BandEdgesLengthAndClosing) {
    const struct {
        const char* Name;
        std::size_t Length;
        std::uint8_t Value;
        std::size_t After;  // resting samples after the run
        TSyncSide Side;
        bool Counts;
        std::int32_t Depth;
    } cases[] = {
        {"2 ms dip to 100", 200, 100, 400, TSyncSide::Negative, true, 16},
        {"0.5 ms dip", 50, 100, 400, TSyncSide::Negative, false, 0},
        {"exactly the minimum", kM, 100, 400, TSyncSide::Negative, false, 0},
        {"one over the minimum", kM + 1, 100, 400, TSyncSide::Negative, true, 16},
        {"116 is inside the band", 300, 116, 400, TSyncSide::Negative, false, 0},
        {"115 is beyond", 300, 115, 400, TSyncSide::Negative, true, 1},
        {"140 is inside the band", 300, 140, 400, TSyncSide::Positive, false, 0},
        {"141 is beyond", 300, 141, 400, TSyncSide::Positive, true, 1},
        {"positive to 200", 200, 200, 400, TSyncSide::Positive, true, 60},
        {"not closed by the minimum + 1 at rest", 200, 100, kM + 1, TSyncSide::Negative, false, 0},
        {"closed by the minimum + 2 at rest", 200, 100, kM + 2, TSyncSide::Negative, true, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::size_t at = 500;
        TSyncBytes f(at + c.Length + c.After);
        f.Run(at, c.Length, c.Value);
        const auto pulses = ScanWhole(f.Bytes, c.Side);
        const TSyncSide other =
            c.Side == TSyncSide::Negative ? TSyncSide::Positive : TSyncSide::Negative;
        EXPECT_TRUE(ScanWhole(f.Bytes, other).empty());
        if (!c.Counts) {
            EXPECT_TRUE(pulses.empty());
            continue;
        }
        ASSERT_EQ(pulses.size(), 1u);
        EXPECT_EQ(pulses[0].Start, static_cast<std::int64_t>(at));
        EXPECT_EQ(pulses[0].Length, static_cast<std::int64_t>(c.Length));
        EXPECT_EQ(pulses[0].Area, static_cast<double>(c.Length) * std::abs(c.Value - 128));
        EXPECT_EQ(pulses[0].Depth, c.Depth);
    }
}

TEST(SyncPulseScan, APulseStartsAtItsFirstByteWhereverItLies) {
    // The rest is skipped many bytes at a time: a pulse at any place of such a step is found
    // at its own byte, and a lone byte beyond the band just before it is not skipped.
    for (const std::uint8_t value :
         {std::uint8_t{115}, std::uint8_t{141}, std::uint8_t{0}, std::uint8_t{255}}) {
        const TSyncSide side = value < 128 ? TSyncSide::Negative : TSyncSide::Positive;
        for (std::size_t at = 0; at < 40; ++at) {
            for (const bool stray : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << int{value} << " at " << at << " stray " << stray);
                TSyncBytes f(at + 3 * kM + 200);
                if (stray && at >= 2) f.Run(at - 2, 1, value);
                f.Run(at, 2 * kM, value);
                const auto pulses = ScanWhole(f.Bytes, side, 1000);
                // A stray byte two before is bridged into the pulse: it starts there.
                const std::size_t lead = stray && at >= 2 ? 2 : 0;
                ASSERT_EQ(pulses.size(), 1u);
                EXPECT_EQ(pulses[0].Start, static_cast<std::int64_t>(1000 + at - lead));
                EXPECT_EQ(pulses[0].Length, 2 * kM + (lead > 0 ? 1 : 0));
            }
        }
    }
}

TEST(SyncPulseScan, ShortReturnsIntoTheBandAreBridged) {
    const struct {
        std::size_t Gap;
        std::size_t Pulses;
    } cases[] = {
        {90, 1},      // a 0.9 ms return inside the pulse
        {kM + 1, 1},  // still bridged: the pulse closes only at more than the minimum
        {kM + 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Gap);
        TSyncBytes f(3000);
        f.Run(500, 150, 100).Run(650 + c.Gap, 150, 90);
        const auto pulses = ScanWhole(f.Bytes, TSyncSide::Negative);
        ASSERT_EQ(pulses.size(), c.Pulses);
        if (c.Pulses == 1) {
            EXPECT_EQ(pulses[0].Start, 500);
            EXPECT_EQ(pulses[0].Length, 300);  // the bridged samples do not count
            EXPECT_EQ(pulses[0].Area, 150.0 * 28 + 150.0 * 38);
            EXPECT_EQ(pulses[0].Depth, 26);
        } else {
            EXPECT_EQ(pulses[1].Start, static_cast<std::int64_t>(650 + c.Gap));
            EXPECT_EQ(pulses[1].Area, 150.0 * 38);
        }
    }
}

TEST(SyncPulseScan, PulsesSplitAcrossCallsEqualOneScan) {
    // Both polarities, a bridged dip, a short dip between pulses, and a first index past
    // 2^31 so positions stay 64-bit.
    TSyncBytes f(20000);
    f.Run(1000, 300, 100)
        .Run(1300, 60, 128)
        .Run(1360, 200, 105)
        .Run(3000, 50, 90)
        .Run(5000, 400, 170)
        .Run(9000, 101, 0)
        .Run(12000, 250, 255)
        .Run(19950, 50, 100);  // left open at the end
    const std::int64_t first = std::int64_t{3} << 31;
    TSyncPulseScanner whole(kM);
    whole.Scan(f.Bytes, first);
    ASSERT_EQ(whole.Count(TSyncSide::Negative), 2u);
    ASSERT_EQ(whole.Count(TSyncSide::Positive), 2u);
    EXPECT_EQ(whole.Pulses(TSyncSide::Negative)[0].Start, first + 1000);
    EXPECT_EQ(whole.Pulses(TSyncSide::Negative)[0].Length, 500);

    // Fixed cuts inside a pulse, inside the bridged return and at the closing sample, then
    // seeded random chunk sizes, then one sample at a time.
    std::vector<std::vector<std::size_t>> cuts = {{1150}, {1330}, {1560 + kM + 1}, {9050, 9101}};
    std::mt19937 rng(7);
    std::vector<std::size_t> random;
    for (std::size_t at = 0; at < f.Bytes.size();) {
        at += std::uniform_int_distribution<std::size_t>(1, 700)(rng);
        if (at < f.Bytes.size()) random.push_back(at);
    }
    cuts.push_back(random);
    std::vector<std::size_t> ones;
    for (std::size_t at = 1; at < f.Bytes.size(); ++at) ones.push_back(at);
    cuts.push_back(ones);
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.size() > 4 ? cut.size() : cut.front());
        TSyncPulseScanner parts(kM);
        std::size_t from = 0;
        for (std::size_t i = 0; i <= cut.size(); ++i) {
            const std::size_t to = i < cut.size() ? cut[i] : f.Bytes.size();
            parts.Scan(std::span(f.Bytes).subspan(from, to - from),
                       first + static_cast<std::int64_t>(from));
            from = to;
        }
        for (TSyncSide side : {TSyncSide::Negative, TSyncSide::Positive}) {
            EXPECT_EQ(parts.Pulses(side), whole.Pulses(side));
            EXPECT_EQ(parts.AreaSum(side), whole.AreaSum(side));
            EXPECT_EQ(parts.DepthSum(side), whole.DepthSum(side));
        }
    }
}

// The bytes from..to as runs of equal bytes (a run may also be cut in two).
std::vector<TSyncRun> RunsOf(const std::vector<std::uint8_t>& bytes, std::size_t from,
                             std::size_t to, std::size_t cutEvery = 0) {
    std::vector<TSyncRun> runs;
    for (std::size_t i = from; i < to; ++i) {
        const bool cut = cutEvery != 0 && (i - from) % cutEvery == 0;
        if (!runs.empty() && runs.back().Value == bytes[i] && !cut)
            ++runs.back().Scans;
        else
            runs.push_back({bytes[i], 1});
    }
    return runs;
}

TEST(SyncPulseScan, RunsOfEqualBytesScanAsTheBytes) {
    // Seeded records of runs whose lengths lie around the minimum, so that pulses and
    // returns into the band end just below, at and above it, and the gap closes a pulse
    // at every place of a run; values on both band edges and beyond them.
    const std::uint8_t values[] = {128, 128, 128, 116, 115, 100, 0, 140, 141, 200, 255, 130};
    std::mt19937 rng(11);
    for (int record = 0; record < 40; ++record) {
        SCOPED_TRACE(record);
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < 6000) {
            const std::uint8_t v = values[std::uniform_int_distribution<int>(0, 11)(rng)];
            const auto len = std::uniform_int_distribution<std::size_t>(1, 2 * kM + 3)(rng);
            bytes.insert(bytes.end(), len, v);
        }
        const std::int64_t first = (std::int64_t{1} << 33) + record;
        TSyncPulseScanner whole(kM);
        whole.Scan(bytes, first);
        // In pieces of seeded sizes, each piece as bytes or as runs (some cut short), so
        // the open pulse and the gap also pass between the two forms.
        TSyncPulseScanner parts(kM);
        for (std::size_t from = 0; from < bytes.size();) {
            const std::size_t to = std::min(
                bytes.size(), from + std::uniform_int_distribution<std::size_t>(1, 900)(rng));
            const std::int64_t at = first + static_cast<std::int64_t>(from);
            switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
                case 0:
                    parts.Scan(std::span(bytes).subspan(from, to - from), at);
                    break;
                case 1:
                    parts.ScanRuns(RunsOf(bytes, from, to), at);
                    break;
                default:
                    parts.ScanRuns(RunsOf(bytes, from, to, 37), at);
                    break;
            }
            from = to;
        }
        for (TSyncSide side : {TSyncSide::Negative, TSyncSide::Positive}) {
            EXPECT_EQ(parts.Pulses(side), whole.Pulses(side));
            EXPECT_EQ(parts.AreaSum(side), whole.AreaSum(side));
            EXPECT_EQ(parts.DepthSum(side), whole.DepthSum(side));
        }
        EXPECT_GT(whole.Count(TSyncSide::Negative) + whole.Count(TSyncSide::Positive), 0u);
    }
}

TEST(SyncPulseScan, ASideSwitchedOffIsNotAdvancedAndClearKeepsTheOpenPulse) {
    TSyncBytes f(2000);
    f.Run(100, 200, 100).Run(600, 200, 180).Run(950, 150, 170).Run(1800, 200, 100);
    TSyncPulseScanner s(kM);
    s.Scan(std::span(f.Bytes).first(1000), 0, false, true);
    EXPECT_EQ(s.Count(TSyncSide::Negative), 0u);
    ASSERT_EQ(s.Count(TSyncSide::Positive), 1u);
    EXPECT_EQ(s.AreaSum(TSyncSide::Positive), 200.0 * 52);
    EXPECT_EQ(s.DepthSum(TSyncSide::Positive), 40);
    s.Clear(TSyncSide::Positive);
    EXPECT_EQ(s.Count(TSyncSide::Positive), 0u);
    EXPECT_EQ(s.AreaSum(TSyncSide::Positive), 0.0);
    EXPECT_EQ(s.DepthSum(TSyncSide::Positive), 0);
    s.Scan(std::span(f.Bytes).subspan(1000), 1000);
    // The positive pulse open at the clear goes on; the negative side starts at 1000.
    ASSERT_EQ(s.Count(TSyncSide::Positive), 1u);
    EXPECT_EQ(s.Pulses(TSyncSide::Positive)[0].Start, 950);
    EXPECT_EQ(s.Pulses(TSyncSide::Positive)[0].Length, 150);
    EXPECT_EQ(s.AreaSum(TSyncSide::Positive), 150.0 * 42);
    EXPECT_EQ(s.Count(TSyncSide::Negative), 0u);  // still open at the end
    const std::vector<std::uint8_t> rest(kM + 2, 128);
    s.Scan(rest, 2000);
    ASSERT_EQ(s.Count(TSyncSide::Negative), 1u);
    EXPECT_EQ(s.Pulses(TSyncSide::Negative)[0].Start, 1800);
}

TEST(SyncPulseScan, PolarityRulesOnTheSamePulseLists) {
    // The secondary analysis decides by counts and areas once a side holds more than the
    // cylinder count; the pressure analysis by counts, then depths, past 4 pulses; the
    // comparison the same as the pressure but past the cylinder count.
    using P = TSyncPolarity;
    const struct {
        const char* Name;
        TSyncSideSummary Neg, Pos;
        P ByAreas4, ByDepths4, ByDepths6;
    } cases[] = {
        {"too few", {4, 400, 40}, {0, 0, 0}, P::None, P::None, P::None},
        {"negative only", {5, 500, 50}, {0, 0, 0}, P::Negative, P::Negative, P::None},
        {"positive only", {0, 0, 0}, {5, 500, 50}, P::Positive, P::Positive, P::None},
        {"even", {5, 500, 50}, {5, 500, 50}, P::None, P::None, P::None},
        {"counts 7 : 1", {7, 700, 70}, {1, 100, 10}, P::Negative, P::Negative, P::Negative},
        {"even counts, deep negatives", {5, 500, 90}, {5, 500, 20}, P::None, P::Negative, P::None},
        {"even counts, large positive areas",
         {5, 100, 20},
         {5, 500, 20},
         P::Positive,
         P::None,
         P::None},
        {"even counts, large negative areas",
         {5, 500, 20},
         {5, 100, 20},
         P::Negative,
         P::None,
         P::None},
        {"many weak positives", {5, 500, 50}, {21, 21, 21}, P::Negative, P::Positive, P::Positive},
        // The factors of four, exactly on them and one past: a side a quarter of the other
        // in count and area (or in depth) still leaves it undecided.
        {"positives a quarter", {8, 800, 80}, {2, 200, 20}, P::None, P::None, P::None},
        {"positive count under a quarter",
         {9, 800, 80},
         {2, 200, 20},
         P::Negative,
         P::Negative,
         P::Negative},
        {"positive area under a quarter",
         {8, 800, 80},
         {2, 199, 20},
         P::Negative,
         P::None,
         P::None},
        {"negatives a quarter", {2, 200, 20}, {8, 800, 80}, P::None, P::None, P::None},
        {"negative count under a quarter",
         {2, 200, 20},
         {9, 800, 80},
         P::Positive,
         P::Positive,
         P::Positive},
        {"positive area over four times",
         {2, 200, 20},
         {8, 801, 80},
         P::Positive,
         P::None,
         P::None},
        {"negative depth four times", {5, 500, 80}, {5, 500, 20}, P::None, P::None, P::None},
        {"negative depth over four times",
         {5, 500, 81},
         {5, 500, 20},
         P::None,
         P::Negative,
         P::None},
        {"positive depth over four times",
         {5, 500, 20},
         {5, 500, 81},
         P::None,
         P::Positive,
         P::None},
        // More than the cylinder count on one side: 6 of 6 is not yet.
        {"counts 6 : 1", {6, 600, 60}, {1, 100, 10}, P::Negative, P::Negative, P::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SyncPolarityByAreas(c.Neg, c.Pos, 4), c.ByAreas4);
        EXPECT_EQ(SyncPolarityByDepths(c.Neg, c.Pos, 4), c.ByDepths4);
        EXPECT_EQ(SyncPolarityByDepths(c.Neg, c.Pos, 6), c.ByDepths6);
    }
}

}  // namespace
}  // namespace vx
