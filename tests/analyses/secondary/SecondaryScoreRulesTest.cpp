// The score of a spike candidate on event lists written by hand: when the step only
// supports the spike, which steps, burn ends and charge starts match it and how much each
// adds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "analyses/common/ResultList.h"
#include "analyses/secondary/engine/SecEngine.h"

namespace vx {
namespace {

// A candidate at U and the events around it, 500 kHz, four cylinders in classic mode at
// 800 rpm, with the lengths the preparation derives there: 1 ms is 500 samples, the spike
// gap 1,750, the shortest burn end 20, the burn lead 15, the spark interval 18,750. The
// thresholds: Tf -2, Td -0.5, Tc 0.5, TD 0.25.
class TScoreBench {
public:
    static constexpr std::int64_t U = 100000;

    TScoreBench() {
        TSecWork& w = W();
        w.ResultHeader.Rate = 5e5;
        w.W1 = w.StepMatch = w.ChargeGap = w.ChargeLead = 500;
        w.W05 = 250;
        w.BurnLead = 15;
        w.SpikeGap = 1750;
        w.BurnMinLen = 20;
        w.Period = 18750;
        w.Tf = -2;
        w.Td = -0.5;
        w.Tc = 0.5;
        w.TD = 0.25;
    }

    TSecWork& W() { return engine_.Prm.Work; }
    TSecEngine& Engine() { return engine_; }

