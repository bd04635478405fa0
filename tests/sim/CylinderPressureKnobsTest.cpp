// The cylinder-pressure generator's knobs: the defaults keep the plain trace, the
// asymmetry of the two strokes, the valve angles, the clipping, and the trace following a
// speed profile whose angle per sample agrees with the crank sensor's tooth edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/CrankGenerator.h"
#include "sim/EngineSignals.h"
#include "sim/SpeedProfile.h"

namespace vx {
namespace {

constexpr double kAtm = 1.01;

TEST(CylinderPressureKnobs, DefaultsKeepThePlainTrace) {
    // Values of the trace before the knobs existed: defaults at 800 rpm, and losses of
    // 0.05 at 2000 rpm.
    const struct {
        double Angle, Plain, Lossy;
    } cases[] = {
        {-359.0, 0.09000000000000008, 0.09000000000000008},
        {-340.0, -0.099999999999999867, -0.099999999999999867},
        {-200.0, -0.19999999999999996, -0.19999999999999996},
        {-180.0, -0.19999999999999996, -0.19999999999999996},
        {-90.0, 0.53091086735467896, 0.58984768307782431},
        {-10.0, 13.043673638092228, 15.590563547865875},
        {0.0, 14.602951796846584, 17.546027987418963},
        {10.0, 13.043673638092228, 15.313887488734776},
        {25.0, 8.0902330006219838, 9.0335275505142807},
        {90.0, 0.53091086735467896, 0.50985529892393311},
        {179.0, -0.19994649280688981, -0.2404462012243076},
        {195.0, -0.049999999999999933, -0.070249999999999924},
        {250.0, 0.10000000000000009, 0.10000000000000009},
        {700.0, 9.7380504086985358, 11.488715312083954},
    };
    CylinderPressure lossy;
    lossy.Losses = 0.05;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Angle);
        EXPECT_DOUBLE_EQ(CylinderPressureAt(c.Angle, 800, CylinderPressure{}), c.Plain);
        EXPECT_DOUBLE_EQ(CylinderPressureAt(c.Angle, 2000, lossy), c.Lossy);
    }
}

TEST(CylinderPressureKnobs, AsymmetrySetsTheStrokesApartByAFixedRatio) {
    for (const double d : {0.02, 0.05, 0.1}) {
        SCOPED_TRACE(d);
        CylinderPressure p;
        p.Asymmetry = d;
        for (const double a : {5.0, 30.0, 90.0, 170.0}) {
            const double up = CylinderPressureAt(-a, 1000, p) + kAtm;
            const double down = CylinderPressureAt(a, 1000, p) + kAtm;
            EXPECT_NEAR(up / down, (1 + d) / (1 - d), 1e-12) << a;
            // Against the plain trace: the losses read 200 d / (1 + d) %.
            EXPECT_NEAR(1 - down / up, 2 * d / (1 + d), 1e-12);
        }
    }
}

TEST(CylinderPressureKnobs, ValveAnglesGasExchangeAndClipping) {
    CylinderPressure p;
    p.ExhaustOpens = 140;
    p.IntakeCloses = -150;
    p.IntakeBar = -0.5;
    p.ExhaustBar = 0.05;
    p.ValveRamp = 20;
    const double atEvo = CylinderPressureAt(140, 800, p);
    const double ramping = CylinderPressureAt(150, 800, p);
    EXPECT_NEAR(ramping, (atEvo + 0.05) / 2, 1e-12);  // halfway down the 20 deg ramp
    EXPECT_NEAR(CylinderPressureAt(160, 800, p), 0.05, 1e-12);
    EXPECT_NEAR(CylinderPressureAt(-170, 800, p), -0.5, 1e-12);  // the intake still open
    EXPECT_NEAR(CylinderPressureAt(-150, 800, p), -0.5, 1e-12);  // compression from here
    EXPECT_GT(CylinderPressureAt(-140, 800, p), -0.5);
    EXPECT_NEAR(CylinderPressureAt(-350, 800, p), 0.05 + (-0.55) * 0.5, 1e-12);

    CylinderPressure clipped;
    clipped.Clip = 8;
    EXPECT_EQ(CylinderPressureAt(0, 800, clipped), 8);
    EXPECT_EQ(CylinderPressureAt(90, 800, clipped),
              CylinderPressureAt(90, 800, CylinderPressure{}));
}

TEST(CylinderPressureKnobs, TheTraceFollowsASpeedProfile) {
    const double rate = 50000;
    CylinderPressure p;
    p.Rpm = 1200;
    p.FirstTdc = 0.02;
    std::vector<double> byRate(25000, 0.0), byProfile(25000, 0.0);
    AddCylinderPressure(byRate, rate, p);
    // At a constant speed the profile gives the same trace.
    const SpeedProfile steady({{1, 1200, 1200, 0}}, false);
    AddCylinderPressure(byProfile, rate, steady, -0.02 * 1200 * 6, p);
    for (std::size_t i = 0; i < byRate.size(); i += 97)
        ASSERT_NEAR(byProfile[i], byRate[i], 1e-6) << i;

    // A run-down: each peak where the crank reaches a whole cycle.
    const SpeedProfile down({{2, 3000, 1000, 0}}, false);
    std::vector<double> x(100000, 0.0);
    AddCylinderPressure(x, rate, down, -90, p);
    int peaks = 0;
    for (std::size_t i = 1; i + 1 < x.size(); ++i) {
        if (!(x[i] > 5 && x[i] >= x[i - 1] && x[i] > x[i + 1])) continue;
        const double angle = -90 + down.AngleAt(static_cast<double>(i) / rate);
        const double off = std::remainder(angle, 720.0);
        EXPECT_LT(std::fabs(off), 0.4) << i;  // a sample is 0.36 deg at 3000 rpm
        ++peaks;
    }
    EXPECT_GE(peaks, 15);  // about 16 cycles from 3000 down to 1000 rpm in 2 s
}

TEST(CylinderPressureKnobs, TheProfilesAngleMeetsTheCrankSensorsEdges) {
    // The angle per sample the engine's signals use, at the tooth edges of the crank
    // sensor turning along the same ramps: one phase within the 6 deg pitch.
    const double rate = 200000;
    CrankConfig c;
    c.Rate = rate;
    c.Sensor = CrankSensor::Hall;
    c.Profile = {{0.5, 900, 900, 0}, {1.5, 900, 3000, 0}, {1.0, 3000, 1200, 0}};
    const CrankSignal s = GenerateCrank(c, 3.0);
    const SpeedProfile profile(c.Profile, false);
    ASSERT_GT(s.Teeth.size(), 1000u);
    const double phase0 = std::remainder(profile.AngleAt(s.Teeth[0] / rate), 6.0);
    for (std::size_t k = 0; k < s.Teeth.size(); k += 7) {
        const double phase = std::remainder(profile.AngleAt(s.Teeth[k] / rate), 6.0);
        ASSERT_NEAR(std::remainder(phase - phase0, 6.0), 0, 0.1) << k;
    }
}

}  // namespace
}  // namespace vx
