// The TDC marking on tooth lists and marks built by hand: wheel measurement, the mark's
// place in the engine cycle and the TDC tooth.

#include "core/crank/MarkCps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/crank/CpsPattern.h"

namespace vx {
namespace {

constexpr double kRate = 200000;
constexpr double kPitch = 1000;  // samples per normal tooth pitch

// Relative pitches of one revolution, tooth interval by tooth interval.
std::vector<double> Wheel(int normal, std::vector<double> tail = {}) {
    std::vector<double> w(normal, 1.0);
    w.insert(w.end(), tail.begin(), tail.end());
    return w;
}

struct Rig {
    TSeekCpsPrm Cps;
    TSeekLfcPrm Lfc;
    TMarkCpsPrm Mark;

    Rig() {
        Cps.Rate = kRate;
        Cps.SamplePeriod = 1 / kRate;
        Cps.Rpm = 800;
        Cps.Cylinders = 4;
        Cps.PatternTdc = -1;
        Mark.Cps = &Cps;
        Mark.Lfc = &Lfc;
    }
    ~Rig() { MarkCpsFree(Mark); }

    void Pattern(const std::string& text) {
        Cps.Pattern = text;
        ParseCps(text, &Cps.PatternArr);
        Cps.PatternTdc = -1;
        for (std::size_t k = 1; k < Cps.PatternArr.size(); ++k)
            if (Cps.PatternArr[k] > 0) Cps.PatternTdc = Cps.PatternArr[k];
    }

