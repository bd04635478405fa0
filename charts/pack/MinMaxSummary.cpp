#include "charts/pack/MinMaxSummary.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/general/MinMax.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx {

namespace {

using TStats = TMinMaxSummary::TStats;
constexpr int kBlock = TMinMaxSummary::kBlock;
constexpr double kInf = std::numeric_limits<double>::infinity();

void Merge(TStats& a, const TStats& b) {
    if (b.Min < a.Min) a.Min = b.Min;
    if (b.Max > a.Max) a.Max = b.Max;
    a.Sum += b.Sum;
    a.Count += b.Count;
}

TStats Empty() {
    return {kInf, -kInf, 0, 0};
}

// Extremes of each whole block of kBlock points: the one pass over the points that the
// summary costs, so it runs at the speed of reading them.
template <class TMinMax>
void BlockExtremes(const double* y, std::size_t blocks, TMinMax* out) {
    for (std::size_t b = 0; b < blocks; ++b, y += kBlock) {
#if defined(__SSE2__)
        // MINPD/MAXPD return their second operand when either is NaN: the accumulator goes
        // second, so NaN is skipped.
        __m128d mn0 = _mm_set1_pd(kInf), mn1 = mn0, mx0 = _mm_set1_pd(-kInf), mx1 = mx0;
        for (int k = 0; k < kBlock; k += 4) {
            const __m128d a = _mm_loadu_pd(y + k);
            const __m128d c = _mm_loadu_pd(y + k + 2);
            mn0 = _mm_min_pd(a, mn0);
            mn1 = _mm_min_pd(c, mn1);
            mx0 = _mm_max_pd(a, mx0);
            mx1 = _mm_max_pd(c, mx1);
        }
        mn0 = _mm_min_pd(mn0, mn1);
        mx0 = _mm_max_pd(mx0, mx1);
        _mm_store_sd(&out[b].Min, _mm_min_sd(mn0, _mm_unpackhi_pd(mn0, mn0)));
        _mm_store_sd(&out[b].Max, _mm_max_sd(mx0, _mm_unpackhi_pd(mx0, mx0)));
#else
        MinMaxOf(y, kBlock, out[b].Min, out[b].Max);
#endif
    }
}

// Sum and count of the numbers of each whole block.
void BlockSums(const double* y, std::size_t blocks, double* sums, int* counts) {
    for (std::size_t b = 0; b < blocks; ++b, y += kBlock) {
#if defined(__SSE2__)
        // A NaN fails the ordered comparison with itself: its mask takes it out of the sum
        // and, as -1 per number otherwise, makes the count.
        __m128d s0 = _mm_setzero_pd(), s1 = s0;
        __m128i c0 = _mm_setzero_si128(), c1 = c0;
        for (int k = 0; k < kBlock; k += 4) {
            const __m128d a = _mm_loadu_pd(y + k);
            const __m128d c = _mm_loadu_pd(y + k + 2);
            const __m128d ma = _mm_cmpord_pd(a, a);
            const __m128d mc = _mm_cmpord_pd(c, c);
            s0 = _mm_add_pd(s0, _mm_and_pd(ma, a));
            s1 = _mm_add_pd(s1, _mm_and_pd(mc, c));
            c0 = _mm_sub_epi64(c0, _mm_castpd_si128(ma));
            c1 = _mm_sub_epi64(c1, _mm_castpd_si128(mc));
        }
        s0 = _mm_add_pd(s0, s1);
        c0 = _mm_add_epi64(c0, c1);
        _mm_store_sd(&sums[b], _mm_add_sd(s0, _mm_unpackhi_pd(s0, s0)));
        long long c[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c), c0);
        counts[b] = static_cast<int>(c[0] + c[1]);
#else
        double s = 0;
        int c = 0;
        for (int k = 0; k < kBlock; ++k) {
            if (!std::isnan(y[k])) {
                s += y[k];
                ++c;
            }
        }
        sums[b] = s;
        counts[b] = c;
#endif
    }
}

