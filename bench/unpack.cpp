// Unpack against the plain loop that decodes the same 12-bit pairs to doubles with one
// multiply-add and nothing else, from memory and from a recorder file in the page cache.
//
// Cases: one channel with 10^8 samples, eight channels with 10^8 samples in total
// (1.25 x 10^7 scans). The reference writes into one preallocated array; Unpack writes
// into caller buffers (the same memory, so the comparison is of the loops alone) and
// into its own result arrays (as most callers use it: allocation included, compared with
// the reference writing a fresh array). UnpackMinMax reduces the same samples, in one
// request and in requests of 2048 samples as a redrawing view makes them. The ratio is
// the reference's time over the case's time; every pass of a case runs beside a pass of
// its reference, so both meet the same load of the machine. UnpackMinMax is compared with
// a plain loop that decodes the same way and keeps the least and greatest value of every
// bucket of `step` scans per channel. Required: 0.5 for the memory source into caller
// buffers, 0.9 (to the fresh reference) for the memory source into its own arrays, 0.6
// for every UnpackMinMax case.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/samples/Unpack.h"
#include "sim/Packer.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kTotalSamples = 100'000'000;
constexpr double kRequiredRatio = 0.5;
constexpr double kRequiredFreshRatio = 0.9;
constexpr double kRequiredMinMaxRatio = 0.6;
constexpr std::int64_t kSmallRequest = 2048;  // samples per request of the redrawing view

struct Case {
    std::string name;
    TAdcPrm header;                  // frame header (memory source)
    std::vector<std::uint8_t> data;  // the packets
    std::string file;                // the same packets as a recorder stream
    int fd = -1;
    std::int64_t scans = 0;
};

std::uint16_t BenchCode(int channel, int position, std::int64_t scan) {
    return static_cast<std::uint16_t>((scan * 2654435761u + position * 40503u) >> 7 & 0xFFF);
}
std::uint8_t BenchSync(std::int64_t index) {
    return static_cast<std::uint8_t>(index);
}

