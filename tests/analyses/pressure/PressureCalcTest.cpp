// The cylinder-pressure analysis as the window calls it: the checks and their messages,
// the range, the pressure's rescale, the unpacking and the steps' messages, on recorder
// records packed by the simulator's packer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "sim/EngineSignals.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"

namespace vx {
namespace {

constexpr double kRpm = 800;
constexpr double kFirstTdc = 0.05;

double PlantedBar(double t) {
    CylinderPressure p;
    return CylinderPressureAt((t - kFirstTdc) * kRpm * 6, kRpm, p);
}

// A recorder record: pressure on channel 0 (volts = bar / barPerVolt), optionally a
// channel 1 and the synchronisation channel; rangeVolts > 0 sets channel 0's input range
// to +-rangeVolts.
struct TPressureRecord {
    TSimRecord Record;
    TOscSnapshot Snap;
    TCpxSettings Set;
    TCpxResults Res;
    TResultList List;
    TCpxRun Run;

    TPressureRecord(double rate, double seconds, bool crank, double barPerVolt = 10,
                    std::function<double(double)> bar = PlantedBar,
                    std::function<std::uint8_t(double)> sync = {}, double rangeVolts = 0) {
        std::vector<int> channels = {0};
        if (crank) channels.push_back(1);
        TAdcPrm h = MakeAdcPrm(channels, rate);
        if (rangeVolts > 0) {
            h.Gain[0] = -rangeVolts / 2048;
            h.Offset[0] = rangeVolts;
        }
        const double r = h.Rate;
        const std::int64_t scans = static_cast<std::int64_t>(r * seconds);
        const std::int64_t perPacket = kPacketSamples / std::max<int>(h.ScanCount, 1);
        SetRecord(h, 0, (scans + perPacket - 1) / perPacket);
        TPackSource src;
        src.Code = [h, r, bar, barPerVolt](int ch, int, std::int64_t scan) {
            const double t = static_cast<double>(scan) / r;
            const double volts = ch == 0 ? bar(t) / barPerVolt : std::sin(t * 3000);
            const double code = (volts - h.Offset[static_cast<std::size_t>(ch)]) /
                                h.Gain[static_cast<std::size_t>(ch)];
            return static_cast<std::uint16_t>(std::clamp(std::lround(code), 0L, 4095L));
        };
        if (sync) {
            const double sr = h.SyncRate;
            src.Sync = [sync, sr](std::int64_t i) { return sync(static_cast<double>(i) / sr); };
        }
        std::string error;
        EXPECT_TRUE(Record.Pack(h, src, error)) << error;
        Snap.Header = h;
        Snap.Source = Record.Source();
        Snap.SignalMode = TSignalMode::Recorder;
        Snap.DataMax = h.Samples / r;
        for (int ch = 0; ch < 8; ++ch)
            Snap.ChannelOn[static_cast<std::size_t>(ch)] =
                h.ChannelOn[static_cast<std::size_t>(ch)] != 0;
        Snap.SyncOn = true;
        Snap.Sensors[0] = {barPerVolt, 0};
        Snap.SensorLinear[0] = true;
        Set.PressureChannel = 0;
        Set.CrankItem = crank ? 2 : 0;
        Set.SyncItem = sync ? 1 : 0;
        Set.PressureUnitText = "Бар";
    }
    bool Calc(TProgressSink* progress = nullptr) {
        return CpxCalc(Snap, Set, Res, List, Run, progress);
    }
    // The lines' message numbers, in order.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const std::string& line : List.Lines())
            for (int id = 1; id <= kCpxMessageCount; ++id)
                if (ResultBody(line) == CpxMessage(id)) ids.push_back(id);
        return ids;
    }
};

TEST(PressureCalc, ChecksAndTheirMessages) {
    const struct {
        const char* Name;
        double Rate;
        bool Crank;
        std::function<void(TPressureRecord&)> Change;
        std::vector<int> Ids;
        bool Runs;
    } cases[] = {
        {"recorder, no crank, 100 kHz", 100000, false, {}, {}, true},
        {"frames",
         100000,
         false,
         [](TPressureRecord& r) { r.Snap.SignalMode = TSignalMode::Frames; },
         {1},
         false},
        {"crank at 100 kHz", 100000, true, {}, {8}, true},
        {"crank at 40 kHz", 40000, true, {}, {7}, false},
        {"no crank at 30 kHz", 30000, false, {}, {6}, true},
        {"no crank at 16 kHz", 16000, false, {}, {5}, false},
        {"600 kHz", 600000, false, {}, {9}, true},
        // Each rate limit just met and just missed (the unit's clocks give 49.93, 199.45,
        // 19.95 and 503.5 kHz for the rates asked below).
        {"crank at 50 kHz", 50000, true, {}, {8}, true},
        {"crank at 49.93 kHz", 49900, true, {}, {7}, false},
        {"crank at 200 kHz", 200000, true, {}, {}, true},
        {"crank at 199.45 kHz", 199000, true, {}, {8}, true},
        {"no crank at 20 kHz", 20000, false, {}, {6}, true},
        {"no crank at 19.95 kHz", 19950, false, {}, {5}, false},
        {"no crank at 50 kHz", 50000, false, {}, {}, true},
        {"no crank at 49.93 kHz", 49900, false, {}, {6}, true},
        {"500 kHz", 500000, false, {}, {}, true},
        {"503.5 kHz", 501000, false, {}, {9}, true},
        {"rubber extender",
         100000,
         false,
         [](TPressureRecord& r) { r.Set.Extender = "300x3 Резина"; },
         {10},
         true},
        {"flexible extender",
         100000,
         false,
         [](TPressureRecord& r) { r.Set.Extender = "гибкий"; },
         {10},
         true},
        // The sensor's unit: one of another quantity is no pressure sensor; one naming no
        // quantity is read by its line.
        {"a sensor in volts",
         100000,
         false,
         [](TPressureRecord& r) { r.Set.PressureUnitText = "В"; },
         {4},
         false},
        {"a sensor in kilovolts, blanks around",
         100000,
         false,
         [](TPressureRecord& r) { r.Set.PressureUnitText = " кВ "; },
         {4},
         false},
        {"current clamps",
         100000,
         false,
         [](TPressureRecord& r) { r.Set.PressureUnitText = "А"; },
         {4},
         false},
        {"a unit naming no quantity",
         100000,
         false,
         [](TPressureRecord& r) { r.Set.PressureUnitText = "ед."; },
         {},
         true},
        {"every error listed",
         100000,
         true,
         [](TPressureRecord& r) {
             r.Snap.SignalMode = TSignalMode::Osc;
             r.Snap.ChannelOn[0] = false;
             r.Set.CrankItem = 1;
             r.Snap.SensorLinear[0] = false;
         },
         {1, 2, 3, 4, 8},
         false},
        {"sync chosen but off",
         100000,
         false,
         [](TPressureRecord& r) {
             r.Set.SyncItem = 1;
             r.Snap.SyncOn = false;
         },
         {2},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPressureRecord r(c.Rate, 1.0, c.Crank);
        if (c.Change) c.Change(r);
        const bool valid = r.Calc();
        std::vector<int> ids = r.Ids();
        // A crank channel carrying no crank signal adds its own warnings after the checks;
        // the ratio of the lossless trace reads as distorted (its own test below).
        ids.erase(std::remove_if(ids.begin(), ids.end(),
                                 [](int id) { return id == 13 || id == 14 || id == 21; }),
                  ids.end());
        EXPECT_EQ(ids, c.Ids);
        EXPECT_EQ(valid, c.Runs);
        EXPECT_EQ(r.Res.ResultsValid, c.Runs);
        EXPECT_EQ(r.Run.Abort, !c.Runs);
        EXPECT_EQ(r.Res.CycleCount > 0, c.Runs);
        if (c.Name == std::string("rubber extender")) {
            EXPECT_TRUE(r.Run.FlexibleExtender);
        }
    }
}

TEST(PressureCalc, ARunGivesCyclesAtThePlantedSpeed) {
    TPressureRecord r(100000, 2.0, false);
    ASSERT_TRUE(r.Calc());
    // No message but the distortion of a trace without losses (compression and expansion
    // alike leave the ratio curve no plateau above 0).
    EXPECT_EQ(r.Ids(), std::vector<int>{21});
    // TDCs at 0.05 + k x 0.15 s: 13 pulses; the first lacks 450 degrees before it.
    EXPECT_EQ(r.Run.Pulses.size(), 13u);
    EXPECT_EQ(r.Res.FirstPulse, 1);
    ASSERT_GE(r.Res.CycleCount, 10);
    for (const auto& c : r.Res.Cycles) EXPECT_NEAR(c.Rpm, kRpm, 2);
    EXPECT_EQ(r.Res.PressureUnit, "Бар");
    EXPECT_DOUBLE_EQ(r.Res.SamplePeriod, 1e-5);
    EXPECT_NEAR(r.Res.Compression, 10.0, 0.05);  // the planted ratio
    EXPECT_TRUE(std::isnan(r.Res.Losses));
    // The intake stroke at -0.2 bar: load class 7.
    EXPECT_EQ(r.Res.Cycles[0].LoadClass, 7);
    // Unpacked arrays are released with the run.
    EXPECT_EQ(r.Run.Pressure, nullptr);
}

TEST(PressureCalc, AHundredfoldSensorIsRescaled) {
    // 500 units a volt of a sensor naming no unit, or 500 kPa a volt: the values come as 5
    // a volt in "К" + unit.
    for (const char* unit : {"ед.", "кПа"}) {
        SCOPED_TRACE(unit);
        TPressureRecord r(100000, 2.0, false, 5);
        r.Snap.Sensors[0] = {500, 0};
        r.Set.PressureUnitText = unit;
        ASSERT_TRUE(r.Calc());
        EXPECT_EQ(r.Res.PressureUnit, std::string("К") + unit);
        double peak = 0;
        for (const auto& p : r.Run.Pulses) peak = std::max(peak, p.Peak);
        CylinderPressure planted;
        EXPECT_NEAR(peak, CylinderPressureAt(0, kRpm, planted), 0.3);
    }
}

// One cycle recorded through sensors in bar of several slopes and ranges, each against
// the same volts read by a sensor in kilopascals (a hundred times the slope and the top):
// the unit the sensor names decides, so the pulses, ratio and losses are the same.
TEST(PressureCalc, BarAndKilopascalSensorsReadOneCycleAlike) {
    // Idle, the throttle nearly shut: peaks near 9 bar, losses found where the rising
    // pressure crosses zero. The throttle open on a ratio of 13: peaks above the
    // histogram's 20 bar; the zero crossing lies too early for the losses' window.
    CylinderPressure idle;
    idle.CompressionRatio = 10;
    idle.Asymmetry = 0.02;
    idle.AsymmetryOnset = 30;
    idle.IntakeBar = -0.5;
    idle.ExhaustBar = 0.05;
    idle.ExhaustOpens = 145;
    idle.IntakeCloses = -150;
    CylinderPressure open = idle;
    open.CompressionRatio = 13;
    open.IntakeBar = -0.1;
    ASSERT_LT(CylinderPressureAt(0, kRpm, idle), 18);  // under the 0-20 bar sensor's clip
    ASSERT_GT(CylinderPressureAt(0, kRpm, open), 20);
    const double lossesOfIdle = 200 * 0.02 / 1.02, none = kCpxNaN;
    const struct {
        const char* Name;
        const CylinderPressure* Cycle;
        double Losses;  // percent, NaN: not determined
        double BarPerVolt;
        double TopBar;  // of the sensor's range
        const char* Unit;
    } cases[] = {
        {"idle, 10 bar/V, 0-20 bar", &idle, lossesOfIdle, 10, 20, "бар"},
        {"idle, 52 bar/V, 0-20 bar", &idle, lossesOfIdle, 52, 20, "Бар"},
        {"idle, 100 bar/V, 0-200 bar", &idle, lossesOfIdle, 100, 200, "bar"},
        {"open, 10 bar/V, 0-60 bar", &open, none, 10, 60, "бар"},
        {"open, 52 bar/V, 0-60 bar", &open, none, 52, 60, "БАР"},
        {"open, 100 bar/V, 0-200 bar", &open, none, 100, 200, "Bar"},
    };
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const CylinderPressure cycle = *c.Cycle;
        const auto bar = [cycle](double t) {
            return CylinderPressureAt((t - kFirstTdc) * kRpm * 6, kRpm, cycle);
        };
        // The channel's input range holds 30 bar.
        const double range = 30 / c.BarPerVolt;
        TPressureRecord inBar(100000, 3.0, false, c.BarPerVolt, bar, {}, range);
        inBar.Set.PressureUnitText = c.Unit;
        inBar.Set.SensorTopValue = c.TopBar;
        TPressureRecord inKpa(100000, 3.0, false, c.BarPerVolt, bar, {}, range);
        inKpa.Snap.Sensors[0] = {100 * c.BarPerVolt, 0};
        inKpa.Set.PressureUnitText = "кПа";
        inKpa.Set.SensorTopValue = 100 * c.TopBar;
        ASSERT_TRUE(inKpa.Calc()) << inKpa.List.Text();
        ASSERT_TRUE(inBar.Calc()) << inBar.List.Text();
        EXPECT_EQ(inBar.Res.PressureUnit, c.Unit);
        EXPECT_EQ(inKpa.Res.PressureUnit, "КкПа");

        // The planted cycle: no top taken for clipped, the ratio and losses it holds.
        ASSERT_EQ(inBar.Run.Pulses.size(), inKpa.Run.Pulses.size());
        ASSERT_GE(inBar.Run.Pulses.size(), 19u);
        for (std::size_t k = 0; k < inBar.Run.Pulses.size(); ++k) {
            const TCpxPulse& a = inBar.Run.Pulses[k];
            const TCpxPulse& b = inKpa.Run.Pulses[k];
            EXPECT_EQ(a.Position, b.Position) << k;
            EXPECT_EQ(a.Peak, b.Peak) << k;
            EXPECT_FALSE(a.FlatTop) << k;
            EXPECT_FALSE(b.FlatTop) << k;
        }
        EXPECT_EQ(inBar.List.Lines(), inKpa.List.Lines());
        EXPECT_EQ(inBar.Res.Compression, inKpa.Res.Compression);
        EXPECT_TRUE(same(inBar.Res.Losses, inKpa.Res.Losses))
            << inBar.Res.Losses << " " << inKpa.Res.Losses;
        EXPECT_NEAR(inBar.Res.Compression, cycle.CompressionRatio, 0.02 * cycle.CompressionRatio);
        if (std::isnan(c.Losses)) {
            EXPECT_TRUE(std::isnan(inBar.Res.Losses)) << inBar.Res.Losses;
        } else {
            EXPECT_NEAR(inBar.Res.Losses, c.Losses, 1);
        }
        double peak = 0;
        for (const TCpxPulse& q : inBar.Run.Pulses) peak = std::max(peak, q.Peak);
        EXPECT_NEAR(peak, CylinderPressureAt(0, kRpm, cycle), 0.1);
    }
}

TEST(PressureCalc, TheProgressRisesAndAStopLeavesNothing) {
    // Every poll reaches the caller: the clock moves 100 ms a call.
    std::int64_t now = 0;
    const auto clock = [&now] { return now += 100; };
    TPressureRecord full(100000, 2.0, true);
    std::vector<std::int64_t> seen;
    TProgressSink sink(
        [&seen](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, kCpxProgressTotal);
            seen.push_back(done);
            return false;
        },
        clock);
    ASSERT_TRUE(full.Calc(&sink));
    ASSERT_GE(seen.size(), 10u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), kCpxProgressTotal);
    EXPECT_FALSE(full.Run.Cancelled);
    ASSERT_GT(full.Res.CycleCount, 0);

    // A stop at the first poll, while unpacking, among the steps and at the last poll.
    for (const std::size_t stopAt :
         {std::size_t{0}, std::size_t{1}, seen.size() / 2, seen.size() - 1}) {
        SCOPED_TRACE(stopAt);
        TPressureRecord r(100000, 2.0, true);
        std::size_t polls = 0;
        TProgressSink stop(
            [&polls, stopAt](std::int64_t, std::int64_t) { return polls++ == stopAt; }, clock);
        EXPECT_FALSE(r.Calc(&stop));
        EXPECT_TRUE(r.Run.Cancelled);
        EXPECT_EQ(polls, stopAt + 1);  // nothing polled after the stop
        EXPECT_FALSE(r.Res.ResultsValid);
        EXPECT_EQ(r.Res.CycleCount, 0);
        EXPECT_TRUE(r.Res.Grid.empty());
        EXPECT_TRUE(r.List.Lines().empty());
        EXPECT_EQ(r.Run.Pressure, nullptr);
        EXPECT_EQ(r.Run.PressureCodes, nullptr);
        EXPECT_EQ(r.Run.CrankCodes, nullptr);
        // The same run again, without a stop, is whole.
        ASSERT_TRUE(r.Calc());
        EXPECT_FALSE(r.Run.Cancelled);
        EXPECT_EQ(r.Res.CycleCount, full.Res.CycleCount);
        EXPECT_EQ(r.List.Lines(), full.List.Lines());
    }
}

