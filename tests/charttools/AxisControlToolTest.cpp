// The axis control tool on a chart (not shown): binding, range, bands and align actions,
// setters and their change codes, the two popup menus' commands and the keys.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/tools/AxisPopupMenus.h"
#include "tests/charttools/AxisToolTestUtil.h"

namespace vx {
namespace {

using namespace axisctl;
using axistest::TAxisFixture;

// Reads both the tool and the axis it is bound to, because the tool keeps its own values and has
// to pass them on. The axis pen and the series share the tool's colour.
TEST(AxisTool, DefaultsShowTheWholeRangeOnTheBoundAxis) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    EXPECT_EQ(t.Axis(), f.axes[0]);
    EXPECT_EQ(t.AxisVName(), "Custom Axis 0");
    EXPECT_DOUBLE_EQ(t.AxisMinimum(), -100);
    EXPECT_DOUBLE_EQ(t.AxisMaximum(), 100);
    EXPECT_DOUBLE_EQ(f.axes[0]->Minimum(), -100);
    EXPECT_DOUBLE_EQ(f.axes[0]->Maximum(), 100);
    EXPECT_DOUBLE_EQ(t.Shift(), 0.5);
    EXPECT_DOUBLE_EQ(f.axes[0]->StartPosition(), 0);
    EXPECT_DOUBLE_EQ(f.axes[0]->EndPosition(), 100);
    EXPECT_EQ(f.axes[0]->TickIndent(), 1);
    EXPECT_TRUE(f.axes[0]->InflateChartRect);
    EXPECT_EQ(f.axes[0]->AxisPen.Color, clRed);
    EXPECT_EQ(t.Series()->SeriesColor(), clRed);
}

TEST(AxisTool, RangeSettersLimitIgnoreAndReport) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    std::vector<TActxProperty> changes;
    t.OnChange = [&](TAxisControlToolEx*, TActxProperty p) { changes.push_back(p); };

    // Half of the reference span is 100. With the zero in the middle at value 10 this shows
    // -40..60 on the axis itself, not just in the tool.
    t.SetSDS(0.5, 10, 0.5);
    EXPECT_DOUBLE_EQ(f.axes[0]->Minimum(), -40);
    EXPECT_DOUBLE_EQ(f.axes[0]->Maximum(), 60);
    t.SetScale(0.05);
    EXPECT_DOUBLE_EQ(t.Scale(), 0.1);
    t.SetShift(-1);
    EXPECT_DOUBLE_EQ(t.Shift(), 0);
    t.SetShift(2);
    EXPECT_DOUBLE_EQ(t.Shift(), 1);
    // The handler was in place for all the calls above, including the ones whose values were
    // limited, so an empty list means these setters are silent.
    EXPECT_TRUE(changes.empty()) << "Shift, Drift and Scale report nothing";

    // Undoes the limited values, so that the reference range and the shown range are the same for
    // the checks below.
    t.SetSDS(0.5, 0, 1);
    // A range without a span could not be mapped to rows. The call is ignored as a whole and the
    // old reference range stays.
    t.SetMinMax(5, 5);
    EXPECT_DOUBLE_EQ(t.Minimum(), -100);
    EXPECT_DOUBLE_EQ(t.Maximum(), 100);
    t.SetMinMax(0, 10);
    // One entry for two calls: the ignored pair reports nothing, the accepted one reports once.
    EXPECT_EQ(changes, (std::vector<TActxProperty>{apMinMax}));
    EXPECT_DOUBLE_EQ(f.axes[0]->Minimum(), 0);
    EXPECT_DOUBLE_EQ(f.axes[0]->Maximum(), 10);
    // A reversed pair is kept only while loading.
    t.Loading = true;
    t.SetMinMax(3, 1);
    t.Loaded();
    // The reversed pair is still there after Loaded(), so the end of loading does not put it in
    // order.
    EXPECT_DOUBLE_EQ(t.Minimum(), 3);
}

