// The efficacy analysis' numbered rules on made-up cycle series, one case on each side of
// each threshold: the steady-idle tolerance, the load band and its run lengths and gaps,
// the run-down that the relative compression needs (sought back 6 s, averaged over its
// last fifth) and its chaos test, the ring gear's outlier band. Expected values come from
// the rules themselves: bar k of cycle i is k + i / 100, so an average names its cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/efficacy/engine/CyfCalc.h"
#include "analyses/efficacy/engine/CyfGear.h"
#include "tests/analyses/efficacy/EfficacyCyclesFixture.h"

namespace vx {
namespace {

// The cycle start times of a speed given cycle by cycle: ten cycles of idle at 800 rpm and
// a run-up in steps of 150 rpm to below `top`, then whatever a test adds.
struct TCycleStarts {
    std::vector<double> X;
    double T = 0;
    void Add(double rpm) {
        X.push_back(T);
        T += 120 / rpm;
    }
    explicit TCycleStarts(double top) {
        for (int i = 0; i < 10; ++i) Add(800);
        for (double rpm = 800; rpm < top; rpm += 150) Add(rpm);
    }
};

using test::Cycles;
using test::MakeRunDown;
using test::RunDown;

// Bar k of every position is k + offset.
void ExpectBars(const std::vector<double>& bars, double offset) {
    ASSERT_EQ(bars.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(bars[k], static_cast<double>(k) + offset, 1e-12) << k;
}

// ---- Idle bars: a cycle counts when its period changed by less than 5 % ----

TEST(CyfRules, IdleCycleCountsWhenItsPeriodChangedByLessThanFivePercent) {
    // 40 periods at 800 rpm, from cycle 10 on longer or shorter by the step; the final
    // pass tests cycles 1 .. 39 and only cycle 10 sees the change. All counted: the mean
    // bar is k + 0.20; without cycle 10: k + (780 - 10) / 38 / 100.
    const double without10 = (780.0 - 10) / 38 / 100;
    const struct {
        double Step;
        double Offset;
    } cases[] = {
        {+0.049, 0.20},
        {+0.051, without10},  // slower
        {-0.049, 0.20},
        {-0.051, without10},  // faster
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Step);
        std::vector<double> p(40, 0.15);
        for (std::size_t i = 10; i < p.size(); ++i) p[i] = 0.15 * (1 + k.Step);
        TCyfCalcPrm c = Cycles(p);
        c.Panel.CrankRpm = 300;
        TResultList list;
        TCyfBarInput in;
        in.FinalPass = true;
        in.CpsIdle = 800;  // band 528 .. 1064 rpm holds every cycle
        AverageBars(c, in, list);
        ExpectBars(c.Res.IdleBars, k.Offset);
    }
}

// ---- Load bars: the band from max(working - 2500, 1.33 x idle) to min(working + 1000,
// 5000) rpm, runs over 0.5 s, a gap over 1 s parts two runs ----

TEST(CyfRules, LoadBandFollowsTheWorkingAndIdleSpeeds) {
    // Ten idle cycles, four accelerating ones at the given speeds, five idle ones. A load
    // cycle lies in the band and is shorter than the one before.
    const struct {
        std::int32_t WorkRpm;
        std::vector<double> Rpm;
        const char* Line;
        double Offset;  // the load bars
    } cases[] = {
        // 1.33 x 800 = 1064 above 1400 - 2500: 1070 and 1080 (cycles 12, 13) count.
        {1400, {1050, 1060, 1070, 1080}, "1064 … 2400", 0.125},
        // 1400 + 1000 = 2400 below 5000: 2380 and 2390 (cycles 10, 11) count.
        {1400, {2380, 2390, 2410, 2420}, "1064 … 2400", 0.105},
        // 4500 + 1000 capped at 5000, 4500 - 2500 = 2000 above 1064.
        {4500, {1990, 2010, 4990, 5010}, "2000 … 5000", 0.115},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Line);
        std::vector<double> p(10, 0.15);
        for (const double r : k.Rpm) p.push_back(120 / r);
        for (int i = 0; i < 5; ++i) p.push_back(0.15);
        TCyfCalcPrm c = Cycles(p);
        c.Panel.WorkRpm = k.WorkRpm;
        c.Panel.CrankRpm = 300;
        TResultList list;
        TCyfBarInput in;
        in.FinalPass = true;
        in.CpsIdle = 800;
        AverageBars(c, in, list);
        ASSERT_EQ(list.Count(), 2u);
        EXPECT_EQ(list.Lines()[1],
                  std::string("{i} Ускорение под нагрузкой рассчитано в диапазоне: ") + k.Line +
                      " об/мин");
        ExpectBars(c.Res.WorkBars, k.Offset);
    }
}

TEST(CyfRules, LoadRunShownOverHalfASecondAndPartedByAGapOverOneSecond) {
    // Last-run mode. Ten idle cycles, then the load run of cycles 10 .. 15 (each shorter than
    // the one before), idle cycles, and a second run of three cycles (0.215 s).
    const std::vector<double> longRun{0.106, 0.104, 0.102, 0.1, 0.098, 0.096};   // 0.51 s
    const std::vector<double> shortRun{0.102, 0.1, 0.098, 0.096, 0.094, 0.092};  // 0.49 s
    const struct {
        const char* Name;
        std::vector<double> Run;
        double Tail;  // the idle period before the second run; none when 0
        bool Shown;
        double Offset;
    } cases[] = {
        {"a run of 0.51 s is shown", longRun, 0, true, 0.125},
        {"a run of 0.49 s is not", shortRun, 0, false, 0},
        // From cycle 15 to the second run 0.096 + 5 x 0.15 + the tail: 1.02 s parts the
        // runs, the first is shown; 0.98 s joins them: (75 + 22 + 23 + 24) / 9 / 100.
        {"a gap of 1.02 s parts the runs", longRun, 0.174, true, 0.125},
        {"a gap of 0.98 s joins them", longRun, 0.134, true, 0.16},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<double> p(10, 0.15);
        p.insert(p.end(), k.Run.begin(), k.Run.end());
        for (int i = 0; i < 5; ++i) p.push_back(0.15);
        if (k.Tail > 0) {
            p.push_back(k.Tail);
            for (const double x : {0.11, 0.105, 0.1}) p.push_back(x);
            for (int i = 0; i < 5; ++i) p.push_back(0.15);
        }
        TCyfCalcPrm c = Cycles(p);
        c.Panel.CrankRpm = 300;
        c.Options.BarWork = 0;
        TResultList list;
        TCyfBarInput in;
        in.CpsIdle = 800;
        AverageBars(c, in, list);
        if (!k.Shown) {
            EXPECT_TRUE(c.Res.WorkBars.empty());
            continue;
        }
        EXPECT_EQ(c.LoadFirst, 10);
        ExpectBars(c.Res.WorkBars, k.Offset);
    }
}

// ---- The ring gear: a tooth at the gap leaves the amplitude mean outside 0.8 .. 1.2 x it ----

TEST(CyfRules, GapToothLeavesTheMeanOutsideEightTenthsToSixFifthsOfIt) {
    // Four teeth of amplitude 1 and a gap tooth: 0.77 against 0.8 x 0.954 = 0.7632 stays,
    // 0.75 against 0.8 x 0.95 = 0.76 goes; 1.26 against 1.2 x 1.052 = 1.2624 stays, 1.27
    // against 1.2 x 1.054 = 1.2648 goes.
    const std::vector<std::uint8_t> gap{0, 0, 0, 0, 1};
    const struct {
        double Tooth;
        double Mean, LargestKept;
    } cases[] = {
        {0.77, 4.77 / 5, 1},
        {0.75, 1, 1},
        {1.26, 5.26 / 5, 1.26},
        {1.27, 1, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Tooth);
        const std::vector<double> amps{1, 1, 1, 1, k.Tooth};
        const TCyfAmpScale s = CyfAmpScale(amps, gap, -10, 10);
        EXPECT_NEAR(s.Mean, k.Mean, 1e-12);
        EXPECT_DOUBLE_EQ(s.LargestKept, k.LargestKept);
    }
}

// ---- The amplitude scale: whole steps above 2.5 of the decade, fifths below; the top
// from 1.2 x the largest when that stands over 1.2 x the mean ----

TEST(CyfRules, AmplitudeScaleStepsAndTop) {
    // Two teeth, the decade 1. Even ones at 2.6: the top starts from the amplitude, over
    // 2.5 of the decade: 3 in steps of 1, raised to 4 to hold 1.2 x 2.6 = 3.12; at 2.4 it
    // is 2.4 in steps of 0.2, raised to 3.0 to hold 2.88. Teeth of 2.2 and 1.4: the mean
    // 1.8, 2.2 stands over 2.16 and the top starts from 1.2 x 2.2 = 2.64: 3 in steps of 1.
    // With 1.5 the mean is 1.85, 2.2 stands under 2.22: 2.2 in steps of 0.2, raised to 2.8
    // to hold 2.64.
    const struct {
        double A, B, Top, Step;
    } cases[] = {{2.6, 2.6, 4, 1}, {2.4, 2.4, 3, 0.2}, {2.2, 1.4, 3, 1}, {2.2, 1.5, 2.8, 0.2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.A << " and " << k.B);
        const std::vector<double> amps{k.A, k.B};
        const TCyfAmpScale s = CyfAmpScale(amps, {}, 0, 1);
        EXPECT_NEAR(s.Step, k.Step, 1e-12);
        EXPECT_NEAR(s.Top, k.Top, 1e-9);
    }
}

// ---- Relative compression: a run-down of more than 5 cycles, faster than 450 rpm/s ----

TEST(CyfRules, CompressionNeedsARunDownOfSixCyclesAndOver450RpmAPerSecond) {
    // The window runs from the cycle after the peak (a) to the last (b); its deceleration
    // is (speed at a - speed at b) / (x[b] - x[a]), the speeds read from the periods
    // before a and b.
    const struct {
        double Decel, Top;
        std::size_t Cycles;  // b - a
        double Rate;         // rpm/s, as the rule reads it
        bool Found;
    } cases[] = {
        {460, 2900, 73, 447.04, false},
        {465, 2900, 72, 452.10, true},
        {1000, 1340, 5, 900.24, false},
        {1000, 1360, 6, 887.56, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Decel << " " << k.Top);
        const RunDown r = MakeRunDown(k.Decel, 2, 5, k.Top);
        const std::size_t a = r.Peak + 1, b = r.X.size() - 1;
        ASSERT_EQ(b - a, k.Cycles);
        const double speedA = 120 / (r.X[a] - r.X[a - 1]), speedB = 120 / (r.X[b] - r.X[b - 1]);
        EXPECT_NEAR((speedA - speedB) / (r.X[b] - r.X[a]), k.Rate, 0.01);
        const TCyfCompression out = CalcRelativeCompression(r.X, r.Acc);
        if (!k.Found) {
            EXPECT_EQ(out.Outcome, TCyfCompression::TOutcome::NotFound);
            continue;
        }
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done);
        // A deficit of 5 with no noise: 100 - 10 x 5.
        ASSERT_EQ(out.Values.size(), 4u);
        for (std::size_t p = 0; p < 4; ++p)
            EXPECT_NEAR(out.Values[p], p == 2 ? 50 : 100, 1e-9) << p;
    }
}

