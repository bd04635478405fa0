// A car's battery circuit written from its physics, apart from the simulator's scenario:
// the battery as its open-circuit voltage behind an internal resistance and a polarising
// part (an RC branch, much stiffer charging than discharging), the starter as a series
// motor with armature inductance and a back-EMF that follows the crank speed (its
// compression dips give the current's pulses), the pull-in relay, the car's own load, and
// the alternator regulating its output at 14.4 V with the six-pulse ripple of its
// rectifier, up to its greatest current. The record is read as the unit gives it: the
// clamp's 2 mV/A and the probe's 1:10 at the 1 V range in whole 12-bit codes, with the
// noise of a few codes.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/samples/UnpackPrm.h"

namespace vx::test {

struct TPhysicsStart {
    double At = 1.5;             // s, the starter's contact closes
    double Scale = 1;            // the starter's stall current against the first start's
    double Crank = 1.2;          // s of cranking
    double Rpm = 200;            // mean cranking speed
    bool Runs = true;            // the engine runs after the cranking ...
    double RunFor = 12;          // ... for this long, then stops
    double InductanceH = 25e-6;  // the armature's
};

struct TPhysicsRecord {
    double Rate = 20000;
    double Seconds = 40;
    std::vector<TPhysicsStart> Starts{TPhysicsStart{}};
    int Cylinders = 4;
    double E = 12.60;    // V, open circuit
    double Rb = 0.008;   // ohm, internal
    double Rs = 0.020;   // ohm, the starter and its cables, the rotor standing
    double Load = 4;     // A the car draws with the ignition on
    double Noise = 1.5;  // codes, standard deviation
    int ClampSign = 1;
    double ClampGain = 1;  // a faulty clamp reads a share of the current
    unsigned Seed = 1;
};

// The clamp's and the probe's steps: 2 V over 4096 codes at the 1 V range.
inline constexpr double kPhysicsAmpere = 2.0 / 4096 * 500;
inline constexpr double kPhysicsVolt = 2.0 / 4096 * 10;

// The current (A, as the clamp reads it) and the battery voltage (V), sample by sample.
inline void PhysicsArrays(const TPhysicsRecord& r, TValues& clamp, TValues& u) {
    const auto n = static_cast<std::int64_t>(std::nearbyint(r.Rate * r.Seconds));
    clamp.assign(static_cast<std::size_t>(n), 0.0);
    u.assign(static_cast<std::size_t>(n), 0.0);
    const double dt = 1 / r.Rate;
    // Noise of about a normal spread: four uniform draws of a xorshift generator.
    std::uint64_t state = 0x9E3779B97F4A7C15ull * (r.Seed + 1);
    const auto noise = [&] {
        double sum = 0;
        for (int j = 0; j < 4; ++j) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            sum += static_cast<double>(state >> 11) * 0x1p-53;
        }
        return (sum - 2) * std::sqrt(3.0) * r.Noise;
    };
    double vp = 0;        // the polarising branch's voltage
    double is = 0;        // starter current
    double revs = 0;      // crank revolutions while cranking
    double altPhase = 0;  // the alternator's electrical phase
    double reg = 0;       // the regulator's set point as it takes over
    const double kEmf = (r.E - (r.Rb + r.Rs) * 150) / 200;  // V per rpm: 150 A at 200 rpm
    // Decays over one sample.
    const double arc = std::exp(-dt / 0.002), regulator = 1 - std::exp(-dt / 0.15),
                 settle = 1 - std::exp(-dt / 4.0);
    std::vector<double> armature;  // per start
    for (const TPhysicsStart& s : r.Starts)
        armature.push_back(std::exp(-(r.Rb + r.Rs / s.Scale) * dt / s.InductanceH));
    constexpr double kSixth = std::numbers::pi / 3;
    for (std::int64_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) * dt;
        std::size_t cranking = r.Starts.size();
        double runRpm = 0, relay = 0;
        for (std::size_t j = 0; j < r.Starts.size(); ++j) {
            const TPhysicsStart& s = r.Starts[j];
            if (t >= s.At - 0.03 && t < s.At) relay = 25;  // the pull-in relay alone
            if (t >= s.At && t < s.At + s.Crank) cranking = j;
            const double run = t - (s.At + s.Crank);
            if (s.Runs && run >= 0 && run < s.RunFor) {
                // Up to idle within half a second, 800 rpm with a slight wander.
                runRpm = 800 * std::min(1.0, 0.4 + run / 0.5) * (1 + 0.01 * std::sin(0.7 * t));
            }
        }
        // The starter: the motor's loop through the battery, L dI/dt = e - R I - k w.
        const double ebat = r.E - vp;
        if (cranking < r.Starts.size()) {
            const TPhysicsStart& s = r.Starts[cranking];
            const double build = 1 - std::exp(-(t - s.At) / 0.08);
            const double dip = 1 + 0.15 * std::sin(2 * std::numbers::pi * revs * r.Cylinders / 2.0);
            const double rpm = s.Rpm * build * dip;
            revs += rpm / 60 * dt;
            const double rTotal = r.Rb + r.Rs / s.Scale;
            const double target = (ebat - r.Rb * (r.Load + relay) - kEmf * rpm) / rTotal;
            is = target + (is - target) * armature[cranking];
        } else {
            revs = 0;
            is *= arc;  // the contact opened: the arc dies away
        }
        // The alternator with the engine running: its set point rises to 14.4 V; the
        // battery takes what its polarisation leaves, up to the alternator's 70 A.
        double ibat = is + relay + r.Load;  // discharging positive
        double ub = ebat - r.Rb * ibat;
        if (runRpm > 0) {
            reg += (14.4 - reg) * regulator;
            reg = std::max(reg, ub);
            const double rCable = 0.003;
            double charge = (reg - ebat - rCable * r.Load) / (r.Rb + rCable);
            charge = std::min(charge, 70 - r.Load);
            ibat = -charge;  // into the battery: negative
            ub = ebat - r.Rb * ibat;
            // Six diodes: the greatest of the three phases' rectified waves, six tops a turn
            // of the field (6 pole pairs, the pulley 2.5 times the crank's speed).
            altPhase = std::fmod(altPhase + 2 * std::numbers::pi * runRpm * 2.5 * 6 / 60 * dt,
                                 2 * std::numbers::pi);
            const double top = std::cos(std::fmod(altPhase + kSixth / 2, kSixth) - kSixth / 2);
            ub += 0.06 * (top - 3 / std::numbers::pi) / (1 - std::sqrt(3.0) / 2);
        } else {
            reg = 0;
        }
        // Polarisation: 3 mOhm discharging, 40 mOhm charging, settling in 4 s.
        const double rp = ibat >= 0 ? 0.003 : 0.040;
        vp += (rp * ibat - vp) * settle;
        const double iCode =
            std::nearbyint(r.ClampSign * r.ClampGain * ibat / kPhysicsAmpere + noise());
        const double uCode = std::nearbyint((ub - 10) / kPhysicsVolt + noise());
        clamp[static_cast<std::size_t>(k)] = std::clamp(iCode, -2048.0, 2047.0) * kPhysicsAmpere;
        u[static_cast<std::size_t>(k)] = std::clamp(uCode, -2048.0, 2047.0) * kPhysicsVolt + 10;
    }
}

}  // namespace vx::test
