// The battery's voltage while a starter cranks an engine, from the physics of the circuit and
// the crank: a battery with an ohmic part and a polarising one (a resistance behind a time
// constant); a series starter with back-EMF, armature resistance and inductance, geared to
// the crank through an overrunning clutch; the crank's inertia; per cylinder the gas,
// compressed and expanded polytropically while its valves are shut, leaking past the rings
// and, with its plug out, through the plug hole; the rings' friction growing with piston
// speed and gas load; the valve springs on the cams with the cams' friction; pumping through
// a closed throttle. The cylinders fire at even intervals of 720 / N degrees in the firing
// order; place 0 is cylinder 1. Tests, benchmarks and the simulated unit's starter kind feed
// from it.
#pragma once

#include <cstdint>
#include <vector>

namespace vx {

struct CrankingEngine {
    int Cylinders = 4;
    double Rate = 20000;  // samples per second
    double StartAt = 0.5, StopAt = 3.5, Seconds = 4.5;

    // The battery: open voltage, its ohmic part with the leads, and a polarising part Rp
    // behind TauP (0: none).
    double E = 12.6;
    double R0 = 0.009;
    double Rp = 0.004;
    double TauP = 0.8;

    // The starter: armature and field resistance, inductance, back-EMF (V per armature
    // rad/s, N m per A), pinion-to-ring gear, the armature's inertia, the gear's efficiency.
    double Ra = 0.008;
    double La = 60e-6;
    double Ke = 0.027;
    double Gear = 11;
    double StarterInertia = 1.5e-4;  // kg m^2
    double Efficiency = 0.85;

    // The engine: crank and flywheel inertia, bore, stroke, rod, compression ratio.
    double Inertia = 0.17;  // kg m^2
    double Bore = 0.079, Stroke = 0.081, Rod = 0.134;
    double Ratio = 10;
    // Each place's air trapped at inlet closing, of a healthy cylinder's (1; 0.5: half the
    // compression); places past its end are healthy.
    std::vector<double> Seal;
    // Places whose plug is out (a hole of PlugHole m^2), and every plug out.
    std::vector<int> PlugOut;
    bool AllPlugsOut = false;
    double PlugHole = 1.1e-4;
    double RingLeak = 2e-6;  // m^2: the rings' leak of a healthy cylinder
    double CompressionExponent = 1.30, ExpansionExponent = 1.42;
    double InletClosing = 40, ExhaustOpening = 40;    // degrees after and before BDC
    double InletGauge = -15000, ExhaustGauge = 5000;  // Pa, while the valves are open

    // Per cylinder: the rings' and skirt's friction force at rest (N), its growth with piston
    // speed (N s/m) and the share of the gas load on the piston that presses the rings.
    double RingFriction = 35;
    double RingViscous = 10;
    double RingGasShare = 0.22;
    double Bearings = 4;  // N m: the crank's and camshaft's bearings
    // Per valve event (Valves valves each): lift, spring preload and rate, the event's
    // length in crank degrees, the cam's friction as a share of the spring's work.
    int Valves = 2;
    double Lift = 0.009, SpringPreload = 300, SpringRate = 40000, ValveEvent = 230;
    double CamFriction = 0.1;

    // The record: noise (V rms), the codes' step (V; 0: none), and a battery logged every
    // LogEvery seconds (0: every sample) and joined by straight lines.
    double Noise = 0.012;
    double Quantum = 0;
    double LogEvery = 0;
    double MarkLead = 5;  // degrees: the first-cylinder mark before cylinder 1's TDC
    std::uint64_t Seed = 1;
};

struct CrankingRecord {
    std::vector<double> Volts;
    std::vector<std::uint8_t> Sync;  // rest 128, a dip to 40 for 2 ms at each mark
    std::vector<double> Tdc;         // sample of every compression TDC while cranking
    std::vector<int> Place;          // its place in the firing order
    double Rest = 0;                 // the battery's voltage just before the start
    double CrankingMean = 0;         // its mean over the whole cycles while cranking
    double Rpm = 0;                  // the mean cranking speed over those cycles
};

CrankingRecord MakeCrankingRecord(const CrankingEngine& e);

}  // namespace vx
