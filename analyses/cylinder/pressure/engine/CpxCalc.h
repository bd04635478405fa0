// The cylinder-pressure analysis as one call over the oscilloscope's snapshot: the checks
// of the record and the window's choices, one unpacking of the pressure, crank and
// synchronisation channels, then the steps in order inside one guard. Messages go to the
// result list; the results model is cleared first and again when the run ends in error.
#pragma once

#include <string>

#include "analyses/common/EngineRun.h"
#include "analyses/common/OscSnapshot.h"
#include "analyses/common/ResultList.h"
#include "analyses/cylinder/pressure/engine/CpxTypes.h"

namespace vx {

// The messages of the analysis, 1 .. 22.
inline constexpr int kCpxMessageCount = 22;
const char* CpxMessage(int id);

// Runs the analysis. run keeps the pulses, teeth, wheel and marks of this run (its
// pointers to the unpacked arrays are cleared on return). True when the results are valid.
// progress, when given, hears the share done (of kCpxProgressTotal) between the steps and
// may stop the run: then the results and the list are empty and run.Cancelled is set.
inline constexpr std::int64_t kCpxProgressTotal = 1000;
bool CpxCalc(const TOscSnapshot& snap, const TCpxSettings& set, TCpxResults& res, TResultList& list,
             TCpxRun& run, TProgressSink* progress = nullptr);

// The run in the engines' one shape, as the window makes it: the results and the list's
// lines (both empty once the user stopped it: Cancelled), and the wheel's text for the
// window's label. buffers, when given, lend the run the unpacking's memory of the caller's
// last run and get it back.
struct TCpxCalcRun : TEngineRun<TCpxResults, TNoViewStep> {
    std::string WheelText;
};
TCpxCalcRun RunCpx(const TOscSnapshot& snap, const TCpxSettings& set, TProgressSink& progress,
                   TCpxBuffers* buffers = nullptr);

}  // namespace vx
