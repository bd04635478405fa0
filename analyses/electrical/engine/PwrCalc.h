// The electrical analysis driver: checks the recording and the inputs, unpacks the current
// and the voltage once, runs the steps in order and gives back the record, the map and
// what the charts show, with the lines, for the window to apply once the run has ended.
#pragma once

#include <cstdint>
#include <vector>

#include "analyses/common/EngineRun.h"
#include "analyses/common/OscSnapshot.h"
#include "analyses/common/Progress.h"
#include "analyses/electrical/engine/PwrChartData.h"
#include "analyses/electrical/engine/PwrContext.h"
#include "analyses/electrical/engine/PwrResult.h"

namespace vx {

// What a run reads besides the snapshot: the window's inputs and the analyses it keeps
// (the columns the user copied), which the run continues.
struct TPwrRunSettings {
    TPwrInputs Inputs;
    TPwrState Earlier;
};

// What a run gives back. State is Earlier after the reset before an analysis
// (ClearPwrAnalysis) and, when the run succeeded, with Valid set and element 0, the map
// and its marker filled (the ripple of the record from the charging chart). The charts
// and the marks are there as far as Steps say.
struct TPwrOutcome {
    TPwrState State;
    TPwrCrankChart Crank;
    TPwrChargeChart Charge;
    TPwrGlowChart Glow;
    std::vector<TPwrMark> Marks;  // developer marks, when the inputs ask for them
};

// The charts a run filled, in the order the window shows them: the cranking chart alone
// when the starter step failed, all three after a finished analysis, none otherwise.
enum class TPwrStep : std::uint8_t { CrankChart, ChargeChart, GlowChart };

using TPwrRun = TEngineRun<TPwrOutcome, TPwrStep>;

// One analysis of the recording in the snapshot (read through snapshot.Source, the
// engine's own copy). Never throws; reports no progress and runs to its end.
// memory, when given, holds the samples' codes and is kept by the caller for its next run
// (the results are the same either way).
TPwrRun RunPwr(const TOscSnapshot& snapshot, const TPwrRunSettings& settings,
               TProgressSink& progress, TPwrMemory* memory = nullptr);

// The current and the voltage over the whole recording with the snapshot's sensor lines,
// into arrays of their own (large ones in huge pages where the system grants them: a
// fresh 4 KiB page costs a fault each on first write). False when the samples cannot be
// unpacked or the memory cannot be had.
bool UnpackPwrMain(const TOscSnapshot& snapshot, const TSignalSource& source, int chI, int chU,
                   TValues& i, TValues& u);

// The current and the voltage over the whole recording as the recorder's codes and each
// code's value with the snapshot's sensor lines (the values the unpack would give, a
// quarter of the memory). The codes go into memory when given, else into i.Own and u.Own.
// False, i and u left empty, for an older recording (its samples are no such codes), when
// the samples cannot be unpacked or the memory cannot be had.
bool UnpackPwrCoded(const TOscSnapshot& snapshot, const TSignalSource& source, int chI, int chU,
                    TPwrCoded& i, TPwrCoded& u, TPwrMemory* memory = nullptr);

}  // namespace vx
