/*
 * Checks the simulator's packing by reading its output back. The first tests pin down the parts:
 * the pair layout, the scan list and sizes in the header, the clock rules and the datagram. The
 * later ones fill a header with MakeAdcPrm, size it with SetFrame or SetRecord, and only then pack
 * synthetic codes into a frame, a file or a TSimRecord. Unpack reads these back, and each value
 * must match the one the source gave for that place.
 */
#include "sim/Packer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "core/samples/Unpack.h"
#include "sim/SimRecord.h"

namespace vx {
namespace {

// The unit's pair layout, read back the way the unpacking reads it.
void Unpair(const std::uint8_t* b, unsigned& x, unsigned& y) {
    // The middle byte is shared: its low half holds the top bits of x, its high half those of y.
    // The codes 0x123 and 0xFFF travel as 23 F1 FF.
    x = b[0] + 256u * (b[1] & 15u);
    y = 256u * (b[1] >> 4) + b[2];
}

TEST(PackPairs, IsTheInverseOfTheUnpackingFormula) {
    std::vector<std::uint16_t> codes;
    for (unsigned x = 0; x < 4096; ++x) {
        codes.push_back(static_cast<std::uint16_t>(x));
        // The product wraps at 32 bits and the shift keeps its top 12, so the second code stays
        // below 4096 but jumps about while x counts up: x = 1 gives 2531.
        codes.push_back(static_cast<std::uint16_t>((x * 2654435761u) >> 20));
    }
    std::vector<std::uint8_t> bytes(codes.size() / 2 * 3);
    PackPairs(codes.data(), codes.size(), bytes.data());
    for (std::size_t j = 0; j < codes.size() / 2; ++j) {
        unsigned x, y;
        Unpair(&bytes[3 * j], x, y);
        ASSERT_EQ(x, codes[2 * j]);
        ASSERT_EQ(y, codes[2 * j + 1]);
    }
    // Only the low 12 bits of a code are sent.
    const std::uint16_t wide[2] = {0xF123, 0xFFFF};
    std::uint8_t b[3];
    PackPairs(wide, 2, b);
    unsigned x, y;
    Unpair(b, x, y);
    EXPECT_EQ(x, 0x123u);
    EXPECT_EQ(y, 0xFFFu);
}

// The channels asked for, in any order, with the length and the content of the scan list they must
// lead to.
struct HeaderCase {
    std::vector<int> channels;
    int scanned;
    std::vector<std::uint8_t> scan;
};

class MakeAdcPrmScan : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MakeAdcPrmScan, ScansAsTheOscilloscopeDoes) {
    const HeaderCase& hc = GetParam();
    const TAdcPrm h = MakeAdcPrm(hc.channels, 100000);
    EXPECT_EQ(h.ChannelsOn, hc.channels.size());
    EXPECT_EQ(h.ScanCount, hc.scanned);
    // Only the entries listed in the case are compared, nothing beyond them.
    for (std::size_t i = 0; i < hc.scan.size(); ++i) EXPECT_EQ(h.ScanList[i], hc.scan[i]) << i;
    for (int c = 0; c < 8; ++c) {
        const bool on = std::find(hc.channels.begin(), hc.channels.end(), c) != hc.channels.end();
        EXPECT_EQ(h.ChannelOn[c], on ? 1 : 0) << c;
    }
    // 768 bytes are 256 pairs, or 512 codes, whatever the channels; only the sync part varies.
    EXPECT_EQ(h.PacketBytes, 768 + h.SyncBytes);
    EXPECT_GT(h.SyncBytes, 0);
}

// The list is in ascending order even when asked for as 6, 1. Five channels are filled up to six
// entries and seven to eight, here with channel 2 a second time, so ScanCount can exceed
// ChannelsOn.
INSTANTIATE_TEST_SUITE_P(
    Channels, MakeAdcPrmScan,
    ::testing::Values(HeaderCase{{2}, 1, {2}}, HeaderCase{{6, 1}, 2, {1, 6}},
                      HeaderCase{{0, 3, 5}, 3, {0, 3, 5}},
                      HeaderCase{{0, 1, 2, 3, 4}, 6, {0, 1, 2, 3, 4, 2}},
                      HeaderCase{{1, 2, 3, 4, 5, 6, 7}, 8, {1, 2, 3, 4, 5, 6, 7, 2}},
                      HeaderCase{{0, 1, 2, 3, 4, 5, 6, 7}, 8, {0, 1, 2, 3, 4, 5, 6, 7}}));

TEST(UnitClock, FollowsTheRegistrationsClockRules) {
    const TUnitClock fast = UnitClock(1, 1, 1000000);
    EXPECT_EQ(fast.Averaging, 1);
    EXPECT_EQ(fast.Rate, 1000000);
    const TUnitClock slow = UnitClock(1, 1, 100000);
    EXPECT_EQ(slow.Averaging, 10);
    EXPECT_EQ(slow.Rate, 100000);
    EXPECT_EQ(slow.SyncBytes % 2, 0);
    // 800 kHz on one channel: T = 180 ticks, S from 16 down to 12, divider 14.
    const TUnitClock t180 = UnitClock(1, 1, 800000);
    EXPECT_EQ(t180.SyncBytes, 12);
    // This is 18750 per second, which agrees with the packet: 512 codes at 800 kHz last 640
    // microseconds, and 12 sync bytes in that time make the same rate.
    EXPECT_EQ(t180.SyncRate, 281250.0 / 15);
    EXPECT_EQ(UnitClock(1, 1, 3500000).Rate, 3500000);  // 3 MHz and above stay as asked
    EXPECT_EQ(UnitClock(4, 4, 6000000).Rate, 6000000);  // with any channels a word holds
    EXPECT_EQ(UnitClock(8, 8, 3000000).Rate, 0);        // eight codes fit no word: refused
}

TEST(PackDatagram, CarriesTheSequenceNumberBeforeThePayload) {
    std::vector<std::uint8_t> payload(768 + 12);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    const auto d = PackDatagram(0x01020304u, payload);
    ASSERT_EQ(d.size(), 772u + 12);
    // The number goes out with its low byte first.
    EXPECT_EQ(d[0], 0x04);
    EXPECT_EQ(d[3], 0x01);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), d.begin() + 4));
    EXPECT_EQ(PackDatagram(kStopSequence, {})[2], 0xFF);
}

