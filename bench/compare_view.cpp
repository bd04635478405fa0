// The cylinder-comparison window's views, offscreen: a frame change of a 12-cylinder cycle
// at 1 MS/s (the cycle unpacked from the record, the parade and the twelve strips filled,
// the chart drawn; required: at most 20 ms) against the bare unpack of the same samples,
// and the ruler's autotune over 10^6 points against one plain pass over them.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "CompareRecordBench.h"
#include "RatioReporter.h"
#include "analyses/cylinder/compare/CmpAutotune.h"
#include "analyses/cylinder/compare/CmpUnit.h"
#include "analyses/cylinder/compare/CmpViews.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "app/BackgroundWork.h"
#include "app/MainConfig.h"
#include "charts/pack/Chart.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/samples/Unpack.h"
#include "sim/CompareRecord.h"
#include "tests/analyses/common/FakeHost.h"
#include "toolkit/FramedComboBox.h"

namespace {

using namespace vx;

constexpr double kRate = 1e6;
constexpr double kSeconds = 3;
// The window takes its cylinder count from this text, so it must name twelve cylinders, as
// Record() does; both frame benchmarks skip themselves when the result's N is not 12.
constexpr const char* kOrder = "1-7-5-11-3-9-6-12-2-8-4-10";

using TRecord = vx::bench::TCompareRecord;

// The record is packed at the first call and kept until the process ends. The window's snapshot
// hook and BM_Unpack both take it from here, so the sample ranges of the window's result also
// index the source that BM_Unpack reads.
const TRecord& Record() {
    static const std::unique_ptr<TRecord> r = [] {
        CmpEngine e;
        e.Cylinders = 12;
        IntakeVacuum v;
        v.Cylinders = 12;
        return vx::bench::PackCompareIntake(e, v, kRate, kSeconds);
    }();
    return *r;
}

// The window after a Calc of the twelve cylinders, shown offscreen.
struct TWindow {
    // The order of the members matters: Unit is built from Config, and W from Unit and Host.
    // Destruction runs in reverse, so the window goes first.
    TMainConfig Config;
    std::unique_ptr<TCylinderCompareUnit> Unit;
    test::TFakeHost Host;
    std::unique_ptr<TfmCmp> W;
    TWindow() {
        Config.ProgramFolder = "/nonexistent-vx-folder/";
        Config.OpenMainIni();
        Unit = std::make_unique<TCylinderCompareUnit>(Config);
        Host.Hooks.Snapshot = [](TOscSnapshot& s) {
            s = Record().Snap;
            return true;
        };
        // Messages go to stderr and count as acknowledged, and questions are answered with yes, so
        // Calc runs with nobody at the screen.
        Host.Hooks.ShowMessage = [](bool, const std::string& text) {
            std::fprintf(stderr, "%s\n", text.c_str());
            return true;
        };
        Host.Hooks.AskQuestion = [](bool, const std::string&) { return std::optional<bool>(true); };
        W = std::make_unique<TfmCmp>(*Unit, Host);
        W->resize(1200, 700);
        W->show();
        W->cbCylinderOrder->setEditText(kOrder);
        // The result may arrive after CalcClick returns, so the constructor pumps events until the
        // callback sets the flag. If OnCalcDone were not called, this wait would not end.
        bool done = false;
        W->OnCalcDone = [&done] { done = true; };
        W->CalcClick();
        while (!done) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The callback refers to the local flag, which dies with the constructor.
        W->OnCalcDone = nullptr;
        QApplication::processEvents();
    }
    // The destructor's body runs before the members are destroyed, so background work ends while
    // the window, host, unit and configuration still exist.
    ~TWindow() { WaitForBackgroundWork(); }
};

// Made at first use and dropped before the application object goes (a window that
// outlived it would crash the exit and lose the tables still in the output's buffer).
std::unique_ptr<TWindow> theWindow;

// Widgets need a living QApplication, hence the creation on demand. The benchmarks call this ahead
// of their loops, which keeps the window's construction and its Calc out of the measured time.
TWindow& Window() {
    if (!theWindow) theWindow = std::make_unique<TWindow>();
    return *theWindow;
}

void BM_Unpack(benchmark::State& state) {
    TWindow& w = Window();
    const CmpResult& r = w.W->Result();
    if (!r.Valid || r.N != 12) {
        state.SkipWithError("no 12-cylinder result");
        return;
    }
    const TRecord& rec = Record();
    int frame = 1;
    for (auto _ : state) {
        const auto range = CmpCycleSamples(r, frame, rec.Snap.Header.Samples);
        TUnpackPrm u;
        // The range is half-open: First is included, End is not, so a full unpack yields End -
        // First values.
        u.First = range->First;
        u.End = range->End;
        u.Wanted[0] = 1;
        u.Slope = r.Slope;
        u.SensorOffset = r.Offset;
        TUnpackResult d;
        if (!Unpack(rec.Snap.Source, u, d) || d.Count != range->End - range->First)
            state.SkipWithError("the cycle did not unpack");
        benchmark::DoNotOptimize(d.Values[0].data());
        // Frames count from 1 and wrap after the last: with 3 cycles the sequence is 1, 2, 3, 1.
        frame = frame % static_cast<int>(r.Cycles.size()) + 1;
    }
    // The counter gives the length of cycle 1 alone, not a mean over the cycles visited.
    state.counters["samples"] =
        static_cast<double>(CmpCycleSamples(r, 1, rec.Snap.Header.Samples)->End -
                            CmpCycleSamples(r, 1, rec.Snap.Header.Samples)->First);
}

void BM_Frame(benchmark::State& state) {
    TWindow& w = Window();
    const CmpResult& r = w.W->Result();
    if (!r.Valid || r.N != 12) {
        state.SkipWithError("no 12-cylinder result");
        return;
    }
    const int count = static_cast<int>(r.Cycles.size());
    int frame = 1;
    for (auto _ : state) {
        // Advancing before the first use makes frame 2 the first one shown, so with more than one
        // cycle each iteration really changes the frame.
        frame = frame % count + 1;
        w.W->cscbMain->SetFrameCurrent(frame);
        w.W->ShowCycleFrame();
        // repaint() draws at once; update() would only queue the painting, leaving it outside the
        // measured iteration.
        w.W->chMain->repaint();
    }
}

// The statistics panels' step of a frame change is measured with the panels.

// An intake-vacuum-like signal of four events a cycle over 10^6 points.
struct TSignal {
    std::vector<double> X, Y;
};

const TSignal& Signal() {
    static const TSignal s = [] {
        TSignal v;
        const std::size_t n = 1000000;
        v.X.resize(n);
        v.Y.resize(n);
        for (std::size_t j = 0; j < n; ++j) {
            // X runs from 0 to just below 1, so the main sine makes five periods; j = 50000 gives
            // X = 0.05 and a sine of 1. The ripple of 0.01 repeats about every 17 points.
            v.X[j] = static_cast<double>(j) / static_cast<double>(n);
            v.Y[j] = std::sin(2 * std::numbers::pi * 5 * v.X[j]) +
                     0.01 * std::sin(0.37 * static_cast<double>(j));
        }
        return v;
    }();
    return s;
}

// The argument is not read: the rows 0 and 1 do the same work, and each serves as reference for
// the autotune row with the same argument.
void BM_Pass(benchmark::State& state) {
    const TSignal& s = Signal();
    for (auto _ : state) {
        double m = -1e300;
        for (double y : s.Y) m = std::max(m, y);
        benchmark::DoNotOptimize(m);
    }
}

void BM_Autotune(benchmark::State& state) {
    const TSignal& s = Signal();
    TCmpAutotuneInput in;
    in.X = s.X;
    in.Y = s.Y;
    in.SigMin = -1;
    in.SigMax = 2;
    in.N = 4;
    in.Order = {1, 3, 4, 2};
    // Argument 0 runs without points, argument 1 with them. The input is filled once, ahead of the
    // timed loop.
    in.Points = state.range(0) != 0;
    for (auto _ : state) {
        const TCmpAutotuneResult r = RulerAutotuneDR(in);
        if (!r.Ok) state.SkipWithError(r.Error.c_str());
        benchmark::DoNotOptimize(r.Sections.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while QApplication is constructed, so it has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Neither "unpack" nor "frame" reads the 12; it labels their rows and is the key under which
    // the verdict below finds the frame time.
    benchmark::RegisterBenchmark("unpack", BM_Unpack)
        ->Arg(12)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(3);
    benchmark::RegisterBenchmark("frame", BM_Frame)
        ->Arg(12)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(3);
    benchmark::RegisterBenchmark("pass", BM_Pass)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("autotune", BM_Autotune)
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter frames("unpack", "frame", "vs_unpack");
    vx::bench::RatioReporter tunes("pass", "autotune", "vs_pass");
    // Each pair with its own reporter.
    benchmark::RunSpecifiedBenchmarks(&frames, "^(unpack|frame)/");
    // A pattern passed here takes the place of --benchmark_filter, so that option does not narrow
    // either run.
    benchmark::RunSpecifiedBenchmarks(&tunes, "^(pass|autotune)/");
    frames.PrintTable("cylinders", 1, "milliseconds per frame change (required <= 20)");
    tunes.PrintTable("points", 1,
                     "milliseconds per autotune over 10^6 points (arg 1: with points)");
    // Without a row for 12 the requirement counts as missed and the exit code is 1. The autotune
    // times are only printed and do not affect it.
    const auto frame = frames.subject.find(12);
    const bool met = frame != frames.subject.end() &&
                     vx::bench::PrintVerdict("frame change of a 12-cylinder cycle at 1 MS/s, best",
                                             frame->second, "ms", 20);
    theWindow.reset();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
