#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Contexts.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/CrankTeeth.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "sim/CrankGenerator.h"

namespace vx {
namespace {

constexpr double kRate = 200000;
constexpr double kDt = 1 / kRate;
constexpr double kTurn = 0.04;                 // 1500 rpm
constexpr double kPitch = kTurn / 60 * kRate;  // samples per tooth pitch

struct Recording {
    std::vector<double> Volts;
    std::vector<double> Sync;
    std::vector<double> Edges;  // sample numbers of the tooth edges (present teeth)
    std::vector<std::int32_t> Marks;
};

// Three and a half turns of a 60-2 wheel.
Recording Record(CrankSensor sensor, double hallDuty = 0.5, int tdcTooth = -1) {
    CrankConfig c;
    c.Rate = kRate;
    c.Sensor = sensor;
    c.Pattern = "60-2";
    c.Profile = {{1.0, 1500, 1500, 0}};
    c.HallDuty = hallDuty;
    c.TdcTooth = tdcTooth;
    c.SparkAdvance = 10;
    c.MarkerWidth = 0.002;  // longer than the 1 ms a first-cylinder pulse must last
    CrankGenerator g(c);
    EXPECT_TRUE(g.Valid());
    Recording r;
    r.Volts.resize(static_cast<std::size_t>(3.5 * kTurn * kRate));
    std::vector<std::uint8_t> sync(r.Volts.size());
    g.Generate(r.Volts, sync);
    for (std::uint8_t b : sync) r.Sync.push_back(static_cast<double>(b) - 128);
    r.Edges = g.ToothEdges();
    r.Marks = g.Markers();
    return r;
}

// Edge of the tooth at wheel position p (0 after the gap) in turn t.
double Edge(const Recording& r, int turn, int p) {
    return r.Edges[static_cast<std::size_t>(turn * 58 + p)];
}

TAutotuneContext Context(const Recording& rec, double zeroAtSample) {
    TAutotuneContext c = test::SeriesContext(rec.Volts, kDt);
    c.Ruler.Minimum = 0;
    c.Ruler.Maximum = 720;
    const double p0 = zeroAtSample * kDt / c.Ruler.SigMax;
    c.Ruler.StartPosition = p0;
    c.Ruler.EndPosition = p0 + 2 * kTurn / c.Ruler.SigMax;
    return c;
}

double Pos(const TAutotuneContext& c, double sample) {
    return sample * kDt / c.Ruler.SigMax;
}

TEST(CrankTeethTest, EveryToothGetsItsAngle) {
    for (CrankSensor sensor : {CrankSensor::Inductive, CrankSensor::Hall}) {
        SCOPED_TRACE(sensor == CrankSensor::Hall ? "Hall" : "inductive");
        const Recording rec = Record(sensor);
        // The ruler's 0 deg a little off tooth 20 (position 19) of the first turn.
        const double tdc = Edge(rec, 0, 19);
        TAutotuneContext ctx = Context(rec, tdc + 0.3 * kPitch);
        const TCrankScan scan = FindCrankTeeth(ctx);
        EXPECT_EQ(scan.Teeth.Square, sensor == CrankSensor::Hall);
        // Hall: the end of the high run; inductive: midway between top and bottom. Both
        // are the generator's tooth edge, but for the inductive teeth beside the gap,
        // whose longer swing pulls their centres by a sixth of a pitch.
        for (double p : scan.Teeth.Positions) {
            const auto e = std::lower_bound(rec.Edges.begin(), rec.Edges.end(), p - 0.2 * kPitch);
            ASSERT_NE(e, rec.Edges.end());
            const auto k = (e - rec.Edges.begin()) % 58;
            const bool besideGap = sensor == CrankSensor::Inductive && (k == 0 || k == 57);
            EXPECT_NEAR(p, *e, besideGap ? 0.2 * kPitch : 1.0);
        }
        const TCrankResult r = AutotuneFromCrank(ctx, {60, 2, 20}, {});
        ASSERT_TRUE(r.Result.Ok) << r.Result.Error;
        // Minimum on a node: the start sits on it, and the table starts a step later.
        EXPECT_NEAR(r.Result.Fit.StartPosition, Pos(ctx, tdc), 1.0 * kDt / ctx.Ruler.SigMax);
        std::vector<double> expected;
        for (int a = 6; a < 720; a += 6) expected.push_back(a);
        EXPECT_EQ(r.Result.Fit.TableValues, expected);
        // Every real tooth edge within the cycle lies on its 6-degree mark.
        for (int turn = 0; turn < 2; ++turn)
            for (int p = 0; p < 58; ++p) {
                const double e = Edge(rec, turn, p);
                if (e < tdc) continue;
                const double tolerance =
                    sensor == CrankSensor::Inductive && (p == 0 || p == 57) ? 1.2 : 0.3;
                const double a = FitAngleAt(r.Result.Fit, ctx.Ruler, Pos(ctx, e));
                const double expectedAngle = (turn * 60 + p - 19) * 6.0;
                if (expectedAngle > 714) continue;
                EXPECT_NEAR(a, expectedAngle, tolerance) << turn << " " << p;
            }
    }
}

TEST(CrankTeethTest, MarksDecideTheTurnOfCylinderOne) {
    // Cylinder 1 at TDC at position 19 of the first turn of each cycle; the ruler sits
    // on position 19 of the second turn.
    const Recording rec = Record(CrankSensor::Inductive, 0.5, 19);
    ASSERT_GE(rec.Marks.size(), 2u);
    TAutotuneContext ctx = test::WithSync(Context(rec, Edge(rec, 1, 19)), rec.Sync, kRate);

    ctx.SyncVisible = false;
    const TCrankResult free = AutotuneFromCrank(ctx, {60, 2, 20}, {false, true});
    ASSERT_TRUE(free.Result.Ok) << free.Result.Error;
    EXPECT_NEAR(free.Result.Fit.StartPosition, Pos(ctx, Edge(rec, 1, 19)),
                2 * kDt / ctx.Ruler.SigMax);
    for (const TToothPoint& p : free.Points) EXPECT_FALSE(p.Advance);

    ctx.SyncVisible = true;
    const TCrankResult tied = AutotuneFromCrank(ctx, {60, 2, 20}, {false, true});
    ASSERT_TRUE(tied.Result.Ok) << tied.Result.Error;
    const double start = tied.Result.Fit.StartPosition;
    const bool turn0 = std::fabs(start - Pos(ctx, Edge(rec, 0, 19))) < 2 * kDt / ctx.Ruler.SigMax;
    const bool turn2 = std::fabs(start - Pos(ctx, Edge(rec, 2, 19))) < 2 * kDt / ctx.Ruler.SigMax;
    EXPECT_TRUE(turn0 || turn2) << "0 deg at sample " << start / Pos(ctx, 1);
    // Numbered teeth, and the advance 10 deg before TDC.
    std::vector<std::string> advances;
    for (const TToothPoint& p : tied.Points)
        if (p.Advance) advances.push_back(p.Label);
    ASSERT_FALSE(advances.empty());
    for (const std::string& a : advances) EXPECT_EQ(a, "УОЗ: 10°");
    const auto first = std::find_if(tied.Points.begin(), tied.Points.end(),
                                    [](const TToothPoint& p) { return !p.Advance; });
    ASSERT_NE(first, tied.Points.end());
    EXPECT_EQ(first->Label, "20");
    EXPECT_DOUBLE_EQ(first->RulerValue, 0);
}

TEST(CrankTeethTest, FailuresLeaveTheirTexts) {
    // Mostly high: the balance test fails before any tooth is sought.
    const Recording high = Record(CrankSensor::Hall, 0.9);
    EXPECT_EQ(AutotuneFromCrank(Context(high, 20000), {60, 2, 20}, {}).Result.Error,
              autotune_text::CrankSymmetry());

    const Recording rec = Record(CrankSensor::Hall);
    const auto level = [&](std::vector<double>& v, double from, double to, double value) {
        for (auto i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(to); ++i)
            v[i] = value;
    };
    // A tooth missing in mid-turn: a gap of the wrong width.
    Recording lost = rec;
    level(lost.Volts, Edge(rec, 1, 30) - kPitch, Edge(rec, 1, 30) + 1, 0);
    EXPECT_EQ(AutotuneFromCrank(Context(lost, 20000), {60, 2, 20}, {}).Result.Error,
              autotune_text::CrankPeriodicity());
    // A gap filled in: the next gap comes two turns after the previous one.
    Recording filled = rec;
    for (int k = 1; k <= 2; ++k)
        level(filled.Volts, Edge(rec, 1, 57) + (k - 0.5) * kPitch, Edge(rec, 1, 57) + k * kPitch,
              5);
    EXPECT_EQ(AutotuneFromCrank(Context(filled, 20000), {60, 2, 20}, {}).Result.Error,
              autotune_text::CrankPeriodicity());
    // A wheel whose gap is a tooth wider than the signal's: no gap at all.
    EXPECT_EQ(AutotuneFromCrank(Context(rec, 20000), {60, 3, 20}, {}).Result.Error,
              autotune_text::NoToothGap());
    EXPECT_EQ(AutotuneFromCrank(Context(rec, 20000), {60, 0, -1}, {}).Result.Error,
              autotune_text::MissingWheel(false, true, true));
    // More than 360 teeth: no whole degree per tooth.
    EXPECT_EQ(AutotuneFromCrank(Context(rec, 20000), {400, 2, 20}, {}).Result.Error,
              autotune_text::DegenerateRuler());
    EXPECT_EQ(CpsCaption({60, 2, 20}), "ДПКВ 60-2-20");
    EXPECT_EQ(CpsCaption({60, 0, -1}), "ДПКВ 60-…-…");
}

}  // namespace
}  // namespace vx
