// The learning of the detection's thresholds from the signal itself, with the one-time
// polarity check and the automatic inversion.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "analyses/secondary/engine/SecEngine.h"

namespace vx {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first step that may lie within the match distance of a spike at u: every earlier
// one is older than u - match and has its level after it long filled.
std::int64_t FirstStepNear(const TStepList& st, std::int64_t from, std::int64_t u,
                           std::int64_t match) {
    const auto begin =
        st.Pos.begin() + std::min<std::int64_t>(from, static_cast<std::int64_t>(st.Size()));
    return std::lower_bound(begin, st.Pos.end(), u - match + 1) - st.Pos.begin();
}

struct TStepMatch {
    double D = std::numeric_limits<double>::infinity();
    std::int64_t Index = -1;
};

// Whether the level taken 3.5 ms after step j is the resting level: no other spark came
// before that level's millisecond had passed, nor its coil's switch-on a millisecond before
// it, i.e. no later step within the event gap and W1 (4.5 ms) is as deep as kLearnRestShare
// of this one. The steps the learning keeps are at most about a millisecond apart, so a
// spark's own falling step is among them wherever it comes; the spikes it keeps are not (one
// a 3.5 ms stretch: on an engine firing every 2.5 ms every other spark). Another spark's
// step is about as deep as this one's (burn levels alike), at least six tenths of it where
// every other cylinder burns that much lower; a switch-on decaying over the dwell or the
// ringing of a burn's end give shallow falling steps only. Held by
// SecondaryPhysics.TheLearningsRestLevelOnSparksCloseTogether: a share above 0.6 misses the
// lower burns (their row, 2.5 ms apart, learns twice), a window short of 2.5 ms the next
// spark. A larger window or a smaller share cannot fail a row: a step they deny the resting
// level only keeps its level after uncorrected, and a level that rests after the spark as
// before it corrects the step by nothing.
constexpr double kLearnRestShare = 0.5;

bool LearnRestAfter(const TSecWork& w, std::int64_t j) {
    const TStepList& st = w.StepList;
    const auto J = static_cast<std::size_t>(j);
    const std::int64_t end = st.Pos[J] + static_cast<std::int64_t>(w.SpikeGap) + w.W1;
    for (std::size_t i = J + 1; i < st.Size() && st.Pos[i] < end; ++i)
        if (st.D[i] <= kLearnRestShare * st.D[J]) return false;
    return true;
}

// The deepest level step (corrected by the level after it where that is the resting level)
// within the match distance of spike k, as the learning reads it.
TStepMatch LearnMatch(const TSecWork& w, std::int64_t k, std::int64_t from) {
    const TStepList& st = w.StepList;
    const std::int64_t u = w.SpikeList.Pos[static_cast<std::size_t>(k)];
    const double f = w.SpikeList.F[static_cast<std::size_t>(k)];
    const std::int64_t match = w.StepMatch;
    TStepMatch m;
    for (std::int64_t j = FirstStepNear(st, from, u, match);
         j < static_cast<std::int64_t>(st.Size()); ++j) {
        const auto J = static_cast<std::size_t>(j);
        if (st.Pos[J] - u > match) break;
        if (std::isnan(st.After[J])) break;
        if (std::llabs(st.Pos[J] - u) >= match) continue;
        double d = st.D[J];
        if (10 * d < f && st.After[J] < st.Before[J] &&
            d - st.After[J] > 2 * (st.After[J] - st.Before[J]) && LearnRestAfter(w, j))
            d -= st.After[J];
        if (d < m.D) {
            m.D = d;
            m.Index = j;
        }
    }
    return m;
}

// One side of the polarity statistics (sign -1 the negative spikes, 1 the positive): the
// extreme of the stretch; once a gap passed without a more extreme one, the closed extreme
// joins the side's average when it reaches half of it, and a tenth of that average goes to
// the other side's.
void PolaritySide(double sign, double f, double ma, double mb, std::int64_t t, std::int64_t gap,
                  double& extreme, double& extremeAfter, std::int64_t& extremeTime, double& avg,
                  double& avgStep, double& otherAvg) {
    if (sign * f > sign * extreme) {
        extreme = f;
        extremeAfter = ma;
        extremeTime = t;
    } else if (t - extremeTime > gap) {
        const double ext = extreme, after = extremeAfter;
        extreme = f;
        extremeAfter = ma;
        extremeTime = t;
        if (sign * ext * 2 > sign * avg) {
            avg = (avg + ext) / 2;
            avgStep = (avgStep + after - mb) / 2;
            otherAvg += 0.1 * avg;
        }
    }
}

}  // namespace

