// The electrical analysis' numbered rules on fixtures small enough that each rule decides
// the result: the ripple track's frequency bin and its lower edge, the idle and medium-speed
// levels of the phases, the first and last compression pulses of the cranking speed and
// the rest voltage's band and the share of the first second it must keep, the glow
// plugs' switch-off, the inrush's limits and the current a break falls from.
// Expected values come from the rules themselves, one case on each side of the threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analyses/electrical/engine/PwrContext.h"
#include "tests/analyses/electrical/ElectricalFixture.h"

namespace vx {
namespace {

using test::kRate;
using test::TPwrFixture;

// A context of n samples at a rate, its lines going to list; I and U zero until filled.
void Bare(TPwrContext& c, TResultList& list, double rate, std::int64_t n) {
    c.List = &list;
    c.Rate = rate;
    c.Dt = 1 / rate;
    c.N = n;
    c.I.assign(static_cast<std::size_t>(n), 0.0);
    c.U.assign(static_cast<std::size_t>(n), 0.0);
}

// ---- The rest voltage: a quarter of the first second kept, else the ripple warning and
// the plain mean ----

TEST(PwrRules, RestVoltageNeedsAQuarterOfTheFirstSecondInsideTheBand) {
    // The first second (20000 samples) starts with `far` samples at the far voltage, the
    // rest at 12.6 V. A far sample more than 0.2 V off the mean of those not dropped goes,
    // and so do the later ones as the mean sinks to 12.6 V; one inside the band keeps the
    // mean where it is and all stay.
    const struct {
        int Far;
        double At;
        bool Warn;
        double U0;
    } cases[] = {
        {14990, 14, false, 12.6},                                     // 25.05 % kept
        {15010, 14, true, (15010 * 14.0 + 4990 * 12.6) / 20000},      // 24.95 %: the plain mean
        {2000, 12.82, false, (2000 * 12.82 + 18000 * 12.6) / 20000},  // 0.198 V off the mean
        {2000, 12.83, false, 12.6},                                   // 0.207 V off
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Far << " at " << k.At);
        TPwrContext c;
        TResultList list;
        Bare(c, list, kRate, 30000);
        c.Te = 20;
        std::fill(c.U.begin(), c.U.end(), 12.6);
        std::fill_n(c.U.begin(), k.Far, k.At);
        CalcBatteryRest(c);
        EXPECT_NEAR(c.U0, k.U0, 1e-9);
        EXPECT_EQ(
            test::HasLine(list, "/!\\ Слишком большие пульсации напряжения АКБ в начале записи"),
            k.Warn)
            << list.Text();
    }
}

// ---- The glow plugs: switched off by a fall of more than a quarter of the rise ----

TEST(PwrRules, GlowPlugsOffByAFallOfMoreThanAQuarterOfTheRise) {
    // At 1 kHz: 40 A from sample 2000, less `fall` from sample 5000 until the cranking at
    // 8000 (relay phase 100 samples). The switch-on is the last sample before the rise
    // (1999), the switch-off the last before the fall (4999). A fall of 10 A or less counts
    // as plugs still on: they end 50 samples (a fifth of 250 ms) before the relay phase
    // and their final current is the mean of the 250 ms before that end.
    const struct {
        double Fall;
        std::int64_t Length;
        double Final;
    } cases[] = {
        {10.5, 4999 - 1999, 10.5},
        {9.5, 8000 - 100 - 50 - 1999, 30.5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Fall);
        TPwrContext c;
        TResultList list;
        Bare(c, list, 1000, 10000);
        c.Fuel = 1;
        c.Cylinders = 4;  // a rise above 24 A
        c.CrankStart = 8000;
        c.RelayLength = 100;
        for (std::size_t i = 0; i < c.I.size(); ++i)
            c.I[i] = i < 2000 ? 0 : i < 5000 ? 40 : i < 8000 ? 40 - k.Fall : 200;
        std::fill(c.U.begin(), c.U.end(), 12.6);
        InitGlowFields(c);
        CalcGlowPlugs(c);
        EXPECT_EQ(c.GlowStart, 1999);
        EXPECT_DOUBLE_EQ(c.GlowRise, 40);
        EXPECT_EQ(c.GlowLength, k.Length);
        EXPECT_NEAR(c.GlowFinal, k.Final, 1e-9);
    }
}

// ---- The ripple frequency: the 6-bin peak less 3 bins, searched from 800 Hz up ----

// A charging battery at 14 V with one ripple tone, as the step after cranking sees it.
// At 5 kHz the transform takes 256 points (200 rounds down to 128, and 5000 / 128 > 30
// doubles it): df = 19.53125 Hz.
constexpr double kRippleRate = 5000;
constexpr double kRippleDf = kRippleRate / 256;

// The charging step alone after a cranking at sample 0 that left the battery at rest
// voltage u0, over 6 s (or the seconds given) of the given voltage and current.
template <typename Volts>
void RunCharging(TPwrContext& c, TResultList& list, double u0, double current, Volts u,
                 double seconds = 6) {
    Bare(c, list, kRippleRate, static_cast<std::int64_t>(seconds * kRippleRate));
    c.U0 = u0;
    c.CrankStart = 0;
    c.CrankLength = 0;
    std::fill(c.I.begin(), c.I.end(), current);
    for (std::int64_t k = 0; k < c.N; ++k) c.U[static_cast<std::size_t>(k)] = u(k);
    InitChargingFields(c);
    CalcCharging(c);
}

TPwrTrack RippleTrackOf(double toneBins) {
    TPwrContext c;
    TResultList list;
    const double f = toneBins * kRippleDf;
    RunCharging(c, list, 12.6, -20, [&](std::int64_t k) {
        return 14 +
               0.05 * std::sin(2 * std::numbers::pi * f * static_cast<double>(k) / kRippleRate);
    });
    return c.Track;
}

TEST(PwrRules, RippleFrequencyIsTheSixBinPeakLessThreeBins) {
    // A tone half-way between bins b and b + 1 has its 6-bin sum over b - 2 .. b + 3 largest
    // (symmetric about the tone): the peak at j = b + 3 reads b x df. Below the search's
    // start Lo = round(800 / df) + 3 = 44 the sums only fall: the peak closes at Lo itself
    // and reads (44 - 3) x df.
    const struct {
        double ToneBins;
        double ExpectedBins;
    } cases[] = {
        {100.5, 100},  // 1963 Hz
        {42.5, 42},    // 830 Hz: peak at j = 45, inside the search
        {38.5, 41},    // 752 Hz: peak at j = 41, below it
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ToneBins);
        const TPwrTrack t = RippleTrackOf(k.ToneBins);
        // Charging from 0.35 s; segments every 0.2 s from 3.35 s while below 4 s.
        ASSERT_EQ(t.size(), 4u);
        for (const auto& [hz, at] : t) EXPECT_DOUBLE_EQ(hz, k.ExpectedBins * kRippleDf) << at;
    }
}

