// The cylinder comparison's cycle builders, the averaged signal and the statistics, on the
// simulator's signals and on small hand-made event arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpCycles.h"
#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "sim/CompareSignals.h"

namespace vx {
namespace {

constexpr double kRate = 10000;

// Events of `width` values every `spacing` samples from `at0`; fill(j, values) sets them.
template <typename F>
CmpRun EventRun(int n, int width, std::size_t events, double at0, double spacing, F&& fill,
                std::size_t samples = 0) {
    CmpRun run;
    run.Rate = kRate;
    run.N = n;
    for (std::size_t j = 0; j < events; ++j) {
        std::vector<double> v(static_cast<std::size_t>(width), 0.0);
        v[0] = at0 + spacing * static_cast<double>(j);
        fill(j, v);
        run.Events.insert(run.Events.end(), v.begin(), v.end());
    }
    run.Signal.assign(
        samples > 0 ? samples : static_cast<std::size_t>(at0 + spacing * (events + 2)), 0.0);
    return run;
}

TEST(CompareCycles, TypeZeroTwoMarksOneCycleBarsKeptHistoriesEmptied) {
    const CmpEngine e;  // 800 rpm, 4 cylinders: 1500 samples a cycle, events at 200 + 375 k
    const CmpSimRecord r = MakeCmpSlotSines(e, CmpSlotSines{}, kRate, 1);
    CmpRun run;
    run.Rate = kRate;
    run.Signal = r.Signal;
    run.Marks = {200, 1700};
    TCmpBuildPrm prm;
    prm.Type = 0;
    prm.First = 1000;  // the analysed range starts 1000 samples into the record
    prm.T0 = 2;
    prm.SyncIndex = 1;
    prm.Unit = "В";
    prm.Exponent = -3;
    CmpResult res;
    BuildCmpCycles(run, prm, res);
    ASSERT_EQ(res.Cycles.size(), 1u);
    const TCmpCycle& cy = res.Cycles[0];
    const std::vector<double> amplitudes = {1, 0.8, 1.2, 0.6};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto c = static_cast<std::size_t>((1 + k) % 4);  // the walk from the sync cylinder
        EXPECT_EQ(cy.SlotStart[c], 1200 + 375 * k);
        EXPECT_EQ(cy.SlotEnd[c], 1200 + 375 * (k + 1));
        EXPECT_DOUBLE_EQ(cy.AngleStart[c], 180.0 * k);
        EXPECT_DOUBLE_EQ(cy.AngleEnd[c], 180.0 * (k + 1));
        EXPECT_DOUBLE_EQ(cy.TimeStart[c], 2 + (1200 + 375 * k) / kRate);
        ASSERT_TRUE(res.Panels[0].Bars[c]);
        EXPECT_NEAR(*res.Panels[0].Bars[c], amplitudes[static_cast<std::size_t>(k)], 1e-3);
        EXPECT_NEAR(*res.Panels[1].Bars[c], -amplitudes[static_cast<std::size_t>(k)], 1e-3);
        EXPECT_TRUE(res.Panels[0].Lines[c].empty());
    }
    EXPECT_DOUBLE_EQ(cy.Speed, 800);
    for (const TCmpStatPanel& p : res.Panels) {
        EXPECT_TRUE(p.Speed.empty());
        EXPECT_TRUE(p.Live);
        EXPECT_EQ(p.LiveLength, 50);
    }
    EXPECT_EQ(res.Panels[0].Caption, "Максимум, мВ");
    EXPECT_EQ(res.Panels[1].Caption, "Минимум, мВ");
}

// A signal made on request, never held: a window's samples are computed when asked for, so
// a record of billions of samples costs nothing but the windows the builders read.
class TMadeSamples final : public CmpSampleSource {
public:
    explicit TMadeSamples(std::int64_t count) : count_(count) {}
    std::int64_t Count() const override { return count_; }
    CmpSamples Signal(std::int64_t from, std::int64_t to) override {
        values_.resize(static_cast<std::size_t>(to - from));
        for (std::int64_t i = from; i < to; ++i)
            values_[static_cast<std::size_t>(i - from)] =
                std::sin(2 * std::numbers::pi * static_cast<double>(i % 500) / 500);
        return {values_.data(), from, to};
    }
    const std::uint8_t* Sync(std::int64_t from, std::int64_t to) override {
        sync_.assign(static_cast<std::size_t>(to - from), 128);
        return sync_.data();
    }
    void Convert(double, double) override {}

private:
    std::int64_t count_;
    std::vector<double> values_;
    std::vector<std::uint8_t> sync_;
};

TEST(CompareCycles, SlotsPastTwoToThe31SamplesAreBuiltWhereTheyLie) {
    // Intake events every 500 samples, 3 cylinders (as the odd-cylinder test above), in a
    // range starting at `first` of a record longer than 2^31 samples (35.8 min at 1 MS/s).
    constexpr std::int64_t k31 = std::int64_t{1} << 31;
    const struct {
        std::int64_t First;  // the range's first sample in the record
        double At0;          // the first event, in the range
    } cases[] = {
        {0, static_cast<double>(k31) - 4000},  // the cycles straddle 2^31
        {0, static_cast<double>(k31) + 100},   // beyond it
        {k31 - 2000, 100},                     // a range starting just below it
        {std::int64_t{3} << 31, 100},          // far beyond it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.First);
        TMadeSamples samples(static_cast<std::int64_t>(c.At0) + 20000);
        CmpRun run;
        run.Rate = kRate;
        run.N = 3;
        run.Source = &samples;
        for (int j = 0; j < 30; ++j) run.Events.push_back(c.At0 + 500.0 * j);
        TCmpBuildPrm prm;
        prm.Type = 1;
        prm.First = c.First;
        CmpResult res;
        BuildCmpCycles(run, prm, res);
        ASSERT_EQ(res.Cycles.size(), 30u / 3 - 1);
        const double s = 500.0 / 240;
        for (std::size_t k = 0; k < res.Cycles.size(); ++k) {
            SCOPED_TRACE(k);
            // Cylinder 0's TDC one revolution after its own event, in record samples.
            const double tdc =
                static_cast<double>(c.First) + c.At0 + 1500.0 * static_cast<double>(k) + 360 * s;
            const TCmpCycle& cy = res.Cycles[k];
            if (k == 0) {
                EXPECT_EQ(cy.SlotStart[0], CmpRound(tdc - 30 * s));
            }
            EXPECT_EQ(cy.SlotEnd[0], CmpRound(tdc + 210 * s));
            EXPECT_EQ(cy.WindowStart[0], CmpRound(tdc - 60 * s));
            EXPECT_EQ(cy.WindowEnd[0], CmpRound(tdc + 160 * s));
            EXPECT_DOUBLE_EQ(cy.TimeEnd[0], static_cast<double>(CmpRound(tdc + 210 * s)) / kRate);
        }
    }
}

TEST(CompareCycles, UnitSuffixPrefixesAndNothingWhenBothEmpty) {
    const struct {
        int Exponent;
        const char* Unit;
        const char* Suffix;
    } cases[] = {{0, "", ""},      {0, "В", ", В"},    {-3, "В", ", мВ"}, {-2, "В", ", В"},
                 {-6, "", ", мк"}, {3, "Па", ", КПа"}, {40, "", ", Т"},   {-40, "В", ", пВ"}};
    for (const auto& c : cases)
        EXPECT_EQ(CmpUnitSuffix(c.Exponent, c.Unit), c.Suffix) << c.Exponent;
}

TEST(CompareCycles, IntakeOddCylindersTdcOneRevolutionAfterTheEvent) {
    // 3 cylinders, events every 500 samples: D = 240 degrees, s = 500 / 240 samples a degree.
    CmpRun run = EventRun(3, 1, 30, 100, 500, [](std::size_t, std::vector<double>&) {});
    const double s = 500.0 / 240;
    TCmpBuildPrm prm;
    prm.Type = 1;
    CmpResult res;
    BuildCmpCycles(run, prm, res);
    ASSERT_EQ(res.Cycles.size(), 30u / 3 - 1);
    const double tdc = 100 + 360 * s;  // one revolution after cylinder 0's own event
    EXPECT_EQ(res.Cycles[0].SlotStart[0], CmpRound(tdc - 30 * s));
    EXPECT_EQ(res.Cycles[0].SlotEnd[0], CmpRound(tdc + 210 * s));
    EXPECT_EQ(res.Cycles[0].WindowStart[0], CmpRound(tdc - 60 * s));
    EXPECT_EQ(res.Cycles[0].WindowEnd[0], CmpRound(tdc + 160 * s));
    EXPECT_DOUBLE_EQ(res.Cycles[0].AngleStart[0], -30);
    EXPECT_DOUBLE_EQ(res.Cycles[1].AngleStart[0], -30);  // restarts with every cycle
    EXPECT_DOUBLE_EQ(res.Cycles[0].WindowAngleEnd, 160);
}

TEST(CompareCycles, IntakeCompressionAgainstTheCyclesLowestPeakAndAFlatSignalFully) {
    // 4 cylinders, events every 375 samples; one bump per slot, one cylinder's scaled.
    // Flat: 0 (a constant signal).
    const auto build = [](double scale) {
        CmpRun run = EventRun(4, 1, 40, 100, 375, [](std::size_t, std::vector<double>&) {});
        for (std::size_t i = 0; i < run.Signal.size(); ++i) {
            const double phase = (static_cast<double>(i) - 100) / 375;
            const auto slot = static_cast<long>(std::floor(phase));
            const double a = slot % 4 == 2 ? scale : 1;
            run.Signal[i] = scale == 0 ? 0.5 : a * std::sin(2 * std::numbers::pi * phase);
        }
        TCmpBuildPrm prm;
        prm.Type = 1;
        CmpResult res;
        BuildCmpCycles(run, prm, res);
        return res;
    };
    // The slot of cylinder 0 holds the bump that follows event 2 (the TDC lies at event
    // j + N/2), so cylinder 0 carries the scaled peak. Each slot scores its peak's height
    // above the cycle's lowest peak against 2 sigma of the averaged signal.
    const struct {
        double Scale;
        double Excess0, ExcessOthers;  // peak - lowest peak of the cycle
    } cases[] = {{1.5, 0.5, 0}, {0.5, 0, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scale);
        const CmpResult res = build(c.Scale);
        ASSERT_GT(res.Cycles.size(), 5u);
        EXPECT_EQ(res.Panels[0].Caption, "Компрессия на перекрытии, %");
        const double sigma = CmpAvrSigma(res);
        ASSERT_GT(sigma, 0.2);
        const auto expected = [sigma](double excess) {
            return (2 * sigma - excess) / (2 * sigma) * 100;
        };
        for (std::size_t k = 0; k < 4; ++k) {
            ASSERT_TRUE(res.Panels[0].Bars[k]);
            EXPECT_NEAR(*res.Panels[0].Bars[k], expected(k == 0 ? c.Excess0 : c.ExcessOthers), 0.5)
                << k;
        }
    }

    const CmpResult flat = build(0);
    ASSERT_GT(flat.Cycles.size(), 5u);
    EXPECT_EQ(CmpAvrSigma(flat), 0);
    for (const TCmpStatPanel& p : flat.Panels)
        for (std::size_t c = 0; c < 4; ++c)
            for (const TCmpPoint& v : p.Lines[c]) EXPECT_EQ(v.Y, 100);
}

TEST(CompareCycles, InjectorOpenTimeAndRelativeFlowOnTheGenerator) {
    const CmpEngine e;
    CmpInjectors p;
    p.OpenTime = 0.003;
    const CmpSimRecord r = MakeCmpInjectors(e, p, kRate, 3);
    CmpRun run;
    run.Rate = kRate;
    run.Signal = r.Signal;
    run.Sync = r.Sync;
    DetectInjectorPulses(run);
    ASSERT_FALSE(run.Events.empty());
    SeekCmpSyncMarks(run);
    ASSERT_GE(run.Marks.size(), 2u);
    TCmpBuildPrm prm;
    prm.Type = 2;
    prm.InjectorTrigger = true;
    CmpResult res;
    BuildCmpCycles(run, prm, res);
    ASSERT_GT(res.Cycles.size(), 5u);
    EXPECT_EQ(res.Panels[0].Caption, "Время открытия, мс");
    EXPECT_EQ(res.Panels[1].Icon, 142);
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        for (const TCmpPoint& v : res.Panels[0].Lines[c]) EXPECT_NEAR(v.Y, 3, 0.15);
        for (const TCmpPoint& v : res.Panels[1].Lines[c]) EXPECT_NEAR(v.Y, 3.0 / 150 * 100, 0.1);
    }
    EXPECT_NEAR(res.Cycles[0].Speed, 800, 5);
    // The slot of an event is centred on it; the first slot begins at -A - D/2.
    const TCmpCycle& cy = res.Cycles[0];
    EXPECT_DOUBLE_EQ(cy.AngleEnd[0] - cy.AngleStart[0], 180);
    EXPECT_DOUBLE_EQ(cy.WindowAngle, cy.AngleStart[0]);
    for (std::size_t p2 = 1; p2 < res.Cycles.size(); ++p2)  // cycles continue each other
        EXPECT_EQ(res.Cycles[p2].SlotStart[0], res.Cycles[p2 - 1].SlotEnd[3]);
}

