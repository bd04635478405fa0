// The window's parts that keep workspace keys of their own (the ruler with its boxes and
// points, the reference picture, the axis presets, the sensor items): each comes back by
// the parts that own it, a missing key keeps it, and the workspace selector follows the
// registration codes.
#include <gtest/gtest.h>
#include <QDir>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <string>

#include "app/Broadcast.h"
#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/ImgBoxToolEx.h"
#include "charts/tools/RulerMarkerBox.h"
#include "charts/tools/RulerPhaseBox.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscSettingsBind.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscAxisAlign.h"
#include "oscilloscope/panel/OscCarButton.h"
#include "oscilloscope/panel/OscEtalon.h"
#include "oscilloscope/panel/OscHistoryButton.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "oscilloscope/settings/OscSettings.h"
#include "tests/oscilloscope/OscWindowBase.h"
#include "tests/oscilloscope/SensorBoxHelper.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

// Two different IDs, one for each state, so that the sensor slot shows which state it is in.
constexpr const char* kIdA = "0123456789ABCDEF0123456789ABCDEF";
constexpr const char* kIdB = "FEDCBA9876543210FEDCBA9876543210";

// Moves the window between two known states. SetState writes state A or B straight into the parts,
// and SeenA reports which groups show A, so a test can tell what a load brought back and what it
// left alone.
class OscSettingsParts : public test::OscWindowBase {
protected:
    void SetUp() override {
        MakeWindow({}, 900, 420, false, true);
        // A catalogue of one category with two sensors. The box must be filled and handed to the
        // channel tabs before SetState picks a sensor by its ID.
        TCategorys catalogue(1);
        catalogue[0].Sensors.resize(2);
        catalogue[0].Sensors[0].ID = kIdA;
        catalogue[0].Sensors[0].Name = "Давление";
        catalogue[0].Sensors[1].ID = kIdB;
        catalogue[0].Sensors[1].Name = "Разрежение";
        sensors_ = test::LoadedSensorBox(catalogue);
        win_->ChannelTabs().SetSensorBox(sensors_.get());
        ShowWindow();
    }
    void TearDown() override {
        // The picture is named after the running test and taken before the base's TearDown, while
        // the window is still there.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Shot(("osc_settings_parts_" + name).c_str());
        test::OscWindowBase::TearDown();
    }

    TRulerVtToolEx& Ruler() { return *win_->Ruler().rvtxMain; }
    TImgBoxToolEx& Picture() { return *win_->Etalon().ibtxEtalon; }

    // Every group in state A or B.
    void SetState(bool a) {
        // A and B differ in each value that SeenA compares. A value added to one of the two
        // methods needs its counterpart in the other, or a load that loses it goes unnoticed.
        TfmOsc& w = *win_;
        TOscRuler& ruler = w.Ruler();
        TRulerVtToolEx& r = Ruler();
        r.SetCylinderOrder(a ? "1-3-4-2" : "1-2-4-3");
        r.SetSparkAngle(a ? 12.5 : 7);
        r.SetRangeOpen(a);
        // Only the first and the last angle tell the states apart, 50 against 40 and 60 against
        // 30; the 10 and 20 between them are the same in both.
        r.SetValveTimeAngles(a ? 50 : 40, 10, 20, a ? 60 : 30);
        r.SetVisiblePhaseBox(a);
        dynamic_cast<TRulerMarkerBox*>(r.MarkerBox())->SetAlign(a ? baVertical : baHorizontal);
        dynamic_cast<TRulerPhaseBox*>(r.PhaseBox())->SetVisibleDp(a);
        ruler.RulerToothCount = a ? 36 : 60;
        ruler.RulerToothSkip = a ? 1 : 2;
        ruler.RulerToothTdp = a ? 6 : 20;
        ruler.RulerValveCount = a ? 4 : 2;
        ruler.RulerAutotuneChannel = a ? 3 : 0;
        r.PointDefaults.TextCorner = a ? 2 : 0;
        // The axis and its channel number are set as a pair: channel 4 with its axis in A, no axis
        // with -1 in B. SeenA checks both, so a load has to restore the pointer and not just the
        // number.
        r.PointDefaults.Axis = a ? w.ChannelAxis(4) : nullptr;
        r.PointDefaults.AxisChannel = a ? 4 : -1;

        TImgBoxToolEx& p = Picture();
        p.SetSmooth(a);
        p.SetTransparency(a ? 30 : 60);
        p.EnabledMove = !a;
        // The picture box was changed directly, so the tab is brought into line with it here;
        // SeenA also reads the transparency from the tab's spin box.
        w.Etalon().ChangeImgBox();

        w.AxisAlign().Presets.File = {a ? "/a1.ini" : "/b1.ini", a ? "/a2.ini" : ""};
        w.AxisAlign().Presets.Title = {a ? "Верх" : "", "Низ"};

        // Set on the item of slot 2 and expected in Controls.Ch[2] as well, so the change has to
        // travel from the item to the channel.
        w.ChannelTabs().siSensor[2]->SetSensorID(a ? kIdA : kIdB);
    }

