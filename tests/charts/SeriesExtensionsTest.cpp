// Fast line and polar series options: the choice between pixel columns and point by point,
// transparency on every drawing path, marked points, and the polar background event.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "tests/charts/ChartTestUtil.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Recording.h"

namespace vx {
namespace {

using charttest::Render;
using charttest::SaveOutput;

constexpr TColor kBack = 0x302010;  // chart colour
constexpr TColor kLine = clRed;

// A fast line of n points over x = 0..n-1 on a chart drawn 640 pixels wide.
struct FastLineChart {
    TChart chart;
    TFastLineSeries* s = nullptr;
    explicit FastLineChart(int n) {
        chart.SetColor(kBack);
        s = chart.AddSeries<TFastLineSeries>();
        s->SetColor(kLine);
        for (int i = 0; i < n; ++i) s->AddXY(i, std::sin(i * 0.05) + (i % 7) * 0.1);
        chart.BottomAxis()->SetMinMax(0, n - 1);
        chart.LeftAxis()->SetMinMax(-2, 2);
    }
    // Pen colours of the series' polylines (the axes are drawn in grey and black) and the
    // number of points handed to the canvas.
    struct Drawn {
        std::set<TColor> colors;
        std::size_t points = 0;
        std::vector<TCanvasRecord> ellipses;
    };
    Drawn Draw() {
        TRecordingCanvas rec(640, 480);
        chart.Draw(rec, {0, 0, 640, 480});
        Drawn d;
        for (const TCanvasRecord& r : rec.Records()) {
            if (r.Kind == TRecordKind::Ellipse) d.ellipses.push_back(r);
            if (r.Kind != TRecordKind::Polyline || r.Pen.Color == clGray ||
                r.Pen.Color == clBlack) {
                continue;
            }
            d.colors.insert(r.Pen.Color);
            d.points += r.Points.size();
        }
        return d;
    }
};

// 1000 points on a plot about 600 pixels wide are drawn by columns, 400 point by point;
// with Optimization off every point reaches the canvas.
TEST(FastLineOptions, ColumnsOrPointsAndOptimization) {
    FastLineChart many(1000);
    const auto columns = many.Draw();
    const int width = many.chart.BottomAxis()->IAxisSize();
    ASSERT_LT(width, 1000 - 2);
    EXPECT_LE(columns.points, 3u * static_cast<std::size_t>(width) + 10);
    many.s->Optimization = false;
    EXPECT_EQ(many.Draw().points, 1000u);
    FastLineChart few(400);
    EXPECT_EQ(few.Draw().points, 400u);
}

// Series drawn by columns one after another on one thread, in charts of other widths and
// lengths and with and without point colours, each draw the picture they drew alone: what
// one series' columns and strokes left behind never reaches the next.
TEST(FastLineOptions, ChartsDrawnInTurnKeepTheirPictures) {
    struct Case {
        int points;
        bool colours;
        int width;
    } cases[] = {{5000, false, 640}, {20000, true, 900}, {1500, false, 300}, {8000, true, 640}};
    std::vector<std::unique_ptr<FastLineChart>> charts;
    std::vector<TBitmap> alone;
    for (const Case& c : cases) {
        charts.push_back(std::make_unique<FastLineChart>(c.points));
        if (c.colours) {
            for (int i = 0; i < c.points; ++i)
                charts.back()->s->SetValueColor(i, (i / 700) % 2 ? kLine : clLime);
        }
        alone.push_back(Render(charts.back()->chart, c.width, 300));
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t k = charts.size(); k-- > 0;) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(Render(charts[k]->chart, cases[k].width, 300).SameImage(alone[k]));
        }
    }
}

// Transparency mixes the chart colour into the line on every drawing path: 100 gives the
// chart colour, 0 the line colour, 30 the blend.
TEST(FastLineOptions, TransparencyOnEveryPath) {
    struct Path {
        const char* name;
        int points;
        bool colours;
    } paths[] = {
        {"columns", 5000, false},
        {"columns, point colours", 5000, true},
        {"point by point", 300, false},
        {"point by point, point colours", 300, true},
    };
    for (const Path& p : paths) {
        for (const int t : {0, 30, 100}) {
            SCOPED_TRACE(std::string(p.name) + " " + std::to_string(t));
            FastLineChart f(p.points);
            if (p.colours) {
                // Colour list changing half way; every colour is blended.
                for (int i = 0; i < p.points; ++i) {
                    f.s->SetValueColor(i, i < p.points / 2 ? kLine : clLime);
                }
            }
            f.s->SetTransparency(t);
            const auto d = f.Draw();
            std::set<TColor> expected{BlendColors(kLine, kBack, t)};
            if (p.colours) expected.insert(BlendColors(clLime, kBack, t));
            EXPECT_EQ(d.colors, expected);
        }
    }
    FastLineChart f(10);
    f.s->SetTransparency(250);  // a percentage: at most 100
    EXPECT_EQ(f.s->Transparency(), 100);
}

