/*
 * Filters typed keys, computes colours, blends pixels and matches shortcuts, all from the
 * arguments alone. The colour functions resolve their input with ColorToRGB and bring results back
 * into 0..255 before packing them. Both rectangle fills run through one template, whose arithmetic
 * sits in TAlphaFill; BlendKeyedPixels32 uses the same arithmetic for its first stage and then
 * mixes a picture on top. Where SSE2 is there, four pixels are handled at once and a scalar loop
 * finishes the row, so a change to one path has to be made in the other too.
 */
#include "toolkit/GuiHelpers.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Format.h"

namespace vx {

namespace {

// Clamps while the value is still 64 bits wide, so a large result is cut to 255 before it is
// narrowed. 300.2 gives 255 and -3 gives 0.
int Channel(double v) {
    return static_cast<int>(std::clamp<std::int64_t>(RoundHalfEven(v), 0, 255));
}

}  // namespace

// Judges the key against the text as it stands before the key is inserted. Control characters
// below 32, such as backspace, pass, so editing keeps working.
void FilterNumericKey(std::string_view text, std::string_view selText, int caretPos, void* sender,
                      const std::function<void(void* sender)>& onEnter, char& key) {
    constexpr char kDecimalSeparator = ',';
    // Without a handler Enter falls through to the tests below and passes as a control character.
    if (key == '\r' && onEnter) {
        onEnter(sender);
        return;
    }
    // As unsigned char, bytes from 0x80 up count as 128 or more and are refused; as a signed char
    // they would be negative and slip through as control characters.
    const auto k = static_cast<unsigned char>(key);
    if (k >= 32 && key != '-' && key != kDecimalSeparator && !(key >= '0' && key <= '9')) {
        key = 0;
        return;
    }
    if (key == kDecimalSeparator) {
        // A second separator is accepted when the selection holds the present one, since typing
        // replaces the selection: in "1,5" with ",5" selected a comma passes, with "5" selected it
        // does not.
        const bool textHasSep = text.find(kDecimalSeparator) != std::string_view::npos;
        const bool selHasSep = selText.find(kDecimalSeparator) != std::string_view::npos;
        if (text.empty() || caretPos == 0 || (textHasSep && !selHasSep)) key = 0;
    } else if (key == '-') {
        // A minus may go in front of the text or into an empty box, nowhere else.
        if (!text.empty() && caretPos != 0) key = 0;
    }
}

// ---- Colours ----

double ColorBrightness(TColor color) {
    // The plain mean of the three channels without weights for the eye: RGB(255, 0, 0) gives 85.
    const TColor c = ColorToRGB(color);
    return (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3.0;
}

TColor BlendColors(TColor a, TColor b, int percent) {
    // The two ends return the argument itself, unresolved, so a system colour stays a system
    // colour there, while a percentage in between gives a fixed RGB value.
    if (percent == 0) return a;
    if (percent == 100) return b;
    const TColor ca = ColorToRGB(a);
    const TColor cb = ColorToRGB(b);
    const double p = percent;
    // percent is the share of b: 100 and 200 at 25 percent give 50 + 75 = 125.
    auto mix = [p](std::uint8_t x, std::uint8_t y) {
        return Channel(p * y / 100 + x * (1 - p / 100));
    };
    return RGB(static_cast<std::uint8_t>(mix(GetRValue(ca), GetRValue(cb))),
               static_cast<std::uint8_t>(mix(GetGValue(ca), GetGValue(cb))),
               static_cast<std::uint8_t>(mix(GetBValue(ca), GetBValue(cb))));
}

// Moves away from the brightness of the colour: darker from the threshold up, lighter below it.
// With threshold 128 and darkStep 60, a brightness of 200 gives the grey 140.
TColor ContrastGrey(TColor color, double threshold, double darkStep, double lightStep) {
    const double l = ColorBrightness(color);
    const int g = l >= threshold ? Channel(std::max(l - darkStep, 0.0))
                                 : Channel(std::min(l + lightStep, 255.0));
    const auto v = static_cast<std::uint8_t>(g);
    return RGB(v, v, v);
}

TColor ScaleColor(TColor color, double percent) {
    const TColor c = ColorToRGB(color);
    // Percentages above 100 brighten until a channel saturates: 200 at 150 percent would be 300
    // and becomes 255.
    auto scale = [percent](std::uint8_t x) {
        return static_cast<std::uint8_t>(Channel(x * percent / 100));
    };
    return RGB(scale(GetRValue(c)), scale(GetGValue(c)), scale(GetBValue(c)));
}

TColor ShiftColor(TColor color, std::int16_t amount) {
    const TColor c = ColorToRGB(color);
    // The sum is formed as an int and clamped before it is narrowed, so 250 + 10 gives 255 instead
    // of wrapping round to 4.
    auto shift = [amount](std::uint8_t x) {
        return static_cast<std::uint8_t>(std::clamp(x + amount, 0, 255));
    };
    return RGB(shift(GetRValue(c)), shift(GetGValue(c)), shift(GetBValue(c)));
}

TBGR ColorToBGR(TColor color) {
    const TColor c = ColorToRGB(color);
    return TBGR{GetBValue(c), GetGValue(c), GetRValue(c)};
}

// ---- Drawing ----

namespace {

// The translucent fill's arithmetic per channel: min(p * h / 65536 + add, 255).
struct TAlphaFill {
    std::uint32_t h = 65536;
    std::uint32_t cb = 0, cg = 0, cr = 0;

    TAlphaFill(TColor color, TTransparency t) {
        // The mask drops the top byte, so that the comparison with white looks at the colour
        // channels alone.
        TColor c = ColorToRGB(color) & 0xFFFFFF;
        // Full white would overflow a channel for some t.
        if (c == 0xFFFFFF) c = 0xFEFEFE;
        // h is the part of the old pixel that stays, in 65536ths, and cb, cg and cr are the new
        // colour's parts worked out in advance. For t = 50, red 200 over red 100 gives (100 *
        // 32768 >> 16) + 100 = 150.
        h = static_cast<std::uint32_t>(RoundHalfEven(t * 655.36));
        const std::uint32_t keep = 100u - t;
        cb = keep * GetBValue(c) / 100;
        cg = keep * GetGValue(c) / 100;
        cr = keep * GetRValue(c) / 100;
    }
    std::uint32_t Channel(std::uint32_t p, std::uint32_t add) const {
        return std::min<std::uint32_t>(((p * h) >> 16) + add, 255);
    }
    // B, G, R in the low bytes; the top byte is kept.
    std::uint32_t Word(std::uint32_t w) const {
        return (w & 0xFF000000u) | Channel((w >> 16) & 0xFF, cr) << 16 |
               Channel((w >> 8) & 0xFF, cg) << 8 | Channel(w & 0xFF, cb);
    }
};

// One arithmetic for 3- and 4-byte pixels (B, G, R first).
template <int kBytes>
void FillRectAlphaPixels(std::uint8_t* bits, int width, int height, std::ptrdiff_t stride, int left,
                         int top, int right, int bottom, TColor color, TTransparency t) {
    // Leaving at t >= 100 also keeps h within 16 bits for the vector lanes below: t = 99 gives
    // 64881, while 100 would give 65536.
    if (t >= 100 || !bits || width <= 0 || height <= 0) return;
    // All four edges clamp to the bitmap's bounds, so a rectangle lying wholly outside it
    // is empty rather than a stripe along the last column or row.
    left = std::clamp(left, 0, width);
    top = std::clamp(top, 0, height);
    right = std::clamp(right, 0, width);
    bottom = std::clamp(bottom, 0, height);
    if (left == right || top == bottom) return;
    // A reversed rectangle is drawn too; its edges are put in order so that the loops can count
    // upwards.
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);

    const TAlphaFill fill(color, t);
    for (int y = top; y < bottom; ++y) {
        // stride is signed, so rows may also lie at falling addresses.
        std::uint8_t* row = bits + y * stride;
        if constexpr (kBytes == 4) {
            // Whole words, so that the loop runs in vector registers.
            static_assert(std::endian::native == std::endian::little, "B, G, R in the low bytes");
            auto* px = reinterpret_cast<std::uint32_t*>(row) + left;
            const int n = right - left;
            int x = 0;
#if defined(__SSE2__)
            // Four pixels at a time in 16-bit lanes: the high half of p * h is (p * h) >> 16
            // (h < 65536 for t < 100), the saturating pack is the min with 255; the fourth
            // byte of each pixel is put back unchanged.
            const __m128i hv = _mm_set1_epi16(static_cast<short>(fill.h));
            // setr lists the lanes from the lowest up, which matches B, G, R and the fourth byte
            // of two pixels; the fourth lane adds 0.
            const __m128i addv =
                _mm_setr_epi16(static_cast<short>(fill.cb), static_cast<short>(fill.cg),
                               static_cast<short>(fill.cr), 0, static_cast<short>(fill.cb),
                               static_cast<short>(fill.cg), static_cast<short>(fill.cr), 0);
            const __m128i high = _mm_set1_epi32(static_cast<int>(0xFF000000u));
            const __m128i zero = _mm_setzero_si128();
            // Loads and stores are the unaligned kind, as left can start at any pixel. Of 10
            // pixels, two rounds take 8 and the scalar loop takes the last 2.
            for (; x + 4 <= n; x += 4) {
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + x));
                const __m128i lo =
                    _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(w, zero), hv), addv);
                const __m128i hi =
                    _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(w, zero), hv), addv);
                const __m128i r = _mm_packus_epi16(lo, hi);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(px + x),
                                 _mm_or_si128(_mm_andnot_si128(high, r), _mm_and_si128(high, w)));
            }
