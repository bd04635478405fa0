// The cylinder-pressure window's models without a screen: the angle arithmetic, the axis
// fits, one cycle's curves, the event labels' corners, the hints, the button pairs and
// the options of section "Cpx" with the unit that keeps them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analyses/cylinder/pressure/CpxSettings.h"
#include "analyses/cylinder/pressure/CpxUnit.h"
#include "analyses/cylinder/pressure/CpxView.h"
#include "app/Broadcast.h"
#include "app/MainConfig.h"
#include "platform/IniFile.h"
#include "tests/platform/TempDir.h"
#include "toolkit/GuiHelpers.h"

namespace vx {
namespace {

// FoldAngle gives the distance to the nearest multiple of 360, so results run from 0 to 180 and
// the sign is lost: -200 lies 160 from -360, and 200 lies 160 from 360.
TEST(PressureView, FoldAngle) {
    const struct {
        double In, Out;
    } cases[] = {{-200, 160}, {-90, 90}, {45, 45},   {200, 160},
                 {-360, 0},   {0, 0},    {179, 179}, {180, 180}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(FoldAngle(c.In), c.Out) << c.In;
}

TEST(PressureView, StrokeColourByAngleModulo720) {
    // Each stroke owns 180 degrees including its lower bound, so the colour changes at 180 and not
    // at 181. Negative angles wrap upwards before the band is chosen: -1 counts as 719 and -181 as
    // 539. Colours are TColor values with red in the low byte, so 0x0000FF is red.
    const struct {
        double Angle;
        TColor Colour;
    } cases[] = {{0, 0x008080},   {179, 0x008080}, {180, 0x0000FF},  {359, 0x0000FF},
                 {360, 0x008000}, {539, 0x008000}, {540, 0xFF0000},  {719, 0xFF0000},
                 {720, 0x008080}, {-1, 0xFF0000},  {-180, 0xFF0000}, {-181, 0x008000}};
    for (const auto& c : cases) EXPECT_EQ(StrokeColor(c.Angle), c.Colour) << c.Angle;
}

// Three cycles 1000 and 1100 samples apart, 1 ms per sample, from 5 s on.
TCpxResults ThreeCycles() {
    // The two intervals differ on purpose: a result computed with the wrong neighbour's interval
    // lands on another time. CycleCount is a field of its own and has to be set along with Cycles.
    TCpxResults r;
    for (std::int64_t p : {1000, 2000, 3100}) {
        TCpxCycle c;
        c.Position = p;
        r.Cycles.push_back(c);
    }
    r.CycleCount = 3;
    r.SamplePeriod = 0.001;
    r.StartTime = 5;
    return r;
}

TEST(PressureView, CycleAngleToTime) {
    const TCpxResults r = ThreeCycles();
    // The rule is StartTime + (x / 720 × interval + Position) × SamplePeriod. For cycle 0 at 360:
    // half of 1000 is 500, plus the pulse at 1000 gives sample 1500, so 6.5 s. At 900 one whole
    // cycle is used up first; the remaining 180 degrees are a quarter of the next interval, 275
    // samples past the pulse at 2000, so 7.275 s.
    const struct {
        const char* Name;
        int K;
        double X, Time;
    } cases[] = {
        {"x >= 0 takes the interval to the next pulse", 0, 360, 5 + (500 + 1000) * 0.001},
        {"past 720 moves to the next cycle", 0, 900, 5 + (0.25 * 1100 + 2000) * 0.001},
        {"the last cycle keeps its angle, previous interval", 2, 900,
         5 + (1.25 * 1100 + 3100) * 0.001},
        {"x < 0 takes the previous interval", 2, -360, 5 + (-0.5 * 1100 + 3100) * 0.001},
        {"x < 0 on cycle 0 takes the next one", 0, -360, 5 + (-0.5 * 1000 + 1000) * 0.001},
        {"the middle cycle, x < 0", 1, -720, 5 + (-1000 + 2000) * 0.001},
    };
    for (const auto& c : cases) EXPECT_NEAR(CycleAngleToTime(r, c.K, c.X), c.Time, 1e-12) << c.Name;
    // Index 3 equals CycleCount and is the first one past the end. A bad index answers NaN, which
    // a caller has to test for before using the time.
    for (int k : {-1, 3, 100}) EXPECT_TRUE(std::isnan(CycleAngleToTime(r, k, 10))) << k;
    TCpxResults one = ThreeCycles();
    // Both the vector and the count are cut. With a single pulse there is neither a next nor a
    // previous interval to scale the angle by, so even a valid index gives NaN.
    one.Cycles.resize(1);
    one.CycleCount = 1;
    EXPECT_TRUE(std::isnan(CycleAngleToTime(one, 0, 10))) << "one cycle has no length";
}

TEST(PressureView, FitAxisAround) {
    // Spans of 1.05 and 1.1 times the data stay.
    EXPECT_FALSE(FitAxisAround(0, 105, 0, 0, 100));
    // The arguments are the axis' minimum and maximum, the centre, then the data's minimum and
    // maximum. An empty result means the axis is kept. Here the span is 110 over data of 100,
    // exactly 1.1, so the upper limit still counts as fitting; this tolerance stops an axis from
    // being refitted at every small change.
    EXPECT_FALSE(FitAxisAround(-5, 105, 50, 0, 100));
    // Otherwise h = span / 2 x 1.1 around the centre, and the shift puts the data's top a
    // tenth of h under the axis' top.
    const auto f = FitAxisAround(0, 200, 0, 0, 100);
    // The assertion must end the test on an empty result, since the lines below dereference it.
    ASSERT_TRUE(f);
    // The data spans 100, so h = 50 × 1.1 = 55 on either side of the centre 0. The range alone
    // would cut the data off at 55; the shift makes up for that.
    EXPECT_DOUBLE_EQ(f->Min, -55);
    EXPECT_DOUBLE_EQ(f->Max, 55);
    EXPECT_DOUBLE_EQ(f->Shift, (5.5 + 100 - 55) / 110 + 0.5);
    // A shift of 0.5 is neutral, and the difference from it is a fraction of the span. Here it is
    // 50.5 / 110, so the axis moves up by 50.5 and shows -4.5 to 105.5.
    const double off = (f->Shift - 0.5) * (f->Max - f->Min);
    EXPECT_NEAR(f->Max + off, 100 + 5.5, 1e-9);
    // The centre need not lie inside the data: 20..30 gives h = 5.5 around 10, a range of 4.5 to
    // 15.5 before the shift.
    const auto g = FitAxisAround(0, 100, 10, 20, 30);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->Min, 10 - 5.5);
    // Nothing to fit: an empty, zero-width or unknown range leaves the axis.
    EXPECT_FALSE(FitAxisAround(0, 100, 0, 5, 5));
    // A reversed range counts as empty, and so do the infinite bounds below. A NaN centre is
    // refused as well, before it could reach the axis.
    EXPECT_FALSE(FitAxisAround(0, 100, 0, 6, 5));
    EXPECT_FALSE(FitAxisAround(0, 100, 0, -INFINITY, INFINITY));
    EXPECT_FALSE(FitAxisAround(0, 100, NAN, 0, 5));
}

TEST(PressureView, PolarRadiusIncrements) {
    // Increments come from the steps 10, 5, 2, 1, 0.5 and 0.2. A span of 75 still takes 5 while 80
    // takes 10. A span of 0 gives the smallest step, never zero, so an axis has a usable increment
    // before there is data.
    const struct {
        double Span, Increment;
    } cases[] = {{80, 10}, {40, 5}, {20, 2}, {10, 1}, {5, 0.5}, {3, 0.2}, {75, 5}, {0, 0.2}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PolarRadiusIncrement(c.Span), c.Increment) << c.Span;
}

TEST(PressureView, SeriesValueAt) {
    const std::vector<double> up = {0, 10, 20}, ys = {1, 3, 7};
    EXPECT_DOUBLE_EQ(SeriesValueAt(up, ys, 10), 3);
    // Between two points the value is interpolated linearly: 15 is halfway from 10 to 20, so y is
    // halfway from 3 to 7.
    EXPECT_DOUBLE_EQ(SeriesValueAt(up, ys, 15), 5);
    const std::vector<double> down = {20, 10, 0};
    EXPECT_DOUBLE_EQ(SeriesValueAt(down, ys, 5), 5) << "x may run downwards";
    // Nothing is extrapolated: an x beyond the last point gives NaN, just as an empty series does.
    EXPECT_TRUE(std::isnan(SeriesValueAt(up, ys, 21)));
    EXPECT_TRUE(std::isnan(SeriesValueAt({}, {}, 0)));
}

// A grid of cycles 720 degrees apart, the pressure a bump at each TDC; it ends 600 degrees
// after the last cycle's pulse.
TCpxResults GridOfCycles(int count) {
    TCpxResults r;
    // The grid holds one value per degree, with cycle 0's pulse at index 450. Three cycles give
    // 450 + 1440 + 600 = 2490 values; the last index, 2489, is 599 degrees after the last pulse at
    // 1890.
    const int len = 450 + 720 * (count - 1) + 600;
    r.Grid.resize(static_cast<std::size_t>(len));
    for (int i = 0; i < len; ++i) {
        // Adding ten whole cycles keeps the argument of fmod positive, because fmod keeps the sign
        // of its dividend. Index 0 becomes 6750, which leaves 270.
        const double a = std::fmod(i - 450 + 7200.0, 720.0);
        // The distance to the nearer pulse, before or after, makes the bump symmetrical: 700
        // degrees counts as 20.
        const double d = std::min(a, 720 - a);
        r.Grid[static_cast<std::size_t>(i)] =
            d < 90 ? 20 * std::cos(d * 3.14159265358979 / 180) : 0;
    }
    for (int k = 0; k < count; ++k) {
        TCpxCycle c;
        c.Angle = 720.0 * k;
        c.Rpm = 1000;
        c.Position = 1000 * k;
        r.Cycles.push_back(c);
    }
    r.CycleCount = count;
    r.Compression = 10;
    return r;
}

TEST(PressureView, OneCycleDrawsAsFarAsTheGridReaches) {
    TCpxResults r = GridOfCycles(3);
    TCpxCycleView v;
    // The view is filled through the last argument, and the return value tells whether the cycle
    // exists.
    ASSERT_TRUE(BuildCycleView(r, 0, clWhite, v));
    // Cycle 0's pulse sits at grid index 450: from -450 to 809 every degree.
    EXPECT_EQ(v.Pressure.Count(), 1260u);
    EXPECT_DOUBLE_EQ(v.Pressure.X.front(), -450);
    EXPECT_DOUBLE_EQ(v.Pressure.X.back(), 809);
    EXPECT_EQ(v.Gas.Count(), 720u);
    EXPECT_DOUBLE_EQ(v.Polar.X.front(), 360);
    EXPECT_DOUBLE_EQ(v.Stats.PressureMax455, 20);
    ASSERT_TRUE(BuildCycleView(r, 2, clWhite, v));
    // The last cycle's pulse at 450 + 1440: the grid ends 599 degrees after it.
    EXPECT_DOUBLE_EQ(v.Pressure.X.back(), 599);
    EXPECT_DOUBLE_EQ(v.Pressure.X.front(), -450);
    // Outside the cycles nothing changes.
    TCpxCycleView kept = v;
    // The first invalid index and a negative one both return false and must leave the view alone.
    // The copy above is what the pressure curve is compared with.
    EXPECT_FALSE(BuildCycleView(r, 3, clWhite, v));
    EXPECT_FALSE(BuildCycleView(r, -1, clWhite, v));
    EXPECT_EQ(v.Pressure.X, kept.Pressure.X);
}

TEST(PressureView, ARebuiltTopIsFadedOnlyInItsRange) {
    TCpxResults r = GridOfCycles(3);
    // Cycle 1's top was rebuilt over grid indices 1160..1180 (angles -10..10 of cycle 1).
    TCpxCycle& c = r.Cycles[1];
    c.Rebuilt = 1;
    // The rebuilt range is stored in grid indices, not in angles, so the 450 degrees of lead-in
    // have to be added.
    c.RebuildStart = 450 + 720 - 10;
    c.RebuildEnd = 450 + 720 + 10;
    // A view runs to 809 degrees, past the next cycle's pulse at 720, so one rebuilt top shows up
    // in two views and has to be faded in both.
    for (int k : {0, 1}) {
        SCOPED_TRACE(k);
        TCpxCycleView v;
        ASSERT_TRUE(BuildCycleView(r, k, clWhite, v));
        // The flag speaks of the shown cycle only: cycle 0's view has faded points and still
        // reports false.
        EXPECT_EQ(v.Rebuilt, k == 1);
        // Cycle 0 shows cycle 1's top at 720 (the next cycle's rebuilt range).
        const double top = k == 1 ? 0 : 720;
        for (std::size_t i = 0; i < v.Pressure.Count(); ++i) {
            const double x = v.Pressure.X[i];
            // Both ends of the range belong to it, so 21 points are faded. Every other point must
            // keep its plain stroke colour, which catches a range shifted by one.
            const bool inside = x >= top - 10 && x <= top + 10;
            const TColor plain = StrokeColor(x);
            EXPECT_EQ(v.Pressure.Colour[i], inside ? BlendColors(plain, clWhite, 50) : plain) << x;
        }
    }
}

TEST(PressureView, CurrentAndAverageRanges) {
    TCpxAverageStats a, b;
    // All values of one set differ, so each expectation shows which field was read. The last
    // argument picks the 815 fields instead of the 455 ones. With two sets the result is their
    // union, here -1 to 40; a null set is skipped, and two nulls leave the range invalid.
    a.PressureMin455 = -1;
    a.PressureMax455 = 30;
    a.PressureMin815 = -2;
    a.PressureMax815 = 31;
    b.PressureMin455 = 0;
    b.PressureMax455 = 40;
    b.PressureMin815 = 0;
    b.PressureMax815 = 41;
    EXPECT_EQ(PressureRange(&a, nullptr, false).Max, 30);
    EXPECT_EQ(PressureRange(&a, nullptr, true).Min, -2);
    EXPECT_EQ(PressureRange(&a, &b, false).Max, 40);
    EXPECT_EQ(PressureRange(&a, &b, false).Min, -1);
    EXPECT_FALSE(PressureRange(nullptr, nullptr, false).Valid());
}

TEST(PressureView, EventLabelCorners) {
    const TCpxRect area{0, 0, 400, 300};
    // Room on every side: the label takes the asked corner.
    const auto br = PlaceEventLabel(100, 100, 60, 14, TCpxCorner::BelowRight, area);
    ASSERT_TRUE(br);
    // The label keeps 4 pixels away from the point in both directions, hence 104 here and 96 on
    // the opposite corner.
    EXPECT_EQ(br->Left, 104);
    EXPECT_EQ(br->Top, 104);
    const auto al = PlaceEventLabel(100, 100, 60, 14, TCpxCorner::AboveLeft, area);
    ASSERT_TRUE(al);
    EXPECT_EQ(al->Right, 96);
    EXPECT_EQ(al->Bottom, 96);
    // Near the right edge a label on the right flips to the left of the square.
    const auto flipped = PlaceEventLabel(380, 100, 60, 14, TCpxCorner::BelowRight, area);
    ASSERT_TRUE(flipped);
    // On the right the label would end at 380 + 4 + 60 = 444, past the area's 400, so its right
    // edge goes to 380 - 4. The vertical side is decided separately and stays below.
    EXPECT_EQ(flipped->Right, 376);
    EXPECT_EQ(flipped->Top, 104);
    // Near the top a label above moves below, near the left one on the left moves right.
    const auto down = PlaceEventLabel(30, 10, 60, 14, TCpxCorner::AboveLeft, area);
    ASSERT_TRUE(down);
    // Above, the label would start at 10 - 4 - 14 = -8, and on the left at 30 - 4 - 60 = -34. Both
    // sides flip at once.
    EXPECT_EQ(down->Top, 14);
    EXPECT_EQ(down->Left, 34);
    // A square touching the edge is not drawn.
    EXPECT_FALSE(PlaceEventLabel(396, 100, 60, 14, TCpxCorner::BelowLeft, area));
    // A point 4 pixels from an edge already counts as touching it: 4 - 4 = 0 here, and 396 + 4 =
    // 400 in the case before.
    EXPECT_FALSE(PlaceEventLabel(100, 4, 60, 14, TCpxCorner::BelowLeft, area));
    // The texts show the distance from a stroke boundary, not the angle itself: 232 is 52 past
    // 180, and 580 is 40 past 540.
    EXPECT_EQ(ExhaustOpensText(232), "Откр. вып: 52°");
    EXPECT_EQ(IntakeClosesText(580), "Закр. вп: 40°");
}

TEST(PressureView, MarkerAnglesForTheOscilloscope) {
    const double deg = 3.14159265358979323846 / 180;
    // The click angle comes in radians, and the flag chooses the revolution. Without it the result
    // lies around 0, so 200 becomes -160; with it, around 360, so 30 becomes 390 and 200 stays.
    // SyncToPressureAngle makes the same choice in degrees.
    EXPECT_NEAR(PhaseClickAngle(30 * deg, true), 390, 1e-9);
    EXPECT_NEAR(PhaseClickAngle(30 * deg, false), 30, 1e-9);
    EXPECT_NEAR(PhaseClickAngle(200 * deg, false), -160, 1e-9);
    EXPECT_NEAR(PhaseClickAngle(200 * deg, true), 200, 1e-9);
    EXPECT_DOUBLE_EQ(SyncToPressureAngle(200, false), -160);
    EXPECT_DOUBLE_EQ(SyncToPressureAngle(30, true), 390);
    // ReduceTo180 drops the direction, as FoldAngle does, while ReduceTo360 keeps it and only
    // wraps: -90 gives 90 from the first and 270 from the second.
    EXPECT_DOUBLE_EQ(ReduceTo180(-90), 90);
    EXPECT_DOUBLE_EQ(ReduceTo180(350), 10);
    EXPECT_DOUBLE_EQ(ReduceTo360(-90), 270);
    EXPECT_DOUBLE_EQ(ReduceTo360(390), 30);
    // The M read-out's columns: the point of each stroke under a marker at folded 30.
    const TCpxStroke strokes[4] = {TCpxStroke::Intake, TCpxStroke::Compression, TCpxStroke::Power,
                                   TCpxStroke::Exhaust};
    // The markers stay off 0 and 180, where two strokes meet and the column would be ambiguous.
    for (double m : {1.0, 30.0, 179.0})
        for (int i = 0; i < 4; ++i) {
            // GasColumnAngle returns the angle with its sign reversed, so it is negated before it
            // is folded back to the marker and matched to its stroke.
            const double angle = -GasColumnAngle(m, i);
            EXPECT_DOUBLE_EQ(FoldAngle(angle), m) << m << " " << i;
            EXPECT_EQ(CpxStrokeOf(angle), strokes[i]) << m << " " << i;
        }
    const auto r = PressureReadout(1.5, 4, "Бар");
    EXPECT_NE(r[0].find("Бар"), std::string::npos) << r[0];
    // The third row holds the difference of the two pressures, 4 - 1.5, written with a decimal
    // comma.
    EXPECT_NE(r[2].find("2,5"), std::string::npos) << r[2];
}

TEST(PressureView, LoadMapHintsAndColours) {
    // Value and speed are rounded to whole numbers, load class 3 reads as 30%, and the zero-based
    // cycle 6 becomes frame 7.
    EXPECT_EQ(LoadMapHint(TCpxMapKind::Intake, 41.6, 812.4, 3, 6),
              "Впуск: 42 ед\r\nОбороты: 812 об/мин\r\nНагрузка: 30%\r\nКадр: 7");
    EXPECT_EQ(
        LoadMapHint(TCpxMapKind::Exhaust, 12, 3000, 10, 0).rfind("Сопротивление: 12 ед\r\n", 0),
        0u);
    // rfind with position 0 can match only at the start, so it tests the prefix and leaves the
    // remaining lines open.
    EXPECT_EQ(LoadMapHint(TCpxMapKind::SparkAdvance, 15.2, 900, 0, 1).rfind("УОЗ: 15°\r\n", 0), 0u);
    std::array<bool, 11> ticked{};
    ticked.fill(true);
    ticked[4] = false;
    EXPECT_EQ(LoadPointColour(3, ticked), kCpxClassColours[3]);
    EXPECT_EQ(LoadPointColour(4, ticked), clNone);
    // Class 11 is one past the last box. It gets clNone like an unticked class instead of reading
    // beyond the arrays.
    EXPECT_EQ(LoadPointColour(11, ticked), clNone);
}

TEST(PressureView, PanelsShareTheWidth) {
    // Each edge is rounded from the full width, i × width / n, rather than adding up a rounded
    // panel width. Panel 5 of 11 runs from 45.45 to 54.55, so 45 to 55; neighbours share an edge
    // and the last one ends exactly at the full width.
    EXPECT_EQ(PanelShare(0, 11, 100), (std::pair<int, int>{0, 9}));
    EXPECT_EQ(PanelShare(5, 11, 100), (std::pair<int, int>{45, 55}));
    EXPECT_EQ(PanelShare(10, 11, 100), (std::pair<int, int>{91, 100}));
    EXPECT_EQ(PanelShare(3, 4, 402), (std::pair<int, int>{302, 402}));
}

TEST(PressureView, OneButtonOfAPairStaysDown) {
    // Cur names the clicked button, true for the current curve and false for the average; Down is
    // the state the click would give it.
    const struct {
        TCpxPair Before;
        bool Cur, Down;
        TCpxPair After;
    } cases[] = {
        {{true, false}, true, false, {true, false}},  // the last one up: down again
        {{false, true}, false, false, {false, true}},
        {{true, false}, false, true, {true, true}},
        {{true, true}, true, false, {false, true}},
    };
    for (const auto& c : cases) {
        const TCpxPair p = ClickPair(c.Before, c.Cur, c.Down);
        EXPECT_EQ(p.Cur, c.After.Cur);
        EXPECT_EQ(p.Avr, c.After.Avr);
    }
    // The current curve needs all nine control bits. With the average alone only the low three
    // remain, since there are no frames to step through.
    EXPECT_EQ(BarControlsFor({true, true}), 511u);
    EXPECT_EQ(BarControlsFor({false, true}), 7u);
}

// ---- Options ----

TEST(PressureOptions, GoldenSection) {
    IniFile ini;
    TCpxOptions o;
    // The list is filled in by hand so that its text is part of the golden section below.
    o.ExtenderList = DefaultExtenderList();
    WriteCpxOptions(ini, o);
    const std::vector<std::string> golden = {
        "SaveResult=",
        "btView1=1",
        "btView2=0",
        "btPsCur=1",
        "btPsAvr=0",
        "btMaCur=0",
        "btMaAvr=1",
        "btPhCur=0",
        "btPhAvr=1",
        "btCyclePanel=1",
        "btLoadPanel=1",
        "cbCylinderOrder=1-3-4-2",
        "cbExtender=",
        "cbExtenderList=Нет#13#1060x4 Сталь#13#1080x4 Сталь#13#10140x4 Сталь#13#10120x5 "
        "Алюминий#13#10300x3 Резина#13#10",
        "seVe=1600",
        "cbChPs=4",
        "cbChCp=0",
        "cbChTr=0",
    };
    // The whole section is compared, so a new, renamed or moved key fails here. The list takes a
    // single line because its items are joined by the literal characters #13#10, not by real line
    // breaks.
    EXPECT_EQ(ini.ReadSectionValues("Cpx"), golden);
    TCpxOptions back;
    // The last argument marks the first load; with false the extender list would not be read from
    // the file.
    ReadCpxOptions(ini, back, true);
    EXPECT_EQ(back, o);
}

TEST(PressureOptions, StoredListsAndDamagedValues) {
    // Each case stores a single key and leaves the others at their defaults. Numbers out of range
    // end up at the default rather than at the nearest limit: 100000 gives 1600. Texts and lists
    // that are too long are cut instead.
    const struct {
        const char* Name;
        const char* Key;
        std::string Value;
        std::function<void(const TCpxOptions&)> Check;
    } cases[] = {
        {"two items", "cbExtenderList", "Нет#13#1060x4 Сталь",
         [](const TCpxOptions& o) {
             EXPECT_EQ(o.ExtenderList, (std::vector<std::string>{"Нет", "60x4 Сталь"}));
         }},
        {"an empty list is the designed one", "cbExtenderList", "",
         [](const TCpxOptions& o) { EXPECT_EQ(o.ExtenderList, DefaultExtenderList()); }},
        {"thousands of items are cut", "cbExtenderList",
         [] {
             std::string s;
             // The separator follows every item, the last one too.
             for (int i = 0; i < 5000; ++i) s += std::to_string(i) + "x4#13#10";
             return s;
         }(),
         [](const TCpxOptions& o) { EXPECT_EQ(o.ExtenderList.size(), kCpxExtenderItemsMax); }},
        {"a very long line is cut", "cbExtenderList", std::string(5000, 'x'),
         [](const TCpxOptions& o) {
             ASSERT_EQ(o.ExtenderList.size(), 1u);
             EXPECT_EQ(o.ExtenderList[0].size(), kCpxExtenderTextMax);
         }},
        {"a channel past the list", "cbChCp", "99",
         [](const TCpxOptions& o) { EXPECT_EQ(o.ChCp, 0); }},
        {"a negative pressure channel", "cbChPs", "-3",
         [](const TCpxOptions& o) { EXPECT_EQ(o.ChPs, 4); }},
        {"a synchronisation item past the list", "cbChTr", "2",
         [](const TCpxOptions& o) { EXPECT_EQ(o.ChTr, 0); }},
        {"a displacement out of range", "seVe", "100000",
         [](const TCpxOptions& o) { EXPECT_EQ(o.Ve, 1600); }},
        {"both view buttons off", "btView1", "0",
         [](const TCpxOptions& o) {
             // Only btView1 is stored as 0, and btView2 is off by default, so both would be up.
             // The reader presses the first one again; the pressure pair below follows the same
             // rule.
             EXPECT_TRUE(o.View1);
             EXPECT_FALSE(o.View2);
         }},
        {"both pressure buttons off", "btPsCur", "0",
         [](const TCpxOptions& o) {
             EXPECT_TRUE(o.PsCur);
             EXPECT_FALSE(o.PsAvr);
         }},
        {"an order longer than the list's edit", "cbCylinderOrder", std::string(300, '1'),
         [](const TCpxOptions& o) { EXPECT_EQ(o.CylinderOrder.size(), kCpxOrderTextMax); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        IniFile ini;
        ini.WriteString("Cpx", c.Key, c.Value);
        TCpxOptions o;
        ReadCpxOptions(ini, o, true);
        c.Check(o);
    }
}

TEST(PressureOptions, TheListIsReadOnlyOnTheFirstLoadAndAMissingSectionChangesNothing) {
    IniFile ini;
    ini.WriteString("Cpx", "cbExtenderList", "A#13#10B");
    ini.WriteString("Cpx", "cbChPs", "2");
    TCpxOptions o;
    o.ExtenderList = {"Keep"};
    // Only the list depends on the first-load flag: the channel from the same section is still
    // taken over.
    ReadCpxOptions(ini, o, false);
    EXPECT_EQ(o.ExtenderList, std::vector<std::string>{"Keep"});
    EXPECT_EQ(o.ChPs, 2);
    // A workspace without the section: every value stays.
    o.View1 = false;
    o.View2 = true;
    o.Ve = 2400;
    o.Extender = "80x4 Сталь";
    // Values unlike the defaults are set first, so a reader that fell back to defaults for missing
    // keys would be noticed.
    const TCpxOptions before = o;
    IniFile empty;
    ReadCpxOptions(empty, o, false);
    EXPECT_EQ(o, before);
}

TEST(PressureUnit, RestoreOptWithoutTheWindowAndThePendingCar) {
    // Declared first and so destroyed last, after the configuration and the units working on it.
    test::TempDir dir;
    TMainConfig config;
    config.ProgramFolder = dir.path() + "/";
    config.OpenMainIni();
    IniFile& main = *config.MainIni();
    TCylinderPxUnit unit(config);
    // The default is true, so only false proves that the value was written and later read back.
    unit.RestoreOpt = false;
    unit.Notify(ncode::SaveSettings);
    // Without the window code 9 writes RestoreOpt alone.
    EXPECT_EQ(main.ReadSectionValues("Cpx"), std::vector<std::string>{"RestoreOpt=0"});
    // A second unit on the same configuration starts from its default and takes the stored 0 only
    // when the load code arrives.
    TCylinderPxUnit again(config);
    EXPECT_TRUE(again.RestoreOpt);
    again.Notify(ncode::LoadSettings);
    EXPECT_FALSE(again.RestoreOpt);
    // Code 8 only sets the pending flag; the options stay.
    const TCpxOptions before = again.Options;
    EXPECT_FALSE(again.CarPending());
    again.Notify(ncode::CarChosen);
    EXPECT_TRUE(again.CarPending());
    EXPECT_EQ(again.Options, before);
    // A workspace save without a window writes the options model.
    IniFile workspace;
    again.SaveSettings(&workspace);
    // The empty fallback makes a missing key fail the comparison. RestoreOpt belongs to the main
    // ini and must not get into a workspace.
    EXPECT_EQ(workspace.ReadString("Cpx", "cbCylinderOrder", ""), "1-3-4-2");
    EXPECT_FALSE(workspace.ValueExists("Cpx", "RestoreOpt"));
}

}  // namespace
}  // namespace vx
