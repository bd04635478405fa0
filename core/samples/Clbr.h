// The measuring unit's calibration block: per input range and per channel the gain
// and offset that turn a converter code into volts, with the unit's identity and
// number. When the unit has no usable block, nominal values stand in for it so that
// the rest of the program always works with a complete block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

namespace vx {

constexpr int kInputRanges = 12;
constexpr int kClbrChannels = 9;  // analogue channels 0-7, synchronisation channel 8

struct TClbrData {
    std::uint8_t Version = 0;
    std::string Identity;  // UTF-8 here, cp1251 in the block; at most 255 characters
    std::string Date;      // calibration date, at most 10 characters
    std::uint32_t UnitNumber = 0;
    std::uint8_t Byte272 = 0;  // kept by the unit, not interpreted here
    std::uint8_t Byte273 = 0;
    // Volts per code and volts at code 0, indexed [range][channel].
    std::array<std::array<double, kClbrChannels>, kInputRanges> Gain{};
    std::array<std::array<double, kClbrChannels>, kInputRanges> Offset{};
    std::array<std::uint8_t, 256> Tail{};  // bytes 2002-2257, kept as read

    bool operator==(const TClbrData&) const = default;
};

namespace clbr {
// Byte offsets of the block, each checked against its predecessor.
constexpr std::size_t Version = 0, Identity = 1, IdentityCapacity = 255, Date = 257,
                      DateCapacity = 10, UnitNumber = 268, Byte272 = 272, Byte273 = 273, Gain = 274,
                      Offset = 1138, Tail = 2002, Size = 2258;
constexpr std::size_t kTable = kInputRanges * kClbrChannels * sizeof(double);

static_assert(Identity == Version + 1);
static_assert(Date == Identity + 1 + IdentityCapacity);
static_assert(UnitNumber == Date + 1 + DateCapacity);
static_assert(Byte272 == UnitNumber + sizeof(std::uint32_t));
static_assert(Byte273 == Byte272 + 1);
static_assert(Gain == Byte273 + 1);
static_assert(Offset == Gain + kTable);
static_assert(Tail == Offset + kTable);
static_assert(Size == Tail + 256);
}  // namespace clbr

constexpr std::size_t kClbrDataSize = clbr::Size;
static_assert(kClbrDataSize == 2258);

using TClbrBytes = std::array<std::uint8_t, kClbrDataSize>;

// Nominal factor of each input range (the converter span divided by the range's gain).
inline constexpr std::array<double, kInputRanges> kRangeFactor = {
    0.00234449,  0.004688981, 0.011722452, 0.023444904, 0.037511847, 0.075023694,
    0.231527094, 0.463054187, 1.157635468, 2.315270936, 3.704433498, 7.408866995};

// Nominal gain and offset of a channel in a range: 2.5 V over 4096 codes (3.3 V over
// 256 codes for the synchronisation channel), mid-scale at 0 V, a rising code a
// falling voltage.
double DefaultClbrGain(int range, int channel);
double DefaultClbrOffset(int range, int channel);

// Strings are written in cp1251 and cut to their capacity; unused bytes are zero.
void EncodeClbrData(const TClbrData& data, std::uint8_t* out);
TClbrBytes EncodeClbrData(const TClbrData& data);
// False when fewer than 2258 bytes are given. A string length beyond its
// capacity is cut to the capacity.
bool DecodeClbrData(std::span<const std::uint8_t> bytes, TClbrData& data);

// The date as the block stores it: "dd.mm.yyyy".
std::string ClbrDateText(const std::tm& date);
std::string ClbrDateToday();

// Nominal block: version 1, identity "Vextor 4", the given date, unit number 0, the
// nominal gains and offsets. The tail is left as it is.
void SetClbrDefaults(TClbrData& data, std::string_view date);

// A block holds a calibration only when every gain and offset is a finite number:
// an erased or damaged block reads as NaN somewhere, and one bad entry would
// poison every value of its channel and range.
bool ClbrUsable(const TClbrData& data);

// Takes what the unit returned: decodes it and, when the read failed (readOk false,
// or fewer than 2258 bytes) or the block is not usable, installs the nominal values
// with the given date. The tail keeps what was read. Returns true when the nominal
// values are in use (the calibration is missing).
bool AcceptClbrBlock(std::span<const std::uint8_t> bytes, bool readOk, TClbrData& data,
                     std::string_view date);

// The calibration of the unit at hand: the block and whether it is missing. The link
// keeps it beside the unit (DevLink::Calibration); until the first read the block is zero
// and counts as missing.
struct TUnitCalibration {
    TClbrData ClbrData;
    bool ClbrMissing = true;
};

}  // namespace vx
