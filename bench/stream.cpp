// Soak of the registration against the simulated unit over the loopback: a clean recorder
// registration at the highest rate the start block allows for one channel (6 MHz, fast
// converter mode) and for eight channels (500 kHz each), and with 2 % random loss, 0.5 %
// duplication and 0.5 % reordering at 100 kHz on one channel and 20 kHz on eight. The
// unit paces its packets in real time.
//
// A plain program, not a Google Benchmark: each case is one long run. It reports per case
// the samples lost (packets of the recorder file that differ from what the unit
// generated, or that never came; required: 0), the packets asked for again, the reader
// thread's CPU time per second of signal (CLOCK_THREAD_CPUTIME_ID; required: at most
// 50 ms at the highest rates) and its receive rounds per second.
//
// Reference in the same run, per case: the same stream (rate, faults, pacing) sent by the
// simulator's stream into a plain loop that receives one datagram per call and copies its
// payload into a ring slot by sequence number, nothing else; its thread CPU time per
// second of signal (`plain ms/s`) and the reader's multiple of it (`x plain`).
//
//   bench_stream [--seconds 60] [--case 1ch|1ch-faults|8ch|8ch-faults] [--dir /tmp]
//                [--rate R]   (every case at R scans per second instead of its own rate)
//                [--runs N]   (each case N times, 3 unless given)
//
// The verdicts at the end: no sample lost in any run, and at the clean rates the reader's
// CPU time at most 50 ms per second of signal in the best run (the median beside it).
//
// Nothing leaves the machine: the adapter list is the loopback alone.
#include <fcntl.h>
#include <unistd.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/acquisition/Registration.h"
#include "core/acquisition/StartBlock.h"
#include "core/general/MainThread.h"
#include "core/general/ThreadJoiner.h"
#include "core/link/DevLink.h"
#include "platform/Adapters.h"
#include "platform/UdpSocket.h"
#include "sim/Packer.h"
#include "sim/SimStream.h"
#include "sim/UnitSim.h"

