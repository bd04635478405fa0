/*
 * Integrates battery, starter and crank together in small time steps and samples the battery's
 * voltage. The crank angle fixes piston position, gas pressure and valve lift, which add up to a
 * load torque; that load and the starter's torque change the speed, and the speed returns to the
 * current through the back-EMF. After the substeps of a sample its voltage is written and the
 * angles are searched for TDCs and the first-cylinder mark. The logger's lines are drawn next, and
 * the summary figures come last, so the mean voltages are those of the finished record.
 */
#include "sim/CrankingPhysics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/EngineSource.h"
#include "sim/Generators.h"

namespace vx {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kAtmosphere = 101325;  // Pa
constexpr double kDischarge = 0.7;      // a leak's discharge coefficient
constexpr double kGasRT = 287.0 * 350;  // J/kg of the air in a cranked cylinder
// A choked leak's outflow per unit of area over volume (1/s m): 0.0404 R sqrt(T).
constexpr double kChoked = 0.0404 * 287.0 * 18.7;
constexpr double kSubstepRate = 20000;  // the integration's steps per second, at least
constexpr double kMarkSeconds = 0.002;

// fmod keeps the sign of its dividend, so a negative remainder needs one more cycle added. For
// example 3 pi becomes 5 pi, then pi, and returns -pi.
double Wrap(double a) {  // into [-2 pi, 2 pi)
    a = std::fmod(a + 2 * kPi, 4 * kPi);
    if (a < 0) a += 4 * kPi;
    return a - 2 * kPi;
}

struct Slider {
    double R, L;
    // The piston's distance from TDC and its derivative by crank angle.
    void At(double a, double& x, double& dx) const {
        const double s = std::sin(a), c = std::cos(a);
        // The root is real at all angles only while the rod L is longer than the crank radius R,
        // which is half the stroke.
        const double root = std::sqrt(L * L - R * R * s * s);
        x = R * (1 - c) + L - root;
        dx = R * s + R * R * s * c / root;
    }
};

// A valve event's lift and its derivative by crank angle at phase u (0..1 of the event).
void Lift(double u, double lift, double length, double& l, double& dl) {
    if (u <= 0 || u >= 1) {
        l = dl = 0;
        return;
    }
    const double s = std::sin(kPi * u);
    // A sin^2 shape starts and ends with zero slope, so the spring torque does not jump at either
    // end of the event.
    l = lift * s * s;
    dl = lift * kPi / length * std::sin(2 * kPi * u);
}

}  // namespace

