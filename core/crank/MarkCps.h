// TDC marking from the crank-sensor teeth.
//
// MarkCps turns the teeth of the tooth seeking and the first-cylinder marks of the marker
// seeking into crank angles. Called once per chunk after both seekings (and on after the
// tooth seeking has finished), it works in four steps, each completing once per run:
// it measures the wheel after ten revolutions ("60-2") with a first table of tooth
// angles, calibrates the ring gear from a coast-down with a constant-deceleration fit,
// averages the mark's place in the engine cycle in tooth units and converts it to an
// angle, and finds the tooth at top dead centre of cylinder 1.
//
// Per-tooth tables are indexed by (tooth index - RefTooth) modulo TeethPerRev.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/crank/SeekCps.h"
#include "core/crank/SeekLfc.h"

namespace vx {

struct TMarkCpsPrm {
    // ---- Set by the caller ----
    TSeekCpsPrm* Cps = nullptr;    // the tooth seeking of this run
    TSeekLfcPrm* Lfc = nullptr;    // the first-cylinder seeking of this run
    std::int32_t SparkAngle = 0;   // ignition advance given by the user, degrees
    std::uint8_t TriggerSlot = 0;  // firing-order place of the cylinder with the pickup

    // ---- Gear measurement ----
    std::int32_t GearPositions = 0;  // teeth plus missing teeth per revolution, 0 unmeasured
    std::int32_t NextCheck = 0;      // ToothCount to exceed before the next attempt
    bool TableReady = false;
    bool TableRefined = false;  // the calibration replaced a table in use; caller clears it
    bool Calibrated = false;

    // ---- Calibration ----
    bool CalibInit = false;
    std::int32_t RpmFloor = 0;
    std::uint8_t CalibState = 0;  // 0 wait, 1 run-up, 2 peak, 3 coast-down, 4 ended
    std::int32_t HighSince = 0;
    std::int32_t RpmGoal = 0;
    std::int32_t PeakIdx = 0;
    double LastRpm = 0;    // of the last accepted window; +infinity at first
    double LastDecel = 0;  // rpm/s of the previous window
    std::int32_t WindowCount = 0;
    std::vector<double> AngleSum;  // per tooth
    std::int32_t FirstWindow = 0, LastWindow = 0;
    std::int32_t ScanIdx = 0;

    // ---- First-cylinder mark ----
    bool MarkAngleDone = false;
    bool MarkFound = false;
    double MarkTooth = 0;  // teeth from the reference tooth, 0 <= MarkTooth < 2 x TeethPerRev
    double MarkAngle = 0;  // degrees from the reference tooth, 0..720

    // ---- Top dead centre ----
    bool TdcDone = false;
    bool TdcFromPattern = false;
    double TdcAngle = 0;          // with TdcFromPattern: TDC of the pickup's cylinder
    std::int32_t TdcTooth = 0;    // TDC of cylinder 1, teeth from the reference tooth
    std::int32_t TdcFromGap = 0;  // teeth from the last tooth before the gap; -B none
    std::uint8_t GearReported = 0;
    bool TdcFound = false;
    std::uint8_t TdcReported = 0;
    bool PatternMismatch = false;
    std::uint8_t PatternMismatchReported = 0;
    std::uint8_t CalibratedReported = 0;
    bool HalfPitches = false;
    // The turns measured so far spread their pitches off any wheel's (a speed swinging
    // within the turn, as the starter's): no wheel was measured from them.
    bool GearSwing = false;

    std::vector<std::uint8_t> PitchCount;  // per interval: 1, or n for a gap of n pitches
    std::string GearText;                  // the measured pattern, "60-2"
    std::vector<double> ToothAngle;        // B + 1 angles, degrees; the last is 360 on
};

// Runs the four steps; calling it again without new teeth is harmless.
void MarkCps(TMarkCpsPrm& P);

// Releases PitchCount, GearText, ToothAngle and AngleSum.
void MarkCpsFree(TMarkCpsPrm& P);

}  // namespace vx
