#include "charts/framework/knob/KnobSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "toolkit/TextMetrics.h"

namespace vx {
namespace {

// Default geometry (ring 40, space 1, angles 50..310: Rt 21, MaxTicks 31.8, Arc6 15.9) and
// labels 5 px a character and 9 px high.
struct SeriesFixture : ::testing::Test {
    TFixedTextMetrics metrics{5, 9, 7};
    TKnobSeriesParams Params(double down, double up, TSeriesStep step) const {
        TKnobSeriesParams p;
        p.ValueDown = down;
        p.ValueUp = up;
        p.Step = step;
        p.TextHeight = 9;
        p.Metrics = &metrics;
        return p;
    }
};

std::vector<double> Values(const TKnobSeries& s) {
    std::vector<double> v;
    for (const TSeriesValue& item : s.Items) v.push_back(item.Value);
    return v;
}

std::vector<std::string> MajorTexts(const TKnobSeries& s) {
    std::vector<std::string> v;
    for (const TSeriesValue& item : s.Items)
        if (item.Major) v.push_back(item.Text);
    return v;
}

// The decade rows 1, 2, 5 ... from first up to last.
std::vector<double> Row125(double first, double last) {
    std::vector<double> v;
    for (double d = first; d < last * 1.001; d *= 10)
        for (double m : {1.0, 2.0, 5.0})
            if (m * d < last * 1.001) v.push_back(m * d);
    return v;
}

void ExpectValues(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], want[i] * 1e-12) << i;
}

TEST_F(SeriesFixture, RulesAndValueCounts) {
    struct Case {
        const char* name;
        double down, up;
        TSeriesStep step, rule;
        std::size_t count;
    };
    const Case cases[] = {
        {"range knob", 0.1, 1000, TSeriesStep::ssBase1p5, TSeriesStep::ssBase1p5, 25},
        {"logic range", 1, 1000, TSeriesStep::ssBase1p5, TSeriesStep::ssBase1p5, 19},
        // Decimal would take 55 and the finer rows exceed MaxTicks.
        {"six decades", 0.001, 1000, TSeriesStep::ssAuto, TSeriesStep::ssBase2, 19},
        // Decimal (29) overrides, then the two finer rows override as they exceed Arc6.
        {"logic rate", 1000, 200000, TSeriesStep::ssAuto, TSeriesStep::ssBase1p25, 26},
        {"small linear", 1, 20, TSeriesStep::ssAuto, TSeriesStep::ssLinear, 20},
        {"reversed", 1000, 0.1, TSeriesStep::ssBase1p5, TSeriesStep::ssBase1p5, 25},
        {"decimal", 1, 100, TSeriesStep::ssDecimal, TSeriesStep::ssDecimal, 19},
    };
    for (const Case& c : cases) {
        const TKnobSeries s = GenerateKnobSeries(Params(c.down, c.up, c.step));
        EXPECT_EQ(s.Rule, c.rule) << c.name;
        ASSERT_EQ(s.Items.size(), c.count) << c.name;
        ASSERT_EQ(s.Weights.size(), c.count) << c.name;
        EXPECT_DOUBLE_EQ(s.Items.front().Value, c.down) << c.name;
        EXPECT_DOUBLE_EQ(s.Items.back().Value, c.up) << c.name;
    }
}

TEST_F(SeriesFixture, PreferredRowValuesAndWeights) {
    const TKnobSeries s = GenerateKnobSeries(Params(0.1, 1000, TSeriesStep::ssBase1p5));
    const double row[] = {1, 1.5, 2, 3, 5, 7};
    const int weights[] = {1, 0, 2, 3, 5, 7};
    std::vector<double> want;
    std::vector<int> wantWeights;
    for (double d = 0.1; d < 500; d *= 10)
        for (int i = 0; i < 6; ++i) {
            want.push_back(row[i] * d);
            wantWeights.push_back(weights[i]);
        }
    want.push_back(1000);
    wantWeights.push_back(1);
    ExpectValues(Values(s), want);
    EXPECT_EQ(s.Weights, wantWeights);

    ExpectValues(Values(GenerateKnobSeries(Params(0.001, 1000, TSeriesStep::ssAuto))),
                 Row125(0.001, 1000));

    std::vector<double> fine;
    for (double d : {1000.0, 10000.0})
        for (double m : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0})
            fine.push_back(m * d);
    for (double v : {100000.0, 120000.0, 150000.0, 200000.0}) fine.push_back(v);
    ExpectValues(Values(GenerateKnobSeries(Params(1000, 200000, TSeriesStep::ssAuto))), fine);
}

