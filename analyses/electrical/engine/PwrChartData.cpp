/*
 * Turns a finished analysis context into the points and axis ranges of the cranking, charging and
 * glow charts. The Build functions only read the context, so the steps that find the starts,
 * lengths, sign and clamp zero must have run first. WithPwrSamples passes them accessors to the
 * current and voltage, and the templated workers average or filter through these. Sample ranges
 * are half-open and cut to the recording before a worker indexes them. Where the context lacks
 * what a chart needs, the chart keeps its default ranges and has no points.
 */
#include "analyses/electrical/engine/PwrChartData.h"

#include <algorithm>
#include <cmath>

#include "analyses/electrical/engine/PwrSamples.h"

namespace vx {

namespace {

// In the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. v
// must be finite and fit 64 bits, or the cast is undefined.
std::int64_t Round64(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}

// Centre and half-span of a set of values.
void CentreSpan(const std::vector<double>& v, double& c, double& h) {
    // minmax_element returns the end iterator for an empty vector, which must not be dereferenced.
    if (v.empty()) {
        c = h = 0;
        return;
    }
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    c = (*lo + *hi) / 2;
    h = (*hi - *lo) / 2;
}

// The samples the context holds, in either of its forms: the current's, and with the
// voltage the fewer of both.
std::int64_t SampleCount(const TPwrContext& c, bool voltage = true) {
    const std::size_t i = c.Coded ? c.ICoded.Codes.size() : c.I.size();
    const std::size_t u = c.Coded ? c.UCoded.Codes.size() : c.U.size();
    // Capping N by the stored sizes keeps loops up to the result inside both vectors. Without
    // voltage, i stands in for u, so a short voltage channel does not shorten the current.
    return std::min<std::int64_t>(
        {c.N, static_cast<std::int64_t>(i), static_cast<std::int64_t>(voltage ? u : i)});
}

// Points of t samples each over [first, first + count * t): Sign x mean - ClampZero.
template <typename V>
void AverageCurrent(const TPwrContext& c, V I, std::int64_t first, std::int64_t count,
                    std::int64_t t, double x0, double dx, TPwrPoints& out) {
    // The caller guarantees t >= 1 and that first + count * t stays within the samples; nothing is
    // checked here.
    for (std::int64_t k = 0; k < count; ++k) {
        double sum = 0;
        const std::int64_t a = first + k * t;
        for (std::int64_t i = a; i < a + t; ++i) sum += I[i];
        out.X.push_back(x0 + static_cast<double>(k) * dx);
        // ClampZero is on the sign-corrected scale, so the sign goes first: a mean of -102 with
        // Sign -1 and ClampZero 2 gives 100.
        out.Y.push_back(c.Sign * (sum / static_cast<double>(t)) - c.ClampZero);
    }
}

template <typename V>
TPwrCrankChart CrankChartOf(const TPwrContext& c, V I, V U) {
    TPwrCrankChart chart;
    const std::int64_t n = SampleCount(c);
    const bool started = c.CrankStart >= 0;
    // O is the chart's zero time and E the start of the relay phase before it. Without a confirmed
    // start both fall back to the candidate, and a candidate of -1 ends in the unfilled chart
    // below.
    const std::int64_t O = started ? c.CrankStart : c.CrankCandidate;
    const std::int64_t E = started ? O - c.RelayLength : c.CrankCandidate;
    if (E < 0 || O < 0 || n <= 0 || !(c.Rate > 0)) return chart;
    chart.AnalysisStartTime = static_cast<double>(O) * c.Dt + c.TimeBase;

    // A tenth of the event is shown on either side: lengths of 9000 and 1000 samples give a margin
    // of 1000, so the range runs from E - 1000 to E + 11000. A sum below 10 divides to 0 and takes
    // 0.1 s instead.
    std::int64_t margin = (c.CrankLength + c.RelayLength) / 10;
    if (margin == 0) margin = Round64(0.1 * c.Rate);
    const std::int64_t A = std::clamp<std::int64_t>(E - margin, 0, n);
    const std::int64_t B =
        std::clamp<std::int64_t>(E + c.CrankLength + c.RelayLength + margin, 0, n);
    // A point averages 1 ms, or 0.2 ms when breaks or closures were counted: 100 or 20 samples at
    // 100 kHz. At low rates the rounding may give 0, which the next line raises to 1.
    const double s = c.Breaks == 0 && c.Closures == 0 ? 0.001 : 0.0002;
    const std::int64_t t = std::max<std::int64_t>(1, Round64(s * c.Rate));
    // Beyond this test the range holds at least two points; it also rejects an empty range.
    if (2 * t >= B - A) return chart;
    chart.Filled = true;

    // The inrush at full resolution, when the points are decimated.
    std::int64_t S = B, F = B;
    // With t of 1, S and F stay at B, and as no point ends past B the span test below is never
    // met. Otherwise the span runs from 10 ms before O to 20 ms after it: O = 50000 at 100 kHz
    // gives [49000, 52001).
    if (t > 1) {
        S = std::clamp<std::int64_t>(O - Round64(0.01 * c.Rate), 0, n - 1);
        F = std::clamp<std::int64_t>(O + Round64(0.02 * c.Rate), 0, n - 1) + 1;
    }
    const std::int64_t count = (B - A) / t;
    const double dt = c.Dt;
    bool spanDrawn = false;
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t a = A + k * t;
        // A point that only partly overlaps the span is dropped whole. The averages kept before it
        // end by S and those after it start at F or later, so X keeps rising.
        if (a + t > S && a < F) {
            // The points reaching into the span give way to its samples.
            if (!spanDrawn) {
                spanDrawn = true;
                for (std::int64_t i = S; i < F; ++i) {
                    const double x = static_cast<double>(i - O) * dt;
                    chart.Current.X.push_back(x);
                    chart.Current.Y.push_back(c.Sign * I[i] - c.ClampZero);
                    chart.Voltage.X.push_back(x);
                    chart.Voltage.Y.push_back(U[i]);
                }
            }
            continue;
        }
        double si = 0, su = 0;
        for (std::int64_t i = a; i < a + t; ++i) {
            si += I[i];
            su += U[i];
        }
        const double x = static_cast<double>(a - O) * dt;
        chart.Current.X.push_back(x);
        chart.Current.Y.push_back(c.Sign * (si / static_cast<double>(t)) - c.ClampZero);
        chart.Voltage.X.push_back(x);
        chart.Voltage.Y.push_back(su / static_cast<double>(t));
    }
    if (chart.Current.Empty()) {
        chart.Filled = false;
        return chart;
    }
    chart.DataMin = chart.Current.X.front();
    chart.DataMax = chart.Current.X.back();
    double cc = 0, h = 0;
    CentreSpan(chart.Current.Y, cc, h);
    h *= 1.1;
    chart.CurrentAxis.Max = cc + h;
    // The lower limit goes no further below zero than a twentieth of Max. Values from -50 to 950
    // give Max 1000 and cc - h = -100, so Min becomes -50.
    chart.CurrentAxis.Min = std::max(chart.CurrentAxis.Max / -20, cc - h);
    CentreSpan(chart.Voltage.Y, cc, h);
    chart.VoltageAxis = {0, cc + 1.1 * h};
    return chart;
}

template <typename V>
double RippleOf(V u, std::int64_t n, std::int64_t first, std::int64_t end, double rate,
                double frequency, double offset, TPwrPoints& out) {
    // Cleared first, so an early return leaves no points of an earlier call.
    out = {};
    first = std::clamp<std::int64_t>(first, 0, n);
    end = std::clamp<std::int64_t>(end, 0, n);
    if (end <= first || !(rate > 0) || !(frequency > 0)) return 0;  // no block, no division
    // At 10 kHz and 300 Hz two periods are 67 samples, made 66 below. The even length lets the
    // window reach exactly half of g past k.
    std::int64_t g = std::max<std::int64_t>(Round64(2 * rate / frequency), 4);
    g &= ~std::int64_t{1};  // even: two ripple periods
    const std::int64_t half = g / 2;
    // Prefix sums over the block and half a window each side, within the recording.
    const std::int64_t lo = std::max<std::int64_t>(first - half, 0);
    const std::int64_t hi = std::min<std::int64_t>(end + half, n);
    // prefix[j] is the sum of the j samples from lo on, so a window's sum is one subtraction
    // whatever its length.
    std::vector<double> prefix(static_cast<std::size_t>(hi - lo + 1), 0.0);
    for (std::int64_t i = lo; i < hi; ++i)
        prefix[static_cast<std::size_t>(i - lo + 1)] =
            prefix[static_cast<std::size_t>(i - lo)] + u[i];
    const double dt = 1 / rate;
    out.X.reserve(static_cast<std::size_t>(end - first));
    out.Y.reserve(static_cast<std::size_t>(end - first));
    for (std::int64_t k = first; k < end; ++k) {
        // The window (k - g/2, k + g/2], cut to the recording.
        const std::int64_t a = std::max(k - half + 1, lo);
        const std::int64_t b = std::min(k + half + 1, hi);
        // Dividing by b - a keeps the mean right where the recording cuts the window. The window
        // contains k itself, so the divisor is at least 1.
        const double mean =
            (prefix[static_cast<std::size_t>(b - lo)] - prefix[static_cast<std::size_t>(a - lo)]) /
            static_cast<double>(b - a);
        out.X.push_back(static_cast<double>(k - first) * dt);
        out.Y.push_back(offset + u[k] - mean);
    }
    // With 1000 samples and g = 66 there are 15 runs; the last 10 samples are drawn but do not
    // count in the result.
    const std::int64_t runs = (end - first) / g;
    if (runs == 0) return 0;
    double sum = 0;
    for (std::int64_t r = 0; r < runs; ++r) {
        const auto from = out.Y.begin() + r * g;
        const auto [mn, mx] = std::minmax_element(from, from + g);
        sum += *mx - *mn;
    }
    return sum / static_cast<double>(runs);
}

}  // namespace

