// The frame navigator on a manual clock, and the bar's row as arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "charts/tools/BarFrames.h"
#include "charts/tools/BarLayout.h"

namespace vx {
namespace {

// Checks frame stepping, the held button repeat and playback by advancing a manual clock, so each
// tick falls at a known millisecond. The navigator writes which buttons are usable into the
// model's enabled set, and the fixture reads that set back when asked whether a button is held,
// which closes the loop that ends a repeat at the last frame. The layout tests need no fixture:
// they pass widths in and compare the resulting places.
const TEnabledControlComponents kFrameButtons = {
    ecFrameButtonFirst, ecFrameButtonPrev, ecFrameButtonNext, ecFrameButtonEnd, ecFrameButtonPlay};

// A navigator whose window switched the frame panel on; a frame button counts as held
// while the test holds it and it is enabled.
struct TFrames : ::testing::Test {
    // The navigator is built from the model and the timers, so both must be declared before it.
    TScrollBarModel model;
    TManualTimers timers;
    TBarFrameNavigator nav{model, timers};
    int changes = 0;
    bool holding = false;

    void SetUp() override {
        // Without this member the navigator changes only its number and reports nothing to
        // OnChangeFrame.
        model.EnabledControls.Include(ecFramePanelNumer);
        nav.OnChangeFrame = [this] { ++changes; };
        nav.ButtonHeld = [this](TFrameButton b) {
            // Any button other than Next is treated as Prev, which is enough because the tests
            // hold only these two.
            const auto member = b == TFrameButton::Next ? ecFrameButtonNext : ecFrameButtonPrev;
            return holding && model.EnabledControls.Has(member);
        };
    }
    bool On(TEnabledControlComponent c) const { return model.EnabledControls.Has(c); }
};

TEST_F(TFrames, SetFramesEnablesTheButtonsAndReportsOnlyAChange) {
    nav.SetFrames(1, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(On(ecFrameButtonNext));
    EXPECT_FALSE(On(ecFrameButtonPlay));
    changes = 0;
    nav.SetFrames(1, 5);
    EXPECT_EQ(changes, 0) << "the current frame stayed";
    EXPECT_TRUE(On(ecFrameButtonNext));
    EXPECT_TRUE(On(ecFrameButtonEnd));
    EXPECT_TRUE(On(ecFrameButtonPlay));
    EXPECT_FALSE(On(ecFrameButtonFirst));
    EXPECT_FALSE(On(ecFrameButtonPrev));
    nav.SetFrames(3, 5);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(On(ecFrameButtonFirst));
    EXPECT_TRUE(On(ecFrameButtonPrev));
    EXPECT_TRUE(On(ecZoomButton)) << "other members untouched";

    // Steps; nothing at all without frames.
    struct Case {
        TFrameButton button;
        int want;
    } cases[] = {{TFrameButton::Next, 4},
                 {TFrameButton::Last, 5},
                 {TFrameButton::Prev, 4},
                 {TFrameButton::First, 1}};
    // The steps build on each other from frame 3 of 5: 4, then 5, back to 4, then 1.
    for (const Case& c : cases) {
        nav.Step(c.button);
        EXPECT_EQ(nav.FrameCurrent(), c.want);
    }
    nav.SetFrames(0, 0);
    changes = 0;
    nav.Step(TFrameButton::Next);
    EXPECT_EQ(nav.FrameCurrent(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(TFrames, WithThePanelOffOnlyTheNumberChanges) {
    nav.SetFrames(2, 5);
    int shown = -1;
    nav.OnNumbers = [&](int current, int) { shown = current; };
    model.EnabledControls.Exclude(ecFramePanelNumer);
    // A copy of the whole set, so a change to any member shows, not only to the frame buttons.
    const auto before = model.EnabledControls;
    changes = 0;
    nav.SetFrameCurrent(5);
    EXPECT_EQ(nav.FrameCurrent(), 5);
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(model.EnabledControls, before);
    // Hidden panel: the buttons follow, the window hears nothing.
    model.EnabledControls.Include(ecFramePanelNumer);
    model.VisibleControls.Exclude(vcFramePanelNumer);
    nav.SetFrameCurrent(1);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(On(ecFrameButtonPrev));
}

TEST_F(TFrames, HeldNextWaitsThenRepeatsUntilTheLastFrame) {
    nav.SetFrames(1, 20);
    nav.HoldStart(TFrameButton::Next);
    holding = true;
    // The first repeat comes after 400 ms and the later ones every 80 ms; each limit is tested one
    // millisecond before and exactly on time.
    timers.Advance(399);
    EXPECT_EQ(nav.FrameCurrent(), 1);
    timers.Advance(1);
    EXPECT_EQ(nav.FrameCurrent(), 2);
    timers.Advance(79);
    EXPECT_EQ(nav.FrameCurrent(), 2);
    timers.Advance(1);
    EXPECT_EQ(nav.FrameCurrent(), 3);
    // From frame 3, 17 ticks of 80 ms lead exactly to frame 20.
    timers.Advance(80 * 17);
    EXPECT_EQ(nav.FrameCurrent(), 20);
    EXPECT_FALSE(On(ecFrameButtonNext));
    EXPECT_FALSE(On(ecFrameButtonEnd));
    timers.Advance(800);
    EXPECT_EQ(nav.FrameCurrent(), 20) << "the disabled button is not clicked";
    // One report from SetFrames and 19 from the steps between 1 and 20; the ticks after the last
    // frame add none.
    EXPECT_EQ(changes, 20);
    nav.HoldStop();
    EXPECT_EQ(timers.RunningCount(), 0);

    // A released button does not step; an error in the click ends the repeat.
    nav.HoldStart(TFrameButton::Prev);
    holding = false;
    timers.Advance(1000);
    EXPECT_EQ(nav.FrameCurrent(), 20);
    holding = true;
    nav.ClickButton = [](TFrameButton) { throw std::runtime_error("click"); };
    // With ticks at 400 ms and then every 80 ms, the one at 1040 falls into this advance and meets
    // the throwing click.
    timers.Advance(80);
    EXPECT_FALSE(nav.Holding());
    EXPECT_EQ(timers.RunningCount(), 0);

    // A button that lost the mouse (disabled under it) ends the repeat.
    bool captured = true;
    nav.ButtonCaptured = [&](TFrameButton) { return captured; };
    // With no click handler set the navigator makes the step itself, as the move to frame 19
    // shows.
    nav.ClickButton = nullptr;
    nav.HoldStart(TFrameButton::Prev);
    timers.Advance(400);
    EXPECT_EQ(nav.FrameCurrent(), 19);
    captured = false;
    timers.Advance(80);
    EXPECT_EQ(nav.FrameCurrent(), 19);
    EXPECT_FALSE(nav.Holding());
}

TEST_F(TFrames, PlayFromTheLastFrameStartsAtOneAndStopsAtTheEnd) {
    std::vector<bool> button;
    nav.OnPlayButton = [&](bool down) { button.push_back(down); };
    nav.SetFrames(5, 5);
    changes = 0;
    // At the last frame there is nothing left to play, so the start goes to frame 1 at once,
    // before any tick.
    nav.PlayClick(true);
    EXPECT_TRUE(nav.Playing());
    EXPECT_EQ(nav.FrameCurrent(), 1);
    EXPECT_EQ(nav.PlayHint(), kPlayHintDown);
    timers.Advance(80 * 2);
    EXPECT_EQ(nav.FrameCurrent(), 3);
    // The tick already waiting still comes after 80 ms; only the one after it takes 200 ms.
    model.FrameDelay = 200;  // from the next tick on
    timers.Advance(80);
    EXPECT_EQ(nav.FrameCurrent(), 4);
    timers.Advance(199);
    EXPECT_EQ(nav.FrameCurrent(), 4);
    timers.Advance(1);
    EXPECT_EQ(nav.FrameCurrent(), 5);
    // Reaching frame 5 does not end the playback; the next tick finds no further frame and lets
    // the button up.
    timers.Advance(200);
    EXPECT_FALSE(nav.Playing());
    EXPECT_FALSE(nav.PlayDown());
    EXPECT_EQ(nav.PlayHint(), kPlayHintUp);
    EXPECT_EQ(button, (std::vector<bool>{true, false}));
    // The jump to frame 1 and the steps to 2, 3, 4 and 5 make five reports; stopping adds none.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(timers.RunningCount(), 0);

    // Pausing: the button up stops the timer where it is.
    nav.PlayClick(true);
    timers.Advance(200);
    nav.PlayClick(false);
    EXPECT_FALSE(nav.Playing());
    EXPECT_EQ(nav.FrameCurrent(), 2);
    EXPECT_EQ(timers.RunningCount(), 0);
}

TEST_F(TFrames, NumberAndDelayTexts) {
    nav.SetFrames(7, 20);
    struct Case {
        const char* text;
        int want;
    } numbers[] = {{"99", 20}, {"0", 1}, {"12", 12}, {"", 12}, {"1x", 12}, {"00005", 5}};
    for (const Case& c : numbers) {
        nav.ApplyNumberText(c.text);
        EXPECT_EQ(nav.FrameCurrent(), c.want) << c.text;
    }
    // Without frames there is no range: the number changes nothing.
    nav.SetFrames(0, 0);
    changes = 0;
    nav.ApplyNumberText("3");
    EXPECT_EQ(nav.FrameCurrent(), 0);
    EXPECT_EQ(changes, 0);

    // Delays are clamped to 50 to 1000 ms, and text that is no number keeps the previous value.
    Case delays[] = {{"20", 50}, {"9999", 1000}, {"", 1000}, {"300", 300}, {"abc", 300}};
    for (const Case& c : delays) {
        nav.ApplyDelayText(c.text);
        EXPECT_EQ(model.FrameDelay, c.want) << c.text;
    }
}

TEST(BarLayoutTest, RowPlacesTheChildrenAndTheScrollBarTakesTheRest) {
    // The 0 in the fourth place belongs to the scroll bar. The other widths add up to 234, which
    // leaves 434 - 234 = 200 for it, so the next control starts at 90 + 200 = 290.
    const std::array<int, bcCount> widths = {20, 50, 20, 0, 22, 20, 40, 20, 22, 20};
    const TBarRow all = LayoutBarRow(434, TVisibleControlComponents::FromBits(0x1FF), widths);
    EXPECT_EQ(all.Left, (std::array<int, bcCount>{0, 20, 70, 90, 290, 312, 332, 372, 392, 414}));
    EXPECT_EQ(all.ScrollBarWidth, 200);

    // Only 20 + 50 + 20 = 90 is taken, so the scroll bar gets 344.
    const TBarRow zoom = LayoutBarRow(434, {vcZoomButtonOut, vcZoomButton, vcZoomButtonIn}, widths);
    EXPECT_EQ(zoom.ScrollBarWidth, 344);
    EXPECT_EQ(zoom.Left[bcPlay], 434) << "hidden controls take no room";

    // Hidden zoom button and previous button: the places close up.
    const TBarRow gaps = LayoutBarRow(
        434, {vcZoomButtonOut, vcZoomButtonIn, vcFrameButtonNext, vcFrameButtonPlay}, widths);
    EXPECT_EQ(gaps.Left[bcZoomIn], 20);
    EXPECT_EQ(gaps.Left[bcScrollBar], 40);
    // Two 20 px buttons remain on each side of the scroll bar.
    EXPECT_EQ(gaps.ScrollBarWidth, 434 - 40 - 40);
    EXPECT_EQ(gaps.Left[bcNext], 394);
    EXPECT_EQ(gaps.Left[bcPlay], 414);
}

TEST(BarLayoutTest, PanelWidthFromTheWiderNumber) {
    struct Case {
        // The rows fit twice the wider number plus s plus 8 as the first part, for example 2 x 21
        // + 7 + 8 = 57. For 7, 7, 7 that is only 29, and the minimum of 40 applies.
        int c, n, s, want;
    } cases[] = {
        {14, 21, 7, 58},  // 57 + 1
        {21, 14, 7, 58},  // the wider number counts twice
        {7, 7, 7, 40},    // at least 40
        {30, 30, 4, 72},  // 72 + 0
        {31, 0, 5, 78},   // 75 + 3
    };
    for (const Case& c : cases) EXPECT_EQ(FramePanelWidth(c.c, c.n, c.s), c.want) << c.c;
}

}  // namespace
}  // namespace vx