namespace {

using namespace vx;

struct Spec {
    const char* name;
    std::vector<int> channels;
    double rate;
    bool faults;
};

struct Result {
    std::uint8_t error = 0;
    std::int64_t packets = 0;
    double signalSeconds = 0;
    std::int64_t lostSamples = 0;
    std::uint64_t resends = 0;
    std::uint64_t dropped = 0;  // by the reader: copies not asked for
    SimStreamStats sim;
    double readerCpuMsPerSecond = 0;
    double wakesPerSecond = 0;
    double wallSeconds = 0;
    double plainMsPerSecond = NAN;  // the reference: a plain receive loop
};

std::uint16_t FreePort() {
    UdpSocket probe;
    SockAddr4 local;
    if (!probe.Open() || !probe.Bind(kIp4Loopback, 0) || !probe.LocalAddress(local)) return 0;
    return local.port;
}

// Packets of the recorder file that differ from what the unit generated.
std::int64_t BadPackets(int fd, const TAdcPrm& h, std::int64_t firstPacket, std::int64_t packets) {
    const std::size_t payload = h.PacketBytes;
    const TPackSource source = DefaultStreamSource();
    constexpr std::int64_t kChunk = 4096;
    std::vector<std::uint8_t> file(kChunk * payload), want(payload);
    std::int64_t bad = 0;
    for (std::int64_t at = 0; at < packets; at += kChunk) {
        const std::int64_t m = std::min(kChunk, packets - at);
        const std::size_t bytes = static_cast<std::size_t>(m) * payload;
        std::size_t got = 0;
        while (got < bytes) {
            const ssize_t r =
                ::pread(fd, file.data() + got, bytes - got,
                        static_cast<off_t>(at * static_cast<std::int64_t>(payload) + got));
            if (r <= 0) break;
            got += static_cast<std::size_t>(r);
        }
        for (std::int64_t i = 0; i < m; ++i) {
            if (got < static_cast<std::size_t>(i + 1) * payload) {
                ++bad;
                continue;
            }
            PackPayload(h, source, firstPacket + at + i, want.data());
            if (std::memcmp(file.data() + i * payload, want.data(), payload) != 0) ++bad;
        }
    }
    return bad;
}

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

SimStreamFaults FaultsOf(const Spec& spec) {
    SimStreamFaults f;
    if (spec.faults) {
        f.DropProbability = 0.02;
        f.DuplicateProbability = 0.005;
        f.ReorderProbability = 0.005;
        f.Seed = 12345;
    }
    return f;
}

// The reference: CPU ms per second of signal of a plain receive loop on the loopback fed
// by the same stream; NaN when it cannot run.
double PlainReceiveMsPerSecond(const Spec& spec, double seconds) {
    TAdcPrm h = MakeAdcPrm(spec.channels, spec.rate);
    h.Rate = spec.rate;
    h.Recorder = 1;
    const TStartTiming timing = MakeStartTiming(h);
    UdpSocket rx, tx;
    SockAddr4 to;
    if (!timing.Valid() || !rx.Open() || !rx.Bind(kIp4Loopback, 0) || !rx.LocalAddress(to) ||
        !tx.Open() || !tx.Bind(kIp4Loopback, 0))
        return NAN;
    rx.SetReceiveBuffer(8 << 20);
    const timeval wait{0, 500000};  // the end: half a second without a datagram
    ::setsockopt(rx.Handle(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    const int n = h.ScanCount;
    const auto target = static_cast<std::uint32_t>(std::ceil(seconds * spec.rate * n / 512));
    const std::size_t payload = timing.Payload;
    constexpr std::size_t kSlots = 65536;
    double cpu = 0;
    std::thread loop([&] {
        std::vector<std::uint8_t> ring(kSlots * payload), buf(payload + 64);
        const double c0 = ThreadCpuSeconds();
        for (;;) {
            const ssize_t got = ::recv(rx.Handle(), buf.data(), buf.size(), 0);
            if (got < 0) break;  // time-out: the stream stopped or lost its tail
            if (static_cast<std::size_t>(got) != payload + 4) continue;  // the start answer
            const std::uint32_t seq =
                buf[0] | buf[1] << 8 | buf[2] << 16 | std::uint32_t{buf[3]} << 24;
            std::memcpy(ring.data() + (seq % kSlots) * payload, buf.data() + 4, payload);
            if (seq + 1 >= target) break;
        }
        cpu = ThreadCpuSeconds() - c0;
    });
    SimStreamConfig config;
    config.Pacing = SimPacing::RealTime;
    config.Faults = FaultsOf(spec);
    SimStream stream(config);
    stream.Start(timing.Block.data(), timing.Block.size(), tx.Handle(), to);
    loop.join();
    stream.Stop();
    const double signalSeconds = static_cast<double>(target) * 512 / (n * h.Rate);
    return cpu * 1e3 / signalSeconds;
}

bool RunCase(const Spec& spec, double seconds, const std::string& dir, Result& out) {
    const std::uint16_t port = FreePort();
    std::string locks = dir + "/vxlocks.XXXXXX";
    if (port == 0 || ::mkdtemp(locks.data()) == nullptr) return false;

    UnitSimConfig config;
    config.BindIp = kIp4Loopback;
    config.Port = port;
    SimUnitConfig unit;
    unit.Stream.Pacing = SimPacing::RealTime;
    unit.Stream.Faults = FaultsOf(spec);
    config.Units = {unit};
    UnitSim sim(config);
    std::string error;
    if (!sim.Start(error)) {
        std::fprintf(stderr, "simulator: %s\n", error.c_str());
        return false;
    }
    DevLinkOptions options;
    options.port = port;
    options.lockFolder = locks;
    DevLink link(options);
    if (!link.InitDevice(nullptr)) {
        std::fprintf(stderr, "link: %s\n", link.ErrorText().c_str());
        return false;
    }

    LoopMainThread main;
    ThreadJoiner joiner;
    TRegistration reg(link, main, joiner);
    TAdcPrm h = MakeAdcPrm(spec.channels, spec.rate);
    h.Rate = spec.rate;
    h.Recorder = 1;
    h.RecordLength = 1000000;  // the record starts at the stream's first scan
    const int n = h.ScanCount;
    const auto target = static_cast<std::int32_t>(std::ceil(seconds * spec.rate * n / 512));
    TAdcPlace place;
    bool ended = false;
    const std::string file = dir + "/TempData.tmp";
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint8_t started = reg.StartAdc(h, place, file, [&](std::uint8_t e) {
        if (e == kEventRecorder && reg.CopyRunningHeader().Header.Packets >= target) reg.StopAdc();
        if (e == kEventFinished) ended = true;
    });
    if (started != 0) {
        std::fprintf(stderr, "%s\n", StartErrorText(started).c_str());
        return false;
    }
    main.PumpUntil([&] { return ended; }, static_cast<int>((seconds + 60) * 1000));
    out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!ended) {
        std::fprintf(stderr, "the registration did not end\n");
        return false;
    }

    const TRunningCopy c = reg.CopyRunningHeader();
    const TRegStats stats = reg.Stats();
    out.error = reg.Error();
    out.packets = c.Header.Packets;
    out.signalSeconds = static_cast<double>(out.packets) * 512 / (n * h.Rate);
    out.resends = stats.ResendsSent;
    out.dropped = stats.Dropped;
    out.sim = sim.StreamStats(0);
    out.readerCpuMsPerSecond = stats.ReaderCpuNs / 1e6 / std::max(out.signalSeconds, 1e-9);
    out.wakesPerSecond = static_cast<double>(stats.Wakes) / std::max(out.signalSeconds, 1e-9);
    TAdcPrm packed = c.Header;
    const std::int64_t first = c.Header.FirstSample * n / 512;
    const std::int64_t bad = BadPackets(place.File, packed, first, out.packets);
    out.lostSamples = 512 * (bad + std::max<std::int64_t>(0, target - out.packets));
    ::close(place.File);
    ::unlink(file.c_str());
    std::filesystem::remove_all(locks);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 60;
    double rate = 0;
    int runs = 3;
    std::string only;
    std::string dir = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--case" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--rate" && i + 1 < argc)
            rate = std::atof(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(
                stderr,
                "usage: %s [--seconds S] [--case NAME] [--dir FOLDER] [--rate R] [--runs N]\n",
                argv[0]);
            return 2;
        }
    }
    if (!(seconds > 0)) seconds = 60;
    ::setenv(kAdaptersEnvVar, "lo", 1);

