// The cylinder-pressure analysis over a 60 s recorder record of three channels (pressure,
// intake pulsation, crank sensor) with the first-cylinder mark, the engine idling, revving
// up and running down, at 1 MS/s (the top rate the unit gives four scanned channels; the
// window takes any recorder rate, warning above 500 kS/s) and at 500 kS/s.
//
// The record is packed once per rate into a file without a name in the benchmark's folder,
// as a registration leaves its temporary file in the program's folder.
// Each iteration of `pressure` runs the whole analysis as the window's first Calc on a
// record does: a fresh run context (its arrays' memory taken anew), the crank channel's
// codes unpacked with the synchronisation channel scanned, the teeth, the pressure
// channel's codes over the crank's, then every other step. `pressure_again` is a further
// Calc on a context kept from an earlier one (its memory already touched). The reference
// `unpack` brings the samples in as the analysis does: the crank channel's codes with the
// synchronisation bytes a piece at a time, then the pressure channel's codes into the same
// kept array, each read once; so `vs_unpack` is the cost of the analysis over merely
// bringing its samples in. `unpack_fresh` does the same into fresh memory each time.
// `x_realtime` is the record's 60 s over a Calc's CPU time (wall time beside it). The 1 MS/s
// rows run first, so the first iteration of `pressure` at 1 MS/s is the first Calc of the
// process, its one-time costs (the context's fresh pages) included. Required at 1 MS/s:
// at least 100 x real time, for the first Calc of the process and for the best Calc; the
// bench exits 1 when either is missed.
// `after_grid` times the steps that follow the degree grid alone, on the cycles of one
// analysis at 500 kS/s (the grid held whole). `stretch` times what the window does to show
// a cycle of a record whose grid is not held: its stretch built again from the record.
// Then the memory: a first Calc over records of 60 s, 120 s and 200 s at 1 MS/s (the lengths
// given by --memory-seconds=60,120,200; empty: none; the simulator makes records of up to 1 GiB,
// about 220 s of these), its peak resident memory above what the process held before it (the record
// lies in a file, read through it: none of it is the process' memory), with the results' own part
// of it (the degree grid, the cycles, teeth and pulses, which grow with the cycles). Required: an
// hour's peak (the two lengths' line drawn on to 3600 s) within 64 MiB.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "bench/ProcMemory.h"
#include "bench/RatioReporter.h"
#include "bench/RecordFolder.h"
#include "core/samples/Unpack.h"
#include "sim/EngineKinds.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"

