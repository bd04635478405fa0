#include "charts/pack/CodeSummary.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx {

namespace {

using TStats = TCodeSummary::TStats;
constexpr int kBlock = TCodeSummary::kBlock;
// Codes per part of a long update handed to a helper thread: below this one thread is
// quicker than starting others.
constexpr std::size_t kPartShift = 20;

// The extreme values of a range from its extreme codes (see TValueLine).
void SetExtremes(TValueLine line, int mn, int mx, TStats& st) {
    const double a = line(static_cast<std::uint16_t>(mn));
    const double b = line(static_cast<std::uint16_t>(mx));
    st.Min = line.Gain < 0 ? b : a;
    st.Max = line.Gain < 0 ? a : b;
}

// The sum of a block's values as the summary of the values adds it up: four lanes taking
// every fourth point in order, joined (0 + 2) + (1 + 3).
double BlockSum(const std::uint16_t* c, TValueLine line) {
    double l0 = 0, l1 = 0, l2 = 0, l3 = 0;
    for (int k = 0; k < kBlock; k += 4) {
        l0 += line(c[k]);
        l1 += line(c[k + 1]);
        l2 += line(c[k + 2]);
        l3 += line(c[k + 3]);
    }
    return (l0 + l2) + (l1 + l3);
}

// The sum of c[0..n) point by point, as a scan of the values adds it up.
double PointSum(const std::uint16_t* c, long long n, TValueLine line) {
    double s = 0;
    for (long long k = 0; k < n; ++k) s += line(c[k]);
    return s;
}

}  // namespace

void TCodeSummary::MinMaxCodes(const std::uint16_t* c, long long n, int& mn, int& mx) {
    std::uint16_t a = 0xFFFF, b = 0;
    long long k = 0;
#if defined(__SSE2__)
    // Eight codes at a time; the top bit flipped, so the signed comparisons order them as
    // unsigned.
    if (n >= 16) {
        const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
        __m128i lo0 = _mm_set1_epi16(0x7FFF), lo1 = lo0;
        __m128i hi0 = _mm_set1_epi16(static_cast<short>(0x8000)), hi1 = hi0;
        for (; k + 16 <= n; k += 16) {
            const __m128i x =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k)), flip);
            const __m128i y =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k + 8)), flip);
            lo0 = _mm_min_epi16(lo0, x);
            hi0 = _mm_max_epi16(hi0, x);
            lo1 = _mm_min_epi16(lo1, y);
            hi1 = _mm_max_epi16(hi1, y);
        }
        alignas(16) std::uint16_t l[8], h[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(l),
                        _mm_xor_si128(_mm_min_epi16(lo0, lo1), flip));
        _mm_store_si128(reinterpret_cast<__m128i*>(h),
                        _mm_xor_si128(_mm_max_epi16(hi0, hi1), flip));
        for (int j = 0; j < 8; ++j) {
            a = std::min(a, l[j]);
            b = std::max(b, h[j]);
        }
    }
#endif
    for (; k < n; ++k) {
        a = std::min(a, c[k]);
        b = std::max(b, c[k]);
    }
    mn = std::min<int>(mn, a);
    mx = std::max<int>(mx, b);
}

void TCodeSummary::Clear() {
    for (int l = 0; l < kLevels; ++l) {
        mm_[l] = {};
        sum_[l] = {};
    }
    covered_ = 0;
    sumsFrom_ = 0;
}

