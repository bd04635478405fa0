// The sample walk of the spark detection: running window sums, the learning of the
// thresholds (with the one-time polarity check) and the four event lists.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "analyses/secondary/engine/SecEngine.h"
#include "analyses/secondary/engine/SecEventRuns.h"
#include "analyses/secondary/engine/SecLoader.h"

namespace vx {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const double* Doubles(const TVirtualRange& r) {
    return reinterpret_cast<const double*>(r.Data());
}

// Whether a sample may be a spike candidate or a level step: the tests of EventSample, all
// at once (noise takes no branch).
template <bool Strong>
inline bool MayBeEvent(double f, double d, double s, double tf, double tf4, double td) {
    const bool c = Strong ? (f < td) & (d < td) : (f < tf4) & (s < td);
    return c | (f < tf) | (d < td);
}

// The bits of samples k .. m - 1 one at a time (below: all at once where the processor can).
template <bool Strong>
inline void SampleBitsFrom(const double* F, const double* D, const double* S, std::int64_t k,
                           std::int64_t m, double tf, double tf4, double td, std::uint64_t& e,
                           std::uint64_t& p) {
    for (; k < m; ++k) {
        const double f = F[k];
        e |= static_cast<std::uint64_t>(MayBeEvent<Strong>(f, D[k], S[k], tf, tf4, td)) << k;
        p |= static_cast<std::uint64_t>(f > 0) << k;
    }
}

#if defined(__SSE2__)
// The signal at buffer index k and the one after it.
template <bool Two>
inline __m128d Signal2(const double* neg, const double* pos, std::int64_t k) {
    if constexpr (Two)
        return _mm_sub_pd(_mm_loadu_pd(neg + k), _mm_loadu_pd(pos + k));
    else
        return _mm_loadu_pd(neg + k);
}

inline double Lo(__m128d v) {
    return _mm_cvtsd_f64(v);
}

inline double Hi(__m128d v) {
    return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v));
}

// The same tests two samples at a time (ordered less and greater: false for NaN, as above).
struct TPairLimits {
    __m128d Tf, Tf4, Td, Zero;
    TPairLimits(double tf, double tf4, double td)
        : Tf(_mm_set1_pd(tf)), Tf4(_mm_set1_pd(tf4)), Td(_mm_set1_pd(td)), Zero(_mm_setzero_pd()) {}
};

template <bool Strong>
inline int PairEventBits(__m128d f, __m128d d, __m128d s, const TPairLimits& l) {
    const __m128d dstep = _mm_cmplt_pd(d, l.Td);
    __m128d c;
    if constexpr (Strong)
        c = _mm_and_pd(_mm_cmplt_pd(f, l.Td), dstep);
    else
        c = _mm_and_pd(_mm_cmplt_pd(f, l.Tf4), _mm_cmplt_pd(s, l.Td));
    return _mm_movemask_pd(_mm_or_pd(_mm_or_pd(c, _mm_cmplt_pd(f, l.Tf)), dstep));
}

inline int PairPosBits(__m128d f, const TPairLimits& l) {
    return _mm_movemask_pd(_mm_cmpgt_pd(f, l.Zero));
}
#endif

// The bits DetectBlock tests, per 64 samples of a block from its first, found along with
// the window sums once the thresholds are learned.
struct TWalkBits {
    double Tf = 0, Tf4 = 0, Td = 0;
    std::array<std::uint64_t, kSecWalkBlock / 64> Event{}, Pos{};
};

struct TWalkBuffers {
    const double *Rn, *Rp;
    double *Fn, *Fp;
};

struct TWalkLengths {
    std::int64_t W1, W02, H;
    double Inv1, Inv05, Inv02;
};

struct TWalkSums {
    double B1, A1, B02, A02, Fs;
};

// The five window sums over the n samples from buffer index i, carried from sample to
// sample, and each sample's derived values into the ring row r (the filtered value too
// while learning). With Fuse the samples W1 ahead are filtered on the way (a design whose
// B0 and B2 are 1): sample i + j completes the sums of i + j - W1 once filtered, and the
// filter's recursion, one sample after the other, leaves the processor room for the sums
// beside it. Everything is copied into locals so that no store through the buffers makes
// it read again. Once the thresholds are learned the bits DetectBlock tests come along
// (Strong: the step is strong), the block's first 64 samples into word word0.
template <bool Two, bool Learning, bool Fuse, bool Strong>
[[gnu::always_inline]] inline void WalkSumsBody(const TWalkBuffers b, const std::int64_t i,
                                                const std::int64_t n, const TWalkLengths l,
                                                const TFilterStep& design, TFilterState& negState,
                                                TFilterState& posState, TWalkSums& sums,
                                                const TRingRow r, TWalkBits& bits,
                                                const std::size_t word0 = 0) {
    const double* const rn = b.Rn;
    const double* const rp = b.Rp;
    double* const fn = b.Fn;
    double* const fp = b.Fp;
    const std::int64_t W1 = l.W1, W02 = l.W02, h = l.H;
    const double inv1 = l.Inv1, inv05 = l.Inv05, inv02 = l.Inv02;
    const TFilterStep d = design;
    TFilterState neg = negState, pos = posState;
    double b1 = sums.B1, a1 = sums.A1, b02 = sums.B02, a02 = sums.A02, fs = sums.Fs;
    const auto x = [&](std::int64_t k) { return SecSignalAt<Two>(rn, rp, k); };
    const auto y = [&](std::int64_t k) { return SecSignalAt<Two>(fn, fp, k); };
    const auto filter = [&](std::int64_t q) {
        fn[q] = neg.StepUnitEnds(d, rn[q]);
        if constexpr (Two) fp[q] = pos.StepUnitEnds(d, rp[q]);
    };
    const double tf = bits.Tf, tf4 = bits.Tf4, td = bits.Td;
    std::uint64_t e = 0, p = 0;  // the bits of the 64 samples from j & ~63
    const auto word = [&](std::int64_t j) {
        bits.Event[word0 + static_cast<std::size_t>(j >> 6)] = e;
        bits.Pos[word0 + static_cast<std::size_t>(j >> 6)] = p;
        e = p = 0;
    };
    std::int64_t j = 0;
#if defined(__SSE2__)
    // Two samples at a time: the differences and the derived values side by side, the sums
    // still one sample after the other.
    const auto lx = [&](std::int64_t k) { return Signal2<Two>(rn, rp, k); };
    const auto ly = [&](std::int64_t k) { return Signal2<Two>(fn, fp, k); };
    const auto lo = Lo;
    const auto hi = Hi;
    const __m128d v1 = _mm_set1_pd(inv1), v05 = _mm_set1_pd(inv05), v02 = _mm_set1_pd(inv02);
    const TPairLimits lim(tf, tf4, td);
    for (; j + 2 <= n; j += 2) {
        const std::int64_t k = i + j;
        if constexpr (Fuse) {
            filter(k + W1);
            filter(k + W1 + 1);
        }
        const __m128d xs = lx(k), ys = ly(k);
        const __m128d db = _mm_sub_pd(xs, lx(k - W1)), da = _mm_sub_pd(lx(k + W1), xs),
                      dsb = _mm_sub_pd(xs, lx(k - W02)), dsa = _mm_sub_pd(lx(k + W02), xs),
                      df = _mm_sub_pd(ly(k + h), ly(k - h));
        const double sb0 = b1 + lo(db), sa0 = a1 + lo(da), ssb0 = b02 + lo(dsb),
                     ssa0 = a02 + lo(dsa), sf0 = fs + lo(df);
        b1 = sb0 + hi(db);
        a1 = sa0 + hi(da);
        b02 = ssb0 + hi(dsb);
        a02 = ssa0 + hi(dsa);
        fs = sf0 + hi(df);
        const __m128d mb = _mm_mul_pd(_mm_set_pd(b1, sb0), v1),
                      ma = _mm_mul_pd(_mm_set_pd(a1, sa0), v1),
                      fm = _mm_mul_pd(_mm_set_pd(fs, sf0), v05);
        const __m128d dv = _mm_sub_pd(ma, mb), fv = _mm_sub_pd(ys, fm),
                      sv =
                          _mm_mul_pd(_mm_sub_pd(_mm_set_pd(a02, ssa0), _mm_set_pd(b02, ssb0)), v02);
        _mm_storeu_pd(r.D + j, dv);
        _mm_storeu_pd(r.F + j, fv);
        _mm_storeu_pd(r.Xr + j, _mm_sub_pd(xs, mb));
        _mm_storeu_pd(r.S + j, sv);
        _mm_storeu_pd(r.Mb + j, mb);
        _mm_storeu_pd(r.Ma + j, ma);
        if constexpr (Learning) {
            _mm_storeu_pd(r.Y + j, ys);
        } else {
            e |= static_cast<std::uint64_t>(PairEventBits<Strong>(fv, dv, sv, lim)) << (j & 63);
            p |= static_cast<std::uint64_t>(PairPosBits(fv, lim)) << (j & 63);
            if ((j & 63) == 62) word(j);
        }
    }
#endif
    for (; j < n; ++j) {
        const std::int64_t k = i + j;
        if constexpr (Fuse) filter(k + W1);
        const double xi = x(k), yi = y(k);
        b1 += xi - x(k - W1);
        a1 += x(k + W1) - xi;
        const double mb = b1 * inv1, ma = a1 * inv1;
        r.D[j] = ma - mb;
        r.Xr[j] = xi - mb;
        r.Mb[j] = mb;
        r.Ma[j] = ma;
        if constexpr (Learning) r.Y[j] = yi;
        b02 += xi - x(k - W02);
        a02 += x(k + W02) - xi;
        fs += y(k + h) - y(k - h);
        const double fm = fs * inv05;
        r.F[j] = yi - fm;
        r.S[j] = (a02 - b02) * inv02;
        if constexpr (!Learning) {
            const double f = r.F[j];
            e |= static_cast<std::uint64_t>(MayBeEvent<Strong>(f, r.D[j], r.S[j], tf, tf4, td))
                 << (j & 63);
            p |= static_cast<std::uint64_t>(f > 0) << (j & 63);
            if ((j & 63) == 63) word(j);
        }
    }
    if (!Learning && (n & 63) != 0) word(n - 1);
    sums = {b1, a1, b02, a02, fs};
    negState = neg;
    if constexpr (Two) posState = pos;
}

