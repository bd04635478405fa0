/*
 * Calibrates the ruler from a vacuum trace whose rises above zero come one cylinder step apart.
 * FindVacuumCrossings collects the half-waves, and AutotuneFromVacuum checks their spacing,
 * chooses the crossing that carries the anchor angle, by a synchronisation pulse if there is one,
 * and fits the ruler through them. Only then can the optional points be placed, because their
 * angles are read from the finished fit. FindExtremes supplies those points, with each crossing's
 * search bounded by its neighbours.
 */
#include "oscilloscope/autotune/Vacuum.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/general/General.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "oscilloscope/autotune/SyncMarks.h"
#include "platform/Format.h"

namespace vx {

namespace {

// In FindExtremes this stands for no candidate yet, since any ordinary number could be a real
// sample.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double TimeOf(const TAutotuneContext& ctx, double index) {
    return index * ctx.Dt + ctx.X0;
}

// The valve-event extremes around one crossing, as sample indices.
struct TCrossingExtremes {
    bool MinimumPassed = false;
    std::size_t Minimum = 0;
    bool MaximumFound = false;
    // Set by the search after the crossing and meaningful only with MaximumFound: the first
    // accepted maximum, the highest sample from there on, and the lowest after that.
    std::size_t M1 = 0, M2 = 0, M3 = 0;
};

TCrossingExtremes FindExtremes(const TAutotuneContext& ctx, std::size_t s, double peak,
                               std::size_t lo, std::size_t hi, int valveCount) {
    TCrossingExtremes e;
    // Minima before the crossing, going back.
    const double t1 = 0.02 * peak;
    int wanted = valveCount > 2 ? 2 : 1;
    double cur = ctx.Value(s);
    double mn = kNaN;
    std::size_t mnIndex = s;
    for (std::size_t i = s + 1; i-- > lo;) {
        const double v = ctx.Value(i);
        cur = std::max(cur, v);
        // A minimum becomes a candidate once the signal lies more than t1 under the highest value
        // passed, and counts once it has risen more than t1 again. With peak 100, going back over
        // 0, -1, -3, -5, -4, -2 confirms -5 on reaching -2.
        if (cur - v > t1 && (std::isnan(mn) || v < mn)) {
            mn = v;
            mnIndex = i;
        }
        if (!std::isnan(mn) && v - mn > t1) {
            cur = v;
            mn = kNaN;
            e.Minimum = mnIndex;
            if (--wanted == 0) break;
        }
    }
    e.MinimumPassed = wanted == 0;
    // The maximum after the crossing.
    const double t2 = 0.08 * peak;
    double lo2 = ctx.Value(s);
    double mx = kNaN;
    for (std::size_t i = s; i <= hi; ++i) {
        const double v = ctx.Value(i);
        lo2 = std::min(lo2, v);
        if (v - lo2 > t2 && (std::isnan(mx) || v > mx)) {
            mx = v;
            e.M1 = i;
        }
        if (!std::isnan(mx) && mx - v > t2) {
            // A confirmed bump of 0.66 of the peak or less is skipped and the search starts afresh
            // from the current value: with peak 100 a bump of 50 is passed over, one of 70 is
            // taken.
            if (mx > 0.66 * peak) {
                e.MaximumFound = true;
                break;
            }
            lo2 = v;
            mx = kNaN;
        }
    }
    if (e.MaximumFound) {
        e.M2 = e.M1;
        // The first maximum need not be the highest; when it is, M2 stays equal to M1, which the
        // caller checks.
        for (std::size_t i = e.M1; i <= hi; ++i)
            if (ctx.Value(i) > ctx.Value(e.M2)) e.M2 = i;
        e.M3 = e.M2;
        for (std::size_t i = e.M2; i <= hi; ++i)
            if (ctx.Value(i) < ctx.Value(e.M3)) e.M3 = i;
    }
    return e;
}

}  // namespace

