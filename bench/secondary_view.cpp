// The secondary window's statistics side on a live step with 10^4 frames of 8 cylinders:
// one frame more in the statistics, the five panels, the cycle-time page and the pie take
// it, fit their axes and draw again (required: 20 ms). The side is the program's widget,
// offscreen; the charts draw into their images as on a screen. The reference `repaint` is
// the bare redraw of the same charts without any update.
#include <QApplication>

#include <cmath>
#include <cstdio>
#include <memory>

#include "RatioReporter.h"
#include "analyses/secondary/SecStatSide.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "charts/pack/Chart.h"

namespace {

using namespace vx;

constexpr int kFrames = 10000;
constexpr int kCylinders = 8;

// Frame j's values of every series, a little different per slot and frame.
void AddFrame(TSecStatistics& st, int j) {
    const auto x = static_cast<double>(j);
    const double rpm = 800 + 50 * std::sin(j * 0.01);
    for (auto& line : st.RpmLines) line.push_back({x, rpm});
    st.StatRpmAvr.push_back({x, rpm});
    for (int s = 0; s < kCylinders; ++s) {
        const auto u = static_cast<std::size_t>(s);
        const double wobble = std::sin(j * 0.07 + s);
        for (std::size_t p = 0; p < 4; ++p)
            st.Lines[p][u].push_back({x, 10 + static_cast<double>(p) + wobble});
        if (j % 97 == s) st.Lines[spMisfire][u].push_back({x, static_cast<double>(st.Lines[spMisfire][u].size() + 1)});
        const double xs = x + static_cast<double>(s) / kCylinders;
        st.StatT[u].push_back({xs, wobble * 0.1});
        st.StatD[u].push_back({xs, wobble * 2});
        st.StatRpm.push_back({xs, rpm + wobble * 10});
        st.Unevenness[u] += 100.0 / kCylinders;
    }
    for (std::size_t p = 0; p < 4; ++p) {
        const auto b = static_cast<double>(p);
        for (int s = 0; s < kCylinders; ++s) st.Bars[p][static_cast<std::size_t>(s)] = {true, 9 + b, 10 + b, 11 + b};
    }
    st.RangeLast = j;
    st.RangeFirst = std::max(1, j - 49);
}

struct TView {
    TResultList list;
    TSecAnalysis analysis{list};
    TManualTimers timers;
    std::unique_ptr<TSecStatSide> side;
    int frame = 0;

    TView() {
        TSecEngine& e = analysis.Engine();
        e.Prm.Settings.CylinderCount = kCylinders;
        e.Prm.Settings.FiringOrder = {1, 5, 4, 8, 6, 3, 7, 2};
        e.HasResults = 1;
        for (frame = 1; frame <= kFrames; ++frame) AddFrame(analysis.Stats, frame);
        side = std::make_unique<TSecStatSide>(nullptr, timers);
        side->resize(420, 900);
        side->show();
        QApplication::processEvents();
        TSecStatState s;
        s.LineChart = true;
        s.Rpm = true;
        side->ApplyState(s);
        side->SetAnalysis(&analysis);
        Draw();
    }
    void Draw() {
        for (int p = 0; p < kSecStatPanels; ++p) {
            benchmark::DoNotOptimize(&side->LineChart(p)->ChartImage());
            benchmark::DoNotOptimize(&side->BarChart(p)->ChartImage());
        }
    }
    void Invalidate() {
        for (int p = 0; p < kSecStatPanels; ++p) {
            side->LineChart(p)->Invalidate();
            side->BarChart(p)->Invalidate();
        }
    }
};

TView& View() {
    static TView v;
    return v;
}

void BM_Repaint(benchmark::State& state) {
    TView& v = View();
    for (auto _ : state) {
        v.Invalidate();
        v.Draw();
    }
}

void BM_Step(benchmark::State& state) {
    TView& v = View();
    for (auto _ : state) {
        AddFrame(v.analysis.Stats, v.frame++);
        v.side->ResultsChanged();
        v.side->SetCurrentFrame(v.frame - 1);
        v.Draw();
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("repaint", BM_Repaint)->Arg(kFrames)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("step", BM_Step)->Arg(kFrames)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("repaint", "step", "vs_repaint");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("frames", 1, "milliseconds per live step, best of repetitions");
    const auto step = reporter.subject.find(kFrames);
    if (step != reporter.subject.end())
        std::printf("live step (five panels, page, pie): %.2f ms (required <= 20)\n", step->second);
    benchmark::Shutdown();
    return 0;
}
