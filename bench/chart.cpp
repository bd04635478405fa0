// Redraw of a 1600 x 900 oscilloscope chart with 8 fast-line signals of 10^5, 10^6 and 10^7
// points each, offscreen onto an image: the whole chart (background, grids, axes, labels,
// series) per iteration, in milliseconds per redraw. redraw/0 is the frame without points.
//
// Reference in the same run: one plain min/max pass over every sample of the 8 signals
// (the least any drawing that looks at each sample can cost). The ratio redraw/scan is
// added to each redraw row as `vs_scan` and printed again as a table at the end.

#include <benchmark/benchmark.h>

#include <QApplication>
#include "bench/RatioReporter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "toolkit/Bitmap.h"

namespace {

constexpr int kSeries = 8;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// One shared set of signals per size, built once (10^7 points x 8 x 2 lists is 1.3 GB).
struct Signals {
    std::vector<std::vector<double>> ys;
    std::vector<double> xs;
};

const Signals& SignalsOf(long n) {
    static std::map<long, std::unique_ptr<Signals>> cache;
    auto& slot = cache[n];
    if (!slot) {
        slot = std::make_unique<Signals>();
        slot->xs.resize(static_cast<std::size_t>(n));
        for (long i = 0; i < n; ++i) slot->xs[static_cast<std::size_t>(i)] = i * 1e-6;
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0, 0.05);
        for (int k = 0; k < kSeries; ++k) {
            std::vector<double> y(static_cast<std::size_t>(n));
            const double f = (k + 1) * 6.2831853 * 5 / (n * 1e-6);
            for (long i = 0; i < n; ++i) {
                y[static_cast<std::size_t>(i)] = std::sin(f * i * 1e-6) + noise(rng);
            }
            slot->ys.push_back(std::move(y));
        }
    }
    return *slot;
}

struct Scene {
    vx::TChart chart;
    vx::TBitmap image{kWidth, kHeight};

    explicit Scene(long n) {
        const Signals& sig = SignalsOf(n);
        chart.SetColor(vx::RGB(28, 30, 38));
        chart.BackColor = vx::clBlack;
        chart.LeftAxis()->SetVisible(false);
        chart.BottomAxis()->Grid.SmallDots = true;
        chart.BottomAxis()->MinorGrid.Visible = true;
        chart.BottomAxis()->Title.Caption = "t, s";
        for (int k = 0; k < kSeries; ++k) {
            vx::TChartAxis* a = chart.AddCustomAxis();
            a->InflateChartRect = true;
            a->SetStartPosition(100.0 * k / kSeries);
            a->SetEndPosition(100.0 * (k + 1) / kSeries);
            a->SetMinMax(-1.5, 1.5);
            a->Grid.SmallDots = true;
            auto* s = chart.AddSeries<vx::TFastLineSeries>();
            s->SetVertAxis(a);
            s->SetValues(sig.xs, sig.ys[static_cast<std::size_t>(k)]);
        }
        chart.BottomAxis()->SetMinMax(0, n > 1 ? (n - 1) * 1e-6 : 1);
    }

    void Redraw() {
        chart.Draw(image.Canvas(), image.BoundsRect());
        image.Canvas().Backend().Flush();
    }
};

void BM_Redraw(benchmark::State& state) {
    Scene scene(state.range(0));
    scene.Redraw();  // first drawing outside the timing (fonts, caches)
    for (auto _ : state) {
        scene.Redraw();
        benchmark::ClobberMemory();
    }
    state.counters["points"] = benchmark::Counter(static_cast<double>(kSeries) * state.range(0));
}

void BM_Scan(benchmark::State& state) {
    const Signals& sig = SignalsOf(state.range(0));
    for (auto _ : state) {
        double mn = INFINITY, mx = -INFINITY;
        for (const auto& y : sig.ys) {
            for (double v : y) {
                mn = v < mn ? v : mn;
                mx = v > mx ? v : mx;
            }
        }
        benchmark::DoNotOptimize(mn);
        benchmark::DoNotOptimize(mx);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Empty signals: the cost of the frame alone (background, grids, axes, labels).
    benchmark::RegisterBenchmark("redraw", BM_Redraw)->Arg(0)->Unit(benchmark::kMillisecond);
    for (long n : {100000L, 1000000L, 10000000L}) {
        benchmark::RegisterBenchmark("scan", BM_Scan)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("redraw", BM_Redraw)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("scan", "redraw", "vs_scan");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("points/series", 2,
                        "1600 x 900, 8 fast-line series, milliseconds per redraw");
    benchmark::Shutdown();
    return 0;
}
