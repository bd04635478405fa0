// The exhaust-pulse and cranking-ripple detectors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

#include "analyses/common/SyncPulseScan.h"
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
// A starter's start is a fall of the mean above this, its stop a rise above this (V). A load
// switched on (a fan, heater plugs: 10 to 120 A on 5 to 30 mOhm, 0.05 to 3.6 V) falls as a
// starter does, and a starter with a plug out on a strong battery falls less (a 3-cylinder at
// 162 rpm on 5 mOhm: 0.23 V; a 5-cylinder at 171 rpm stops with a rise of 0.28 V): only the
// compressions' ripple tells them apart. So a smaller fall or rise is a starter's too where
// that ripple follows it (DetectCrankingRipple searches again without these lines), and the
// lines choose the text of a record without the ripple: above them a starter that turned no
// compression (the ripple's text), below them no starter start or stop.
// CompareCrankingShare.EachNumberOfTheRippleHasARowEitherSide holds them: a ripple-free fall of
// 0.52 V gives the ripple's text and one of 0.48 V the start's (0.47 or 0.53 fails it); after
// a ripple-free fall of 0.6 V a rise of 0.32 V the ripple's and one of 0.28 V the stop's (0.27
// or 0.33 fails it). A starter's falls of 0.48 and 0.52 V and rises of 0.28 and 0.32 V chart.
constexpr double kStarterFall = 0.5, kStarterRise = 0.3;
// A rise ends the starter's run, so that a later fall begins another run, only when it gives
// back at least this share of the start's fall: a weak battery's slow, deep ripple (a dead
// cylinder at 160 rpm on 12 mOhm, or any engine on 20 to 30 mOhm) moves the means of 0.3 s
// up by a tenth to a third of the fall within the crank, and down again by more than 0.5 V;
// a stop gives back most of it.
constexpr double kStarterStopShare = 0.5;
// ... and only when that later fall comes more than this (s) after the means last rose past
// kStarterRise: within the crank the slow ripple rises past it once a cycle and may give back
// more than half the fall each time (a plug out at 156 rpm on 30 mOhm swings the means by
// 0.9 V, a cycle every 0.77 s), so a fall after the largest rise can come any time later.
// Within it of the last rise the starter is taken to run on. The latest such fall within a
// crank, further than at the start, comes about 0.315 s after a rise (a 3-cylinder with a plug
// out at 174 rpm on 12 mOhm that does not polarise: a line at 0.31 s loses it,
// CompareCrankingPhysics.ADeadOrWeakCylinderIsTheLowestInItsOwnPlace; over 3 to 8 cylinders,
// each plug out, 150 to 350 rpm, 5 to 30 mOhm, every chart stands with a line at 0.34 s). A
// deeper starter run turned 1.5 s after a stop falls past kStarterFall about 0.965 s after the
// stop's rise, and a line at 0.97 s takes it for the same crank:
// CompareCranking.AWholeStarterRunWinsOverADeeperOneTheRecordCutsOff (from 1.1 s also
// CompareCrankingPhysics.AStopGivesBackHalfTheStartersFall). The line stands midway.
constexpr double kStarterRestart = 0.64;
// How alike the ripple must be to itself a compression or a cycle later (a correlation): a
// record without compression whose extremes are the load's wander is far below it, an engine
// with equal compressions near 1. Held from below by two weak cylinders in turn with the
// starter slowing by 24 % (0.43 at best: the text, CompareCrankingShare) and from above by a
// 6-cylinder of the cranking model with a plug out on 30 mOhm (a chart; 0.6 loses it).
constexpr double kCmpRippleLikeness = 0.5;

struct StarterSearch {
    double Before = 0, After = 0;  // sums of the windows up to and after the sample
    double LargestFall = kStarterFall, LargestRise = kStarterRise;
    std::int64_t Start = -1, Stop = -1;
    // The start's run has ended and another starter run began: no later rise is its stop.
    bool Closed = false;
    // The last sample since the start where the means rose past kStarterRise.
    std::int64_t LastRise = -1;
    // The deepest run with its stop seen before a deeper start replaced it: a deeper run
    // that the record's end cuts off has no stop, and this whole one is analysed instead.
    std::int64_t WholeStart = -1, WholeStop = -1;
    double WholeFall = 0, WholeRise = 0;
};

// The deepest starter run's start and its own stop: a larger fall starts the stop's search
// afresh, and a new starter run (a fall past the threshold, once a stop gave back half the
// start's fall, more than G after the means last rose past kStarterRise) ends it. Within G
// of that rise the crank goes on: a larger fall is its ripple, and a fall past the threshold
// takes back the stop found so far.
StarterSearch SearchStarter(const CmpSamples x, std::int64_t from, std::int64_t to, std::int64_t V,
                            std::int64_t S, std::int64_t G, double perV, double riseLine,
                            StarterSearch s) {
    double before = s.Before, after = s.After, fallMax = s.LargestFall, riseMax = s.LargestRise;
    std::int64_t start = s.Start, stop = s.Stop;
    bool closed = s.Closed;
    std::int64_t lastRise = s.LastRise;
    std::int64_t wholeStart = s.WholeStart, wholeStop = s.WholeStop;
    double wholeFall = s.WholeFall, wholeRise = s.WholeRise;
    for (std::int64_t j = from; j < to; ++j) {
        if (j > V) {
            before += x[j] - x[j - V];
            after += x[j + V] - x[j];
        }
        const double fall = (before - after) * perV;
        const bool cranking = start >= 0 && !closed && lastRise >= 0 && j - lastRise <= G;
        if (fall > fallMax && !cranking) {
            if (stop >= 0) {
                wholeStart = start;
                wholeStop = stop;
                wholeFall = fallMax;
                wholeRise = riseMax;
            }
            fallMax = fall;
            start = j;
            stop = -1;
            riseMax = riseLine;
            closed = false;
        } else if (stop >= 0 && j - lastRise > G && fall > kStarterFall &&
                   riseMax >= kStarterStopShare * fallMax) {
            closed = true;
        } else if (cranking && stop >= 0 && fall > kStarterFall) {
            stop = -1;
            riseMax = riseLine;
        }
        if (start >= 0 && -fall > kStarterRise) lastRise = j;
        if (!closed && start >= 0 && j - start > S && -fall > riseMax) {
            riseMax = -fall;
            stop = j;
        }
    }
    return {before, after,    fallMax,    riseMax,   start,     stop,
            closed, lastRise, wholeStart, wholeStop, wholeFall, wholeRise};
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

// How far from a compression's and a cycle's lag the ripple's likeness to itself is sought, as
// a share of the lag. The line stands midway between the nearest row that needs the search
// and the nearest that a wider one would chart: a V8 of the cranking model with two plugs out
// half the engine apart at 272 rpm finds its likeness only from 0.057 up (0.05: the
// no-ripple text; CompareCrankingPhysics.ADeadOrWeakCylinderIsTheLowestInItsOwnPlace), and
// two weak cylinders in turn with the starter slowing by 24 % keep the no-ripple text up to
// 0.45 (0.47: a chart; CompareCrankingShare.EachNumberOfTheRippleHasARowEitherSide).
constexpr double kCmpLagSpread = 0.26;

// Whether the voltage ripples with the compressions: the extremes of a record without
// compression are its noise, spaced as chance has it. m: the voltage in means of w samples;
// less its mean over one compression interval c (the starter's slow sag and recovery), it
// is compared with itself one interval later (equal compressions) and one cycle later (one
// cylinder weaker or dead), each within kCmpLagSpread (the cranking speed wanders, and a
// short compression interval with longer ones beside it makes the cycle longer than N of
// them). Either lag decides: a ripple with weak cylinders in turn is like itself only a cycle
// later, that of a starter slowing steadily only a compression later.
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
        const std::int64_t spread = CmpRound(kCmpLagSpread * static_cast<double>(lag));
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

// A valley counts towards the compression interval, and the grid walk takes it for a
// compression, when it is at least this share of the
// deep valleys' depth (the upper quartile of the depths, a compression's even beside dead
// cylinders, whose next compression reads deeper and whose gap holds the friction's bumps): a
// half compression reads about half, the friction's and valve springs' bumps between
// compressions up to about 0.37 of it. The line stands midway between the nearest of each on the
// cranking model (CompareCrankingPhysics.ADeadOrWeakCylinderIsTheLowestInItsOwnPlace): a
// 4-cylinder with a plug out at 153 rpm, whose dead cylinder's bump reads 0.37 (a line below it
// takes it for a compression, and the interval found is too short: the no-ripple text), and a
// 3-cylinder with two cylinders trapping 0.4 of the air, whose valleys read 0.43 (a line above it
// leaves the live compressions a cycle apart: the no-ripple text). On the grid a valley 0.45 of
// the deep ones' depth is its place's compression and one 0.35 deep none
// (CompareCrankingPhysics.AValleyWithinThreeTenthsOfTheGridIsItsPlacesCompression). Scratch
// values: 0.35 fails the 4-cylinder's row; 0.45 the 3-cylinder's, a V8 with two plugs out at
// 272 rpm and the grid's 0.45 row.
constexpr double kCmpStrongValley = 0.4;
// A strong valley stands for a compression when it lies within this share of the compression
// interval of where the grid puts the next one (the friction's bumps between two compressions
// lie half an interval off: the rings are fastest midway between TDCs). Held by
// CompareCrankingPhysics.AValleyWithinThreeTenthsOfTheGridIsItsPlacesCompression: a compression
// 0.28 of an interval late is its place's, one 0.32 late none (0.26 and 0.34 each fail a row).
constexpr double kCmpOnTheGrid = 0.3;
// Next to a missing compression (a dead cylinder's) the walk looks this share of the interval
// early for the next one: the crank speeds up through the dead stroke, most on a weak battery
// (a plug out on a V6 or V8 at 160 to 200 rpm on 30 mOhm brings the next compression up to
// 0.41 of an interval early), while the friction's bump of a dead cylinder lies half an
// interval off (two plugs out side by side on a 4-cylinder at 296 rpm: a look 0.52 early
// takes the second dead one's bump for its compression). The line stands midway.
constexpr double kCmpEarlyPastAMiss = 0.46;

// Each valley's depth: the peak before it less its value; NaN for a first valley.
std::vector<double> ValleyDepths(const std::vector<Extreme>& x, std::size_t first) {
    std::vector<double> depth;
    for (std::size_t k = first; k < x.size(); k += 2)
        depth.push_back(k == 0 ? std::numeric_limits<double>::quiet_NaN()
                               : x[k - 1].Value - x[k].Value);
    return depth;
}

// The deep valleys' depth: the upper quartile of the depths; NaN without any.
double DeepValley(const std::vector<double>& depth) {
    std::vector<double> sorted;
    for (const double d : depth)
        if (!std::isnan(d)) sorted.push_back(d);
    if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(0.75 * static_cast<double>(sorted.size() - 1))];
}

