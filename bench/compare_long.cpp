// The cylinder comparison's whole run (RunCmp, a first run: no memory kept) over long
// records at 1 MS/s, on one core, three figures with their requirements:
//
// 1. speed: every signal type over 60 s and 600 s of record, CPU time, best and median of
//    the runs (the lengths in turn), as a multiple of real time (required: >= 100); beside
//    it the reference `read`, the same range read from the record once, window by window,
//    and summed (what bringing the samples in costs at the least), and calc/read;
// 2. linearity: the time per second of record, 600 s against 60 s, each run's time taken
//    against the read of the same range right after it (the median of the runs' ratios for
//    each length, so that no single quick run decides; required: within 10 %). A second of
//    record costs more or less CPU time with the minute and with where the record lies in
//    memory (the read alone came out a few per cent cheaper a second over 600 s than over
//    the first 60 s): set against the read, the figure is the comparison's own. The plain
//    medians are printed beside it;
// 3. memory: the peak resident memory of a run above what the process held before it,
//    over 8-channel records at 1 MS/s of two lengths (required: <= 1 GiB, and not growing
//    with the length). The record lies in memory the system holds for the file (a memfd,
//    read through the file like a data file), which is not part of the process' resident
//    memory: the figure is the run's own. An hour of 8 channels at 1 MS/s is 43 GB packed,
//    more than this machine holds; shorter records show whether the figure grows.
//
// Each record is packed from one stretch of the type's simulated signal, a whole number of
// cycles long, repeated (the bench never holds the record as values); the 60 s run is the
// selection of the first 60 s of the 600 s record. The cranking type analyses one starter
// run, so its records are one run each from 1 s to a second before the end, the battery
// computed sample by sample as it is packed. Exits 1 when a requirement is missed.
//
//   bench_compare_long [--runs N] [--short S] [--long L] [--memory S1,S2] [--types 1,2,..]

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpCalc.h"
#include "bench/ProcMemory.h"
#include "core/samples/Unpack.h"
#include "sim/CompareRecord.h"
#include "sim/CompareSignals.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"