TEST(PressureCalc, TheSelectionIsTheRange) {
    TPressureRecord whole(100000, 2.0, false);
    TPressureRecord part(100000, 2.0, false);
    part.Snap.SelectionActive = true;
    part.Snap.SelectionStart = 0.5;
    part.Snap.SelectionEnd = 1.5;
    ASSERT_TRUE(whole.Calc());
    ASSERT_TRUE(part.Calc());
    EXPECT_DOUBLE_EQ(part.Res.StartTime, 0.5);
    ASSERT_FALSE(part.Run.Pulses.empty());
    // Positions count from the range's first sample.
    const std::int64_t shift = 50000;
    bool found = false;
    for (const auto& p : whole.Run.Pulses)
        if (std::llabs(p.Position - shift - part.Run.Pulses.front().Position) <= 1) found = true;
    EXPECT_TRUE(found);
}

TEST(PressureCalc, StepMessagesAndRefusedInput) {
    const auto oneTdc = [](double t) { return t < 0.15 ? PlantedBar(t) : -0.2; };
    const auto marks = [](double t) {
        // Two marks only.
        const double s = std::fmod(t - kFirstTdc - 0.05, 0.15);
        return static_cast<std::uint8_t>(t < 0.4 && s >= 0 && s < 0.002 ? 60 : 128);
    };
    {
        SCOPED_TRACE("one pulse");
        TPressureRecord r(100000, 1.0, false, 10, oneTdc);
        EXPECT_FALSE(r.Calc());
        EXPECT_EQ(r.Ids(), std::vector<int>{12});
        EXPECT_EQ(r.Res.CycleCount, 0);
        EXPECT_TRUE(r.Res.Grid.empty());
    }
    {
        SCOPED_TRACE("12 pulses, 2 marks");
        TPressureRecord r(100000, 1.8, false, 10, PlantedBar, marks);
        EXPECT_TRUE(r.Calc());
        EXPECT_EQ(r.Run.Pulses.size(), 12u);
        EXPECT_EQ(r.Ids(), (std::vector<int>{15, 21}));
    }
    for (const bool crank : {false, true}) {
        SCOPED_TRACE(crank ? "a record cut short, with the crank" : "a record cut short");
        TPressureRecord r(100000, 1.0, crank);
        r.Snap.Header.Samples *= 4;
        r.Snap.Header.Packets *= 4;
        r.Snap.Source.Header = r.Snap.Header;
        EXPECT_FALSE(r.Calc());
        // With the crank, 100 kHz also brings its rate's warning.
        EXPECT_EQ(r.Ids(), crank ? (std::vector<int>{8, 11}) : std::vector<int>{11});
        EXPECT_EQ(r.Res.CycleCount, 0);
    }
    {
        SCOPED_TRACE("a sensor line that is not finite");
        TPressureRecord r(100000, 1.0, false);
        r.Snap.Sensors[0] = {std::nan(""), 0};
        EXPECT_FALSE(r.Calc());
        EXPECT_EQ(r.Ids(), std::vector<int>{11});
    }
    {
        // A rate of 0 fails the rate checks; one that is not a number passes them and is
        // refused before anything is computed with it.
        SCOPED_TRACE("a rate that is not a number");
        TPressureRecord r(100000, 1.0, false);
        r.Snap.Header.Rate = std::nan("");
        EXPECT_FALSE(r.Calc());
        EXPECT_EQ(r.Ids(), std::vector<int>{11});
    }
}

