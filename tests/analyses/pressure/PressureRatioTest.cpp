// The cylinder-pressure analysis after the grid: the extender's volume, the compression
// ratio and losses on generated traces, the rebuilt clipped tops and the averaged cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "sim/EngineSignals.h"
#include "sim/SpeedProfile.h"

namespace vx {
namespace {

constexpr double kRate = 100000;

// A generated trace run through the steps up to the valve events.
struct TTraceRun {
    std::vector<double> Pressure;
    TResultList List;
    TCpxRun Run;
    TCpxResults Res;

    // ramps: the speed; p: the cylinder's knobs.
    TTraceRun(const std::vector<SpeedSegment>& ramps, const CylinderPressure& p,
              double clipLevel = 1e300) {
        const SpeedProfile speed(ramps, false);
        double seconds = 0;
        for (const auto& r : ramps) seconds += r.Seconds;
        Pressure.assign(static_cast<std::size_t>(seconds * kRate), 0.0);
        // The first TDC 100 degrees after the start.
        AddCylinderPressure(Pressure, kRate, speed, -100, p);
        Run.Messages = &List;
        Run.Pressure = Pressure.data();
        Run.N = static_cast<std::int64_t>(Pressure.size());
        Run.Rate = kRate;
        Run.Period = 1 / kRate;
        Run.ClipLevel = clipLevel;
        Run.CylinderCount = 4;
    }
    void Steps() {
        SeekPressurePulses(Run);
        BuildDegreeGrid(Run, Res);
        SmoothNoisyGrid(Run, Res);
        CalcExtenderVolume(Run, Res);
        Res.Compression = 10;
        Res.Losses = kCpxNaN;
        CalcCompressionRatio(Run, Res);
        RebuildClippedPulses(Run, Res);
        BuildAverageCurves(Run, Res);
        FindValveEvents(Run, Res);
    }
};

CylinderPressure Motored(double ratio, double delta) {
    CylinderPressure p;
    p.CompressionRatio = ratio;
    p.Asymmetry = delta;
    p.AsymmetryOnset = 30;
    p.IntakeBar = -0.5;
    p.ExhaustBar = 0.05;
    p.ExhaustOpens = 145;
    p.IntakeCloses = -150;
    return p;
}

bool Has(const TResultList& list, int id) {
    for (const std::string& line : list.Lines())
        if (ResultBody(line) == CpxMessage(id)) return true;
    return false;
}

TEST(PressureVolumes, TheVolumeLawIsTheGenerators) {
    for (double a = -720; a <= 720; a += 7.5)
        EXPECT_NEAR(VolumeFraction(a), PistonStrokeOf(a), 1e-12) << a;
    EXPECT_DOUBLE_EQ(VolumeFraction(0), 0);
    EXPECT_DOUBLE_EQ(VolumeFraction(180), 1);
}

TEST(PressureVolumes, ExtenderTexts) {
    const double nan = kCpxNaN;
    const struct {
        const char* Text;
        int Cylinders;            // 0: the firing order is not valid
        double Length, Diameter;  // NaN: no numbers
        double Swept, Extender;   // NaN: not known
    } cases[] = {
        {"Нет", 4, nan, nan, nan, nan},
        {"60x4 Сталь", 4, 60, 4, 400, 0.75398223686155},
        {"120x5 Алюминий", 4, 120, 5, 400, 2.35619449019234 + 1.24407069037178},
        {"100x5", 4, 100, 5, 400, 1.96349540849362},
        {"60,5x4", 4, 60.5, 4, 400, 0.76026542216873},
        {"60.5x4", 4, 60.5, 4, 400, 0.76026542216873},
        {"60x4 Сталь", 6, 60, 4, 1600.0 / 6, 0.75398223686155},
        {"60x4 Сталь", 0, 60, 4, nan, nan},  // no cylinder count: neither volume
        {"Шланг", 4, nan, nan, nan, nan},
        {"100", 4, nan, nan, nan, nan},      // one number only
        {"0x4", 4, 0, 4, nan, nan},          // a size of 0 gives no volume
        {"1,2,3x4", 4, nan, nan, nan, nan},  // not a number
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        double l = 0, d = 0;
        const bool read = ParseExtenderText(c.Text, l, d);
        EXPECT_EQ(read, !std::isnan(c.Length));
        if (read) {
            EXPECT_DOUBLE_EQ(l, c.Length);
            EXPECT_DOUBLE_EQ(d, c.Diameter);
        }
        TCpxRun run;
        TCpxResults res;
        run.Extender = c.Text;
        run.Displacement = 1600;
        run.CylinderCount = c.Cylinders;
        CalcExtenderVolume(run, res);
        if (std::isnan(c.Swept)) {
            EXPECT_TRUE(std::isnan(run.SweptVolume));
        } else {
            EXPECT_NEAR(run.SweptVolume, c.Swept, 1e-9);
        }
        if (std::isnan(c.Extender)) {
            EXPECT_TRUE(std::isnan(run.ExtenderVolume));
        } else {
            EXPECT_NEAR(run.ExtenderVolume, c.Extender, 1e-9);
        }
    }
    // The displacement is held to the window's limits.
    TCpxRun run;
    TCpxResults res;
    run.Extender = "60x4";
    run.CylinderCount = 4;
    run.Displacement = 100000;
    CalcExtenderVolume(run, res);
    EXPECT_DOUBLE_EQ(run.SweptVolume, 1500);
}

TEST(PressureVolumes, TheExtenderCorrection) {
    const double nan = kCpxNaN;
    const struct {
        double Ratio, Swept, Extender, Corrected;
    } cases[] = {
        {10, 400, 0.75398223686155, 10.155},  // "60x4" on 1600 cm3, four cylinders
        {10, 400, nan, 10},                   // no extender volume
        {10, nan, 0.754, 10},                 // no swept volume
        {10, 400, 400.0 / 9, 10},             // the hose as large as the clearance
        {10, 400, 50, 10},                    // larger still
        {1, 400, 0.754, 1},                   // no clearance to speak of
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Extender);
        const double r = CorrectForExtender(c.Ratio, c.Swept, c.Extender);
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_NEAR(r, c.Corrected, 5e-4);
    }
}

TEST(PressureRatio, StableIdleGivesThePlantedRatioAndLosses) {
    const double delta = 0.02;
    for (const double eps : {9.0, 10.0, 11.0}) {
        SCOPED_TRACE(eps);
        // Idle wandering between 780 and 820 rpm, 30 clean cycles.
        TTraceRun t({{15 * 0.15, 780, 820, 0}, {15 * 0.15 + 0.2, 820, 780, 0}},
                    Motored(eps, delta));
        t.Steps();
        ASSERT_GE(t.Res.CycleCount, 25);
        ASSERT_EQ(t.Run.StableCycles.size(), 20u);
        EXPECT_EQ(t.Run.StableCycles.front(), 0);  // the band about idle takes them all
        EXPECT_TRUE(t.List.Empty()) << t.List.Text();
        EXPECT_NEAR(t.Res.Compression, eps, 0.02 * eps);
        EXPECT_NEAR(t.Res.Losses, 200 * delta / (1 + delta), 1);
        for (const TCpxCycleRatio& c : t.Run.CycleRatios) {
            EXPECT_TRUE(c.Plateau);
            EXPECT_EQ(c.Errors, 0);
        }
    }
}

TEST(PressureRatio, TheSpeedDecidesWindowAndMethod) {
    {
        SCOPED_TRACE("only 2000 rpm: a window outside idle");
        TTraceRun t({{40 * 0.06 + 0.1, 2000, 2000, 0}}, Motored(10, 0.02));
        t.Steps();
        EXPECT_EQ(t.Run.StableCycles.size(), 20u);
        EXPECT_TRUE(Has(t.List, 18));
        EXPECT_FALSE(Has(t.List, 19));
        EXPECT_NEAR(t.Res.Compression, 10, 0.2);
        EXPECT_NEAR(t.Res.Losses, 200 * 0.02 / 1.02, 1);
    }
    {
        // Above 2500 rpm a cycle gives its simple ratio and no loss.
        SCOPED_TRACE("only 3000 rpm");
        TTraceRun t({{40 * 0.04 + 0.1, 3000, 3000, 0}}, Motored(10, 0.02));
        t.Steps();
        ASSERT_FALSE(t.Run.CycleRatios.empty());
        double sum = 0;
        for (const TCpxCycleRatio& c : t.Run.CycleRatios) {
            EXPECT_FALSE(c.Plateau);
            EXPECT_TRUE(std::isnan(c.Loss));
            EXPECT_EQ(c.Ratio, c.Simple);
            sum += c.Simple;
        }
        EXPECT_TRUE(Has(t.List, 18));
        EXPECT_NEAR(t.Res.Compression, sum / t.Run.CycleRatios.size(), 1e-9);
        EXPECT_TRUE(std::isnan(t.Res.Losses));
    }
}

TEST(PressureRatio, TheBandAndTheLossSpeedsAtTheirLimits) {
    // Steady speeds: the stable window comes from the first band that holds them, [650,
    // 1100] widened by 50 down and 100 up at a time; one from a band above 1200 rpm is
    // reported. Losses come only from cycles at 500..2500 rpm.
    const struct {
        double Rpm;
        bool OutsideIdle;
        bool Losses;
    } cases[] = {
        {1150, false, true},  // band [600, 1200]
        {1250, true, true},   // band [550, 1300]
        {2450, true, true},
        {2550, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rpm);
        TTraceRun t({{8 * 120 / c.Rpm + 0.1, c.Rpm, c.Rpm, 0}}, Motored(10, 0.02));
        t.Steps();
        ASSERT_GT(t.Run.StableCycles.size(), 4u);
        EXPECT_EQ(Has(t.List, 18), c.OutsideIdle);
        ASSERT_FALSE(t.Run.CycleRatios.empty());
        for (const TCpxCycleRatio& r : t.Run.CycleRatios) EXPECT_EQ(std::isnan(r.Loss), !c.Losses);
        EXPECT_EQ(std::isnan(t.Res.Losses), !c.Losses);
    }
}

TEST(PressureRatio, AllClippedKeepsTenAndRebuildsTheTops) {
    CylinderPressure clipped = Motored(10, 0.02);
    clipped.Clip = 6;  // the peak is 8.2 bar
    TTraceRun t({{20 * 0.15 + 0.1, 800, 800, 0}}, clipped, 5.5);
    TTraceRun plain({{20 * 0.15 + 0.1, 800, 800, 0}}, Motored(10, 0.02));
    t.Steps();
    plain.Steps();
    for (const TCpxPulse& p : t.Run.Pulses) ASSERT_TRUE(p.FlatTop);
    EXPECT_TRUE(Has(t.List, 19));
    EXPECT_TRUE(Has(t.List, 20));
    EXPECT_EQ(t.Res.Compression, 10.0);
    EXPECT_TRUE(std::isnan(t.Res.Losses));
    // No stable cycle: no averages, no valve events.
    EXPECT_TRUE(t.Run.StableCycles.empty());
    EXPECT_FALSE(t.Res.Averages.Enabled);
    EXPECT_TRUE(t.Res.Averages.Pressure.empty());
    EXPECT_TRUE(std::isnan(t.Res.ValveEvents[kCpxExhaustOpens][kCpxEventAngle]));
    EXPECT_TRUE(plain.Res.Averages.Enabled);
    AddCpxResultLines(t.Run, t.Res);
    const std::string text = t.List.Text();
    EXPECT_NE(text.find("\nСтепень сжатия: 10,0 : 1\nСредние потери: не определены\n"),
              std::string::npos)
        << text;

    // Every top rebuilt between its edges, within 3 % of the unclipped trace.
    ASSERT_EQ(t.Res.Grid.size(), plain.Res.Grid.size());
    for (const TCpxCycle& c : t.Res.Cycles) {
        SCOPED_TRACE(c.Angle);
        ASSERT_EQ(c.Rebuilt, 1);
        const double centre = c.Angle + 450;
        EXPECT_LT(c.RebuildStart, centre - 10);
        EXPECT_GT(c.RebuildEnd, centre + 10);
        for (int j = c.RebuildStart; j <= c.RebuildEnd; ++j) {
            const double want = plain.Res.Grid[static_cast<std::size_t>(j)] + 1.01;
            const double got = t.Res.Grid[static_cast<std::size_t>(j)] + 1.01;
            ASSERT_NEAR(got, want, 0.03 * want) << j;
        }
    }
}

TEST(PressureRatio, TheFallbackTakesEachCycleOnce) {
    // Clean cycles apart from one another (the others clipped), so no stable window: the
    // fallback's band widens over them. Cycles at 1100 .. 1500 rpm are beyond the first
    // band, those about 800 inside it.
    const struct {
        const char* Name;
        std::vector<SpeedSegment> Speed;
        std::vector<std::int32_t> Clean;
    } cases[] = {
        {"4 cycles, all beyond the first band", {{16 * 0.1, 1100, 1500, 0}}, {2, 5, 8, 11}},
        {"2 in the first band, 2 beyond",
         {{7 * 0.15, 800, 800, 0}, {8 * 0.1, 1200, 1300, 0}},
         {1, 3, 9, 12}},
        {"1 cycle", {{16 * 0.1, 1300, 1300, 0}}, {6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTraceRun t(c.Speed, Motored(10, 0.02));
        SeekPressurePulses(t.Run);
        BuildDegreeGrid(t.Run, t.Res);
        ASSERT_GT(t.Res.CycleCount, c.Clean.back() + 1);
        for (std::size_t i = 0; i < t.Res.Cycles.size(); ++i) {
            const bool clean = std::find(c.Clean.begin(), c.Clean.end(),
                                         static_cast<std::int32_t>(i)) != c.Clean.end();
            t.Run.Pulses[static_cast<std::size_t>(t.Res.FirstPulse) + i].FlatTop = !clean;
        }
        t.Res.Compression = 10;
        t.Res.Losses = kCpxNaN;
        CalcCompressionRatio(t.Run, t.Res);
        EXPECT_TRUE(Has(t.List, 19));
        EXPECT_FALSE(Has(t.List, 20));
        std::vector<std::int32_t> listed = t.Run.StableCycles;
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.Clean);
        // The mean over the distinct cycles.
        double ratios = 0, losses = 0;
        for (const TCpxCycleRatio& r : t.Run.CycleRatios) {
            ASSERT_TRUE(std::isfinite(r.Ratio));
            ASSERT_TRUE(std::isfinite(r.Loss));
            ratios += r.Ratio;
            losses += r.Loss;
        }
        const double n = static_cast<double>(c.Clean.size());
        EXPECT_DOUBLE_EQ(t.Res.Compression, ratios / n);
        EXPECT_DOUBLE_EQ(t.Res.Losses, losses / n * 100);
        EXPECT_NEAR(t.Res.Compression, 10, 0.2);
    }
}

TEST(PressureRatio, SparkAdvanceFromSyncDipsBeforeTdc) {
    // The first-cylinder mark dips to 40 for 2 ms starting 10 degrees before each TDC.
    const double rpm = 800;
    for (const bool flexible : {false, true}) {
        SCOPED_TRACE(flexible);
        TTraceRun t({{12 * 0.15 + 0.1, rpm, rpm, 0}}, Motored(10, 0.02));
        std::vector<std::uint8_t> sync(t.Pressure.size(), 128);
        for (int k = 0; k < 14; ++k) {
            const double at = (720.0 * k + 100 - 10) / (rpm * 6) * kRate;
            for (std::size_t i = static_cast<std::size_t>(at); i < sync.size() && i < at + 200; ++i)
                sync[i] = 40;
        }
        t.Run.Sync = sync.data();
        t.Run.FlexibleExtender = flexible;
        SeekPressurePulses(t.Run);
        SeekPressureSyncMarks(t.Run);
        ASSERT_GE(t.Run.Marks.size(), 10u);
        BuildDegreeGrid(t.Run, t.Res);
        BuildSparkAdvanceMap(t.Run, t.Res);
        ASSERT_GE(t.Res.Maps.SparkAdvance.size(), 9u);
        EXPECT_EQ(t.Res.SparkCycles.size(), t.Res.Maps.SparkAdvance.size());
        for (const TCpxMapPoint& p : t.Res.Maps.SparkAdvance)
            EXPECT_NEAR(p.Y, flexible ? 10 - 1.92 : 10, 0.1) << p.Cycle;
        ASSERT_TRUE(t.Res.Maps.SparkRange.has_value());
        EXPECT_EQ(t.Res.Maps.SparkRange->RpmMin, 700);
        EXPECT_EQ(t.Res.Maps.SparkRange->RpmMax, 900);
    }
}

TEST(PressureRatio, ATopWithoutEdgesIsNotRebuilt) {
    // A grid flat at the clip level all around the pulse: no run of values under 90 %.
    TCpxRun run;
    TCpxResults res;
    res.Grid.assign(2000, 6.0);
    TCpxCycle c;
    c.Angle = 400;
    c.Rpm = 800;
    res.Cycles = {c};
    TCpxPulse p;
    p.Peak = 6;
    p.FlatTop = true;
    run.Pulses = {p};
    res.Compression = 10;
    const std::vector<double> before = res.Grid;
    RebuildClippedPulses(run, res);
    EXPECT_EQ(res.Cycles[0].Rebuilt, 0);
    EXPECT_EQ(res.Grid, before);
}

TEST(PressureRatio, TheRebuiltStretchEndsAtTheFirstSixValuesAtNinetyPercent) {
    // A flat top of 10 (the pulse's peak) over 20 degrees either side of the pulse at grid
    // index 850, then the flanks below: each side's stretches, from a distance in degrees
    // on. The rebuild runs between the first value of the first run of six at or below
    // 9 (90 % of the peak), sought down to 120 degrees from the pulse, on either side.
    using TFlank = std::vector<std::pair<int, double>>;
    const TFlank plain = {{21, 8}};
    const struct {
        const char* Name;
        TFlank Before, After;
        int Start, End;  // distances from the pulse; 0: not rebuilt
    } cases[] = {
        {"just under 90 % from 21", {{21, 8.99}}, plain, 21, 21},
        {"exactly 90 % counts", {{21, 9}, {41, 8}}, plain, 21, 21},
        {"just over 90 % up to 40", {{21, 9.01}, {41, 8}}, plain, 41, 21},
        {"five under, one over, then under", {{21, 8}, {26, 9.5}, {27, 8}}, plain, 27, 21},
        {"the same after the pulse", plain, {{21, 8}, {26, 9.5}, {27, 8}}, 21, 27},
        {"six under, the last at 120", {{21, 9.5}, {115, 8}}, plain, 115, 21},
        {"only five within 120", {{21, 9.5}, {116, 8}}, plain, 0, 0},
        {"only five within 120 after the pulse", plain, {{21, 9.5}, {116, 8}}, 0, 0},
    };
    constexpr int kPulse = 850;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCpxRun run;
        TCpxResults res;
        res.Grid.assign(2000, 10.0);
        const auto flank = [&](const TFlank& f, int sign) {
            for (std::size_t s = 0; s < f.size(); ++s) {
                const int to = s + 1 < f.size() ? f[s + 1].first : 400;
                for (int k = f[s].first; k < to; ++k)
                    res.Grid[static_cast<std::size_t>(kPulse + sign * k)] = f[s].second;
            }
        };
        flank(c.Before, -1);
        flank(c.After, 1);
        TCpxCycle cycle;
        cycle.Angle = kPulse - 450;
        cycle.Rpm = 800;
        res.Cycles = {cycle};
        TCpxPulse p;
        p.Peak = 10;
        p.FlatTop = true;
        run.Pulses = {p};
        res.Compression = 10;
        RebuildClippedPulses(run, res);
        if (c.Start == 0) {
            EXPECT_EQ(res.Cycles[0].Rebuilt, 0);
            continue;
        }
        EXPECT_EQ(res.Cycles[0].Rebuilt, 1);
        EXPECT_EQ(res.Cycles[0].RebuildStart, kPulse - c.Start);
        EXPECT_EQ(res.Cycles[0].RebuildEnd, kPulse + c.End);
    }
}

TEST(PressureRatio, ValveEventsOfTheGeneratedTrace) {
    // The quarter rise of the 40-degree increments comes before the exhaust's opening by
    // up to 20 degrees; the deepest 10-degree mean before the intake's closing by up to 10.
    const struct {
        double Ramp, Evo, Ivc;
    } cases[] = {{10, 145, -150}, {30, 145, -150}, {10, 130, -170}, {30, 160, -130}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Evo);
        CylinderPressure p = Motored(10, 0.02);
        p.ValveRamp = c.Ramp;
        p.ExhaustOpens = c.Evo;
        p.IntakeCloses = c.Ivc;
        TTraceRun t({{20 * 0.15 + 0.1, 800, 800, 0}}, p);
        t.Steps();
        const double evo = t.Res.ValveEvents[kCpxExhaustOpens][kCpxEventAngle];
        const double ivc = t.Res.ValveEvents[kCpxIntakeCloses][kCpxEventAngle];
        EXPECT_LE(evo, c.Evo);
        EXPECT_GE(evo, c.Evo - 20);
        EXPECT_LE(ivc, c.Ivc + 720);
        EXPECT_GE(ivc, c.Ivc + 720 - 10);
        // The table's values at the events come from the averaged curves.
        for (int col = kCpxEventPressure; col <= kCpxEventPolar; ++col) {
            EXPECT_TRUE(std::isfinite(t.Res.ValveEvents[kCpxExhaustOpens][col])) << col;
            EXPECT_TRUE(std::isfinite(t.Res.ValveEvents[kCpxIntakeCloses][col])) << col;
        }
        for (int col = 0; col < 4; ++col) {
            EXPECT_TRUE(std::isnan(t.Res.ValveEvents[kCpxIntakeOpens][col]));
            EXPECT_TRUE(std::isnan(t.Res.ValveEvents[kCpxExhaustCloses][col]));
        }
    }
}

