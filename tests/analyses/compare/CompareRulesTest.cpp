// The numbers the cylinder comparison's statistics turn on, each with a case just inside
// and one just outside: the spacing check of the events (0.66 .. 1.33 of the mean), the
// exhaust amplitude clusters (20 % of their mean) and the choice of the reference among
// them (1.4 times the members), the misfire threshold's breaks and a pulse's misfire score,
// the intake scores against 2 and 1.3 sample standard deviations of the averaged signal,
// the probes' battery level within 5 or 20 %, the rail dips from a third of the deepest
// and longer than 0.5 ms, their thresholds from dips shorter than 10 ms, a refined dip's
// span over the stretches below 0.2 of its depth that reach 0.5 of it, the primary burn
// above battery + 5 V, the intake pulse's high mean (0.1 m) and 3 ms runs, the exhaust
// scan's end at 75 % of the quiet window and its quiet band of 0.2 m, the cranking's
// compression interval from the valley intervals within 20 % and the misfire's raw check
// from 1.25 r and -0.75 r.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpCycles.h"
#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/cylinder/compare/engine/CmpEventRepair.h"
#include "sim/CompareSignals.h"

namespace vx {
namespace {

std::vector<double> Repeat(std::vector<double> v, double value, int times) {
    v.insert(v.end(), static_cast<std::size_t>(times), value);
    return v;
}

TEST(CompareRules, AnIntervalFitsFrom066To133TimesTheMean) {
    const struct {
        double Interval;
        bool Fits;
    } cases[] = {{133, true}, {134, false}, {66, true}, {65, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Interval);
        EXPECT_EQ(CmpFits(c.Interval, 100), c.Fits);
    }
}

TEST(CompareRules, AnIntakePulseNeedsAPeakAboveTheHighMeanAndRunsLongerThan3ms) {
    // Two cylinders at 2 kHz (runs must be longer than 6 samples), ten periods of q
    // samples at -1, then p - 1 samples at s and one at 1. The high mean h is the mean of
    // the samples above 0.1 m: with s counted it is below the peak of 1, else it is 1 and
    // no peak exceeds it. For q = 12, p = 8: m = (13 + 7 s) / 20, s counts above 0.06736.
    // The quiet samples count since the last run that qualified.
    const struct {
        const char* Name;
        int Quiet, Pulse;
        double S;
        int Every;  // an event at every run, every second run, or none (0)
    } cases[] = {
        {"s = 0.068, above 0.1 m", 12, 8, 0.068, 1},
        {"s = 0.067, not above 0.1 m", 12, 8, 0.067, 0},
        {"a positive run of 7 samples", 12, 7, 0.5, 1},
        {"a positive run of 6 samples", 12, 6, 0.5, 0},
        {"7 quiet samples between runs", 7, 8, 0.5, 1},
        {"6 quiet samples between runs", 6, 8, 0.5, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CmpRun run;
        run.Rate = 2000;
        run.N = 2;
        for (int k = 0; k < 10; ++k) {
            run.Signal = Repeat(std::move(run.Signal), -1, c.Quiet);
            run.Signal = Repeat(std::move(run.Signal), c.S, c.Pulse - 1);
            run.Signal.push_back(1);
        }
        DetectIntakePulses(run);
        // The last run never ends: nine runs can qualify.
        std::vector<double> want;
        for (int k = c.Every - 1; c.Every > 0 && k < 9; k += c.Every)
            want.push_back(c.Quiet + k * (c.Quiet + c.Pulse));
        EXPECT_EQ(run.Events, want);
    }
}

TEST(CompareRules, TheExhaustScanEndsWhenMoreThan75PercentOfTheQuietWindowIsQuiet) {
    // One cylinder at 1 kHz: T = 150, the scan ends once the quiet count exceeds
    // rnd(112.5) = 112. A square wave of +-1 (period 150) stops 40 samples into a high
    // half at S = 1015 and resumes G samples later; m is about 0.5, so the moving mean over
    // 15 samples is quiet from S + 13 (1 / 15) until S + G (-1 / 15): the count reaches
    // G - 12 there. Then 1.5 s of silence.
    const struct {
        int Gap;
        bool Resumes;  // events after the restart
    } cases[] = {{124, true}, {125, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Gap);
        const auto wave = [](int i) { return i % 150 < 75 ? -1.0 : 1.0; };
        const int stop = 1015;
        CmpRun run;
        run.Rate = 1000;
        run.N = 1;
        for (int i = 0; i < stop; ++i) run.Signal.push_back(wave(i));
        run.Signal = Repeat(std::move(run.Signal), 0, c.Gap);
        for (int i = 0; i < 600; ++i) run.Signal.push_back(wave(i));
        run.Signal = Repeat(std::move(run.Signal), 0, 1500);
        DetectExhaustPulses(run);
        ASSERT_FALSE(run.Events.empty());
        double latest = 0;
        for (std::size_t i = 0; i < run.Events.size(); i += 2)
            latest = std::max(latest, run.Events[i]);
        EXPECT_EQ(latest > stop + c.Gap, c.Resumes) << latest;
    }
}

TEST(CompareRules, TheBatteryLevelHoldsItsSamplesWithinFiveOrTwentyPercent) {
    // The probes' battery level is the mean U of the first 50 samples (5 ms at 10 kHz)
    // between 12 and 17 V that all lie within U (1 +- 5 %) for injectors, U (1 +- 20 %) for
    // coils. Sample 10 of a 14 V start is raised to x: the stretch holds it while
    // x <= (49 x 14 + x) / 50 x (1 + t), else the level comes from the stretch after it,
    // 14 V. The detector keeps the level in its conversion: offset (1 - N) U.
    const struct {
        const char* Name;
        int Type;
        double Raised;
        bool Held;
    } cases[] = {
        {"injectors, 14.70 V", 2, 14.70, true},   // within 14.7147
        {"injectors, 14.73 V", 2, 14.73, false},  // beyond 14.7153
        {"coils, 16.85 V", 6, 16.85, true},       // within 16.868
        {"coils, 16.89 V", 6, 16.89, false},      // beyond 16.869
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const CmpEngine e;
        const CmpSimRecord r = c.Type == 2 ? MakeCmpInjectors(e, CmpInjectors{}, 10000, 1.2)
                                           : MakeCmpPrimary(e, CmpPrimary{}, 10000, 1.2);
        CmpRun run;
        run.Signal = r.Signal;
        run.Rate = 10000;
        run.N = 4;
        run.Signal[10] = c.Raised;
        DetectCmpEvents(run, c.Type);
        ASSERT_TRUE(run.Converted);
        const double level = c.Held ? (49 * 14 + c.Raised) / 50 : 14;
        EXPECT_NEAR(run.ConvertOffset, -3 * level, 1e-9);
    }
}

TEST(CompareRules, TheReferenceAmplitudeOfTheExhaustPulses) {
    const struct {
        const char* Name;
        std::vector<double> Amplitudes;
        double Reference;
    } cases[] = {
        // A pulse joins a cluster within 20 % of the cluster's mean.
        {"1.19 joins 1", {1, 1.19}, 1.095},
        {"1.21 does not", {1, 1.21}, 1},
        {"0.81 joins 1 (19 % of the mean, 23 % of itself)", {1, 0.81}, 0.905},
        // Apart, the smaller of two clusters as large is the reference.
        {"0.79 does not", {1, 0.79}, 0.79},
        // The smaller mean wins while the larger cluster has fewer than 1.4 times its members.
        {"27 against 20 members", Repeat(Repeat({}, 2, 27), 1, 20), 1},
        {"28 against 20 members", Repeat(Repeat({}, 2, 28), 1, 20), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NEAR(CmpReferenceAmplitude(c.Amplitudes), c.Reference, 1e-12);
    }
}

TEST(CompareRules, TheMisfireThresholdBreaksAtThreeAndOneAndAQuarter) {
    const struct {
        double Largest, Threshold;
    } cases[] = {{3.01, 3}, {3, 2.25}, {1.26, 0.945}, {1.25, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Largest);
        EXPECT_NEAR(CmpMisfireThreshold(c.Largest), c.Threshold, 1e-12);
    }
}

TEST(CompareRules, TheMisfireScoreOfAnExhaustPulse) {
    // Four cylinders, 40 pulses: peaks of 1 every 375 samples from 100, valleys of -1 half
    // way (the reference amplitude is 2). Pulse 12's valley interval is doubled (a score of
    // 20), so the threshold is 3. Pulse 21 (cylinder 1 of cycle 6) gets its valley interval
    // stretched to a share of the mean, its valley lowered, the raw signal under its valley
    // dipped: score = (a / r - 1 above r) + (20 (d / m - 1) beyond 1.05 m), plus -lowest / r
    // - 1 when that is above 1.75, a above 1.25 r or the valley below -0.75 r. The raw dip
    // to -4 r adds 3: a pulse that looks at the raw signal is a misfire.
    const struct {
        const char* Name;
        double Interval;  // d / m
        double Valley;    // pulse 21's valley value
        double Raw;       // the raw signal at that valley
        bool Misfire;
        double NextPeak = 1;  // pulse 22's peak: a = next peak - valley
    } cases[] = {
        {"1.0507 of the mean, amplitude 3.9 r", 394.0 / 375, -6.8, 0, true},
        {"1.048 of the mean, amplitude 3.9 r", 393.0 / 375, -6.8, 0, false},
        {"1.155 of the mean", 1.155, -1, 0, true},
        {"1.145 of the mean", 1.145, -1, 0, false},
        {"1.088 of the mean, the signal at -2.5 r", 1.088, -1, -5, true},
        {"1.0865 of the mean, the signal at -2.5 r", 1.0865, -1, -5, false},
        // Amplitudes 2.51 and 2.49 and the valley at -1.4 (above -0.75 r): only a > 1.25 r
        // looks at the raw signal (K = 0.255 + 3).
        {"amplitude 1.255 r, the signal at -4 r", 1, -1.4, -8, true, 1.11},
        {"amplitude 1.245 r, the signal at -4 r", 1, -1.4, -8, false, 1.09},
        // Amplitude 2.41 (a cluster of its own, so r stays 2): only the valley decides.
        {"valley at -0.755 r, the signal at -4 r", 1, -1.51, -8, true, 0.9},
        {"valley at -0.745 r, the signal at -4 r", 1, -1.49, -8, false, 0.92},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CmpRun run;
        run.Rate = 10000;
        run.N = 4;
        for (int j = 0; j < 40; ++j) {
            const double peak = 100 + 375.0 * j;
            double valley = peak + 187;
            if (j == 13) valley += 375;
            if (j == 22) valley += (c.Interval - 1) * 375;
            run.Events.insert(run.Events.end(),
                              {peak, j == 22 ? c.NextPeak : 1, valley, j == 21 ? c.Valley : -1});
        }
        run.Signal.assign(16000, 0.0);
        run.Signal[100 + 21 * 375 + 187] = c.Raw;
        TCmpBuildPrm prm;
        prm.Type = 3;
        CmpResult res;
        BuildCmpCycles(run, prm, res);
        ASSERT_EQ(res.Cycles.size(), 9u);
        EXPECT_EQ(res.Panels[1].Lines[0], (std::vector<TCmpPoint>{{4, 1}}));
        const std::vector<TCmpPoint> want =
            c.Misfire ? std::vector<TCmpPoint>{{6, 1}} : std::vector<TCmpPoint>{};
        EXPECT_EQ(res.Panels[1].Lines[1], want);
    }
}

TEST(CompareRules, IntakeScoresAgainstTwoAndOnePointThreeSampleSigmas) {
    // The averaged signal 0, 1, 2 has a sample standard deviation of exactly 1 (0.816 over
    // n). Two cylinders, one cycle: cylinder 0 peaks at 5 and falls to -1, cylinder 1 peaks
    // at 4 and falls to -1 + e.
    const struct {
        double E;
        double Valley1;  // (1.3 - e) / 1.3 x 100
    } cases[] = {{0.65, 50}, {1.3, 0}, {0.26, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.E);
        CmpRun run;
        run.Rate = 10000;
        run.N = 2;
        run.Signal = Repeat({-5, 5}, -1, 8);
        const std::vector<double> second = Repeat({-5, 4}, -1 + c.E, 8);
        run.Signal.insert(run.Signal.end(), second.begin(), second.end());
        CmpResult res;
        TCmpCycle cycle;
        cycle.SlotStart[0] = 0;
        cycle.SlotEnd[0] = 10;
        cycle.SlotStart[1] = 10;
        cycle.SlotEnd[1] = 20;
        res.Cycles.push_back(cycle);
        res.Avr = {{0, 0}, {0.1, 1}, {0.2, 2}};
        TCmpBuildPrm prm;
        prm.Type = 1;
        CmpIntakeCompression(run, prm, res);
        const auto value = [&](int panel, int cylinder) {
            const auto& line = res.Panels[static_cast<std::size_t>(panel)]
                                   .Lines[static_cast<std::size_t>(cylinder)];
            return line.size() == 1 ? line[0].Y : NAN;
        };
        EXPECT_NEAR(value(0, 0), 50, 1e-9);  // (2 - 1) / 2
        EXPECT_NEAR(value(0, 1), 100, 1e-9);
        EXPECT_NEAR(value(1, 0), 100, 1e-9);
        EXPECT_NEAR(value(1, 1), c.Valley1, 1e-9);
    }
}

// The simulated rail at 20 kHz and 4 cylinders without event 9's dip, and in its place one
// `width` samples wide at `share` of the others' depth; its first sample goes to `from`.
CmpRun RailWithDip(std::size_t width, double share, std::size_t& from) {
    const double rate = 20000;
    const CmpEngine e;
    CmpRail p;
    p.Missing = 9;
    const CmpSimRecord r = MakeCmpRail(e, p, rate, 1.2);
    EXPECT_EQ(std::llround(p.Width * rate), 40);
    CmpRun run;
    run.Signal = r.Signal;
    run.Rate = rate;
    run.N = 4;
    from = static_cast<std::size_t>(std::llround(e.EventTime(9) * rate));
    for (std::size_t i = from; i < from + width; ++i) run.Signal[i] -= share * p.Depth;
    DetectRailPulses(run);
    return run;
}

TEST(CompareRules, ARailDipCountsFromAThirdOfTheDeepest) {
    // The simulated rail without event 9's dip, and in its place a dip at a share of the
    // others' depth: it is an event when both its depth and its area are above a third of
    // the largest, else the gap is filled with an empty event. At 20 kHz and 4 cylinders
    // the long window is 562 samples and the short one 10, so a lone dip W samples wide
    // (W from 10 to 56) and D deep gives a difference W + 9 samples long, D (562 - W) / 562
    // deep, with an area of D W (553 - W) / 562. The others are 40 wide: a dip of their
    // width keeps the share in both; 20 wide it keeps 542 / 522 of it in depth and
    // 20 x 533 / 20520 in area, 56 wide 506 / 522 and 56 x 497 / 20520.
    const struct {
        std::size_t Width;  // samples
        double Share;
        bool Found;
    } cases[] = {
        {40, 0.34, true},
        {40, 0.32, false},
        // Deep enough; the area 0.3377 of the largest, then 0.3221.
        {20, 0.65, true},
        {20, 0.62, false},
        // Large enough; the depth 0.3393 of the deepest, then 0.3199.
        {56, 0.35, true},
        {56, 0.33, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << " samples at " << c.Share);
        std::size_t from = 0;
        const CmpRun run = RailWithDip(c.Width, c.Share, from);
        ASSERT_GE(run.Events.size(), 3u * 12);
        if (c.Found) {
            EXPECT_NEAR(run.Events[3 * 9], static_cast<double>(from) + (c.Width - 1) / 2.0, 1);
            if (c.Width == 40)
                EXPECT_NEAR(run.Events[3 * 9 + 1], c.Share * run.Events[3 * 8 + 1], 1e-9);
            else
                EXPECT_GT(run.Events[3 * 9 + 1], 0);
        } else {
            EXPECT_EQ(run.Events[3 * 9 + 1], 0);
            EXPECT_EQ(run.Events[3 * 9 + 2], 0);
        }
        EXPECT_GT(run.Events[3 * 10 + 1], 0);
    }
}

TEST(CompareRules, ARailDipIsLongerThanHalfAMillisecond) {
    // The difference of a dip W < 10 samples wide and s times the others' depth D is W + 9
    // samples long, s D W / 10 deep, with an area of about s D W. One of 1 sample at 14 D
    // (10 samples, not longer than 0.5 ms) or 2 at 10 D (11 samples): the depth and the
    // area (14 or 20 D) pass a third of the others' (0.93 D deep, 36.5 D of area), the
    // deepest stays below three times theirs.
    const struct {
        std::size_t Width;  // samples
        double Share;
        bool Found;
    } cases[] = {{1, 14, false}, {2, 10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        std::size_t from = 0;
        const CmpRun run = RailWithDip(c.Width, c.Share, from);
        ASSERT_GE(run.Events.size(), 3u * 12);
        EXPECT_EQ(run.Events[3 * 9 + 1] > 0, c.Found);
        EXPECT_GT(run.Events[3 * 10 + 1], 0);
    }
}

TEST(CompareRules, ARailDipSetsTheThresholdsWhenItsDifferenceIsShorterThan10ms) {
    // In event 9's place a dip of the others' depth D, W samples wide: while W > 169 the
    // difference goes negative once 4 of the short window's 10 samples are in the dip
    // (j / 10 > W / 562), so it lasts W - 10 + 7 + 6 = W + 3 samples, with an area of
    // about 125 D against the others' 36.5 D. At 196 wide (199 samples, shorter than
    // 200 = 10 ms) it sets the area threshold (41 D) above every other dip's: too few events
    // for the cycles. At 197 wide (200 samples) it leaves the thresholds to the others and
    // is itself an event.
    const struct {
        std::size_t Width;  // samples
        bool Events;
    } cases[] = {{196, false}, {197, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        std::size_t from = 0;
        const CmpRun run = RailWithDip(c.Width, 1, from);
        if (!c.Events) {
            EXPECT_TRUE(run.Events.empty());
            continue;
        }
        ASSERT_GE(run.Events.size(), 3u * 12);
        EXPECT_GT(run.Events[3 * 9 + 1], 3 * run.Events[3 * 8 + 1]);
        EXPECT_NEAR(run.Events[3 * 9], static_cast<double>(from) + (c.Width - 1) / 2.0, 1);
    }
}

TEST(CompareRules, ARefinedRailDipSpansTheStretchesBelowAFifthThatReachHalfItsDepth) {
    // Long window 20000, short 2: at sample i the difference is the mean of x[t], x[t + 1]
    // (t = i - 10000) less the long mean, which one sample at t = 15000 holding minus the
    // rest's sum keeps at 0. A dip of depth 1 over t = 20040..20059, and before it a shoulder
    // over 20020..20039 or after it -0.1 over 20060..20069 and a second dip over
    // 20070..20079. The span takes the stretches below 0.2 of the depth (1) whose minimum
    // reaches 0.5; the area is the sum of -difference over it:
    //   the dip alone: 0.5 at 20039, 19 x 1, 0.5 (or 0.55 with -0.1 after it) at 20059;
    //   a shoulder at 0.21 joins the dip's stretch: 19 x 0.21 and 0.605 at 20039;
    //   a second dip reaching 0.51: 9 x 0.1, 0.305 at 20069, 9 x 0.51, 0.255 at 20079.
    struct Level {
        int From, Length;
        double Value;
    };
    const struct {
        const char* Name;
        std::vector<Level> Levels;
        double Area;
    } cases[] = {
        {"a shoulder at 0.21", {{20020, 20, -0.21}}, 19 * 0.21 + 0.605 + 19 + 0.5},
        {"a shoulder at 0.19", {{20020, 20, -0.19}}, 0.595 + 19 + 0.5},
        {"a second dip to 0.51",
         {{20060, 10, -0.1}, {20070, 10, -0.51}},
         0.5 + 19 + 0.55 + 9 * 0.1 + 0.305 + 9 * 0.51 + 0.255},
        {"a second dip to 0.49", {{20060, 10, -0.1}, {20070, 10, -0.49}}, 0.5 + 19 + 0.55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CmpRun run;
        run.Rate = 20000;
        run.N = 4;
        run.Signal.assign(40000, 0.0);
        std::vector<Level> levels = c.Levels;
        levels.push_back({20040, 20, -1});
        double sum = 0;
        for (const Level& l : levels)
            for (int t = l.From; t < l.From + l.Length; ++t) {
                run.Signal[static_cast<std::size_t>(t)] = l.Value;
                sum += l.Value;
            }
        run.Signal[15000] = -sum;
        CmpRailDip dip;
        dip.Deepest = 30050;
        dip.Depth = 1;
        dip.Length = 60;
        CmpRailRefined out;
        ASSERT_TRUE(RefineRailPulse(run, dip, 20000, 2, out));
        EXPECT_NEAR(out.Area, c.Area, 1e-9);
    }
}

TEST(CompareRules, TheExhaustQuietBandIsAFifthOfTheMeanAbsoluteValue) {
    // One cylinder at 1 kHz (T = 150): the first 150 samples at v, then 1350 of a square wave
    // of +-1 (period 150): m = (1350 + 150 |v|) / 1500, a fifth of it 0.18360 at |v| = 0.18
    // and 0.18374 at 0.187. Inside the band the whole first window is quiet (q = 150) and the
    // scan waits until q falls below 75, at least 75 samples past T: the first event lies
    // after T. Outside it the scan is active from the start, the first event (the first
    // samples' level) near its beginning.
    const struct {
        double V;
        bool Quiet;
    } cases[] = {{0.18, true}, {0.187, false}, {-0.18, true}, {-0.187, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.V);
        CmpRun run;
        run.Rate = 1000;
        run.N = 1;
        run.Signal = Repeat({}, c.V, 150);
        for (int i = 0; i < 1350; ++i) run.Signal.push_back(i % 150 < 75 ? -1.0 : 1.0);
        DetectExhaustPulses(run);
        ASSERT_GE(run.Events.size(), 8u);
        EXPECT_EQ(run.Events[0] > 150, c.Quiet) << run.Events[0];
    }
}

TEST(CompareRules, TheCompressionIntervalAveragesTheValleyIntervalsWithinAFifth) {
    // The simulated starter (4 cylinders at 300 rpm: a valley every 0.1 s, 1000 samples at
    // 10 kHz) held at its peak level for `hold` samples at 2 s, and without compression 20
    // (2.55 s): the compression interval c is the mean of the valley intervals within 20 %
    // of the shortest (1000), and the compression inserted in the doubled interval lies c
    // after the valley before it. 1190 joins about 10 to 16 intervals of 1000 between 1.3
    // and 2.9 s: c is 1000 + 190 / (11 .. 17); 1200 and 1210 do not: c is 1000.
    const struct {
        int Hold;
        bool Joins;
    } cases[] = {{190, true}, {200, false}, {210, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Hold);
        CmpStarter p;
        p.Missing = 20;
        CmpRun run;
        run.Rate = 10000;
        run.N = 4;
        for (int i = 0; i < 45000; ++i) {
            const int k = i < 20000 ? i : i < 20000 + c.Hold ? 20000 : i - c.Hold;
            run.Signal.push_back(CmpStarterVolts(p, 4, k / run.Rate));
        }
        DetectCrankingRipple(run);
        ASSERT_GE(run.Events.size(), 20u) << run.FailureText;
        double interval = 0;
        for (std::size_t k = 2; k < run.Events.size(); k += 2)
            if (run.Events[k + 1] == 0) interval = run.Events[k] - run.Events[k - 2];
        if (c.Joins) {
            EXPECT_GT(interval, 1000 + 190.0 / 17) << interval;
            EXPECT_LT(interval, 1000 + 190.0 / 11) << interval;
        } else {
            EXPECT_EQ(interval, 1000);
        }
    }
}

TEST(CompareRules, ThePrimaryBurnCountsAboveBatteryPlusFiveVolts) {
    // Coils burning at 5.1 V above the battery (14 V) for 1.5 ms: 15 samples at 10 kHz
    // above the burn level, at a mean of 19.1 V; at 4.9 V nothing is above it.
    const struct {
        double BurnVolts;
        double BurnSamples, BurnMean;
    } cases[] = {{5.1, 15, 19.1}, {4.9, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.BurnVolts);
        CmpPrimary p;
        p.BurnVolts = c.BurnVolts;
        const CmpSimRecord r = MakeCmpPrimary(CmpEngine{}, p, 10000, 1.2);
        CmpRun run;
        run.Signal = r.Signal;
        run.Rate = 10000;
        run.N = 4;
        DetectPrimaryPulses(run);
        ASSERT_GE(run.Events.size(), 4u * 8);
        for (std::size_t k = 0; k < run.Events.size() / 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(run.Events[4 * k + 2] - run.Events[4 * k + 1], c.BurnSamples);
            EXPECT_NEAR(run.Events[4 * k + 3], c.BurnMean, 1e-9);
        }
    }
}

}  // namespace
}  // namespace vx
