// The glow plugs of a diesel, the result record with its tolerances, and the
// starting-ability map with its marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "analyses/electrical/engine/PwrResult.h"
#include "tests/analyses/electrical/ElectricalFixture.h"

namespace vx {
namespace {

using test::TPwrFixture;

using test::HasLine;
using test::kRate;

const std::string kNoGlow = "/!\\ Не удалось найти момент включения свечей накала.";

TEST(PwrGlow, PetrolLeavesTheGlowFieldsZero) {
    ElectricalScenario s;
    s.Diesel = true;  // the plugs draw, but the engine is said to be petrol
    TPwrFixture f(s, kRate, ElectricalTimeline(s).Run + 3);
    ASSERT_EQ(RunPwrSteps(f.C()), TPwrStop::Done);
    EXPECT_EQ(f.C().GlowStart, 0);
    EXPECT_EQ(f.C().GlowLength, 0);
    EXPECT_EQ(f.C().GlowRise, 0);
    EXPECT_EQ(f.C().GlowMean, 0);
    EXPECT_EQ(f.C().GlowFinal, 0);
    EXPECT_FALSE(HasLine(f.List(), kNoGlow));
}

TEST(PwrGlow, SwitchOnNeedsARiseByCylinderCount) {
    const struct {
        int Cylinders;
        double Current;
        bool Found;
    } cases[] = {
        {1, 10, true},   {1, 6, false},                                    // above 8 A
        {1, 8.5, true},  {1, 7.5, false},  {6, 45, true}, {6, 35, false},  // above 40 A
        {6, 40.5, true}, {6, 39.5, false}, {4, 60, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Cylinders << " " << k.Current);
        ElectricalScenario s;
        s.Diesel = true;
        s.GlowCurrent = k.Current;
        TPwrInputs in;
        in.Fuel = 1;
        in.Cylinders = k.Cylinders;
        TPwrFixture f(s, kRate, ElectricalTimeline(s).Run + 3, in);
        ASSERT_EQ(RunPwrSteps(f.C()), TPwrStop::Done);
        const TPwrContext& c = f.C();
        EXPECT_EQ(c.GlowStart > 0, k.Found);
        EXPECT_EQ(HasLine(f.List(), kNoGlow), !k.Found);
        if (k.Found) {
            EXPECT_NEAR(static_cast<double>(c.GlowStart), f.At(s.Rest), 2);
            EXPECT_NEAR(static_cast<double>(c.GlowLength), f.At(s.GlowTime), 2);
            EXPECT_NEAR(c.GlowRise, k.Current, 1e-6);
            EXPECT_NEAR(c.GlowMean, k.Current, 0.1);
            EXPECT_NEAR(c.GlowFinal, k.Current, 1e-6);
        }
    }
}

TEST(PwrGlow, PlugsStillOnAtCrankingEndBeforeTheRelay) {
    ElectricalScenario s;
    s.Diesel = true;
    s.GlowGap = -0.5;
    TPwrInputs in;
    in.Fuel = 1;
    TPwrFixture f(s, kRate, ElectricalTimeline(s).Run + 3, in);
    ASSERT_EQ(RunPwrSteps(f.C()), TPwrStop::Done);
    const TPwrContext& c = f.C();
    ASSERT_GT(c.RelayLength, 0);
    const std::int64_t end = c.CrankStart - c.RelayLength - f.At(0.25) / 5;
    EXPECT_EQ(c.GlowStart + c.GlowLength, end);
    EXPECT_NEAR(c.GlowFinal, s.GlowCurrent, 1e-6);
    EXPECT_NEAR(c.GlowMean, s.GlowCurrent, 0.01);
}

TEST(PwrResult, CylinderIndex) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {6, 4}, {8, 5}, {12, 5}};
    for (const auto& [cylinders, idx] : cases)
        EXPECT_EQ(PwrCylinderIndex(cylinders), idx) << cylinders;
}

// A context with the starter's results set by hand.
TPwrContext Measured() {
    TPwrContext c;
    c.Te = 20;
    c.Vh = 1600;
    c.Cylinders = 4;
    c.RatedCurrent = 500;
    c.U0 = 12.6;
    c.Discharge = 20;
    c.Soc = 80;
    c.BatteryR = 0.02;
    c.StarterR = 0.03;
    c.Iinr = 300;
    c.Uinr = 9;
    c.Rate = 10000;
    c.Dt = 1e-4;
    c.CrankStart = 20000;
    c.CrankLength = 10000;
    return c;
}