namespace {

constexpr double kSeconds = 60;

struct Record {
    std::unique_ptr<vx::TSimRecord> Sim = std::make_unique<vx::TSimRecord>();
    vx::TOscSnapshot Snap;
    vx::TCpxSettings Set;
    bool Ok = false;
};

void MakeRecord(Record& r, double rate, double seconds);

const Record& TheRecord(double rate) {
    static std::map<double, Record> records;
    auto it = records.find(rate);
    if (it != records.end()) return it->second;
    Record& r = records[rate];
    MakeRecord(r, rate, kSeconds);
    return r;
}

void MakeRecord(Record& r, double rate, double seconds) {
    vx::SimUnitConfig unit;
    unit.Engine.Channels[0] = "pressure";
    unit.Engine.Channels[1] = "vacuum";
    unit.Engine.Channels[2] = "crank";
    unit.Engine.Profile = vx::EngineProfile::Cycle;
    std::string error;
    r.Sim->SetFolder(vx::bench::RecordFolder());
    if (!vx::MakeEngineRecord(unit, rate, seconds, *r.Sim, error)) {
        std::fprintf(stderr, "record at %g Hz: %s\n", rate, error.c_str());
        return;
    }
    vx::TOscSnapshot& s = r.Snap;
    s.Source = r.Sim->Source();
    s.Header = s.Source.Header;
    s.SignalMode = vx::TSignalMode::Recorder;
    s.DataMax = s.Header.Samples / s.Header.Rate;
    for (int ch = 0; ch < 8; ++ch)
        s.ChannelOn[static_cast<std::size_t>(ch)] =
            s.Header.ChannelOn[static_cast<std::size_t>(ch)] != 0;
    s.SyncOn = true;
    // The pressure kind's scale: bar = (code - 2048) / codes per bar.
    const double g = s.Header.Gain[0], o = s.Header.Offset[0];
    s.Sensors[0] = {1 / (vx::kPressureCodesPerBar * g), (-o / g - 2048) / vx::kPressureCodesPerBar};
    s.SensorLinear[0] = true;
    r.Set.PressureChannel = 0;
    r.Set.CrankItem = 3;
    r.Set.SyncItem = 1;
    r.Set.PressureUnitText = "бар";
    r.Ok = true;
}

double Rate(const benchmark::State& state) {
    return static_cast<double>(state.range(0));
}

// The record of the row's rate; null (the row skipped) when it could not be made.
const Record* RecordOf(benchmark::State& state) {
    const Record& r = TheRecord(Rate(state));
    if (r.Ok) return &r;
    state.SkipWithError("no record");
    return nullptr;
}

// Milliseconds of one iteration: wall clock and the thread's CPU time (the machine is
// shared; a pinned core still serves other processes, which only the wall clock sees).
struct Times {
    double Wall = 0, Cpu = 0;
};

using Clock = std::chrono::steady_clock;

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Stopwatch {
    Clock::time_point Wall0 = Clock::now();
    double Cpu0 = CpuMs();
    Times Elapsed() const {
        return {std::chrono::duration<double, std::milli>(Clock::now() - Wall0).count(),
                CpuMs() - Cpu0};
    }
};

// Per row and rate: the best iteration (by CPU time), the first one of the process and the
// CPU times of all of them.
struct RowTimes {
    Times Best{1e300, 1e300};
    Times First;
    bool HasFirst = false;
    std::vector<double> Cpu;
    double MedianCpu() const {
        if (Cpu.empty()) return NAN;
        std::vector<double> v = Cpu;
        std::sort(v.begin(), v.end());
        const std::size_t m = v.size() / 2;
        return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
};

std::map<std::string, std::map<long, RowTimes>>& Rows() {
    static std::map<std::string, std::map<long, RowTimes>> rows;
    return rows;
}

void Keep(const char* row, const benchmark::State& state, const Stopwatch& watch) {
    const Times t = watch.Elapsed();
    RowTimes& r = Rows()[row][static_cast<long>(state.range(0))];
    if (!r.HasFirst) {
        r.First = t;
        r.HasFirst = true;
    }
    if (t.Cpu < r.Best.Cpu) r.Best = t;
    r.Cpu.push_back(t.Cpu);
}

void SetCounters(benchmark::State& state) {
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

vx::TUnpackPrm Request(const Record& r) {
    vx::TUnpackPrm prm;
    prm.First = 0;
    prm.End = r.Snap.Header.Samples;
    prm.Wanted[0] = prm.Wanted[2] = prm.Wanted[vx::kSyncChannel] = 1;
    prm.SyncAsBytes = 1;
    prm.Slope[0] = r.Snap.Sensors[0].Slope;
    prm.SensorOffset[0] = r.Snap.Sensors[0].Offset;
    return prm;
}

std::uint64_t ReadCodes(const std::uint16_t* c, std::int64_t n) {
    std::uint64_t sum = 0;
    for (std::int64_t i = 0; i < n; ++i) sum += c[i];
    return sum;
}

// The analysis' pieces of synchronisation bytes.
constexpr std::int64_t kPiece = std::int64_t{1} << 20;

// The crank channel's codes with the synchronisation bytes a piece at a time (each piece's
// bytes read while fresh), then the pressure channel's codes over them, each array read
// once: what the analysis does to bring its samples in. False when a piece fails.
bool UnpackAsTheAnalysis(const Record& r, std::uint16_t* codes, std::uint8_t* sync,
                         std::uint64_t& sum) {
    const std::int64_t n = r.Snap.Header.Samples;
    vx::TUnpackPrm prm = Request(r);
    prm.AsCodes = 1;
    prm.Wanted[0] = 0;
    prm.SyncBuffer = sync;
    for (std::int64_t a = 0; a < n; a += kPiece) {
        prm.First = a;
        prm.End = std::min(n, a + kPiece);
        prm.CodeBuffers[2] = codes + a;
        vx::TUnpackResult res;
        if (!vx::Unpack(r.Snap.Source, prm, res)) return false;
        for (std::int64_t i = 0; i < res.Count; ++i) sum += sync[i];
    }
    sum += ReadCodes(codes, n);
    prm.Wanted = {};
    prm.Wanted[0] = 1;
    prm.SyncBuffer = nullptr;
    prm.CodeBuffers = {};
    prm.CodeBuffers[0] = codes;
    prm.First = 0;
    prm.End = n;
    vx::TUnpackResult res;
    if (!vx::Unpack(r.Snap.Source, prm, res)) return false;
    sum += ReadCodes(codes, n);
    return true;
}

// Into memory written once before the timing.
void BM_Unpack(benchmark::State& state) {
    const Record* record = RecordOf(state);
    if (record == nullptr) return;
    const Record& r = *record;
    std::vector<std::uint16_t> codes(static_cast<std::size_t>(r.Snap.Header.Samples));
    std::vector<std::uint8_t> sync(static_cast<std::size_t>(kPiece));
    for (auto _ : state) {
        const Stopwatch t0;
        std::uint64_t sum = 0;
        if (!UnpackAsTheAnalysis(r, codes.data(), sync.data(), sum)) {
            state.SkipWithError("unpack failed");
            return;
        }
        benchmark::DoNotOptimize(sum);
        Keep("unpack", state, t0);
    }
    SetCounters(state);
}

// The same into fresh memory each time.
void BM_UnpackFresh(benchmark::State& state) {
    const Record* record = RecordOf(state);
    if (record == nullptr) return;
    const Record& r = *record;
    for (auto _ : state) {
        const Stopwatch t0;
        std::uint64_t sum = 0;
        {
            const auto codes = std::make_unique_for_overwrite<std::uint16_t[]>(
                static_cast<std::size_t>(r.Snap.Header.Samples));
            const auto sync = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
            if (!UnpackAsTheAnalysis(r, codes.get(), sync.get(), sum)) {
                state.SkipWithError("unpack failed");
                return;
            }
        }
        benchmark::DoNotOptimize(sum);
        Keep("unpack_fresh", state, t0);
    }
    SetCounters(state);
}

void Report(benchmark::State& state, const vx::TCpxResults& res, std::int32_t teeth,
            std::size_t marks) {
    state.counters["cycles"] = res.CycleCount;
    state.counters["teeth_per_rev"] = teeth;
    state.counters["marks"] = static_cast<double>(marks);
    SetCounters(state);
}

void Report(benchmark::State& state, const vx::TCpxResults& res, const vx::TCpxRun& run) {
    Report(state, res, run.TeethPerRev, run.Marks.size());
}

// The settings with the grid held whole, for the rows that time the steps on it.
vx::TCpxSettings HeldGrid(vx::TCpxSettings set) {
    set.KeepGrid = true;
    return set;
}

// The first Calc on the record: a fresh context each time.
void BM_Pressure(benchmark::State& state) {
    const Record* record = RecordOf(state);
    if (record == nullptr) return;
    const Record& r = *record;
    vx::TResultList list;
    vx::TCpxResults res;
    std::int32_t teeth = 0;
    std::size_t marks = 0;
    for (auto _ : state) {
        const Stopwatch t0;
        {
            vx::TCpxRun run;
            const bool valid = vx::CpxCalc(r.Snap, r.Set, res, list, run);
            benchmark::DoNotOptimize(valid);
            teeth = run.TeethPerRev;
            marks = run.Marks.size();
        }
        Keep("pressure", state, t0);
    }
    Report(state, res, teeth, marks);
}

// A Calc on a context kept from the Calc before it.
void BM_PressureAgain(benchmark::State& state) {
    const Record* record = RecordOf(state);
    if (record == nullptr) return;
    const Record& r = *record;
    vx::TCpxResults res;
    vx::TResultList list;
    vx::TCpxRun run;
    vx::CpxCalc(r.Snap, r.Set, res, list, run);
    for (auto _ : state) {
        const Stopwatch t0;
        const bool valid = vx::CpxCalc(r.Snap, r.Set, res, list, run);
        benchmark::DoNotOptimize(valid);
        Keep("pressure_again", state, t0);
    }
    Report(state, res, run);
}

// The steps one by one on the arrays a Calc left in its kept context, each timed alone.
void BM_Steps(benchmark::State& state) {
    const Record* record = RecordOf(state);
    if (record == nullptr) return;
    const Record& r = *record;
    vx::TCpxResults res;
    vx::TResultList list;
    vx::TCpxRun run;
    vx::CpxCalc(r.Snap, HeldGrid(r.Set), res, list, run);
    // The channels as codes, as the analysis reads them (its kept memory holds only the
    // one it read last), with the values of their codes from the run; the marks were
    // scanned by the run.
    const auto n = static_cast<std::size_t>(r.Snap.Header.Samples);
    std::vector<std::uint16_t> pressure(n), crank(n);
    vx::TUnpackPrm prm = Request(r);
    prm.Wanted[vx::kSyncChannel] = 0;
    prm.AsCodes = 1;
    prm.CodeBuffers[0] = pressure.data();
    prm.CodeBuffers[2] = crank.data();
    vx::TUnpackResult unpacked;
    if (!vx::Unpack(r.Snap.Source, prm, unpacked)) {
        state.SkipWithError("unpack failed");
        return;
    }
    run.PressureCodes = pressure.data();
    run.PressureValue = run.Buffers.PressureValue.data();
    run.CrankCodes = crank.data();
    run.CrankValue = run.Buffers.CrankValue.data();
    run.N = r.Snap.Header.Samples;
    std::map<std::string, double> best;
    const auto step = [&](const char* name, auto&& fn) {
        const Stopwatch t0;
        fn();
        const double ms = t0.Elapsed().Cpu;
        const auto it = best.find(name);
        if (it == best.end() || ms < it->second) best[name] = ms;
    };
    for (auto _ : state) {
        step("pulses_ms", [&] { vx::SeekPressurePulses(run); });
        step("teeth_ms", [&] { vx::SeekCrankTeeth(run); });
        step("wheel_ms", [&] { vx::CalibrateCrankWheel(run); });
        step("marks_ms", [&] { vx::SeekPressureSyncMarks(run); });
        step("grid_ms", [&] { vx::BuildDegreeGrid(run, res); });
        step("smooth_ms", [&] { vx::SmoothNoisyGrid(run, res); });
    }
    for (const auto& [name, ms] : best) state.counters[name] = ms;
    run.PressureCodes = run.CrankCodes = nullptr;
    run.PressureValue = run.CrankValue = nullptr;
}

// The steps after the degree grid alone (ratio and losses, rebuilt tops, averages, valve
// events, load maps, result lines) over the cycles of one analysis: what they add to it.
void BM_AfterGrid(benchmark::State& state) {
    const Record* record = RecordOf(state);
    if (record == nullptr) return;
    const Record& r = *record;
    vx::TCpxResults res;
    vx::TResultList list;
    vx::TCpxRun run;
    if (!vx::CpxCalc(r.Snap, HeldGrid(r.Set), res, list, run)) {
        state.SkipWithError("no analysis");
        return;
    }
    for (auto _ : state) {
        list.Clear();
        vx::CalcExtenderVolume(run, res);
        res.Compression = 10;
        res.Losses = vx::kCpxNaN;
        vx::CalcCompressionRatio(run, res);
        vx::RebuildClippedPulses(run, res);
        vx::BuildAverageCurves(run, res);
        vx::FindValveEvents(run, res);
        vx::BuildIntakeMap(run, res);
        vx::BuildExhaustMap(run, res);
        vx::BuildSparkAdvanceMap(run, res);
        vx::AddCpxResultLines(run, res);
        vx::AddEngineStateLine(run, res);
        benchmark::DoNotOptimize(res.Compression);
    }
    state.counters["cycles"] = res.CycleCount;
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// A cycle's stretch of the grid built again from the record, as the window does when it
// shows a cycle (the grid not held): per stretch, over cycles spread along the record.
void BM_Stretch(benchmark::State& state) {
    const Record* record = RecordOf(state);
    if (record == nullptr) return;
    const Record& r = *record;
    vx::TCpxResults res;
    vx::TResultList list;
    vx::TCpxRun run;
    run.TeethToResults = true;
    if (!vx::CpxCalc(r.Snap, r.Set, res, list, run) || res.Cycles.empty()) {
        state.SkipWithError("no analysis");
        return;
    }
    std::vector<double> stretch;
    std::int64_t first = 0;
    std::size_t k = 0;
    double worst = 0;
    for (auto _ : state) {
        const Stopwatch t0;
        const vx::TCpxCycle& cy = res.Cycles[k];
        const std::int64_t c = static_cast<std::int64_t>(std::nearbyint(cy.Angle + 450));
        const bool ok = vx::CpxGridRange(res, c - 450, c + 809, stretch, first);
        benchmark::DoNotOptimize(ok);
        worst = std::max(worst, t0.Elapsed().Wall);
        k = (k + 37) % res.Cycles.size();
    }
    state.counters["worst_wall_ms"] = worst;
    state.counters["held_grid"] = res.Grid.empty() ? 0 : 1;
}

struct Memory {
    double Seconds = 0;
    double PeakMiB = NAN;     // above the start of the run
    double ResultsMiB = NAN;  // of it, what the results keep
    double KeptMiB = NAN;     // resident once the run is done, the results kept
    int Cycles = 0;
};

// What the results and the run's lists hold: the degree grid (or what builds it again), the
// cycles, teeth and pulses, the load maps.
std::size_t ResultsBytes(const vx::TCpxResults& res, const vx::TCpxRun& run) {
    std::size_t b =
        res.Grid.size() * sizeof(double) + res.Cycles.size() * sizeof(vx::TCpxCycle) +
        run.Teeth.size() * sizeof(double) + run.Pulses.size() * sizeof(vx::TCpxPulse) +
        (res.Maps.Intake.size() + res.Maps.Exhaust.size() + res.Maps.SparkAdvance.size()) *
            sizeof(vx::TCpxMapPoint);
    if (res.GridSource) {
        const vx::TCpxGridSource& g = *res.GridSource;
        b += g.Checkpoints.size() * sizeof(vx::TCpxGridCheckpoint) +
             g.Plan.Segments.size() * sizeof(vx::TCpxSegment) +
             (g.Plan.Teeth.size() + g.Value.size()) * sizeof(double);
    }
    return b;
}

// The first Calc of a fresh context over a record of the given length at 1 MS/s.
Memory MeasureMemory(double seconds) {
    Memory m;
    m.Seconds = seconds;
    Record r;
    MakeRecord(r, 1e6, seconds);
    if (!r.Ok) return m;
    vx::TCpxResults res;
    vx::TResultList list;
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    std::size_t results = 0;
    {
        // As the window's run: the teeth go to the results.
        vx::TCpxRun run;
        run.TeethToResults = true;
        vx::CpxCalc(r.Snap, r.Set, res, list, run);
        results = ResultsBytes(res, run);
    }
    m.PeakMiB = static_cast<double>(StatusKiB("VmHWM:") - before) / 1024;
    m.KeptMiB = static_cast<double>(StatusKiB("VmRSS:") - before) / 1024;
    m.ResultsMiB = static_cast<double>(results) / (1 << 20);
    m.Cycles = res.CycleCount;
    return m;
}

// The lengths from --memory-seconds=a,b,... (taken out of the arguments).
std::vector<double> MemorySeconds(int& argc, char** argv) {
    std::vector<double> out = {60, 120, 200};
    const char* key = "--memory-seconds=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], key, std::strlen(key)) != 0) continue;
        out.clear();
        std::stringstream list(argv[i] + std::strlen(key));
        std::string item;
        while (std::getline(list, item, ','))
            if (!item.empty()) out.push_back(std::atof(item.c_str()));
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        break;
    }
    return out;
}

// x real time of a Calc taking ms of CPU time.
double RealTime(double ms) {
    return kSeconds / (ms / 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    // The analysis at 1 MS/s first: its first iteration is the first Calc of the process.
    const std::pair<const char*, void (*)(benchmark::State&)> rows[] = {
        {"pressure", BM_Pressure},
        {"pressure_again", BM_PressureAgain},
        {"unpack", BM_Unpack},
        {"unpack_fresh", BM_UnpackFresh},
        {"steps", BM_Steps}};
    for (const std::int64_t rate : {1000000, 500000})
        for (const auto& [name, fn] : rows)
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(rate)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseRealTime();
    benchmark::RegisterBenchmark("stretch", BM_Stretch)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50)
        ->UseRealTime();
    benchmark::RegisterBenchmark("after_grid", BM_AfterGrid)
        ->Arg(500000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->UseRealTime();
    const std::vector<double> memorySeconds = MemorySeconds(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("unpack", "pressure", "vs_unpack");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("rate", 1,
                        "milliseconds per analysis of 60 s, wall, mean of the iterations");
    // Iterations by CPU time, the best against the best reference pass of its rate, and the
    // first iteration of each row in this process.
    std::printf("\n%14s %8s %10s %10s %10s %11s %10s %11s %10s\n", "row", "rate", "best cpu",
                "median cpu", "best wall", "x_realtime", "vs_unpack", "first cpu", "first wall");
    for (const auto& [row, byRate] : Rows())
        for (const auto& [rate, t] : byRate) {
            const auto& ref = Rows()["unpack"];
            const auto it = ref.find(rate);
            const double ratio = it != ref.end() ? t.Best.Cpu / it->second.Best.Cpu : NAN;
            std::printf("%14s %8ld %10.1f %10.1f %10.1f %11.1f %10.2f %11.1f %10.1f\n", row.c_str(),
                        rate, t.Best.Cpu, t.MedianCpu(), t.Best.Wall, RealTime(t.Best.Cpu), ratio,
                        t.First.Cpu, t.First.Wall);
        }
    std::printf("(milliseconds; x_realtime: 60 s over the best CPU time)\n\n");
    bool met = true;
    const auto& top = Rows()["pressure"];
    const auto at = top.find(1000000);
    if (at != top.end()) {
        const RowTimes& t = at->second;
        std::printf("at 1 MS/s: first Calc %.1f ms CPU (%.1f ms wall), best %.1f, median %.1f\n",
                    t.First.Cpu, t.First.Wall, t.Best.Cpu, t.MedianCpu());
        met = vx::bench::PrintVerdict("first Calc of the process at 1 MS/s, x real time",
                                      RealTime(t.First.Cpu), "x", 100, false) &&
              met;
        met = vx::bench::PrintVerdict("best Calc at 1 MS/s, x real time", RealTime(t.Best.Cpu), "x",
                                      100, false) &&
              met;
        std::printf("median Calc at 1 MS/s: %.1f x real time\n", RealTime(t.MedianCpu()));
    }
    std::vector<Memory> memory;
    // A short record first, not counted: the process's first Calc also takes what any later
    // one finds already there, which would tilt the line towards the first length.
    if (!memorySeconds.empty()) MeasureMemory(10);
    for (const double seconds : memorySeconds) memory.push_back(MeasureMemory(seconds));
    if (!memory.empty()) {
        std::printf("\n%10s %8s %10s %12s %12s %10s\n", "seconds", "cycles", "peak MiB",
                    "results MiB", "run's own", "kept MiB");
        for (const Memory& m : memory)
            std::printf("%10.0f %8d %10.1f %12.1f %12.1f %10.1f\n", m.Seconds, m.Cycles, m.PeakMiB,
                        m.ResultsMiB, m.PeakMiB - m.ResultsMiB, m.KeptMiB);
        std::printf(
            "(peak resident memory of a first Calc at 1 MS/s above the process' before it; "
            "results: the degree grid or what builds it again, cycles, teeth, pulses and maps, "
            "as the run ends; kept: resident once the run is gone, its results kept)\n");
    }
    if (memory.size() >= 2) {
        // The least-squares line through the lengths (memory taken in whole 2 MiB pages
        // would scatter the points a little).
        const auto fit = [&](auto value, double& at0) {
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            const double k = static_cast<double>(memory.size());
            for (const Memory& m : memory) {
                const double y = value(m);
                sx += m.Seconds;
                sy += y;
                sxx += m.Seconds * m.Seconds;
                sxy += m.Seconds * y;
            }
            const double slope = (k * sxy - sx * sy) / (k * sxx - sx * sx);
            at0 = (sy - slope * sx) / k;
            return slope;
        };
        double peak0 = 0, own0 = 0, kept0 = 0;
        const double slope = fit([](const Memory& m) { return m.PeakMiB; }, peak0);
        const double ownSlope = fit([](const Memory& m) { return m.PeakMiB - m.ResultsMiB; }, own0);
        const double keptSlope = fit([](const Memory& m) { return m.KeptMiB; }, kept0);
        std::printf(
            "growth: %.3f MiB a minute in all, %.3f MiB a minute beside the results, "
            "%.3f MiB a minute kept\n",
            60 * slope, 60 * ownSlope, 60 * keptSlope);
        std::printf("kept for an hour at 1 MS/s (drawn on): %.1f MiB\n", kept0 + keptSlope * 3600);
        met = vx::bench::PrintVerdict("peak memory of an hour at 1 MS/s (drawn on)",
                                      peak0 + slope * 3600, "MiB", 64) &&
              met;
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
