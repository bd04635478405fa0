// The marker readouts' arithmetic: the interval and its frequency or speed, the time-base
// table, the view that brings two marker times into sight and the crank-angle menu.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oscilloscope/panel/OscMarkers.h"

namespace vx {
namespace {

// Band 1 gives a speed, angle / 6 / T: 720° in 0.1 s is two turns, or 1200 per minute. Band 0
// gives the frequency 1 / T. Values outside the limits become a dash: 0.005 s would be 24000 and 7
// s for 360° about 8.6, while exactly 10 is still shown.
TEST(OscMarkers, EquivalentReadouts) {
    struct Case {
        const char* Name;
        double T;
        std::uint8_t Band;
        int Angle;
        const char* Text;
    };
    const Case cases[] = {
        {"720 degrees over 0.1 s", 0.1, 1, 720, "1200 об/мин"},
        {"negative interval counts by its size", -0.1, 1, 720, "1200 об/мин"},
        {"above 10000", 0.005, 1, 720, "-"},
        {"below 10", 7, 1, 360, "-"},
        {"just 10", 6, 1, 360, "10 об/мин"},
        {"no crank angle", 0.1, 1, 0, "-"},
        {"equal times, speed", 0, 1, 720, "-"},
        {"frequency at 10 s", 10, 0, 720, "0,1 Гц"},
        {"frequency past 10 s", 10.001, 0, 720, "-"},
        {"frequency at 0.1 s", 0.1, 0, 720, "10 Гц"},
        {"equal times, frequency", 0, 0, 720, "-"},
        {"no interval", std::numeric_limits<double>::quiet_NaN(), 0, 720, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The unit passed in is used for the frequency only; the speed rows carry their own unit
        // although they get the same argument.
        EXPECT_EQ(EquivalentText(c.T, c.Band, c.Angle, "Гц"), c.Text);
    }
}

// Equal times are a valid interval of zero here, whereas EquivalentText answers them with a dash
// because nothing can be divided by it.
TEST(OscMarkers, IntervalOfEqualTimesIsZeroWithTheUnit) {
    EXPECT_EQ(IntervalText(0, "с"), "0 с");
    EXPECT_EQ(IntervalText(0.002, "с"), "2 мс");
}

// Indexes run from 0 to 20. Values off either end, infinity included, take the nearest end, and
// NaN, zero and negative values give 0, so the result can be used as an index without a further
// check.
TEST(OscMarkers, TimeBaseNearestEntry) {
    struct Case {
        double X;
        int Index;
    };
    const Case cases[] = {{1.5, 10},
                          {1e6, 20},
                          {0, 0},
                          {-5, 0},
                          {0.0007, 0},
                          {0.00075, 0},
                          {2000, 20},
                          {150, 16},
                          {std::numeric_limits<double>::infinity(), 20},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.X);
        EXPECT_EQ(FindTimeBaseIndex(c.X), c.Index);
    }
}

// Checks when the plan acts at all, and then which view it chooses: zoomed onto both markers, or
// the old length centred on the first.
TEST(OscMarkers, ViewForTwoMarkers) {
    struct Case {
        const char* Name;
        TMarkersShowInput In;
        bool Act;
        std::uint8_t Flags;
        double Min, Max;
    };
    // The common input is recorded data, a current view of 0.4 and a longest view of 2; the cases
    // differ in times, flags, option and held key.
    const auto in = [](double t1, double t2, std::uint8_t flags, bool zoom, bool held = false) {
        TMarkersShowInput i;
        i.DataMode = true;
        i.T1 = t1;
        i.T2 = t2;
        i.Flags = flags;
        i.ZoomOption = zoom;
        i.CtrlOrShift = held;
        i.MaxViewLen = 2;
        i.ViewLen = 0.4;
        return i;
    };
    // This input and the next equal the zoom case but for one field, so that field alone must
    // cause the refusal.
    TMarkersShowInput running = in(1, 1.5, 1, true);
    running.Running = true;
    TMarkersShowInput live = in(1, 1.5, 1, true);
    live.DataMode = false;
    // A span of 0.5 gets margins of 0.05. A span of 1.9 would need 2.28 with full margins, so it
    // is held at 2 and runs from -0.05 to 1.95. A span of 3 cannot fit, so the view stays 0.4
    // long, centred on 0; it may start before zero.
    const Case cases[] = {
        {"zoom onto both", in(1.0, 1.5, 1, true), true, 1, 0.95, 1.55},
        {"option off: centred on the first", in(1.0, 1.5, 1, false), true, 1, 0.8, 1.2},
        {"Shift held counts as no flags", in(1.0, 1.5, 1, true, true), true, 0, 0.8, 1.2},
        {"wider than the longest view", in(0, 3, 1, true), true, 1, -0.2, 0.2},
        {"at most the longest view", in(0, 1.9, 1, true), true, 1, -0.05, 1.95},
        {"during a registration", running, false, 0, 0, 0},
        {"live view", live, false, 0, 0, 0},
        {"no time", in(std::nan(""), 1, 1, true), false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMarkersShowPlan p = PlanMarkersAndShow(c.In);
        EXPECT_EQ(p.Act, c.Act);
        // A refused plan has no meaningful view or flags, so the zeros in those rows are never
        // compared.
        if (!p.Act) continue;
        EXPECT_EQ(p.Flags, c.Flags);
        EXPECT_NEAR(p.ViewMin, c.Min, 1e-12);
        EXPECT_NEAR(p.ViewMax, c.Max, 1e-12);
    }
}

TEST(OscMarkers, CrankAngleMenuChecks) {
    // full, half, 2, 3, 4, 6, 8 cylinders
    EXPECT_TRUE(RpmAngleItemChecked(1, 360));
    EXPECT_FALSE(RpmAngleItemChecked(2, 360)) << "the 2-cylinder item is never checked";
    // 720 checks only the first item and 90 only the last; 100 belongs to no item and leaves the
    // whole menu unchecked.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RpmAngleItemChecked(i, 720), i == 0);
        EXPECT_EQ(RpmAngleItemChecked(i, 90), i == 6);
        EXPECT_FALSE(RpmAngleItemChecked(i, 100));
    }
    // With false the 100 is ignored and the result equals the last argument. With true the
    // measured angle counts, cut to a whole number (180.7 gives 180) and capped at 720.
    EXPECT_EQ(RpmAngleShown(false, 100, 3, 720, 240), 240);
    EXPECT_EQ(RpmAngleShown(true, 180.7, 3, 720, 240), 180);
    EXPECT_EQ(RpmAngleShown(true, 900, 3, 720, 240), 720);
}

// The first argument picks selection or marker wording, the second speed or frequency. The angle
// appears only in the speed hint, and the angle menu is offered only with the speed.
TEST(OscMarkers, TextsOfTheTwoModes) {
    const TMarkerTexts sel = MarkerTexts(true, 1, 720);
    EXPECT_EQ(sel.GroupCaption, " Выделенный участок ");
    EXPECT_EQ(sel.FrecCaption, "RPM=");
    EXPECT_TRUE(sel.RpmMenu);
    EXPECT_EQ(sel.FrecHint,
              "Эквивалентное значение частоты вращение КВ соответствующие длительности "
              "выделенного участка для 720°");
    EXPECT_EQ(sel.BoxBackground, 0x00FFF0F0u);
    const TMarkerTexts mk = MarkerTexts(false, 0, 720);
    EXPECT_EQ(mk.GroupCaption, " Положение маркеров ");
    EXPECT_EQ(mk.M2Hint, "Значение времени под маркером 2");
    EXPECT_EQ(mk.FrecCaption, "F=");
    EXPECT_FALSE(mk.RpmMenu);
    EXPECT_EQ(mk.FrecHint, "Эквивалентное значение частоты между маркерами");
    EXPECT_EQ(mk.BoxBackground, clInfoBk);
    EXPECT_EQ(BoxMenuItemTexts(true).Picture, 136);
    EXPECT_EQ(BoxMenuItemTexts(false).Caption, "Положение маркеров");
}

}  // namespace
}  // namespace vx
