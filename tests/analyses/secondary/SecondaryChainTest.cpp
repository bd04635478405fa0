// The spark chain on simulated secondary voltages: the period estimate and the idle line,
// missing sparks and the chain's loss, the measurements against the planted values, and
// the chain's independence of how the record arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "core/samples/Unpack.h"
#include "sim/Generators.h"
#include "tests/analyses/secondary/SecondaryFixture.h"

namespace vx {
namespace {

using test::TSecRecord;

// An engine over a record, analysed in chunks the caller chooses (by default as the
// record driver loads them).
struct TChainRun {
    TResultList List;
    std::unique_ptr<TSecRecord> Record;
    std::unique_ptr<TSecEngine> Engine;

    TChainRun(const SecondaryRecord& r, double rate,
              const std::function<void(TSecCalcInput&)>& set = {}, std::int64_t base = 0) {
        Engine = std::make_unique<TSecEngine>(List);
        Engine->BufferElements = 1 << 22;
        Record = std::make_unique<TSecRecord>(r, rate);
        EXPECT_TRUE(Record->Ok());
        Record->SetUp(*Engine);
        if (set) set(Engine->Input);
        EXPECT_TRUE(Engine->PrepareCalc(true));
        Engine->Prm.Work.BaseIndex = base;
    }
    void Whole() { Engine->CalcRecordChunks(); }
    // Chunks of the sizes next() gives, as a live registration would bring them.
    void Chunked(const std::function<std::int64_t()>& next) {
        TSecWork& w = Engine->Prm.Work;
        const auto samples = static_cast<std::int64_t>(w.Source.Header.Samples);
        while (!w.CalcError && w.Unpack.End < samples) {
            w.Unpack.First = w.Unpack.End;
            w.Unpack.End = std::min(w.Unpack.End + std::max<std::int64_t>(1, next()), samples);
            if (!Engine->LoadChunk()) break;
            Engine->CalcChunk();
            if (w.CalcError) break;
            Engine->ReleaseConsumed();
        }
    }
    // The times the analysis asked for the result panel since its preparation.
    std::int64_t PanelSteps() const {
        return std::count(Engine->Steps.begin(), Engine->Steps.end(),
                          TSecStep{TSecStepKind::ShowResultPanel});
    }
    const std::vector<TSparkCycle>& Cycles() const { return Engine->Prm.Results.Cycles; }
    const TSecFrameList& Frames() const { return Engine->Prm.Results.Frames; }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> out;
        for (const std::string& l : List.Lines())
            if (l.rfind("/!\\ ", 0) == 0) out.push_back(l);
        return out;
    }
};

SecondaryIgnition Idle(double rpm, double seconds = 2) {
    SecondaryIgnition p;
    p.Rpm = rpm;
    p.Seconds = seconds;
    return p;
}

int CountKind(const std::vector<TSparkCycle>& cycles, std::uint8_t kind) {
    int n = 0;
    for (const TSparkCycle& c : cycles) n += c.Kind == kind;
    return n;
}

// The planted spark nearest to a position, -1 when none lies within 0.1 ms.
std::int64_t PlantedAt(const SecondaryExpected& x, std::int64_t pos) {
    for (std::size_t k = 0; k < x.Sparks.size(); ++k)
        if (std::llabs(x.Sparks[k] - pos) <= 100) return static_cast<std::int64_t>(k);
    return -1;
}

TEST(SecondaryChain, SteadyIdleAndTheIdleLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* Name;
        double Rpm, Idle, Deviation;
        const char* Line;  // nullptr: no line
    } cases[] = {
        {"800 rpm, no car", 800, nan, nan, nullptr},
        {"1000 rpm, no car: the bounds are inclusive", 1000, nan, nan, nullptr},
        {"1100 rpm, no car", 1100, nan, nan,
         "/!\\ Обороты холостого хода 1100 выходят за допустимые пределы 800 ± 200 об/мин."},
        {"1100 rpm, a negative idle is not given", 1100, -1, 50,
         "/!\\ Обороты холостого хода 1100 выходят за допустимые пределы 800 ± 200 об/мин."},
        {"1000 rpm, the car's idle 900 +- 50", 1000, 900, 50,
         "/!\\ Обороты холостого хода 1000 выходят за допустимые пределы 900 ± 50 об/мин."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const SecondaryIgnition p = Idle(c.Rpm);
        const SecondaryRecord r = MakeSecondaryIgnition(p);
        TChainRun run(r, p.Rate, [&](TSecCalcInput& in) {
            in.CarRpmIdle = c.Idle;
            in.CarRpmIdleD = c.Deviation;
        });
        run.Whole();
        const std::vector<TSparkCycle>& cy = run.Cycles();
        ASSERT_GT(cy.size(), 10u);
        EXPECT_EQ(cy.front().Kind, skChain);
        for (std::size_t i = 1; i < cy.size(); ++i) EXPECT_EQ(cy[i].Kind, skStrong) << i;
        const double interval = p.Rate * SparkInterval(c.Rpm, 4);
        EXPECT_NEAR(run.Engine->Prm.Work.Period, interval, 0.005 * interval);
        EXPECT_EQ(run.Engine->Prm.Results.CycleCount, static_cast<std::int64_t>(cy.size()));
        const std::vector<std::string> lines = run.Warnings();
        if (c.Line == nullptr) {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(run.PanelSteps(), 0);
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], c.Line);
            EXPECT_EQ(run.PanelSteps(), 1);  // the line shows the panel, once
        }
    }
}

