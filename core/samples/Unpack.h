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
// older-generation file goes to UnpackOld (a request for codes is refused). False when the clamped range is empty, the
// header does not fit its data, or the source cannot be read; res is then empty apart
// from FirstDone, EndDone and Count. Uses nothing but its arguments, so sources and
// requests of different owners may be unpacked side by side.
bool Unpack(const TSignalSource& src, const TUnpackPrm& prm, TUnpackResult& res);

// For each wanted analogue channel, the minimum and maximum of each step of samples over
// First to End (two values per step, Count in all); the synchronisation channel and the
// caller buffers are ignored. False, with empty results, when any part fails.
bool UnpackMinMax(const TSignalSource& src, const TUnpackPrm& prm, std::uint32_t step,
                  TUnpackResult& res);

}  // namespace vx
