// Signals of the cylinder comparison's types for tests, benchmarks and the simulated unit,
// each with the values it plants: a sine per cylinder slot, injector, exhaust, starter,
// fuel-rail and primary signals, the intake pulsation (EngineSignals.h) and the first-
// cylinder marks beside them. The engine turns at a constant speed; the event of cylinder
// slot k lies at FirstEvent + k x (cycle / Cylinders), cycle = 120 / Rpm seconds. The shapes
// at a time since a slot's event are shared with the simulated unit's stream kinds.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/EngineSignals.h"

namespace vx {

struct CmpEngine {
    double Rpm = 800;
    int Cylinders = 4;
    double FirstEvent = 0.02;  // s: the event of cylinder slot 0 of the first cycle
    double MarkLead = 0.005;   // s: the first-cylinder mark before slot 0's event
    double CycleSeconds() const { return 120 / Rpm; }
    double SlotSeconds() const { return CycleSeconds() / Cylinders; }
    double EventTime(long long slot) const { return FirstEvent + slot * SlotSeconds(); }
};

// A generated record: the signal (V, or bar for the pressures), the synchronisation bytes
// (rest 128, a dip to 40 for 2 ms, MarkLead before every cycle's slot 0) and what was
// planted, event by event in the layout the detector of the type writes, positions in
// samples (the first sample at or after the planted time).
struct CmpSimRecord {
    std::vector<double> Signal;
    std::vector<std::uint8_t> Sync;
    std::vector<double> Planted;
    std::vector<double> MarkPositions;  // samples
};

// Type 0: one period of a sine per slot window, its amplitude Amplitudes[slot mod size];
// planted per slot (window start, amplitude).
struct CmpSlotSines {
    std::vector<double> Amplitudes = {1, 0.8, 1.2, 0.6};
};
CmpSimRecord MakeCmpSlotSines(const CmpEngine& e, const CmpSlotSines& p, double rate,
                              double seconds);

// Type 1: the intake pulsation of EngineSignals.h, its rising crossings at the slots'
// events (the faults of IntakeVacuum included); planted: the crossings.
CmpSimRecord MakeCmpIntake(const CmpEngine& e, IntakeVacuum v, double rate, double seconds);

// Type 2: the summing injector probe, x = U - (U / N) [an injector open]; planted (opening,
// closing), a missing injection as a zero-length pulse at the previous closing + one slot.
struct CmpInjectors {
    double Battery = 14;
    double OpenTime = 0.003;  // s
    int Missing = -1;         // slot without an injection
};
double CmpInjectorVolts(const CmpInjectors& p, int cylinders, double sinceEvent);
CmpSimRecord MakeCmpInjectors(const CmpEngine& e, const CmpInjectors& p, double rate,
                              double seconds);

// Type 3: idle exhaust pulses, one period of Amplitude x sin per slot (the peak a quarter
// slot after the event, the valley three quarters); Missing leaves one slot flat (a doubled
// valley interval); from StopAt (s, when >= 0) the engine stands still, from RestartAt it
// runs again. Planted: (peak, value, valley, value) of every pulse made.
struct CmpExhaust {
    double Amplitude = 0.05;  // bar
    int Missing = -1;
    double StopAt = -1;
    double RestartAt = -1;
};
double CmpExhaustBar(const CmpExhaust& p, double slotSeconds, double sinceEvent);
CmpSimRecord MakeCmpExhaust(const CmpEngine& e, const CmpExhaust& p, double rate, double seconds);

// Type 4: the battery while the starter cranks: Battery until StartAt, then Cranking with a
// valley of Depth (raised cosine over one compression interval, 120 / (CrankRpm N) s) at
// every compression, the first FirstCompression after StartAt, until StopAt, then Battery
// again. HalfDepth: that compression's valley is half as deep; Missing: none there.
// Planted: (valley, depth) of every compression, 0 for the missing one.
// The default valley is 45 % of the starter's fall (the battery at rest less its mean while
// cranking, Cranking - Depth / 2), as a healthy engine's compressions load the starter.
struct CmpStarter {
    double Battery = 12.5;
    double Cranking = 10;
    double Depth = 1.45;
    double CrankRpm = 300;
    double StartAt = 0.5;
    double StopAt = 3.0;
    double FirstCompression = 0.05;
    int HalfDepth = -1;
    int Missing = -1;
};
double CmpStarterVolts(const CmpStarter& p, int cylinders, double t);
// The valley depth that is `share` of the starter's fall, Battery less the cranking mean.
double CmpStarterDepth(double battery, double cranking, double share);
CmpSimRecord MakeCmpStarter(const CmpEngine& e, const CmpStarter& p, double rate, double seconds);

// Type 5: the fuel-rail pressure: Pressure with a dip of Depth for Width seconds from every
// slot's event. Planted: (centre, area in bar x samples, width in samples).
struct CmpRail {
    double Pressure = 3;  // bar
    double Depth = 0.2;
    double Width = 0.002;
    int Missing = -1;
};
double CmpRailBar(const CmpRail& p, double sinceEvent);
CmpSimRecord MakeCmpRail(const CmpEngine& e, const CmpRail& p, double rate, double seconds);

// Type 6: the summing primary probe: each coil's primary is at Battery, 0 V for Dwell
// before its spark (the slot's event) and Battery + BurnVolts for Burn after it; the probe
// reads x = U + (coil - U) / N. Planted: (dwell start, spark, burn end, burn voltage), a
// missing coil as all three at the previous spark + one slot and 0 V.
struct CmpPrimary {
    double Battery = 14;
    double Dwell = 0.003;
    double Burn = 0.0015;
    double BurnVolts = 30;
    int Missing = -1;
};
double CmpPrimaryVolts(const CmpPrimary& p, int cylinders, double slotSeconds, double sinceEvent);
CmpSimRecord MakeCmpPrimary(const CmpEngine& e, const CmpPrimary& p, double rate, double seconds);

// The first-cylinder marks of an engine over n samples, and their positions.
std::vector<std::uint8_t> MakeCmpMarks(const CmpEngine& e, std::size_t n, double rate,
                                       std::vector<double>* positions = nullptr);

}  // namespace vx
