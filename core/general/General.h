// Small routines shared by every part of the program: value texts with SI prefixes, angle
// texts, the firing-order parser, hexadecimal and GUID texts and a nearest-value search.
// Nothing here keeps state. The helpers only windows need (colours, the translucent fill,
// key filters, shortcut rules) are in toolkit/GuiHelpers.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/Guid.h"

namespace vx {

// SI prefixes of the exponent groups -4..4 (index + 4).
inline constexpr std::array<std::string_view, 9> SIPrefixTexts = {"п", "н", "мк", "м", "",
                                                                  "К", "М", "Г",  "Т"};

// ---- Values and texts ----

// Scales value by powers of 1000 toward 0.1 < |value| < 1000 within the prefix groups,
// starting from the group of the decimal exponent of its unit; returns the group -4..4.
int NormalizeSI(double& value, int exponent);

// Number text with an SI prefix. digits <= 0: the value rounded to 10^digits (halves to
// even) in the shortest general form; digits > 0: a fixed format chosen by digits (3..7)
// and the magnitude. With prefixOut the result is the number alone and the prefix goes
// there; otherwise the result is number + separator + prefix. NaN gives "-"; magnitudes
// below threshold give "0" (plus the separator without prefixOut) unless zeroAsNumber.
// A number that shows as zero is not scaled: it keeps the group of the exponent.
void FormatSI(int exponent, std::string* prefixOut, int digits, double value, bool autoScale,
              std::string_view separator, double threshold, bool zeroAsNumber, std::string& result);
std::string FormatSI(int exponent, std::string* prefixOut, int digits, double value, bool autoScale,
                     std::string_view separator, double threshold, bool zeroAsNumber);

// Angle text. Code letters (case-sensitive): "D" degrees with an SI prefix, "d" whole
// degrees, "m" minutes, "s" seconds. NaN gives "-", |angle| < 1/3600 gives "0°". When the
// text shows degrees, seconds that round up to a full degree carry into it (12.9999 with
// "dm" is 13°00', not 12°60').
void FormatAngle(std::string_view code, std::string& result, double angle);
std::string FormatAngle(std::string_view code, double angle);

// Whole degrees scaled into an SI prefix group, thousandths, prefix and "°"; zero (also
// what rounds to it) has no prefix: "0°".
std::string FormatDegreesSI(double degrees);

// Hexadecimal digits of the text (case and other characters ignored: "1A-2" is 0x1A2),
// wrapping at 32 bits.
std::int32_t HexToInt(std::string_view text);

// ---- Firing order ----

// Cylinder numbers joined by "-" ("1-3-4-2"), at most 12, a permutation of 1..count; a
// trailing "-" is allowed. On success the outputs that are given receive the numbers and
// their count; on failure they are left alone.
bool ParseFiringOrder(std::string_view text, std::array<std::uint8_t, 12>* numbers, int* count);
// The car-parameter bar's reading of the same text: the cylinders it names, each 1..12 and
// named once, need not be all of 1..count ("1-3-4" names three cylinders).
bool ParseCylinderList(std::string_view text, std::array<std::uint8_t, 12>* numbers, int* count);

// ---- GUIDs ----

// The 16 bytes in memory order as 32 upper-case hexadecimal digits.
std::string GuidToHex(const TGuid& guid);
std::string NewGuidHex();

// ---- Others ----

// Linux has no short path names: the path comes back unchanged.
std::string ShortPathToLong(std::string_view path);

// Index of the value nearest to x in ascending values (the upper one on a tie); -1 when
// empty.
int NearestIndex(std::span<const double> values, double x);

void SwapInt(std::int32_t& a, std::int32_t& b);
void SwapDouble(double& a, double& b);
void FillLongs(std::int32_t* dest, int count, std::int32_t value);

}  // namespace vx
