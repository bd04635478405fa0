#include "core/samples/FilesVx3.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/samples/Unpack.h"
#include "platform/ByteRecord.h"

namespace vx {
namespace {

// ---- helpers ----

// Converter 1 gives +code + 0.25, converter 2 gives -(code + 0.25), so every value
// shows which converter's coefficients it went through.
template <typename H>
void SetTellTaleCoefs(H& h) {
    for (int i = 0; i < 8; ++i) {
        h.G1[i] = 1.0 / 16;
        h.O1[i] = 0.25;
        h.G2[i] = -1.0 / 16;
        h.O2[i] = -0.25;
    }
}
double Expected(int conv, int sample16) {
    const double code = sample16 / 16.0 + 0.25;
    return conv == 0 ? code : -code;
}

// Packs 16-bit samples into a recorder stream: H_A, X, H_B per pair, the low bits of
// each pair in the middle byte of the next group. bytesInPlaceOfLowBits[p] puts a
// byte (a synchronisation byte) there instead. With `trailer` one more group follows
// so that the last pair keeps its low bits.
std::vector<std::uint8_t> PackStream(const std::vector<int>& s,
                                     const std::map<std::int64_t, int>& bytesInPlaceOfLowBits = {},
                                     bool trailer = true) {
    const std::size_t pairs = (s.size() + 1) / 2;
    std::vector<std::uint8_t> out(3 * pairs + (trailer ? 3 : 0));
    for (std::size_t p = 0; p < pairs; ++p) {
        const int s1 = s[2 * p];
        const int s2 = 2 * p + 1 < s.size() ? s[2 * p + 1] : 0;
        out[3 * p] = static_cast<std::uint8_t>(s1 >> 8);
        out[3 * p + 2] = static_cast<std::uint8_t>(s2 >> 8);
        int low = ((s1 >> 4) & 0x0F) | (s2 & 0xF0);
        if (auto it = bytesInPlaceOfLowBits.find(static_cast<std::int64_t>(p));
            it != bytesInPlaceOfLowBits.end())
            low = it->second;
        if (3 * p + 4 < out.size()) out[3 * p + 4] = static_cast<std::uint8_t>(low);
    }
    return out;
}

std::vector<std::uint8_t> BigEndian(const std::vector<int>& v) {
    std::vector<std::uint8_t> out;
    for (int x : v) {
        out.push_back(static_cast<std::uint8_t>(x >> 8));
        out.push_back(static_cast<std::uint8_t>(x));
    }
    return out;
}

class OldFiles : public ::testing::Test {};

// A source, a request over it and what unpacking it gave. Unpack hands an older source
// to UnpackOld.
struct Job {
    TSignalSource src;
    TUnpackPrm prm;
    TUnpackResult res;
    bool Run() { return Unpack(src, prm, res); }
};

// An older frame signal of the values in memory.
Job FrameRequest(const TOldFrameHeader& a, const std::vector<std::uint8_t>& mem) {
    Job p;
    p.src = OldFrameSource(a, TAdcPlace{mem.data(), mem.size(), -1, 0});
    return p;
}

// A recorder signal: header B, its stream in memory, and a request over it.
struct Recorder {
    TOldRecorderHeader B;
    std::vector<std::uint8_t> stream;

    Recorder(int channels, std::size_t scans, const std::function<int(std::int64_t, int)>& sample,
             const std::map<std::int64_t, int>& t = {}, bool trailer = true) {
        B.Channels = static_cast<std::uint8_t>(channels);
        for (int i = 0; i < channels; ++i) {
            B.ChannelOn[i] = 1;
            B.ScanList[i] = static_cast<std::uint8_t>(i);
        }
        B.Rate = 1000;
        B.RecordLength = static_cast<std::uint32_t>(scans);
        SetTellTaleCoefs(B);
        std::vector<int> s;
        for (std::size_t j = 0; j < scans; ++j)
            for (int k = 0; k < channels; ++k) s.push_back(sample(static_cast<std::int64_t>(j), k));
        stream = PackStream(s, t, trailer);
        B.StreamBytes = static_cast<std::uint32_t>(stream.size());
    }

