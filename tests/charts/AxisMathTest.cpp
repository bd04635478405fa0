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

}  // namespace
}  // namespace vx
