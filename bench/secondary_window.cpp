// The secondary-ignition window, offscreen, 1300 x 750, on a record of 10^8 samples (100 s of
// a 4-cylinder engine at 800 rpm at 1 MS/s):
// - Calc on the record: the window runs it on the worker pool behind its progress dialog while
//   the GUI thread moves the dialog and then shows the result; a 1 ms timer on the GUI thread
//   measures the longest gap between two of its events (required: at most 100 ms). The
//   reference `engine` is the same whole-record analysis called directly, without a window
//   (what the window's run must at least cost); `window` is the click on Calc until the
//   result is shown (frames drawn, statistics filled).
// - Live diagnosis: the record grows by one engine cycle a step, as the oscilloscope reports
//   new recorder data; `live` is the report until the window has painted the new frame (the
//   live step, the main chart and the statistics side taking it, the paint), with 400 to 660
//   frames already shown (required: at most 16 ms). The reference `repaint` paints the same
//   window again without a new frame (what showing any frame must at least cost).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "GuiGapMeter.h"
#include "RatioReporter.h"
#include "SecondaryBenchRecord.h"
#include "analyses/common/ReplaySource.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecStatSide.h"
#include "analyses/secondary/SecWindow.h"
#include "analyses/secondary/SecondaryUnit.h"
#include "app/Broadcast.h"
#include "app/MainConfig.h"
#include "charts/pack/Chart.h"
#include "tests/analyses/common/FakeHost.h"
#include "toolkit/Keys.h"

namespace {

using namespace vx;

constexpr std::int64_t kRate = 1'000'000;

double gWorstGapMs = 0;  // over every window run

TOscSnapshot Snapshot() {
    const bench::TSecBenchRecord& r = bench::SecBenchRecord(kRate);
    TOscSnapshot s;
    s.Source = r.Source;
    s.Header = r.Source.Header;
    s.SignalMode = TSignalMode::Recorder;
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
        TProgressSink none;
        a.Run(e.Input, none);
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
        while (!clicked || w.Calculating())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QApplication::processEvents();  // the result's first paint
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
}

// ---------------------------------------------------------------------------------------
// Live diagnosis

constexpr std::int64_t kCycle = 150'000;      // one engine cycle: 4 cylinders at 800 rpm
constexpr std::int64_t kWarmUp = 60'000'000;  // 400 frames shown before the first step
constexpr int kLiveSteps = 30;                // a repetition's steps

// Counts the paints of a widget.
class TPaintCount : public QObject {
public:
    int Count = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Count;
        return QObject::eventFilter(o, e);
    }
};

// The window in a live diagnosis of the bench record, fed as the oscilloscope feeds it.
struct TLiveWindow {
    TMainConfig Config;
    std::unique_ptr<TSecondaryUnit> Unit;
    test::TFakeHost Host;
    std::unique_ptr<TfmSec> W;
    TReplaySource Replay{bench::SecBenchRecord(kRate).Source};
    TOscSnapshot Snap;
    bool Running = false;
    std::int64_t Fed = 0;
    TPaintCount Paints;

