// Replays a recorder record to an engine as a live registration would deliver it: chunk
// by chunk, each time with a header whose sample count has grown to the chunk's end, and
// one call per chunk where the live run has its broadcast code 2. An engine that gives
// the same result fed this way as in one pass over the whole record is ready for live
// data. Chunk sizes are the caller's, or seeded random ones for tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/samples/SignalSource.h"

namespace vx {

struct TChunking {
    enum class TKind : std::uint8_t { Whole, Fixed, Random };
    TKind Kind = TKind::Whole;
    std::int64_t Size = 0;   // Fixed: the chunk size; Random: the largest one
    std::uint64_t Seed = 0;  // Random only
};

// The ends of the chunks over total samples (ascending, the last one total; empty when
// total is 0). A size below 1 counts as 1.
std::vector<std::int64_t> ChunkEnds(std::int64_t total, const TChunking& chunking);

struct TReplayChunk {
    std::size_t Index = 0;
    std::int64_t First = 0;  // the new samples: First .. End - 1
    std::int64_t End = 0;
    // The record as far as it has arrived: its header counts End samples.
    const TSignalSource& Source;
};

// Returns false to stop the replay.
using TReplayCallback = std::function<bool(const TReplayChunk&)>;

class TReplaySource {
public:
    // record: the whole recorder record; its header counts every sample.
    explicit TReplaySource(TSignalSource record) : record_(std::move(record)) {}

    std::int64_t TotalSamples() const { return record_.Header.Samples; }
    const TSignalSource& Record() const { return record_; }

    // The record cut to its first n samples, its packet count as the unit had sent them.
    TSignalSource Grown(std::int64_t n) const;

    // Feeds every chunk in order; false when the callback stopped it.
    bool Run(const TChunking& chunking, const TReplayCallback& onChunk) const;

private:
    TSignalSource record_;
};

}  // namespace vx
