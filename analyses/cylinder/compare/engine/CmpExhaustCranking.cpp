// The exhaust-pulse and cranking-ripple detectors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/cylinder/compare/engine/CmpScan.h"

namespace vx {

const char* const kCmpNoDataText =
    "Не удалось выполнить анализ.\r\nНедостаточно данных для выполнения анализа.";
const char* const kCmpNoStarterStartText =
    "Не удалось обнаружить момент запуска стартера.\r\n"
    "Последовательность действий должна быть следующей:\r\n- запустить запись\r\n"
    "- запустить стартер на 3-10 сек\r\n- остановить запись.";
const char* const kCmpNoStarterStopText =
    "Не удалось обнаружить момент остановки стартера.\r\n"
    "Последовательность действий должна быть следующей:\r\n- запустить запись\r\n"
    "- запустить стартер на 3-10 сек\r\n- остановить запись.";
const char* const kCmpNoRippleText =
    "Не удалось найти характерные пульсации напряжения АКБ.\r\nВозможно, ток потребления "
    "стартером слишком мал,\r\nлибо компрессия всех цилиндров слишком низкая.\r\nПожалуйста, "
    "убедитесь в исправности АКБ, стартера\r\nили измерьте компрессию манометром.";

namespace {

double MeanAbs(const CmpRun& run) {
    return CmpSumAbs(run) / static_cast<double>(run.Count());
}

}  // namespace

void DetectExhaustPulses(CmpRun& run) {
    if (!CmpBegin(run)) return;
    const std::int64_t n = run.Count();
    const std::int64_t T = CmpRound(0.15 * run.Rate);
    const std::int64_t P = T / run.N;
    if (T <= 0 || P <= 0) return;
    const double m = MeanAbs(run);
    const auto quietValue = [lo = -0.2 * m, hi = 0.2 * m](double v) { return v > lo && v < hi; };

    std::int64_t q = 0;
    for (std::int64_t from = 0; from < std::min(n, T); from += kCmpPollStride) {
        const std::int64_t to = std::min({n, T, from + kCmpPollStride});
        const CmpSamples x = run.Samples(from, to);
        for (std::int64_t i = from; i < to; ++i) q += quietValue(x[i]) ? 1 : 0;
    }
    const std::int64_t on = CmpRound(0.5 * static_cast<double>(T));
    const std::int64_t off = CmpRound(0.75 * static_cast<double>(T));
    const std::int64_t M = std::max<std::int64_t>(CmpRound(0.015 * run.Rate), 1);
    const std::int64_t H = std::max<std::int64_t>(CmpRound(0.007 * run.Rate), 1);
    if (n <= M) return;

    const std::size_t N = static_cast<std::size_t>(run.N);
    const double fM = static_cast<double>(M);
    const std::int64_t half = M / 2;
    double sum = 0;  // of x over the M samples up to i
    {
        const CmpSamples x = run.Samples(1, M + 1);
        for (std::int64_t j = 1; j <= M; ++j) sum += x[j];
    }
    const double perM = 1 / fM;
    double previous = sum * perM;
    bool active = false;
    std::int64_t falling = 0, rising = 0, minAt = 0, maxAt = 0;
    double minValue = 0, maxValue = 0;
    std::vector<double>& ev = run.Events;
    CmpScanEnd end = CmpScanEnd::Done;
    for (std::int64_t block = M, last = n; block < last && end == CmpScanEnd::Done;
         block += kCmpPollStride) {
        if (!run.Poll(block)) {
            end = CmpScanEnd::Cancelled;
            break;
        }
        const std::int64_t blockEnd = std::min(last, block + kCmpPollStride);
        const CmpSamples x = run.Samples(block - M, blockEnd);
        for (std::int64_t i = block; i < blockEnd; ++i) {
            if (i > M) sum += x[i] - x[i - M];
            const double a = sum * perM;
            if (i > T) q = quietValue(a) ? std::min(q + 1, T) : std::max<std::int64_t>(q - 1, 0);
            if (!active) {
                active = q < on;
            } else if (q > off) {
                {
                    end = CmpScanEnd::Stopped;  // the engine has stopped
                    break;
                }
            }
            const bool down = a < previous;
            previous = a;
            if (!active) continue;
            if (down) {
                if (falling++ == 0 || a < minValue) {
                    minValue = a;
                    minAt = i;
                }
                if (falling == H + 1) {
                    if (rising > H) {
                        ev.push_back(static_cast<double>(maxAt - half));
                        ev.push_back(maxValue);
                    }
                    rising = 0;
                }
                continue;
            }
            if (rising++ == 0 || a > maxValue) {
                maxValue = a;
                maxAt = i;
            }
            if (rising == H + 1) {
                if (falling > H) {
                    const double at = static_cast<double>(minAt - half);
                    const std::size_t size = ev.size();
                    if (size >= 4) {
                        const double d = at - ev[size - 4];
                        if (d < static_cast<double>(P / 2) || d > 2.0 * static_cast<double>(P)) {
                            end = CmpScanEnd::Stopped;
                            break;
                        }
                    }
                    if (size >= 4 * N) {
                        const double d = at - ev[size - 4 * N];
                        if (d < 0.7 * static_cast<double>(T) || d > 1.2 * static_cast<double>(T)) {
                            end = CmpScanEnd::Stopped;
                            break;
                        }
                    }
                    ev.push_back(at);
                    ev.push_back(minValue);
                }
                falling = 0;
            }
            continue;
        }
    }
    if (end == CmpScanEnd::Cancelled) return;
    if (ev.size() < 4 * (N + 1)) return CmpFail(run);
    MakeCmpCycles(run, kCmpExhaustWidth, 0);
}

namespace {

struct Extreme {
    std::int64_t At = 0;
    double Value = 0;
};

}  // namespace

namespace {

// The starter's start (the largest fall between two adjacent windows of V samples) and
// stop (the largest rise more than S after the start), over samples [from, to): a function
// of its own, without calls, so that its sums stay in registers.
// A starter's start is a fall of the mean above this, its stop a rise above this (V): R I
// of a small engine's starter (about 100 A) on a strong battery (5 mOhm) is 0.5 V, and after a
// long crank the battery rests some tenths lower than before it, so its stop rises less.
// CompareCrankingShare.EachNumberOfTheRippleHasARowEitherSide holds them (falls of 0.52 and
// 0.48 V; rises of 0.32 and 0.28 V).
constexpr double kStarterFall = 0.5, kStarterRise = 0.3;
// How alike the ripple must be to itself a compression or a cycle later (a correlation): a
// record without compression whose extremes are the load's wander is far below it, an engine
// with equal compressions near 1. The same test holds it between 0.45 (two weak cylinders in
// turn with the starter slowing by 21 %: the text) and 0.55 (slowing by 18 %: a chart).
constexpr double kCmpRippleLikeness = 0.5;

struct StarterSearch {
    double Before = 0, After = 0;  // sums of the windows up to and after the sample
    double LargestFall = kStarterFall, LargestRise = kStarterRise;
    std::int64_t Start = -1, Stop = -1;
    // The start's run has ended and another starter run began: no later rise is its stop.
    bool Closed = false;
    // The deepest run with its stop seen before a deeper start replaced it: a deeper run
    // that the record's end cuts off has no stop, and this whole one is analysed instead.
    std::int64_t WholeStart = -1, WholeStop = -1;
    double WholeFall = 0, WholeRise = 0;
};

// The deepest starter run's start and its own stop: a larger fall starts the stop's search
// afresh, and a new starter run (a fall past the threshold after the stop) ends it.
StarterSearch SearchStarter(const CmpSamples x, std::int64_t from, std::int64_t to, std::int64_t V,
                            std::int64_t S, double perV, StarterSearch s) {
    double before = s.Before, after = s.After, fallMax = s.LargestFall, riseMax = s.LargestRise;
    std::int64_t start = s.Start, stop = s.Stop;
    bool closed = s.Closed;
    std::int64_t wholeStart = s.WholeStart, wholeStop = s.WholeStop;
    double wholeFall = s.WholeFall, wholeRise = s.WholeRise;
    for (std::int64_t j = from; j < to; ++j) {
        if (j > V) {
            before += x[j] - x[j - V];
            after += x[j + V] - x[j];
        }
        const double fall = (before - after) * perV;
        if (fall > fallMax) {
            if (stop >= 0) {
                wholeStart = start;
                wholeStop = stop;
                wholeFall = fallMax;
                wholeRise = riseMax;
            }
            fallMax = fall;
            start = j;
            stop = -1;
            riseMax = kStarterRise;
            closed = false;
        } else if (stop >= 0 && fall > kStarterFall) {
            closed = true;
        }
        if (!closed && start >= 0 && j - start > S && -fall > riseMax) {
            riseMax = -fall;
            stop = j;
        }
    }
    return {before, after,      fallMax,   riseMax,   start,    stop,
            closed, wholeStart, wholeStop, wholeFall, wholeRise};
}

// The ripple's extremes on a moving mean of w samples with hysteresis h: a valley or a
// peak counts once the mean has moved the other way for more than r samples. The state
// between blocks of samples; a function of its own, without calls, so that the state stays
// in registers (an extreme is written through a pointer into room made beforehand).
struct RippleScan {
    double Sum = 0;
    int Direction = 0;  // +1 rising, -1 falling, 0 unset
    double Reference = 0;
    std::int64_t Falling = 0, Rising = 0, MinAt = 0, MaxAt = 0;
    double MinValue = 0, MaxValue = 0;
};

// Samples [i0, i1) of the scan that starts at from; out has room for (i1 - i0) / (r + 1) + 1
// extremes. Returns the end of those written.
// Not inlined: inside the caller, whose poll is a call, the state would live on the stack.
__attribute__((noinline)) Extreme* ScanRipple(const CmpSamples x, std::int64_t from,
                                              std::int64_t i0, std::int64_t i1, std::int64_t w,
                                              std::int64_t r, double h, double perW, RippleScan& st,
                                              Extreme* out) {
    double sum = st.Sum, reference = st.Reference, minValue = st.MinValue, maxValue = st.MaxValue;
    int direction = st.Direction;
    std::int64_t falling = st.Falling, rising = st.Rising, minAt = st.MinAt, maxAt = st.MaxAt;
    const std::int64_t half = w / 2;
    for (std::int64_t i = i0; i < i1; ++i) {
        if (i > from) sum += x[i] - x[i - w];
        const double a = sum * perW;
        if (direction == 0 || a > reference + h || a < reference - h) {
            direction = direction != 0 && a > reference ? 1 : -1;
            reference = a;
        }
        if (direction < 0) {
            if (falling++ == 0 || a < minValue) {
                minValue = a;
                minAt = i;
            }
            if (falling == r + 1) {
                if (rising > r) *out++ = {maxAt - half, maxValue};
                rising = 0;
            }
        } else {
            if (rising++ == 0 || a > maxValue) {
                maxValue = a;
                maxAt = i;
            }
            if (rising == r + 1) {
                if (falling > r) *out++ = {minAt - half, minValue};
                falling = 0;
            }
        }
    }
    st = {sum, direction, reference, falling, rising, minAt, maxAt, minValue, maxValue};
    return out;
}

// Whether the voltage ripples with the compressions: the extremes of a record without
// compression are its noise, spaced as chance has it. m: the voltage in means of w samples;
// less its mean over one compression interval c (the starter's slow sag and recovery), it
// is compared with itself one interval later (equal compressions) and one cycle later (one
// cylinder weaker or dead), each within 15 % (the cranking speed wanders, and a short
// compression interval with longer ones beside it makes the cycle longer than N of them).
// Either lag decides: a ripple with weak cylinders in turn is like itself only a cycle later,
// that of a starter slowing steadily only a compression later. The spread is held from below
// by two weak cylinders in turn whose cycle lies 11 % past N compression intervals (a spread
// of 0.05 gives the text, 0.10 not yet) and from above by the same at 25 % (0.25 gives a
// chart, 0.20 not yet): CompareCrankingShare.EachNumberOfTheRippleHasARowEitherSide.
bool RipplesWithTheCompressions(const std::vector<double>& m, std::int64_t N, std::int64_t w,
                                double c) {
    const auto n = static_cast<std::int64_t>(m.size());
    const std::int64_t L = CmpRound(c / static_cast<double>(w));
    const std::int64_t cycle = L * N;
    const std::int64_t half = L / 2;
    if (L < 2 || n < 4 * L) return true;  // too few means to tell a ripple by
    std::vector<double> y;                // the ripple, from block half on
    double sum = 0;
    for (std::int64_t k = 0; k < L; ++k) sum += m[k];
    for (std::int64_t k = half; k + L - half < n; ++k) {
        y.push_back(m[k] - sum / static_cast<double>(L));
        sum += m[k + L - half] - m[k - half];
    }
    const auto ny = static_cast<std::int64_t>(y.size());
    // The best likeness at about this lag; NaN when the stretch holds too little to compare
    // with itself that much later.
    const auto best = [&](std::int64_t lag) {
        double r = -1;
        const std::int64_t spread = CmpRound(0.15 * static_cast<double>(lag));
        if (ny < 2 * (lag + spread)) return std::numeric_limits<double>::quiet_NaN();
        for (std::int64_t d = lag - spread; d <= lag + spread; ++d) {
            if (d <= 0 || d >= ny) continue;
            double xy = 0, xx = 0, yy = 0;
            for (std::int64_t k = 0; k + d < ny; ++k) {
                xy += y[k] * y[k + d];
                xx += y[k] * y[k];
                yy += y[k + d] * y[k + d];
            }
            if (xx > 0 && yy > 0) r = std::max(r, xy / std::sqrt(xx * yy));
        }
        return r;
    };
    const double slot = best(L), whole = best(cycle);
    if (std::isnan(slot) && std::isnan(whole)) return true;  // nothing to tell it by
    return slot >= kCmpRippleLikeness || whole >= kCmpRippleLikeness;
}

// While cranking the battery gives V = E - R I: the starter's fall is R times the starter's
// mean current and the ripple R times its swing, so ripple / fall is the current's swing per
// stroke against its mean, whatever the battery. Friction and pumping alone swing it by up to
// about a fifth (an engine with every plug out, logged coarsely, reads 0.19; the table's
// engines without compression read at most 0.22); compressing cylinders swing it by more
// (that engine with its plugs in reads 0.53; 3 to 8 cylinders at 150 - 350 rpm, overlapping
// pulses on 6 and 8, read 0.34 and up, a weak battery 0.32). Below this share in every
// cylinder the ripple is friction, not compression: the middle of that gap.
// CompareCrankingShare.TheShareOfTheFallDecidesBetweenAChartAndTheText holds it (swings of
// 0.29 and 0.27 of the mean current in every cylinder, read 0.278 and 0.259).
constexpr double kCmpCompressionShare = 0.27;
constexpr int kCmpShareBins = 8;  // phases per compression interval in the cycle's average

// The deepest cylinder's ripple (V): the voltage in means of w samples from sample `from`,
// averaged over the detector's cycles at kCmpShareBins phases per compression (each cycle
// stretched between its valleys, so that the cranking speed's wander does not smear it), then
// per cylinder the rise and fall within half a compression interval either side of its valley.
// Noise and the load's random wander average out over the cycles; a ripple that repeats with
// the strokes stays.
double DeepestCylinderRipple(const CmpRun& run, const std::vector<double>& m, std::int64_t from,
                             std::int64_t w) {
    const int N = run.N, bins = N * kCmpShareBins;
    const auto last = static_cast<double>(m.size()) - 1;
    if (last < 0) return 0;
    std::vector<double> sum(static_cast<std::size_t>(bins), 0);
    std::vector<int> count(static_cast<std::size_t>(bins), 0);
    const double fw = static_cast<double>(w), centre = static_cast<double>(from) + (fw - 1) / 2;
    for (std::size_t k = 0; k < run.CycleStart.size() && k < run.CycleLength.size(); ++k) {
        for (int p = 0; p < bins; ++p) {
            const double at = run.CycleStart[k] + run.CycleLength[k] * p / bins;
            const double u = (at - centre) / fw;
            if (!(u >= 0 && u <= last)) continue;
            const auto k0 = static_cast<std::size_t>(u);
            const double f = u - static_cast<double>(k0);
            const double v = k0 + 1 < m.size() ? m[k0] + (m[k0 + 1] - m[k0]) * f : m[k0];
            sum[static_cast<std::size_t>(p)] += v;
            ++count[static_cast<std::size_t>(p)];
        }
    }
    double deepest = 0;
    for (int s = 0; s < N; ++s) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int q = -kCmpShareBins / 2; q <= kCmpShareBins / 2; ++q) {
            const auto p = static_cast<std::size_t>((s * kCmpShareBins + q + bins) % bins);
            if (count[p] == 0) continue;
            const double v = sum[p] / count[p];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (hi > lo) deepest = std::max(deepest, hi - lo);
    }
    return deepest;
}

// The battery's mean over the detector's whole cycles (V), from the means of w samples that
// begin at sample `from`: whole cycles, so that the ripple adds nothing to it.
double CrankingMean(const CmpRun& run, const std::vector<double>& m, std::int64_t from,
                    std::int64_t w) {
    if (run.CycleStart.empty() || run.CycleLength.size() < run.CycleStart.size()) return 0;
    const double begin = run.CycleStart.front();
    const double end = run.CycleStart.back() + run.CycleLength[run.CycleStart.size() - 1];
    const double fw = static_cast<double>(w);
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t k = 0; k < m.size(); ++k) {
        const double first = static_cast<double>(from) + static_cast<double>(k) * fw;
        if (first < begin || first + fw > end) continue;
        sum += m[k];
        ++count;
    }
    return count > 0 ? sum / static_cast<double>(count) : 0;
}

}  // namespace

