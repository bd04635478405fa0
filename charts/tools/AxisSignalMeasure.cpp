/*
 * Turns a run of samples into signal figures, and single figures into text. MeasureSignal makes a
 * first pass for extremes, sum and squares and derives DC and AC from them. For a pulse row it
 * hands these to PulseAnalysis, whose thresholds rest on them, and ApplyPulseStats then converts
 * the distances between edges from points to time, so each stage needs the one before it. What
 * can't be determined stays NaN, which the text functions write as "-". No state is kept between
 * calls.
 */
#include "charts/tools/AxisSignalMeasure.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/general/General.h"

namespace vx::axisbox {

// Tested from the widest need down, since each group includes the next: soDC with soFreq gives
// 0x7F, soDC with soAC 0x0F, soDC alone 0x07.
std::uint8_t NeededComputed(TSignalOptions options) {
    if (options & kPulseOptions) return kComputedBasic | kComputedAC | kComputedPulse;
    if (options & SignalOpt(soAC)) return kComputedBasic | kComputedAC;
    if (options) return kComputedBasic;
    return 0;
}

namespace {

struct TSums {
    double Max, Min, Sum, Sq;  // Sq: sum of (v - shift)^2
};

// One pass: extremes, sum and the squares about shift (a point of the data, so the
// squares keep their precision); eight lanes keep up with memory.
TSums Sums(const double* d, std::size_t n, double shift) {
    // The infinities are neutral starts: with fewer than eight values the block loop does nothing
    // and the tail loop works from them alone.
    double mx = -std::numeric_limits<double>::infinity();
    double mn = std::numeric_limits<double>::infinity();
    double sum = 0, sq = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128d mx0 = _mm_set1_pd(mx), mx1 = mx0, mx2 = mx0, mx3 = mx0;
    __m128d mn0 = _mm_set1_pd(mn), mn1 = mn0, mn2 = mn0, mn3 = mn0;
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0;
    __m128d q0 = s0, q1 = s0, q2 = s0, q3 = s0;
    const __m128d m = _mm_set1_pd(shift);
    for (; i + 8 <= n; i += 8) {
        const __m128d a = _mm_loadu_pd(d + i), b = _mm_loadu_pd(d + i + 2);
        const __m128d c = _mm_loadu_pd(d + i + 4), e = _mm_loadu_pd(d + i + 6);
        // The accumulator must stay the second operand, because these instructions return the
        // second one when either is NaN. A NaN sample thus leaves the extremes alone, as in the
        // tail loop, and shows only in the sums.
        mx0 = _mm_max_pd(a, mx0);
        mx1 = _mm_max_pd(b, mx1);
        mx2 = _mm_max_pd(c, mx2);
        mx3 = _mm_max_pd(e, mx3);
        mn0 = _mm_min_pd(a, mn0);
        mn1 = _mm_min_pd(b, mn1);
        mn2 = _mm_min_pd(c, mn2);
        mn3 = _mm_min_pd(e, mn3);
        s0 = _mm_add_pd(s0, a);
        s1 = _mm_add_pd(s1, b);
        s2 = _mm_add_pd(s2, c);
        s3 = _mm_add_pd(s3, e);
        const __m128d da = _mm_sub_pd(a, m), db = _mm_sub_pd(b, m);
        const __m128d dc = _mm_sub_pd(c, m), de = _mm_sub_pd(e, m);
        q0 = _mm_add_pd(q0, _mm_mul_pd(da, da));
        q1 = _mm_add_pd(q1, _mm_mul_pd(db, db));
        q2 = _mm_add_pd(q2, _mm_mul_pd(dc, dc));
        q3 = _mm_add_pd(q3, _mm_mul_pd(de, de));
    }
    alignas(16) double t[2];
    _mm_store_pd(t, _mm_max_pd(_mm_max_pd(mx0, mx1), _mm_max_pd(mx2, mx3)));
    mx = t[0] > t[1] ? t[0] : t[1];
    _mm_store_pd(t, _mm_min_pd(_mm_min_pd(mn0, mn1), _mm_min_pd(mn2, mn3)));
    mn = t[0] < t[1] ? t[0] : t[1];
    // The lanes are added in another order than a plain loop would use, so the last bits of the
    // sums may differ from a build without SSE2.
    _mm_store_pd(t, _mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3)));
    sum = t[0] + t[1];
    _mm_store_pd(t, _mm_add_pd(_mm_add_pd(q0, q1), _mm_add_pd(q2, q3)));
    sq = t[0] + t[1];
#endif
    for (; i < n; ++i) {
        mx = d[i] > mx ? d[i] : mx;
        mn = d[i] < mn ? d[i] : mn;
        sum += d[i];
        sq += (d[i] - shift) * (d[i] - shift);
    }
    return {mx, mn, sum, sq};
}

