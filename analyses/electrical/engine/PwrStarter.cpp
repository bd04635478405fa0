// The starter step: clamp polarity and zero, inrush, cranking start and end, the pull-in
// relay, battery and starter resistances, the starter's power circuits, breaks, closures
// and the cranking speed. Every window is a running sum moved by one sample per step, so a
// minute at 50 kHz costs a few passes over the samples.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "analyses/electrical/engine/PwrContext.h"
#include "analyses/electrical/engine/PwrSamples.h"
#include "analyses/electrical/engine/PwrWide.h"
#include "analyses/electrical/engine/PwrWindows.h"

namespace vx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

const char* const kNoPulse =
    "Не удалось найти ни одного импульса стартера. Возможно, недостаточно данных для "
    "выполнения анализа, либо не исправно втягивающее реле, либо плохой контакт соединений "
    "силовых проводов. Убедитесь в наличии типового сигнала с токовых клещей в окне "
    "осциллографа.";

// The least fall of the battery's voltage (V, from its rest) under a starter's inrush:
// 300 A on a strong 5-mOhm battery takes 1.5 V; glow plugs of 60 A on 8 to 10 mOhm take
// 0.5 to 0.6 V, and a battery at rest takes nothing beyond its noise of a few 5-mV codes.
// ElectricalPhysicsTest's ARecordWithoutAStarterPulseSaysSo and ElectricalStarterTest's
// InrushAwayFromTheStepIsAnErrorNotANumber hold it at 0.9 and 1.1 V.
constexpr double kStarterFall = 1.0;

// Sum of Sign x I over (a, b].
template <typename V>
double SignedSum(const TPwrContext& c, V I, std::int64_t a, std::int64_t b) {
    double s = 0;
    for (std::int64_t k = std::max<std::int64_t>(a + 1, 0); k <= b && k < c.N; ++k) s += I[k];
    return c.Sign * s;
}

template <typename V>
double USum(const TPwrContext& c, V U, std::int64_t a, std::int64_t b) {
    double s = 0;
    for (std::int64_t k = std::max<std::int64_t>(a + 1, 0); k <= b && k < c.N; ++k) s += U[k];
    return s;
}

// The terminal channels of a circuit: a channel equal to the current or the voltage
// channel is not a terminal.
int TerminalChannel(const TPwrContext& c, int ch) {
    return ch == c.ChI || ch == c.ChU ? -1 : ch;
}

template <typename V>
struct TStarterWork {
    V I, U;  // the samples
    std::int64_t W1, W5, W10, W25, W100, Half, OneSec;
    std::int64_t Pos = 0;  // the largest step of the 100-ms means
    double Peak1 = 0;
    std::int64_t PeakMid = 0;  // the middle of the largest 1-ms mean
    std::int64_t CrankEnd = 0;
    double Raw = kPwrNaN, Ib = kPwrNaN, Ub = kPwrNaN;
};

// Two doubles or two indices, one per lane: two neighbouring samples handled at once.
using TPair = double __attribute__((vector_size(16)));
using TPairIdx = std::int64_t __attribute__((vector_size(16)));

// Samples k and k + 1.
TPair LoadPair(const double* p, std::int64_t k) {
    TPair v;
    std::memcpy(&v, p + k, sizeof v);
    return v;
}
TPair LoadPair(TCodeView p, std::int64_t k) {
    return TPair{p[k], p[k + 1]};
}

// The bulk of step 1's scan over codes, four samples a round in the lanes of one AVX2
// vector: the same sums as the pair loop below (each pair's first step, then the pair's
// two steps added together, meet the running sum), so the same extremes to the last bit.
// Starts at k (the first sample of a pair), stops where fewer than two pairs are left
// before last and returns that k; before and after move on with it, and the lanes'
// extremes are merged into the pair loop's (least and greatest values are exact, and the
// earliest position wins among equal steps).
struct TPolarityLanes {
    double MinBefore[2], MaxBefore[2];
    double MinStep[2], NegMaxStep[2];
    std::int64_t MinPos[2], MaxPos[2];
};

