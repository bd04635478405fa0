// The channel tabs' rules without a screen: sensor to knob and axis, the axis range of a
// range choice, the on/off rule, the amplifier and trigger-source steps, the texts.
#include <gtest/gtest.h>

#include <cmath>

#include "oscilloscope/panel/ChannelSetup.h"
#include "toolkit/GuiHelpers.h"

namespace vx {
namespace {

TSensorData Sensor(double minIn, double maxIn, const std::string& unit = "бар") {
    TSensorData s;
    s.ID = "0123456789ABCDEF0123456789ABCDEF";
    s.Name = "Датчик";
    s.MinIn = minIn;
    s.MaxIn = maxIn;
    s.Unit = unit;
    return s;
}

TEST(ChannelSetup, SensorGivesKnobAndAxis) {
    struct Case {
        const char* what;
        TSensorData sensor;
        TSeriesSign sign;
        TSeriesStep step;
        double d, c;
        // In order: one-sided, descending, then the two ends as the sensor gives them. An end very
        // close to zero counts as zero: the row with 0.0005 expects a two-sided -50..0.
        TChannelScale scale;
        // Where zero lies on the axis, as a share counted from the upper end: -5..20 gives 20 / 25
        // = 0.8, and -50..0 gives 0. A one-sided range does not contain zero and gets 0.5.
        double zero;
        std::string unit;
    };
    const Case cases[] = {
        {"no sensor",
         DefaultSensor(),
         TSeriesSign::ssReal,
         TSeriesStep::ssBase1p5,
         1000,
         0.1,
         {0, 0, -1000, 1000},
         0.5,
         "В"},
        {"0..10",
         Sensor(0, 10),
         TSeriesSign::ssNatural,
         TSeriesStep::ssAuto,
         10,
         0.01,
         {0, 0, 0, 10},
         1.0,
         "бар"},
        {"20..100 one-sided",
         Sensor(20, 100),
         TSeriesSign::ssNatural,
         TSeriesStep::ssAuto,
         100,
         20,
         {1, 0, 20, 100},
         0.5,
         "бар"},
        {"1..5000 one-sided, wide",
         Sensor(1, 5000),
         TSeriesSign::ssNatural,
         TSeriesStep::ssAuto,
         5000,
         1,
         {1, 0, 1, 5000},
         0.5,
         "бар"},
        {"-50..0",
         Sensor(-50, 0.0005),
         TSeriesSign::ssNegative,
         TSeriesStep::ssAuto,
         50,
         0.1,
         {0, 0, -50, 0},
         0.0,
         "бар"},
        {"-100..-20 negative one-sided",
         Sensor(-100, -20),
         TSeriesSign::ssNegative,
         TSeriesStep::ssAuto,
         100,
         20,
         {1, 0, -100, -20},
         0.5,
         "бар"},
        {"-5..20 two-sided",
         Sensor(-5, 20),
         TSeriesSign::ssReal,
         TSeriesStep::ssAuto,
         20,
         0.1,
         {0, 0, -5, 20},
         0.8,
         "бар"},
        {"descending 10..0",
         Sensor(10, 0),
         TSeriesSign::ssNatural,
         TSeriesStep::ssAuto,
         10,
         0.01,
         {0, 1, 10, 0},
         1.0,
         "бар"},
        {"-1000..1000 volts named",
         Sensor(-1000, 1000, "В"),
         TSeriesSign::ssReal,
         TSeriesStep::ssAuto,
         1000,
         1,
         {0, 0, -1000, 1000},
         0.5,
         "В"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TChannelSetup r = SetupChannelFromSensor(k.sensor);
        EXPECT_EQ(r.Knob.Sign, k.sign);
        EXPECT_DOUBLE_EQ(r.Knob.Up, k.d);
        EXPECT_DOUBLE_EQ(r.Knob.Down, k.c);
        EXPECT_EQ(r.Scale, k.scale);
        ASSERT_TRUE(r.ZeroPosition.has_value());
        EXPECT_NEAR(*r.ZeroPosition, k.zero, 1e-12);
        EXPECT_EQ(r.Knob.Unit, k.unit);
        EXPECT_EQ(r.Knob.HintMain, "Выберете входной диапазон канала %s" + k.unit);
        EXPECT_EQ(r.Knob.Step, k.step);
    }
}

TEST(ChannelSetup, DegenerateSensorsGetAUsableKnob) {
    // Decade falls back to 1 for input without a usable decade: zero, a negative value, NaN. 5000
    // gives 1 too, the same lower end that the sensor of -1000..1000 gets.
    EXPECT_EQ(Decade(0), 1);
    EXPECT_EQ(Decade(-5), 1);
    EXPECT_EQ(Decade(NAN), 1);
    EXPECT_EQ(Decade(5000), 1);
    EXPECT_DOUBLE_EQ(Decade(10), 0.01);
    // Both ends at zero: no Decade of 0, no zero position from 0 / 0.
    const TChannelSetup z = SetupChannelFromSensor(Sensor(0, 0));
    EXPECT_DOUBLE_EQ(z.Knob.Up, 1000);
    EXPECT_DOUBLE_EQ(z.Knob.Down, 0.1);
    EXPECT_FALSE(z.ZeroPosition.has_value());
    // Equal ends away from zero: a one-sided range of one value.
    const TChannelSetup e = SetupChannelFromSensor(Sensor(5, 5));
    EXPECT_EQ(e.Scale.OneSided, 1);
    EXPECT_DOUBLE_EQ(e.Knob.Up, 5);
    EXPECT_DOUBLE_EQ(e.Knob.Down, 5);
    // The fixed middle of a one-sided range; a share of the span would divide by 5 - 5 = 0. The
    // comparison also fails on an empty optional, so no separate check is needed.
    EXPECT_EQ(e.ZeroPosition, 0.5);
    // MinIn > MaxIn: descending, which turns the channel's inversion on.
    EXPECT_EQ(SetupChannelFromSensor(Sensor(100, -100)).Scale.Descending, 1);
}

// On a two-sided scale the axis is symmetrical around zero, its half width being half the scale's
// span * x / last entry: -1000..1000 with x = 10 gives 1000 * 10 / 1000 = 10, and 0..10 with x = 1
// gives 5 * 1 / 10 = 0.5. With no entries, or a last entry of 0, there is nothing to divide by and
// the axis is -x..x.
TEST(ChannelSetup, RangeChoiceGivesAxisRange) {
    // Ascending magnitudes without a sign. The ssNegative rows use the same list and expect the
    // span mirrored: 50 gives -50..-20 on the ascending scale and -100..-50 on the descending one.
    const std::vector<double> series{20, 50, 100};
    struct Case {
        const char* what;
        TChannelScale scale;
        TSeriesSign sign;
        std::vector<double> entries;
        double x;
        TAxisSpan want;
    };
    // In the one-sided rows an ascending scale runs from the first entry to x, a descending one
    // from x to the last entry. When x is that very entry the span would be empty, so it reaches
    // half way to the neighbour: (20 + 50) / 2 = 35, or (50 + 100) / 2 = 75. A single entry has no
    // neighbour, and the width is 1e-6.
    const Case cases[] = {
        {"two-sided, full",
         {0, 0, -1000, 1000},
         TSeriesSign::ssReal,
         {1, 10, 1000},
         1000,
         {-1000, 1000}},
        {"two-sided, part", {0, 0, -1000, 1000}, TSeriesSign::ssReal, {1, 10, 1000}, 10, {-10, 10}},
        {"two-sided from zero",
         {0, 0, 0, 10},
         TSeriesSign::ssNatural,
         {0.01, 1, 10},
         1,
         {-0.5, 0.5}},
        {"two-sided descending", {0, 1, 10, 0}, TSeriesSign::ssNatural, {0.01, 1, 10}, 10, {-5, 5}},
        {"two-sided, equal ends", {0, 0, 3, 3}, TSeriesSign::ssReal, {1, 3}, 3, {0, 1e-6}},
        {"one-sided ascending", {1, 0, 20, 100}, TSeriesSign::ssNatural, series, 50, {20, 50}},
        {"one-sided ascending, equal",
         {1, 0, 20, 100},
         TSeriesSign::ssNatural,
         series,
         20,
         {20, 35}},
        {"one-sided ascending, one entry",
         {1, 0, 20, 100},
         TSeriesSign::ssNatural,
         {20},
         20,
         {20, 20 + 1e-6}},
        {"one-sided descending", {1, 1, 100, 20}, TSeriesSign::ssNatural, series, 50, {50, 100}},
        {"one-sided descending, equal",
         {1, 1, 100, 20},
         TSeriesSign::ssNatural,
         series,
         100,
         {75, 100}},
        {"one-sided descending, one entry",
         {1, 1, 100, 20},
         TSeriesSign::ssNatural,
         {100},
         100,
         {100 - 1e-6, 100}},
        {"ssNegative ascending",
         {1, 0, -100, -20},
         TSeriesSign::ssNegative,
         series,
         50,
         {-50, -20}},
        {"ssNegative descending",
         {1, 1, -20, -100},
         TSeriesSign::ssNegative,
         series,
         50,
         {-100, -50}},
        {"knob without series", {1, 0, 20, 100}, TSeriesSign::ssNatural, {}, 7, {-7, 7}},
        {"two-sided, last entry 0", {0, 0, -1, 1}, TSeriesSign::ssReal, {0}, 2, {-2, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const TAxisSpan r = ChangeRangeCh(k.scale, k.sign, k.entries, k.x);
        // The tolerance must stay well below 1e-6, or the rows with the smallest span would accept
        // an empty one.
        EXPECT_NEAR(r.Min, k.want.Min, 1e-9);
        EXPECT_NEAR(r.Max, k.want.Max, 1e-9);
        // A descending scale does not swap the ends of the span; its direction is carried by the
        // channel's inversion.
        EXPECT_LT(r.Min, r.Max);
    }
}

// For kOriginOlder the axis is fixed when just one of the two flags is set, whichever it is, and
// not when both are.
TEST(ChannelSetup, SyncChannelOfOlderFiles) {
    EXPECT_FALSE(SyncChannelFixedAxis(kOriginOwn, false, false));
    EXPECT_TRUE(SyncChannelFixedAxis(kOriginOlder, false, true));
    EXPECT_TRUE(SyncChannelFixedAxis(kOriginOlder, true, false));
    EXPECT_FALSE(SyncChannelFixedAxis(kOriginOlder, true, true));
}

TEST(ChannelSetup, OnlyTheLastChannelOnCannotBeReleased) {
    using Down = std::array<bool, kAnalogChannels>;
    struct Case {
        Down down;
        // Index of the one button that may not be released. With -1 the check i != locked holds
        // for each channel, so all buttons must be free, also when none is down.
        int locked;  // -1: none
    };
    const Case cases[] = {
        {{true, false, false, false, false, false, false, false}, 0},
        {{false, false, false, false, false, false, false, true}, 7},
        {{true, true, false, false, false, false, false, false}, -1},
        {{false, false, false, false, false, false, false, false}, -1},
    };
    for (const Case& k : cases) {
        const auto allow = ChannelAllowAllUp(k.down);
        for (int i = 0; i < kAnalogChannels; ++i)
            EXPECT_EQ(allow[static_cast<std::size_t>(i)], i != k.locked) << k.locked << " " << i;
    }
    // A double click toggles a free button, and keeps the locked one down.
    EXPECT_FALSE(DblClickDown(true, true));
    EXPECT_TRUE(DblClickDown(false, true));
    EXPECT_TRUE(DblClickDown(true, false));
}

TEST(ChannelSetup, AmplifierAndTriggerSteps) {
    std::uint8_t pga = 0;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) seen.push_back(pga = NextPga(pga));
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 5, 0}));
    EXPECT_EQ(NextPga(2), 0) << "a stray value starts over";