// Whether valley v may be a compression: at least kCmpStrongValley of the deep valleys' depth.
bool StrongValley(const std::vector<double>& depth, std::size_t v, double deep) {
    return !std::isnan(depth[v]) && depth[v] >= kCmpStrongValley * deep;
}

// The times (samples) of the strong valleys, in turn.
std::vector<double> StrongValleyTimes(const std::vector<Extreme>& x, std::size_t first,
                                      const std::vector<double>& depth, double deep) {
    std::vector<double> at;
    for (std::size_t v = 0; v < depth.size(); ++v)
        if (StrongValley(depth, v, deep)) at.push_back(static_cast<double>(x[first + 2 * v].At));
    return at;
}

// The spacings of times in turn.
std::vector<double> SpacingsOf(const std::vector<double>& at) {
    std::vector<double> gap;
    for (std::size_t k = 1; k < at.size(); ++k) gap.push_back(at[k] - at[k - 1]);
    return gap;
}

// A starter on a weak battery may crawl the crank over its first compressions before it runs
// (a V6 with a plug out on 30 mOhm: about 50 rpm for up to 1.2 s past its start, the battery
// near its stall voltage at each compression): the stretch may begin with such a crawl's
// valleys, each 1.91 to 3.08 times the median spacing of the strong valleys in turn before
// the next valley, a strong one (the crank barely turns: no friction's bump shows between),
// and a grid walked over them fills the crawl with missing compressions out of step with the
// rest. The stretch starts at the first valley whose next valley is not strong or lies no more
// than kCmpCrawlSpacing or at least kCmpCrawlSlowest times that median after it. On the
// cranking model (3 to 8 cylinders, one or two plugs out, healthy, worn, weak, diesels, every
// plug out, 150 to 350 rpm, 5 to 30 mOhm, polarising or not, sampled and logged every 24 ms,
// with the marks and without) the nearest running engine whose chart needs its first valley
// has it 1.802 times that median before the next (every plug out on a 5-cylinder at about 171
// rpm on 5 mOhm logged without the marks; on the synthetic grid 1.27: place 0 a third of an
// interval late, place 1 dead); started past it, the text. Others read more, and start past it
// with their charts unchanged. Every plug out may leave the ripple under the hysteresis for 6.76
// times it or more, and its chart needs the valley before (a V8 at about 164 rpm on 5 mOhm
// polarising). Each line stands midway; held by
// CompareCrankingPhysics.ACrankThatCrawlsFirstStandsOnTheGridFromWhereItRuns.
constexpr double kCmpCrawlSpacing = 1.86;
constexpr double kCmpCrawlSlowest = 4.92;

// The extremes from the peak before the first valley past the crawl (kCmpCrawlSpacing); as
// they were where the stretch's first valley runs.
void StartPastTheCrawl(std::vector<Extreme>& x) {
    const std::size_t first = x[0].Value <= x[1].Value ? 0 : 1;
    const std::vector<double> depth = ValleyDepths(x, first);
    const double deep = DeepValley(depth);
    const std::vector<double> at = StrongValleyTimes(x, first, depth, deep);
    if (at.size() < 4) return;
    std::vector<double> gap = SpacingsOf(at);
    std::nth_element(gap.begin(), gap.begin() + static_cast<std::ptrdiff_t>(gap.size() / 2),
                     gap.end());
    const double median = gap[gap.size() / 2];
    std::size_t v = 0;  // the valley the stretch starts at
    while (v + 1 < depth.size() && StrongValley(depth, v + 1, deep)) {
        const double spacing = static_cast<double>(x[first + 2 * v + 2].At - x[first + 2 * v].At);
        if (spacing <= kCmpCrawlSpacing * median || spacing >= kCmpCrawlSlowest * median) break;
        ++v;
    }
    if (v > 0) x.erase(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(first + 2 * v - 1));
}

// The compression interval from the valleys that are compressions: the shortest spacing u of
// two such valleys in turn (at most S) and the mean of those within 20 % of it; 0 when none.
// The shallow valleys between them (the friction of a dead cylinder's strokes, the valve
// springs) do not shorten it.
double CompressionInterval(const std::vector<Extreme>& x, std::size_t first,
                           const std::vector<double>& depth, double S, double& u) {
    const double deep = DeepValley(depth);
    if (std::isnan(deep)) return 0;
    const std::vector<double> at = StrongValleyTimes(x, first, depth, deep);
    u = S;
    bool any = false;
    for (std::size_t k = 1; k < at.size(); ++k) {
        const double d = at[k] - at[k - 1];
        if (d > 0 && d <= u) {
            u = d;
            any = true;
        }
    }
    if (!any) return 0;
    double sum = 0;
    int near = 0;
    for (std::size_t k = 1; k < at.size(); ++k) {
        const double d = at[k] - at[k - 1];
        if (std::fabs(u - d) / u < 0.2) {
            sum += d;
            ++near;
        }
    }
    if (near == 0) return 0;
    // Every second compression dead, as on a 4-cylinder with two plugs out opposite: where most
    // gaps between the compressions hold a valley in their middle (the dead one's, on the grid),
    // the interval is half of theirs. The friction's bumps of a dead cylinder lie half an
    // interval off its TDC, a quarter of such a gap off its middle.
    std::vector<double> valleys;
    for (std::size_t v = 0; v < depth.size(); ++v)
        if (!std::isnan(depth[v])) valleys.push_back(static_cast<double>(x[first + 2 * v].At));
    int gaps = 0, halved = 0;
    for (std::size_t k = 1; k < at.size(); ++k) {
        const double d = at[k] - at[k - 1], middle = at[k - 1] + d / 2;
        const auto v =
            std::lower_bound(valleys.begin(), valleys.end(), middle - kCmpOnTheGrid * d / 2);
        ++gaps;
        if (v != valleys.end() && *v <= middle + kCmpOnTheGrid * d / 2) ++halved;
    }
    const double mean = sum / near;
    if (4 * halved > 3 * gaps) {
        u /= 2;
        return mean / 2;
    }
    return mean;
}

