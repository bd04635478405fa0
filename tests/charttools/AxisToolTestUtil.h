// A chart with a few custom axes, each driven by an axis control tool, for the axis tests.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "tests/charts/ToolTestUtil.h"
#include "toolkit/Bitmap.h"

namespace vx::axistest {

using tooltest::TChartFixture;

// The same index i leads to a tool, its axis and its series' values, because each pass of the
// constructor adds one of each. The vectors hold plain pointers that the fixture itself does not
// delete.
struct TAxisFixture : TChartFixture {
    std::vector<TAxisControlToolEx*> tools;
    std::vector<TChartAxis*> axes;

    // n tools on custom axes "Custom Axis 0" ..., bands stacked evenly from the top.
    explicit TAxisFixture(int n = 1, int width = 400, int height = 300)
        : TChartFixture(width, height) {
        static const TColor colors[] = {clRed, clBlue, RGB(0, 140, 0), RGB(160, 0, 160),
                                        RGB(200, 120, 0)};
        for (int i = 0; i < n; ++i) {
            TChartAxis* a = chart->AddCustomAxis();
            axes.push_back(a);
            auto* t = new TAxisControlToolEx(chart.get());
            // The tool finds its axis by name, so this text has to match the name AddCustomAxis
            // gives the i-th axis.
            t->SetAxisVName("Custom Axis " + std::to_string(i));
            t->SetParentChart(chart.get());
            t->SetColor(colors[i % 5]);
            // With n = 4, axis 1 gets 25 to 50 percent. A single axis keeps its default position.
            if (n > 1) t->SetPosition(100.0 * i / n, 100.0 * (i + 1) / n);
            auto* s = chart->AddSeries<TFastLineSeries>();
            s->SetVertAxis(a);
            std::vector<double> y(200);
            // A sawtooth of 50 points rising from -100 + i to 96 + i, repeated four times; the
            // offset i makes the series differ between axes.
            for (int k = 0; k < 200; ++k) y[static_cast<std::size_t>(k)] = (k % 50) * 4.0 - 100 + i;
            s->SetValues(0, 1, std::move(y));
            t->SetSeries(s);
            tools.push_back(t);
        }
        // The limits are the x values of the first and last of the 200 points.
        chart->BottomAxis()->SetMinMax(0, 199);
        chart->LeftAxis()->SetVisible(false);
    }
    // The index is not checked, so i must be below n.
    TAxisControlToolEx& T(int i = 0) { return *tools[static_cast<std::size_t>(i)]; }
};

inline TBitmap Grab(QWidget& w) {
    TBitmap b;
    b.Image() = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return b;
}

inline void SaveForReview(const TBitmap& b, const std::string& name) {
    // An existing directory is accepted, while a failure to create one throws and fails the test.
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    b.SavePngFile(std::string(VX_TEST_OUTPUT_DIR) + "/" + name + ".png");
}

}  // namespace vx::axistest
