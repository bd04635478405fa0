// A comparison signal (CompareSignals.h) packed as one channel of a recorder record, with
// its first-cylinder marks on the synchronisation channel: what the comparison's run, its
// tests and its benchmark unpack through a snapshot like a registration's record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/CompareSignals.h"
#include "sim/SimRecord.h"

namespace vx {

// The record's header for one channel at a rate (the unit's clock may round the rate:
// generate the signal at the header's).
TAdcPrm CmpRecordHeader(int channel, double rate);

// Packs n = signal.size() samples: code 2048 + value x codesPer (rounded, within 12 bits)
// and the header's gain and offset of the channel set to give the value back; sync byte j
// is the one of the sample at its time. h.Samples becomes n. False with the reason.
bool PackCmpRecord(const std::vector<double>& signal, const std::vector<std::uint8_t>& sync,
                   int channel, double codesPer, TAdcPrm& h, TSimRecord& out, std::string& error);

}  // namespace vx
