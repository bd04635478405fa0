// The spark chain: the interval estimated from the best candidates, the chain started at
// the best-supported one, then followed interval by interval, each link a cycle with the
// spark's breakdown, burn and dwell.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <numbers>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "analyses/secondary/engine/SecEngine.h"
#include "analyses/secondary/engine/SecLoader.h"

namespace vx {

namespace {

// Nearest integer, halves to even (the default rounding mode).
std::int64_t Round(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}

std::int64_t Cylinders(const TSecSettings& s) {
    return std::max<std::int64_t>(1, s.CylinderCount);
}

bool Classic(const TSecSettings& s) {
    return s.Mode == kSecModeClassic;
}

// Candidates the period estimation needs: 4 per cylinder in classic mode, else 8.
std::int64_t EstimateCount(const TSecSettings& s) {
    return Classic(s) ? 4 * Cylinders(s) : 8;
}

// A car value that is not given: NaN or negative.
bool Given(double v) {
    return v >= 0;
}

// The medians of a spark's measures take a few hundred values, the noise's spread over a
// switch-on window more than a thousand at 2 MS/s; up to this many they are selected in scratch
// arrays on the stack, more in scratch on the heap.
constexpr std::ptrdiff_t kSelectMost = 1024;

// Whether a NaN is among the n values of v.
bool AnyNaN(const double* v, std::ptrdiff_t n) {
    std::ptrdiff_t i = 0;
    bool nan = false;
#if defined(__SSE2__)
    __m128d u = _mm_setzero_pd();
    for (; i + 2 <= n; i += 2) {
        const __m128d x = _mm_loadu_pd(v + i);
        u = _mm_or_pd(u, _mm_cmpunord_pd(x, x));
    }
    nan = _mm_movemask_pd(u) != 0;
#endif
    for (; i < n; ++i) nan |= std::isnan(v[i]);
    return nan;
}

// Splits the n values of v round p: those below it to below, those above it to above, in
// their order; returns how many went to each (those equal to p go to neither). Each value is
// written to both and only the count of the side it belongs to moves on, so no branch
// depends on the values (nth_element's comparisons on noise guess wrong about half the time).
std::pair<std::ptrdiff_t, std::ptrdiff_t> SplitRound(const double* v, std::ptrdiff_t n, double p,
                                                     double* below, double* above) {
    std::ptrdiff_t b = 0, a = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double x = v[i];
        below[b] = x;
        above[a] = x;
        b += x < p;
        a += x > p;
    }
    return {b, a};
}

#if defined(__x86_64__)
// The permutations of 32-bit lanes that move the doubles of a 4-bit mask to the front.
struct TPackTable {
    alignas(32) std::int32_t Lanes[16][8];
};

constexpr TPackTable MakePackTable() {
    TPackTable t{};
    for (int m = 0; m < 16; ++m) {
        int o = 0;
        for (int l = 0; l < 4; ++l) {
            if (((m >> l) & 1) == 0) continue;
            t.Lanes[m][2 * o] = 2 * l;
            t.Lanes[m][2 * o + 1] = 2 * l + 1;
            ++o;
        }
    }
    return t;
}

constexpr TPackTable kPackTable = MakePackTable();

// SplitRound four values at a time where the processor has AVX2: each side's values of the
// four packed to the front and stored whole, the lanes past them written over by the next
// four or left past the count (within the n values: before value i at most i went to a side).
__attribute__((target("avx2,popcnt"))) std::pair<std::ptrdiff_t, std::ptrdiff_t> SplitRoundAvx2(
    const double* v, std::ptrdiff_t n, double p, double* below, double* above) {
    std::ptrdiff_t b = 0, a = 0, i = 0;
    const __m256d vp = _mm256_set1_pd(p);
    for (; i + 4 <= n; i += 4) {
        const __m256d x = _mm256_loadu_pd(v + i);
        const int lt = _mm256_movemask_pd(_mm256_cmp_pd(x, vp, _CMP_LT_OQ));
        const int gt = _mm256_movemask_pd(_mm256_cmp_pd(x, vp, _CMP_GT_OQ));
        const __m256 xs = _mm256_castpd_ps(x);
        const __m256i toBelow =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(kPackTable.Lanes[lt]));
        const __m256i toAbove =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(kPackTable.Lanes[gt]));
        _mm256_storeu_ps(reinterpret_cast<float*>(below + b),
                         _mm256_permutevar8x32_ps(xs, toBelow));
        _mm256_storeu_ps(reinterpret_cast<float*>(above + a),
                         _mm256_permutevar8x32_ps(xs, toAbove));
        b += __builtin_popcount(static_cast<unsigned>(lt));
        a += __builtin_popcount(static_cast<unsigned>(gt));
    }
    const auto [tb, ta] = SplitRound(v + i, n - i, p, below + b, above + a);
    return {b + tb, a + ta};
}

bool SelectWide() {
    static const bool avx2 =
        __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("popcnt") != 0;
    return avx2;
}
#endif

// The k-th smallest of the n values of v (no NaN among them; a, b and c scratch of n
// values): each pass splits the values left round a pivot of their own and keeps the side
// that holds the k-th, or, where k falls among those equal to the pivot, returns it.
double SelectNth(const double* v, double* a, double* b, double* c, std::ptrdiff_t n,
                 std::ptrdiff_t k, bool wide) {
#if defined(__x86_64__)
    wide = wide && SelectWide();
#else
    (void)wide;
#endif
    for (;;) {
        // The median of three values spread over them, a value of them.
        const double p0 = v[n / 4], p1 = v[n / 2], p2 = v[n - 1 - n / 4];
        const double p = std::max(std::min(p0, p1), std::min(std::max(p0, p1), p2));
        // below values under the pivot to a, above over it to b, the rest equal to it.
#if defined(__x86_64__)
        const auto [below, above] =
            wide ? SplitRoundAvx2(v, n, p, a, b) : SplitRound(v, n, p, a, b);
#else
        const auto [below, above] = SplitRound(v, n, p, a, b);
#endif
        // The next pass writes into the two arrays v does not lie in.
        if (k < below) {
            v = a;
            n = below;
            std::swap(a, c);
        } else if (k < n - above) {
            return p;
        } else {
            v = b;
            k -= n - above;
            n = above;
            std::swap(b, c);
        }
    }
}

// The median as SecMedianOf gives it.
double MedianOf(std::vector<double>& values, bool wide = true) {
    if (values.empty()) return 0;
    const auto n = static_cast<std::ptrdiff_t>(values.size());
    if (!AnyNaN(values.data(), n)) {
        // A value other than zero is the median whichever element holds it; of a zero (+0
        // or -0), the element nth_element leaves in the middle.
        double m = 0;
        if (n <= kSelectMost) {
            std::array<double, kSelectMost> a, b, c;
            m = SelectNth(values.data(), a.data(), b.data(), c.data(), n, n / 2, wide);
        } else if (const std::unique_ptr<double[]> s(
                       new (std::nothrow) double[static_cast<std::size_t>(3 * n)]);
                   s) {
            m = SelectNth(values.data(), s.get(), s.get() + n, s.get() + 2 * n, n, n / 2, wide);
        }
        if (m != 0) return m;
    }
    const auto mid = values.begin() + n / 2;
    std::nth_element(values.begin(), mid, values.end());
    return *mid;
}

