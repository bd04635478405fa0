/*
 * Averages per-cycle bar values over idle and load cycles, and rates the cylinders' compression
 * from a stretch of falling speed. AverageBars selects cycles by their duration, adds them through
 * AddCycle and passes the sums to SetBars, whose result decides whether a repaint is counted. The
 * ranges already handled are remembered in TCyfCalcPrm, so its result depends on earlier calls.
 * CalcRelativeCompression keeps no state and works on its arguments alone. Speeds and cycle times
 * convert as rpm = 120 / seconds, since a cycle is two revolutions.
 */
#include <algorithm>
#include <cmath>

#include "analyses/efficacy/engine/CyfCalc.h"
#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {

namespace {

// One load run: its cycles and the per-position sums of their bars.
struct TWork {
    // First and Last are cycle indices. Cycles between them may have been rejected, so Count can
    // be less than Last - First + 1.
    std::int64_t First = 0, Last = 0, Count = 0;
    std::vector<double> Sums;
};

// Infinity and NaN become 0, and the clamp keeps the cast within the range of a 32-bit int.
int RoundInt(double v) {
    const double r = std::nearbyint(v);
    return std::isfinite(r) ? static_cast<int>(std::clamp(r, -2e9, 2e9)) : 0;
}

// Adds the bars of cycle i; false (nothing added) when one of them is not determined.
bool AddCycle(const TCyfCalcPrm& c, int n, std::size_t i, std::vector<double>& sums) {
    // All positions are checked before any is added. A cycle therefore counts for every position
    // or for none, and one common count can divide all the sums.
    for (int k = 0; k < n; ++k) {
        const auto& bars = c.Res.Bars[static_cast<std::size_t>(k)];
        if (i >= bars.size() || !std::isfinite(bars[i])) return false;
    }
    for (int k = 0; k < n; ++k)
        sums[static_cast<std::size_t>(k)] += c.Res.Bars[static_cast<std::size_t>(k)][i];
    return true;
}

}  // namespace

// Stores the averages and returns true if the number of bars or any value changed.
bool SetBars(std::vector<double>& bars, std::span<const double> sums, std::int64_t count) {
    bool changed = bars.size() != sums.size();
    bars.resize(sums.size(), 0);
    for (std::size_t k = 0; k < sums.size(); ++k) {
        // No cycle counted: no value, rather than a zero that reads as a measured one.
        const double v = count > 0 ? sums[k] / static_cast<double>(count) : kCyfNaN;
        // NaN never equals itself, so without the second test bars with no value would be reported
        // as changed at each call.
        if (!(bars[k] == v) && !(std::isnan(bars[k]) && std::isnan(v))) {
            bars[k] = v;
            changed = true;
        }
    }
    return changed;
}

