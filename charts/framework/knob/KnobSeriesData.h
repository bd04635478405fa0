// "SeriesData": an explicit knob series as the form stream stores it. Each value starts with
// a type tag; numbers are little-endian:
//   tag 1 (list), the item count, then per item Value, Text, Major, Hint, OffsetX, OffsetY,
//   and tag 0 (end of list).
//   Integers: tag 2 + int8, tag 3 + int16 or tag 4 + int32, the smallest that holds the value.
//   Value: tag 5 + an 80-bit extended float.
//   Text: tag 6 + length byte + Windows-1251 text, tag 12 + int32 length + Windows-1251 text,
//   or tag 20 + int32 length + UTF-8 text (written for texts that are not plain ASCII).
//   Major: tag 8 (false) or 9 (true).
// The computed fields (LabelX, LabelY, Angle) are not stored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "charts/framework/knob/KnobTypes.h"

namespace vx {

// The 80-bit extended form of a double (exact: every double is an extended), and back,
// rounded to the nearest double (halves to even). nullopt for an infinity, a NaN or a value
// beyond the range of doubles.
std::array<std::uint8_t, 10> DoubleToExtended(double value);
std::optional<double> ExtendedToDouble(std::span<const std::uint8_t, 10> bytes);

std::vector<std::uint8_t> WriteSeriesData(const TSeriesValues& series);
// The series of a stream, read from its start to its end-of-list tag; nullopt when the stream
// is damaged (an unknown or misplaced tag, a length or count beyond the data, a value that is
// not a finite number, a truncated stream).
std::optional<TSeriesValues> ReadSeriesData(std::span<const std::uint8_t> bytes);

}  // namespace vx