// ---- The start of charging: the 0.5-s mean voltage above min(U0 + 0.2, 13) V, else the
// 0.5-s mean current reversed by more than 5 A ----

TEST(PwrRules, ChargingStartsAboveThirteenVoltsAtMostOrOnAFiveAmpereReversal) {
    // The search starts 0.1 s after the cranking start with the 0.5-s sums; the first one
    // that passes puts the start 0.25 s before its end: sample 500 + 2500 - 1250.
    const struct {
        double U0, U, I;
        std::int64_t Start;
    } cases[] = {
        {12.9, 13.02, 0, 1750},   {12.9, 12.98, 0, 0},    // the level's cap of 13 V
        {12.5, 12.71, 0, 1750},   {12.5, 12.69, 0, 0},    // 0.2 V above the rest voltage
        {12.5, 12.6, -5.1, 1750}, {12.5, 12.6, -4.9, 0},  // the current, clamp zero 0
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.U0 << " " << k.U << " " << k.I);
        TPwrContext c;
        TResultList list;
        RunCharging(c, list, k.U0, k.I, [&](std::int64_t) { return k.U; });
        EXPECT_EQ(c.ChargeStart, k.Start);
    }
}

TEST(PwrRules, ChargingEndsWhereTheTwoSecondMeanFallsByMoreThanAQuarterVolt) {
    // 14 V from the start (charging from sample 1750), falling by `drop` for good at sample
    // 15000: the 2-s mean after sample 14999 is `drop` below the one before it.
    const struct {
        double Drop;
        std::int64_t Length;
    } cases[] = {{0.26, 14999 - 1750}, {0.24, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Drop);
        TPwrContext c;
        TResultList list;
        RunCharging(c, list, 12.6, -20,
                    [&](std::int64_t i) { return i < 15000 ? 14 : 14 - k.Drop; });
        ASSERT_EQ(c.ChargeStart, 1750);
        EXPECT_EQ(c.ChargeLength, k.Length);
    }
}

TEST(PwrRules, ChargingEndAfterADroppedOneNeedsAFallOfMoreThanThreeTenthsOfAVolt) {
    // 10 s at 14 V: a dip of 2.6 V over samples 12000..12999 lowers the 2-s mean by 0.26 V,
    // a fall taken as the end and dropped as the mean rises back by all of it. The fall
    // for good by `drop` at sample 30000 must then pass 0.3 V, not 0.25 V.
    const struct {
        double Drop;
        std::int64_t Length;
    } cases[] = {{0.32, 29999 - 1750}, {0.28, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Drop);
        TPwrContext c;
        TResultList list;
        RunCharging(
            c, list, 12.6, -20,
            [&](std::int64_t i) {
                return i >= 12000 && i < 13000 ? 14 - 2.6 : i < 30000 ? 14 : 14 - k.Drop;
            },
            10);
        ASSERT_EQ(c.ChargeStart, 1750);
        EXPECT_EQ(c.ChargeLength, k.Length);
    }
}

// ---- The phases: idle up to 1.25 x the idle frequency, medium speed from 2 x (petrol)
// or 1.5 x (diesel) ----

// Ten points at 1000 Hz (the idle frequency), ten at `middle`, ten at `fast`.
TPwrTrack Phases(double middle, double fast) {
    TPwrTrack t;
    for (int i = 0; i < 30; ++i) t.push_back({i < 10 ? 1000.0 : i < 20 ? middle : fast, i * 1000});
    return t;
}

