// The battery circuit of a car's start: the battery's law U = E - Rb x I through rest, relay
// and cranking, the standing starter's inrush E / (Rb + Rs), the compression pulses at the
// cranking speed, the clamp's zero, polarity and range, the alternator's ripple following
// engine speed, and the simulator's kinds that carry it as codes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/link/DevCmd.h"
#include "core/samples/Clbr.h"
#include "sim/ElectricalGenerator.h"
#include "sim/EngineKinds.h"
#include "sim/UnitSimOptions.h"

namespace vx {
namespace {

TEST(ElectricalGenerator, BatteryLawHoldsUntilTheEngineRuns) {
    ElectricalScenario s;
    const ElectricalTimes w = ElectricalTimeline(s);
    EXPECT_DOUBLE_EQ(w.Relay, s.Rest);
    EXPECT_DOUBLE_EQ(w.Crank, s.Rest + s.RelayTime);
    for (double t = 0; t < w.Run; t += 0.0005) {
        const ElectricalValues v = ElectricalAt(s, t);
        ASSERT_NEAR(v.U, s.E - s.Rb * v.Current, 1e-12) << t;
        ASSERT_DOUBLE_EQ(v.Clamp, v.Current + s.ClampZero) << t;
    }
    EXPECT_DOUBLE_EQ(ElectricalAt(s, 0.5).Current, 0);
    EXPECT_DOUBLE_EQ(ElectricalAt(s, s.Rest + 0.01).Current, s.RelayCurrent);
    // The standing rotor: E / (Rb + Rs) plus the commutator ripple, zero at its period.
    EXPECT_NEAR(ElectricalAt(s, w.Crank + 0.001).Current, s.E / (s.Rb + s.Rs), 1e-9);
    // Cranking: the pulse crests at the cranking speed, a quarter period after the plateau.
    const double period = 120 / (s.CrankRpm * s.Cylinders);
    const double crest = w.Crank + s.Plateau + period / 4 + 0.5;
    const double mean = s.CrankCurrent + (s.E / (s.Rb + s.Rs) - s.CrankCurrent) *
                                             std::exp(-(crest - w.Crank - s.Plateau) / s.InrushTau);
    EXPECT_NEAR(ElectricalAt(s, crest).Current, mean + s.PulseAmp, 1e-6);
    EXPECT_DOUBLE_EQ(ElectricalRpm(s, w.Crank + 0.5), s.CrankRpm);
}

TEST(ElectricalGenerator, ClampReadsWithItsZeroPolarityAndRange) {
    ElectricalScenario s;
    s.ClampSign = -1;
    s.ClampZero = 3;
    s.ClampLimit = 250;
    const ElectricalTimes w = ElectricalTimeline(s);
    EXPECT_DOUBLE_EQ(ElectricalAt(s, 0.2).Clamp, 3);
    EXPECT_DOUBLE_EQ(ElectricalAt(s, w.Crank + 0.005).Clamp, -250);  // the inrush cut
    const ElectricalValues relay = ElectricalAt(s, s.Rest + 0.01);
    EXPECT_DOUBLE_EQ(relay.Clamp, 3 - s.RelayCurrent);
}

TEST(ElectricalGenerator, RippleFollowsEngineSpeed) {
    ElectricalScenario s;
    s.RippleAmp = 0.1;
    const ElectricalTimes w = ElectricalTimeline(s);
    // Crossings of the ripple over one second: 2 per period.
    const struct {
        double From;
        double Hz;
    } cases[] = {{w.Run + 3, s.IdleRpm * s.RippleHzPerRpm},
                 {w.Work + 2, s.WorkRpm * s.RippleHzPerRpm}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hz);
        int crossings = 0;
        const double rate = 200000;
        double mean = 0;
        for (int k = 0; k < rate; ++k) mean += ElectricalAt(s, c.From + k / rate).U;
        mean /= rate;
        double last = ElectricalAt(s, c.From).U - mean;
        for (int k = 1; k < rate; ++k) {
            const double x = ElectricalAt(s, c.From + k / rate).U - mean;
            if ((x > 0) != (last > 0)) ++crossings;
            last = x;
        }
        EXPECT_NEAR(crossings / 2.0, c.Hz, 2);
    }
    EXPECT_DOUBLE_EQ(ElectricalRpm(s, w.Work + 1), s.WorkRpm);
    EXPECT_DOUBLE_EQ(ElectricalRpm(s, w.Stop + 0.5), 0);
    // After the stop the battery rests at E; the scenario then starts again.
    EXPECT_DOUBLE_EQ(ElectricalAt(s, w.Stop + 1).U, s.E);
    EXPECT_DOUBLE_EQ(ElectricalAt(s, w.Period + s.Rest + 0.01).Current, s.RelayCurrent);
}

TEST(ElectricalGenerator, DieselGlowPlugsBeforeTheRelay) {
    ElectricalScenario s;
    s.Diesel = true;
    const ElectricalTimes w = ElectricalTimeline(s);
    EXPECT_DOUBLE_EQ(w.Relay, s.Rest + s.GlowTime + s.GlowGap);
    EXPECT_DOUBLE_EQ(ElectricalAt(s, s.Rest + 1).Current, s.GlowCurrent);
    EXPECT_DOUBLE_EQ(ElectricalAt(s, s.Rest + s.GlowTime + 0.5).Current, 0);
    s.GlowGap = -0.5;  // still on at the cranking
    EXPECT_DOUBLE_EQ(ElectricalAt(s, ElectricalTimeline(s).Relay + 0.01).Current,
                     s.GlowCurrent + s.RelayCurrent);
}

TEST(ElectricalGenerator, KindsGiveTheScenarioAsCodesThroughTheirSensors) {
    UnitSimArgs a;
    std::string error;
    const std::vector<std::string_view> args{"--signal", "4=current", "--signal", "5=battery",
                                             "--diesel"};
    ASSERT_TRUE(ParseUnitSimArgs(args, a, error)) << error;
    const EngineSource& e = a.Config.Units.at(0).Engine;
    EXPECT_TRUE(e.Diesel);
    EXPECT_EQ(e.Channels[4], "current");
    EXPECT_EQ(e.Channels[5], "battery");

    std::uint8_t index = 0;
    GetRangeCode(index, 1.0);
    for (const bool diesel : {false, true}) {
        ElectricalScenario s;
        s.Diesel = diesel;
        EngineKindSetup setup;
        setup.Diesel = diesel;
        for (const double t : {0.3, s.Rest + 1.0, 20.0}) {
            SCOPED_TRACE(testing::Message() << diesel << " " << t);
            EngineSample sample;
            sample.Time = t;
            const ElectricalValues v = ElectricalAt(s, t);
            setup.Channel = 4;
            const double ci = FindEngineKind("current")->Make(setup)(sample);
            setup.Channel = 5;
            const double cu = FindEngineKind("battery")->Make(setup)(sample);
            // Back through the unit's nominal line and the sensors' lines.
            const double vi = ci * DefaultClbrGain(index, 4) + DefaultClbrOffset(index, 4);
            const double vu = cu * DefaultClbrGain(index, 5) + DefaultClbrOffset(index, 5);
            EXPECT_NEAR(vi * kClampSlope + kClampOffset, v.Clamp, 1e-9);
            EXPECT_NEAR(vu * kProbeSlope + kProbeOffset, v.U, 1e-9);
            EXPECT_GE(ci, 0);
            EXPECT_LE(ci, 4095);
            EXPECT_GE(cu, 0);
            EXPECT_LE(cu, 4095);
        }
    }
    // 0 A and 10 V sit at the mid-code.
    EXPECT_NEAR(NominalCode(4, 0), 2048, 1e-9);
}

}  // namespace
}  // namespace vx