TEST(CyfRules, RunDownSearchStopsMoreThan400RpmBelowItsFastestCycle) {
    // Two run-downs at 1000 rpm/s: from 2500 to `valley`, a run-up back to 2000, and from
    // 2000 to 500 rpm. Read backwards from the end, the speeds climb to 2000 and fall to the
    // valley: 400 rpm or less below 2000 the search goes on to the 2500 rpm peak, which then
    // starts the window; more than 400 below it stops and the 2000 rpm peak starts it. The
    // window starts at the cycle after the peak cycle (its period is the peak's speed).
    for (const double valley : {1610.0, 1590.0}) {
        SCOPED_TRACE(valley);
        TCycleStarts c(2500);
        std::vector<double>& x = c.X;
        const auto add = [&c](double rpm) { c.Add(rpm); };
        const std::size_t first = x.size() + 1;
        double rpm = 2500;
        for (; rpm > valley; rpm -= 1000 * 120 / rpm) add(rpm);
        add(valley);
        for (rpm = valley + 100; rpm < 2000; rpm += 100) add(rpm);
        const std::size_t second = x.size() + 1;
        for (rpm = 2000; rpm > 500; rpm -= 1000 * 120 / rpm) add(rpm);
        add(500);
        const std::vector<std::vector<double>> acc(4, std::vector<double>(x.size(), 10.0));
        const TCyfCompression out = CalcRelativeCompression(x, acc);
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done);
        ASSERT_FALSE(out.Average.X.empty());
        EXPECT_DOUBLE_EQ(out.Average.X.front(), x[valley > 1600 ? first : second]);
    }
}

