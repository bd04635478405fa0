// The ruler's scale arithmetic: the first step guess, the fit to the room with its
// hysteresis, the label texts, the last label and the minor-tick patterns, with text widths
// fixed by the test.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "charts/tools/RulerScale.h"

namespace vx {
namespace {

TEST(RulerScale, FirstStepFollowsTheSpan) {
    struct TCase {
        const char* name;
        TRulerFormat format;
        double span, magnitude;
        double step;
        const char* code;
    } const cases[] = {
        {"degrees from the table", rfDegree, 720, 720, 30, "d"},
        {"the table's 1.25 margin", rfDegree, 449, 449, 15, "d"},
        {"arc seconds below 2.25 degrees", rfDegree, 1.5, 10, 0.05, "dm"},
        {"seconds in the code below 0.25", rfDegree, 0.1, 0.5, 1.0 / 240, "ms"},
        {"large angles scaled by 1000", rfDegree, 20000, 20000, 1000, "D"},
        {"the smallest table step", rfDegree, 3, 3, 0.25, "dm"},
        {"plain numbers 37", rfNorm, 37, 37, 2.5, ""},
        {"plain numbers 1000", rfNorm, 1000, 1000, 50, ""},
        {"plain numbers 0.37", rfNorm, 0.37, 0.37, 0.025, ""},
    };
    for (const auto& c : cases) {
        std::string code;
        EXPECT_NEAR(RulerFirstStep(c.format, c.span, c.magnitude, &code), c.step, c.step * 1e-9)
            << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }
}

TEST(RulerScale, FitHalvesAndDoublesWithHysteresis) {
    struct TCase {
        const char* name;
        double step;
        int cells;
        double prev;
        double fitted;
    } const cases[] = {
        {"too many labels double", 30, 20, 0, 60},
        {"the previous step within 2.5 cells stays", 30, 22, 30, 30},
        {"without it the same room doubles", 30, 22, 0, 60},
        {"the previous step more than 2.5 cells off doubles once", 30, 20, 30, 60},
        {"room for twice the labels halves", 60, 26, 0, 30},
        {"the previous step within 2.5 cells is not halved", 60, 26, 60, 60},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RulerFitStep(c.step, 720, c.cells, c.prev, 30, {}, 0, 720), c.fitted)
            << c.name;
}

TEST(RulerScale, PiecewiseSegmentsWidenTheStep) {
    // The first segment spans 30 units on 60 pixels: room for two cells of 30 pixels.
    const std::vector<TRulerSegment> segments = {{0, 30, 60}, {30, 70, 300}, {70, 100, 240}};
    EXPECT_DOUBLE_EQ(RulerFitStep(5, 100, 20, 0, 30, segments, 0, 100), 20);
    EXPECT_DOUBLE_EQ(RulerFitStep(5, 100, 20, 10, 30, segments, 0, 100), 10);
    // A segment outside the visible values is not looked at.
    EXPECT_DOUBLE_EQ(RulerFitStep(5, 100, 20, 0, 30, segments, 40, 100), 5);
}

TEST(RulerScale, LabelTexts) {
    // The number, a blank, the prefix (none for units).
    EXPECT_EQ(RulerLabelText(rfNorm, "", 0), "0 ");
    EXPECT_EQ(RulerLabelText(rfNorm, "", 1e-16), "0 ");
    EXPECT_EQ(RulerLabelText(rfNorm, "", 12.54), "12,5 ");
    EXPECT_EQ(RulerLabelText(rfNorm, "", 0.0125), "12,5 м");
    EXPECT_EQ(RulerLabelText(rfNorm, "", 2500), "2,5 К");
    EXPECT_EQ(RulerLabelText(rfDegree, "d", 90), "90°");
    EXPECT_EQ(RulerLabelText(rfDegree, "dm", 1.05), "1°03'");
}

TEST(RulerScale, MinorPatterns) {
    struct TCase {
        int room;
        int ticks, parts;
    } const cases[] = {{0, 1, 2}, {3, 1, 2},  {4, 3, 4},  {5, 4, 5},
                       {6, 1, 2}, {7, 9, 10}, {40, 9, 10}};
    for (const auto& c : cases) {
        const TRulerMinorPattern p = RulerMinorPattern(c.room);
        EXPECT_EQ(p.Ticks, c.ticks) << c.room;
        EXPECT_EQ(p.Parts, c.parts) << c.room;
    }
    const TRulerMinorPattern ten = RulerMinorPattern(7);
    EXPECT_EQ(ten.Lengths[4], 5);  // the half-way tick is the long one
    EXPECT_EQ(ten.Lengths[3], 3);
    EXPECT_EQ(RulerMinorPattern(4).Lengths[1], 5);
}

// A linear ruler: value v at pixel offset + v * scale; every label textWidth wide.
TRulerScaleInput Linear(double min, double max, int boxLeft, int boxRight, int chartWidth,
                        double offset, double scale, int textWidth, TRulerFormat format = rfNorm) {
    TRulerScaleInput in;
    in.Format = format;
    in.Minimum = min;
    in.Maximum = max;
    in.BoxLeft = boxLeft;
    in.BoxRight = boxRight;
    in.ChartWidth = chartWidth;
    in.PixelToValue = [=](int px) { return (px - offset) / scale; };
    in.ValueToPixel = [=](double v) { return RulerRound(offset + v * scale); };
    in.TextWidth = [=](const std::string&) { return textWidth; };
    return in;
}

TEST(RulerScale, DegreeBandOf600PixelsSettlesOn60) {
    const TRulerScalePlan plan =
        PlanRulerScale(Linear(0, 720, 0, 600, 800, 0, 600.0 / 720, 20, rfDegree));
    ASSERT_TRUE(plan.HasScale);
    EXPECT_EQ(plan.CellWidth, 30);
    EXPECT_EQ(plan.Cells, 20);
    EXPECT_DOUBLE_EQ(plan.Step, 60);
    EXPECT_EQ(plan.StepPixels, 50);
    ASSERT_FALSE(plan.Major.empty());
    EXPECT_EQ(plan.Major.front().Text, "0°");
    EXPECT_EQ(plan.Major.front().X, 0);
    // 0..660 labelled; 720 at the right edge has no room for a label or a tick.
    EXPECT_EQ(plan.Major.size(), 12u);
    EXPECT_EQ(plan.Major.back().Text, "660°");
    // Fifty pixels between labels: nine minor ticks each, inside the band only.
    for (const TRulerMinorTick& t : plan.Minor) {
        EXPECT_GE(t.X, 2);
        EXPECT_LE(t.X, 598);
    }
    EXPECT_EQ(plan.Minor.front().X, 5);
    EXPECT_EQ(plan.Minor[4].Length, 5);
}

TEST(RulerScale, LabelsStopAtTheChartsRightBorder) {
    // The band runs to pixel 1200, the chart ends at 520: labels up to 400, 500 is a bare
    // tick because its text would run past the border.
    const TRulerScalePlan plan = PlanRulerScale(Linear(0, 1200, 0, 1200, 520, 0, 1, 40));
    ASSERT_TRUE(plan.HasScale);
    EXPECT_DOUBLE_EQ(plan.Step, 100);
    ASSERT_EQ(plan.Major.size(), 6u);
    EXPECT_TRUE(plan.Major[4].Labelled);
    EXPECT_EQ(plan.Major[4].Text, "400 ");
    EXPECT_EQ(plan.Major[5].X, 500);
    EXPECT_FALSE(plan.Major[5].Labelled);
    EXPECT_TRUE(plan.Major[5].Drawn);

    // Room for the text: the last tick keeps its label.
    const TRulerScalePlan roomy = PlanRulerScale(Linear(0, 1200, 0, 1200, 560, 0, 1, 40));
    EXPECT_TRUE(roomy.Major.back().Labelled);
}

TEST(RulerScale, RoomCountPicksTheMinorPattern) {
    // 0..100 with step 10 (cells of 30 px): 21 px per step gives nine ticks, 18 px one.
    struct TCase {
        double scale;
        int perInterval;
    } const cases[] = {{2.1, 9}, {1.8, 1}};
    for (const auto& c : cases) {
        TRulerScaleInput in = Linear(0, 100, 0, RulerRound(100 * c.scale), 800, 0, c.scale, 8);
        in.LabelStep = 10;
        const TRulerScalePlan plan = PlanRulerScale(in);
        ASSERT_TRUE(plan.HasScale) << c.scale;
        ASSERT_DOUBLE_EQ(plan.Step, 10) << c.scale;
        int between = 0;  // minor ticks between the labels at 10 and 20
        for (const TRulerMinorTick& t : plan.Minor)
            if (t.X > plan.Major[1].X && t.X < plan.Major[2].X) ++between;
        EXPECT_EQ(between, c.perInterval) << c.scale;
    }
}

TEST(RulerScale, PiecewiseIntervalTakesItsTicksFromTheIntervalBefore) {
    // 0..50 squeezed onto 25 pixels, 50..100 spread over 300.
    TRulerScaleInput in;
    in.Minimum = 0;
    in.Maximum = 100;
    in.BoxLeft = 0;
    in.BoxRight = 325;
    in.ChartWidth = 800;
    in.ValueToPixel = [](double v) { return RulerRound(v <= 50 ? 0.5 * v : 25 + 6 * (v - 50)); };
    in.PixelToValue = [](int px) { return px <= 25 ? 2.0 * px : 50 + (px - 25) / 6.0; };
    in.TextWidth = [](const std::string&) { return 10; };
    in.Nodes = {{0, 0}, {25, 50}, {325, 100}};
    const TRulerScalePlan plan = PlanRulerScale(in);
    ASSERT_TRUE(plan.HasScale);
    // The squeezed segment has room for two cells only: the step widens to 20.
    EXPECT_DOUBLE_EQ(plan.Step, 20);
    ASSERT_EQ(plan.Major.size(), 5u);
    EXPECT_EQ(plan.Major[3].X, 85);   // 60
    EXPECT_EQ(plan.Major[4].X, 205);  // 80
    const auto between = [&](int from, int to) {
        int n = 0;
        for (const TRulerMinorTick& t : plan.Minor) n += t.X > from && t.X < to;
        return n;
    };
    // 40..60 follows the 10 pixels before 40: a single tick, although it is 65 pixels wide.
    EXPECT_EQ(between(plan.Major[2].X, plan.Major[3].X), 1);
    EXPECT_EQ(between(plan.Major[3].X, plan.Major[4].X), 9);
    EXPECT_EQ(between(plan.Major[4].X, 325), 9);
}

TEST(RulerScale, DegenerateRangesHaveNoScale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char* name;
        double min, max;
    } const cases[] = {{"empty", 50, 50},
                       {"reversed", 100, 0},
                       {"not a number", 0, nan},
                       {"infinite", 0, INFINITY}};
    for (const auto& c : cases) {
        const TRulerScalePlan plan = PlanRulerScale(Linear(c.min, c.max, 0, 400, 800, 0, 4, 20));
        EXPECT_FALSE(plan.HasScale) << c.name;
        EXPECT_TRUE(plan.Major.empty()) << c.name;
    }
}

}  // namespace
}  // namespace vx
