// The electrical analysis on records written from the physics (ElectricalPhysics.h): a
// record of two starts is rated on the first whole start after which the engine runs,
// whatever the size of the second; an inrush slowed by the armature's inductance is
// measured at its peak; a record without a starter pulse says so instead of blaming the
// clamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/electrical/engine/PwrCalc.h"
#include "analyses/electrical/engine/PwrContext.h"
#include "tests/analyses/electrical/ElectricalFixture.h"
#include "tests/analyses/electrical/ElectricalPhysics.h"

namespace vx {
namespace {

using test::HasLine;
using test::TPhysicsRecord;
using test::TPhysicsStart;

const std::string kCut = "/!\\ Запись закончилась раньше окончания зарядки";

// The steps as the driver runs them over the first `seconds` of the samples.
struct TPhysicsRun {
    TPwrContext C;
    TResultList List;
    TPwrStop Stop = TPwrStop::Done;

    TPhysicsRun(const TValues& i, const TValues& u, double rate, double seconds) {
        SetPwrInputs(C, TPwrInputs{});
        C.Rate = rate;
        C.Dt = 1 / rate;
        C.N = std::min(static_cast<std::int64_t>(std::nearbyint(rate * seconds)),
                       static_cast<std::int64_t>(i.size()));
        C.I.assign(i.begin(), i.begin() + C.N);
        C.U.assign(u.begin(), u.begin() + C.N);
        C.List = &List;
        Stop = RunPwrSteps(C);
    }
    double Seconds(std::int64_t samples) const { return static_cast<double>(samples) / C.Rate; }
};

// The first start's figures: the record of it alone, and a record holding a second start
// 20 s after the first engine stopped, the second 0.9 to 1.5 times as strong, ending 2 s
// after the second's contact, midway through its charging and long after its engine
// stopped, at 20 and 50 kHz (at 50 kHz equal, the strongest, and 1 % stronger at four
// times the noise). The samples before the second start are the same in both, so the
// figures are the same: the cranking and the battery to a sample's worth, the charging
// within one sample and 1e-4 V.
TEST(PwrPhysics, ARecordOfTwoStartsIsRatedOnTheFirst) {
    const TPhysicsStart first;
    const double second = first.At + first.Crank + first.RunFor + 20;
    const struct {
        double Rate, Noise;
        std::vector<double> Scales;
    } cases[] = {
        {20000, 1.5, {0.9, 1.0, 1.01, 1.1, 1.5}}, {50000, 1.5, {1.0, 1.5}}, {50000, 6, {1.01}}};
    for (const auto& k : cases) {
        TPhysicsRecord alone;
        alone.Rate = k.Rate;
        alone.Noise = k.Noise;
        alone.Seconds = second - 0.5;
        TValues i0, u0;
        test::PhysicsArrays(alone, i0, u0);
        const TPhysicsRun ref(i0, u0, k.Rate, alone.Seconds);
        ASSERT_EQ(ref.Stop, TPwrStop::Done) << ref.List.Text();
        const TPwrContext& r = ref.C;
        EXPECT_NEAR(ref.Seconds(r.CrankLength), first.Crank, 0.02);
        EXPECT_NEAR(r.CrankRpm, first.Rpm, 10);
        EXPECT_NEAR(r.BatteryR, 0.008, 0.0005);
        // The end: the greatest fall of the 2-s mean, the polarisation decaying after the stop.
        EXPECT_NEAR(ref.Seconds(r.ChargeStart + r.ChargeLength),
                    first.At + first.Crank + first.RunFor + 0.5, 0.1);
        for (const double scale : k.Scales) {
            TPhysicsRecord two = alone;
            two.Seconds = 55;
            TPhysicsStart s = first;
            s.At = second;
            s.Scale = scale;
            two.Starts.push_back(s);
            TValues i, u;
            test::PhysicsArrays(two, i, u);
            for (const double seconds : {second + 2, second + s.Crank + 6, two.Seconds}) {
                SCOPED_TRACE(testing::Message()
                             << k.Rate << " Hz, noise " << k.Noise << ", second x" << scale << ", "
                             << seconds << " s");
                const TPhysicsRun run(i, u, k.Rate, seconds);
                ASSERT_EQ(run.Stop, TPwrStop::Done) << run.List.Text();
                const TPwrContext& c = run.C;
                EXPECT_NEAR(static_cast<double>(c.CrankStart), static_cast<double>(r.CrankStart),
                            2);
                EXPECT_NEAR(static_cast<double>(c.CrankLength), static_cast<double>(r.CrankLength),
                            0.002 * k.Rate);
                EXPECT_NEAR(c.CrankRpm, r.CrankRpm, 2);
                EXPECT_NEAR(c.BatteryR, r.BatteryR, 1e-5);
                EXPECT_EQ(c.U0, r.U0);
                EXPECT_NEAR(static_cast<double>(c.ChargeLength),
                            static_cast<double>(r.ChargeLength), 1);
                EXPECT_NEAR(c.ChargeUAvg, r.ChargeUAvg, 1e-4);
                EXPECT_FALSE(HasLine(run.List, kCut)) << run.List.Text();
            }
        }
    }
}

// Pulses whose step reaches half the greatest are starts: a first start 0.55 times as
// strong as the second (its stall current 0.49 of the second's) is rated, as the first
// after which the engine runs; at 0.45 (0.40) it is no start, and the second is.
TEST(PwrPhysics, AStartReachesHalfTheGreatestStep) {
    for (const auto& [scale, rated] : {std::pair{0.49, 0}, {0.40, 1}}) {
        SCOPED_TRACE(scale);
        TPhysicsRecord r;
        r.Seconds = 45;
        r.Starts[0].Scale = scale;
        TPhysicsStart s;
        s.At = 34.7;
        r.Starts.push_back(s);
        TValues i, u;
        test::PhysicsArrays(r, i, u);
        const TPhysicsRun run(i, u, r.Rate, r.Seconds);
        ASSERT_EQ(run.Stop, TPwrStop::Done) << run.List.Text();
        EXPECT_NEAR(run.Seconds(run.C.CrankStart), r.Starts[static_cast<std::size_t>(rated)].At,
                    0.01);
    }
}

// A first start that fails (the engine does not run) and a second that runs: the second
// is rated, its cranking and its charging. The same where the first is the stronger.
TEST(PwrPhysics, AFailedFirstStartLeavesTheSecond) {
    for (const double rate : {20000.0, 50000.0}) {
        for (const double firstScale : {1.0, 1.3}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, first x" << firstScale);
            TPhysicsRecord r;
            r.Rate = rate;
            r.Seconds = 30;
            r.Starts[0].Runs = false;
            r.Starts[0].Scale = firstScale;
            TPhysicsStart s;
            s.At = 8;
            s.RunFor = 15;
            r.Starts.push_back(s);
            TValues i, u;
            test::PhysicsArrays(r, i, u);
            const TPhysicsRun run(i, u, rate, r.Seconds);
            ASSERT_EQ(run.Stop, TPwrStop::Done) << run.List.Text();
            const TPwrContext& c = run.C;
            EXPECT_NEAR(run.Seconds(c.CrankStart), s.At, 0.01);
            EXPECT_NEAR(run.Seconds(c.CrankLength), s.Crank, 0.02);
            EXPECT_NEAR(run.Seconds(c.ChargeStart), s.At + s.Crank, 0.6);
            EXPECT_NEAR(c.ChargeUAvg, 14.2, 0.15);
        }
    }
}

// The armature's inductance slows the inrush: about 1 ms to its peak at 10 uH, 10 ms at
// 150 uH. Each is measured at its peak (the battery's voltage there its lowest, the current
// its greatest less the background before the start and the relay's correction), so the
// battery's resistance is its 8 mOhm at every inductance, at 20 and 50 kHz.
TEST(PwrPhysics, ASlowlyRisingInrushIsMeasuredAtItsPeak) {
    for (const double rate : {20000.0, 50000.0}) {
        for (const double henry :
             {10e-6, 30e-6, 35e-6, 40e-6, 45e-6, 50e-6, 60e-6, 100e-6, 150e-6}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << henry * 1e6 << " uH");
            TPhysicsRecord r;
            r.Rate = rate;
            r.Seconds = 8;
            r.Starts[0].InductanceH = henry;
            TValues i, u;
            test::PhysicsArrays(r, i, u);
            // The noiseless peak and the voltage under it.
            TPhysicsRecord quiet = r;
            quiet.Noise = 0;
            TValues qi, qu;
            test::PhysicsArrays(quiet, qi, qu);
            const auto from = static_cast<std::ptrdiff_t>(r.Starts[0].At * rate);
            const auto top = std::max_element(qi.begin() + from, qi.begin() + from + rate / 20);
            const double peak = *top, under = qu[static_cast<std::size_t>(top - qi.begin())];
            const TPhysicsRun run(i, u, rate, r.Seconds);
            ASSERT_EQ(run.Stop, TPwrStop::Done) << run.List.Text();
            const TPwrContext& c = run.C;
            // Within the crest: the samples above 0.95 of the peak, less the background and
            // three quarters of the relay's 25 A, as the step takes them.
            EXPECT_NEAR(c.Uinr, under, 0.07 * (c.U0 - under));
            EXPECT_NEAR(c.Iinr, peak - r.Load - 0.75 * 25, 0.05 * peak);
            EXPECT_NEAR(c.BatteryR, r.Rb, 0.0005);
            EXPECT_NEAR(run.Seconds(c.CrankLength), r.Starts[0].Crank, 0.02);
        }
    }
}

// A pulse too small for a starter blames the clamp only where the battery's voltage fell
// under it as under a starter: by 1 V from its rest at least. Glow plugs of 60 A that take
// 0.9 V give no starter pulse, 1.1 V the clamp's text; a starter read by a clamp at a tenth
// of its current the clamp's text, on a strong battery too (a fall of 1.35 V; the line lies
// between it and the simulator's glow plugs, 0.6 V); the battery at rest, and the simulator's short
// petrol (rest only) and diesel (glow plugs only) records, no starter pulse.
TEST(PwrPhysics, ARecordWithoutAStarterPulseSaysSo) {
    for (const double fall : {0.9, 1.1}) {
        SCOPED_TRACE(fall);
        ElectricalScenario s;
        s.Diesel = true;
        s.GlowCurrent = 60;
        s.Rb = fall / s.GlowCurrent;
        test::TPwrFixture f(s, test::kRate, 4.0);
        f.Starter();
        EXPECT_TRUE(f.C().Failed);
        EXPECT_TRUE(HasLine(f.List(), fall < 1 ? test::kNoPulseLine : test::kTooSmallLine))
            << f.List().Text();
    }
    for (const double rate : {20000.0, 50000.0}) {
        SCOPED_TRACE(rate);
        TPhysicsRecord faulty;
        faulty.Rate = rate;
        faulty.Seconds = 8;
        faulty.ClampGain = 0.1;
        TPhysicsRecord rest = faulty;
        rest.Seconds = 40;
        rest.Starts.clear();
        rest.Noise = 6;  // four times the default: its lowest millisecond stays near the rest
        // The least fall of a starter's: a strong 4-mOhm battery under a small starter's
        // inrush of some 340 A, 1.35 V.
        TPhysicsRecord strong = faulty;
        strong.Rb = 0.004;
        strong.Starts[0].Scale = 0.6;
        for (const auto& [r, line] : {std::pair{&faulty, &test::kTooSmallLine},
                                      {&strong, &test::kTooSmallLine},
                                      {&rest, &test::kNoPulseLine}}) {
            TValues i, u;
            test::PhysicsArrays(*r, i, u);
            const TPhysicsRun run(i, u, rate, r->Seconds);
            EXPECT_TRUE(run.C.Failed);
            EXPECT_TRUE(HasLine(run.List, *line)) << run.List.Text();
        }
    }
    const struct {
        bool Diesel;
        double Seconds;
    } sims[] = {{false, 1}, {false, 1.5}, {true, 1}, {true, 3}, {true, 5}};
    for (const auto& k : sims) {
        SCOPED_TRACE(testing::Message() << k.Seconds << " s" << (k.Diesel ? ", diesel" : ""));
        test::TSimPwr sim(k.Seconds, k.Diesel);
        TPwrRunSettings settings;
        settings.Inputs.Fuel = k.Diesel ? 1 : 0;
        TProgressSink progress;
        const TPwrRun run = RunPwr(sim.Snap, settings, progress);
        EXPECT_FALSE(run.Result.State.Valid);
        EXPECT_TRUE(HasLine(run.Lines, test::kNoPulseLine)) << run.Lines.Text();
        EXPECT_FALSE(HasLine(run.Lines, test::kTooSmallLine)) << run.Lines.Text();
    }
}

}  // namespace
}  // namespace vx
