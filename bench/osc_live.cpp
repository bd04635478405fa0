// The oscilloscope window live beside the simulated unit at full rate (eight channels at
// 500 kHz, one channel at 6 MHz), in recorder and frame mode, with views of 0.01, 0.1 and
// 1 s. The window is the program's (offscreen), the chart paints as it would on a screen.
//
// A plain program, not a Google Benchmark: each case is one run of --seconds. It reports
// per case the GUI thread's CPU time per second of signal (CLOCK_THREAD_CPUTIME_ID;
// required: at most 0.3 s at the 0.1 s view, 0.2 s for the recorder of eight channels), the
// same for a reference that takes the same events without a window (only the running
// header copied), their ratio, and for the recorder the event lag over the first and the
// last quarter of the run: how long after the registration had the newest sample its event
// is handled by the window (a watcher thread notes every millisecond how far the
// registration is). It must not grow (required: last quarter at most 1.2 x the first).
// The lag against the wall clock since Run (wall0, wall1) is shown beside it: it also
// holds the simulator's own lateness: a loaded machine holds its thread up now and then,
// and it pays off the packets it owes afterwards (simlate: the most it was behind, given:
// the hold-ups over half a second it gave up instead), so the wall lag must not grow
// either.
//
//   bench_osc_live [--seconds 5] [--case rec-8ch|rec-3ch|rec-1ch|frm-8ch|frm-1ch] [--view V]
//                  [--sim "OPTIONS"] [--no-reference] [--runs N]
//
// --sim gives the simulated unit vextor4-unitsim's engine options in one argument (as
// scripts/run does), e.g. --sim "--signal 0=pressure --signal 1=vacuum --signal 2=crank":
// engine signals cost the simulator more per sample than the default sines.
// --no-reference leaves the reference run out (its column reads 0), for long runs of the
// lag alone. --runs N runs each case and view N times (3 unless given): the verdicts at the
// end take the best run and show the median beside it; the reference runs once a case.
// Nothing leaves the machine: the adapter list is the loopback alone.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/Broadcast.h"
#include "bench/RatioReporter.h"
#include "core/acquisition/Registration.h"
#include "core/general/ThreadJoiner.h"
#include "core/link/DevLink.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "platform/Adapters.h"
#include "platform/UdpSocket.h"
#include "sim/UnitSim.h"
#include "sim/UnitSimOptions.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "toolkit/QtMainThread.h"

namespace {

using namespace vx;

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::uint16_t FreePort() {
    UdpSocket probe;
    SockAddr4 local;
    if (!probe.Open() || !probe.Bind(kIp4Loopback, 0) || !probe.LocalAddress(local)) return 0;
    return local.port;
}

struct Spec {
    const char* name;
    TSignalMode mode;
    int channels;
    double rate;
};

struct Result {
    bool ok = false;
    double signalSeconds = 0;
    double cpuPerSecond = 0;
    double lagFirst = 0, lagLast = 0;    // behind the registration
    double wallFirst = 0, wallLast = 0;  // behind the wall clock since Run
    double simLate = 0;                  // the most the simulator was behind its schedule
    std::uint32_t simGivenUp = 0;        // hold-ups it gave up catching up with
    int events = 0;
    std::uint8_t error = 0;
};

// The unit on the loopback and the link to it.
struct Bench {
    std::string locks;
    std::unique_ptr<UnitSim> sim;
    std::unique_ptr<DevLink> link;

