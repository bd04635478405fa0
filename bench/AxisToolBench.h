// Axis control tool rows of bench_charttools: a shown 1600 x 900 chart with 8 axis tools,
// each over a fast line of 10^7 evenly spaced points (8 x 10^7 in all).
//  - axis_hover: a hover step with Alt in the axis area (the viewfinder follows the
//    pointer; its 10 ms timer fires and the window shows the tool layer). The chart must
//    not be drawn (`chart_draws` 0). Required: 3 ms.
//  - axis_drift, axis_scale: one step of a drift or scale drag and the window's paint,
//    which draws the chart again (the axis range changed). Required: 30 ms.
// Each row adds `vs_copy`: its time over one copy of the chart image, taken in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <cstring>
#include <vector>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "toolkit/Bitmap.h"

namespace vx::bench {

struct TAxisScene {
    static constexpr int kAxes = 8;
    TManualTimers timers;
    TChart chart;
    std::vector<TAxisControlToolEx*> tools;
    int chartDraws = 0;

    explicit TAxisScene(long n) {
        chart.SetTimers(&timers);
        chart.resize(1600, 900);
        chart.LeftAxis()->SetVisible(false);
        for (int k = 0; k < kAxes; ++k) {
            TChartAxis* a = chart.AddCustomAxis();
            auto* t = new TAxisControlToolEx(&chart);
            t->SetAxisVName("Custom Axis " + std::to_string(k));
            t->SetParentChart(&chart);
            t->SetColor(RGB(static_cast<std::uint8_t>(30 * k), 200,
                            static_cast<std::uint8_t>(255 - 30 * k)));
            t->SetPosition(100.0 * k / kAxes, 100.0 * (k + 1) / kAxes);
            std::vector<double> y(static_cast<std::size_t>(n));
            for (long i = 0; i < n; ++i)
                y[static_cast<std::size_t>(i)] = 90 * ((i * (k + 3)) % 1000003 / 500001.5 - 1);
            auto* s = chart.AddSeries<TFastLineSeries>();
            s->SetVertAxis(a);
            s->SetValues(0.0, 1e-6, std::move(y));
            t->SetSeries(s);
            tools.push_back(t);
        }
        chart.BottomAxis()->SetMinMax(0, (n - 1) * 1e-6);
        chart.OnAfterDraw = [this](TChart&, TCanvas&) { ++chartDraws; };
        chart.show();
        for (int k = 0; k < 500 && !chart.Shown(); ++k) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            chart.repaint();
        }
        chart.repaint();
        // The series' summaries are built after the first picture, in the background: waited
        // for, so the steps are timed as they run once the summaries are there.
        for (int i = 0; i < chart.SeriesCount(); ++i) (void)chart.Series(i)->YValues.Summary(false);
    }
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods) {
        const QPoint p(x, y);
        QMouseEvent e(type, QPointF(p), QPointF(chart.mapToGlobal(p)), button, held, mods);
        QApplication::sendEvent(&chart, &e);
    }
};

// Best time of one copy of a 1600 x 900 image, ms.
inline double CopyMs() {
    TBitmap from(1600, 900, clNavy), to(1600, 900);
    const TBitmap& src = from;
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.ScanLine(0), src.ScanLine(0),
                    static_cast<std::size_t>(src.BytesPerLine()) * 900);
        benchmark::ClobberMemory();
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                      .count());
    }
    return best;
}

inline void AxisHover(benchmark::State& state) {
    TAxisScene scene(state.range(0));
    TAxisControlToolEx& t = *scene.tools[0];
    if (!scene.chart.Shown() || t.AxisArea.Right <= 0) {
        state.SkipWithError("chart not shown");
        return;
    }
    const int x = (t.AxisArea.Left + t.AxisArea.Right) / 2;
    const int top = t.AxisArea.Top + 2, rows = std::max(1, t.AxisArea.Bottom - t.AxisArea.Top - 4);
    scene.chartDraws = 0;
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.Mouse(QEvent::MouseMove, x, top + i++ % rows, Qt::NoButton, Qt::NoButton,
                    Qt::AltModifier);
        scene.timers.Advance(10);
        scene.chart.repaint();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
        static_cast<double>(state.iterations());
    state.counters["chart_draws"] = scene.chartDraws;
    state.counters["viewfinder"] = t.ViewfinderShown() ? 1 : 0;
    state.counters["vs_copy"] = ms / CopyMs();
}

// mode 5: a Shift press on the zero marker; 6: a press on the scale handle.
inline void AxisDrag(benchmark::State& state, int mode) {
    TAxisScene scene(state.range(0));
    TAxisControlToolEx& t = *scene.tools[0];
    if (!scene.chart.Shown()) {
        state.SkipWithError("chart not shown");
        return;
    }
    const TRect h = mode == 5 ? t.ZeroHandle : t.ScaleHandle;
    const int x = (h.Left + h.Right) / 2, y = (h.Top + h.Bottom) / 2;
    const Qt::KeyboardModifiers mods = mode == 5 ? Qt::ShiftModifier : Qt::NoModifier;
    scene.Mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton, mods);
    if (t.GestureMode != mode) {
        state.SkipWithError("the drag did not start");
        return;
    }
    scene.chartDraws = 0;
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scene.Mouse(QEvent::MouseMove, x, y + 1 + i++ % 20, Qt::NoButton, Qt::LeftButton, mods);
        scene.chart.repaint();
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
        static_cast<double>(state.iterations());
    scene.Mouse(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton, mods);
    state.counters["chart_draws"] = scene.chartDraws;
    state.counters["vs_copy"] = ms / CopyMs();
}

inline void RegisterAxisToolBenchmarks() {
    constexpr long kPoints = 10000000;  // per axis
    benchmark::RegisterBenchmark("axis_hover", AxisHover)
        ->Arg(kPoints)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("axis_drift", [](benchmark::State& s) { AxisDrag(s, 5); })
        ->Arg(kPoints)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("axis_scale", [](benchmark::State& s) { AxisDrag(s, 6); })
        ->Arg(kPoints)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace vx::bench
