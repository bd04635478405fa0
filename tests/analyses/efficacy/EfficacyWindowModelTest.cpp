// The cylinder-efficacy window's plain models: the control panel's parameter block, the
// Calc button's look, the key table, section "Cyf", the data file's block 176, and the
// unit's broadcast with a fake window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "analyses/efficacy/CyfPanel.h"
#include "analyses/efficacy/CyfSettings.h"
#include "analyses/efficacy/CyfUnit.h"
#include "app/Broadcast.h"
#include "app/MainConfig.h"
#include "platform/IniFile.h"

namespace vx {
namespace {

// NaN plays the part of a value that was never set: a blank spark angle, a marker that is not
// placed, a missing end of a pair. It never equals itself, so results that may hold it are checked
// with std::isnan or as raw bytes, not with EXPECT_EQ on the double.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- The parameter block ----

TCyfPanelControls Controls(const std::string& order, double trigger = 1) {
    // Every channel is switched on here, so a phase channel drops out of the result only when a
    // test turns that channel off itself.
    TCyfPanelControls c;
    c.OrderText = order;
    c.CylinderTrigger = trigger;
    c.ChannelOn.fill(true);
    return c;
}

// TriggerPos is the zero-based place of the trigger cylinder in the firing order, not its number:
// cylinder 4 in 1-3-4-2 gives 2. It has to be worked out after the cylinder number is limited to
// the count, as the second half shows.
TEST(CyfPanelPrm, FiringOrderSetsCountAndTriggerPosition) {
    TCyfPanelPrm panel, run;
    TCyfPanelRead r = ReadCalcPrm(Controls("1-3-4-2", 4), panel, run, false);
    EXPECT_TRUE(r.OrderValid);
    EXPECT_EQ(panel.Cylinders, 4);
    EXPECT_EQ((std::array<int, 4>{panel.Order[0], panel.Order[1], panel.Order[2], panel.Order[3]}),
              (std::array<int, 4>{1, 3, 4, 2}));
    EXPECT_EQ(panel.TriggerCylinder, 4);
    EXPECT_EQ(panel.TriggerPos, 2);

    // The same control value 4 no longer fits a three-cylinder order. It is cut to 3, and cylinder
    // 3 stands second in 1-3-4, hence position 1.
    r = ReadCalcPrm(Controls("1-3-4", 4), panel, run, false);
    EXPECT_EQ(panel.Cylinders, 3);
    EXPECT_EQ(r.TriggerMax, 3);
    EXPECT_EQ(panel.TriggerCylinder, 3) << "the edit's maximum follows the count";
    EXPECT_EQ(panel.TriggerPos, 1);
}

// The bad texts are a repeated cylinder, a 13, an empty text and an empty item between two dashes.
// The first read stores a six-cylinder order in the same panel, so a count of 6 and a 5 in second
// place afterwards prove that the failed read wrote nothing. Had "1-3-3-2" been stored, they would
// be 4 and 3.
TEST(CyfPanelPrm, InvalidOrderKeepsThePreviousOneAndIsMarked) {
    for (const char* bad : {"1-3-3-2", "1-13", "", "1--2"}) {
        TCyfPanelPrm panel, run;
        ReadCalcPrm(Controls("1-5-3-6-2-4"), panel, run, false);
        const TCyfPanelRead r = ReadCalcPrm(Controls(bad), panel, run, false);
        EXPECT_FALSE(r.OrderValid) << bad;
        EXPECT_EQ(panel.Cylinders, 6) << bad;
        EXPECT_EQ(panel.Order[1], 5) << bad;
    }
}

TEST(CyfPanelPrm, ValuesAreClampedAndBlankSpeedsTakeTheirDefaults) {
    // The stored angle is a whole number from -50 to 99. Values beyond an end stop at that end,
    // 12.6 rounds to 13 rather than being cut to 12, and NaN becomes 0.
    const struct {
        double Angle;
        int Stored;
    } angles[] = {{120, 99}, {-80, -50}, {12.6, 13}, {kNaN, 0}};
    for (const auto& a : angles) {
        TCyfPanelControls c = Controls("1-3-4-2");
        c.SparkAngle = a.Angle;
        TCyfPanelPrm panel, run;
        ReadCalcPrm(c, panel, run, false);
        EXPECT_EQ(panel.SparkAngle, a.Stored) << a.Angle;
    }
    TCyfPanelControls c = Controls("1-3-4-2");
    // Each speed is given as its value, then the edit's lower and upper limit. With no value the
    // reader supplies its own defaults, 300, 800 and 1400, none of which is a limit of its edit.
    c.CrankRpm = {std::nullopt, 50, 1000};
    c.IdleRpm = {std::nullopt, 300, 2000};
    c.WorkRpm = {std::nullopt, 500, 9000};
    // Six times "60-2" joined by five plus signs is 29 characters; the parameter block keeps the
    // first 26.
    c.Pattern = "60-2+60-2+60-2+60-2+60-2+60-2";
    TCyfPanelPrm panel, run;
    ReadCalcPrm(c, panel, run, false);
    EXPECT_EQ(panel.CrankRpm, 300);
    EXPECT_EQ(panel.IdleRpm, 800);
    EXPECT_EQ(panel.WorkRpm, 1400);
    EXPECT_EQ(panel.Pattern.size(), 26u);
    c.IdleRpm.Value = 5000;  // beyond the edit's own range
    // A fraction within the limits is rounded to the nearest whole speed, so 2499.6 becomes 2500.
    c.WorkRpm.Value = 2499.6;
    ReadCalcPrm(c, panel, run, false);
    EXPECT_EQ(panel.IdleRpm, 2000);
    EXPECT_EQ(panel.WorkRpm, 2500);
}

// The channels are collected in the order of the combo boxes, not sorted, and a channel chosen
// twice counts once. Items 5, 2, 0, 5, 1, 0 give channels 4, 1, 0 with a count of 3. Unused places
// also hold 0, which is a valid channel, so only PhaseCount tells where the list ends.
TEST(CyfPanelPrm, PhaseChannelsAreSwitchedOnAndDistinct) {
    const struct {
        const char* Name;
        std::array<int, 6> Items;  // 0 "Нет", i channel i - 1
        int Off;                   // a switched-off channel (-1 none)
        int Count;
        std::array<int, 6> Channels;
    } cases[] = {
        {"six none", {0, 0, 0, 0, 0, 0}, -1, 0, {}},
        {"one twice", {3, 0, 3, 0, 0, 0}, -1, 1, {2}},
        {"combo order", {5, 2, 0, 5, 1, 0}, -1, 3, {4, 1, 0}},
        {"switched off", {5, 2, 0, 0, 0, 0}, 4, 1, {1}},
    };
    for (const auto& t : cases) {
        TCyfPanelControls c = Controls("1-3-4-2");
        c.PhaseItems = t.Items;
        // Off is a zero-based channel while the items are one higher: switching off channel 4
        // removes item 5 and leaves item 2, which is channel 1.
        if (t.Off >= 0) c.ChannelOn[static_cast<std::size_t>(t.Off)] = false;
        TCyfPanelPrm panel, run;
        ReadCalcPrm(c, panel, run, false);
        EXPECT_EQ(panel.PhaseCount, t.Count) << t.Name;
        EXPECT_EQ(panel.PhaseChannels, t.Channels) << t.Name;
        // The flags are a second form of the same choice. Their sum must match the count, or the
        // list and the flags have gone apart, for instance over a channel chosen twice.
        int flags = 0;
        for (auto f : panel.PhaseFlags) flags += f;
        EXPECT_EQ(flags, t.Count) << t.Name;
    }
}

// The last argument says whether a result is present. While it is, only the panel's block takes
// the new order and the views' copy stays at 4 cylinders, so a drawn result is not read with
// parameters it was not calculated with. The next read without a result brings the copy up to 6.
TEST(CyfPanelPrm, ViewsCopyFollowsOnlyWithoutAResult) {
    TCyfPanelPrm panel, run;
    ReadCalcPrm(Controls("1-3-4-2"), panel, run, false);
    EXPECT_EQ(run.Cylinders, 4);
    ReadCalcPrm(Controls("1-5-3-6-2-4"), panel, run, true);
    EXPECT_EQ(panel.Cylinders, 6);
    EXPECT_EQ(run.Cylinders, 4) << "a present result keeps its parameters";
    ReadCalcPrm(Controls("1-5-3-6-2-4"), panel, run, false);
    EXPECT_EQ(run.Cylinders, 6);
}

// Two flags give three looks. With the first one set, the second does not turn the button into a
// toggle; with it clear, the second flag switches between the green start and the red, toggling
// stop.
TEST(CyfCalcButton, LookByMode) {
    EXPECT_STREQ(CyfCalcLook(true, false).Caption, "Анализ");
    EXPECT_FALSE(CyfCalcLook(true, true).Toggle);
    EXPECT_EQ(CyfCalcLook(true, false).FontColor, RGB(80, 80, 144));
    EXPECT_STREQ(CyfCalcLook(false, false).Caption, "Пуск");
    EXPECT_EQ(CyfCalcLook(false, false).FontColor, clGreen);
    EXPECT_STREQ(CyfCalcLook(false, true).Caption, "Стоп");
    EXPECT_EQ(CyfCalcLook(false, true).FontColor, clRed);
    EXPECT_TRUE(CyfCalcLook(false, true).Toggle);
}

// ---- Keys ----

TEST(CyfKeys, TableByKeyShiftAndFocus) {
    TCyfPanelPrm run;  // 1-3-4-2
    // Entry is a zero-based index, with -1 for none. For Ctrl and a digit it is the cylinder's
    // place in the firing order, so Ctrl+3 gives 1 and Ctrl+2 gives 3 in 1-3-4-2. Ctrl+5 keeps the
    // kind CylinderToTop with -1, so whoever handles the action must check Entry before using it
    // as an index.
    const struct {
        const char* Name;
        int Key;
        TShiftState Shift;
        bool InEdit;
        TCyfKey Kind;
        int Entry;
    } cases[] = {
        {"Ctrl+3 tops position 1", '3', ssCtrl, false, TCyfKey::CylinderToTop, 1},
        {"Ctrl+2 tops position 3", '2', ssCtrl, false, TCyfKey::CylinderToTop, 3},
        {"Ctrl+5 on four cylinders", '5', ssCtrl, false, TCyfKey::CylinderToTop, -1},
        {"Alt+8 channel 8", '8', ssAlt, false, TCyfKey::ChannelGraph, 7},
        {"Shift+Ctrl+3 layout", '3', ssShift | ssCtrl, false, TCyfKey::AxisAlign, 2},
        {"Shift+Ctrl+4 nothing", '4', ssShift | ssCtrl, false, TCyfKey::None, -1},
        {"2 column", '2', 0, false, TCyfKey::PhColumn, 1},
        {"3 nothing", '3', 0, false, TCyfKey::None, -1},
        {"Ctrl+F rpm to top", 'F', ssCtrl, false, TCyfKey::RpmToTop, -1},
        {"Shift+F rpm graph", 'F', ssShift, false, TCyfKey::MenuRpm, -1},
        {"Ctrl+I spark to top", 'I', ssCtrl, false, TCyfKey::SaToTop, -1},
        {"F8", VK_F1 + 7, 0, false, TCyfKey::ControlPanel, -1},
        {"Ctrl+F8", VK_F1 + 7, ssCtrl, false, TCyfKey::MarkerPosBox, -1},
        {"Shift+F8", VK_F1 + 7, ssShift, false, TCyfKey::ControlView, -1},
        {"Ctrl+F9", VK_F1 + 8, ssCtrl, false, TCyfKey::Calc, -1},
        {"F11", VK_F1 + 10, 0, false, TCyfKey::Stop, -1},
        {"F2", VK_F1 + 1, 0, false, TCyfKey::ClearResult, -1},
        {"letter in an edit", 'A', 0, true, TCyfKey::None, -1},
        {"digit in an edit", '3', ssCtrl, true, TCyfKey::None, -1},
        // The function keys act from an edit too; the typing keys below them stay there.
        {"F9 in an edit", VK_F1 + 8, 0, true, TCyfKey::Calc, -1},
        {"F2 in an edit", VK_F1 + 1, 0, true, TCyfKey::ClearResult, -1},
        {"Shift+F8 in an edit", VK_F1 + 7, ssShift, true, TCyfKey::ControlView, -1},
        {"F11 in an edit", VK_F1 + 10, 0, true, TCyfKey::Stop, -1},
        {"the pad's / in an edit", VK_DIVIDE, 0, true, TCyfKey::None, -1},
        {"space in an edit", ' ', 0, true, TCyfKey::None, -1},
        {"F12 in an edit", VK_F1 + 11, 0, true, TCyfKey::Splitter, -1},
        {"Q nothing", 'Q', 0, false, TCyfKey::None, -1},
        // A letter with Ctrl or Alt is the main menu's.
        {"Ctrl+S the main menu's", 'S', ssCtrl, false, TCyfKey::None, -1},
        {"Alt+S the main menu's", 'S', ssAlt, false, TCyfKey::None, -1},
        {"Ctrl+R the main menu's", 'R', ssCtrl, false, TCyfKey::None, -1},
        {"Shift+Ctrl+A the main menu's", 'A', ssShift | ssCtrl, false, TCyfKey::None, -1},
        {"Alt+F the main menu's", 'F', ssAlt, false, TCyfKey::None, -1},
        {"Shift+A auto scale", 'A', ssShift, false, TCyfKey::Button, -1},
    };
    for (const auto& c : cases) {
        const TCyfKeyAction a = CyfKeyAction(c.Key, c.Shift, c.InEdit, run);
        EXPECT_EQ(a.Kind, c.Kind) << c.Name;
        EXPECT_EQ(a.Entry, c.Entry) << c.Name;
    }
    // The table above compares only Kind and Entry, and for a button key the target is carried by
    // name instead. Plain and shifted letters both reach a button; with Ctrl or Alt these letters
    // are left to the main menu.
    EXPECT_STREQ(CyfKeyAction('A', 0, false, run).Button, "btAutoScale");
    EXPECT_STREQ(CyfKeyAction('C', ssShift, false, run).Button, "btCsPanel");
}

// ---- Section "Cyf" ----

std::string Golden(const std::string& name) {
    // Binary mode keeps the line ends as they are in the file, since the text is compared byte for
    // byte. A file that can't be opened gives an empty string and no error, so a caller that needs
    // a clear message has to check for that.
    std::ifstream in(std::string(VX_TEST_DATA_DIR) + "/analyses/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Pins the whole text that default settings produce, so a renamed key, a new default or a changed
// order of keys fails here. The checks after the comparison name a few facts that would be hard to
// spot in a long text difference.
TEST(CyfSettingsIni, DesignedSectionIsTheGoldenText) {
    IniFile ini("");
    WriteCyfSettings(ini, TCyfWindowSettings{});
    const std::string golden = Golden("CyfDesigned.ini");
    const std::string text = ini.SaveToText();
    // The produced text is written out before any assertion can end the test, so it is there to
    // compare with the expected file even when that file is missing.
    if (text != golden) {
        std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
        std::ofstream(std::string(VX_TEST_OUTPUT_DIR) + "/CyfDesigned.ini", std::ios::binary)
            << text;
    }
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(text, golden);
    EXPECT_EQ(ini.ReadString("Window", "3", ""), "Эффективность работы цилиндров");
    EXPECT_EQ(ini.ReadInteger("Cyf", "CsVer", 0), 1);
    EXPECT_TRUE(ini.ReadSection("Cyf").size() > 400u);
    // The CylinderVisible keys are an older form that is still read when "CsVer" is absent. They
    // must not be written any more.
    for (const std::string& k : ini.ReadSection("Cyf"))
        EXPECT_FALSE(k.starts_with("CylinderVisible")) << k;
}

// Sets fields in every group of the settings, at scattered indexes, so that a dropped key or a
// shifted index shows up in the round trip. A field is covered only if its value here differs from
// the default, so a new setting needs a line here too.
TCyfWindowSettings Changed() {
    TCyfWindowSettings s;
    s.Options.LockDraw = true;
    s.Options.CpsDigitalPeriod = false;
    s.Options.CmpAvrWidth = 7;
    s.Options.CmpAvrColor = 0x102030;
    s.Options.CmpAvrTrans = 40;
    s.SaveResultDir = "/reports/";
    s.Buttons.SeriesPoint = true;
    s.Buttons.CsPanel = false;
    s.Buttons.ResultPanel = true;
    s.Buttons.Debug = true;
    s.AxisAlign = 2;
    s.BarIdle = 1;
    s.BarWork = 0;
    s.Scroll.GridInc = 2.5;
    s.Scroll.MGridInc = 4;
    s.MarkerPosBoxVisible = true;
    s.MarkerPosBox.Left = 0.25;
    s.MarkerPosBox.Top = 0.5;
    s.Axes[3].StartPosition = 10;
    s.Axes[3].Shift = 0.75;
    s.Axes[13].SeriesWidth = 3;
    s.Axes[15].SignalOptions = 5;
    s.Axes[15].SignalLevel = 2;
    s.Axes[15].SignalBox.Left = 0.1;
    s.Axes[15].SignalBox.Top = 0.2;
    s.Axes[21].MarkerOptions = 2;
    s.Checked[4] = false;
    s.Checked[16] = false;
    s.PanelShown[12] = true;
    s.Colors[17] = 0x00FF00;
    s.SpMainPercent = 55;
    s.SpMainClosed = true;
    s.ResultHeight = 200;
    s.SaLoadLabel = true;
    s.SaLoads[3] = false;
    s.GearAxes[2].Color = 0x0000FF;
    s.GearAxes[5].MarkerBox.Width = 90;
    s.GrCps[6] = false;
    s.SpGearClosedToMax = true;
    s.ControlClosed = true;
    // The braces fill the fields by position, so reordering the struct changes their meaning. The
    // first-load test relies on the 3 for ChCps and on the 4 at ChPhase[2].
    s.Controls = {1, "1-5-3-6-2-4", -7.5, 3, 0, {2, 0, 4, 0, 0, 1}, 5};
    s.ControlView = true;
    return s;
}

// The last argument of ReadCyfSettings marks a later load, which takes the options and the car's
// values as well. The groups are compared one by one before the whole record so that a failure
// names the part that differs; the final comparison covers the rest.
TEST(CyfSettingsIni, RoundTripKeepsEveryKeyOnALaterLoad) {
    const TCyfWindowSettings s = Changed();
    IniFile ini("");
    WriteCyfSettings(ini, s);
    TCyfWindowSettings back;
    ReadCyfSettings(ini, back, true);
    EXPECT_TRUE(back.Buttons.ResultPanel != s.Buttons.ResultPanel) << "written, not read";
    // ResultPanel is the one value known not to come back. It is copied over so that the
    // comparisons below can still demand full equality.
    back.Buttons.ResultPanel = s.Buttons.ResultPanel;
    EXPECT_EQ(back.Options, s.Options);
    EXPECT_EQ(back.Buttons, s.Buttons);
    EXPECT_EQ(back.Scroll, s.Scroll);
    EXPECT_EQ(back.MarkerPosBox, s.MarkerPosBox);
    EXPECT_EQ(back.Axes, s.Axes);
    EXPECT_EQ(back.GearAxes, s.GearAxes);
    EXPECT_EQ(back.Controls, s.Controls);
    EXPECT_EQ(back, s);
}

// On a first load the engine, order, spark angle and trigger cylinder stay at their defaults
// although the section holds other values, and so do the options. Channel choices and ControlView
// are taken, which shows that the section was read and not just skipped.
TEST(CyfSettingsIni, FirstLoadKeepsTheCarValuesAndTheOptions) {
    IniFile ini("");
    WriteCyfSettings(ini, Changed());
    TCyfWindowSettings back;
    ReadCyfSettings(ini, back, false);
    const TCyfWindowSettings designed;
    EXPECT_EQ(back.Options, designed.Options);
    EXPECT_EQ(back.Controls.Engine, 0);
    EXPECT_EQ(back.Controls.Order, "1-3-4-2");
    EXPECT_EQ(back.Controls.SparkAngle, 0);
    EXPECT_EQ(back.Controls.CylinderTrigger, 1);
    EXPECT_EQ(back.Controls.ChCps, 3) << "the channels are read on every load";
    EXPECT_EQ(back.Controls.ChPhase[2], 4);
    EXPECT_TRUE(back.ControlView);
}

// Without "CsVer" the older panel keys are numbered one lower than the array: "pnClSr12" lands in
// entry 13. From entry 12 on, the key decides both the panel and its check mark, and entries
// without a key are cleared, which is why the true put into entry 15 beforehand must be gone.
TEST(CyfSettingsIni, WithoutVersionTheOlderLegendKeysAreUsed) {
    IniFile ini("");
    ini.WriteBool("Cyf", "CylinderVisible2", false);
    ini.WriteBool("Cyf", "cbClSr3", false);  // not read without "CsVer"
    ini.WriteBool("Cyf", "pnClSr12", true);
    TCyfWindowSettings s;
    s.PanelShown[15] = true;
    ReadCyfSettings(ini, s, true);
    EXPECT_FALSE(s.Checked[2]);
    EXPECT_TRUE(s.Checked[3]);
    for (int i = 12; i < 22; ++i) {
        EXPECT_EQ(s.PanelShown[static_cast<std::size_t>(i)], i == 13) << i;
        EXPECT_EQ(s.Checked[static_cast<std::size_t>(i)], i == 13) << i;
    }
}

// The average's width is held between 2 and 20 and its transparency is cut from 150 to 100. Limits
// are applied while reading, so a hand-edited file can't bring in a value beyond them.
TEST(CyfSettingsIni, OptionClampsAndBoxPlaces) {
    const struct {
        const char* Width;
        int Read;
    } widths[] = {{"1", 2}, {"50", 20}, {"9", 9}};
    for (const auto& w : widths) {
        IniFile ini("");
        ini.WriteString("Cyf", "CmpAvrWidth", w.Width);
        ini.WriteString("Cyf", "CmpAvrTrans", "150");
        TCyfUnitOptions o;
        ReadCyfOptions(ini, o);
        EXPECT_EQ(o.CmpAvrWidth, w.Read) << w.Width;
        EXPECT_EQ(o.CmpAvrTrans, 100);
    }
    IniFile ini("");
    ini.WriteFloat("Cyf", "MarkerPosBox.Left", -1);
    ini.WriteFloat("Cyf", "MarkerPosBox.Top", -1);
    ini.WriteFloat("Cyf", "actxC1.MarkerBox.Left", 3.5);  // outside the chart: not taken
    // The top alone is valid, but one coordinate outside the chart is enough to leave the box
    // without a place.
    ini.WriteFloat("Cyf", "actxC1.MarkerBox.Top", 0.5);
    TCyfWindowSettings s;
    // Starting from a placed box shows that a stored -1 is really taken over and removes the
    // place, rather than being ignored as out of range.
    s.MarkerPosBox.Left = 0.3;
    s.MarkerPosBox.Top = 0.3;
    ReadCyfSettings(ini, s, false);
    EXPECT_FALSE(s.MarkerPosBox.Placed());
    EXPECT_FALSE(s.Axes[0].MarkerBox.Placed());
}

// ---- Block 176 ----

void PutF64(std::vector<std::uint8_t>& b, std::size_t at, double v) {
    std::memcpy(b.data() + at, &v, 8);  // the test machine is little-endian, as the file
}

// The order is longer than the block's text field on purpose, to test the cut, and the unset
// second marker is NaN. Buttons that must be off are set to false by name, so the expected bytes
// don't hang on their defaults.
TCyfBlockState SampleBlock() {
    TCyfBlockState s;
    s.Buttons = {};
    s.Buttons.SeriesZeroLine = true;
    s.Buttons.CsPanel = true;
    s.Buttons.AutoScale = false;
    s.Buttons.BarValue = false;
    s.Buttons.AxisLabel = true;
    s.Buttons.CalcSelect = true;
    s.Buttons.MarkerCycle = true;
    s.Checked = {true, false, true, true, false, false, false, false, false, false, false, true};
    s.Controls.Order = "1-5-4-2-6-3-7-8-1-5-4-2-6-3-7";  // 29 characters
    s.Controls.SparkAngle = -12.5;
    s.Controls.ChCps = 3;
    s.Controls.ChTrigger = 0;
    s.Controls.CylinderTrigger = 4;
    s.SelectionStart = 0.25;
    s.SelectionEnd = 1.5;
    s.Marker1 = 0.5;
    s.Marker2 = kNaN;
    return s;
}

// Builds the block by hand from fixed offsets, so a change of layout fails here even if encoder
// and decoder still agree with each other. Bytes 0 to 7 are button flags and 8 to 19 the twelve
// check marks. The text takes a length byte at 20 and 26 characters from 21, so the angle starts
// at 47, unaligned. The four times at the end lie 8 bytes apart from 61.
TEST(CyfBlock, GoldenBytesAndBackToFields) {
    const std::vector<std::uint8_t> b = EncodeCyfBlock(SampleBlock());
    std::vector<std::uint8_t> golden(kCyfBlockSize, 0);
    const std::uint8_t head[] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    std::memcpy(golden.data(), head, sizeof head);
    golden[20] = 26;
    std::memcpy(golden.data() + 21, "1-5-4-2-6-3-7-8-1-5-4-2-6-", 26);
    PutF64(golden, 47, -12.5);
    golden[56] = 3;
    golden[58] = 4;
    golden[59] = 1;
    golden[60] = 1;
    PutF64(golden, 61, 0.25);
    PutF64(golden, 69, 1.5);
    PutF64(golden, 77, 0.5);
    PutF64(golden, 85, kNaN);
    // Comparing bytes works for the NaN marker too, as long as its bit pattern is the same;
    // comparing doubles would fail.
    EXPECT_EQ(b, golden);

    const auto f = DecodeCyfBlock(std::span(b).first(kCyfBlockHandOver));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->Buttons.SeriesZeroLine && f->Buttons.CsPanel && f->Buttons.AxisLabel);
    EXPECT_FALSE(f->Buttons.SeriesBold || f->Buttons.BarValue || f->Buttons.AutoScale);
    EXPECT_TRUE(f->Buttons.CalcSelect && f->Buttons.MarkerCycle);
    EXPECT_EQ(f->Checked, SampleBlock().Checked);
    EXPECT_EQ(f->Order, "1-5-4-2-6-3-7-8-1-5-4-2-6-");
    EXPECT_EQ(f->SparkAngle, -12.5);
    EXPECT_EQ(f->ChCps, 3);
    EXPECT_EQ(f->CylinderTrigger, 4);
    EXPECT_EQ(f->SelectionEnd, 1.5);
    EXPECT_TRUE(std::isnan(f->Marker2));
    // The last field ends before byte 93, yet 96 bytes are refused: the decoder asks for the full
    // hand-over length, not just for the bytes it uses.
    EXPECT_FALSE(DecodeCyfBlock(std::span(b).first(96)));
}

// The decoder treats bad bytes field by field. A text length of 200 is cut to the 26 characters
// present, while a bad number comes back as no value, so the caller can keep its own and still use
// the rest of the block.
TEST(CyfBlock, OutsideInputIsCutOrLeftAlone) {
    std::vector<std::uint8_t> b = EncodeCyfBlock(SampleBlock());
    b[20] = 200;  // a length beyond the 26-byte field
    b[58] = 13;
    PutF64(b, 47, kNaN);
    auto f = DecodeCyfBlock(std::span(b).first(kCyfBlockHandOver));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Order.size(), 26u);
    EXPECT_FALSE(f->CylinderTrigger);
    EXPECT_FALSE(f->SparkAngle);
    // 0 and 13 lie on either side of the accepted cylinder numbers, and infinity is refused just
    // like NaN.
    b[58] = 0;
    PutF64(b, 47, std::numeric_limits<double>::infinity());
    f = DecodeCyfBlock(std::span(b).first(kCyfBlockHandOver));
    EXPECT_FALSE(f->CylinderTrigger);
    EXPECT_FALSE(f->SparkAngle);
}

// Both ends have to lie in the range. NaN fails as well, so an unset marker or selection never
// passes as a pair.
TEST(CyfBlock, PairWithinRange) {
    EXPECT_TRUE(CyfPairWithin(0.25, 1.5, 0, 2));
    EXPECT_FALSE(CyfPairWithin(kNaN, 1.5, 0, 2));
    EXPECT_FALSE(CyfPairWithin(0.25, 2.5, 0, 2));
    EXPECT_FALSE(CyfPairWithin(-0.1, 1, 0, 2));
}

// ---- The unit ----

struct UnitFixture {
    TMainConfig config;
    // The folder does not exist, so no settings file on the test machine can influence the result.
    // The ini has to be opened here because ini() dereferences it without a check.
    UnitFixture() {
        config.ProgramFolder = "/nonexistent-vx-folder/";
        config.OpenMainIni();
    }
    IniFile& ini() { return *config.MainIni(); }
};

// Counts what the unit asks of its window.
struct FakeWindow final : TCyfWindowPort {
    // Holds the calls in the order they came, so a test can look for one name or compare the whole
    // sequence.
    std::vector<std::string> Calls;
    bool Live = false;
    void ShowSettings() override { Calls.push_back("show"); }
    void CollectSettings() override { Calls.push_back("collect"); }
    void ApplyFileBlock() override { Calls.push_back("apply"); }
    void ApplyCar() override { Calls.push_back("car"); }
    void SetEnabled(bool e) override { Calls.push_back(e ? "enable" : "disable"); }
    void UpdateLanguageTexts() override { Calls.push_back("texts"); }
    void UpdateCalcButton() override { Calls.push_back("calc"); }
    void StopLive() override { Calls.push_back("stop"); }
    bool LiveRunning() const override { return Live; }
    void SignalGrown() override { Calls.push_back("grown"); }
    void ClearCharts() override { Calls.push_back("clear"); }
    void ApplyCarBar() override { Calls.push_back("carbar"); }
    // The code minus 15 picks the name: 17 gives index 2, "colour". Any other code is recorded as
    // "channels?", so a wrongly routed one fails by name instead of reading past the table.
    void ChannelsChanged(std::uint8_t code) override {
        static const char* const kNames[] = {"caption", "switched", "colour", "sensor",
                                             "inversion"};
        Calls.push_back(code >= 15 && code <= 19 ? kNames[code - 15] : "channels?");
    }
};

TEST(CyfUnit, CalcButtonChangesOnlyWhenTheModeChanges) {
    UnitFixture f;
    TCyfUnit unit(f.config);
    bool ready = false;
    // The flag is captured by reference, so each step changes the oscilloscope's answer without
    // setting the callback again.
    unit.OfflineReadyNow = [&ready] { return ready; };
    FakeWindow w;
    unit.AttachWindow(&w);
    // The unit remembers the mode and asks again only on some codes. Code 3 finds it ready and
    // redraws, code 2 finds no change, code 1 finds it gone and redraws. Code 5 does not ask, so
    // the mode stays false although the answer is already true, and the following 0 catches up
    // with one redraw.
    const struct {
        std::uint8_t Code;
        bool Ready;    // what the oscilloscope shows
        bool Refresh;  // the button is redrawn
        bool Mode;     // the unit's mode after the code
    } steps[] = {{0, false, false, false}, {3, true, true, true},   {2, true, false, true},
                 {1, false, true, false},  {5, true, false, false}, {0, true, true, true}};
    for (const auto& s : steps) {
        ready = s.Ready;
        w.Calls.clear();
        unit.Notify(s.Code);
        EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "calc"), s.Refresh ? 1 : 0)
            << int(s.Code) << " " << s.Ready;
        EXPECT_EQ(unit.OfflineReady(), s.Mode) << int(s.Code) << " " << s.Ready;
    }
}

