/*
 * Turns questions about sample values into ranges of codes, so that the samples are compared as
 * integers, many at once with SSE2. One group of functions finds by binary search where a table of
 * values crosses a level, which needs a table in order, as CpxValuesInOrder tests. The other takes
 * such an inclusive range and scans codes for the longest stretch, the end of a run or a count. An
 * empty range, first past last, matches nothing, and no state is kept between calls.
 */
#include "analyses/cylinder/pressure/engine/CpxStretch.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx {

namespace {

// Bit i: codes[i] within lo .. hi, for 64 codes.
std::uint64_t Within64(const std::uint16_t* codes, int lo, int hi) {
#if defined(__SSE2__)
    // Codes are 12 bits: signed comparisons of 16 bits hold them.
    const __m128i below = _mm_set1_epi16(static_cast<short>(std::max(lo, -1) - 1));
    // The bounds are exclusive, and the clamps keep them within a signed short: lo 0 gives below
    // -1, which code 0 still passes.
    const __m128i above = _mm_set1_epi16(static_cast<short>(std::min(hi, 32766) + 1));
    std::uint64_t bits = 0;
    for (int q = 0; q < 4; ++q) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + 16 * q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + 16 * q + 8));
        const __m128i ia = _mm_and_si128(_mm_cmpgt_epi16(a, below), _mm_cmplt_epi16(a, above));
        const __m128i ib = _mm_and_si128(_mm_cmpgt_epi16(b, below), _mm_cmplt_epi16(b, above));
        // Each comparison leaves 0 or -1 in a lane; packing with saturation keeps the sign, so 16
        // codes become 16 bits in sample order.
        const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(ia, ib)));
        bits |= static_cast<std::uint64_t>(mask) << (16 * q);
    }
    return bits;
#else
    std::uint64_t bits = 0;
    for (int i = 0; i < 64; ++i)
        bits |= static_cast<std::uint64_t>(codes[i] >= lo && codes[i] <= hi) << i;
    return bits;
#endif
}

}  // namespace

void CpxLongestCodeStretch(const std::uint16_t* codes, std::int64_t from, std::int64_t to, int lo,
                           int hi, std::int64_t& start, std::int64_t& length) {
    start = 0;
    length = 0;
    std::int64_t run = 0, runStart = 0;
    // A stretch that ends is kept when longer than any before it: the first longest stays.
    const auto close = [&] {
        if (run > length) {
            length = run;
            start = runStart;
        }
        run = 0;
    };
    // A run is carried from one word of 64 to the next, so a stretch across a word's edge counts
    // as one.
    for (std::int64_t base = from; base <= to; base += 64) {
        const std::int64_t left = to - base + 1;
        std::uint64_t w = 0;
        if (left >= 64) {
            w = Within64(codes + base, lo, hi);
        } else {
            // Bits past the range stay 0, so nothing beyond to is read or counted.
            for (std::int64_t i = 0; i < left; ++i)
                w |= static_cast<std::uint64_t>(codes[base + i] >= lo && codes[base + i] <= hi)
                     << i;
        }
        int pos = 0;
        // With bits 0..2 and 5..63 set, a run of 3 is closed, two zeros are skipped, and a run of
        // 59 stays open for the next word.
        while (pos < 64) {
            const int ones = std::countr_one(w >> pos);
            const int take = std::min(ones, 64 - pos);
            if (take > 0) {
                if (run == 0) runStart = base + pos;
                run += take;
                pos += take;
            }
            // Leaving here keeps the run open, and avoids a shift by 64, which is undefined.
            if (pos >= 64) break;
            close();
            const std::uint64_t rest = w >> pos;
            if (rest == 0) break;
            pos += std::countr_zero(rest);
        }
    }
    // A stretch reaching the end of a full last word is still open here.
    close();
}

void CpxCodesBeyond(const double* value, int count, bool rising, double level, bool high, int& lo,
                    int& hi) {
    // The first code on the other side of the level from code 0.
    const double* end = value + count;
    const double* at = rising
                           ? std::partition_point(value, end, [&](double v) { return v < level; })
                           : std::partition_point(value, end, [&](double v) { return v >= level; });
    // For values 1, 2, 3, 4 and level 3 the split is 2: high gives codes 2..3, not high 0..1.
    const int split = static_cast<int>(at - value);
    // Rising: codes from split on are >= level; falling: those before split are.
    const bool upper = rising == high;
    lo = upper ? split : 0;
    hi = upper ? count - 1 : split - 1;
}

