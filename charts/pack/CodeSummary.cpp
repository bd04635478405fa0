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

#if defined(__SSE2__)
// Codes and extremes are compared as signed 16-bit lanes with the top bit flipped, which
// orders them as unsigned. A greatest code is kept complemented, so that one signed minimum
// folds least and greatest codes alike.
inline __m128i Flip() {
    return _mm_set1_epi16(static_cast<short>(0x8000));
}

// Least (lane 0) and complemented greatest (lane 4) of lo's and ~hi's lanes.
inline __m128i FoldLanes(__m128i lo, __m128i hi) {
    const __m128i h = _mm_xor_si128(hi, _mm_set1_epi32(-1));
    lo = _mm_min_epi16(lo, _mm_shuffle_epi32(lo, 0x4E));
    const __m128i hh = _mm_min_epi16(h, _mm_shuffle_epi32(h, 0x4E));
    __m128i v = _mm_unpacklo_epi64(lo, hh);
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, 0xB1));
    return _mm_min_epi16(v, _mm_srli_epi32(v, 16));
}
#endif

}  // namespace

void TCodeSummary::BlockExtremes(const std::uint16_t* c, std::size_t count, TMinMax* out) {
    constexpr int kEdge = 1 << kExtremesShift;
#if defined(__SSE2__)
    const __m128i flip = Flip();
    const auto at = [&](const std::uint16_t* p) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip);
    };
    for (std::size_t i = 0; i < count; ++i, c += kEdge) {
        __m128i lo0 = at(c), lo1 = at(c + 8), lo2 = at(c + 16), lo3 = at(c + 24);
        __m128i hi0 = lo0, hi1 = lo1, hi2 = lo2, hi3 = lo3;
        for (int k = 32; k < kEdge; k += 32) {
            const __m128i x0 = at(c + k), x1 = at(c + k + 8), x2 = at(c + k + 16),
                          x3 = at(c + k + 24);
            lo0 = _mm_min_epi16(lo0, x0);
            hi0 = _mm_max_epi16(hi0, x0);
            lo1 = _mm_min_epi16(lo1, x1);
            hi1 = _mm_max_epi16(hi1, x1);
            lo2 = _mm_min_epi16(lo2, x2);
            hi2 = _mm_max_epi16(hi2, x2);
            lo3 = _mm_min_epi16(lo3, x3);
            hi3 = _mm_max_epi16(hi3, x3);
        }
        const __m128i v =
            FoldLanes(_mm_min_epi16(_mm_min_epi16(lo0, lo1), _mm_min_epi16(lo2, lo3)),
                      _mm_max_epi16(_mm_max_epi16(hi0, hi1), _mm_max_epi16(hi2, hi3)));
        out[i] = {static_cast<std::uint16_t>(_mm_extract_epi16(v, 0) ^ 0x8000),
                  static_cast<std::uint16_t>(_mm_extract_epi16(v, 4) ^ 0x7FFF)};
    }
#else
    for (std::size_t i = 0; i < count; ++i, c += kEdge) {
        int mn = 0x10000, mx = -1;
        MinMaxCodes(c, kEdge, mn, mx);
        out[i] = {static_cast<std::uint16_t>(mn), static_cast<std::uint16_t>(mx)};
    }
#endif
}

void TCodeSummary::FoldBlocks(const TMinMax* below, std::size_t count, TMinMax* out) {
    static_assert(sizeof(TMinMax) == 4 && kShift == 4, "sixteen pairs of 16-bit extremes a block");
    std::size_t b = 0;
#if defined(__SSE2__)
    // The pairs as (least, greatest) lanes: least flipped, greatest flipped and complemented.
    const __m128i mask = _mm_set1_epi32(0x7FFF8000);
    const auto at = [&](const TMinMax* p) {
        return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), mask);
    };
    for (; b < count; ++b, below += 16) {
        __m128i v = _mm_min_epi16(_mm_min_epi16(at(below), at(below + 4)),
                                  _mm_min_epi16(at(below + 8), at(below + 12)));
        v = _mm_min_epi16(v, _mm_shuffle_epi32(v, 0x4E));
        v = _mm_min_epi16(v, _mm_shuffle_epi32(v, 0xB1));
        const auto pair = static_cast<std::uint32_t>(_mm_cvtsi128_si32(v)) ^ 0x7FFF8000u;
        out[b] = {static_cast<std::uint16_t>(pair), static_cast<std::uint16_t>(pair >> 16)};
    }
#endif
    for (; b < count; ++b, below += 16) {
        TMinMax m{0xFFFF, 0};
        for (int i = 0; i < 16; ++i) {
            m.Min = std::min(m.Min, below[i].Min);
            m.Max = std::max(m.Max, below[i].Max);
        }
        out[b] = m;
    }
}

