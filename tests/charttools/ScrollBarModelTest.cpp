// The scroll bar's view model over a fake chart: live and data views, the pre-trigger, the
// exponent and format switch, the events and the flags that steer them.
#include <gtest/gtest.h>

#include <cmath>

#include "BarFakeChart.h"
#include "charts/tools/ScrollBarModel.h"

namespace vx {
namespace {

using bartest::TBarEvents;
using bartest::TFakeBarChart;

// Stands for a value that is not given, such as a missing step.
constexpr double kNaN = kBarNaN;

// A model in data mode over [dataMin, dataMax] showing [viewMin, viewMax].
struct TDataBar {
    // The chart is declared before the model that points to it, so it is destroyed after it.
    TFakeBarChart chart;
    TScrollBarModel bar;
    TBarEvents events;
    TDataBar(double dataMin, double dataMax, double minLen, double maxLen) {
        bar.AttachChart(&chart);
        bar.SetDataRange(false, dataMin, dataMax, minLen, maxLen);
        // Events are attached last, so the data range set in the constructor leaves no traces in
        // them and the tests count from zero.
        events.Attach(bar);
    }
};

TEST(ScrollBarModelTest, LiveViewStartsAtMinusThePreTrigger) {
    TFakeBarChart chart;
    TScrollBarModel bar;
    bar.AttachChart(&chart);
    // The pre-trigger is on, limited to 5..500, and lengths to 10..1000 with a step of 1. Its
    // value here is 100, so the view of 1000 runs from -100 to 900.
    bar.SetLiveParams(true, false, 5, 500, 0, 10, 1000, 1);
    EXPECT_DOUBLE_EQ(bar.ViewMin, -100);
    EXPECT_DOUBLE_EQ(bar.ViewMax, bar.ViewLen - 100);
    EXPECT_DOUBLE_EQ(chart.min, -100);
    EXPECT_DOUBLE_EQ(chart.max, 900);
    // Positions are fractions of the view: 0 is its start at -100 and 1 its end at 900.
    EXPECT_DOUBLE_EQ(bar.PosToValue(0), -100);
    EXPECT_DOUBLE_EQ(bar.ValueToPos(900), 1);

    bar.SetPreTrigger(700);
    // 700 is cut to the upper limit 500, and below 1 is raised to the lower limit 5. The start of
    // the view follows as the negative of the value.
    EXPECT_DOUBLE_EQ(bar.PreTrigger, 500);
    EXPECT_DOUBLE_EQ(bar.ViewMin, -500);
    EXPECT_EQ(chart.toolRepaints, 0) << "the marker is repainted only in data mode";
    bar.SetPreTrigger(1);
    EXPECT_DOUBLE_EQ(bar.PreTrigger, 5);

    // Part of the view must stay after the trigger.
    bar.SetLiveParams(true, false, 5, 500, 50, 10, 300, 1);
    // The view of 1000 is longer than the new limit and is cut to 300.
    EXPECT_DOUBLE_EQ(bar.ViewLen, 300);
    bar.SetPreTrigger(700);
    // 50 of the 300 must lie after the trigger, so the pre-trigger may be at most 250, which here
    // is tighter than its own limit of 500.
    EXPECT_DOUBLE_EQ(bar.PreTrigger, 250);
    EXPECT_DOUBLE_EQ(bar.ViewMin, -250);
}

TEST(ScrollBarModelTest, LiveViewIsRoundedToTheStepAndKeptInItsLimits) {
    // With a step of 0.5 the length 10.3 is 20.6 steps, rounded to 21 steps or 10.5. With a step
    // of 1 the length 10.5 lies halfway and goes to the even 10. A view of 30 to 40 keeps its
    // length of 10 but is moved to start at 0.
    struct Case {
        const char* name;
        double step, minLen, maxLen, viewMin, viewMax, wantMin, wantMax;
    } cases[] = {
        {"half step rounds up", 0.5, 1, 100, 0, 10.3, 0, 10.5},
        {"halves go to even", 1, 1, 100, 0, 10.5, 0, 10},
        {"no step keeps the value", kNaN, 1, 100, 0, 10.3, 0, 10.3},
        {"too short grows at the end", kNaN, 20, 100, 0, 10, 0, 20},
        {"too long shrinks at the end", kNaN, 1, 50, 0, 80, 0, 50},
        {"the view always starts at 0", kNaN, 1, 100, 30, 40, 0, 10},
    };
    for (const auto& c : cases) {
        // Each case gets a new model, as a view left by one case could influence the next.
        TScrollBarModel bar;
        bar.SetLiveParams(false, false, 0, 0, 0, c.minLen, c.maxLen, c.step);
        bar.SetView(c.viewMin, c.viewMax);
        EXPECT_NEAR(bar.ViewMin, c.wantMin, 1e-12) << c.name;
        EXPECT_NEAR(bar.ViewMax, c.wantMax, 1e-12) << c.name;
        EXPECT_NEAR(bar.ViewLen, c.wantMax - c.wantMin, 1e-12) << c.name;
    }
}

TEST(ScrollBarModelTest, DataViewIsKeptInsideTheData) {
    // The view 8..14 ends 4 past the data and is moved back to 4..10 with its length kept. The
    // view 2..2.5 is only 0.5 long and grows to 1 about its centre 2.25, giving 1.75..2.75.
    struct Case {
        double dataMax, viewMin, viewMax, wantMin, wantMax;
    } cases[] = {
        {10, 8, 14, 4, 10},        // past the end: moved back
        {10, -3, 2, 0, 5},         // before the start: moved forward
        {10, 2, 2.5, 1.75, 2.75},  // shorter than MinLen: grows about the centre
        {10, -5, 15, 0, 10},       // longer than MaxLen: shrinks about the centre
        {5, 0, 8, 0, 8},           // data shorter than MaxLen: the view may reach DataMin + MaxLen
    };
    for (const auto& c : cases) {
        TDataBar d(0, c.dataMax, 1, 10);
        d.bar.SetView(c.viewMin, c.viewMax);
        EXPECT_NEAR(d.bar.ViewMin, c.wantMin, 1e-9) << c.viewMin << ".." << c.viewMax;
        EXPECT_NEAR(d.bar.ViewMax, c.wantMax, 1e-9) << c.viewMin << ".." << c.viewMax;
        // The chart must receive the corrected view, not the one asked for.
        EXPECT_NEAR(d.chart.min, c.wantMin, 1e-9);
        EXPECT_NEAR(d.chart.max, c.wantMax, 1e-9);
    }
}

TEST(ScrollBarModelTest, ScrollBarShowsTheViewWithinTheData) {
    {
        // Data shorter than the view: one full page at 0.
        TScrollBarModel bar;
        // The data end at 5, but the longest length is 10, so a view of 0..8 is allowed and covers
        // all the data. There is nothing to scroll: the page fills the range and each thumb
        // position is answered with 0.
        bar.SetDataRange(false, 0, 5, 1, 10);
        bar.SetView(0, 8);
        bar.UpdateScrollBar();
        EXPECT_DOUBLE_EQ(bar.ViewMax, 8);
        EXPECT_EQ(bar.ScrollState().PageSize, kBarScrollMax);
        EXPECT_EQ(bar.ScrollState().Position, 0);
        EXPECT_EQ(bar.ScrollBarScroll(300), 0) << "the thumb does not move";
    }
    {
        TScrollBarModel bar;
        bar.SetDataRange(false, 0, 1000, 1, 1000);
        // The view is 250 long and starts at 250 in data of 1000, so page and position are both a
        // quarter of the range. The large change is one page, the small one a tenth of it.
        bar.SetView(250, 500);
        bar.UpdateScrollBar();
        EXPECT_EQ(bar.ScrollState().PageSize, kBarScrollMax / 4);
        EXPECT_EQ(bar.ScrollState().Position, kBarScrollMax / 4);
        EXPECT_EQ(bar.ScrollState().LargeChange, kBarScrollMax / 4);
        EXPECT_EQ(bar.ScrollState().SmallChange, kBarScrollMax / 40);
        // Moving the thumb scrolls the view; past the end it stops at the end.
        EXPECT_EQ(bar.ScrollBarScroll(kBarScrollMax / 2), kBarScrollMax / 2);
        EXPECT_EQ(bar.ScrollState().Position, kBarScrollMax / 2);
        EXPECT_NEAR(bar.ViewMin, 500, 1e-6);
        // ScrollBy counts in view lengths: one step moves 500..750 to 750..1000. Five steps back
        // would start at -500, so the view stops at 0.
        bar.ScrollBy(1);
        EXPECT_NEAR(bar.ViewMin, 750, 1e-6);
        EXPECT_NEAR(bar.ViewMax, 1000, 1e-6);
        bar.ScrollBy(-5);
        EXPECT_NEAR(bar.ViewMin, 0, 1e-6);
        // Without the scroll bar enabled the numbers stay.
        bar.UpdateScrollBar();
        // The position is taken while the scroll bar is enabled. The view then moves to the middle
        // of the data, so an update that ignored the set would change the number from 0 to half
        // the range.
        const int position = bar.ScrollState().Position;
        bar.EnabledControls.Exclude(ecScrollBar);
        bar.SetView(500, 750);
        bar.UpdateScrollBar();
        EXPECT_EQ(bar.ScrollState().Position, position);
        EXPECT_EQ(position, 0);
    }
}

TEST(ScrollBarModelTest, JmpTimeSwitchesBetweenNumberAndTime) {
    struct Case {
        TAxisFormat from;
        double viewMax;
        // The switch has a dead point: the format goes to time above 600 and back to numbers below
        // 600. At exactly 600 either format stays, so a view resting on the limit does not flip
        // back and forth.
        TAxisFormat want;
    } cases[] = {
        {afNorm, 601, afDateTime},
        {afNorm, 600, afNorm},
        {afDateTime, 600, afDateTime},
        {afDateTime, 599, afNorm},
    };
    for (const auto& c : cases) {
        TDataBar d(0, 1000, 1, 1000);
        d.bar.SetEnableJmpTime(true);
        // The short view comes before the format, so the case's starting format is in place when
        // the view under test is set.
        d.bar.SetView(0, 500);
        d.bar.SetAxisFormat(c.from);  // set over a short view: the switch waits
        ASSERT_EQ(d.bar.AxisFormat(), c.from);
        d.bar.SetView(0, c.viewMax);
        EXPECT_EQ(d.bar.AxisFormat(), c.want) << c.from << " to " << c.viewMax;
        if (c.want == afDateTime) {
            // Times are written without an SI prefix, so the exponent must be 0.
            EXPECT_EQ(d.bar.AxisExp, 0);
        }
    }
    // A switch to time at 601 starts the exponent at 0 even from milliseconds.
    TDataBar d(0, 1000, 0.001, 1000);
    d.bar.SetEnableJmpTime(true);
    d.bar.SetView(0, 0.5);
    // Half a second is shown in thousandths, so there is a prefix to get rid of when the view of
    // 700 switches the axis to time.
    EXPECT_EQ(d.bar.AxisExp, -3);
    d.bar.SetView(0, 700);
    EXPECT_EQ(d.bar.AxisFormat(), afDateTime);
    EXPECT_EQ(d.bar.AxisExp, 0);
}

TEST(ScrollBarModelTest, FormatSetByTheCallerStaysUntilTheNextViewChange) {
    TDataBar d(0, 100, 1, 100);
    d.bar.SetEnableJmpTime(true);
    d.bar.SetView(0, 10);
    // The view of 10 is far below the switching limit, yet the caller's choice is kept. Only the
    // next SetView decides again, and a length of 20 brings the numbers back.
    d.bar.SetAxisFormat(afDateTime);
    EXPECT_EQ(d.bar.AxisFormat(), afDateTime);
    EXPECT_EQ(d.bar.TimeLabelFormat, "hh:nn:ss");
    d.bar.SetView(0, 20);
    EXPECT_EQ(d.bar.AxisFormat(), afNorm);
}

TEST(ScrollBarModelTest, FormatSettersWithoutAChartOnlyMarkARefresh) {
    TScrollBarModel bar;
    bar.SetAxisFormat(afDegree);
    // The setter notes that work is waiting and does none of it: the label format still has its
    // starting value. AttachChart carries the work out and clears the mark.
    EXPECT_TRUE(bar.PendingRefresh);
    EXPECT_EQ(bar.DegreeLabelFormat, "dm") << "nothing is applied yet";
    TFakeBarChart chart;
    bar.AttachChart(&chart);
    EXPECT_FALSE(bar.PendingRefresh);
    EXPECT_EQ(bar.DegreeLabelFormat, "d") << "the refresh ran for the view 0..1000";
}

TEST(ScrollBarModelTest, DataRangeFiresTheAxisEventOnlyWhenSomethingChanged) {
    TFakeBarChart chart;
    TScrollBarModel bar;
    TBarEvents events;
    bar.AttachChart(&chart);
    events.Attach(bar);
    // The first data range moves the model into data mode and fires one axis event. NoChangeView
    // must be false afterwards, or later view changes would go unreported.
    bar.SetDataRange(false, 0, 1000, 1, 1000);
    EXPECT_TRUE(bar.DataMode);
    EXPECT_EQ(events.axis.size(), 1u);
    EXPECT_EQ(events.changeView, 0) << "a data range never fires OnChangeView";
    EXPECT_FALSE(bar.NoChangeView);

    events.Clear();
    bar.SetDataRange(false, 0, 1000, 1, 1000);
    EXPECT_TRUE(events.axis.empty()) << "unchanged: nothing fires";
    EXPECT_EQ(events.changeView, 0);

    // The axis event fires even when the axis stays where it was.
    bar.SetDataRange(false, 0, 2000, 1, 1000);
    // The longest length is still 1000, so the view stays 0..1000. What changed is its place
    // within the data: its end is now half of 2000 instead of the whole.
    ASSERT_EQ(events.axis.size(), 1u);
    EXPECT_EQ(events.changeView, 0);

    // Forced: applied again although nothing changed.
    events.Clear();
    // ForceApply works for one call only: it makes an identical range apply again and is cleared
    // by that call.
    bar.ForceApply = true;
    bar.SetDataRange(false, 0, 2000, 1, 1000);
    EXPECT_EQ(events.axis.size(), 1u);
    EXPECT_FALSE(bar.ForceApply);
}

TEST(ScrollBarModelTest, ALowerEndLeavingOrReachingZeroAlwaysReachesTheAxis) {
    // A logarithmic axis takes a range only while it is positive: the step from 0 to 1e-6
    // on a range of 5e4 is far below the tolerance of "unchanged", yet must reach the axis.
    TFakeBarChart chart;
    TScrollBarModel bar;
    bar.AttachChart(&chart);
    bar.SetDataRangeAuto(false, true, 0, 50000, 0);
    ASSERT_EQ(chart.min, 0);
    // Only the lower end changes, by a tiny amount against the range of 50000. This is the step a
    // comparison with a relative tolerance would take for no change.
    bar.SetDataRangeAuto(false, false, 1e-6, 50000, 0);
    // The comparison is exact on purpose: any ordinary tolerance would also accept the old 0.
    EXPECT_EQ(chart.min, 1e-6);
    EXPECT_NEAR(chart.max, 50000, 1e-3);
    bar.SetView(0, 50000);
    // The same step in the other direction, from 1e-6 back to 0, must get through as well.
    bar.SetDataRangeAuto(false, true, 0, 50000, 0);
    EXPECT_EQ(chart.min, 0);
}

TEST(ScrollBarModelTest, AxisEventCarriesNormalisedValues) {
    TDataBar d(0, 1000, 1, 1000);
    d.bar.SetView(250, 750);
    ASSERT_EQ(d.events.axis.size(), 1u);
    // The event gives the ends as fractions of the data, not as axis values: 250 of 1000 is 0.25
    // and 750 is 0.75.
    EXPECT_DOUBLE_EQ(d.events.axis[0].first, 0.25);
    EXPECT_DOUBLE_EQ(d.events.axis[0].second, 0.75);
    EXPECT_EQ(d.events.changeView, 1);
    // An unchanged axis fires no event, but the view change is still reported.
    d.events.Clear();
    // Refreshing without a change separates the two events: the axis event depends on the axis
    // moving, the view event does not.
    d.bar.RefreshView(false);
    EXPECT_TRUE(d.events.axis.empty());
    EXPECT_EQ(d.events.changeView, 1);
}

TEST(ScrollBarModelTest, DataRangeAutoChoosesTheShortestLength) {
    struct Case {
        double minLen, want;
    } cases[] = {{0, 0.001}, {-1, 0.001}, {kNaN, 10}, {0.5, 0.5}};
    for (const auto& c : cases) {
        TScrollBarModel bar;
        bar.SetDataRangeAuto(false, true, 0, 2.5, c.minLen);
        EXPECT_DOUBLE_EQ(bar.MinLen, c.want) << c.minLen;
        EXPECT_DOUBLE_EQ(bar.MaxLen, 2.5);
        EXPECT_DOUBLE_EQ(bar.ViewMin, 0);
        EXPECT_DOUBLE_EQ(bar.ViewMax, 2.5);
    }
}

TEST(ScrollBarModelTest, ExponentFollowsTheLargestValueInView) {
    struct Case {
        double viewMax;
        int exp;
        const char* title;
    } cases[] = {{0.02, -3, "t, мс"}, {2, 0, "t, с"}, {5000, 3, "t, Кс"}, {2e-5, -6, "t, мкс"}};
    for (const auto& c : cases) {
        // The shortest length of 1e-6 lies below each view used here, so no view is stretched and
        // no exponent shifted by it.
        TDataBar d(0, 10000, 1e-6, 10000);
        d.bar.SetAxisName("t");
        d.bar.SetAxisDimension("с");
        d.bar.SetView(0, c.viewMax);
        EXPECT_EQ(d.bar.AxisExp, c.exp) << c.viewMax;
        EXPECT_EQ(d.chart.title, c.title);
        EXPECT_EQ(d.bar.AxisTitleText(), c.title);
    }
}

TEST(ScrollBarModelTest, ExponentLimitsAreStoredAsMultiplesOfThree) {
    TScrollBarModel bar;
    // Limits are cut towards zero to a multiple of three: -13 becomes -12, and 14 becomes 12
    // although 15 is nearer.
    bar.SetAxisExpMin(-13);
    bar.SetAxisExpMax(14);
    EXPECT_EQ(bar.AxisExpMin(), -12);
    EXPECT_EQ(bar.AxisExpMax(), 12);
    // The limits bound the exponent.
    TDataBar d(0, 1e9, 1e-9, 1e9);
    d.bar.SetAxisExpMax(3);
    // 5e8 would call for an exponent of 6 and 2e-8 for -9; the limits hold them at 3 and -3.
    d.bar.SetView(0, 5e8);
    EXPECT_EQ(d.bar.AxisExp, 3);
    d.bar.SetAxisExpMin(-3);
    d.bar.SetView(0, 2e-8);
    EXPECT_EQ(d.bar.AxisExp, -3);
}

TEST(ScrollBarModelTest, ShowRangeReachesBeyondShortData) {
    TDataBar d(0, 5, 1, 10);
    d.bar.SetView(0, 8);
    // The counter is cleared so that it shows only what ShowRange does.
    d.chart.invalidates = 0;
    d.bar.ShowRange(1, 2);
    EXPECT_NEAR(d.bar.ViewMin, 1, 1e-12);
    EXPECT_NEAR(d.bar.ViewMax, 2, 1e-12);
    // ShowRange leaves the chart suspended, and RestoreRange is what releases it and brings the
    // old view back. Each ShowRange therefore needs its RestoreRange, or the chart stays
    // suspended.
    EXPECT_EQ(d.chart.suspended, 1);
    EXPECT_EQ(d.chart.invalidates, 0) << "the chart is not repainted while a range is shown";
    d.bar.RestoreRange();
    // The old view of 0..8 reaches past the data end at 5 and must come back in full, not cut to
    // the data.
    EXPECT_NEAR(d.bar.ViewMin, 0, 1e-12);
    EXPECT_NEAR(d.bar.ViewMax, 8, 1e-12);
    EXPECT_EQ(d.chart.suspended, 0);
    EXPECT_GE(d.chart.invalidates, 1);
}

TEST(ScrollBarModelTest, InitViewLenOnlyStoresAndForcesTheNextApply) {
    TScrollBarModel bar;
    TBarEvents events;
    events.Attach(bar);
    // The new end is stored at once, but no event fires until something applies the view.
    bar.InitViewLen(50);
    EXPECT_TRUE(bar.ForceApply);
    EXPECT_EQ(events.changeView, 0);
    EXPECT_DOUBLE_EQ(bar.ViewMax, 50);
    // Live parameters equal to the stored ones still apply once.
    bar.SetLiveParams(false, false, bar.PreTrigMin, bar.PreTrigMax, 0, 10, 1000, kNaN);
    EXPECT_EQ(events.changeView, 1);
    EXPECT_FALSE(bar.ForceApply);
    bar.SetLiveParams(false, false, bar.PreTrigMin, bar.PreTrigMax, 0, 10, 1000, kNaN);
    EXPECT_EQ(events.changeView, 1);
}

TEST(ScrollBarModelTest, ViewByNormalisedPositions) {
    TDataBar d(0, 1000, 10, 500);
    // Checked: the limits apply.
    d.bar.SetViewPos(true, 0.1, 0.8);
    EXPECT_NEAR(d.bar.ViewMin, 250, 1e-9);
    EXPECT_NEAR(d.bar.ViewMax, 750, 1e-9);
    // Unchecked: shown as given.
    d.bar.SetViewPos(false, 0.1, 0.8);
    EXPECT_NEAR(d.bar.ViewMin, 100, 1e-9);
    EXPECT_NEAR(d.bar.ViewMax, 900, 1e-9);
    EXPECT_NEAR(d.chart.max, 900, 1e-9);
}

TEST(ScrollBarModelTest, LiveLengthWithResetStartsAtItsLength) {
    TScrollBarModel bar;
    bar.SetDataRange(false, 0, 400, 1, 400);
    // With reset, the live length leaves data mode, starts the view at 0 and takes 50 both as the
    // view's length and as the longest one. It sets no step, so Step is NaN.
    bar.SetLiveLength(true, 1, 50);
    EXPECT_FALSE(bar.DataMode);
    EXPECT_DOUBLE_EQ(bar.ViewMin, 0);
    EXPECT_DOUBLE_EQ(bar.ViewMax, 50);
    EXPECT_DOUBLE_EQ(bar.MaxLen, 50);
    EXPECT_DOUBLE_EQ(bar.MinLen, 1);
    EXPECT_TRUE(std::isnan(bar.Step));
}

TEST(ScrollBarModelTest, LiveParamsWithResetLeaveDataMode) {
    TFakeBarChart chart;
    TScrollBarModel bar;
    bar.AttachChart(&chart);
    bar.SetDataRange(false, 0, 100, 1, 100);
    // An entry is put into the history by hand so that the reset below has something to clear.
    bar.ZoomHistory.push_back({1, 2});
    // Without reset the data limits stay.
    bar.SetLiveParams(false, false, 5, 500, 0, 10, 1000, kNaN);
    EXPECT_TRUE(bar.DataMode);
    // In data mode the live limits are only put aside: LiveMaxLen takes the 1000 while MaxLen
    // keeps the 100 of the data.
    EXPECT_DOUBLE_EQ(bar.MaxLen, 100);
    EXPECT_DOUBLE_EQ(bar.LiveMaxLen, 1000);
    // Switching the pre-trigger on in data mode repaints its marker.
    bar.SetLiveParams(true, false, 5, 500, 0, 10, 1000, kNaN);
    EXPECT_EQ(chart.toolRepaints, 1);
    // With reset the stored live limit comes into force: MaxLen becomes 1000, and the zoom
    // history, which belonged to the data view, is emptied.
    bar.SetLiveParams(false, true, 5, 500, 0, 10, 1000, kNaN);
    EXPECT_FALSE(bar.DataMode);
    EXPECT_DOUBLE_EQ(bar.MaxLen, 1000);
    EXPECT_TRUE(bar.ZoomHistory.empty());
}

TEST(ScrollBarModelTest, FixedRangeKeepsALiveViewInsideTheRange) {
    TScrollBarModel bar;
    // A fixed range bounds the view as data would, but the model stays in live mode.
    bar.SetFixedRange(true, 0, 200, kNaN);
    EXPECT_FALSE(bar.DataMode);
    EXPECT_TRUE(bar.FixedRange);
    EXPECT_DOUBLE_EQ(bar.MinLen, 0.1);  // 10^(round(log10 200) - 3)
    EXPECT_DOUBLE_EQ(bar.MaxLen, 200);
    // The view is 100 long and ends 50 past the range, so it is moved back to 100..200 with its
    // length kept.
    bar.SetView(150, 250);
    EXPECT_NEAR(bar.ViewMin, 100, 1e-9);
    EXPECT_NEAR(bar.ViewMax, 200, 1e-9);
}

TEST(ScrollBarModelTest, ChosenLengthIsDeferredOrApplied) {
    TScrollBarModel bar;
    TBarEvents events;
    events.Attach(bar);
    bar.SetLiveParams(false, false, 0, 0, 0, 1, 1000, kNaN);
    bar.SetAxisLenNextEnable(true);
    // The next length is enabled and the choice is deferred: ChooseAxisLen then only stores the
    // length for later.
    bar.DeferAxisLen = true;
    events.Clear();
    bar.ChooseAxisLen(200);
    EXPECT_DOUBLE_EQ(bar.ViewLen, 1000) << "deferred: the view keeps its length";
    EXPECT_DOUBLE_EQ(bar.AxisLenNext, 200);
    // The event fires although the length of the view is unchanged, so listeners hear of the
    // choice too.
    EXPECT_EQ(events.changeView, 1);
    EXPECT_NE(bar.ZoomHint().find("следующий 200"), std::string::npos) << bar.ZoomHint();
    // The index is checked before it is cast, because a negative one would turn into a huge
    // position in the list.
    ASSERT_GE(bar.ZoomNextIndex, 0);
    EXPECT_DOUBLE_EQ(bar.ZoomLens[static_cast<std::size_t>(bar.ZoomNextIndex)], 200);

    bar.DeferAxisLen = false;
    bar.ChooseAxisLen(500);
    EXPECT_DOUBLE_EQ(bar.ViewLen, 500);
    EXPECT_TRUE(std::isnan(bar.AxisLenNext)) << "a live view uses the next length up";
}

TEST(ScrollBarModelTest, ChartDirtyTellsWhetherTheChartWasInvalidated) {
    TDataBar d(0, 1000, 1, 1000);
    d.bar.SetView(0, 500);
    EXPECT_TRUE(d.bar.ChartDirty);
    // The count is kept for comparison, since the number of repaints a view change takes is not
    // fixed here, only that there is at least one.
    const int before = d.chart.invalidates;
    EXPECT_GE(before, 1);
    d.bar.RefreshView(false);
    EXPECT_FALSE(d.bar.ChartDirty) << "nothing changed";
    EXPECT_EQ(d.chart.invalidates, before);
    // RefreshView(true) repaints even an unchanged view, and exactly once.
    d.bar.RefreshView(true);
    EXPECT_EQ(d.chart.invalidates, before + 1);
    // This flag outranks both reasons to repaint: neither a new view nor a forced refresh may
    // raise the count.
    d.bar.NoChartInvalidate = true;
    d.bar.SetView(0, 200);
    d.bar.RefreshView(true);
    EXPECT_EQ(d.chart.invalidates, before + 1);
}

TEST(ScrollBarModelTest, AttachingAChartHandsItTheViewAndTheGrid) {
    TScrollBarModel bar;
    bar.SetDataRange(false, 0, 100, 1, 100);
    bar.SetView(10, 60);
    // Everything is set before there is a chart, so the values can reach it only through
    // AttachChart. The automatic step has to be off, or the 7 would not be used.
    bar.SetGridIncAuto(false);
    bar.SetGridInc(7);
    bar.SetMGridInc(4);
    bar.SetGridStatic(true);
    TFakeBarChart chart;
    // The major grid is hidden in advance to show that the minor grid depends on it.
    chart.gridVisible = false;
    bar.AttachChart(&chart);
    EXPECT_DOUBLE_EQ(chart.min, 10);
    EXPECT_DOUBLE_EQ(chart.max, 60);
    EXPECT_DOUBLE_EQ(chart.increment, 7);
    EXPECT_EQ(chart.minorTickCount, 4);
    EXPECT_TRUE(chart.gridStatic);
    EXPECT_FALSE(chart.minorGridVisible) << "the minor grid needs the major grid";
    bar.SetGridIncAuto(true);
    // Back in automatic mode the fixed 7 gives way to the step computed for the view. The view is
    // 50 long and the step 2.5, a twentieth of it.
    EXPECT_DOUBLE_EQ(chart.increment, bar.GridStep);
    EXPECT_DOUBLE_EQ(bar.GridStep, 2.5);
}

}  // namespace
}  // namespace vx