#if defined(VX_PWR_AVX2)
__attribute__((target("avx2"))) std::int64_t PolarityWide(TCodeView I, std::int64_t W,
                                                          std::int64_t k, std::int64_t last,
                                                          double& before, double& after,
                                                          TPolarityLanes& out) {
    if (k + 2 >= last) return k;
    const __m256d negZero = _mm256_set1_pd(-0.0), inf = _mm256_set1_pd(kInf);
    __m256d bB = _mm256_set1_pd(before), bA = _mm256_set1_pd(after);
    __m256d minB = inf, maxB = _mm256_set1_pd(-kInf), minS = inf, negMaxS = inf;
    // A lane that finds no step keeps a position that loses every tie.
    __m256i minP = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::max()), maxP = minP;
    __m256i pos = _mm256_setr_epi64x(k, k + 1, k + 2, k + 3);
    const __m256i four = _mm256_set1_epi64x(4);
    for (; k + 2 < last; k += 4) {
        const __m256d x0 = PwrLoad4(I, k);
        const __m256d sB = PwrSums4(bB, _mm256_sub_pd(x0, PwrLoad4(I, k - W)));
        const __m256d sA = PwrSums4(bA, _mm256_sub_pd(PwrLoad4(I, k + W), x0));
        const __m256d step = _mm256_sub_pd(sA, _mm256_mul_pd(_mm256_set1_pd(2.0), sB));
        minB = _mm256_min_pd(sB, minB);
        maxB = _mm256_max_pd(sB, maxB);
        const __m256d lt = _mm256_cmp_pd(step, minS, _CMP_LT_OQ);
        minS = _mm256_blendv_pd(minS, step, lt);
        minP = _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(minP), _mm256_castsi256_pd(pos), lt));
        const __m256d neg = _mm256_xor_pd(step, negZero);
        const __m256d gt = _mm256_cmp_pd(neg, negMaxS, _CMP_LT_OQ);
        negMaxS = _mm256_blendv_pd(negMaxS, neg, gt);
        maxP = _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(maxP), _mm256_castsi256_pd(pos), gt));
        pos = _mm256_add_epi64(pos, four);
    }
    before = _mm256_cvtsd_f64(bB);
    after = _mm256_cvtsd_f64(bA);
    alignas(32) double mnB[4], mxB[4], mnS[4], nmS[4];
    alignas(32) std::int64_t mnP[4], mxP[4];
    _mm256_store_pd(mnB, minB);
    _mm256_store_pd(mxB, maxB);
    _mm256_store_pd(mnS, minS);
    _mm256_store_pd(nmS, negMaxS);
    _mm256_store_si256(reinterpret_cast<__m256i*>(mnP), minP);
    _mm256_store_si256(reinterpret_cast<__m256i*>(mxP), maxP);
    for (int i = 0; i < 4; ++i) {
        const int l = i & 1;
        out.MinBefore[l] = std::min(out.MinBefore[l], mnB[i]);
        out.MaxBefore[l] = std::max(out.MaxBefore[l], mxB[i]);
        TPwrLeast a{out.MinStep[l], out.MinPos[l]}, b{out.NegMaxStep[l], out.MaxPos[l]};
        a.Merge({mnS[i], mnP[i]});
        b.Merge({nmS[i], mxP[i]});
        out.MinStep[l] = a.Value;
        out.MinPos[l] = a.At;
        out.NegMaxStep[l] = b.Value;
        out.MaxPos[l] = b.At;
    }
    return k;
}
#endif

// Pulses whose step comes above this share of the greatest are starts. Glow plugs come to
// about a quarter of a starter's step, and a starter that follows another is within 0.9 to
// 1.5 times its size (a weaker battery, a colder or warmer engine): the line lies between.
// ElectricalStarterTest's TheFirstStartThatRunsTheEngineIsAnalysed holds it at 0.45 and 0.55.
constexpr double kStartShare = 0.5;

// A start of a record that holds several: the first position of its run of steps above
// kStartShare of the greatest, and its own greatest step.
struct TStartRun {
    std::int64_t First = 0, Pos = 0;
    double Step = 0;
};

// The engine runs after a start when the battery's half-second mean comes above the
// charging's own level (U0 + 0.2 V, at most 13 V) between the start and end.
template <typename V>
bool EngineRuns(const TPwrContext& c, V U, std::int64_t from, std::int64_t end) {
    const std::int64_t H = PwrWindow(c.Rate, 0.5);
    if (H < 1 || from + H > end) return false;
    const double level = std::min(c.U0 + 0.2, 13.0) * static_cast<double>(H);
    double s = 0;
    for (std::int64_t k = from; k < from + H; ++k) s += U[k];
    for (std::int64_t k = from + H;; ++k) {  // s: the window [k - H, k)
        if (s > level) return true;
        if (k >= end) return false;
        s += U[k] - U[k - H];
    }
}

// A record that holds more than one start is analysed on the one it was made for: the
// first whole start (a second of record after it) after which the engine runs; where none
// ran it, the greatest as in a record of one start. Its step position and its own largest 100-ms
// mean replace the record's; a record of one start keeps them as they are. best: the greatest step,
// sign x (after - 2 x before).
template <typename V>
void ChooseStart(TPwrContext& c, TStarterWork<V>& w, double best) {
    const std::int64_t W = w.W100, last = c.N - W - 1;
    const double sg = c.Sign, level = kStartShare * best;
    const V I = w.I;
    // The steps are looked at on every d-th sample, 200 a window: a start's run above the
    // level spans half a window and more, and 200 samples give a window's mean to a few
    // amperes of a starter's hundreds. The position taken is then found sample by sample.
    const std::int64_t d = std::max<std::int64_t>(1, W / 200), n = W / d;
    const double scale = sg * static_cast<double>(W) / static_cast<double>(n);
    // before: the samples v, v - d, ..., v - (n - 1) d; after: v + d, ..., v + n d.
    double before = 0, after = 0;
    for (std::int64_t j = 0; j < n; ++j) {
        before += I[W - j * d];
        after += I[W + (j + 1) * d];
    }
    std::vector<TStartRun> starts;
    bool in = false;
    for (std::int64_t v = W; v + n * d < c.N; v += d) {
        if (v > W) {
            before += I[v] - I[v - n * d];
            after += I[v + n * d] - I[v];
        }
        const double step = scale * (after - 2 * before);
        if (step <= level) {
            in = false;
        } else if (!in) {
            in = true;
            starts.push_back({v, v, step});
        } else if (step > starts.back().Step) {
            starts.back().Pos = v;
            starts.back().Step = step;
        }
    }
    if (starts.size() < 2) return;
    std::size_t chosen = starts.size();
    auto endOf = [&](std::size_t i) { return i + 1 < starts.size() ? starts[i + 1].First : c.N; };
    for (std::size_t i = 0; i < starts.size() && starts[i].Pos + w.OneSec < c.N; ++i) {
        if (EngineRuns(c, w.U, starts[i].Pos, endOf(i))) {
            chosen = i;
            break;
        }
    }
    if (chosen == starts.size()) return;  // no start ran the engine: the greatest is rated
    const std::int64_t first = starts[chosen].First, end = endOf(chosen);
    // The greatest step's own position where it is this start's (the same to the last bit),
    // else the first greatest step of its run, sample by sample.
    if (w.Pos < first - d || w.Pos >= end) {
        const std::int64_t a = std::max(W, first - d), b = std::min(last, end - 1);
        double bs = SignedSum(c, I, a - W, a), as = SignedSum(c, I, a, a + W);
        double top = -kInf;
        for (std::int64_t v = a; v <= b; ++v) {
            if (v > a) {
                bs += sg * (I[v] - I[v - W]);
                as += sg * (I[v + W] - I[v]);
            }
            if (as - 2 * bs > top) {
                top = as - 2 * bs;
                w.Pos = v;
            }
        }
    }
    double s = SignedSum(c, I, first - W, first), peak = s;
    for (std::int64_t v = first + 1; v < end; ++v) {
        s += sg * (I[v] - I[v - W]);
        peak = std::max(peak, s);
    }
    c.Mean100 = peak / static_cast<double>(W);
}