// Every planted spark from the chain's first on, but for the last few intervals the
// tracking still waits on, is one cycle at its place, and the chain started within the
// first second.
void CheckEverySpark(const TChainRun& run, const SecondaryRecord& r, double rate, double interval) {
    const std::vector<TSparkCycle>& cy = run.Cycles();
    ASSERT_FALSE(cy.empty());
    EXPECT_EQ(cy.front().Kind, skChain);
    EXPECT_LT(cy.front().Position, rate * 1.0);
    const std::vector<std::int64_t>& planted = r.Expected.Sparks;
    const auto first = std::find_if(planted.begin(), planted.end(),
                                    [&](std::int64_t k) { return k >= cy.front().Position - 100; });
    const auto end =
        static_cast<std::int64_t>(r.Neg.size()) - static_cast<std::int64_t>(4 * interval * rate);
    std::size_t i = 0;
    for (auto k = first; k != planted.end() && *k < end; ++k, ++i) {
        // The first cycle that differs tells the fault; those after it follow from it.
        ASSERT_LT(i, cy.size()) << "spark at " << *k;
        ASSERT_LE(std::llabs(cy[i].Position - *k), 100) << "spark at " << *k;
        if (i > 0) {
            ASSERT_TRUE(cy[i].Kind == skStrong || cy[i].Kind == skWeak) << "spark at " << *k;
        }
    }
    EXPECT_GT(i, 10u);
}

// A steady engine from idle to high speed, a spark at every interval: the estimate keeps
// the sparks however close they follow, so a chain starts within the first second and
// every planted spark from there on becomes a cycle, whether the record comes whole or in
// chunks of random sizes. The breakdown voltage varies from spark to spark, as on a real
// engine, so that neighbouring sparks score unlike; at 6,000 rpm 8 cylinders spark every
// 2.5 ms. A probe the other way round is turned upright at every speed.
TEST(SecondaryChain, EverySparkFromIdleToHighSpeed) {
    const std::array<std::uint8_t, 12> orders[] = {
        {1, 3, 4, 2}, {1, 5, 3, 6, 2, 4}, {1, 5, 4, 2, 6, 3, 7, 8}};
    struct TCase {
        int Cylinders;
        double Rpm;
        bool Inverted;  // the probe the other way round
    };
    std::vector<TCase> cases = {{6, 5000, false}, {8, 4000, false}};
    for (const int n : {4, 6, 8})
        for (const double rpm : {700, 1500, 3000, 6000})
            for (const bool inverted : {false, true}) cases.push_back({n, rpm, inverted});
    std::mt19937 gen(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Cylinders << " cylinders, " << c.Rpm << " rpm"
                                        << (c.Inverted ? ", inverted" : ""));
        SecondaryIgnition p = Idle(c.Rpm, 1.4);
        p.Rate = 5e5;
        p.Cylinders = c.Cylinders;
        p.Inverted = c.Inverted;
        p.BreakdownSpread = 0.25;
        // One coil charges and burns within each spark interval.
        const double interval = SparkInterval(c.Rpm, c.Cylinders);
        p.Dwell = std::min(p.Dwell, 0.45 * interval);
        p.BurnTime = std::min(p.BurnTime, 0.4 * interval);
        const SecondaryRecord r = MakeSecondaryIgnition(p);
        const auto set = [&](TSecCalcInput& in) {
            in.Settings.CylinderCount = static_cast<std::uint8_t>(c.Cylinders);
            in.Settings.FiringOrder = orders[(c.Cylinders - 4) / 2];
        };
        for (const bool chunked : {false, true}) {
            SCOPED_TRACE(chunked ? "random chunks" : "whole record");
            TChainRun run(r, p.Rate, set);
            if (chunked) {
                std::uniform_real_distribution<double> exponent(0, std::log(300000.0));
                run.Chunked([&] { return static_cast<std::int64_t>(std::exp(exponent(gen))); });
            } else {
                run.Whole();
            }
            CheckEverySpark(run, r, p.Rate, interval);
        }
    }
}

