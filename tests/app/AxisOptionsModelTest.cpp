/*
 * Exercises the axis and box pages of the options dialog by driving their model directly, with no
 * window. A test prepares the chart's tools, opens the option groups on them, picks axes and then
 * box kinds, changes one control at a time and looks at the view entries. The order matters: the
 * entries come from Open, and the list of box kinds depends on which axes are selected. The last
 * test carries the entries on to the tools and boxes through ApplyAxis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/OptionsGroups.h"
#include "app/ViewOptions.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "tests/app/OptionsTestUtil.h"

namespace vx {
namespace {

using optest::TChartContext;

// Constructing the fixture does not open the groups, so a test can still alter the tools before
// Open reads them. The chart is declared first and therefore outlives the groups, whose entries
// point at its tools.
struct TAxisFixture {
    TChartContext chart;
    TOptionsGroups groups;
    explicit TAxisFixture(int axes) : chart(axes) {}
    void Open() { groups.Open(chart.Context()); }
    // Selects the axes by index as a click in the list does.
    void Select(std::initializer_list<int> axes) {
        // The list must not be empty, because its first index becomes the current axis: {0, 1}
        // selects two axes with 0 current. Indices count the sorted entries, not the chart's
        // tools.
        TAxisOptionsModel& m = groups.Axes;
        // The length is kept as it is, so each index given must lie below it; the writes that
        // follow are unchecked.
        m.AxisSelected.assign(m.AxisSelected.size(), false);
        for (int i : axes) m.AxisSelected[static_cast<std::size_t>(i)] = true;
        m.AxisCurrent = *axes.begin();
        m.AxisClick();
    }
    // Picks boxes by kind rather than by row, since rows shift with the selected axes. Call it
    // after Select, which may rebuild BoxKinds. A kind that is not in the list is silently left
    // out.
    void SelectBoxes(std::initializer_list<int> kinds) {
        TAxisOptionsModel& m = groups.Axes;
        m.BoxSelected.assign(m.BoxKinds.size(), false);
        for (int k : kinds)
            for (std::size_t i = 0; i < m.BoxKinds.size(); ++i)
                if (m.BoxKinds[i] == k) m.BoxSelected[i] = true;
        // The first selected row becomes current; -1 remains if none of the kinds was found.
        m.BoxCurrent = -1;
        for (std::size_t i = 0; i < m.BoxKinds.size(); ++i)
            if (m.BoxSelected[i] && m.BoxCurrent < 0) m.BoxCurrent = static_cast<int>(i);
        m.BoxClick();
    }
    // A user's change of one control, stored as the dialog does.
    void Change(const std::string& control, double value, std::uint8_t group) {
        // Clearing Grayed turns a merged, undecided control into a definite value. The control's
        // name goes along with the group so that the store writes this one option and leaves its
        // neighbours alone.
        TControlState& s = groups.Controls[control];
        s.Value = value;
        s.Grayed = false;
        groups.StoreGroups(group, control);
    }
    TAxisViewOptions& Entry(int i) { return groups.View.Axes[static_cast<std::size_t>(i)]; }
};

TEST(AxisList, SortedByInitOrderKeepingEqualOnesInListOrder) {
    TAxisFixture f(4);
    // Tools 1 and 3 carry order 1 and come first, then 0 and 2 with order 2. Within each pair the
    // chart's order must survive, which an unstable sort would not guarantee.
    const std::uint8_t orders[] = {2, 1, 2, 1};
    for (int i = 0; i < 4; ++i) f.chart.tools[static_cast<std::size_t>(i)]->InitOrder = orders[i];
    f.Open();
    // Fatal on purpose: Entry indexes without a check.
    ASSERT_EQ(f.groups.View.Axes.size(), 4u);
    EXPECT_EQ(f.Entry(0).Tool, f.chart.tools[1]);
    EXPECT_EQ(f.Entry(1).Tool, f.chart.tools[3]);
    EXPECT_EQ(f.Entry(2).Tool, f.chart.tools[0]);
    EXPECT_EQ(f.Entry(3).Tool, f.chart.tools[2]);
}

TEST(AxisList, NumbersTakeTwoPlacesFromTenAxes) {
    TAxisFixture few(3);
    // An axis with an empty caption still needs a readable row, so the list puts a fixed word
    // after its number.
    few.chart.tools[2]->SetCaption("");
    few.Open();
    const std::vector<std::string> t3 = few.groups.Axes.AxisTexts();
    EXPECT_EQ(t3[0], "1. Канал 1");
    EXPECT_EQ(t3[2], "3. Безымянная");
    TAxisFixture ten(10);
    ten.Open();
    const std::vector<std::string> t10 = ten.groups.Axes.AxisTexts();
    // With ten axes the one-digit numbers get a leading blank, so the captions line up with that
    // of row 10.
    EXPECT_EQ(t10[0], " 1. Канал 1");
    EXPECT_EQ(t10[9], "10. Канал 10");
}

TEST(AxisMerge, DifferingGridIsGreyAndAClickWritesBothSelectedAxesOnly) {
    TAxisFixture f(3);
    f.chart.tools[0]->SetVisibleGrid(true);
    f.chart.tools[1]->SetVisibleGrid(false);
    f.chart.tools[2]->SetVisibleGrid(false);
    f.chart.tools[0]->SetVisibleLabel(true);
    f.chart.tools[1]->SetVisibleLabel(true);
    f.Open();
    // Grid is on for axis 0 and off for axis 1, hence grey; the labels agree, hence a plain 1.
    // Axis 2 stays outside the selection to catch writes that go too far.
    f.Select({0, 1});
    EXPECT_TRUE(f.groups.Controls["cbAxisGrid"].Grayed);
    EXPECT_FALSE(f.groups.Controls["cbAxisLabel"].Grayed);
    EXPECT_EQ(f.groups.Controls.Value("cbAxisLabel"), 1);
    // Taken by value: a reference would follow the store and the later comparisons would prove
    // nothing.
    const TAxisViewOptions before0 = f.Entry(0);
    f.Change("cbAxisGrid", 1, og::Axes);
    EXPECT_TRUE(f.Entry(0).VisibleGrid);
    EXPECT_TRUE(f.Entry(1).VisibleGrid);
    EXPECT_FALSE(f.Entry(2).VisibleGrid);
    EXPECT_EQ(f.Entry(0).VisibleGridMinor, before0.VisibleGridMinor);
    EXPECT_EQ(f.Entry(0).Color, before0.Color);
    // Layout: a differing pair turns both radio buttons off.
    f.Entry(1).AxisLayout = 1;
    // The entry was changed behind the controls' back, so they must be merged again before they
    // are read.
    f.groups.LoadGroups(og::Axes);
    EXPECT_EQ(f.groups.Controls.Value("rbAxisLeft"), 0);
    EXPECT_EQ(f.groups.Controls.Value("rbAxisRight"), 0);
    // Change touches a single control, so the other half of the radio pair is put down by hand.
    f.groups.Controls["rbAxisLeft"].Value = 0;
    f.Change("rbAxisRight", 1, og::Axes);
    EXPECT_EQ(f.Entry(0).AxisLayout, 1);
    EXPECT_EQ(f.Entry(2).AxisLayout, 0);
}

TEST(AxisMerge, AnAxisWithoutColourItemIsSkipped) {
    TAxisFixture f(2);
    // Takes the colour item away from axis 0 alone; its other items stay on offer.
    f.chart.tools[0]->VisibleBasicPM &= ~axisctl::Item(axisctl::bmColor);
    f.chart.tools[0]->SetColor(clRed);
    f.chart.tools[1]->SetColor(clBlue);
    f.Open();
    f.Select({0});
    EXPECT_FALSE(f.groups.Controls.Enabled("ceAxisColor"));
    EXPECT_TRUE(f.groups.Controls.Enabled("seAxisTrans"));
    f.Select({0, 1});
    // One axis that offers the item is enough to enable the control, but the store still passes
    // over the axis without it: axis 0 stays red while axis 1 turns green.
    EXPECT_TRUE(f.groups.Controls.Enabled("ceAxisColor"));
    EXPECT_FALSE(f.groups.Controls["ceAxisColor"].OfferDefault);
    f.Change("ceAxisColor", clGreen, og::Axes);
    EXPECT_EQ(f.Entry(0).Color, clRed);
    EXPECT_EQ(f.Entry(1).Color, clGreen);
    // Width and transparency are clamped and rounded.
    f.Change("seAxisWidth", 9, og::Axes);
    f.Change("seAxisTrans", 95, og::Axes);
    EXPECT_EQ(f.Entry(1).SeriesWidth, 5);
    // NaN is not a width to clamp; the store ignores it and the earlier 5 stays.
    f.Change("seAxisWidth", std::nan(""), og::Axes);
    EXPECT_EQ(f.Entry(1).SeriesWidth, 5);
    // 95 is cut to 80, and it reaches axis 0 too: skipping goes by item, not by whole axis.
    EXPECT_EQ(f.Entry(0).GridTransparency, 80);
}

TEST(BoxList, CaptionOnlySelectionDisablesSnapToAdjacentAndCaptionNeverSnaps) {
    TAxisFixture f(2);
    f.chart.tools[1]->VisibleBasicPM &= ~axisctl::Item(axisctl::bmSignalBox);
    f.Open();
    f.Select({0, 1});
    // The list is the union over the selected axes, so the signal box appears although axis 1 has
    // none.
    ASSERT_EQ(f.groups.Axes.BoxKinds, (std::vector<int>{bkCaption, bkSignal, bkMarker}));
    f.SelectBoxes({bkCaption});
    EXPECT_FALSE(f.groups.Controls.Enabled("cbBoxSnapRect"));
    EXPECT_FALSE(f.groups.Controls.Enabled("cbSigMax"));
    EXPECT_TRUE(f.groups.Controls.Enabled("cbCapNumber"));
    // Set directly to show that storing any box option, here the size lock, also clears snapping
    // on a caption box.
    f.Entry(0).Caption.View.SnapToRect = true;
    f.Change("cbBoxLockSize", 1, og::Boxes);
    EXPECT_FALSE(f.Entry(0).Caption.View.SnapToRect);
    EXPECT_TRUE(f.Entry(0).Caption.View.LockSize);
    EXPECT_TRUE(f.Entry(1).Caption.View.LockSize);
    EXPECT_FALSE(f.Entry(0).Signal.View.LockSize);
    // Caption and signal boxes: snapping can be set, but never for the caption box.
    f.SelectBoxes({bkCaption, bkSignal});
    EXPECT_TRUE(f.groups.Controls.Enabled("cbBoxSnapRect"));
    f.Change("cbBoxSnapRect", 1, og::Boxes);
    EXPECT_TRUE(f.Entry(0).Signal.View.SnapToRect);
    // Axis 1 has no signal box to rely on, so the pointer is tested before the flag counts.
    EXPECT_FALSE(f.Entry(1).Signal.Box && f.Entry(1).Signal.View.SnapToRect);
    EXPECT_FALSE(f.Entry(0).Caption.View.SnapToRect);
    // A signal option bit goes to the signal box of the axis that offers one.
    const std::uint8_t before = f.Entry(0).Signal.Options;
    // Asks for the opposite of the present bit, so the check holds whatever the default is; the
    // XOR also proves that the other bits are untouched.
    f.Change("cbSigTimp", !((before >> soTimp) & 1), og::Boxes);
    EXPECT_EQ(f.Entry(0).Signal.Options, before ^ (1u << soTimp));
    EXPECT_EQ(f.groups.Axes.DcBarColor, clBlack);
}

TEST(BoxList, UnchangedKindsKeepTheSelection) {
    TAxisFixture f(2);
    f.chart.tools[1]->VisibleBasicPM &= ~axisctl::Item(axisctl::bmMarkerBox);
    f.Open();
    f.Select({0});
    f.SelectBoxes({bkSignal});
    // Axis 0 already offers all three kinds, so adding axis 1 leaves the union, and with it the
    // selected signal row, unchanged.
    f.Select({0, 1});  // same kinds
    EXPECT_EQ(f.groups.Axes.BoxSelected, (std::vector<bool>{false, true, false}));
    f.Select({1});  // no marker box: rebuilt, first entry selected
    EXPECT_EQ(f.groups.Axes.BoxKinds, (std::vector<int>{bkCaption, bkSignal}));
    EXPECT_EQ(f.groups.Axes.BoxSelected, (std::vector<bool>{true, false}));
    // Only the caption row is selected now, so the bar colour is grey; with the signal box
    // selected as well it is black.
    EXPECT_EQ(f.groups.Axes.DcBarColor, clGrayText);
}

TEST(AxisDefaults, DefaultResetsEveryAxisSelectedOrNot) {
    TAxisFixture f(3);
    f.Open();
    f.Select({0});
    // Moves every entry away from its design values, the frame by negation so that it differs
    // whichever way it was designed.
    for (TAxisViewOptions& a : f.groups.View.Axes) {
        a.Color = clYellow;
        a.SeriesWidth = 4;
        a.VisibleFrame = !a.Tool->Designed.VisibleFrame;
        a.Signal.ImpLevel = 1;
    }
    f.groups.DefaultGroups(og::Axes | og::Boxes);
    // Axes 1 and 2 were never selected, yet they must be reset as well. The impulse level comes
    // from the box, not from Designed.
    for (TAxisViewOptions& a : f.groups.View.Axes) {
        EXPECT_EQ(a.Color, a.Tool->Designed.Color);
        EXPECT_EQ(a.SeriesWidth, a.Tool->Designed.SeriesWidth);
        EXPECT_EQ(a.VisibleFrame, a.Tool->Designed.VisibleFrame);
        EXPECT_EQ(a.Signal.ImpLevel, a.Signal.Box->DefaultImpLevel());
    }
}

TEST(AxisApply, EntriesReachToolsAndBoxes) {
    TAxisFixture f(2);
    f.Open();
    f.Select({0, 1});
    f.SelectBoxes({bkCaption, bkSignal, bkMarker});
    f.Change("cbAxisFrame", 1, og::Axes);
    f.Change("ceBoxColor", clLime, og::Boxes);
    f.Change("rbSigMinus", 1, og::Boxes);
    f.Change("rbCapVert", 1, og::Boxes);
    // Written after the lime colour was stored, for this one marker box. The anchor change that
    // follows must not store the colour again, or lime would come back.
    f.Entry(1).Marker.View.BgColor = clNone;
    f.Change("cbBoxAnchorBottom", 1, og::Boxes);
    // Up to here only entries have changed; this step copies them to the tools and their boxes.
    for (const TAxisViewOptions& a : f.groups.View.Axes) ApplyAxis(a);
    TAxisControlToolEx& t0 = *f.chart.tools[0];
    EXPECT_TRUE(t0.VisibleFrame());
    EXPECT_EQ(t0.SignalBox()->ImpLevel(), ilLo);
    EXPECT_EQ(t0.CaptionBox()->Alignment(), caVertical);
    EXPECT_FALSE(t0.CaptionBox()->BgColorAsChart());
    EXPECT_EQ(t0.CaptionBox()->BgColor(), clLime);
    // Tests the single bit, as other anchors may be set beside it.
    EXPECT_TRUE(t0.MarkerBox()->Anchors & akBottom);
    // clNone in the entry means the chart's own background, while the signal box of the same axis
    // keeps the lime it was given.
    EXPECT_TRUE(f.chart.tools[1]->MarkerBox()->BgColorAsChart());
    EXPECT_FALSE(f.chart.tools[1]->SignalBox()->BgColorAsChart());
}

}  // namespace
}  // namespace vx
