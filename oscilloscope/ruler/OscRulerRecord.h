// The record samples a recorder-mode autotune needs from before the stretch its series
// hold: in recorder mode the series keep only the viewed stretch, so the compression
// analysis of a cycle near the view's start reads its earlier samples from the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/samples/SignalSource.h"
#include "oscilloscope/signal/OscUnpack.h"

namespace vx {

// The `count` values of analog channel `channel` just before record sample `first`, in
// order, as the series unpacking gives them (coefs: the sensor lines). Empty when the
// record holds fewer than count samples before first, the channel is not recorded or
// the unpacking fails.
std::vector<double> RecordValuesBefore(const TSignalSource& src, int channel, std::int64_t first,
                                       std::size_t count, const TSensorCoefs& coefs);

}  // namespace vx
