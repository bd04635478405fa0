/*
 * Checks how UpdateControlPrm turns the controls, options, calibration and stored state of the
 * window into an acquisition header and into the looks and locks of its buttons. The fixture keeps
 * these inputs as fields; a test changes a few and calls Build, which returns the result but also
 * writes to state and bar, so later steps of a test start from what earlier ones left. The last
 * two tests need no fixture: they cover the comparison of two headers and small helpers for
 * captions, pictures and rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/link/DevCmd.h"
#include "oscilloscope/registration/ControlPrm.h"

namespace vx {
namespace {

// The controls, store and bar of a window with a flat calibration: 1 mV per code, code
// 2048 at 0 V, on every range and channel, so levels and ranges are easy to read.
struct Builder : ::testing::Test {
    TOscControls controls;
    TOscState state;
    TOscOptions options;
    TClbrData clbr;
    TScrollBarModel bar;
    bool senderNew = false;
    bool reRunTimer = false;

    Builder() {
        for (auto& range : clbr.Gain) range.fill(0.001);
        for (auto& range : clbr.Offset) range.fill(-2.048);
        controls.Frec = 1000000;
        On({0});
    }
    void On(std::initializer_list<int> channels) {
        for (auto& ch : controls.Ch) ch.On = false;
        for (int i : channels) controls.Ch[i].On = true;
    }
    // state and bar are passed apart from the other inputs because the call changes them: it
    // stores the built header, may switch the trigger source off, and takes a pending view length
    // out of the bar.
    TControlPrmResult Build() {
        return UpdateControlPrm({controls, options, clbr, senderNew, reRunTimer}, state, bar);
    }
    void TriggerOn(std::uint8_t ch, double level) {
        state.TriggerCh = ch;
        controls.Trigger = true;
        controls.TriggerMarker = level;
    }
};

TEST_F(Builder, ScanListAndRateMaximumFollowTheChannelsOn) {
    struct Case {
        std::initializer_list<int> on;
        // Five channels are filled up to six entries by repeating channel 2, seven to eight by
        // repeating channel 1; one, three, four and eight channels are scanned as they are.
        // Entries past the count are 0.
        std::vector<int> scan;  // the whole scan list
        int scanned;
        // Not a plain 6 MHz / count: three entries give 2 MHz and six give 1 MHz, but four also
        // give 1 MHz, and eight give 500 kHz.
        double rateMax;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 2, 0, 0}, 6, 1000000},
        {{0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 1}, 8, 500000},
        {{1, 4, 6}, {1, 4, 6, 0, 0, 0, 0, 0}, 3, 2000000},
        {{0, 2, 5, 7}, {0, 2, 5, 7, 0, 0, 0, 0}, 4, 1000000},
        {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, 8, 500000},
        {{3}, {3, 0, 0, 0, 0, 0, 0, 0}, 1, 6000000},
    };
    // At or above each row's maximum, so the limit is at work in every row. It is set once: the
    // third row reaches 2 MHz after the second was held to 500 kHz, so Build does not lower the
    // control itself.
    controls.Frec = 6000000;
    for (const Case& c : cases) {
        On(c.on);
        const TControlPrmResult r = Build();
        SCOPED_TRACE(c.scanned);
        EXPECT_EQ(r.Header.ChannelsOn, c.on.size());
        EXPECT_EQ(r.Header.ScanCount, c.scanned);
        EXPECT_EQ(std::vector<int>(r.Header.ScanList.begin(), r.Header.ScanList.end()), c.scan);
        EXPECT_EQ(r.RateMax, c.rateMax);
        EXPECT_EQ(r.Header.Rate, c.rateMax);  // the knob cannot stay above its maximum
        const TAdcPrmBytes bytes = EncodeAdcPrm(r.Header);
        EXPECT_EQ(bytes[1], c.scanned);
        EXPECT_EQ(state.AdcPrmBuilt, r.Header);
    }
}

TEST_F(Builder, SamplePeriodIsTruncatedToTicksAndLengthCoversTheView) {
    // The period is a whole number of ticks at 1.44e8 per second: 1.44e8 / 3e6 is exactly 48,
    // while 1.44e8 / 7000 = 20571.4 loses its fraction.
    EXPECT_EQ(SamplePeriod(3000000), 48 / 1.44e8);
    EXPECT_EQ(SamplePeriod(13000), 11076 / 1.44e8);  // 11076.9 ticks: not rounded up
    EXPECT_EQ(SamplePeriod(7000), 20571 / 1.44e8);

    struct Case {
        double view, t;
        int longest, length;
    };
    // The length is view / t + 1, held between 100 and longest: 500 + 1 = 501, 98 + 1 = 99 is
    // raised to 100, and 5 s would need 5000001 samples but stops at 1000000.
    const Case cases[] = {
        {0.0005, 1e-6, 1000000, 501},   {98e-6, 1e-6, 1000000, 100},  // under 99 T
        {0, 1e-6, 1000000, 100},        {5, 1e-6, 1000000, 1000000},  // longer than allowed
        {20, 1e-6, 10000000, 10000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordLengthFor(c.view, c.t, c.longest), c.length) << c.view;

    // Through the bar: a 0.5 ms view at 1 MHz.
    On({0, 1});
    bar.InitViewLen(0.0005);
    const TControlPrmResult r = Build();
    EXPECT_EQ(r.Step, 1e-6);
    EXPECT_EQ(r.Header.RecordLength, 501);
    EXPECT_EQ(bar.Step, r.Step);
    EXPECT_EQ(bar.LiveMinLen, 100 * r.Step);
    EXPECT_EQ(bar.LiveMaxLen, 1000000 * r.Step);
}

TEST_F(Builder, TriggerOffLeavesTriggerBytesZero) {
    On({0, 1, 2});
    bar.InitViewLen(0.01);
    // At 1 MHz this would be 2000 samples of pre-trigger; without a source none of it may reach
    // the header.
    bar.PreTrigger = 0.002;
    controls.Trigger = true;  // down, but no source: released
    const TControlPrmResult r = Build();
    const TAdcPrmBytes bytes = EncodeAdcPrm(r.Header);
    for (std::size_t i = adcprm::PreTrigger; i < adcprm::Gain; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_FALSE(r.TriggerDown);
    EXPECT_FALSE(r.MarkerVisible);
    EXPECT_FALSE(r.EdgeButtonsEnabled);
    EXPECT_EQ(r.TriggerDropDown, TTriggerDropDown::None);
    EXPECT_EQ(r.TriggerLook, (TButtonLook{"Выключена",
                                          "Выберете канал источник синхронизации - щелкнув по "
                                          "кнопке…",
                                          5263440, true}));
}

TEST_F(Builder, TriggerOnAChannelGivesItsScanPositionLevelAndPreTrigger) {
    On({1, 3, 6});
    controls.Ch[6].Caption = "Катушка";
    bar.InitViewLen(0.01);
    bar.PreTrigger = 0.002;
    TriggerOn(6, 0.5);
    controls.TriggerEdgeFalling = true;
    TControlPrmResult r = Build();
    EXPECT_EQ(r.Header.TriggerOn, 1);
    // The place in the scan list 1, 3, 6, counted from 0, not the channel's number.
    EXPECT_EQ(r.Header.TriggerPos, 2);
    EXPECT_EQ(r.Header.TriggerFalling, 1);
    // The code is (level - offset) / gain: (0.5 + 2.048) / 0.001 = 2548. The pre-trigger below is
    // 0.002 / 1e-6 = 2000 samples.
    EXPECT_EQ(r.Header.TriggerLevel, 2548);
    EXPECT_EQ(r.Header.PreTrigger, 2000u);
    EXPECT_EQ(r.MarkerChannel, 6);
    EXPECT_TRUE(r.MarkerVisible);
    EXPECT_EQ(r.TriggerDropDown, TTriggerDropDown::ArrowOnly);
    EXPECT_EQ(r.TriggerLook.Caption, "Катушка");
    EXPECT_EQ(r.TriggerLook.FontColor, 28672);

    // Levels outside the channel's range give the end codes.
    struct Case {
        std::uint8_t ch;
        double level;
        int code;
    };
    // By the formula 10 V would be code 12048 and -10 V code -7952. The level is held to 0..4095
    // for channel 6 and to 0..255 for the synchronisation channel.
    const Case cases[] = {
        {6, -10, 0}, {6, 10, 4095}, {kTriggerSync, -10, 0}, {kTriggerSync, 10, 255}};
    for (const Case& c : cases) {
        TriggerOn(c.ch, c.level);
        EXPECT_EQ(Build().Header.TriggerLevel, c.code) << int(c.ch) << " " << c.level;
    }

    // The channel goes off: the trigger follows.
    TriggerOn(6, 0.5);
    On({1, 3});
    r = Build();
    // Build clears the source in the stored state, not only in its result, so the next Build also
    // starts with the trigger off.
    EXPECT_EQ(state.TriggerCh, kTriggerOff);
    EXPECT_FALSE(r.TriggerDown);
    EXPECT_EQ(r.TriggerLook.Caption, "Выключена");
    EXPECT_FALSE(r.TriggerMenuVisible[6]);
    EXPECT_TRUE(r.TriggerMenuVisible[3]);
    EXPECT_EQ(r.TriggerMenuChecked, kTriggerOff);
}

TEST_F(Builder, ALinearSensorOnTheTriggerChannelConvertsTheLevelAndMayTurnTheEdge) {
    On({0, 2});
    TSensorData sensor;  // 100 units per volt, the output falling as the input rises
    sensor.Conversion = 1;
    sensor.MinOut = 10;
    sensor.MaxOut = -10;
    controls.Ch[2].Sensor = sensor;
    TriggerOn(2, 50);
    const TControlPrmResult r = Build();
    EXPECT_EQ(r.Header.TriggerPos, 1);
    // (-0.5 + 2.048) / 0.001 = 1548. A rise in units is a fall in volts on this sensor, so the
    // rising edge asked for is sent as falling, and the falling one below as rising.
    EXPECT_EQ(r.Header.TriggerLevel, 1548);  // -0.5 V
    EXPECT_EQ(r.Header.TriggerFalling, 1);
    controls.TriggerEdgeFalling = true;
    EXPECT_EQ(Build().Header.TriggerFalling, 0);
}

TEST_F(Builder, PulseDetectorsNegateTheSyncCalibrationAndItsEdge) {
    TriggerOn(kTriggerSync, 0);
    const TControlPrmResult plain = Build();
    EXPECT_EQ(plain.Header.SyncDetectors, 0);
    EXPECT_EQ(plain.Header.TriggerFalling, 0);
    // The synchronisation channel has position 8 although the scan list holds just channel 0 in
    // this test.
    EXPECT_EQ(plain.Header.TriggerPos, 8);

    struct Case {
        bool n, p;
        int detectors;
    };
    for (const Case c : {Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
        controls.ThPdN = c.n;
        controls.ThPdP = c.p;
        const TControlPrmResult r = Build();
        EXPECT_EQ(r.Header.SyncDetectors, c.detectors);
        // Entry 8, the synchronisation channel, changes sign while channel 0 keeps its
        // calibration. With the sign turned, the rising edge in the controls has to be sent as
        // falling.
        EXPECT_EQ(r.Header.Gain[8], -plain.Header.Gain[8]);
        EXPECT_EQ(r.Header.Offset[8], -plain.Header.Offset[8]);
        EXPECT_EQ(r.Header.Gain[0], plain.Header.Gain[0]);
        EXPECT_EQ(r.Header.TriggerFalling, 1);
        EXPECT_EQ(EncodeAdcPrm(r.Header)[adcprm::SyncDetectors], c.detectors);
    }
}

TEST_F(Builder, RangesFollowKnobSensorAndPartner) {
    // Channel 6 on, 5 off: 5 takes 6's range. Channel 8 on with 7 on keeps its own.
    On({5, 6, 7});
    controls.Ch[4].Range = 100;
    controls.Ch[5].Range = 0.1;
    controls.Ch[6].Range = 50;
    controls.Ch[7].Range = 1;
    TControlPrmResult r = Build();
    std::uint8_t index = 0;
    EXPECT_EQ(r.Header.RangeCode(5), GetRangeCode(index, 0.1));
    // Channel 5 is off, so its own knob value of 100 does not count and both parts of its code
    // equal those of channel 6.
    EXPECT_EQ(r.Header.RangeHi[4], r.Header.RangeHi[5]);
    EXPECT_EQ(r.Header.RangeLo[4], r.Header.RangeLo[5]);
    EXPECT_EQ(r.Header.RangeCode(6), GetRangeCode(index, 50));
    EXPECT_EQ(r.Header.RangeCode(7), GetRangeCode(index, 1));

    // A linear sensor of 100 units per volt: the knob's 500 units are 5 V at the input.
    TSensorData sensor;
    sensor.Conversion = 1;
    sensor.MinOut = -10;
    sensor.MaxOut = 10;
    controls.Ch[5].Sensor = sensor;
    controls.Ch[5].Range = 500;
    r = Build();
    EXPECT_EQ(r.Header.RangeCode(5), GetRangeCode(index, 5));
    EXPECT_EQ(r.Header.Gain[5], clbr.Gain[index][5]);

    // One-sided descending and ascending ranges take the far end of the sensor's range.
    state.ChScale[5] = {1, 0, 0, 1000};
    // The code must cover the end farther from zero: 200 units / 100 = 2 V. With the negative sign
    // below, the end at 1000 decides, 1000 / 100 = 10 V.
    controls.Ch[5].Range = 200;
    EXPECT_EQ(Build().Header.RangeCode(5), GetRangeCode(index, 2));  // (0, 200) -> 2 V
    controls.Ch[5].RangeSign = TSeriesSign::ssNegative;
    EXPECT_EQ(Build().Header.RangeCode(5), GetRangeCode(index, 10));  // (-200, 1000) -> 10 V
    // Without a sensor a one-sided descending channel covers the knob's whole series.
    controls.Ch[5].Sensor = DefaultSensor();
    state.ChScale[5] = {1, 1, 1000, 0};
    // The last entry of the series counts instead of the chosen 200, and without a sensor it needs
    // no conversion to volts.
    controls.Ch[5].RangeSeriesLast = 300;
    EXPECT_EQ(Build().Header.RangeCode(5), GetRangeCode(index, 300));
}

TEST_F(Builder, RunAndModeButtonsFollowTheModeAndTheRun) {
    struct Case {
        TSignalMode mode;
        bool run, single;
        // The single-run button shows only in Osc, stays up in the other modes even if RunSingle
        // is set, and is disabled while Run is on. Run is disabled only during a single run in
        // Osc. The mode buttons lock while Frames or Recorder runs.
        bool singleVisible, singleDown, runEnabled, singleEnabled, locked;
        const char* runCaption;
        const char* singleCaption;
        // A record keeps the rate it started with.
        bool rateLocked = false;
    };
    const Case cases[] = {
        {TSignalMode::Osc, false, false, true, false, true, true, false, "Пуск", "Однокр."},
        {TSignalMode::Osc, false, true, true, true, false, true, false, "Пуск", "Стоп"},
        {TSignalMode::Osc, true, false, true, false, true, false, false, "Стоп", "Однокр."},
        {TSignalMode::Frames, true, false, false, false, true, false, true, "Стоп", "Однокр."},
        {TSignalMode::Recorder, false, true, false, false, true, true, false, "Пуск", "Однокр."},
        {TSignalMode::Recorder, true, false, false, false, true, false, true, "Стоп", "Однокр.",
         true},
    };
    for (const Case& c : cases) {
        state.ModeMet = c.mode;
        controls.Run = c.run;
        controls.RunSingle = c.single;
        const TControlPrmResult r = Build();
        SCOPED_TRACE(testing::Message() << int(c.mode) << c.run << c.single);
        EXPECT_EQ(r.RunSingleVisible, c.singleVisible);
        EXPECT_EQ(r.RunTimeVisible, !c.singleVisible);
        EXPECT_EQ(r.RunSingleDown, c.singleDown);
        EXPECT_EQ(r.RunEnabled, c.runEnabled);
        EXPECT_EQ(r.RunSingleEnabled, c.singleEnabled);
        EXPECT_EQ(r.ModeButtonsLocked, c.locked);
        EXPECT_EQ(r.RateLocked, c.rateLocked);
        EXPECT_EQ(r.RunLook.Caption, c.runCaption);
        EXPECT_EQ(r.RunSingleLook.Caption, c.singleCaption);
        EXPECT_EQ(r.Header.Recorder, c.mode == TSignalMode::Recorder);
        EXPECT_EQ(bar.VisibleControls.Bits(), c.mode == TSignalMode::Frames ? 511u : 7u);
        EXPECT_EQ(bar.EnableJmpTime(), c.mode == TSignalMode::Recorder);
    }
}

TEST_F(Builder, WhileFramesRunTheLengthWaitsForTheRestart) {
    On({0, 1});
    bar.InitViewLen(0.001);
    TControlPrmResult first = Build();
    state.RegRunning = true;
    state.TriggerWait = true;
    controls.Run = true;
    // The header built before the start plays the running one. The next Build compares with it,
    // and an unchanged header asks for no restart.
    state.AdcPrmRun.Header = first.Header;
    EXPECT_FALSE(Build().StartReRunTimer);  // nothing changed

    // A view length chosen now goes into the next record and into the store.
    bar.AxisLenNext = 0.002;
    const TControlPrmResult r = Build();
    EXPECT_EQ(r.Header.RecordLength, 2001);
    EXPECT_EQ(state.DeferredViewLen, 0.002);
    EXPECT_EQ(state.DeferredViewCount, 2);
    // NaN means that no length is pending. Build takes the value out of the bar, so one choice is
    // used once.
    EXPECT_TRUE(std::isnan(bar.AxisLenNext));
    EXPECT_TRUE(r.StartReRunTimer);
    reRunTimer = true;
    EXPECT_FALSE(Build().StartReRunTimer);  // already running

    // The frame recorded before the change is unpacked first; the view follows the
    // frame recorded after the next arming.
    EXPECT_TRUE(std::isnan(TakeDeferredView(state)));
    // An arming lets a pending length through once: the take before it gives NaN, the first one
    // after it 0.002, and the later ones NaN, even after another arming.
    DeferredViewArmed(state);
    EXPECT_EQ(TakeDeferredView(state), 0.002);
    EXPECT_TRUE(std::isnan(TakeDeferredView(state)));
    DeferredViewArmed(state);
    EXPECT_TRUE(std::isnan(TakeDeferredView(state)));

    // The running length and pre-trigger stay until the trigger or the bar's pre-trigger
    // changes; then the pre-trigger comes from the bar.
    state.AdcPrmRun.Header.PreTrigger = 77;
    bar.PreTrigger = 0.0003;
    // Writing the bar's field alone leaves the running 77 in place. Once the trigger changes
    // below, the bar counts: 0.0003 / 1e-6 = 300 samples, while the length stays that of the
    // running header.
    EXPECT_EQ(Build().Header.PreTrigger, 77u);
    TriggerOn(1, 0);
    TControlPrmResult t = Build();
    EXPECT_EQ(t.Header.PreTrigger, 300u);
    EXPECT_EQ(t.Header.RecordLength, state.AdcPrmRun.Header.RecordLength);
}

TEST_F(Builder, ANewSignalStartsItsViewFromTheDeferredLengthOrTheOptions) {
    struct Case {
        const char* name;
        double next, def;
        bool standard, round;
        double view;
    };
    // The rows go down in priority: a pending length wins over the options, then AxisLenStandard
    // takes AxisLenDef, then AxisLenRound rounds the present view, and with neither option the
    // view stays.
    const Case cases[] = {
        {"deferred", 0.003, 0.02, true, true, 0.003},
        {"standard table", kBarNaN, 0.02, true, true, 0.02},
        {"rounded", kBarNaN, 0.02, false, true, 0.0012},
        {"as it was", kBarNaN, 0.02, false, false, 0.001234},
    };
    senderNew = true;
    for (const Case& c : cases) {
        // Build changes the view length and takes the pending one, so each row has to set them
        // anew.
        bar.InitViewLen(0.001234);
        bar.AxisLenNext = c.next;
        bar.AxisLenDef = c.def;
        options.AxisLenStandard = c.standard;
        options.AxisLenRound = c.round;
        const TControlPrmResult r = Build();
        EXPECT_NEAR(bar.ViewLen, c.view, 1e-12) << c.name;
        EXPECT_EQ(r.Header.RecordLength, RecordLengthFor(bar.ViewLen, r.Step, 1000000)) << c.name;
        EXPECT_TRUE(r.RemapRuler);
    }
}

TEST(ControlPrm, SameAcqAndTrigCompareTheirOwnFields) {
    const TAdcPrm base{};
    struct Case {
        const char* name;
        void (*change)(TAdcPrm&);
        // Expected answers of SameAcqPrm and SameTrigPrm after the change; false means that the
        // function noticed it.
        bool acq, trig;
    };
    // Three groups: changes only SameAcqPrm notices, down to the recorder flag; those only
    // SameTrigPrm notices, from the length to the level; and gain, scan list and samples, which
    // neither reports. The tiny 1e-300 shows that the rate is compared exactly, without a
    // tolerance.
    const Case cases[] = {
        {"channel on", [](TAdcPrm& h) { h.ChannelOn[7] = 1; }, false, true},
        {"range", [](TAdcPrm& h) { h.RangeLo[8] = 3; }, false, true},
        {"differential", [](TAdcPrm& h) { h.DifCh8 = 1; }, false, true},
        {"amplifier", [](TAdcPrm& h) { h.PgaCh6 = 5; }, false, true},
        {"detectors", [](TAdcPrm& h) { h.SyncDetectors = 2; }, false, true},
        {"rate", [](TAdcPrm& h) { h.Rate = 1e-300; }, false, true},
        {"recorder", [](TAdcPrm& h) { h.Recorder = 1; }, false, true},
        {"length", [](TAdcPrm& h) { h.RecordLength = 1; }, true, false},
        {"pre-trigger", [](TAdcPrm& h) { h.PreTrigger = 1; }, true, false},
        {"trigger", [](TAdcPrm& h) { h.TriggerOn = 1; }, true, false},
        {"position", [](TAdcPrm& h) { h.TriggerPos = 1; }, true, false},
        {"edge", [](TAdcPrm& h) { h.TriggerFalling = 1; }, true, false},
        {"level", [](TAdcPrm& h) { h.TriggerLevel = 1; }, true, false},
        {"gain", [](TAdcPrm& h) { h.Gain[0] = 1; }, true, true},
        {"scan list", [](TAdcPrm& h) { h.ScanList[0] = 1; }, true, true},
        {"samples", [](TAdcPrm& h) { h.Samples = 1; }, true, true},
    };
    for (const Case& c : cases) {
        TAdcPrm changed = base;
        c.change(changed);
        EXPECT_EQ(SameAcqPrm(base, changed), c.acq) << c.name;
        EXPECT_EQ(SameTrigPrm(base, changed), c.trig) << c.name;
    }
}

TEST(ControlPrm, SyncTabDifButtonsAndViewRounding) {
    EXPECT_EQ(UpdateSyncChannelTab(false, false).TabCaption, "T");
    EXPECT_EQ(UpdateSyncChannelTab(true, true).TabCaption, "9'");
    EXPECT_EQ(UpdateSyncChannelTab(true, true).BoxNumber, "9");
    EXPECT_EQ(UpdateSyncChannelTab(false, true).TabCaption, "T'");
    // The amplifier values 0, 1, 3 and 5 take places 0 to 3, added to 4 and to 8 for the two
    // pictures: 5 gives 4 + 3 = 7 and 8 + 3 = 11.
    EXPECT_EQ(UpdateDifButton(0), (TDifButtonImages{4, 8}));
    EXPECT_EQ(UpdateDifButton(1), (TDifButtonImages{5, 9}));
    EXPECT_EQ(UpdateDifButton(3), (TDifButtonImages{6, 10}));
    EXPECT_EQ(UpdateDifButton(5), (TDifButtonImages{7, 11}));
    // Two significant digits are kept, whatever the size of the value.
    EXPECT_DOUBLE_EQ(RoundViewLength(0.001234), 0.0012);
    EXPECT_DOUBLE_EQ(RoundViewLength(0.0568), 0.057);
    EXPECT_DOUBLE_EQ(RoundViewLength(12.5), 12);  // halves to even
}

}  // namespace
}  // namespace vx
