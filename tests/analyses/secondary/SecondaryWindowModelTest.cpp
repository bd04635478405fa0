// The secondary-ignition window's plain models: section "Sec" with its designed state and
// range checks, the data file's block 144, the unit without its window and the control
// panel's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "analyses/secondary/SecPanel.h"
#include "analyses/secondary/SecSettings.h"
#include "analyses/secondary/SecondaryUnit.h"
#include "app/Broadcast.h"
#include "app/MainConfig.h"
#include "platform/ByteRecord.h"
#include "platform/IniFile.h"

namespace vx {
namespace {

// Reads in binary so the comparison sees the exact bytes, line ends included. A file that cannot
// be opened yields an empty string, not an error, so callers must check for that themselves.
std::string SecGolden(const std::string& name) {
    std::ifstream in(std::string(VX_TEST_DATA_DIR) + "/analyses/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A state far from the designed one in every field the block carries.
TSecWindowSettings Sample() {
    TSecWindowSettings s;
    s.Chart.ViewMode = 2;
    s.Chart.WasteSpark = true;
    s.Chart.ContiSpark = false;
    s.Chart.CylinderPanel = true;
    s.Chart.IgnitionParam = true;
    // Shows cylinders 0, 3, 6 and 9 and hides the other eight, a pattern that reveals a shifted or
    // reversed array.
    for (int i = 0; i < 12; ++i) s.Chart.CylinderVisible[i] = i % 3 == 0;
    s.Stat.Rpm = true;
    s.Stat.ResultPanel = true;
    s.Stat.LineChart = true;
    s.Stat.AutoScale = true;
    s.Stat.SynchroScroll = false;
    s.Stat.AxisLabel = true;
    s.Stat.BarAvrValue = false;
    s.Stat.BarPaintMode = true;
    s.Stat.StorageUnit = 2;
    s.Panel.IgnitionType = 1;
    s.Panel.SparkAngle = 12.5;
    // Eleven characters, which fill bytes 70 to 80 of the block. The damaged-field test overwrites
    // byte 80, the last digit, so a change of this text's length has to be carried over there.
    s.Panel.CylinderOrder = "1-5-3-6-2-4";
    s.Panel.SparkPolar = {true,  false, true, false, false, true,
                          false, false, true, true,  false, false};
    s.Panel.ChNegative = 2;
    s.Panel.ChPositive = 5;
    // Equal to the designed value on purpose of comparison: loading the block does not apply this
    // field, so any other number here would make the whole-panel comparisons after a load fail.
    s.Panel.ChTrigger = 0;
    s.Panel.CylinderTrigger = 6;
    s.Panel.ModeMet = 2;
    return s;
}

// ---- Block 144 ----

TEST(SecBlock, EncodesTheGoldenBytesAndAppliesThemBack) {
    // The block is checked in both directions: the encoder against bytes set by hand, then the
    // reader against the state they came from. An offset wrong in both encoder and reader would
    // survive a plain round trip but not the hand-set bytes.
    const TSecWindowSettings s = Sample();
    const std::vector<std::uint8_t> b = EncodeSecBlock(s);
    ASSERT_EQ(b.size(), kSecBlockSize);
    // The bytes by hand.
    std::vector<std::uint8_t> golden(177, 0);
    // The view mode. Bytes not set below have to be 0 in the encoder's output too, the tail from
    // 113 on included.
    golden[32] = 2;
    // Two options share this byte as bits: the sample has WasteSpark on and ContiSpark off, which
    // gives 1.
    golden[33] = 1;
    // Bytes 34 to 43 hold ten flags, one byte each. Eight are on in the sample; 39 and 42 stay 0
    // for the two that are off, SynchroScroll and BarAvrValue.
    golden[34] = 1;
    golden[35] = 1;
    golden[36] = 1;
    golden[37] = 1;
    golden[38] = 1;
    golden[40] = 1;
    golden[41] = 1;
    golden[43] = 1;
    golden[44] = 2;
    for (int i = 0; i < 12; ++i) golden[45 + i] = i % 3 == 0;
    // The ignition type takes four bytes, 57 to 60, lowest first, so a small value shows in the
    // first one only. The angle follows directly as an eight-byte double in 61 to 68.
    golden[57] = 1;
    StoreF64(&golden[61], 12.5);
    const std::string order = "1-5-3-6-2-4";
    // A length byte, then the characters without a terminator. The text has room for 26
    // characters, 70 to 95, before the polarities start at 96.
    golden[69] = static_cast<std::uint8_t>(order.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        golden[70 + i] = static_cast<std::uint8_t>(order[i]);
    const std::uint8_t polar[12] = {1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0};
    for (int i = 0; i < 12; ++i) golden[96 + i] = polar[i];
    // The negative and positive channel. Byte 110, the trigger channel, is left at 0 because the
    // sample's ChTrigger is 0; 111 is the trigger cylinder and 112 the mode.
    golden[108] = 2;
    golden[109] = 5;
    golden[111] = 6;
    golden[112] = 2;
    EXPECT_EQ(b, golden);

    // The reader hands over bytes 0..111 and the mode byte.
    TSecWindowSettings back;
    // The target starts in the designed state, so each sample value found in it afterwards must
    // have come from the bytes.
    ASSERT_TRUE(ApplySecBlock(std::span(b).first(kSecBlockHandOver), back));
    EXPECT_EQ(back.Panel, s.Panel);
    EXPECT_EQ(back.Chart.ViewMode, 2);
    EXPECT_TRUE(back.Chart.WasteSpark);
    EXPECT_TRUE(back.Chart.IgnitionParam);
    EXPECT_EQ(back.Stat.StorageUnit, 2);
    EXPECT_TRUE(back.Stat.LineChart && back.Stat.BarPaintMode && back.Stat.AxisLabel);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(back.Chart.CylinderVisible[i], i % 3 == 0) << i;
    EXPECT_FALSE(back.Stat.ResultPanel) << "byte 36 is written, never applied";

    // Byte 110 is written and never applied.
    std::vector<std::uint8_t> trigger = b;
    // The sample's own trigger channel is 0 and could not show whether the byte is applied, so a 3
    // is planted here.
    trigger[110] = 3;
    TSecWindowSettings t;
    ApplySecBlock(std::span(trigger).first(kSecBlockHandOver), t);
    EXPECT_EQ(t.Panel.ChTrigger, 0);

    TSecWindowSettings untouched;
    // A span that ends before the fields do is refused as a whole: the call returns false and the
    // panel keeps its designed values, with no half-applied block.
    EXPECT_FALSE(ApplySecBlock(std::span(b).first(100), untouched));
    EXPECT_EQ(untouched.Panel, TSecPanelControls{});
}

// Each case damages one field of a good block and applies it to a designed state. The damaged
// field must then read as designed while its neighbours carry the sample's values, so one bad
// field never costs the whole block.
TEST(SecBlock, DamagedFieldsKeepTheirControlsAndTheRestApplies) {
    const std::vector<std::uint8_t> good = EncodeSecBlock(Sample());
    const TSecWindowSettings designed;
    // Bytes replace the block's content from Offset on; Kept tells whether the control belonging
    // to them still has its designed value.
    struct Case {
        const char* What;
        std::size_t Offset;
        std::vector<std::uint8_t> Bytes;
        std::function<bool(const TSecWindowSettings&)> Kept;
    };
    // Split into its four bytes below, because the type is stored as a 32-bit integer: a reader
    // that checks only the upper limit on a signed value would let -1 through.
    const std::uint32_t minusOne = 0xFFFFFFFFu;
    // Out-of-range numbers are refused, not clamped: cylinder 13 leaves 1, not 12, and an angle of
    // 1000 leaves 0, not 90. For the option bits at 33, the value 5 is the waste bit 1 plus a
    // stray 4, and the stray bit makes the reader drop the valid one as well.
    const Case cases[] = {
        {"order length 200 is cut to 26 and the text checked",
         69,
         {200},
         [&](const TSecWindowSettings& s) {
             return s.Panel.CylinderOrder == designed.Panel.CylinderOrder;
         }},
        {"mode 7", 112, {7}, [&](const TSecWindowSettings& s) { return s.Panel.ModeMet == 0; }},
        {"view 9", 32, {9}, [&](const TSecWindowSettings& s) { return s.Chart.ViewMode == 0; }},
        {"negative channel 12",
         108,
         {12},
         [&](const TSecWindowSettings& s) { return s.Panel.ChNegative == 7; }},
        {"positive channel 200",
         109,
         {200},
         [&](const TSecWindowSettings& s) { return s.Panel.ChPositive == 7; }},
        {"type -1",
         57,
         {std::uint8_t(minusOne), std::uint8_t(minusOne >> 8), std::uint8_t(minusOne >> 16),
          std::uint8_t(minusOne >> 24)},
         [&](const TSecWindowSettings& s) { return s.Panel.IgnitionType == 0; }},
        {"type 3",
         57,
         {3, 0, 0, 0},
         [&](const TSecWindowSettings& s) { return s.Panel.IgnitionType == 0; }},
        {"cylinder 0",
         111,
         {0},
         [&](const TSecWindowSettings& s) { return s.Panel.CylinderTrigger == 1; }},
        {"cylinder 13",
         111,
         {13},
         [&](const TSecWindowSettings& s) { return s.Panel.CylinderTrigger == 1; }},
        {"storage unit 3",
         44,
         {3},
         [&](const TSecWindowSettings& s) { return s.Stat.StorageUnit == 0; }},
        {"waste and all-cylinders bits with a stray bit",
         33,
         {5},
         [&](const TSecWindowSettings& s) { return !s.Chart.WasteSpark && !s.Chart.ContiSpark; }},
        {"flag 2", 34, {2}, [&](const TSecWindowSettings& s) { return !s.Chart.CylinderPanel; }},
        {"angle 1000",
         61,
         {0, 0, 0, 0, 0, 0x40, 0x8F, 0x40},
         [&](const TSecWindowSettings& s) { return s.Panel.SparkAngle == 0; }},
        {"angle NaN",
         61,
         {0, 0, 0, 0, 0, 0, 0xF8, 0x7F},
         [&](const TSecWindowSettings& s) { return s.Panel.SparkAngle == 0; }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = good;
        for (std::size_t i = 0; i < c.Bytes.size(); ++i) b[c.Offset + i] = c.Bytes[i];
        // A length byte of 200 with letters behind it: the text is cut, then refused.
        if (c.Offset == 69) b[80] = 'x';
        TSecWindowSettings s;
        // A damaged field is no failure of the block, so the call still reports success.
        ASSERT_TRUE(ApplySecBlock(std::span(b).first(kSecBlockHandOver), s)) << c.What;
        EXPECT_TRUE(c.Kept(s)) << c.What;
        // The other fields still come.
        if (c.Offset != 109) {
            // 5 and, below, 6 are the sample's values, against 7 and 1 in the designed state, so a
            // reader that stopped at the damaged field would be noticed. The case that damages the
            // checked byte itself is exempt.
            EXPECT_EQ(s.Panel.ChPositive, 5) << c.What;
        }
        if (c.Offset != 111) {
            EXPECT_EQ(s.Panel.CylinderTrigger, 6) << c.What;
        }
    }
}

// ---- Section "Sec" ----

TEST(SecSettingsIni, DesignedSectionIsTheGoldenText) {
    IniFile ini("");
    WriteSecSettings(ini, TSecWindowSettings{});
    const std::string text = ini.SaveToText();
    const std::string golden = SecGolden("SecDesigned.ini");
    // On a difference the actual text is saved for comparison with the golden file. This comes
    // before the check for an empty golden text, so a run without that file still leaves its
    // output behind.
    if (text != golden) {
        std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
        std::ofstream(std::string(VX_TEST_OUTPUT_DIR) + "/SecDesigned.ini", std::ios::binary)
            << text;
    }
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(text, golden);

    // The keys written only sit where the read order leaves them.
    const std::vector<std::string> keys = ini.ReadSection("Sec");
    // The position of a key in the section, or the number of keys when it is absent.
    const auto at = [&](const char* k) {
        return std::find(keys.begin(), keys.end(), k) - keys.begin();
    };
    EXPECT_EQ(at("btResultPanel"), at("btRPM") + 1);
    EXPECT_EQ(at("cbChTrigger"), at("cbChPositive") + 1);
    // Saving also writes an entry outside section "Sec": the window's title under its number in
    // section "Window".
    EXPECT_EQ(ini.ReadString("Window", "2", ""), "Вторичное напряжение");
}

TEST(SecSettingsIni, RoundTripsEveryKeyAndMissingKeysKeepTheState) {
    TSecWindowSettings s = Sample();
    s.SaveResult = "/home/u/rep/";
    s.SplitPercent = 55;
    // These keys travel as plain text, so the decimal comma has to come back unchanged and no
    // number conversion may touch it.
    s.Chart.Keys["actxCp3.Scale"] = "1,5";
    s.Chart.Keys["cscbMain.FrameDelay"] = "250";
    s.Stat.Keys["actxStatRpm.VisibleMarkerBox"] = "1";
    s.Stat.Keys["StatPanelMax"] = "3";
    IniFile ini("");
    WriteSecSettings(ini, s);
    TSecWindowSettings back;
    ReadSecSettings(ini, back);
    EXPECT_EQ(back.Panel, s.Panel);
    EXPECT_EQ(back.SaveResult, s.SaveResult);
    EXPECT_EQ(back.SplitPercent, 55);
    EXPECT_EQ(back.Chart.Keys, s.Chart.Keys);
    EXPECT_EQ(back.Stat.Keys, s.Stat.Keys);
    EXPECT_EQ(back.Chart.ViewMode, 2);
    EXPECT_EQ(back.Stat.StorageUnit, 2);

    // An empty section changes nothing.
    IniFile empty("");
    // Starts from the changed state, not the designed one, so a reader that reset missing keys to
    // their defaults would fail here.
    TSecWindowSettings kept = s;
    ReadSecSettings(empty, kept);
    EXPECT_EQ(kept.Panel, s.Panel);
    EXPECT_EQ(kept.Chart.Keys, s.Chart.Keys);

    // Without "cbChTrigger" and "btResultPanel" the load is the same.
    IniFile less("");
    WriteSecSettings(less, s);
    less.DeleteKey("Sec", "cbChTrigger");
    less.DeleteKey("Sec", "btResultPanel");
    TSecWindowSettings fromLess;
    ReadSecSettings(less, fromLess);
    TSecWindowSettings fromFull;
    ini.WriteInteger("Sec", "cbChTrigger", 0);
    ReadSecSettings(ini, fromFull);
    EXPECT_EQ(fromLess.Panel, fromFull.Panel);
    // The sample has ResultPanel on, so equal results with and without its key mean the load does
    // not take the stored value.
    EXPECT_EQ(fromLess.Stat.ResultPanel, fromFull.Stat.ResultPanel);
}

// An invalid value differs from a missing key: the missing one keeps the current state, the
// invalid one resets its field to the designed value. Hence each case starts from the sample,
// where keeping and resetting give different results.
TEST(SecSettingsIni, ValuesOutOfRangeFallBackToTheDesignedState) {
    struct Case {
        const char* Key;
        const char* Value;
        std::function<bool(const TSecWindowSettings&)> Designed;
    };
    // The limits are refused here, not clamped as on the control panel: an angle of 91 becomes 0,
    // not 90. An order fails both for too many, repeated numbers and for text without numbers.
    const Case cases[] = {
        {"ViewMode", "9", [](const TSecWindowSettings& s) { return s.Chart.ViewMode == 0; }},
        {"ModeMet", "-1", [](const TSecWindowSettings& s) { return s.Panel.ModeMet == 0; }},
        {"cbCylinderOrder", "1-2-3-4-5-6-7-8-9-10-11-12-1-2-3-4-5-6-7",
         [](const TSecWindowSettings& s) { return s.Panel.CylinderOrder == "1-3-4-2"; }},
        {"cbCylinderOrder", "abc",
         [](const TSecWindowSettings& s) { return s.Panel.CylinderOrder == "1-3-4-2"; }},
        {"cbIgnitionType", "3",
         [](const TSecWindowSettings& s) { return s.Panel.IgnitionType == 0; }},
        {"cbChNegative", "8", [](const TSecWindowSettings& s) { return s.Panel.ChNegative == 7; }},
        {"seCylinderTrigger", "13",
         [](const TSecWindowSettings& s) { return s.Panel.CylinderTrigger == 1; }},
        {"seSparkAngle", "91", [](const TSecWindowSettings& s) { return s.Panel.SparkAngle == 0; }},
        {"ViewStorage", "7", [](const TSecWindowSettings& s) { return s.Stat.StorageUnit == 0; }},
    };
    for (const Case& c : cases) {
        IniFile ini("");
        ini.WriteString("Sec", c.Key, c.Value);
        TSecWindowSettings s = Sample();
        ReadSecSettings(ini, s);
        EXPECT_TRUE(c.Designed(s)) << c.Key << "=" << c.Value;
    }
}

// ---- The unit ----

struct SecUnitFixture {
    TMainConfig config;
    SecUnitFixture() {
        // Has to be set before OpenMainIni. A folder that does not exist keeps an installed
        // program's settings out of the tests.
        config.ProgramFolder = "/nonexistent-vx-folder/";
        config.OpenMainIni();
    }
    IniFile& ini() { return *config.MainIni(); }
};

TEST(SecUnit, WithoutWindowCodesReadTheTenOptionsOnly) {
    SecUnitFixture f;
    TSecondaryUnit unit(f.config);
    // The two times lie on either side of their range and are pulled to its ends, 50 to 20 and 1
    // to 2, unlike the window's own keys, which fall back to the designed value.
    f.ini().WriteInteger("Sec", "TimeAbsence", 50);
    f.ini().WriteInteger("Sec", "TimePresence", 1);
    f.ini().WriteBool("Sec", "CalcWithLfc", false);
    f.ini().WriteFloat("Sec", "FailCycleTime", 0.08);
    f.ini().WriteBool("Sec", "FailRpmIdle", true);
    f.ini().WriteInteger("Sec", "ViewMode", 2);
    unit.Notify(ncode::LoadSettings);
    EXPECT_EQ(unit.Options.TimeAbsence, 20) << "clamped";
    EXPECT_EQ(unit.Options.TimePresence, 2) << "clamped";
    EXPECT_FALSE(unit.Options.CalcWithLfc);
    EXPECT_DOUBLE_EQ(unit.Options.FailCycleTime, 0.08);
    EXPECT_TRUE(unit.Options.FailRpmIdle);
    EXPECT_EQ(unit.Settings.Chart.ViewMode, 0) << "the window's keys wait for the window";

    // Emptied first, so the count below covers just what the unit writes itself: its ten options
    // and none of the window's keys.
    f.ini().Clear();
    unit.Notify(ncode::SaveSettings);
    EXPECT_EQ(f.ini().ReadSection("Sec").size(), 10u);

    unit.FileOptionsPending = true;
    unit.Notify(ncode::SignalChanged);
    EXPECT_FALSE(unit.FileOptionsPending) << "code 2 drops the block, window or not";
    unit.Notify(ncode::CarChosen);
    EXPECT_TRUE(unit.CarPending());
}

TEST(SecUnit, WorkspaceOfANeverCreatedWindowHoldsTheDesignedSection) {
    SecUnitFixture f;
    TSecondaryUnit unit(f.config);
    IniFile workspace("");
    // Saving to a given file writes the window's whole section along with the options, though no
    // window was ever created; the SaveSettings code writes the options alone.
    unit.SaveSettings(&workspace);
    // The defaults passed to these reads differ from the expected values, so a key that was not
    // written fails the test.
    EXPECT_EQ(workspace.ReadInteger("Sec", "spMain.Percent", 0), 68);
    EXPECT_EQ(workspace.ReadString("Sec", "cbCylinderOrder", ""), "1-3-4-2");
    EXPECT_TRUE(workspace.ReadBool("Sec", "btBarChart", false));
    EXPECT_TRUE(workspace.ReadBool("Sec", "CalcWithLfc", false));
    EXPECT_EQ(workspace.ReadString("Window", "2", ""), "Вторичное напряжение");
}

TEST(SecUnit, CalcAvailFollowsTheRecordedDataBelowCodeFour) {
    SecUnitFixture f;
    TSecondaryUnit unit(f.config);
    bool recorded = true;
    // Captured by reference, so the test can change the answer between codes. The unit asks when a
    // code below 4 arrives and keeps the result until the next such code.
    unit.RecordedData = [&] { return recorded; };
    unit.Notify(ncode::FileRead);
    EXPECT_TRUE(unit.CalcAvail());
    recorded = false;
    unit.Notify(ncode::LoadSettings);
    EXPECT_TRUE(unit.CalcAvail()) << "only codes below 4 look";
    unit.Notify(ncode::RegStarted);
    EXPECT_FALSE(unit.CalcAvail());
}

// ---- The control panel ----

TEST(SecPanelRules, ForcedModesEnablesAndClamps) {
    // Change names the control the user has just touched. It matters when two settings exclude
    // each other, since it decides which of them gives way.
    struct Case {
        const char* What;
        TSecPanelControls Controls;
        TSecPanelChange Change;
        bool HasResults;
        std::function<bool(const TSecPanelState&)> Check;
    };
    // Applies an edit to the designed controls, so a case spells out only what differs from them:
    // classic ignition, order 1-3-4-2, trigger cylinder 1.
    const auto controls = [](auto edit) {
        TSecPanelControls c;
        edit(c);
        return c;
    };
    TSecSettings twoChannelResult;
    twoChannelResult.TwoChannels = 1;
    const Case cases[] = {
        {"DIS chosen while single-cylinder: classic", controls([](auto& c) {
             // DIS and a non-classic mode cannot stand together. Here the type was just chosen, so
             // the mode yields and returns to 0; in the next case the change is another one and
             // the type yields instead.
             c.IgnitionType = 1;
             c.ModeMet = 1;
         }),
         TSecPanelChange::IgnitionType, false,
         [](const TSecPanelState& s) {
             return s.Controls.ModeMet == 0 && s.Settings.IgnitionType == 1;
         }},
        {"a non-classic mode with DIS: the type back to classic", controls([](auto& c) {
             c.IgnitionType = 1;
             c.ModeMet = 2;
         }),
         TSecPanelChange::Other, false,
         [](const TSecPanelState& s) {
             return s.Controls.IgnitionType == 0 && s.Settings.Mode == 2 && s.ContiEnabled &&
                    !s.TriggerEnabled;
         }},
        {"DIS on one channel twice: not two-channel, waste disabled", controls([](auto& c) {
             c.IgnitionType = 1;
             c.ChNegative = 3;
             c.ChPositive = 3;
         }),
         TSecPanelChange::Other, false,
         [](const TSecPanelState& s) {
             return s.Settings.TwoChannels == 0 && !s.WasteEnabled && s.PositiveEnabled;
         }},
        {"DIS on two channels: waste enabled", controls([](auto& c) {
             c.IgnitionType = 1;
             c.ChNegative = 3;
             c.ChPositive = 4;
         }),
         TSecPanelChange::Other, false,
         [](const TSecPanelState& s) { return s.Settings.TwoChannels == 1 && s.WasteEnabled; }},
        {"cylinder above n clamped to n", controls([](auto& c) {
             c.CylinderOrder = "1-2-3";
             c.CylinderTrigger = 6;
         }),
         TSecPanelChange::Other, false,
         [](const TSecPanelState& s) {
             // TriggerCylinder is the cylinder's number, TriggerIndex its zero-based place in the
             // order: 6 is cut to 3, which stands at place 2 of 1-2-3.
             return s.Controls.CylinderTrigger == 3 && s.TriggerMax == 3 &&
                    s.Settings.TriggerCylinder == 3 && s.Settings.TriggerIndex == 2;
         }},
        {"the slot is the cylinder's position", controls([](auto& c) { c.CylinderTrigger = 4; }),
         TSecPanelChange::Other, false,
         [](const TSecPanelState& s) {
             // In the designed order 1-3-4-2 cylinder 4 is third, hence index 2; number minus one
             // would give 3.
             return s.Settings.TriggerIndex == 2 && s.Settings.CylinderCount == 4;
         }},
        {"angle clamped", controls([](auto& c) { c.SparkAngle = 120; }), TSecPanelChange::Other,
         false, [](const TSecPanelState& s) { return s.Settings.SparkAngle == 90; }},
        {"invalid order: red frame, labels hidden, the order as before", controls([](auto& c) {
             c.IgnitionType = 1;
             c.CylinderOrder = "1-3-3";
         }),
         TSecPanelChange::Other, false,
         [](const TSecPanelState& s) {
             // The repeated 3 makes the order invalid, so the count stays at 4 and does not become
             // 3. The labels are hidden although DIS would show them.
             return !s.OrderValid && !s.LabelVisible[0] && s.Settings.CylinderCount == 4;
         }},
        {"with a result the views keep theirs; the result's flag enables waste",
         controls([](auto& c) { c.CylinderOrder = "1-2"; }), TSecPanelChange::Other, true,
         [](const TSecPanelState& s) { return !s.CopyToView && s.WasteEnabled; }},
        {"no result: the views take the panel's record", TSecPanelControls{},
         TSecPanelChange::Other, false,
         [](const TSecPanelState& s) { return s.CopyToView && !s.LabelVisible[0]; }},
    };
    for (const Case& c : cases) {
        TSecPanelInput in;
        in.Controls = c.Controls;
        in.Change = c.Change;
        in.HasResults = c.HasResults;
        // The result says two channels while the panel is on classic ignition, so the enabled
        // waste option can only come from the result.
        if (c.HasResults) in.Result = twoChannelResult;
        EXPECT_TRUE(c.Check(ApplyControlPanel(in))) << c.What;
    }
}

TEST(SecPanelRules, PolarityLabelsStandUnderTheNumbers) {
    TSecPanelInput in;
    in.Controls.IgnitionType = 1;
    in.Controls.CylinderOrder = "1-10-2-11";
    in.Controls.CylinderOrder = "1-12-2-11-3-10-4-9-5-8-6-7";
    in.LabelsLeft = 5;
    in.TextWidth = [](std::string_view t) { return 6 * static_cast<int>(t.size()); };
    const TSecPanelState s = ApplyControlPanel(in);
    ASSERT_TRUE(s.OrderValid);
    EXPECT_EQ(s.LabelLeft[0], 5);
    EXPECT_EQ(s.LabelWidth[0], 13) << "\"1-\" and one pixel";
    EXPECT_EQ(s.LabelLeft[1], 18);
    EXPECT_EQ(s.LabelWidth[1], 19) << "\"12-\" and one pixel";
    EXPECT_TRUE(s.LabelVisible[11]);
    EXPECT_EQ(s.Settings.Polarity[2], 1);
    EXPECT_EQ(s.Settings.Polarity[0], 0);
}

}  // namespace
}  // namespace vx
