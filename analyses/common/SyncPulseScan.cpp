#include "analyses/common/SyncPulseScan.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/Format.h"

namespace vx {

std::int64_t SyncMinLength(double rate) {
    return RoundHalfEven(0.001 * rate);
}

void TSyncPulseScanner::Reset(std::int64_t minLength) {
    minLength_ = minLength;
    sides_[0] = TSide{};
    sides_[1] = TSide{};
}

void TSyncPulseScanner::Clear(TSyncSide side) {
    TSide& s = sides_[static_cast<int>(side)];
    s.List.clear();
    s.AreaSum = 0;
    s.DepthSum = 0;
}

namespace {

// The first index from i on whose byte lies beyond the band on the side (below 116, or
// above 140); n when none does. Sixteen bytes a step where the processor has SSE2.
template <bool Negative>
std::size_t SkipBand(const std::uint8_t* b, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
    const __m128i edge = _mm_set1_epi8(static_cast<char>(Negative ? kSyncLow - 1 : kSyncHigh + 1));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Beyond as unsigned bytes: v <= 115 is min(v, 115) == v, v >= 141 max(v, 141) == v.
        const __m128i beyond = Negative ? _mm_cmpeq_epi8(_mm_min_epu8(v, edge), v)
                                        : _mm_cmpeq_epi8(_mm_max_epu8(v, edge), v);
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(beyond));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
#endif
    if constexpr (Negative) {
        while (i < n && b[i] >= kSyncLow) ++i;
    } else {
        while (i < n && b[i] <= kSyncHigh) ++i;
    }
    return i;
}

}  // namespace

template <bool Negative>
void TSyncPulseScanner::scanSide(TSide& s, std::span<const std::uint8_t> bytes,
                                 std::int64_t first) {
    const std::int64_t m = minLength_;
    const std::size_t n = bytes.size();
    const std::uint8_t* b = bytes.data();
    TSyncBytePulse& p = s.Open;
    std::size_t i = 0;
    while (i < n) {
        if (p.Length == 0) {
            // Resting: the band only counts the gap, so skip it in one go.
            const std::size_t from = i;
            i = SkipBand<Negative>(b, i, n);
            s.Gap += static_cast<std::int64_t>(i - from);
            if (i == n) break;
        }
        const int v = b[i];
        const bool beyond = Negative ? v < kSyncLow : v > kSyncHigh;
        if (beyond) {
            if (p.Length == 0) p.Start = first + static_cast<std::int64_t>(i);
            p.Area += Negative ? kSyncRest - v : v - kSyncRest;
            p.Depth = std::max(p.Depth, Negative ? kSyncLow - v : v - kSyncHigh);
            ++p.Length;
            if (p.Length > m) s.Gap = 0;
        } else {
            if (s.Gap > m) {
                if (p.Length > m) {
                    s.List.push_back(p);
                    s.AreaSum += p.Area;
                    s.DepthSum += p.Depth;
                }
                p = TSyncBytePulse{};
            }
            ++s.Gap;
        }
        ++i;
    }
}

// A run of c equal bytes is c samples of scanSide's loop at once: beyond the band each adds
// the same to the open pulse (the gap restarting once the pulse is longer than the
// minimum); inside it the gap grows by c, the open pulse closing at the sample where the
// gap first exceeds the minimum.
template <bool Negative>
void TSyncPulseScanner::scanSideRuns(TSide& s, std::span<const TSyncRun> runs, std::int64_t first) {
    const std::int64_t m = minLength_;
    TSyncBytePulse& p = s.Open;
    std::int64_t t = first;
    for (const TSyncRun& run : runs) {
        const std::int64_t c = run.Scans;
        if (c <= 0) continue;
        const int v = run.Value;
        const bool beyond = Negative ? v < kSyncLow : v > kSyncHigh;
        if (beyond) {
            if (p.Length == 0) p.Start = t;
            p.Area += static_cast<double>(c) * (Negative ? kSyncRest - v : v - kSyncRest);
            p.Depth = std::max(p.Depth, Negative ? kSyncLow - v : v - kSyncHigh);
            p.Length += c;
            if (p.Length > m) s.Gap = 0;
        } else {
            if (p.Length != 0 && s.Gap + c - 1 > m) {
                // Some sample of the run finds the gap above the minimum.
                if (p.Length > m) {
                    s.List.push_back(p);
                    s.AreaSum += p.Area;
                    s.DepthSum += p.Depth;
                }
                p = TSyncBytePulse{};
            }
            s.Gap += c;
        }
        t += c;
    }
}

void TSyncPulseScanner::ScanRuns(std::span<const TSyncRun> runs, std::int64_t first, bool negative,
                                 bool positive) {
    if (negative) scanSideRuns<true>(sides_[0], runs, first);
    if (positive) scanSideRuns<false>(sides_[1], runs, first);
}

void TSyncPulseScanner::Scan(std::span<const std::uint8_t> bytes, std::int64_t first, bool negative,
                             bool positive) {
    if (negative) scanSide<true>(sides_[0], bytes, first);
    if (positive) scanSide<false>(sides_[1], bytes, first);
}

TSyncSideSummary SyncSummary(const TSyncPulseScanner& scanner, TSyncSide side) {
    return {scanner.Count(side), scanner.AreaSum(side), scanner.DepthSum(side)};
}

TSyncPolarity SyncPolarityByAreas(const TSyncSideSummary& neg, const TSyncSideSummary& pos,
                                  std::size_t moreThan) {
    if (neg.Count <= moreThan && pos.Count <= moreThan) return TSyncPolarity::None;
    if (pos.Count * 4 >= neg.Count && pos.AreaSum * 4 >= neg.AreaSum) {
        if (neg.Count * 4 >= pos.Count && pos.AreaSum <= 4 * neg.AreaSum)
            return TSyncPolarity::None;
        return TSyncPolarity::Positive;
    }
    return TSyncPolarity::Negative;
}

TSyncPolarity SyncPolarityByDepths(const TSyncSideSummary& neg, const TSyncSideSummary& pos,
                                   std::size_t moreThan) {
    if (neg.Count <= moreThan && pos.Count <= moreThan) return TSyncPolarity::None;
    if (4 * pos.Count < neg.Count) return TSyncPolarity::Negative;
    if (4 * neg.Count < pos.Count) return TSyncPolarity::Positive;
    if (4 * pos.DepthSum < neg.DepthSum) return TSyncPolarity::Negative;
    if (4 * neg.DepthSum < pos.DepthSum) return TSyncPolarity::Positive;
    return TSyncPolarity::None;
}

}  // namespace vx