// Where a burn's end is taken as the spark going out: the level over the 0.2 ms after it
// has moved towards rest by at least this share of the burn voltage (a true end: 1.00 and
// more; a switch-on step inside the burn taken for its end: 0.45 to 0.88), and the line's
// last 0.2 ms before it stands no nearer rest than the line's mean by more than this share
// (the line alone: 0.03 to 0.05 further away; a switch-on step 0.1 ms before the end of
// 0.4 kV: 0.05 to 0.08 nearer, of 0.56 kV on burns of one level 0.087 to 0.093, of 0.64 kV
// 0.109 to 0.116, of 0.8 kV 0.14 to 0.21).
constexpr double kBurnLeftShare = 0.9;
constexpr double kBurnLastRise = 0.1;
// An open lead's end found inside its burn (10 to 55 us short of where the spark goes out):
// the coil rings from the line, so the level after stands short of kBurnLeftShare, but the
// spark burned on past the end as found. Its voltage is given and its time withheld where the
// two means over kEdgeSpan just after the end stand nearer rest than the line by less than
// kBurnOnShare of it (such ends -0.14 to 0.006; a line read into a 4.7 kV swing of a 6 kHz
// ring 0.237 to 0.40, a switch-on step taken for the end 0.64 and more: 0.12 is the middle),
// and the level after has come kBurnOnLeft of the way to rest (such ends 0.497 to 0.79; an end
// found so early that the level after has hardly left the line, the line read over its first
// part up to 5 % short, 0.165 and less; a burn going on past the 0.2 ms after a switch-on pulse
// inside it, 0.02 and less: 0.33 is the middle). Scratch moves: kBurnOnShare -0.05 and 0.24,
// kBurnOnLeft 0.64 and 0.09 fail SecondaryPhysics.AnOpenLeadsBurnVoltageIsItsBurningLine.
constexpr double kBurnOnShare = 0.12;
constexpr double kBurnOnLeft = 0.33;
// The spark went out where the line ends, short of the end as found, where the mean between
// them stands nearer rest than the line by this share of it: the coil's first swing past rest
// (the line's end within 5 % of a burn timed to the end as found: 1.51 and more; a switch-on's
// 0.8 kV lasting step 0.1 ms before the end of a 1.6 kV burn 0.85, a line cut short by strong
// noise limited to 100 kHz 0.70 and less: 1.18 is the middle). The end as found still opens the
// next switch-on's window (FoundBurnEnd). Scratch moves: 0.84 fails
// SecondaryPhysics.EachWithholdingRuleHasARowEitherSide (the step's row), 0.69 and 1.52
// SecondaryPhysics.ABurnEndsWhereItsLineEndsHasARowEitherSide.
constexpr double kBurnGoneShare = 1.18;
// So it did where the mean over kEdgeSpan one span past the line's end stands nearer rest than
// the line by this share of it (the level left the line for rest within microseconds). An open
// lead's line (3.5 to 4 kV) stands high over the coil's swing past rest: the mean to its end as
// found, 12 to 33 us on, stood 0.61 to 1.25 on a plain climb, and its time given to that end read
// up to 5.8 % long (20 of 89 given over 48 random records). Lines ending within 5 us of where the
// spark went out stand 0.742 and more (the open leads timed by this rule alone 1.055 and more);
// lines ended where the spark burned on 0.514 (a switch-on's 0.8 kV lasting step 0.1 ms before the
// end of a 1.6 kV burn) and -0.12 and less (cut short by noise limited to 100 kHz): 0.63 is the
// middle, 8.5 times the spread 0.15 kV of noise gives such a mean on a 1.6 kV line. Scratch moves:
// 0.50 fails SecondaryPhysics.EachWithholdingRuleHasARowEitherSide (the step's row, a burn 6.5 %
// short), 1.06 SecondaryPhysics.AnOpenLeadsBurnTimeIsWithheldWhereItsSparkWentOut (its plain
// climb's row, 5.6 % long).
constexpr double kLineOutShare = 0.63;
// A burn's time is given to kBurnTimeShare of it. An open lead's coil rings on from the line
// when its spark goes out (3 to 10 kHz), and its end is found where that ring comes back, 36 to
// 169 us after the spark went out (an ordinary burn's 12 to 56 us, on a millisecond or two); a
// clipped or slow climb puts the spark's place as found up to 42 us before the breakdown's top.
// The time is withheld where the line ended before the mean over kEdgeSpan that starts that
// share of the burn before the end, the top's lateness added, and that
// mean stands towards rest by kGoneOutShare of the line (the spark went out before it), unless
// the mean just before the end has come kEndPastRest of the way to rest and more and the level
// just past the line's end has left it (kLineOutShare; the time then runs to the line's end): an
// ordinary end found 60 to 106 us into a 3 kHz ring's first swing (4 to 8 cylinders at 6,000 to
// 10,000 rpm, switched on 0.1 to 0.7 ms after the burn) 2.223 and more, an open lead's whose
// line's end lies up to 24 us late 1.867 at most: 2.05 is the middle. Where noise limited to 100
// kHz cut such a line 70 to 200 us short, ends found 0.1 ms late stood 2.52 to 2.93 and read 6.9 %
// long: withheld now (with them the 0.8 kV step's burn, 2.63). Or where that mean before the end
// has come less than kEndAtRest of the way (an end found where the ring crosses back over the
// line's level). Both also by kGoneOutNoise times the spread the line's noise gives such a mean.
// Over five sweeps of random open-lead records (three in random chunks: 17,193 right burns, 5,794
// wrong; two whole: 14,414 right, 4,797 wrong): kGoneOutShare: wrong 0.315 and more besides those
// the next rule takes (whole: 0.518); right 0.107 at most, and those whose line ended before that
// mean (0.092 at most, whole) all under their noise term, so no record holds this side alone;
// nor do lines falling towards rest (0.02 to 0.2 of their level over the burn, 300 random
// open-lead records: of 25,971 burns right to the end as found, none whose line ended before that
// mean; the wrong 0.394 and more).
// kEndAtRest: right 0.917 and more (a plain climb's open lead); ends at the crossing taken by it
// alone 0.150 at most (800 rpm, 2 MHz, 0.033 kV limited to 100 kHz): 0.53 is the middle.
// kGoneOutNoise, against the spread the line's noise gives a mean over kEdgeSpan (read below):
// over 1,600 random records (white and limited to 100 kHz, 0.04 to 0.15 kV, 300 kHz to 2 MHz, 4
// to 12 cylinders, open leads in 3, 6 and 10 kHz rings, both polarities, whole and in chunks) the
// mean inside the end of a spark gone out before it stood 13.26 times and more (2 MHz, 0.128 kV
// limited; 12.35 where the mean before the end, 8.2 times, withholds it), that of a spark burning
// on 12.56 at most (300 kHz, 0.108 kV limited): 12.9 is the middle. The mean before the end: right
// ends 12.85 times and more, no wrong one the shares give under it, so no record holds that side.
// Read from neighbouring samples, the spread was nought under 100 kHz noise at 2 MHz.
// kBurnTimeShare: 0.03 withholds ordinary burns, 0.06 gives an open lead's burn 12 % long. Rows
// either side in SecondaryPhysics.AnOpenLeadsBurnTimeIsWithheldWhereItsSparkWentOut
// (kEndPastRest 1.79 gives an open lead's time 17 % long, kEndAtRest 0.14 one 43 % long, 1.01
// withholds a right one, kGoneOutNoise 12.1 withholds a right one at 12.22 times, 14.5 gives one 13
// % long) and SecondaryPhysics.ABurnEndsWhereItsLineEndsHasARowEitherSide (kEndPastRest 2.23
// withholds a right one); switched off, the first rule fails the flash-over rows of
// SecondaryPhysics.AnOpenLeadsBurnVoltageIsItsBurningLine.
constexpr double kBurnTimeShare = 0.05;
constexpr double kGoneOutShare = 0.21;
constexpr double kEndAtRest = 0.53;
constexpr double kEndPastRest = 2.05;
constexpr double kGoneOutNoise = 12.9;
// The burning line's ends, against its middle level (the median of its samples). The line
// starts at the first sample past the breakdown no further from rest than the middle of the
// first 0.1 ms by more than kLineStartShare of it: where the lead's gap flashes over at the
// coil's rounded peak, or collapses over 3 to 6 us, the noise on the top or the tail (0.10 kV)
// stops the runs that find the collapse, and those burns read the flash-over (10 to 38 kV);
// the line's own first samples stand 0.07 of it nearer rest, or where it falls towards rest by
// 0.2 of its level over a 0.1 ms burn about 0.1 beyond. Scratch moves: the flash-over rows fail
// from 10 (-16 kV against -3.74; switched off -22.4 kV), not at 5; the falling line's row from
// 0.07 down (its first 20 to 40 us cut, a burn 5.1 % short), not at 0.08. Over 300 random
// open-lead records whose lines fall 0.02 to 0.2, a share of 0.84 withholds 19 burns more and
// reads one more 5.4 % deep (a line falling 0.16 over 0.2 ms at 2 MHz, from a share of 0.12 on;
// another of its burns reads 5.2 % deep at 0.1 already): the middle of 0.07 and 0.12, 0.095,
// leaves the share at 0.1.
// It ends where three means over kEdgeSpan in a row stand beyond the middle by kLineEndShare
// of it and by kLineEndNoise times the spread the line's noise gives such a mean, within its
// last 0.2 ms: the coil's current swinging an open lead 2.5 to 5 kV on after its spark goes
// out reads 6 to 14 % deep without it, the line's own end stands 0.07 beyond the middle, an
// arc's restrike falls back within two means, and a burst of noise (0.45 kV rms limited to
// 100 kHz) earlier in a long burn cut it there when the whole line was searched. Scratch
// moves: 0.3 and switched off fail the swinging rows (47 to 59 of 177 burns 5 % deep and
// more); their first (a 5 kV swing in a 3 kHz ring, 800 rpm, 500 kHz) fails from 0.2 (2 of 10
// burns 6.8 % deep), not at 0.195. Below 0.078 the line is cut on its own slope before a
// switch-on's lasting step 0.1 ms before the burn's end, which then goes unseen: 0.075 fails
// SecondaryPhysics.EachWithholdingRuleHasARowEitherSide (234 to 237 burns given where 11 may
// be). 0.14 is the middle. The noise's term, against the spread the line's noise gives a mean
// over kEdgeSpan: on an ordinary line the noise alone stands beyond by the share and up to 6.3
// times that spread (7.1 in bursts), but a line cut there gives no value wrong (switched off it
// fails no row, nor any of 400 random records): no record holds its low side. An open lead's
// swing after a 0.1 ms burn under 0.12 to 0.14 kV limited to 100 kHz at 2 MHz stays in the line
// from 2.8 to 3.5 times (burn voltages 5.3 % deep): 1.4 is the middle of that and none. 3.5 fails
// its row in SecondaryPhysics.AnOpenLeadsBurnVoltageIsItsBurningLine. Held by
// SecondaryPhysics.AnOpenLeadsBurnVoltageIsItsBurningLine (its rows of the flash-over at the peak
// and of a line falling towards rest),
// SecondaryPhysics.EachWithholdingRuleHasARowEitherSide and
// SecondaryPhysics.TheProbesNoiseGivesNoValue (the bursts).
constexpr double kLineStartShare = 0.1;
constexpr double kLineEndShare = 0.14;
constexpr double kLineEndNoise = 1.4;
// Where the spark went out before the burn's end as found (its time withheld), the voltage is
// read up to where two means over kEdgeSpan in a row stand beyond the middle by kGoneLineShare
// of it (and by kLineEndNoise times the spread its noise gives such a mean): the coil's swing
// read into the line past where the spark went out (too shallow or too short for three means)
// stood 0.073 to 0.0745 beyond and more where the voltage read over 5 % deep (the shallowest
// taken at 0.073, not at 0.0745); noise limited to the input's band (0.13 to 0.14 kV, 2 MS/s)
// cut a line where the spark still burned and read what was left before the cut 5.2 to 6.2 % short
// up to 0.060, not from 0.061. 0.067 is the middle. Where the two means stand within two of the
// line's start the whole line is read. Held by
// SecondaryPhysics.AnOpenLeadsBurnVoltageIsItsBurningLine (its rows of a spark gone out).
constexpr double kGoneLineShare = 0.067;
// The line's middle level and its noise's spread are medians of this many samples at most,
// spread evenly over it (a 2-ms burn at 2 MS/s holds 4,000). The burn voltage is the median of
// as many means over up to kLineLevelReads samples each (from the burn's running sums): read
// as single samples, a plug burning at 0.92 kV under 0.15 kV of noise at 2 MS/s read 5.2 %
// short (SecondaryPhysics.FaultsUnderTheProbesNoiseGiveNoValueFromIt).
constexpr std::int64_t kLineMedianReads = 128;
constexpr std::int64_t kLineLevelReads = 8;
// A switch-on inside the previous burn's ringing is told by its edge: the third difference of
// means over kEdgeSpan, which a smooth swing leaves near nought and a step rising within
// microseconds keeps, stands over kEdgeShare of the ringing's half swing. The weakest edges
// in the physics tables stand 0.34 to 0.37 of it (a 0.48 kV step on a 3 kHz swing), the
// strongest ringing 0.28 to 0.29 (13 kHz, falling by e over two periods; a 3 kHz swing dying
// within 1.3 periods 0.23 to 0.25): 0.32 is the middle. Spans of 6 and 11 us lose edges or
// take ringing. Held by
// SecondaryPhysics.EachWithholdingRuleHasARowEitherSide and
// SecondaryPhysics.DwellsSwitchedOnInASlowRinging.
constexpr double kEdgeSpan = 8e-6;  // s
constexpr double kEdgeShare = 0.32;
// An edge also stands this many times over the spread the record's own noise gives that
// difference (its median size over the window, or over kSpreadSpan where the window is shorter,
// read a box apart, / 0.674). Where the coil's
// switch-on shows nothing, the noise alone reaches 5.8 times that spread (0.04 to 0.15 kV rms,
// white and limited to 100 kHz, 300 kHz to 2 MHz, 3,000 and 8,000 rpm); the weakest edges of
// the slow-ringing table stand 10.7 times over it (a 0.48 kV lasting step on a 3 kHz swing, at
// 0.02 kV of noise): 8 is the middle. 5.5 takes the noise for switch-ons (dwells up to 1.5 ms
// wrong), 11 loses the weak step's edges. Held by SecondaryPhysics.TheProbesNoiseGivesNoValue
// and SecondaryPhysics.EachWithholdingRuleHasARowEitherSide.
constexpr double kEdgeNoise = 8;
// An edge also keeps this share of its size over means of two and three times kEdgeSpan (the
// largest difference over each within kEdgeSpan of it, the lesser of the two): a step keeps its
// whole size whatever the span, the switch-on's ringing on it more; a peak of the noise shrinks
// as its means take in more samples. Where a burst of noise (three times the lead's, 0.05 to
// 0.3 ms, 40 a second; 0.04 to 0.15 kV rms, white and limited to 100 kHz, 300 kHz to 2 MHz,
// 4 to 12 cylinders from 800 to 10,000 rpm, the three switch-on kinds, both polarities) was
// taken for the switch-on, its edge kept 0.694 at most (202 dwells 0.05 to 2 ms wrong) bar one,
// 0.993, over the previous burn's end, its edge in the ringing's first swing, whose bend the
// longer means take in (left); the weakest switch-on edge taken right without bursts (those
// records and the physics tables) keeps 0.711 (a lasting step at 0.06 kV, 300 kHz): 0.70 is
// the middle. 0.72 loses a dwell of the first row of its test, 0.69 gives the second a dwell
// 1.7 ms wrong. Past an edge that does not keep it the search goes on. Held by
// SecondaryPhysics.TheSwitchOnEdgesKeepingHasARowEitherSide.
constexpr double kEdgeKeep = 0.70;
// Where no edge stands kEdgeNoise over the noise, the scored charge pulse is the switch-on only
// where an edge over kEdgeShare of the ringing's half swing, keeping kEdgeKeep, peaks within this
// span (s) before it, the switch-on then placed at the last such edge; else no dwell is given.
// Under four times the default noise (0.08 kV white) a slow ringing's switch-on edge stands 3.7
// to 7.3 times the noise's spread, under kEdgeNoise, and the pulse scored instead was a later
// half-wave of the ringing in 2,387 of 26,482 dwells given (4 cylinders at 6,000 to 10,000 rpm,
// 6 and 8 at 6,000 rpm, 3 and 4 kHz), which has no edge of the switch-on's before it. Where the
// coil is switched on after the ringing (0.04 to 0.15 kV, 300 kHz to 2 MHz) the edge peaks up to
// 20 us before the pulse (one of 2,489 53 us); the nearest noise edge before a half-wave that a
// wider span took stood 54 us before it: 38 us is about the middle. 19 us gives 7 % fewer of
// the slow ringing's dwells under that noise, 60 us takes that half-wave (a dwell 0.56 ms short).
// The span is the same at every rate (11 samples at 300 kHz, where 10 gave 16 fewer of the
// 3,394 dwells below). Held by
// SecondaryPhysics.DwellsSwitchedOnInASlowRingingUnderFourTimesTheNoise.
constexpr double kPulseEdgeSpan = 38e-6;
// The edge before the pulse is looked for on means of at least this many samples (kEdgeSpan's
// where they hold more). At 300 kHz kEdgeSpan's means hold 2: on them the edge of a switch-on
// as a brief ring (14 kHz, dying within 25 us) inside the previous burn's ringing stands only
// 0.21 to 0.23 of its half swing, and the noise's edges stand as high. Under four times the
// default noise (0.08 kV white, 300 kHz, 116 records of the slow ringing: 4 cylinders at 6,000
// to 10,000 rpm and 6 at 6,000 rpm, 3 and 4 kHz, the switch-on 0.1 to 1.6 ms after the burn, the
// three kinds, both polarities, whole and in chunks) the scored pulse standing alone gave 756 of
// 4,168 dwells wrong, a later half-wave of the ringing. Held to an edge on means of 2 samples:
// 7 wrong of 3,307 given, and 3 of the 126 dwells of the first row of
// TheChargePulsesNoiseLineHasARowEitherSide lost; of 3: 3 wrong of 3,393; of 4 (13 us): 2 of
// 3,394, the brief ring's edge standing 0.81 of the swing and more; of 5 it no longer keeps
// kEdgeKeep over the longer means (59 of that row's 126 given), of 6 two. 2 and 5 fail; 4 is
// what the means hold at 500 kHz, where nothing changes. Held by
// SecondaryPhysics.TheChargePulsesNoiseLineHasARowEitherSide (5) and
// SecondaryPhysics.DwellsSwitchedOnInASlowRingingAt300kHzUnderFourTimesTheNoise (3 gives a
// dwell 0.53 ms short).
constexpr std::int64_t kPulseEdgeSamples = 4;
// Where those means hold more samples than kEdgeSpan's (300 kHz), the edge before the pulse must
// also be the strongest of the window on them: no edge 4 C samples and more from it, from 3 C after
// the burn's end to the window's close, may stand over this share of its size (the largest
// difference within C of it). There, under 0.08 to 0.15 kV of noise (white and limited to 100
// kHz), the switch-on's own edge on the means of two samples stands under kEdgeNoise, and the
// pulse scored was a later half-wave of the ringing (or the noise on its tail before the
// switch-on) with a noise edge before it: in sweeps of the slow ringing (4 cylinders at 6,000 to
// 10,000 rpm and 6 at 6,000 rpm, 3 and 4 kHz, the switch-on 0.1 to 1.6 ms after the burn, the
// three kinds, both polarities, whole and in chunks, two seeds beside the tables') 602 such edges
// gave dwells 0.06 to 1.3 ms wrong, and an edge elsewhere in the window (mostly the switch-on's
// own) stood 1.011 times theirs and more; the right edge nearest the line stood 0.998 of the
// window's next strongest (both at 0.15 kV limited): 1.004 is the middle. The two kinds are not
// apart beyond it: of 30,047 right edges 469 stand over it and are withheld (none at 0.08 kV, 12
// at 0.10, 83 at 0.12, 374 at 0.15), and a half-wave under 0.15 kV white whose noise edge the
// switch-on's stood 0.93 of is still taken (6 cylinders, 0.2 ms after the burn). At 500 kHz and up
// the means are kEdgeSpan's and the search's own bound holds. Held by
// SecondaryPhysics.DwellsSwitchedOnInASlowRingingAt300kHzUnderStrongNoise (1.012 gives its first
// row a dwell 0.21 ms short, 0.997 loses one of the third row's).
constexpr double kEdgeStrongest = 1.004;
// The edge need not be the window's strongest where it stands this many times over the noise's
// spread on those means (their differences a box apart over the spread's stretch, median size /
// 0.674): a noise edge does not. The wrong edges above stood up to 4.26 times it (0.10 kV limited
// to 100 kHz, a dwell 67 us short); the right ones the tables at 0.08 and 0.10 kV give where an
// edge of the window stands over them 4.93 and 6.47 times (the noise table, 4 cylinders at 6,000
// rpm limited to 100 kHz; the slow ringing at 300 kHz under four times the noise): 4.6 is the
// middle. Held by SecondaryPhysics.DwellsSwitchedOnInASlowRingingAt300kHzUnderStrongNoise (4.2
// gives its fourth row that dwell, 4.8 loses one of the fifth row's, at 4.78).
constexpr double kStrongestNoise = 4.6;
// A charge pulse is a switch-on only where it stands this many times over the spread of the
// record's own noise (NoiseSpread over the switch-on window and at least the millisecond before
// its close, differences kNoiseStep apart). Taken without it, the pulses the noise alone gives
// reach 3.58 times that spread (0.04 to 0.15 kV rms, white and limited to 100 kHz, 300 kHz to 2
// MHz, 4 to 12 cylinders from 800 to 10,000 rpm, two seeds beside the tables'), and give dwells
// 0.4 to 2 ms wrong (beyond it only the coil's last swings after the burn with 0.12 to 0.15 kV
// on them, in the short window after the ringing: 4.05 to 5.86, left); the weakest switch-on pulse
// taken right at 0.04 to 0.10 kV stands 4.28 times over it (4 cylinders at 8,000 rpm, 0.08 kV
// limited to 100 kHz, 1 MHz): 3.9 is the middle. 4.6 loses a dwell of the first row of its
// test, 5.5 ten; 1.5 gives the second row ten dwells wrong (2.5 none: its noise pulses win only
// below about 2). Held by SecondaryPhysics.TheChargePulsesNoiseLineHasARowEitherSide and
// SecondaryPhysics.TheProbesNoiseGivesNoValue.
constexpr double kChargeNoise = 3.9;
constexpr double kNoiseStep = 20e-6;  // s
// A charge pulse in a window that opens at the end of the previous burn's ringing, away from
// the dwell expected (kStrayOff of it and more, or no dwell expected), is a switch-on only where
// it stands this many times the threshold the chain learned (a fifth of the mean of its
// switch-on pulses): there the switch-on may lie in the ringing, before the window, and the
// window hold only the noise. At 0.12 and 0.15 kV rms (4 to 12 cylinders from 800 to 10,000
// rpm, 300 kHz to 2 MHz, white and limited to 100 kHz, 96 records at each level and kind, seeds
// beside the tables') its pulses there stood 3.9 to 5 times its spread, passed the noise line
// and gave 17 dwells 0.4 to 0.95 ms wrong. Where a dwell was expected (4 cylinders at 8,000
// rpm, the coil switched on 0.52 ms after the burn's end) they stood 1.007 to 1.118 times that
// threshold, 0.225 to 0.448 of the dwell off it; the weakest switch-on taken right away from it
// stood 1.461 times the threshold, and those taken right below 1.29 times it were 0.008 of the
// dwell off it at most: 1.29 and 0.12 are the middles. Where no dwell was expected the noise's
// pulses reached 1.407 (6 cylinders at 6,000 rpm, switched on 0.14 ms after the end: two of
// them left) and the weakest switch-on 1.174 (withheld, one at 0.12 kV); from 0.04 to 0.10 kV
// no dwell is lost and one wrong goes. 1.32 loses a dwell of the first row of its test, 1.05
// gives the second a dwell 0.61 ms short; kStrayOff 0 loses one of the third row's, 0.25 gives
// the second a dwell 0.45 ms short. Held by
// SecondaryPhysics.AStrayChargePulseAfterTheRingingHasARowEitherSide.
constexpr double kStrayCharge = 1.29;
constexpr double kStrayOff = 0.12;
// A charge pulse kStrayOff of the dwell expected or more off it (or none expected), in a window
// that does not open at the end of the previous burn's ringing (a long interval, or that burn not
// known), is a switch-on only where it stands this many times the spread of the record's own
// noise: such a window spans much of the interval and holds many of the noise's pulses, the
// highest of which pass kChargeNoise. At 0.04 to 0.15 kV rms (4 to 12 cylinders from 800 to
// 10,000 rpm, 300 kHz to 2 MHz, white and limited to 100 kHz, seeds beside the tables') two such
// pulses, 0.42 and 10 dwells off it, stood 3.93 and 3.92 times the spread and gave dwells 1.2 and
// 30 ms wrong (6 cylinders at 3,000 rpm and 4 at 800 rpm, 0.15 kV limited to 100 kHz); the
// weakest switch-on taken right so far off it (the dwell learned from a wrong one) stood 4.34
// times it: 4.13 is the middle. Where no dwell is expected and the burn is not known, a window
// after a spark of the chain opens on a guess and takes no pulse (its noise pulses stood up to
// 5.13 times the spread); at the chain's first spark the weakest switch-on given in the noise
// table stands 4.74 times it. 3.92 gives the row of its test a dwell 1.2 ms long, 4.34 loses one.
// Held by SecondaryPhysics.AChargePulseFarFromTheDwellHasARowEitherSide.
constexpr double kStrayNoise = 4.13;
// A charge pulse a stronger one follows within this span (s) is no switch-on: the coil's
// switch-on is the strongest pulse of its own ringing, and a weaker one before it is the noise,
// or the noise on the last swing of the previous burn's ringing. Where the coil is switched on 0.7
// ms after the burn's end (8 cylinders at 3,000 rpm), that swing 0.6 to 0.65 ms after the end,
// with 0.12 or 0.15 kV of noise on it (white and limited to 100 kHz, 300 kHz to 2 MHz), stood 3.9
// to 5.1 times the noise's spread, 0.053 to 0.157 ms before the switch-on, and won the scoring (16
// dwells 0.05 to 0.16 ms wrong in sweeps of 4 to 12 cylinders, 800 to 10,000 rpm, two seeds
// beside the tables'); the nearest right switch-on a stronger pulse followed came 1.09 ms before
// it (8 cylinders at 3,000 rpm, 0.15 kV limited to 100 kHz, 1 MHz): 0.62 ms is the middle. No
// dwell of the noise table is lost by it. Held by
// SecondaryPhysics.AChargePulseAStrongerOneFollowsHasARowEitherSide.
constexpr double kStrongerAfter = 0.62e-3;
// In a window that does not open at the end of the previous burn's ringing, a charge pulse
// within this span (s) after a weaker one, standing under kSameRiseShare times it, is the noise
// on that pulse's rise and passes it over no more: a lasting or decaying step stays up, and the
// noise on its top gives pulses as strong as its own for a while after it. In sweeps at 300 kHz,
// 500 kHz and 1 MHz (0.04 to 0.15 kV rms, white and limited to 100 kHz, 4 to 12 cylinders from
// 800 to 10,000 rpm and the slow ringing at 300 kHz, the three switch-on kinds, both
// polarities, whole and in chunks, seeds beside the tables') such a pulse 0.004 to 0.090 ms after
// the switch-on's, 1.000 to 1.531 times it, passed it over in 369 cycles from 0.08 kV on, 68 of
// them with a dwell 0.051 to 0.153 ms short; the rule mends 63 of the 64 swept again (the one
// left 0.143 ms after it, a decaying step in a slow ringing), gives none new wrong, and 4 of
// 26,217 dwells given at 0.15 kV go (none below it). A noise pulse a switch-on's passed over stood
// 0.076 ms before a pulse 1.620 times it and 0.100 ms before one 1.441 times it (8 cylinders at
// 3,000 rpm, 0.15 and 0.12 kV limited, 1 MHz), 0.077 ms before one 4.64 times it, else 0.110 ms and
// more before it: 0.095 ms and 1.575 are the middles. The earlier pulse (itself over the noise
// line) is then the switch-on. 0.085 ms gives the first row of its test a dwell 0.097 ms short,
// 0.105 ms the third one 0.085 ms long; 1.2 gives the second a dwell 0.06 ms short, 1.65 the fourth
// one 0.063 ms long. Held by SecondaryPhysics.AChargePulsesRiseHasARowEitherSide.
constexpr double kSameRise = 0.095e-3;
constexpr double kSameRiseShare = 1.575;
// A charge pulse inside a burst of noise (a loose contact, a neighbouring lead's spark) is no
// switch-on: where one wins the window's scoring no dwell is given, and it passes no weaker
// pulse before it over. A burst raises the noise for 0.05 to 0.3 ms; the switch-on is a step or
// a ringing (14 to 20 kHz) over the lead's own noise. The measure: the rms of the raw signal's
// second differences kBurstLag apart (the switch-on's ringing stays far under the noise in them)
// over kBurstBefore and over kBurstAfter from the pulse (clear of the switch-on's own edge,
// which starts up to 17 us before its pulse), the larger, against the record's (BurstSpread).
// Swept over 264 records with bursts three times the lead's noise (0.05 to 0.3 ms, 40 a second)
// and the same 264 without (0.04 to 0.15 kV rms, white and limited to 100 kHz, 300 kHz to 2 MHz,
// 4 to 12 cylinders from 800 to 10,000 rpm, the three switch-on kinds, both polarities, whole
// and in chunks, two seeds beside the tables'): the switch-on pulses taken right without bursts
// stand 1.817 at most (12 cylinders at 1,500 rpm, 0.06 kV white, 300 kHz; 1.815 those the edge
// search confirmed), the burst pulses that won the scoring 1.942 and more (the same record with
// bursts, the chain's first cycle, a dwell 1.6 ms short; after it 2.10 and more): 1.88 is the
// middle. The dwells more than 0.05 ms wrong fell from 36 to 18 and 41 to 13 of about 19,600
// given (6 and 5 there without bursts too; the rest a burst's edge taken by the edge search),
// none new; 0.9 % fewer are given with bursts, without them the same. 1.80 loses a dwell of the
// first row of its test, 2.12 gives the second a dwell 0.21 ms short. Held by
// SecondaryPhysics.ABurstsChargePulseHasARowEitherSide and
// SecondaryPhysics.TheProbesNoiseGivesNoValue.
constexpr double kBurstNoise = 1.88;
constexpr double kBurstLag = 2.5e-6;                   // s
constexpr double kBurstBefore[2] = {-120e-6, -25e-6};  // s from the pulse
constexpr double kBurstAfter[2] = {40e-6, 135e-6};     // s from the pulse
constexpr std::int64_t kBurstReads = 256;
// An edge the switch-on search found standing in a burst of noise is no switch-on either: there
// no dwell is given. A burst's peak may stand over kEdgeNoise and keep kEdgeKeep as a step does;
// after a switch-on's edge the lead holds the step or its ringing over its own noise, after a
// burst's the burst goes on. The measure: the rms of the raw signal's second differences
// kBurstLag apart over kBurstAfter from the edge, against the record's (BurstSpread), as for a
// pulse. (The stretch before the edge does not tell them: within 70 us of the burn's end as found
// it stood up to 2.6 times the record's in the tables without bursts.) Over the 264 records with
// bursts and the same without of kBurstNoise (seeds 9000 and 9500) the right edges without bursts
// stand 1.828 at most (6 cylinders at 3,000 rpm, 0.06 kV white, 2 MHz); in the tables, 1.911 (an
// edge 0.12 ms after the burn's end as found, 0.02 kV white, 1 MHz). The burst edges taken that
// gave dwells wrong (not wrong without bursts) stand 1.970 and more bar 8 (0.71 to 1.89: the burst
// before the edge or over the burn's end, or the switch-on's own edge lost in it); the lowest, 6
// cylinders at 6,000 rpm, 0.12 kV white, 1 MHz, the edge 14 us after the burn's end, gave a dwell
// 0.1 ms long: 1.94 is the middle. There 14 of those 22 go, and 104 of 28,409 right edges with
// bursts are withheld (none of the 28,715 without). 1.82 loses a dwell of the first row of its
// test, 1.98 gives the second that dwell 0.1 ms long. Held by
// SecondaryPhysics.AnEdgeInABurstOfNoiseHasARowEitherSide.
constexpr double kEdgeBurst = 1.94;
// The stretch after the edge ends this long before the spark (s): clear of the breakdown's climb
// (an open lead's coil climbs over 25 us), past the window's close where the dwell is short.
constexpr double kEdgeBurstClear = 30e-6;
// The noise's spread for kEdgeNoise is read over at least this long from the previous burn's
// end as found (s), on past the window's close where the window is shorter. Where the sparks
// come 2.5 ms apart and the burn takes most of the interval, the window from the burn's end to
// its close is 0.1 ms long (6 cylinders at 8,000 rpm, switched on 0.1 ms after the burn): read
// over the window alone, the spread's dozen differences are the ringing's first swing and the
// switch-on's, standing 1.2 to 4 times the noise's, and 20 % of those dwells go (340 of 425
// given with 0; 405 with 0.15 ms, 424 with 0.25 ms, 425 with 0.5 and 1 ms). Half a millisecond
// (the ringing's, as the window's opening) holds some sixty differences, of which the burn's
// end and the switch-on take a handful; it ends 0.5 ms before the spark at the latest. The
// windows of the other tables are about 0.5 ms long and more: the noise table gives the same
// dwells with it, and it and the withholding rules' table pass at 1 ms too. Held by
// SecondaryPhysics.DwellsSwitchedOnInASlowRinging (0 fails it).
constexpr double kSpreadSpan = 0.5e-3;
// The candidates an estimate of the interval keeps for the next one where it had too few sparks
// among them, as a multiple of the count it is fed (N + 2). On a noisy lead the noise gives the
// candidates one to three spikes a spark besides the sparks' own (0.15 kV rms), so a fresh batch
// of N + 2 never holds the N + 1 sparks the estimate needs. 3 times starts every chain of the
// noise table at 0.12 and 0.15 kV; 2 leaves 4 cylinders at 800 rpm unstarted and starts 3,000 rpm
// at 1.18 s (0.15 kV white, 1 and 2 MHz), 1 fails four of its eight rows. A larger bound fails no
// row, it only lets an estimate read more: 8 holds the sparks up to seven noise spikes a spark.
// Held by SecondaryPhysics.TheProbesNoiseGivesNoValue.
constexpr std::int64_t kHeldScores = 8;