    bool Start(const std::string& dir, const SimUnitConfig& simulated) {
        const std::uint16_t port = FreePort();
        locks = dir + "/vxlocks.XXXXXX";
        if (port == 0 || ::mkdtemp(locks.data()) == nullptr) return false;
        UnitSimConfig config;
        config.BindIp = kIp4Loopback;
        config.Port = port;
        SimUnitConfig unit = simulated;
        unit.Stream.Pacing = SimPacing::RealTime;
        config.Units = {unit};
        sim = std::make_unique<UnitSim>(config);
        std::string error;
        if (!sim->Start(error)) {
            std::fprintf(stderr, "simulator: %s\n", error.c_str());
            return false;
        }
        DevLinkOptions options;
        options.port = port;
        options.lockFolder = locks;
        link = std::make_unique<DevLink>(options);
        if (!link->InitDevice(nullptr)) {
            std::fprintf(stderr, "link: %s\n", link->ErrorText().c_str());
            return false;
        }
        return true;
    }
    ~Bench() {
        link.reset();
        sim.reset();
        if (!locks.empty()) std::filesystem::remove_all(locks);
    }
};

TClbrData Calibration() {
    TClbrData c{};
    SetClbrDefaults(c, "");
    return c;
}

// Runs the event loop for ms, or until done() holds (looked at every 20 ms).
void RunLoopFor(int ms, const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(20);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The window: Run pressed with the mouse's own handler, the chart painted as on a screen.
Result RunWindow(const Spec& s, double view, double seconds, const std::string& dir,
                 const SimUnitConfig& simulated) {
    Result out;
    Bench b;
    if (!b.Start(dir, simulated)) return out;
    QtMainThread main;
    ThreadJoiner joiner;
    TRegistration reg(*b.link, main, joiner);
    TMainConfig config;
    config.ProgramFolder = dir + "/";
    TOscUnit unit(config);
    unit.State.TempFileName = b.locks + "/TempData.tmp";
    const TClbrData clbr = Calibration();
    std::vector<double> lags;                              // wall clock
    std::vector<double> lagsReg;                           // behind the registration
    std::vector<std::pair<double, std::int64_t>> handled;  // (time, samples) per event
    QElapsedTimer wall;
    TOscWindowEnv env;
    std::string box;
    env.ErrorBox = [&box](const std::string&, const std::string& t) { box = t; };
    env.Calibration = [&clbr] { return &clbr; };
    env.Broadcast = [&](std::uint8_t code) {
        if (code != ncode::SignalChanged || !unit.State.RegRunning) return;
        const TAdcPrm& h = unit.State.AdcPrmFrame.Header;
        if (h.Recorder == 1 && h.Rate > 0) {
            const double now = static_cast<double>(wall.nsecsElapsed()) * 1e-9;
            lags.push_back(now - h.Samples / h.Rate);
            handled.emplace_back(now, static_cast<std::int64_t>(h.Samples));
        }
        ++out.events;
    };
    {
        TfmOsc win(unit, main, joiner, env);
        win.Control().SetRegistration(&reg);
        win.resize(1200, 600);
        win.show();
        for (int i = 0; i < s.channels; ++i)
            if (QToolButton* b = win.ChannelTabs().btOnOff[static_cast<std::size_t>(i)];
                !b->isChecked())
                b->click();
        if (s.mode == TSignalMode::Recorder) Probe(win).btRec->click();
        if (s.mode == TSignalMode::Frames) Probe(win).btFrame->click();
        Probe(win).knFrec->SetSeriesValue(s.rate);
        Probe(win).cscbMain->Model().InitViewLen(view);
        win.ChangeControlPrm();
        QApplication::processEvents();

        const double cpu0 = ThreadCpuSeconds();
        wall.start();
        // Watcher: when the registration had how many samples.
        std::vector<std::pair<double, std::int64_t>> had;
        had.reserve(static_cast<std::size_t>(seconds * 1000 + 30000));
        std::atomic<bool> watching{true};
        std::thread watcher([&] {
            while (watching.load(std::memory_order_acquire)) {
                const TRunningCopy c = reg.CopyRunningHeader();
                had.emplace_back(static_cast<double>(wall.nsecsElapsed()) * 1e-9,
                                 static_cast<std::int64_t>(c.Header.Samples));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        Probe(win).btRun->click();
        // The event loop sleeps between events, as the program's does.
        RunLoopFor(static_cast<int>(seconds * 1000),
                   [&] { return !Probe(win).btRun->isChecked(); });
        Probe(win).btRun->click();
        RunLoopFor(20000, [&] { return !unit.State.RegRunning; });
        const double cpu = ThreadCpuSeconds() - cpu0;
        watching.store(false, std::memory_order_release);
        watcher.join();
        // Each event's samples against the first moment the registration had them.
        for (const auto& [t, n] : handled) {
            const auto it = std::lower_bound(had.begin(), had.end(), n,
                                             [](const std::pair<double, std::int64_t>& a,
                                                std::int64_t v) { return a.second < v; });
            lagsReg.push_back(it == had.end() ? NAN : t - it->first);
        }
        const TAdcPrm& h = unit.State.AdcPrmFrame.Header;
        out.error = reg.Error();
        if (!box.empty()) std::fprintf(stderr, "%s\n", box.c_str());
        const double rate = h.Rate > 0 ? h.Rate : s.rate;
        out.signalSeconds = s.mode == TSignalMode::Recorder
                                ? h.Samples / rate
                                : static_cast<double>(wall.elapsed()) / 1000.0;
        out.cpuPerSecond = cpu / std::max(out.signalSeconds, 1e-9);
        out.ok = !unit.State.RegRunning && out.error == 0;
        const SimStreamStats st = b.sim->StreamStats(0);
        out.simLate = st.LongestLate;
        out.simGivenUp = st.ScheduleGivenUp;
    }
    // Means over the first and the last quarter of the events.
    const auto quarters = [](const std::vector<double>& v, double& first, double& last) {
        if (v.empty()) return;
        const std::size_t q = std::max<std::size_t>(v.size() / 4, 1);
        for (std::size_t i = 0; i < q; ++i) first += v[i] / static_cast<double>(q);
        for (std::size_t i = v.size() - q; i < v.size(); ++i) last += v[i] / static_cast<double>(q);
    };
    quarters(lagsReg, out.lagFirst, out.lagLast);
    quarters(lags, out.wallFirst, out.wallLast);
    return out;
}

// The reference: the same registration, its events taken by copying the running header.
Result RunReference(const Spec& s, double seconds, const std::string& dir,
                    const SimUnitConfig& simulated) {
    Result out;
    Bench b;
    if (!b.Start(dir, simulated)) return out;
    LoopMainThread main;
    ThreadJoiner joiner;
    TRegistration reg(*b.link, main, joiner);
    std::vector<int> channels;
    for (int i = 0; i < s.channels; ++i) channels.push_back(i);
    TAdcPrm h{};
    h.ChannelsOn = static_cast<std::uint8_t>(s.channels);
    h.ScanCount = static_cast<std::uint8_t>(s.channels == 5 ? 6 : s.channels == 7 ? 8 : s.channels);
    for (int i = 0; i < s.channels; ++i) {
        h.ChannelOn[static_cast<std::size_t>(i)] = 1;
        h.ScanList[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    h.Rate = s.rate;
    h.Recorder = s.mode == TSignalMode::Recorder ? 1 : 0;
    h.RecordLength =
        s.mode == TSignalMode::Recorder ? 100000000 : static_cast<std::int32_t>(s.rate * 0.1);
    TAdcPlace place;
    bool ended = false;
    const double cpu0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    const std::string file = b.locks + "/TempData.tmp";
    const std::uint8_t started =
        reg.StartAdc(h, place, s.mode == TSignalMode::Osc ? "" : file, [&](std::uint8_t e) {
            const bool late =
                std::chrono::steady_clock::now() - t0 > std::chrono::duration<double>(seconds);
            if (e == kEventRecorder || e == kEventFrame) {
                const TRunningCopy c = reg.CopyRunningHeader();
                ++out.events;
                if (late)
                    reg.StopAdc();
                else if (e == kEventFrame)
                    reg.RequestRestart(h);
            }
            if (e == kEventFinished) ended = true;
        });
    if (started != 0) return out;
    main.PumpUntil([&] { return ended; }, static_cast<int>((seconds + 30) * 1000));
    const double cpu = ThreadCpuSeconds() - cpu0;
    const double wallS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const TRunningCopy c = reg.CopyRunningHeader();
    out.signalSeconds = s.mode == TSignalMode::Recorder ? c.Header.Samples / c.Header.Rate : wallS;
    out.cpuPerSecond = cpu / std::max(out.signalSeconds, 1e-9);
    out.error = reg.Error();
    out.ok = ended && out.error == 0;
    if (place.File >= 0) ::close(place.File);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    double seconds = 5;
    double onlyView = 0;
    std::string only, simText;
    bool reference = true;
    int runs = 3;
    const std::string dir = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (a == "--case" && i + 1 < argc)
            only = argv[++i];
        else if (a == "--view" && i + 1 < argc)
            onlyView = std::atof(argv[++i]);
        else if (a == "--sim" && i + 1 < argc)
            simText = argv[++i];
        else if (a == "--no-reference")
            reference = false;
        else if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr,
                         "usage: %s [--seconds S] [--case NAME] [--view V] [--sim OPTIONS] "
                         "[--no-reference] [--runs N]\n",
                         argv[0]);
            return 2;
        }
    }
    if (!(seconds > 0)) seconds = 5;
    ::setenv(kAdaptersEnvVar, "lo", 1);

    // The simulator's own options, split at blanks and read by its own parser.
    SimUnitConfig simulated;
    {
        const std::vector<std::string_view> views = SplitUnitSimText(simText);
        UnitSimArgs parsed;
        std::string error;
        if (!ParseUnitSimArgs(views, parsed, error) || parsed.Config.Units.size() != 1) {
            std::fprintf(stderr, "--sim: %s\n",
                         error.empty() ? "one unit's options" : error.c_str());
            return 2;
        }
        simulated = parsed.Config.Units.front();
    }
    const Spec specs[] = {
        {"rec-8ch", TSignalMode::Recorder, 8, 5e5}, {"rec-3ch", TSignalMode::Recorder, 3, 1e6},
        {"rec-1ch", TSignalMode::Recorder, 1, 6e6}, {"frm-8ch", TSignalMode::Frames, 8, 5e5},
        {"frm-1ch", TSignalMode::Frames, 1, 6e6},
    };
    std::printf("%-8s %6s %9s %10s %10s %7s %9s %9s %9s %9s %9s %7s %9s %5s\n", "case", "view s",
                "signal s", "gui s/s", "ref s/s", "ratio", "lag0 ms", "lag1 ms", "lag1/lag0",
                "wall0 ms", "wall1 ms", "events", "simlate", "given");
    bool ok = true;
    std::vector<std::string> verdicts;
    for (const Spec& s : specs) {
        if (!only.empty() && only != s.name) continue;
        const Result ref = reference ? RunReference(s, seconds, dir, simulated) : Result{};
        const bool rec = s.mode == TSignalMode::Recorder;
        for (double view : {0.01, 0.1, 1.0}) {
            if (onlyView > 0 && view != onlyView) continue;
            std::vector<double> cpu, lag;
            for (int run = 0; run < runs; ++run) {
                const Result r = RunWindow(s, view, seconds, dir, simulated);
                std::printf(
                    "%-8s %6.2f %9.2f %10.4f %10.4f %7.1f %9.1f %9.1f %9.2f %9.1f %9.1f %7d "
                    "%9.1f %5u%s\n",
                    s.name, view, r.signalSeconds, r.cpuPerSecond, ref.cpuPerSecond,
                    r.cpuPerSecond / std::max(ref.cpuPerSecond, 1e-9), r.lagFirst * 1e3,
                    r.lagLast * 1e3, rec ? r.lagLast / r.lagFirst : NAN, r.wallFirst * 1e3,
                    r.wallLast * 1e3, r.events, r.simLate * 1e3, r.simGivenUp,
                    r.ok ? "" : "  (failed)");
                std::fflush(stdout);
                if (!r.ok) ok = false;
                cpu.push_back(r.cpuPerSecond);
                if (rec) lag.push_back(r.lagLast / r.lagFirst);
            }
            // The best and the median of the runs against the requirement.
            const auto verdict = [&](const char* what, const std::vector<double>& v, double limit) {
                const double best = *std::min_element(v.begin(), v.end());
                const bool met = best <= limit;
                ok = ok && met;
                char line[200];
                std::snprintf(line, sizeof line,
                              "%-8s %5.2f s view: %s best %.3f, median %.3f (required <= %.2f): %s",
                              s.name, view, what, best, vx::bench::MedianOf(v), limit,
                              met ? "met" : "MISSED");
                verdicts.emplace_back(line);
            };
            if (view == 0.1)
                verdict("GUI CPU s per s of signal", cpu, rec && s.channels == 8 ? 0.2 : 0.3);
            if (rec) verdict("lag of the last quarter / the first", lag, 1.2);
        }
    }
    std::printf("\n(%d run%s a case; the reference once a case)\n", runs, runs == 1 ? "" : "s");
    for (const std::string& v : verdicts) std::printf("%s\n", v.c_str());
    return ok ? 0 : 1;
}