TEST(AxisTool, ValuesThatAreNotNumbersKeepThePresentOnes) {
    // As a damaged file hands them over: nothing reaches the paint's pixel casts.
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    // None of these are the defaults, so the checks below can tell a kept value from one that has
    // been reset.
    t.SetMinMax(-10, 10);
    t.SetSDS(0.3, 2, 0.5);
    t.SetPosition(10, 60);
    const double nan = std::nan(""), inf = INFINITY;
    // Loading is the more permissive state, in which even a reversed range is accepted. Values
    // that are not finite have to be refused there too.
    t.Loading = true;
    t.SetSDS(nan, nan, nan);
    // Infinities are refused, not limited: a Scale of inf would otherwise end up at 1 instead of
    // staying at 0.5.
    t.SetSDS(inf, -inf, inf);
    t.SetMinMax(nan, 10);
    t.SetMinMax(-inf, inf);
    t.SetPosition(nan, 50);
    // Start and end are taken together or not at all. The 20 is a good number, but with a NaN
    // beside it the start stays at 10.
    t.SetPosition(20, nan);
    t.Loaded();
    EXPECT_DOUBLE_EQ(t.Shift(), 0.3);
    EXPECT_DOUBLE_EQ(t.Drift(), 2);
    EXPECT_DOUBLE_EQ(t.Scale(), 0.5);
    EXPECT_DOUBLE_EQ(t.Minimum(), -10);
    EXPECT_DOUBLE_EQ(t.Maximum(), 10);
    EXPECT_DOUBLE_EQ(f.axes[0]->StartPosition(), 10);
    EXPECT_DOUBLE_EQ(f.axes[0]->EndPosition(), 60);
    // One finite value among them still applies.
    t.SetSDS(nan, 4, nan);
    // Unlike the pairs above, Shift, Drift and Scale are checked one by one, so the 4 is taken
    // while the two NaNs beside it leave their values alone.
    EXPECT_DOUBLE_EQ(t.Drift(), 4);
    EXPECT_DOUBLE_EQ(t.Shift(), 0.3);
    // Showing the chart makes it paint with the values that survived.
    ASSERT_TRUE(f.Show());
}

TEST(AxisTool, ViewRangeFitsTheReferenceSpan) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    // 1000 is more than the reference span of 200, so 200 around the middle 500 is shown. The zero
    // of 500 lies in the middle of that, which gives Shift 0.5 and Drift 500.
    t.SetViewRange(0, 1000, 500, true);
    EXPECT_DOUBLE_EQ(t.AxisMinimum(), 400);
    EXPECT_DOUBLE_EQ(t.AxisMaximum(), 600);
    EXPECT_DOUBLE_EQ(t.Scale(), 1);
    EXPECT_DOUBLE_EQ(t.Shift(), 0.5);
    EXPECT_DOUBLE_EQ(t.Drift(), 500);
    EXPECT_DOUBLE_EQ(f.axes[0]->Minimum(), 400);
}