// Place k's angle runs over two turns with 0 at its compression TDC, so negative angles are intake
// and compression, positive ones expansion and exhaust. Ratio must be above 1 and Inertia above 0,
// as both end up in divisors.
CrankingRecord MakeCrankingRecord(const CrankingEngine& e) {
    CrankingRecord r;
    const int N = std::max(e.Cylinders, 1);
    const auto n = static_cast<std::size_t>(std::max(0.0, e.Seconds * e.Rate));
    r.Volts.assign(n, e.E);
    r.Sync.assign(n, kMarkRest);
    if (n == 0 || !(e.Rate > 0)) return r;

    // Rounded up so that the step is never longer than 1 / kSubstepRate: 20000 samples per second
    // give one step each, 6000 give four, or 24000 steps per second.
    const auto m = static_cast<int>(std::ceil(kSubstepRate / e.Rate));
    const double dt = 1 / (e.Rate * m);
    const double area = kPi * e.Bore * e.Bore / 4;
    const double swept = area * e.Stroke;
    const double clearance = swept / (e.Ratio - 1);
    const Slider slider{e.Stroke / 2, e.Rod};
    const double deg = kPi / 180;
    // With both settings at 40 degrees the valves are shut from -140 to +140 degrees.
    const double ivc = -kPi + e.InletClosing * deg, evo = kPi - e.ExhaustOpening * deg;
    const double event = e.ValveEvent * deg;
    // The armature's inertia as the crank feels it grows with the square of the gear: 1.5e-4 x 11
    // x 11 is about 0.018 kg m^2.
    const double jStarter = e.StarterInertia * e.Gear * e.Gear;

    std::vector<double> leak(static_cast<std::size_t>(N), e.RingLeak);
    std::vector<double> seal(static_cast<std::size_t>(N), 1);
    for (int k = 0; k < N; ++k) {
        const auto K = static_cast<std::size_t>(k);
        if (K < e.Seal.size()) seal[K] = std::max(0.0, e.Seal[K]);
        if (e.AllPlugsOut || std::find(e.PlugOut.begin(), e.PlugOut.end(), k) != e.PlugOut.end())
            leak[K] += e.PlugHole;
    }
    std::vector<double> p(static_cast<std::size_t>(N), kAtmosphere);
    // Starting as not shut makes a cylinder that stands in its closed span take its trapped charge
    // in the first step.
    std::vector<bool> shut(static_cast<std::size_t>(N), false);
    std::vector<double> lastA(static_cast<std::size_t>(N), 0);

    NoiseSource noise(e.Seed);
    // The crank stops wherever the last run left it.
    double theta = 4 * kPi * noise.Uniform(), omega = 0, omegaA = 0, amps = 0, vp = 0;
    const auto cycleAngle = [&](int k) { return Wrap(theta - k * 4 * kPi / N); };
    // Without these starting angles the first sample could show a crossing that never happened.
    for (int k = 0; k < N; ++k) lastA[static_cast<std::size_t>(k)] = cycleAngle(k);
    std::size_t markUntil = 0;

    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / e.Rate;
        const bool cranking = t >= e.StartAt && t < e.StopAt;
        for (int step = 0; step < m; ++step) {
            // The engine's load on the crank (N m, positive drives it).
            double load = omega > 0 ? -e.Bearings : 0;
            for (int k = 0; k < N; ++k) {
                const auto K = static_cast<std::size_t>(k);
                const double a = cycleAngle(k);
                double x = 0, dx = 0;
                slider.At(a, x, dx);
                const double volume = clearance + area * x;
                const bool closed = a >= ivc && a <= evo;
                // The charge is set once, on the step where the valves shut. A healthy cylinder
                // starts from 101325 - 15000 = 86325 Pa, one with Seal 0.5 from half of that.
                if (closed && !shut[K]) p[K] = (kAtmosphere + e.InletGauge) * seal[K];
                shut[K] = closed;
                if (closed) {
                    const double dV = area * dx * omega;
                    const double exponent = dV < 0 ? e.CompressionExponent : e.ExpansionExponent;
                    // The leak is driven from the side with the higher pressure: out of the
                    // cylinder above atmosphere, into it below. Its speed is capped at the choked
                    // value.
                    const double high = std::max(p[K], kAtmosphere);
                    const double diff = p[K] - kAtmosphere;
                    const double speed =
                        std::min(std::sqrt(2 * kGasRT * std::fabs(diff) / high), kChoked);
                    const double flow = kDischarge * leak[K] * speed / volume * high;
                    p[K] += dt *
                            (-exponent * p[K] * dV / volume - exponent * (diff > 0 ? flow : -flow));
                    // Keeps the pressure positive when an explicit step overshoots during
                    // expansion.
                    p[K] = std::max(p[K], 1000.0);
                } else {
                    p[K] = kAtmosphere + (a < ivc ? e.InletGauge : e.ExhaustGauge);
                }
                const double gauge = p[K] - kAtmosphere;
                const double rings = e.RingFriction + e.RingViscous * std::fabs(omega * dx) +
                                     e.RingGasShare * std::max(gauge, 0.0) * area;
                // Gas above atmosphere brakes before TDC, where dx is negative, and drives after
                // it. Ring friction brakes on both sides.
                load += gauge * area * dx - (omega > 0 ? rings * std::fabs(dx) : 0);
                // The valve springs: the inlet's event ends at its closing, the exhaust's
                // begins at its opening.
                for (const double u : {Wrap(a - (ivc - event)) / event, (a - evo) / event,
                                       (a - evo + 4 * kPi) / event}) {
                    // By default the inlet event spans -370 to -140 degrees, so Wrap is needed to
                    // join its start at +350. The exhaust spans 140 to 370; the third phase
                    // catches its tail from -360 to -350.
                    double l = 0, dl = 0;
                    Lift(u, e.Lift, event, l, dl);
                    const double force = e.SpringPreload + e.SpringRate * l;
                    // An opening valve takes torque and a closing one gives it back, while the
                    // friction share is lost both ways.
                    load -= e.Valves * force * (dl + e.CamFriction * std::fabs(dl));
                }
            }
            // The starter and the battery.
            const double volts = e.E - vp - e.R0 * amps;
            if (cranking) {
                // An explicit step, stable only while dt is well below La / (Ra + R0). The
                // defaults give about 3.5 ms against a step of 0.05 ms.
                amps += dt / e.La * (volts - e.Ra * amps - e.Ke * omegaA);
                amps = std::max(amps, 0.0);
            } else {
                amps = 0;
            }
            // Without a time constant the polarising drop follows the current at once, which also
            // avoids dividing by zero.
            vp += e.TauP > 0 ? dt * (e.Rp * amps - vp) / e.TauP : e.Rp * amps - vp;
            const double drive = e.Ke * amps;  // at the armature
            // Through the overrunning clutch the pinion drives the ring but never holds it back.
            const double together = (e.Efficiency * e.Gear * drive + load) / (e.Inertia + jStarter);
            // The clutch is locked while the armature has caught up with the ring and the torque
            // passed to the crank is not negative. The small tolerance absorbs rounding in the
            // speed comparison.
            const bool engaged =
                cranking && omegaA >= e.Gear * omega - 1e-9 && e.Inertia * together - load >= 0;
            if (engaged) {
                omega += dt * together;
                omegaA = e.Gear * omega;
            } else {
                // Running free, the crank follows its load alone and the armature its own torque;
                // with the starter off the armature is set to rest.
                omega += dt * load / e.Inertia;
                omegaA += cranking ? dt * drive / e.StarterInertia : -omegaA;
                if (cranking && omegaA >= e.Gear * omega) {
                    // When the armature overtakes the ring, the two join at the speed that keeps
                    // their joint angular momentum, the armature weighted by its geared inertia.
                    omega =
                        (e.Inertia * omega + jStarter / e.Gear * omegaA) / (e.Inertia + jStarter);
                    omegaA = e.Gear * omega;
                }
            }
            // Compression can stall the crank but not turn it backwards.
            omega = std::max(omega, 0.0);
            theta += dt * omega;
        }
        double v = e.E - vp - e.R0 * amps + e.Noise * noise.Gaussian();
        if (e.Quantum > 0) v = std::round(v / e.Quantum) * e.Quantum;
        r.Volts[i] = v;
        for (int k = 0; k < N; ++k) {
            const auto K = static_cast<std::size_t>(k);
            const double a = cycleAngle(k);
            const double before = lastA[K];
            lastA[K] = a;
            if (a - before > kPi || a == before) continue;  // wrapped or standing
            if (cranking && before < 0 && a >= 0) {
                // Interpolates the crossing between two samples: angles of -0.01 and then 0.03 put
                // TDC 0.75 samples before i. Tdc and Place grow together and share an index.
                r.Tdc.push_back(static_cast<double>(i) - a / (a - before));
                r.Place.push_back(k);
            }
            const double mark = -e.MarkLead * deg;
            // The mark does not depend on cranking, so a coasting crank still gives it. At 20000
            // samples per second it lasts 40 samples, this one included.
            if (k == 0 && before < mark && a >= mark)
                markUntil = i + static_cast<std::size_t>(std::llround(kMarkSeconds * e.Rate));
        }
        if (i < markUntil) r.Sync[i] = kMarkDip;
    }

    if (e.LogEvery > 0) {
        // The lines need the original readings, as r.Volts is overwritten along the way. The last
        // line is cut short at the final sample.
        const std::vector<double> read = r.Volts;
        const auto every =
            std::max<std::size_t>(1, static_cast<std::size_t>(std::llround(e.LogEvery * e.Rate)));
        for (std::size_t at = 0; at + 1 < n; at += every) {
            const std::size_t next = std::min(n - 1, at + every);
            for (std::size_t i = at + 1; i < next; ++i)
                r.Volts[i] = read[at] + (read[next] - read[at]) * static_cast<double>(i - at) /
                                            static_cast<double>(next - at);
        }
    }

    // The rest from 0.35 to 0.05 s before the start, clear of a logger's line into the crank.
    const auto begin = static_cast<std::size_t>(std::max(0.0, (e.StartAt - 0.35) * e.Rate));
    const auto start = static_cast<std::size_t>(std::max(0.0, (e.StartAt - 0.05) * e.Rate));
    double sum = 0;
    for (std::size_t i = begin; i < start && i < n; ++i) sum += r.Volts[i];
    // A start within the first 0.05 s leaves no window, and the open voltage stands in.
    r.Rest = start > begin ? sum / static_cast<double>(start - begin) : e.E;
    // Whole cycles from 0.8 s into the crank, past the starter's run-up.
    double first = -1, last = -1;
    int cycles = 0;
    for (std::size_t k = 0; k < r.Tdc.size(); ++k) {
        if (r.Place[k] != 0 || r.Tdc[k] < (e.StartAt + 0.8) * e.Rate) continue;
        if (first < 0) {
            first = r.Tdc[k];
        } else {
            last = r.Tdc[k];
            ++cycles;
        }
    }
    // One cycle takes two TDCs of place 0; with fewer, the mean and the speed stay 0. Averaging
    // between such TDCs keeps a partial compression swing from biasing the mean.
    if (cycles > 0) {
        sum = 0;
        const auto from = static_cast<std::size_t>(std::ceil(first));
        const auto to = static_cast<std::size_t>(last);
        for (std::size_t i = from; i < to; ++i) sum += r.Volts[i];
        r.CrankingMean = sum / static_cast<double>(to - from);
        // A cycle is two turns, hence 120: three cycles in 1.8 s are 200 rpm.
        r.Rpm = cycles * 120 / ((last - first) / e.Rate);
    }
    return r;
}

}  // namespace vx