namespace {

constexpr double kRate = 1e6;
constexpr double kRealTimeRequired = 100;
constexpr double kLinearityAllowed = 0.10;
constexpr double kMemoryAllowedMiB = 1024;

const char* const kNames[] = {"any",      "intake", "injectors", "exhaust",
                              "cranking", "rail",   "primary"};

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// One stretch of the type's signal and sync bytes, a whole number of cycles of an 800 rpm
// engine (cranking: a starter run of 8 s in 10 s).
struct TPattern {
    std::vector<double> Signal;
    std::vector<std::uint8_t> Sync;
};

TPattern MakePattern(int type) {
    vx::CmpEngine e;
    vx::CmpSimRecord r;
    const double seconds = 6;  // 40 cycles
    switch (type) {
        case 1:
            r = vx::MakeCmpIntake(e, vx::IntakeVacuum{}, kRate, seconds);
            break;
        case 2:
            r = vx::MakeCmpInjectors(e, vx::CmpInjectors{}, kRate, seconds);
            break;
        case 3:
            r = vx::MakeCmpExhaust(e, vx::CmpExhaust{}, kRate, seconds);
            break;
        case 4: {
            vx::CmpStarter p;
            p.StartAt = 1;
            p.StopAt = 9;
            r = vx::MakeCmpStarter(e, p, kRate, 10);
            break;
        }
        case 5:
            r = vx::MakeCmpRail(e, vx::CmpRail{}, kRate, seconds);
            break;
        case 6:
            r = vx::MakeCmpPrimary(e, vx::CmpPrimary{}, kRate, seconds);
            break;
        default:
            r = vx::MakeCmpSlotSines(e, vx::CmpSlotSines{}, kRate, seconds);
            break;
    }
    return {std::move(r.Signal), std::move(r.Sync)};
}

double CodesPer(int type) {
    static const double codes[] = {1000, 1000, 50, 10000, 50, 500, 50};
    return codes[type];
}

struct TLongRecord {
    vx::TSimRecord Record;
    vx::TOscSnapshot Snap;
};

// `channels` channels at 1 MS/s for `seconds`, each the pattern repeated (cranking: one
// starter run over the record), packed scan by scan as they are asked for.
std::unique_ptr<TLongRecord> PackLong(const TPattern& p, int type, int channels, double seconds) {
    std::vector<int> list;
    for (int c = 0; c < channels; ++c) list.push_back(c);
    vx::TAdcPrm h = vx::MakeAdcPrm(list, kRate);
    if (!(h.Rate > 0)) {
        std::fprintf(stderr, "%d channels at %.0f S/s: no such header\n", channels, kRate);
        std::exit(2);
    }
    const auto n = static_cast<std::int64_t>(seconds * h.Rate);
    vx::SetRecord(h, 0, vx::LastPacketOfScans(std::max<int>(h.ScanCount, 1), n) + 1);
    h.Samples = static_cast<std::uint32_t>(std::min<std::int64_t>(h.Samples, n));
    const double codesPer = CodesPer(type);
    for (int c = 0; c < channels; ++c) {
        h.Gain[c] = 1 / codesPer;
        h.Offset[c] = -2048 / codesPer;
    }
    const auto P = static_cast<std::int64_t>(p.Signal.size());
    const auto S = static_cast<std::int64_t>(p.Sync.size());
    const double perSync = h.SyncRate > 0 ? h.Rate / h.SyncRate : 1;
    vx::TPackSource src;
    vx::CmpStarter starter;
    starter.StartAt = 1;
    starter.StopAt = seconds - 1;
    const double rate = h.Rate;
    src.Code = [&p, P, codesPer, type, starter, rate](int, int, std::int64_t i) {
        const double v = type == 4 ? vx::CmpStarterVolts(starter, vx::CmpEngine{}.Cylinders,
                                                         static_cast<double>(i) / rate)
                                   : p.Signal[static_cast<std::size_t>(i % P)];
        return static_cast<std::uint16_t>(
            std::clamp<long long>(std::llround(2048 + v * codesPer), 0, 4095));
    };
    src.Sync = [&p, S, perSync](std::int64_t j) -> std::uint8_t {
        const auto i = static_cast<std::int64_t>(static_cast<double>(j) * perSync);
        return p.Sync[static_cast<std::size_t>(i % S)];
    };
    auto r = std::make_unique<TLongRecord>();
    std::string error;
    if (!r->Record.Pack(h, src, error)) {
        std::fprintf(stderr, "packing: %s\n", error.c_str());
        std::exit(2);
    }
    vx::TOscSnapshot& s = r->Snap;
    s.Header = h;
    s.Source = r->Record.Source();
    s.SignalMode = vx::TSignalMode::Recorder;
    s.DataMax = h.Samples / h.Rate;
    s.ViewMax = s.DataMax;
    for (int c = 0; c < channels; ++c) s.ChannelOn[static_cast<std::size_t>(c)] = true;
    s.SyncOn = true;
    return r;
}

struct TRun {
    double Seconds = 0;  // CPU
    double PeakMiB = 0;  // resident memory above the run's start
    std::size_t Cycles = 0;
    std::string Message;
};

// One whole run over the first `seconds` of the record (all of it when 0).
TRun Calc(const TLongRecord& r, int type, double seconds) {
    vx::TOscSnapshot snap = r.Snap;
    vx::TCmpSettings set;
    set.SignalType = type;
    if (seconds > 0) {
        snap.SelectionActive = true;
        snap.SelectionStart = 0;
        snap.SelectionEnd = seconds;
        set.CalcSelect = true;
    }
    TRun out;
    set.WholeRecord = set.GoOnUnidentified = true;
    vx::TProgressSink sink;
    ResetPeak();
    const long before = StatusKiB("VmRSS:");
    const double t0 = CpuSeconds();
    {
        const vx::TCmpCalcRun run = vx::RunCmp(snap, set, sink);
        out.Cycles = run.Result.Cycles.size();
        if (!run.Boxes.empty()) out.Message = run.Boxes.back().Text;
    }
    out.Seconds = CpuSeconds() - t0;
    out.PeakMiB = static_cast<double>(StatusKiB("VmHWM:") - before) / 1024;
    return out;
}

// The reference: samples [0, seconds) of channel 0 read from the record once, a window of
// 2^20 at a time, and summed.
double Read(const TLongRecord& r, double seconds) {
    const vx::TAdcPrm& h = r.Snap.Header;
    const auto n = static_cast<std::int64_t>(std::min<double>(seconds * h.Rate, h.Samples));
    constexpr std::int64_t kWindow = std::int64_t{1} << 20;
    std::vector<double> values(kWindow);
    std::vector<std::uint8_t> sync(kWindow);
    vx::TUnpackPrm prm;
    prm.Wanted[0] = 1;
    prm.Wanted[vx::kSyncChannel] = 1;
    prm.SyncAsBytes = 1;
    prm.Buffers[0] = values.data();
    prm.SyncBuffer = sync.data();
    const double t0 = CpuSeconds();
    double sum = 0;
    for (std::int64_t a = 0; a < n; a += kWindow) {
        prm.First = a;
        prm.End = std::min(n, a + kWindow);
        vx::TUnpackResult res;
        if (!vx::Unpack(r.Snap.Source, prm, res)) return -1;
        for (std::int64_t i = 0; i < res.Count; ++i)
            sum += values[static_cast<std::size_t>(i)] + sync[static_cast<std::size_t>(i)];
    }
    const double t = CpuSeconds() - t0;
    if (sum == 0.123456789) std::printf(" ");  // keeps the sum
    return t;
}

struct TStats {
    double Best = 0, Median = 0;
};
TStats Stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    const std::size_t m = v.size() / 2;
    return {v.front(), v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2};
}

