// A 1600 x 900 oscilloscope chart with 8 fast-line signals of 10^5 ... 10^8 evenly spaced
// points each (8 x 10^8 points at most), drawn offscreen onto an image: the whole chart
// (background, grids, axes, labels, series). The signals are what the oscilloscope shows:
// the unit's 12-bit codes and their channel's line (SetCodes). Per size:
//   load    handing the 8 signals to the chart (SetCodes, the arrays moved in),
//   first   the first drawing after the load (from the codes; the summaries are built after
//           it, or in it for short signals),
//   again   a drawing right after the first,
//   built   from the end of the first drawing until every summary is up to date,
//           (load, first, again and built: each size's chart is made three times, see
//           kFirstDrawings)
//   redraw  each drawing after that, in milliseconds (redraw/0 is the frame without points),
//   peak    the peak resident memory of the process while the first chart of that size lives,
//   own     that peak above the resident memory just before the size's chart was made (what
//           the chart of that size costs: its codes, summaries and drawing), and per point.
//           Every earlier size's chart is freed by then, the tinted one included, so that
//           nothing an earlier case left lies under a later one's figure.
//
// Reference in the same run (`scan`): the work of the first drawing's column pass without
// the chart: every code of the 8 signals read once, each signal cut into the plot's pixel
// columns and each column's least and greatest code found with the vector min/max, the
// signals spread over the same helper threads the drawing uses. The ratio redraw/scan is
// added to each redraw row as `vs_scan`; that scan is timed pass after pass, over codes the
// last pass left in the cache.
//
// The first drawing is set against the same work done the way it does it (`cold`): one
// pass of that scan over the chart's own codes right before its first drawing, the codes
// flushed from the cache before the pass and again after it, so that the pass and the
// drawing both read every code from memory, once, within milliseconds of each other under
// whatever the rest of the machine does then; plus the first drawing of the same chart
// without points (`frame`: layout, label widths, grids and axes of a fresh chart). A single
// pass set against a run of passes would weigh the cache and how another process's bursts
// fall rather than the drawing (beside memory-heavy work a first drawing of 1.6 GB of codes
// took 214 ms against 89-96 ms a pass of the run, where one pass of the scan from memory
// at the same moment takes what the drawing takes); that ratio is printed beside it.
//
// Requirements, each printed with met or missed (the program exits 1 when one is missed):
// the first drawing at most 2 x (frame + cold), the chart's own memory at most 2.5 bytes a
// point from 10^7 points a series on, the tinted redraw at most 30 ms and 1.15 x the plain one,
// log/linear at most 1.2.
//
// redraw_tinted: the 10^6 scene with two of its signals drawn 30 % transparent in per-point
// colours that change every 10^5 points, against the plain redraw of the same size.
//
// redraw_log_axis: a spectrum view of 10^6 points redrawn on a logarithmic x axis against
// the same chart on a linear one, both in each iteration.

#include <benchmark/benchmark.h>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#endif

#include <QApplication>
#include "bench/RatioReporter.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/CodeSummary.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/MinMaxSummary.h"
#include "toolkit/Bitmap.h"