#define VX_WALK_SUMS_ARGS                                                                   \
    const TWalkBuffers b, const std::int64_t i, const std::int64_t n, const TWalkLengths l, \
        const TFilterStep &design, TFilterState &negState, TFilterState &posState,          \
        TWalkSums &sums, const TRingRow r, TWalkBits &bits

#if defined(__x86_64__)
// The same operations where the processor has AVX-512 (VL): its 32 registers hold the sums,
// the filter and the limits, and once the thresholds are learned whole words of 64 samples
// go four samples at a time (the differences, the derived values and the tests side by
// side, the sums one sample after the other as ever). No fused multiply-add is enabled:
// every result is the plain loop's bit for bit.
// The signal at buffer index k and the three after it.
template <bool Two>
[[gnu::target("avx512f,avx512vl"), gnu::always_inline]] inline __m256d Signal4(const double* neg,
                                                                               const double* pos,
                                                                               std::int64_t k) {
    if constexpr (Two)
        return _mm256_sub_pd(_mm256_loadu_pd(neg + k), _mm256_loadu_pd(pos + k));
    else
        return _mm256_loadu_pd(neg + k);
}

// Bits 0, 2, 4, .. 62 of x as bits 0 .. 31.
inline std::uint64_t EvenBits(std::uint64_t x) {
    x &= 0x5555555555555555ULL;
    x = (x | (x >> 1)) & 0x3333333333333333ULL;
    x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFULL;
    return (x | (x >> 16)) & 0x00000000FFFFFFFFULL;
}

// The running sum s over the four differences of v, one after the other: the four sums
// after each.
[[gnu::target("avx512f,avx512vl"), gnu::always_inline]] inline __m256d Run4(double& s, __m256d v) {
    const __m128d lo = _mm256_castpd256_pd128(v), hi = _mm256_extractf128_pd(v, 1);
    const double s0 = s + _mm_cvtsd_f64(lo);
    const double s1 = s0 + _mm_cvtsd_f64(_mm_unpackhi_pd(lo, lo));
    const double s2 = s1 + _mm_cvtsd_f64(hi);
    s = s2 + _mm_cvtsd_f64(_mm_unpackhi_pd(hi, hi));
    return _mm256_set_pd(s, s2, s1, s0);
}

// Four running sums side by side, one a lane of s, over four samples: the differences of
// each sum (db, da, dsb, dsa, four samples each) turned into one vector per sample, added to
// s one sample after the other (each lane's additions in the order of one sum alone), and
// the sums after each sample turned back into one vector per sum.
[[gnu::target("avx512f,avx512vl"), gnu::always_inline]] inline void Run4x4(
    __m256d& s, __m256d db, __m256d da, __m256d dsb, __m256d dsa, __m256d& sb, __m256d& sa,
    __m256d& ssb, __m256d& ssa) {
    const __m256d u0 = _mm256_unpacklo_pd(db, da), u1 = _mm256_unpackhi_pd(db, da),
                  u2 = _mm256_unpacklo_pd(dsb, dsa), u3 = _mm256_unpackhi_pd(dsb, dsa);
    const __m256d r0 = _mm256_add_pd(s, _mm256_permute2f128_pd(u0, u2, 0x20));
    const __m256d r1 = _mm256_add_pd(r0, _mm256_permute2f128_pd(u1, u3, 0x20));
    const __m256d r2 = _mm256_add_pd(r1, _mm256_permute2f128_pd(u0, u2, 0x31));
    const __m256d r3 = _mm256_add_pd(r2, _mm256_permute2f128_pd(u1, u3, 0x31));
    s = r3;
    const __m256d v0 = _mm256_unpacklo_pd(r0, r1), v1 = _mm256_unpackhi_pd(r0, r1),
                  v2 = _mm256_unpacklo_pd(r2, r3), v3 = _mm256_unpackhi_pd(r2, r3);
    sb = _mm256_permute2f128_pd(v0, v2, 0x20);
    sa = _mm256_permute2f128_pd(v1, v3, 0x20);
    ssb = _mm256_permute2f128_pd(v0, v2, 0x31);
    ssa = _mm256_permute2f128_pd(v1, v3, 0x31);
}