    Spec specs[] = {
        {"1ch", {0}, 6e6, false},
        {"1ch-faults", {0}, 1e5, true},
        {"8ch", {0, 1, 2, 3, 4, 5, 6, 7}, 5e5, false},
        {"8ch-faults", {0, 1, 2, 3, 4, 5, 6, 7}, 2e4, true},
    };
    if (rate > 0)
        for (Spec& s : specs) s.rate = rate;
    std::printf("%-11s %9s %9s %7s %11s %8s %8s %8s %8s %8s %11s %8s %6s %10s %7s\n", "case",
                "signal s", "packets", "error", "lost samp", "resends", "dropped", "sim lost",
                "sim dup", "sim reord", "reader ms/s", "wakes/s", "wall s", "plain ms/s",
                "x plain");
    bool ok = true;
    std::vector<std::string> verdicts;
    for (const Spec& s : specs) {
        if (!only.empty() && only != s.name) continue;
        std::printf("%-11s at %.0f scans/s\n", s.name, s.rate);
        std::vector<double> cpu, plain;
        std::int64_t lost = 0;
        for (int run = 0; run < runs; ++run) {
            Result r;
            r.plainMsPerSecond = PlainReceiveMsPerSecond(s, seconds);
            if (!RunCase(s, seconds, dir, r)) {
                std::printf("%-11s failed to run\n", s.name);
                ok = false;
                continue;
            }
            std::printf(
                "%-11s %9.2f %9lld %7u %11lld %8llu %8llu %8llu %8llu %8llu %11.3f %8.0f %6.1f "
                "%10.3f %7.2f\n",
                s.name, r.signalSeconds, static_cast<long long>(r.packets), unsigned{r.error},
                static_cast<long long>(r.lostSamples), static_cast<unsigned long long>(r.resends),
                static_cast<unsigned long long>(r.dropped),
                static_cast<unsigned long long>(r.sim.Dropped),
                static_cast<unsigned long long>(r.sim.Duplicated),
                static_cast<unsigned long long>(r.sim.Reordered), r.readerCpuMsPerSecond,
                r.wakesPerSecond, r.wallSeconds, r.plainMsPerSecond,
                r.readerCpuMsPerSecond / r.plainMsPerSecond);
            std::fflush(stdout);
            if (r.error != 0) ok = false;
            lost += r.lostSamples;
            cpu.push_back(r.readerCpuMsPerSecond);
            plain.push_back(r.plainMsPerSecond);
        }
        if (cpu.empty()) continue;
        char line[240];
        std::snprintf(line, sizeof line, "%-11s samples lost over %zu runs: %lld (required 0): %s",
                      s.name, cpu.size(), static_cast<long long>(lost),
                      lost == 0 ? "met" : "MISSED");
        verdicts.emplace_back(line);
        ok = ok && lost == 0;
        const double best = *std::min_element(cpu.begin(), cpu.end());
        const double bestPlain = *std::min_element(plain.begin(), plain.end());
        const bool clean = !s.faults;
        const bool met = !clean || best <= 50;
        std::snprintf(line, sizeof line,
                      "%-11s reader CPU best %.3f, median %.3f ms per s of signal; x plain %.2f "
                      "(best over best)%s%s",
                      s.name, best, vx::bench::MedianOf(cpu), best / bestPlain,
                      clean ? " (required <= 50): " : "", clean ? (met ? "met" : "MISSED") : "");
        verdicts.emplace_back(line);
        ok = ok && met;
    }
    std::printf("\n");
    for (const std::string& v : verdicts) std::printf("%s\n", v.c_str());
    return ok ? 0 : 1;
}