// A compression's valley spans about the same crank angle whatever the interval between
// compressions, so as a share of the interval it is narrow where the interval holds a dead
// cylinder's strokes besides (every second compression dead on a 4-cylinder: the live ones
// come evenly at twice the interval, as a 2-cylinder's) and wide where it is a whole engine's.
// The valley's edges: where the voltage between two compressions stands this share of its
// swing above its lowest.
constexpr double kCmpValleyLevel = 0.3;
// The width below which the interval holds two compressions' crank angle. Without the marks, a
// 4-cylinder with two plugs out opposite each other (150 to 350 rpm, 5 to 30 mOhm, polarising
// or not, the noise up to four times the model's) reads at most 0.152 sampled at the unit's
// rate; whole 4-cylinder engines with their compressions evenly spaced read at least 0.184:
// the synthetic valleys of the tables 0.184 to 0.186 (CompareCrankingShare and
// CompareCrankingPhysics.AValleyWithinThreeTenthsOfTheGridIsItsPlacesCompression), and on the
// cranking model healthy, worn, half compression, diesels and every plug out at least 0.208
// (a diesel at 163 rpm on 5 mOhm). The line stands midway; those tables hold it from above
// (0.185 fails them), and from below (0.15 fails it)
// CompareCrankingPhysics.WithoutTheMarksTwoPlugsOutOppositeStandOnTheGridOfFour. A battery
// logged every 12 ms or more often and joined by straight lines keeps them apart (pairs at most
// 0.167, whole engines at least 0.201).
constexpr double kCmpLoneValley = 0.168;
// A logger that reads the battery 24 ms apart blurs the valleys: a pair's, narrower than that,
// holds about one reading, and at kCmpValleyLevel reads up to 0.233 while whole engines read
// from 0.205. At half the swing they still part (150 to 350 rpm, 5 to 30 mOhm, polarising or
// not, the noise up to four times the model's): the pairs read at most 0.314 (plugs 0 and 2 out
// at about 311 rpm on 20 mOhm, four times the noise), whole engines (healthy, worn, half
// compression, diesels, every plug out) at least 0.323 (a diesel at about 250 rpm on 9 mOhm
// polarising); the line stands midway. Above 350 rpm pairs read up to 0.342 and chart as whole.
// The width is read there where the readings come this far apart or further (s): the readings
// are the samples where the voltage bends (a second difference above kCmpBend), every sample of
// a record sampled at the unit's rate. Logged 12 ms apart they come at most 0.0123 s apart
// (diesels reading down to 0.316 at half the swing, told by the width at kCmpValleyLevel),
// logged 24 ms apart at least 0.0234 s: the line stands midway.
// CompareCrankingPhysics.ALoggedPairsValleyIsReadAtHalfItsSwing holds both lines.
constexpr double kCmpSparseReadings = 0.018;
constexpr double kCmpSparseLevel = 0.5;
constexpr double kCmpSparseLoneValley = 0.3185;
// A battery logged every so often is joined by straight lines between its readings: the line
// bends only at a reading. Between readings its second difference is the rounding of the join's
// sums (at most 3.6e-15 V on a 12 V battery), at a reading and at every sample of a record
// sampled at the unit's rate that of the noise and the ripple (millivolts: the model's noise
// alone 0.012 V rms). The line stands well inside that gap of twelve powers of ten. Held by
// CompareCrankingPhysics.ALoggedPairsValleyIsReadAtHalfItsSwing (1e-15 and 0.05 each fail a
// row) and CompareCrankingPhysics.ADeadOrWeakCylinderIsTheLowestInItsOwnPlace (its logged V8s
// without the marks: 1e-16 and 0.1 each fail a row).
constexpr double kCmpBend = 1e-9;
// The width is read only where more than this share of the spacings of the strong valleys in
// turn lie within 20 % of the interval: a dead cylinder's missing compression leaves at most
// 0.75 of them so (at most 0.625 where its valleys read narrower than the line: a plug out at
// 278 rpm on 30 mOhm logged every 24 ms, 0.143), the opposite pair all of them. The line stands
// midway between 0.75 and 1 (0.6 and 1 each fail a row of the same test). Two plugs out side
// by side at about 166 rpm read all of them even and narrow, and give the no-ripple text
// either way.
constexpr double kCmpEvenGaps = 0.875;
// Likewise the interval is halved by kCmpHalfSpacings only where more than this share of those
// spacings are even: without the marks, a V8 with two plugs out half the engine apart logged
// every 24 ms whose halved grid stands off the compressions reads up to 0.8 (about 402 rpm; from
// 150 to 350 rpm up to 0.43), one that charts only halved 0.889 (about 356 rpm): the line stands
// midway. CompareCrankingPhysics.WithoutTheMarksALoggedV8HalvesItsIntervalOnlyWhereItsValleys-
// ComeEvenly holds both (0.79 and 0.89 each fail a row). Above 400 rpm such pairs reading 0.889
// and 0.9 still halve off the grid.
constexpr double kCmpHalfEvenGaps = 0.845;

// The width of the mean valley profile m (kBins bins of the gap between two compressions) at
// `level` of its swing, as a share of the gap: from its start to where it first rises past the
// level and from where it last falls past it to the end.
double WidthAt(const std::vector<double>& m, double level) {
    const int bins = static_cast<int>(m.size());
    const auto [lo, hi] = std::minmax_element(m.begin(), m.end());
    const double line = *lo + level * (*hi - *lo);
    // Bin j's mean stands at its middle, j + 0.5 bins into the gap.
    double rise = bins, fall = bins;
    for (int j = 0; j < bins; ++j) {
        const auto J = static_cast<std::size_t>(j);
        if (m[J] < line) continue;
        rise = j == 0 ? 0.5 : j - 0.5 + (line - m[J - 1]) / (m[J] - m[J - 1]);
        break;
    }
    for (int j = bins - 1; j >= 0; --j) {
        const auto J = static_cast<std::size_t>(j);
        if (m[J] < line) continue;
        fall = j == bins - 1 ? 0.5 : bins - j - 0.5 - (m[J] - line) / (m[J] - m[J + 1]);
        break;
    }
    return (rise + fall) / bins;
}

// Whether the interval c holds two compressions' crank angle: the compressions' valley width
// narrower than kCmpLoneValley at kCmpValleyLevel, or where the readings come kCmpSparseReadings
// apart or further, than kCmpSparseLoneValley at kCmpSparseLevel. The voltage between each two
// strong valleys c apart (within 20 %) in kBins bins of the gap, each gap's from its lowest bin
// as a share of its swing, averaged over the gaps. False where kCmpEvenGaps of the gaps or fewer
// are c apart.
bool LoneValleys(CmpRun& run, const std::vector<Extreme>& x, std::size_t first,
                 const std::vector<double>& depth, double c) {
    constexpr int kBins = 32;
    const double deep = DeepValley(depth);
    const std::vector<double> at = StrongValleyTimes(x, first, depth, deep);
    std::vector<double> mean(kBins, 0);
    int gaps = 0, even = 0;
    std::int64_t samples = 0, bends = 0;
    for (std::size_t k = 1; k < at.size(); ++k) {
        ++gaps;
        if (std::fabs(at[k] - at[k - 1] - c) / c >= 0.2) continue;
        const auto i0 = static_cast<std::int64_t>(at[k - 1]), i1 = static_cast<std::int64_t>(at[k]);
        const CmpSamples s = run.Samples(i0, i1);
        double sum[kBins] = {}, count[kBins] = {};
        for (std::int64_t i = i0; i < i1; ++i) {
            const auto bin = static_cast<std::size_t>((i - i0) * kBins / (i1 - i0));
            sum[bin] += s[i];
            count[bin] += 1;
        }
        for (std::int64_t i = i0 + 1; i + 1 < i1; ++i)
            bends += std::fabs(s[i + 1] - 2 * s[i] + s[i - 1]) > kCmpBend ? 1 : 0;
        samples += std::max<std::int64_t>(i1 - i0 - 2, 0);
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (int j = 0; j < kBins; ++j) {
            sum[j] /= std::max(count[j], 1.0);
            lo = std::min(lo, sum[j]);
            hi = std::max(hi, sum[j]);
        }
        if (!(hi > lo)) continue;
        for (int j = 0; j < kBins; ++j)
            mean[static_cast<std::size_t>(j)] += (sum[j] - lo) / (hi - lo);
        ++even;
    }
    if (even == 0 || even <= kCmpEvenGaps * static_cast<double>(gaps)) return false;
    const bool sparse =
        static_cast<double>(samples) >=
        kCmpSparseReadings * run.Rate * static_cast<double>(std::max<std::int64_t>(bends, 1));
    return sparse ? WidthAt(mean, kCmpSparseLevel) < kCmpSparseLoneValley
                  : WidthAt(mean, kCmpValleyLevel) < kCmpLoneValley;
}