template <bool Two, bool Learning, bool Fuse, bool Strong>
__attribute__((target("avx512f,avx512vl"))) void WalkSumsWide(VX_WALK_SUMS_ARGS) {
    std::int64_t j = 0;
    if constexpr (!Learning) {
        const double* const rn = b.Rn;
        const double* const rp = b.Rp;
        double* const fn = b.Fn;
        double* const fp = b.Fp;
        const std::int64_t W1 = l.W1, W02 = l.W02, h = l.H;
        const TFilterStep d = design;
        TFilterState neg = negState, pos = posState;
        double b1 = sums.B1, a1 = sums.A1, b02 = sums.B02, a02 = sums.A02, fs = sums.Fs;
#define VX_X4(k) Signal4<Two>(rn, rp, k)
#define VX_Y4(k) Signal4<Two>(fn, fp, k)
        const __m256d vb1 = _mm256_set1_pd(d.B1);
        const __m256d v1 = _mm256_set1_pd(l.Inv1), v05 = _mm256_set1_pd(l.Inv05),
                      v02 = _mm256_set1_pd(l.Inv02);
        const __m256d vtf = _mm256_set1_pd(bits.Tf), vtf4 = _mm256_set1_pd(bits.Tf4),
                      vtd = _mm256_set1_pd(bits.Td), zero = _mm256_setzero_pd();
        __m256d sums4 = _mm256_set_pd(a02, b02, a1, b1);
        // The filter's output history in locals: its input history is only the last two
        // samples it took, set once after the loop.
        [[maybe_unused]] double y2 = neg.Y2, y1 = neg.Y1;
        const __m256d sign = _mm256_set1_pd(-0.0);
        // Four samples from buffer index k (block index jj): their bits two by two (an
        // event, a positive f) as eight bits.
        const auto four = [&](const std::int64_t jj)
            __attribute__((target("avx512f,avx512vl"), always_inline)) {
            const std::int64_t k = i + jj;
            if constexpr (Fuse) {
                if constexpr (Two) {
                    for (std::int64_t q = k + W1; q < k + W1 + 4; ++q) {
                        fn[q] = neg.StepUnitEnds(d, rn[q]);
                        fp[q] = pos.StepUnitEnds(d, rp[q]);
                    }
                } else {
                    // The inputs' part of four steps side by side (the samples before q are
                    // the ones the filter took last: it filters this buffer in its order up
                    // to q), then the outputs' recursion one after the other, in the step's
                    // order of operations.
                    const std::int64_t q = k + W1;
                    alignas(32) double t[4];
                    const __m256d x0 = _mm256_loadu_pd(rn + q), x1 = _mm256_loadu_pd(rn + q - 1),
                                  x2 = _mm256_loadu_pd(rn + q - 2);
                    _mm256_store_pd(t,
                                    _mm256_add_pd(_mm256_add_pd(x0, _mm256_mul_pd(vb1, x1)), x2));
                    for (int u = 0; u < 4; ++u)
                        fn[q + u] = TFilterState::Recursion(d, t[u], y2, y1);
                }
            }
            const __m256d xs = VX_X4(k), ys = VX_Y4(k);
            __m256d sb, sa, ssb, ssa;
            Run4x4(sums4, _mm256_sub_pd(xs, VX_X4(k - W1)), _mm256_sub_pd(VX_X4(k + W1), xs),
                   _mm256_sub_pd(xs, VX_X4(k - W02)), _mm256_sub_pd(VX_X4(k + W02), xs), sb, sa,
                   ssb, ssa);
            const __m256d sf = Run4(fs, _mm256_sub_pd(VX_Y4(k + h), VX_Y4(k - h)));
            const __m256d mb = _mm256_mul_pd(sb, v1), ma = _mm256_mul_pd(sa, v1);
            const __m256d dv = _mm256_sub_pd(ma, mb),
                          fv = _mm256_sub_pd(ys, _mm256_mul_pd(sf, v05)),
                          sv = _mm256_mul_pd(_mm256_sub_pd(ssa, ssb), v02);
            _mm256_storeu_pd(r.D + jj, dv);
            _mm256_storeu_pd(r.F + jj, fv);
            _mm256_storeu_pd(r.Xr + jj, _mm256_sub_pd(xs, mb));
            _mm256_storeu_pd(r.S + jj, sv);
            _mm256_storeu_pd(r.Mb + jj, mb);
            _mm256_storeu_pd(r.Ma + jj, ma);
            // PairEventBits' tests, four at a time.
            const __m256d dstep = _mm256_cmp_pd(dv, vtd, _CMP_LT_OS);
            __m256d c;
            if constexpr (Strong)
                c = _mm256_and_pd(_mm256_cmp_pd(fv, vtd, _CMP_LT_OS), dstep);
            else
                c = _mm256_and_pd(_mm256_cmp_pd(fv, vtf4, _CMP_LT_OS),
                                  _mm256_cmp_pd(sv, vtd, _CMP_LT_OS));
            c = _mm256_or_pd(_mm256_or_pd(c, _mm256_cmp_pd(fv, vtf, _CMP_LT_OS)), dstep);
            // The event test's sign in each sample's low half, the positive f's in its high
            // half: one movemask of eight.
            const __m256d pz = _mm256_and_pd(_mm256_cmp_pd(fv, zero, _CMP_GT_OS), sign);
            return static_cast<std::uint64_t>(_mm256_movemask_ps(
                _mm256_blend_ps(_mm256_castpd_ps(c), _mm256_castpd_ps(pz), 0xAA)));
        };
        for (const std::int64_t m = n / 64 * 64; j < m; j += 64) {
            // Each half word's bits shifted in from the top, so that no shift depends on j.
            std::uint64_t halves[2];
            for (int half = 0; half < 2; ++half) {
                std::uint64_t acc = 0;
                for (std::int64_t u4 = 0; u4 < 32; u4 += 4)
                    acc = (acc >> 8) | (four(j + 32 * half + u4) << 56);
                halves[half] = acc;
            }
            const auto w0 = static_cast<std::size_t>(j >> 6);
            bits.Event[w0] = EvenBits(halves[0]) | (EvenBits(halves[1]) << 32);
            bits.Pos[w0] = EvenBits(halves[0] >> 1) | (EvenBits(halves[1] >> 1) << 32);
        }
        if constexpr (Fuse && !Two) {
            if (j > 0) {
                neg.Y2 = y2;
                neg.Y1 = y1;
                const std::int64_t q = i + j - 1 + W1;
                neg.X2 = rn[q - 1];
                neg.X1 = rn[q];
            }
        }
#undef VX_X4
#undef VX_Y4
        alignas(32) double last[4];
        _mm256_store_pd(last, sums4);
        b1 = last[0];
        a1 = last[1];
        b02 = last[2];
        a02 = last[3];
        sums = {b1, a1, b02, a02, fs};
        negState = neg;
        if constexpr (Two) posState = pos;
    }
    const TRingRow rest{r.F + j, r.D + j, r.S + j, r.Xr + j, r.Mb + j, r.Ma + j, r.Y + j};
    WalkSumsBody<Two, Learning, Fuse, Strong>(b, i + j, n - j, l, design, negState, posState, sums,
                                              rest, bits, static_cast<std::size_t>(j >> 6));
}

