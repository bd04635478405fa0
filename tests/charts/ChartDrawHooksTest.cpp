// What windows paint through the chart's hooks lies where the hook's place in the drawing
// order puts it; points coloured clNone leave their pixels alone; series that share one
// value array all show a change of it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/LineSeries.h"
#include "tests/charts/ChartTestUtil.h"

namespace vx {
namespace {

using charttest::Render;
using charttest::SaveOutput;

constexpr TColor kBand = clYellow;

// A 0..10 x 0..10 chart with solid grid lines at every 2 and two flat lines of width 3:
// blue at y = 4 (drawn first) and red at y = 6.
struct THookChart {
    TChart chart;
    TLineSeries* blue = nullptr;
    TLineSeries* red = nullptr;

    THookChart() {
        for (TChartAxis* a : {chart.LeftAxis(), chart.BottomAxis()}) {
            a->SetMinMax(0, 10);
            a->SetIncrement(2);
            a->Grid.Style = psSolid;
            a->Grid.Color = clGreen;
        }
        blue = chart.AddSeries<TLineSeries>();
        red = chart.AddSeries<TLineSeries>();
        for (auto [s, y, c] : {std::tuple{blue, 4.0, clBlue}, std::tuple{red, 6.0, clRed}}) {
            s->SetColor(c);
            s->Pen.Width = 3;
            s->AddXY(0, y);
            s->AddXY(10, y);
        }
    }
    int X(double v) const { return chart.BottomAxis()->CalcPosValue(v); }
    int Y(double v) const { return chart.LeftAxis()->CalcPosValue(v); }
    // Fills the rows of y 3..7 across the plot.
    void PaintBand(TCanvas& canvas) const {
        const TRect r = chart.ChartRect();
        canvas.Brush = {kBand, bsSolid};
        canvas.FillRect({r.Left + 1, Y(7), r.Right, Y(3)});
    }
};

// Each hook's band against what comes after it: the grid line at x = 5 (a grid line at
// x = 4 runs through the band), the blue line of the first series and the red one.
TEST(ChartDrawHooks, BandLiesUnderWhatIsDrawnAfterTheHook) {
    struct TCase {
        const char* name;
        TColor gridInBand;  // the grid at x = 4, y = 5
        TColor blueRow;     // the first series' line
        TColor redRow;      // the second series' line
    } cases[] = {
        {"before-axes", clGreen, clBlue, clRed},
        {"before-series", kBand, clBlue, clRed},
        {"before-values", kBand, kBand, clRed},  // the red series' own hook
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        THookChart f;
        const std::string name = c.name;
        if (name == "before-axes") {
            f.chart.OnBeforeDrawAxes = [&f](TChart&, TCanvas& canvas) { f.PaintBand(canvas); };
        } else if (name == "before-series") {
            f.chart.OnBeforeDrawSeries = [&f](TChart&, TCanvas& canvas) { f.PaintBand(canvas); };
        } else {
            f.red->OnBeforeDrawValues = [&f](TChartSeries& s, TCanvas& canvas) {
                EXPECT_EQ(&s, f.red);
                f.PaintBand(canvas);
            };
        }
        const TBitmap img = Render(f.chart, 320, 240);
        SaveOutput(img, "hook-" + name + ".png");
        EXPECT_EQ(img.Pixel(f.X(4), f.Y(5)), c.gridInBand);
        EXPECT_EQ(img.Pixel(f.X(3), f.Y(5)), kBand);  // the band itself, off the grid
        EXPECT_EQ(img.Pixel(f.X(3), f.Y(4)), c.blueRow);
        EXPECT_EQ(img.Pixel(f.X(3), f.Y(6)), c.redRow);
        // Outside the band the picture is the plain one.
        EXPECT_EQ(img.Pixel(f.X(3), f.Y(8.5)), clWhite);
    }
}

// The hook before the chart runs before the automatic ranges are taken: values it adds are
// in this drawing's range. A clip it sets does not reach the chart's drawing.
TEST(ChartDrawHooks, BeforeChartMayChangeValuesForThisDrawing) {
    THookChart f;
    f.chart.LeftAxis()->SetAutomatic(true);
    int calls = 0;
    f.chart.OnBeforeDrawChart = [&](TChart& chart, TCanvas& canvas) {
        ++calls;
        EXPECT_TRUE(chart.Drawing());
        if (calls == 1) f.red->AddXY(5, 20);
        canvas.SetClipRect({0, 0, 1, 1});
    };
    const TBitmap img = Render(f.chart, 320, 240);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(f.chart.LeftAxis()->Maximum(), 20);
    // The red line (now a peak) reaches the top of the plot: drawn despite the hook's clip.
    EXPECT_EQ(img.Pixel(f.X(5), f.Y(20) + 1), clRed);
}

// A point coloured clNone is not drawn: neither its pointer nor the lines to and from it;
// the band under the series shows there. The other points are drawn as before.
TEST(ChartDrawHooks, ClNonePointLeavesItsPixelsUntouched) {
    for (const bool pointSeries : {false, true}) {
        SCOPED_TRACE(pointSeries ? "point series" : "line series");
        THookChart f;
        f.chart.RemoveAllSeries();
        TChartSeries* s = nullptr;
        TSeriesPointer* pointer = nullptr;
        if (pointSeries) {
            auto* p = f.chart.AddSeries<TPointSeries>();
            pointer = &p->Pointer;
            s = p;
        } else {
            auto* l = f.chart.AddSeries<TLineSeries>();
            l->Pen.Width = 3;
            l->Pointer.Visible = true;
            pointer = &l->Pointer;
            s = l;
        }
        pointer->Style = psRectangle;
        pointer->HorizSize = pointer->VertSize = 3;
        s->SetColor(clRed);
        for (int i = 0; i <= 4; ++i) s->AddXY(1 + 2 * i, 5, {}, i == 2 ? clNone : clDefault);
        f.chart.OnBeforeDrawSeries = [&f](TChart&, TCanvas& canvas) { f.PaintBand(canvas); };
        const TBitmap img = Render(f.chart, 320, 240);
        SaveOutput(img, pointSeries ? "clnone-point.png" : "clnone-line.png");
        const int y = f.Y(5);
        // The hidden point at x = 5, and halfway to its neighbours.
        for (double x : {5.0, 4.0, 6.0}) {
            for (int dy = -3; dy <= 3; ++dy) EXPECT_EQ(img.Pixel(f.X(x), y + dy), kBand) << x;
        }
        EXPECT_EQ(img.Pixel(f.X(3), y), clRed);
        EXPECT_EQ(img.Pixel(f.X(7), y), clRed);
        if (!pointSeries) {
            EXPECT_EQ(img.Pixel(f.X(2), y), clRed);  // the line 1 -> 3 stays
            EXPECT_EQ(img.Pixel(f.X(8), y), clRed);  // and 7 -> 9
        }
    }
}

// Two series read one x array: no copies, and one change of it moves both. The automatic
// range follows the change too.
TEST(ChartDrawHooks, SharedArrayChangedOnceIsDrawnByBothSeries) {
    TChart chart;
    chart.LeftAxis()->SetMinMax(0, 10);
    chart.LeftAxis()->Grid.Visible = false;
    chart.BottomAxis()->Grid.Visible = false;
    auto xs = std::make_shared<TChartSharedValues>(std::vector<double>{1, 2, 3});
    auto* a = chart.AddSeries<TPointSeries>();
    auto* b = chart.AddSeries<TPointSeries>();
    a->SetColor(clRed);
    b->SetColor(clBlue);
    a->SetValues(xs, std::vector<double>{2, 2, 2});
    b->SetValues(xs, std::vector<double>{8, 8, 8});
    EXPECT_EQ(a->XValues.Data(), xs->Values().data());
    EXPECT_EQ(b->XValues.Data(), xs->Values().data());
    (void)Render(chart, 320, 240);
    EXPECT_DOUBLE_EQ(chart.BottomAxis()->Maximum(), 3);

    xs->Edit() = {1, 2, 6};  // the last point moves from 3 to 6
    xs->Changed(2);
    const TBitmap img = Render(chart, 320, 240);
    SaveOutput(img, "shared-x.png");
    EXPECT_DOUBLE_EQ(chart.BottomAxis()->Maximum(), 6);
    TChartAxis* h = chart.BottomAxis();
    TChartAxis* v = chart.LeftAxis();
    EXPECT_EQ(img.Pixel(h->CalcPosValue(6) - 1, v->CalcPosValue(2)), clRed);
    EXPECT_EQ(img.Pixel(h->CalcPosValue(6) - 1, v->CalcPosValue(8)), clBlue);
    EXPECT_EQ(img.Pixel(h->CalcPosValue(3), v->CalcPosValue(2)), clWhite);
    EXPECT_EQ(img.Pixel(h->CalcPosValue(3), v->CalcPosValue(8)), clWhite);

    // A series edited itself takes a copy and lets the array go; the other keeps reading it.
    a->SetYValue(0, 3);
    EXPECT_FALSE(a->XValues.Shared());
    EXPECT_TRUE(b->XValues.Shared());
    xs->Edit()[0] = 0.5;
    xs->Changed(0);
    EXPECT_DOUBLE_EQ(a->XValues[0], 1);
    EXPECT_DOUBLE_EQ(b->XValues[0], 0.5);
    // Unsorted x cannot be shared: a sorted copy instead.
    auto unsorted = std::make_shared<TChartSharedValues>(std::vector<double>{3, 1, 2});
    a->SetValues(unsorted, std::vector<double>{30, 10, 20});
    EXPECT_FALSE(a->XValues.Shared());
    EXPECT_DOUBLE_EQ(a->XValues[0], 1);
    EXPECT_DOUBLE_EQ(a->YValues[0], 10);
    EXPECT_DOUBLE_EQ(unsorted->Values()[0], 3);
}

// Long signals sharing one y array are drawn from block summaries: a change in the middle
// of the array must reach the summary of every series reading it.
TEST(ChartDrawHooks, SharedLongArrayChangeReachesEverySummary) {
    TChart chart;
    const int n = 100000;
    auto ys = std::make_shared<TChartSharedValues>(std::vector<double>(n, 0.0));
    auto xs = std::make_shared<TChartSharedValues>();
    for (int i = 0; i < n; ++i) xs->Edit().push_back(i);
    xs->Changed();
    TChartAxis* bands[2] = {chart.AddCustomAxis(), chart.AddCustomAxis()};
    std::vector<TFastLineSeries*> series;
    for (int k = 0; k < 2; ++k) {
        bands[k]->SetStartPosition(50.0 * k);
        bands[k]->SetEndPosition(50.0 * k + 50);
        bands[k]->SetMinMax(-1, 1);
        auto* s = chart.AddSeries<TFastLineSeries>();
        s->SetColor(k == 0 ? clRed : clBlue);
        s->SetVertAxis(bands[k]);
        s->SetValues(xs, ys);
        series.push_back(s);
    }
    chart.BottomAxis()->SetMinMax(0, n - 1);
    (void)Render(chart, 400, 300);  // summaries built over the flat signal
    ys->Edit()[n / 2] = 0.9;
    ys->Changed(n / 2);
    const TBitmap img = Render(chart, 400, 300);
    SaveOutput(img, "shared-y-spike.png");
    const int x = chart.BottomAxis()->CalcPosValue(n / 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const TColor c = k == 0 ? clRed : clBlue;
        // The spike's column reaches up to 0.9 on the series' band.
        EXPECT_EQ(img.Pixel(x, bands[k]->CalcPosValue(0.8)), c);
        EXPECT_NE(img.Pixel(x - 20, bands[k]->CalcPosValue(0.8)), c);
    }
}

}  // namespace
}  // namespace vx