TEST(CyfUnit, CodesReachTheWindow) {
    UnitFixture f;
    TCyfUnit unit(f.config);
    FakeWindow w;
    unit.AttachWindow(&w);
    const struct {
        std::uint8_t Code;
        const char* Call;
    } cases[] = {{2, "grown"},     {4, "clear"},   {14, "carbar"},  {15, "caption"},
                 {16, "switched"}, {17, "colour"}, {18, "sensor"},  {19, "inversion"},
                 {8, "car"},       {12, "texts"},  {11, "disable"}, {10, "enable"}};
    // Only the presence of the expected call is checked, so a code may cause further calls without
    // failing here.
    for (const auto& c : cases) {
        w.Calls.clear();
        unit.Notify(c.Code);
        EXPECT_NE(std::find(w.Calls.begin(), w.Calls.end(), c.Call), w.Calls.end()) << int(c.Code);
    }
    w.Calls.clear();
    unit.Notify(ncode::RegStopped);
    EXPECT_TRUE(w.Calls.empty()) << "code 1 without the online analysis";
    // The stop code reaches the window only while it reports a running online analysis. The same
    // code gave no call just above, with Live still false.
    w.Live = true;
    unit.Notify(ncode::RegStopped);
    EXPECT_EQ(w.Calls, std::vector<std::string>{"stop"});
    w.Calls.clear();
    for (std::uint8_t code : {13, 20, 21, 22}) unit.Notify(code);
    EXPECT_TRUE(w.Calls.empty());
}