// How far from the found interval the strong valleys' own period is sought, a factor either
// way. A battery logged every 24 ms puts the valleys of a V8 at 250 to 310 rpm, 2.1 to 2.6
// readings a compression, on the readings: their spacings come two or three readings apart,
// and the interval from the shortest ones comes out short (the own period up to 1.1 of it).
// A grid stepping within a few hundredths of the period stands: a V8 at about 259 rpm, its
// own period 1.099 of the interval, stands with a span of 1.06 and not with 1.05. Further
// off, periods that line the valleys up as well, the missing compressions counted, come in:
// a 4-cylinder with place 1 dead and place 0 a third of an interval late lines up on four
// fifths of its period from a span of 1.25 (1.24 stands), and its grid walks five steps a
// cycle. The span stands midway; CompareCrankingPhysics holds both rows
// (ADeadOrWeakCylinderIsTheLowestInItsOwnPlace, AValleyWithinThreeTenthsOfTheGridIsItsPlaces-
// Compression).
constexpr double kCmpOwnPeriodSpan = 1.15;

// The strong valleys' own period: of the periods within kCmpOwnPeriodSpan of the interval c,
// the one at which their times line up best (the mean of the unit vectors of their phases
// longest), in steps of a thousandth of c; 0 with fewer than three.
double ValleyPeriod(const std::vector<Extreme>& x, std::size_t first,
                    const std::vector<double>& depth, double c) {
    const double deep = DeepValley(depth);
    const std::vector<double> at = StrongValleyTimes(x, first, depth, deep);
    if (at.size() < 3) return 0;
    const double lo = c / kCmpOwnPeriodSpan, hi = c * kCmpOwnPeriodSpan;
    const int steps = static_cast<int>(std::ceil((hi - lo) / (0.001 * c)));
    double best = 0, longest = -1;
    for (int j = 0; j <= steps; ++j) {
        const double p = lo + (hi - lo) * j / steps;
        double cs = 0, sn = 0;
        for (const double t : at) {
            const double phase = 2 * std::numbers::pi * (t - at[0]) / p;
            cs += std::cos(phase);
            sn += std::sin(phase);
        }
        if (cs * cs + sn * sn > longest) {
            longest = cs * cs + sn * sn;
            best = p;
        }
    }
    return best;
}

// The share of missing compressions among the grid's events (time, depth pairs): those of
// depth 0; 1 without events.
double MissingOnTheGrid(const std::vector<double>& ev) {
    std::size_t missing = 0;
    for (std::size_t k = 1; k < ev.size(); k += 2) missing += ev[k] == 0 ? 1 : 0;
    return ev.empty() ? 1 : static_cast<double>(missing) / static_cast<double>(ev.size() / 2);
}

// How near the found interval must hold a whole share of the marks' cycle for the marks to
// count: on the engines of the tables the marks' cycle holds the found intervals to within
// 0.06 of a whole number (sampled on the cranking model from 150 to 350 rpm, 3 to 8 cylinders,
// one or two plugs out, healthy, worn, weak, diesels, 5 to 30 mOhm, within 0.12: two plugs out,
// the found interval a tenth long), while marks that do not follow the crank hold any number
// (2.67 where they came at 800 rpm while the starter cranked at 320).
// CompareCrankingPhysics.MarksCountOnlyWhereTheyHoldAWholeNumberOfCompressions holds it where
// they hold two (2 +- 0.15 used, 2 +- 0.25 not), and
// CompareCrankingPhysics.MarksHoldingAboutNFoundIntervalsSetTheGridsStep where they hold one
// (1 +- 0.15 used, 1 +- 0.25 not).
constexpr double kCmpMarksAgree = 0.2;

// The marks' cycle over N at most this many times 0.4 / N s. Below about 150 rpm the starter
// overruns the crank after each compression and catches it again, and that catch dips the
// voltage by about 0.4 of a compression's valley, a strong valley: the found interval is the gap
// from a compression to it, 0.55 to 0.7 of the compressions', and passes the bound on the
// spacing, and the grid stepping on it stands off the compressions. The marks hold the mean
// speed. On the cranking model (3 to 8 cylinders, one or two plugs out, healthy, worn, weak,
// diesels, every plug out, 140 to 350 rpm, 5 to 30 mOhm, polarising or not) the nearest such
// chart reads 2.030, a worn 4-cylinder at about 147.9 rpm on 20 mOhm polarising, and engines
// cranking at a mean of 150 rpm or more read at most 2.006 over their first ten cycles, a diesel
// 4-cylinder at 150.04 rpm on 30 mOhm polarising. The line stands midway:
// CompareCrankingPhysics.BelowTheCoveredSpeedsTheNoRippleText holds the worn engine (a line at
// 2.035 charts it off the grid) and a 4-cylinder with plugs 0 and 2 out at about 144 rpm,
// ACompressingEngineAlwaysGivesItsEvents the diesel (a line at 2.0 gives the text). Without the
// marks such a record may still chart off the grid, and so may one whose marks read the cycle
// short of the line (a worn 4-cylinder at 149.97 rpm on 20 mOhm reads 2.000).
constexpr double kCmpSlowestMarks = 2.018;

// The engine's cycle from the first-cylinder marks over samples [from, to): the median
// spacing of the marks in turn; 0 without a sync channel or with fewer than two marks. Two
// marks give one cycle: a slow crank on a weak battery may hold under two cycles (a V6 at
// about 151 rpm on 30 mOhm), and its speed swings through the cycle (0.73 to 1.27 of the
// mean), so that the interval from the shortest spacings comes out a tenth short.
double CycleFromMarks(CmpRun& run, std::int64_t from, std::int64_t to) {
    to = std::min(to, run.SyncCount());
    if (from >= to) return 0;
    TSyncPulseScanner scanner(SyncMinLength(run.Rate));
    for (std::int64_t i = from; i < to; i += kCmpPollStride) {
        const std::int64_t size = std::min(kCmpPollStride, to - i);
        scanner.Scan(std::span<const std::uint8_t>(run.SyncBytes(i, i + size),
                                                   static_cast<std::size_t>(size)),
                     i);
    }
    const TSyncPolarity polarity = SyncPolarityByDepths(
        SyncSummary(scanner, TSyncSide::Negative), SyncSummary(scanner, TSyncSide::Positive), 1);
    if (polarity == TSyncPolarity::None) return 0;
    const std::vector<TSyncBytePulse>& marks = scanner.Pulses(
        polarity == TSyncPolarity::Negative ? TSyncSide::Negative : TSyncSide::Positive);
    std::vector<double> spacing;
    for (std::size_t k = 1; k < marks.size(); ++k)
        spacing.push_back(static_cast<double>(marks[k].Start - marks[k - 1].Start));
    if (spacing.empty()) return 0;
    std::nth_element(spacing.begin(),
                     spacing.begin() + static_cast<std::ptrdiff_t>(spacing.size() / 2),
                     spacing.end());
    return spacing[spacing.size() / 2];
}

