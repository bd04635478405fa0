// The engine-cycle marking plan without a chart: a band of 720 pixels over 0..720 degrees
// (degree v at pixel 50 + v), texts 6 pixels a byte wide and two pixels taller than their
// characters, icons 11 x 12.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "charts/tools/RulerMarking.h"
#include "charts/tools/RulerScale.h"

namespace vx {
namespace {

struct TPlanFixture {
    TRulerModel scale;
    TRulerCycle cycle;
    TRulerMarkInput in;
    TRulerMarks marks;

    // The signal runs over 0..seconds; the band covers all of it.
    explicit TPlanFixture(double seconds = 0.72) {
        scale.SetFormat(rfDegree);
        scale.SetRange(0, 720);
        scale.SetSigRange(0, seconds);
        scale.SetPositions(0, 1, false);
        scale.CylinderStep = 180;
        in.Scale = &scale;
        in.Cycle = &cycle;
        in.Axis = MakeAxisMap(0, seconds, 50, 770, true, false);
        in.Box = {50, 200, 770, 217};
        in.Plot = {40, 20, 800, 500};
        in.ChartWidth = 900;
        in.IconWidth = 11;
        in.IconHeight = 12;
        in.TextWidth = [](std::string_view t, int) { return 6 * static_cast<int>(t.size()); };
        in.TextHeight = [](int h) { return h + 2; };
    }
    const TRulerMarks& Plan() {
        PlanRulerMarks(in, marks);
        return marks;
    }
    void Total(int count) {
        cycle.Marking = cmTotal;
        cycle.CylinderCount = count;
        scale.CylinderStep = 720.0 / count;
    }
    const TRulerLineMark* Event(int index) const {
        for (const auto& m : marks.Events)
            if (m.Index == index) return &m;
        return nullptr;
    }
};

std::vector<double> Values(const std::vector<TRulerLineMark>& lines) {
    std::vector<double> v;
    for (const auto& m : lines) v.push_back(m.Value);
    return v;
}

TEST(RulerMarking, DefaultsMarkTheFirstCylinderWithIconsBelowTheBand) {
    TPlanFixture f;
    const TRulerMarks& m = f.Plan();
    EXPECT_EQ(Values(m.DeadPoints), (std::vector<double>{0, 180, 360, 540, 720}));
    EXPECT_EQ(Values(m.Events), (std::vector<double>{140, 340, 380, 580}));
    EXPECT_EQ(m.LineIndices, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(m.LinePixels, (std::vector<int>{190, 390, 430, 630}));
    const int kinds[] = {1, 1, -1, -1};
    for (int e = 0; e < 4; ++e) {
        const TRulerLineMark& l = m.Events[e];
        EXPECT_EQ(l.Kind, kinds[e]) << e;
        EXPECT_TRUE(l.Icon) << e;
        // Icon at the plot's bottom, the arrow in the middle of the room left below.
        EXPECT_EQ(l.IconAt.Y, 500 - 15) << e;
        EXPECT_EQ(l.IconAt.X, l.X - 5) << e;
        EXPECT_TRUE(l.Arrow) << e;
        EXPECT_EQ(l.ArrowY, 217 + (283 - 18 - 7) / 2) << e;
        EXPECT_EQ(l.TextCount, 0) << e;
    }
    EXPECT_TRUE(m.Zones.empty());
    EXPECT_TRUE(m.Speeds.empty());
    EXPECT_FALSE(m.Strip.Shown);
}

TEST(RulerMarking, EveryCylinderOfTheFiringOrderFollowsByItsStep) {
    TPlanFixture f;
    f.Total(4);
    f.Plan();
    // Position 1 (cylinder 3) 180 degrees after position 0; its CC at 760 shows at 40.
    const double expected[4] = {320, 520, 560, 40};
    for (int e = 0; e < 4; ++e) {
        const TRulerLineMark* l = f.Event(4 + e);
        ASSERT_NE(l, nullptr) << e;
        EXPECT_DOUBLE_EQ(l->Value, expected[e]) << e;
    }
    EXPECT_EQ(f.marks.LinePixels.size(), 16u);
    EXPECT_EQ(Values(f.marks.DeadPoints), (std::vector<double>{0, 180, 360, 540, 720}));

    // Unmarked positions and events draw no line; cmSingle ignores the positions.
    f.cycle.CylinderVisible[1] = false;
    f.cycle.ValveTimeMarking[veOO] = false;
    f.Plan();
    EXPECT_EQ(f.Event(4), nullptr);
    EXPECT_EQ(f.Event(1), nullptr);
    EXPECT_NE(f.Event(8), nullptr);
    EXPECT_EQ(f.marks.LinePixels.size(), 9u);
    f.cycle.Marking = cmSingle;
    f.cycle.CylinderVisible[0] = false;
    f.Plan();
    EXPECT_EQ(f.marks.LineIndices, (std::vector<int>{0, 2, 3}));
}

TEST(RulerMarking, AngleAndCylinderTexts) {
    struct TCase {
        const char* name;
        bool total, abs, rel, cyl;
        int index;  // line looked at
        std::vector<std::string> texts;
    } const cases[] = {
        {"relative OC", false, false, true, false, 0, {" -40° "}},
        {"relative CO", false, false, true, false, 2, {" 20° "}},
        {"absolute and relative", false, true, true, false, 0, {" 140° ", " -40° "}},
        {"cylinder alone", true, false, false, true, 4, {" 3 "}},
        {"cylinder beside an angle", true, true, false, true, 4, {" 320° ", " [3] "}},
        {"no cylinder with cmSingle", false, false, false, true, 0, {}},
    };
    for (const auto& c : cases) {
        TPlanFixture f;
        if (c.total) f.Total(4);
        f.cycle.Switches.ValveTimeAbsAngle = c.abs;
        f.cycle.Switches.ValveTimeRelAngle = c.rel;
        f.cycle.Switches.ValveTimeCylinder = c.cyl;
        f.Plan();
        const TRulerLineMark* l = f.Event(c.index);
        ASSERT_NE(l, nullptr) << c.name;
        ASSERT_EQ(l->TextCount, static_cast<int>(c.texts.size())) << c.name;
        for (std::size_t i = 0; i < c.texts.size(); ++i) {
            EXPECT_EQ(l->Texts[i], c.texts[i]) << c.name;
            EXPECT_EQ(l->TextX[i], l->X - 6 * static_cast<int>(c.texts[i].size()) / 2) << c.name;
        }
    }
}

TEST(RulerMarking, IconTextsAndArrowStackBelowTheBandThenAbove) {
    struct TCase {
        const char* name;
        int plotTop, plotBottom;
        bool icon;
        int iconY;
        bool texts;
        TRect textRect;
        bool arrow;
        int arrowY;
    } const cases[] = {
        // Icon 18 rows, texts 12 + 12, arrow centred in the rest.
        {"room below", 20, 500, true, 485, true, {169, 464, 211, 478}, true, 217 + (241 - 7) / 2},
        // 20 rows below: the icon; the texts go above, then the arrow above them.
        {"icon below, rest above",
         20,
         237,
         true,
         222,
         true,
         {169, 26, 211, 40},
         true,
         200 - (156 + 7) / 2},
        {"no room", 200, 217, false, 0, false, {}, false, 0},
        // Just the arrow: 13 rows above is not enough, 14 below is.
        {"arrow only below", 187, 231, false, 0, false, {}, true, 217 + (14 - 7) / 2},
    };
    for (const auto& c : cases) {
        TPlanFixture f;
        f.in.Plot.Top = c.plotTop;
        f.in.Plot.Bottom = c.plotBottom;
        f.cycle.Switches.ValveTimeAbsAngle = true;
        f.Plan();
        const TRulerLineMark* l = f.Event(0);  // OC at 140, pixel 190; " 140° " is 7 bytes
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->Icon, c.icon) << c.name;
        if (c.icon) {
            EXPECT_EQ(l->IconAt.Y, c.iconY) << c.name;
        }
        EXPECT_EQ(l->TextCount > 0, c.texts) << c.name;
        if (c.texts) {
            EXPECT_EQ(l->TextRect, c.textRect) << c.name;
        }
        EXPECT_EQ(l->Arrow, c.arrow) << c.name;
        if (c.arrow) {
            EXPECT_EQ(l->ArrowY, c.arrowY) << c.name;
        }
    }
}

struct TZone {
    double from, to;
    bool intake;
    friend bool operator==(const TZone&, const TZone&) = default;
};

void PrintTo(const TZone& z, std::ostream* os) {
    *os << z.from << ".." << z.to << (z.intake ? " in" : " out");
}

std::vector<TZone> Zones(const TRulerMarks& m) {
    std::vector<TZone> z;
    for (const auto& r : m.Zones) z.push_back({r.X1 - 50.0, r.X2 - 50.0, r.Intake});
    return z;
}

TEST(RulerMarking, ZonesOfEachKind) {
    struct TCase {
        const char* name;
        bool open, overlap, valid, vvt;
        std::vector<TZone> zones;
    } const cases[] = {
        {"open", true, false, false, false, {{140, 380, false}, {340, 580, true}}},
        {"overlap", false, true, false, false, {{340, 360, true}, {360, 380, false}}},
        {"valid",
         false,
         false,
         true,
         false,
         {{130, 160, false}, {170, 195, false}, {370, 390, true}, {560, 600, true}}},
        {"valid with vvt",
         false,
         false,
         true,
         true,
         {{130, 160, false}, {170, 195, false}, {380, 400, true}, {560, 600, true}}},
        {"vvt alone paints nothing", false, false, false, true, {}},
    };
    for (const auto& c : cases) {
        TPlanFixture f;
        f.cycle.Switches.RangeOpen = c.open;
        f.cycle.Switches.RangeOverlap = c.overlap;
        f.cycle.Switches.RangeValid = c.valid;
        f.cycle.Switches.RangeVvt = c.vvt;
        EXPECT_EQ(Zones(f.Plan()), c.zones) << c.name;
    }
}

TEST(RulerMarking, ZonesRepeatEveryCycleAndNeedAnEndInTheBand) {
    TPlanFixture f;
    f.Total(4);
    f.cycle.Switches.RangeOverlap = true;
    // Position 2's overlap lies at 700..740: its intake part 700..720 shows, and so does
    // the occurrence a cycle earlier, -20..0, whose end reaches into the band; the exhaust
    // part 720..740 shows with its earlier occurrence 0..20.
    const std::vector<TZone> z = Zones(f.Plan());
    for (const TZone& want :
         {TZone{700, 720, true}, TZone{-20, 0, true}, TZone{720, 740, false}, TZone{0, 20, false}})
        EXPECT_NE(std::find(z.begin(), z.end(), want), z.end()) << want.from;
    // A band between the ends of a zone paints none of it.
    f.in.Box.Left = 50 + 345;
    f.in.Box.Right = 50 + 355;
    f.cycle.Marking = cmSingle;
    EXPECT_TRUE(Zones(f.Plan()).empty());
}

TEST(RulerMarking, SpeedLabels) {
    struct TCase {
        const char* name;
        double seconds;  // of the 720 degrees over the band
        bool perCylinder;
        std::vector<std::string> texts;
    } const cases[] = {
        {"a cycle in 0.12 s", 0.12, false, {"1000"}},
        {"a cycle in 4 ms is too fast", 0.004, false, {}},
        {"a cycle in 15 s is too slow", 15, false, {}},
        {"per cylinder", 0.12, true, {"1000", "1000", "1000", "1000"}},
    };
    for (const auto& c : cases) {
        TPlanFixture f(c.seconds);
        f.cycle.Switches.RpmAvr = !c.perCylinder;
        f.cycle.Switches.RpmCyl = c.perCylinder;
        f.Plan();
        std::vector<std::string> texts;
        for (const auto& s : f.marks.Speeds) texts.push_back(s.Text);
        EXPECT_EQ(texts, c.texts) << c.name;
        if (texts.empty()) continue;
        // Just below the band at the start of its period, in the band's text height.
        const TRulerSpeedMark& s = f.marks.Speeds[0];
        EXPECT_EQ(s.Rect, (TRect{50, 216, 50 + 28, 217 + 10 + 2})) << c.name;
        EXPECT_EQ(s.TextAt, (TPoint{52, 216})) << c.name;
    }
}

TEST(RulerMarking, SpeedIsRangeCheckedBeforeTheConversion) {
    struct TCase {
        double dt, period;
        int rpm;
    } const cases[] = {
        {0.12, 720, 1000},
        {0.03, 180, 1000},
        {12, 720, 10},
        {6, 720, 20},
        {0.012, 720, 10000},
        {0.004, 720, 0},
        {1e-300, 720, 0},
        {-0.12, 720, 0},
        {0, 720, 0},
        {std::numeric_limits<double>::quiet_NaN(), 720, 0},
        {std::numeric_limits<double>::infinity(), 720, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RulerSpeedRpm(c.dt, c.period), c.rpm) << c.dt;
}

TEST(RulerMarking, AutotuneStripAtTheBandsRightEnd) {
    TPlanFixture f;
    f.in.AutotuneCaption = "AT";
    f.in.AutotuneButtons =
        AutotuneBit(abPrev) | AutotuneBit(abScale) | AutotuneBit(abLock) | AutotuneBit(abNext);
    const TRulerStripMark& s = f.Plan().Strip;
    ASSERT_TRUE(s.Shown);
    // Caption 12 + 4 wide, buttons 12: x0 = 770 - (48 + 16).
    EXPECT_EQ(s.CaptionRect, (TRect{706, 188, 722, 201}));
    EXPECT_EQ(s.Buttons[abPrev], (TRect{721, 188, 734, 201}));
    EXPECT_EQ(s.Buttons[abScale], (TRect{733, 188, 746, 201}));
    EXPECT_EQ(s.Buttons[abLock], (TRect{745, 188, 758, 201}));
    EXPECT_EQ(s.Buttons[abNext], (TRect{757, 188, 770, 201}));

    // Only the shown buttons take room.
    f.in.AutotuneButtons = AutotuneBit(abNext);
    f.Plan();
    EXPECT_TRUE(f.marks.Strip.Buttons[abPrev].IsEmpty());
    EXPECT_EQ(f.marks.Strip.Buttons[abNext], (TRect{757, 188, 770, 201}));

    // A band narrower than caption and buttons has no strip at all.
    f.in.AutotuneButtons = 15;
    f.in.Box.Left = 770 - 63;
    f.Plan();
    EXPECT_FALSE(f.marks.Strip.Shown);
    for (const TRect& r : f.marks.Strip.Buttons) EXPECT_TRUE(r.IsEmpty());
}

TEST(RulerMarking, LinesOutsideTheBandOrUnderADragGuideAreLeftOut) {
    TPlanFixture f;
    f.in.Box.Left = 50 + 200;  // the OC line at 140 lies left of the band
    f.Plan();
    EXPECT_EQ(f.marks.LineIndices, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(f.marks.DeadPoints), (std::vector<double>{360, 540, 720}));
    // During a box drag the edges carry the guide lines.
    f.in.Box.Left = 50 + 339;
    f.in.BoxDragging = true;
    f.Plan();
    EXPECT_EQ(f.marks.LineIndices, (std::vector<int>{2, 3}));
    EXPECT_EQ(Values(f.marks.DeadPoints), (std::vector<double>{360, 540}));
    // A collapsed band marks nothing.
    f.in.Box = {300, 200, 301, 217};
    f.in.BoxDragging = false;
    f.cycle.Switches.RangeOpen = true;
    f.cycle.Switches.RpmAvr = true;
    f.Plan();
    EXPECT_TRUE(f.marks.Events.empty() && f.marks.DeadPoints.empty() && f.marks.Zones.empty() &&
                f.marks.Speeds.empty());
}

TEST(RulerMarking, AStretchedScaleDoesNotSpin) {
    TPlanFixture f;
    f.scale.SetRange(0, 1e15);
    f.cycle.Switches.RangeValid = true;
    f.cycle.Switches.RpmAvr = true;
    f.Plan();  // returns: each loop is bounded
    EXPECT_LE(f.marks.DeadPoints.size(), 10000u);
}

TEST(RulerMarking, OverlappingZonesBecomeOneBlendPerRunOfColumns) {
    const TColor red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    // Alone a zone stays as it is; the empty and the invisible ones are dropped.
    EXPECT_EQ(CombineZoneFills({{10, 20, red, 90}, {30, 30, blue, 50}, {40, 50, blue, 100}}),
              (std::vector<TRulerZoneFill>{{10, 20, red, 90}}));
    // Two blends of 90 % leave 81 % of the pixel; red then blue mix 10 : 9 in the rest
    // (red 0.1 * 0.9 = 0.09, blue 0.1, over 0.19).
    const auto runs = CombineZoneFills({{0, 30, red, 90}, {20, 50, blue, 90}});
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (TRulerZoneFill{0, 20, red, 90}));
    EXPECT_EQ(runs[1], (TRulerZoneFill{20, 30, RGB(121, 0, 134), 81}));
    EXPECT_EQ(runs[2], (TRulerZoneFill{30, 50, blue, 90}));
    // The order matters: the later zone lies on top.
    EXPECT_EQ(CombineZoneFills({{20, 30, blue, 90}, {20, 30, red, 90}})[0].Color, RGB(134, 0, 121));
    // Twelve layers of 90 % over one column run: one fill.
    std::vector<TRulerZoneFill> many(12, {5, 9, red, 90});
    const auto one = CombineZoneFills(many);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Transparency, RulerRound(std::pow(0.9, 12) * 100));
    // The rounded transparency shifts the colour by less than a level or two.
    EXPECT_GE(GetRValue(one[0].Color), 253);
    EXPECT_EQ(one[0].Color & 0xFFFF00, 0u);
}

}  // namespace
}  // namespace vx
