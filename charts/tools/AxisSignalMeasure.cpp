#include "charts/tools/AxisSignalMeasure.h"

#include <cmath>

#include "core/general/General.h"

namespace vx::axisbox {

std::uint8_t NeededComputed(TSignalOptions options) {
    if (options & kPulseOptions) return kComputedBasic | kComputedAC | kComputedPulse;
    if (options & SignalOpt(soAC)) return kComputedBasic | kComputedAC;
    if (options) return kComputedBasic;
    return 0;
}

TSignalParams MeasureSignal(std::span<const double> v, double dt, TSignalOptions options,
                            TSignalImpLevel level, const TCalcSigPrmHook& hook,
                            TPulseStats* stats) {
    TSignalParams p;
    const std::size_t n = v.size();
    if (n < 2) return p;
    // The extremes keep their scalar rule (a NaN is taken by the maximum and then left);
    // the sum runs in four lanes so the pass keeps up with memory.
    double mx = -std::numeric_limits<double>::infinity();
    double mn = std::numeric_limits<double>::infinity();
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const double a = v[i], b = v[i + 1], c = v[i + 2], d = v[i + 3];
        if (!(mx >= a)) mx = a;
        if (a < mn) mn = a;
        if (!(mx >= b)) mx = b;
        if (b < mn) mn = b;
        if (!(mx >= c)) mx = c;
        if (c < mn) mn = c;
        if (!(mx >= d)) mx = d;
        if (d < mn) mn = d;
        s0 += a;
        s1 += b;
        s2 += c;
        s3 += d;
    }
    for (; i < n; ++i) {
        if (!(mx >= v[i])) mx = v[i];
        if (v[i] < mn) mn = v[i];
        s0 += v[i];
    }
    const double count = static_cast<double>(n);
    p.Computed = kComputedBasic;
    p.Max = mx;
    p.Min = mn;
    p.DC = ((s0 + s1) + (s2 + s3)) / count;
    if (options & (SignalOpt(soAC) | kPulseOptions)) {
        p.Computed |= kComputedAC;
        const double dc = p.DC;
        double q0 = 0, q1 = 0, q2 = 0, q3 = 0;
        i = 0;
        for (; i + 4 <= n; i += 4) {
            const double a = v[i] - dc, b = v[i + 1] - dc, c = v[i + 2] - dc, d = v[i + 3] - dc;
            q0 += a * a;
            q1 += b * b;
            q2 += c * c;
            q3 += d * d;
        }
        for (; i < n; ++i) q0 += (v[i] - dc) * (v[i] - dc);
        p.AC = std::sqrt(((q0 + q1) + (q2 + q3)) / count);
    }
    if (options & kPulseOptions) {
        p.Computed |= kComputedPulse;
        const TPulseStats s = PulseAnalysis(v, p.Max, p.Min, p.DC, p.AC, hook);
        ApplyPulseStats(s, dt, level, p);
        if (stats) *stats = s;
    }
    return p;
}

TPulseStats PulseAnalysis(std::span<const double> v, double max, double min, double dc,
                          double ac, const TCalcSigPrmHook& hook) {
    TPulseStats s;
    double thr = dc;
    if (5 * ac < max - min && std::fabs(ac) > 1e-12) {
        // A short pulse pulls the mean toward the pause level: move 20 % toward the pulse.
        thr = (dc - min) >= (max - dc) ? dc - 0.2 * (max - min) : dc + 0.2 * (max - min);
        if (thr > max - ac) thr = max - ac;
        if (thr < min + ac) thr = min + ac;
    }
    int wm = 3;
    if (hook) hook(thr, wm);
    s.Thr = thr;
    s.Wm = wm;
    s.Hi = thr + 0.2 * ac;
    s.Lo = thr - 0.2 * ac;
    const double hi = s.Hi, lo = s.Lo;
    // Indices are positions in v; -1 means "not set".
    long long highStart = -1, lowStart = -1, lastHigh = -1, lastLow = -1, edge = -1;
    long long h = 0, l = 0;
    const long long n = static_cast<long long>(v.size());
    for (long long i = 0; i < n; ++i) {
        const double x = v[static_cast<std::size_t>(i)];
        if (x > hi) {
            if (highStart < 0) highStart = i;
            lowStart = -1;
            ++h;
            if (h > wm) {
                if (l > wm) {
                    const long long e = (lastLow + highStart) / 2;
                    if (edge >= 0) {
                        s.PauseSum += e - edge;
                        ++s.Pauses;
                    }
                    edge = e;
                }
                l = 0;
            }
            if (l == 0) lastHigh = i;
        } else if (x < lo) {
            if (lowStart < 0) lowStart = i;
            highStart = -1;
            ++l;
            if (l > wm) {
                if (h > wm) {
                    const long long e = (lastHigh + lowStart) / 2;
                    if (edge >= 0) {
                        s.PulseSum += e - edge;
                        ++s.Pulses;
                    }
                    edge = e;
                }
                h = 0;
            }
            if (h == 0) lastLow = i;
        }
    }
    return s;
}

void ApplyPulseStats(const TPulseStats& s, double dt, TSignalImpLevel level, TSignalParams& p) {
    const double tp = s.Pulses > 0 ? dt * static_cast<double>(s.PulseSum) / s.Pulses : NaN;
    const double tq = s.Pauses > 0 ? dt * static_cast<double>(s.PauseSum) / s.Pauses : NaN;
    if (level == ilHi && s.Pulses > 0) p.Timp = tp;
    if (level == ilLo && s.Pauses > 0) p.Timp = tq;
    if (s.Pulses > 0 && s.Pauses > 0 && tp + tq > 0) {
        p.Freq = 1 / (tp + tq);
        p.Duty = 100 * (level == ilHi ? tp : tq) / (tp + tq);
    }
}

namespace {
constexpr int kDigits = 5;
constexpr double kZero = 1e-15;
}  // namespace

TSortValue SortValueText(double value, int baseExp, const std::string& unit, bool autoPrefix) {
    TSortValue r;
    if (std::isnan(value)) {
        r.Value = "-";
        return r;
    }
    if (value < 0) r.Sign = "-";
    std::string prefix;
    r.Value = FormatSI(baseExp, &prefix, kDigits, std::fabs(value), autoPrefix, " ", kZero, false);
    r.Unit = prefix + unit;
    return r;
}

std::string ValueText(double value, int baseExp, const std::string& unit, bool autoPrefix) {
    if (std::isnan(value)) return "-";
    return FormatSI(baseExp, nullptr, kDigits, value, autoPrefix, " ", kZero, false) + unit;
}

}  // namespace vx::axisbox
