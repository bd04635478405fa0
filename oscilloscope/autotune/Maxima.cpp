/*
 * Places the ruler's ends on two maxima of the signal. FindMaxima measures the swing and lets one
 * of two scans collect heights and ruler positions. AutotuneByMaxima then picks one maximum for
 * each end, weighing height against distance from where that end stands now. The scan's Norm goes
 * along to the scoring.
 */
#include "oscilloscope/autotune/Maxima.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "platform/Format.h"

namespace vx {

namespace {

struct TSwing {
    double Min = 0;
    double Max = 0;
};

// Both ends are included, so first must be a valid index.
TSwing SwingOf(const TAutotuneContext& ctx, std::size_t first, std::size_t last) {
    TSwing s{ctx.Value(first), ctx.Value(first)};
    for (std::size_t k = first + 1; k <= last; ++k) {
        const double v = ctx.Value(k);
        if (v < s.Min) s.Min = v;
        if (v > s.Max) s.Max = v;
    }
    return s;
}

double PositionOfIndex(const TAutotuneContext& ctx, double index) {
    return ctx.Ruler.PositionOfTime(ctx.X0 + ctx.Dt * index);
}

// A stretch above half the swing is closed by more than w samples at or below half; a
// dip of up to w samples does not split it, a stretch of fewer than w is dropped.
void ScanMean(const TAutotuneContext& ctx, std::int64_t w, const TSwing& swing, TMaximaScan& scan) {
    const double half = 0.5 * (swing.Max - swing.Min);
    // On a flat signal half is 0 and no sample exceeds it, so no stretch is found.
    ScanStretches(
        ctx.First, ctx.Last, w, [&](std::size_t k) { return ctx.Value(k) - swing.Min > half; },
        [&](std::size_t from, std::int64_t run) {
            double sum = 0;
            double moment = 0;
            for (std::size_t i = from; i < from + static_cast<std::size_t>(run); ++i) {
                const double ai = ctx.Value(i) - swing.Min;
                sum += ai;
                moment += static_cast<double>(i) * ai;
            }
            // The value is the mean height of the stretch, not its top; the position is the
            // centroid weighted by height.
            scan.Maxima.push_back(
                {sum / static_cast<double>(run), PositionOfIndex(ctx, moment / sum)});
        });
    scan.Norm = half;
}

void ScanPeak(const TAutotuneContext& ctx, const TSwing& swing, TMaximaScan& scan) {
    // With a swing of 100 the threshold is 5: after a peak of 40 a fall to 36 leaves it open, a
    // fall to 34 closes it.
    const double thr = 0.05 * (swing.Max - swing.Min);
    double valley = ctx.Value(ctx.First);
    // NaN means that no peak is open. A peak still open at the end of the range is not recorded.
    double peak = std::numeric_limits<double>::quiet_NaN();
    std::size_t peakIndex = 0;
    for (std::size_t k = ctx.First; k <= ctx.Last; ++k) {
        const double v = ctx.Value(k);
        if (v < valley) valley = v;
        if (v - valley > thr && (std::isnan(peak) || v > peak)) {
            peak = v;
            peakIndex = k;
        }
        if (!std::isnan(peak) && peak - v > thr) {
            scan.Maxima.push_back(
                {peak - swing.Min, PositionOfIndex(ctx, static_cast<double>(peakIndex))});
            // Without the new valley the next sample on the way down would still stand above the
            // old one and open a false peak.
            valley = v;
            peak = std::numeric_limits<double>::quiet_NaN();
        }
    }
    scan.Norm = thr;
}

// The maximum that scores best against the target, taken out of the running.
double ChooseBorder(std::vector<TMaximum>& maxima, double target, double span, double norm) {
    std::size_t best = maxima.size();
    double bestScore = 0;
    for (std::size_t k = 0; k < maxima.size(); ++k) {
        if (std::isnan(maxima[k].Value)) continue;
        // A distance of one span halves the score. With norm 50, a height of 60 right at the
        // target scores 1.2, while 90 at half a span away scores 0.75 * 1.8 = 1.35 and wins.
        const double score =
            (1 - 0.5 * std::fabs(target - maxima[k].Position) / span) * (maxima[k].Value / norm);
        if (best == maxima.size() || score > bestScore) {
            best = k;
            bestScore = score;
        }
    }
    if (best == maxima.size()) return target;
    // NaN takes it out, so the second end cannot land on the same maximum.
    maxima[best].Value = std::numeric_limits<double>::quiet_NaN();
    return maxima[best].Position;
}

}  // namespace

TMaximaScan FindMaxima(const TAutotuneContext& ctx, TMaximaKind kind) {
    TMaximaScan scan;
    if (ctx.Values.empty() || ctx.First > ctx.Last || ctx.Last >= ctx.Values.size() ||
        !(ctx.Dt > 0))
        return scan;
    // Stretch width in samples, used by the mean scan alone: Dt = 0.0001 gives 5.
    const std::int64_t w = RoundHalfEven(0.0005 / ctx.Dt);
    const TSwing swing = SwingOf(ctx, ctx.First, ctx.Last);
    if (kind == TMaximaKind::Mean)
        ScanMean(ctx, w, swing, scan);
    else
        ScanPeak(ctx, swing, scan);
    return scan;
}

TAutotuneResult AutotuneByMaxima(const TAutotuneContext& ctx, TMaximaKind kind,
                                 bool fullCycleView) {
    const TAutotuneRuler& r = ctx.Ruler;
    if (ctx.Values.empty() || ctx.First > ctx.Last || ctx.Last >= ctx.Values.size() ||
        !(ctx.Dt > 0) || r.SigMax == r.SigMin)
        return TAutotuneResult::Fail(autotune_text::NotEnoughData());
    const std::int64_t w = RoundHalfEven(0.0005 / ctx.Dt);
    const auto n = static_cast<std::int64_t>(ctx.Last - ctx.First + 1);
    // A range shorter than one stretch width is refused for both kinds.
    if (w > n) return TAutotuneResult::Fail(autotune_text::NotEnoughData());
    TMaximaScan scan = FindMaxima(ctx, kind);
    if (scan.Maxima.size() < 2) return TAutotuneResult::Fail(autotune_text::NoMaxima());
    double s = r.StartPosition;
    double e = r.EndPosition;
    // Taken before s and e are overwritten, so both ends are scored against the same original
    // span. It is a divisor there, hence the zero test.
    const double span = e - s;
    if (span == 0 || !std::isfinite(span))
        return TAutotuneResult::Fail(autotune_text::DegenerateRuler());
    // The start chooses first and the end takes from what is left; the two may come out reversed
    // and are then swapped.
    s = ChooseBorder(scan.Maxima, s, span, scan.Norm);
    e = ChooseBorder(scan.Maxima, e, span, scan.Norm);
    if (s > e) std::swap(s, e);

    TAutotuneResult result;
    // The fit's tables stay empty, which keeps the scale linear.
    result.Ok = true;
    result.Fit.StartPosition = s;
    result.Fit.EndPosition = e;
    if (fullCycleView) result.FullCycleView = SpanView(ctx, s, e, true);
    return result;
}

}  // namespace vx
