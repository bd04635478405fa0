// The spectrum analyser's window pieces on their own, offscreen: the spectrogram's picture
// probed at known cells, and the filter's edit tool driven by real mouse events on a bare
// chart. Pictures go to test-output/.
#include <gtest/gtest.h>

#include <QCursor>
#include <QDir>
#include <QTest>
#include <memory>

#include "analyses/spectrum/FltEditTool.h"
#include "analyses/spectrum/SgmPainter.h"
#include "analyses/spectrum/engine/SpaCalc.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/LineSeries.h"
#include "tests/analyses/spectrum/SpectrumFixture.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

void SaveShot(const TBitmap& image, const std::string& name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(image.SavePngFile(std::string(VX_TEST_OUTPUT_DIR) + "/" + name));
}

// 1250 Hz in the first half of 8192 samples at 10 kHz, 3125 Hz in the second.
TSpectrogram TwoTones() {
    const double fs = 10000;
    std::vector<double> v = test::Tones(fs, 4096, 0, 2, 1250);
    const std::vector<double> b = test::Tones(fs, 4096, 0, 0.5, 3125);
    v.insert(v.end(), b.begin(), b.end());
    std::vector<double> x;
    SpaSourceX(0, fs, 8192, nullptr, x);
    TSpectrogram s;
    EXPECT_TRUE(ComputeSpectrogram(v, 10, x, false, s));
    return s;
}

TEST(SgmPainter, CellsWhereTheyBelongBackgroundElsewhere) {
    const TSpectrogram s = TwoTones();
    ASSERT_EQ(s.Frames(), 61);
    const TColor back = RGB(10, 20, 30);
    const int W = 400, H = 300;
    const TSgmView view{0, 0.8192, 0, 10};  // kHz up to twice the top bin
    TBitmap image;
    ASSERT_TRUE(PaintSpectrogram(s, view, W, H, back, image));
    SaveShot(image, "spectrogram_two_tones.png");
    ASSERT_EQ(image.Width(), W);
    ASSERT_EQ(image.Height(), H);
    // Bins are finer than pixels here: above the top bin, the left column and the top row
    // stay background (the cells are clamped one pixel inside and reach one pixel past
    // their right and lower edges only).
    const auto px = [&](double t) { return static_cast<int>(std::lround(t * (W - 1) / 0.8192)); };
    EXPECT_EQ(image.Pixel(200, H / 4), back);
    EXPECT_EQ(image.Pixel(0, H - 20), back);
    EXPECT_EQ(image.Pixel(W - 1, H - 20), back);
    EXPECT_EQ(image.Pixel(200, 0), back);
    // No gaps between cells: every pixel of a row inside the cells is painted.
    for (int x = px(s.FrameTimes[0]); x <= px(s.FrameTimes[60]); ++x) {
        ASSERT_NE(image.Pixel(x, H - 20), back) << x;
    }

    // Views narrow enough for bins of several pixels: each tone's cell where it belongs.
    const struct {
        double Fmin, Fmax, Hz;
        int Frame, Bin;
    } probes[] = {{1.0, 1.5, 1.25, 10, 64},
                  {2.9, 3.4, 3.125, 50, 160},
                  {2.9, 3.4, 3.0, 50, 154},
                  {1.0, 1.5, 1.25, 50, 64}};
    for (const auto& p : probes) {
        SCOPED_TRACE(p.Hz);
        ASSERT_TRUE(PaintSpectrogram(s, {0, 0.8192, p.Fmin, p.Fmax}, W, H, back, image));
        const int y =
            H - 1 - static_cast<int>(std::lround((p.Hz - p.Fmin) * (H - 1) / (p.Fmax - p.Fmin)));
        EXPECT_EQ(
            image.Pixel(px(s.FrameTimes[static_cast<std::size_t>(p.Frame)]), y),
            static_cast<TColor>(s.Colours[static_cast<std::size_t>(p.Frame * kSgmBins + p.Bin)]));
    }
    // The strongest cell is red, the weaker tone another colour.
    EXPECT_EQ(s.Colours[10 * kSgmBins + 64], kSgmColourHigh);
    EXPECT_NE(s.Colours[50 * kSgmBins + 160], s.Colours[50 * kSgmBins + 154]);
    SaveShot(image, "spectrogram_1250.png");

    // A view of the second half only: nothing painted right of the last frame.
    const TSgmView zoom{0.5, 1.0, 2.9, 3.4};
    ASSERT_TRUE(PaintSpectrogram(s, zoom, W, H, back, image));
    SaveShot(image, "spectrogram_zoomed.png");
    const int x50 = static_cast<int>(std::lround((s.FrameTimes[50] - 0.5) * (W - 1) / 0.5));
    const int y3125 = H - 1 - static_cast<int>(std::lround((3.125 - 2.9) * (H - 1) / 0.5));
    EXPECT_EQ(image.Pixel(x50, y3125), static_cast<TColor>(s.Colours[50 * kSgmBins + 160]));
    EXPECT_EQ(image.Pixel(W - 10, y3125), back);
    // Cells cut by the view stop one pixel inside the plot (the lowest bin reaches one
    // pixel past its lower edge).
    EXPECT_EQ(image.Pixel(0, y3125), back);
    EXPECT_EQ(image.Pixel(x50, 0), back);
    EXPECT_NE(image.Pixel(1, y3125), back);
    EXPECT_NE(image.Pixel(x50, 1), back);

    // Nothing to paint: the background only.
    EXPECT_FALSE(PaintSpectrogram(TSpectrogram{}, view, W, H, back, image));
    EXPECT_EQ(image.Pixel(200, 150), back);
    EXPECT_FALSE(PaintSpectrogram(s, {0, 0, 0, 10}, W, H, back, image));
}