bool HasAvx512Vl() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    }();
    return has;
}
#endif

template <bool Two, bool Learning, bool Fuse, bool Strong>
void WalkSums(VX_WALK_SUMS_ARGS, const bool wide) {
#if defined(__x86_64__)
    if (wide && HasAvx512Vl()) {
        WalkSumsWide<Two, Learning, Fuse, Strong>(b, i, n, l, design, negState, posState, sums, r,
                                                  bits);
        return;
    }
#else
    (void)wide;
#endif
    WalkSumsBody<Two, Learning, Fuse, Strong>(b, i, n, l, design, negState, posState, sums, r,
                                              bits);
}
#undef VX_WALK_SUMS_ARGS

}  // namespace

double TSecEngine::X(std::int64_t i) const {
    const TSecWork& w = Prm.Work;
    const auto I = static_cast<std::size_t>(i);
    return w.UseTwo ? Doubles(w.RawNeg)[I] - Doubles(w.RawPos)[I] : Doubles(w.RawNeg)[I];
}

double TSecEngine::Y(std::int64_t i) const {
    const TSecWork& w = Prm.Work;
    const auto I = static_cast<std::size_t>(i);
    return w.UseTwo ? Doubles(w.FiltNeg)[I] - Doubles(w.FiltPos)[I] : Doubles(w.FiltNeg)[I];
}

void TSecEngine::SeekSparks() {
    TSecWork& w = Prm.Work;
    const std::int64_t W1 = w.W1;
    if (!w.SumsReady) {
        FilterUpTo(w.WritePos);
        if (W1 == 0 || w.W05 == 0 || w.W02 == 0 || w.WritePos - w.ScanPos <= 2 * W1) return;
        const std::int64_t p = w.ScanPos;
        double a = 0, b = 0, c = 0, e = 0, g = 0;
        for (std::int64_t i = p; i < p + W1; ++i) a += X(i);
        for (std::int64_t i = p + W1; i < p + 2 * W1; ++i) b += X(i);
        for (std::int64_t i = p + w.FiltHalf; i < p + w.FiltHalf + w.W05; ++i) c += Y(i);
        w.FiltHalf = w.W05 / 2;
        for (std::int64_t i = p + W1 - w.W02; i < p + W1; ++i) e += X(i);
        for (std::int64_t i = p + W1; i < p + W1 + w.W02; ++i) g += X(i);
        w.SumBefore = a;
        w.SumAfter = b;
        w.SumFilt = c;
        w.SumShortBefore = e;
        w.SumShortAfter = g;
        w.SumsReady = 1;
        w.ScanPos += W1;
        w.SumsAt = w.BaseIndex + w.ScanPos;
    }
    const std::int64_t to = w.WritePos - W1;
    w.AbsenceTime += to - w.ScanPos;
    stopWalk_ = false;
    if (to > w.ScanPos) {
        if (w.UseTwo)
            Walk<true>(w.ScanPos, to);
        else
            Walk<false>(w.ScanPos, to);
    }
    if (stopWalk_) return;
    FilterUpTo(w.WritePos);
    RunChainStages();
}