    // A candidate at U + at with its feature f, level step, peak and width.
    void Spike(std::int64_t at, double f, double step = 0, double peak = -4,
               std::uint32_t width = 5) {
        TSpikeList& s = W().SpikeList;
        s.F.push_back(f);
        s.Pos.push_back(U + at);
        s.Step.push_back(step);
        s.Peak.push_back(peak);
        s.Width.push_back(width);
    }
    void Step(std::int64_t at, double d) {
        TStepList& s = W().StepList;
        s.D.push_back(d);
        s.Pos.push_back(U + at);
        s.Before.push_back(0);
        s.After.push_back(0);
    }
    // A burn end at U + At whose run started at U + Start.
    struct TBurn {
        std::int64_t At, Start;
        std::uint32_t Len;
        double F, X, S;
    };
    void Burn(const TBurn& e) {
        TBurnEndList& b = W().BurnEndList;
        b.F.push_back(e.F);
        b.Pos.push_back(U + e.At);
        b.X.push_back(e.X);
        b.S.push_back(e.S);
        b.Before.push_back(0);
        b.Start.push_back(U + e.Start);
        b.Len.push_back(e.Len);
        b.Sum.push_back(0);
    }
    void Charge(std::int64_t at, double f, double x, double before, double after) {
        TChargeList& c = W().ChargeList;
        c.F.push_back(f);
        c.X.push_back(x);
        c.Pos.push_back(U + at);
        c.Before.push_back(before);
        c.After.push_back(after);
    }
    // The newest candidate's score.
    TSparkScore Score() {
        return engine_.ScoreSparkCandidate(static_cast<std::int64_t>(W().SpikeList.Size()) - 1);
    }

private:
    TResultList list_;
    TSecEngine engine_{list_};
};

// A candidate's peak and width on nine samples around it, the peak looked for within 3
// of it (a reach of 4 samples: a row shows the whole window and a sample beyond each
// end), the width counted in samples under half the peak from the peak: the samples before
// it and after it, both with the peak, or twice those before when as many as that follow
// and the level step reaches half the peak. A step deeper than half the peak counts from
// the candidate itself.
TEST(SecondaryScore, ACandidatesWidthIsCountedUnderHalfItsPeak) {
    const struct {
        const char* Name;
        std::array<double, 9> X;  // from 4 before the candidate to 4 after it
        double Step;
        double Peak;
        std::uint32_t Width;
    } cases[] = {
        {"two under half", {0, 0, -1, -6, -10, -6, -1, 0, 0}, 0, -10, 4},
        {"at half", {0, 0, -1, -5, -10, -5, -1, 0, 0}, 0, -10, 2},
        {"just under half", {0, 0, -1, -5.05, -10, -5.05, -1, 0, 0}, 0, -10, 4},
        {"deeper beyond the reach", {-20, 0, -1, -6, -10, -6, -1, 0, -20}, 0, -10, 4},
        // The peak 2 after the candidate: 3 with the peak before it, 1 after.
        {"step at half the peak", {0, 0, 0, 0, -6, -8, -10, 0, 0}, -5, -10, 4},
        // From the candidate: 1 before, 3 after.
        {"step just deeper", {0, 0, 0, 0, -6, -8, -10, 0, 0}, -5.01, -10, 2},
        // Two after the peak, one before it.
        {"tail, step at half the peak", {0, 0, 0, 0, -10, -8, 0, 0, 0}, -5, -10, 2},
        {"tail, step short of half", {0, 0, 0, 0, -10, -8, 0, 0, 0}, -4.99, -10, 3},
        // Three after the peak, two before it.
        {"tail short of twice", {0, 0, 0, -8, -10, -8, -8, 0, 0}, -5, -10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScoreBench b;
        TSecWork& w = b.W();
        w.PeakHalf = 4;
        w.BaseIndex = TScoreBench::U - 10;
        const std::size_t bytes = 32 * sizeof(double);
        ASSERT_TRUE(w.RawNeg.Reserve(bytes) && w.RawNeg.Commit(0, bytes));
        std::memcpy(w.RawNeg.Data() + 6 * sizeof(double), c.X.data(), sizeof c.X);
        b.Engine().AddSparkCandidate(0, 10, -10, c.Step);
        EXPECT_EQ(w.SpikeList.Pos[0], TScoreBench::U);
        EXPECT_EQ(w.SpikeList.Peak[0], c.Peak);
        EXPECT_EQ(w.SpikeList.Width[0], c.Width);
    }
}

// The spike scores f / Tf. While the interval is estimated a spike scoring under 4 with a
// peak over a fifth of Tf counts its whole step; otherwise the step adds at most the
// spike's own score. A rising step adds nothing.
TEST(SecondaryScore, AWeakSpikeWithARealPeakCountsItsWholeStep) {
    const struct {
        const char* Name;
        bool Scoring;
        double F, Step, Peak;
        double Score;
        bool StepOnly;
    } cases[] = {
        // 3.99 + 10.
        {"score just under 4", true, -7.98, -5, -4, 13.99, true},
        // 4 + min(4, 10).
        {"score 4", true, -8, -5, -4, 8, false},
        // The peak 0.21 of Tf: 3 + 10.
        {"peak just over a fifth", true, -6, -5, -0.42, 13, true},
        // 3 + min(3, 10).
        {"peak a fifth", true, -6, -5, -0.4, 6, false},
        {"no estimate running", false, -6, -5, -4, 6, false},
        // 4 + min(4, 2).
        {"a small step", true, -8, -1, -4, 6, false},
        {"a rising step", true, -6, 1, -4, 3, true},
        {"a rising step, no estimate running", false, -6, 1, -4, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScoreBench b;
        b.W().Scoring = c.Scoring ? 1 : 0;
        b.Spike(0, c.F, c.Step, c.Peak);
        const TSparkScore s = b.Score();
        EXPECT_NEAR(s.Score, c.Score, 1e-12);
        EXPECT_EQ(s.StepOnly, c.StepOnly ? 1 : 0);
        EXPECT_EQ(s.Index, 0);
    }
}

// A level step matches when it lies after u - 1 ms and at most 1 ms after u; the deepest
// one adds its d / Td, at most the spike's own score. The spike scores 5.
TEST(SecondaryScore, AStepWithinAMillisecondOfTheSpikeAddsUpToItsScore) {
    const struct {
        const char* Name;
        std::int64_t At;
        double D;
        std::int64_t StepIdx;
        double Score;
    } cases[] = {
        {"1 ms before", -500, -1, -1, 5},
        {"just within 1 ms before", -499, -1, 0, 7},
        {"1 ms after", 500, -1, 0, 7},
        {"just beyond 1 ms after", 501, -1, -1, 5},
        {"a rise", 0, 1, -1, 5},
        // 6 counts as 5.
        {"deeper than the spike", 0, -3, 0, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScoreBench b;
        b.Spike(0, -10);
        b.Step(c.At, c.D);
        const TSparkScore s = b.Score();
        EXPECT_EQ(s.StepIdx, c.StepIdx);
        EXPECT_NEAR(s.Score, c.Score, 1e-12);
    }
    // Of two within reach the deeper one.
    TScoreBench b;
    b.Spike(0, -10);
    b.Step(-100, -1);
    b.Step(100, -1.5);
    b.Step(300, -0.5);
    const TSparkScore s = b.Score();
    EXPECT_EQ(s.StepIdx, 1);
    EXPECT_NEAR(s.Score, 8, 1e-12);
}

// The score of a candidate scoring 5 with a peak of -4 and the width given, matched to the
// burn end.
double BurnScore(std::uint32_t width, const TScoreBench::TBurn& e) {
    TScoreBench b;
    b.Spike(0, -10, 0, -4, width);
    b.Burn(e);
    const TSparkScore s = b.Score();
    EXPECT_EQ(s.BurnIdx, 0);
    return s.Score;
}

// A burn end's run longer than twice the shortest burn end (40 samples), started before
// the spark, with its top over Tc and its level under -Tc, counts its top scaled by
// 40 / length. The spike scores 5; the burn end (top 1.025, level -0.75, no s) adds
// (1.025 - 0.75) / 0.5 = 0.55 unscaled, (1 - 0.75) / 0.5 = 0.5 scaled; its run starts
// 20 after the spike.
TEST(SecondaryScore, ALongBurnRunFromBeforeTheSparkCountsItsTopByTwiceTheShortestBurn) {
    const struct {
        const char* Name;
        std::int64_t At;
        std::uint32_t Len;
        double X;
        double Score;
    } cases[] = {
        {"40 long", 30, 40, -0.75, 5.55},
        {"41 long", 30, 41, -0.75, 5.5},
        {"41 long, counted from the spark", 41, 41, -0.75, 5.55},
        {"41 long, counted from before the spark", 40, 41, -0.75, 5.5},
        // (1.025 - 0.5) / 0.5 and (1 - 0.51) / 0.5.
        {"level at -Tc", 30, 41, -0.5, 6.05},
        {"level just under -Tc", 30, 41, -0.51, 5.98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NEAR(BurnScore(5, {c.At, 20, c.Len, 1.025, c.X, 0}), c.Score, 1e-12);
    }
}

// A burn end 125 samples after the spark (a quarter millisecond: half its value q by
// distance) counts by its distance when its run starts within 15 samples of the spark,
// when it is under a tenth of its run from the run's start, when its top is at most 0.15
// of the peak's size, or at most 0.33 of it with a run of ten widths or more. The spike
// scores 5 with a peak of -4 (0.6 and 1.32); q is twice the sum of the burn end's values.
TEST(SecondaryScore, ABurnEndNearTheSparkCountsByItsDistanceWhenItLooksPartOfTheSpike) {
    const struct {
        const char* Name;
        std::int64_t Start;
        std::uint32_t Len;
        double F, S;
        std::uint32_t Width;
        double Score;
    } cases[] = {
        // Top 1.5: q 3.
        {"run from 14 after the spark", 14, 40, 1.5, 0, 5, 6.5},
        {"run from 15 after the spark", 15, 40, 1.5, 0, 5, 8},
        {"3 from the run's start of 40", 122, 40, 1.5, 0, 5, 6.5},
        {"4 from the run's start of 40", 121, 40, 1.5, 0, 5, 8},
        // Top at 0.15 of the peak: 1.2 / 2; the top may be the s.
        {"top 0.6", 105, 40, 0.6, 0, 5, 5.6},
        {"top 0.61", 105, 40, 0.61, 0, 5, 6.22},
        {"top 0.6 in s", 105, 40, 0.3, 0.6, 5, 5.9},
        // Top at 0.33 of the peak with a run of ten widths: 2.64 / 2.
        {"top 1.32, ten widths", 105, 40, 1.32, 0, 4, 6.32},
        {"top 1.33, ten widths", 105, 40, 1.33, 0, 4, 7.66},
        {"top 1.32, eight widths", 105, 40, 1.32, 0, 5, 7.64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NEAR(BurnScore(c.Width, {125, c.Start, c.Len, c.F, 0, c.S}), c.Score, 1e-12);
    }
}

// The burn end matched and the score: a candidate scoring 5 (peak -4, width 10).
void ExpectBurn(const TScoreBench::TBurn& first, const TScoreBench::TBurn& second,
                std::int64_t burnIdx, double score, const std::function<void(TSecWork&)>& set) {
    TScoreBench b;
    b.Spike(0, -10, 0, -4, 10);
    b.Burn(first);
    if (second.Len > 0) b.Burn(second);
    set(b.W());
    const TSparkScore s = b.Score();
    EXPECT_EQ(s.BurnIdx, burnIdx);
    EXPECT_NEAR(s.Score, score, 1e-12);
}

// A burn end is looked for up to the spike gap (1,750) after the spark, at a fast engine
// up to 1 ms (500) before the next spark, but never short of a third of the interval. The
// burn end (top 1) adds 2.
TEST(SecondaryScore, ABurnEndIsLookedForUpToTheSpikeGapOrAMillisecondBeforeTheNextSpark) {
    const struct {
        std::uint32_t Period;
        std::int64_t At;
        bool Matched;
    } cases[] = {
        {18750, 1750, true}, {18750, 1751, false}, {4500, 1750, true}, {4500, 1751, false},
        {1500, 1000, true},  {1500, 1001, false},  {600, 200, true},   {600, 201, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.At);
        ExpectBurn({c.At, c.At - 20, 40, 1, 0, 0}, {}, c.Matched ? 0 : -1, c.Matched ? 7 : 5,
                   [&](TSecWork& w) { w.Period = c.Period; });
    }
}

// Of two burn ends the one of the larger value is kept, unless the later one weighs more by
// its distance and lies more than max(0.5 ms, 3 lengths of the earlier one's run) after
// it. The earlier one, 100 after the spark, adds 2 (by distance 0.8); the later one adds
// 1.5 (by distance as much).
TEST(SecondaryScore, ALaterBurnEndFarEnoughFromAnEarlyOneReplacesIt) {
    const struct {
        std::uint32_t Len;  // the earlier one's run
        std::int64_t At;    // the later one
        std::int64_t BurnIdx;
    } cases[] = {
        {40, 350, 0},
        {40, 351, 1},
        {90, 370, 0},
        {90, 371, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.At);
        ExpectBurn({100, 50, c.Len, 1, 0, 0}, {c.At, c.At - 20, 40, 0.75, 0, 0}, c.BurnIdx,
                   c.BurnIdx == 0 ? 7 : 6.5, [](TSecWork&) {});
    }
}

// Where the step is strong against the spike, a burn end 1 ms or more after the spark
// whose level before is under half as deep as a matched one's 1 ms or more after the spark,
// and whose run sums under three times that one's, counts nothing. The matched one (level
// before -2, sum 10) adds 2, the later one at 900 adds 3.
TEST(SecondaryScore, WithAStrongStepALaterBurnEndOfAShallowerLevelCountsNothing) {
    const struct {
        const char* Name;
        bool StepStrong;
        std::int64_t At;     // the matched one
        double Before, Sum;  // the later one's
        std::int64_t BurnIdx;
    } cases[] = {
        {"level -0.99, sum 29.9", true, 500, -0.99, 29.9, 0},
        {"level -1", true, 500, -1, 29.9, 1},
        {"sum 30", true, 500, -0.99, 30, 1},
        {"the matched one just under 1 ms after the spark", true, 499, -0.99, 29.9, 1},
        {"step not strong", false, 500, -0.99, 29.9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectBurn({c.At, c.At - 20, 40, 1, 0, 0}, {900, 880, 40, 1.5, 0, 0}, c.BurnIdx,
                   c.BurnIdx == 0 ? 7 : 8, [&](TSecWork& w) {
                       w.StepStrong = c.StepStrong ? 1 : 0;
                       w.BurnEndList.Before = {-2, c.Before};
                       w.BurnEndList.Sum = {10, c.Sum};
                   });
    }
}

// A burn end's level X counts nothing where its s rises with the level still below, or
// where its top stays under Tc (0.5) with the level over it. The burn end, 300 after the
// spark, adds (F + X + S) / 0.5 to the spike's 5.
TEST(SecondaryScore, ABurnEndsLevelCountsOnlyWhereItsPulseIsClear) {
    const struct {
        const char* Name;
        double F, X, S;
        double Score;
    } cases[] = {
        // (1 + 0.2) / 0.5 and (1 - 0.3) / 0.5.
        {"level below, s rising", 1, -0.3, 0.2, 7.4},
        {"level below, s flat", 1, -0.3, 0, 6.4},
        // 0.4 / 0.5, (0.5 + 0.6) / 0.5 and (0.4 + 0.5) / 0.5.
        {"top 0.4, level 0.6", 0.4, 0.6, 0, 5.8},
        {"top 0.5, level 0.6", 0.5, 0.6, 0, 7.2},
        {"top 0.4, level 0.5", 0.4, 0.5, 0, 6.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectBurn({300, 280, 40, c.F, c.X, c.S}, {}, 0, c.Score, [](TSecWork&) {});
    }
}

// A burn end adds at most 0.75 of the spike's score v, a charge start at most 0.1875 of
// it; in the step-only variant v includes the step. A burn end 300 after the spark (its
// run from 280) adds (F + X + S) / 0.5, a charge start 1,500 before it
// (min(X, F) - |Before| + After) / 0.25.
TEST(SecondaryScore, TheBurnEndAndChargeStartAddAtMostAShareOfTheSpike) {
    const struct {
        const char* Name;
        double F, Step;  // the spike's; its peak -4
        double BurnF;    // 0: none
        double ChargeF;  // 0: none; its X 1, Before -0.1, After 0.0325
        double Score;
        bool StepOnly;
    } cases[] = {
        {"burn end 3.74 of 3.75", -10, 0, 1.87, 0, 8.74, false},
        {"burn end 3.76 of 3.75", -10, 0, 1.88, 0, 8.75, false},
        // v = 3 + 2 in the step-only variant.
        {"burn end 3.76 of 3.75, step only", -6, -1, 1.88, 0, 8.75, true},
        {"charge 0.93 of 0.9375", -10, 0, 0, 0.3, 5.93, false},
        {"charge 0.94 of 0.9375", -10, 0, 0, 0.3025, 5.9375, false},
        {"charge 0.94 of 0.9375, step only", -6, -1, 0, 0.3025, 5.9375, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScoreBench b;
        b.W().Scoring = 1;
        b.Spike(0, c.F, c.Step);
        if (c.BurnF > 0) b.Burn({300, 280, 40, c.BurnF, 0, 0});
        if (c.ChargeF > 0) b.Charge(-1500, c.ChargeF, 1, -0.1, 0.0325);
        const TSparkScore s = b.Score();
        EXPECT_EQ(s.BurnIdx, c.BurnF > 0 ? 0 : -1);
        EXPECT_EQ(s.ChargeIdx, c.ChargeF > 0 ? 0 : -1);
        EXPECT_EQ(s.StepOnly, c.StepOnly ? 1 : 0);
        EXPECT_NEAR(s.Score, c.Score, 1e-12);
    }
}

// A charge start is looked for after the previous spark's burn (an interval back, plus the
// spike gap and the charge lead: 16,500 before u) and at least 1 ms before u. While the
// interval is estimated, a candidate more than the interval at 3,500 rpm before u
// (round(5e5 x 0.0342857 / 4) = 4,286 samples) stands for the previous spark: the search
// starts 2,250 after it.
TEST(SecondaryScore, AChargeStartIsLookedForBetweenThePreviousSparkAndTheSpike) {
    const struct {
        const char* Name;
        bool Scoring;
        std::int64_t Before;  // the earlier candidate, before u; 0: none
        std::int64_t Charge;  // before u
        bool Matched;
    } cases[] = {
        {"1 ms before", false, 0, 500, true},
        {"just within 1 ms", false, 0, 499, false},
        {"at the interval's reach", false, 0, 16500, false},
        {"just within the interval's reach", false, 0, 16499, true},
        {"candidate 4,286 before", true, 4286, 2037, true},
        {"candidate 4,287 before", true, 4287, 2037, false},
        {"candidate 4,287 before, charge later", true, 4287, 2036, true},
        {"candidate 4,287 before, no estimate running", false, 4287, 2037, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TScoreBench b;
        b.W().Scoring = c.Scoring ? 1 : 0;
        if (c.Before > 0) b.Spike(-c.Before, -10);
        b.Spike(0, -10);
        b.Charge(-c.Charge, 0.2, 1, 0, 0);
        const TSparkScore s = b.Score();
        EXPECT_EQ(s.ChargeIdx, c.Matched ? 0 : -1);
        // 0.2 / 0.25.
        EXPECT_NEAR(s.Score, c.Matched ? 5.8 : 5, 1e-12);
    }
}

}  // namespace
}  // namespace vx
