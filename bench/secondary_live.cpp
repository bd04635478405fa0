// The whole secondary-ignition engine as live diagnosis runs it: an hour of a 4-cylinder
// engine at 800 rpm, recorded at 1 MS/s, fed in live-like steps of 4096 to 131072 samples
// (LoadChunk, CalcChunk with the detection, the spark chain, the sync pulses and the frames,
// ReleaseConsumed). The samples come from a generated stretch of 128 spark intervals
// (4.8 s, whole packets) packed twice in a file; each step reads the hour's samples from it
// where the stretch repeats (the engine's indices go on), so the engine sees one continuous
// record of an hour without the hour being stored. The reference, `plain`, unpacks the same steps
// into one buffer and reads every sample once; `vs_plain` is the engine's cost beyond bringing the
// samples in. Required: at least 100 x real time (an hour in at most 36 s).
//
// Reported besides: the peak of the resident memory over each run above what it was at the
// run's start (sampled every 64 steps; the engine's committed buffers are bounded by the kept
// window plus a fixed margin), and the counts of cycles, frames and event-list entries the
// hour left. Required of the memory: flat from run to run, the last run's peak at most
// 1.1 x the first's (an hour's diagnosis repeated leaves nothing behind that the next one
// adds to).
// VX_BENCH_SECONDS shortens the hour for a quick run (e.g. 60).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analyses/secondary/engine/SecEngine.h"
#include "bench/RatioReporter.h"
#include "bench/SecondaryBenchRecord.h"
#include "core/samples/Unpack.h"
#include "sim/Packer.h"
#include "sim/SecondaryIgnition.h"
#include "sim/SimRecord.h"

namespace {

using namespace vx;

constexpr double kRate = 1e6;
constexpr double kKvPerCode = 0.01;
constexpr int kStretchSparks = 128;  // 128 x 37500 samples: 9375 packets of 512

std::int64_t HourSamples() {
    double seconds = 3600;
    if (const char* s = std::getenv("VX_BENCH_SECONDS")) seconds = std::max(1.0, std::atof(s));
    return static_cast<std::int64_t>(seconds * kRate);
}

struct Stretch {
    TSimRecord File;
    TSignalSource Source;  // the hour: Samples the hour's, the file the stretch twice
    std::int64_t Samples = 0;
    std::int64_t Bytes = 0;  // of one stretch's packets
};

const Stretch& TheStretch() {
    static std::unique_ptr<Stretch> s;
    if (s) return *s;
    s = std::make_unique<Stretch>();
    SecondaryIgnition p;
    p.Rate = kRate;
    p.FirstSpark = 0;
    p.Seconds = kStretchSparks * SparkInterval(p.Rpm, p.Cylinders);
    const SecondaryRecord sig = MakeSecondaryIgnition(p);
    s->Samples = static_cast<std::int64_t>(sig.Neg.size());
    const std::int64_t packets = s->Samples / kPacketSamples;
    const TAdcPrm h = bench::PackSecondaryLoop(s->File, sig, kRate, kKvPerCode, 2 * packets);
    s->Source = s->File.Source();
    s->Bytes = packets * (kPacketSampleBytes + h.SyncBytes);
    s->Source.Header.Samples = static_cast<std::uint32_t>(2 * s->Samples);
    return *s;
}

// The step sizes of live diagnosis, the same sequence for both runs.
struct Steps {
    std::uint64_t State = 12345;
    std::int64_t Next() {
        State = State * 6364136223846793005ULL + 1442695040888963407ULL;
        return 4096 + static_cast<std::int64_t>((State >> 33) % (131072 - 4096 + 1));
    }
};

// Where the samples of step [first, first + count) lie in the file: the stretch repeats,
// so its index modulo the stretch (a step never reaches past the second copy).
std::int64_t LocalFirst(const Stretch& s, std::int64_t first) {
    return first % s.Samples;
}

std::int64_t ResidentKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
    return 0;
}

double RunPlain(const Stretch& s, std::int64_t total) {
    TUnpackPrm prm;
    prm.Wanted[0] = 1;
    prm.Wanted[8] = 1;
    prm.SyncAsBytes = 1;
    std::vector<double> values(131072);
    std::vector<std::uint8_t> sync(131072);
    prm.Buffers[0] = values.data();
    prm.SyncBuffer = sync.data();
    TUnpackResult res;
    double sum = 0;
    Steps steps;
    for (std::int64_t at = 0; at < total;) {
        const std::int64_t end = std::min(total, at + steps.Next());
        prm.First = LocalFirst(s, at);
        prm.End = prm.First + end - at;
        if (!Unpack(s.Source, prm, res)) return -1;
        for (std::int64_t i = 0; i < res.Count; ++i) sum += values[static_cast<std::size_t>(i)];
        at = end;
    }
    return sum;
}

