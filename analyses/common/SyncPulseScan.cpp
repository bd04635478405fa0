#include "analyses/common/SyncPulseScan.h"

#include <algorithm>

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
            if constexpr (Negative) {
                while (i < n && b[i] >= kSyncLow) ++i;
            } else {
                while (i < n && b[i] <= kSyncHigh) ++i;
            }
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