TEST(CyfRules, RunDownWindowStartsAtItsFastestCycleUpTo3000Rpm) {
    // From 3100 rpm at 1000 rpm/s the periods read 3100, 3061.3, 3022.1 and 2982.4 rpm: the
    // window starts at the fourth cycle after the peak cycle; from 2990 rpm at the first.
    const struct {
        double Top;
        std::size_t After;
    } cases[] = {{3100, 4}, {2990, 1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Top);
        const RunDown r = MakeRunDown(1000, 2, 5, k.Top);
        const TCyfCompression out = CalcRelativeCompression(r.X, r.Acc);
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done);
        EXPECT_DOUBLE_EQ(out.Average.X.front(), r.X[r.Peak + k.After]);
    }
}

TEST(CyfRules, RunDownWindowEndMovesBackOverHalfASecondSlowerThan200RpmAPerSecond) {
    // A run-down at 1000 rpm/s from 2900 rpm to just above 1000 rpm, then one cycle at
    // `before` and three at `tail` rpm. Read backwards from the last cycle, the first one
    // more than 0.5 s before it is the one at `before`: the window's end moves back to it
    // when the speed fell from it by less than 200 rpm/s; further back the fall is steep.
    const struct {
        const char* Name;
        double Tail, Span, Slope;  // the three tail cycles last Span s
        bool Moves;
    } cases[] = {
        {"199 rpm/s over 0.6 s", 600, 0.6, 199, true},
        {"201 rpm/s over 0.6 s", 600, 0.6, 201, false},
        {"100 rpm/s over 0.51 s", 360 / 0.51, 0.51, 100, true},
        {"100 rpm/s over 0.49 s", 360 / 0.49, 0.49, 100, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TCycleStarts c(2900);
        std::vector<double>& x = c.X;
        const auto add = [&c](double rpm) { c.Add(rpm); };
        for (double rpm = 2900; rpm > 1000; rpm -= 1000 * 120 / rpm) add(rpm);
        const std::size_t before = x.size() + 1;  // the cycle ending there runs at `before`
        add(k.Tail + k.Span * k.Slope);
        for (int i = 0; i < 3; ++i) add(k.Tail);
        add(k.Tail);
        ASSERT_NEAR(x.back() - x[before], k.Span, 1e-9);
        const std::vector<std::vector<double>> acc(4, std::vector<double>(x.size(), 10.0));
        const TCyfCompression out = CalcRelativeCompression(x, acc);
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done);
        ASSERT_FALSE(out.Average.X.empty());
        EXPECT_DOUBLE_EQ(out.Average.X.back(), k.Moves ? x[before] : x.back());
    }
}

