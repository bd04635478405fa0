/*
 * Drives the tooth seeking for one chunk at a time, with all state held in the record so that each
 * call resumes where the last one stopped. SeekCps takes the marker speed, waits for the engine,
 * classifies the signal once, and then hands every chunk to the analogue or the digital step. When
 * a step reports a loss, AfterLoss waits for enough further samples and ends the seeking. A stage
 * that lacks samples returns without finishing, and the caller tries again with more data.
 * SeekCpsInit must come first, because the shared buffer and Mem are set up there.
 */
#include "core/crank/SeekCps.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/crank/CpsDigital.h"
#include "core/crank/CpsEdge.h"
#include "core/crank/CpsPeriod.h"
#include "core/general/HugePages.h"

namespace vx {

namespace {

// Speed from the two cycle markers, once.
void MarkerSpeed(TSeekCpsPrm& P) {
    // Two revolutions lie between the markers, so rpm is 120 over their distance in seconds: 0.04
    // s gives 3000. Equal markers or a NaN MarkB fail the range test and give -1. Any nonzero
    // MarkRpm stops a second evaluation.
    if (P.MarkRpm != 0 || std::isnan(P.MarkA)) return;
    const double r = std::nearbyint(120 / std::fabs(P.MarkA - P.MarkB));
    if (r >= 100 && r <= 9000) {
        P.MarkRpm = static_cast<std::int32_t>(r);
        P.Rpm = P.MarkRpm;
    } else {
        P.MarkRpm = -1;
    }
}

// Waits for two active engine cycles in a row. Returns true once started.
bool EngineStart(TSeekCpsPrm& P) {
    if (P.Started) return true;
    const std::int32_t S = CycleSamples(P);
    const double* x = P.Buffer;
    while (P.EndPos - P.CurPos >= S) {
        const double* w = x + P.CurPos;
        double m = 0;
        for (std::int32_t j = 0; j < S; ++j) m += w[j];
        m /= S;
        double d = 0;
        for (std::int32_t j = 0; j < S; ++j) d += std::fabs(w[j] - m);
        d /= S;
        // Activity is the mean absolute deviation over one cycle, compared with 0.5 % of full
        // scale. WasActive lives in the record, so the two cycles may arrive in different chunks.
        if (d > 0.005 * P.FullScale) {
            if (P.WasActive) {
                P.Started = true;
                break;
            }
            P.WasActive = true;
        } else {
            P.WasActive = false;
        }
        P.CurPos += S;
    }
    // The break leaves CurPos at the start of the second active cycle. With S = 1000, activity in
    // the first two cycles stops at absolute 1000 and counts as active from the start; activity
    // first seen in the third stops at 3000 and is a late start.
    if (P.Started) {
        // Active from the first sample of the analysis (the stream may have been shifted).
        if (static_cast<std::int64_t>(P.BasePos) + P.CurPos == S) {
            P.CurPos = P.StartPos;
            P.SkipTeeth = 3;
        } else {
            P.LateStart = true;
            P.SkipTeeth = 10;
        }
        return true;
    }
    // Up to CurPos == S nothing is released, because the rewind to StartPos above may still need
    // the first cycle.
    if (P.CurPos > S) P.KeepPos = P.CurPos;
    return false;
}

// Tells an inductive wave from a square one over two cycles from CurPos.
void Classify(TSeekCpsPrm& P) {
    const std::int32_t S = CycleSamples(P);
    const std::int64_t n = 2 * static_cast<std::int64_t>(S);
    // Mode stays 0 here, so the next chunk tries again.
    if (P.EndPos - P.CurPos < n) return;
    const double* x = P.Buffer + P.CurPos;

    double m = 0;
    for (std::int64_t j = 0; j < n; ++j) m += x[j];
    m /= static_cast<double>(n);
    double d = 0, lowSum = 0, highSum = 0;
    std::int64_t lowCnt = 0;
    for (std::int64_t j = 0; j < n; ++j) {
        d += std::fabs(x[j] - m);
        if (x[j] >= m) {
            highSum += x[j];
        } else {
            lowSum += x[j];
            ++lowCnt;
        }
    }
    d /= static_cast<double>(n);
    const std::int64_t highCnt = n - lowCnt;
    P.Mean = m;
    P.PulseScale = 1.0;
    // One level rare (narrow pulses): move the middle toward it.
    if (lowCnt > 0 && lowCnt < 0.2 * static_cast<double>(n)) {
        // Example: lows at 0 for 10 % of the time and highs at 5 give a mean of 4.5, which moves
        // to 2.25. Otherwise the middle would sit close to the common level.
        m = (lowSum / static_cast<double>(lowCnt) + m) / 2;
        P.PulseScale = 0.5;
    } else if (highCnt > 0 && highCnt < 0.2 * static_cast<double>(n)) {
        m = (highSum / static_cast<double>(highCnt) + m) / 2;
        P.PulseScale = 0.5;
    }

    double lo = m - 0.1 * d, hi = m + 0.1 * d;
    double belowSum = 0, aboveSum = 0;
    std::int64_t belowCnt = 0, aboveCnt = 0;
    for (std::int64_t j = 0; j < n; ++j) {
        if (x[j] < lo) {
            belowSum += x[j];
            ++belowCnt;
        } else if (x[j] > hi) {
            aboveSum += x[j];
            ++aboveCnt;
        }
    }
    const double L = belowCnt > 0 ? belowSum / static_cast<double>(belowCnt) : lo;
    const double U = aboveCnt > 0 ? aboveSum / static_cast<double>(aboveCnt) : hi;
    // The limits now lie halfway from the middle to the mean of each side. A square wave spends
    // nearly all its samples outside them, while a sine has only about 79 % there, which is under
    // the 0.9 below.
    lo = m - (m - L) * 0.5;
    hi = m + (U - m) * 0.5;
    std::int64_t c = 0;
    for (std::int64_t j = 0; j < n; ++j)
        if (x[j] < lo || x[j] > hi) ++c;

    P.MinInterval = std::numeric_limits<std::int32_t>::max();
    if (static_cast<double>(c) / static_cast<double>(n) <= 0.9) {
        P.Mode = 1;
        P.MinIntervalLimit = 20;
        std::int64_t hold = n / 600;
        // Typical distance from a fall through lo to the next rise through hi, and back.
        bool stateLow = true;
        // The -1 values keep the first crossing out of the average, as it has no partner before
        // it. stateLow is true while a fall through lo is awaited.
        std::int64_t lastDown = -1, lastUp = -1, sum = 0, cnt = 0;
        for (std::int64_t j = 1; j < n; ++j) {
            if (stateLow) {
                if (x[j - 1] >= lo && x[j] <= lo) {
                    if (lastUp >= 0) {
                        sum += j - lastUp;
                        ++cnt;
                    }
                    lastDown = j;
                    stateLow = false;
                }
            } else if (x[j - 1] <= hi && x[j] >= hi) {
                if (lastDown >= 0) {
                    sum += j - lastDown;
                    ++cnt;
                }
                lastUp = j;
                stateLow = true;
            }
        }
        // The average crossing distance can only shorten the hold: n = 12000 caps it at 20, and an
        // average of 8 gives 8. It is at least 1.
        if (cnt > 0) hold = std::min(hold, sum / cnt);
        P.Hold = static_cast<std::int32_t>(std::max<std::int64_t>(hold, 1));
    } else {
        P.Mode = 2;
        P.Polarity = 2;
        P.MinIntervalLimit = 10;
        // With both levels present, the middle and swing come from them: 0 and 5 give thresholds
        // of 2, 2.5 and 3. Otherwise the earlier mean and deviation serve.
        if (belowCnt > 0 && aboveCnt > 0) {
            m = (U + L) / 2;
            d = U - L;
        }
        P.HighLevel = m + 0.1 * d;
        P.MidLevel = m;
        P.LowLevel = m - 0.1 * d;
    }
}

// After a loss: wait one second behind the last edge, then tell a drop-out from a stop.
void AfterLoss(TSeekCpsPrm& P) {
    // Keeps the samples from the last edge on through later shifts, since the checks below read
    // them once the wait is over.
    P.KeepPos = std::clamp(P.LastEdge, 0, std::max(P.CurPos, 0));
    if (static_cast<double>(P.EndPos) - P.LastEdge <= P.Rate) return;
    P.Finished = true;
    const double* x = P.Buffer;
    const std::int32_t from = std::clamp(P.LastEdge, 0, P.EndPos);
    if (P.Mode == 1) {
        // Ten blocks of a tenth of a second each: averaging their peak-to-peak values keeps one
        // spike or a slow drift from deciding alone.
        const std::int32_t b = RoundI(P.Rate) / 10;
        double t = 0;
        std::int32_t start = from;
        for (int k = 0; k < 10; ++k) {
            const std::int32_t end = std::min(start + b, P.EndPos - 1);
            if (end > start) {
                double m = 0;
                for (std::int32_t j = start; j < end; ++j) m += x[j];
                m /= end - start;
                double lo = x[start] - m, hi = lo;
                for (std::int32_t j = start; j < end; ++j) {
                    lo = std::min(lo, x[j] - m);
                    hi = std::max(hi, x[j] - m);
                }
                t += hi - lo;
            }
            start = end;
        }
        // A signal still swinging by more than five times AmpFloor means teeth were lost while the
        // engine turned: an average of 1.2 over a floor of 0.2 gives 6, a drop-out.
        P.Dropout = t / 10 / P.AmpFloor > 5;
    } else {
        const std::int32_t to = static_cast<std::int32_t>(
            std::min<std::int64_t>(P.EndPos - 1, static_cast<std::int64_t>(from) + RoundI(P.Rate)));
        std::int32_t L = 0, H = 0, runL = 0, runH = 0;
        for (std::int32_t j = from; j <= to; ++j) {
            // A sample between the two levels ends both runs.
            runL = x[j] < P.LowLevel ? runL + 1 : 0;
            runH = x[j] > P.HighLevel ? runH + 1 : 0;
            L = std::max(L, runL);
            H = std::max(H, runH);
        }
        if (P.ToothCount >= 2) {
            const double t =
                static_cast<double>(P.ToothPos[P.ToothCount - 1]) - P.ToothPos[P.ToothCount - 2];
            // t is the last tooth interval. For t = 500 at a Rate of 100000, runs of 6000 low and
            // 1500 high mean a stop, as does a single run above 50000. Fewer than two teeth leave
            // Dropout unchanged.
            const bool stopped = (10 * t < L && 2 * t < H) || L > 0.5 * P.Rate ||
                                 (10 * t < H && 2 * t < L) || H > 0.5 * P.Rate;
            P.Dropout = !stopped;
        }
    }
}

}  // namespace

TSeekCpsPrm::~TSeekCpsPrm() {
    SeekCpsFree(*this);
}

void SeekCpsInit(TSeekCpsPrm& P, std::uint32_t capacity, double* lent) {
    // A repeated call releases a buffer the record owns, but never a lent one. Positions and
    // seeking state are not reset here.
    if (P.OwnsBuffer) FreeHugePages(P.Buffer);
    MemManagerFree(P.Mem);
    P.Mem = TMemManager{};
    P.AllocFailed = false;
    P.OwnsBuffer = lent == nullptr;
    P.Buffer =
        lent != nullptr
            ? lent
            : static_cast<double*>(AllocateHugePages(std::size_t{capacity} * sizeof(double)));
    // Mem stays empty on failure, so a later shift of its group sets Overflow, and SeekCps returns
    // at once.
    if (!P.Buffer) {
        P.AllocFailed = true;
        return;
    }
    void* arrays[] = {P.Buffer};
    MemManagerInit(P.Mem, arrays, capacity, sizeof(double), &P.CurPos, &P.StartPos, &P.EndPos,
                   &P.KeepPos, &P.BasePos);
}

void SeekCpsFree(TSeekCpsPrm& P) {
    // Clearing OwnsBuffer below keeps a second call from freeing the buffer again. Counts and
    // flags such as ToothCount keep their values although the lists are emptied.
    if (P.OwnsBuffer) FreeHugePages(P.Buffer);
    P.Buffer = nullptr;
    P.OwnsBuffer = false;
    MemManagerFree(P.Mem);
    P.Mem = TMemManager{};
    P.Pattern = std::string();
    P.PatternArr = {};
    P.Ring = {};
    P.OddCount = {};
    P.ToothLevel = {};
    P.OddTooth = {};
    P.FallPos = {};
    P.RisePos = {};
    P.FallTime = {};
    P.RiseTime = {};
    P.Pitch = {};
    P.HoldRatio = {};
    P.NextRatio = {};
    P.ToothPos = {};
    P.ToothTime = {};
}

void SeekCps(TSeekCpsPrm& P, TEdgeScan scan) {
    if (!P.Buffer || P.Finished) return;
    // Positions written by the caller stay inside the buffer.
    P.EndPos = std::clamp<std::int32_t>(P.EndPos, 0, static_cast<std::int32_t>(P.Mem.Capacity));
    // EndPos is clamped first because it is the upper bound here.
    P.CurPos = std::clamp(P.CurPos, 0, P.EndPos);

    MarkerSpeed(P);
    if (!EngineStart(P)) return;
    if (P.Mode == 0) Classify(P);

    // A false return from either step ends the call before the loss handling.
    if (P.Mode == 1) {
        if (!AnalogStep(P, scan)) return;
    } else if (P.Mode == 2) {
        if (!DigitalStep(P)) return;
    } else {
        return;
    }
    if (P.Lost) AfterLoss(P);
}

void SeekCpsEnd(TSeekCpsPrm& P) {
    // A seeking that already knows TeethPerRev is left as it is, with Finished still false.
    if (!P.Buffer || P.Finished || P.TeethPerRev > 0) return;
    P.NoPeriod = true;
    P.Finished = true;
}

}  // namespace vx
