#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"
#include "analyses/cylinder/pressure/engine/CpxMemory.h"
#include "analyses/cylinder/pressure/engine/CpxSamples.h"
#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "analyses/cylinder/pressure/engine/CpxStretch.h"
#include "platform/Format.h"

namespace vx {

namespace {

struct TRun {
    double Sum = 0;
    std::int64_t Count = 0;
    std::int64_t Start = 0;
    std::int64_t End = 0;
};

// How a view's values run with its codes: codes in order let a level be a range of codes.
struct TCodeOrder {
    bool Sorted = false;
    bool Rising = false;
};

TCodeOrder OrderOf(const double*) {
    return {};
}

TCodeOrder OrderOf(const TCodeView& x) {
    const int count = static_cast<int>(kCpxCodes);
    if (CpxValuesInOrder(x.Value, count, true)) return {true, true};
    if (CpxValuesInOrder(x.Value, count, false)) return {true, false};
    return {};
}

// The first longest stretch of from .. to at or above the level (high) or below it: its start
// and length (0 when none).
template <typename X>
void LongestStretch(X x, TCodeOrder, std::int64_t from, std::int64_t to, double level, bool high,
                    std::int64_t& bestStart, std::int64_t& bestLen) {
    std::int64_t runStart = 0, runLen = 0;
    bestStart = bestLen = 0;
    for (std::int64_t i = from; i <= to; ++i) {
        const bool in = high ? x[i] >= level : x[i] < level;
        if (!in) {
            runLen = 0;
            continue;
        }
        if (runLen == 0) runStart = i;
        ++runLen;
        if (runLen > bestLen) {
            bestLen = runLen;
            bestStart = runStart;
        }
    }
}

void LongestStretch(const TCodeView& x, TCodeOrder order, std::int64_t from, std::int64_t to,
                    double level, bool high, std::int64_t& bestStart, std::int64_t& bestLen) {
    if (!order.Sorted) {
        LongestStretch<const TCodeView&>(x, order, from, to, level, high, bestStart, bestLen);
        return;
    }
    int lo = 0, hi = 0;
    CpxCodesBeyond(x.Value, static_cast<int>(kCpxCodes), order.Rising, level, high, lo, hi);
    CpxLongestCodeStretch(x.Codes, from, to, lo, hi, bestStart, bestLen);
}

// The centroid of the longest stretch beyond the 75 % level of one half of a tooth.
template <typename X>
double CrankEdgeCentroid(X x, TCodeOrder order, double d, std::int64_t from, std::int64_t to,
                         double level, bool high, double fallback) {
    std::int64_t bestStart = 0, bestLen = 0;
    LongestStretch(x, order, from, to, level, high, bestStart, bestLen);
    if (bestLen == 0) return fallback;
    double num = 0, den = 0;
    for (std::int64_t i = bestStart; i < bestStart + bestLen; ++i) {
        num += static_cast<double>(i) * (x[i] - d);
        den += x[i] - d;
    }
    if (den == 0) return static_cast<double>(bestStart + bestLen / 2);
    return num / den;
}

struct TLevels {
    double H30, L30, H20, L20;
};

// 1 inside (lo, hi), else 0, without a branch.
inline std::int64_t InBand(double v, double lo, double hi) {
    return static_cast<std::int64_t>(v > lo) & static_cast<std::int64_t>(v < hi);
}

// How many of x[0 .. len) lie inside (lo, hi).
std::int64_t CountInBand(const double* x, std::int64_t len, double lo, double hi) {
    std::int64_t count = 0, i = 0;
#if defined(__SSE2__)
    const __m128d vlo = _mm_set1_pd(lo), vhi = _mm_set1_pd(hi);
    __m128i a0 = _mm_setzero_si128(), a1 = _mm_setzero_si128();
    for (; i + 4 <= len; i += 4) {
        const __m128d v0 = _mm_loadu_pd(x + i), v1 = _mm_loadu_pd(x + i + 2);
        // A lane inside is all ones, -1 as an integer.
        a0 = _mm_sub_epi64(
            a0, _mm_castpd_si128(_mm_and_pd(_mm_cmpgt_pd(v0, vlo), _mm_cmplt_pd(v0, vhi))));
        a1 = _mm_sub_epi64(
            a1, _mm_castpd_si128(_mm_and_pd(_mm_cmpgt_pd(v1, vlo), _mm_cmplt_pd(v1, vhi))));
    }
    alignas(16) std::int64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(a0, a1));
    count = lanes[0] + lanes[1];
#endif
    for (; i < len; ++i) count += InBand(x[i], lo, hi);
    return count;
}

// Counts the samples of a view inside one band (lo, hi): values compared as they are, or
// codes through a table of which codes lie inside.
class TBandCount {
public:
    TBandCount(const double*, double lo, double hi) : lo_(lo), hi_(hi) {}
    TBandCount(const TCodeView& x, double lo, double hi) : lo_(lo), hi_(hi) {
        // Values in code order make the band a range of codes, compared eight at a time.
        const TCodeOrder order = OrderOf(x);
        sorted_ = order.Sorted;
        if (sorted_) {
            CpxCodesBetween(x.Value, static_cast<int>(kCpxCodes), order.Rising, lo, hi, first_,
                            last_);
            return;
        }
        for (std::size_t c = 0; c < kCpxCodes; ++c)
            inside_[c] = static_cast<std::uint8_t>(InBand(x.Value[c], lo, hi));
    }
    std::int64_t operator()(const double* x, std::int64_t len) const {
        return CountInBand(x, len, lo_, hi_);
    }
    std::int64_t operator()(const TCodeView& x, std::int64_t len) const {
        if (sorted_) return CpxCountCodesWithin(x.Codes, len, first_, last_);
        // Four sums side by side: the loads of one never wait for another's additions.
        std::int64_t a = 0, b = 0, c = 0, e = 0, i = 0;
        for (; i + 4 <= len; i += 4) {
            a += inside_[x.Codes[i]];
            b += inside_[x.Codes[i + 1]];
            c += inside_[x.Codes[i + 2]];
            e += inside_[x.Codes[i + 3]];
        }
        for (; i < len; ++i) a += inside_[x.Codes[i]];
        return a + b + c + e;
    }

private:
    double lo_, hi_;
    bool sorted_ = false;
    int first_ = 0, last_ = -1;
    std::array<std::uint8_t, kCpxCodes> inside_{};
};

// A tooth between a high run and the low run after it (both long and deep enough): its
// position goes to the run's teeth, and the levels that follow it are returned.
template <typename X>
[[gnu::noinline]] TLevels ToothAt(TCpxRun& run, X x, TCodeOrder order, std::int64_t n, double d,
                                  bool sharp, TRun hi, TRun lo, double hm, double lm, TLevels lv) {
    double pos;
    if (sharp) {
        pos = static_cast<double>(hi.Start + hi.Count);
    } else {
        std::int64_t from = hi.Start, to = hi.Start + hi.Count - 1;
        if (hi.End - hi.Start + 1 > hi.Count) {
            from = hi.End - hi.Count;
            to = hi.End;
        }
        const double ch = CrankEdgeCentroid(x, order, d, from, to, d + 0.75 * (hm - d), true,
                                            static_cast<double>(hi.End - hi.Count / 2));
        const double cl = CrankEdgeCentroid(
            x, order, d, lo.Start, std::min(lo.Start + lo.Count - 1, n - 1), d - 0.75 * (d - lm),
            false, static_cast<double>(lo.Start + lo.Count / 2));
        pos = (ch + cl) / 2;
    }
    run.Teeth.push_back(pos);
    const auto& t = run.Teeth;
    if (t.size() == 3 && 2 * (t[2] - t[1]) < t[1] - t[0]) run.Teeth.erase(run.Teeth.begin());
    double hmc = hm, lmc = lm;
    if (hmc - d > 2.5 * (lv.H30 - d)) hmc = 2 * lv.H30 - d;
    if (d - lmc > 2.5 * (d - lv.L30)) lmc = 2 * lv.L30 - d;
    return {(d + 0.5 * (hmc - d) + lv.H30) / 2, (d - 0.5 * (d - lmc) + lv.L30) / 2,
            (d + 0.2 * (hmc - d) + lv.H20) / 2, (d - 0.2 * (d - lmc) + lv.L20) / 2};
}

// The mean, the mean deviation and the sums and counts of the samples beyond the offset
// levels, as the tooth search's levels are made from them.
struct TTeethSums {
    double D = 0, Hs = 0, Ls = 0;
    std::int64_t Hc = 0, Lc = 0;
};

// The mean deviation around the mean d and the sums beyond the offset levels: one loop
// each, in sample order.
template <typename X>
TTeethSums SumAround(X x, std::int64_t n, double d) {
    double a = 0;
    for (std::int64_t i = 0; i < n; ++i) a += std::fabs(x[i] - d);
    a /= static_cast<double>(n);
    const double e = CpxToothLevelOffset(a, d);
    double hs = 0, ls = 0;
    std::int64_t hc = 0, lc = 0;
    const double above = d + e, below = d - e;
    // Without branches: adding +0 leaves a sum as it is (it never holds -0).
    for (std::int64_t i = 0; i < n; ++i) {
        const double v = x[i];
        const bool h = v > above, lw = v < below;
        hs += h ? v : 0.0;
        hc += h;
        ls += lw ? v : 0.0;
        lc += lw;
    }
    return {d, hs, ls, hc, lc};
}

// Over values.
TTeethSums SumLevels(const double* x, std::int64_t n, std::array<std::int64_t, kCpxCodes>&) {
    double d = 0;
    for (std::int64_t i = 0; i < n; ++i) d += x[i];
    d /= static_cast<double>(n);
    return SumAround(x, n, d);
}

// Over codes: the same sums, the codes' counts taken in the mean's pass, and mostly the sums
// beyond the levels too (else in one pass more).
TTeethSums SumLevels(const TCodeView& x, std::int64_t n,
                     std::array<std::int64_t, kCpxCodes>& counts) {
    const TCpxMeanAndLevels s = CpxMeanAndLevels(x.Codes, n, x.Value, counts);
    return {s.Mean, s.High, s.Low, s.HighCount, s.LowCount};
}

// Over a window of codes read from the record: the mean's sum and the codes' counts from the
// run's first pass (else a pass of its own), the sums beyond the levels in one pass more (two
// when the counts' guess of the deviation picks other codes).
TTeethSums SumLevels(TCpxRun& run, TCpxCodeWindow& w, std::int64_t n,
                     std::array<std::int64_t, kCpxCodes>& counts) {
    const double* value = w.Need(0, 0).Value;
    const TCpxCodePieces pieces = [&](const TCpxCodePiece& piece) {
        for (std::int64_t a = 0; a < n;) {
            const TCodeView x = w.Need(a, a + 1);
            const std::int64_t e = w.HeldEnd();
            piece(x.Codes + a, e - a);
            a = e;
        }
    };
    double s = 0;
    if (run.CrankCounted) {
        counts = run.CrankCounts;
        s = run.CrankSum;
    } else {
        counts.fill(0);
        pieces([&](const std::uint16_t* codes, std::int64_t len) {
            s = CpxSumAndCountOn(s, codes, len, value, counts);
        });
    }
    const double d = s / static_cast<double>(n);
    TCpxLevelSums lv;
    if (!run.CrankCounted || !CpxLevelsFromGuess(value, d, counts, n, run.CrankBeyond, lv))
        lv = CpxSumLevels(pieces, n, value, d, counts, CpxDeviationGuess(value, d, counts));
    return {d, lv.High, lv.Low, lv.HighCount, lv.LowCount};
}

template <typename X>
TTeethSums SumLevels(TCpxRun&, const TCpxHeld<X>& held, std::int64_t n,
                     std::array<std::int64_t, kCpxCodes>& counts) {
    return SumLevels(held.Samples, n, counts);
}

// How many samples lie inside (lo, hi): counted over values, or from the codes' counts.
std::int64_t CountBetween(const double* x, std::int64_t n,
                          const std::array<std::int64_t, kCpxCodes>&, double lo, double hi) {
    return TBandCount(x, lo, hi)(x, n);
}

std::int64_t CountBetween(const TCodeView& x, std::int64_t,
                          const std::array<std::int64_t, kCpxCodes>& counts, double lo, double hi) {
    std::int64_t inside = 0;
    for (std::size_t c = 0; c < kCpxCodes; ++c) inside += InBand(x.Value[c], lo, hi) * counts[c];
    return inside;
}

template <typename Feed>
void SeekTeeth(TCpxRun& run, Feed& feed) {
    const std::int64_t n = run.N;
    if (!feed.Has() || n <= 0) return;

    std::array<std::int64_t, kCpxCodes> counts{};
    const TTeethSums sums = SumLevels(run, feed, n, counts);
    if (sums.Hc == 0 || sums.Lc == 0) return;
    const double d = sums.D;
    const double u = sums.Hs / static_cast<double>(sums.Hc) - d;
    const double l = d - sums.Ls / static_cast<double>(sums.Lc);
    TLevels lv{d + 0.3 * u, d - 0.3 * l, d + 0.2 * u, d - 0.2 * l};
    const double h10 = d + 0.1 * u, l10 = d - 0.1 * l;

    const std::int64_t f = RoundHalfEven(run.Rate * 0.075);
    const std::int64_t f23 = RoundHalfEven(static_cast<double>(f) * 2 / 3);
    // The samples the search reads come through x, brought up to date before each stretch.
    auto x = feed.Need(0, std::min(f, n));
    using X = decltype(x);

    // Sharp edges: fewer than 5 % of the samples between the 20 % levels. An inductive
    // sensor's wave spends about a quarter of its time there; a Hall sensor's square wave
    // through the input's filter 0.4 to 0.7 of its time constant an edge, so a few per cent
    // at speed. The rows of a filtered Hall wheel at tau = 7.25 and 10.5 samples in
    // AHallWheelIsReadAtItsEdgesWhileFewSamplesLieOnThem (PressureStepsTest) hold it.
    const std::int64_t between = CountBetween(x, n, counts, lv.L20, lv.H20);
    const bool sharp = static_cast<double>(between) < 0.05 * static_cast<double>(n);
    const TBandCount flat(x, l10, h10);
    std::int64_t band = flat(x, std::min(f, n));
    const std::int64_t r = RoundHalfEven(run.Rate * 0.000025);
    const TCodeOrder order = OrderOf(x);

    // The hot state stays in locals; a tooth's measuring is out of line. Once a tooth is
    // found, the scan ends at the first sample after which more than f23 of the next f lie in
    // the flat band. That count changes by at most one a sample, so it is only brought up to
    // date where it could first pass f23, the samples between counted in one go.
    bool armed = false, found = false;
    TRun hi, lo;
    double h20 = lv.H20, l20 = lv.L20;
    const std::int64_t moving = n - f;  // the band moves for samples before this one
    std::int64_t counted = -1;          // band holds samples counted + 1 .. counted + f
    std::int64_t k = 0;
    // Sample k as the search takes it.
    const auto one = [&](std::int64_t k) {
        const double v = x[k];
        if (armed && v > h20) {
            if (lo.Count > 0) [[unlikely]] {
                if (hi.Count > r && lo.Count > r) {
                    const double hm = hi.Sum / static_cast<double>(hi.Count);
                    const double lm = lo.Sum / static_cast<double>(lo.Count);
                    if (hm > lv.H30 && lm < lv.L30) {
                        lv = ToothAt(run, x, order, n, d, sharp, hi, lo, hm, lm, lv);
                        h20 = lv.H20;
                        l20 = lv.L20;
                        found = true;
                        hi = TRun{};
                    }
                }
                lo = TRun{};
            }
            if (hi.Count == 0) hi.Start = k;
            hi.Sum += v;
            ++hi.Count;
            hi.End = k;
        } else if (v < l20) {
            armed = true;
        }
        if (v < l20 && hi.Count > 0) {
            if (lo.Count == 0) lo.Start = k;
            lo.Sum += v;
            ++lo.Count;
        }
    };
    // Over codes in order the samples go in runs of one kind: those above the high level, those
    // below the low one, those between (or, before the first low one, those not below it).
    // Each run is found many codes at a time and its values added in a loop of their own; the
    // first high sample after a low run, where a tooth may end, goes one by one. Levels that
    // cross leave the rest to the sample-by-sample search.
    [[maybe_unused]] const auto runs = [&](std::int64_t i, std::int64_t to) {
        if constexpr (std::is_same_v<X, TCodeView>) {
            const int count = static_cast<int>(kCpxCodes);
            double rangesHigh = 0, rangesLow = 0;
            bool ranged = false;
            int hiFirst = 0, hiLast = -1, loFirst = 0, loLast = -1, midFirst = 0, midLast = -1;
            const auto sum = [&](TRun& t, std::int64_t a, std::int64_t b) {
                double s = t.Sum;
                for (std::int64_t j = a; j < b; ++j) s += x.Value[x.Codes[j]];
                t.Sum = s;
                t.Count += b - a;
            };
            while (i <= to) {
                if (!(h20 >= l20)) return i;
                if (!ranged || rangesHigh != h20 || rangesLow != l20) {
                    CpxCodesPast(x.Value, count, order.Rising, h20, true, hiFirst, hiLast);
                    CpxCodesPast(x.Value, count, order.Rising, l20, false, loFirst, loLast);
                    // Between the two: the codes neither above nor below.
                    midFirst = order.Rising ? loLast + 1 : hiLast + 1;
                    midLast = order.Rising ? hiFirst - 1 : loFirst - 1;
                    rangesHigh = h20;
                    rangesLow = l20;
                    ranged = true;
                }
                const int c = x.Codes[i];
                if (armed && c >= hiFirst && c <= hiLast) {
                    if (lo.Count > 0) {
                        one(i++);
                        continue;
                    }
                    const std::int64_t e = CpxCodeRunEnd(x.Codes, i, to, hiFirst, hiLast);
                    if (hi.Count == 0) hi.Start = i;
                    sum(hi, i, e);
                    hi.End = e - 1;
                    i = e;
                } else if (c >= loFirst && c <= loLast) {
                    const std::int64_t e = CpxCodeRunEnd(x.Codes, i, to, loFirst, loLast);
                    armed = true;
                    if (hi.Count > 0) {
                        if (lo.Count == 0) lo.Start = i;
                        sum(lo, i, e);
                    }
                    i = e;
                } else if (armed) {
                    i = CpxCodeRunEnd(x.Codes, i, to, midFirst, midLast);
                } else {
                    // Not armed: nothing happens before the first low sample.
                    i = order.Rising ? CpxCodeRunEnd(x.Codes, i, to, loLast + 1, count - 1)
                                     : CpxCodeRunEnd(x.Codes, i, to, 0, loFirst - 1);
                }
            }
        }
        return i;
    };
    while (k < n) {
        const bool banded = counted + 1 < moving;
        std::int64_t last =
            banded ? std::min(moving - 1, counted + std::max<std::int64_t>(1, f23 + 1 - band))
                   : n - 1;
        // A tooth's edges are measured back to its high run's start; the band reaches f ahead.
        const std::int64_t back = hi.Count > 0 ? std::min(hi.Start, k) : k;
        if (banded) {
            x = feed.Need(back, last + 1 + f);
        } else {
            x = feed.Need(back, k + 1);
            last = std::min(last, feed.HeldEnd() - 1);
        }
        if constexpr (std::is_same_v<X, TCodeView>)
            if (order.Sorted) k = runs(k, last);
        for (; k <= last; ++k) one(k);
        if (banded) {
            const std::int64_t len = last - counted;
            band += flat(x + (counted + 1 + f), len) - flat(x + (counted + 1), len);
            counted = last;
            if (found && band > f23) break;
        }
    }
}

}  // namespace