    // True means that the whole group shows A. False says only that at least one value differs
    // from A, not that all of them are B's.
    struct Groups {
        bool ruler, points, picture, presets, sensor;
    };
    // Which groups show state A.
    Groups SeenA() {
        TfmOsc& w = *win_;
        TOscRuler& ruler = w.Ruler();
        TRulerVtToolEx& r = Ruler();
        // The 60 given once to SetValveTimeAngles is read back at index 4 + veCC, so the angle
        // must be there too and not only at the first index.
        const bool rulerA = r.CylinderOrder() == "1-3-4-2" && r.SparkAngle == 12.5 &&
                            r.RangeOpen() && r.ValveTimeAngleOC() == 50 &&
                            r.GetValveTimeAngle(4 + veCC) == 60 && r.VisibleSatellite(rsPhaseBox) &&
                            dynamic_cast<TRulerMarkerBox*>(r.MarkerBox())->Align() == baVertical &&
                            dynamic_cast<TRulerPhaseBox*>(r.PhaseBox())->VisibleDp() &&
                            ruler.RulerToothCount == 36 && ruler.RulerToothSkip == 1 &&
                            ruler.RulerToothTdp == 6 && ruler.RulerValveCount == 4 &&
                            ruler.RulerAutotuneChannel == 3;
        const bool pointsA = r.PointDefaults.TextCorner == 2 && r.PointDefaults.AxisChannel == 4 &&
                             r.PointDefaults.Axis == w.ChannelAxis(4);
        TImgBoxToolEx& p = Picture();
        // The tab's controls follow the box.
        const bool pictureA = p.Smooth() && p.Transparency() == 30 && !p.EnabledMove &&
                              w.Etalon().seTransparencyEtalon->value() == 30;
        const bool presetsA = w.AxisAlign().Presets.File[0] == "/a1.ini" &&
                              w.AxisAlign().Presets.File[1] == "/a2.ini" &&
                              w.AxisAlign().Presets.Title[0] == "Верх";
        // Both sides must agree: the item in the tab and the channel's own sensor record.
        const bool sensorA =
            w.ChannelTabs().siSensor[2]->ID() == kIdA && w.Controls.Ch[2].Sensor.ID == kIdA;
        // Filled by position, so the order must be that of the fields in Groups.
        return {rulerA, pointsA, pictureA, presetsA, sensorA};
    }

    // Holds the box for the whole test, since the channel tabs are given only its plain pointer.
    std::shared_ptr<TSensorBox> sensors_;
};

// Saves state A, switches to B and loads with one set of parts. A group that shows A again came
// from the file; one that does not was left out of that load.
TEST_F(OscSettingsParts, EachGroupComesBackOnlyWithItsParts) {
    struct Case {
        TOscSettingsParts parts;
        Groups a;
    };
    // The work space leaves out the point defaults and the axis presets, and the ruler part brings
    // the ruler alone, without its points. View options and axis positions touch none of the five
    // groups.
    const Case cases[] = {
        // The sensors of a start-up load come from the channel assignment, not from here.
        {osp::spAll, {true, true, true, true, false}},
        {osp::spWorkSpace, {true, false, true, false, true}},
        {osp::spRuler, {true, false, false, false, false}},
        {osp::spViewOpt, {false, false, false, false, false}},
        {osp::spAxisPos, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts);
        SetState(true);
        IniFile ini;
        win_->SaveSettings(&ini);
        // Without the switch to B each group would show A even if the load did nothing.
        SetState(false);
        win_->LoadSettings(&ini, c.parts);
        const Groups seen = SeenA();
        EXPECT_EQ(seen.ruler, c.a.ruler);
        EXPECT_EQ(seen.points, c.a.points);
        EXPECT_EQ(seen.picture, c.a.picture);
        EXPECT_EQ(seen.presets, c.a.presets);
        EXPECT_EQ(seen.sensor, c.a.sensor);
    }
}