// The walk goes block by block: first the running window sums of a block, carried from
// sample to sample in the same order of operations as one sample at a time, give each
// sample's derived values, kept in the ring; then the rules run over the block's values.
// Spike candidates, level steps and the steps' levels after are rare: a sample is tested
// for all of them at once and only a hit takes the long way. A burn or charge run matters
// only once it is longer than its shortest length: until then only its length is counted,
// and when it gets there its measures are worked out from the ring over its samples, as
// the sample-by-sample update would have found them; from there its positive stretches go
// a word at a time, the sample that closes it alone.
template <bool Two>
void TSecEngine::Walk(std::int64_t from, std::int64_t to) {
    TSecWork& w = Prm.Work;
    const double* rn = Doubles(w.RawNeg);
    const double* fn = Doubles(w.FiltNeg);
    const double* rp = Two ? Doubles(w.RawPos) : nullptr;
    const double* fp = Two ? Doubles(w.FiltPos) : nullptr;
    const auto x = [&](std::int64_t i) { return SecSignalAt<Two>(rn, rp, i); };
    const auto y = [&](std::int64_t i) { return SecSignalAt<Two>(fn, fp, i); };
    const std::int64_t W1 = w.W1, W02 = w.W02, h = w.FiltHalf;
    const double inv1 = 1.0 / w.W1, inv05 = 1.0 / w.W05, inv02 = 1.0 / w.W02;
    double sb = w.SumBefore, sa = w.SumAfter, ssb = w.SumShortBefore, ssa = w.SumShortAfter,
           sf = w.SumFilt;
    // The short and filtered sums' f and s of these samples where the loader carried them.
    const TSecSideSums* side = SideSumsFor(w.BaseIndex + from, w.BaseIndex + to);
    const double* const sideF = side != nullptr ? side->F.data() : nullptr;
    const double* const sideS = side != nullptr ? side->S.data() : nullptr;
    const std::int64_t sideAt = side != nullptr ? w.BaseIndex - side->First : 0;
    if (side != nullptr) ++sideWalks_;
    // Samples not yet filtered are filtered here, each W1 ahead of the sample whose sums it
    // completes (the filtered window reaches h < W1 ahead): the recursion's one sample after
    // the other leaves the processor room for the sums beside it.
    const bool fuse = side == nullptr && h < W1 && w.FiltEnd <= from + W1 && w.Design != nullptr &&
                      w.Design->B0 == 1 && w.Design->B2 == 1;
    FilterUpTo(fuse ? from + W1 : w.WritePos);
    if (fuse) ++filteringWalks_;
    double* const fnw = reinterpret_cast<double*>(w.FiltNeg.Data());
    double* const fpw = Two ? reinterpret_cast<double*>(w.FiltPos.Data()) : nullptr;
    const TFilterStep fd(fuse ? *w.Design : FilterDesign{});
    TFilterState fneg(w.NegInState, w.NegOutState), fpos(w.PosInState, w.PosOutState);
    PrepareRing();
    // A candidate left unmeasured by a walk that ended on an error belongs to lists that
    // are gone.
    pendingK_ = -1;
    const std::int64_t R = w.RingSize;
    TWalkBits bits;
    for (std::int64_t i = from; i < to;) {
        bits.Tf = w.Tf;
        bits.Tf4 = w.Tf4;
        bits.Td = w.Td;
        const std::int64_t t0 = w.BaseIndex + i;
        const std::int64_t at = t0 & (R - 1);
        const std::int64_t n = std::min({kSecWalkBlock, to - i, R - at});
        const TRingRow r = RingRow(w, at);
        // The filtered value itself is read only by the learning. Where the loader carried
        // the short and filtered sums, only the long ones here, f and s from the loader.
        const auto sums = [&]<bool Learning>() {
            // Locals, so that the sums stay in registers past the stores.
            double b1 = sb, a1 = sa;
            double* const rD = r.D;
            double* const rF = r.F;
            double* const rXr = r.Xr;
            double* const rS = r.S;
            double* const rMb = r.Mb;
            double* const rMa = r.Ma;
            double* const rY = r.Y;
            std::int64_t j = 0;
#if defined(__SSE2__)
            // Two samples at a time, as WalkSums goes.
            const __m128d v1 = _mm_set1_pd(inv1);
            for (; j + 2 <= n; j += 2) {
                const std::int64_t k = i + j;
                const __m128d xs = Signal2<Two>(rn, rp, k);
                const __m128d db = _mm_sub_pd(xs, Signal2<Two>(rn, rp, k - W1)),
                              da = _mm_sub_pd(Signal2<Two>(rn, rp, k + W1), xs);
                const double sb0 = b1 + Lo(db), sa0 = a1 + Lo(da);
                b1 = sb0 + Hi(db);
                a1 = sa0 + Hi(da);
                const __m128d mb = _mm_mul_pd(_mm_set_pd(b1, sb0), v1),
                              ma = _mm_mul_pd(_mm_set_pd(a1, sa0), v1);
                _mm_storeu_pd(rD + j, _mm_sub_pd(ma, mb));
                _mm_storeu_pd(rF + j, _mm_loadu_pd(sideF + (k + sideAt)));
                _mm_storeu_pd(rXr + j, _mm_sub_pd(xs, mb));
                _mm_storeu_pd(rS + j, _mm_loadu_pd(sideS + (k + sideAt)));
                _mm_storeu_pd(rMb + j, mb);
                _mm_storeu_pd(rMa + j, ma);
                if constexpr (Learning) _mm_storeu_pd(rY + j, Signal2<Two>(fn, fp, k));
            }
#endif
            for (; j < n; ++j) {
                const std::int64_t k = i + j;
                const double xi = x(k);
                b1 += xi - x(k - W1);
                a1 += x(k + W1) - xi;
                const double mb = b1 * inv1, ma = a1 * inv1;
                rD[j] = ma - mb;
                rXr[j] = xi - mb;
                rMb[j] = mb;
                rMa[j] = ma;
                if constexpr (Learning) rY[j] = y(k);
                rF[j] = sideF[k + sideAt];
                rS[j] = sideS[k + sideAt];
            }
            sb = b1;
            sa = a1;
        };
        bool withBits = false;
        const auto all = [&]<bool Learning, bool Fuse>() {
            TWalkSums s{sb, sa, ssb, ssa, sf};
            const TWalkBuffers b{rn, rp, fnw, fpw};
            const TWalkLengths l{W1, W02, h, inv1, inv05, inv02};
            if (Learning)
                WalkSums<Two, Learning, Fuse, false>(b, i, n, l, fd, fneg, fpos, s, r, bits,
                                                     WideWalk);
            else if (w.StepStrong != 0)
                WalkSums<Two, Learning, Fuse, true>(b, i, n, l, fd, fneg, fpos, s, r, bits,
                                                    WideWalk);
            else
                WalkSums<Two, Learning, Fuse, false>(b, i, n, l, fd, fneg, fpos, s, r, bits,
                                                     WideWalk);
            withBits = !Learning;
            sb = s.B1;
            sa = s.A1;
            ssb = s.B02;
            ssa = s.A02;
            sf = s.Fs;
        };
        if (side != nullptr) {
            if (w.Learned)
                sums.template operator()<false>();
            else
                sums.template operator()<true>();
        } else if (fuse) {
            if (w.Learned)
                all.template operator()<false, true>();
            else
                all.template operator()<true, true>();
        } else if (w.Learned) {
            all.template operator()<false, false>();
        } else {
            all.template operator()<true, false>();
        }
        std::int64_t j = 0;
        if (!w.Learned) {
            j = LearnBlock(i, n, at);
            // An inversion prepared the analysis afresh: nothing of this pass is valid.
            if (stopWalk_) {
                pendingK_ = -1;
                return;
            }
        }
        if (j < n)
            DetectBlock(i + j, n - j, at + j, withBits && j == 0 ? bits.Event.data() : nullptr,
                        bits.Pos.data());
        i += n;
    }
    MeasurePendingCandidate();
    if (fuse) {
        fneg.Save(w.NegInState, w.NegOutState);
        if constexpr (Two) fpos.Save(w.PosInState, w.PosOutState);
        w.FiltEnd = to + W1;
    }
    if (side != nullptr) {
        ssb = side->ShortBefore;
        ssa = side->ShortAfter;
        sf = side->Filt;
    }
    w.SumsAt = w.BaseIndex + to;
    w.SumBefore = sb;
    w.SumAfter = sa;
    w.SumShortBefore = ssb;
    w.SumShortAfter = ssa;
    w.SumFilt = sf;
}

void TSecEngine::CandidateInWalk(std::int64_t k, std::int64_t i, double f, double d) {
    if (pendingK_ >= 0 && pendingK_ != k) MeasurePendingCandidate();
    StoreSparkCandidate(k, i, f, d);
    pendingK_ = k;
    pendingI_ = i;
    pendingD_ = d;
}

void TSecEngine::MeasurePendingCandidate() {
    if (pendingK_ < 0) return;
    MeasureSparkCandidate(pendingK_, pendingI_, pendingD_);
    pendingK_ = -1;
}

void TSecEngine::PrepareRing() {
    TSecWork& w = Prm.Work;
    if (w.RingSize > 0) return;
    // A run's samples back to its start when it reaches its shortest length, and a block.
    const std::int64_t back = std::max(w.BurnMinLen, w.ChargeMinLen) + 1 + kSecWalkBlock;
    std::int64_t size = 1;
    while (size < back) size *= 2;
    w.Ring.assign(static_cast<std::size_t>(size * kSecRingRows), 0.0);
    w.RingSize = size;
}

TRingRow TSecEngine::RingRow(TSecWork& w, std::int64_t at) {
    double* p = w.Ring.data() + at;
    const std::int64_t R = w.RingSize;
    return {p, p + R, p + 2 * R, p + 3 * R, p + 4 * R, p + 5 * R, p + 6 * R};
}

// Each step gets the mean level 3.5 ms after it.
void TSecEngine::FillStepAfter(double mb) {
    TSecWork& w = Prm.Work;
    TStepList& st = w.StepList;
    st.After[static_cast<std::size_t>(w.StepFillIndex)] = mb;
    ++w.StepFillIndex;
    w.StepFillTime = w.StepFillIndex < static_cast<std::int64_t>(st.Size())
                         ? st.Pos[static_cast<std::size_t>(w.StepFillIndex)] + w.SpikeGap
                         : 0;
}

