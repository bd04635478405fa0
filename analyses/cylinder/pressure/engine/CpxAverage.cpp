// The averaged cycle over the stable cycles and the valve events found on its gas quantity.
#include <algorithm>
#include <cmath>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "platform/Format.h"

namespace vx {

namespace {

// Averages the stable cycles degree by degree over a range wider than one cycle, and derives from
// the same samples a gas quantity, pressure times a power of the volume, whose rises and falls
// reveal the valves. BuildAverageCurves must run first, because the event search reads only the
// curves it leaves in the results' Averages. FindValveEvents smooths the gas quantity's
// increments, takes the exhaust opening from a rise, then the intake closing from a fall, the
// first helping to judge the second. NaN stands for anything not found.
constexpr double kAtm = 1.01;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Folds a cycle angle onto 0..180, the distance from the nearest multiple of 360, so strokes with
// equal piston positions share an abscissa: -200 gives 160, -90 gives 90 and 270 gives 90.
double FoldAngle(int k) {
    if (k < -180) return k + 360;
    if (k < 0) return -k;
    if (k > 179) return 360 - k;
    return k;
}

// The mean of values[k - first] over lo..hi, NaN when none.
double MeanOver(const std::vector<double>& values, int first, int lo, int hi) {
    double sum = 0;
    int count = 0;
    for (int k = lo; k <= hi; ++k) {
        const int i = k - first;
        if (i < 0 || i >= static_cast<int>(values.size())) continue;
        sum += values[static_cast<std::size_t>(i)];
        ++count;
    }
    return count > 0 ? sum / count : kCpxNaN;
}

}  // namespace

TCpxStroke CpxStrokeOf(double angle) {
    if (!std::isfinite(angle)) return TCpxStroke::Power;
    double m = std::fmod(std::floor(angle), 720.0);
    if (m < 0) m += 720;
    return static_cast<TCpxStroke>(std::clamp(static_cast<int>(m / 180), 0, 3));
}

void CpxClearCurves(TCpxResults& r) {
    r.Averages = TCpxAverages{};
    r.Maps = TCpxLoadMaps{};
    for (auto& row : r.ValveEvents) row.fill(kCpxNaN);
}

namespace {

template <typename G>
void AverageOn(TCpxRun& run, TCpxResults& res, const G& g) {
    TCpxAverages& avg = res.Averages;
    avg = TCpxAverages{};
    if (run.StableCycles.empty()) {
        avg.Enabled = false;
        return;
    }
    constexpr int kFirst = -450, kLast = 809, kSpan = kLast - kFirst + 1;
    constexpr int kGasFirst = -360, kGasLast = 359;
    std::vector<double> sum(kSpan, 0.0), gas(kSpan, 0.0);
    std::vector<std::int32_t> count(kSpan, 0);
    const std::int64_t len = static_cast<std::int64_t>(g.size());
    // The clearance volume as a share of the swept volume: a compression of 10 gives 1/9.
    const double a = 1 / (res.Compression - 1);
    for (const std::int32_t ci : run.StableCycles) {
        if (ci < 0 || static_cast<std::size_t>(ci) >= res.Cycles.size()) continue;
        const TCpxCycle& cy = res.Cycles[static_cast<std::size_t>(ci)];
        // The exponent grows with speed: 1000 rpm gives 1.31. Zero rpm gives an infinity, which
        // the next check drops along with the cycle.
        const double n = 1.41 - 100 / cy.Rpm;
        if (!std::isfinite(cy.Angle) || !std::isfinite(n)) continue;
        // The grid's index 0 stands for angle -450, so c is the index of the cycle's own zero and
        // k below counts degrees from it. The loop's bounds cut cycles at the ends of the record
        // to the part that exists.
        const std::int64_t c = RoundHalfEven(cy.Angle + 450);
        for (std::int64_t i = std::max<std::int64_t>(0, c + kFirst);
             i <= std::min(len - 1, c + kLast); ++i) {
            const std::int64_t k = i - c;
            const std::size_t at = static_cast<std::size_t>(k - kFirst);
            const double v = g[static_cast<std::size_t>(i)];
            // A value that is no number (a cycle the ratio dropped) stays out of the means.
            if (!std::isfinite(v)) continue;
            sum[at] += v;
            ++count[at];
            // Every value counted at these angles also enters gas, so the one count serves as
            // divisor for both means.
            if (k >= kGasFirst && k <= kGasLast)
                gas[at] +=
                    std::pow(VolumeFraction(static_cast<double>(k)) + a, n) * (v + kAtm) * 80;
        }
    }
    // The averaged range: the first run of angles with data.
    int lo = 0;
    while (lo < kSpan && count[static_cast<std::size_t>(lo)] == 0) ++lo;
    // hi is exclusive. Stopping at the first gap keeps one point per degree, which the later
    // lookups by angle minus first angle rely on; data beyond a gap is left out.
    int hi = lo;
    while (hi < kSpan && count[static_cast<std::size_t>(hi)] > 0) ++hi;
    if (lo >= kSpan) {
        avg.Enabled = false;
        return;
    }
    TCpxAverageStats& st = avg.Stats;
    std::vector<double> gasMean;
    int gasFirst = 0;
    for (int at = lo; at < hi; ++at) {
        const int k = at + kFirst;
        const double n = count[static_cast<std::size_t>(at)];
        const double p = sum[static_cast<std::size_t>(at)] / n;
        const TCpxStroke stroke = CpxStrokeOf(k);
        avg.Pressure.push_back({static_cast<double>(k), p, stroke});
        // The two ranges overlap, so an angle such as 100 updates both pairs of limits.
        if (k >= -455 && k <= 455) {
            st.PressureMin455 = std::min(st.PressureMin455, p);
            st.PressureMax455 = std::max(st.PressureMax455, p);
        }
        if (k >= -95 && k <= 815) {
            st.PressureMin815 = std::min(st.PressureMin815, p);
            st.PressureMax815 = std::max(st.PressureMax815, p);
        }
        if (k < kGasFirst || k > kGasLast) continue;
        const double m = gas[static_cast<std::size_t>(at)] / n;
        // The curve may start later than -360 when the data does, so its real first angle is kept
        // for indexing.
        if (gasMean.empty()) gasFirst = k;
        gasMean.push_back(m);
        avg.Gas.push_back({FoldAngle(k), m, stroke});
        avg.Polar.push_back({static_cast<double>(-k), m, stroke});
    }
    avg.GasFirst = gasFirst;
    if (!gasMean.empty()) {
        double outer = 0;
        int outers = 0;
        for (std::size_t i = 0; i < gasMean.size(); ++i) {
            const int k = gasFirst + static_cast<int>(i);
            const double m = gasMean[i];
            if (std::abs(k) > 355) {
                outer += m;
                ++outers;
            }
            st.GasMin = std::min(st.GasMin, m);
            // The maximum comes from angles up to 0 only; the part after it counts just through
            // 1.5 times its mean over 0..90, so a mean of 40 lifts the maximum to at least 60.
            if (k <= 0) st.GasMax = std::max(st.GasMax, m);
        }
        if (outers > 0) st.GasOuterMean = outer / outers;
        const double power = MeanOver(gasMean, gasFirst, 0, 90);
        if (std::isfinite(power)) st.GasMax = std::max(st.GasMax, 1.5 * power);
        st.GasIntakeMean = MeanOver(gasMean, gasFirst, -105, -75);
        st.GasPowerMean = MeanOver(gasMean, gasFirst, 75, 105);
    }
    avg.GasByAngle = std::move(gasMean);
}

}  // namespace

void BuildAverageCurves(TCpxRun& run, TCpxResults& res) {
    // A run that streams its grid does not hold it whole in the results, so the cache is read
    // instead when there is one.
    if (run.GridCache)
        AverageOn(run, res, *run.GridCache);
    else
        AverageOn(run, res, res.Grid);
}

// Returns the mean increment per degree over a sliding window, with sFirst set to the angle of the
// first entry, taken at the window's middle. Window 40 from 30 to 330 gives entries for 50..310. A
// missing angle inside a window makes that entry NaN.
std::vector<double> SmoothIncrements(const TCpxAverages& avg, int window, int last, int first,
                                     int& sFirst) {
    const auto& m = avg.GasByAngle;
    const auto M = [&](int k) {
        const int i = k - avg.GasFirst;
        return i >= 0 && i < static_cast<int>(m.size()) ? m[static_cast<std::size_t>(i)] : kCpxNaN;
    };
    const int half = window / 2;
    sFirst = first + window - half;
    std::vector<double> s;
    for (int i = first + window; i <= last; ++i) {
        double sum = 0;
        for (int k = i - window + 1; k <= i; ++k) sum += M(k) - M(k - 1);
        s.push_back(sum / window);
    }
    return s;
}

double FindExhaustOpening(const std::vector<double>& s, int sFirst) {
    const auto S = [&](int k) {
        const int i = k - sFirst;
        return i >= 0 && i < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(i)] : kCpxNaN;
    };
    double top = -kInf;
    int at = 0;
    bool any = false;
    // Comparisons with NaN are false, so gaps are passed over, and the strict test keeps the
    // earliest of equal peaks.
    for (int k = 60; k <= 270; ++k)
        if (S(k) > top) {
            top = S(k);
            at = k;
            any = true;
        }
    // Without any rise there is no opening to find (a flat curve would give 60).
    if (!any || !(top > 0)) return kCpxNaN;
    // With a peak of 8 the threshold is 2: values of 1.5 at 99 and 2.5 at 100 give an opening at
    // 100. A curve already above it from 59 up to the peak has no crossing and gives NaN.
    const double b = 0.25 * top;
    // The first upward crossing of a quarter of the largest smoothed increment.
    for (int c = 60; c <= at; ++c)
        if (S(c - 1) <= b && b <= S(c)) return c;
    return kCpxNaN;
}

