// The electrical analysis' battery and starter steps fed straight with the generator's
// doubles: the rest voltage and state of charge, the clamp's polarity and zero, inrush,
// relay, resistances (exact where the battery's law makes them so), breaks, closures and
// the cranking speed, and the inputs that must end in an error rather than a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "analyses/common/Messages.h"
#include "analyses/electrical/engine/PwrContext.h"
#include "tests/analyses/electrical/ElectricalFixture.h"

namespace vx {
namespace {

using test::TPwrFixture;

using test::HasLine;
using test::kRate;

const std::string kRelayWarning = "/!\\ Не удалось найти и рассчитать параметры втягивающего";
const std::string kClipWarning = "/!\\ Импульсы тока стартера ограничены сверху";

// The generator's standard start without a relay step: E 12.64 V, +3 A clamp zero, 180 A
// cranking with +-40 A pulses.
ElectricalScenario NoRelay() {
    ElectricalScenario s;
    s.RelayTime = 0;
    return s;
}

// Seconds of record: rest, cranking and a few seconds of running.
double Through(const ElectricalScenario& s, double after = 3) {
    return ElectricalTimeline(s).Run + after;
}

TEST(PwrBattery, RobustMeanDropsOutsideTheFollowingBand) {
    const struct {
        std::vector<double> Values;
        double Band;
        double Mean, Kept;
    } cases[] = {
        {{10, 10, 10, 10, 30}, 5, 10, 0.8},                // the outlier dropped
        {{10, 12, 11, 13}, 5, 11.5, 1},                    // all inside
        {{0, 100, 0, 100, 0, 100, 0, 100}, 1, 50, 0.125},  // under a quarter kept: plain mean
        {{20, 10, 10, 10}, 3, 10, 0.75},                   // the band follows the mean left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Values.size());
        TValues v(c.Values.begin(), c.Values.end());
        double kept = 0;
        EXPECT_NEAR(RobustMean(v, 0, static_cast<std::int64_t>(v.size()), kept, c.Band), c.Mean,
                    1e-12);
        EXPECT_NEAR(kept, c.Kept, 1e-12);
    }
    TValues v{5, 1, 2, 3, 9};
    double sum = 0;
    EXPECT_DOUBLE_EQ(RangeMean(v, 1, 4, &sum), 2);
    EXPECT_DOUBLE_EQ(sum, 6);
}

TEST(PwrBattery, StateOfChargeAndVerdicts) {
    const double full = FullChargeVoltage(20);
    EXPECT_NEAR(full, 12.6419, 1e-4);
    const struct {
        double U0;
        double Soc;
        const char* Line;  // the one line expected, or none
        bool Failed;
    } cases[] = {
        {full, 100 - 0.0837803, nullptr, false},
        {full - 0.76, -0.12, nullptr, false},  // the edge of the warning
        {full - 0.77, -0.12, "/!\\ Слишком маленькое начальное напряжение АКБ", false},
        {full - 0.5, 100 - (0.0837803 + 126.077 * 0.5 - 24.155 * 0.25 + 41.3944 * 0.125), nullptr,
         false},
        {8.0, -0.12, "/!\\ Слишком маленькое начальное напряжение АКБ", false},
        {7.99, -0.12, "(!) Слишком маленькая амплитуда напряжения АКБ", true},
        {16.0, 100 - 0.0837803, "/!\\ Слишком большое начальное напряжение АКБ", false},
        {16.01, 100 - 0.0837803, "(!) Слишком большая амплитуда напряжения АКБ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.U0);
        TPwrContext ctx;
        TResultList list;
        ctx.List = &list;
        ctx.Rate = 10000;
        ctx.N = 12000;
        ctx.U.assign(12000, c.U0);
        CalcBatteryRest(ctx);
        EXPECT_NEAR(ctx.U0, c.U0, 1e-9);
        EXPECT_NEAR(ctx.Soc, c.Soc, 0.01);
        EXPECT_EQ(ctx.Failed, c.Failed);
        ASSERT_EQ(list.Count(), c.Line ? 1u : 0u);
        if (c.Line) {
            EXPECT_TRUE(list.Lines()[0].starts_with(c.Line)) << list.Lines()[0];
        }
    }
}

// A second of rest exactly on a verdict's limit stays on its side of it, whatever the
// rounding of the mean over that many samples; one code (a 12-bit code of +-10 V) beyond
// crosses it. The temperatures and rates are ones whose plain mean lands off the limit.
TEST(PwrBattery, RestVoltageOnALimitAndOneCodeBeyond) {
    constexpr double kCode = 20.0 / 4096;
    const std::string high = "/!\\ Слишком большое начальное напряжение АКБ";
    const std::string low = "/!\\ Слишком маленькое начальное напряжение АКБ";
    const std::string tooLow = "(!) Слишком маленькая амплитуда напряжения АКБ";
    const std::string tooHigh = "(!) Слишком большая амплитуда напряжения АКБ";
    for (const int te : {-30, -25, -15, 0, 5}) {
        const double full = FullChargeVoltage(te);
        const struct {
            double U0;
            std::string Line;  // empty: no line
        } cases[] = {
            {full, ""}, {full + kCode, high},  {full - 0.76, ""}, {full - 0.76 - kCode, low},
            {8.0, low}, {8.0 - kCode, tooLow}, {16.0, high},      {16.0 + kCode, tooHigh},
        };
        for (const double rate : {5000.0, 10000.0, 20000.0, 50000.0}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message()
                             << "Te " << te << ", rate " << rate << ", U0 " << c.U0);
                TPwrContext ctx;
                TResultList list;
                ctx.List = &list;
                ctx.Te = te;
                ctx.Rate = rate;
                ctx.N = static_cast<std::int64_t>(rate) + 10;
                ctx.U.assign(static_cast<std::size_t>(ctx.N), c.U0);
                CalcBatteryRest(ctx);
                ASSERT_EQ(list.Count(), c.Line.empty() ? 0u : 1u) << list.Text();
                if (!c.Line.empty()) {
                    EXPECT_TRUE(list.Lines()[0].starts_with(c.Line)) << list.Lines()[0];
                }
            }
        }
    }
}

TEST(PwrBattery, RippleAtRestWarnsAndTakesThePlainMean) {
    TPwrContext ctx;
    TResultList list;
    ctx.List = &list;
    ctx.Rate = 10000;
    ctx.N = 12000;
    ctx.U.resize(12000);
    // A probe that loses its contact: 12.6 V and 10.6 V in turn.
    for (std::size_t k = 0; k < ctx.U.size(); ++k) ctx.U[k] = k % 2 ? 10.6 : 12.6;
    CalcBatteryRest(ctx);
    EXPECT_NEAR(ctx.U0, 11.6, 1e-9);
    ASSERT_GE(list.Count(), 1u);
    EXPECT_TRUE(list.Lines()[0].starts_with("/!\\ Слишком большие пульсации напряжения АКБ"));
}

TEST(PwrStarter, ResistancesOfTheBatteryLaw) {
    const ElectricalScenario s = NoRelay();
    TPwrInputs in;
    in.ChStarterMinus = test::kChStarterMinus;
    in.ChStarterPlus = test::kChStarterPlus;
    TPwrFixture f(s, kRate, Through(s), in);
    f.Starter();
    const TPwrContext& c = f.C();
    ASSERT_FALSE(c.Failed);
    EXPECT_NEAR(c.U0, s.E, 1e-9);
    EXPECT_EQ(c.Sign, 1);
    EXPECT_NEAR(c.ClampZero, s.ClampZero, 1e-9);
    EXPECT_NEAR(c.BatteryR, s.Rb, 1e-6 * s.Rb);
    EXPECT_NEAR(c.StarterR, s.Rs, 0.002 * s.Rs);
    EXPECT_NEAR(c.Iinr, s.E / (s.Rb + s.Rs), 1.0);
    EXPECT_NEAR(c.Uinr, s.E * s.Rs / (s.Rb + s.Rs), 0.01);
    // No relay step: its warning, and its fields as they started.
    EXPECT_EQ(c.RelayStart, -1);
    EXPECT_EQ(c.RelayLength, 0);
    EXPECT_TRUE(HasLine(f.List(), kRelayWarning));
    const ElectricalTimes w = ElectricalTimeline(s);
    EXPECT_NEAR(static_cast<double>(c.CrankStart), f.At(w.Crank), 0.002 * kRate);
    EXPECT_NEAR(static_cast<double>(c.CrankStart + c.CrankLength), f.At(w.Run), 0.01 * kRate);
    // The circuits: drops of the probes over the inrush.
    EXPECT_NEAR(c.DropMinusStarter, s.RStarterMinus * c.Iinr, 0.002);
    EXPECT_NEAR(c.DropPlusStarter, s.RStarterPlus * c.Iinr, 0.002);
    EXPECT_NEAR(c.RMinusStarter, s.RStarterMinus, 1e-5);
    EXPECT_NEAR(c.RPlusStarter, s.RStarterPlus, 1e-5);
    EXPECT_FALSE(c.Clipped);
    EXPECT_FALSE(c.Distorted);
    EXPECT_EQ(c.Breaks, 0);
    EXPECT_EQ(c.Closures, 0);
    EXPECT_FALSE(HasLine(f.List(), "(!) "));
}

TEST(PwrStarter, RelayPhaseEndsFiveMsBeforeTheCranking) {
    for (const double planted : {0.03, 0.06}) {
        SCOPED_TRACE(planted);
        ElectricalScenario s;
        s.RelayTime = planted;
        TPwrFixture f(s, kRate, Through(s));
        f.Starter();
        const TPwrContext& c = f.C();
        ASSERT_FALSE(c.Failed);
        EXPECT_NEAR(static_cast<double>(c.RelayLength) / kRate, planted - 0.005, 0.0005);
        EXPECT_NEAR(c.RelayCurrent, s.RelayCurrent, 0.5);
        EXPECT_NEAR(static_cast<double>(c.RelayStart), f.At(s.Rest), 0.0005 * kRate);
        EXPECT_FALSE(HasLine(f.List(), kRelayWarning));
        // The battery's law still gives its resistance exactly.
        EXPECT_NEAR(c.BatteryR, s.Rb, 1e-6 * s.Rb);
        // The inrush less three quarters of the relay current (the relay's share of it).
        EXPECT_NEAR(c.Iinr, s.E / (s.Rb + s.Rs) - 0.75 * c.RelayCurrent, 1.0);
    }
}

TEST(PwrStarter, CrankingSpeedFromCompressionPulses) {
    const struct {
        double Rpm;
        int Cylinders;
        double Expected;  // 0: no speed
    } cases[] = {
        {300, 4, 300},  // pulses 0.1 s apart
        {200, 4, 200},
        {240, 6, 240},
        {750, 4, 0},  // pulses 40 ms apart: shorter than any cranking period
        // The shortest period round(0.3 x rate) / 4 is 75 ms: 400 rpm.
        {390, 4, 390},
        {410, 4, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Rpm);
        ElectricalScenario s = NoRelay();
        s.CrankRpm = k.Rpm;
        s.Cylinders = k.Cylinders;
        TPwrInputs in;
        in.Cylinders = k.Cylinders;
        TPwrFixture f(s, kRate, Through(s), in);
        f.Starter();
        ASSERT_FALSE(f.C().Failed);
        if (k.Expected == 0) {
            EXPECT_EQ(f.C().CrankRpm, 0);
        } else {
            EXPECT_NEAR(f.C().CrankRpm, k.Expected, 0.01 * k.Expected);
        }
    }
}

TEST(PwrStarter, ReversedClampGivesTheSameValues) {
    const ElectricalScenario s = NoRelay();
    ElectricalScenario r = s;
    r.ClampSign = -1;
    TPwrFixture a(s, kRate, Through(s)), b(r, kRate, Through(r));
    a.Starter();
    b.Starter();
    ASSERT_FALSE(a.C().Failed);
    ASSERT_FALSE(b.C().Failed);
    EXPECT_EQ(a.C().Sign, 1);
    EXPECT_EQ(b.C().Sign, -1);
    EXPECT_NEAR(b.C().ClampZero, -a.C().ClampZero, 1e-9);
    EXPECT_NEAR(b.C().Iinr, a.C().Iinr, 1e-9);
    EXPECT_NEAR(b.C().StarterR, a.C().StarterR, 1e-12);
    EXPECT_NEAR(b.C().BatteryR, a.C().BatteryR, 1e-12);
    EXPECT_EQ(b.C().CrankStart, a.C().CrankStart);
    EXPECT_EQ(b.C().CrankLength, a.C().CrankLength);
    EXPECT_NEAR(b.C().CrankRpm, a.C().CrankRpm, 1e-9);
}

TEST(PwrStarter, FlatTopWarnsOfClipping) {
    const struct {
        double Limit;
        bool Clipped;
    } cases[] = {{0, false}, {250, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Limit);
        ElectricalScenario s = NoRelay();
        s.ClampLimit = k.Limit;
        TPwrFixture f(s, kRate, Through(s));
        f.Starter();
        ASSERT_FALSE(f.C().Failed);
        EXPECT_EQ(f.C().Clipped, k.Clipped);
        EXPECT_EQ(HasLine(f.List(), kClipWarning), k.Clipped);
    }
}

TEST(PwrStarter, BreaksOfTheCrankingCurrentAndTheirKind) {
    using E = ElectricalScenario::Event;
    const struct {
        const char* Name;
        std::vector<E> Breaks;
        int Count;
        int Kind;
    } cases[] = {
        {"none", {}, 0, 0},
        {"long", {{0.4, 0.010, 0}}, 1, 0},
        {"short, later", {{0.3, 0.003, 0}, {0.6, 0.003, 0}}, 2, 1},
        {"short, at the start", {{0.025, 0.003, 0}}, 1, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ElectricalScenario s = NoRelay();
        s.Breaks = k.Breaks;
        TPwrFixture f(s, kRate, Through(s));
        f.Starter();
        ASSERT_FALSE(f.C().Failed);
        EXPECT_EQ(f.C().Breaks, k.Count);
        EXPECT_EQ(f.C().BreakKind, k.Kind);
        // Long breaks spoil the speed; short ones leave it.
        if (k.Count > 0 && k.Kind == 0) {
            EXPECT_EQ(f.C().CrankRpm, 0);
        }
    }
}

TEST(PwrStarter, ClosuresOfTheCrankingCurrent) {
    using E = ElectricalScenario::Event;
    const struct {
        std::vector<E> Closures;
        int Count;
    } cases[] = {
        {{}, 0},
        {{{0.4, 0.006, 150}}, 1},
        {{{0.3, 0.006, 150}, {0.7, 0.008, 200}}, 2},
        {{{0.4, 0.006, 20}}, 0},  // a rise below a tenth of the inrush
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Closures.size());
        ElectricalScenario s = NoRelay();
        s.Closures = k.Closures;
        TPwrFixture f(s, kRate, Through(s));
        f.Starter();
        ASSERT_FALSE(f.C().Failed);
        EXPECT_EQ(f.C().Closures, k.Count);
        if (k.Count > 0) {
            EXPECT_EQ(f.C().CrankRpm, 0);
        }
    }
}

TEST(PwrStarter, TerminalChannelOnTheCurrentOrVoltageIsIgnored) {
    const ElectricalScenario s = NoRelay();
    const struct {
        int Minus, Plus;
        bool HasMinus, HasPlus;
    } cases[] = {
        {test::kChStarterMinus, test::kChStarterPlus, true, true},
        {test::kChStarterMinus, 0, true, false},  // plus on the current's channel
        {1, test::kChStarterPlus, false, true},   // minus on the voltage's channel
        {-1, -1, false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Minus << " " << k.Plus);
        TPwrInputs in;
        in.ChI = 0;
        in.ChU = 1;
        in.ChStarterMinus = k.Minus;
        in.ChStarterPlus = k.Plus;
        TPwrFixture f(s, kRate, Through(s), in);
        // Channels 0 and 1 would answer too, were they asked.
        f.Probe(0, test::TProbe::StarterPlus).Probe(1, test::TProbe::StarterMinus);
        f.Starter();
        ASSERT_FALSE(f.C().Failed);
        EXPECT_EQ(f.C().DropMinusStarter > 0, k.HasMinus);
        EXPECT_EQ(f.C().DropPlusStarter > 0, k.HasPlus);
        EXPECT_EQ(f.C().RMinusStarter > 0, k.HasMinus);
        EXPECT_EQ(f.C().RPlusStarter > 0, k.HasPlus);
    }
}

TEST(PwrStarter, InrushAwayFromTheStepIsAnErrorNotANumber) {
    // 100 A from 1.5 s on with a 400 A spike 30 ms later: no sample near the step reaches
    // 0.95 of the spike. The spike is the inrush only where the battery's voltage falls
    // under it as under a starter, by 1 V from its rest at least; else there is no inrush to
    // average and the battery never fell: no starter pulse, and no figure.
    for (const double fall : {0.0, 0.9, 1.1}) {
        SCOPED_TRACE(fall);
        TPwrContext c;
        TResultList list;
        c.List = &list;
        c.Rate = kRate;
        c.Dt = 1 / kRate;
        c.N = static_cast<std::int64_t>(4 * kRate);
        c.I.assign(static_cast<std::size_t>(c.N), 0.0);
        c.U.assign(static_cast<std::size_t>(c.N), 12.6);
        for (std::int64_t k = static_cast<std::int64_t>(1.5 * kRate); k < c.N; ++k)
            c.I[static_cast<std::size_t>(k)] = 100;
        for (std::int64_t k = static_cast<std::int64_t>(1.53 * kRate);
             k < static_cast<std::int64_t>(1.532 * kRate); ++k) {
            c.I[static_cast<std::size_t>(k)] = 400;
            c.U[static_cast<std::size_t>(k)] = 12.6 - fall;
        }
        CalcBatteryRest(c);
        InitStarterFields(c);
        CalcStarter(c);
        if (fall < 1) {
            EXPECT_TRUE(c.Failed);
            EXPECT_TRUE(HasLine(list, test::kNoPulseLine)) << list.Text();
            EXPECT_EQ(c.CrankStart, -1);  // the step ended there
        } else {
            EXPECT_NEAR(c.Uinr, 12.6 - fall, 1e-9) << list.Text();
            EXPECT_GT(c.Iinr, 300);
        }
    }
}

TEST(PwrStarter, RecordEndingWithinASecondOfTheInrush) {
    const ElectricalScenario s = NoRelay();
    const double crank = ElectricalTimeline(s).Crank;
    // Ending within 100 ms of the inrush, the step's windows do not reach it: it is measured
    // about its peak, and the record still ends within a second of it.
    const struct {
        double Seconds;
        const std::string* Error;
    } cases[] = {{crank + 0.05, &test::kNoPulseLine},
                 {crank + 0.9, &test::kNoPulseLine},
                 {crank + 1.2, nullptr}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Seconds);
        TPwrFixture f(s, kRate, k.Seconds);
        f.Starter();
        EXPECT_EQ(f.C().Failed, k.Error != nullptr);
        if (k.Error) {
            EXPECT_TRUE(HasLine(f.List(), *k.Error)) << f.List().Text();
        }
    }
}

