/*
 * Turns an in-cylinder pressure trace into a fitted 720-degree ruler, proposed vertical views and
 * labelled points for each cycle. AutotuneFromPressure drives it: peaks come first, the ruler is
 * fitted through them, and the later steps convert between samples and angles with that fit. Those
 * steps read the channel through one TTrace, whose fault flag collects bad indices so that a whole
 * batch can be checked at once. Within a cycle the order matters: the compression start feeds the
 * loss and ratio estimate, the ratio feeds the intake closing, and the exhaust opening bounds the
 * later searches. NaN or an index of -1 stands for "not found" along the way.
 */
#include "oscilloscope/autotune/Pressure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/general/General.h"
#include "core/general/PressureUnit.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "oscilloscope/autotune/SyncMarks.h"
#include "platform/Format.h"

namespace vx {

namespace {

// Marks a degree without samples or a result that could not be found; arithmetic carries it on and
// comparisons with it are false, which several loops below rely on.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Added to a gauge pressure in bar to make it absolute, as the ratios and power laws below need.
constexpr double kAtm = 1.01;

using Index = std::int64_t;

// The channel as the pressure autotune reads it: v = sign * Y, with the fitted ruler's
// angles. An index outside the series is a fault of the cycle, not a crash.
class TTrace {
public:
    // Keeps references, so the context and the fit must outlive the trace. An empty fit is enough
    // while the angle methods are not called, as in FindCompressionPeaks.
    TTrace(const TAutotuneContext& ctx, const TRulerFit& fit) : ctx_(ctx), fit_(fit) {}

    Index Count() const { return static_cast<Index>(ctx_.Values.size()); }
    Index First() const { return static_cast<Index>(ctx_.First); }
    Index Last() const { return static_cast<Index>(ctx_.Last); }
    // The flag is sticky: nothing resets it, so callers run several searches and test it once
    // before using their results.
    bool Faulted() const { return fault_; }
    void Fault() { fault_ = true; }

    // The range is tested on the signed index, before the cast: a negative one would otherwise
    // turn into a huge unsigned index. The NaN returned also spoils any sum it enters.
    double V(Index i) {
        if (i < 0 || i >= Count()) {
            fault_ = true;
            return kNaN;
        }
        return ctx_.Value(static_cast<std::size_t>(i));
    }
    double Time(double i) const { return static_cast<double>(i) * ctx_.Dt + ctx_.X0; }
    double Angle(Index i) const {
        return FitAngleAt(fit_, ctx_.Ruler,
                          ctx_.Ruler.PositionOfTime(Time(static_cast<double>(i))));
    }
    // The sample at the ruler's angle a.
    Index Sample(double a) const {
        // Goes from angle to ruler position to time to the nearest sample. The result is not
        // clamped, so an angle beyond the trace gives an index that raises the fault when V reads
        // it.
        const double t = ctx_.Ruler.TimeOfPosition(PositionOfAngle(a));
        return RoundHalfEven((t - ctx_.X0) / ctx_.Dt);
    }

    // The mean of v over n samples from c - n div 2, cut at both ends of the series.
    double MeanAround(Index c, Index n) {
        // With n = 4, c = 10 averages samples 8..11. With c = 1 the window would start at -1, so n
        // drops to 3 and samples 0..2 are averaged; the divisor is the count really taken.
        Index from = c - n / 2;
        if (from < 0) {
            n += from;
            from = 0;
        }
        const Index to = std::min(from + n - 1, Count() - 1);
        // Nothing of the window is left, or n was zero: a fault instead of a division by zero.
        if (to < from) {
            fault_ = true;
            return kNaN;
        }
        double sum = 0;
        for (Index i = from; i <= to; ++i) sum += V(i);
        return sum / static_cast<double>(to - from + 1);
    }

    struct TWindow {
        Index Centre = -1;
        double Mean = kNaN;
    };
    // The n-sample mean of sign * values moved over start..stop: the largest (a later
    // equal wins) or the smallest (the earlier wins).
    template <typename Values>
    TWindow Extreme(Index start, Index stop, Index n, Values values, bool largest) {
        // The first window is summed whatever stop is, so a range shorter than n is read past its
        // end; series bounds are left to the values callback.
        TWindow best;
        if (n <= 0 || start < 0) {
            fault_ = true;
            return best;
        }
        double sum = 0;
        for (Index i = start; i < start + n; ++i) sum += values(i);
        best = {start + n / 2, sum / static_cast<double>(n)};
        for (Index last = start + n; last <= stop; ++last) {
            // Sliding by one sample adds the new value and drops the oldest, so the cost does not
            // grow with n.
            sum += values(last) - values(last - n);
            const double mean = sum / static_cast<double>(n);
            if (largest ? mean >= best.Mean : mean < best.Mean) best = {last - n / 2, mean};
        }
        return best;
    }
    TWindow ExtremeOfV(Index start, Index stop, Index n, bool largest) {
        return Extreme(
            start, stop, n, [this](Index i) { return V(i); }, largest);
    }

