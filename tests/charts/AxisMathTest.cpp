#include "charts/pack/AxisMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "charts/pack/ChartFormat.h"

namespace vx {
namespace {

TEST(Step125, NextAndCeilFollowTheSequence) {
    struct Case {
        double step, ceil, next;
    };
    const Case cases[] = {
        {1, 1, 2},          {1.5, 2, 2},          {2, 2, 5},          {3, 5, 5},
        {5, 5, 10},         {7, 10, 10},          {10, 10, 20},       {0.1, 0.1, 0.2},
        {0.25, 0.5, 0.5},   {0.3, 0.5, 0.5},      {0.5, 0.5, 1},      {0.001, 0.001, 0.002},
        {1e-9, 1e-9, 2e-9}, {120, 200, 200},      {1e12, 1e12, 2e12}, {4.9999, 5, 5},
        {0.3 * 3, 1, 1},    {2.0000000001, 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(CeilStep125(c.step), c.ceil) << c.step;
        EXPECT_DOUBLE_EQ(NextStep125(c.step), c.next) << c.step;
    }
    // Nonsense steps restart the sequence at 1.
    EXPECT_EQ(NextStep125(0), 1);
    EXPECT_EQ(NextStep125(-3), 1);
    EXPECT_EQ(CeilStep125(NAN), 1);
    EXPECT_EQ(CeilStep125(INFINITY), 1);
}

// Labels of a fixed size: the search takes the first 1-2-5 step whose pixels hold a label
// and its separation.
TEST(Step125, LabelStepSearchTable) {
    struct Case {
        double min, max;
        int pixels, labelPixels, separation;
        double increment, expected;
    };
    const Case cases[] = {
        // 0..100 on 500 px: 5 px per unit; a label of 20 px + 10 % needs 22 px: 5 units.
        {0, 100, 500, 20, 10, 0, 5},
        // On 2000 px: 2 units = 40 px fits, 1 unit = 20 px does not.
        {0, 100, 2000, 20, 10, 0, 2},
        {0, 1, 400, 13, 100, 0, 0.1},     // 26 px needed; 0.1 = 40 px, 0.05 = 20 px
        {-5, 5, 200, 13, 10, 0, 1},       // 14.3 px needed; 1 = 20 px, 0.5 = 10 px
        {0, 1e-6, 300, 13, 75, 0, 1e-7},  // 22.75 px; 1e-7 = 30 px
        {0, 100, 500, 10, 10, 3, 3},      // a fixed increment that fits stays
        {0, 100, 500, 30, 10, 3, 10},     // 33 px needed: 3 -> 5 (25 px) -> 10 (50 px)
        {0, 10, 100, 200, 10, 0, 10},     // labels wider than the axis: one step covers it
        {5, 5, 100, 10, 10, 0, 1},        // empty range
        {0, 10, 0, 10, 10, 2, 2},         // no pixels: the increment as it is
    };
    for (const Case& c : cases) {
        TLabelStepInput in{c.min, c.max, c.pixels, c.increment, c.separation};
        const double step = CalcLabelStep(in, [&](double) { return c.labelPixels; });
        EXPECT_NEAR(step, c.expected, c.expected * 1e-12)
            << c.min << ".." << c.max << " on " << c.pixels;
    }
}

TEST(Step125, LabelStepMeasuresTheLabelsOfTheStep) {
    // Widths grow with the number of characters: the label of the maximum decides.
    TLabelStepInput in{0, 100000, 600, 0, 0};
    const auto width = [](double v) {
        return 7 * static_cast<int>(FormatFloatPicture("#,##0.###", v).size());
    };
    const double step = CalcLabelStep(in, width);
    // "100 000" is 8 bytes (a two-byte no-break space) = 56 px; 10000 = 60 px per step fits.
    EXPECT_DOUBLE_EQ(step, 10000);
    // A replaced way up (doubling) is followed.
    in.Increment = 300;
    const double doubled = CalcLabelStep(in, width, [](double s) { return 2 * s; });
    EXPECT_DOUBLE_EQ(doubled, 300 * 32);  // 9600 = 57.6 px, the first >= 56
}

TEST(Ticks, MultiplesOfTheStepWithinTheRange) {
    EXPECT_EQ(TickValues(0, 1, 0.25), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(TickValues(-0.3, 0.3, 0.1),
              (std::vector<double>{-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3}));
    EXPECT_EQ(TickValues(0.05, 0.95, 0.5), (std::vector<double>{0.5}));
    EXPECT_EQ(TickValues(10, 0, 5), (std::vector<double>{0, 5, 10}));  // reversed ends
    EXPECT_TRUE(TickValues(0.1, 0.4, 1).empty());
    EXPECT_TRUE(TickValues(0, 1, 0).empty());
    EXPECT_TRUE(TickValues(0, NAN, 1).empty());
    EXPECT_EQ(TickValues(0, 1e9, 1, 100).size(), 100u);  // bounded
    // Zero is exactly zero, not a rounding residue.
    const auto t = TickValues(-0.7, 0.7, 0.1);
    EXPECT_EQ(std::count(t.begin(), t.end(), 0.0), 1);
}

// Value -> pixel and back for a vertical axis on rows 100..500 and a horizontal one on
// columns 50..850.
TEST(AxisMap, ValueToPixelTables) {
    struct Case {
        const char* name;
        bool horizontal, inverted;
        int start, end;
        double min, max;
        std::vector<std::pair<double, int>> table;
    };
    const Case cases[] = {
        {"vertical",
         false,
         false,
         100,
         500,
         0,
         100,
         {{0, 500},
          {100, 100},
          {25, 400},
          {50, 300},
          {-10, 540},
          {110, 60},
          {0.125, 500},
          {0.126, 499}}},
        {"vertical inverted",
         false,
         true,
         100,
         500,
         0,
         100,
         {{0, 100}, {100, 500}, {25, 200}, {75, 400}}},
        {"horizontal", true, false, 50, 850, -1, 1, {{-1, 50}, {1, 850}, {0, 450}, {0.5, 650}}},
        {"horizontal inverted", true, true, 50, 850, -1, 1, {{-1, 850}, {1, 50}, {0.5, 250}}},
        // A band at 20..40 % of rows 100..500 covers rows 180..260.
        {"band 20-40 %",
         false,
         false,
         AxisBand(100, 500, 20, 40).Start,
         AxisBand(100, 500, 20, 40).End,
         -5,
         5,
         {{-5, 260}, {5, 180}, {0, 220}, {2.5, 200}}},
        {"far from zero",
         true,
         false,
         0,
         1000,
         1e9,
         1e9 + 1e-3,
         {{1e9, 0}, {1e9 + 5e-4, 500}, {1e9 + 1e-3, 1000}}},
    };
    for (const Case& c : cases) {
        const TAxisMap m = MakeAxisMap(c.min, c.max, c.start, c.end, c.horizontal, c.inverted);
        for (const auto& [value, pixel] : c.table) {
            EXPECT_EQ(m.ToPixel(value), pixel) << c.name << " value " << value;
            // Back: the value of a pixel maps to that pixel again.
            EXPECT_EQ(m.ToPixel(m.ToValue(pixel)), pixel) << c.name << " pixel " << pixel;
        }
    }
}

TEST(AxisMap, BandsAndEdgeCases) {
    EXPECT_EQ(AxisBand(100, 500, 20, 40).Start, 180);
    EXPECT_EQ(AxisBand(100, 500, 20, 40).End, 260);
    EXPECT_EQ(AxisBand(0, 99, 0, 100).End, 99);
    EXPECT_EQ(AxisBand(0, 99, 50, 100).Start, 50);  // 49.5 rounds to even
    // An empty range maps to the middle; a value far off is clamped, not wrapped.
    const TAxisMap flat = MakeAxisMap(3, 3, 100, 200, false, false);
    EXPECT_EQ(flat.ToPixel(3), 150);
    EXPECT_EQ(flat.ToPixel(1e300), 150);
    const TAxisMap m = MakeAxisMap(0, 1, 0, 100, false, false);
    EXPECT_EQ(m.ToPixel(1e300), -TAxisMap::kPixelLimit);
    EXPECT_EQ(m.ToPixel(-1e300), TAxisMap::kPixelLimit);
    EXPECT_EQ(m.ToPixel(NAN), 0);
    // Halves go to the even pixel.
    const TAxisMap h = MakeAxisMap(0, 10, 0, 5, true, false);
    EXPECT_EQ(h.ToPixel(1), 0);  // 0.5
    EXPECT_EQ(h.ToPixel(3), 2);  // 1.5
}

TEST(ChartFormat, PictureTable) {
    struct Case {
        const char* picture;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {"#,##0.###", 0, "0"},
        {"#,##0.###", 1234.5,
         "1\xC2\xA0"
         "234,5"},
        {"#,##0.##", -1234567.875,
         "-1\xC2\xA0"
         "234\xC2\xA0"
         "567,88"},
        {"#,##0.###", 0.0004, "0"},
        {"#,##0.###", -0.0004, "0"},
        {"#,##0.###", 2.0625, "2,063"},  // 2.0625 is exact: half away from zero
        {"#,##0.###", 999.9996,
         "1\xC2\xA0"
         "000"},
        {"0.00", 2.5, "2,50"},
        {"0", 2.5, "3"},
        {"#.##", 0.5, ",5"},
        {"#", 0, "0"},
        {"000", 7, "007"},
        {"0.# V", 1.25, "1,3 V"},
        {"#,##0.###", NAN, "NAN"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloatPicture(c.picture, c.value), c.text) << c.picture << " " << c.value;
    }
    EXPECT_EQ(FormatFloatPicture("#,##0.###", 1234.5, '.', ","), "1,234.5");
}

// The room of the labels grows at once and shrinks only in steps of the down step.
TEST(AxisOptions, LabelRoomHysteresisTable) {
    struct Case {
        int previous, size, downStep, expected;
    } cases[] = {
        {50, 45, 10, 50},  // less than a step smaller: kept
        {50, 40, 10, 40},  // a whole step smaller: follows
        {50, 55, 10, 55},  // larger: follows at once
        {50, 41, 10, 50},  // 9 smaller: still kept
        {50, 45, 0, 45},   // no step: always follows
        {0, 13, 10, 13},   // the first layout
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeepLabelRoom(c.previous, c.size, c.downStep), c.expected)
            << c.previous << " " << c.size << " " << c.downStep;
    }
}

// n major ticks from first to last pixel, aiming at minDistance pixels between minor ticks.
TEST(AxisOptions, AutomaticMinorTickCountTable) {
    struct Case {
        int first, last, ticks, distance, rounded, truncated;
    } cases[] = {
        {0, 400, 5, 25, 3, 3},    // d = 80 / 25 = 3.2
        {0, 470, 5, 25, 4, 3},    // d = 3.76
        {0, 395, 4, 25, 4, 4},    // d = 3.95: the fraction above 0.9 rounds up either way
        {400, 0, 5, 25, 3, 3},    // a vertical axis runs from the bottom up
        {0, 250, 5, 100, 0, 0},   // ticks closer than the distance: no minor ticks
        {0, 400, 1, 25, -1, -1},  // one tick: nothing to space
        {0, 400, 5, 0, -1, -1},   // no distance: never divides by zero
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutoMinorTickCount(c.first, c.last, c.ticks, c.distance, true), c.rounded)
            << c.first << ".." << c.last << " n " << c.ticks;
        EXPECT_EQ(AutoMinorTickCount(c.first, c.last, c.ticks, c.distance, false), c.truncated)
            << c.first << ".." << c.last << " n " << c.ticks;
    }
}

TEST(AxisOptions, StaticGridIsAnchoredToTheMinimum) {
    const std::vector<double> g = StaticGridValues(0.3, 2.0, 0.5);
    ASSERT_EQ(g.size(), 3u);
    EXPECT_DOUBLE_EQ(g[0], 0.8);
    EXPECT_DOUBLE_EQ(g[1], 1.3);
    EXPECT_DOUBLE_EQ(g[2], 1.8);
    EXPECT_EQ(StaticGridValues(2.0, 0.3, 0.5), g);              // ends in either order
    EXPECT_EQ(StaticGridValues(0, 1, 0.5).size(), 1u);          // the maximum itself is left out
    EXPECT_TRUE(StaticGridValues(0.3, 2.0, 0).empty());         // no step, no grid
    EXPECT_TRUE(StaticGridValues(1, 1, 0.5).empty());           // empty range
    EXPECT_EQ(StaticGridValues(0, 1e9, 1e-3, 50).size(), 50u);  // bounded
}

// With a fixed increment 0.3 and too little room the step doubles; without the option it
// takes the 1-2-5 steps.
TEST(AxisOptions, FixedIncrementDoublesWhenAsked) {
    TLabelStepInput in;
    in.Minimum = 0;
    in.Maximum = 3;
    in.AxisPixels = 100;  // a step of 0.3 is 10 pixels
    in.Increment = 0.3;
    const auto tried = [&](bool doubling) {
        std::vector<double> steps;
        // The third value measured is minimum + step.
        int call = 0;
        const double step = CalcLabelStep(
            in,
            [&](double v) {
                if (call++ % 4 == 2) steps.push_back(v);
                return 50;
            },
            LabelNextStep(in.Increment, doubling));
        steps.push_back(step);
        return steps;
    };
    const std::vector<double> doubled = tried(true);
    ASSERT_EQ(doubled.size(), 5u);
    const double expect[] = {0.3, 0.6, 1.2, 2.4, 2.4};
    for (std::size_t i = 0; i < doubled.size(); ++i) EXPECT_NEAR(doubled[i], expect[i], 1e-12);
    const std::vector<double> sequence = tried(false);
    EXPECT_NEAR(sequence.back(), 2, 1e-12);  // 0.3, 0.5, 1, 2
    EXPECT_FALSE(LabelNextStep(0, true));    // doubling needs a fixed increment
}

// The widest label is looked for at the outermost multiples of the increment (trunc
// toward zero) and their inner neighbours.
TEST(AxisOptions, UtmostLabelsAreTheTruncatedMultiples) {
    TLabelStepInput in;
    in.Minimum = -1.75;
    in.Maximum = 2.9;
    in.Increment = 0.5;
    const auto plain = MeasuredLabelValues(in, 0.5);
    EXPECT_DOUBLE_EQ(plain[0], -1.75);
    EXPECT_DOUBLE_EQ(plain[1], 2.9);
    EXPECT_DOUBLE_EQ(plain[2], -1.25);
    EXPECT_DOUBLE_EQ(plain[3], 2.4);
    in.UtmostLabels = true;
    const auto utmost = MeasuredLabelValues(in, 1.0);  // the increment counts, not the step
    EXPECT_DOUBLE_EQ(utmost[0], -1.5);
    EXPECT_DOUBLE_EQ(utmost[1], 2.5);
    EXPECT_DOUBLE_EQ(utmost[2], -1.0);
    EXPECT_DOUBLE_EQ(utmost[3], 2.0);
    in.Increment = 0;  // no fixed increment: the ends as usual
    EXPECT_DOUBLE_EQ(MeasuredLabelValues(in, 1.0)[0], -1.75);
}

}  // namespace
}  // namespace vx
