/*
 * Drives TStatPanelLayout without real widgets: a fake view supplies the container size and counts
 * the applied passes, and manual timers replace the clock. A typical test builds panels with Make
 * or MakeFractions, changes counts, shares or flags, runs a layout through SetLayout, Layout or a
 * click, and compares pixels and closed flags. StatPanelFixture covers columns of panels sized by
 * relative shares, while FractionFixture switches the same object to heights kept as fractions of
 * the whole. Values written straight into Panels or Widths reach the pixels with the next layout
 * pass, so the order of writes and calls matters.
 */
#include "app/StatPanelLayout.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/IniFile.h"

namespace vx {
namespace {

constexpr int kCaption = 20;  // closed height 21
constexpr int kGap = 3;

// Width and height are plain fields, so a test resizes the container by assignment and the layout
// learns of it at its next query. The counter and the index list grow until a test resets them.
class FakeView final : public IStatPanelView {
public:
    int ContainerWidth() const override { return width; }
    int ContainerHeight() const override { return height; }
    void ApplyBounds() override {
        ++applied;
        // The hook runs inside ApplyBounds, while the layout pass is still under way, which lets a
        // test change the size or call back into the layout from there. It is empty by default,
        // and calling an empty std::function throws, hence the check.
        if (onApply) onApply();
    }
    void UpdateButtons(int) override {}
    void PanelResized(int index) override { resized.push_back(index); }

    int width = 300;
    int height = 300;
    int applied = 0;
    std::vector<int> resized;
    std::function<void()> onApply;
};

struct StatPanelFixture : ::testing::Test {
    // count panels, each with a splitter; splitters column splitters.
    void Make(int count, int splitters = 0) {
        std::vector<TStatPanelItem> items(count);
        for (TStatPanelItem& item : items) {
            item.CaptionHeight = kCaption;
            item.CaptionLabelLeft = 20;
            item.MaximizeButtonGap = 40;
            item.HasSplitter = true;
            item.Splitter.Height = kGap;
            // A deliberately odd start value: if SetPanels kept it, the check for 1.0 in the
            // even-shares test would fail.
            item.Height = 7;  // SetPanels starts every share at 1.0
        }
        layout.SetPanels(items);
        // Several tests call Make again inside a loop. Emptying the splitters, widths and column
        // ranges keeps a case from inheriting those of the one before, above all when the new case
        // has no splitters and SetSplitters is not called.
        layout.Splitters.clear();
        layout.Widths.clear();
        layout.ColumnFirst.clear();
        layout.ColumnLast.clear();
        if (splitters > 0)
            layout.SetSplitters(std::vector<TStatBox>(splitters, TStatBox{0, 0, kGap, 0}));
    }
    std::vector<int> Heights() const {
        std::vector<int> h;
        for (const TStatPanelItem& item : layout.Panels) h.push_back(item.Panel.Height);
        return h;
    }
    std::vector<int> Tops() const {
        std::vector<int> t;
        for (const TStatPanelItem& item : layout.Panels) t.push_back(item.Panel.Top);
        return t;
    }
    std::vector<bool> Closed() const {
        std::vector<bool> c;
        for (const TStatPanelItem& item : layout.Panels) c.push_back(item.Closed);
        return c;
    }

