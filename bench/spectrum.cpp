// The spectrum analyser at its largest window (2^20 samples), each against a reference in
// the same run:
//   recompute          a whole run of the engine (unpacking one channel of a recorder
//                      record, spectrum, source trace) against the bare FFT of 2^20, the
//                      engine's arrays kept from a run before the timing;
//   recompute_filter   the same with the drawn filter on (curve applied, inverse FFT);
//   recompute_db       the same in dB, for information;
//   first_run, first_run_filter  the same on a fresh engine each time (its arrays
//                      allocated and first written in the run), for information;
//   spectrogram        the 8189 frames with levels, colours and auto range against 8189
//                      bare 512-point FFTs;
//   paint              every cell into a 1600 x 900 plot against one fill of that image.
// Required: recompute <= 1.3 x and recompute_filter <= 2.5 x the bare FFT, spectrogram
// <= 60 ms, paint <= 15 ms. Times are wall-clock, best and median of three repetitions;
// the ratios and verdicts are printed at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "analyses/spectrum/SgmPainter.h"
#include "analyses/spectrum/engine/SpaEngine.h"
#include "bench/RatioReporter.h"
#include "core/dsp/FftR2.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"

namespace {

using namespace vx;

constexpr int kN = 1 << 20;

std::vector<double> Signal(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = 1.5 + 2 * std::sin(i * 0.785) + 0.5 * std::sin(i * 1.96) +
                                         0.01 * static_cast<double>((std::int64_t{i} * 7919) % 101);
    return v;
}

// A record of the simulated unit with the tones on channel 7, 2^20 samples at 10 kHz, the
// whole of it on the screen.
struct TRecord {
    TSimRecord record;
    TOscSnapshot snap;
    bool ok = false;
    TRecord() {
        SimUnitConfig unit;
        unit.Engine.Channels[6] = "tones";
        std::string error;
        ok = MakeEngineRecord(unit, 10000, kN / 10000.0, record, error);
        if (!ok) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return;
        }
        snap.Source = record.Source();
        snap.Header = snap.Source.Header;
        snap.DataMax = snap.Header.Samples / snap.Header.Rate;
        snap.ViewMax = snap.DataMax;
        for (std::size_t ch = 0; ch < 8; ++ch) snap.ChannelOn[ch] = snap.Header.ChannelOn[ch] != 0;
        snap.ActiveChannel = 6;
    }
};

TRecord& Record() {
    static TRecord r;
    return r;
}

void BM_Fft(benchmark::State& state) {
    const std::vector<double> v = Signal(kN);
    std::vector<double> re(kN), im(kN);
    for (auto _ : state) {
        std::copy(v.begin(), v.end(), re.begin());
        std::fill(im.begin(), im.end(), 0.0);
        FFT(kN, false, re.data(), im.data());
        benchmark::DoNotOptimize(re.data());
    }
}

bool RunOnce(TSpaEngine& e, const TRecord& r, const TSpaSettings& settings, TSpaCurve& curve) {
    e.ClearRequest();
    if (e.Calculate(r.snap, {}, settings, curve) != TSpaRunResult::Done || e.Window.N != kN)
        return false;
    benchmark::DoNotOptimize(e.SrcY.data());
    return true;
}

// fresh: a new engine each iteration; else one engine that ran once before the timing.
void Recompute(benchmark::State& state, bool filter, bool fresh, bool dB = false) {
    TRecord& r = Record();
    if (!r.ok) {
        state.SkipWithError("no record");
        return;
    }
    TSpaSettings settings;
    settings.FilterOn = filter;
    settings.dB = dB;
    TSpaCurve curve;
    TSpaEngine e;
    if (!fresh && !RunOnce(e, r, settings, curve)) {
        state.SkipWithError("the run failed");
        return;
    }
    for (auto _ : state) {
        if (fresh) {
            TSpaEngine f;
            if (!RunOnce(f, r, settings, curve)) {
                state.SkipWithError("the run failed");
                return;
            }
        } else if (!RunOnce(e, r, settings, curve)) {
            state.SkipWithError("the run failed");
            return;
        }
    }
}
void BM_Recompute(benchmark::State& state) {
    Recompute(state, false, false);
}
void BM_RecomputeFilter(benchmark::State& state) {
    Recompute(state, true, false);
}
void BM_RecomputeDb(benchmark::State& state) {
    Recompute(state, false, false, true);
}
void BM_FirstRun(benchmark::State& state) {
    Recompute(state, false, true);
}
void BM_FirstRunFilter(benchmark::State& state) {
    Recompute(state, true, true);
}

