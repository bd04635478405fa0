// Digital (Hall sensor) tooth detector of the crank-sensor seeking.
//
// A square wave: a tooth is confirmed when the signal, having held its high level, has
// held its low level; the edge is where it fell through the mid level. Both levels are
// debounced, and the debounce shrinks with the predicted tooth interval.
#pragma once

#include <cstdint>

#include "core/crank/SeekCps.h"

namespace vx {

// Set-up (once) and scan of the new samples for SeekCps. Returns false when the call of
// SeekCps ends here.
bool DigitalStep(TSeekCpsPrm& P);

// Appends the tooth at absolute sample a with its checks against the prediction.
void AddTooth(TSeekCpsPrm& P, std::int32_t a);

}  // namespace vx