// The marks follow the crank where the ripple is at least this like itself one marks' cycle
// later (RippleLikenessAt); where they do and their cycle holds no whole number of the found
// intervals, the valleys found are not the compressions and the record cannot place them. A V8
// whose battery is logged every 24 ms (about two readings a compression) puts its valleys on the
// readings: with a weak cylinder or two plugs out half the engine apart, from about 200 rpm, the
// valleys found may come 0.5 to 0.8 or 1.2 to 1.5 of the compressions apart, and a grid stepping
// on them charts off the compressions. On the cranking model, 150 to 350 rpm, such charts read
// at least 0.363 (plugs 1 and 5 out at about 322 rpm on 12 mOhm), and no chart that stands on
// the compressions has marks that hold no whole number of found intervals (3 to 8 cylinders,
// healthy, worn, weak, one or two plugs out, diesels, every plug out, sampled and logged, 5 to
// 30 mOhm, polarising or not, four times the noise). The tables' planted marks that do not
// follow the crank read at most 0.052 (their cycle 1.25 found intervals), and the grid steps on
// the found interval; marks that do not follow it but whose cycle holds about a whole number of
// compressions read like the crank's (marks at 800 rpm on a 3-, 5- or 8-cylinder cranking at
// 300 rpm: 0.8 to 1) and give the text. The line stands midway;
// CompareCrankingPhysics.MarksFollowingTheCrankWithoutAWholeNumberOfFoundIntervalsGiveTheText
// holds the V8s (0.37 charts the nearest off the grid),
// MarksHoldingAboutNFoundIntervalsSetTheGridsStep the planted marks (0.05 gives them the text).
constexpr double kCmpMarksLikeness = 0.21;

// The likeness of y to itself d values later (a correlation); NaN where y holds fewer than 2 d
// values.
double LikenessAt(const std::vector<double>& y, std::int64_t d) {
    const auto ny = static_cast<std::int64_t>(y.size());
    if (d < 1 || ny < 2 * d) return std::numeric_limits<double>::quiet_NaN();
    double xy = 0, xx = 0, yy = 0;
    for (std::int64_t k = 0; k + d < ny; ++k) {
        xy += y[k] * y[k + d];
        xx += y[k] * y[k];
        yy += y[k + d] * y[k + d];
    }
    return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : std::numeric_limits<double>::quiet_NaN();
}

// The ripple's likeness to itself `lag` samples later (a correlation): the means m of w samples,
// less their mean over the interval c. NaN where the stretch holds too little to compare with
// itself that much later.
double RippleLikenessAt(const std::vector<double>& m, std::int64_t w, double c, double lag) {
    const auto n = static_cast<std::int64_t>(m.size());
    const std::int64_t L = std::max<std::int64_t>(CmpRound(c / static_cast<double>(w)), 1);
    const std::int64_t d = CmpRound(lag / static_cast<double>(w));
    const std::int64_t half = L / 2;
    std::vector<double> y;
    double sum = 0;
    for (std::int64_t k = 0; k < L && k < n; ++k) sum += m[k];
    for (std::int64_t k = half; k + L - half < n; ++k) {
        y.push_back(m[k] - sum / static_cast<double>(L));
        sum += m[k + L - half] - m[k - half];
    }
    return LikenessAt(y, d);
}

// A compression the walk missed is its place's after all where a valley lies within
// kCmpOnTheGrid of the grid and at least this share of the deep valleys' depth below the
// voltage's mean over the cycle around it. Where a dead cylinder's gap lets the battery recover,
// the compression after it reads three to four times deeper than the rest, and the rest fall
// under kCmpStrongValley: a V8 with two plugs out half the engine apart, from about 290 rpm
// (their valleys 0.17 to 0.43 of the deep ones), charted only every fourth place. Their valleys
// still stand well below the cycle's mean, a dead cylinder's dip on the grid at or above it.
// Sampled at the unit's rate (3 to 8 cylinders, one or two plugs out, healthy, worn, weak,
// diesels, every plug out, 150 to 350 rpm, 5 to 30 mOhm, polarising or not, four times the
// noise), the live compressions missed read at least 0.167 below the mean (a V8 with plugs 1
// and 5 out at about 319 rpm on 5 mOhm polarising), the dead cylinders' valleys at most 0.068
// (a 4-cylinder with plugs 3 and 0 out at about 181 rpm on 30 mOhm polarising). The line stands
// midway; CompareCrankingPhysics.ACompressionUnderTheStrongValleysStandsBelowTheCyclesMean holds
// both (0.17 and 0.065 each fail a row). The means are those of the ripple's likeness: no
// samples are read again.
constexpr double kCmpBelowTheMean = 0.118;

// Without the marks, the share of the compressions' spacings lying half the found interval apart
// above which a V8's interval holds two compressions. With two plugs out half the engine apart,
// from about 315 rpm, only the compressions after the dead ones are strong, and the interval
// found from them and the valley between spans two compressions: the grid charts every second
// place. The live compressions, strong or not, stand below the cycle's mean (kCmpBelowTheMean)
// and come half that interval apart. Sampled at the unit's rate such pairs read at least 0.643
// (plugs 0 and 4 out at about 317 rpm on 9 mOhm); every V8 whose interval is its own reads 0
// (healthy, worn, weak, diesels, every plug out, one or two plugs out, 150 to 450 rpm, 5 to
// 30 mOhm, polarising or not, four times the noise, logged every 24 ms). The line stands
// midway; CompareCrankingPhysics.WithoutTheMarksAV8WhoseCompressionsComeHalfItsIntervalApart-
// HalvesIt holds both sides. It is read only where the strong valleys come evenly (more than
// kCmpHalfEvenGaps of their spacings within 20 % of the shortest: such pairs sampled, all of them):
// logged every 24 ms the pairs' valleys fall on the readings, and where they come unevenly a
// halved grid stands off the compressions.
constexpr double kCmpHalfSpacings = 0.32;

// The ripple's means of B samples from sample From on.
struct RippleMeans {
    const std::vector<double>& M;
    std::int64_t B = 1, From = 0;
    // Their mean over samples [at - half, at + half] (NaN without any).
    double Around(double at, double half) const {
        const double fb = static_cast<double>(B), f = static_cast<double>(From);
        const auto size = static_cast<std::int64_t>(M.size());
        const std::int64_t j0 =
            std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((at - half - f) / fb)));
        const std::int64_t j1 =
            std::min(size, static_cast<std::int64_t>(std::ceil((at + half - f) / fb)));
        double sum = 0;
        for (std::int64_t j = j0; j < j1; ++j) sum += M[static_cast<std::size_t>(j)];
        return j1 > j0 ? sum / static_cast<double>(j1 - j0)
                       : std::numeric_limits<double>::quiet_NaN();
    }
};

// The samples between a logged battery's readings over samples [from, to): the median spacing
// of the bends (kCmpBend); 0 where every sample bends (the battery sampled at the unit's rate).
std::int64_t ReadingInterval(CmpRun& run, std::int64_t from, std::int64_t to) {
    // The spacings of one sample (every sample of a sampled record) only counted.
    std::vector<std::int64_t> gap;
    std::int64_t bends = 0, ones = 0, last = -1;
    for (std::int64_t i = from + 1; i + 1 < to; i += kCmpPollStride) {
        const std::int64_t end = std::min(to - 1, i + kCmpPollStride);
        const CmpSamples x = run.Samples(i - 1, end + 1);
        for (std::int64_t j = i; j < end; ++j) {
            if (!(std::fabs(x[j + 1] - 2 * x[j] + x[j - 1]) > kCmpBend)) continue;
            if (last >= 0 && j - last == 1)
                ++ones;
            else if (last >= 0)
                gap.push_back(j - last);
            last = j;
            ++bends;
        }
    }
    if (bends < 3) return 0;
    const std::int64_t mid = (bends - 1) / 2;  // the median's rank among the spacings
    if (mid < ones) return 0;
    const auto at = gap.begin() + static_cast<std::ptrdiff_t>(mid - ones);
    std::nth_element(gap.begin(), at, gap.end());
    return *at;
}

