/*
 * Builds signal sources by pairing a header with the place of its samples, deriving the current
 * header from the old one for older data.
 */
#include "core/samples/SignalSource.h"

namespace vx {

TSignalSource OwnSource(const TAdcPrm& header, const TAdcPlace& place) {
    TSignalSource s;
    s.Header = header;
    s.Place = place;
    return s;
}

TSignalSource MemorySource(const TAdcPrm& header, const std::uint8_t* packets, std::size_t bytes) {
    TAdcPlace place;
    // Only the pointer is kept, so the packets must outlive the source and its copies.
    place.Memory = packets;
    place.MemorySize = bytes;
    return OwnSource(header, place);
}

TSignalSource OldFrameSource(const TOldFrameHeader& a, const TAdcPlace& place) {
    TSignalSource s;
    s.SignalOrigin = kOriginOlder;
    s.OldFrameHeader = a;
    ConvertOldHeaderA(a, s.Header);
    s.Place = place;
    return s;
}

TSignalSource OldRecorderSource(const TOldRecorderHeader& b, const TAdcPlace& place) {
    TSignalSource s;
    // Without this mark Unpack would decode the stream as current-generation packets.
    s.SignalOrigin = kOriginOlder;
    s.OldRecorderHeader = b;
    ConvertOldHeaderB(b, s.Header);
    s.Place = place;
    return s;
}

}  // namespace vx