TEST(AxisTool, SettersReportTheirChange) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    std::vector<TActxProperty> changes;
    t.OnChange = [&](TAxisControlToolEx*, TActxProperty p) { changes.push_back(p); };
    // The cases run in order on the same tool and build on each other: the second sets the blue
    // that the first has left, and must report nothing because nothing changes. Keep the order
    // when adding a case.
    struct TCase {
        std::function<void()> set;
        std::vector<TActxProperty> expected;
    } cases[] = {
        {[&] { t.SetColor(clBlue); }, {apColor}},
        {[&] { t.SetColor(clBlue); }, {}},
        {[&] { t.SetSeriesWidth(3); }, {apSeriesWidth}},
        {[&] { t.SetAxisLayout(alRight); }, {apLayout}},
        {[&] { t.SetGridTransparency(20); }, {apGridTransparency, apColor}},
        {[&] { t.SetVisibleGrid(false); }, {apGrid}},
        {[&] { t.SetVisibleGridMinor(false); }, {apGridMinor}},
        {[&] { t.SetVisibleLabel(true); }, {apLabel}},
        {[&] { t.SetVisibleFrame(true); }, {apFrame}},
        {[&] { t.SetVisibleMarker(false); }, {apMarker}},
        {[&] { t.SetVisibleCaptionBox(true); }, {apCaptionBox}},
        {[&] { t.SetVisibleSignalBox(true); }, {apSignalBox}},
        {[&] { t.SetVisibleMarkerBox(true); }, {apMarkerBox}},
        {[&] { t.SetPosition(10, 20); }, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Cleared before each call, so an entry belongs to the case just run. Two codes for the
        // grid transparency come from one call, and SetPosition reports none.
        changes.clear();
        cases[i].set();
        EXPECT_EQ(changes, cases[i].expected) << "case " << i;
    }
    // The axis and the series now carry the sum of all the cases, which shows that the setters
    // reach them and do more than report.
    TChartAxis& a = *f.axes[0];
    EXPECT_EQ(a.AxisPen.Color, clBlue);
    EXPECT_EQ(a.LabelsFont.Color, clBlue);
    // The grid is not drawn with real transparency: its colour is the tool's colour blended with
    // the chart's background, so it depends on both.
    EXPECT_EQ(a.Grid.Color, BlendColors(clBlue, f.chart->Color(), 20));
    EXPECT_EQ(t.Series()->Pen.Width, 3);
    EXPECT_TRUE(a.OtherSide());
    EXPECT_FALSE(a.Grid.Visible);
    EXPECT_FALSE(a.MinorGrid.Visible);
    EXPECT_TRUE(a.Labels);
    EXPECT_DOUBLE_EQ(a.StartPosition(), 10);
}

TEST(AxisTool, BindingByName) {
    TAxisFixture f(2);
    TAxisControlToolEx& t = f.T(0);
    // Makes sure there is a series to lose, or the check for nullptr further down would prove
    // nothing.
    ASSERT_NE(t.Series(), nullptr);
    // A name that does not resolve keeps the old one and its axis.
    t.SetAxisVName("Custom Axis 7");
    EXPECT_EQ(t.AxisVName(), "Custom Axis 0");
    EXPECT_EQ(t.Axis(), f.axes[0]);
    // A horizontal axis is never bound.
    t.SetAxisVName("Bottom Axis");
    EXPECT_EQ(t.Axis(), f.axes[0]);
    // Binding another axis clears the series.
    t.SetAxisVName("Custom Axis 1");
    EXPECT_EQ(t.Axis(), f.axes[1]);
    EXPECT_EQ(t.Series(), nullptr);
    // A tool whose name does not resolve on its chart has no axis.
    auto* lone = new TAxisControlToolEx(f.chart.get());
    // Named before it is given its chart, so there is no earlier axis to fall back on. That is the
    // difference from the first case, where an unknown name keeps the old binding.
    lone->SetAxisVName("Custom Axis 9");
    lone->SetParentChart(f.chart.get());
    EXPECT_EQ(lone->Axis(), nullptr);
}

TEST(AxisTool, BigHandlesWidenTheTickIndent) {
    // Set before the fixture is built, so the axis is bound with the big sizes already in force.
    // Its tick indent is 3 then, against 1 with normal handles.
    AxisMarkerSizeBig = true;
    UpdateAxisMarkerSize();
    TAxisFixture f;
    EXPECT_EQ(HandleSizes()[hBody].W, 9);
    EXPECT_EQ(HandleSizes()[hBody].H, 17);
    EXPECT_EQ(f.axes[0]->TickIndent(), 3);
    // The size is global, and the tests that follow count on the normal one.
    AxisMarkerSizeBig = false;
    UpdateAxisMarkerSize();
}

TEST(AxisTool, VisibilityAndChartColourReachAxisAndSeries) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    // Minimises the band, which sets Minimized, so that the check after hiding has something to
    // see: hiding the tool clears the flag.
    t.AlignAxis(1);
    t.SetVisible(false);
    EXPECT_FALSE(f.axes[0]->Visible());
    EXPECT_FALSE(t.Series()->Active());
    EXPECT_FALSE(t.Minimized);
    t.SetVisible(true);
    EXPECT_TRUE(t.Series()->Active());
    // A new chart colour blends into the grid again.
    f.chart->SetColor(clBlack);
    // The tool's red over the new black at the default transparency of 50. The tool's own colour
    // was not touched, so the chart's change alone has to trigger the blend.
    EXPECT_EQ(f.axes[0]->Grid.Color, BlendColors(clRed, clBlack, 50));
}

