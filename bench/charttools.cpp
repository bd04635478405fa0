// Tool-layer repaint of a shown 1600 x 900 chart with 8 fast-line signals of 10^5 and 10^7
// points each and 20 tools filling translucent rectangles: one tool change per iteration
// (copy of the unchanged chart image into the overlay, the tools painted on it) and the
// window's paint that shows the overlay, in milliseconds. The chart itself must not be
// drawn again, so the cost may not grow with the points; `chart_draws` counts drawings of
// the chart during the timing and must stay 0.
//
// Reference in the same run: one copy of the 1600 x 900 chart image into another image.
// The ratio repaint/copy is added to each repaint row as `vs_copy` and printed again as a
// table at the end. Run with QT_QPA_PLATFORM=offscreen (set when missing).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/AxisBoxBench.h"
#include "bench/AxisToolBench.h"
#include "bench/BarMouseBench.h"
#include "bench/RatioReporter.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/ImgBoxToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/RulerPoint.h"
#include "charts/tools/RulerToolEx.h"
#include "charts/tools/RulerVtToolEx.h"
#include "toolkit/Bitmap.h"

namespace {

constexpr int kSeries = 8;
constexpr int kTools = 20;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

struct Scene {
    vx::TChart chart;
    std::vector<vx::TChartCustomToolEx*> tools;
    int chartDraws = 0;

    explicit Scene(long n) {
        chart.resize(kWidth, kHeight);
        chart.SetColor(vx::RGB(28, 30, 38));
        chart.BackColor = vx::clBlack;
        chart.LeftAxis()->SetVisible(false);
        chart.BottomAxis()->Grid.SmallDots = true;
        std::vector<double> xs(static_cast<std::size_t>(n));
        for (long i = 0; i < n; ++i) xs[static_cast<std::size_t>(i)] = i * 1e-6;
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0, 0.05);
        for (int k = 0; k < kSeries; ++k) {
            vx::TChartAxis* a = chart.AddCustomAxis();
            a->InflateChartRect = true;
            a->SetStartPosition(100.0 * k / kSeries);
            a->SetEndPosition(100.0 * (k + 1) / kSeries);
            a->SetMinMax(-1.5, 1.5);
            std::vector<double> y(static_cast<std::size_t>(n));
            const double f = (k + 1) * 6.2831853 * 5 / (n * 1e-6);
            for (long i = 0; i < n; ++i)
                y[static_cast<std::size_t>(i)] = std::sin(f * i * 1e-6) + noise(rng);
            auto* s = chart.AddSeries<vx::TFastLineSeries>();
            s->SetVertAxis(a);
            s->SetValues(xs, std::move(y));
        }
        chart.BottomAxis()->SetMinMax(0, n > 1 ? (n - 1) * 1e-6 : 1);
        chart.OnAfterDraw = [this](vx::TChart&, vx::TCanvas&) { ++chartDraws; };
        // Translucent boxes of 240 x 160 spread over the chart, some overlapping.
        for (int i = 0; i < kTools; ++i) {
            auto* t = new vx::TChartCustomToolEx;
            const vx::TRect r = vx::Bounds(40 + (i % 5) * 300, 40 + (i / 5) * 200, 240, 160);
            const vx::TColor c = vx::RGB(static_cast<std::uint8_t>(40 * i),
                                         static_cast<std::uint8_t>(255 - 12 * i), 160);
            t->OnToolDraw = [r, c](vx::TChart&, vx::TCanvas& canvas) {
                canvas.FillRectAlpha(r, c, 60);
            };
            t->SetLayer(static_cast<std::uint8_t>(i % 3));
            t->SetParentChart(&chart);
            tools.push_back(t);
        }
        chart.show();
        for (int k = 0; k < 500 && !chart.Shown(); ++k) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            chart.repaint();
        }
        // The series' summaries are built after the first picture, in the background: waited
        // for, so the steps are timed as they run once the summaries are there.
        for (int i = 0; i < chart.SeriesCount(); ++i) (void)chart.Series(i)->YValues.Summary(false);
    }
};

