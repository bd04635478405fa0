// Analogue edge detector of the crank-sensor seeking (inductive sensors).
//
// The wave of an inductive sensor alternates between maxima and minima; a tooth edge is
// where it crosses its mid level between a maximum and the following minimum (or the
// reverse). The detector smooths with a running window, keeps one engine cycle of window
// sums in a ring, tracks the current minimum and maximum with hold, blanking and
// refinement, and on each confirmed extreme places an edge between it and the opposite
// extreme confirmed before. Until the edge polarity is known it collects both kinds.
#pragma once

#include "core/crank/SeekCps.h"

namespace vx {

enum class TEdgeKind { Falling, Rising };

// One step of the detector for SeekCps: set-up (once), scan of the new samples and the
// end-of-chunk step; `scan`, when given, scans in place of the detector's own. Returns
// false when the call of SeekCps ends here.
bool AnalogStep(TSeekCpsPrm& P, TEdgeScan scan = nullptr);

// Confirms the candidate of the minimum tracker (with `high`, the maximum tracker) at
// sample i, whose value is xi, from the record's fields: places the edge between it and
// the opposite extreme and re-arms the trackers. True when the scan must stop.
bool ConfirmExtreme(TSeekCpsPrm& P, bool high, std::int32_t i, double xi);

// Places a tooth edge between the two confirmed extremes: falling after a confirmed
// minimum, rising after a confirmed maximum.
void ProcessEdge(TSeekCpsPrm& P, TEdgeKind kind);

// Notes that the edge of the next tooth lies at an unusual level.
void MarkOdd(TSeekCpsPrm& P);

}  // namespace vx