// The ripple's likeness to itself a cycle C later (a correlation) with the compressions' own
// ripple taken out: the means m of w samples (from sample 0 of m on) over a span of `span`
// samples less their mean over the cycle around them.
double CycleLikeness(const std::vector<double>& m, std::int64_t w, double span, double C) {
    const auto n = static_cast<std::int64_t>(m.size());
    const std::int64_t L = std::max<std::int64_t>(CmpRound(C / static_cast<double>(w)), 1);
    const std::int64_t a = std::clamp<std::int64_t>(CmpRound(span / static_cast<double>(w)), 1, L);
    if (n < 2 * L + L) return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> prefix(static_cast<std::size_t>(n) + 1, 0);
    for (std::int64_t k = 0; k < n; ++k)
        prefix[static_cast<std::size_t>(k) + 1] =
            prefix[static_cast<std::size_t>(k)] + m[static_cast<std::size_t>(k)];
    const auto box = [&](std::int64_t k, std::int64_t len) {
        const std::int64_t lo = k - len / 2, hi = lo + len;
        return (prefix[static_cast<std::size_t>(hi)] - prefix[static_cast<std::size_t>(lo)]) /
               static_cast<double>(len);
    };
    std::vector<double> y;
    for (std::int64_t k = L / 2 + 1; k + L / 2 + 1 < n; ++k) y.push_back(box(k, a) - box(k, L));
    return LikenessAt(y, L);
}

// Readings T samples apart hold a compression ripple of period p and one of period
// T p / (p - T) alike (its alias, mirrored about half the readings' rate): near two readings a
// compression the strong valleys' own period may be either. A cylinder dead or weak gives the
// ripple the engine's cycle, which the readings hold whole (a few compressions long): the ripple,
// its compressions' part taken out, is like itself one true cycle later and not one alias cycle
// later. Where the alias's cycle holds at least this likeness, and more than the period's own,
// the alias is the compressions' period. Without the marks on a V8 logged every 24 ms (150 to
// 350 rpm, healthy, worn, weak, diesels, a plug out in each place, two half the engine apart,
// 5 to 30 mOhm, polarising or not) the cylinder dead or weak that charts only on the alias
// reads at least 0.977 (place 1 at half compression, about 347 rpm on 9 mOhm polarising), and a
// healthy engine, without a cycle of its own, that the alias charts off the grid up to 0.971
// (about 269 rpm on 9 mOhm). The line stands midway;
// CompareCrankingPhysics.ADeadOrWeakCylinderIsTheLowestInItsOwnPlace holds both (0.97 and 0.978
// each fail a row).
constexpr double kCmpAliasLikeness = 0.974;

// The compressions' period: p, or its alias where the readings of a logged battery hold the
// engine's cycle at the alias (kCmpAliasLikeness). The readings over samples [from, to).
double ThePeriodOrItsAlias(CmpRun& run, std::int64_t from, std::int64_t to,
                           const RippleMeans& means, double p) {
    const auto T = static_cast<double>(ReadingInterval(run, from, to));
    if (!(T > 0) || !(p > T)) return p;
    const double alias = T * p / (p - T);
    // Over four readings, two of the compressions' ripple near half the readings' rate.
    const double own = CycleLikeness(means.M, means.B, 4 * T, run.N * p);
    const double other = CycleLikeness(means.M, means.B, 4 * T, run.N * alias);
    return other >= kCmpAliasLikeness && other > own ? alias : p;
}

// The events on the engine's compression grid: from the deepest of the first N valleys the
// walk steps one interval c at a time, forward and back, each step taking the deepest strong
// valley within kCmpOnTheGrid c of it (kCmpEarlyPastAMiss c on the side towards a missing
// compression just passed; moving on from that valley, so that the grid follows the cranking
// speed) or, without one, a missing compression of depth 0. Only a strong valley stands for a
// compression: walking back from a compression after a dead cylinder, the grid meets the dead
// one's friction bump up to 0.28 of an interval early (a 4-cylinder with a plug out at 160 to
// 177 rpm on 30 mOhm), and a walk that took it would put every event before it one place off.
// A valley's depth is the highest peak since the event before it (an interval before the
// first) less its value. The last valley writes no event. Returns the mean step over whole
// cycles from the first compression taken, missing ones counted (0 without a whole cycle): the
// engine's mean speed, which the found interval of the live compressions overstates where the
// crank speeds up through a dead stroke.
// Once the walk is done, a missing compression takes back a valley that stands below the
// cycle's mean (kCmpBelowTheMean); the step is read before.
double CompressionGrid(const std::vector<Extreme>& x, std::size_t first,
                       const std::vector<double>& depth, const RippleMeans& means, double c, int N,
                       std::vector<double>& ev) {
    const std::size_t valleys = depth.size();
    if (valleys < 2) return 0;
    const auto atOf = [&](std::size_t v) { return static_cast<double>(x[first + 2 * v].At); };
    std::size_t anchor = valleys;
    for (std::size_t v = 0; v < valleys && v < static_cast<std::size_t>(N) + 1; ++v)
        if (!std::isnan(depth[v]) && (anchor == valleys || depth[v] > depth[anchor])) anchor = v;
    if (anchor == valleys) return 0;
    const double lastAt = atOf(valleys - 1);
    const double deep = DeepValley(depth);
    std::vector<double> positions(valleys);
    for (std::size_t v = 0; v < valleys; ++v) positions[v] = atOf(v);
    // The deepest strong valley from `before` intervals before `g` to `after` intervals after it
    // (never the last), valleys when none.
    const auto take = [&](double g, double before, double after) {
        std::size_t best = valleys;
        const auto from = std::lower_bound(positions.begin(), positions.end(), g - before * c);
        for (auto v = static_cast<std::size_t>(from - positions.begin());
             v + 1 < valleys && positions[v] <= g + after * c; ++v) {
            if (!StrongValley(depth, v, deep)) continue;
            if (best == valleys || x[first + 2 * v].Value < x[first + 2 * best].Value) best = v;
        }
        return best;
    };
    std::vector<double> at = {atOf(anchor)};
    std::vector<std::size_t> which = {anchor};
    // Past a missing compression the crank has sped up through the dead stroke, and the next
    // compression comes early.
    double early = kCmpOnTheGrid;
    for (double g = at.back() + c; g + kCmpOnTheGrid * c < lastAt; g += c) {
        const std::size_t v = take(g, early, kCmpOnTheGrid);
        if (v != valleys) g = atOf(v);
        early = v != valleys ? kCmpOnTheGrid : kCmpEarlyPastAMiss;
        at.push_back(g);
        which.push_back(v);
    }
    std::vector<double> back, backWhich;
    early = kCmpOnTheGrid;
    for (double g = at.front() - c; g - kCmpOnTheGrid * c > atOf(0); g -= c) {
        const std::size_t v = take(g, kCmpOnTheGrid, early);
        early = v != valleys ? kCmpOnTheGrid : kCmpEarlyPastAMiss;
        if (v != valleys) g = atOf(v);
        back.push_back(g);
        backWhich.push_back(static_cast<double>(v));
    }
    // A missing compression before the first valley taken is kept: the grid lies within the
    // recorded ripple there, and only strong valleys are taken, so the place is a dead one's.
    // (A short stretch, a 3-cylinder with a plug out at 190 rpm whose starter's run was found
    // late, has its dead cylinder first and gives too few events without it.)
    std::vector<double> all, from;
    for (std::size_t k = back.size(); k-- > 0;) {
        all.push_back(back[k]);
        from.push_back(backWhich[k]);
    }
    for (std::size_t k = 0; k < at.size(); ++k) {
        all.push_back(at[k]);
        from.push_back(static_cast<double>(which[k]));
    }
    // Over whole cycles from the first compression taken: within a cycle the steps differ.
    std::size_t a = all.size(), b = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (static_cast<std::size_t>(from[k]) == valleys) continue;
        if (a == all.size()) a = k;
        if ((k - a) % static_cast<std::size_t>(N) == 0) b = k;
    }
    const double step = a < b ? (all[b] - all[a]) / static_cast<double>(b - a) : 0;
    // A missing compression whose valley on the grid stands below the cycle's mean.
    for (std::size_t k = 0; k < all.size(); ++k) {
        if (static_cast<std::size_t>(from[k]) != valleys) continue;
        std::size_t best = valleys;
        const auto near =
            std::lower_bound(positions.begin(), positions.end(), all[k] - kCmpOnTheGrid * c);
        for (auto v = static_cast<std::size_t>(near - positions.begin());
             v + 1 < valleys && positions[v] <= all[k] + kCmpOnTheGrid * c; ++v) {
            const bool taken = (k > 0 && static_cast<std::size_t>(from[k - 1]) == v) ||
                               (k + 1 < all.size() && static_cast<std::size_t>(from[k + 1]) == v);
            if (std::isnan(depth[v]) || taken) continue;
            if (best == valleys || x[first + 2 * v].Value < x[first + 2 * best].Value) best = v;
        }
        if (best == valleys) continue;
        const double level = means.Around(atOf(best), N * c / 2);
        if (level - x[first + 2 * best].Value >= kCmpBelowTheMean * deep) {
            from[k] = static_cast<double>(best);
            all[k] = atOf(best);
        }
    }
    // The first event's peak within an interval before it, as for every other.
    double previous = all.empty() ? 0 : all.front() - c;
    for (std::size_t k = 0; k < all.size(); ++k) {
        const auto v = static_cast<std::size_t>(from[k]);
        double d = 0;
        if (v != valleys) {
            double peak = -std::numeric_limits<double>::infinity();
            for (std::size_t e = first + 2 * v - 1;
                 e < x.size() && static_cast<double>(x[e].At) > previous;
                 e = e >= 2 ? e - 2 : x.size())
                peak = std::max(peak, x[e].Value);
            // Without a peak since the event before, the one just before it.
            if (!std::isfinite(peak)) peak = x[first + 2 * v - 1].Value;
            d = peak - x[first + 2 * v].Value;
        }
        ev.push_back(all[k]);
        ev.push_back(d);
        previous = all[k];
    }
    return step;
}

