// The efficacy chart's raw channel overlay: a redraw of the chart with two raw channels of
// a 10-minute record at 1 MS/s (6 x 10^8 scans of two channels, packed once as the unit's
// recorder stream in a file in memory), over an 800-pixel plot:
//   Chart/0  the whole record: min/max pairs (step = samples per pixel div 20, in whole
//            blocks of the record's summary), read from the summary;
//   Chart/1  zoomed to 10 000 samples: the samples as they are, unpacked.
// Each chart row takes the view again (the overlay's cache dropped first, as a new view
// outside it does), puts both channels into their series and draws the chart into an
// image. The reference Ref/N does the same work the plain way: the same range (half a view
// either side, whole summary blocks) read the same way (the summary's Read for the whole
// record, Unpack for the zoomed view), the points' times, and both channels drawn onto an
// image of the same size as one stroke per pixel column, lowest to highest point. Required: each
// chart row <= 30 ms. The summary row is the making of the record's summary (once per record, off
// the GUI thread). Times are wall-clock; each row runs three times, the summary gives the best and
// the median of the runs and the ratio Chart/Ref of the best, sets each chart row's best against
// its requirement (met or MISSED), and the program exits 1 when one is missed.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "analyses/efficacy/CyfChartModel.h"
#include "bench/RatioReporter.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "core/samples/Unpack.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"