#endif
            for (; x < n; ++x) px[x] = fill.Word(px[x]);
        } else {
            // Pixels are addressed byte by byte here, and the padding after a row's last pixel is
            // never touched.
            std::uint8_t* px = row + kBytes * left;
            for (int x = left; x < right; ++x, px += kBytes) {
                px[0] = static_cast<std::uint8_t>(fill.Channel(px[0], fill.cb));
                px[1] = static_cast<std::uint8_t>(fill.Channel(px[1], fill.cg));
                px[2] = static_cast<std::uint8_t>(fill.Channel(px[2], fill.cr));
            }
        }
    }
}

// s * a + d * (255 - a) over 255, rounded; exact for all bytes.
inline std::uint32_t Mix(std::uint32_t s, std::uint32_t d, std::uint32_t a) {
    // Adding 128 rounds, and adding v >> 8 turns the division by 256 into one by 255. For s = 200,
    // d = 100, a = 128: v = 38428, and (38428 + 150) >> 8 = 150.
    const std::uint32_t v = s * a + d * (255 - a) + 128;
    return (v + (v >> 8)) >> 8;
}

}  // namespace

void FillBitmapRectAlpha(const TBitmap24& bitmap, int left, int top, int right, int bottom,
                         TColor color, TTransparency t) {
    FillRectAlphaPixels<3>(bitmap.bits, bitmap.width, bitmap.height, bitmap.stride, left, top,
                           right, bottom, color, t);
}

