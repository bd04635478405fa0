// Records of another two-channel instrument: an oscilloscope record (tag 128) or a
// recorder record (tag 160) whose channels are arrays of values in volts. The reader
// turns one into a signal as if the unit had registered it: a header with a gain and an
// offset per channel and the values packed as 12-bit samples in 768-byte packets.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/samples/AdcPrm.h"
#include "core/samples/SignalMode.h"
#include "oscilloscope/datafile/ByteSource.h"

namespace vx {

inline constexpr std::uint8_t kForeignOscTag = 128;
inline constexpr std::uint8_t kForeignRecTag = 160;

struct TForeignRecord {
    bool Recorder = false;  // tag 160
    double Period = 0;      // seconds per value
    std::array<std::uint16_t, 2> RangeCodes{};
    std::array<double, 2> FirstTime{};  // oscilloscope record: time of each channel's first value
    std::array<std::vector<double>, 2> Values;
};

enum class TForeignStatus : std::uint8_t {
    Ok,
    NotForeign,  // the first block is neither record
    Damaged,     // a length or count that does not fit, or a record without values
};

struct TForeignRead {
    TForeignStatus Status = TForeignStatus::NotForeign;
    std::string Reason;
    TForeignRecord Record;
};

// Reads the whole file. Blocks of an unknown tag are skipped by their length.
TForeignRead ReadForeignFile(const TByteSource& src);

// Input range in volts of a range code: below 9 tenths of a volt (0 -> 0.1), from 9 on
// whole volts (9 -> 1).
double RangeCodeToVolts(std::uint16_t code);

// The signal made of a record.
struct TForeignSignal {
    TAdcPrm Header;
    std::vector<std::uint8_t> Packets;    // Header.Packets x 768 bytes
    TSignalMode Mode = TSignalMode::Osc;  // Osc or Recorder
    std::array<bool, 2> Present{};
    std::array<double, 2> Range{};  // volts, of each present channel
    // The view record: data start and end (seconds), view fraction and length, run time.
    double DataStart = 0;
    double DataEnd = 0;
    double ViewLength = 1;
    double RunTimeDays = 0;
};

// Nothing when the record has no pair of values, a period outside 1 ps .. 1 day or a value
// that is not a number or beyond a million volts. Unequal channels
// take the smaller count; a flat channel is coded 0 with a gain of 0.
std::optional<TForeignSignal> BuildForeignSignal(const TForeignRecord& record);

}  // namespace vx