// How long after the end of a burn whose measures were withheld no switch-on is taken (s): that
// burn's own end stands up to 20 us before its end as found (a restrike taken for a switch-on,
// 12 cylinders at 3,000 rpm), the first switch-on after it 0.76 ms after (the coil switched on
// 0.8 ms after the end): 0.37 ms is the middle. Held by
// SecondaryPhysics.ASwitchOnInsideTheBurnHasARowEitherSideOfItsRise and
// SecondaryPhysics.EachWithholdingRuleHasARowEitherSide.
constexpr double kWithheldSpan = 0.37e-3;
// How far short of the burn's end as found a switch-on inside the burn is looked for (s).
constexpr double kBurnEndMargin = 32e-6;

// The spread of the record's own noise over [from, to) of the filtered signal (buffer
// indices): the median size of its differences step samples apart (nearly independent) over
// 0.674 (a normal spread's median) and sqrt 2 (a difference of two); the switch-on, a burst or
// the ringing's last swings move it little while they hold less than half the stretch. 0 where
// the stretch holds no difference. sizes is scratch.
template <bool Two>
double NoiseSpread(const double* fn, const double* fp, std::int64_t from, std::int64_t to,
                   std::int64_t step, std::vector<double>& sizes) {
    sizes.clear();
    for (std::int64_t i = from; i + step < to; i += step)
        sizes.push_back(
            std::fabs(SecSignalAt<Two>(fn, fp, i + step) - SecSignalAt<Two>(fn, fp, i)));
    return MedianOf(sizes) / (0.674 * std::numbers::sqrt2);
}

// The record's own noise in the raw signal's second differences h samples apart, as an rms:
// up to kBurstReads of them spread over [from, to) (buffer indices, h held either side), the
// mean size of the smaller three quarters over 0.515 (a normal spread's). An average, so that a
// noise of a few of the probe's codes reads right; a burst or the switch-on holding less than a
// quarter of the stretch does not move it. 0 where the stretch holds none. sizes is scratch.
template <bool Two>
double BurstSpread(const double* ng, const double* ps, std::int64_t from, std::int64_t to,
                   std::int64_t h, std::vector<double>& sizes) {
    sizes.clear();
    const std::int64_t step = std::max(h, (to - from) / kBurstReads);
    for (std::int64_t i = from; i < to; i += step)
        sizes.push_back(std::fabs(SecSignalAt<Two>(ng, ps, i - h) -
                                  2 * SecSignalAt<Two>(ng, ps, i) +
                                  SecSignalAt<Two>(ng, ps, i + h)));
    const auto n = static_cast<std::ptrdiff_t>(sizes.size());
    const std::ptrdiff_t keep = n * 3 / 4;
    if (keep == 0) return 0;
    double sum = 0;
    if (n <= kSelectMost && !AnyNaN(sizes.data(), n)) {
        // The sizes under the one of rank keep, and as many equal to it as make up keep.
        std::array<double, kSelectMost> a, b, c;
        const double t = SelectNth(sizes.data(), a.data(), b.data(), c.data(), n, keep, true);
        std::ptrdiff_t under = 0;
        for (const double x : sizes)
            if (x < t) {
                sum += x;
                ++under;
            }
        sum += static_cast<double>(keep - under) * t;
    } else {
        std::nth_element(sizes.begin(), sizes.begin() + keep, sizes.end());
        for (std::ptrdiff_t i = 0; i < keep; ++i) sum += sizes[static_cast<std::size_t>(i)];
    }
    return sum / static_cast<double>(keep) / 0.515;
}

