// The cylinder-pressure analysis' mean over codes: the plain loop's sum bit for bit, with
// how many samples hold each code counted in the same pass, whole or a piece at a time.
#include <gtest/gtest.h>

#include <algorithm>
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

        // The same codes added in pieces of odd lengths, as a window brings them in.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4099}}) {
            TCpxCodeSum sum(term.data());
            for (std::size_t a = 0; a < n; a += piece)
                sum.Add(codes.data() + a, static_cast<std::int64_t>(std::min(piece, n - a)));
            counts.fill(-1);
            sum.Counts(counts);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(sum.Sum()), std::bit_cast<std::uint64_t>(want))
                << n << " in pieces of " << piece;
            EXPECT_EQ(counts, wantCounts) << n << " in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace vx
