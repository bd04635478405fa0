// The tooth seeking on generated crank-sensor signals.

#include "core/crank/SeekCps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "core/crank/MemManager.h"
#include "tests/sim/CrankRunHelpers.h"

namespace vx {
namespace {

using test::CrankRun;
using test::MatchTeeth;
using test::Seek;
using test::Wheel;

constexpr double kRate = 200000;

CrankSettings Teeth() {
    return test::Settings(TCrankSignals::Teeth);
}

// Samples of one tooth pitch of an N-position wheel at rpm.
double Pitch(double rpm, int positions, double rate = kRate) {
    return rate * 60 / rpm / positions;
}

// ---- Speed from the cycle markers ----

struct MarkerCase {
    double A, B;
    int MarkRpm;
    int Rpm;
};

class MarkerSpeed : public testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerSpeed, GivesTheWorkingSpeed) {
    const MarkerCase& c = GetParam();
    CrankSettings s = Teeth();
    s.MarkA = c.A;
    s.MarkB = c.B;
    CrankRun r(s);
    ASSERT_TRUE(r.Analysis.Feed({}));  // no samples yet: only the markers are read
    EXPECT_EQ(r.Cps().MarkRpm, c.MarkRpm);
    EXPECT_EQ(r.Cps().Rpm, c.Rpm);
    EXPECT_FALSE(r.Cps().Started);
}

INSTANTIATE_TEST_SUITE_P(Table, MarkerSpeed,
                         testing::Values(MarkerCase{1.0, 1.15, 800, 800},   // 0.15 s per cycle
                                         MarkerCase{2.0, 1.9, 1200, 1200},  // order does not matter
                                         MarkerCase{1.0, 1.01, -1, 800},    // 12,000 rpm
                                         MarkerCase{1.0, 3.0, -1, 800},     // 60 rpm
                                         MarkerCase{1.0, 1.0, -1, 800},     // the same marker twice
                                         MarkerCase{1.0, std::nan(""), -1, 800},
                                         MarkerCase{std::nan(""), 1.0, 0,
                                                    800}));  // no markers: not evaluated

// ---- Engine start ----

TEST(SeekCpsStart, RunningFromTheFirstSampleSkipsThreeEdges) {
    CrankConfig c = Wheel("60-2", CrankSensor::Inductive);
    c.Profile = {{2.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 2.0);
    const CrankRun r = Seek(sig.Volts);
    const TSeekCpsPrm& P = r.Cps();
    ASSERT_TRUE(P.Started);
    EXPECT_FALSE(P.LateStart);
    ASSERT_GT(P.ToothCount, 0);
    // Three extremes skipped: the first edge is among the first two teeth.
    EXPECT_LT(P.ToothPos[0], sig.Teeth[2] + 1);
}

TEST(SeekCpsStart, LateEngineSetsLateStartAndSkipsTenEdges) {
    CrankConfig c = Wheel("60-2", CrankSensor::Inductive);
    c.Profile = {{0.5, 0, 0}, {2.5, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 3.0);
    const CrankRun r = Seek(sig.Volts);
    const TSeekCpsPrm& P = r.Cps();
    ASSERT_TRUE(P.Started);
    EXPECT_TRUE(P.LateStart);
    // Windows of one cycle (30,000 samples): 0.45..0.6 s is the first active one, so the
    // scan starts at 0.6 s and the first ten extremes (five teeth) are skipped.
    const double start = 0.6 * kRate;
    const double pitch = Pitch(800, 60);
    ASSERT_GT(P.ToothCount, 0);
    EXPECT_GT(P.ToothPos[0], start + 4 * pitch);
    EXPECT_LT(P.ToothPos[0], start + 7 * pitch);
}

TEST(SeekCpsStart, SilenceNeverStartsAndKeepsLittle) {
    std::vector<double> quiet(400000, 0.001);
    CrankSettings s = Teeth();
    s.Capacity = 100000;
    const CrankRun r = Seek(quiet, s, 20000);
    EXPECT_FALSE(r.Cps().Started);
    EXPECT_FALSE(r.Cps().Mem.Overflow);  // inactive cycles are dropped
    EXPECT_EQ(r.Fed, quiet.size());
}

// ---- Signal kind ----

struct KindCase {
    const char* Name;
    CrankSensor Sensor;
    double Clip;
    double Duty;
    int Mode;
    double PulseScale;
};

class SignalKind : public testing::TestWithParam<KindCase> {};

TEST_P(SignalKind, IsClassified) {
    const KindCase& k = GetParam();
    CrankConfig c = Wheel("60-2", k.Sensor);
    c.Profile = {{1.0, 800, 800}};
    c.Clip = k.Clip;
    c.HallDuty = k.Duty;
    const CrankSignal sig = GenerateCrank(c, 1.0);
    const CrankRun r = Seek(sig.Volts);
    EXPECT_EQ(r.Cps().Mode, k.Mode);
    EXPECT_DOUBLE_EQ(r.Cps().PulseScale, k.PulseScale);
    if (k.Mode == 2) {
        EXPECT_EQ(r.Cps().Polarity, 2);
        EXPECT_EQ(r.Cps().MinIntervalLimit, 10);
    } else {
        EXPECT_EQ(r.Cps().MinIntervalLimit, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalKind,
    testing::Values(KindCase{"Inductive", CrankSensor::Inductive, 0, 0.5, 1, 1.0},
                    KindCase{"InductiveSlightlyClipped", CrankSensor::Inductive, 2.7, 0.5, 1, 1.0},
                    // Clipped to a fifth of its swing the wave is nearly square.
                    KindCase{"InductiveSquared", CrankSensor::Inductive, 0.6, 0.5, 2, 1.0},
                    KindCase{"Hall", CrankSensor::Hall, 0, 0.5, 2, 1.0},
                    KindCase{"HallNarrowHigh", CrankSensor::Hall, 0, 0.12, 2, 0.5},
                    KindCase{"HallNarrowLow", CrankSensor::Hall, 0, 0.88, 2, 0.5}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Teeth and period ----

struct WheelCase {
    const char* Name;
    const char* Wheel;
    CrankSensor Sensor;
    const char* Pattern;
    int TeethPerRev;
    int GapPitches;  // tooth pitches of the gap interval
};

class WheelPeriod : public testing::TestWithParam<WheelCase> {};

TEST_P(WheelPeriod, FindsEveryToothAndThePitches) {
    const WheelCase& w = GetParam();
    CrankConfig c = Wheel(w.Wheel, w.Sensor);
    c.Profile = {{3.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 3.0);
    CrankSettings s = Teeth();
    s.Pattern = w.Pattern;
    s.Cylinders = 8;
    const CrankRun r = Seek(sig.Volts, s);
    const TSeekCpsPrm& P = r.Cps();

    ASSERT_EQ(P.TeethPerRev, w.TeethPerRev);
    EXPECT_EQ(P.TeethPerCycle, 2 * w.TeethPerRev);
    EXPECT_FALSE(P.Lost);
    EXPECT_FALSE(P.NoPeriod);
    EXPECT_FALSE(P.FewTeeth);
    EXPECT_FALSE(P.RpmMismatch);
    EXPECT_FALSE(P.RateTooLow);
    EXPECT_NEAR(P.MeasuredRpm, 800, 8);

    const double normal = 60.0 / std::atoi(w.Wheel);  // sixtieths of a turn per tooth
    int gaps = 0;
    for (int j = 0; j < P.TeethPerRev; ++j) {
        if (P.Pitch[j] > 1.5 * normal) {
            ++gaps;
            EXPECT_NEAR(P.Pitch[j], w.GapPitches * normal, 0.05) << j;
            EXPECT_NEAR(P.NextRatio[j], w.GapPitches, 0.06) << j;
            EXPECT_NEAR(P.HoldRatio[j], 0.4 / w.GapPitches, 0.01) << j;
        } else {
            EXPECT_NEAR(P.Pitch[j], normal, 0.02) << j;
            EXPECT_NEAR(P.HoldRatio[j], 0.4, 0.01) << j;
        }
    }
    EXPECT_EQ(gaps, w.GapPitches > 0 ? 1 : 0);

    // Every tooth found is a real one, and none is missed between the first and the last.
    // Without a gap an inductive wave may as well be read at its rising crossings.
    const double pitch = Pitch(800, std::atoi(w.Wheel));
    const double tol = 0.05 * pitch;
    std::vector<double> made = sig.Teeth;
    if (w.Sensor == CrankSensor::Inductive && P.Polarity == 2)
        for (double& t : made) t -= pitch / 2;
    const test::ToothMatch m = MatchTeeth(P, made, tol);
    EXPECT_EQ(m.Stray, 0);
    const auto first = std::lower_bound(made.begin(), made.end(), P.ToothPos[0] - tol);
    const auto last =
        std::upper_bound(made.begin(), made.end(), P.ToothPos[P.ToothCount - 1] + tol);
    EXPECT_EQ(P.ToothCount, last - first);
    // The analogue scan ends a sixtieth of a cycle (plus a window) before the data.
    EXPECT_GT(P.ToothPos[P.ToothCount - 1], sig.Volts.size() - 2 * P.CycleStep - 4 * pitch);

    // Fractional edges lie close to the true ones.
    ASSERT_EQ(P.ToothTime.size() >= static_cast<std::size_t>(P.ToothCount), true);
    double worst = 0;
    for (int i = 0; i < P.ToothCount; ++i) {
        auto it = std::lower_bound(made.begin(), made.end(), P.ToothTime[i] - pitch / 2);
        worst = std::max(worst, std::fabs(*it - P.ToothTime[i]));
    }
    EXPECT_LT(worst, 0.03 * pitch);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WheelPeriod,
    testing::Values(WheelCase{"Inductive60m2", "60-2", CrankSensor::Inductive, "", 58, 3},
                    WheelCase{"Hall60m2", "60-2", CrankSensor::Hall, "", 58, 3},
                    WheelCase{"Inductive60m2Tdc", "60-2+20", CrankSensor::Inductive, "60-2+20", 58,
                              3},
                    WheelCase{"Inductive36m1", "36-1", CrankSensor::Inductive, "", 35, 2},
                    WheelCase{"Hall36m1", "36-1", CrankSensor::Hall, "", 35, 2},
                    WheelCase{"Inductive36m2", "36-2", CrankSensor::Inductive, "", 34, 3},
                    WheelCase{"Hall36m2", "36-2", CrankSensor::Hall, "", 34, 3},
                    // The pattern's count comes first: a wheel no table entry knows.
                    WheelCase{"Inductive30m1", "30-1", CrankSensor::Inductive, "30-1", 29, 2},
                    // Gapless: only the pattern can accept constant codes.
                    WheelCase{"Inductive60", "60", CrankSensor::Inductive, "60", 60, 0},
                    WheelCase{"Hall24", "24", CrankSensor::Hall, "24", 24, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SeekCpsPeriod, PatternTdcIsKept) {
    CrankConfig c = Wheel("60-2", CrankSensor::Inductive);
    c.Profile = {{2.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 2.0);
    CrankSettings s = Teeth();
    s.Pattern = "60-2+20";
    const CrankRun r = Seek(sig.Volts, s);
    EXPECT_TRUE(r.Cps().PatternParsed);
    EXPECT_EQ(r.Cps().PatternTeeth, 58);
    EXPECT_EQ(r.Cps().PatternTdc, 20);
}

struct DiagCase {
    const char* Name;
    const char* Wheel;
    int Cylinders;
    int Rpm;  // given working speed; the engine runs at 800
    bool FewTeeth;
    bool RpmMismatch;
};

class PeriodDiagnostics : public testing::TestWithParam<DiagCase> {};

TEST_P(PeriodDiagnostics, AreRaisedWithThePeriod) {
    const DiagCase& d = GetParam();
    CrankConfig c = Wheel(d.Wheel, CrankSensor::Hall);
    c.Profile = {{3.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 3.0);
    CrankSettings s = Teeth();
    s.Cylinders = d.Cylinders;
    s.Rpm = d.Rpm;
    const CrankRun r = Seek(sig.Volts, s);
    ASSERT_GT(r.Cps().TeethPerRev, 0);
    EXPECT_EQ(r.Cps().FewTeeth, d.FewTeeth);
    EXPECT_EQ(r.Cps().RpmMismatch, d.RpmMismatch);
    EXPECT_NEAR(r.Cps().MeasuredRpm, 800, 8);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeriodDiagnostics,
    testing::Values(DiagCase{"V8On60m2", "60-2", 8, 800, false, false},   // 116 / 8 = 14
                    DiagCase{"V12On36m1", "36-1", 12, 800, true, false},  // 70 / 12 = 5
                    DiagCase{"SixOn36m1", "36-1", 6, 800, false, false},  // 70 / 6 = 11
                    DiagCase{"GivenTooLow", "60-2", 4, 650, false, true},
                    DiagCase{"GivenTooHigh", "60-2", 4, 1050, false, true},
                    DiagCase{"GivenClose", "60-2", 4, 900, false, false}),
    [](const auto& info) { return std::string(info.param.Name); });

// A working speed twice the real one or more leaves fewer than two real revolutions in
// the window of four: on a wheel whose gaps repeat, the speed-guessed period is half or a
// third of a revolution. Given the pattern, only its revolution is taken.
struct RevolutionCase {
    const char* Name;
    const char* Wheel;
    const char* Pattern;
    int TeethPerRev;  // 0: no period
    int MeasuredRpm;
    bool NoPeriod;
};

class FastWorkingSpeed : public testing::TestWithParam<RevolutionCase> {};

TEST_P(FastWorkingSpeed, TakesOnlyThePatternsRevolution) {
    const RevolutionCase& k = GetParam();
    constexpr double rate = 100000;
    CrankConfig c = Wheel(k.Wheel, CrankSensor::Hall, rate);
    c.Profile = {{6.0, 950, 950}};
    const CrankSignal sig = GenerateCrank(c, 6.0);
    CrankSettings s = Teeth();
    s.Rate = rate;
    s.Rpm = 2000;  // the engine idles at 950
    s.Pattern = k.Pattern;
    const CrankRun r = Seek(sig.Volts, s);
    const TSeekCpsPrm& P = r.Cps();
    EXPECT_EQ(P.TeethPerRev, k.TeethPerRev);
    EXPECT_NEAR(P.MeasuredRpm, k.MeasuredRpm, 1);
    EXPECT_EQ(P.NoPeriod, k.NoPeriod);
    if (k.TeethPerRev > 0) {
        EXPECT_FALSE(P.Lost);
        EXPECT_EQ(MatchTeeth(P, sig.Teeth, 0.05 * Pitch(950, 36, rate)).Stray, 0);
    } else {
        // Ended as after 5 s of teeth without a period, not left running.
        EXPECT_TRUE(P.Finished);
        EXPECT_LT(r.Fed, sig.Volts.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FastWorkingSpeed,
    testing::Values(RevolutionCase{"TwoGapsWithPattern", "36-2-2", "36-2-2", 32, 950, false},
                    RevolutionCase{"ThreeGapsWithPattern", "36-2-2-2", "36-2-2-2", 30, 950, false},
                    // Without a pattern the speed-guessed period stands.
                    RevolutionCase{"TwoGapsWithoutPattern", "36-2-2", "", 16, 1900, false},
                    RevolutionCase{"ThreeGapsWithoutPattern", "36-2-2-2", "", 10, 2850, false},
                    // The pattern of another wheel: no period rather than a wrong one.
                    RevolutionCase{"PatternOfAnotherWheel", "30-1-1", "36-2-2", 0, 0, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// A record that ends before the period is learned says so at its end.
struct ShortRecordCase {
    const char* Name;
    const char* Wheel;
    CrankSensor Sensor;
    bool NoPeriod;
};

class ShortRecord : public testing::TestWithParam<ShortRecordCase> {};

TEST_P(ShortRecord, EndsWithNoPeriodWhenNoneWasFound) {
    const ShortRecordCase& k = GetParam();
    CrankConfig c = Wheel(k.Wheel, k.Sensor);
    c.Profile = {{2.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 2.0);
    CrankRun r(Teeth());
    test::Feed(r, sig.Volts, {}, 65536);
    ASSERT_EQ(r.Fed, sig.Volts.size());
    ASSERT_GT(r.Cps().ToothCount, 100);
    EXPECT_FALSE(r.Cps().NoPeriod);  // not yet known: the record might go on
    EXPECT_FALSE(r.Analysis.Done());

    test::End(r);
    EXPECT_EQ(r.Cps().NoPeriod, k.NoPeriod);
    EXPECT_EQ(r.Cps().TeethPerRev == 0, k.NoPeriod);
    EXPECT_EQ(r.Cps().Finished, k.NoPeriod);
    EXPECT_TRUE(r.Analysis.Done());
    EXPECT_FALSE(r.Analysis.Feed(sig.Volts));  // the data has ended
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortRecord,
    testing::Values(ShortRecordCase{"Gapless30", "30", CrankSensor::Hall, true},
                    ShortRecordCase{"Gapless30Inductive", "30", CrankSensor::Inductive, true},
                    ShortRecordCase{"Wheel60m2", "60-2", CrankSensor::Hall, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SeekCpsPeriod, GaplessWheelWithoutPatternGivesNoPeriodAfterFiveSeconds) {
    CrankConfig c = Wheel("60", CrankSensor::Inductive);
    c.Profile = {{8.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 8.0);
    const CrankRun r = Seek(sig.Volts);
    const TSeekCpsPrm& P = r.Cps();
    EXPECT_EQ(P.TeethPerRev, 0);
    EXPECT_TRUE(P.NoPeriod);
    EXPECT_TRUE(P.Finished);
    ASSERT_GT(P.ToothCount, 0);
    const double span = P.ToothPos[P.ToothCount - 1] - P.ToothPos[0];
    EXPECT_GT(span, 5 * kRate);
    EXPECT_LT(span, 5 * kRate + 2 * Pitch(800, 60));  // set with the first tooth beyond 5 s
    EXPECT_LT(r.Fed, sig.Volts.size());               // and the caller stops reading
}

// The tooth seeking alone, reading first-cylinder marks made up by the test through its
// pointers: marks that no marker seeking would give, so the record is driven by hand.
struct MarkedSeek {
    TSeekCpsPrm P;
    std::int32_t MarkCount = 0;
    std::int32_t LfcRpm = 0;
};

std::unique_ptr<MarkedSeek> SeekWithMarks(std::span<const double> volts,
                                          const std::vector<std::int32_t>& marks,
                                          std::int32_t lfcRpm) {
    auto r = std::make_unique<MarkedSeek>();
    TSeekCpsPrm& P = r->P;
    const CrankSettings s = Teeth();
    SeekCpsInit(P, s.Capacity);
    P.Rate = s.Rate;
    P.SamplePeriod = 1 / s.Rate;
    P.FullScale = s.FullScale;
    P.Rpm = s.Rpm;
    P.Cylinders = s.Cylinders;
    P.Precise = true;
    r->MarkCount = static_cast<std::int32_t>(marks.size());
    r->LfcRpm = lfcRpm;
    P.LfcMarks = &marks;
    P.LfcCount = &r->MarkCount;
    P.LfcRpm = &r->LfcRpm;
    TMemManager* group[] = {&P.Mem};
    for (std::size_t at = 0; at < volts.size() && !P.Finished;) {
        const std::size_t n = std::min<std::size_t>(65536, volts.size() - at);
        MemManagerShift(group, static_cast<std::uint32_t>(n));
        if (P.Mem.Overflow) break;
        std::copy_n(volts.data() + at, n, P.Buffer + P.EndPos);
        P.EndPos += static_cast<std::int32_t>(n);
        at += n;
        SeekCps(P);
    }
    return r;
}

TEST(SeekCpsPeriod, GaplessWheelIsTakenFromTheFirstCylinderMarks) {
    CrankConfig c = Wheel("60", CrankSensor::Hall);
    c.Profile = {{3.0, 800, 800}};
    c.MarkerTooth = 7;
    const CrankSignal sig = GenerateCrank(c, 3.0);
    ASSERT_GT(sig.Markers.size(), 10u);
    const auto r = SeekWithMarks(sig.Volts, sig.Markers, 800);
    const TSeekCpsPrm& P = r->P;
    EXPECT_EQ(P.TeethPerRev, 60);
    EXPECT_TRUE(P.PeriodFromLfc);
    EXPECT_FALSE(P.CamSensor);
    EXPECT_FALSE(P.NoPeriod);
}

TEST(SeekCpsPeriod, MarksEveryTurnPointToACamshaftSensor) {
    // A sensor on the camshaft turns once per cycle: the marks come every "turn".
    CrankConfig c = Wheel("60-2", CrankSensor::Hall);
    c.Profile = {{3.0, 800, 800}};
    c.MarkerTooth = 3;
    const CrankSignal sig = GenerateCrank(c, 3.0);
    std::vector<std::int32_t> marks;
    for (std::size_t k = 0; k + 1 < sig.Markers.size(); ++k) {
        marks.push_back(sig.Markers[k]);
        marks.push_back((sig.Markers[k] + sig.Markers[k + 1]) / 2);
    }
    const auto cam = SeekWithMarks(sig.Volts, marks, 0);
    EXPECT_EQ(cam->P.TeethPerRev, 58);
    EXPECT_TRUE(cam->P.CamSensor);

    const auto crank = SeekWithMarks(sig.Volts, sig.Markers, 0);
    EXPECT_EQ(crank->P.TeethPerRev, 58);
    EXPECT_FALSE(crank->P.CamSensor);
}

// ---- Chunking ----

struct ChunkCase {
    const char* Name;
    CrankSensor Sensor;
    const char* Wheel;
};

class Chunking : public testing::TestWithParam<ChunkCase> {};

TEST_P(Chunking, SameTeethWhateverTheChunkSize) {
    CrankConfig c = Wheel(GetParam().Wheel, GetParam().Sensor);
    c.Profile = {{0.3, 0, 0},           {1.0, 250, 250, 0.06}, {0.7, 250, 900},
                 {1.0, 900, 900, 0.01}, {1.0, 900, 2500},      {1.0, 2500, 2500}};
    const CrankSignal sig = GenerateCrank(c, 5.0);
    CrankSettings small = Teeth();
    small.Capacity = 160000;  // forces a shift every few chunks
    // In a roomy buffer the shifts come early, once the write end passes the window.
    const CrankSettings roomy = Teeth();
    const CrankRun whole = Seek(sig.Volts, Teeth(), sig.Volts.size());
    ASSERT_GT(whole.Cps().TeethPerRev, 0);
    ASSERT_FALSE(whole.Cps().Lost);
    for (const CrankSettings& s : {small, roomy}) {
        for (const std::size_t chunk : {1000, 4093, 65536}) {
            SCOPED_TRACE(testing::Message() << "capacity " << s.Capacity << " chunk " << chunk);
            const CrankRun r = Seek(sig.Volts, s, chunk);
            ASSERT_FALSE(r.Cps().Mem.Overflow);
            ASSERT_EQ(r.Cps().ToothCount, whole.Cps().ToothCount);
            EXPECT_GT(r.Cps().BasePos, 0);
            for (int i = 0; i < r.Cps().ToothCount; ++i) {
                ASSERT_EQ(r.Cps().ToothPos[i], whole.Cps().ToothPos[i]) << "tooth " << i;
                ASSERT_DOUBLE_EQ(r.Cps().ToothTime[i], whole.Cps().ToothTime[i]) << "tooth " << i;
            }
            EXPECT_EQ(r.Cps().TeethPerRev, whole.Cps().TeethPerRev);
            EXPECT_EQ(r.Cps().RefTooth, whole.Cps().RefTooth);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Chunking,
                         testing::Values(ChunkCase{"Inductive60m2", CrankSensor::Inductive, "60-2"},
                                         ChunkCase{"Inductive36m1", CrankSensor::Inductive, "36-1"},
                                         ChunkCase{"Hall60m2", CrankSensor::Hall, "60-2"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Loss, drop-out and the flags raised after it ----

enum class Ending { Dropout, Stop };

struct LossCase {
    const char* Name;
    CrankSensor Sensor;
    double Amplitude;  // volts at 800 rpm
    Ending End;
    bool DigitalPeriod;
    bool Lost, Dropout, AmpTooSmall, SlightClip, HeavyClip, GapIrregular;
};

class AfterLoss : public testing::TestWithParam<LossCase> {};

TEST_P(AfterLoss, RaisesItsFlags) {
    const LossCase& k = GetParam();
    CrankConfig c = Wheel("60-2", k.Sensor);
    c.Amplitude = k.Amplitude;
    c.Clip = 10;  // the converter's range
    c.Profile = {{1.0, 250, 250, 0.05}, {0.5, 250, 800}, {2.5, 800, 800}};
    double end = 4.0;  // the signal is cut or the engine begins to stop here
    if (k.End == Ending::Dropout) {
        c.DropoutAt = end;
        c.DropoutSeconds = 0.1;
    } else {
        c.Profile.push_back({0.5, 800, 0});
    }
    const CrankSignal sig = GenerateCrank(c, 6.5);
    CrankSettings s = Teeth();
    s.CpsDigitalPeriod = k.DigitalPeriod;
    const CrankRun r = Seek(sig.Volts, s);
    const TSeekCpsPrm& P = r.Cps();

    ASSERT_EQ(P.TeethPerRev, 58);
    EXPECT_EQ(P.Lost, k.Lost);
    EXPECT_EQ(P.Dropout, k.Dropout);
    EXPECT_EQ(P.AmpTooSmall, k.AmpTooSmall);
    EXPECT_EQ(P.SlightClip, k.SlightClip);
    EXPECT_EQ(P.HeavyClip, k.HeavyClip);
    EXPECT_EQ(P.GapIrregular, k.GapIrregular);
    EXPECT_FALSE(P.NoPeriod);
    EXPECT_EQ(MatchTeeth(P, sig.Teeth, 0.1 * Pitch(800, 60)).Stray, 0);
    if (k.Lost) {
        // The teeth end where the signal broke off; the caller stops a second after the
        // edge that broke the sequence.
        EXPECT_TRUE(P.Finished);
        EXPECT_LT(P.ToothPos[P.ToothCount - 1], (end + (k.End == Ending::Stop ? 0.5 : 0)) * kRate);
        const double lastEdge = P.LastEdge + P.BasePos;
        EXPECT_GE(static_cast<double>(r.Fed), lastEdge + kRate);
        EXPECT_LT(static_cast<double>(r.Fed), lastEdge + kRate + 65536 + 1);
    } else {
        EXPECT_FALSE(P.Finished);
        EXPECT_EQ(r.Fed, sig.Volts.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AfterLoss,
    testing::Values(
        // The signal comes back after 0.1 s of nothing, much stronger than when cranking.
        LossCase{"InductiveDropout", CrankSensor::Inductive, 3, Ending::Dropout, true, true, true,
                 false, false, false, false},
        LossCase{"InductiveWeak", CrankSensor::Inductive, 1, Ending::Dropout, true, true, true,
                 true, false, false, false},
        // Only the strong gap swings reach the clip level: a few per turn.
        LossCase{"InductiveGapsClipped", CrankSensor::Inductive, 8, Ending::Dropout, true, true,
                 true, false, true, false, false},
        LossCase{"InductiveAllClipped", CrankSensor::Inductive, 12, Ending::Dropout, true, true,
                 true, false, false, true, false},
        // An inductive sensor that stops is followed to its last teeth without a loss.
        LossCase{"InductiveStop", CrankSensor::Inductive, 3, Ending::Stop, true, false, false,
                 false, false, false, false},
        LossCase{"HallDropout", CrankSensor::Hall, 3, Ending::Dropout, true, true, true, false,
                 false, false, false},
        // A Hall sensor that stops holds one level: a loss but no drop-out.
        LossCase{"HallStop", CrankSensor::Hall, 3, Ending::Stop, true, true, false, false, false,
                 false, false},
        // With the option off a digital tooth off its prediction is kept.
        LossCase{"HallDropoutOptionOff", CrankSensor::Hall, 3, Ending::Dropout, false, false, false,
                 false, false, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Rate and range ----

TEST(SeekCpsDiagnostics, SamplingRateTooLowForTheTeeth) {
    for (const CrankSensor sensor : {CrankSensor::Inductive, CrankSensor::Hall}) {
        // 60-2 at 2,500 rpm: 16 samples per tooth at 40 kHz, 8 at 20 kHz.
        const double rate = sensor == CrankSensor::Inductive ? 25000 : 12000;
        CrankConfig c = Wheel("60-2", sensor, rate);
        c.Profile = {{1.0, 800, 800}, {1.0, 800, 2500}, {1.0, 2500, 2500}};
        CrankSettings s = Teeth();
        s.Rate = rate;
        const CrankSignal sig = GenerateCrank(c, 3.0);
        const CrankRun slow = Seek(sig.Volts, s);
        EXPECT_TRUE(slow.Cps().RateTooLow);
        EXPECT_LT(slow.Cps().MinInterval, slow.Cps().MinIntervalLimit);
    }
    CrankConfig c = Wheel("60-2", CrankSensor::Inductive);
    c.Profile = {{1.0, 800, 800}, {1.0, 800, 2500}, {1.0, 2500, 2500}};
    c.Clip = 10;
    const CrankRun fine = Seek(GenerateCrank(c, 3.0).Volts);
    EXPECT_FALSE(fine.Cps().RateTooLow);
    EXPECT_FALSE(fine.Cps().Lost);
}

TEST(SeekCpsDiagnostics, RangeTooSmallForTheAmplitude) {
    CrankConfig c = Wheel("60-2", CrankSensor::Inductive);
    c.Amplitude = 5;  // gap swings of +-8 V
    c.Profile = {{2.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 2.0);
    CrankSettings s = Teeth();
    s.FullScale = 5;
    EXPECT_TRUE(Seek(sig.Volts, s).Cps().RangeTooSmall);
    s.FullScale = 10;
    EXPECT_FALSE(Seek(sig.Volts, s).Cps().RangeTooSmall);
}

// ---- Outside input ----

TEST(SeekCpsGuards, DegenerateSettingsNeverCrashOrHang) {
    CrankConfig c = Wheel("60-2", CrankSensor::Inductive);
    c.Profile = {{1.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 1.0);
    for (const int rpm : {0, -800, 1}) {
        CrankSettings s = Teeth();
        s.Rpm = rpm;
        s.Capacity = 300000;
        const CrankRun r = Seek(sig.Volts, s);
        EXPECT_EQ(r.Cps().ToothCount, 0) << rpm;
    }
    CrankSettings zeroRate = Teeth();
    zeroRate.Rate = 0;
    EXPECT_EQ(Seek(sig.Volts, zeroRate).Cps().ToothCount, 0);
    CrankSettings zeroScale = Teeth();
    zeroScale.FullScale = 0;
    Seek(sig.Volts, zeroScale);

    // No buffer (never set up): nothing happens.
    TSeekCpsPrm none;
    none.EndPos = 100;
    SeekCps(none);
    EXPECT_FALSE(none.Started);

    // A write end past the buffer is held to it.
    TSeekCpsPrm small;
    SeekCpsInit(small, 1000);
    small.Rate = kRate;
    small.Rpm = 800;
    small.EndPos = 5000;
    SeekCps(small);
    EXPECT_EQ(small.EndPos, 1000);

    // A chunk longer than the buffer is refused whole, and so is everything after it.
    CrankSettings tiny = Teeth();
    tiny.Capacity = 1000;
    CrankRun t(tiny);
    EXPECT_FALSE(t.Analysis.Feed(std::span<const double>(sig.Volts).first(1001)));
    EXPECT_TRUE(t.Analysis.Overflow());
    EXPECT_TRUE(t.Analysis.Done());
    EXPECT_FALSE(t.Analysis.Feed(std::span<const double>(sig.Volts).first(10)));
    EXPECT_EQ(t.Cps().EndPos, 0);
}

TEST(SeekCpsGuards, CallsWithoutNewSamplesAreHarmless) {
    CrankConfig c = Wheel("60-2", CrankSensor::Inductive);
    c.Profile = {{2.0, 800, 800}};
    const CrankSignal sig = GenerateCrank(c, 2.0);
    CrankRun r(Teeth());
    test::Feed(r, sig.Volts, {}, 65536);
    ASSERT_FALSE(r.Analysis.Done());
    const std::int32_t teeth = r.Cps().ToothCount;
    const std::int32_t cur = r.Cps().CurPos;
    EXPECT_TRUE(r.Analysis.Feed({}));
    EXPECT_TRUE(r.Analysis.Feed({}));
    EXPECT_EQ(r.Cps().ToothCount, teeth);
    EXPECT_EQ(r.Cps().CurPos, cur);
}

TEST(SeekCpsGuards, TwoSeekingsSideBySideDoNotShareState) {
    CrankConfig a = Wheel("36-1", CrankSensor::Inductive);
    a.Profile = {{2.0, 800, 800}};
    CrankConfig b = Wheel("60-2", CrankSensor::Hall);
    b.Profile = {{2.0, 800, 800}};
    const CrankSignal sa = GenerateCrank(a, 2.0), sb = GenerateCrank(b, 2.0);
    CrankSettings withPattern = Teeth();
    withPattern.Pattern = "30-1";  // a wrong pattern in one record only
    CrankAnalysis ra(withPattern), rb(Teeth());
    for (std::size_t at = 0; at < sa.Volts.size(); at += 50000) {
        const std::size_t n = std::min<std::size_t>(50000, sa.Volts.size() - at);
        ASSERT_TRUE(ra.Feed(std::span<const double>(sa.Volts).subspan(at, n)));
        ASSERT_TRUE(rb.Feed(std::span<const double>(sb.Volts).subspan(at, n)));
    }
    EXPECT_EQ(ra.Cps().TeethPerRev, 35);
    EXPECT_EQ(rb.Cps().TeethPerRev, 58);
    EXPECT_EQ(ra.Cps().Candidates[0], 29);
    EXPECT_EQ(rb.Cps().Candidates[0], 0);
}

}  // namespace
}  // namespace vx