    Job Request(std::int64_t first, std::int64_t end) const {
        Job p;
        p.src = OldRecorderSource(B, TAdcPlace{stream.data(), stream.size(), -1, 0});
        p.prm.First = first;
        p.prm.End = end;
        for (int c = 0; c < B.Channels; ++c) p.prm.Wanted[c] = 1;
        return p;
    }
};

void ExpectEmpty(const Job& p) {
    for (const auto& v : p.res.Values) EXPECT_TRUE(v.empty());
    EXPECT_TRUE(p.res.SyncValues.empty());
    EXPECT_TRUE(p.res.SyncBytes.empty());
    EXPECT_TRUE(p.res.Time.empty());
    EXPECT_TRUE(p.res.SyncTime.empty());
}

// ---- header codecs and conversion ----

TEST_F(OldFiles, HeaderCodecsUseTheFixedOffsets) {
    TOldFrameHeader a;
    a.ChannelsUsed = 3;
    a.Stride = 4;
    a.ChannelOn = {1, 0, 1, 1, 0, 0, 0, 0};
    a.SyncRange = 0xFD;
    a.Rate = 25000;
    a.Alternate = 1;
    a.RecordLength = 0x01020304;
    a.PreTrigger = 0x0A0B0C0D;
    a.ScanList = {0, 2, 3, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        a.O1[i] = i + 0.5;
        a.O2[i] = -i - 0.5;
        a.G1[i] = 0.001 * (i + 1);
        a.G2[i] = -0.002 * (i + 1);
    }
    std::vector<std::uint8_t> ab(kOldFrameHeaderSize);
    EncodeOldFrameHeader(a, ab.data());
    EXPECT_EQ(ab[0], 3);
    EXPECT_EQ(ab[1], 4);
    EXPECT_EQ(ab[4], 1);
    EXPECT_EQ(ab[18], 0xFD);
    EXPECT_EQ(LoadF64(&ab[19]), 25000.0);
    EXPECT_EQ(ab[27], 1);
    EXPECT_EQ(LoadU32(&ab[28]), 0x01020304u);
    EXPECT_EQ(LoadU32(&ab[32]), 0x0A0B0C0Du);
    EXPECT_EQ(ab[52], 2);
    EXPECT_EQ(LoadF64(&ab[59 + 8]), a.O1[1]);
    EXPECT_EQ(LoadF64(&ab[123 + 16]), a.O2[2]);
    EXPECT_EQ(LoadF64(&ab[187 + 24]), a.G1[3]);
    EXPECT_EQ(LoadF64(&ab[251 + 56]), a.G2[7]);
    TOldFrameHeader a2;
    ASSERT_TRUE(DecodeOldFrameHeader(ab, a2));
    EXPECT_EQ(a2, a);
    EXPECT_FALSE(DecodeOldFrameHeader(std::span(ab).first(314), a2));

    TOldRecorderHeader b;
    b.Channels = 5;
    b.ChannelOn = {1, 1, 1, 1, 1, 0, 0, 0};
    b.SyncRange = 2;
    b.Rate = 50000;
    b.PreTrigger = 77;
    b.Markers = (9 << 2) | 2;
    b.MarkerPeriod = 40;
    b.ScanList = {0, 1, 2, 3, 4, 0, 0, 0};
    b.O1 = a.O1;
    b.O2 = a.O2;
    b.G1 = a.G1;
    b.G2 = a.G2;
    b.StreamBytes = 123456;
    b.RecordLength = 16460;
    std::vector<std::uint8_t> bb(kOldRecorderHeaderSize);
    EncodeOldRecorderHeader(b, bb.data());
    EXPECT_EQ(bb[0], 5);
    EXPECT_EQ(bb[5], 1);
    EXPECT_EQ(bb[17], 2);
    EXPECT_EQ(LoadF64(&bb[18]), 50000.0);
    EXPECT_EQ(LoadU32(&bb[28]), 77u);
    EXPECT_EQ(bb[55], (9 << 2) | 2);
    EXPECT_EQ(bb[56], 40);
    EXPECT_EQ(bb[61], 4);
    EXPECT_EQ(LoadF64(&bb[65 + 8]), b.O1[1]);
    EXPECT_EQ(LoadF64(&bb[129 + 8]), b.O2[1]);
    EXPECT_EQ(LoadF64(&bb[193 + 8]), b.G1[1]);
    EXPECT_EQ(LoadF64(&bb[257 + 8]), b.G2[1]);
    EXPECT_EQ(LoadU32(&bb[321]), 123456u);
    EXPECT_EQ(LoadU32(&bb[325]), 16460u);
    TOldRecorderHeader b2;
    ASSERT_TRUE(DecodeOldRecorderHeader(bb, b2));
    EXPECT_EQ(b2, b);
    EXPECT_TRUE(b2.HasMarkerPairs());
    EXPECT_EQ(b2.MarkerPhase(), 9);
    EXPECT_FALSE(DecodeOldRecorderHeader(std::span(bb).first(328), b2));
}

TEST_F(OldFiles, ConvertedHeadersCarryTheFirstConvertersCoefficients) {
    TOldFrameHeader a;
    a.ChannelsUsed = 2;
    a.Stride = 2;
    a.ChannelOn = {1, 1, 0, 0, 0, 0, 0, 0};
    a.SyncRange = 0x0B;  // low 3 bits: 3
    a.Rate = 20000;
    a.RecordLength = 4096;
    a.PreTrigger = 100;
    a.ScanList = {0, 1, 0, 0, 0, 0, 0, 0};
    SetTellTaleCoefs(a);

    TAdcPrm expected;
    expected.ChannelsOn = 2;
    expected.ScanCount = 1;
    expected.ChannelOn = a.ChannelOn;
    expected.ScanList = a.ScanList;
    expected.Rate = expected.SyncRate = 20000;
    expected.RecordLength = 4096;
    expected.PreTrigger = 100;
    expected.SyncBytes = 512;
    expected.Samples = 4096;
    for (int i = 0; i < 8; ++i) {
        expected.Gain[i] = a.G1[i];
        expected.Offset[i] = a.O1[i];
    }
    expected.Gain[8] = 0.000606245024902151 * 256;
    expected.Offset[8] = -18.9680893211496;

    TAdcPrm prm;
    prm.Packets = 99;  // every field not set by the conversion is zero afterwards
    ConvertOldHeaderA(a, prm);
    EXPECT_EQ(prm, expected);

    TOldRecorderHeader b;
    b.Channels = 2;
    b.ChannelOn = a.ChannelOn;
    b.ScanList = a.ScanList;
    b.SyncRange = 7;
    b.Rate = 20000;
    b.PreTrigger = 100;
    b.RecordLength = 4096;
    SetTellTaleCoefs(b);
    expected.Recorder = 1;
    expected.Gain[8] = 1.69984906031676e-05 * 256;
    expected.Offset[8] = -0.53577075081339;
    ConvertOldHeaderB(b, prm);
    EXPECT_EQ(prm, expected);
}

// ---- recorder streams ----

// Sample of scan j, position k: a 12-bit code whose low bits vary. The codes are even:
// without marker pairs bit 4 of a pair's second sample is the marker bit.
int Code3(std::int64_t j, int k) {
    return static_cast<int>((100 * j + 10 * k + 6) << 4);
}

class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes) {
        char name[] = "/tmp/vx_oldstream_XXXXXX";
        fd_ = ::mkstemp(name);
        ::unlink(name);
        if (fd_ >= 0 && ::write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Three channels, odd first scan: the scan's first sample is the second of a pair,
// so reading starts one scan earlier (byte 18 for scan 4) and its samples are
// dropped. Read from memory and from a file at a base offset, the result is the same.
TEST_F(OldFiles, RecorderOddStartReadsFromThePairBefore) {
    const Recorder rec(3, 12, Code3);
    std::vector<std::uint8_t> file(11 + rec.stream.size(), 0xEE);  // 11 bytes before the stream
    std::copy(rec.stream.begin(), rec.stream.end(), file.begin() + 11);
    const TempFile tmp(file);
    ASSERT_GE(tmp.fd(), 0);

    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        Job p = rec.Request(5, 9);
        if (fromFile) p.src.Place = TAdcPlace{nullptr, 0, tmp.fd(), 11};
        ASSERT_TRUE(p.Run());
        EXPECT_EQ(p.res.FirstDone, 5);
        EXPECT_EQ(p.res.Count, 4);
        EXPECT_EQ(p.res.SyncFirst, 5);
        EXPECT_EQ(p.res.SyncCount, 4);
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(p.res.Values[k].size(), 4u);
            for (int i = 0; i < 4; ++i) {
                const std::int64_t j = 5 + i;
                const int conv = static_cast<int>((3 * j + k) % 2);  // sample's place in its pair
                EXPECT_EQ(p.res.Values[k][i], Expected(conv, Code3(j, k)))
                    << "scan " << j << " pos " << k;
            }
        }
    }
}

// A stream that ends right after the last pair: that pair's low bits would come from
// the following group, which is not there, so they read as zero.
TEST_F(OldFiles, RecorderEndOfStreamLosesOnlyTheLastLowBits) {
    const Recorder rec(3, 12, Code3, {}, /*trailer=*/false);
    Job p = rec.Request(10, 12);
    ASSERT_TRUE(p.Run());
    // Scan 10: samples 30..32, scan 11: 33..35; the last pair is (34, 35).
    EXPECT_EQ(p.res.Values[0][0], Expected(0, Code3(10, 0)));
    EXPECT_EQ(p.res.Values[0][1], Expected(1, Code3(11, 0)));
    EXPECT_EQ(p.res.Values[1][1], Expected(0, Code3(11, 1) & 0xFF00));
    EXPECT_EQ(p.res.Values[2][1], Expected(1, Code3(11, 2) & 0xFF00));
}

TEST_F(OldFiles, RecorderSensorLineAndInversionApplyPerChannel) {
    Recorder rec(2, 4,
                 [](std::int64_t j, int k) { return static_cast<int>((40 * j + k + 1) << 4); });
    rec.B.ScanList = {3, 6, 0, 0, 0, 0, 0, 0};  // positions carry channels 3 and 6
    Job p = rec.Request(0, 4);
    p.prm.Wanted = {};
    p.prm.Wanted[3] = p.prm.Wanted[6] = 1;
    p.prm.Slope[3] = 2;
    p.prm.SensorOffset[3] = 1;
    p.prm.Slope[6] = 2;
    p.prm.SensorOffset[6] = 1;
    p.prm.Inverse[6] = 1;
    ASSERT_TRUE(p.Run());
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(p.res.Values[3][j], 2 * Expected(0, (40 * j + 1) << 4) + 1);
        EXPECT_EQ(p.res.Values[6][j], -(2 * Expected(1, (40 * j + 2) << 4) + 1));
    }
    EXPECT_TRUE(p.res.Values[0].empty());
}