// Loads a file that holds nothing but the version over state A. All five groups must stay as they
// are, so a missing key means the present value and not a default.
TEST_F(OscSettingsParts, MissingKeysKeepEveryGroup) {
    for (TOscSettingsParts parts : {osp::spAll, osp::spWorkSpace}) {
        SCOPED_TRACE(parts);
        SetState(true);
        IniFile ini;
        ini.LoadFromText("[Osc]\r\nVersion=1\r\n");
        win_->LoadSettings(&ini, parts);
        const Groups seen = SeenA();
        EXPECT_TRUE(seen.ruler && seen.points && seen.picture && seen.presets && seen.sensor);
    }
}

// Values that would break the ruler or its boxes keep the present ones.
TEST_F(OscSettingsParts, OutOfRangeRulerKeysKeepThePresentValues) {
    SetState(true);
    // SeenA does not look at the range, so it is set to known limits here and checked separately
    // after the load.
    Ruler().SetRange(0, 720);
    IniFile ini;
    // The range from 100 to 100 is empty, so neither limit may be taken. The other keys belong to
    // the ruler, its points and the reference picture, and each is refused by itself while the
    // present value stays.
    ini.LoadFromText(
        "[Osc]\r\nVersion=1\r\nRulerMin=100\r\nRulerMax=100\r\nRulerBoxAlign=5\r\n"
        "RulerValveCount=-2\r\nRulerToothCount=0\r\nRuler.AutotuneCh=12\r\n"
        "RulerImg.Transparency=250\r\nRuler.PtTextCorner=7\r\nRuler.PtAxisIndex=10\r\n"
        "EtalonTransparency=101\r\n");
    win_->LoadSettings(&ini, osp::spAll);
    EXPECT_EQ(Ruler().Minimum(), 0);
    EXPECT_EQ(Ruler().Maximum(), 720);
    // The presets and the sensor have no keys in this text, so only the three groups it names are
    // checked.
    const Groups seen = SeenA();
    EXPECT_TRUE(seen.ruler && seen.points && seen.picture);
}

// What a load takes is what a save wrote: the saved text does not change on a round trip.
TEST_F(OscSettingsParts, SavedKeysSurviveALoad) {
    SetState(true);
    IniFile first;
    win_->SaveSettings(&first);
    // State B in between makes sure that the second save writes what was loaded and not what was
    // still set.
    SetState(false);
    win_->LoadSettings(&first, osp::spAll);
    // A load of spAll leaves the sensors out, so a second load with the work space is needed to
    // bring back the ID in Osc.Ch2. It must not disturb the points and presets that the first one
    // restored.
    win_->LoadSettings(&first, osp::spWorkSpace);
    IniFile second;
    win_->SaveSettings(&second);
    for (const char* section : {"Osc", "Osc.Ch2"}) {
        std::vector<std::string> a = first.ReadSectionValues(section);
        std::vector<std::string> b = second.ReadSectionValues(section);
        // Compares the lines in their order, so a key that moves within its section fails as well
        // as one that changes.
        EXPECT_EQ(a, b) << section;
    }
    // Two equal texts would also result if a key were missing from both, so one value from several
    // groups is checked by name.
    EXPECT_EQ(second.ReadString("Osc", "Ruler.CylinderOrder", ""), "1-3-4-2");
    EXPECT_EQ(second.ReadString("Osc", "RulerToothCount", ""), "36");
    EXPECT_EQ(second.ReadString("Osc", "EtalonTransparency", ""), "30");
    EXPECT_EQ(second.ReadString("Osc", "AlignUserTitle1", ""), "Верх");
    EXPECT_EQ(second.ReadString("Osc.Ch2", "ID", ""), kIdA);
    // The presets' own reader sees the same table.
    TAxisPresetTable presets;
    // Reads the presets from the saved text without the window and must find the same files that
    // the window holds.
    ReadAxisPresets(second, presets);
    EXPECT_EQ(presets.File, win_->AxisAlign().Presets.File);
}

// An ID the catalogue does not hold leaves the slot without a sensor.
TEST_F(OscSettingsParts, AnUnknownSensorIdSelectsNone) {
    // Slot 2 starts with a known sensor. A key that is present but matches neither of the two
    // catalogue entries has to clear it, whereas a missing key keeps it.
    SetState(true);
    IniFile ini;
    ini.LoadFromText("[Osc]\r\nVersion=1\r\n[Osc.Ch2]\r\nID=00000000000000000000000000000000\r\n");
    win_->LoadSettings(&ini, osp::spWorkSpace);
    // The item and the channel must both be cleared, or the channel would go on with a sensor that
    // the tab no longer shows.
    EXPECT_TRUE(win_->ChannelTabs().siSensor[2]->Sensor().ID.empty());
    EXPECT_TRUE(win_->Controls.Ch[2].Sensor.ID.empty());
}

