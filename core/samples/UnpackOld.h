// Unpacking of the samples of an older-generation data file.
//
// The older unit had two converters, each with its own gain and offset per scan
// position, and kept 12-bit samples in the upper bits of 16-bit values. Frames hold
// big-endian 16-bit values; recorder streams hold three bytes per sample pair.
#pragma once

#include "core/samples/SignalSource.h"
#include "core/samples/UnpackPrm.h"

namespace vx {

// Unpack's contract for a source of origin kOriginOlder; the coefficients and the
// packing come from the source's older headers. Frames are read from Place.Memory; a
// recorder stream from Place.File at Place.FileOffset, or from Place.Memory (the stream
// from its first byte) when no file is given. A header that does not fit its data gives
// false with empty results.
bool UnpackOld(const TSignalSource& src, const TUnpackPrm& prm, TUnpackResult& res);

}  // namespace vx