TEST(AxisHandleBitmaps, ShapesAndNoPaintedPixelIsTransparent) {
    // Counts the pixels that differ from the transparent key colour. A painted pixel that happened
    // to have that colour would be missing from the count and leave a hole in the handle.
    const auto painted = [](const TBitmap& b) {
        int n = 0;
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) != kHandleTransparent;
        return n;
    };
    // White would paint pure white pixels without the limit to 254.
    for (TColor c : {clWhite, clRed, clBlack, RGB(90, 90, 90)}) {
        // Both sides are built from the same colour and the same sizes, so they may differ only by
        // being mirrored.
        const THandleBitmaps l = BuildHandleBitmaps(c, false, HandleSizeTable(false));
        const THandleBitmaps r = BuildHandleBitmaps(c, true, HandleSizeTable(false));
        EXPECT_EQ(painted(l[hTop]), 21) << c;  // 6 + 5 + ... + 1
        EXPECT_EQ(painted(l[hBottom]), 21) << c;
        EXPECT_EQ(painted(r[hTop]), 21) << c;
        EXPECT_EQ(painted(l[hBody]), painted(r[hBody])) << c;
        EXPECT_GT(painted(l[hZero]), 20) << c;
        // Checks the inside of the scale handle, without its border, pixel by pixel. A hole there
        // would not show in a count alone.
        for (int y = 1; y < 4; ++y)
            for (int x = 1; x < 6; ++x)
                EXPECT_NE(l[hScale].Pixel(x, y), kHandleTransparent) << c << " " << x << "," << y;
        // Mirrored: the top end's full edge lies away from the axis line.
        EXPECT_NE(l[hTop].Pixel(0, 5), kHandleTransparent) << c;
        // Row 5 is the last row of the triangle and holds a single pixel: at column 0 on the left
        // side and at column 5 on the mirrored one.
        EXPECT_EQ(l[hTop].Pixel(5, 5), kHandleTransparent) << c;
        EXPECT_NE(r[hTop].Pixel(5, 5), kHandleTransparent) << c;
        EXPECT_EQ(r[hTop].Pixel(0, 5), kHandleTransparent) << c;
    }
    const THandleBitmaps big = BuildHandleBitmaps(clRed, false, HandleSizeTable(true));
    EXPECT_EQ(big[hBody].Width(), 9);
    EXPECT_EQ(big[hBody].Height(), 17);
    // The gradient runs from light at the top to dark at the bottom.
    TColor light, dark;
    HandleGradient(clRed, light, dark);
    // Repeats the limit of 254 for each channel, so the expected colours can be compared exactly.
    // The unary plus turns the byte into an int, which std::min needs because both its arguments
    // must have one type.
    const auto limited = [](TColor c) {
        const auto l = [](std::uint8_t v) { return static_cast<std::uint8_t>(std::min(254, +v)); };
        return RGB(l(GetRValue(c)), l(GetGValue(c)), l(GetBValue(c)));
    };
    // The first row of the top end carries the light colour and row 8 of the bottom end the dark
    // one.
    EXPECT_EQ(big[hTop].Pixel(0, 0), limited(light));
    EXPECT_EQ(big[hBottom].Pixel(0, 8), limited(dark));
}

