#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Contexts.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/RulerFit.h"
#include "oscilloscope/autotune/Vacuum.h"
#include "sim/Generators.h"

namespace vx {
namespace {

constexpr double kDt = 1e-4;  // 10 kHz: 3 ms is 30 samples, 1 ms 10

// A signal through knots (sample, value) repeated every `cycle` samples, linear between.
std::vector<double> Periodic(std::size_t n, std::size_t cycle,
                             const std::vector<std::pair<double, double>>& knots) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i % cycle);
        std::size_t k = 1;
        while (k + 1 < knots.size() && x > knots[k].first) ++k;
        const auto& [x0, y0] = knots[k - 1];
        const auto& [x1, y1] = knots[k];
        v[i] = y0 + (x - x0) * (y1 - y0) / (x1 - x0);
    }
    return v;
}

// One cylinder's intake event every 300 samples: a positive half-wave, then a negative
// one with three troughs (the deepest first).
std::vector<double> Intake(std::size_t n) {
    return Periodic(n, 300,
                    {{0, 0},
                     {50, 100},
                     {100, 0},
                     {120, -100},
                     {150, -20},
                     {180, -60},
                     {215, -20},
                     {250, -70},
                     {300, 0}});
}

TAutotuneContext Context(const std::vector<double>& v, int cylinders) {
    TAutotuneContext c = test::SeriesContext(v, kDt);
    c.Cylinders = cylinders;
    return c;
}

TEST(VacuumTest, StepIsACylindersShareOfTheCycle) {
    struct Case {
        int Cylinders;
        double Step;
    };
    for (const Case c : {Case{6, 120}, Case{5, 144}, Case{7, 103}, Case{4, 180}}) {
        SCOPED_TRACE(c.Cylinders);
        const auto v = Intake(3000);
        TAutotuneContext ctx = Context(v, c.Cylinders);
        const auto crossings = FindVacuumCrossings(ctx);
        ASSERT_EQ(crossings.size(), 9u);  // at 301, 601, ... (the first has no gap before it)
        ctx.Ruler.Minimum = 0;
        ctx.Ruler.Maximum = 720;
        ctx.Ruler.StartPosition = crossings[0].Position;
        ctx.Ruler.EndPosition = crossings[8].Position;
        const TAutotuneResult r = AutotuneFromVacuum(ctx, {});
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_DOUBLE_EQ(r.Fit.StartPosition, crossings[0].Position);
        ASSERT_FALSE(r.Fit.TableValues.empty());
        for (std::size_t k = 0; k < r.Fit.TableValues.size(); ++k) {
            EXPECT_DOUBLE_EQ(r.Fit.TableValues[k], c.Step * static_cast<double>(k + 1));
            EXPECT_DOUBLE_EQ(r.Fit.TablePositions[k], crossings[k + 1].Position);
        }
        EXPECT_LT(r.Fit.TableValues.back(), 720);
        EXPECT_GE(r.Fit.TableValues.back() + c.Step, 720);
    }
}

TEST(VacuumTest, ASecondHalfWaveTooSoonIsTheSameCrossing) {
    // An extra positive half-wave 40 samples after the real one ends: 40 is not more than
    // 0.33 x (100 + 40), so it is no crossing of its own; the next real one still is.
    const auto plain =
        Periodic(3000, 300, {{0, 0}, {50, 100}, {100, 0}, {110, -100}, {290, -100}, {300, 0}});
    auto doubled = plain;
    for (std::size_t i = 900 + 140; i < 900 + 180; ++i) doubled[i] = 100;
    const auto a = FindVacuumCrossings(Context(plain, 4));
    const auto b = FindVacuumCrossings(Context(doubled, 4));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k].Start, b[k].Start);
}

TEST(VacuumTest, ValveCountDecidesHowManyMinimaArePassed) {
    struct Case {
        int Valves;
        std::size_t Trough;  // where the minimum point falls within the cycle
    };
    for (const Case c : {Case{2, 250}, Case{3, 180}, Case{4, 180}}) {
        SCOPED_TRACE(c.Valves);
        const auto v = Intake(3000);
        TAutotuneContext ctx = Context(v, 4);
        ctx.Ruler.Minimum = -720;
        ctx.Ruler.Maximum = 2000;
        ctx.Ruler.StartPosition = 0.0;
        ctx.Ruler.EndPosition = 1.0;
        const TAutotuneResult r = AutotuneFromVacuum(ctx, {false, true, c.Valves});
        ASSERT_TRUE(r.Ok) << r.Error;
        std::size_t minima = 0;
        for (const TAutotunePoint& p : r.Points) {
            if (!(p.ShowRelative && !p.ShowAxisValue)) continue;
            if (p.Index % 300 == 50) continue;  // the maximum after a crossing
            EXPECT_EQ(p.Index % 300, c.Trough) << p.Index;
            ++minima;
        }
        EXPECT_GE(minima, 6u);
    }
}

