// Synthetic engine signals for tests, benchmarks and the simulated unit: the pressure in
// one cylinder of a motored engine (polytropic compression and expansion, gas exchange)
// and the pulsation of the intake manifold. Deterministic, in physical units.
#pragma once

#include <span>

#include "sim/SpeedProfile.h"

namespace vx {

// Cylinder pressure in bar above the atmosphere (1.01 bar absolute). The piston follows
// the stroke law 0.5 ((1 - cos a) + 0.0625 (1 - cos 2a)). The defaults of the knobs after
// FirstTdc give the plain motored trace.
struct CylinderPressure {
    double Rpm = 800;
    double CompressionRatio = 10;
    double Polytropic = 0;    // 0: 1.41 - 100 / rpm
    double Losses = 0;        // share of the absolute pressure lost by 30 deg after TDC
    double IntakeBar = -0.2;  // gauge pressure of the intake stroke
    double ExhaustBar = 0.1;  // gauge pressure of the exhaust stroke
    double FirstTdc = 0.01;   // s: time of the first compression TDC; one every 720 deg

    // Compression pressures x (1 + Asymmetry), expansion x (1 - Asymmetry): the ratio of
    // the two strokes at one volume stays the compression ratio's, and the losses read
    // about 200 Asymmetry / (1 + Asymmetry) %.
    double Asymmetry = 0;
    // 0: the two factors apart right from TDC. Above 0: they grow from 1 at TDC as the
    // square of the distance and are whole this many degrees away, so the peak stays at TDC
    // (no step there) and the peak pressure is the plain trace's.
    double AsymmetryOnset = 0;
    double ExhaustOpens = 180;   // deg after TDC: the expansion ends, ramping to the exhaust
    double IntakeCloses = -180;  // deg (before TDC negative): the compression starts
    double ValveRamp = 30;       // deg of a valve's opening ramp
    double Clip = 0;             // > 0: the trace saturates at this many bar
};

void AddCylinderPressure(std::span<double> signal, double rate, const CylinderPressure& p);

// The same following a speed profile: sample i is at the crank angle startAngle +
// speed.AngleAt(i / rate) (degrees from a compression TDC) and speed.RpmAt(i / rate).
// Rpm and FirstTdc of p are not used.
void AddCylinderPressure(std::span<double> signal, double rate, const SpeedProfile& speed,
                         double startAngle, const CylinderPressure& p);

// The same pressure at a crank angle (degrees, 0 at a compression TDC, repeating every
// 720) and speed: what a sample of an engine whose speed changes shows. Rpm and FirstTdc
// of p are not used; the polytropic exponent follows `rpm` when p.Polytropic is 0.
double CylinderPressureAt(double degrees, double rpm, const CylinderPressure& p);

// The stroke law above for a crank angle in degrees (0 at TDC, 1 at BDC).
double PistonStrokeOf(double degrees);

// Intake-manifold pulsation: Amplitude (sin f + 0.3 sin 2f) with one period per intake
// event (Cylinders per 720 deg), a rising zero crossing at FirstCrossing and every period
// after.
struct IntakeVacuum {
    double Rpm = 800;
    int Cylinders = 4;
    double Amplitude = 1;
    double FirstCrossing = 0.01;  // s
    // Faults for the analyses' tests (AddIntakeVacuum only): the period from crossing
    // LowPeak (counted from FirstCrossing, 0 first) has its amplitude times LowPeakScale;
    // the period from crossing LongPeriod lasts LongPeriodScale periods. -1: none.
    int LowPeak = -1;
    double LowPeakScale = 0.5;
    int LongPeriod = -1;
    double LongPeriodScale = 1.4;
};

void AddIntakeVacuum(std::span<double> signal, double rate, const IntakeVacuum& v);

// The same pulsation at a crank angle (degrees), with a rising zero crossing at 0 and
// every 720 / Cylinders after. Rpm and FirstCrossing of v are not used.
double IntakeVacuumAt(double degrees, const IntakeVacuum& v);

}  // namespace vx
