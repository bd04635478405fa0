// The geometry of a movable box without a chart: hit zones, drags with their sticking and
// limits, and the layout when the chart changes size.
#include <gtest/gtest.h>

#include <optional>

#include "charts/framework/BoxGeometry.h"

namespace vx {
namespace {

const TRect kPlot{40, 10, 380, 270};
const TRect kBounds{0, 0, 400, 300};

// A box with an optional snap point handler, laid out once against kPlot.
class TTestBox : public TBoxGeometry {
public:
    std::optional<TSnapPoint> point;  // what the snap point handler gives

    explicit TTestBox(int left = 100, int top = 100) {
        LeftEx = left;
        TopEx = top;
        UpdateBounds(kPlot, kBounds);
    }
    // Press, move and release with the left button, laying out as a paint would.
    void Drag(TPoint from, TPoint to, TShiftState shift = 0, TRect bounds = kBounds) {
        ASSERT_TRUE(BeginDrag(HitTest(from.X, from.Y), from.X, from.Y));
        DragTo(to.X, to.Y, shift, bounds, kPlot, kBounds);
        UpdateBounds(kPlot, kBounds);
        DragMode = dmNone;
    }

protected:
    bool GetSnapPoint(TSnapPoint& p) override {
        if (!point) return false;
        p = *point;
        return true;
    }
};

TEST(BoxGeometry, HitZonesOfATwentyPixelBox) {
    // The 4-pixel band, the row decided before the column.
    struct TCase {
        int dx, dy;
        TBoxRect zone;
    } const cases[] = {
        {3, 10, brLeft},       {4, 10, brMain},         {4, 3, brTopLeft}, {16, 16, brMain},
        {17, 10, brRight},     {17, 16, brBottomRight}, {10, 0, brTop},    {20, 20, brBottomRight},
        {0, 20, brBottomLeft}, {21, 10, brNone},        {-1, 10, brNone},
    };
    TTestBox box;
    for (const auto& c : cases)
        EXPECT_EQ(box.HitTest(box.LeftEx + c.dx, box.TopEx + c.dy), c.zone)
            << "at +" << c.dx << ", +" << c.dy;
}

TEST(BoxGeometry, SwitchesNarrowTheZones) {
    struct TCase {
        const char* name;
        bool move, size, enabled;
        TBoxRect inner, edge;
    } const cases[] = {
        {"size only: the inner part is left to others", false, true, true, brNone, brLeft},
        {"move only: the whole box moves", true, false, true, brMain, brMain},
        {"neither", false, false, true, brNone, brNone},
        {"disabled", true, true, false, brNone, brNone},
    };
    for (const auto& c : cases) {
        TTestBox box;
        box.EnabledMove = c.move;
        box.EnabledSize = c.size;
        box.Enabled = c.enabled;
        EXPECT_EQ(box.HitTest(110, 110), c.inner) << c.name;
        EXPECT_EQ(box.HitTest(101, 110), c.edge) << c.name;
        EXPECT_EQ(box.BeginDrag(box.HitTest(110, 110), 110, 110), c.inner != brNone) << c.name;
    }
}

TEST(BoxGeometry, MoveStopsAtTheBounds) {
    TTestBox box;
    box.Drag({110, 110}, {500, 110});
    EXPECT_EQ(box.LeftEx, 380);  // right edge on the bounds
    EXPECT_EQ(box.BoundsSnap, esRight);

    TTestBox wide;
    wide.Width = 500;
    wide.UpdateBounds(kPlot, kBounds);
    wide.Drag({150, 110}, {160, 110});
    EXPECT_EQ(wide.LeftEx, -100);  // wider than the bounds: ends on their right edge

    TTestBox narrowed;  // a bounding handler's rectangle limits the drag
    narrowed.Drag({110, 110}, {500, 500}, 0, {0, 0, 200, 150});
    EXPECT_EQ(narrowed.BoxRect, (TRect{180, 130, 200, 150}));
}

TEST(BoxGeometry, StuckToThePlotEdgeFollowsItAfterAResize) {
    TTestBox box;
    box.AutoAnchors = false;
    box.Anchors = akRight | akTop;  // the anchor alone would carry the box away from the edge
    box.Drag({110, 110}, {55, 110});
    EXPECT_EQ(box.LeftEx, kPlot.Left);
    EXPECT_EQ(box.ChartSnap, esLeft);

    box.UpdateBounds({60, 10, 580, 370}, {0, 0, 600, 400});
    EXPECT_EQ(box.LeftEx, 60);
    EXPECT_EQ(box.TopEx, 100);
}

TEST(BoxGeometry, SizingKeepsTheOppositeEdgeUnderLimits) {
    TTestBox box;
    box.Constraints.MinWidth = 15;
    box.Drag({101, 110}, {115, 110});  // left edge dragged past the minimum
    EXPECT_EQ(box.Width, 15);
    EXPECT_EQ(box.LeftEx + box.Width, 120);

    TTestBox small;
    small.Drag({119, 119}, {90, 90});  // bottom-right corner beyond the top-left one
    EXPECT_EQ(small.Width, 4);
    EXPECT_EQ(small.Height, 4);
}

TEST(BoxGeometry, CtrlHoldsTheMoveSnapPointOff) {
    struct TCase {
        TShiftState shift;
        TPoint expected;
    } const cases[] = {{0, {200, 150}}, {ssCtrl, {195, 147}}};
    for (const auto& c : cases) {
        TTestBox box;
        box.MoveSnapPoint = {200, 150, true, esLeft};
        box.Drag({110, 110}, {205, 157}, c.shift);
        EXPECT_EQ(box.BoxRect.TopLeft(), c.expected) << int(c.shift);
    }
}

TEST(BoxGeometry, GrowingChartKeepsAnchoredDistances) {
    const TRect plot2{50, 20, 590, 380};
    const TRect bounds2{0, 0, 600, 400};
    struct TCase {
        const char* name;
        TPoint at;
        bool autoAnchors;
        TAnchors anchors;
        TPoint expected;
    } const cases[] = {
        {"top-left quadrant keeps left and top distances", {60, 30}, true, 0, {70, 40}},
        {"bottom-right quadrant keeps right and bottom distances", {340, 230}, true, 0, {550, 340}},
        // RelX = (200 - 40) / (340 - 20) = 0.5 of the new free width 520.
        {"left and right keep the relative place",
         {200, 100},
         false,
         akLeft | akRight | akTop,
         {310, 110}},
    };
    for (const auto& c : cases) {
        TTestBox box(c.at.X, c.at.Y);
        box.AutoAnchors = c.autoAnchors;
        if (!c.autoAnchors) box.Anchors = c.anchors;
        box.UpdateBounds(plot2, bounds2);
        EXPECT_EQ(box.BoxRect.TopLeft(), c.expected) << c.name;
    }
}

TEST(BoxGeometry, SnapPointMovesOrMirrorsTheBox) {
    struct TCase {
        const char* name;
        TSnapPoint next;
        TPoint expected;
    } const cases[] = {
        {"same side keeps the offset", {300, 70, true, esLeft}, {310, 80}},
        // LeftEx = new X - (LeftEx - old X) - Width.
        {"side flipped to the right mirrors", {300, 50, true, esRight}, {270, 60}},
    };
    for (const auto& c : cases) {
        TTestBox box(110, 60);
        box.SnapToPoint = true;
        box.point = TSnapPoint{100, 50, true, esLeft};
        box.UpdateBounds(kPlot, kBounds);  // the first point only recorded
        EXPECT_EQ(box.BoxRect.TopLeft(), (TPoint{110, 60})) << c.name;
        box.point = c.next;
        box.UpdateBounds(kPlot, kBounds);
        EXPECT_EQ(box.BoxRect.TopLeft(), c.expected) << c.name;
    }
}

TEST(BoxGeometry, PendingAndRestoredPositions) {
    TTestBox box;
    box.PendingRelLeft = 0.5;
    box.PendingRelTop = 0.25;
    box.UpdateBounds(kPlot, kBounds);
    EXPECT_EQ(box.BoxRect.TopLeft(), (TPoint{200, 75}));
    EXPECT_TRUE(std::isnan(box.PendingRelLeft));

    TTestBox damaged;  // fractions from a damaged settings file stay within the chart
    damaged.PendingRelLeft = 1e300;
    damaged.PendingRelTop = -5;
    damaged.UpdateBounds(kPlot, kBounds);
    EXPECT_EQ(damaged.BoxRect.TopLeft(), (TPoint{400, 0}));

    // A restored position is only clamped by the next layout, even when the chart changed.
    box.LeftEx = 390;
    box.PositionRestored = true;
    box.UpdateBounds({40, 10, 580, 370}, {0, 0, 600, 400});
    EXPECT_EQ(box.BoxRect.TopLeft(), (TPoint{390, 75}));
    EXPECT_FALSE(box.PositionRestored);
}

TEST(BoxGeometry, SnapEdgesFromOutside) {
    const TRect r{200, 100, 260, 160};
    struct TCase {
        const char* name;
        TPoint at;
        TEdgesSnap edges;
        TPoint expected;
    } const cases[] = {
        {"left of it", {175, 120}, esLeft, {180, 120}},
        {"right of it", {265, 120}, esRight, {260, 120}},
        {"below, left edges aligned", {205, 163}, esLeft | esBottom, {200, 160}},
        {"above, right edges aligned", {236, 76}, esRight | esTop, {240, 80}},
        {"far away", {20, 20}, 0, {20, 20}},
    };
    for (const auto& c : cases) {
        TBoxGeometry box;
        box.LeftEx = c.at.X;
        box.TopEx = c.at.Y;
        EXPECT_EQ(box.SnapEdges(r, true), c.edges) << c.name;
        EXPECT_EQ((TPoint{box.LeftEx, box.TopEx}), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vx