TEST(SecondaryChain, MissingSparksAndTheChainsLoss) {
    const struct {
        const char* Name;
        std::uint8_t Mode;
        int Cylinders;  // of the generator: 1 for the probed cylinder alone
        double Rpm, Seconds;
        std::vector<int> Dropped;
        int Missing, Lost, Chains;
    } cases[] = {
        {"classic, one dropped", kSecModeClassic, 4, 800, 2.5, {50}, 1, 0, 1},
        {"classic, four in a row", kSecModeClassic, 4, 800, 2.5, {50, 51, 52, 53}, 4, 0, 1},
        {"classic, five in a row", kSecModeClassic, 4, 800, 3.5, {50, 51, 52, 53, 54}, 4, 1, 2},
        // The probed cylinder alone at idle: a spark every 0.15 s.
        {"single, two in a row", kSecModeSingle, 1, 800, 5, {26, 27}, 2, 0, 1},
        {"single, three in a row", kSecModeSingle, 1, 800, 7.5, {26, 27, 28}, 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SecondaryIgnition p = Idle(c.Rpm, c.Seconds);
        p.Cylinders = c.Cylinders;
        p.Dropped = c.Dropped;
        const SecondaryRecord r = MakeSecondaryIgnition(p);
        TChainRun run(r, p.Rate, [&](TSecCalcInput& in) { in.Settings.Mode = c.Mode; });
        run.Whole();
        const std::vector<TSparkCycle>& cy = run.Cycles();
        ASSERT_GT(cy.size(), 5u);
        EXPECT_EQ(CountKind(cy, skMissing), c.Missing);
        EXPECT_EQ(CountKind(cy, skLost), c.Lost);
        EXPECT_EQ(CountKind(cy, skChain), c.Chains);
        EXPECT_EQ(CountKind(cy, skWeak), 0);
        // Every missing cycle one interval after the cycle before it, where the dropped
        // spark would have been.
        const double interval = p.Rate * SparkInterval(c.Rpm, c.Cylinders);
        for (std::size_t i = 1; i < cy.size(); ++i) {
            if (cy[i].Kind != skMissing && cy[i].Kind != skLost) continue;
            EXPECT_NEAR(static_cast<double>(cy[i].Position - cy[i - 1].Position), interval,
                        0.005 * interval);
            const auto k = static_cast<int>(std::lround(
                (static_cast<double>(cy[i].Position) / p.Rate - p.FirstSpark) * p.Rate / interval));
            EXPECT_NE(std::find(c.Dropped.begin(), c.Dropped.end(), k), c.Dropped.end()) << k;
        }
        // Past the losses the chain goes on with the planted sparks.
        for (const TSparkCycle& x : cy)
            if (x.Kind == skStrong || x.Kind == skChain) {
                EXPECT_GE(PlantedAt(r.Expected, x.Position), 0);
            }
        EXPECT_EQ(cy.back().Kind, skStrong);
        // Missing and lost cycles carry no measurement.
        for (const TSparkCycle& x : cy)
            if (x.Kind == skMissing || x.Kind == skLost) {
                EXPECT_EQ(x.BreakdownVoltage, 0);
                EXPECT_EQ(x.BurnSamples, 0);
            }
    }
}

TEST(SecondaryChain, MeasurementsAgainstThePlantedValues) {
    const SecondaryIgnition p = Idle(800, 2);
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    TChainRun run(r, p.Rate);
    run.Whole();
    const std::vector<TSparkCycle>& cy = run.Cycles();
    ASSERT_GT(cy.size(), 20u);
    std::vector<double> burns;
    for (std::size_t i = 0; i < cy.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cycle " << i);
        const std::int64_t k = PlantedAt(r.Expected, cy[i].Position);
        ASSERT_GE(k, 0);
        // The record holds codes of 0.01 kV: the breakdown is the code of the planted
        // minimum.
        const double code =
            std::nearbyint(r.Expected.Breakdown[static_cast<std::size_t>(k)] / test::kSecKvPerCode);
        EXPECT_NEAR(cy[i].BreakdownVoltage, code * test::kSecKvPerCode, 1e-9);
        burns.push_back(cy[i].BurnSamples / p.Rate);
        EXPECT_NEAR(cy[i].BurnVoltage, p.BurnKv, 0.05 * std::fabs(p.BurnKv));
        EXPECT_NEAR(cy[i].DwellSamples / p.Rate, p.Dwell, 0.05e-3);
    }
    // The burn end is found a little into the positive pulse that ends the burn, where
    // the noise moves it by some 10 us from spark to spark.
    double mean = 0;
    for (const double b : burns) mean += b / static_cast<double>(burns.size());
    EXPECT_NEAR(mean, p.BurnTime, 0.05e-3);
    const auto [lo, hi] = std::minmax_element(burns.begin(), burns.end());
    EXPECT_LT(*hi - *lo, 0.05e-3);
}

// Above 3500 rpm the simulated coil's switch-on shows no pulse: no cycle has a dwell (the
// interval less the previous burn is none, nor is the ringing after the burn's end).
TEST(SecondaryChain, AboveThe3500RpmWithoutASwitchOnPulseNoDwell) {
    const SecondaryIgnition p = Idle(4000, 2);
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    TChainRun run(r, p.Rate);
    run.Whole();
    const std::vector<TSparkCycle>& cy = run.Cycles();
    ASSERT_GT(cy.size(), 20u);
    for (std::size_t i = 0; i < cy.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cycle " << i);
        if (i > 0) {
            ASSERT_EQ(cy[i].Kind, skStrong);
        }
        EXPECT_EQ(cy[i].DwellSamples, 0);
        EXPECT_GT(cy[i].BurnSamples, 0);
    }
}

TEST(SecondaryChain, ChunkSizesDoNotChangeTheChain) {
    SecondaryIgnition p = Idle(800, 3);
    p.Dropped = {40};
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    TChainRun whole(r, p.Rate);
    whole.Whole();
    // Seed 0: the record in one chunk, so that the chain starts in the last pass there is.
    for (const std::uint32_t seed : {0u, 1u, 2u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 gen(seed);
        // Sizes from 1 to 300000, spread over the orders of magnitude.
        std::uniform_real_distribution<double> exponent(0, std::log(300000.0));
        TChainRun live(r, p.Rate);
        live.Chunked([&] {
            return seed == 0 ? std::int64_t{1} << 40
                             : static_cast<std::int64_t>(std::exp(exponent(gen)));
        });
        const std::vector<TSparkCycle>&a = whole.Cycles(), &b = live.Cycles();
        ASSERT_GT(a.size(), 20u);
        ASSERT_GT(b.size(), 20u);
        // From the first spark both accept on, the same chain.
        std::size_t i = 0, j = 0;
        while (i < a.size() && j < b.size() && a[i].Position != b[j].Position)
            (a[i].Position < b[j].Position ? i : j)++;
        ASSERT_LT(i, a.size());
        ASSERT_LT(j, b.size());
        ASSERT_EQ(a.size() - i, b.size() - j);
        for (; i < a.size(); ++i, ++j) {
            SCOPED_TRACE(testing::Message() << "cycle " << i);
            if (a[i].Kind != skChain && b[j].Kind != skChain) {
                EXPECT_EQ(a[i].Kind, b[j].Kind);
            }
            EXPECT_EQ(a[i].Position, b[j].Position);
            EXPECT_EQ(a[i].BreakdownVoltage, b[j].BreakdownVoltage);
            EXPECT_EQ(a[i].BurnSamples, b[j].BurnSamples);
            EXPECT_EQ(a[i].BurnVoltage, b[j].BurnVoltage);
            EXPECT_EQ(a[i].DwellSamples, b[j].DwellSamples);
        }
        // And the same frames from the first frame both build.
        const TSecFrameList &fa = whole.Frames(), &fb = live.Frames();
        ASSERT_FALSE(fa.empty());
        ASSERT_FALSE(fb.empty());
        std::size_t x = 0, y = 0;
        while (x < fa.size() && y < fb.size() && fa[x].WinStart[1] != fb[y].WinStart[1])
            (fa[x].WinStart[1] < fb[y].WinStart[1] ? x : y)++;
        ASSERT_LT(x, fa.size());
        ASSERT_EQ(fa.size() - x, fb.size() - y);
        for (; x < fa.size(); ++x, ++y) {
            EXPECT_EQ(fa[x].WinStart, fb[y].WinStart);
            EXPECT_EQ(fa[x].WinEnd, fb[y].WinEnd);
            EXPECT_EQ(fa[x].BurnEnd, fb[y].BurnEnd);
            EXPECT_EQ(fa[x].Rpm, fb[y].Rpm);
        }
    }
}

TEST(SecondaryChain, DroppingConsumedEventsChangesNothing) {
    SecondaryIgnition p = Idle(800, 4);
    p.Dropped = {60, 61, 62, 63, 64};  // a loss and a new start
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    TChainRun kept(r, p.Rate);
    kept.Engine->TrimLeast = std::int64_t{1} << 40;
    kept.Whole();
    TChainRun cut(r, p.Rate);
    cut.Engine->TrimLeast = 1;
    cut.Whole();
    const TSecWork& w = cut.Engine->Prm.Work;
    // The cut lists hold little more than the margins behind the cursors.
    EXPECT_LT(w.ChargeList.Size(), kept.Engine->Prm.Work.ChargeList.Size() / 4);
    EXPECT_LT(w.BurnEndList.Size(), kept.Engine->Prm.Work.BurnEndList.Size() / 2);
    const std::vector<TSparkCycle>&a = kept.Cycles(), &b = cut.Cycles();
    ASSERT_GT(a.size(), 60u);
    EXPECT_EQ(CountKind(a, skLost), 1);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cycle " << i);
        EXPECT_EQ(a[i].Kind, b[i].Kind);
        EXPECT_EQ(a[i].Position, b[i].Position);
        EXPECT_EQ(a[i].BreakdownVoltage, b[i].BreakdownVoltage);
        EXPECT_EQ(a[i].BurnSamples, b[i].BurnSamples);
        EXPECT_EQ(a[i].BurnVoltage, b[i].BurnVoltage);
        EXPECT_EQ(a[i].DwellSamples, b[i].DwellSamples);
    }
    ASSERT_EQ(kept.Frames().size(), cut.Frames().size());
    for (std::size_t i = 0; i < kept.Frames().size(); ++i)
        EXPECT_EQ(kept.Frames()[i].WinStart, cut.Frames()[i].WinStart);
}

TEST(SecondaryChain, PositionsBeyond2To31) {
    const SecondaryIgnition p = Idle(800, 3);
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    TChainRun low(r, p.Rate);
    low.Whole();
    const std::int64_t base = (std::int64_t{1} << 31) + 12345;
    TChainRun high(r, p.Rate, {}, base);
    high.Whole();
    const std::vector<TSparkCycle>&a = low.Cycles(), &b = high.Cycles();
    ASSERT_GT(a.size(), 20u);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i].Position, a[i].Position + base);
        EXPECT_EQ(b[i].Kind, a[i].Kind);
        EXPECT_EQ(b[i].BurnSamples, a[i].BurnSamples);
    }
    const TSecFrameList &fa = low.Frames(), &fb = high.Frames();
    ASSERT_GT(fa.size(), 5u);
    ASSERT_EQ(fa.size(), fb.size());
    for (std::size_t i = 0; i < fa.size(); ++i) {
        for (int s = 0; s < 4; ++s) {
            const auto S = static_cast<std::size_t>(s);
            EXPECT_EQ(fb[i].CycleIndex[S], fa[i].CycleIndex[S]);
            EXPECT_EQ(fb[i].WinStart[S], fa[i].WinStart[S] + base);
            EXPECT_EQ(fb[i].WinEnd[S], fa[i].WinEnd[S] + base);
            EXPECT_EQ(fb[i].BurnStart[S], fa[i].BurnStart[S] + base);
            EXPECT_EQ(fb[i].WinStartDeg[S], fa[i].WinStartDeg[S]);
        }
    }
}

