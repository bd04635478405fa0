// The numbers the cylinder-pressure verdict turns on, each with a case just inside and one
// just outside: the flat-top share of the top bin, the spurious peak within 0.66 of a period
// from 600 rpm, the threshold of a third above 3000 rpm, the wheel's run-down window of
// 1500..3500 rpm with a uniform deceleration within 5 %, the load class in tenths of a
// unit, the smoothing above a noise of 0.25, the last cycles dropped below 600 rpm, the
// spark advance's window and fold, the exhaust opening at a quarter of the largest
// increment, the intake closing's dip rules and the camshaft offset of one tooth per 15
// degrees, the ratio plateau's run lengths and ends, the tooth levels' cap at 2.5 times, the
// simple ratio's power of 0.71, the losses' compression pressures from -0.9, the stable
// window's bands down to 0.7 of the mean speed, the distorted-signal warning beyond half
// the ratios, the mark phase's tenth at either pulse and the grid window's ends taken beyond
// a tenth of a degree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analyses/common/ResultList.h"
#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "tests/analyses/pressure/PressureBump.h"

namespace vx {
namespace {

constexpr double kRate = 100000;  // W = 50, M = 100 samples

TCpxRun RunAt(double rate) {
    TCpxRun run;
    run.Rate = rate;
    run.Period = 1 / rate;
    return run;
}

void AddPulse(TCpxRun& run, std::int64_t at, double peak) {
    TCpxPulse p;
    p.Position = at;
    p.Peak = peak;
    run.Pulses.push_back(p);
}

std::vector<TCpxPulse> Pulses(const std::vector<double>& x, double clipLevel = 1e300) {
    TCpxRun run = RunAt(kRate);
    run.ClipLevel = clipLevel;
    run.Pressure = x.data();
    run.N = static_cast<std::int64_t>(x.size());
    SeekPressurePulses(run);
    return run.Pulses;
}

// A staircase up from 0 in steps of 0.1 unit, `hold` samples a step, `top` samples at 15.0,
// and down again, between stretches at -0.5: each bin of 0.1 below the top holds 2 x hold
// raw samples, the top bin `top`.
std::vector<double> Staircase(int hold, int top) {
    std::vector<double> x(500, -0.5);
    for (int m = 0; m < 150; ++m) x.insert(x.end(), static_cast<std::size_t>(hold), m * 0.1);
    x.insert(x.end(), static_cast<std::size_t>(top), 15.0);
    for (int m = 149; m >= 0; --m) x.insert(x.end(), static_cast<std::size_t>(hold), m * 0.1);
    x.insert(x.end(), 1000, -0.5);
    return x;
}

TEST(PressureRules, AFlatTopHoldsOverFortyPercentOfTheTenBinsBelow) {
    // 7 samples a step: the ten bins below the top hold 140 samples; 40 % of them is 56.
    const struct {
        int Top;
        double Clip;
        bool Flat;
    } cases[] = {
        {57, 10, true}, {56, 10, false}, {57, 15.5, false},  // the peak is not above the clip level
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Top);
        const std::vector<TCpxPulse> p = Pulses(Staircase(7, c.Top), c.Clip);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_NEAR(p[0].Peak, 15, 1e-9);
        EXPECT_EQ(p[0].FlatTop, c.Flat);
    }
}

// Bumps (8 ms wide at the base) at the given centres and heights on a -0.3 baseline.
std::vector<double> Bumps(const std::vector<double>& centres, const std::vector<double>& heights) {
    std::vector<double> x(static_cast<std::size_t>(centres.back() + 5000), -0.3);
    for (std::size_t i = 0; i < centres.size(); ++i)
        test::Bump(x, centres[i], 400, heights[i] + 0.3);
    return x;
}

TEST(PressureRules, ASpuriousPeakWithinTwoThirdsOfAPeriodFrom600Rpm) {
    // Three pulses a period P apart, then a lower peak (above half the last) at a share of P
    // after the last one. At 600 rpm and faster it is no pulse unless it comes more than
    // 0.66 P after the last pulse.
    const struct {
        const char* Name;
        double Period;  // samples
        double Share;
        bool Accepted;
    } cases[] = {
        {"800 rpm, 0.65 P", 15000, 0.65, false},
        {"800 rpm, 0.67 P", 15000, 0.67, true},
        {"600.3 rpm, 0.5 P", 19990, 0.5, false},
        {"599.4 rpm, 0.5 P", 20020, 0.5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const double last = 1000 + 2 * c.Period;
        const std::vector<TCpxPulse> p = Pulses(
            Bumps({1000, 1000 + c.Period, last, last + c.Share * c.Period}, {20, 20, 20, 15}));
        ASSERT_EQ(p.size(), c.Accepted ? 4u : 3u);
        EXPECT_NEAR(static_cast<double>(p.back().Position),
                    c.Accepted ? last + c.Share * c.Period : last, 2);
    }
}

TEST(PressureRules, TheNextThresholdIsAThirdOfThePeakAbove3000Rpm) {
    // Pulses of 20 a period apart, the third one 8: above a third of 20, below a half.
    const struct {
        double Period;  // samples
        std::size_t Pulses;
    } cases[] = {
        {3990, 4},  // 3007.5 rpm: a third
        {4010, 3},  // 2992.5 rpm: a half
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Period);
        const double P = c.Period;
        EXPECT_EQ(
            Pulses(Bumps({1000, 1000 + P, 1000 + 2 * P, 1000 + 3 * P}, {20, 20, 8, 20})).size(),
            c.Pulses);
    }
}

TEST(PressureRules, TheLoadClassIsTheIntakePressureInTenthsFromMinusNineTenths) {
    // A flat trace of pressure p: class = round((p + 0.9) x 10), clamped to 0..10.
    const struct {
        double Intake;
        std::uint8_t Class;
    } cases[] = {{-0.26, 6}, {-0.24, 7}, {-0.86, 0}, {0.14, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Intake);
        TCpxRun run = RunAt(kRate);
        const std::vector<double> x(60000, c.Intake);
        run.Pressure = x.data();
        run.N = static_cast<std::int64_t>(x.size());
        for (std::int64_t at : {10000, 25000, 40000}) {
            AddPulse(run, at, 20);
        }
        TCpxResults res;
        BuildDegreeGrid(run, res);
        ASSERT_EQ(res.CycleCount, 3);
        for (const TCpxCycle& cy : res.Cycles) EXPECT_EQ(cy.LoadClass, c.Class);
    }
}

TEST(PressureRules, TheGridIsSmoothedAboveANoiseOfAQuarter) {
    // Alternating +-a: each value lies 0.8 a off its 5-point mean; 200 values a cycle over
    // a peak of 1000 give a noise of 0.16 a.
    const struct {
        double Noise;
        bool Smoothed;
    } cases[] = {{0.26, true}, {0.24, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Noise);
        TCpxRun run = RunAt(kRate);
        for (int k = 0; k < 3; ++k) AddPulse(run, k, 1000);
        TCpxResults res;
        res.CycleCount = 3;
        const double a = c.Noise / 0.16;
        for (int i = 0; i < 2 * 720 + 900; ++i) res.Grid.push_back(i % 2 ? a : -a);
        SmoothNoisyGrid(run, res);
        EXPECT_NEAR(res.Grid[3], c.Smoothed ? a / 5 : a, 1e-12);
    }
}

TEST(PressureRules, TheGridDropsACycleEndingBelow600Rpm) {
    // Pulses 15000 samples apart (800 rpm), the last interval at 600.3 or 599.4 rpm.
    const struct {
        std::int64_t Last;  // samples
        std::int32_t Cycles;
    } cases[] = {{19990, 4}, {20020, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Last);
        TCpxRun run = RunAt(kRate);
        const std::vector<double> x(80000, 0.0);
        run.Pressure = x.data();
        run.N = static_cast<std::int64_t>(x.size());
        for (std::int64_t at : {10000L, 25000L, 40000L, 40000L + c.Last}) {
            AddPulse(run, at, 20);
        }
        TCpxResults res;
        BuildDegreeGrid(run, res);
        EXPECT_EQ(res.CycleCount, c.Cycles);
    }
}

TEST(PressureRules, TheSparkAdvanceWindow) {
    // Four cylinders (180 degrees apart), cycles at 0, 720 and 1440 degrees. A mark takes
    // the nearest cycle up to 20 degrees before it, within 630 degrees (720 - 180 / 2);
    // advances above 140 (180 - 40) are folded back by 180.
    const struct {
        const char* Name;
        double Mark;
        bool Point;
        double Advance;
    } cases[] = {
        {"19.9 after a TDC", 739.9, true, -19.9},
        {"20.1 after a TDC", 740.1, false, 0},
        {"140 before", 580, true, 140},
        {"140.5 before", 579.5, true, -39.5},
        {"629 before", 811, true, 89},
        {"631 before", 809, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCpxRun run;
        run.CylinderCount = 4;
        run.MarkAngles = {c.Mark};
        TCpxResults res;
        for (int i = 0; i < 3; ++i) {
            TCpxCycle cy;
            cy.Angle = 720.0 * i;
            cy.Rpm = 800;
            res.Cycles.push_back(cy);
        }
        res.CycleCount = 3;
        BuildSparkAdvanceMap(run, res);
        ASSERT_EQ(res.Maps.SparkAdvance.size(), c.Point ? 1u : 0u);
        if (c.Point) {
            EXPECT_NEAR(res.Maps.SparkAdvance[0].Y, c.Advance, 1e-9);
        }
    }
}

// An even wheel of 36 teeth turning once per entry of rpm (each turn at its own steady
// speed), pulses every two turns.
TCpxRun Wheel(const std::vector<double>& rpm) {
    constexpr int kTeeth = 36;
    TCpxRun run = RunAt(kRate);
    double t = 1000;
    for (double v : rpm) {
        const double step = 60 / v * kRate / kTeeth;
        for (int j = 0; j < kTeeth; ++j) run.Teeth.push_back(t + j * step);
        t += kTeeth * step;
    }
    run.Teeth.push_back(t);
    for (std::size_t i = 0; i + 1 < run.Teeth.size(); i += 2 * kTeeth) {
        AddPulse(run, static_cast<std::int64_t>(run.Teeth[i]) + 1, 20);
    }
    return run;
}

TEST(PressureRules, TheWheelIsLearntFromAUniformRunDownBetween1500And3500Rpm) {
    // A window of two turns is used when its first turn runs at 1500..3500 rpm and its
    // deceleration stays within 5 % of the window before it; the first window has none
    // before it, so the second turn's speed decides.
    const struct {
        const char* Name;
        std::vector<double> Rpm;
        bool Calibrated;
    } cases[] = {
        {"from 1505 rpm", {1545, 1505, 1465, 1425}, true},
        {"from 1495 rpm", {1535, 1495, 1455, 1415}, false},
        {"from 3495 rpm", {3535, 3495, 3455}, true},
        {"from 3505 rpm", {3545, 3505, 3465}, false},
        // Decelerations in the ratio 50 x 2050 / (54 x 1996) = 0.951: within 5 %.
        {"deceleration off by 4.9 %", {2100, 2050, 1996}, true},
        // 50 x 2050 / (54.2 x 1995.8) = 0.948: beyond.
        {"deceleration off by 5.2 %", {2100, 2050, 1995.8}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCpxRun run = Wheel(c.Rpm);
        ASSERT_EQ(CalibrateCrankWheel(run), c.Calibrated);
        if (c.Calibrated) {
            EXPECT_EQ(run.TeethPerRev, 36);
            EXPECT_EQ(run.WheelText, "36");
        }
    }
}

TEST(PressureRules, TheExhaustOpensAtAQuarterOfTheLargestIncrement) {
    // The 40-degree mean rises by 1 a degree from 100 degrees, peaks at 200 and falls.
    const struct {
        double Top;
        double Evo;
    } cases[] = {
        {100, 125},    // a quarter is 25, reached exactly at 125
        {100.4, 126},  // 25.1: first reached at 126
        {99.6, 125},   // 24.9
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Top);
        std::vector<double> s;  // angles 50..310
        for (int k = 50; k <= 310; ++k)
            s.push_back(k == 200 ? c.Top : std::max(0.0, k < 200 ? k - 100.0 : 300.0 - k));
        EXPECT_EQ(FindExhaustOpening(s, 50), c.Evo);
    }
}

TEST(PressureRules, TheIntakeClosesAtTheFirstDipDeepEnough) {
    // The 10-degree mean over -215..-65 is 0 but for the dips listed, the deepest of -1 at
    // -190. Scanning down from -80, a dip is judged once the curve has risen by more than
    // 0.33 of the deepest after it, and taken when below 0.66 of the deepest; within 10
    // degrees of the mirror of EVO it counts (2 - 0.1 D) times.
    const struct {
        const char* Name;
        std::vector<std::pair<int, double>> Dips;  // angle, value
        double Evo;
        double Ivc;
    } cases[] = {
        {"0.67 of the deepest", {{-120, -0.67}}, kCpxNaN, 600},
        {"0.65 of the deepest", {{-120, -0.65}}, kCpxNaN, 530},
        {"0.7, then a rise by 0.34", {{-120, -0.7}, {-121, -0.36}}, kCpxNaN, 600},
        {"0.7, then a rise by 0.325", {{-120, -0.7}, {-121, -0.375}}, kCpxNaN, 530},
        {"0.62, 9 degrees off the mirror", {{-140, -0.62}}, 131, 580},
        {"0.62, 10 degrees off the mirror", {{-140, -0.62}}, 130, 530},
        {"0.7, 11 degrees off the mirror", {{-140, -0.7}}, 129, 580},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> s(151, 0.0);  // angles -215..-65
        const auto at = [&](int angle) -> double& {
            return s[static_cast<std::size_t>(angle + 215)];
        };
        // A value listed at angle a - 1 holds down to the deepest dip.
        for (std::size_t i = 0; i < c.Dips.size(); ++i) {
            const auto [angle, value] = c.Dips[i];
            if (i == 0)
                at(angle) = value;
            else
                for (int a = angle; a > -190; --a) at(a) = value;
        }
        at(-190) = -1;
        EXPECT_EQ(FindIntakeClosing(s, -215, c.Evo), c.Ivc);
    }
}

// One cycle at angle 0 and 1,000 rpm whose 1-degree window means (the grid's values weighed
// 1 : 4 : 1) are, at U degrees before and after TDC, m(U) + d(U) / 2 and m(U) - d(U) / 2:
// m(U) is the polytropic pressure of the ratio R(U) (n = 1.41 - 100 / 1000), so angle U's
// ratio is R(U) whatever the difference d between compression and expansion.
struct TRatioCycle {
    TCpxRun Run;
    TCpxResults Res;
    explicit TRatioCycle(
        const std::function<double(int)>& d,
        const std::function<double(int)>& ratio = [](int) { return 10.0; }) {
        constexpr double kPeak = 20, kAtm = 1.01, kN = 1.41 - 100.0 / 1000;
        constexpr int kFrom = 450 - 200, kTo = 450 + 200;  // grid indices solved for
        const auto mean = [&](int u) {  // the wanted window mean at grid index 450 + u
            if (u == 0) return kPeak;
            const int U = std::abs(u);
            const double m =
                (kPeak + kAtm) / std::pow(1 + (ratio(U) - 1) * VolumeFraction(U), kN) - kAtm;
            return u < 0 ? m + d(U) / 2 : m - d(U) / 2;
        };
        // (g[i - 1] + 4 g[i] + g[i + 1]) / 6 = mean(i - 450) inside, ends held at their
        // means: a diagonally dominant tridiagonal system, solved forwards and back.
        std::vector<double> g(1000, 0.0), c(1000, 0.0), r(1000, 0.0);
        g[kFrom] = mean(kFrom - 450);
        g[kTo] = mean(kTo - 450);
        for (int i = kFrom + 1; i < kTo; ++i) {
            double rhs = 6 * mean(i - 450);
            if (i == kFrom + 1) rhs -= g[kFrom];
            if (i == kTo - 1) rhs -= g[kTo];
            const double diag = 4 - (i == kFrom + 1 ? 0 : c[i - 1]);
            c[i] = 1 / diag;
            r[i] = (rhs - (i == kFrom + 1 ? 0 : r[i - 1])) / diag;
        }
        for (int i = kTo - 1; i > kFrom; --i) g[i] = r[i] - (i == kTo - 1 ? 0 : c[i] * g[i + 1]);
        Res.Grid = g;
        TCpxCycle cycle;
        cycle.Angle = 0;
        cycle.Rpm = 1000;
        Res.Cycles.push_back(cycle);
        TCpxPulse p;
        p.Peak = kPeak;
        p.Angle = 0;
        p.ZeroAngle = -30;
        Run.Pulses.push_back(p);
    }
};

TEST(PressureRules, TheRatioPlateauRunIsLongerThan20DegreesEndsPast40AndStartsBefore150) {
    // Compression stays above expansion over U = X .. X + W - 1 and well below it (by more
    // than the last threshold, 0.2) elsewhere, so each threshold finds the same run. A run
    // that is not accepted at 0 counts one distortion; the ratio stays 10 either way.
    const struct {
        int X, W;
        int Distortions;
    } cases[] = {
        {60, 21, 0},  {60, 20, 1},   // W > 20
        {149, 25, 0}, {150, 25, 1},  // X < 150
        {20, 22, 0},  {19, 22, 1},   // X + W - 1 > 40
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.X << " + " << k.W);
        const TRatioCycle t([&](int u) { return u >= k.X && u < k.X + k.W ? 0.5 : -0.5; });
        ASSERT_NEAR(GridWindowMean(t.Res.Grid, 0.5, -90) - GridWindowMean(t.Res.Grid, 0.5, 90),
                    k.X <= 90 && 90 < k.X + k.W ? 0.5 : -0.5, 1e-9);
        const TCpxCycleRatio out = CpxCycleRatio(t.Run, t.Res, 0);
        EXPECT_FALSE(out.Dropped);
        EXPECT_TRUE(out.Plateau);
        EXPECT_NEAR(out.Ratio, 10, 1e-6);
        EXPECT_EQ(out.Distortions, k.Distortions);
    }
}

TEST(PressureRules, BelowZeroThePlateauRunMustBeLongerThan25DegreesAtMinusATenth) {
    // The ratio climbs 0.011 a degree (8 + 0.011 U; sm = 0.011 > 0.0075, so the angle is
    // the run's last, 120). Compression passes expansion only on 110..120, stays above
    // it less than 0.1 below down to S1 and less than 0.2 below down to 81: at -0.1 the
    // run S1..120 is taken when longer than 20 + 5 = 25 degrees, else the run 81..120 at
    // -0.2. Either way the threshold ended below 0 (one distortion). The band about
    // cm(120) = 9.3255 counts 120 down to the run's start or 0.1 k / 0.011 below, and
    // 120..129 above (within 0.1): 10 + 10 at k = 1, 19 + 10 at k = 2, 28 + 10 at k = 3;
    // the run of 26 needs round(0.8 x 26) = 21 (k = 2), the run of 40 needs 32 (k = 3: a
    // band wider than 0.6, a second distortion). The ratio is the mean cm of the angles
    // counted, 8 + 0.011 (mid + 0.5).
    const struct {
        int S1;
        int Distortions;
        double Ratio;
    } cases[] = {
        {95, 1, 8 + 0.011 * 116},    // 102..129 counted
        {96, 2, 8 + 0.011 * 111.5},  // 93..129
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.S1);
        const TRatioCycle t(
            [&](int u) {
                if (u < 81 || u > 120) return -0.5;
                return u >= 110 ? 0.5 : u >= k.S1 ? -0.05 : -0.15;
            },
            [](int u) { return 8 + 0.011 * u; });
        const TCpxCycleRatio out = CpxCycleRatio(t.Run, t.Res, 0);
        EXPECT_TRUE(out.Plateau);
        EXPECT_EQ(out.Distortions, k.Distortions);
        EXPECT_NEAR(out.Ratio, k.Ratio, 1e-6);
    }
}

