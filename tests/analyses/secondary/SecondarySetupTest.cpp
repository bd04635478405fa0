// The secondary analysis' set-up: the checks before Calc with their lines in order, the
// derived lengths of the preparation, and the starts of a record's and a live analysis with
// the steps they leave for the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analyses/secondary/engine/SecDrivers.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "sim/Packer.h"

namespace vx {
namespace {

// The times the engine asked for the result panel.
std::int64_t PanelSteps(const TSecEngine& e) {
    return std::count(e.Steps.begin(), e.Steps.end(), TSecStep{TSecStepKind::ShowResultPanel});
}

// Both prefixes are spelled out here because the tests compare whole lines. In the tables below a
// case with an error line always expects the check to fail, while a warning alone lets it pass.
std::string Err(const char* text) {
    return std::string("(!) ") + text;
}
std::string Warn(const char* text) {
    return std::string("/!\\ ") + text;
}

// A recorder header of channel 1 (and 2) with the synchronisation channel, of n samples.
TSecCalcInput RecordInput(double rate, std::int64_t samples, bool two = false) {
    // The base input passes the checks: at 1 MHz with 2,000,000 samples it lasts 2 s and gives no
    // line. Each case then breaks or bends one part of it, so a line in the list can be traced to
    // that change.
    TSecCalcInput in;
    std::vector<int> channels{0};
    if (two) channels.push_back(1);
    in.Snapshot.Header = MakeAdcPrm(channels, 1e6);
    // MakeAdcPrm always gets 1 MHz; the rate the caller wants is written over it afterwards.
    in.Snapshot.Header.Rate = rate;
    in.Snapshot.Header.Samples = static_cast<std::uint32_t>(samples);
    in.Snapshot.Header.Recorder = 1;
    // The source takes its copy after the rate, samples and recorder number are set. A case that
    // later changes Snapshot.Header leaves this copy as it was.
    in.Snapshot.Source.Header = in.Snapshot.Header;
    in.Snapshot.SignalMode = TSignalMode::Recorder;
    in.Snapshot.ChannelOn[0] = true;
    in.Snapshot.ChannelOn[1] = two;
    in.Snapshot.SyncOn = true;
    in.Snapshot.Captions[0] = "Отр.";
    in.Snapshot.Captions[1] = "Пол.";
    // The knob starts equal to the header's rate. The live checks go by the knob, so a live case
    // has to change this field and not the header.
    in.RateKnob = rate;
    in.Settings.NegChannel = 0;
    // With one channel both roles point at channel 0, so no role names a channel that is not
    // scanned.
    in.Settings.PosChannel = two ? 1 : 0;
    return in;
}

// Runs CheckCalcPrm on one changed input per case and compares the verdict, the complete list of
// lines in their order, and the number of requests for the result panel.
TEST(SecondaryChecks, LinesInOrder) {
    // The expected sensor line is built from the message itself by putting the two captions of
    // RecordInput in place of its %s marks, negative channel first. The second search starts at a
    // + 2 to step past the first mark.
    const std::string kDisSensors = [] {
        const std::string_view s = sec_text::kDisSensors;
        const std::size_t a = s.find("%s"), b = s.find("%s", a + 2);
        return std::string(s.substr(0, a)) + "Отр." + std::string(s.substr(a + 2, b - a - 2)) +
               "Пол." + std::string(s.substr(b + 2));
    }();
    // The cases sit on both sides of each limit. Rates under 100 kHz fail, those from 100 kHz to
    // below 500 kHz warn, and 500 kHz is silent. At 1 MHz, 950,000 samples (0.95 s) are too short
    // and 960,000 (0.96 s) are enough. A rate of 0 brings the rate error alone, whereas NaN brings
    // the length error as well.
    const struct {
        const char* Name;
        bool FromRecord;
        // Runs on a freshly built input, so no case sees the change of another.
        std::function<void(TSecCalcInput&)> Change;
        bool Ok;
        std::vector<std::string> Lines;
    } cases[] = {
        {"1 MHz, 2 s", true, [](TSecCalcInput&) {}, true, {}},
        {"80 kHz",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Rate = 80000; },
         false,
         {Err(sec_text::kRateError)}},
        {"300 kHz",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Rate = 300000; },
         true,
         {Warn(sec_text::kRateWarning)}},
        {"99.9 kHz",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Rate = 99900; },
         false,
         {Err(sec_text::kRateError)}},
        {"100 kHz",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Rate = 100000; },
         true,
         {Warn(sec_text::kRateWarning)}},
        {"499.9 kHz",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Rate = 499900; },
         true,
         {Warn(sec_text::kRateWarning)}},
        {"500 kHz", true, [](TSecCalcInput& in) { in.Snapshot.Header.Rate = 500000; }, true, {}},
        {"rate 0",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Rate = 0; },
         false,
         {Err(sec_text::kRateError)}},
        {"rate NaN",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Rate = std::nan(""); },
         false,
         {Err(sec_text::kRateError), Err(sec_text::kTooShort)}},
        {"0.95 s",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Samples = 950000; },
         false,
         {Err(sec_text::kTooShort)}},
        {"0.96 s", true, [](TSecCalcInput& in) { in.Snapshot.Header.Samples = 960000; }, true, {}},
        {"no samples",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.Samples = 0; },
         false,
         {Err(sec_text::kTooShort)}},
        {"frames at 80 kHz",
         true,
         [](TSecCalcInput& in) {
             // At 80 kHz a recorder signal would get the rate error. Here the mode error stands
             // alone, so a wrong signal mode ends the checks before the rate is looked at.
             in.Snapshot.SignalMode = TSignalMode::Frames;
             in.Snapshot.Header.Rate = 80000;
         },
         false,
         {Err(sec_text::kBadMode)}},
        {"negative channel not recorded",
         true,
         [](TSecCalcInput& in) { in.Settings.NegChannel = 3; },
         false,
         {Err(sec_text::kChannelOff)}},
        {"negative channel on but not scanned",
         true,
         [](TSecCalcInput& in) { in.Snapshot.Header.ScanList[0] = 5; },
         false,
         {Err(sec_text::kChannelOff)}},
        {"sync off, without the mark",
         true,
         [](TSecCalcInput& in) {
             // The mark has to be cleared by hand: RecordInput leaves it at its default, and the
             // next case, which keeps that default, expects no line.
             in.Snapshot.SyncOn = false;
             in.Options.CalcWithLfc = false;
         },
         true,
         {Warn(sec_text::kNoSync)}},
        {"sync off, with the mark: the record runs without it",
         true,
         [](TSecCalcInput& in) { in.Snapshot.SyncOn = false; },
         true,
         {}},
        {"sync off in single-cylinder mode",
         true,
         [](TSecCalcInput& in) {
             // The same two settings give the missing-sync warning in the case without the mark
             // above; the single-cylinder mode alone makes it disappear.
             in.Snapshot.SyncOn = false;
             in.Options.CalcWithLfc = false;
             in.Settings.Mode = kSecModeSingle;
         },
         true,
         {}},
        {"live, sync off, without the mark",
         false,
         [](TSecCalcInput& in) {
             // Live, the mark decides between warning and error: without it the missing sync is
             // only a warning, with it the next case fails as a channel that is off.
             in.Snapshot.SyncOn = false;
             in.Options.CalcWithLfc = false;
         },
         true,
         {Warn(sec_text::kNoSync)}},
        {"live, sync off, with the mark",
         false,
         [](TSecCalcInput& in) { in.Snapshot.SyncOn = false; },
         false,
         {Err(sec_text::kChannelOff)}},
        {"live, negative channel off, rate knob 80 kHz",
         false,
         [](TSecCalcInput& in) {
             // Two faults at once show that a channel error does not stop the checks. The rate is
             // still judged, and its line comes second. The header stays at 1 MHz, so the rate
             // error can only come from the knob.
             in.Snapshot.ChannelOn[0] = false;
             in.RateKnob = 80000;
         },
         false,
         {Err(sec_text::kChannelOff), Err(sec_text::kRateError)}},
        {"live takes the knob's rate",
         false,
         [](TSecCalcInput& in) { in.RateKnob = 300000; },
         true,
         {Warn(sec_text::kRateWarning)}},
        {"bad firing order",
         true,
         [](TSecCalcInput& in) { in.OrderValid = false; },
         false,
         {Err(sec_text::kBadOrder)}},
        {"DIS ++--",
         true,
         [](TSecCalcInput& in) {
             in.Settings.IgnitionType = kSecIgnitionDis;
             // This pattern and the one in the next case both hold two ones and two zeros, so the
             // count does not decide. Here entries two places apart differ; in {1, 0, 1, 0} they
             // are equal, and that draws the warning.
             in.Settings.Polarity = {1, 1, 0, 0};
         },
         true,
         {}},
        {"DIS +-+-",
         true,
         [](TSecCalcInput& in) {
             in.Settings.IgnitionType = kSecIgnitionDis;
             in.Settings.Polarity = {1, 0, 1, 0};
         },
         true,
         {Warn(sec_text::kDisPolarity)}},
        {"DIS, positive channel not recorded",
         true,
         [](TSecCalcInput& in) {
             in.Settings.IgnitionType = kSecIgnitionDis;
             in.Settings.Polarity = {1, 1, 0, 0};
             // Only channels 0 and 1 are scanned, so 4 is not in the record. The polarity is the
             // accepted pattern, which keeps its warning out of the expected lines.
             in.Settings.PosChannel = 4;
         },
         false,
         {Err(sec_text::kChannelOff)}},
        {"DIS, other sensor, other prefix",
         true,
         [](TSecCalcInput& in) {
             in.Settings.IgnitionType = kSecIgnitionDis;
             in.Settings.Polarity = {1, 1, 0, 0};
             // Index 1 is the positive channel of the two-channel input. A different sensor whose
             // prefix differs too is an error; with equal prefixes, as in the next case, the same
             // text is only a warning.
             in.SensorIds[1] = "B";
             in.SensorPrefix[1] = 3;
         },
         false,
         {Err(kDisSensors.c_str())}},
        {"DIS, other sensor, same prefix",
         true,
         [](TSecCalcInput& in) {
             in.Settings.IgnitionType = kSecIgnitionDis;
             in.Settings.Polarity = {1, 1, 0, 0};
             in.SensorIds[1] = "B";
         },
         true,
         {Warn(kDisSensors.c_str())}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TResultList list;
        // A line left from before the check. Since the comparison below is exact, it also proves
        // that the check empties the list first.
        list.AddInfo("earlier");
        TSecEngine e(list);
        e.Input = RecordInput(1e6, 2000000, true);
        c.Change(e.Input);
        EXPECT_EQ(e.CheckCalcPrm(c.FromRecord), c.Ok);
        EXPECT_EQ(list.Lines(), c.Lines);
        // A failure asks for the panel once, even when it wrote two error lines. A pass with
        // warnings does not ask at all.
        EXPECT_EQ(PanelSteps(e), c.Ok ? 0 : 1);
    }
}

