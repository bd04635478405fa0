/*
 * Calibrates the ruler from pulses on the synchronisation channel. FindSyncPulses decides the
 * polarity and collects long excursions with their areas, SelectSyncMarks thins them by area and
 * expected spacing and converts the survivors to ruler positions, and AutotuneFromSyncMarks checks
 * that their intervals are regular before fitting them. The area measured in the first stage is
 * what the second one judges by.
 */
#include "oscilloscope/autotune/SyncMarks.h"

#include <cmath>

#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "platform/Format.h"

namespace vx {

std::vector<TSyncPulse> FindSyncPulses(std::span<const double> y, std::size_t first,
                                       std::size_t last, double gain, double offset, double rate) {
    std::vector<TSyncPulse> pulses;
    if (y.empty() || first > last) return pulses;
    if (last >= y.size()) last = y.size() - 1;
    const double c116 = 116 * gain + offset;
    const double c140 = 140 * gain + offset;
    // A negative gain swaps the two limits: gain -0.5 with offset 64 puts code 116 at 6 and code
    // 140 at -6.
    const double lo = gain > 0 ? c116 : c140;
    const double hi = gain > 0 ? c140 : c116;
    const std::int64_t w = RoundHalfEven(0.001 * rate);

    double below = 0;
    double above = 0;
    for (std::size_t j = first; j <= last; ++j) {
        if (y[j] < lo) below += -y[j];
        if (y[j] > hi) above += y[j];
    }
    bool negative;
    // One side must outweigh the other more than twofold: 10 above and 25 below is negative, 10
    // and 18 is undecided. A series that stays inside the band also ends here, with both sums 0.
    if (2 * above < below)
        negative = true;
    else if (2 * below < above)
        negative = false;
    else
        return pulses;

    std::int64_t length = 0;
    std::int64_t gap = 0;
    std::size_t start = 0;
    double area = 0;
    for (std::size_t j = first; j <= last; ++j) {
        const bool inBand = negative ? y[j] < lo : y[j] > hi;
        if (inBand) {
            if (length == 0) start = j;
            area += std::fabs(y[j]);
            ++length;
            // Only a run already longer than w clears the gap, so a short spike after a long gap
            // is discarded at the next sample outside the band.
            if (length > w) gap = 0;
        } else {
            // Interruptions of up to w samples do not split a pulse; its area and length go on
            // growing. A pulse is stored only after a longer gap, so one still open at last is not
            // returned.
            if (gap > w) {
                if (length > w) pulses.push_back({static_cast<std::uint32_t>(start), area});
                area = 0;
                length = 0;
            }
            ++gap;
        }
    }
    return pulses;
}

std::vector<double> SelectSyncMarks(const std::vector<TSyncPulse>& pulses, double period,
                                    const TAutotuneContext& ctx) {
    std::vector<double> marks;
    const std::size_t n = pulses.size();
    if (n < 2) return marks;
    double sum = 0;
    std::size_t kmax = 0;
    double amin = pulses[0].Area;
    for (std::size_t k = 0; k < n; ++k) {
        sum += pulses[k].Area;
        if (pulses[k].Area > pulses[kmax].Area) kmax = k;
        if (pulses[k].Area < amin) amin = pulses[k].Area;
    }
    double mean = sum / static_cast<double>(n);
    // Small stray pulses would pull the reference down, so the mean is retaken without them: areas
    // 10, 10, 1 have mean 7, and the mean over those above 3.5 is 10.
    if (2 * amin < mean) {
        double s = 0;
        std::size_t m = 0;
        for (const TSyncPulse& p : pulses)
            if (p.Area > 0.5 * mean) {
                s += p.Area;
                ++m;
            }
        if (m > 0) mean = s / static_cast<double>(m);
    }
    const double keepHigh = 0.8 * pulses[kmax].Area;
    const double keepFit = 0.5 * mean;
    // A pulse near where the next cycle is expected survives with a smaller area; with
    // no expected cycle (a ruler narrower than a sample) only the tall ones do.
    const auto survives = [&](std::size_t k, std::size_t last, double direction) {
        if (pulses[k].Area >= keepHigh) return true;
        if (!(period > 0)) return false;
        const double expected = static_cast<double>(pulses[last].Start) + direction * period;
        // The area is discounted by the distance from the expected place. A quarter period off
        // leaves 0.8 of it, so with keepFit 5 an area of 7 passes at 5.6 and one of 6 fails at
        // 4.8.
        const double fit =
            (1 - 0.8 * std::fabs(static_cast<double>(pulses[k].Start) - expected) / period) *
            pulses[k].Area;
        return fit >= keepFit;
    };
    std::vector<bool> keep(n, false);
    keep[kmax] = true;
    for (std::size_t k = kmax + 1, last = kmax; k < n; ++k) {
        // A rejected pulse does not move last, so the expected place is still counted from the
        // last pulse kept.
        if (!survives(k, last, +1)) continue;
        keep[k] = true;
        last = k;
    }
    for (std::size_t k = kmax, last = kmax; k-- > 0;) {
        if (!survives(k, last, -1)) continue;
        keep[k] = true;
        last = k;
    }
    for (std::size_t k = 0; k < n; ++k)
        if (keep[k])
            marks.push_back(ctx.Ruler.PositionOfTime(
                ctx.SyncX0 + static_cast<double>(pulses[k].Start) / ctx.SyncRate));
    return marks;
}

namespace {

// Each interval between consecutive marks within 0.7 to 1.4 times the one before, the
// tolerance the tooth tracking allows a tooth interval against its prediction. A spurious
// full-height pulse among the marks splits a cycle in two and a missed mark doubles one;
// tying such marks 720 degrees apart would fit the ruler to a wrong cycle.
bool MarksInStep(const std::vector<double>& marks) {
    // Two marks have a single interval and nothing to compare it with, so they pass.
    for (std::size_t k = 2; k < marks.size(); ++k) {
        const double before = marks[k - 1] - marks[k - 2];
        const double now = marks[k] - marks[k - 1];
        if (!(now >= 0.7 * before && now <= 1.4 * before)) return false;
    }
    return true;
}

}  // namespace

TAutotuneResult AutotuneFromSyncMarks(const TAutotuneContext& ctx) {
    const TAutotuneRuler& r = ctx.Ruler;
    // The order is tested first because the unsigned difference would wrap.
    if (ctx.SyncLast < ctx.SyncFirst || ctx.SyncLast - ctx.SyncFirst < 100)
        return TAutotuneResult::Fail(autotune_text::NotEnoughData());
    const double span = r.Maximum - r.Minimum;
    if (span == 0 || !(ctx.AxisLengthPx > 0) || !(ctx.SyncRate > 0) || r.SigMax == r.SigMin)
        return TAutotuneResult::Fail(autotune_text::DegenerateRuler());
    const auto pulses = FindSyncPulses(ctx.Sync, ctx.SyncFirst, ctx.SyncLast, ctx.SyncGain,
                                       ctx.SyncOffset, ctx.SyncRate);
    // The ruler's share of the axis in samples, scaled to 720 degrees: 400 of 1000 px over 10000
    // samples is 4000 for a scale of 720 and 8000 for one of 360.
    const double period = static_cast<double>(
        RoundHalfEven(ctx.RulerWidthPx * static_cast<double>(ctx.SyncLast - ctx.SyncFirst) /
                      ctx.AxisLengthPx * 720 / span));
    const std::vector<double> marks = SelectSyncMarks(pulses, period, ctx);
    if (marks.size() < 2 || !MarksInStep(marks))
        return TAutotuneResult::Fail(autotune_text::NoMarks());
    const auto fit =
        FitRulerToPoints(marks, 720, r, -static_cast<double>(RoundHalfEven(ctx.SparkAngle)));
    if (!fit) return TAutotuneResult::Fail(autotune_text::DegenerateRuler());
    TAutotuneResult result;
    result.Ok = true;
    result.Fit = *fit;
    return result;
}

}  // namespace vx