// ---- round trips through Unpack ----

std::uint16_t Code(int channel, int position, std::int64_t scan) {
    // Channel, position and scan all enter the code, so a mix-up of any of them shows. The
    // position also tells the two entries of a repeated channel apart. Channel 3 at position 1 of
    // scan 1 gives 97 + 1237 + 93 = 1427.
    return static_cast<std::uint16_t>((scan * 97 + position * 1237 + channel * 31) & 0xFFF);
}
std::uint8_t Sync(std::int64_t index) {
    // As 13 is odd, 256 successive indices give 256 different bytes, and a shift by less than that
    // is noticed.
    return static_cast<std::uint8_t>(index * 13 + 1);
}
const TPackSource kSource{Code, Sync};

// The first ChannelsOn entries of the scan list are the channels asked for, so index i is both the
// list position and the place given to Code; a filler entry at the end is never expected in the
// values. Gain and Offset have a ninth entry, index 8, for the sync signal.
void ExpectRoundTrip(const TSignalSource& src, const TUnpackPrm& prm) {
    TUnpackResult p;
    ASSERT_TRUE(Unpack(src, prm, p));
    const TAdcPrm& h = src.Header;
    for (int i = 0; i < h.ChannelsOn; ++i) {
        const int c = h.ScanList[i];
        ASSERT_EQ(p.Values[c].size(), static_cast<std::size_t>(p.Count));
        for (std::int64_t j = 0; j < p.Count; ++j) {
            // The source counts scans from the start of the stream, the result from its own first
            // value, so both offsets are added before asking for the expected code.
            const double want =
                Code(c, i, h.FirstSample + p.FirstDone + j) * h.Gain[c] + h.Offset[c];
            ASSERT_EQ(p.Values[c][j], want) << "channel " << c << " scan " << j;
        }
    }
    ASSERT_EQ(p.SyncValues.size(), static_cast<std::size_t>(p.SyncCount));
    for (std::int64_t j = 0; j < p.SyncCount; ++j)
        ASSERT_EQ(p.SyncValues[j], Sync(p.SyncFirst + j) * h.Gain[8] + h.Offset[8]);
}

class PackerRoundTrip : public ::testing::TestWithParam<std::vector<int>> {};

TEST_P(PackerRoundTrip, FrameInMemory) {
    TAdcPrm h = MakeAdcPrm(GetParam(), 250000);
    SetFrame(h, 1001, 4321);
    const auto frame = PackFrame(h, kSource);
    ASSERT_EQ(frame.size(), static_cast<std::size_t>(h.Packets) * h.PacketBytes);
    TSignalSource src = MemorySource(h, frame.data(), frame.size());
    TUnpackPrm p;
    // Starting at 3 instead of 0 makes the unpacking begin within the record.
    p.First = 3;
    p.End = h.Samples;
    p.Wanted.fill(1);
    ExpectRoundTrip(src, p);
    // The frame holds no packet more than its samples need.
    src.Place.MemorySize -= h.PacketBytes;
    // With one packet less in memory, the last samples asked for are out of reach, and Unpack must
    // report that.
    TUnpackResult r;
    EXPECT_FALSE(Unpack(src, p, r));
}

