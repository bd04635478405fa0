// The cylinder-pressure window's frame change on a result of 10^4 cycles: the pressure
// bar steps to the next cycle, the three cycle tabs take its curves (pressure, gas
// quantity folded into four strokes, polar) and draw again (required: at most 20 ms, best
// of the runs; the bench exits 1 when missed). The window is the program's, offscreen; the
// charts draw into their images as they would on a screen. The reference `curves` does the
// same work plainly: it computes the three curves of the cycle from the grid and draws each
// with a bare chart of one line series, of its tab's chart's size, into an image.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "RatioReporter.h"
#include "analyses/cylinder/pressure/CpxUnit.h"
#include "analyses/cylinder/pressure/CpxWindow.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "tests/analyses/common/FakeHost.h"

namespace {

using namespace vx;

constexpr int kCycles = 10000;

// A grid of kCycles cycles 720 degrees apart at 800 rpm, a compression bump at each TDC.
const TCpxResults& Result() {
    static const TCpxResults r = [] {
        TCpxResults res;
        const std::size_t len = 450 + 720 * static_cast<std::size_t>(kCycles) + 400;
        res.Grid.resize(len);
        for (std::size_t i = 0; i < len; ++i) {
            const double a = std::fmod(static_cast<double>(i) - 450 + 7200.0, 720.0);
            const double d = std::min(a, 720 - a);
            res.Grid[i] = d < 120 ? 25 * std::pow(std::cos(d * 3.14159265358979 / 240), 3) : 0.1;
        }
        for (int k = 0; k < kCycles; ++k) {
            TCpxCycle c;
            c.Angle = 720.0 * k;
            c.Rpm = 800 + (k % 50);
            c.Position = 30000LL * k;
            c.LoadClass = static_cast<std::uint8_t>(k % 11);
            res.Cycles.push_back(c);
            res.Maps.Intake.push_back({c.Rpm, 20.0 + k % 30, k, c.LoadClass});
        }
        res.CycleCount = kCycles;
        res.Compression = 10;
        res.SamplePeriod = 1e-6;
        res.PressureUnit = "бар";
        res.ResultsValid = true;
        res.Averages.Enabled = false;
        return res;
    }();
    return r;
}

// The program's window showing the result, made on first use and dropped before the
// application ends.
struct TWindow {
    TMainConfig Config;
    TCylinderPxUnit Unit{Config};
    test::TFakeHost Host;
    TfmCpx Form{Unit, Host};
    TWindow() {
        Form.resize(1200, 800);
        Form.show();
        QApplication::processEvents();
        Form.ShowResults(Result());
        for (int t = 0; t < 3; ++t) Form.charts[static_cast<std::size_t>(t)]->ChartImage();
    }
};

std::unique_ptr<TWindow> theWindow;

TWindow& Window() {
    if (!theWindow) theWindow = std::make_unique<TWindow>();
    return *theWindow;
}

// A bare chart of one line series at a chart's size, drawn into its own image.
struct TPlainChart {
    TChart Chart;
    TFastLineSeries* Line = nullptr;
    QImage Image;
    explicit TPlainChart(const TChart& like)
        : Image(like.width(), like.height(), QImage::Format_RGB32) {
        Chart.resize(like.width(), like.height());
        Line = Chart.AddSeries<TFastLineSeries>();
        Line->SetColor(clRed);
    }
    void Draw(const std::vector<double>& x, const std::vector<double>& y) {
        Line->SetValues(x, y);
        QPainter painter(&Image);
        TCanvas canvas(painter);
        Chart.Draw(canvas, TRect{0, 0, Image.width(), Image.height()});
    }
};

void BM_Curves(benchmark::State& state) {
    const TCpxResults& r = Result();
    std::array<std::unique_ptr<TPlainChart>, 3> plain;
    for (std::size_t t = 0; t < 3; ++t)
        plain[t] = std::make_unique<TPlainChart>(*Window().Form.charts[t]);
    std::vector<double> xs, ys, gx, gy, vx;
    int k = 0;
    for (auto _ : state) {
        const TCpxCycle& cy = r.Cycles[static_cast<std::size_t>(k)];
        const std::int64_t c = std::llround(cy.Angle + 450);
        const std::int64_t len = static_cast<std::int64_t>(r.Grid.size());
        xs.clear();
        ys.clear();
        gx.clear();
        gy.clear();
        vx.clear();
        const double n = 1.41 - 100 / cy.Rpm, a = 1 / (r.Compression - 1);
        for (std::int64_t i = std::max<std::int64_t>(0, c - 450); i <= std::min(len - 1, c + 809);
             ++i) {
            xs.push_back(static_cast<double>(i - c));
            ys.push_back(r.Grid[static_cast<std::size_t>(i)]);
            vx.push_back(VolumeFraction(static_cast<double>(i - c)));
        }
        for (std::int64_t i = std::max<std::int64_t>(0, c - 360); i <= std::min(len - 1, c + 359);
             ++i) {
            const double x = static_cast<double>(i - c);
            gx.push_back(x);
            gy.push_back(std::pow(VolumeFraction(x) + a, n) *
                         (r.Grid[static_cast<std::size_t>(i)] + 1.01) * 80);
        }
        plain[0]->Draw(xs, ys);
        plain[1]->Draw(gx, gy);
        plain[2]->Draw(vx, ys);
        benchmark::DoNotOptimize(plain[2]->Image.constBits());
        k = (k + 1) % (kCycles - 1);
    }
}

void BM_Frame(benchmark::State& state) {
    TfmCpx& w = Window().Form;
    TChartScrollControlBar* bar = w.bars[ctPs];
    for (auto _ : state) {
        const int next = bar->FrameCurrent() % (kCycles - 1) + 1;
        // As the bar's frame buttons and keys do: the bar's change event moves the others.
        bar->SetFrameCurrent(next);
        // The three cycle tabs draw their new images.
        for (int t = 0; t < 3; ++t)
            benchmark::DoNotOptimize(&w.charts[static_cast<std::size_t>(t)]->ChartImage());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    using Fn = void (*)(benchmark::State&);
    for (const auto& [name, fn] : {std::pair<const char*, Fn>{"curves", BM_Curves},
                                   std::pair<const char*, Fn>{"frame", BM_Frame}})
        benchmark::RegisterBenchmark(name, fn)
            ->Arg(kCycles)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::RatioReporter reporter("curves", "frame", "vs_curves");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("cycles", 3, "milliseconds per frame change, best and median of the runs");
    bool met = true;
    const auto frame = reporter.subject.find(kCycles);
    if (frame != reporter.subject.end()) {
        std::printf("frame change median: %.3f ms\n", reporter.SubjectMedian(kCycles));
        met = vx::bench::PrintVerdict("frame change (three cycle tabs), best", frame->second, "ms",
                                      20);
    }
    theWindow.reset();
    benchmark::Shutdown();
    return met ? 0 : 1;
}
