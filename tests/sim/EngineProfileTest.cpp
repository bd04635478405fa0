// The simulated engine along its speed profiles: the crank angle every sample sees, the
// signals and first-cylinder marks that follow it, and the kinds a channel can carry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "sim/UnitSimOptions.h"

namespace vx {
namespace {

// The profiles as the help text describes them, written out on their own: the speed at
// time t for an idle speed r.
double ReferenceRpm(EngineProfile p, double r, double t) {
    const double top = std::min(10000.0, 4 * r);
    const auto up = [&](double s) { return r + (top - r) * std::min(1.0, s / 2); };
    const auto down = [&](double s) { return top - (top - r) * std::min(1.0, s / 4); };
    switch (p) {
        case EngineProfile::Constant:
        case EngineProfile::Idle:
            return r;
        case EngineProfile::RevUp:
            return up(t);
        case EngineProfile::RunDown:
            return down(t);
        case EngineProfile::Cycle: {
            const double s = std::fmod(t, 11.0);
            return s < 5 ? r : s < 7 ? up(s - 5) : down(s - 7);
        }
    }
    return 0;
}

TEST(EngineProfile, CrankAngleOfEverySampleFollowsTheProfile) {
    struct Case {
        EngineProfile Profile;
        double Rpm;
    };
    constexpr double kRate = 5000;
    constexpr double kSeconds = 30;  // the cycle repeats twice and more
    for (const Case c : {Case{EngineProfile::Constant, 1500}, Case{EngineProfile::Idle, 800},
                         Case{EngineProfile::RevUp, 800}, Case{EngineProfile::RunDown, 650},
                         Case{EngineProfile::Cycle, 800}, Case{EngineProfile::Cycle, 3000}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Profile)) + " at " + std::to_string(c.Rpm));
        EngineSource engine;
        engine.Rpm = c.Rpm;
        engine.Profile = c.Profile;
        const EngineCrank crank(engine);
        // The reference turns by the trapezoid of the speed, exact on the linear ramps.
        double angle = -180;
        double worst = 0;
        std::int64_t worstAt = 0;
        const auto n = static_cast<std::int64_t>(kSeconds * kRate);
        for (std::int64_t k = 0; k <= n; ++k) {
            const EngineSample s = crank.SampleAt(k, kRate);
            ASSERT_NEAR(s.Rpm, ReferenceRpm(c.Profile, c.Rpm, s.Time), 1e-6) << k;
            if (std::fabs(s.Angle - angle) > worst) {
                worst = std::fabs(s.Angle - angle);
                worstAt = k;
            }
            const double t0 = static_cast<double>(k) / kRate,
                         t1 = static_cast<double>(k + 1) / kRate;
            angle += 3 * (ReferenceRpm(c.Profile, c.Rpm, t0) + ReferenceRpm(c.Profile, c.Rpm, t1)) /
                     kRate;
        }
        EXPECT_LT(worst, 0.1) << "at sample " << worstAt;
    }
    // A few points by hand: the cycle at 800 rpm turns 96000 degrees a pass of 11 s.
    EngineSource engine;
    engine.Profile = EngineProfile::Cycle;
    const EngineCrank crank(engine);
    struct Point {
        double T, Angle;
    };
    for (const Point p : {Point{0, -180}, Point{2, -180 + 9600}, Point{6, -180 + 24000 + 8400},
                          Point{7, -180 + 24000 + 24000}, Point{13, -180 + 96000 + 9600}}) {
        SCOPED_TRACE(p.T);
        EXPECT_NEAR(crank.AngleAt(p.T), p.Angle, 1e-6);
    }
}