// Step 1: polarity, the largest 100-ms mean and the step position. False when the record
// is too short to hold two 100-ms windows.
//
// The before and after sums move as RunWindows moves them (two steps added together,
// then the middle sum as sum + first step), two samples per round with the pair in the
// two lanes of a vector; each lane keeps its own extremes, merged at the end (least and
// greatest values are exact, and the earliest position wins among equal steps), so the
// result is the one-sample-at-a-time scan's.
template <typename V>
bool FindPolarity(TPwrContext& c, TStarterWork<V>& w) {
    const std::int64_t W = w.W100;
    if (W < 1 || c.N - W - 1 < W) return false;
    const V I = w.I;
    double before = 0, after = 0;
    for (std::int64_t k = 1; k <= W; ++k) before += I[k];
    for (std::int64_t k = W + 1; k <= 2 * W; ++k) after += I[k];
    const std::int64_t first = W, last = c.N - W - 1;
    TPair minBefore{kInf, kInf}, maxBefore{-kInf, -kInf};
    TPair minStep{kInf, kInf}, negMaxStep{kInf, kInf};  // the greatest step as the least negation
    TPairIdx minPos{W, W}, maxPos{W, W};
    // One sample into lane 1 (the first and the last when the pairs leave one over).
    auto one = [&](std::int64_t v) {
        const double step = after - 2 * before;
        minBefore[1] = std::min(minBefore[1], before);
        maxBefore[1] = std::max(maxBefore[1], before);
        if (step < minStep[1]) {
            minStep[1] = step;
            minPos[1] = v;
        }
        if (-step < negMaxStep[1]) {
            negMaxStep[1] = -step;
            maxPos[1] = v;
        }
    };
    one(first);
    std::int64_t k = first + 1;
#if defined(VX_PWR_AVX2)
    if constexpr (std::is_same_v<V, TCodeView>) {
        if (PwrHasAvx2()) {
            TPolarityLanes l{{minBefore[0], minBefore[1]}, {maxBefore[0], maxBefore[1]},
                             {minStep[0], minStep[1]},     {negMaxStep[0], negMaxStep[1]},
                             {minPos[0], minPos[1]},       {maxPos[0], maxPos[1]}};
            k = PolarityWide(I, W, k, last, before, after, l);
            minBefore = TPair{l.MinBefore[0], l.MinBefore[1]};
            maxBefore = TPair{l.MaxBefore[0], l.MaxBefore[1]};
            minStep = TPair{l.MinStep[0], l.MinStep[1]};
            negMaxStep = TPair{l.NegMaxStep[0], l.NegMaxStep[1]};
            minPos = TPairIdx{l.MinPos[0], l.MinPos[1]};
            maxPos = TPairIdx{l.MaxPos[0], l.MaxPos[1]};
        }
    }
#endif
    const TPair negZero{-0.0, -0.0};  // x + -0 is x, for every x
    TPairIdx pos{k, k + 1};
    for (; k < last; k += 2, pos += 2) {
        // Steps of samples k and k + 1 in the lanes; then (first, first + second), and
        // (sum + first, sum + (first + second)): the middle sum and the next sum.
        const TPair dB = LoadPair(I, k) - LoadPair(I, k - W);
        const TPair dA = LoadPair(I, k + W) - LoadPair(I, k);
        const TPair pB = TPair{dB[0], dB[0]} + TPair{negZero[0], dB[1]};
        const TPair pA = TPair{dA[0], dA[0]} + TPair{negZero[0], dA[1]};
        const TPair sB = TPair{before, before} + pB;
        const TPair sA = TPair{after, after} + pA;
        before = sB[1];
        after = sA[1];
        const TPair step = sA - 2 * sB;
        minBefore = sB < minBefore ? sB : minBefore;
        maxBefore = maxBefore < sB ? sB : maxBefore;
        const TPairIdx lt = step < minStep;
        minStep = lt ? step : minStep;
        minPos = lt ? pos : minPos;
        const TPairIdx gt = -step < negMaxStep;
        negMaxStep = gt ? -step : negMaxStep;
        maxPos = gt ? pos : maxPos;
    }
    if (k == last) {
        before += I[k] - I[k - W];
        after += I[k + W] - I[k];
        one(k);
    }
    TPwrLeast least{minStep[0], minPos[0]}, negGreatest{negMaxStep[0], maxPos[0]};
    least.Merge({minStep[1], minPos[1]});
    negGreatest.Merge({negMaxStep[1], maxPos[1]});
    const double lo = std::min(minBefore[0], minBefore[1]);
    const double hi = std::max(maxBefore[0], maxBefore[1]);
    double peak = 0;
    double best = 0;
    if (std::abs(lo) > std::abs(hi)) {
        c.Sign = -1;
        peak = std::abs(lo);
        best = -least.Value;
        w.Pos = least.At;
    } else {
        c.Sign = 1;
        peak = hi;
        best = -negGreatest.Value;
        w.Pos = negGreatest.At;
    }
    c.Mean100 = peak / static_cast<double>(W);
    ChooseStart(c, w, best);
    return true;
}