TEST(CyfRules, RunDownIsSoughtUpToSixSecondsBeforeTheLastCycle) {
    // An uneven run-down: from 3000 rpm 0.8 s at 1500 rpm/s, then 350 rpm/s down to 300
    // rpm, and the engine stopping in the tail's slow cycles (under 300 rpm they end no
    // window). With tails of 300 and 280 rpm the fastest cycle (the window's start, the
    // one after the 3000 rpm cycle) lies 5.72 s before the last: the window starts there
    // and falls by 499 rpm/s. A cycle more at 260 rpm puts it 6.15 s back: the search
    // starts at the first cycle within 6 s instead, 0.15 s into the fast fall (467
    // rpm/s). One more at 240 rpm (6.61 s) leaves within 6 s only a fall of 372 rpm/s,
    // slower than 450: no window.
    enum class TStart { Fastest, FirstWithin6s, None };
    const struct {
        std::vector<double> Tail;
        bool Within;  // the fastest cycle lies within 6 s of the last
        TStart Start;
    } cases[] = {
        {{300, 280}, true, TStart::Fastest},
        {{300, 280, 260}, false, TStart::FirstWithin6s},
        {{300, 280, 260, 240}, false, TStart::None},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Tail.size());
        TCycleStarts c(3000);
        const std::size_t fastest = c.X.size() + 1;
        const double t0 = c.T;
        for (double rpm = 3000; rpm > 300; rpm -= (c.T - t0 < 0.8 ? 1500 : 350) * 120 / rpm)
            c.Add(rpm);
        for (const double rpm : k.Tail) c.Add(rpm);
        const std::vector<double>& x = c.X;
        ASSERT_EQ(x.back() - x[fastest] <= 6, k.Within) << x.back() - x[fastest];
        std::size_t within = 1;
        while (x.back() - x[within] > 6) ++within;
        const std::vector<std::vector<double>> acc(4, std::vector<double>(x.size(), 10.0));
        const TCyfCompression out = CalcRelativeCompression(x, acc);
        if (k.Start == TStart::None) {
            EXPECT_EQ(out.Outcome, TCyfCompression::TOutcome::NotFound);
            continue;
        }
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done);
        ASSERT_FALSE(out.Average.X.empty());
        EXPECT_DOUBLE_EQ(out.Average.X.front(), x[k.Start == TStart::Fastest ? fastest : within]);
    }
}

