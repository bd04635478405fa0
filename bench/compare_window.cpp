// The cylinder-comparison window's Calc on a record of 10^8 samples (100 s of the intake
// vacuum at 1 MS/s): the window, offscreen, runs the analysis on the worker pool with its
// progress dialog while the GUI thread goes on; a 1 ms timer on the GUI thread measures
// the longest gap between two of its events (required: at most 100 ms). The reference
// `engine` is the same analysis called directly on this thread as the window's worker
// calls it (no memory kept from the run before, a progress sink polled on the steady clock,
// the view steps collected): what the window's run must at least cost. `window` is the
// click on Calc until the result is shown. Both wall clock; exits 1 when the gap is missed.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CompareRecordBench.h"
#include "GuiGapMeter.h"
#include "RatioReporter.h"
#include "analyses/cylinder/compare/CmpUnit.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "analyses/cylinder/compare/engine/CmpCalc.h"
#include "app/BackgroundWork.h"
#include "app/MainConfig.h"
#include "sim/CompareRecord.h"
#include "tests/analyses/common/FakeHost.h"

namespace {

using namespace vx;

constexpr double kRate = 1e6;
constexpr double kSeconds = 100;
constexpr long kSamples = static_cast<long>(kRate * kSeconds);

double gWorstGapMs = 0;  // over every window run

using TRecord = vx::bench::TCompareRecord;

// Generated once.
const TRecord& Record() {
    static const std::unique_ptr<TRecord> r =
        vx::bench::PackCompareIntake(CmpEngine{}, IntakeVacuum{}, kRate, kSeconds);
    return *r;
}

// The window's designed control panel: the intake vacuum on channel 1, "1-3-4-2".
TCmpSettings Designed() {
    TCmpSettings set;
    set.SignalType = 1;
    set.SignalChannel = 0;
    return set;
}

void BM_Engine(benchmark::State& state) {
    const TRecord& r = Record();
    for (auto _ : state) {
        TProgressSink sink([](std::int64_t, std::int64_t) { return false; }, SteadyMilliseconds);
        TCmpSettings set = Designed();
        set.WholeRecord = set.GoOnUnidentified = true;
        const TCmpCalcRun run = RunCmp(r.Snap, set, sink);
        if (!run.Result.Valid) state.SkipWithError("the analysis found no result");
        benchmark::DoNotOptimize(run.Result.Valid);
    }
}

void BM_Window(benchmark::State& state) {
    const TRecord& r = Record();
    TMainConfig config;
    config.ProgramFolder = "/nonexistent-vx-folder/";
    config.OpenMainIni();
    TCylinderCompareUnit unit(config);
    test::TFakeHost host;
    host.Hooks.Snapshot = [&r](TOscSnapshot& s) {
        s = r.Snap;
        return true;
    };
    host.Hooks.ShowMessage = [](bool, const std::string&) { return true; };
    host.Hooks.AskQuestion = [](bool, const std::string&) { return std::optional<bool>(true); };
    TfmCmp w(unit, host);
    w.resize(1200, 700);
    w.show();
    QApplication::processEvents();
    bool done = false;
    w.OnCalcDone = [&done] { done = true; };

    bench::TGuiGapMeter meter;
    double worstMs = 0;
    for (auto _ : state) {
        done = false;
        QElapsedTimer run;
        run.start();
        meter.Start();
        w.CalcClick();
        while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        meter.Stop();
        state.SetIterationTime(static_cast<double>(run.nsecsElapsed()) * 1e-9);
        if (!w.HasResults()) state.SkipWithError("the window's analysis found no result");
        worstMs = std::max(worstMs, meter.GapMs());
        if (std::getenv("VX_BENCH_GAP") != nullptr)
            std::fprintf(stderr, "gap %.1f ms ending %.1f ms into a run of %.1f ms\n",
                         meter.GapMs(), meter.GapEndMs(), run.nsecsElapsed() * 1e-6);
    }
    state.counters["gap_ms"] = worstMs;
    gWorstGapMs = std::max(gWorstGapMs, worstMs);
    WaitForBackgroundWork();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("engine", BM_Engine)
        ->Arg(kSamples)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("window", BM_Window)
        ->Arg(kSamples)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("engine", "window", "vs_engine");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("samples", 1, "milliseconds per Calc, best of repetitions");
    const bool met = gWorstGapMs <= 100;
    std::printf("longest gap between GUI events during Calc: %.1f ms (required <= 100): %s\n",
                gWorstGapMs, met ? "met" : "MISSED");
    benchmark::Shutdown();
    return met ? 0 : 1;
}