// Step 2: the largest 1-ms mean near the step.
template <typename V>
void FindInrushPeak(TPwrContext& c, TStarterWork<V>& w) {
    const std::int64_t first = std::max(w.Pos - w.W100 + w.W1, w.W1 - 1);
    const std::int64_t last = std::min(w.Pos + w.W100 - 1, c.N - 1);
    double s = SignedSum(c, w.I, first - w.W1, first);
    double best = -kInf;
    std::int64_t pos2 = first;
    const double sg = c.Sign;
    for (std::int64_t k = first; k <= last; ++k) {
        if (k > first) s += sg * (w.I[k] - w.I[k - w.W1]);
        if (s > best) {
            best = s;
            pos2 = k;
        }
    }
    w.Peak1 = best / static_cast<double>(w.W1);
    w.PeakMid = pos2 - w.W1 / 2;
    c.CrankCandidate = w.Pos;
    if (w.Peak1 > 3 * c.Mean100) c.CrankCandidate = pos2 - w.W1 / 2;
    c.Distorted = w.Peak1 > 5 * c.Mean100;
    if (c.Distorted)
        AddPwrMessage(c,
                      "Импульсы тока стартера значительно искажены, возможно, не плотно сомкнуты "
                      "токовые клещи. Параметры АКБ и стартера будут рассчитаны не точно.",
                      false);
}

// Step 3: the clamp's zero from the first second.
template <typename V>
void FindClampZero(TPwrContext& c, const TStarterWork<V>& w) {
    double kept = 0;
    c.ClampZero = c.Sign * RobustMeanOf(w.I, 0, std::min(c.N - 1, w.OneSec), kept,
                                        std::max(5.0, 0.02 * w.Peak1));
    if (kept < 0.25)
        AddPwrMessage(c,
                      "Слишком большие пульсации тока в начале записи. Не возможно выполнить "
                      "точную авто коррекцию нуля токовых клещей.",
                      false);
    if (std::abs(c.ClampZero) > 20) {
        char text[320];
        std::snprintf(text, sizeof text,
                      "Слишком большое смещение нуля токовых клещей %d A. Значения токов возможно "
                      "будут рассчитаны не точно. Пожалуйста, выполните коррекцию нуля токовых "
                      "клещей.",
                      static_cast<int>(std::nearbyint(c.ClampZero)));
        AddPwrMessage(c, text, false);
    }
}

// The lowest 1-ms mean of the battery's voltage over the record.
template <typename V>
double LowestMillisecond(const TPwrContext& c, const TStarterWork<V>& w) {
    const std::int64_t W = w.W1;
    if (W < 1 || W > c.N) return kPwrNaN;
    double s = 0;
    for (std::int64_t k = 0; k < W; ++k) s += w.U[k];
    double least = s;
    for (std::int64_t k = W; k < c.N; ++k) {
        s += w.U[k] - w.U[k - W];
        least = std::min(least, s);
    }
    return least / static_cast<double>(W);
}

// Samples of the inrush's crest about a position: those above 0.95 of its peak within
// 3 ms, their count and the battery's mean voltage under them.
struct TCrest {
    std::int64_t Count = 0;
    double U = kPwrNaN;
};
template <typename V>
TCrest CrestAbout(const TPwrContext& c, const TStarterWork<V>& w, std::int64_t at) {
    TCrest r;
    double su = 0;
    const double level = 0.95 * w.Peak1;
    for (std::int64_t k = std::max<std::int64_t>(at - 3 * w.W1, 0);
         k <= std::min(at + 3 * w.W1, c.N - 1); ++k)
        if (c.Sign * w.I[k] > level) {
            ++r.Count;
            su += w.U[k];
        }
    if (r.Count > 0) r.U = su / static_cast<double>(r.Count);
    return r;
}

