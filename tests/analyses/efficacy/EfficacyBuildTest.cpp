// The efficacy builders on stub tooth tables: a 60-2 wheel turning at constant speeds that
// step at TDC + 9 degrees of each cylinder (on tooth edges), so every speed, acceleration
// and bar has an exact value; the crank-angle maps; the bars and the relative compression
// on made-up cycle series.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "analyses/efficacy/engine/CyfCalc.h"
#include "tests/analyses/efficacy/EfficacyCyclesFixture.h"

namespace vx {
namespace {

using test::Cycles;
using test::MakeRunDown;
using test::RunDown;

constexpr double kRate = 100000;
constexpr double kRef = 3;  // TDC of the synchronisation cylinder; TDC + 9 on tooth 2

// The wheel's tooth-angle table: 58 teeth 6 degrees apart, the gap of 18 degrees last.
std::vector<double> Wheel() {
    std::vector<double> a;
    for (int k = 0; k < 58; ++k) a.push_back(6.0 * k);
    a.push_back(360);
    return a;
}

struct Stub {
    std::array<double, 4> Speeds{};  // deg/s after TDC + 9 of each firing place
    std::vector<double> A = Wheel();
    std::vector<double> P;  // tooth positions, samples
    TCyfCalcPrm C;
    TCyfPassData D;

