/*
 * Turns the extremes of an analogue crank signal into tooth edges. AnalogStep sets up once, shifts
 * stored positions to the current buffer base, runs the scan and settles what to keep.
 * ConfirmExtreme fixes a high or low and, if the opposite one is known, calls ProcessEdge, which
 * locates the edge between them. Until a polarity is chosen, both edge directions are collected;
 * afterwards one direction feeds the tooth list. Each accepted tooth then renews the hold, the
 * predicted interval and the thresholds for the extremes that follow.
 */
#include "core/crank/CpsEdge.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/crank/CpsPeriod.h"
#include "core/crank/CpsScan.h"
#include "core/crank/CpsTrack.h"

namespace vx {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A hold of zero samples would confirm every new extreme at once.
void SetHold(TSeekCpsPrm& P, std::int64_t h) {
    P.Hold = static_cast<std::int32_t>(std::clamp<std::int64_t>(h, 1, 1 << 30));
}

// The slot depends on the absolute sample number, so it stays valid when the buffer base moves,
// but only for the last RingLen samples. The values are sums over SumLen samples; divide by that
// to compare them with the signal.
double RingAt(const TSeekCpsPrm& P, std::int32_t pos) {
    return P.Ring[WrapIndex(static_cast<std::int64_t>(P.BasePos) + pos, P.RingLen)];
}

void Setup(TSeekCpsPrm& P) {
    const double r = std::clamp(P.Rpm, 500, 2500);
    // The window shrinks as speed rises: at a Rate of 200000 it is 30 samples to each side for 800
    // rpm and 10 for 2400.
    P.HalfWin = std::max(1, RoundI(P.Rate * 1.5e-4 / (r / 800)));
    P.SumLen = 2 * P.HalfWin;
    // Too few samples for one window: Ready stays false and set-up is tried again in the next
    // call.
    if (P.EndPos - P.CurPos < P.SumLen) return;

    const std::int32_t S = CycleSamples(P);
    P.Ready = true;
    // The short window must stay inside the samples the long one reads.
    P.ShortHalf = std::min(std::max(1, RoundI(P.Rate * 2.5e-5)), P.HalfWin);
    P.ShortLen = 2 * P.ShortHalf;
    P.MinTooth = RoundI(P.Rate * 7.5e-5);
    P.BlankStep = std::max(1, RoundI(P.Rate * 2.5e-5));
    P.LowSpeed = P.Rpm < 1700;
    P.CycleStep = S / 60;
    P.EdgeThr = 0.1 * P.FullScale;
    P.RingLen = S;
    P.Ring.assign(static_cast<std::size_t>(S), 0.0);
    // The band limits are multiplied by SumLen, which puts them on the scale of the running sum.
    P.BandLo = (P.Mean - 0.3 * P.FullScale) * P.SumLen;
    P.BandHi = (P.Mean + 0.3 * P.FullScale) * P.SumLen;
    P.BandTol = 0.1 * P.FullScale * P.SumLen;
    P.RiseMin = 0.01 * P.FullScale;
    P.ClipLevel = 0.9 * P.FullScale;
    P.StepThr = 0.1 * P.FullScale;
    // Infinity lets the first sample replace the value. NaN marks that no extreme is confirmed
    // yet, which Confirm and EndOfChunk test.
    P.LowVal = kInf;
    P.HighVal = -kInf;
    P.LowConf = kNaN;
    P.HighConf = kNaN;
    P.LowCount = 0;
    P.HighCount = 0;
    P.LowArmed = true;
    P.HighArmed = true;
    SetHold(P, P.Hold);

    const double* x = P.Buffer;
    double sum = 0;
    for (std::int32_t j = P.CurPos; j < P.CurPos + P.SumLen; ++j) sum += x[j];
    P.Sum = sum;
    double shortSum = 0;
    // Both windows are centred on the same sample, CurPos + HalfWin, to which CurPos then moves.
    const std::int32_t from = P.CurPos + P.HalfWin - P.ShortHalf;
    for (std::int32_t j = from; j < from + P.ShortLen; ++j) shortSum += x[j];
    P.ShortSum = shortSum;
    P.CurPos += P.HalfWin;
    // The ring is indexed by absolute sample number.
    P.RingPos = WrapIndex(static_cast<std::int64_t>(P.BasePos) + P.CurPos, P.RingLen);
    P.LastBase = P.BasePos;
}

void Rebase(TSeekCpsPrm& P) {
    if (P.BasePos == P.LastBase) return;
    const std::int32_t d = P.BasePos - P.LastBase;
    P.LowPos -= d;
    P.LowConfPos -= d;
    P.HighPos -= d;
    P.HighConfPos -= d;
    // Zero stands for no limit and must not be shifted into a real position.
    if (P.LowNotBefore != 0) P.LowNotBefore -= d;
    if (P.HighNotBefore != 0) P.HighNotBefore -= d;
    P.LastEdge -= d;
    P.LastBase = P.BasePos;
}

// Confirms the extreme of tracker t at sample i. Returns true when the scan must stop.
template <bool kHigh>
bool Confirm(TSeekCpsPrm& P, std::int32_t i, double xi) {
    // Handles highs and lows with one body: sg flips the sign so that both are searched as minima.
    // Assigning through the const tracks changes P itself, which is how ProcessEdge gets to see
    // the confirmed values.
    const TTrack t = kHigh ? HighTrack(P) : LowTrack(P);
    const TTrack o = kHigh ? LowTrack(P) : HighTrack(P);
    constexpr double sg = kHigh ? -1.0 : 1.0;  // compare as minima
    const double* x = P.Buffer;
    const std::int32_t H = P.HalfWin;

    std::int32_t p = -1;
    double bestSum = 0;
    std::uint8_t code = 0;
    // At low speed a prominent extreme is compared with the windowed sums, to tell a narrow spike
    // from the real turning point. Code 0 means this comparison was not made.
    if (P.LowSpeed && std::fabs(t.Val - t.Mean) > P.EdgeThr) {
        // A windowed sum needs HalfWin samples on both sides, so the search keeps that far from
        // the buffer ends.
        const std::int32_t from = std::max(t.Pos - P.Hold, H);
        const std::int32_t to = std::min(P.EndPos - H - 1, t.Pos + P.Hold - 2);
        if (from <= to) {
            p = from;
            double best = sg * RingAt(P, from);
            for (std::int32_t j = from + 1; j <= to; ++j) {
                const double v = sg * RingAt(P, j);
                if (v < best) {
                    best = v;
                    p = j;
                }
            }
            bestSum = sg * best;
            code = t.Code;
            // The smoothed extreme lies too far from the raw one, so the raw one is sought again
            // on the side of p. With t.Pos 1000, p 1060, MinTooth 15 and Hold 100 the code is 1
            // and samples 1015 to 1160 are searched.
            if (std::abs(t.Pos - p) > P.MinTooth) {
                std::int32_t a, b;
                if (t.Pos < p) {
                    code = 1;
                    a = std::max(P.StartPos, t.Pos + P.MinTooth);
                    b = std::min(P.EndPos - 1, p + P.Hold);
                } else {
                    code = 3;
                    a = std::max(P.StartPos, p - P.Hold);
                    b = std::min(P.EndPos - 1, t.Pos - P.MinTooth);
                }
                a = std::max(a, 0);
                if (a <= b) {
                    std::int32_t q = a;
                    for (std::int32_t j = a + 1; j <= b; ++j)
                        if (sg * x[j] < sg * x[q]) q = j;
                    t.Val = x[q];
                    t.Pos = q;
                }
            } else {
                const std::int32_t a = std::max({H, P.StartPos, p - P.Hold, 0});
                const std::int32_t b = std::min(P.EndPos - H - 1, p + P.Hold - 2);
                if (a <= b) {
                    std::int32_t cnt = 0;
                    for (std::int32_t j = a; j <= b; ++j)
                        if (sg * (RingAt(P, j) / P.SumLen - x[j]) > 0.5 * P.EdgeThr) ++cnt;
                    // If under a fifth of the range lies clearly beyond the average, the raw
                    // extreme is a brief spike and code 2 uses the average instead. With a equal
                    // to b the quotient is infinite or NaN, the test fails and the code stays.
                    if (static_cast<double>(cnt) / (b - a) < 0.2) code = 2;
                }
            }
        }
    }
    t.Code = code;
    if (code == 2) {
        t.Conf = bestSum / P.SumLen;
        t.ConfPos = p;
    } else {
        t.Conf = t.Val;
        t.ConfPos = t.Pos;
    }

    // Skipped extremes are still stored as confirmed, so the first edge after them has a proper
    // starting point.
    if (P.SkipTeeth > 0) {
        --P.SkipTeeth;
    } else if (!std::isnan(o.Conf)) {
        // A confirmed high closes a rising edge, a confirmed low a falling one.
        ProcessEdge(P, kHigh ? TEdgeKind::Rising : TEdgeKind::Falling);
        P.LastEdge = t.ConfPos;
        if (P.Lost || P.Finished) return true;
    }

    t.NotBefore = 0;
    // Arming only the opposite tracker makes highs and lows alternate.
    o.Armed = true;
    t.Armed = false;
    t.Val = xi;
    // An opposite candidate from before this extreme belongs to the edge just closed. Resetting it
    // to infinity, with the sign that lets the next sample replace it, starts the search for the
    // other side afresh.
    if (o.Pos < t.Pos || o.Count == 0 ||
        (P.LowSpeed && o.Pos - t.Pos < P.Hold / 2 && sg * (o.Val - o.Mean) > P.EdgeThr))
        o.Val = -sg * kInf;
    return false;
}

// Returns false when the call of SeekCps ends here.
bool EndOfChunk(TSeekCpsPrm& P) {
    if (!P.Lost) {
        if (P.Finished) return false;
        P.CurPos = std::max(P.CurPos, P.EndPos - P.HalfWin - P.CycleStep);
        std::int32_t w = -1;
        // Keeps the signal back to the last edge but one; with the polarity open, both lists need
        // at least 3 edges and the earlier position counts.
        if (P.Polarity == 0) {
            const std::int32_t c = std::min(P.FallCount, P.RiseCount);
            if (c >= 3) w = std::min(P.FallPos[c - 2], P.RisePos[c - 2]);
        } else if (P.ToothCount > 2) {
            w = P.ToothPos[P.ToothCount - 2];
        }
        std::int32_t keep = w > 0 ? w - P.BasePos : P.KeepPos;
        // Keep what the next scan and the pending edge still read.
        keep = std::min(keep, P.CurPos - P.HalfWin - 1);
        if (!std::isnan(P.LowConf)) keep = std::min(keep, P.LowConfPos);
        if (!std::isnan(P.HighConf)) keep = std::min(keep, P.HighConfPos);
        P.KeepPos = std::max(keep, 0);
        return true;
    }
    // Reached only when the track is lost: the amplitude and the number of clipped samples are
    // turned into flags for the likely reason. More than 200 clipped samples is heavy, 51 to 200
    // slight.
    P.AmpTooSmall = 0.6 * P.FullScale > P.AmpMax;
    const std::int32_t k = P.LowClip + P.HighClip;
    if (k > 200)
        P.HeavyClip = true;
    else if (k > 50)
        P.SlightClip = true;
    return !NoPeriodTimeout(P);
}

}  // namespace

