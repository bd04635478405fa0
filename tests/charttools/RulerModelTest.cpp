// The ruler's arithmetic without a chart: the mapping (continuous and through the autotune
// table), the positions, the view operations and the layout against an axis mapping.
#include <gtest/gtest.h>

#include <cmath>

#include "charts/tools/RulerModel.h"

namespace vx {
namespace {

// Band 0.1..0.9 over signal 0..1000, ruler 0..100; nodes (0.3, 30) and (0.5, 70).
TRulerModel Piecewise() {
    TRulerModel m;
    m.AutotunePositions = {0.3, 0.5};
    m.AutotuneValues = {30, 70};
    m.SetScale(rsPiecewise);
    return m;
}

// A bottom axis of 0..1000 over pixels 0..1000.
TAxisMap Axis1000() {
    return MakeAxisMap(0, 1000, 0, 1000, true, false);
}

TEST(RulerModel, MapsSignalValuesOntoTheScale) {
    struct TCase {
        const char* name;
        bool piecewise;
        double sig;
        double value;
    } const cases[] = {
        {"left end", false, 100, 0},
        {"middle", false, 500, 50},
        {"right end", false, 900, 100},
        {"before the band, extended", false, 0, -12.5},
        {"inside the first node pair", true, 400, 50},
        {"last segment", true, 700, 85},
        {"first segment extended", true, 50, -7.5},
        {"last segment extended", true, 950, 103.75},
        {"on a node takes the segment ending there", true, 300, 30},
    };
    for (const auto& c : cases) {
        const TRulerModel m = c.piecewise ? Piecewise() : TRulerModel{};
        EXPECT_NEAR(m.SigToValue(c.sig), c.value, 1e-9) << c.name;
        EXPECT_NEAR(m.ValueToSig(c.value), c.sig, 1e-9) << c.name << " (inverse)";
    }
}

TEST(RulerModel, EmptyValueSpansMapToTheSegmentStart) {
    TRulerModel flat;
    flat.SetRange(20, 20);
    EXPECT_EQ(flat.ValueToSig(20), 100);
    EXPECT_EQ(flat.ValueToSig(35), 100);

    // A first node at the ruler's minimum makes the first segment flat; values at and
    // below the minimum fall into it.
    TRulerModel twin = Piecewise();
    twin.AutotuneValues = {0, 70};
    for (double v : {0.0, -5.0}) {
        EXPECT_EQ(twin.ValueToSig(v), 100) << v;
    }
    EXPECT_NEAR(twin.ValueToSig(35), 400, 1e-9);
}

TEST(RulerModel, MovingTheBandCarriesTheNodes) {
    TRulerModel m = Piecewise();
    m.SetPositions(0.2, 0.6);
    EXPECT_NEAR(m.AutotunePositions[1], 0.4, 1e-12);
    EXPECT_NEAR(m.AutotunePositions[0], 0.3, 1e-12);
    EXPECT_NEAR(m.SigToValue(400), 70, 1e-9);  // the node at 0.4 keeps its value

    // Checked positions are stored as they are: the table stays.
    m.SetPositionsChecked(0.0, 0.05, 0.1);
    EXPECT_DOUBLE_EQ(m.StartPosition(), 0.0);
    EXPECT_DOUBLE_EQ(m.EndPosition(), 0.1);
    EXPECT_NEAR(m.AutotunePositions[1], 0.4, 1e-12);

    // Back to the continuous scale empties the table.
    m.SetScale(rsContinuous);
    EXPECT_TRUE(m.AutotuneValues.empty());
    EXPECT_TRUE(m.AutotunePositions.empty());
}

TEST(RulerModel, FitPositionsKeepsTheBandInsideTheSignal) {
    struct TCase {
        double start, end, minWidth;
        double fitStart, fitEnd;
    } const cases[] = {
        {-0.2, 0.3, 0, 0, 0.5},
        {0.7, 1.4, 0, 0.3, 1.0},
        {0.5, 0.55, 0.2, 0.5, 0.7},
        {-1, 3, 0, 0, 1},
    };
    for (const auto& c : cases) {
        double s = c.start, e = c.end;
        TRulerModel::FitPositions(s, e, c.minWidth);
        EXPECT_NEAR(s, c.fitStart, 1e-12) << c.start << ".." << c.end;
        EXPECT_NEAR(e, c.fitEnd, 1e-12) << c.start << ".." << c.end;
    }
}

TEST(RulerModel, SettersRepaintOnlyOnChange) {
    struct TCounting : TRulerModel {
        int changes = 0;
        void ModelChanged() override { ++changes; }
    } m;
    m.SetRange(0, 100);
    m.SetPositions(0.1, 0.9);
    m.SetSigRange(0, 1000);
    m.SetFormat(rfNorm);
    EXPECT_EQ(m.changes, 0);
    m.LabelStep = 5;
    m.SetFormat(rfDegree);
    EXPECT_EQ(m.LabelStep, 0);
    m.SetMaximum(720);
    m.SetStartPosition(0.2);
    m.SetSigMax(2000);
    EXPECT_EQ(m.changes, 4);
    m.SetPositions(0.3, 0.7, false);  // the raw form: no repaint
    EXPECT_EQ(m.changes, 4);
    EXPECT_DOUBLE_EQ(m.StartPosition(), 0.3);
}

TEST(RulerModel, MoveViewKeepsTheBandOnItsStretchOfSignal) {
    // A record of 0..10 s shown from 2 to 4 s: position = -1 + 5 u for the record's u.
    TRulerModel m;
    m.SetPositionsChecked(0.35, 0.38, 0);  // stored u of a band at 3.5..3.8 s
    m.ApplyView(2, 4, -1, 5);
    EXPECT_NEAR(m.StartPosition(), 0.75, 1e-12);
    EXPECT_NEAR(m.EndPosition(), 0.9, 1e-12);
    EXPECT_NEAR(m.PosToSig(m.StartPosition()), 3.5, 1e-12);

    struct TStep {
        double sigMin, sigMax, offset, scale;
        double start, end;  // seconds of the band afterwards
    } const steps[] = {
        {3, 5, -1.5, 5, 3.5, 3.8},  // scrolled right
        {0, 10, 0, 1, 3.5, 3.8},    // the whole record
        {3, 4, -3, 10, 3.5, 3.8},   // zoomed in
        {6, 8, -3, 5, 6, 6.3},      // past the band: clamped to the view, width kept
    };
    for (const auto& s : steps) {
        m.MoveView(s.sigMin, s.sigMax, s.offset, s.scale);
        EXPECT_NEAR(m.PosToSig(m.StartPosition()), s.start, 1e-9) << s.sigMin;
        EXPECT_NEAR(m.PosToSig(m.EndPosition()), s.end, 1e-9) << s.sigMin;
        EXPECT_DOUBLE_EQ(m.ViewOffset, s.offset);
        EXPECT_DOUBLE_EQ(m.ViewScale, s.scale);
    }

    m.ResetSignalRange(0, 1);
    EXPECT_EQ(m.ViewOffset, 0);
    EXPECT_EQ(m.ViewScale, 1);
}

TEST(RulerModel, GrowingRecordKeepsTheBandsSignalTimes) {
    TRulerModel m;  // 0..1000, band 100..900
    m.ChangeSignalRange(0, 2000, 0, 1);
    EXPECT_NEAR(m.PosToSig(m.StartPosition()), 100, 1e-9);
    EXPECT_NEAR(m.PosToSig(m.EndPosition()), 900, 1e-9);
    // The same maximum within the tolerance moves nothing.
    m.ChangeSignalRange(0, 2000 * (1 + 1e-13), 0, 1);
    EXPECT_NEAR(m.StartPosition(), 0.05, 1e-15);
}

TEST(RulerModel, LayoutFollowsPixelsWhileDraggedAndPositionsOtherwise) {
    struct TCase {
        const char* name;
        bool sizing, ctrl;
        TEdgesSnap edges;
        int left, right;  // after the mouse; before: 100..300
        double minimum, maximum;
        bool piecewise = false;
    } const cases[] = {
        {"right edge with Ctrl continues the scale", true, true, esRight, 100, 310, 0, 756},
        {"right edge without Ctrl stretches", true, false, esRight, 100, 310, 0, 720},
        {"left edge with Ctrl", true, true, esLeft, 90, 300, -36, 720},
        {"move keeps the scale", false, true, 0, 110, 310, 0, 720},
        {"a piecewise scale is stretched even with Ctrl", true, true, esRight, 100, 310, 0, 720,
         true},
    };
    for (const auto& c : cases) {
        TRulerModel m;
        m.SetRange(0, 720);
        if (c.piecewise) {
            m.AutotunePositions = {0.2};
            m.AutotuneValues = {360};
            m.SetScale(rsPiecewise);
        }
        m.SetPositions(0.1, 0.3);
        TRulerDragState drag{c.sizing, c.edges, c.ctrl, 100, 300};
        int left = c.left, right = c.right;
        m.LayoutBand(Axis1000(), left, right, &drag);
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(right, c.right) << c.name;
        EXPECT_NEAR(m.Minimum(), c.minimum, 1e-9) << c.name;
        EXPECT_NEAR(m.Maximum(), c.maximum, 1e-9) << c.name;
        EXPECT_NEAR(m.EndPosition(), c.right / 1000.0, 1e-12) << c.name;
    }
}

TEST(RulerModel, LayoutAppliesTheOneShotRequests) {
    TRulerModel collapsed;
    collapsed.SetPositions(0.5, 0.5);
    collapsed.ViewOffset = 0.5;
    collapsed.ViewScale = 0.5;
    collapsed.ResetWhenCollapsed = true;
    int l = 0, r = 0;
    collapsed.LayoutBand(Axis1000(), l, r, nullptr);
    EXPECT_EQ(l, 600);
    EXPECT_EQ(r, 900);
    EXPECT_FALSE(collapsed.ResetWhenCollapsed);

    TRulerModel beyond;
    beyond.SetPositions(0.8, 1.3);
    beyond.ClampToSignal = true;
    beyond.LayoutBand(Axis1000(), l, r, nullptr);
    EXPECT_EQ(l, 500);
    EXPECT_EQ(r, 1000);
    EXPECT_FALSE(beyond.ClampToSignal);

    TRulerModel before;
    before.SetPositions(-0.3, 0.2);
    before.ClampToSignal = true;
    before.LayoutBand(Axis1000(), l, r, nullptr);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(r, 500);

    // Without a request a band outside the signal stays there.
    TRulerModel wide;
    wide.SetPositions(-0.3, 0.2);
    wide.LayoutBand(Axis1000(), l, r, nullptr);
    EXPECT_EQ(l, -300);
}

}  // namespace
}  // namespace vx
