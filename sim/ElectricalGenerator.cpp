/*
 * Computes the voltages and currents of a vehicle's starting and charging system directly as
 * functions of time. ElectricalTimeline turns the scenario's durations into absolute phase times,
 * and the speed and value functions fold the time into one period and pick the phase it falls in.
 * No state is carried from one call to the next, so samples can be asked for in any order.
 * ElectricalArrays fills whole records this way, and NominalCode turns volts into converter codes.
 */
#include "sim/ElectricalGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/link/DevCmd.h"
#include "core/samples/Clbr.h"

namespace vx {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kCommutatorHz = 1000;

// Revolutions turned from the start of the run to t (rpm over time integrated, in
// minutes x rpm = revolutions), along idle, ramp up, held, ramp down, idle.
double RevolutionsSinceRun(const ElectricalScenario& s, const ElectricalTimes& w, double t) {
    struct Ramp {
        double From, To, Rpm0, Rpm1;
    };
    // The ramps must stay in time order and join end to end, because the loop stops at the first
    // one not yet begun.
    const Ramp ramps[] = {
        {w.Run, w.RunUp, s.IdleRpm, s.IdleRpm},
        {w.RunUp, w.Work, s.IdleRpm, s.WorkRpm},
        {w.Work, w.RunDown, s.WorkRpm, s.WorkRpm},
        {w.RunDown, w.RunDown + s.RunDown, s.WorkRpm, s.IdleRpm},
        {w.RunDown + s.RunDown, w.Stop, s.IdleRpm, s.IdleRpm},
    };
    double rev = 0;
    for (const Ramp& r : ramps) {
        if (t <= r.From) break;
        const double len = r.To - r.From;
        const double d = std::min(t, r.To) - r.From;
        const double rpmAt = len > 0 ? r.Rpm0 + (r.Rpm1 - r.Rpm0) * d / len : r.Rpm0;
        // Mean speed times time, exact for a linear ramp. One second into a 2 s ramp from 800 to
        // 2000 rpm the speed is 1400, the mean 1100, and 18.3 turns are added.
        rev += (r.Rpm0 + rpmAt) / 2 * d / 60;
    }
    return rev;
}

bool GlowOn(const ElectricalScenario& s, const ElectricalTimes& w, double t) {
    if (!s.Diesel || t < s.Rest) return false;
    // With a gap of 0 or more the glowing ends after GlowTime. A negative gap brings the relay in
    // early, and the glow current then lasts through cranking until the engine runs.
    const double off = s.GlowGap >= 0 ? s.Rest + s.GlowTime : w.Run;
    return t < off;
}

}  // namespace

ElectricalTimes ElectricalTimeline(const ElectricalScenario& s) {
    ElectricalTimes w;
    w.Relay = s.Rest + (s.Diesel ? s.GlowTime + s.GlowGap : 0);
    // A negative gap longer than GlowTime would otherwise put the relay before the end of the
    // rest.
    w.Relay = std::max(w.Relay, s.Rest);
    w.Crank = w.Relay + std::max(s.RelayTime, 0.0);
    w.Run = w.Crank + s.Cranking;
    w.RunUp = w.Run + s.Idle;
    w.Work = w.RunUp + s.RunUp;
    // -1 marks a run without a load step; ElectricalAt tests for it.
    w.Load = s.LoadAt >= 0 ? w.Work + s.LoadAt : -1;
    w.RunDown = w.Work + s.Work;
    w.Stop = w.RunDown + s.RunDown + s.IdleAfter;
    // An engine that does not start skips the running phases, so its period ends Off seconds after
    // cranking.
    w.Period = (s.Starts ? w.Stop : w.Run) + s.Off;
    return w;
}

double ElectricalRpm(const ElectricalScenario& s, double t) {
    const ElectricalTimes w = ElectricalTimeline(s);
    t = std::fmod(std::max(t, 0.0), w.Period);
    if (t < w.Crank) return 0;
    if (t < w.Run) return s.CrankRpm;
    if (!s.Starts || t >= w.Stop) return 0;
    if (t < w.RunUp) return s.IdleRpm;
    // A zero RunUp makes this span empty, so the division is not reached; the same holds for the
    // ramp down.
    if (t < w.Work) return s.IdleRpm + (s.WorkRpm - s.IdleRpm) * (t - w.RunUp) / s.RunUp;
    if (t < w.RunDown) return s.WorkRpm;
    if (t < w.RunDown + s.RunDown)
        return s.WorkRpm + (s.IdleRpm - s.WorkRpm) * (t - w.RunDown) / s.RunDown;
    return s.IdleRpm;
}