TEST_F(SeriesFixture, LinearAndDecimalValues) {
    std::vector<double> integers;
    for (int i = 1; i <= 20; ++i) integers.push_back(i);
    ExpectValues(Values(GenerateKnobSeries(Params(1, 20, TSeriesStep::ssAuto))), integers);

    // Units, then tens: 10 follows 9 in the unit of the units, so it weighs 10.
    const TKnobSeries d = GenerateKnobSeries(Params(1, 100, TSeriesStep::ssDecimal));
    std::vector<double> want;
    for (int i = 1; i <= 9; ++i) want.push_back(i);
    for (int i = 10; i <= 100; i += 10) want.push_back(i);
    ExpectValues(Values(d), want);
    EXPECT_EQ(d.Weights,
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(SeriesFixture, DescendingRangeReversesValuesAndWeights) {
    const TKnobSeries up = GenerateKnobSeries(Params(0.1, 1000, TSeriesStep::ssBase1p5));
    const TKnobSeries down = GenerateKnobSeries(Params(1000, 0.1, TSeriesStep::ssBase1p5));
    ASSERT_EQ(up.Items.size(), down.Items.size());
    for (std::size_t i = 0, n = up.Items.size(); i < n; ++i) {
        EXPECT_EQ(down.Items[i].Value, up.Items[n - 1 - i].Value);
        EXPECT_EQ(down.Items[i].Text, up.Items[n - 1 - i].Text);
        EXPECT_EQ(down.Items[i].Major, up.Items[n - 1 - i].Major);
        EXPECT_EQ(down.Weights[i], up.Weights[n - 1 - i]);
    }
}

TEST_F(SeriesFixture, InvalidInputGivesAnEmptySeries) {
    struct Case {
        const char* name;
        double down, up, start, end;
        int diameter;
    };
    const Case cases[] = {
        {"equal ends", 5, 5, 50, 310, 40},        {"zero end", 0, 10, 50, 310, 40},
        {"zero end up", 10, 0, 50, 310, 40},      {"negative end", -1, 10, 50, 310, 40},
        {"equal angles", 1, 10, 120, 120, 40},    {"arc below one tick", 1, 10, 179, 180, 0},
        {"reversed angles", 1, 10, 200, 100, 40},
    };
    for (const Case& c : cases) {
        TKnobSeriesParams p = Params(c.down, c.up, TSeriesStep::ssAuto);
        p.StartAngle = c.start;
        p.EndAngle = c.end;
        p.BCDiameter = c.diameter;
        p.TicksSpace = 0;
        EXPECT_TRUE(GenerateKnobSeries(p).Items.empty()) << c.name;
    }
}

// Majors: the row strategy by labels per decade, the pattern strategy by period.
TEST_F(SeriesFixture, MajorsFitTheArc) {
    struct Case {
        const char* name;
        double down, up;
        TSeriesStep step;
        std::vector<std::string> majors;
    };
    const Case cases[] = {
        // Fit 9.3 over 5 decades: two per decade {1, 3} mark 9 >= Fit - 1, so the decades
        // alone are taken.
        {"range knob", 0.1, 1000, TSeriesStep::ssBase1p5, {"0,1", "1", "10", "100", "1К"}},
        // Over 4 decades the 7 marks of {1, 3} stay.
        {"logic range",
         1,
         1000,
         TSeriesStep::ssBase1p5,
         {"1", "3", "10", "30", "100", "300", "1К"}},
        // Three per decade: {1, 2, 5}.
        {"logic rate",
         1000,
         200000,
         TSeriesStep::ssAuto,
         {"1К", "2К", "5К", "10К", "20К", "50К", "100К", "200К"}},
        // Nine a period from the first decade value (lowered one period to 1), level 3
        // offsets 2, 4, 6; labels without a comma are accepted at once.
        {"decimal",
         1,
         100,
         TSeriesStep::ssDecimal,
         {"1", "3", "5", "7", "10", "30", "50", "70", "100"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MajorTexts(GenerateKnobSeries(Params(c.down, c.up, c.step))), c.majors) << c.name;
}

// A label room of exactly one label (Fit = 1): no space to share the other items over, so
// the skip must stay finite. 0.3..700 has 21 values; no labels per decade leaves the values
// of weight 1; unclipped, no run is long enough for an end label, clipped the run after the
// last mark (5) reaches the mean of the inner runs (5).
TEST_F(SeriesFixture, RoomForOneLabel) {
    struct Case {
        bool clip;
        std::vector<std::string> majors;
    };
    const Case cases[] = {{false, {"1", "10", "100"}}, {true, {"1", "10", "100", "700"}}};
    for (const Case& c : cases) {
        TKnobSeriesParams p = Params(0.3, 700, TSeriesStep::ssBase1p5);
        // Only the end angle gives room: Drop = 2 (5 + 21 + 130) = 312 = 1.2 * 260.
        p.StartAngle = 180;
        p.EndAngle = 360;
        p.TextHeight = 260;
        p.Clip = c.clip;
        const TKnobSeries s = GenerateKnobSeries(p);
        EXPECT_EQ(s.Items.size(), 21u) << c.clip;
        EXPECT_EQ(MajorTexts(s), c.majors) << c.clip;
    }
}

}  // namespace
}  // namespace vx
