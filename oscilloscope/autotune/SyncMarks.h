// First-cylinder marks on the synchronisation channel: pulse detection shared by every
// autotune that reads the marks, and the autotune that ties consecutive marks 720
// degrees apart.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "oscilloscope/autotune/AutotuneContext.h"

namespace vx {

struct TSyncPulse {
    std::uint32_t Start = 0;  // index into the synchronisation series
    double Area = 0;          // sum of |y| over the pulse
};

// Pulses longer than 1 ms, closed by more than 1 ms outside the band, over first..last.
// The band lies 12 codes beyond the mid-code 128 on the side whose excursions weigh
// more than twice the other's; an undecided polarity gives no pulse.
std::vector<TSyncPulse> FindSyncPulses(std::span<const double> y, std::size_t first,
                                       std::size_t last, double gain, double offset, double rate);

// The surviving marks of a pulse list as ruler positions. period: the expected cycle
// in synchronisation samples.
std::vector<double> SelectSyncMarks(const std::vector<TSyncPulse>& pulses, double period,
                                    const TAutotuneContext& ctx);

// The autotune from the marks: the ruler's ends and table, one node per mark. Marks out of
// step (an interval outside 0.7 to 1.4 times the one before it) are refused as no marks.
TAutotuneResult AutotuneFromSyncMarks(const TAutotuneContext& ctx);

}  // namespace vx