Case& GetCase(int channels) {
    static std::map<int, std::unique_ptr<Case>> cases;
    auto& c = cases[channels];
    if (c) return *c;
    c = std::make_unique<Case>();
    std::vector<int> on;
    for (int i = 0; i < channels; ++i) on.push_back(i);
    c->name = std::to_string(channels) + "ch";
    c->scans = kTotalSamples / channels;
    c->header = MakeAdcPrm(on, channels == 1 ? 1000000 : 100000);
    SetFrame(c->header, 0, static_cast<std::uint32_t>(c->scans));
    c->data = PackFrame(c->header, TPackSource{BenchCode, BenchSync});
    // The recorder stream: the same payloads from offset 0, read once so the page cache
    // holds them.
    c->file = "/tmp/vx_bench_unpack_" + c->name + "_" + std::to_string(::getpid());
    c->fd = ::open(c->file.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (c->fd >= 0) {
        ::unlink(c->file.c_str());
        std::size_t done = 0;
        while (done < c->data.size()) {
            const ssize_t w = ::write(c->fd, c->data.data() + done, c->data.size() - done);
            if (w <= 0) break;
            done += static_cast<std::size_t>(w);
        }
        std::vector<std::uint8_t> warm(1 << 20);
        for (off_t at = 0; ::pread(c->fd, warm.data(), warm.size(), at) > 0; at += warm.size()) {
        }
    }
    return *c;
}

// One output buffer of 10^8 doubles shared by the reference and the caller-buffer cases.
std::vector<double>& SharedOut() {
    static std::vector<double> out(kTotalSamples, 0.0);
    return out;
}

// The plain loop: every pair of every packet, one multiply-add per sample.
void Reference(const Case& c, double* out) {
    const std::size_t P = c.header.PacketBytes;
    const double g = c.header.Gain[0], o = c.header.Offset[0];
    const std::size_t packets = c.data.size() / P;
    const std::int64_t total = c.scans * c.header.ScanCount;
    std::int64_t k = 0;
    for (std::size_t p = 0; p < packets; ++p) {
        const std::uint8_t* s = c.data.data() + p * P;
        const std::int64_t pairs = std::min<std::int64_t>(256, (total - k + 1) / 2);
        for (std::int64_t j = 0; j < pairs; ++j) {
            const unsigned b0 = s[3 * j], b1 = s[3 * j + 1], b2 = s[3 * j + 2];
            out[k + 2 * j] = static_cast<double>(b0 | ((b1 & 15u) << 8)) * g + o;
            out[k + 2 * j + 1] = static_cast<double>(((b1 >> 4) << 8) | b2) * g + o;
        }
        k += 2 * pairs;
    }
}

// The reference into a freshly allocated array: the cost model of Unpack's own result
// arrays (allocation and first touch of 800 MB; nothing is written twice).
double ReferenceFresh(const Case& c) {
    const auto t0 = Clock::now();
    const std::unique_ptr<double[]> out(new double[static_cast<std::size_t>(kTotalSamples)]);
    Reference(c, out.get());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The plain min/max loop: the decoding of Reference, then per channel the least and
// greatest value of every `step` scans, a pair per bucket and channel into out.
void MinMaxReference(const Case& c, std::int64_t step, std::vector<double>& out) {
    const std::size_t P = c.header.PacketBytes;
    const double g = c.header.Gain[0], o = c.header.Offset[0];
    const int S = c.header.ScanCount;
    const std::size_t packets = c.data.size() / P;
    const std::int64_t total = c.scans * S;
    out.clear();
    double lo[8], hi[8];
    for (int ch = 0; ch < S; ++ch) lo[ch] = 1e300, hi[ch] = -1e300;
    double v[512];
    std::int64_t k = 0, inBucket = 0;
    int ch = 0;
    for (std::size_t p = 0; p < packets; ++p) {
        const std::uint8_t* src = c.data.data() + p * P;
        const std::int64_t pairs = std::min<std::int64_t>(256, (total - k + 1) / 2);
        for (std::int64_t j = 0; j < pairs; ++j) {
            const unsigned b0 = src[3 * j], b1 = src[3 * j + 1], b2 = src[3 * j + 2];
            v[2 * j] = static_cast<double>(b0 | ((b1 & 15u) << 8)) * g + o;
            v[2 * j + 1] = static_cast<double>(((b1 >> 4) << 8) | b2) * g + o;
        }
        const std::int64_t n = std::min<std::int64_t>(2 * pairs, total - k);
        for (std::int64_t j = 0; j < n; ++j) {
            lo[ch] = std::min(lo[ch], v[j]);
            hi[ch] = std::max(hi[ch], v[j]);
            if (++ch < S) continue;
            ch = 0;
            if (++inBucket < step) continue;
            inBucket = 0;
            for (int i = 0; i < S; ++i) {
                out.push_back(lo[i]);
                out.push_back(hi[i]);
                lo[i] = 1e300, hi[i] = -1e300;
            }
        }
        k += n;
    }
    if (inBucket > 0)
        for (int i = 0; i < S; ++i) out.push_back(lo[i]), out.push_back(hi[i]);
    benchmark::DoNotOptimize(out.data());
}

double Seconds(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Result {
    double samplesPerSecond = 0;
    double ratio = 0;       // to the reference beside it (0: not compared)
    double ratioFresh = 0;  // to the reference into a fresh array (0: not compared)
    double ratioMedian = 0, ratioFreshMedian = 0;  // the same of the median passes
};
// Times are the best pass of a case and of the reference beside it: on a shared machine
// the best pass is the one the other processes disturbed least; the medians are shown
// beside them.
std::map<std::string, Result> g_results;

double Best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// The passes of the case, and of the references run beside it (empty: none).
void Report(benchmark::State& state, const std::string& key, const std::vector<double>& passes,
            const std::vector<double>& refPasses, const std::vector<double>& freshPasses = {}) {
    if (passes.empty()) return;
    Result r;
    const double best = Best(passes), median = vx::bench::MedianOf(passes);
    r.samplesPerSecond = static_cast<double>(kTotalSamples) / best;
    state.counters["samples_per_s"] = r.samplesPerSecond;
    if (!refPasses.empty()) {
        r.ratio = Best(refPasses) / best;
        r.ratioMedian = vx::bench::MedianOf(refPasses) / median;
        state.counters["ratio"] = r.ratio;
    }
    if (!freshPasses.empty()) {
        r.ratioFresh = Best(freshPasses) / best;
        r.ratioFreshMedian = vx::bench::MedianOf(freshPasses) / median;
        state.counters["ratio_fresh"] = r.ratioFresh;
    }
    g_results[key] = r;
}

TSignalSource Source(const Case& c, bool fromFile) {
    if (!fromFile) return MemorySource(c.header, c.data.data(), c.data.size());
    TAdcPrm h = c.header;
    h.Recorder = 1;
    TAdcPlace place;
    place.File = c.fd;
    place.FileOffset = 0;
    return OwnSource(h, place);
}

TUnpackPrm Request(const Case& c) {
    TUnpackPrm p;
    p.First = 0;
    p.End = c.scans;
    for (int i = 0; i < c.header.ChannelsOn; ++i) p.Wanted[c.header.ScanList[i]] = 1;
    return p;
}

// range(0): channels; range(1): 0 memory, 1 file; range(2): 0 caller buffers, 1 own arrays.
void BM_Unpack(benchmark::State& state) {
    Case& c = GetCase(static_cast<int>(state.range(0)));
    const bool fromFile = state.range(1) != 0;
    const bool ownArrays = state.range(2) != 0;
    if (fromFile && c.fd < 0) {
        state.SkipWithError("no recorder file");
        return;
    }
    double* out = SharedOut().data();
    const TSignalSource src = Source(c, fromFile);
    TUnpackPrm p = Request(c);
    if (!ownArrays)
        for (int i = 0; i < c.header.ChannelsOn; ++i)
            p.Buffers[c.header.ScanList[i]] = out + i * c.scans;
    std::vector<double> passes, refPasses, freshPasses;
    for (auto _ : state) {
        // Each pass beside a pass of its reference: the plain loop into the same memory,
        // or for own arrays the plain loop into a fresh array (fresh memory for both).
        if (ownArrays) {
            freshPasses.push_back(ReferenceFresh(c));
        } else {
            const auto r0 = Clock::now();
            Reference(c, out);
            benchmark::ClobberMemory();
            refPasses.push_back(Seconds(r0));
        }
        TUnpackResult r;
        const auto t0 = Clock::now();
        const bool ok = Unpack(src, p, r);
        benchmark::ClobberMemory();
        const double t = Seconds(t0);
        passes.push_back(t);
        state.SetIterationTime(t);
        if (!ok) {
            state.SkipWithError("Unpack failed");
            return;
        }
        r = TUnpackResult{};  // releasing the arrays is not Unpack's time
    }
    std::string name = "unpack ";
    name += fromFile ? "file " : "memory ";
    name += ownArrays ? "own arrays " : "caller buffers ";
    name += c.name;
    Report(state, name, passes, refPasses, freshPasses);
}

// range(0): channels; range(1): step; range(2): 0 one request, 1 requests of kSmallRequest.
void BM_UnpackMinMax(benchmark::State& state) {
    Case& c = GetCase(static_cast<int>(state.range(0)));
    const auto step = static_cast<std::uint32_t>(state.range(1));
    const bool small = state.range(2) != 0;
    const TSignalSource src = Source(c, false);
    TUnpackPrm p = Request(c);
    const std::int64_t piece = small ? kSmallRequest : c.scans;
    std::vector<double> refOut;
    refOut.reserve(static_cast<std::size_t>(2 * c.header.ScanCount * (c.scans / step + 1)));
    std::vector<double> passes, refPasses;
    for (auto _ : state) {
        const auto r0 = Clock::now();
        MinMaxReference(c, step, refOut);
        refPasses.push_back(Seconds(r0));
        TUnpackResult r;
        bool ok = true;
        const auto t0 = Clock::now();
        for (std::int64_t first = 0; ok && first < c.scans; first += piece) {
            p.First = first;
            p.End = std::min(c.scans, first + piece);
            ok = UnpackMinMax(src, p, step, r);
        }
        benchmark::ClobberMemory();
        const double t = Seconds(t0);
        passes.push_back(t);
        state.SetIterationTime(t);
        if (!ok) {
            state.SkipWithError("UnpackMinMax failed");
            return;
        }
    }
    std::string name = "minmax ";
    name += small ? "requests of 2048, " : "";
    name += "step ";
    name += std::to_string(step);
    name += ' ';
    name += c.name;
    Report(state, name, passes, refPasses);
}

BENCHMARK(BM_Unpack)
    ->ArgNames({"channels", "file", "own_arrays"})
    ->ArgsProduct({{1, 8}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_UnpackMinMax)
    ->ArgNames({"channels", "step", "small"})
    ->Args({1, 100000, 0})
    ->Args({8, 12500, 0})
    ->Args({1, 1024, 1})
    ->Args({8, 1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-44s %12s %8s %8s %12s %8s\n", "case (10^8 samples)", "samples/s", "ratio",
                "median", "ratio_fresh", "median");
    bool met = true;
    const auto require = [&](const std::string& key, const char* what, double ratio,
                             double required) {
        met = vx::bench::PrintVerdict((std::string(what) + " (" + key + "), best").c_str(), ratio,
                                      "x the plain loop's speed", required, false) &&
              met;
    };
    for (const auto& [key, r] : g_results) {
        std::printf("%-44s %12.4g", key.c_str(), r.samplesPerSecond);
        if (r.ratio > 0)
            std::printf(" %8.3f %8.3f", r.ratio, r.ratioMedian);
        else
            std::printf(" %8s %8s", "-", "-");
        if (r.ratioFresh > 0) std::printf(" %12.3f %8.3f", r.ratioFresh, r.ratioFreshMedian);
        std::printf("\n");
    }
    std::printf(
        "(ratios: the plain loop's time over the case's, of the best passes and of the "
        "median passes)\n");
    for (const auto& [key, r] : g_results) {
        if (key.rfind("unpack memory caller buffers", 0) == 0)
            require(key, "Unpack from memory", r.ratio, kRequiredRatio);
        if (key.rfind("unpack memory own arrays", 0) == 0)
            require(key, "Unpack into its own arrays", r.ratioFresh, kRequiredFreshRatio);
        if (key.rfind("minmax", 0) == 0)
            require(key, "UnpackMinMax", r.ratio, kRequiredMinMaxRatio);
    }
    return met ? 0 : 1;
}