// Without a window the unit still keeps its options in step with the ini. BarIdle is stored as 2
// but stays at 5, while the width of 1 is read and raised to its lower limit of 2.
TEST(CyfUnit, WithoutWindowCodesTouchOnlyTheOptionsAndKeepTheCar) {
    UnitFixture f;
    TCyfUnit unit(f.config);
    f.ini().WriteBool("Cyf", "RestoreOpt", false);
    f.ini().WriteBool("Cyf", "CpsDigitalPeriod", false);
    f.ini().WriteInteger("Cyf", "CmpAvrWidth", 1);
    f.ini().WriteInteger("Cyf", "BarIdle", 2);
    unit.Notify(ncode::LoadSettings);
    EXPECT_FALSE(unit.RestoreOpt);
    EXPECT_FALSE(unit.CpsDigitalPeriod);
    EXPECT_EQ(unit.Settings.Options.CmpAvrWidth, 2);
    EXPECT_EQ(unit.Settings.BarIdle, 5) << "code 6 without the window reads the options only";

    // Clearing first makes the count mean only what this save wrote: 14 option keys, against the
    // more than 400 of a full section.
    f.ini().Clear();
    unit.Notify(ncode::SaveSettings);
    EXPECT_EQ(f.ini().ReadSection("Cyf").size(), 14u);

    unit.FileOptionsPending = true;
    unit.Notify(ncode::SignalChanged);
    EXPECT_FALSE(unit.FileOptionsPending) << "code 2 drops the block, window or not";

    // A car chosen before the window comes at its first settings load.
    unit.Notify(ncode::CarChosen);
    // The choice is only noted while there is no window to receive it, and the note is cleared
    // once a settings load has passed it on.
    EXPECT_TRUE(unit.CarPending());
    FakeWindow w;
    unit.AttachWindow(&w);
    unit.LoadSettings(nullptr);
    EXPECT_FALSE(unit.CarPending());
    // The order matters and is compared exactly: saved settings first, then the car, then the data
    // file's block, so that each later source can override the ones before it.
    EXPECT_EQ(w.Calls, (std::vector<std::string>{"show", "car", "apply"}));
}

// The expected text is the same file that the settings writer is tested against, so a changed
// default must be updated there once and serves both tests. Saving to a given ini writes the full
// section even without a window, unlike the save by broadcast code above.
TEST(CyfUnit, WorkspaceOfANeverCreatedWindowHoldsTheDesignedSection) {
    UnitFixture f;
    TCyfUnit unit(f.config);
    IniFile workspace("");
    unit.SaveSettings(&workspace);
    EXPECT_EQ(workspace.SaveToText(), Golden("CyfDesigned.ini"));
}

}  // namespace
}  // namespace vx
