// The cylinder-pressure analysis' mean over codes: the plain loop's sum bit for bit, with
// how many samples hold each code counted in the same pass.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxCodeSum.h"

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

}  // namespace
}  // namespace vx
