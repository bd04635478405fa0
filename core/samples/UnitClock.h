// The measuring unit's clocks and the shape of its sample packets, shared by the start
// block (timing of a registration) and by unpacking (positions and sample times).
#pragma once

#include <cstdint>

namespace vx {

// The converters' clock; a divider of it sets the sample rate.
inline constexpr double kAdcClock = 72000000.0;
// The time base of sample times: a sample period is a whole number of its ticks.
inline constexpr double kTimeBase = 144000000.0;
inline constexpr double kSyncClock = kAdcClock / 256;
// The rates a header may hold: a unit's (from the largest 16-bit divider of the converters'
// clock with the longest averaging, about 0.017 per second, up to the converters' clock) and
// a foreign recorder's record converted (a sample period from a picosecond to a day).
inline constexpr double kMinHeaderRate = 1 / 86400.0;
inline constexpr double kMaxHeaderRate = 1 / 1e-12;

// A sample packet: sequence number, 768 bytes holding 512 packed 12-bit samples, then
// the synchronisation bytes.
inline constexpr int kSequenceNumberBytes = 4;
inline constexpr int kSampleBytesPerPacket = 768;
inline constexpr int kSamplesPerPacket = 512;

}  // namespace vx