TEST(CyfRules, CompressionAveragesTheLastFifthOfTheWindowAtLeastThreeCycles) {
    // Linear run-downs from 2900 to 500 rpm with windows of e cycles; position 2 is 2 below
    // the others and 3 below in the window's last three cycles. The compression reads the
    // mean deficit over the last f = max(3, e div 5) cycles, 2 + 3 / f, weighed by 10 (the
    // deficit's own noise stays under 0.5 and the gap over 1.5): 100 - 10 x (2 + 3 / f).
    const struct {
        std::size_t E, F;
        double Weak;
    } cases[] = {
        {19, 3, 70}, {20, 4, 72.5}, {29, 5, 74}, {34, 6, 75}, {35, 7, 100 - 10 * (2 + 3.0 / 7)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.E);
        TCycleStarts c(2900);
        const std::size_t first = c.X.size() + 1;  // the window's first cycle
        // e + 1 cycles: the window ends at the start of the last one.
        for (std::size_t j = 0; j <= k.E; ++j)
            c.Add(2900 - 2400.0 * static_cast<double>(j) / static_cast<double>(k.E));
        const std::vector<double>& x = c.X;
        std::vector<std::vector<double>> acc(4, std::vector<double>(x.size(), 10.0));
        for (std::size_t i = 0; i < x.size(); ++i) acc[2][i] -= i + 3 >= x.size() ? 3 : 2;
        const TCyfCompression out = CalcRelativeCompression(x, acc);
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done);
        ASSERT_EQ(out.Average.X.size(), k.E);
        EXPECT_DOUBLE_EQ(out.Average.X.front(), x[first]);
        ASSERT_EQ(out.Values.size(), 4u);
        for (std::size_t p = 0; p < 4; ++p)
            EXPECT_NEAR(out.Values[p], p == 2 ? k.Weak : 100, 1e-9) << p;
    }
}