    // The first argument is the channel index in use, the second the menu item, where 0 means off
    // and n means index n - 1. Item 3 is therefore channel index 2, already chosen, and nothing
    // changes.
    const TTriggerChoice same = ChooseTriggerSource(2, 3);
    EXPECT_FALSE(same.Changed);
    const TTriggerChoice offAgain = ChooseTriggerSource(kTriggerOff, 0);
    EXPECT_FALSE(offAgain.Changed);
    const TTriggerChoice fromOff = ChooseTriggerSource(kTriggerOff, 4);
    EXPECT_TRUE(fromOff.Changed);
    EXPECT_TRUE(fromOff.ButtonDown);
    EXPECT_EQ(fromOff.TriggerCh, 3);
    const TTriggerChoice toOff = ChooseTriggerSource(3, 0);
    EXPECT_TRUE(toOff.Changed);
    EXPECT_FALSE(toOff.ButtonDown);
    EXPECT_EQ(toOff.TriggerCh, kTriggerOff);

    // Channels 1 and 4 on; the synchronisation channel always.
    std::array<bool, kAllChannels> visible{true,  false, false, true, false,
                                           false, false, false, true};
    // Off stands before the first channel. A negative delta moves down the list and passes over
    // channels that are not visible: off, 0, 3, 8.
    EXPECT_EQ(WheelTriggerSource(kTriggerOff, -120, visible), 0);
    EXPECT_EQ(WheelTriggerSource(0, -120, visible), 3);
    EXPECT_EQ(WheelTriggerSource(3, -120, visible), 8);
    // The list does not wrap. The empty result means there is no step to take, unlike -1, which is
    // the step up to off.
    EXPECT_EQ(WheelTriggerSource(8, -120, visible), std::nullopt);
    EXPECT_EQ(WheelTriggerSource(8, 120, visible), 3);
    EXPECT_EQ(WheelTriggerSource(0, 120, visible), -1);
    EXPECT_EQ(WheelTriggerSource(kTriggerOff, 120, visible), std::nullopt);
    EXPECT_EQ(WheelTriggerSource(0, 0, visible), std::nullopt);
}

TEST(ChannelSetup, Texts) {
    // Channel indexes count from 0, the numbers in names and shortcuts from 1: index 2 is channel
    // 3, and index 1 answers to Ctrl+2. The reference channel has its own name and the digit 0.
    EXPECT_EQ(DefaultChannelCaption(2), "Аналоговый канал 3");
    EXPECT_EQ(DefaultChannelCaption(kChEtalon), "Эталон");
    EXPECT_EQ(TriggerItemHint("Аналоговый канал 1"),
              "Выберете \"Аналоговый канал 1\" в качестве источника синхронизации");
    // The word for channel goes before this caption because, unlike the default one above, the
    // caption does not contain it.
    EXPECT_EQ(TriggerItemHint("Давление"),
              "Выберете канал \"Давление\" в качестве источника синхронизации");
    EXPECT_EQ(ChannelTabHint(kChEtalon, "Мой канал"),
              "Выберете \"Мой канал\" в качестве активного (Ctrl+0). Вкл / выкл канал - двойной "
              "щелчок (Alt+0). Всплывающее меню оси - щелчок правой кнопкой");
    EXPECT_EQ(ChannelTabHint(1, "Ток"),
              "Выберете \"Ток\" в качестве активного канала (Ctrl+2). Вкл / выкл канал - двойной "
              "щелчок (Alt+2). Всплывающее меню оси - щелчок правой кнопкой");
    EXPECT_EQ(OnOffHint(0, true),
              "Показать / скрыть график канала (Alt+1). Скрыть все аналоговые каналы кроме "
              "текущего (Alt+A)");
    EXPECT_EQ(OnOffHint(7, false),
              "Включить / выключить канал (Alt+8). Выключить все аналоговые каналы кроме "
              "текущего (Alt+A)");
    EXPECT_EQ(ChannelTabCaption(kChSync, false), "T");
    EXPECT_EQ(ChannelTabCaption(kChSync, true), "9");
    EXPECT_EQ(ChannelTabCaption(kChEtalon, false), "E");
    EXPECT_EQ(CursorReadout("1,5 мс", false, "3", 2), "X = 1,5 мс");
    // Y and its axis number appear only with the flag set. The value is shortened to 12,35, with a
    // decimal comma.
    EXPECT_EQ(CursorReadout("1,5 мс", true, "3", 12.34567), "X = 1,5 мс; Y3 = 12,35");
}

TEST(ChannelSetup, TabColours) {
    const TColor page = clWhite;
    const TTabLook hidden = ChannelTabLook(false, true, clRed, page);
    EXPECT_EQ(hidden.Text, kHiddenTabText);
    const TTabLook active = ChannelTabLook(true, true, 0x000080, page);
    // A dark colour is used as it is; the text contrast and the gradient end are both derived from
    // it.
    EXPECT_EQ(active.Background, 0x000080u);
    EXPECT_EQ(active.Text, ContrastGrey(0x000080, 128, 255, 255));
    EXPECT_EQ(active.GradientEnd, ShiftColor(0x000080, 64));
    const TTabLook other = ChannelTabLook(true, false, 0x000080, page);
    EXPECT_EQ(other.Background, BlendColors(0x000080, page, 20));
    // A light colour is darkened by 25 per channel before the gradient.
    const TTabLook light = ChannelTabLook(true, true, 0xF0F0F0, page);
    // In each channel 0xF0 - 25 = 240 - 25 = 215 = 0xD7.
    EXPECT_EQ(light.Background, 0xD7D7D7u);
    EXPECT_EQ(light.Text, 0u) << "black on light";
}

}  // namespace
}  // namespace vx
