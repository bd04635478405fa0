// The electrical analysis over 30 s of a car's start at 1 MS/s (3 x 10^7 samples per
// channel): rest, relay, cranking, idle, run-up and a load switched on at medium speed,
// from the simulator's clamp and probe packed as a recorder record.
//
// Each iteration is one whole Calc as the window runs it: the checks, one unpack of both
// channels with their sensor lines, every step, the record, the map and the charts'
// points. The reference is a plain pass over the same record: the same unpack as a first
// Calc's (codes with a value per code, fresh memory) and one running 100-ms sum over the current,
// so `vs_plain` is the cost of the analysis relative to merely bringing both channels in and
// looking at them once. `x_realtime` is the multiple of real time at 1 MS/s; required: at least
// 100. The `steps` row runs the steps alone on the unpacked samples (what the analysis adds to the
// unpack), kept as the Calc keeps them: codes with a value per code; the `unpack` row is that
// unpack alone, into memory kept between iterations. `electrical_again` is the Calc on the codes'
// memory kept from the Calc before (the window's second Calc on). Times are CPU times: the machine
// is shared, and a pinned core still serves other processes. The summary takes the best per-run
// time, never an aggregate row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "analyses/electrical/engine/PwrCalc.h"
#include "bench/RatioReporter.h"
#include "core/samples/Unpack.h"
#include "sim/ElectricalGenerator.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"