TEST(PressureRules, TheRatioLeavesTheFlattestAngleForTheTopOnlyBeyondAQuarter) {
    // The apparent ratio of a cylinder that loses heat near TDC: flat at 8 out to 60 degrees
    // from TDC, then climbing as the loss stops mattering, by the slope s up to 120 and flat
    // beyond. Compression stays above expansion over 40..120. The 30-degree means are 8 at
    // the run's start (the flattest angle, 40, within 5 degrees of its end) and 8 + 56.5 s at
    // its top (120): the angle moves towards the top only when that rise exceeds 0.25, so a
    // rise of 0.245 gives about the flat end's ratio and one of 0.255 the top's.
    const struct {
        double Rise;  // 56.5 s
        bool Top;
    } cases[] = {{0.245, false}, {0.255, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Rise);
        const double s = k.Rise / 56.5;
        const TRatioCycle t([](int u) { return u >= 40 && u <= 120 ? 0.5 : -0.5; },
                            [&](int u) { return 8 + s * std::clamp(u - 60, 0, 60); });
        const TCpxCycleRatio out = CpxCycleRatio(t.Run, t.Res, 0);
        EXPECT_FALSE(out.Dropped);
        EXPECT_TRUE(out.Plateau);
        if (k.Top) {
            EXPECT_GT(out.Ratio, 8 + 0.6 * k.Rise);
        } else {
            EXPECT_LT(out.Ratio, 8 + 0.2 * k.Rise);
        }
    }
}

