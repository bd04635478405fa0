// The cylinder-pressure analysis' sums over codes: bit for bit the plain loop's sum, added
// sample after sample, whatever the terms, the start and the length; and the codes' counts.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxOrderedSum.h"

namespace vx {
namespace {

double PlainSum(double s, const std::vector<std::uint16_t>& codes, const double* term) {
    for (std::uint16_t c : codes) s += term[c];
    return s;
}

std::vector<std::uint16_t> RandomCodes(std::size_t n, unsigned lo, unsigned hi, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<unsigned> pick(lo, hi);
    std::vector<std::uint16_t> codes(n);
    for (auto& c : codes) c = static_cast<std::uint16_t>(pick(gen));
    return codes;
}

// Each code's term as a channel's line makes it: code x gain + offset.
std::array<double, kCpxCodes> Line(double gain, double offset) {
    std::array<double, kCpxCodes> t{};
    for (std::size_t c = 0; c < kCpxCodes; ++c) t[c] = static_cast<double>(c) * gain + offset;
    return t;
}

TEST(PressureOrderedSum, GivesThePlainLoopsSumBitForBit) {
    struct TCase {
        const char* Name;
        double Gain, Offset;  // the terms
        unsigned Lo, Hi;      // the codes drawn
        double Start;
        std::size_t N;
    };
    const TCase cases[] = {
        // A trace that is all above zero: the sum grows through binade after binade.
        {"positive", 0.00122, 0.013, 0, 4095, 0, 200000},
        // All below zero, a start of the other sign.
        {"negative", 0.0005, -3.7, 100, 2000, 17.25, 150001},
        // Around zero: the sum wanders near zero, where its binade changes all the time.
        {"around zero", -0.00052724, 1.07979, 0, 4095, 0, 100000},
        // Mostly one way with a few of the other sign.
        {"mixed", 0.001, -0.2, 0, 4095, 1e3, 3 * 4096 + 5},
        // Lengths at and around a block's, and none at all.
        {"one block", 0.01, 0.5, 0, 4095, 1e9, 4096},
        {"block less one", 0.01, 0.5, 0, 4095, 1e9, 4095},
        {"block and one", 0.01, 0.5, 0, 4095, 1e9, 4097},
        {"empty", 0.01, 0.5, 0, 4095, 3.5, 0},
        // A start just under a power of two: the first blocks cross into the next binade.
        {"at a binade's edge", 0.001, 0.001, 0, 4095, std::ldexp(1.0, 30) - 0.5, 300000},
        // Terms that are whole or half numbers: ties wherever the unit is 1 or 2.
        {"halves", 0.5, 0, 0, 4095, std::ldexp(1.0, 53) * 1.5 + 2, 50000},
        {"tiny against a huge start", 1e-9, 1e-7, 0, 4095, 1e12, 80000},
    };
    unsigned seed = 1;
    for (const TCase& c : cases) {
        const auto term = Line(c.Gain, c.Offset);
        const auto codes = RandomCodes(c.N, c.Lo, c.Hi, seed++);
        const double want = PlainSum(c.Start, codes, term.data());
        const double got = CpxOrderedSum(c.Start, codes.data(),
                                         static_cast<std::int64_t>(codes.size()), term.data());
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
            << c.Name << ": " << got << " vs " << want;
        // Counting the codes in the same pass changes neither.
        std::array<std::int64_t, kCpxCodes> counts{}, wantCounts{};
        counts.fill(-1);
        for (std::uint16_t k : codes) ++wantCounts[k];
        const double counted = CpxOrderedSum(
            c.Start, codes.data(), static_cast<std::int64_t>(codes.size()), term.data(), &counts);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(counted), std::bit_cast<std::uint64_t>(want))
            << c.Name;
        EXPECT_EQ(counts, wantCounts) << c.Name;
    }
}

TEST(PressureOrderedSum, TermsHalfWayBetweenUnitsAreAddedOneByOne) {
    // At 1.5 x 2^53 doubles are 2 apart: adding 1 is a tie, rounded to the even neighbour,
    // so the result depends on the sum's last bit (from an odd multiple of 2 it moves up
    // once, then stays); counting the term as a whole unit or none gives another sum.
    std::array<double, kCpxCodes> term{};
    term.fill(1.0);
    term[7] = 3.0;
    const double start = std::ldexp(1.0, 53) * 1.5 + 2;
    for (const std::size_t n : {std::size_t{5000}, std::size_t{3 * 4096}}) {
        const auto codes = RandomCodes(n, 0, 15, static_cast<unsigned>(n));
        const double want = PlainSum(start, codes, term.data());
        EXPECT_EQ(CpxOrderedSum(start, codes.data(), static_cast<std::int64_t>(n), term.data()),
                  want)
            << n;
    }
    // Terms that are not numbers or not finite leave the plain loop's answer too.
    std::array<double, kCpxCodes> odd = Line(0.001, 2);
    odd[4000] = std::numeric_limits<double>::infinity();
    odd[4001] = std::nan("");
    for (const unsigned hi : {3999u, 4000u, 4001u}) {
        const auto codes = RandomCodes(20000, 0, hi, hi);
        const double want = PlainSum(1e6, codes, odd.data());
        const double got = CpxOrderedSum(1e6, codes.data(), 20000, odd.data());
        EXPECT_TRUE(std::bit_cast<std::uint64_t>(got) == std::bit_cast<std::uint64_t>(want) ||
                    (std::isnan(got) && std::isnan(want)))
            << hi << ": " << got << " vs " << want;
    }
}

TEST(PressureOrderedSum, CountsEachCode) {
    for (const std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{100003}}) {
        auto codes = RandomCodes(n, 0, 4095, 5);
        // Long repeats of one code as well as scattered ones.
        for (std::size_t i = 0; i < n / 2; ++i) codes[i] = 77;
        std::array<std::int64_t, kCpxCodes> want{}, got{};
        for (std::uint16_t c : codes) ++want[c];
        got.fill(-1);
        CpxCodeCounts(codes.data(), static_cast<std::int64_t>(n), got);
        EXPECT_EQ(got, want) << n;
    }
}

}  // namespace
}  // namespace vx
