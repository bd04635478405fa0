/*
 * Checks a table of second-order recursive filter designs, the choice of a design by sampling
 * rate, and the filter routine that applies it. FindFilterDesign returns an entry of the table,
 * which the tests pass to IirFilter together with a signal and two optional history arrays. Those
 * histories carry the last two inputs and outputs from one block to the next, so a split stream
 * must give the same result as a single pass. The last tests measure the gain for a constant and
 * for a sine once the start-up transient has died away.
 */
#include "core/dsp/HpFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace vx {
namespace {

// 1-based design number, as the table is numbered.
int DesignNumber(const FilterDesign& d) {
    // Pointer subtraction is valid only for a reference into kFilterDesigns itself; a copy of an
    // entry would give a meaningless number.
    return static_cast<int>(&d - kFilterDesigns.data()) + 1;
}

TEST(HpFilter, TableKeepsTheFixedCoefficients) {
    for (int i = 0; i < kFilterDesignCount; ++i) {
        const FilterDesign& d = kFilterDesigns[i];
        EXPECT_EQ(d.B0, 1.0) << i;
        EXPECT_EQ(d.B2, 1.0) << i;
        EXPECT_EQ(d.A0, 0.0) << i;
        if (i > 0) {
            // Rates fall strictly, so no two designs share a rate and each can be found by its
            // own.
            EXPECT_LT(d.Rate, kFilterDesigns[i - 1].Rate) << i;
        }
    }
    EXPECT_EQ(kFilterDesigns.front().Rate, 6000000);
    EXPECT_EQ(kFilterDesigns.back().Rate, 60000);
    // Compared exactly, so a change in any stored digit that alters the double is caught.
    EXPECT_EQ(kFilterDesigns[15].B1, -1.9995064994875542);
    EXPECT_EQ(kFilterDesigns[15].A1, -1.9053846121184614);
    EXPECT_EQ(kFilterDesigns[15].A2, 0.9100925427879469);
}

TEST(HpFilter, FindFilterDesignPicksNearestRate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity is equally far from every rate, so distance alone cannot choose; it must give the
    // first design. NaN, zero and negative rates give the last.
    struct Case {
        double rate;
        int design;
    } cases[] = {
        {6000000, 1},
        {7000000, 1},
        {inf, 1},
        {2500000, 3},  // halfway between 3 MHz and 2 MHz:
                       // the lower rate
        {2500001, 2},  // strictly nearer to 3 MHz
        {2499999, 3},
        {2000000, 3},
        {1000000, 7},
        {100000, 16},
        {95001, 16},
        {95000, 17},
        {65000, 20},
        {65001, 19},
        {60000, 20},
        {55000, 20},
        {0, 20},
        {-1, 20},
        {-inf, 20},
        {nan, 20},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesignNumber(FindFilterDesign(c.rate)), c.design) << c.rate;
    }
    for (int i = 0; i < kFilterDesignCount; ++i) {
        EXPECT_EQ(DesignNumber(FindFilterDesign(kFilterDesigns[i].Rate)), i + 1);
    }
}

std::vector<double> Noise(int n) {
    // The fixed seed repeats the same signal on every run of a build, so a failure can be
    // reproduced.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> dist(-5, 5);
    std::vector<double> x(n);
    for (double& v : x) v = dist(rng);
    return x;
}

TEST(HpFilter, BlocksWithHistoriesEqualOnePass) {
    const FilterDesign& d = FindFilterDesign(1000000);
    const std::vector<double> x = Noise(1000);
    std::vector<double> whole(x.size());
    // Null histories start the filter from rest, as the zeroed histories below do, so both runs
    // begin in the same state.
    IirFilter(d, x.data(), whole.data(), static_cast<int>(x.size()), nullptr, nullptr);

    // Block-size patterns, repeated until the stream ends; 1 exercises the
    // single-sample history update.
    const std::vector<std::vector<int>> patterns = {{1}, {2}, {3}, {64}, {1, 5, 2, 17, 1, 1}};
    for (const auto& pattern : patterns) {
        SCOPED_TRACE(pattern.size() == 1 ? pattern[0] : -1);
        std::vector<double> y(x.size(), -7.0);
        double xh[2] = {0, 0}, yh[2] = {0, 0};
        std::size_t pos = 0;
        for (std::size_t k = 0; pos < x.size(); ++k) {
            // The last block is cut to what remains: with blocks of 64, fifteen full ones leave 40
            // of the 1000 samples.
            const int len = std::min<int>(pattern[k % pattern.size()], x.size() - pos);
            IirFilter(d, x.data() + pos, y.data() + pos, len, xh, yh);
            pos += len;
        }
        // Compares bits, not just values, so splitting the stream may not change even the
        // rounding.
        EXPECT_EQ(std::memcmp(y.data(), whole.data(), y.size() * sizeof(double)), 0);
        // Slot 0 holds the older sample and slot 1 the newest. A block of one sample must
        // therefore move slot 1 down before storing.
        EXPECT_EQ(xh[0], x[x.size() - 2]);
        EXPECT_EQ(xh[1], x[x.size() - 1]);
        EXPECT_EQ(yh[0], whole[x.size() - 2]);
        EXPECT_EQ(yh[1], whole[x.size() - 1]);
    }
}

