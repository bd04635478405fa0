// The comparison window's two statistics panels, offscreen, the charts drawing into their
// images as on a screen: a result of 10^4 cycles x 12 cylinders shown from its model (bars,
// 12 lines and the speed per panel, the line charts' range, the Y ranges) and both panels'
// bar and line charts drawn again (`fill`; required: 30 ms). The reference `repaint` is
// the bare redraw of the same four charts without any update.
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <memory>

#include "RatioReporter.h"
#include "analyses/cylinder/compare/CmpStatSide.h"
#include "analyses/cylinder/compare/engine/CmpResult.h"
#include "charts/pack/Chart.h"
#include "toolkit/Timers.h"

using namespace vx;

namespace {

constexpr int kCycles = 10000;
constexpr int kCylinders = 12;

CmpResult MakeResult() {
    CmpResult r;
    r.Valid = true;
    r.SignalType = 2;
    r.N = kCylinders;
    r.Order = {1, 12, 5, 8, 3, 10, 6, 7, 2, 11, 4, 9};
    r.Cycles.resize(kCycles);
    for (std::size_t p = 0; p < 2; ++p) {
        TCmpStatPanel& m = r.Panels[p];
        m.Caption = p == 0 ? "Время открытия, мс" : "Относительный расход, %";
        m.Icon = 141 + static_cast<int>(p);
        m.Live = false;
        m.RangeFirst = 1;
        m.RangeLast = kCycles;
        for (int c = 0; c < kCylinders; ++c) {
            auto& line = m.Lines[static_cast<std::size_t>(c)];
            double sum = 0;
            for (int k = 1; k <= kCycles; ++k) {
                const double v = 3 + 0.2 * std::sin(k * 0.07 + c) + 0.05 * static_cast<double>(p);
                line.push_back({static_cast<double>(k), v});
                sum += v;
            }
            m.Bars[static_cast<std::size_t>(c)] = sum / kCycles;
        }
        for (int k = 1; k <= kCycles; ++k)
            m.Speed.push_back({static_cast<double>(k), 800 + 50 * std::sin(k * 0.01)});
    }
    return r;
}

struct TView {
    TManualTimers timers;
    CmpResult result = MakeResult();
    std::unique_ptr<TCmpStatSide> side;

    TView() {
        side = std::make_unique<TCmpStatSide>(nullptr, timers);
        side->SetResult(&result);
        side->resize(420, 900);
        side->show();
        QApplication::processEvents();
        TCmpStatSide::TButtons b = side->Buttons();
        b.LineChart = true;
        side->SetButtons(b);
        side->ShowResult();
        Draw();
    }
    void Draw() {
        for (int p = 0; p < kCmpStatPanels; ++p) {
            benchmark::DoNotOptimize(&side->Panel(p).Bar->ChartImage());
            benchmark::DoNotOptimize(&side->Panel(p).Line->ChartImage());
        }
    }
    void Invalidate() {
        for (int p = 0; p < kCmpStatPanels; ++p) {
            side->Panel(p).Bar->Invalidate();
            side->Panel(p).Line->Invalidate();
        }
    }
};

// Made at first use and dropped before the application object goes.
std::unique_ptr<TView> theView;

TView& View() {
    if (!theView) theView = std::make_unique<TView>();
    return *theView;
}

void BM_Repaint(benchmark::State& state) {
    TView& v = View();
    for (auto _ : state) {
        v.Invalidate();
        v.Draw();
    }
}

void BM_Fill(benchmark::State& state) {
    TView& v = View();
    for (auto _ : state) {
        v.side->ShowResult();
        v.Draw();
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("repaint", BM_Repaint)
        ->Arg(kCycles)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
    benchmark::RegisterBenchmark("fill", BM_Fill)
        ->Arg(kCycles)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter fills("repaint", "fill", "vs_repaint");
    benchmark::RunSpecifiedBenchmarks(&fills, "^(repaint|fill)/");
    fills.PrintTable("cycles", 1, "milliseconds per fill of both panels, best of repetitions");
    const auto fill = fills.subject.find(kCycles);
    const bool met =
        fill != fills.subject.end() &&
        vx::bench::PrintVerdict("both panels filled and drawn (10^4 cycles x 12 cylinders), best",
                                fill->second, "ms", 30);
    theView.reset();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
