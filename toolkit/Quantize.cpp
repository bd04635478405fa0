// Colour reduction for 4- and 8-bit pictures: a fitted palette by median cut, or a fixed
// palette; every pixel takes the nearest palette colour (no dithering).
#include <algorithm>
#include <array>
#include <unordered_map>

#include "toolkit/Bitmap.h"

namespace vx {

namespace {

// One distinct colour; count is the number of pixels that have it and serves as its weight.
struct TEntry {
    std::uint8_t c[3];  // R, G, B
    std::uint32_t count;
};

// A half-open range [begin, end) of the entries vector. The boxes split the vector without
// overlap, so sorting inside one leaves the others undisturbed.
struct TBox {
    std::size_t begin, end;
    int channel = 0;  // longest side
    int range = 0;
};

// Finds the extent of the box in each channel and keeps the largest. The box must hold an entry,
// or lo and hi keep their start values and the range comes out negative. On equal extents the
// earlier channel wins, red before green before blue.
void Measure(const std::vector<TEntry>& e, TBox& box) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min<int>(lo[k], e[i].c[k]);
            hi[k] = std::max<int>(hi[k], e[i].c[k]);
        }
    box.channel = 0;
    box.range = hi[0] - lo[0];
    for (int k = 1; k < 3; ++k)
        if (hi[k] - lo[k] > box.range) {
            box.range = hi[k] - lo[k];
            box.channel = k;
        }
}

// Starts with one box around all entries and splits until there are maxColors boxes; each box then
// gives one palette colour, its pixel-weighted mean.
std::vector<TColor> MedianCut(std::vector<TEntry> entries, std::size_t maxColors) {
    std::vector<TBox> boxes{{0, entries.size()}};
    Measure(entries, boxes[0]);
    while (boxes.size() < maxColors) {
        // The box with the longest side is split at the weighted median of that side.
        auto it = std::max_element(boxes.begin(), boxes.end(),
                                   [](const TBox& a, const TBox& b) { return a.range < b.range; });
        // The widest box has no extent, so each box holds a single colour and nothing is left to
        // split; the palette may then be smaller than maxColors.
        if (it->range == 0) break;
        // A copy, since *it is overwritten below while the old bounds are still needed.
        TBox box = *it;
        const int ch = box.channel;
        std::sort(entries.begin() + box.begin, entries.begin() + box.end,
                  [ch](const TEntry& a, const TEntry& b) {
                      return a.c[ch] != b.c[ch]
                                 ? a.c[ch] < b.c[ch]
                                 : std::lexicographical_compare(a.c, a.c + 3, b.c, b.c + 3);
                  });
        // The split falls after the first entry at which the running count reaches half the
        // pixels: counts 1, 4, 2, 1 total 8, the sum is 5 after the second, so two entries go
        // left. The loop stops short of the last entry, so the right half is not empty even for
        // counts 1, 1, 6.
        std::uint64_t total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) total += entries[i].count;
        std::uint64_t acc = 0;
        std::size_t split = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            acc += entries[i].count;
            split = i + 1;
            if (2 * acc >= total) break;
        }
        TBox a{box.begin, split}, b{split, box.end};
        Measure(entries, a);
        Measure(entries, b);
        *it = a;
        // This comes after the write through the iterator, because push_back may reallocate and
        // invalidate it.
        boxes.push_back(b);
    }
    std::vector<TColor> palette;
    for (const TBox& box : boxes) {
        std::uint64_t sum[3] = {0, 0, 0}, n = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            for (int k = 0; k < 3; ++k) sum[k] += std::uint64_t{entries[i].c[k]} * entries[i].count;
            n += entries[i].count;
        }
        // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3. n is not
        // zero, as no box is empty.
        auto avg = [&](int k) { return static_cast<std::uint8_t>((sum[k] + n / 2) / n); };
        palette.push_back(RGB(avg(0), avg(1), avg(2)));
    }
    return palette;
}

