// Our FFT against FFTW (complex double, in place on interleaved data, FFTW_MEASURE:
// the plan FFTW picks by timing its candidates, planned outside the timed loop) for
// N = 2^10 .. 2^20. Required: ours at most 1.5 x FFTW at 2^10, 2^16 and 2^20.
//
// Each benchmark alternates forward and inverse transforms so the data keep
// their size (FFTW's unscaled round trip grows by N, so its data are scaled
// back, exactly by a power of two, while the timer is paused). The time ratio
// ours/FFTW is added to each of our rows as the counter `vs_fftw` and printed
// again as a table at the end.

#include "core/dsp/FftR2.h"

#include <benchmark/benchmark.h>

#include <fftw3.h>
#include "bench/RatioReporter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMinLog = 10;
constexpr int kMaxLog = 20;
constexpr int kPauseEvery = 32;  // iterations between (untimed) rescales

std::vector<double> RandomValues(std::size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1, 1);
    std::vector<double> v(n);
    for (double& x : v) x = dist(rng);
    return v;
}

void BM_Fftw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    fftw_complex* data = fftw_alloc_complex(n);
    // Measuring overwrites the array, so the values come after the plans.
    fftw_plan fwd = fftw_plan_dft_1d(n, data, data, FFTW_FORWARD, FFTW_MEASURE);
    fftw_plan bwd = fftw_plan_dft_1d(n, data, data, FFTW_BACKWARD, FFTW_MEASURE);
    const std::vector<double> init = RandomValues(2 * static_cast<std::size_t>(n), 1);
    std::copy(init.begin(), init.end(), &data[0][0]);
    // Each round trip multiplies by n; undo kPauseEvery/2 of them exactly.
    const double back =
        std::ldexp(1.0, -std::countr_zero(static_cast<unsigned>(n)) * kPauseEvery / 2);
    long i = 0;
    for (auto _ : state) {
        fftw_execute((i & 1) ? bwd : fwd);
        if (++i % kPauseEvery == 0) {
            state.PauseTiming();
            for (int k = 0; k < 2 * n; ++k) (&data[0][0])[k] *= back;
            state.ResumeTiming();
        }
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(bwd);
    fftw_free(data);
}

void BM_Ours(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<double> re = RandomValues(n, 1), im = RandomValues(n, 2);
    vx::FFT(n, false, re.data(), im.data());  // builds the twiddle tables
    long i = 0;
    for (auto _ : state) {
        vx::FFT(n, (i & 1) != 0, re.data(), im.data());
        if (++i % kPauseEvery == 0) {
            state.PauseTiming();  // as FFTW's loop, though our data need no rescale
            state.ResumeTiming();
        }
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int L = kMinLog; L <= kMaxLog; ++L) {
        benchmark::RegisterBenchmark("fftw", BM_Fftw)
            ->Arg(1 << L)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(3);
        benchmark::RegisterBenchmark("ours", BM_Ours)
            ->Arg(1 << L)
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(3);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("fftw", "ours", "vs_fftw");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("N", 3,
                        "times per transform in the benchmarks' time unit, best and median of "
                        "repetitions");
    bool met = true;
    for (const int L : {10, 16, 20}) {
        const auto ours = reporter.subject.find(1L << L);
        const auto fftw = reporter.reference.find(1L << L);
        if (ours == reporter.subject.end() || fftw == reporter.reference.end()) continue;
        const std::string what = "ours / FFTW at 2^" + std::to_string(L) + ", best";
        met = vx::bench::PrintVerdict(what.c_str(), ours->second / fftw->second, "x", 1.5) && met;
        std::printf("ours / FFTW at 2^%d, median: %.2f x\n", L,
                    reporter.SubjectMedian(1L << L) / reporter.ReferenceMedian(1L << L));
    }
    benchmark::Shutdown();
    fftw_cleanup();
    return met ? 0 : 1;
}