bool AnalogStep(TSeekCpsPrm& P, TEdgeScan scan) {
    if (!P.Ready) {
        Setup(P);
        if (!P.Ready) return true;
    }
    Rebase(P);
    // Without a scan of the caller's own, ScanEdges is used. A lost or finished search skips the
    // scan but still goes through EndOfChunk.
    if (!P.Lost && !P.Finished) (scan ? scan : ScanEdges)(P);
    return EndOfChunk(P);
}

bool ConfirmExtreme(TSeekCpsPrm& P, bool high, std::int32_t i, double xi) {
    return high ? Confirm<true>(P, i, xi) : Confirm<false>(P, i, xi);
}

// Remembers that a tooth's own mean lay too far from the overall mean. ToothCount is the index the
// tooth will get, as this runs before it is appended. The count per place in the revolution
// narrows the tolerance there in later turns.
void MarkOdd(TSeekCpsPrm& P) {
    if (P.UseLevels) return;
    if (P.ToothCount >= 0 && static_cast<std::size_t>(P.ToothCount) < P.OddTooth.size())
        P.OddTooth[P.ToothCount] = 1;
    const std::int32_t B = P.TeethPerRev;
    if (B > 0 && P.OddCount.size() == static_cast<std::size_t>(B))
        P.OddCount[WrapIndex(P.ToothCount, B)] += 1;
}

