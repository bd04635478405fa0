// Two signals open at once: a live registration's frame from the simulated unit and an
// older-generation recorder file beside it, as the oscilloscope and an analysis window
// hold them. Each is unpacked through its own source, in turn with the other, and keeps
// its own values, packing and sample times.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/samples/FilesVx3.h"
#include "core/samples/Unpack.h"
#include "tests/sim/RegFixture.h"

namespace vx {
namespace {

// Sample of the older file at scan j, position k: 16 bits, the low four zero, and bit 4
// clear, so that no pair carries a marker bit.
int OldSample(std::int64_t j, int k) {
    return static_cast<int>(((300 + 14 * j + 1000 * k) % 4096) & ~1) << 4;
}

// Converter 1 (position 0) gives +code + 0.25, converter 2 (position 1) -(code + 0.25).
double OldValue(std::int64_t j, int k) {
    const double code = OldSample(j, k) / 16.0 + 0.25;
    return k == 0 ? code : -code;
}

// An older recorder file of two channels (3 and 6): header B, then the stream, three
// bytes per sample pair, each pair's low bits in the middle byte of the next group.
class OldRecorderFile {
public:
    explicit OldRecorderFile(std::int64_t scans) {
        B.Channels = 2;
        B.ChannelOn[3] = B.ChannelOn[6] = 1;
        B.ScanList = {3, 6, 0, 0, 0, 0, 0, 0};
        B.Rate = 5000;
        B.PreTrigger = 40;
        B.RecordLength = static_cast<std::uint32_t>(scans);
        for (int i = 0; i < 8; ++i) {
            B.G1[i] = 1.0 / 16;
            B.O1[i] = 0.25;
            B.G2[i] = -1.0 / 16;
            B.O2[i] = -0.25;
        }
        std::vector<std::uint8_t> stream(3 * static_cast<std::size_t>(scans) + 3);
        for (std::int64_t p = 0; p < scans; ++p) {
            const int s1 = OldSample(p, 0), s2 = OldSample(p, 1);
            stream[3 * p] = static_cast<std::uint8_t>(s1 >> 8);
            stream[3 * p + 2] = static_cast<std::uint8_t>(s2 >> 8);
            stream[3 * p + 4] = static_cast<std::uint8_t>(((s1 >> 4) & 0x0F) | (s2 & 0xF0));
        }
        B.StreamBytes = static_cast<std::uint32_t>(stream.size());
        std::vector<std::uint8_t> file(kOldRecorderHeaderSize);
        EncodeOldRecorderHeader(B, file.data());
        file.insert(file.end(), stream.begin(), stream.end());
        path_ = ::testing::TempDir() + "vx_oldrecorder_XXXXXX";
        fd_ = ::mkstemp(path_.data());
        if (fd_ >= 0 && ::write(fd_, file.data(), file.size()) != ssize_t(file.size())) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OldRecorderFile() {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }

    TOldRecorderHeader B;

private:
    std::string path_;
    int fd_ = -1;
};

class TwoSources : public test::RegistrationLink {};

TEST_F(TwoSources, EachUnpacksItsOwnSignalInTurnWithTheOther) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    osc.header = test::CodeHeader({0, 2, 5}, 1e5);
    osc.header.RecordLength = 4000;
    osc.header.PreTrigger = 100;
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    ASSERT_TRUE(osc.WaitEnd());
    ASSERT_EQ(reg_->Error(), 0);
    ASSERT_EQ(osc.frames.size(), 1u);
    const TRunningCopy& frame = osc.frames[0];
    const TSignalSource live = OwnSource(frame.Header, frame.Place);

    const OldRecorderFile old(1000);
    ASSERT_GE(old.fd(), 0);
    TAdcPlace place;
    place.File = old.fd();
    place.FileOffset = kOldRecorderHeaderSize;
    const TSignalSource older = OldRecorderSource(old.B, place);
    ASSERT_EQ(older.SignalOrigin, kOriginOlder);
    ASSERT_EQ(live.SignalOrigin, kOriginOwn);

    TUnpackPrm liveRequest;
    liveRequest.Wanted = {1, 0, 1, 0, 0, 1, 0, 0, 1};
    liveRequest.Times = 1;
    TUnpackPrm oldRequest;
    oldRequest.Wanted = {0, 0, 0, 1, 0, 0, 1, 0, 0};
    oldRequest.Times = 1;
    const double liveDt = SamplePeriod(frame.Header.Rate);
    const double oldDt = 1.0 / old.B.Rate;  // older files' times are not quantised

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        // One call of each in turn, the way two windows redraw.
        liveRequest.First = 1 + 700 * round;
        liveRequest.End = liveRequest.First + 650;
        oldRequest.First = 3 + 150 * round;  // odd starts: the older stream's pairs
        oldRequest.End = oldRequest.First + 121;
        TUnpackResult a, b, aMinMax, bMinMax;
        ASSERT_TRUE(Unpack(live, liveRequest, a));
        ASSERT_TRUE(Unpack(older, oldRequest, b));
        ASSERT_TRUE(UnpackMinMax(live, liveRequest, 650, aMinMax));
        ASSERT_TRUE(UnpackMinMax(older, oldRequest, 121, bMinMax));

        ASSERT_EQ(a.Count, 650);
        for (int ch : {0, 2, 5}) {
            ASSERT_EQ(a.Values[ch].size(), 650u);
            for (std::int64_t j = 0; j < a.Count; ++j)
                ASSERT_EQ(a.Values[ch][j],
                          DefaultStreamCode(ch, frame.Header.FirstSample + a.FirstDone + j))
                    << "live channel " << ch << " scan " << j;
            EXPECT_EQ(aMinMax.Values[ch][0],
                      *std::min_element(a.Values[ch].begin(), a.Values[ch].end()));
            EXPECT_EQ(aMinMax.Values[ch][1],
                      *std::max_element(a.Values[ch].begin(), a.Values[ch].end()));
        }
        ASSERT_EQ(a.SyncValues.size(), static_cast<std::size_t>(a.SyncCount));
        for (std::int64_t j = 0; j < a.SyncCount; ++j)
            ASSERT_EQ(a.SyncValues[j], DefaultStreamSync(a.SyncFirst + j)) << j;
        EXPECT_EQ(a.Time[0], static_cast<double>(liveRequest.First - 100) * liveDt);
        EXPECT_EQ(aMinMax.Time[0], static_cast<double>(liveRequest.First + 650 / 4 - 100) * liveDt);

        ASSERT_EQ(b.Count, 121);
        for (int k = 0; k < 2; ++k) {
            const int ch = old.B.ScanList[k];
            ASSERT_EQ(b.Values[ch].size(), 121u);
            for (std::int64_t j = 0; j < b.Count; ++j)
                ASSERT_EQ(b.Values[ch][j], OldValue(oldRequest.First + j, k))
                    << "older channel " << ch << " scan " << j;
            EXPECT_EQ(bMinMax.Values[ch][0],
                      *std::min_element(b.Values[ch].begin(), b.Values[ch].end()));
            EXPECT_EQ(bMinMax.Values[ch][1],
                      *std::max_element(b.Values[ch].begin(), b.Values[ch].end()));
        }
        EXPECT_EQ(b.Time[0], static_cast<double>(oldRequest.First - 40) * oldDt);
        EXPECT_EQ(bMinMax.Time[0], static_cast<double>(oldRequest.First + 121 / 4 - 40) * oldDt);
    }
}

}  // namespace
}  // namespace vx
