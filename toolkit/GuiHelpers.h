// Helpers of the windows and chart tools: colour arithmetic, the translucent rectangle
// fill, the numeric key filter of edit boxes and the shortcut rules of the chart tools.
// Nothing here keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "toolkit/Color.h"

namespace vx {

// A transparency in percent, 0..100 (100 = fully transparent).
using TTransparency = std::uint8_t;

// Key code plus 0x2000 for Shift, 0x4000 for Ctrl, 0x8000 for Alt.
using TShortCut = std::uint16_t;

// Key-press filter of numeric edit boxes; key becomes 0 when refused. Enter with a handler
// calls the handler and leaves the key.
void FilterNumericKey(std::string_view text, std::string_view selText, int caretPos, void* sender,
                      const std::function<void(void* sender)>& onEnter, char& key);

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
// The same on 4-byte pixels (B, G, R and a byte left alone), rows stride bytes apart.
void FillBitmapRectAlpha32(std::uint8_t* bits, int width, int height, std::ptrdiff_t stride,
                           int left, int top, int right, int bottom, TColor color, TTransparency t);
// Lays a 4-byte picture over as many 4-byte pixels in one pass: each destination pixel first
// takes the translucent fill of FillBitmapRectAlpha32 (none when fillT >= 100), then the
// picture with the constant opacity alpha (0..255, the result rounded as x / 255); pixels of
// the picture in colour key keep the filled destination. The fourth byte becomes 255.
void BlendKeyedPixels32(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src,
                        std::ptrdiff_t srcStride, int width, int height, TColor key,
                        std::uint8_t alpha, TColor fillColor, TTransparency fillT);

// ---- Shortcuts of the chart tools ----

bool ShortCutInList(TShortCut shortCut, std::span<const TShortCut* const> list);
bool IsFreeModifiedShortCut(TShortCut shortCut);
bool ModifiedShortCutInList(TShortCut shortCut, std::span<const TShortCut* const> list);

}  // namespace vx