TEST(SecondaryChain, DisPairOneChannelOrBoth) {
    SecondaryIgnition p = Idle(800, 3);
    p.DisPair = true;
    p.Polarity = "+-+-";
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    const double interval = p.Rate * SparkInterval(p.Rpm, 4);
    const struct {
        const char* Name;
        bool Two;
        double Period;
        std::vector<int> Positions;  // firing-order positions of the cycles' sparks
    } cases[] = {
        {"the negative channel alone: its sparks", false, 2 * interval, {1, 3}},
        {"both channels: every spark", true, interval, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TChainRun run(r, p.Rate, [&](TSecCalcInput& in) {
            in.Settings.PosChannel = 1;
            in.Settings.IgnitionType = kSecIgnitionDis;
            in.Settings.TwoChannels = c.Two ? 1 : 0;
        });
        run.Whole();
        const std::vector<TSparkCycle>& cy = run.Cycles();
        ASSERT_GT(cy.size(), 10u);
        EXPECT_NEAR(run.Engine->Prm.Work.Period, c.Period, 0.005 * c.Period);
        std::vector<int> seen;
        for (const TSparkCycle& x : cy) {
            ASSERT_NE(x.Kind, skMissing);
            const std::int64_t k = PlantedAt(r.Expected, x.Position);
            ASSERT_GE(k, 0);
            const int at = r.Expected.Positions[static_cast<std::size_t>(k)];
            if (std::find(seen.begin(), seen.end(), at) == seen.end()) seen.push_back(at);
        }
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.Positions);
    }
}