TEST(AxisAlign, MinimiseAndMaximiseToggle) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    // The centre of 0..100 is 50, and 3.5 on either side gives 46.5..53.5.
    t.AlignAxis(1);
    EXPECT_DOUBLE_EQ(t.StartPosition(), 46.5);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 53.5);
    EXPECT_TRUE(t.Minimized);
    EXPECT_DOUBLE_EQ(f.axes[0]->StartPosition(), 46.5);
    // The same action again is the way back: it restores the band from before the first call and
    // clears the flag.
    t.AlignAxis(1);
    EXPECT_DOUBLE_EQ(t.StartPosition(), 0);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 100);
    EXPECT_FALSE(t.Minimized);

    t.SetPosition(0, 2);
    // The centre of 0..2 is 1, too close to the edge for a band of 7, so the result is moved down
    // to 0..7.
    t.AlignAxis(1);
    EXPECT_DOUBLE_EQ(t.StartPosition(), 0);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 7);

    // Set while the band is still minimised. The later return from the maximised state goes to
    // these 20..40 and not to the 0..2 of before, so a position set directly becomes the one to
    // restore.
    t.SetPosition(20, 40);
    t.AlignAxis(0);
    EXPECT_DOUBLE_EQ(t.EndPosition() - t.StartPosition(), 100);
    EXPECT_TRUE(t.Maximized);
    t.AlignAxis(0);
    EXPECT_DOUBLE_EQ(t.StartPosition(), 20);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 40);
}

TEST(AxisAlign, StretchWithFourAxesAndBack) {
    TAxisFixture f(4);
    // Shuffle the bands so that the stacking order differs from the list order.
    f.T(0).SetPosition(50, 75);
    f.T(1).SetPosition(0, 25);
    f.T(2).SetPosition(75, 100);
    f.T(3).SetPosition(25, 50);
    // The tool the action is called on becomes the tall one, with 100 - 3 * 7 = 79. The others are
    // stacked by their centres at 7 each: tools 1 and 3 above it, tool 2 below.
    f.T(0).AlignAxis(3);
    const double expected[4][2] = {{14, 93}, {0, 7}, {93, 100}, {7, 14}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(f.T(i).StartPosition(), expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(f.T(i).EndPosition(), expected[i][1]) << i;
    }
    // The two flags tell the tall axis from the ones pushed aside, and the way back has to clear
    // both kinds.
    EXPECT_TRUE(f.T(0).StretchedCurrent);
    EXPECT_TRUE(f.T(2).StretchedOther);
    // Called on the same tool, this returns all four axes to their own bands, not just the tall
    // one.
    f.T(0).AlignAxis(3);
    const double back[4][2] = {{50, 75}, {0, 25}, {75, 100}, {25, 50}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(f.T(i).StartPosition(), back[i][0]) << i;
        EXPECT_DOUBLE_EQ(f.T(i).EndPosition(), back[i][1]) << i;
        EXPECT_FALSE(f.T(i).StretchedCurrent || f.T(i).StretchedOther) << i;
    }
}

TEST(AxisAlign, EvenInPairsWithFiveAxes) {
    TAxisFixture f(5);
    // Two axes share a row, one on each side, and five axes make three rows. The right one of a
    // pair hides its grid, so that two grids do not lie over each other.
    f.T(0).AlignAxis(6);
    const double h = 100.0 / 3;
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(f.T(i).StartPosition(), h * (i / 2), 1e-9) << i;
        EXPECT_NEAR(f.T(i).EndPosition(), h * (i / 2 + 1), 1e-9) << i;
        const bool right = i % 2 == 1;  // axes 2 and 4 counted from 1
        EXPECT_EQ(f.T(i).AxisLayout(), right ? alRight : alLeft) << i;
        EXPECT_EQ(f.T(i).VisibleGrid(), !right) << i;
    }
    // Even by init order: the last tool first.
    f.T(4).InitOrder = 0;
    // Gives the order 4, 0, 1, 2, 3 with 20 percent for each axis: tool 4 starts at 0, tool 0 at
    // 20, and tool 3 ends at 100.
    for (int i = 0; i < 4; ++i) f.T(i).InitOrder = static_cast<std::uint8_t>(i + 1);
    f.T(0).AlignAxis(5);
    EXPECT_DOUBLE_EQ(f.T(4).StartPosition(), 0);
    EXPECT_DOUBLE_EQ(f.T(0).StartPosition(), 20);
    EXPECT_DOUBLE_EQ(f.T(3).EndPosition(), 100);
    // Centre keeps each height.
    f.T(0).AlignAxis(4);
    // The band is 20 high and is moved so that its centre is at 50.
    EXPECT_DOUBLE_EQ(f.T(2).StartPosition(), 40);
    EXPECT_DOUBLE_EQ(f.T(2).EndPosition(), 60);
}