namespace {

using namespace vx;

constexpr double kRate = 1e6;
constexpr std::int64_t kScans = 600'000'000;
constexpr int kPlot = 800;

struct TRecord {
    TSimRecord Packed;
    TSignalSource Source;
    double Seconds = 0;
    TCyfRecordSummary Summary;
};

constexpr std::array<bool, 8> kWanted{true, true};
const std::array<TCyfSensorCopy, 8> kSensors{};

const TRecord& Record() {
    static const std::unique_ptr<TRecord> r = [] {
        auto out = std::make_unique<TRecord>();
        TAdcPrm h = MakeAdcPrm(std::vector<int>{0, 1}, kRate);
        const std::int64_t perPacket = kPacketSamples / std::max<int>(1, h.ScanCount);
        SetRecord(h, 0, (kScans + perPacket - 1) / perPacket);
        h.Samples = static_cast<std::uint32_t>(kScans);
        // Two slow waves with a little ripple, from a table (packing calls this per code).
        auto table = std::make_shared<std::vector<std::uint16_t>>(1 << 16);
        for (std::size_t i = 0; i < table->size(); ++i)
            (*table)[i] = static_cast<std::uint16_t>(
                2048 + 1500 * std::sin(2 * M_PI * static_cast<double>(i) / 65536.0) +
                100 * std::sin(0.37 * i));
        TPackSource src;
        src.Code = [table](int channel, int, std::int64_t scan) {
            return (*table)[static_cast<std::size_t>((scan / 16 + channel * 9000) & 0xFFFF)];
        };
        src.Sync = [](std::int64_t) -> std::uint8_t { return 128; };
        std::string error;
        if (!out->Packed.Pack(h, src, error)) std::fprintf(stderr, "pack: %s\n", error.c_str());
        out->Source = out->Packed.Source();
        out->Seconds = static_cast<double>(kScans) / kRate;
        if (!out->Summary.Build(out->Source, kWanted, kSensors))
            std::fprintf(stderr, "summary failed\n");
        return out;
    }();
    return *r;
}

TCyfOverlayPlan Plan(bool zoomed) {
    const TRecord& r = Record();
    TCyfOverlayView v;
    v.Samples = kScans;
    v.D0 = 0;
    v.D1 = r.Seconds;
    v.ViewStart = zoomed ? 300 : 0;
    v.ViewEnd = zoomed ? 300.01 : r.Seconds;
    v.PlotWidth = kPlot;
    return CyfOverlayPlan(v);
}

// The plain way to the same picture: the view's range as the overlay widens it, read from
// the summary or unpacked, the points' times, a stroke per pixel column and channel.
void Ref(benchmark::State& state) {
    const TRecord& r = Record();
    const bool zoomed = state.range(0) == 1;
    const TCyfOverlayPlan plan = Plan(zoomed);
    const double v0 = zoomed ? 300.0 : 0.0, v1 = zoomed ? 300.01 : r.Seconds;
    TUnpackPrm prm;
    const std::int64_t span = plan.End - plan.First;
    prm.First = std::max<std::int64_t>(0, plan.First - span / 2);
    prm.End = std::min<std::int64_t>(kScans, plan.End + span / 2);
    prm.Wanted[0] = prm.Wanted[1] = 1;
    std::int64_t step = plan.Step;
    const bool summarised = CyfSummarised(plan, kScans, TCyfRecordSummary::kMinSamples);
    if (summarised) {
        constexpr std::int64_t b = TCyfRecordSummary::kBlock;
        prm.First = prm.First / b * b;
        prm.End = std::min(kScans, (prm.End + b - 1) / b * b);
        step = step / b * b;
    }
    QImage image(kPlot + 60, 500, QImage::Format_RGB32);
    std::vector<double> x;
    std::vector<QPointF> line;
    for (auto _ : state) {
        TUnpackResult res;
        const bool ok = summarised ? r.Summary.Read(prm.First, prm.End, step, kWanted, res)
                        : plan.MinMax
                            ? UnpackMinMax(r.Source, prm, static_cast<std::uint32_t>(step), res)
                            : Unpack(r.Source, prm, res);
        if (!ok || res.Count <= 0) {
            state.SkipWithError("read failed");
            break;
        }
        const auto count = static_cast<std::size_t>(res.Count);
        x.resize(count);
        const double dt = r.Seconds / static_cast<double>(kScans);
        for (std::size_t j = 0; j < count; ++j) {
            const std::int64_t sample =
                plan.MinMax ? res.FirstDone + static_cast<std::int64_t>(j / 2) * step
                            : res.FirstDone + static_cast<std::int64_t>(j);
            x[j] = static_cast<double>(sample) * dt;
        }
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int k = 0; k < 2; ++k) {
            // One stroke per pixel column from its lowest to its highest point, the columns
            // joined, as a line over more points than pixels draws.
            const auto& y = res.Values[static_cast<std::size_t>(k)];
            line.clear();
            int column = std::numeric_limits<int>::min();
            double lo = 0, hi = 0;
            const auto flush = [&] {
                if (column == std::numeric_limits<int>::min()) return;
                line.emplace_back(column, 250 - lo / 12 * 250);
                line.emplace_back(column, 250 - hi / 12 * 250);
            };
            for (std::size_t j = 0; j < std::min(count, y.size()); ++j) {
                const int px = static_cast<int>(30 + (x[j] - v0) / (v1 - v0) * kPlot);
                if (px < 0 || px > kPlot + 60) continue;
                if (px != column) {
                    flush();
                    column = px;
                    lo = hi = y[j];
                }
                lo = std::min(lo, y[j]);
                hi = std::max(hi, y[j]);
            }
            flush();
            painter.setPen(k == 0 ? Qt::red : Qt::blue);
            painter.drawPolyline(line.data(), static_cast<int>(line.size()));
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void Chart(benchmark::State& state) {
    const TRecord& r = Record();
    const bool zoomed = state.range(0) == 1;
    const TCyfOverlayPlan plan = Plan(zoomed);
    TChart chart;
    chart.resize(kPlot + 60, 500);
    chart.LeftAxis()->SetVisible(false);
    std::array<TFastLineSeries*, 2> series{};
    for (std::size_t k = 0; k < 2; ++k) {
        TChartAxis* a = chart.AddCustomAxis();
        a->SetMinMax(-12, 12);
        series[k] = chart.AddSeries<TFastLineSeries>();
        series[k]->SetVertAxis(a);
        series[k]->SetColor(k == 0 ? clRed : clBlue);
    }
    const TCyfOverlayView v{kScans, 0, r.Seconds, zoomed ? 300.0 : 0.0, zoomed ? 300.01 : r.Seconds,
                            kPlot};
    chart.BottomAxis()->SetMinMax(v.ViewStart, v.ViewEnd);
    QImage image(kPlot + 60, 500, QImage::Format_RGB32);
    TCyfOverlay overlay;
    for (auto _ : state) {
        overlay.Clear();
        if (!overlay.Update(r.Source, plan, kWanted, kSensors, v.D0, v.D1, 0, kPlot, &r.Summary))
            state.SkipWithError("unpack failed");
        for (std::size_t k = 0; k < 2; ++k)
            series[k]->SetValues(overlay.Channel(static_cast<int>(k)).X,
                                 overlay.Channel(static_cast<int>(k)).Y);
        QPainter painter(&image);
        TCanvas canvas(painter);
        chart.Draw(canvas, TRect{0, 0, kPlot + 60, 500});
    }
    state.counters["points"] = static_cast<double>(overlay.Channel(0).X.size());
    state.counters["summary_reads"] = overlay.SummaryReads();
}

void Summary(benchmark::State& state) {
    const TRecord& r = Record();
    for (auto _ : state) {
        TCyfRecordSummary s;
        if (!s.Build(r.Source, kWanted, kSensors)) state.SkipWithError("summary failed");
    }
}

BENCHMARK(Ref)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3);
BENCHMARK(Chart)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(3);
BENCHMARK(Summary)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Record();  // packed and summarised before the timing
    vx::bench::RatioReporter reporter("Ref", "Chart", "vs_plain");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("view", 2,
                        "view 0: the whole record (min/max), 1: 10 000 samples; wall-clock ms, "
                        "best and median of the runs");
    bool met = true;
    const char* what[] = {"chart redrawn over the whole record, best",
                          "chart redrawn over 10 000 samples, best"};
    for (const auto& [view, best] : reporter.subject)
        if (view == 0 || view == 1)
            met = vx::bench::PrintVerdict(what[view], best, "ms", 30) && met;
    benchmark::Shutdown();
    return met ? 0 : 1;
}