TEST(PressureRules, TheDistortedSignalWarningNeedsMoreThanHalfTheRatiosDistorted) {
    // Six or seven steady cycles at 1000 rpm, each one the cycle above whose plateau run is
    // 21 degrees long (no distortion) or 20 (one distortion, the same ratio 10). The
    // warning comes when the distortions exceed the ratios div 2: not at three of six or
    // seven, at four of either.
    const struct {
        int Cycles, Distorted;
        bool Warned;
    } cases[] = {{6, 3, false}, {6, 4, true}, {7, 3, false}, {7, 4, true}};
    const TRatioCycle clean([](int u) { return u >= 60 && u < 81 ? 0.5 : -0.5; });
    const TRatioCycle distorted([](int u) { return u >= 60 && u < 80 ? 0.5 : -0.5; });
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Distorted << " of " << k.Cycles);
        TResultList list;
        TCpxRun run = RunAt(kRate);
        run.Messages = &list;
        TCpxResults res;
        res.Grid.assign(static_cast<std::size_t>(720 * k.Cycles + 280), 0.0);
        for (int c = 0; c < k.Cycles; ++c) {
            const TRatioCycle& one = c < k.Distorted ? distorted : clean;
            // Each cycle's stretch about its TDC, 720 degrees on.
            for (int i = 250; i <= 650; ++i)
                res.Grid[static_cast<std::size_t>(i + 720 * c)] =
                    one.Res.Grid[static_cast<std::size_t>(i)];
            TCpxCycle cycle = one.Res.Cycles[0];
            cycle.Angle = 720.0 * c;
            res.Cycles.push_back(cycle);
            TCpxPulse p = one.Run.Pulses[0];
            p.Angle = 720.0 * c;
            p.ZeroAngle = 720.0 * c - 30;
            run.Pulses.push_back(p);
        }
        CalcCompressionRatio(run, res);
        ASSERT_EQ(run.StableCycles.size(), static_cast<std::size_t>(k.Cycles));
        ASSERT_EQ(run.Distortions, k.Distorted);
        EXPECT_NEAR(res.Compression, 10, 1e-6);
        bool warned = false;
        for (const std::string& line : list.Lines())
            warned = warned || ResultBody(line) == CpxMessage(21);
        EXPECT_EQ(warned, k.Warned) << list.Text();
    }
}