// The rms of the raw signal's second differences h samples apart over [from, to) (buffer
// indices, h held either side), taken h apart; -1 where the stretch holds none.
template <bool Two>
double BurstRms(const double* ng, const double* ps, std::int64_t from, std::int64_t to,
                std::int64_t h) {
    double sq = 0;
    std::int64_t count = 0;
    for (std::int64_t i = from; i < to; i += h, ++count) {
        const double d = SecSignalAt<Two>(ng, ps, i - h) - 2 * SecSignalAt<Two>(ng, ps, i) +
                         SecSignalAt<Two>(ng, ps, i + h);
        sq += d * d;
    }
    return count > 0 ? std::sqrt(sq / static_cast<double>(count)) : -1;
}

// The first switch-on edge in [from, to) (buffer indices; the samples 2 S before and 9 S after
// held), or -1: the third difference of the means over S samples, which a smooth swing leaves
// near nought and a step keeps, standing over share of the half swing over [from - 2S, to + 2S),
// over kEdgeNoise times the spread the record's own noise gives that difference over the
// window, and keeping kEdgeKeep of its size over the longer spans; placed where the difference
// peaks within 2 S. Where none does, the last edge over share alone on means of C samples within
// span samples before the scored charge pulse at pulse (or -1: none) confirms it, where C is S or
// the edge is the window's strongest on those means. sums and sizes are scratch.
template <bool Two>
std::int64_t FindSwitchOnEdge(const double* ng, const double* ps, std::int64_t from,
                              std::int64_t to, std::int64_t spreadTo, std::int64_t pulse,
                              std::int64_t S, std::int64_t C, std::int64_t span, double share,
                              std::vector<double>& sums, std::vector<double>& sizes) {
    if (to <= from) return -1;
    spreadTo = std::max(spreadTo, to);
    // The samples of [from - 2S, spreadTo + 9C) read once, summed from its start: sums[r]
    // holds the first r of them; the swing over [from - 2S, to + 2S). The 7 C past the noise's
    // stretch hold the longer spans of an edge at its end.
    const auto n = static_cast<std::size_t>(spreadTo - from + 2 * S + 9 * C);
    const auto swing = static_cast<std::size_t>(to - from + 4 * S);
    sums.resize(n + 1);
    sums[0] = 0;
    double top = -std::numeric_limits<double>::infinity(), bottom = -top;
    for (std::size_t k = 0; k < swing; ++k) {
        const double v = SecSignalAt<Two>(ng, ps, from - 2 * S + static_cast<std::int64_t>(k));
        sums[k + 1] = sums[k] + v;
        top = std::max(top, v);
        bottom = std::min(bottom, v);
    }
    for (std::size_t k = swing; k < n; ++k)
        sums[k + 1] =
            sums[k] + SecSignalAt<Two>(ng, ps, from - 2 * S + static_cast<std::int64_t>(k));
    // The difference at sample i = from + k over boxes of len samples, of the four boxes
    // [i-2len, i-len), [i-len, i), [i, i+len), [i+len, i+2len): b1 - 3 b2 + 3 b3 - b4.
    const auto diffOver = [&](std::ptrdiff_t k, std::ptrdiff_t len) {
        const double* P = sums.data() + k + 2 * S;
        return 4 * (P[-len] + P[len]) - 6 * P[0] - P[-2 * len] - P[2 * len];
    };
    // Whether the edge peaking at from + k keeps kEdgeKeep of its size (best) over 2 S and 3 S
    // (the largest difference over each within S of it, over the samples read); an edge within
    // 3 S of the window's opening, where the longer boxes reach back into the burn's end, is
    // taken as before.
    const auto keeps = [&](std::ptrdiff_t k, double best, std::ptrdiff_t s) {
        if (k < 3 * s) return true;
        for (const std::ptrdiff_t m : {std::ptrdiff_t{2}, std::ptrdiff_t{3}}) {
            const std::ptrdiff_t a = std::max(k - s, 2 * m * s - 2 * S);
            double most = -std::numeric_limits<double>::infinity();
            for (std::ptrdiff_t q = a; q <= k + s; ++q) most = std::max(most, diffOver(q, m * s));
            if (!(most > kEdgeKeep * static_cast<double>(m) * best)) return false;
        }
        return true;
    };
    const auto count = static_cast<std::size_t>(to - from);
    // The noise's spread: the median size of the differences a box apart (nearly
    // independent) over [from, spreadTo), which the ringing's first swings, the switch-on and
    // a burst leave alone while they hold less than half of it; a normal spread's median is
    // 0.674 of it.
    sizes.clear();
    const auto spreadCount = static_cast<std::size_t>(spreadTo - from);
    for (std::size_t k = 0; k < spreadCount; k += static_cast<std::size_t>(S))
        sizes.push_back(std::fabs(diffOver(static_cast<std::ptrdiff_t>(k), S)));
    const double spread = MedianOf(sizes) / 0.674;
    // The first edge over bound on means of s samples peaking in [k0, k1) (offsets from from)
    // that keeps its size.
    const auto search = [&](std::size_t k0, std::size_t k1, double bound,
                            std::int64_t s) -> std::int64_t {
        std::int64_t found = -1, at = -1;
        double best = 0;
        for (std::size_t k = k0; k < k1; ++k) {
            const double j = diffOver(static_cast<std::ptrdiff_t>(k), s);
            const auto i = from + static_cast<std::int64_t>(k);
            if (found >= 0 ? j > best : j > bound) {
                if (found < 0) found = i;
                best = j;
                at = i;
            }
            if (found >= 0 && i >= found + 2 * s) {
                if (keeps(static_cast<std::ptrdiff_t>(at - from), best, s)) return at;
                // A peak of a burst of noise: the search goes on past it.
                found = at = -1;
                best = 0;
            }
        }
        return at >= 0 && keeps(static_cast<std::ptrdiff_t>(at - from), best, s) ? at : -1;
    };
    const double halfSwing = share * 0.5 * (top - bottom);
    const std::int64_t edge =
        search(0, count, std::max(halfSwing * static_cast<double>(S), kEdgeNoise * spread), S);
    if (edge >= 0 || pulse < 0) return edge;
    // Under a strong noise a switch-on's edge may not stand kEdgeNoise over it: the scored charge
    // pulse (which stands kChargeNoise over the noise) is the switch-on only where an edge over the
    // ringing's share rises within kPulseEdgeSpan before it; a half-wave of the ringing has none.
    // The last such edge before the pulse: a peak of the noise before it would put the switch-on
    // early.
    const std::int64_t p = pulse - from,
                       k1 = std::min<std::int64_t>(static_cast<std::int64_t>(count), p + 2 * C);
    std::int64_t last = -1;
    for (std::int64_t k0 = std::max<std::int64_t>(0, p - span); k0 < k1;) {
        const std::int64_t e = search(static_cast<std::size_t>(k0), static_cast<std::size_t>(k1),
                                      halfSwing * static_cast<double>(C), C);
        if (e < 0) break;
        last = e;
        k0 = e - from + 2 * C + 1;
    }
    // Where the means hold more samples than kEdgeSpan's, no other edge of the window on them may
    // stand over kEdgeStrongest of it: there the switch-on's own edge may stand under kEdgeNoise
    // elsewhere and the pulse be a later half-wave of the ringing, confirmed by a noise edge.
    // The edge's size is the largest difference within C of it. One standing kStrongestNoise over
    // the noise's spread on those means is no noise edge.
    if (last < 0 || C == S) return last;
    const std::ptrdiff_t at = last - from;
    double size = -std::numeric_limits<double>::infinity();
    for (std::ptrdiff_t q = at - C; q <= at + C; ++q) size = std::max(size, diffOver(q, C));
    sizes.clear();
    for (auto k = static_cast<std::size_t>(2 * (C - S)); k < spreadCount;
         k += static_cast<std::size_t>(C))
        sizes.push_back(std::fabs(diffOver(static_cast<std::ptrdiff_t>(k), C)));
    if (size >= kStrongestNoise * (MedianOf(sizes) / 0.674)) return last;
    double most = -std::numeric_limits<double>::infinity();
    for (std::ptrdiff_t k = 3 * C; k < static_cast<std::ptrdiff_t>(count); ++k)
        if (k < at - 4 * C || k >= at + 4 * C) most = std::max(most, diffOver(k, C));
    return most > kEdgeStrongest * size ? -1 : last;
}

}  // namespace

double SecMedianOf(std::vector<double>& values, bool wide) {
    return MedianOf(values, wide);
}

void CompactIndexList(std::vector<std::int64_t>& list) {
    list.erase(std::remove(list.begin(), list.end(), std::int64_t{-1}), list.end());
}

TSparkPeriodEstimate EstimateSparkPeriod(const std::vector<std::int64_t>& pos,
                                         const std::vector<double>& score, std::int64_t needed) {
    TSparkPeriodEstimate r;
    std::vector<std::int64_t> sel;
    for (std::size_t k = 0; k < pos.size(); ++k) sel.push_back(static_cast<std::int64_t>(k));
    const auto posOf = [&](std::int64_t e) { return pos[static_cast<std::size_t>(e)]; };
    const auto scoreOf = [&](std::int64_t e) { return score[static_cast<std::size_t>(e)]; };
    if (static_cast<std::int64_t>(sel.size()) > needed) {
        const auto total = static_cast<double>(posOf(sel.back()) - posOf(sel.front()));
        double m = static_cast<double>(sel.size()) - 1;
        double M = total / m;
        bool sound = M > 0;
        // Missing sparks widen the count of intervals, entries too close narrow it.
        std::size_t last = 0;
        for (std::size_t j = 1; sound && j < sel.size(); ++j) {
            const auto diff = static_cast<double>(posOf(sel[j]) - posOf(sel[last]));
            if (diff > 1.33 * M) {
                m += static_cast<double>(Round(diff / M + 0.33) - 1);
                M = total / m;
            }
            if (0.66 * M > diff) {
                m -= 1;
                if (m <= 0) {
                    sound = false;
                    break;
                }
                M = total / m;
                const bool dropEarlier = scoreOf(sel[last]) < scoreOf(sel[j]);
                if (dropEarlier) {
                    sel[last] = -1;
                    last = j;
                } else {
                    sel[j] = -1;
                }
            } else {
                last = j;
            }
            if (!(M > 0)) sound = false;
        }
        CompactIndexList(sel);
        r.Mean = M;
        const auto count = static_cast<std::int64_t>(sel.size());
        if (sound && count >= 2) {
            const auto half = [&](double P, double diff) {
                if (diff > 1.33 * P)
                    diff /= static_cast<double>(std::max<std::int64_t>(1, Round(diff / P + 0.33)));
                if (0.66 * P > diff) diff = P;
                return (P + diff) / 2;
            };
            const auto at = [&](std::int64_t i) {
                return static_cast<double>(posOf(sel[static_cast<std::size_t>(i)]));
            };
            double P1 = M, P2 = M;
            for (std::int64_t i = std::min(count / 2, count - 2); i >= 0; --i)
                P1 = half(P1, at(i + 1) - at(i));
            for (std::int64_t i = std::max<std::int64_t>(1, count / 2); i < count; ++i)
                P2 = half(P2, at(i) - at(i - 1));
            const double w1 = (P1 - M) / M, w2 = (P2 - M) / M;
            r.P1 = P1;
            r.P2 = P2;
            r.Holds = P1 > 0 && (w1 * w2 >= 0 || (std::fabs(w1) <= 0.1 && std::fabs(w2) <= 0.1));
        }
    }
    for (const std::int64_t e : sel) r.Kept.push_back(static_cast<std::size_t>(e));
    return r;
}

void TSecEngine::RunChainStages() {
    TSecWork& w = Prm.Work;
    if (!w.Learned) return;
    // A chain started (or restarted) in this pass is followed over the samples this pass
    // already holds: the last pass of a record has no next one.
    if (!w.ChainStarted) {
        if (!TrackSparkPeriod()) return;
        w.Period = static_cast<std::uint32_t>(std::max<std::int64_t>(1, Round(w.PeriodEstimate)));
        RefineThresholds();
        // With no entry to start from the next pass estimates again.
        if (!StartSparkChain()) return;
        w.ChainStarted = 1;
    } else if (w.Resync) {
        if (!TrackSparkPeriod()) return;
        w.Period = static_cast<std::uint32_t>(std::max<std::int64_t>(1, Round(w.PeriodEstimate)));
        if (!StartSparkChain()) return;
        w.Resync = 0;
    }
    TrackSparkChain(w.BaseIndex + w.WritePos - static_cast<std::int64_t>(w.W1) - 1);
    if (!w.Resync) TrimConsumedEvents();
}