// The first index from i on whose value is not above (above: not below) the limit.
std::size_t SkipRun(const double* d, std::size_t i, std::size_t n, double limit, bool above) {
#if defined(__SSE2__)
    const __m128d l = _mm_set1_pd(limit);
    for (; i + 8 <= n; i += 8) {
        const __m128d a = _mm_loadu_pd(d + i), b = _mm_loadu_pd(d + i + 2);
        const __m128d c = _mm_loadu_pd(d + i + 4), e = _mm_loadu_pd(d + i + 6);
        const __m128d all = above ? _mm_and_pd(_mm_and_pd(_mm_cmpgt_pd(a, l), _mm_cmpgt_pd(b, l)),
                                               _mm_and_pd(_mm_cmpgt_pd(c, l), _mm_cmpgt_pd(e, l)))
                                  : _mm_and_pd(_mm_and_pd(_mm_cmplt_pd(a, l), _mm_cmplt_pd(b, l)),
                                               _mm_and_pd(_mm_cmplt_pd(c, l), _mm_cmplt_pd(e, l)));
        // Stops at the first block where not all eight values pass; the scalar loop then finds the
        // exact index in it. NaN fails both comparisons, so it ends a run.
        if (_mm_movemask_pd(all) != 3) break;
    }
#endif
    while (i < n && (above ? d[i] > limit : d[i] < limit)) ++i;
    return i;
}

}  // namespace

TSignalParams MeasureSignal(std::span<const double> v, double dt, TSignalOptions options,
                            TSignalImpLevel level, const TCalcSigPrmHook& hook,
                            TPulseStats* stats) {
    TSignalParams p;
    const std::size_t n = v.size();
    if (n < 2) return p;
    const double* d = v.data();
    const TSums t = Sums(d, n, d[0]);
    const double count = static_cast<double>(n);
    p.Computed = kComputedBasic;
    p.Max = t.Max;
    p.Min = t.Min;
    p.DC = t.Sum / count;
    if (std::isnan(t.Sum)) {
        // A gap (NaN) in the data: the extremes follow the point order exactly.
        p.Max = -std::numeric_limits<double>::infinity();
        p.Min = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < n; ++i) {
            // The negated test lets a NaN replace Max, and the next number then replaces the NaN,
            // while Min skips it: 5, NaN, 2 gives Max 2 and Min 2. Writing it as d[i] > p.Max
            // would change the result.
            if (!(p.Max >= d[i])) p.Max = d[i];
            if (d[i] < p.Min) p.Min = d[i];
        }
    }
    if (options & (SignalOpt(soAC) | kPulseOptions)) {
        p.Computed |= kComputedAC;
        // The mean square about the first point less the square of the mean's distance
        // from it; rounding may leave a tiny negative for a flat signal.
        const double off = p.DC - d[0];
        // Values 1001 and 1003 give Sq 4 and off 1, so var is 4 / 2 - 1 = 1 and AC is 1.
        const double var = t.Sq / count - off * off;
        // NaN is passed on explicitly; var > 0 is false for it, so a signal with a gap would
        // otherwise report an AC of 0.
        p.AC = std::isnan(var) ? var : var > 0 ? std::sqrt(var) : 0.0;
    }
    if (options & kPulseOptions) {
        p.Computed |= kComputedPulse;
        const TPulseStats s = PulseAnalysis(v, p.Max, p.Min, p.DC, p.AC, hook);
        ApplyPulseStats(s, dt, level, p);
        // Written only when a pulse row was asked for and there were at least two values;
        // otherwise the caller's object keeps its contents.
        if (stats) *stats = s;
    }
    return p;
}

