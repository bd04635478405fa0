// The replay source hands a recorder record over as a live run would: chunks that end to
// end, a header that only grows, one call per chunk, and values that, put together, are
// those of one pass over the whole record byte for byte.
#include "analyses/common/ReplaySource.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>

#include "core/samples/Unpack.h"
#include "tests/analyses/common/SnapshotBuilder.h"

namespace vx {
namespace {

using TEnds = std::vector<std::int64_t>;
using TKind = TChunking::TKind;

TEST(ChunkEnds, EndToEndUpToTheTotal) {
    const struct {
        const char* Name;
        std::int64_t Total;
        TChunking Chunks;
        TEnds Ends;
    } cases[] = {
        {"whole", 10, {}, {10}},
        {"fixed with a short last chunk", 10, {TKind::Fixed, 3, 0}, {3, 6, 9, 10}},
        {"fixed larger than the record", 10, {TKind::Fixed, 50, 0}, {10}},
        {"a size below one counts as one", 3, {TKind::Fixed, 0, 0}, {1, 2, 3}},
        {"nothing to replay", 0, {TKind::Fixed, 4, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChunkEnds(c.Total, c.Chunks), c.Ends);
    }
}

TEST(ChunkEnds, RandomSizesFollowTheSeedAndStayInBounds) {
    const TChunking a{TKind::Random, 1000, 7};
    const TEnds ends = ChunkEnds(100000, a);
    EXPECT_EQ(ends, ChunkEnds(100000, a));  // the same seed, the same chunks
    EXPECT_NE(ends, ChunkEnds(100000, TChunking{TKind::Random, 1000, 8}));
    std::int64_t previous = 0;
    std::set<std::int64_t> sizes;
    for (const std::int64_t e : ends) {
        ASSERT_GT(e, previous);
        ASSERT_LE(e - previous, 1000);
        sizes.insert(e - previous);
        previous = e;
    }
    EXPECT_EQ(previous, 100000);
    EXPECT_GT(sizes.size(), 20u);  // sizes really vary
}

// Every channel's values of [first, end) and the synchronisation bytes, as raw bytes.
std::string Values(const TSignalSource& src, std::int64_t first, std::int64_t end) {
    TUnpackPrm prm;
    prm.First = first;
    prm.End = end;
    for (int ch = 0; ch < 8; ++ch)
        prm.Wanted[static_cast<std::size_t>(ch)] =
            src.Header.ChannelOn[static_cast<std::size_t>(ch)];
    prm.Wanted[kSyncChannel] = 1;
    prm.SyncAsBytes = 1;
    TUnpackResult r;
    if (!Unpack(src, prm, r)) return "unpack failed";
    std::string out;
    for (int ch = 0; ch < 8; ++ch) {
        const TValues& v = r.Values[static_cast<std::size_t>(ch)];
        out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(double));
        out += '|';
    }
    out.append(reinterpret_cast<const char*>(r.SyncBytes.data()), r.SyncBytes.size());
    return out;
}

// Splits per channel so chunks can be put together channel by channel.
struct TStreams {
    std::array<std::string, 8> Channels;
    std::string Sync;
    void Append(const TSignalSource& src, std::int64_t first, std::int64_t end) {
        TUnpackPrm prm;
        prm.First = first;
        prm.End = end;
        for (int ch = 0; ch < 8; ++ch)
            prm.Wanted[static_cast<std::size_t>(ch)] =
                src.Header.ChannelOn[static_cast<std::size_t>(ch)];
        prm.Wanted[kSyncChannel] = 1;
        prm.SyncAsBytes = 1;
        TUnpackResult r;
        ASSERT_TRUE(Unpack(src, prm, r)) << first << ".." << end;
        for (std::size_t ch = 0; ch < 8; ++ch)
            Channels[ch].append(reinterpret_cast<const char*>(r.Values[ch].data()),
                                r.Values[ch].size() * sizeof(double));
        Sync.append(reinterpret_cast<const char*>(r.SyncBytes.data()), r.SyncBytes.size());
    }
    bool operator==(const TStreams&) const = default;
};

class Replay : public ::testing::Test {
protected:
    // Five channels scan six (a repeated position), the stream starts inside a packet.
    test::TSnapshotBuilder rec{{0, 1, 3, 4, 6}, 200000, 1234, 300};
};

TEST_F(Replay, ChunksPutTogetherEqualOnePassByteForByte) {
    ASSERT_TRUE(rec.Ok());
    const TSignalSource& whole = rec.Snapshot().Source;
    TStreams one;
    one.Append(whole, 0, whole.Header.Samples);
    ASSERT_GT(whole.Header.Samples, 20000u);
    const TReplaySource replay(whole);
    for (const std::uint64_t seed : {1u, 2u, 3u, 99u}) {
        for (const std::int64_t largest : {1, 37, 700, 5000}) {
            if (largest == 1 && seed > 1) continue;  // one sample a chunk: once is enough
            SCOPED_TRACE(testing::Message() << "seed " << seed << " largest " << largest);
            TStreams pieces;
            std::size_t calls = 0;
            std::int64_t expectFirst = 0;
            std::uint32_t lastCount = 0;
            std::int32_t lastPackets = 0;
            const bool done =
                replay.Run({TKind::Random, largest, seed}, [&](const TReplayChunk& c) {
                    // Each chunk once, in order, starting where the previous one ended.
                    EXPECT_EQ(c.Index, calls++);
                    EXPECT_EQ(c.First, expectFirst);
                    EXPECT_GT(c.End, c.First);
                    expectFirst = c.End;
                    // The header counts what has arrived, and only grows.
                    EXPECT_EQ(c.Source.Header.Samples, static_cast<std::uint32_t>(c.End));
                    EXPECT_GT(c.Source.Header.Samples, lastCount);
                    EXPECT_GE(c.Source.Header.Packets, lastPackets);
                    lastCount = c.Source.Header.Samples;
                    lastPackets = c.Source.Header.Packets;
                    pieces.Append(c.Source, c.First, c.End);
                    return !HasFailure();
                });
            ASSERT_TRUE(done);
            EXPECT_EQ(expectFirst, whole.Header.Samples);
            EXPECT_EQ(lastPackets, whole.Header.Packets);
            EXPECT_TRUE(pieces == one);
        }
    }
}

TEST_F(Replay, AGrownRecordHoldsNoSampleThatHasNotArrived) {
    ASSERT_TRUE(rec.Ok());
    const TReplaySource replay(rec.Snapshot().Source);
    const std::int64_t total = replay.TotalSamples();
    for (const std::int64_t n : {std::int64_t{1}, std::int64_t{511}, total / 3, total - 1}) {
        SCOPED_TRACE(n);
        const TSignalSource grown = replay.Grown(n);
        // Asking for everything gives what has arrived and no more.
        EXPECT_EQ(Values(grown, 0, total), Values(rec.Snapshot().Source, 0, n));
        // Its packets hold its samples, and not one packet more.
        const TAdcPrm& h = grown.Header;
        const std::int64_t scans = h.ScanCount;
        const std::int64_t first = h.FirstSample * scans / 512;
        const std::int64_t last = ((h.FirstSample + n) * scans - 1) / 512;
        EXPECT_EQ(h.Packets, last - first + 1);
    }
}

TEST(ReplayEdges, ARecordWhoseLastSampleEndsAPacketKeepsIt) {
    // One channel scans one position: 512 samples a packet, so a record from sample 0 ends
    // a packet at every multiple of 512. The record of one and of two whole packets, and
    // the grown records that end a packet or just before or after one.
    const struct {
        std::int64_t Packets;
        std::vector<std::int64_t> Grown;
    } cases[] = {{1, {511, 512}}, {2, {511, 512, 513, 1023, 1024}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Packets);
        test::TSnapshotBuilder rec({0}, 200000, 0, c.Packets);
        ASSERT_TRUE(rec.Ok());
        const TSignalSource& whole = rec.Snapshot().Source;
        ASSERT_EQ(whole.Header.ScanCount, 1);
        ASSERT_EQ(whole.Header.Samples, static_cast<std::uint32_t>(512 * c.Packets));
        const TReplaySource replay(whole);
        for (const std::int64_t n : c.Grown) {
            SCOPED_TRACE(n);
            const TSignalSource grown = replay.Grown(n);
            EXPECT_EQ(grown.Header.Samples, static_cast<std::uint32_t>(n));
            EXPECT_EQ(grown.Header.Packets, (n + 511) / 512);
            // Every sample that has arrived is there, the last one of a packet too.
            EXPECT_EQ(Values(grown, 0, n), Values(whole, 0, n));
            TStreams arrived;
            arrived.Append(grown, 0, n);
            EXPECT_EQ(arrived.Channels[0].size(), static_cast<std::size_t>(n) * sizeof(double));
        }
        // Replayed a sample at a time and whole, the record is all there.
        for (const std::int64_t size : {std::int64_t{1}, std::int64_t{512}, 512 * c.Packets}) {
            SCOPED_TRACE(size);
            TStreams pieces, one;
            one.Append(whole, 0, whole.Header.Samples);
            std::int64_t last = 0;
            ASSERT_TRUE(replay.Run({TKind::Fixed, size, 0}, [&](const TReplayChunk& ch) {
                pieces.Append(ch.Source, ch.First, ch.End);
                last = ch.End;
                return !HasFailure();
            }));
            EXPECT_EQ(last, 512 * c.Packets);
            EXPECT_EQ(pieces.Channels[0].size(),
                      static_cast<std::size_t>(512 * c.Packets) * sizeof(double));
            EXPECT_TRUE(pieces == one);
        }
    }
}

TEST_F(Replay, TheCallbackStopsTheReplay) {
    ASSERT_TRUE(rec.Ok());
    const TReplaySource replay(rec.Snapshot().Source);
    int calls = 0;
    EXPECT_FALSE(
        replay.Run({TKind::Fixed, 1000, 0}, [&](const TReplayChunk&) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace vx