void BM_Repaint(benchmark::State& state) {
    Scene scene(state.range(0));
    if (!scene.chart.Shown() || !scene.chart.UseOverlay()) {
        state.SkipWithError("chart not shown through the overlay");
        return;
    }
    scene.chartDraws = 0;
    int i = 0;
    for (auto _ : state) {
        scene.tools[static_cast<std::size_t>(i++ % kTools)]->Repaint();
        scene.chart.repaint();
    }
    state.counters["chart_draws"] = scene.chartDraws;
}

// A picture box covering the plot at transparency 30, moved one pixel per iteration: the
// blend runs at every paint, the scaled picture must not be rebuilt (`rebuilds` stays 0).
void BM_Picture(benchmark::State& state) {
    Scene scene(state.range(0));
    if (!scene.chart.Shown() || !scene.chart.UseOverlay()) {
        state.SkipWithError("chart not shown through the overlay");
        return;
    }
    for (auto* t : scene.tools) t->SetVisible(false);
    vx::TBitmap pic(400, 225, vx::clWhite);
    for (int y = 0; y < 225; ++y)
        for (int x = 0; x < 400; ++x)
            if ((x / 20 + y / 15) % 3 == 0) pic.SetPixel(x, y, vx::RGB(255, 80, 40));
    const std::string file =
        (std::filesystem::temp_directory_path() / "charttools-picture.png").string();
    pic.SavePngFile(file);
    auto* box = new vx::TImgBoxToolEx;
    box->SetParentChart(&scene.chart);
    const vx::TRect plot = scene.chart.ChartRect();
    box->SetConstraints({32, 32, 4000, 4000});
    box->SetLeftEx(plot.Left);
    box->SetTopEx(plot.Top);
    box->SetSize(plot.Right - plot.Left + 1, plot.Bottom - plot.Top + 1);
    box->SetTransparency(30);
    const bool loaded = box->LoadImage(file, true);
    std::filesystem::remove(file);
    if (!loaded) {
        state.SkipWithError("picture not loaded");
        return;
    }
    scene.chart.repaint();
    const std::uint8_t* scaled = box->ScaledPicture().ScanLine(0);
    scene.chartDraws = 0;
    int rebuilds = 0, i = 0;
    for (auto _ : state) {
        box->SetLeftEx(plot.Left + (i++ % 2));
        scene.chart.repaint();
        if (box->ScaledPicture().ScanLine(0) != scaled) {
            ++rebuilds;
            scaled = box->ScaledPicture().ScanLine(0);
        }
    }
    state.counters["chart_draws"] = scene.chartDraws;
    state.counters["rebuilds"] = rebuilds;
}

// A degree ruler dragged one pixel per iteration (the band moves along the signal, its
// scale is planned and painted anew) over the chart of 8 series: required at most 3 ms per
// step, `chart_draws` 0. `vs_copy` is the step against one copy of the chart image timed
// in the same run. With points, that many labelled reference points ride along.
void RulerDrag(benchmark::State& state, int points) {
    Scene scene(state.range(0));
    if (!scene.chart.Shown() || !scene.chart.UseOverlay()) {
        state.SkipWithError("chart not shown through the overlay");
        return;
    }
    for (auto* t : scene.tools) t->SetVisible(false);
    auto* ruler = new vx::TRulerToolEx(&scene.chart);
    ruler->SetTopEx(120);
    ruler->SetFormat(vx::rfDegree);
    ruler->SetRange(0, 720);
    ruler->SetSigRange(scene.chart.BottomAxis()->Minimum(), scene.chart.BottomAxis()->Maximum());
    ruler->SetPositions(0.2, 0.6);
    ruler->SetParentChart(&scene.chart);
    ruler->CylinderStep = 180;
    for (int k = 0; k < points; ++k) {
        auto* p = new vx::TRulerPoint(ruler);
        p->RulerValue = 36.0 * k;
        p->Top = 200 + 25 * (k % 24);
        p->ShowRelAngle = true;
        p->ShowRemark = true;
        p->SetRemark("Точка " + std::to_string(k + 1));
        p->TextCorner = static_cast<std::uint8_t>(k % 4);
        ruler->AddPoint(p);
    }
    scene.chart.repaint();
    const int y = ruler->BoxRect.Top + 8;
    const int x0 = ruler->BoxRect.Left + 100;
    const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF p(x, y);
        QMouseEvent e(type, p, scene.chart.mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&scene.chart, &e);
    };
    send(QEvent::MouseButtonPress, x0, Qt::LeftButton);
    if (ruler->DragMode != vx::dmMove) {
        state.SkipWithError("the press did not start a drag");
        return;
    }
    // The reference: copies of the chart image.
    vx::TBitmap from(kWidth, kHeight, vx::clNavy), to(kWidth, kHeight);
    const auto c0 = std::chrono::steady_clock::now();
    constexpr int kCopies = 50;
    for (int k = 0; k < kCopies; ++k) {
        std::memcpy(to.ScanLine(0), std::as_const(from).ScanLine(0),
                    static_cast<std::size_t>(from.BytesPerLine()) * kHeight);
        benchmark::ClobberMemory();
    }
    const double copyMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - c0).count() /
        kCopies;
    scene.chartDraws = 0;
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        send(QEvent::MouseMove, x0 + (i++ % 2), Qt::LeftButton);
        scene.chart.repaint();
    }
    const double stepMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
        std::max<std::int64_t>(1, state.iterations());
    send(QEvent::MouseButtonRelease, x0, Qt::NoButton);
    state.counters["chart_draws"] = scene.chartDraws;
    state.counters["vs_copy"] = stepMs / copyMs;
    if (points) state.counters["points"] = static_cast<double>(ruler->Points.size());
}

