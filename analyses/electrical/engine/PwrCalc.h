// The electrical analysis driver: checks the recording and the inputs, unpacks the current
// and the voltage once, runs the steps in order and publishes the record and the map.
#pragma once

#include <functional>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/ResultList.h"
#include "analyses/electrical/engine/PwrContext.h"
#include "analyses/electrical/engine/PwrResult.h"

namespace vx {

// Called with the context before it is dropped: with full = false when the starter step
// failed (the charts only), with full = true after a finished analysis (after the record
// and the map). The charts and the window read it here.
using TPwrPublish = std::function<void(const TPwrContext& c, bool full)>;

// One analysis of the recording in the snapshot, read through source (the engine's own
// copy), with the window's inputs. The lines go to list (cleared first). On success
// state.Valid is set and element 0 of state.Results, the map and its marker are filled;
// the caller resets state (ClearPwrAnalysis) before, as the Calc button does. Returns
// state.Valid. Never throws.
// memory, when given, holds the samples' codes and is kept by the caller for its next Calc
// (the results are the same either way).
bool PwrCalc(const TPwrInputs& inputs, const TOscSnapshot& snapshot, const TSignalSource& source,
             TResultList& list, TPwrState& state, const TPwrPublish& publish = {},
             TPwrMemory* memory = nullptr);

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
