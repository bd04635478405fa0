// The simulated unit as its command line makes it with "--signal CHANNEL=KIND": the
// engine's signal on that channel of the stream, the default sines on the others, the
// speed constant or along a profile.
#pragma once

#include <cstddef>
#include <string>

#include "sim/EngineSource.h"
#include "tests/sim/LinkFixture.h"

namespace vx::test {

inline SimUnitConfig EngineUnit(std::size_t channel, const std::string& kind,
                                EngineProfile profile = EngineProfile::Constant) {
    SimUnitConfig unit = MakeUnit(1);
    unit.Engine.Channels[channel] = kind;
    unit.Engine.Profile = profile;
    unit.Stream.SourceForRate = [engine = unit.Engine](double rate, double syncRate) {
        return MakeEngineSource(engine, rate, syncRate);
    };
    return unit;
}

}  // namespace vx::test
