/*
 * Finds teeth in a square-wave signal and appends them to the tooth list. DigitalStep runs over
 * the new samples of the buffer with a small state machine: high level held, fall through the mid
 * level, low level held. It then hands the place of the fall to AddTooth, which checks it against
 * the predicted interval. The machine's state is kept in P, so a tooth may span calls. Once a
 * period is known, each accepted tooth sets the prediction and the debounce for the next.
 */
#include "core/crank/CpsDigital.h"

#include <algorithm>
#include <cmath>

#include "core/crank/CpsPeriod.h"

namespace vx {

void AddTooth(TSeekCpsPrm& P, std::int32_t a) {
    std::int32_t d = 0;
    if (P.ToothCount > 0) {
        d = a - P.ToothPos[P.ToothCount - 1];
        if (d <= 0) return;  // the tooth list stays increasing
    }
    const std::int32_t B = P.TeethPerRev;
    if (P.Expected > 0 && B > 0 && P.ToothCount > 0) {
        const double E = P.Expected;
        if (d < 0.7 * E || d > 1.4 * E) {
            // The ratio from which Expected was computed. Near 1 no gap was due, so with
            // CpsDigitalPeriod set an interval outside 0.7 to 1.4 E loses the track. At a gap, 0.5
            // to 3 E is still accepted and only flagged.
            const double ratio = P.NextRatio[WrapIndex(P.ToothCount - 1, B)];
            const bool regular = ratio >= 0.8 && ratio <= 1.2;
            if (P.CpsDigitalPeriod && (regular || d < 0.5 * E || d > 3 * E)) {
                P.Lost = true;
                return;
            }
            P.GapIrregular = true;
        }
    }
    AppendEdge(P, P.ToothPos, P.ToothTime, P.ToothCount, a, P.CrossTime);
    if (P.TeethPerRev == 0) {
        if (P.LateStart && P.PeriodStart == 0) P.PeriodStart = P.ToothCount / 2;
        DetectPeriod(P);
    }
    if (P.TeethPerRev > 0 && P.ToothCount >= 2) {
        const std::int32_t n = P.TeethPerRev;
        UpdateMinInterval(P, d);
        // An interval of 100 with a next ratio of 2 predicts 200 and a debounce of 50, unless
        // DebounceMax is lower.
        P.Expected = RoundI(d * P.NextRatio[WrapIndex(P.ToothCount - 1, n)]);
        P.Debounce = std::min(std::max(2, P.Expected / 4), P.DebounceMax);
    }
}

bool DigitalStep(TSeekCpsPrm& P) {
    if (!P.DigReady) {
        P.DigReady = true;
        P.Debounce = std::max(1, RoundI(5e-5 * P.PulseScale * P.Rate));
        P.DebounceMax = P.Debounce;
        P.WaitHigh = true;
        P.DigLastBase = P.BasePos;
    }
    if (P.BasePos != P.DigLastBase) {
        const std::int32_t d = P.BasePos - P.DigLastBase;
        // These positions are relative to the buffer and must follow its base, while the tooth
        // list holds absolute samples and needs no shift.
        P.CrossPos -= d;
        P.LastEdge -= d;
        P.DigLastBase = P.BasePos;
    }
    if (P.Lost || P.Finished) return true;

    const double* x = P.Buffer;
    const double high = P.HighLevel, mid = P.MidLevel, low = P.LowLevel;
    for (std::int32_t i = P.CurPos; i < P.EndPos; ++i) {
        const double xi = x[i];
        if (P.WaitHigh && xi > high) {
            P.WaitHigh = false;
            P.HighCountdown = P.Debounce;
        }
        // Needs Debounce samples in a row above high, the one that started the count included; one
        // lower sample starts the count again.
        if (P.HighCountdown > 0) {
            if (xi > high) {
                if (--P.HighCountdown == 0) P.HighSeen = true;
            } else {
                P.HighCountdown = P.Debounce;
            }
        }
        if (!P.WaitHigh && !P.CrossPending && xi <= mid) {
            P.CrossPos = i;
            P.CrossPending = true;
            if (P.Precise) {
                double f = 0.5;
                if (i > 0) {
                    const double xp = x[i - 1];
                    if (std::fabs(xp - xi) > 1e-12) f = (xp - mid) / (xp - xi);
                }
                P.CrossTime = static_cast<double>(i) - 1 + f + P.BasePos;
            }
        }
        P.AboveRun = xi > high ? P.AboveRun + 1 : 0;
        // A return above mid cancels the crossing only while the high level is unconfirmed or
        // after a full debounce above high; a shorter spike on the way down leaves the edge in
        // place.
        if (P.CrossPending && xi > mid && (P.HighCountdown > 0 || P.AboveRun >= P.Debounce))
            P.CrossPending = false;
        if (P.HighSeen && xi < low) {
            P.HighSeen = false;
            P.LowCountdown = P.Debounce > 1 ? P.Debounce / 2 : P.Debounce;
        }
        if (P.LowCountdown > 0) {
            if (xi >= low) {
                P.LowCountdown = P.Debounce;
            } else if (--P.LowCountdown == 0) {
                // The tooth lies at the mid-level crossing, not here, where the low level has been
                // confirmed.
                AddTooth(P, P.CrossPos + P.BasePos);
                P.LastEdge = P.CrossPos;
                if (P.Lost || P.Finished) break;
                P.WaitHigh = true;
                P.CrossPending = false;
            }
        }
    }

    if (!P.Lost) {
        if (P.Finished) return false;
        P.CurPos = P.EndPos;
        // The last sample stays in the buffer because the next scan's interpolation reads x[i -
        // 1].
        std::int32_t keep = P.EndPos - 1;
        // A crossing still waiting for its low level is where the next tooth lies.
        if (P.CrossPending || P.LowCountdown > 0) keep = std::min(keep, P.CrossPos);
        P.KeepPos = std::clamp(keep, 0, std::max(P.CurPos, 0));
        return true;
    }
    return !NoPeriodTimeout(P);
}

}  // namespace vx