double FindIntakeClosing(const std::vector<double>& s, int sFirst, double exhaustOpens) {
    const auto S = [&](int k) {
        const int i = k - sFirst;
        return i >= 0 && i < static_cast<int>(s.size()) ? s[static_cast<std::size_t>(i)] : kCpxNaN;
    };
    const double r =
        std::isfinite(exhaustOpens) ? -static_cast<double>(RoundHalfEven(exhaustOpens)) : 3600;
    double g = kInf;
    // std::min keeps g when S(k) is NaN, so g stays infinite only if no angle has a value.
    for (int k = -200; k <= -80; ++k) g = std::min(g, S(k));
    if (!std::isfinite(g)) return kCpxNaN;
    double m = kInf, d = 0;
    int am = 0;
    // Walks backwards from -80, so the acceptable dip nearest to it wins. One still falling at
    // -200 is never judged.
    for (int k = -80; k >= -200; --k) {
        const double v = S(k);
        if (v < m) {
            m = v;
            am = k;
            d = std::fabs(r - am);
        }
        // The curve has risen again by a third of the deepest dip: judge the minimum.
        if (v - m > -0.33 * g) {
            // A dip within 10 degrees of the mirrored exhaust opening counts up to double. With g
            // = -6 the limit is -3.96: a dip of -3 fails alone, but passes at distance 0 as -6. A
            // curve that never falls has g of zero or more and yields nothing.
            const double weighted = d < 11 ? (2 - 0.1 * d) * m : m;
            if (weighted < 0.66 * g) return am + 720;
            // Forgets the rejected dip so that the next one can be measured afresh.
            m = kInf;
        }
    }
    return kCpxNaN;
}