TEST(CompareCycles, ExhaustADoubledValleyIntervalIsAMisfire) {
    // Peaks every 375 samples (value 1) with their valleys half way (-1); the valley of
    // pulse 13 comes one interval late, so pulse 12's interval is twice the mean.
    CmpRun run = EventRun(4, 4, 40, 100, 375, [](std::size_t j, std::vector<double>& v) {
        v[1] = 1;
        v[2] = v[0] + 187 + (j == 13 ? 375 : 0);
        v[3] = -1;
    });
    TCmpBuildPrm prm;
    prm.Type = 3;
    CmpResult res;
    BuildCmpCycles(run, prm, res);
    ASSERT_EQ(res.Cycles.size(), 40u / 4 - 1);
    const TCmpStatPanel& misfires = res.Panels[1];
    EXPECT_EQ(misfires.Caption, "Пропуски воспламенения");
    EXPECT_TRUE(misfires.LineMarkers);
    // Pulse 12 is slot 0 of cycle 3 (x = 4).
    ASSERT_EQ(misfires.Lines[0].size(), 1u);
    EXPECT_EQ(misfires.Lines[0][0], (TCmpPoint{4, 1}));
    EXPECT_EQ(misfires.Bars[0], 1.0);
    for (std::size_t c : {1u, 2u, 3u}) {
        EXPECT_TRUE(misfires.Lines[c].empty()) << c;
        EXPECT_EQ(misfires.Bars[c], 0.0) << c;
    }
    for (const TCmpPoint& v : res.Panels[0].Lines[1]) EXPECT_DOUBLE_EQ(v.Y, 100);
}