TEST(PressureRules, AToothBeyond2Point5TimesTheLevelCountsAsTwiceIt) {
    // -Lead for 100 samples, 20 teeth of +-1 and 10 of +High / -Low (10 samples a side; one
    // side 0.46, the other 1), +Tail for 100 samples: the sums above and below balance, so
    // the mean d is 0 and both amplitudes u = l = 520 / 400 = 1.3 or 544 / 400 = 1.36, and
    // H30 = 0.3 u (L30 = -0.3 u). A tooth side passing 2.5 times its level counts as twice
    // the level, which stays put; else the level moves halfway to half the side's mean.
    // u = 1.3: 1 > 2.5 x 0.39, the level stays 0.39 and the small side (0.46) still counts.
    // u = 1.36: 1 < 2.5 x 0.408, the level climbs towards 0.5 and the small side is missed.
    // The last tooth of each kind is judged at the next kind's first sample.
    const struct {
        double High, Low, Lead, Tail;
        std::size_t Teeth;
    } cases[] = {
        {0.46, 1, 2.2, 2.74, 30},
        {0.46, 1, 2.44, 2.98, 20},  // the upper level
        {1, 0.46, 2.74, 2.2, 30},
        {1, 0.46, 2.98, 2.44, 20},  // the lower level
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.High << " / " << k.Low << ", " << k.Lead);
        std::vector<double> x(100, -k.Lead);
        for (int t = 0; t < 30; ++t) {
            x.insert(x.end(), 10, t < 20 ? 1 : k.High);
            x.insert(x.end(), 10, t < 20 ? -1 : -k.Low);
        }
        x.insert(x.end(), 100, k.Tail);
        TCpxRun run = RunAt(kRate);
        run.Crank = x.data();
        run.N = static_cast<std::int64_t>(x.size());
        SeekCrankTeeth(run);
        EXPECT_EQ(run.Teeth.size(), k.Teeth);
    }
}

