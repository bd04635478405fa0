// The cylinder-pressure analysis' last steps on constructed inputs: the valve events on a
// gas-quantity curve with planted changes, the result lines and the verdict, the three
// load maps and their axes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"

namespace vx {
namespace {

// An averaged gas quantity over -360..359 from its increments (0 unless planted).
TCpxAverages GasFromIncrements(const std::vector<std::pair<int, double>>& planted) {
    // Each entry of GasByAngle belongs to angle GasFirst + index, so angle k sits at index k +
    // 360. The test below relies on that offset when it looks up the expected gas value.
    TCpxAverages avg;
    avg.GasFirst = -360;
    // The sum starts at 100 and is a running total: an increment planted at angle k shifts the
    // value at k and at every later angle. One planted entry therefore makes a lasting step, not a
    // spike.
    double m = 100;
    for (int k = -360; k <= 359; ++k) {
        // Several entries may name the same angle and they all add up, so overlapping dips and
        // jumps combine.
        for (const auto& [at, inc] : planted)
            if (at == k) m += inc;
        avg.GasByAngle.push_back(m);
        avg.Gas.push_back({0, m, CpxStrokeOf(k)});
        avg.Polar.push_back({static_cast<double>(-k), m, CpxStrokeOf(k)});
    }
    // The pressure series is wider than the gas one, -450..809 against -360..359, so the same
    // angle has a different index in each. Its value is half the angle, which lets a test tell
    // from the value alone which angle was read.
    for (int k = -450; k <= 809; ++k) avg.Pressure.push_back({static_cast<double>(k), k * 0.5});
    return avg;
}

// A dip of 10 degrees (increments of -depth / 10) whose 10-degree mean is deepest at `at`.
void Dip(std::vector<std::pair<int, double>>& planted, int at, double depth) {
    // Ten equal increments add up to -depth, for example 0.1 lost at each angle from -154 to -145
    // for a dip of depth 1 at -150. The curve stays lower by depth afterwards.
    for (int k = at - 4; k <= at + 5; ++k) planted.push_back({k, -depth / 10});
}

// Each case plants known steps in a flat gas curve and expects the two valve angles back. The
// intake closing is reported one cycle on from where the dip lies: a dip at -150 gives -150 + 720
// = 570. The two cases with dips at -146 and -190 differ only in the exhaust jump, so they show
// that the mirror preference needs a found exhaust opening: 574 with it, 530 without.
TEST(PressureValves, EventsOnAConstructedGasCurve) {
    const struct {
        const char* Name;
        int Evo;  // the 40-degree mean first reaches a quarter of its top here
        std::vector<std::pair<int, double>> Dips;  // (angle, depth) of the 10-degree dips
        double WantEvo, WantIvc;
    } cases[] = {
        {"one dip", 145, {{-150, 1}}, 145, 570},
        {"later events", 160, {{-130, 1}}, 160, 590},
        // A shallow dip mirroring EVO about TDC outweighs a deeper one further on.
        {"the mirror of EVO", 145, {{-146, 0.5}, {-190, 1}}, 145, 574},
        {"no mirror without EVO", -1, {{-146, 0.5}, {-190, 1}}, kCpxNaN, 530},
        {"a dip too shallow everywhere", 145, {{-120, 0.3}, {-190, 1}}, 145, 530},
        {"no dip", 145, {}, 145, kCpxNaN},
        // A curve that never rises has no opening (not one at 60 degrees).
        {"nothing rises", -1, {{-150, 1}}, kCpxNaN, 570},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<int, double>> planted;
        // The exhaust valve: a jump the 40-degree window first sees 20 degrees ahead.
        if (c.Evo > 0) planted.push_back({c.Evo + 20, 40});
        for (const auto& [at, depth] : c.Dips) Dip(planted, at, depth);
        TCpxRun run;
        TCpxResults res;
        res.Averages = GasFromIncrements(planted);
        FindValveEvents(run, res);
        const auto& ev = res.ValveEvents;
        // NaN compares unequal to itself, so an event expected to be missing needs its own check
        // instead of EXPECT_EQ.
        if (std::isnan(c.WantEvo)) {
            EXPECT_TRUE(std::isnan(ev[kCpxExhaustOpens][kCpxEventAngle]));
        } else {
            EXPECT_EQ(ev[kCpxExhaustOpens][kCpxEventAngle], c.WantEvo);
        }
        if (std::isnan(c.WantIvc)) {
            EXPECT_TRUE(std::isnan(ev[kCpxIntakeCloses][kCpxEventAngle]));
        } else {
            EXPECT_EQ(ev[kCpxIntakeCloses][kCpxEventAngle], c.WantIvc);
            // The values at IVC - 720 of the averaged series.
            const int k = static_cast<int>(c.WantIvc) - 720;
            // For an intake closing at 570, k is -150: the pressure must be -75 and the gas the
            // entry at index 210.
            EXPECT_EQ(ev[kCpxIntakeCloses][kCpxEventPressure], k * 0.5);
            EXPECT_EQ(ev[kCpxIntakeCloses][kCpxEventGas],
                      res.Averages.GasByAngle[static_cast<std::size_t>(k + 360)]);
            // The helper stores the same running sum in the polar series, though under the negated
            // angle, so both cells must agree when the same crank angle is read.
            EXPECT_EQ(ev[kCpxIntakeCloses][kCpxEventPolar], ev[kCpxIntakeCloses][kCpxEventGas]);
        }
        if (!std::isnan(c.WantEvo)) {
            // The exhaust opening already lies inside the averaged range, so no 720 is taken off:
            // 145 gives 72.5.
            EXPECT_EQ(ev[kCpxExhaustOpens][kCpxEventPressure], c.WantEvo * 0.5);
        }
    }
}

TEST(PressureValves, NoAverageNoEvents) {
    TCpxRun run;
    TCpxResults res;
    // A leftover value is planted first. With empty averages the step must overwrite it with NaN,
    // not just leave the table as it was.
    res.ValveEvents[0][0] = 145;
    FindValveEvents(run, res);
    for (const auto& row : res.ValveEvents)
        for (double cell : row) EXPECT_TRUE(std::isnan(cell));
}

// The lines the two result steps add after a message.
std::vector<std::string> Lines(double ratio, double losses, double evo, double ivc) {
    TResultList list;
    // The list must not be empty beforehand, because the blank separator line is added only after
    // earlier lines. This first line is dropped again from the returned lines.
    list.AddWarning("before");
    TCpxRun run;
    run.Messages = &list;
    TCpxResults res;
    // Every cell starts as NaN, so only the two angles set below count as found.
    for (auto& row : res.ValveEvents) row.fill(kCpxNaN);
    res.Compression = ratio;
    res.Losses = losses;
    res.ValveEvents[kCpxExhaustOpens][kCpxEventAngle] = evo;
    res.ValveEvents[kCpxIntakeCloses][kCpxEventAngle] = ivc;
    // The order matters to the expected lists: the result lines come first, then the engine state.
    AddCpxResultLines(run, res);
    AddEngineStateLine(run, res);
    return {list.Lines().begin() + 1, list.Lines().end()};
}

// Angles are printed relative to a dead centre with the absolute one in brackets: 145 - 180 = -35
// and 570 - 540 = 30. The verdict takes the sum of the two relative angles over 30 as teeth: (-20
// + 50) / 30 = 1 is one tooth late, and (-50 - 20) / 30 = -2.33 rounds to two teeth early. If
// either angle is missing the state is unknown. Losses of 15 still print with a decimal, while
// 15.04 prints as a whole number.
TEST(PressureLines, RatioLossesAndValves) {
    const std::string normal = "[G] Состояние двигателя: норма - не исправностей не обнаружено.";
    const std::string unknown =
        "[?] Состояние двигателя: не определено - не возможно определить и сравнить ни одни из "
        "параметров двигателя.";
    const std::string tail =
        ". У двигателей с одним распредвалом (SOHC) угол открытия выпускного клапана обычно "
        "симметричен углу закрытия впускного клапана относительно 360°, т.е. численно значения "
        "этих углов примерно равны, например откр. вып: -35° и закр. вп: +30°.";
    const struct {
        double Ratio, Losses, Evo, Ivc;
        std::vector<std::string> Want;
    } cases[] = {
        {10.2,
         23.4,
         145,
         570,
         {"", "{i} Результаты анализа:", "Степень сжатия: 10,2 : 1", "Средние потери: 23%",
          "Откр. вып: -35° (145°), Закр. вп: 30° (570°)", "", normal}},
        {10.25,
         7.26,
         160,
         590,
         {"", "{i} Результаты анализа:", "Степень сжатия: 10,3 : 1", "Средние потери: 7,3%",
          "Откр. вып: -20° (160°), Закр. вп: 50° (590°)", "", "[R] Состояние двигателя: ",
          "(!) Выпускной и впускной распредвалы установлены на 1 зуб(а) позже" + tail}},
        {9.0,
         7.25,
         130,
         520,
         {"", "{i} Результаты анализа:", "Степень сжатия: 9,0 : 1", "Средние потери: 7,3%",
          "Откр. вып: -50° (130°), Закр. вп: -20° (520°)", "", "[R] Состояние двигателя: ",
          "(!) Выпускной и впускной распредвалы установлены на 2 зуб(а) раньше" + tail}},
        {10,
         kCpxNaN,
         kCpxNaN,
         570,
         {"", "{i} Результаты анализа:", "Степень сжатия: 10,0 : 1",
          "Средние потери: не определены", "Откр. вып: не определен, Закр. вп: 30° (570°)", "",
          unknown}},
        {10,
         15,
         145,
         kCpxNaN,
         {"", "{i} Результаты анализа:", "Степень сжатия: 10,0 : 1", "Средние потери: 15,0%",
          "Откр. вып: -35° (145°), Закр. вп: не определен", "", unknown}},
        // Half a tooth rounds to even: (-35 + 50) / 30 = 0.5 -> 0.
        {10,
         15.04,
         145,
         590,
         {"", "{i} Результаты анализа:", "Степень сжатия: 10,0 : 1", "Средние потери: 15%",
          "Откр. вып: -35° (145°), Закр. вп: 50° (590°)", "", normal}},
    };
    for (const auto& c : cases) {
        // Entry 4 of each expected list is the valve line, which differs in every case and so
        // names the failing one.
        SCOPED_TRACE(c.Want[4]);
        EXPECT_EQ(Lines(c.Ratio, c.Losses, c.Evo, c.Ivc), c.Want);
    }
}

// The counterpart of the lines above: with nothing before it the heading must come first.
TEST(PressureLines, AnEmptyListStartsWithoutABlankLine) {
    TResultList list;
    TCpxRun run;
    run.Messages = &list;
    TCpxResults res;
    for (auto& row : res.ValveEvents) row.fill(kCpxNaN);
    AddCpxResultLines(run, res);
    ASSERT_FALSE(list.Empty());
    EXPECT_EQ(list.Lines().front(), "{i} Результаты анализа:");
    // The caller passes both the relative and the absolute angle, here 182.5 - 180 = 2.5. The
    // suffix follows the text, and a fractional angle keeps its decimal comma.
    EXPECT_EQ(AppendValveEventText("A: ", "; ", 2.5, 182.5), "A: 2,5° (182,5°); ");
    EXPECT_EQ(AppendValveEventText("A: ", "", kCpxNaN, kCpxNaN), "A: не определен");
}

// Cycles every 720 degrees at the given speeds and load classes on a flat grid.
struct TMapFixture {
    TCpxRun Run;
    TCpxResults Res;
    TMapFixture(const std::vector<double>& rpm, double gridValue = 0) {
        // The grid has one value per degree, with 450 spare degrees at each end of the cycles' own
        // 720 each; three cycles take 450 + 2160 + 450 = 3060 values.
        Res.Grid.assign(450 + 720 * rpm.size() + 450, gridValue);
        for (std::size_t i = 0; i < rpm.size(); ++i) {
            TCpxCycle c;
            c.Angle = 720.0 * static_cast<double>(i);
            c.Rpm = rpm[i];
            // Classes run 0..10 and then repeat, so in the short fixtures used here a cycle's
            // class equals its index.
            c.LoadClass = static_cast<std::uint8_t>(i % 11);
            Res.Cycles.push_back(c);
            Run.LoadClassSeen[c.LoadClass] = true;
        }
        Res.CycleCount = static_cast<std::int32_t>(rpm.size());
        Run.CylinderCount = 4;
    }
};

// The advance is the distance from a mark to the TDC it precedes, less whole ignition intervals of
// 720 / cylinders: 190 - 180 = 10 with four cylinders, 130 - 120 = 10 with six. The soft hose
// takes 1.92 degrees off at 800 rpm; in proportion to speed that would be 7.2 at 3000 and leave
// 2.8, so the expected 0 shows that the correction grows faster than the speed.
TEST(PressureMaps, SparkAdvanceFromTheMarks) {
    const struct {
        const char* Name;
        double Rpm;
        double MarkBefore;  // degrees the mark comes before each TDC
        bool Flexible;
        int Cylinders;
        double Want;
    } cases[] = {
        {"a mark 10 degrees before TDC", 800, 10, false, 4, 10},
        {"a soft hose at 800 rpm", 800, 10, true, 4, 10 - 1.92},
        {"a soft hose at 3000 rpm", 3000, 10, true, 4, 0},
        {"the mark of the cylinder before", 800, 190, false, 4, 10},
        {"six cylinders", 800, 130, false, 6, 10},
        {"no valid order: four", 800, 190, false, 0, 10},
        {"a mark just after TDC", 800, -15, false, 4, -15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TMapFixture f({c.Rpm, c.Rpm, c.Rpm, c.Rpm});
        f.Run.FlexibleExtender = c.Flexible;
        f.Run.CylinderCount = c.Cylinders;
        for (const TCpxCycle& cy : f.Res.Cycles)
            f.Run.MarkAngles.push_back(cy.Angle - c.MarkBefore);
        f.Run.MarkAngles.push_back(kCpxNaN);  // a mark off the grid
        BuildSparkAdvanceMap(f.Run, f.Res);
        // Five marks give four points: the NaN mark must be skipped without disturbing the pairing
        // of the others.
        ASSERT_EQ(f.Res.Maps.SparkAdvance.size(), 4u);
        EXPECT_EQ(f.Res.SparkCycles, (std::vector<std::int32_t>{0, 1, 2, 3}));
        for (const TCpxMapPoint& p : f.Res.Maps.SparkAdvance) {
            EXPECT_NEAR(p.Y, c.Want, 1e-9);
            EXPECT_EQ(p.Rpm, c.Rpm);
            EXPECT_EQ(p.LoadClass, f.Res.Cycles[static_cast<std::size_t>(p.Cycle)].LoadClass);
        }
    }
}

TEST(PressureMaps, MarksWithoutANearCycleGiveNoPoint) {
    TMapFixture f({800, 800});
    // 30 degrees after the TDC: no cycle within 20 degrees before; one mark per cycle.
    f.Run.MarkAngles = {30, 30, 650};
    BuildSparkAdvanceMap(f.Run, f.Res);
    ASSERT_EQ(f.Res.Maps.SparkAdvance.size(), 1u);
    EXPECT_EQ(f.Res.SparkCycles, (std::vector<std::int32_t>{1}));
    // The mark at 650 is 720 - 650 = 70 degrees before the second TDC. With 180 degrees between
    // ignitions folding starts only near a full interval, which is why 190 is folded in the test
    // above and 70 is kept.
    EXPECT_EQ(f.Res.Maps.SparkAdvance[0].Y, 70);  // under 180 - 40: not folded
}

// Both maps are straight lines of the grid value with limits. Intake at 2.0 would be 105.35 and is
// held at 100, and at -1.5 both would be negative and are held at 0. The exhaust value 38.575 at
// 2.0 is simply the line, 2 * 14.2876 + 10, not a limit.
TEST(PressureMaps, IntakeAndExhaustPointsKeepEveryClass) {
    const struct {
        double Grid, Intake, Exhaust;
    } cases[] = {
        {-0.5, (-0.5 + 1.01) * 35, -0.5 * 11.430052302761343 * 1.25 + 10},
        {0.2, (0.2 + 1.01) * 35, 0.2 * 11.430052302761343 * 1.25 + 10},
        {2.0, 100, 38.575130756903},
        {-1.5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Grid);
        TMapFixture f({800, 900, 1000}, c.Grid);
        BuildIntakeMap(f.Run, f.Res);
        BuildExhaustMap(f.Run, f.Res);
        ASSERT_EQ(f.Res.Maps.Intake.size(), 3u);
        ASSERT_EQ(f.Res.Maps.Exhaust.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(f.Res.Maps.Intake[i].Y, c.Intake, 1e-9);
            EXPECT_NEAR(f.Res.Maps.Exhaust[i].Y, c.Exhaust, 1e-9);
            // Each point keeps its cycle and class, ticked or not: the window decides.
            EXPECT_EQ(f.Res.Maps.Intake[i].Cycle, static_cast<std::int32_t>(i));
            EXPECT_EQ(f.Res.Maps.Intake[i].LoadClass, i);
            EXPECT_EQ(f.Res.Maps.Exhaust[i].Rpm, f.Res.Cycles[i].Rpm);
        }
        // The classes shown at first are exactly those that occurred in the run.
        EXPECT_EQ(f.Res.Maps.ClassShown, f.Run.LoadClassSeen);
        EXPECT_TRUE(f.Res.Maps.IntakeRange.has_value());
    }
}

// The speed axis reaches 100 rpm past the points before rounding to hundreds. The value axis is
// the middle of the points plus and minus 1.1 times their half span: 0..20 gives 10 ± 11, so
// -1..21. The exhaust map has no minimum half span of 5, but widens to hold its line with 1 to
// spare: at 1900 rpm 14.75 - 1 = 13.75, at 4100 rpm 20.25 + 1 = 21.25.
TEST(PressureMaps, TheAxesOfALoadMap) {
    const auto pts = [](std::vector<std::pair<double, double>> xy) {
        std::vector<TCpxMapPoint> p;
        for (const auto& [x, y] : xy) p.push_back({x, y, 0, 0});
        return p;
    };
    const struct {
        const char* Name;
        TCpxMapKind Kind;
        std::vector<TCpxMapPoint> Points;
        TCpxMapRange Want;
    } cases[] = {
        // 650 and 950 round to the even hundred: 600 and 1000; half at least 5.
        {"intake", TCpxMapKind::Intake, pts({{750, 40}, {850, 42}}), {600, 1000, 36, 46}},
        {"halves to even",
         TCpxMapKind::SparkAdvance,
         pts({{1150, 0}, {1250, 20}}),
         {1000, 1400, -1, 21}},
        {"never below 0 rpm", TCpxMapKind::Intake, pts({{30, 50}}), {0, 100, 45, 55}},
        // The reference line 0.0025 rpm + 10 in view: 13.75 at 1900 and 18.75 at 3100.
        {"exhaust about its line",
         TCpxMapKind::Exhaust,
         pts({{2000, 20}, {3000, 22}}),
         {1900, 3100, 13.75, 22.1}},
        {"exhaust above its line",
         TCpxMapKind::Exhaust,
         pts({{800, 30}, {1000, 60}}),
         {700, 1100, 10.75, 61.5}},
        {"exhaust under its line",
         TCpxMapKind::Exhaust,
         pts({{4000, 1}, {4000, 2}}),
         {3900, 4100, 0.95, 21.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TCpxMapRange> r = ScaleLoadMapChart(c.Points, c.Kind);
        ASSERT_TRUE(r.has_value());
        EXPECT_DOUBLE_EQ(r->RpmMin, c.Want.RpmMin);
        EXPECT_DOUBLE_EQ(r->RpmMax, c.Want.RpmMax);
        EXPECT_NEAR(r->YMin, c.Want.YMin, 1e-9);
        EXPECT_NEAR(r->YMax, c.Want.YMax, 1e-9);
    }
    // Without points there is nothing to scale, so the result is empty and a caller must check it
    // before use.
    EXPECT_FALSE(ScaleLoadMapChart({}, TCpxMapKind::Intake).has_value());
}

}  // namespace
}  // namespace vx
