// The numbers the cylinder-pressure verdict turns on, each with a case just inside and one
// just outside: the flat-top share of the top bin, the spurious peak within 0.66 of a period
// from 600 rpm, the threshold of a third above 3000 rpm, the wheel's run-down window of
// 1500..3500 rpm with a uniform deceleration within 5 %, the exhaust opening at a quarter
// of the largest increment and the camshaft offset of one tooth per 15 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/common/ResultList.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"

namespace vx {
namespace {

constexpr double kRate = 100000;  // W = 50, M = 100 samples

TCpxRun RunAt(double rate) {
    TCpxRun run;
    run.Rate = rate;
    run.Period = 1 / rate;
    return run;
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

// Adds a raised-cosine bump of the given height and half width (samples) at centre.
void Bump(std::vector<double>& x, double centre, double halfWidth, double height) {
    for (auto i = static_cast<std::int64_t>(centre - halfWidth);
         i <= static_cast<std::int64_t>(centre + halfWidth); ++i) {
        if (i < 0 || i >= static_cast<std::int64_t>(x.size())) continue;
        const double u = (static_cast<double>(i) - centre) / halfWidth;
        x[static_cast<std::size_t>(i)] += height * 0.5 * (1 + std::cos(M_PI * u));
    }
}

// Bumps (8 ms wide at the base) at the given centres and heights on a -0.3 baseline.
std::vector<double> Bumps(const std::vector<double>& centres, const std::vector<double>& heights) {
    std::vector<double> x(static_cast<std::size_t>(centres.back() + 5000), -0.3);
    for (std::size_t i = 0; i < centres.size(); ++i) Bump(x, centres[i], 400, heights[i] + 0.3);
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
        TCpxPulse p;
        p.Position = static_cast<std::int64_t>(run.Teeth[i]) + 1;
        run.Pulses.push_back(p);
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
