/*
 * Checks how a knob turns value limits, a value or a pointer position into an index of its series.
 * EnabledRange reduces the limits to a run of enabled indices, and both SnapIndex and IndexAtAngle
 * take that run, so their cases build it first. The cases pin down ties, ascending and descending
 * order, and the -1 that means no index fits.
 */
#include "charts/framework/knob/KnobSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vx {
namespace {

TSeriesValues Series(std::initializer_list<double> values) {
    TSeriesValues s;
    for (double v : values) {
        TSeriesValue item;
        item.Value = v;
        s.push_back(item);
    }
    return s;
}

TEST(KnobSelection, EnabledRangeByValueInBothDirections) {
    struct Case {
        const char* name;
        TSeriesValues series;
        // Zero means no limit on that side; both limits are inclusive.
        double min, max;
        // The nearest disabled indices around the run, themselves excluded: limits 2 to 5 on 1, 2,
        // 5, 10 give 0 and 3, so indices 1 and 2 are enabled. With nothing disabled they are -1
        // and the series size, 4.
        int low, high;
    };
    const TSeriesValues up = Series({1, 2, 5, 10});
    const TSeriesValues down = Series({10, 5, 2, 1});
    const Case cases[] = {
        {"no limits", up, 0, 0, -1, 4},
        {"maximum", up, 0, 5, -1, 3},
        {"minimum", up, 2, 0, 0, 4},
        {"both", up, 2, 5, 0, 3},
        // A descending series disables by value too: the large values lead.
        {"descending maximum", down, 0, 5, 0, 4},
        {"descending minimum", down, 2, 0, -1, 3},
        {"descending both", down, 2, 5, 0, 3},
        {"maximum below all", up, 0, 0.5, -1, 0},
        {"minimum above all", down, 20, 0, -1, 0},
    };
    for (const Case& c : cases) {
        const TEnabledRange r = EnabledRange(c.series, c.min, c.max);
        EXPECT_EQ(r.LowDisabled, c.low) << c.name;
        EXPECT_EQ(r.HighDisabled, c.high) << c.name;
    }
    EXPECT_TRUE(EnabledRange(up, 0, 0.5).NoneEnabled());
    EXPECT_FALSE(EnabledRange(down, 2, 5).NoneEnabled());
    // Limits that exclude each other leave nothing enabled.
    for (const TSeriesValues& s : {up, down}) {
        // Either limit alone would empty the run, as 11 is above every value and 0.5 below.
        const TEnabledRange r = EnabledRange(s, 11, 0.5);
        EXPECT_TRUE(r.NoneEnabled());
        for (int i = 0; i < 4; ++i) EXPECT_FALSE(r.Enabled(i)) << i;
    }
}

TEST(KnobSelection, SnapToTheNearestEnabledValue) {
    const TSeriesValues up = Series({1, 2, 5, 10});
    const TSeriesValues down = Series({10, 5, 2, 1});
    struct Case {
        const TSeriesValues* series;
        double max, value;
        int index;
    };
    // Ties go by value, not by index: 7.5 lies midway between 5 and 10 and gives index 3 ascending
    // but 0 descending. A value of 0 selects nothing.
    const Case cases[] = {
        {&up, 0, 7, 2},     {&up, 0, 7.5, 3},  // a tie goes to the larger value
        {&up, 0, 20, 3},    {&up, 0, 0.5, 0},   {&up, 0, 1.5, 1},   {&up, 0, 3.5, 2},
        {&up, 0, 0, -1},    {&up, 5, 10, 2},    {&up, 5, 7.5, 2},   {&up, 0.5, 5, -1},
        {&down, 0, 7, 1},   {&down, 0, 7.5, 0}, {&down, 0, 20, 0},  {&down, 0, 0.5, 3},
        {&down, 0, 1.5, 2}, {&down, 5, 10, 1},  {&down, 5, 7.5, 1},
    };
    for (const Case& c : cases) {
        const TEnabledRange r = EnabledRange(*c.series, 0, c.max);
        // The first value in the message tells the series apart: 1 is ascending, 10 descending.
        EXPECT_EQ(SnapIndex(*c.series, r, c.value), c.index)
            << c.series->front().Value << " max " << c.max << " value " << c.value;
    }
    EXPECT_EQ(SnapIndex({}, TEnabledRange{-1, 0}, 5), -1);
}

TEST(KnobSelection, PointAnglesRunClockwiseFromStraightDown) {
    const double pi = std::numbers::pi;
    struct Case {
        int dx, dy;
        double angle;
    };
    // Here dy grows downwards, so (0, 10) is straight down and (-10, 0), to the left, is a quarter
    // turn.
    const Case cases[] = {{0, 10, 0},           {-10, 0, pi / 2},  {0, -10, pi},
                          {10, 0, 1.5 * pi},    {-10, 10, pi / 4}, {10, 10, 1.75 * pi},
                          {-10, -10, 0.75 * pi}};
    for (const Case& c : cases)
        EXPECT_NEAR(PointAngle(c.dx, c.dy), c.angle, 1e-12) << c.dx << "," << c.dy;
}

TEST(KnobSelection, IndexAtAngleTakesTheNearerTickWithinTheEnabledRun) {
    TSeriesValues s = Series({1, 2, 5, 10});
    // Series() fills in values only, so the angles are set by hand.
    for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)].Angle = 1.0 + i;  // 1, 2, 3, 4
    const TEnabledRange all = EnabledRange(s, 0, 0);
    const TEnabledRange upTo5 = EnabledRange(s, 0, 5);
    struct Case {
        const TEnabledRange* range;
        double angle;
        int index;
    };
    // With the maximum at 5, angle 3.9 gives index 2, although the disabled tick at 4 is nearer.
    const Case cases[] = {{&all, 0.2, 0}, {&all, 1.4, 0}, {&all, 1.5, 1},  // a tie to the later
                          {&all, 2.6, 2}, {&all, 6.0, 3}, {&upTo5, 3.9, 2}, {&upTo5, 2.5, 2}};
    for (const Case& c : cases) EXPECT_EQ(IndexAtAngle(s, *c.range, c.angle), c.index) << c.angle;
    EXPECT_EQ(IndexAtAngle(s, EnabledRange(s, 0, 0.5), 2), -1);
}

}  // namespace
}  // namespace vx
