/*
 * Checks the simulator's signal generators against values worked out by hand. A test starts from a
 * zeroed buffer of doubles, lets the generators add into it, and turns the sum into 12-bit codes
 * with ToCodes as the last step, so rounding and clipping are seen on the finished mix. Noise is
 * judged on the raw doubles, and the sync pulses come as bytes of their own.
 */
#include "sim/Generators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace vx {
namespace {

TEST(Generators, CodesAreRoundedAndClamped) {
    EXPECT_EQ(ToCode(2.5), 2);  // halves to even
    EXPECT_EQ(ToCode(3.5), 4);
    EXPECT_EQ(ToCode(-0.4), 0);
    EXPECT_EQ(ToCode(-300), 0);
    EXPECT_EQ(ToCode(4094.6), 4095);
    EXPECT_EQ(ToCode(1e9), 4095);
    // NaN compares false with both bounds, so an ordinary clamp would pass it on to an integer
    // conversion that is undefined.
    EXPECT_EQ(ToCode(NAN), 0);
}

TEST(Generators, SineHasItsExtremesAndPeriod) {
    // 100 Hz at 10 kHz: 100 samples per period, the peak a quarter period in.
    std::vector<double> s(1000);
    AddSine(s, 10000, {.Amplitude = 1000, .Offset = 2048, .Frequency = 100});
    const auto codes = ToCodes(s);
    EXPECT_EQ(codes[0], 2048);
    EXPECT_EQ(codes[25], 3048);
    EXPECT_EQ(codes[75], 1048);
    EXPECT_EQ(*std::max_element(codes.begin(), codes.end()), 3048);
    EXPECT_EQ(*std::min_element(codes.begin(), codes.end()), 1048);
    // Compared as codes, because the doubles of two periods may differ in their last bits.
    for (std::size_t i = 0; i + 100 < codes.size(); ++i) ASSERT_EQ(codes[i], codes[i + 100]) << i;

    // A quarter-period phase starts at the peak.
    std::vector<double> c(4);
    AddSine(c, 10000,
            {.Amplitude = 1000, .Offset = 2048, .Frequency = 100, .Phase = std::numbers::pi / 2});
    EXPECT_EQ(ToCode(c[0]), 3048);
}

TEST(Generators, OverdrivenSineIsClippedToTheConverterRange) {
    std::vector<double> s(100);
    // Unclipped, this sine would run from -1952 to 6048, past both ends of the range.
    AddSine(s, 10000, {.Amplitude = 4000, .Offset = 2048, .Frequency = 100});
    const auto codes = ToCodes(s);
    EXPECT_EQ(*std::max_element(codes.begin(), codes.end()), 4095);
    EXPECT_EQ(*std::min_element(codes.begin(), codes.end()), 0);
}

TEST(Generators, PulsesHaveTheirPeriodDutyAndDelay) {
    struct Case {
        double duty, delay;
        // At 10 kHz a period is 100 samples, so a duty of 0.3 is high for 30. The delay of 0.0101
        // s is 101 samples, longer than a period, and must not wrap around to 1. A duty of 1.0
        // never falls.
        int firstHigh, highPerPeriod;
    } cases[] = {{0.3, 0, 0, 30}, {0.3, 0.0025, 25, 30}, {0.5, 0.0101, 101, 50}, {1.0, 0, 0, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.duty);
        std::vector<double> s(1000);
        AddPulses(s, 10000,
                  {.Period = 0.01, .Duty = c.duty, .Low = 100, .High = 3000, .Delay = c.delay});
        const auto codes = ToCodes(s);
        for (int i = 0; i < 1000; ++i) {
            const int phase = i - c.firstHigh;
            // The remainder of a negative phase is not positive and would count as high, hence the
            // check that the first pulse has begun.
            const bool high = phase >= 0 && phase % 100 < c.highPerPeriod;
            ASSERT_EQ(codes[i], high ? 3000 : 100) << "sample " << i;
        }
    }
}

TEST(Generators, NoiseIsDeterministicPerSeed) {
    for (NoiseKind kind : {NoiseKind::Uniform, NoiseKind::Gaussian}) {
        std::vector<double> a(100000), b(100000), other(100000);
        AddNoise(a, {kind, 50, 7});
        AddNoise(b, {kind, 50, 7});
        AddNoise(other, {kind, 50, 8});
        EXPECT_EQ(a, b);
        EXPECT_NE(a, other);

        const double mean = std::accumulate(a.begin(), a.end(), 0.0) / a.size();
        double var = 0;
        for (double x : a) var += (x - mean) * (x - mean);
        const double sd = std::sqrt(var / a.size());
        // With 100000 values the mean scatters by about 50 / sqrt(100000) = 0.16 at most, so 1
        // leaves ample room.
        EXPECT_NEAR(mean, 0, 1);
        if (kind == NoiseKind::Uniform) {
            EXPECT_LE(*std::max_element(a.begin(), a.end()), 50);
            EXPECT_GE(*std::min_element(a.begin(), a.end()), -50);
            // The 50 is the bound of uniform noise, whose deviation is then 50 / sqrt(3) = 28.9,
            // but the deviation itself of Gaussian noise.
            EXPECT_NEAR(sd, 50 / std::sqrt(3.0), 0.5);
        } else {
            EXPECT_NEAR(sd, 50, 0.5);
        }
    }
    // A known start of the sequence pins the generator down across builds.
    NoiseSource src(0);
    EXPECT_EQ(src.Next(), 0xE220A8397B1DCDAFull);
}

TEST(Generators, SyncPulsesFallOnTheirSamples) {
    // 20 kHz, one mark of 1 ms every 50 ms, the first 3.1 ms in: samples 62-81, 1062-1081, ...
    const auto sync = MakeSyncPulses(
        3000, 20000,
        {.Period = 0.05, .Width = 0.001, .Level = 200, .Baseline = 10, .Delay = 0.0031});
    ASSERT_EQ(sync.size(), 3000u);
    for (int i = 0; i < 3000; ++i) {
        const bool mark = (i >= 62 && (i - 62) % 1000 < 20);
        ASSERT_EQ(sync[i], mark ? 200 : 10) << "sample " << i;
    }
    // No period: baseline only.
    const auto flat = MakeSyncPulses(10, 20000, {.Period = 0, .Width = 0.001, .Level = 200});
    // With Baseline left out the bytes must be 0, and Level must not show.
    EXPECT_EQ(flat, std::vector<std::uint8_t>(10, 0));
}

TEST(Generators, SignalsAddUp) {
    const double rate = 10000;
    std::vector<double> sine(500), pulses(500), mix(500);
    AddSine(sine, rate, {.Amplitude = 500, .Frequency = 50});
    AddPulses(pulses, rate, {.Period = 0.005, .Duty = 0.2, .Low = 0, .High = 800});
    AddConstant(mix, 1000);
    AddSignal(mix, sine);
    AddPulses(mix, rate, {.Period = 0.005, .Duty = 0.2, .Low = 0, .High = 800});
    // The exact comparison holds because the sum is formed in the order the generators ran:
    // constant, sine, pulses. Another order could round differently.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(mix[i], 1000 + sine[i] + pulses[i]) << i;
    const auto codes = ToCodes(mix);
    EXPECT_EQ(codes[0], 1800);  // 1000 + sin(0) + a pulse
    // A pulse lasts 0.2 * 50 = 10 samples, 0 to 9, so sample 10 is the first without one: 1000 +
    // 154.5 gives 1155.
    EXPECT_EQ(codes[10], 1000 + std::lround(500 * std::sin(2 * std::numbers::pi * 50 * 10 / rate)));
}

}  // namespace
}  // namespace vx
