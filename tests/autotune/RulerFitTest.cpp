#include <gtest/gtest.h>

#include <vector>

#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/RulerFit.h"

namespace vx {
namespace {

TAutotuneRuler Ruler(double min, double max, double start, double end) {
    TAutotuneRuler r;
    r.Minimum = min;
    r.Maximum = max;
    r.StartPosition = start;
    r.EndPosition = end;
    return r;
}

TEST(RulerFitTest, NearestPointTakesTheFirstMultipleButNeverTheLast) {
    // 0 deg now sits at 0.69, nearest the last point (0.7); the last is never taken, so
    // the third point (index 2, at 0.5) becomes 0 deg and the last 720 deg.
    const std::vector<double> p{0.1, 0.3, 0.5, 0.7};
    const auto fit = FitRulerToPoints(p, 720, Ruler(0, 720, 0.69, 0.95));
    ASSERT_TRUE(fit);
    EXPECT_DOUBLE_EQ(fit->StartPosition, 0.5);
    EXPECT_DOUBLE_EQ(fit->EndPosition, 0.7);
    EXPECT_TRUE(fit->TableValues.empty());
}

TEST(RulerFitTest, WalkPlacesEndsByInterpolationAndKeepsOnlyInnerNodes) {
    struct Case {
        const char* Name;
        TAutotuneRuler Ruler;
        std::vector<double> Values, Positions;  // the table expected
        double Start, End;
    };
    // Points 180 deg apart at 0.1, 0.2, 0.4, 0.5, 0.6.
    const std::vector<double> p{0.1, 0.2, 0.4, 0.5, 0.6};
    const Case cases[] = {
        {"whole cycle", Ruler(0, 720, 0.1, 0.6), {180, 360, 540}, {0.2, 0.4, 0.5}, 0.1, 0.6},
        // Ends between points are interpolated; nodes only strictly inside.
        {"between points", Ruler(-90, 450, 0.05, 0.45), {180, 360}, {0.2, 0.4}, 0.05, 0.45},
        // The second point takes 180 deg = Minimum: it places the start and is no node.
        {"minimum on a point", Ruler(180, 630, 0.21, 0.55), {360, 540}, {0.4, 0.5}, 0.2, 0.55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto fit = FitRulerToPoints(p, 180, c.Ruler);
        ASSERT_TRUE(fit);
        EXPECT_EQ(fit->TableValues, c.Values);
        EXPECT_EQ(fit->TablePositions, c.Positions);
        EXPECT_NEAR(fit->StartPosition, c.Start, 1e-12);
        EXPECT_NEAR(fit->EndPosition, c.End, 1e-12);
    }
}

TEST(RulerFitTest, DegenerateInputsGiveNoFit) {
    const std::vector<double> two{0.2, 0.6};
    const std::vector<double> one{0.2};
    EXPECT_FALSE(FitRulerToPoints(one, 720, Ruler(0, 720, 0, 1)));
    EXPECT_FALSE(FitRulerToPoints(two, 720, Ruler(0, 0, 0, 1)));
    EXPECT_FALSE(FitRulerToPoints(two, 0, Ruler(0, 720, 0, 1)));
    EXPECT_TRUE(FitRulerToPoints(two, 720, Ruler(0, 720, 0, 1)));
}

TEST(RulerFitTest, ShownRulerIsClampedAndCentred) {
    struct Case {
        double Width, ExpectedWidth;
    };
    for (const Case c : {Case{3.0, 1.0}, Case{0.01, 0.1}, Case{0.5, 0.5}}) {
        const double viewStart = 0.2;
        const double l = 0.4;
        const TRulerSpan r = CenterRulerInView({0.0, c.Width * l}, viewStart, l);
        EXPECT_NEAR(r.End - r.Start, c.ExpectedWidth * l, 1e-12);
        EXPECT_NEAR((r.Start + r.End) / 2, viewStart + l / 2, 1e-12);
    }
}

TEST(RulerFitTest, OffScreenFailsOnlyInRecorderMode) {
    EXPECT_TRUE(RulerOnScreen(10, 500, 510, true));
    EXPECT_FALSE(RulerOnScreen(10, 501, 510, true));
    EXPECT_FALSE(RulerOnScreen(-1, 100, 510, true));
    EXPECT_TRUE(RulerOnScreen(10, 501, 510, false));
    EXPECT_TRUE(RulerOnScreen(-1, 100, 510, false));
}

TEST(RulerFitTest, RangeIsTheAxisInRecorderModeElseTheWholeSeries) {
    EXPECT_FALSE(AutotuneRange(0, false, 0, 1, 0, 1));
    const auto whole = AutotuneRange(1000, false, 0, 0.001, 0.2, 0.3);
    EXPECT_EQ(whole->First, 0u);
    EXPECT_EQ(whole->Last, 999u);
    const auto axis = AutotuneRange(1000, true, 0.1, 0.001, 0.2, 0.3004);
    EXPECT_EQ(axis->First, 100u);
    EXPECT_EQ(axis->Last, 200u);
    const auto clamped = AutotuneRange(1000, true, 0.1, 0.001, -5, 50);
    EXPECT_EQ(clamped->First, 0u);
    EXPECT_EQ(clamped->Last, 999u);
}

TEST(RulerFitTest, SyncIndexMapsBothWays) {
    // 6 sync samples per channel sample.
    EXPECT_EQ(ChannelToSyncIndex(110, 100, 600, 6.0), 660u);
    EXPECT_EQ(SyncToChannelIndex(660, 100, 600, 6.0), 110u);
    EXPECT_EQ(SyncToChannelIndex(663, 100, 600, 6.0), 100u + 10u);  // 10.5 -> 10
}

TEST(RulerFitTest, StepPlansTheViewAndFailsAtTheRecordEnds) {
    // Ruler 0.5..0.6 with 0 and 720 deg at its ends: d = 0.1.
    const TRulerSpan ruler{0.5, 0.6};
    const auto fwd = PlanAutotuneStep(0.5, 0.6, 0.45, 0.2, ruler, true);
    ASSERT_TRUE(fwd.Ok);
    EXPECT_DOUBLE_EQ(fwd.ViewStart, 0.5);
    EXPECT_NEAR(fwd.ViewLength, 0.3, 1e-12);
    EXPECT_NEAR(fwd.Shift, 0.1, 1e-12);
    const auto back = PlanAutotuneStep(0.5, 0.6, 0.45, 0.2, ruler, false);
    ASSERT_TRUE(back.Ok);
    EXPECT_NEAR(back.ViewStart, 0.3, 1e-12);
    EXPECT_NEAR(back.Shift, -0.1, 1e-12);

    // Forward fails when S + V - 0.75 d > 1: S = 0.8, V = 0.3, 0.8 + 0.3 - 0.075 > 1.
    const auto last = PlanAutotuneStep(0.8, 0.9, 0.7, 0.3, {0.8, 0.9}, true);
    EXPECT_FALSE(last.Ok);
    EXPECT_EQ(last.Error, autotune_text::NoNextCycle());
    // Just inside: S + V - 0.75 d = 1 exactly passes.
    EXPECT_TRUE(PlanAutotuneStep(0.775, 0.875, 0.7, 0.3, {0.775, 0.875}, true).Ok);
    const auto first = PlanAutotuneStep(0.1, 0.2, 0.0, 0.3, {0.1, 0.2}, false);
    EXPECT_FALSE(first.Ok);
    EXPECT_EQ(first.Error, autotune_text::NoPreviousCycle());
    // Zero span or view: a text, not a division by zero.
    EXPECT_EQ(PlanAutotuneStep(0.5, 0.5, 0.4, 0.2, ruler, true).Error,
              autotune_text::DegenerateRuler());
    EXPECT_FALSE(PlanAutotuneStep(0.5, 0.6, 0.4, 0, ruler, true).Ok);
}

TEST(RulerFitTest, CycleKeepsItsPlaceAndShareOfTheView) {
    const auto step = PlanAutotuneStep(0.5, 0.6, 0.45, 0.2, {0.5, 0.6}, true);
    // The cycle moved on by 0.1: the same share (half the view) and place (a quarter in).
    const TViewSpan v = KeepCycleInView(0.6, 0.7, step, 0.2);
    EXPECT_NEAR(v.Start, 0.55, 1e-12);
    EXPECT_NEAR(v.Length, 0.2, 1e-12);
    // Clamped at the record's ends with the old length.
    EXPECT_NEAR(KeepCycleInView(0.02, 0.12, step, 0.2).Start, 0.0, 1e-12);
    const TViewSpan end = KeepCycleInView(0.92, 1.02, step, 0.2);
    EXPECT_NEAR(end.Start, 0.8, 1e-12);
    EXPECT_NEAR(end.Length, 0.2, 1e-12);
    const TViewSpan zoom = ZoomToRuler({0.4, 0.6});
    EXPECT_NEAR(zoom.Start, 0.375, 1e-12);
    EXPECT_NEAR(zoom.Length, 0.25, 1e-12);
}

}  // namespace
}  // namespace vx