TEST_P(PackerRoundTrip, RecorderStream) {
    TAdcPrm h = MakeAdcPrm(GetParam(), 500000);
    SetRecord(h, 777, 25);
    // Samples are the whole scans of the packets written.
    const int n = h.ScanCount;
    // Packets count from the start of the stream. For one channel scan 777 lies in packet 1, so (1
    // + 25) * 512 - 777 = 12535 samples. The integer division drops a scan cut off by the last
    // packet.
    EXPECT_EQ(h.Samples, (PacketOfScan(n, 777) + 25) * 512 / n - 777);

    std::string path = ::testing::TempDir() + "vx_packer_XXXXXX";
    // The call writes the final name over the six X, so the string must be writable. Once
    // unlinked, the file lives only through its descriptor.
    const int fd = ::mkstemp(path.data());
    ASSERT_GE(fd, 0);
    ::unlink(path.c_str());
    // Neither even nor a multiple of 3, so a reader that ignored or rounded the offset would split
    // the pairs.
    const std::int64_t base = 263;
    ASSERT_TRUE(WriteRecorderStream(fd, base, h, kSource));
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), base + 25 * h.PacketBytes);
    TAdcPlace place;
    place.File = fd;
    place.FileOffset = base;
    TUnpackPrm p;
    p.First = 0;
    p.End = h.Samples;
    p.Wanted.fill(1);
    ExpectRoundTrip(OwnSource(h, place), p);
    ::close(fd);
}

// Scans of three or six codes do not divide 512, so some of them run across a packet boundary;
// those of one, two or eight fit evenly.
INSTANTIATE_TEST_SUITE_P(Channels, PackerRoundTrip,
                         ::testing::Values(std::vector<int>{4}, std::vector<int>{0, 7},
                                           std::vector<int>{1, 2, 3},
                                           std::vector<int>{0, 2, 4, 6, 7},
                                           std::vector<int>{0, 1, 2, 3, 4, 5, 6},
                                           std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

// The record held by TSimRecord reads the same whether it lies in memory or in a file of a
// folder; in a folder it leaves no name behind, and a folder it cannot write in is refused
// with the folder in the reason.
TEST(SimRecordPlace, InMemoryAndInAFolderReadAlikeAndTheFolderKeepsNoName) {
    TAdcPrm h = MakeAdcPrm(std::vector<int>{0, 3, 5}, 500000);
    SetRecord(h, 0, 40);
    std::string folder = ::testing::TempDir() + "vx_simrecord_XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    TUnpackPrm p;
    p.End = h.Samples;
    p.Wanted.fill(1);
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder ? "in a folder" : "in memory");
        TSimRecord r;
        // The place is chosen before Pack, which does the writing.
        if (inFolder) r.SetFolder(folder);
        std::string error;
        ASSERT_TRUE(r.Pack(h, kSource, error)) << error;
        ExpectRoundTrip(r.Source(), p);
        if (inFolder) {
            // On the folder's file system, with no name there.
            struct stat file {
            }, dir{};
            ASSERT_EQ(::fstat(r.Source().Place.File, &file), 0);
            ASSERT_EQ(::stat(folder.c_str(), &dir), 0);
            EXPECT_EQ(file.st_dev, dir.st_dev);
            // No links while the record is still readable proves the name is gone already, not
            // just removed at the end; the empty folder below is checked after both records are
            // destroyed.
            EXPECT_EQ(file.st_nlink, 0u);
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              0);
    ::rmdir(folder.c_str());

    TSimRecord missing;
    missing.SetFolder(folder + "/absent");
    std::string error;
    // An unusable folder has to fail the packing, not fall back to memory unnoticed.
    EXPECT_FALSE(missing.Pack(h, kSource, error));
    EXPECT_FALSE(missing.Ok());
    EXPECT_NE(error.find(folder + "/absent"), std::string::npos) << error;
}

// What the unit sends after a start: each datagram is its sequence number and the payload
// of that stream packet.
TEST(PackPayload, DatagramsOfAStreamJoinIntoTheFrameBuffer) {
    TAdcPrm h = MakeAdcPrm(std::vector<int>{0, 1, 2}, 500000);
    // Starting at scan 0 makes stream packet k also packet k of the frame.
    SetFrame(h, 0, 600);
    const auto frame = PackFrame(h, kSource);
    for (int k = 0; k < h.Packets; ++k) {
        std::vector<std::uint8_t> payload(h.PacketBytes);
        PackPayload(h, kSource, k, payload.data());
        const auto d = PackDatagram(static_cast<std::uint32_t>(k), payload);
        ASSERT_EQ(d.size(), 772u + h.SyncBytes);
        // The first byte is only the low part of the number, enough here as 600 scans of three
        // codes fill just four packets.
        EXPECT_EQ(d[0], k);
        EXPECT_TRUE(std::equal(d.begin() + 4, d.end(), frame.begin() + k * h.PacketBytes));
    }
}

}  // namespace
}  // namespace vx
