// The crank signal of the efficacy analysis: per-cylinder gains of the compression ripple
// (a weak cylinder while running, a low compression in a coast-down) and the stream kind
// that carries such a crank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "sim/CrankGenerator.h"
#include "sim/EngineKinds.h"
#include "sim/UnitSim.h"
#include "sim/UnitSimOptions.h"

namespace vx {
namespace {

// The speed swing of each stroke centred on a TDC (largest minus smallest interval speed,
// rpm), averaged by firing-order place, over the teeth of a 60-2 inductive wheel from time
// `from` on.
std::vector<double> SwingByPlace(const CrankConfig& c, double seconds, double from) {
    const CrankSignal s = GenerateCrank(c, seconds);
    std::vector<double> angle;  // degrees of each edge, in the order they come
    for (int k = 0; angle.size() < s.Teeth.size(); ++k)
        if (k % 60 < 58) angle.push_back((k + 0.5) * 6);
    const double tdc = (c.TdcTooth + 0.5) * 6;
    const double stroke = 720.0 / c.Cylinders;
    const auto n = static_cast<std::size_t>(c.Cylinders);
    std::vector<double> sum(n, 0.0), count(n, 0.0);
    double lo = 1e9, hi = -1e9, current = std::nan("");
    const auto close = [&] {
        if (std::isnan(current)) return;
        const auto place = static_cast<std::size_t>(current - n * std::floor(current / n));
        sum[place] += hi - lo;
        count[place] += 1;
    };
    for (std::size_t m = 0; m + 1 < s.Teeth.size(); ++m) {
        if (s.Teeth[m] / c.Rate < from) continue;
        const double rpm = (angle[m + 1] - angle[m]) / 6 / ((s.Teeth[m + 1] - s.Teeth[m]) / c.Rate);
        const double mid = (angle[m] + angle[m + 1]) / 2;
        const double k = std::floor((mid - tdc) / stroke + 0.5);
        if (k != current) {
            close();
            current = k;
            lo = 1e9;
            hi = -1e9;
        }
        lo = std::min(lo, rpm);
        hi = std::max(hi, rpm);
    }
    for (std::size_t p = 0; p < n; ++p) sum[p] /= std::max(count[p], 1.0);
    return sum;
}

CrankConfig Engine(double rpmFrom, double rpmTo) {
    CrankConfig c;
    c.Rate = 200000;
    c.TdcTooth = 20;
    c.SparkAdvance = 10;
    c.Profile = {{4, rpmFrom, rpmTo, 0.05}};
    return c;
}

TEST(EfficacySignalTest, CylinderGainsScaleTheRippleOfTheirStrokesOnly) {
    // Running: the third place is weak; a coast-down gain does not apply.
    CrankConfig c = Engine(1500, 1500);
    c.CylinderGain = {1, 1, 0.25, 1};
    c.CoastGain = {0.1, 0.1, 0.1, 0.1};
    const std::vector<double> run = SwingByPlace(c, 1, 0.1);
    for (const std::size_t p : {0u, 1u, 3u}) {
        EXPECT_NEAR(run[p], 2 * 0.05 * 1500, 15) << p;  // +-5 % of 1500 rpm
        EXPECT_NEAR(run[2] / run[p], 0.25, 0.05) << p;
    }
    // Coasting down: the coast gains take over (the fourth place has little compression).
    CrankConfig d = Engine(2500, 1000);
    d.CylinderGain = {1, 1, 0.25, 1};
    d.CoastGain = {1, 1, 1, 0.3};
    const std::vector<double> coast = SwingByPlace(d, 1.5, 0.1);
    EXPECT_NEAR(coast[3] / coast[2], 0.3, 0.1);
    EXPECT_NEAR(coast[2] / coast[0], 1, 0.15);
    // No gains: every stroke alike, as before.
    CrankConfig e = Engine(1500, 1500);
    const std::vector<double> even = SwingByPlace(e, 1, 0.1);
    for (std::size_t p = 1; p < even.size(); ++p) EXPECT_NEAR(even[p] / even[0], 1, 0.1);
}

TEST(EfficacySignalTest, TheKindRunsTheCycleProfileUnlessOneIsGiven) {
    ASSERT_NE(FindEngineKind("efficacy"), nullptr);
    struct Case {
        std::vector<std::string_view> Args;
        EngineProfile Profile;
    };
    const Case cases[] = {
        {{"--signal", "2=efficacy"}, EngineProfile::Cycle},
        {{"--signal", "2=efficacy", "--profile", "idle"}, EngineProfile::Idle},
        {{"--profile", "revup", "--signal", "2=efficacy"}, EngineProfile::RevUp},
        {{"--signal", "2=crank"}, EngineProfile::Constant},
    };
    for (const Case& k : cases) {
        UnitSimArgs a;
        std::string error;
        ASSERT_TRUE(ParseUnitSimArgs(k.Args, a, error)) << error;
        EXPECT_EQ(a.Config.Units.at(0).Engine.Profile, k.Profile) << k.Args.back();
        EXPECT_TRUE(a.Config.Units.at(0).Stream.SourceForRate);
    }
}

TEST(EfficacySignalTest, TheKindsWheelTurnsWithAWeakStrokeAndKeepsCylinderOnesTdc) {
    const EngineKind* kind = FindEngineKind("efficacy");
    ASSERT_NE(kind, nullptr);
    EngineKindSetup setup;
    setup.Cylinders = 4;
    const EngineChannelSignal efficacy = kind->Make(setup);
    const EngineChannelSignal crank = FindEngineKind("crank")->Make(setup);
    // At cylinder 1's TDC both wheels stand alike; a stroke later (cylinder 3's TDC) too,
    // within the weak stroke's lag.
    for (const double a : {0.0, 720.0, -720.0}) {
        EngineSample s;
        s.Angle = a;
        s.Rpm = 800;
        EXPECT_NEAR(efficacy(s), crank(s), 1e-6) << a;
    }
    // Half way from a TDC to the stroke's end the wheel has gained on its TDC by the speed
    // swing: on strong strokes, half as much on the weak third place (TDC at 360 degrees).
    const auto lead = [&](double at) {
        // The shift d by which the efficacy wheel leads the plain one around `at`.
        EngineSample s;
        s.Rpm = 800;
        double best = 0, err = 1e9;
        for (double d = -3; d <= 3; d += 0.01) {
            double e = 0;
            for (double x = -5; x <= 5; x += 0.5) {
                s.Angle = at + x;
                const double u = efficacy(s);
                s.Angle = at + x + d;
                e += std::fabs(u - crank(s));
            }
            if (e < err) {
                err = e;
                best = d;
            }
        }
        return best;
    };
    const double strong = lead(180 + 45) - lead(180), weak = lead(360 + 45) - lead(360);
    EXPECT_GT(strong, 0.3);
    EXPECT_NEAR(weak / strong, kEfficacyWeakGain, 0.25);
}

TEST(EfficacySignalTest, ThePhaseKindPutsItsPulseAndHumpsAtTheirAngles) {
    const EngineKind* kind = FindEngineKind("phase");
    ASSERT_NE(kind, nullptr);
    UnitSimArgs a;
    std::string error;
    const std::vector<std::string_view> args{"--signal", "2=efficacy", "--signal", "3=phase"};
    ASSERT_TRUE(ParseUnitSimArgs(args, a, error)) << error;
    EXPECT_EQ(a.Config.Units.at(0).Engine.Channels[3], "phase");  // CH counts from 0
    struct Case {
        int Cylinders;
        double Angle;
        double Code;
    };
    // Codes below the rest: the unit's calibration turns them into volts above it.
    const double top = 2048 - kPhaseHumpCodes;
    const Case cases[] = {
        {4, 0, top},                                           // cylinder 1's TDC
        {4, 180, top},                                         // the next TDC of four cylinders
        {4, 720 + 540, top},                                   // in a later cycle
        {4, -180, top},                                        // before the first TDC
        {4, 90, 2048},                                         // between two humps
        {4, kPhasePulseAngle + 0.5, 2048 - kPhasePulseCodes},  // the pulse's degree
        {4, 720 * 5 + kPhasePulseAngle, 2048 - kPhasePulseCodes},
        {4, -720 + kPhasePulseAngle + 0.9, 2048 - kPhasePulseCodes},
        {4, kPhasePulseAngle + 0.5 + kPhasePulseWidth, 2048},  // past the pulse
        {4, 180 + kPhasePulseAngle + 0.5, 2048},               // only after cylinder 1's TDC
        {6, 120, top},
        {6, 60, 2048},
        {12, 60, top},
    };
    for (const Case& c : cases) {
        EngineKindSetup setup;
        setup.Cylinders = c.Cylinders;
        EngineSample s;
        s.Angle = c.Angle;
        s.Rpm = 800;
        EXPECT_NEAR(kind->Make(setup)(s), c.Code, 1e-6) << c.Cylinders << " at " << s.Angle;
    }
}

}  // namespace
}  // namespace vx
