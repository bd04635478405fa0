// The satellite boxes' arithmetic without a chart: size rules, marker cells and texts,
// following the ruler, the table's header and cells, and the phase marks with their
// repetition over the engine cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/tools/RulerSatelliteMath.h"

namespace vx {
namespace {

using namespace rulersat;

// Checks the satellite arithmetic with plain numbers and rectangles, so no chart, window or paint
// is involved. The tests call the free functions of rulersat directly and compare exact results,
// mostly from small tables whose first field or input labels a failure. Two helpers carry the
// state: one keeps a ruler and a box whose rectangles change from step to step, so its calls
// depend on order; the other chains row count, marks and pixel items with a fixed scale of one
// pixel a degree.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RulerSatelliteMath, NewMarkerBoxCellAndSizeRule) {
    // A box 13 high with one row: 13 less a pixel at the top and bottom leaves the 11 expected for
    // the icon and the font. The font height is negative, which in the Windows convention means
    // character height without the internal leading.
    const TMarkerCell c = MarkerCell(13, 1);
    EXPECT_NEAR(c.U, 1.1, 1e-12);
    EXPECT_EQ(c.G, 7);
    EXPECT_EQ(c.H, 11);
    EXPECT_EQ(c.IconWidth, 11);
    EXPECT_EQ(c.FontHeight, -11);