TEST(PwrRules, IdleRunHoldsThePointsUpToAQuarterAboveTheIdleFrequency) {
    // The first idle point starts a run whose end is still 0; the next one starts it anew
    // at index 1. The middle points join it up to 1250 Hz.
    const struct {
        double Middle;
        std::int64_t End;
    } cases[] = {{1250, 20}, {1260, 10}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Middle);
        const TPwrPhases p = FindPwrPhases(Phases(k.Middle, 3000), 0);
        EXPECT_DOUBLE_EQ(p.FIdle, 1000);
        EXPECT_EQ(p.Idle.First, 1);
        EXPECT_EQ(p.Idle.End, k.End);
    }
}

TEST(PwrRules, MediumSpeedFromTwiceTheIdleFrequencyOrOneAndAHalfForADiesel) {
    const struct {
        std::uint8_t Fuel;
        double Fast;
        std::int64_t First, End;  // the work run; empty: none
    } cases[] = {
        {0, 2000, 20, 30},
        {0, 1990, 0, 0},  // petrol
        {1, 1500, 20, 30},
        {1, 1490, 0, 0},  // diesel
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << int{k.Fuel} << " " << k.Fast);
        const TPwrPhases p = FindPwrPhases(Phases(1000, k.Fast), k.Fuel);
        EXPECT_EQ(p.Work.First, k.First);
        EXPECT_EQ(p.Work.End, k.End);
        EXPECT_DOUBLE_EQ(p.FWork, k.End > 0 ? k.Fast : 0);
    }
}

// The charging ripple at 50.5 bins for `idle` track segments, then at 120.5 bins (over
// twice the idle frequency) for `work` segments, one every 0.2 s from 3.35 s; the record
// ends 2 s after the last one's start plus 0.1 s. `extra` volts by sample are added.
template <typename Extra>
void RunPhases(TPwrContext& c, TResultList& list, int idle, int work, Extra extra) {
    const auto change = static_cast<std::int64_t>((3.35 + 0.2 * idle - 0.1) * kRippleRate);
    RunCharging(
        c, list, 12.6, -20,
        [&](std::int64_t i) {
            const double t = static_cast<double>(i) / kRippleRate;
            const double f = (i < change ? 50.5 : 120.5) * kRippleDf;
            return 14 + 0.05 * std::sin(2 * std::numbers::pi * f * t) + extra(i);
        },
        5.25 + 0.2 * (idle + work));
}

TEST(PwrRules, IdleAndMediumSpeedCountOverTwentyFivePointsOfTheTrack) {
    // The idle run starts at the second point, and the last three before the change read
    // between the two tones: 30 idle segments make a run of 26 points.
    const struct {
        int Idle, Work;
        std::int64_t IdleLength, WorkLength;
    } cases[] = {{30, 25, 26, 25}, {29, 26, 25, 26}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Idle << " " << k.Work);
        TPwrContext c;
        TResultList list;
        RunPhases(c, list, k.Idle, k.Work, [](std::int64_t) { return 0.0; });
        const TPwrPhases p = FindPwrPhases(c.Track, 0);
        ASSERT_EQ(p.Idle.Length(), k.IdleLength);
        ASSERT_EQ(p.Work.Length(), k.WorkLength);
        EXPECT_EQ(test::HasLine(
                      list, "/!\\ Слишком малая длительность работы двигателя на холостом ходу."),
                  k.IdleLength <= 25)
            << list.Text();
        EXPECT_EQ(test::HasLine(list, "/!\\ Не обнаружено плавного разгона двигателя"),
                  k.WorkLength <= 25)
            << list.Text();
    }
}

TEST(PwrRules, LoadSwitchOnFallsByMoreThanThreeTimesTheRiseBeforeIt) {
    // At medium speed, 4 s after its first segment: the voltage rises by 0.1 V, falls by
    // `fall` 60 ms later and recovers by 0.2 V 50 ms after that. The 50-ms means' step down
    // counts as a load switched on when it passes 3 x the 0.1-V rise within 0.1 s before.
    constexpr int kIdle = 27, kWork = 30;
    const auto at = static_cast<std::int64_t>((3.35 + 0.2 * kIdle + 4) * kRippleRate);
    const std::int64_t W50 = 250;
    const struct {
        double Fall;
        std::size_t Loads;
    } cases[] = {{0.305, 1}, {0.295, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Fall);
        TPwrContext c;
        TResultList list;
        RunPhases(c, list, kIdle, kWork, [&](std::int64_t i) {
            return (i >= at - 300 ? 0.1 : 0.0) - (i >= at ? k.Fall : 0.0) +
                   (i >= at + W50 ? 0.2 : 0.0);
        });
        ASSERT_EQ(c.ChargeLength, 0);
        ASSERT_EQ(c.Loads.size(), k.Loads) << list.Text();
        if (k.Loads > 0) {
            EXPECT_LE(std::abs(c.Loads[0].second - at), 2);
            EXPECT_NEAR(c.Loads[0].first, -k.Fall, 1e-3);
        }
    }
}

// ---- The inrush: its limits in A, the flat top, its height against the largest
// 100-ms mean, the clamp's zero ----

