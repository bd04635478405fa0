// Opening an hour-long eight-channel recorder file (10^9 samples, about 1.5 GB, written
// once by the packer into a fresh folder in the temporary folder, removed at the end) into the
// oscilloscope window (offscreen): the time from the open to the first picture, and the
// redraw after scrolling and zooming to views of 10^4, 10^5 and 10^6 samples per channel.
// Each figure is set against a reference taken in the same run: the open against one
// plain read pass over the file's bytes, a redraw against a plain read of the bytes its
// view covers.
//
// A plain program: required are at most 1 s to the first picture and at most 100 ms per
// redraw at 10^6 samples per channel.
//
//   bench_datafile [--samples N] [--whole]
//     N: total samples, default 1e9; --whole: every view unpacked whole, as a live record's
//     view is (the way before views were drawn from per-column summaries), for comparison.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/OscRecorderView.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/datafile/DataFile.h"
#include "sim/Packer.h"
#include "toolkit/QtMainThread.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The recorder stream as the packer makes it, read at any offset.
class TPackedStream final : public TByteSource {
public:
    explicit TPackedStream(const TAdcPrm& h) : h_(h), packet_(h.PacketBytes) {
        src_.Code = [](int channel, int, std::int64_t scan) {
            return static_cast<std::uint16_t>((scan * 7 + channel * 500) & 0xFFF);
        };
    }
    std::uint64_t Size() const override {
        return std::uint64_t{h_.PacketBytes} * static_cast<std::uint64_t>(h_.Packets);
    }
    bool Read(std::uint64_t off, void* dst, std::size_t n) const override {
        auto* out = static_cast<std::uint8_t*>(dst);
        while (n > 0) {
            const std::uint64_t k = off / packet_.size();
            const std::size_t in = static_cast<std::size_t>(off % packet_.size());
            if (static_cast<std::int64_t>(k) != cached_) {
                PackPayload(h_, src_, static_cast<std::int64_t>(k), packet_.data());
                cached_ = static_cast<std::int64_t>(k);
            }
            const std::size_t m = std::min(n, packet_.size() - in);
            std::memcpy(out, packet_.data() + in, m);
            out += m;
            off += m;
            n -= m;
        }
        return true;
    }

private:
    TAdcPrm h_;
    TPackSource src_;
    mutable std::vector<std::uint8_t> packet_;
    mutable std::int64_t cached_ = -1;
};

bool WriteFile(const std::string& path, double totalSamples, TAdcPrm& h) {
    const std::array<int, 8> channels = {0, 1, 2, 3, 4, 5, 6, 7};
    const double scans = totalSamples / 8;
    h = MakeAdcPrm(channels, scans / 3600);
    h.Recorder = 1;
    const auto packets = static_cast<std::int64_t>(scans * 8 / kPacketSamples);
    SetRecord(h, 0, packets);

    TDataFileContent c;
    c.Kind = TSignalKind::Recorder;
    c.Header = h;
    const double seconds = static_cast<double>(h.Samples) / h.Rate;
    c.View.DataStart = 0;
    c.View.DataEnd = seconds;
    c.View.ViewStartFrac = 0.5;
    c.View.ViewLengthFrac = 1e4 / static_cast<double>(h.Samples);
    c.View.Rate = h.Rate;
    c.View.TriggerCh = kTriggerOff;
    c.Channels.OnOff = {1, 1, 1, 1, 1, 1, 1, 1, 0};
    for (int i = 0; i < 8; ++i) {
        TChannelView v;
        v.Index = static_cast<std::uint8_t>(i);
        v.Range = 10;
        v.EndPosition = 100;
        v.Minimum = -10;
        v.Maximum = 10;
        v.Scale = 1;
        v.Shift = 0.5;
        c.Channels.Views.push_back(v);
    }
    const TPackedStream stream(h);
    c.Samples = {0, stream.Size()};
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    TFdSink sink(fd);
    const TWriteResult r = WriteDataFileContent(c, stream, sink);
    const bool ok = r.Ok && ::fsync(fd) == 0;
    ::close(fd);
    if (!r.Ok) std::fprintf(stderr, "write failed: %s\n", r.Reason.c_str());
    return ok;
}