TEST(CompareCycles, MisfireThresholdAndReferenceAmplitude) {
    const struct {
        double Largest, Threshold;
    } thresholds[] = {{3.5, 3}, {3, 2.25}, {2, 1.5}, {1.25, 2}, {1, 2}, {0, 2}};
    for (const auto& t : thresholds)
        EXPECT_DOUBLE_EQ(CmpMisfireThreshold(t.Largest), t.Threshold) << t.Largest;

    const struct {
        const char* Name;
        std::vector<double> Amplitudes;
        double Reference;
    } cases[] = {
        {"one cluster", {1, 1.1, 0.9, 1}, 1},
        {"the bigger cluster", {1, 1, 1, 2, 2}, 1},
        {"a second one as large, smaller mean", {2, 2, 2, 1, 1, 1}, 1},
        {"a second one too small", {2, 2, 2, 2, 2, 1, 1}, 2},
        {"a second one with a larger mean", {1, 1, 1, 2, 2, 2}, 1},
        {"none", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CmpReferenceAmplitude(c.Amplitudes), c.Reference) << c.Name;
}

TEST(CompareCycles, CrankingDepthsRelativeToTheCyclesLargest) {
    // Cycle 1 all depths 0, cycle 2 one depth half the others.
    CmpRun run = EventRun(4, 2, 48, 100, 375, [](std::size_t j, std::vector<double>& v) {
        v[1] = j / 4 == 1 ? 0 : (j == 9 ? 0.25 : 0.5);
    });
    TCmpBuildPrm prm;
    prm.Type = 4;
    CmpResult res;
    BuildCmpCycles(run, prm, res);
    ASSERT_EQ(res.Cycles.size(), 48u / 4 - 1);
    EXPECT_EQ(res.Panels[0].Kind, kCmpStatBars);
    EXPECT_EQ(res.Panels[1].Kind, kCmpStatLines);
    EXPECT_EQ(res.Panels[0].Icon, 129);
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(res.Panels[0].Lines[c][1].Y, 100) << c;
        EXPECT_EQ(res.Panels[1].Lines[c][2].Y, c == 1 ? 50 : 100) << c;
    }
    // The slot is centred on the valley.
    EXPECT_EQ(res.Cycles[0].SlotStart[0], -88);  // rnd(100 - 187.5), halves to even
    EXPECT_DOUBLE_EQ(res.Cycles[0].AngleStart[0], -90);
}