// A start drawn by hand at 20 kHz: the clamp reads `zero` at rest for 1.5 s (its first
// `leadLength` samples `lead` A higher), then an inrush of 40 samples (2 ms) from sample
// 30000 whose first `flat` samples are at `peak` and the others `below` A lower, then
// `crank` A for a second (with a step to `dipLevel` for `dipLength` samples from `dipAt`
// samples after the inrush, falling to it at `dipRamp` A a sample where that is set, the
// battery's voltage rising by `dipRise` of its share), then `after` A (20 A of charging).
// From sample `glowFrom` to the cranking's end `glow` A more flow (the glow plugs), and
// the `relayLength` samples before the inrush `relay` A more (the pull-in relay), and from
// `bumpAt` samples after the cranking `bump` A instead of `after` for `bumpLength`
// samples, and `earlyDipLength` samples from `earlyDipAt` after the inrush `earlyDipLevel`
// A instead of `crank`. The battery: 12.6 V less `ohm` (10 mOhm) x the current.
struct THandStart {
    double Peak = 400;
    int Flat = 40;
    double Crank = 100;
    double Zero = 0;
    double After = -20;
    std::int64_t DipAt = 0, DipLength = 0;
    double DipLevel = 0;
    double DipRamp = 0;
    double DipRise = 1;
    double Below = 1.2;
    std::int64_t LeadLength = 0;
    double Lead = 0;
    std::int64_t GlowFrom = 0;
    double Glow = 0;
    std::int64_t RelayLength = 0;
    double Relay = 0;
    std::int64_t BumpAt = 0, BumpLength = 0;
    double Bump = 0;
    std::int64_t EarlyDipAt = 0, EarlyDipLength = 0;
    double EarlyDipLevel = 0;
    double Ohm = 0.01;  // the battery's resistance
};
constexpr std::int64_t kInrushAt = 30000;

TPwrContext& RunHandStart(TPwrContext& c, TResultList& list, const THandStart& h) {
    Bare(c, list, kRate, 4 * static_cast<std::int64_t>(kRate));
    for (std::int64_t k = 0; k < c.N; ++k) {
        double i = 0, unseen = 0;
        const std::int64_t dip = k - kInrushAt - h.DipAt,
                           bump = k - kInrushAt - 40 - 20000 - h.BumpAt;
        if (bump >= 0 && bump < h.BumpLength)
            i = h.Bump;
        else if (k >= kInrushAt + 40 + 20000)
            i = h.After;
        else if (dip >= 0 && dip < h.DipLength) {
            i = h.DipRamp > 0
                    ? std::max(h.DipLevel, h.Crank - h.DipRamp * static_cast<double>(dip + 1))
                    : h.DipLevel;
            unseen = (1 - h.DipRise) * (h.Crank - i);
        } else if (k - kInrushAt - h.EarlyDipAt >= 0 &&
                   k - kInrushAt - h.EarlyDipAt < h.EarlyDipLength)
            i = h.EarlyDipLevel;
        else if (k >= kInrushAt + 40)
            i = h.Crank;
        else if (k >= kInrushAt)
            i = k < kInrushAt + h.Flat ? h.Peak : h.Peak - h.Below;
        else if (k >= kInrushAt - h.RelayLength)
            i = h.Relay;
        if (k >= h.GlowFrom && k < kInrushAt + 40 + 20000) i += h.Glow;
        c.I[static_cast<std::size_t>(k)] = i + h.Zero + (k < h.LeadLength ? h.Lead : 0);
        c.U[static_cast<std::size_t>(k)] = 12.6 - h.Ohm * (i + unseen);
    }
    CalcBatteryRest(c);
    InitStarterFields(c);
    CalcStarter(c);
    return c;
}

TEST(PwrRules, InrushLimitsDecideTheirLines) {
    // The largest 100-ms mean holds the inrush and 98 ms of cranking:
    // (40 x peak + 1960 x crank) / 2000 (+ zero), 0.02 x peak + 98 at 100 A.
    const struct {
        const char* Name;
        THandStart Start;
        const char* Line;
        bool Present;
    } cases[] = {
        // Too small for the clamp where the battery falls as under a starter (1.38 V).
        {"69 A is too small",
         {.Peak = 69, .Flat = 40, .Crank = 30, .Ohm = 0.02},
         "(!) Слишком маленькая амплитуда пускового тока.",
         true},
        {"71 A is only small",
         {71, 40, 30, 0},
         "(!) Слишком маленькая амплитуда пускового тока.",
         false},
        {"71 A warns", {71, 40, 30, 0}, "/!\\ Маленькая амплитуда пускового тока.", true},
        {"149 A warns", {149, 40, 30, 0}, "/!\\ Маленькая амплитуда пускового тока.", true},
        {"151 A does not", {151, 40, 30, 0}, "/!\\ Маленькая амплитуда пускового тока.", false},
        // 33 of the 40 inrush samples within 1 A of the peak is over 80 %, 32 is not; the
        // others, 1.2 A below, are not flat.
        {"33 of 40 flat", {400, 33, 100, 0}, "/!\\ Импульсы тока стартера ограничены сверху", true},
        {"32 of 40 flat",
         {400, 32, 100, 0},
         "/!\\ Импульсы тока стартера ограничены сверху",
         false},
        // 5 x (0.02 x 540 + 98) = 544 is above 540; 5 x 109 = 545 below 550.
        {"540 A of 108.8",
         {540, 40, 100, 0},
         "/!\\ Импульсы тока стартера значительно искажены",
         false},
        {"550 A of 109",
         {550, 40, 100, 0},
         "/!\\ Импульсы тока стартера значительно искажены",
         true},
        // The clamp's zero, the mean of the quiet first second.
        {"zero at 19.9 A",
         {400, 40, 100, 19.9},
         "/!\\ Слишком большое смещение нуля токовых клещей",
         false},
        {"zero at 20.1 A",
         {400, 40, 100, 20.1},
         "/!\\ Слишком большое смещение нуля токовых клещей 20 A.",
         true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TPwrContext c;
        TResultList list;
        RunHandStart(c, list, k.Start);
        EXPECT_EQ(test::HasLine(list, k.Line), k.Present) << list.Text();
    }
}

TEST(PwrRules, ClampZeroDropsReadingsOffByMoreThanTheLargerOfFiveAmperesAndTwoPercentOfThePeak) {
    // The first 2000 of the first second's 20000 samples read `lead` A, the rest 0: the
    // mean of all is 0.1 x lead, the lead samples 0.9 x lead off it. Within the band of
    // max(5, 0.02 x peak) they stay and the zero is that mean; beyond it they go one by
    // one as the mean sinks to 0.
    const struct {
        double Peak, Lead, Zero;
    } cases[] = {
        {400, 8.8, 0.88},
        {400, 9.0, 0},  // band 8 A: 7.92 A off, 8.1 A off
        {200, 5.5, 0.55},
        {200, 5.6, 0},  // band 5 A, not 4: 4.95 A off, 5.04 A off
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Peak << " " << k.Lead);
        TPwrContext c;
        TResultList list;
        RunHandStart(c, list, {.Peak = k.Peak, .LeadLength = 2000, .Lead = k.Lead});
        EXPECT_NEAR(c.ClampZero, k.Zero, 1e-9);
    }
}

