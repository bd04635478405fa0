// The TDC marking behind both seekings, on generated crank-sensor and synchronisation
// signals: wheel measurement, ring-gear calibration on a coast-down and the TDC tooth; and
// the chain's owner that feeds them.

#include "core/crank/MarkCps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "tests/sim/CrankRunHelpers.h"

namespace vx {
namespace {

using test::Analyse;
using test::CrankRun;
using test::SyncWheel;

constexpr double kRate = 200000;

// Index of the found tooth nearest to a sample.
std::int32_t NearestTooth(const TSeekCpsPrm& C, double at) {
    std::int32_t best = 0;
    for (std::int32_t i = 1; i < C.ToothCount; ++i)
        if (std::fabs(C.ToothPos[i] - at) < std::fabs(C.ToothPos[best] - at)) best = i;
    return best;
}

std::int32_t Wrap(std::int64_t a, std::int32_t n) {
    const std::int64_t r = a % n;
    return static_cast<std::int32_t>(r < 0 ? r + n : r);
}

// Table index (teeth from the reference tooth, within a turn) of wheel position 0.
std::int32_t TableIndexOfPositionZero(const CrankRun& r, const CrankSignal& sig) {
    const TSeekCpsPrm& C = r.Cps();
    const double edge = sig.Teeth[20 * C.TeethPerRev];  // position 0 of the 21st turn
    return Wrap(NearestTooth(C, edge) - C.RefTooth, C.TeethPerRev);
}

// ---- Wheel measurement ----

struct PatternCase {
    const char* Name;
    const char* Pattern;
    bool Mismatch;
};

class GeneratedWheel : public testing::TestWithParam<PatternCase> {};

TEST_P(GeneratedWheel, IsMeasuredAfterTenRevolutions) {
    CrankConfig c = SyncWheel(kRate, CrankSensor::Inductive);
    c.Profile = {{3.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 2.2);
    CrankSettings s = test::Settings();
    s.Pattern = GetParam().Pattern;
    const CrankRun r = Analyse(sig, s);
    const TSeekCpsPrm& C = r.Cps();
    ASSERT_EQ(C.TeethPerRev, 58);
    const TMarkCpsPrm& M = r.Mark();
    ASSERT_EQ(M.GearPositions, 60);
    EXPECT_EQ(M.GearText, "60-2");
    EXPECT_FALSE(M.HalfPitches);
    EXPECT_EQ(M.PatternMismatch, GetParam().Mismatch);
    // Three pitches at the gap interval, one elsewhere.
    ASSERT_EQ(M.PitchCount.size(), 58u);
    const double pitch = kRate * 60 / 800 / 60;
    for (int j = 0; j < 58; ++j) {
        const std::int32_t i = C.RefTooth + j;
        const double iv = C.ToothPos[i + 1] - C.ToothPos[i];
        EXPECT_EQ(M.PitchCount[j], iv > 2 * pitch ? 3 : 1) << j;
    }
    EXPECT_EQ(M.PitchCount[Wrap(TableIndexOfPositionZero(r, sig) - 1, 58)], 3);
    EXPECT_FALSE(M.Calibrated);
}

INSTANTIATE_TEST_SUITE_P(Table, GeneratedWheel,
                         testing::Values(PatternCase{"NoPattern", "", false},
                                         PatternCase{"SamePattern", "60-2", false},
                                         PatternCase{"PlusPartNotCompared", "60-2+20", false},
                                         PatternCase{"OtherWheel", "36-1", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GeneratedWheel, HalfPitchesBesideTheGap) {
    // The last tooth before the gap sits 0.6 pitches late: pitches 1.6 and 2.4.
    CrankConfig c = SyncWheel(kRate, CrankSensor::Hall);
    c.Profile = {{3.0, 800, 800}};
    c.EdgeShift.assign(60, 0.0);
    c.EdgeShift[57] = 0.6;
    const CrankSignal sig = GenerateCrank(c, 2.2);
    const CrankRun r = Analyse(sig);
    ASSERT_EQ(r.Cps().TeethPerRev, 58);
    const TMarkCpsPrm& M = r.Mark();
    EXPECT_EQ(M.GearText, "60-2");
    EXPECT_TRUE(M.HalfPitches);
    const std::int32_t zero = TableIndexOfPositionZero(r, sig);
    EXPECT_EQ(M.PitchCount[Wrap(zero - 2, 58)], 1);  // 1.6 counts as one position
    EXPECT_EQ(M.PitchCount[Wrap(zero - 1, 58)], 3);  // 2.4 as three
    EXPECT_NEAR(M.ToothAngle[Wrap(zero - 1, 58) + 1] - M.ToothAngle[Wrap(zero - 1, 58)], 15, 1e-9);
}

// ---- Calibration and TDC ----

struct TdcCase {
    const char* Name;
    const char* Pattern;
    int TdcTooth;  // wheel position of the cycle at TDC of cylinder 1
    int Spark;
    int Slot;
    int FromGap;
    bool FromPattern;
};

class CoastDown : public testing::TestWithParam<TdcCase> {};

TEST_P(CoastDown, CalibratesTheRingGearAndFindsTheTdcTooth) {
    const TdcCase& k = GetParam();
    CrankConfig c = SyncWheel(kRate, CrankSensor::Inductive);
    // Idle, a run-up to 3000 rpm, the throttle released: coast-down to standstill.
    c.Profile = {{2.0, 800, 800}, {1.0, 800, 3000}, {0.3, 3000, 3000}, {4.0, 3000, 0}};
    c.MarkerTooth = -1;
    c.TdcTooth = k.TdcTooth;
    c.SparkAdvance = k.Spark;
    c.TriggerSlot = k.Slot;
    c.EdgeShift.assign(60, 0.0);
    c.EdgeShift[30] = 0.1;  // one tooth a little off: the calibration sees it
    const CrankSignal sig = GenerateCrank(c, 7.5);
    CrankSettings s = test::Settings();
    s.Pattern = k.Pattern;
    s.SparkAngle = k.Spark;
    s.TriggerSlot = k.Slot;
    const CrankRun r = Analyse(sig, s);
    const TSeekCpsPrm& C = r.Cps();
    const TMarkCpsPrm& M = r.Mark();
    ASSERT_EQ(C.TeethPerRev, 58);
    ASSERT_EQ(M.GearText, "60-2");

    ASSERT_TRUE(M.Calibrated);
    EXPECT_EQ(M.CalibState, 4);  // ended below 1500 rpm
    EXPECT_GE(M.WindowCount, 5);
    EXPECT_GT(M.FirstWindow, M.PeakIdx);  // the first window has no deceleration to agree with
    EXPECT_EQ(r.Refinements, 1);          // the measured table was in use already
    EXPECT_TRUE(M.AngleSum.empty());
    // Analogue sensor: the edge-level shares are handed to the edge detector.
    EXPECT_TRUE(C.UseLevels);
    EXPECT_TRUE(C.OddTooth.empty());
    for (const double v : C.ToothLevel) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 1);
    }
    // The calibrated table holds the true tooth angles, the moved tooth included.
    const std::int32_t zero = TableIndexOfPositionZero(r, sig);
    const auto position = [&](int j) { return Wrap(j - zero, 58); };  // wheel position
    const auto angle = [&](int q) { return 6.0 * (q + c.EdgeShift[q]); };
    for (int j = 0; j < 58; ++j) {
        double want = angle(position(j)) - angle(position(0));
        if (want < 0) want += 360;
        EXPECT_NEAR(M.ToothAngle[j], want, 0.05) << j;
    }
    EXPECT_DOUBLE_EQ(M.ToothAngle[58], M.ToothAngle[0] + 360);

    // TDC of cylinder 1: the generator's tooth, in the same place of the cycle.
    ASSERT_TRUE(M.MarkFound);
    ASSERT_TRUE(M.TdcFound);
    const int B = 58;
    const double tdcEdge = sig.Teeth[(2 * 6 + k.TdcTooth / 60) * B + k.TdcTooth % 60];
    const std::int32_t want = NearestTooth(C, tdcEdge) - C.RefTooth;
    EXPECT_EQ(Wrap(M.TdcTooth, 2 * B), Wrap(want, 2 * B));
    EXPECT_EQ(M.TdcFromGap, k.FromGap);
    EXPECT_EQ(M.TdcFromPattern, k.FromPattern);
    if (k.FromPattern) {
        // The mean ignition advance the efficacy window reports.
        EXPECT_NEAR(M.TdcAngle - M.MarkAngle, k.Spark, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CoastDown,
                         testing::Values(
                             // The spark comes inside the gap; TDC is the first tooth after it.
                             TdcCase{"AfterTheGap", "60-2", 0, 15, 0, 1, false},
                             TdcCase{"SecondTurn", "60-2", 75, 8, 0, 16, false},
                             // The pickup sits on the cylinder that fires a turn after cylinder 1,
                             // and the pattern names the TDC tooth.
                             TdcCase{"FromThePattern", "60-2+20", 19, 10, 2, 20, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct NoCalibCase {
    const char* Name;
    std::vector<SpeedSegment> Profile;
    int MinState, MaxState;
};

class NoCalibration : public testing::TestWithParam<NoCalibCase> {};

TEST_P(NoCalibration, NeedsARunUpAndALongEnoughCoastDown) {
    const NoCalibCase& k = GetParam();
    CrankConfig c = SyncWheel(kRate, CrankSensor::Hall);
    c.Profile = k.Profile;
    double seconds = 0;
    for (const SpeedSegment& p : k.Profile) seconds += p.Seconds;
    const CrankRun r = Analyse(GenerateCrank(c, seconds));
    ASSERT_EQ(r.Mark().GearText, "60-2");
    EXPECT_FALSE(r.Mark().Calibrated);
    EXPECT_GE(r.Mark().CalibState, k.MinState);
    EXPECT_LE(r.Mark().CalibState, k.MaxState);
    EXPECT_EQ(r.Refinements, 0);
    EXPECT_TRUE(r.Mark().TableReady);  // the measured table stays
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoCalibration,
    testing::Values(NoCalibCase{"IdleOnly", {{4.0, 800, 800}}, 1, 1},
                    NoCalibCase{
                        "RunUpTooLow", {{2.0, 800, 800}, {1.0, 800, 1400}, {2.0, 1400, 800}}, 1, 1},
                    // Down from 3000 to 1200 rpm in a tenth of a second: too few windows.
                    NoCalibCase{"CoastTooShort",
                                {{2.0, 800, 800},
                                 {1.0, 800, 3000},
                                 {0.3, 3000, 3000},
                                 {0.1, 3000, 1200},
                                 {2.5, 1200, 1200}},
                                3,
                                4}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- The owner of the chain ----

TEST(CrankAnalysisFeed, ChunksUnpackedInPlaceGiveTheSameRunAsCopiedOnes) {
    CrankConfig c = SyncWheel(kRate, CrankSensor::Inductive);
    c.Profile = {{3.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 2.2);
    CrankSettings s = test::Settings();
    s.Capacity = 200000;  // the buffers shift on the way
    constexpr std::size_t chunk = 50000;
    const CrankRun copied = Analyse(sig, s, chunk);
    ASSERT_EQ(copied.Mark().GearText, "60-2");
    ASSERT_GT(copied.Lfc().MarkCount, 5);
    ASSERT_GT(copied.Cps().BasePos, 0);

    CrankAnalysis inPlace(s);
    for (std::size_t at = 0; at < sig.Volts.size() && !inPlace.Done();) {
        const std::size_t n = std::min(chunk, sig.Volts.size() - at);
        const TCrankRoom room = inPlace.Room(static_cast<std::uint32_t>(n));
        ASSERT_EQ(room.Volts.size(), n);
        ASSERT_EQ(room.Sync.size(), n);
        std::copy_n(sig.Volts.begin() + at, n, room.Volts.begin());
        std::copy_n(sig.Sync.begin() + at, n, room.Sync.begin());
        inPlace.Commit(static_cast<std::uint32_t>(n));
        at += n;
    }
    inPlace.End();
    const TSeekCpsPrm& C = inPlace.Cps();
    ASSERT_EQ(C.ToothCount, copied.Cps().ToothCount);
    for (std::int32_t i = 0; i < C.ToothCount; ++i)
        ASSERT_EQ(C.ToothPos[i], copied.Cps().ToothPos[i]) << i;
    ASSERT_EQ(inPlace.Lfc().MarkCount, copied.Lfc().MarkCount);
    for (std::int32_t k = 0; k < inPlace.Lfc().MarkCount; ++k)
        EXPECT_EQ(inPlace.Lfc().Marks[k], copied.Lfc().Marks[k]) << k;
    EXPECT_EQ(inPlace.Mark().GearText, copied.Mark().GearText);
    EXPECT_EQ(inPlace.Mark().ToothAngle, copied.Mark().ToothAngle);

    // A chunk whose two signals differ in length is refused whole.
    CrankAnalysis odd(s);
    EXPECT_FALSE(odd.Feed(std::span<const double>(sig.Volts).first(100),
                          std::span<const std::uint8_t>(sig.Sync).first(99)));
    EXPECT_EQ(odd.Cps().EndPos, 0);
    EXPECT_EQ(odd.Lfc().EndPos, 0);
    EXPECT_FALSE(odd.Done());
}

}  // namespace
}  // namespace vx