// The share of the spacings of the valleys in turn standing kCmpBelowTheMean of the deep
// valleys' depth below the voltage's mean around them (the compressions, strong or not) that lie
// within 20 % of half the interval c; 0 with fewer than two such valleys.
double HalfIntervalSpacings(const std::vector<Extreme>& x, std::size_t first,
                            const std::vector<double>& depth, const RippleMeans& means, double c,
                            int N) {
    const double deep = DeepValley(depth);
    // Only where the strong valleys come evenly: more than kCmpHalfEvenGaps of their spacings
    // in turn within 20 % of the shortest.
    const std::vector<double> gap = SpacingsOf(StrongValleyTimes(x, first, depth, deep));
    if (gap.empty()) return 0;
    const double shortest = *std::min_element(gap.begin(), gap.end());
    const auto even = std::count_if(
        gap.begin(), gap.end(), [&](double d) { return std::fabs(d - shortest) / shortest < 0.2; });
    if (static_cast<double>(even) <= kCmpHalfEvenGaps * static_cast<double>(gap.size())) return 0;
    double previous = -1;
    int spacings = 0, half = 0;
    for (std::size_t v = 0; v < depth.size(); ++v) {
        const double at = static_cast<double>(x[first + 2 * v].At);
        if (std::isnan(depth[v]) ||
            means.Around(at, N * c / 2) - x[first + 2 * v].Value < kCmpBelowTheMean * deep)
            continue;
        if (previous >= 0) {
            ++spacings;
            if (std::fabs(at - previous - c / 2) < 0.2 * c / 2) ++half;
        }
        previous = at;
    }
    return spacings > 0 ? static_cast<double>(half) / spacings : 0;
}

}  // namespace

namespace {

// A pass's share of the detector's progress: as it reads samples [from, to) the progress it
// reports moves from Begin to End, so that the bar runs forward through the starter's
// searches and the ripple's scan.
struct ProgressShare {
    double Begin = 0, End = 0;
    std::int64_t At(std::int64_t j, std::int64_t from, std::int64_t to) const {
        const double done =
            to > from ? static_cast<double>(j - from) / static_cast<double>(to - from) : 1;
        return CmpRound(Begin + (End - Begin) * done);
    }
};

// The starter's run over the whole record: its start a fall of the 0.3 s means (V samples)
// past fallLine, its stop a rise past riseLine. False when the user stopped.
bool FindStarter(CmpRun& run, std::int64_t V, std::int64_t S, std::int64_t G, double fallLine,
                 double riseLine, ProgressShare shown, StarterSearch& found) {
    const std::int64_t n = run.Count();
    double before = 0, after = 0;
    for (std::int64_t from = 1; from <= 2 * V; from += kCmpPollStride) {
        const std::int64_t to = std::min(2 * V + 1, from + kCmpPollStride);
        const CmpSamples x = run.Samples(from, to);
        for (std::int64_t j = from; j < to; ++j) (j <= V ? before : after) += x[j];
    }
    const double perV = 1 / static_cast<double>(V);
    found = StarterSearch{};
    found.Before = before;
    found.After = after;
    found.LargestFall = fallLine;
    found.LargestRise = riseLine;
    for (std::int64_t block = V, last = n - V; block < last; block += kCmpPollStride) {
        if (!run.Poll(shown.At(block, V, last))) return false;
        const std::int64_t blockEnd = std::min(last, block + kCmpPollStride);
        found = SearchStarter(run.Samples(block - V, blockEnd + V), block, blockEnd, V, S, G, perV,
                              riseLine, found);
    }
    if (found.Stop < 0 && found.WholeStop >= 0) {
        found.Start = found.WholeStart;
        found.Stop = found.WholeStop;
        found.LargestFall = found.WholeFall;
        found.LargestRise = found.WholeRise;
    }
    return true;
}

// A starter draws current where a mean of 10 ms lies more than this many times the rest's own
// noise below the battery's rest (the noise: the deepest such mean of the record's first 0.3 s
// below their level). On the cranking model the rest's later means lie at most 3.03 times that
// below it sampled at the unit's rate, 4.65 times logged every 24 ms (the noise up to four
// times the model's). The shallowest starter's run that charts only from its dips, every plug
// out on a 5-cylinder at about 182 rpm on 9 mOhm polarising, logged every 24 ms, charts up to a
// line of 25.5 (26 loses its stop); a 3-cylinder with a plug out, logged, up to 41.5. The line
// stands midway. CompareCrankingPhysics.AStarterRunIsSeenByItsDipsBelowTheRestsNoise holds it.
constexpr double kStarterDip = 15;

// The starter's run from the battery's dips below its rest, for a starter whose fall the means
// of 0.3 s do not show: with a plug out on a strong battery the starter overruns the crank
// between compressions and the voltage stands at rest there, and the means swing with the
// dead cylinder's cycle by more than the fall (a 3-cylinder at about 150 rpm on 5 mOhm falls
// 0.16 V, its compressions dip 0.6 V). The run: from the first of the means of w samples more
// than kStarterDip times the noise below the rest (after the first V samples) to the end of
// the last. False when the user stopped; found.Start -1 without such a mean, found.Stop -1
// without one or where the last lies within the record's last V samples.
bool FindStarterByItsDips(CmpRun& run, std::int64_t V, std::int64_t w, ProgressShare shown,
                          StarterSearch& found) {
    const std::int64_t blocks = run.Count() / w, first = V / w;
    found = StarterSearch{};
    found.LargestFall = 0;
    found.LargestRise = 0;
    if (first < 1 || blocks <= first) return true;
    std::vector<double> means(static_cast<std::size_t>(blocks), 0);
    const std::int64_t end = blocks * w;
    for (std::int64_t from = 0; from < end; from += kCmpPollStride) {
        if (!run.Poll(shown.At(from, 0, end))) return false;
        const std::int64_t to = std::min(end, from + kCmpPollStride);
        const CmpSamples x = run.Samples(from, to);
        for (std::int64_t j = from; j < to; ++j) means[static_cast<std::size_t>(j / w)] += x[j];
    }
    const double perW = 1 / static_cast<double>(w);
    for (double& m : means) m *= perW;
    double rest = 0, lowest = means[0];
    for (std::size_t k = 0; k < static_cast<std::size_t>(first); ++k) {
        rest += means[k];
        lowest = std::min(lowest, means[k]);
    }
    rest /= static_cast<double>(first);
    const double line = rest - kStarterDip * (rest - lowest);
    for (std::int64_t k = first; k < blocks; ++k) {
        if (means[static_cast<std::size_t>(k)] >= line) continue;
        if (found.Start < 0) found.Start = k * w;
        found.Stop = (k + 1) * w;
    }
    // A starter still running within the record's last V samples has no stop seen, as for the
    // means (CompareCranking.FailuresLeaveTheirTexts).
    if (found.Stop > run.Count() - V) found.Stop = -1;
    return true;
}

// The compressions' events between the starter's start and stop, or the text.
void RippleOfTheRun(CmpRun& run, const StarterSearch& found, std::int64_t S, std::int64_t Q,
                    ProgressShare shown);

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
    const std::int64_t G = CmpRound(kStarterRestart * rate);
    if (static_cast<double>(n) < 0.75 * rate || Q <= 0 || n < 2 * V + 1) {
        run.FailureText = kCmpNoDataText;
        return;
    }
    // The progress over the detector's n samples: the first search to half of them, a second
    // one to three quarters, the ripple's scan on to the end.
    const double fn = static_cast<double>(n);
    StarterSearch found;
    if (!FindStarter(run, V, S, G, kStarterFall, kStarterRise, {0, fn / 2}, found)) return;
    if (found.Start >= 0 && found.Stop >= 0) return RippleOfTheRun(run, found, S, Q, {fn / 2, fn});
    // A smaller fall or rise is a starter's only where the compressions' ripple follows it.
    const char* const text = found.Start < 0 ? kCmpNoStarterStartText : kCmpNoStarterStopText;
    if (!FindStarter(run, V, S, G, 0, 0, {fn / 2, 3 * fn / 4}, found)) return;
    if (found.Start >= 0 && found.Stop >= 0) {
        RippleOfTheRun(run, found, S, Q, {3 * fn / 4, fn});
        if (run.Cancelled || !run.Events.empty()) return;
    }
    // Nor do those means show every starter's run: its dips below the rest do.
    if (!FindStarterByItsDips(run, V, std::max<std::int64_t>(CmpRound(0.01 * rate), 1), {fn, fn},
                              found))
        return;
    if (found.Start >= 0 && found.Stop >= 0) {
        CmpFail(run);
        run.FailureText.clear();
        RippleOfTheRun(run, found, S, Q, {fn, fn});
        if (run.Cancelled || !run.Events.empty()) return;
    }
    CmpFail(run);
    run.FailureText = text;
}

