// The cycle builders of the cylinder comparison: each aligns the detector's events with the
// first-cylinder marks, cuts every engine cycle into N cylinder slots and fills the two
// statistics panels with one value per cycle and cylinder; then the common steps: the
// averaged signal over 720 degrees, the bars, the speed line and the history range.
#pragma once

#include <optional>
#include <string>

#include "analyses/cylinder/compare/engine/CmpResult.h"
#include "analyses/cylinder/compare/engine/CmpRun.h"

namespace vx {

// What the builders read besides the run's working state.
struct TCmpBuildPrm {
    int Type = 0;                  // signal type 0..6
    std::int64_t First = 0;        // the first analysed sample's index in the record
    double T0 = 0;                 // s: the time of the record's sample 0
    double SparkAngle = 0;         // degrees, 0..90
    int SyncIndex = 0;             // firing-order position of the synchronisation cylinder
    double SigShift = 0;           // type 0: angle of the first slot
    std::optional<double> SigLen;  // type 0: window length; empty: one cylinder interval
    bool InjectorTrigger = false;  // types 2, 5: align to mark 1 alone
    // Type 0's caption suffix: the oscilloscope axis' unit and SI exponent.
    std::string Unit;
    int Exponent = 0;
};

// Builds the cycles of prm.Type into res (its cycles and panels replaced) and runs the
// common steps. The cycle count is 0 when nothing could be aligned.
void BuildCmpCycles(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res);

// The single steps, for the tests and the builders.
void CmpAverageAllFrames(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res);
void CmpFillSlotMaxMin(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res);
void CmpIntakeCompression(const CmpRun& run, const TCmpBuildPrm& prm, CmpResult& res);
void CmpFillStatBarsFromLines(CmpResult& res);
void CmpFillCycleRpm(CmpResult& res);
void CmpSetStatLineRange(CmpResult& res);

// The sample standard deviation of the averaged signal's values (0 under two points).
double CmpAvrSigma(const CmpResult& res);

// The misfire threshold from the largest score of all pulses.
double CmpMisfireThreshold(double largestScore);

// The exhaust pulses' reference amplitude from their amplitudes (clusters within 20 %).
double CmpReferenceAmplitude(const std::vector<double>& amplitudes);

// ", " + SI prefix of 10^(3 (exponent div 3)) + unit; empty when both are empty.
std::string CmpUnitSuffix(int exponent, const std::string& unit);

// Caption, icon and kind of both panels for a signal type.
void CmpSetPanelLabels(int type, const std::string& unitSuffix, CmpResult& res);

}  // namespace vx
