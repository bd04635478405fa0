// The steps of the cylinder-pressure analysis over the unpacked arrays of a run, in the
// order the driver calls them. Each works on the run's state; tests call them one by one.
#pragma once

#include <cstdint>
#include <span>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"
#include "core/general/PressureUnit.h"
#include "core/samples/SignalSource.h"

namespace vx {

// The level above which a pressure top may be clipped: the smaller of 95 % of the
// channel's input top in sensor units and 90 % of the sensor's top output in bar (a
// kilopascal sensor's / 100; of a sensor naming no unit, a top over 50 is taken for
// kilopascals).
double CpxClipLevel(const TSignalSource& src, int channel, double slope, double offset,
                    double sensorTop, TPressureUnit unit);

// Compression pulses: peaks of the 0.5 ms mean above an adaptive threshold (1.0 unit at
// first, then half or a third of the last peak), at least 1 ms wide, one per cycle.
void SeekPressurePulses(TCpxRun& run);

// Teeth of the crank sensor's trace with adaptive levels; ends when the trace goes flat.
void SeekCrankTeeth(TCpxRun& run);
// The wheel's tooth angles from a uniform run-down. False (and TeethPerRev 0) when no
// window of the run-down is usable.
bool CalibrateCrankWheel(TCpxRun& run);

// First-cylinder marks on the synchronisation bytes, kept as a chain once per pulse
// interval.
void SeekPressureSyncMarks(TCpxRun& run);
// The pulse interval holding a position and its length.
std::size_t PulseIntervalOf(const TCpxRun& run, double position, double& length);
// Where a position falls within its pulse interval, 0..1 (1.0 near either pulse).
double MarkPhase(const TCpxRun& run, double position, double& length);

// The pressure on a whole-degree grid, the pulses' and marks' angles, the cycle table.
void BuildDegreeGrid(TCpxRun& run, TCpxResults& res);
double SampleToCrankAngle(const TCpxRun& run, double s);
std::int64_t CrankAngleToSample(const TCpxRun& run, double a0, double x, std::int64_t& nextTooth);
// Mean of the grid over the angles x - h .. x + h; NaN on an empty grid.
double GridWindowMean(const std::vector<double>& grid, double h, double x);
// Smooths the grid with a 5-point mean when the intake strokes are noisy.
void SmoothNoisyGrid(TCpxRun& run, TCpxResults& res);

// The steps that follow the grid: the compression ratio, losses and rebuilt tops, the
// averages, the valve events, the maps and the result lines (their pieces: CpxCurves.h).
void CalcExtenderVolume(TCpxRun& run, TCpxResults& res);
void CalcCompressionRatio(TCpxRun& run, TCpxResults& res);
// The cycles the ratio is taken over (from the cycles' speeds and clean tops): 0 a stable
// window at idle, 1 one from a wider band, 2 the fallback list, 3 none.
int CpxSelectStableCycles(const TCpxRun& run, const TCpxResults& res,
                          std::vector<std::int32_t>& list);
void RebuildClippedPulses(TCpxRun& run, TCpxResults& res);
// A clipped top's grid elements strictly between start and end (g[j - first] holding element
// j) from the polytropic curves through its two ends, as RebuildClippedPulses rebuilds them.
void CpxRebuildTop(double* g, std::int64_t first, const TCpxCycle& cy, std::int64_t start,
                   std::int64_t end, double compression);
void BuildAverageCurves(TCpxRun& run, TCpxResults& res);
void FindValveEvents(TCpxRun& run, TCpxResults& res);
void BuildIntakeMap(TCpxRun& run, TCpxResults& res);
void BuildExhaustMap(TCpxRun& run, TCpxResults& res);
void BuildSparkAdvanceMap(TCpxRun& run, TCpxResults& res);
void AddCpxResultLines(TCpxRun& run, TCpxResults& res);
void AddEngineStateLine(TCpxRun& run, TCpxResults& res);

}  // namespace vx
