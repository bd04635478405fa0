// The secondary window's views, offscreen, the charts drawing into their images as on a
// screen:
// - the main chart's frame change on an 8-cylinder engine recorded at 2 MS/s: the frame's
//   samples unpacked from the record, the parade's series filled and the chart drawn again
//   (`frame`; required: 30 ms). The reference `chart` draws a bare chart with one line
//   series of the same points again (what any drawing of the frame must at least do).
// - the statistics side on a live step with 10^4 frames of 8 cylinders: one frame more in
//   the statistics, the five panels, the cycle-time page and the pie take it, fit their axes
//   and draw again (`step`; required: 20 ms). The reference `repaint` is the bare redraw of
//   the same charts without any update.
#include <QApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecStatSide.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "sim/Packer.h"
#include "sim/SecondaryIgnition.h"
#include "sim/SimRecord.h"
#include "toolkit/Timers.h"

using namespace vx;

namespace frame_change {

constexpr double kRate = 2e6;
constexpr double kKvPerCode = 0.01;

// The analysed record: 8 cylinders at 800 rpm, 2 s at 2 MS/s.
struct TRun {
    // Members are destroyed in reverse order, so the analysis goes first, while the list it was
    // built on and the record it reads from still exist. Keep Analysis last.
    TSimRecord Record;
    TResultList List;
    std::unique_ptr<TSecAnalysis> Analysis;
    TRun() {
        SecondaryIgnition p;
        p.Rate = kRate;
        p.Seconds = 2;
        p.Cylinders = 8;
        const SecondaryRecord r = MakeSecondaryIgnition(p);
        const std::vector<int> channels{0};
        TAdcPrm h = MakeAdcPrm(channels, kRate);
        for (int ch = 0; ch < 8; ++ch) {
            h.Gain[static_cast<std::size_t>(ch)] = kKvPerCode;
            // Code 2048 becomes 0 kV: 2048 * 0.01 - 20.48 = 0. The packing callback below applies
            // the inverse, so -3 kV is stored as -300 + 2048 = 1748.
            h.Offset[static_cast<std::size_t>(ch)] = -2048 * kKvPerCode;
        }
        const auto n = static_cast<std::int64_t>(r.Neg.size());
        const std::int64_t perPacket = kPacketSamples / std::max<int>(1, h.ScanCount);
        // Rounds up to whole packets, so the last samples are kept: 1000 samples at 512 a packet
        // take 2 packets. The callbacks fill the scans left over in the last one.
        SetRecord(h, 0, (n + perPacket - 1) / perPacket);
        // The callbacks are copyable function objects; through the shared pointers their copies
        // refer to one set of samples instead of duplicating millions of values.
        auto neg = std::make_shared<std::vector<double>>(r.Neg);
        auto sync = std::make_shared<std::vector<std::uint8_t>>(r.Sync);
        // The sync samples may come at another rate than the scans. The fallback of 1 keeps the
        // division in the sync callback defined when the header has no sync rate.
        const double syncPerScan = h.SyncRate > 0 ? h.SyncRate / h.Rate : 1;
        TPackSource src;
        src.Code = [neg](int, int, std::int64_t scan) -> std::uint16_t {
            // Scans past the recording read as 0 kV, which pads the last packet.
            if (scan < 0 || scan >= static_cast<std::int64_t>(neg->size())) return 2048;
            const double c =
                std::nearbyint((*neg)[static_cast<std::size_t>(scan)] / kKvPerCode) + 2048;
            // Values beyond the range stick at the end codes; without the clamp the cast to 16
            // bits would get a negative or too large number.
            return static_cast<std::uint16_t>(std::clamp(c, 0.0, 4095.0));
        };
        src.Sync = [sync, syncPerScan](std::int64_t index) -> std::uint8_t {
            // Maps a sync index back to its scan: at half a sync sample per scan, index 10 takes
            // the value of scan 20.
            const auto scan = static_cast<std::int64_t>(static_cast<double>(index) / syncPerScan);
            if (scan < 0 || scan >= static_cast<std::int64_t>(sync->size())) return 128;
            return (*sync)[static_cast<std::size_t>(scan)];
        };
        std::string error;
        Record.Pack(h, src, error);
        Analysis = std::make_unique<TSecAnalysis>(List);
        TSecCalcInput& in = Analysis->Engine().Input;
        in.Now = [] { return std::string("12:00:00"); };
        in.Snapshot.Source = Record.Source();
        in.Snapshot.Header = in.Snapshot.Source.Header;
        in.Snapshot.SignalMode = TSignalMode::Recorder;
        in.Snapshot.ChannelOn[0] = true;
        in.Snapshot.SyncOn = h.SyncBytes > 0;
        in.RateKnob = kRate;
        in.NegAxisMin = -20;
        in.NegAxisMax = 20;
        in.Settings.NegChannel = 0;
        in.Settings.PosChannel = 0;
        in.Settings.CylinderCount = 8;
        in.Settings.FiringOrder = {1, 5, 4, 2, 6, 3, 7, 8};
        TProgressSink none;
        Analysis->Run(in, none);
    }
};

std::unique_ptr<TRun> gRun;  // dropped before the application

// Built on first use. Callers reach it before their timed loop, so the simulation and analysis
// stay out of the measured time, and later repetitions reuse the result.
TRun& Run() {
    if (!gRun) gRun = std::make_unique<TRun>();
    return *gRun;
}

// Sums the eight half-open windows of the first frame. The reference chart is given this many
// points, and the verdict line prints the same number.
std::int64_t FramePoints() {
    const TSecFrame& f = Run().Analysis->Engine().Prm.Results.Frames.front();
    std::int64_t n = 0;
    for (int i = 0; i < 8; ++i)
        n += f.WinEnd[static_cast<std::size_t>(i)] - f.WinStart[static_cast<std::size_t>(i)];
    return n;
}

void BM_Chart(benchmark::State& state) {
    TChart chart;
    chart.resize(1200, 600);
    chart.show();
    QApplication::processEvents();
    TFastLineSeries* s = chart.AddSeries<TFastLineSeries>();
    const std::int64_t n = FramePoints();
    std::vector<double> ys(static_cast<std::size_t>(n));
    // A sawtooth from 0 to 9.96 that restarts every 997 points, so the line has real slopes to
    // draw.
    for (std::size_t i = 0; i < ys.size(); ++i) ys[i] = static_cast<double>(i % 997) * 0.01;
    chart.BottomAxis()->SetMinMax(0, static_cast<double>(n));
    for (auto _ : state) {
        s->SetValues(0, 1, ys);
        chart.Invalidate();
        // No events are processed inside the loop, so asking for the image is what brings the
        // drawing into the timed pass.
        benchmark::DoNotOptimize(&chart.ChartImage());
    }
}

void BM_Frame(benchmark::State& state) {
    TRun& r = Run();
    if (!r.Analysis->Engine().HasResults) {
        state.SkipWithError("no frames");
        return;
    }
    TSecMainChart w;
    w.resize(1200, 640);
    w.show();
    QApplication::processEvents();
    w.SetAnalysis(r.Analysis.get());
    const int count = w.cscbMain->FrameCount();
    int k = 1;
    for (auto _ : state) {
        // Frame numbers count from 1 and wrap: with 3 frames the passes show 2, 3, 1, 2. With two
        // or more frames each pass is therefore a real change of frame.
        k = k % count + 1;
        w.ShowFrameNumber(k);
        benchmark::DoNotOptimize(&w.chMain->ChartImage());
    }
}

}  // namespace frame_change

