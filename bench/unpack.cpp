// Unpack against the plain loop that decodes the same 12-bit pairs to doubles with one
// multiply-add and nothing else, from memory and from a recorder file in the page cache.
//
// Cases: one channel with 10^8 samples, eight channels with 10^8 samples in total
// (1.25 x 10^7 scans). The reference writes into one preallocated array; Unpack writes
// into caller buffers (the same memory, so the comparison is of the loops alone) and
// into its own result arrays (as most callers use it: allocation included). The ratio
// is the reference's time over the case's time; the memory source must reach 0.5.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/samples/Unpack.h"
#include "sim/Packer.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kTotalSamples = 100'000'000;
constexpr double kRequiredRatio = 0.5;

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

// The reference into a freshly allocated array, as std::vector gives it: the cost model
// of Unpack's own result arrays (first touch of 800 MB and its value-initialisation).
double ReferenceFresh(const Case& c) {
    const auto t0 = Clock::now();
    std::vector<double> out(static_cast<std::size_t>(kTotalSamples));
    Reference(c, out.data());
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Result {
    double samplesPerSecond = 0;
    double ratio = 0;       // to the reference into a preallocated array
    double ratioFresh = 0;  // to the reference into a fresh array (0: not compared)
};
std::map<std::string, double> g_referenceSeconds;  // per pass, by case and kind
std::map<std::string, Result> g_results;

double ReferenceSeconds(const Case& c, bool fresh) {
    const std::string key = c.name + (fresh ? " fresh" : "");
    auto it = g_referenceSeconds.find(key);
    if (it != g_referenceSeconds.end()) return it->second;
    // The reference did not run in this invocation (filtered out): time it here.
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        double t = 0;
        if (fresh) {
            t = ReferenceFresh(c);
        } else {
            const auto t0 = Clock::now();
            Reference(c, SharedOut().data());
            benchmark::ClobberMemory();
            t = std::chrono::duration<double>(Clock::now() - t0).count();
        }
        best = std::min(best, t);
    }
    return g_referenceSeconds[key] = best;
}

void Report(benchmark::State& state, const std::string& key, const Case& c, double seconds,
            std::int64_t passes, bool ownArrays) {
    const double perPass = seconds / static_cast<double>(passes);
    Result r;
    r.samplesPerSecond = static_cast<double>(kTotalSamples) / perPass;
    r.ratio = ReferenceSeconds(c, false) / perPass;
    state.counters["samples_per_s"] = r.samplesPerSecond;
    state.counters["ratio"] = r.ratio;
    if (ownArrays) {
        r.ratioFresh = ReferenceSeconds(c, true) / perPass;
        state.counters["ratio_fresh"] = r.ratioFresh;
    }
    g_results[key] = r;
}

// range(1): 0 into the shared array, 1 into a fresh array per pass.
void BM_Reference(benchmark::State& state) {
    Case& c = GetCase(static_cast<int>(state.range(0)));
    const bool fresh = state.range(1) != 0;
    double* out = SharedOut().data();
    double seconds = 0;
    std::int64_t passes = 0;
    for (auto _ : state) {
        if (fresh) {
            seconds += ReferenceFresh(c);
        } else {
            const auto t0 = Clock::now();
            Reference(c, out);
            benchmark::ClobberMemory();
            seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        ++passes;
    }
    std::string key = c.name;
    if (fresh) key += " fresh";
    g_referenceSeconds[key] = seconds / static_cast<double>(passes);
    std::string name = "reference ";
    name += fresh ? "fresh array " : "";
    name += c.name;
    Report(state, name, c, seconds, passes, false);
}

TUnpackPrm Request(const Case& c, bool fromFile) {
    TUnpackPrm p;
    p.Header = c.header;
    if (fromFile) {
        p.Header.Recorder = 1;
        p.Place.File = c.fd;
        p.Place.FileOffset = 0;
    } else {
        p.Place.Memory = c.data.data();
        p.Place.MemorySize = c.data.size();
    }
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
    double seconds = 0;
    std::int64_t passes = 0;
    for (auto _ : state) {
        TUnpackPrm p = Request(c, fromFile);
        if (!ownArrays)
            for (int i = 0; i < c.header.ChannelsOn; ++i)
                p.Buffers[c.header.ScanList[i]] = out + i * c.scans;
        const auto t0 = Clock::now();
        const bool ok = Unpack(p);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++passes;
        if (!ok) {
            state.SkipWithError("Unpack failed");
            return;
        }
        state.PauseTiming();
        p = TUnpackPrm{};  // releasing the arrays is not Unpack's time
        state.ResumeTiming();
    }
    std::string name = "unpack ";
    name += fromFile ? "file " : "memory ";
    name += ownArrays ? "own arrays " : "caller buffers ";
    name += c.name;
    Report(state, name, c, seconds, passes, ownArrays);
}

void BM_UnpackMinMax(benchmark::State& state) {
    Case& c = GetCase(static_cast<int>(state.range(0)));
    const auto step = static_cast<std::uint32_t>(state.range(1));
    double seconds = 0;
    std::int64_t passes = 0;
    for (auto _ : state) {
        TUnpackPrm p = Request(c, false);
        const auto t0 = Clock::now();
        const bool ok = UnpackMinMax(p, step);
        benchmark::ClobberMemory();
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++passes;
        if (!ok) {
            state.SkipWithError("UnpackMinMax failed");
            return;
        }
    }
    std::string name = "minmax step ";
    name += std::to_string(step);
    name += ' ';
    name += c.name;
    Report(state, name, c, seconds, passes, false);
}

BENCHMARK(BM_Reference)
    ->ArgNames({"channels", "fresh"})
    ->ArgsProduct({{1, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Unpack)
    ->ArgNames({"channels", "file", "own_arrays"})
    ->ArgsProduct({{1, 8}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_UnpackMinMax)
    ->ArgNames({"channels", "step"})
    ->Args({1, 100000})
    ->Args({8, 12500})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%-40s %12s %8s %12s\n", "case (10^8 samples)", "samples/s", "ratio",
                "ratio_fresh");
    bool met = true, checked = false;
    for (const auto& [key, r] : g_results) {
        std::printf("%-40s %12.4g %8.3f", key.c_str(), r.samplesPerSecond, r.ratio);
        if (r.ratioFresh > 0) std::printf(" %12.3f", r.ratioFresh);
        std::printf("\n");
        if (key.rfind("unpack memory caller buffers", 0) == 0) {
            checked = true;
            met = met && r.ratio >= kRequiredRatio;
        }
    }
    if (checked)
        std::printf("Unpack from memory %s the required ratio %.2f to the reference loop\n",
                    met ? "reaches" : "FALLS BELOW", kRequiredRatio);
    return met ? 0 : 1;
}
