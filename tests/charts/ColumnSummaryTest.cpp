// A long series drawn from its per-column summary looks, pixel for pixel, as drawn from
// every sample, whatever the view, the insignificance level, the axis direction, gaps, or
// the pieces the values come in; and the summary holds at most two points a column.
#include "charts/pack/ColumnSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "tests/charts/ChartTestUtil.h"

namespace vx {
namespace {

enum class TShape { Noise, Steps, Gaps, Flat };

std::vector<double> Signal(TShape shape, int n) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 0.2);
    std::vector<double> ys(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double& y = ys[static_cast<std::size_t>(i)];
        switch (shape) {
            case TShape::Noise:
                // Quiet stretches (collapsed by the insignificance level) between loud ones.
                y = std::sin(i * 7e-4) + noise(rng) * ((i / 20000) % 2 == 0 ? 0.05 : 1);
                break;
            case TShape::Steps:
                y = (i / 3001) % 2 == 0 ? -1.2 : 1.1 + noise(rng) * 0.01;
                break;
            case TShape::Gaps:
                y = (i / 700) % 5 == 0 ? std::numeric_limits<double>::quiet_NaN()
                                       : std::cos(i * 3e-4) + noise(rng);
                break;
            case TShape::Flat:
                y = 0.25;
                break;
        }
    }
    return ys;
}

TEST(ColumnSummary, DrawsTheSamePixelsAsTheSamples) {
    const TUniformX rule{-2, 5e-5};
    const int n = 200000;
    struct Case {
        const char* name;
        TShape shape;
        double lo, hi;
        double insignificant;
        bool inverted;
        int piece;  // values fed this many at a time
    };
    const Case cases[] = {
        {"whole, plain", TShape::Noise, -2, 8, 0, false, 4096},
        {"whole, insignificant", TShape::Noise, -2, 8, 0.05, false, 1000},
        {"inside, odd pieces", TShape::Noise, 0.5, 1.5, 0.05, false, 777},
        {"view begins before the data", TShape::Noise, -3, 1, 0.05, false, 1},
        {"view ends after the data", TShape::Steps, 5, 9, 0.05, false, n},
        {"inverted axis", TShape::Steps, -1, 7, 0.05, true, 5000},
        {"gaps", TShape::Gaps, -2, 8, 0.05, false, 4096},
        {"flat", TShape::Flat, 0, 4, 0.05, false, 4096},
    };
    for (const Case& c : cases) {
        const std::vector<double> ys = Signal(c.shape, n);
        const auto setUp = [&](TChart& chart) {
            auto* s = chart.AddSeries<TFastLineSeries>();
            chart.LeftAxis()->SetMinMax(-1.6, 1.6);
            chart.BottomAxis()->SetMinMax(c.lo, c.hi);
            chart.BottomAxis()->SetInverted(c.inverted);
            return s;
        };
        TChart full;
        TFastLineSeries* samples = setUp(full);
        samples->Insignificant = c.insignificant;
        samples->SetValues(rule.First, rule.Step, ys);
        const TBitmap want = charttest::Render(full, 640, 400);

        // The summary of what the fast line draws: from the point before the view to the
        // point after it, on the axis as it was laid out.
        const TChartAxis& bottom = *full.BottomAxis();
        const int first = FirstIndexAtOrAfter(rule, n, std::min(c.lo, c.hi));
        const int last = LastIndexAtOrBefore(rule, n, std::max(c.lo, c.hi));
        TColumnSummary summary;
        summary.Begin(rule, n, std::max(0, first - 1), std::min(last + 1, n - 1), bottom.Map(),
                      c.insignificant);
        for (int at = 0; at < n; at += c.piece)
            summary.Feed(at, ys.data() + at, std::min(c.piece, n - at));
        std::vector<double> xs, sy;
        summary.Finish(xs, sy);
        EXPECT_LE(sy.size(), 2u * static_cast<unsigned>(summary.Columns())) << c.name;
        EXPECT_LE(summary.Columns(), std::abs(bottom.IAxisSize()) + 3) << c.name;

        TChart shown;
        TFastLineSeries* columns = setUp(shown);
        columns->SetValues(std::move(xs), std::move(sy));
        const TBitmap got = charttest::Render(shown, 640, 400);
        EXPECT_TRUE(got.SameImage(want)) << c.name;
        if (!got.SameImage(want)) {
            charttest::SaveOutput(want, std::string("column-summary-want-") + c.name + ".png");
            charttest::SaveOutput(got, std::string("column-summary-got-") + c.name + ".png");
        }
    }
}

// Points outside the range given and pieces before or after it are passed over; an empty
// range gives no points.
TEST(ColumnSummary, KeepsToItsRange) {
    const TUniformX rule{0, 1};
    const TAxisMap map = MakeAxisMap(0, 100, 0, 10, true, false);  // 10 points a pixel
    const std::vector<double> ys = {5, 1, 9, 3, 7, 2, 8, 4, 6, 0, 5, 5};
    TColumnSummary s;
    s.Begin(rule, 12, 1, 8, map, 0);
    s.Feed(9, ys.data() + 9, 3);  // after the range
    s.Feed(0, ys.data(), 9);
    std::vector<double> xs, out;
    s.Finish(xs, out);
    // Points 1..5 round to pixel 0 (x 5 is pixel 0.5, halves to even), 6..8 to pixel 1;
    // each column's least and greatest value in the order they occur.
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 6, 7}));
    EXPECT_EQ(out, (std::vector<double>{1, 9, 8, 4}));
    s.Begin(rule, 12, 5, 4, map, 0);
    s.Feed(0, ys.data(), 12);
    s.Finish(xs, out);
    EXPECT_TRUE(out.empty());
}

// A column known but for its sum is drawn the same for every sum in its bounds exactly
// when SameForSums says so: the ends far from the mean at both sums, or no level.
TEST(ColumnSummary, SameForSumsWhenTheMeanMovesNoEnd) {
    const TUniformX rule{0, 1};
    const TAxisMap map = MakeAxisMap(0, 100, 0, 1, true, false);  // 100 points a pixel
    struct Case {
        const char* what;
        double level, low, high;  // sums of ten numbers from 0 to 10
        bool same;
    };
    const Case cases[] = {
        {"the mean far from both ends", 0.5, 40, 60, true},
        {"no level", 0, 1, 99, true},
        {"one sum", 0.5, 3, 3, true},
        {"the least end near the mean at the lower sum only", 0.5, 2, 8, false},
        {"the least end near the mean at both sums", 0.5, 1, 3, false},
        {"the greatest end near the mean at the higher sum", 0.5, 80, 97, false},
        {"the mean just at the level from an end", 0.5, 5, 40, true},
    };
    for (const Case& c : cases) {
        TColumnSummary s;
        s.Begin(rule, 10, 0, 9, map, c.level);
        ASSERT_EQ(s.Columns(), 1) << c.what;
        const auto drawn = [&](double sum) {
            s.SetColumn(0, {0, 10, sum, 10, 2, 7, 0, 9});
            std::vector<double> xs, ys;
            s.Finish(xs, ys);
            return ys;
        };
        TColumnSummary::TStats low{0, 10, c.low, 10, 2, 7, 0, 9}, high = low;
        high.Sum = c.high;
        EXPECT_EQ(s.SameForSums(low, high), c.same) << c.what;
        bool alike = true;
        for (int k = 0; k <= 8; ++k)
            alike = alike && drawn(c.low + (c.high - c.low) * k / 8) == drawn(c.low);
        EXPECT_EQ(alike, c.same) << c.what;
    }
}

}  // namespace
}  // namespace vx
