// A registration stream of an engine for the simulated unit: chosen analogue channels
// carry the pressure of cylinder 1, the intake-manifold pulsation or a 60-2 crank sensor
// at one engine speed, the synchronisation channel the first-cylinder mark a spark
// advance before cylinder 1's top dead centre. Other channels keep the default sines.
#pragma once

#include <array>
#include <string_view>

#include "sim/Packer.h"
#include "sim/SimStream.h"

namespace vx {

enum class EngineSignal : std::uint8_t { Sine, Pressure, Vacuum, Crank };

struct EngineSource {
    double Rpm = 800;
    double SparkAdvance = 10;  // degrees before TDC
    std::array<EngineSignal, kAnalogChannels> Channels{};
    bool Any() const;
};

// "pressure", "vacuum", "crank", "sine"; false for another word.
bool ParseEngineSignal(std::string_view text, EngineSignal& out);

// The source for a stream of the given scan rate and synchronisation rate. One engine
// cycle (720 degrees) is computed per channel and repeated.
TPackSource MakeEngineSource(const EngineSource& engine, double scanRate, double syncRate);

}  // namespace vx