// Checks the lengths PrepareCalc derives from rate, mode and cylinder count. It is called without
// CheckCalcPrm, so the results depend on the preparation alone.
TEST(SecondaryPrepare, DerivedLengths) {
    const struct {
        double Rate;
        std::uint8_t Mode;
        std::uint8_t Cylinders;
        // The first five are fixed times in samples: at 1 MHz 1, 0.5, 0.75, 3.5 and 0.5 ms. The
        // periods fit two turns at 800, 300 and 3500 rpm, divided by the cylinders in classic mode
        // only: 1e6 * 120 / 300 / 4 = 100000. The first two periods drop the fraction (3937.5 ->
        // 3937, 66666.7 -> 66666), while the last rounds (34285.7 -> 34286).
        std::uint32_t W1, W05, FiltHalf, SpikeGap, BurnMaxLen, Period, Period300, Period3500;
        // In classic mode the degrees are 360 over the cylinder count and the percentage is 100.
        // In the other two modes the degrees stay 360 and the percentage is 100 times the
        // cylinders, 600 for six.
        double IntervalMin, DwellDeg, DwellPct;
        // The candidates' gap: below the spark interval up to 12,121 rpm in classic mode.
        std::uint32_t EventGap;
    } cases[] = {
        {1e6, kSecModeClassic, 4, 1000, 500, 750, 3500, 500, 37500, 100000, 8571, 0.75, 90, 100,
         2475},
        {1e6, kSecModeSingle, 4, 1000, 500, 750, 3500, 500, 150000, 400000, 34286, 0.66, 360, 400,
         3500},
        {1e6, kSecModeSequential, 6, 1000, 500, 750, 3500, 500, 150000, 400000, 34286, 0.66, 360,
         600, 3500},
        // Halves go to even: 52.5 -> 52, 367.5 -> 368, 1.5 -> 2 (BurnMaxLen 52.5 -> 52).
        {105000, kSecModeClassic, 4, 105, 52, 79, 368, 52, 3937, 10500, 900, 0.75, 90, 100, 260},
        {1e6, kSecModeClassic, 6, 1000, 500, 750, 3500, 500, 25000, 66666, 5714, 0.75, 60, 100,
         1650},
        {2e6, kSecModeClassic, 8, 2000, 1000, 1500, 7000, 1000, 37500, 100000, 8571, 0.75, 45, 100,
         2475},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " mode " << int{c.Mode});
        TResultList list;
        TSecEngine e(list);
        // A small buffer is enough here, since only the derived numbers are read.
        e.BufferElements = 1 << 16;
        e.Input = RecordInput(c.Rate, 2000000);
        e.Input.Settings.Mode = c.Mode;
        e.Input.Settings.CylinderCount = c.Cylinders;
        // The four thresholds expected below are -1/40, -1/200, 1/400 and 1/1600 of this span, so
        // other limits here would need other numbers there.
        e.Input.NegAxisMin = -10;
        e.Input.NegAxisMax = 30;
        // An ASSERT leaves the whole test, so after a failed preparation the remaining rates are
        // not tried either.
        ASSERT_TRUE(e.PrepareCalc(true));
        const TSecWork& w = e.Prm.Work;
        EXPECT_EQ(w.W1, c.W1);
        EXPECT_EQ(w.W05, c.W05);
        EXPECT_EQ(w.FiltHalf, c.FiltHalf);
        EXPECT_EQ(w.SpikeGap, c.SpikeGap);
        EXPECT_EQ(w.EventGap, c.EventGap);
        EXPECT_EQ(w.BurnMaxLen, c.BurnMaxLen);
        EXPECT_EQ(w.Period, c.Period);
        EXPECT_EQ(w.Period300, c.Period300);
        EXPECT_EQ(w.Period3500, c.Period3500);
        EXPECT_EQ(w.LearnSpan, 10);
        EXPECT_DOUBLE_EQ(w.IntervalMin, c.IntervalMin);
        EXPECT_DOUBLE_EQ(w.DwellDegFactor, c.DwellDeg);
        EXPECT_DOUBLE_EQ(w.DwellPctFactor, c.DwellPct);
        // The thresholds start from the axis span of 40.
        EXPECT_DOUBLE_EQ(w.Tf, -1.0);
        EXPECT_DOUBLE_EQ(w.Td, -0.2);
        EXPECT_DOUBLE_EQ(w.Tc, 0.1);
        EXPECT_DOUBLE_EQ(w.TD, 0.025);
        // Compares addresses, so the preparation must point at the very design the lookup returns
        // for this rate, not at a copy of it.
        EXPECT_EQ(w.Design, &FindFilterDesign(c.Rate));
        EXPECT_EQ(w.SyncLow, c.Mode == kSecModeClassic ? 116 : 0);
    }
}