struct Outcome {
    std::int64_t Cycles = 0, Frames = 0, Events = 0, PeakKb = 0;
    bool Failed = false;
};

Outcome RunEngine(const Stretch& s, std::int64_t total) {
    Outcome o;
    const std::int64_t before = ResidentKb();
    TResultList list;
    auto e = std::make_unique<TSecEngine>(list);
    TSecCalcInput& in = e->Input;
    in.Snapshot.Source = s.Source;
    in.Snapshot.Header = s.Source.Header;
    in.Snapshot.SignalMode = TSignalMode::Recorder;
    in.Snapshot.ChannelOn[0] = true;
    in.Snapshot.SyncOn = true;
    in.Settings.NegChannel = 0;
    in.NegAxisMin = -20;
    in.NegAxisMax = 20;
    if (!e->PrepareCalc(true)) {
        o.Failed = true;
        return o;
    }
    e->LiveCalc = 1;
    TSecWork& w = e->Prm.Work;
    Steps steps;
    std::int64_t n = 0;
    // The engine's indices run on through the hour; only the unpacking range is the
    // stretch's.
    for (std::int64_t at = 0; !w.CalcError && at < total;) {
        const std::int64_t end = std::min(total, at + steps.Next());
        w.Unpack.First = LocalFirst(s, at);
        w.Unpack.End = w.Unpack.First + end - at;
        at = end;
        if (!e->LoadChunk()) break;
        e->CalcChunk();
        if (w.CalcError) break;
        e->ReleaseConsumed();
        if (++n % 64 == 0) o.PeakKb = std::max(o.PeakKb, ResidentKb() - before);
    }
    o.PeakKb = std::max(o.PeakKb, ResidentKb() - before);
    o.Failed = w.CalcError != 0;
    o.Cycles = e->Prm.Results.CycleCount;
    o.Frames = e->Prm.Results.FrameCount;
    o.Events = static_cast<std::int64_t>(w.SpikeList.Size() + w.StepList.Size() +
                                         w.BurnEndList.Size() + w.ChargeList.Size());
    return o;
}

void BM_Plain(benchmark::State& state) {
    const Stretch& s = TheStretch();
    const std::int64_t total = HourSamples();
    for (auto _ : state) benchmark::DoNotOptimize(RunPlain(s, total));
    state.SetItemsProcessed(state.iterations() * total);
}

std::vector<std::int64_t> runPeaksKb;  // each run's peak above its start, in turn

void BM_Live(benchmark::State& state) {
    const Stretch& s = TheStretch();
    const std::int64_t total = HourSamples();
    Outcome o;
    for (auto _ : state) {
        o = RunEngine(s, total);
        if (o.Failed) state.SkipWithError("the analysis stopped on an error");
        runPeaksKb.push_back(o.PeakKb);
    }
    state.SetItemsProcessed(state.iterations() * total);
    state.counters["cycles"] = static_cast<double>(o.Cycles);
    state.counters["cycles_made"] = static_cast<double>(total) / (kRate * SparkInterval(800, 4));
    state.counters["frames"] = static_cast<double>(o.Frames);
    state.counters["events"] = static_cast<double>(o.Events);
    state.counters["peak_rss_MiB"] = static_cast<double>(o.PeakKb) / 1024;
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(total) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
    const auto seconds = static_cast<std::int64_t>(HourSamples() / kRate);
    benchmark::RegisterBenchmark("plain", BM_Plain)
        ->Arg(seconds)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("live", BM_Live)
        ->Arg(seconds)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("plain", "live", "vs_plain");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("seconds", 0,
                        "milliseconds per run of the record, best and median of repetitions");
    bool met = true;
    const auto live = reporter.subject.find(seconds);
    if (live != reporter.subject.end() && live->second > 0) {
        met = vx::bench::PrintVerdict("live at 1 MS/s, best",
                                      static_cast<double>(seconds) / (live->second / 1e3),
                                      "x real time", 100, false);
        std::printf("live at 1 MS/s, median: %.1f x real time\n",
                    static_cast<double>(seconds) / (reporter.SubjectMedian(seconds) / 1e3));
    }
    if (runPeaksKb.size() >= 2) {
        std::printf("peak resident memory above the start, run by run:");
        for (const std::int64_t kb : runPeaksKb)
            std::printf(" %.1f", static_cast<double>(kb) / 1024);
        std::printf(" MiB\n");
        const double first = std::max<double>(1, static_cast<double>(runPeaksKb.front()));
        met = vx::bench::PrintVerdict("memory of the last run / the first",
                                      static_cast<double>(runPeaksKb.back()) / first, "x", 1.1) &&
              met;
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
