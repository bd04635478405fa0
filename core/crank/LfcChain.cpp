/*
 * Turns the stream of detected pulses into one mark per engine cycle. A pulse set of one polarity
 * is first locked, either by the cycle markers or by a search for the best chain of pulses one
 * cycle apart; tracking then predicts the next mark from the last and takes the best-scoring pulse
 * near it. The prediction comes from the tooth positions once the teeth of a cycle are known,
 * otherwise from the spacing of earlier marks or the given speed. Lock, search start, chain length
 * and marks persist in the record, so each call resumes where the pulses or teeth ran out.
 */
#include "core/crank/LfcChain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/crank/CpsPeriod.h"

namespace vx {

namespace {

// The pulses of the decided polarity.
struct TPulses {
    // Borrowed from the record's vectors, so the view is rebuilt on each FollowPulses call and
    // must not outlive a change to them. Positions must ascend, because After searches them by
    // bisection.
    const std::int32_t* Pos = nullptr;
    const std::int32_t* Area = nullptr;
    const std::int32_t* Slope = nullptr;
    std::int32_t Count = 0;

    std::int64_t Size(std::int32_t k) const {
        return static_cast<std::int64_t>(Area[k]) + Slope[k];
    }
    // First index at or after `from` whose position exceeds a.
    std::int32_t After(std::int32_t from, std::int64_t a) const {
        const std::int32_t* it =
            std::upper_bound(Pos + std::max(from, 0), Pos + Count, a,
                             [](std::int64_t v, std::int32_t p) { return v < p; });
        return static_cast<std::int32_t>(it - Pos);
    }
};

// With the polarity undecided the view stays empty, and FollowPulses returns on its zero count
// before a null pointer is read.
TPulses Pulses(const TSeekLfcPrm& P) {
    TPulses q;
    if (P.Polarity == 1) {
        q.Pos = P.NegPulsePos.data();
        q.Area = P.NegPulseArea.data();
        q.Slope = P.NegPulseSlope.data();
        q.Count = P.NegPulseCount;
    } else if (P.Polarity == 2) {
        q.Pos = P.PosPulsePos.data();
        q.Area = P.PosPulseArea.data();
        q.Slope = P.PosPulseSlope.data();
        q.Count = P.PosPulseCount;
    }
    return q;
}

// Looked up again for each tracked cycle, so tracking moves from spacing to teeth as soon as a
// tooth period appears.
bool HasToothPeriod(const TSeekLfcPrm& P) {
    return P.CpsCycleTeeth && *P.CpsCycleTeeth > 0 && TeethAvailable(P) > 0;
}

std::int32_t ClampAbs(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Best pulse in the window expected +- tol among the pulses from index `from` on:
// score (1 - |expected - position| x weight / tol) x size, the first of equal scores.
// Pulses between prevEnd and the window are counted in `between` (only those bigger
// than `bigger` when that is given).
struct TWindowHit {
    std::int32_t Best = -1;
    double Score = 0;
    std::int32_t Between = 0;
};

// The weight sets how much the window edge costs: with tol 250 and weight 0.5, a pulse of size 40
// lying 100 off scores (1 - 100 x 0.5 / 250) x 40 = 32, and at the edge it would keep half its
// size.
TWindowHit SearchWindow(const TPulses& q, std::int32_t from, std::int64_t prevEnd,
                        std::int64_t expected, std::int64_t tol, double weight,
                        const double* bigger) {
    TWindowHit h;
    const std::int64_t lo = expected - tol, hi = expected + tol;
    // Starts at the earlier of the two bounds, so one pass sees both the pulses before the window
    // and those inside it.
    for (std::int32_t k = q.After(from, std::min(prevEnd, lo - 1)); k < q.Count; ++k) {
        const std::int64_t pos = q.Pos[k];
        if (pos > hi) break;
        if (pos >= lo) {
            const double s = (1 - static_cast<double>(std::llabs(expected - pos)) * weight /
                                      static_cast<double>(tol)) *
                             static_cast<double>(q.Size(k));
            if (h.Best < 0 || s > h.Score) {
                h.Best = k;
                h.Score = s;
            }
        } else if (pos > prevEnd && (!bigger || static_cast<double>(q.Size(k)) > *bigger)) {
            ++h.Between;
        }
    }
    return h;
}

// ---- Lock by the markers ----

void LockByMarkers(TSeekLfcPrm& P, const TPulses& q) {
    // The markers may lock only before the first mark exists; a lock lost later is not retaken
    // here.
    if (P.Locked || P.MarkRpm <= 0 || q.Count <= 0 || P.MarkCount != 0) return;
    const std::int64_t a = P.MarkPosA, b = P.MarkPosB;
    if (std::max(a, b) < q.Pos[0]) {
        P.Finished = true;
        return;
    }
    // Both markers must not lie past the last pulse; until a pulse goes beyond the earlier one,
    // the decision waits for more data.
    if (std::min(a, b) >= q.Pos[q.Count - 1]) return;
    std::int32_t best = -1;
    std::int64_t dist = 0;
    for (std::int32_t k = 0; k < q.Count; ++k) {
        for (const std::int64_t m : {a, b}) {
            const std::int64_t d = std::llabs(m - q.Pos[k]);
            if (best < 0 || d < dist) {
                best = k;
                dist = d;
            }
        }
    }
    // The nearest pulse must lie within 0.4 of the marker distance: markers 10000 samples apart
    // accept a pulse up to 4000 away. Otherwise the seeking ends without a mark.
    if (static_cast<double>(std::llabs(a - b)) / 2.5 >= static_cast<double>(dist)) {
        P.Locked = true;
        P.LockedIdx = best;
        // Taken before AddMark, so MarkBase is the index of this lock's first mark and spacings
        // are never measured across two locks.
        P.MarkBase = P.MarkCount;
        AddMark(P, q.Pos[best]);
    } else {
        P.Finished = true;
    }
}

// ---- Chain search ----

// The expected cycle without a tooth period, from the spacing of the biggest pulses.
// False when the pulses do not tell one yet.
bool CycleFromSpacing(TSeekLfcPrm& P, const TPulses& q, std::int64_t& cycle) {
    const std::int32_t n = q.Count;
    std::int64_t h = q.Size(P.SearchStart);
    for (std::int32_t k = P.SearchStart; k < n; ++k) h = std::max(h, q.Size(k));
    double g = 0.66 * static_cast<double>(h);
    std::int32_t m = 0, e = -1;
    std::int64_t s = 0;
    // Lowers the threshold tenfold until at least two pulses exceed it, so that one outsized pulse
    // does not hide the rest. On leaving, e is the last pulse above the threshold.
    for (;;) {
        m = 0;
        s = 0;
        for (std::int32_t k = P.SearchStart; k < n; ++k) {
            if (static_cast<double>(q.Size(k)) > g) {
                s += q.Size(k);
                ++m;
                e = k;
            }
        }
        if (m > 1) break;
        if (g == 0) return false;
        g *= 0.1;
        // Sizes are whole numbers: below 1 every smaller threshold counts the same.
        if (std::fabs(g) < 1) g = 0;
    }
    if (static_cast<double>(q.Pos[n - 1]) - q.Pos[e] > P.Rate) {
        P.SearchStart = e + 1;  // no big pulse in the last second
        return false;
    }
    if (m < 5) return false;
    // The second threshold follows the mean of the big pulses instead of the maximum, which makes
    // it less dependent on a single peak.
    g = 0.66 * static_cast<double>(s) / m;

    struct TDist {
        std::int64_t D;
        std::int32_t To;
    };
    std::vector<TDist> kept;
    std::int32_t prev = -1;
    for (std::int32_t k = P.SearchStart; k < n; ++k) {
        if (!(static_cast<double>(q.Size(k)) > g)) continue;
        if (prev >= 0) {
            const std::int64_t d = static_cast<std::int64_t>(q.Pos[k]) - q.Pos[prev];
            // A cycle is two turns, hence 120: at 100000 Hz a distance of 15000 samples means 800
            // rpm. Distances outside 300 to 3000 rpm are dropped, but the next one is still
            // measured from the newer pulse.
            const double rpm = d > 0 ? 120 * P.Rate / static_cast<double>(d) : 0;
            if (rpm >= 300 && rpm <= 3000) kept.push_back({d, k});
        }
        prev = k;
    }
    if (kept.size() < 4) return false;

    std::int64_t J = static_cast<std::int64_t>(kept.size()), T = 0;
    for (const TDist& d : kept) T += d.D;
    bool good = false;
    // Outliers leave the running mean as they are met. For 100, 100, 100, 200 the mean is 125 and
    // the limits 94 to 156, so 200 goes and the mean becomes 100. Outliers ahead of the first good
    // distance also move the search start past them.
    for (const TDist& d : kept) {
        const double mean = static_cast<double>(T) / static_cast<double>(J);
        if (J < 2 || (d.D >= RoundI(0.75 * mean) && d.D <= RoundI(1.25 * mean))) {
            good = true;
        } else {
            T -= d.D;
            --J;
            if (!good) P.SearchStart = d.To;
        }
    }
    if (J <= 2) return false;
    if (P.Rpm <= 0) return false;  // no given speed to compare with

    const double X = RoundI(120.0 / P.Rpm * P.Rate);
    const std::int64_t L = T / J;
    const double l = static_cast<double>(L);
    const std::int32_t left = n - P.SearchStart;
    const double span = left > 0 ? static_cast<double>(q.Pos[n - 1]) - q.Pos[P.SearchStart] : 0;
    // With few pulses over a short span the measured spacing only has to confirm the given speed
    // roughly; the nominal cycle X is then used, not the measurement.
    if (left < 15 && span < 6 * X) {
        if (l < 0.7 * X || l > 1.4 * X) return false;
        cycle = static_cast<std::int64_t>(X);
    } else if (l >= 0.8 * X && l <= 1.2 * X) {
        cycle = static_cast<std::int64_t>(X);
    } else {
        // The measurement overrides the given speed. With X = 15000 and L = 7500 at 100000 Hz, the
        // spacing reads as 1600 rpm, above 1300, so the cycle is doubled to 15000. CycleLen keeps
        // the result for the first prediction in Track.
        cycle = L;
        // A pulse every turn (a wasted spark) at a plausible speed.
        if (l >= 0.4 * X && l <= 0.6 * X && 120 / l * P.Rate > 1300) cycle = 2 * L;
        P.CycleLen = ClampAbs(cycle);
    }
    return cycle > 0;
}

struct TChain {
    std::int32_t Hits = 0;
    std::int32_t Extras = 0;
    std::int32_t Cycles = 0;  // windows looked at
    double Score = 0;
    // Separates a chain cut short by lack of data from one that really failed; SearchChain stops
    // at the former and retries on a later call.
    bool RanOut = false;
};

TChain FollowChain(TSeekLfcPrm& P, const TPulses& q, std::int32_t j, bool teeth, std::int64_t cycle,
                   double weight) {
    TChain c;
    std::int64_t anchor = q.Pos[j];
    std::int32_t from = j + 1;
    const std::int64_t last = q.Pos[q.Count - 1];
    for (std::int32_t step = 0; step < P.ChainLen; ++step) {
        std::int64_t expected, tol;
        if (teeth) {
            std::int64_t cyc = 0;
            if (!OneCycleLater(P, anchor, expected, cyc)) {
                c.RanOut = true;  // the teeth do not reach that far yet
                break;
            }
            tol = cyc / 4;
        } else {
            expected = anchor + cycle;
            tol = cycle / 4;
        }
        tol = std::max<std::int64_t>(tol, 1);
        if (expected > last) {
            c.RanOut = true;
            break;
        }
        ++c.Cycles;
        // Counting of extra pulses starts a tolerance past the anchor, so ringing or a double
        // pulse close to the mark is not held against the chain.
        const TWindowHit h = SearchWindow(q, from, anchor + tol, expected, tol, weight, nullptr);
        c.Extras += h.Between;
        if (h.Best >= 0) {
            ++c.Hits;
            c.Score += h.Score;
            anchor = q.Pos[h.Best];
            from = h.Best + 1;
        } else {
            anchor = expected;  // a missing mark: go on from where it was due
        }
    }
    return c;
}

void SearchChain(TSeekLfcPrm& P, const TPulses& q) {
    if (P.Locked || P.Polarity == 0 || P.MarkRpm >= 1) return;
    const bool teeth = HasToothPeriod(P);
    const std::int32_t n = q.Count;
    P.SearchStart = std::clamp(P.SearchStart, 0, n);
    if (n - P.SearchStart <= (teeth ? 4 : 8)) return;

    std::int64_t cycle = 0;
    double weight;
    if (teeth) {
        // Pulses before the first tooth are skipped because LocateTooth would place them all on
        // tooth 0 and give a false prediction.
        const std::int32_t first = (*P.CpsTeeth)[0];
        while (P.SearchStart < n && q.Pos[P.SearchStart] < first) ++P.SearchStart;
        weight = 0.7;
    } else {
        if (!CycleFromSpacing(P, q, cycle)) return;
        weight = 0.5;
    }

    bool found = false, ambiguous = false;
    double bestScore = 0;
    std::int32_t best = -1, firstCand = -1, lastCand = -1;
    // A start needs three later pulses to reach three hits, hence the limit n - 4.
    for (std::int32_t j = P.SearchStart; j <= n - 4;) {
        const TChain c = FollowChain(P, q, j, teeth, cycle, weight);
        if (c.Hits >= 3) {
            const double share = teeth ? 0.5 : 0.7;
            // Without teeth the prediction is coarser, so more windows must be filled: 3 hits in 5
            // windows fail there (3 < 3.5) but pass with teeth (3 >= 2.5).
            if (c.Hits < share * c.Cycles) {
                P.SearchStart = j + 1;
            } else {
                if (!found || c.Score > bestScore) {
                    best = j;
                    bestScore = c.Score;
                }
                if (!found) firstCand = j;
                lastCand = j;
                found = true;
                if (c.Hits < 1.5 * c.Extras) ambiguous = true;
            }
        } else {
            if (c.RanOut) break;
            if (!found && P.ChainLen < 8) {
                ++P.ChainLen;
                continue;  // the same start, followed one cycle further
            }
        }
        ++j;
    }
    if (!found) return;
    // 180 / Rpm seconds is the time of three turns: 22500 samples at 800 rpm and 100000 Hz. An
    // ambiguous result needs candidates spread further than this; with no given speed the limit is
    // infinite and it never locks.
    const double revAndHalf =
        P.Rpm > 0 ? 180.0 / P.Rpm * P.Rate : std::numeric_limits<double>::infinity();
    if (ambiguous && !(static_cast<double>(q.Pos[lastCand]) - q.Pos[firstCand] > revAndHalf))
        return;
    // Asks for stronger evidence: the search restarts beyond the best pulse with chains of eight.
    // As the length is then no longer below 5, this does not repeat until a lost lock resets it.
    if (ambiguous && !teeth && P.ChainLen < 5) {
        P.SearchStart = best + 4;
        P.ChainLen = 8;
        return;
    }
    P.Locked = true;
    P.LockedIdx = best;
    P.MarkBase = P.MarkCount;
    AddMark(P, q.Pos[best]);
}

// ---- Tracking ----

void Track(TSeekLfcPrm& P, const TPulses& q) {
    const std::int32_t n = q.Count;
    while (P.Locked && P.MarkCount > 0 && n > 0) {
        const bool teeth = HasToothPeriod(P);
        // Predicted marks are stored negative, so spacings use the absolute value.
        const std::int64_t last = std::llabs(static_cast<std::int64_t>(P.Marks[P.MarkCount - 1]));
        std::int64_t cycle, tol, e;
        double weight;
        if (teeth) {
            if (!OneCycleLater(P, last, e, cycle)) return;
            tol = cycle / 12;
            weight = 0.9;
        } else {
            if (P.MarkCount - P.MarkBase >= 2)
                cycle = last - std::llabs(static_cast<std::int64_t>(P.Marks[P.MarkCount - 2]));
            else if (P.CycleLen > 0)
                cycle = P.CycleLen;
            else if (P.Rpm > 0)
                cycle = RoundI(120.0 / P.Rpm * P.Rate);
            else
                return;
            tol = cycle / 4;
            weight = 0.5;
            e = last + cycle;
        }
        if (cycle <= 0) return;  // marks out of order: nothing sensible to expect
        tol = std::max<std::int64_t>(tol, 1);
        // Waits until a pulse reaches the window's end, so a later, better pulse cannot be
        // overlooked. Each pass of the loop therefore adds a mark, drops the lock or returns.
        if (q.Pos[n - 1] < e + tol) return;

        const std::int32_t li = std::clamp(P.LockedIdx, 0, n - 1);
        // Only pulses above 75% of the last matched pulse's size count as extras, which keeps
        // small noise out of the statistics.
        const double g = 0.75 * static_cast<double>(q.Size(li));
        const TWindowHit h = SearchWindow(q, li + 1, last + tol, e, tol, weight, &g);
        const bool extra = h.Between > 0;
        const bool found = h.Best >= 0;
        P.Extras += extra;
        P.Misses += !found;
        // Ten misses in a row are taken back out of Misses at the next window, so one long gap
        // does not count as scattered misses: 13 becomes 3.
        if (P.MissRun10 >= 10) {
            P.Misses -= P.MissRun10;
            P.MissRun10 = 0;
        }
        if (found) {
            P.LockedIdx = h.Best;
            P.MissRun = P.MissRun10 = 0;
            AddMark(P, q.Pos[h.Best]);
            P.ExtraAtHits += extra;
            if (!P.FalseMarks && P.MarkCount > 8 && P.ExtraAtHits > 0.75 * P.MarkCount) {
                P.FalseMarks = true;
                P.Unstable = false;
            }
        } else {
            ++P.MissRun;
            ++P.MissRun10;
            // Without teeth each prediction rests on earlier ones, so the error grows over a gap.
            // The lock is dropped and the search resumes behind the last matched pulse with its
            // defaults; marks already stored stay.
            if (!teeth && P.MissRun > 2) {
                P.Locked = false;
                P.SearchStart = P.LockedIdx + 1;
                P.ChainLen = 3;
                P.CycleLen = 0;
                return;
            }
            AddMark(P, ClampAbs(-e));
        }
        // Judged only past 30 marks. At 40 marks, more than 20 windows with extras or more than 12
        // misses set the flag; once FalseMarks is set, only misses can.
        if (!P.Unstable && P.MarkCount > 30) {
            if (!P.FalseMarks && P.Extras > 0.5 * P.MarkCount)
                P.Unstable = true;
            else if (P.Misses > 0.3 * P.MarkCount)
                P.Unstable = true;
        }
        // Four marks span three cycles: marks at 1000, 16000, 31000 and 46000 give 15000 samples,
        // or 800 rpm at 100000 Hz.
        if (!teeth && !P.RpmDone && P.MarkCount - P.MarkBase == 4) {
            P.RpmDone = true;
            const std::int64_t D = (std::llabs(static_cast<std::int64_t>(P.Marks[P.MarkBase + 3])) -
                                    std::llabs(static_cast<std::int64_t>(P.Marks[P.MarkBase]))) /
                                   3;
            if (D > 0) {
                P.LfcRpm = RoundI(120 * P.Rate / static_cast<double>(D));
                P.LfcRpmMismatch = P.LfcRpm < 0.8 * P.Rpm || P.LfcRpm > 1.2 * P.Rpm;
            }
        }
    }
}

}  // namespace

// The vector grows in blocks and is longer than the marks in it; readers must go by MarkCount, not
// by its size.
void AddMark(TSeekLfcPrm& P, std::int32_t v) {
    const auto at = static_cast<std::size_t>(std::max(P.MarkCount, 0));
    if (P.Marks.size() <= at) P.Marks.resize(at + 128);
    P.Marks[at] = v;
    P.MarkCount = static_cast<std::int32_t>(at + 1);
}

// The order matters: SearchChain declines when a marker speed is given, so the markers decide
// first, and a fresh lock is tracked in the same call.
void FollowPulses(TSeekLfcPrm& P) {
    const TPulses q = Pulses(P);
    if (q.Count <= 0) return;
    LockByMarkers(P, q);
    if (P.Finished) return;
    if (!P.Locked) SearchChain(P, q);
    if (P.Locked) Track(P, q);
}

std::int32_t TeethAvailable(const TSeekLfcPrm& P) {
    if (!P.CpsTeeth || !P.CpsCount) return 0;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(std::max(*P.CpsCount, 0), P.CpsTeeth->size()));
}

// Walks from the hint, which is quick when queries move forward in small steps. With teeth at 100,
// 200 and 300, position 250 gives index 1 and fraction 0.5. A position before the first tooth
// gives tooth 0; one past the last tooth fails.
bool LocateTooth(const TSeekLfcPrm& P, std::int64_t a, std::int32_t hint, TToothAt& at) {
    const std::int32_t n = TeethAvailable(P);
    if (n <= 0) return false;
    const std::int32_t* T = P.CpsTeeth->data();
    std::int32_t k = std::clamp(hint, 0, n - 1);
    while (k > 0 && T[k] > a) --k;
    while (k < n && a > T[k]) ++k;
    if (k >= n) return false;
    if (k == 0 || a == T[k]) {
        at = {k, 0.0};
    } else {
        at = {k - 1, static_cast<double>(a - T[k - 1]) / static_cast<double>(T[k] - T[k - 1])};
    }
    return true;
}

// Carries the fraction between two teeth over to the same gap one cycle later, so the prediction
// follows speed changes: 0.5 past tooth 10 with 116 teeth per cycle lands midway between teeth 126
// and 127. Both must exist already, otherwise it fails and the caller waits.
bool OneCycleLater(TSeekLfcPrm& P, std::int64_t a, std::int64_t& pos, std::int64_t& cycle) {
    TToothAt at;
    if (!P.CpsCycleTeeth || !LocateTooth(P, a, P.CpsIdx, at)) return false;
    P.CpsIdx = at.Index;
    const std::int64_t j = static_cast<std::int64_t>(at.Index) + *P.CpsCycleTeeth;
    const std::int32_t n = TeethAvailable(P);
    if (j >= n - 1) return false;
    const std::int32_t* T = P.CpsTeeth->data();
    pos = T[j] +
          RoundI(static_cast<double>(static_cast<std::int64_t>(T[j + 1]) - T[j]) * at.Fraction);
    cycle = pos - a;
    return true;
}

}  // namespace vx
