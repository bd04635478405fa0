// The spectrum window at interactive rates, each against the engine's recompute of the
// same 2^20-sample window in the same run (the reference):
//   selection_to_paint  a selection move on a 2^20 window with the spectrogram page shown,
//                       from the broadcast to the painted window (the draw timer's delay
//                       left out: it runs on a manual clock; the run on the worker and
//                       its end in the GUI thread in); wanted: <= 100 ms;
//   redraw_fft          the spectrum chart (2^19 points) painted again; wanted <= 20 ms;
//   redraw_src          the source chart (2^20 points) painted again; wanted <= 20 ms.
// The window is the program's (offscreen), the charts paint as they would on a screen.
// Times are wall-clock, best and median of three repetitions; the ratios and verdicts are
// printed at the end.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTabWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "analyses/spectrum/SpaViews.h"
#include "analyses/spectrum/SpaWindow.h"
#include "app/Broadcast.h"
#include "app/MainConfig.h"
#include "bench/RatioReporter.h"
#include "charts/pack/Chart.h"
#include "platform/IniFile.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/common/FakeHost.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/Timers.h"

namespace {

using namespace vx;

constexpr int kN = 1 << 20;

// A recorder record of the simulated unit with the tones on channel 7, a little more than
// 2^20 samples at 10 kHz, so that a selection can move inside it.
struct TRecord {
    TSimRecord record;
    TOscSnapshot snap;
    bool ok = false;
    TRecord() {
        SimUnitConfig unit;
        unit.Engine.Channels[6] = "tones";
        std::string error;
        ok = MakeEngineRecord(unit, 10000, 1.25 * kN / 10000.0, record, error);
        if (!ok) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        snap.Source = record.Source();
        snap.Header = snap.Source.Header;
        snap.SignalMode = TSignalMode::Recorder;
        snap.DataMax = snap.Header.Samples / snap.Header.Rate;
        snap.ViewMax = snap.DataMax;
        for (std::size_t ch = 0; ch < 8; ++ch) snap.ChannelOn[ch] = snap.Header.ChannelOn[ch] != 0;
        snap.ActiveChannel = 6;
        snap.SelectionActive = true;
        snap.SelectionStart = 0;
        snap.SelectionEnd = kN / 10000.0;
    }
};

TRecord& Record() {
    static TRecord r;
    return r;
}

// Until the window's run has ended and its result is applied.
void Settle(const TfmSpa& w) {
    while (w.Calculating()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The window over the record, shown, with its selection source.
struct TView {
    TMainConfig config;
    TSpaUnit unit{config};
    TManualTimers timers;
    test::TFakeHost host;
    std::unique_ptr<TfmSpa> w;
    TView() {
        host.Hooks.Snapshot = [](TOscSnapshot& s) {
            s = Record().snap;
            return true;
        };
        host.Hooks.OscView = [] {
            return std::optional<TOscView>(test::OscViewOf(Record().snap, true, 0.001));
        };
        host.TimerService = &timers;
        w = std::make_unique<TfmSpa>(unit, host);
        w->resize(1600, 1000);
        w->show();
        QApplication::processEvents();
        // Settings from an empty ini: the window counts as loaded and runs.
        IniFile ini;
        unit.LoadSettings(&ini);
        w->btSelect->Click();
        Settle(*w);
    }
};

void BM_Recompute(benchmark::State& state) {
    TRecord& r = Record();
    TSpaEngine e;
    TSpaCurve curve;
    TSpaSettings settings;
    settings.Source = TSpaSourceKind::Selection;
    // One run before the timing: the engine's arrays are taken and first written there,
    // as the window's engine has them from its earlier runs.
    if (e.Calculate(r.snap, {}, settings, curve) != TSpaRunResult::Done) {
        state.SkipWithError("the run failed");
        return;
    }
    for (auto _ : state) {
        e.ClearRequest();
        if (e.Calculate(r.snap, {}, settings, curve) != TSpaRunResult::Done || e.Window.N != kN) {
            state.SkipWithError("the run failed");
            return;
        }
        benchmark::DoNotOptimize(e.FftY.data());
    }
}

void BM_SelectionToPaint(benchmark::State& state) {
    TView v;
    v.w->pcFft->setCurrentWidget(v.w->tsSgm);
    QApplication::processEvents();
    const double step = 1.0 / 10000 * 64;
    int k = 0;
    for (auto _ : state) {
        // The window moves by 64 samples each time: always a new request.
        TOscSnapshot& s = Record().snap;
        s.SelectionStart = (k % 2) * step;
        s.SelectionEnd = s.SelectionStart + kN / 10000.0;
        ++k;
        v.unit.Notify(ncode::SelectionChanged);
        v.timers.Advance(kSpaDrawDelayMs);
        Settle(*v.w);
        v.w->repaint();
        if (v.w->Engine().Sgm.Empty()) {
            state.SkipWithError("no spectrogram");
            return;
        }
    }
}

void Redraw(benchmark::State& state, bool fft) {
    TView v;
    v.unit.Notify(ncode::ViewRebuild);
    Settle(*v.w);
    TChart* chart = fft ? v.w->chFft : v.w->chSrc;
    QApplication::processEvents();
    if ((fft ? v.w->Engine().FftX.size() : v.w->Engine().SrcX.size()) < kN / 2) {
        state.SkipWithError("no data");
        return;
    }
    for (auto _ : state) {
        chart->Invalidate();
        chart->repaint();
    }
    state.counters["points"] = fft ? static_cast<double>(v.w->Engine().FftX.size())
                                   : static_cast<double>(v.w->Engine().SrcX.size());
}
void BM_RedrawFft(benchmark::State& state) {
    Redraw(state, true);
}
void BM_RedrawSrc(benchmark::State& state) {
    Redraw(state, false);
}

// Best wall-clock time per benchmark, then each subject over the recompute.
}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (!Record().ok) return 1;
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("recompute", BM_Recompute)
        ->Unit(ms)
        ->UseRealTime()
        ->Repetitions(3);
    benchmark::RegisterBenchmark("selection_to_paint", BM_SelectionToPaint)
        ->Unit(ms)
        ->UseRealTime()
        ->Repetitions(3);
    benchmark::RegisterBenchmark("redraw_fft", BM_RedrawFft)
        ->Unit(ms)
        ->UseRealTime()
        ->Repetitions(3);
    benchmark::RegisterBenchmark("redraw_src", BM_RedrawSrc)
        ->Unit(ms)
        ->UseRealTime()
        ->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::NamedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ref = reporter.Best("recompute");
    const std::pair<const char*, double> subjects[] = {
        {"selection_to_paint", 100}, {"redraw_fft", 20}, {"redraw_src", 20}};
    std::printf("\n%20s %10s %10s %10s %8s\n", "subject", "ms", "median", "recompute", "ratio");
    for (const auto& [name, limit] : subjects)
        if (!std::isnan(reporter.Best(name)))
            std::printf("%20s %10.3f %10.3f %10.3f %8.2f\n", name, reporter.Best(name),
                        reporter.Median(name), ref, reporter.Best(name) / ref);
    std::printf("(wall-clock, best and median of the repetitions; the ratio of the best)\n");
    bool met = true;
    for (const auto& [name, limit] : subjects)
        if (!std::isnan(reporter.Best(name)))
            met = vx::bench::PrintVerdict((std::string(name) + ", best").c_str(),
                                          reporter.Best(name), "ms", limit) &&
                  met;
    benchmark::Shutdown();
    return met ? 0 : 1;
}