void FillBitmapRectAlpha32(std::uint8_t* bits, int width, int height, std::ptrdiff_t stride,
                           int left, int top, int right, int bottom, TColor color,
                           TTransparency t) {
    FillRectAlphaPixels<4>(bits, width, height, stride, left, top, right, bottom, color, t);
}

void BlendKeyedPixels32(std::uint8_t* dst, std::ptrdiff_t dstStride, const std::uint8_t* src,
                        std::ptrdiff_t srcStride, int width, int height, TColor key,
                        std::uint8_t alpha, TColor fillColor, TTransparency fillT) {
    if (!dst || !src || width <= 0 || height <= 0) return;
    const bool filled = fillT < 100;
    // When there is no fill the object is built with 0 instead, because a fillT above 100 would
    // make 100 - t wrap round in the constructor; its values then go unused.
    const TAlphaFill fill(fillColor, filled ? fillT : 0);
    const TColor k = ColorToRGB(key);
    // Built in the order of a pixel read as a little-endian word, red in bits 16 to 23, so it
    // compares directly: the key RGB(0x30, 0x20, 0x10) becomes 0x302010.
    const std::uint32_t keyWord = static_cast<std::uint32_t>(GetRValue(k)) << 16 |
                                  static_cast<std::uint32_t>(GetGValue(k)) << 8 | GetBValue(k);
    const std::uint32_t a = alpha;
    for (int y = 0; y < height; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst + y * dstStride);
        const auto* s = reinterpret_cast<const std::uint32_t*>(src + y * srcStride);
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time in 16-bit lanes: every intermediate stays below 65536.
        const __m128i zero = _mm_setzero_si128();
        const __m128i h = _mm_set1_epi16(static_cast<short>(fill.h));
        // set lists the lanes from the highest down, so the order is the reverse of the setr call
        // in the rectangle fill, though the lanes come out the same.
        const __m128i add =
            _mm_set_epi16(0, static_cast<short>(fill.cr), static_cast<short>(fill.cg),
                          static_cast<short>(fill.cb), 0, static_cast<short>(fill.cr),
                          static_cast<short>(fill.cg), static_cast<short>(fill.cb));
        const __m128i max = _mm_set1_epi16(255);
        const __m128i av = _mm_set1_epi16(static_cast<short>(a));
        const __m128i bv = _mm_set1_epi16(static_cast<short>(255 - a));
        const __m128i round = _mm_set1_epi16(128);
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        const __m128i top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        const __m128i keys = _mm_set1_epi32(static_cast<int>(keyWord));
        // The signed minimum is enough, as a sum of two values up to 255 stays far below 32768.
        auto fillLanes = [&](__m128i p) {
            return _mm_min_epi16(_mm_add_epi16(_mm_mulhi_epu16(p, h), add), max);
        };
        // The vector form of Mix. The largest v is 255 * 255 + 128 = 65153, and adding v >> 8
        // gives 65407, which still fits an unsigned 16-bit lane.
        auto mixLanes = [&](__m128i sp, __m128i dp) {
            const __m128i v = _mm_add_epi16(
                _mm_add_epi16(_mm_mullo_epi16(sp, av), _mm_mullo_epi16(dp, bv)), round);
            return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
        };
        for (; x + 4 <= width; x += 4) {
            const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            __m128i lo = _mm_unpacklo_epi8(dv, zero), hi = _mm_unpackhi_epi8(dv, zero);
            if (filled) {
                lo = fillLanes(lo);
                hi = fillLanes(hi);
            }
            const __m128i under = _mm_packus_epi16(lo, hi);
            const __m128i over = _mm_packus_epi16(mixLanes(_mm_unpacklo_epi8(sv, zero), lo),
                                                  mixLanes(_mm_unpackhi_epi8(sv, zero), hi));
            // Compares colour bytes alone, so the fourth byte of the picture has no influence. A
            // matching pixel gets a mask of ones and takes under, the others take over.
            const __m128i keep = _mm_cmpeq_epi32(_mm_and_si128(sv, rgb), keys);
            const __m128i out =
                _mm_or_si128(_mm_and_si128(keep, under), _mm_andnot_si128(keep, over));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_or_si128(out, top));
        }
