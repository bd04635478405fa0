// The two runs of positive spike feature that the detector turns into events: a run of
// 0.04 to 0.5 ms ends a burn, a short one of 0.02 to 0.1 ms starts a coil's charge. One
// call per sample of the detection. Noise flips the sign of f every few samples, so the
// runs are updated by selection rather than by branches that would guess wrong half the
// time; only the rare close of a long enough run branches.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analyses/secondary/engine/SecCalcPrm.h"

namespace vx {

struct TRunLimits {
    std::uint32_t BurnMinLen = 0, BurnMaxLen = 0, ChargeMinLen = 0, ChargeMaxLen = 0;
    double Tc = 0, TD = 0;
};

inline TRunLimits RunLimitsOf(const TSecWork& w) {
    return {w.BurnMinLen, w.BurnMaxLen, w.ChargeMinLen, w.ChargeMaxLen, w.Tc, w.TD};
}

// Selections made with masks: the compiler turns a conditional expression on noise into a
// branch that guesses wrong half the time. Each picks one of two values bit for bit.
inline double Pick(bool c, double a, double b) {
    const std::uint64_t m = 0 - static_cast<std::uint64_t>(c);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & m) |
                                 (std::bit_cast<std::uint64_t>(b) & ~m));
}

template <typename T>
inline T Pick(bool c, T a, T b) {
    static_assert(std::is_integral_v<T>);
    using U = std::make_unsigned_t<T>;
    const U m = static_cast<U>(0) - static_cast<U>(c);
    return static_cast<T>((static_cast<U>(a) & m) | (static_cast<U>(b) & ~m));
}

// f: the spike feature, t: the absolute index, xr: the value against the level before,
// s: the 0.2 ms level step, mb: the mean level before.
inline void BurnRunStep(TBurnRun& br, TBurnEndList& be, const TRunLimits& lim, double f,
                        std::int64_t t, double xr, double s, double mb) {
    const bool pos = f > 0;
    if ((br.Len > lim.BurnMinLen) & (!pos)) [[unlikely]] {
        if (br.Len < lim.BurnMaxLen && (br.MaxF > lim.Tc || br.MaxS > lim.Tc)) {
            const bool fromS = br.MaxF + br.MaxFX + br.MaxFS <= br.MaxSF + br.MaxSX + br.MaxS;
            be.F.push_back(br.MaxF);
            be.S.push_back(br.MaxS);
            be.Start.push_back(br.Start);
            be.Len.push_back(br.Len);
            be.Sum.push_back(br.Sum);
            be.Pos.push_back(fromS ? br.MaxSPos : br.MaxFPos);
            be.X.push_back(fromS ? br.MaxSX : br.MaxFX);
            be.Before.push_back(fromS ? br.MaxSBefore : br.MaxFBefore);
        }
    }
    // A closed run is cleared: its length, sum and largest f start again from 0 (the
    // other fields are set by the next run's first sample).
    const bool first = br.Len == 0;
    br.Start = Pick(pos & first, t, br.Start);
    br.Len = Pick(pos, br.Len + 1, std::uint32_t{0});
    br.Sum = Pick(pos, br.Sum + f, 0.0);
    const bool nf = f > br.MaxF;  // never for f <= 0, the largest f being >= 0
    br.MaxF = Pick(nf, f, Pick(pos, br.MaxF, 0.0));
    br.MaxFPos = Pick(nf, t, br.MaxFPos);
    br.MaxFX = Pick(nf, xr, br.MaxFX);
    br.MaxFS = Pick(nf, s, br.MaxFS);
    br.MaxFBefore = Pick(nf, mb, br.MaxFBefore);
    const bool ns = pos & (first | (s > br.MaxS));
    br.MaxS = Pick(ns, s, Pick(pos, br.MaxS, 0.0));
    br.MaxSF = Pick(ns, f, br.MaxSF);
    br.MaxSPos = Pick(ns, t, br.MaxSPos);
    br.MaxSX = Pick(ns, xr, br.MaxSX);
    br.MaxSBefore = Pick(ns, mb, br.MaxSBefore);
}

