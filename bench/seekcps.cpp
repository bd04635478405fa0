// Crank-sensor tooth seeking over 100 s of an inductive 60-2 signal at 1 MS/s (10^8
// samples): cranking, start, idle, rev-up, high speed and coast-down to idle.
//
// The signal is generated once as 12-bit codes. Each iteration runs a whole analysis as
// the efficacy window does, through CrankAnalysis: per 1 MiB chunk of doubles, make room
// in the stream buffer, convert the codes to volts there and run the seeking over them.
// The reference is the conversion alone into a chunk buffer (the caller's own part), so
// `vs_convert` is the cost of the seeking relative to merely bringing the samples in.
// `x_realtime` is the multiple of real time at 1 MS/s; the requirement is at least 100.
// The summary takes the best per-run time, never an aggregate row of repetitions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/crank/CrankAnalysis.h"
#include "sim/CrankGenerator.h"

namespace {

constexpr double kRate = 1e6;
constexpr double kFullScale = 10;
constexpr std::size_t kSamples = 100'000'000;
constexpr std::uint32_t kChunk = (1 << 20) / sizeof(double);

struct Signal {
    std::vector<std::uint16_t> Codes;
    std::size_t Teeth = 0;
};

const Signal& TheSignal() {
    static const Signal s = [] {
        vx::CrankConfig c;
        c.Rate = kRate;
        c.Pattern = "60-2";
        c.Amplitude = 2;
        c.Noise = 0.01;
        c.Profile = {{0.3, 0, 0},          {1.5, 250, 250, 0.05}, {1.0, 250, 800},
                     {20, 800, 800, 0.01}, {5, 800, 3000},        {20, 3000, 3000},
                     {15, 3000, 800},      {37.2, 800, 800, 0.01}};
        vx::CrankGenerator gen(c);
        Signal out;
        out.Codes.resize(kSamples);
        std::vector<double> block(1 << 20);
        for (std::size_t at = 0; at < kSamples; at += block.size()) {
            const std::size_t n = std::min(block.size(), kSamples - at);
            gen.Generate(std::span<double>(block.data(), n));
            for (std::size_t j = 0; j < n; ++j) {
                const double code = std::nearbyint(2048 + block[j] * (2048 / kFullScale));
                out.Codes[at + j] = static_cast<std::uint16_t>(std::clamp(code, 0.0, 4095.0));
            }
        }
        out.Teeth = gen.ToothEdges().size();
        return out;
    }();
    return s;
}

void Convert(const std::uint16_t* src, std::uint32_t n, double* dst) {
    const double k = kFullScale / 2048;
    for (std::uint32_t j = 0; j < n; ++j) dst[j] = (static_cast<double>(src[j]) - 2048) * k;
}

std::uint32_t ChunkAt(const Signal& s, std::size_t at) {
    return static_cast<std::uint32_t>(std::min<std::size_t>(kChunk, s.Codes.size() - at));
}

// The caller's part alone: every chunk converted, nothing kept.
void RunConvert(const Signal& s) {
    std::vector<double> chunk(kChunk);
    for (std::size_t at = 0; at < s.Codes.size();) {
        const std::uint32_t n = ChunkAt(s, at);
        Convert(s.Codes.data() + at, n, chunk.data());
        benchmark::DoNotOptimize(chunk[n - 1]);
        at += n;
    }
}

// One analysis over the whole signal; the teeth found.
std::int32_t RunSeek(const Signal& s) {
    vx::CrankSettings set;
    set.Signals = vx::TCrankSignals::Teeth;
    set.Rate = kRate;
    set.Pattern = "60-2";
    set.FullScale = kFullScale;
    set.Rpm = 800;
    set.Cylinders = 4;
    set.Precise = true;
    vx::CrankAnalysis analysis(set);
    if (analysis.AllocFailed()) return -1;
    for (std::size_t at = 0; at < s.Codes.size() && !analysis.Done();) {
        const std::uint32_t n = ChunkAt(s, at);
        const vx::TCrankRoom room = analysis.Room(n);
        if (room.Volts.size() != n) break;
        Convert(s.Codes.data() + at, n, room.Volts.data());
        analysis.Commit(n);
        at += n;
    }
    analysis.End();
    return analysis.Cps().ToothCount;
}

void BM_Convert(benchmark::State& state) {
    const Signal& s = TheSignal();
    for (auto _ : state) RunConvert(s);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}

void BM_SeekCps(benchmark::State& state) {
    const Signal& s = TheSignal();
    std::int32_t teeth = 0;
    for (auto _ : state) {
        teeth = RunSeek(s);
        benchmark::DoNotOptimize(teeth);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
    state.counters["teeth_found"] = teeth;
    state.counters["teeth_made"] = static_cast<double>(s.Teeth);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kSamples) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
    // Named "family/N" so that the shared reporter pairs the two runs.
    constexpr auto n = static_cast<std::int64_t>(kSamples);
    using TCase = std::pair<const char*, void (*)(benchmark::State&)>;
    for (const TCase& c : {TCase{"convert", BM_Convert}, TCase{"seekcps", BM_SeekCps}})
        benchmark::RegisterBenchmark(c.first, c.second)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("convert", "seekcps", "vs_convert");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("samples", 1, "milliseconds per analysis, best and median of repetitions");
    bool met = true;
    const auto seek = reporter.subject.find(n);
    if (seek != reporter.subject.end() && seek->second > 0) {
        const double seconds = static_cast<double>(kSamples) / kRate;
        met = vx::bench::PrintVerdict("seekcps at 1 MS/s, best", seconds / (seek->second / 1e3),
                                      "x real time", 100, false);
        std::printf("seekcps at 1 MS/s, median: %.1f x real time\n",
                    seconds / (reporter.SubjectMedian(n) / 1e3));
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
