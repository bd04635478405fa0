// The scan of the analogue edge detector: for every new sample the window sums, the ring
// of one cycle of them, and both extreme trackers (blanking, candidate, hold); a tracker
// whose candidate has held is confirmed through ConfirmExtreme.
//
// At most samples a tracker only takes a new candidate or counts its hold down. The wide
// kernels take such samples a block at a time: the window sums a block ahead of the
// trackers, both trackers' running extremes over the block in vectors, their hold sums a
// block behind; at slow samples they step both trackers together in the two lanes of one
// vector. A sample at which anything else happens (blanking, a hold running out, a
// confirmation) is stepped one tracker after the other by the plain code. The record ends
// the same, bit for bit, as after the plain per-sample scan.
#pragma once

#include "core/crank/SeekCps.h"

namespace vx {

// Scans the samples from CurPos up to EndPos - HalfWin - CycleStep, or until a
// confirmation stops the seeking.
void ScanEdges(TSeekCpsPrm& P);

namespace detail {
// The kernels, for tests: the one chosen at start is the widest the processor runs.
enum class EdgeScanIsa { Plain, Avx2, Avx512 };
// False when this processor or build lacks the kernel.
bool EdgeScanAvailable(EdgeScanIsa isa);
TEdgeScan EdgeScanOf(EdgeScanIsa isa);
}  // namespace detail

}  // namespace vx