// Marker pairs: every 4th pair (phase 0: pairs 3, 7, 11) carries a synchronisation
// byte instead of low bits. Its samples are the high bytes alone, replaced by the
// position's previous value of the same converter when within 512.
TEST_F(OldFiles, RecorderMarkerPairsCarrySyncBytesAndSteadyValues) {
    // Two channels: one pair per scan. Channel 0 drifts slowly, channel 1 jumps at scan 3.
    auto sample = [](std::int64_t j, int k) {
        if (k == 0) return static_cast<int>((1000 + j) << 4);
        return j == 3 ? (3000 << 4) : static_cast<int>((100 + j) << 4);
    };
    Recorder rec(2, 14, sample, {{3, 0x5A}, {7, 0xA5}, {11, 0x3C}});
    rec.B.Markers = 2;  // marker pairs, phase 0
    rec.B.MarkerPeriod = 4;
    rec.B.SyncRange = 4;

    std::vector<std::uint8_t> caller(10, 0xFF);
    Job p = rec.Request(0, 10);
    p.prm.Wanted[8] = 1;
    p.prm.SyncAsBytes = 1;
    p.prm.SyncBuffer = caller.data();
    ASSERT_TRUE(p.Run());
    EXPECT_TRUE(p.res.SyncBytes.empty());  // the caller's buffer was used
    // Scans 8 and 9 come after the last marker pair in the range and keep its byte.
    const std::vector<std::uint8_t> sync = {0x5A, 0x5A, 0x5A, 0x5A, 0xA5,
                                            0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    EXPECT_EQ(caller, sync);
    // Scan 3, channel 0: the high byte alone is 160 below scan 2's value: repeated.
    EXPECT_EQ(p.res.Values[0][3], Expected(0, 1002 << 4));
    // Scan 3, channel 1: far from scan 2's value, so its high byte stands.
    EXPECT_EQ(p.res.Values[1][3], Expected(1, (3000 << 4) & 0xFF00));
    // Scan 7: both close to their predecessors.
    EXPECT_EQ(p.res.Values[0][7], Expected(0, 1006 << 4));
    EXPECT_EQ(p.res.Values[1][7], Expected(1, 106 << 4));
    // Ordinary pairs keep their low bits.
    EXPECT_EQ(p.res.Values[0][4], Expected(0, 1004 << 4));
    EXPECT_EQ(p.res.Values[1][5], Expected(1, 105 << 4));

    // As values, through the older unit's synchronisation table (code 4).
    p = rec.Request(0, 10);
    p.prm.Wanted[8] = 1;
    p.prm.Times = 1;
    ASSERT_TRUE(p.Run());
    ASSERT_EQ(p.res.SyncValues.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(p.res.SyncValues[i],
                         sync[i] * 0.00020419910855279 * 256 - 6.39140966174298);
    EXPECT_EQ(p.res.SyncTime, p.res.Time);
}

// The marker countdown follows the stream's pair numbering, whatever the first scan.
TEST_F(OldFiles, RecorderMarkerPhaseIsCountedFromTheStreamStart) {
    auto sample = [](std::int64_t j, int k) { return static_cast<int>((500 + 8 * j + k) << 4); };
    const Recorder base(2, 24, sample, {{5, 1}, {9, 2}, {13, 3}, {17, 4}, {21, 5}});
    Recorder rec = base;
    rec.B.Markers = (2 << 2) | 2;  // phase 2
    rec.B.MarkerPeriod = 4;

    // Starting at or after the phase: marker pairs 5, 9, 13, ...
    Job p = rec.Request(6, 16);
    p.prm.Wanted[8] = 1;
    p.prm.SyncAsBytes = 1;
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.res.SyncBytes, (TSyncBytes{2, 2, 2, 2, 3, 3, 3, 3, 3, 3}));

    // Starting before the phase: the remainder is negative and the first countdown
    // longer than the period (4 - (0 - 2) % 4 = 6), so pair 5 is the first marker.
    p = rec.Request(0, 12);
    p.prm.Wanted[8] = 1;
    p.prm.SyncAsBytes = 1;
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.res.SyncBytes, (TSyncBytes{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
    EXPECT_EQ(p.res.Values[0][1], Expected(0, sample(1, 0)));  // pair 1 is an ordinary pair

    // No marker pair in the range: the synchronisation bytes stay zero.
    p = rec.Request(0, 4);
    p.prm.Wanted[8] = 1;
    p.prm.SyncAsBytes = 1;
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.res.SyncBytes, (TSyncBytes(4, 0)));

    // The same bytes as runs of equal bytes, after the runs already there, none written.
    std::vector<TSyncRun> runs = {{9, 2}};
    p = rec.Request(0, 12);
    p.prm.Wanted[8] = 1;
    p.prm.SyncAsBytes = 1;
    p.prm.SyncRuns = &runs;
    ASSERT_TRUE(p.Run());
    EXPECT_TRUE(p.res.SyncBytes.empty());
    EXPECT_EQ(runs, (std::vector<TSyncRun>{{9, 2}, {1, 6}, {2, 6}}));
}

// Without marker pairs bit 4 of each pair's second sample is a marker bit. A scan's
// synchronisation byte is 255 when at least M = max(1, Round(cnt / 4)) of its pairs
// are marked.
TEST_F(OldFiles, RecorderMarkerBitsGiveScanSyncBytes) {
    struct Case {
        int channels;
        std::set<std::int64_t> markedPairs;
        TValues sync;  // as values: 0 or 1
    };
    const Case cases[] = {
        // 4 channels, 2 pairs per scan, M = 1: one marked pair suffices.
        {4, {1, 6}, {1, 0, 0, 1, 0, 0}},
        // 1 channel: a pair spans two scans and its one bit counts for both.
        {1, {1, 4}, {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0}},
        // 6 channels, 3 pairs per scan, M = Round(1.5) = 2.
        {6, {0, 3, 4, 8}, {0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        const std::int64_t scans = static_cast<std::int64_t>(c.sync.size());
        // Even codes only, so bit 4 is set exactly where a pair is marked.
        auto sample = [&](std::int64_t j, int k) {
            const std::int64_t s = j * c.channels + k;
            const int v = static_cast<int>((200 + 2 * s) << 4);
            return (s % 2 == 1 && c.markedPairs.count(s / 2)) ? v | 0x10 : v;
        };
        const Recorder rec(c.channels, static_cast<std::size_t>(scans), sample);
        Job p = rec.Request(0, scans);
        p.prm.Wanted[8] = 1;
        ASSERT_TRUE(p.Run());
        EXPECT_EQ(p.res.SyncValues, c.sync);
        // The second sample keeps only bits 5-15.
        for (std::int64_t s = 1; s < scans * c.channels; s += 2) {
            const std::int64_t j = s / c.channels;
            const int k = static_cast<int>(s % c.channels);
            EXPECT_EQ(p.res.Values[k][j], Expected(1, sample(j, k) & 0xFFE0)) << "sample " << s;
        }
    }
}

// As bytes, a clear majority of either state is flagged in bit 7.
TEST_F(OldFiles, RecorderMarkerBitBytesTakeTheMajorityFlag) {
    struct Case {
        std::set<std::int64_t> marked;  // scans (one pair each)
        std::uint8_t on, off;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6}, 127, 0},  // 70 % set: bit 7 cleared
        {{0, 5, 9}, 255, 128},            // 70 % clear: bit 7 set
        {{0, 2, 4, 6, 8}, 255, 0},        // no clear majority: as they are
    };
    for (const Case& c : cases) {
        auto sample = [&](std::int64_t j, int k) {
            const int v = (300 + 2 * static_cast<int>(j)) << 4;
            return k == 1 && c.marked.count(j) ? v | 0x10 : v;
        };
        const Recorder rec(2, 10, sample);
        Job p = rec.Request(0, 10);
        p.prm.Wanted[8] = 1;
        p.prm.SyncAsBytes = 1;
        ASSERT_TRUE(p.Run());
        ASSERT_EQ(p.res.SyncBytes.size(), 10u);
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ(p.res.SyncBytes[j], c.marked.count(j) ? c.on : c.off) << j;
    }
}

// ---- frames ----

TEST_F(OldFiles, FramesAreBigEndianWithConvertersByPosition) {
    // Stride 3: two channels used, a third value per scan not shown.
    TOldFrameHeader a;
    a.ChannelsUsed = 2;
    a.Stride = 3;
    a.ScanList = {5, 2, 0, 0, 0, 0, 0, 0};
    a.Rate = 10000;
    a.RecordLength = 6;
    a.PreTrigger = 2;
    SetTellTaleCoefs(a);
    std::vector<int> v;
    for (int j = 0; j < 6; ++j) v.insert(v.end(), {0x1230 + 0x100 * j, 0x0450 + 0x10 * j, 0xFFF0});
    const std::vector<std::uint8_t> mem = BigEndian(v);

    Job p = FrameRequest(a, mem);
    p.prm.First = 1;
    p.prm.End = 100;  // clamped to the record
    p.prm.Wanted[5] = p.prm.Wanted[2] = p.prm.Wanted[8] = 1;
    p.prm.Times = 1;
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.res.EndDone, 6);
    ASSERT_EQ(p.res.Count, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.res.Values[5][i], Expected(0, 0x1230 + 0x100 * (i + 1)));
        EXPECT_EQ(p.res.Values[2][i], Expected(1, 0x0450 + 0x10 * (i + 1)));
    }
    // Times from the trigger point at 1 / rate, no quantisation.
    ASSERT_EQ(p.res.Time.size(), 5u);
    EXPECT_DOUBLE_EQ(p.res.Time[0], -1e-4);
    EXPECT_NEAR(p.res.Time[4], 3e-4, 1e-15);
    // Frames carry no synchronisation data: zeros of the requested length.
    EXPECT_EQ(p.res.SyncValues, TValues(5, 0.0));
    EXPECT_EQ(p.res.SyncTime, p.res.Time);
}

