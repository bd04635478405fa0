// The detectors of the cylinder comparison: each scans the run's signal once, finds the
// characteristic event of every cylinder, repairs missing events from the expected spacing,
// checks the spacing and cuts the events into engine cycles of N events. Positions are
// sample indices from the first analysed sample. On failure the events stay empty (the run
// then shows the type's message; the cranking detector leaves its own text in FailureText).
// A cancel returns at once with what was found so far and Cancelled set.
#pragma once

#include "analyses/cylinder/compare/engine/CmpRun.h"

namespace vx {

// Values per event of each signal type (type 0 has no detector).
inline constexpr int kCmpIntakeWidth = 1;    // rising zero crossing
inline constexpr int kCmpInjectorWidth = 2;  // opening, closing
inline constexpr int kCmpExhaustWidth = 4;   // (position, value) of a peak and of a valley
inline constexpr int kCmpCrankingWidth = 2;  // valley position, ripple depth (V)
inline constexpr int kCmpRailWidth = 3;      // position, area, width (samples)
inline constexpr int kCmpPrimaryWidth = 4;   // dwell start, spark, burn end, burn voltage

// The values per event of a signal type 1..6; 0 for others.
int CmpEventWidth(int type);

// The cranking detector's texts.
extern const char* const kCmpNoDataText;
extern const char* const kCmpNoStarterStartText;
extern const char* const kCmpNoStarterStopText;
extern const char* const kCmpNoRippleText;

void DetectIntakePulses(CmpRun& run);
// On success also replaces the signal by the switched injector's own voltage and sets the
// run's conversion.
void DetectInjectorPulses(CmpRun& run);
void DetectExhaustPulses(CmpRun& run);
void DetectCrankingRipple(CmpRun& run);
void DetectRailPulses(CmpRun& run);
// On success also replaces the signal by the switched coil's own voltage and sets the run's
// conversion.
void DetectPrimaryPulses(CmpRun& run);

// Runs the detector of a signal type (1..6; nothing for 0).
void DetectCmpEvents(CmpRun& run, int type);

// The battery level of the probes: the mean of the first stretch of `window` samples
// strictly between 12 V and 17 V that holds every one of them within mean x (1 +- tolerance);
// after a stretch that does not, the search steps back 3/4 of the window. False when none.
bool FindCmpBatteryLevel(const CmpRun& run, std::int64_t window, double tolerance, double& level);

// The dip refinement of the rail detector (see DetectRailPulses): recomputes the dip around
// its deepest point and gives its centroid, area and width. False when no span is found.
struct CmpRailDip {
    std::int64_t Deepest = 0;  // index of the most negative difference
    double Depth = 0;          // its magnitude
    double Area = 0;
    std::int64_t Length = 0;
};
struct CmpRailRefined {
    double Position = 0;
    double Area = 0;
    double Width = 0;
};
bool RefineRailPulse(const CmpRun& run, const CmpRailDip& dip, std::int64_t longWindow,
                     std::int64_t shortWindow, CmpRailRefined& out);

// The first-cylinder marks in the sync bytes into run.Marks (empty: none found).
void SeekCmpSyncMarks(CmpRun& run);

}  // namespace vx
