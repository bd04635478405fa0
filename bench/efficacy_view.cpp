// The efficacy chart's raw channel overlay: a redraw of the chart with two raw channels of
// a 10-minute record at 1 MS/s (6 x 10^8 scans of two channels, packed once as the unit's
// recorder stream in a file in memory), over an 800-pixel plot:
//   chart/0  the whole record: min/max pairs (step = samples per pixel div 20, in whole
//            blocks of the record's summary), read from the summary;
//   chart/1  zoomed to 10 000 samples: the samples as they are, unpacked.
// Each chart row takes the view again (the overlay's cache dropped first, as a new view
// outside it does), puts both channels into their series and draws the chart into an
// image. The reference ref/N is the unpack of the same view alone (UnpackMinMax for the
// whole record, Unpack for the zoomed view). Wanted: each chart row <= 30 ms. The
// summary row is the making of the record's summary (once per record, off the GUI
// thread). Times are wall-clock, best per run; the ratios chart/ref are printed at the end.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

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
                2048 + 1500 * std::sin(2 * M_PI * static_cast<double>(i) / 65536.0) + 100 * std::sin(0.37 * i));
        TPackSource src;
        src.Code = [table](int channel, int, std::int64_t scan) {
            return (*table)[static_cast<std::size_t>((scan / 16 + channel * 9000) & 0xFFFF)];
        };
        src.Sync = [](std::int64_t) -> std::uint8_t { return 128; };
        std::string error;
        if (!out->Packed.Pack(h, src, error)) std::fprintf(stderr, "pack: %s\n", error.c_str());
        out->Source = out->Packed.Source();
        out->Seconds = static_cast<double>(kScans) / kRate;
        if (!out->Summary.Build(out->Source, kWanted, kSensors)) std::fprintf(stderr, "summary failed\n");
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

void Ref(benchmark::State& state) {
    const TRecord& r = Record();
    const TCyfOverlayPlan plan = Plan(state.range(0) == 1);
    TUnpackPrm prm;
    prm.First = plan.First;
    prm.End = plan.End;
    prm.Wanted[0] = prm.Wanted[1] = 1;
    TUnpackResult res;
    for (auto _ : state) {
        const bool ok = plan.MinMax ? UnpackMinMax(r.Source, prm, static_cast<std::uint32_t>(plan.Step), res)
                                    : Unpack(r.Source, prm, res);
        if (!ok) state.SkipWithError("unpack failed");
        benchmark::DoNotOptimize(res.Count);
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
    const TCyfOverlayView v{kScans, 0, r.Seconds, zoomed ? 300.0 : 0.0, zoomed ? 300.01 : r.Seconds, kPlot};
    chart.BottomAxis()->SetMinMax(v.ViewStart, v.ViewEnd);
    QImage image(kPlot + 60, 500, QImage::Format_RGB32);
    TCyfOverlay overlay;
    for (auto _ : state) {
        overlay.Clear();
        if (!overlay.Update(r.Source, plan, kWanted, kSensors, v.D0, v.D1, 0, kPlot, &r.Summary))
            state.SkipWithError("unpack failed");
        for (std::size_t k = 0; k < 2; ++k)
            series[k]->SetValues(overlay.Channel(static_cast<int>(k)).X, overlay.Channel(static_cast<int>(k)).Y);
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

BENCHMARK(Ref)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Chart)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(Summary)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Record();  // packed and summarised before the timing
    vx::bench::RatioReporter reporter("Ref", "Chart", "vs_unpack");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("view", 1, "view 0: the whole record (min/max), 1: 10 000 samples; best wall-clock time");
    benchmark::Shutdown();
    return 0;
}