// An engine holding cycles set by hand, every 37500 samples at 1 MHz.
struct THandCycles {
    TResultList List;
    TSecEngine Engine{List};
    explicit THandCycles(std::uint8_t mode, const std::vector<std::uint8_t>& kinds) {
        TSecCalcPrm& prm = Engine.Prm;
        prm.Settings.Mode = mode;
        prm.Settings.CylinderCount = 4;
        prm.Settings.SparkAngle = 10;
        prm.Work.ResultHeader.Rate = 1e6;
        prm.Work.MergeGap = 200;
        prm.Work.SpikeGap = 3500;
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            TSparkCycle c;
            c.Kind = kinds[i];
            c.Position = static_cast<std::int64_t>(i) * 37500;
            c.BurnSamples = kinds[i] == skStrong ? 1500 : 0;
            prm.Results.Cycles.push_back(c);
        }
        prm.Results.CycleCount = static_cast<std::int64_t>(kinds.size());
    }
};

TEST(SecondaryFrames, SlotWindows) {
    const struct {
        std::int64_t Burn, BurnStart, BurnEnd;
    } cases[] = {
        {1500, -1125, 2625},
        {100, -150, 350},  // shorter than the merge gap: the merge gap
        {0, -2625, 6125},  // no burn end: the spike gap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "burn " << c.Burn);
        THandCycles h(kSecModeClassic, std::vector<std::uint8_t>(5, skStrong));
        TSecFrame f;
        for (int i = 0; i < 4; ++i) h.Engine.FillFrameSlot(f, i, i, c.Burn);
        for (int i = 0; i < 4; ++i) {
            const auto I = static_cast<std::size_t>(i);
            const std::int64_t a = i * 37500;
            EXPECT_EQ(f.CycleIndex[I], i);
            EXPECT_EQ(f.WinStart[I], a - 18750);
            EXPECT_EQ(f.WinEnd[I], a + 18750);
            EXPECT_DOUBLE_EQ(f.WinStartDeg[I], i * 180 + 10 - 90);
            EXPECT_DOUBLE_EQ(f.WinEndDeg[I], i * 180 + 10 + 90);
            EXPECT_EQ(f.BurnStart[I], a + c.BurnStart);
            EXPECT_EQ(f.BurnEnd[I], a + c.BurnEnd);
            EXPECT_NEAR(f.BurnStartDeg[I], i * 180 + 10 + c.BurnStart / (37500.0 / 180), 1e-9);
            EXPECT_NEAR(f.WinStartTime[I], (a - 18750) * 1e-6, 1e-12);
            EXPECT_NEAR(f.BurnEndTime[I], (a + c.BurnEnd) * 1e-6, 1e-12);
        }
        for (int i = 4; i < kSecSlots; ++i)
            EXPECT_EQ(f.CycleIndex[static_cast<std::size_t>(i)], -1);
    }
}

