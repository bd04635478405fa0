// The whole save of a large recorder record (N MiB of samples, default sizes 64 and 256):
// the plan and the worker's write, that is the blocks, the 1 MiB sample copy from the
// record's file, the flush and the rename. Required: at least 0.8 x the speed of the
// reference.
//
// Reference in the same run: a plain loop writing as many bytes in 1 MiB pieces to a new
// file in the same folder, flushed the same way. The ratio save/write of the times is
// added to each save row as `vs_write` (required <= 1.25) and printed again at the end.
// The files live in a fresh folder under VX_BENCH_DIR (default: the system's temporary
// folder; point it at a disk to time the disk), removed at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "oscilloscope/files/OscFileWriter.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A fresh folder of this run under VX_BENCH_DIR (default: the system's temporary
// folder), removed at the end.
std::string Folder() {
    static const std::string dir = [] {
        const char* base = std::getenv("VX_BENCH_DIR");
        std::string d =
            (base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
            "vx_bench_save.XXXXXX";
        if (::mkdtemp(d.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return d;
    }();
    return dir;
}

// A recorder stream of about n MiB, two channels: its header and its file.
struct Record {
    vx::TAdcPrm header;
    std::string path;
    int fd = -1;
    explicit Record(long mib) {
        const auto packets =
            static_cast<std::int32_t>(static_cast<std::uint64_t>(mib) * kMiB / 768);
        header.ChannelsOn = header.ScanCount = 2;
        header.ChannelOn[0] = header.ChannelOn[1] = 1;
        header.ScanList[1] = 1;
        // A unit's calibration: a scanned channel of no gain is a header the writer refuses.
        header.Gain[0] = header.Gain[1] = 0.005;
        header.Rate = 100000;
        header.Recorder = 1;
        header.PacketBytes = 768;
        header.Packets = packets;
        header.Samples = static_cast<std::uint32_t>(std::uint64_t{768} * packets / 3);
        path = Folder() + "/source.tmp";
        const int w = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<std::uint8_t> piece(kMiB);
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i * 7);
        std::uint64_t left = std::uint64_t{768} * packets;
        while (left > 0) {
            const std::size_t n = left < kMiB ? left : kMiB;
            if (::write(w, piece.data(), n) != static_cast<ssize_t>(n)) break;
            left -= n;
        }
        // On disk before the timing: its write-back must not compete with the save.
        ::fsync(w);
        ::close(w);
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~Record() {
        ::close(fd);
        std::filesystem::remove(path);
    }
    std::uint64_t Bytes() const {
        return std::uint64_t{768} * static_cast<std::uint64_t>(header.Packets);
    }
};

void BM_save(benchmark::State& state) {
    const Record rec(state.range(0));
    vx::TSaveSnapshot s;
    s.SignalMode = vx::TSignalMode::Recorder;
    s.Header = rec.header;
    s.Place.File = rec.fd;
    s.DataMax = (rec.header.Samples - 1) / rec.header.Rate;
    s.ViewLen = s.DataMax;
    const std::string target = Folder() + "/save.vx4";
    for (auto _ : state) {
        vx::TPlanResult r = vx::PlanDataFileSave(s, vx::kSaveWhole, target);
        if (!r.Plan) {
            state.SkipWithError(r.Error.c_str());
            return;
        }
        vx::TWriteJob job;
        vx::WritePlanToFile(*r.Plan, target, job);
        if (!job.Ok) {
            state.SkipWithError(job.Error.c_str());
            return;
        }
    }
    std::filesystem::remove(target);
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(rec.Bytes()) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

void BM_write(benchmark::State& state) {
    const std::uint64_t bytes =
        std::uint64_t{768} * (static_cast<std::uint64_t>(state.range(0)) * kMiB / 768);
    std::vector<std::uint8_t> piece(kMiB, 0x5A);
    const std::string target = Folder() + "/write.bin";
    for (auto _ : state) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::uint64_t left = bytes;
        while (left > 0) {
            const std::size_t n = left < kMiB ? left : kMiB;
            if (::write(fd, piece.data(), n) != static_cast<ssize_t>(n)) break;
            left -= n;
        }
        ::fsync(fd);
        ::close(fd);
    }
    std::filesystem::remove(target);
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_write)
    ->Name("write")
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3);
BENCHMARK(BM_save)
    ->Name("save")
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vx::bench::RatioReporter reporter("write", "save", "vs_write");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable("MiB", 1,
                        "ms per whole save and per plain write, best and median of repetitions");
    bool met = true;
    for (const auto& [mib, save] : reporter.subject) {
        const auto write = reporter.reference.find(mib);
        if (write == reporter.reference.end()) continue;
        const std::string what = "save / write at " + std::to_string(mib) + " MiB, best";
        met = vx::bench::PrintVerdict(what.c_str(), save / write->second, "x", 1.25) && met;
        std::printf("save / write at %ld MiB, median: %.2f x\n", mib,
                    reporter.SubjectMedian(mib) / reporter.ReferenceMedian(mib));
    }
    std::filesystem::remove_all(Folder());
    benchmark::Shutdown();
    return met ? 0 : 1;
}