// One channel sampled by both converters in turn: the running mean of neighbours,
// the first two values copied from the third and fourth.
TEST_F(OldFiles, AlternatingFramesGiveTheMeanOfNeighbours) {
    TOldFrameHeader a;
    a.ChannelsUsed = 1;
    a.Stride = 1;
    a.Alternate = 1;
    a.RecordLength = 10;
    SetTellTaleCoefs(a);
    for (int i = 0; i < 8; ++i) a.G2[i] = 1.0 / 16;  // second converter reads 0.5 lower
    std::vector<int> v;
    for (int j = 0; j < 10; ++j) v.push_back((50 + 3 * j * j) << 4);
    const std::vector<std::uint8_t> mem = BigEndian(v);
    auto conv = [&](int j) { return v[j] / 16.0 + (j % 2 == 0 ? 0.25 : -0.25); };

    for (int first : {0, 3}) {
        SCOPED_TRACE(first);
        Job p = FrameRequest(a, mem);
        p.prm.First = first;
        p.prm.End = 10;
        p.prm.Wanted[0] = 1;
        ASSERT_TRUE(p.Run());
        const auto& o = p.res.Values[0];
        ASSERT_EQ(o.size(), static_cast<std::size_t>(10 - first));
        for (int j = first + 2; j < 10; ++j) EXPECT_EQ(o[j - first], (conv(j - 1) + conv(j)) / 2);
        EXPECT_EQ(o[0], o[2]);
        EXPECT_EQ(o[1], o[3]);
    }

    // Shorter than four values: no copy, the first value stands alone.
    Job p = FrameRequest(a, mem);
    p.prm.First = 8;
    p.prm.End = 10;
    p.prm.Wanted[0] = 1;
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.res.Values[0], (TValues{conv(8), (conv(8) + conv(9)) / 2}));
}