    // The layout is constructed from view and timers, so both must be declared before it: members
    // are built in this order and destroyed in reverse.
    FakeView view;
    TManualTimers timers;
    TStatPanelLayout layout{view, timers};
};

// Visible panels are dealt out in index order, and the first columns take the surplus: 7 panels in
// 3 columns give 3, 2 and 2, so the columns start at 0, 3 and 5. With fewer visible panels than
// columns, the column count drops to the number of panels, as no column may be empty.
TEST_F(StatPanelFixture, ColumnsSplitThePanelsInOrder) {
    struct Case {
        int panels, splitters, columns, visible;
        std::vector<int> first, last;
    };
    const Case cases[] = {
        {7, 2, 3, 7, {0, 3, 5}, {2, 4, 6}},  // 3, 2, 2
        {6, 2, 3, 2, {0, 1}, {0, 1}},        // more columns than visible panels
        {6, 1, 2, 6, {0, 3}, {2, 5}},
        {4, 0, 1, 3, {0}, {2}},
    };
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: 7 panels, 3 columns and 7
        // visible read as 737.
        SCOPED_TRACE(c.panels * 100 + c.columns * 10 + c.visible);
        Make(c.panels, c.splitters);
        layout.SetLayout(c.columns, c.visible);
        EXPECT_EQ(layout.ColumnFirst, c.first);
        EXPECT_EQ(layout.ColumnLast, c.last);
    }
    // These two checks use the state the last case leaves: one column holding panels 0 to 2. The 0
    // for index 5 is a fallback, so a caller can't tell it from a real hit in column 0.
    EXPECT_EQ(layout.ColumnOf(2), 0);
    EXPECT_EQ(layout.ColumnOf(5), 0);  // hidden: no column holds it
}

TEST_F(StatPanelFixture, SharesStartEvenAndPanelsStackWithTheirSplitters) {
    Make(3);
    for (const TStatPanelItem& item : layout.Panels) EXPECT_EQ(item.Height, 1.0);
    view.height = 301;  // 295 to share: 98 each, the last one takes the pixel left
    view.width = 200;
    layout.SetLayout(1, 3);
    EXPECT_EQ(Heights(), (std::vector<int>{98, 98, 99}));
    // Each top is the previous top plus that panel's height and its splitter: 0 + 98 + 3 = 101,
    // then 101 + 98 + 3 = 202. The last panel ends at 202 + 99 = 301, the full container height.
    EXPECT_EQ(Tops(), (std::vector<int>{0, 101, 202}));
    EXPECT_EQ(layout.Panels[0].Splitter.Top, 98);
    EXPECT_EQ(layout.Panels[1].Splitter.Top, 199);
    EXPECT_TRUE(layout.Panels[1].Splitter.Visible);
    EXPECT_FALSE(layout.Panels[2].Splitter.Visible);
    EXPECT_EQ(layout.Panels[0].Panel.Width, 200);
    EXPECT_EQ(layout.Panels[0].CaptionLabelWidth, 200 - 40 - 20);
    // A single column gives a single report, carrying the index of its first panel; the
    // three-column test below gets 0, 1 and 2.
    EXPECT_EQ(view.resized, (std::vector<int>{0}));
}

TEST_F(StatPanelFixture, TheTitleEndsAtWhicheverButtonStandsFurthestLeft) {
    // 200 wide, the title from 20: it must stop short of both buttons.
    const struct {
        int MaximizeGap, CloseGap, Width;
    } cases[] = {
        {40, 20, 200 - 40 - 20},  // maximize, then close
        {20, 38, 200 - 38 - 20},  // close, then maximize
        {20, 0, 200 - 20 - 20},   // no close button
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.MaximizeGap << " " << k.CloseGap);
        Make(2);
        for (TStatPanelItem& item : layout.Panels) {
            // Both gaps are distances from the right edge, so the larger one belongs to the button
            // further left and limits the title. In the second case that is 38, and 200 - 38 - 20
            // leaves 142.
            item.MaximizeButtonGap = k.MaximizeGap;
            item.CloseButtonGap = k.CloseGap;
        }
        view.width = 200;
        layout.SetLayout(1, 2);
        for (const TStatPanelItem& item : layout.Panels) EXPECT_EQ(item.CaptionLabelWidth, k.Width);
    }
}

