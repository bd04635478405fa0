// The numbers the spectrum analyser's results turn on, each with a case just inside and one
// just outside: the doubling of the window below 95 % of the range, the unit of the
// frequency axis, the filter curve's reach to the range and its line's hit distance, the
// spectrogram's Hann window (dB mode only) and bin 0, and its automatic range (20 dB below
// the strongest bin's average, or a tenth of its sum in linear mode).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "analyses/spectrum/engine/FltEdit.h"
#include "analyses/spectrum/engine/SgmPoints.h"
#include "analyses/spectrum/engine/SpaCalc.h"
#include "analyses/spectrum/engine/SpaFilter.h"
#include "analyses/spectrum/engine/Spectrogram.h"

namespace vx {
namespace {

struct TTone {
    double Amplitude;
    double Frequency;
};

// Tones at rate fs, n samples.
std::vector<double> Tones(double fs, int n, const std::vector<TTone>& tones) {
    std::vector<double> v(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
        for (const TTone& t : tones)
            v[static_cast<std::size_t>(i)] +=
                t.Amplitude * std::sin(2 * std::numbers::pi * t.Frequency * i / fs);
    return v;
}

std::vector<double> Seconds(int n, double fs) {
    std::vector<double> x;
    SpaSourceX(0, fs, n, nullptr, x);
    return x;
}

TEST(SpaRules, TheWindowDoublesBelowNinetyFivePercentOfTheRange) {
    const struct {
        const char* Name;
        std::int64_t Start, End, Count;
        TSpaWindow Window;
    } cases[] = {
        // 1024 / 1076 = 95.17 %: kept, 26 samples left out on each side.
        {"1076: 1024 covers 95.17 %", 1000, 2076, 100000, {1026, 2050, 1024}},
        // 1024 / 1078 = 94.99 %: doubled, 485 beyond each side.
        {"1078: 1024 covers 94.99 %", 1000, 2078, 100000, {515, 2563, 2048}},
        // The doubled window needs 2N samples in the record: exactly 1024 is enough.
        {"1000 in a record of 1024", 12, 1012, 1024, {0, 1024, 1024}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSpaWindow w;
        ASSERT_EQ(ChooseSpaWindow(c.Start, c.End, c.Count, w), TSpaWindowCheck::Ok);
        EXPECT_EQ(w, c.Window);
    }
}

TEST(SpaRules, TheFilterCurveReachesTheRangeWithinATenthOfAPercent) {
    // A range of 0 .. 10000 Hz: the tolerance is 10 Hz. A curve ending more than that short
    // of the top gets a point there at its last gain; one ending beyond it gets a point at
    // the top on its line; within it the curve stays.
    const struct {
        double Last;
        TSpaCurve Want;
    } cases[] = {
        {9989, {{0, 9989, 10000}, {1, 0.5, 0.5}}},
        {9991, {{0, 9991}, {1, 0.5}}},
        {10009, {{0, 10009}, {1, 0.5}}},
        {10011, {{0, 10000, 10011}, {1, 0.5 + 0.5 * 11 / 10011, 0.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Last);
        TSpaCurve curve{{0, c.Last}, {1, 0.5}};
        ExtendSpaCurve(curve, 0, 10000);
        ASSERT_EQ(curve.X, c.Want.X);
        ASSERT_EQ(curve.Y.size(), c.Want.Y.size());
        for (std::size_t i = 0; i < curve.Y.size(); ++i)
            EXPECT_NEAR(curve.Y[i], c.Want.Y[i], 1e-12);
    }
}

TEST(SpaRules, TheFilterLineIsHitWithinThreePixels) {
    // One pixel a hertz and a pixel a gain unit; the line from (100, 50) to (300, 50).
    TFltAxes axes;
    axes.FreqToPix = [](double f) { return static_cast<int>(std::lround(f)); };
    axes.GainToPix = [](double g) { return static_cast<int>(std::lround(g)); };
    const TSpaCurve curve{{100, 300}, {50, 50}};
    const struct {
        int X, Y;
        int Segment;
    } cases[] = {{200, 53, 0},  {200, 54, -1}, {200, 47, 0},
                 {200, 46, -1}, {303, 50, 0},  {304, 50, -1}};
    TFltEditModel model;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        EXPECT_EQ(model.HitSegment(curve, axes, c.X, c.Y), c.Segment);
    }
}

// A tone on an exact bin of a 512-sample frame (fs 512 Hz: bin k is k Hz) over an offset.
// Without a window the tone fills its bin alone; the Hann window 0.5 - 0.5 cos(2 pi j / 512)
// halves it and puts a quarter into each neighbour (-6.02 dB against it), nothing farther
// out. Bin 0, halved, shows the mean (through the window, half of it).
// A point copied with a blank step in degrees steps one cylinder interval, 720 / n rounded
// to whole degrees: 102.86 up, 65.45 down.
TEST(SgmRules, TheBlankCopyStepIsTheCylinderIntervalRounded) {
    const struct {
        int Cylinders;
        double Step;
    } cases[] = {{1, 720}, {4, 180}, {7, 103}, {11, 65}};
    for (const auto& c : cases) EXPECT_EQ(SgmBlankStep(c.Cylinders), c.Step) << c.Cylinders;
}

TEST(SgmRules, TheHannWindowOnlyInDecibels) {
    const double fs = 512;
    std::vector<double> v = Tones(fs, 512, {{2, 32}});
    for (double& x : v) x += 0.25;
    const double quarter = 20 * std::log10(0.5);  // a neighbour against the peak
    const struct {
        bool Db;
        double Bin31, Bin32, Bin30, Bin0;
    } cases[] = {
        {false, 0, 2, 0, 0.25},
        {true, quarter, 0, kSgmDbFloor, 20 * std::log10(0.125)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Db);
        TSpectrogram s;
        ASSERT_TRUE(ComputeSpectrogram(v, fs, Seconds(512, fs), c.Db, s));
        ASSERT_EQ(s.Frames(), 1);
        EXPECT_NEAR(s.Levels[31], c.Bin31, 1e-9);
        EXPECT_NEAR(s.Levels[33], c.Bin31, 1e-9);
        EXPECT_NEAR(s.Levels[32], c.Bin32, 1e-9);
        EXPECT_NEAR(s.Levels[30], c.Bin30, 1e-9);
        EXPECT_NEAR(s.Levels[0], c.Bin0, 1e-9);
    }
}

// Two strong tones at bins 28 and 32 and a weak one at bin 96, in 5 frames. The range
// reaches the weak tone only when its bin's sum is above the threshold.
TEST(SgmRules, TheAutoRangeThreshold) {
    const double fs = 512;
    const struct {
        const char* Name;
        bool Db;
        double Weak;
        int Low, High;
    } cases[] = {
        // dB: the strong bins read 0 dB in every frame, the threshold is an average of -20 dB;
        // the Hann window puts the strong tones' neighbours at -6 dB.
        {"dB, weak at -19.9 dB", true, std::pow(10, -19.9 / 20), 27, 96},
        {"dB, weak at -20.1 dB", true, std::pow(10, -20.1 / 20), 27, 33},
        // Linear: a tenth of the strongest bin's sum.
        {"linear, weak at 0.101", false, 0.101, 28, 96},
        {"linear, weak at 0.099", false, 0.099, 28, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<double> v = Tones(fs, 1024, {{1, 28}, {1, 32}, {c.Weak, 96}});
        TSpectrogram s;
        ASSERT_TRUE(ComputeSpectrogram(v, fs, Seconds(1024, fs), c.Db, s));
        ASSERT_EQ(s.Frames(), 5);
        EXPECT_DOUBLE_EQ(s.AutoLow, c.Low);
        EXPECT_DOUBLE_EQ(s.AutoHigh, c.High);
    }
}

TEST(SpaRules, TheFrequencyUnitChangesAboveAThousandAndAMillion) {
    const struct {
        double Fs;
        int Exponent;
    } cases[] = {{1000, 0}, {1000.5, 3}, {1e6, 3}, {1e6 + 1, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fs);
        EXPECT_EQ(SpaFreqUnit(c.Fs).Exponent, c.Exponent);
    }
}

}  // namespace
}  // namespace vx
