// The cylinder comparison's detectors and first-cylinder mark search over 100 s of each
// signal type at 1 MS/s (10^8 samples), on one core.
//
// Each type's signal (and the marks beside it) is generated once, just before its pair of
// runs. `plain_T` is a plain pass over the same samples (a sum, all that bringing them in
// costs); `detect_T` runs the type's detector over the whole signal (the injector and
// primary detectors get a fresh copy each time, as they rewrite it: the copy is not timed);
// `marks` seeks the marks in the 10^8 sync bytes without detector events (the chain runs
// to the end), against `plain_marks`, a plain pass over the bytes. The summary prints each
// one's best and median CPU time of three runs, the best's ratio to its plain pass and its
// multiple of real time (required: at least 100, met or MISSED). `calc_T` is the whole run
// on fresh memory, `again_T` on the memory kept from the run before. Exits 1 when a
// requirement is missed. (bench_compare_long runs the whole run over 60 and 600 s.)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpCalc.h"
#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "sim/CompareRecord.h"
#include "sim/CompareSignals.h"

namespace {

constexpr double kRate = 1e6;
constexpr double kSeconds = 100;
constexpr auto kSamples = static_cast<std::int64_t>(kRate * kSeconds);

// The record of the type asked last; a new type drops the old one first.
struct Current {
    int Type = -1;
    vx::CmpSimRecord Record;
};
Current& TheRecord(int type) {
    static Current c;
    if (c.Type == type) return c;
    c = Current{};
    vx::CmpEngine e;
    switch (type) {
        case 1:
            c.Record = vx::MakeCmpIntake(e, vx::IntakeVacuum{}, kRate, kSeconds);
            break;
        case 2:
            c.Record = vx::MakeCmpInjectors(e, vx::CmpInjectors{}, kRate, kSeconds);
            break;
        case 3:
            c.Record = vx::MakeCmpExhaust(e, vx::CmpExhaust{}, kRate, kSeconds);
            break;
        case 4: {
            vx::CmpStarter p;
            p.StartAt = 1;
            p.StopAt = 95;
            c.Record = vx::MakeCmpStarter(e, p, kRate, kSeconds);
            break;
        }
        case 5:
            c.Record = vx::MakeCmpRail(e, vx::CmpRail{}, kRate, kSeconds);
            break;
        case 6:
            c.Record = vx::MakeCmpPrimary(e, vx::CmpPrimary{}, kRate, kSeconds);
            break;
        default:  // the marks, beside a sine per slot for the whole run
            c.Record = vx::MakeCmpSlotSines(e, vx::CmpSlotSines{}, kRate, kSeconds);
            break;
    }
    c.Type = type;
    return c;
}

// The record of the type packed for the whole run (the packed codes of the last type asked).
struct Packed {
    int Type = -1;
    std::unique_ptr<vx::TSimRecord> Record;
    vx::TOscSnapshot Snap;
};
Packed& ThePacked(int type) {
    static Packed p;
    if (p.Type == type) return p;
    p = Packed{};
    const Current& c = TheRecord(type);
    static const double codes[] = {1000, 1000, 50, 10000, 50, 500, 50};
    vx::TAdcPrm h = vx::CmpRecordHeader(0, kRate);
    p.Record = std::make_unique<vx::TSimRecord>();
    std::string error;
    if (!vx::PackCmpRecord(c.Record.Signal, c.Record.Sync, 0, codes[type], h, *p.Record, error)) {
        std::fprintf(stderr, "packing: %s\n", error.c_str());
        return p;
    }
    p.Snap.Header = h;
    p.Snap.Source = p.Record->Source();
    p.Snap.SignalMode = vx::TSignalMode::Recorder;
    p.Snap.DataMax = h.Samples / h.Rate;
    p.Snap.ChannelOn[0] = true;
    p.Snap.SyncOn = true;
    p.Type = type;
    return p;
}

void BM_Plain(benchmark::State& state) {
    const Current& c = TheRecord(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        if (c.Type == 0) {
            for (const std::uint8_t b : c.Record.Sync) sum += b;
        } else {
            for (const double x : c.Record.Signal) sum += x;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// A plain pass over the doubles of type 0's sines (its plain_marks reads the sync bytes).
void BM_PlainSignal(benchmark::State& state) {
    const Current& c = TheRecord(0);
    for (auto _ : state) {
        double sum = 0;
        for (const double x : c.Record.Signal) sum += x;
        benchmark::DoNotOptimize(sum);
    }
}

// calc_T: a run on fresh memory, as a first run; again_T (range 1 set): a run on the
// memory kept from the run before, as the window's second run on (one untimed run first).
void BM_Calc(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const bool kept = state.range(1) != 0;
    Packed& p = ThePacked(type);
    if (p.Type != type) {
        state.SkipWithError("no record");
        return;
    }
    static vx::TCmpMemory memory;
    vx::TCmpSettings set;
    set.SignalType = type;
    set.WholeRecord = set.GoOnUnidentified = true;
    vx::TProgressSink sink;
    std::string message;
    std::size_t cycles = 0;
    if (kept && memory.Signal.empty()) vx::RunCmp(p.Snap, set, sink, &memory);
    for (auto _ : state) {
        const vx::TCmpCalcRun run = vx::RunCmp(p.Snap, set, sink, kept ? &memory : nullptr);
        cycles = run.Result.Cycles.size();
        if (!run.Boxes.empty()) message = run.Boxes.back().Text;
    }
    state.counters["cycles"] = static_cast<double>(cycles);
    if (cycles == 0) state.SkipWithError(("no result: " + message).c_str());
}

void BM_Detect(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    Current& c = TheRecord(type);
    vx::CmpRun run;
    run.Rate = kRate;
    run.N = 4;
    const bool rewrites = type == 2 || type == 6;
    if (type == 0) run.Sync = c.Record.Sync;
    if (type != 0 && !rewrites) run.Signal = c.Record.Signal;
    std::size_t found = 0;
    for (auto _ : state) {
        if (rewrites) {
            state.PauseTiming();
            run.Signal = c.Record.Signal;
            state.ResumeTiming();
        }
        if (type == 0) {
            vx::SeekCmpSyncMarks(run);
            found = run.Marks.size();
        } else {
            vx::DetectCmpEvents(run, type);
            found = run.Events.size() / static_cast<std::size_t>(vx::CmpEventWidth(type));
        }
    }
    state.counters["found"] = static_cast<double>(found);
}

// Keeps the best and the median CPU time of the runs by name (a loaded machine moves it
// less than the wall clock).
class BestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const double t = r.GetAdjustedCPUTime();
            auto [it, made] = best.emplace(r.run_name.function_name, t);
            if (!made && t < it->second) it->second = t;
            times[r.run_name.function_name].push_back(t);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name) const {
        const auto it = times.find(name);
        if (it == times.end() || it->second.empty()) return 0;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const std::size_t m = v.size() / 2;
        return v.size() % 2 != 0 ? v[m] : (v[m - 1] + v[m]) / 2;
    }
    std::map<std::string, double> best;  // milliseconds
    std::map<std::string, std::vector<double>> times;
};

const char* Verdict(double realTime, bool& missed) {
    const bool met = realTime >= 100;
    missed = missed || !met;
    return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
    const char* names[] = {"marks",    "intake", "injectors", "exhaust",
                           "cranking", "rail",   "primary"};
    for (int type : {1, 2, 3, 4, 5, 6, 0}) {
        const std::string name = names[type];
        benchmark::RegisterBenchmark(("plain_" + name).c_str(), BM_Plain)
            ->Arg(type)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(("detect_" + name).c_str(), BM_Detect)
            ->Arg(type)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
        if (type == 0)
            benchmark::RegisterBenchmark("plain_any", BM_PlainSignal)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->Repetitions(3);
        const std::string calcName = type == 0 ? std::string("any") : name;
        benchmark::RegisterBenchmark(("calc_" + calcName).c_str(), BM_Calc)
            ->Args({type, 0})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
        benchmark::RegisterBenchmark(("again_" + calcName).c_str(), BM_Calc)
            ->Args({type, 1})
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bool missed = false;
    std::printf("\n%-10s %12s %12s %12s %10s %12s\n", "CPU time", "plain ms", "detector ms",
                "median ms", "ratio", "x realtime");
    for (int type : {1, 2, 3, 4, 5, 6, 0}) {
        const std::string name = names[type];
        const auto plain = reporter.best.find("plain_" + name);
        const auto detect = reporter.best.find("detect_" + name);
        if (plain == reporter.best.end() || detect == reporter.best.end()) continue;
        const double realTime = kSeconds * 1e3 / detect->second;
        std::printf("%-10s %12.1f %12.1f %12.1f %10.2f %12.1f %s\n", name.c_str(), plain->second,
                    detect->second, reporter.Median("detect_" + name),
                    detect->second / plain->second, realTime, Verdict(realTime, missed));
    }
    std::printf(
        "(10^8 samples at 1 MS/s; required: each detector and the marks >= 100 x real time)\n");
    std::printf("\n%-10s %12s %12s %12s %10s %12s %12s %12s %12s\n", "whole run", "plain ms",
                "calc ms", "median ms", "ratio", "x realtime", "again ms", "median ms",
                "x realtime");
    for (int type : {1, 2, 3, 4, 5, 6, 0}) {
        const std::string name = names[type];
        const std::string calcName = type == 0 ? std::string("any") : name;
        const auto plain = reporter.best.find(type == 0 ? "plain_any" : "plain_" + name);
        const auto calc = reporter.best.find("calc_" + calcName);
        const auto again = reporter.best.find("again_" + calcName);
        if (plain == reporter.best.end() || calc == reporter.best.end()) continue;
        const double realTime = kSeconds * 1e3 / calc->second;
        std::printf("%-10s %12.1f %12.1f %12.1f %10.2f %12.1f", calcName.c_str(), plain->second,
                    calc->second, reporter.Median("calc_" + calcName), calc->second / plain->second,
                    realTime);
        const char* verdict = Verdict(realTime, missed);
        if (again != reporter.best.end()) {
            const double againRealTime = kSeconds * 1e3 / again->second;
            std::printf(" %12.1f %12.1f %12.1f", again->second,
                        reporter.Median("again_" + calcName), againRealTime);
            if (std::string(Verdict(againRealTime, missed)) != "met") verdict = "MISSED";
        }
        std::printf(" %s\n", verdict);
    }
    std::printf(
        "(the whole run of each type, fresh memory and memory kept from the run before: "
        "required >= 100 x real time)\n");
    benchmark::Shutdown();
    return missed ? 1 : 0;
}