    // `revs` revolutions of the wheel from tooth 0, revolution k stretched by scale(k);
    // the reference tooth is `ref`.
    void Teeth(
        const std::vector<double>& wheel, int revs, int ref,
        const std::function<double(int)>& scale = [](int) { return 1.0; }) {
        const int B = static_cast<int>(wheel.size());
        Cps.TeethPerRev = B;
        Cps.TeethPerCycle = 2 * B;
        Cps.RefTooth = ref;
        Cps.ToothPos.clear();
        double t = 5000;
        for (int k = 0; k < revs; ++k)
            for (int j = 0; j < B; ++j) {
                Cps.ToothPos.push_back(static_cast<std::int32_t>(std::lround(t)));
                t += wheel[j] * kPitch * scale(k);
            }
        Cps.ToothPos.push_back(static_cast<std::int32_t>(std::lround(t)));
        Cps.ToothCount = static_cast<std::int32_t>(Cps.ToothPos.size());
    }
};

// ---- Wheel measurement ----

struct GearCase {
    const char* Name;
    std::vector<double> Wheel;
    bool FromLfc;
    const char* Pattern;
    int Positions;
    const char* Text;
    bool Half;
    bool Mismatch;
    std::vector<int> Counts;  // PitchCount per wheel interval (empty: all 1)
};

class GearMeasurement : public testing::TestWithParam<GearCase> {};

TEST_P(GearMeasurement, GivesThePatternPitchCountsAndAngles) {
    const GearCase& g = GetParam();
    const int ref = 5;
    Rig r;
    r.Pattern(g.Pattern);
    r.Cps.PeriodFromLfc = g.FromLfc;
    // Twelve revolutions after the reference tooth, of slightly varying length.
    r.Teeth(g.Wheel, 13, ref, [](int k) { return 1 + 0.01 * (k % 3); });
    MarkCps(r.Mark);

    const int B = static_cast<int>(g.Wheel.size());
    ASSERT_EQ(r.Mark.GearPositions, g.Positions);
    EXPECT_EQ(r.Mark.GearText, g.Text);
    EXPECT_EQ(r.Mark.HalfPitches, g.Half);
    EXPECT_EQ(r.Mark.PatternMismatch, g.Mismatch);
    ASSERT_EQ(r.Mark.PitchCount.size(), static_cast<std::size_t>(B));
    for (int j = 0; j < B; ++j) {
        const int w = (j + ref) % B;  // tables count from the reference tooth
        const int want = g.Counts.empty() ? 1 : g.Counts[w];
        EXPECT_EQ(r.Mark.PitchCount[j], want) << j;
    }
    ASSERT_TRUE(r.Mark.TableReady);
    ASSERT_EQ(r.Mark.ToothAngle.size(), static_cast<std::size_t>(B + 1));
    EXPECT_EQ(r.Mark.ToothAngle[0], 0);
    EXPECT_NEAR(r.Mark.ToothAngle[B], 360, 1e-9);
    for (int j = 0; j < B; ++j) EXPECT_LT(r.Mark.ToothAngle[j], r.Mark.ToothAngle[j + 1]);
}

// 60-2-2: a gap after tooth 28 and one after tooth 55.
std::vector<double> TwoGaps() {
    std::vector<double> w = Wheel(28, {3});
    w.insert(w.end(), 26, 1.0);
    w.push_back(3);
    return w;
}

std::vector<int> CountsAt(int size, std::vector<std::pair<int, int>> at) {
    std::vector<int> c(size, 1);
    for (const auto& [k, v] : at) c[k] = v;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GearMeasurement,
    testing::Values(
        GearCase{"SixtyMinusTwo", Wheel(57, {3}), false, "", 60, "60-2", false, false,
                 CountsAt(58, {{57, 3}})},
        // The plus part of the user's pattern is not compared.
        GearCase{"SixtyMinusTwoWithTdc", Wheel(57, {3}), false, "60-2+20", 60, "60-2", false, false,
                 CountsAt(58, {{57, 3}})},
        GearCase{"OtherPatternGiven", Wheel(57, {3}), false, "36-1", 60, "60-2", false, true,
                 CountsAt(58, {{57, 3}})},
        GearCase{"ThirtySixMinusOne", Wheel(34, {2}), false, "36-1", 36, "36-1", false, false,
                 CountsAt(35, {{34, 2}})},
        GearCase{"TwoGaps", TwoGaps(), false, "", 60, "60-2-2", false, false,
                 CountsAt(56, {{28, 3}, {55, 3}})},
        // 1.6 beside 2.4 is a half-pitch pair: 1.5 (one position) and 2.5 (three).
        GearCase{"HalfPitches", Wheel(56, {1.6, 2.4}), false, "60-2", 60, "60-2", true, false,
                 CountsAt(58, {{57, 3}})},
        // Alone, 2.4 rounds to 2.
        GearCase{"LongPitchAlone", Wheel(57, {2.4}), false, "", 59, "59-1", false, false,
                 CountsAt(58, {{57, 2}})},
        // Teeth counted between first-cylinder marks: nearly even pitches are made even.
        GearCase{"FromMarksEven", Wheel(60), true, "", 60, "60", false, false, {}},
        GearCase{"FromMarksUneven", Wheel(57, {3}), true, "", 58, "58", false, false, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(GearMeasurement, TableFollowsTheRoundedPitches) {
    Rig r;
    r.Teeth(Wheel(56, {1.6, 2.4}), 13, 0);
    MarkCps(r.Mark);
    ASSERT_EQ(r.Mark.GearText, "60-2");
    const std::vector<double>& a = r.Mark.ToothAngle;
    EXPECT_NEAR(a[1] - a[0], 6, 1e-9);
    EXPECT_NEAR(a[57] - a[56], 9, 1e-9);   // 1.5 pitches
    EXPECT_NEAR(a[58] - a[57], 15, 1e-9);  // 2.5 pitches

    Rig even;
    even.Cps.PeriodFromLfc = true;
    even.Teeth(Wheel(40, {1.1, 0.9}), 13, 0);
    MarkCps(even.Mark);
    ASSERT_EQ(even.Mark.GearText, "42");
    for (int j = 0; j < 42; ++j) EXPECT_NEAR(even.Mark.ToothAngle[j], j * 360.0 / 42, 1e-9);

    // Too few teeth for the rule: the pitches stay as measured, scaled to a mean of one.
    Rig few;
    few.Cps.PeriodFromLfc = true;
    few.Teeth(Wheel(15, {1.1, 0.9}), 13, 0);
    MarkCps(few.Mark);
    EXPECT_EQ(few.Mark.GearText, "17");
    EXPECT_NEAR(few.Mark.ToothAngle[16] - few.Mark.ToothAngle[15], 1.1 * 360 / 17, 1e-3);
}

// Wheels drawn from their geometry: tooth edges at known crank angles passing at a constant
// speed. Whether or not the pitches add up to the counted positions (a pitch of 1.5 alone
// counts one), the table gives every tooth its true angle within one turn, and the speed
// read from it (angle step over time step) is the engine's.
struct GeometryCase {
    const char* Name;
    std::vector<double> Angles;  // of the teeth in one turn, degrees, increasing from 0
    const char* Text;
};

class WheelGeometry : public testing::TestWithParam<GeometryCase> {};

TEST_P(WheelGeometry, TableHoldsTheTrueAnglesAndTheSpeed) {
    const GeometryCase& g = GetParam();
    const int B = static_cast<int>(g.Angles.size());
    for (const double rpm : {600.0, 800.0, 2500.0}) {
        SCOPED_TRACE(rpm);
        const double perDegree = kRate / (6 * rpm);
        const int ref = 1;  // not tooth 0: the table starts at the reference tooth
        Rig r;
        r.Cps.TeethPerRev = B;
        r.Cps.TeethPerCycle = 2 * B;
        r.Cps.RefTooth = ref;
        for (int i = 0; i <= 14 * B; ++i) {
            const double angle = 360.0 * (i / B) + g.Angles[static_cast<std::size_t>(i % B)];
            r.Cps.ToothPos.push_back(
                static_cast<std::int32_t>(std::lround(5000 + angle * perDegree)));
        }
        r.Cps.ToothCount = static_cast<std::int32_t>(r.Cps.ToothPos.size());
        MarkCps(r.Mark);
        ASSERT_TRUE(r.Mark.TableReady);
        EXPECT_EQ(r.Mark.GearText, g.Text);
        const std::vector<double>& a = r.Mark.ToothAngle;
        ASSERT_EQ(a.size(), static_cast<std::size_t>(B + 1));
        EXPECT_NEAR(a[static_cast<std::size_t>(B)] - a[0], 360, 1e-9);
        for (int j = 0; j < B; ++j) {
            SCOPED_TRACE(j);
            const auto w = static_cast<std::size_t>((ref + j) % B);
            double want = g.Angles[w] - g.Angles[static_cast<std::size_t>(ref)];
            if (want < 0) want += 360;
            EXPECT_NEAR(a[static_cast<std::size_t>(j)], want, 1e-9);
            // Within what the edges' rounding to whole samples allows.
            const double samples = r.Cps.ToothPos[ref + j + 1] - r.Cps.ToothPos[ref + j];
            const double step = a[static_cast<std::size_t>(j) + 1] - a[static_cast<std::size_t>(j)];
            EXPECT_NEAR(step / 6 / (samples / kRate), rpm, 1.01 * rpm / samples);
        }
    }
}

// Teeth every `step` degrees from 0 with the given ones left out.
std::vector<double> Teeth(double step, std::vector<int> missing = {}) {
    std::vector<double> a;
    for (int k = 0; k * step < 360 - 1e-9; ++k)
        if (std::find(missing.begin(), missing.end(), k) == missing.end()) a.push_back(k * step);
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WheelGeometry,
    testing::Values(
        // Two unequal teeth a half-turn: pitches of 72 and 108 degrees (1 and 1.5).
        GeometryCase{"TwoUnequalPerHalfTurn", {0, 72, 180, 252}, "4"},
        // Three: 48 and 72 degrees in turn.
        GeometryCase{"ThreeUnequalPerHalfTurn", {0, 48, 120, 168, 240, 288}, "6"},
        // 35 teeth: 34 equal pitches and one of one and a half.
        GeometryCase{"OneLongPitch",
                     [] {
                         std::vector<double> a;
                         for (int k = 0; k < 35; ++k) a.push_back(k * 360 / 35.5);
                         return a;
                     }(),
                     "35"},
        // Wheels whose pitches add up, as before: teeth and gaps, a 1.5 beside its 2.5.
        GeometryCase{"SixtyMinusTwo", Teeth(6, {58, 59}), "60-2"},
        GeometryCase{"ThirtySixMinusOneMinusOne", Teeth(10, {17, 35}), "36-1-1"},
        GeometryCase{"HalfPitchPair",
                     [] {
                         std::vector<double> a = Teeth(6, {58, 59});
                         a.back() += 3;  // the last tooth before the gap half a pitch late
                         return a;
                     }(),
                     "60-2"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(GearMeasurement, WaitsForEnoughRevolutionsThatAgree) {
    const std::vector<double> w = Wheel(57, {3});
    // Nine whole revolutions after the reference tooth: not yet.
    Rig nine;
    nine.Teeth(w, 9, 0);
    MarkCps(nine.Mark);
    EXPECT_EQ(nine.Mark.GearPositions, 0);
    EXPECT_FALSE(nine.Mark.TableReady);
    EXPECT_EQ(nine.Mark.NextCheck, nine.Cps.ToothCount + 9);

    // Revolutions far from their mean length: only the 0.6 .. 1.4 band would take a few.
    const auto wild = [](int k) { return k < 3 ? 1.0 : (k % 2 ? 0.5 : 1.5); };
    Rig thirty;
    thirty.Teeth(w, 30, 0, wild);
    MarkCps(thirty.Mark);
    EXPECT_EQ(thirty.Mark.GearPositions, 0);
    EXPECT_EQ(thirty.Mark.NextCheck, thirty.Cps.ToothCount + 30);

    // Beyond thirty revolutions the widest band is used as it stands.
    Rig more;
    more.Teeth(w, 33, 0, wild);
    MarkCps(more.Mark);
    EXPECT_EQ(more.Mark.GearText, "60-2");

    // No revolution near the mean at all: nothing to measure (no division by zero).
    Rig none;
    none.Teeth(w, 33, 0, [](int k) { return k % 2 ? 0.3 : 1.7; });
    MarkCps(none.Mark);
    EXPECT_EQ(none.Mark.GearPositions, 0);
    EXPECT_FALSE(none.Mark.TableReady);
}

// ---- First-cylinder mark ----

// A gapless ten-tooth wheel (36 degrees a tooth) and marks at the given places of the
// cycle, in teeth from the reference tooth (tooth 0), one per cycle from cycle `from` on.
struct MarkRig : Rig {
    MarkRig() {
        Teeth(Wheel(10), 40, 0);
        MarkCps(Mark);  // measures the wheel
        Cps.MeasuredRpm = static_cast<std::int32_t>(120 * kRate / (20 * kPitch));  // 1200
    }
    std::int32_t At(double teeth) const {
        return Cps.ToothPos[0] + static_cast<std::int32_t>(std::lround(teeth * kPitch));
    }
    void Marks(const std::vector<double>& teeth) {
        Lfc.Marks.clear();
        for (const double t : teeth) Lfc.Marks.push_back(t < 0 ? -At(-t) : At(t));
        Lfc.MarkCount = static_cast<std::int32_t>(Lfc.Marks.size());
    }
};

TEST(MarkPlace, EndAndStartOfTheCycleAverageToItsStart) {
    for (const double d : {0.1, 0.125}) {
        MarkRig r;
        ASSERT_TRUE(r.Mark.TableReady);
        r.Lfc.Finished = true;  // exactly two marks: both are used
        r.Marks({20 - d, 20 + d});
        MarkCps(r.Mark);
        ASSERT_TRUE(r.Mark.MarkFound) << d;
        EXPECT_GE(r.Mark.MarkTooth, 0) << d;
        EXPECT_LT(r.Mark.MarkTooth, 20) << d;
        EXPECT_NEAR(std::min(r.Mark.MarkTooth, 20 - r.Mark.MarkTooth), 0, 1e-9) << d;
    }
}

struct PlaceCase {
    const char* Name;
    std::vector<double> Marks;  // teeth from the reference tooth; negative: not found
    bool SeekingFinished;
    bool Found;
    double Tooth;
    double Angle;
};

class MarkPlaceTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(MarkPlaceTable, AveragesTheMarksOfTypicalCycles) {
    const PlaceCase& k = GetParam();
    MarkRig r;
    r.Cps.Finished = k.SeekingFinished;
    r.Marks(k.Marks);
    MarkCps(r.Mark);
    ASSERT_EQ(r.Mark.MarkFound, k.Found);
    if (!k.Found) return;
    EXPECT_NEAR(r.Mark.MarkTooth, k.Tooth, 1e-6);
    EXPECT_TRUE(r.Mark.MarkAngleDone);
    EXPECT_NEAR(r.Mark.MarkAngle, k.Angle, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MarkPlaceTable,
    testing::Values(
        PlaceCase{
            "FiveGoodCycles", {7.25, 27.25, 47.25, 67.25, 87.25, 107.25}, false, true, 7.25, 261},
        PlaceCase{"SecondTurn", {13.5, 33.5, 53.5, 73.5, 93.5, 113.5}, false, true, 13.5, 486},
        // A cycle of the wrong speed and a missing mark are left out of the mean.
        PlaceCase{"OddCyclesLeftOut",
                  {7.25, 27.25, 47.25, 60.0, 87.25, 107.25, 127.25, -147.25, 167.25, 187.25},
                  false,
                  true,
                  7.25,
                  261},
        // Too few agreeing cycles at a low speed: wait, unless the teeth are all in.
        PlaceCase{"TooFewYet", {7.25, 27.25, 47.25}, false, false, 0, 0},
        PlaceCase{"TooFewButTeethAllIn", {7.25, 27.5, 47.25}, true, true, 7.375, 265.5}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Top dead centre ----

struct TdcCase {
    const char* Name;
    const char* Pattern;
    double MarkTooth;
    int Spark;
    int Slot;
    bool Found;
    int Tooth;
    int FromGap;
    bool FromPattern;
    double TdcAngle;
};

class TdcTooth : public testing::TestWithParam<TdcCase> {};

TEST_P(TdcTooth, IsFoundFromTheMarkAndTheAdvance) {
    const TdcCase& k = GetParam();
    Rig r;
    r.Pattern(k.Pattern);
    r.Teeth(Wheel(57, {3}), 13, 0);  // tooth j of the table is tooth j of the wheel
    MarkCps(r.Mark);
    ASSERT_EQ(r.Mark.GearText, "60-2");
    r.Mark.SparkAngle = k.Spark;
    r.Mark.TriggerSlot = static_cast<std::uint8_t>(k.Slot);
    r.Mark.MarkFound = true;
    r.Mark.MarkTooth = k.MarkTooth;
    MarkCps(r.Mark);
    EXPECT_TRUE(r.Mark.TdcDone);
    ASSERT_EQ(r.Mark.TdcFound, k.Found);
    if (!k.Found) return;
    EXPECT_EQ(r.Mark.TdcTooth, k.Tooth);
    EXPECT_EQ(r.Mark.TdcFromGap, k.FromGap);
    EXPECT_EQ(r.Mark.TdcFromPattern, k.FromPattern);
    if (k.FromPattern) {
        EXPECT_NEAR(r.Mark.TdcAngle, k.TdcAngle, 1e-9);
    }
    // Searched once only.
    r.Mark.SparkAngle += 60;
    MarkCps(r.Mark);
    EXPECT_EQ(r.Mark.TdcTooth, k.Tooth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TdcTooth,
    testing::Values(
        // 12 degrees after the mark on tooth 10: tooth 12, 13 teeth after tooth 57 (the last
        // before the gap).
        TdcCase{"Forward", "60-2", 10.0, 12, 0, true, 12, 13, false, 0},
        // Half way between two teeth the step is taken.
        TdcCase{"TieStepsOn", "60-2", 10.5, 0, 0, true, 11, 12, false, 0},
        // From inside the gap (18 degrees) across it to the next turn.
        TdcCase{"AcrossTheGap", "60-2", 57.5, 15, 0, true, 59, 2, false, 0},
        // The pickup's cylinder fires a quarter cycle after cylinder 1: back 170 degrees,
        // across the gap.
        TdcCase{"OtherCylinderBack", "60-2", 10.0, 10, 1, true, -16, 43, false, 0},
        // Half a cycle: the same tooth a turn earlier.
        TdcCase{"HalfACycleBack", "60-2", 10.0, 12, 2, true, -46, 13, false, 0},
        // The pattern names tooth 20 after the gap: the nearest gap to the found tooth.
        TdcCase{"FromThePattern", "60-2+20", 10.0, 12, 0, true, 19, 13, true, 114},
        // Found a turn earlier: the tooth counts back and the angle is the pickup's own.
        TdcCase{"FromThePatternOtherCylinder", "60-2+20", 10.0, 12, 1, true, -39, 43, true, -66},
        // Nothing to count from: no pattern, or a pattern that did not match.
        TdcCase{"NoPattern", "", 10.0, 12, 0, false, 0, 0, false, 0},
        TdcCase{"PatternMismatch", "36-1", 10.0, 12, 0, false, 0, 0, false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(TdcTooth, DegenerateTablesAndAdvancesEndTheSearch) {
    // An advance of millions of degrees never arrives; the search gives up.
    Rig far;
    far.Pattern("60-2");
    far.Teeth(Wheel(57, {3}), 13, 0);
    MarkCps(far.Mark);
    far.Mark.SparkAngle = 2000000000;
    far.Mark.MarkFound = true;
    MarkCps(far.Mark);
    EXPECT_TRUE(far.Mark.TdcDone);
    EXPECT_FALSE(far.Mark.TdcFound);

    // A flat table would never move the angle.
    Rig flat;
    flat.Pattern("60-2");
    flat.Teeth(Wheel(57, {3}), 13, 0);
    MarkCps(flat.Mark);
    std::fill(flat.Mark.ToothAngle.begin(), flat.Mark.ToothAngle.end(), 0.0);
    flat.Mark.SparkAngle = 30;
    flat.Mark.MarkFound = true;
    MarkCps(flat.Mark);
    EXPECT_FALSE(flat.Mark.TdcFound);

    // No cylinders given: the firing-order offset is taken as none.
    Rig noCyl;
    noCyl.Pattern("60-2");
    noCyl.Cps.Cylinders = 0;
    noCyl.Teeth(Wheel(57, {3}), 13, 0);
    MarkCps(noCyl.Mark);
    noCyl.Mark.SparkAngle = 12;
    noCyl.Mark.TriggerSlot = 3;
    noCyl.Mark.MarkFound = true;
    noCyl.Mark.MarkTooth = 10;
    MarkCps(noCyl.Mark);
    EXPECT_TRUE(noCyl.Mark.TdcFound);
    EXPECT_EQ(noCyl.Mark.TdcTooth, 12);
}

// ---- Outside input ----

TEST(MarkCpsGuards, MissingRecordsAndOddTeethAreHarmless) {
    TMarkCpsPrm none;
    MarkCps(none);  // no tooth seeking at all
    EXPECT_EQ(none.GearPositions, 0);

    Rig r;
    r.Mark.Lfc = nullptr;
    r.Teeth(Wheel(57, {3}), 13, 0);
    r.Cps.ToothCount = 100000;  // more than the list holds
    MarkCps(r.Mark);
    EXPECT_EQ(r.Mark.GearText, "60-2");
    EXPECT_FALSE(r.Mark.MarkFound);

    Rig late;
    late.Teeth(Wheel(57, {3}), 13, 0);
    late.Cps.RefTooth = late.Cps.ToothCount + 5;  // beyond the list
    MarkCps(late.Mark);
    EXPECT_EQ(late.Mark.GearPositions, 0);
    EXPECT_FALSE(late.Mark.CalibInit);

    // Marks that repeat a position give no speed, not a division by zero.
    MarkRig same;
    same.Marks({7.25, 7.25, 7.25, 7.25, 7.25, 7.25});
    MarkCps(same.Mark);
    EXPECT_FALSE(same.Mark.MarkFound);
}

}  // namespace
}  // namespace vx