namespace stat_step {

constexpr int kFrames = 10000;
constexpr int kCylinders = 8;

// Frame j's values of every series, a little different per slot and frame.
void AddFrame(TSecStatistics& st, int j) {
    // The frame number is the x value, so callers must pass rising numbers to keep the appended
    // series in x order.
    const auto x = static_cast<double>(j);
    const double rpm = 800 + 50 * std::sin(j * 0.01);
    for (auto& line : st.RpmLines) line.push_back({x, rpm});
    st.StatRpmAvr.push_back({x, rpm});
    for (int s = 0; s < kCylinders; ++s) {
        const auto u = static_cast<std::size_t>(s);
        const double wobble = std::sin(j * 0.07 + s);
        for (std::size_t p = 0; p < 4; ++p)
            st.Lines[p][u].push_back({x, 10 + static_cast<double>(p) + wobble});
        // Each slot misfires once in 97 frames, slot 3 at frames 3, 100, 197. The value is the
        // running count, taken from the size before the new point is added.
        if (j % 97 == s)
            st.Lines[spMisfire][u].push_back(
                {x, static_cast<double>(st.Lines[spMisfire][u].size() + 1)});
        // Spreads the slots within the frame: slot 4 of frame 10 lies at 10.5. StatRpm, which
        // takes all eight slots in turn, thus stays in x order.
        const double xs = x + static_cast<double>(s) / kCylinders;
        st.StatT[u].push_back({xs, wobble * 0.1});
        st.StatD[u].push_back({xs, wobble * 2});
        st.StatRpm.push_back({xs, rpm + wobble * 10});
        st.Unevenness[u] += 100.0 / kCylinders;
    }
    for (std::size_t p = 0; p < 4; ++p) {
        const auto b = static_cast<double>(p);
        // The bars are overwritten, not extended. For p = 0 they hold 9, 10 and 11, matching line
        // values that swing by 1 around 10.
        for (int s = 0; s < kCylinders; ++s)
            st.Bars[p][static_cast<std::size_t>(s)] = {true, 9 + b, 10 + b, 11 + b};
    }
    st.RangeLast = j;
    // The range covers the last 50 frames, cut off at frame 1: frame 200 gives 151 to 200, frame
    // 10 gives 1 to 10.
    st.RangeFirst = std::max(1, j - 49);
}

struct TView {
    // The order matters at destruction: the side goes first, then the timers and the analysis it
    // was given, and the list last.
    TResultList list;
    TSecAnalysis analysis{list};
    TManualTimers timers;
    std::unique_ptr<TSecStatSide> side;
    int frame = 0;

