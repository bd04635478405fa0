/*
 * Turns measured positions into a calibrated ruler and works out the views around it.
 * FitRulerToPoints rejects unusable input, takes a reference angle from RulerAnchor, picks the
 * point that carries it with NearestIndex, numbers the others from there and hands both lists to
 * WalkRulerFit; FitAngleAt reads angles back from such a fit. PlanAutotuneStep records the old
 * cycle's place and share, which KeepCycleInView turns back into a view, so the plan has to come
 * first. The functions keep no state between calls.
 */
#include "oscilloscope/autotune/RulerFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "oscilloscope/autotune/AutotuneTexts.h"
#include "platform/Format.h"

namespace vx {

bool AutotuneSameValue(double a, double b) {
    const double eps = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
    return std::fabs(a - b) <= eps;
}

TRulerFit WalkRulerFit(std::span<const double> p, std::span<const double> angle,
                       const TAutotuneRuler& ruler) {
    const double min = ruler.Minimum;
    const double max = ruler.Maximum;
    TRulerFit fit;
    fit.StartPosition = ruler.StartPosition;
    fit.EndPosition = ruler.EndPosition;
    const std::size_t f = std::min(p.size(), angle.size());
    bool startSet = false;
    for (std::size_t k = 1; k < f; ++k) {
        const double a1 = angle[k];
        const double a0 = angle[k - 1];
        const double c = (p[k] - p[k - 1]) / (a1 - a0);
        bool leftOut = false;
        // The first point at or beyond Minimum fixes the start. With angles -180, 180, 540, 900 at
        // 0.1, 0.3, 0.5, 0.7 and a scale of 0 to 720 it is 0.1 + 180 * 0.2 / 360 = 0.2. If point 0
        // is already past Minimum, the first segment is extended backwards.
        if (!startSet && min <= a1) {
            fit.StartPosition = p[k - 1] + (min - a0) * c;
            startSet = true;
            // A point on Minimum up to rounding can compare slightly above it and would otherwise
            // become a second node at the start.
            leftOut = AutotuneSameValue(min, a1);
        }
        // The last segment is extended when no point reaches Maximum. In the example 900 passes
        // 720, so the end is 0.5 + 180 * 0.2 / 360 = 0.6.
        if (k == f - 1 || a1 >= max) {
            fit.EndPosition = p[k - 1] + (max - a0) * c;
            break;
        }
        if (!leftOut && min < a1 && a1 < max) {
            fit.TableValues.push_back(a1);
            fit.TablePositions.push_back(p[k]);
        }
    }
    return fit;
}

TRulerAnchor RulerAnchor(const TAutotuneRuler& ruler, double step) {
    const std::int64_t d = std::max<std::int64_t>(1, RoundHalfEven(step));
    // Integer division truncates toward zero, as the scale's multiples are counted.
    const double a0 = static_cast<double>((RoundHalfEven(ruler.Minimum) / d) * d);
    // The multiple may lie off the ruler, so its position is extrapolated: Minimum 200 with step
    // 180 gives 180, before the start. Callers must rule out a scale of no length first.
    return {a0, ruler.StartPosition + (a0 - ruler.Minimum) *
                                          (ruler.EndPosition - ruler.StartPosition) /
                                          (ruler.Maximum - ruler.Minimum)};
}

std::size_t NearestIndex(std::span<const double> p, double position, std::size_t from,
                         std::size_t to, std::size_t stride) {
    std::size_t best = from;
    for (std::size_t k = from; k < to && k < p.size(); k += stride)
        if (std::fabs(position - p[k]) < std::fabs(position - p[best])) best = k;
    return best;
}

double FitAngleAt(const TRulerFit& fit, const TAutotuneRuler& ruler, double position) {
    // Nodes: the start at Minimum, the table, the end at Maximum; outside them the
    // outer segments go on.
    std::vector<double> ps{fit.StartPosition};
    std::vector<double> vs{ruler.Minimum};
    ps.insert(ps.end(), fit.TablePositions.begin(), fit.TablePositions.end());
    vs.insert(vs.end(), fit.TableValues.begin(), fit.TableValues.end());
    ps.push_back(fit.EndPosition);
    vs.push_back(ruler.Maximum);
    // Stops at the last segment even for positions beyond it. With nodes 0.2, 0.3, 0.5, 0.6 at 0,
    // 180, 540, 720, position 0.4 reads 180 + 0.1 * 360 / 0.2 = 360.
    std::size_t k = 1;
    while (k + 1 < ps.size() && position > ps[k]) ++k;
    const double dp = ps[k] - ps[k - 1];
    if (dp == 0) return vs[k - 1];
    return vs[k - 1] + (position - ps[k - 1]) * (vs[k] - vs[k - 1]) / dp;
}

std::optional<TRulerFit> FitRulerToPoints(std::span<const double> p, double step,
                                          const TAutotuneRuler& ruler, double angleOffset) {
    const std::size_t f = p.size();
    if (f < 2 || !(step > 0) || ruler.Maximum == ruler.Minimum ||
        !std::isfinite(ruler.Maximum - ruler.Minimum) || RoundHalfEven(step) <= 0)
        return std::nullopt;
    const TRulerAnchor anchor = RulerAnchor(ruler, step);
    // The last point is never the anchor.
    const std::size_t best = NearestIndex(p, anchor.Position, 0, f - 1);
    std::vector<double> angles(f);
    // Converted before subtracting, since k - best would wrap for points ahead of the anchor. With
    // best 1, step 720, anchor 0 and offset -10 the angles are -730, -10, 710.
    for (std::size_t k = 0; k < f; ++k)
        angles[k] = (static_cast<double>(k) - static_cast<double>(best)) * step + anchor.Angle +
                    angleOffset;
    return WalkRulerFit(p, angles, ruler);
}

TRulerSpan CenterRulerInView(const TRulerSpan& ruler, double viewStart, double viewLength) {
    const double w = std::clamp(ruler.End - ruler.Start, 0.1 * viewLength, viewLength);
    return {viewStart + (viewLength - w) / 2, viewStart + (viewLength + w) / 2};
}

bool RulerOnScreen(double leftPx, double widthPx, double chartWidthPx, bool recorderMode) {
    if (!recorderMode) return true;
    return !(leftPx < 0 || leftPx + widthPx > chartWidthPx);
}

std::optional<TIndexRange> AutotuneRange(std::size_t count, bool recorderMode, double x0, double dt,
                                         double axisMin, double axisMax) {
    if (count == 0) return std::nullopt;
    if (!recorderMode || !(dt > 0)) return TIndexRange{0, count - 1};
    const auto index = [&](double x) {
        // Compared as a double before the cast, because converting a negative, NaN or too large
        // value to size_t is undefined.
        const double i = std::nearbyint((x - x0) / dt);
        if (!(i > 0)) return std::size_t{0};
        if (i >= static_cast<double>(count - 1)) return count - 1;
        return static_cast<std::size_t>(i);
    };
    return TIndexRange{index(axisMin), index(axisMax)};
}

std::size_t ChannelToSyncIndex(std::size_t i, std::size_t first, std::size_t syncFirst,
                               double ratio) {
    const double j = std::nearbyint((static_cast<double>(i) - static_cast<double>(first)) * ratio +
                                    static_cast<double>(syncFirst));
    return j > 0 ? static_cast<std::size_t>(j) : 0;
}

std::size_t SyncToChannelIndex(std::size_t j, std::size_t first, std::size_t syncFirst,
                               double ratio) {
    if (!(ratio > 0)) return first;
    const double i =
        std::nearbyint((static_cast<double>(j) - static_cast<double>(syncFirst)) / ratio +
                       static_cast<double>(first));
    return i > 0 ? static_cast<std::size_t>(i) : 0;
}

TAutotuneStep PlanAutotuneStep(double s0, double s1, double viewStart, double viewLength,
                               const TRulerSpan& ruler, bool forward) {
    TAutotuneStep step;
    double d = s1 - s0;
    if (!(viewLength > 0) || d == 0 || !std::isfinite(d)) {
        step.Error = autotune_text::DegenerateRuler();
        return step;
    }
    // Filled before the range checks, so a refused step still carries what KeepCycleInView needs.
    // After the error above R stays 0, which that function tests for.
    step.Q = (s0 - viewStart) / viewLength;
    step.R = d / viewLength;
    step.ViewLength = (ruler.End - ruler.Start) + 2 * d;
    if (forward) {
        step.ViewStart = ruler.Start;
        // Up to three quarters of a cycle may hang over the end at 1. With d 0.2, a ruler at 0.5
        // to 0.7 gives 0.5 + 0.6 - 0.15 = 0.95 and passes; one at 0.7 to 0.9 gives 1.15 and is
        // refused.
        if (step.ViewStart + step.ViewLength - 0.75 * d > 1) {
            step.Error = autotune_text::NoNextCycle();
            return step;
        }
    } else {
        step.ViewStart = ruler.Start - 2 * d;
        if (step.ViewStart + 0.75 * d < 0) {
            step.Error = autotune_text::NoPreviousCycle();
            return step;
        }
        d = -d;
    }
    step.Shift = d;
    step.Ok = true;
    return step;
}

TViewSpan KeepCycleInView(double s0, double s1, const TAutotuneStep& step, double oldLength) {
    if (step.R == 0) return {0, oldLength};
    // Inverts Q and R: with Q 0.25 and R 0.5, a cycle now at 0.5 to 0.6 gives length 0.2 and start
    // 0.45.
    double length = (s1 - s0) / step.R;
    double start = s0 - step.Q * length;
    if (start < 0) {
        start = 0;
        length = oldLength;
    } else if (start + length > 1) {
        start = 1 - oldLength;
        length = oldLength;
    }
    return {start, length};
}

std::optional<TAxisViewRange> SpanView(const TAutotuneContext& ctx, double startPosition,
                                       double endPosition, bool zeroAtMiddle) {
    if (ctx.Values.empty() || !(ctx.Dt > 0)) return std::nullopt;
    const TAutotuneRuler& r = ctx.Ruler;
    const auto index = [&](double position) {
        return static_cast<double>(RoundHalfEven((r.TimeOfPosition(position) - ctx.X0) / ctx.Dt));
    };
    const double from = std::max(index(startPosition), static_cast<double>(ctx.First));
    const double to = std::min(index(endPosition), static_cast<double>(ctx.Last));
    if (!(from <= to)) return std::nullopt;
    double low = ctx.Value(static_cast<std::size_t>(from));
    double high = low;
    for (auto i = static_cast<std::size_t>(from); i <= static_cast<std::size_t>(to); ++i) {
        low = std::min(low, ctx.Value(i));
        high = std::max(high, ctx.Value(i));
    }
    const double margin = 0.05 * (high - low);
    return TAxisViewRange{low - margin, high + margin, zeroAtMiddle ? (low + high) / 2 : 0};
}

void ScanStretches(std::size_t first, std::size_t last, std::int64_t w,
                   const std::function<bool(std::size_t)>& above,
                   const std::function<void(std::size_t, std::int64_t)>& closed) {
    std::int64_t run = 0;
    std::int64_t gap = 0;
    std::size_t from = 0;
    for (std::size_t k = first; k <= last; ++k) {
        if (above(k)) {
            if (run == 0) from = k;
            ++run;
            // A spike of up to w samples leaves the gap count alone, so it does not restart the
            // wait for a long enough gap.
            if (run > w) gap = 0;
            continue;
        }
        // Tested before this sample is counted: with w 2, three samples above and then three below
        // close the stretch at the third. A stretch still open at last is not reported.
        if (run >= w && gap >= w) {
            closed(from, run);
            run = 0;
            gap = 0;
        }
        ++gap;
        if (gap > w) run = 0;
    }
}

TViewSpan ZoomToRuler(const TRulerSpan& ruler) {
    // A ruler at 0.4 to 0.6 gives start 0.375 and length 0.25; the result is not bounded to 0..1.
    const double w = ruler.End - ruler.Start;
    return {ruler.Start - 0.125 * w, 1.25 * w};
}

}  // namespace vx
