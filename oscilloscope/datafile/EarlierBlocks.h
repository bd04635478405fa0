// Blocks of the earlier generation of data files, mapped to the current layouts when
// they are read. They are never written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "oscilloscope/datafile/Records.h"

namespace vx {

inline constexpr std::size_t kEarlierViewSize = 104;
inline constexpr std::size_t kEarlierChannelViewSize = 261;
inline constexpr std::size_t kEarlierSensorsHead = 2;  // u16 count
inline constexpr std::size_t kEarlierRulerSize = 151;
inline constexpr std::int16_t kEarlierRulerTag = 128;
// Offset of the 32-bit memory size of an oscilloscope record in the earlier frame header.
inline constexpr std::size_t kEarlierRecordBytesOffset = 41;
// The u16 of the earlier recorder header whose bit 1 a version-0 block must not carry.
inline constexpr std::size_t kEarlierRecorderFlagsOffset = 55;

// 104-byte view to the 92-byte layout (pre-trigger time included).
void MapEarlierView(const std::uint8_t* in, std::uint8_t* out);
// 261-byte channel view to the 263-byte layout: fields moved and the input flags at 74
// remapped by channel.
void MapEarlierChannelView(const std::uint8_t* in, std::uint8_t* out);
// The remap of the input-flags byte alone; `in` is the whole 261-byte record (the sync
// channel looks at the text at 76).
std::uint8_t MapEarlierInputFlags(const std::uint8_t* in);

struct TEarlierRulerExtras {
    std::uint8_t ValveTimeIcon = 0;  // no current counterpart
};
// The 151-byte ruler into the current record; the four valve angles hold for every
// cylinder.
void DecodeEarlierRuler(const std::uint8_t* in, TRulerRecord& r, TEarlierRulerExtras& extras);

}  // namespace vx