// Steps 4 and 5: the inrush current and voltage, the circuit drops. False on the error.
//
// The inrush is measured within 3 ms of the step. An armature's inductance slows its rise
// (about 3 ms to the peak at 40 uH, 10 ms at 150 uH), and 3 ms about the step then hold
// none of its crest: it is measured within 3 ms of its largest 1-ms mean instead, where the
// battery's voltage falls there as under a starter (a spike that leaves it at rest is none).
template <typename V>
bool MeasureInrush(TPwrContext& c, const TStarterWork<V>& w) {
    std::int64_t at = w.Pos;
    if (CrestAbout(c, w, w.Pos).Count == 0) {
        const TCrest peak = CrestAbout(c, w, w.PeakMid);
        if (c.U0 - peak.U >= kStarterFall) at = w.PeakMid;
    }
    const std::int64_t a = std::max<std::int64_t>(at - 3 * w.W1, 0);
    const std::int64_t b = std::min(at + 3 * w.W1, c.N - 1);
    const TPwrPair t = UnpackPwrPair(c, a, b + 1, TerminalChannel(c, c.ChStarterMinus),
                                     TerminalChannel(c, c.ChStarterPlus));
    const bool hasMinus = t.HasMinus, hasPlus = t.HasPlus;
    const TPwrChannel &minus = t.Minus, &plus = t.Plus;
    std::int64_t count = 0, flat = 0;
    double sx = 0, su = 0, sm = 0, sp = 0;
    const double level = 0.95 * w.Peak1;
    for (std::int64_t k = a; k <= b; ++k) {
        const double x = c.Sign * w.I[k];
        if (x > level) {
            ++count;
            sx += x;
            su += w.U[k];
            if (hasMinus) sm += minus.At(k);
            if (hasPlus) sp += plus.At(k);
        }
        if (std::abs(x - w.Peak1) <= 1.0) ++flat;
    }
    // With no sample above the level the means are not numbers, and the inrush counts as
    // too small rather than slipping past the test.
    const double n = static_cast<double>(count);
    c.Iinr = count > 0 ? sx / n - c.ClampZero : kPwrNaN;
    c.Uinr = count > 0 ? su / n : kPwrNaN;
    if (hasMinus && count > 0) {
        c.DropMinusStarter = std::max(0.0, sm / n);
        c.RMinusStarter = c.DropMinusStarter / c.Iinr;
    }
    if (hasPlus && count > 0) {
        c.DropPlusStarter = std::max(0.0, c.Uinr - sp / n);
        c.RPlusStarter = c.DropPlusStarter / c.Iinr;
    }
    if (!(c.Iinr >= 70)) {
        // A starter's inrush pulls the battery down by volts, whatever the clamp reads: a
        // record whose battery stays within kStarterFall of its rest holds no start.
        if (!(c.U0 - LowestMillisecond(c, w) >= kStarterFall)) {
            AddPwrMessage(c, kNoPulse, true);
            return false;
        }
        AddPwrMessage(c,
                      "Слишком маленькая амплитуда пускового тока. Возможно, неисправны токовые "
                      "клещи, либо выбран не верный диапазон измерения токовых клещей.",
                      true);
        return false;
    }
    if (c.Iinr < 150)
        AddPwrMessage(c,
                      "Маленькая амплитуда пускового тока. Возможно, неисправны токовые клещи, "
                      "либо выбран не верный диапазон измерения токовых клещей.",
                      false);
    c.Clipped = static_cast<double>(flat) > 0.8 * n;
    if (c.Clipped)
        AddPwrMessage(c,
                      "Импульсы тока стартера ограничены сверху, возможно выбран слишком "
                      "чувствительный диапазон измерения токовых клещей, либо слишком маленький "
                      "входной диапазон аналогового канала, к которому подключены токовые клещи. "
                      "Параметры АКБ и стартера будут рассчитаны не точно.",
                      false);
    return true;
}

// Step 6: the cranking start and end. False on the error.
template <typename V>
bool FindCranking(TPwrContext& c, TStarterWork<V>& w) {
    if (c.CrankCandidate + w.OneSec >= c.N) {
        AddPwrMessage(c, kNoPulse, true);
        return false;
    }
    c.CrankStart = c.CrankCandidate;
    AddPwrMark(c, "Ss", c.CrankStart);
    const double sg = c.Sign;
    const V I = w.I;
    const double W = static_cast<double>(w.W100);
    const double low = 0.3 * c.Mean100 * W, high = 0.35 * c.Mean100 * W;
    double s = SignedSum(c, w.I, c.CrankStart - 1, c.CrankStart + w.W100 - 1);
    bool inPulse = true;
    std::int64_t b = -1;
    for (std::int64_t r = c.CrankStart + w.W100; r < c.N; ++r) {
        s += sg * (I[r] - I[r - w.W100]);
        if (inPulse) {
            if (s < low) {
                inPulse = false;
                b = r - w.W100;
            }
        } else if (s > high) {
            inPulse = true;
        } else if (r - b > w.Half) {
            break;
        }
    }
    if (b > 0 && b + w.W100 + w.OneSec < c.N) {
        const std::int64_t first = std::max(b, std::max(w.W100, w.W10));
        const std::int64_t last = b + w.OneSec;
        if (first <= last) {
            double b10 = SignedSum(c, w.I, first - w.W10, first),
                   a10 = SignedSum(c, w.I, first, first + w.W10);
            double b100 = SignedSum(c, w.I, first - w.W100, first),
                   a100 = SignedSum(c, w.I, first, first + w.W100);
            double best = kInf;
            std::int64_t end = first;
            for (std::int64_t k = first; k <= last; ++k) {
                if (k > first) {
                    b10 += sg * (I[k] - I[k - w.W10]);
                    a10 += sg * (I[k + w.W10] - I[k]);
                    b100 += sg * (I[k] - I[k - w.W100]);
                    a100 += sg * (I[k + w.W100] - I[k]);
                }
                const double d = (a100 - b100) / W + (2 * a10 - b10) / static_cast<double>(w.W10);
                if (d < best) {
                    best = d;
                    end = k;
                }
            }
            w.CrankEnd = end;
            c.CrankLength = end - c.CrankStart;
        }
    }
    if (c.CrankLength == 0) {
        w.CrankEnd = c.CrankStart;
        AddPwrMessage(c,
                      "Не удалось найти окончание стартерной прокрутки. Возможно, недостаточно "
                      "данных либо неисправны токовые клещи.",
                      false);
    } else {
        AddPwrMark(c, "Se", w.CrankEnd);
    }
    return true;
}

