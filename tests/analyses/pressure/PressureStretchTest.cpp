// The tooth search's longest stretch beyond a level, taken over codes many at a time: the
// same stretch as the plain loop over the values finds, wherever it lies, whichever way the
// values run with the codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "analyses/cylinder/pressure/engine/CpxStretch.h"
#include "analyses/cylinder/pressure/engine/CpxTypes.h"

namespace vx {
namespace {

constexpr int kCodes = 4096;

struct TStretch {
    std::int64_t Start = 0, Length = 0;
    bool operator==(const TStretch&) const = default;
};

// The plain loop: the first stretch longer than every one before it.
TStretch PlainStretch(const std::vector<std::uint16_t>& codes, const std::vector<double>& value,
                      std::int64_t from, std::int64_t to, double level, bool high) {
    TStretch best;
    std::int64_t run = 0, runStart = 0;
    for (std::int64_t i = from; i <= to; ++i) {
        const double v = value[codes[static_cast<std::size_t>(i)]];
        if (!(high ? v >= level : v < level)) {
            run = 0;
            continue;
        }
        if (run == 0) runStart = i;
        if (++run > best.Length) best = {runStart, run};
    }
    return best;
}

// Values rising with the code in flat steps of `per` codes, and the same falling (an inverted
// channel).
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

struct TValues {
    std::vector<double> Rising, Falling;
    TValues(int per, double step, double offset) : Rising(kCodes), Falling(kCodes) {
        for (int c = 0; c < kCodes; ++c) {
            const auto i = static_cast<std::size_t>(c);
            Rising[i] = static_cast<double>(c / per) * step + offset;
            Falling[i] = -Rising[i];
        }
    }
};

TEST(PressureStretch, CodesGiveThePlainLoopsStretch) {
    std::mt19937 gen(5);
    const TValues values(3, 0.0025, -1.7);
    const std::vector<double>&rising = values.Rising, &falling = values.Falling;
    struct TCase {
        const char* Name;
        std::size_t N;
        // Code of sample i: long runs crossing the 64-sample words, noise about a level, ties.
        std::uint16_t (*Code)(std::size_t i, std::mt19937& gen);
    };
    const TCase cases[] = {
        {"square wave, runs across words", 5000,
         [](std::size_t i, std::mt19937&) {
             return static_cast<std::uint16_t>((i / 97) % 2 != 0 ? 3900 : 150);
         }},
        {"noise about the middle", 3000,
         [](std::size_t, std::mt19937& g) { return static_cast<std::uint16_t>(2000 + g() % 100); }},
        {"equal runs: the first stays", 640,
         [](std::size_t i, std::mt19937&) {
             return static_cast<std::uint16_t>((i / 64) % 2 != 0 ? 4095 : 0);
         }},
        {"all one side", 700, [](std::size_t, std::mt19937&) { return std::uint16_t{4095}; }},
        {"sparse", 2000,
         [](std::size_t i, std::mt19937& g) {
             return static_cast<std::uint16_t>(i % 131 == 0 || g() % 50 == 0 ? 4000 : 10);
         }},
    };
    // Levels between the codes' values, on one of them, and beyond all of them.
    const double levels[] = {0.0, 1.62, rising[2049], -5.0, 5.0};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<std::uint16_t> codes(k.N);
        for (std::size_t i = 0; i < k.N; ++i) codes[i] = k.Code(i, gen);
        const auto n = static_cast<std::int64_t>(k.N);
        // Ranges from word boundaries and from inside them, to the end and short of it.
        const std::int64_t ranges[][2] = {{0, n - 1}, {1, n - 2}, {63, n - 65},
                                          {130, 200}, {7, 7},     {10, 9}};
        for (const bool up : {true, false}) {
            const std::vector<double>& value = up ? rising : falling;
            ASSERT_TRUE(CpxValuesInOrder(value.data(), kCodes, up));
            ASSERT_FALSE(CpxValuesInOrder(value.data(), kCodes, !up));
            for (const double level : levels)
                for (const bool high : {true, false})
                    for (const auto& r : ranges) {
                        int lo = 0, hi = 0;
                        CpxCodesBeyond(value.data(), kCodes, up, level, high, lo, hi);
                        TStretch got;
                        CpxLongestCodeStretch(codes.data(), r[0], r[1], lo, hi, got.Start,
                                              got.Length);
                        const TStretch want = PlainStretch(codes, value, r[0], r[1], level, high);
                        EXPECT_EQ(got, want) << (up ? "rising" : "falling") << " level " << level
                                             << (high ? " high " : " low ") << r[0] << ".." << r[1]
                                             << ": got " << got.Start << "+" << got.Length
                                             << ", want " << want.Start << "+" << want.Length;
                    }
        }
    }
}

// The codes inside a band (lo, hi), counted eight at a time: the plain count of the values
// inside, for bands between values, on them, empty, not a number, and lengths around the
// eight-code steps.
TEST(PressureStretch, BandCountOverCodesIsThePlainCount) {
    std::mt19937 gen(9);
    const TValues values(2, 0.004, -3.1);
    const std::vector<double>&rising = values.Rising, &falling = values.Falling;
    std::vector<std::uint16_t> codes(300007);
    for (auto& c : codes) c = static_cast<std::uint16_t>(gen() % kCodes);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double bands[][2] = {
        {-1.0, 1.0}, {rising[100], rising[3001]}, {0.5, 0.5}, {2.0, -2.0}, {-9.0, 9.0}, {nan, 1.0},
        {-1.0, nan}, {rising[0], rising[1]}};
    for (const bool up : {true, false}) {
        const std::vector<double>& value = up ? rising : falling;
        for (const auto& b : bands)
            for (const std::size_t len : {std::size_t{0}, std::size_t{7}, std::size_t{8},
                                          std::size_t{1001}, codes.size()}) {
                std::int64_t want = 0;
                for (std::size_t i = 0; i < len; ++i) {
                    const double v = value[codes[i]];
                    want += v > b[0] && v < b[1];
                }
                int first = 0, last = 0;
                CpxCodesBetween(value.data(), kCodes, up, b[0], b[1], first, last);
                EXPECT_EQ(
                    CpxCountCodesWithin(codes.data(), static_cast<std::int64_t>(len), first, last),
                    want)
                    << (up ? "rising " : "falling ") << b[0] << ".." << b[1] << ", " << len;
            }
    }
}

// The tooth search over codes whose values run in code order (taken in runs) finds the very
// teeth the search over the values finds: a wheel of 60-2 teeth as an inductive sensor gives it
// at cranking and running speeds, a Hall sensor's square wave (sharp teeth), either polarity,
// noise about the levels, and a trace whose levels cross.
TEST(PressureStretch, ToothSearchOverCodesIsTheSearchOverValues) {
    constexpr double kRate = 500000;
    const double pi = std::acos(-1.0);
    struct TCase {
        const char* Name;
        double Rpm;
        bool Hall, Falling;
        double Noise;  // codes
    };
    const TCase cases[] = {{"inductive, cranking", 250, false, false, 3},
                           {"inductive, running", 3000, false, false, 8},
                           {"inductive, inverted", 1500, false, true, 8},
                           {"Hall", 2000, true, false, 2},
                           {"Hall, inverted, noisy", 900, true, true, 60},
                           {"noise only", 0, false, false, 400}};
    const TValues values(1, 0.0024, -4.9);
    std::mt19937 gen(13);
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        const std::size_t n = 600000;
        std::normal_distribution<double> noise(0, k.Noise);
        std::vector<std::uint16_t> codes(n);
        std::vector<double> trace(n);
        const std::vector<double>& value = k.Falling ? values.Falling : values.Rising;
        for (std::size_t i = 0; i < n; ++i) {
            // Tooth angle: 60 places a turn, the last two without a tooth.
            const double turns = k.Rpm / 60 * static_cast<double>(i) / kRate;
            const double place = (turns - std::floor(turns)) * 60;
            const bool gap = place >= 58;
            const double phase = 2 * pi * (place - std::floor(place));
            // An inductive sensor's swing grows with the speed; a Hall sensor's does not.
            const double swing = k.Hall ? (std::sin(phase) > 0 ? 1.0 : -1.0)
                                        : std::sin(phase) * std::min(1.0, k.Rpm / 1000);
            const double level = gap ? 0 : swing * 1500;
            codes[i] = static_cast<std::uint16_t>(
                std::clamp(std::lround(2048 + level + noise(gen)), 0L, 4095L));
            trace[i] = value[codes[i]];
        }
        TCpxRun overValues, overCodes;
        overValues.Crank = trace.data();
        overCodes.CrankCodes = codes.data();
        overCodes.CrankValue = value.data();
        for (TCpxRun* run : {&overValues, &overCodes}) {
            run->N = static_cast<std::int64_t>(n);
            run->Rate = kRate;
            run->Period = 1 / kRate;
            SeekCrankTeeth(*run);
        }
        if (k.Rpm > 0) {
            EXPECT_GT(overValues.Teeth.size(), 100u);
        }
        ASSERT_EQ(overCodes.Teeth.size(), overValues.Teeth.size());
        for (std::size_t t = 0; t < overValues.Teeth.size(); ++t)
            ASSERT_EQ(Bits(overCodes.Teeth[t]), Bits(overValues.Teeth[t])) << "tooth " << t;
    }
}

// Values out of order (or not numbers) are never taken for a range of codes.
TEST(PressureStretch, ValuesOutOfOrderAreSeen) {
    std::vector<double> value(kCodes);
    for (int c = 0; c < kCodes; ++c) value[static_cast<std::size_t>(c)] = c;
    value[1000] = 2000;
    EXPECT_FALSE(CpxValuesInOrder(value.data(), kCodes, true));
    EXPECT_FALSE(CpxValuesInOrder(value.data(), kCodes, false));
    value[1000] = 1000;
    value[4000] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(CpxValuesInOrder(value.data(), kCodes, true));
}

}  // namespace
}  // namespace vx
