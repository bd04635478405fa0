// The numbers the cylinder-pressure verdict turns on, each with a case just inside and one
// just outside: the flat-top share of the top bin, the spurious peak within 0.66 of a period
// from 600 rpm, the threshold of a third above 3000 rpm, the wheel's run-down window of
// 1500..3500 rpm with a uniform deceleration within 5 %, the load class in tenths of a
// unit, the smoothing above a noise of 0.25, the last cycles dropped below 600 rpm, the
// spark advance's window and fold, the exhaust opening at a quarter of the largest
// increment, the intake closing's dip rules and the camshaft offset of one tooth per 15
// degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "analyses/common/ResultList.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "tests/analyses/PressureBump.h"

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

}  // namespace
}  // namespace vx
