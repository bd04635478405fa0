// Charts drawn under the offscreen platform: pixel probes of where values land, bands of
// custom axes, the column strokes of long fast lines on the recording canvas, and the
// other series kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "charts/pack/PieSeries.h"
#include "charts/pack/PolarSeries.h"
#include "tests/charts/ChartTestUtil.h"
#include "toolkit/Metafile.h"
#include "toolkit/Recording.h"

namespace vx {
namespace {

using charttest::Render;
using charttest::SaveOutput;

int CountColor(const TBitmap& img, TColor c, int x0, int x1, int y) {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += img.Pixel(x, y) == c;
    return n;
}

// A flat line at a known value lands on the row the axis geometry gives, on a normal and
// on an inverted axis.
TEST(ChartRender, HorizontalLineLandsOnItsRow) {
    for (const bool inverted : {false, true}) {
        TChart chart;
        auto* s = chart.AddSeries<TFastLineSeries>();
        s->SetColor(clRed);
        for (int i = 0; i <= 100; ++i) s->AddXY(i, 25);
        chart.LeftAxis()->SetMinMax(0, 100);
        chart.LeftAxis()->SetInverted(inverted);
        chart.BottomAxis()->SetMinMax(0, 100);
        chart.LeftAxis()->Grid.Visible = false;
        const TBitmap img = Render(chart, 400, 300);
        SaveOutput(img, inverted ? "flat-line-inverted.png" : "flat-line.png");
        const TRect r = chart.ChartRect();
        const int h = r.Bottom - r.Top;
        const int row = inverted ? r.Top + static_cast<int>(std::nearbyint(h * 0.25))
                                 : r.Bottom - static_cast<int>(std::nearbyint(h * 0.25));
        EXPECT_EQ(chart.LeftAxis()->CalcPosValue(25), row);
        // The whole plot width is red on that row and nowhere else.
        EXPECT_EQ(CountColor(img, clRed, r.Left + 1, r.Right, row), r.Right - r.Left - 1);
        EXPECT_EQ(CountColor(img, clRed, r.Left + 1, r.Right, row - 1), 0);
        EXPECT_EQ(CountColor(img, clRed, r.Left + 1, r.Right, row + 1), 0);
        // Pixel -> value is the inverse.
        EXPECT_NEAR(chart.LeftAxis()->CalcPosPoint(row), 25, 100.0 / h);
    }
}

// A custom axis on the band 20..40 % puts its series in that band of the plot.
TEST(ChartRender, BandAxisPutsItsSeriesInTheBand) {
    TChart chart;
    chart.resize(500, 400);
    TChartAxis* band = chart.AddCustomAxis();
    band->SetStartPosition(20);
    band->SetEndPosition(40);
    band->SetMinMax(-1, 1);
    auto* s = chart.AddSeries<TLineSeries>();
    s->SetColor(clBlue);
    s->SetVertAxis(band);
    // A triangle wave touching both ends of the axis.
    for (int i = 0; i <= 40; ++i) s->AddXY(i, (i % 4 == 0) ? -1 : (i % 4 == 2 ? 1 : 0));
    chart.BottomAxis()->SetMinMax(0, 40);
    const TBitmap img = Render(chart, 500, 400);
    SaveOutput(img, "band-20-40.png");
    const TRect r = chart.ChartRect();
    const TPixelBand expected = AxisBand(r.Top, r.Bottom, 20, 40);
    EXPECT_EQ(band->IStartPos(), expected.Start);
    EXPECT_EQ(band->IEndPos(), expected.End);
    int top = img.Height(), bottom = -1;
    for (int y = 0; y < img.Height(); ++y) {
        if (CountColor(img, clBlue, r.Left + 1, r.Right, y) == 0) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    EXPECT_EQ(top, expected.Start);
    EXPECT_EQ(bottom, expected.End);
    // The band axis's ticks lie in its band, the standard left axis has none (no series).
    for (const TAxisTick& t : band->TickList()) {
        EXPECT_GE(t.Pos, expected.Start);
        EXPECT_LE(t.Pos, expected.End);
    }
    EXPECT_TRUE(chart.LeftAxis()->TickList().empty());
}

// Points that outnumber the pixels are drawn as one vertical stroke per column holding the
// column's extremes; the recording shows the strokes.
TEST(ChartRender, FastLineDrawsOneStrokePerColumn) {
    TChart chart;
    auto* s = chart.AddSeries<TFastLineSeries>();
    s->SetColor(clGreen);
    const int n = 200000;
    std::vector<double> xs(n), ys(n);
    for (int i = 0; i < n; ++i) {
        xs[static_cast<std::size_t>(i)] = i;
        ys[static_cast<std::size_t>(i)] =
            std::sin(i * 2e-4) + 0.3 * std::sin(i * 0.77) * std::sin(i * 3e-5);
    }
    s->SetValues(xs, ys);
    chart.LeftAxis()->SetMinMax(-1.5, 1.5);
    chart.BottomAxis()->SetMinMax(50000, 150000);  // half of the points in view
    TRecordingCanvas rec(640, 480);
    chart.Draw(rec, {0, 0, 640, 480});

    // Vertical segments of the series' polylines, by column.
    std::map<int, std::vector<std::pair<int, int>>> strokes;
    std::size_t polylinePoints = 0;
    for (const TCanvasRecord& r : rec.Records()) {
        if (r.Kind != TRecordKind::Polyline || r.Pen.Color != clGreen) continue;
        polylinePoints += r.Points.size();
        for (std::size_t i = 1; i < r.Points.size(); ++i) {
            const TPoint a = r.Points[i - 1], b = r.Points[i];
            if (a.X == b.X) strokes[a.X].push_back({std::min(a.Y, b.Y), std::max(a.Y, b.Y)});
        }
    }
    // The columns by a plain scan of the points in view (and the one on each side).
    const TAxisMap xm = chart.BottomAxis()->Map(), ym = chart.LeftAxis()->Map();
    std::map<int, std::pair<int, int>> expected;  // column -> (top, bottom)
    for (int i = 49999; i <= 150001; ++i) {
        const int x = xm.ToPixel(xs[static_cast<std::size_t>(i)]);
        const int y = ym.ToPixel(ys[static_cast<std::size_t>(i)]);
        auto [it, fresh] = expected.try_emplace(x, y, y);
        it->second.first = std::min(it->second.first, y);
        it->second.second = std::max(it->second.second, y);
    }
    const TRect pr = chart.ChartRect();
    ASSERT_EQ(static_cast<int>(expected.size()), pr.Right - pr.Left + 1);
    int checked = 0;
    for (const auto& [x, tb] : expected) {
        if (x < pr.Left || x > pr.Right) continue;
        const auto [top, bottom] = tb;
        if (top == bottom) continue;  // a single pixel is only joined
        ASSERT_EQ(strokes[x].size(), 1u) << "column " << x;
        EXPECT_EQ(strokes[x][0].first, top) << x;
        // The stroke ends on the bottom pixel, or one past it when drawn inclusive.
        EXPECT_GE(strokes[x][0].second, bottom) << x;
        EXPECT_LE(strokes[x][0].second, bottom + 1) << x;
        ++checked;
    }
    EXPECT_GT(checked, (pr.Right - pr.Left) / 2);
    // At most three points per column reach the canvas, not 100 000.
    EXPECT_LE(polylinePoints, 3 * expected.size() + 10);
}

TEST(ChartRender, FewPointsAreDrawnPointByPoint) {
    EXPECT_TRUE(TFastLineSeries::DrawsByColumns(0, 999, 500));
    EXPECT_FALSE(TFastLineSeries::DrawsByColumns(0, 399, 500));
    EXPECT_FALSE(TFastLineSeries::DrawsByColumns(0, 502, 500));  // 502 - 0 - 2 = 500
    EXPECT_TRUE(TFastLineSeries::DrawsByColumns(0, 503, 500));

    TChart chart;
    auto* s = chart.AddSeries<TFastLineSeries>();
    s->SetColor(clBlue);
    for (int i = 0; i < 50; ++i) s->AddXY(i, i % 2);
    chart.BottomAxis()->SetMinMax(0, 49);
    chart.LeftAxis()->SetMinMax(-1, 2);
    TRecordingCanvas rec(640, 480);
    chart.Draw(rec, {0, 0, 640, 480});
    std::size_t points = 0;
    for (const TCanvasRecord& r : rec.Records()) {
        if (r.Kind == TRecordKind::Polyline && r.Pen.Color == clBlue) points += r.Points.size();
    }
    EXPECT_EQ(points, 50u);
}

// A value far off the axis is drawn to the edge of the plot (its line is so steep that it
// rises at its neighbour's x), neither wrapped nor rasterised over millions of rows.
TEST(ChartRender, FarValuesAreCutAtThePlot) {
    TChart chart;
    auto* s = chart.AddSeries<TLineSeries>();
    s->SetColor(clRed);
    const double ys[] = {0, 0, 1e300, 0, -1e300, 0};
    for (int i = 0; i < 6; ++i) s->AddXY(i, ys[i]);
    chart.BottomAxis()->SetMinMax(0, 5);
    chart.LeftAxis()->SetMinMax(-1, 1);
    chart.LeftAxis()->Grid.Visible = false;
    chart.BottomAxis()->Grid.Visible = false;
    const TBitmap img = Render(chart, 300, 200);
    SaveOutput(img, "far-values.png");
    const TRect r = chart.ChartRect();
    const TChartAxis* h = chart.BottomAxis();
    const int zero = chart.LeftAxis()->CalcPosValue(0);
    for (int y = r.Top + 1; y < zero; ++y) {
        EXPECT_EQ(img.Pixel(h->CalcPosValue(1), y), clRed) << y;
        EXPECT_EQ(img.Pixel(h->CalcPosValue(3), y), clRed) << y;
    }
    for (int y = zero + 1; y < r.Bottom; ++y) EXPECT_EQ(img.Pixel(h->CalcPosValue(3), y), clRed);
    EXPECT_EQ(img.Pixel(h->CalcPosValue(1), r.Top - 3), clWhite);
}

TEST(ChartRender, BarsTakeTheirColoursAndWidth) {
    TChart chart;
    auto* bars = chart.AddSeries<TBarSeries>();
    bars->Pen.Style = psClear;
    const TColor colors[] = {clRed, clGreen, clBlue, clFuchsia};
    for (int i = 0; i < 4; ++i) bars->AddXY(i, i + 1, std::to_string(i + 1), colors[i]);
    const TBitmap img = Render(chart, 400, 300);
    SaveOutput(img, "bars.png");
    // Automatic axes: -0.5 .. 3.5 and 0 .. 4.
    EXPECT_DOUBLE_EQ(chart.BottomAxis()->Minimum(), -0.5);
    EXPECT_DOUBLE_EQ(chart.BottomAxis()->Maximum(), 3.5);
    EXPECT_DOUBLE_EQ(chart.LeftAxis()->Minimum(), 0);
    EXPECT_DOUBLE_EQ(chart.LeftAxis()->Maximum(), 4);
    const TChartAxis* v = chart.LeftAxis();
    const TChartAxis* h = chart.BottomAxis();
    const int unit = h->CalcSizeValue(1);
    for (int i = 0; i < 4; ++i) {
        const int xc = h->CalcPosValue(i);
        const int yMid = v->CalcPosValue((i + 1) / 2.0);
        EXPECT_EQ(img.Pixel(xc, yMid), colors[i]) << i;
        // 90 % of the spacing: the bar's pixels on this row.
        EXPECT_NEAR(CountColor(img, colors[i], xc - unit, xc + unit, yMid), 0.9 * unit, 1) << i;
        if (i < 3) {
            EXPECT_EQ(img.Pixel(xc, v->CalcPosValue(i + 1.2)), clWhite) << i;
        }
    }
    // Text labels under the bars.
    ASSERT_EQ(h->TickList().size(), 4u);
    EXPECT_EQ(h->EffectiveLabelStyle(), talText);
}

TEST(ChartRender, StackedBarsStandOnEachOther) {
    TChart chart;
    auto* a = chart.AddSeries<TBarSeries>();
    auto* b = chart.AddSeries<TBarSeries>();
    a->MultiBar = b->MultiBar = mbStacked;
    a->SetColor(clRed);
    b->SetColor(clBlue);
    a->AddXY(0, 2);
    b->AddXY(0, 3);
    EXPECT_EQ(b->StackBase(0), 2);
    const TBitmap img = Render(chart, 300, 300);
    EXPECT_DOUBLE_EQ(chart.LeftAxis()->Maximum(), 5);
    const TChartAxis* v = chart.LeftAxis();
    const int x = chart.BottomAxis()->CalcPosValue(0);
    EXPECT_EQ(img.Pixel(x, v->CalcPosValue(1)), clRed);
    EXPECT_EQ(img.Pixel(x, v->CalcPosValue(4)), clBlue);
}

TEST(ChartRender, PieSlicesFollowTheValues) {
    TChart chart;
    auto* pie = chart.AddSeries<TPieSeries>();
    pie->Add(1, "", clRed);    // 0..90 degrees
    pie->Add(1, "", clGreen);  // 90..180
    pie->Add(2, "", clBlue);   // 180..360
    const TBitmap img = Render(chart, 300, 300);
    SaveOutput(img, "pie.png");
    const TRect pr = pie->PieRect();
    const int cx = (pr.Left + pr.Right) / 2, cy = (pr.Top + pr.Bottom) / 2, r = pr.Width() / 4;
    EXPECT_EQ(img.Pixel(cx + r, cy - r), clRed);    // upper right
    EXPECT_EQ(img.Pixel(cx - r, cy - r), clGreen);  // upper left
    EXPECT_EQ(img.Pixel(cx, cy + r), clBlue);       // below
    // No axes on a pie chart.
    EXPECT_TRUE(chart.LeftAxis()->TickList().empty() ||
                img.Pixel(chart.ChartRect().Left, cy) != clBlack);
}

TEST(ChartRender, PolarPointsOnTheirCircle) {
    TChart chart;
    auto* polar = chart.AddSeries<TPolarSeries>();
    polar->CircleBackColor = RGB(240, 240, 255);
    polar->CircleLabels = true;
    polar->Pointer.Visible = true;
    polar->Pointer.Style = psCircle;
    polar->Pointer.HorizSize = polar->Pointer.VertSize = 2;
    polar->Pen.Color = clDefault;  // lines in the point colours
    bool before = false;
    polar->BeforeDrawValues2 = [&](TPolarSeries&) { before = true; };
    for (int a = 0; a < 360; a += 15) {
        polar->AddXY(a, 5 + 3 * std::cos(a * std::numbers::pi / 90), {}, a < 180 ? clRed : clBlue);
    }
    chart.LeftAxis()->SetMinMax(0, 10);
    const TBitmap img = Render(chart, 400, 400);
    SaveOutput(img, "polar.png");
    EXPECT_TRUE(before);
    // The point at 90 degrees, radius 5 + 3 cos(pi) = 2, lies above the centre.
    const TPoint p = polar->CalcXY(90, 2);
    EXPECT_EQ(p.X, polar->CircleXCenter());
    EXPECT_EQ(p.Y, polar->CircleYCenter() -
                       static_cast<int>(std::nearbyint(0.2 * polar->CircleRadius())));
    EXPECT_EQ(img.Pixel(p.X, p.Y), clRed);
    const TPoint q = polar->CalcXY(270, 2);
    EXPECT_EQ(img.Pixel(q.X, q.Y), clBlue);
    // The circle background is painted inside the circle, away from the grid.
    EXPECT_EQ(img.Pixel(polar->CircleXCenter() + polar->CircleRadius() * 9 / 10,
                        polar->CircleYCenter() + 3),
              RGB(240, 240, 255));
}

// The same chart drawn onto a recording becomes an SVG and an EMF with its texts.
TEST(ChartRender, DrawsOntoARecordingForExports) {
    TChart chart;
    auto* s = chart.AddSeries<TLineSeries>();
    for (int i = 0; i < 10; ++i) s->AddXY(i, i * i);
    chart.BottomAxis()->Title.Caption = "Время";
    TRecordingCanvas rec(320, 240);
    chart.Draw(rec, {0, 0, 320, 240});
    const std::string svg = RecordingToSvg(rec);
    EXPECT_NE(svg.find("Время"), std::string::npos);
    EXPECT_NE(svg.find("80"), std::string::npos);  // a label of the left axis
    EXPECT_GT(RecordingToEmf(rec).size(), 100u);
    // Drawing into a rectangle inside a larger canvas keeps to that rectangle.
    TBitmap big(600, 400, clBlack);
    chart.Draw(big.Canvas(), {100, 50, 420, 290});
    big.Canvas().Backend().Flush();
    EXPECT_EQ(big.Pixel(99, 100), clBlack);
    EXPECT_EQ(big.Pixel(420, 100), clBlack);
    EXPECT_EQ(big.Pixel(100, 50), clWhite);
    EXPECT_GE(chart.ChartRect().Left, 100);
    EXPECT_LE(chart.ChartRect().Bottom, 290);
    // A rectangle too small for the axes still draws (an empty plot), and an empty one
    // draws nothing.
    TBitmap tiny(8, 6, clBlack);
    chart.Draw(tiny.Canvas(), tiny.BoundsRect());
    chart.Draw(tiny.Canvas(), {4, 4, 4, 4});
    EXPECT_LE(chart.ChartRect().Left, chart.ChartRect().Right);
}

}  // namespace
}  // namespace vx