// A record that runs on into the next start of a looped scenario holds two starts alike:
// their steps differ by the rounding of sums moved over a period of samples, or by a code
// here and there, and the first start, after which the engine runs, is analysed however
// much stronger the second is.
TEST(PwrStarter, StarterOfTwoAlikeIsTheFirst) {
    const ElectricalScenario s;
    const ElectricalTimes w = ElectricalTimeline(s);
    const struct {
        double Stronger;  // the clamp's reading of the second period, a share above the first
        bool Second;
    } cases[] = {{0, false}, {0.5e-8, false}, {2e-8, false}, {0.01, false}, {0.5, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Stronger);
        TPwrFixture f(s, kRate, w.Period + w.Run + 3);
        TPwrContext& c = f.C();
        for (std::int64_t i = f.At(w.Period); i < c.N; ++i)
            c.I[static_cast<std::size_t>(i)] *= 1 + k.Stronger;
        f.Starter();
        ASSERT_FALSE(c.Failed) << f.List().Text();
        const double crank = w.Crank + (k.Second ? w.Period : 0);
        EXPECT_NEAR(static_cast<double>(c.CrankStart), static_cast<double>(f.At(crank)),
                    0.002 * kRate);
        EXPECT_NEAR(static_cast<double>(c.CrankLength) / kRate, s.Cranking, 0.002);
    }
}

TEST(PwrStarter, ExceptionInsideTheStepsEndsInTheAbortLine) {
    const ElectricalScenario s = NoRelay();
    TPwrInputs in;
    in.ChStarterMinus = test::kChStarterMinus;
    TPwrFixture f(s, kRate, Through(s), in);
    f.C().Reader = [](int, std::int64_t, std::int64_t, TPwrChannel&) -> bool {
        throw std::runtime_error("probe");
    };
    EXPECT_EQ(RunPwrSteps(f.C()), TPwrStop::Aborted);
    EXPECT_TRUE(f.C().Failed);
    ASSERT_FALSE(f.List().Empty());
    EXPECT_EQ(f.List().Lines().back(), std::string("(!) ") + kAnalysisAborted + kSupportSentence);
}

}  // namespace
}  // namespace vx