namespace {

constexpr double kRate = 1e6;
constexpr double kSeconds = 30;
constexpr std::int64_t kSamples = static_cast<std::int64_t>(kRate * kSeconds);

struct Record {
    vx::TSimRecord Sim;
    vx::TOscSnapshot Snap;
    bool Ok = false;
};

const Record& TheRecord() {
    static const std::unique_ptr<Record> r = [] {
        auto out = std::make_unique<Record>();
        vx::SimUnitConfig unit;
        unit.Engine.Channels[0] = "current";
        unit.Engine.Channels[1] = "battery";
        std::string error;
        out->Ok = vx::MakeEngineRecord(unit, kRate, kSeconds, out->Sim, error);
        if (!out->Ok) std::fprintf(stderr, "record: %s\n", error.c_str());
        vx::TOscSnapshot& s = out->Snap;
        s.Source = out->Sim.Source();
        s.Header = s.Source.Header;
        s.SignalMode = vx::TSignalMode::Recorder;
        s.ChannelOn[0] = s.ChannelOn[1] = true;
        s.Sensors[0] = {vx::kClampSlope, vx::kClampOffset};
        s.Sensors[1] = {vx::kProbeSlope, vx::kProbeOffset};
        s.SensorLinear[0] = s.SensorLinear[1] = true;
        return out;
    }();
    return *r;
}

// Both channels unpacked as a first Calc unpacks them (codes with a value per code, into
// fresh memory), and one running sum over the current through its codes' values.
double RunPlain(const Record& r) {
    vx::TPwrCoded I, U;
    if (!vx::UnpackPwrCoded(r.Snap, r.Snap.Source, 0, 1, I, U)) return -1;
    const std::size_t w = static_cast<std::size_t>(kRate / 10);
    const std::uint16_t* codes = I.Codes.data();
    const double* value = I.Value.data();
    double s = 0, best = 0;
    for (std::size_t k = 0; k < w; ++k) s += value[codes[k]];
    for (std::size_t k = w; k < I.Codes.size(); ++k) {
        s += value[codes[k]] - value[codes[k - w]];
        best = std::max(best, s);
    }
    return best + U.Value[U.Codes[U.Codes.size() - 1]];
}

void BM_Plain(benchmark::State& state) {
    const Record& r = TheRecord();
    if (!r.Ok) {
        state.SkipWithError("no record");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(RunPlain(r));
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// The Calc's unpack alone: both channels as codes, with each code's value, into memory
// kept from one iteration to the next (after one untimed unpack), as a repeated Calc does.
void BM_Unpack(benchmark::State& state) {
    const Record& r = TheRecord();
    if (!r.Ok) {
        state.SkipWithError("no record");
        return;
    }
    vx::TPwrMemory memory;
    {
        vx::TPwrCoded I, U;
        vx::UnpackPwrCoded(r.Snap, r.Snap.Source, 0, 1, I, U, &memory);
    }
    for (auto _ : state) {
        vx::TPwrCoded I, U;
        benchmark::DoNotOptimize(vx::UnpackPwrCoded(r.Snap, r.Snap.Source, 0, 1, I, U, &memory));
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// The steps alone over the unpacked samples, as the driver runs them.
void BM_Steps(benchmark::State& state) {
    const Record& r = TheRecord();
    vx::TPwrContext c;
    c.Coded = true;
    if (!r.Ok || !vx::UnpackPwrCoded(r.Snap, r.Snap.Source, 0, 1, c.ICoded, c.UCoded)) {
        state.SkipWithError("no record");
        return;
    }
    vx::TResultList list;
    vx::SetPwrInputs(c, {});
    c.N = static_cast<std::int64_t>(c.ICoded.Codes.size());
    c.Rate = r.Snap.Header.Rate;
    c.Dt = 1 / c.Rate;
    c.List = &list;
    for (auto _ : state) {
        list.Clear();
        c.Failed = false;
        benchmark::DoNotOptimize(vx::RunPwrSteps(c));
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["crank_rpm"] = c.CrankRpm;
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// The thread's CPU time in milliseconds.
double ThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The best CPU time of a Calc on memory kept from the Calc before (the window's second
// Calc on), in milliseconds.
double gBestAgain = 0;

// One whole Calc an iteration: with kept = 0 each on fresh memory (a first Calc), with
// kept = 1 on the codes' memory kept from one Calc to the next, after one untimed Calc.
void BM_Calc(benchmark::State& state) {
    const Record& r = TheRecord();
    if (!r.Ok) {
        state.SkipWithError("no record");
        return;
    }
    const bool kept = state.range(1) != 0;
    vx::TPwrMemory memory;
    bool valid = false;
    double rpm = 0, uidle = 0;
    std::size_t chargePoints = 0;
    const auto calc = [&] {
        vx::TPwrRunSettings settings;
        vx::TProgressSink progress;
        const vx::TPwrRun run = vx::RunPwr(r.Snap, settings, progress, kept ? &memory : nullptr);
        const vx::TPwrState& st = run.Result.State;
        valid = st.Valid;
        if (valid) {
            rpm = st.Results[0].CrankRpm;
            uidle = st.Results[0].UIdle;
        }
        chargePoints = run.Result.Charge.Idle.Count() + run.Result.Charge.Work.Count() +
                       run.Result.Charge.Load.Count();
        benchmark::DoNotOptimize(run);
    };
    if (kept) calc();
    for (auto _ : state) {
        const double t0 = ThreadMs();
        calc();
        const double t = ThreadMs() - t0;
        if (kept && (gBestAgain == 0 || t < gBestAgain)) gBestAgain = t;
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
    state.counters["valid"] = valid;
    state.counters["crank_rpm"] = rpm;
    state.counters["u_idle"] = uidle;
    state.counters["charge_points"] = static_cast<double>(chargePoints);
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
    // Named "family/N" so that the shared reporter pairs the two runs.
    const auto add = [](const char* name, void (*fn)(benchmark::State&), long kept) {
        auto* b = benchmark::RegisterBenchmark(name, fn);
        if (kept < 0)
            b->Arg(kSamples);
        else
            b->Args({kSamples, kept});
        b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
    };
    add("plain", BM_Plain, -1);
    add("electrical", BM_Calc, 0);
    add("electrical_again", BM_Calc, 1);
    add("unpack", BM_Unpack, -1);
    add("steps", BM_Steps, -1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("plain", "electrical", "vs_plain");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("samples", 1, "milliseconds per analysis, best and median of repetitions");
    bool met = true;
    const auto calc = reporter.subject.find(kSamples);
    if (calc != reporter.subject.end() && calc->second > 0) {
        met = vx::bench::PrintVerdict("electrical, best", kSeconds / (calc->second / 1e3),
                                      "x real time at 1 MS/s", 100, false);
        std::printf("electrical, median: %.1f x real time\n",
                    kSeconds / (reporter.SubjectMedian(kSamples) / 1e3));
    }
    if (gBestAgain > 0)
        std::printf("electrical_again: %.1f x real time at 1 MS/s on kept memory (%.1f ms)\n",
                    kSeconds / (gBestAgain / 1e3), gBestAgain);
    benchmark::Shutdown();
    return met ? 0 : 1;
}
