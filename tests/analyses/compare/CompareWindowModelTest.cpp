// The cylinder-comparison window's plain models: section "Cmp" with its recent list, the
// data file's block 192, the keys' axis choice, and the unit without its window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "analyses/cylinder/compare/CmpSettings.h"
#include "analyses/cylinder/compare/CmpUnit.h"
#include "app/Broadcast.h"
#include "app/MainConfig.h"
#include "platform/IniFile.h"

namespace vx {
namespace {

// Never equal to itself, so tests that expect it back must ask std::isnan; EXPECT_EQ against it
// would fail.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the eight raw bytes, which also works at unaligned offsets such as 11 and 19. Nothing
// checks the bounds: the vector must already reach at + 8.
void PutF64(std::vector<std::uint8_t>& b, std::size_t at, double v) {
    std::memcpy(b.data() + at, &v, 8);  // the test machine is little-endian, as the file
}

// Writes a length byte and then the characters, without a terminator. The rest of the field keeps
// what the vector held, and the text must fit both the vector and the one-byte length.
void PutText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s) {
    b[at] = static_cast<std::uint8_t>(s.size());
    std::memcpy(b.data() + at + 1, s.data(), s.size());
}

// A state for the encoder tests, with two texts longer than their fields so that encoding has to
// cut them: 29 characters of firing order into 26, and 9 of shift into 8.
TCmpBlockState SampleState() {
    TCmpBlockState s;
    s.ViewMode = 2;
    // Starts from the designed buttons. Those not set below keep their defaults, and the golden
    // bytes rely on that: CylinderPanel, AutoScale and BarValue are expected as 1 without being
    // named here.
    s.Buttons = {};
    s.Buttons.SeriesBold = true;
    s.Buttons.RPM = false;
    s.Buttons.CalcSelect = true;
    s.Buttons.MarkerCycle = true;
    s.Buttons.SeriesAvr = true;
    s.Buttons.LineChart = true;
    s.Buttons.SynchroScroll = false;
    s.SelectionStart = 0.25;
    s.SelectionEnd = 1.5;
    s.Marker1 = 0.5;
    s.Marker2 = 0.625;
    s.CylinderVisible = {true,  false, true,  true,  false, false,
                         false, false, false, false, false, true};
    s.Controls.Order = "1-5-4-2-6-3-7-8-1-5-4-2-6-3-7";  // 29 characters
    s.Controls.SparkAngle = -12.5;
    s.Controls.SignalChannel = 3;
    s.Controls.TriggerItem = 0;
    s.Controls.CylinderTrigger = 4;
    s.Controls.InjectorTrigger = true;
    s.Controls.SignalType = 5;
    s.Controls.SigShift = "-123.4567";  // 9 characters
    s.Controls.SigLen = "90";
    s.MarkerDelta = 1;
    return s;
}

// Builds the expected block by hand at fixed offsets, so a moved, resized or reordered field shows
// up even if encoder and decoder were changed alike. The second half decodes the same bytes, and
// the cut texts come back cut.
TEST(CmpBlock, GoldenBytesAndBackToFields) {
    const std::vector<std::uint8_t> b = EncodeCmpBlock(SampleState());
    // Zero-filled, so the unused room in the fields counts too: after "90" the encoder must leave
    // zeros, not leftover bytes.
    std::vector<std::uint8_t> golden(kCmpBlockSize, 0);
    golden[0] = 2;
    // ZeroLine, Bold, CylinderPanel, RPM, AutoScale, Synchro, AxisLabel, BarValue, CalcSelect,
    // MarkerCycle.
    const std::uint8_t buttons[] = {0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
    // Ten flags of one byte each fill 1 to 10, so the first double starts at 11, unaligned.
    std::memcpy(golden.data() + 1, buttons, sizeof buttons);
    PutF64(golden, 11, 0.25);
    PutF64(golden, 19, 1.5);
    PutF64(golden, 27, 0.5);
    PutF64(golden, 35, 0.625);
    const std::uint8_t cylinders[] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1};
    // Twelve bytes fill 43 to 54. The order text follows with its length at 55 and its characters
    // at 56 to 81, which puts the spark angle at 82.
    std::memcpy(golden.data() + 43, cylinders, sizeof cylinders);
    PutText(golden, 55, "1-5-4-2-6-3-7-8-1-5-4-2-6-");  // cut at 26
    PutF64(golden, 82, -12.5);
    golden[90] = 3;
    golden[91] = 0;
    golden[92] = 4;
    // Only the low byte is set; 94 to 96 stay zero as the upper bytes of the 32-bit value. The
    // shift's length byte comes right after, at 97.
    golden[93] = 5;                   // i32 little-endian
    PutText(golden, 97, "-123.456");  // cut at 8
    PutText(golden, 106, "90");
    golden[115] = 1;
    golden[116] = 1;
    golden[117] = 0;
    golden[118] = 1;
    golden[119] = 1;
    // Must stop the test on a wrong size, because taking the first kCmpBlockHandOver bytes of a
    // shorter block below would be undefined.
    ASSERT_EQ(b.size(), kCmpBlockSize);
    EXPECT_EQ(b, golden);

    // The decoder has to manage with the bytes the data file's reader hands over,
    // kCmpBlockHandOver of them. One byte fewer, at the end of this test, refuses the whole block
    // instead of single fields.
    const auto f = DecodeCmpBlock(std::span(b).first(kCmpBlockHandOver));
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->ViewMode, 2);
    EXPECT_EQ(f->SeriesBold, true);
    // The decoded fields are optionals, and an empty one is not equal to false, so this checks
    // both that the field was accepted and that it holds false.
    EXPECT_EQ(f->RPM, false);
    EXPECT_EQ(f->LineChart, true);
    EXPECT_EQ(f->SelectionStart, 0.25);
    EXPECT_EQ(f->Marker2, 0.625);
    EXPECT_EQ(f->CylinderVisible[1], false);
    EXPECT_EQ(f->CylinderVisible[11], true);
    EXPECT_EQ(f->Order, "1-5-4-2-6-3-7-8-1-5-4-2-6-");
    EXPECT_EQ(f->SparkAngle, -12.5);
    EXPECT_EQ(f->SignalChannel, 3);
    EXPECT_EQ(f->CylinderTrigger, 4);
    EXPECT_EQ(f->SignalType, 5);
    EXPECT_EQ(f->SigShift, "-123.456");
    EXPECT_EQ(f->SigLen, "90");
    EXPECT_EQ(f->MarkerDelta, 1);
    EXPECT_EQ(f->InjectorTrigger, true);
    EXPECT_FALSE(DecodeCmpBlock(std::span(b).first(kCmpBlockHandOver - 1)).has_value());
}

