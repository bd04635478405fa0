// The electrical window's charts as data: the cranking chart's resolution, the charging
// ripple, the glow current, the map's hint and the zoom buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analyses/electrical/PwrCharts.h"

namespace vx {
namespace {

// A cranking at 100 kS/s: the relay from 0.5 s, the cranking from 0.52 s for 0.8 s.
TPwrContext Cranking(int breaks) {
    TPwrContext c;
    c.Rate = 100000;
    c.Dt = 1 / c.Rate;
    c.TimeBase = 2;
    c.N = 200000;
    // Every sample gets a value: the current repeats 0..-6 every seven samples and the voltage
    // stays at 12, so the expected axes can be worked out by hand.
    c.I.resize(static_cast<std::size_t>(c.N));
    c.U.resize(static_cast<std::size_t>(c.N));
    for (std::int64_t i = 0; i < c.N; ++i) {
        c.I[static_cast<std::size_t>(i)] = -static_cast<double>(i % 7);  // a reversed clamp
        c.U[static_cast<std::size_t>(i)] = 12;
    }
    // Sample indices: 52000 / 100000 = 0.52 s, and the relay's 2000 samples put its start at
    // 50000.
    c.CrankStart = 52000;
    c.RelayLength = 2000;
    c.CrankLength = 80000;
    c.Breaks = breaks;
    // Sign turns the readings 0..-6 into 0..6, then ClampZero takes 1 off, leaving -1..5.
    c.Sign = -1;
    c.ClampZero = 1;
    return c;
}

TEST(PwrCharts, CrankingResolutionAndTheInrushSampleBySample) {
    for (int breaks : {0, 2}) {
        SCOPED_TRACE(breaks);
        const TPwrContext c = Cranking(breaks);
        const TPwrCrankChart chart = BuildPwrCrankChart(c);
        ASSERT_TRUE(chart.Filled);
        // The absolute start time includes TimeBase, while the curve's X counts from the cranking
        // start, which is why its first X is negative.
        EXPECT_DOUBLE_EQ(chart.AnalysisStartTime, 0.52 + 2);
        // The breaks setting picks the coarse step: 1 ms is 100 samples a point, 0.2 ms is 20.
        const double step = breaks == 0 ? 0.001 : 0.0002;
        // Margin (80000 + 2000) div 10 = 8200 samples before the relay.
        EXPECT_NEAR(chart.Current.X.front(), -(2000 + 8200) * c.Dt, 1e-12);
        EXPECT_NEAR(chart.Current.X[1] - chart.Current.X[0], step, 1e-12);
        // From 10 ms before to 20 ms after the start, every sample.
        std::size_t fine = 0;
        // X must rise strictly, also where coarse and fine points meet. A point counts as fine
        // only when it lies one sample period after its predecessor.
        for (std::size_t k = 1; k < chart.Current.Count(); ++k) {
            const double x = chart.Current.X[k];
            ASSERT_GT(x, chart.Current.X[k - 1]) << k;
            if (x >= -0.01 - 1e-12 && x <= 0.02 + 1e-12 &&
                std::fabs(x - chart.Current.X[k - 1] - c.Dt) < 1e-12)
                ++fine;
        }
        // 30 ms at 100 kS/s is 3000 samples; the tolerance at the ends may let in one more.
        EXPECT_GE(fine, 3000u);
        // A decimated point: Sign x mean - ClampZero; one sample: Sign x value - ClampZero.
        const std::size_t first = 0;
        double mean = 0;
        // Rounded, since the product of two doubles can fall just under the whole number and
        // truncation would lose a sample.
        const auto t = static_cast<std::int64_t>(std::llround(step * c.Rate));
        // The first point's block starts at 52000 - 2000 - 8200 = 41800.
        for (std::int64_t i = 0; i < t; ++i) mean += c.I[static_cast<std::size_t>(41800 + i)];
        EXPECT_NEAR(chart.Current.Y[first], -(mean / static_cast<double>(t)) - 1, 1e-9);
        EXPECT_DOUBLE_EQ(chart.VoltageAxis.Max, 12);
        // Values -1..5: centre 2, half-span 3 x 1.1; the minimum at most a twentieth below 0.
        EXPECT_DOUBLE_EQ(chart.CurrentAxis.Max, 5.3);
        EXPECT_DOUBLE_EQ(chart.CurrentAxis.Min, -0.265);
        EXPECT_NEAR(chart.DataMax - chart.DataMin, chart.Current.X.back() - chart.Current.X.front(),
                    1e-12);
    }
    TPwrContext before = Cranking(0);
    before.CrankStart = 1000;  // the relay would begin before the recording
    EXPECT_FALSE(BuildPwrCrankChart(before).Filled);
}

TEST(PwrCharts, RippleOfTwoPeriodWindowsAveragesTheRuns) {
    const double rate = 20000, f = 1000;
    TValues u(6000);
    for (std::size_t i = 0; i < u.size(); ++i)
        u[i] = 14 + 0.05 * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / rate + 0.3);
    TPwrPoints p;
    // The block is given as first and end index, 1000 up to 3000. A period is 20 samples, so the
    // window is 40; the sine's amplitude of 0.05 makes a ripple of 0.1 peak to peak.
    const double ripple = FillPwrRipple(u, 1000, 3000, rate, f, 14, p);
    ASSERT_EQ(p.Count(), 2000u);  // 0.1 s: 50 runs of a 40-sample window
    EXPECT_DOUBLE_EQ(p.X[1], 1 / rate);
    EXPECT_NEAR(ripple, 0.1, 0.003);
    EXPECT_NEAR(p.Y[10], u[1010] - 14 + 14, 1e-9) << "the mean of whole periods is the offset";
    EXPECT_EQ(FillPwrRipple(u, 0, 0, rate, f, 14, p), 0) << "an empty block";
    EXPECT_EQ(FillPwrRipple(u, 1000, 1030, rate, f, 14, p), 0) << "no complete run";
    EXPECT_EQ(FillPwrRipple(u, 1000, 3000, rate, 0, 14, p), 0) << "no frequency, no division";
    // The first call left 2000 points in p, so this also shows that a refused call leaves no old
    // curve behind.
    EXPECT_TRUE(p.Empty());
}

TEST(PwrCharts, ChargingReadoutOrderAndLabels) {
    TPwrChargeChart chart;
    chart.Idle.X = {0};
    chart.Load.X = {0};
    // Ripples are held in volts and shown in whole millivolts: 0.1004 gives 100, 0.0426 gives 43.
    // The load comes before idle, with or without names.
    chart.RippleIdle = 0.1004;
    chart.RippleLoad = 0.0426;
    EXPECT_EQ(PwrChargeReadout(chart, true),
              (std::vector<std::string>{" Нагрузка:43мВ ", " ХХ:100мВ "}));
    EXPECT_EQ(PwrChargeReadout(chart, false), (std::vector<std::string>{" 43мВ ", " 100мВ "}));
}

TEST(PwrCharts, GlowPointsOfOneMillisecond) {
    TPwrContext c;
    c.Rate = 10000;
    c.Dt = 1e-4;
    // 30 s of recording hold the glow from 2 s to 12 s together with its 1 s margin on both sides.
    c.N = 300000;
    c.I.assign(static_cast<std::size_t>(c.N), 10.0);
    c.GlowStart = 20000;
    c.GlowLength = 100000;
    const TPwrGlowChart chart = BuildPwrGlowChart(c);
    ASSERT_FALSE(chart.Current.Empty());
    EXPECT_NEAR(chart.Current.X.front(), -1.0, 1e-12);  // a margin of a tenth
    EXPECT_NEAR(chart.Current.X[1] - chart.Current.X[0], 0.001, 1e-12);
    // 10 s of glow and two margins of 1 s make 12 s, one point a millisecond.
    EXPECT_EQ(chart.Current.Count(), 12000u);
    EXPECT_DOUBLE_EQ(chart.Axis.Max, 10);
    c.GlowLength = 0;
    EXPECT_TRUE(BuildPwrGlowChart(c).Current.Empty());
}

TEST(PwrCharts, MapHintCursorTextsAndZoom) {
    TPwrState s;
    s.Map[25][16] = 8;
    // 20 ° falls in row 25 and 100 % in column 16; the stored 8 is shown as 4, as the 6 below is
    // shown as 2.
    EXPECT_EQ(PwrMapHint(s, 20, 100), "T = 20 °; C = 100 %; P = 4");
    s.Map[30][16] = 6;
    EXPECT_EQ(PwrMapHint(s, 90, 300), "T = 90 °; C = 300 %; P = 2") << "cells limited";
    EXPECT_EQ(PwrMapHint(s, -30, 20), "T = -30 °; C = 20 %; P = 0");
    EXPECT_EQ(PwrCrankCursorText("0,125", 153.4, 11.26), "X = 0,125 с; I = 153 A; U = 11,3 В");
    EXPECT_EQ(PwrChargeCursorText("12,5", 14.126), "X = 12,5 мс; U = 14,13 В");
    // 9.25 is exact in binary, so this pins a tie rounded up; printf's usual rounding to even
    // would give 9.2.
    EXPECT_EQ(PwrGlowCursorText("3", 9.25), "X = 3 с; I = 9,3 A");

    TPwrResult r;
    TPwrZoom z;
    EXPECT_FALSE(PwrRelayZoom(r, -10, z)) << "no relay phase";
    // The relay time is in milliseconds but the view limits are in seconds: the 20 ms phase lies
    // within -0.03..0.004.
    r.RelayTime = 20;
    r.RelayCurrent = 30;
    ASSERT_TRUE(PwrRelayZoom(r, -10, z));
    EXPECT_DOUBLE_EQ(z.AxisMax, 40);
    EXPECT_DOUBLE_EQ(z.ViewMin, -0.03);
    EXPECT_DOUBLE_EQ(z.ViewMax, 0.004);
    EXPECT_EQ(PwrGradeColour(5), 0x0080FF);
    EXPECT_EQ(PwrGradeColour(9), 0x80FF80);
}

}  // namespace
}  // namespace vx
