// Signal box rows of bench_charttools: one measurement of 10^7 visible points (a pulse
// train with noise, 1 us apart), with the four default rows (`signal_box/4`, required
// 15 ms) and with all seven (`signal_box/7`, pulse analysis included, required 40 ms).
// Each row adds `vs_sum`: its time over one plain summing pass over the same values,
// taken in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "charts/tools/AxisSignalMeasure.h"

namespace vx::bench {

inline const std::vector<double>& SignalBoxValues() {
    static const std::vector<double> v = [] {
        std::vector<double> y(10000000);
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0, 0.05);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = (i % 1000 < 120 ? 5.0 : 0.0) + noise(rng);
        return y;
    }();
    return v;
}

// One plain summing pass, best of a few.
inline double SumPassMs() {
    const auto& v = SignalBoxValues();
    double best = 1e300;
    for (int r = 0; r < 5; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        double s = 0;
        for (double x : v) s += x;
        benchmark::DoNotOptimize(s);
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                      .count());
    }
    return best;
}

inline void SignalBoxMeasure(benchmark::State& state) {
    const auto& v = SignalBoxValues();
    const TSignalOptions options =
        state.range(0) == 7 ? kDefaultSignalOptions | kPulseOptions : kDefaultSignalOptions;
    double best = 1e300;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        axisbox::TSignalParams p = axisbox::MeasureSignal(v, 1e-6, options, ilHi);
        benchmark::DoNotOptimize(p);
        best = std::min(
            best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                      .count());
    }
    state.counters["best_ms"] = best;
    state.counters["vs_sum"] = best / SumPassMs();
}

inline void RegisterAxisBoxBenchmarks() {
    benchmark::RegisterBenchmark("signal_box", SignalBoxMeasure)
        ->Arg(4)
        ->Arg(7)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace vx::bench
