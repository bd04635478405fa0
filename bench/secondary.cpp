// The secondary-ignition engine's chunk loading and spark detection over 10^8 samples of
// a simulated 4-cylinder engine at 800 rpm, recorded at 1 MS/s and at 2 MS/s.
//
// The signal is packed once per rate as a recorder record in a file in memory, as a
// registration leaves it. Each iteration runs the whole record as Calc does on a recorded
// signal: per chunk of 131072 samples unpack into the buffers, slide when full, filter,
// detect and release (LoadChunk, CalcChunk, ReleaseConsumed), the release limit kept two
// spark intervals behind as the chain will keep it. The reference is a plain pass over
// the same record: the same chunks unpacked into one buffer and every sample read once, so
// `vs_plain` is what the analysis costs beyond bringing the samples in. `x_realtime` is
// the multiple of real time at the record's rate; the requirement is at least 100 at both
// rates. The summary takes the best per-run time, never an aggregate row of repetitions.
// `secondary` loads every chunk in its turn on one thread; `secondary_2t` (run where the
// process may use two processors or more) unpacks and filters the next chunk on a second
// thread while the current one is analysed, as the program does on such a machine.
//
// `full` runs the whole analysis as the window's Calc does on the record (loading ahead
// where the process may use two processors): the record driver (chunks, progress sink,
// release) with the spark chain, sync pulses, frames and at the end the statistics of
// every frame (bars, misfire rule, unevenness). Its best time is set against the same
// plain pass (`full vs_plain`), and the statistics fill of the frames is timed apart, per
// frame (`stat_ns_per_frame`).
//
// `full_fast` runs the same whole analysis at 1 MS/s on engines where sparks come close:
// 4 cylinders at 10,000 rpm (3 ms apart) and 8 cylinders at 6,000 rpm (2.5 ms apart),
// against the same requirement of 100 x real time.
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

#include "analyses/secondary/engine/SecDrivers.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "bench/RatioReporter.h"
#include "bench/SecondaryBenchRecord.h"
#include "core/general/UsableCores.h"
#include "core/samples/Unpack.h"