void CpxCodesBetween(const double* value, int count, bool rising, double lo, double hi, int& first,
                     int& last) {
    const double* end = value + count;
    if (rising) {
        first = static_cast<int>(
            std::partition_point(value, end, [&](double v) { return !(v > lo); }) - value);
        last = static_cast<int>(std::partition_point(value, end, [&](double v) { return v < hi; }) -
                                value) -
               1;
    } else {
        first = static_cast<int>(
            std::partition_point(value, end, [&](double v) { return !(v < hi); }) - value);
        last = static_cast<int>(std::partition_point(value, end, [&](double v) { return v > lo; }) -
                                value) -
               1;
    }
}

// Values equal to the level belong to neither side, hence a different split for each: with 1, 2,
// 2, 3 and level 2, above gives 3..3 and below 0..0.
void CpxCodesPast(const double* value, int count, bool rising, double level, bool above, int& first,
                  int& last) {
    const double* end = value + count;
    // Rising: the values above lie after the split, those below before it; falling: the
    // other way round.
    int split = 0;
    if (rising)
        split = static_cast<int>(
            (above ? std::partition_point(value, end, [&](double v) { return !(v > level); })
                   : std::partition_point(value, end, [&](double v) { return v < level; })) -
            value);
    else
        split = static_cast<int>(
            (above ? std::partition_point(value, end, [&](double v) { return v > level; })
                   : std::partition_point(value, end, [&](double v) { return !(v < level); })) -
            value);
    const bool after = rising == above;
    first = after ? split : 0;
    last = after ? count - 1 : split - 1;
}

std::int64_t CpxCodeRunEnd(const std::uint16_t* codes, std::int64_t from, std::int64_t to,
                           int first, int last) {
    std::int64_t i = from;
    // Blocks are taken only while all 64 codes lie within the range; the loop after them tests the
    // rest singly.
    while (i + 64 <= to + 1) {
        const int ones = std::countr_one(Within64(codes + i, first, last));
        i += ones;
        if (ones < 64) return i;
    }
    while (i <= to && codes[i] >= first && codes[i] <= last) ++i;
    return i;
}

std::int64_t CpxCountCodesWithin(const std::uint16_t* codes, std::int64_t len, int first,
                                 int last) {
    std::int64_t count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i below = _mm_set1_epi16(static_cast<short>(std::max(first, -1) - 1));
    const __m128i above = _mm_set1_epi16(static_cast<short>(std::min(last, 32766) + 1));
    const __m128i ones = _mm_set1_epi16(1);
    // Lanes count down by one a code inside; widened before any could pass -32768.
    constexpr std::int64_t kStretch = 8 * 16384;
    while (i + 8 <= len) {
        // Stops at the last whole group of 8: from 0 with len 20 that is 16, leaving 4 codes to
        // the plain loop.
        const std::int64_t stop = std::min(len - (len - i) % 8, i + kStretch);
        __m128i lanes = _mm_setzero_si128();
        for (; i < stop; i += 8) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
            lanes = _mm_add_epi16(
                lanes, _mm_and_si128(_mm_cmpgt_epi16(c, below), _mm_cmplt_epi16(c, above)));
        }
        alignas(16) std::int32_t sums[4];
        // Multiplying by ones adds neighbouring lanes into 32-bit sums; they are negative counts,
        // so they are subtracted.
        _mm_store_si128(reinterpret_cast<__m128i*>(sums), _mm_madd_epi16(lanes, ones));
        count -= std::int64_t{sums[0]} + sums[1] + sums[2] + sums[3];
    }
#endif
    for (; i < len; ++i) count += codes[i] >= first && codes[i] <= last;
    return count;
}

// Equal neighbours pass. The comparison is negated so that a NaN, which compares false with
// everything, fails it.
bool CpxValuesInOrder(const double* value, int count, bool rising) {
    for (int c = 0; c + 1 < count; ++c)
        if (!(rising ? value[c] <= value[c + 1] : value[c] >= value[c + 1])) return false;
    return true;
}

}  // namespace vx