void AverageBars(TCyfCalcPrm& c, const TCyfBarInput& in, TResultList& list) {
    const int n = std::clamp<int>(c.Panel.Cylinders, 1, kCyfMaxCylinders);
    const int tp = std::clamp<int>(c.Panel.TriggerPos, 0, n - 1);
    // The times of the trigger position's cylinder serve as the clock for all cylinders. At least
    // three cycles are needed, as a cycle is judged by its neighbours.
    const std::vector<double>& x = c.Res.Cyl[static_cast<std::size_t>(tp)].X;
    const auto C = static_cast<std::int64_t>(x.size());
    if (C <= 2) return;
    TCyfResults& r = c.Res;
    // b is the start of the idle range and a its end. These values span the whole signal and stand
    // unless a mode below narrows them.
    std::int64_t a = C - 1, b = 0;

    // ---- Idle range ----
    std::string caption = cyf_text::kIdleCaption;
    if (!in.FinalPass) {
        const std::uint8_t mode = c.Options.BarIdle;
        if (mode <= 3) {
            static constexpr int kSeconds[] = {1, 2, 5, 10};
            const int s = kSeconds[mode];
            b = 0;
            // Walks back from the last cycle to the nearest one at least s seconds earlier. With s
            // = 5 and an end at 12.3 s, that is the last cycle at or before 7.3 s. In a shorter
            // record b stays 0.
            for (std::int64_t i = C - 1; i >= 0; --i)
                if (x[static_cast<std::size_t>(C - 1)] - x[static_cast<std::size_t>(i)] >= s) {
                    b = i;
                    break;
                }
            caption += Format(" (%d %s)", {s, c.Options.AxisDimension});
        } else if (mode == 4) {
            b = std::clamp<std::int64_t>(NearestIndex(x, in.ViewMin), 0, C - 1);
            a = std::clamp<std::int64_t>(NearestIndex(x, in.ViewMax), 0, C - 1);
            caption += " (экран)";
        } else {
            caption += " (весь сигнал)";
        }
    }
    r.IdleCaption = caption;

    // The idle speed from the input is used only when it is at least 1 and not flagged as
    // differing; otherwise the panel's value applies.
    const double idle =
        in.CpsIdle >= 1 && !in.CpsIdleDiffers ? in.CpsIdle : static_cast<double>(c.Panel.IdleRpm);
    // low and high are cycle times, so low belongs to the higher speed. An idle of 800 rpm gives
    // 1064 and 528 rpm, or about 0.113 and 0.227 s, provided the cranking speed is below 528.
    double low = 120 / (1.33 * idle);
    double high = 120 / std::max(0.66 * idle, static_cast<double>(c.Panel.CrankRpm));
    // The band lies between the two speeds also when the cranking speed is above 1.33 x
    // idle (an idle found on a cranking record): kept the other way round it would be
    // empty and its text would read backwards.
    if (low > high) std::swap(low, high);
    const auto X = [&](std::int64_t i) { return x[static_cast<std::size_t>(i)]; };
    // A range with no cycle strictly inside it, or the same range as last time, leaves the bars as
    // they are.
    if (a - b > 1 && (b != c.IdleFrom || a != c.IdleTo)) {
        c.IdleFrom = b;
        c.IdleTo = a;
        if (in.FinalPass && !c.IdleRangeShown) {
            c.IdleRangeShown = true;
            list.AddInfo(std::string(cyf_text::kIdleCaption) +
                         Format(cyf_text::kRangeTail, {RoundInt(120 / high), RoundInt(120 / low)}));
        }
        std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
        std::int64_t count = 0;
        for (std::int64_t i = b + 1; i <= a - 1; ++i) {
            const double p = X(i + 1) - X(i), q = X(i) - X(i - 1);
            // Accepts a cycle inside the band whose time differs from the previous one by less
            // than 5 %: after 0.150 s, 0.155 passes and 0.160 does not. The negated form also
            // rejects NaN.
            if (!(p >= low && p <= high && std::fabs(1 - p / q) < 0.05)) continue;
            if (AddCycle(c, n, static_cast<std::size_t>(i), sums)) ++count;
        }
        if (SetBars(r.IdleBars, sums, count)) ++r.BarRepaints;
    }
    if (in.IdleOnly) return;

    // ---- Load runs ----
    const bool all = c.Options.BarWork == 1 || in.FinalPass;
    // For a working speed of 3000 and an idle of 800 rpm the band runs from 1064 to 4000 rpm, or
    // about 0.113 down to 0.030 s.
    const double wlow = 120 / std::min(c.Panel.WorkRpm + 1000.0, 5000.0);
    const double whigh = 120 / std::max(c.Panel.WorkRpm - 2500.0, 1.33 * idle);
    if (in.FinalPass && !c.LoadRangeShown) {
        c.LoadRangeShown = true;
        list.AddInfo(std::string(cyf_text::kWorkCaption) +
                     Format(cyf_text::kRangeTail, {RoundInt(120 / whigh), RoundInt(120 / wlow)}));
    }
    TWork cur, prev;
    cur.Sums.assign(static_cast<std::size_t>(n), 0.0);
    // Resumes at the start of the run shown last, so earlier cycles are not scanned again.
    const std::int64_t start = all ? 0 : std::clamp<std::int64_t>(c.LoadFirst, 0, C - 1);
    for (std::int64_t i = std::max<std::int64_t>(start, 1); i + 1 < C; ++i) {
        const double p = X(i + 1) - X(i), q = X(i) - X(i - 1);
        // p < q keeps only cycles shorter than the one before, that is, those with rising speed.
        if (!(p >= wlow && p <= whigh && p < q)) continue;
        // A pause of more than 1 s since the last accepted cycle begins a new run. The finished
        // one is kept in case the new one proves too short.
        if (!all && cur.Count > 0 && X(i) - X(cur.Last) > 1) {
            prev = cur;
            cur = TWork();
            cur.Sums.assign(static_cast<std::size_t>(n), 0.0);
        }
        if (!AddCycle(c, n, static_cast<std::size_t>(i), cur.Sums)) continue;
        if (cur.Count == 0) cur.First = i;
        cur.Last = i;
        ++cur.Count;
    }
    if (all) {
        r.WorkCaption = cyf_text::kWorkCaption;
        if (SetBars(r.WorkBars, cur.Sums, cur.Count)) ++r.BarRepaints;
        return;
    }
    const auto lasts = [&](const TWork& w) { return w.Count > 0 && X(w.Last) - X(w.First) > 0.5; };
    // The newest run is shown once it lasts over 0.5 s, and until then the one before it. If
    // neither is long enough, the old bars and caption stay.
    const TWork* shown = lasts(cur) ? &cur : lasts(prev) ? &prev : nullptr;
    if (shown == nullptr) return;
    r.WorkCaption = std::string(cyf_text::kWorkCaption) +
                    Format(" (%.1f … %.1f сек)", {X(shown->First), X(shown->Last)});
    c.LoadFirst = shown->First;
    if (SetBars(r.WorkBars, shown->Sums, shown->Count)) ++r.BarRepaints;
}