TEST(PwrRules, InrushIsTheMeanOfTheSamplesAboveNineteenTwentiethsOfItsPeak) {
    // The first 20 inrush samples at 400 A make the largest 1-ms mean 400 A; the other 20
    // count only above 0.95 x 400 = 380 A.
    const struct { double Below, Iinr; } cases[] = {{19, (400 + 381) / 2.0}, {21, 400}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Below);
        TPwrContext c;
        TResultList list;
        RunHandStart(c, list, {.Flat = 20, .Below = k.Below});
        ASSERT_FALSE(c.Failed) << list.Text();
        EXPECT_NEAR(c.Iinr, k.Iinr, 1e-9);
    }
}

TEST(PwrRules, ClosureIsARiseOfMoreThanATenthOfTheInrush) {
    // A 10-ms step of the 100 A cranking 0.25 s after a 400 A inrush: the 5-ms sums either
    // side of its edge differ by its height x 100 samples, which must pass 0.1 x 400 A; the
    // voltage falls with it by `rise` x 10 mOhm, which must pass half of the battery's
    // resistance. The step ends with a fall of `back` A (the rest of the cranking that much
    // higher), which must pass a quarter of the rise to close it.
    const struct {
        double Height;
        std::int32_t Closures;
        double Rise = 1, Back = Height;
    } cases[] = {{41, 1}, {39, 0}, {50, 1, 0.53}, {50, 0, 0.47}, {48, 1, 1, 13}, {48, 0, 1, 11}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Height << " rise " << k.Rise << " back " << k.Back);
        TPwrContext c;
        TResultList list;
        RunHandStart(c, list,
                     {.DipAt = 5000,
                      .DipLength = 200,
                      .DipLevel = 100 + k.Height,
                      .DipRise = k.Rise,
                      .GlowFrom = kInrushAt + 5200,
                      .Glow = k.Height - k.Back});
        ASSERT_FALSE(c.Failed) << list.Text();
        ASSERT_NEAR(c.Iinr, 400, 1e-9);
        EXPECT_EQ(c.Breaks, 0);
        EXPECT_EQ(c.Closures, k.Closures);
    }
}

TEST(PwrRules, InrushOverThreeTimesTheLargestMeanStartsTheCrankingAtItsMiddle) {
    // The step before the inrush is at sample 29999; a 1-ms window first holds only the
    // peak at 30019, whose middle is 30009. 3 x (0.02 x 310 + 98) = 312.6 is above 310;
    // 3 x 104.32 = 312.96 below 316.
    const struct {
        double Peak;
        std::int64_t CrankStart;
    } cases[] = {{310, kInrushAt - 1}, {316, kInrushAt + 9}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Peak);
        TPwrContext c;
        TResultList list;
        RunHandStart(c, list, {k.Peak, 40, 100, 0});
        ASSERT_FALSE(c.Failed) << list.Text();
        EXPECT_EQ(c.CrankStart, k.CrankStart);
    }
}

