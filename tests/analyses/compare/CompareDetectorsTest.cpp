// The cylinder comparison's detectors on the simulator's signals of each type, with the
// values those plant: events recovered, repairs, the spacing checks, failures and the
// mends (low rates, tiny cylinder counts, wild gaps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/cylinder/compare/engine/CmpEventRepair.h"
#include "sim/CompareSignals.h"
#include "sim/Generators.h"

namespace vx {
namespace {

CmpRun RunOf(const CmpSimRecord& r, double rate, int cylinders) {
    CmpRun run;
    run.Signal = r.Signal;
    run.Sync = r.Sync;
    run.Rate = rate;
    run.N = cylinders;
    return run;
}

// Value `field` of every event of `width` values.
std::vector<double> Field(const std::vector<double>& v, int width, int field) {
    std::vector<double> out;
    for (std::size_t i = static_cast<std::size_t>(field); i < v.size();
         i += static_cast<std::size_t>(width))
        out.push_back(v[i]);
    return out;
}

// The detector's events against the planted ones, value by value (the first `count` events).
void ExpectNear(const std::vector<double>& found, const std::vector<double>& planted, int width,
                int field, double tolerance, std::size_t count) {
    const auto f = Field(found, width, field), p = Field(planted, width, field);
    ASSERT_GE(f.size(), count);
    ASSERT_GE(p.size(), count);
    for (std::size_t k = 0; k < count; ++k)
        EXPECT_NEAR(f[k], p[k], tolerance) << "event " << k << " value " << field;
}

void ExpectCycles(const CmpRun& run, int width, int offset) {
    const std::size_t events = run.Events.size() / static_cast<std::size_t>(width);
    ASSERT_EQ(run.CycleStart.size(), events / static_cast<std::size_t>(run.N) - 1);
    for (std::size_t k = 0; k < run.CycleStart.size(); ++k) {
        const double start = run.Events[k * static_cast<std::size_t>(run.N * width) +
                                        static_cast<std::size_t>(offset)];
        const double next = run.Events[(k + 1) * static_cast<std::size_t>(run.N * width) +
                                       static_cast<std::size_t>(offset)];
        EXPECT_EQ(run.CycleStart[k], start);
        EXPECT_EQ(run.CycleLength[k], next - start);
    }
}

constexpr double kRate = 10000;

// ---- intake ----

TEST(CompareIntake, EventsAreTheRisingCrossingsAndStopAtAnIntervalOutOfStep) {
    const struct {
        const char* Name;
        int LongPeriod;
        int LowPeak;
        std::size_t Events;  // 0: every planted crossing but possibly the last
    } cases[] = {
        {"all equal", -1, -1, 0},
        {"interval 8 is 1.4 times the others", 8, -1, 9},
        {"interval 13 is 1.4 times the others", 13, -1, 14},
        {"peak 10 too low: the interval over it is double", -1, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        IntakeVacuum v;
        v.LongPeriod = c.LongPeriod;
        v.LowPeak = c.LowPeak;
        v.LowPeakScale = 0.2;
        const CmpEngine e;
        const CmpSimRecord r = MakeCmpIntake(e, v, kRate, 1.5);
        CmpRun run = RunOf(r, kRate, 4);
        DetectIntakePulses(run);
        if (c.Events == 0) {
            ASSERT_GE(run.Events.size() + 1, r.Planted.size());
            ExpectNear(run.Events, r.Planted, 1, 0, 1, run.Events.size());
        } else {
            ASSERT_EQ(run.Events.size(), c.Events);
            if (c.LowPeak < 0) ExpectNear(run.Events, r.Planted, 1, 0, 1, c.Events);
        }
        ExpectCycles(run, 1, 0);
    }
}

TEST(CompareIntake, AShortSpuriousPulseIsIgnored) {
    const CmpEngine e;
    CmpSimRecord r = MakeCmpIntake(e, IntakeVacuum{}, kRate, 1);
    // 2 ms above zero in the middle of a negative half (L = 3 ms).
    const std::size_t at = static_cast<std::size_t>(r.Planted[5]) + 250;
    for (std::size_t i = at; i < at + 20; ++i) r.Signal[i] = 1;
    CmpRun run = RunOf(r, kRate, 4);
    DetectIntakePulses(run);
    ASSERT_GE(run.Events.size() + 1, r.Planted.size());
    ExpectNear(run.Events, r.Planted, 1, 0, 1, run.Events.size());
}

// ---- injectors ----

TEST(CompareInjectors, OpeningsAndClosingsLieWithinOneSampleOfThePlantedOnes) {
    const struct {
        const char* Name;
        int Cylinders;
        double Rpm;
        int Missing;
    } cases[] = {
        {"4 cylinders", 4, 800, -1},
        {"4 cylinders, injection 6 missing", 4, 800, 6},
        {"2 cylinders", 2, 800, -1},
        {"2 cylinders, injection 3 missing", 2, 1200, 3},
        {"6 cylinders, injection 1 missing", 6, 800, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CmpEngine e;
        e.Cylinders = c.Cylinders;
        e.Rpm = c.Rpm;
        CmpInjectors p;
        p.Missing = c.Missing;
        const CmpSimRecord r = MakeCmpInjectors(e, p, kRate, 1.2);
        CmpRun run = RunOf(r, kRate, c.Cylinders);
        DetectInjectorPulses(run);
        ASSERT_FALSE(run.Events.empty());
        // Every pair but the last (which the repair never copies).
        ASSERT_GE(run.Events.size() + 4, r.Planted.size());
        const std::size_t pairs = run.Events.size() / 2;
        ExpectNear(run.Events, r.Planted, 2, 0, 1, pairs);
        ExpectNear(run.Events, r.Planted, 2, 1, 1, pairs);
        if (c.Missing >= 0) {
            const auto k = static_cast<std::size_t>(c.Missing);
            EXPECT_EQ(run.Events[2 * k], run.Events[2 * k + 1]) << "a zero-length pulse";
        }
        // The switched injector's own voltage: the battery while closed, 0 V while open.
        EXPECT_TRUE(run.Converted);
        EXPECT_EQ(run.ConvertSlope, c.Cylinders);
        EXPECT_NEAR(run.ConvertOffset, (1 - c.Cylinders) * p.Battery, 1e-9);
        EXPECT_NEAR(run.Signal[static_cast<std::size_t>(run.Events[0]) + 2], 0, 1e-9);
        EXPECT_NEAR(run.Signal[static_cast<std::size_t>(run.Events[1]) + 2], p.Battery, 1e-9);
        ExpectCycles(run, 2, 1);
    }
}

TEST(CompareInjectors, ABatteryOfExactly12Or17VoltsIsNoBatteryLevel) {
    const struct {
        double Battery;
        bool Found;
    } cases[] = {{12, false}, {17, false}, {12.2, true}, {16.8, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Battery);
        CmpInjectors p;
        p.Battery = c.Battery;
        const CmpSimRecord r = MakeCmpInjectors(CmpEngine{}, p, kRate, 1);
        CmpRun run = RunOf(r, kRate, 4);
        DetectInjectorPulses(run);
        EXPECT_EQ(!run.Events.empty(), c.Found);
        // A failed run leaves the signal and its conversion alone.
        if (!c.Found) {
            EXPECT_FALSE(run.Converted);
            EXPECT_EQ(run.Signal, r.Signal);
        }
    }
}

// ---- the shared repair ----

TEST(CompareRepair, GapsAreFilledAtTheExpectedSpacingWithinBounds) {
    auto closings = [](std::vector<double> at) {
        std::vector<double> v;
        for (double c : at) {
            v.push_back(c - 10);
            v.push_back(c);
        }
        return v;
    };
    const auto insert = [](std::vector<double>& out, double at) {
        out.push_back(at);
        out.push_back(at);
    };
    const struct {
        const char* Name;
        int N;
        std::vector<double> Closings;
        std::vector<double> Expected;  // closings after the repair
    } cases[] = {
        {"no gap: the last pair is not copied",
         4,
         {0, 100, 200, 300, 400, 500},
         {0, 100, 200, 300, 400}},
        {"one missing", 4, {0, 100, 200, 300, 500, 600, 700}, {0, 100, 200, 300, 400, 500, 600}},
        {"a double first gap leaves the starting span",
         4,
         {0, 200, 300, 400, 500, 600},
         {0, 100, 200, 300, 400, 500}},
        {"one cylinder: the first interval stands", 1, {0, 100, 300, 400}, {0, 100, 200, 300}},
        {"two cylinders: the first interval stands", 2, {0, 100, 300, 400}, {0, 100, 200, 300}},
        // A wild gap would need 999 events: the copy ends there (at most 6N inserted).
        {"a wild gap ends the copy", 4, {0, 100, 200, 300, 100300, 100400}, {0, 100, 200, 300}},
        {"a gap of exactly 6N steps is filled",
         1,
         {0, 100, 200, 900, 1000},
         {0, 100, 200, 300, 400, 500, 600, 700, 800, 900}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> v = closings(c.Closings);
        CmpRepairGaps(v, 2, 1, c.N, insert);
        EXPECT_EQ(Field(v, 2, 1), c.Expected);
    }
}

TEST(CompareRepair, TheFirstIntervalOutOfStepDropsTheEventsAfterIt) {
    const struct {
        const char* Name;
        std::vector<double> At;
        std::size_t Kept;
    } cases[] = {
        {"even", {0, 100, 200, 300, 400, 500, 600}, 7},
        {"1.33 fits", {0, 100, 200, 300, 400, 533, 633}, 7},
        {"1.4 does not", {0, 100, 200, 300, 400, 540, 640}, 5},
        {"0.66 fits", {0, 100, 200, 300, 400, 466, 566}, 7},
        {"0.6 does not", {0, 100, 200, 300, 400, 460, 560}, 5},
        {"N events or fewer are left alone", {0, 100, 400, 410}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> v = c.At;
        CmpTruncateAtMisfit(v, 1, 0, 4);
        EXPECT_EQ(v.size(), c.Kept);
    }
}

// ---- exhaust ----

TEST(CompareExhaust, PeaksAndValleysOfEveryPulse) {
    const CmpSimRecord r = MakeCmpExhaust(CmpEngine{}, CmpExhaust{}, kRate, 1.5);
    CmpRun run = RunOf(r, kRate, 4);
    DetectExhaustPulses(run);
    ASSERT_FALSE(run.Events.empty());
    // The first pulse may begin with its valley: match by the first position.
    std::size_t skip = 0;
    while (skip < r.Planted.size() && r.Planted[skip] + 20 < run.Events[0]) skip += 2;
    const std::vector<double> planted(r.Planted.begin() + static_cast<std::ptrdiff_t>(skip),
                                      r.Planted.end());
    const std::size_t pulses = std::min(run.Events.size(), planted.size()) / 4;
    ASSERT_GE(pulses, 30u);
    ExpectNear(run.Events, planted, 4, 0, 2, pulses);
    ExpectNear(run.Events, planted, 4, 2, 2, pulses);
    ExpectCycles(run, 4, 0);
}

TEST(CompareExhaust, TheScanEndsWhenTheEngineStopsOrAValleyIsOutOfSpacing) {
    const struct {
        const char* Name;
        double Rpm;
        CmpExhaust P;
        double EndsBefore;  // s
    } cases[] = {
        // The engine stops at 1 s and runs again at 1.5 s: nothing after the stop.
        {"engine stop", 800, {.StopAt = 1.0, .RestartAt = 1.5}, 1.0},
        // Slot 20 flat: the valley interval doubles (beyond 2 P at 760 rpm).
        // (The peak after the flat slot is kept; its valley is not.)
        {"doubled valley interval",
         760,
         {.Missing = 20},
         CmpEngine{}.FirstEvent + 21.5 * 120 / 760.0 / 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CmpEngine e;
        e.Rpm = c.Rpm;
        const CmpSimRecord r = MakeCmpExhaust(e, c.P, kRate, 2.5);
        CmpRun run = RunOf(r, kRate, 4);
        DetectExhaustPulses(run);
        ASSERT_FALSE(run.Events.empty());
        double latest = 0;
        for (std::size_t i = 0; i < run.Events.size(); i += 2)
            latest = std::max(latest, run.Events[i]);
        EXPECT_LT(latest, c.EndsBefore * kRate);
        EXPECT_GT(latest, c.EndsBefore * kRate - 0.1 * kRate) << "ends near there";
    }
}

// ---- cranking ----

TEST(CompareCranking, FailuresLeaveTheirTexts) {
    const struct {
        const char* Name;
        double Seconds;
        CmpStarter P;
        const char* Text;
    } cases[] = {
        {"under 0.75 s", 0.74, {}, kCmpNoDataText},
        {"no starter", 4, {.Battery = 12.5, .Cranking = 12.5, .Depth = 0}, kCmpNoStarterStartText},
        {"no rise 0.4 s after the start", 4, {.StopAt = 10}, kCmpNoStarterStopText},
        {"cranking too short", 4, {.StartAt = 0.5, .StopAt = 1.3}, kCmpNoDataText},
        {"no ripple", 4, {.Depth = 0}, kCmpNoRippleText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const CmpSimRecord r = MakeCmpStarter(CmpEngine{}, c.P, kRate, c.Seconds);
        CmpRun run = RunOf(r, kRate, 4);
        DetectCrankingRipple(run);
        EXPECT_TRUE(run.Events.empty());
        EXPECT_EQ(run.FailureText, c.Text);
    }
    EXPECT_EQ(std::string(kCmpNoDataText),
              "Не удалось выполнить анализ.\r\nНедостаточно данных для выполнения анализа.");
}

TEST(CompareCranking, ValleyDepthsFollowTheCompressions) {
    CmpStarter p;
    p.StopAt = 3.5;
    p.HalfDepth = 15;
    p.Missing = 20;
    const CmpSimRecord r = MakeCmpStarter(CmpEngine{}, p, kRate, 4.5);
    CmpRun run = RunOf(r, kRate, 4);
    DetectCrankingRipple(run);
    ASSERT_FALSE(run.Events.empty()) << run.FailureText;
    // Each event to its planted compression by position.
    const auto planted = Field(r.Planted, 2, 0);
    double full = 0;
    int fulls = 0;
    double half = -1, missing = -1;
    for (std::size_t k = 0; k < run.Events.size(); k += 2) {
        const auto near = std::min_element(planted.begin(), planted.end(), [&](double a, double b) {
            return std::fabs(a - run.Events[k]) < std::fabs(b - run.Events[k]);
        });
        ASSERT_NEAR(*near, run.Events[k], 10) << "event " << k / 2;
        const auto j = near - planted.begin();
        if (j == p.HalfDepth)
            half = run.Events[k + 1];
        else if (j == p.Missing)
            missing = run.Events[k + 1];
        else {
            full += run.Events[k + 1];
            ++fulls;
        }
    }
    ASSERT_GT(fulls, 10);
    full /= fulls;
    EXPECT_NEAR(half / full, 0.5, 0.05);
    EXPECT_EQ(missing, 0) << "the missing compression is inserted with depth 0";
    ExpectCycles(run, 2, 0);
}

TEST(CompareCranking, EachStarterRunPairsItsStartWithItsOwnStop) {
    // Two starter runs in one record. After a long crank the battery rests lower, so the
    // deeper run's stop may rise less than the other run's.
    CmpStarter early, late;
    early.StartAt = 0.5;
    early.StopAt = 2.5;
    late.StartAt = 4.0;
    late.StopAt = 6.5;
    const struct {
        const char* Name;
        double EarlyCranking, EarlyRest;  // the cranking level and the rest after it
        double LateCranking, LateRest;
        bool LateRun;  // the later run is the deeper one
    } cases[] = {
        {"the later run deeper, its stop rising less", 10.5, 12.5, 9.5, 11.2, true},
        {"the earlier run deeper, the later stop rising more", 9.5, 11.2, 10.5, 12.5, false},
    };
    const double seconds = 7.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        early.Cranking = c.EarlyCranking;
        late.Battery = c.EarlyRest;
        late.Cranking = c.LateCranking;
        const CmpStarter& deeper = c.LateRun ? late : early;
        const CmpSimRecord planted = MakeCmpStarter(CmpEngine{}, deeper, kRate, seconds);
        CmpSimRecord r = planted;
        for (std::size_t i = 0; i < r.Signal.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            r.Signal[i] = t < early.StopAt   ? CmpStarterVolts(early, 4, t)
                          : t < late.StartAt ? c.EarlyRest
                          : t < late.StopAt  ? CmpStarterVolts(late, 4, t)
                                             : c.LateRest;
        }
        CmpRun run = RunOf(r, kRate, 4);
        DetectCrankingRipple(run);
        ASSERT_FALSE(run.Events.empty()) << run.FailureText;
        // Every event is a compression of the deeper run.
        const auto valleys = Field(planted.Planted, 2, 0);
        for (std::size_t k = 0; k < run.Events.size(); k += 2) {
            EXPECT_GT(run.Events[k], deeper.StartAt * kRate) << "event " << k / 2;
            EXPECT_LT(run.Events[k], deeper.StopAt * kRate) << "event " << k / 2;
            const auto near =
                std::min_element(valleys.begin(), valleys.end(), [&](double a, double b) {
                    return std::fabs(a - run.Events[k]) < std::fabs(b - run.Events[k]);
                });
            EXPECT_NEAR(*near, run.Events[k], 10) << "event " << k / 2;
        }
        ExpectCycles(run, 2, 0);
    }
}

TEST(CompareCranking, AWholeStarterRunWinsOverADeeperOneTheRecordCutsOff) {
    // A whole starter run of 3 s, then a deeper one that the record's end cuts off: the
    // later has no stop, and the whole run is analysed.
    CmpStarter whole, cut;
    whole.StartAt = 0.5;
    whole.StopAt = 3.5;
    cut.StartAt = 5.0;
    cut.StopAt = 100;
    cut.Cranking = 9;
    const double seconds = 7.0;
    const CmpSimRecord planted = MakeCmpStarter(CmpEngine{}, whole, kRate, seconds);
    CmpSimRecord r = planted;
    for (std::size_t i = 0; i < r.Signal.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        r.Signal[i] = t < cut.StartAt ? CmpStarterVolts(whole, 4, t) : CmpStarterVolts(cut, 4, t);
    }
    CmpRun run = RunOf(r, kRate, 4);
    DetectCrankingRipple(run);
    ASSERT_FALSE(run.Events.empty()) << run.FailureText;
    const auto valleys = Field(planted.Planted, 2, 0);
    for (std::size_t k = 0; k < run.Events.size(); k += 2) {
        EXPECT_GT(run.Events[k], whole.StartAt * kRate) << "event " << k / 2;
        EXPECT_LT(run.Events[k], whole.StopAt * kRate) << "event " << k / 2;
    }
    ExpectCycles(run, 2, 0);
}

// The battery while cranking, with the slow random wander of the starter's load beside the
// compressions (a first-order low-pass of white noise, `rms` volts, `tau` seconds): equal
// compressions, none at all (every plug out) and one cylinder dead (every fourth valley
// missing, the place `dead`).
std::vector<double> CrankingWithWander(const CmpStarter& p, int dead, double rms, double tau,
                                       double seconds) {
    const auto n = static_cast<std::size_t>(seconds * kRate);
    std::vector<double> v(n);
    NoiseSource noise(11);
    std::vector<double> wander(n);
    double y = 0, sq = 0;
    const double a = 1 / (tau * kRate);
    for (std::size_t i = 0; i < n; ++i) {
        y += (noise.Gaussian() - y) * a;
        wander[i] = y;
        sq += y * y;
    }
    const double scale = rms / std::sqrt(sq / static_cast<double>(n));
    CmpStarter flat = p;
    flat.Depth = 0;
    const double c = 120 / (p.CrankRpm * 4);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const long long j = std::llround((t - p.StartAt - p.FirstCompression) / c);
        const bool off = dead >= 0 && j >= 0 && j % 4 == dead;
        const bool cranks = t >= p.StartAt && t < p.StopAt;
        v[i] = CmpStarterVolts(off ? flat : p, 4, t) + (cranks ? wander[i] * scale : 0.0);
    }
    return v;
}

TEST(CompareCranking, NoCompressionPulseWhereTheRippleIsNoMoreThanItsWander) {
    CmpStarter p;
    p.StartAt = 0.5;
    p.StopAt = 4.5;
    const double depth = p.Depth;  // a healthy engine's
    const struct {
        const char* Name;
        double Depth;
        int Dead;
        bool Pulses;
    } cases[] = {
        {"equal compressions", depth, -1, true},
        {"one cylinder dead", depth, 2, true},
        {"no compression", 0.0, -1, false},
    };
    // The wander 6 and 12 % of the valley depth.
    for (const double rms : {0.06 * depth, 0.12 * depth}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << ", wander " << rms << " V");
            CmpStarter q = p;
            q.Depth = c.Depth;
            CmpSimRecord r;
            r.Signal = CrankingWithWander(q, c.Dead, rms, 0.015, 5.5);
            CmpRun run = RunOf(r, kRate, 4);
            DetectCrankingRipple(run);
            if (!c.Pulses) {
                EXPECT_TRUE(run.Events.empty());
                EXPECT_EQ(run.FailureText, kCmpNoRippleText);
                continue;
            }
            ASSERT_FALSE(run.Events.empty()) << run.FailureText;
            // The dead place's valleys are the shallowest of every cycle.
            const auto found = Field(run.Events, 2, 1);
            ASSERT_GE(found.size(), 8u);
            if (c.Dead >= 0) {
                int shallow = 0;
                for (const double d : found) shallow += d < c.Depth / 2;
                EXPECT_NEAR(shallow, static_cast<double>(found.size()) / 4, 2);
            } else {
                for (const double d : found) EXPECT_GT(d, c.Depth / 2);
            }
        }
    }
}

// ---- cranking: the ripple's share of the starter's fall ----

// The battery while the starter cranks, from V = E - R I: E the battery's open voltage, R its
// internal resistance with the leads, I the starter's current. The current is a mean, a
// pulse at each compressing cylinder (highest at its compression, gone half a stroke either
// side; Share of the mean from its lowest to its highest) and the friction and pumping of
// every stroke (a sine, Friction of the mean from lowest to highest), with the cranking speed
// wandering and the probe's noise. A cylinder in Dead (its place in the firing order) has no
// compression, its stroke meets only the friction; Swing scales a place's compression,
// Stroke its stroke's time (the crank runs faster through a weak cylinder). After the stop
// the battery rests at RestAfter (its open voltage when below 0).
struct CrankPhysics {
    double E = 12.6;     // V
    double R = 0.012;    // ohm
    double Amps = 150;   // the starter's mean current
    double Share = 0.3;  // the compression's swing against the mean current
    double Friction = 0.08;
    double Rpm = 300;
    double Wander = 0.02;  // the speed's slow swing, a share of Rpm
    double Slowing = 0;    // the speed falls by this share of Rpm over the crank, steadily
    int Cylinders = 4;
    std::vector<int> Dead;
    std::vector<double> Swing, Stroke;  // per place; empty: 1
    double Noise = 0.005;               // V rms
    double StartAt = 0.5, StopAt = 5.0, Seconds = 6.0;
    double RestAfter = -1;
    double LoadWander = 0;  // V rms: the load's slow random wander (a low-pass of 15 ms)
    // The compression pulse's whole width in crank degrees; 0: one stroke. Wider than a
    // stroke (6 and 8 cylinders), neighbouring pulses overlap.
    double PulseDegrees = 0;
    // A starter's inrush: the current's rise at the start above the mean (A), decaying with
    // InrushTau (s) as the armature comes up to speed.
    double Inrush = 0, InrushTau = 0.04;
    // A battery logged every LogMin..LogMax seconds (at random) and interpolated between
    // its readings to the record's rate; 0: every sample read.
    double LogMin = 0, LogMax = 0;
    std::uint64_t Seed = 7;
};

struct CrankRecord {
    std::vector<double> Volts;
    std::vector<double> Compressions;  // sample of every stroke's compression; j at place j % N
};

CrankRecord MakeCrankPhysics(const CrankPhysics& p) {
    CrankRecord r;
    const auto n = static_cast<std::size_t>(p.Seconds * kRate);
    r.Volts.resize(n);
    NoiseSource noise(p.Seed);
    // Of a stroke: the compression pulse, at most two strokes.
    const double width = p.PulseDegrees > 0 ? p.PulseDegrees * p.Cylinders / 720 : 1;
    const auto placeOf = [&](long long j) {
        return static_cast<std::size_t>(((j % p.Cylinders) + p.Cylinders) % p.Cylinders);
    };
    std::vector<double> swing(static_cast<std::size_t>(p.Cylinders), 1);
    std::vector<double> stroke(swing);
    for (std::size_t c = 0; c < swing.size(); ++c) {
        if (c < p.Swing.size()) swing[c] = p.Swing[c];
        if (c < p.Stroke.size()) stroke[c] = p.Stroke[c];
        if (std::find(p.Dead.begin(), p.Dead.end(), static_cast<int>(c)) != p.Dead.end())
            swing[c] = 0;
    }
    // The pulse's mean over the cycle, time-weighted, is taken off, so that the mean current
    // stays Amps.
    double pulseSum = 0, timeSum = 0;
    for (std::size_t c = 0; c < swing.size(); ++c) {
        pulseSum += swing[c] * width / 2 * stroke[c];
        timeSum += stroke[c];
    }
    const double pulseMean = pulseSum / timeSum;
    const double rest = p.RestAfter < 0 ? p.E : p.RestAfter;
    std::vector<double> wander(n, 0);
    if (p.LoadWander > 0) {
        NoiseSource slow(p.Seed + 1);
        double y = 0, sq = 0;
        for (std::size_t i = 0; i < n; ++i) {
            y += (slow.Gaussian() - y) / (0.015 * kRate);
            wander[i] = y;
            sq += y * y;
        }
        for (double& v : wander) v *= p.LoadWander / std::sqrt(sq / static_cast<double>(n));
    }
    double strokes = -0.3;  // strokes turned since the start; a compression at every whole one
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        double amps = 0;
        if (t >= p.StartAt && t < p.StopAt) {
            const double into = (t - p.StartAt) / (p.StopAt - p.StartAt);
            const double rpm = p.Rpm * (1 + p.Wander * std::sin(2 * std::numbers::pi * t / 1.7) +
                                        p.Slowing * (0.5 - into));
            const double before = strokes;
            const long long now = static_cast<long long>(std::floor(strokes));
            strokes +=
                rpm * p.Cylinders / 120 / kRate / stroke[placeOf(now)] * (timeSum / p.Cylinders);
            if (std::floor(strokes) > std::floor(before) && strokes >= 0)
                r.Compressions.push_back(static_cast<double>(i));
            const auto j = static_cast<long long>(std::llround(strokes));
            const double phase = strokes - static_cast<double>(j);  // -0.5 .. 0.5 about j
            double pulse = 0;
            for (long long k = j - 1; k <= j + 1; ++k) {
                const double from = strokes - static_cast<double>(k);
                if (std::fabs(from) < width / 2)
                    pulse +=
                        swing[placeOf(k)] * (1 + std::cos(2 * std::numbers::pi * from / width)) / 2;
            }
            amps = p.Amps * (1 + p.Share * (pulse - pulseMean) +
                             p.Friction / 2 * std::cos(2 * std::numbers::pi * phase)) +
                   p.Inrush * std::exp(-(t - p.StartAt) / p.InrushTau) + wander[i] / p.R;
        }
        r.Volts[i] = (t < p.StopAt ? p.E : rest) - p.R * amps + p.Noise * noise.Gaussian();
    }
    if (p.LogMax > 0) {
        // The logger's readings, joined by straight lines.
        NoiseSource when(p.Seed + 2);
        std::vector<double> logged = r.Volts;
        std::size_t at = 0;
        while (at + 1 < n) {
            const double gap = p.LogMin + (p.LogMax - p.LogMin) * when.Uniform();
            const std::size_t next = std::min(
                n - 1,
                at + std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(gap * kRate))));
            for (std::size_t i = at + 1; i < next; ++i)
                logged[i] = r.Volts[at] + (r.Volts[next] - r.Volts[at]) *
                                              static_cast<double>(i - at) /
                                              static_cast<double>(next - at);
            at = next;
        }
        r.Volts = logged;
    }
    return r;
}

// The mean depth of the detector's valleys per place in the firing order, each valley taken
// to the planted TDC nearest to it.
std::vector<double> DepthPerPlace(const CmpRun& run, const CrankRecord& r, int cylinders) {
    std::vector<double> sum(static_cast<std::size_t>(cylinders), 0), count(sum);
    for (std::size_t k = 0; k + 1 < run.Events.size(); k += 2) {
        const auto near =
            std::min_element(r.Compressions.begin(), r.Compressions.end(), [&](double a, double b) {
                return std::fabs(a - run.Events[k]) < std::fabs(b - run.Events[k]);
            });
        const auto place = static_cast<std::size_t>((near - r.Compressions.begin()) % cylinders);
        sum[place] += run.Events[k + 1];
        count[place] += 1;
    }
    for (std::size_t c = 0; c < sum.size(); ++c) sum[c] /= std::max(count[c], 1.0);
    return sum;
}

TEST(CompareCrankingShare, CompressingEnginesChartWithTheDeadLowest) {
    struct Row {
        const char* Name;
        CrankPhysics P;
        bool Chart;
    };
    std::vector<Row> rows;
    // Every speed and cylinder count, every battery: all compressing, one and two dead.
    // With 6 and 8 cylinders each compression's pulse spans about +-65 degrees about its TDC,
    // more than the 120 and 90 degrees between them, and overlaps its neighbours; per
    // compression the current swings less than on 4 cylinders (6: a pulse of 0.3 of the mean
    // current, 8: of 0.5, whose overlap leaves a swing of about 0.27). Healthy engines read
    // 0.34 (8 and 6 cylinders at 350 rpm) to 0.38 of the fall, with one or two dead up to
    // 0.47.
    for (const int cylinders : {3, 4, 6, 8}) {
        for (const double rpm : {150.0, 250.0, 350.0}) {
            for (const double R : {0.005, 0.012, 0.030}) {
                CrankPhysics p;
                p.Cylinders = cylinders;
                p.Rpm = rpm;
                p.R = R;
                p.Seed = static_cast<std::uint64_t>(cylinders * 1000 + rpm + R * 1e4);
                if (cylinders >= 6) {
                    p.PulseDegrees = 130;
                    p.Share = cylinders == 6 ? 0.3 : 0.5;
                }
                rows.push_back({"all compressing", p, true});
                // A weak battery's deep slow ripple with a dead cylinder at the lowest speed
                // moves the 0.3 s means by more than 0.5 V within the crank, which the
                // starter's search takes for another starter run; and with two of three dead
                // the compressions lie a cycle apart, beyond the detector's valley spacing.
                if (R > 0.02 && rpm < 200) continue;
                CrankPhysics one = p;
                one.Dead = {1};
                rows.push_back({"one dead", one, true});
                if (cylinders == 3) continue;
                CrankPhysics two = p;
                two.Dead = {0, cylinders / 2};
                rows.push_back({"two dead", two, true});
            }
        }
    }
    // A recorded engine cranking at 310 rpm, its battery logged every 5 to 30 ms and joined
    // by straight lines, three cycles analysed, its plugs in.
    CrankPhysics logged;
    logged.Rpm = 310;
    logged.LogMin = 0.005;
    logged.LogMax = 0.030;
    logged.StopAt = 3.4;
    logged.Seconds = 4.4;
    CrankPhysics plugsIn = logged;
    plugsIn.Share = 0.55;
    rows.push_back({"every plug in, logged coarsely", plugsIn, true});
    // The starter's fall is its own R I: neither a starter's inrush (600 A above the mean,
    // gone in 40 ms, which the largest fall of the 0.3 s means holds as 80 A more) nor a
    // battery resting 1.3 V lower after the crank than before it moves the share.
    CrankPhysics inrush;
    inrush.Inrush = 600;
    rows.push_back({"a starter's inrush", inrush, true});
    CrankPhysics restsLower;
    restsLower.RestAfter = restsLower.E - 1.3;
    rows.push_back({"the battery resting 1.3 V lower after", restsLower, true});
    // A weak battery: a large fall and a large ripple.
    CrankPhysics weak;
    weak.E = 12.2;
    weak.R = 0.045;
    weak.Amps = 130;
    weak.Share = 0.25;
    rows.push_back({"a weak battery", weak, true});
    // A diesel: a swing near the mean current itself.
    CrankPhysics diesel;
    diesel.Amps = 250;
    diesel.R = 0.008;
    diesel.Share = 0.8;
    diesel.Rpm = 180;
    rows.push_back({"a diesel", diesel, true});
    CrankPhysics dieselDead = diesel;
    dieselDead.Rpm = 350;
    dieselDead.Dead = {2};
    rows.push_back({"a diesel, one dead", dieselDead, true});

    for (const Row& row : rows) {
        const CrankPhysics& p = row.P;
        SCOPED_TRACE(testing::Message()
                     << row.Name << ", " << p.Cylinders << " cylinders at " << p.Rpm << " rpm, R "
                     << p.R << ", share " << p.Share << ", friction " << p.Friction);
        const CrankRecord r = MakeCrankPhysics(p);
        CmpRun run;
        run.Signal = r.Volts;
        run.Rate = kRate;
        run.N = p.Cylinders;
        DetectCrankingRipple(run);
        if (!row.Chart) {
            EXPECT_TRUE(run.Events.empty());
            EXPECT_EQ(run.FailureText, kCmpNoRippleText);
            continue;
        }
        if (run.Events.empty()) {
            ADD_FAILURE() << run.FailureText;
            continue;
        }
        const std::vector<double> depth = DepthPerPlace(run, r, p.Cylinders);
        double lowestLive = 1e9, highestLive = 0, highestDead = 0;
        for (int c = 0; c < p.Cylinders; ++c) {
            const double d = depth[static_cast<std::size_t>(c)];
            if (std::find(p.Dead.begin(), p.Dead.end(), c) != p.Dead.end()) {
                highestDead = std::max(highestDead, d);
            } else {
                lowestLive = std::min(lowestLive, d);
                highestLive = std::max(highestLive, d);
            }
        }
        // The valley's depth is from the peak before it: after a dead cylinder that peak is
        // lower, so the compressing cylinders are alike within 3 %, within 20 % beside the
        // dead; where the pulses overlap, a cylinder beside the dead one lacks its neighbour's
        // share of the peak, within half. The logger's instants meet each valley a little
        // off: within 10 %.
        const bool overlap = p.PulseDegrees * p.Cylinders > 720;
        const double alike = p.LogMax > 0 ? 0.9 : p.Dead.empty() ? 0.97 : overlap ? 0.5 : 0.8;
        EXPECT_GT(lowestLive, alike * highestLive) << "the compressing cylinders alike";
        if (!p.Dead.empty()) {
            EXPECT_LT(highestDead, 0.6 * lowestLive) << "the dead lowest";
        }
    }
}

// Every number of the cranking ripple's rules with a row a little inside and one a little
// outside it, each from the physics of the case the number stands for.
TEST(CompareCrankingShare, EachNumberOfTheRippleHasARowEitherSide) {
    enum Outcome { Chart, NoStart, NoStop, NoRipple };
    struct Row {
        const char* Name;
        CrankPhysics P;
        Outcome Want;
    };
    std::vector<Row> rows;
    // The starter's start: a fall of the 0.3 s means. R I of 0.52 and 0.48 V, a small engine
    // on a strong battery: both chart, the compressions' ripple following the fall.
    CrankPhysics fall;
    fall.R = 0.52 / fall.Amps;
    rows.push_back({"a starter's fall of 0.52 V", fall, Chart});
    fall.R = 0.48 / fall.Amps;
    rows.push_back({"a starter's fall of 0.48 V", fall, Chart});
    // A load switched on for 4.5 s without a ripple (a fan or heater plugs, 40 A on 12 and 13
    // mOhm): a fall past 0.5 V is read as a starter that turned no compression, the ripple's
    // text; one under it as no starter at all.
    CrankPhysics load;
    load.Amps = 40;
    load.Share = 0;
    load.Friction = 0;
    load.Wander = 0;
    load.R = 0.52 / load.Amps;
    rows.push_back({"a load's fall of 0.52 V", load, NoRipple});
    load.R = 0.48 / load.Amps;
    rows.push_back({"a load's fall of 0.48 V", load, NoStart});
    // Its stop: a rise. After a long crank the battery rests lower than before: from 12.6 V,
    // cranking at 12.0 V, resting at 12.32 and 12.28 V; both chart, the ripple before it.
    CrankPhysics rise;
    rise.R = 0.6 / rise.Amps;
    rise.RestAfter = 12.32;
    rows.push_back({"a rise of 0.32 V at the stop", rise, Chart});
    rise.RestAfter = 12.28;
    rows.push_back({"a rise of 0.28 V at the stop", rise, Chart});
    // Without the ripple (a load of 0.6 V, the battery recovering slowly after it): a rise
    // past 0.3 V is a stop, and the text is the ripple's; one under it is none.
    CrankPhysics recovers = load;
    recovers.R = 0.6 / recovers.Amps;
    recovers.RestAfter = 12.32;
    rows.push_back({"a load's rise of 0.32 V", recovers, NoRipple});
    recovers.RestAfter = 12.28;
    rows.push_back({"a load's rise of 0.28 V", recovers, NoStop});
    // Two weak cylinders in turn (a fifth of the others' swing, that 0.35 of the mean
    // current, enough to read above the share's line), the crank, pushed less by their
    // expansion, taking 1.7 times as long from each of their compressions to the next:
    // the ripple is unlike itself one compression later (likeness 0.46), like itself a cycle
    // later (0.94), and the cycle lag decides.
    CrankPhysics turn;
    turn.Share = 0.35;
    turn.Swing = {1, 0.2, 1, 0.2};
    turn.Stroke = {1, 1.7, 1, 1.7};
    turn.Friction = 0;
    rows.push_back({"two weak cylinders in turn, the cycle lag deciding", turn, Chart});
    // The starter slowing steadily by 30 % over the crank (its battery sagging): a
    // compression later the ripple is still like itself (0.92), a cycle later no longer
    // (0.22), and the compression lag decides.
    CrankPhysics slowing;
    slowing.Slowing = 0.3;
    slowing.Wander = 0;
    rows.push_back({"the starter slowing by 30 %, the compression lag deciding", slowing, Chart});
    // The likeness 0.5: the two weak cylinders in turn with the starter slowing by 18 %
    // (likeness 0.44 a compression and 0.55 a cycle later) and by 21 % (0.44 and 0.45).
    CrankPhysics slower = turn;
    slower.Slowing = 0.18;
    rows.push_back({"weak in turn, slowing by 18 %", slower, Chart});
    // By 21 % the likeness was 0.44 and 0.45, and the weak cylinders' small valleys gave the
    // interval: the text. The interval now comes from the compressions' own valleys alone,
    // and the row charts.
    slower.Slowing = 0.21;
    rows.push_back({"weak in turn, slowing by 21 %", slower, Chart});
    // By 24 % the ripple is like itself 0.43 a compression and 0.39 a cycle later (sought
    // within 15 % of each lag): the text.
    // (The lowest likeness that still charts, on the cranking model's rows, lies between 0.5
    // and 0.6.) Sought within 0.47 of each lag rather than 0.26 it finds a likeness above the
    // line and charts: the lags' spread has its row from above here.
    slower.Slowing = 0.24;
    rows.push_back({"weak in turn, slowing by 24 %", slower, NoRipple});
    // When the lags were searched within 15 % of a compression and of a cycle, and the
    // compression interval was the short one alone (the long more than a fifth longer), the
    // cycle was (1 + r) / 2 times N short intervals: at r = 1.7 the lag searched (9 means a
    // compression, 36 a cycle, 31..41) reached the cycle of 40 means; at r = 2 (8 and 32,
    // 27..37) it did not, and the row gave the text. The interval now comes from the
    // compressions' own valleys, and the row charts.
    CrankPhysics faster = turn;
    faster.Stroke = {1, 2, 1, 2};
    rows.push_back({"weak in turn, the crank twice as long after each", faster, Chart});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const CrankRecord r = MakeCrankPhysics(row.P);
        CmpRun run;
        run.Signal = r.Volts;
        run.Rate = kRate;
        run.N = row.P.Cylinders;
        DetectCrankingRipple(run);
        switch (row.Want) {
            case Chart:
                EXPECT_FALSE(run.Events.empty()) << run.FailureText;
                break;
            case NoStart:
                EXPECT_EQ(run.FailureText, kCmpNoStarterStartText);
                break;
            case NoStop:
                EXPECT_EQ(run.FailureText, kCmpNoStarterStopText);
                break;
            case NoRipple:
                EXPECT_EQ(run.FailureText, kCmpNoRippleText);
                break;
        }
        if (row.Want != Chart) {
            EXPECT_TRUE(run.Events.empty());
        }
    }
}