TPwrCrankChart BuildPwrCrankChart(const TPwrContext& c) {
    return WithPwrSamples(c, [&c](auto I, auto U) { return CrankChartOf(c, I, U); });
}

double FillPwrRipple(const TValues& u, std::int64_t first, std::int64_t end, double rate,
                     double frequency, double offset, TPwrPoints& out) {
    return RippleOf(u.data(), static_cast<std::int64_t>(u.size()), first, end, rate, frequency,
                    offset, out);
}

TPwrChargeChart BuildPwrChargeChart(const TPwrContext& c) {
    TPwrChargeChart chart;
    // A record ending before the charging's end still shows the blocks it holds.
    if (c.ChargeStart <= 0) return chart;
    const std::int64_t n = SampleCount(c);
    WithPwrSamples(c, [&](auto, auto U) {
        // An end of 0 is the value set before the charging step, so that block is skipped and its
        // points stay empty.
        if (c.IdleEnd > 0)
            chart.RippleIdle =
                RippleOf(U, n, c.IdleFirst, c.IdleEnd, c.Rate, c.FIdle, c.UIdle, chart.Idle);
        if (c.WorkEnd > 0)
            chart.RippleWork =
                RippleOf(U, n, c.WorkFirst, c.WorkEnd, c.Rate, c.FWork, c.UWork, chart.Work);
        // The load block has no frequency of its own and uses the one of the work block.
        if (c.LoadEnd > 0)
            chart.RippleLoad =
                RippleOf(U, n, c.LoadFirst, c.LoadEnd, c.Rate, c.FWork, c.ULoad, chart.Load);
        return 0;
    });
    // The idle block alone sets the scroll range: a last X of 2 s gives a view of 0.1 s. Without
    // idle points the default ranges stay, even when another block has points.
    if (!chart.Idle.Empty()) {
        const double last = chart.Idle.X.back();
        chart.ViewLength = 0.05 * last;
        chart.DataMin = 0;
        chart.DataMax = last;
        // One axis serves the three blocks, so its range comes from their values together.
        std::vector<double> all;
        for (const TPwrPoints* p : {&chart.Idle, &chart.Work, &chart.Load})
            all.insert(all.end(), p->Y.begin(), p->Y.end());
        double cc = 0, h = 0;
        CentreSpan(all, cc, h);
        chart.Axis = {cc - 1.1 * h, cc + 1.1 * h};
    }
    return chart;
}