TEST(PwrRules, RelayScanStopsInItsLastFiveMillisecondsOnHalfTheLargestMean) {
    // Cranking at 200 A after a 400 A inrush, with `glow` A of glow plugs from 1.1 s and a
    // 60 A relay for the last 11 ms before the inrush. The cranking starts at the step
    // (sample 29999): the largest 100-ms mean is 204 + glow. The relay's rise at 29780 makes
    // the largest 5-ms difference at 29779, which becomes the relay start once the
    // difference falls below its half, 51 samples later at 29830. The last 5 ms of the scan
    // begin at 29800: a 5-ms mean after them of glow + 60 A above half the largest mean ends
    // the scan there, before the relay start is taken. 80 + 60 = 140 < 142; 88 + 60 = 148 > 146.
    const struct {
        double Glow;
        std::int64_t RelayStart;
    } cases[] = {{80, 29779}, {88, -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Glow);
        TPwrContext c;
        TResultList list;
        RunHandStart(
            c, list,
            {.Crank = 200, .GlowFrom = 22000, .Glow = k.Glow, .RelayLength = 220, .Relay = 60});
        ASSERT_FALSE(c.Failed) << list.Text();
        ASSERT_EQ(c.CrankStart, kInrushAt - 1);
        ASSERT_NEAR(c.Mean100, 204 + k.Glow, 1e-9);
        EXPECT_EQ(c.RelayStart, k.RelayStart);
    }
}

TEST(PwrRules, CrankingEndsBelowThreeTenthsOfTheLargestMean) {
    // Cranking at 200 A: the largest 100-ms mean is (40 x 400 + 1960 x 200) / 2000 = 204 A,
    // the pulse ends when the 100-ms mean falls below 0.3 x 204 = 61.2 A. After the
    // cranking the current stays at 60 or 62 A to the record's end.
    const struct {
        double After;
        bool End;
    } cases[] = {{60, true}, {62, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.After);
        TPwrContext c;
        TResultList list;
        RunHandStart(c, list, {.Crank = 200, .After = k.After});
        ASSERT_FALSE(c.Failed) << list.Text();
        EXPECT_EQ(c.CrankLength > 0, k.End);
        EXPECT_EQ(test::HasLine(list, "/!\\ Не удалось найти окончание стартерной прокрутки."),
                  !k.End);
    }
}

TEST(PwrRules, CrankingPulseResumesAboveSevenTwentiethsOfTheLargestMean) {
    // Cranking at 200 A (largest 100-ms mean 204 A) ends at sample 50040 into 60 A, below
    // 0.3 x 204 = 61.2 A; 0.1 s later a bump of 0.1 s. A bump whose 100-ms mean passes
    // 0.35 x 204 = 71.4 A is the pulse again, and the end is sought from its own fall at
    // 54040; one below it leaves the end at the cranking's fall, the steepest in the second
    // after the first drop.
    const struct {
        double Bump;
        std::int64_t End;
    } cases[] = {{71, kInrushAt + 40 + 20000}, {72, kInrushAt + 40 + 24000}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Bump);
        TPwrContext c;
        TResultList list;
        RunHandStart(
            c, list,
            {.Crank = 200, .After = 60, .BumpAt = 2000, .BumpLength = 2000, .Bump = k.Bump});
        ASSERT_FALSE(c.Failed) << list.Text();
        ASSERT_GT(c.CrankLength, 0) << list.Text();
        EXPECT_NEAR(static_cast<double>(c.CrankStart + c.CrankLength), static_cast<double>(k.End),
                    20);
    }
}

TEST(PwrRules, BreaksBelowATenthOfTheInrushAndTheirKind) {
    // Cranking at 200 A after a 400 A inrush, no relay: a break needs the current below
    // 0.1 x 400 = 40 A after a fall from above 0.3 x 400 = 120 A. The break state opens
    // 18 samples before the dip and closes 15 before its end, counting the dip's samples
    // below 40 A on the way: dip length - 15. Over 5 ms of them (100 samples) is a long
    // break; else a break within max(5 ms, 5 % of the cranking) of the cranking start is
    // one at the start, a later one a short break.
    const struct {
        const char* Name;
        double Level;
        std::int64_t At, Length;
        std::int32_t Breaks;
        std::uint8_t Kind;
        double Crank = 200, Ramp = 0, Rise = 1;
        bool Glow = Crank < 200;
        double Back = 0;
    } cases[] = {
        {"to 39 A, 110 low samples", 39, 10000, 125, 1, 0},
        {"to 41 A", 41, 10000, 125, 0, 0},
        {"95 low samples", 39, 10000, 110, 1, 1},
        // The cranking starts at the step before the inrush (29999) and lasts about 20040
        // samples: the start's stretch ends near sample 31001.
        {"95 low samples 950 after the inrush", 39, 950, 110, 1, 2},
        {"95 low samples 1050 after the inrush", 39, 1050, 110, 1, 1},
        // The cases below crank at 100 A with 100 A of glow plugs from 0.25 s after the
        // inrush, whose rise closes the break state the inrush's fall opened, and dip to
        // 39 A. A fall of s A a sample makes the 1-ms step s x 20 x 20, the break's opening needs
        // it below -0.05 x 400 x 20 = -400: more than 1 A a sample. 161 A take about 160
        // samples; 200 low ones after that make a long break.
        {"falling 1.0625 A a sample", -61, 10000, 360, 1, 0, 100, 1.0625},
        {"falling 0.9375 A a sample", -61, 10000, 380, 0, 0, 100, 0.9375},
        // The battery's rise over the step must pass half of 10 mOhm x the step.
        {"voltage rising 0.53 of the drop", -61, 10000, 125, 1, 0, 100, 0, 0.53},
        {"voltage rising 0.47 of the drop", -61, 10000, 125, 0, 0, 100, 0, 0.47},
        // A dip coming back by only `back` A (the rest of the cranking that much lower): the
        // state the inrush's fall of 200 A opened closes on a rise of more than its quarter.
        {"back by 52 A", 39, 10000, 125, 1, 0, 200, 0, 1, false, 52},
        {"back by 48 A", 39, 10000, 125, 0, 0, 200, 0, 1, false, 48},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TPwrContext c;
        TResultList list;
        RunHandStart(c, list,
                     {.Crank = k.Crank,
                      .DipAt = k.At,
                      .DipLength = k.Length,
                      .DipLevel = k.Level,
                      .DipRamp = k.Ramp,
                      .DipRise = k.Rise,
                      .GlowFrom = k.Back > 0 ? kInrushAt + k.At + k.Length
                                  : k.Glow   ? kInrushAt + 5000
                                             : 0,
                      .Glow = k.Back > 0 ? k.Back - (k.Crank - k.Level)
                              : k.Glow   ? 100.0
                                         : 0.0});
        ASSERT_FALSE(c.Failed) << list.Text();
        EXPECT_EQ(c.Breaks, k.Breaks);
        EXPECT_EQ(c.BreakKind, k.Kind);
    }
}