// A bare chart: bottom axis 0..5000 Hz, right axis gain 0..2, the curve as a line series.
class TFltChart {
public:
    TManualTimers timers;
    std::unique_ptr<TChart> chart = std::make_unique<TChart>();
    TSpaCurve curve{{0, 2500, 5000}, {1, 1, 1}};
    TFltEditTool* tool = nullptr;
    TLineSeries* series = nullptr;
    int recalcs = 0;

    TFltChart() {
        chart->SetTimers(&timers);
        chart->resize(500, 300);
        chart->BottomAxis()->SetMinMax(0, 5000);
        chart->RightAxis()->SetMinMax(0, 2);
        series = chart->AddSeries<TLineSeries>();
        series->SetVertAxis(chart->RightAxis());
        series->Pointer.Visible = true;
        Fill();
        tool = new TFltEditTool(chart.get());
        tool->Curve = &curve;
        tool->Enabled = true;
        tool->DataMax = 5000;
        tool->Clock = [this] { return timers.Now(); };
        tool->OnCurveChanged = [this] { Fill(); };
        tool->OnRecalc = [this] { ++recalcs; };
        tool->SetParentChart(chart.get());
    }
    void Fill() {
        series->Clear();
        series->AddArrays(curve.X, curve.Y);
    }
    bool Show() {
        chart->show();
        if (!QTest::qWaitForWindowExposed(chart.get())) return false;
        chart->repaint();
        return chart->Shown();
    }
    QPoint At(double f, double g) const {
        return {chart->BottomAxis()->CalcPosValue(f), chart->RightAxis()->CalcPosValue(g)};
    }
};

TEST(FltEditTool, MouseInsertsDragsAndRemovesPoints) {
    TFltChart f;
    ASSERT_TRUE(f.Show());
    TChart* c = f.chart.get();

    // A press on the line halfway to the middle point inserts one and drags it up.
    const QPoint onLine = f.At(1250, 1);
    QTest::mousePress(c, Qt::LeftButton, {}, onLine);
    ASSERT_EQ(f.curve.Count(), 4u);
    EXPECT_NEAR(f.curve.X[1], 1250, 5000.0 / f.chart->ChartWidth());
    EXPECT_EQ(f.recalcs, 1);
    QTest::mouseMove(c, f.At(1250, 1.5));
    EXPECT_NEAR(f.curve.Y[1], 1.5, 2.0 / f.chart->ChartHeight());
    EXPECT_EQ(f.recalcs, 1);  // nothing recalculated while dragging
    QTest::mouseRelease(c, Qt::LeftButton, {}, f.At(1250, 1.5));
    EXPECT_EQ(f.recalcs, 2);
    EXPECT_EQ(f.series->Count(), 4);
    f.chart->repaint();
    SaveShot(f.chart->ChartImage(), "flt_edit_inserted.png");

    // Dragging the middle point far right stops short of the last one.
    QTest::mousePress(c, Qt::LeftButton, {}, f.At(2500, 1));
    QTest::mouseMove(c, f.At(6000, 1));
    QTest::mouseRelease(c, Qt::LeftButton, {}, f.At(6000, 1));
    EXPECT_DOUBLE_EQ(f.curve.X[2], 5000 - 0.5);
    EXPECT_EQ(f.curve.X[3], 5000);

    // A double click removes the inserted point; the press it brings adds none.
    const std::size_t before = f.curve.Count();
    const QPoint inserted = f.At(f.curve.X[1], f.curve.Y[1]);
    // The chart reads a double click's place off the cursor.
    QCursor::setPos(c->mapToGlobal(inserted));
    QTest::mouseDClick(c, Qt::LeftButton, {}, inserted);
    EXPECT_EQ(f.curve.Count(), before - 1);
    // An end point stays.
    QCursor::setPos(c->mapToGlobal(f.At(0, 1)));
    QTest::mouseDClick(c, Qt::LeftButton, {}, f.At(0, 1));
    EXPECT_EQ(f.curve.Count(), before - 1);

    // Off: the tool leaves the mouse alone.
    f.tool->Enabled = false;
    f.timers.Advance(1000);
    QTest::mousePress(c, Qt::LeftButton, {}, f.At(1000, 1));
    QTest::mouseRelease(c, Qt::LeftButton, {}, f.At(1000, 1));
    EXPECT_EQ(f.curve.Count(), before - 1);
    f.chart->repaint();
    SaveShot(f.chart->ChartImage(), "flt_edit_after.png");
}

}  // namespace
}  // namespace vx