// The run-down with a kick on the positions in cycle `at` of its window: +-kick on
// alternate positions, or +kick and -kick on the first two only.
RunDown KickedRunDown(double weakBy, std::size_t at, double kick, bool all) {
    RunDown r = MakeRunDown(1000, 2, weakBy);
    for (std::size_t k = 0; k < (all ? 4u : 2u); ++k)
        r.Acc[k][r.Peak + 1 + at] += k % 2 ? kick : -kick;
    return r;
}

TEST(CyfRules, DeviationsGoChaoticAbove1Point5EverywhereOrTwiceTheThresholdsInSum) {
    // No noise before the chaos test's first cycle s0 = max(f + 1, e div 2): the threshold
    // is 1.5 for every position, 6 in sum. A kick in that cycle is each position's
    // deviation; above 1.5 everywhere, or over 12 in sum, the window ends there, too short.
    const struct {
        double Kick;
        bool All, Chaotic;
    } cases[] = {
        {1.6, true, true},
        {1.4, true, false},  // every position
        {6.1, false, true},
        {5.9, false, false},  // two of four: 12.2 and 11.8 in sum
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Kick << (k.All ? " on all" : " on two"));
        const RunDown plain = MakeRunDown(1000, 2, 0);
        const std::size_t e = plain.X.size() - plain.Peak - 1;
        const std::size_t f = std::max<std::size_t>(3, e / 5), s0 = std::max(f + 1, e / 2);
        const RunDown r = KickedRunDown(0, s0, k.Kick, k.All);
        EXPECT_EQ(CalcRelativeCompression(r.X, r.Acc).Outcome,
                  k.Chaotic ? TCyfCompression::TOutcome::Chaotic : TCyfCompression::TOutcome::Done);
    }
}

TEST(CyfRules, WindowEndedByChaosWeighsTheGapByFive) {
    // Position 2 is 2 below the others (a gap of 2, the spread 2): with no noise the weight
    // is 10 / max(2 x 0, 1) = 10 and the weak position reads 100 - 20. A chaotic kick two
    // cycles after s0 ends the window there, still long enough, and the weight is 5.
    const RunDown plain = MakeRunDown(1000, 2, 0);
    const std::size_t e = plain.X.size() - plain.Peak - 1;
    const std::size_t f = std::max<std::size_t>(3, e / 5), s0 = std::max(f + 1, e / 2);
    const struct { double Kick, Weak; } cases[] = {{1.6, 90}, {1.4, 80}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Kick);
        const RunDown r = KickedRunDown(2, s0 + 2, k.Kick, true);
        const TCyfCompression out = CalcRelativeCompression(r.X, r.Acc);
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done);
        ASSERT_EQ(out.Values.size(), 4u);
        for (std::size_t p = 0; p < 4; ++p)
            EXPECT_NEAR(out.Values[p], p == 2 ? k.Weak : 100, 1e-9) << p;
    }
}

