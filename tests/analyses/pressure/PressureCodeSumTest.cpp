// The cylinder-pressure analysis' sums over codes: the mean with how many samples hold each
// code counted in the same pass, the mean deviation with the sums beyond the levels made from
// it in one pass; each the plain loop's sum bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"
#include "tests/analyses/pressure/PressurePlainSums.h"

namespace vx {
namespace {

TEST(PressureCodeSum, GivesThePlainSumAndEachCodesCount) {
    std::array<double, kCpxCodes> term{};
    for (std::size_t c = 0; c < kCpxCodes; ++c)
        term[c] = static_cast<double>(c) * -0.00052724 + 1.07979;
    std::mt19937 gen(3);
    std::uniform_int_distribution<unsigned> pick(0, kCpxCodes - 1);
    // Lengths around the four-sample steps, and long repeats of one code among scattered ones.
    for (const std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4},
                                std::size_t{7}, std::size_t{100003}}) {
        std::vector<std::uint16_t> codes(n);
        for (std::size_t i = 0; i < n; ++i)
            codes[i] = static_cast<std::uint16_t>(i % 3 == 0 ? pick(gen) : 2047);
        double want = 0;
        std::array<std::int64_t, kCpxCodes> wantCounts{}, counts{};
        for (std::uint16_t c : codes) {
            want += term[c];
            ++wantCounts[c];
        }
        counts.fill(-1);
        const double got =
            CpxSumAndCount(codes.data(), static_cast<std::int64_t>(n), term.data(), counts);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << n;
        EXPECT_EQ(counts, wantCounts) << n;
    }
}

std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// The deviation and the sums beyond d -+ e as the plain loops take them, sample by sample,
// whatever the guess: a good one, one that puts codes on the wrong side of a level (the
// sums are taken again), none at all, and a trace whose values sit on the levels.
TEST(PressureCodeSum, LevelSumsAreThePlainLoopsWhateverTheGuess) {
    std::array<double, kCpxCodes> value{};
    for (std::size_t c = 0; c < kCpxCodes; ++c) value[c] = static_cast<double>(c) * 0.0012207 - 2.5;
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0, 300);
    struct TCase {
        const char* Name;
        std::size_t N;
        int Guess;  // 0 from the counts, 1 far too small, 2 far too large, 3 not a number
        bool TwoLevels;
    };
    const TCase cases[] = {{"noisy, guess from the counts", 200001, 0, false},
                           {"noisy, guess too small", 200001, 1, false},
                           {"noisy, guess too large", 99999, 2, false},
                           {"noisy, no guess", 3, 3, false},
                           {"two levels, guess from the counts", 50000, 0, true},
                           {"two levels, guess too small", 50000, 1, true},
                           {"one sample", 1, 0, false}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        std::vector<std::uint16_t> codes(k.N);
        for (std::size_t i = 0; i < k.N; ++i) {
            const double centre = k.TwoLevels ? ((i / 37) % 2 ? 3500.0 : 400.0) : 2048.0;
            codes[i] = static_cast<std::uint16_t>(
                std::clamp(std::lround(centre + (k.TwoLevels ? 0.0 : noise(gen))), 0L, 4095L));
        }
        std::array<std::int64_t, kCpxCodes> counts{};
        const auto n = static_cast<std::int64_t>(k.N);
        double d = CpxSumAndCount(codes.data(), n, value.data(), counts);
        d /= static_cast<double>(n);

        const TPlainLevelSums plain = PlainLevelSums(codes, value.data(), d);
        const double a = plain.Deviation, hs = plain.High, ls = plain.Low;
        const std::int64_t hc = plain.HighCount, lc = plain.LowCount;
        // Both sides hold samples wherever there are two or more.
        if (k.N > 1) {
            ASSERT_GT(hc, 0);
            ASSERT_GT(lc, 0);
        }

        const double guesses[] = {CpxDeviationGuess(value.data(), d, counts), a - 1, a + 1,
                                  std::numeric_limits<double>::quiet_NaN()};
        const TCpxLevelSums got =
            CpxSumLevels(codes.data(), n, value.data(), d, counts, guesses[k.Guess]);
        EXPECT_EQ(Bits(got.Deviation), Bits(a));
        EXPECT_EQ(Bits(got.High), Bits(hs));
        EXPECT_EQ(Bits(got.Low), Bits(ls));
        EXPECT_EQ(got.HighCount, hc);
        EXPECT_EQ(got.LowCount, lc);
    }
}

}  // namespace
}  // namespace vx