namespace {

using namespace vx;

constexpr std::int64_t kSamples = bench::kSecBenchSamples;

using Record = bench::TSecBenchRecord;

const Record& TheRecord(std::int64_t rate) {
    return bench::SecBenchRecord(rate);
}

// The reference: the record unpacked chunk by chunk, every sample read once.
double RunPlain(const Record& r) {
    TUnpackPrm prm;
    prm.Wanted[0] = 1;
    prm.Wanted[8] = 1;
    prm.SyncAsBytes = 1;
    std::vector<double> values(static_cast<std::size_t>(kSecChunk));
    std::vector<std::uint8_t> sync(static_cast<std::size_t>(kSecChunk));
    prm.Buffers[0] = values.data();
    prm.SyncBuffer = sync.data();
    TUnpackResult res;
    double sum = 0;
    const std::int64_t total = r.Source.Header.Samples;
    for (std::int64_t at = 0; at < total; at += kSecChunk) {
        prm.First = at;
        prm.End = std::min(total, at + kSecChunk);
        if (!Unpack(r.Source, prm, res)) return -1;
        for (std::int64_t i = 0; i < res.Count; ++i) sum += values[static_cast<std::size_t>(i)];
    }
    return sum;
}

// The analysis as Calc runs it on the record, the next chunk loaded on a second thread
// or not; the spike candidates found.
std::int64_t RunSecondary(const Record& r, bool loadAhead) {
    TResultList list;
    TSecEngine e(list);
    e.LoadAhead = loadAhead;
    TSecCalcInput& in = e.Input;
    in.Snapshot.Source = r.Source;
    in.Snapshot.Header = r.Source.Header;
    in.Snapshot.SignalMode = TSignalMode::Recorder;
    in.Snapshot.ChannelOn[0] = true;
    in.Snapshot.SyncOn = true;
    in.Settings.NegChannel = 0;
    in.NegAxisMin = -20;
    in.NegAxisMax = 20;
    if (!e.PrepareCalc(true)) return -1;
    // The chain keeps the last two intervals, as it will once it follows the sparks.
    TSecWork& w = e.Prm.Work;
    e.RunChunks(w.Source.Header.Samples, kSecChunk, [&] {
        if (w.Learned)
            w.ReleaseLimit = std::max(w.ReleaseLimit,
                                      w.WritePos - w.W1 - 2 * static_cast<std::int64_t>(w.Period));
        return true;
    });
    return w.CalcError ? -1 : static_cast<std::int64_t>(w.SpikeList.Size());
}

void SetUpInput(TSecCalcInput& in, const Record& r) {
    in.Snapshot.Source = r.Source;
    in.Snapshot.Header = r.Source.Header;
    in.Snapshot.SignalMode = TSignalMode::Recorder;
    in.Snapshot.ChannelOn[0] = true;
    in.Snapshot.SyncOn = true;
    in.Settings.NegChannel = 0;
    in.NegAxisMin = -20;
    in.NegAxisMax = 20;
}

struct TFullResult {
    std::int64_t Frames = -1;
    double StatNsPerFrame = 0;
};

// The whole analysis through the record driver, frames and statistics included; then the
// statistics of all frames filled once more on their own, timed per frame.
TFullResult RunFull(const Record& r, bool timeStatistics, int cylinders = 4) {
    TResultList list;
    TSecAnalysis a(list);
    TSecEngine& e = a.Engine();
    SetUpInput(e.Input, r);
    if (cylinders != 4) {
        e.Input.Settings.CylinderCount = static_cast<std::uint8_t>(cylinders);
        e.Input.Settings.FiringOrder = {};
        for (int i = 0; i < cylinders; ++i)
            e.Input.Settings.FiringOrder[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(i + 1);
    }
    e.ResetCalc();
    if (!e.PrepareCalc(true)) return {};
    TProgressSink none;
    a.RunStarted(none);
    TFullResult out;
    if (e.Prm.Work.CalcError) return out;
    out.Frames = e.Prm.Results.FrameCount;
    if (timeStatistics && out.Frames > 0) {
        TSecCalcPrm& prm = e.Prm;
        double best = 0;
        for (int k = 0; k < 5; ++k) {
            prm.Results.FramesShown = 0;
            TSecStatistics st;
            const auto t0 = std::chrono::steady_clock::now();
            FillStatistics(prm, st, {});
            const double ns =
                std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                    .count();
            benchmark::DoNotOptimize(st.Unevenness);
            best = k == 0 ? ns : std::min(best, ns);
        }
        out.StatNsPerFrame = best / static_cast<double>(out.Frames);
    }
    return out;
}

// The full analysis's times at each rate (ms) and its statistics figure.
std::map<std::int64_t, std::vector<double>> gFullRuns;
std::map<std::int64_t, double> gStatNs;

void BM_Full(benchmark::State& state) {
    const Record& r = TheRecord(state.range(0));
    TFullResult res;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        res = RunFull(r, false);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        gFullRuns[state.range(0)].push_back(ms);
        benchmark::DoNotOptimize(res.Frames);
    }
    res = RunFull(r, true);
    gStatNs[state.range(0)] = res.StatNsPerFrame;
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["frames"] = static_cast<double>(res.Frames);
    state.counters["stat_ns_per_frame"] = res.StatNsPerFrame;
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kSamples) / static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate);
}

// The engines of `full_fast` and their whole analysis's times (ms), by engine.
struct TFastEngine {
    int Cylinders;
    double Rpm;
};
constexpr TFastEngine kFastEngines[] = {{4, 10000}, {8, 6000}};
std::map<std::int64_t, std::vector<double>> gFastRuns;
std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> gFastFrames;  // found, made

void BM_FullFast(benchmark::State& state) {
    const std::int64_t rate = state.range(0);
    const TFastEngine& en = kFastEngines[state.range(1)];
    const Record& r = bench::SecBenchRecord(rate, en.Cylinders, en.Rpm);
    TFullResult res;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        res = RunFull(r, false, en.Cylinders);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        gFastRuns[state.range(1)].push_back(ms);
        benchmark::DoNotOptimize(res.Frames);
    }
    // Every engine cycle of the record a frame, but those the chain needs to start.
    gFastFrames[state.range(1)] = {res.Frames, r.Sparks / en.Cylinders};
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["frames"] = static_cast<double>(res.Frames);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kSamples) / static_cast<double>(rate),
                           benchmark::Counter::kIsIterationInvariantRate);
}

// The times of the analysis with the loading on a second thread, per rate (ms).
std::map<std::int64_t, std::vector<double>> gTwoRuns;

