#include "core/general/MinMax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vx {
namespace {

using detail::MinMaxIsa;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Every kernel the processor runs gives the plain loop's minimum and maximum over the
// numbers, and tells a NaN wherever it sits: in the vector body, in the four-wide rest,
// in the scalar tail, or alone.
TEST(MinMax, EveryKernelAgreesWithThePlainLoopAndTellsNaN) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-1e6, 1e6);
    for (MinMaxIsa isa : {MinMaxIsa::Scalar, MinMaxIsa::Sse2, MinMaxIsa::Avx2}) {
        if (!detail::MinMaxAvailable(isa)) continue;
        SCOPED_TRACE(static_cast<int>(isa));
        for (int n : {0, 1, 3, 4, 7, 8, 15, 16, 17, 20, 31, 33, 1000, 1003}) {
            std::vector<double> v(static_cast<std::size_t>(n));
            for (double& x : v) x = d(rng);
            if (n > 5) v[5] = kInf, v[n - 1] = -kInf;  // infinities are numbers
            for (int nanAt : {-1, 0, n / 2, n - 3, n - 1}) {
                if (nanAt >= n || nanAt < -1) continue;
                std::vector<double> w = v;
                if (nanAt >= 0) w[static_cast<std::size_t>(nanAt)] = std::nan("");
                double lo = kInf, hi = -kInf;
                for (double x : w) {
                    if (x < lo) lo = x;
                    if (x > hi) hi = x;
                }
                double mn = 0, mx = 0;
                const bool numbers = detail::MinMaxOfWith(isa, w.data(), n, mn, mx);
                EXPECT_EQ(numbers, nanAt < 0) << "n " << n << " NaN at " << nanAt;
                EXPECT_EQ(mn, lo) << "n " << n << " NaN at " << nanAt;
                EXPECT_EQ(mx, hi) << "n " << n << " NaN at " << nanAt;
            }
        }
    }
    // The chosen kernel behind both entries.
    const double nans[] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN,
                           NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
    double mn = 0, mx = 0;
    EXPECT_FALSE(MinMaxOfNumbers(nans, 17, mn, mx));
    EXPECT_EQ(mn, kInf);
    EXPECT_EQ(mx, -kInf);
    const double some[] = {3, -2, 7.5};
    MinMaxOf(some, 3, mn, mx);
    EXPECT_EQ(mn, -2);
    EXPECT_EQ(mx, 7.5);
}

}  // namespace
}  // namespace vx
