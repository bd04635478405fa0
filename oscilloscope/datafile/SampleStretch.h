// The stretch of a signal a save keeps: its samples and the packets that hold them.
#pragma once

#include <cstdint>
#include <optional>

namespace vx {

struct TSampleStretch {
    std::uint64_t First = 0;  // first sample kept (per channel)
    std::uint64_t Last = 0;   // one past the last
    std::uint64_t Count = 0;  // Last - First
    // Packets kept, counted from the packet of the header's first sample.
    std::uint64_t FirstPacket = 0;
    std::uint64_t LastPacket = 0;
    std::uint64_t Packets() const { return LastPacket - FirstPacket + 1; }
};

// The stretch from fraction `from` to `to` of n samples per channel, in a stream whose
// first stored sample is `firstSample`, with `scanned` channels of 1.5 bytes per sample
// and 768 sample bytes per packet. The last packet is the one holding the last byte of
// the last sample kept. Nothing when the stretch holds no sample.
std::optional<TSampleStretch> SampleStretch(std::uint64_t n, double from, double to,
                                            std::uint64_t firstSample, int scanned);

}  // namespace vx