    // The steepest rise or fall of the n-sample mean over start..stop.
    TWindow Steepest(Index start, Index stop, Index n, bool rise) {
        // The range must hold at least 2n samples, since n differences are needed after the first
        // mean: over samples 0..9, n = 4 gives 6 differences and passes, n = 6 gives 4 and faults.
        n = std::min(n, stop - start - 1);
        if (n <= 0) {
            fault_ = true;
            return {};
        }
        std::vector<double> d;
        const auto mean = [&](Index last) {
            double s = 0;
            for (Index i = last - n + 1; i <= last; ++i) s += V(i);
            return s / static_cast<double>(n);
        };
        double prev = mean(start + n - 1);
        for (Index e = start + n; e <= stop; ++e) {
            const double m = mean(e);
            d.push_back(m - prev);
            prev = m;
        }
        if (static_cast<Index>(d.size()) < n) {
            fault_ = true;
            return {};
        }
        // The differences are of v already: no second sign.
        const TWindow k = Extreme(
            0, static_cast<Index>(d.size()) - 1, n,
            [&](Index i) { return d[static_cast<std::size_t>(i)]; }, rise);
        // d[i] belongs to the window that ends at start + n + i, so its middle lies about n / 2
        // after start + i. With start = 100, n = 8 and k.Centre = 20 the centre is 124. The mean
        // returned is the pressure there, not the slope.
        const Index centre = k.Centre + start + n / 2;
        return {centre, MeanAround(centre, n)};
    }

private:
    // Joins the ruler's start, the table points and its end into one broken line and interpolates
    // on it; angles must ascend. An angle outside the ruler is extrapolated along the first or
    // last segment.
    double PositionOfAngle(double a) const {
        std::vector<double> ps{fit_.StartPosition};
        std::vector<double> vs{ctx_.Ruler.Minimum};
        ps.insert(ps.end(), fit_.TablePositions.begin(), fit_.TablePositions.end());
        vs.insert(vs.end(), fit_.TableValues.begin(), fit_.TableValues.end());
        ps.push_back(fit_.EndPosition);
        vs.push_back(ctx_.Ruler.Maximum);
        std::size_t k = 1;
        while (k + 1 < vs.size() && a > vs[k]) ++k;
        const double dv = vs[k] - vs[k - 1];
        // Two nodes with the same angle would divide by zero, so the segment's start is taken.
        if (dv == 0) return ps[k - 1];
        return ps[k - 1] + (a - vs[k - 1]) * (ps[k] - ps[k - 1]) / dv;
    }