// Extremes, sums and counts of each whole block in one pass over the points, for a list
// that needs both: each lane adds up in the same order as BlockSums, so the sums are the
// same to the last bit.
template <class TMinMax>
void BlockExtremesSums(const double* y, std::size_t blocks, TMinMax* out, double* sums,
                       int* counts) {
#if defined(__SSE2__)
    for (std::size_t b = 0; b < blocks; ++b, y += kBlock) {
        __m128d mn0 = _mm_set1_pd(kInf), mn1 = mn0, mx0 = _mm_set1_pd(-kInf), mx1 = mx0;
        __m128d s0 = _mm_setzero_pd(), s1 = s0;
        __m128i c0 = _mm_setzero_si128(), c1 = c0;
        for (int k = 0; k < kBlock; k += 4) {
            const __m128d a = _mm_loadu_pd(y + k);
            const __m128d c = _mm_loadu_pd(y + k + 2);
            mn0 = _mm_min_pd(a, mn0);
            mn1 = _mm_min_pd(c, mn1);
            mx0 = _mm_max_pd(a, mx0);
            mx1 = _mm_max_pd(c, mx1);
            const __m128d ma = _mm_cmpord_pd(a, a);
            const __m128d mc = _mm_cmpord_pd(c, c);
            s0 = _mm_add_pd(s0, _mm_and_pd(ma, a));
            s1 = _mm_add_pd(s1, _mm_and_pd(mc, c));
            c0 = _mm_sub_epi64(c0, _mm_castpd_si128(ma));
            c1 = _mm_sub_epi64(c1, _mm_castpd_si128(mc));
        }
        mn0 = _mm_min_pd(mn0, mn1);
        mx0 = _mm_max_pd(mx0, mx1);
        _mm_store_sd(&out[b].Min, _mm_min_sd(mn0, _mm_unpackhi_pd(mn0, mn0)));
        _mm_store_sd(&out[b].Max, _mm_max_sd(mx0, _mm_unpackhi_pd(mx0, mx0)));
        s0 = _mm_add_pd(s0, s1);
        c0 = _mm_add_epi64(c0, c1);
        _mm_store_sd(&sums[b], _mm_add_sd(s0, _mm_unpackhi_pd(s0, s0)));
        long long n[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(n), c0);
        counts[b] = static_cast<int>(n[0] + n[1]);
    }
#else
    BlockExtremes(y, blocks, out);
    BlockSums(y, blocks, sums, counts);
#endif
}

}  // namespace

TStats TMinMaxSummary::Scan(const double* y, int n, bool withSum) {
    TStats st;
    MinMaxOf(y, n, st.Min, st.Max);
    if (withSum) {
        for (int k = 0; k < n; ++k) {
            if (!std::isnan(y[k])) {
                st.Sum += y[k];
                ++st.Count;
            }
        }
    }
    return st;
}

void TMinMaxSummary::Clear() {
    for (int l = 0; l < kLevels; ++l) {
        mm_[l] = TEntries<TMinMax>();
        sum_[l] = TEntries<double>();
        count_[l] = TEntries<int>();
    }
    sumsFrom_ = 0;
}

void TMinMaxSummary::Update(std::span<const double> ys, int from, bool withSums) {
    from = std::max(from, 0);
    sumsFrom_ = std::min(sumsFrom_, from);
    // Both from the same point on (a new list): one pass over the points instead of two.
    const bool together = withSums && sumsFrom_ == from &&
                          std::min(mm_[0].size(), static_cast<std::size_t>(from) >> kBaseShift) ==
                              std::min(sum_[0].size(), static_cast<std::size_t>(from) >> kBaseShift);
    UpdateExtremes(ys, from, together);
    if (withSums) {
        UpdateSums(ys, sumsFrom_, together);
        sumsFrom_ = kCurrent;
    }
}