TEST(PwrResult, ColdCrankingCurrentByStandard) {
    const double factors[] = {1, 0.6, 1.07, 1.07, 0.69};
    TPwrContext c = Measured();
    TPwrState en;
    BuildPwrResult(c, "a", en);
    const TBatteryFactors f = BatteryResistanceFactors(c.Discharge, c.Te, true);
    EXPECT_NEAR(en.Results[0].Icc, 4 / (c.BatteryR / f.kT / f.kS), 1e-9);
    for (std::uint8_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(static_cast<int>(k));
        c.Standard = k;
        TPwrState s;
        BuildPwrResult(c, "a", s);
        EXPECT_NEAR(s.Results[0].Icc, factors[k] * en.Results[0].Icc, 1e-9);
    }
    // kS limited to 1..1.35 for the record; kT is 1 near -18 degrees.
    EXPECT_NEAR(BatteryResistanceFactors(0, 20, true).kS, 1, 1e-12);
    EXPECT_NEAR(BatteryResistanceFactors(0, -18, false).kT, 1, 0.01);
    EXPECT_LT(BatteryResistanceFactors(0, 20, false).kS, 1);
}

TEST(PwrResult, RecordFieldsAndTolerances) {
    TPwrContext c = Measured();
    TPwrState s;
    BuildPwrResult(c, "запись.vx4", s);
    ASSERT_EQ(s.Results.size(), 1u);
    const TPwrResult& r = s.Results[0];
    EXPECT_EQ(r.Name, "запись.vx4");
    EXPECT_NEAR(r.StarterRmOuterLow, 7.0 * c.BatteryR / (c.U0 - 7.5) * 1000, 1e-9);
    EXPECT_NEAR(r.StarterRmCapLow, 7.5 * c.BatteryR / (c.U0 - 7.5) * 1000, 1e-9);
    EXPECT_NEAR(r.BatteryRmCap, (c.U0 / 7.5 - 1) * c.StarterR * 1000, 1e-9);
    EXPECT_NEAR(r.UDrop, 3.6, 1e-12);
    EXPECT_NEAR(r.CrankTime, 1.0, 1e-12);
    // The fixed factors of the tolerances: a full battery at 20 degrees reads 12.64187 V,
    // 0.41 V below it is the low end; 0.7 and 0.5 of the rated 500 A; the relay-free
    // inrush of 300 A gives 0.45 and 0.6 V of circuit drop; (12.6 / 7 - 1) x 30 mOhm.
    EXPECT_NEAR(r.U0CapHigh, 12.641872766, 1e-9);
    EXPECT_NEAR(r.U0CapLow, 12.231872766, 1e-9);
    EXPECT_DOUBLE_EQ(r.IccCap, 350);
    EXPECT_DOUBLE_EQ(r.IccOuter, 250);
    EXPECT_NEAR(r.DropCap, 0.45, 1e-12);
    EXPECT_NEAR(r.DropOuter, 0.6, 1e-12);
    EXPECT_NEAR(r.BatteryRmOuter, 24, 1e-9);
    // Petrol, 4 cylinders (idx 3: 70 rpm), 20 degrees: RpmMin and Iest.
    EXPECT_NEAR(r.RpmCap, (1 + 0.025 * 40) * 70, 1e-9);
    const double iest = 1600 * 70 * 8 / 1000.0 * 0.45;  // 403.2 A
    EXPECT_DOUBLE_EQ(r.IMaxCapLow, 270);                // 266.1 to tens
    EXPECT_DOUBLE_EQ(r.IMaxCapHigh, 600);               // 604.8
    EXPECT_DOUBLE_EQ(r.IMaxOuterLow, 200);
    EXPECT_DOUBLE_EQ(r.IMaxOuterHigh, 810);  // 806.4
    // The low end above the expected high end: the high end is 1.5 x the low one.
    EXPECT_NEAR(r.StarterRmCapHigh, 1.5 * r.StarterRmCapLow, 1e-9);
    EXPECT_NEAR(r.StarterRmOuterHigh, 7.0 / (iest / 2.0) * 1000, 1e-9);
    TPwrContext d = c;
    d.BatteryR = 0.01;
    TPwrState t;
    BuildPwrResult(d, "b", t);
    EXPECT_NEAR(t.Results[0].StarterRmCapHigh, 7.5 / (iest / 1.5) * 1000, 1e-9);
    // No charging found: the delay is -1; no circuit phase: no tolerance.
    EXPECT_EQ(r.ChargeDelay, -1);
    EXPECT_TRUE(std::isinf(r.RAltOuter));
    EXPECT_TRUE(std::isinf(r.RAltNorm));
    EXPECT_EQ(r.UTerminal, 0);
    EXPECT_EQ(r.RippleIdle, 0);
    // With a start and a work phase.
    c.ChargeStart = 31000;
    c.DropPhase = 1;
    c.IWork = 20;
    c.DropMinusStarter = 0.1;
    BuildPwrResult(c, "x", s);
    EXPECT_NEAR(s.Results[0].ChargeDelay, 0.1, 1e-12);
    EXPECT_NEAR(s.Results[0].RAltOuter, 30, 1e-12);
    EXPECT_NEAR(s.Results[0].RAltNorm, 25, 1e-12);
    EXPECT_NEAR(s.Results[0].UTerminal, 8.9, 1e-12);
    // A long name is cut at 128 characters, not bytes.
    BuildPwrResult(
        c, std::string(100, 'a') + std::string(60, 'x').replace(0, 60, "ж") + std::string(50, 'b'),
        s);
    EXPECT_EQ(s.Results[0].Name.size(), 100 + 2 + 27u);
}

