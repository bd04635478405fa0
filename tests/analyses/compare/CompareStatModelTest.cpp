// The comparison's statistics panels without widgets: the ranges by signal type, the speed
// axis, the bar labels and their colours, the zero line, the kinds, the cycle under a
// double click and the stored shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "analyses/cylinder/compare/CmpStatModel.h"

namespace vx {
namespace {

// Checks pure functions by feeding them plain numbers and comparing the results, so no window or
// event loop is needed. Most tests walk a table whose rows hold the inputs and the expected
// result, and the non-fatal EXPECT checks let the remaining rows run after a mismatch. The ranges
// take their data as a TCmpData built by the helper below, while the other functions get bare
// values. No state passes between tests, so they can run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TCmpData Data(std::initializer_list<double> values) {
    TCmpData d;
    for (double v : values) d.Add(v);
    return d;
}

TEST(CmpStatModel, RangeByTypeButtonAndData) {
    // With AutoScale false the range is the data's middle plus and minus 1.05 times half its span:
    // 20 and 90 give 55 +- 36.75, so 18.25..91.75. Intake also stops at 0, so 1 and 90 give 0
    // rather than -1.225. With it true, injector bars of one sign start at 0 and reach 1.025 times
    // the largest, so 3 gives 3.075.
    const struct {
        const char* What;
        bool Valid;
        int Type, Panel;
        bool AutoScale;
        TCmpData Data;
        double LargestBar1;
        TCmpRange Want;
    } cases[] = {
        {"intake, auto up: at least 0..105", true, 1, 0, true, Data({20, 90}), 0, {0, 105}},
        {"intake, auto up: data beyond", true, 1, 1, true, Data({-10, 120}), 0, {-10, 120}},
        {"intake, auto down: zoomed", true, 1, 0, false, Data({20, 90}), 0, {18.25, 91.75}},
        {"intake, auto down: not below 0", true, 1, 0, false, Data({1, 90}), 0, {0, 92.225}},
        {"injectors, auto up, >= 0", true, 2, 0, true, Data({1, 3}), 0, {0, 3.075}},
        {"injectors, auto up, < 0", true, 2, 0, true, Data({-3, -1}), 0, {-3.075, 0}},
        {"injectors, both signs", true, 2, 0, true, Data({-1, 3}), 0, {-1.1, 3.1}},
        {"injectors, auto down", true, 2, 1, false, Data({1, 3}), 0, {0.95, 3.05}},
        {"rail as injectors", true, 5, 0, true, Data({2, 4}), 0, {0, 4.1}},
        {"exhaust first panel", true, 3, 0, true, Data({50, 100}), 0, {0, 105}},
        {"exhaust second: its largest bar", true, 3, 1, true, Data({0, 4}), 4, {0, 4.1}},
        {"cranking, auto up", true, 4, 0, true, Data({80, 100}), 0, {0, 102.5}},
        {"no result", false, 1, 0, true, TCmpData{}, 0, {-5, 5}},
        {"no result, data beyond", false, 2, 0, true, Data({-1, 7}), 0, {-5, 7}},
        {"no data: the default", true, 1, 0, false, TCmpData{}, 0, {0, 105}},
        {"any signal, no data", true, 0, 0, true, TCmpData{}, 0, {-5, 5}},
        // Values all equal: one each way instead of an axis of no width.
        {"equal, auto down", true, 2, 0, false, Data({2, 2}), 0, {1, 3}},
        {"equal intake, auto down", true, 1, 0, false, Data({50, 50}), 0, {49, 51}},
        {"all zero bars", true, 2, 0, true, Data({0, 0}), 0, {-1, 1}},
        {"exhaust without misfires", true, 3, 1, true, Data({0, 0}), 0, {-1, 1}},
    };
    for (const auto& c : cases) {
        const TCmpRange r =
            CmpStatRange(c.Valid, c.Type, c.Panel, c.AutoScale, c.Data, c.LargestBar1);
        // The factors 1.05 and 1.025 have no exact binary form, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(r.Min, c.Want.Min, 1e-9) << c.What;
        EXPECT_NEAR(r.Max, c.Want.Max, 1e-9) << c.What;
    }
}

TEST(CmpStatModel, SpeedAxis) {
    // Same margin as the zoomed bars: 700 and 900 give 800 +- 105.
    const struct {
        TCmpData Speed;
        TCmpRange Want;
    } cases[] = {
        {TCmpData{}, {500, 6000}},      {Data({700, 900}), {695, 905}},
        {Data({0, 100}), {0, 102.5}},                                 // not below 0
        {Data({800, 800}), {799, 801}}, {Data({kNaN}), {500, 6000}},  // no number is no point
    };
    for (const auto& c : cases) {
        const TCmpRange r = CmpSpeedRange(c.Speed);
        EXPECT_NEAR(r.Min, c.Want.Min, 1e-9) << c.Speed.Min;
        EXPECT_NEAR(r.Max, c.Want.Max, 1e-9) << c.Speed.Max;
    }
}

TEST(CmpStatModel, BarLabels) {
    // Decimals shrink as the value grows: two for 0.5, one for 3.25, none for 12.4, and a value
    // very near a whole number drops them. Exact halves round away from zero (-0.125 to -0.13),
    // but 9.95 is stored slightly below its decimal value and so gives 9.9.
    const struct {
        double V;
        bool BothSigns;
        const char* Want;
    } cases[] = {
        {0.5, false, "0.50"}, {3.25, false, "3.3"}, {12.4, false, "12"},  {2.0004, false, "2"},
        {2, true, "+2"},      {-2, true, "-2"},     {0, true, "0"},       {-0.125, false, "-0.13"},
        {0.0004, false, "0"}, {9.95, false, "9.9"}, {-12.5, true, "-13"}, {0.25, true, "+0.25"},
    };
    for (const auto& c : cases) EXPECT_EQ(CmpBarValueText(c.V, c.BothSigns), c.Want) << c.V;
    EXPECT_EQ(CmpBarFontPixels(30), 12);
    EXPECT_EQ(CmpBarFontPixels(200), 24);
}

TEST(CmpStatModel, BarLabelColourAndZeroLine) {
    const TColor cylinder = 0x008000;
    // Rows count downwards. A bar over 94..100 covers only 4 of the band's 10 rows, so the text
    // contrasts with the chart instead of the bar. In the last row top and bottom come swapped,
    // and the overlap must still be found.
    const struct {
        const char* What;
        int BarTop, BarBottom;
        TColor Chart;
        TColor Want;
    } cases[] = {
        {"band below a short bar", 20, 40, clWhite, cylinder},
        {"band inside a tall bar", 20, 100, clWhite, clWhite},
        {"bar covers little of the band", 94, 100, clWhite, clBlack},
        {"little cover on a dark chart", 94, 100, clBlack, clWhite},
        {"negative bar drawn upwards", 100, 20, clWhite, clWhite},
    };
    // The band: rows 88..98, font 10 pixels.
    for (const auto& c : cases)
        EXPECT_EQ(CmpBarLabelColour(88, 98, c.BarTop, c.BarBottom, 10, c.Chart, cylinder), c.Want)
            << c.What;

    EXPECT_TRUE(CmpZeroLineShown(-5, 5, 50, 10, 90));
    EXPECT_FALSE(CmpZeroLineShown(0, 5, 90, 10, 90)) << "the range starts at 0";
    EXPECT_FALSE(CmpZeroLineShown(-5, 5, 10, 10, 90)) << "on the plot's edge";
    EXPECT_EQ(CmpZeroLineColour(clWhite), clBlack);
    EXPECT_EQ(CmpZeroLineColour(clNavy), clWhite);
}

TEST(CmpStatModel, KindsCyclesAndShares) {
    // Kinds 0 and 1 fix bars or lines against the buttons, here set the opposite way; kind 2
    // follows them.
    EXPECT_EQ(CmpChartsShown(0, false, true), (TCmpChartsShown{true, false}));
    EXPECT_EQ(CmpChartsShown(1, true, false), (TCmpChartsShown{false, true}));
    EXPECT_EQ(CmpChartsShown(2, true, false), (TCmpChartsShown{true, false}));
    EXPECT_EQ(CmpChartsShown(2, false, true), (TCmpChartsShown{false, true}));

    // The position rounds to the nearest cycle, and 0 means none: 10.6 rounds to 11, past the last
    // cycle 10.
    EXPECT_EQ(CmpCycleAt(0.4, 10), 0);
    EXPECT_EQ(CmpCycleAt(0.6, 10), 1);
    EXPECT_EQ(CmpCycleAt(10.4, 10), 10);
    EXPECT_EQ(CmpCycleAt(10.6, 10), 0);
    EXPECT_EQ(CmpCycleAt(kNaN, 10), 0);
    EXPECT_EQ(CmpCycleAt(1, 0), 0) << "no cycles";

    // Shares need not add up to 1 (0.3 and 0.5 stay), but a NaN, a negative share or a sum above
    // 1, such as 1.3, resets both to 0.5.
    const struct {
        std::vector<double> In, Want;
    } shares[] = {
        {{0.3, 0.5}, {0.3, 0.5}}, {{kNaN, 0.5}, {0.5, 0.5}}, {{-0.1, 0.5}, {0.5, 0.5}},
        {{0.7, 0.6}, {0.5, 0.5}}, {{0.5, 0.5}, {0.5, 0.5}},
    };
    for (auto s : shares) {
        // CmpSaneShares changes its argument in place, so a copy keeps the input for the failure
        // message.
        std::vector<double> v = s.In;
        CmpSaneShares(v);
        EXPECT_EQ(v, s.Want) << s.In[0] << " " << s.In[1];
    }
}

}  // namespace
}  // namespace vx