// ---- rail ----

TEST(CompareRail, PlantedWidthsAndAreasAreRecovered) {
    const double rate = 20000;
    const struct {
        double Depth, Width;
        int Missing;
    } cases[] = {{0.2, 0.002, -1}, {0.1, 0.003, -1}, {0.3, 0.0015, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        CmpRail p;
        p.Depth = c.Depth;
        p.Width = c.Width;
        p.Missing = c.Missing;
        const CmpSimRecord r = MakeCmpRail(CmpEngine{}, p, rate, 1.2);
        CmpRun run = RunOf(r, rate, 4);
        DetectRailPulses(run);
        ASSERT_FALSE(run.Events.empty());
        const std::size_t events = run.Events.size() / 3;
        ASSERT_GE(events + 2, r.Planted.size() / 3);
        ExpectNear(run.Events, r.Planted, 3, 0, 2, events);
        // The width within the short window (B = 10); the area as the difference of the
        // means sees it: the long mean holds the dip too and takes width / A of it.
        ExpectNear(run.Events, r.Planted, 3, 2, 10, events);
        const double A = 562, share = 1 - c.Width * rate / A;
        for (std::size_t k = 0; k < events; ++k)
            if (r.Planted[3 * k + 1] > 0) {
                EXPECT_NEAR(run.Events[3 * k + 1] / (r.Planted[3 * k + 1] * share), 1, 0.07) << k;
            } else {
                EXPECT_EQ(run.Events[3 * k + 1], 0) << k;
            }
        ExpectCycles(run, 3, 0);
    }
}

TEST(CompareRail, ADipCloseAfterAnotherReplacesItOnlyWhenDeeperAndLargeEnough) {
    const double rate = 20000;
    const struct {
        const char* Name;
        double Depth, Width;  // of the dip 4 ms after event 6's
        bool Replaces;
    } cases[] = {
        {"1.5 times deeper, as large", 0.3, 0.0014, true},
        {"1.2 times deeper", 0.24, 0.002, false},
        {"1.5 times deeper, under 0.75 of the area", 0.3, 0.0008, false},
        // The area limit just met and just missed: 1.5 times as deep over 21 and 19 samples
        // gives 0.82 and 0.74 of the area the difference of the means sees.
        {"1.5 times deeper, 0.82 of the area", 0.3, 0.00105, true},
        {"1.5 times deeper, 0.74 of the area", 0.3, 0.00095, false},
        // The depth limit just met and just missed: both dips lie in the other's long
        // window, so each is seen (40 x 0.2 + 28 x D) / 562 shallower; D = 0.246 and 0.241
        // are seen 1.265 and 1.236 times as deep.
        {"seen 1.265 times as deep", 0.246, 0.0014, true},
        {"seen 1.236 times as deep", 0.241, 0.0014, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const CmpEngine e;
        CmpSimRecord r = MakeCmpRail(e, CmpRail{}, rate, 1.2);
        const auto from = static_cast<std::size_t>(std::llround((e.EventTime(6) + 0.004) * rate));
        const auto count = static_cast<std::size_t>(std::llround(c.Width * rate));
        for (std::size_t i = from; i < from + count; ++i) r.Signal[i] -= c.Depth;
        CmpRun run = RunOf(r, rate, 4);
        DetectRailPulses(run);
        ASSERT_GE(run.Events.size(), 3u * 8);
        const double position = run.Events[3 * 6];
        const double extra = static_cast<double>(from) + (static_cast<double>(count) - 1) / 2;
        EXPECT_NEAR(position, c.Replaces ? extra : r.Planted[3 * 6], 2);
        EXPECT_NEAR(run.Events[3 * 7], r.Planted[3 * 7], 2);
    }
}

// ---- primary ----

TEST(ComparePrimary, DwellSparkAndBurnOfEveryCoil) {
    const struct {
        const char* Name;
        int Cylinders;
        int Missing;
    } cases[] = {{"4 coils", 4, -1}, {"coil 7 missing", 4, 7}, {"6 coils, coil 2 missing", 6, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CmpEngine e;
        e.Cylinders = c.Cylinders;
        CmpPrimary p;
        p.Missing = c.Missing;
        const CmpSimRecord r = MakeCmpPrimary(e, p, kRate, 1.2);
        CmpRun run = RunOf(r, kRate, c.Cylinders);
        DetectPrimaryPulses(run);
        ASSERT_FALSE(run.Events.empty());
        const std::size_t events = run.Events.size() / 4;
        ASSERT_GE(events + 3, r.Planted.size() / 4);
        for (int f = 0; f < 3; ++f) ExpectNear(run.Events, r.Planted, 4, f, 1, events);
        ExpectNear(run.Events, r.Planted, 4, 3, 1e-9, events);
        EXPECT_TRUE(run.Converted);
        ExpectCycles(run, 4, 1);
    }
}

// ---- bad input ----

TEST(CompareDetectors, DegenerateSignalsEndWithoutEvents) {
    const struct {
        const char* Name;
        std::vector<double> Signal;
    } cases[] = {
        {"empty", {}},
        {"all zero", std::vector<double>(30000, 0.0)},
        {"constant 14", std::vector<double>(30000, 14.0)},
        {"one sample", {13.0}},
    };
    for (const auto& s : cases)
        for (int type = 1; type <= 6; ++type) {
            SCOPED_TRACE(std::string(s.Name) + " type " + std::to_string(type));
            CmpRun run;
            run.Signal = s.Signal;
            run.Sync.assign(s.Signal.size(), 128);
            run.Rate = kRate;
            DetectCmpEvents(run, type);
            EXPECT_TRUE(run.Events.empty());
            EXPECT_TRUE(run.CycleStart.empty());
            SeekCmpSyncMarks(run);
            EXPECT_TRUE(run.Marks.empty());
        }
}

TEST(CompareDetectors, ALowRateFailsCleanly) {
    // Rates at which windows derived from the rate come out 0 (T div N, S div N, ...).
    const double rates[] = {0.5, 1, 3, 9, 20};
    for (const double rate : rates)
        for (int type = 1; type <= 6; ++type) {
            SCOPED_TRACE("rate " + std::to_string(rate) + " type " + std::to_string(type));
            CmpRun run;
            run.Rate = rate;
            run.N = 12;
            for (int i = 0; i < 400; ++i)
                run.Signal.push_back(14 + 2 * std::sin(i * 0.9) + (i % 7 == 0 ? -10 : 0));
            run.Sync.assign(run.Signal.size(), 128);
            for (std::size_t i = 0; i < run.Sync.size(); i += 5) run.Sync[i] = 20;
            DetectCmpEvents(run, type);
            EXPECT_TRUE(run.Events.empty());
            // The expected cycle rnd(0.15 rate) is 0 below 3.34 Hz: no marks, no division.
            SeekCmpSyncMarks(run);
            if (rate < 3.34) {
                EXPECT_TRUE(run.Marks.empty());
            }
        }
}

}  // namespace
}  // namespace vx