// Every channel and the marks of one stream are computed from the same crank: during a
// rev-up the compression peaks stay at TDC, the intake pulsation at its angles, the crank
// sensor's tooth edges at their teeth and the marks at the spark.
TEST(EngineProfile, EverySignalOfAStreamFollowsOneCrank) {
    EngineSource engine;
    engine.Profile = EngineProfile::Cycle;
    engine.Channels[0] = "pressure";
    engine.Channels[1] = "vacuum";
    engine.Channels[2] = "crank";
    constexpr double kRate = 40000, kSyncRate = 20000;
    const TPackSource s = MakeEngineSource(engine, kRate, kSyncRate);
    const EngineCrank crank(engine);
    const auto from = static_cast<std::int64_t>(4.5 * kRate);  // idle, rev-up, run-down
    const auto to = static_cast<std::int64_t>(11.5 * kRate);
    const auto angle = [&](double scan) { return crank.AngleAt(scan / kRate); };
    static_assert(kRate == 2 * kSyncRate);
    // Degrees between a value's angle and the nearest multiple of `step` shifted by `at`.
    const auto off = [](double a, double step, double at) {
        const double r = std::fmod(a - at, step);
        const double w = r < 0 ? r + step : r;
        return std::min(w, step - w);
    };
    // Crossings of mid-code, interpolated between samples.
    const auto crossings = [&](int channel, bool rising) {
        std::vector<double> at;
        for (std::int64_t k = from; k < to; ++k) {
            const double a = s.Code(channel, channel, k) - 2048.0;
            const double b = s.Code(channel, channel, k + 1) - 2048.0;
            if (rising ? a < 0 && b >= 0 : a > 0 && b <= 0) at.push_back(k + a / (a - b));
        }
        return at;
    };

    // Pressure: at the last sample before each TDC the peak within 60 degrees either side,
    // to a code or two (a degree off TDC costs 5 codes or more); the compression stroke
    // stands above the expansion (the strokes' asymmetry), so the peak ends at TDC.
    int cycles = 0;
    for (std::int64_t k = from + 1; k < to; ++k) {
        if (std::floor(angle(static_cast<double>(k)) / 720) ==
            std::floor(angle(static_cast<double>(k - 1)) / 720))
            continue;
        const auto window = static_cast<std::int64_t>(
            60 / (crank.RpmAt(static_cast<double>(k) / kRate) * 6) * kRate);
        int highest = 0;
        for (std::int64_t j = k - window; j <= k + window; ++j)
            highest = std::max<int>(highest, s.Code(0, 0, j));
        EXPECT_LE(highest - s.Code(0, 0, k - 1), 2) << k;
        EXPECT_GT(s.Code(0, 0, k) - s.Code(0, 0, k - window), 300) << k;
        ++cycles;
    }
    EXPECT_GT(cycles, 60);

    // Vacuum: rising crossings every 180 degrees from TDC.
    const auto vacuum = crossings(1, true);
    EXPECT_GT(vacuum.size(), 240u);
    for (double k : vacuum) ASSERT_LT(off(angle(k), 180, 0), 0.1) << k;

    // Crank: falling crossings at the tooth edges, half a 6-degree pitch after each tooth
    // place, the wheel kCrankTdcWheelDegrees ahead of the engine's angle (the gap's long
    // swing crosses nowhere else).
    const auto teeth = crossings(2, false);
    EXPECT_GT(teeth.size(), 10000u);
    for (double k : teeth) ASSERT_LT(off(angle(k) + kCrankTdcWheelDegrees, 6, 3), 0.1) << k;

    // Marks: each starts at the first synchronisation sample at or after the spark, 10
    // degrees before TDC.
    int marks = 0;
    const auto sparks = [&](std::int64_t j) {
        return std::floor((crank.AngleAt(static_cast<double>(j) / kSyncRate) + 10) / 720);
    };
    for (std::int64_t j = from / 2; j < to / 2; ++j) {
        const bool starts = s.Sync(j) < 116 && s.Sync(j - 1) >= 116;
        ASSERT_EQ(starts, sparks(j) > sparks(j - 1)) << j;
        marks += starts;
    }
    EXPECT_NEAR(marks, cycles, 1);
}

// The first-cylinder mark as the analyses read it: the channel rests at 128 and dips below
// 116 for 2 ms from the spark of cylinder 1, at a constant speed and during a rev-up.
TEST(EngineProfile, MarkLevels) {
    constexpr double kSyncRate = 50000;
    struct Case {
        EngineProfile Profile;
        double Rpm;
        double Near;  // s: the mark nearest this time
    };
    struct Level {
        double AfterMs;  // from the spark
        std::uint8_t Code;
    };
    for (const Case c : {Case{EngineProfile::Constant, 1500, 1}, Case{EngineProfile::Cycle, 800, 6},
                         Case{EngineProfile::RunDown, 800, 3}}) {
        SCOPED_TRACE(c.Near);
        EngineSource engine;
        engine.Rpm = c.Rpm;
        engine.Profile = c.Profile;
        engine.Channels[0] = "pressure";
        const TPackSource s = MakeEngineSource(engine, 100000, kSyncRate);
        const EngineCrank crank(engine);
        // The spark: crank at -10 degrees of a cycle; found by halving.
        const double target = std::round((crank.AngleAt(c.Near) + 10) / 720) * 720 - 10;
        double lo = 0, hi = 20;
        for (int i = 0; i < 80; ++i)
            (crank.AngleAt((lo + hi) / 2) < target ? lo : hi) = (lo + hi) / 2;
        const double spark = hi;
        for (const Level l : {Level{-5, 128}, Level{-0.1, 128}, Level{0.05, 40}, Level{1, 40},
                              Level{1.95, 40}, Level{2.05, 128}, Level{10, 128}}) {
            SCOPED_TRACE(l.AfterMs);
            const auto j =
                static_cast<std::int64_t>(std::ceil((spark + l.AfterMs / 1000) * kSyncRate));
            EXPECT_EQ(s.Sync(j), l.Code);
        }
        // Nothing but the two levels.
        for (std::int64_t j = 0; j < static_cast<std::int64_t>(0.5 * kSyncRate); ++j) {
            const std::uint8_t b = s.Sync(j);
            ASSERT_TRUE(b == kMarkRest || b == kMarkDip) << j;
        }
        static_assert(kMarkRest == 128 && kMarkDip < 116);
    }
}

