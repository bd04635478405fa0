// The axis tool's arithmetic without a chart: mapping, view fit, bands, drags and zooms.
#include <gtest/gtest.h>

#include "charts/tools/AxisControlMath.h"

namespace vx::axisctl {
namespace {

// For this reference range, centred on 0, the shown span is 200 * Scale, Max is Drift + Shift *
// span, and Min is Max - span. With {0.5, 10, 0.5} the span is 100, Max is 10 + 50 = 60 and Min is
// -40. Shift is thus the zero's distance from the top as a share of the axis.
TEST(AxisMapping, ShiftDriftScaleOverTheReferenceRange) {
    struct TCase {
        const char* name;
        TSDS sds;
        double min, max;
    } cases[] = {
        {"defaults show the whole range, zero mid-band", {0.5, 0, 1}, -100, 100},
        {"half the span around a drifted zero", {0.5, 10, 0.5}, -40, 60},
        {"zero at the top", {0, 0, 1}, -200, 0},
        {"zero at the bottom", {1, 0, 1}, 0, 200},
        {"a tenth of the span", {0.5, 0, 0.1}, -10, 10},
    };
    for (const auto& c : cases) {
        const TAxisRange r = MapRange(-100, 100, c.sds);
        EXPECT_DOUBLE_EQ(r.Min, c.min) << c.name;
        EXPECT_DOUBLE_EQ(r.Max, c.max) << c.name;
    }
}

// Scale is kept within 0.1..1 and Shift within 0..1. Values outside are moved to the nearest
// limit, not refused.
TEST(AxisMapping, ShiftAndScaleAreLimited) {
    EXPECT_DOUBLE_EQ(ClampScale(0.05), 0.1);
    EXPECT_DOUBLE_EQ(ClampScale(3), 1);
    EXPECT_DOUBLE_EQ(ClampShift(-1), 0);
    EXPECT_DOUBLE_EQ(ClampShift(2), 1);
    EXPECT_DOUBLE_EQ(ClampShift(0.3), 0.3);
}

// The wanted span is limited to between a tenth and the whole of the reference span, here 20..200,
// around its own middle. Shift is then (Max - zero) / span: with 0..100 and the zero at 25 it is
// 75 / 100 = 0.75.
TEST(AxisViewRange, FitsTheSpanAndPutsTheZeroWhereAsked) {
    struct TCase {
        const char* name;
        double lo, hi, zero;
        double min, max, scale, shift;
    } cases[] = {
        {"wider than the reference: 200 around the middle", 0, 1000, 500, 400, 600, 1, 0.5},
        {"narrower than a tenth: widened to 20", 10, 11, 10.5, 0.5, 20.5, 0.1, 0.5},
        {"zero outside: limited to the top end", -50, 50, 80, -50, 50, 0.5, 0},
        {"zero at a quarter from the bottom", 0, 100, 25, 0, 100, 0.5, 0.75},
    };
    for (const auto& c : cases) {
        TSDS sds;
        TAxisRange shown;
        ASSERT_TRUE(ViewRange(-100, 100, 0.5, c.lo, c.hi, c.zero, sds, shown)) << c.name;
        EXPECT_DOUBLE_EQ(shown.Min, c.min) << c.name;
        EXPECT_DOUBLE_EQ(shown.Max, c.max) << c.name;
        EXPECT_DOUBLE_EQ(sds.Scale, c.scale) << c.name;
        EXPECT_NEAR(sds.Shift, c.shift, 1e-12) << c.name;
        // The mapping of the new values shows the same range.
        const TAxisRange again = MapRange(-100, 100, sds);
        // This round trip checks Drift, which is not compared directly. In the case with the zero
        // at 80, Shift is limited to 0, so Drift has to be 50, the top of the range, for the
        // mapping to give -50..50 again.
        EXPECT_NEAR(again.Min, c.min, 1e-9) << c.name;
        EXPECT_NEAR(again.Max, c.max, 1e-9) << c.name;
    }
    TSDS sds;
    TAxisRange shown;
    // The two ends differ by about 1e-14, which a double can still tell apart at 5. The refusal
    // therefore comes from a least span, not from a test for equality.
    EXPECT_FALSE(ViewRange(-100, 100, 0.5, 5, 5 + 1e-14, 5, sds, shown));
}

TEST(AxisBands, MinimiseKeepsTheCentreInsideThePlot) {
    struct TCase {
        TBand in, out;
    } cases[] = {
        {{0, 100}, {46.5, 53.5}},
        {{0, 2}, {0, 7}},  // centre 1 limited to 3.5
        {{98, 100}, {93, 100}},
        {{20, 40}, {26.5, 33.5}},
    };
    for (const auto& c : cases) {
        const TBand b = MinimisedBand(c.in);
        EXPECT_DOUBLE_EQ(b.Start, c.out.Start);
        EXPECT_DOUBLE_EQ(b.End, c.out.End);
    }
}

TEST(AxisBands, StretchStacksByBandCentre) {
    // Centres 62.5, 12.5, 87.5, 37.5: stacking order 1, 3, 0, 2.
    const std::vector<TBand> bands = {{50, 75}, {0, 25}, {75, 100}, {25, 50}};
    // Three bands shrink to 7 each and the current one, index 0, gets the remaining 100 - 3 * 7 =
    // 79, hence 14..93. The result is indexed like the input, not in stacking order.
    const std::vector<TBand> out = StretchedBands(bands, 0);
    EXPECT_EQ(out[1], (TBand{0, 7}));
    EXPECT_EQ(out[3], (TBand{7, 14}));
    EXPECT_EQ(out[0], (TBand{14, 93}));
    EXPECT_EQ(out[2], (TBand{93, 100}));
    // Without a current axis every band is 7 high.
    const std::vector<TBand> none = StretchedBands(bands, -1);
    // Index 2 is last in the stacking order, so it starts below three bands of 7, at 21. The rest
    // of the plot stays empty.
    EXPECT_EQ(none[2], (TBand{21, 28}));
}

TEST(AxisBands, EvenAndPairedBands) {
    EXPECT_EQ(EvenBand(0, 4), (TBand{0, 25}));
    EXPECT_EQ(EvenBand(3, 4), (TBand{75, 100}));
    const double third = 100.0 / 3;
    // Two neighbours share a row, and i / 2 in whole numbers gives the rows 0, 0, 1, 1, 2. Five
    // bands need three rows, and the fifth has the last one to itself.
    for (int i = 0; i < 5; ++i) {
        const TBand b = PairBand(i, 5);
        EXPECT_NEAR(b.Start, third * (i / 2), 1e-9) << i;
        EXPECT_NEAR(b.End, third * (i / 2 + 1), 1e-9) << i;
    }
    // Returns list positions sorted by their order number. Position 3 has 0 and position 1 has 1;
    // positions 0 and 2 both have 3 and keep their list order.
    EXPECT_EQ(InitOrderSequence({3, 1, 3, 0}), (std::vector<int>{3, 1, 0, 2}));
}

TEST(AxisDrags, EndsKeepSevenPercentAndStayInsideThePlot) {
    // The three drag functions share one signature, so one table can drive them all.
    struct TCase {
        const char* name;
        TBand (*drag)(const TBand&, double);
        TBand in;
        double p;
        TBand out;
    } cases[] = {
        {"top dragged below the bottom stops 7 above", DragTop, {10, 60}, 90, {53, 60}},
        {"top dragged above the plot", DragTop, {10, 60}, 0, {0, 60}},
        {"top of a band within 7 of the top edge stays at 0", DragTop, {0, 5}, 3, {0, 5}},
        {"bottom dragged above the top stops 7 below", DragBottom, {10, 60}, 0, {10, 17}},
        {"bottom of a band within 7 of the bottom stays at 100",
         DragBottom,
         {97, 100},
         98,
         {97, 100}},
        {"body past the top keeps its height at 0", DragBody, {40, 60}, -30, {0, 20}},
        {"body past the bottom keeps its height at 100", DragBody, {40, 60}, 130, {80, 100}},
        {"body moved by its centre", DragBody, {40, 60}, 30, {20, 40}},
    };
    for (const auto& c : cases) {
        // The second argument is the pointer in percent of the plot: the new place of the end for
        // DragTop and DragBottom, of the centre for DragBody. Where the least height and the
        // plot's edge conflict, the edge wins: for 97..100 the bottom would have to go to 104 and
        // stays at 100.
        const TBand b = c.drag(c.in, c.p);
        EXPECT_DOUBLE_EQ(b.Start, c.out.Start) << c.name;
        EXPECT_DOUBLE_EQ(b.End, c.out.End) << c.name;
    }
}

TEST(AxisDrags, KeysMoveTheBandAndItsEnds) {
    // The whole band moves by 2.5 and is stopped at the edge with its height kept: 1..51 becomes
    // 0..50, not 0..48.5.
    EXPECT_EQ(KeyBandUp({1, 51}), (TBand{0, 50}));
    EXPECT_EQ(KeyBandUp({10, 20}), (TBand{7.5, 17.5}));
    EXPECT_EQ(KeyBandDown({49, 99}), (TBand{50, 100}));
    EXPECT_EQ(KeyBandDown({10, 20}), (TBand{12.5, 22.5}));
    // The results of the four end moves lie exactly on a limit: 11 is 18 - 7, 17 is 10 + 7, and
    // the others are the plot's edges 0 and 100.
    EXPECT_EQ(KeyStart({10, 18}, kKeyStep), (TBand{11, 18}));
    EXPECT_EQ(KeyStart({1, 50}, -kKeyStep), (TBand{0, 50}));
    EXPECT_EQ(KeyEnd({10, 18}, -kKeyStep), (TBand{10, 17}));
    EXPECT_EQ(KeyEnd({10, 99}, kKeyStep), (TBand{10, 100}));
}

TEST(AxisPixels, ZeroScaleAndDriftFollowTheRow) {
    // Axis on rows 100..300.
    EXPECT_DOUBLE_EQ(ShiftAtRow(150, 100, 300, false), 0.25);
    // On an inverted axis the share is counted from the other end, so 0.25 becomes 0.75.
    EXPECT_DOUBLE_EQ(ShiftAtRow(150, 100, 300, true), 0.75);
    EXPECT_DOUBLE_EQ(ShiftAtRow(50, 100, 300, false), 0);
    EXPECT_DOUBLE_EQ(ScaleAtRow(200, 100, 300), 0.1);  // the middle
    EXPECT_DOUBLE_EQ(ScaleAtRow(100, 100, 300), 1);    // the top end
    // 50 rows from the middle at row 200, over the half length of 100. Only the distance counts,
    // and not the value range.
    EXPECT_DOUBLE_EQ(ScaleAtRow(150, 100, 300), 0.5);
    // Moving down by a quarter of the axis raises Drift by a quarter of the shown span.
    EXPECT_DOUBLE_EQ(DriftAtRow(0, 200, 250, {-100, 100}, 100, 300, false), 50);
    EXPECT_DOUBLE_EQ(DriftAtRow(0, 200, 250, {-100, 100}, 100, 300, true), -50);
}

// Button 0 divides the scale by 1.5 and button 1 multiplies it by 1.5. Shift has to stay, so Drift
// alone makes up for the changed span and holds the value under the pointer. The rows include both
// ends of the axis, where that correction is largest.
TEST(AxisZoom, ClickKeepsTheValueUnderThePointer) {
    for (bool inverted : {false, true})
        for (int button : {0, 1})
            for (int y : {101, 150, 213, 299}) {
                // The starting scales keep the results, 1 / 1.5 and 0.4 * 1.5 = 0.6, away from the
                // limits 0.1 and 1.
                const TSDS before{0.3, 12, button == 0 ? 1 : 0.4};
                const TSDS after = ZoomClick(-100, 100, before, button, y, 100, 300, inverted);
                EXPECT_NEAR(after.Scale, button == 0 ? 1 / 1.5 : 0.6, 1e-12);
                EXPECT_DOUBLE_EQ(after.Shift, before.Shift);
                const double v0 = ValueAtRow(MapRange(-100, 100, before), 100, 300, inverted, y);
                const double v1 = ValueAtRow(MapRange(-100, 100, after), 100, 300, inverted, y);
                EXPECT_NEAR(v0, v1, 1e-9) << inverted << " " << button << " " << y;
            }
    // Button 2 is the reset: full scale and no drift, with the zero left where the user put it.
    const TSDS reset = ZoomClick(-100, 100, {0.3, 12, 0.4}, 2, 150, 100, 300, false);
    EXPECT_DOUBLE_EQ(reset.Drift, 0);
    EXPECT_DOUBLE_EQ(reset.Scale, 1);
    EXPECT_DOUBLE_EQ(reset.Shift, 0.3);
}

TEST(AxisZoom, RubberBandFillsTheAxis) {
    // Rows 150..200 of an axis on 100..300 showing -100..100: values 50..0.
    const TSDS in = ZoomBand(-100, 100, {0.5, 0, 1}, true, 200, 150, 100, 300, false);
    // 50 of the 200 rows give a quarter of the span. The band is passed from its lower row to its
    // upper one, so the order of the two rows does not matter here.
    EXPECT_DOUBLE_EQ(in.Scale, 0.25);
    const TAxisRange r = MapRange(-100, 100, in);
    EXPECT_DOUBLE_EQ(r.Min, 0);
    EXPECT_DOUBLE_EQ(r.Max, 50);
    // Zooming out with a band of half the axis doubles the span, limited to the whole.
    const TSDS out = ZoomBand(-100, 100, {0.5, 0, 0.25}, false, 150, 250, 100, 300, false);
    // Zooming out divides the scale by the band's share of the axis: 0.25 / (100 / 200) = 0.5.
    EXPECT_DOUBLE_EQ(out.Scale, 0.5);
    // A band of no height changes nothing.
    const TSDS flat = ZoomBand(-100, 100, {0.5, 3, 0.5}, true, 150, 150, 100, 300, false);
    EXPECT_DOUBLE_EQ(flat.Drift, 3);
    EXPECT_DOUBLE_EQ(flat.Scale, 0.5);
}

// Right and Bottom are exclusive, so a height is Bottom - Top. The body is 11 high around row 200,
// which makes 195..206, and the ends and the body stop at the axis line while the zero marker
// begins one pixel past it.
TEST(AxisHandles, GeometryOnBothSides) {
    const THandleSize* n = HandleSizeTable(false);
    const THandleSize* b = HandleSizeTable(true);
    EXPECT_EQ(b[hBody].W, 9);
    EXPECT_EQ(b[hBody].H, 17);
    EXPECT_EQ(n[hBody].H, 11);
    // Axis line at x 50 over rows 100..300, zero in the middle, half scale.
    const THandleRects l = HandleGeometry(n, 50, 100, 300, 0.5, 0.5, false, false);
    EXPECT_EQ(l.Top, (TRect{44, 100, 50, 106}));
    EXPECT_EQ(l.Body, (TRect{44, 195, 50, 206}));
    EXPECT_EQ(l.Bottom, (TRect{44, 295, 50, 301}));
    EXPECT_EQ(l.Zero, (TRect{51, 197, 58, 204}));
    // The top row is the middle minus half the length times the scale: 200 - 100 * 0.5 = 150. This
    // handle lies across the axis line instead of beside it.
    EXPECT_EQ(l.Scale, (TRect{47, 150, 54, 155}));
    // The last two arguments mirror the handles to the other side of the line and invert the axis.
    // The zero then sits at row 300 - 0.25 * 200 = 250, and scale 1 puts the scale handle at row
    // 100.
    const THandleRects r = HandleGeometry(n, 50, 100, 300, 0.25, 1, true, true);
    EXPECT_EQ(r.Top.Left, 51);
    EXPECT_EQ(r.Zero, (TRect{43, 247, 50, 254}));  // inverted: a quarter up from the bottom
    EXPECT_EQ(r.Scale.Top, 100);
}

}  // namespace
}  // namespace vx::axisctl