TEST(PwrRules, ABreakFallsFromAboveThreeTenthsOfTheInrush) {
    // A 400 A inrush, no relay, no background current, the clamp's zero at 0: a break is a
    // fall from a 1-ms sum (20 samples) above 0.3 x 400 x 20 = 2400. The inrush's fall opens
    // the break state with its own sum of 8000 before it; a dip to 45 A (not below a tenth
    // of the inrush) 0.25 s later comes back by more than a quarter of that fall and closes
    // the state without a break. Then a dip to 39 A falls from 20 x the cranking current:
    // 2420 at 121 A, 2400 (not above) at 120 A, 2380 at 119 A.
    const struct {
        double Crank;
        std::int32_t Breaks;
    } cases[] = {{121, 1}, {120, 0}, {119, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Crank);
        TPwrContext c;
        TResultList list;
        RunHandStart(c, list,
                     {.Crank = k.Crank,
                      .DipAt = 10000,
                      .DipLength = 125,
                      .DipLevel = 39,
                      .EarlyDipAt = 5000,
                      .EarlyDipLength = 200,
                      .EarlyDipLevel = 45});
        ASSERT_FALSE(c.Failed) << list.Text();
        ASSERT_NEAR(c.Iinr, 400, 1e-9);
        ASSERT_GT(c.CrankStart + c.CrankLength, kInrushAt + 10125);
        EXPECT_EQ(c.Breaks, k.Breaks);
    }
}

// ---- The cranking speed: a weak first pulse is skipped, a weak last one dropped ----

// The standard start without relay and without the generator's own compression ripple,
// cranking for 1.3 s; compression pulses of the current (raised cosines 60 ms wide) are
// laid on the clamp's reading at the given times after the cranking start with the given
// heights. Pulses are at least 130 ms apart, so the 200-ms mean around each peak holds no
// other pulse and each pulse's detector peak is its height times the same factor.
struct TCrankRun {
    double Rpm, Mean100;
};
TCrankRun CrankRunOf(const std::vector<std::pair<double, double>>& pulses, double cranking = 1.3) {
    ElectricalScenario s;
    s.RelayTime = 0;
    s.PulseAmp = 0;
    s.Cranking = cranking;
    const ElectricalTimes w = ElectricalTimeline(s);
    TPwrFixture f(s, kRate, w.Run + 3);
    TValues& i = f.C().I;
    for (const auto& [at, height] : pulses) {
        const double centre = w.Crank + at;
        for (std::int64_t k = f.At(centre - 0.03); k <= f.At(centre + 0.03); ++k) {
            const double x = static_cast<double>(k) / kRate - centre;
            i[static_cast<std::size_t>(k)] +=
                height * 0.5 * (1 + std::cos(2 * std::numbers::pi * x / 0.06));
        }
    }
    f.Starter();
    EXPECT_FALSE(f.C().Failed) << f.List().Text();
    EXPECT_EQ(f.C().Breaks, 0);
    EXPECT_EQ(f.C().Closures, 0);
    return {f.C().CrankRpm, f.C().Mean100};
}
double CrankRpmOf(const std::vector<std::pair<double, double>>& pulses, double cranking = 1.3) {
    return CrankRunOf(pulses, cranking).Rpm;
}

TEST(PwrRules, WeakFirstAndLastCompressionPulsesLeaveTheSpeed) {
    // Six pulses: the first 160 ms before the second, then 140 ms apart, the last 130 ms
    // after the fifth. The mean of the middle four peaks is that of 100 A; the first
    // counts above a quarter of it, the last above max(0.25, min(0.33, 0.5 x the fifth's
    // share)) = 0.33 of it. Speed = 120 / (mean period x 4 cylinders). A fifth at 50 makes
    // the mean 87.5 and the last's bound max(21.875, min(28.875, 25)) = 25.
    const auto train = [](double first, double fifth, double last) {
        return std::vector<std::pair<double, double>>{{0.35, first}, {0.51, 100},   {0.65, 100},
                                                      {0.79, 100},   {0.93, fifth}, {1.06, last}};
    };
    const struct {
        const char* Name;
        double First, Fifth, Last;
        double Period;  // mean counted period, s
    } cases[] = {
        {"first at 24 % skipped", 24, 100, 100, (0.42 + 0.13) / 4},
        {"first at 26 % counted", 26, 100, 100, (0.16 + 0.42 + 0.13) / 5},
        {"last at 32 % dropped", 100, 100, 32, (0.16 + 0.42) / 4},
        {"last at 34 % kept", 100, 100, 34, (0.16 + 0.42 + 0.13) / 5},
        {"last at 24 after a fifth at 50 dropped", 100, 50, 24, (0.16 + 0.42) / 4},
        {"last at 26 after a fifth at 50 kept", 100, 50, 26, (0.16 + 0.42 + 0.13) / 5},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        EXPECT_NEAR(CrankRpmOf(train(k.First, k.Fifth, k.Last)), 120 / (k.Period * 4),
                    0.002 * 120 / (k.Period * 4));
    }
}