TEST(EngineKinds, ListedWithTheirScalesAndTheirValues) {
    const std::vector<std::string_view> names{"sine", "pressure", "vacuum", "crank"};
    ASSERT_GE(EngineKinds().size(), names.size());
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(EngineKinds()[k].Name, names[k]);
    const std::string help = UnitSimUsage();
    for (const EngineKind& kind : EngineKinds()) {
        SCOPED_TRACE(std::string(kind.Name));
        EXPECT_EQ(FindEngineKind(kind.Name), &kind);
        EXPECT_FALSE(kind.About.empty());
        EXPECT_FALSE(kind.Scale.empty());
        ASSERT_NE(kind.Make, nullptr);
        EXPECT_NE(help.find("  " + std::string(kind.Name) + " "), std::string::npos);
        EXPECT_NE(help.find("scale: " + std::string(kind.Scale)), std::string::npos);
        UnitSimArgs a;
        std::string error;
        const std::string arg = "5=" + std::string(kind.Name);
        const std::vector<std::string_view> args{"--signal", arg};
        ASSERT_TRUE(ParseUnitSimArgs(args, a, error)) << error;
        EXPECT_EQ(a.Config.Units.at(0).Engine.Channels[5], kind.Name);
    }
    EXPECT_EQ(FindEngineKind("turbo"), nullptr);

    // Codes of each kind at chosen crank angles and speeds (scan 123 on channel 3).
    struct Value {
        std::string_view Kind;
        double Angle, Rpm;
        double Code;
    };
    for (const Value v : {
             Value{"sine", 0, 800, static_cast<double>(DefaultStreamCode(3, 123))},
             Value{"pressure", 0, 800, 2930.0},      // compression TDC, 8.8 bar: no x 1.05 there
             Value{"pressure", 1440, 1600, 3082.2},  // later TDC, faster: steeper compression
             Value{"pressure", 450, 800, 1998},      // intake stroke, -0.5 bar
             Value{"pressure", 540, 800, 2000.6},    // the compression's start: x 1.05
             Value{"vacuum", 720, 800, 2048},        // a rising crossing
             Value{"vacuum", 45, 800, 3048},         // a quarter period on: 0.1 bar
             // The crest of tooth 10 (a quarter pitch into it): 1 V.
             Value{"crank", 61.5 - kCrankTdcWheelDegrees, 800, 2304},
             Value{"crank", 61.5 - kCrankTdcWheelDegrees, 1600, 2560},  // 2 V at twice the speed
             Value{"crank", 64.5 - kCrankTdcWheelDegrees, 800, 1792},   // its trough
         }) {
        SCOPED_TRACE(std::string(v.Kind) + " at " + std::to_string(v.Angle));
        EngineKindSetup setup;
        setup.Channel = 3;
        setup.ScanRate = 10000;
        const EngineChannelSignal signal = FindEngineKind(v.Kind)->Make(setup);
        EngineSample s;
        s.Scan = 123;
        s.Angle = v.Angle;
        s.Rpm = v.Rpm;
        EXPECT_NEAR(signal(s), v.Code, 0.1);
    }
}

TEST(EngineKinds, CommandLineProfiles) {
    struct Case {
        std::vector<std::string_view> Args;
        bool Ok;
        EngineProfile Profile;
    };
    for (const Case& c :
         {Case{{"--profile", "idle"}, true, EngineProfile::Idle},
          Case{{"--profile", "revup"}, true, EngineProfile::RevUp},
          Case{{"--profile", "rundown"}, true, EngineProfile::RunDown},
          Case{{"--signal", "0=pressure", "--profile", "cycle"}, true, EngineProfile::Cycle},
          Case{{"--signal", "0=pressure"}, true, EngineProfile::Constant},
          Case{{"--profile", "warp"}, false, {}}, Case{{"--profile"}, false, {}}}) {
        SCOPED_TRACE(c.Args.back());
        UnitSimArgs a;
        std::string error;
        ASSERT_EQ(ParseUnitSimArgs(c.Args, a, error), c.Ok) << error;
        if (c.Ok) {
            EXPECT_EQ(a.Config.Units.at(0).Engine.Profile, c.Profile);
            // A profile alone streams the engine too: its marks on the default sines.
            EXPECT_TRUE(a.Config.Units.at(0).Stream.SourceForRate);
        }
    }
}

}  // namespace
}  // namespace vx