// ---- damaged headers ----

TEST_F(OldFiles, EmptyRangeIsRefused) {
    const Recorder rec(2, 8, Code3);
    for (auto [first, end] :
         {std::pair<std::int64_t, std::int64_t>{5, 5}, {6, 2}, {8, 20}, {-5, 0}}) {
        Job p = rec.Request(first, end);
        EXPECT_FALSE(p.Run());
        ExpectEmpty(p);
    }
}

TEST_F(OldFiles, DamagedHeadersAreRefused) {
    struct Case {
        const char* what;
        bool recorder;
        std::function<void(Recorder&, TOldFrameHeader&, Job&)> damage;
    };
    using R = Recorder;
    using A = TOldFrameHeader;
    using P = Job;
    const Case cases[] = {
        {"no channels", true, [](R&, A&, P& p) { p.src.Header.ChannelsOn = 0; }},
        {"nine channels", true, [](R&, A&, P& p) { p.src.Header.ChannelsOn = 9; }},
        {"scan entry 8", true, [](R&, A&, P& p) { p.src.Header.ScanList[1] = 8; }},
        {"scan entry 255", false, [](R&, A&, P& p) { p.src.Header.ScanList[0] = 255; }},
        {"stream of no channels", true, [](R& r, A&, P&) { r.B.Channels = 0; }},
        {"stream of nine channels", true, [](R& r, A&, P&) { r.B.Channels = 9; }},
        {"more channels than the stream", true, [](R& r, A&, P&) { r.B.Channels = 2; }},
        {"marker period 0", true, [](R& r, A&, P&) { r.B.Markers = 2, r.B.MarkerPeriod = 0; }},
        {"stream shorter than the record", true, [](R& r, A&, P&) { r.B.StreamBytes = 20; }},
        {"stream longer than the data", true,
         [](R& r, A&, P& p) {
             r.B.StreamBytes = 0xFFFFFFFF;
             p.src.Header.Samples = 1000;
             p.prm.End = 1000;
         }},
        {"counts beyond 32 bits", true,
         [](R& r, A&, P& p) {
             r.B.StreamBytes = 0xFFFFFFFF;
             p.src.Header.Samples = 0xFFFFFFFF;
             p.prm.End = 0xFFFFFFFF;
         }},
        {"start beyond the stream", true,
         [](R&, A&, P& p) { p.src.Header.Samples = 1000, p.prm.First = 900, p.prm.End = 1000; }},
        {"no source", true, [](R&, A&, P& p) { p.src.Place = {}; }},
        {"rate 0 with times", true, [](R&, A&, P& p) { p.src.Header.Rate = 0, p.prm.Times = 1; }},
        {"rate NaN with times", false,
         [](R&, A&, P& p) { p.src.Header.Rate = NAN, p.prm.Times = 1; }},
        {"frames without memory", false, [](R&, A&, P& p) { p.src.Place.Memory = nullptr; }},
        {"stride 0", false, [](R&, A& a, P&) { a.Stride = 0; }},
        {"stride below the channels", false, [](R&, A& a, P&) { a.Stride = 2; }},
        {"frames beyond the memory", false,
         [](R&, A&, P& p) { p.src.Header.Samples = 9, p.prm.End = 9; }},
        {"alternating frames beyond the memory", false,
         [](R&, A& a, P& p) { a.Alternate = 1, p.src.Header.Samples = 25, p.prm.End = 25; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good recorder of three channels and eight scans, and good frames alike.
        Recorder rec(3, 8, Code3);
        TOldFrameHeader a;
        a.ChannelsUsed = 3;
        a.Stride = 3;
        a.ScanList = {0, 1, 2, 0, 0, 0, 0, 0};
        a.Rate = 1000;
        a.RecordLength = 8;
        SetTellTaleCoefs(a);
        const std::vector<std::uint8_t> frames = BigEndian(std::vector<int>(24, 0x7FF0));

        Job p = rec.Request(0, 8);
        if (!c.recorder) p.src = FrameRequest(a, frames).src;
        p.prm.Wanted[8] = 1;
        {
            // The untouched request succeeds.
            Job good = p;
            ASSERT_TRUE(good.Run());
        }
        c.damage(rec, a, p);
        p.src.OldRecorderHeader = rec.B;
        p.src.OldFrameHeader = a;
        EXPECT_FALSE(p.Run());
        ExpectEmpty(p);
    }
}

}  // namespace
}  // namespace vx