bool SignalInverted(double n, double ns, double p, double ps) {
    if (n > 3 * p) return false;
    if (p > 3 * n) return true;
    if (ns > 3 * ps) return false;
    if (ps > 3 * ns) return true;
    if (ns / ps + n / p > 3) return false;
    if (ps / ns + p / n > 3) return true;
    return false;
}

double StepWeightOf(double tf, double td) {
    if (tf > 5 * td) return 1.0;
    if (tf > 15 * td) return 1.333333 - 0.066667 * tf / td;
    return 0;
}

std::int64_t TSecEngine::LearnBlock(std::int64_t i0, std::int64_t n, std::int64_t at) {
    TSecWork& w = Prm.Work;
    const TRingRow r = RingRow(w, at);
    const std::int64_t spikeGap = w.SpikeGap, stepMatch = w.StepMatch;
    const bool autoPolarity = Input.Options.AutoPolarity;
    for (std::int64_t j = 0; j < n; ++j) {
        const double f = r.F[j], d = r.D[j], mb = r.Mb[j], ma = r.Ma[j], yi = r.Y[j];
        const std::int64_t t = w.BaseIndex + i0 + j;
        w.AbsSum += std::fabs(yi);
        ++w.AbsCount;
        if (autoPolarity && !w.PolarityChecked) {
            PolaritySide(-1, f, ma, mb, t, spikeGap, w.NegExtreme, w.NegExtremeAfter,
                         w.NegExtremeTime, w.NegAvg, w.NegAvgStep, w.PosAvg);
            PolaritySide(1, f, ma, mb, t, spikeGap, w.PosExtreme, w.PosExtremeAfter,
                         w.PosExtremeTime, w.PosAvg, w.PosAvgStep, w.NegAvg);
        }
        TSpikeList& sl = w.SpikeList;
        if (sl.Pos.empty() || t - sl.Pos.back() > spikeGap) {
            sl.F.push_back(f);
            sl.Pos.push_back(t);
            sl.Step.push_back(0);
            sl.Peak.push_back(0);
            sl.Width.push_back(0);
        } else if (f < sl.F.back()) {
            sl.F.back() = f;
            sl.Pos.back() = t;
        }
        TStepList& st = w.StepList;
        if (st.Pos.empty() || t - st.Pos.back() > stepMatch) {
            st.D.push_back(d);
            st.Pos.push_back(t);
            st.Before.push_back(mb);
            st.After.push_back(kNaN);
            if (w.StepFillTime == 0) w.StepFillTime = t + spikeGap;
        } else if (d < st.D.back()) {
            if (w.StepFillTime == st.Pos.back() + spikeGap) w.StepFillTime = t + spikeGap;
            st.D.back() = d;
            st.Pos.back() = t;
            st.Before.back() = mb;
        }
        if (t == w.StepFillTime) FillStepAfter(mb);
        if (static_cast<std::int64_t>(sl.Size()) > w.SpikeCursor &&
            sl.Pos.back() - sl.Pos[static_cast<std::size_t>(w.SpikeCursor)] >
                static_cast<std::int64_t>(w.LearnSpan) * w.Period) {
            LearnEvaluate();
            if (stopWalk_ || w.Learned) return j + 1;
        }
    }
    return n;
}

