// The grid menu's arithmetic and commands over the bar's model with a fake chart: the
// candidate steps per label format, the checks and enabling from the bottom axis, the minor
// divisors and the commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BarFakeChart.h"
#include "charts/tools/BarGridMenu.h"

namespace vx::cscb {
namespace {

using bartest::TFakeBarChart;

std::vector<double> Shown(const TGridSteps& s) {
    std::vector<double> out;
    for (double v : s.Value)
        if (!std::isnan(v)) out.push_back(v);
    return out;
}

void ExpectSteps(const std::vector<double>& got, const std::vector<double>& want,
                 const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], want[i] * 1e-9) << what << " item " << i;
}

TEST(GridStepsTest, CandidatesPerFormat) {
    struct TCase {
        const char* what;
        TAxisFormat format;
        double span, target;
        std::vector<double> steps;
    };
    const TCase cases[] = {
        // 100 s reaches the threshold 60 first, whatever the target.
        {"time 100 s, narrow", afDateTime, 100, 20, {0.5, 1, 2, 3, 5, 10, 15, 30, 60}},
        {"time 100 s, wide", afDateTime, 100, 0.5, {0.5, 1, 2, 3, 5, 10, 15, 30, 60}},
        // Ten days: the first threshold; the coarser items stay hidden.
        {"time 10 days", afDateTime, 864000, 1, {3600, 10800, 21600, 43200, 86400}},
        // The finest threshold runs past the table's end into the decimal row.
        {"time 12 s", afDateTime, 12, 1, {0.05, 0.1, 0.2, 0.5, 1, 2, 3, 5, 10}},
        {"time under 12 s", afDateTime, 5, 0.3, {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5}},
        {"norm 0.3", afNorm, 1, 0.3, {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5}},
        {"norm 0.8", afNorm, 1, 0.8, {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50}},
        {"norm 7.5", afNorm, 1, 7.5, {1, 2, 5, 10, 20, 50, 100, 200, 500}},
        {"norm 250", afNorm, 1, 250, {10, 20, 50, 100, 200, 500, 1000, 2000, 5000}},
        {"norm out of range", afNorm, 1, 1e11, {1e10, 2e10, 5e10, 1e11, 2e11, 5e11, 1e12}},
        {"degree 20", afDegree, 720, 20, {1, 2, 3, 6, 15, 30, 60, 120, 180}},
        // 90 = 1.5 x 60: the row from 3/60 times 60.
        {"degree 90", afDegree, 720, 90, {3, 6, 15, 30, 60, 120, 180, 360, 900}},
        // 0.5 = 30 / 60: the row from 2 over 60.
        {"degree 0.5", afDegree, 10, 0.5, {2.0 / 60, 3.0 / 60, 6.0 / 60, 0.25, 0.5, 1, 2, 3, 6}},
        // 10000 = 2.78 x 3600: above 36000 the coarsest items stay hidden.
        {"degree huge", afDegree, 1e6, 10000, {360, 900, 1800, 3600, 7200, 10800, 21600}},
        {"no axis yet", afNorm, 1, kBarNaN, {}},
    };
    for (const TCase& c : cases)
        ExpectSteps(Shown(GridStepCandidates(c.format, c.span, c.target)), c.steps, c.what);
}

TEST(GridStepsTest, TimeCaptionsKeepTheDecimalRowPlain) {
    const TGridSteps s = GridStepCandidates(afDateTime, 100, 1);
    EXPECT_EQ(s.Format[0], afNorm);  // 0.5
    EXPECT_EQ(s.Format[1], afDateTime);
    EXPECT_EQ(GridTargetStep(100, 500, 50), 10);
    EXPECT_EQ(GridTargetStep(100, 600, 75), 12.5);
    EXPECT_TRUE(std::isnan(GridTargetStep(100, 0, 50)));
}

struct TGrid : ::testing::Test {
    TScrollBarModel model;
    TFakeBarChart chart;

    void SetUp() override {
        model.AttachChart(&chart);
        model.SetDataRange(false, 0, 100, 0.001, 100);
        model.SetView(0, 100);
    }
};

TEST_F(TGrid, ATimeViewOf100SecondsListsTheSameStepsAtAnyWidth) {
    model.SetAxisFormat(afDateTime);
    for (int width : {200, 500, 1500}) {
        chart.length = width;
        const TGridMenuState s = PrepareGridMenu(model);
        std::vector<std::string> captions;
        for (int i = kGridStepFirst; i < kGridStepFirst + 9; ++i) {
            EXPECT_TRUE(s[static_cast<std::size_t>(i)].Visible);
            captions.push_back(s[static_cast<std::size_t>(i)].Caption);
        }
        EXPECT_EQ(captions.front(), model.FormatLengthValue(afNorm, 0.5)) << width;
        EXPECT_EQ(captions[1], model.FormatLengthValue(afDateTime, 1)) << width;
        EXPECT_EQ(captions.back(), "01:00") << width;
    }
}