    TLiveWindow() {
        Config.ProgramFolder = "/nonexistent-vx-folder/";
        Config.OpenMainIni();
        Unit = std::make_unique<TSecondaryUnit>(Config);
        Unit->RecordedData = [] { return false; };
        Unit->Notify(ncode::FileRead);
        const TAdcPrm own = Replay.Record().Header;
        Snap = Snapshot();
        Snap.Source = {};
        Snap.Header = own;
        Snap.Header.Samples = 0;
        Host.Hooks.Snapshot = [this](TOscSnapshot& s) {
            s = Snap;
            return true;
        };
        Host.Hooks.OwnHeader = [own] { return std::optional<TAdcPrm>(own); };
        Host.Hooks.StartRegistration = [this] { Running = true; };
        Host.Hooks.StopRegistration = [this] { Running = false; };
        Host.Hooks.RegRunning = [this] { return Running; };
        W = std::make_unique<TfmSec>(*Unit, Host);
        W->resize(1300, 750);
        W->show();
        QApplication::processEvents();
        W->cbChNegative->setCurrentIndex(0);
        int f9 = VK_F1 + 8;
        W->KeyDown(f9, ssCtrl);  // Ctrl+F9: a new recording with the live diagnosis
        W->MainChart()->chMain->installEventFilter(&Paints);
        while (Fed < kWarmUp) Feed(1'000'000);
        QApplication::processEvents();
    }
    bool Live() const { return W->Analysis().Engine().LiveCalc != 0; }
    std::int64_t Frames() const { return W->Analysis().Engine().Prm.Results.FrameCount; }
    // The recorder's data grown by n samples, reported to the window.
    void Feed(std::int64_t n) {
        Fed = std::min(Fed + n, Replay.TotalSamples());
        Snap.Source = Replay.Grown(Fed);
        Snap.Header = Snap.Source.Header;
        Snap.SignalMode = TSignalMode::Recorder;
        Unit->Notify(ncode::SignalChanged);
    }
    // Events until the main chart has painted; false when it did not within a second.
    bool UntilPainted() {
        const int before = Paints.Count;
        QElapsedTimer t;
        t.start();
        while (Paints.Count == before && t.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        return Paints.Count != before;
    }
};

std::unique_ptr<TLiveWindow> gLive;  // dropped before the application

TLiveWindow& LiveWindow() {
    if (!gLive) gLive = std::make_unique<TLiveWindow>();
    return *gLive;
}

void BM_Live(benchmark::State& state) {
    TLiveWindow& v = LiveWindow();
    if (!v.Live() || v.Frames() == 0) {
        state.SkipWithError("the live diagnosis shows no frame");
        return;
    }
    double worstMs = 0;
    for (auto _ : state) {
        // A step that completes no frame is fed on untimed.
        QElapsedTimer t;
        std::int64_t frames = 0;
        int tries = 0;
        do {
            QApplication::processEvents();
            frames = v.Frames();
            t.start();
            v.Feed(kCycle);
        } while (v.Frames() == frames && ++tries < 4);
        const bool painted = v.Frames() != frames && v.UntilPainted();
        const double seconds = static_cast<double>(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        worstMs = std::max(worstMs, seconds * 1e3);
        if (!painted) state.SkipWithError("no new frame painted");
    }
    state.counters["frames"] = static_cast<double>(v.Frames());
    state.counters["worst_ms"] = worstMs;
}

void BM_Repaint(benchmark::State& state) {
    TLiveWindow& v = LiveWindow();
    TSecMainChart& chart = *v.W->MainChart();
    TSecStatSide& side = *v.W->StatSide();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        chart.chMain->Invalidate();
        for (int p = 0; p < kSecStatPanels; ++p) {
            side.LineChart(p)->Invalidate();
            side.BarChart(p)->Invalidate();
        }
        const bool painted = v.UntilPainted();
        state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) * 1e-9);
        if (!painted) state.SkipWithError("not painted");
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::SecBenchRecord(kRate);  // packed before anything is timed
    const auto add = [](const char* name, void (*fn)(benchmark::State&), long arg, int iterations) {
        auto* b = benchmark::RegisterBenchmark(name, fn)
                      ->Arg(arg)
                      ->Unit(benchmark::kMillisecond)
                      ->Iterations(iterations)
                      ->Repetitions(3);
        if (fn == BM_Engine)
            b->UseRealTime();
        else
            b->UseManualTime();
    };
    add("engine", BM_Engine, bench::kSecBenchSamples, 1);
    add("window", BM_Window, bench::kSecBenchSamples, 1);
    add("repaint", BM_Repaint, kLiveSteps, kLiveSteps);
    add("live", BM_Live, kLiveSteps, kLiveSteps);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bool met = true;
    // Each pair runs with a reporter of its own; --benchmark_filter picks the pairs by
    // naming them (e.g. "live" or "repaint|live").
    const std::string filter = benchmark::GetBenchmarkFilter();
    const auto wanted = [&filter](std::string_view name) {
        name.remove_suffix(1);  // the trailing '/'
        return filter.empty() || filter == "." || filter == "all" ||
               filter.find(name) != std::string::npos;
    };
    vx::bench::RatioReporter calc("engine", "window", "vs_engine");
    if (wanted("engine/") || wanted("window/"))
        benchmark::RunSpecifiedBenchmarks(&calc, "^(engine|window)/");
    calc.PrintTable("samples", 1, "milliseconds per Calc, best and median of repetitions");
    if (!calc.subject.empty())
        met = vx::bench::PrintVerdict("longest gap between GUI events during Calc", gWorstGapMs,
                                      "ms", 100) &&
              met;

    vx::bench::RatioReporter live("repaint", "live", "vs_repaint");
    if (wanted("repaint/") || wanted("live/"))
        benchmark::RunSpecifiedBenchmarks(&live, "^(repaint|live)/");
    live.PrintTable(
        "steps", 2,
        "milliseconds per step, mean of a repetition's steps; best and median of repetitions");
    const auto step = live.subject.find(kLiveSteps);
    if (step != live.subject.end()) {
        met =
            vx::bench::PrintVerdict("new frame to its paint, best", step->second, "ms", 16) && met;
        std::printf("new frame to its paint, median: %.2f ms\n", live.SubjectMedian(kLiveSteps));
    }
    gLive.reset();  // the window goes before the application
    benchmark::Shutdown();
    return met ? 0 : 1;
}