void TCodeSummary::Update(std::span<const std::uint16_t> codes, TValueLine line, int from,
                          bool withSums) {
    from = std::max(from, 0);
    sumsFrom_ = std::min(sumsFrom_, from);
    std::size_t next[kLevels];
    for (int l = 0; l < kLevels; ++l) {
        next[l] = std::min(mm_[l].size(), static_cast<std::size_t>(from) >> ExtremesShift(l));
        mm_[l].resize(codes.size() >> ExtremesShift(l));
    }
    constexpr int kEdge = 1 << kExtremesShift;
    // The smallest blocks from the codes, in parts on the helper threads for a long list.
    const std::size_t n0 = mm_[0].size();
    constexpr std::size_t kPartBlocks = std::size_t{1} << (kPartShift - kExtremesShift);
    const std::size_t parts = (n0 - std::min(n0, next[0]) + kPartBlocks - 1) / kPartBlocks;
    TMinMaxSummary::ForEachPart(parts, [&](std::size_t k) {
        const std::size_t b = next[0] + k * kPartBlocks;
        const std::size_t e = std::min(n0, b + kPartBlocks);
        const std::uint16_t* c = codes.data() + (b << kExtremesShift);
        for (std::size_t i = b; i < e; ++i, c += kEdge) {
            int mn = 0x10000, mx = -1;
            MinMaxCodes(c, kEdge, mn, mx);
            mm_[0][i] = {static_cast<std::uint16_t>(mn), static_cast<std::uint16_t>(mx)};
        }
    });
    covered_ = static_cast<int>(codes.size());
    for (int l = 1; l < kLevels; ++l) {
        const std::vector<TMinMax>& below = mm_[l - 1];
        for (std::size_t b = next[l]; b < mm_[l].size(); ++b) {
            TMinMax m{0xFFFF, 0};
            for (std::size_t i = b << kShift; i < (b + 1) << kShift; ++i) {
                m.Min = std::min(m.Min, below[i].Min);
                m.Max = std::max(m.Max, below[i].Max);
            }
            mm_[l][b] = m;
        }
    }
    if (withSums) UpdateSums(codes, line, sumsFrom_);
}

void TCodeSummary::UpdateSums(std::span<const std::uint16_t> codes, TValueLine line, int from) {
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t n = codes.size() >> LevelShift(l);
        const std::size_t b0 =
            std::min(sum_[l].size(), static_cast<std::size_t>(from) >> LevelShift(l));
        sum_[l].resize(n);
        if (l == 0) {
            constexpr std::size_t kPartBlocks = std::size_t{1} << (kPartShift - kBaseShift);
            const std::size_t parts = (n - std::min(n, b0) + kPartBlocks - 1) / kPartBlocks;
            TMinMaxSummary::ForEachPart(parts, [&](std::size_t k) {
                const std::size_t b = b0 + k * kPartBlocks;
                const std::size_t e = std::min(n, b + kPartBlocks);
                for (std::size_t i = b; i < e; ++i)
                    sum_[0][i] = BlockSum(codes.data() + (i << kBaseShift), line);
            });
            continue;
        }
        // Each level from the sixteen below, in order, as the summary of the values does.
        for (std::size_t b = b0; b < n; ++b) {
            double s = 0;
            for (std::size_t k = b << kShift; k < (b + 1) << kShift; ++k) s += sum_[l - 1][k];
            sum_[l][b] = s;
        }
    }
    sumsFrom_ = kCurrent;
}

void TCodeSummary::Widen(const std::uint16_t* c, int l, long long p, long long q, int& mn,
                         int& mx) const {
    if (p > q) return;
    if (l < 0) {
        MinMaxCodes(c + p, q - p + 1, mn, mx);
        return;
    }
    const int sh = ExtremesShift(l);
    const TMinMax* m = mm_[l].data();
    const auto size = static_cast<long long>(mm_[l].size());
    const auto within = [&](long long k) { return k < size && m[k].Min >= mn && m[k].Max <= mx; };
    const long long a = ((p - 1) >> sh) + 1;  // the whole blocks a..b-1
    const long long b = std::min((q + 1) >> sh, size);
    if (a > b) {
        if (!within(p >> sh)) Widen(c, l - 1, p, q, mn, mx);
        return;
    }
    for (long long k = a; k < b; ++k) {
        mn = std::min<int>(mn, m[k].Min);
        mx = std::max<int>(mx, m[k].Max);
    }
    if (p < (a << sh) && !within(a - 1)) Widen(c, l - 1, p, (a << sh) - 1, mn, mx);
    const long long r = b << sh;
    if (r <= q && !(q >> sh == b && within(b))) Widen(c, l - 1, r, q, mn, mx);
}