    const TAutotuneContext& ctx_;
    const TRulerFit& fit_;
    bool fault_ = false;
};

// Per-degree means over samples from..to of values at angle round((i - c) * dps), for
// angles lo..hi; an angle skipped takes the previous angle's mean, the angle still being
// gathered at the end is not stored.
std::vector<double> PerDegree(const std::function<double(Index)>& value, Index from, Index to,
                              Index c, double dps, int lo, int hi, double factor) {
    // Degrees that no sample reaches stay NaN, which is how callers recognise a gap.
    std::vector<double> table(static_cast<std::size_t>(hi - lo + 1), kNaN);
    bool started = false;
    Index current = 0;
    double sum = 0;
    int count = 0;
    for (Index i = from; i <= to; ++i) {
        const Index a = RoundHalfEven(static_cast<double>(i - c) * dps);
        if (a < lo || a > hi) continue;
        // A degree is stored when the next one begins; count is at least 1 by then. A step from 10
        // to 13 writes the mean of 10 and copies it to 11 and 12.
        if (started && a != current) {
            const double mean = sum / count * factor;
            table[static_cast<std::size_t>(current - lo)] = mean;
            for (Index s = std::min(current, a) + 1; s < std::max(current, a); ++s)
                table[static_cast<std::size_t>(s - lo)] = mean;
            sum = 0;
            count = 0;
        }
        started = true;
        current = a;
        sum += value(i);
        ++count;
    }
    return table;
}

// The defaults are the bar rule. Threshold is the peak needed for green, LossFactor turns the
// mirrored pressure into a loss in percent (-0.05 bar or -5 kPa both give 5), and BarFactor
// converts to bar.
struct TUnitRule {
    bool Kpa = false;
    double Threshold = 3.0;
    double LossFactor = -100;
    const char* Format = "%.2f";
    double BarFactor = 1.0;
};

// Kilopascals or bar: as the channel's dimension names it, else by the peak (over 50 is
// taken for kilopascals).
TUnitRule UnitRule(double h, TPressureUnit named) {
    // A named unit wins over the height: a peak of 800 without a name counts as kilopascals, one
    // of 8 as bar.
    const bool kpa =
        named == TPressureUnit::Kilopascal || (named == TPressureUnit::Unnamed && h > 50);
    if (kpa) return {true, 300, -1, "%.0f", 0.01};
    return {};
}

std::string ValueWithUnit(double x, const TUnitRule& unit, const TPressureOptions& o) {
    static const char* const kPrefix[] = {"п", "н", "мк", "м", "", "К", "М", "Г", "Т"};
    // The clamp keeps the table index within 0..8: exponent 3 gives group 1 and "К", exponent -6
    // gives group -2 and "мк". The number itself is not rescaled here.
    const int group = std::clamp(o.UnitExponent / 3, -4, 4);
    return Format(unit.Format, {x}) + kPrefix[group + 4] + o.Dimension;
}

std::string AngleDeg(double x) {
    return FormatAngle("d", NormalizeAngle180(x));
}

// Skips leading NaNs, then needs width valid values in a row and ends at the next NaN; the rest of
// the output stays NaN. The fixed shift of 5 centres a width of 10: values 500..509 land on 504.
// Width must be at least 6, or the first result could fall before the table.
std::vector<double> MovingAverageNaN(const std::vector<double>& f, int lo, int hi, int width) {
    std::vector<double> out(f.size(), kNaN);
    int j = lo;
    while (j <= hi && std::isnan(f[static_cast<std::size_t>(j - lo)])) ++j;
    double sum = 0;
    int taken = 0;
    for (; j <= hi && taken < width; ++j, ++taken) {
        const double v = f[static_cast<std::size_t>(j - lo)];
        if (std::isnan(v)) return out;
        sum += v;
    }
    if (taken < width) return out;
    out[static_cast<std::size_t>(j - 1 - 5 - lo)] = sum / width;
    for (; j <= hi; ++j) {
        const double v = f[static_cast<std::size_t>(j - lo)];
        if (std::isnan(v)) break;
        sum += v - f[static_cast<std::size_t>(j - width - lo)];
        out[static_cast<std::size_t>(j - 5 - lo)] = sum / width;
    }
    return out;
}

}  // namespace

// Piston travel from the top as a fraction of the stroke: 0 at 0 degrees, 0.5625 at 90, 1 at 180.
// It repeats every 360 degrees, so angles above 500 can be passed as they are.
double PistonStroke(double x) {
    const double a = x * std::numbers::pi / 180;
    return 0.5 * ((1 - std::cos(a)) + 0.0625 * (1 - std::cos(2 * a)));
}

// Folds an angle into -90..90 with a period of 180, so equal crank positions of different strokes
// compare alike: 560 gives 20, 130 gives -50, 195 gives 15.
double NormalizeAngle180(double x) {
    double a = (x / 180 - std::trunc(x / 180)) * 180;
    if (a > 90) a -= 180;
    if (a < -90) a += 180;
    return a;
}

// Expects a >= b. The tests are strict: with limits 15 and 10, a value of 15 is yellow and 10 is
// green.
TPointColour ColorByLimits(double x, double a, double b) {
    if (x > a) return TPointColour::Red;
    if (x > b) return TPointColour::Yellow;
    return TPointColour::Green;
}

// The middle 80 percent is green and the outer tenth at each end yellow. For -50..-20 the centre
// is -35 and the span 30, so green reaches 12 degrees either way and yellow 15.
TPointColour ColorByWindow(double x, double low, double high) {
    const double centre = (low + high) / 2;
    const double span = high - low;
    const double d = std::fabs(x - centre);
    if (d <= 0.4 * span) return TPointColour::Green;
    if (d <= 0.5 * span) return TPointColour::Yellow;
    return TPointColour::Red;
}

std::vector<std::size_t> FindCompressionPeaks(const TAutotuneContext& ctx) {
    std::vector<std::size_t> peaks;
    // Written as !(Dt > 0) so that a NaN step is rejected together with zero and negative ones
    // before anything divides by it.
    if (ctx.Values.empty() || ctx.First > ctx.Last || ctx.Last >= ctx.Values.size() ||
        !(ctx.Dt > 0))
        return peaks;
    TRulerFit none;
    TTrace trace(ctx, none);
    double min = ctx.Value(ctx.First);
    double max = min;
    for (std::size_t i = ctx.First; i <= ctx.Last; ++i) {
        min = std::min(min, ctx.Value(i));
        max = std::max(max, ctx.Value(i));
    }
    // A stretch counts as a peak above half of the range's height, so the test adapts to the
    // signal's scale and offset.
    const double half = (max - min) * 0.5;
    const Index w = RoundHalfEven(0.002 / ctx.Dt);
    ScanStretches(
        ctx.First, ctx.Last, w, [&](std::size_t i) { return ctx.Value(i) - min > half; },
        [&](std::size_t first, Index run) {
            const auto from = static_cast<Index>(first);
            double sum = 0;
            double moment = 0;
            for (Index j = from; j < from + run; ++j) {
                sum += trace.V(j) - min;
                moment += static_cast<double>(j) * (trace.V(j) - min);
            }
            // The centre of gravity of the stretch, weighted by height above the minimum, so the
            // low flanks pull less than the top does.
            Index c = RoundHalfEven(moment / sum);
            const double a = trace.MeanAround(c, w);
            // Counts the samples within 0.3 percent of the top's mean. In a stretch of 200, 20
            // such samples (0.10) keep the centre of gravity and 10 (0.05) mark a pointed top. On
            // a flat top the highest mean would slide to the last of the equal windows.
            Index flat = 0;
            for (Index j = from; j < from + run; ++j)
                if (std::fabs(trace.V(j) - a) / a < 0.003) ++flat;
            // A pointed top: the centre of the highest 2-ms mean instead.
            if (static_cast<double>(flat) / static_cast<double>(run) < 0.07)
                c = trace.ExtremeOfV(from, from + run - 1, w, true).Centre;
            peaks.push_back(static_cast<std::size_t>(c));
        });
    return peaks;
}

TCompression CompressionLosses(const std::vector<double>& P, double theta1, bool flexible,
                               double rpm, double pmax) {
    // Both fields start as NaN, and the early returns differ: those before Losses is assigned give
    // neither value, the later ones give the losses without a ratio.
    TCompression out;
    const auto at = [&](int k) { return P[static_cast<std::size_t>(k + 180)]; };
    // The losses are read within 5 degrees of the compression start. For theta1 = -60 that is
    // 55..65 degrees; with a flexible extension the window moves later, to 90..110.
    Index lo = RoundHalfEven(-theta1) - 5;
    Index hi = RoundHalfEven(-theta1) + 5;
    if (flexible) {
        lo = std::min<Index>(lo + 35, 110);
        hi = std::min<Index>(hi + 45, 140);
    }
    // The polytropic exponent rises with speed: 1.31 at 1000 rpm, nearing 1.41 as rpm grows.
    const double n = 1.41 - 100 / rpm;
    // Indexed directly by degree; 0..9 are left out because the piston has hardly moved there and
    // the ratio formula divides by the stroke.
    std::vector<double> delta(181, kNaN), cr(181, kNaN);
    double losses = kNaN;
    int m = 0;
    int failures = 0;
    double prevCr = kNaN;
    for (int k = 10; k <= 180; ++k) {
        const double a = at(-k);
        const double b = at(k);
        if (std::isnan(a) || std::isnan(b)) {
            // -1 lies below every threshold tried later, so a degree without data breaks the good
            // stretch; the ratio carries on from the last degree that had one.
            delta[k] = -1;
            cr[k] = prevCr;
            ++failures;
            continue;
        }
        // Compression side minus expansion side at the same distance from the peak; a positive
        // value means pressure was lost in between. With a = -0.4 and a difference of 0.06 the
        // loss is 0.06 / 0.61, about 10 percent.
        delta[k] = a - b;
        if (delta[k] > 0 && a >= -0.9 && a <= 0 && lo <= k && k <= hi) {
            if (std::isnan(losses)) losses = 0;
            losses += delta[k] / (a + kAtm);
            ++m;
        }
        const double v = PistonStroke(k);
        // b + delta / 2 is the mean of both sides, so the loss is split evenly between them before
        // the pressure is related to the peak.
        const double z = (b + kAtm + delta[k] / 2) / pmax;
        const double e = std::pow(z, 1 / n);
        // e is the clearance volume over the current volume, from the polytropic law; solving 1 /
        // e = 1 + v * (ratio - 1) gives this line. At 90 degrees v = 0.5625, and e = 0.2 yields a
        // ratio of about 8.1.
        const double ratio = 1 - (e - 1) / (e * v);
        if (!std::isfinite(ratio) || !(z > 0)) {
            cr[k] = prevCr;
            ++failures;
        } else {
            cr[k] = ratio;
        }
        prevCr = cr[k];
    }
    // A single degree is its own mean, and with none the value stays NaN.
    if (m > 1) losses /= m;
    // About half of the 171 degrees without a usable ratio is too little to judge by.
    if (failures > 85) return out;
    out.Losses = losses;
    int firstValid = 10;
    while (firstValid <= 180 && std::isnan(cr[firstValid])) ++firstValid;
    if (firstValid > 180) return out;
    // Back-fills the start, as one NaN would spoil each 30-degree mean that covers it.
    for (int k = 10; k < firstValid; ++k) cr[k] = cr[firstValid];

    // The good stretch: the longest run with little or no loss.
    int s0 = 0;
    int len = 0;
    // A looser limit on the loss demands a longer run: more than 20 degrees at 0, 25 at -0.1, 30
    // at -0.2, 35 at -0.3. The run must also reach into 40..150. If no limit satisfies this, the
    // run of the last one is used.
    for (double t : {0.0, -0.1, -0.2, -0.3}) {
        s0 = 0;
        len = 0;
        for (int k = 10; k <= 180;) {
            if (!(delta[k] > t)) {
                ++k;
                continue;
            }
            int e = k;
            while (e + 1 <= 180 && delta[e + 1] > t) ++e;
            if (e - k + 1 > len) {
                len = e - k + 1;
                s0 = k;
            }
            k = e + 1;
        }
        if (len > 20 - 50 * t && s0 < 150 && s0 + len - 1 > 40) break;
    }
    if (len == 0) return out;
    const int e0 = s0 + len - 1;

    // cm is the ratio averaged over 30 degrees and gm the mean step of cm over 30 more; a small gm
    // means a steady ratio. The margins 25..165 and 40..150 keep both windows on filled degrees.
    std::vector<double> cm(181, kNaN), gm(181, kNaN);
    for (int j = 25; j <= 165; ++j) {
        double s = 0;
        for (int i = j - 14; i <= j + 15; ++i) s += cr[i];
        cm[j] = s / 30;
    }
    for (int k = 40; k <= 150; ++k) {
        double s = 0;
        for (int j = k - 14; j <= k + 15; ++j) s += std::fabs(cm[j] - cm[j - 1]);
        gm[k] = s / 30;
    }
    double cmin = cm[40];
    for (int k = 40; k <= 150; ++k) cmin = std::min(cmin, cm[k]);
    int kmax = -1;
    int kflat = -1;
    // Two candidates inside the good stretch: kmax has the highest averaged ratio, kflat the
    // steadiest.
    for (int k = std::max(40, s0); k <= std::min(150, e0); ++k) {
        if (cm[k] > 0 && (kmax < 0 || cm[k] > cm[kmax])) kmax = k;
        if (kflat < 0 || gm[k] < gm[kflat]) kflat = k;
    }
    if (kmax < 0 || kflat < 0) return out;
    const double gmin = gm[kflat];
    int width = 40;
    // No part is steady enough, so the highest ratio is taken and more degrees may be asked of the
    // band around it.
    if (gmin > 0.0075) {
        kflat = kmax;
        width = 60;
    } else if (!(std::max(40, s0) + 5 <= kflat && kflat <= std::min(150, e0) - 5) &&
               std::abs(kmax - kflat) > 5 && std::fabs(cm[kmax] - cm[kflat]) > 0.25 &&
               cm[kmax] != cmin) {
        // The flattest place is at the edge of the stretch and far from the maximum in both angle
        // and ratio, so height, flatness and closeness to kmax are weighed. With cmin 6 and a
        // maximum of 10, a ratio of 9, half as flat and 4 degrees off, scores 0.75 + 0.5 * 0.9 =
        // 1.2. The flattest at 8 and 20 degrees off scores 1.0 and loses.
        const double spread = cm[kmax] - cmin;
        double best = (cm[kflat] - cmin) / spread + (1 - std::abs(kmax - kflat) / 40.0);
        for (int k = std::max(40, s0); k <= std::min(150, e0); ++k) {
            const double flatness = gm[k] > 0 ? gmin / gm[k] : 1;
            const double score =
                (cm[k] - cmin) / spread + flatness * (1 - std::abs(kmax - k) / 40.0);
            if (score > best) {
                best = score;
                kflat = k;
                width = 50;
            }
        }
    }
    // The band around the flat stretch, widened until it holds enough degrees.
    int span = len;
    // Degrees outside 25..165 have no averaged ratio and cannot be counted. A stretch of 10..169
    // shrinks from 160 to 141, is then capped at 40, and 32 are needed.
    if (s0 < 25) span -= 25 - s0;
    if (e0 > 165) span -= e0 - 165;
    span = std::min(span, width);
    const auto need = static_cast<int>(RoundHalfEven(0.8 * span));
    const double b0lo = cm[kflat] - 0.1;
    const double b0hi = cm[kflat] + 0.1;
    double blo = b0lo;
    double bhi = b0hi;
    int down = 0;
    int up = 0;
    // The first band of 0.1 either way holds at any degree; the widened one admits degrees of the
    // good stretch alone.
    const auto inBand = [&](int k) {
        return (cm[k] >= b0lo && cm[k] <= b0hi) ||
               (k >= s0 && k <= e0 && cm[k] >= blo && cm[k] <= bhi);
    };
    for (;;) {
        down = 0;
        for (int k = kflat; k >= 25 && inBand(k); --k) ++down;
        up = 0;
        for (int k = kflat; k <= 165 && inBand(k); ++k) ++up;
        // Both counts include kflat itself, so the sum is one more than the number of degrees; the
        // averaging loop below allows for that. Once the band is wider than 1.0 the last counts
        // are used as they are.
        if (down + up >= need) break;
        blo -= 0.1;
        bhi += 0.1;
        if (bhi - blo > 1.0) break;
    }
    if (down == 0 || up == 0) return out;
    double sum = 0;
    int count = 0;
    for (int k = kflat - (down - 1); k <= kflat + up - 1; ++k) {
        sum += cm[k];
        ++count;
    }
    out.Ratio = sum / count;
    return out;
}

TPressureResult AutotuneFromPressure(const TAutotuneContext& ctx, const TPressureOptions& o) {
    TPressureResult out;
    const TAutotuneRuler& r = ctx.Ruler;
    // Last < First is tested before the subtraction, which on unsigned indices would wrap round.
    if (ctx.Values.empty() || ctx.Last < ctx.First || ctx.Last - ctx.First < 100 ||
        ctx.Last >= ctx.Values.size()) {
        out.Result = TAutotuneResult::Fail(autotune_text::NotEnoughData());
        return out;
    }
    if (!(ctx.Dt > 0) || r.Maximum == r.Minimum || r.SigMax == r.SigMin) {
        out.Result = TAutotuneResult::Fail(autotune_text::DegenerateRuler());
        return out;
    }
    out.Peaks = FindCompressionPeaks(ctx);
    const std::size_t f = out.Peaks.size();
    if (f < 2) {
        out.Result = TAutotuneResult::Fail(autotune_text::NoPressurePeaks());
        return out;
    }
    std::vector<double> pos(f);
    for (std::size_t k = 0; k < f; ++k)
        pos[k] = r.PositionOfTime(static_cast<double>(out.Peaks[k]) * ctx.Dt + ctx.X0);
    const auto fit = FitRulerToPoints(pos, 720, r);
    if (!fit) {
        out.Result = TAutotuneResult::Fail(autotune_text::DegenerateRuler());
        return out;
    }
    // From here the fit stands: a later fault costs views or points but leaves Ok set.
    out.Result.Ok = true;
    out.Result.Fit = *fit;
    const TRulerAnchor anchor = RulerAnchor(r, 720);
    // The peak nearest the anchor takes the anchor's angle and the others follow in steps of 720:
    // with best = 1 and an anchor angle of 0, peak 0 is at -720 and peak 2 at 720.
    const std::size_t best = NearestIndex(pos, anchor.Position, 0, f - 1);
    const auto peakAngle = [&](std::size_t k) {
        return (static_cast<double>(k) - static_cast<double>(best)) * 720 + anchor.Angle;
    };
    // Refers to the fit stored in the result, so it must be built after that assignment.
    TTrace trace(ctx, out.Result.Fit);
    const double rate = 1 / ctx.Dt;

    // The vertical views over the first cycle on the ruler.
    for (std::size_t k = 0; k + 1 < f; ++k) {
        if (!(peakAngle(k) < 660 && peakAngle(k + 1) > 60)) continue;
        const auto c = static_cast<Index>(out.Peaks[k]);
        const auto d = static_cast<Index>(out.Peaks[k + 1]);
        const Index u1 = d - c;
        // Six degrees in samples, multiplied before the integer division: a cycle of 1200 samples
        // gives 10.
        const Index e = u1 * 6 / 720;
        if (e <= 0) break;  // under one sample per 6 degrees: the views stay as they are
        const double low = trace.ExtremeOfV(c, d, e, false).Mean;
        TAxisViewRange full{low, std::max(trace.MeanAround(c, e), trace.MeanAround(d, e)), 0};
        // Covers 110 to 420 degrees after the peak for the upper limit, which leaves out both
        // compression peaks that would flatten the gas exchange.
        TAxisViewRange gas{
            low, trace.ExtremeOfV(c + u1 * 110 / 720, c + u1 * 420 / 720, e, true).Mean, 0};
        gas.Zero = (gas.Low + gas.High) / 2;
        for (TAxisViewRange* v : {&full, &gas}) {
            // Five percent on both sides: -0.8..11.2 becomes -1.4..11.8. The gas view's zero stays
            // in the middle because the margins are equal.
            const double margin = 0.05 * (v->High - v->Low);
            v->Low -= margin;
            v->High += margin;
        }
        // Views are published together or not at all. The flag stays set, so the points below
        // would then fail as well.
        if (trace.Faulted()) break;
        out.FullCycleView = full;
        out.GasExchangeView = gas;
        if (o.GasExchange)
            out.ApplyView = gas;
        else if (o.FullCycleView)
            out.ApplyView = full;
        break;
    }
    if (!o.Points) return out;

    std::vector<TSyncPulse> pulses;
    if (ctx.SyncVisible)
        pulses = FindSyncPulses(ctx.Sync, ctx.SyncFirst, ctx.SyncLast, ctx.SyncGain, ctx.SyncOffset,
                                ctx.SyncRate);
    const TPressureUnit named = PressureUnitOf(o.Dimension);
    for (std::size_t k = 0; k + 1 < f; ++k) {
        const auto c = static_cast<Index>(out.Peaks[k]);
        const auto d = static_cast<Index>(out.Peaks[k + 1]);
        // The assigned angle: the ruler's value at the peak is the same but for rounding.
        if (peakAngle(k) < r.Minimum - 1 || peakAngle(k) > r.Maximum - 1) continue;
        const Index w4 = std::max<Index>(4, RoundHalfEven(0.00025 * rate));
        const double h = trace.MeanAround(c, w4);
        // A quarter of the cycle, that is 180 degrees; the searches below measure their ranges in
        // it.
        const Index u = (d - c) / 4;
        const double dps = 720.0 / static_cast<double>(d - c);
        const TUnitRule unit = UnitRule(h, named);
        // Reflects a sample about the peak's angle plus offset. With the peak at 0, -60 maps to
        // 60; with offset 360, 150 maps to 570.
        const auto mirror = [&](Index i, double offset) {
            return trace.Sample(2 * (peakAngle(k) + offset) - trace.Angle(i));
        };

        // 1: the compression start, where the pressure last rose through zero.
        const Index e2 = RoundHalfEven(0.002 * rate);
        Index F = -1;
        double value1 = kNaN;
        {
            const Index stop = std::max(trace.First(), c - u);
            double sum = 0;
            for (Index i = c; i < c + e2; ++i) sum += trace.V(i);
            double prev = sum / static_cast<double>(e2);
            // The window moves back from the peak by at most 180 degrees; the first place where
            // its mean drops to zero or below is the last rise before the peak.
            for (Index start = c - 1; start >= stop; --start) {
                sum += trace.V(start) - trace.V(start + e2);
                const double mean = sum / static_cast<double>(e2);
                if (mean <= 0 && prev > 0) {
                    F = start + e2 / 2;
                    value1 = mean;
                    break;
                }
                prev = mean;
            }
        }
        Index G = -1;
        double value2 = kNaN;
        TCompression comp;
        if (F >= 0) {
            G = mirror(F, 0);
            value2 = trace.MeanAround(G, e2);
            // The per-degree table over -180..180, with the record's samples before the
            // series start in recorder mode.
            const Index from = RoundHalfEven(-180 / dps + static_cast<double>(c));
            std::vector<double> earlier;
            if (from < 0 && o.EarlierValues) {
                earlier = o.EarlierValues(static_cast<std::size_t>(-from));
                // Entry 0 must correspond to sample from, as the lookup uses i - from: with from =
                // -50, sample -1 is entry 49. A shorter or longer reply would shift the angles and
                // is dropped, and the missing degrees stay NaN.
                if (static_cast<Index>(earlier.size()) != -from) earlier.clear();
            }
            const Index first = earlier.empty() ? std::max<Index>(from, 0) : from;
            const auto value = [&](Index i) {
                // Earlier values arrive without the channel's sign, while V has it applied
                // already.
                if (i < 0) return ctx.Sign * earlier[static_cast<std::size_t>(i - from)];
                return trace.V(i);
            };
            const Index to =
                std::min(RoundHalfEven(180 / dps + static_cast<double>(c)), trace.Last()) - 1;
            const std::vector<double> table =
                PerDegree(value, first, to, c, dps, -180, 180, unit.BarFactor);
            // u samples make half a turn: 3000 samples of 10 microseconds are 0.03 s, a full turn
            // 0.06 s, so 1000 rpm.
            const double rpm = 60 / (2 * static_cast<double>(u) * ctx.Dt);
            comp = CompressionLosses(table, trace.Angle(F) - trace.Angle(c), o.FlexibleExtension,
                                     rpm, h * unit.BarFactor + kAtm);
            out.Cycles.push_back(comp);
        }

        // The spark: the pulse nearest the TDC by closeness and area.
        Index hs = -1;
        if (!pulses.empty() && u > 0) {
            const std::size_t j0 =
                std::clamp(ChannelToSyncIndex(static_cast<std::size_t>(std::max<Index>(0, c - u)),
                                              ctx.First, ctx.SyncFirst, ctx.SyncRatio),
                           ctx.SyncFirst, ctx.SyncLast);
            const std::size_t j1 =
                std::clamp(ChannelToSyncIndex(static_cast<std::size_t>(c + u), ctx.First,
                                              ctx.SyncFirst, ctx.SyncRatio),
                           ctx.SyncFirst, ctx.SyncLast);
            double bestScore = kNaN;
            for (const TSyncPulse& p : pulses) {
                if (p.Start < j0 || p.Start > j1) continue;
                const auto i = static_cast<Index>(
                    SyncToChannelIndex(p.Start, ctx.First, ctx.SyncFirst, ctx.SyncRatio));
                // Closeness falls from 1 at the peak to 0 at 180 degrees away. An area of 4 half
                // way out scores 2, and an area of 3 at a tenth scores 2.7 and wins.
                const double score =
                    (1 - std::fabs(static_cast<double>(i - c)) / static_cast<double>(u)) * p.Area;
                if (std::isnan(bestScore) || score > bestScore) {
                    bestScore = score;
                    hs = i;
                }
            }
        }

        const Index av = RoundHalfEven(0.002 * rate / 2);
        const auto p3 = trace.ExtremeOfV(c, c + u, av, false);
        // The mirror image of the exhaust opening about 360 degrees stands in for the intake
        // closing unless the search below finds a better one.
        Index p4 = mirror(p3.Centre, 360);
        bool refined = false;
        {
            // The intake closing refined where expansion departs from the polytropic.
            const Index from =
                std::max(RoundHalfEven(500 / dps + static_cast<double>(c)), trace.First());
            const Index to =
                std::min(RoundHalfEven(720 / dps + static_cast<double>(c)), trace.Last());
            const std::vector<double> q = PerDegree([&](Index i) { return trace.V(i); }, from, to,
                                                    c, dps, 500, 720, unit.BarFactor);
            // A ratio of 10 serves when the cycle gave none. cc is the clearance volume as a part
            // of the swept volume, 1/9 for a ratio of 10.
            const double ratio = std::isnan(comp.Ratio) ? 10 : comp.Ratio;
            const double cc = 1 / (ratio - 1);
            const double n = 1.41 - 100 / (60 / (2 * static_cast<double>(u) * ctx.Dt));
            std::vector<double> dev(181, kNaN);
            const auto Q = [&](int j) { return q[static_cast<std::size_t>(j - 500)]; };
            for (int j = 500; j <= 680; ++j) {
                // l scales the pressure 20 degrees later back to j by the polytropic law; dev is
                // ten times the relative gap between measured and predicted. It stays near zero
                // where the closed cylinder follows the law. Reading 20 ahead is why the table
                // runs beyond 680.
                const double l = std::pow((PistonStroke(j + 20) + cc) / (PistonStroke(j) + cc), n);
                dev[static_cast<std::size_t>(j - 500)] =
                    10 * (Q(j) - (l * (Q(j + 20) + kAtm) - kAtm)) / (Q(j) + kAtm);
            }
            const std::vector<double> fs = MovingAverageNaN(dev, 500, 680, 10);
            const auto F_ = [&](int j) { return fs[static_cast<std::size_t>(j - 500)]; };
            double fmax = kNaN;
            int firstJ = -1;
            int lastJ = -1;
            for (int j = 500; j <= 630; ++j) {
                if (std::isnan(F_(j))) continue;
                if (std::isnan(fmax) || F_(j) > fmax) fmax = F_(j);
                if (firstJ < 0) firstJ = j;
                lastJ = j;
            }
            if (firstJ >= 0) {
                const auto j0 = RoundHalfEven(trace.Angle(p4) - trace.Angle(c));
                double m = -std::numeric_limits<double>::infinity();
                int jm = lastJ;
                Index dist = 0;
                // Walks from late to early angles, so the accepted maximum nearest the compression
                // peak wins. A maximum counts once the curve has dropped by a third of fmax behind
                // it.
                for (int j = lastJ; j >= firstJ; --j) {
                    if (std::isnan(F_(j))) continue;
                    if (m < F_(j)) {
                        m = F_(j);
                        jm = j;
                        dist = std::llabs(jm - j0);
                    }
                    if (m - F_(j) > 0.33 * fmax) {
                        // A maximum close to the mirrored angle is favoured: 3 degrees off
                        // multiplies it by 1.7, from 10 degrees on there is no bonus.
                        if (dist < 10) m *= 2 - 0.1 * static_cast<double>(dist);
                        if (m > 0.66 * fmax) {
                            p4 = trace.Sample(trace.Angle(c) + jm);
                            refined = true;
                            break;
                        }
                        // Too low a maximum is forgotten, so that an earlier one can be found on
                        // its own.
                        m = -std::numeric_limits<double>::infinity();
                    }
                }
            }
        }
        const double value4 = trace.MeanAround(p4, av);
        const Index az = std::max<Index>(8, u / 30);
        // The order is fixed by the bounds: the steepest rise is sought from the exhaust opening
        // to 210 degrees and the steepest fall in 270..450. The exhaust maximum lies between those
        // two, and the intake minimum is sought from 90 degrees after the fall up to the next
        // peak.
        const auto p5 = trace.Steepest(p3.Centre, c + u + u / 6, az, true);
        const auto p6 = trace.Steepest(c + 2 * u - u / 2, c + 2 * u + u / 2, az, false);
        const auto p7 = trace.ExtremeOfV(p5.Centre, p6.Centre, az, true);
        const auto p8 = trace.ExtremeOfV(p6.Centre + u / 2, d, az, false);
        // One check covers all searches of the cycle, before any of its points is added. On
        // failure the points of earlier cycles go too, while the fit, views and Cycles stay.
        if (trace.Faulted() || !std::isfinite(h) || u <= 0) {
            out.Points.clear();
            out.PointsError = autotune_text::PressurePointsFailed();
            break;
        }

        const auto pointAngle = [&](Index i) { return AngleDeg(trace.Angle(i)); };
        // Angle and limits are folded alike, so a window of 560..600 becomes 20..60 and suits any
        // cycle on the ruler.
        const auto colourAt = [&](Index i, double lo, double hi) {
            return ColorByWindow(NormalizeAngle180(trace.Angle(i)), NormalizeAngle180(lo),
                                 NormalizeAngle180(hi));
        };
        const auto add = [&](Index i, std::string remark, TPointColour colour, int corner,
                             double value) {
            out.Points.push_back(
                {static_cast<std::size_t>(i), std::move(remark), colour, corner, value});
        };
        add(c, "0)  " + ValueWithUnit(h, unit, o),
            h > unit.Threshold ? TPointColour::Green : TPointColour::Red, 1, h);
        if (F >= 0) {
            add(F, "1)  " + pointAngle(F), TPointColour::White, 1, value1);
            add(G, "2)  " + ValueWithUnit(value2, unit, o), TPointColour::White, 1, value2);
            if (!std::isnan(comp.Losses) && !std::isnan(comp.Ratio)) {
                add(c, Format("Потери: %.0f%%; CC: %.1f:1", {100 * comp.Losses, comp.Ratio}),
                    ColorByLimits(100 * comp.Losses, 15, 10), 1, h / 2);
            } else {
                // Without a full estimate the loss comes from the pressure at the mirrored
                // compression start: -0.08 bar gives 8 percent.
                add(c, "Потери: " + IntToStr(RoundHalfEven(value2 * unit.LossFactor)) + "%",
                    ColorByLimits(value2 * unit.LossFactor, 15, 10), 1, h / 2);
            }
        }
        if (hs >= 0) {
            // Positive when the spark comes before the peak; within 4 degrees of the set angle it
            // is green, up to 5 yellow.
            const double advance = peakAngle(k) - trace.Angle(hs);
            add(hs, "УОЗ: " + AngleDeg(advance),
                ColorByWindow(advance, ctx.SparkAngle - 5, ctx.SparkAngle + 5), 1, 0);
        }
        add(p3.Centre,
            "3)  " + pointAngle(p3.Centre) + " [" + ValueWithUnit(p3.Mean, unit, o) + "]",
            colourAt(p3.Centre, 130, 160), 2, p3.Mean);
        add(p4,
            std::string("4") + (refined ? "'" : "") + ")  " + pointAngle(p4) + " [" +
                ValueWithUnit(value4, unit, o) + "]",
            colourAt(p4, 560, 600), 1, value4);
        // Needs the refined closing: the mirrored one is symmetric by construction and would
        // compare nothing.
        if (o.Symmetry && refined) {
            TPressurePoint sym;
            sym.Index = static_cast<std::size_t>((p3.Centre + p4) / 2);
            sym.Colour = TPointColour::White;
            // Drawn a tenth of the peak's height above the exhaust maximum, clear of the curve
            // between the two angles.
            sym.Value = 0.1 * h + p7.Mean;
            sym.Symmetry = true;
            sym.AngleA = static_cast<int>(RoundHalfEven(trace.Angle(p3.Centre)));
            sym.AngleB = static_cast<int>(RoundHalfEven(trace.Angle(p4)));
            out.Points.push_back(sym);
        }
        add(p5.Centre, "5)  " + pointAngle(p5.Centre), colourAt(p5.Centre, 170, 195), 1, p5.Mean);
        add(p6.Centre, "6)  " + pointAngle(p6.Centre),
            o.RangeVvt ? colourAt(p6.Centre, 380, 400) : colourAt(p6.Centre, 370, 390), 1, p6.Mean);
        add(p7.Centre, "7)  " + ValueWithUnit(p7.Mean, unit, o), TPointColour::White, 1, p7.Mean);
        add(p8.Centre, "8)  " + ValueWithUnit(p8.Mean, unit, o), TPointColour::White, 2, p8.Mean);
    }
    return out;
}

}  // namespace vx
