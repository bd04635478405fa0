/*
 * Computes a test signal that switches between two sine tones every second, and scales it to codes
 * for an engine channel.
 */
#include "sim/Tones.h"

#include <cmath>
#include <numbers>

#include "sim/Generators.h"

namespace vx {

double TonesAt(double t) {
    // Both frequencies are whole numbers of hertz, so each tone begins its second at phase 0.
    const bool high = std::fmod(std::floor(t > 0 ? t : 0), 2.0) == 1.0;
    const double f = high ? kTonesHighHz : kTonesLowHz;
    // Whole periods dropped, so a long run keeps its phase exact.
    const double cycles = f * t;
    SineWave wave;
    wave.Amplitude = high ? kTonesHighAmplitude : kTonesLowAmplitude;
    wave.Offset = kTonesOffset;
    wave.Frequency = 0;
    wave.Phase = 2 * std::numbers::pi * (cycles - std::floor(cycles));
    double v = 0;
    AddSine({&v, 1}, 1, wave);
    return v;
}

EngineChannelSignal MakeTones(const EngineKindSetup&) {
    return [](const EngineSample& s) { return 2048 + kTonesCodesPerUnit * TonesAt(s.Time); };
}

}  // namespace vx