// ---- Popup menu commands ----

TEST(AxisMenus, CtrlGridActsOnEveryAxisFromTheChosenOne) {
    TAxisFixture f(4);
    // A mixed pattern with the chosen axis on. If the axes were toggled one by one, the two in the
    // middle would come on; instead they all take the new state of the chosen one, which is off.
    const bool grids[4] = {true, false, false, true};
    for (int i = 0; i < 4; ++i) f.T(i).SetVisibleGrid(grids[i]);
    // A command is the item's index times 256 plus the index in its submenu, so 0 * 256 is the
    // first item itself. The last argument holds the modifier keys.
    BasicMenuSelect(&f.T(0), 0 * 256, ssCtrl);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(f.T(i).VisibleGrid()) << i;
    // Without Ctrl only the chosen axis toggles.
    BasicMenuSelect(&f.T(2), 0 * 256, 0);
    EXPECT_TRUE(f.T(2).VisibleGrid());
    EXPECT_FALSE(f.T(1).VisibleGrid());
}

TEST(AxisMenus, CtrlColourChangesOnlyTheChosenAxis) {
    TAxisFixture f(3);
    const auto saved = SelectColorDialog;
    int dialogs = 0;
    SelectColorDialog = [&](TColor& c) {
        ++dialogs;
        c = clYellow;
        // True means that a colour was chosen, and only then is the changed argument to be used.
        return true;
    };
    BasicMenuSelect(&f.T(1), 16 * 256, ssCtrl);
    SelectColorDialog = saved;
    // One dialog for one command: Ctrl does not spread this item to the other axes, so they are
    // not asked for either.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(f.T(1).Color(), clYellow);
    EXPECT_NE(f.T(0).Color(), clYellow);
    EXPECT_NE(f.T(2).Color(), clYellow);
    // OnSelectColor replaces the dialog.
    int selects = 0;
    f.T(0).OnSelectColor = [&](TAxisControlToolEx*) { ++selects; };
    BasicMenuSelect(&f.T(0), 16 * 256, 0);
    EXPECT_EQ(selects, 1);
}

TEST(AxisMenus, SetupWithModifiersCopiesToTheGroup) {
    TAxisFixture f(3);
    int setups = 0, groupEvents = 0;
    TActionGroups action = 0;
    // Counts on all tools, so a setup opened for any of them by the command with Alt would be
    // noticed.
    for (auto* t : f.tools) t->OnSetup = [&](TAxisControlToolEx*) { ++setups; };
    f.T(0).OnGroupEvent = [&](TAxisControlToolEx*, const std::vector<TAxisControlToolEx*>& l,
                              TActionGroups a) {
        ++groupEvents;
        action = a;
        EXPECT_EQ(l.size(), 3u);
    };
    f.T(0).SetSDS(0.2, 30, 0.4);
    // With a modifier the item copies values to the group instead of opening the setup. Alt stands
    // for the scale alone, so Shift 0.2 and Drift 30 must stay behind.
    BasicMenuSelect(&f.T(0), 17 * 256, ssAlt);
    EXPECT_EQ(setups, 0);
    EXPECT_EQ(groupEvents, 1);
    EXPECT_EQ(action, agScale);
    // Starts at 1, because tool 0 is the source and the others are the ones to receive the value.
    for (int i = 1; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(f.T(i).Scale(), 0.4) << i;
        EXPECT_DOUBLE_EQ(f.T(i).Shift(), 0.5) << i;
        EXPECT_DOUBLE_EQ(f.T(i).Drift(), 0) << i;
    }
    BasicMenuSelect(&f.T(1), 17 * 256, 0);
    EXPECT_EQ(setups, 1);
    // The window may narrow the group: the tool it drops keeps its values.
    f.T(0).OnGroupEvent = [&](TAxisControlToolEx*, std::vector<TAxisControlToolEx*>& l,
                              TActionGroups) { std::erase(l, &f.T(2)); };
    // The handler takes the list by reference and removes tool 2 before the values are copied.
    // With Ctrl it is Shift that goes to the remaining tools.
    f.T(0).SetSDS(0.7, 0, 1);
    BasicMenuSelect(&f.T(0), 17 * 256, ssCtrl);
    EXPECT_DOUBLE_EQ(f.T(1).Shift(), 0.7);
    EXPECT_DOUBLE_EQ(f.T(2).Shift(), 0.5);
}