#endif
        // Finishes the last pixels of a row, or does the whole row without SSE2; it must give the
        // same values as the lanes above.
        for (; x < width; ++x) {
            const std::uint32_t under = filled ? fill.Word(d[x]) : d[x];
            const std::uint32_t p = s[x];
            // The key is tested on the picture before mixing, and a match keeps the destination
            // even when alpha is 255.
            if ((p & 0xFFFFFFu) == keyWord) {
                d[x] = under | 0xFF000000u;
                continue;
            }
            d[x] = 0xFF000000u | Mix((p >> 16) & 0xFF, (under >> 16) & 0xFF, a) << 16 |
                   Mix((p >> 8) & 0xFF, (under >> 8) & 0xFF, a) << 8 |
                   Mix(p & 0xFF, under & 0xFF, a);
        }
    }
}

// ---- Shortcuts ----

bool ShortCutInList(TShortCut shortCut, std::span<const TShortCut* const> list) {
    // The list holds pointers, so a call sees the shortcuts' present values; null entries are
    // passed over.
    return std::any_of(list.begin(), list.end(),
                       [shortCut](const TShortCut* s) { return s && *s == shortCut; });
}

bool IsFreeModifiedShortCut(TShortCut shortCut) {
    // 0xE000 joins the Shift, Ctrl and Alt bits, so one of them is enough. The refusals below
    // compare the whole value: Ctrl+C (0x4043) is refused, Ctrl+Shift+C (0x6043) is free.
    if ((shortCut & 0xE000) == 0) return false;
    // Ctrl+A, Ctrl+C, Ctrl+V and Ctrl+X stay with the edit boxes.
    return shortCut != 0x4041 && shortCut != 0x4043 && shortCut != 0x4056 && shortCut != 0x4058;
}

bool ModifiedShortCutInList(TShortCut shortCut, std::span<const TShortCut* const> list) {
    // Asked before the search, so a plain key or one of the edit boxes' own shortcuts does not
    // match even when the list contains it.
    if (!IsFreeModifiedShortCut(shortCut)) return false;
    return std::any_of(list.begin(), list.end(), [shortCut](const TShortCut* s) {
        return s && *s == shortCut && IsFreeModifiedShortCut(*s);
    });
}

}  // namespace vx