TPulseStats PulseAnalysis(std::span<const double> v, double max, double min, double dc, double ac,
                          const TCalcSigPrmHook& hook) {
    TPulseStats s;
    double thr = dc;
    // For a two-level signal this holds when one level fills less than about 4 % of the points.
    // Levels 0 and 10 with 2 % high give dc 0.2 and ac 1.4; 5 * 1.4 is below 10, so thr becomes
    // 0.2 + 2 = 2.2.
    if (5 * ac < max - min && std::fabs(ac) > 1e-12) {
        // A short pulse pulls the mean toward the pause level: move 20 % toward the pulse.
        thr = (dc - min) >= (max - dc) ? dc - 0.2 * (max - min) : dc + 0.2 * (max - min);
        if (thr > max - ac) thr = max - ac;
        if (thr < min + ac) thr = min + ac;
    }
    int wm = 3;
    // Called before Hi and Lo are formed, so the band follows a threshold the hook sets.
    if (hook) hook(thr, wm);
    s.Thr = thr;
    s.Wm = wm;
    // Points between Lo and Hi count for neither level, so noise around the threshold makes no
    // edges. With NaN in ac both limits are NaN, no comparison succeeds and no edge is found.
    s.Hi = thr + 0.2 * ac;
    s.Lo = thr - 0.2 * ac;
    const double hi = s.Hi, lo = s.Lo;
    const double* d = v.data();
    // Indices are positions in v; -1 means "not set".
    long long highStart = -1, lowStart = -1, lastHigh = -1, lastLow = -1, edge = -1;
    // h counts the high points since the low level last settled, l the reverse. A level settles
    // with more than wm points, and only then is the other count cleared, so a short spike neither
    // makes an edge nor ends the run it interrupts.
    long long h = 0, l = 0;
    const std::size_t n = v.size();
    for (std::size_t u = 0; u < n; ++u) {
        const double x = d[u];
        const auto i = static_cast<long long>(u);
        if (x > hi) {
            if (highStart < 0) highStart = i;
            lowStart = -1;
            ++h;
            if (h > wm) {
                if (l > wm) {
                    // The edge lies midway between the last point of the old level and the first
                    // of the new run. With wm 3, four points each of low, high and low put the
                    // edges at (3 + 4) / 2 = 3 and (7 + 8) / 2 = 7: one pulse of 4 points.
                    const long long e = (lastLow + highStart) / 2;
                    // A rising edge closes a pause only if an edge came before it, so a pause cut
                    // off by the start of the view is not counted.
                    if (edge >= 0) {
                        s.PauseSum += e - edge;
                        ++s.Pauses;
                    }
                    edge = e;
                }
                l = 0;
            }
            if (l == 0) {
                lastHigh = i;
                if (h > wm) {
                    // A settled high run: the points up to its end only count.
                    const std::size_t end = SkipRun(d, u + 1, n, hi, true);
                    h += static_cast<long long>(end - u - 1);
                    lastHigh = static_cast<long long>(end) - 1;
                    // The loop's ++u then continues at end, the first point not yet looked at.
                    u = end - 1;
                }
            }
        } else if (x < lo) {
            if (lowStart < 0) lowStart = i;
            highStart = -1;
            ++l;
            // Mirror of the high branch: a settled low run after a settled high one is a falling
            // edge and closes a pulse.
            if (l > wm) {
                if (h > wm) {
                    const long long e = (lastHigh + lowStart) / 2;
                    if (edge >= 0) {
                        s.PulseSum += e - edge;
                        ++s.Pulses;
                    }
                    edge = e;
                }
                h = 0;
            }
            if (h == 0) {
                lastLow = i;
                if (l > wm) {
                    const std::size_t end = SkipRun(d, u + 1, n, lo, false);
                    l += static_cast<long long>(end - u - 1);
                    lastLow = static_cast<long long>(end) - 1;
                    u = end - 1;
                }
            }
        }
    }
    return s;
}

void ApplyPulseStats(const TPulseStats& s, double dt, TSignalImpLevel level, TSignalParams& p) {
    const double tp = s.Pulses > 0 ? dt * static_cast<double>(s.PulseSum) / s.Pulses : NaN;
    const double tq = s.Pauses > 0 ? dt * static_cast<double>(s.PauseSum) / s.Pauses : NaN;
    if (level == ilHi && s.Pulses > 0) p.Timp = tp;
    if (level == ilLo && s.Pauses > 0) p.Timp = tq;
    // Frequency and duty need a whole pulse and a whole pause, the duration only its own kind.
    // With dt 0.001, a pulse of 4 points and a pause of 12, the period is 0.016: Freq is 62.5 and
    // Duty 25 for ilHi, 75 for ilLo.
    if (s.Pulses > 0 && s.Pauses > 0 && tp + tq > 0) {
        p.Freq = 1 / (tp + tq);
        p.Duty = 100 * (level == ilHi ? tp : tq) / (tp + tq);
    }
}

namespace {
constexpr int kDigits = 5;
constexpr double kZero = 1e-15;
}  // namespace

TSortValue SortValueText(double value, int baseExp, const std::string& unit, bool autoPrefix) {
    TSortValue r;
    if (std::isnan(value)) {
        r.Value = "-";
        return r;
    }
    if (value < 0) r.Sign = "-";
    std::string prefix;
    // Only the magnitude is formatted, as the sign has its own column, and the prefix is fetched
    // separately so it can stand with the unit.
    r.Value = FormatSI(baseExp, &prefix, kDigits, std::fabs(value), autoPrefix, " ", kZero, false);
    r.Unit = prefix + unit;
    return r;
}

std::string ValueText(double value, int baseExp, const std::string& unit, bool autoPrefix) {
    if (std::isnan(value)) return "-";
    // The signed value is formatted in one piece and no separate prefix is requested, so only the
    // unit is appended.
    return FormatSI(baseExp, nullptr, kDigits, value, autoPrefix, " ", kZero, false) + unit;
}

}  // namespace vx::axisbox