// Sends the start and stop codes of a registration through the unit and checks the selector
// together with the history and car buttons.
TEST_F(OscSettingsParts, TheSelectorFollowsTheRegistrationCodes) {
    std::vector<bool> selector;
    TOscSettingsHost& host = win_->Settings();
    // Records each call, so the comparisons below also prove that one code leads to exactly one
    // change.
    host.Hooks.SetSelectorEnabled = [&selector](bool enabled) { selector.push_back(enabled); };
    QToolButton* history = win_->HistoryButton().Button();
    QToolButton* car = win_->CarButton().Button();
    ASSERT_TRUE(history->isEnabled());

    unit_->OscNotify(ncode::RegStarted);
    EXPECT_EQ(selector, std::vector<bool>{false});
    EXPECT_FALSE(host.SelectorEnabled());
    EXPECT_FALSE(history->isEnabled());
    EXPECT_FALSE(car->isEnabled());
    // The history cannot be walked while the selector is off.
    QTest::mouseClick(history, Qt::LeftButton, Qt::ShiftModifier, history->rect().center());
    // The shift click falls on a disabled button, so the history has to stay empty.
    EXPECT_EQ(win_->HistoryButton().History()->Count(), 0);

    unit_->OscNotify(ncode::RegStopped);
    EXPECT_EQ(selector, (std::vector<bool>{false, true}));
    EXPECT_TRUE(host.SelectorEnabled());
    EXPECT_TRUE(history->isEnabled());
    EXPECT_TRUE(car->isEnabled());
}