namespace {

constexpr int kSeries = 8;
constexpr int kWidth = 1600;
constexpr int kHeight = 900;
constexpr double kPeriod = 1e-6;  // sample period of the signals, s

double Ms(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Peak (VmHWM) or present (VmRSS) resident memory of the process in bytes, and the peak's
// restart at the present use.
double Resident(const char* which) {
    std::ifstream in("/proc/self/status");
    std::string key;
    while (in >> key) {
        if (key == which) {
            double kb = 0;
            in >> kb;
            return kb * 1024;
        }
        std::getline(in, key);
    }
    return NAN;
}

double PeakResident() {
    return Resident("VmHWM:");
}

void RestartPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Signal k: a few sine periods over the record plus noise, generated cheaply (a rotation
// instead of a sine per point, xorshift noise) so that 8 x 10^8 points take seconds;
// put(i, value) takes each point.
template <class TPut>
void MakeSignal(long n, int k, TPut put) {
    const double w = (k + 1) * 6.283185307179586 * 5 / static_cast<double>(n);
    const double cw = std::cos(w), sw = std::sin(w);
    std::uint64_t state = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(k + 1);
    const auto uniform = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (long i0 = 0; i0 < n; i0 += 4096) {
        // The rotation restarts now and then, so its error never grows.
        double s = std::sin(w * static_cast<double>(i0)), c = std::cos(w * static_cast<double>(i0));
        const long end = std::min(n, i0 + 4096);
        for (long i = i0; i < end; ++i) {
            put(i, s + 0.1 * (uniform() + uniform() - 1));
            const double s2 = s * cw + c * sw;
            c = c * cw - s * sw;
            s = s2;
        }
    }
}

std::vector<double> MakeSignal(long n, int k) {
    std::vector<double> y(static_cast<std::size_t>(n));
    MakeSignal(n, k, [&](long i, double v) { y[static_cast<std::size_t>(i)] = v; });
    return y;
}

// The channel's line: 12-bit codes over -1.5 ... 1.5.
const vx::TValueLine kLine{3.0 / 4095, -1.5};

// Signal k as the unit's codes (the codes made straight away, no values kept).
std::vector<std::uint16_t> MakeCodes(long n, int k) {
    std::vector<std::uint16_t> c(static_cast<std::size_t>(n));
    MakeSignal(n, k, [&](long i, double v) {
        c[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(std::lround((v + 1.5) / 3 * 4095));
    });
    return c;
}

// Each signal's codes cut into `columns` pixel columns, each column's least and greatest
// code found with the vector min/max into ends (2 x columns a signal); one signal a part
// on the helper threads.
void ScanColumns(const std::vector<vx::TFastLineSeries*>& series, int columns,
                 std::vector<double>& ends) {
    const int w = std::max(columns, 1);
    ends.resize(series.size() * 2 * static_cast<std::size_t>(w));
    vx::TMinMaxSummary::ForEachPart(series.size(), [&](std::size_t k) {
        const std::span<const std::uint16_t> y = series[k]->YValues.Codes();
        const long n = static_cast<long>(y.size());
        double* out = ends.data() + k * 2 * static_cast<std::size_t>(w);
        for (int c = 0; c < w; ++c) {
            const long a = n * c / w, b = n * (c + 1) / w;
            int mn = 0x10000, mx = -1;
            if (b > a) vx::TCodeSummary::MinMaxCodes(y.data() + a, b - a, mn, mx);
            out[2 * c] = mn;
            out[2 * c + 1] = mx;
        }
    });
}

// Every cache line of the signals' codes written back and dropped from the caches, so that
// the next pass reads them from memory. (Elsewhere than x86 nothing is flushed.)
void FlushCodes(const std::vector<vx::TFastLineSeries*>& series) {
#if defined(__x86_64__) || defined(__i386__)
    for (const vx::TFastLineSeries* s : series) {
        const std::span<const std::uint16_t> y = s->YValues.Codes();
        const char* p = reinterpret_cast<const char*>(y.data());
        for (std::size_t i = 0; i < y.size_bytes(); i += 64) _mm_clflush(p + i);
        if (!y.empty()) _mm_clflush(p + y.size_bytes() - 1);
    }
    _mm_mfence();
#else
    (void)series;
#endif
}

// The figures of one new chart's first drawing, in milliseconds.
struct FirstDrawing {
    double loadMs = NAN;
    double firstMs = NAN;
    double againMs = NAN;
    double builtMs = NAN;
    // The scan's one pass over the codes from memory right before the first drawing.
    double coldMs = NAN;
    // The same chart without points, drawn the first time: the frame's part of a first
    // drawing (layout, label widths, grids, axes).
    double frameMs = NAN;
    double Ratio() const { return firstMs / (frameMs + coldMs); }
};

struct Scene {
    long n;
    vx::TChart chart;
    vx::TBitmap image{kWidth, kHeight};
    std::vector<vx::TFastLineSeries*> series;
    FirstDrawing made;

    // The chart with its axes and empty series.
    static std::vector<vx::TFastLineSeries*> Setup(vx::TChart& chart, long n) {
        chart.SetColor(vx::RGB(28, 30, 38));
        chart.BackColor = vx::clBlack;
        chart.LeftAxis()->SetVisible(false);
        chart.BottomAxis()->Grid.SmallDots = true;
        chart.BottomAxis()->MinorGrid.Visible = true;
        chart.BottomAxis()->Title.Caption = "t, s";
        std::vector<vx::TFastLineSeries*> series;
        for (int k = 0; k < kSeries; ++k) {
            vx::TChartAxis* a = chart.AddCustomAxis();
            a->InflateChartRect = true;
            a->SetStartPosition(100.0 * k / kSeries);
            a->SetEndPosition(100.0 * (k + 1) / kSeries);
            a->SetMinMax(-1.5, 1.5);
            a->Grid.SmallDots = true;
            auto* s = chart.AddSeries<vx::TFastLineSeries>();
            s->SetVertAxis(a);
            series.push_back(s);
        }
        chart.BottomAxis()->SetMinMax(0, n > 1 ? (n - 1) * kPeriod : 1);
        return series;
    }

    explicit Scene(long points) : n(points) {
        int columns = 1;  // the plot's width: the same layout with or without points
        {
            vx::TChart blank;
            Setup(blank, n);
            const auto t0 = std::chrono::steady_clock::now();
            blank.Draw(image.Canvas(), image.BoundsRect());
            image.Canvas().Backend().Flush();
            made.frameMs = Ms(std::chrono::steady_clock::now() - t0);
            columns = blank.ChartRect().Right - blank.ChartRect().Left;
        }
        series = Setup(chart, n);
        std::vector<std::vector<std::uint16_t>> codes;
        for (int k = 0; k < kSeries; ++k) codes.push_back(MakeCodes(n, k));
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kSeries; ++k) {
            series[static_cast<std::size_t>(k)]->SetCodes(
                0, kPeriod, std::move(codes[static_cast<std::size_t>(k)]), kLine);
        }
        const auto t1 = std::chrono::steady_clock::now();
        {
            // The columns' ends written once beforehand: no page of them is first touched
            // in the pass.
            std::vector<double> ends(series.size() * 2 *
                                     static_cast<std::size_t>(std::max(columns, 1)));
            FlushCodes(series);
            const auto c0 = std::chrono::steady_clock::now();
            ScanColumns(series, columns, ends);
            benchmark::DoNotOptimize(ends.data());
            made.coldMs = Ms(std::chrono::steady_clock::now() - c0);
            FlushCodes(series);
        }
        const auto t1b = std::chrono::steady_clock::now();
        Redraw();
        const auto t2 = std::chrono::steady_clock::now();
        Redraw();
        const auto t3 = std::chrono::steady_clock::now();
        for (vx::TFastLineSeries* s : series) (void)s->YValues.CodeSummary(false);
        const auto t4 = std::chrono::steady_clock::now();
        made.loadMs = Ms(t1 - t0);
        made.firstMs = Ms(t2 - t1b);
        made.againMs = Ms(t3 - t2);
        made.builtMs = Ms(t4 - t2);
    }

    void Redraw() {
        chart.Draw(image.Canvas(), image.BoundsRect());
        image.Canvas().Backend().Flush();
    }
};

// The tinted case's scene (see BM_RedrawTinted).
std::unique_ptr<Scene> tinted;

// A size's chart is made kFirstDrawings times over, each from new codes and freed before the
// next: a first drawing is a single pass at one moment, which a burst of other work on the
// machine can double, so the requirement is judged by the median of the makings' ratios
// (the process's very first chart of a size is the first of them and printed as well). The
// last one stays for the redraws.
constexpr int kFirstDrawings = 3;
std::map<long, std::vector<FirstDrawing>> firstDrawings;

// One scene at a time: a size's scene, and the tinted one, are freed before the next is
// built, so the peak of each size is its own. startBytes is the resident memory then and
// peakBytes the peak while the size's first chart lived (made, drawn twice and its
// summaries built): the later makings reuse what the allocator kept of the earlier ones.
double startBytes = NAN;
double peakBytes = NAN;
Scene& SceneOf(long n) {
    static std::unique_ptr<Scene> scene;
    if (!scene || scene->n != n) {
        scene.reset();
        tinted.reset();
        RestartPeak();
        startBytes = Resident("VmRSS:");
        std::vector<FirstDrawing>& made = firstDrawings[n];
        made.clear();
        for (int i = 0; i < kFirstDrawings; ++i) {
            scene.reset();
            scene = std::make_unique<Scene>(n);
            made.push_back(scene->made);
            if (i == 0) peakBytes = PeakResident();
        }
    }
    return *scene;
}

// The making of a size whose ratio is the median of its makings'.
FirstDrawing MedianFirstDrawing(long n) {
    std::vector<FirstDrawing> made = firstDrawings[n];
    if (made.empty()) return {};
    std::sort(made.begin(), made.end(),
              [](const FirstDrawing& a, const FirstDrawing& b) { return a.Ratio() < b.Ratio(); });
    return made[made.size() / 2];
}

struct Figures {
    FirstDrawing first;  // the median making's
    double peakBytes = NAN, startBytes = NAN;
    double OwnBytes() const { return peakBytes - startBytes; }
};
std::map<long, Figures> figures;

void BM_Redraw(benchmark::State& state) {
    const long n = state.range(0);
    Scene& scene = SceneOf(n);
    for (auto _ : state) {
        scene.Redraw();
        benchmark::ClobberMemory();
    }
    const double points = static_cast<double>(kSeries) * static_cast<double>(n);
    Figures& f = figures[n];
    f.first = MedianFirstDrawing(n);
    f.peakBytes = peakBytes;
    f.startBytes = startBytes;
    state.counters["points"] = benchmark::Counter(points);
    state.counters["first_ms"] = benchmark::Counter(f.first.firstMs);
    state.counters["again_ms"] = benchmark::Counter(f.first.againMs);
    state.counters["built_ms"] = benchmark::Counter(f.first.builtMs);
    state.counters["peak_MB"] = benchmark::Counter(f.peakBytes / 1e6);
    state.counters["own_MB"] = benchmark::Counter(f.OwnBytes() / 1e6);
    if (n > 0) state.counters["B/point"] = benchmark::Counter(f.OwnBytes() / points);
}

// Two signals transparent and in per-point colours; a scene of its own, so the plain one
// stays plain. It lives until the next size's scene is made.
std::map<long, double> tintedMs;
void BM_RedrawTinted(benchmark::State& state) {
    const long n = state.range(0);
    std::unique_ptr<Scene>& scene = tinted;
    if (!scene || scene->n != n) {
        scene.reset();
        scene = std::make_unique<Scene>(n);
        const vx::TColor colours[] = {vx::clYellow, vx::clAqua, vx::clFuchsia, vx::clLime};
        for (int k : {2, 5}) {
            vx::TFastLineSeries* s = scene->series[static_cast<std::size_t>(k)];
            s->SetTransparency(30);
            for (long i = 0; i < n; ++i) {
                s->SetValueColor(static_cast<int>(i), colours[(i / 100000) % 4]);
            }
        }
        scene->Redraw();
    }
    double best = INFINITY;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        scene->Redraw();
        benchmark::ClobberMemory();
        best = std::min(best, Ms(std::chrono::steady_clock::now() - t0));
    }
    tintedMs[n] = std::min(tintedMs.count(n) ? tintedMs[n] : INFINITY, best);
}

// A spectrum view: one fast line of n points over x = 1 ... n (evenly spaced, as the bins
// of a spectrum) on a 1600 x 900 chart with grids, minor grids and labels, its x axis
// logarithmic or linear. Each iteration redraws both charts, one after the other, so the
// two are timed under the same load; the best of each and the median of the per-iteration
// ratios are reported (required: log / linear <= 1.2 at 10^6 points).
struct SpectrumScene {
    vx::TChart chart;
    vx::TBitmap image{kWidth, kHeight};

    SpectrumScene(long n, bool logarithmic) {
        chart.SetColor(vx::clWhite);
        vx::TChartAxis* x = chart.BottomAxis();
        x->MinorGrid.Visible = true;
        x->Title.Caption = "f, Hz";
        x->SetLogarithmic(logarithmic);
        x->SetMinMax(1, static_cast<double>(n));
        chart.LeftAxis()->SetMinMax(-100, 0);
        auto* s = chart.AddSeries<vx::TFastLineSeries>();
        std::vector<double> y = MakeSignal(n, 3);
        for (long i = 0; i < n; ++i) {
            // A falling spectrum in dB with its noise.
            y[static_cast<std::size_t>(i)] = -20 * std::log10(1.0 + static_cast<double>(i) * 1e-3) +
                                             10 * y[static_cast<std::size_t>(i)];
        }
        s->SetValues(1, 1, std::move(y));
        Redraw();  // the summary is built here, outside the timing
    }
    void Redraw() {
        chart.Draw(image.Canvas(), image.BoundsRect());
        image.Canvas().Backend().Flush();
    }
};

struct LogAxisFigures {
    double linMs = NAN, logMs = NAN, medianRatio = NAN;
};
std::map<long, LogAxisFigures> logAxisFigures;

void BM_RedrawLogAxis(benchmark::State& state) {
    const long n = state.range(0);
    SpectrumScene linear(n, false), logarithmic(n, true);
    double linBest = INFINITY, logBest = INFINITY;
    std::vector<double> ratios;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        linear.Redraw();
        const auto t1 = std::chrono::steady_clock::now();
        logarithmic.Redraw();
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::ClobberMemory();
        const double lin = Ms(t1 - t0), lg = Ms(t2 - t1);
        linBest = std::min(linBest, lin);
        logBest = std::min(logBest, lg);
        ratios.push_back(lg / lin);
    }
    std::sort(ratios.begin(), ratios.end());
    LogAxisFigures& f = logAxisFigures[n];
    f.linMs = linBest;
    f.logMs = logBest;
    f.medianRatio = ratios.empty() ? NAN : ratios[ratios.size() / 2];
    state.counters["linear_ms"] = benchmark::Counter(linBest);
    state.counters["log_ms"] = benchmark::Counter(logBest);
    state.counters["log/linear"] = benchmark::Counter(logBest / linBest);
    state.counters["median_ratio"] = benchmark::Counter(f.medianRatio);
}

// The scan of the scene's codes, pass after pass.
void BM_Scan(benchmark::State& state) {
    Scene& scene = SceneOf(state.range(0));
    const int columns = scene.chart.ChartRect().Right - scene.chart.ChartRect().Left;
    std::vector<double> ends;
    for (auto _ : state) {
        ScanColumns(scene.series, columns, ends);
        benchmark::DoNotOptimize(ends.data());
        benchmark::ClobberMemory();
    }
}

// With --benchmark_report_aggregates_only only the aggregates of the repetitions come: the
// ratios are then taken from the medians (the per-run best when runs come).
class TChartReporter : public vx::bench::RatioReporter {
public:
    using RatioReporter::RatioReporter;
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median" || r.error_occurred)
                continue;
            const std::string name = r.run_name.function_name;
            const std::string args = r.run_name.args;
            if (args.empty() || !std::isdigit(static_cast<unsigned char>(args[0]))) continue;
            const long n = std::stol(args);
            std::map<long, double>* to = name == "scan"     ? &reference
                                         : name == "redraw" ? &subject
                                                            : nullptr;
            if (to != nullptr && !to->count(n)) (*to)[n] = r.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Empty signals: the cost of the frame alone (background, grids, axes, labels).
    benchmark::RegisterBenchmark("redraw", BM_Redraw)->Arg(0)->Unit(benchmark::kMillisecond);
    for (long n : {100000L, 1000000L, 10000000L, 100000000L}) {
        benchmark::RegisterBenchmark("scan", BM_Scan)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("redraw", BM_Redraw)->Arg(n)->Unit(benchmark::kMillisecond);
        if (n == 1000000L) {
            benchmark::RegisterBenchmark("redraw_tinted", BM_RedrawTinted)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("redraw_log_axis", BM_RedrawLogAxis)
        ->Arg(1000000)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TChartReporter reporter("scan", "redraw", "vs_scan");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("points/series", 2,
                        "1600 x 900, 8 fast-line series, milliseconds per redraw");
    bool met = true;
    std::printf("\n%14s %8s %8s %8s %8s %8s %8s %8s %10s %10s %8s %8s %8s %8s\n", "points/series",
                "load", "first", "again", "built", "frame", "cold", "scan", "first/ref", "vs_warm",
                "redraw", "peak MB", "own MB", "B/point");
    for (const auto& [n, f] : figures) {
        const auto scan = reporter.reference.find(n);
        const auto redraw = reporter.subject.find(n);
        const double s = scan == reporter.reference.end() ? NAN : scan->second;
        const double r = redraw == reporter.subject.end() ? NAN : redraw->second;
        const double points = static_cast<double>(kSeries) * static_cast<double>(n);
        std::printf(
            "%14ld %8.3f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %10.2f %10.2f %8.2f %8.0f %8.0f "
            "%8.2f\n",
            n, f.first.loadMs, f.first.firstMs, f.first.againMs, f.first.builtMs, f.first.frameMs,
            f.first.coldMs, s, f.first.Ratio(), f.first.firstMs / (f.first.frameMs + s), r,
            f.peakBytes / 1e6, f.OwnBytes() / 1e6, n > 0 ? f.OwnBytes() / points : NAN);
    }
    std::printf(
        "(milliseconds; redraw and scan: best of the runs; load ... cold: those of the chart's "
        "making whose first/ref is the median of its %d makings; load: handing over the codes; "
        "first: the first drawing; again: a drawing right after it; built: from the first "
        "drawing's end until the summaries are up to date; frame: the first drawing of the chart "
        "without points; cold: one pass of the scan over the codes flushed from the cache, right "
        "before the first drawing; scan: the same, timed pass after pass; "
        "first/ref: first / (frame + cold); vs_warm: first / (frame + scan); peak: resident "
        "memory of the process while the size's first chart lives; own: that peak above the "
        "resident "
        "memory before the first was made, and per point)\n",
        kFirstDrawings);
    for (const auto& [n, made] : firstDrawings) {
        if (n == 0) continue;
        std::printf("first / (frame + cold) at %ld points a series, making by making:", n);
        for (const FirstDrawing& d : made) std::printf(" %.2f", d.Ratio());
        std::printf("\n");
    }
    for (const auto& [n, f] : figures) {
        if (n == 0) continue;
        char what[96];
        std::snprintf(what, sizeof what,
                      "first drawing / (frame + cold) at %ld points a series, median", n);
        met = vx::bench::PrintVerdict(what, f.first.Ratio(), "x", 2) && met;
        if (n >= 10000000L) {
            std::snprintf(what, sizeof what, "chart memory at %ld points a series", n);
            met = vx::bench::PrintVerdict(what, f.OwnBytes() / (kSeries * static_cast<double>(n)),
                                          "bytes a point", 2.5) &&
                  met;
        }
    }
    for (const auto& [n, t] : tintedMs) {
        const auto plain = reporter.subject.find(n);
        const double r = plain == reporter.subject.end() ? NAN : plain->second;
        std::printf(
            "\n%ld points/series, 2 of 8 transparent with per-point colours: %.2f ms, "
            "plain redraw %.2f ms (best of each)\n",
            n, t, r);
        met = vx::bench::PrintVerdict("tinted redraw", t, "ms", 30) && met;
        met = vx::bench::PrintVerdict("tinted / plain redraw", t / r, "x", 1.15) && met;
    }
    for (const auto& [n, f] : logAxisFigures) {
        std::printf(
            "\n%ld points, spectrum view on a logarithmic x axis: %.3f ms, linear %.3f ms, "
            "log/linear %.3f (best of each), %.3f (median per iteration)\n",
            n, f.logMs, f.linMs, f.logMs / f.linMs, f.medianRatio);
        met = vx::bench::PrintVerdict("log / linear, median per iteration", f.medianRatio, "x",
                                      1.2) &&
              met;
    }
    benchmark::Shutdown();
    std::printf("%s\n", met ? "all requirements met" : "a requirement MISSED");
    return met ? 0 : 1;
}