// Current is positive when it leaves the battery, so U falls by Rb times it; charging makes it
// negative.
ElectricalValues ElectricalAt(const ElectricalScenario& s, double t) {
    const ElectricalTimes w = ElectricalTimeline(s);
    t = std::fmod(std::max(t, 0.0), w.Period);
    ElectricalValues v;
    const double glow = GlowOn(s, w, t) ? s.GlowCurrent : 0;
    double starter = 0;
    if (t < w.Relay) {
        v.Current = glow;
        v.U = s.E - s.Rb * v.Current;
    } else if (t < w.Crank) {
        v.Current = glow + s.RelayCurrent;
        v.U = s.E - s.Rb * v.Current;
    } else if (t < w.Run) {
        const double tc = t - w.Crank;
        const double r = s.CommutatorAmp * std::sin(kTwoPi * kCommutatorHz * tc);
        if (tc < s.Plateau) {
            // The standing rotor is a plain resistance: U / Rs is its current.
            starter = (s.E - s.Rb * (glow + r)) / (s.Rs + s.Rb) + r;
        } else {
            // The inrush decays from the standstill current towards CrankCurrent. At the end of
            // the plateau the exponential is 1 and the compression sine 0, so apart from the
            // commutator ripple the current does not jump.
            const double peak = (s.E - s.Rb * glow) / (s.Rb + s.Rs);
            // Each cylinder compresses once in two turns: 200 rpm with 4 cylinders gives 6.7 Hz.
            const double f = s.CrankRpm * s.Cylinders / 120;
            starter = s.CrankCurrent +
                      (peak - s.CrankCurrent) * std::exp(-(tc - s.Plateau) / s.InrushTau) +
                      s.PulseAmp * std::sin(kTwoPi * f * (tc - s.Plateau)) + r;
        }
        // A break replaces the starter current and a closure adds to it, so the breaks must come
        // first. Both act before U is worked out, which lets the voltage show them.
        for (const auto& e : s.Breaks)
            if (tc >= e.At && tc < e.At + e.Length) starter = e.Current;
        for (const auto& e : s.Closures)
            if (tc >= e.At && tc < e.At + e.Length) starter += e.Current;
        v.Current = glow + starter;
        v.U = s.E - s.Rb * v.Current;
    } else if (s.Starts && t < w.Stop) {
        const double tr = t - w.Run;
        const bool load = w.Load >= 0 && t >= w.Load;
        double charge = s.ChargeFloor + s.ChargeCurrent * std::exp(-tr / s.ChargeTau);
        if (load) charge -= s.LoadBattery;
        v.Current = -charge;
        // The voltage climbs from its steady cranking level, not from the open voltage, towards
        // ChargeVoltage.
        const double from = s.E - s.Rb * s.CrankCurrent;
        double u = from + (s.ChargeVoltage - from) * (1 - std::exp(-tr / s.ChargeRise));
        // The load takes the full LoadDrop at once and wins back LoadRecover over time, leaving
        // the difference.
        if (load) u -= s.LoadDrop - s.LoadRecover * (1 - std::exp(-(t - w.Load) / s.LoadTau));
        // The phase comes from the turns made so far, as multiplying the current frequency by time
        // would make it jump on the ramps. At 0.1 Hz per rpm, 800 rpm held for 1 s is 13.3 turns
        // and 80 periods.
        const double phase = s.RippleHzPerRpm * 60 * RevolutionsSinceRun(s, w, t);
        v.U = u + s.RippleAmp * std::sin(kTwoPi * phase);
        // LoadBattery was taken off the charge above and is added back here, since the alternator
        // still delivers it.
        const double alternator = charge + 15 + (load ? 30 + s.LoadBattery : 0);
        v.AltMinus = -s.RAltMinus * alternator;
        v.AltPlus = v.U + s.RAltPlus * alternator;
    } else {
        v.Current = 0;
        v.U = s.E;
    }
    v.StarterMinus = s.RStarterMinus * starter;
    v.StarterPlus = v.U - s.RStarterPlus * starter;
    // Exactly 0 is read as a phase without charging, where the alternator's plus terminal sits at
    // battery voltage.
    if (v.AltPlus == 0) v.AltPlus = v.U;
    v.Clamp = s.ClampSign * v.Current + s.ClampZero;
    // The limit comes after sign and zero offset, so the offset uses up part of the range. A limit
    // of 0 or less means none.
    if (s.ClampLimit > 0) v.Clamp = std::clamp(v.Clamp, -s.ClampLimit, s.ClampLimit);
    return v;
}

void ElectricalArrays(const ElectricalScenario& s, double rate, std::int64_t n, TValues& clamp,
                      TValues& u) {
    clamp.resize(static_cast<std::size_t>(n));
    u.resize(static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) {
        // Taking the time from k instead of adding up steps keeps rounding errors from growing
        // over a long record.
        const ElectricalValues v = ElectricalAt(s, static_cast<double>(k) / rate);
        clamp[static_cast<std::size_t>(k)] = v.Clamp;
        u[static_cast<std::size_t>(k)] = v.U;
    }
}

double NominalCode(int channel, double volts, double rangeVolts) {
    std::uint8_t index = 0;
    GetRangeCode(index, rangeVolts);
    // Inverts volts = code x gain + offset with the default calibration; the result is neither
    // rounded nor limited to the converter's range.
    return (volts - DefaultClbrOffset(index, channel)) / DefaultClbrGain(index, channel);
}

}  // namespace vx
