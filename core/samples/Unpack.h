// Unpacking of packed 12-bit samples into calibrated per-channel values.
#pragma once

#include <cstdint>

#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

// Sample period of a rate: trunc(1.44e8 / rate) / 1.44e8 (the unit's 144 MHz time base).
double SamplePeriod(double rate);

// Ceil for 64-bit results of double arithmetic.
std::int64_t Ceil64(double x);

// Unpacks the request's range of the source into res (emptied first). A source from an
// older-generation file goes to UnpackOld (a request for codes is refused). False when the clamped
// range is empty, the header does not fit its data, or the source cannot be read; res is then empty
// apart from FirstDone, EndDone and Count. Uses nothing but its arguments, so sources and requests
// of different owners may be unpacked side by side.
bool Unpack(const TSignalSource& src, const TUnpackPrm& prm, TUnpackResult& res);

// Whether a range of src unpacks in sub-ranges exactly as at once: Unpack of a .. b and
// then b .. c (a < b < c, b inside the clamped range) writes the values, codes and
// synchronisation bytes, and counts the samples, that one Unpack of a .. c writes and
// counts, and fails where it fails. So wherever a scan takes at most one synchronisation
// byte; not where a scan takes more (a damaged header: the bytes given lag behind the
// scans from where the range starts), nor for a source of the older generation.
bool UnpackSplits(const TSignalSource& src);

// Scans first .. end (clamped to the source's samples) as their bare 12-bit codes in the
// stream's own order: the k-th scan given, scan position i, at codes[k * ScanCount + i],
// for every position the header scans; codes holds ScanCount codes per scan, count is the
// scans given. A source of the older generation has no such codes and is refused. False,
// with count 0, when nothing could be read.
bool UnpackScans(const TSignalSource& src, std::int64_t first, std::int64_t end,
                 std::uint16_t* codes, std::int64_t& count);

// For each wanted analogue channel, the minimum and maximum of each step of samples over
// First to End (two values per step, Count in all); the synchronisation channel and the
// caller buffers are ignored. False, with empty results, when any part fails.
bool UnpackMinMax(const TSignalSource& src, const TUnpackPrm& prm, std::uint32_t step,
                  TUnpackResult& res);

}  // namespace vx
