// A phase window's picture: 4000 engine cycles (10 min at 800 rpm) of one phase channel
// into a 1600 x 900 plot over the whole 0..720 degrees.
//
// `rebuild` computes the cached picture as a view or size change does (RenderPhasePicture
// into the bitmap's 32-bit rows); `paint` is what every later repaint costs: the cached
// bitmap drawn onto the chart's image through the canvas. The reference `copy` is one plain
// copy of the plot image (1600 x 900 x 4 bytes). Required: a rebuild within 30 ms and a
// cached paint within 2 ms; `vs_copy` is the rebuild's cost relative to the copy. Each row
// runs three times; the summary gives the best and the median of the runs, sets the best
// against its requirement (met or MISSED), and the program exits 1 when one is missed.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "analyses/efficacy/engine/CyfPhaseMap.h"
#include "bench/RatioReporter.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"

namespace {

constexpr int kCycles = 4000, kWidth = 1600, kHeight = 900;

const vx::TCyfPhaseData& TheData() {
    static const vx::TCyfPhaseData d = [] {
        vx::TCyfPhaseData p;
        p.Count = 1;
        p.Clear();
        p.Cycles = kCycles;
        for (int c = 0; c <= kCycles; ++c) {
            p.CycleStart.push_back(c * 150000);
            p.CycleTime.push_back(c * 0.15);
        }
        auto& v = p.Values[0];
        v.resize(static_cast<std::size_t>(kCycles) * vx::kPhaseDegrees);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double k = static_cast<double>(i % vx::kPhaseDegrees);
            v[i] = std::sin(k * 0.05) + (k == 30 ? 3 : 0) +
                   0.001 * static_cast<double>(i / vx::kPhaseDegrees % 7);
        }
        p.Min[0] = *std::min_element(v.begin(), v.end());
        p.Max[0] = *std::max_element(v.begin(), v.end());
        return p;
    }();
    return d;
}

vx::TPhaseView FullView() {
    vx::TPhaseView v;
    v.XMin = 0;
    v.XMax = kCycles * 0.15;
    v.AMin = 0;
    v.AMax = 720;
    return v;
}

void Render(vx::TBitmap& b) {
    auto* bits = reinterpret_cast<std::uint32_t*>(b.ScanLine(0));
    const std::ptrdiff_t stride = (b.ScanLine(1) - b.ScanLine(0)) / 4;
    vx::RenderPhasePicture(TheData(), 0, FullView(), bits, stride, kWidth, kHeight);
}

void BM_Copy(benchmark::State& state) {
    std::vector<std::uint32_t> from(static_cast<std::size_t>(kWidth) * kHeight, 0x123456),
        to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void BM_Rebuild(benchmark::State& state) {
    TheData();
    vx::TBitmap b;
    b.SetSize(kWidth, kHeight);
    for (auto _ : state) {
        Render(b);
        benchmark::DoNotOptimize(b.ScanLine(0));
        benchmark::ClobberMemory();
    }
}

void BM_Paint(benchmark::State& state) {
    vx::TBitmap b;
    b.SetSize(kWidth, kHeight);
    Render(b);
    QImage target(kWidth + 2, kHeight + 2, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    vx::TCanvas canvas(painter);
    for (auto _ : state) {
        canvas.Draw(1, 1, b);
        benchmark::DoNotOptimize(target.constBits());
        benchmark::ClobberMemory();
    }
}

// A row's best and median, and its best against the limit; true for a row not run.
bool Row(const vx::bench::RatioReporter& rep, const char* name, const char* what, double limit) {
    const double best = rep.BestOf(name);
    if (std::isnan(best)) return true;
    std::printf("%-8s best %.3f ms, median %.3f ms\n", name, best, rep.MedianOf(name));
    return vx::bench::PrintVerdict(what, best, "ms", limit);
}

}  // namespace

int main(int argc, char** argv) {
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> rows[] = {
        {"copy", BM_Copy}, {"rebuild", BM_Rebuild}, {"paint", BM_Paint}};
    for (const auto& [name, fn] : rows)
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(kCycles)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("copy", "rebuild", "vs_copy");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("cycles", 3, "milliseconds per picture, best and median of the runs");
    bool met =
        Row(reporter, "rebuild", "phase picture rebuilt (4000 cycles, 1600 x 900), best", 30);
    met = Row(reporter, "paint", "cached phase picture painted, best", 2) && met;
    benchmark::Shutdown();
    return met ? 0 : 1;
}