TEST(AxisMenus, HiddenItemIsNeitherShownNorRun) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    // VisibleBasicPM is a set of bits, one for each item, and this clears the one for the grid.
    t.VisibleBasicPM &= ~Item(bmGrid);
    // The menu is shared between tools, so its items match this one only after Prepare() has been
    // called for it.
    TBasicPopupMenu::Instance().Prepare(&t);
    EXPECT_FALSE(TBasicPopupMenu::Instance().Menu().Items().Items(0)->Visible());
    EXPECT_TRUE(TBasicPopupMenu::Instance().Menu().Items().Items(1)->Visible());
    EXPECT_TRUE(TChartToolsEx::Of(*f.chart).ShortCut(scAlt | 'G'));  // the tool takes it
    // The key was taken, so it goes no further, but the hidden command did not run.
    EXPECT_TRUE(t.VisibleGrid());
    BasicMenuClick(&t, 0, false);
    EXPECT_TRUE(t.VisibleGrid());
    // The width item follows the series width.
    t.SetSeriesWidth(2);
    // Needed again after the change of width, because the check marks are set when the menu is
    // prepared.
    TBasicPopupMenu::Instance().Prepare(&t);
    EXPECT_TRUE(TBasicPopupMenu::Instance().Menu().Items().Items(15)->Items(1)->Checked());
    // Submenu index 4 stands for width 5, just as the mark for width 2 sits at index 1 above.
    BasicMenuClick(&t, 15 * 256 + 4, false);
    EXPECT_EQ(t.SeriesWidth(), 5);
}

TEST(AxisMenus, ZeroMenuSharesAndDrifts) {
    TAxisFixture f(2);
    // The first items are shares of the axis in tenths: index 0 gives 0.1, and index 4, used
    // below, gives 0.5.
    ZeroMenuClick(&f.T(0), 0, false);
    EXPECT_DOUBLE_EQ(f.T(0).Shift(), 0.1);
    f.axes[1]->SetInverted(true);
    ZeroMenuClick(&f.T(1), 0, false);
    // On an inverted axis the share is counted from the other end, 1 - 0.1.
    EXPECT_DOUBLE_EQ(f.T(1).Shift(), 0.9);
    f.T(0).SetSDS(0.5, 0, 1);
    ZeroMenuClick(&f.T(0), 15, false);  // "+50%"
    // Half of the shown span of 200. The item adds to the present drift, so a second click gives
    // 200, while the span itself stays the same.
    EXPECT_DOUBLE_EQ(f.T(0).Drift(), 100);
    ZeroMenuClick(&f.T(0), 15, false);
    EXPECT_DOUBLE_EQ(f.T(0).Drift(), 200);
    EXPECT_DOUBLE_EQ(f.T(0).AxisMaximum() - f.T(0).AxisMinimum(), 200);
    f.T(0).SetShift(0.3);
    // Takes back the drift only. The Shift of 0.3 set just before has to survive.
    ZeroMenuClick(&f.T(0), 13, false);  // "&Сброс"
    EXPECT_DOUBLE_EQ(f.T(0).Drift(), 0);
    EXPECT_DOUBLE_EQ(f.T(0).Shift(), 0.3);
    // Ctrl: both axes; one without the zero menu is skipped.
    f.T(1).EnabledZeroPM = false;
    // Tool 1 keeps the 0.9 from its own click above, while the chosen tool moves from 0.3 to 0.5.
    ZeroMenuSelect(&f.T(0), 4, ssCtrl);
    EXPECT_DOUBLE_EQ(f.T(0).Shift(), 0.5);
    EXPECT_DOUBLE_EQ(f.T(1).Shift(), 0.9);
}