void BM_RulerDrag(benchmark::State& state) {
    RulerDrag(state, 0);
}

// The same drag with 20 labelled points (ruler value, relative angle and a remark each):
// required at most 3 ms per step, `chart_draws` 0.
void BM_RulerPointsDrag(benchmark::State& state) {
    RulerDrag(state, 20);
}

// An engine-cycle ruler marking every cylinder of a 12-cylinder firing order (valve-open
// zones, dead points, 48 valve lines with icons, absolute and relative angle texts and
// cylinder numbers, per-cylinder speed labels, the autotune strip) while one valve line
// is dragged with Ctrl (all twelve positions) one pixel per step: required at most 5 ms
// per step, `chart_draws` 0; `vs_copy` against a copy of the chart image.
void BM_RulerCycleDrag(benchmark::State& state) {
    Scene scene(state.range(0));
    if (!scene.chart.Shown() || !scene.chart.UseOverlay()) {
        state.SkipWithError("chart not shown through the overlay");
        return;
    }
    for (auto* t : scene.tools) t->SetVisible(false);
    auto* ruler = new vx::TRulerVtToolEx(&scene.chart);
    ruler->SetTopEx(120);
    ruler->SetSigRange(scene.chart.BottomAxis()->Minimum(), scene.chart.BottomAxis()->Maximum());
    ruler->SetPositions(0.1, 0.9);
    ruler->SetCylinderOrder("1-7-5-11-3-9-6-12-2-8-4-10");
    ruler->SetCylinderMarking(vx::cmTotal);
    ruler->SetRangeOpen(true);
    ruler->SetValveTimeAbsAngle(true);
    ruler->SetValveTimeRelAngle(true);
    ruler->SetRpmCyl(true);
    ruler->SetAutotuneCaption("Autotune");
    ruler->SetAutotuneButtons(15);
    ruler->SetParentChart(&scene.chart);
    scene.chart.repaint();
    const vx::TRulerMarks& marks = ruler->Marks();
    if (marks.Events.size() < 48 || marks.Speeds.empty() || marks.Zones.empty() ||
        !marks.Strip.Shown) {
        state.SkipWithError("the marking is not complete");
        return;
    }
    const int y = ruler->BoxRect.Bottom + 100;
    const int x0 = ruler->ValueToPixel(140);
    const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
        const QPointF p(x, y);
        QMouseEvent e(type, p, scene.chart.mapToGlobal(p), Qt::LeftButton, buttons,
                      Qt::ControlModifier);
        QApplication::sendEvent(&scene.chart, &e);
    };
    send(QEvent::MouseButtonPress, x0, Qt::LeftButton);
    if (!ruler->LineDragging || !ruler->DragAllCylinders) {
        state.SkipWithError("the press did not start a line drag");
        return;
    }
    const double copyMs = vx::bench::CopyMs();
    scene.chartDraws = 0;
    int i = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        send(QEvent::MouseMove, x0 + 1 + (i++ % 2), Qt::LeftButton);
        scene.chart.repaint();
    }
    const double stepMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() /
        std::max<std::int64_t>(1, state.iterations());
    send(QEvent::MouseButtonRelease, x0, Qt::NoButton);
    state.counters["chart_draws"] = scene.chartDraws;
    state.counters["lines"] = static_cast<double>(marks.Events.size());
    state.counters["vs_copy"] = stepMs / copyMs;
}

