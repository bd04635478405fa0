#include <gtest/gtest.h>

#include <vector>

#include "Contexts.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/autotune/Maxima.h"
#include "sim/Generators.h"

namespace vx {
namespace {

constexpr double kDt = 1e-4;  // 10 kHz: half a millisecond is 5 samples

TAutotuneContext Context(const std::vector<double>& v, double start, double end) {
    TAutotuneContext c = test::SeriesContext(v, kDt);
    c.Ruler.StartPosition = start;
    c.Ruler.EndPosition = end;
    return c;
}

double Pos(const TAutotuneContext& c, double index) {
    return index * kDt / c.Ruler.SigMax;
}

// Three equal humps of 30 samples every 100 samples, from the simulated unit's generator.
std::vector<double> Humps(std::size_t n) {
    std::vector<double> v(n, 0.0);
    AddPulses(v, 1 / kDt, PulseTrain{0.01, 0.3, 0, 100, 0.002});
    return v;
}

// Triangular peaks of the given heights at the given indices.
std::vector<double> Peaks(std::size_t n, std::initializer_list<std::pair<std::size_t, double>> p) {
    std::vector<double> v(n, 0.0);
    for (const auto& [at, h] : p)
        for (std::size_t k = at - 10; k <= at + 10; ++k)
            v[k] = h * (1 - std::abs(static_cast<double>(k) - static_cast<double>(at)) / 10);
    return v;
}

TEST(MaximaTest, EqualMaximaGoToTheNearestBorders) {
    const auto v = Humps(300);  // humps over samples 20..49, 120..149, 220..249
    struct Case {
        TMaximaKind Kind;
        double First, Third;  // sample index of the first and third maximum
    };
    for (const Case c : {Case{TMaximaKind::Mean, 34.5, 234.5}, Case{TMaximaKind::Peak, 20, 220}}) {
        const TAutotuneContext ctx = Context(v, 0.1, 0.8);
        const TAutotuneResult r = AutotuneByMaxima(ctx, c.Kind, false);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_NEAR(r.Fit.StartPosition, Pos(ctx, c.First), 1e-12);
        EXPECT_NEAR(r.Fit.EndPosition, Pos(ctx, c.Third), 1e-12);
        EXPECT_FALSE(r.Fit.Piecewise());
        EXPECT_FALSE(r.FullCycleView);
    }
}

TEST(MaximaTest, HeightWeighsAgainstDistanceAndCrossingBordersSwap) {
    struct Case {
        const char* Name;
        std::vector<double> V;
        double Start, End;        // sample indices of the borders now
        double ExpStart, ExpEnd;  // and after
    };
    const Case cases[] = {
        // 60 at the start border, 100 a third of the span away: the taller one wins.
        {"taller wins", Peaks(500, {{100, 60}, {200, 100}, {400, 100}}), 100, 400, 200, 400},
        // The start takes the tall peak at 300; the end only finds the one at 150.
        {"swapped", Peaks(500, {{150, 60}, {300, 100}}), 250, 260, 150, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TAutotuneContext ctx = Context(c.V, 0, 0);
        ctx.Ruler.StartPosition = Pos(ctx, c.Start);
        ctx.Ruler.EndPosition = Pos(ctx, c.End);
        const TAutotuneResult r = AutotuneByMaxima(ctx, TMaximaKind::Peak, false);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_NEAR(r.Fit.StartPosition, Pos(ctx, c.ExpStart), 1e-12);
        EXPECT_NEAR(r.Fit.EndPosition, Pos(ctx, c.ExpEnd), 1e-12);
    }
}

TEST(MaximaTest, UnfinishedMaximaAreNotCounted) {
    // The third hump is still above half (mean) or still rising (peak) at the range end.
    std::vector<double> v = Humps(300);
    for (std::size_t k = 280; k < 300; ++k) v[k] = 100 + static_cast<double>(k - 280);
    const TAutotuneContext ctx = Context(v, 0.1, 0.8);
    EXPECT_EQ(FindMaxima(ctx, TMaximaKind::Mean).Maxima.size(), 3u);
    EXPECT_EQ(FindMaxima(ctx, TMaximaKind::Peak).Maxima.size(), 3u);
    TAutotuneContext cut = ctx;
    cut.Last = 240;  // inside the third hump
    EXPECT_EQ(FindMaxima(cut, TMaximaKind::Mean).Maxima.size(), 2u);
    EXPECT_EQ(FindMaxima(cut, TMaximaKind::Peak).Maxima.size(), 2u);
}

TEST(MaximaTest, InvertedAxisReadsTheNegatedSignal) {
    const std::vector<double> up = Humps(300);
    std::vector<double> down = up;
    for (double& x : down) x = -x;
    const TAutotuneResult expected =
        AutotuneByMaxima(Context(up, 0.1, 0.8), TMaximaKind::Mean, false);
    TAutotuneContext ctx = Context(down, 0.1, 0.8);
    // Read as it stands, the gaps between the humps are the maxima.
    EXPECT_NE(AutotuneByMaxima(ctx, TMaximaKind::Mean, false).Fit.StartPosition,
              expected.Fit.StartPosition);
    ctx.Sign = -1;
    const TAutotuneResult r = AutotuneByMaxima(ctx, TMaximaKind::Mean, false);
    ASSERT_TRUE(r.Ok);
    EXPECT_DOUBLE_EQ(r.Fit.StartPosition, expected.Fit.StartPosition);
    EXPECT_DOUBLE_EQ(r.Fit.EndPosition, expected.Fit.EndPosition);
}

TEST(MaximaTest, FailuresAndTheProposedView) {
    const std::vector<double> flat(300, 5.0);
    for (TMaximaKind kind : {TMaximaKind::Mean, TMaximaKind::Peak})
        EXPECT_EQ(AutotuneByMaxima(Context(flat, 0.1, 0.8), kind, false).Error,
                  autotune_text::NoMaxima());
    const std::vector<double> tiny(4, 0.0);  // fewer samples than half a millisecond
    EXPECT_EQ(AutotuneByMaxima(Context(tiny, 0.1, 0.8), TMaximaKind::Mean, false).Error,
              autotune_text::NotEnoughData());
    EXPECT_EQ(AutotuneByMaxima(Context(Humps(300), 0.5, 0.5), TMaximaKind::Mean, false).Error,
              autotune_text::DegenerateRuler());

    const TAutotuneResult r =
        AutotuneByMaxima(Context(Humps(300), 0.1, 0.8), TMaximaKind::Peak, true);
    ASSERT_TRUE(r.FullCycleView);
    EXPECT_DOUBLE_EQ(r.FullCycleView->Low, -5);
    EXPECT_DOUBLE_EQ(r.FullCycleView->High, 105);
    EXPECT_DOUBLE_EQ(r.FullCycleView->Zero, 50);
}

}  // namespace
}  // namespace vx
