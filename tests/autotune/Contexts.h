// Autotune contexts over test signals: a channel of evenly spaced values whose ruler
// signal range is the whole series, and a synchronisation channel beside it whose
// 8-bit codes have had 128 taken off (gain 1, offset -128).
#pragma once

#include <span>

#include "oscilloscope/autotune/AutotuneContext.h"

namespace vx::test {

inline TAutotuneContext SeriesContext(std::span<const double> values, double dt) {
    TAutotuneContext c;
    c.Values = values;
    c.Dt = dt;
    c.First = 0;
    c.Last = values.empty() ? 0 : values.size() - 1;
    c.Ruler.SigMin = 0;
    c.Ruler.SigMax = static_cast<double>(values.size()) * dt;
    return c;
}

inline TAutotuneContext WithSync(TAutotuneContext c, std::span<const double> sync, double rate) {
    c.Sync = sync;
    c.SyncFirst = 0;
    c.SyncLast = sync.empty() ? 0 : sync.size() - 1;
    c.SyncRate = rate;
    c.SyncGain = 1;
    c.SyncOffset = -128;
    return c;
}

}  // namespace vx::test
