// Scroll bar rows of bench_charttools: a shown 1600 x 900 chart with 8 fast lines of 10^7
// evenly spaced points each and the scroll bar bound to it in data mode.
//  - bar_axis_drag: one step of an axis drag (the move scrolls the view, the chart is drawn
//    again and shown). Required: 30 ms.
//  - bar_zoom_rect: one step of a zoom rectangle (composed from the saved overlay and shown
//    as the chart's transient image). The chart must not be drawn (`chart_draws` 0).
//    Required: 3 ms.
//  - bar_viewfinder: one idle move with the viewfinder shown (erased and drawn again with
//    the inverting pen on the overlay, the window shows it). `chart_draws` 0. Required: 3 ms.
// Each row adds `vs_copy`: its time over one copy of the chart image, taken in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <chrono>
#include <memory>
#include <vector>

#include "bench/AxisToolBench.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"

namespace vx::bench {

struct TBarScene {
    static constexpr int kSeries = 8;
    TManualTimers timers;
    TChart chart;
    std::unique_ptr<TChartScrollControlBar> bar;
    int chartDraws = 0;

    explicit TBarScene(long n) {
        chart.SetTimers(&timers);
        chart.resize(1600, 900);
        chart.LeftAxis()->SetVisible(false);
        for (int k = 0; k < kSeries; ++k) {
            TChartAxis* a = chart.AddCustomAxis();
            a->SetStartPosition(100.0 * k / kSeries);
            a->SetEndPosition(100.0 * (k + 1) / kSeries);
            a->SetMinMax(-100, 100);
            std::vector<double> y(static_cast<std::size_t>(n));
            for (long i = 0; i < n; ++i)
                y[static_cast<std::size_t>(i)] = 90 * ((i * (k + 3)) % 1000003 / 500001.5 - 1);
            auto* s = chart.AddSeries<TFastLineSeries>();
            s->SetVertAxis(a);
            s->SetValues(0.0, 1e-6, std::move(y));
        }
        bar = std::make_unique<TChartScrollControlBar>(nullptr, &timers);
        bar->Binding().SetChart(&chart);
        const double end = (n - 1) * 1e-6;
        bar->Model().SetDataRange(false, 0, end, 1e-5, end);
        bar->Model().SetView(end * 0.4, end * 0.6);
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
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPoint p(x, y);
        QMouseEvent e(type, QPointF(p), QPointF(chart.mapToGlobal(p)), button, held,
                      Qt::NoModifier);
        QApplication::sendEvent(&chart, &e);
    }
};

template <class Step>
double TimeSteps(benchmark::State& state, Step step) {
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) step(i++);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
               .count() /
           static_cast<double>(std::max<std::int64_t>(1, state.iterations()));
}

inline void BarAxisDrag(benchmark::State& state) {
    TBarScene scene(state.range(0));
    const TRect plot = scene.chart.ChartRect();
    const int y = plot.Bottom + 8, x = (plot.Left + plot.Right) / 2;
    scene.Mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    if (!scene.chart.Shown() || scene.bar->MouseAction != bgAxisDrag) {
        state.SkipWithError("the axis drag did not start");
        return;
    }
    const double before = scene.bar->Model().ViewMin;
    scene.chartDraws = 0;
    const double ms = TimeSteps(state, [&](int i) {
        scene.Mouse(QEvent::MouseMove, x + (i % 2 ? 0 : 3), y, Qt::NoButton, Qt::LeftButton);
        scene.chart.repaint();
    });
    scene.Mouse(QEvent::MouseButtonRelease, x, y, Qt::LeftButton, Qt::NoButton);
    state.counters["chart_draws"] = scene.chartDraws;
    state.counters["moved"] = scene.bar->Model().ViewMin != before || scene.chartDraws > 0;
    state.counters["vs_copy"] = ms / CopyMs();
}

inline void BarZoomRectStep(benchmark::State& state) {
    TBarScene scene(state.range(0));
    const TRect plot = scene.chart.ChartRect();
    const int y = (plot.Top + plot.Bottom) / 2, x = plot.Left + 300;
    scene.Mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, Qt::LeftButton);
    scene.Mouse(QEvent::MouseMove, x + 10, y, Qt::NoButton, Qt::LeftButton);
    if (!scene.chart.Shown() || scene.bar->MouseAction != bgZoomInRect ||
        !scene.bar->SavedImage()) {
        state.SkipWithError("the zoom rectangle did not start");
        return;
    }
    scene.chartDraws = 0;
    const double ms = TimeSteps(state, [&](int i) {
        scene.Mouse(QEvent::MouseMove, x + 20 + (i % 400), y, Qt::NoButton, Qt::LeftButton);
        scene.chart.repaint();
    });
    state.counters["chart_draws"] = scene.chartDraws;
    state.counters["vs_copy"] = ms / CopyMs();
    scene.bar->RestoreChartImage();
    scene.bar->MouseAction = bgNone;
}

inline void BarViewfinderStep(benchmark::State& state) {
    TBarScene scene(state.range(0));
    const TRect plot = scene.chart.ChartRect();
    const int y = (plot.Top + plot.Bottom) / 2, x = plot.Left + 300;
    scene.Mouse(QEvent::MouseMove, x, y, Qt::NoButton, Qt::NoButton);
    scene.bar->SetViewfinder(true);
    scene.chart.repaint();
    if (!scene.chart.Shown() || !scene.chart.OverlayBitmap()) {
        state.SkipWithError("chart not shown through the overlay");
        return;
    }
    scene.chartDraws = 0;
    const double ms = TimeSteps(state, [&](int i) {
        scene.Mouse(QEvent::MouseMove, x + (i % 400), y + (i % 200), Qt::NoButton, Qt::NoButton);
        scene.chart.repaint();
    });
    state.counters["chart_draws"] = scene.chartDraws;
    state.counters["vs_copy"] = ms / CopyMs();
}

inline void RegisterBarMouseBenchmarks() {
    constexpr long kPoints = 10000000;  // per series
    benchmark::RegisterBenchmark("bar_axis_drag", BarAxisDrag)
        ->Arg(kPoints)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bar_zoom_rect", BarZoomRectStep)
        ->Arg(kPoints)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bar_viewfinder", BarViewfinderStep)
        ->Arg(kPoints)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace vx::bench
