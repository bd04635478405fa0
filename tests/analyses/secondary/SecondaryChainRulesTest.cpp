// The spark chain's rules on hand-written candidate times: the interval estimate and its
// walks, the choice of the chain's first entry, the weighting of a tracked candidate and the
// medians of a spark's measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "analyses/secondary/engine/SecEngine.h"

namespace vx {
namespace {

// The interval estimate over candidate times given as the intervals between them, every
// candidate scoring 1 unless the row says otherwise; more than 4 candidates are needed.
struct TEstimateCase {
    const char* Name;
    std::vector<std::int64_t> Intervals;
    std::vector<double> Scores;  // empty: all 1
};

TSparkPeriodEstimate Estimate(const TEstimateCase& c) {
    std::vector<std::int64_t> pos{0};
    for (const std::int64_t d : c.Intervals) pos.push_back(pos.back() + d);
    std::vector<double> score = c.Scores;
    if (score.empty()) score.assign(pos.size(), 1.0);
    return EstimateSparkPeriod(pos, score, 4);
}

// The estimate holds when the halves lie on one side of the mean, or both within a tenth
// of it. Mean 100 here; P1 weighs the first interval by a half, P2 the last.
TEST(SecondaryChain, TheEstimateHoldsWithinATenthOfTheMean) {
    const struct {
        TEstimateCase Case;
        double P1, P2;
        bool Holds;
    } cases[] = {
        {{"both halves a tenth off", {120, 100, 100, 100, 80}, {}}, 110, 90, true},
        {{"the second half beyond", {118, 104, 100, 100, 78}, {}}, 110, 89, false},
        {{"the first half beyond", {124, 96, 100, 100, 80}, {}}, 111, 90, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case.Name);
        const TSparkPeriodEstimate e = Estimate(c.Case);
        EXPECT_DOUBLE_EQ(e.Mean, 100);
        EXPECT_DOUBLE_EQ(e.P1, c.P1);
        EXPECT_DOUBLE_EQ(e.P2, c.P2);
        EXPECT_EQ(e.Holds, c.Holds);
    }
}

// The walk over the candidates: an interval over 1.33 of the mean counts a missing spark,
// one under 0.66 of it drops the weaker candidate (here the earlier one).
TEST(SecondaryChain, TheEstimatesWalkCountsMissingSparksAndDropsCloseOnes) {
    const struct {
        TEstimateCase Case;
        double Mean;
        std::vector<std::size_t> Kept;
    } cases[] = {
        // 642 / 6 = 107; 142 < 1.33 x 107 = 142.31.
        {{"long, within", {100, 100, 100, 142, 100, 100}, {}}, 642.0 / 6, {0, 1, 2, 3, 4, 5, 6}},
        // 643 / 6 = 107.17; 143 > 142.53: seven intervals.
        {{"long, beyond", {100, 100, 100, 143, 100, 100}, {}}, 643.0 / 7, {0, 1, 2, 3, 4, 5, 6}},
        // 562 / 6 = 93.67; 62 > 0.66 x 93.67 = 61.82.
        {{"short, within", {100, 100, 100, 62, 100, 100}, {1, 1, 1, 0.5, 1, 1, 1}},
         562.0 / 6,
         {0, 1, 2, 3, 4, 5, 6}},
        // 561 / 6 = 93.5; 61 < 61.71: five intervals, the weaker earlier candidate goes.
        {{"short, beyond", {100, 100, 100, 61, 100, 100}, {1, 1, 1, 0.5, 1, 1, 1}},
         561.0 / 5,
         {0, 1, 2, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case.Name);
        const TSparkPeriodEstimate e = Estimate(c.Case);
        EXPECT_DOUBLE_EQ(e.Mean, c.Mean);
        EXPECT_EQ(e.Kept, c.Kept);
    }
}

// Each half's step: an interval over 1.33 of the running estimate is split by the sparks
// it spans, one under 0.66 of it counts as the estimate. Mean 100; P1 walks the intervals
// from the middle back (100, 100, then the second) and ends on the first.
TEST(SecondaryChain, TheHalvesSplitLongIntervalsAndIgnoreShortOnes) {
    const struct {
        TEstimateCase Case;
        double P1;
    } cases[] = {
        // Running 85 after 70: 113 < 1.33 x 85 = 113.05 counts whole.
        {{"long, within", {113, 70, 100, 100, 117}, {}}, (85 + 113) / 2.0},
        // 114 spans two intervals of 57.
        {{"long, beyond", {114, 70, 100, 100, 116}, {}}, (85 + 57) / 2.0},
        // Running 115 after 130: 76 > 0.66 x 115 = 75.9 counts.
        {{"short, within", {76, 130, 100, 100, 94}, {}}, (115 + 76) / 2.0},
        {{"short, beyond", {75, 130, 100, 100, 95}, {}}, 115},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case.Name);
        const TSparkPeriodEstimate e = Estimate(c.Case);
        EXPECT_DOUBLE_EQ(e.Mean, 100);
        EXPECT_DOUBLE_EQ(e.P1, c.P1);
    }
}

// The chain starts at the entry with the largest (1 - 0.2 k / count) x (own score plus a
// quarter of each side's support up to it); a neighbour d away from an interval supports
// by (1 - 0.8 d / interval) x its score. Interval 100.
TEST(SecondaryChain, TheChainStartsAtTheBestSupportedEarlyEntry) {
    const struct {
        const char* Name;
        std::vector<std::int64_t> Pos;
        std::vector<double> Scores;
        std::int64_t Start;
    } cases[] = {
        // Entry 1: 0.95 x (0.05 + 1 + 0.25) = 1.235; entry 2 with its neighbour 60 late:
        // 0.9 x (0.25 + 1 + 0.25 x 0.52) = 1.242.
        {"support 60 off", {0, 100, 200, 360}, {0.2, 1, 1, 1}, 2},
        // 66 late: 0.9 x (1.25 + 0.25 x 0.472) = 1.2312.
        {"support 66 off", {0, 100, 200, 366}, {0.2, 1, 1, 1}, 1},
        // Neighbours strong: entry 1 gives 0.96 x 1.5 = 1.44, entry 2 0.92 x 1.5 x s.
        {"later 5 % stronger", {0, 100, 200, 300, 400}, {10, 1, 1.05, 1.05, 10}, 2},
        {"later 4 % stronger", {0, 100, 200, 300, 400}, {10, 1, 1.04, 1.04, 10}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChainStartEntry(c.Pos, c.Scores, 100, -1), c.Start);
    }
    // The entries already released from the buffers cannot start it.
    EXPECT_EQ(ChainStartEntry({0, 100, 200, 360}, {0.2, 1, 1, 1}, 100, 200), -1);
    EXPECT_EQ(ChainStartEntry({0, 100, 200, 366}, {0.2, 1, 1, 1}, 100, 100), 2);
}

// A tracked candidate's score: x (1 - 0.8 r) within a tenth of the interval of the
// prediction, beyond it x (1 - 0.7 r) early and x (1 - 0.9 r) late. Interval 1000.
TEST(SecondaryChain, TheTrackedScoreFallsFasterForLateCandidates) {
    const struct {
        std::int64_t Offset;  // from the prediction
        double Weighted;      // of a score of 2
    } cases[] = {
        {-99, 1.8416}, {99, 1.8416}, {-100, 1.86}, {100, 1.82}, {-300, 1.58}, {300, 1.46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Offset);
        EXPECT_NEAR(TrackedScore(2, 5000 + c.Offset, 5000, 1000), c.Weighted, 1e-12);
    }
}

// The medians of a spark's measures (the burning line's level and noise, the switch-on edge's
// noise) are the element nth_element leaves in the middle, bit for bit, whether the values are
// split four at a time or one after the other: sizes round the steps of four and the limit of
// the scratch arrays on the stack, past it (a spark interval's noise at 2 MS/s), values repeated
// round the middle, a zero of either sign in the middle (equal, but not the same bits) and a NaN
// among them.
TEST(SecondaryChain, TheMedianIsTheMiddleElementBitForBit) {
    // A line of level `level` with noise of spread 0.1, as a burn's samples read.
    const auto line = [](std::size_t n, double level) {
        std::vector<double> v(n);
        std::uint64_t r = 12345;
        for (double& x : v) {
            r = r * 6364136223846793005ULL + 1442695040888963407ULL;
            x = level + 0.1 * (static_cast<double>(r >> 11) / 9007199254740992.0 - 0.5);
        }
        return v;
    };
    const auto ramp = [](std::size_t n, double step) {
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = step * static_cast<double>(i);
        return v;
    };
    // Past the stack's limit, a zero of either sign in the middle.
    const auto zeros = [] {
        std::vector<double> v;
        for (int i = 0; i < 500; ++i) {
            v.push_back(-1 - 0.001 * i);
            v.push_back(1 + 0.001 * i);
            if (i % 5 == 0) {
                v.push_back(0.0);
                v.push_back(-0.0);
            }
        }
        v.push_back(0.0);
        return v;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* Name;
        std::vector<double> Values;
    } cases[] = {
        {"none", {}},
        {"one", {3.5}},
        {"two", {2, 1}},
        {"three", {-1, -3, -2}},
        {"five: one past four", line(5, -1.2)},
        {"six", line(6, -1.2)},
        {"seven", line(7, -1.2)},
        {"a burn line's 129 reads", line(129, -1.2)},
        {"rising, 1,024: the scratch arrays' limit", ramp(1024, 0.5)},
        {"falling, 1,023", ramp(1023, -0.5)},
        {"1,025: past the limit, on the heap", line(1025, 0.8)},
        {"2,048: a spark interval's noise at 2 MS/s", line(2048, 0.3)},
        {"1,201 with a zero of either sign in the middle", zeros()},
        {"all equal", std::vector<double>(33, 0.25)},
        {"repeated round the middle", {2, 1, 2, 2, 5, 2, 3, 0, 2}},
        {"a zero of either sign in the middle", {-0.0, 0.0, -1, 1, 0.0, -0.0, 2, -0.0, -2}},
        {"a zero of either sign, split", {1, -0.0, 0.0, -0.0, 0.0, -1, 0.0, -0.0, 3, -4}},
        {"a NaN among them", {3, nan, 1, 2, 5, -1, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> expected = c.Values;
        double want = 0;
        if (!expected.empty()) {
            const auto mid = expected.begin() + static_cast<std::ptrdiff_t>(expected.size() / 2);
            std::nth_element(expected.begin(), mid, expected.end());
            want = *mid;
        }
        for (const bool wide : {true, false}) {
            SCOPED_TRACE(wide ? "four at a time" : "one after the other");
            std::vector<double> v = c.Values;
            EXPECT_EQ(std::bit_cast<std::uint64_t>(SecMedianOf(v, wide)),
                      std::bit_cast<std::uint64_t>(want));
        }
    }
}

}  // namespace
}  // namespace vx