void TSecEngine::TrimConsumedEvents() {
    TSecWork& w = Prm.Work;
    // A few entries stay behind each cursor (the estimation looks back for the candidate
    // before the first one it scores); a list is cut once half of it can go, so each
    // entry moves at most a few times.
    constexpr std::int64_t kMargin = 64;
    const std::int64_t least = std::max<std::int64_t>(1, TrimLeast);
    const auto droppable = [&](std::int64_t cursor, std::size_t size) {
        const std::int64_t d = cursor - kMargin;
        return d >= least && 2 * d >= static_cast<std::int64_t>(size) ? d : 0;
    };
    const auto cut = [](std::int64_t d, auto&... lists) {
        (lists.erase(lists.begin(), lists.begin() + static_cast<std::ptrdiff_t>(d)), ...);
    };
    const auto shift = [](std::int64_t& index, std::int64_t d) {
        index = index >= d ? index - d : -1;
    };
    TSpikeList& sl = w.SpikeList;
    const std::int64_t ds = droppable(w.SpikeCursor, sl.Size());
    TStepList& st = w.StepList;
    const std::int64_t dt = droppable(std::min(w.StepCursor, w.StepFillIndex), st.Size());
    TBurnEndList& be = w.BurnEndList;
    const std::int64_t db = droppable(w.BurnCursor, be.Size());
    TChargeList& cl = w.ChargeList;
    const std::int64_t dc = droppable(w.ChargeCursor, cl.Size());
    if (ds == 0 && dt == 0 && db == 0 && dc == 0) return;
    if (ds > 0) {
        cut(ds, sl.F, sl.Pos, sl.Step, sl.Peak, sl.Width);
        w.SpikeCursor -= ds;
        w.ScoreMark = std::max<std::int64_t>(0, w.ScoreMark - ds);
        w.ScoreFirst -= ds;
    }
    if (dt > 0) {
        cut(dt, st.D, st.Pos, st.Before, st.After);
        if (static_cast<std::int64_t>(w.BurnVolt.size()) > dt)
            w.BurnVolt.erase(w.BurnVolt.begin(),
                             w.BurnVolt.begin() + static_cast<std::ptrdiff_t>(dt));
        else
            w.BurnVolt.clear();
        w.StepCursor -= dt;
        w.StepFillIndex -= dt;
    }
    if (db > 0) {
        cut(db, be.F, be.Pos, be.X, be.S, be.Before, be.Start, be.Len, be.Sum);
        w.BurnCursor -= db;
    }
    if (dc > 0) {
        cut(dc, cl.F, cl.X, cl.Pos, cl.Before, cl.After);
        w.ChargeCursor -= dc;
    }
    // The cached scores point into the lists: moved with them, or dropped when their
    // candidate went.
    for (TSparkScore& e : w.Scores) {
        shift(e.Index, ds);
        if (e.Index < 0) continue;
        if (e.StepIdx >= 0) shift(e.StepIdx, dt);
        if (e.BurnIdx >= 0) shift(e.BurnIdx, db);
        if (e.ChargeIdx >= 0) shift(e.ChargeIdx, dc);
    }
}

bool TSecEngine::TrackSparkPeriod() {
    TSecWork& w = Prm.Work;
    const TSecSettings& s = Prm.Settings;
    const std::int64_t n = Cylinders(s);
    const std::int64_t N = EstimateCount(s);
    const TSpikeList& sl = w.SpikeList;
    const auto spikes = static_cast<std::int64_t>(sl.Size());
    bool holds = false;
    w.Scoring = 1;
    const auto scoreOf = [&](std::int64_t e) {
        return w.Scores[static_cast<std::size_t>(e)].Score;
    };
    const auto posOf = [&](std::int64_t e) {
        return sl.Pos[static_cast<std::size_t>(w.Scores[static_cast<std::size_t>(e)].Index)];
    };
    // The cache leaves out the newest two candidates and must be able to hold more than N
    // entries: with fewer, an estimate fed one candidate a pass would never hold.
    if (spikes - w.ScoreMark > N + 2) {
        // The cache is rebuilt: no ring until the chain starts on it. Where the last estimate
        // had too few sparks among its candidates, they stay and the new ones join them.
        w.ScoreCount = 0;
        if (!w.ScoresHeld) w.Scores.clear();
        w.ScoresHeld = 0;
        const auto heldCount = static_cast<std::int64_t>(w.Scores.size());
        const double early = 1.5 * w.Period;
        for (std::int64_t k = w.SpikeCursor; k < spikes - 2; ++k) {
            if (!(static_cast<double>(sl.Pos[static_cast<std::size_t>(k)]) > early)) continue;
            w.Scores.push_back(ScoreSparkCandidate(k));
        }
        w.SpikeCursor = std::max(w.SpikeCursor, spikes - 2);
        // Of those kept, the oldest go beyond the bound; a new batch stays whole.
        const std::int64_t drop =
            std::min(heldCount, static_cast<std::int64_t>(w.Scores.size()) - kHeldScores * (N + 2));
        if (drop > 0)
            w.Scores.erase(w.Scores.begin(), w.Scores.begin() + static_cast<std::ptrdiff_t>(drop));
        for (const TSparkScore& e : w.Scores) w.ScoreLevel = std::max(w.ScoreLevel, e.Score);

        // The entries well above the level, in order.
        std::vector<std::int64_t>& sel = w.Selected;
        sel.clear();
        for (std::int64_t e = 0; e < static_cast<std::int64_t>(w.Scores.size()); ++e)
            if (scoreOf(e) > 0.25 * w.ScoreLevel) sel.push_back(e);

        // An entry that is weak: a step alone, or under half the level.
        const auto isWeak = [&](std::int64_t e) {
            const TSparkScore& we = w.Scores[static_cast<std::size_t>(e)];
            return we.StepOnly || we.Score < 0.5 * w.ScoreLevel;
        };
        // Two entries closer than the shortest interval: the weaker goes when it is weak.
        // 9.9 ms an engine cycle (the interval of 12,121 rpm), above any speed the analysis
        // reports: a gap of a tenth of an idle cycle would thin real sparks away above
        // 1,212 rpm, and the estimate would never hold.
        std::int64_t minGap = SecSamples(w.ResultHeader.Rate, 0.0099L);
        if (Classic(s)) minGap /= n;
        if (!sel.empty()) {
            std::size_t last = 0;
            for (std::size_t j = 1; j < sel.size(); ++j) {
                if (posOf(sel[j]) - posOf(sel[last]) >= minGap) {
                    last = j;
                    continue;
                }
                const bool dropLast = scoreOf(sel[last]) < scoreOf(sel[j]);
                const std::size_t weak = dropLast ? last : j;
                if (isWeak(sel[weak])) {
                    sel[weak] = -1;
                    if (dropLast) last = j;
                } else {
                    last = j;
                }
            }
            CompactIndexList(sel);
            // The last entry has no later one scored to be measured against: it goes when it
            // is weak, as above. A coil ringing on slowly after the burn (3 kHz, falling by e
            // over two periods) gives a candidate at 0.77 of the interval after each spark, 0.28
            // to 0.30 of the level (8 cylinders at 6,000 rpm, a 1 ms burn, the switch-on a brief
            // ringing); the sparks stand at 0.7 and more. As the batch's last entry it pulls the
            // later half estimate 11 % short, and batch after batch ends on one: the chain
            // started at 1.07 s or not at all. Only where more than the estimate needs stay:
            // a batch of just enough candidates (2 cylinders at 750 rpm) would never hold.
            // Held by SecondaryPhysics.DwellsSwitchedOnInASlowRinging and
            // SecondaryPhysics.EverySparkAndItsMeasuresFromIdleToTopSpeed.
            if (static_cast<std::int64_t>(sel.size()) > N + 1 && isWeak(sel.back())) sel.pop_back();
        }

        std::vector<std::int64_t> pos;
        std::vector<double> score;
        for (const std::int64_t e : sel) {
            pos.push_back(posOf(e));
            score.push_back(scoreOf(e));
        }
        const TSparkPeriodEstimate est = EstimateSparkPeriod(pos, score, N);
        std::vector<std::int64_t> kept;
        for (const std::size_t k : est.Kept) kept.push_back(sel[k]);
        sel = std::move(kept);
        holds = est.Holds;
        if (holds) w.PeriodEstimate = est.P1;
        if (holds && Prm.Results.CycleCount == 0 && !w.IdleChecked) {
            w.IdleChecked = 1;
            std::int64_t rpm = Round(w.ResultHeader.Rate * 120 / w.PeriodEstimate);
            if (Classic(s)) rpm /= n;
            double idle = Input.CarRpmIdle, dev = Input.CarRpmIdleD;
            if (!Given(idle) || !Given(dev)) {
                idle = sec_text::kDefaultIdle;
                dev = sec_text::kDefaultIdleDeviation;
            }
            const auto r = static_cast<double>(rpm);
            if (r < idle - dev || r > idle + dev) {
                char line[256];
                std::snprintf(line, sizeof line, sec_text::kIdleRange, static_cast<int>(rpm),
                              static_cast<int>(Round(idle)), static_cast<int>(Round(dev)));
                list_.AddWarning(line);
                Step(TSecStepKind::ShowResultPanel);
            }
        }
        if (!holds) {
            w.ScoreLevel = 0;
            w.ScoreMark = w.SpikeCursor;
            w.ScoresHeld = est.Kept.size() <= static_cast<std::size_t>(N);
        }
    }
    w.Scoring = 0;
    const std::int64_t trail = (N + 1) * static_cast<std::int64_t>(w.Period300);
    if (trail < w.WritePos) w.ReleaseLimit = std::max(w.ReleaseLimit, w.WritePos - trail);
    return holds;
}

void TSecEngine::RefineThresholds() {
    TSecWork& w = Prm.Work;
    const TSpikeList& sl = w.SpikeList;
    double sf = 0, sd = 0, sc = 0, sD = 0;
    int nf = 0, nd = 0, nc = 0, nD = 0;
    // The level after a step (3.5 ms on) is the resting one only where the next spark, and
    // its switch-on a millisecond before it, come later: sparks 4.5 ms apart. No row holds
    // the number: moved to 2.4 ms or to 8 ms no table fails, since the refined step
    // threshold is a fifth of the mean step and the learned one already started the chain,
    // and a level resting after the spark as before it corrects the step by nothing. It
    // stands where the level after can first lie on the next spark's burn.
    const bool restAfter = static_cast<std::int64_t>(w.Period) >=
                           static_cast<std::int64_t>(w.SpikeGap) + static_cast<std::int64_t>(w.W1);
    for (const std::int64_t e : w.Selected) {
        const TSparkScore& en = w.Scores[static_cast<std::size_t>(e)];
        const auto K = static_cast<std::size_t>(en.Index);
        const double f = sl.F[K];
        sf += f;
        ++nf;
        if (en.StepIdx >= 0) {
            const auto J = static_cast<std::size_t>(en.StepIdx);
            const TStepList& st = w.StepList;
            if (!std::isnan(st.After[J])) {
                double d = st.D[J];
                // The level after is the resting one only where sparks come 4.5 ms apart.
                if (restAfter && 10 * d < f && st.After[J] < st.Before[J] &&
                    d - st.After[J] > 2 * (st.After[J] - st.Before[J]))
                    d -= st.After[J];
                if (d < 0) {
                    sd += d;
                    ++nd;
                }
            }
        }
        if (en.BurnIdx >= 0) {
            sc += w.BurnEndList.F[static_cast<std::size_t>(en.BurnIdx)];
            ++nc;
        }
        if (en.ChargeIdx >= 0) {
            sD += w.ChargeList.F[static_cast<std::size_t>(en.ChargeIdx)];
            ++nD;
        }
    }
    if (nf > 0) w.Tf = sf / nf / 5;
    w.Tf4 = 0.25 * w.Tf;
    if (nd > 0) w.Td = sd / nd / 5;
    if (nc > 0) w.Tc = sc / nc / 5;
    if (nD > 0) w.TD = sD / nD / 5;
    w.StepStrong = w.Td * 15 < w.Tf;
    w.StepWeight = StepWeightOf(w.Tf, w.Td);
    if (nd == 0) w.StepWeight /= 2;
}

std::int64_t ChainStartEntry(const std::vector<std::int64_t>& pos, const std::vector<double>& score,
                             double period, std::int64_t oldest) {
    const auto count = static_cast<std::int64_t>(pos.size());
    const double P = period;
    const auto at = [&](std::int64_t i) { return pos[static_cast<std::size_t>(i)]; };
    const auto scoreOf = [&](std::int64_t i) { return score[static_cast<std::size_t>(i)]; };
    std::int64_t best = -1;
    double bestTotal = 0;
    for (std::int64_t k = 1; k < count - 1; ++k) {
        if (at(k) <= oldest) continue;
        const double own = scoreOf(k);
        // The support of the neighbours one interval away.
        const auto support = [&](std::int64_t step) {
            double s = 0;
            const double ref = static_cast<double>(at(k)) + static_cast<double>(step) * P;
            for (std::int64_t j = k + step; j >= 0 && j < count; j += step) {
                const double dist = std::fabs(static_cast<double>(at(j)) - ref);
                if (dist > P) break;
                s = std::max(s, (1 - 0.8 * dist / P) * scoreOf(j));
            }
            return s;
        };
        const double before = support(-1), after = support(1);
        const double total = (1 - 0.2 * static_cast<double>(k) / static_cast<double>(count)) *
                             (0.25 * std::min(before, own) + own + 0.25 * std::min(after, own));
        if (best < 0 || total > bestTotal) {
            best = k;
            bestTotal = total;
        }
    }
    return best;
}

double TrackedScore(double score, std::int64_t pos, std::int64_t pred, std::int64_t period) {
    const double r = static_cast<double>(std::llabs(pos - pred)) / static_cast<double>(period);
    return score * (r < 0.1 ? 1 - 0.8 * r : (pos < pred ? 1 - 0.7 * r : 1 - 0.9 * r));
}

bool TSecEngine::StartSparkChain() {
    TSecWork& w = Prm.Work;
    const std::vector<std::int64_t>& sel = w.Selected;
    const auto count = static_cast<std::int64_t>(sel.size());
    const auto entry = [&](std::int64_t i) -> const TSparkScore& {
        return w.Scores[static_cast<std::size_t>(sel[static_cast<std::size_t>(i)])];
    };
    const auto pos = [&](std::int64_t i) {
        return w.SpikeList.Pos[static_cast<std::size_t>(entry(i).Index)];
    };
    std::vector<std::int64_t> at;
    std::vector<double> score;
    for (std::int64_t i = 0; i < count; ++i) {
        at.push_back(pos(i));
        score.push_back(entry(i).Score);
    }
    const std::int64_t best =
        ChainStartEntry(at, score, std::max<std::uint32_t>(1, w.Period), w.BaseIndex + w.KeptBase);
    if (best < 0) {
        // Nothing to start from: the next estimate starts from the newer candidates.
        w.ScoreLevel = 0;
        w.ScoreMark = w.SpikeCursor;
        return false;
    }
    const TSparkScore start = entry(best);
    AppendSparkCycle(&start, skChain, 0);
    w.ScoreLevel = 0.25 * start.Score;
    w.ScoreFirst = w.Scores.empty() ? 0 : w.Scores.front().Index;
    w.ScoreCount = static_cast<std::int64_t>(w.Scores.size());
    return true;
}

