// The electrical analysis' run: the checks of the recording and the inputs in their
// order, the one-second test, the unpack of both channels through their sensor lines, the
// guarded steps, and what it gives back for the window (the record and map continuing the
// kept analyses, the charts in their steps, the lines); the simulator's codes give what the
// doubles give within the codes' resolution, and bad inputs end in their lines with no
// record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "analyses/electrical/engine/PwrCalc.h"
#include "sim/Packer.h"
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

// One run as the window makes it: its inputs, the analyses it keeps, its codes' memory.
TPwrRun RunOn(const TOscSnapshot& s, const TPwrInputs& in = {}, TPwrMemory* memory = nullptr,
              const TPwrState& earlier = {}) {
    TPwrRunSettings settings;
    settings.Inputs = in;
    settings.Earlier = earlier;
    TProgressSink progress;
    return RunPwr(s, settings, progress, memory);
}

using TSteps = std::vector<TPwrStep>;
const TSteps kAllCharts = {TPwrStep::CrankChart, TPwrStep::ChargeChart, TPwrStep::GlowChart};

TEST(PwrCalc, ChecksInTheirOrder) {
    const struct {
        const char* Name;
        TSignalMode Mode;
        bool OnI, OnU;
        int ChI, ChU;
        bool Linear;
        double Rate;
        std::vector<std::string> Lines;
    } cases[] = {
        {"frames", TSignalMode::Frames, true, true, 0, 1, true, 20000, {kMode}},
        {"record", TSignalMode::Osc, true, true, 0, 1, true, 20000, {kMode}},
        {"current off", TSignalMode::None, false, true, 0, 1, true, 20000, {kMode, kOff}},
        {"voltage off", TSignalMode::None, true, false, 0, 1, true, 20000, {kMode, kOff}},
        {"same channel, off",
         TSignalMode::None,
         false,
         false,
         0,
         0,
         true,
         20000,
         {kMode, kOff, kSame}},
        {"same channel", TSignalMode::None, true, true, 1, 1, true, 20000, {kMode, kSame}},
        {"not linear", TSignalMode::None, true, true, 0, 1, false, 20000, {kMode, kSensor}},
        {"4999 Hz", TSignalMode::None, true, true, 0, 1, true, 4999, {kMode, kRateLow}},
        {"5000 Hz", TSignalMode::None, true, true, 0, 1, true, 5000, {kMode, kRateWarn}},
        {"10000 Hz", TSignalMode::None, true, true, 0, 1, true, 10000, {kMode}},
        {"50000 Hz", TSignalMode::None, true, true, 0, 1, true, 50000, {kMode}},
        {"50001 Hz", TSignalMode::None, true, true, 0, 1, true, 50001, {kMode, kRateHigh}},
        {"all",
         TSignalMode::None,
         false,
         false,
         2,
         2,
         false,
         100,
         {kMode, kOff, kSame, kSensor, kRateLow}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TOscSnapshot s;
        s.SignalMode = k.Mode;
        s.ChannelOn[static_cast<std::size_t>(k.ChI)] = k.OnI;
        s.ChannelOn[static_cast<std::size_t>(k.ChU)] = k.OnU;
        s.SensorLinear[static_cast<std::size_t>(k.ChI)] = k.Linear;
        s.Header.Rate = k.Rate;
        s.Header.Samples = static_cast<std::uint32_t>(2 * k.Rate);  // two seconds
        TPwrInputs in;
        in.ChI = k.ChI;
        in.ChU = k.ChU;
        const TPwrRun run = RunOn(s, in);
        const TResultList& list = run.Lines;
        ASSERT_EQ(list.Count(), k.Lines.size()) << list.Text();
        for (std::size_t i = 0; i < k.Lines.size(); ++i) {
            EXPECT_TRUE(list.Lines()[i].starts_with(k.Lines[i])) << list.Lines()[i];
        }
        EXPECT_FALSE(run.Result.State.Valid);
        EXPECT_TRUE(run.Result.State.Results.empty());
        EXPECT_TRUE(run.Steps.empty());
    }
}

// Nothing recorded (the program started afresh): the header holds no samples and whatever
// rate, never the rate knob's; the one-second message says what is missing, not the rate.
// Nothing recorded: a recorder run without samples, or no signal at all (the program
// started with "Запись" chosen and "Анализ" pressed before recording), whatever rate the
// header holds: the record is missing, not of another mode or rate.
TEST(PwrCalc, NothingRecordedGivesTheOneSecondMessageAlone) {
    for (const auto mode : {TSignalMode::Recorder, TSignalMode::None})
        for (const double rate : {0.0, 1000.0, 20000.0, 100000.0}) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << ", " << rate);
            TOscSnapshot s;
            s.SignalMode = mode;
            s.ChannelOn[0] = s.ChannelOn[1] = true;
            s.SensorLinear[0] = true;
            s.Header.Rate = rate;
            s.Source.Header = s.Header;
            TPwrInputs in;
            in.ChI = 0;
            in.ChU = 1;
            const TPwrRun run = RunOn(s, in);
            ASSERT_EQ(run.Lines.Count(), 1u) << run.Lines.Text();
            EXPECT_EQ(run.Lines.Lines()[0], kOneSecond);
            EXPECT_FALSE(run.Result.State.Valid);
            EXPECT_TRUE(run.Steps.empty());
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
        const TPwrRun run = RunOn(sim.Snap);
        const TResultList& list = run.Lines;
        EXPECT_FALSE(run.Result.State.Valid);
        EXPECT_EQ(HasLine(list, kOneSecond), k.Refused);
        if (k.Refused) {
            EXPECT_EQ(list.Count(), 1u);
        } else {
            // It ran: a second of rest has no starter in it.
            EXPECT_TRUE(HasLine(list, "(!) Не удалось найти ни одного импульса стартера."))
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
    const TPwrRun run = RunOn(sim.Snap, in);
    const TPwrState& state = run.Result.State;
    ASSERT_TRUE(state.Valid) << run.Lines.Text();
    EXPECT_EQ(run.Steps, kAllCharts);
    ASSERT_EQ(state.Results.size(), 1u);
    EXPECT_EQ(state.Results[0].Name, "старт.vx4");
    EXPECT_TRUE(state.MapValid);

    // The same steps on the generator's doubles, made into a record and charts alike.
    test::TPwrFixture f(scenario, kRate, seconds);
    ASSERT_EQ(RunPwrSteps(f.C()), TPwrStop::Done);
    const TPwrContext& d = f.C();
    TPwrState doubles;
    BuildPwrResult(d, "", doubles);
    const TPwrResult& e = doubles.Results[0];
    const TPwrResult& r = state.Results[0];
    EXPECT_EQ(run.Lines.Lines(), f.List().Lines());
    // A code is 0.26 A of the clamp and 5.3 mV of the probe.
    EXPECT_NEAR(r.U0, e.U0, 0.003);
    EXPECT_NEAR(r.IMax, e.IMax, 0.3);
    EXPECT_NEAR(r.UMin, e.UMin, 0.003);
    EXPECT_NEAR(r.BatteryRm, e.BatteryRm, 0.002 * e.BatteryRm);
    EXPECT_NEAR(r.StarterRm, e.StarterRm, 0.002 * e.StarterRm);
    EXPECT_NEAR(run.Result.Crank.AnalysisStartTime, BuildPwrCrankChart(d).AnalysisStartTime,
                2 / kRate);
    EXPECT_NEAR(r.CrankTime, e.CrankTime, 10 / kRate);
    EXPECT_NEAR(r.RelayTime, e.RelayTime, 2 * 1000 / kRate);  // ms
    EXPECT_NEAR(r.RelayCurrent, e.RelayCurrent, 0.3);
    EXPECT_NEAR(r.CrankRpm, e.CrankRpm, 1);
    EXPECT_NEAR(r.ChargeDelay, e.ChargeDelay, 22 / kRate);
    EXPECT_NEAR(r.ChargeTime, e.ChargeTime, 20 / kRate);
    EXPECT_NEAR(r.ChargeUAvg, e.ChargeUAvg, 0.003);
    EXPECT_NEAR(r.UIdle, e.UIdle, 0.003);
    EXPECT_NEAR(r.ULoad, e.ULoad, 0.003);
    EXPECT_NEAR(r.IWork, e.IWork, 0.15);
    // The ripple track's phases: the same blocks of the charging chart.
    const TPwrChargeChart charge = BuildPwrChargeChart(d);
    EXPECT_EQ(run.Result.Charge.Idle.Count(), charge.Idle.Count());
    EXPECT_EQ(run.Result.Charge.Work.Count(), charge.Work.Count());
    EXPECT_EQ(run.Result.Charge.Load.Count(), charge.Load.Count());
    // The marks, in the oscilloscope's time, in the order the steps set them.
    const std::vector<TPwrMark>& marks = run.Result.Marks;
    ASSERT_GE(marks.size(), 4u);
    EXPECT_EQ(marks[0].Name, "Ss");
    EXPECT_EQ(marks[1].Name, "Se");
    EXPECT_EQ(marks[2].Name, "Rs");
    EXPECT_EQ(marks[3].Name, "Cs");
    EXPECT_NEAR(marks[0].Time, run.Result.Crank.AnalysisStartTime, 1e-9);
    EXPECT_TRUE(d.Marks.empty());  // off unless asked for
}

TEST(PwrCalc, NameIsTheClockWithoutAFile) {
    TSimPwr sim(ElectricalTimeline(ElectricalScenario{}).Run + 4);
    ASSERT_TRUE(sim.Ok);
    TPwrInputs in;
    in.Clock = "08:15:00";
    const TPwrRun run = RunOn(sim.Snap, in);
    ASSERT_TRUE(run.Result.State.Valid) << run.Lines.Text();
    EXPECT_EQ(run.Result.State.Results[0].Name, "08:15:00");
}

TEST(PwrCalc, UnreadableSamplesGiveTheUnpackError) {
    TSimPwr sim(2);
    ASSERT_TRUE(sim.Ok);
    sim.Snap.Source.Place.File = -1;
    const TPwrRun run = RunOn(sim.Snap);
    ASSERT_EQ(run.Lines.Count(), 1u);
    EXPECT_TRUE(run.Lines.Lines()[0].starts_with(kUnpack));
    EXPECT_TRUE(run.Steps.empty());
}

// What the window applies comes back in the run: the kept analyses handed in continue
// (element 0 reset, the copied columns kept), the latest record with the charging chart's
// ripple, the charts in their order, or the cranking chart alone after a failed starter.
TEST(PwrCalc, RunGivesBackWhatTheWindowApplies) {
    const ElectricalScenario scenario;
    TPwrResult stale, a, b;
    stale.Name = "stale";
    stale.U0 = 11;
    a.Name = "a";
    a.U0 = 12.1;
    b.Name = "b";
    b.CrankRpm = 180;
    const auto kept = [&](std::vector<TPwrResult> results) {
        TPwrState s;
        s.Results = std::move(results);
        s.Valid = s.MapValid = true;
        s.Map[3][4] = 9;
        return s;
    };
    const struct {
        const char* Name;
        double Seconds;
        bool Recorder;
        TPwrState Earlier;
        TSteps Steps;
        std::vector<std::string> Kept;  // the names of the columns after element 0
        const char* Line;
    } cases[] = {
        {"finished, two columns kept",
         ElectricalTimeline(scenario).Period,
         true,
         kept({stale, a, b}),
         kAllCharts,
         {"a", "b"},
         nullptr},
        {"finished, nothing kept",
         ElectricalTimeline(scenario).Period,
         true,
         kept({stale}),
         kAllCharts,
         {},
         nullptr},
        {"failed starter, two columns kept",
         1.2,
         true,
         kept({stale, a, b}),
         {TPwrStep::CrankChart},
         {"a", "b"},
         "(!) Не удалось найти ни одного импульса стартера."},
        {"failed starter, nothing kept",
         1.2,
         true,
         kept({stale}),
         {TPwrStep::CrankChart},
         {},
         "(!) Не удалось найти ни одного импульса стартера."},
        {"refused, two columns kept",
         1.2,
         false,
         kept({stale, a, b}),
         {},
         {"a", "b"},
         kMode.c_str()},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TSimPwr sim(k.Seconds);
        ASSERT_TRUE(sim.Ok);
        if (!k.Recorder) sim.Snap.SignalMode = TSignalMode::Frames;
        TPwrInputs in;
        in.Clock = "10:20:30";
        const TPwrRun run = RunOn(sim.Snap, in, nullptr, k.Earlier);
        EXPECT_EQ(run.Steps, k.Steps);
        EXPECT_FALSE(run.Cancelled);
        EXPECT_TRUE(run.Asked.empty());
        const TPwrState& s = run.Result.State;
        const bool finished = k.Line == nullptr;
        EXPECT_EQ(s.Valid, finished) << run.Lines.Text();
        EXPECT_EQ(s.MapValid, finished);
        if (k.Line != nullptr) {
            EXPECT_TRUE(HasLine(run.Lines, k.Line)) << run.Lines.Text();
        }
        // Element 0 and the kept columns behind it; no element at all when none was kept
        // and nothing finished.
        const std::size_t columns = k.Kept.empty() && !finished ? 0 : k.Kept.size() + 1;
        ASSERT_EQ(s.Results.size(), columns);
        for (std::size_t j = 0; j < k.Kept.size(); ++j) {
            EXPECT_TRUE(s.Results[j + 1] == k.Earlier.Results[j + 1]) << k.Kept[j];
            EXPECT_EQ(s.Results[j + 1].Name, k.Kept[j]);
        }
        if (finished) {
            const TPwrResult& r = s.Results[0];
            EXPECT_EQ(r.Name, "10:20:30");
            EXPECT_GT(r.RippleIdle, 0);
            EXPECT_EQ(r.RippleIdle, run.Result.Charge.RippleIdle);
            EXPECT_EQ(r.RippleWork, run.Result.Charge.RippleWork);
            EXPECT_EQ(r.RippleLoad, run.Result.Charge.RippleLoad);
            EXPECT_TRUE(run.Result.Crank.Filled);
            EXPECT_FALSE(run.Result.Charge.Idle.Empty());
        } else if (columns > 0) {
            EXPECT_TRUE(s.Results[0] == TPwrResult{}) << "element 0 reset";
        }
        if (k.Steps.empty()) {
            EXPECT_TRUE(run.Result.Crank.Current.Empty());
        }
    }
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
        {"no cranking (rest only)", Kind::NoCranking, TPwrStop::Starter,
         "(!) Не удалось найти ни одного импульса стартера."},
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
        for (const std::string& line : f.List().Lines())
            EXPECT_FALSE(line.find("nan") != std::string::npos);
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

// The charts of two runs, point for point.
void ExpectSameCharts(const TPwrOutcome& a, const TPwrOutcome& b) {
    EXPECT_TRUE(a.Crank == b.Crank) << "the cranking chart";
    EXPECT_TRUE(a.Charge == b.Charge) << "the charging chart";
    EXPECT_TRUE(a.Glow == b.Glow) << "the glow chart";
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
        const TPwrRun fresh = RunOn(sim.Snap, in);
        const TPwrRun kept = RunOn(sim.Snap, in, &memory);
        // The codes went into the kept memory: 2 bytes a sample of each channel.
        const auto samples = static_cast<std::size_t>(sim.Snap.Source.Header.Samples);
        EXPECT_GE(memory.I.Capacity(), 2 * samples);
        EXPECT_GE(memory.U.Capacity(), 2 * samples);
        EXPECT_EQ(kept.Lines.Lines(), fresh.Lines.Lines());
        EXPECT_EQ(kept.Steps, fresh.Steps);
        EXPECT_TRUE(kept.Result.State == fresh.Result.State);
        ExpectSameCharts(kept.Result, fresh.Result);
        if (k.Whole) {
            EXPECT_TRUE(kept.Result.State.Valid) << fresh.Lines.Text();
            EXPECT_EQ(kept.Steps, kAllCharts);
            // A ripple track with its phases and a load switched on.
            EXPECT_FALSE(kept.Result.Charge.Work.Empty());
            EXPECT_FALSE(kept.Result.Charge.Load.Empty());
            EXPECT_FALSE(kept.Result.Glow.Current.Empty());
        }

        // The steps on the doubles of the unpack (the plain loops, never the wide ones),
        // made into the record, map and charts the run makes.
        TPwrContext d;
        TResultList doublesList;
        SetPwrInputs(d, in);
        d.Rate = sim.Snap.Header.Rate;
        d.Dt = 1 / d.Rate;
        d.List = &doublesList;
        ASSERT_TRUE(UnpackPwrMain(sim.Snap, sim.Snap.Source, 0, 1, d.I, d.U));
        d.N = static_cast<std::int64_t>(d.I.size());
        if (RunPwrSteps(d) == TPwrStop::Done) {
            TPwrOutcome e;
            e.State.Valid = true;
            BuildPwrResult(d, in.Clock, e.State);
            if (d.CrankStart >= 0) BuildStartMap(d, e.State);
            e.Crank = BuildPwrCrankChart(d);
            e.Charge = BuildPwrChargeChart(d);
            e.Glow = BuildPwrGlowChart(d);
            e.State.Results[0].RippleIdle = e.Charge.RippleIdle;
            e.State.Results[0].RippleWork = e.Charge.RippleWork;
            e.State.Results[0].RippleLoad = e.Charge.RippleLoad;
            EXPECT_EQ(doublesList.Lines(), kept.Lines.Lines());
            EXPECT_TRUE(e.State == kept.Result.State);
            ExpectSameCharts(e, kept.Result);
        }
    }
}

// The electrical recipe beside the simulated unit: the clamp on channel 5 and the probe on
// channel 6 recorded at 20 kHz with 2, 3, 6 or 8 channels on (the unit averages 25, 16, 8
// or 6 conversions a sample), for the 35 s the recipe names and for records that run on
// into the looped scenario's next start (its relay and inrush 38.03 s in, cut off by the
// record's end within its first second, or within its cranking's first seconds). Every
// one gives the figures of the one whole start: 12.64 V at rest, one second of cranking at
// 300 rpm, the greatest current near 300 A and 14.1 V of charging.
TEST(PwrCalc, RecipeGivesItsFiguresWhateverChannelsAreOn) {
    const struct {
        std::vector<int> On;  // 0-based; the clamp is 4, the probe 5
        int Averaging;
    } setups[] = {
        {{4, 5}, 25}, {{0, 4, 5}, 16}, {{0, 1, 2, 3, 4, 5}, 8}, {{0, 1, 2, 3, 4, 5, 6, 7}, 6}};
    const double lengths[] = {35, 38.6, 40};
    for (const auto& setup : setups) {
        SimUnitConfig unit;
        for (const int ch : setup.On) unit.Engine.Channels[static_cast<std::size_t>(ch)] = "sine";
        unit.Engine.Channels[4] = "current";
        unit.Engine.Channels[5] = "battery";
        const int on = static_cast<int>(setup.On.size());
        EXPECT_EQ(UnitClock(on, on, kRate).Averaging, setup.Averaging) << on;
        for (const double seconds : lengths) {
            SCOPED_TRACE(std::to_string(on) + " channels, " + std::to_string(seconds) + " s");
            TSimRecord record;
            std::string error;
            ASSERT_TRUE(MakeEngineRecord(unit, kRate, seconds, record, error)) << error;
            TOscSnapshot snap;
            snap.Header = record.Source().Header;
            snap.Source = record.Source();
            snap.SignalMode = TSignalMode::Recorder;
            for (const int ch : setup.On) snap.ChannelOn[static_cast<std::size_t>(ch)] = true;
            snap.Sensors[4] = {kClampSlope, kClampOffset};
            snap.Sensors[5] = {kProbeSlope, kProbeOffset};
            snap.SensorLinear[4] = snap.SensorLinear[5] = true;
            snap.DataMax = seconds;
            ASSERT_EQ(snap.Header.Rate, kRate);
            TPwrInputs in;
            in.ChI = 4;
            in.ChU = 5;
            const TPwrRun run = RunOn(snap, in);
            const TPwrState& state = run.Result.State;
            ASSERT_TRUE(state.Valid) << run.Lines.Text();
            EXPECT_FALSE(HasLine(run.Lines, "/!\\ Не удалось найти окончание")) << run.Lines.Text();
            EXPECT_FALSE(HasLine(run.Lines, "/!\\ Не удалось найти момент начала зарядки"))
                << run.Lines.Text();
            const TPwrResult& r = state.Results[0];
            EXPECT_NEAR(r.U0, 12.64, 0.01);
            EXPECT_NEAR(r.CrankTime, 1, 0.01);
            EXPECT_NEAR(r.CrankRpm, 300, 5);
            EXPECT_NEAR(r.IMax, 300, 10);
            EXPECT_NEAR(r.ChargeUAvg, 14.1, 0.05);
        }
    }
}

}  // namespace
}  // namespace vx