    TView() {
        TSecEngine& e = analysis.Engine();
        e.Prm.Settings.CylinderCount = kCylinders;
        e.Prm.Settings.FiringOrder = {1, 5, 4, 8, 6, 3, 7, 2};
        // No analysis runs for this view; the flag is set by hand and the statistics are filled
        // directly.
        e.HasResults = 1;
        // The loop counts in the member itself and leaves it at 10001, the number of the next
        // frame to add.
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
        // The first drawing happens here, outside any timed loop.
        Draw();
    }
    void Draw() {
        for (int p = 0; p < kSecStatPanels; ++p) {
            benchmark::DoNotOptimize(&side->LineChart(p)->ChartImage());
            benchmark::DoNotOptimize(&side->BarChart(p)->ChartImage());
        }
    }
    // BM_Repaint needs this because nothing else in its pass changes the charts. BM_Step leaves it
    // out and relies on its update calls.
    void Invalidate() {
        for (int p = 0; p < kSecStatPanels; ++p) {
            side->LineChart(p)->Invalidate();
            side->BarChart(p)->Invalidate();
        }
    }
};

// Its widgets must go before the application: main drops it.
std::unique_ptr<TView> gView;

// Both benchmarks and all their repetitions share this view, so each step makes the statistics one
// frame longer than the 10000 it started with.
TView& View() {
    if (!gView) gView = std::make_unique<TView>();
    return *gView;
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
        // The post-increment adds frame 10001 first and moves on to 10002, hence the frame - 1
        // below to select the frame just added. The data must be in place before the side is told
        // of it.
        AddFrame(v.analysis.Stats, v.frame++);
        v.side->ResultsChanged();
        v.side->SetCurrentFrame(v.frame - 1);
        v.Draw();
    }
}

}  // namespace stat_step

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The benchmark functions do not read n; it becomes part of the name, as in "frame/8", and is
    // the key by which the results are looked up below.
    const auto add = [](const char* name, void (*fn)(benchmark::State&), long n) {
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(3);
    };
    add("chart", frame_change::BM_Chart, 8);
    add("frame", frame_change::BM_Frame, 8);
    add("repaint", stat_step::BM_Repaint, stat_step::kFrames);
    add("step", stat_step::BM_Step, stat_step::kFrames);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bool met = true;

    vx::bench::RatioReporter frames("chart", "frame", "vs_chart");
    // Each pair runs under its own reporter. The pattern given here is used instead of any filter
    // from the command line, and the second pair's view is not yet built during this run.
    benchmark::RunSpecifiedBenchmarks(&frames, "^(chart|frame)/");
    frames.PrintTable("cylinders", 1,
                      "milliseconds per frame change, best and median of repetitions");
    const auto frame = frames.subject.find(8);
    if (frame != frames.subject.end()) {
        const std::string what = "frame change (8 cylinders, 2 MS/s, " +
                                 std::to_string(frame_change::FramePoints()) + " points), best";
        // The verdict stands before the && so that it is printed even when an earlier requirement
        // was missed.
        met = vx::bench::PrintVerdict(what.c_str(), frame->second, "ms", 30) && met;
    }

    vx::bench::RatioReporter steps("repaint", "step", "vs_repaint");
    benchmark::RunSpecifiedBenchmarks(&steps, "^(repaint|step)/");
    steps.PrintTable("frames", 1, "milliseconds per live step, best and median of repetitions");
    const auto step = steps.subject.find(stat_step::kFrames);
    if (step != steps.subject.end())
        met = vx::bench::PrintVerdict("live step (five panels, page, pie), best", step->second,
                                      "ms", 20) &&
              met;
    // Globals outlive the locals of main, so without these resets the widgets would be destroyed
    // after the application.
    stat_step::gView.reset();
    frame_change::gRun.reset();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
