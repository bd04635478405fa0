// Small routines shared by every part of the program: value texts with SI prefixes, angle
// texts, the firing-order parser, hexadecimal and GUID texts, colour arithmetic, the
// translucent rectangle fill, the shortcut rules of the chart tools and a nearest-value
// search. Nothing here keeps state.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/Color.h"
#include "platform/Guid.h"

namespace vx {

// A transparency in percent, 0..100 (100 = fully transparent).
using TTransparency = std::uint8_t;

// Key code plus 0x2000 for Shift, 0x4000 for Ctrl, 0x8000 for Alt.
using TShortCut = std::uint16_t;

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

// Whole degrees scaled into an SI prefix group, thousandths, prefix and "°".
std::string FormatDegreesSI(double degrees);

// Hexadecimal digits of the text (case and other characters ignored: "1A-2" is 0x1A2),
// wrapping at 32 bits.
std::int32_t HexToInt(std::string_view text);

// Key-press filter of numeric edit boxes; key becomes 0 when refused. Enter with a handler
// calls the handler and leaves the key.
void FilterNumericKey(std::string_view text, std::string_view selText, int caretPos, void* sender,
                      const std::function<void(void* sender)>& onEnter, char& key);

// ---- Firing order ----

// Cylinder numbers joined by "-" ("1-3-4-2"), at most 12, a permutation of 1..count; a
// trailing "-" is allowed. On success the outputs that are given receive the numbers and
// their count; on failure they are left alone.
bool ParseFiringOrder(std::string_view text, std::array<std::uint8_t, 12>* numbers, int* count);

// ---- GUIDs ----

// The 16 bytes in memory order as 32 upper-case hexadecimal digits.
std::string GuidToHex(const TGuid& guid);
std::string NewGuidHex();

// ---- Colours (system colours are resolved first) ----

double ColorBrightness(TColor color);
TColor BlendColors(TColor a, TColor b, int percent);
TColor ContrastGrey(TColor color, double threshold, double darkStep, double lightStep);
TColor ScaleColor(TColor color, double percent);
TColor ShiftColor(TColor color, std::int16_t amount);

struct TBGR {
    std::uint8_t B = 0, G = 0, R = 0;
};
TBGR ColorToBGR(TColor color);

// ---- Drawing ----

// A 24-bit pixel buffer: rows of width pixels, B, G, R bytes each, row y at
// bits + y * stride.
struct TBitmap24 {
    std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
};

// Blends the colour over the rectangle [left, right) x [top, bottom) with transparency t.
void FillBitmapRectAlpha(const TBitmap24& bitmap, int left, int top, int right, int bottom,
                         TColor color, TTransparency t);

// ---- Shortcuts of the chart tools ----

bool ShortCutInList(TShortCut shortCut, std::span<const TShortCut* const> list);
bool IsFreeModifiedShortCut(TShortCut shortCut);
bool ModifiedShortCutInList(TShortCut shortCut, std::span<const TShortCut* const> list);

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