TPwrGlowChart BuildPwrGlowChart(const TPwrContext& c) {
    TPwrGlowChart chart;
    const std::int64_t n = SampleCount(c, false);
    if (c.GlowLength < 1 || !(c.Rate > 0)) return chart;
    const std::int64_t margin = c.GlowLength / 10;
    const std::int64_t first = std::clamp<std::int64_t>(c.GlowStart - margin, 0, n);
    const std::int64_t end = std::clamp<std::int64_t>(c.GlowStart + c.GlowLength + margin, 0, n);
    const std::int64_t t = Round64(0.001 * c.Rate);
    // At least two points are left after this, which front() and back() below rely on. At 500 Hz
    // or less t rounds to 0 and the chart stays empty.
    if (t < 1 || 2 * t >= end - first) return chart;
    // Zero lies at GlowStart. Dividing by the rounded t matches the fixed step of 0.001 per point:
    // first 2000 samples before GlowStart with t = 10 gives -0.2.
    const double x0 = static_cast<double>(first - c.GlowStart) / static_cast<double>(t) * 0.001;
    WithPwrSamples(c, [&](auto I, auto) {
        AverageCurrent(c, I, first, (end - first) / t, t, x0, 0.001, chart.Current);
        return 0;
    });
    chart.DataMin = chart.Current.X.front();
    chart.DataMax = chart.Current.X.back();
    double cc = 0, h = 0;
    CentreSpan(chart.Current.Y, cc, h);
    chart.Axis.Max = cc + 1.1 * h;
    chart.Axis.Min = std::max(chart.Axis.Max / -20, cc - 1.1 * h);
    return chart;
}

}  // namespace vx