// Marked points are circled (radius 3, series colour, chart-colour fill) only when drawn
// point by point; a marks array shorter than the series leaves the rest unmarked.
TEST(FastLineOptions, PointMarksCircledPointByPoint) {
    FastLineChart f(300);
    f.s->PointMarks.assign(300, false);
    for (int i : {10, 150, 299}) f.s->PointMarks[static_cast<std::size_t>(i)] = true;
    auto d = f.Draw();
    ASSERT_EQ(d.ellipses.size(), 3u);
    const TAxisMap xm = f.chart.BottomAxis()->Map(), ym = f.chart.LeftAxis()->Map();
    const int x = xm.ToPixel(150), y = ym.ToPixel(f.s->YValues[150]);
    EXPECT_EQ(d.ellipses[1].Rect, (TRect{x - 3, y - 3, x + 3, y + 3}));
    EXPECT_EQ(d.ellipses[1].Pen.Color, kLine);
    EXPECT_EQ(d.ellipses[1].Brush.Color, kBack);
    EXPECT_EQ(d.ellipses[1].Brush.Style, bsSolid);

    f.s->PointMarks = {true, false, true};  // short
    d = f.Draw();
    EXPECT_EQ(d.ellipses.size(), 2u);

    FastLineChart many(5000);
    many.s->PointMarks.assign(5000, true);
    EXPECT_TRUE(many.Draw().ellipses.empty());
}

// The polar background event comes after the circle background and before the grid and
// the values; the lines take the transparency.
TEST(PolarOptions, BackgroundEventAndTransparency) {
    TChart chart;
    auto* polar = chart.AddSeries<TPolarSeries>();
    polar->CircleBackColor = RGB(240, 240, 255);
    polar->CirclePen.Color = clGray;
    polar->Pen.Color = clBlue;
    polar->Pen.Width = 2;
    for (int a = 0; a < 360; a += 10) {
        polar->AddXY(a, 6 + 3 * std::cos(a * std::numbers::pi / 60));
    }
    chart.LeftAxis()->SetMinMax(0, 10);
    int fired = 0;
    polar->BeforeDrawValues2 = [&](TPolarSeries& sender) {
        ++fired;
        // A sector from 0 to 90 degrees, shaded under the grid.
        TCanvas& c = *sender.ParentChart()->Canvas();
        c.Pen = TPen{RGB(255, 200, 160), 1, psSolid, pmCopy};
        c.Brush = {RGB(255, 220, 190), bsSolid};
        const int cx = sender.CircleXCenter(), cy = sender.CircleYCenter();
        const int r = sender.CircleRadius();
        const TPoint sector[] = {
            {cx, cy}, {cx + r, cy}, sender.CalcXY(30, 10), sender.CalcXY(60, 10), {cx, cy - r}};
        c.Polygon(sector);
    };
    const TBitmap img = Render(chart, 400, 400);
    SaveOutput(img, "polar-background.png");
    EXPECT_EQ(fired, 1);
    const int cx = polar->CircleXCenter(), cy = polar->CircleYCenter();
    // Inside the sector, away from lines: the shading; across from it: the circle colour.
    const TPoint in = polar->CalcXY(20, 1.5), out = polar->CalcXY(200, 1.5);
    EXPECT_EQ(img.Pixel(in.X, in.Y), RGB(255, 220, 190));
    EXPECT_EQ(img.Pixel(out.X, out.Y), RGB(240, 240, 255));
    // The grid (spoke at 0 degrees) lies over the shading.
    EXPECT_NE(img.Pixel(cx + polar->CircleRadius() / 3, cy), RGB(255, 220, 190));

    const auto lineColors = [&] {
        TRecordingCanvas rec(400, 400);
        chart.Draw(rec, {0, 0, 400, 400});
        std::set<TColor> out;
        for (const TCanvasRecord& r : rec.Records()) {
            if (r.Kind == TRecordKind::Polyline && r.Pen.Width == 2) out.insert(r.Pen.Color);
        }
        return out;
    };
    EXPECT_EQ(lineColors(), std::set<TColor>{clBlue});
    polar->SetTransparency(100);
    EXPECT_EQ(lineColors(), std::set<TColor>{clWhite});
    polar->SetTransparency(40);
    EXPECT_EQ(lineColors(), std::set<TColor>{BlendColors(clBlue, clWhite, 40)});
}

}  // namespace
}  // namespace vx