TEST_F(TGrid, ChecksAndEnablingFollowTheAxis) {
    model.SetGridInc(2);
    model.SetGridIncAuto(false);
    model.SetMGridInc(2);
    model.SetMGridIncAuto(false);
    chart.minorGridVisible = true;
    chart.length = 500;
    TGridMenuState s = PrepareGridMenu(model);
    EXPECT_TRUE(s[2].Enabled);
    EXPECT_TRUE(s[14].Checked);
    EXPECT_TRUE(s[15].Enabled);
    EXPECT_FALSE(s[3].Checked);
    // The target step with the minor grid: 75 px of 500 over 100 -> 15 -> 1 ... 500.
    EXPECT_EQ(s[4].Value, 1);
    EXPECT_TRUE(s[5].Checked);  // 2 within 0.1 %
    EXPECT_EQ(s[18].Caption, model.FormatLengthValue(afNorm, 2.0 / 3) + " (1/3)");
    EXPECT_TRUE(s[18].Checked);
    EXPECT_FALSE(s[17].Checked);

    // The axis hid its minor grid: the bar takes that back. A hidden grid disables items.
    chart.minorGridVisible = false;
    chart.gridVisible = false;
    s = PrepareGridMenu(model);
    EXPECT_FALSE(model.MGridVisible());
    EXPECT_FALSE(s[14].Checked);
    EXPECT_FALSE(s[14].Enabled);
    EXPECT_FALSE(s[2].Enabled);
    EXPECT_FALSE(s[15].Enabled);

    // A static grid shows both increments checked and disabled.
    chart.gridVisible = true;
    model.SetGridStatic(true);
    s = PrepareGridMenu(model);
    EXPECT_TRUE(s[0].Checked);
    EXPECT_TRUE(s[2].Checked);
    EXPECT_FALSE(s[2].Enabled);
    EXPECT_TRUE(s[15].Checked);
}

TEST_F(TGrid, MinorCaptionsOfLongTimeStepsFallBackToPlainNumbers) {
    model.SetAxisFormat(afDateTime);
    model.SetGridInc(3);
    model.SetGridIncAuto(false);
    const TGridMenuState s = PrepareGridMenu(model);
    EXPECT_EQ(s[17].Caption, model.FormatLengthValue(afNorm, 1.5) + " (1/2)");
    EXPECT_EQ(s[18].Caption, model.FormatLengthValue(afDateTime, 1) + " (1/3)");
}

TEST_F(TGrid, CommandsGoThroughTheSetters) {
    model.SetGridIncAuto(true);
    TGridMenuState s = PrepareGridMenu(model);
    GridCommand(model, s, 5, false);
    EXPECT_FALSE(model.GridIncAuto());
    EXPECT_EQ(model.GridInc(), s[5].Value);
    EXPECT_EQ(chart.increment, s[5].Value);

    // Divisor 3.
    GridCommand(model, s, 18, false);
    EXPECT_EQ(model.MGridInc(), 2);
    EXPECT_FALSE(model.MGridIncAuto());
    EXPECT_EQ(chart.minorTickCount, 2);

    // Static grid with Ctrl hides the minor grid; without Ctrl it stays.
    GridCommand(model, s, 0, true);
    EXPECT_TRUE(model.GridStatic());
    EXPECT_FALSE(model.MGridVisible());
    GridCommand(model, s, 0, true);
    EXPECT_FALSE(model.GridStatic());

    // A hidden or disabled item does nothing.
    s[14].Enabled = false;
    GridCommand(model, s, 14, false);
    EXPECT_FALSE(model.MGridVisible());
    s[12].Visible = false;
    const double inc = model.GridInc();
    GridCommand(model, s, 12, false);
    EXPECT_EQ(model.GridInc(), inc);
}

TEST_F(TGrid, SwitchingAutomaticOffAdoptsAStepDecadesAway) {
    struct TCase {
        double gridInc, gridStep, expected;
    };
    const TCase cases[] = {
        {100, 0.5, 0.5},   // ratio 200
        {5, 0.5, 5},       // ratio 10: kept
        {0.01, 0.5, 0.5},  // ratio 1/50
        {100, -1, 100},    // no step computed yet
    };
    for (const TCase& c : cases) {
        model.SetGridIncAuto(true);
        model.SetGridInc(c.gridInc);
        model.GridStep = c.gridStep;
        const TGridMenuState s = PrepareGridMenu(model);
        GridCommand(model, s, 3, false);
        EXPECT_FALSE(model.GridIncAuto());
        EXPECT_EQ(model.GridInc(), c.expected) << c.gridInc << " / " << c.gridStep;
        EXPECT_EQ(chart.increment, c.expected) << c.gridInc << " / " << c.gridStep;
    }
    // Back on: the stored step stays.
    GridCommand(model, PrepareGridMenu(model), 3, false);
    EXPECT_TRUE(model.GridIncAuto());
    EXPECT_EQ(model.GridInc(), 100);
}

}  // namespace
}  // namespace vx::cscb