// A missing selection or marker pair is stored as NaN and decodes as a present field holding NaN.
// The decoder does not drop it, so whoever restores the pair has to ask CmpPairWithin first.
TEST(CmpBlock, NoSelectionTravelsAsNotANumberAndIsNotRestored) {
    TCmpBlockState s = SampleState();
    s.SelectionStart = s.SelectionEnd = kNaN;
    s.Marker1 = s.Marker2 = kNaN;
    s.Controls.SigLen.clear();
    const std::vector<std::uint8_t> b = EncodeCmpBlock(s);
    const auto f = DecodeCmpBlock(b);
    ASSERT_TRUE(f.has_value());
    EXPECT_TRUE(std::isnan(f->SelectionStart));
    EXPECT_TRUE(std::isnan(f->Marker1));
    // An empty text is a valid value: the field is present and holds "", which is different from a
    // dropped field.
    EXPECT_EQ(f->SigLen, "") << "the automatic length";
    EXPECT_FALSE(CmpPairWithin(f->SelectionStart, f->SelectionEnd, 0, 10));
    EXPECT_FALSE(CmpPairWithin(f->Marker1, f->Marker2, 0, 10));
}

// Both ends of the range belong to it, so 0 and 2 fit into 0..2 while 2.01 does not. One bad value
// is enough to refuse the pair, and NaN or infinity is refused like a number outside.
TEST(CmpBlock, PairWithinRange) {
    const struct {
        double A, B;
        bool Within;
    } cases[] = {
        {0.25, 1.5, true}, {0, 2, true},     {-0.1, 1, false},
        {1, 2.01, false},  {kNaN, 1, false}, {1, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CmpPairWithin(c.A, c.B, 0, 2), c.Within) << c.A << " " << c.B;
}

TEST(CmpBlock, DamagedFieldsAreDroppedOneByOne) {
    const std::vector<std::uint8_t> good = EncodeCmpBlock(SampleState());
    // Each case puts one invalid byte into a good block. Most values lie just past the valid
    // range: view 3, channel 8, cylinder 13. A flag byte must be 0 or 1, so 2, 5, 7 and 9 are
    // refused. Writing 0x80 at 96 sets the top byte of the signal type, which makes the 32-bit
    // number negative.
    const struct {
        std::size_t At;
        std::uint8_t Value;
        const char* Field;
    } cases[] = {
        {0, 3, "view"},       {2, 2, "bold"},        {10, 7, "markercycle"}, {44, 5, "cylinder2"},
        {90, 8, "channel"},   {91, 1, "trigger"},    {92, 0, "cyl0"},        {92, 13, "cyl13"},
        {93, 7, "type7"},     {96, 0x80, "typeneg"}, {116, 2, "linechart"},  {118, 2, "readout"},
        {119, 9, "injector"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that damage does not add up and every other field can be
        // expected to survive.
        std::vector<std::uint8_t> b = good;
        b[c.At] = c.Value;
        const auto f = DecodeCmpBlock(b);
        ASSERT_TRUE(f.has_value()) << c.Field;
        const std::string name = c.Field;
        // Each line expects its field to be missing only in the case that names it. A case whose
        // label matches none of these lines would wrongly expect all fields to be present, so a
        // new label needs its line here.
        EXPECT_EQ(f->ViewMode.has_value(), name != "view") << name;
        EXPECT_EQ(f->SeriesBold.has_value(), name != "bold") << name;
        EXPECT_EQ(f->MarkerCycle.has_value(), name != "markercycle") << name;
        EXPECT_EQ(f->CylinderVisible[1].has_value(), name != "cylinder2") << name;
        EXPECT_EQ(f->SignalChannel.has_value(), name != "channel") << name;
        EXPECT_EQ(f->TriggerItem.has_value(), name != "trigger") << name;
        // Two cases hit this one field, below and above its range: cylinders count from 1 to 12,
        // so 0 and 13 are both dropped.
        EXPECT_EQ(f->CylinderTrigger.has_value(), name != "cyl0" && name != "cyl13") << name;
        EXPECT_EQ(f->SignalType.has_value(), name != "type7" && name != "typeneg") << name;
        EXPECT_EQ(f->LineChart.has_value(), name != "linechart") << name;
        EXPECT_EQ(f->MarkerDelta.has_value(), name != "readout") << name;
        EXPECT_EQ(f->InjectorTrigger.has_value(), name != "injector") << name;
    }
    // Length bytes past the fields' room are cut, never read beyond them; a spark angle
    // that is no number is dropped.
    std::vector<std::uint8_t> b = good;
    // Lengths of 255 and 200 claim more than the fields hold. The texts are still accepted,
    // limited to 26 and 8 characters, whereas the NaN spark angle loses its field.
    b[55] = 255;
    b[97] = 200;
    PutF64(b, 82, kNaN);
    const auto f = DecodeCmpBlock(b);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->Order->size(), kCmpOrderTextMax);
    EXPECT_EQ(f->SigShift->size(), kCmpSpinTextMax);
    EXPECT_FALSE(f->SparkAngle.has_value());
}

// The axis is the index of the digit in the firing order, not the cylinder number less one: with
// 1-3-4-2, digit 3 gives axis 1 and digit 2 gives axis 3. Zero and cylinders that are not in the
// order give the common axis.
TEST(CmpKeys, DigitsPickTheAxisByFiringOrderPosition) {
    const std::uint8_t order[] = {1, 3, 4, 2};
    const struct {
        int Digit, Axis;
    } cases[] = {{0, kCmpCommonAxis}, {1, 0}, {3, 1}, {4, 2}, {2, 3}, {5, kCmpCommonAxis},
                 {8, kCmpCommonAxis}};
    for (const auto& c : cases) EXPECT_EQ(CmpAxisOfDigit(c.Digit, order), c.Axis) << c.Digit;
}

// ---- Section "Cmp" ----

std::string Golden(const std::string& name) {
    // Binary mode keeps the line ends as they are in the fixture, since the texts are compared
    // byte for byte. A file that cannot be opened yields an empty string, not an error.
    std::ifstream in(std::string(VX_TEST_DATA_DIR) + "/analyses/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CmpSettingsIni, DesignedSectionIsTheGoldenText) {
    TCmpWindowSettings s;
    // Neither file needs to exist: writing does not filter the list, only reading does.
    s.RulerRecent = {"/pics/a.bmp", "/pics/b.png"};
    IniFile ini("");
    WriteCmpSettings(ini, s);
    const std::string golden = Golden("CmpDesigned.ini");
    const std::string text = ini.SaveToText();
    if (text != golden) {
        // The text written, to compare with the fixture.
        std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
        std::ofstream(std::string(VX_TEST_OUTPUT_DIR) + "/CmpDesigned.ini", std::ios::binary)
            << text;
    }
    // Tells a missing or empty fixture apart from a text that differs.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(text, golden);
    EXPECT_EQ(ini.ReadString("Window", "4", ""), "Сравнение цилиндров");
    EXPECT_EQ(ini.ReadString("Cmp", "StatPanelMax", ""), "-1");
    EXPECT_EQ(ini.ReadInteger("Cmp.RulerRecentlyt", "Count", 0), 2);
    // The files are numbered from 0, so File1 is the second of the two.
    EXPECT_EQ(ini.ReadString("Cmp.RulerRecentlyt", "File1", ""), "/pics/b.png");
}

// Moves many settings off their defaults, writes them and reads them into a fresh object. A key
// that is forgotten on either side leaves its default there and breaks the equality. A setting
// left at its default here would not be noticed, so a new key needs a changed value in this list.
TEST(CmpSettingsIni, RoundTripKeepsEveryReadKey) {
    TCmpWindowSettings s;
    s.ViewMode = 1;
    s.MarkerDelta = 1;
    s.Buttons.SeriesAvr = true;
    s.Buttons.BarChart = false;
    s.Buttons.LineChart = true;
    s.Scroll.FrameDelay = 200;
    s.Scroll.GridInc = 2.5;
    s.MarkerPosBox.Left = 0.25;
    s.MarkerPosBox.Top = 0.5;
    s.Axes[3].StartPosition = 10;
    s.Axes[3].EndPosition = 60;
    s.Axes[12].SeriesWidth = 3;
    s.Axes[12].MarkerBox.Left = 0.1;
    s.Axes[12].MarkerBox.Top = 0.2;
    s.Axes[12].MarkerBox.BgColorAsChart = false;
    s.Axes[12].MarkerBox.BgColor = 0x123456;
    s.Axes[5].SignalOptions = 5;
    s.CylinderVisible[7] = false;
    s.StatPanels[1].Height = 0.3;
    s.StatPanels[0].Maximized = true;
    s.StatPanelMax = 0;
    s.SplitClosed = true;
    s.SplitPercent = 55;
    s.ControlClosed = true;
    s.Controls.Order = "1-5-3-6-2-4";
    s.Controls.SparkAngle = 8.5;
    s.Controls.SignalChannel = 6;
    s.Controls.CylinderTrigger = 3;
    s.Controls.SignalType = 4;
    s.Controls.SigShift = "-20";
    s.Controls.SigLen = "45";
    s.RulerEtalonDir = "/etalon/";
    // Only files that exist come back.
    s.RulerRecent = {std::string(VX_TEST_DATA_DIR) + "/analyses/CmpDesigned.ini"};
    IniFile ini("");
    WriteCmpSettings(ini, s);
    TCmpWindowSettings back;
    ReadCmpSettings(ini, back);
    EXPECT_EQ(back, s);
}

TEST(CmpSettingsIni, HiddenBoxStaysHiddenAndShiftDriftScaleAreNotRead) {
    IniFile ini("");
    ini.WriteFloat("Cmp", "actxCx.SignalBox.Left", -1);
    ini.WriteFloat("Cmp", "actxCx.SignalBox.Top", -1);
    ini.WriteFloat("Cmp", "actxC2.Shift", 0.9);
    ini.WriteFloat("Cmp", "actxC2.Drift", 3);
    ini.WriteFloat("Cmp", "actxC2.Scale", 7);
    TCmpWindowSettings s;
    s.Axes[12].SignalBox.Left = 0.3;  // the box was somewhere before
    s.Axes[12].SignalBox.Top = 0.3;
    ReadCmpSettings(ini, s);
    EXPECT_TRUE(s.Axes[12].SignalBox.Hidden());
    EXPECT_EQ(s.Axes[1].Shift, 0.5);
    EXPECT_EQ(s.Axes[1].Drift, 0);
    EXPECT_EQ(s.Axes[1].Scale, 1);
}

TEST(CmpSettingsIni, OutOfRangeValuesFallBackToTheirDefaults) {
    const struct {
        const char* Key;
        const char* Value;
    } bad[] = {{"ViewMode", "3"},  {"MarkerDelta", "-1"},     {"StatPanelMax", "2"},
               {"cbChSig", "8"},   {"cbChTrigger", "1"},      {"seCylinderTrigger", "13"},
               {"cbSigType", "7"}, {"spMain.Percent", "101"}, {"StatPanel0.Height", "1,5"}};
    // Most of the settings start away from their defaults, to show that a bad value brings back
    // the designed one and does not leave the present one standing.
    TCmpWindowSettings s;
    s.ViewMode = 2;
    s.MarkerDelta = 1;
    s.StatPanelMax = 1;
    s.Controls.SignalChannel = 5;
    s.Controls.CylinderTrigger = 4;
    s.Controls.SignalType = 3;
    s.SplitPercent = 40;
    s.StatPanels[0].Height = 0.2;
    IniFile ini("");
    for (const auto& b : bad) ini.WriteString("Cmp", b.Key, b.Value);
    ReadCmpSettings(ini, s);
    const TCmpWindowSettings designed;
    EXPECT_EQ(s.ViewMode, designed.ViewMode);
    EXPECT_EQ(s.MarkerDelta, designed.MarkerDelta);
    EXPECT_EQ(s.StatPanelMax, kCmpNoStatPanelMax);
    EXPECT_EQ(s.Controls, designed.Controls);
    EXPECT_EQ(s.SplitPercent, designed.SplitPercent);
    EXPECT_EQ(s.StatPanels[0].Height, 0.5);

    // Here -1 is a valid entry, unlike the 2 above, though both end as kCmpNoStatPanelMax.
    IniFile none("");
    none.WriteInteger("Cmp", "StatPanelMax", -1);
    s.StatPanelMax = 1;
    ReadCmpSettings(none, s);
    EXPECT_EQ(s.StatPanelMax, kCmpNoStatPanelMax) << "-1 in the section, 255 in memory";
}

TEST(CmpSettingsIni, RulerKeepsTheCommonKeysOnly) {
    TCmpWindowSettings s;
    // The chart size has to be set before writing, because box places are stored as fractions of
    // it: 200 of 800 pixels becomes 0,25, and so does 100 of 400.
    s.ChartWidth = 800;
    s.ChartHeight = 400;
    TRulerKeys& r = s.Ruler;
    r.Visible = true;
    r.StartPosition = 0.2;
    r.EndPosition = 0.7;
    r.Min = -360;
    r.Max = 360;
    r.ValveAngles = {50, 10, 20, 45};
    r.CylinderVisible[3] = true;
    r.ValveMomentVisible[1] = true;
    r.ShowTab = true;
    r.BoxAlign = 1;
    r.Box.Visible = true;  // a shown box comes back at its pixel place
    r.Box.LeftEx = 200;
    r.Box.TopEx = 100;
    r.PhsStart = 0.1;
    r.ImgTransparency = 40;
    r.PtTextCorner = 2;
    r.PtTextBgDraw = false;
    // Keys only the oscilloscope keeps are neither written nor read here.
    r.CylinderOrder = "1-2-3";
    r.SparkAngle = 9;
    r.AutotuneCh = 3;
    IniFile ini("");
    WriteCmpSettings(ini, s);
    EXPECT_EQ(ini.ReadString("Cmp", "RulerBox.Left", ""), "0,25");
    EXPECT_EQ(ini.ReadString("Cmp", "RulerTab.Left", ""), "-1") << "a hidden box";
    for (const char* key : {"Ruler.CylinderOrder", "Ruler.SparkAngle", "Ruler.AutotuneCh",
                            "RulerToothCount", "Ruler.PtAxisIndex", "Ruler.PtColorAsAxis"})
        EXPECT_FALSE(ini.ValueExists("Cmp", key)) << key;
    // Planted by hand to show that the reader ignores the key even when the section has it: the
    // angle stays 0, not 30.
    ini.WriteString("Cmp", "Ruler.SparkAngle", "30");
    ini.WriteString("Cmp", "RulerMin", "nan");  // not a number: the present value stays

    TCmpWindowSettings back;
    // The same chart size as when writing, so that the fraction 0,25 turns back into 200 and 100
    // pixels.
    back.ChartWidth = 800;
    back.ChartHeight = 400;
    back.Ruler.Box.Visible = true;
    back.Ruler.Min = -360;
    ReadCmpSettings(ini, back);
    EXPECT_EQ(back.Ruler.Box.LeftEx, 200);
    EXPECT_EQ(back.Ruler.Box.TopEx, 100);
    EXPECT_EQ(back.Ruler.SparkAngle, 0) << "not a key of this section";
    EXPECT_EQ(back.Ruler.CylinderOrder, "");
    // Copies over the three fields this section does not carry, so that one comparison can cover
    // the rest of the ruler. Another field left out of the section would have to be copied here
    // too.
    back.Ruler.CylinderOrder = r.CylinderOrder;
    back.Ruler.SparkAngle = r.SparkAngle;
    back.Ruler.AutotuneCh = r.AutotuneCh;
    EXPECT_EQ(back.Ruler, r);
}

// ---- The unit without its window ----

// The main configuration in memory only (its folder does not exist).
struct UnitFixture {
    // The unit is built on this object, and the tests change the ini after that, so the fixture
    // has to be declared before the unit and outlive it.
    TMainConfig config;
    UnitFixture() {
        config.ProgramFolder = "/nonexistent-vx-folder/";
        config.OpenMainIni();
    }
    // Dereferences the ini without a check, so it relies on the constructor having opened it.
    IniFile& ini() { return *config.MainIni(); }
};

TEST(CmpUnit, WithoutWindowCodesTouchOnlyTheOptions) {
    UnitFixture f;
    TCylinderCompareUnit unit(f.config);
    f.ini().WriteBool("Cmp", "RestoreOpt", false);
    f.ini().WriteBool("Cmp", "RulerAutotune", false);
    f.ini().WriteInteger("Cmp", "ViewMode", 2);
    unit.Notify(ncode::LoadSettings);
    EXPECT_FALSE(unit.RestoreOpt);
    EXPECT_FALSE(unit.RulerAutotune);
    EXPECT_EQ(unit.Settings.ViewMode, 0) << "code 6 without the window reads the options only";

    unit.RulerAutotune = true;
    // Emptied first, so that the count below covers only what the save itself writes: the two
    // options, without the window's settings.
    f.ini().Clear();
    unit.Notify(ncode::SaveSettings);
    EXPECT_EQ(f.ini().ReadSection("Cmp").size(), 2u);
    EXPECT_TRUE(f.ini().ReadBool("Cmp", "RulerAutotune", false));

    unit.FileOptionsPending = true;
    unit.Notify(ncode::SignalChanged);
    EXPECT_FALSE(unit.FileOptionsPending) << "code 2 drops the block, window or not";
    // Without a window the choice of a car is only remembered as pending.
    unit.Notify(ncode::CarChosen);
    EXPECT_TRUE(unit.CarPending());
}

// Given a file of its own, the unit writes the whole section and not just the two options. The
// text must match the fixture that WriteCmpSettings is checked against, so changing a default
// means updating that one file for both tests.
TEST(CmpUnit, WorkspaceOfANeverCreatedWindowHoldsTheDesignedSection) {
    UnitFixture f;
    TCylinderCompareUnit unit(f.config);
    unit.Settings.RulerRecent = {"/pics/a.bmp", "/pics/b.png"};
    IniFile workspace("");
    unit.SaveSettings(&workspace);
    EXPECT_EQ(workspace.SaveToText(), Golden("CmpDesigned.ini"));
}

}  // namespace
}  // namespace vx
