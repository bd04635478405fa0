// The degree grid of a record read a window at a time is not kept: a stretch of it is built
// again from the record when a cycle is shown. Every value built again must be the run's,
// bit for bit, with and without a crank wheel, with the grid smoothed and with clipped tops
// rebuilt, and after the oscilloscope has let go of its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyses/cylinder/pressure/CpxView.h"
#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "analyses/cylinder/pressure/engine/CpxRound.h"
#include "core/samples/Clbr.h"
#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/pressure/PressureRecordSetup.h"

namespace vx {
namespace {

// The simulator's engine (pressure, intake pulsation, crank, first-cylinder mark) with the
// pressure channel's codes optionally scaled past the converter's top (clipped tops) and a
// square tone of half a degree's period laid over it (a grid noisy enough to be smoothed).
struct TShapedRecord {
    std::unique_ptr<TSimRecord> Sim = std::make_unique<TSimRecord>();
    TOscSnapshot Snap;
    TCpxSettings Set;

    TShapedRecord(double rate, double seconds, EngineProfile profile, bool crank, double scale,
                  double toneCodes) {
        EngineSource engine;
        engine.Profile = profile;
        const TAdcPrm h = test::PressureEngineHeader(engine, rate, seconds);
        TPackSource plain = MakeEngineSource(engine, h.Rate, h.SyncRate);
        const EngineCrank crankOf(engine);
        const double scanRate = h.Rate;
        TPackSource shaped = plain;
        shaped.Code = [plain, crankOf, scale, toneCodes, scanRate](int ch, int pos,
                                                                   std::int64_t scan) {
            const std::uint16_t code = plain.Code(ch, pos, scan);
            if (ch != 0) return code;
            double v = 2048 + (code - 2048.0) * scale;
            if (toneCodes > 0) {
                // Two degrees a period: neighbouring degrees of the grid differ by twice it.
                const double a = crankOf.AngleAt(static_cast<double>(scan) / scanRate);
                v += std::fmod(std::floor(a), 2.0) == 0 ? toneCodes : -toneCodes;
            }
            return static_cast<std::uint16_t>(std::clamp(std::round(v), 0.0, 4095.0));
        };
        std::string error;
        EXPECT_TRUE(Sim->Pack(h, shaped, error)) << error;
        test::ReadAsPressure(Sim->Source(), crank, Snap, Set);
        Set.KeepGrid = true;
    }
};

// Equal as stored: the same bits (a NaN equal to a NaN).
bool SameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

struct TGridSourceCase {
    const char* Name;
    EngineProfile Profile;
    bool Crank;
    double Scale, Tone;
    bool Wheel, Smoothed, Rebuilt;  // what the record must bring about
};

TEST(PressureGridSource, StretchesBuiltAgainAreTheRunsGridBitForBit) {
    const TGridSourceCase cases[] = {
        {"idle, no crank", EngineProfile::Idle, false, 1.0, 0, false, false, false},
        {"rev and run-down, wheel", EngineProfile::Cycle, true, 1.0, 0, true, false, false},
        {"clipped tops, no crank", EngineProfile::Idle, false, 2.5, 0, false, false, true},
        {"clipped tops, wheel", EngineProfile::Cycle, true, 2.5, 0, true, false, true},
        {"noisy, smoothed, no crank", EngineProfile::Idle, false, 1.0, 40, false, true, false},
        {"noisy and clipped, wheel", EngineProfile::Cycle, true, 2.5, 80, true, true, true},
    };
    for (const TGridSourceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto record =
            std::make_unique<TShapedRecord>(200000, 8, c.Profile, c.Crank, c.Scale, c.Tone);
        TCpxRun run;
        TCpxResults res;
        TResultList list;
        ASSERT_TRUE(CpxCalc(record->Snap, record->Set, res, list, run));
        ASSERT_TRUE(res.GridSource) << "a record read a window at a time keeps its source";
        const TCpxGridSource& src = *res.GridSource;
        EXPECT_EQ(src.Plan.Wheel, c.Wheel);
        EXPECT_EQ(src.Smoothed, c.Smoothed);
        const bool rebuilt = std::any_of(res.Cycles.begin(), res.Cycles.end(),
                                         [](const TCpxCycle& cy) { return cy.Rebuilt != 0; });
        EXPECT_EQ(rebuilt, c.Rebuilt);
        const std::int64_t len = static_cast<std::int64_t>(res.Grid.size());
        ASSERT_EQ(CpxGridLength(res), len);
        ASSERT_GT(res.CycleCount, 10);

        // The oscilloscope lets go of its record: the source reads through its own reference.
        record->Sim.reset();

        std::vector<double> got;
        std::int64_t first = -1;
        const auto check = [&](std::int64_t lo, std::int64_t hi) {
            ASSERT_TRUE(CpxGridRebuild(src, res, lo, hi, got, first)) << lo << ".." << hi;
            const std::int64_t a = std::max<std::int64_t>(lo, 0), b = std::min(hi, len - 1);
            ASSERT_EQ(first, a);
            ASSERT_EQ(static_cast<std::int64_t>(got.size()), b - a + 1);
            for (std::int64_t i = a; i <= b; ++i)
                ASSERT_TRUE(SameBits(got[static_cast<std::size_t>(i - a)],
                                     res.Grid[static_cast<std::size_t>(i)]))
                    << "element " << i << " of " << lo << ".." << hi << ": "
                    << got[static_cast<std::size_t>(i - a)] << " against "
                    << res.Grid[static_cast<std::size_t>(i)];
        };
        // Every cycle's stretch as the charts ask for it, and the grid's two ends.
        for (const TCpxCycle& cy : res.Cycles) {
            const std::int64_t at = RoundHalfEven(cy.Angle + 450);
            check(at - 450, at + 809);
        }
        check(-10, 700);
        check(len - 900, len + 5);
        check(0, len - 1);

        // What the window draws of a cycle is the same with the grid kept or built again.
        TCpxResults shown = res;
        shown.Grid.clear();
        for (int k : {0, res.CycleCount / 2, res.CycleCount - 1}) {
            TCpxCycleView kept, again;
            ASSERT_TRUE(BuildCycleView(res, k, 0xFFFFFF, kept));
            ASSERT_TRUE(BuildCycleView(shown, k, 0xFFFFFF, again));
            EXPECT_EQ(again.Pressure.Y, kept.Pressure.Y) << k;
            EXPECT_EQ(again.Pressure.X, kept.Pressure.X) << k;
            EXPECT_EQ(again.Pressure.Colour, kept.Pressure.Colour) << k;
            EXPECT_EQ(again.Gas.Y, kept.Gas.Y) << k;
            EXPECT_EQ(again.Polar.Y, kept.Polar.Y) << k;
            EXPECT_FALSE(again.Pressure.Y.empty()) << k;
        }
    }
}

// Everything a run leaves for the window and its lists, bit for bit.
struct TRunOutcome {
    std::vector<std::string> Lines;
    std::vector<double> Numbers;  // every double of the results but the grid
    std::vector<std::int64_t> Integers;

