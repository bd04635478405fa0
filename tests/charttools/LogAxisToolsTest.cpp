// The scroll bar and the axis tool on a logarithmic axis: they set its range as on a linear
// one, the axis shows it logarithmically, and a range that is not positive is drawn
// linearly instead of failing.
#include <gtest/gtest.h>

#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarBinding.h"
#include "tests/charts/ChartTestUtil.h"
#include "tests/charttools/AxisToolTestUtil.h"

namespace vx {
namespace {

// The middle pixel of an axis reads the geometric mean of a logarithmic range.
double MiddleValue(const TChartAxis& a) {
    return a.CalcPosPoint((a.IStartPos() + a.IEndPos()) / 2);
}

TEST(LogAxisTools, ScrollBarZoomsAndScrollsALogarithmicAxis) {
    TScrollBarModel bar;
    TScrollBarBinding binding(bar);
    TChart chart;
    binding.SetChart(&chart);
    TChartAxis* h = chart.BottomAxis();
    h->SetLogarithmic(true);
    auto* s = chart.AddSeries<TFastLineSeries>();
    std::vector<double> ys(20000);
    for (std::size_t i = 0; i < ys.size(); ++i) ys[i] = std::sin(0.01 * static_cast<double>(i));
    s->SetValues(0, 0.5, std::move(ys));  // 0 .. 10^4, the first point at 0
    chart.LeftAxis()->SetMinMax(-1.5, 1.5);

    bar.SetDataRange(false, 1e-2, 1e4, 1e-3, 1e4);
    bar.SetView(1, 1000);
    (void)charttest::Render(chart, 600, 300);
    EXPECT_DOUBLE_EQ(h->Minimum(), 1);
    EXPECT_DOUBLE_EQ(h->Maximum(), 1000);
    EXPECT_TRUE(h->IsLogarithmic());
    EXPECT_EQ(h->TickList().size(), 4u);
    EXPECT_NEAR(MiddleValue(*h), std::sqrt(1000.0), std::sqrt(1000.0) * 0.01);

    // Zoom in about the middle of the values, then scroll: the axis follows the bar.
    bar.SetViewLen(100);
    (void)charttest::Render(chart, 600, 300);
    EXPECT_DOUBLE_EQ(h->Minimum(), bar.ViewMin);
    EXPECT_DOUBLE_EQ(h->Maximum(), bar.ViewMax);
    EXPECT_NEAR(h->Maximum() - h->Minimum(), 100, 1e-9);
    EXPECT_TRUE(h->IsLogarithmic());
    const double before = h->Minimum();
    bar.ScrollBy(-0.001);
    EXPECT_LT(h->Minimum(), before);
    bar.ScrollBy(-1);  // against the start of the data: stops there
    const TBitmap img = charttest::Render(chart, 600, 300);
    charttest::SaveOutput(img, "log-axis-scroll-bar.png");
    EXPECT_NEAR(h->Minimum(), 1e-2, 1e-12);
    EXPECT_TRUE(h->IsLogarithmic());
    EXPECT_NEAR(MiddleValue(*h), std::sqrt(h->Minimum() * h->Maximum()),
                std::sqrt(h->Minimum() * h->Maximum()) * 0.03);

    // A data range from 0: the log scale refuses the view and the axis draws it linearly.
    bar.SetDataRange(false, 0, 1e4, 1e-3, 1e4);
    bar.SetView(0, 1000);
    (void)charttest::Render(chart, 600, 300);
    EXPECT_FALSE(h->IsLogarithmic());
    EXPECT_NEAR(MiddleValue(*h), 500, 5);
}

TEST(LogAxisTools, AxisToolSetsALogarithmicAxisAsALinearOne) {
    axistest::TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    TChartAxis* a = f.axes[0];
    a->SetLogarithmic(true);
    t.SetMinMax(1, 1000);
    TBitmap img = axistest::Grab(*f.chart);
    EXPECT_TRUE(a->IsLogarithmic());
    EXPECT_DOUBLE_EQ(a->Minimum(), 1);
    EXPECT_DOUBLE_EQ(a->Maximum(), 1000);
    EXPECT_EQ(a->CalcPosValue(10),
              RoundPixel(a->IEndPos() + (a->IStartPos() - a->IEndPos()) / 3.0));
    // Scale 0.5 about the middle of the values, as on a linear axis.
    t.SetSDS(0.5, 0, 0.5);
    img = axistest::Grab(*f.chart);
    axistest::SaveForReview(img, "log-axis-tool");
    EXPECT_NEAR(a->Minimum(), 250.75, 1e-9);
    EXPECT_NEAR(a->Maximum(), 750.25, 1e-9);
    EXPECT_TRUE(a->IsLogarithmic());
    // Drifted below zero: drawn linearly, the tool keeps its range.
    t.SetSDS(0.5, -600, 0.5);
    img = axistest::Grab(*f.chart);
    EXPECT_LT(a->Minimum(), 0);
    EXPECT_FALSE(a->IsLogarithmic());
    EXPECT_DOUBLE_EQ(t.AxisMinimum(), a->Minimum());
}

}  // namespace
}  // namespace vx