namespace {

void RippleOfTheRun(CmpRun& run, const StarterSearch& found, std::int64_t S, std::int64_t Q,
                    ProgressShare shown) {
    const double largestFall = found.LargestFall, largestRise = found.LargestRise;
    const std::int64_t start = found.Start, stop = found.Stop;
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
        if (!run.Poll(shown.At(block, from, last))) {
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

    StartPastTheCrawl(extremes);
    // Valleys are every second extreme; the spacing of the compressions' gives the interval.
    const std::size_t first = extremes[0].Value <= extremes[1].Value ? 0 : 1;
    const std::vector<double> depth = ValleyDepths(extremes, first);
    double u = 0;
    double interval = CompressionInterval(extremes, first, depth, static_cast<double>(S), u);
    // The grid's step: the marks' cycle over N where it holds about N found intervals. A battery
    // logged every so often (24 ms, under 2.7 readings a compression on a V8) puts each valley on
    // a reading, and the spacings within a fifth of the shortest leave out the longer ones: the
    // interval comes out up to a tenth short, and a grid stepping short falls behind the live
    // compressions and puts missing ones among them.
    double marked = 0, cycle = 0;
    const RippleMeans ripple{means, b, from};
    // Every second compression dead (a 4-cylinder with two plugs out opposite each other)
    // leaves live ones spaced twice the interval, evenly, as a 2-cylinder's: the marks' cycle
    // holds N intervals, so one that holds about N / k of the found ones (k dividing N) has k
    // compressions to each found one.
    if (interval > 0) {
        // Ten cycles at most: the found interval is at least the compressions' own.
        cycle = CycleFromMarks(run, from, std::min(to, from + CmpRound(10 * run.N * interval) + 1));
        const double q = cycle > 0 ? run.N * interval / cycle : 1;
        const double k = std::round(q);
        const bool agree = cycle > 0 && std::fabs(q - k) < kCmpMarksAgree;
        if (agree && k >= 2 && k <= run.N && run.N % static_cast<int>(k) == 0) {
            interval /= k;
            u /= k;
        } else if (agree && k == 1) {
            marked = cycle / run.N;
        } else if (cycle > 0 && !agree &&
                   RippleLikenessAt(means, b, cycle / run.N, cycle) >= kCmpMarksLikeness) {
            // The marks follow the crank, and their cycle holds no whole number of the found
            // intervals: the valleys found are not the compressions.
            run.FailureText = kCmpNoRippleText;
            return;
        } else if (cycle == 0 && run.N == 8) {
            // Without the marks a V8's live compressions below the cycle's mean tell it: they
            // come half the interval apart, each time it is halved while it holds more than
            // one (twice at most: a dead pair leaves no longer spacing than half a cycle).
            for (int k = 0; k < 2 && HalfIntervalSpacings(extremes, first, depth, ripple, interval,
                                                          run.N) > kCmpHalfSpacings;
                 ++k) {
                interval /= 2;
                u /= 2;
            }
        } else if (cycle == 0 && run.N == 4 && LoneValleys(run, extremes, first, depth, interval)) {
            // Without the marks the valleys tell it: a live compression's valley spans a
            // narrow share of twice the interval.
            interval /= 2;
            u /= 2;
        }
    }
    const double fQ = static_cast<double>(Q);
    if (!(interval > 0) || u < 0.6 * fQ) {
        run.FailureText = kCmpNoRippleText;
        return;
    }
    if (!RipplesWithTheCompressions(means, run.N, b, interval)) {
        run.FailureText = kCmpNoRippleText;
        return;
    }

    // The engine cranks at 150 rpm or more: the compressions lie at most twice 0.4 / N s apart,
    // on the shortest spacing u of two or on the grid's mean step. With a plug out the crank
    // speeds up through the dead strokes and the live compressions lie further apart than the
    // mean speed says (u more than 0.8 / N s at a mean of 150 to 153.5 rpm); the step, whole
    // cycles with the missing compressions counted, reads the mean speed to within -0.65 % to
    // +0.1 % from 140 to 165 rpm on the cranking model. Without a whole cycle taken, u alone.
    // CompareCrankingPhysics holds the line with engines with a plug out at 148 rpm (the text;
    // a line at 2.03 charts them) and at 152 rpm (a chart; a line at 1.97 gives the text).
    // Where the marks give the cycle, it bounds the mean speed as well (kCmpSlowestMarks).
    std::vector<double>& ev = run.Events;
    double step =
        CompressionGrid(extremes, first, depth, ripple, marked > 0 ? marked : interval, run.N, ev);
    // Without the marks the strong valleys' own period stands in for the marks' cycle over N
    // where the grid stepped on it leaves a smaller share of its compressions missing (a longer
    // step leaves fewer events, and fewer missing among them): on a logged battery the
    // interval comes out short and a grid stepping on it puts missing compressions among the
    // live ones, while where the crank's speed wanders the own period may line the valleys up
    // best a cycle's share off (a V8 at 157 rpm on 30 mOhm with four times the noise: 1.14 of
    // the interval).
    if (cycle == 0 && interval > 0) {
        const double own = ThePeriodOrItsAlias(run, from, std::min(to, from + S), ripple,
                                               ValleyPeriod(extremes, first, depth, interval));
        std::vector<double> other;
        const double otherStep =
            own > 0 ? CompressionGrid(extremes, first, depth, ripple, own, run.N, other) : 0;
        if (own > 0 && MissingOnTheGrid(other) < MissingOnTheGrid(ev)) {
            ev.swap(other);
            step = otherStep;
        }
    }
    const double spacing = step > 0 ? std::min(step, u) : u;
    if (ev.size() < 2 * static_cast<std::size_t>(run.N) + 2 || spacing > 2 * fQ ||
        cycle > kCmpSlowestMarks * run.N * fQ) {
        CmpFail(run);
        run.FailureText = kCmpNoRippleText;
        return;
    }
    MakeCmpCycles(run, kCmpCrankingWidth, 0);
}

}  // namespace

}  // namespace vx
