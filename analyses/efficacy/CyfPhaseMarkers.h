// The phase windows' four markers as texts and times: the grid box's cells (T1, T2 and their
// interval; A3, A4 and their difference), the rpm read-outs at M1 and M2 for the rpm axis'
// marker box, and where a double click on a marker leads (the efficacy window's marker
// times and the cycles around the clicked one). Plain functions, no widgets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "analyses/efficacy/engine/CyfCalc.h"
#include "analyses/efficacy/engine/CyfPhase.h"

namespace vx {

// The grid box: column 0 "T1=", "T2=", "@DT=" (times with SI prefixes), column 1 "A3=",
// "A4=", "@DA=" (whole degrees); in the order (0,0), (0,1), (0,2), (1,0), (1,1), (1,2).
std::array<std::string, 6> PhaseMarkerCells(double t1, double t2, double a3, double a4);
// The hints of the same cells.
const std::array<std::string, 6>& PhaseMarkerCellHints();

// The rpm at M1 and M2 and their difference, rounded, each followed by a blank and the
// unit; "-" where a value is not a number.
struct TPhaseRpmReadOut {
    std::string M1 = "-", M2 = "-", Diff = "-";
};
TPhaseRpmReadOut PhaseRpmReadOut(double rpm1, double rpm2, const std::string& unit);

// A double click on one of the markers 1..4 of a window with processed cycles: the angles of
// M3 and M4 to a tenth of a degree within 0..720, placed in the cycles under M1 and M2 by
// the saved tooth tables; Cycle is the cycle of the clicked marker (M1's for 1 and 3, M2's
// for 2 and 4). Valid is false without cycles or tooth tables.
struct TPhaseMarkerJump {
    bool Valid = false;
    double T1 = kCyfNaN, T2 = kCyfNaN;
    std::int64_t Cycle1 = 0, Cycle2 = 0, Cycle = 0;
};
TPhaseMarkerJump PhaseMarkerJump(const TCyfPhaseData& ph, const TCyfCalcPrm& prm, double period,
                                 int marker, double m1, double m2, double m3, double m4);
// The time of crank angle `angle` (degrees from the phase start) of cycle c by the saved
// tooth tables.
double PhaseAngleTime(const TCyfPhaseData& ph, const TCyfCalcPrm& prm, double period,
                      std::int64_t cycle, double angle);

// The efficacy chart's view for Shift: from five cycles before the cycle to five after it,
// cycle boundaries limited to 0..P.
struct TPhaseSpan {
    double Min = kCyfNaN, Max = kCyfNaN;
};
TPhaseSpan PhaseCyclesAround(const TCyfPhaseData& ph, std::int64_t cycle);

}  // namespace vx
