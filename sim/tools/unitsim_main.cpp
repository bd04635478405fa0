// vextor4-unitsim: the simulated measuring unit as a program of its own.
#include <signal.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sim/UnitSim.h"
#include "sim/UnitSimOptions.h"

int main(int argc, char** argv) {
    // Skips the program's name; the views point into argv, which lasts as long as main.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    vx::UnitSimArgs parsed;
    std::string error;
    if (!vx::ParseUnitSimArgs(args, parsed, error)) {
        std::fprintf(stderr, "vextor4-unitsim: %s\n", error.c_str());
        // Exit code 2 stands for bad arguments, 1 for a simulator that could not start.
        return 2;
    }
    if (parsed.Help) {
        std::fputs(vx::UnitSimUsage().c_str(), stdout);
        return 0;
    }
    parsed.Config.Log = [](const std::string& line) {
        std::fprintf(stdout, "%s\n", line.c_str());
        // Flushed line by line, because stdout is fully buffered when it goes to a pipe or a file
        // and the lines would otherwise appear late.
        std::fflush(stdout);
    };
    parsed.Config.LogRequests = parsed.Verbose;

    // The signals are taken by sigwait below, not by a handler in whatever thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to happen before Start: a new thread inherits the signal mask, so the serving thread
    // then leaves SIGINT and SIGTERM pending for sigwait.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    vx::UnitSim sim(parsed.Config);
    if (!sim.Start(error)) {
        std::fprintf(stderr, "vextor4-unitsim: %s\n", error.c_str());
        return 1;
    }
    for (std::size_t i = 0; i < sim.UnitCount(); ++i)
        std::printf("unit %s waits on port %u\n", vx::MacToStr(sim.UnitMac(i)).c_str(),
                    unsigned(parsed.Config.Port));
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    sim.Stop();
    return 0;
}