TEST(PressureRules, OneCamshaftToothPerFifteenDegrees) {
    // t = round(((EVO - 180) + (IVC - 540)) / 2 / 15), halves to even.
    const struct {
        double Evo, Ivc;
        int Teeth;
    } cases[] = {
        {160, 604, 1},   // (-20 + 64) / 30 = 1.47
        {160, 606, 2},   // 46 / 30 = 1.53
        {160, 605, 2},   // 1.5 to even
        {160, 575, 0},   // 0.5 to even
        {150, 526, -1},  // -44 / 30
        {150, 524, -2},  // -46 / 30
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ivc);
        TCpxResults res;
        for (auto& row : res.ValveEvents) row.fill(kCpxNaN);
        res.ValveEvents[kCpxExhaustOpens][kCpxEventAngle] = c.Evo;
        res.ValveEvents[kCpxIntakeCloses][kCpxEventAngle] = c.Ivc;
        TResultList list;
        bool determined = false;
        EXPECT_EQ(AddCamOffsetLine(list, res, determined), c.Teeth);
        EXPECT_TRUE(determined);
        EXPECT_EQ(list.Lines().size(), c.Teeth == 0 ? 0u : 1u);
    }
}

// A pulse at angle 0 of a one-cycle run whose grid holds `before` at the angles before TDC
// and `after` from TDC on (the grid's element 450 is angle 0).
struct TFlatCycle {
    TCpxRun Run;
    TCpxResults Res;
    TFlatCycle(double before, double after, double peak, double zeroAngle, double rpm) {
        Res.Grid.assign(1000, after);
        std::fill_n(Res.Grid.begin(), 450, before);
        TCpxCycle cycle;
        cycle.Rpm = rpm;
        Res.Cycles.push_back(cycle);
        TCpxPulse p;
        p.Peak = peak;
        p.ZeroAngle = zeroAngle;
        Run.Pulses.push_back(p);
    }
};

