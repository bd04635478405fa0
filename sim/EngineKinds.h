// The kinds of signal an analogue channel of the simulated engine carries, by name: each
// kind makes, for one channel of one stream, the code of every sample from the engine's
// state at that sample (time, crank angle, speed). All channels of a stream and its
// first-cylinder marks see the same crank, so signals stay in step whatever the speed does.
//
// A new kind is one more entry in the table of EngineKinds.cpp, with its scale in words
// for --help.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The engine at one sample of a stream.
struct EngineSample {
    std::int64_t Scan = 0;  // scan number of the stream
    double Time = 0;        // s from the stream's start
    // Crank degrees from cylinder 1's first compression TDC, counting on without wrapping
    // (720 = the next one); negative before it.
    double Angle = 0;
    double Rpm = 0;
};

// What a kind may use to build a channel's signal.
struct EngineKindSetup {
    int Channel = 0;
    double ScanRate = 0;         // scans per second
    double Rpm = 800;            // the constant speed, or the idle speed of a profile
    double SparkAdvance = 10;    // degrees before cylinder 1's TDC
    int Cylinders = 4;           // events per 720 degrees of the cylinder-comparison kinds
    bool Inverted = false;       // the secondary kind's probe turned round (sparks positive)
    bool Diesel = false;         // the electrical kinds add the glow plugs
    std::string Wheel = "60-2";  // the crank and efficacy kinds' wheel (SetCrankWheel)
    // The starter kind's compression in every cylinder, of a healthy engine's (--compression);
    // 0: every plug out.
    double Compression = 1;
};

// Code of each sample of the channel (rounded and clamped to 0..4095 afterwards).
using EngineChannelSignal = std::function<double(const EngineSample&)>;
// The synchronisation byte at a time (s from the stream's start), for a kind whose engine
// turns its own way (the starter's crank) rather than along the stream's speed.
using EngineSyncSignal = std::function<std::uint8_t(double)>;

struct EngineKind {
    std::string_view Name;   // as --signal CH=NAME takes it
    std::string_view About;  // what the channel carries
    std::string_view Scale;  // how its codes read
    EngineChannelSignal (*Make)(const EngineKindSetup&) = nullptr;
    // The input range (V) at which the codes read in the kind's units through the unit's
    // nominal calibration; a recorded preset's channel gets it.
    double RangeVolts = 1;
    // The first-cylinder marks of the kind's own crank; null: the stream's.
    EngineSyncSignal (*MakeSync)(const EngineKindSetup&) = nullptr;
};

// Every kind, in the order --help lists them; "sine" first, the default of a channel.
const std::vector<EngineKind>& EngineKinds();
const EngineKind* FindEngineKind(std::string_view name);

// The scales of the kinds here, for tests and other generators.
inline constexpr double kPressureCodesPerBar = 100;    // gauge pressure, 0 bar at code 2048
inline constexpr double kPressureAsymmetry = 0.05;     // the pressure kind's compression/expansion
inline constexpr double kPressureAsymmetryOnset = 30;  // deg from TDC where it is whole
inline constexpr double kVacuumCodesPerBar = 10000;    // pulsation about the mean, at 2048
inline constexpr double kVacuumAmplitudeBar = 0.1;
inline constexpr double kCrankCodesPerVolt = 256;  // 0 V at code 2048
inline constexpr double kCrankRefRpm = 800;        // 1 V teeth at this speed
// The crank and efficacy kinds' wheel: cylinder 1's TDC falls on the edge of this position
// (0 is the tooth after the gap), the 20th tooth after the gap as the car bar's default
// pattern "60-2+20" names it; an inductive tooth's edge lies half a pitch into its position.
inline constexpr int kCrankTdcTooth = 19;
inline constexpr double kCrankTdcWheelDegrees = (kCrankTdcTooth + 0.5) * 6;
// The efficacy kind: the crank kind's wheel with a compression ripple centred on each TDC,
// weaker on one place of the firing order.
inline constexpr double kEfficacyRipple = 0.04;  // relative speed swing of a stroke at 800 rpm
inline constexpr int kEfficacyWeakPlace = 2;     // firing-order place of the weak cylinder
inline constexpr double kEfficacyWeakGain = 0.5;
// The phase kind: a pulse at a fixed angle after cylinder 1's TDC each cycle and a hump
// centred on every TDC, on code 2048.
inline constexpr double kPhasePulseAngle = 30;  // centre of the pulse's degree: 30 .. 31
inline constexpr double kPhasePulseWidth = 5;   // degrees
inline constexpr double kPhasePulseCodes = 1000;
inline constexpr double kPhaseHumpCodes = 300;
inline constexpr double kPhaseHumpHalfWidth = 30;  // degrees either side, at most half a stroke
// The lead kind: a stay of the probe on a lead, then off every lead (s from the stream's
// start); longer than the sequential analysis' designed presence and absence times.
inline constexpr double kLeadPresence = 8;
inline constexpr double kLeadAbsence = 12;
// The cylinder-comparison kinds (injector, primary, starter volts; exhaust and rail bar).
// The probes' volts are the unit's own: codes of the 50 V range's nominal calibration, so
// that the signal reads in volts (14 V battery, 44 V burn) with the range knob at 50.
inline constexpr double kProbeRangeVolts = 50;
inline constexpr double kExhaustCodesPerBar = 10000;
inline constexpr double kRailCodesPerBar = 500;  // 0 bar at code 2048
inline constexpr double kStarterRepeat = 9;      // s: rest 2 s, crank 4 s, rest 3 s

}  // namespace vx
