/*
 * Builds frames files byte by byte and checks that frames can be shown in whatever order they are
 * asked for. The fixture appends frames to a buffer and records their ends in the state, then Open
 * writes the buffer to disk and hands the descriptor to the state that ShowFrame reads from.
 * Changes to the bytes therefore have to come before Open. Damaged, older and empty frames are
 * covered too, and a separate test checks what a change of mode does to a running or single
 * registration.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "oscilloscope/datafile/EarlierBlocks.h"
#include "oscilloscope/signal/FrameBrowse.h"
#include "platform/ByteRecord.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

constexpr std::int64_t kDataOffset = 37;  // the frames follow other blocks of a file

// The fields have to agree with each other, because the extent of a frame is checked against its
// header. A packet is 772 bytes: 4 for synchronisation and 768 that carry 512 samples.
TAdcPrm FrameHeader(int packets) {
    TAdcPrm h;
    h.ChannelsOn = h.ScanCount = 1;
    h.ChannelOn[2] = 1;
    h.ScanList[0] = 2;
    h.Gain[2] = 0.005;  // a channel switched on has its calibration's gain
    h.Rate = 100000;
    h.SyncBytes = 4;
    h.PacketBytes = 768 + 4;
    h.Packets = packets;
    h.Samples = static_cast<std::uint32_t>(packets * 512);
    return h;
}

// A frames file: a prefix, then for each frame its header and its packets, every packet
// byte the frame's number.
struct FramesFile : ::testing::Test {
    TempDir dir;
    std::string path = dir / "TempData.tmp";
    std::string bytes = std::string(kDataOffset, '\x55');
    TOscState st;
    // -1 means no file is open, so the destructor has nothing to close.
    int fd = -1;

    ~FramesFile() override {
        if (fd >= 0) ::close(fd);
    }
    void AddFrame(const TAdcPrm& h) {
        const TAdcPrmBytes head = EncodeAdcPrm(h);
        bytes.append(head.begin(), head.end());
        // Widened to 64 bits before the multiplication, as frame ends are 64-bit.
        const std::uint64_t size = std::uint64_t{h.PacketBytes} * h.Packets;
        // The fill byte is taken before the frame's end is added, so the first frame is filled
        // with 1, the second with 2. Holds relies on this numbering.
        bytes.append(size, static_cast<char>(st.FrameEnds.size() + 1));
        AddFrameEnd(st.FrameEnds, size);
    }
    // Appends a frame in the older layout, whose header also stores the record's size in bytes.
    // RecordLength counts two-byte samples, so 400 bytes give 200. The end is worked out by hand
    // here because this header is longer than the current one.
    void AddOldFrame(std::uint32_t recordBytes, int number) {
        TOldFrameHeader old;
        old.ChannelsUsed = 1;
        old.ChannelOn[0] = 1;
        old.Rate = 50000;
        old.RecordLength = recordBytes / 2;
        std::vector<std::uint8_t> head(kOldFrameHeaderSize);
        EncodeOldFrameHeader(old, head.data());
        StoreU32(head.data() + kEarlierRecordBytesOffset, recordBytes);
        bytes.append(head.begin(), head.end());
        bytes.append(recordBytes, static_cast<char>(number));
        const std::uint64_t start = st.FrameEnds.empty() ? 0 : st.FrameEnds.back();
        st.FrameEnds.push_back(start + kOldFrameHeaderSize + recordBytes);
    }
    // Writes the buffer out and opens it for reading. A caller that opens a second time closes the
    // old descriptor first, as fd is overwritten.
    void Open() {
        TempDir::WriteBytes(path, bytes);
        fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        st.CurSignalMode = TSignalMode::Frames;
        st.AdcPrmFrame.Place.File = fd;
        st.AdcPrmFrame.Place.FileOffset = kDataOffset;
    }
    // Every packet byte of the frame shown.
    bool Holds(int number, std::size_t size) const {
        const TAdcPlace& p = st.AdcPrmFrame.Place;
        if (p.Memory == nullptr || p.MemorySize < size) return false;
        for (std::size_t i = 0; i < size; ++i)
            if (p.Memory[i] != number) return false;
        return true;
    }
    // Showing a frame, or failing to, must leave the descriptor and the data offset alone, since
    // the next frame is found through them.
    void ExpectPlaceKept() const {
        EXPECT_EQ(st.AdcPrmFrame.Place.File, fd);
        EXPECT_EQ(st.AdcPrmFrame.Place.FileOffset, kDataOffset);
    }
};

// Ends are relative to the data offset and include each frame's 263-byte header. Packets of 1544,
// 772 and 2316 bytes give ends of 1807, 2842 and 5421, so frame 3 starts at 2842.
TEST_F(FramesFile, FrameEndsCountHeadersAndFrameNStartsAtTheEndOfFrameNMinus2) {
    AddFrame(FrameHeader(2));
    AddFrame(FrameHeader(1));
    AddFrame(FrameHeader(3));
    const std::uint64_t s0 = 2 * 772, s1 = 772, s2 = 3 * 772;
    EXPECT_EQ(st.FrameEnds,
              (std::vector<std::uint64_t>{263 + s0, 526 + s0 + s1, 789 + s0 + s1 + s2}));
    EXPECT_EQ(FrameStart(st.FrameEnds, 1), 0u);
    EXPECT_EQ(FrameStart(st.FrameEnds, 3), st.FrameEnds[1]);
    Open();

    // Out of order on purpose: each frame must be found from the ends alone, not from where the
    // last read stopped.
    for (int n : {3, 1, 2}) {
        ASSERT_EQ(ShowFrame(st, n), TFrameShow::Shown) << n;
        EXPECT_EQ(st.AdcPrmFrame.Header, FrameHeader(n == 1 ? 2 : n == 2 ? 1 : 3));
        EXPECT_TRUE(Holds(n, st.AdcPrmFrame.Header.Packets * 772u)) << n;
        ExpectPlaceKept();
    }
    // The unpacking source sees the frame in memory.
    EXPECT_EQ(st.FrameSource().Place.Memory, st.AdcPrmFrame.Place.Memory);
    EXPECT_EQ(st.FrameSource().SignalOrigin, kOriginOwn);
}

// An ignored request keeps the frame already on show, down to the same memory pointer. Numbers
// start at 1, so 0 and -1 are refused like 3, which is past the last frame.
TEST_F(FramesFile, NoSuchFrameOrNotFramesChangesNothing) {
    AddFrame(FrameHeader(1));
    AddFrame(FrameHeader(1));
    Open();
    ASSERT_EQ(ShowFrame(st, 2), TFrameShow::Shown);
    const std::uint8_t* shown = st.AdcPrmFrame.Place.Memory;
    for (int n : {0, 3, -1}) EXPECT_EQ(ShowFrame(st, n), TFrameShow::Ignored) << n;
    st.CurSignalMode = TSignalMode::Osc;
    EXPECT_EQ(ShowFrame(st, 1), TFrameShow::Ignored);
    EXPECT_EQ(st.AdcPrmFrame.Place.Memory, shown);
    EXPECT_TRUE(Holds(2, 772));
}

// A header that does not describe its frame's bytes, or a file cut short, leaves the
// series empty, and the next frame still reads.
TEST_F(FramesFile, ABadFrameLeavesNothingToUnpackAndTheNextOneReads) {
    AddFrame(FrameHeader(1));
    AddFrame(FrameHeader(2));
    AddFrame(FrameHeader(1));
    AddFrame(FrameHeader(2));
    // Frame 2 claims a million packets; frame 3 claims a packet size the link never has.
    StoreU32(reinterpret_cast<std::uint8_t*>(bytes.data()) + kDataOffset + st.FrameEnds[0] +
                 adcprm::Packets,
             1000000);
    StoreU16(reinterpret_cast<std::uint8_t*>(bytes.data()) + kDataOffset + st.FrameEnds[1] +
                 adcprm::PacketBytes,
             1);
    // Frame 4's packets are cut short.
    bytes.resize(bytes.size() - 10);
    Open();

    struct Case {
        int n;
        TFrameShow result;
    };
    // Frame 1 is shown again between and after the failures to prove that a refused frame does not
    // spoil later reads.
    const Case cases[] = {{2, TFrameShow::ExtentMismatch},
                          {1, TFrameShow::Shown},
                          {3, TFrameShow::ExtentMismatch},
                          {4, TFrameShow::PacketsFailed},
                          {1, TFrameShow::Shown}};
    for (const Case& c : cases) {
        EXPECT_EQ(ShowFrame(st, c.n), c.result) << c.n;
        ExpectPlaceKept();
        if (c.result == TFrameShow::Shown) {
            EXPECT_TRUE(Holds(c.n, 772));
        } else {
            // After a failure neither memory nor header of the frame shown before may remain, or
            // old data would be unpacked as the new frame.
            EXPECT_EQ(st.AdcPrmFrame.Place.Memory, nullptr) << c.n;
            EXPECT_EQ(st.AdcPrmFrame.Header, TAdcPrm{}) << c.n;
        }
    }

    // A file cut inside a header.
    bytes.resize(kDataOffset + st.FrameEnds[2] + 100);
    ::close(fd);
    Open();
    EXPECT_EQ(ShowFrame(st, 4), TFrameShow::HeaderFailed);
    ExpectPlaceKept();
}

// With a 315-byte header the ends are 715, 1030 and 2345. Frame 2 has a header but no record,
// which is reported as empty rather than as a failure.
TEST_F(FramesFile, OlderFramesHaveTheirOwnHeaderAndStoredSize) {
    AddOldFrame(400, 1);
    AddOldFrame(0, 2);
    AddOldFrame(1000, 3);
    // The origin tells ShowFrame which header layout to read, so it is set before the first frame
    // is shown.
    st.FileOrigin = kOriginOlder;
    EXPECT_EQ(st.FrameEnds[0], 315u + 400);
    Open();
    ASSERT_EQ(ShowFrame(st, 3), TFrameShow::Shown);
    EXPECT_TRUE(Holds(3, 1000));
    EXPECT_EQ(st.AdcPrmFrame.Header.Rate, 50000);
    EXPECT_EQ(st.AdcPrmFrame.Header.RecordLength, 500);
    EXPECT_EQ(st.OldFrameHeader.RecordLength, 500u);
    EXPECT_TRUE(st.FrameSource().Older());
    EXPECT_EQ(st.FrameSource().Header.Samples, 500u);
    EXPECT_EQ(ShowFrame(st, 2), TFrameShow::Empty);
    EXPECT_EQ(st.AdcPrmFrame.Place.Memory, nullptr);
    ExpectPlaceKept();
}

TEST(MetMode, ModeButtonsRebuildAndSwitchAwayFromASingleShot) {
    struct Case {
        TSignalMode mode;
        bool run, single, updating;
        bool rebuilt, end, runAfter, singleAfter;
    };
    // Only a running or single registration is ended, and only when leaving for Frames or
    // Recorder; a single shot then becomes a continuous run. Choosing Osc keeps both flags as they
    // are. While the controls are being updated the mode is stored and nothing else happens.
    const Case cases[] = {
        {TSignalMode::Frames, false, false, false, true, false, false, false},
        {TSignalMode::Recorder, false, true, false, true, true, true, false},
        {TSignalMode::Frames, true, false, false, true, true, true, false},
        {TSignalMode::Osc, true, false, false, true, false, true, false},
        {TSignalMode::Osc, false, true, false, true, false, false, true},
        {TSignalMode::Recorder, false, false, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        TOscState st;
        st.UpdatingControls = c.updating;
        TOscControls controls;
        controls.Run = c.run;
        controls.RunSingle = c.single;
        bool rebuilt = false;
        // The callback notes success only if the new mode is already stored when it runs, so this
        // also checks the order of the two steps.
        const TMetModeResult r =
            ChangeMetMode(st, controls, c.mode, [&] { rebuilt = st.ModeMet == c.mode; });
        SCOPED_TRACE(testing::Message() << int(c.mode) << c.run << c.single << c.updating);
        EXPECT_EQ(st.ModeMet, c.mode);
        EXPECT_EQ(rebuilt, c.rebuilt);
        EXPECT_EQ(r.EndRegistration, c.end);
        EXPECT_EQ(controls.Run, c.runAfter);
        EXPECT_EQ(controls.RunSingle, c.singleAfter);
    }
}

}  // namespace
}  // namespace vx