void SeekCrankTeeth(TCpxRun& run) {
    // A tooth takes more than r samples high and more than r low (see SeekTeeth): room for
    // as many as the range can hold, up to 2^24 (more grow as they come). A real wheel fills
    // a few per cent of it, a few thousand teeth a second: in small pages the teeth take
    // what they hold (the results keep them), where huge pages took up to 2 MiB more.
    const std::int64_t n = std::max<std::int64_t>(run.N, 0);
    const std::int64_t r = std::clamp<std::int64_t>(RoundHalfEven(run.Rate * 0.000025), 0, n);
    const std::int64_t most = n / (2 * r + 2);
    CpxEmptyWithRoom(
        run.Teeth,
        static_cast<std::size_t>(std::min<std::int64_t>(most + 1, std::int64_t{1} << 24)), false);
    WithCpxCrank(run, [&](auto&& feed) { SeekTeeth(run, feed); });
}

bool CalibrateCrankWheel(TCpxRun& run) {
    run.TeethPerRev = 0;
    run.ToothAngles.clear();
    run.Gaps.clear();
    run.WheelText.clear();
    const auto& t = run.Teeth;
    const auto& p = run.Pulses;
    if (t.size() < 2 || p.size() < 2) return false;
    const auto intervalOf = [&](double pos) -> std::int64_t {
        for (std::size_t i = 0; i + 1 < t.size(); ++i)
            if (t[i] <= pos && pos <= t[i + 1]) return static_cast<std::int64_t>(i);
        return -1;
    };
    const std::int64_t a = intervalOf(static_cast<double>(p.front().Position));
    const std::int64_t b = intervalOf(static_cast<double>(p.back().Position));
    if (a < 0 || b < 0) return false;
    const std::int64_t n =
        RoundHalfEven(static_cast<double>(b - a) / static_cast<double>(p.size() - 1) / 2);
    // A wheel of no teeth per turn would give windows of no width for ever.
    if (n < 1) return false;
    const std::size_t un = static_cast<std::size_t>(n);

    std::vector<double> angles(un + 1, 0.0);
    double best = 10000;
    double prevSlope = 0;
    std::int64_t used = 0;
    const double sp = run.Period;
    for (std::size_t i0 = 0; i0 + 2 * un < t.size(); i0 += un) {
        const std::size_t i1 = i0 + un, i2 = i0 + 2 * un;
        const double tt = (t[i2] - t[i1]) * sp;
        const double rpm0 = 60 / ((t[i1] - t[i0]) * sp);
        const double rpm1 = 60 / tt;
        const double slope = (rpm1 - rpm0) / tt;
        if (rpm1 < best && rpm1 < rpm0 && rpm0 >= 1500 && rpm0 <= 3500 &&
            std::fabs((prevSlope - slope) / slope) < 0.05) {
            best = rpm1;
            // The quadratic through (t0, -360), (t1, 0), (t2, 360).
            const double x0 = t[i0], x1 = t[i1], x2 = t[i2];
            for (std::size_t j = 0; j < un; ++j) {
                const double s = t[i1 + j];
                const double th = -360 * (s - x1) * (s - x2) / ((x0 - x1) * (x0 - x2)) +
                                  360 * (s - x0) * (s - x1) / ((x2 - x0) * (x2 - x1));
                angles[j] += th;
            }
            ++used;
        }
        prevSlope = slope;
    }
    if (used == 0) return false;
    for (std::size_t j = 0; j < un; ++j) angles[j] /= static_cast<double>(used);
    angles[un] = angles[0] + 360;

    double s0 = 1e300;
    for (std::size_t j = 0; j < un; ++j) s0 = std::min(s0, angles[j + 1] - angles[j]);
    double stepSum = 0;
    std::int64_t stepCount = 0;
    for (std::size_t j = 0; j < un; ++j) {
        const double step = angles[j + 1] - angles[j];
        if (std::fabs((s0 - step) / s0) < 0.1) {
            stepSum += step;
            ++stepCount;
        }
    }
    const double regular = stepCount > 0 ? stepSum / static_cast<double>(stepCount) : 0;
    if (!(regular > 0) || !std::isfinite(regular)) return false;

    std::vector<std::int32_t> gaps(un);
    std::int64_t total = 0;
    for (std::size_t j = 0; j < un; ++j) {
        gaps[j] = static_cast<std::int32_t>(RoundHalfEven((angles[j + 1] - angles[j]) / regular));
        total += gaps[j];
    }
    std::string text = std::to_string(total);
    for (std::int32_t g : gaps)
        if (g > 1) text += std::to_string(1 - g);
    run.TeethPerRev = static_cast<std::int32_t>(n);
    run.ToothAngles = std::move(angles);
    run.Gaps = std::move(gaps);
    run.WheelText = std::move(text);
    return true;
}

}  // namespace vx