TEST(PressureRatio, NoRatioFromAFlatTraceAndNoNumberThatIsNot) {
    // A flat grid: every angle's ratio is exactly 1 and the zero crossing is at the peak,
    // so the simple ratio divides by 0.
    TCpxRun run;
    TResultList list;
    run.Messages = &list;
    TCpxResults res;
    res.Grid.assign(450 + 720 * 8 + 450, 0.0);
    for (int k = 0; k < 8; ++k) {
        TCpxCycle c;
        c.Angle = 720 * k;
        c.Rpm = 800;
        res.Cycles.push_back(c);
        TCpxPulse p;
        p.Peak = 0;
        p.Angle = p.ZeroAngle = c.Angle;
        run.Pulses.push_back(p);
    }
    res.CycleCount = 8;
    res.Compression = 10;
    res.Losses = kCpxNaN;
    CalcCompressionRatio(run, res);
    ASSERT_EQ(run.StableCycles.size(), 8u);
    EXPECT_TRUE(std::isnan(run.CycleRatios[0].Simple));
    EXPECT_TRUE(Has(list, 22));
    EXPECT_EQ(res.Compression, 10.0);
    EXPECT_TRUE(std::isnan(res.Losses));
    RebuildClippedPulses(run, res);
    BuildAverageCurves(run, res);
    for (const TCpxCurvePoint& p : res.Averages.Gas) ASSERT_TRUE(std::isfinite(p.Y));
    FindValveEvents(run, res);
    AddCpxResultLines(run, res);
    AddEngineStateLine(run, res);
    const std::string text = list.Text();
    EXPECT_EQ(text.find("NAN"), std::string::npos) << text;
    EXPECT_EQ(text.find("INF"), std::string::npos) << text;
    EXPECT_NE(text.find("Степень сжатия: 10,0 : 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Средние потери: не определены"), std::string::npos) << text;
}

