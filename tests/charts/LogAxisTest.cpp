// The logarithmic axis: ticks per decade with their minor ticks, the value <-> pixel mapping
// on a chart, a zoom, and non-positive ranges drawn linearly instead.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "charts/pack/AxisMath.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "tests/charts/ChartTestUtil.h"

namespace vx {
namespace {

using charttest::Render;
using charttest::SaveOutput;

std::vector<double> Times(std::vector<double> mantissas, double decade) {
    for (double& m : mantissas) m *= decade;
    return mantissas;
}

std::vector<double> Join(std::initializer_list<std::vector<double>> parts) {
    std::vector<double> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], want[i], want[i] * 1e-12) << "at " << i;
    }
}

const std::vector<double> k2to9{2, 3, 4, 5, 6, 7, 8, 9};

// Labels 30 pixels wide, 600 pixels of axis.
TEST(LogAxisTicks, DecadesWithMinorTicksBetween) {
    const TLabelExtent width30 = [](double) { return 30; };
    struct TCase {
        const char* name;
        double min, max;
        int pixels;
        std::vector<double> major, minor;
        int decadeStep;
    } cases[] = {
        {"1-10", 1, 10, 600, {1, 10}, k2to9, 1},
        {"0.5-2000",
         0.5,
         2000,
         600,
         {1, 10, 100, 1000},
         Join({Times({5, 6, 7, 8, 9}, 0.1), k2to9, Times(k2to9, 10), Times(k2to9, 100), {2000}}),
         1},
        {"1e-3-1e3",
         1e-3,
         1e3,
         600,
         {1e-3, 1e-2, 1e-1, 1, 10, 100, 1000},
         Join({Times(k2to9, 1e-3), Times(k2to9, 1e-2), Times(k2to9, 1e-1), k2to9, Times(k2to9, 10),
               Times(k2to9, 100)}),
         1},
        // 35 pixels a decade: the gap from 9 to 10 is under 2 pixels, 5 to 10 is not.
        {"coarse minor ticks",
         1,
         1e4,
         140,
         {1, 10, 100, 1000, 1e4},
         Join({{2, 5}, {20, 50}, {200, 500}, {2000, 5000}}),
         1},
        // 5 pixels a decade: labels every tenth decade, minor ticks on the others.
        {"dense decades", 1e-30, 1e30, 300, {1e-30, 1e-20, 1e-10, 1, 1e10, 1e20, 1e30}, {}, 10},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TLogTicks t = LogTickValues(c.min, c.max, c.pixels, width30, 10, 3);
        EXPECT_EQ(t.DecadeStep, c.decadeStep);
        ExpectValues(t.Major, c.major);
        if (c.decadeStep == 10) {
            EXPECT_EQ(t.Minor.size(), 61u - 7u);  // every other decade
        } else {
            ExpectValues(t.Minor, c.minor);
        }
    }
}

// Less than two powers of ten in view: the linear 1-2-5 labels, measured where the scale
// is densest.
TEST(LogAxisTicks, NarrowRangeTakesLinearLabels) {
    const TLogTicks t = LogTickValues(
        20, 80, 600, [](double) { return 30; }, 10, 1);
    EXPECT_EQ(t.DecadeStep, 0);
    // 600 pixels over 20..80 are about 325 pixels at the density of the top end: 33 pixels
    // a label take a step of 10.
    EXPECT_DOUBLE_EQ(t.LinearStep, 10);
    ExpectValues(t.Major, {20, 30, 40, 50, 60, 70, 80});
    ExpectValues(t.Minor, {25, 35, 45, 55, 65, 75});  // one between each two labels
}

TEST(LogAxisMap, RefusesNonPositiveRangesAndMapsLinearlyInstead) {
    struct TCase {
        double min, max;
        bool log;
    } cases[] = {{1, 1000, true}, {1e-6, 2e4, true},    {0, 1000, false}, {-10, 10, false},
                 {5, 5, false},   {1, INFINITY, false}, {2, 1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.min);
        EXPECT_EQ(LogRangeValid(c.min, c.max), c.log);
        const TAxisMap m = MakeLogAxisMap(c.min, c.max, 100, 400, true, false);
        EXPECT_EQ(m.Log, c.log);
        if (!c.log) {
            const TAxisMap lin = MakeAxisMap(c.min, c.max, 100, 400, true, false);
            EXPECT_EQ(m.ToPixel(c.max), lin.ToPixel(c.max));
            EXPECT_EQ(m.ToPixel((c.min + c.max) / 2), lin.ToPixel((c.min + c.max) / 2));
        }
    }
    const TAxisMap m = MakeLogAxisMap(1, 1000, 100, 400, true, false);
    EXPECT_EQ(m.ToPixel(1), 100);
    EXPECT_EQ(m.ToPixel(10), 200);
    EXPECT_EQ(m.ToPixel(1000), 400);
    EXPECT_NEAR(m.ToValue(250), std::sqrt(1000.0), 1e-9);
    // Zero and below lie beyond the low end, far off the plot; NaN stays a gap.
    EXPECT_EQ(m.ToPixel(0), -TAxisMap::kPixelLimit);
    EXPECT_EQ(m.ToPixel(-5), -TAxisMap::kPixelLimit);
    EXPECT_TRUE(std::isnan(m.ToPixelF(NAN)));
    // Vertical: the minimum at the bottom.
    const TAxisMap v = MakeLogAxisMap(1, 100, 10, 210, false, false);
    EXPECT_EQ(v.ToPixel(1), 210);
    EXPECT_EQ(v.ToPixel(10), 110);
    EXPECT_EQ(v.ToPixel(0), TAxisMap::kPixelLimit);
}