TEST_F(StatPanelFixture, RoundingRemainderGoesToTheLastOpenPanelNeverBelowClosedHeight) {
    struct Case {
        const char* name;
        int panels, height;
        std::vector<bool> closed;
        std::vector<int> heights;
    };
    const Case cases[] = {
        // 294 − 21 = 273 for two open panels: 136.5 rounds to 136 (halves to even), the
        // last open one takes the pixel left; the closed last panel keeps 21.
        {"remainder skips the closed panel", 3, 300, {false, false, true}, {136, 137, 21}},
        // 86 for four panels: 21.5 rounds to 22 each, the last would get 20.
        {"never below the closed height", 4, 95, {false, false, false, false}, {22, 22, 22, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make(c.panels);
        for (int i = 0; i < c.panels; ++i) layout.Panels[i].Closed = c.closed[i];
        // For the second case, 95 less three gaps of 3 is 86. Three panels of 22 leave 20 for the
        // last, which is raised to 21, so the stack ends at 96, one pixel past the container.
        view.height = c.height;
        layout.SetLayout(1, c.panels);
        EXPECT_EQ(Heights(), c.heights);
        // A panel held at the closed height by rounding is not marked closed under the share
        // rules. The fraction rules differ: there, a last panel that ends below the container does
        // become closed.
        EXPECT_EQ(Closed(), c.closed);
    }
}

TEST_F(StatPanelFixture, LastColumnTakesTheWidthRoundingLeaves) {
    Make(3, 2);
    view.width = 301;  // 295 for three columns
    layout.SetLayout(3, 3);
    ASSERT_EQ(layout.ColumnCount(), 3);
    // 295 / 3 is 98.33, rounded to 98 for the first two columns; the third gets 295 - 196 = 99.
    // The positions then add up as 98, 101, 199 and 202, and 202 + 99 reaches the right edge at
    // 301.
    EXPECT_EQ(layout.Panels[0].Panel.Width, 98);
    EXPECT_EQ(layout.Panels[1].Panel.Width, 98);
    EXPECT_EQ(layout.Panels[2].Panel.Width, 99);
    EXPECT_EQ(layout.Splitters[0].Left, 98);
    EXPECT_EQ(layout.Panels[1].Panel.Left, 101);
    EXPECT_EQ(layout.Splitters[1].Left, 199);
    EXPECT_EQ(layout.Panels[2].Panel.Left, 202);
    EXPECT_EQ(layout.Splitters[0].Height, 300);
    EXPECT_EQ(view.resized, (std::vector<int>{0, 1, 2}));
}

TEST_F(StatPanelFixture, TooSmallShareClosesThePanel) {
    Make(3);
    layout.SetLayout(1, 3);
    // Of 294 px to share, 0.05 out of 2.05 is about 7 px, less than the closed height of 21, so
    // the pass itself sets Closed.
    layout.Panels[1].Height = 0.05;
    layout.Layout();
    EXPECT_EQ(Closed(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(layout.Panels[1].Panel.Height, kCaption + 1);
    // The pixels the closed panel gives up go to the open ones, so the column still fills the
    // container exactly.
    EXPECT_EQ(Heights()[0] + Heights()[1] + Heights()[2], 300 - 2 * kGap);
}

TEST_F(StatPanelFixture, HiddenPanelsAndSplittersAfterALayout) {
    Make(6, 2);
    layout.SetLayout(2, 4);
    for (int j = 0; j < 6; ++j) EXPECT_EQ(layout.Panels[j].Panel.Visible, j < 4) << j;
    // Hidden panels take their splitters with them; otherwise stray drag handles would remain
    // below the visible ones.
    EXPECT_FALSE(layout.Panels[4].Splitter.Visible);
    EXPECT_FALSE(layout.Panels[5].Splitter.Visible);
    EXPECT_TRUE(layout.Panels[0].Splitter.Visible);
    EXPECT_FALSE(layout.Panels[1].Splitter.Visible);  // last of its column
    EXPECT_TRUE(layout.Splitters[0].Visible);
    // Two columns need one column splitter, so the second of the two made here has no border to
    // stand on.
    EXPECT_FALSE(layout.Splitters[1].Visible);
}

// CloseClick is a toggle: it closes an open panel and reopens a closed one. It refuses to close
// when no other panel in the same column is open, since nobody would then take up the column's
// free height.
TEST_F(StatPanelFixture, CloseClickRefusesTheLastOpenPanelOfAColumn) {
    Make(4, 1);
    layout.SetLayout(2, 4);  // columns 0-1 and 2-3
    layout.CloseClick(0);
    EXPECT_EQ(Closed(), (std::vector<bool>{true, false, false, false}));
    layout.CloseClick(1);  // the only open one of its column
    EXPECT_EQ(Closed(), (std::vector<bool>{true, false, false, false}));
    layout.CloseClick(2);  // the other column is free
    EXPECT_EQ(Closed(), (std::vector<bool>{true, false, true, false}));
    layout.CloseClick(0);  // shown again
    EXPECT_EQ(Closed(), (std::vector<bool>{false, false, true, false}));
    // Image and hint describe what a click will do next, so a closed panel offers to be shown and
    // an open one to be closed.
    EXPECT_EQ(layout.CloseImageIndex(2), 32);
    EXPECT_STREQ(layout.CloseHint(2), "Показать панель");
    EXPECT_STREQ(layout.CloseHint(0), "Закрыть панель");
}

TEST_F(StatPanelFixture, MaximizeThenRestoreGivesTheEarlierStatesBack) {
    Make(4);
    layout.SetLayout(1, 4);
    // Panel 0 is closed and panel 2 gets a larger share beforehand, so that the restore has uneven
    // flags and shares to bring back.
    layout.Panels[0].Closed = true;
    layout.Panels[2].Height = 3;
    layout.Layout();
    const std::vector<bool> before = Closed();
    layout.MaximizeClick(2);
    EXPECT_EQ(Closed(), (std::vector<bool>{true, true, false, true}));
    EXPECT_TRUE(layout.Panels[2].Maximized);
    EXPECT_EQ(layout.MaximizeImageIndex(2), 34);
    // The three other panels shrink to 21 px each and the three gaps remain: 300 - 9 - 63 = 228.
    EXPECT_EQ(layout.Panels[2].Panel.Height, 300 - 3 * kGap - 3 * (kCaption + 1));
    layout.MaximizeClick(2);
    EXPECT_EQ(Closed(), before);
    EXPECT_FALSE(layout.Panels[2].Maximized);
    // Maximizing works through the closed flags and leaves the stored shares alone, which is why
    // the old proportions return without being saved anywhere else.
    EXPECT_EQ(layout.Panels[2].Height, 3.0);
    EXPECT_EQ(layout.Panels[1].Height, 1.0);

    // Maximizing a closed panel opens it; closing another panel drops the mark.
    layout.MaximizeClick(0);
    EXPECT_EQ(Closed(), (std::vector<bool>{false, true, true, true}));
    // Panel 3 is closed at this point, so the click opens it. Two panels are then open, and panel
    // 0 no longer counts as maximized.
    layout.CloseClick(3);
    EXPECT_FALSE(layout.Panels[0].Maximized);
    EXPECT_EQ(Closed(), (std::vector<bool>{false, true, true, false}));
}

TEST_F(StatPanelFixture, HeightDragReopensClosesAndComputesSharesOnMouseUp) {
    Make(3);
    view.height = 306;  // 100 each
    layout.SetLayout(1, 3);
    layout.Panels[0].Closed = true;
    layout.Panels[1].Closed = true;
    layout.Layout();
    // The first argument is the splitter's panel, the second the point where the mouse grabbed it.
    // A drag trades pixels between the panels on either side, and with both closed neither has any
    // to give.
    layout.SplitterMouseDown(0, 1);  // both closed: no drag
    EXPECT_FALSE(layout.Dragging);

    layout.CloseClick(0);  // panel 0 open again, panel 1 still closed
    layout.SplitterMouseDown(0, 1);
    ASSERT_TRUE(layout.Dragging);
    layout.SplitterMouseMove(11);  // reopens panel 1, which has no room to give
    EXPECT_EQ(layout.Panels[1].Panel.Height, kCaption + 1);  // already at its smallest
    EXPECT_TRUE(layout.Panels[1].Closed);  // so the step closes it and moves nothing

    layout.SplitterMouseUp();
    EXPECT_FALSE(layout.Dragging);

    // Between two open panels the boundary moves and the shares follow the pixels.
    layout.CloseClick(1);
    const int upper = layout.Panels[1].Panel.Height;
    const int lowerTop = layout.Panels[2].Panel.Top;
    layout.SplitterMouseDown(1, 1);
    // Positions are relative to the splitter, which moves along with the drag. Each call is
    // therefore a fresh step from the grab point: 31 - 1 = 30 px down.
    layout.SplitterMouseMove(31);
    EXPECT_EQ(layout.Panels[1].Panel.Height, upper + 30);
    EXPECT_EQ(layout.Panels[2].Panel.Top, lowerTop + 30);
    layout.SplitterMouseMove(1 - 1000);  // limited to panel 1's title height
    EXPECT_EQ(layout.Panels[1].Panel.Height, kCaption + 1);
    EXPECT_FALSE(layout.Panels[1].Closed);
    // The previous move stopped at 21 px with the panel still open. Closing takes a further push
    // in the same direction, so one fast movement can't close a panel by itself.
    layout.SplitterMouseMove(-5);  // no room left: closes
    EXPECT_TRUE(layout.Panels[1].Closed);
    layout.SplitterMouseMove(31);  // reopens and moves again
    EXPECT_FALSE(layout.Panels[1].Closed);
    // The pixels are saved before the mouse is released, because SplitterMouseUp turns them into
    // shares and lays out again; rounding there may shift a height by one pixel.
    const int h0 = layout.Panels[0].Panel.Height;
    const int h1 = layout.Panels[1].Panel.Height;
    const int h2 = layout.Panels[2].Panel.Height;
    layout.SplitterMouseUp();
    // The new shares reproduce the dragged pixels.
    EXPECT_NEAR(layout.Panels[0].Panel.Height, h0, 1);
    EXPECT_NEAR(layout.Panels[1].Panel.Height, h1, 1);
    EXPECT_NEAR(layout.Panels[2].Panel.Height, h2, 1);
    // The new shares are scaled to add up to the number of panels, so an average panel stays at
    // 1.0, the value that new panels start with.
    EXPECT_NEAR(layout.Panels[0].Height + layout.Panels[1].Height + layout.Panels[2].Height, 3.0,
                1e-9);
}

TEST_F(StatPanelFixture, ColumnDragKeepsFiftyPixelsOnEitherSide) {
    Make(4, 1);
    view.width = 203;  // 100 per column
    layout.SetLayout(2, 4);
    // The second round starts from the 50 and 150 px the first one left, so the limit is reached
    // from both sides.
    for (int x : {-500, 500}) {
        layout.ColumnSplitterMouseDown(0, 1);
        layout.ColumnSplitterMouseMove(1 + x);
        const int left = layout.Panels[0].Panel.Width;
        const int right = layout.Panels[2].Panel.Width;
        EXPECT_EQ(left, x < 0 ? 50 : 150);
        EXPECT_EQ(right, x < 0 ? 150 : 50);
        // Every panel of a column follows the drag at once, including the second ones, which the
        // splitter does not name.
        EXPECT_EQ(layout.Panels[1].Panel.Width, left);
        EXPECT_EQ(layout.Panels[3].Panel.Left, layout.Splitters[0].Left + kGap);
        layout.ColumnSplitterMouseUp();
        EXPECT_FALSE(layout.ColumnDragging);
        EXPECT_EQ(layout.Panels[0].Panel.Width, left);
        EXPECT_EQ(layout.Panels[2].Panel.Width, right);
        // After the drag the width shares are parts of the 200 px without the splitter: 50 / 200 =
        // 0.25, then 150 / 200 = 0.75. Laying out from them must give the dragged widths back.
        EXPECT_NEAR(layout.Widths[0], left / 200.0, 1e-12);
    }
}

TEST_F(StatPanelFixture, IniRoundTripWithAndWithoutNormalize) {
    Make(3, 1);
    layout.SetLayout(2, 3);
    layout.Panels[2].Height = 2;
    layout.Panels[1].Closed = true;
    IniFile ini;
    // With the last argument true, the written heights are divided by their sum over the panels: 1
    // + 1 + 2 = 4 gives 0.25, 0.25 and 0.5. The closed panel counts too, and the sum spans both
    // columns. Numbers are written with a decimal comma.
    layout.SaveToIni(ini, "Cyf", "StatPanel", true);
    EXPECT_EQ(ini.ReadString("Cyf", "StatPanel0.Height", ""), "0,25");
    EXPECT_EQ(ini.ReadString("Cyf", "StatPanel1.Height", ""), "0,25");
    EXPECT_EQ(ini.ReadString("Cyf", "StatPanel2.Height", ""), "0,5");
    // Saving again without normalizing writes 2 and 1, which shows that the first save changed the
    // text alone and not the shares in memory.
    layout.SaveToIni(ini, "Cyf", "spPhase", false);
    EXPECT_EQ(ini.ReadString("Cyf", "spPhase2.Height", ""), "2");
    EXPECT_EQ(ini.ReadString("Cyf", "spPhase0.Height", ""), "1");
    const std::string text = ini.SaveToText();
    const std::string expected =
        "[Cyf]\r\n"
        "StatPanel0.Height=0,25\r\nStatPanel0.Closed=0\r\nStatPanel0.Maximized=0\r\n"
        "StatPanel0.MaxClosed=0\r\n"
        "StatPanel1.Height=0,25\r\nStatPanel1.Closed=1\r\nStatPanel1.Maximized=0\r\n"
        "StatPanel1.MaxClosed=0\r\n"
        "StatPanel2.Height=0,5\r\nStatPanel2.Closed=0\r\nStatPanel2.Maximized=0\r\n"
        "StatPanel2.MaxClosed=0\r\n"
        "StatPanel0.Width=1\r\nStatPanel1.Width=1\r\n"
        "StatPanel.GroupCount=2\r\nStatPanel.VisibleCount=3\r\n";
    // The second save adds its own keys after these, so just the beginning is compared. The widths
    // stay at 1 although normalizing was on; it applies to the heights.
    EXPECT_EQ(text.substr(0, expected.size()), expected);

    // Fresh panels have even shares and no closed flags, so the values checked next can only come
    // from the INI text.
    Make(3, 1);
    layout.LoadFromIni(ini, "Cyf", "spPhase");
    EXPECT_EQ(layout.Panels[2].Height, 2.0);
    EXPECT_TRUE(layout.Panels[1].Closed);
    EXPECT_EQ(layout.ColumnCount(), 2);
}

TEST_F(StatPanelFixture, IniValuesOutOfRangeAreClampedOrTakenAsEven) {
    struct Case {
        const char* group;
        const char* visible;
        const char* share;
        int groupCount, visibleCount;
        double height;
    };
    // With two splitters and four panels the valid ranges are 1 to 3 columns and 1 to 4 visible
    // panels; counts outside are moved to the nearest end. A share that is zero, negative or not a
    // number becomes 1.0.
    const Case cases[] = {
        {"0", "99", "0", 1, 4, 1.0},
        {"9", "0", "-2,5", 3, 1, 1.0},
        {"2", "3", "nan", 2, 3, 1.0},
        {"x", "y", "0,75", 3, 4, 0.75},    // unreadable counts keep the current ones
        {"3", "4", "1E308", 3, 4, 1e308},  // one huge share takes all, without overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.share);
        // Make also brings the counts back to 3 columns and 4 panels. The row with unreadable
        // counts relies on this, since the row before it leaves 2 and 3.
        Make(4, 2);
        IniFile ini;
        ini.WriteString("S", "p.GroupCount", c.group);
        ini.WriteString("S", "p.VisibleCount", c.visible);
        // The same text serves as a height share and a width share, so both go through the same
        // checks.
        ini.WriteString("S", "p1.Height", c.share);
        ini.WriteString("S", "p0.Width", c.share);
        layout.LoadFromIni(ini, "S", "p");
        EXPECT_EQ(layout.GroupCount, c.groupCount);
        EXPECT_EQ(layout.VisibleCount, c.visibleCount);
        EXPECT_EQ(layout.Panels[1].Height, c.height);
        EXPECT_EQ(layout.Widths[0], c.height);
        // A share that slipped through as NaN, or a sum that overflowed, would show up here as a
        // senseless size.
        for (const TStatPanelItem& item : layout.Panels) {
            EXPECT_GE(item.Panel.Height, 0);
            EXPECT_GE(item.Panel.Width, 0);
        }
    }
}

TEST_F(StatPanelFixture, ResetSizesAndSetLayoutClamps) {
    Make(5, 1);
    layout.SetLayout(9, 0);
    EXPECT_EQ(layout.GroupCount, 2);
    EXPECT_EQ(layout.VisibleCount, 1);
    layout.SetLayout(2, 5);
    layout.Panels[0].Height = 4;
    layout.Widths[1] = 3;
    layout.Panels[3].Closed = true;
    const int applied = view.applied;
    // SetLayout compares the counts alone. The shares changed above do not trigger a pass, so
    // after writing them directly a caller must lay out some other way.
    layout.SetLayout(2, 5);  // unchanged: no layout
    EXPECT_EQ(view.applied, applied);
    layout.ResetSizes();
    EXPECT_EQ(layout.Panels[0].Height, 1.0);
    EXPECT_EQ(layout.Widths[1], 1.0);
    // ResetSizes evens out heights and widths, but whether a panel is closed is the user's choice
    // and survives.
    EXPECT_TRUE(layout.Panels[3].Closed);
    EXPECT_GT(view.applied, applied);

    // A layout without panels must accept the same calls; it simply ends up with no columns.
    TStatPanelLayout empty(view, timers);
    empty.SetLayout(1, 1);
    EXPECT_EQ(empty.ColumnCount(), 0);
    empty.CheckSize();  // no columns yet: nothing
}

TEST_F(StatPanelFixture, SizeCheckDefersWhileALayoutRunsAndRepeatsForAMovedContainer) {
    Make(2);
    layout.CheckSize();  // before the columns: nothing
    EXPECT_EQ(view.applied, 0);
    layout.SetLayout(1, 2);
    view.applied = 0;
    layout.CheckSize();  // sizes fit
    EXPECT_EQ(view.applied, 0);

    // The container grows while the first pass applies its bounds: the pass is repeated,
    // and the size check the growth causes waits 25 ms instead of nesting.
    bool grown = false;
    view.onApply = [&] {
        // Reacting to the first pass alone ties the counts below to a single growth of the
        // container.
        if (grown) return;
        grown = true;
        view.height = 400;
        layout.CheckSize();
    };
    layout.ResetSizes();
    // One pass for the old height of 300 and one for the new 400. Without the repeat the panels
    // would keep filling 300 px until the timer fires.
    EXPECT_EQ(view.applied, 2);
    EXPECT_EQ(layout.Panels[0].Panel.Height + layout.Panels[1].Panel.Height, 400 - kGap);
    EXPECT_TRUE(layout.TimerArmed());
    timers.Advance(24);
    EXPECT_EQ(view.applied, 2);
    timers.Advance(1);
    EXPECT_FALSE(layout.TimerArmed());
    // The timer runs a pass of its own even though the repeated one already fits, unlike the
    // direct CheckSize above, which applied nothing for matching sizes.
    EXPECT_EQ(view.applied, 3);

    view.height = 250;
    // Outside a running pass nothing can nest, so the check lays out at once instead of waiting
    // for the timer.
    layout.CheckSize();
    EXPECT_EQ(view.applied, 4);
    EXPECT_EQ(layout.Panels[1].Panel.Top + layout.Panels[1].Panel.Height, 250);
}

// The fraction rules: five panels with a splitter under each but the last, fractions of
// the whole height, 25 ms defer.
struct FractionFixture : StatPanelFixture {
    void MakeFractions(int count = 5) {
        // The rules are switched before SetPanels is called. No Height is set here, yet the tests
        // count on 0.2 for each of five panels, so SetPanels has to supply even fractions.
        layout.UseFractionRules(25);
        std::vector<TStatPanelItem> items(count);
        for (int i = 0; i < count; ++i) {
            TStatPanelItem& item = items[i];
            item.CaptionHeight = kCaption;
            // Without a splitter under the last panel, five panels have four gaps, hence the 12 px
            // taken off the height in the cases below.
            item.HasSplitter = i + 1 < count;
            item.Splitter.Height = kGap;
        }
        layout.SetPanels(items);
    }
};

TEST_F(FractionFixture, HeightsFromFractionsOfTheWhole) {
    // A is the height less the splitters and closed panels, Fc the sum of the closed panels'
    // fractions. Dividing by 1 - Fc lets the open panels fill the closed ones' room while every
    // stored fraction stays as it is, so reopening a panel restores the proportions.
    const struct {
        const char* Name;
        int H;
        std::vector<bool> Closed;
        int Maximize;  // -1: none
        std::vector<int> Heights;
        std::vector<bool> ClosedAfter;
    } cases[] = {
        // A = 300 - 4 * 3 = 288, 0.2 of it rounds to 58, the last takes the 2 left over.
        {"all open", 300, {0, 0, 0, 0, 0}, -1, {58, 58, 58, 58, 56}, {0, 0, 0, 0, 0}},
        // A = 267, Fc = 0.2: round(267 / 0.8) = 334, 0.2 of it 67.
        {"one closed", 300, {0, 1, 0, 0, 0}, -1, {67, 21, 67, 67, 66}, {0, 1, 0, 0, 0}},
        {"maximised", 300, {0, 1, 0, 0, 0}, 2, {21, 21, 204, 21, 21}, {1, 1, 0, 1, 1}},
        // 0.2 of 108 is 22; the last would be cut to 20, takes 21 and ends below: closed.
        {"the last does not fit", 120, {0, 0, 0, 0, 0}, -1, {22, 22, 22, 22, 21}, {0, 0, 0, 0, 1}},
        // Every part is a caption or less: all shown closed.
        {"nothing fits", 100, {0, 0, 0, 0, 0}, -1, {21, 21, 21, 21, 21}, {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeFractions();
        view.height = c.H;
        for (int i = 0; i < 5; ++i) layout.Panels[i].Closed = c.Closed[i];
        if (c.Maximize >= 0)
            layout.MaximizeClick(c.Maximize);
        else
            layout.Layout();
        EXPECT_EQ(Heights(), c.Heights);
        EXPECT_EQ(Closed(), c.ClosedAfter);
        // MaximizedIndex returns 255 when no panel is maximized, so callers must test for that
        // before using it as an index.
        EXPECT_EQ(layout.MaximizedIndex(), c.Maximize >= 0 ? c.Maximize : 255);
        // Each panel stands under the splitter of the one above.
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(layout.Panels[i].Panel.Top,
                      layout.Panels[i - 1].Panel.Top + layout.Panels[i - 1].Panel.Height + kGap);
    }
}

TEST_F(FractionFixture, CloseMaximizeAlignAndDrag) {
    MakeFractions();
    layout.Layout();
    // All but one closed: its close button does nothing.
    for (int i = 0; i < 4; ++i) layout.CloseClick(i);
    layout.CloseClick(4);
    EXPECT_EQ(Closed(), (std::vector<bool>{1, 1, 1, 1, 0}));
    // Maximise and restore bring back exactly the panels closed before.
    layout.CloseClick(1);
    // Before this click panels 0, 2 and 3 are closed. Maximizing opens 3 and closes the rest;
    // restoring reopens 1 and 4, which were open, and leaves 0 and 2 closed.
    layout.MaximizeClick(3);
    EXPECT_EQ(Closed(), (std::vector<bool>{1, 1, 1, 0, 1}));
    layout.MaximizeClick(3);
    // Panel 3 itself was closed: restored, it stays open.
    EXPECT_EQ(Closed(), (std::vector<bool>{1, 0, 1, 0, 0}));
    EXPECT_EQ(layout.MaximizedIndex(), 255);

    // Align: 0.2 each again.
    for (int i : {0, 2}) layout.CloseClick(i);
    // An uneven fraction, so that AlignFractions has something to correct. It also lays out by
    // itself, as the heights checked next show.
    layout.Panels[1].Height = 0.5;
    layout.AlignFractions();
    for (const TStatPanelItem& item : layout.Panels) EXPECT_DOUBLE_EQ(item.Height, 0.2);
    EXPECT_EQ(Heights(), (std::vector<int>{58, 58, 58, 58, 56}));

    // A drag of 10 moves the border; mouse up keeps the heights as fractions of A.
    layout.SplitterMouseDown(0, 1);
    layout.SplitterMouseMove(11);
    layout.SplitterMouseUp();
    EXPECT_EQ(Heights(), (std::vector<int>{68, 48, 58, 58, 56}));
    // All panels are open here, so A is 300 - 12 = 288 and the fractions follow directly from the
    // dragged pixels.
    EXPECT_DOUBLE_EQ(layout.Panels[0].Height, 68.0 / 288);
    EXPECT_DOUBLE_EQ(layout.Panels[1].Height, 48.0 / 288);
    // A drag stops at the lower panel's caption; pushed on, it closes that panel instead.
    layout.SplitterMouseDown(0, 0);
    layout.SplitterMouseMove(200);
    // Panel 1 has 48 px and must keep 21, so it can give 27: 68 + 27 = 95, far short of the 200
    // asked for.
    EXPECT_EQ(layout.Panels[0].Panel.Height, 95);
    EXPECT_EQ(layout.Panels[1].Panel.Height, 21);
    EXPECT_FALSE(layout.Panels[1].Closed);
    layout.SplitterMouseMove(200);
    EXPECT_TRUE(layout.Panels[1].Closed);
    EXPECT_EQ(layout.Panels[0].Panel.Height, 95);
    layout.SplitterMouseUp();
    EXPECT_EQ(Closed(), (std::vector<bool>{0, 1, 0, 0, 0}));
}

TEST_F(FractionFixture, ResizeDuringALayoutIsDone25msLaterOnce) {
    MakeFractions();
    layout.Layout();
    bool grown = false;
    view.onApply = [&] {
        if (grown) return;
        grown = true;
        view.height = 400;
        layout.CheckSize();
        // A second request while the timer is already armed must not lead to a second pass later.
        layout.CheckSize();
    };
    view.applied = 0;
    layout.AlignFractions();
    EXPECT_TRUE(layout.TimerArmed());
    // Taken after the call, so the test does not depend on how many passes AlignFractions itself
    // needed.
    const int applied = view.applied;
    timers.Advance(24);
    EXPECT_EQ(view.applied, applied);
    timers.Advance(1);
    EXPECT_EQ(view.applied, applied + 1);
    timers.Advance(100);
    EXPECT_EQ(view.applied, applied + 1);
}

TEST_F(FractionFixture, IniRoundTripAndDamagedValues) {
    MakeFractions();
    layout.Layout();
    layout.CloseClick(1);
    // Raising one fraction by 0.1 and lowering another by 0.1 keeps the sum at 1; a sum well above
    // 1 would be rejected on loading.
    layout.Panels[0].Height = 0.3;
    layout.Panels[3].Height = 0.1;
    layout.MaximizeClick(2);
    IniFile ini;
    layout.SaveToIni(ini, "Sec", "StatPanel", false);
    EXPECT_EQ(ini.ReadInteger("Sec", "StatPanelMax", -1), 2);
    MakeFractions();
    layout.LoadFromIni(ini, "Sec", "StatPanel");
    EXPECT_DOUBLE_EQ(layout.Panels[0].Height, 0.3);
    EXPECT_EQ(layout.MaximizedIndex(), 2);
    EXPECT_EQ(Closed(), (std::vector<bool>{1, 1, 0, 1, 1}));
    // Restoring after a reload works because the file also keeps which panels were closed before
    // maximizing: just panel 1 here.
    layout.MaximizeClick(2);
    EXPECT_EQ(Closed(), (std::vector<bool>{0, 1, 0, 0, 0}));

    // A drag with a panel closed: the open fractions are heights over round(A / (1 - Fc)),
    // here round(269 / 0.8) = 336, so the sum passes 1 by a hair; the layout comes back.
    MakeFractions();
    view.height = 302;
    layout.Layout();
    layout.CloseClick(1);
    layout.SplitterMouseDown(2, 0);
    layout.SplitterMouseMove(-30);
    layout.SplitterMouseUp();
    const std::vector<int> dragged = Heights();
    double sum = 0;
    for (const TStatPanelItem& item : layout.Panels) sum += item.Height;
    // The three open panels and the last one fill 269 px, and 269 / 336 + 0.2 is about 1.0006. The
    // check on loading must tolerate this excess, or a layout the user dragged would be lost, yet
    // still refuse 0.5 + 4 * 0.2 = 1.3 in the table below.
    EXPECT_GT(sum, 1);
    IniFile afterDrag;
    layout.SaveToIni(afterDrag, "Sec", "StatPanel", false);
    MakeFractions();
    layout.LoadFromIni(afterDrag, "Sec", "StatPanel");
    EXPECT_EQ(Heights(), dragged);
    EXPECT_EQ(Closed(), (std::vector<bool>{0, 1, 0, 0, 0}));

    // Each row spoils one key of an otherwise valid file. A fraction of 0.1 is accepted because
    // the sum of 0.9 stays below 1, and the maximized index must name one of the five panels, so 4
    // is taken while 7 and -1 mean none.
    const struct {
        const char* Key;
        const char* Value;
        double Fraction0;
        int Max;
    } cases[] = {
        {"StatPanel0.Height", "NAN", 0.2, 255}, {"StatPanel0.Height", "-0,1", 0.2, 255},
        {"StatPanel0.Height", "0,5", 0.2, 255},  // the sum passes 1
        {"StatPanel0.Height", "0,1", 0.1, 255}, {"StatPanelMax", "7", 0.2, 255},
        {"StatPanelMax", "-1", 0.2, 255},       {"StatPanelMax", "4", 0.2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + "=" + c.Value);
        IniFile damaged;
        MakeFractions();
        layout.SaveToIni(damaged, "Sec", "StatPanel", false);
        damaged.WriteString("Sec", c.Key, c.Value);
        MakeFractions();
        layout.LoadFromIni(damaged, "Sec", "StatPanel");
        EXPECT_DOUBLE_EQ(layout.Panels[0].Height, c.Fraction0);
        EXPECT_EQ(layout.MaximizedIndex(), c.Max);
    }
}

}  // namespace
}  // namespace vx
