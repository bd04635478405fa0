#include "core/samples/Unpack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace vx {
namespace {

// Codes that differ from sample to sample, so a sample taken from the wrong place (a
// neighbour, another position, a synchronisation byte) shows.
std::uint16_t CodeAt(int position, std::int64_t scan) {
    const auto h = static_cast<std::uint64_t>(scan) * 0x9E3779B97F4A7C15ull +
                   static_cast<std::uint64_t>(position + 1) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::uint16_t>((h >> 40) & 0xFFF);
}
// Three bytes in a row alike, as a channel resting for a while gives them.
std::uint8_t SyncAt(std::int64_t index) {
    return static_cast<std::uint8_t>(index / 3 * 29 + 7);
}

struct Config {
    int enabled;
    int n;
    std::array<std::uint8_t, 8> scan;
    int S;
};

// Header with calibration that is not a power of two, so any change of the arithmetic shows.
TAdcPrm Header(const Config& c, std::int64_t firstSample, std::uint32_t samples) {
    TAdcPrm h;
    h.ChannelsOn = static_cast<std::uint8_t>(c.enabled);
    h.ScanCount = static_cast<std::uint8_t>(c.n);
    h.ScanList = c.scan;
    for (int i = 0; i < c.enabled; ++i) h.ChannelOn[c.scan[i]] = 1;
    h.Rate = 100000.0 / 3;
    h.SyncRate = 281250.0 / 7;
    h.PreTrigger = 123;
    for (int ch = 0; ch < 9; ++ch) {
        h.Gain[ch] = -0.0048771 * (1 + 0.0137 * ch);
        h.Offset[ch] = 9.98731 + 0.3 * ch;
    }
    h.SyncBytes = static_cast<std::uint16_t>(c.S);
    h.PacketBytes = static_cast<std::uint16_t>(768 + c.S);
    h.FirstSample = firstSample;
    h.Samples = samples;
    return h;
}

// Payloads of stream packets [p0, p0 + packets): written here sample by sample from the
// layout of the stream, independently of any packer.
std::vector<std::uint8_t> Payloads(const TAdcPrm& h, std::int64_t p0, std::int64_t packets) {
    const int n = h.ScanCount, S = h.SyncBytes;
    const std::size_t P = 768 + S;
    std::vector<std::uint8_t> out(packets * P);
    for (std::int64_t p = 0; p < packets; ++p) {
        std::uint8_t* o = &out[p * P];
        for (int j = 0; j < 256; ++j) {
            const std::int64_t k = (p0 + p) * 512 + 2 * j;
            const unsigned x = CodeAt(static_cast<int>(k % n), k / n);
            const unsigned y = CodeAt(static_cast<int>((k + 1) % n), (k + 1) / n);
            o[3 * j] = static_cast<std::uint8_t>(x & 0xFF);
            o[3 * j + 1] = static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4));
            o[3 * j + 2] = static_cast<std::uint8_t>(y & 0xFF);
        }
        for (int i = 0; i < S; ++i) o[768 + i] = SyncAt((p0 + p) * S + i);
    }
    return out;
}

// A source, a request over it and what unpacking it gave.
struct Job {
    TSignalSource src;
    TUnpackPrm prm;
    TUnpackResult res;
    bool Run() { return Unpack(src, prm, res); }
    bool RunMinMax(std::uint32_t step) { return UnpackMinMax(src, prm, step, res); }
};

// A frame in memory: header, its packets, and a request for all analogue channels.
struct Frame {
    TAdcPrm h;
    std::vector<std::uint8_t> data;
    Job Request(std::int64_t first, std::int64_t end) const {
        Job p;
        p.src = MemorySource(h, data.data(), data.size());
        p.prm.First = first;
        p.prm.End = end;
        for (int c = 0; c < 8; ++c) p.prm.Wanted[c] = 1;
        return p;
    }
};

Frame MakeFrame(const Config& c, std::int64_t fs, std::uint32_t samples) {
    Frame f;
    f.h = Header(c, fs, samples);
    const std::int64_t p0 = fs * c.n / 512;
    const std::int64_t pl = ((fs + samples) * c.n - 1) / 512;
    f.h.Packets = static_cast<std::int32_t>(pl - p0 + 1);
    f.data = Payloads(f.h, p0, pl - p0 + 1);
    return f;
}

// The value a code must give: calibration, sensor line, inversion, as the caller sees them.
double Expected(const Job& p, int ch, std::uint16_t code) {
    double G = p.src.Header.Gain[ch], O = p.src.Header.Offset[ch];
    if (p.prm.Slope[ch] != 0) {
        G = p.src.Header.Gain[ch] * p.prm.Slope[ch];
        O = p.src.Header.Offset[ch] * p.prm.Slope[ch] + p.prm.SensorOffset[ch];
    }
    if (p.prm.Inverse[ch]) {
        G = -G;
        O = -O;
    }
    return static_cast<double>(code) * G + O;
}

// Every wanted channel of the request holds exactly the values of its first scan position.
void ExpectValues(const Job& p) {
    const TAdcPrm& h = p.src.Header;
    for (int i = 0; i < h.ChannelsOn; ++i) {
        const int ch = h.ScanList[i];
        if (!p.prm.Wanted[ch]) continue;
        const double* v = p.prm.Buffers[ch] ? p.prm.Buffers[ch] : p.res.Values[ch].data();
        if (!p.prm.Buffers[ch]) {
            ASSERT_EQ(p.res.Values[ch].size(), static_cast<std::size_t>(p.res.Count));
        }
        for (std::int64_t j = 0; j < p.res.Count; ++j) {
            const std::int64_t scan = h.FirstSample + p.res.FirstDone + j;
            ASSERT_EQ(v[j], Expected(p, ch, CodeAt(i, scan)))
                << "channel " << ch << " position " << i << " scan " << j;
        }
    }
}

const Config k1{1, 1, {3}, 12};
const Config k2{2, 2, {1, 6}, 16};
const Config k3{3, 3, {0, 2, 7}, 6};
const Config k4{4, 4, {0, 3, 5, 6}, 32};
// Headers of other origins may scan five or seven channels without the repeat.
const Config k5plain{5, 5, {1, 2, 4, 6, 7}, 10};
const Config k7plain{7, 7, {0, 1, 2, 3, 4, 5, 7}, 14};
const Config k5{5, 6, {0, 1, 2, 3, 4, 2}, 84};  // the repeated position carries its own codes
const Config k7{7, 8, {0, 1, 2, 3, 4, 5, 6, 1}, 64};
const Config k8{8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 4};
const Config k3bare{3, 3, {0, 2, 7}, 0};  // no synchronisation bytes

struct RangeCase {
    const char* name;
    Config cfg;
    std::int64_t fs;  // first sample of the frame in the stream
    std::uint32_t samples;
    std::int64_t first, end;
};

class UnpackRange : public ::testing::TestWithParam<RangeCase> {};

