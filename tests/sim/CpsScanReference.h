// The analogue detector's scan in its plain per-sample form, working on the record's
// fields directly: the behaviour the detector's own scan must keep bit for bit. Given to
// SeekCps in place of that scan.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/crank/CpsEdge.h"
#include "core/crank/CpsPeriod.h"
#include "core/crank/SeekCps.h"

namespace vx::test {

// The fields of one extreme tracker in the record.
struct RefTrack {
    double& Val;
    double& Mean;
    double& Sum;
    std::int32_t& Pos;
    std::int32_t& NotBefore;
    std::int32_t& Count;
    bool& Armed;
    std::int32_t& Clip;
    std::int32_t& Blank;
};

// Blanking, candidate, hold and confirmation of one tracker at sample i. True when the
// scan must stop.
template <bool kHigh>
bool RefStepTrack(TSeekCpsPrm& P, const RefTrack& t, std::int32_t i, double xi, double xp, double s,
                  bool near, double scaled, double dev, double sum) {
    // Mirrors the high tracker onto the low one: with sg = -1 a new maximum passes the same tests
    // as a new minimum.
    constexpr double sg = kHigh ? -1.0 : 1.0;
    const double step = sg * (xp - xi);
    if (step > P.StepThr || (near && sg * (sum - scaled) > dev)) {
        // A step of 10 StepThr gives e = 2, so twice BlankStep. The negated test also lifts a NaN
        // to 1, as it does the small step of a blanking that only the band test asked for.
        double e = step / P.StepThr / 5;
        if (!(e >= 1)) e = 1;
        if (e > 4) e = 4;
        t.Blank = std::max(t.Blank, RoundI(e * P.BlankStep));
    }
    // Strict, so of equal values the earliest stays, and 0.0 does not replace -0.0.
    if (sg * t.Val > sg * xi && t.Blank == 0 &&
        (P.LowSpeed || t.Armed || sg * (s - xi) < P.EdgeThr)) {
        t.Val = xi;
        t.Mean = sum / P.SumLen;
        t.Sum = 0;
        t.Pos = i;
        t.Count = P.Hold;
    }
    // Lowered only after the candidate test: a Blank of 3 set at sample i bars i, i + 1 and i + 2.
    if (t.Blank > 0) --t.Blank;
    // A hold begun just above counts this sample already, so Sum takes in Hold samples from the
    // extreme on.
    if (t.Count > 0) {
        --t.Count;
        t.Sum += xi;
        if (t.Count == 0) {
            // Hold after the first hold, twice that after a second, three times from then on: the
            // longer an extreme lasts, the further the signal must have left it.
            const double k = std::min(3 * P.Hold, i + 1 - t.Pos);
            if (i < t.NotBefore || sg * (t.Sum - P.Hold * t.Val) < k * P.RiseMin) {
                t.Sum = 0;
                t.Count = P.Hold;
                if (-sg * t.Val > P.ClipLevel) ++t.Clip;
            }
        }
    }
    if (t.Armed && t.Count == 0 && std::isfinite(t.Val)) return ConfirmExtreme(P, kHigh, i, xi);
    return false;
}

inline void ReferenceScan(TSeekCpsPrm& P) {
    const std::int32_t H = P.HalfWin, SH = P.ShortHalf;
    const std::int32_t end = P.EndPos - H - P.CycleStep;
    if (end <= P.CurPos) return;
    const double* x = P.Buffer;
    double* ring = P.Ring.data();
    const std::int32_t ringLen = P.RingLen;
    const std::int32_t back = H % ringLen;
    const double sumLen = P.SumLen;
    const double invShort = 1.0 / P.ShortLen;
    const RefTrack lo{P.LowVal,   P.LowMean,  P.LowSum,  P.LowPos,  P.LowNotBefore,
                      P.LowCount, P.LowArmed, P.LowClip, P.LowBlank};
    const RefTrack hi{P.HighVal,   P.HighMean,  P.HighSum,  P.HighPos,  P.HighNotBefore,
                      P.HighCount, P.HighArmed, P.HighClip, P.HighBlank};

    double sum = P.Sum, shortSum = P.ShortSum;
    std::int32_t ringPos = P.RingPos;
    for (std::int32_t i = P.CurPos; i < end; ++i) {
        const double xi = x[i], xp = x[i - 1];
        sum += x[i + H] - x[i - H];
        const std::int32_t here = ringPos;
        ring[ringPos] = sum;
        if (++ringPos == ringLen) ringPos = 0;
        shortSum += x[i + SH] - x[i - SH];
        const double s = shortSum * invShort;

        const bool near = P.LowSpeed && P.BandLo <= sum && sum <= P.BandHi;
        double scaled = 0, dev = 0;
        if (near) {
            scaled = xi * sumLen;
            // The sum stored back samples ago: with ringLen 8, back 3 and here 1, r is -2 and
            // wraps to 6.
            std::int32_t r = here - back;
            if (r < 0) r += ringLen;
            dev = std::max(std::fabs(sum - ring[r]), P.BandTol);
        }
        // The low tracker goes first, and when it stops the scan the high one is not stepped at
        // this sample.
        if (RefStepTrack<false>(P, lo, i, xi, xp, s, near, scaled, dev, sum) ||
            RefStepTrack<true>(P, hi, i, xi, xp, s, near, scaled, dev, sum))
            break;
    }
    // After a break the sums and the ring already include the sample that stopped the scan.
    P.Sum = sum;
    P.ShortSum = shortSum;
    P.RingPos = ringPos;
}

}  // namespace vx::test
