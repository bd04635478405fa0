// Opening an hour-long eight-channel recorder file (10^9 samples, about 1.5 GB, written
// once by the packer into a fresh folder in the temporary folder, removed at the end) into the
// oscilloscope window (offscreen): the time from the open to the first picture, the making
// of the record's summary on a worker, the redraw after scrolling and zooming to views of
// 10^4 samples per channel up to the longest the window allows (10^6), and lengthening a view
// of 10^4 samples by a tenth at a time up to that. Each redraw is set against a reference
// taken in the same run: a plain read of the bytes its view covers, and the same view drawn
// again (the chart's own drawing, nothing read); the open against one plain read pass over
// the file's bytes.
//
// A plain program: required are at most 1 s to the first picture, a redraw of any view in
// at most 16 ms (the median of its rounds), and every lengthening in at most 50 ms. Prints
// best, median and worst, met or missed, and exits 1 when a requirement is missed; beside
// them the window thread's CPU time, which tells the redraw's own cost from waiting for the
// core on a loaded machine.
//
//   bench_datafile [--samples N] [--whole] [--no-record-summary]
//     N: total samples, default 1e9; --whole: every view unpacked whole, as a live record's
//     view is; --no-record-summary: long views summarised from their own samples at each
//     redraw, without the record's summary (the way before it), for comparison.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/RatioReporter.h"

#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscRecorderView.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/datafile/DataFile.h"
#include "oscilloscope/files/OscFileReader.h"
#include "sim/Packer.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "toolkit/QtMainThread.h"

namespace {

using namespace vx;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The window thread's own CPU time, ms: beside the wall time it shows how much of a redraw
// was waiting for the core on a loaded machine.
double CpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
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
    c.Kind = TSignalMode::Recorder;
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
    bool whole = false, noRecordSummary = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--samples" && i + 1 < argc) total = std::atof(argv[i + 1]);
        if (std::string(argv[i]) == "--whole") whole = true;
        if (std::string(argv[i]) == "--no-record-summary") noRecordSummary = true;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A folder of its own in the temporary folder ($TMPDIR), removed at the end.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vx-bench-datafile.XXXXXX").string();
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