TEST(PressureRatio, ACycleThatGivesNoNumbersIsDropped) {
    CylinderPressure p = Motored(10, 0.02);
    TTraceRun t({{25 * 0.15 + 0.1, 800, 800, 0}}, p);
    SeekPressurePulses(t.Run);
    BuildDegreeGrid(t.Run, t.Res);
    // Cycle 3's surroundings are not numbers.
    const std::int64_t c3 = std::llround(t.Res.Cycles[3].Angle + 450);
    for (std::int64_t i = c3 - 200; i <= c3 + 200; ++i)
        t.Res.Grid[static_cast<std::size_t>(i)] = kCpxNaN;
    t.Res.Compression = 10;
    CalcCompressionRatio(t.Run, t.Res);
    ASSERT_GT(t.Run.CycleRatios.size(), 3u);
    EXPECT_TRUE(t.Run.CycleRatios[3].Dropped);
    EXPECT_GT(t.Run.CycleRatios[3].Errors, 42);
    EXPECT_NEAR(t.Res.Compression, 10, 0.2);
    EXPECT_NEAR(t.Res.Losses, 200 * 0.02 / 1.02, 1);
    BuildAverageCurves(t.Run, t.Res);
    ASSERT_FALSE(t.Res.Averages.Pressure.empty());
    for (const TCpxCurvePoint& q : t.Res.Averages.Pressure) ASSERT_TRUE(std::isfinite(q.Y)) << q.X;
    for (const TCpxCurvePoint& q : t.Res.Averages.Gas) ASSERT_TRUE(std::isfinite(q.Y)) << q.X;
}

