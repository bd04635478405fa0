// The spectrogram: frame count, bin spacing, the colour map's anchors, the all-equal
// failure, the auto range of two tones in turn and of content within a bin or two, the auto-range
// button's axis settings, and the cells a view shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analyses/spectrum/engine/SpaCalc.h"
#include "analyses/spectrum/engine/Spectrogram.h"
#include "tests/analyses/spectrum/SpectrumFixture.h"

namespace vx {
namespace {

std::vector<double> Seconds(int n, double fs) {
    std::vector<double> x;
    SpaSourceX(0, fs, n, nullptr, x);
    return x;
}

TEST(Spectrogram, FramesAndBins) {
    EXPECT_EQ(SgmFrameCount(511), 0);
    EXPECT_EQ(SgmFrameCount(512), 1);
    EXPECT_EQ(SgmFrameCount(1024), 5);
    EXPECT_EQ(SgmFrameCount(1 << 20), 8189);

    const double fs = 20000;
    const TSpaFreqUnit u = SpaFreqUnit(fs);
    ASSERT_EQ(u.Exponent, 3);
    const std::vector<double> v = test::Tones(fs, 512, 0, 1, 2500);
    TSpectrogram s;
    ASSERT_TRUE(ComputeSpectrogram(v, u.Scaled, Seconds(512, fs), false, s));
    EXPECT_EQ(s.Frames(), 1);
    EXPECT_DOUBLE_EQ(s.FrameTimes[0], 256 / fs);
    EXPECT_DOUBLE_EQ(s.BinFreqs[1], 0.0390625);
    EXPECT_DOUBLE_EQ(s.BinFreqs[255], 255 * 0.0390625);
    EXPECT_DOUBLE_EQ(u.Scaled / 2, 10);  // the axis: 0 .. 10 kHz
    // 2500 Hz is bin 64, amplitude 1 without the window in linear mode.
    EXPECT_NEAR(s.Levels[64], 1, 1e-9);
    EXPECT_NEAR(SgmValueAt(s, 2.5, 0), 1, 1e-9);
    EXPECT_NEAR(SgmValueAt(s, 2.51, 99), 1, 1e-9);  // nearest frame and bin
    EXPECT_TRUE(std::isnan(SgmValueAt(TSpectrogram{}, 2.5, 0)));
}

TEST(Spectrogram, ColourMapAnchorsAndBetween) {
    const struct {
        double V;
        std::uint32_t Colour;
    } cases[] = {
        {0, 0x0000FF},      // max: red
        {-50, 0xFF8000},    // min
        {-25, 0x00F0F0},    // mid
        {-60, 0xFF5300},    // below min: each channel on its line, clamped
        {-37.5, 0x80B878},  // halfway up the first line: R 120, G 184, B 128 (127.5 to even)
        {-12.5, 0x0078F8},  // halfway up the second: R 247.5 -> 248, G 120, B 0
        {NAN, 0xFF8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.V);
        EXPECT_EQ(SgmColour(c.V, -50, 0), c.Colour) << std::hex << SgmColour(c.V, -50, 0);
    }
}

TEST(Spectrogram, DecibelsSpanFiftyAndAllEqualFails) {
    const double fs = 10000;
    std::vector<double> v = test::Tones(fs, 2048, 0, 2, 1250);
    TSpectrogram s;
    ASSERT_TRUE(ComputeSpectrogram(v, 10, Seconds(2048, fs), true, s));
    const auto [lo, hi] = std::minmax_element(s.Levels.begin(), s.Levels.end());
    EXPECT_EQ(*hi, 0);
    EXPECT_EQ(*lo, -50);
    const auto top = static_cast<std::size_t>(hi - s.Levels.begin());
    EXPECT_EQ(s.Colours[top], kSgmColourHigh);
    EXPECT_EQ(s.Colours[static_cast<std::size_t>(lo - s.Levels.begin())], kSgmColourLow);
    EXPECT_EQ(top % kSgmBins, 64u);

    for (const bool dB : {false, true}) {
        SCOPED_TRACE(dB);
        std::vector<double> zero(1024, 0.0);
        EXPECT_FALSE(ComputeSpectrogram(zero, 10, Seconds(1024, fs), dB, s));
        EXPECT_TRUE(s.Empty());
        EXPECT_TRUE(s.Levels.empty());
        EXPECT_EQ(s.AutoLow, 0);
    }
    // Too few values or X values.
    EXPECT_FALSE(ComputeSpectrogram(std::vector<double>(511, 1.0), 10, Seconds(511, fs), false, s));
    EXPECT_FALSE(ComputeSpectrogram(v, 10, Seconds(1000, fs), false, s));
}

// 1250 Hz (amplitude 2) in the first half, 3125 Hz (0.5) in the second: each frame peaks at
// its tone's bin, and the linear auto range spans both tones.
TEST(Spectrogram, TwoTonesInTurnAndTheAutoRange) {
    const double fs = 10000;
    const int N = 8192;
    std::vector<double> v = test::Tones(fs, N / 2, 0, 2, 1250);
    const std::vector<double> second = test::Tones(fs, N / 2, 0, 0.5, 3125);
    v.insert(v.end(), second.begin(), second.end());
    TSpectrogram s;
    ASSERT_TRUE(ComputeSpectrogram(v, 10, Seconds(N, fs), false, s));
    ASSERT_EQ(s.Frames(), 61);
    const auto peakBin = [&](int frame) {
        const auto row = s.Levels.begin() + frame * kSgmBins;
        return static_cast<int>(std::max_element(row, row + kSgmBins) - row);
    };
    EXPECT_EQ(peakBin(0), 64);
    EXPECT_EQ(peakBin(27), 64);
    EXPECT_EQ(peakBin(33), 160);
    EXPECT_EQ(peakBin(60), 160);
    EXPECT_DOUBLE_EQ(s.AutoLow, 1.25);
    EXPECT_DOUBLE_EQ(s.AutoHigh, 3.125);

    TSgmSDS sds;
    ASSERT_TRUE(SgmAutoScaleSDS(true, s.AutoLow, s.AutoHigh, 0, 5, 0.3, sds));
    EXPECT_DOUBLE_EQ(sds.Scale, 1.875 / 5);
    EXPECT_DOUBLE_EQ(sds.Drift, (4.375 - 5) / 2);
    EXPECT_DOUBLE_EQ(sds.Shift, 0.3);
    ASSERT_TRUE(SgmAutoScaleSDS(true, 1.25, 1.26, 0, 5, 0.3, sds));
    EXPECT_DOUBLE_EQ(sds.Scale, 0.1);
    ASSERT_TRUE(SgmAutoScaleSDS(false, s.AutoLow, s.AutoHigh, 0, 5, 0.3, sds));
    EXPECT_DOUBLE_EQ(sds.Scale, 1);
    EXPECT_DOUBLE_EQ(sds.Drift, 0);
    EXPECT_DOUBLE_EQ(sds.Shift, 0.5);

    // A pure tone fills one bin; the range around it is a few bins wide, so the button
    // still zooms to it.
    ASSERT_TRUE(
        ComputeSpectrogram(test::Tones(fs, 2048, 0, 1, 1250), 10, Seconds(2048, fs), false, s));
    EXPECT_DOUBLE_EQ(s.AutoLow, 62 * 10.0 / 512);
    EXPECT_DOUBLE_EQ(s.AutoHigh, 66 * 10.0 / 512);
    EXPECT_TRUE(SgmAutoScaleSDS(true, s.AutoLow, s.AutoHigh, 0, 5, 0.5, sds));
}

// Content in the lowest bins: a 25 Hz firing frequency and its harmonics at 100 kHz, and
// the top bin at the other end of the range. The range is a few bins wide, within the bins.
TEST(Spectrogram, TheAutoRangeIsNeverNarrowerThanAFewBins) {
    const struct {
        const char* Name;
        double Fs, F1, A2, F2;
        double Low;  // in bins, of the linear range
    } cases[] = {
        {"firing frequency", 100000, 25, 0, 0, 0},
        {"firing and second harmonic", 100000, 25, 0.5, 50, 0},
        {"in the top bin", 10000, 255 * 10000.0 / 512, 0, 0, 251},
    };
    for (const auto& c : cases) {
        for (const bool dB : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.Name << (dB ? ", dB" : ", linear"));
            const int N = 16384;
            const double scaled = c.Fs / 1000;
            TSpectrogram s;
            ASSERT_TRUE(ComputeSpectrogram(test::Tones(c.Fs, N, 0, 1, c.F1, c.A2, c.F2), scaled,
                                           Seconds(N, c.Fs), dB, s));
            const double bin = scaled / kSgmFrame;
            EXPECT_GE(s.AutoHigh - s.AutoLow, kSgmAutoMinBins * bin - 1e-12);
            if (!dB) {
                EXPECT_DOUBLE_EQ(s.AutoLow, c.Low * bin);
            }
            EXPECT_GE(s.AutoLow, 0);
            EXPECT_LE(s.AutoHigh, 255 * bin + 1e-12);
            TSgmSDS sds;
            EXPECT_TRUE(SgmAutoScaleSDS(true, s.AutoLow, s.AutoHigh, 0, scaled / 2, 0.5, sds));
        }
    }
}

TEST(Spectrogram, CellEdgesAndVisibleCells) {
    const std::vector<double> c = {1, 2, 4, 8};
    EXPECT_EQ(SgmCellEdges(c, 0, 100), (std::vector<double>{0.5, 1.5, 3, 6, 10}));
    EXPECT_EQ(SgmCellEdges(std::vector<double>{5}, -1, 9), (std::vector<double>{-1, 9}));
    EXPECT_TRUE(SgmCellEdges({}, 0, 1).empty());

    const std::vector<double> e = {0.5, 1.5, 3, 6, 10};
    const struct {
        double Min, Max;
        int First, Last;
    } cases[] = {
        {0, 100, 0, 3},                   // all
        {2, 5, 1, 2},                     // cells 1 and 2 meet 2..5
        {3, 3, 1, 2},                     // an edge touches both cells
        {6.5, 7, 3, 3}, {11, 12, 0, -1},  // none
        {-5, 0, 0, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Min);
        const TSgmCellRange r = SgmVisibleCells(e, k.Min, k.Max);
        EXPECT_EQ(r.First, k.First);
        EXPECT_EQ(r.Last, k.Last);
    }
}

}  // namespace
}  // namespace vx
