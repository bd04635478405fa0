// The steps after the degree grid. They keep their place in the run's order; their
// numbers (ratio, losses, valve events, maps, result lines) come with their own engine.
#include "analyses/cylinder/pressure/engine/CpxSteps.h"

namespace vx {

void CalcExtenderVolume(TCpxRun&, TCpxResults&) {}
void CalcCompressionRatio(TCpxRun&, TCpxResults&) {}
void RebuildClippedPulses(TCpxRun&, TCpxResults&) {}
void BuildAverageCurves(TCpxRun&, TCpxResults&) {}
void FindValveEvents(TCpxRun&, TCpxResults&) {}
void BuildIntakeMap(TCpxRun&, TCpxResults&) {}
void BuildExhaustMap(TCpxRun&, TCpxResults&) {}
void BuildSparkAdvanceMap(TCpxRun&, TCpxResults&) {}
void AddCpxResultLines(TCpxRun&, TCpxResults&) {}
void AddEngineStateLine(TCpxRun&, TCpxResults&) {}

}  // namespace vx
