// The unpacking of the current signal into series: sensor lines, record-time limits, the
// recorder stretch, time shifts and the values that reach the series.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "charts/pack/FastLineSeries.h"
#include "core/samples/Unpack.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "sim/Packer.h"

namespace vx {
namespace {

TEST(OscUnpack, SensorCoefsOfLinearSensorsOnly) {
    TChannelSensors s{};
    s[0].Conversion = 1;  // 0..5 V -> 0..100 bar
    s[0].MinOut = 0;
    s[0].MaxOut = 5;
    s[0].MinIn = 0;
    s[0].MaxIn = 100;
    s[1].Conversion = 1;  // 1..5 V -> -10..10
    s[1].MinOut = 1;
    s[1].MaxOut = 5;
    s[1].MinIn = -10;
    s[1].MaxIn = 10;
    s[2].Conversion = 0;  // limiting
    s[2].MinOut = 0;
    s[2].MaxOut = 5;
    s[3].Conversion = 1;  // no output span: stays in volts
    s[3].MinOut = s[3].MaxOut = 2;
    const TSensorCoefs c = GetSensorCoefs(s);
    EXPECT_DOUBLE_EQ(c.Slope[0], 20);
    EXPECT_DOUBLE_EQ(c.Offset[0], 0);
    EXPECT_DOUBLE_EQ(c.Slope[1], 5);
    EXPECT_DOUBLE_EQ(c.Offset[1], -15);
    EXPECT_DOUBLE_EQ(c.Slope[1] * 5 + c.Offset[1], 10);
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(c.Slope[i], 0) << i;
        EXPECT_EQ(c.Offset[i], 0) << i;
    }
}

TEST(OscUnpack, RecordTimeLimits) {
    // 13 kHz: Trunc(1.44e8 / 13000) = 11076 ticks.
    const double t = 11076 / 1.44e8;
    EXPECT_DOUBLE_EQ(GetMinRecordTime(13000), 100 * t);
    EXPECT_DOUBLE_EQ(GetMaxRecordTime(13000, TSignalMode::Recorder, 1000000, 5000000), 5000000 * t);
    EXPECT_DOUBLE_EQ(GetMaxRecordTime(13000, TSignalMode::Frames, 1000000, 5000000), 1000000 * t);
    EXPECT_DOUBLE_EQ(GetMaxRecordTime(13000, TSignalMode::Osc, 2000000, 5000000), 2000000 * t);
}

TEST(OscUnpack, TimeShiftTable) {
    struct Case {
        std::vector<int> shown;
        std::vector<double> shiftMs;
        std::vector<double> want;  // seconds, per shown channel
    };
    const double step = 1e-4;  // 10 kHz
    const std::vector<Case> cases = {
        {{0, 1}, {2, 5}, {0, 0.003}},               // both forward: the nearer keeps its place
        {{0, 1}, {-1, 4}, {-0.001, 0.004}},         // opposite ways: as they stand
        {{0, 1}, {-5, -2}, {-0.003, 0}},            // both back
        {{0, 1, 2}, {2, 5, 0}, {0.002, 0.005, 0}},  // an unshifted series pins zero
        {{0, 1}, {0.05, 3}, {0, 0.003}},            // under one sample: ignored
        {{3}, {7}, {0}},                            // a lone series keeps its place
    };
    for (const Case& c : cases) {
        std::array<bool, 8> shown{};
        std::array<double, 8> ms{};
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            shown[static_cast<std::size_t>(c.shown[i])] = true;
            ms[static_cast<std::size_t>(c.shown[i])] = c.shiftMs[i];
        }
        ms[7] = 9;  // a hidden channel's shift counts for nothing
        const auto s = TimeShifts(shown, ms, step);
        for (std::size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_NEAR(s[static_cast<std::size_t>(c.shown[i])], c.want[i], 1e-12)
                << "case " << c.shiftMs[0] << "," << c.shiftMs.back() << " series " << i;
        EXPECT_EQ(s[7], 0);
    }
}

// A recorder header of 1000 samples at 1 kHz on channels 0 and 1, data range 0..1 s.
TAdcPrm RecorderHeader() {
    TAdcPrm h = MakeAdcPrm(std::vector<int>{0, 1}, 1000);
    h.Rate = 1000;
    h.Recorder = 1;
    h.Samples = 1000;
    return h;
}

TEST(OscUnpack, RecorderStretchTable) {
    struct Case {
        double v0, v1;
        double shift0, shift1;
        std::int64_t uf, ue;
        std::int64_t first, end;
        bool skip;
    };
    const std::vector<Case> cases = {
        {0.2, 0.3, 0, 0, 0, 0, 190, 310, false},
        {0.0, 0.005, 0, 0, 0, 0, 0, 15, false},        // near the start: First stops at 0
        {0.995, 1.0, 0, 0, 0, 0, 985, 1000, false},    // End stops at N
        {0.2, 0.3, -20, 0, 0, 0, 190, 330, false},     // a channel drawn earlier needs more after
        {0.2, 0.3, 0, 50, 0, 0, 140, 310, false},      // one drawn later needs more before
        {0.22, 0.28, 0, 0, 190, 310, 210, 290, true},  // inside what is shown: nothing to do
        {0.2, 0.3, 0, 0, 190, 310, 190, 310, true},
        {0.25, 0.35, 0, 0, 190, 310, 240, 360, false},  // past the shown end
        {1.2, 1.3, 0, 0, 0, 0, 990, 1000, false},       // past the data: its last samples
    };
    const TAdcPrm h = RecorderHeader();
    for (const Case& c : cases) {
        std::array<double, 8> ms{};
        ms[0] = c.shift0;
        ms[1] = c.shift1;
        ms[5] = -500;  // channel 5 is off: its shift is no margin
        const TUnpackStretch s = RecorderStretch(h, ms, 0, 1, c.v0, c.v1, c.uf, c.ue);
        EXPECT_EQ(s.First, c.first) << c.v0 << ".." << c.v1;
        EXPECT_EQ(s.End, c.end) << c.v0 << ".." << c.v1;
        EXPECT_EQ(s.Skip, c.skip) << c.v0 << ".." << c.v1;
    }
}

// A frame whose codes encode channel and sample: code = 100 × channel + sample mod 100.
struct Frame {
    TAdcPrm h;
    std::vector<std::uint8_t> bytes;
};
// withSync false: packets without synchronisation bytes.
Frame MakeFrame(std::vector<int> channels, std::uint32_t samples, std::uint32_t pre,
                bool withSync = true) {
    Frame f;
    f.h = MakeAdcPrm(channels, 10000);
    SetFrame(f.h, 0, samples);
    f.h.PreTrigger = pre;
    if (!withSync) {
        f.h.SyncBytes = 0;
        f.h.PacketBytes = 768;
    }
    TPackSource src;
    src.Code = [](int ch, int, std::int64_t scan) {
        return static_cast<std::uint16_t>(100 * ch + scan % 100);
    };
    src.Sync = [](std::int64_t i) { return static_cast<std::uint8_t>(i & 1); };
    f.bytes = PackFrame(f.h, src);
    return f;
}

TEST(OscUnpack, FrameValuesThroughSensorLinesAtTheirTimes) {
    Frame f = MakeFrame({0, 2, 3}, 700, 50);
    TSensorCoefs k;
    k.Slope[2] = 10;
    k.Offset[2] = -1;
    TUnpackedSignal sig;
    ASSERT_TRUE(UnpackSignal(MemorySource(f.h, f.bytes.data(), f.bytes.size()), 0, f.h.Samples, k,
                             0.02, sig));
    EXPECT_EQ(sig.First, 0);
    EXPECT_EQ(sig.End, 700);
    const double T = SamplePeriod(f.h.Rate);
    for (int ch : {0, 2, 3}) {
        const TSeriesPoints& s = sig.Series[static_cast<std::size_t>(ch)];
        ASSERT_EQ(s.Y.size(), 700u) << ch;
        EXPECT_DOUBLE_EQ(s.FirstX, -50 * T);
        EXPECT_DOUBLE_EQ(s.StepX, T);
        for (std::size_t i : {std::size_t{0}, std::size_t{149}, std::size_t{699}}) {
            double v = (100 * ch + static_cast<double>(i % 100)) * f.h.Gain[ch] + f.h.Offset[ch];
            if (ch == 2) v = 10 * v - 1;
            EXPECT_NEAR(s.Y[i], v, 1e-9) << ch << " " << i;
        }
    }
    for (int ch : {1, 4, 5, 6, 7}) EXPECT_TRUE(sig.Series[static_cast<std::size_t>(ch)].Y.empty());
    // The synchronisation line on the times the unpacking gives it, over any stretch.
    for (std::int64_t first : {0, 1, 333}) {
        TUnpackPrm p;
        p.First = first;
        p.End = 700;
        p.Wanted[kSyncChannel] = 1;
        p.Times = 1;
        TUnpackResult r;
        ASSERT_TRUE(Unpack(MemorySource(f.h, f.bytes.data(), f.bytes.size()), p, r));
        TUnpackedSignal part;
        ASSERT_TRUE(UnpackSignal(MemorySource(f.h, f.bytes.data(), f.bytes.size()), first, 700, k,
                                 0.02, part));
        const TSeriesPoints& sync = part.Series[kSyncChannel];
        ASSERT_EQ(sync.Y.size(), r.SyncValues.size());
        ASSERT_GT(r.SyncTime.size(), 2u);
        const std::size_t last = r.SyncTime.size() - 1;
        EXPECT_NEAR(sync.FirstX, r.SyncTime[0], 1e-12) << first;
        EXPECT_NEAR(sync.FirstX + sync.StepX * static_cast<double>(last), r.SyncTime[last], 1e-9);
        EXPECT_EQ(sync.Y.back(), r.SyncValues.back());
    }
    EXPECT_DOUBLE_EQ(sig.Insignificant[0], std::fabs(f.h.Offset[0]) * 0.02);
    EXPECT_DOUBLE_EQ(sig.Insignificant[2], std::fabs(10 * f.h.Offset[2] - 1) * 0.02);
}

// A frame's channels unpacked as codes give, through their lines, the values unpacked as
// values to the bit, in the unpacking and in the chart series that keeps them, on plain
// volts and on sensor lines of either sign; a reused storage keeps values.
TEST(OscUnpack, CodesThroughTheirLinesAreTheValues) {
    const std::vector<int> channels = {0, 2, 3, 5, 7};
    Frame f;
    f.h = MakeAdcPrm(channels, 10000);
    SetFrame(f.h, 0, 3000);
    f.h.PreTrigger = 100;
    for (int c = 0; c < 8; ++c) {
        f.h.Gain[static_cast<std::size_t>(c)] = 10.0 / 4096 * (1 + 0.013 * c);
        f.h.Offset[static_cast<std::size_t>(c)] = -5.0 + 0.1 * c;
    }
    TPackSource packed;
    packed.Code = [](int ch, int, std::int64_t scan) {
        // Codes over the whole 12-bit range, different on every channel.
        const std::uint64_t x = static_cast<std::uint64_t>(scan * 2654435761LL + ch * 97);
        return static_cast<std::uint16_t>((x ^ (x >> 13)) & 0xFFF);
    };
    packed.Sync = [](std::int64_t i) { return static_cast<std::uint8_t>(i & 1); };
    f.bytes = PackFrame(f.h, packed);
    const TSignalSource src = MemorySource(f.h, f.bytes.data(), f.bytes.size());
    TSensorCoefs k;
    k.Slope[2] = 37.3;
    k.Offset[2] = -0.29;
    k.Slope[3] = -0.731;
    k.Offset[3] = 4.1;
    k.Slope[5] = 1.0 / 3;
    TUnpackedSignal values, codes;
    ASSERT_TRUE(UnpackSignal(src, 0, f.h.Samples, k, 0.02, values));
    ASSERT_TRUE(UnpackSignal(src, 0, f.h.Samples, k, 0.02, codes, nullptr, nullptr, true));
    EXPECT_EQ(codes.Insignificant, values.Insignificant);
    for (const int ch : channels) {
        SCOPED_TRACE(ch);
        const TSeriesPoints& v = values.Series[static_cast<std::size_t>(ch)];
        const TSeriesPoints& c = codes.Series[static_cast<std::size_t>(ch)];
        ASSERT_EQ(v.Y.size(), 3000u);
        ASSERT_TRUE(c.Y.empty());
        ASSERT_EQ(c.Codes.size(), v.Y.size());
        EXPECT_EQ(c.FirstX, v.FirstX);
        EXPECT_EQ(c.StepX, v.StepX);
        TFastLineSeries series;
        series.SetCodes(c.FirstX, c.StepX, c.Codes, {c.Gain, c.Offset});
        ASSERT_TRUE(series.YValues.Coded());
        for (std::size_t i = 0; i < v.Y.size(); ++i) {
            ASSERT_EQ(static_cast<double>(c.Codes[i]) * c.Gain + c.Offset, v.Y[i]) << i;
            ASSERT_EQ(series.YValues[static_cast<int>(i)], v.Y[i]) << i;
        }
    }
    EXPECT_EQ(codes.Series[kSyncChannel].Y, values.Series[kSyncChannel].Y);
    TSeriesStorage storage;
    TUnpackedSignal reused;
    ASSERT_TRUE(UnpackSignal(src, 0, f.h.Samples, k, 0.02, reused, &storage, nullptr, true));
    EXPECT_EQ(reused.Series[2].Y, values.Series[2].Y);
    EXPECT_TRUE(reused.Series[2].Codes.empty());
}

TEST(OscUnpack, FailedUnpackLeavesTheSeries) {
    Frame f = MakeFrame({0}, 600, 0);
    TUnpackedSignal sig;
    sig.Series[0].Y = {1, 2, 3};
    // A header claiming more packets than the buffer holds, an empty range.
    TAdcPrm big = f.h;
    big.Samples = 100000;
    big.Packets = 1000;
    EXPECT_FALSE(
        UnpackSignal(MemorySource(big, f.bytes.data(), f.bytes.size()), 0, 100000, {}, 0, sig));
    EXPECT_FALSE(
        UnpackSignal(MemorySource(f.h, f.bytes.data(), f.bytes.size()), 300, 300, {}, 0, sig));
    EXPECT_EQ(sig.Series[0].Y, (std::vector<double>{1, 2, 3}));
}

// Values unpacked into the memory of earlier arrays are those of fresh arrays, over
// stretches starting inside a packet too; an array too small for the stretch is left for a
// fresh one, a far larger one holds the stretch.
TEST(OscUnpack, StorageIsReusedWithTheSameValues) {
    Frame f = MakeFrame({0, 1, 2, 3, 4, 5, 6, 7}, 4000, 0);
    const TSignalSource src = MemorySource(f.h, f.bytes.data(), f.bytes.size());
    TSensorCoefs k;
    k.Slope[3] = 2.5;
    k.Offset[3] = 0.125;
    for (const std::int64_t first : {std::int64_t{0}, std::int64_t{1}, std::int64_t{333}}) {
        TUnpackedSignal fresh, reused;
        ASSERT_TRUE(UnpackSignal(src, first, 3500, k, 0.02, fresh));
        TSeriesStorage storage;
        std::array<const double*, kAnalogChannels> memory{};
        for (std::size_t ch = 0; ch < storage.size(); ++ch) {
            // Channel 5's array is too small, channel 6's far larger; the others are a
            // little larger than the stretch and hold old values.
            storage[ch].assign(ch == 5 ? 100 : ch == 6 ? 100000 : 4000, -7.0);
            memory[ch] = storage[ch].data();
        }
        ASSERT_TRUE(UnpackSignal(src, first, 3500, k, 0.02, reused, &storage));
        for (std::size_t ch = 0; ch < storage.size(); ++ch) {
            EXPECT_EQ(reused.Series[ch].Y, fresh.Series[ch].Y) << first << " ch " << ch;
            EXPECT_EQ(reused.Series[ch].FirstX, fresh.Series[ch].FirstX);
            EXPECT_EQ(reused.Series[ch].Y.data() == memory[ch], ch != 5) << ch;
        }
        EXPECT_EQ(reused.Series[kSyncChannel].Y, fresh.Series[kSyncChannel].Y);
        EXPECT_EQ(reused.First, fresh.First);
        EXPECT_EQ(reused.End, fresh.End);
    }
}

// The synchronisation series into the memory of an earlier array: the values of a fresh
// unpacking (and of the synchronisation channel unpacked alone), with and without
// synchronisation bytes in the packets (without them a zero per scan).
TEST(OscUnpack, SyncStorageIsReusedWithTheSameValues) {
    for (const bool withSync : {true, false}) {
        const Frame f = MakeFrame({0, 1, 2, 3, 4, 5, 6, 7}, 4000, 0, withSync);
        ASSERT_EQ(f.h.SyncBytes > 0, withSync);
        const TSignalSource src = MemorySource(f.h, f.bytes.data(), f.bytes.size());
        for (const std::int64_t first : {std::int64_t{0}, std::int64_t{1}, std::int64_t{333}}) {
            TUnpackPrm p;
            p.First = first;
            p.End = 3500;
            p.Wanted[kSyncChannel] = 1;
            TUnpackResult alone;
            ASSERT_TRUE(Unpack(src, p, alone));
            const std::vector<double> want(alone.SyncValues.begin(), alone.SyncValues.end());
            ASSERT_FALSE(want.empty());
            if (!withSync) {
                EXPECT_EQ(want, std::vector<double>(static_cast<std::size_t>(3500 - first), 0.0));
            }

            TUnpackedSignal fresh, reused;
            ASSERT_TRUE(UnpackSignal(src, first, 3500, {}, 0.02, fresh));
            EXPECT_EQ(fresh.Series[kSyncChannel].Y, want) << withSync << " " << first;
            TSeriesStorage storage;
            std::vector<double> sync(4000, -7.0);
            const double* memory = sync.data();
            ASSERT_TRUE(UnpackSignal(src, first, 3500, {}, 0.02, reused, &storage, &sync));
            const TSeriesPoints& a = fresh.Series[kSyncChannel];
            const TSeriesPoints& b = reused.Series[kSyncChannel];
            EXPECT_EQ(b.Y, want) << withSync << " " << first;
            EXPECT_EQ(b.Y.data(), memory);
            EXPECT_EQ(b.FirstX, a.FirstX);
            EXPECT_EQ(b.StepX, a.StepX);
            for (std::size_t ch = 0; ch < kAnalogChannels; ++ch)
                EXPECT_EQ(reused.Series[ch].Y, fresh.Series[ch].Y) << ch;
            // An array too small is left for a fresh one.
            std::vector<double> small(10, -7.0);
            TUnpackedSignal again;
            ASSERT_TRUE(UnpackSignal(src, first, 3500, {}, 0.02, again, nullptr, &small));
            EXPECT_EQ(again.Series[kSyncChannel].Y, want);
        }
    }
}

TEST(OscUnpack, ShiftMovesOnlyShiftedSeriesStart) {
    Frame f = MakeFrame({0, 1}, 600, 0);
    TUnpackedSignal sig;
    ASSERT_TRUE(
        UnpackSignal(MemorySource(f.h, f.bytes.data(), f.bytes.size()), 0, 600, {}, 0, sig));
    const double x0 = sig.Series[0].FirstX;
    std::array<double, 8> ms{};
    ms[0] = 2;
    ms[1] = 5;
    ApplyTimeShift(sig, ms, 1 / f.h.Rate);
    EXPECT_DOUBLE_EQ(sig.Series[0].FirstX, x0);
    EXPECT_NEAR(sig.Series[1].FirstX, x0 + 0.003, 1e-12);
    EXPECT_DOUBLE_EQ(sig.Series[1].StepX, sig.Series[0].StepX);
}

}  // namespace
}  // namespace vx