TEST(PressureCalc, TooFewMarksAgainstAQuarterOfThePulses) {
    // A mark 50 ms after each of the first TDCs (the rest of the record has none): the
    // warning comes when the pulses div 4 exceed the marks kept. 24 pulses give 6: six
    // marks are enough, five are not; 23 pulses give 5, and five are enough.
    const struct {
        double Seconds;
        int Dips;
        std::size_t Pulses, Marks;
        bool Warned;
    } cases[] = {
        {3.6, 7, 24, 6, false},
        {3.6, 6, 24, 5, true},
        {3.45, 6, 23, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Pulses << " pulses, " << c.Marks << " marks");
        const int dips = c.Dips;
        const auto marks = [dips](double t) {
            const double since = t - kFirstTdc - 0.05;
            const double s = std::fmod(since, 0.15);
            return static_cast<std::uint8_t>(since >= 0 && since < dips * 0.15 && s < 0.002 ? 60
                                                                                            : 128);
        };
        TPressureRecord r(100000, c.Seconds, false, 10, PlantedBar, marks);
        ASSERT_TRUE(r.Calc());
        ASSERT_EQ(r.Run.Pulses.size(), c.Pulses);
        ASSERT_EQ(r.Run.Marks.size(), c.Marks);
        const std::vector<int> ids = r.Ids();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 15), c.Warned ? 1 : 0) << r.List.Text();
    }
}

