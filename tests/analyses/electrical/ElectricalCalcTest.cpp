// The electrical analysis' driver: the checks of the recording and the inputs in their
// order, the one-second test, the unpack of both channels through their sensor lines, the
// guarded steps and publishing; the simulator's codes give what the doubles give within
// the codes' resolution, and bad inputs end in their lines with no record.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analyses/electrical/engine/PwrCalc.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/electrical/ElectricalFixture.h"

namespace vx {
namespace {

using test::HasLine;
using test::kRate;
using test::TSimPwr;

const std::string kMode = "(!) Выбран неподдерживаемый режим регистрации.";
const std::string kOff = "(!) Выключен один или несколько каналов";
const std::string kSame = "(!) Выбран один и тот же канал";
const std::string kSensor = "(!) Не выбрана настройка аналогового канала";
const std::string kRateLow = "(!) Недостаточная частота дискретизации. Минимальная допустимая";
const std::string kRateWarn = "/!\\ Недостаточная частота дискретизации. Минимальная частота";
const std::string kRateHigh = "/!\\ Слишком большая частота дискретизации.";
const std::string kOneSecond =
    "(!) Недостаточно данных для выполнения анализа. Минимальное время записи 1 секунда.";
const std::string kUnpack = "(!) Не удалось получить доступ к исходным данным.";

TEST(PwrCalc, ChecksInTheirOrder) {
    const struct {
        const char* Name;
        std::uint8_t Mode;
        bool OnI, OnU;
        int ChI, ChU;
        bool Linear;
        double Rate;
        std::vector<std::string> Lines;
    } cases[] = {
        {"frames", kSnapModeFrames, true, true, 0, 1, true, 20000, {kMode}},
        {"record", kSnapModeRecord, true, true, 0, 1, true, 20000, {kMode}},
        {"current off", kSnapModeNone, false, true, 0, 1, true, 20000, {kMode, kOff}},
        {"voltage off", kSnapModeNone, true, false, 0, 1, true, 20000, {kMode, kOff}},
        {"same channel, off", kSnapModeNone, false, false, 0, 0, true, 20000, {kMode, kOff, kSame}},
        {"same channel", kSnapModeNone, true, true, 1, 1, true, 20000, {kMode, kSame}},
        {"not linear", kSnapModeNone, true, true, 0, 1, false, 20000, {kMode, kSensor}},
        {"4999 Hz", kSnapModeNone, true, true, 0, 1, true, 4999, {kMode, kRateLow}},
        {"5000 Hz", kSnapModeNone, true, true, 0, 1, true, 5000, {kMode, kRateWarn}},
        {"10000 Hz", kSnapModeNone, true, true, 0, 1, true, 10000, {kMode}},
        {"50000 Hz", kSnapModeNone, true, true, 0, 1, true, 50000, {kMode}},
        {"50001 Hz", kSnapModeNone, true, true, 0, 1, true, 50001, {kMode, kRateHigh}},
        {"all", kSnapModeNone, false, false, 2, 2, false, 100, {kMode, kOff, kSame, kSensor, kRateLow}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TOscSnapshot s;
        s.SignalMode = k.Mode;
        s.ChannelOn[static_cast<std::size_t>(k.ChI)] = k.OnI;
        s.ChannelOn[static_cast<std::size_t>(k.ChU)] = k.OnU;
        s.SensorLinear[static_cast<std::size_t>(k.ChI)] = k.Linear;
        s.Header.Rate = k.Rate;
        TPwrInputs in;
        in.ChI = k.ChI;
        in.ChU = k.ChU;
        TResultList list;
        list.AddInfo("an earlier line");
        TPwrState state;
        bool published = false;
        EXPECT_FALSE(PwrCalc(in, s, s.Source, list, state,
                             [&](const TPwrContext&, bool) { published = true; }));
        ASSERT_EQ(list.Count(), k.Lines.size()) << list.Text();
        for (std::size_t i = 0; i < k.Lines.size(); ++i) {
            EXPECT_TRUE(list.Lines()[i].starts_with(k.Lines[i])) << list.Lines()[i];
        }
        EXPECT_FALSE(state.Valid);
        EXPECT_TRUE(state.Results.empty());
        EXPECT_FALSE(published);
    }
}

TEST(PwrCalc, OneSecondAtLeast) {
    const struct {
        double Seconds;
        bool Refused;
    } cases[] = {{0.9, true}, {1.0, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Seconds);
        TSimPwr sim(k.Seconds);
        ASSERT_TRUE(sim.Ok);
        TResultList list;
        TPwrState state;
        EXPECT_FALSE(PwrCalc({}, sim.Snap, sim.Snap.Source, list, state));
        EXPECT_EQ(HasLine(list, kOneSecond), k.Refused);
        if (k.Refused) {
            EXPECT_EQ(list.Count(), 1u);
        } else {
            // It ran: a second of rest has no starter in it.
            EXPECT_TRUE(HasLine(list, "(!) Слишком маленькая амплитуда пускового тока."))
                << list.Text();
        }
    }
}

TEST(PwrCalc, SimulatorCodesGiveTheDoublesResults) {
    const ElectricalScenario scenario;
    const double seconds = ElectricalTimeline(scenario).Period;
    TSimPwr sim(seconds);
    ASSERT_TRUE(sim.Ok);
    sim.Snap.DataFileName = "/data/старт.vx4";
    TPwrInputs in;
    in.Clock = "12:34:56";
    in.DebugMarks = true;
    TResultList list;
    TPwrState state;
    std::unique_ptr<TPwrContext> got;
    int calls = 0;
    ASSERT_TRUE(PwrCalc(in, sim.Snap, sim.Snap.Source, list, state,
                        [&](const TPwrContext& c, bool full) {
                            ++calls;
                            EXPECT_TRUE(full);
                            got = std::make_unique<TPwrContext>();
                            *got = c;
                        }))
        << list.Text();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(got);
    EXPECT_TRUE(state.Valid);
    ASSERT_EQ(state.Results.size(), 1u);
    EXPECT_EQ(state.Results[0].Name, "старт.vx4");
    EXPECT_TRUE(state.MapValid);

    test::TPwrFixture f(scenario, kRate, seconds);
    ASSERT_EQ(RunPwrSteps(f.C()), TPwrStop::Done);
    const TPwrContext& d = f.C();
    const TPwrContext& c = *got;
    EXPECT_EQ(list.Lines(), f.List().Lines());
    EXPECT_EQ(c.N, d.N);
    // A code is 0.26 A of the clamp and 5.3 mV of the probe.
    EXPECT_NEAR(c.U0, d.U0, 0.003);
    EXPECT_NEAR(c.ClampZero, d.ClampZero, 0.15);
    EXPECT_NEAR(c.Iinr, d.Iinr, 0.3);
    EXPECT_NEAR(c.Uinr, d.Uinr, 0.003);
    EXPECT_NEAR(c.BatteryR, d.BatteryR, 0.002 * d.BatteryR);
    EXPECT_NEAR(c.StarterR, d.StarterR, 0.002 * d.StarterR);
    EXPECT_NEAR(static_cast<double>(c.CrankStart), static_cast<double>(d.CrankStart), 2);
    EXPECT_NEAR(static_cast<double>(c.CrankLength), static_cast<double>(d.CrankLength), 10);
    EXPECT_NEAR(static_cast<double>(c.RelayLength), static_cast<double>(d.RelayLength), 2);
    EXPECT_NEAR(c.RelayCurrent, d.RelayCurrent, 0.3);
    EXPECT_NEAR(c.CrankRpm, d.CrankRpm, 1);
    EXPECT_NEAR(static_cast<double>(c.ChargeStart), static_cast<double>(d.ChargeStart), 10);
    EXPECT_NEAR(static_cast<double>(c.ChargeLength), static_cast<double>(d.ChargeLength), 20);
    EXPECT_NEAR(c.ChargeUAvg, d.ChargeUAvg, 0.003);
    EXPECT_NEAR(c.FIdle, d.FIdle, 1e-9);
    EXPECT_NEAR(c.UIdle, d.UIdle, 0.003);
    EXPECT_NEAR(c.ULoad, d.ULoad, 0.003);
    EXPECT_NEAR(c.IWork, d.IWork, 0.15);
    EXPECT_EQ(c.Loads.size(), d.Loads.size());
    // The marks, in the oscilloscope's time, in the order the steps set them.
    ASSERT_GE(c.Marks.size(), 4u);
    EXPECT_EQ(c.Marks[0].Name, "Ss");
    EXPECT_EQ(c.Marks[1].Name, "Se");
    EXPECT_EQ(c.Marks[2].Name, "Rs");
    EXPECT_EQ(c.Marks[3].Name, "Cs");
    EXPECT_NEAR(c.Marks[0].Time, static_cast<double>(c.CrankStart) / kRate, 1e-9);
    EXPECT_TRUE(d.Marks.empty());  // off unless asked for
}

TEST(PwrCalc, NameIsTheClockWithoutAFile) {
    TSimPwr sim(ElectricalTimeline(ElectricalScenario{}).Run + 4);
    ASSERT_TRUE(sim.Ok);
    TPwrInputs in;
    in.Clock = "08:15:00";
    TResultList list;
    TPwrState state;
    ASSERT_TRUE(PwrCalc(in, sim.Snap, sim.Snap.Source, list, state)) << list.Text();
    EXPECT_EQ(state.Results[0].Name, "08:15:00");
}

TEST(PwrCalc, UnreadableSamplesGiveTheUnpackError) {
    TSimPwr sim(2);
    ASSERT_TRUE(sim.Ok);
    TSignalSource broken = sim.Snap.Source;
    broken.Place.File = -1;
    TResultList list;
    TPwrState state;
    EXPECT_FALSE(PwrCalc({}, sim.Snap, broken, list, state));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_TRUE(list.Lines()[0].starts_with(kUnpack));
}

TEST(PwrCalc, FailedStarterShowsTheChartsOnly) {
    TSimPwr sim(1.2);  // rest only
    ASSERT_TRUE(sim.Ok);
    TResultList list;
    TPwrState state;
    std::vector<bool> calls;
    EXPECT_FALSE(PwrCalc({}, sim.Snap, sim.Snap.Source, list, state,
                         [&](const TPwrContext&, bool full) { calls.push_back(full); }));
    EXPECT_EQ(calls, std::vector<bool>{false});
    EXPECT_FALSE(state.Valid);
    EXPECT_TRUE(state.Results.empty());
}

TEST(PwrCalc, BadInputsEndInTheirLines) {
    enum class Kind { ZeroCurrent, ZeroVoltage, NoCranking, EndsInInrush, Clipped };
    const struct {
        const char* Name;
        Kind What;
        TPwrStop Stop;
        const char* Line;
    } cases[] = {
        {"current of zeros", Kind::ZeroCurrent, TPwrStop::Starter,
         "(!) Слишком маленькая амплитуда пускового тока."},
        {"voltage of zeros", Kind::ZeroVoltage, TPwrStop::Battery,
         "(!) Слишком маленькая амплитуда напряжения АКБ"},
        {"no cranking", Kind::NoCranking, TPwrStop::Starter,
         "(!) Слишком маленькая амплитуда пускового тока."},
        {"ends in the inrush", Kind::EndsInInrush, TPwrStop::Starter,
         "(!) Не удалось найти ни одного импульса стартера."},
        {"clipped clamp", Kind::Clipped, TPwrStop::Done,
         "/!\\ Импульсы тока стартера ограничены сверху"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ElectricalScenario s;
        double seconds = ElectricalTimeline(s).Run + 4;
        if (k.What == Kind::NoCranking) {
            s.RelayTime = 0;
            s.Cranking = 0;
            s.Starts = false;
        }
        if (k.What == Kind::EndsInInrush) seconds = ElectricalTimeline(s).Crank + 0.2;
        if (k.What == Kind::Clipped) s.ClampLimit = 250;
        test::TPwrFixture f(s, kRate, seconds);
        if (k.What == Kind::ZeroCurrent) std::fill(f.C().I.begin(), f.C().I.end(), 0.0);
        if (k.What == Kind::ZeroVoltage) std::fill(f.C().U.begin(), f.C().U.end(), 0.0);
        EXPECT_EQ(RunPwrSteps(f.C()), k.Stop) << f.List().Text();
        EXPECT_EQ(f.C().Failed, k.Stop != TPwrStop::Done);
        EXPECT_TRUE(HasLine(f.List(), k.Line)) << f.List().Text();
        for (const std::string& line : f.List().Lines()) EXPECT_FALSE(line.find("nan") != std::string::npos);
    }
}

// Every result of the steps, compared double for double.
void ExpectSameResults(const TPwrContext& a, const TPwrContext& b) {
#define VX_SAME(field) EXPECT_EQ(a.field, b.field) << #field
    VX_SAME(N);
    VX_SAME(Failed);
    VX_SAME(U0);
    VX_SAME(Soc);
    VX_SAME(Sign);
    VX_SAME(CrankCandidate);
    VX_SAME(Distorted);
    VX_SAME(Mean100);
    VX_SAME(ClampZero);
    VX_SAME(Iinr);
    VX_SAME(Uinr);
    VX_SAME(Clipped);
    VX_SAME(CrankStart);
    VX_SAME(CrankLength);
    VX_SAME(RelayStart);
    VX_SAME(RelayLength);
    VX_SAME(RelayCurrent);
    VX_SAME(StarterR);
    VX_SAME(BatteryR);
    VX_SAME(Breaks);
    VX_SAME(BreakKind);
    VX_SAME(Closures);
    VX_SAME(CrankRpm);
    VX_SAME(ChargeStart);
    VX_SAME(ChargeLength);
    VX_SAME(ChargeUAvg);
    VX_SAME(ChargeUMax);
    VX_SAME(FIdle);
    VX_SAME(FWork);
    VX_SAME(IdleFirst);
    VX_SAME(IdleEnd);
    VX_SAME(UIdle);
    VX_SAME(WorkFirst);
    VX_SAME(WorkEnd);
    VX_SAME(UWork);
    VX_SAME(LoadFirst);
    VX_SAME(LoadEnd);
    VX_SAME(ULoad);
    VX_SAME(IWork);
    VX_SAME(ILoad);
    VX_SAME(Track);
    VX_SAME(Loads);
    VX_SAME(GlowStart);
    VX_SAME(GlowLength);
    VX_SAME(GlowRise);
    VX_SAME(GlowMean);
    VX_SAME(GlowFinal);
#undef VX_SAME
}

// The driver keeps the samples as codes with a value per code: each sample reads as the
// very double the unpack gives, and the steps give the same results to the last bit as on
// those doubles (a petrol and a diesel start; a voltage channel without a sensor line,
// read as the probe's own volts, which the battery step refuses alike).
TEST(PwrCalc, CodedSamplesAreTheUnpacksValuesAndGiveTheSameResults) {
    const struct {
        const char* Name;
        bool Diesel;
        bool ProbeLine;
        TPwrStop Stop;
    } cases[] = {{"petrol", false, true, TPwrStop::Done},
                 {"diesel", true, true, TPwrStop::Done},
                 {"no probe line", false, false, TPwrStop::Battery}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        ElectricalScenario scenario;
        scenario.Diesel = k.Diesel;
        TSimPwr sim(ElectricalTimeline(scenario).Period, k.Diesel);
        ASSERT_TRUE(sim.Ok);
        sim.Snap.SensorLinear[1] = k.ProbeLine;
        TPwrInputs in;
        in.Fuel = k.Diesel ? 1 : 0;
        TResultList listD, listC;
        TPwrContext d, c;
        for (TPwrContext* x : {&d, &c}) {
            SetPwrInputs(*x, in);
            x->Rate = sim.Snap.Header.Rate;
            x->Dt = 1 / x->Rate;
        }
        d.List = &listD;
        c.List = &listC;
        ASSERT_TRUE(UnpackPwrMain(sim.Snap, sim.Snap.Source, 0, 1, d.I, d.U));
        ASSERT_TRUE(UnpackPwrCoded(sim.Snap, sim.Snap.Source, 0, 1, c.ICoded, c.UCoded));
        c.Coded = true;
        d.N = static_cast<std::int64_t>(d.I.size());
        c.N = static_cast<std::int64_t>(c.ICoded.Codes.size());
        ASSERT_EQ(c.N, d.N);
        for (std::int64_t j = 0; j < c.N; ++j) {
            ASSERT_EQ(PwrSampleI(c, j), d.I[static_cast<std::size_t>(j)]) << j;
            ASSERT_EQ(PwrSampleU(c, j), d.U[static_cast<std::size_t>(j)]) << j;
            ASSERT_EQ(PwrSampleI(d, j), d.I[static_cast<std::size_t>(j)]) << j;
        }
        EXPECT_EQ(RunPwrSteps(d), k.Stop) << listD.Text();
        EXPECT_EQ(RunPwrSteps(c), k.Stop) << listC.Text();
        EXPECT_EQ(listC.Lines(), listD.Lines());
        if (k.Stop == TPwrStop::Done) {
            EXPECT_GT(c.Track.size(), 10u);
            EXPECT_FALSE(c.Loads.empty());
        }
        if (k.Diesel) {
            EXPECT_GT(c.GlowStart, 0);
        }
        ExpectSameResults(c, d);
    }
}

// An older recording has no codes of this packing: the driver unpacks its values instead.
TEST(PwrCalc, OlderRecordingsAreNotCoded) {
    TSimPwr sim(2);
    ASSERT_TRUE(sim.Ok);
    TPwrCoded i, u;
    EXPECT_TRUE(UnpackPwrCoded(sim.Snap, sim.Snap.Source, 0, 1, i, u));
    EXPECT_EQ(i.Codes.size(), static_cast<std::size_t>(sim.Snap.Source.Header.Samples));
    TSignalSource older = sim.Snap.Source;
    older.SignalOrigin = kOriginOlder;
    EXPECT_FALSE(UnpackPwrCoded(sim.Snap, older, 0, 1, i, u));
    EXPECT_TRUE(i.Codes.empty());
}

// The results of a context that the kept memory must not change, bit for bit.
std::vector<std::uint64_t> ResultBits(const TPwrContext& c) {
    std::vector<double> v = {
        c.U0, c.Discharge, c.Soc, double(c.Sign), double(c.CrankCandidate), c.Mean100,
        c.ClampZero, c.Iinr, c.Uinr, double(c.Clipped), double(c.CrankStart),
        double(c.CrankLength), double(c.RelayStart), double(c.RelayLength), c.RelayCurrent,
        c.StarterR, c.BatteryR, double(c.Breaks), double(c.BreakKind), double(c.Closures),
        c.CrankRpm, double(c.ChargeStart), double(c.ChargeLength), c.ChargeUAvg, c.ChargeUMax,
        c.FIdle, c.FWork, double(c.IdleFirst), double(c.IdleEnd), c.UIdle,
        double(c.WorkFirst), double(c.WorkEnd), c.UWork, double(c.LoadFirst),
        double(c.LoadEnd), c.ULoad, c.IWork, c.ILoad, double(c.GlowStart),
        double(c.GlowLength), c.GlowRise, c.GlowMean, c.GlowFinal};
    for (const auto& [f, at] : c.Track) v.insert(v.end(), {f, double(at)});
    for (const auto& [du, at] : c.Loads) v.insert(v.end(), {du, double(at)});
    std::vector<std::uint64_t> bits;
    for (const double x : v) bits.push_back(std::bit_cast<std::uint64_t>(x));
    return bits;
}

// The codes' memory kept from one Calc to the next (as the window keeps it) gives what
// fresh memory gives, and what the steps give on the unpack's doubles: on a record longer
// than the last one (the memory grows), shorter (the longer one's codes stay behind its
// end), after a failed Calc. Lengths one sample apart end the four-sample loops at every
// place of their rounds.
TEST(PwrCalc, KeptMemoryGivesWhatFreshMemoryAndDoublesGive) {
    ElectricalScenario scenario;
    scenario.Diesel = true;
    const double period = ElectricalTimeline(scenario).Period;
    const struct {
        const char* Name;
        double Seconds;
        bool Whole;  // the whole scenario: a record with a ripple track and loads
    } cases[] = {{"whole", period, true},
                 {"a sample less", period - 1 / kRate, false},
                 {"two less", period - 2 / kRate, false},
                 {"three less", period - 3 / kRate, false},
                 {"too short to start", 1.5, false},
                 {"longer", period + 7.25, false},
                 {"whole again", period, true}};
    TPwrMemory memory;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TSimPwr sim(k.Seconds, true);
        ASSERT_TRUE(sim.Ok);
        TPwrInputs in;
        in.Fuel = 1;
        in.Clock = "12:00:00";
        TResultList freshList, keptList;
        TPwrState fresh, kept;
        std::vector<std::uint64_t> freshBits, keptBits;
        const bool valid = PwrCalc(in, sim.Snap, sim.Snap.Source, freshList, fresh,
                                   [&](const TPwrContext& c, bool) { freshBits = ResultBits(c); });
        EXPECT_EQ(PwrCalc(
                      in, sim.Snap, sim.Snap.Source, keptList, kept,
                      [&](const TPwrContext& c, bool) {
                          keptBits = ResultBits(c);
                          EXPECT_EQ(c.ICoded.Codes.data(),
                                    reinterpret_cast<const std::uint16_t*>(memory.I.Data()));
                      },
                      &memory),
                  valid);
        EXPECT_EQ(keptList.Lines(), freshList.Lines());
        EXPECT_EQ(keptBits, freshBits);
        EXPECT_EQ(kept.MapValid, fresh.MapValid);
        EXPECT_EQ(kept.Map, fresh.Map);
        if (k.Whole) {
            EXPECT_TRUE(valid) << freshList.Text();
            EXPECT_GT(keptBits.size(), 100u);  // a ripple track and loads
        }

        // The steps on the doubles of the unpack (the plain loops, never the wide ones).
        TPwrContext d;
        TResultList doublesList;
        SetPwrInputs(d, in);
        d.Rate = sim.Snap.Header.Rate;
        d.Dt = 1 / d.Rate;
        d.List = &doublesList;
        ASSERT_TRUE(UnpackPwrMain(sim.Snap, sim.Snap.Source, 0, 1, d.I, d.U));
        d.N = static_cast<std::int64_t>(d.I.size());
        if (RunPwrSteps(d) == TPwrStop::Done) {
            EXPECT_EQ(ResultBits(d), keptBits);
        }
    }
}

}  // namespace
}  // namespace vx
