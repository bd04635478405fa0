// Every ruler autotune over views of 10^5, 10^6 and 10^7 samples at 1 MS/s of an engine at
// 3000 rpm (a cycle is 40 000 samples): the pressure, vacuum and crank-sensor autotunes
// with their reference points, the mean and peak maxima and the first-cylinder marks. A
// locked ruler re-runs its autotune on every paint while registering, so the requirement
// is at most 50 ms at 10^6 samples.
//
// Reference in the same run: one plain pass summing the same values, the least any
// autotune must do. Each row carries `vs_sum`, its time over that pass's (best of 5); the
// table at the end gives the best and the median of three repetitions.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/RatioReporter.h"
#include "oscilloscope/autotune/CrankTeeth.h"
#include "oscilloscope/autotune/Maxima.h"
#include "oscilloscope/autotune/Pressure.h"
#include "oscilloscope/autotune/SyncMarks.h"
#include "oscilloscope/autotune/Vacuum.h"
#include "sim/CrankGenerator.h"
#include "sim/EngineSignals.h"
#include "sim/Generators.h"

namespace {

constexpr double kRate = 1e6;
constexpr double kRpm = 3000;
// Seconds in one engine cycle of two revolutions: 120 / 3000 = 0.04 s.
constexpr double kCycle = 120 / kRpm;

// Selects the generator in SignalOf and, in Measure, the vector the reference pass sums. Pressure
// also serves the two maxima cases.
enum class Kind { Pressure, Vacuum, Crank, Sync };

// Values holds n samples for every kind, but stays all zeros for Sync. Sync is filled for that
// kind alone and is empty otherwise, which ContextOf tests.
struct Signal {
    std::vector<double> Values;
    std::vector<double> Sync;
};

// Makes the signal on first request and keeps only the latest one, so repetitions of one case and
// size find it again. The reference returned is good until a call with another kind or size, which
// clears the cache; Measure therefore asks once and uses it within the same call.
const Signal& SignalOf(Kind kind, std::size_t n) {
    static std::map<std::pair<int, std::size_t>, std::unique_ptr<Signal>> cache;
    const std::pair<int, std::size_t> key{static_cast<int>(kind), n};
    if (const auto it = cache.find(key); it != cache.end()) return *it->second;
    cache.clear();  // one signal at a time: 10^7 doubles are 80 MB
    auto s = std::make_unique<Signal>();
    s->Values.assign(n, 0.0);
    switch (kind) {
        case Kind::Pressure: {
            vx::CylinderPressure p;
            p.Rpm = kRpm;
            p.Losses = 0.05;
            p.FirstTdc = 0.005;
            vx::AddCylinderPressure(s->Values, kRate, p);
            break;
        }
        case Kind::Vacuum: {
            vx::IntakeVacuum v;
            v.Rpm = kRpm;
            vx::AddIntakeVacuum(s->Values, kRate, v);
            break;
        }
        case Kind::Crank: {
            vx::CrankConfig c;
            c.Rate = kRate;
            c.Profile = {{100, kRpm, kRpm, 0}};
            vx::CrankGenerator g(c);
            g.Generate(s->Values);
            break;
        }
        case Kind::Sync: {
            vx::SyncPulses marks;
            // One mark a cycle, 2 ms wide: 2000 samples out of every 40 000 at 1 MS/s.
            marks.Period = kCycle;
            marks.Width = 0.002;
            marks.Baseline = 128;
            marks.Level = 250;
            marks.Delay = 0.004;
            const auto codes = vx::MakeSyncPulses(n, kRate, marks);
            s->Sync.assign(codes.begin(), codes.end());
            // Moves the baseline code 128 to 0 and a mark's 250 to 122, in line with the gain 1
            // and offset -128 that ContextOf sets.
            for (double& v : s->Sync) v -= 128;
            break;
        }
    }
    return *(cache[key] = std::move(s));
}

// Describes the whole signal as one view 1600 pixels wide with the ruler laid over one cycle. The
// last indexes are inclusive, so n must be at least 1: n - 1 would wrap around on zero.
vx::TAutotuneContext ContextOf(const Signal& s, std::size_t n) {
    vx::TAutotuneContext c;
    c.Values = s.Values;
    c.Dt = 1 / kRate;
    c.First = 0;
    c.Last = n - 1;
    c.Sync = s.Sync;
    c.SyncFirst = 0;
    c.SyncLast = s.Sync.empty() ? 0 : n - 1;
    c.SyncRate = kRate;
    c.SyncGain = 1;
    c.SyncOffset = -128;
    c.Ruler.SigMin = 0;
    c.Ruler.SigMax = static_cast<double>(n) / kRate;
    c.Ruler.Minimum = 0;
    c.Ruler.Maximum = 720;
    // One cycle in the middle of the view.
    const double mid = 0.5;
    // The cycle's share of the view. At 10^5 samples the view is 0.1 s, so w = 0.04 / 0.1 = 0.4:
    // the ruler runs from 0.3 to 0.7 and is 640 pixels wide. At 10^7 samples it is 0.004 and 6.4
    // pixels. The limit of 0.9 acts only on views shorter than about 0.044 s, below the sizes run
    // here.
    const double w = std::min(0.9, kCycle / c.Ruler.SigMax);
    c.Ruler.StartPosition = mid - w / 2;
    c.Ruler.EndPosition = mid + w / 2;
    c.RulerWidthPx = 1600 * w;
    c.AxisLengthPx = 1600;
    c.Cylinders = 4;
    return c;
}

// Keyed by size alone, so all six cases share one entry per size and each run can only lower it.
std::map<std::size_t, double> gSum;  // the plain pass's best ms per view

// Returns seconds, the least of five passes, so that a passing disturbance of the machine does not
// raise the reference.
double SumPass(const std::vector<double>& v) {
    double best = 1e30;
    for (int k = 0; k < 5; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        double s = 0;
        for (double x : v) s += x;
        // Without a use of the sum the compiler could drop the loop and time nothing.
        benchmark::DoNotOptimize(s);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Runs one autotune over a prepared context. Signal, context and reference pass are all made
// before the loop, so none of them counts in the time. The callable returns a small value taken
// from the result, which gives the optimiser a reason to keep the work.
template <typename Run>
void Measure(benchmark::State& state, Kind kind, Run run) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Signal& s = SignalOf(kind, n);
    const vx::TAutotuneContext ctx = ContextOf(s, n);
    // The marks case reads the synchronisation samples, so the reference sums those; its Values
    // are only zeros.
    const double reference = SumPass(kind == Kind::Sync ? s.Sync : s.Values);
    double best = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(run(ctx));
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["best_ms"] = best * 1e3;
    state.counters["vs_sum"] = best / reference;
    // The count test keeps a missing entry from being read as 0, which would then win every min.
    // The right side is evaluated before the left gSum[n] inserts the entry.
    gSum[n] = std::min(gSum.count(n) != 0 ? gSum[n] : 1e30, reference * 1e3);
}

void Pressure(benchmark::State& state) {
    vx::TPressureOptions o;
    o.Points = true;
    o.Symmetry = true;
    o.FullCycleView = true;
    Measure(state, Kind::Pressure, [&](const vx::TAutotuneContext& c) {
        return vx::AutotuneFromPressure(c, o).Points.size();
    });
}

void Vacuum(benchmark::State& state) {
    Measure(state, Kind::Vacuum, [](const vx::TAutotuneContext& c) {
        return vx::AutotuneFromVacuum(c, {true, true, 2}).Points.size();
    });
}

void Crank(benchmark::State& state) {
    Measure(state, Kind::Crank, [](const vx::TAutotuneContext& c) {
        return vx::AutotuneFromCrank(c, {60, 2, 20}, {true, true}).Points.size();
    });
}

void MaxMean(benchmark::State& state) {
    Measure(state, Kind::Pressure, [](const vx::TAutotuneContext& c) {
        return vx::AutotuneByMaxima(c, vx::TMaximaKind::Mean, true).Ok;
    });
}

void MaxPeak(benchmark::State& state) {
    Measure(state, Kind::Pressure, [](const vx::TAutotuneContext& c) {
        return vx::AutotuneByMaxima(c, vx::TMaximaKind::Peak, true).Ok;
    });
}

void Marks(benchmark::State& state) {
    Measure(state, Kind::Sync,
            [](const vx::TAutotuneContext& c) { return vx::AutotuneFromSyncMarks(c).Ok; });
}

constexpr long kSizes[] = {100000L, 1000000L, 10000000L};

}  // namespace

// Exits with 1 on an unknown argument or when a case that ran misses 50 ms at 10^6 samples; the
// other two sizes are printed without a limit.
int main(int argc, char** argv) {
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"Pressure", Pressure}, {"Vacuum", Vacuum},   {"Crank", Crank},
        {"MaxMean", MaxMean},   {"MaxPeak", MaxPeak}, {"Marks", Marks}};
    for (const auto& [name, fn] : cases)
        for (long n : kSizes)
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::NamedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-10s %10s %10s %10s %10s %8s\n", "autotune", "samples", "ms", "median",
                "plain ms", "vs_sum");
    bool met = true;
    for (const auto& [name, fn] : cases)
        for (long n : kSizes) {
            // Must match the registered name and argument, as in "Pressure/1000000".
            const std::string key = std::string(name) + "/" + std::to_string(n);
            const double best = reporter.Best(key);
            // NaN means the case has no result, for instance when a filter left it out; it gets no
            // row and does not count as missed.
            if (std::isnan(best)) continue;
            const double sum = gSum[static_cast<std::size_t>(n)];
            std::printf("%-10s %10ld %10.3f %10.3f %10.3f %8.1f\n", name, n, best,
                        reporter.Median(key), sum, best / sum);
        }
    std::printf("(CPU time, best and median of the repetitions; the plain pass's best)\n");
    for (const auto& [name, fn] : cases) {
        const std::string key = std::string(name) + "/1000000";
        // PrintVerdict stands before && met so that its line is printed even after an earlier case
        // has missed.
        if (!std::isnan(reporter.Best(key)))
            met = vx::bench::PrintVerdict((key + ", best").c_str(), reporter.Best(key), "ms", 50) &&
                  met;
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
