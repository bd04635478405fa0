/*
 * Cuts a record into consecutive chunks and hands each to a callback with a copy of the record
 * whose header counts only the samples arrived so far. ChunkEnds fixes the boundaries first; Run
 * then walks them in order, building each header with Grown, until the end or the callback's
 * refusal.
 */
#include "analyses/common/ReplaySource.h"

#include <algorithm>

#include "core/samples/UnitClock.h"

namespace vx {

namespace {

// splitmix64: the same sizes for a seed on every machine and library.
std::uint64_t NextRandom(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

std::vector<std::int64_t> ChunkEnds(std::int64_t total, const TChunking& chunking) {
    std::vector<std::int64_t> ends;
    if (total <= 0) return ends;
    const std::int64_t size = std::max<std::int64_t>(1, chunking.Size);
    std::uint64_t state = chunking.Seed;
    std::int64_t at = 0;
    while (at < total) {
        std::int64_t step = total;
        if (chunking.Kind == TChunking::TKind::Fixed) {
            step = size;
        } else if (chunking.Kind == TChunking::TKind::Random) {
            // The remainder is 0 .. size - 1, so adding 1 gives 1 .. size; a step of 0 would not
            // advance the loop.
            step =
                1 + static_cast<std::int64_t>(NextRandom(state) % static_cast<std::uint64_t>(size));
        }
        // Comparing with what is left, before adding, keeps a huge step from overflowing and makes
        // the last end exactly total.
        at = step >= total - at ? total : at + step;
        ends.push_back(at);
    }
    return ends;
}

TSignalSource TReplaySource::Grown(std::int64_t n) const {
    TSignalSource s = record_;
    const TAdcPrm& h = record_.Header;
    n = std::clamp<std::int64_t>(n, 0, h.Samples);
    s.Header.Samples = static_cast<std::uint32_t>(n);
    const std::int64_t scans = h.ScanCount;
    if (n == 0 || scans < 1) {
        s.Header.Packets = 0;
        return s;
    }
    // Packets from the one holding the first sample to the one holding sample n - 1.
    const std::int64_t first = h.FirstSample * scans / kSamplesPerPacket;
    // The - 1 takes the last scan of sample n - 1, so a stretch ending exactly on a packet
    // boundary does not count the next packet.
    const std::int64_t last = ((h.FirstSample + n) * scans - 1) / kSamplesPerPacket;
    s.Header.Packets = static_cast<std::int32_t>(
        std::min<std::int64_t>(last - first + 1, std::max<std::int32_t>(h.Packets, 0)));
    return s;
}

bool TReplaySource::Run(const TChunking& chunking, const TReplayCallback& onChunk) const {
    std::int64_t first = 0;
    std::size_t index = 0;
    for (const std::int64_t end : ChunkEnds(TotalSamples(), chunking)) {
        // The chunk only refers to this copy, which dies with the loop pass: a callback that needs
        // the source later must copy it.
        const TSignalSource grown = Grown(end);
        if (onChunk && !onChunk(TReplayChunk{index++, first, end, grown})) return false;
        first = end;
    }
    return true;
}

}  // namespace vx
