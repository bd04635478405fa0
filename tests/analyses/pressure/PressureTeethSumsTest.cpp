// The tooth search's mean and sums beyond its levels in one pass over the crank codes: each
// the plain loops' bit for bit, whether the levels guessed from a sample of the codes hold or
// not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"
#include "tests/analyses/pressure/PressurePlainSums.h"

namespace vx {
namespace {

std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

struct TTrace {
    const char* Name;
    std::size_t N;
    bool Falling;  // the values fall as the codes rise (an inverted channel)
    int Shape;     // 0 teeth with noise, 1 noise about mid-scale, 2 teeth whose sampled codes lie
};

TEST(PressureTeethSums, MeanAndLevelSumsAreThePlainLoops) {
    const TTrace cases[] = {
        {"teeth", 1000003, false, 0},
        {"teeth, inverted", 1000003, true, 0},
        {"noise", 400009, false, 1},
        {"too short to guess from", 3000, false, 0},
        // Every sample the guess reads sits at the top: the guessed levels are wrong.
        {"the guess misled", 400009, false, 2},
    };
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0, 40);
    for (const TTrace& k : cases) {
        SCOPED_TRACE(k.Name);
        std::array<double, kCpxCodes> value{};
        for (std::size_t c = 0; c < kCpxCodes; ++c)
            value[c] = (k.Falling ? -1.0 : 1.0) * (static_cast<double>(c) * 0.0048828 - 10.0);
        std::vector<std::uint16_t> codes(k.N);
        for (std::size_t i = 0; i < k.N; ++i) {
            // 60 samples high, 40 low, with the gap of a missing tooth every 29 teeth.
            const std::size_t t = i % 2900;
            const bool high = t < 2800 && t % 100 < 60;
            double centre = k.Shape == 1 ? 2048 : (high ? 3300 : 900);
            if (k.Shape == 2 && i % 61 == 30) centre = 4000;
            codes[i] =
                static_cast<std::uint16_t>(std::clamp(std::lround(centre + noise(gen)), 0L, 4095L));
        }
        const auto n = static_cast<std::int64_t>(k.N);
        double d = 0;
        for (std::uint16_t c : codes) d += value[c];
        d /= static_cast<double>(n);
        const TPlainLevelSums want = PlainLevelSums(codes, value.data(), d);
        std::array<std::int64_t, kCpxCodes> wantCounts{};
        for (std::uint16_t c : codes) ++wantCounts[c];
        ASSERT_GT(want.HighCount, 0);
        ASSERT_GT(want.LowCount, 0);

        std::array<std::int64_t, kCpxCodes> counts{};
        counts.fill(-1);
        const TCpxMeanAndLevels got = CpxMeanAndLevels(codes.data(), n, value.data(), counts);
        EXPECT_EQ(Bits(got.Mean), Bits(d));
        EXPECT_EQ(Bits(got.High), Bits(want.High));
        EXPECT_EQ(Bits(got.Low), Bits(want.Low));
        EXPECT_EQ(got.HighCount, want.HighCount);
        EXPECT_EQ(got.LowCount, want.LowCount);
        EXPECT_EQ(counts, wantCounts);
    }
}

}  // namespace
}  // namespace vx