void TSecEngine::TrackSparkChain(std::int64_t t) {
    TSecWork& w = Prm.Work;
    const TSecSettings& s = Prm.Settings;
    const bool classic = Classic(s);
    const std::int64_t n = Cylinders(s);
    std::vector<TSparkCycle>& cycles = Prm.Results.Cycles;
    const TSpikeList& sl = w.SpikeList;
    struct TPick {
        TSparkScore Entry;
        double Weighted = 0;
        std::int64_t Pos = 0;
        bool Set = false;
    };
    while (!cycles.empty()) {
        const std::int64_t P = std::max<std::uint32_t>(1, w.Period);
        const std::int64_t last = cycles.back().Position;
        const auto spikes = static_cast<std::int64_t>(sl.Size());
        if (t - last <= 3 * P && (w.SpikeCursor >= spikes ||
                                  t - sl.Pos[static_cast<std::size_t>(w.SpikeCursor)] <= 2 * P))
            return;
        const std::int64_t pred = last + P;
        const std::int64_t horizon = Round(0.33 * static_cast<double>(P));
        TPick best, second;
        for (std::int64_t k = w.SpikeCursor; k < spikes; ++k) {
            const std::int64_t pos = sl.Pos[static_cast<std::size_t>(k)];
            // Its events may not be complete yet.
            if (t - pos < P) return;
            TSparkScore e = GetSparkScore(k);
            const double weighted = TrackedScore(e.Score, pos, pred, P);
            if (!best.Set || weighted > best.Weighted) {
                second = best;
                best = {e, weighted, pos, true};
            } else if (!second.Set || weighted > second.Weighted) {
                second = {e, weighted, pos, true};
            }
            if (pos - pred > horizon) break;
        }
        const auto ratio = [&](const TPick& p) {
            return static_cast<double>(p.Pos - last) / static_cast<double>(P);
        };
        const auto inRange = [&](const TPick& p) {
            const double r = ratio(p);
            return p.Set && r >= w.IntervalMin && r <= w.IntervalMax;
        };
        const TPick* chosen = nullptr;
        if (inRange(best) && inRange(second)) {
            chosen = &best;
            // An earlier spark about as strong as a later one is the real one when the
            // later lies where an echo of the earlier would.
            if (second.Pos < best.Pos && best.Weighted > w.ScoreLevel &&
                second.Weighted > w.ScoreLevel && best.Weighted < 2 * second.Weighted) {
                const auto gap = static_cast<double>(best.Pos - second.Pos);
                const auto e = static_cast<double>(second.Pos - last);
                if (gap > w.IntervalMin * w.IntervalMin * static_cast<double>(P)) {
                    const double q =
                        static_cast<double>(Round(e * e / static_cast<double>(P))) / gap;
                    if (q >= 0.7 && q <= 1.2) chosen = &second;
                }
            }
        } else if (inRange(best)) {
            chosen = &best;
        } else if (inRange(second)) {
            chosen = &second;
        }
        if (chosen != nullptr) {
            const std::int64_t interval = chosen->Pos - last;
            if (chosen->Weighted > w.ScoreLevel ||
                std::fabs(static_cast<double>(interval - P)) / static_cast<double>(P) < 0.1)
                w.Period = static_cast<std::uint32_t>(std::max<std::int64_t>(1, interval));
            if (chosen->Weighted <= w.ScoreLevel) {
                ++w.WeakCount;
                AppendSparkCycle(&chosen->Entry, skWeak, 0);
            } else {
                w.MissCount = 0;
                w.WeakCount = 0;
                AppendSparkCycle(&chosen->Entry, skStrong, 0);
                w.ScoreLevel = (0.25 * chosen->Weighted + w.ScoreLevel) / 2;
            }
        } else {
            ++w.MissCount;
            AppendSparkCycle(nullptr, skMissing, pred);
            while (w.SpikeCursor < spikes && sl.Pos[static_cast<std::size_t>(w.SpikeCursor)] < pred)
                ++w.SpikeCursor;
        }
        const bool goOn = classic ? w.MissCount <= static_cast<std::uint32_t>(n) : w.MissCount < 3;
        if (!goOn) {
            if (!classic) w.Period = SecSamples(w.ResultHeader.Rate, 0.15L);
            cycles.back().Kind = skLost;
            w.Resync = 1;
            w.MissCount = 0;
            w.WeakCount = 0;
            w.ScoreLevel = 0;
            w.ScoreMark = w.SpikeCursor;
            return;
        }
    }
}

void TSecEngine::AppendSparkCycle(const TSparkScore* entry, std::uint8_t kind,
                                  std::int64_t position) {
    TSecWork& w = Prm.Work;
    TSecResults& res = Prm.Results;
    TSparkCycle c;
    c.Kind = kind;
    if (entry == nullptr) {
        c.Position = position;
        w.WithheldBurnEnd = -1;
        w.FoundBurnEnd = -1;
    } else {
        TSparkScore e = *entry;
        MeasureDwellAndBurn(e);
        w.WithheldBurnEnd = (e.BurnSpoiled || e.BurnTimeWithheld) && e.BurnIdx >= 0
                                ? w.BurnEndList.Pos[static_cast<std::size_t>(e.BurnIdx)]
                                : -1;
        const auto K = static_cast<std::size_t>(e.Index);
        c.Position = w.SpikeList.Pos[K];
        c.BreakdownVoltage = w.SpikeList.Peak[K];
        if (!e.BurnSpoiled && e.StepIdx >= 0 &&
            static_cast<std::size_t>(e.StepIdx) < w.BurnVolt.size())
            c.BurnVoltage = w.BurnVolt[static_cast<std::size_t>(e.StepIdx)];
        const std::int64_t found =
            e.BurnIdx >= 0 ? w.BurnEndList.Pos[static_cast<std::size_t>(e.BurnIdx)] : -1;
        if (!e.BurnSpoiled && !e.BurnTimeWithheld && e.BurnIdx >= 0)
            c.BurnSamples = static_cast<std::int32_t>(found - w.BurnEndShift - c.Position);
        w.FoundBurnEnd =
            !e.BurnSpoiled && (c.BurnSamples > 0 || e.BurnTimeWithheld == 2) ? found : -1;
        // Without a switch-on seen the dwell is not known: the interval less the previous
        // burn is no dwell (the coil may be switched on later, or while the other burns).
        if (e.ChargeEdge >= 0)
            c.DwellSamples = static_cast<std::int32_t>(c.Position - e.ChargeEdge);
        else if (e.ChargeIdx >= 0)
            c.DwellSamples = static_cast<std::int32_t>(
                c.Position - w.ChargeList.Pos[static_cast<std::size_t>(e.ChargeIdx)]);
        w.SpikeCursor = e.Index + 1;
        if (e.StepIdx >= 0) w.StepCursor = e.StepIdx + 1;
        if (e.BurnIdx >= 0) w.BurnCursor = e.BurnIdx + 1;
        if (e.ChargeIdx >= 0) {
            w.ChargeCursor = e.ChargeIdx + 1;
        } else {
            // No switch-on matched: the charge starts no later window reaches (two intervals
            // back) are passed, or each spark would walk them all again and the list could
            // never be trimmed.
            const TChargeList& cl = w.ChargeList;
            const std::int64_t stale = c.Position - 2 * static_cast<std::int64_t>(w.Period);
            while (w.ChargeCursor < static_cast<std::int64_t>(cl.Size()) &&
                   cl.Pos[static_cast<std::size_t>(w.ChargeCursor)] <= stale)
                ++w.ChargeCursor;
        }
        w.AbsenceTime = 0;
        if (kind != skChain) w.PresenceTime += w.Period;
    }
    res.Cycles.push_back(c);
    w.ReleaseLimit = c.Position - w.BaseIndex;
    ++res.CycleCount;
}

