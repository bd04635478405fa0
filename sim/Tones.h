// Two tones taking turns on one channel, a test signal for the spectrum analyser: in even
// seconds 1.5 + 2 sin(2 pi 1250 t), in odd ones 1.5 + 0.5 sin(2 pi 3125 t) (units), at 256
// codes per unit about code 2048. Both tones fall on exact bins of a 512-point frame at
// 10 and 20 kHz.
#pragma once

#include "sim/EngineKinds.h"

namespace vx {

inline constexpr double kTonesCodesPerUnit = 256;
inline constexpr double kTonesOffset = 1.5;
inline constexpr double kTonesLowHz = 1250, kTonesLowAmplitude = 2;
inline constexpr double kTonesHighHz = 3125, kTonesHighAmplitude = 0.5;

// The signal in units at time t (s; before 0 as the first second).
double TonesAt(double t);

// The kind "tones" of the simulated engine's channels.
EngineChannelSignal MakeTones(const EngineKindSetup& setup);

}  // namespace vx