TEST(CompareCycles, RailWidthsAndPrimaryBurnAndDwellInMilliseconds) {
    CmpRun rail = EventRun(4, 3, 48, 100, 375, [](std::size_t j, std::vector<double>& v) {
        v[1] = j % 4 == 3 ? 5 : 10;  // area
        v[2] = 20;                   // width, samples
    });
    TCmpBuildPrm prm;
    prm.Type = 5;
    CmpResult res;
    BuildCmpCycles(rail, prm, res);
    ASSERT_GT(res.Cycles.size(), 5u);
    EXPECT_EQ(res.Panels[0].Caption, "Время впрыска, мс");
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(*res.Panels[0].Bars[c], 2);
        EXPECT_DOUBLE_EQ(*res.Panels[1].Bars[c], c == 3 ? 50 : 100);
    }

    CmpRun primary = EventRun(4, 4, 48, 100, 375, [](std::size_t, std::vector<double>& v) {
        v[1] = v[0] + 30;  // spark, after the dwell start
        v[2] = v[1] + 15;  // burn end
        v[3] = 30;
    });
    prm.Type = 6;
    BuildCmpCycles(primary, prm, res);
    ASSERT_GT(res.Cycles.size(), 5u);
    EXPECT_EQ(res.Panels[1].Caption, "Время накопления, мс");
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_DOUBLE_EQ(*res.Panels[0].Bars[c], 1.5);
        EXPECT_DOUBLE_EQ(*res.Panels[1].Bars[c], 3);
    }
    // Spark angle A without marks: the TDC lies A degrees after the spark.
    prm.SparkAngle = 10;
    BuildCmpCycles(primary, prm, res);
    ASSERT_FALSE(res.Cycles.empty());
    EXPECT_DOUBLE_EQ(res.Cycles[0].AngleStart[0], -10 - 90);
}

