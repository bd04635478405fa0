#include "oscilloscope/datafile/SampleStretch.h"

#include <algorithm>
#include <cmath>

namespace vx {

namespace {

constexpr std::uint64_t kPacketBytes = 768;

// n scans of `scanned` channels at 1.5 bytes a sample take 3 n scanned / 2 bytes; in
// whole numbers, so that long records stay exact.
std::uint64_t BytesBefore(std::uint64_t scans, int scanned) {
    return scans * static_cast<std::uint64_t>(scanned) * 3 / 2;
}

std::uint64_t Sample(std::uint64_t n, double fraction) {
    if (!(fraction > 0)) return 0;
    const double s = std::nearbyint(static_cast<double>(n) * fraction);
    return s >= static_cast<double>(n) ? n : static_cast<std::uint64_t>(s);
}

}  // namespace

std::optional<TSampleStretch> SampleStretch(std::uint64_t n, double from, double to,
                                            std::uint64_t firstSample, int scanned) {
    if (scanned <= 0) return std::nullopt;
    TSampleStretch s;
    s.First = Sample(n, from);
    s.Last = Sample(n, to);
    if (s.First >= s.Last) return std::nullopt;
    s.Count = s.Last - s.First;
    const std::uint64_t p0 = BytesBefore(firstSample, scanned) / kPacketBytes;
    s.FirstPacket = BytesBefore(firstSample + s.First, scanned) / kPacketBytes - p0;
    // The byte after the last kept sample, rounded up, less one: that sample's last byte.
    const std::uint64_t end = (firstSample + s.Last) * static_cast<std::uint64_t>(scanned) * 3;
    s.LastPacket = ((end + 1) / 2 - 1) / kPacketBytes - p0;
    return s;
}

}  // namespace vx