// Reads the curves at the nearest whole degree; an angle outside them leaves its cells as they
// were.
void StoreValveEventValues(TCpxResults& res, int row, double angle) {
    if (row < 0 || row > 3 || !std::isfinite(angle)) return;
    const TCpxAverages& avg = res.Averages;
    auto& cells = res.ValveEvents[static_cast<std::size_t>(row)];
    if (!avg.Pressure.empty()) {
        const std::int64_t i = RoundHalfEven(angle - avg.Pressure.front().X);
        if (i >= 0 && i < static_cast<std::int64_t>(avg.Pressure.size()))
            cells[kCpxEventPressure] = avg.Pressure[static_cast<std::size_t>(i)].Y;
        // The gas curves start at -360 or at the first averaged angle, whichever is later: with
        // pressure from -450, angle 130 is entry 580 there but 490 here.
        const std::int64_t j = RoundHalfEven(angle - std::max(avg.Pressure.front().X, -360.0));
        if (j >= 0 && j < static_cast<std::int64_t>(avg.Gas.size()))
            cells[kCpxEventGas] = avg.Gas[static_cast<std::size_t>(j)].Y;
        if (j >= 0 && j < static_cast<std::int64_t>(avg.Polar.size()))
            cells[kCpxEventPolar] = avg.Polar[static_cast<std::size_t>(j)].Y;
    }
}

void FindValveEvents(TCpxRun&, TCpxResults& res) {
    for (auto& row : res.ValveEvents) row.fill(kCpxNaN);
    if (res.Averages.Gas.empty()) return;
    int first = 0;
    const std::vector<double> wide = SmoothIncrements(res.Averages, 40, 330, 30, first);
    // Must come before the second smoothing, which overwrites first, and before the intake search,
    // which needs evo.
    const double evo = FindExhaustOpening(wide, first);
    const std::vector<double> narrow = SmoothIncrements(res.Averages, 10, -60, -220, first);
    const double ivc = FindIntakeClosing(narrow, first, evo);
    res.ValveEvents[kCpxExhaustOpens][kCpxEventAngle] = evo;
    res.ValveEvents[kCpxIntakeCloses][kCpxEventAngle] = ivc;
    StoreValveEventValues(res, kCpxExhaustOpens, evo);
    // The closing is reported one cycle later, 590 for a dip at -130, while the gas curves hold it
    // at -130. A NaN stays NaN and stores nothing.
    StoreValveEventValues(res, kCpxIntakeCloses, ivc - 720);
}

}  // namespace vx