// A chart with a logarithmic frequency axis: ticks where the decades fall, a curve
// y = log10(x) drawn from 10^5 evenly spaced points as a straight line, and a zoom.
TEST(LogAxisChart, DecadesOnTheChartAndZoom) {
    TChart chart;
    TChartAxis* h = chart.BottomAxis();
    h->SetLogarithmic(true);
    h->SetMinMax(1, 1e5);
    chart.LeftAxis()->SetMinMax(0, 5);
    auto* s = chart.AddSeries<TFastLineSeries>();
    s->SetColor(clRed);
    const int n = 100000;
    std::vector<double> ys(n);
    for (int i = 0; i < n; ++i) ys[static_cast<std::size_t>(i)] = std::log10(1.0 + i);
    s->SetValues(1.0, 1.0, std::move(ys));
    TBitmap img = Render(chart, 640, 400);
    SaveOutput(img, "log-axis.png");
    EXPECT_TRUE(h->IsLogarithmic());
    const int a = h->IStartPos(), b = h->IEndPos();
    // Labelled ticks on the decades, evenly spaced.
    ASSERT_EQ(h->TickList().size(), 6u);
    for (int k = 0; k <= 5; ++k) {
        const TAxisTick& t = h->TickList()[static_cast<std::size_t>(k)];
        EXPECT_NEAR(t.Value, std::pow(10.0, k), 1e-9);
        EXPECT_EQ(t.Pos, RoundPixel(a + (b - a) * k / 5.0));
    }
    EXPECT_EQ(h->MinorTickList().size(), 5u * 8u);
    EXPECT_EQ(h->CalcPosValue(100), RoundPixel(a + (b - a) * 0.4));
    EXPECT_NEAR(h->CalcPosPoint(h->CalcPosValue(316.2)), 316.2, 316.2 * 0.02);
    // The line y = log10(x) is straight on this axis: the point of every decade is red.
    for (int k = 1; k <= 4; ++k) {
        const double x = std::pow(10.0, k);
        const int px = h->CalcPosValue(x), py = chart.LeftAxis()->CalcPosValue(k);
        bool red = false;
        for (int dy = -1; dy <= 1; ++dy) red = red || img.Pixel(px, py + dy) == clRed;
        EXPECT_TRUE(red) << x;
    }

    // Zoom into 10..100.
    h->SetMinMax(10, 100);
    img = Render(chart, 640, 400);
    SaveOutput(img, "log-axis-zoom.png");
    ASSERT_EQ(h->TickList().size(), 2u);
    EXPECT_EQ(h->TickList()[0].Pos, h->IStartPos());
    EXPECT_EQ(h->TickList()[1].Pos, h->IEndPos());
    ASSERT_EQ(h->MinorTickList().size(), 8u);
    EXPECT_NEAR(h->MinorTickList()[0].Value, 20, 1e-12);
    EXPECT_EQ(h->CalcPosValue(std::sqrt(10.0) * 10),
              RoundPixel((h->IStartPos() + h->IEndPos()) / 2.0));
    const int px = h->CalcPosValue(50), py = chart.LeftAxis()->CalcPosValue(std::log10(50.0));
    bool red = false;
    for (int dy = -1; dy <= 1; ++dy) red = red || img.Pixel(px, py + dy) == clRed;
    EXPECT_TRUE(red);
}

// Given a range that is not positive the axis draws linearly: the same ticks and pixels as
// a linear axis, and logarithmic again once the range is positive.
TEST(LogAxisChart, NonPositiveRangeIsRefusedAndDrawnLinearly) {
    TChart logChart, linChart;
    for (TChart* c : {&logChart, &linChart}) {
        auto* s = c->AddSeries<TLineSeries>();
        s->AddXY(0, 1);
        s->AddXY(1000, 2);
        c->LeftAxis()->SetMinMax(0, 3);
        c->BottomAxis()->SetMinMax(0, 1000);
    }
    logChart.BottomAxis()->SetLogarithmic(true);
    for (const auto& [min, max] : {std::pair{0.0, 1000.0}, std::pair{-100.0, 100.0}}) {
        logChart.BottomAxis()->SetMinMax(min, max);
        linChart.BottomAxis()->SetMinMax(min, max);
        const TBitmap a = Render(logChart, 400, 300);
        const TBitmap b = Render(linChart, 400, 300);
        EXPECT_TRUE(logChart.BottomAxis()->Logarithmic());
        EXPECT_FALSE(logChart.BottomAxis()->IsLogarithmic());
        EXPECT_EQ(logChart.BottomAxis()->TickList(), linChart.BottomAxis()->TickList());
        EXPECT_EQ(logChart.BottomAxis()->CalcPosValue(500),
                  linChart.BottomAxis()->CalcPosValue(500));
        int differing = 0;
        for (int y = 0; y < a.Height(); ++y) {
            for (int x = 0; x < a.Width(); ++x) differing += a.Pixel(x, y) != b.Pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
    SaveOutput(Render(logChart, 400, 300), "log-axis-refused.png");
    logChart.BottomAxis()->SetMinMax(1, 1000);
    (void)Render(logChart, 400, 300);
    EXPECT_TRUE(logChart.BottomAxis()->IsLogarithmic());
    EXPECT_EQ(logChart.BottomAxis()->TickList().size(), 4u);
}

}  // namespace
}  // namespace vx
