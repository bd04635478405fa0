/*
 * Turns a crank-sensor record into a ruler scale that follows the wheel tooth by tooth.
 * FindCrankTeeth measures the signal's levels, then walks the samples and returns fractional tooth
 * positions. AutotuneFromCrank reads the distances between them as multiples of one tooth step,
 * locates the gap, fills in a grid with the missing teeth and picks the grid node that belongs
 * near the ruler's start. The points come last because the advance is read off the finished fit.
 * Two index spaces run side by side, found teeth (pos, d, mult) and grid nodes, and they part at
 * the first gap.
 */
#include "oscilloscope/autotune/CrankTeeth.h"

#include <algorithm>
#include <cmath>

#include "core/general/General.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "oscilloscope/autotune/SyncMarks.h"
#include "platform/Format.h"

namespace vx {

namespace {

// Collects samples beyond a level. They need not be adjacent: Count is the number added, so Last -
// First + 1 exceeds it when samples in between were passed over. Mean needs Count above 0.
struct TRun {
    std::size_t First = 0;
    std::size_t Last = 0;
    std::int64_t Count = 0;
    double Sum = 0;
    double Mean() const { return Sum / static_cast<double>(Count); }
    void Add(std::size_t i, double v) {
        if (Count == 0) First = i;
        Last = i;
        ++Count;
        Sum += v;
    }
    void Clear() { *this = TRun{}; }
};

// The centre of the longest unbroken stretch beyond the level within [from, to].
double RunCentre(const TAutotuneContext& ctx, std::size_t from, std::size_t to, double level,
                 bool high, double m, double fallback) {
    std::size_t bestFirst = 0;
    std::size_t bestLen = 0;
    std::size_t curFirst = 0;
    std::size_t curLen = 0;
    for (std::size_t k = from; k <= to; ++k) {
        const double v = ctx.Value(k);
        if (high ? v >= level : v < level) {
            if (curLen == 0) curFirst = k;
            ++curLen;
            // Strictly longer, so of two equal stretches the earlier one is kept.
            if (curLen > bestLen) {
                bestLen = curLen;
                bestFirst = curFirst;
            }
        } else {
            curLen = 0;
        }
    }
    if (bestLen == 0) return fallback;
    double sum = 0;
    double moment = 0;
    // Centroid weighted by the distance from m. Below the mean both sums are negative, so the
    // quotient is still an index.
    for (std::size_t k = bestFirst; k < bestFirst + bestLen; ++k) {
        sum += ctx.Value(k) - m;
        moment += static_cast<double>(k) * (ctx.Value(k) - m);
    }
    if (sum == 0) return static_cast<double>(bestFirst + bestLen / 2);
    return moment / sum;
}

}  // namespace

std::string CpsCaption(const TCrankWheel& w) {
    const auto part = [](int v) { return v <= 0 ? std::string("…") : std::to_string(v); };
    return "ДПКВ " + part(w.Count) + "-" + part(w.Skip) + "-" + part(w.Tdp);
}

// Reads First..Last without checking them or Dt; AutotuneFromCrank does that before the call.
TCrankScan FindCrankTeeth(const TAutotuneContext& ctx) {
    TCrankScan scan;
    const std::size_t i0 = ctx.First;
    const std::size_t i1 = ctx.Last;
    const auto n = static_cast<double>(i1 - i0 + 1);
    double sum = 0;
    for (std::size_t i = i0; i <= i1; ++i) sum += ctx.Value(i);
    const double m = sum / n;
    double dev = 0;
    for (std::size_t i = i0; i <= i1; ++i) dev += std::fabs(ctx.Value(i) - m);
    dev /= n;
    // The first band's half-width is a tenth of (D - m), as the levels were first tuned.
    const double upper = m + 0.1 * (dev - m);
    const double lower = m - 0.1 * (dev - m);
    double highSum = 0, lowSum = 0;
    double highCount = 0, lowCount = 0;
    for (std::size_t i = i0; i <= i1; ++i) {
        const double v = ctx.Value(i);
        if (v > upper) {
            highSum += v;
            ++highCount;
        } else if (v < lower) {
            lowSum += v;
            ++lowCount;
        }
    }
    // The zero tests come first because the ratio would otherwise divide by zero or take the
    // logarithm of zero. A limit of 0.7 lets one side have about five times the samples of the
    // other.
    if (highCount == 0 || lowCount == 0 || std::fabs(std::log10(highCount / lowCount)) > 0.7) {
        scan.Error = autotune_text::CrankSymmetry();
        return scan;
    }
    const double hBar = highSum / highCount;
    const double lBar = lowSum / lowCount;
    // Two pairs of levels: hiLvl and loLvl sort single samples into runs, hiThr and loThr are what
    // the mean of a whole run must pass. With m = 0 and hBar = 10 they start at 2 and 3.
    double hiThr = m + 0.3 * (hBar - m);
    double loThr = m - 0.3 * (m - lBar);
    double hiLvl = m + 0.2 * (hBar - m);
    double loLvl = m - 0.2 * (m - lBar);
    double between = 0;
    for (std::size_t i = i0; i <= i1; ++i) {
        const double v = ctx.Value(i);
        if (v > loLvl && v < hiLvl) ++between;
    }
    // A square wave spends almost no time between the levels: under 5 % of the samples.
    const bool square = between < 0.05 * n;
    // Shortest run in samples, to keep out spikes. With Dt = 5e-6 this is 5, and as the test below
    // is strict a run needs 6.
    const std::int64_t minLen = RoundHalfEven(2.5e-5 / ctx.Dt);
    scan.Teeth.Square = square;
    scan.Teeth.Mean = m;

    TRun high, low;
    bool seenLow = false;
    for (std::size_t i = i0; i <= i1; ++i) {
        const double v = ctx.Value(i);
        // Nothing is collected until the signal has been low once, so a record that begins in the
        // middle of a high does not yield a cut-off tooth.
        if (!seenLow) {
            seenLow = v < loLvl;
            continue;
        }
        // A tooth is a high run followed by a low run, and is judged when the signal rises again.
        // A last pair with no rise after it therefore gives no position.
        if (v > hiLvl) {
            if (low.Count > 0) {
                const double h = high.Mean();
                const double l = low.Mean();
                if (high.Count > minLen && low.Count > minLen && h > hiThr && l < loThr) {
                    double position;
                    if (square) {
                        // The sample after the high run, where the wave falls: First 100 and Count
                        // 8 give 108.
                        position =
                            static_cast<double>(high.First) + static_cast<double>(high.Count);
                    } else {
                        // A high run with holes is cut to its end, next to the fall; otherwise an
                        // earlier bump could win the search for the longest stretch. Last - Count
                        // cannot drop below First here.
                        const bool spread =
                            static_cast<std::int64_t>(high.Last - high.First + 1) > high.Count;
                        const std::size_t hFrom =
                            spread ? high.Last - static_cast<std::size_t>(high.Count) : high.First;
                        const std::size_t hTo =
                            spread ? high.Last
                                   : high.First + static_cast<std::size_t>(high.Count) - 1;
                        const double hc = RunCentre(
                            ctx, hFrom, hTo, m + 0.75 * (h - m), true, m,
                            static_cast<double>(high.Last) - static_cast<double>(high.Count / 2));
                        const double lc = RunCentre(
                            ctx, low.First, low.First + static_cast<std::size_t>(low.Count) - 1,
                            m - 0.75 * (m - l), false, m,
                            static_cast<double>(low.First) + static_cast<double>(low.Count / 2));
                        // Halfway between the two centres, about where the signal crosses on its
                        // way down: 104 and 112 give 108.
                        position = (hc + lc) / 2;
                    }
                    scan.Teeth.Positions.push_back(position);
                    double ha = h;
                    double la = l;
                    // An unusually strong tooth must not drag the thresholds along. With m = 0 and
                    // hiThr = 3, a mean of 9 exceeds 7.5 and is replaced by 6, which leaves hiThr
                    // at 3; a mean of 7 is taken as it is and moves hiThr to 3.25. Both caps must
                    // be computed before the thresholds change.
                    if ((hiThr - m) * 2.5 < (ha - m)) ha = 2 * hiThr - m;
                    if ((m - loThr) * 2.5 < (m - la)) la = 2 * loThr - m;
                    hiThr = (m + 0.5 * (ha - m) + hiThr) / 2;
                    loThr = (m - 0.5 * (m - la) + loThr) / 2;
                    hiLvl = (m + 0.2 * (ha - m) + hiLvl) / 2;
                    loLvl = (m - 0.2 * (m - la) + loLvl) / 2;
                    high.Clear();
                }
                // Cleared for a rejected pair too, while the high run survives: the dip is ignored
                // and the high goes on growing across it.
                low.Clear();
            }
            high.Add(i, v);
        } else if (v < loLvl && high.Count > 0) {
            // Lows count only after a high, so every pair starts with the high run.
            low.Add(i, v);
        }
    }
    return scan;
}

TCrankResult AutotuneFromCrank(const TAutotuneContext& ctx, const TCrankWheel& wheel,
                               const TCrankOptions& options) {
    TCrankResult out;
    // Replaces Result alone; ScaleReset keeps the value it had when the failure occurred.
    const auto fail = [&](std::string text) {
        out.Result = TAutotuneResult::Fail(std::move(text));
        return out;
    };
    if (!wheel.Complete())
        return fail(autotune_text::MissingWheel(wheel.Count < 1, wheel.Skip < 1, wheel.Tdp < 1));
    const TAutotuneRuler& r = ctx.Ruler;
    // Last < First is tested before the subtraction, which is unsigned and would wrap. At least
    // 101 samples are needed.
    if (ctx.Values.empty() || ctx.Last < ctx.First || ctx.Last - ctx.First < 100 ||
        ctx.Last >= ctx.Values.size())
        return fail(autotune_text::NotEnoughData());
    // Whole degrees per tooth: 60 teeth give 6. More than 360 teeth give 0 and are refused below.
    const int step = 360 / wheel.Count;
    if (step <= 0 || !(ctx.Dt > 0) || r.Maximum == r.Minimum || r.SigMax == r.SigMin)
        return fail(autotune_text::DegenerateRuler());

    const TCrankScan scan = FindCrankTeeth(ctx);
    if (!scan.Error.empty()) return fail(scan.Error);
    const std::vector<double>& pos = scan.Teeth.Positions;
    if (pos.size() < 5) return fail(autotune_text::TooFewTeeth());
    const std::size_t count = pos.size();
    std::vector<double> d(count - 1);
    for (std::size_t i = 0; i + 1 < count; ++i) d[i] = pos[i + 1] - pos[i];
    const double dmin = *std::min_element(d.begin(), d.end());
    double unitSum = 0;
    int unitCount = 0;
    // The first estimate of one tooth step averages the distances within 10 % of the smallest. The
    // smallest always qualifies itself, so a second one has to confirm it.
    for (double di : d)
        if (std::fabs(dmin - di) / dmin < 0.1) {
            unitSum += di;
            ++unitCount;
        }
    if (unitCount < 2) return fail(autotune_text::TooFewTeeth());
    double unit = unitSum / unitCount;
    std::vector<std::int64_t> mult(d.size());
    const std::int64_t gapMult = wheel.Skip + 1;
    std::int64_t firstGap = -1;
    for (std::size_t i = 0; i < d.size(); ++i) {
        mult[i] = RoundHalfEven(d[i] / unit);
        // The unit follows changes in speed, but only from single steps. With unit 100, a distance
        // of 104 moves it to 102, and a following 306 is then read as 3, the gap of a wheel with
        // Skip 2.
        if (mult[i] == 1) unit = (unit + d[i]) / 2;
        if (firstGap < 0 && mult[i] == gapMult) firstGap = static_cast<std::int64_t>(i);
    }
    if (firstGap < 0) return fail(autotune_text::NoToothGap());
    const std::int64_t teethBetween = wheel.Count - wheel.Skip;
    // A 60-2 wheel has 58 distances from one gap to the next, so the first gap must have an index
    // of 57 or less. The numbering of the points relies on this too.
    if (firstGap >= teethBetween) return fail(autotune_text::CrankPeriodicity());
    std::int64_t lastGap = -1;
    for (std::size_t i = 0; i < d.size(); ++i) {
        // Anything longer than one step must be a gap of exactly the expected size, and gaps must
        // follow one another at the full tooth count. A single gap is enough to pass.
        if (mult[i] <= 1) continue;
        if (mult[i] != gapMult) return fail(autotune_text::CrankPeriodicity());
        const auto at = static_cast<std::int64_t>(i);
        if (lastGap >= 0 && at - lastGap != teethBetween)
            return fail(autotune_text::CrankPeriodicity());
        lastGap = at;
    }

    // The grid: every tooth, the missing ones filled in at even spacing.
    out.ScaleReset = true;
    std::vector<double> grid{r.PositionOfTime(ctx.X0 + pos[0] * ctx.Dt)};
    // Each distance adds as many nodes as it has steps, ending on the found tooth. A gap of 300
    // samples that ends at 1300 with multiple 3 adds 1100, 1200 and 1300.
    for (std::size_t b = 1; b < count; ++b) {
        const std::int64_t mb = mult[b - 1];
        for (std::int64_t k = mb - 1; k >= 0; --k)
            grid.push_back(r.PositionOfTime(
                ctx.X0 +
                (pos[b] - static_cast<double>(k) * (d[b - 1] / static_cast<double>(mb))) * ctx.Dt));
    }
    const auto nodes = static_cast<std::int64_t>(grid.size());

    std::vector<TSyncPulse> pulses;
    std::size_t strongest = 0;
    if (ctx.SyncVisible) {
        pulses = FindSyncPulses(ctx.Sync, ctx.SyncFirst, ctx.SyncLast, ctx.SyncGain, ctx.SyncOffset,
                                ctx.SyncRate);
        for (std::size_t k = 1; k < pulses.size(); ++k)
            if (pulses[k].Area > pulses[strongest].Area) strongest = k;
    }
    const auto pulseIndex = [&](std::size_t k) {
        return SyncToChannelIndex(pulses[k].Start, ctx.First, ctx.SyncFirst, ctx.SyncRatio);
    };

    // Phase: which grid node carries the first multiple of a tooth step at Minimum.
    const std::int64_t a0 = (RoundHalfEven(r.Minimum) / step) * step;
    const std::int64_t a0Steps = a0 / step;
    // The first tooth after the gap is node firstGap + Skip + 1; Tdp - 1 nodes on is top dead
    // centre, a0Steps further is angle a0. One turn is taken off to start early. For 60-2-20 with
    // firstGap 10 and a0 = 0 this gives -28, and the next candidate, 32, is tooth 20.
    std::int64_t c =
        ((a0Steps + wheel.Tdp - 1) % wheel.Count) + firstGap + wheel.Skip + 1 - wheel.Count;
    const double p0 = r.StartPosition + (static_cast<double>(a0) - r.Minimum) *
                                            (r.EndPosition - r.StartPosition) /
                                            (r.Maximum - r.Minimum);
    std::int64_t period = wheel.Count;
    // Tries from, from + every and so on, passing over negative nodes; -1 means that no candidate
    // lies on the grid.
    const auto nearest = [&](std::int64_t from, std::int64_t every, double target) {
        std::int64_t best = -1;
        for (std::int64_t k = from; k < nodes; k += every)
            if (k >= 0 &&
                (best < 0 || std::fabs(grid[static_cast<std::size_t>(k)] - target) <
                                 std::fabs(grid[static_cast<std::size_t>(best)] - target)))
                best = k;
        return best;
    };
    if (!pulses.empty()) {
        const double mark =
            r.PositionOfTime(ctx.X0 + static_cast<double>(pulseIndex(strongest)) * ctx.Dt);
        // c - a0Steps is a node at top dead centre. The one nearest the strongest mark becomes 0
        // degrees of the cycle, and candidates for a0 then lie two turns apart instead of one.
        std::int64_t tdc = nearest(c - a0Steps, wheel.Count, mark);
        if (tdc >= 0) {
            period = 2 * static_cast<std::int64_t>(wheel.Count);
            while (tdc > 0) tdc -= period;
            c = a0Steps + tdc;
        }
    }
    const std::int64_t best = nearest(c, period, p0);
    if (best < 0) return fail(autotune_text::NoCrankMatch());

    std::vector<double> angles(grid.size());
    // Node best gets a0 and its neighbours differ by one step each, so angles before it may be
    // negative.
    for (std::size_t k = 0; k < grid.size(); ++k)
        angles[k] = static_cast<double>((static_cast<std::int64_t>(k) - best) * step + a0);
    out.Result.Ok = true;
    out.Result.Fit = WalkRulerFit(grid, angles, r);
    if (options.FullCycleView)
        out.Result.FullCycleView =
            SpanView(ctx, out.Result.Fit.StartPosition, out.Result.Fit.EndPosition, true);
    if (!options.Points) return out;

    // Mean was taken from signed values, so a Sign of 1 or -1 applied again gives the level of the
    // series itself.
    out.PointLevel = ctx.Sign * scan.Teeth.Mean;
    std::int64_t number = 1;
    double angle = angles[0];
    // Starts at the tooth 1 of the turn before the first gap, which is at or before index 0, and
    // counts up to the first tooth found. With 60-2 and firstGap 10, b starts at -47 and pos[0] is
    // tooth 48.
    for (std::int64_t b = firstGap + 1 - wheel.Count + wheel.Skip;
         b < static_cast<std::int64_t>(count); ++b) {
        if (b < 0) {
            ++number;
            continue;
        }
        const auto bi = static_cast<std::size_t>(b);
        if (r.Minimum <= angle && angle <= r.Maximum) {
            out.Points.push_back({pos[bi], std::to_string(number), angle, false});
            // Tooth Tdp passes once per turn; the remainder by 720 leaves out the turn at 360
            // degrees.
            if (!pulses.empty() && number == wheel.Tdp &&
                std::llabs(RoundHalfEven(angle) % 720) <= step) {
                const double js = static_cast<double>(
                    ChannelToSyncIndex(static_cast<std::size_t>(RoundHalfEven(pos[bi])), ctx.First,
                                       ctx.SyncFirst, ctx.SyncRatio));
                std::size_t near = 0;
                for (std::size_t k = 1; k < pulses.size(); ++k)
                    if (std::fabs(pulses[k].Start - js) < std::fabs(pulses[near].Start - js))
                        near = k;
                const auto h = static_cast<double>(pulseIndex(near));
                // The advance is the tooth's angle less the fitted angle at the nearest pulse: 720
                // and 708 give 12.
                const double value =
                    FitAngleAt(out.Result.Fit, r, r.PositionOfTime(ctx.X0 + h * ctx.Dt));
                out.Points.push_back({h, "УОЗ: " + FormatAngle("d", angle - value), value, true});
            }
        }
        if (bi + 1 < count) {
            // Over the gap the number wraps: 58 + 3 = 61 becomes 1.
            number = (number + mult[bi]) % wheel.Count;
            angle += static_cast<double>(mult[bi] * step);
        }
    }
    return out;
}

}  // namespace vx