// Step 7: the pull-in relay before the cranking.
template <typename V>
void FindRelay(TPwrContext& c, TStarterWork<V>& w) {
    const std::int64_t W5 = w.W5;
    const double rel = 0.5 * c.Mean100 * static_cast<double>(W5);
    const std::int64_t from = std::max<std::int64_t>(0, c.CrankStart - 50 * W5);
    const std::int64_t wEnd = c.CrankStart - W5;
    const double sg = c.Sign;
    const V I = w.I;
    std::int64_t v = -1;
    if (W5 >= 1 && from + W5 <= wEnd) {
        double before = SignedSum(c, w.I, from, from + W5);
        double after = SignedSum(c, w.I, from + W5, from + 2 * W5);
        double max = -kInf, half = -kInf;
        std::int64_t maxPos = -1;
        for (std::int64_t x = from + W5; x <= wEnd; ++x) {
            if (x > from + W5) {
                before += sg * (I[x] - I[x - W5]);
                after += sg * (I[x + W5] - I[x]);
            }
            const double a = after - before;
            if (a > max) {
                max = a;
                half = a / 2;
                maxPos = x;
            } else if (a < half) {
                v = maxPos;
            }
            if (x > c.CrankStart - 2 * W5 && after > rel) break;
        }
    }
    if (v >= 0 && wEnd - v > W5) {
        c.RelayStart = v;
        c.RelayLength = wEnd - v;
        w.Raw = c.Sign * RangeMeanOf(w.I, v, wEnd);
        c.RelayCurrent = w.Raw - c.ClampZero;
        if (10 * W5 < v) {
            w.Ib = c.Sign * RangeMeanOf(w.I, v - 10 * W5, v - 5 * W5) - c.ClampZero;
            w.Ub = RangeMeanOf(w.U, v - 10 * W5, v - 5 * W5);
            c.RelayCurrent -= w.Ib;
        }
        c.RelayCurrent = std::max(c.RelayCurrent, 0.0);
    }
    if (c.RelayCurrent < 3) {
        c.RelayStart = -1;
        c.RelayLength = 0;
        c.RelayCurrent = 0;
        w.Raw = kPwrNaN;
        AddPwrMessage(c,
                      "Не удалось найти и рассчитать параметры втягивающего реле. Возможно, ток "
                      "или длительность включения втягивающего реле слишком малы.",
                      false);
    } else {
        AddPwrMark(c, "Rs", c.RelayStart);
    }
}

// Step 8: the background before the cranking and the resistances.
template <typename V>
void FindResistances(TPwrContext& c, TStarterWork<V>& w) {
    double corr = 0;
    if (std::isnan(w.Ib)) {
        std::int64_t a = 0, b = 0;
        if (c.RelayStart < 0) {
            a = c.CrankStart - PwrWindow(static_cast<double>(w.W100), 0.75);
            b = c.CrankStart - PwrWindow(static_cast<double>(w.W100), 0.5);
        } else {
            a = std::min(c.RelayStart, c.CrankStart - 7 * w.W5);
            b = c.CrankStart - 2 * w.W5;
        }
        a = std::max<std::int64_t>(a, 0);
        if (b > a) {
            w.Ib = c.Sign * RangeMeanOf(w.I, a, b) - c.ClampZero;
            w.Ub = RangeMeanOf(w.U, a, b);
        }
    } else {
        corr = 0.75 * c.RelayCurrent + w.Ib;
    }
    const double dI = c.Iinr - w.Ib;
    const double dU = w.Ub - c.Uinr;
    c.Iinr -= corr;
    c.StarterR = c.Uinr / c.Iinr;
    c.BatteryR = dU / dI;
}

