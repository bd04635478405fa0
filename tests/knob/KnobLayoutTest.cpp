#include "charts/framework/knob/KnobLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace vx {
namespace {

// The default disc: centre (45, 35), ring 40, major ticks from 21 to 26, labels 9 px high.
constexpr int kCx = 45, kCy = 35;
constexpr double kRo = 26;

TKnobLabel Label(double radians, int width) {
    return {radians, kCx - static_cast<int>(std::nearbyint(std::sin(radians) * kRo)),
            kCy + static_cast<int>(std::nearbyint(std::cos(radians) * kRo)), kRo, width};
}
TKnobLabel LabelAt(double degrees, int width) {
    return Label(degrees * std::numbers::pi / 180, width);
}

std::vector<TPoint> Layout(const std::vector<TKnobLabel>& labels, int height = 80) {
    return LayoutKnobLabels({kCx, kCy, 9, 40, height}, labels);
}

// A label alone is placed but neither separated nor slid: where it goes with others, it
// started here.
TPoint Alone(const TKnobLabel& label) {
    return Layout({label})[0];
}

TEST(KnobLayout, InitialPlacement) {
    const double pi = std::numbers::pi;
    struct Case {
        const char* name;
        TKnobLabel label;
        TPoint place;
    };
    const Case cases[] = {
        // Straight up: centred over the tick's end (45, 9), a half height above it.
        {"top", Label(pi, 10), {40, 0}},
        // The box would reach into the tick's circle: it begins (right half) or ends (left
        // half) at the tick's end, (68, 22) and (22, 22); rho 9, plus 1 on the right.
        {"upper right, wide", LabelAt(240, 40), {68, 13}},
        {"upper left, wide", LabelAt(120, 40), {-18, 13}},
        // An empty label has no extent: it hangs at the tick's end (19, 35).
        {"empty label", LabelAt(90, 0), {19, 31}},
    };
    for (const Case& c : cases) {
        const std::vector<TPoint> got = Layout({c.label});
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0], c.place) << c.name;
    }
    EXPECT_TRUE(Layout({}).empty());
}

// Near the top of the arc: one label exactly at the top stays and its neighbours give way
// sideways; two labels close to the top share the push evenly.
TEST(KnobLayout, TopLabelsAreSeparated) {
    const double pi = std::numbers::pi;
    const std::vector<TKnobLabel> single = {LabelAt(160, 20), Label(pi, 20), LabelAt(200, 20)};
    const std::vector<TPoint> s = Layout(single);
    EXPECT_EQ(s[1], Alone(single[1]));
    EXPECT_LT(s[0].X, Alone(single[0]).X);
    EXPECT_GT(s[2].X, Alone(single[2]).X);

    const std::vector<TKnobLabel> pair = {Label(pi - 0.02, 20), Label(pi + 0.03, 20)};
    const std::vector<TPoint> p = Layout(pair);
    const int left = Alone(pair[0]).X - p[0].X;
    const int right = p[1].X - Alone(pair[1]).X;
    EXPECT_GT(left, 5);
    EXPECT_NEAR(left, right, 1);
}

// The first label stands 2 px below the next one, well under the mean gap of the left side
// (9.8): a side label there slides down, a bottom label (top below the ring) stays.
TEST(KnobLayout, BottomLabelsNeverSlide) {
    const std::vector<TKnobLabel> labels = {LabelAt(15, 20), LabelAt(30, 20), LabelAt(60, 20),
                                            LabelAt(90, 20), LabelAt(180, 10)};
    EXPECT_EQ(Layout(labels)[0], Alone(labels[0]));
    // A wider ring puts its bottom below the label: now a side label, it slides.
    const std::vector<TPoint> side = LayoutKnobLabels({kCx, kCy, 9, 60, 80}, labels);
    EXPECT_GT(side[0].Y, Alone(labels[0]).Y);
}

// The last label on the right, crowded from above and within half a height of the first
// label's top, slides exactly to the first label's height.
TEST(KnobLayout, LastRightLabelSlidesToTheFirstLabelsHeight) {
    const std::vector<TKnobLabel> labels = {LabelAt(62, 10), LabelAt(180, 10), LabelAt(240, 10),
                                            LabelAt(270, 10), LabelAt(292, 10)};
    const std::vector<TPoint> got = Layout(labels);
    ASSERT_NE(Alone(labels[4]).Y, Alone(labels[0]).Y);
    EXPECT_EQ(got[4].Y, got[0].Y);
    EXPECT_EQ(got[0], Alone(labels[0]));
}

// The last label on the right is 8.6 px below the one above it, under the target of 12.5:
// it slides, but never takes its bottom past the control's.
TEST(KnobLayout, NoSlidePastTheControlsBottom) {
    const std::vector<TKnobLabel> labels = {LabelAt(90, 10), LabelAt(180, 10), LabelAt(240, 10),
                                            LabelAt(270, 10), LabelAt(285, 10)};
    const int roomy = Layout(labels, 200)[4].Y;
    const std::vector<TPoint> tight = Layout(labels, 50);
    EXPECT_GT(roomy + 9, 50);  // with room it reaches below 50
    EXPECT_LE(tight[4].Y + 9, 50);
    EXPECT_GT(tight[4].Y, Alone(labels[4]).Y);
}

}  // namespace
}  // namespace vx
