// The messages of the ruler autotunes, whole (lines joined by CR LF).
#pragma once

#include <string>

namespace vx::autotune_text {

// Every failure starts with this line.
extern const char* const kHead;
// Too few samples in the range read.
std::string NotEnoughData();
// The maxima algorithms found fewer than two maxima.
std::string NoMaxima();
// The first-cylinder marks were not found.
std::string NoMarks();
// The vacuum autotune: too few rising crossings, or crossings out of period.
std::string NoVacuumCrossings();
std::string VacuumPeriodicity();
// A ruler whose firing order has no cylinder.
std::string NoCylinders();
// The pressure autotune: no compression peaks; the points of a cycle failed (no head
// line: the fit stands).
std::string NoPressurePeaks();
std::string PressurePointsFailed();
// The crank-sensor autotune.
std::string MissingWheel(bool count, bool skip, bool tdp);
std::string CrankSymmetry();
std::string TooFewTeeth();
std::string NoToothGap();
std::string CrankPeriodicity();
std::string NoCrankMatch();
// The ruler sits partly outside the chart in recorder mode.
std::string RulerOffScreen();
// A ruler whose scale or span has zero length, or a chart axis of no length.
std::string DegenerateRuler();
// A step to the next or previous cycle that would leave the record.
std::string NoNextCycle();
std::string NoPreviousCycle();
// The caption of the message box.
extern const char* const kCaption;

}  // namespace vx::autotune_text