TEST(PwrRules, LongestCountedPeriodIsTwelveEleventhsOfASecondPerCylinderWithItsEdgeFactors) {
    // Seven equal pulses from 0.35 s after the cranking start, 0.15 s apart but for period
    // `at`, which lasts `period`. The longest counted period at 4 cylinders is
    // 21818 / 4 = 5454 samples (0.2727 s), times 1.25 and 1.1 for the first two, 0.9 and 0.8
    // for the last two: 0.3409, 0.29995, 0.24545 and 0.21815 s. A longer one is left out.
    const struct {
        std::size_t At;
        double Period;
        bool Counted;
    } cases[] = {
        {0, 0.339, true}, {0, 0.343, false}, {1, 0.298, true}, {1, 0.302, false},
        {2, 0.270, true}, {2, 0.275, false}, {4, 0.243, true}, {4, 0.248, false},
        {5, 0.216, true}, {5, 0.220, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.At << " " << k.Period);
        std::vector<std::pair<double, double>> pulses;
        double t = 0.35;
        for (std::size_t i = 0; i < 7; ++i) {
            pulses.push_back({t, 100});
            t += i == k.At ? k.Period : 0.15;
        }
        const double mean = k.Counted ? (5 * 0.15 + k.Period) / 6 : 0.15;
        EXPECT_NEAR(CrankRpmOf(pulses, 1.7), 120 / (mean * 4), 0.002 * 120 / (mean * 4));
    }
}

TEST(PwrRules, CompressionPulseOpensAboveOneAndSixTenthsPercentOfTheLargestMean) {
    // Seven pulses 130 ms apart, the fourth of `share` x the height whose detector peak,
    // the 50-ms mean less the 200-ms mean (the sums over twice their half-widths, halved),
    // reaches 0.016 x the largest 100-ms mean: 0.5 x (1 + 3 / (5 pi)) - 0.15 = 0.445493 x
    // the height of a raised cosine 60 ms wide. Missed, it leaves a 260-ms period.
    const double mean100 = CrankRunOf({}).Mean100;
    const double level = 0.016 * mean100 / (0.5 * (1 + 3 / (5 * std::numbers::pi)) - 0.15);
    const struct {
        double Share, Period;
    } cases[] = {{1.02, 0.13},    {0.98, 0.78 / 5}, {0.9, 0.78 / 5}, {0.8, 0.78 / 5},
                 {0.7, 0.78 / 5}, {0.6, 0.78 / 5},  {0.5, 0.78 / 5}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Share);
        std::vector<std::pair<double, double>> pulses;
        for (int i = 0; i < 7; ++i)
            pulses.push_back({0.35 + 0.13 * i, i == 3 ? k.Share * level : 100});
        EXPECT_NEAR(CrankRpmOf(pulses, 1.6), 120 / (k.Period * 4), 0.002 * 120 / (k.Period * 4));
    }
}

TEST(PwrRules, CompressionPulseClosesBelowEightTenthsOfAPercentOfTheLargestMean) {
    // Seven pulses 200 ms apart; the third is two raised cosines 60 ms wide whose centres
    // are 60 ms apart, of height A. Midway between them the 50-ms mean is
    // (0.5 - 0.3 / pi) A and the 200-ms mean 0.3 A: the detector's valley is
    // (0.2 - 0.3 / pi) A, its two peaks near 0.296 A, 60 ms apart, above 0.016 x the
    // largest mean. A valley below 0.008 x the largest mean closes the first peak and the
    // two count as pulses 60 ms apart, a period too short to count, so the periods either
    // side shrink by 30 ms each; above it the pair is one pulse and every period is 200 ms.
    const double mean100 = CrankRunOf({}).Mean100;
    const double level = 0.008 * mean100 / (0.2 - 0.3 / std::numbers::pi);
    const struct { double Share, Period; } cases[] = {{0.97, (1.2 - 0.06) / 6}, {1.03, 0.2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Share);
        std::vector<std::pair<double, double>> pulses;
        for (int i = 0; i < 7; ++i) {
            const double at = 0.35 + 0.2 * i;
            if (i != 2) {
                pulses.push_back({at, 100});
                continue;
            }
            pulses.push_back({at - 0.03, k.Share * level});
            pulses.push_back({at + 0.03, k.Share * level});
        }
        EXPECT_NEAR(CrankRpmOf(pulses, 1.9), 120 / (k.Period * 4), 0.005 * 120 / (k.Period * 4));
    }
}

}  // namespace
}  // namespace vx