// ma: the mean level after.
inline void ChargeRunStep(TChargeRun& cr, TChargeList& cl, const TRunLimits& lim, double f,
                          double xr, std::int64_t t, double mb, double ma) {
    const bool longer = cr.Len > lim.ChargeMinLen;
    const bool pos = f > 0;
    const bool close = (!pos) | (longer & (f <= cr.Half));
    if (close & longer) [[unlikely]] {
        if (cr.Len < lim.ChargeMaxLen && cr.MaxF > lim.TD) {
            cl.F.push_back(cr.MaxF);
            cl.X.push_back(cr.X);
            cl.Pos.push_back(cr.Pos);
            cl.Before.push_back(cr.Before);
            cl.After.push_back(cr.After);
        }
    }
    const bool nf = (!close) & (f > cr.MaxF);
    cr.Len = Pick(close, std::uint32_t{0}, cr.Len + 1);
    cr.MaxF = Pick(nf, f, Pick(close, 0.0, cr.MaxF));
    cr.Half = Pick(nf, 0.5 * f, Pick(close, 0.0, cr.Half));
    cr.X = Pick(nf, xr, cr.X);
    cr.Pos = Pick(nf, t, cr.Pos);
    cr.Before = Pick(nf, mb, cr.Before);
    cr.After = Pick(nf, ma, cr.After);
}

// The first of the m values that equals their largest, where that is above `above`; -1
// where none is above it. A NaN is never the largest, as none is above anything: the index
// the sample-by-sample update with its strict comparison would stop at.
inline std::int64_t FirstLargestAbove(const double* v, std::int64_t m, double above) {
    double top = -std::numeric_limits<double>::infinity();
    std::int64_t k = 0;
#if defined(__SSE2__)
    // The larger of each pair of lanes, a NaN in v leaving the lane as it was.
    __m128d a = _mm_set1_pd(top), b = a, c = a, d = a;
    for (; k + 8 <= m; k += 8) {
        a = _mm_max_pd(_mm_loadu_pd(v + k), a);
        b = _mm_max_pd(_mm_loadu_pd(v + k + 2), b);
        c = _mm_max_pd(_mm_loadu_pd(v + k + 4), c);
        d = _mm_max_pd(_mm_loadu_pd(v + k + 6), d);
    }
    a = _mm_max_pd(_mm_max_pd(a, b), _mm_max_pd(c, d));
    const double lo = _mm_cvtsd_f64(a), hi = _mm_cvtsd_f64(_mm_unpackhi_pd(a, a));
    top = hi > lo ? hi : lo;
#endif
    for (; k < m; ++k) top = v[k] > top ? v[k] : top;
    if (!(top > above)) return -1;
    k = 0;
#if defined(__SSE2__)
    // The first equal to it, two at a time.
    const __m128d t = _mm_set1_pd(top);
    for (; k + 2 <= m; k += 2)
        if (const int eq = _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(v + k), t)); eq != 0)
            return k + ((eq & 1) != 0 ? 0 : 1);
#endif
    while (v[k] != top) ++k;
    return k;
}

// The m samples from t of an open burn run that is past its first sample, all of them
// positive (nothing closes it): what BurnRunStep would leave after each of them in turn,
// the sum still one sample after the other.
inline void BurnRunSpan(TBurnRun& br, const double* f, const double* xr, const double* s,
                        const double* mb, std::int64_t t, std::int64_t m) {
    // One pass: the sum's additions one after the other bound it, and the largest f and s
    // (the first of each, above the run's so far) come along beside them.
    double sum = br.Sum, topF = br.MaxF, topS = br.MaxS;
    std::int64_t kf = -1, ks = -1;
    for (std::int64_t k = 0; k < m; ++k) {
        const double fk = f[k], sk = s[k];
        sum += fk;
        const bool nf = fk > topF, ns = sk > topS;
        kf = nf ? k : kf;
        topF = nf ? fk : topF;
        ks = ns ? k : ks;
        topS = ns ? sk : topS;
    }
    br.Sum = sum;
    br.Len += static_cast<std::uint32_t>(m);
    if (const std::int64_t k = kf; k >= 0) {
        br.MaxF = f[k];
        br.MaxFPos = t + k;
        br.MaxFX = xr[k];
        br.MaxFS = s[k];
        br.MaxFBefore = mb[k];
    }
    if (const std::int64_t k = ks; k >= 0) {
        br.MaxS = s[k];
        br.MaxSF = f[k];
        br.MaxSPos = t + k;
        br.MaxSX = xr[k];
        br.MaxSBefore = mb[k];
    }
}