    // The cap of 234 binds only while widening past it: from 200 a request for 260 ends at 234,
    // but a box already at 239 stays at 239. The minimum is 36 for three cells side by side and 12
    // for one column, and the vertical height minimum of 30 is three times the horizontal 10.
    const struct {
        const char* name;
        bool vertical;
        int prevWidth, width, height;
        int expectWidth, expectHeight;
    } cases[] = {
        {"widening keeps the width beyond the cap", false, 239, 260, 13, 239, 13},
        {"widening from below the cap stops at 234", false, 200, 260, 13, 234, 13},
        {"widening under the cap is free", false, 200, 220, 13, 220, 13},
        {"narrowing reaches the minimum", false, 239, 20, 13, 36, 13},
        {"height limited to 10..30", false, 100, 100, 50, 100, 30},
        {"vertical: three rows", true, 80, 80, 20, 80, 30},
        {"vertical minimum is one column", true, 80, 5, 39, 12, 39},
    };
    for (const auto& k : cases) {
        int w = k.width, h = k.height;
        // The function edits width and height in place, so copies are passed and the table row
        // stays intact for the comparison and the failure label.
        MarkerAdjustSize(k.vertical, k.prevWidth, w, h);
        EXPECT_EQ(w, k.expectWidth) << k.name;
        EXPECT_EQ(h, k.expectHeight) << k.name;
    }
}

TEST(RulerSatelliteMath, TableAndPhaseSizeRules) {
    // The height is raised from 10 to 40 here and that result goes into the next call, while the
    // width is set anew before each one.
    int w = 1000, h = 10;
    TableAdjustSize(5, 160, w, h);  // grows past 4 characters a column: stops at the old width
    EXPECT_EQ(h, 40);
    EXPECT_EQ(w, 160);
    w = 10;
    TableAdjustSize(7, 160, w, h);
    EXPECT_EQ(w, 70);  // (6 + 4) x 7
    w = 10;
    h = 100;
    // Three rows limit the height to 90, which is 30 a row. With the flag set the width is raised
    // from 10 to 30; the call with false below leaves the same 10 alone.
    PhaseAdjustSize(3, true, w, h);
    EXPECT_EQ(h, 90);
    EXPECT_EQ(w, 30);
    w = 10;
    PhaseAdjustSize(3, false, w, h);
    EXPECT_EQ(w, 10);
}

TEST(RulerSatelliteMath, MarkerTextsInDegreesAndBeyondTheRange) {
    // The fraction turns into minutes: 0.5 of a degree is 30' and 6.9 gives 6°54'. At 12.4 the
    // minutes are dropped and plain 12° is left. The sign is kept apart from the number, and NaN
    // yields a lone dash with no sign.
    const struct {
        double v;
        const char* sign;
        const char* number;
    } cases[] = {
        {5.5, "", "5°30'"},  {12.4, "", "12°"},    {12.4 - 5.5, "", "6°54'"},
        {-12.4, "-", "12°"}, {-5.5, "-", "5°30'"}, {kNaN, "", "-"},
    };
    for (const auto& c : cases) {
        const TMarkerTexts t = MarkerTexts(c.v, rfDegree, "");
        EXPECT_EQ(t.Sign, c.sign) << c.v;
        EXPECT_EQ(t.Number, c.number) << c.v;
        // The line is sign, number, a space and the unit; with an empty unit the trailing space
        // remains, and the drawn texts are compared with it.
        EXPECT_EQ(t.Line, std::string(c.sign) + c.number + " ") << c.v;
    }
    // A number carries the unit; none does not.
    EXPECT_EQ(MarkerTexts(12.4, rfDegree, "ПКВ").Unit, "ПКВ");
    EXPECT_EQ(MarkerTexts(kNaN, rfNorm, "В").Unit, "");
    // 2500 is scaled by a thousand, so the prefix goes into the unit and the number begins with a
    // decimal comma form, 2,5. Searching backwards from position 0 tests for a prefix, leaving the
    // count of decimals open.
    const TMarkerTexts norm = MarkerTexts(2500, rfNorm, "В");
    EXPECT_EQ(norm.Unit, "КВ");
    EXPECT_EQ(norm.Number.rfind("2,5", 0), 0u) << norm.Number;

    // The limit is far wider than the range itself: with 0..720 a value of 720000, a thousand
    // times the upper end, still passes, and one more turns into NaN. Both signs are limited
    // alike.
    EXPECT_EQ(LimitMarkerValue(720000, 0, 720), 720000);
    EXPECT_TRUE(std::isnan(LimitMarkerValue(720001, 0, 720)));
    EXPECT_TRUE(std::isnan(LimitMarkerValue(-720001, 0, 720)));
    EXPECT_EQ(LimitMarkerValue(-5, -10, 1), -5);
}

// A ruler at (100..300, 100..117) and a box of 80 x 13.
struct TFollow {
    TBoxGeometry ruler, box;
    TFollow(TEdgesSnap snap, int left, int top) {
        ruler.BoxRect = {100, 100, 300, 117};
        box.Width = 80;
        box.Height = 13;
        box.LeftEx = left;
        box.TopEx = top;
        box.BoxRect = {left, top, left + 80, top + 13};
        box.RectSnap = snap;
    }
    // The previous rectangle must be stored before the new one is written, since the pair
    // describes the drag step to the follower. Repeated calls accumulate: each starts where the
    // last one left the ruler.
    void MoveRuler(int dx, int dy) {
        ruler.DragMode = dmMove;
        ruler.PrevBoxRect = ruler.BoxRect;
        ruler.BoxRect = {ruler.BoxRect.Left + dx, ruler.BoxRect.Top + dy, ruler.BoxRect.Right + dx,
                         ruler.BoxRect.Bottom + dy};
    }
};

TEST(RulerSatelliteMath, GluedAboveFollowsTheLeftEdgeAndStopsAtTheTop) {
    // The box's bottom, 87 + 13, meets the ruler's top at 100. After the move the ruler's top is
    // 50, so the box goes to 50 - 13 = 37; with the ruler at 5 the result would be -8 and is held
    // at 0.
    TFollow f(esLeft | esTop, 100, 87);
    f.MoveRuler(40, -50);
    FollowRuler(f.box, f.ruler, true, 640, 300);
    EXPECT_EQ(f.box.LeftEx, 140);
    EXPECT_EQ(f.box.TopEx, 37);
    EXPECT_EQ(f.box.SnapRect.Left, 140);
    f.MoveRuler(0, -45);  // the ruler at 5: the box overlaps it at the chart's top
    FollowRuler(f.box, f.ruler, true, 640, 300);
    EXPECT_EQ(f.box.TopEx, 0);
    TFollow g(esLeft | esTop, 100, 87);
    // The ruler's left edge goes to 600, but a box 80 wide must end by 640, so its left edge stops
    // at 560.
    g.MoveRuler(500, 0);  // kept inside the chart's width
    FollowRuler(g.box, g.ruler, true, 640, 300);
    EXPECT_EQ(g.box.LeftEx, 560);
    EXPECT_EQ(g.box.BoxRect.Right, 640);
}

TEST(RulerSatelliteMath, GluedBelowRightAlignedAndVerticalOnly) {
    // The right edges coincide, 220 + 80 = 300. The ruler's right edge moves to 270 and its bottom
    // to 137, which puts the box at 270 - 80 = 190 and 137.
    TFollow table(esRight | esBottom, 220, 117);
    table.MoveRuler(-30, 20);
    FollowRuler(table.box, table.ruler, true, 640, 300);
    EXPECT_EQ(table.box.LeftEx, 190);
    EXPECT_EQ(table.box.TopEx, 137);
    // The phase box rides only vertically and has no limits.
    TFollow phase(esBottom, -50, 117);
    // With no horizontal side in the snap the left edge stays at -50, outside the chart, and only
    // the top follows from 117 to 137.
    phase.MoveRuler(-30, 20);
    FollowRuler(phase.box, phase.ruler, false, 640, 300);
    EXPECT_EQ(phase.box.LeftEx, -50);
    EXPECT_EQ(phase.box.TopEx, 137);
}

TEST(RulerSatelliteMath, GluedBesideIsLetGoWhenTheRulerIsDraggedAway) {
    // Left of the ruler, tops aligned (the box's right edge at the ruler's left).
    TFollow f(esLeft | esTop, 20, 100);
    // The ruler's left edge goes to 90 while the box still ends at 100, so they overlap. The next
    // step takes it to 120, leaving a gap of 20, and that clears the snap.
    f.MoveRuler(-10, 0);  // over the box: nothing moves, still glued
    FollowRuler(f.box, f.ruler, true, 640, 300);
    EXPECT_EQ(f.box.RectSnap, esLeft | esTop);
    EXPECT_EQ(f.box.LeftEx, 20);
    f.MoveRuler(30, 0);  // away from it
    FollowRuler(f.box, f.ruler, true, 640, 300);
    EXPECT_EQ(f.box.RectSnap, 0);
    EXPECT_EQ(f.box.LeftEx, 20);
    // Dragged to the other side.
    TFollow g(esRight | esTop, 300, 100);
    g.MoveRuler(-150, 0);
    FollowRuler(g.box, g.ruler, true, 640, 300);
    EXPECT_EQ(g.box.RectSnap, 0);
    EXPECT_EQ(g.box.LeftEx, 300);
    // The snap is cleared for good: a later move with a vertical part must leave the box's top at
    // 100.
    g.MoveRuler(-20, 30);
    FollowRuler(g.box, g.ruler, true, 640, 300);
    EXPECT_EQ(g.box.TopEx, 100);  // no longer follows
}

TEST(RulerSatelliteMath, JointLineOnlyWhereTheBoxTouchesTheRuler) {
    TFollow f(esLeft | esTop, 100, 87);
    TJoint j;
    // The line runs along the box's last row, 99, just above the ruler's top, and stops a pixel
    // short of the span at each end: 100..180 becomes 101..179.
    ASSERT_TRUE(JointLine(f.box, f.ruler.BoxRect, 100, 180, j));
    EXPECT_EQ(j.Y, 99);
    EXPECT_EQ(j.X1, 101);
    EXPECT_EQ(j.X2, 179);
    f.box.BoxRect.Top -= 1;
    f.box.BoxRect.Bottom -= 1;
    EXPECT_FALSE(JointLine(f.box, f.ruler.BoxRect, 100, 180, j));
    TFollow below(esBottom, 250, 117);
    // Only the shared stretch counts: the box spans 250..330 but the ruler ends at 300, so the
    // line ends at 299.
    ASSERT_TRUE(JointLine(below.box, below.ruler.BoxRect, 250, 330, j));
    EXPECT_EQ(j.Y, 117);
    EXPECT_EQ(j.X2, 299);
    below.box.SnapToRect = false;
    EXPECT_FALSE(JointLine(below.box, below.ruler.BoxRect, 250, 330, j));
}

TEST(RulerSatelliteMath, HeaderColourAndTableCells) {
    // A dark background is lightened by 32 a channel and a light one darkened by 20, so the header
    // stands out from either.
    EXPECT_EQ(HeaderColor(RGB(40, 50, 60)), RGB(72, 82, 92));
    EXPECT_EQ(HeaderColor(RGB(200, 210, 220)), RGB(180, 190, 200));
    TRulerCycleInfo c = TRulerCycleInfo::Defaults();
    // Four angles are stored for each firing position, so index 5 is the second angle of position
    // 1, shown in table column 2. The zone row adds opening and closing: 12.25 + 20 = 32.25,
    // printed as 32,3°.
    c.ValveAngles[1 * 4 + 1] = 12.25;  // OO of position 1
    const struct {
        int row, column;
        const char* text;
    } cases[] = {{0, 0, "#"},     {1, 0, "Откр"},  {2, 0, "Закр"},  {3, 0, "Зона"},
                 {0, 1, "1"},     {0, 2, "3"},     {0, 4, "2"},     {1, 1, "20,0°"},
                 {2, 1, "20,0°"}, {3, 1, "40,0°"}, {1, 2, "12,3°"}, {3, 2, "32,3°"}};
    for (const auto& k : cases)
        EXPECT_EQ(TableCellText(c, k.row, k.column), k.text) << k.row << "," << k.column;
}

// Phase items over a box from pixel 100 to 820 where pixel = value + 100.
std::vector<TPhaseItem> Items(const TRulerCycleInfo& c, double step, bool dp, int top = 50,
                              int height = 13) {
    // The row count and the marks come from the same cycle, so the row numbers in the marks fit
    // the rows the box is divided into.
    const int rows = PhaseRowCount(&c);
    return PhaseItems(PhaseMarks(c, step, dp), {100, top, 820, top + height}, rows, 0, 720, true,
                      1000, [](double v) { return static_cast<int>(std::lround(v)) + 100; });
}

TEST(RulerSatelliteMath, DefaultPhaseBandsAndIgnitionMark) {
    TRulerCycleInfo c = TRulerCycleInfo::Defaults();
    // One row gives six marks: five bands that join end to end over 0..720, then the ignition. The
    // short band 340..380 between exhaust and intake has an empty name.
    const auto marks = PhaseMarks(c, 180, false);
    ASSERT_EQ(marks.size(), 6u);
    const double bands[5][2] = {{0, 140}, {140, 340}, {340, 380}, {380, 580}, {580, 720}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(marks[i].From, bands[i][0]) << i;
        EXPECT_EQ(marks[i].To, bands[i][1]) << i;
    }
    EXPECT_STREQ(marks[0].Name, "раб. ход");
    EXPECT_STREQ(marks[2].Name, "");

    // Ignition items are recognised by their colour, as they carry no other distinction used here.
    auto ignition = [](const std::vector<TPhaseItem>& items) {
        std::vector<TPhaseItem> out;
        for (const auto& it : items)
            if (it.Color == PhaseIgnitionColor) out.push_back(it);
        return out;
    };
    EXPECT_TRUE(ignition(Items(c, 180, false)).empty());  // on the frame at 0 and 720
    // The angle counts back from the end of the cycle: 720 - 10 = 710, which the test scale maps
    // to pixel 810, the middle of the mark.
    c.SparkAngle = 10;
    const auto spark = ignition(Items(c, 180, false));
    ASSERT_EQ(spark.size(), 1u);
    EXPECT_EQ(spark[0].Rect.Left, 809);  // 710 degrees, two pixels wide
    EXPECT_EQ(spark[0].Rect.Right, 811);
    // The bands lie one pixel inside the frame.
    const auto items = Items(c, 180, false);
    // The first band maps to 100..240, but its left edge is clipped to 101, inside the frame.
    // Vertically 50..63 shrinks to 51..62 in the same way.
    EXPECT_EQ(items.front().Rect.Left, 101);
    EXPECT_EQ(items.front().Rect.Right, 240);
    EXPECT_EQ(items.front().Rect.Top, 51);
    EXPECT_EQ(items.front().Rect.Bottom, 62);
}

TEST(RulerSatelliteMath, DeadPointLines) {
    const TRulerCycleInfo c = TRulerCycleInfo::Defaults();
    std::vector<double> at;
    for (const auto& m : PhaseMarks(c, 180, true))
        if (m.Line) at.push_back(m.From);
    // Lines stand at both ends of the cycle as well, so a step of 180 gives five marks. Turning
    // them into items leaves three, at degrees plus 100.
    EXPECT_EQ(at, (std::vector<double>{0, 180, 360, 540, 720}));
    std::vector<int> drawn;
    for (const auto& it : Items(c, 180, true))
        if (it.Line) drawn.push_back(it.X);
    // 0 and 720 fall on the frame.
    EXPECT_EQ(drawn, (std::vector<int>{280, 460, 640}));
    const auto noLines = PhaseMarks(c, 180, false);
    EXPECT_TRUE(
        std::none_of(noLines.begin(), noLines.end(), [](const TPhaseMark& m) { return m.Line; }));
}

TEST(RulerSatelliteMath, AllCylindersRowsWrapAroundTheCycle) {
    TRulerCycleInfo c = TRulerCycleInfo::Defaults();
    c.MarkAll = true;
    EXPECT_EQ(PhaseRowCount(&c), 4);
    const auto marks = PhaseMarks(c, 180, false);
    // Six marks a row means row k begins at index 6k. Each row starts one cylinder step of 180
    // later, so the bands of the later rows run past 720 and have to wrap.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(marks[k * 6].Row, k);
        EXPECT_EQ(marks[k * 6].From, k * 180.0) << k;
    }
    // Every row's bands tile the inside of the box without gaps or overlaps.
    const auto items = Items(c, 180, false, 50, 42);
    for (int row = 0; row < 4; ++row) {
        std::vector<std::pair<int, int>> spans;
        // Ignition marks lie over the bands and would break the tiling check, so they are left
        // out. Wrapped pieces may come out of order, hence the sort before neighbours are
        // compared.
        for (const auto& it : items)
            if (!it.Line && it.Row == row && it.Color != PhaseIgnitionColor)
                spans.push_back({it.Rect.Left, it.Rect.Right});
        std::sort(spans.begin(), spans.end());
        ASSERT_FALSE(spans.empty());
        EXPECT_EQ(spans.front().first, 101) << row;
        EXPECT_EQ(spans.back().second, 819) << row;
        for (size_t i = 1; i < spans.size(); ++i)
            EXPECT_EQ(spans[i].first, spans[i - 1].second) << row << " " << i;
    }
    // Unmarking a position takes its row out.
    c.CylinderVisible[2] = false;
    EXPECT_EQ(PhaseRowCount(&c), 3);
    const auto three = PhaseMarks(c, 180, false);
    // Rows close up after the removal, so the last is number 2, yet its bands keep the shift of
    // their own position: 3 x 180 = 540, not 2 x 180.
    EXPECT_EQ(three.back().Row, 2);
    EXPECT_EQ(three[12].From, 540);  // the third row is position 3
    // None marked still leaves one row; a plain ruler has one.
    c.CylinderVisible.fill(false);
    EXPECT_EQ(PhaseRowCount(&c), 1);
    EXPECT_EQ(PhaseRowCount(nullptr), 1);
}

TEST(RulerSatelliteMath, PeriodicStartsReachIntoTheView) {
    // Starts repeat by 720 in both directions: 1120 - 720 = 400 and -10 + 720 = 710. The original
    // start stays in the list even outside the view. Without the flag a view of three cycles still
    // gets just one start, and a NaN bound gives an empty list.
    const struct {
        double a, b, vl, vr;
        bool many;
        std::vector<double> starts;
    } cases[] = {
        {0, 140, 0, 720, true, {0}},
        {1120, 1260, 0, 720, true, {400, 1120}},  // a band of a later cycle wraps back
        {-10, -10, 0, 720, true, {-10, 710}},     // the point before the view repeats inside
        {0, 140, 0, 2160, true, {0, 720, 1440}},
        {0, 140, 0, 2160, false, {0}},
        {0, 140, kNaN, 720, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PeriodicStarts(c.a, c.b, c.vl, c.vr, c.many), c.starts) << c.a << " " << c.vr;
    // A view of millions of cycles stays bounded.
    EXPECT_LE(PeriodicStarts(0, 140, 0, 1e12, true).size(), 4096u);
}

}  // namespace
}  // namespace vx