void ProcessEdge(TSeekCpsPrm& P, TEdgeKind kind) {
    const bool falling = kind == TEdgeKind::Falling;
    double amp = P.HighConf - P.LowConf;
    P.AmpMax = std::max(P.AmpMax, amp);
    P.StepThr = 0.1 * amp;
    const double mid = (P.HighConf + P.LowConf) / 2;
    P.BandLo = (mid - 0.4 * amp) * P.SumLen;
    P.BandHi = (mid + 0.4 * amp) * P.SumLen;
    P.BandTol = 0.1 * amp * P.SumLen;
    if (P.AmpMax > 1.9 * P.FullScale) P.RangeTooSmall = true;

    const std::int32_t B = P.TeethPerRev;
    if (B == 0) {
        P.AmpSum += amp;
        P.AmpCount += 1;
    } else {
        // Once the period is known, 30 % of the mean amplitude so far becomes a lower bound, so
        // that one weak tooth cannot pull the thresholds down to noise.
        if (P.AmpFloor == 0 && P.AmpCount > 0) P.AmpFloor = 0.3 * P.AmpSum / P.AmpCount;
        amp = std::max(amp, P.AmpFloor);
    }
    // Each edge moves the thresholds halfway to their targets: for a steady amplitude of 4,
    // EdgeThr settles at 1 and RiseMin at 0.4.
    P.EdgeThr = 0.5 * P.EdgeThr + 0.125 * amp;
    P.RiseMin = 0.5 * P.RiseMin + 0.05 * amp;

    // The thresholds above learn from both directions; from here on only the chosen one counts.
    if ((P.Polarity == 1 && !falling) || (P.Polarity == 2 && falling)) return;

    std::int32_t a = falling ? P.HighConfPos : P.LowConfPos;
    std::int32_t b = falling ? P.LowConfPos : P.HighConfPos;
    std::int32_t& span = falling ? P.FallSpan : P.RiseSpan;
    span = std::max(span, b - a);
    a = std::max(a, 1);  // the edge search looks one value back
    b = std::min(b, P.EndPos - 1);
    if (b <= a) return;

    const double* x = P.Buffer;
    const std::uint8_t closing = falling ? P.LowCode : P.HighCode;
    const std::uint8_t opening = falling ? P.HighCode : P.LowCode;
    // Codes 3 and 1 say that the smoothed extreme lay outside the raw pair, so the raw samples
    // between them are disturbed and the edge is read from the sums.
    bool useSums = P.RingLen > 0 && (opening == 3 || closing == 1);
    // The same holds if a single step exceeds StepThr while the sample is far from its local
    // average.
    if (!useSums && P.RingLen > 0 && P.Hold > P.SumLen) {
        for (std::int32_t j = a; j <= b && !useSums; ++j)
            useSums = std::fabs(x[j - 1] - x[j]) > P.StepThr &&
                      std::fabs(RingAt(P, j) - P.SumLen * x[j]) > P.EdgeThr * P.SumLen;
    }
    if (!useSums) {
        // A clipped extreme stands for the middle of its flat run.
        auto unclip = [&](std::int32_t end) {
            if (std::fabs(x[end]) <= P.ClipLevel) return end;
            std::int32_t first = end, last = end;
            const std::int32_t lowest = std::max(P.StartPos, 0);
            while (first - 1 >= lowest && std::fabs(x[first - 1]) > P.ClipLevel) --first;
            while (last + 1 <= P.EndPos - 1 && std::fabs(x[last + 1]) > P.ClipLevel) ++last;
            // A flat run from sample 200 to 210 gives 205, whichever end of it was confirmed.
            return (first + last) / 2;
        };
        a = std::max(unclip(a), 1);
        b = unclip(b);
        if (b <= a) return;
    }
    auto value = [&](std::int32_t j) { return useSums ? RingAt(P, j) : x[j]; };
    const double unit = useSums ? P.SumLen : 1.0;

    double v = 0;
    // The switching level is the mean of the values between the two extremes, on the scale of
    // SumLen if sums are used.
    for (std::int32_t j = a; j <= b; ++j) v += value(j);
    v /= (b - a + 1);

    if (P.Precise) {
        double frac = 0.2;
        if (P.UseLevels) {
            if (B > 0 && P.ToothLevel.size() == static_cast<std::size_t>(B))
                frac = 0.3 - std::min(P.ToothLevel[WrapIndex(P.ToothCount, B)], 0.25);
        } else {
            if (B > 0 && P.OddCount.size() == static_cast<std::size_t>(B))
                frac -= std::min(10, P.OddCount[WrapIndex(P.ToothCount, B)]) / 100.0;
            if (P.Polarity != 0 && P.OddTooth.size() <= static_cast<std::size_t>(P.ToothCount))
                P.OddTooth.resize(P.OddTooth.size() + 128, 0);
        }
        // A level close to the overall mean is replaced by that mean, which gives all such teeth
        // the same reference. With amplitude 4 and frac 0.2 this holds within 0.8; three odd marks
        // for this place reduce frac to 0.17.
        if (amp * frac > std::fabs(v / unit - P.Mean))
            v = P.Mean * unit;
        else
            MarkOdd(P);
    }

    // The edge: the first crossing toward the closing extreme that holds for Hold / 3 (past
    // it, or to b). Runs of the same side are skipped in tight loops, one for each way of
    // reading the values.
    const auto crossing = [&](const auto& at) {
        const auto near = [&](std::int32_t j) { return falling ? at(j) < v : at(j) >= v; };
        // The first of [j, end] on the given side, or end + 1.
        const auto seek = [&](std::int32_t j, std::int32_t end, bool side) {
            while (j <= end && near(j) != side) ++j;
            return j;
        };
        const std::int32_t hold = P.Hold / 3;
        std::int32_t j = seek(a, b, false);  // the run the span starts in is no crossing
        while ((j = seek(j, b, true)) <= b) {
            // With Hold 30 a crossing at 500 must stay on its side through 511, or to b if that
            // comes first. A shorter run is passed over and the search goes on from its end.
            const auto end = static_cast<std::int32_t>(
                hold < 0 ? j - 1 : std::min<std::int64_t>(b, std::int64_t{j} + hold + 1));
            const std::int32_t far = seek(j, end, false);
            if (far > end) return j;
            j = far;
        }
        return std::int32_t{-1};
    };
    const std::int32_t e = useSums ? crossing([&](std::int32_t j) { return RingAt(P, j); })
                                   : crossing([x](std::int32_t j) { return x[j]; });
    if (e < 0) return;
    const std::int32_t edge = e + P.BasePos;
    double time = 0;
    if (P.Precise) {
        // Sample e - 1 is never before a, because the search first skips to a value on the opening
        // side. The two values therefore enclose v, and 3 and 1 around a level of 2 give f = 0.5.
        const double v0 = value(e - 1), v1 = value(e);
        const double f = std::fabs(v1 - v0) <= 1e-12 ? 0.5 : (v - v0) / (v1 - v0);
        time = static_cast<double>(e) + P.BasePos - 1 + f;
    }

    if (P.Polarity == 0) {
        std::int32_t flat = 0;
        const double w = 0.2 * P.EdgeThr;
        // Counts the samples close to the level: the steeper the edge, the fewer there are.
        for (std::int32_t j = a; j <= b; ++j) {
            const double val = value(j);
            if (val > v - w && val < v + w) ++flat;
        }
        std::int32_t& flatMax = falling ? P.FallFlat : P.RiseFlat;
        flatMax = std::max(flatMax, flat);
        if (falling)
            AppendEdge(P, P.FallPos, P.FallTime, P.FallCount, edge, time);
        else
            AppendEdge(P, P.RisePos, P.RiseTime, P.RiseCount, edge, time);
        const std::int32_t otherCount = falling ? P.RiseCount : P.FallCount;
        if (otherCount > 0) {
            const std::int32_t d = edge - (falling ? P.RisePos : P.FallPos)[otherCount - 1];
            // The hold only shrinks here: an opposite edge 60 samples back reduces a hold of 200
            // to 60, so that the next extreme is confirmed in time.
            if (d > 0 && d < P.Hold) {
                SetHold(P, d);
                P.LowSpeed = P.SumLen * 2 < d;
            }
        }
        const std::int64_t S = CycleSamples(P);
        // Decided after at least 5 edges of each kind over more than 2 cycles, or 6 with
        // LateStart. The smaller product of flat count and span wins: 3 * 40 for falling against
        // 10 * 50 for rising picks polarity 1, and a tie picks rising.
        if (P.FallCount > 4 && P.RiseCount > 4 &&
            static_cast<std::int64_t>(P.FallPos[P.FallCount - 1]) - P.FallPos[0] >
                (P.LateStart ? 6 : 2) * S) {
            const bool fall = static_cast<std::int64_t>(P.FallFlat) * P.FallSpan <
                              static_cast<std::int64_t>(P.RiseFlat) * P.RiseSpan;
            P.Polarity = fall ? 1 : 2;
            P.ToothPos = std::move(fall ? P.FallPos : P.RisePos);
            P.ToothTime = std::move(fall ? P.FallTime : P.RiseTime);
            P.ToothCount = fall ? P.FallCount : P.RiseCount;
            P.FallPos = {};
            P.RisePos = {};
            P.FallTime = {};
            P.RiseTime = {};
        }
        // The edge is in its list; a decided polarity starts with the next one.
        return;
    }

    const std::int32_t d = P.ToothCount > 0 ? edge - P.ToothPos[P.ToothCount - 1]
                                            : std::numeric_limits<std::int32_t>::max();
    if (d <= 0) return;  // the tooth list stays increasing
    const bool nearGap = B > 0 && P.NextRatio[WrapIndex(P.ToothCount - 1, B)] > 1.5;
    const std::int32_t carry = P.GapCarry;
    // The edge that ends a gap may come early or late, and the next interval then makes up for it.
    // If 300 was expected and 260 came, the carry is -40; with 87 expected next, 140 does not fit,
    // but 140 - 40 does.
    P.GapCarry = nearGap ? d - P.Expected : 0;
    if (P.Expected > 0) {
        const double E = P.Expected;
        auto fits = [E](double q) { return q >= 0.7 * E && q <= 1.4 * E; };
        if (!fits(d) && !fits(static_cast<double>(carry) + d)) {
            // Inside a gap an edge at 0.3 to 0.7 of the expected interval is dropped and the track
            // kept; any other misfit loses it.
            if (!(nearGap && d >= 0.3 * E && d <= 0.7 * E)) P.Lost = true;
            return;
        }
    }

    AppendEdge(P, P.ToothPos, P.ToothTime, P.ToothCount, edge, time);
    if (P.TeethPerRev == 0) {
        // Set at the first tooth after a polarity choice, when the list is already filled: 13
        // teeth give a start at 6.
        if (P.LateStart && P.PeriodStart == 0) P.PeriodStart = P.ToothCount / 2;
        DetectPeriod(P);
    }
    if (P.TeethPerRev == 0) {
        // Without a period the hold may only fall, to half the shortest interval seen. The first
        // tooth has the largest possible d and changes nothing.
        if (d / 2 < P.Hold) {
            SetHold(P, d / 2);
            P.LowSpeed = P.SumLen * 2 < P.Hold;
        }
        return;
    }
    const std::int32_t n = P.TeethPerRev;
    UpdateMinInterval(P, d);
    // The hold follows the interval just measured, scaled by the ratio for its place in the
    // revolution.
    SetHold(P, RoundI(d * P.HoldRatio[WrapIndex(P.ToothCount - 2, n)]));
    const double next = P.NextRatio[WrapIndex(P.ToothCount - 1, n)];
    P.Expected = RoundI(d * next);
    const double rpm = P.Pitch[WrapIndex(P.ToothCount - 1, n)] / (P.Expected * P.SamplePeriod);
    // A predicted interval of zero makes the quotient infinite or NaN, and then the last speed
    // stays.
    if (std::isfinite(rpm)) P.SpeedRpm = RoundI(rpm);
    P.LowSpeed = P.SpeedRpm < 1700 && P.SumLen * 2 < P.Hold;
    // A gap comes next. With the low confirmed at 1000, 300 expected and a hold of 60, no low is
    // due before 1270, so a ripple inside the gap does not count as its end.
    if (next > 1.5) {
        // The extreme that closes the gap may not be taken before its place.
        if (P.Polarity == 2)
            P.LowNotBefore = P.LowConfPos + P.Expected - P.Hold / 2;
        else
            P.HighNotBefore = P.HighConfPos + P.Expected - P.Hold / 2;
    }
}

}  // namespace vx