namespace {

// Per 64 samples the bits of the samples that may be a spike candidate or a level step, and
// of those with a positive spike feature. Noise takes no branch here.
template <bool Strong>
void SampleBits(const double* F, const double* D, const double* S, std::int64_t m, double tf,
                double tf4, double td, std::uint64_t& event, std::uint64_t& pos) {
    std::uint64_t e = 0, p = 0;
    std::int64_t k = 0;
#if defined(__SSE2__)
    const TPairLimits lim(tf, tf4, td);
    for (; k + 2 <= m; k += 2) {
        const __m128d f = _mm_loadu_pd(F + k);
        e |= static_cast<std::uint64_t>(
                 PairEventBits<Strong>(f, _mm_loadu_pd(D + k), _mm_loadu_pd(S + k), lim))
             << k;
        p |= static_cast<std::uint64_t>(PairPosBits(f, lim)) << k;
    }
#endif
    SampleBitsFrom<Strong>(F, D, S, k, m, tf, tf4, td, e, p);
    event = e;
    pos = p;
}

#if defined(__x86_64__)
// The same bits four samples at a time where the processor has AVX2 (the same comparisons:
// ordered less and greater, false for NaN).
template <bool Strong>
__attribute__((target("avx2"))) void SampleBitsAvx2(const double* F, const double* D,
                                                    const double* S, std::int64_t m, double tf,
                                                    double tf4, double td, std::uint64_t& event,
                                                    std::uint64_t& pos) {
    std::uint64_t e = 0, p = 0;
    std::int64_t k = 0;
    const __m256d vtf = _mm256_set1_pd(tf), vtf4 = _mm256_set1_pd(tf4), vtd = _mm256_set1_pd(td),
                  zero = _mm256_setzero_pd();
    for (; k + 4 <= m; k += 4) {
        const __m256d f = _mm256_loadu_pd(F + k), d = _mm256_loadu_pd(D + k);
        const __m256d dstep = _mm256_cmp_pd(d, vtd, _CMP_LT_OS);
        __m256d c;
        if constexpr (Strong)
            c = _mm256_and_pd(_mm256_cmp_pd(f, vtd, _CMP_LT_OS), dstep);
        else
            c = _mm256_and_pd(_mm256_cmp_pd(f, vtf4, _CMP_LT_OS),
                              _mm256_cmp_pd(_mm256_loadu_pd(S + k), vtd, _CMP_LT_OS));
        c = _mm256_or_pd(_mm256_or_pd(c, _mm256_cmp_pd(f, vtf, _CMP_LT_OS)), dstep);
        e |= static_cast<std::uint64_t>(_mm256_movemask_pd(c)) << k;
        p |= static_cast<std::uint64_t>(_mm256_movemask_pd(_mm256_cmp_pd(f, zero, _CMP_GT_OS)))
             << k;
    }
    SampleBitsFrom<Strong>(F, D, S, k, m, tf, tf4, td, e, p);
    event = e;
    pos = p;
}

bool HasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    return avx2;
}
#endif

template <bool Strong>
void BlockBits(const double* F, const double* D, const double* S, std::int64_t m, double tf,
               double tf4, double td, std::uint64_t& event, std::uint64_t& pos) {
#if defined(__x86_64__)
    if (HasAvx2()) {
        SampleBitsAvx2<Strong>(F, D, S, m, tf, tf4, td, event, pos);
        return;
    }
#endif
    SampleBits<Strong>(F, D, S, m, tf, tf4, td, event, pos);
}

// Per m samples (m <= 64) the bits of the spike candidates, and of the samples whose step
// is not at least as deep as `deepest` (NaN included): the same comparisons as EventSample's.
inline std::uint64_t CandBitsOne(const double* F, const double* D, const double* S, std::int64_t k,
                                 std::int64_t m, bool strong, double tf, double tf4, double td) {
    std::uint64_t c = 0;
    for (; k < m; ++k) {
        const double f = F[k], d = D[k], s = S[k];
        c |= static_cast<std::uint64_t>((f < tf) |
                                        (strong ? (f < td) & (d < td) : (f < tf4) & (s < td)))
             << k;
    }
    return c;
}

inline std::uint64_t NotDeeperBitsOne(const double* D, std::int64_t k, std::int64_t m,
                                      double deepest) {
    std::uint64_t c = 0;
    for (; k < m; ++k) c |= static_cast<std::uint64_t>(!(deepest <= D[k])) << k;
    return c;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) std::uint64_t CandBitsAvx2(const double* F, const double* D,
                                                           const double* S, std::int64_t m,
                                                           bool strong, double tf, double tf4,
                                                           double td) {
    std::uint64_t e = 0;
    std::int64_t k = 0;
    const __m256d vtf = _mm256_set1_pd(tf), vtf4 = _mm256_set1_pd(tf4), vtd = _mm256_set1_pd(td);
    for (; k + 4 <= m; k += 4) {
        const __m256d f = _mm256_loadu_pd(F + k);
        const __m256d c =
            strong ? _mm256_and_pd(_mm256_cmp_pd(f, vtd, _CMP_LT_OS),
                                   _mm256_cmp_pd(_mm256_loadu_pd(D + k), vtd, _CMP_LT_OS))
                   : _mm256_and_pd(_mm256_cmp_pd(f, vtf4, _CMP_LT_OS),
                                   _mm256_cmp_pd(_mm256_loadu_pd(S + k), vtd, _CMP_LT_OS));
        e |= static_cast<std::uint64_t>(
                 _mm256_movemask_pd(_mm256_or_pd(c, _mm256_cmp_pd(f, vtf, _CMP_LT_OS))))
             << k;
    }
    return e | CandBitsOne(F, D, S, k, m, strong, tf, tf4, td);
}

__attribute__((target("avx2"))) std::uint64_t NotDeeperBitsAvx2(const double* D, std::int64_t m,
                                                                double deepest) {
    std::uint64_t e = 0;
    std::int64_t k = 0;
    const __m256d v = _mm256_set1_pd(deepest);
    for (; k + 4 <= m; k += 4)
        e |= static_cast<std::uint64_t>(
                 _mm256_movemask_pd(_mm256_cmp_pd(v, _mm256_loadu_pd(D + k), _CMP_NLE_UQ)))
             << k;
    return e | NotDeeperBitsOne(D, k, m, deepest);
}
#endif

std::uint64_t CandBits(const double* F, const double* D, const double* S, std::int64_t m,
                       bool strong, double tf, double tf4, double td) {
#if defined(__x86_64__)
    if (HasAvx2()) return CandBitsAvx2(F, D, S, m, strong, tf, tf4, td);
#endif
    return CandBitsOne(F, D, S, 0, m, strong, tf, tf4, td);
}

std::uint64_t NotDeeperBits(const double* D, std::int64_t m, double deepest) {
#if defined(__x86_64__)
    if (HasAvx2()) return NotDeeperBitsAvx2(D, m, deepest);
#endif
    return NotDeeperBitsOne(D, 0, m, deepest);
}