void BM_Fft512s(benchmark::State& state) {
    const std::vector<double> v = Signal(kN);
    const int frames = SgmFrameCount(kN);
    std::vector<double> re(kSgmFrame), im(kSgmFrame);
    for (auto _ : state) {
        for (int i = 0; i < frames; ++i) {
            std::copy_n(v.begin() + i * kSgmHop, kSgmFrame, re.begin());
            std::fill(im.begin(), im.end(), 0.0);
            FFT(kSgmFrame, false, re.data(), im.data());
        }
        benchmark::DoNotOptimize(re.data());
    }
}

void BM_Spectrogram(benchmark::State& state) {
    const std::vector<double> v = Signal(kN);
    std::vector<double> x;
    SpaSourceX(0, 10000, kN, nullptr, x);
    TSpectrogram s;
    for (auto _ : state) {
        if (!ComputeSpectrogram(v, 10, x, false, s)) {
            state.SkipWithError("no spectrogram");
            return;
        }
        benchmark::DoNotOptimize(s.Colours.data());
    }
    state.counters["frames"] = s.Frames();
}

void BM_Fill(benchmark::State& state) {
    TBitmap image(1600, 900);
    int i = 0;
    for (auto _ : state) {
        image.Fill(RGB(0, 0, static_cast<std::uint8_t>(i++)));
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
}

void BM_Paint(benchmark::State& state) {
    const std::vector<double> v = Signal(kN);
    std::vector<double> x;
    SpaSourceX(0, 10000, kN, nullptr, x);
    TSpectrogram s;
    if (!ComputeSpectrogram(v, 10, x, false, s)) {
        state.SkipWithError("no spectrogram");
        return;
    }
    const TSgmView view{x.front(), x.back(), 0, 5};
    TBitmap image;
    for (auto _ : state) {
        PaintSpectrogram(s, view, 1600, 900, clWhite, image);
        benchmark::DoNotOptimize(image.ScanLine(0));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto ms = benchmark::kMillisecond;
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"fft_2^20", BM_Fft},
        {"recompute", BM_Recompute},
        {"recompute_filter", BM_RecomputeFilter},
        {"recompute_db", BM_RecomputeDb},
        {"first_run", BM_FirstRun},
        {"first_run_filter", BM_FirstRunFilter},
        {"fft512_x8189", BM_Fft512s},
        {"spectrogram", BM_Spectrogram},
        {"fill_1600x900", BM_Fill},
        {"paint", BM_Paint},
    };
    // A warm-up first: on a busy core one iteration may fill the time, and it should not
    // be the one that first writes the case's fresh memory.
    for (const auto& [name, fn] : cases)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(ms)
            ->UseRealTime()
            ->MinWarmUpTime(0.2)
            ->Repetitions(3);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vx::bench::NamedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Subject, reference, and the limit of the ratio (NaN: for information) or of the time.
    struct TRow {
        const char* Subject;
        const char* Reference;
        double RatioLimit, MsLimit;
    };
    const TRow rows[] = {
        {"recompute", "fft_2^20", 1.3, NAN},        {"recompute_filter", "fft_2^20", 2.5, NAN},
        {"recompute_db", "fft_2^20", NAN, NAN},     {"first_run", "fft_2^20", NAN, NAN},
        {"first_run_filter", "fft_2^20", NAN, NAN}, {"spectrogram", "fft512_x8189", NAN, 60},
        {"paint", "fill_1600x900", NAN, 15}};
    std::printf("\n%18s %10s %10s %16s %10s %10s %8s\n", "subject", "ms", "median", "reference",
                "ms", "median", "ratio");
    for (const TRow& r : rows) {
        const double a = reporter.Best(r.Subject), b = reporter.Best(r.Reference);
        if (std::isnan(a) || std::isnan(b)) continue;
        std::printf("%18s %10.3f %10.3f %16s %10.3f %10.3f %8.2f\n", r.Subject, a,
                    reporter.Median(r.Subject), r.Reference, b, reporter.Median(r.Reference),
                    a / b);
    }
    std::printf("(wall-clock, best and median of the repetitions; the ratio of the best)\n");
    bool met = true;
    for (const TRow& r : rows) {
        const double a = reporter.Best(r.Subject), b = reporter.Best(r.Reference);
        if (std::isnan(a) || std::isnan(b)) continue;
        const std::string what = std::string(r.Subject) + ", best";
        if (!std::isnan(r.RatioLimit))
            met = vx::bench::PrintVerdict((what + " / " + r.Reference).c_str(), a / b, "x",
                                          r.RatioLimit) &&
                  met;
        if (!std::isnan(r.MsLimit))
            met = vx::bench::PrintVerdict(what.c_str(), a, "ms", r.MsLimit) && met;
    }
    benchmark::Shutdown();
    return met ? 0 : 1;
}