TEST(PressureAverage, TwoCyclesAveragedPerDegree) {
    // Grid value = its index: the mean of cycles at 0 and 720 is 810 + k at angle k.
    TCpxRun run;
    TCpxResults res;
    res.Grid.resize(2000);
    for (std::size_t i = 0; i < res.Grid.size(); ++i) res.Grid[i] = static_cast<double>(i);
    for (int k = 0; k < 2; ++k) {
        TCpxCycle c;
        c.Angle = 720 * k;
        c.Rpm = 1000;
        res.Cycles.push_back(c);
    }
    res.Compression = 2;  // a = 1
    run.StableCycles = {0, 1};
    BuildAverageCurves(run, res);
    const TCpxAverages& avg = res.Averages;
    EXPECT_TRUE(avg.Enabled);
    ASSERT_EQ(avg.Pressure.size(), 1260u);
    EXPECT_EQ(avg.Pressure.front().X, -450);
    EXPECT_EQ(avg.Pressure.back().X, 809);
    const struct {
        int K;
        TCpxStroke Stroke;
        double Folded;
    } cases[] = {{-360, TCpxStroke::Intake, 0},   {-270, TCpxStroke::Intake, 90},
                 {-181, TCpxStroke::Intake, 179}, {-90, TCpxStroke::Compression, 90},
                 {0, TCpxStroke::Power, 0},       {90, TCpxStroke::Power, 90},
                 {200, TCpxStroke::Exhaust, 160}, {359, TCpxStroke::Exhaust, 1}};
    const double n = 1.41 - 0.1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.K);
        const TCpxCurvePoint& p = avg.Pressure[static_cast<std::size_t>(c.K + 450)];
        EXPECT_EQ(p.X, c.K);
        EXPECT_DOUBLE_EQ(p.Y, 810 + c.K);
        EXPECT_EQ(p.Stroke, c.Stroke);
        const TCpxCurvePoint& g = avg.Gas[static_cast<std::size_t>(c.K + 360)];
        const double mean = (std::pow(VolumeFraction(c.K) + 1, n) * (450 + c.K + 1.01) * 80 +
                             std::pow(VolumeFraction(c.K) + 1, n) * (1170 + c.K + 1.01) * 80) /
                            2;
        EXPECT_EQ(g.X, c.Folded);
        EXPECT_NEAR(g.Y, mean, 1e-9 * mean);
        EXPECT_EQ(g.Stroke, c.Stroke);
        const TCpxCurvePoint& ph = avg.Polar[static_cast<std::size_t>(c.K + 360)];
        EXPECT_EQ(ph.X, -c.K);
        EXPECT_EQ(ph.Y, g.Y);
    }
    ASSERT_EQ(avg.Gas.size(), 720u);
    EXPECT_EQ(avg.Pressure[450 + 540].Stroke, TCpxStroke::Compression);
    EXPECT_DOUBLE_EQ(avg.Stats.PressureMin455, 360);
    EXPECT_DOUBLE_EQ(avg.Stats.PressureMax455, 1265);
    EXPECT_DOUBLE_EQ(avg.Stats.PressureMin815, 715);
    EXPECT_DOUBLE_EQ(avg.Stats.PressureMax815, 1619);
    // The gas quantity grows with the index: its least value is at -360, and the maximum
    // over -360..0 is raised to 1.5 x the mean over 0..90.
    EXPECT_EQ(avg.Stats.GasMin, avg.Gas.front().Y);
    double power = 0;
    for (int k = 0; k <= 90; ++k) power += avg.Gas[static_cast<std::size_t>(k + 360)].Y;
    EXPECT_NEAR(avg.Stats.GasMax, std::max(1.5 * power / 91, avg.Gas[360].Y), 1e-9 * power);
    double outer = 0;
    for (int k : {-360, -359, -358, -357, -356, 356, 357, 358, 359})
        outer += avg.Gas[static_cast<std::size_t>(k + 360)].Y;
    EXPECT_NEAR(avg.Stats.GasOuterMean, outer / 9, 1e-9 * outer);
    double intake = 0, work = 0;
    for (int k = 75; k <= 105; ++k) {
        intake += avg.Gas[static_cast<std::size_t>(-k + 360)].Y;
        work += avg.Gas[static_cast<std::size_t>(k + 360)].Y;
    }
    EXPECT_NEAR(avg.Stats.GasIntakeMean, intake / 31, 1e-9 * intake);
    EXPECT_NEAR(avg.Stats.GasPowerMean, work / 31, 1e-9 * work);
}

}  // namespace
}  // namespace vx