TEST(HpFilter, WithoutBothHistoriesStartsFromRestAndWritesNone) {
    const FilterDesign& d = FindFilterDesign(100000);
    const double x[3] = {1.5, -2.0, 0.25};
    double xh[2] = {9, 9}, yh[2] = {9, 9};
    // A single history counts as none: it is neither read nor updated, which the nines verify
    // after the loop.
    struct Case {
        double* xh;
        double* yh;
    } cases[] = {{nullptr, nullptr}, {xh, nullptr}, {nullptr, yh}};
    for (const Case& c : cases) {
        double y[3];
        IirFilter(d, x, y, 3, c.xh, c.yh);
        // From rest, terms before the first sample are zero and drop out. The comparison is exact,
        // and rounding depends on the order of the terms, so keep that order in these expressions.
        EXPECT_EQ(y[0], d.B0 * x[0]);
        EXPECT_EQ(y[1], d.B0 * x[1] + d.B1 * x[0] - d.A1 * y[0]);
        EXPECT_EQ(y[2], d.B0 * x[2] + d.B1 * x[1] + d.B2 * x[0] - d.A2 * y[0] - d.A1 * y[1]);
    }
    EXPECT_EQ(xh[0], 9);
    EXPECT_EQ(xh[1], 9);
    EXPECT_EQ(yh[0], 9);
    EXPECT_EQ(yh[1], 9);
}

TEST(HpFilter, EmptyBlockChangesNothing) {
    const FilterDesign& d = FindFilterDesign(100000);
    double x = 1, y = 5, xh[2] = {1, 2}, yh[2] = {3, 4};
    // A count of zero or below must leave the output and both histories untouched.
    IirFilter(d, &x, &y, 0, xh, yh);
    IirFilter(d, &x, &y, -3, xh, yh);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(xh[0], 1);
    EXPECT_EQ(xh[1], 2);
    EXPECT_EQ(yh[0], 3);
    EXPECT_EQ(yh[1], 4);
}

// Root mean square of the last `tail` outputs of the filtered signal.
double SettledRms(const FilterDesign& d, const std::vector<double>& x, int tail) {
    std::vector<double> y(x.size());
    IirFilter(d, x.data(), y.data(), static_cast<int>(x.size()), nullptr, nullptr);
    double sum = 0;
    // Needs a tail between 1 and the signal length; a longer one would wrap the unsigned start
    // index.
    for (std::size_t i = y.size() - tail; i < y.size(); ++i) sum += y[i] * y[i];
    return std::sqrt(sum / tail);
}

TEST(HpFilter, ConstantSettlesToAboutATenth) {
    for (double rate : {6000000.0, 1000000.0, 100000.0, 60000.0}) {
        SCOPED_TRACE(rate);
        const FilterDesign& d = FindFilterDesign(rate);
        const std::vector<double> x(static_cast<std::size_t>(rate / 2), 3.0);  // half a second
        // The RMS of a settled constant is its magnitude, so dividing by 3 gives the gain. In
        // theory it is (B0 + B1 + B2) / (1 + A1 + A2); the coefficients checked above for index 15
        // give 0.0004935 / 0.004708, about 0.105.
        const double gain = SettledRms(d, x, 100) / 3.0;
        EXPECT_GT(gain, 0.08);
        EXPECT_LT(gain, 0.12);
    }
}

TEST(HpFilter, SineWellAbovePassbandEdgePasses) {
    const FilterDesign& d = FindFilterDesign(100000);
    std::vector<double> x(20000);  // 0.2 s of 5 kHz at 100 kHz
    for (std::size_t n = 0; n < x.size(); ++n)
        x[n] = 2.0 * std::sin(2 * std::numbers::pi * 0.05 * n);
    // RMS times the square root of 2 is a sine's amplitude, here divided by the input's 2. A
    // period is 20 samples, and whole periods keep the phase from affecting the mean.
    const double gain = SettledRms(d, x, 200) * std::sqrt(2.0) / 2.0;  // ten whole periods
    EXPECT_NEAR(gain, 1.047, 0.005);  // about +0.4 dB: the design gain is not applied
}

}  // namespace
}  // namespace vx