// At 8 bits this is a 6 x 7 x 6 colour cube, 252 entries, plus 4 greys, which makes 256. Depths 4
// to 7 get the 16 standard colours, 2 and 3 get four greys, and 1 gets black and white.
std::vector<TColor> FixedPalette(int bitCount) {
    static constexpr std::array<TColor, 16> kStandard = {
        clBlack,  clMaroon, clGreen, clOlive,  clNavy, clPurple,  clTeal, clGray,
        clSilver, clRed,    clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
    if (bitCount >= 8) {
        std::vector<TColor> p;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(RGB(static_cast<std::uint8_t>(r * 51),
                                    static_cast<std::uint8_t>((g * 255 + 3) / 6),
                                    static_cast<std::uint8_t>(b * 51)));
        for (std::uint8_t v : {0x40, 0x80, 0xC0, 0xE0}) p.push_back(RGB(v, v, v));
        return p;
    }
    if (bitCount >= 4) return {kStandard.begin(), kStandard.end()};
    if (bitCount == 1) return {clBlack, clWhite};
    return {clBlack, clGray, clSilver, clWhite};
}

// Squared distance, enough for comparing; its maximum of 3 * 255 * 255 = 195075 fits an int.
int Distance(TColor a, TColor b) {
    const int dr = GetRValue(a) - GetRValue(b), dg = GetGValue(a) - GetGValue(b),
              db = GetBValue(a) - GetBValue(b);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

TIndexedImage ReduceColors(const TBitmap& bitmap, TColorReduction reduction, int bitCount) {
    // At most 8 bits, so every palette index fits the byte stored per pixel.
    bitCount = std::clamp(bitCount, 1, 8);
    const std::size_t maxColors = std::size_t{1} << bitCount;
    TIndexedImage out;
    out.Width = bitmap.Width();
    out.Height = bitmap.Height();
    // An empty bitmap returns with its size set but no palette and no indices; the search below
    // needs at least one pixel's colour.
    if (bitmap.Empty()) return out;

    std::unordered_map<TColor, std::uint32_t> histogram;
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x) ++histogram[bitmap.Pixel(x, y)];

    if (reduction == TColorReduction::WindowsPalette) {
        out.Palette = FixedPalette(bitCount);
    } else if (histogram.size() <= maxColors) {
        // Few enough colours: they are kept exactly.
        for (const auto& [c, n] : histogram) out.Palette.push_back(c);
        // Sorted because the hash table's order is arbitrary; equal pictures thus get equal
        // palettes.
        std::sort(out.Palette.begin(), out.Palette.end());
    } else {
        std::vector<TEntry> entries;
        entries.reserve(histogram.size());
        for (const auto& [c, n] : histogram)
            entries.push_back({{GetRValue(c), GetGValue(c), GetBValue(c)}, n});
        // A fixed order keeps the result independent of the hash table's.
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) {
            return std::lexicographical_compare(a.c, a.c + 3, b.c, b.c + 3);
        });
        out.Palette = MedianCut(std::move(entries), maxColors);
    }

    // The search runs once per distinct colour, not per pixel. The strict comparison lets the
    // lowest index win a tie, and a distance of 0 ends the search early.
    std::unordered_map<TColor, std::uint8_t> nearest;
    for (const auto& [c, n] : histogram) {
        std::size_t best = 0;
        int bestDist = Distance(c, out.Palette[0]);
        for (std::size_t i = 1; i < out.Palette.size() && bestDist; ++i) {
            const int d = Distance(c, out.Palette[i]);
            if (d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        nearest[c] = static_cast<std::uint8_t>(best);
    }
    // Rows follow one another without padding, pixel (x, y) at y * Width + x. The cast comes
    // before the product so that it is not computed in int.
    out.Indices.resize(static_cast<std::size_t>(out.Width) * out.Height);
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x)
            out.Indices[static_cast<std::size_t>(y) * out.Width + x] = nearest[bitmap.Pixel(x, y)];
    return out;
}

}  // namespace vx
