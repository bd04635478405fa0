// An oscilloscope-style chart: dark plot, dotted grids, four signal bands each with its
// own custom axis and colour over a common time axis. Saved for a look and probed.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "core/general/General.h"
#include "tests/charts/ChartTestUtil.h"
#include "toolkit/GuiHelpers.h"

namespace vx {
namespace {

// Each row of the table built from this type drives one pass of a loop that adds a custom axis and
// a line series in the same colour. After rendering, that colour alone identifies the signal's
// pixels, so the colours must differ from each other and from everything else drawn inside the
// plot.
struct Signal {
    const char* title;
    TColor color;
    double min, max;
    // A plain function pointer, so the lambdas must stay without captures; the caller draws the
    // noise and passes it in.
    double (*value)(double t, double noise);
};

TEST(OscilloscopeExample, BandsAxesAndSignals) {
    TChart chart;
    const TColor back = RGB(12, 14, 20);
    chart.SetColor(RGB(28, 30, 38));
    chart.BackColor = back;
    chart.Frame.Color = RGB(90, 94, 104);
    chart.MarginTop = 10;
    chart.MarginRight = 12;
    chart.LeftAxis()->SetVisible(false);

    TChartAxis* time = chart.BottomAxis();
    time->SetMinMax(0, 20);
    time->Title.Caption = "t, мс";
    time->Title.Font.Color = RGB(200, 200, 200);
    time->LabelsFont.Color = RGB(200, 200, 200);
    time->AxisPen.Color = RGB(140, 140, 140);
    time->Ticks.Color = RGB(140, 140, 140);
    time->MinorTicks.Color = RGB(140, 140, 140);
    time->Grid.Color = RGB(80, 84, 92);
    time->Grid.SmallDots = true;
    // Copies the dotted style along with the colour, so the minor grid's own colour and visibility
    // have to be set after this line.
    time->MinorGrid = time->Grid;
    time->MinorGrid.Color = RGB(50, 53, 60);
    time->MinorGrid.Visible = true;
    time->MinorTickCount = 4;
    time->LabelsSeparation = 75;

    const Signal traces[] = {
        {"U1, В", RGB(255, 220, 40), -15, 15,
         [](double t, double n) { return 12 * std::sin(2 * std::numbers::pi * t / 5) + n; }},
        {"Iзар, А", RGB(40, 220, 255), -2, 12,
         [](double t, double n) { return 10 * (std::fmod(t, 4) < 1.2 ? 1.0 : 0.05) + 0.2 * n; }},
        {"Uвт, кВ", RGB(255, 90, 200), -25, 25,
         [](double t, double n) {
             // The burst restarts every 10 units of t: at ph = 0 it is 20, and by ph = 1 the
             // envelope has fallen to about 4.5.
             const double ph = std::fmod(t, 10);
             return 20 * std::exp(-ph * 1.5) * std::cos(2 * std::numbers::pi * 3 * ph) + 0.3 * n;
         }},
        {"P, бар", RGB(110, 255, 90), 0, 40,
         [](double t, double n) {
             // Shifts the phase into -5..5 so that the bell peaks at ph = 0, which is t = 2 and t
             // = 12, at about 3 + 32 = 35 of the axis's 40.
             const double ph = std::fmod(t + 3, 10) - 5;
             return 3 + 32 * std::exp(-ph * ph / 2.5) + 0.2 * n;
         }},
    };
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 0.4);
    const int n = 200000;
    const double band = 100.0 / std::size(traces);
    std::vector<TChartAxis*> axes;
    for (std::size_t k = 0; k < std::size(traces); ++k) {
        const Signal& sg = traces[k];
        TChartAxis* a = chart.AddCustomAxis();
        a->InflateChartRect = true;
        // With four signals a band is 25, and inner borders give up 1.5 on each side: 0..23.5,
        // 26.5..48.5, 51.5..73.5, 76.5..100.
        a->SetStartPosition(k * band + (k ? 1.5 : 0));
        a->SetEndPosition((k + 1) * band - (k + 1 < std::size(traces) ? 1.5 : 0));
        a->SetMinMax(sg.min, sg.max);
        a->AxisPen.Color = sg.color;
        a->Ticks.Color = sg.color;
        a->MinorTicks.Color = sg.color;
        a->LabelsFont.Color = sg.color;
        a->Title.Caption = sg.title;
        a->Title.Font.Color = sg.color;
        // Blended with the background so that grid dots do not count as signal pixels in the exact
        // colour match below.
        a->Grid.Color = BlendColors(sg.color, back, 70);
        a->Grid.SmallDots = true;
        a->LabelsSeparation = 100;
        axes.push_back(a);

        auto* s = chart.AddSeries<TFastLineSeries>();
        s->Title = sg.title;
        s->SetColor(sg.color);
        s->SetVertAxis(a);
        std::vector<double> xs(n), ys(n);
        for (int i = 0; i < n; ++i) {
            // Dividing by n - 1 puts the first sample at 0 and the last at exactly 20, the ends of
            // the time axis.
            const double t = 20.0 * i / (n - 1);
            xs[static_cast<std::size_t>(i)] = t;
            ys[static_cast<std::size_t>(i)] = sg.value(t, noise(rng));
        }
        s->SetValues(std::move(xs), std::move(ys));
    }

    const TBitmap img = charttest::Render(chart, 1000, 640);
    charttest::SaveOutput(img, "oscilloscope-example.png");

    // Each signal stays in its own band: every pixel of its colour lies within the band
    // rows, and the signal is there.
    const TRect r = chart.ChartRect();
    for (std::size_t k = 0; k < axes.size(); ++k) {
        const TColor c = traces[k].color;
        int found = 0;
        for (int y = 0; y < img.Height(); ++y) {
            // Starts one pixel inside the plot because the axis line has the signal's colour too.
            // Rows cover the whole picture, so a stray pixel above or below the plot fails as
            // well.
            for (int x = r.Left + 1; x < r.Right; ++x) {
                if (img.Pixel(x, y) != c) continue;
                ++found;
                // Rows grow downward and the start position is the upper limit, so the first
                // signal has the top band.
                EXPECT_GE(y, axes[k]->IStartPos()) << k;
                EXPECT_LE(y, axes[k]->IEndPos()) << k;
            }
        }
        EXPECT_GT(found, r.Right - r.Left) << k;  // at least a pixel per column
        EXPECT_FALSE(axes[k]->TickList().empty());
    }
    // The axes take their room left of the plot; the time axis labels sit below it.
    EXPECT_GT(r.Left, 30);
    EXPECT_FALSE(time->TickList().empty());
    EXPECT_EQ(time->TickList().front().Value, 0);
    EXPECT_EQ(time->TickList().back().Value, 20);
}

}  // namespace
}  // namespace vx