void TSecEngine::LearnEvaluate() {
    TSecWork& w = Prm.Work;
    const auto spikes = static_cast<std::int64_t>(w.SpikeList.Size());
    const auto restart = [&] {
        w.AbsSum = 0;
        w.AbsCount = 0;
        // What lies behind the cursors is never read again, so it goes: the lists stay
        // short however long the learning lasts. The newest spike stays, as the stretch
        // that the next samples may still deepen, behind the cursor.
        TSpikeList& sl = w.SpikeList;
        const auto keep = static_cast<std::ptrdiff_t>(std::max<std::int64_t>(0, spikes - 1));
        sl.F.erase(sl.F.begin(), sl.F.begin() + keep);
        sl.Pos.erase(sl.Pos.begin(), sl.Pos.begin() + keep);
        sl.Step.erase(sl.Step.begin(), sl.Step.begin() + keep);
        sl.Peak.erase(sl.Peak.begin(), sl.Peak.begin() + keep);
        sl.Width.erase(sl.Width.begin(), sl.Width.begin() + keep);
        w.SpikeCursor = static_cast<std::int64_t>(sl.Size());
        TStepList& st = w.StepList;
        const std::int64_t drop = std::min(w.StepFillIndex, static_cast<std::int64_t>(st.Size()));
        st.D.erase(st.D.begin(), st.D.begin() + drop);
        st.Pos.erase(st.Pos.begin(), st.Pos.begin() + drop);
        st.Before.erase(st.Before.begin(), st.Before.begin() + drop);
        st.After.erase(st.After.begin(), st.After.begin() + drop);
        w.StepFillIndex -= drop;
        w.StepCursor = std::max<std::int64_t>(0, w.StepCursor - drop);
    };
    // The learning takes the deepest negative spikes for sparks, so on a probe the other
    // way round it fails, at speed attempt after attempt (the burn's end it then finds is
    // shallow against the mean level), and a check after it would never come. A failed
    // attempt whose positive spikes stand out as sparks must, and which the rule reads as
    // inverted, turns the signal at once.
    const double meanAbs = w.AbsSum / static_cast<double>(std::max<std::int64_t>(1, w.AbsCount));
    const auto invertedAtFailure = [&] {
        if (!Input.Options.AutoPolarity || w.PolarityChecked || !(w.PosAvg > 20 * meanAbs) ||
            !SignalInverted(-w.NegAvg, -w.NegAvgStep, w.PosAvg, w.PosAvgStep))
            return false;
        Invert();
        return true;
    };
    // A step's level after (taken 3.5 ms on) is the resting level only where the next
    // spark comes more than 4.5 ms after it; on a faster engine it lies on that spark's
    // burn. Each step tells that from the steps kept after it (LearnRestAfter).
    double fmin = 0, dmin = 0;
    for (std::int64_t k = w.SpikeCursor; k < spikes; ++k) {
        const TStepMatch m = LearnMatch(w, k, w.StepCursor);
        const double f = w.SpikeList.F[static_cast<std::size_t>(k)];
        if (m.D < 0 && f < m.D) {
            fmin = std::min(fmin, f);
            dmin = std::min(dmin, m.D);
            w.StepCursor = m.Index;
        }
    }
    if (std::fabs(fmin) < 20 * meanAbs || dmin == 0) {
        if (!invertedAtFailure()) restart();
        return;
    }
    const double tf = 0.25 * fmin, td = 0.25 * dmin;
    int counted = 0;
    double sumF = 0, sumD = 0;
    for (std::int64_t k = w.SpikeCursor; k < spikes; ++k) {
        const TStepMatch m = LearnMatch(w, k, 0);
        const double f = w.SpikeList.F[static_cast<std::size_t>(k)];
        if (m.D < 0 && f < m.D && m.D / td + f / tf > 2) {
            ++counted;
            sumF += f;
            sumD += m.D;
        }
    }
    if (counted < 5) {
        if (invertedAtFailure()) return;
        restart();
        w.LearnSpan += 10;
        return;
    }
    w.Tf = 0.25 * sumF / counted;
    w.Tf4 = 0.25 * w.Tf;
    w.Td = 0.25 * sumD / counted;
    w.Tc = -0.1 * w.Tf;
    w.TD = -0.025 * w.Tf;
    w.StepStrong = w.Td * 15 < w.Tf;
    w.StepWeight = StepWeightOf(w.Tf, w.Td);
    w.Learned = 1;
    w.SpikeList = {};
    w.StepList = {};
    w.SpikeCursor = w.StepCursor = 0;
    w.StepFillTime = 0;
    w.StepFillIndex = 0;
    if (Input.Options.AutoPolarity && !w.PolarityChecked) {
        const bool inverted = SignalInverted(-w.NegAvg, -w.NegAvgStep, w.PosAvg, w.PosAvgStep);
        w.PolarityChecked = 1;
        if (inverted) Invert();
    }
}

bool TSecEngine::Invert() {
    stopWalk_ = true;
    list_.AddWarning(sec_text::kInverted);
    const bool live = LiveCalc != 0;
    FreeCalcBuffers();
    ResetCalc();
    if (!PrepareCalc(true)) {
        // The preparation wrote its line; the step ends without a buffer.
        Prm.Work.CalcError = 1;
        return false;
    }
    TSecWork& w = Prm.Work;
    w.Unpack.Inverse[Prm.Settings.NegChannel % 8] = 1;
    if (w.UseTwo) w.Unpack.Inverse[Prm.Settings.PosChannel % 8] = 1;
    if (live) {
        // Analysis starts over, as a record's does, from the first sample of the live
        // analysis (the registration holds it and every one after it; the steps take the
        // way back in chunks): going on from the current signal's end would wait a second
        // learning span for the chain, on a two-cylinder engine at speed three quarters of
        // a second more.
        const auto n = static_cast<std::int64_t>(w.Source.Header.Samples);
        const std::int64_t from = std::clamp<std::int64_t>(liveFirst_, 0, n);
        w.Unpack.First = w.Unpack.End = w.BaseIndex = from;
    }
    w.PolarityChecked = 1;
    return true;
}

}  // namespace vx
