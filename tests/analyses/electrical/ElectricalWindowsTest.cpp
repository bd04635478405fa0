// The window sums' loop and the lane-kept least values of the electrical detectors: the
// lanes see the calls the one-set loop sees, in its order and with its sums, and merging
// two lanes gives what one scan over all samples gives, earliest position on ties.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "analyses/electrical/engine/PwrWindows.h"

namespace vx {
namespace {

struct TCall {
    std::int64_t K;
    double Sum;
    int Lane;
};

// Sums of the samples that entered, as the loop moves them, for ranges of both parities.
TEST(PwrWindows, LanesAlternateOverTheOneSetLoopsCalls) {
    const std::vector<double> x = {0.1, 3.7, -2.2, 5.5, 1e-3, 9.25, -7.5, 4.125, 0.3, 2.0, -1.1};
    const struct {
        std::int64_t First, Last;
    } ranges[] = {{0, 0}, {0, 1}, {1, 2}, {0, 9}, {1, 10}, {3, 9}, {5, 4}};
    for (const auto& r : ranges) {
        std::vector<TCall> lanes, plain;
        const auto step = [&](std::int64_t k) {
            return std::array<double, 1>{x[static_cast<std::size_t>(k)]};
        };
        RunWindowsLanes<1>(r.First, r.Last, {100.0}, step,
                           [&](std::int64_t k, const std::array<double, 1>& s, auto lane) {
                               lanes.push_back({k, s[0], decltype(lane)::value});
                           });
        RunWindows<1>(r.First, r.Last, {100.0}, step,
                      [&](std::int64_t k, const std::array<double, 1>& s) {
                          plain.push_back({k, s[0], 0});
                      });
        const std::int64_t count = r.Last >= r.First ? r.Last - r.First + 1 : 0;
        ASSERT_EQ(static_cast<std::int64_t>(lanes.size()), count) << r.First << ".." << r.Last;
        ASSERT_EQ(plain.size(), lanes.size());
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            EXPECT_EQ(lanes[i].K, r.First + static_cast<std::int64_t>(i));
            EXPECT_EQ(lanes[i].Lane, static_cast<int>(i % 2));
            EXPECT_EQ(lanes[i].K, plain[i].K);
            EXPECT_EQ(lanes[i].Sum, plain[i].Sum);  // the very same double
        }
        // Two steps meet the sum together: (x1 + x2) first, the middle one as sum + x1.
        if (count >= 3) {
            const double x1 = x[static_cast<std::size_t>(r.First + 1)];
            const double x2 = x[static_cast<std::size_t>(r.First + 2)];
            EXPECT_EQ(lanes[1].Sum, 100.0 + x1);
            EXPECT_EQ(lanes[2].Sum, 100.0 + (x1 + x2));
        }
    }
}

// Least values seen in two lanes (samples split by parity) and merged, against one scan.
TEST(PwrWindows, MergedLanesGiveTheOneScansLeastAndItsEarliestPlace) {
    const std::vector<std::vector<double>> cases = {
        {5, 3, 4, 3, 7},        // tie: an odd place first
        {5, 4, 3, 6, 3, 3},     // tie: an even place first
        {2, 2, 2, 2},           // all equal
        {9},                    // one sample
        {1, -1, 0, -1, -1, 8},  // ties across both lanes
        {},                     // none: the starting place stays
    };
    constexpr double kInf = 1e300;
    for (const auto& v : cases) {
        TPwrLeast one{kInf, -1};
        std::array<TPwrLeast, 2> lanes{TPwrLeast{kInf, -1}, TPwrLeast{kInf, -1}};
        for (std::size_t k = 0; k < v.size(); ++k) {
            one.See(v[k], static_cast<std::int64_t>(k));
            lanes[k % 2].See(v[k], static_cast<std::int64_t>(k));
        }
        TPwrLeast a = lanes[0], b = lanes[1];
        a.Merge(lanes[1]);
        b.Merge(lanes[0]);  // either way round
        EXPECT_EQ(a.Value, one.Value);
        EXPECT_EQ(a.At, one.At) << v.size();
        EXPECT_EQ(b.Value, one.Value);
        EXPECT_EQ(b.At, one.At) << v.size();
    }
}

}  // namespace
}  // namespace vx