    double Speed(double phi) const {  // the speed over [phi, next boundary)
        const double q = std::floor((phi - kRef - 9) / 180);
        return Speeds[static_cast<std::size_t>(q - 4 * std::floor(q / 4))];
    }
    // Seconds from angle 0 to phi, summing the constant pieces.
    double Time(double phi) const {
        double t = 0, at = 0;
        const double sign = phi >= 0 ? 1 : -1;
        while (sign * (phi - at) > 1e-12) {
            const double q = std::floor((at - kRef - 9) / 180);
            double next = sign > 0 ? kRef + 9 + 180 * (q + 1) : kRef + 9 + 180 * q;
            if (sign < 0 && std::fabs(next - at) < 1e-12) next -= 180;
            const double to = sign > 0 ? std::min(next, phi) : std::max(next, phi);
            t += (to - at) / Speed(sign > 0 ? at : to);
            at = to;
        }
        return t;
    }
    double Pos(double phi) const { return Time(phi) * kRate; }
    // One engine cycle in seconds.
    double Cycle() const {
        double t = 0;
        for (const double s : Speeds) t += 180 / s;
        return t;
    }
};

Stub MakeStub(std::array<double, 4> speeds, int revs = 14) {
    Stub s;
    s.Speeds = speeds;
    for (int m = 0; m <= revs * 58; ++m) s.P.push_back(s.Pos(360.0 * (m / 58) + s.A[m % 58]));
    s.C.Panel.Cylinders = 4;
    s.C.Panel.TriggerPos = 0;
    s.C.Panel.SparkAngle = 0;
    s.C.Win = CyfWindows(4);
    s.D.Period = 1 / kRate;
    s.D.Origin = 0;
    s.D.Tables.A = s.A;
    s.D.Tables.P = s.P;
    s.D.Tables.Base = 0;
    s.D.Tables.Count = static_cast<std::int64_t>(s.P.size());
    s.D.MarkAngle = kRef;  // the marker at TDC, spark angle 0
    return s;
}

constexpr std::array<double, 4> kSpeeds{4800, 4850, 4900, 4750};

TEST(EfficacyBuildTest, TheWindowsFollowTheCylinderCount) {
    struct Case {
        int N;
        double Start, End, Step;
    };
    for (const Case c :
         {Case{1, -225, 495, 720}, Case{4, -49.5, 130.5, 180}, Case{6, -30, 90, 120}}) {
        const TCyfWindows w = CyfWindows(c.N);
        EXPECT_DOUBLE_EQ(w.Start, c.Start) << c.N;
        EXPECT_DOUBLE_EQ(w.Middle, 9) << c.N;
        EXPECT_DOUBLE_EQ(w.End, c.End) << c.N;
        EXPECT_DOUBLE_EQ(w.Step, c.Step) << c.N;
    }
}

TEST(EfficacyBuildTest, MapsRoundTripAndExtrapolateAtBothEnds) {
    const Stub s = MakeStub(kSpeeds);
    const TToothTables<double>& t = s.D.Tables;
    for (const double x : {0.0, 3.0, 100.5, 345.0, 359.0, 361.0, 1000.25, 5039.0}) {
        EXPECT_NEAR(AngleToPos(t, x), s.Pos(x), 1e-6) << x;
        EXPECT_NEAR(PosToAngle(t, AngleToPos(t, x)), x, 1e-9) << x;
    }
    // Before the first tooth and past the last: the first and the last interval go on.
    const double first = s.P[1] - s.P[0];
    EXPECT_NEAR(AngleToPos(t, -12), s.P[0] - 2 * first, 1e-9);
    EXPECT_NEAR(PosToAngle(t, s.P[0] - first / 2), -3, 1e-9);
    const std::size_t n = s.P.size();
    const double last = s.P[n - 1] - s.P[n - 2];  // the gap: 18 degrees
    EXPECT_NEAR(AngleToPos(t, 5040 + 12), s.P[n - 1] + last * 12 / 18, 1e-9);
    EXPECT_NEAR(PosToAngle(t, s.P[n - 1] + last), 5040 + 18, 1e-9);
    // The kept whole-sample copies map as the pass's tables do, to within a sample.
    TCyfCalcPrm saved;
    saved.Res.SavedAngles = s.A;
    for (const double p : s.P)
        saved.Res.SavedPos.push_back(static_cast<std::int32_t>(std::lround(p)));
    EXPECT_NEAR(AngleToPosSaved(saved, 1000.25), s.Pos(1000.25), 1.0);
}

// Bisection over ascending angles finds the tooth the scan finds: the same position to the
// bit at every tooth angle, between them, before the first and past the last, also where
// two teeth share an angle; angles that fall or are not finite are not ascending.
TEST(EfficacyBuildTest, AscendingTablesMapAnglesAsTheScanDoes) {
    Stub s = MakeStub(kSpeeds);
    std::vector<double> repeated = s.A;
    repeated[10] = repeated[11];
    for (const std::vector<double>* a : {&s.A, &repeated}) {
        TToothTables<double> t = s.D.Tables;
        t.A = *a;
        ASSERT_TRUE(AnglesAscend(t.A));
        std::vector<double> xs = {-700, -12, -0.5, 5040, 5052, 9000};
        for (int rev = 0; rev < 3; ++rev)
            for (const double v : *a)
                for (const double d : {-0.25, 0.0, 0.25}) xs.push_back(360.0 * rev + v + d);
        for (double x = 0; x < 1440; x += 0.37) xs.push_back(x);
        for (const double x : xs) {
            const double scan = AngleToPos(t, x), bisect = AngleToPosAscending(t, x);
            ASSERT_EQ(std::memcmp(&scan, &bisect, sizeof scan), 0)
                << x << ": " << scan << " " << bisect;
        }
    }
    std::vector<double> falling = s.A;
    std::swap(falling[3], falling[4]);
    EXPECT_FALSE(AnglesAscend(falling));
    falling = s.A;
    falling[7] = std::nan("");
    EXPECT_FALSE(AnglesAscend(falling));
}

TEST(EfficacyBuildTest, ZeroStepsLeaveThePointOutInsteadOfDividing) {
    Stub s = MakeStub(kSpeeds, 2);
    s.P[5] = s.P[4];  // a repeated tooth
    s.D.Tables.P = s.P;
    BuildRpmSeries(s.C, s.D);
    ASSERT_EQ(s.C.Res.Rpm.Count(), s.P.size() - 1);
    EXPECT_TRUE(std::isnan(s.C.Res.Rpm.Y[4]));
    EXPECT_NEAR(s.C.Res.Rpm.Y[3], 4800.0 / 6, 1e-6);
    EXPECT_NEAR(s.C.Res.RpmMax, 4900.0 / 6, 1e-6);  // the left-out point is no extreme
    std::vector<double> flat(59, 10.0);
    s.D.Tables.A = flat;
    EXPECT_TRUE(std::isnan(AngleToPos(s.D.Tables, 10)));
    EXPECT_TRUE(std::isnan(AngleToPos(s.D.Tables, 4000)));
}

TEST(EfficacyBuildTest, RpmIsTheToothStepOverSixTimesItsInterval) {
    Stub s = MakeStub(kSpeeds);
    BuildRpmSeries(s.C, s.D);
    const TCyfSeries& r = s.C.Res.Rpm;
    ASSERT_EQ(r.Count(), s.P.size() - 1);
    EXPECT_TRUE(s.C.PointsAdded);
    for (std::size_t i = 0; i < r.Count(); ++i) {
        const double phi = 360.0 * static_cast<double>(i / 58) + s.A[i % 58];
        EXPECT_NEAR(r.X[i], s.P[i] / kRate, 1e-12) << i;
        EXPECT_NEAR(r.Y[i], s.Speed(phi) / 6, 1e-6) << i;
    }
    EXPECT_NEAR(s.C.Res.RpmMin, 4750.0 / 6, 1e-6);
    EXPECT_NEAR(s.C.Res.RpmMax, 4900.0 / 6, 1e-6);
}

TEST(EfficacyBuildTest, BarIsTheSpeedStepTimesTheCycleOverSevenPointTwo) {
    Stub s = MakeStub(kSpeeds);
    BuildCylinderAcceleration(s.C, s.D);
    EXPECT_DOUBLE_EQ(s.C.RefAngle, kRef);
    const double tc = s.Cycle();
    ASSERT_EQ(s.C.Res.Cyl[0].Count(), 6u);  // (5040 - 3) div 720
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = 0; j < 4; ++j) {
            const double now = kSpeeds[j], before = kSpeeds[(j + 3) % 4];
            EXPECT_NEAR(s.C.Res.Bars[j][i], (now - before) * tc / 7.2, 1e-7) << i << " " << j;
            const double tdc =
                kRef + 720.0 * static_cast<double>(i) + 180.0 * static_cast<double>(j);
            EXPECT_NEAR(s.C.Res.Cyl[j].X[i], s.Time(tdc), 1e-12);
            EXPECT_NEAR(s.C.Res.Cyl[j].Y[i], 0.001 * (now - before) / (58.5 / before), 1e-7);
        }
    EXPECT_DOUBLE_EQ(s.C.NextAngle, 6 * 720.0);
    // A second pass without new teeth adds nothing.
    s.C.PointsAdded = false;
    BuildCylinderAcceleration(s.C, s.D);
    EXPECT_FALSE(s.C.PointsAdded);
}

TEST(EfficacyBuildTest, LoadClassRoundsHalvesToEven) {
    struct Case {
        double L;
        int Class;
    };
    for (const Case c : {Case{-18, 0}, Case{-15, 0}, Case{-9, 2}, Case{3, 4}, Case{42, 10},
                         Case{-100, 0}, Case{100, 10}, Case{0, 3}})
        EXPECT_EQ(LoadClass(c.L), c.Class) << c.L;
}

TEST(EfficacyBuildTest, SparkAdvancePerPulseAndTheByLoadPoints) {
    Stub s = MakeStub(kSpeeds);
    BuildCylinderAcceleration(s.C, s.D);
    // Pulses 10 degrees before cylinder 1's TDC, the second one unreliable.
    std::vector<std::int32_t> pulses;
    for (int i = 1; i <= 5; ++i)
        pulses.push_back(static_cast<std::int32_t>(std::lround(s.Pos(kRef - 10 + 720.0 * i))));
    pulses[1] = -pulses[1];

    // Two pulses or fewer: no points.
    s.D.Pulses = std::span<const std::int32_t>(pulses.data(), 2);
    BuildSparkAdvance(s.C, s.D);
    EXPECT_EQ(s.C.Res.Sa.Count(), 0u);

    s.D.Pulses = pulses;
    BuildSparkAdvance(s.C, s.D);
    const TCyfResults& r = s.C.Res;
    ASSERT_EQ(r.Sa.Count(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(r.Sa.Y[k], 10, 0.03) << k;  // whole-sample pulses: half a sample
        EXPECT_EQ(r.SaFlags[k], k == 1 ? 1 : 0);
    }
    // The unreliable pulse stays off the by-load chart; the others carry rpm and class.
    ASSERT_EQ(r.SaLoad.Count(), 4u);
    ASSERT_EQ(r.SaLoadClass.size(), 4u);
    EXPECT_NEAR(r.SaLoad.X[0], 720 / s.Cycle() / 6, 1e-3);  // the cycle's mean speed in rpm
    EXPECT_EQ(r.SaLoadClass[0], 3);                         // steady speed: L = 0
    EXPECT_TRUE(r.SaLoadEnabled[3]);
    EXPECT_FALSE(r.SaLoadEnabled[0]);
    EXPECT_NEAR(r.SaLoadRpmMin, r.SaLoad.X[0], 1e-3);
}

TEST(EfficacyBuildTest, ARestartedMarkingRebuildsEverySeriesFromItsFirstPoint) {
    Stub s = MakeStub(kSpeeds);
    BuildRpmSeries(s.C, s.D);
    BuildCylinderAcceleration(s.C, s.D);
    // The marking starts over with other tables: the same as a fresh build on them.
    Stub t = MakeStub({5000, 5100, 4900, 5000}, 10);
    Stub fresh = MakeStub({5000, 5100, 4900, 5000}, 10);
    BuildRpmSeries(fresh.C, fresh.D);
    BuildCylinderAcceleration(fresh.C, fresh.D);
    t.C = s.C;
    t.D.Restarted = true;
    BuildRpmSeries(t.C, t.D);
    BuildCylinderAcceleration(t.C, t.D);
    EXPECT_EQ(t.C.Res.Rpm.Y, fresh.C.Res.Rpm.Y);
    EXPECT_EQ(t.C.Res.Cyl[2].Y, fresh.C.Res.Cyl[2].Y);
    EXPECT_EQ(t.C.Res.Bars[1], fresh.C.Res.Bars[1]);
    EXPECT_DOUBLE_EQ(t.C.NextAngle, fresh.C.NextAngle);
}

// ---- Bars ----

TEST(EfficacyBarsTest, IdleBarsAverageTheStableCyclesOfTheLastSecond) {
    TCyfCalcPrm c = Cycles(std::vector<double>(39, 0.15));  // 40 cycles, 800 rpm
    c.Options.BarIdle = 0;
    TResultList list;
    TCyfBarInput in;
    in.IdleOnly = true;
    AverageBars(c, in, list);
    // x[39] = 5.85: b = 32 (x 4.8), cycles 33..38 counted.
    EXPECT_EQ(c.IdleFrom, 32);
    EXPECT_EQ(c.IdleTo, 39);
    ASSERT_EQ(c.Res.IdleBars.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(c.Res.IdleBars[k], k + 0.355, 1e-12);
    EXPECT_EQ(c.Res.IdleCaption, "Ускорение на холостых (1 сек)");
    EXPECT_TRUE(list.Empty());

    // No cycle stable within 5 %: the bars have no value (not a measured zero).
    std::vector<double> uneven;
    for (int i = 0; i < 39; ++i) uneven.push_back(i % 2 ? 0.15 : 0.2);
    TCyfCalcPrm d = Cycles(uneven);
    d.Options.BarIdle = 0;
    AverageBars(d, in, list);
    ASSERT_EQ(d.Res.IdleBars.size(), 4u);
    for (const double v : d.Res.IdleBars) EXPECT_TRUE(std::isnan(v)) << v;

    // The final pass takes the whole signal and tells the speed range once.
    TCyfCalcPrm f = Cycles(std::vector<double>(39, 0.15));
    f.Options.BarIdle = 0;
    in.FinalPass = true;
    in.IdleOnly = false;
    AverageBars(f, in, list);
    EXPECT_EQ(f.IdleFrom, 0);
    EXPECT_EQ(f.Res.IdleCaption, "Ускорение на холостых");
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(f.Res.IdleBars[k], k + 0.195, 1e-12);
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.Lines()[0],
              "{i} Ускорение на холостых рассчитано в диапазоне: 528 … 1064 об/мин");
    AverageBars(f, in, list);
    EXPECT_EQ(list.Count(), 2u);
}

TEST(EfficacyBarsTest, AShortLoadRunIsNotShownAndThePreviousOneStays) {
    // Idle, a run-up of 0.6 s, idle for 1.5 s, a run-up of 0.3 s, idle.
    std::vector<double> p(10, 0.15);
    for (int k = 0; k < 15; ++k) p.push_back(0.11 - 0.004 * k);  // cycles 10 .. 24, 1.2 s
    for (int i = 0; i < 10; ++i) p.push_back(0.15);
    for (int k = 0; k < 4; ++k) p.push_back(0.11 - 0.004 * k);  // cycles 35 .. 38, 0.3 s
    for (int i = 0; i < 5; ++i) p.push_back(0.15);
    TCyfCalcPrm c = Cycles(p);
    c.Options.BarWork = 0;
    TResultList list;
    TCyfBarInput in;
    AverageBars(c, in, list);
    // The first run is shown: its start and end times in the caption.
    EXPECT_EQ(c.LoadFirst, 10);
    EXPECT_NE(c.Res.WorkCaption.find("Ускорение под нагрузкой ("), std::string::npos);
    EXPECT_NE(c.Res.WorkCaption.find("сек)"), std::string::npos);
    ASSERT_EQ(c.Res.WorkBars.size(), 4u);
    EXPECT_NEAR(c.Res.WorkBars[0], 0.17, 1e-12);
    // "All": every load cycle of both runs.
    c.Options.BarWork = 1;
    AverageBars(c, in, list);
    EXPECT_EQ(c.Res.WorkCaption, "Ускорение под нагрузкой");
    EXPECT_GT(c.Res.WorkBars[0], 0.17);
}

TEST(EfficacyBarsTest, SetBarsDividesAndTellsWhetherAnythingChanged) {
    std::vector<double> bars;
    const std::vector<double> sums{2, 4};
    EXPECT_TRUE(SetBars(bars, sums, 2));
    EXPECT_EQ(bars, (std::vector<double>{1, 2}));
    EXPECT_FALSE(SetBars(bars, sums, 2));
    // Count 0: no value, and no change the second time.
    EXPECT_TRUE(SetBars(bars, sums, 0));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_TRUE(std::isnan(bars[0]) && std::isnan(bars[1]));
    EXPECT_FALSE(SetBars(bars, sums, 0));
    EXPECT_TRUE(SetBars(bars, sums, 1));
    EXPECT_EQ(bars, sums);
}

// The idle band lies between the cranking speed (or 0.66 x idle) and 1.33 x idle, whichever
// is lower: a cranking record whose computed idle is below the set cranking speed still
// has a band, read low to high, and its cycles count.
TEST(EfficacyBarsTest, TheIdleBandReadsLowToHighWhateverTheCrankingSpeed) {
    const struct {
        double CpsIdle;
        std::int32_t CrankRpm;
        double Rpm;  // of every cycle
        const char* Line;
    } cases[] = {
        {800, 300, 800, "{i} Ускорение на холостых рассчитано в диапазоне: 528 … 1064 об/мин"},
        {800, 700, 800, "{i} Ускорение на холостых рассчитано в диапазоне: 700 … 1064 об/мин"},
        {166, 300, 250, "{i} Ускорение на холостых рассчитано в диапазоне: 221 … 300 об/мин"},
        {160, 250, 230, "{i} Ускорение на холостых рассчитано в диапазоне: 213 … 250 об/мин"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Line);
        TCyfCalcPrm c = Cycles(std::vector<double>(39, 120 / k.Rpm));
        c.Panel.CrankRpm = k.CrankRpm;
        TResultList list;
        TCyfBarInput in;
        in.FinalPass = true;
        in.CpsIdle = k.CpsIdle;
        AverageBars(c, in, list);
        ASSERT_GE(list.Count(), 1u);
        EXPECT_EQ(list.Lines()[0], k.Line);
        ASSERT_EQ(c.Res.IdleBars.size(), 4u);
        for (std::size_t p = 0; p < 4; ++p) EXPECT_NEAR(c.Res.IdleBars[p], p + 0.195, 1e-12);
    }
}

// ---- Relative compression ----

TEST(EfficacyCompressionTest, ThePlantedDeficitSetsTheWeakCylindersCompression) {
    struct Case {
        double Delta, Weak;
    };
    // No noise: the weight is 10, halved while the spread of the means stays below 1.5;
    // a gap of g below the best costs g when g >= 1, else g / 2; never below 25.
    for (const Case c :
         {Case{5, 50}, Case{1.2, 94}, Case{1.4, 93}, Case{1.6, 84}, Case{0.8, 98}, Case{10, 25}}) {
        const RunDown r = MakeRunDown(1000, 2, c.Delta);
        const TCyfCompression out = CalcRelativeCompression(r.X, r.Acc);
        ASSERT_EQ(out.Outcome, TCyfCompression::TOutcome::Done) << c.Delta;
        ASSERT_EQ(out.Values.size(), 4u);
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(out.Values[k], k == 2 ? c.Weak : 100, 1e-9) << c.Delta << " " << k;
        EXPECT_FALSE(out.Average.X.empty());
    }
}

TEST(EfficacyCompressionTest, NoRunDownOrAChaoticOneIsTold) {
    // Too slow a run-down, or five cycles at most.
    EXPECT_EQ(CalcRelativeCompression(MakeRunDown(400, 1, 3).X, MakeRunDown(400, 1, 3).Acc).Outcome,
              TCyfCompression::TOutcome::NotFound);
    const RunDown shortOne = MakeRunDown(1000, 1, 3, 560);
    EXPECT_EQ(CalcRelativeCompression(shortOne.X, shortOne.Acc).Outcome,
              TCyfCompression::TOutcome::NotFound);
    const std::vector<double> none;
    EXPECT_EQ(CalcRelativeCompression(none, {}).Outcome, TCyfCompression::TOutcome::NotFound);
    // Deviations that swing wildly from the window's middle on (the window runs from the
    // cycle after the peak to the last).
    RunDown r = MakeRunDown(1000, 1, 0);
    const std::size_t e = r.X.size() - 1 - r.Peak;
    const std::size_t from = r.Peak + 1 + e / 2 - 1;
    for (std::size_t i = from; i < r.X.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k) r.Acc[k][i] += (i + k) % 2 ? 8 : -8;
    EXPECT_EQ(CalcRelativeCompression(r.X, r.Acc).Outcome, TCyfCompression::TOutcome::Chaotic);
}

}  // namespace
}  // namespace vx
