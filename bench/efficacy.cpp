// The cylinder-efficacy analysis over 60 s of a 60-2 crank signal with first-cylinder
// marks at 1 MS/s (6 x 10^7 samples): idle, rev-up, high speed, coast-down, a weak
// cylinder. The record is packed once as the unit's recorder stream in a file without a name
// in the benchmark's folder, read as the program reads its records.
//
// `efficacy` runs the offline analysis as Calc does (`CalcRecord` with the final pass and
// the summary): per chunk, unpack both channels into the crank chain's stream buffers,
// seek, mark, then build the rpm, acceleration and spark-advance series, the bars and the
// compression. The reference `crank` is the crank chain alone on the same samples in the
// same chunks: unpack into the stream buffers and seek, nothing built. `vs_crank` is the
// cost of the analysis relative to the chain (allowed: 1.15); `x_realtime` is the multiple
// of real time at 1 MS/s (required: at least 100). Each row runs three times, one Calc a
// run; the summary gives each row's best and median and sets the best against its
// requirement (met or MISSED); the program exits 1 when one is missed.
//
// `efficacy` is the first Calc of a window: a new engine each time, whose stream buffers
// are fresh memory. `efficacy_again` is a Calc repeated in the same window: one engine,
// run once before the timing, keeps its buffers from run to run.
//
// `phase_six` is the first Calc on a second record of six channels at 1 MS/s each (10 s:
// idle, rev-up, high speed, coast-down), the crank on channel 0, with all six channels in
// six phase windows (their data built in every pass); the reference `phase_none` is the
// same Calc on the same record without phase windows. Required: at least 100 x real time.
// Both run as the program runs them: on as many threads as the process may use processors,
// up to four (the next chunk read in parts on the other threads while the crank chain seeks
// the current one, the phase blocks shared out between all), on one where it may use one;
// their counter `threads` tells how many. `phase_six_1t` is `phase_six` held to one thread;
// `phase_six_again` is `phase_six` repeated in the same window, whose engine keeps its
// buffers (its first, untimed run made them). The `efficacy` rows run as the program does
// too. The figure on one core is taken with the program on one processor (`taskset -c N`),
// where every row runs on one thread; `phase_six_1t` is that work on any machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "analyses/efficacy/engine/CyfEngine.h"
#include "analyses/efficacy/engine/CyfPhase.h"
#include "bench/RatioReporter.h"
#include "bench/RecordFolder.h"
#include "core/crank/CrankAnalysis.h"
#include "core/general/UsableCores.h"
#include "core/samples/Unpack.h"
#include "sim/CrankGenerator.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"