TEST(VacuumTest, FirstCylinderPulseChoosesTheCongruentCrossing) {
    const auto v = Intake(3000);
    // First-cylinder pulses 30 samples (18 deg at 0.6 deg a sample) before crossing 2
    // (sample 901) and 20 samples after crossing 6, a cycle of four cylinders later.
    std::vector<double> sync(3000, 0.0);
    for (std::size_t at : {871u, 2121u})
        for (std::size_t j = at; j < at + 20; ++j) sync[j] = 127;
    TAutotuneContext ctx = test::WithSync(Context(v, 4), sync, 1 / kDt);
    const auto crossings = FindVacuumCrossings(ctx);
    ctx.Ruler.Minimum = 0;
    ctx.Ruler.Maximum = 720;
    // The ruler's 0 deg sits nearest crossing 3 now.
    ctx.Ruler.StartPosition = crossings[3].Position;
    ctx.Ruler.EndPosition = crossings[7].Position;

    ctx.SyncVisible = false;
    const TAutotuneResult free = AutotuneFromVacuum(ctx, {false, true, 2});
    ASSERT_TRUE(free.Ok) << free.Error;
    EXPECT_DOUBLE_EQ(free.Fit.StartPosition, crossings[3].Position);
    for (const TAutotunePoint& p : free.Points) EXPECT_TRUE(p.Remark.empty());

    ctx.SyncVisible = true;
    const TAutotuneResult tied = AutotuneFromVacuum(ctx, {false, true, 2});
    ASSERT_TRUE(tied.Ok) << tied.Error;
    // Only crossings 2, 6, ... can take 0 deg; crossing 2 is nearer than 6.
    EXPECT_DOUBLE_EQ(tied.Fit.StartPosition, crossings[2].Position);
    // The advance is the plain difference: after the crossing it stays negative.
    std::vector<std::pair<std::size_t, std::string>> remarks;
    for (const TAutotunePoint& p : tied.Points)
        if (!p.Remark.empty()) {
            remarks.emplace_back(p.Index, p.Remark);
            EXPECT_EQ(p.Value, 0);
            EXPECT_FALSE(p.ShowRelative || p.ShowAxisValue);
        }
    const std::vector<std::pair<std::size_t, std::string>> expected{{871, "УОЗ: 18°"},
                                                                    {2121, "УОЗ: -12°"}};
    EXPECT_EQ(remarks, expected);
}

TEST(VacuumTest, FailuresLeaveTheirTexts) {
    const auto v = Intake(3000);
    TAutotuneContext ctx = Context(v, 4);
    ctx.Ruler.Minimum = 0;
    ctx.Ruler.Maximum = 720;
    ctx.Ruler.StartPosition = 0.1;
    ctx.Ruler.EndPosition = 0.5;

    TAutotuneContext few = ctx;
    few.Last = 99;
    EXPECT_EQ(AutotuneFromVacuum(few, {}).Error, autotune_text::NotEnoughData());
    TAutotuneContext one = ctx;
    one.Last = 650;  // a single accepted crossing
    EXPECT_EQ(AutotuneFromVacuum(one, {}).Error, autotune_text::NoVacuumCrossings());
    // A missed cycle: the difference of 600 samples is more than twice the mean.
    auto missing = v;
    for (std::size_t i = 1200; i < 1500; ++i) missing[i] = -50;
    for (std::size_t i = 1500; i < 1800; ++i) missing[i] = -50;
    for (std::size_t i = 2100; i < 2400; ++i) missing[i] = -50;
    for (std::size_t i = 2400; i < 2700; ++i) missing[i] = -50;
    TAutotuneContext gap = Context(missing, 4);
    gap.Ruler = ctx.Ruler;
    EXPECT_EQ(AutotuneFromVacuum(gap, {}).Error, autotune_text::VacuumPeriodicity());
    TAutotuneContext none = ctx;
    none.Cylinders = 0;
    EXPECT_EQ(AutotuneFromVacuum(none, {}).Error, autotune_text::NoCylinders());
}

}  // namespace
}  // namespace vx
