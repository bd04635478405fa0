#include <gtest/gtest.h>

#include "oscilloscope/datafile/SampleStretch.h"

namespace vx {
namespace {

TEST(SampleStretchTest, KeepsThePacketsOfEverySampleKept) {
    struct Case {
        const char* Name;
        std::uint64_t N;
        double From, To;
        std::uint64_t FirstSample;
        int Scanned;
        std::uint64_t First, Last, FirstPacket, LastPacket;
    };
    const Case cases[] = {
        // One channel: 512 samples a packet. Samples 512..1023 are packet 1 exactly.
        {"packet exactly", 4096, 0.125, 0.25, 0, 1, 512, 1024, 1, 1},
        // Three channels: 4.5 bytes a scan. The last scan kept, 1024, takes bytes 4608 to
        // 4612: packet 6. The byte just before its first (4607) is in packet 5, which
        // would leave the sample out.
        {"scan across a packet end", 2048, 0, 1025.0 / 2048, 0, 3, 0, 1025, 0, 6},
        // The header's first sample moves the packets with it.
        // Two channels, 3 bytes a scan: packets from byte 2100 (2) on; scans 1200..1699
        // take bytes 3600..5099: packets 4..6, that is 2..4 counted from there.
        {"first sample", 1000, 0.5, 1.0, 700, 2, 500, 1000, 2, 4},
        // Ties to even: 1000 x 0.0005 = 0.5 rounds to 0.
        {"rounding", 1000, 0.0005, 0.0015, 0, 1, 0, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto s = SampleStretch(c.N, c.From, c.To, c.FirstSample, c.Scanned);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->First, c.First);
        EXPECT_EQ(s->Last, c.Last);
        EXPECT_EQ(s->Count, c.Last - c.First);
        EXPECT_EQ(s->FirstPacket, c.FirstPacket);
        EXPECT_EQ(s->LastPacket, c.LastPacket);
    }
}

TEST(SampleStretchTest, EmptyStretchesAndLongRecords) {
    EXPECT_FALSE(SampleStretch(1000, 0.5, 0.5, 0, 1));
    EXPECT_FALSE(SampleStretch(1000, 0.6, 0.5, 0, 1));
    EXPECT_FALSE(SampleStretch(1000, 0.0001, 0.0004, 0, 1));  // both round to 0
    EXPECT_FALSE(SampleStretch(1000, 0, 1, 0, 0));
    // Clamped to the signal.
    EXPECT_EQ(SampleStretch(1000, -1, 2, 0, 1)->Count, 1000u);
    // Past 2^32 samples nothing wraps: 8 channels, the last of 6e9 scans.
    const std::uint64_t n = 6'000'000'000ULL;
    const auto s = SampleStretch(n, 0.5, 1, 0, 8);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Last, n);
    EXPECT_EQ(s->LastPacket, n * 12 / 768 - 1);
    EXPECT_EQ(s->FirstPacket, n / 2 * 12 / 768);
}

}  // namespace
}  // namespace vx
