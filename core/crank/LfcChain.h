// Chain search and tracking of the first-cylinder marker seeking, and its lookups in the
// tooth list of the crank-sensor seeking.
//
// Once the polarity is decided only the pulses of that kind count. The chain of marks is
// locked near the cycle markers, along the teeth (one engine cycle of teeth ahead of a
// pulse) or by the spacing of the biggest pulses, then followed one cycle per round.
#pragma once

#include <cstdint>

#include "core/crank/SeekLfc.h"

namespace vx {

// Appends v to Marks (grown by 128).
void AddMark(TSeekLfcPrm& P, std::int32_t v);

// After a pulse of the decided polarity was recorded: lock by the markers, search a chain
// while not locked, then track the locked chain as far as the pulses reach.
void FollowPulses(TSeekLfcPrm& P);

// Usable length of the tooth list (0 without one).
std::int32_t TeethAvailable(const TSeekLfcPrm& P);

// Where absolute sample a lies in the tooth list: tooth Index plus Fraction of the next
// interval. False when a lies after the last tooth or there are no teeth.
struct TToothAt {
    std::int32_t Index = 0;
    double Fraction = 0;
};
bool LocateTooth(const TSeekLfcPrm& P, std::int64_t a, std::int32_t hint, TToothAt& at);

// The position one engine cycle of teeth after absolute sample a, and that cycle in
// samples; caches the tooth found in CpsIdx. False when the teeth do not reach so far.
bool OneCycleLater(TSeekLfcPrm& P, std::int64_t a, std::int64_t& pos, std::int64_t& cycle);

}  // namespace vx
