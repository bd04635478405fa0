/*
 * Turns crank angle into cylinder pressure in bar above the atmosphere and into intake manifold
 * pulsation, one value at a time or summed into a sampled signal. The array functions convert each
 * sample's time to an angle and leave the waveform to the per-angle functions, so both routes give
 * the same shape. They add to what the span already holds, so the caller sets its starting
 * contents. Nothing is kept between calls, and angles may run on past a cycle because they are
 * folded back to 720 degrees.
 */
#include "sim/EngineSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx {

namespace {

constexpr double kAtm = 1.01;
constexpr double kDeg = std::numbers::pi / 180;

// The absolute pressure at crank angle th (-360 .. 360, 0 at the compression TDC).
double CyclePressure(double th, const CylinderPressure& p, double n) {
    // Volumes are in units of the swept volume: a ratio of 10 gives a clearance of 1/9, so 10/9 at
    // the bottom over 1/9 at the top is 10 again.
    const double vc = 1 / (p.CompressionRatio - 1);
    const double in = kAtm + p.IntakeBar;
    const double out = kAtm + p.ExhaustBar;
    const auto volume = [&](double a) { return vc + PistonStrokeOf(a); };
    const double closed = volume(p.IntakeCloses);
    // The tiny width turns a missing ramp into a step without dividing by zero.
    const double ramp = p.ValveRamp > 0 ? p.ValveRamp : 1e-9;
    // The share of the asymmetry at a distance from TDC.
    const auto share = [&](double a) {
        if (!(p.AsymmetryOnset > 0)) return 1.0;
        const double u = std::min(1.0, std::fabs(a) / p.AsymmetryOnset);
        // Squared, the share is 0 at TDC, so compression and expansion meet there at the same
        // peak; halfway to the onset it is 0.25.
        return u * u;
    };
    // The charge lost past the rings shows over the first 30 degrees after TDC.
    const auto expansion = [&](double a) {
        return in * std::pow(closed / volume(a), n) * (1 - p.Losses * std::min(1.0, a / 30)) *
               (1 - p.Asymmetry * share(a));
    };
    if (th >= p.IntakeCloses && th <= 0)
        return in * std::pow(closed / volume(th), n) * (1 + p.Asymmetry * share(th));
    if (th > 0 && th <= p.ExhaustOpens) return expansion(th);
    if (th > p.ExhaustOpens) {
        // Blowdown starts from the pressure expansion has reached at this angle, so the trace has
        // no jump when the exhaust opens.
        const double end = expansion(p.ExhaustOpens);
        const double s = std::min(1.0, (th - p.ExhaustOpens) / ramp);
        return end + (out - end) * s;
    }
    // What remains is the intake stroke, from -360 until the intake closes, sliding from exhaust
    // to intake pressure.
    const double s = std::min(1.0, (th + 360) / ramp);
    return out + (in - out) * s;
}

}  // namespace

double PistonStrokeOf(double degrees) {
    const double a = degrees * kDeg;
    return 0.5 * ((1 - std::cos(a)) + 0.0625 * (1 - std::cos(2 * a)));
}

void AddCylinderPressure(std::span<double> signal, double rate, const CylinderPressure& p) {
    if (!(rate > 0) || !(p.Rpm > 0) || !(p.CompressionRatio > 1)) return;
    const double degPerSecond = p.Rpm * 6;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        signal[i] += CylinderPressureAt((t - p.FirstTdc) * degPerSecond, p.Rpm, p);
    }
}

// The speed is read at each sample too, since the default polytropic exponent depends on it.
void AddCylinderPressure(std::span<double> signal, double rate, const SpeedProfile& speed,
                         double startAngle, const CylinderPressure& p) {
    if (!(rate > 0)) return;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        signal[i] += CylinderPressureAt(startAngle + speed.AngleAt(t), speed.RpmAt(t), p);
    }
}

double CylinderPressureAt(double degrees, double rpm, const CylinderPressure& p) {
    if (!(rpm > 0) || !(p.CompressionRatio > 1) || !std::isfinite(degrees)) return 0;
    // At 800 rpm the default exponent is 1.285.
    const double n = p.Polytropic > 0 ? p.Polytropic : 1.41 - 100 / rpm;
    double th = std::fmod(degrees, 720.0);
    // fmod keeps the sign, so both folds are needed to land in (-360, 360]: 700 becomes -20 and
    // -400 becomes 320.
    if (th <= -360) th += 720;
    if (th > 360) th -= 720;
    const double bar = CyclePressure(th, p, n) - kAtm;
    return p.Clip > 0 ? std::min(bar, p.Clip) : bar;
}

void AddIntakeVacuum(std::span<double> signal, double rate, const IntakeVacuum& v) {
    if (!(rate > 0) || !(v.Rpm > 0) || v.Cylinders <= 0) return;
    const double degPerSecond = v.Rpm * 6;
    const double period = 720.0 / v.Cylinders / degPerSecond;
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double t = static_cast<double>(i) / rate - v.FirstCrossing;
        if ((v.LowPeak < 0 && v.LongPeriod < 0) || t < 0) {
            signal[i] += IntakeVacuumAt(t * degPerSecond, v);
            continue;
        }
        // Period by period from the first crossing, with the faults asked for.
        const double longStart = v.LongPeriod * period;
        const double longEnd = longStart + v.LongPeriodScale * period;
        double start = 0;
        long long k = 0;
        // A negative LongPeriod means none and must be tested first, as longStart is then negative
        // too.
        if (v.LongPeriod < 0 || t < longStart) {
            k = static_cast<long long>(std::floor(t / period));
            start = static_cast<double>(k) * period;
        } else if (t < longEnd) {
            k = v.LongPeriod;
            start = longStart;
        } else {
            const long long after = static_cast<long long>(std::floor((t - longEnd) / period));
            // Periods after the long one start late by its extra length: with LongPeriod 2 and
            // scale 1.5, period 3 starts at 3.5 periods.
            k = v.LongPeriod + 1 + after;
            start = longEnd + static_cast<double>(after) * period;
        }
        const double length = period * (k == v.LongPeriod ? v.LongPeriodScale : 1);
        const double scale = k == v.LowPeak ? v.LowPeakScale : 1;
        // Dividing by the period's own length makes a stretched period still carry exactly one
        // whole wave, so it joins its neighbours at zero.
        signal[i] += scale * IntakeVacuumAt((t - start) / length * 720.0 / v.Cylinders, v);
    }
}

double IntakeVacuumAt(double degrees, const IntakeVacuum& v) {
    if (v.Cylinders <= 0 || !std::isfinite(degrees)) return 0;
    // Whole cycles off first, so that a long-running angle keeps its precision.
    const double f = 2 * std::numbers::pi * v.Cylinders / 720 * std::fmod(degrees, 720.0);
    return v.Amplitude * (std::sin(f) + 0.3 * std::sin(2 * f));
}

}  // namespace vx