// Ranges start on odd scans, cross packets and end inside them; the frame itself begins
// at an odd stream scan, so the first wanted sample is often the second of its pair.
TEST_P(UnpackRange, GivesEveryCodeOfTheRangeExactly) {
    const RangeCase& rc = GetParam();
    const Frame f = MakeFrame(rc.cfg, rc.fs, rc.samples);
    Job p = f.Request(rc.first, rc.end);
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.res.FirstDone, rc.first);
    EXPECT_EQ(p.res.EndDone, rc.end);
    EXPECT_EQ(p.res.Count, rc.end - rc.first);
    ExpectValues(p);
    // Channels the header does not scan stay empty.
    for (int ch = 0; ch < 8; ++ch) {
        if (!f.h.ChannelOn[ch]) {
            EXPECT_TRUE(p.res.Values[ch].empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Configs, UnpackRange,
    ::testing::Values(
        RangeCase{"one_odd_frame", k1, 1001, 5000, 2, 4999},
        RangeCase{"one_odd_first", k1, 1000, 5000, 1, 4998},
        RangeCase{"one_whole", k1, 0, 2048, 0, 2048}, RangeCase{"two", k2, 777, 3000, 3, 2501},
        // Two channels go eight scans a round while ten
        // are left in the packet: every length around it.
        RangeCase{"two_9", k2, 0, 600, 5, 14}, RangeCase{"two_10", k2, 0, 600, 0, 10},
        RangeCase{"two_11", k2, 0, 600, 7, 18}, RangeCase{"two_17", k2, 0, 600, 1, 18},
        RangeCase{"two_18", k2, 0, 600, 238, 256}, RangeCase{"two_19", k2, 0, 600, 240, 259},
        RangeCase{"two_packets", k2, 0, 600, 0, 512},
        RangeCase{"three_odd_frame", k3, 333, 3000, 2, 2999},
        RangeCase{"three_odd_first", k3, 334, 3000, 1, 2998},
        RangeCase{"three_even", k3, 0, 3000, 170, 343}, RangeCase{"four", k4, 131, 3000, 125, 2900},
        RangeCase{"five_plain", k5plain, 101, 2000, 2, 1999},
        RangeCase{"seven_plain", k7plain, 1, 2000, 1, 1800},
        RangeCase{"five", k5, 515, 2000, 7, 1999}, RangeCase{"seven", k7, 63, 2000, 5, 1501},
        RangeCase{"eight", k8, 1, 1000, 63, 65}, RangeCase{"single_scan", k3, 1, 10, 5, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// The same ranges as bare codes: every scanned channel gets the codes its values are made
// from, with no sensor line or inversion applied; channels not scanned are left alone.
TEST_P(UnpackRange, CodesAreTheRangesOwnCodes) {
    const RangeCase& rc = GetParam();
    const Frame f = MakeFrame(rc.cfg, rc.fs, rc.samples);
    Job p = f.Request(rc.first, rc.end);
    const auto count = static_cast<std::size_t>(rc.end - rc.first);
    std::array<std::vector<std::uint16_t>, 8> codes;
    p.prm.AsCodes = 1;
    for (std::size_t ch = 0; ch < 8; ++ch) {
        codes[ch].assign(count, 0xFFFF);
        p.prm.CodeBuffers[ch] = codes[ch].data();
        p.prm.Slope[ch] = 2;
        p.prm.Inverse[ch] = 1;
    }
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.res.Count, rc.end - rc.first);
    const TAdcPrm& h = f.h;
    for (int i = 0; i < h.ChannelsOn; ++i) {
        const int ch = h.ScanList[i];
        EXPECT_TRUE(p.res.Values[ch].empty());
        for (std::size_t j = 0; j < count; ++j) {
            const std::int64_t scan = h.FirstSample + rc.first + static_cast<std::int64_t>(j);
            ASSERT_EQ(codes[ch][j], CodeAt(i, scan)) << "channel " << ch << " scan " << j;
        }
    }
    for (std::size_t ch = 0; ch < 8; ++ch) {
        if (!h.ChannelOn[ch]) {
            EXPECT_EQ(std::count(codes[ch].begin(), codes[ch].end(), 0xFFFF),
                      static_cast<std::ptrdiff_t>(count))
                << ch;
        }
    }
}

// One channel wanted alone, as values and as codes, at every scan position: a position is
// read from its own pairs without the others', and none of its samples is missed or
// shifted where scans cross packets or begin with the second sample of a pair.
TEST_P(UnpackRange, EachChannelAloneGivesItsOwnSamples) {
    const RangeCase& rc = GetParam();
    const Frame f = MakeFrame(rc.cfg, rc.fs, rc.samples);
    const TAdcPrm& h = f.h;
    const auto count = static_cast<std::size_t>(rc.end - rc.first);
    for (int i = 0; i < h.ChannelsOn; ++i) {
        const int ch = h.ScanList[i];
        SCOPED_TRACE(ch);
        Job p = f.Request(rc.first, rc.end);
        p.prm.Wanted = {};
        p.prm.Wanted[ch] = 1;
        p.prm.Slope[ch] = 2;
        p.prm.SensorOffset[ch] = 0.5;
        p.prm.Inverse[ch] = 1;
        ASSERT_TRUE(p.Run());
        ASSERT_EQ(p.res.Count, rc.end - rc.first);
        ExpectValues(p);
        for (int other = 0; other < 8; ++other) {
            if (other != ch) {
                EXPECT_TRUE(p.res.Values[other].empty()) << other;
            }
        }

        Job q = f.Request(rc.first, rc.end);
        q.prm.Wanted = {};
        q.prm.Wanted[ch] = 1;
        q.prm.AsCodes = 1;
        std::vector<std::uint16_t> codes(count + 1, 0xFFFF);
        q.prm.CodeBuffers[ch] = codes.data();
        ASSERT_TRUE(q.Run());
        for (std::size_t j = 0; j < count; ++j) {
            const std::int64_t scan = h.FirstSample + rc.first + static_cast<std::int64_t>(j);
            ASSERT_EQ(codes[j], CodeAt(i, scan)) << "scan " << j;
        }
        EXPECT_EQ(codes[count], 0xFFFF) << "written past the range";
    }
}

// Whole scans as the stream holds them: every scanned position's code (the repeated and
// switched-off positions too) in scan order, nothing written past the range.
void ExpectScans(const TSignalSource& src, std::int64_t first, std::int64_t end) {
    const TAdcPrm& h = src.Header;
    const int n = h.ScanCount;
    const auto total = static_cast<std::size_t>((end - first) * n);
    std::vector<std::uint16_t> codes(total + 1, 0xFFFF);
    std::int64_t count = -1;
    ASSERT_TRUE(UnpackScans(src, first, end, codes.data(), count));
    ASSERT_EQ(count, end - first);
    for (std::int64_t k = 0; k < count; ++k)
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(codes[static_cast<std::size_t>(k * n + i)],
                      CodeAt(i, h.FirstSample + first + k))
                << "scan " << k << " position " << i;
        }
    EXPECT_EQ(codes[total], 0xFFFF) << "written past the range";
}

TEST_P(UnpackRange, ScansAreEveryPositionsCodesInStreamOrder) {
    const RangeCase& rc = GetParam();
    const Frame f = MakeFrame(rc.cfg, rc.fs, rc.samples);
    ExpectScans(f.Request(0, 0).src, rc.first, rc.end);
}

TEST(Unpack, ScansOfAnEmptyRangeAnOlderSignalOrWithoutRoomAreRefused) {
    const Frame f = MakeFrame(k3, 0, 600);
    TSignalSource src = f.Request(0, 0).src;
    std::vector<std::uint16_t> codes(3 * 600);
    std::int64_t count = -1;
    EXPECT_FALSE(UnpackScans(src, 10, 10, codes.data(), count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(UnpackScans(src, 700, 800, codes.data(), count));
    EXPECT_FALSE(UnpackScans(src, 0, 10, nullptr, count));
    // The range is brought into the samples.
    EXPECT_TRUE(UnpackScans(src, 590, 700, codes.data(), count));
    EXPECT_EQ(count, 10);
    src.SignalOrigin = kOriginOlder;
    EXPECT_FALSE(UnpackScans(src, 0, 10, codes.data(), count));
    EXPECT_EQ(count, 0);
}

// Codes go to the caller's buffers only, and an older signal has none of this packing.
TEST(Unpack, CodesWithoutABufferOrOfAnOlderSignalAreRefused) {
    const Frame f = MakeFrame(k2, 0, 600);
    Job p = f.Request(0, 600);
    std::vector<std::uint16_t> one(600);
    p.prm.AsCodes = 1;
    p.prm.CodeBuffers[1] = one.data();  // channel 6 is wanted and scanned too
    EXPECT_FALSE(p.Run());
    p.prm.Wanted = {};
    p.prm.Wanted[1] = 1;
    EXPECT_TRUE(p.Run());
    p.src.SignalOrigin = kOriginOlder;
    EXPECT_FALSE(p.Run());
    EXPECT_TRUE(p.res.Values[1].empty());
}

TEST(Unpack, SensorLineAndInversionAreAppliedPerChannel) {
    const Frame f = MakeFrame(k3, 5, 800);
    Job p = f.Request(3, 700);
    p.prm.Slope[2] = 2;
    p.prm.SensorOffset[2] = 1;  // 2 x volts + 1
    p.prm.Slope[7] = 2;
    p.prm.SensorOffset[7] = 1;
    p.prm.Inverse[7] = 1;  // negated after the sensor line
    p.prm.Inverse[0] = 1;
    p.prm.SensorOffset[0] = 5;  // ignored while the slope is 0
    ASSERT_TRUE(p.Run());
    ExpectValues(p);
    const std::int64_t scan = 5 + 3;
    const double volts = CodeAt(2, scan) * f.h.Gain[7] + f.h.Offset[7];
    EXPECT_DOUBLE_EQ(p.res.Values[7][0], -(2 * volts + 1));
    EXPECT_EQ(p.res.Values[0][0], -(CodeAt(0, scan) * f.h.Gain[0] + f.h.Offset[0]));
}

class UnpackWanted : public ::testing::TestWithParam<Config> {};

TEST_P(UnpackWanted, OnlyWantedChannelsAndCallerBuffers) {
    const Config& c = GetParam();
    const Frame f = MakeFrame(c, 3, 700);
    Job p = f.Request(10, 600);
    p.prm.Wanted = {};
    const int a = c.scan[0], b = c.scan[c.enabled - 1];
    p.prm.Wanted[a] = p.prm.Wanted[b] = 1;
    std::vector<double> buf(590, -1.0);
    p.prm.Buffers[b] = buf.data();
    ASSERT_TRUE(p.Run());
    ExpectValues(p);
    EXPECT_TRUE(p.res.Values[b].empty());  // the caller's buffer took its place
    for (int ch = 0; ch < 8; ++ch) {
        if (ch == a && a != b) {
            EXPECT_EQ(p.res.Values[ch].size(), 590u);
        } else {
            EXPECT_TRUE(p.res.Values[ch].empty()) << ch;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Configs, UnpackWanted, ::testing::Values(k1, k2, k3, k4, k5, k8));

// Signals of an older data file have their own packing.
TEST(Unpack, LeavesOlderSignalsToTheirOwnUnpacking) {
    const Frame f = MakeFrame(k2, 0, 600);
    Job p = f.Request(0, 600);
    p.src.SignalOrigin = kOriginOlder;
    EXPECT_FALSE(p.Run());                // no older header has been read: nothing to unpack
    p.src.SignalOrigin = kOriginForeign;  // imports are packed as our own
    EXPECT_TRUE(p.Run());
}

// Time of each sample from the trigger point, sum by sum.
TEST(Unpack, TimesStartAtTheTriggerAndStepBySamplePeriod) {
    const Frame f = MakeFrame(k2, 11, 1000);
    Job p = f.Request(100, 900);
    p.prm.Times = 1;
    ASSERT_TRUE(p.Run());
    const double dt = std::trunc(1.44e8 / f.h.Rate) / 1.44e8;
    EXPECT_EQ(dt, SamplePeriod(f.h.Rate));
    ASSERT_EQ(p.res.Time.size(), 800u);
    double t = (100.0 - 123) * dt;
    for (double x : p.res.Time) {
        ASSERT_EQ(x, t);
        t += dt;
    }
}

TEST(Unpack, SamplePeriodTruncatesTheTickCount) {
    EXPECT_EQ(SamplePeriod(1e6), 144 / 1.44e8);
    EXPECT_EQ(SamplePeriod(7e6), 20 / 1.44e8);  // 20.57 ticks
    EXPECT_EQ(SamplePeriod(100000.0 / 3), 4320 / 1.44e8);
}

TEST(Unpack, Ceil64) {
    EXPECT_EQ(Ceil64(2.0), 2);
    EXPECT_EQ(Ceil64(2.25), 3);
    EXPECT_EQ(Ceil64(-2.5), -2);
    EXPECT_EQ(Ceil64(5e9 + 0.5), 5000000001LL);
    EXPECT_EQ(Ceil64(std::nan("")), 0);
    EXPECT_EQ(Ceil64(1e300), std::numeric_limits<std::int64_t>::max());
}

// ---- synchronisation channel ----

struct SyncCase {
    const char* name;
    Config cfg;
    std::int64_t fs;
    std::int64_t first, end;
};

class UnpackSync : public ::testing::TestWithParam<SyncCase> {};

TEST_P(UnpackSync, ValuesAreTheBytesOfTheRangeWithTheirTimes) {
    const SyncCase& sc = GetParam();
    const Frame f = MakeFrame(sc.cfg, sc.fs, 3000);
    Job p = f.Request(sc.first, sc.end);
    p.prm.Wanted[8] = 1;
    p.prm.Times = 1;
    ASSERT_TRUE(p.Run());
    ExpectValues(p);
    const std::int64_t n = sc.cfg.n, S = sc.cfg.S;
    const std::int64_t A = sc.fs + sc.first, E = sc.fs + sc.end;
    const std::int64_t pa = A * n / 512, pb = (E * n - 1) / 512;
    // sa = trunc(A r), sb = min(last byte of packet PB, Ceil(E r)) with r = S n / 512.
    const std::int64_t sa = A * S * n / 512;
    const std::int64_t sb = std::min((pb + 1) * S - 1, (E * S * n + 511) / 512);
    ASSERT_GE(sa, pa * S);
    EXPECT_EQ(p.res.SyncFirst, sa);
    EXPECT_EQ(p.res.SyncEnd, sb + 1);
    if (S == 0) {  // sa = 0, sb = -1: a zero per scan, on the sample times
        EXPECT_EQ(p.res.SyncCount, p.res.Count);
        EXPECT_EQ(p.res.SyncValues, TValues(static_cast<std::size_t>(p.res.Count), 0.0));
        EXPECT_EQ(p.res.SyncTime, p.res.Time);
        return;
    }
    ASSERT_EQ(p.res.SyncCount, sb - sa + 1);
    ASSERT_EQ(p.res.SyncValues.size(), static_cast<std::size_t>(p.res.SyncCount));
    for (std::int64_t j = 0; j < p.res.SyncCount; ++j)
        ASSERT_EQ(p.res.SyncValues[j], SyncAt(sa + j) * f.h.Gain[8] + f.h.Offset[8]) << j;
    // Sync time: from the byte's scan time, by the synchronisation rate.
    const double r = static_cast<double>(S * n) / 512;
    const double dt = SamplePeriod(f.h.Rate);
    ASSERT_EQ(p.res.SyncTime.size(), p.res.SyncValues.size());
    double t = (sa / r - sc.fs - 123.0) * dt;
    for (double x : p.res.SyncTime) {
        ASSERT_EQ(x, t);
        t += 1.0 / f.h.SyncRate;
    }
}

TEST_P(UnpackSync, BytesGiveEachScanTheByteCurrentAtItsTime) {
    const SyncCase& sc = GetParam();
    const Frame f = MakeFrame(sc.cfg, sc.fs, 3000);
    Job p = f.Request(sc.first, sc.end);
    p.prm.Wanted[8] = 1;
    p.prm.SyncAsBytes = 1;
    p.prm.Times = 1;
    ASSERT_TRUE(p.Run());
    ExpectValues(p);
    EXPECT_TRUE(p.res.SyncValues.empty());
    EXPECT_TRUE(p.res.SyncTime.empty());
    ASSERT_EQ(p.res.SyncBytes.size(), static_cast<std::size_t>(p.res.Count));
    const std::int64_t n = sc.cfg.n, S = sc.cfg.S;
    for (std::int64_t j = 0; j < p.res.Count; ++j) {
        const std::int64_t idx = std::min((sc.fs + sc.first + j) * S * n / 512, p.res.SyncEnd - 1);
        ASSERT_EQ(p.res.SyncBytes[j], S > 0 ? SyncAt(idx) : 0) << j;
    }
    // The same into a caller buffer, whatever it held.
    std::vector<std::uint8_t> buf(p.res.Count, 0xAA);
    Job q = f.Request(sc.first, sc.end);
    q.prm.Wanted[8] = 1;
    q.prm.SyncAsBytes = 1;
    q.prm.SyncBuffer = buf.data();
    ASSERT_TRUE(q.Run());
    EXPECT_TRUE(q.res.SyncBytes.empty());
    EXPECT_TRUE(std::equal(buf.begin(), buf.end(), p.res.SyncBytes.begin(), p.res.SyncBytes.end()));
    // The same as runs of equal bytes, appended after the runs already there, no byte
    // written: adjacent runs differ, and written out they are the bytes.
    std::vector<TSyncRun> runs = {{7, 3}};
    std::vector<std::uint8_t> untouched(p.res.Count, 0xAA);
    Job u = f.Request(sc.first, sc.end);
    u.prm.Wanted[8] = 1;
    u.prm.SyncAsBytes = 1;
    u.prm.SyncBuffer = untouched.data();
    u.prm.SyncRuns = &runs;
    ASSERT_TRUE(u.Run());
    EXPECT_TRUE(u.res.SyncBytes.empty());
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(p.res.Count, 0xAA));
    std::vector<std::uint8_t> written;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_GT(runs[i].Scans, 0);
        if (i > 0) {
            ASSERT_NE(runs[i].Value, runs[i - 1].Value) << i;
        }
        written.insert(written.end(), static_cast<std::size_t>(runs[i].Scans), runs[i].Value);
    }
    ASSERT_EQ(written.size(), p.res.SyncBytes.size() + 3);
    EXPECT_TRUE(
        std::all_of(written.begin(), written.begin() + 3, [](std::uint8_t b) { return b == 7; }));
    EXPECT_TRUE(std::equal(written.begin() + 3, written.end(), p.res.SyncBytes.begin()));
}

INSTANTIATE_TEST_SUITE_P(
    Configs, UnpackSync,
    ::testing::Values(SyncCase{"one", k1, 7, 1, 2900}, SyncCase{"three", k3, 171, 2, 2003},
                      SyncCase{"three_even", k3, 170, 4, 2000}, SyncCase{"five", k5, 85, 1, 1000},
                      SyncCase{"eight", k8, 64, 0, 64}, SyncCase{"eight_tail", k8, 65, 100, 2999},
                      SyncCase{"one_byte", k1, 0, 0, 1},
                      // A byte per scan: every scan takes the next byte.
                      SyncCase{"byte_per_scan", Config{1, 1, {3}, 512}, 7, 1, 2900},
                      SyncCase{"byte_per_scan_pairs", Config{2, 2, {1, 6}, 256}, 300, 5, 2999},
                      SyncCase{"no_sync_bytes", k3bare, 3, 1, 1500},
                      // An odd count of bytes: a byte's scans end at every fraction of one.
                      SyncCase{"odd_bytes", Config{3, 3, {0, 2, 7}, 7}, 171, 2, 2003}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Unpack, WithoutSyncBytesTheSyncChannelIsZerosOnTheSampleTimes) {
    Config c = k3;
    c.S = 0;
    const Frame f = MakeFrame(c, 3, 2000);
    Job p = f.Request(1, 1500);
    p.prm.Wanted[8] = 1;
    p.prm.Times = 1;
    ASSERT_TRUE(p.Run());
    ExpectValues(p);  // no synchronisation bytes to skip between packets
    EXPECT_EQ(p.res.SyncCount, p.res.Count);
    EXPECT_EQ(p.res.SyncValues, TValues(1499, 0.0));
    EXPECT_EQ(p.res.SyncTime, p.res.Time);

    std::vector<std::uint8_t> buf(1499, 0xAA);
    Job q = f.Request(1, 1500);
    q.prm.Wanted[8] = 1;
    q.prm.SyncAsBytes = 1;
    q.prm.SyncBuffer = buf.data();
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(buf, std::vector<std::uint8_t>(1499, 0));
}

// More synchronisation bytes than scans (a damaged but self-consistent header) still
// reads only the bytes of the packets in range.
TEST(Unpack, LargeSyncBlocksStayInsideThePackets) {
    const Config big{8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 4000};
    const Frame f = MakeFrame(big, 70, 500);
    Job p = f.Request(3, 497);
    p.prm.Wanted[8] = 1;
    ASSERT_TRUE(p.Run());
    ExpectValues(p);
    ASSERT_EQ(p.res.SyncValues.size(), static_cast<std::size_t>(p.res.SyncCount));
    for (std::int64_t j = 0; j < p.res.SyncCount; ++j)
        ASSERT_EQ(p.res.SyncValues[j], SyncAt(p.res.SyncFirst + j) * f.h.Gain[8] + f.h.Offset[8]);
    Job q = f.Request(3, 497);
    q.prm.Wanted[8] = 1;
    q.prm.SyncAsBytes = 1;
    ASSERT_TRUE(q.Run());
    ASSERT_EQ(q.res.SyncBytes.size(), 494u);
    // A scan takes at most one byte more than the one before.
    for (std::int64_t j = 0; j < 494; ++j)
        ASSERT_EQ(q.res.SyncBytes[j], SyncAt(q.res.SyncFirst + std::min(j, q.res.SyncCount - 1)))
            << j;
}

// ---- recorder file ----

class TempFile {
public:
    TempFile() {
        std::string tmpl = ::testing::TempDir() + "vx_unpack_XXXXXX";
        fd_ = ::mkstemp(tmpl.data());
        path_ = tmpl;
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    bool Write(const std::vector<std::uint8_t>& d, std::int64_t at) const {
        return ::pwrite(fd_, d.data(), d.size(), at) == static_cast<ssize_t>(d.size());
    }

private:
    int fd_ = -1;
    std::string path_;
};

// A record that begins mid-stream (its first packet is the file's first).
struct Record {
    TAdcPrm h;
    std::vector<std::uint8_t> data;
};

Record MakeRecord(const Config& c, std::int64_t fs, std::int64_t packets) {
    Record r;
    r.h = Header(c, fs, 0);
    r.h.Recorder = 1;
    const std::int64_t p0 = fs * c.n / 512;
    r.h.Samples = static_cast<std::uint32_t>((p0 + packets) * 512 / c.n - fs);
    r.h.Packets = static_cast<std::int32_t>(packets);
    r.data = Payloads(r.h, p0, packets);
    return r;
}

// The file is read a piece at a time: values and synchronisation bytes that straddle the
// pieces come out as from the same packets in memory.
TEST(UnpackRecorder, ReadsTheRangeFromTheFileAtItsOffset) {
    TempFile file;
    ASSERT_GE(file.fd(), 0);
    const Record rec = MakeRecord(k5, 1000, 900);  // 750 KiB: several pieces
    const std::int64_t base = 263;
    ASSERT_TRUE(file.Write(rec.data, base));
    Job p;
    TAdcPlace place;
    place.File = file.fd();
    place.FileOffset = base;
    p.src = OwnSource(rec.h, place);
    p.prm.First = 7;
    p.prm.End = rec.h.Samples;  // up to the last whole scan
    p.prm.Wanted = {1, 1, 1, 1, 1, 0, 0, 0, 1};
    ASSERT_TRUE(p.Run());
    ExpectValues(p);
    TAdcPrm inMemory = rec.h;
    inMemory.Recorder = 0;
    Job m = p;
    m.src = MemorySource(inMemory, rec.data.data(), rec.data.size());
    ASSERT_TRUE(m.Run());
    ASSERT_EQ(p.res.SyncValues.size(), static_cast<std::size_t>(p.res.SyncCount));
    EXPECT_EQ(p.res.SyncValues, m.res.SyncValues);
    p.prm.SyncAsBytes = m.prm.SyncAsBytes = 1;
    ASSERT_TRUE(p.Run());
    ASSERT_TRUE(m.Run());
    ASSERT_EQ(p.res.SyncBytes.size(), static_cast<std::size_t>(p.res.Count));
    EXPECT_EQ(p.res.SyncBytes, m.res.SyncBytes);
    p.prm.SyncAsBytes = 0;
    // Whole scans across the pieces.
    ExpectScans(p.src, 7, rec.h.Samples);
    ExpectScans(p.src, 43690, 43700);

    // One packet fewer in the file than the header claims: the read falls short.
    Job q = p;
    q.src.Header.Samples += 200;
    q.prm.End = q.src.Header.Samples;
    ASSERT_EQ(::ftruncate(file.fd(), base + static_cast<off_t>(rec.data.size())), 0);
    EXPECT_FALSE(q.Run());
    {
        std::vector<std::uint16_t> codes(static_cast<std::size_t>(q.src.Header.Samples) * 6);
        std::int64_t count = -1;
        EXPECT_FALSE(UnpackScans(q.src, 7, q.prm.End, codes.data(), count));
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(q.res.Count, q.src.Header.Samples - 7);  // written before the read
    for (const auto& v : q.res.Values) EXPECT_TRUE(v.empty());
    EXPECT_TRUE(q.res.SyncValues.empty());
    // A few samples of the missing packet fail as well (at their read); those of the last
    // whole packet are read.
    Job few = q;
    few.prm.First = few.prm.End - 10;
    EXPECT_FALSE(few.Run());
    few = p;
    few.prm.First = p.src.Header.Samples - 10;
    EXPECT_TRUE(few.Run());
}

// The recorder stream passes 4 GiB; positions are 64-bit all the way to the read.
TEST(UnpackRecorder, ReachesBeyondFourGiB) {
    TempFile file;
    ASSERT_GE(file.fd(), 0);
    const std::int64_t fiveGiB = std::int64_t{5} << 30;
    if (::ftruncate(file.fd(), fiveGiB) != 0) GTEST_SKIP() << "no sparse file here";
    const Record rec = MakeRecord(k2, 3'000'001, 30);
    const std::int64_t base = (std::int64_t{4} << 30) + 12345;
    ASSERT_TRUE(file.Write(rec.data, base));
    Job p;
    p.src.Header = rec.h;
    p.src.Place.File = file.fd();
    p.src.Place.FileOffset = base;
    p.prm.First = 1001;
    p.prm.End = 7001;
    p.prm.Wanted = {0, 1, 0, 0, 0, 0, 1, 0, 1};
    ASSERT_TRUE(p.Run());
    ExpectValues(p);
    EXPECT_EQ(p.res.SyncValues[0], SyncAt(p.res.SyncFirst) * rec.h.Gain[8] + rec.h.Offset[8]);
}

// ---- a range in sub-ranges ----

// What a range unpacked into caller buffers wrote: every channel's values (or codes) and
// the synchronisation bytes, with sentinels where nothing was written, and the count.
struct Written {
    bool Ok = false;
    std::int64_t Count = 0;
    std::vector<double> Values;  // per channel index, the range's length each
    std::vector<std::uint16_t> Codes;
    std::vector<std::uint8_t> Sync;
    bool operator==(const Written& o) const {
        return Ok == o.Ok && Count == o.Count && Sync == o.Sync && Codes == o.Codes &&
               std::memcmp(Values.data(), o.Values.data(), Values.size() * sizeof(double)) == 0;
    }
};

// Samples first .. end of src, in sub-ranges between the given points (none: at once),
// each into its place of the buffers. The parts go on as long as each gives what it was
// asked for; the range fails where a part fails.
Written UnpackInParts(const TSignalSource& src, std::int64_t first, std::int64_t end,
                      std::vector<std::int64_t> cuts, bool codes) {
    const auto len = static_cast<std::size_t>(end - first);
    Written w;
    w.Values.assign(8 * len, -12345.5);
    w.Codes.assign(8 * len, 0xEEEE);
    w.Sync.assign(len, 0xAA);
    cuts.insert(cuts.begin(), first);
    cuts.push_back(end);
    w.Ok = true;
    for (std::size_t k = 0; k + 1 < cuts.size() && w.Ok; ++k) {
        const auto at = static_cast<std::size_t>(cuts[k] - first);
        TUnpackPrm prm;
        prm.First = cuts[k];
        prm.End = cuts[k + 1];
        prm.Wanted = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        prm.SyncAsBytes = 1;
        prm.AsCodes = codes ? 1 : 0;
        for (std::size_t c = 0; c < 8; ++c) {
            prm.Buffers[c] = &w.Values[c * len + at];
            prm.CodeBuffers[c] = &w.Codes[c * len + at];
        }
        prm.SyncBuffer = &w.Sync[at];
        TUnpackResult res;
        w.Ok = Unpack(src, prm, res);
        if (!w.Ok) break;
        w.Count += res.Count;
        if (res.Count < prm.End - prm.First) break;  // the record ends in this part
    }
    if (!w.Ok) w.Count = 0;
    return w;
}

// Unpack of a range in sub-ranges, each into its place of the caller's buffers, writes
// what it writes at once: values, codes, synchronisation bytes (several scans a byte, a
// byte every scan, none) and counts, wherever the parts meet (a packet's boundary, inside
// a pair, an odd scan, the scan after the first, the one before the last), in two parts or
// three, also where the record ends inside the last part.
TEST(UnpackSplits, SubRangesWriteWhatTheWholeRangeWrites) {
    struct Case {
        const char* name;
        Config cfg;
        std::int64_t fs;
        std::uint32_t samples;
        std::int64_t first, end;  // end may lie past the samples
    };
    const Case cases[] = {
        {"one, several scans a byte", k1, 7, 3000, 1, 2900},
        {"two, a byte every scan", Config{2, 2, {1, 6}, 256}, 300, 3000, 5, 2999},
        {"one, a byte every scan", Config{1, 1, {3}, 512}, 7, 3000, 3, 3000},
        {"three", k3, 171, 3000, 2, 2003},
        {"four", k4, 33, 3000, 0, 3000},
        {"five of six", k5, 85, 3000, 1, 2500},
        {"seven plain", k7plain, 11, 3000, 4, 2222},
        {"eight", k8, 65, 3000, 100, 2999},
        {"without sync bytes", k3bare, 3, 3000, 1, 1500},
        {"the record ends inside", k3, 170, 2000, 13, 2600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Frame f = MakeFrame(c.cfg, c.fs, c.samples);
        const TSignalSource src = MemorySource(f.h, f.data.data(), f.data.size());
        ASSERT_TRUE(UnpackSplits(src));
        const std::int64_t stop = std::min<std::int64_t>(c.end, c.samples);
        // The scans around each packet's boundary, others spread over the range.
        std::vector<std::int64_t> points = {c.first + 1, stop - 1};
        const std::int64_t n = c.cfg.n;
        for (std::int64_t p = (c.fs + c.first) * n / 512 + 1; p * 512 < (c.fs + stop) * n; ++p) {
            const std::int64_t scan = p * 512 / n - c.fs;
            for (const std::int64_t b : {scan - 1, scan, scan + 1})
                if (b > c.first && b < stop) points.push_back(b);
        }
        for (std::int64_t b = c.first + 97; b < stop; b += 311) points.push_back(b);
        for (const bool codes : {false, true}) {
            SCOPED_TRACE(codes ? "codes" : "values");
            const Written whole = UnpackInParts(src, c.first, c.end, {}, codes);
            ASSERT_TRUE(whole.Ok);
            ASSERT_EQ(whole.Count, stop - c.first);
            for (const std::int64_t b : points) {
                ASSERT_EQ(UnpackInParts(src, c.first, c.end, {b}, codes), whole) << b;
            }
            const std::int64_t third = (stop - c.first) / 3;
            EXPECT_EQ(
                UnpackInParts(src, c.first, c.end, {c.first + third, c.first + 2 * third}, codes),
                whole);
            EXPECT_EQ(UnpackInParts(src, c.first, c.end, {c.first + 1, stop - 1}, codes), whole);
        }
    }
}

// A recorder file shorter than its header: the range fails at once, and in parts the part
// that reaches the missing packet fails (the parts before it read). A scan that takes
// several bytes (a damaged header) and an older signal are not to be split.
TEST(UnpackSplits, AFailingReadFailsItsPartAndSomeSourcesAreNotSplit) {
    TempFile file;
    ASSERT_GE(file.fd(), 0);
    const Record rec = MakeRecord(k5, 1000, 900);
    ASSERT_TRUE(file.Write(rec.data, 0));
    TAdcPlace place;
    place.File = file.fd();
    TAdcPrm h = rec.h;
    h.Samples += 200;  // past the file's last packet
    const TSignalSource src = OwnSource(h, place);
    ASSERT_TRUE(UnpackSplits(src));
    const std::int64_t end = h.Samples;
    const Written whole = UnpackInParts(src, 7, end, {}, false);
    EXPECT_FALSE(whole.Ok);
    EXPECT_EQ(whole.Count, 0);
    for (const std::int64_t b : {std::int64_t{5000}, std::int64_t{70000}, end - 300, end - 1}) {
        SCOPED_TRACE(b);
        const Written parts = UnpackInParts(src, 7, end, {b}, false);
        EXPECT_FALSE(parts.Ok);
        EXPECT_EQ(parts.Count, 0);
        TUnpackPrm prm;
        prm.First = 7;
        prm.End = b;
        prm.Wanted[0] = 1;
        TUnpackResult res;
        EXPECT_EQ(Unpack(src, prm, res), b <= rec.h.Samples);
    }

    const Config big{8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 4000};
    const Frame f = MakeFrame(big, 70, 500);
    EXPECT_FALSE(UnpackSplits(MemorySource(f.h, f.data.data(), f.data.size())));
    {
        // There the bytes of the second part would run ahead of those of the whole range.
        const TSignalSource bad = MemorySource(f.h, f.data.data(), f.data.size());
        const Written whole1 = UnpackInParts(bad, 3, 497, {}, false);
        const Written parts = UnpackInParts(bad, 3, 497, {250}, false);
        ASSERT_TRUE(whole1.Ok && parts.Ok);
        EXPECT_EQ(parts.Values, whole1.Values);
        EXPECT_NE(parts.Sync, whole1.Sync);
    }
    // A byte every scan is the most that splits.
    const Frame g = MakeFrame(Config{8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 64}, 70, 500);
    EXPECT_TRUE(UnpackSplits(MemorySource(g.h, g.data.data(), g.data.size())));
    const Frame g1 = MakeFrame(Config{8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 65}, 70, 500);
    EXPECT_FALSE(UnpackSplits(MemorySource(g1.h, g1.data.data(), g1.data.size())));
    TSignalSource older = MemorySource(f.h, f.data.data(), f.data.size());
    older.SignalOrigin = kOriginOlder;
    EXPECT_FALSE(UnpackSplits(older));
}

// ---- damaged headers and requests ----

struct BadCase {
    const char* name;
    void (*damage)(Job&);
};

class UnpackRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(UnpackRefuses, WithEmptyResults) {
    const Frame f = MakeFrame(k3, 9, 2000);
    Job p = f.Request(10, 1990);
    p.prm.Wanted[8] = 1;
    p.res.Values[0] = {1, 2, 3};  // left over from an earlier call
    GetParam().damage(p);
    EXPECT_FALSE(p.Run());
    for (const auto& v : p.res.Values) EXPECT_TRUE(v.empty());
    EXPECT_TRUE(p.res.SyncValues.empty());
    EXPECT_TRUE(p.res.SyncBytes.empty());
    EXPECT_TRUE(p.res.Time.empty());
    EXPECT_TRUE(p.res.SyncTime.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnpackRefuses,
    ::testing::Values(
        BadCase{"first_at_end", [](Job& p) { p.prm.First = p.prm.End = 500; }},
        BadCase{"first_after_end", [](Job& p) { p.prm.First = 900, p.prm.End = 800; }},
        BadCase{"beyond_samples", [](Job& p) { p.prm.First = 3000, p.prm.End = 4000; }},
        BadCase{"before_zero", [](Job& p) { p.prm.First = -50, p.prm.End = 0; }},
        BadCase{"scan_count_0", [](Job& p) { p.src.Header.ScanCount = 0; }},
        BadCase{"scan_count_9", [](Job& p) { p.src.Header.ScanCount = 9; }},
        BadCase{"enabled_0", [](Job& p) { p.src.Header.ChannelsOn = 0; }},
        BadCase{"enabled_over_scanned", [](Job& p) { p.src.Header.ChannelsOn = 4; }},
        BadCase{"scan_entry_8", [](Job& p) { p.src.Header.ScanList[2] = 8; }},
        BadCase{"payload_not_768_plus_S", [](Job& p) { p.src.Header.PacketBytes = 768; }},
        BadCase{"S_wraps_payload",
                [](Job& p) {
                    p.src.Header.SyncBytes = 65000;
                    p.src.Header.PacketBytes = static_cast<std::uint16_t>(768 + 65000);
                }},
        BadCase{"samples_beyond_memory",
                [](Job& p) {
                    p.src.Header.Samples = 2400;
                    p.prm.End = 2400;
                }},
        BadCase{"memory_short_by_one",
                [](Job& p) {
                    p.src.Place.MemorySize -= 1;
                    p.prm.End = 2000;
                }},
        BadCase{"no_memory", [](Job& p) { p.src.Place.Memory = nullptr; }},
        BadCase{"first_sample_negative", [](Job& p) { p.src.Header.FirstSample = -1; }},
        BadCase{"first_sample_huge",
                [](Job& p) { p.src.Header.FirstSample = std::int64_t{1} << 62; }},
        BadCase{"rate_0_with_times", [](Job& p) { p.prm.Times = 1, p.src.Header.Rate = 0; }},
        BadCase{"rate_nan_with_times",
                [](Job& p) { p.prm.Times = 1, p.src.Header.Rate = std::nan(""); }},
        BadCase{"rate_negative_with_times",
                [](Job& p) { p.prm.Times = 1, p.src.Header.Rate = -5; }},
        BadCase{"sync_rate_0_with_sync_times",
                [](Job& p) { p.prm.Times = 1, p.src.Header.SyncRate = 0; }},
        BadCase{"recorder_without_file", [](Job& p) { p.src.Header.Recorder = 1; }},
        BadCase{"recorder_negative_offset",
                [](Job& p) {
                    p.src.Header.Recorder = 1;
                    p.src.Place.File = 0;
                    p.src.Place.FileOffset = -768;
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Unpack, ClampsTheRangeToTheSamples) {
    const Frame f = MakeFrame(k7, 17, 1200);
    Job p = f.Request(-40, std::numeric_limits<std::int64_t>::max());
    ASSERT_TRUE(p.Run());
    EXPECT_EQ(p.res.FirstDone, 0);
    EXPECT_EQ(p.res.EndDone, 1200);
    EXPECT_EQ(p.res.Count, 1200);
    ExpectValues(p);

    Job q = f.Request(std::numeric_limits<std::int64_t>::min(), 3);
    ASSERT_TRUE(q.Run());
    EXPECT_EQ(q.res.Count, 3);
}

TEST(Unpack, RateIsNotNeededWithoutTimes) {
    Frame f = MakeFrame(k1, 0, 600);
    f.h.Rate = 0;
    Job p = f.Request(0, 600);
    EXPECT_TRUE(p.Run());
}

// ---- UnpackMinMax ----

TEST(UnpackMinMax, GroupsOfStepGiveMinimumAndMaximum) {
    const Frame f = MakeFrame(k3, 5, 20000);
    Job all = f.Request(100, 2600);
    all.prm.Slope[2] = -3;
    ASSERT_TRUE(all.Run());

    Job p = f.Request(100, 2600);
    p.prm.Wanted = {1, 0, 1, 0, 0, 0, 0, 1, 1};
    p.prm.Times = 1;
    p.prm.Slope[2] = -3;
    ASSERT_TRUE(p.RunMinMax(1000));
    EXPECT_EQ(p.res.Count, 6);  // three pairs, the last over 500 samples
    EXPECT_EQ(p.res.FirstDone, 100);
    EXPECT_EQ(p.res.EndDone, 2600);
    for (int ch : {0, 2, 7}) {
        ASSERT_EQ(p.res.Values[ch].size(), 6u);
        for (int g = 0; g < 3; ++g) {
            const auto b = all.res.Values[ch].begin() + g * 1000;
            const auto e = all.res.Values[ch].begin() + std::min(g * 1000 + 1000, 2500);
            EXPECT_EQ(p.res.Values[ch][2 * g], *std::min_element(b, e));
            EXPECT_EQ(p.res.Values[ch][2 * g + 1], *std::max_element(b, e));
        }
    }
    EXPECT_TRUE(p.res.SyncValues.empty());
    const double dt = SamplePeriod(f.h.Rate);
    ASSERT_EQ(p.res.Time.size(), 6u);
    double t = (100 + 250 - 123.0) * dt;
    for (double x : p.res.Time) {
        EXPECT_EQ(x, t);
        t += dt * 1000 / 2;
    }
}

// A step longer than a chunk is gathered from several unpacked parts.
TEST(UnpackMinMax, StepsLongerThanAChunkSpanSeveralParts) {
    const std::uint32_t samples = 3'000'000;
    const Frame f = MakeFrame(k1, 1, samples);
    Job all = f.Request(0, samples);
    ASSERT_TRUE(all.Run());
    const std::uint32_t step = 1'300'000;
    Job p = f.Request(0, samples);
    ASSERT_TRUE(p.RunMinMax(step));
    ASSERT_EQ(p.res.Values[3].size(), 6u);
    for (int g = 0; g < 3; ++g) {
        const auto b = all.res.Values[3].begin() + g * step;
        const auto e =
            all.res.Values[3].begin() + std::min<std::uint32_t>(g * step + step, samples);
        EXPECT_EQ(p.res.Values[3][2 * g], *std::min_element(b, e));
        EXPECT_EQ(p.res.Values[3][2 * g + 1], *std::max_element(b, e));
    }
}

// The value-by-value rule of a group: the minimum is taken where a value is smaller, the
// maximum where it is not at least the value (so a NaN maximum gives way to the next).
std::pair<double, double> InOrder(const double* v, std::size_t n) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::size_t j = 0; j < n; ++j) {
        if (v[j] < lo) lo = v[j];
        if (!(hi >= v[j])) hi = v[j];
    }
    return {lo, hi};
}

struct MinMaxCase {
    const char* name;
    Config cfg;
    std::int64_t first, end;
    std::uint32_t step;
    bool nans;  // the coefficients make NaNs among the values
    void (*setup)(Frame&, Job&);
};

class UnpackMinMaxRule : public ::testing::TestWithParam<MinMaxCase> {};

// Groups that end inside and run across the parts unpacked at a time, and coefficients
// that make NaNs (an infinite gain meets code 0; a NaN slope): every pair is what the
// rule gives over the plainly unpacked values, bit for bit.
TEST_P(UnpackMinMaxRule, EveryPairIsTheRuleOverTheValues) {
    const MinMaxCase& mc = GetParam();
    Frame f = MakeFrame(mc.cfg, 5, 100000);
    Job p = f.Request(mc.first, mc.end);
    if (mc.setup) mc.setup(f, p);
    p.src.Header = f.h;
    Job all = p;
    ASSERT_TRUE(all.Run());
    ASSERT_EQ(all.res.Count, mc.end - mc.first);
    bool nans = false;
    for (const TValues& v : all.res.Values)
        nans = nans || std::any_of(v.begin(), v.end(), [](double x) { return std::isnan(x); });
    ASSERT_EQ(nans, mc.nans);
    ASSERT_TRUE(p.RunMinMax(mc.step));
    const std::int64_t groups = (mc.end - mc.first + mc.step - 1) / mc.step;
    ASSERT_EQ(p.res.Count, 2 * groups);
    for (int i = 0; i < mc.cfg.enabled; ++i) {
        const int ch = mc.cfg.scan[i];
        ASSERT_EQ(p.res.Values[ch].size(), static_cast<std::size_t>(2 * groups)) << ch;
        for (std::int64_t g = 0; g < groups; ++g) {
            const std::int64_t b = g * mc.step;
            const std::int64_t e = std::min<std::int64_t>(b + mc.step, all.res.Count);
            const auto [lo, hi] = InOrder(all.res.Values[ch].data() + b, e - b);
            ASSERT_EQ(std::bit_cast<std::uint64_t>(p.res.Values[ch][2 * g]),
                      std::bit_cast<std::uint64_t>(lo))
                << "channel " << ch << " group " << g;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(p.res.Values[ch][2 * g + 1]),
                      std::bit_cast<std::uint64_t>(hi))
                << "channel " << ch << " group " << g;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnpackMinMaxRule,
    ::testing::Values(MinMaxCase{"eight_step_3", k8, 1, 99001, 3, false, nullptr},
                      MinMaxCase{"eight_step_5000", k8, 17, 90000, 5000, false, nullptr},
                      MinMaxCase{"one_step_777", k1, 3, 99999, 777, false, nullptr},
                      MinMaxCase{"five_step_1", k5, 99000, 99100, 1, false, nullptr},
                      MinMaxCase{"three_sensor_inverse", k3, 0, 100000, 4099, false,
                                 [](Frame&, Job& p) {
                                     p.prm.Slope[2] = -3;
                                     p.prm.SensorOffset[2] = 7;
                                     p.prm.Inverse[7] = 1;
                                 }},
                      MinMaxCase{"three_infinite_gain", k3, 0, 100000, 64, true,
                                 [](Frame& f, Job&) {
                                     f.h.Gain[0] = std::numeric_limits<double>::infinity();
                                 }},
                      MinMaxCase{"three_nan_slope", k3, 10, 20000, 1000, true,
                                 [](Frame&, Job& p) { p.prm.Slope[7] = std::nan(""); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnpackMinMax, RefusesWhatCannotBeUnpacked) {
    Frame f = MakeFrame(k2, 0, 5000);
    const auto refused = [](Job p, std::uint32_t step) {
        p.prm.Times = 1;
        const bool ok = p.RunMinMax(step);
        for (const auto& v : p.res.Values) EXPECT_TRUE(v.empty());
        EXPECT_TRUE(p.res.Time.empty());
        return !ok;
    };
    EXPECT_TRUE(refused(f.Request(0, 5000), 0));
    EXPECT_TRUE(refused(f.Request(10, 10), 100));
    EXPECT_TRUE(refused(f.Request(6000, 9000), 100));
    EXPECT_TRUE(refused(f.Request(-3'000'000, 5000), 100));
    EXPECT_TRUE(refused(f.Request(0, std::numeric_limits<std::int64_t>::max()), 1));
    Job bad = f.Request(0, 5000);
    bad.src.Header.ScanCount = 9;
    EXPECT_TRUE(refused(bad, 100));
    bad = f.Request(0, 5000);
    bad.src.Header.Rate = 0;
    EXPECT_TRUE(refused(bad, 100));
    // A range that runs past the samples keeps what the last chunk holds.
    Job tail = f.Request(4000, 5500);
    ASSERT_TRUE(tail.RunMinMax(500));
    EXPECT_EQ(tail.res.Count, 6);
    EXPECT_EQ(tail.res.Values[1].size(), 6u);
}

}  // namespace
}  // namespace vx