// Checks which channels the preparation asks the unpacker for and which buffers it reserves. In
// these cases UseSync follows the mark and the classic mode; switching the sync channel off does
// not clear it by itself.
TEST(SecondaryPrepare, RequestAndBuffers) {
    const struct {
        const char* Name;
        bool Dis, SyncOn, Lfc;
        std::uint8_t Mode;
        bool UseSync;
    } cases[] = {
        {"classic with the mark", false, true, true, kSecModeClassic, true},
        {"classic, sync off, without the mark", false, false, false, kSecModeClassic, false},
        {"classic, sync off, with the mark", false, false, true, kSecModeClassic, true},
        {"single cylinder", false, true, true, kSecModeSingle, false},
        {"DIS", true, true, true, kSecModeClassic, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TResultList list;
        TSecEngine e(list);
        e.BufferElements = 1 << 16;
        e.Input = RecordInput(1e6, 2000000, true);
        e.Input.Snapshot.SyncOn = c.SyncOn;
        e.Input.Options.CalcWithLfc = c.Lfc;
        e.Input.Settings.Mode = c.Mode;
        // The second channel is switched on by TwoChannels here; the ignition type stays as
        // RecordInput left it.
        e.Input.Settings.TwoChannels = c.Dis;
        e.Input.Snapshot.Sensors[0] = {2, 1};
        e.Input.Snapshot.SensorLinear[0] = true;
        ASSERT_TRUE(e.PrepareCalc(true));
        const TSecWork& w = e.Prm.Work;
        EXPECT_EQ(w.UseSync, c.UseSync);
        EXPECT_EQ(w.UseTwo, c.Dis);
        EXPECT_EQ(w.Unpack.Wanted[0], 1);
        EXPECT_EQ(w.Unpack.Wanted[1], c.Dis ? 1 : 0);
        // Index 8 is the request for the synchronisation channel, apart from the signal channels
        // at 0 and 1.
        EXPECT_EQ(w.Unpack.Wanted[8], c.UseSync ? 1 : 0);
        EXPECT_EQ(w.Unpack.SyncAsBytes, 1);
        EXPECT_EQ(w.Unpack.Slope[0], 2);
        EXPECT_TRUE(w.RawNeg.Reserved() && w.FiltNeg.Reserved());
        // The positive channel's buffer exists only when two channels are used, so code that reads
        // it has to look at UseTwo first.
        EXPECT_EQ(w.RawPos.Reserved(), c.Dis);
        // Full scale 10 V through the sensor line 2 V + 1: 21, of which 2 %.
        const auto tolerance = std::find_if(e.Steps.begin(), e.Steps.end(), [](const TSecStep& t) {
            return t.Kind == TSecStepKind::DrawTolerance;
        });
        // Stops before the step is read: without a tolerance step the iterator is the end and must
        // not be dereferenced.
        ASSERT_NE(tolerance, e.Steps.end());
        EXPECT_NEAR(tolerance->Value, 21 * 0.02, 1e-12);
    }
}

// A reservation that cannot succeed must come back as an ordinary refusal, with one error line and
// one request for the panel. Both come from PrepareCalc, as the checks are not run here.
TEST(SecondaryPrepare, FailedReservationLeavesNoBuffer) {
    // More than the address space holds; more bytes than a size counts.
    for (const std::int64_t elements : {std::int64_t{1} << 56, std::int64_t{1} << 60}) {
        SCOPED_TRACE(elements);
        TResultList list;
        TSecEngine e(list);
        e.BufferElements = elements;
        e.Input = RecordInput(1e6, 2000000);
        EXPECT_FALSE(e.PrepareCalc(true));
        EXPECT_FALSE(e.Prm.Work.RawNeg.Reserved());
        EXPECT_FALSE(e.Prm.Work.FiltNeg.Reserved());
        EXPECT_EQ(list.Lines(), std::vector<std::string>{Err(sec_text::kNoResources)});
        EXPECT_EQ(PanelSteps(e), 1);
    }
}

// Starts a record's analysis through TSecAnalysis, once with an input that passes and once at 80
// kHz, which the rate check refuses.
TEST(SecondaryCalc, RecordStart) {
    for (const bool good : {true, false}) {
        SCOPED_TRACE(good);
        TResultList list;
        TSecAnalysis a(list);
        TSecEngine& e = a.Engine();
        e.BufferElements = 1 << 16;
        // Pretends that an earlier analysis left results, so that the end of the test can tell
        // clearing them from keeping them.
        e.HasResults = 1;
        e.Input = RecordInput(good ? 1e6 : 80000, 2000000);
        const TSecRun run = a.Start(e.Input);
        EXPECT_EQ(run.Result.Going, good);
        // The refused start reserves nothing, so the checks have to come before the preparation.
        EXPECT_EQ(e.Prm.Work.RawNeg.Reserved(), good);
        std::vector<TSecStepKind> kinds;
        // Only the kinds are compared, since the tolerance step also carries a value.
        for (const TSecStep& step : run.Steps) kinds.push_back(step.Kind);
        // A failed check keeps the results that were there.
        const std::vector<TSecStepKind> expected =
            good ? std::vector<TSecStepKind>{TSecStepKind::ResetViews,
                                             TSecStepKind::LayoutSequential,
                                             TSecStepKind::DrawTolerance}
                 : std::vector<TSecStepKind>{TSecStepKind::ShowResultPanel};
        EXPECT_EQ(kinds, expected);
        EXPECT_EQ(e.HasResults, good ? 0 : 1);
        // The run hands over the same lines as the shared list holds, the error line included.
        EXPECT_EQ(run.Lines.Lines(), list.Lines());
    }
}

// A live diagnosis is prepared before the registration starts and begins at the samples the
// signal holds once it runs.
TEST(SecondaryCalc, LiveStart) {
    for (const bool lock : {true, false}) {
        SCOPED_TRACE(lock);
        TResultList list;
        TSecAnalysis a(list);
        TSecEngine& e = a.Engine();
        e.BufferElements = 1 << 16;
        // No samples yet: as a record this would fail as too short, but a live analysis has to be
        // ready before its first sample.
        e.Input = RecordInput(1e6, 0);
        e.Input.CalcAvail = 0;
        e.Input.Options.LockDraw = lock;
        // A header that is already built, so the preparation need not take the one from the
        // controls; the last test covers that path.
        e.Input.OwnHeader = e.Input.Snapshot.Header;
        // A fixed clock makes the start line below predictable.
        e.Input.Now = [] { return std::string("12:00:00"); };
        const TSecRun prepared = a.Prepare(e.Input);
        ASSERT_TRUE(prepared.Result.Going);
        EXPECT_EQ(prepared.Steps.front().Kind, TSecStepKind::ResetViews);
        EXPECT_EQ(prepared.Steps[1].Kind, TSecStepKind::FitAxes);
        // Preparing alone does not switch the live analysis on, and it writes no line; both happen
        // in Begin.
        EXPECT_EQ(e.LiveCalc, 0);
        EXPECT_TRUE(list.Lines().empty());
        TSecChunk first;
        // Above 2^31 = 2,147,483,648 but below 2^32, so the count fits the unsigned header field
        // and would turn negative in a signed 32-bit index.
        first.Source.Header.Samples = 3000000000;
        const TSecRun begun = a.Begin(first);
        EXPECT_EQ(e.LiveCalc, 1);
        // The lock is asked for only when the option is on, and Begin leaves no other step in
        // either case.
        const std::vector<TSecStep> locks =
            lock ? std::vector<TSecStep>{{TSecStepKind::DrawLock, 0, 0, true}}
                 : std::vector<TSecStep>{};
        EXPECT_EQ(begun.Steps, locks);
        ASSERT_EQ(list.Count(), 1u);
        EXPECT_EQ(list.Lines()[0], "{i} Начало анализа: 12:00:00");
        // Only what arrives from now on is analysed; past 2^31 samples too.
        EXPECT_EQ(e.Prm.Work.Unpack.First, 3000000000);
        EXPECT_EQ(e.Prm.Work.Unpack.End, 3000000000);
        EXPECT_EQ(e.Prm.Work.BaseIndex, 3000000000);
        // The end frees the drawing and writes its lines once.
        const TSecRun ended = a.End(first);
        EXPECT_TRUE(ended.Result.Finished);
        // The release comes first in both rounds, even in the one where Begin never locked the
        // drawing.
        EXPECT_EQ(ended.Steps.front(), (TSecStep{TSecStepKind::DrawLock, 0, 0, false}));
        EXPECT_EQ(e.LiveCalc, 0);
        // A second End finds nothing running and reports that it finished nothing, so ending twice
        // does no harm.
        EXPECT_FALSE(a.End(first).Result.Finished);
    }
}

// When the live input's own header was never built, Prepare has to work from the header of the
// controls.
TEST(SecondaryCalc, LiveRebuildsAnUnbuiltOwnHeader) {
    TResultList list;
    TSecAnalysis a(list);
    TSecEngine& e = a.Engine();
    e.BufferElements = 1 << 16;
    e.Input = RecordInput(1e6, 0);
    e.Input.CalcAvail = 0;
    // An offset of 0 in the first entry is what marks the header as unbuilt.
    e.Input.OwnHeader.Offset[0] = 0;  // not built yet
    TAdcPrm controls = MakeAdcPrm(std::vector<int>{0}, 1e6);
    // Differs on purpose from the 1 MHz of the snapshot and the knob, so the result shows which
    // header was used.
    controls.Rate = 2e6;
    e.Input.ControlsHeader = controls;
    EXPECT_TRUE(a.Prepare(e.Input).Result.Going);
    EXPECT_EQ(e.Prm.Work.ResultHeader.Rate, 2e6);
    // 2 MHz gives 2000 samples; 1000 would mean that the lengths were still derived from the 1 MHz
    // input.
    EXPECT_EQ(e.Prm.Work.W1, 2000u);
}

}  // namespace
}  // namespace vx