// Up to m samples from t of an open charge run, all of them positive: what ChargeRunStep
// would leave after each of them in turn up to the first that closes the run (only with
// halves, where the run is past its shortest length: a sample at or below half its top).
// Returns how many it took, m where none closes it.
inline std::int64_t ChargeRunSpan(TChargeRun& cr, const double* f, const double* xr, std::int64_t t,
                                  const double* mb, const double* ma, std::int64_t m, bool halves) {
    std::int64_t n = m;
    if (halves && m > 0) {
        // No sample at or below half the largest top the run may reach here: none closes.
        // All positive, no NaN: the smallest and largest whatever the order of comparison.
        double lo = f[0], hi = f[0];
        std::int64_t k = 1;
#if defined(__SSE2__)
        if (m >= 9) {
            __m128d l0 = _mm_set1_pd(lo), l1 = l0, h0 = l0, h1 = l0;
            for (; k + 4 <= m; k += 4) {
                const __m128d a = _mm_loadu_pd(f + k), b = _mm_loadu_pd(f + k + 2);
                l0 = _mm_min_pd(l0, a);
                l1 = _mm_min_pd(l1, b);
                h0 = _mm_max_pd(h0, a);
                h1 = _mm_max_pd(h1, b);
            }
            l0 = _mm_min_pd(l0, l1);
            h0 = _mm_max_pd(h0, h1);
            const double l = _mm_cvtsd_f64(_mm_unpackhi_pd(l0, l0)),
                         h = _mm_cvtsd_f64(_mm_unpackhi_pd(h0, h0));
            lo = _mm_cvtsd_f64(l0);
            hi = _mm_cvtsd_f64(h0);
            lo = l < lo ? l : lo;
            hi = h > hi ? h : hi;
        }
#endif
        for (; k < m; ++k) {
            lo = f[k] < lo ? f[k] : lo;
            hi = f[k] > hi ? f[k] : hi;
        }
        const double half = 0.5 * hi > cr.Half ? 0.5 * hi : cr.Half;
        if (!(lo > half)) {
            double top = cr.MaxF, h = cr.Half;
            for (n = 0; n < m && f[n] > h; ++n) {
                if (f[n] > top) {
                    top = f[n];
                    h = 0.5 * f[n];
                }
            }
        }
    }
    cr.Len += static_cast<std::uint32_t>(n);
    if (const std::int64_t k = FirstLargestAbove(f, n, cr.MaxF); k >= 0) {
        cr.MaxF = f[k];
        cr.Half = 0.5 * f[k];
        cr.X = xr[k];
        cr.Pos = t + k;
        cr.Before = mb[k];
        cr.After = ma[k];
    }
    return n;
}

inline void BurnRunSample(TSecWork& w, double f, std::int64_t t, double xr, double s, double mb) {
    BurnRunStep(w.BurnRun, w.BurnEndList, RunLimitsOf(w), f, t, xr, s, mb);
}

inline void ChargeRunSample(TSecWork& w, double f, double xr, std::int64_t t, double mb,
                            double ma) {
    ChargeRunStep(w.ChargeRun, w.ChargeList, RunLimitsOf(w), f, xr, t, mb, ma);
}

}  // namespace vx