void TMinMaxSummary::UpdateExtremes(std::span<const double> ys, int from, bool withSums) {
    std::size_t next[kLevels];  // the first block of each level to work out
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t n = ys.size() >> LevelShift(l);
        next[l] = std::min(mm_[l].size(), static_cast<std::size_t>(from) >> LevelShift(l));
        mm_[l].resize(n);
    }
    if (withSums) {
        sum_[0].resize(mm_[0].size());
        count_[0].resize(mm_[0].size());
    }
    // Each level above the first is made from the one below right after it, one top block
    // at a time, while those entries are still in the cache.
    const auto fold = [&](int l, std::size_t upTo) {
        const TMinMax* below = mm_[l - 1].data();
        for (std::size_t b = next[l]; b < upTo; ++b) {
            TMinMax m{kInf, -kInf};
            for (std::size_t k = b << kShift; k < (b + 1) << kShift; ++k) {
                m.Min = below[k].Min < m.Min ? below[k].Min : m.Min;
                m.Max = below[k].Max > m.Max ? below[k].Max : m.Max;
            }
            mm_[l][b] = m;
        }
        next[l] = std::max(next[l], upTo);
    };
    const std::size_t n0 = mm_[0].size();
    constexpr std::size_t kChunk = std::size_t{1} << (kShift * (kLevels - 1));
    for (std::size_t b = next[0]; b < n0;) {
        const std::size_t e = std::min(n0, (b / kChunk + 1) * kChunk);
        if (withSums) {
            BlockExtremesSums(ys.data() + (b << kBaseShift), e - b, mm_[0].data() + b,
                              sum_[0].data() + b, count_[0].data() + b);
            pointsRead_ += static_cast<long long>(e - b) << kBaseShift;
        } else {
            BlockExtremes(ys.data() + (b << kBaseShift), e - b, mm_[0].data() + b);
        }
        pointsRead_ += static_cast<long long>(e - b) << kBaseShift;
        b = e;
        for (int l = 1; l < kLevels; ++l) fold(l, std::min(mm_[l].size(), b >> (kShift * l)));
    }
    for (int l = 1; l < kLevels; ++l) fold(l, mm_[l].size());
}

void TMinMaxSummary::UpdateSums(std::span<const double> ys, int from, bool level0Done) {
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t n = ys.size() >> LevelShift(l);
        const std::size_t b0 =
            std::min(sum_[l].size(), static_cast<std::size_t>(from) >> LevelShift(l));
        sum_[l].resize(n);
        count_[l].resize(n);
        if (l == 0) {
            if (level0Done) continue;  // made with the extremes
            BlockSums(ys.data() + (b0 << kBaseShift), n - std::min(n, b0), sum_[0].data() + b0,
                      count_[0].data() + b0);
            pointsRead_ += static_cast<long long>(n - std::min(n, b0)) << kBaseShift;
            continue;
        }
        for (std::size_t b = b0; b < n; ++b) {
            double s = 0;
            int c = 0;
            for (std::size_t k = b << kShift; k < (b + 1) << kShift; ++k) {
                s += sum_[l - 1][k];
                c += count_[l - 1][k];
            }
            sum_[l][b] = s;
            count_[l][b] = c;
        }
    }
}

void TMinMaxSummary::Prefetch(std::span<const double> ys, int index, bool withSum) const {
    if (index < 0 || static_cast<std::size_t>(index) >= ys.size()) return;
    // A column edge at index reads, on each level, the entries that share a parent with the
    // entry of index. The points of its smallest block are read for sums only: for extremes
    // they are mostly found not to matter, and fetching them from a long list costs more
    // than the few that are read.
    const auto fetch = [](const void* from, const void* end, std::size_t bytes) {
        const char* p = static_cast<const char*>(from);
        const char* e = std::min(static_cast<const char*>(end), p + bytes);
        for (; p < e; p += 64) __builtin_prefetch(p);
    };
    const std::size_t i = static_cast<std::size_t>(index);
    if (withSum) {
        const std::size_t base = i & ~static_cast<std::size_t>(kBlock - 1);
        fetch(ys.data() + base, ys.data() + ys.size(), kBlock * sizeof(double));
    }
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t b = ((i >> LevelShift(l)) >> kShift) << kShift;
        if (b >= mm_[l].size()) break;
        fetch(mm_[l].data() + b, mm_[l].data() + mm_[l].size(),
              (std::size_t{1} << kShift) * sizeof(TMinMax));
    }
}

