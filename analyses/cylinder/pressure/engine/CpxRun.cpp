/*
 * Runs one analysis from a snapshot: the caller's buffers, when given, are moved into the run's
 * state and moved back afterwards, so their memory serves the next run.
 */
#include <utility>

#include "analyses/cylinder/pressure/engine/CpxCalc.h"

namespace vx {

TCpxCalcRun RunCpx(const TOscSnapshot& snap, const TCpxSettings& set, TProgressSink& progress,
                   TCpxBuffers* buffers) {
    TCpxCalcRun out;
    TCpxRun run;
    run.TeethToResults = true;
    if (buffers != nullptr) run.Buffers = std::move(*buffers);
    CpxCalc(snap, set, out.Result, out.Lines, run, &progress);
    out.Cancelled = run.Cancelled;
    out.WheelText = std::move(run.WheelText);
    if (buffers != nullptr) *buffers = std::move(run.Buffers);
    return out;
}

}  // namespace vx
