/*
 * Builds cylinder pressure traces with a known compression ratio, losses and TDC times, runs the
 * pressure autotune over them and checks that it gives those numbers back. Trace makes the
 * samples, Context lays a 720-degree ruler over one engine cycle, and AutotuneFromPressure returns
 * peaks, compression per cycle and labelled points, which Find looks up by how their remark
 * starts. Hand-made shapes and a hand-filled table are used where a single step is tested alone:
 * centring a peak, placing the losses window, and the small helpers. A context only views its
 * sample vectors, so they have to outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Contexts.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/Pressure.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "sim/EngineSignals.h"
#include "sim/Generators.h"

namespace vx {
namespace {

constexpr double kRate = 20000;
constexpr double kDt = 1 / kRate;
// Two turns at 800 rpm: 2 * 60 / 800 = 0.15 s, or 3000 samples at kRate. The sample numbers in the
// tests below rest on this spacing.
constexpr double kCycle = 0.15;  // 720 deg at 800 rpm

// The default length is 0.7 s. With the first TDC at 0.05 s, the peaks fall at samples 1000, 4000,
// 7000, 10000 and 13000, the last one 1000 samples before the end.
std::vector<double> Trace(double ratio, double losses, std::size_t n = 14000) {
    std::vector<double> v(n, 0.0);
    CylinderPressure p;
    p.Rpm = 800;
    p.CompressionRatio = ratio;
    p.Losses = losses;
    p.FirstTdc = 0.05;
    AddCylinderPressure(v, kRate, p);
    return v;
}

// Puts 0 deg on firstTdc, half a cycle from either border. The default 0.2 s is the second TDC of
// Trace, sample 4000, so the ruler runs from sample 2500 to 5500. Positions are fractions of
// SigMax, hence the division; SeriesContext must have set SigMax first.
TAutotuneContext Context(const std::vector<double>& v, double firstTdc = 0.2) {
    TAutotuneContext c = test::SeriesContext(v, kDt);
    c.Ruler.Minimum = -360;
    c.Ruler.Maximum = 360;
    c.Ruler.StartPosition = (firstTdc - kCycle / 2) / c.Ruler.SigMax;
    c.Ruler.EndPosition = (firstTdc + kCycle / 2) / c.Ruler.SigMax;
    return c;
}

// rfind with position 0 can match only at the start, so this is a prefix test. The first match
// wins. The pointer leads into r.Points and is good only while r lives.
const TPressurePoint* Find(const TPressureResult& r, const std::string& prefix) {
    for (const TPressurePoint& p : r.Points)
        if (p.Remark.rfind(prefix, 0) == 0) return &p;
    return nullptr;
}

TEST(PressureTest, RecoversRatioAndLossesOfAMotoredEngine) {
    struct Case {
        double Ratio, Losses;
        double RatioTolerance, LossTolerance;
    };
    // The losses pull the peak a few samples early, which costs the ratio some accuracy.
    for (const Case c :
         {Case{10, 0, 0.1, 0.01}, Case{10, 0.1, 0.7, 0.02}, Case{8, 0.05, 0.5, 0.02}}) {
        // Packs the case into one number for the failure message: 1000.1 is ratio 10 with losses
        // of 0.1.
        SCOPED_TRACE(c.Ratio * 100 + c.Losses);
        const auto v = Trace(c.Ratio, c.Losses);
        TPressureOptions o;
        o.Points = true;
        const TPressureResult r = AutotuneFromPressure(Context(v), o);
        ASSERT_TRUE(r.Result.Ok) << r.Result.Error;
        EXPECT_TRUE(r.PointsError.empty());
        ASSERT_EQ(r.Peaks.size(), 5u);  // TDC every 3000 samples from sample 1000
        // Five samples are 0.25 ms, or 1.2 deg at 800 rpm: room for the early shift that losses
        // cause.
        for (std::size_t k = 0; k < r.Peaks.size(); ++k)
            EXPECT_NEAR(static_cast<double>(r.Peaks[k]), 1000.0 + 3000.0 * k, 5);
        // Without this an empty list would pass, as the loop below would check nothing.
        ASSERT_FALSE(r.Cycles.empty());
        for (const TCompression& cycle : r.Cycles) {
            EXPECT_NEAR(cycle.Ratio, c.Ratio, c.RatioTolerance);
            EXPECT_NEAR(cycle.Losses, c.Losses, c.LossTolerance);
        }
    }
}

TEST(PressureTest, FlatTopKeepsTheWeightedCentrePointedTopTheHighestMean) {
    // Asymmetric peaks every 3000 samples: 200 samples up, 600 down.
    const auto peaks = [](double plateau) {
        // Four peaks start at 1000, 4000, 7000 and 10000. With a plateau of 300 the last ends at
        // sample 11099, so v[c + i] stays inside the 12000 samples.
        std::vector<double> v(12000, 0.0);
        for (std::size_t c = 1000; c < v.size(); c += 3000)
            for (std::size_t i = 0; i < 800 + plateau; ++i) {
                const double x = static_cast<double>(i);
                double y;
                if (x < 200)
                    y = x / 2;
                else if (x < 200 + plateau)
                    y = 100;
                else
                    y = 100 - (x - 200 - plateau) / 6;
                v[c + i] = y;
            }
        return v;
    };
    const auto flat = peaks(300);
    const auto flatPeaks = FindCompressionPeaks(Context(flat));
    ASSERT_FALSE(flatPeaks.empty());
    // The weighted centre of the stretch above half, past the middle of the plateau.
    double sum = 0, moment = 0;
    // The first peak covers samples 1000 to 2099. Its part above 50 runs from about 1100 to 1800,
    // and the long fall draws the centre to about 1432, while the plateau's middle is 1350.
    for (std::size_t i = 1000; i < 2100; ++i)
        if (flat[i] > 50) {
            sum += flat[i];
            moment += static_cast<double>(i) * flat[i];
        }
    EXPECT_NEAR(static_cast<double>(flatPeaks[0]), std::round(moment / sum), 1);

    const auto pointed = peaks(0);
    const auto pointedPeaks = FindCompressionPeaks(Context(pointed));
    // A mean over a fixed width is highest when both ends of the window are equally high. The rise
    // is 1/2 per sample and the fall 1/6, so 40 samples split into 10 before the apex and 30 after
    // (10 / 2 = 30 / 6). That window spans 1190 to 1230, with its middle at 1210.
    ASSERT_FALSE(pointedPeaks.empty());
    // The best 40-sample mean straddles the apex at 1200, a little toward the gentle side.
    EXPECT_NEAR(static_cast<double>(pointedPeaks[0]), 1210, 2);
}

// Case and surrounding spaces do not matter when the unit is recognised, yet the label prints the
// dimension as given. "мбар" must not pass for bar because of its ending: at 60 it gets no
// decimals and red, as an unnamed unit does.
TEST(PressureTest, PeakPressureUnitRule) {
    struct Case {
        const char* Dimension;
        double Peak;
        const char* Label;
        TPointColour Colour;
    };
    // A dimension naming no unit: up to 50 the trace is in bar (two decimals, green above
    // 3.0); above, kilopascals (no decimals, green only above 300). A named unit decides
    // whatever the peak.
    for (const Case c : {Case{"ед.", 50, "0)  50,00ед.", TPointColour::Green},
                         Case{"ед.", 60, "0)  60ед.", TPointColour::Red},
                         Case{"ед.", 2, "0)  2,00ед.", TPointColour::Red},
                         Case{"бар", 60, "0)  60,00бар", TPointColour::Green},
                         Case{" Бар ", 52, "0)  52,00 Бар ", TPointColour::Green},
                         Case{"BAR", 120, "0)  120,00BAR", TPointColour::Green},
                         Case{"кПа", 40, "0)  40кПа", TPointColour::Red},
                         Case{"KPA", 2, "0)  2KPA", TPointColour::Red},
                         Case{"мбар", 60, "0)  60мбар", TPointColour::Red}}) {
        SCOPED_TRACE(std::string(c.Dimension) + " " + std::to_string(c.Peak));
        auto v = Trace(10, 0);
        double max = 0;
        for (double x : v) max = std::max(max, x);
        // A flat top at exactly the peak value over the samples nearest each TDC.
        for (double& x : v) x = std::min(x * c.Peak / max * 1.2, c.Peak);
        TPressureOptions o;
        o.Points = true;
        o.Dimension = c.Dimension;
        const TPressureResult r = AutotuneFromPressure(Context(v), o);
        ASSERT_TRUE(r.Result.Ok) << r.Result.Error;
        const TPressurePoint* p = Find(r, "0)");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Remark, c.Label);
        EXPECT_EQ(p->Colour, c.Colour);
    }
}

TEST(PressureTest, ADieselInBarOrKilopascalsGivesOneRatioAndLosses) {
    // A diesel of a high ratio: peaks above the peak rule's 50 bar.
    std::vector<double> bar(14000, 0.0);
    CylinderPressure p;
    p.Rpm = 800;
    p.CompressionRatio = 23;
    p.Losses = 0.05;
    p.IntakeBar = -0.05;
    p.FirstTdc = 0.05;
    AddCylinderPressure(bar, kRate, p);
    double peak = 0;
    for (const double x : bar) peak = std::max(peak, x);
    // Above 50 an unnamed unit would be read as kilopascals, so the bar cases show that the named
    // unit decides only if the trace passes this limit.
    ASSERT_GT(peak, 50);
    std::vector<double> kpa = bar;
    for (double& x : kpa) x *= 100;
    struct Case {
        const char* Dimension;
        const std::vector<double>* Trace;
    };
    // Results of the first case, kept as the reference for the rest. The first case is compared
    // with itself; the others must agree to 1e-9, since changing the unit may not change a ratio
    // or a share.
    std::vector<TCompression> first;
    for (const Case c :
         {Case{"бар", &bar}, Case{"Bar", &bar}, Case{"кПа", &kpa}, Case{"kPa", &kpa}}) {
        SCOPED_TRACE(c.Dimension);
        TPressureOptions o;
        o.Points = true;
        o.Dimension = c.Dimension;
        const TPressureResult r = AutotuneFromPressure(Context(*c.Trace), o);
        ASSERT_TRUE(r.Result.Ok) << r.Result.Error;
        ASSERT_FALSE(r.Cycles.empty());
        for (const TCompression& cycle : r.Cycles) {
            EXPECT_NEAR(cycle.Ratio, 23, 1);
            EXPECT_NEAR(cycle.Losses, 0.05, 0.02);
        }
        if (first.empty()) first = r.Cycles;
        // Equal sizes come first, because the loop indexes both lists by the same k.
        ASSERT_EQ(r.Cycles.size(), first.size());
        for (std::size_t k = 0; k < first.size(); ++k) {
            EXPECT_NEAR(r.Cycles[k].Ratio, first[k].Ratio, 1e-9);
            EXPECT_NEAR(r.Cycles[k].Losses, first[k].Losses, 1e-9);
        }
    }
}

// The ruler here runs from TDC to TDC, samples 4000 to 7000, instead of being centred on one.
// Moving the maximum from 720 to 721 puts the second TDC below it, so that cycle gets points too.
TEST(PressureTest, PointsOnlyForCyclesOnTheRuler) {
    struct Case {
        double Min, Max;
        std::size_t Cycles;
    };
    // TDCs at 0 and 720 deg: 0 = Minimum - 1 gets points, 720 = Maximum does not.
    for (const Case c : {Case{1, 720, 1}, Case{0, 721, 2}}) {
        const auto v = Trace(10, 0);
        TAutotuneContext ctx = Context(v);
        ctx.Ruler.Minimum = c.Min;
        ctx.Ruler.Maximum = c.Max;
        ctx.Ruler.StartPosition = 4000 * kDt / ctx.Ruler.SigMax;
        ctx.Ruler.EndPosition = 7000 * kDt / ctx.Ruler.SigMax;
        TPressureOptions o;
        o.Points = true;
        const TPressureResult r = AutotuneFromPressure(ctx, o);
        ASSERT_TRUE(r.Result.Ok) << r.Result.Error;
        std::size_t cycles = 0;
        // The "0)" remark serves as the count of cycles that got points.
        for (const TPressurePoint& p : r.Points)
            if (p.Remark.rfind("0)", 0) == 0) ++cycles;
        EXPECT_EQ(cycles, c.Cycles);
    }
}

TEST(PressureTest, AdvanceFromTheSparkOnlyWithTheSyncAxis) {
    const auto v = Trace(10, 0);
    // A spark 10 deg (about 42 samples at 4800 deg/s) before each TDC.
    SyncPulses spark;
    spark.Period = kCycle;
    spark.Width = 0.002;
    spark.Level = 255;
    spark.Baseline = 128;
    // 800 rpm is 4800 deg/s, so 10 deg last about 2.08 ms and the first pulse starts near 47.9 ms.
    // With a period of one cycle, each later TDC has the same lead.
    spark.Delay = 0.05 - 10.0 / 4800;
    const auto codes = MakeSyncPulses(v.size(), kRate, spark);
    std::vector<double> sync(codes.begin(), codes.end());
    // Matches the offset of -128 that WithSync declares: the baseline becomes 0 and the pulse 127.
    for (double& x : sync) x -= 128;
    TAutotuneContext ctx = test::WithSync(Context(v), sync, kRate);
    ctx.SparkAngle = 10;
    TPressureOptions o;
    o.Points = true;
    ctx.SyncVisible = false;
    // The result is a temporary, so the pointer may only be compared within this statement. Below,
    // the result is kept in r because the point is read afterwards.
    EXPECT_EQ(Find(AutotuneFromPressure(ctx, o), "УОЗ"), nullptr);
    ctx.SyncVisible = true;
    const TPressureResult r = AutotuneFromPressure(ctx, o);
    const TPressurePoint* p = Find(r, "УОЗ");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Remark, "УОЗ: 10°");
    EXPECT_EQ(p->Colour, TPointColour::Green);
}

TEST(PressureTest, IntakeClosingRefinedAddsTheSymmetryPoint) {
    const auto v = Trace(10, 0);
    for (bool symmetry : {false, true}) {
        TPressureOptions o;
        o.Points = true;
        o.Symmetry = symmetry;
        const TPressureResult r = AutotuneFromPressure(Context(v), o);
        ASSERT_TRUE(r.Result.Ok) << r.Result.Error;
        // Required in both passes, so that a missing symmetry point in the first pass comes from
        // the option and not from an intake closing that was never refined.
        ASSERT_NE(Find(r, "4')  "), nullptr);  // the generated intake is refined
        // Searched by its flag, since the point has no remark for Find to match.
        const auto sym = std::find_if(r.Points.begin(), r.Points.end(),
                                      [](const TPressurePoint& p) { return p.Symmetry; });
        EXPECT_EQ(sym != r.Points.end(), symmetry);
        if (sym != r.Points.end()) {
            EXPECT_TRUE(sym->Remark.empty());
        }
    }
}

TEST(PressureTest, HoseMovesTheLossesWindow) {
    // Losses of 0.1 at 90..109 deg, 0.2 at 110..140, 0.5 elsewhere.
    std::vector<double> table(361, 0.0);
    for (int k = 10; k <= 180; ++k) {
        const double a = -0.5;
        const double share = k >= 90 && k < 110 ? 0.1 : k >= 110 && k <= 140 ? 0.2 : 0.5;
        table[static_cast<std::size_t>(180 - k)] = a;
        table[static_cast<std::size_t>(180 + k)] = a - share * (a + 1.01);
    }
    struct Case {
        double Theta;
        bool Hose;
        double Losses;
    };
    for (const Case c :
         {Case{-60, false, 0.5}, Case{-60, true, (20 * 0.1 + 0.2) / 21}, Case{-90, true, 0.2}}) {
        SCOPED_TRACE(c.Theta);
        EXPECT_NEAR(CompressionLosses(table, c.Theta, c.Hose, 800, 20).Losses, c.Losses, 1e-12);
    }
}

TEST(PressureTest, FailuresAndHelpers) {
    const std::vector<double> flat(2000, 1.0);
    EXPECT_EQ(AutotuneFromPressure(Context(flat), {}).Result.Error,
              autotune_text::NoPressurePeaks());
    const auto v = Trace(10, 0);
    TAutotuneContext few = Context(v);
    // Cuts the range to 100 samples, 5 ms, while the values still hold all the peaks: the range
    // counts, not the length of the series.
    few.Last = 99;
    EXPECT_EQ(AutotuneFromPressure(few, {}).Result.Error, autotune_text::NotEnoughData());
    // The stroke is counted from TDC as a share of the whole. It is past one half at 90 deg
    // because the slant of the connecting rod adds to the crank's own travel.
    EXPECT_DOUBLE_EQ(PistonStroke(90), 0.5625);
    EXPECT_DOUBLE_EQ(PistonStroke(180), 1);
    // The result repeats every 180 deg, not 360: -124 + 180 = 56.
    EXPECT_DOUBLE_EQ(NormalizeAngle180(-124), 56);
    EXPECT_EQ(ColorByWindow(14, 5, 15), TPointColour::Green);   // 4 of a span of 10 off centre
    EXPECT_EQ(ColorByWindow(15, 5, 15), TPointColour::Yellow);  // 5: at the end, inclusive
    EXPECT_EQ(ColorByWindow(15.1, 5, 15), TPointColour::Red);
    EXPECT_EQ(ColorByLimits(16, 15, 10), TPointColour::Red);
    EXPECT_EQ(ColorByLimits(12, 15, 10), TPointColour::Yellow);
    // The upper limit is passed first. A value equal to the lower one is still green, and yellow
    // starts above it.
    EXPECT_EQ(ColorByLimits(10, 15, 10), TPointColour::Green);
}

}  // namespace
}  // namespace vx
