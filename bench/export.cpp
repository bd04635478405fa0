// Chart data export to page-cached files: the text table of 8 series x 10^6 points with an
// X column (N = 1), and a WAV of 8 series x 10^7 samples (N = 2). Required: at least
// 5 x 10^6 cells/s for the table and 10^8 samples/s for the WAV (`cells_per_s`,
// `samples_per_s`).
//
// Reference in the same run: a plain buffered write of as many bytes as the export wrote,
// to a file in the same folder. The ratio export/write is added to each export row as
// `vs_write` and printed again as a table at the end.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"

namespace {

constexpr int kSeries = 8;
constexpr long kTextPoints = 1000000;
constexpr long kWavPoints = 10000000;

// A name of this process's own: several bench processes may run at once.
std::string Path(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + name))
        .string();
}

struct Scene {
    vx::TChart chart;
    vx::TSeriesList series;
    explicit Scene(long n) {
        for (int k = 0; k < kSeries; ++k) {
            std::vector<double> y(static_cast<std::size_t>(n));
            for (long i = 0; i < n; ++i)
                y[static_cast<std::size_t>(i)] = 1000 * std::sin((k + 1) * i * 1e-4) + i * 1e-3;
            auto* s = chart.AddSeries<vx::TFastLineSeries>();
            s->SetValues(0, 1e-5, std::move(y));
            s->Title = "Канал " + std::to_string(k + 1);
            series.push_back(s);
        }
    }
};

Scene& SceneOf(long n) {
    static std::unique_ptr<Scene> text, wav;
    auto& s = n == kTextPoints ? text : wav;
    if (!s) s = std::make_unique<Scene>(n);
    return *s;
}

long Export(long which) {
    const long n = which == 1 ? kTextPoints : kWavPoints;
    Scene& s = SceneOf(n);
    const double xMax = (n - 1) * 1e-5;
    const std::string file = Path(which == 1 ? "vx_bench_export.txt" : "vx_bench_export.wav");
    const vx::TExportStatus st =
        which == 1 ? vx::SaveSeriesAsText(file, s.series, "Время", true, 12, true, 0, xMax)
                   : vx::SaveSeriesAsWav(file, s.series, 0, xMax);
    if (!st) std::fprintf(stderr, "%s\n", st.Message.c_str());
    const long size = static_cast<long>(std::filesystem::file_size(file));
    std::filesystem::remove(file);
    return size;
}

long BytesOf(long which) {
    static long sizes[3] = {};
    if (sizes[which] == 0) sizes[which] = Export(which);
    return sizes[which];
}

void BM_Export(benchmark::State& state) {
    const long which = state.range(0);
    BytesOf(which);
    for (auto _ : state) benchmark::DoNotOptimize(Export(which));
    const double items =
        which == 1 ? double(kSeries + 1) * kTextPoints : double(kSeries) * kWavPoints;
    state.counters[which == 1 ? "cells_per_s" : "samples_per_s"] =
        benchmark::Counter(items * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Write(benchmark::State& state) {
    const long bytes = BytesOf(state.range(0));
    std::vector<char> block(1 << 20, 'x');
    const std::string file = Path("vx_bench_plain.bin");
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.c_str(), "wb");
        for (long left = bytes; left > 0; left -= static_cast<long>(block.size()))
            std::fwrite(block.data(), 1, std::min<std::size_t>(block.size(), left), f);
        std::fclose(f);
        std::filesystem::remove(file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    for (long which : {1L, 2L}) {
        benchmark::RegisterBenchmark("write", BM_Write)
            ->Arg(which)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("export", BM_Export)
            ->Arg(which)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("write", "export", "vs_write");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("1 text, 2 wav", 1,
                        "ms per export and per plain write of its bytes, best and median of "
                        "repetitions");
    bool met = true;
    const struct {
        long Which;
        const char* What;
        double Items, Required;
    } rows[] = {{1, "text table, cells/s", double(kSeries + 1) * kTextPoints, 5e6},
                {2, "WAV, samples/s", double(kSeries) * kWavPoints, 1e8}};
    for (const auto& r : rows) {
        const auto best = reporter.subject.find(r.Which);
        if (best == reporter.subject.end()) continue;
        met = vx::bench::PrintVerdict((std::string(r.What) + ", best, millions").c_str(),
                                      r.Items / (best->second / 1e3) / 1e6, "", r.Required / 1e6,
                                      false) &&
              met;
        std::printf("%s, median: %.2f millions\n", r.What,
                    r.Items / (reporter.SubjectMedian(r.Which) / 1e3) / 1e6);
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
