// The crank-sensor reference file as outside input: points the picture chart cannot show
// are refused as any other damage, and a short fuzz run of the reader from a fixed seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "analyses/efficacy/engine/CyfGear.h"
#include "tests/platform/Mutate.h"

namespace vx {
namespace {

TCyfSeries ThreePoints() {
    TCyfSeries s;
    s.X = {-1.5, 0, 2.25};
    s.Y = {0.5, -1, 3};
    return s;
}

// A point the picture chart cannot label (its axes would scale to it) is damage: the file is
// refused and the curve kept, and a point at the limit still reads.
TEST(CyfCpsRead, PointsTheChartCannotShowAreRefused) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        bool y;
        std::size_t at;
        double value;
        bool read;
    } cases[] = {
        {"x = 1e308", false, 0, 1e308, false},
        {"y = -1e308", true, 2, -1e308, false},
        {"x not a number", false, 1, std::numeric_limits<double>::quiet_NaN(), false},
        {"y infinite", true, 0, kInf, false},
        {"x beyond the limit", false, 2, kCpsValueLimit * 1.0000001, false},
        {"x at the limit", false, 2, kCpsValueLimit, true},
        {"y at the negative limit", true, 1, -kCpsValueLimit, true},
    };
    for (const auto& c : cases) {
        TCyfSeries s = ThreePoints();
        (c.y ? s.Y : s.X)[c.at] = c.value;
        TCyfSeries kept;
        kept.X = {7};
        kept.Y = {8};
        EXPECT_EQ(DecodeCps(EncodeCps(s), kept), c.read) << c.name;
        EXPECT_EQ(kept.X, c.read ? s.X : std::vector<double>{7}) << c.name;
    }
}

// Mutated files, and files with one point's value replaced by one that bites: whatever
// reads holds only values the chart can show and writes back to the same points.
TEST(ReaderFuzz, CpsFileShortRun) {
    std::vector<double> many(64);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = std::sin(0.2 * static_cast<double>(i));
    TCyfSeries wide;
    wide.X = many;
    wide.Y = many;
    const std::string seeds[] = {EncodeCps(ThreePoints()), EncodeCps(wide)};
    static const double biting[] = {1e308,
                                    -1e308,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    5e-324,
                                    1e10,
                                    -0.0};
    std::mt19937_64 rng(57);
    int read = 0;
    for (int i = 0; i < 3000 && !HasFailure(); ++i) {
        std::string input = test::Mutate(seeds[rng() % std::size(seeds)], rng);
        if (i % 3 == 0 && input.size() >= 21) {
            const double v = biting[rng() % std::size(biting)];
            std::memcpy(input.data() + 13 + 8 * (rng() % ((input.size() - 13) / 8)), &v, sizeof v);
        }
        TCyfSeries s;
        if (!DecodeCps(input, s)) continue;
        ++read;
        for (const std::vector<double>* values : {&s.X, &s.Y})
            for (double v : *values) ASSERT_LE(std::fabs(v), kCpsValueLimit) << "input " << i;
        TCyfSeries back;
        ASSERT_TRUE(DecodeCps(EncodeCps(s), back)) << "input " << i;
        EXPECT_EQ(back.X, s.X) << "input " << i;
        EXPECT_EQ(back.Y, s.Y) << "input " << i;
    }
    EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace vx