// Whether a run of positive samples gets longer than least within the m samples of bits
// pos, the run open before them being carried samples long.
bool RunPasses(std::uint64_t pos, std::int64_t m, std::uint32_t carried, std::uint32_t least) {
    const std::uint64_t all = m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1;
    if (pos == all) return static_cast<std::int64_t>(carried) + m > least;
    const int lead = std::countr_one(pos);
    if (static_cast<std::int64_t>(carried) + lead > least) return true;
    const std::int64_t need = static_cast<std::int64_t>(least) + 1;
    if (need > m) return false;
    std::uint64_t x = pos & ~((std::uint64_t{1} << lead) - 1);
    // More than half the samples long, a run within them holds the middle ones from m - need
    // to need: where one of those is not positive (nearly always on noise) there is none.
    if (const std::int64_t width = 2 * need - m; width > 0) {
        const std::uint64_t ones =
            width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
        const std::uint64_t middle = ones << (m - need);
        if ((x & middle) != middle) return false;
    }
    // A bit stays where need ones start.
    std::int64_t have = 1;
    while (have * 2 <= need) {
        x &= x >> have;
        have *= 2;
    }
    if (have < need) x &= x >> (need - have);
    return x != 0;
}

// The length of the run open after the m samples of bits pos.
std::uint32_t RunAfter(std::uint64_t pos, std::int64_t m, std::uint32_t carried) {
    const std::uint64_t all = m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1;
    if (pos == all) return carried + static_cast<std::uint32_t>(m);
    return static_cast<std::uint32_t>(std::countl_one(pos << (64 - m)));
}

// The two runs' steps on the ring's derived values: one sample, or n positive samples one
// after the other in the ring (Long: the run is past its shortest length) returning how
// many it took before one that closes the run.
struct TBurnRunOps {
    TBurnEndList& List;
    const TRunLimits& Limits;
    void Step(TBurnRun& br, const TRingRow& q, std::int64_t t) const {
        BurnRunStep(br, List, Limits, *q.F, t, *q.Xr, *q.S, *q.Mb);
    }
    std::int64_t Span(TBurnRun& br, const TRingRow& q, std::int64_t t, std::int64_t n, bool) const {
        BurnRunSpan(br, q.F, q.Xr, q.S, q.Mb, t, n);
        return n;
    }
};

struct TChargeRunOps {
    TChargeList& List;
    const TRunLimits& Limits;
    void Step(TChargeRun& cr, const TRingRow& q, std::int64_t t) const {
        ChargeRunStep(cr, List, Limits, *q.F, *q.Xr, t, *q.Mb, *q.Ma);
    }
    std::int64_t Span(TChargeRun& cr, const TRingRow& q, std::int64_t t, std::int64_t n,
                      bool isLong) const {
        return ChargeRunSpan(cr, q.F, q.Xr, t, q.Mb, q.Ma, n, isLong);
    }
};

// One run over the m samples from block index j0 (t0: the block's first absolute index),
// pos their bits of positive f. len is the run's length, carried on; the run's own fields
// hold only once it is longer than least. While it is no longer only its length is counted;
// when it gets longer its measures are worked out from its samples back to its start, and
// from there the positive stretches go a stretch at a time, the samples that close the run
// one by one. ringAt(p): the ring's place p; the block starts at place at (its index j at
// place at + j, modulo the ring's size, also before the block).
template <class Run, class Ops, class RingAt>
void RunOverWord(Run& run, const Ops& ops, const RingAt& ringAt, std::int64_t ringSize,
                 std::int64_t at, std::int64_t t0, std::int64_t j0, std::int64_t m,
                 std::uint64_t pos, std::uint32_t& len, std::uint32_t least) {
    const auto place = [&](std::int64_t j) { return (at + j) & (ringSize - 1); };
    const auto rowAt = [&](std::int64_t j) { return ringAt(place(j)); };
    for (std::int64_t k = 0; k < m;) {
        const std::uint64_t rest = pos >> k;
        if (len > least) {
            const std::int64_t ones = std::min<std::int64_t>(m - k, std::countr_one(rest));
            run.Len = len;
            if (ones > 0) k += ops.Span(run, rowAt(j0 + k), t0 + j0 + k, ones, true);
            // Sample k closes the run: not positive, or a charge at half its top.
            if (k < m) {
                ops.Step(run, rowAt(j0 + k), t0 + j0 + k);
                ++k;
            }
            len = run.Len;
            continue;
        }
        if ((rest & 1) == 0) {
            len = 0;
            k = rest == 0 ? m : std::min<std::int64_t>(m, k + std::countr_zero(rest));
            continue;
        }
        const std::int64_t ones = std::min<std::int64_t>(m - k, std::countr_one(rest));
        const std::int64_t need = static_cast<std::int64_t>(least) + 1 - len;
        if (ones < need) {
            len += static_cast<std::uint32_t>(ones);
            k += ones;
            continue;
        }
        k += need;
        len = least + 1;
        // The run just got longer than its shortest length: its measures from its start,
        // from the ring, in the stretches the ring holds in one piece.
        run = Run{};
        const std::int64_t end = j0 + k;
        std::int64_t q = end - len;
        ops.Step(run, rowAt(q), t0 + q);
        for (++q; q < end;) {
            const std::int64_t n = std::min(end - q, ringSize - place(q));
            q += ops.Span(run, rowAt(q), t0 + q, n, false);
        }
    }
}

}  // namespace