TEST(PwrResult, ResetKeepsCopiedColumns) {
    TPwrState s;
    s.Valid = true;
    s.Results.resize(1);
    ClearPwrAnalysis(s);
    EXPECT_TRUE(s.Results.empty());
    EXPECT_FALSE(s.Valid);
    s.Results.resize(3);
    s.Results[0].U0 = 1;
    s.Results[1].U0 = 2;
    ClearPwrAnalysis(s);
    ASSERT_EQ(s.Results.size(), 3u);
    EXPECT_EQ(s.Results[0].U0, 0);
    EXPECT_EQ(s.Results[1].U0, 2);
}

TEST(PwrMap, MarkerCellAndGrades) {
    const struct {
        double U0, Rb, Rs;
    } cases[] = {{12.6, 0.02, 0.03}, {12.6, 0.01, 0.03}, {12.0, 0.05, 0.03}, {12.6, 0.005, 0.05}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.U0 << " " << k.Rb << " " << k.Rs);
        TPwrContext c = Measured();
        c.U0 = k.U0;
        c.BatteryR = k.Rb;
        c.StarterR = k.Rs;
        TPwrState s;
        BuildStartMap(c, s);
        ASSERT_TRUE(s.MapValid);
        // Te 20 and Soc 80: the marker cell has R = BatteryR and K = U0.
        EXPECT_EQ(s.MarkerT, 25);
        EXPECT_EQ(s.MarkerJ, 12);
        const double grade =
            std::clamp(std::nearbyint(k.U0 * k.Rs / (k.Rb + k.Rs) - 0.5), 5.0, 9.0);
        EXPECT_EQ(s.Map[25][12], grade);
        for (const auto& row : s.Map)
            for (const std::uint8_t g : row) {
                EXPECT_GE(g, 5);
                EXPECT_LE(g, 9);
            }
        // Colder and flatter batteries do no better.
        EXPECT_LE(s.Map[0][0], s.Map[25][12]);
    }
    // The marker is limited to the map.
    TPwrContext c = Measured();
    c.Te = -30;
    c.Soc = 5;
    TPwrState s;
    BuildStartMap(c, s);
    EXPECT_EQ(s.MarkerT, 0);
    EXPECT_EQ(s.MarkerJ, 0);
}

TEST(PwrMap, DieselRunEndToEnd) {
    ElectricalScenario s;
    s.Diesel = true;
    TPwrInputs in;
    in.Fuel = 1;
    in.Cylinders = 4;
    TPwrFixture f(s, kRate, ElectricalTimeline(s).Period, in);
    ASSERT_EQ(RunPwrSteps(f.C()), TPwrStop::Done);
    EXPECT_TRUE(f.List().Empty()) << f.List().Text();
    TPwrState st;
    BuildPwrResult(f.C(), "diesel", st);
    BuildStartMap(f.C(), st);
    const TPwrResult& r = st.Results[0];
    EXPECT_EQ(r.Fuel, 1);
    EXPECT_NEAR(r.GlowTime, s.GlowTime, 0.001);
    EXPECT_NEAR(r.GlowStartPerPlug, s.GlowCurrent / 4, 1e-6);
    EXPECT_NEAR(r.BatteryRm, s.Rb * 1000, 1e-6);
    EXPECT_NEAR(r.RelayTime, s.RelayTime * 1000 - 5, 0.5);
    EXPECT_GT(r.ChargeDelay, 0);
    EXPECT_LT(r.ChargeDelay, 0.5);
    // Diesel: 12 degrees added to Te; idx 3: 125 rpm.
    EXPECT_NEAR(r.RpmCap, (1 + 0.025 * (20 + 12)) * 125, 1e-9);
}

}  // namespace
}  // namespace vx