TEST(SecondaryFrames, MissingSparksAndLosses) {
    const std::uint8_t S = skStrong, M = skMissing, L = skLost, C = skChain;
    const struct {
        const char* Name;
        std::uint8_t Mode;
        std::vector<std::uint8_t> Kinds;
        std::size_t Frames;
        std::uint8_t Aligned;
    } cases[] = {
        {"a missing spark inside a frame keeps it",
         kSecModeClassic,
         {C, S, M, S, S, S, S, S, S},
         2,
         1},
        {"a loss ends the alignment", kSecModeClassic, {C, S, S, S, S, M, M, M, M, L}, 1, 0},
        {"missing sparks at the end wait", kSecModeClassic, {C, S, S, S, S, M, M, M}, 1, 1},
        {"single cylinder: one frame a spark", kSecModeSingle, {C, S, M, S, S}, 4, 1},
        {"single cylinder: a loss skips what is known", kSecModeSingle, {C, S, M, M, L}, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THandCycles h(c.Mode, c.Kinds);
        TSecWork& w = h.Engine.Prm.Work;
        w.FramesAligned = 1;
        h.Engine.Prm.Settings.TriggerIndex = 2;
        h.Engine.BuildSecFrames();
        const TSecFrameList& f = h.Engine.Prm.Results.Frames;
        ASSERT_EQ(f.size(), c.Frames);
        EXPECT_EQ(h.Engine.Prm.Results.FrameCount, static_cast<std::int64_t>(c.Frames));
        EXPECT_EQ(w.FramesAligned, c.Aligned);
        for (std::size_t j = 0; j < f.size(); ++j) {
            if (c.Mode == kSecModeClassic) {
                for (std::size_t i = 0; i < 4; ++i)
                    EXPECT_EQ(f[j].CycleIndex[i], static_cast<std::int64_t>(4 * j + i));
                // An engine cycle of 4 x 37500 samples at 1 MHz.
                EXPECT_DOUBLE_EQ(f[j].Rpm, 800);
            } else {
                EXPECT_EQ(f[j].Cylinder, 2);
                EXPECT_EQ(f[j].CycleIndex[2], static_cast<std::int64_t>(j));
                EXPECT_EQ(f[j].CycleIndex[0], -1);
                // One spark of the cylinder a cycle: 120 x rate / interval.
                EXPECT_DOUBLE_EQ(f[j].Rpm, 120 * 1e6 / 37500);
            }
        }
        if (c.Mode == kSecModeClassic && c.Kinds.back() == L) {
            EXPECT_EQ(w.FrameCycle, static_cast<std::int64_t>(c.Kinds.size()));
        }
        if (c.Mode == kSecModeSingle && c.Kinds.back() == L) {
            EXPECT_EQ(w.FrameCycle, static_cast<std::int64_t>(c.Kinds.size()));
        }
    }
}

// The first-cylinder mark of a probe on the cylinder at firing-order position at: a dip
// (or a rise) of a given length at each of its sparks.
std::vector<std::uint8_t> ProbeBytes(const SecondaryRecord& r, int at, double seconds,
                                     std::uint8_t level, double rate) {
    std::vector<std::uint8_t> sync(r.Neg.size(), 128);
    for (std::size_t k = 0; k < r.Expected.Sparks.size(); ++k) {
        if (r.Expected.Positions[k] != at) continue;
        const std::int64_t from = r.Expected.Sparks[k] - 10;
        const auto to = std::min<std::int64_t>(static_cast<std::int64_t>(sync.size()),
                                               from + std::llround(seconds * rate));
        for (std::int64_t i = from; i < to; ++i) sync[static_cast<std::size_t>(i)] = level;
    }
    return sync;
}

TEST(SecondaryFrames, TheProbeNamesTheCylinders) {
    const SecondaryIgnition p = Idle(800, 3);
    SecondaryRecord r = MakeSecondaryIgnition(p);
    const struct {
        const char* Name;
        int ProbeAt;  // firing-order position of the probed cylinder
        std::uint8_t Level;
        double Length;  // s
        std::uint8_t Polarity;
        bool Frames;
    } cases[] = {
        {"cylinder 1, pulses below the band", 0, 40, 0.002, 1, true},
        {"cylinder 3 of 1-3-4-2", 1, 40, 0.002, 1, true},
        {"cylinder 1, pulses above the band", 0, 220, 0.002, 2, true},
        {"0.5 ms pulses are none", 0, 40, 0.0005, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        r.Sync = ProbeBytes(r, c.ProbeAt, c.Length, c.Level, p.Rate);
        TChainRun run(r, p.Rate, [&](TSecCalcInput& in) {
            in.Settings.TriggerIndex = static_cast<std::uint8_t>(c.ProbeAt);
        });
        run.Whole();
        EXPECT_GT(run.Cycles().size(), 20u);
        EXPECT_EQ(run.Engine->Prm.Work.SyncPolarity, c.Polarity);
        const TSecFrameList& f = run.Frames();
        if (!c.Frames) {
            EXPECT_TRUE(f.empty());
            continue;
        }
        ASSERT_GT(f.size(), 5u);
        for (const TSecFrame& x : f) {
            for (std::size_t i = 0; i < 4; ++i) {
                const TSparkCycle& cy = run.Cycles()[static_cast<std::size_t>(x.CycleIndex[i])];
                const std::int64_t k = PlantedAt(r.Expected, cy.Position);
                ASSERT_GE(k, 0);
                EXPECT_EQ(r.Expected.Positions[static_cast<std::size_t>(k)], static_cast<int>(i));
            }
            EXPECT_NEAR(x.Rpm, 800, 4);
        }
    }
}

// The probe's pulses the analysis finds are those of one scan over the bytes of the
// samples its frame stages went through, whatever the chunks (the bytes reach the scan as
// runs of equal bytes, a chunk's runs after the last one's).
TEST(SecondaryFrames, TheProbesPulsesAreOneScanOfItsBytes) {
    const SecondaryIgnition p = Idle(800, 3);
    SecondaryRecord r = MakeSecondaryIgnition(p);
    r.Sync = ProbeBytes(r, 0, 0.002, 40, p.Rate);
    // Noise around the resting level, now and then beyond the band, between the pulses.
    std::mt19937 rng(5);
    for (std::uint8_t& b : r.Sync)
        if (b == 128)
            b = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(114, 142)(rng));
    for (const std::int64_t chunk : {std::int64_t{0}, std::int64_t{777}, std::int64_t{40000}}) {
        SCOPED_TRACE(chunk);
        TChainRun run(r, p.Rate);
        if (chunk == 0)
            run.Whole();
        else
            run.Chunked([&] { return chunk + std::uniform_int_distribution<int>(0, 500)(rng); });
        const TSecWork& w = run.Engine->Prm.Work;
        ASSERT_EQ(w.SyncPolarity, 1);
        // The bytes each scan has, as the unpacking writes them out one a scan.
        const std::int64_t from = w.W1, to = w.BaseIndex + w.ScanPos;
        ASSERT_LT(from, to);
        TUnpackPrm u;
        u.First = from;
        u.End = to;
        u.Wanted[8] = 1;
        u.SyncAsBytes = 1;
        TUnpackResult bytes;
        ASSERT_TRUE(Unpack(w.Source, u, bytes));
        TSyncPulseScanner reference(w.SyncMinLen);
        reference.Scan(std::span(bytes.SyncBytes.data(), bytes.SyncBytes.size()), from);
        EXPECT_GT(reference.Count(TSyncSide::Negative), 5u);
        EXPECT_EQ(w.Sync.Pulses(TSyncSide::Negative), reference.Pulses(TSyncSide::Negative));
        EXPECT_EQ(w.Sync.AreaSum(TSyncSide::Negative), reference.AreaSum(TSyncSide::Negative));
        EXPECT_EQ(run.Frames().empty(), false);
    }
}

TEST(SecondaryFrames, WithoutTheProbeFramesStartAtEachChain) {
    SecondaryIgnition p = Idle(800, 5);
    p.Dropped = {60, 61, 62, 63, 64};  // a loss and a new start
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    TChainRun run(r, p.Rate, [](TSecCalcInput& in) {
        in.Snapshot.SyncOn = false;
        in.Options.CalcWithLfc = false;
    });
    run.Whole();
    EXPECT_EQ(run.Engine->Prm.Work.UseSync, 0);
    const std::vector<TSparkCycle>& cy = run.Cycles();
    ASSERT_EQ(CountKind(cy, skChain), 2);
    const TSecFrameList& f = run.Frames();
    ASSERT_GT(f.size(), 5u);
    // Frames of four cycles from each chain's first cycle; none holds the loss.
    std::vector<std::int64_t> chains;
    for (std::size_t i = 0; i < cy.size(); ++i)
        if (cy[i].Kind == skChain) chains.push_back(static_cast<std::int64_t>(i));
    bool second = false;
    for (const TSecFrame& x : f) {
        const std::int64_t c0 = x.CycleIndex[0];
        const std::int64_t from = c0 >= chains[1] ? chains[1] : chains[0];
        second = second || from == chains[1];
        EXPECT_EQ((c0 - from) % 4, 0) << c0;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NE(cy[static_cast<std::size_t>(x.CycleIndex[i])].Kind, skLost);
    }
    EXPECT_TRUE(second);
}

TEST(SecondaryFrames, NoUsableSyncGivesNoFrames) {
    const SecondaryIgnition p = Idle(800, 3);
    SecondaryRecord r = MakeSecondaryIgnition(p);
    // A channel resting far from 128: one pulse that never ends.
    r.Sync.assign(r.Neg.size(), 0);
    TChainRun run(r, p.Rate);
    run.Whole();
    EXPECT_GT(run.Cycles().size(), 20u);
    EXPECT_TRUE(run.Frames().empty());
    EXPECT_EQ(run.Engine->Prm.Work.SyncPolarity, 0);
}

}  // namespace
}  // namespace vx