std::vector<double> Numbers(const char* text) {
    std::vector<double> out;
    for (const char* p = text; *p != 0;) {
        char* end = nullptr;
        out.push_back(std::strtod(p, &end));
        if (end == p) break;
        p = *end == ',' ? end + 1 : end;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is done
    int runs = 5;
    double shortSeconds = 60, longSeconds = 600;
    std::vector<double> memorySeconds = {30, 120};
    std::vector<double> types = {1, 2, 3, 4, 5, 6, 0};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--short")
            shortSeconds = std::atof(argv[i + 1]);
        else if (a == "--long")
            longSeconds = std::atof(argv[i + 1]);
        else if (a == "--memory")
            memorySeconds = Numbers(argv[i + 1]);
        else if (a == "--types")
            types = Numbers(argv[i + 1]);
    }
    bool missed = false;
    const auto verdict = [&missed](bool met) {
        missed = missed || !met;
        return met ? "met" : "MISSED";
    };

    std::printf("cylinder comparison, whole run at 1 MS/s, one core, %d runs (CPU s)\n", runs);
    std::printf("%-10s %6s %9s %9s %9s %9s %8s %9s %9s %7s %8s\n", "type", "s", "calc best",
                "median", "read best", "median", "calc/rd", "x rt best", "x median", "cycles",
                "peak MiB");
    struct TLine {
        int Type;
        double PerSecondShort, PerSecondLong;  // best
        double MedianShort, MedianLong;
        double VsReadShort, VsReadLong;  // the median of the runs' calc / read
    };
    std::vector<TLine> lines;
    for (const double t : types) {
        const int type = static_cast<int>(t);
        if (type < 0 || type > 6) continue;
        const TPattern pattern = MakePattern(type);
        const auto record = PackLong(pattern, type, 1, longSeconds);
        // Cranking: a record of its own for the short run.
        const auto shortRecord = type == 4 ? PackLong(pattern, type, 1, shortSeconds) : nullptr;
        TLine line{type, 0, 0, 0, 0, 0, 0};
        // The lengths' runs in turn, so that a change of the machine's load falls on both.
        const double lengths[2] = {shortSeconds, longSeconds};
        std::vector<double> calc[2], read[2];
        double peak[2] = {0, 0};
        std::size_t cycles[2] = {0, 0};
        std::string message[2];
        for (int k = 0; k < runs; ++k)
            for (int j = 0; j < 2; ++j) {
                const TRun r = shortRecord && j == 0 ? Calc(*shortRecord, type, 0)
                                                     : Calc(*record, type, j == 1 ? 0 : lengths[j]);
                calc[j].push_back(r.Seconds);
                peak[j] = std::max(peak[j], r.PeakMiB);
                cycles[j] = r.Cycles;
                if (!r.Message.empty()) message[j] = r.Message;
                read[j].push_back(Read(shortRecord && j == 0 ? *shortRecord : *record, lengths[j]));
            }
        for (int j = 0; j < 2; ++j) {
            const double seconds = lengths[j];
            const TStats c = Stats(calc[j]), rd = Stats(read[j]);
            std::printf("%-10s %6.0f %9.3f %9.3f %9.3f %9.3f %8.2f %9.1f %9.1f %7zu %8.1f %s\n",
                        kNames[type], seconds, c.Best, c.Median, rd.Best, rd.Median,
                        c.Best / rd.Best, seconds / c.Best, seconds / c.Median, cycles[j], peak[j],
                        verdict(cycles[j] > 0 && seconds / c.Best >= kRealTimeRequired));
            if (cycles[j] == 0) std::printf("  no result: %s\n", message[j].c_str());
            (j == 1 ? line.PerSecondLong : line.PerSecondShort) = c.Best / seconds;
            (j == 1 ? line.MedianLong : line.MedianShort) = c.Median / seconds;
            std::vector<double> vsRead;
            for (std::size_t k = 0; k < calc[j].size(); ++k)
                vsRead.push_back(calc[j][k] / read[j][k]);
            (j == 1 ? line.VsReadLong : line.VsReadShort) = Stats(vsRead).Median;
        }
        lines.push_back(line);
    }
    std::printf("(required: each type >= %.0f x real time, best of the runs)\n\n",
                kRealTimeRequired);

    std::printf(
        "linearity: CPU ms per second of record, best and median of the runs; each run against "
        "its read\n");
    std::printf("%-10s %10s %10s %10s %10s %10s %10s %8s %8s %10s\n", "type", "short", "long",
                "change", "median sh", "median lg", "change", "/read sh", "/read lg", "change");
    for (const TLine& l : lines) {
        const double change = l.PerSecondLong / l.PerSecondShort - 1;
        const double medianChange = l.MedianLong / l.MedianShort - 1;
        const double vsReadChange = l.VsReadLong / l.VsReadShort - 1;
        std::printf("%-10s %10.3f %10.3f %+9.1f%% %10.3f %10.3f %+9.1f%% %8.3f %8.3f %+9.1f%% %s\n",
                    kNames[l.Type], 1e3 * l.PerSecondShort, 1e3 * l.PerSecondLong, 100 * change,
                    1e3 * l.MedianShort, 1e3 * l.MedianLong, 100 * medianChange, l.VsReadShort,
                    l.VsReadLong, 100 * vsReadChange,
                    verdict(std::abs(vsReadChange) <= kLinearityAllowed));
    }
    std::printf(
        "(%.0f s against %.0f s; required: the medians of the runs against their reads within "
        "%.0f %%)\n\n",
        longSeconds, shortSeconds, 100 * kLinearityAllowed);

    std::printf("memory: peak resident memory above the run's start, 8 channels at 1 MS/s\n");
    std::printf("%-10s %8s %10s %12s\n", "type", "s", "record MB", "peak MiB");
    double first = -1;
    for (const double seconds : memorySeconds) {
        const TPattern pattern = MakePattern(1);
        const auto record = PackLong(pattern, 1, 8, seconds);
        double peak = 0;
        std::size_t cycles = 0;
        for (int k = 0; k < runs; ++k) {
            const TRun r = Calc(*record, 1, 0);
            peak = std::max(peak, r.PeakMiB);
            cycles = r.Cycles;
        }
        const double bytes =
            static_cast<double>(record->Snap.Header.Packets) * record->Snap.Header.PacketBytes;
        const bool grows = first >= 0 && peak > 1.1 * first + 16;
        if (first < 0) first = peak;
        std::printf("%-10s %8.0f %10.0f %12.1f %s%s\n", "intake", seconds, bytes / 1e6, peak,
                    verdict(cycles > 0 && peak <= kMemoryAllowedMiB && !grows),
                    grows ? " (grows with the length)" : "");
    }
    std::printf(
        "(required: <= %.0f MiB for an hour, so the figure must not grow with the "
        "record; the worst of the runs)\n",
        kMemoryAllowedMiB);
    return missed ? 1 : 0;
}
