// The 263-byte acquisition header: the unit's configuration for a registration,
// the header of every frame in the temporary file and of every data file.
//
// In memory it is a plain struct; on disk and on the wire it is the packed
// little-endian record written by EncodeAdcPrm. The tail of the record once held
// run-time values (memory pointer, file handle, file offset); those live in
// TAdcPlace beside the record and are written as zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vx {

constexpr int kAnalogChannels = 8;
constexpr int kSyncChannel = 8;  // index of the synchronisation channel in per-channel tables
constexpr int kAllChannels = 9;

struct TAdcPrm {
    std::uint8_t ChannelsOn = 0;              // analogue channels switched on (0..8)
    std::uint8_t ScanCount = 0;               // scanned channels: as ChannelsOn, but 5 -> 6, 7 -> 8
    std::array<std::uint8_t, 8> ChannelOn{};  // 1 on, 0 off, by channel
    std::array<std::uint8_t, 8> ScanList{};   // channel index at each scan position
    std::array<std::uint8_t, 9> RangeHi{};    // high nibble of each channel's range code
    std::uint8_t DifCh6 = 0;                  // channel 6 differential (6 minus 5)
    std::uint8_t DifCh8 = 0;                  // channel 8 differential (8 minus 7)
    std::array<std::uint8_t, 9> RangeLo{};    // low nibble of each channel's range code
    std::uint8_t PgaCh6 = 0;                  // extra amplifier of channel 6 (0, 1, 3, 5)
    std::uint8_t PgaCh8 = 0;                  // extra amplifier of channel 8
    std::uint8_t SyncDetectors = 0;           // 1 negative, 2 positive, 3 both, 0 none
    double Rate = 0;                          // samples per second per channel
    double SyncRate = 0;                      // synchronisation-channel rate
    std::uint8_t Recorder = 0;                // 1 recorder registration
    std::int32_t RecordLength = 0;            // frame length, samples
    std::uint32_t PreTrigger = 0;             // samples
    std::uint8_t TriggerOn = 0;
    std::uint8_t TriggerPos = 0;  // scan position of the trigger channel, 8 = sync
    std::uint8_t TriggerFalling = 0;
    std::int16_t TriggerLevel = 0;            // converter code
    std::array<double, 9> Gain{};             // volts per code, by channel index
    std::array<double, 9> Offset{};           // volts at code 0, by channel index
    std::uint16_t PacketBytes = 0;            // 768 + SyncBytes
    std::uint16_t SyncBytes = 0;              // S
    std::int64_t FirstSample = 0;             // index of the first stored sample
    std::uint32_t Samples = 0;                // samples per channel held
    std::int32_t Packets = 0;                 // packets held
    std::array<std::uint8_t, 16> Reserved{};  // kept as read so nothing is lost

    // Range code of a channel: (high nibble << 4) | low nibble.
    std::uint8_t RangeCode(int ch) const {
        return static_cast<std::uint8_t>((RangeHi[ch] << 4) | (RangeLo[ch] & 15));
    }
    void SetRangeCode(int ch, std::uint8_t code) {
        RangeHi[ch] = code >> 4;
        RangeLo[ch] = code & 15;
    }

    bool operator==(const TAdcPrm&) const = default;
};

// Where the samples described by a header are; never stored in the record.
struct TAdcPlace {
    const std::uint8_t* Memory = nullptr;  // packets in memory (frame buffer), or null
    std::size_t MemorySize = 0;            // bytes available at Memory
    int File = -1;                         // descriptor of the temporary or data file, or -1
    std::int64_t FileOffset = 0;           // offset of the packet data in that file
};

namespace adcprm {
// Byte offsets of the packed record. Each is checked against its predecessor below,
// so a field that changes size cannot silently shift the ones after it.
constexpr std::size_t ChannelsOn = 0, ScanCount = 1, ChannelOn = 2, ScanList = 10, RangeHi = 18,
                      DifCh6 = 27, DifCh8 = 28, RangeLo = 29, PgaCh6 = 38, PgaCh8 = 39,
                      SyncDetectors = 40, Rate = 41, SyncRate = 49, Recorder = 57,
                      RecordLength = 58, PreTrigger = 62, TriggerOn = 66, TriggerPos = 67,
                      TriggerFalling = 68, TriggerLevel = 69, Gain = 71, Offset = 143,
                      PacketBytes = 215, SyncBytes = 217, FirstSample = 219, Samples = 227,
                      Packets = 231, MemoryPtr = 235, FileHandle = 239, FileOffset = 243,
                      Reserved = 247, Size = 263;

static_assert(ScanCount == ChannelsOn + 1);
static_assert(ChannelOn == ScanCount + 1);
static_assert(ScanList == ChannelOn + 8);
static_assert(RangeHi == ScanList + 8);
static_assert(DifCh6 == RangeHi + 9);
static_assert(DifCh8 == DifCh6 + 1);
static_assert(RangeLo == DifCh8 + 1);
static_assert(PgaCh6 == RangeLo + 9);
static_assert(PgaCh8 == PgaCh6 + 1);
static_assert(SyncDetectors == PgaCh8 + 1);
static_assert(Rate == SyncDetectors + 1);
static_assert(SyncRate == Rate + sizeof(double));
static_assert(Recorder == SyncRate + sizeof(double));
static_assert(RecordLength == Recorder + 1);
static_assert(PreTrigger == RecordLength + sizeof(std::int32_t));
static_assert(TriggerOn == PreTrigger + sizeof(std::uint32_t));
static_assert(TriggerPos == TriggerOn + 1);
static_assert(TriggerFalling == TriggerPos + 1);
static_assert(TriggerLevel == TriggerFalling + 1);
static_assert(Gain == TriggerLevel + sizeof(std::int16_t));
static_assert(Offset == Gain + 9 * sizeof(double));
static_assert(PacketBytes == Offset + 9 * sizeof(double));
static_assert(SyncBytes == PacketBytes + sizeof(std::uint16_t));
static_assert(FirstSample == SyncBytes + sizeof(std::uint16_t));
static_assert(Samples == FirstSample + sizeof(std::int64_t));
static_assert(Packets == Samples + sizeof(std::uint32_t));
static_assert(MemoryPtr == Packets + sizeof(std::int32_t));
static_assert(FileHandle == MemoryPtr + 4);
static_assert(FileOffset == FileHandle + 4);
static_assert(Reserved == FileOffset + 4);
static_assert(Size == Reserved + 16);
}  // namespace adcprm

constexpr std::size_t kAdcPrmSize = adcprm::Size;
static_assert(kAdcPrmSize == 263);

using TAdcPrmBytes = std::array<std::uint8_t, kAdcPrmSize>;

// Writes the packed record; the run-time fields (235..246) are written as zeros.
void EncodeAdcPrm(const TAdcPrm& prm, std::uint8_t* out);
TAdcPrmBytes EncodeAdcPrm(const TAdcPrm& prm);

// Reads the packed record; false when fewer than 263 bytes are given. The
// run-time fields are ignored. Values are taken as they stand: callers that use
// counts and indices check them (see CheckAdcPrm).
bool DecodeAdcPrm(std::span<const std::uint8_t> bytes, TAdcPrm& prm);

// The values a header gives every sample and time: finite gains and offsets, no gain of 0
// on a channel switched on, a rate a record can have (kMinHeaderRate .. kMaxHeaderRate), a
// synchronisation rate that is 0 (none) or one too. A header read from a file that fails
// is damaged.
bool AdcPrmValuesHold(const TAdcPrm& h);

}  // namespace vx