// ---- Keys through the chart's tool list ----

TEST(AxisKeys, PositionKeysAndTheirGates) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    TChartToolsEx& list = TChartToolsEx::Of(*f.chart);
    // One percent from the top, less than the key's step of 2.5, so the band stops at 0 and keeps
    // its height of 50.
    t.SetPosition(1, 51);
    EXPECT_TRUE(list.ShortCut(VK_UP));
    EXPECT_DOUBLE_EQ(t.StartPosition(), 0);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 50);
    t.SetPosition(49, 99);
    EXPECT_TRUE(list.ShortCut(VK_DOWN));
    EXPECT_DOUBLE_EQ(t.StartPosition(), 50);
    EXPECT_DOUBLE_EQ(t.EndPosition(), 100);
    // Shift+Down moves only the start, by 2.5 from 50 to 52.5, where Down without it moves the
    // whole band.
    EXPECT_TRUE(list.ShortCut(scShift | VK_DOWN));
    EXPECT_DOUBLE_EQ(t.StartPosition(), 52.5);

    // Without EnabledPosition Up is consumed and changes nothing; Alt+Up still works.
    t.EnabledPosition = false;
    EXPECT_TRUE(list.ShortCut(VK_UP));
    EXPECT_DOUBLE_EQ(t.StartPosition(), 52.5);
    EXPECT_TRUE(list.ShortCut(scAlt | VK_UP));
    // Alt+Up moves the zero up the axis by a tenth. It changes Shift and not the band, so
    // EnabledPosition does not stop it.
    EXPECT_DOUBLE_EQ(t.Shift(), 0.4);
}

TEST(AxisKeys, BasicMenuKeysFallThroughWhenTheMenuIsOff) {
    TAxisFixture f;
    TAxisControlToolEx& t = f.T();
    TChartToolsEx& list = TChartToolsEx::Of(*f.chart);
    int asked = 0;
    // Counts the questions. With the menu off the keys are turned down before the handler is
    // asked.
    t.OnShortCut = [&](TAxisControlToolEx*, TShortCut, bool&) { ++asked; };
    t.EnabledBasicPM = false;
    // False leaves the key to others in the program, unlike the blocked Up key in the test above,
    // which is consumed.
    for (int i = 1; i <= 11; ++i) EXPECT_FALSE(list.ShortCut(AxisShortCuts[i])) << i;
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(t.VisibleGrid());
    // With the menu the keys run, and OnShortCut may stop them.
    t.EnabledBasicPM = true;
    EXPECT_TRUE(list.ShortCut(scAlt | 'G'));
    EXPECT_FALSE(t.VisibleGrid());
    t.OnShortCut = [&](TAxisControlToolEx*, TShortCut, bool& disabled) { disabled = true; };
    // Still true: a key stopped by the handler is consumed but does nothing. Had it run, the grid
    // would have come back on.
    EXPECT_TRUE(list.ShortCut(scAlt | 'G'));
    EXPECT_FALSE(t.VisibleGrid());
    // Scale keys.
    t.OnShortCut = nullptr;
    EXPECT_TRUE(list.ShortCut(scAlt | VK_ADD));
    // The same step of 1.5 as a zoom click with the mouse.
    EXPECT_NEAR(t.Scale(), 1 / 1.5, 1e-12);
    EXPECT_TRUE(list.ShortCut(scAlt | VK_OEM_5));
    EXPECT_DOUBLE_EQ(t.Scale(), 1);
    // Moves all three values away from their defaults, so the full reset by Ctrl+Alt+Z can be seen
    // in each of them.
    t.SetSDS(0.2, 5, 0.5);
    EXPECT_TRUE(list.ShortCut(scCtrl | scAlt | 'Z'));
    EXPECT_DOUBLE_EQ(t.Shift(), 0.5);
    EXPECT_DOUBLE_EQ(t.Drift(), 0);
    EXPECT_DOUBLE_EQ(t.Scale(), 1);
}

}  // namespace
}  // namespace vx