std::vector<TVacuumCrossing> FindVacuumCrossings(const TAutotuneContext& ctx) {
    std::vector<TVacuumCrossing> out;
    if (ctx.Values.empty() || ctx.First > ctx.Last || ctx.Last >= ctx.Values.size() ||
        !(ctx.Dt > 0))
        return out;
    double max = ctx.Value(ctx.First);
    for (std::size_t i = ctx.First; i <= ctx.Last; ++i) max = std::max(max, ctx.Value(i));
    const double half = 0.5 * max;
    const std::int64_t wmin = RoundHalfEven(0.003 / ctx.Dt);
    std::int64_t run = 0;
    std::int64_t gap = 0;
    double peak = 0;
    std::size_t start = 0;
    for (std::size_t i = ctx.First; i <= ctx.Last; ++i) {
        const double v = ctx.Value(i);
        if (v > 0) {
            if (run == 0) start = i;
            peak = std::max(peak, v);
            ++run;
            continue;
        }
        // Reached when a positive run ends. The gap is cleared only by a half-wave that passes all
        // three tests, so small ripples do not restart it. A half-wave already under way at First
        // fails on the gap, and one still open at Last is not evaluated.
        if (run > wmin && gap > wmin && peak > half) {
            // A half-wave too soon after the previous one is the same crossing twice.
            bool accept = out.empty();
            if (!accept) {
                const TVacuumCrossing& prev = out.back();
                // Measured from the end of the last accepted half-wave to this start. For lengths
                // 100 and 110 it must exceed 69.3 samples.
                const double spacing =
                    static_cast<double>(start) - (static_cast<double>(prev.Start) + prev.Length);
                accept =
                    spacing > 0.33 * (static_cast<double>(prev.Length) + static_cast<double>(run));
            }
            if (accept)
                out.push_back({peak,
                               ctx.Ruler.PositionOfTime(TimeOf(ctx, static_cast<double>(start))),
                               static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(run)});
            gap = 0;
        }
        ++gap;
        run = 0;
        peak = 0;
    }
    return out;
}