TEST(CompareCycles, MarksFartherThanOneCylinderIntervalBuildNothing) {
    const struct {
        double Offset;  // of the first mark from the first spark (sparks every 375 samples)
        bool Cycles;
    } cases[] = {{0, true}, {-300, true}, {-375, true}, {-380, false}, {187, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Offset);
        CmpRun run = EventRun(4, 4, 48, 1000, 375, [](std::size_t, std::vector<double>& v) {
            v[1] = v[0] + 30;
            v[2] = v[1] + 15;
        });
        MakeCmpCycles(run, 4, 1);  // the detector's cycles, on the sparks
        run.Marks = {1030 + c.Offset, 1030 + c.Offset + 1500};
        TCmpBuildPrm prm;
        prm.Type = 6;
        CmpResult res;
        BuildCmpCycles(run, prm, res);
        EXPECT_EQ(!res.Cycles.empty(), c.Cycles);
    }
}

TEST(CompareCycles, AveragedSignalGivesBackASinePerSlot) {
    const CmpEngine e;
    CmpSlotSines sines;
    sines.Amplitudes = {1};
    const CmpSimRecord r = MakeCmpSlotSines(e, sines, kRate, 2);
    CmpRun run;
    run.Rate = kRate;
    run.Signal = r.Signal;
    for (double m = 200; m + 1500 < static_cast<double>(r.Signal.size()); m += 1500)
        run.Marks.push_back(m);
    TCmpBuildPrm prm;
    prm.Type = 0;
    CmpResult res;
    BuildCmpCycles(run, prm, res);
    ASSERT_GT(res.Cycles.size(), 3u);
    // Every 0.1 degree has samples but the last (its end is clamped to the last point).
    ASSERT_EQ(res.Avr.size(), 7199u);
    double worst = 0;
    for (const TCmpPoint& p : res.Avr)
        worst = std::max(worst, std::fabs(p.Y - std::sin(2 * std::numbers::pi * p.X / 180)));
    EXPECT_LT(worst, 2e-3);
    EXPECT_DOUBLE_EQ(res.Avr.front().X, 0);
    EXPECT_DOUBLE_EQ(res.Avr[10].X, 1);

    // A range that ends inside the only cycle leaves its later steps without a sample.
    CmpRun cut = run;
    cut.Signal.resize(1200);
    cut.Marks = {200, 1700};
    BuildCmpCycles(cut, prm, res);
    ASSERT_EQ(res.Cycles.size(), 1u);
    EXPECT_LT(res.Avr.size(), 7199u);
    EXPECT_GT(res.Avr.size(), 3600u);
}

TEST(CompareCycles, SpeedLineAndHistoryRange) {
    CmpRun run;
    run.Rate = kRate;
    run.Signal.assign(9000, 0.0);
    run.Marks = {100, 1300, 2800, 4000};  // 1200 and 1500 samples a cycle
    TCmpBuildPrm prm;
    CmpResult res;
    BuildCmpCycles(run, prm, res);
    ASSERT_EQ(res.Cycles.size(), 3u);
    const std::vector<double> speeds = {120 * kRate / 1200, 120 * kRate / 1500, 120 * kRate / 1200};
    for (const TCmpStatPanel& p : res.Panels) {
        ASSERT_EQ(p.Speed.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(p.Speed[k], (TCmpPoint{k + 1.0, speeds[k]}));
        EXPECT_FALSE(p.Live);
        EXPECT_EQ(p.RangeFirst, 1);
        EXPECT_EQ(p.RangeLast, 3);
        EXPECT_EQ(p.Lines[0].size(), 3u);
    }
}

}  // namespace
}  // namespace vx