TEST(PressureRules, TheSimpleRatioRaisesThePressureRatioToThePower071) {
    // k = ((P + 1) / (p2 / 2 + 1))^0.71, ratio = 2 (k - 1) / (1 - sin(90 - delta)) + 1, p2
    // the pressure delta degrees after TDC. Above 2500 rpm the simple ratio is the ratio.
    const struct {
        double Peak, P2, Delta;
        double Simple;
    } cases[] = {
        {9, 0, -90, 2 * 5.128613840 - 1},                              // 10^0.71, sin 180 = 0
        {20, 2, -30, 2 * (5.309387247 - 1) / (1 - 0.8660254038) + 1},  // 10.5^0.71, sin 120
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Peak);
        const TFlatCycle t(c.P2, c.P2, c.Peak, c.Delta, 3000);
        const TCpxCycleRatio out = CpxCycleRatio(t.Run, t.Res, 0);
        EXPECT_NEAR(out.Simple, c.Simple, 1e-6 * c.Simple);
        EXPECT_NEAR(out.Ratio, c.Simple, 1e-6 * c.Simple);
    }
}

TEST(PressureRules, TheLossesTakeCompressionPressuresFromMinus09To0) {
    // Compression side c, expansion side -1: diff = c + 1 at every angle, and the angles
    // 30..100 (the zero crossing 30 degrees before TDC) each add diff / (c + 1.01) while
    // -0.9 <= c <= 0; none leaves the loss a NaN.
    const struct {
        double C;
        double Loss;
    } cases[] = {
        {-0.89, 0.11 / 0.12},
        {-0.91, NAN},
        {-0.01, 0.99 / 1.0},
        {0.01, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.C);
        const TFlatCycle t(c.C, -1, 20, -30, 1000);
        const TCpxCycleRatio out = CpxCycleRatio(t.Run, t.Res, 0);
        ASSERT_FALSE(out.Dropped);
        if (std::isnan(c.Loss))
            EXPECT_TRUE(std::isnan(out.Loss)) << out.Loss;
        else
            EXPECT_NEAR(out.Loss, c.Loss, 1e-9);
    }
}