// Step 9: interruptions of the cranking current.
template <typename V>
void FindBreaks(TPwrContext& c, const TStarterWork<V>& w) {
    const std::int64_t W1 = w.W1;
    if (c.CrankLength <= 2 * W1) return;
    double lowLevel = 0, highLevel = 0, stepLevel = 0;
    const double W = static_cast<double>(W1);
    if (!std::isnan(w.Raw)) {
        lowLevel = w.Raw + c.RelayCurrent;
        highLevel = (w.Raw + 3 * c.RelayCurrent) * W;
        stepLevel = -c.RelayCurrent * W;
    } else {
        lowLevel = w.Ib + c.ClampZero + 0.1 * c.Iinr;
        highLevel = (w.Ib + c.ClampZero + 0.3 * c.Iinr) * W;
        stepLevel = -0.05 * c.Iinr * W;
    }
    const std::int64_t first = std::max(c.CrankStart, W1);
    const std::int64_t last = w.CrankEnd - W1 - 1;
    if (first > last) return;
    const double sg = c.Sign;
    const V I = w.I;
    const V U = w.U;
    double bI = SignedSum(c, w.I, first - W1, first), fI = SignedSum(c, w.I, first, first + W1);
    double bU = USum(c, w.U, first - W1, first), fU = USum(c, w.U, first, first + W1);
    bool inBreak = false;
    double minStep = kInf, rise = kInf, storedDU = 0, storedB = 0, minI = kInf;
    std::int64_t minPos = 0, lowCount = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> found;  // position, low count
    for (std::int64_t k = first; k <= last; ++k) {
        if (k > first) {
            bI += sg * (I[k] - I[k - W1]);
            fI += sg * (I[k + W1] - I[k]);
            bU += U[k] - U[k - W1];
            fU += U[k + W1] - U[k];
        }
        const double dI = fI - bI, dU = fU - bU;
        if (dI < stepLevel) {
            if (!inBreak) {
                inBreak = true;
                minI = kInf;
                lowCount = 0;
            }
            if (dI < minStep) {
                minStep = dI;
                storedDU = dU;
                storedB = bI;
                rise = -0.25 * dI;
            }
        }
        if (dI > rise) {
            if (inBreak) {
                inBreak = false;
                if (minI < lowLevel && storedB > highLevel &&
                    -minStep * c.BatteryR * 0.5 < storedDU)
                    found.push_back({minPos, lowCount});
            }
            minStep = rise = kInf;
        } else if (inBreak) {
            const double x = sg * I[k];
            if (x < minI) {
                minI = x;
                minPos = k;
            }
            if (x < lowLevel) ++lowCount;
        }
    }
    c.Breaks = static_cast<std::int32_t>(found.size());
    if (found.empty()) return;
    std::int64_t longest = 0;
    double meanPos = 0;
    for (const auto& [pos, low] : found) {
        longest = std::max(longest, low);
        meanPos += static_cast<double>(pos);
    }
    meanPos /= static_cast<double>(found.size());
    if (static_cast<double>(longest) * c.Dt > 0.005)
        c.BreakKind = 0;
    else if (static_cast<double>(c.CrankStart) +
                 std::max(0.005 * c.Rate, 0.05 * static_cast<double>(c.CrankLength)) >=
             meanPos)
        c.BreakKind = 2;
    else
        c.BreakKind = 1;
}

// Step 10: sudden rises of the cranking current with a voltage dip.
template <typename V>
void FindClosures(TPwrContext& c, const TStarterWork<V>& w) {
    const std::int64_t W5 = w.W5;
    if (c.Breaks != 0 || c.CrankLength <= 2 * W5 + w.W100) return;
    const double riseLevel = 0.1 * c.Iinr * static_cast<double>(W5);
    const std::int64_t minLen = PwrWindow(c.Rate, 0.002);
    const std::int64_t first = std::max(c.CrankStart + w.W100, W5);
    const std::int64_t last = w.CrankEnd - W5 - 1;
    if (first > last) return;
    const double sg = c.Sign;
    const V I = w.I;
    const V U = w.U;
    double bI = SignedSum(c, w.I, first - W5, first), fI = SignedSum(c, w.I, first, first + W5);
    double bU = USum(c, w.U, first - W5, first), fU = USum(c, w.U, first, first + W5);
    bool in = false;
    double maxRise = -kInf, fall = -kInf, storedDU = 0;
    std::int64_t len = 0;
    for (std::int64_t k = first; k <= last; ++k) {
        if (k > first) {
            bI += sg * (I[k] - I[k - W5]);
            fI += sg * (I[k + W5] - I[k]);
            bU += U[k] - U[k - W5];
            fU += U[k + W5] - U[k];
        }
        const double dI = fI - bI, dU = fU - bU;
        if (dI > riseLevel) {
            if (!in) {
                in = true;
                len = 0;
            }
            if (dI > maxRise) {
                maxRise = dI;
                storedDU = dU;
                fall = -0.25 * dI;
            }
        }
        if (dI < fall) {
            if (in) {
                in = false;
                if (len > minLen && -storedDU > maxRise * c.BatteryR * 0.5) ++c.Closures;
            }
            maxRise = fall = -kInf;
        } else if (in) {
            ++len;
        }
    }
}

