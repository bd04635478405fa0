// Crank-sensor tooth seeking over 100 s of an inductive 60-2 signal at 1 MS/s (10^8
// samples): cranking, start, idle, rev-up, high speed and coast-down to idle.
//
// The signal is generated once as 12-bit codes. Each iteration runs a whole analysis as
// the efficacy window does: per 1 MiB chunk of doubles, shift the stream buffer, convert
// the codes to volts at its write end, raise EndPos and call SeekCps. The reference is
// the same loop without SeekCps (the caller's own conversion), so `vs_convert` is the
// cost of the seeking relative to merely bringing the samples in. `x_realtime` is the
// multiple of real time at 1 MS/s; the requirement is at least 50.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/crank/MemManager.h"
#include "core/crank/SeekCps.h"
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

// One analysis over the whole signal; with seek false only the caller's part runs.
std::int32_t RunAnalysis(const Signal& s, bool seek) {
    vx::TSeekCpsPrm P;
    vx::SeekCpsInit(P);
    if (P.AllocFailed) return -1;
    P.Rate = kRate;
    P.SamplePeriod = 1 / kRate;
    P.Pattern = "60-2";
    P.FullScale = kFullScale;
    P.Rpm = 800;
    P.Cylinders = 4;
    P.Precise = true;
    vx::TMemManager* group[] = {&P.Mem};
    const double k = kFullScale / 2048;
    for (std::size_t at = 0; at < s.Codes.size() && !P.Finished;) {
        const std::uint32_t n =
            static_cast<std::uint32_t>(std::min<std::size_t>(kChunk, s.Codes.size() - at));
        if (seek) {
            vx::MemManagerShift(group, n);
        } else {
            P.EndPos = 0;  // the reference keeps no samples
        }
        if (P.Mem.Overflow) break;
        double* dst = P.Buffer + P.EndPos;
        const std::uint16_t* src = s.Codes.data() + at;
        for (std::uint32_t j = 0; j < n; ++j) dst[j] = (static_cast<double>(src[j]) - 2048) * k;
        P.EndPos += static_cast<std::int32_t>(n);
        at += n;
        if (seek) vx::SeekCps(P);
        benchmark::DoNotOptimize(P.Buffer[P.EndPos - 1]);
    }
    return P.ToothCount;
}

void BM_Convert(benchmark::State& state) {
    const Signal& s = TheSignal();
    for (auto _ : state) benchmark::DoNotOptimize(RunAnalysis(s, false));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}

void BM_SeekCps(benchmark::State& state) {
    const Signal& s = TheSignal();
    std::int32_t teeth = 0;
    for (auto _ : state) {
        teeth = RunAnalysis(s, true);
        benchmark::DoNotOptimize(teeth);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
    state.counters["teeth_found"] = teeth;
    state.counters["teeth_made"] = static_cast<double>(s.Teeth);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kSamples) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SeekCps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Prints the ratio of the two runs after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double t = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("Convert") != std::string::npos) convert_ = t;
            if (r.benchmark_name().find("SeekCps") != std::string::npos) seek_ = t;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (convert_ > 0 && seek_ > 0) {
            const double perSecond = kSamples / (seek_ / 1e3);
            std::printf(
                "\nseekcps: %.3g samples/s = %.1f x real time at 1 MS/s (required >= 50); "
                "vs_convert %.1f\n",
                perSecond, perSecond / kRate, seek_ / convert_);
        }
    }

private:
    double convert_ = 0, seek_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