namespace {

constexpr double kRate = 1e6;
constexpr double kFullScale = 10;
constexpr std::size_t kSamples = 60'000'000;
// Runs of each row; their best and median are reported.
constexpr int kRuns = 3;
// Required: every Calc at least this many times real time; the analysis at most this many
// times the crank chain alone.
constexpr double kRequiredRealTime = 100;
constexpr double kAllowedVsCrank = 1.15;

struct Record {
    vx::TSimRecord Packed;
    vx::TSignalSource Source;
    std::size_t Teeth = 0;
};

// The crank signal on channel 0 over `samples` at 1 MS/s with the marks on the
// synchronisation channel; channels 1 .. channels - 1 carry the same signal later by a
// channel's number of milliseconds.
std::unique_ptr<Record> MakeRecord(std::size_t samples, int channels,
                                   std::vector<vx::SpeedSegment> profile) {
    {
        vx::CrankConfig c;
        c.Rate = kRate;
        c.Pattern = "60-2";
        c.Amplitude = 1.5;
        c.Noise = 0.01;
        c.Cylinders = 4;
        c.TdcTooth = 20;
        c.SparkAdvance = 10;
        c.MarkerLevel = 40;
        c.MarkerWidth = 2e-3;
        c.Profile = std::move(profile);
        c.CylinderGain = {1, 1, 0.3, 1};
        c.CoastGain = {1, 1, 0.4, 1};
        vx::CrankGenerator gen(c);
        auto codes = std::make_shared<std::vector<std::uint16_t>>(samples);
        auto sync = std::make_shared<std::vector<std::uint8_t>>(samples);
        std::vector<double> block(1 << 20);
        for (std::size_t at = 0; at < samples; at += block.size()) {
            const std::size_t n = std::min(block.size(), samples - at);
            gen.Generate(std::span<double>(block.data(), n),
                         std::span<std::uint8_t>(sync->data() + at, n));
            for (std::size_t j = 0; j < n; ++j) {
                const double code = std::nearbyint(2048 + block[j] * (2048 / kFullScale));
                (*codes)[at + j] = static_cast<std::uint16_t>(std::clamp(code, 0.0, 4095.0));
            }
        }
        auto out = std::make_unique<Record>();
        out->Teeth = gen.ToothEdges().size();
        std::vector<int> list;
        for (int ch = 0; ch < channels; ++ch) list.push_back(ch);
        vx::TAdcPrm h = vx::MakeAdcPrm(list, kRate);
        for (int ch = 0; ch < channels; ++ch) {
            h.Gain[static_cast<std::size_t>(ch)] = kFullScale / 2048;
            h.Offset[static_cast<std::size_t>(ch)] = -kFullScale;
        }
        const std::int64_t perPacket = vx::kPacketSamples / std::max<int>(1, h.ScanCount);
        vx::SetRecord(h, 0, (static_cast<std::int64_t>(samples) + perPacket - 1) / perPacket);
        h.Samples = static_cast<std::uint32_t>(samples);
        const double syncPerScan = h.SyncRate > 0 ? h.SyncRate / h.Rate : 1;
        vx::TPackSource src;
        src.Code = [codes](int channel, int, std::int64_t scan) -> std::uint16_t {
            scan -= static_cast<std::int64_t>(channel) * static_cast<std::int64_t>(kRate / 1000);
            return scan >= 0 && scan < static_cast<std::int64_t>(codes->size())
                       ? (*codes)[static_cast<std::size_t>(scan)]
                       : std::uint16_t{2048};
        };
        src.Sync = [sync, syncPerScan](std::int64_t index) -> std::uint8_t {
            const auto scan = static_cast<std::int64_t>(static_cast<double>(index) / syncPerScan);
            return scan >= 0 && scan < static_cast<std::int64_t>(sync->size())
                       ? (*sync)[static_cast<std::size_t>(scan)]
                       : std::uint8_t{128};
        };
        std::string error;
        out->Packed.SetFolder(vx::bench::RecordFolder());
        if (!out->Packed.Pack(h, src, error)) std::fprintf(stderr, "pack: %s\n", error.c_str());
        out->Source = out->Packed.Source();
        return out;
    }
}

const Record& TheRecord() {
    static const std::unique_ptr<Record> r = MakeRecord(kSamples, 1,
                                                        {{20, 800, 800, 0.04},
                                                         {5, 800, 3000, 0.04},
                                                         {20, 3000, 3000, 0.04},
                                                         {15, 3000, 600, 0.04}});
    return *r;
}

// Six channels over 10 s for the phase rows: idle, rev-up, high speed, coast-down.
constexpr std::size_t kPhaseSamples = 10'000'000;
const Record& ThePhaseRecord() {
    static const std::unique_ptr<Record> r = MakeRecord(
        kPhaseSamples, vx::kCyfPhaseWindows,
        {{3, 800, 800, 0.04}, {2, 800, 3000, 0.04}, {3, 3000, 3000, 0.04}, {2, 3000, 600, 0.04}});
    return *r;
}

// The window's input for the record: four cylinders 1-3-4-2, idle 800 rpm, a 60-2 wheel.
void SetUp(vx::TCyfEngine& e, const Record& r) {
    vx::TCyfCalcInput& in = e.Input;
    in.Snapshot.Source = r.Source;
    in.Snapshot.Header = r.Source.Header;
    in.Snapshot.SignalMode = vx::TSignalMode::Recorder;
    in.Snapshot.ChannelOn[0] = true;
    in.Snapshot.SyncOn = true;
    in.Snapshot.DataMax = kSamples / kRate;
    in.Snapshot.ViewMax = in.Snapshot.DataMax;
    in.Panel.Cylinders = 4;
    in.Panel.Order = {1, 3, 4, 2};
    in.Panel.IdleRpm = 800;
    in.Panel.Pattern = "60-2";
    in.Panel.SparkAngle = 10;
}

struct Result {
    std::int32_t Teeth = 0;
    std::size_t Cycles = 0;
};

// The whole analysis as Calc runs it, in the given window's engine.
Result RunEfficacy(vx::TCyfEngine& e, const Record& r) {
    SetUp(e, r);
    Result out;
    if (!e.PrepareCalc(true)) return out;
    vx::TProgressSink none;
    e.CalcRecord(none);
    out.Teeth = e.Crank() ? e.Crank()->Cps().ToothCount : 0;
    out.Cycles = e.Prm.Res.Cyl[0].Count();
    e.FinishAnalysis();
    return out;
}

// The first Calc of a new window.
Result RunEfficacy(const Record& r) {
    vx::TResultList list;
    vx::TCyfEngine e(list);
    return RunEfficacy(e, r);
}

// The crank chain alone: the same unpacking into its buffers, in the same chunks.
Result RunCrank(const Record& r) {
    vx::CrankSettings set;
    set.Signals = vx::TCrankSignals::Both;
    set.Rate = kRate;
    set.Pattern = "60-2";
    set.FullScale = kFullScale;
    set.Rpm = 800;
    set.Cylinders = 4;
    set.SparkAngle = 10;
    vx::CrankAnalysis analysis(set);
    Result out;
    if (analysis.AllocFailed()) return out;
    vx::TUnpackPrm u;
    u.Wanted[0] = 1;
    u.Wanted[8] = 1;
    u.SyncAsBytes = 1;
    vx::TUnpackResult res;
    std::int64_t chunk = static_cast<std::int64_t>(std::nearbyint(60.0 / 800 * kRate)) * 10;
    chunk = std::min<std::int64_t>(chunk, vx::kCyfLongChunk);
    for (std::int64_t at = 0; at < static_cast<std::int64_t>(kSamples) && !analysis.Done();) {
        const std::int64_t n =
            std::min<std::int64_t>(chunk, static_cast<std::int64_t>(kSamples) - at);
        const vx::TCrankRoom room = analysis.Room(static_cast<std::uint32_t>(n));
        if (room.Volts.size() != static_cast<std::size_t>(n)) break;
        u.First = at;
        u.End = at + n;
        u.Buffers[0] = room.Volts.data();
        u.SyncBuffer = room.Sync.data();
        if (!vx::Unpack(r.Source, u, res)) break;
        analysis.Commit(static_cast<std::uint32_t>(res.Count));
        at += res.Count;
        if (analysis.Cps().TeethPerRev != 0) chunk = vx::kCyfLongChunk;
    }
    analysis.End();
    out.Teeth = analysis.Cps().ToothCount;
    return out;
}

void BM_Crank(benchmark::State& state) {
    const Record& r = TheRecord();
    Result res;
    for (auto _ : state) {
        res = RunCrank(r);
        benchmark::DoNotOptimize(res.Teeth);
    }
    state.counters["teeth_found"] = res.Teeth;
    state.counters["teeth_made"] = static_cast<double>(r.Teeth);
}

void EfficacyCounters(benchmark::State& state, const Result& res) {
    state.counters["teeth_found"] = res.Teeth;
    state.counters["cycles"] = static_cast<double>(res.Cycles);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kSamples) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Efficacy(benchmark::State& state) {
    const Record& r = TheRecord();
    Result res;
    for (auto _ : state) {
        res = RunEfficacy(r);
        benchmark::DoNotOptimize(res.Cycles);
    }
    EfficacyCounters(state, res);
}

void BM_EfficacyAgain(benchmark::State& state) {
    const Record& r = TheRecord();
    vx::TResultList list;
    vx::TCyfEngine e(list);
    Result res = RunEfficacy(e, r);  // the window's first Calc, not timed
    for (auto _ : state) {
        res = RunEfficacy(e, r);
        benchmark::DoNotOptimize(res.Cycles);
    }
    EfficacyCounters(state, res);
}

// One window's engine with its phase data, set up for the six-channel record.
struct PhaseWindow {
    vx::TResultList List;
    std::unique_ptr<vx::TCyfEngine> Engine;