// The largest blocks inside the range first, so the extremes are wide early; then the two
// ends a level down, unless the block holding an end lies within the extremes already.
void TMinMaxSummary::Widen(const double* y, int l, long long p, long long q, double& mn,
                           double& mx) const {
    if (p > q) return;
    if (l < 0) {
        double a, b;
        MinMaxOf(y + p, static_cast<int>(q - p + 1), a, b);
        mn = a < mn ? a : mn;
        mx = b > mx ? b : mx;
        return;
    }
    const int sh = LevelShift(l);
    const TMinMax* m = mm_[l].data();
    const auto size = static_cast<long long>(mm_[l].size());
    // A block whose extremes lie within mn..mx cannot widen them: its part is not read.
    const auto within = [&](long long c) { return c < size && m[c].Min >= mn && m[c].Max <= mx; };
    const long long a = ((p - 1) >> sh) + 1;  // the whole blocks a..b-1
    const long long b = std::min((q + 1) >> sh, size);
    if (a > b) {  // inside one block
        if (!within(p >> sh)) Widen(y, l - 1, p, q, mn, mx);
        return;
    }
    for (long long c = a; c < b; ++c) {
        mn = m[c].Min < mn ? m[c].Min : mn;
        mx = m[c].Max > mx ? m[c].Max : mx;
    }
    if (p < (a << sh) && !within(a - 1)) Widen(y, l - 1, p, (a << sh) - 1, mn, mx);
    const long long r = b << sh;
    if (r <= q && !(q >> sh == b && within(b))) Widen(y, l - 1, r, q, mn, mx);
}

TStats TMinMaxSummary::Query(std::span<const double> ys, int i, int j, bool withSum) const {
    TStats st = Empty();
    if (!withSum) {
        Widen(ys.data(), kLevels - 1, i, j, st.Min, st.Max);
        return st;
    }
    const double* y = ys.data();
    long long k = i;
    const auto size = [](int l) { return 1LL << LevelShift(l); };
    const auto fits = [&](int l) {
        return (k & (size(l) - 1)) == 0 && k + size(l) - 1 <= j &&
               static_cast<std::size_t>(k >> LevelShift(l)) < mm_[l].size();
    };
    const auto take = [&](int l) {
        const auto b = static_cast<std::size_t>(k >> LevelShift(l));
        if (mm_[l][b].Min < st.Min) st.Min = mm_[l][b].Min;
        if (mm_[l][b].Max > st.Max) st.Max = mm_[l][b].Max;
        if (withSum) {
            st.Sum += sum_[l][b];
            st.Count += count_[l][b];
        }
        k += size(l);
    };
    // Sums need every part: the points up to the first small block; then up the levels to
    // the largest block that fits, along it, and down again; then the points after the last
    // block.
    const long long headEnd = std::min<long long>(j, ((k + size(0) - 1) & ~(size(0) - 1)) - 1);
    if (k <= headEnd) {
        Merge(st, Scan(y + k, static_cast<int>(headEnd - k + 1), withSum));
        k = headEnd + 1;
    }
    for (int l = 0; l + 1 < kLevels; ++l) {
        while ((k & (size(l + 1) - 1)) != 0 && fits(l)) take(l);
    }
    for (int l = kLevels - 1; l >= 0; --l) {
        while (fits(l)) take(l);
    }
    if (k <= j) Merge(st, Scan(y + k, static_cast<int>(j - k + 1), withSum));
    return st;
}

}  // namespace vx