void TSecEngine::DetectBlock(std::int64_t i0, std::int64_t n, std::int64_t at,
                             const std::uint64_t* eventBits, const std::uint64_t* posBits) {
    TSecWork& w = Prm.Work;
    const TRingRow r = RingRow(w, at);
    const std::int64_t t0 = w.BaseIndex + i0;
    const double tf = w.Tf, tf4 = w.Tf4, td = w.Td;
    const bool strong = w.StepStrong != 0;
    const TRunLimits limits = RunLimitsOf(w);
    const std::uint32_t burnMin = limits.BurnMinLen, chargeMin = limits.ChargeMinLen;
    // The runs' lengths (a run's own fields hold only once it is longer than its shortest).
    std::uint32_t bl = w.BurnRun.Len, cl = w.ChargeRun.Len;
    // Sample j with an event bit or the step's level after: the long way.
    // Where a level step lasts, most of its samples are no deeper than the step already
    // listed within the event gap: such a sample, no candidate and no step's level after,
    // changes nothing and is passed over here.
    const TStepList& steps = w.StepList;
    const std::int64_t eventGap = w.EventGap, mergeGap = w.MergeGap, spikeGap = w.SpikeGap;
    const auto eventAt = [&](std::int64_t j) {
        const double f = r.F[j], d = r.D[j], s = r.S[j];
        const bool cand = (f < tf) | (strong ? (f < td) & (d < td) : (f < tf4) & (s < td));
        const std::int64_t t = t0 + j;
        if (!cand && !steps.Pos.empty() && steps.D.back() <= d &&
            t - steps.Pos.back() <= eventGap && t != w.StepFillTime)
            return;
        EventSample(i0 + j, t, f, d, r.Mb[j], cand, d < td);
    };
    const auto ringAt = [&](std::int64_t p) { return RingRow(w, p); };
    // The samples of the m from j0 with an event bit or the step's level after, in their
    // order.
    const auto events = [&](std::int64_t j0, std::int64_t m, std::uint64_t rest) {
        // rest: the samples with an event bit not yet taken; event: those of them that may
        // change something (eventAt passes the others over), worked out a word at a time
        // and again where the listed step changes so that some of the others might.
        std::uint64_t event = rest, cand = 0;
        bool candKnown = false;
        std::size_t listed = 0;
        double deepest = 0;
        std::int64_t deepestAt = 0;
        const auto sift = [&]() {
            listed = steps.Pos.size();
            if (rest == 0 || listed == 0) {
                event = rest;
                return;
            }
            deepest = steps.D.back();
            deepestAt = steps.Pos.back();
            if (!candKnown) {
                cand = CandBits(r.F + j0, r.D + j0, r.S + j0, m, strong, tf, tf4, td);
                candKnown = true;
            }
            // Kept: the candidates, the samples past the event gap from the listed step and
            // those not at least as deep as it.
            const std::int64_t late = deepestAt + eventGap + 1 - (t0 + j0);
            const std::uint64_t lateBits = late <= 0    ? ~std::uint64_t{0}
                                           : late >= 64 ? 0
                                                        : ~std::uint64_t{0} << late;
            event = rest & (cand | lateBits | NotDeeperBits(r.D + j0, m, deepest));
        };
        sift();
        for (std::int64_t q = 0;;) {
            const std::int64_t fillAt = w.StepFillTime - (t0 + j0);
            std::int64_t jj = std::min<std::int64_t>(event != 0 ? std::countr_zero(event) : 64,
                                                     fillAt >= q && fillAt < m ? fillAt : 64);
            if (jj >= m) break;
            // Past it: jj alone, or a deepening stretch of the listed step.
            std::int64_t past = jj + 1;
            if (jj != fillAt && !steps.Pos.empty() && r.D[j0 + jj] < steps.D.back() &&
                jj < steps.Pos.back() + mergeGap - (t0 + j0)) {
                if (!candKnown) {
                    cand = CandBits(r.F + j0, r.D + j0, r.S + j0, m, strong, tf, tf4, td);
                    candKnown = true;
                }
                if (((cand >> jj) & 1) == 0) {
                    // Up to the next candidate or step's level after, within the merge gap of
                    // the listed step (and short of a level after the stretch may set), each
                    // sample deeper than it takes its place: only the first of the deepest
                    // stays.
                    const std::uint64_t candAfter =
                        jj == 63 ? 0 : cand & (~std::uint64_t{0} << (jj + 1));
                    const std::int64_t end = std::min<std::int64_t>(
                        {m, jj + spikeGap, steps.Pos.back() + mergeGap - (t0 + j0),
                         candAfter != 0 ? std::countr_zero(candAfter) : 64,
                         fillAt > jj && fillAt < m ? fillAt : 64});
                    std::int64_t deepestJ = jj;
                    double deeper = r.D[j0 + jj];
                    for (std::int64_t k = jj + 1; k < end; ++k) {
                        const double d = r.D[j0 + k];
                        deepestJ = d < deeper ? k : deepestJ;
                        deeper = d < deeper ? d : deeper;
                    }
                    eventAt(j0 + deepestJ);
                    past = end;
                } else {
                    eventAt(j0 + jj);
                }
            } else {
                eventAt(j0 + jj);
            }
            jj = past - 1;
            const std::uint64_t above = jj == 63 ? 0 : ~std::uint64_t{0} << (jj + 1);
            rest &= above;
            event &= above;
            q = jj + 1;
            // A step listed as deep or deeper, no earlier, leaves the samples passed over
            // passed over (a step made deeper is the common change); else sift again.
            if (rest != 0 && (listed == 0 || steps.Pos.empty() || !(steps.D.back() <= deepest) ||
                              steps.Pos.back() < deepestAt))
                sift();
        }
    };
    for (std::int64_t j0 = 0; j0 < n; j0 += 64) {
        const std::int64_t m = std::min<std::int64_t>(64, n - j0);
        std::uint64_t event = 0, pos = 0;
        if (eventBits != nullptr) {
            event = eventBits[j0 >> 6];
            pos = posBits[j0 >> 6];
        } else if (strong)
            BlockBits<true>(r.F + j0, r.D + j0, r.S + j0, m, tf, tf4, td, event, pos);
        else
            BlockBits<false>(r.F + j0, r.D + j0, r.S + j0, m, tf, tf4, td, event, pos);
        // The samples with an event or the step's level after take the long way, in their
        // order, before the runs (the runs and the events share nothing).
        events(j0, m, event);
        if (bl <= burnMin && cl <= chargeMin && !RunPasses(pos, m, bl, burnMin) &&
            !RunPasses(pos, m, cl, chargeMin)) [[likely]] {
            // The runs stay short: only their lengths.
            bl = RunAfter(pos, m, bl);
            cl = RunAfter(pos, m, cl);
            continue;
        }
        // A run gets long among these samples.
        RunOverWord(w.BurnRun, TBurnRunOps{w.BurnEndList, limits}, ringAt, w.RingSize, at, t0, j0,
                    m, pos, bl, burnMin);
        RunOverWord(w.ChargeRun, TChargeRunOps{w.ChargeList, limits}, ringAt, w.RingSize, at, t0,
                    j0, m, pos, cl, chargeMin);
    }
    w.BurnRun.Len = bl;
    w.ChargeRun.Len = cl;
}

// A spike candidate, a level step or a step's level after at sample t (buffer index i), in
// this order.
void TSecEngine::EventSample(std::int64_t i, std::int64_t t, double f, double d, double mb,
                             bool cand, bool step) {
    TSecWork& w = Prm.Work;
    const std::int64_t spikeGap = w.SpikeGap, mergeGap = w.MergeGap, eventGap = w.EventGap;
    if (cand) {
        TSpikeList& sl = w.SpikeList;
        const auto n = static_cast<std::int64_t>(sl.Size());
        if (n == 0) {
            CandidateInWalk(0, i, f, d);
        } else {
            const double q = w.StepWeight * d / w.Td + f / w.Tf;
            const double last = w.StepWeight * sl.Step.back() / w.Td + sl.F.back() / w.Tf;
            const std::int64_t gap = t - sl.Pos.back();
            if (gap >= mergeGap || q <= last) {
                if (gap > eventGap || last < q) CandidateInWalk(n, i, f, d);
            } else {
                CandidateInWalk(n - 1, i, f, d);
            }
        }
    }
    if (step) {
        TStepList& st = w.StepList;
        const bool empty = st.Pos.empty();
        const std::int64_t gap = empty ? 0 : t - st.Pos.back();
        if (empty || gap >= mergeGap || st.D.back() <= d) {
            if (empty || gap > eventGap || d < st.D.back()) {
                st.D.push_back(d);
                st.Pos.push_back(t);
                st.Before.push_back(mb);
                st.After.push_back(kNaN);
                if (w.StepFillTime == 0) w.StepFillTime = t + spikeGap;
            }
        } else {
            if (w.StepFillTime == st.Pos.back() + spikeGap) w.StepFillTime = t + spikeGap;
            st.D.back() = d;
            st.Pos.back() = t;
            st.Before.back() = mb;
        }
    }
    if (t == w.StepFillTime) FillStepAfter(mb);
}

}  // namespace vx