void BM_Copy(benchmark::State& state) {
    vx::TBitmap from(kWidth, kHeight, vx::clNavy);
    vx::TBitmap to(kWidth, kHeight);
    const vx::TBitmap& src = from;
    for (auto _ : state) {
        std::memcpy(to.ScanLine(0), src.ScanLine(0),
                    static_cast<std::size_t>(src.BytesPerLine()) * kHeight);
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    for (long n : {100000L, 10000000L}) {
        benchmark::RegisterBenchmark("copy", BM_Copy)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("repaint", BM_Repaint)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("picture", BM_Picture)->Arg(100000)->Unit(benchmark::kMillisecond);
    vx::bench::RegisterAxisToolBenchmarks();
    vx::bench::RegisterAxisBoxBenchmarks();
    vx::bench::RegisterBarMouseBenchmarks();
    benchmark::RegisterBenchmark("ruler", BM_RulerDrag)
        ->Arg(10000000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ruler_points", BM_RulerPointsDrag)
        ->Arg(10000000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ruler_cycle", BM_RulerCycleDrag)
        ->Arg(10000000)
        ->Unit(benchmark::kMillisecond);
    // Three repetitions unless the command line asks otherwise: best and median.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    if (std::none_of(args.begin(), args.end(), [](const char* a) {
            return std::string(a).rfind("--benchmark_repetitions", 0) == 0;
        }))
        args.push_back(repetitions.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    vx::bench::NamedReporter reporter("copy", "repaint", "vs_copy");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("points/series", 3,
                        "1600 x 900, 8 fast-line series, 20 translucent tools, ms per "
                        "tool-layer repaint, best and median of repetitions");
    // Each row's limit (ms, best run) and whether the chart must stay undrawn.
    const struct {
        const char* Name;
        double LimitMs;
        bool NoDraws;
    } rows[] = {{"repaint/100000", NAN, true},         {"repaint/10000000", NAN, true},
                {"picture/100000", 8, false},          {"axis_hover/10000000", 3, true},
                {"axis_drift/10000000", 30, false},    {"axis_scale/10000000", 30, false},
                {"signal_box/4", 15, false},           {"signal_box/7", 40, false},
                {"bar_axis_drag/10000000", 30, false}, {"bar_zoom_rect/10000000", 3, true},
                {"bar_viewfinder/10000000", 3, true},  {"ruler/10000000", 3, true},
                {"ruler_points/10000000", 3, true},    {"ruler_cycle/10000000", 5, true}};
    std::printf("\n%-26s %10s %10s %12s\n", "case", "ms", "median", "chart_draws");
    for (const auto& r : rows)
        if (!std::isnan(reporter.Best(r.Name)))
            std::printf("%-26s %10.3f %10.3f %12.0f\n", r.Name, reporter.Best(r.Name),
                        reporter.Median(r.Name), reporter.CounterMax(r.Name, "chart_draws"));
    std::printf(
        "(CPU time a step, best and median of repetitions; chart_draws the most of a run)\n");
    bool met = true;
    for (const auto& r : rows) {
        if (std::isnan(reporter.Best(r.Name))) continue;
        const std::string what = std::string(r.Name) + ", best";
        if (!std::isnan(r.LimitMs))
            met = vx::bench::PrintVerdict(what.c_str(), reporter.Best(r.Name), "ms", r.LimitMs) &&
                  met;
        if (r.NoDraws)
            met = vx::bench::PrintVerdict((std::string(r.Name) + ", chart drawings").c_str(),
                                          reporter.CounterMax(r.Name, "chart_draws"), "", 0) &&
                  met;
    }
    if (reporter.CounterMax("picture/100000", "rebuilds") > 0) {
        std::printf("picture/100000: the scaled picture was rebuilt: MISSED\n");
        met = false;
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
