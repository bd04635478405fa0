// The measuring unit's command protocol: one-byte commands over UDP, the table of its
// input ranges, its channel codes and the texts of MAC and IPv4 addresses. Shared by
// the link (DevLink) and the simulated unit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/samples/AdcPrm.h"
#include "platform/NetAddress.h"

namespace vx {

// The unit listens on this port; sockets 2 to 4 of the link go to the next three.
inline constexpr std::uint16_t kUnitPort = 33333;
inline constexpr int kLinkSockets = 4;
// Every command exchange waits at most this long for its answer.
inline constexpr int kReceiveTimeoutMs = 100;
// Holds bursts of sample packets while the reader thread is busy.
inline constexpr int kCommandSocketBuffer = 8 * 1024 * 1024;

enum DevCommand : std::uint8_t {
    kCmdIdentify = 3,        // -> 6 bytes: the unit's MAC
    kCmdAssign = 5,          // 5, MAC, IPv4 address; no answer
    kCmdStatus = 6,          // -> 1 byte
    kCmdStart = 7,           // start block; -> 34 12, then sample packets
    kCmdStartAveraging = 8,  // start block; -> 78 56, then sample packets
    kCmdResend = 9,          // 9, u32 sequence number; -> that packet again
    kCmdStop = 10,           // no answer; the packet stream ends
    kCmdMeasureSync = 11,    // 11, header bytes 18-39; -> smallest and largest sync code
    kCmdReadMemory = 18,     // 18, u16 offset, u16 count; -> count bytes of memory
};

inline constexpr std::size_t kMacReplySize = 6;
inline constexpr std::size_t kAssignSize = 11;
inline constexpr std::size_t kReadMemorySize = 5;
inline constexpr std::size_t kMeasureSyncSize = 23;
inline constexpr std::size_t kMeasureSyncReplySize = 2;
inline constexpr std::size_t kSyncConfigOffset = 18;  // header bytes copied into command 11
inline constexpr std::size_t kSyncConfigBytes = 22;
// Largest piece of memory one command 18 may ask for.
inline constexpr std::uint16_t kMaxMemoryPiece = 1024;
// The unit answers command 11 only after it has watched the channel this long.
inline constexpr int kMeasureSyncWaitMs = 434;

// Command 5: the address travels in the order of its dotted text.
std::array<std::uint8_t, kAssignSize> EncodeAssign(const MacAddress& mac, std::uint32_t ip);
bool DecodeAssign(std::span<const std::uint8_t> bytes, MacAddress& mac, std::uint32_t& ip);

// Command 18, little-endian offset and count.
std::array<std::uint8_t, kReadMemorySize> EncodeReadMemory(std::uint16_t offset,
                                                           std::uint16_t count);
bool DecodeReadMemory(std::span<const std::uint8_t> bytes, std::uint16_t& offset,
                      std::uint16_t& count);

// Command 11 with the configuration bytes of the header.
std::array<std::uint8_t, kMeasureSyncSize> EncodeMeasureSync(const TAdcPrm& h);

// One of the unit's twelve input ranges: what the oscilloscope shows, the full scale
// that decides, and the code sent to the unit.
struct TInputRange {
    double Nominal;
    double FullScale;
    std::uint8_t Code;
};

inline constexpr std::array<TInputRange, 12> kRangeTable = {{
    {500, 500, 16},
    {200, 250, 17},
    {100, 100, 19},
    {50, 50, 21},
    {30, 30, 22},
    {15, 15, 23},
    {5, 5, 0},
    {2, 2.5, 1},
    {1, 1, 3},
    {0.5, 0.5, 5},
    {0.2, 0.3, 6},
    {0.1, 0.15, 7},
}};

// The smallest range whose full scale holds the voltage; range 0 when none does (a NaN
// voltage included). index receives the range's index.
std::uint8_t GetRangeCode(std::uint8_t& index, double voltage);

// The unit's 5-bit codes of the analogue inputs 0 to 7.
inline constexpr std::array<std::uint8_t, kAnalogChannels> kChannelCodes = {10, 11, 12, 13,
                                                                            0,  1,  2,  3};

// Position of the channel in the header's scan list, searched over as many entries as
// the header has channels switched on; 0 when it is not there.
std::uint8_t ChannelPos(const TAdcPrm& h, int channel);

// "00:1A:2B:3C:4D:5E": upper-case hexadecimal. Also the name of the unit's lock and
// of its key in the configuration.
std::string MacToStr(const MacAddress& mac);
// "192.168.0.17". Also the name of the address lock.
std::string IpToStr(std::uint32_t ip);

}  // namespace vx