    bool met = true;
    {
        QtMainThread main;
        ThreadJoiner joiner;
        TMainConfig config;
        config.ProgramFolder = dir.string() + "/";
        TOscUnit unit(config);
        unit.State.TempFileName = (dir / "TempData.tmp").string();
        TfmOsc win(unit, main, joiner, TOscWindowEnv{});
        TOscRecorderView& view = win.RecorderView();
        view.Enabled = !whole;
        if (noRecordSummary) view.SetRecordSummaryFrom(std::int64_t{1} << 62);
        std::printf("views %s\n", whole             ? "unpacked whole"
                                  : noRecordSummary ? "summarised from their own samples"
                                                    : "drawn from the record's summary");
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
        Probe(win).chMain->repaint();
        const double open = Since(t0);
        std::printf("  (parse %.1f ms, apply %.1f ms, first paint %.1f ms)\n", parse * 1e3,
                    apply * 1e3, (open - parse - apply) * 1e3);
        if (!ok || Probe(win).srCh[0]->Count() == 0) {
            std::fprintf(stderr, "open failed: %s\n", win.FileReader().ReadErrorText.c_str());
            met = false;
        }
        std::printf(
            "open to first picture: %8.1f ms   plain read of the file: %8.1f ms   "
            "ratio %.4f\n",
            open * 1e3, plain * 1e3, open / plain);
        met = vx::bench::PrintVerdict("open to first picture", open * 1e3, "ms", 1000) && met;

        // The record's summary is made on a worker while the window goes on.
        if (!whole && !noRecordSummary) {
            const auto until = Clock::now() + std::chrono::minutes(10);
            while (!view.RecordSummarised() && Clock::now() < until) {
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::printf("record summary: %s after %.2f s, %.1f MB (%.3f bytes a sample)\n",
                        view.RecordSummarised() ? "made" : "NOT made", Since(t0),
                        static_cast<double>(view.RecordSummaryBytes()) / 1e6,
                        static_cast<double>(view.RecordSummaryBytes()) / total);
            if (!view.RecordSummarised()) met = false;
        }

        TScrollBarModel& bar = Probe(win).cscbMain->Model();
        const double period = 1 / h.Rate;
        std::mt19937_64 rng(7);
        const std::uint64_t bytesPerScan = std::uint64_t{h.PacketBytes} * 8 / kPacketSamples;
        const std::uint64_t dataStart =
            fileBytes - static_cast<std::uint64_t>(h.Packets) * h.PacketBytes;
        const double samples = static_cast<double>(h.Samples);
        std::printf("\n%-22s %9s %9s %9s %12s %8s %10s %10s\n", "redraw, samples/ch", "best ms",
                    "median", "worst", "plain read", "ratio", "same view", "cpu median");
        // Up to the longest view the window allows (RecordRecMax samples).
        const double longestView = std::min(samples, bar.MaxLen / period);
        for (double n : {1e4, 1e5, 3e5, longestView}) {
            n = std::min(n, longestView);
            const double len = n * period;
            std::uniform_real_distribution<double> at(bar.DataMin,
                                                      std::max(bar.DataMin, bar.DataMax - len));
            std::vector<double> times, same, cpu;
            double ref = 0;
            const int rounds = 10;
            for (int r = 0; r < rounds; ++r) {
                const double a = at(rng);
                const auto first = static_cast<std::uint64_t>((a - bar.DataMin) / period);
                ref += PlainRead(path, dataStart + first * bytesPerScan,
                                 static_cast<std::uint64_t>(n) * bytesPerScan);
                t0 = Clock::now();
                const double c0 = CpuMs();
                bar.SetView(a, a + len);
                Probe(win).chMain->repaint();
                times.push_back(Since(t0) * 1e3);
                cpu.push_back(CpuMs() - c0);
                // The same view drawn again: the chart's own drawing, nothing read.
                t0 = Clock::now();
                Probe(win).chMain->Invalidate();
                Probe(win).chMain->repaint();
                same.push_back(Since(t0) * 1e3);
            }
            const double shown = (bar.ViewMax - bar.ViewMin) / period;
            const double best = *std::min_element(times.begin(), times.end());
            const double worst = *std::max_element(times.begin(), times.end());
            const double median = vx::bench::MedianOf(times);
            std::printf("%-22.3g %9.2f %9.2f %9.2f %12.2f %8.3f %10.2f %10.2f\n", shown, best,
                        median, worst, ref / rounds * 1e3, median / (ref / rounds * 1e3),
                        vx::bench::MedianOf(same), vx::bench::MedianOf(cpu));
            char what[96];
            std::snprintf(what, sizeof what, "redraw of a view of %.3g samples/channel, median", n);
            met = vx::bench::PrintVerdict(what, median, "ms", 16) && met;
        }

        // Lengthening: a view of 10^4 samples grows by a tenth at a time to the longest the
        // window allows.
        std::vector<double> times, cpu;
        double longest = 0;
        const double most = std::min(bar.MaxLen, bar.DataMax - bar.DataMin);
        for (int r = 0; r < 3; ++r) {
            double len = 1e4 * period;
            const double a = bar.DataMin + (r + 1) * (bar.DataMax - bar.DataMin) / 5;
            bar.SetView(a - len / 2, a + len / 2);
            Probe(win).chMain->repaint();
            while (len < most) {
                len = std::min(len * 1.1, most);
                const double lo = std::clamp(a - len / 2, bar.DataMin, bar.DataMax - len);
                t0 = Clock::now();
                const double c0 = CpuMs();
                bar.SetView(lo, lo + len);
                Probe(win).chMain->repaint();
                times.push_back(Since(t0) * 1e3);
                cpu.push_back(CpuMs() - c0);
                longest = std::max(longest, (bar.ViewMax - bar.ViewMin) / period);
            }
        }
        std::printf(
            "\nlengthening from 10^4 samples/channel to the longest view by a tenth, %zu "
            "steps (longest view %.3g samples/channel): best %.2f ms, median %.2f ms, worst %.2f "
            "ms "
            "(cpu median %.2f, worst %.2f)\n",
            times.size(), longest, *std::min_element(times.begin(), times.end()),
            vx::bench::MedianOf(times), *std::max_element(times.begin(), times.end()),
            vx::bench::MedianOf(cpu), *std::max_element(cpu.begin(), cpu.end()));
        met = vx::bench::PrintVerdict("lengthening a view, worst",
                                      *std::max_element(times.begin(), times.end()), "ms", 50) &&
              met;
    }
    std::filesystem::remove_all(dir);
    std::printf("%s\n", met ? "all requirements met" : "a requirement MISSED");
    return met ? 0 : 1;
}