TAutotuneResult AutotuneFromVacuum(const TAutotuneContext& ctx, const TVacuumOptions& options) {
    const TAutotuneRuler& r = ctx.Ruler;
    if (ctx.Values.empty() || ctx.Last < ctx.First || ctx.Last - ctx.First < 100 ||
        ctx.Last >= ctx.Values.size())
        return TAutotuneResult::Fail(autotune_text::NotEnoughData());
    if (ctx.Cylinders <= 0) return TAutotuneResult::Fail(autotune_text::NoCylinders());
    if (!(ctx.Dt > 0) || r.Maximum == r.Minimum || r.SigMax == r.SigMin)
        return TAutotuneResult::Fail(autotune_text::DegenerateRuler());

    const std::vector<TVacuumCrossing> crossings = FindVacuumCrossings(ctx);
    const std::size_t f = crossings.size();
    if (f < 2) return TAutotuneResult::Fail(autotune_text::NoVacuumCrossings());
    std::vector<double> pos(f);
    for (std::size_t k = 0; k < f; ++k) pos[k] = crossings[k].Position;
    const double period = (pos[f - 1] - pos[0]) / static_cast<double>(f - 1);
    for (std::size_t k = 1; k < f; ++k) {
        const double d = pos[k] - pos[k - 1];
        // Compared with the mean interval, so one missing crossing can spoil the series: 0.1, 0.2,
        // 0.3, 0.4, 0.8 has mean 0.175, and the last interval 0.4 exceeds 0.35.
        if (d < 0.5 * period || d > 2 * period)
            return TAutotuneResult::Fail(autotune_text::VacuumPeriodicity());
    }

    const auto n = static_cast<std::size_t>(ctx.Cylinders);
    // Whole degrees: 4 cylinders give 180, 7 give 103.
    const double step = static_cast<double>(RoundHalfEven(720.0 / ctx.Cylinders));
    std::vector<TSyncPulse> pulses;
    if (ctx.SyncVisible)
        pulses = FindSyncPulses(ctx.Sync, ctx.SyncFirst, ctx.SyncLast, ctx.SyncGain, ctx.SyncOffset,
                                ctx.SyncRate);
    TRulerAnchor anchor;
    std::size_t b = 0;
    if (pulses.empty()) {
        anchor = RulerAnchor(r, step);
        b = NearestIndex(pos, anchor.Position, 0, f - 1);
    } else {
        // A pulse tells the cylinders apart, so the anchor is a multiple of the whole cycle
        // instead of one step.
        anchor = RulerAnchor(r, 720);
        std::size_t strongest = 0;
        for (std::size_t k = 1; k < pulses.size(); ++k)
            if (pulses[k].Area > pulses[strongest].Area) strongest = k;
        const double ms = static_cast<double>(
            SyncToChannelIndex(pulses[strongest].Start, ctx.First, ctx.SyncFirst, ctx.SyncRatio));
        std::size_t b0 = 0;
        for (std::size_t k = 1; k < f; ++k)
            if (std::fabs(crossings[k].Start - ms) < std::fabs(crossings[b0].Start - ms)) b0 = k;
        // Only crossings a whole number of cycles from b0 are candidates. With 4 cylinders and b0
        // 6 they are 2, 6, 10 and so on, and the one nearest the anchor's present position changes
        // the ruler least.
        b = NearestIndex(pos, anchor.Position, b0 % n, f, n);
    }
    std::vector<double> angles(f);
    for (std::size_t k = 0; k < f; ++k)
        angles[k] = (static_cast<double>(k) - static_cast<double>(b)) * step + anchor.Angle;

    TAutotuneResult result;
    result.Ok = true;
    result.Fit = WalkRulerFit(pos, angles, r);
    if (options.FullCycleView)
        result.FullCycleView =
            SpanView(ctx, result.Fit.StartPosition, result.Fit.EndPosition, false);

    if (!options.Points) return result;
    const auto angleOfIndex = [&](std::size_t i) {
        return FitAngleAt(result.Fit, r, r.PositionOfTime(TimeOf(ctx, static_cast<double>(i))));
    };
    TCrossingExtremes previous;
    for (std::size_t m = 0; m < f; ++m) {
        const std::size_t s = crossings[m].Start;
        std::size_t lo = ctx.First;
        // Going back ends at the low after the previous wave's maximum if that was found,
        // otherwise at the previous crossing.
        if (m > 0) lo = previous.MaximumFound ? previous.M3 : crossings[m - 1].Start;
        std::size_t hi;
        if (m + 1 < f) {
            hi = crossings[m + 1].Start;
        } else {
            // The last crossing has no successor, so the distance to the one before is mirrored:
            // 900 after 700 gives 1100, held within s..Last. At least two crossings exist here, so
            // m - 1 is valid.
            const auto mirrored = static_cast<std::int64_t>(2 * s) -
                                  static_cast<std::int64_t>(crossings[m - 1].Start);
            hi = static_cast<std::size_t>(std::clamp<std::int64_t>(
                mirrored, static_cast<std::int64_t>(s), static_cast<std::int64_t>(ctx.Last)));
        }
        const TCrossingExtremes e =
            FindExtremes(ctx, s, crossings[m].Peak, lo, hi, options.ValveCount);
        // Stored before the scale check, because the next crossing needs these bounds even when
        // this one lies off the ruler and gets no points.
        previous = e;
        const double angle = angleOfIndex(s);
        if (angle < r.Minimum - 1 || angle > r.Maximum + 1) continue;
        if (e.MinimumPassed) result.Points.push_back({e.Minimum, true, false, {}, kNaN});
        if (e.MaximumFound) {
            // One point takes both flags when the maxima coincide, instead of two on the same
            // sample.
            if (e.M1 == e.M2) {
                result.Points.push_back({e.M1, true, true, {}, kNaN});
            } else {
                result.Points.push_back({e.M1, true, false, {}, kNaN});
                result.Points.push_back({e.M2, false, true, {}, kNaN});
            }
            result.Points.push_back({e.M3, false, true, {}, kNaN});
        }
        // Signed, because crossings before the anchor give negative counts; -4 % 4 is still 0, so
        // the pulse's cylinder is recognised on both sides.
        const auto cycle = static_cast<std::int64_t>(m) - static_cast<std::int64_t>(b);
        if (!pulses.empty() && cycle % static_cast<std::int64_t>(n) == 0) {
            const double js =
                static_cast<double>(ChannelToSyncIndex(s, ctx.First, ctx.SyncFirst, ctx.SyncRatio));
            std::size_t nearest = 0;
            for (std::size_t k = 1; k < pulses.size(); ++k)
                if (std::fabs(pulses[k].Start - js) < std::fabs(pulses[nearest].Start - js))
                    nearest = k;
            const std::size_t h =
                SyncToChannelIndex(pulses[nearest].Start, ctx.First, ctx.SyncFirst, ctx.SyncRatio);
            // The angle from the pulse to its crossing: a crossing at 0 with the pulse at -10
            // gives 10.
            result.Points.push_back(
                {h, false, false, "УОЗ: " + FormatAngle("d", angles[m] - angleOfIndex(h)), 0});
        }
    }
    return result;
}

}  // namespace vx
