#include "core/crank/CpsPeriod.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/crank/CpsPattern.h"

namespace vx {

namespace {

// Positions are 32-bit and the seekings look at up to two cycles at once.
constexpr double kMaxCycle = 1 << 29;

std::int32_t SamplesPer(const TSeekCpsPrm& P, double seconds60) {
    const double s = seconds60 / P.Rpm * P.Rate;
    if (!(s >= 1)) return 1;  // also NaN from a zero speed or rate
    return RoundI(std::min(s, kMaxCycle));
}

std::int64_t Interval(const TSeekCpsPrm& P, std::int32_t j) {
    return static_cast<std::int64_t>(P.ToothPos[j + 1]) - P.ToothPos[j];
}

void ParsePattern(TSeekCpsPrm& P) {
    P.PatternParsed = true;
    P.PatternTdc = -1;
    ParseCps(P.Pattern, &P.PatternArr);
    if (P.PatternArr.empty()) return;
    std::int64_t teeth = P.PatternArr[0];
    for (std::size_t k = 1; k < P.PatternArr.size(); ++k) {
        const std::int32_t v = P.PatternArr[k];
        if (v < 0)
            teeth += v;
        else
            P.PatternTdc = v;
    }
    P.PatternTeeth = static_cast<std::int32_t>(teeth);
}

bool PatternHasGap(const TSeekCpsPrm& P) {
    return std::any_of(P.PatternArr.begin() + (P.PatternArr.empty() ? 0 : 1), P.PatternArr.end(),
                       [](std::int32_t v) { return v < 0; });
}

bool Constant(const std::vector<std::int32_t>& code, std::size_t from, std::size_t len) {
    for (std::size_t k = from + 1; k < from + len; ++k)
        if (code[k] != code[from]) return false;
    return true;
}

// Share of the turn of each of the B intervals from tooth `first`: the interval over the
// revolution that starts at it (or, near the list's end, the one that ends at it), so that
// a speed that rises or falls from turn to turn leaves the shares as they are.
std::vector<double> TurnShares(const TSeekCpsPrm& P, std::int32_t first, std::int32_t B) {
    std::vector<double> share;
    const std::int32_t last = P.ToothCount - 1;
    for (std::int32_t j = first; j < first + B; ++j) {
        std::int64_t turn = 0;
        if (j + B <= last)
            turn = static_cast<std::int64_t>(P.ToothPos[j + B]) - P.ToothPos[j];
        else if (j + 1 - B >= 0)
            turn = static_cast<std::int64_t>(P.ToothPos[j + 1]) - P.ToothPos[j + 1 - B];
        if (turn <= 0 || j + 1 > last) return {};
        share.push_back(static_cast<double>(Interval(P, j)) / static_cast<double>(turn));
    }
    return share;
}

// A steady wheel repeats exactly each revolution, and most of its intervals are alike:
// its normal pitch (a gap or an extra tooth's pieces are the few). The starter's swing
// changes the interval slowly over the turn, once per compression, so that the teeth of one
// pitch come at every interval between the fastest and the slowest: the codes of such teeth
// may repeat turn by turn too, but they measure the swing, not a wheel.
bool Swings(const TSeekCpsPrm& P, std::int32_t first, std::int32_t B) {
    const std::vector<double> share = TurnShares(P, first, B);
    return !share.empty() && FewAlike(share);
}

// Fills the per-tooth tables for period B with its first revolution at PeriodStart and
// raises the diagnostics that need the period. a is the normal interval.
void AcceptPeriod(TSeekCpsPrm& P, std::int32_t B, std::int64_t a) {
    const std::int32_t ps = P.PeriodStart;
    P.TeethPerRev = B;
    P.TeethPerCycle = 2 * B;
    P.Pitch.assign(B, 0.0);
    P.HoldRatio.assign(B, 0.0);
    P.NextRatio.assign(B, 0.0);
    if (P.Precise && P.Mode == 1) P.OddCount.assign(B, 0);

    const double r = static_cast<double>(P.ToothPos[ps + B]) - P.ToothPos[ps];
    for (std::int32_t j = ps; j < ps + B; ++j) {
        const double iv = static_cast<double>(Interval(P, j));
        const double prev =
            static_cast<double>(j == ps ? Interval(P, j + B - 1) : Interval(P, j - 1));
        P.Pitch[j % B] = iv * 60 / r;
        P.HoldRatio[j % B] = 0.4 * static_cast<double>(a) / iv;
        P.NextRatio[j % B] = iv / prev;
    }

    P.FewTeeth = P.Cylinders > 0 && P.TeethPerCycle / P.Cylinders <= 5;
    P.MeasuredRpm = RoundI(P.Rate * 60 / r);
    P.RpmMismatch = P.MeasuredRpm < 0.8 * P.Rpm || P.MeasuredRpm > 1.2 * P.Rpm;

    // Reference tooth: the latest tooth behind which the intervals stop following the
    // learned ratios, moved on to a tooth among regular pitches.
    for (std::int32_t L = P.ToothCount - 2; L >= 1; --L) {
        const std::int64_t iv = Interval(P, L);
        P.MinInterval = static_cast<std::int32_t>(std::min<std::int64_t>(P.MinInterval, iv));
        const double o = RoundI(static_cast<double>(iv) / P.NextRatio[L % B]);
        const double prev = static_cast<double>(Interval(P, L - 1));
        if (prev < 0.7 * o || prev > 1.4 * o) {
            P.RefTooth = L;
            break;
        }
    }
    auto regular = [&](std::int32_t t) {
        const double p = P.Pitch[WrapIndex(t, B)];
        return p >= 0.9 && p <= 1.1;
    };
    for (std::int32_t k = 0; k < B / 2 && P.RefTooth < P.ToothCount - 1; ++k) {
        if (regular(P.RefTooth) && regular(P.RefTooth + 1) && regular(P.RefTooth - 1)) break;
        ++P.RefTooth;
    }

    // A crank wheel turns twice a cycle (half the teeth between two marks), a cam wheel
    // once (all of them). 0.75 parts the two with the most room: no real signal lies near it,
    // only a cam wheel whose pickup misses sparks (k / (k + 1) for one in k + 1 missed) or a
    // crank wheel whose pickup takes stray sparks. A test of DetectPeriod in CpsPeriodTest holds
    // it with such mixes at 0.8 and 0.7 either side.
    const TLfcTeeth lfc = CountLfcTeeth(P, P.RefTooth);
    P.CamSensor = lfc.Intervals > 1 && B >= 0.75 * static_cast<double>(lfc.Teeth) / lfc.Intervals;
}

}  // namespace

bool FewAlike(std::span<const double> pitch) {
    if (pitch.empty()) return false;
    std::vector<double> v(pitch.begin(), pitch.end());
    std::sort(v.begin(), v.end());
    std::size_t most = 0;
    for (std::size_t lo = 0, hi = 0; lo < v.size(); ++lo) {
        while (hi < v.size() && v[hi] <= v[lo] * kAlike) ++hi;
        most = std::max(most, hi - lo);
    }
    return 2 * most < v.size();
}

std::int32_t CycleSamples(const TSeekCpsPrm& P) {
    return SamplesPer(P, 120);
}
std::int32_t RevSamples(const TSeekCpsPrm& P) {
    return SamplesPer(P, 60);
}

void UpdateMinInterval(TSeekCpsPrm& P, std::int32_t d) {
    P.MinInterval = std::min(P.MinInterval, d);
    if (P.MinInterval < P.MinIntervalLimit) P.RateTooLow = true;
}

void AppendEdge(TSeekCpsPrm& P, std::vector<std::int32_t>& list, std::vector<double>& times,
                std::int32_t& count, std::int32_t edge, double time) {
    const std::size_t at = static_cast<std::size_t>(std::max(count, 0));
    if (list.size() <= at) list.resize(at + 128);
    list[at] = edge;
    if (P.Precise) {
        if (times.size() <= at) times.resize(at + 128);
        times[at] = time;
    }
    count = static_cast<std::int32_t>(at + 1);
}

void DetectPeriod(TSeekCpsPrm& P) {
    if (P.PeriodWait > 0 && P.ToothCount < P.PeriodWait) return;
    const std::int32_t last = P.ToothCount - 1;
    const std::int32_t s = P.PeriodStart;
    if (s < 0 || s > last - 2) return;

    if (!P.PatternParsed) {
        ParsePattern(P);
        P.Candidates[0] = P.PatternTeeth;
    }
    // The pattern's teeth per revolution, 0 without a pattern.
    const std::int32_t want = std::max(P.PatternTeeth, 0);

    // A window of a little over four revolutions at the working speed. With a pattern it
    // also holds two revolutions of the pattern's teeth, so that the pattern's period can
    // be tested even when the working speed is twice the real one or more.
    const std::int64_t c4 = 4 * static_cast<std::int64_t>(RevSamples(P));
    std::int32_t e = -1;
    for (std::int32_t j = s + 1; j <= last - 1; ++j) {
        if (static_cast<std::int64_t>(P.ToothPos[j]) - P.ToothPos[s] > c4 &&
            j - s >= 2 * static_cast<std::int64_t>(want)) {
            e = j;
            break;
        }
    }
    if (e < 0 || e - s < 6) return;

    std::int64_t q = Interval(P, s);
    for (std::int32_t j = s; j <= e; ++j) q = std::min(q, Interval(P, j));
    if (q < P.MinTooth) {
        // Start again behind the last implausibly short interval.
        std::int32_t behind = s;
        for (std::int32_t j = s; j <= e; ++j)
            if (Interval(P, j) < P.MinTooth) behind = j + 1;
        P.PeriodStart = behind;
        return;
    }

    const std::int64_t shortLimit = RoundI(1.2 * static_cast<double>(q));
    double sum = 0;
    std::int32_t cnt = 0;
    for (std::int32_t j = s; j <= e; ++j) {
        const std::int64_t iv = Interval(P, j);
        if (iv < shortLimit) {
            sum += static_cast<double>(iv);
            ++cnt;
        }
    }
    // With a one-sample q nothing is shorter than round(1.2 q); q itself is the interval.
    std::int64_t a = cnt > 0 ? RoundI(sum / cnt) : q;
    if (a <= 0) return;

    const std::int32_t n = e - s;
    std::vector<std::int32_t> code(static_cast<std::size_t>(n) + 1);
    for (std::int32_t j = s; j <= e; ++j)
        code[j - s] = RoundI(2.0 * static_cast<double>(Interval(P, j)) / static_cast<double>(a));
    if (P.Mode == 1) {
        // A distorted gap of two teeth may code as 5 beside the 6s.
        const std::int32_t top = *std::max_element(code.begin(), code.end());
        std::int32_t second = std::numeric_limits<std::int32_t>::min();
        for (std::int32_t v : code)
            if (v < top) second = std::max(second, v);
        if (top == 6 && second == 5)
            for (std::int32_t& v : code)
                if (v == 5) v = 6;
    }

    const bool patternGapless = !P.PatternArr.empty() && !PatternHasGap(P);

    std::int32_t B = 0;
    std::int32_t lastTried = 0;
    for (std::size_t ci = 0; ci < P.Candidates.size() && B == 0; ++ci) {
        const std::int32_t p = P.Candidates[ci];
        if (p <= 0) continue;
        lastTried = p;
        for (std::int32_t m = 0; m <= n - 2 * p; ++m) {
            if (!std::equal(code.begin() + m, code.begin() + m + p, code.begin() + m + p)) continue;
            const bool exempt = ci == 0 && patternGapless;
            if ((exempt || !Constant(code, m, p)) && !Swings(P, s + m, p)) {
                P.PeriodStart += m;
                B = p;
                break;
            }
        }
    }

    const std::int32_t lfcRpm = P.LfcRpm ? *P.LfcRpm : 0;
    if (B == 0 && (lfcRpm > 0 || P.ToothCount > 10 * static_cast<std::int64_t>(n))) {
        std::int32_t u = (n + 1) / 4;
        if (lfcRpm > 0 && (lfcRpm < 0.75 * P.Rpm || lfcRpm > 1.3 * P.Rpm)) {
            u = RoundI(static_cast<double>(u) * P.Rpm / lfcRpm);
            P.LfcRpmMismatch = true;
        }
        lastTried = u;
        const std::int32_t lo = RoundI(0.6 * u), hi = RoundI(1.5 * u);
        const bool allConstant = Constant(code, 0, code.size());
        for (std::int32_t k = 0;; ++k) {
            bool inRange = false;
            for (int side = 0; side < (k == 0 ? 1 : 2); ++side) {
                const std::int32_t F = side == 0 ? u + k : u - k;
                if (F < lo || F > hi) continue;
                inRange = true;
                // A period must repeat inside the window to be tested at all.
                if (F < 1 || F >= n) continue;
                bool periodic = true;
                for (std::int32_t j = 0; j < F && F + j <= n && periodic; ++j)
                    periodic = code[j] == code[F + j];
                if (!periodic) continue;
                if (!allConstant) {
                    // With a pattern, a period of another tooth count is part of a
                    // revolution (a wheel whose gaps repeat) or another wheel: its speed
                    // would be wrong by the same factor. Look on for the pattern's.
                    if (want > 0 && F != want) continue;
                    if (Swings(P, s, F)) continue;
                    B = F;
                    break;
                }
                if (F > u) {
                    // Constant codes: only the first-cylinder marks can tell the period.
                    lastTried = 0;
                    const TLfcTeeth lfc = CountLfcTeeth(P, P.PeriodStart);
                    if (lfc.Intervals >= 2) {
                        const std::int32_t v =
                            RoundI(static_cast<double>(lfc.Teeth) / lfc.Intervals / 2);
                        if (18 * lfc.Intervals < v) {
                            P.PeriodWait = P.ToothCount + v;
                        } else if (v > 0 && lfc.FirstTooth + 1 + v <= last &&
                                   (want == 0 || v == want)) {
                            P.PeriodStart = lfc.FirstTooth + 1;
                            P.PeriodFromLfc = true;
                            a = Interval(P, P.PeriodStart);
                            for (std::int32_t j = P.PeriodStart; j < P.PeriodStart + v; ++j)
                                a = std::min(a, Interval(P, j));
                            B = v;
                        }
                    }
                    k = -1;  // the search ends here
                    break;
                }
            }
            if (B != 0 || k < 0 || !inRange) break;
        }
    }

    // The tables need one whole revolution behind PeriodStart plus one interval.
    if (B != 0 && (P.PeriodStart < 0 || P.PeriodStart + B > last)) B = 0;

    if (B == 0) {
        P.PeriodStart = std::min(P.PeriodStart + lastTried, std::max(last, 0));
        if (static_cast<double>(P.ToothPos[last]) - P.ToothPos[0] > 5 * P.Rate) {
            P.NoPeriod = true;
            P.Finished = true;
        }
        return;
    }
    AcceptPeriod(P, B, a);
}

std::int32_t FindTooth(const TSeekCpsPrm& P, std::int32_t a, std::int32_t& start) {
    const std::int32_t last = P.ToothCount - 1;
    if (start < 0 || start > last) return -1;
    if (a < P.ToothPos[start] || a > P.ToothPos[last]) return -1;
    for (std::int32_t i = start; i < last; ++i) {
        if (P.ToothPos[i] <= a && a <= P.ToothPos[i + 1]) {
            start = i;
            return std::abs(static_cast<std::int64_t>(P.ToothPos[i]) - a) <
                           std::abs(static_cast<std::int64_t>(P.ToothPos[i + 1]) - a)
                       ? i
                       : i + 1;
        }
    }
    return -1;
}

TLfcTeeth CountLfcTeeth(const TSeekCpsPrm& P, std::int32_t start) {
    TLfcTeeth r;
    if (!P.LfcMarks || !P.LfcCount) return r;
    const std::vector<std::int32_t>& marks = *P.LfcMarks;
    const std::int32_t count =
        static_cast<std::int32_t>(std::min<std::int64_t>(std::max(*P.LfcCount, 0), marks.size()));
    std::int32_t from = start;
    for (std::int32_t j = 0; j + 1 < count; ++j) {
        if (marks[j] <= 0 || marks[j + 1] <= 0) continue;
        const std::int32_t ia = FindTooth(P, marks[j], from);
        if (ia <= 0) continue;
        const std::int32_t ib = FindTooth(P, marks[j + 1], from);
        if (ib <= 0) continue;
        if (r.Intervals == 0) r.FirstTooth = ia;
        r.Teeth += ib - ia;
        ++r.Intervals;
    }
    return r;
}

bool NoPeriodTimeout(TSeekCpsPrm& P) {
    if (!P.NoPeriod && P.RefTooth >= 0 && P.RefTooth < P.ToothCount &&
        static_cast<double>(P.LastEdge) + P.BasePos - P.ToothPos[P.RefTooth] < P.Rate) {
        P.NoPeriod = true;
        P.Finished = true;
        return true;
    }
    return false;
}

}  // namespace vx