// x holds the cycle times and acc one series per cylinder, each at least as long as x. Unsuitable
// input returns the result as constructed.
TCyfCompression CalcRelativeCompression(std::span<const double> x,
                                        std::span<const std::vector<double>> acc) {
    TCyfCompression out;
    const auto C = static_cast<std::int64_t>(x.size());
    const auto n = static_cast<std::int64_t>(acc.size());
    if (C < 2 || n < 1) return out;
    for (const auto& v : acc)
        if (static_cast<std::int64_t>(v.size()) < C) return out;

    // ---- 1. The run-down ----
    std::int64_t a = -1, b = -1;
    double cs = 0, ds = 0, top = -kCyfInf;
    // Goes back in time over at most the last 6 s, so a run-down appears as rising speed. a
    // follows the highest speed and b marks the end of the fall.
    for (std::int64_t i = C - 1; i >= 1 && x[C - 1] - x[i] <= 6; --i) {
        const double h = 120 / (x[i] - x[i - 1]);
        // Over 400 rpm below the highest speed met means the scan has passed the start of the
        // fall.
        if (h < top - 400) break;
        if (!(h > top)) continue;
        top = h;
        if (h < 300 || h > 3000) continue;
        a = i;
        cs = h;
        // Moves the end earlier while the fall up to it is gentle: 80 rpm over 0.6 s is 133 rpm/s,
        // below 200, so that slow tail is dropped.
        if (b < 0 || (x[b] - x[i] > 0.5 && (h - ds) / (x[b] - x[i]) < 200)) {
            b = i;
            ds = h;
        }
    }
    // ---- 2. The window ----
    if (a < 0 || b < 0 || b - a <= 5 || !((cs - ds) / (x[b] - x[a]) > 450)) return out;

    std::int64_t e = b - a + 1;
    // f is the length of the sliding mean and s0 the first cycle tested for chaos; 20 cycles give
    // f = 4 and s0 = 10. As s0 exceeds f, the division by j - f below is never by zero.
    const std::int64_t f = std::max<std::int64_t>(3, e / 5);
    const std::int64_t s0 = std::max<std::int64_t>(f + 1, e / 2);

    // ---- 4. Deviations from the mean of each cycle ----
    std::vector<std::vector<double>> D(static_cast<std::size_t>(n),
                                       std::vector<double>(static_cast<std::size_t>(e)));
    for (std::int64_t j = 0; j < e; ++j) {
        double m = 0;
        // Subtracting the cycle's mean removes what the cylinders have in common and leaves their
        // differences.
        for (std::int64_t k = 0; k < n; ++k) m += acc[k][a + j];
        m /= static_cast<double>(n);
        for (std::int64_t k = 0; k < n; ++k) D[k][j] = acc[k][a + j] - m;
    }
    // ---- 5. Sliding mean, noise and the chaos test ----
    std::vector<double> S(static_cast<std::size_t>(n), 0.0), E(static_cast<std::size_t>(n), 0.0);
    for (std::int64_t k = 0; k < n; ++k)
        for (std::int64_t j = 0; j < f; ++j) S[k] += D[k][j];
    const auto fd = static_cast<double>(f);
    bool chaotic = false;
    for (std::int64_t j = f; j <= b - a; ++j) {
        // At this point S holds the sum of the f cycles before j, so the new cycle is compared
        // with a mean it has not yet influenced.
        if (j >= s0) {
            double su = 0, st = 0;
            bool every = true;
            for (std::int64_t k = 0; k < n; ++k) {
                const double t = std::max(E[k] * 3 / static_cast<double>(j - f), 1.5);
                const double u = std::fabs(D[k][j] - S[k] / fd);
                every = every && u > t;
                su += u;
                st += t;
            }
            // Chaos means that every cylinder leaves its own threshold, or that the deviations
            // together exceed twice the summed thresholds. The window then ends just before cycle
            // j.
            if (every || su > 2 * st) {
                e = j;
                chaotic = true;
                break;
            }
        }
        for (std::int64_t k = 0; k < n; ++k) {
            S[k] += D[k][j] - D[k][j - f];
            E[k] += std::fabs(D[k][j - f / 2] - S[k] / fd);
        }
    }
    // ---- 6. The compression ----
    if (!(s0 < e)) {
        out.Outcome = TCyfCompression::TOutcome::Chaotic;
        return out;
    }
    std::vector<double> M(static_cast<std::size_t>(n));
    // Taken now, because the noise pass below slides S back and overwrites it.
    for (std::int64_t k = 0; k < n; ++k) M[k] = S[k] / fd;
    for (std::int64_t j = 0; j < e; ++j) {
        double m = 0;
        for (std::int64_t k = 0; k < n; ++k) m += acc[k][a + j];
        out.Average.X.push_back(x[a + j]);
        out.Average.Y.push_back(m / static_cast<double>(n));
    }
    if (2 * f < e) {
        std::fill(E.begin(), E.end(), 0.0);
        // Measures the noise again over just the last f cycles by moving the window backwards.
        // Setting e to 2 * f afterwards makes the divisor e - f equal the f terms added.
        for (std::int64_t l = e - 1; l >= e - f; --l)
            for (std::int64_t k = 0; k < n; ++k) {
                E[k] += std::fabs(D[k][l - f / 2] - S[k] / fd);
                S[k] -= D[k][l] - D[k][l - f];
            }
        e = 2 * f;
    }
    double v = 0;
    for (std::int64_t k = 0; k < n; ++k) {
        E[k] /= static_cast<double>(e - f);
        v += E[k];
    }
    v /= static_cast<double>(n);
    const double hi = *std::max_element(M.begin(), M.end());
    const double lo = *std::min_element(M.begin(), M.end());
    // w is the percentage lost per unit of deviation, smaller for noisier data: 10 for v up to
    // 0.5, 5 for v = 1 and about 3.3 from 1.5 on.
    double w = chaotic && v < 1 ? 5 : 10 / std::clamp(2 * v, 1.0, 3.0);
    if (hi - lo < 1.5 && v < 1.5) w /= 2;
    out.Values.resize(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) {
        const double g = hi - M[k];
        // The best cylinder gets 100, and gaps below 1 count half. With w = 5 a gap of 4 gives 80
        // and a gap of 0.8 gives 98; no value falls below 25.
        out.Values[k] = std::max(100 - w * (g >= 1 ? g : g / 2), 25.0);
    }
    out.Outcome = TCyfCompression::TOutcome::Done;
    return out;
}

}  // namespace vx