void TCodeSummary::Extremes(std::span<const std::uint16_t> codes, int i, int j, int& mn,
                            int& mx) const {
    mn = 0x10000;
    mx = -1;
    Widen(codes.data(), kLevels - 1, i, j, mn, mx);
}

TStats TCodeSummary::Scan(std::span<const std::uint16_t> codes, TValueLine line, int i, int j,
                          bool withSum) {
    TStats st;
    int mn = 0x10000, mx = -1;
    MinMaxCodes(codes.data() + i, j - i + 1, mn, mx);
    SetExtremes(line, mn, mx, st);
    if (withSum) {
        st.Sum = PointSum(codes.data() + i, j - i + 1, line);
        st.Count = j - i + 1;
    }
    return st;
}

namespace {

// The sum of the values of codes[i..j] in the order of TMinMaxSummary::Query: the points up
// to the first small block, up the levels to the largest block that fits, along it and down
// again, the points after. blocks(l) is the number of blocks of level l there are,
// blockSum(l, b) the sum of block b of level l.
template <class TBlocks, class TBlockSum>
double WalkSum(const std::uint16_t* c, TValueLine line, int i, int j, TBlocks blocks,
               TBlockSum blockSum) {
    constexpr int kLevels = TCodeSummary::kLevels;
    const auto shift = [](int l) { return TCodeSummary::kBaseShift + TCodeSummary::kShift * l; };
    const auto size = [&](int l) { return 1LL << shift(l); };
    double sum = 0;
    long long k = i;
    const auto fits = [&](int l) {
        return (k & (size(l) - 1)) == 0 && k + size(l) - 1 <= j && (k >> shift(l)) < blocks(l);
    };
    const auto take = [&](int l) {
        sum += blockSum(l, k >> shift(l));
        k += size(l);
    };
    const long long headEnd = std::min<long long>(j, ((k + size(0) - 1) & ~(size(0) - 1)) - 1);
    if (k <= headEnd) {
        sum += PointSum(c + k, headEnd - k + 1, line);
        k = headEnd + 1;
    }
    for (int l = 0; l + 1 < kLevels; ++l) {
        while ((k & (size(l + 1) - 1)) != 0 && fits(l)) take(l);
    }
    for (int l = kLevels - 1; l >= 0; --l) {
        while (fits(l)) take(l);
    }
    if (k <= j) sum += PointSum(c + k, j - k + 1, line);
    return sum;
}

// The sum of block b of level l from the codes, as the summary makes it: the smallest
// blocks by BlockSum, each level above from the sixteen below in order.
double LevelSum(const std::uint16_t* c, TValueLine line, int l, long long b) {
    if (l == 0) return BlockSum(c + (b << TCodeSummary::kBaseShift), line);
    double s = 0;
    for (long long k = b << TCodeSummary::kShift; k < (b + 1) << TCodeSummary::kShift; ++k)
        s += LevelSum(c, line, l - 1, k);
    return s;
}

}  // namespace

TStats TCodeSummary::Query(std::span<const std::uint16_t> codes, TValueLine line, int i, int j,
                           bool withSum) const {
    TStats st;
    int mn = 0, mx = 0;
    Extremes(codes, i, j, mn, mx);
    SetExtremes(line, mn, mx, st);
    if (!withSum) return st;
    st.Count = j - i + 1;
    st.Sum = WalkSum(
        codes.data(), line, i, j, [&](int l) { return static_cast<long long>(sum_[l].size()); },
        [&](int l, long long b) { return sum_[l][static_cast<std::size_t>(b)]; });
    return st;
}

TStats TCodeSummary::QueryPoints(std::span<const std::uint16_t> codes, TValueLine line, int i,
                                 int j, bool withSum) {
    TStats st = Scan(codes, line, i, j, false);
    if (!withSum) return st;
    st.Count = j - i + 1;
    st.Sum = WalkSum(
        codes.data(), line, i, j,
        [&](int l) { return static_cast<long long>(codes.size() >> LevelShift(l)); },
        [&](int l, long long b) { return LevelSum(codes.data(), line, l, b); });
    return st;
}

}  // namespace vx
