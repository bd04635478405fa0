// Series storage and the chart's lists of series and axes.
#include <gtest/gtest.h>

#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "tests/charts/ChartTestUtil.h"

namespace vx {
namespace {

// The two iterators cannot convert to double, so the braces choose vector's range constructor and
// copy the whole list, which one EXPECT_EQ can then compare.
std::vector<double> Values(const TChartValueList& v) {
    return {v.Span().begin(), v.Span().end()};
}

TEST(Series, AddXYKeepsXSortedWithItsLabelsAndColours) {
    TLineSeries s;
    // AddXY returns the index at which the point landed, which is the end only while x keeps
    // rising.
    EXPECT_EQ(s.AddXY(2, 20), 0);
    EXPECT_EQ(s.AddXY(5, 50, "five"), 1);
    EXPECT_EQ(s.AddXY(1, 10, {}, clBlue), 0);  // before all
    // Lands at 2, behind the x = 2 point now at index 1, and pushes "five" on to index 3; labels
    // and colours have to move with their values.
    EXPECT_EQ(s.AddXY(2, 21, "two b"), 2);     // after the equal x
    EXPECT_EQ(s.AddXY(NAN, 1), -1);            // no place in a sorted list
    EXPECT_EQ(Values(s.XValues), (std::vector<double>{1, 2, 2, 5}));
    EXPECT_EQ(Values(s.YValues), (std::vector<double>{10, 20, 21, 50}));
    EXPECT_EQ(s.XLabel(2), "two b");
    EXPECT_EQ(s.XLabel(3), "five");
    EXPECT_EQ(s.XLabel(0), "");
    // An index past the end reads like a point without a label.
    EXPECT_EQ(s.XLabel(99), "");
    EXPECT_EQ(s.ValueColor(0), clBlue);
    // A point with no colour of its own reports clDefault, which PointColor resolves to the colour
    // of the series.
    EXPECT_EQ(s.ValueColor(1), clDefault);
    EXPECT_EQ(s.PointColor(1), s.SeriesColor());
    // Takes out the blue point at x = 1, so every later entry moves down one: index 0 has no
    // colour again and "two b" goes from 2 to 1.
    s.Delete(0);
    EXPECT_EQ(s.Count(), 3);
    EXPECT_EQ(s.ValueColor(0), clDefault);
    EXPECT_EQ(s.XLabel(1), "two b");
    s.Delete(7);              // ignored
    EXPECT_EQ(s.Add(99), 2);  // x = the count (3), sorted in before 5
    EXPECT_EQ(s.XValues[2], 3);
    EXPECT_EQ(s.XValues.MinValue(), 2);
    EXPECT_EQ(s.YValues.MaxValue(), 99);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_FALSE(s.HasColors());
    EXPECT_FALSE(s.HasLabels());
    EXPECT_EQ(s.XValues.MinValue(), 0);
}

TEST(Series, BulkValuesAreSortedStablyAndNaNXDropped) {
    TFastLineSeries s;
    // The pair with the NaN x drops out together with its y of 99, and 777 has no x to go with.
    // The two points at x = 1 keep their given order, 10 before 11.
    s.SetValues({3, 1, NAN, 2, 1}, {30, 10, 99, 20, 11, 777});
    EXPECT_EQ(Values(s.XValues), (std::vector<double>{1, 1, 2, 3}));
    EXPECT_EQ(Values(s.YValues), (std::vector<double>{10, 11, 20, 30}));
    const double xs[] = {4, 5}, ys[] = {40, 50};
    s.AddArrays(xs, ys);
    EXPECT_EQ(s.Count(), 6);
    const double back[] = {0.5}, by[] = {5};
    s.AddArrays(back, by);  // out of order: sorted in
    EXPECT_EQ(s.XValues[0], 0.5);
    // Index 0 is the point just sorted in at x = 0.5; the minimum has to follow an edit in place,
    // from 5 to -1.
    s.SetYValue(0, -1);
    EXPECT_EQ(s.YValues.MinValue(), -1);
}

TEST(Series, VisibleIndexRangeFollowsTheHorizontalAxis) {
    TChart chart;
    auto* s = chart.AddSeries<TFastLineSeries>();
    for (int i = 0; i < 100; ++i) s->AddXY(i * 0.5, i);
    struct Case {
        double min, max;
        int first, last;
    };
    // Points lie at x = index / 2, from 0 to 49.5. First is the first point at or after min, last
    // the last at or before max: 10.2..19.9 gives 10.5 (21) and 19.5 (39). With no point inside,
    // last is first - 1, so a loop from first to last runs zero times.
    const Case cases[] = {
        {10, 20, 20, 40},  {10.2, 19.9, 21, 39}, {-5, 2, 0, 4},        {45, 60, 90, 99},
        {60, 70, 100, 99}, {-9, -1, 0, -1},      {10.1, 10.4, 21, 20},  // between two points: none
                                                                        // inside
    };
    for (const Case& c : cases) {
        chart.BottomAxis()->SetMinMax(c.min, c.max);
        s->CalcFirstLastVisibleIndex();
        EXPECT_EQ(s->FirstValueIndex(), c.first) << c.min << ".." << c.max;
        EXPECT_EQ(s->LastValueIndex(), c.last) << c.min << ".." << c.max;
    }
}

TEST(Series, ChartOwnsSeriesAndCustomAxes) {
    TChart chart;
    auto* a = chart.AddSeries<TLineSeries>();
    auto* b = chart.AddSeries<TLineSeries>();
    EXPECT_NE(a->SeriesColor(), b->SeriesColor());  // palette
    EXPECT_EQ(a->ParentChart(), &chart);
    EXPECT_EQ(a->GetVertAxis(), chart.LeftAxis());
    TChartAxis* c1 = chart.AddCustomAxis();
    TChartAxis* c2 = chart.AddCustomAxis(true);
    // Four standard axes come before the two custom ones, so Axis(4) is the first custom axis,
    // while CustomAxis counts from 0 among the custom ones alone.
    EXPECT_EQ(chart.AxisCount(), 6);
    EXPECT_EQ(chart.CustomAxis(1), c2);
    EXPECT_TRUE(c2->Horizontal());
    EXPECT_EQ(chart.Axis(4), c1);
    b->SetVertAxis(c1);
    b->SetHorizAxis(c2);
    chart.RemoveCustomAxis(c1);
    EXPECT_EQ(b->GetVertAxis(), chart.LeftAxis());  // back to the standard axis
    EXPECT_EQ(b->GetHorizAxis(), c2);
    chart.RemoveCustomAxis(chart.LeftAxis());  // not a custom axis: ignored
    EXPECT_EQ(chart.AxisCount(), 5);
    // Drawing order: creation order until an axis is moved last.
    EXPECT_EQ(chart.AxesDrawOrder().back(), c2);
    chart.MoveAxisLast(chart.LeftAxis());
    EXPECT_EQ(chart.AxesDrawOrder().back(), chart.LeftAxis());
    // Deleting a series takes it off the chart.
    delete a;
    EXPECT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.Series(0), b);
    chart.RemoveSeries(b);
    EXPECT_EQ(chart.SeriesCount(), 0);
}

TEST(Series, AxisRangesAndSwitches) {
    TChart chart;
    auto* s = chart.AddSeries<TLineSeries>();
    s->AddXY(-2, 5);
    s->AddXY(8, 15);
    TChartAxis* left = chart.LeftAxis();
    left->AdjustMinMax();
    EXPECT_EQ(left->Minimum(), 5);
    EXPECT_EQ(left->Maximum(), 15);
    left->SetMinMax(10, 0);  // reversed ends are swapped, automatic goes off
    EXPECT_EQ(left->Minimum(), 0);
    EXPECT_EQ(left->Maximum(), 10);
    EXPECT_FALSE(left->Automatic());
    // With automatic off this leaves the set range alone, although the data spans 5 to 15.
    left->AdjustMinMax();
    EXPECT_EQ(left->Maximum(), 10);
    // Each end has its own automatic switch: the maximum returns to the data's 15 while the
    // minimum keeps the set 0.
    left->SetAutomaticMaximum(true);
    left->AdjustMinMax();
    EXPECT_EQ(left->Minimum(), 0);
    EXPECT_EQ(left->Maximum(), 15);
    // A flat series still gets a range.
    TChartAxis* bottom = chart.BottomAxis();
    s->Clear();
    // A single point has no width in x, so the range must open on both sides of 3 to give the axis
    // something to scale by.
    s->AddXY(3, 3);
    bottom->AdjustMinMax();
    EXPECT_LT(bottom->Minimum(), 3);
    EXPECT_GT(bottom->Maximum(), 3);
    // Bands are limited to 0..100.
    left->SetStartPosition(-5);
    left->SetEndPosition(250);
    EXPECT_EQ(left->StartPosition(), 0);
    EXPECT_EQ(left->EndPosition(), 100);
    left->SetIncrement(-1);
    EXPECT_EQ(left->Increment(), 0);
}

TEST(Series, RepaintsAreMarkedAndSuppressed) {
    TChart chart;
    chart.resize(200, 100);
    (void)chart.ChartImage();
    // Asking for the image brings it up to date and clears the mark.
    EXPECT_FALSE(chart.ImageDirty());
    chart.SetAutoRepaint(false);
    chart.LeftAxis()->SetMinMax(0, 5);
    EXPECT_TRUE(chart.ImageDirty());  // marked, shown later
    (void)chart.ChartImage();
    EXPECT_FALSE(chart.ImageDirty());
    chart.SetAutoRepaint(true);
    auto* s = chart.AddSeries<TLineSeries>();
    (void)chart.ChartImage();
    // The image was brought up to date after the series was added, so the mark checked next comes
    // from this point alone.
    s->AddXY(1, 1);
    EXPECT_TRUE(chart.ImageDirty());
    // Changes made while drawing belong to that drawing.
    int calls = 0;
    // If the axis change in this handler marked the image again, every drawing would leave it
    // dirty and call for another.
    chart.OnAfterDraw = [&](TChart& c, TCanvas&) {
        ++calls;
        c.LeftAxis()->SetMinMax(0, 7);
    };
    (void)chart.ChartImage();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(chart.ImageDirty());
}

TEST(Series, LabelHookAndWidgetPaint) {
    TChart chart;
    chart.resize(300, 200);
    auto* s = chart.AddSeries<TLineSeries>();
    s->AddXY(0, 0);
    s->AddXY(10, 100);
    chart.LeftAxis()->SetMinMax(0, 100);
    // The hook receives the finished text and may extend it. Axis labels belong to no point, hence
    // the null series and index -1.
    chart.OnGetAxisLabel = [](TChartAxis& axis, TChartSeries* series, int index,
                              std::string& text) {
        EXPECT_EQ(series, nullptr);
        EXPECT_EQ(index, -1);
        if (axis.Horizontal()) text += " s";
    };
    EXPECT_EQ(chart.LeftAxis()->LabelText(50), "50");
    EXPECT_EQ(chart.BottomAxis()->LabelText(2.5), "2,5 s");
    // The widget paints through its chart image.
    const QImage shot = chart.grab().toImage();
    // An assertion that stops the test, because the pixel read below uses chart coordinates
    // directly in the shot.
    ASSERT_EQ(shot.width(), 300);
    const TBitmap& img = chart.ChartImage();
    EXPECT_EQ(img.Width(), 300);
    const TRect r = chart.ChartRect();
    // Samples the left edge of the chart rectangle at half height, where the vertical axis line is
    // black; the mask removes the alpha byte, which rgb() sets to 0xFF.
    EXPECT_EQ(QColor(shot.pixel(r.Left, (r.Top + r.Bottom) / 2)).rgb() & 0xFFFFFF, 0u);  // axis
}

}  // namespace
}  // namespace vx
