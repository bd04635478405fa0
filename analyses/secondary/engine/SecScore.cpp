// The spike candidates: their store (peak, width at half peak) and their score against
// the level steps, burn ends and charge starts around them.
#include <algorithm>
#include <cmath>

#include "analyses/secondary/engine/SecEngine.h"
#include "analyses/secondary/engine/SecLoader.h"

namespace vx {

// Storing comes first because it sizes the lists: the measurement writes Peak and Width into slot
// k.
void TSecEngine::AddSparkCandidate(std::int64_t k, std::int64_t i, double f, double d) {
    StoreSparkCandidate(k, i, f, d);
    MeasureSparkCandidate(k, i, d);
}

// Slot k is overwritten when it exists. i is a buffer index, but Pos keeps the absolute sample
// (BaseIndex + i), which is what scoring compares with the other lists. Peak and Width are left as
// they were until MeasureSparkCandidate runs for the same k.
void TSecEngine::StoreSparkCandidate(std::int64_t k, std::int64_t i, double f, double d) {
    TSecWork& w = Prm.Work;
    TSpikeList& sl = w.SpikeList;
    // The five arrays grow together, so one index is valid in each of them.
    if (k >= static_cast<std::int64_t>(sl.Size())) {
        const std::size_t n = static_cast<std::size_t>(k) + 1;
        sl.F.resize(n);
        sl.Pos.resize(n);
        sl.Step.resize(n);
        sl.Peak.resize(n);
        sl.Width.resize(n);
    }
    const auto K = static_cast<std::size_t>(k);
    sl.F[K] = f;
    sl.Pos[K] = w.BaseIndex + i;
    sl.Step[K] = d;
}

namespace {

// The peak of a candidate at buffer index i (the lowest sample of [lo, hi], the first of
// them, or the sample itself where none is lower) and its width at half peak, read straight
// from the buffers: X's test of the channels on every sample costs more than the sample.
template <bool Two>
void MeasurePeak(const double* neg, const double* pos, std::int64_t i, std::int64_t lo,
                 std::int64_t hi, double d, double& peakOut, std::uint32_t& width) {
    const auto x = [&](std::int64_t j) { return SecSignalAt<Two>(neg, pos, j); };
    double peak = x(i);
    std::int64_t jp = i;
    for (std::int64_t j = lo; j <= hi; ++j) {
        const double v = x(j);
        // Strict, so that of equal lows the first stays.
        if (v < peak) {
            peak = v;
            jp = j;
        }
    }
    peakOut = peak;
    // A step deeper than half the peak: the width is measured from the sample itself.
    if (2 * d < peak) jp = i;
    // Both counts below stop at the first sample not under half the peak. A peak of zero or above
    // therefore gives width 0.
    const double hl = 0.5 * peak;
    std::uint32_t h = 0, c = 0;
    for (std::int64_t j = jp; j >= lo && x(j) < hl; --j) ++h;
    for (std::int64_t j = jp; j <= hi && x(j) < hl; ++j) ++c;
    // Both walks count sample jp, so h + c includes it twice. A long tail after the peak is
    // replaced by the leading half mirrored: h = 3, c = 10 gives 6 instead of 13, provided the
    // step is at least as deep as half the peak; h = 3, c = 5 gives 8.
    width = c >= 2 * h && hl >= d ? 2 * h : h + c;
}

}  // namespace

// Slot k must already be stored, and the buffers must hold the 2 * PeakHalf - 1 samples centred on
// i: PeakHalf 5 reads i - 4 to i + 4.
void TSecEngine::MeasureSparkCandidate(std::int64_t k, std::int64_t i, double d) {
    TSecWork& w = Prm.Work;
    const std::int64_t lo = i - w.PeakHalf + 1, hi = i + w.PeakHalf - 1;
    const auto* neg = reinterpret_cast<const double*>(w.RawNeg.Data());
    const auto* pos = reinterpret_cast<const double*>(w.RawPos.Data());
    TSpikeList& sl = w.SpikeList;
    const auto K = static_cast<std::size_t>(k);
    if (w.UseTwo)
        MeasurePeak<true>(neg, pos, i, lo, hi, d, sl.Peak[K], sl.Width[K]);
    else
        MeasurePeak<false>(neg, pos, i, lo, hi, d, sl.Peak[K], sl.Width[K]);
}

// A base score from the candidate's own feature and step, plus the best match in each of three
// lists. Each bonus is capped by a share of v (all of it, 0.75, 0.1875), so that surroundings
// alone cannot lift a weak candidate far.
TSparkScore TSecEngine::ScoreSparkCandidate(std::int64_t k) {
    const TSecWork& w = Prm.Work;
    const TSpikeList& sl = w.SpikeList;
    const auto K = static_cast<std::size_t>(k);
    const std::int64_t u = sl.Pos[K];
    TSparkScore r;
    r.Index = k;
    r.Score = sl.F[K] / w.Tf;
    double v;
    // With F / Tf = 3 and Step / Td = 5, this branch gives v = 3 and score 3 + 3 = 6; the other
    // gives 8 for both, which also raises the caps of the later bonuses.
    if (!w.Scoring || r.Score >= 4.0 || sl.Peak[K] / w.Tf <= 0.2) {
        v = r.Score;
        r.Score += std::min(v, std::max(sl.Step[K] / w.Td, 0.0));
        r.StepOnly = 0;
    } else {
        r.Score += std::max(sl.Step[K] / w.Td, 0.0);
        v = r.Score;
        r.StepOnly = 1;
    }

    // Step match.
    {
        const TStepList& st = w.StepList;
        double best = 0;
        // The early break relies on positions ascending. The window excludes u - StepMatch and
        // includes u + StepMatch.
        for (std::int64_t j = w.StepCursor; j < static_cast<std::int64_t>(st.Size()); ++j) {
            const std::int64_t pos = st.Pos[static_cast<std::size_t>(j)];
            if (pos > u + w.StepMatch) break;
            if (pos <= u - static_cast<std::int64_t>(w.StepMatch)) continue;
            const double value = st.D[static_cast<std::size_t>(j)] / w.Td;
            if (value > 0 && value > best) {
                best = value;
                r.StepIdx = j;
            }
        }
        if (r.StepIdx >= 0) r.Score += std::min(v, best);
    }

    // Burn-end match.
    {
        const TBurnEndList& be = w.BurnEndList;
        // The burn may last most of a short interval: up to a switch-on 1 ms before the
        // next spark.
        const std::int64_t H = std::min<std::int64_t>(
            w.SpikeGap, std::max<std::int64_t>(w.Period / 3, w.Period - w.ChargeGap));
        const double absPeak = std::fabs(sl.Peak[K]);
        const double width = sl.Width[K];
        double bestValue = 0, bestW = 0;
        std::int64_t best = -1;
        for (std::int64_t j = w.BurnCursor; j < static_cast<std::int64_t>(be.Size()); ++j) {
            const auto J = static_cast<std::size_t>(j);
            const std::int64_t pos = be.Pos[J];
            const std::int64_t dist = pos - u;
            // Accepted burn ends lie in (u, u + H]. With Period 900, ChargeGap 700 and a larger
            // SpikeGap, H is 300, as a third of the period exceeds the remaining 200.
            if (dist > H) break;
            if (dist <= 0) continue;
            const double len = be.Len[J];
            double vf = be.F[J], vx = be.X[J];
            const double vs = be.S[J];
            // A long burn already under way at the candidate counts less: BurnMinLen 100 and len
            // 400 halve vf. This must precede the next line, which may clear the negative vx
            // tested here.
            if (vf > w.Tc && vx < -w.Tc && len > 2.0 * w.BurnMinLen && pos - be.Len[J] < u)
                vf = 2.0 * w.BurnMinLen * vf / len;
            if (vs > 0 && vx < 0) vx = 0;
            if (vf < w.Tc && w.Tc < vx) vx = 0;
            const double q = (vf + vx + vs) / w.Tc;
            // The weight grows with distance: a quarter of W05 gives a quarter of q, and from W05
            // on wq equals q.
            double wq = std::min(1.0, static_cast<double>(dist) / w.W05) * q;
            const double top = std::max(vf, vs);
            double value = q;
            if (be.Start[J] < u + static_cast<std::int64_t>(w.BurnLead) ||
                ((dist < w.W05 || pos - be.Len[J] < u) &&
                 (10.0 * static_cast<double>(pos - be.Start[J]) < len || top <= 0.15 * absPeak ||
                  (top <= 0.33 * absPeak && len >= 10 * width))))
                value = wq;
            // With both ends at least W1 away, zeroing both values keeps this one from replacing
            // the best, whose value and weight are positive once chosen.
            if (w.StepStrong && best >= 0 && dist >= w.W1 &&
                be.Pos[static_cast<std::size_t>(best)] - u >= w.W1) {
                const auto B = static_cast<std::size_t>(best);
                if (be.Before[B] < 2 * be.Before[J] && be.Sum[J] < 3 * be.Sum[B]) value = wq = 0;
            }
            bool better = value > bestValue;
            // A later end with a lower value can still win on weight if far enough behind. With
            // W05 50, a best at distance 10 with value 5, weight 1 and Len 20 yields to one at 200
            // with value and weight 4, since 190 > 60.
            if (!better && best >= 0 && bestW < wq) {
                const auto B = static_cast<std::size_t>(best);
                better = pos - be.Pos[B] >
                         std::max<std::int64_t>(w.W05, 3 * static_cast<std::int64_t>(be.Len[B]));
            }
            if (better) {
                best = j;
                bestValue = value;
                bestW = wq;
            }
        }
        if (best >= 0) {
            r.BurnIdx = best;
            r.Score += std::min(0.75 * v, bestValue);
        }
    }

    // Charge match.
    {
        const TChargeList& cl = w.ChargeList;
        const bool classic = Prm.Settings.Mode == kSecModeClassic;
        // At least 1, as n divides both the period and the spacing below.
        const double n = std::max<std::uint8_t>(1, Prm.Settings.CylinderCount);
        const std::int64_t period = classic ? w.Period : w.Period / static_cast<std::int64_t>(n);
        std::int64_t lo = u - period + w.ChargeLead + w.SpikeGap;
        if (w.Scoring) {
            const auto apart = static_cast<std::int64_t>(
                std::nearbyint(w.ResultHeader.Rate * 0.03428571428571429 / n));
            // The nearest earlier candidate more than apart samples back can only raise lo. At
            // rate 100000 with 4 cylinders, apart is 857.
            for (std::int64_t j = k - 1; j >= 0; --j) {
                const std::int64_t pos = sl.Pos[static_cast<std::size_t>(j)];
                if (pos < u - apart) {
                    lo = std::max(lo, pos + w.SpikeGap + w.ChargeLead);
                    break;
                }
            }
        }
        const std::int64_t hi = u - w.ChargeGap;
        double best = 0;
        for (std::int64_t j = w.ChargeCursor; j < static_cast<std::int64_t>(cl.Size()); ++j) {
            const auto J = static_cast<std::size_t>(j);
            const std::int64_t pos = cl.Pos[J];
            if (pos > hi) break;
            if (pos <= lo) continue;
            // X = 5, F = 3, Before = -1, After = 2 and TD = 2 give (3 - 1 + 2) / 2 = 2.
            const double value =
                (std::min(cl.X[J], cl.F[J]) - std::fabs(cl.Before[J]) + cl.After[J]) / w.TD;
            if (value > 0 && value > best) {
                best = value;
                r.ChargeIdx = j;
            }
        }
        if (r.ChargeIdx >= 0) r.Score += std::min(0.1875 * v, best);
    }
    return r;
}

// The reference points into the cache or scratch_, so a later call may overwrite it; copy the
// score to keep it.
const TSparkScore& TSecEngine::GetSparkScore(std::int64_t k) {
    TSecWork& w = Prm.Work;
    // Without a cache (none sized yet) the score is computed every time.
    if (w.ScoreCount <= 0 || static_cast<std::int64_t>(w.Scores.size()) < w.ScoreCount) {
        scratch_ = ScoreSparkCandidate(k);
        return scratch_;
    }
    // The second modulo keeps the slot non-negative for k before ScoreFirst: k = 3, ScoreFirst =
    // 5, ScoreCount = 8 gives 6.
    const std::int64_t at = ((k - w.ScoreFirst) % w.ScoreCount + w.ScoreCount) % w.ScoreCount;
    TSparkScore& e = w.Scores[static_cast<std::size_t>(at)];
    // Only the index is compared, so a cached score does not follow later changes to the lists
    // unless its entry is reset.
    if (e.Index != k) e = ScoreSparkCandidate(k);
    return e;
}

}  // namespace vx