    PhaseWindow(const Record& r, int windows, bool oneThread) {
        Engine = std::make_unique<vx::TCyfEngine>(List);
        vx::TCyfEngine& e = *Engine;
        if (oneThread) e.Threads = 1;
        SetUp(e, r);
        for (int w = 0; w < vx::kCyfPhaseWindows; ++w) {
            e.Input.Snapshot.ChannelOn[static_cast<std::size_t>(w)] = true;
            e.Input.Panel.PhaseChannels[static_cast<std::size_t>(w)] = w;
        }
        e.Input.Snapshot.DataMax = kPhaseSamples / kRate;
        e.Input.Snapshot.ViewMax = e.Input.Snapshot.DataMax;
        e.Input.Panel.PhaseCount = windows;
    }

    // One Calc; the engine's cylinder cycles.
    std::size_t Calc() {
        vx::TCyfEngine& e = *Engine;
        if (!e.PrepareCalc(true)) return 0;
        vx::TProgressSink none;
        e.CalcRecord(none);
        const std::size_t cycles = e.Prm.Res.Cyl[0].Count();
        e.FinishAnalysis();
        return cycles;
    }
};

void PhaseCounters(benchmark::State& state, std::size_t cycles, const PhaseWindow& w) {
    state.counters["cycles"] = static_cast<double>(cycles);
    state.counters["phase_cycles"] = static_cast<double>(w.Engine->Phase().Cycles);
    state.counters["threads"] = static_cast<double>(w.Engine->Threads);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kPhaseSamples) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// A window's first Calc (a new engine each time, its making timed too). Arguments: the
// phase windows, and 1 to hold the Calc to one thread. The window of the iteration before
// goes outside the timing.
void BM_Phase(benchmark::State& state) {
    const Record& r = ThePhaseRecord();
    const int windows = static_cast<int>(state.range(0));
    const bool oneThread = state.range(1) != 0;
    std::size_t cycles = 0;
    std::unique_ptr<PhaseWindow> last;
    for (auto _ : state) {
        state.PauseTiming();
        last.reset();
        state.ResumeTiming();
        last = std::make_unique<PhaseWindow>(r, windows, oneThread);
        cycles = last->Calc();
        benchmark::DoNotOptimize(cycles);
    }
    if (last) PhaseCounters(state, cycles, *last);
}

// Calc repeated in the same window with six phase windows: the engine, run once before the
// timing, keeps its buffers.
void BM_PhaseAgain(benchmark::State& state) {
    PhaseWindow w(ThePhaseRecord(), vx::kCyfPhaseWindows, false);
    std::size_t cycles = w.Calc();  // the window's first Calc, not timed
    for (auto _ : state) {
        cycles = w.Calc();
        benchmark::DoNotOptimize(cycles);
    }
    PhaseCounters(state, cycles, w);
}

// One row's line: best and median of the runs in ms and as multiples of real time over
// `seconds` of record, its verdict against at least 100 x. False when missed; true for a
// row that did not run (filtered out).
bool RealTimeRow(const vx::bench::RatioReporter& rep, const char* name, const char* what,
                 double seconds) {
    const double best = rep.BestOf(name), median = rep.MedianOf(name);
    if (std::isnan(best)) return true;
    std::printf("%-16s best %8.1f ms (%6.1f x), median %8.1f ms (%6.1f x real time)\n", name, best,
                seconds * 1e3 / best, median, seconds * 1e3 / median);
    return vx::bench::PrintVerdict(what, seconds * 1e3 / best, "x real time", kRequiredRealTime,
                                   false);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr auto n = static_cast<std::int64_t>(kSamples);
    const auto add = [](const char* name, auto fn) {
        return benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(kRuns)
            ->UseRealTime();
    };
    add("crank", BM_Crank)->Arg(n);
    add("efficacy", BM_Efficacy)->Arg(n);
    add("efficacy_again", BM_EfficacyAgain)->Arg(n);
    add("phase_none", BM_Phase)->Args({0, 0});
    add("phase_six", BM_Phase)->Args({vx::kCyfPhaseWindows, 0});
    add("phase_six_again", BM_PhaseAgain);
    add("phase_six_1t", BM_Phase)->Args({vx::kCyfPhaseWindows, 1});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("crank", "efficacy", "vs_crank");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("samples", 1, "milliseconds per analysis, best and median of the runs");

    const double seconds = static_cast<double>(kSamples) / kRate;
    const double phaseSeconds = static_cast<double>(kPhaseSamples) / kRate;
    bool met = RealTimeRow(reporter, "efficacy", "efficacy, first Calc, best", seconds);
    met = RealTimeRow(reporter, "efficacy_again", "efficacy, Calc repeated, best", seconds) && met;
    const auto subject = reporter.subject.find(n);
    const auto reference = reporter.reference.find(n);
    if (subject != reporter.subject.end() && reference != reporter.reference.end())
        met = vx::bench::PrintVerdict("efficacy against the crank chain, best",
                                      subject->second / reference->second, "x", kAllowedVsCrank) &&
              met;
    const double none = reporter.BestOf("phase_none");
    if (!std::isnan(none))
        std::printf(
            "%-16s best %8.1f ms, median %8.1f ms (the phase rows' reference: no phase windows)\n",
            "phase_none", none, reporter.MedianOf("phase_none"));
    const double six = reporter.BestOf("phase_six");
    if (!std::isnan(six) && !std::isnan(none))
        std::printf("six phase windows / none, best: %.3f (%u processors usable)\n", six / none,
                    vx::UsableCores());
    met = RealTimeRow(reporter, "phase_six", "six phase windows as run, first Calc, best",
                      phaseSeconds) &&
          met;
    met = RealTimeRow(reporter, "phase_six_again", "six phase windows as run, Calc repeated, best",
                      phaseSeconds) &&
          met;
    met = RealTimeRow(reporter, "phase_six_1t", "six phase windows on one thread, first Calc, best",
                      phaseSeconds) &&
          met;
    benchmark::Shutdown();
    return met ? 0 : 1;
}