// Step 11: the mean cranking speed from the compression pulses of the current.
template <typename V>
void FindCrankSpeed(TPwrContext& c, const TStarterWork<V>& w) {
    if ((c.Breaks > 0 && c.BreakKind == 0) || c.Closures > 0 ||
        c.CrankLength <= 2 * (w.W100 + w.W25))
        return;
    const bool shortBreaks = c.Breaks > 0 && c.BreakKind == 1;
    const double lo = (shortBreaks ? 0.02 : 0.008) * c.Mean100;
    const double hi = (shortBreaks ? 0.04 : 0.016) * c.Mean100;
    const double W100 = static_cast<double>(w.W100), W25 = static_cast<double>(w.W25);
    const double minSum = 0.15 * c.Mean100 * W100 * 2;
    const std::int64_t minPeriod = PwrWindow(c.Rate, 0.3) / c.Cylinders;
    const std::int64_t maxPeriod = PwrWindow(c.Rate, 1.0909090909090908) / c.Cylinders;
    const std::int64_t first = c.CrankStart + w.W100;
    const std::int64_t last = w.CrankEnd - w.W100 - 1;
    if (first > last || first - w.W100 < 0) return;
    const double sg = c.Sign;
    const V I = w.I;
    double s200 = SignedSum(c, w.I, first - w.W100, first + w.W100);
    double s50 = SignedSum(c, w.I, first - w.W25, first + w.W25);
    bool armed = false, open = false;
    double peak = 0;
    std::int64_t peakPos = 0;
    std::vector<std::pair<double, std::int64_t>> pulses;
    for (std::int64_t k = first; k <= last; ++k) {
        if (k > first) {
            s200 += sg * (I[k + w.W100] - I[k - w.W100]);
            s50 += sg * (I[k + w.W25] - I[k - w.W25]);
        }
        if (s200 < minSum) continue;
        const double d = (s50 / W25 - s200 / W100) / 2;
        if (!armed) {
            armed = d < lo;
            continue;
        }
        if (d > hi) {
            if (!open || d > peak) {
                peak = d;
                peakPos = k;
            }
            open = true;
        } else if (d < lo && open) {
            pulses.push_back({peak, peakPos});
            open = false;
        }
    }
    if (open && peak > 2 * hi && w.CrankEnd - w.W100 - peakPos < maxPeriod)
        pulses.push_back({peak, peakPos});
    auto n = static_cast<std::int64_t>(pulses.size());
    std::int64_t firstPulse = 0;
    if (n > 2) {
        double avg = 0;
        for (std::int64_t i = 1; i <= n - 2; ++i) avg += pulses[static_cast<std::size_t>(i)].first;
        avg /= static_cast<double>(n - 2);
        if (pulses.front().first <= 0.25 * avg) firstPulse = 1;
        const double lastPeak = pulses[static_cast<std::size_t>(n - 1)].first;
        const double before = pulses[static_cast<std::size_t>(n - 2)].first;
        if (!(lastPeak > std::max(0.25 * avg, std::min(0.33 * avg, 0.5 * before)))) --n;
    }
    if (n - firstPulse < 2) return;
    double sum = 0;
    std::int64_t counted = 0;
    for (std::int64_t i = firstPulse; i + 1 < n; ++i) {
        const std::int64_t p = pulses[static_cast<std::size_t>(i + 1)].second -
                               pulses[static_cast<std::size_t>(i)].second;
        const double f1 = i < 2 ? 1.25 - 0.15 * static_cast<double>(i) : 1.0;
        const double f2 = n > 4 && i >= n - 3 ? 0.9 - 0.1 * static_cast<double>(i - n + 3) : 1.0;
        const auto top =
            static_cast<std::int64_t>(std::nearbyint(f2 * f1 * static_cast<double>(maxPeriod)));
        if (p >= minPeriod && p <= top) {
            sum += static_cast<double>(p);
            ++counted;
        }
    }
    if (counted == 0) return;
    const double mean = sum / static_cast<double>(counted);
    c.CrankRpm = 120 / (mean / c.Rate * c.Cylinders);
}

}  // namespace

namespace {

template <typename V>
void Starter(TPwrContext& c, V I, V U) {
    TStarterWork<V> w;
    w.I = I;
    w.U = U;
    w.W1 = PwrWindow(c.Rate, 0.001);
    w.W5 = PwrWindow(c.Rate, 0.005);
    w.W10 = PwrWindow(c.Rate, 0.01);
    w.W25 = PwrWindow(c.Rate, 0.025);
    w.W100 = PwrWindow(c.Rate, 0.1);
    w.Half = PwrWindow(c.Rate, 0.5);
    w.OneSec = PwrWindow(c.Rate, 1.0);
    if (w.W1 < 1 || !FindPolarity(c, w)) {
        AddPwrMessage(c, kNoPulse, true);
        return;
    }
    FindInrushPeak(c, w);
    FindClampZero(c, w);
    if (!MeasureInrush(c, w)) return;
    if (!FindCranking(c, w)) return;
    FindRelay(c, w);
    FindResistances(c, w);
    // A battery's voltage falls under the inrush, below its rest and below the background
    // just before it. A pulse that leaves it where it was or lifts it (a record without a
    // start, the probe on another channel) or that leaves no background before it (one
    // within the record's first 50 ms) gives no drop or resistance of this battery.
    if (!(c.BatteryR > 0 && c.Uinr < c.U0)) {
        AddPwrMessage(c, kNoPulse, true);
        return;
    }
    FindBreaks(c, w);
    FindClosures(c, w);
    FindCrankSpeed(c, w);
}

}  // namespace

void CalcStarter(TPwrContext& c) {
    WithPwrSamples(c, [&](auto I, auto U) { Starter(c, I, U); });
}

}  // namespace vx
