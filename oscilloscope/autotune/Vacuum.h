// The autotune on an intake-vacuum signal: each rising zero crossing that starts a
// strong positive half-wave marks a dead centre, one per cylinder, 720/n degrees apart.
// The strongest first-cylinder pulse, when the synchronisation axis shows, decides which
// crossing belongs to cylinder 1. Optionally reference points on the valve events and
// the ignition advance.
#pragma once

#include <cstdint>
#include <vector>

#include "oscilloscope/autotune/AutotuneContext.h"

namespace vx {

struct TVacuumCrossing {
    double Peak = 0;      // largest value of its positive half-wave
    double Position = 0;  // ruler position of its start
    std::uint32_t Start = 0;
    std::uint32_t Length = 0;
};

struct TVacuumOptions {
    bool FullCycleView = false;
    bool Points = false;
    int ValveCount = 2;
};

// The accepted rising crossings over the context's range.
std::vector<TVacuumCrossing> FindVacuumCrossings(const TAutotuneContext& ctx);

TAutotuneResult AutotuneFromVacuum(const TAutotuneContext& ctx, const TVacuumOptions& options);

}  // namespace vx