// One plain read pass over [off, off + n) of the file in 1 MiB pieces.
double PlainRead(const std::string& path, std::uint64_t off, std::uint64_t n) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint8_t> buf(1u << 20);
    const auto t0 = Clock::now();
    std::uint64_t sum = 0;
    while (n > 0) {
        const std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(n, buf.size()));
        const ssize_t got = ::pread(fd, buf.data(), m, static_cast<off_t>(off));
        if (got <= 0) break;
        sum += buf[0];
        off += static_cast<std::uint64_t>(got);
        n -= static_cast<std::uint64_t>(got);
    }
    const double t = Since(t0);
    ::close(fd);
    if (sum == 1) std::puts("");  // keeps the reads
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    double total = 1e9;
    bool whole = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--samples" && i + 1 < argc) total = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "--whole") whole = true;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A folder of its own in the temporary folder ($TMPDIR), removed at the end.
    std::string pattern = (std::filesystem::temp_directory_path() / "vx-bench-datafile.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const std::string path = (dir / "hour.vx4").string();
    TAdcPrm h;
    auto t0 = Clock::now();
    if (!WriteFile(path, total, h)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        std::filesystem::remove_all(dir);
        return 1;
    }
    const auto fileBytes = std::filesystem::file_size(path);
    std::printf("file: %.3g samples, %.2f GB, %.0f Hz x 8 channels, written in %.1f s\n", total,
                static_cast<double>(fileBytes) / 1e9, h.Rate, Since(t0));

    int status = 0;
    {
        QtMainThread main;
        ThreadJoiner joiner;
        TMainConfig config;
        config.ProgramFolder = dir.string() + "/";
        TOscUnit unit(config);
        unit.State.TempFileName = (dir / "TempData.tmp").string();
        TfmOsc win(unit, main, joiner, TOscWindowEnv{});
        win.RecorderView().Enabled = !whole;
        std::printf("views %s\n", whole ? "unpacked whole" : "drawn from per-column summaries");
        win.resize(1200, 600);
        win.show();
        QApplication::processEvents();

        // The reference first, so the page cache favours neither side.
        const double plain = PlainRead(path, 0, fileBytes);
        t0 = Clock::now();
        TParsedDataFile parsed = ParseDataFile(path);
        const double parse = Since(t0);
        const bool ok = win.FileReader().Apply(std::move(parsed), kDefaultReadDataFileSet);
        const double apply = Since(t0) - parse;
        win.chMain->repaint();
        const double open = Since(t0);
        std::printf("  (parse %.1f ms, apply %.1f ms, first paint %.1f ms)\n", parse * 1e3,
                    apply * 1e3, (open - parse - apply) * 1e3);
        if (!ok || win.srCh[0]->Count() == 0) {
            std::fprintf(stderr, "open failed: %s\n", win.FileReader().ReadErrorText.c_str());
            status = 1;
        }
        std::printf("open to first picture: %8.1f ms   plain read of the file: %8.1f ms   "
                    "ratio %.4f\n",
                    open * 1e3, plain * 1e3, open / plain);
        if (!vx::bench::PrintVerdict("open to first picture", open * 1e3, "ms", 1000)) status = 1;

        TScrollBarModel& bar = win.cscbMain->Model();
        const double period = 1 / h.Rate;
        std::mt19937_64 rng(7);
        const std::uint64_t bytesPerScan = std::uint64_t{h.PacketBytes} * 8 / kPacketSamples;
        for (double n : {1e4, 1e5, 1e6}) {
            const double len = n * period;
            std::uniform_real_distribution<double> at(bar.DataMin, bar.DataMax - len);
            double sum = 0, ref = 0;
            std::vector<double> times;
            const int rounds = 10;
            for (int r = 0; r < rounds; ++r) {
                const double a = at(rng);
                const auto first = static_cast<std::uint64_t>(a / period);
                ref += PlainRead(path, fileBytes - static_cast<std::uint64_t>(h.Packets) *
                                                      h.PacketBytes +
                                           first * bytesPerScan,
                                 static_cast<std::uint64_t>(n) * bytesPerScan);
                t0 = Clock::now();
                bar.SetView(a, a + len);
                win.chMain->repaint();
                const double t = Since(t0);
                times.push_back(t * 1e3);
                sum += t;
            }
            const double worst = *std::max_element(times.begin(), times.end());
            std::printf("redraw at %.0e samples/channel: best %7.2f ms, median %7.2f ms, mean "
                        "%7.2f ms, worst %7.2f ms   plain read of the view: %7.2f ms   ratio "
                        "%.2f\n",
                        n, *std::min_element(times.begin(), times.end()),
                        vx::bench::MedianOf(times), sum / rounds * 1e3, worst, ref / rounds * 1e3,
                        sum / ref);
            if (n == 1e6 && !vx::bench::PrintVerdict("redraw at 10^6 samples/channel, worst of 10",
                                                    worst, "ms", 100))
                status = 1;
        }
    }
    std::filesystem::remove_all(dir);
    return status;
}
