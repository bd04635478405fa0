/*
 * Checks the path from a synchronisation channel to a fitted ruler: pulses are found in the
 * samples, thinned out to marks, and the marks, taken as 720 degrees apart, place the ruler's ends
 * and table. The first tests feed single stages, FindSyncPulses with hand-made stretches and
 * SelectSyncMarks with ready-made pulses. The rest run AutotuneFromSyncMarks over generated
 * signals and compare the fit or the error text. Generated samples are codes with 128 taken off,
 * and ruler positions are fractions of the record, so a mark 25 ms into 100 ms lies at 0.25.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Contexts.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/SyncMarks.h"
#include "sim/CrankGenerator.h"
#include "sim/Generators.h"

namespace vx {
namespace {

constexpr double kRate = 100000;  // 1 ms = 100 samples

// Baseline 0 with stretches at `level` ([from, to) in samples).
std::vector<double> Stretches(std::size_t n, double level,
                              std::initializer_list<std::pair<std::size_t, std::size_t>> s) {
    // Samples outside the stretches stay 0. `to` is not checked against n, so it must not exceed
    // it: {1850, 2000} with n = 2000 fills up to the very last sample.
    std::vector<double> y(n, 0.0);
    for (const auto& [from, to] : s)
        for (std::size_t j = from; j < to; ++j) y[j] = level;
    return y;
}

TEST(SyncPulsesTest, DetectsPulsesLongerThanOneMillisecond) {
    struct Case {
        const char* Name;
        std::vector<double> Y;
        double Gain, Offset;
        std::vector<std::uint32_t> Starts;
    };
    // At 100 kHz the 1 ms limit is 100 samples, so the 80-sample stretch goes and the 120-sample
    // one at 600 stays. The expected start is the first sample of the stretch, whichever way the
    // pulse points.
    const Case cases[] = {
        {"0.8 ms dropped, 1.2 ms kept",
         Stretches(2000, 100, {{100, 180}, {600, 720}}),
         1,
         -128,
         {600}},
        {"negative pulses", Stretches(2000, -100, {{100, 300}, {900, 1100}}), 1, -128, {100, 900}},
        // Codes rising as values fall: the band comes from code 140 below, 116 above.
        {"negative gain", Stretches(2000, 100, {{100, 300}, {900, 1100}}), -1, 128, {100, 900}},
        // A pulse still open at the end of the range is not recorded.
        {"open at the end", Stretches(2000, 100, {{100, 300}, {1850, 2000}}), 1, -128, {100}},
        // Neither side weighs twice the other: no polarity, no pulse.
        {"undecided",
         [] {
             auto y = Stretches(2000, 100, {{100, 300}});
             // 200 samples at +100 and 200 at -100 weigh the same, a ratio of 1 where 2 is needed
             // to choose a polarity.
             for (std::size_t j = 900; j < 1100; ++j) y[j] = -100;
             return y;
         }(),
         1,
         -128,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The last index is inclusive, hence size() - 1. With value = gain x code + offset, both
        // gain and offset pairs put code 128 at value 0, so the cases share one baseline.
        const auto pulses = FindSyncPulses(c.Y, 0, c.Y.size() - 1, c.Gain, c.Offset, kRate);
        std::vector<std::uint32_t> starts;
        for (const auto& p : pulses) starts.push_back(p.Start);
        EXPECT_EQ(starts, c.Starts);
    }
}

TEST(SyncPulsesTest, ShortDipInsideALongPulseKeepsItWhole) {
    // 1.5 ms on, a 0.5 ms dip, 1 ms on: one pulse over the in-band samples.
    const auto y = Stretches(3000, 100, {{100, 250}, {300, 400}});
    const auto pulses = FindSyncPulses(y, 0, y.size() - 1, 1, -128, kRate);
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_EQ(pulses[0].Start, 100u);
    // 150 + 100 samples at 100 make 25000; the 50 samples of the dip add nothing to the area.
    EXPECT_DOUBLE_EQ(pulses[0].Area, 250 * 100.0);
}

TAutotuneContext MarksContext(std::span<const double> sync) {
    TAutotuneContext c = test::WithSync({}, sync, kRate);
    c.Ruler.SigMin = 0;
    c.Ruler.SigMax = static_cast<double>(sync.size()) / kRate;
    return c;
}

std::vector<TSyncPulse> Pulses(std::initializer_list<std::pair<std::uint32_t, double>> p) {
    std::vector<TSyncPulse> out;
    for (const auto& [start, area] : p) out.push_back({start, area});
    return out;
}

TEST(SyncMarksTest, PulsesSurviveByHeightOrByTheExpectedCycle) {
    // The series can stay flat because the pulses are handed to SelectSyncMarks ready-made.
    const std::vector<double> sync(10000, 0.0);
    const TAutotuneContext ctx = MarksContext(sync);
    struct Case {
        const char* Name;
        std::vector<TSyncPulse> Pulses;
        std::size_t Marks;
    };
    // Cycle 1000 samples; a pulse halfway between two marks scores 0.6 x its area
    // against half the mean area.
    const Case cases[] = {
        {"halfway pulse below half the mean",
         Pulses({{0, 100}, {1000, 100}, {1500, 70}, {2000, 100}}), 3},
        {"halfway pulse just reaching it", Pulses({{0, 100}, {1000, 100}, {1500, 79}, {2000, 100}}),
         4},
        {"small pulse on the cycle", Pulses({{0, 100}, {1000, 60}, {2000, 100}}), 3},
        {"small pulse off the cycle", Pulses({{0, 100}, {400, 60}, {2000, 100}}), 2},
    };
    // With area 70 the mean is 370 / 4 = 92.5, and 0.6 x 70 = 42 misses half of it, 46.25. With 79
    // the mean is 94.75, and 47.4 just reaches 47.375. The last two cases have equal areas and
    // differ only in where the 60 lies: at 1000 it is a full cycle from both neighbours and stays,
    // at 400 it goes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SelectSyncMarks(c.Pulses, 1000, ctx).size(), c.Marks);
    }
}

// Marks every 20 ms (720 deg at 3000 rpm), 2 ms wide, from the simulated unit's generator.
std::vector<double> SimulatedSync(std::size_t n, std::initializer_list<double> skip = {}) {
    SyncPulses marks;
    marks.Period = 0.02;
    marks.Width = 0.002;
    marks.Level = 255;
    marks.Baseline = 128;
    marks.Delay = 0.005;
    const auto codes = MakeSyncPulses(n, kRate, marks);
    std::vector<double> y(codes.begin(), codes.end());
    // The codes rest at 128, so this puts the baseline at 0 and the marks at 127.
    for (double& v : y) v -= 128;
    for (double t : skip)
        for (std::size_t j = 0; j < 200; ++j) y[static_cast<std::size_t>(t * kRate) + j] = 0;
    return y;
}

TEST(SyncMarksTest, AutotuneTiesMarks720DegreesApart) {
    struct Case {
        const char* Name;
        std::vector<double> Sync;
        double Min, Max, Start, End, Spark;
        double ExpStart, ExpEnd;
        std::vector<double> Values, Positions;
    };
    // Marks at 5, 25, 45, 65, 85 ms over 100 ms: positions 0.05, 0.25, 0.45, 0.65, 0.85.
    const Case cases[] = {
        {"two cycles", SimulatedSync(10000), 0, 1440, 0.25, 0.65, 0, 0.25, 0.65, {720}, {0.45}},
        // Spark 10 deg: each mark at -10 deg, so 0 deg falls 10 deg after a mark.
        {"spark angle",
         SimulatedSync(10000),
         0,
         720,
         0.25,
         0.45,
         10,
         0.25 + 10 * 0.2 / 720,
         0.45 + 10 * 0.2 / 720,
         {710},
         {0.45}},
    };
    // Without a spark angle the marks at 0.25, 0.45 and 0.65 take 0, 720 and 1440 deg: the outer
    // two place the ends and the middle one is the node. A cycle is 0.2 of the record, so 10 deg
    // is 10 x 0.2 / 720 = 0.00278. The mark at 0.25 then takes -10, outside the ruler, and the one
    // at 0.45 takes -10 + 720 = 710.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TAutotuneContext ctx = MarksContext(c.Sync);
        ctx.Ruler.Minimum = c.Min;
        ctx.Ruler.Maximum = c.Max;
        ctx.Ruler.StartPosition = c.Start;
        ctx.Ruler.EndPosition = c.End;
        ctx.SparkAngle = c.Spark;
        ctx.AxisLengthPx = 1000;
        // The pixel width has to agree with the ruler's share of the axis: 0.25 to 0.65 of 1000 px
        // is 400 px.
        ctx.RulerWidthPx = (c.End - c.Start) * 1000;
        const TAutotuneResult r = AutotuneFromSyncMarks(ctx);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_NEAR(r.Fit.StartPosition, c.ExpStart, 1e-9);
        EXPECT_NEAR(r.Fit.EndPosition, c.ExpEnd, 1e-9);
        EXPECT_EQ(r.Fit.TableValues, c.Values);
        ASSERT_EQ(r.Fit.TablePositions.size(), c.Positions.size());
        for (std::size_t k = 0; k < c.Positions.size(); ++k)
            EXPECT_NEAR(r.Fit.TablePositions[k], c.Positions[k], 1e-9);
    }
}

// A four-cylinder engine at 1500 rpm with its first-cylinder pulse once per cycle (80 ms,
// 2 ms wide) on the synchronisation channel, 50 kHz; optionally one spurious pulse of the
// same height halfway between the third and fourth marks, or the third mark left out.
struct CamSignal {
    std::vector<double> Sync;
    std::vector<std::int32_t> Marks;  // sample of each genuine pulse
};
CamSignal FourCylinderCam(bool glitch, bool missed) {
    CrankConfig c;
    c.Rate = 50000;
    c.Pattern = "60-2";
    c.Cylinders = 4;
    c.Profile = {{1, 1500, 1500, 0.05}};
    c.MarkerTooth = 10;
    c.MarkerWidth = 0.002;
    c.Noise = 0.01;
    // Counted from 0, so this is the third mark; the gap around it grows to two cycles, 160 ms.
    if (missed) c.SkipMarkers = {2};
    CrankGenerator g(c);
    // 25000 samples at 50 kHz last 0.5 s, a little over six cycles of 80 ms.
    std::vector<double> volts(25000);
    std::vector<std::uint8_t> sync(volts.size());
    g.Generate(volts, sync);
    CamSignal s;
    s.Marks = g.Markers();
    // Without a fourth mark there is no middle to put the pulse in, and the signal is left as it
    // was. 100 samples are 2 ms, the genuine width, so only its place sets the extra pulse apart.
    if (glitch && s.Marks.size() > 3) {
        const auto at = static_cast<std::size_t>((s.Marks[2] + s.Marks[3]) / 2);
        for (std::size_t j = at; j < at + 100; ++j) sync[j] = c.MarkerLevel;
    }
    for (const std::uint8_t b : sync) s.Sync.push_back(b - 128.0);
    return s;
}

// A pulse of equal area halfway between marks passes the area rule tested above (0.6 against 0.5),
// so its size alone cannot get it refused.
TEST(SyncMarksTest, MarksOutOfStepAreRefused) {
    const struct {
        const char* Name;
        bool Glitch, Missed, Ok;
    } cases[] = {
        {"every mark in step", false, false, true},
        {"a spurious full-height pulse between two marks", true, false, false},
        {"a missed mark", false, true, false},
    };
    // The clean signal is the reference for all the cases: the ruler is placed by its marks even
    // when the tested signal has one more or one fewer, so a different result can come only from
    // the marks.
    const CamSignal clean = FourCylinderCam(false, false);
    ASSERT_GE(clean.Marks.size(), 5u);
    const double n = static_cast<double>(clean.Sync.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const CamSignal s = FourCylinderCam(c.Glitch, c.Missed);
        TAutotuneContext ctx = test::WithSync({}, s.Sync, 50000);
        ctx.Ruler.SigMin = 0;
        ctx.Ruler.SigMax = n / 50000;
        ctx.Ruler.Minimum = 0;
        ctx.Ruler.Maximum = 720;
        // The ruler over the cycle from the second genuine mark.
        ctx.Ruler.StartPosition = clean.Marks[1] / n;
        ctx.Ruler.EndPosition = clean.Marks[2] / n;
        ctx.AxisLengthPx = 1000;
        ctx.RulerWidthPx = (ctx.Ruler.EndPosition - ctx.Ruler.StartPosition) * 1000;
        const TAutotuneResult r = AutotuneFromSyncMarks(ctx);
        EXPECT_EQ(r.Ok, c.Ok) << r.Error;
        if (c.Ok) {
            // n samples cover positions 0 to 1, so 1.5 / n allows one and a half samples of error.
            EXPECT_NEAR(r.Fit.StartPosition, clean.Marks[1] / n, 1.5 / n);
            EXPECT_NEAR(r.Fit.EndPosition, clean.Marks[2] / n, 1.5 / n);
        } else {
            // Marks out of step give the same text as a channel without a pulse, tested in
            // FailuresLeaveTheirTexts.
            EXPECT_EQ(r.Error, autotune_text::NoMarks());
        }
    }
}

TEST(SyncMarksTest, WithTwoMarksTheFirstIsTheCycleStart) {
    // Over 35 ms the marks lie at 5 / 35 = 0.143 and 25 / 35 = 0.714. The second has no later mark
    // to close its cycle, so the fit moves back and gives it 720 deg instead of 0.
    const auto sync = SimulatedSync(3500);  // marks at 5 and 25 ms
    TAutotuneContext ctx = MarksContext(sync);
    ctx.Ruler.Minimum = 0;
    ctx.Ruler.Maximum = 720;
    // The ruler's 0 deg sits right on the second mark; the last mark is never the start.
    const double p1 = 0.025 / ctx.Ruler.SigMax;
    ctx.Ruler.StartPosition = p1;
    ctx.Ruler.EndPosition = p1 + 0.2;
    ctx.AxisLengthPx = 1000;
    ctx.RulerWidthPx = 571;
    const TAutotuneResult r = AutotuneFromSyncMarks(ctx);
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_NEAR(r.Fit.StartPosition, 0.005 / ctx.Ruler.SigMax, 1e-9);
    EXPECT_NEAR(r.Fit.EndPosition, p1, 1e-9);
}

TEST(SyncMarksTest, FailuresLeaveTheirTexts) {
    const auto sync = SimulatedSync(10000);
    // This context is one that fits, with its ends on the marks at 25 and 45 ms. The variants
    // below each differ from it in one respect, which ties the text to that cause.
    TAutotuneContext ctx = MarksContext(sync);
    ctx.Ruler.Minimum = 0;
    ctx.Ruler.Maximum = 720;
    ctx.Ruler.StartPosition = 0.25;
    ctx.Ruler.EndPosition = 0.45;
    ctx.AxisLengthPx = 1000;
    ctx.RulerWidthPx = 200;

    TAutotuneContext shortRange = ctx;
    // About 1 ms is left, less than a single 2 ms mark.
    shortRange.SyncLast = shortRange.SyncFirst + 99;
    EXPECT_EQ(AutotuneFromSyncMarks(shortRange).Error, autotune_text::NotEnoughData());

    const std::vector<double> flat(10000, 0.0);
    TAutotuneContext none = MarksContext(flat);
    none.Ruler = ctx.Ruler;
    none.AxisLengthPx = 1000;
    none.RulerWidthPx = 200;
    EXPECT_EQ(AutotuneFromSyncMarks(none).Error, autotune_text::NoMarks());

    TAutotuneContext noScale = ctx;
    // An empty angle range, like the zero axis length below, leaves no scale to work with; both
    // are reported as a fault of the ruler although the marks are good.
    noScale.Ruler.Maximum = noScale.Ruler.Minimum;
    EXPECT_EQ(AutotuneFromSyncMarks(noScale).Error, autotune_text::DegenerateRuler());
    TAutotuneContext noAxis = ctx;
    noAxis.AxisLengthPx = 0;
    EXPECT_EQ(AutotuneFromSyncMarks(noAxis).Error, autotune_text::DegenerateRuler());
}

}  // namespace
}  // namespace vx