void DetectCrankingRipple(CmpRun& run) {
    if (!CmpBegin(run)) {
        run.FailureText = kCmpNoDataText;
        return;
    }
    const std::int64_t n = run.Count();
    const double rate = run.Rate;
    const std::int64_t S = CmpRound(0.4 * rate);
    const std::int64_t Q = S / run.N;
    const std::int64_t V = std::max<std::int64_t>(CmpRound(0.3 * rate), 1);
    if (static_cast<double>(n) < 0.75 * rate || Q <= 0 || n < 2 * V + 1) {
        run.FailureText = kCmpNoDataText;
        return;
    }

    // Starter start and stop from two adjacent windows of V samples around each j.
    const double fV = static_cast<double>(V);
    double before = 0, after = 0;
    for (std::int64_t from = 1; from <= 2 * V; from += kCmpPollStride) {
        const std::int64_t to = std::min(2 * V + 1, from + kCmpPollStride);
        const CmpSamples x = run.Samples(from, to);
        for (std::int64_t j = from; j < to; ++j) (j <= V ? before : after) += x[j];
    }
    const double perV = 1 / fV;
    StarterSearch found;
    found.Before = before;
    found.After = after;
    for (std::int64_t block = V, last = n - V; block < last; block += kCmpPollStride) {
        if (!run.Poll(block)) return;
        const std::int64_t blockEnd = std::min(last, block + kCmpPollStride);
        found =
            SearchStarter(run.Samples(block - V, blockEnd + V), block, blockEnd, V, S, perV, found);
    }
    if (found.Stop < 0 && found.WholeStop >= 0) {
        found.Start = found.WholeStart;
        found.Stop = found.WholeStop;
        found.LargestFall = found.WholeFall;
        found.LargestRise = found.WholeRise;
    }
    const double largestFall = found.LargestFall, largestRise = found.LargestRise;
    const std::int64_t start = found.Start, stop = found.Stop;
    if (start < 0) {
        run.FailureText = kCmpNoStarterStartText;
        return;
    }
    if (stop < 0) {
        run.FailureText = kCmpNoStarterStopText;
        return;
    }
    const std::int64_t from = start + 2 * S, to = stop - Q;
    if (to - S < from) {
        run.FailureText = kCmpNoDataText;
        return;
    }

    // The ripple's extremes on a moving mean with hysteresis.
    const std::int64_t w = std::max<std::int64_t>(CmpRound(static_cast<double>(Q) / 2.5), 1);
    const std::int64_t r = std::max<std::int64_t>(CmpRound(static_cast<double>(w) / 2.5), 1);
    const double h = std::max((largestFall + largestRise) / 100, 0.025);
    const double perW = 1 / static_cast<double>(w);
    RippleScan scan;
    {
        const CmpSamples x = run.Samples(from - w + 1, from + 1);
        for (std::int64_t j = from - w + 1; j <= from; ++j) scan.Sum += x[j];
    }
    std::vector<Extreme> extremes;
    // Means of b samples, about a tenth of a compression, for the ripple's likeness to itself.
    const std::int64_t b = std::max<std::int64_t>(Q / 10, 1);
    std::vector<double> means;
    double meanSum = 0;
    std::int64_t meanCount = 0;
    CmpScanEnd end = CmpScanEnd::Done;
    for (std::int64_t block = from, last = to; block < last && end == CmpScanEnd::Done;
         block += kCmpPollStride) {
        if (!run.Poll(block)) {
            end = CmpScanEnd::Cancelled;
            break;
        }
        const std::int64_t blockEnd = std::min(last, block + kCmpPollStride);
        // An extreme needs more than r samples of its own after the one before it.
        const std::size_t had = extremes.size();
        extremes.resize(had + static_cast<std::size_t>((blockEnd - block) / (r + 1) + 1));
        const CmpSamples x = run.Samples(block - w, blockEnd);
        Extreme* const e =
            ScanRipple(x, from, block, blockEnd, w, r, h, perW, scan, extremes.data() + had);
        extremes.resize(static_cast<std::size_t>(e - extremes.data()));
        // Each mean summed in a loop of its own: with the push inside the loop the sum lived
        // in memory, and its store and load on every sample cost more than the ripple scan.
        for (std::int64_t j = block; j < blockEnd;) {
            const std::int64_t upTo = std::min(blockEnd, j + (b - meanCount));
            double sum = meanSum;
            for (std::int64_t k = j; k < upTo; ++k) sum += x[k];
            meanSum = sum;
            meanCount += upTo - j;
            j = upTo;
            if (meanCount == b) {
                means.push_back(meanSum / static_cast<double>(b));
                meanSum = 0;
                meanCount = 0;
            }
        }
    }
    if (end == CmpScanEnd::Cancelled) return;
    if (extremes.size() < 2) {
        run.FailureText = kCmpNoRippleText;
        return;
    }

    // Valleys are every second extreme; their spacing gives the compression interval.
    const std::size_t first = extremes[0].Value <= extremes[1].Value ? 0 : 1;
    double u = static_cast<double>(S);
    bool any = false;
    for (std::size_t k = first + 2; k < extremes.size(); k += 2) {
        const double d = static_cast<double>(extremes[k].At - extremes[k - 2].At);
        if (d > 0 && d <= u) {
            u = d;
            any = true;
        }
    }
    double sumNear = 0;
    int near = 0;
    for (std::size_t k = first + 2; k < extremes.size() && any; k += 2) {
        const double d = static_cast<double>(extremes[k].At - extremes[k - 2].At);
        if (std::fabs(u - d) / u < 0.2) {
            sumNear += d;
            ++near;
        }
    }
    const double fQ = static_cast<double>(Q);
    if (!any || near == 0 || u < 0.6 * fQ || u > 2 * fQ) {
        run.FailureText = kCmpNoRippleText;
        return;
    }
    const double interval = sumNear / near;
    if (!RipplesWithTheCompressions(means, run.N, b, interval)) {
        run.FailureText = kCmpNoRippleText;
        return;
    }

    std::vector<double>& ev = run.Events;
    for (std::size_t k = first; k + 2 < extremes.size(); k += 2) {
        if (k == 0) continue;  // a first valley has no peak before it
        const double at = static_cast<double>(extremes[k].At);
        ev.push_back(at);
        ev.push_back(extremes[k - 1].Value - extremes[k].Value);
        const double next = static_cast<double>(extremes[k + 2].At);
        const std::int64_t missing = CmpRound((next - at) / interval) - 1;
        for (std::int64_t s = 1; s <= missing; ++s) {
            ev.push_back(at + static_cast<double>(s) * interval);
            ev.push_back(0);
        }
    }
    if (ev.size() < 2 * static_cast<std::size_t>(run.N) + 2) {
        CmpFail(run);
        run.FailureText = kCmpNoRippleText;
        return;
    }
    MakeCmpCycles(run, kCmpCrankingWidth, 0);
    // A ripple that repeats with the strokes but is too small a share of the starter's fall
    // in every cylinder is the friction of an engine without compression. The fall is the
    // starter's own R I: the battery at rest just before the start against its mean over the
    // cycles analysed. Not the largest fall of the 0.3 s means, which also holds a starter's
    // inrush (several times the cranking current for some tens of ms), nor the rise at the
    // stop, as after a long crank the battery rests lower than before it.
    double rest = 0;
    {
        const CmpSamples x = run.Samples(start - V + 1, start + 1);
        for (std::int64_t j = start - V + 1; j <= start; ++j) rest += x[j];
        rest /= fV;
    }
    const double fall = rest - CrankingMean(run, means, from, b);
    const double ripple = DeepestCylinderRipple(run, means, from, b);
    if (ripple < kCmpCompressionShare * fall) {
        CmpFail(run);
        run.FailureText = kCmpNoRippleText;
    }
}

}  // namespace vx