void TSecEngine::MeasureDwellAndBurn(TSparkScore& entry) {
    TSecWork& w = Prm.Work;
    const TSecSettings& s = Prm.Settings;
    const bool classic = Classic(s);
    const std::int64_t n = Cylinders(s);
    const std::vector<TSparkCycle>& cycles = Prm.Results.Cycles;
    const TSpikeList& sl = w.SpikeList;
    const auto K = static_cast<std::size_t>(entry.Index);
    const std::int64_t u = sl.Pos[K];
    const std::int64_t J = classic ? w.Period : w.Period / n;

    // The recent dwells, the outliers removed; not at a chain's start.
    std::vector<std::int64_t> dwells;
    const bool tracking = w.ChainStarted && !w.Resync;
    if (tracking) {
        const std::int64_t K4 = classic ? std::max<std::int64_t>(n, 4) : 4;
        const std::int64_t count =
            std::min<std::int64_t>(static_cast<std::int64_t>(cycles.size()), K4);
        for (std::int64_t i = 0; i < count; ++i) {
            const TSparkCycle& c = cycles[cycles.size() - 1 - static_cast<std::size_t>(i)];
            if (c.DwellSamples != 0) dwells.push_back(c.DwellSamples);
            if (c.Kind == skChain) break;
        }
    }
    std::int64_t D = 0;
    while (dwells.size() > 1) {
        std::int64_t sum = 0;
        for (const std::int64_t d : dwells) sum += d;
        const std::int64_t mean = sum / static_cast<std::int64_t>(dwells.size());
        if (mean <= 0) {
            dwells.clear();
            break;
        }
        std::size_t worst = 0;
        double far = -1;
        for (std::size_t i = 0; i < dwells.size(); ++i) {
            const double q =
                std::fabs(static_cast<double>(dwells[i] - mean)) / static_cast<double>(mean);
            if (q > far) {
                far = q;
                worst = i;
            }
        }
        if (far <= 0.25) break;
        dwells.erase(dwells.begin() + static_cast<std::ptrdiff_t>(worst));
    }
    if (!dwells.empty()) {
        std::int64_t sum = 0;
        for (const std::int64_t d : dwells) sum += d;
        D = sum / static_cast<std::int64_t>(dwells.size());
    }
    // A non-positive mean is no dwell to expect.
    const bool withDwells = D > 0;
    const std::int64_t expected = u - D;

    // The window of the coil's switch-on before the spark. It opens where the previous
    // spark's burn has rung out, when the chain knows that burn's end: on a short interval
    // the coil is switched on soon after it, and a switch-on inside that burn is not told
    // from it. Otherwise it opens an idle-speed burn and a millisecond after the previous
    // spark.
    const std::int64_t hi = u - w.ChargeGap;
    const std::int64_t lo0 = u + w.SpikeGap + w.ChargeLead - J;
    std::int64_t lo = lo0, split = lo0;
    const TSparkCycle* prev = tracking && !cycles.empty() ? &cycles.back() : nullptr;
    // The previous burn up to its end as found: its time may run to where its line ends, short
    // of it, or be withheld where the spark went out well before it.
    const auto burnOf = [&](const TSparkCycle& c) -> std::int64_t {
        return w.FoundBurnEnd >= 0 ? w.FoundBurnEnd - c.Position : 0;
    };
    const std::int64_t prevSamples = prev == nullptr ? 0 : burnOf(*prev);
    const bool prevBurnKnown =
        prev != nullptr && prevSamples > 0 &&
        (prev->Kind == skStrong || prev->Kind == skWeak || prev->Kind == skChain);
    if (prevBurnKnown) {
        // The coil rings for about half a millisecond after the spark goes out: a
        // switch-on in that ringing is not told from it.
        const std::int64_t prevEnd = prev->Position + prevSamples;
        lo = prevEnd + w.W05;
        // Candidates within a millisecond of the burn's end may be its ringing.
        split = std::max<std::int64_t>(prevSamples, w.MergeGap) + prev->Position + w.ChargeLead;
        if (withDwells &&
            std::max<std::int64_t>(w.ChargeLead + w.ChargeGap, D / 5) + prevSamples + D < J)
            lo = split;
        if (split > hi) split = lo;
    } else {
        if (withDwells) {
            const std::int64_t prevBurn = cycles.empty() ? 0 : burnOf(cycles.back());
            split = std::max<std::int64_t>(prevBurn, w.MergeGap) + u - J + w.ChargeLead;
            if (std::max<std::int64_t>(w.ChargeLead + w.ChargeGap, D / 5) + prevBurn + D < J)
                lo = split;
        }
        if (u - split > J) lo = split = lo0;
    }

    const TChargeList& cl = w.ChargeList;
    // The previous burn's ringing: the half millisecond after its end, before the window opens.
    const std::int64_t ringFrom = prevBurnKnown ? prev->Position + prevSamples : hi;
    const std::int64_t ringEnd = ringFrom + static_cast<std::int64_t>(w.W05);
    const auto withheldSpan = std::llround(kWithheldSpan * (w.W05 / 5e-4));
    // The record's own noise under the window's pulses, read over the window and at least the
    // millisecond before its close; read once, for the first pulse that comes this far.
    double chargeNoise = -1;
    const auto noiseLine = [&] {
        if (chargeNoise < 0) {
            const std::int64_t a = std::max<std::int64_t>(
                                   std::min<std::int64_t>(lo, hi - 2 * w.W05),
                                   w.BaseIndex + w.KeptBase),
                               b = std::min<std::int64_t>(hi, w.BaseIndex + w.WritePos);
            const auto step = std::max<std::int64_t>(1, std::llround(kNoiseStep * (w.W05 / 5e-4)));
            const auto* fn = reinterpret_cast<const double*>(w.FiltNeg.Data());
            const auto* fp = reinterpret_cast<const double*>(w.FiltPos.Data());
            const std::int64_t from = a - w.BaseIndex, to = b - w.BaseIndex;
            chargeNoise = w.UseTwo ? NoiseSpread<true>(fn, fp, from, to, step, w.EdgeSizes)
                                   : NoiseSpread<false>(fn, fp, from, to, step, w.EdgeSizes);
        }
        return kChargeNoise * chargeNoise;
    };
    const auto stronger = std::llround(kStrongerAfter * (w.W05 / 5e-4));
    const auto sameRise = std::llround(kSameRise * (w.W05 / 5e-4));
    // After a spark of the chain whose burn is not known, with no dwell expected, the window
    // opens an idle-speed burn and a millisecond after that spark, where nothing in the record
    // placed it: it holds the switch-on only where the dwell is shorter than the interval less
    // those 4.5 ms, else nothing but the noise (the chain's first spark has a whole engine cycle
    // before it). No dwell is taken from it. In sweeps of 4 to 12 cylinders from 800 to 10,000
    // rpm (0.04 to 0.15 kV, white and limited to 100 kHz, 300 kHz to 2 MHz, both polarities,
    // whole and in chunks, seeds beside the tables') no such window held the switch-on (those not
    // empty: 6 cylinders at 3,000 rpm, 1.17 ms long before a 3 ms dwell); the noise pulses taken
    // there, 4.18 to 5.13 times the noise's spread, gave every dwell they gave 1 to 1.9 ms short,
    // from 0.06 kV limited on. No dwell of the tables comes from one. Held by
    // SecondaryPhysics.NoDwellIsTakenFromAWindowOpenedOnAGuess.
    const bool guessed = prev != nullptr && !prevBurnKnown && !withDwells;
    // The rms of the raw signal's second differences kBurstLag apart over [a, b) (buffer indices,
    // held short of close), -1 where the stretch holds none; the record's own (burstRef) read once,
    // for the first stretch that comes this far.
    double burstRef = -1;
    const double burstRate = w.W05 / 5e-4;
    const auto burstLag = std::max<std::int64_t>(1, std::llround(kBurstLag * burstRate));
    const auto burstRms = [&](std::int64_t a, std::int64_t b, std::int64_t close) {
        const auto h = burstLag;
        const auto* ng = reinterpret_cast<const double*>(w.RawNeg.Data());
        const auto* ps = reinterpret_cast<const double*>(w.RawPos.Data());
        const std::int64_t first = w.KeptBase + h,
                           last = std::min<std::int64_t>(hi - w.BaseIndex, w.WritePos) - h;
        if (burstRef < 0) {
            const std::int64_t from =
                std::max(first, std::min<std::int64_t>(lo, hi - 2 * w.W05) - w.BaseIndex);
            burstRef = w.UseTwo ? BurstSpread<true>(ng, ps, from, last, h, w.EdgeSizes)
                                : BurstSpread<false>(ng, ps, from, last, h, w.EdgeSizes);
        }
        a = std::max(a, first);
        b = std::min(b, std::min(close, w.WritePos) - h);
        return w.UseTwo ? BurstRms<true>(ng, ps, a, b, h) : BurstRms<false>(ng, ps, a, b, h);
    };
    // Whether the pulse at v stands in a burst of noise (kBurstNoise): a read of the stretches
    // around it where it is about to be taken or to pass another over; the last answer kept.
    std::int64_t burstAt = -1;
    bool burstWas = false;
    const auto inBurst = [&](std::int64_t v) {
        if (v == burstAt) return burstWas;
        burstAt = v;
        burstWas = false;
        for (const auto* span : {kBurstBefore, kBurstAfter}) {
            const double rms =
                burstRms(v - w.BaseIndex + std::llround(span[0] * burstRate),
                         v - w.BaseIndex + std::llround(span[1] * burstRate), hi - w.BaseIndex);
            if (burstRef > 0 && rms > kBurstNoise * burstRef) burstWas = true;
        }
        return burstWas;
    };
    double bestVal = -1000.0;
    entry.ChargeIdx = -1;
    for (std::int64_t j = w.ChargeCursor; j < static_cast<std::int64_t>(cl.Size()); ++j) {
        const auto Jx = static_cast<std::size_t>(j);
        const std::int64_t v = cl.Pos[Jx];
        if (v > hi) break;
        // A previous burn whose measures were withheld holds none up to kWithheldSpan after its
        // end as found: its own end (up to 20 us before that) and the ringing after it.
        if (!prevBurnKnown && w.WithheldBurnEnd >= 0 && v <= w.WithheldBurnEnd + withheldSpan)
            continue;
        if (v <= lo) continue;
        // Nor is any in a window whose opening is a guess.
        if (guessed) break;
        const double r = withDwells
                             ? std::fabs(static_cast<double>(v - expected)) / static_cast<double>(D)
                             : 1.0;
        const double F = cl.F[Jx], X = cl.X[Jx], before = cl.Before[Jx], after = cl.After[Jx];
        double g;
        if (r < 0.1) {
            g = v < split ? std::min(F, X) : std::max(F, X);
            if (0.33 * g > std::fabs(before)) g -= std::fabs(before);
            if (-after < 0.25 * g) g += after;
        } else {
            g = r >= 0.25 || v < split ? std::min(F, X) : std::max(F, X);
            g = g - std::fabs(before) + after;
        }
        // A pulse below the threshold the chain learned, or one that does not stand above
        // the level before it (the ringing of a burn's end, a ripple on the burn line), is
        // no switch-on.
        if (!(F > w.TD) || !(std::min(F, X) - std::fabs(before) + after > 0)) continue;
        // Nor is one the record's own noise may give (kChargeNoise).
        if (!(F > noiseLine())) continue;
        // Nor, where the window opens at the end of the previous burn's ringing (the switch-on
        // may lie in that ringing, before the window), is a pulse away from the dwell expected
        // that does not stand kStrayCharge times the threshold learned.
        if (prevBurnKnown && lo == ringEnd && r >= kStrayOff && !(F > kStrayCharge * w.TD))
            continue;
        // Nor, in a window that does not open there, is a pulse away from the dwell expected
        // that does not stand kStrayNoise times the noise's spread.
        if (!(prevBurnKnown && lo == ringEnd) && r >= kStrayOff && !(F > kStrayNoise * chargeNoise))
            continue;
        // Nor is a half-wave of a decaying oscillation: a stronger pulse went within a
        // period of a coil's ringing (0.4 ms) before.
        bool rings = false;
        for (std::int64_t k = j - 1; k >= 0 && !rings; --k) {
            const auto Kx = static_cast<std::size_t>(k);
            if (cl.Pos[Kx] <= v - 2 * static_cast<std::int64_t>(w.W02)) break;
            rings = cl.F[Kx] >= F;
        }
        if (rings) continue;
        // In a window that does not open at the end of the previous burn's ringing, two pulses
        // within kSameRise of each other, the later under kSameRiseShare times the earlier, are
        // one rise: the later is the noise on it, and the earlier (standing over the noise line)
        // the switch-on.
        const bool rise = !(prevBurnKnown && lo == ringEnd);
        bool risen = false;
        for (std::int64_t k = j - 1; rise && k >= 0 && !risen; --k) {
            const auto Kx = static_cast<std::size_t>(k);
            if (cl.Pos[Kx] < v - sameRise || cl.Pos[Kx] <= lo) break;
            risen = cl.F[Kx] < F && F < kSameRiseShare * cl.F[Kx] && cl.F[Kx] > noiseLine() &&
                    std::min(cl.F[Kx], cl.X[Kx]) - std::fabs(cl.Before[Kx]) + cl.After[Kx] > 0;
        }
        if (risen) continue;
        // Nor is one a stronger pulse follows within kStrongerAfter: the coil's switch-on is the
        // strongest pulse of its own ringing.
        bool followed = false;
        const std::int64_t close = std::min<std::int64_t>(hi, v + stronger);
        for (std::int64_t k = j + 1; k < static_cast<std::int64_t>(cl.Size()) &&
                                     cl.Pos[static_cast<std::size_t>(k)] <= close;
             ++k) {
            const auto Kx = static_cast<std::size_t>(k);
            if (rise && cl.Pos[Kx] <= v + sameRise && cl.F[Kx] < kSameRiseShare * F) continue;
            if (cl.F[Kx] > F && !inBurst(cl.Pos[Kx])) {
                followed = true;
                break;
            }
        }
        if (followed) continue;
        double val = w.TD != 0 ? g / w.TD : 0;
        if (r >= 0.25) {
            if (withDwells && r > 0.75) val -= r;
        } else {
            val += std::min(1 / (r + 0.01), 5.0);
        }
        if (v < split && r > 0.1 && w.ChargeLead > 0) {
            const double E = static_cast<double>(v - lo) / w.ChargeLead;
            const double G = val - std::min(1 / (E + 0.01) - 1, 10.0);
            const double factor =
                r >= 1 ? E * 0.9 + 0.1 : (r >= 0.5 ? E * 0.75 + 0.25 : E * 0.5 + 0.5);
            val = G > 0 ? G * factor : G / factor;
        }
        if (val > bestVal) {
            bestVal = val;
            entry.ChargeIdx = j;
        }
    }
    // A burst of noise gives no dwell: where its pulse wins, the switch-on is not told.
    if (entry.ChargeIdx >= 0 && inBurst(cl.Pos[static_cast<std::size_t>(entry.ChargeIdx)]))
        entry.ChargeIdx = -1;

    // The switch-on after the previous burn, in its ringing or after it: its edge rises within
    // microseconds, a slow ringing's half-waves over a tenth of a millisecond and more. The
    // first edge from the burn's end as found to the window's close is the switch-on; where none
    // stands over the noise, the scored pulse only with an edge just before it (kPulseEdgeSpan),
    // else no dwell. A read of those samples once per spark, only where they are still held.
    entry.ChargeEdge = -1;
    if (prevBurnKnown && lo == ringEnd) {
        const double rate = w.W05 / 5e-4;
        const auto S = std::max<std::int64_t>(2, std::llround(kEdgeSpan * rate));
        const std::int64_t spreadEnd =
            std::max<std::int64_t>(hi, ringFrom + std::llround(kSpreadSpan * rate));
        const auto C = std::max(S, kPulseEdgeSamples);
        const std::int64_t a = ringFrom - 2 * S - w.BaseIndex, b = spreadEnd + 9 * C - w.BaseIndex;
        if (a >= w.KeptBase && b <= w.WritePos) {
            const auto* ng = reinterpret_cast<const double*>(w.RawNeg.Data());
            const auto* ps = reinterpret_cast<const double*>(w.RawPos.Data());
            const std::int64_t from = ringFrom - w.BaseIndex, to = hi - w.BaseIndex,
                               spreadTo = spreadEnd - w.BaseIndex;
            const std::int64_t pulse =
                entry.ChargeIdx >= 0
                    ? cl.Pos[static_cast<std::size_t>(entry.ChargeIdx)] - w.BaseIndex
                    : -1;
            const auto span = static_cast<std::int64_t>(std::llround(kPulseEdgeSpan * rate));
            std::int64_t edge =
                w.UseTwo ? FindSwitchOnEdge<true>(ng, ps, from, to, spreadTo, pulse, S, C, span,
                                                  kEdgeShare, w.EdgeSums, w.EdgeSizes)
                         : FindSwitchOnEdge<false>(ng, ps, from, to, spreadTo, pulse, S, C, span,
                                                   kEdgeShare, w.EdgeSums, w.EdgeSizes);
            // An edge standing in a burst of noise is no switch-on (kEdgeBurst): no dwell there.
            if (edge >= 0) {
                const double after =
                    burstRms(edge + std::llround(kBurstAfter[0] * rate),
                             edge + std::llround(kBurstAfter[1] * rate),
                             u - w.BaseIndex - std::llround(kEdgeBurstClear * rate));
                if (burstRef > 0 && after > kEdgeBurst * burstRef) edge = -1;
            }
            entry.ChargeEdge = edge >= 0 ? edge + w.BaseIndex : -1;
            entry.ChargeIdx = -1;
        }
    }

    // A switch-on inside the burn raises the burning line (a step that lasts or decays over the
    // dwell, 0.8 to 1.2 kV) and may end the burn as found: a pulse over the switch-on threshold
    // standing that much above the level over the millisecond before it, from the spark to 32 us
    // short of the burn's end as found, withholds the burn's voltage and time. The burn line alone
    // does not rise so: the line climbs 0.1 kV over the burn, the breakdown's tail and an arc's
    // restrike fall back onto it (a pulse above the level before at all would withhold nine burns
    // of ten there). The rise is the line: where the threshold learned is low, a 2.5 kV restrike
    // stands over 0.8 of it in 4 burns of a hundred, over it in 1; a decaying step switched on
    // 0.42 ms after the spark 1.10 to 1.63 times it. Nearer the spark the level before reaches back
    // past it and a switch-on's rise falls under the threshold, the burn then read on the raised
    // line (a decaying step 0.38 ms after it, on one spark of a hundred; 0.35 ms, six; 0.25 ms,
    // all). The window opens at the spark. Before it pulses over the threshold stand up to the
    // spark where no switch-on was matched (6 to 470 us before it in the first table: a window
    // opening 0.3 ms before the spark withholds a burn of 8 cylinders at 3,000 rpm, 0.1 ms before
    // none); after it, short of a switch-on a pulse over the threshold in the burn's first 0.42 ms
    // stands 3.5 times it and more below the level before, bar a short burn's own end (that level
    // reaches back into the dwell, the line lies on the spark's side of it; an open lead, a plug
    // burning lower every other spark, a restrike and a clipped range alike). A decaying step
    // switched on 0.07 ms after the spark rises over the threshold 74 to 80 us after it on a third
    // of the sparks, and a window opening 0.1 ms after the spark gives those burns 16 % short (0.06
    // ms fails no row). The burn end's own rise peaks at the end as found, in every burn of the
    // physics tables; where the end is found 0.1 ms late on a switch-on's step riding the coil's
    // first swing (a decaying step 0.1 ms after the end of a 3 kHz ringing), the spark's own rise
    // stands 66 to 74 us before it, and given, such a burn reads 0.103 to 0.105 ms long (a window
    // 70 us short of the end fails it). In between stand only the rises of switch-ons shortly
    // before or after the end, 39 to 57 us before it as found, whose burns read right whether given
    // or withheld: no case reaches the end's margin, which fails no row from 0 to 63 us: 32 us is
    // the middle. Held by SecondaryPhysics.ASwitchOnInsideTheBurnHasARowEitherSideOfItsRise,
    // SecondaryPhysics.EverySparkAndItsMeasuresFromIdleToTopSpeed and
    // SecondaryPhysics.BurnMeasuresWhereTheNextSwitchOnFollowsTheBurn.
    entry.BurnSpoiled = 0;
    entry.BurnTimeWithheld = 0;
    w.BurnEndShift = 0;
    if (entry.BurnIdx >= 0) {
        const auto margin = std::llround(kBurnEndMargin * (w.W05 / 5e-4));
        const std::int64_t end = w.BurnEndList.Pos[static_cast<std::size_t>(entry.BurnIdx)];
        for (std::int64_t j = std::max<std::int64_t>(w.ChargeCursor, entry.ChargeIdx + 1);
             j < static_cast<std::int64_t>(cl.Size()); ++j) {
            const auto Jx = static_cast<std::size_t>(j);
            const std::int64_t v = cl.Pos[Jx];
            if (v >= end - margin) break;
            if (v <= u) continue;
            if (cl.F[Jx] > w.TD && cl.X[Jx] > w.TD) {
                entry.BurnSpoiled = 1;
                break;
            }
        }
    }

    // The burning line runs from where the breakdown has collapsed onto it to where the
    // pulse that ends the burn starts (the burn's end itself is found a little into that
    // pulse, 15 to 60 us on, or on the step of a switch-on riding the coil's first swing, up
    // to 90 us on). The spark went out there only if the level over the 0.2 ms after the end
    // has left the line for the resting level or beyond (the coil's first swing goes away
    // from the burn) and the line's last 0.2 ms lies on the line: a switch-on step inside
    // the burn taken for its end leaves the level after it on the burn's side (the spark
    // burns on, the step 0.4 to 0.9 of the burn voltage), and a switch-on step shortly before
    // the end raises the line's last stretch towards rest (the line alone drifts away from
    // it). Either withholds the burn's voltage and time. Held by
    // SecondaryPhysics.BurnMeasuresWhereTheNextSwitchOnFollowsTheBurn,
    // SecondaryPhysics.SparksTwoAndAHalfMillisecondsApart,
    // SecondaryPhysics.EachWithholdingRuleHasARowEitherSide and
    // SecondaryPhysics.AnOpenLeadsBurnVoltageIsItsBurningLine.
    const auto* neg = reinterpret_cast<const double*>(w.RawNeg.Data());
    const auto* pos = reinterpret_cast<const double*>(w.RawPos.Data());
    // X at absolute index i, and summed from a to b in its order, read straight from the
    // buffers.
    const auto at = [&](std::int64_t i) {
        return w.UseTwo ? SecSignalAt<true>(neg, pos, i - w.BaseIndex)
                        : SecSignalAt<false>(neg, pos, i - w.BaseIndex);
    };
    const auto sumOver = [&](std::int64_t a, std::int64_t b) {
        double sum = 0;
        const std::int64_t from = a - w.BaseIndex, to = b - w.BaseIndex;
        if (w.UseTwo)
            for (std::int64_t i = from; i < to; ++i) sum += SecSignalAt<true>(neg, pos, i);
        else
            for (std::int64_t i = from; i < to; ++i) sum += SecSignalAt<false>(neg, pos, i);
        return sum;
    };
    const auto meanOver = [&](std::int64_t a, std::int64_t b) {
        return sumOver(a, b) / static_cast<double>(b - a);
    };
    double line = 0, lineMedian = 0;
    bool lineKnown = false;
    // Only over samples still held (a caller may have moved the release limit on); the
    // detection that found the end has read a millisecond past it.
    if (entry.BurnIdx >= 0 && u - w.BaseIndex >= w.KeptBase) {
        const auto B = static_cast<std::size_t>(entry.BurnIdx);
        const std::int64_t end = w.BurnEndList.Pos[B];
        const std::int64_t start = std::min(end, w.BurnEndList.Start[B]);
        if (end > u) {
            // The line starts where the breakdown has collapsed onto it: past the spike's
            // top (a range that clips it holds it level), where the level first moves away
            // from rest again. A flash-over of 30 kV before a 0.1 ms burn is a third of the
            // mean from the spark and would be most of the line's (an open lead); before a
            // burn of a millisecond or two it is 2 %.
            // lineSums[k] holds the burn's first k samples from the spark, summed in order.
            std::vector<double>& lineSums = w.LineSums;
            lineSums.resize(static_cast<std::size_t>(end - u) + 1);
            lineSums[0] = 0;
            {
                double sum = 0;
                const std::int64_t a = u - w.BaseIndex;
                for (std::int64_t i = a; i < end - w.BaseIndex; ++i) {
                    sum +=
                        w.UseTwo ? SecSignalAt<true>(neg, pos, i) : SecSignalAt<false>(neg, pos, i);
                    lineSums[static_cast<std::size_t>(i - a) + 1] = sum;
                }
            }
            const auto lineSum = [&](std::int64_t a, std::int64_t b) {
                return lineSums[static_cast<std::size_t>(b - u)] -
                       lineSums[static_cast<std::size_t>(a - u)];
            };
            const double toRest = lineSums.back() < 0 ? 1.0 : -1.0;
            std::int64_t from = u;
            while (from + 1 < end && (at(from + 1) - at(from)) * toRest <= 0) ++from;
            while (from + 1 < end && (at(from + 1) - at(from)) * toRest >= 0) ++from;
            // Noise stops either run early on a rounded top (the lead's gap flashing over at
            // the coil's peak) or on a slow collapse: the line starts at the first sample no
            // further from rest than the middle of the first 0.1 ms on by more than
            // kLineStartShare of it (a burn lasts that long at least).
            // A median over [a, b) read at most kLineMedianReads times, evenly spread: a
            // millisecond's burn at 1 MS/s read whole for each spark costs the analysis at
            // speed half its pace.
            std::vector<double>& scratch = w.EdgeSizes;
            const auto median = [&](std::int64_t a, std::int64_t b, auto value) {
                scratch.clear();
                const std::int64_t step = std::max<std::int64_t>(1, (b - a) / kLineMedianReads);
                for (std::int64_t i = a; i < b; i += step) scratch.push_back(value(i));
                return MedianOf(scratch);
            };
            const std::int64_t W01 = std::max<std::int64_t>(1, w.W05 / 5);
            if (end - from > 2) {
                const double middle = median(from, std::min(end, from + W01), at);
                const double band = kLineStartShare * std::fabs(middle);
                while (from + 1 < end && (at(from) - middle) * toRest < -band) ++from;
            }
            // The line ends at the last sample before the end beyond the level from the
            // collapse to the end (which the pulse's samples pull towards rest), but not
            // before the start of the run that ends the burn: that run begins where the
            // pulse does, or, on a burn shorter than the spike feature's half window (the
            // flash-over still in its mean), on the breakdown's collapse. A switch-on step
            // raising the line's end is left to the line.
            const double level = lineSum(from, end) / static_cast<double>(end - from);
            std::int64_t to = end;
            while (to > std::max(from, start) && (at(to - 1) - level) * toRest >= 0) --to;
            // The spark goes out where the coil's current swings the lead away from rest
            // beyond the line (much of an open lead's energy is left): three means over
            // kEdgeSpan in a row standing beyond the line's middle by kLineEndShare of it and
            // by kLineEndNoise times the spread the line's own noise gives such a mean, within
            // the line's last 0.2 ms (a burst of noise earlier in a long burn is no end). An
            // arc's restrike falls back onto the line within two.
            const auto S = std::max<std::int64_t>(2, std::llround(kEdgeSpan * (w.W05 / 5e-4)));
            const std::int64_t limit = end + w.W02 - w.BaseIndex <= w.WritePos
                                           ? end + static_cast<std::int64_t>(w.W02)
                                           : end;
            double meanNoise = 0;  // the spread the line's noise gives a mean over S
            if (to - from > 2 * S && from + 4 * S <= limit) {
                const double middle = median(from, to, at);
                // Read from differences of means over S taken up to 2S apart along the line (the
                // noise limited to the input's band still ties means next to each other), about
                // their median (the line's own slope), a burst or a restrike's spike leaving the
                // median as it is: a normal difference's median size is 0.954 of its means'
                // spread. Neighbouring samples' differences read it the noise's own way only
                // where that is white: limited to 100 kHz at 2 MS/s they differ by less than a
                // code where a mean over S spreads nearly as the noise does. Read again without
                // the means standing off the middle by kLineEndShare of it and three times the
                // first reading (the noise's own means 0.3 % of the time): an open lead's swing,
                // a third of a short burn's line, read it up to twice as large.
                const std::int64_t apart = std::min(2 * S, to - from - S - 1);
                const std::int64_t last = to - apart - S + 1;
                const std::int64_t step =
                    std::max<std::int64_t>(1, (last - from) / kLineMedianReads);
                const auto meanAt = [&](std::int64_t i) {
                    return lineSum(i, i + S) / static_cast<double>(S);
                };
                double off = 0;  // the farthest a mean read stands off the middle
                const auto spreadOf = [&](double on) {
                    scratch.clear();
                    for (std::int64_t i = from; i < last; i += step) {
                        const double a = meanAt(i), b = meanAt(i + apart);
                        const double da = std::fabs(a - middle), db = std::fabs(b - middle);
                        off = std::max({off, da, db});
                        if (da <= on && db <= on) scratch.push_back(a - b);
                    }
                    if (scratch.empty()) return 0.0;
                    const double slope = MedianOf(scratch);
                    for (double& x : scratch) x = std::fabs(x - slope);
                    return MedianOf(scratch) / 0.954;
                };
                const double whole = spreadOf(std::numeric_limits<double>::infinity());
                const double on = std::max(kLineEndShare * std::fabs(middle), 3 * whole);
                // Where no mean stands off by that much the second reading is the first.
                meanNoise = off > on ? spreadOf(on) : whole;
                if (meanNoise == 0) meanNoise = whole;
                const double beyond =
                    std::max(kLineEndShare * std::fabs(middle), kLineEndNoise * meanNoise);
                // Sums over the line's last 0.2 ms on: sums[k] holds the first k samples.
                const std::int64_t first =
                    std::max(from + S, to - static_cast<std::int64_t>(w.W02));
                // Summed in a local, as the line's sums are: a push_back of the last sum plus
                // the sample would store the sum and read it back on every sample.
                std::vector<double>& sums = w.EdgeSums;
                sums.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, limit - first)) + 1);
                sums[0] = 0;
                {
                    double sum = 0;
                    const std::int64_t a = first - w.BaseIndex;
                    for (std::int64_t i = a; i < limit - w.BaseIndex; ++i) {
                        sum += w.UseTwo ? SecSignalAt<true>(neg, pos, i)
                                        : SecSignalAt<false>(neg, pos, i);
                        sums[static_cast<std::size_t>(i - a) + 1] = sum;
                    }
                }
                const auto far = [&](std::int64_t i) {
                    const auto k = static_cast<std::size_t>(i - first);
                    return ((sums[k + static_cast<std::size_t>(S)] - sums[k]) /
                                static_cast<double>(S) -
                            middle) *
                               toRest <
                           -beyond;
                };
                for (std::int64_t i = first; i < to && i + 3 * S <= limit; ++i) {
                    if (far(i) && far(i + S) && far(i + 2 * S)) {
                        to = i;
                        break;
                    }
                }
            }
            if (to > from) {
                line = lineSum(from, to) / static_cast<double>(to - from);
                const std::int64_t reads = std::min(
                    kLineLevelReads, std::max<std::int64_t>(1, (to - from) / kLineMedianReads));
                lineMedian = median(from, to - reads + 1, [&](std::int64_t i) {
                    return lineSum(i, i + reads) / static_cast<double>(reads);
                });
                lineKnown = true;
                const std::int64_t W = w.W02;
                const std::int64_t lastFrom = std::max(from, to - W);
                if (line != 0) {
                    // Towards rest, in shares of the burn voltage.
                    const double away = 1 / -line;
                    // The samples after the end are loaded (the detection reads W1 past a
                    // run's close); were they not, the level after would go unread.
                    const bool afterHeld = end + W - w.BaseIndex <= w.WritePos;
                    const double last = lineSum(lastFrom, to) / static_cast<double>(to - lastFrom);
                    const double left =
                        afterHeld ? (meanOver(end, end + W) - line) * away : kBurnLeftShare;
                    if ((last - line) * away > kBurnLastRise) {
                        entry.BurnSpoiled = 1;
                    } else if (left < kBurnLeftShare) {
                        // The spark burned on past the end as found (kBurnOnShare): the line
                        // read up to there is the burn's, its time is not.
                        if (left >= kBurnOnLeft &&
                            (meanOver(end, end + 2 * S) - line) * away < kBurnOnShare)
                            entry.BurnTimeWithheld = 1;
                        else
                            entry.BurnSpoiled = 1;
                    }
                    // Gone out before the end as found by more than kBurnTimeShare of the
                    // burn, less what the time reads long at its start: the breakdown's top (where
                    // the spark starts) lies after the spark's place as found where the coil
                    // climbs slowly to it (an open lead).
                    std::int64_t top = u;
                    for (std::int64_t i = u + 1; i < from; ++i)
                        if (at(i) * toRest <= at(top) * toRest) top = i;
                    const std::int64_t inside =
                        end - std::llround(kBurnTimeShare * static_cast<double>(end - u)) +
                        (top - u);
                    // The level one span past the line's end has left the line for rest
                    // (kLineOutShare): the spark went out where the line ends.
                    const bool outAtLine =
                        !entry.BurnSpoiled && !entry.BurnTimeWithheld && afterHeld &&
                        to + S <= end &&
                        (meanOver(to + S, to + 2 * S) - line) * away >= kLineOutShare;
                    if (!entry.BurnSpoiled && !entry.BurnTimeWithheld && inside >= from) {
                        const double noise = kGoneOutNoise * meanNoise * std::fabs(away);
                        const double atEnd = (meanOver(end - S, end) - line) * away;
                        if ((to <= inside && (atEnd < kEndPastRest || !outAtLine) &&
                             (meanOver(inside, inside + S) - line) * away >
                                 std::max(kGoneOutShare, noise)) ||
                            atEnd < std::max(kEndAtRest, noise))
                            entry.BurnTimeWithheld = 2;
                    }
                    // Gone out: the voltage is read up to where two means over kEdgeSpan in a
                    // row stand beyond the line's middle by kGoneLineShare of it and by
                    // kLineEndNoise times the spread its noise gives such a mean (the coil's
                    // swing too short or too shallow for the line's end).
                    if (entry.BurnTimeWithheld == 2 && to - from > 2 * S) {
                        const double middle = median(from, to, at);
                        const double beyond =
                            std::max(kGoneLineShare * std::fabs(middle), kLineEndNoise * meanNoise);
                        const auto far = [&](std::int64_t i) {
                            return (lineSum(i, i + S) / static_cast<double>(S) - middle) * toRest <
                                   -beyond;
                        };
                        std::int64_t cut = to;
                        for (std::int64_t i = std::max(from + S, to - W); i + 2 * S <= to; ++i) {
                            if (far(i) && far(i + S)) {
                                cut = i;
                                break;
                            }
                        }
                        if (cut - from > 2 * S && cut < to) {
                            const std::int64_t reads = std::min(
                                kLineLevelReads,
                                std::max<std::int64_t>(1, (cut - from) / kLineMedianReads));
                            lineMedian = median(from, cut - reads + 1, [&](std::int64_t i) {
                                return lineSum(i, i + reads) / static_cast<double>(reads);
                            });
                        }
                    }
                    // The end is found some way into the pulse that ends the burn (on a 3 kHz
                    // ring up to 90 us on): where the mean from the line's end to it stands
                    // kBurnGoneShare nearer rest than the line, or the level just past the line's
                    // end has left it, the spark went out where the line ends.
                    if (!entry.BurnSpoiled && !entry.BurnTimeWithheld && to + S <= end &&
                        (outAtLine ||
                         (lineSum(to, end) / static_cast<double>(end - to) - line) * away >=
                             kBurnGoneShare)) {
                        w.BurnEndShift = end - to;
                    }
                }
            } else {
                // No line before the end found: no burn ended there.
                entry.BurnSpoiled = 1;
            }
        }
    }

    // The burn voltage: the burning line's median (kLineLevelReads). Where an open lead's spark
    // goes out and the coil's current swings the lead on beyond the line by less than
    // kLineEndShare (a 3 kHz ring dying as it swings) or for less than three means (10 kHz), the
    // line holds the swing up to where it comes back through the line's level, 20 to 65 us of a
    // 0.1 to 0.3 ms burn: over 180 random such records the line's mean
    // read up to 6.7 % deep (45 of 5,740 burns beyond 5 %), its median 4.96 % at most. Held by
    // SecondaryPhysics.AnOpenLeadsBurnVoltageIsItsBurningLine (its rows of a swing too small
    // for the line's end).
    if (entry.StepIdx >= 0 && lineKnown) {
        double mean = lineMedian;
        const auto S = static_cast<std::size_t>(entry.StepIdx);
        const TStepList& st = w.StepList;
        // The step's level after is the resting level only where it was taken before
        // the next spark could begin (its switch-on a millisecond before it at the
        // latest); on a shorter interval it lies on the next spark's burn. Held by the
        // physics tables (SecondaryPhysics.*): a window 2.1 ms shorter takes the next
        // burn for the rest on sparks 2.5 ms apart (burn voltages near 0). A longer one
        // fails no row: a level resting after the burn as before it corrects nothing.
        const bool restAfter = st.Pos[S] + w.SpikeGap + w.ChargeGap <= u + J;
        if (restAfter && mean * 10 < sl.F[K] && !std::isnan(st.After[S]) &&
            st.After[S] < st.Before[S] && mean - st.After[S] > 2 * (st.After[S] - st.Before[S]))
            mean -= st.After[S];
        if (w.BurnVolt.size() <= S) w.BurnVolt.resize(st.Size(), 0.0);
        w.BurnVolt[S] = mean;
    }
}

}  // namespace vx
