// The electrical analysis' charging step on the generator's doubles and on small fixtures:
// the start by voltage and by current, the end that a recovered dip does not make, the
// ripple track and its frequency resolution, the phases by fuel, the track's cleaning, the
// run-up and load warnings, and the alternator's circuits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/electrical/engine/PwrCalc.h"
#include "analyses/electrical/engine/PwrContext.h"
#include "tests/analyses/electrical/ElectricalFixture.h"

namespace vx {
namespace {

using test::TPwrFixture;

using test::HasLine;
using test::kRate;
using test::TSimPwr;

const std::string kIdleShort = "/!\\ Слишком малая длительность работы двигателя на холостом";
const std::string kNoRunUp = "/!\\ Не обнаружено плавного разгона двигателя";
const std::string kNoLoad = "/!\\ Не обнаружено включение потребителей";
const std::string kShort = "/!\\ Слишком малая длительность зарядки";
const std::string kNoStart = "/!\\ Не удалось найти момент начала зарядки.";

// Battery, starter and charging, as the driver runs them.
void RunAll(TPwrFixture& f) {
    ASSERT_EQ(RunPwrSteps(f.C()), TPwrStop::Done);
}

TEST(PwrCharging, WholeStartWithRunUpAndLoads) {
    const ElectricalScenario s;
    const ElectricalTimes w = ElectricalTimeline(s);
    TPwrInputs in;
    in.ChAltMinus = test::kChAltMinus;
    in.ChAltPlus = test::kChAltPlus;
    TPwrFixture f(s, kRate, w.Period, in);
    RunAll(f);
    const TPwrContext& c = f.C();
    EXPECT_TRUE(f.List().Empty()) << f.List().Text();
    // Started by the voltage within half a second of the engine running.
    EXPECT_GT(c.ChargeStart, f.At(w.Run));
    EXPECT_LT(c.ChargeStart, f.At(w.Run + 0.5));
    EXPECT_NEAR(static_cast<double>(c.ChargeStart + c.ChargeLength), f.At(w.Stop), 0.01 * kRate);
    EXPECT_NEAR(c.ChargeUMax, s.ChargeVoltage, 0.01);
    // 20 kHz: 1024 points, 19.53 Hz apart.
    const double df = kRate / 1024;
    ASSERT_FALSE(c.Track.empty());
    for (const auto& [hz, at] : c.Track) {
        EXPECT_NEAR(std::remainder(hz, df), 0, 1e-9);
        EXPECT_GE(hz, (44 - 3) * df);
        EXPECT_LE(hz, (413 - 3) * df);
    }
    EXPECT_NEAR(c.FIdle, s.IdleRpm * s.RippleHzPerRpm, df);
    EXPECT_NEAR(c.FWork, s.WorkRpm * s.RippleHzPerRpm, 0.06 * s.WorkRpm * s.RippleHzPerRpm);
    ASSERT_EQ(c.Loads.size(), 1u);
    EXPECT_NEAR(static_cast<double>(c.Loads[0].second), f.At(w.Load), 0.06 * kRate);
    // The blocks: idle, before the load and under it, with their voltages and currents.
    EXPECT_GT(c.IdleFirst, f.At(w.Run));
    EXPECT_LT(c.IdleEnd, f.At(w.RunUp));
    EXPECT_GT(c.WorkFirst, f.At(w.Work));
    EXPECT_LT(c.WorkEnd, f.At(w.Load));
    EXPECT_GT(c.LoadFirst, f.At(w.Load));
    EXPECT_LT(c.LoadEnd, f.At(w.RunDown));
    EXPECT_EQ(c.IdleEnd - c.IdleFirst, f.At(0.1));
    EXPECT_NEAR(c.UIdle, s.ChargeVoltage, 0.01);
    EXPECT_NEAR(c.UWork, s.ChargeVoltage, 0.01);
    EXPECT_NEAR(c.ULoad, s.ChargeVoltage - s.LoadDrop + s.LoadRecover, 0.01);
    const double tWork = (static_cast<double>(c.WorkFirst) / kRate) - w.Run;
    EXPECT_NEAR(c.IWork, s.ChargeFloor + s.ChargeCurrent * std::exp(-tWork / s.ChargeTau), 0.05);
    EXPECT_GT(c.IWork, c.ILoad);
    EXPECT_EQ(c.DropPhase, 2);
    const double alt = c.ILoad + 15 + 30 + s.LoadBattery;
    EXPECT_NEAR(c.DropMinusAlt, s.RAltMinus * alt, 0.002);
    EXPECT_NEAR(c.DropPlusAlt, s.RAltPlus * alt, 0.002);
    EXPECT_NEAR(c.RMinusAlt, c.DropMinusAlt / c.ILoad, 1e-12);
}

TEST(PwrCharging, StartFromTheCurrentWhenTheVoltageStaysLow) {
    ElectricalScenario s;
    s.ChargeVoltage = 12.7;  // never above U0 + 0.2
    s.RippleAmp = 0.02;
    const ElectricalTimes w = ElectricalTimeline(s);
    TPwrFixture f(s, kRate, w.Run + 6);
    RunAll(f);
    // The first half second whose mean charging current passes 5 A: at once.
    EXPECT_GT(f.C().ChargeStart, f.At(w.Run));
    EXPECT_LT(f.C().ChargeStart, f.At(w.Run + 0.5));
    EXPECT_FALSE(HasLine(f.List(), kNoStart));

    // Neither voltage nor current: no start, the driver's warning and nothing else.
    s.ChargeCurrent = 0;
    s.ChargeFloor = 0;
    TPwrFixture g(s, kRate, w.Run + 6);
    RunAll(g);
    EXPECT_EQ(g.C().ChargeStart, 0);
    EXPECT_TRUE(HasLine(g.List(), kNoStart));
    EXPECT_FALSE(HasLine(g.List(), kIdleShort));
}

// A context past the starter over a made-up voltage: cranking at 1 s for 0.5 s, charging
// at 14 V from 2 s, then the steps of `tail` (time, voltage) in turn.
struct TVoltageCase {
    std::vector<std::pair<double, double>> Steps;
    double Seconds;
};

void FillVoltage(TPwrContext& c, TResultList& list, const TVoltageCase& v) {
    c.List = &list;
    c.Rate = 10000;
    c.Dt = 1e-4;
    c.N = static_cast<std::int64_t>(v.Seconds * c.Rate);
    c.I.assign(static_cast<std::size_t>(c.N), 0.0);
    c.U.assign(static_cast<std::size_t>(c.N), 12.6);
    c.U0 = 12.6;
    c.CrankStart = 10000;
    c.CrankLength = 5000;
    for (std::int64_t k = 20000; k < c.N; ++k) {
        double u = 14;
        for (const auto& [t, x] : v.Steps)
            if (static_cast<double>(k) / c.Rate >= t) u = x;
        c.U[static_cast<std::size_t>(k)] = u;
    }
}

TEST(PwrCharging, RecoveredDipIsNoEnd) {
    const struct {
        const char* Name;
        TVoltageCase V;
        double End;  // s; 0: none
    } cases[] = {
        {"stop", {{{10, 12.6}}, 14}, 10},
        {"dip recovered by more than half", {{{6, 13.6}, {9, 13.85}}, 14}, 0},
        {"dip recovered, then a stop", {{{6, 13.6}, {9, 13.85}, {11, 12.6}}, 15}, 11},
        // After a recovered dip an end must fall by more than 0.3 V.
        {"dip recovered, then 0.28 V", {{{6, 13.6}, {9, 13.85}, {11, 13.57}}, 15}, 0},
        {"0.28 V at once", {{{6, 13.72}}, 10}, 6},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TPwrContext c;
        TResultList list;
        FillVoltage(c, list, k.V);
        CalcCharging(c);
        // The first half second whose mean passes 12.8 V, read at its middle.
        EXPECT_NEAR(static_cast<double>(c.ChargeStart), 20000 + 5000 * 0.2 / 1.4 - 2500, 1);
        if (k.End == 0) {
            EXPECT_EQ(c.ChargeLength, 0);
        } else {
            EXPECT_NEAR(static_cast<double>(c.ChargeStart + c.ChargeLength), k.End * c.Rate, 2);
        }
    }
}

TEST(PwrCharging, PhasesByFuel) {
    // Idle for 30 points, then 40 at 1.75 x the idle frequency.
    TPwrTrack t;
    for (int i = 0; i < 70; ++i) t.push_back({i < 30 ? 1200.0 : 2100.0, i * 100});
    const TPwrPhases petrol = FindPwrPhases(t, 0), diesel = FindPwrPhases(t, 1);
    EXPECT_DOUBLE_EQ(petrol.FIdle, 1200);
    EXPECT_EQ(petrol.Work.Length(), 0);  // 2 x FIdle needed
    EXPECT_EQ(diesel.Work.First, 30);    // 1.5 x FIdle enough
    EXPECT_EQ(diesel.Work.End, 70);
    EXPECT_DOUBLE_EQ(diesel.FWork, 2100);
    // The first idle point starts a run with its end still 0, which the next one restarts.
    EXPECT_EQ(petrol.Idle.First, 1);
    EXPECT_EQ(petrol.Idle.End, 30);
    // The longest run at speed; the first of equal ones.
    TPwrTrack u;
    for (int i = 0; i < 60; ++i) {
        const bool fast = (i >= 12 && i < 20) || (i >= 25 && i < 33) || (i >= 40 && i < 45);
        u.push_back({fast ? 3000.0 : 1000.0, i});
    }
    const TPwrPhases p = FindPwrPhases(u, 0);
    EXPECT_EQ(p.Work.First, 12);
    EXPECT_EQ(p.Work.End, 20);
    // Ten points are too few.
    EXPECT_EQ(FindPwrPhases(TPwrTrack(10, {1200.0, 0}), 0).FIdle, 0);
}

TEST(PwrCharging, TrackCleaning) {
    const struct {
        const char* Name;
        double Base;
        int At;
        double Value;
        double Expected;
    } cases[] = {
        {"600 Hz below the mean and the start", 2000, 12, 1400, 2000},
        {"9000 Hz above 8000", 4000, 12, 9000, 4000},
        {"400 Hz below stays", 2000, 12, 1600, 1600},
        // Below the start's mean and 500 Hz below the window's (3425 and 3431.25 Hz),
        // inside its 0.8 .. 1.2 band: the first rule alone decides.
        {"525 Hz below the window's mean", 4000, 12, 3400, 4000},
        {"481 Hz below the window's mean stays", 4000, 12, 3450, 3450},
        // The band's top: 1.2 x the window's mean 4112.5 is 4935, of 4125 it is 4950.
        {"inside 1.2 x the window's mean", 4000, 12, 4900, 4900},
        {"above 1.2 x the window's mean", 4000, 12, 5000, 4000},
        // 1.2 x the mean is above 8000: the band ends at 8000.
        {"7900 Hz stays", 7000, 12, 7900, 7900},
        {"8100 Hz above 8000", 7000, 12, 8100, 7000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TPwrTrack t(24, {k.Base, 0});
        t[static_cast<std::size_t>(k.At)].first = k.Value;
        CleanPwrTrack(t);
        EXPECT_DOUBLE_EQ(t[static_cast<std::size_t>(k.At)].first, k.Expected);
        for (int i = 0; i < 24; ++i) {
            if (i != k.At) {
                EXPECT_DOUBLE_EQ(t[static_cast<std::size_t>(i)].first, k.Base) << i;
            }
        }
    }
}

TEST(PwrCharging, RunUpOfTwentyFivePointsWarnsTwentySixDoNot) {
    // A work run of exactly 25 and 26 points (0.2 s each) at the held speed.
    for (const int points : {25, 26}) {
        SCOPED_TRACE(points);
        TPwrTrack t;
        for (int i = 0; i < 80; ++i) t.push_back({i >= 40 && i < 40 + points ? 3000.0 : 1200.0, i});
        const TPwrPhases p = FindPwrPhases(t, 0);
        EXPECT_EQ(p.Work.Length(), points);
    }
    // Through the step: with the ramps, a held speed too short for the run-up, or long enough.
    const struct {
        double Work;
        bool Warn;
    } cases[] = {{0.5, true}, {12, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Work);
        ElectricalScenario s;
        s.Work = k.Work;
        s.LoadAt = -1;
        TPwrFixture f(s, kRate, ElectricalTimeline(s).Period);
        RunAll(f);
        EXPECT_EQ(HasLine(f.List(), kNoRunUp), k.Warn) << f.List().Text();
        EXPECT_EQ(HasLine(f.List(), kNoLoad), !k.Warn);
        EXPECT_EQ(f.C().DropPhase, k.Warn ? 0 : 1);
    }
}

TEST(PwrCharging, LoadsWithoutRunUpWarnOnlyOfTheRunUp) {
    ElectricalScenario s;
    s.WorkRpm = 1.2 * s.IdleRpm;  // loads switched on at a speed that is no run-up
    TPwrFixture f(s, kRate, ElectricalTimeline(s).Period);
    RunAll(f);
    EXPECT_TRUE(HasLine(f.List(), kNoRunUp));
    EXPECT_FALSE(HasLine(f.List(), kNoLoad));
    EXPECT_TRUE(f.C().Loads.empty());
}

TEST(PwrCharging, ShortIdleAndShortCharging) {
    ElectricalScenario s;
    s.Idle = 3;
    TPwrFixture f(s, kRate, ElectricalTimeline(s).Period);
    RunAll(f);
    EXPECT_TRUE(HasLine(f.List(), kIdleShort));
    EXPECT_EQ(f.C().IdleFirst, 0);
    EXPECT_EQ(f.C().IdleEnd, 0);
    EXPECT_EQ(f.C().UIdle, 0);

    // Charging for under 2 s: that warning and nothing more.
    ElectricalScenario r;
    r.Idle = 1;
    r.RunUp = 0.1;
    r.Work = 0.1;
    r.RunDown = 0.1;
    r.IdleAfter = 0.1;
    r.LoadAt = -1;
    TPwrFixture g(r, kRate, ElectricalTimeline(r).Period);
    RunAll(g);
    EXPECT_TRUE(HasLine(g.List(), kShort)) << g.List().Text();
    EXPECT_FALSE(HasLine(g.List(), kIdleShort));
    EXPECT_FALSE(HasLine(g.List(), kNoRunUp));
}

TEST(PwrCharging, AlternatorPlusOnTheVoltageChannelIsIgnored) {
    const ElectricalScenario s;
    TPwrInputs in;
    in.ChI = 0;
    in.ChU = 1;
    in.ChAltMinus = test::kChAltMinus;
    in.ChAltPlus = 1;
    TPwrFixture f(s, kRate, ElectricalTimeline(s).Period, in);
    f.Probe(1, test::TProbe::AltPlus);
    RunAll(f);
    EXPECT_GT(f.C().DropMinusAlt, 0);
    EXPECT_EQ(f.C().DropPlusAlt, 0);
    EXPECT_EQ(f.C().RPlusAlt, 0);
}

// The next start of a record that runs on into one is the first 100-ms window after the
// charging began whose starter current enters a pulse by the cranking step's own level,
// 0.35 of the largest 100-ms mean. Glow plugs drawing 0.36 of it ahead of the next start
// are where it begins; at 0.34 only its cranking is. The first start's charging ends where
// its engine stops either way.
TEST(PwrCharging, NextStartIsTheFirstStarterSizedPulseAfterTheCharging) {
    ElectricalScenario s;
    s.Diesel = true;
    const ElectricalTimes w = ElectricalTimeline(s);
    const double seconds = w.Period + w.Run + 3;  // into the next start's charging
    TPwrInputs in;
    in.Fuel = 1;
    TPwrFixture first(s, kRate, seconds, in);
    first.Starter();
    const double mean100 = first.C().Mean100;  // the glow plugs are off while cranking
    ASSERT_GT(mean100, 150);
    const struct {
        double Share;  // of the largest 100-ms mean, the clamp's zero included
        double At;     // where the next start is found
    } cases[] = {{0.34, w.Period + w.Crank}, {0.36, w.Period + s.Rest}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Share);
        ElectricalScenario g = s;
        g.GlowCurrent = k.Share * mean100 - s.ClampZero;
        TPwrFixture f(g, kRate, seconds, in);
        RunAll(f);
        const TPwrContext& c = f.C();
        // The window holding the pulse's first 0.35 / share of 100 ms, a little before it.
        EXPECT_LE(c.NextStart, f.At(k.At));
        EXPECT_GE(c.NextStart, f.At(k.At - 0.1));
        EXPECT_NEAR(static_cast<double>(c.ChargeStart + c.ChargeLength), f.At(w.Stop),
                    0.01 * kRate);
    }
}

// The simulated start recorded on past its stop into the looped scenario's next start
// (petrol every 36.53 s, diesel every 40.53 s with its glow plugs first), at 5, 20 and
// 50 kHz: its charging is the first start's, up to where the engine stops. The reference
// record ends in the rest after the stop with the end search's 2 s behind it: 37 s for
// petrol, 41 s for the diesel, whose engine stops at 37.53 s. The longer records hold the
// same samples up to there, so the end is found on the same sample: the time within one
// sample period, the mean within 1e-4 V, a fiftieth of the probe's code (4.9 mV); one
// sample more or less of charging moves it by about 2e-5 V at 5 kHz.
TEST(PwrCharging, RecordRunningOnIntoTheNextStartKeepsTheFirstCharging) {
    const struct {
        bool Diesel;
        double Reference;
        std::vector<double> Longer;
    } fuels[] = {{false, 37, {40.6, 42, 50, 75}}, {true, 41, {44, 50, 60, 75}}};
    for (const double rate : {5000.0, 20000.0, 50000.0}) {
        for (const auto& fuel : fuels) {
            const auto charging = [&](double seconds) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << seconds << " s"
                                                << (fuel.Diesel ? ", diesel" : ""));
                TSimPwr sim(seconds, fuel.Diesel, rate);
                TPwrRunSettings settings;
                settings.Inputs.Fuel = fuel.Diesel ? 1 : 0;
                TProgressSink progress;
                const TPwrRun run = RunPwr(sim.Snap, settings, progress);
                EXPECT_TRUE(run.Result.State.Valid) << run.Lines.Text();
                EXPECT_FALSE(HasLine(run.Lines, kNoStart)) << run.Lines.Text();
                return run.Result.State.Results.empty() ? TPwrResult{}
                                                        : run.Result.State.Results[0];
            };
            ElectricalScenario s;
            s.Diesel = fuel.Diesel;
            const ElectricalTimes w = ElectricalTimeline(s);
            const TPwrResult ref = charging(fuel.Reference);
            // From just after the engine runs to its stop.
            EXPECT_NEAR(ref.ChargeTime, w.Stop - w.Run - 0.19, 0.01);
            EXPECT_NEAR(ref.ChargeUAvg, 14.12, 0.01);
            for (const double seconds : fuel.Longer) {
                const TPwrResult r = charging(seconds);
                EXPECT_NEAR(r.ChargeTime, ref.ChargeTime, 1 / rate) << seconds;
                EXPECT_NEAR(r.ChargeUAvg, ref.ChargeUAvg, 1e-4) << seconds;
            }
        }
    }
}

