// The secondary-ignition window's Calc on a record of 10^8 samples (100 s of a 4-cylinder
// engine at 800 rpm at 1 MS/s): the window, offscreen, runs the record on the worker pool
// behind its progress dialog while the GUI thread moves the dialog and then shows the result;
// a 1 ms timer on the GUI thread measures the longest gap between two of its events
// (required: at most 100 ms). The reference `engine` is the same whole-record analysis called directly,
// without a window (what the window's run must at least cost); `window` is the click on
// Calc until the result is shown (frames drawn, statistics filled).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "GuiGapMeter.h"
#include "RatioReporter.h"
#include "SecondaryBenchRecord.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/secondary/SecWindow.h"
#include "analyses/secondary/SecondaryUnit.h"
#include "app/Broadcast.h"
#include "app/MainConfig.h"
#include "tests/analyses/FakeHost.h"

namespace {

using namespace vx;

constexpr std::int64_t kRate = 1'000'000;

double gWorstGapMs = 0;  // over every window run

TOscSnapshot Snapshot() {
    const bench::TSecBenchRecord& r = bench::SecBenchRecord(kRate);
    TOscSnapshot s;
    s.Source = r.Source;
    s.Header = r.Source.Header;
    s.SignalMode = kSnapModeRecorder;
    s.DataMax = static_cast<double>(s.Header.Samples) / s.Header.Rate;
    s.ViewMax = s.DataMax;
    s.ChannelOn[0] = true;
    s.SyncOn = true;
    s.Captions = {"Канал 1", "Канал 2", "Канал 3", "Канал 4", "Канал 5",
                  "Канал 6", "Канал 7", "Канал 8", "Синхр."};
    return s;
}

void BM_Engine(benchmark::State& state) {
    const TOscSnapshot snap = Snapshot();
    for (auto _ : state) {
        TResultList list;
        TSecAnalysis a(list);
        TSecEngine& e = a.Engine();
        e.Input.Snapshot = snap;
        e.Input.Settings.NegChannel = e.Input.Settings.PosChannel = 0;
        e.Input.NegAxisMin = -20;
        e.Input.NegAxisMax = 20;
        e.Input.RateKnob = snap.Header.Rate;
        e.CalcClick(false, false);
        if (!e.HasResults) state.SkipWithError("the analysis found no result");
        benchmark::DoNotOptimize(e.Prm.Results.FrameCount);
    }
}

void BM_Window(benchmark::State& state) {
    const TOscSnapshot snap = Snapshot();
    TMainConfig config;
    config.ProgramFolder = "/nonexistent-vx-folder/";
    config.OpenMainIni();
    TSecondaryUnit unit(config);
    unit.RecordedData = [] { return true; };
    unit.Notify(ncode::FileRead);
    test::TFakeHost host;
    host.Hooks.Snapshot = [&snap](TOscSnapshot& s) {
        s = snap;
        return true;
    };
    TfmSec w(unit, host);
    w.resize(1300, 750);
    w.show();
    QApplication::processEvents();
    w.cbChNegative->setCurrentIndex(0);

    bench::TGuiGapMeter meter;
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer run;
        run.start();
        meter.Start();
        // The first pulse starts the count: the click itself comes from an event; the run
        // ends on the worker pool.
        bool clicked = false;
        QTimer::singleShot(0, &w, [&w, &clicked] {
            w.CalcClick(false);
            clicked = true;
        });
        while (!clicked || w.Calculating()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();  // the result's first paint
        meter.Stop();
        state.SetIterationTime(static_cast<double>(run.nsecsElapsed()) * 1e-9);
        if (!w.HasResults()) state.SkipWithError("the window's analysis found no result");
        worstMs = std::max(worstMs, meter.GapMs());
        if (std::getenv("VX_BENCH_GAP") != nullptr)
            std::fprintf(stderr, "gap %.1f ms ending %.1f ms into a run of %.1f ms\n", meter.GapMs(),
                         meter.GapEndMs(), run.nsecsElapsed() * 1e-6);
    }
    state.counters["gap_ms"] = worstMs;
    gWorstGapMs = std::max(gWorstGapMs, worstMs);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::SecBenchRecord(kRate);  // packed before anything is timed
    benchmark::RegisterBenchmark("engine", BM_Engine)
        ->Arg(bench::kSecBenchSamples)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    benchmark::RegisterBenchmark("window", BM_Window)
        ->Arg(bench::kSecBenchSamples)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("engine", "window", "vs_engine");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("samples", 1, "milliseconds per Calc, best of repetitions");
    std::printf("longest gap between GUI events during Calc: %.1f ms (required <= 100)\n",
                gWorstGapMs);
    benchmark::Shutdown();
    return 0;
}