void TCodeSummary::MinMaxCodes(const std::uint16_t* c, long long n, int& mn, int& mx) {
    std::uint16_t a = 0xFFFF, b = 0;
    long long k = 0;
#if defined(__SSE2__)
    // Eight codes at a time; the last eight read again where n is not a multiple of eight
    // (a code seen twice changes no extreme), so a short range has no code-by-code tail.
    if (n >= 8) {
        const __m128i flip = Flip();
        const auto at = [&](long long i) {
            return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)), flip);
        };
        __m128i lo0 = at(n - 8), hi0 = lo0, lo1 = at(0), hi1 = lo1;
        for (k = 8; k + 16 <= n; k += 16) {
            const __m128i x = at(k), y = at(k + 8);
            lo0 = _mm_min_epi16(lo0, x);
            hi0 = _mm_max_epi16(hi0, x);
            lo1 = _mm_min_epi16(lo1, y);
            hi1 = _mm_max_epi16(hi1, y);
        }
        if (k + 8 <= n) {
            const __m128i x = at(k);
            lo0 = _mm_min_epi16(lo0, x);
            hi0 = _mm_max_epi16(hi0, x);
        }
        const __m128i v = FoldLanes(_mm_min_epi16(lo0, lo1), _mm_max_epi16(hi0, hi1));
        a = static_cast<std::uint16_t>(_mm_extract_epi16(v, 0) ^ 0x8000);
        b = static_cast<std::uint16_t>(_mm_extract_epi16(v, 4) ^ 0x7FFF);
        k = n;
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
        mm_[l] = TEntries<TMinMax>();
        sum_[l] = TEntries<double>();
    }
    covered_ = 0;
    sumsFrom_ = 0;
}

void TCodeSummary::Update(std::span<const std::uint16_t> codes, TValueLine line, int from,
                          bool withSums) {
    UpdateUnlessStopped(codes, line, from, withSums, nullptr);
}

void TCodeSummary::Queue(std::span<const std::uint16_t> codes, TValueLine line, int from,
                         bool withSums) {
    from = std::max(from, 0);
    build_.Queue(
        [this, codes, line, from, withSums](const std::atomic<bool>* stop) {
            return UpdateUnlessStopped(codes, line, from, withSums, stop);
        },
        from, codes.size());
}

int TCodeSummary::UpdateUnlessStopped(std::span<const std::uint16_t> codes, TValueLine line,
                                      int from, bool withSums, const std::atomic<bool>* stop) {
    from = std::max(from, 0);
    sumsFrom_ = std::min(sumsFrom_, from);
    std::size_t next[kLevels];  // the first block of each level to work out
    for (int l = 0; l < kLevels; ++l) {
        next[l] = std::min(mm_[l].size(), static_cast<std::size_t>(from) >> ExtremesShift(l));
        mm_[l].resize(codes.size() >> ExtremesShift(l));
    }
    // One top block (a piece) at a time: its smallest blocks from the codes, then each level
    // above from the one below while those entries are still in the cache. Pieces share no
    // entry, so they are worked out on the helper threads for a long list.
    const std::size_t n0 = mm_[0].size();
    constexpr int kTop = kShift * (kLevels - 1);
    constexpr std::size_t kPiece = std::size_t{1} << kTop;  // smallest blocks in a piece
    constexpr std::size_t kPiecesPerThread = std::size_t{1} << (kPartShift - kExtremesShift - kTop);
    std::size_t firstPiece = next[0] / kPiece;
    for (int l = 1; l < kLevels; ++l)
        firstPiece = std::min(firstPiece, next[l] >> (kTop - kShift * l));
    const std::size_t pieces = (n0 + kPiece - 1) / kPiece;
    TFirstSkipped skipped;
    TMinMaxSummary::ForEachPart(
        pieces - std::min(pieces, firstPiece),
        [&](std::size_t k) {
            const std::size_t c = firstPiece + k;
            if (skipped.Skip(stop, c)) return;
            const std::size_t b = std::max(next[0], c * kPiece);
            const std::size_t e = std::min(n0, (c + 1) * kPiece);
            if (b < e)
                BlockExtremes(codes.data() + (b << kExtremesShift), e - b, mm_[0].data() + b);
            for (int l = 1; l < kLevels; ++l) {
                const int up = kTop - kShift * l;  // a piece holds 2^up blocks of level l
                const std::size_t first = std::max(next[l], c << up);
                const std::size_t last = std::min(mm_[l].size(), (c + 1) << up);
                if (first < last)
                    FoldBlocks(mm_[l - 1].data() + (first << kShift), last - first,
                               mm_[l].data() + first);
            }
            if (stop) build_.Read(static_cast<long long>(kPiece) << kExtremesShift);
        },
        kPiecesPerThread, stop != nullptr);
    // The helpers' lock has made what they wrote visible here (ForEachPart returns after
    // them), skipped included.
    const std::size_t stoppedAt = skipped.Piece();
    if (stoppedAt != TFirstSkipped::kNone) {
        covered_ = static_cast<int>(std::min(codes.size(), (stoppedAt * kPiece) << kExtremesShift));
        return covered_;
    }
    covered_ = static_cast<int>(codes.size());
    // Stopped now: the sums stay out of date from sumsFrom_ on.
    if (withSums && !(stop && stop->load(std::memory_order_relaxed)))
        UpdateSums(codes, line, sumsFrom_);
    return kCurrent;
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

void TCodeSummary::Prefetch(std::span<const std::uint16_t> codes, int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= codes.size()) return;
    // A column edge at index reads the codes of its smallest block, unless that block lies
    // within the column's extremes (a few hundred bytes, often read: a code list's blocks
    // are wide), and on each level the entries that share a parent with the entry of index.
    const auto i = static_cast<std::size_t>(index);
    const std::size_t base = i >> kExtremesShift << kExtremesShift;
    PrefetchBytes(codes.data() + base, codes.data() + codes.size(),
                  (std::size_t{1} << kExtremesShift) * sizeof(std::uint16_t));
    for (int l = 0; l < kLevels; ++l) {
        const std::size_t b = ((i >> ExtremesShift(l)) >> kShift) << kShift;
        if (b >= mm_[l].size()) break;
        PrefetchBytes(mm_[l].data() + b, mm_[l].data() + mm_[l].size(),
                      (std::size_t{1} << kShift) * sizeof(TMinMax));
    }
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