TEST(CyfRules, NoiseWeighsTheGapByTenOverTwiceItKeptBetweenOneAndThree) {
    // Position 2 is 3 below the others (a gap of 3, so the weight is never halved); every
    // position swings +-a from cycle to cycle, positions 0 and 2 against 1 and 3, so each
    // cycle's mean is untouched. Over an even averaging width the swings cancel: the means
    // keep the gap and each position's noise is exactly a, so v = a and the weak position
    // reads 100 - 3 x 10 / clamp(2a, 1, 3).
    const struct {
        double Swing, Weak;
    } cases[] = {
        {0.4, 70},              // 2v = 0.8, raised to 1
        {0.6, 100 - 30 / 1.2},  // 75
        {1.4, 100 - 30 / 2.8},  // just under 3
        {1.6, 90},              // 2v = 3.2, cut to 3
        {2.5, 90},              // 2v = 5, cut to 3
    };
    const RunDown plain = MakeRunDown(1000, 2, 3);
    const std::size_t e = plain.X.size() - plain.Peak - 1;
    ASSERT_EQ(std::max<std::size_t>(3, e / 5) % 2, 0u)
        << "the swings cancel over an even width only";
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Swing);
        RunDown r = plain;
        for (std::size_t i = 0; i < r.X.size(); ++i)
            for (std::size_t p = 0; p < 4; ++p) r.Acc[p][i] += (i + p) % 2 ? k.Swing : -k.Swing;
        const TCyfCompression out = CalcRelativeCompression(r.X, r.Acc);
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done);
        ASSERT_EQ(out.Values.size(), 4u);
        for (std::size_t p = 0; p < 4; ++p)
            EXPECT_NEAR(out.Values[p], p == 2 ? k.Weak : 100, 1e-9) << p;
    }
}

// ---- The tooth walk: back from the TDC tooth to the picture's start ----

// The tooth tables of a wheel of 60 teeth 6 degrees apart with the TDC on tooth 10, from
// the idle picture already in g.
void BuildEvenGear(TCyfGear& g, bool analogue) {
    std::vector<double> angles(61);
    for (std::size_t i = 0; i < angles.size(); ++i) angles[i] = 6.0 * static_cast<double>(i);
    const std::vector<double> pos = {0, 1};
    TCyfGearInput in;
    in.Tables.A = angles;
    in.Tables.P = pos;
    in.Tables.Count = 2;
    in.Teeth = in.Positions = 60;
    in.Tdc1 = 60;
    in.Analogue = analogue;
    BuildGearTables(g, in);
}

TEST(CyfRules, ToothWalkStopsAThirdOfAPitchShortOfThePicturesStart) {
    // 60 teeth 6 degrees apart, the TDC on tooth 10 (angle 0). The walk steps a tooth back
    // while the tooth before it, less 0.33 x 6 = 1.98 degrees, lies after the picture's
    // first point: from -12 to -18 when -19.98 is after it.
    const struct { double Front, FirstCentre; } cases[] = {{-19.99, -18}, {-19.97, -12}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Front);
        TCyfGear g;
        g.Idle.X = {k.Front, 180};
        g.Idle.Y = {0, 0};
        BuildEvenGear(g, false);
        ASSERT_FALSE(g.Teeth.empty());
        EXPECT_NEAR(g.Teeth.front().Centre, k.FirstCentre, 1e-9);
    }
}

TEST(CyfRules, AnalogueToothWindowOpensHalfAPitchAfterTheToothBefore) {
    // The same wheel, the picture from -5 degrees: the TDC tooth (angle 0) is the first,
    // its window from -6 + 0.5 x 6 = -3 to +3. Its top is the highest point from there to
    // the tooth, its bottom (-5 at 1) the lowest after it: a point of 10 just inside the
    // window is the top, just outside it the 5 at -2 is.
    const struct { double At, Start, Amp; } cases[] = {{-2.99, -2.99, 15}, {-3.01, -2, 10}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.At);
        TCyfGear g;
        g.Idle.X = {-5, k.At, -2, 0, 1, 2.5, 4};
        g.Idle.Y = {0, 10, 5, 0, -5, -3, 0};
        BuildEvenGear(g, true);
        ASSERT_EQ(g.Teeth.size(), 1u);
        EXPECT_DOUBLE_EQ(g.Teeth[0].Start, k.Start);
        EXPECT_DOUBLE_EQ(g.Teeth[0].End, 1);
        EXPECT_DOUBLE_EQ(g.Teeth[0].Amp, k.Amp);
    }
}

}  // namespace
}  // namespace vx