    bool operator==(const TRunOutcome&) const = default;
};

TRunOutcome OutcomeOf(const TCpxResults& res, const TResultList& list) {
    TRunOutcome o;
    o.Lines = list.Lines();
    auto& d = o.Numbers;
    auto& n = o.Integers;
    d.push_back(res.Compression);
    d.push_back(res.Losses);
    for (const auto& row : res.ValveEvents) d.insert(d.end(), row.begin(), row.end());
    for (const TCpxCycle& c : res.Cycles) {
        d.insert(d.end(), {c.Angle, c.Rpm});
        n.insert(n.end(), {c.Position, c.LoadClass, c.Rebuilt, c.RebuildStart, c.RebuildEnd});
    }
    for (const auto* series : {&res.Averages.Pressure, &res.Averages.Gas, &res.Averages.Polar})
        for (const TCpxCurvePoint& p : *series) {
            d.insert(d.end(), {p.X, p.Y});
            n.push_back(static_cast<std::int64_t>(p.Stroke));
        }
    d.insert(d.end(), res.Averages.GasByAngle.begin(), res.Averages.GasByAngle.end());
    const TCpxAverageStats& st = res.Averages.Stats;
    d.insert(d.end(), {st.PressureMin455, st.PressureMax455, st.PressureMin815, st.PressureMax815,
                       st.GasOuterMean, st.GasMin, st.GasMax, st.GasIntakeMean, st.GasPowerMean});
    n.push_back(res.Averages.Enabled);
    for (const auto* map : {&res.Maps.Intake, &res.Maps.Exhaust, &res.Maps.SparkAdvance}) {
        n.push_back(static_cast<std::int64_t>(map->size()));
        for (const TCpxMapPoint& p : *map) {
            d.insert(d.end(), {p.Rpm, p.Y});
            n.insert(n.end(), {p.Cycle, p.LoadClass});
        }
    }
    for (const auto* range : {&res.Maps.IntakeRange, &res.Maps.ExhaustRange, &res.Maps.SparkRange})
        if (range->has_value())
            d.insert(d.end(), {(*range)->RpmMin, (*range)->RpmMax, (*range)->YMin, (*range)->YMax});
    for (bool b : res.Maps.ClassShown) n.push_back(b);
    n.insert(n.end(), res.SparkCycles.begin(), res.SparkCycles.end());
    n.insert(n.end(), {res.CycleCount, res.FirstPulse, res.ResultsValid});
    // NaN compares unequal: every NaN as one number no result takes.
    for (double& x : d)
        if (std::isnan(x)) x = -1e308;
    return o;
}

// Without the grid held (a ring, what each cycle's maps and load class read taken as the
// accumulation passes, other stretches read again) every result is the held grid's.
TEST(PressureGridSource, ARunWithoutTheGridHeldGivesTheHeldGridsResults) {
    const TGridSourceCase cases[] = {
        {"idle, no crank", EngineProfile::Idle, false, 1.0, 0, false, false, false},
        {"rev and run-down, wheel", EngineProfile::Cycle, true, 1.0, 0, true, false, false},
        {"rev and run-down, no crank", EngineProfile::Cycle, false, 1.0, 0, false, false, false},
        {"clipped tops, no crank", EngineProfile::Idle, false, 2.5, 0, false, false, true},
        {"clipped tops, wheel", EngineProfile::Cycle, true, 2.5, 0, true, false, true},
        {"half clipped, wheel", EngineProfile::Cycle, true, 1.9, 0, true, false, true},
        {"noisy, smoothed, no crank", EngineProfile::Idle, false, 1.0, 40, false, true, false},
        {"noisy and clipped, wheel", EngineProfile::Cycle, true, 2.5, 80, true, true, true},
        // A tone of 4 codes (0.04 bar) over the intake strokes of pulses peaking at 10.7 and
        // 10.9 bar: a noise measure about 1.5 % above the smoothing's bound of 0.25 and 1.5 %
        // below it, the grid smoothed and left as it is.
        {"a tone just above the noise bound", EngineProfile::Idle, false, 1.21, 4, false, true,
         false},
        {"a tone just below the noise bound", EngineProfile::Idle, false, 1.245, 4, false, false,
         false},
    };
    for (const TGridSourceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TShapedRecord record(200000, 8, c.Profile, c.Crank, c.Scale, c.Tone);
        TCpxRun held, streamed;
        TCpxResults a, b;
        TResultList la, lb;
        ASSERT_TRUE(CpxCalc(record.Snap, record.Set, a, la, held));
        ASSERT_FALSE(a.Grid.empty());
        record.Set.KeepGrid = false;
        ASSERT_TRUE(CpxCalc(record.Snap, record.Set, b, lb, streamed));
        EXPECT_TRUE(b.Grid.empty());
        EXPECT_TRUE(streamed.StreamGrid) << "the grid was held after all";
        ASSERT_TRUE(b.GridSource);
        EXPECT_EQ(b.GridSource->Smoothed, c.Smoothed);
        const bool rebuilt = std::any_of(b.Cycles.begin(), b.Cycles.end(),
                                         [](const TCpxCycle& cy) { return cy.Rebuilt != 0; });
        EXPECT_EQ(rebuilt, c.Rebuilt);
        const TRunOutcome want = OutcomeOf(a, la), got = OutcomeOf(b, lb);
        EXPECT_EQ(got.Lines, want.Lines);
        ASSERT_EQ(got.Numbers.size(), want.Numbers.size());
        for (std::size_t i = 0; i < want.Numbers.size(); ++i)
            ASSERT_TRUE(SameBits(got.Numbers[i], want.Numbers[i]))
                << i << ": " << got.Numbers[i] << " against " << want.Numbers[i];
        EXPECT_EQ(got.Integers, want.Integers);
        // And the stretches it builds again are the held grid's.
        std::vector<double> stretch;
        std::int64_t first = 0;
        for (const TCpxCycle& cy : b.Cycles) {
            const std::int64_t at = RoundHalfEven(cy.Angle + 450);
            ASSERT_TRUE(CpxGridRange(b, at - 450, at + 809, stretch, first));
            for (std::size_t i = 0; i < stretch.size(); ++i)
                ASSERT_TRUE(SameBits(stretch[i], a.Grid[static_cast<std::size_t>(first) + i]))
                    << "element " << first + static_cast<std::int64_t>(i);
        }
    }
}

// The window's run keeps no grid of a record read a window at a time, only its source.
TEST(PressureGridSource, TheRunKeepsTheSourceInsteadOfTheGrid) {
    TShapedRecord record(200000, 3, EngineProfile::Idle, true, 1.0, 0);
    record.Set.KeepGrid = false;
    TProgressSink sink;
    const TCpxCalcRun run = RunCpx(record.Snap, record.Set, sink);
    ASSERT_GT(run.Result.CycleCount, 3);
    EXPECT_TRUE(run.Result.Grid.empty());
    ASSERT_TRUE(run.Result.GridSource);
    EXPECT_GT(CpxGridLength(run.Result), 720 * (run.Result.CycleCount - 1));
    std::vector<double> stretch;
    std::int64_t first = 0;
    ASSERT_TRUE(CpxGridRange(run.Result, 450, 450 + 719, stretch, first));
    EXPECT_EQ(first, 450);
    ASSERT_EQ(stretch.size(), 720u);
    // The same as a run keeping its grid.
    record.Set.KeepGrid = true;
    TCpxRun whole;
    TCpxResults res;
    TResultList list;
    ASSERT_TRUE(CpxCalc(record.Snap, record.Set, res, list, whole));
    ASSERT_GT(res.Grid.size(), 450u + 720u);
    for (std::size_t i = 0; i < 720; ++i) EXPECT_TRUE(SameBits(stretch[i], res.Grid[450 + i])) << i;
}

}  // namespace
}  // namespace vx