TEST(OscSettingsBind, SensorItemsOfTheSlots) {
    // Slots 0 and 7 have the item of the same number and slot 9 has item 8. Slots 8, 10 and -1
    // have none, which is reported as -1.
    const std::pair<int, int> cases[] = {{0, 0}, {7, 7}, {8, -1}, {9, 8}, {10, -1}, {-1, -1}};
    for (const auto& [slot, item] : cases) EXPECT_EQ(SensorItemOfSlot(slot), item) << slot;
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The keys of a hidden ruler box with the box's defaults.
std::string HiddenRulerBox(const std::string& prefix) {
    // Builds the block of lines that one hidden box adds to the section. Both its place keys are
    // -1 and each line ends with CR LF, as in the text it is joined into.
    std::string text;
    for (const char* key :
         {".Left=-1", ".Top=-1", ".Width=20", ".Height=20", ".EnabledMove=1", ".EnabledSize=1",
          ".AutoAnchors=1", ".Anchors.akLeft=1", ".Anchors.akTop=1", ".Anchors.akRight=0",
          ".Anchors.akBottom=0", ".SnapToChartRect=1", ".SnapToBounds=1", ".SnapToPoint=0",
          ".SnapToRect=1", ".BgColor=-2147483624", ".BgTransparency=0"})
        text += prefix + key + "\r\n";
    return text;
}

// The ruler's keys after the older readers' ones, in their order, with a decimal comma.
TEST(OscSettingsKeys, WriterPutsTheRulerKeysInOrder) {
    // Only the fields set here differ from the defaults of TOscSettings, so the other expected
    // lines also pin those defaults down.
    TOscSettings s;
    s.ChartWidth = 800;
    s.ChartHeight = 400;
    TOscRulerKeys& r = s.Ruler;
    r.Visible = true;
    r.StartPosition = 0.25;
    r.EndPosition = 0.75;
    // Written in the order OC, OO, CO, CC: 10.5 becomes RulerAngleOO=10,5 and 60 becomes
    // RulerAngleCC=60.
    r.ValveAngles = {50, 10.5, 20, 60};
    r.CylinderOrder = "1-3-4-2";
    r.CylinderVisible[1] = true;
    r.ValveMomentVisible[3] = true;
    r.BoxAlign = 1;
    r.SparkAngle = 12.5;
    r.ValveCount = 2;
    r.ToothCount = 60;
    r.ToothSkip = 2;
    r.ToothTdp = 20;
    r.Ruler.Visible = true;
    // The place is written as a share of the chart's size: 200 of 800 gives Ruler.Left=0,25 and
    // 100 of 400 gives Ruler.Top=0,25.
    r.Ruler.LeftEx = 200;
    r.Ruler.TopEx = 100;
    // A bit set that is written as one key for each edge; 8 is bit 3, the fourth key, so esBottom
    // is 1 and the other three are 0.
    r.PhsSnapRectEdges = 8;  // esBottom
    r.PtAxisIndex = 3;
    r.AutotuneCaption = "ДД";
    // Bit sets again, with one key for each button: 6 has bits 1 and 2, so abScale and abLock are
    // visible, and the 4 below has bit 2, so only abLock is down.
    r.AutotuneBtVisible = 6;
    r.AutotuneBtDown = 4;
    IniFile ini;
    WriteOscSettings(ini, s, {});
    std::string text;
    for (const std::string& line : ini.ReadSectionValues("Osc")) text += line + "\r\n";
    const auto from = text.find("Ruler.Visible=");
    // Without the key, substr would be called with npos and throw; the assertion ends the test
    // with a plain failure first.
    ASSERT_NE(from, std::string::npos);
    // The visible ruler writes its place, the four hidden boxes -1.
    const std::string hidden = HiddenRulerBox("RulerBox") + HiddenRulerBox("RulerTab") +
                               HiddenRulerBox("RulerPhs") + HiddenRulerBox("RulerImg");
    // Compares all the text from Ruler.Visible to the end of the section. A key that is added,
    // dropped or moved there changes the result, so this list has to be changed along with the
    // writer.
    EXPECT_EQ(
        text.substr(from),
        std::string(
            "Ruler.Visible=1\r\nRuler.StartPosition=0,25\r\nRuler.EndPosition=0,75\r\nRulerMin="
            "0\r\n"
            "RulerMax=720\r\nRulerAngleOC=50\r\nRulerAngleOO=10,5\r\nRulerAngleCO=20\r\n"
            "RulerAngleCC=60\r\nRuler.CylinderMarking=0\r\nRuler.CylinderOrder=1-3-4-2\r\n"
            "Ruler.EnabledValveTimeMove=0\r\nRuler.CylinderVisible0=0\r\nRuler.CylinderVisible1="
            "1\r\n"
            "Ruler.CylinderVisible2=0\r\nRuler.CylinderVisible3=0\r\nRuler.CylinderVisible4=0\r\n"
            "Ruler.CylinderVisible5=0\r\nRuler.CylinderVisible6=0\r\nRuler.CylinderVisible7=0\r\n"
            "Ruler.CylinderVisible8=0\r\nRuler.CylinderVisible9=0\r\nRuler.CylinderVisible10=0\r\n"
            "Ruler.CylinderVisible11=0\r\nRuler.ValveMomentVisible0=0\r\n"
            "Ruler.ValveMomentVisible1=0\r\nRuler.ValveMomentVisible2=0\r\n"
            "Ruler.ValveMomentVisible3=1\r\nRulerShowDP=1\r\nRulerShowVT=1\r\nRulerShowArrow=1\r\n"
            "RulerShowIcon=1\r\nRuler.AbsAngle=0\r\nRuler.RelAngle=0\r\nRuler.Cylinder=0\r\n"
            "Ruler.Open=0\r\nRuler.Overlap=0\r\nRuler.RangeValid=0\r\nRuler.RangeVvt=0\r\n"
            "RulerShowBox=0\r\nRulerShowTab=0\r\nRulerBoxAlign=1\r\nRuler.PhaseBox=0\r\n"
            "Ruler.ImageBox=0\r\nRuler.RpmAvr=0\r\nRuler.RpmCyl=0\r\nRuler.SparkAngle=12,5\r\n"
            "RulerValveCount=2\r\nRulerToothCount=60\r\nRulerToothSkip=2\r\nRulerToothTdp=20\r\n") +
            "Ruler.Left=0,25\r\nRuler.Top=0,25\r\nRuler.Width=20\r\nRuler.Height=20\r\n"
            "Ruler.EnabledMove=1\r\nRuler.EnabledSize=1\r\nRuler.AutoAnchors=1\r\n"
            "Ruler.Anchors.akLeft=1\r\nRuler.Anchors.akTop=1\r\nRuler.Anchors.akRight=0\r\n"
            "Ruler.Anchors.akBottom=0\r\nRuler.SnapToChartRect=1\r\nRuler.SnapToBounds=1\r\n"
            "Ruler.SnapToPoint=0\r\nRuler.SnapToRect=1\r\nRuler.BgColor=-2147483624\r\n"
            "Ruler.BgTransparency=0\r\n" +
            hidden +
            "RulerPhs.StartPosition=0\r\nRulerPhs.EndPosition=100\r\nRulerPhs.VisibleDp=1\r\n"
            "RulerPhs.VisibleName=1\r\nRulerPhs.SnapRectEdges.esLeft=0\r\n"
            "RulerPhs.SnapRectEdges.esTop=0\r\nRulerPhs.SnapRectEdges.esRight=0\r\n"
            "RulerPhs.SnapRectEdges.esBottom=1\r\nRulerImg.StartPosition=0\r\n"
            "RulerImg.EndPosition=100\r\nRulerImg.Smooth=0\r\nRulerImg.Transparency=0\r\n"
            "RulerImg.RefPointVisible=0\r\nRulerImg.SnapRectEdges.esLeft=0\r\n"
            "RulerImg.SnapRectEdges.esTop=0\r\nRulerImg.SnapRectEdges.esRight=0\r\n"
            "RulerImg.SnapRectEdges.esBottom=0\r\nRuler.PtVisibleAbsValue=1\r\n"
            "Ruler.PtVisibleRelValue=1\r\nRuler.PtVisibleAxisValue=1\r\nRuler.PtVisibleRemark=1\r\n"
            "Ruler.PtAxisIndex=3\r\nRuler.PtTextCorner=0\r\nRuler.PtColor=0\r\n"
            "Ruler.PtColorAsAxis=1\r\nRuler.PtTextBgDraw=1\r\nRuler.AutotuneCh=0\r\n"
            "Ruler.AutotuneSig=0\r\nRuler.AutotunePrm=0\r\nRuler.AutotuneCaption=ДД\r\n"
            "Ruler.AutotuneBtVisible.abPrev=0\r\nRuler.AutotuneBtVisible.abScale=1\r\n"
            "Ruler.AutotuneBtVisible.abLock=1\r\nRuler.AutotuneBtVisible.abNext=0\r\n"
            "Ruler.AutotuneBtDown.abPrev=0\r\nRuler.AutotuneBtDown.abScale=0\r\n"
            "Ruler.AutotuneBtDown.abLock=1\r\nRuler.AutotuneBtDown.abNext=0\r\n");
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Before the first load the items do not report changes: the load sets the channel up from
// the sensor it selects, and a save writes its ID back.
TEST(OscSettingsSensors, AFirstLoadSetsTheChannelUpFromTheSensor) {
    // Builds its own unit and window, because it needs a unit that has not loaded any settings
    // yet. The window is declared last and so is destroyed first, before the sensor box and the
    // unit it uses.
    test::TempDir files;
    TMainConfig config;
    config.ProgramFolder = files.path() + "/";
    QtMainThread mainThread;
    ThreadJoiner joiner;
    TOscUnit unit(config);
    TCategorys catalogue(1);
    catalogue[0].Sensors.resize(1);
    catalogue[0].Sensors[0].ID = kIdA;
    catalogue[0].Sensors[0].Name = "Давление";
    std::shared_ptr<TSensorBox> sensors = test::LoadedSensorBox(catalogue);
    TfmOsc w(unit, mainThread, joiner, TOscWindowEnv{});
    IniFile ini;
    ini.LoadFromText(std::string("[Osc]\r\nVersion=1\r\n[Osc.Ch3]\r\nID=") + kIdA + "\r\n");
    w.ChannelTabs().SetSensorBox(sensors.get());
    // The whole case rests on this being the first load, so the test stops here if settings have
    // been loaded already.
    ASSERT_FALSE(unit.SettingsLoaded());
    w.LoadSettings(&ini, osp::spWorkSpace);
    EXPECT_EQ(w.Controls.Ch[3].Sensor.ID, kIdA);
    // The file gives only the ID, so the name can only have come from the catalogue's sensor.
    EXPECT_EQ(w.Controls.Ch[3].Sensor.Name, "Давление");
    EXPECT_EQ(w.ChannelTabs().siSensor[3]->ID(), kIdA);
    // Channel 4 has no key in the text and must not pick up the sensor of channel 3.
    EXPECT_TRUE(w.Controls.Ch[4].Sensor.ID.empty());
    IniFile out;
    w.SaveSettings(&out);
    EXPECT_EQ(out.ReadString("Osc.Ch3", "ID", ""), kIdA);
}

}  // namespace
}  // namespace vx
