// The clock settings of a registration and the 49-byte start block that carries them to
// the unit (command 7, or 8 with averaging). Deriving them is a pure function of the
// acquisition header; the simulated unit reads the block back with DecodeStartBlock.
//
// Start block, little-endian:
//   0 command (7 or 8)   1 ADC mode   2 sub-mode   3 clock divider D (u16)
//   5 synchronisation divider (u16)   7 per converter group: channels minus one (3 bytes)
//   10 per group a u32 of 5-bit channel codes, first channel in the lowest bits
//   22 averaging b (u16)   24 S, synchronisation bytes per packet (u16)
//   26 header byte 40 (detector mode)   27 header bytes 18-39
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/samples/AdcPrm.h"
#include "core/samples/UnitClock.h"

namespace vx {

inline constexpr std::size_t kStartBlockSize = 49;
inline constexpr std::uint16_t kStartAnswer = 0x1234;           // after command 7
inline constexpr std::uint16_t kStartAveragingAnswer = 0x5678;  // after command 8
inline constexpr std::size_t kStartAnswerSize = 2;
inline constexpr std::size_t kResendSize = 5;  // 9, u32 sequence number

inline constexpr std::uint32_t kEndSequence = 0xFFFFFFFFu;  // the unit stopped by itself

// At or above this rate the converters run in their fast mode (ADC mode 23), whatever
// the number of channels.
inline constexpr double kFastModeRate = 3000000.0;
// 5-bit channel codes that one 32-bit channel word holds. The fast mode puts every
// enabled channel into each group's word; the other modes share the channels out.
inline constexpr int kCodesPerWord = 6;

enum TAdcMode : std::uint8_t {
    kAdcModeSingle = 0,  // one channel
    kAdcModeTwoGroups = 6,
    kAdcModeThreeGroups = 22,  // three or six channels
    kAdcModeFast = 23,
};

// trunc(EnsureRange(72,000,000 / x - 1, 1, 65535)).
std::uint16_t ClockDivider(double x);

// Why a header cannot be started.
enum class StartRefusal : std::uint8_t {
    None,
    Channels,      // scanned or enabled count, or a scan-list entry, out of range
    Rate,          // not a positive finite rate
    SlowRate,      // averaging or synchronisation divider beyond 16 bits
    FastChannels,  // the fast mode with more enabled channels than a channel word holds
};

struct TStartTiming {
    StartRefusal Refusal = StartRefusal::None;
    bool Valid() const { return Refusal == StartRefusal::None; }

    std::array<std::uint8_t, kStartBlockSize> Block{};
    std::uint8_t Command = 0;  // 7 or 8
    std::uint8_t AdcMode = 0;
    std::uint8_t SubMode = 0;
    std::uint16_t Averaging = 1;  // b
    std::uint16_t Divider = 0;    // D; 0 in the fast mode
    std::uint16_t SyncDivider = 0;
    std::array<std::uint8_t, 3> GroupChannels{};  // channels minus one, per group
    std::array<std::uint32_t, 3> ChannelWords{};
    std::int64_t SyncTicks = 0;    // T: a packet's length in ticks of the 281,250 Hz clock
    std::uint16_t SyncBytes = 0;   // S
    std::uint16_t Payload = 0;     // 768 + S
    std::uint16_t PacketSize = 0;  // 772 + S, as it travels
    double Rate = 0;               // scans per second the clock achieves
    double SyncRate = 0;
    std::uint32_t RingSlots = 0;  // 65536 with command 7, 32768 with command 8
    int GapLimit = 0;             // 64 with command 7, 32 with command 8
    double PacketPeriod = 0;      // seconds: 512 samples of n channels
    int ReceiveTimeoutMs = 0;     // one packet's duration plus 100 ms
    int AnswerWaitMs = 0;         // wait for packets when the start answer did not come
};

// Everything a registration derives from the header: scanned count (byte 1), enabled
// count (byte 0), scan list, rate, detector mode and configuration bytes 18-39. The
// header is outside input: counts, scan-list entries and the rate are checked, and a
// rate so low that the averaging or the synchronisation divider leaves 16 bits is
// refused instead of being cut, and so is the fast mode with seven or eight enabled
// channels, whose codes no channel word holds.
TStartTiming MakeStartTiming(const TAdcPrm& h);

// The start block as the unit reads it, with what follows from it.
struct TStartRequest {
    std::uint8_t Command = 0;
    std::uint8_t AdcMode = 0;
    std::uint8_t SubMode = 0;
    std::uint16_t Divider = 0;
    std::uint16_t SyncDivider = 0;
    std::array<std::uint8_t, 3> GroupChannels{};
    std::array<std::uint32_t, 3> ChannelWords{};
    std::uint16_t Averaging = 0;
    std::uint16_t SyncBytes = 0;
    std::uint8_t Detectors = 0;
    std::array<std::uint8_t, 22> Config{};  // header bytes 18-39

    int Scanned = 0;                         // n
    std::array<std::uint8_t, 8> ScanList{};  // channel index per scan position
    double Rate = 0;                         // scans per second
    double PacketPeriod = 0;                 // seconds
};

// False when the block is not 49 bytes, names an unknown command, mode or channel code,
// or describes no channel.
bool DecodeStartBlock(std::span<const std::uint8_t> bytes, TStartRequest& out);

}  // namespace vx