TEST(PressureCalc, TheWindowsEngineDataReachTheVolumes) {
    const struct {
        int Cylinders;
        double Swept;
    } cases[] = {{4, 500}, {6, 2000.0 / 6}, {0, kCpxNaN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cylinders);
        TPressureRecord r(100000, 1.0, false);
        r.Set.Extender = "60x4 Сталь";
        r.Set.Displacement = 2000;
        r.Set.CylinderCount = c.Cylinders;
        ASSERT_TRUE(r.Calc());
        if (std::isnan(c.Swept)) {
            EXPECT_TRUE(std::isnan(r.Run.SweptVolume));
            EXPECT_TRUE(std::isnan(r.Run.ExtenderVolume));
        } else {
            EXPECT_DOUBLE_EQ(r.Run.SweptVolume, c.Swept);
            EXPECT_NEAR(r.Run.ExtenderVolume, 0.754, 5e-4);
        }
    }
}

TEST(PressureCalc, TheAbortLineCarriesTheSupportAddress) {
    EXPECT_EQ(std::string(CpxMessage(17)),
              "Аварийное завершение процесса анализа. Пожалуйста, отправьте текущий файл данных "
              "разработчикам на support@vextor4.example.");
    for (int id = 1; id <= kCpxMessageCount; ++id) EXPECT_STRNE(CpxMessage(id), "") << id;
}

}  // namespace
}  // namespace vx