// A record that ends before the charging's end (the diesel's engine stops at 37.53 s, and
// the end search needs 2 s of record after it) says so, and its charging chart shows the
// blocks it holds; one that holds the end (41 s) gives the time without the line.
TEST(PwrCharging, ARecordEndingBeforeTheChargingsEndSaysSo) {
    const std::string cut = "/!\\ Запись закончилась раньше окончания зарядки";
    const struct {
        double Seconds;
        bool Cut;
    } cases[] = {{35, true}, {36, true}, {41, false}};
    for (const double rate : {5000.0, 20000.0, 50000.0}) {
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << k.Seconds << " s");
            TSimPwr sim(k.Seconds, true, rate);
            TPwrRunSettings settings;
            settings.Inputs.Fuel = 1;
            TProgressSink progress;
            const TPwrRun run = RunPwr(sim.Snap, settings, progress);
            ASSERT_TRUE(run.Result.State.Valid) << run.Lines.Text();
            EXPECT_EQ(HasLine(run.Lines, cut), k.Cut) << run.Lines.Text();
            EXPECT_EQ(run.Result.State.Results[0].ChargeTime > 0, !k.Cut);
            EXPECT_GT(run.Result.Charge.Idle.Count(), 0u);
            EXPECT_GT(run.Result.State.Results[0].ChargeUAvg, 13.6);
        }
    }
}

TEST(PwrCharging, QuietestBlock) {
    TPwrContext c;
    c.N = 50;
    c.U.assign(50, 0.0);
    for (int k = 0; k < 50; ++k) c.U[static_cast<std::size_t>(k)] = k % 2 ? 1 : -1;
    for (int k = 20; k < 30; ++k) c.U[static_cast<std::size_t>(k)] = 5;  // the calm block
    for (int k = 40; k < 50; ++k) c.U[static_cast<std::size_t>(k)] = 7;  // as calm, later
    std::int64_t first = 0, end = 45;
    EXPECT_DOUBLE_EQ(QuietestBlockMean(c, first, end, 10), 5);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(end, 30);
    // Blocks start below end and may reach past it, not past the record.
    first = 31;
    end = 45;
    EXPECT_DOUBLE_EQ(QuietestBlockMean(c, first, end, 10), 0.8);
    EXPECT_EQ(first, 31);
    first = 45;
    end = 48;
    EXPECT_DOUBLE_EQ(QuietestBlockMean(c, first, end, 10), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 0);
}

}  // namespace
}  // namespace vx