TEST(PressureRules, TheStableWindowNarrowsDownTo070OfTheMeanSpeed) {
    // Five clean cycles at 1000, 1000, L, 1000, 1000 rpm, all inside the idle band: within
    // it the bands 0.95^k .. 1.05^k of their mean m are tried while 0.95^k m > 0.7 m, that
    // is k <= 6 (0.7351; 0.95^7 = 0.6983). L = 700 (m = 940, 0.7447 m) joins at k = 6 and
    // the five are the stable window. L = 673 (m = 934.6, 0.7201 m) would need k = 7: no
    // band ever holds more than two cycles in a row, and the fallback (message 19) takes
    // the cycles in its widening bands from 750..1000 rpm, L last.
    const struct {
        double L;
        std::vector<std::int32_t> Stable;
        bool Fallback;
    } cases[] = {
        {700, {0, 1, 2, 3, 4}, false},
        {673, {0, 1, 3, 4, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.L);
        TResultList list;
        TCpxRun run = RunAt(kRate);
        run.Messages = &list;
        TCpxResults res;
        for (int i = 0; i < 5; ++i) {
            AddPulse(run, 1000 * i, 20);
            TCpxCycle cycle;
            cycle.Rpm = i == 2 ? c.L : 1000;
            res.Cycles.push_back(cycle);
        }
        CalcCompressionRatio(run, res);
        EXPECT_EQ(run.StableCycles, c.Stable);
        bool fallback = false;
        for (const std::string& line : list.Lines())
            fallback = fallback || ResultBody(line) == CpxMessage(19);
        EXPECT_EQ(fallback, c.Fallback) << list.Text();
    }
}

TEST(PressureRules, AMarkPhaseWithinATenthOfAPulseIsOne) {
    // Pulses at 0 and 100: a phase below 0.1 or above 0.9 of the interval becomes 1; 0.1
    // and 0.9 themselves stay.
    const struct {
        double Position, Phase;
    } cases[] = {{9.5, 1}, {10, 0.1}, {10.5, 0.105}, {89.5, 0.895}, {90, 0.9}, {90.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Position);
        TCpxRun run = RunAt(kRate);
        AddPulse(run, 0, 20);
        AddPulse(run, 100, 20);
        double length = 0;
        EXPECT_NEAR(MarkPhase(run, c.Position, length), c.Phase, 1e-12);
        EXPECT_EQ(length, 100);
    }
}

TEST(PressureRules, AGridWindowTakesAnEndMoreThanATenthOfADegreeOff) {
    // Element i holds i; the window of +-0.5 about x spans the real indices x + 449.5 ..
    // x + 450.5 and holds element 450, with the value interpolated at an end that lies more
    // than 0.1 from it.
    std::vector<double> g(1000);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<double>(i);
    const struct {
        double X;
        double Mean;
    } cases[] = {
        {0.42, (450 + 450.92) / 2},            // the lower end 0.08 off
        {0.38, (449.88 + 450 + 450.88) / 3},   // 0.12 off
        {-0.42, (449.08 + 450) / 2},           // the upper end 0.08 off
        {-0.38, (449.12 + 450 + 450.12) / 3},  // 0.12 off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.X);
        EXPECT_NEAR(GridWindowMean(g, 0.5, c.X), c.Mean, 1e-9);
    }
}

}  // namespace
}  // namespace vx
