// A signal source: everything unpacking needs to know about where a signal's samples
// are and how they are packed. One value type serves a live registration's frame
// buffer or recorder file, a frame or record read from a data file of this generation,
// and a signal of an older-generation data file; the oscilloscope holds the current
// source, and an analysis holds its own copy, so neither changes what the other
// unpacks. A source is not shared between threads while its owner changes it: copy it.
//
// The signal's values are converted with the calibration the header carries (gain and
// offset per channel, copied from the unit's block when the registration started), so
// a source needs no calibration block of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/samples/AdcPrm.h"
#include "core/samples/FilesVx3.h"

namespace vx {

// Origins of a signal.
inline constexpr std::uint8_t kOriginOwn = 0;      // own registration or current-generation file
inline constexpr std::uint8_t kOriginOlder = 1;    // older-generation data file
inline constexpr std::uint8_t kOriginForeign = 2;  // foreign import

struct TSignalSource {
    // Set when a registration starts and when a data file is read; unpacking tests it
    // for kOriginOlder.
    std::uint8_t SignalOrigin = kOriginOwn;
    // The frame or record (FrameHeader): the registration's or the data file's header,
    // or the one converted from an older header.
    TAdcPrm Header;
    // Where its samples are: the packets in memory, or with Header.Recorder == 1 in the
    // file at its offset. An older recorder stream may also lie in memory (no file).
    TAdcPlace Place;
    // The headers of an older-generation file, as its reader found them.
    TOldFrameHeader OldFrameHeader;
    TOldRecorderHeader OldRecorderHeader;

    bool Older() const { return SignalOrigin == kOriginOlder; }
};

// A signal of this generation: a registration's frame or record, or one read from a
// data file.
TSignalSource OwnSource(const TAdcPrm& header, const TAdcPlace& place);
// Packets in memory: a frame buffer, or a frame read from a data file.
TSignalSource MemorySource(const TAdcPrm& header, const std::uint8_t* packets, std::size_t bytes);

// Signals of an older-generation data file: the header as its reader kept it, converted
// into Header.
TSignalSource OldFrameSource(const TOldFrameHeader& a, const TAdcPlace& place);
TSignalSource OldRecorderSource(const TOldRecorderHeader& b, const TAdcPlace& place);

}  // namespace vx
