// A car's battery circuit over one start: the battery at rest, the glow plugs of a diesel,
// the starter's pull-in relay, the inrush into the standing starter, cranking with a
// current pulse per compression, then the running engine charging the battery with the
// alternator's ripple (its frequency follows engine speed) through idle, a run-up to
// medium speed, electrical loads switched on there, the run-down and the stop.
//
// The battery is a source E behind Rb: every sample's voltage is E - Rb x I while the
// alternator is idle, so the analyses' resistances can be checked exactly. Values are a
// pure function of time, so two channels of one stream stay in step. The clamp's reading
// carries its own zero, polarity and range; the terminal probes read the circuits' drops.
#pragma once

#include <cstdint>
#include <vector>

#include "core/samples/UnpackPrm.h"

namespace vx {

struct ElectricalScenario {
    // The battery and the starter.
    double E = 12.64;   // V at rest
    double Rb = 0.010;  // ohm
    double Rs = 0.030;  // ohm, starter and its circuit with the rotor standing
    // The clamp's reading: Sign x current + Zero, cut at +-Limit (0: no limit).
    double ClampZero = 3;
    int ClampSign = 1;
    double ClampLimit = 0;
    // The power circuits (ohm): starter minus and plus, alternator minus and plus.
    double RStarterMinus = 0.0005, RStarterPlus = 0.0008;
    double RAltMinus = 0.004, RAltPlus = 0.006;

    double Rest = 1.5;  // s of rest before anything
    // Diesel glow plugs: on at the end of the rest for GlowTime; the relay follows GlowGap
    // after they are off (a negative gap: still on when cranking starts; they go off at its
    // end).
    bool Diesel = false;
    double GlowCurrent = 60;
    double GlowTime = 3;
    double GlowGap = 1;
    double RelayTime = 0.03;  // s; 0: no relay step
    double RelayCurrent = 25;
    // The inrush: the standing rotor for Plateau, then the current sinks to the cranking
    // level with InrushTau; a commutator ripple of CommutatorAmp at 1 kHz rides on it.
    double Plateau = 0.012;
    double InrushTau = 0.03;
    double CommutatorAmp = 3;
    double Cranking = 1.0;  // s
    double CrankCurrent = 180;
    double PulseAmp = 40;  // +- A, one pulse per compression
    double CrankRpm = 300;
    int Cylinders = 4;
    struct Event {
        double At = 0;       // s from the cranking start
        double Length = 0;   // s
        double Current = 0;  // breaks: the current falls to this; closures: rises by this
    };
    std::vector<Event> Breaks, Closures;
    bool Starts = true;  // the engine runs after cranking; else the battery rests again

    // The running engine.
    double ChargeVoltage = 14.2;
    double ChargeRise = 0.15;  // s, time constant of the regulator taking over
    double RippleAmp = 0.08;   // V
    double RippleHzPerRpm = 1.5;
    double ChargeCurrent = 25;  // A into the battery just after the start ...
    double ChargeTau = 4;       // ... sinking with this time constant ...
    double ChargeFloor = 4;     // ... to this
    double IdleRpm = 800;
    double Idle = 10;
    double RunUp = 3;
    double WorkRpm = 2800;
    double Work = 12;
    double LoadAt = 6;          // s into the held speed; negative: no loads
    double LoadDrop = 0.45;     // V the voltage falls at the switch-on ...
    double LoadRecover = 0.25;  // ... and recovers with LoadTau
    double LoadTau = 0.03;
    double LoadBattery = 3;  // A less into the battery under load
    double RunDown = 3;
    double IdleAfter = 3;
    double Off = 3;  // s of rest after the stop, then the scenario repeats
};

struct ElectricalValues {
    double Current = 0;                        // the true current, A, discharge positive
    double Clamp = 0;                          // what the clamp reads, A
    double U = 0;                              // battery terminals, V
    double StarterMinus = 0, StarterPlus = 0;  // starter terminal probes, V
    double AltMinus = 0, AltPlus = 0;          // alternator terminal probes, V
};

// The times of the scenario's events (s from its start).
struct ElectricalTimes {
    double Relay = 0, Crank = 0, Run = 0, RunUp = 0, Work = 0, Load = 0, RunDown = 0, Stop = 0;
    double Period = 0;
};
ElectricalTimes ElectricalTimeline(const ElectricalScenario& s);

// The values at time t (s; the scenario repeats after its period).
ElectricalValues ElectricalAt(const ElectricalScenario& s, double t);
// The engine speed at t (0 while standing, the cranking speed while cranking).
double ElectricalRpm(const ElectricalScenario& s, double t);

// n samples at rate from time 0: the clamp's reading and the battery voltage.
void ElectricalArrays(const ElectricalScenario& s, double rate, std::int64_t n, TValues& clamp,
                      TValues& u);

// The sensors of the simulator's kinds "current" and "battery", at the unit's 1 V input
// range with its nominal calibration: a clamp of 2 mV per A, and a probe giving 1 V per
// 10 V about 10 V (0 V in at 10 V). Value = volts x slope + offset.
inline constexpr double kClampSlope = 500;  // A per V
inline constexpr double kClampOffset = 0;
inline constexpr double kProbeSlope = 10;  // V per V
inline constexpr double kProbeOffset = 10;
// The code of a voltage at a channel's nominal range: the smallest holding rangeVolts.
double NominalCode(int channel, double volts, double rangeVolts = 1.0);

}  // namespace vx
