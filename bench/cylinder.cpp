// The cylinder-pressure analysis over a 60 s recorder record of three channels (pressure,
// intake pulsation, crank sensor) with the first-cylinder mark, the engine idling, revving
// up and running down, at 500 kS/s (the highest rate the analysis takes without its
// warning) and at 1 MS/s.
//
// The record is packed once per rate into a file in memory, as a registration leaves it.
// Each iteration runs the whole analysis as the window's Calc does: one unpacking of the
// pressure, crank and synchronisation channels, then every step. The reference is that
// unpacking alone followed by one pass reading every value, so `vs_unpack` is the cost of
// the steps over merely bringing the samples in. `x_realtime` is the record's 60 s over
// the analysis' time; the requirement is at least 100 at 500 kS/s. `after_grid` times the
// steps that follow the degree grid alone, on the cycles of one analysis at 500 kS/s.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "bench/RatioReporter.h"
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

const Record& TheRecord(double rate) {
    static std::map<double, Record> records;
    auto it = records.find(rate);
    if (it != records.end()) return it->second;
    Record& r = records[rate];
    vx::SimUnitConfig unit;
    unit.Engine.Channels[0] = "pressure";
    unit.Engine.Channels[1] = "vacuum";
    unit.Engine.Channels[2] = "crank";
    unit.Engine.Profile = vx::EngineProfile::Cycle;
    std::string error;
    if (!vx::MakeEngineRecord(unit, rate, kSeconds, *r.Sim, error)) {
        std::fprintf(stderr, "record at %g Hz: %s\n", rate, error.c_str());
        return r;
    }
    vx::TOscSnapshot& s = r.Snap;
    s.Source = r.Sim->Source();
    s.Header = s.Source.Header;
    s.SignalMode = vx::kSnapModeRecorder;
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
    return r;
}

double Rate(const benchmark::State& state) {
    return static_cast<double>(state.range(0));
}

void BM_Unpack(benchmark::State& state) {
    const Record& r = TheRecord(Rate(state));
    if (!r.Ok) {
        state.SkipWithError("no record");
        return;
    }
    vx::TUnpackPrm prm;
    prm.First = 0;
    prm.End = r.Snap.Header.Samples;
    prm.Wanted[0] = prm.Wanted[2] = prm.Wanted[vx::kSyncChannel] = 1;
    prm.SyncAsBytes = 1;
    prm.Slope[0] = r.Snap.Sensors[0].Slope;
    prm.SensorOffset[0] = r.Snap.Sensors[0].Offset;
    for (auto _ : state) {
        vx::TUnpackResult res;
        if (!vx::Unpack(r.Snap.Source, prm, res)) {
            state.SkipWithError("unpack failed");
            return;
        }
        double sum = 0;
        for (double x : res.Values[0]) sum += x;
        for (double x : res.Values[2]) sum += x;
        for (std::uint8_t b : res.SyncBytes) sum += b;
        benchmark::DoNotOptimize(sum);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Pressure(benchmark::State& state) {
    const Record& r = TheRecord(Rate(state));
    if (!r.Ok) {
        state.SkipWithError("no record");
        return;
    }
    vx::TCpxResults res;
    vx::TResultList list;
    vx::TCpxRun run;
    for (auto _ : state) {
        const bool valid = vx::CpxCalc(r.Snap, r.Set, res, list, run);
        benchmark::DoNotOptimize(valid);
    }
    state.counters["cycles"] = res.CycleCount;
    state.counters["teeth_per_rev"] = run.TeethPerRev;
    state.counters["marks"] = static_cast<double>(run.Marks.size());
    state.counters["x_realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// The steps after the degree grid alone (ratio and losses, rebuilt tops, averages, valve
// events, load maps, result lines) over the cycles of one analysis: what they add to it.
void BM_AfterGrid(benchmark::State& state) {
    const Record& r = TheRecord(Rate(state));
    if (!r.Ok) {
        state.SkipWithError("no record");
        return;
    }
    vx::TCpxResults res;
    vx::TResultList list;
    vx::TCpxRun run;
    if (!vx::CpxCalc(r.Snap, r.Set, res, list, run)) {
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

}  // namespace

int main(int argc, char** argv) {
    for (const std::int64_t rate : {500000, 1000000}) {
        benchmark::RegisterBenchmark("unpack", BM_Unpack)
            ->Arg(rate)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark("pressure", BM_Pressure)
            ->Arg(rate)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("after_grid", BM_AfterGrid)
        ->Arg(500000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("unpack", "pressure", "vs_unpack");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("rate", 1, "milliseconds per analysis of 60 s, best of repetitions");
    for (const auto& [rate, ms] : reporter.subject)
        if (ms > 0)
            std::printf("pressure at %ld S/s: %.1f x real time (required >= 100 at 500 kS/s)\n",
                        static_cast<long>(rate), kSeconds / (ms / 1e3));
    benchmark::Shutdown();
    return 0;
}