void BM_SecondaryTwo(benchmark::State& state) {
    const Record& r = TheRecord(state.range(0));
    std::int64_t found = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        found = RunSecondary(r, true);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count();
        gTwoRuns[state.range(0)].push_back(ms);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["sparks_found"] = static_cast<double>(found);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kSamples) / static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Plain(benchmark::State& state) {
    const Record& r = TheRecord(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(RunPlain(r));
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_Secondary(benchmark::State& state) {
    const Record& r = TheRecord(state.range(0));
    std::int64_t found = 0;
    for (auto _ : state) {
        found = RunSecondary(r, false);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["sparks_found"] = static_cast<double>(found);
    state.counters["sparks_made"] = static_cast<double>(r.Sparks);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(kSamples) / static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate);
}

// One line of the summary: the best and the median of the runs against 100 x real time;
// false when missed.
bool PrintRealTime(const std::string& what, std::int64_t rate, double bestMs, double medianMs,
                   double plainMs) {
    const double seconds = static_cast<double>(kSamples) / static_cast<double>(rate);
    const double medianX = seconds / (medianMs / 1e3);
    std::printf("%s at %g MS/s: best %.1f ms, median %.1f ms (%.1f x); vs_plain %.2f\n",
                what.c_str(), static_cast<double>(rate) / 1e6, bestMs, medianMs, medianX,
                bestMs / plainMs);
    const std::string name = what + " at " + std::to_string(rate / 1000000) + " MS/s, best";
    return vx::bench::PrintVerdict(name.c_str(), seconds / (bestMs / 1e3), "x real time", 100,
                                   false);
}

}  // namespace

int main(int argc, char** argv) {
    for (const std::int64_t rate : {1000000, 2000000}) {
        const auto add = [rate](const char* name, void (*fn)(benchmark::State&)) {
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(rate)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(3)
                ->UseRealTime();
        };
        add("plain", BM_Plain);
        add("secondary", BM_Secondary);
        if (UsableCores() > 1) add("secondary_2t", BM_SecondaryTwo);
        add("full", BM_Full);
    }
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(std::size(kFastEngines)); ++k)
        benchmark::RegisterBenchmark("full_fast", BM_FullFast)
            ->Args({1000000, k})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("plain", "secondary", "vs_plain");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("rate", 1, "milliseconds per 10^8 samples, best and median of repetitions");
    bool met = true;
    for (const std::int64_t rate : {1000000, 2000000}) {
        const auto sec = reporter.subject.find(rate);
        const auto plain = reporter.reference.find(rate);
        if (sec == reporter.subject.end() || plain == reporter.reference.end()) continue;
        met = PrintRealTime("secondary", rate, sec->second, reporter.SubjectMedian(rate),
                            plain->second) &&
              met;
        using TRuns = std::pair<const char*, const std::map<std::int64_t, std::vector<double>>*>;
        for (const auto& [what, runs] :
             {TRuns{"secondary_2t", &gTwoRuns}, TRuns{"full", &gFullRuns}}) {
            const auto it = runs->find(rate);
            if (it == runs->end() || it->second.empty()) continue;
            met = PrintRealTime(what, rate, *std::min_element(it->second.begin(), it->second.end()),
                                vx::bench::MedianOf(it->second), plain->second) &&
                  met;
        }
        if (gStatNs.count(rate) != 0)
            std::printf("full at %g MS/s: statistics %.0f ns per frame\n",
                        static_cast<double>(rate) / 1e6, gStatNs[rate]);
    }
    for (const auto& [k, runs] : gFastRuns) {
        if (runs.empty()) continue;
        const TFastEngine& en = kFastEngines[k];
        const double seconds = static_cast<double>(kSamples) / 1e6;
        const double best = *std::min_element(runs.begin(), runs.end());
        const double median = vx::bench::MedianOf(runs);
        std::printf(
            "full %d cylinders at %g rpm, 1 MS/s: best %.1f ms, median %.1f ms (%.1f x); "
            "frames %lld of %lld engine cycles\n",
            en.Cylinders, en.Rpm, best, median, seconds / (median / 1e3),
            static_cast<long long>(gFastFrames[k].first),
            static_cast<long long>(gFastFrames[k].second));
        const std::string name = "full " + std::to_string(en.Cylinders) + " cylinders at " +
                                 std::to_string(static_cast<int>(en.Rpm)) + " rpm, best";
        met = vx::bench::PrintVerdict(name.c_str(), seconds / (best / 1e3), "x real time", 100,
                                      false) &&
              met;
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
