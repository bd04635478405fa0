// The whole save of a large recorder record (N MiB of samples, sizes 64 and 256): the plan
// and the worker's write, that is the blocks, the 1 MiB sample copy from the record's
// file, the flush and the rename.
//
// Reference: a plain loop writing as many bytes in 1 MiB pieces to a new file in the same
// folder, flushed the same way: the file, then the folder that names it (as the save flushes
// its file and then the folder its rename changed). Each save runs beside a plain write
// (one after the other, their order swapped every time), so both meet the same traffic on
// the disk; the ratio save / write is taken for each pair. Required: the median of the
// pairs' ratios <= 1.25. Copies of the bench run at once take turns on the disk, a pair at
// a time (TDiskTurn).
// The files live in a fresh folder under VX_BENCH_DIR (default: the system's temporary
// folder; point it at a disk to time the disk), removed at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "oscilloscope/files/OscFileWriter.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// VX_BENCH_DIR, or the system's temporary folder.
std::filesystem::path Base() {
    const char* base = std::getenv("VX_BENCH_DIR");
    return base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
}

// A fresh folder of this run under Base(), removed at the end.
std::string Folder() {
    static const std::string dir = [] {
        std::string d = Base() / "vx_bench_save.XXXXXX";
        if (::mkdtemp(d.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        return d;
    }();
    return dir;
}

// bytes written to a new file target, piece after piece, and flushed with its folder.
void WriteFile(const std::string& target, std::uint64_t bytes,
               const std::vector<std::uint8_t>& piece) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::uint64_t left = bytes;
    while (left > 0) {
        const std::size_t n = left < piece.size() ? left : piece.size();
        if (::write(fd, piece.data(), n) != static_cast<ssize_t>(n)) break;
        left -= n;
    }
    ::fsync(fd);
    ::close(fd);
    const int dir = ::open(std::filesystem::path(target).parent_path().c_str(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
}

// Copies of this bench run at once (a process on each of three cores) take turns on the
// disk, a pair at a time: the disk cannot be pinned like a core, and a pair that met
// another copy's writes would time that copy's flushes (each flush waits for what the
// file system has in hand) rather than the save.
class TDiskTurn {
public:
    TDiskTurn() {
        fd_ = ::open((Base() / "vx_bench_save.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~TDiskTurn() {
        if (fd_ >= 0) ::close(fd_);
    }
    TDiskTurn(const TDiskTurn&) = delete;
    TDiskTurn& operator=(const TDiskTurn&) = delete;

private:
    int fd_ = -1;
};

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
        std::vector<std::uint8_t> piece(kMiB);
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i * 7);
        // On disk before the timing (flushed): its write-back must not compete with the save.
        WriteFile(path, std::uint64_t{768} * packets, piece);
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

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The whole save of rec to target; false (with the reason printed) when it failed.
bool Save(const Record& rec, const std::string& target) {
    vx::TSaveSnapshot s;
    s.SignalMode = vx::TSignalMode::Recorder;
    s.Header = rec.header;
    s.Place.File = rec.fd;
    s.DataMax = (rec.header.Samples - 1) / rec.header.Rate;
    s.ViewLen = s.DataMax;
    vx::TPlanResult r = vx::PlanDataFileSave(s, vx::kSaveWhole, target);
    if (!r.Plan) {
        std::fprintf(stderr, "save not planned: %s\n", r.Error.c_str());
        return false;
    }
    vx::TWriteJob job;
    vx::WritePlanToFile(*r.Plan, target, job);
    if (!job.Ok) std::fprintf(stderr, "save failed: %s\n", job.Error.c_str());
    return job.Ok;
}

// The reference: bytes written in 1 MiB pieces to a new file, flushed with its folder.
void PlainWrite(std::uint64_t bytes, const std::string& target) {
    static const std::vector<std::uint8_t> piece(kMiB, 0x5A);
    WriteFile(target, bytes, piece);
}

struct Figures {
    std::vector<double> save, write, ratio;  // seconds; save / write of each pair
};
std::map<long, Figures> figures;

void BM_save(benchmark::State& state) {
    const Record rec(state.range(0));
    const std::string saved = Folder() + "/save.vx4", written = Folder() + "/write.bin";
    Figures& f = figures[state.range(0)];
    for (auto _ : state) {
        const bool writeFirst = f.ratio.size() % 2 == 0;
        const TDiskTurn turn;
        double w = 0;
        if (writeFirst) {
            const auto t = std::chrono::steady_clock::now();
            PlainWrite(rec.Bytes(), written);
            w = Seconds(t);
        }
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = Save(rec, saved);
        const double sv = Seconds(t0);
        if (!writeFirst) {
            const auto t = std::chrono::steady_clock::now();
            PlainWrite(rec.Bytes(), written);
            w = Seconds(t);
        }
        if (!ok) {
            state.SkipWithError("the save failed");
            return;
        }
        state.SetIterationTime(sv);
        f.save.push_back(sv);
        f.write.push_back(w);
        f.ratio.push_back(sv / w);
    }
    std::filesystem::remove(saved);
    std::filesystem::remove(written);
    state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(rec.Bytes()) / 1e6,
                                                    benchmark::Counter::kIsIterationInvariantRate);
    state.counters["vs_write"] = vx::bench::MedianOf(f.ratio);
}

BENCHMARK(BM_save)
    ->Name("save")
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%6s %6s %10s %10s %10s %10s %10s\n", "MiB", "pairs", "save best", "median",
                "write best", "median", "save/write");
    bool met = true;
    for (const auto& [mib, f] : figures) {
        if (f.ratio.empty()) continue;
        const double ratio = vx::bench::MedianOf(f.ratio);
        std::printf("%6ld %6zu %10.1f %10.1f %10.1f %10.1f %10.2f\n", mib, f.ratio.size(),
                    1e3 * *std::min_element(f.save.begin(), f.save.end()),
                    1e3 * vx::bench::MedianOf(f.save),
                    1e3 * *std::min_element(f.write.begin(), f.write.end()),
                    1e3 * vx::bench::MedianOf(f.write), ratio);
    }
    std::printf(
        "(ms per whole save and per plain write beside it; save/write: the median of the "
        "pairs' ratios)\n");
    for (const auto& [mib, f] : figures) {
        if (f.ratio.empty()) continue;
        const std::string what = "save / write at " + std::to_string(mib) + " MiB, median of pairs";
        met = vx::bench::PrintVerdict(what.c_str(), vx::bench::MedianOf(f.ratio), "x", 1.25) && met;
    }
    std::filesystem::remove_all(Folder());
    benchmark::Shutdown();
    std::printf("%s\n", met ? "all requirements met" : "a requirement MISSED");
    return met ? 0 : 1;
}
