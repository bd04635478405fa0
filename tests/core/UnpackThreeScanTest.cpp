// One channel of a scan of three as codes: whatever sample of a pair the range starts on and
// wherever it ends, every code is the one the scans hold at that position, and nothing is
// written past the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/samples/Unpack.h"

namespace vx {
namespace {

TEST(UnpackThreeScan, OneChannelsCodesAtEveryStartAndEnd) {
    constexpr int kSync = 6;
    constexpr std::int64_t kSamples = 2000;
    // Any bytes are packed samples: random ones leave no code like its neighbours.
    std::mt19937 gen(5);
    std::vector<std::uint8_t> packets(static_cast<std::size_t>(16 * (768 + kSync)));
    for (auto& b : packets) b = static_cast<std::uint8_t>(gen());
    // The record starts at three places of the stream, so the scans meet the packets' ends
    // and the pairs' halves in every way.
    for (const std::int64_t firstSample : {0, 1, 2}) {
        SCOPED_TRACE(firstSample);
        TAdcPrm h;
        h.ChannelsOn = 3;
        h.ScanCount = 3;
        h.ScanList = {0, 2, 7};
        for (int ch : {0, 2, 7}) h.ChannelOn[static_cast<std::size_t>(ch)] = 1;
        h.Rate = 100000;
        h.SyncBytes = kSync;
        h.PacketBytes = 768 + kSync;
        h.FirstSample = firstSample;
        h.Samples = kSamples;
        const TSignalSource src = MemorySource(h, packets.data(), packets.size());
        std::vector<std::uint16_t> scans(static_cast<std::size_t>(3 * kSamples));
        std::int64_t count = 0;
        ASSERT_TRUE(UnpackScans(src, 0, kSamples, scans.data(), count));
        ASSERT_EQ(count, kSamples);
        // Starts over four steps of four samples, lengths from one to past a packet.
        for (std::int64_t first = 0; first < 16; ++first)
            for (const std::int64_t length :
                 {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 16, 17, 170, 171, 172, 341, 342, 1000, 1983}) {
                const std::int64_t end = std::min(kSamples, first + length);
                for (int i = 0; i < 3; ++i) {
                    const int ch = h.ScanList[static_cast<std::size_t>(i)];
                    TUnpackPrm prm;
                    prm.First = first;
                    prm.End = end;
                    prm.Wanted[static_cast<std::size_t>(ch)] = 1;
                    prm.AsCodes = 1;
                    std::vector<std::uint16_t> codes(static_cast<std::size_t>(end - first) + 1,
                                                     0xFFFF);
                    prm.CodeBuffers[static_cast<std::size_t>(ch)] = codes.data();
                    TUnpackResult res;
                    ASSERT_TRUE(Unpack(src, prm, res));
                    for (std::int64_t k = first; k < end; ++k)
                        ASSERT_EQ(codes[static_cast<std::size_t>(k - first)],
                                  scans[static_cast<std::size_t>(3 * k + i)])
                            << "first " << first << " end " << end << " position " << i
                            << " sample " << k;
                    ASSERT_EQ(codes.back(), 0xFFFF)
                        << "written past the range: first " << first << " end " << end;
                }
            }
    }
}

// Two channels of the three in one request (each its own decoding of its position): both get
// the scans' codes at every start and end, nothing past the range.
TEST(UnpackThreeScan, TwoChannelsCodesAtEveryStartAndEnd) {
    constexpr int kSync = 6;
    constexpr std::int64_t kSamples = 2000;
    std::mt19937 gen(7);
    std::vector<std::uint8_t> packets(static_cast<std::size_t>(16 * (768 + kSync)));
    for (auto& b : packets) b = static_cast<std::uint8_t>(gen());
    for (const std::int64_t firstSample : {0, 1, 2}) {
        SCOPED_TRACE(firstSample);
        TAdcPrm h;
        h.ChannelsOn = 3;
        h.ScanCount = 3;
        h.ScanList = {0, 2, 7};
        for (int ch : {0, 2, 7}) h.ChannelOn[static_cast<std::size_t>(ch)] = 1;
        h.Rate = 100000;
        h.SyncBytes = kSync;
        h.PacketBytes = 768 + kSync;
        h.FirstSample = firstSample;
        h.Samples = kSamples;
        const TSignalSource src = MemorySource(h, packets.data(), packets.size());
        std::vector<std::uint16_t> scans(static_cast<std::size_t>(3 * kSamples));
        std::int64_t count = 0;
        ASSERT_TRUE(UnpackScans(src, 0, kSamples, scans.data(), count));
        ASSERT_EQ(count, kSamples);
        for (std::int64_t first = 0; first < 8; ++first)
            for (const std::int64_t length : {1, 2, 3, 5, 8, 9, 13, 17, 171, 342, 1000, 1983}) {
                const std::int64_t end = std::min(kSamples, first + length);
                for (const auto& [i, j] : {std::pair{0, 1}, std::pair{0, 2}, std::pair{1, 2}}) {
                    const int a = h.ScanList[static_cast<std::size_t>(i)];
                    const int b = h.ScanList[static_cast<std::size_t>(j)];
                    TUnpackPrm prm;
                    prm.First = first;
                    prm.End = end;
                    prm.Wanted[static_cast<std::size_t>(a)] = 1;
                    prm.Wanted[static_cast<std::size_t>(b)] = 1;
                    prm.AsCodes = 1;
                    const auto size = static_cast<std::size_t>(end - first) + 1;
                    std::vector<std::uint16_t> ca(size, 0xFFFF), cb(size, 0xFFFF);
                    prm.CodeBuffers[static_cast<std::size_t>(a)] = ca.data();
                    prm.CodeBuffers[static_cast<std::size_t>(b)] = cb.data();
                    TUnpackResult res;
                    ASSERT_TRUE(Unpack(src, prm, res));
                    for (std::int64_t k = first; k < end; ++k) {
                        const auto at = static_cast<std::size_t>(k - first);
                        ASSERT_EQ(ca[at], scans[static_cast<std::size_t>(3 * k + i)])
                            << "first " << first << " end " << end << " sample " << k;
                        ASSERT_EQ(cb[at], scans[static_cast<std::size_t>(3 * k + j)])
                            << "first " << first << " end " << end << " sample " << k;
                    }
                    ASSERT_EQ(ca.back(), 0xFFFF);
                    ASSERT_EQ(cb.back(), 0xFFFF);
                }
            }
    }
}

}  // namespace
}  // namespace vx
