// The oscilloscope's settings: the key writer against a golden text, the reader's parts,
// defaults and mends on in-memory ini objects, the window loading back by parts what it
// saved, and the grid-box pair on a real chart.
#include <gtest/gtest.h>
#include <QDir>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "app/Broadcast.h"
#include "app/CarList.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/AxisCaptionBox.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/settings/OscSettingsKeys.h"
#include "oscilloscope/settings/OscWorkspacePack.h"
#include "platform/IniFile.h"
#include "tests/oscilloscope/OscWindowBase.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

// Builds the ini object from text alone, so a test can state the exact keys it holds, broken ones
// included, with no file on disk. It is returned by value, which lets callers pass it straight
// into a reader.
IniFile FromText(const std::string& text) {
    IniFile ini;
    ini.LoadFromText(text);
    return ini;
}

// The lines of one section as "key=value", each ended by CRLF.
std::string SectionText(const IniFile& ini, const std::string& section) {
    std::string out;
    // The lines are joined in the order the section holds them, so a comparison with a golden text
    // also fails on a key that moved, not only on a wrong value.
    for (const std::string& line : ini.ReadSectionValues(section)) out += line + "\r\n";
    return out;
}

// ---- The plain record ----

TOscSettings FixedRecord() {
    TOscSettings s;
    s.WindowCaption = "Осциллограф";
    s.Ch = {true, false, true, false, false, false, false, true, true, false};
    s.ChActive = 2;
    s.OpenDataFileDir = "/d/Data/";
    // The chart size is the divisor for the box places below. Pixels are stored as fractions of
    // it: 200 of 800 gives Left=0,25 and 100 of 400 gives Top=0,25. Changing either size changes
    // the golden text.
    s.ChartWidth = 800;
    s.ChartHeight = 400;
    s.GridInc = 0.25;
    s.MarkerPosBox.Visible = false;
    s.MarkerPosBox.LeftEx = 200;
    s.MarkerPosBox.TopEx = 100;
    s.ModeMet = 1;
    // These three give the sample counts of the older keys: 0.02 s at 100000 per second is 2000
    // samples, written as RecordLen=2001, and 0.005 s gives PreTrgLen=500. The view then runs from
    // -0.005 to 0.015.
    s.Frec = 100000;
    s.AxisLen = 0.02;
    s.PreValue = 0.005;
    s.TriggerCh = 3;
    s.Trigger = true;
    s.TriggerAbsLev = 1.5;
    TOscChannelKeys& c = s.Channels[7];
    c.Caption = "Датчик";
    c.Range = 2.5;
    c.Mux = true;
    c.Pga = 2;
    // Without these boxes the section carries no key groups for them and ends with the caption
    // box; the two Visible... keys are still written, as 0.
    c.HasSignalBox = c.HasMarkerBox = false;
    // The caption box is hidden here, and a hidden axis box writes its place only when Placed is
    // set. Without this line Left and Top would come out as -1 instead of 0,5 and 0,25.
    c.CaptionBox.Placed = true;
    c.CaptionBox.LeftEx = 400;
    c.CaptionBox.TopEx = 100;
    return s;
}

// Pins names, order and number format of the written keys. Moving a key, renaming it or writing a
// decimal point breaks the comparison, so a deliberate change to the writer has to be made in the
// golden text as well.
TEST(OscSettingsKeys, WriterPutsEveryKeyInOrderWithDecimalComma) {
    IniFile ini;
    // The callback writes a key of its own, which must turn up inside "Osc" between ChartHeight
    // and btSaveAutoStop. That shows the point at which the writer hands over to the options.
    WriteOscSettings(ini, FixedRecord(), [](IniFile& i) { i.WriteInteger("Osc", "Option", 7); });
    // The caption is stored under the key "0" with an exclamation mark added to its end.
    EXPECT_EQ(SectionText(ini, "Window"), "0=Осциллограф!\r\n");

    // "Osc" up to the ruler keys.
    std::string text;
    for (const std::string& line : ini.ReadSectionValues("Osc")) text += line + "\r\n";
    // The search has to succeed before the cut: with npos, substr would return the whole section
    // and the failure would show a long, misleading difference.
    const auto to = text.find("Ruler.Visible=");
    ASSERT_NE(to, std::string::npos);
    // Besides the values set in FixedRecord this holds the defaults of the untouched fields, such
    // as FrameDelay=80, so changing a default in TOscSettings also fails here. Colours are plain
    // decimal numbers: 16777215 is the white of the chart background.
    EXPECT_EQ(text.substr(0, to),
              "Version=1\r\nCh0=1\r\nCh1=0\r\nCh2=1\r\nCh3=0\r\nCh4=0\r\nCh5=0\r\nCh6=0\r\n"
              "Ch7=1\r\nCh8=1\r\nCh9=0\r\nChActive=2\r\nControl=0\r\n"
              "OpenDataFileDir=/d/Data/\r\nSaveDataFileDir=\r\nLoadWorkSpaceDir=\r\n"
              "EtalonFileDir=\r\n"
              "Ruler.EtalonDir=\r\nAlignUserFile1=\r\nAlignUserTitle1=\r\nAlignUserFile2=\r\n"
              "AlignUserTitle2=\r\nEtalonRefPoint=0\r\nEtalonSmooth=0\r\nEtalonTransparency=0\r\n"
              "EtalonEnabledMove=1\r\nEtalonEnabledSize=1\r\nChartWidth=800\r\nChartHeight=400\r\n"
              "Option=7\r\nbtSaveAutoStop=0\r\ntbCh=1\r\ncscbMain.GridStatic=0\r\n"
              "cscbMain.GridInc=0,25\r\ncscbMain.GridIncAuto=1\r\ncscbMain.GridIncVisible=1\r\n"
              "cscbMain.MGridVisible=1\r\ncscbMain.MGridInc=0\r\ncscbMain.MGridIncAuto=1\r\n"
              "cscbMain.MGridIncVisible=1\r\ncscbMain.FrameDelay=80\r\n"
              // A hidden box still writes its place.
              "MarkerPosBox.Visible=0\r\nMarkerPosBox.Left=0,25\r\nMarkerPosBox.Top=0,25\r\n"
              "MarkerPosBox.Width=72\r\nMarkerPosBox.Height=15\r\nMarkerPosBox.EnabledMove=1\r\n"
              "MarkerPosBox.EnabledSize=1\r\nMarkerPosBox.AutoAnchors=1\r\n"
              "MarkerPosBox.Anchors.akLeft=0\r\nMarkerPosBox.Anchors.akTop=0\r\n"
              "MarkerPosBox.Anchors.akRight=1\r\nMarkerPosBox.Anchors.akBottom=1\r\n"
              "MarkerPosBox.SnapToChartRect=1\r\nMarkerPosBox.SnapToBounds=1\r\n"
              "chMain.Color=16777215\r\nchMain.Frame.Color=0\r\n"
              "chMain.BottomAxis.Axis.Color=0\r\nchMain.BottomAxis.Title.Font.Color=0\r\n"
              "chMain.BottomAxis.Grid.Color=8421504\r\nchMain.BottomAxis.Grid.Visible=1\r\n"
              "cscbMain.ZoomRectBrushColor=13349287\r\ncscbMain.ZoomRectTransparency=70\r\n"
              "stxMain.SelectedBrushColor=0\r\nstxMain.SelectedMarkerColor=0\r\n"
              "stxMain.SelectedTransparency=0\r\nmrtxM1.Pen.Color=0\r\nmrtxM2.Pen.Color=0\r\n"
              "ModeMet=1\r\nFrec=100000\r\nAxisLen=0,02\r\nPreValue=0,005\r\nTriggerCh=3\r\n"
              "Trigger=1\r\nTriggerEdge=1\r\nTriggerAbsLev=1,5\r\n"
              // Older readers: the view in samples, one sample longer than the view.
              "SigMin=-0,005\r\nSigMax=0,015\r\nSigLenRec=0,02\r\nZoomIndex=10\r\nWinStr=0\r\n"
              "WinLen=1\r\nRecordLen=2001\r\nPreTrgLen=500\r\n");
    // Channel 7 stands for the ordinary slots. Its box place comes from the chart size of the
    // whole record: 400 of 800 is 0,5 and 100 of 400 is 0,25.
    EXPECT_EQ(SectionText(ini, "Osc.Ch7"),
              "Caption=Датчик\r\nRange=2,5\r\nInverse=0\r\nID=\r\nMux=1\r\nPga=2\r\n"
              "Shift=0,5\r\nDrift=0\r\nScale=1\r\nMinimum=-10\r\nMaximum=10\r\n"
              "StartPosition=0\r\nEndPosition=100\r\nAxisLayout=0\r\nVisibleGrid=1\r\n"
              "VisibleGridMinor=1\r\nVisibleLabel=0\r\nVisibleFrame=0\r\n"
              "VisibleZoomViewfinder=1\r\nVisibleMarker=1\r\nVisibleCaptionBox=0\r\n"
              "VisibleSignalBox=0\r\nVisibleMarkerBox=0\r\nColor=255\r\nSeriesWidth=1\r\n"
              "GridTransparency=50\r\nZoomRectBrushColor=13349287\r\nZoomRectTransparency=70\r\n"
              "CaptionBox.VisibleNumber=1\r\nCaptionBox.VisibleCaption=1\r\n"
              "CaptionBox.Alignment=0\r\nCaptionBox.Left=0,5\r\nCaptionBox.Top=0,25\r\n"
              "CaptionBox.Width=20\r\nCaptionBox.Height=20\r\nCaptionBox.EnabledMove=1\r\n"
              "CaptionBox.EnabledSize=1\r\nCaptionBox.AutoAnchors=1\r\n"
              "CaptionBox.Anchors.akLeft=1\r\nCaptionBox.Anchors.akTop=1\r\n"
              "CaptionBox.Anchors.akRight=0\r\nCaptionBox.Anchors.akBottom=0\r\n"
              "CaptionBox.SnapToChartRect=1\r\nCaptionBox.SnapToBounds=1\r\n"
              "CaptionBox.SnapToPoint=0\r\nCaptionBox.SnapToRect=1\r\n"
              "CaptionBox.BgColorAsChart=1\r\nCaptionBox.BgColor=-2147483624\r\n"
              "CaptionBox.BgTransparency=0\r\n");
    // Every slot is written, the reference too; the recent lists have their sections.
    EXPECT_TRUE(ini.SectionExists("Osc.Ch9"));
    // Key names differ by slot: channel 7 writes "Mux", channel 5 "Mux5", and channel 8 has
    // "ThCh9" but no "Inverse". The default "?" tells a missing key from a written 0.
    EXPECT_EQ(ini.ReadString("Osc.Ch5", "Mux5", "?"), "0");
    EXPECT_EQ(ini.ReadString("Osc.Ch8", "ThCh9", "?"), "0");
    EXPECT_FALSE(ini.ValueExists("Osc.Ch8", "Inverse"));
    // An empty list still writes its Count. The default of -1 would show if the key were absent,
    // which a default of 0 would hide.
    EXPECT_EQ(ini.ReadInteger("Osc.EtalonFileList", "Count", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Osc.RulerRecentlyt", "Count", -1), 0);
}

// WidenParts turns the caller's choice into the mask the reader tests. The numbers agree with what
// the tests below read back: 0x040, the axis bands, lies in 0x1FD and 0x1FA but not in 0x184, so
// loading the view options leaves the bands alone.
TEST(OscSettingsKeys, PartsAreWidenedBeforeReading) {
    EXPECT_EQ(WidenParts(osp::spAll), 0x1FD);
    EXPECT_EQ(WidenParts(osp::spWorkSpace), 0x1FA);
    EXPECT_EQ(WidenParts(osp::spViewOpt), 0x184);
    EXPECT_EQ(WidenParts(osp::spAxisPos), 0x040);
}

// One ini is read twice with different parts into fresh records. A field outside the chosen parts
// must still show its default, so the values changed below all differ from the defaults they are
// checked against.
TEST(OscSettingsKeys, WhatIsReadBackDependsOnTheParts) {
    IniFile ini;
    TOscSettings written = FixedRecord();
    written.Channels[7].StartPosition = 20;
    written.Channels[7].Color = 0x00FF00;
    written.Channels[7].GridTransparency = 10;
    written.Channels[9].Caption = "Эталон";
    written.ChartColor = 0x101010;
    // The empty last argument means no options callback; the writer has to accept that and go on
    // to the following keys.
    WriteOscSettings(ini, written, {});

    // A workspace: channels and controls, not the view colours, grid transparency, the
    // reference slot.
    TOscSettings s;
    s.ChartWidth = 800;
    s.ChartHeight = 400;
    ReadOscSettings(ini, osp::spWorkSpace, {true, ""}, s);
    EXPECT_EQ(s.Channels[7].Caption, "Датчик");
    EXPECT_EQ(s.Channels[7].StartPosition, 20);
    EXPECT_EQ(s.Channels[7].Color, 0x00FF00u);
    // The file holds 10; 50 is the default of a fresh record, so the key was passed over. The
    // empty caption of slot 9 and the white chart colour below show the same.
    EXPECT_EQ(s.Channels[7].GridTransparency, 50);
    EXPECT_EQ(s.Channels[9].Caption, "");
    EXPECT_EQ(s.ChartColor, clWhite);
    EXPECT_EQ(s.Frec, 100000);
    EXPECT_EQ(s.TriggerCh, 3);
    EXPECT_EQ(s.Ch, written.Ch);

    // The axis bands alone.
    TOscSettings bands;
    ReadOscSettings(ini, osp::spAxisPos, {true, ""}, bands);
    // Only the band position arrives. Caption, colour and Frec come from the same ini but belong
    // to other parts, so they keep the defaults "", red and 1000.
    EXPECT_EQ(bands.Channels[7].StartPosition, 20);
    EXPECT_EQ(bands.Channels[7].Caption, "");
    EXPECT_EQ(bands.Channels[7].Color, clRed);
    EXPECT_EQ(bands.Frec, 1000);
}

// A missing Ch0 to Ch9 key must fall back to the slot's present state. The mix of on and off slots
// matters: a reader that took either true or false for a missing key would change some of them.
TEST(OscSettingsKeys, MissingChannelKeysKeepEverySlot) {
    const IniFile ini = FromText("[Osc]\r\nVersion=1\r\nFrec=5000\r\n");
    TOscSettings s;
    s.Ch = {true, true, false, true, false, true, false, true, true, true};
    const auto before = s.Ch;
    // Frec is in the text and is read, which shows that the untouched slots are not merely the
    // result of a read that did nothing.
    ReadOscSettings(ini, osp::spWorkSpace, {true, ""}, s);
    EXPECT_EQ(s.Ch, before);
    EXPECT_EQ(s.Frec, 5000);
}

TEST(OscSettingsKeys, OlderWorkspacesGiveTheViewInSamples) {
    EXPECT_EQ(OlderSampleStep(1e6), 1e-6);
    // No Version key, so the reader takes the older form and works out times from sample counts.
    // The step is 1e-6 s, the record lasts 20000 * 1e-6 = 0.02 s and WinLen 0,5 leaves a view of
    // 0.01 s; 500 samples before the trigger are 0.0005 s.
    const IniFile ini =
        FromText("[Osc]\r\nFrec=1000000\r\nRecordLen=20000\r\nPreTrgLen=500\r\nWinLen=0,5\r\n");
    TOscSettings s;
    ReadOscSettings(ini, osp::spWorkSpace, {true, ""}, s);
    EXPECT_EQ(s.Version, 0);
    // The exact comparison relies on the factors being multiplied in the same order as in the
    // reader; regrouping them there may change the last bit and fail this line.
    EXPECT_EQ(s.AxisLen, 20000 * 1e-6 * 0.5);
    EXPECT_EQ(s.PreValue, 500 * 1e-6);

    // Missing: "WinLen" 1, the samples from the present view.
    TOscSettings d;
    d.AxisLen = 0.004;
    d.PreValue = 0.001;
    // With RecordLen and PreTrgLen missing too, the counts are derived from the present view:
    // 0.004 s becomes 4000 samples and 0.001 s becomes 1000, then both turn back into times. The
    // view survives, though only to within rounding, hence the looser comparison below.
    ReadOscSettings(FromText("[Osc]\r\nFrec=1000000\r\n"), osp::spControls, {true, ""}, d);
    EXPECT_DOUBLE_EQ(d.AxisLen, 0.004);
    EXPECT_DOUBLE_EQ(d.PreValue, 0.001);
}

// Values that would break the window keep the present ones.
TEST(OscSettingsKeys, OutOfRangeOrNonFiniteValuesKeepThePresentOnes) {
    // A row holds the keys of one damaged "Osc" section and a test that the fields they aim at
    // still have the values set before the read.
    struct Case {
        const char* keys;
        std::function<bool(const TOscSettings&)> kept;
    };
    // Refused values are dropped, not moved to the nearest limit: ChActive=10 leaves 4 rather than
    // 9, and RulerImg.Transparency=101 leaves 40 rather than 100. The Frec rows also guard the
    // older form, where the view is worked out from the rate, so a bad rate must not reach
    // AxisLen.
    const Case cases[] = {
        {"Frec=0\r\nRecordLen=100\r\nPreTrgLen=10",
         [](const TOscSettings& s) { return s.AxisLen == 0.02 && s.PreValue == 0.001; }},
        {"Frec=-1000\r\nRecordLen=100",
         [](const TOscSettings& s) { return s.AxisLen == 0.02 && s.PreValue == 0.001; }},
        {"Frec=INF\r\nRecordLen=100",
         [](const TOscSettings& s) { return s.AxisLen == 0.02 && s.Frec == 1000; }},
        {"Frec=1e9\r\nRecordLen=100",  // no whole step of the older clock
         [](const TOscSettings& s) { return s.AxisLen == 0.02; }},
        {"Frec=NAN\r\nRecordLen=100",
         [](const TOscSettings& s) { return s.AxisLen == 0.02 && s.Frec == 1000; }},
        {"Version=1\r\nAxisLen=nan\r\nPreValue=inf",
         [](const TOscSettings& s) { return s.AxisLen == 0.02 && s.PreValue == 0.001; }},
        {"ChActive=10", [](const TOscSettings& s) { return s.ChActive == 4; }},
        {"ChActive=-1", [](const TOscSettings& s) { return s.ChActive == 4; }},
        {"ModeMet=3", [](const TOscSettings& s) { return s.ModeMet == 2; }},
        {"TriggerCh=9", [](const TOscSettings& s) { return s.TriggerCh == 1; }},
        {"TriggerCh=-1", [](const TOscSettings& s) { return s.TriggerCh == 1; }},
        {"Ruler.PtAxisIndex=10", [](const TOscSettings& s) { return s.Ruler.PtAxisIndex == 3; }},
        {"TriggerAbsLev=nan", [](const TOscSettings& s) { return s.TriggerAbsLev == 0.5; }},
        {"RulerBoxAlign=2", [](const TOscSettings& s) { return s.Ruler.BoxAlign == 1; }},
        {"Ruler.PtTextCorner=4", [](const TOscSettings& s) { return s.Ruler.PtTextCorner == 2; }},
        {"Ruler.AutotuneCh=9", [](const TOscSettings& s) { return s.Ruler.AutotuneCh == 5; }},
        {"Ruler.AutotuneSig=-1", [](const TOscSettings& s) { return s.Ruler.AutotuneSig == 3; }},
        {"RulerImg.Transparency=101",
         [](const TOscSettings& s) { return s.Ruler.ImgTransparency == 40; }},
        {"RulerValveCount=0", [](const TOscSettings& s) { return s.Ruler.ValveCount == 4; }},
        {"EtalonTransparency=-5", [](const TOscSettings& s) { return s.EtalonTransparency == 20; }},
        {"Ruler.StartPosition=inf\r\nRulerImg.EndPosition=nan",
         [](const TOscSettings& s) {
             // One row covers two fields, so a reader that refuses inf but lets nan through still
             // fails.
             return s.Ruler.StartPosition == 0.25 && s.Ruler.ImgEnd == 90;
         }},
    };
    for (const Case& c : cases) {
        // A new record for every row, so a value wrongly accepted in one row cannot influence the
        // next. The present values below must lie within the ranges and differ from the damaged
        // ones, or a row would prove nothing.
        TOscSettings s;
        s.Version = 1;
        s.AxisLen = 0.02;
        s.PreValue = 0.001;
        s.ChActive = 4;
        s.ModeMet = 2;
        s.TriggerCh = 1;
        s.TriggerAbsLev = 0.5;
        s.Ruler.PtAxisIndex = 3;
        s.Ruler.BoxAlign = 1;
        s.Ruler.PtTextCorner = 2;
        s.Ruler.AutotuneCh = 5;
        s.Ruler.AutotuneSig = 3;
        s.Ruler.ImgTransparency = 40;
        s.Ruler.ValveCount = 4;
        s.Ruler.StartPosition = 0.25;
        s.Ruler.ImgEnd = 90;
        s.EtalonTransparency = 20;
        ReadOscSettings(FromText(std::string("[Osc]\r\n") + c.keys + "\r\n"), osp::spAll,
                        {true, ""}, s);
        // The keys are printed with a failure, because the rows share this line and could not be
        // told apart otherwise.
        EXPECT_TRUE(c.kept(s)) << c.keys;
    }
    // Within range they are taken; a point axis below 0 is none.
    TOscSettings s;
    // Covers the edges that are accepted. TriggerCh=255 is taken although 9 was refused above, so
    // the valid values are not one unbroken range. In slots 2 and 3 a good value stands next to a
    // bad one: AxisLayout 1 is taken, 2 leaves the default 0.
    ReadOscSettings(FromText("[Osc]\r\nChActive=9\r\nTriggerCh=255\r\nRuler.PtAxisIndex=-5\r\n"
                             "[Osc.Ch2]\r\nAxisLayout=1\r\nSignalBox.ImpLevel=1\r\n"
                             "[Osc.Ch3]\r\nAxisLayout=2\r\nSignalBox.ImpLevel=7\r\n"
                             "CaptionBox.Left=1,5\r\nCaptionBox.Top=0,5\r\n"),
                    osp::spAll, {true, ""}, s);
    EXPECT_EQ(s.ChActive, 9);
    EXPECT_EQ(s.TriggerCh, 255);
    EXPECT_EQ(s.Ruler.PtAxisIndex, -1);
    EXPECT_EQ(s.Channels[2].AxisLayout, 1);
    EXPECT_EQ(s.Channels[3].AxisLayout, 0);
    EXPECT_EQ(s.Channels[2].SignalImpLevel, 1);
    EXPECT_EQ(s.Channels[3].SignalImpLevel, 0);
    // A fraction outside the chart is not taken: the pair is then incomplete.
    EXPECT_EQ(s.Channels[3].CaptionBox.LeftEx, 0);
    // Left=1,5 lies outside 0 to 1, so the valid Top=0,5 beside it is of no use: a place needs
    // both fractions. NaN in PendingLeft means that no place is waiting to be applied at a later
    // paint.
    EXPECT_TRUE(std::isnan(s.Channels[3].CaptionBox.PendingLeft));
}

// The three tooth values describe one wheel, so they are taken together or not at all. Mixing a
// new count with an old gap would give a wheel that neither the file nor the present settings
// describe.
TEST(OscSettingsKeys, ToothKeysAreTakenOnlyAllThreeAboveZero) {
    struct Case {
        const char* keys;
        int count, skip, tdp;
    };
    // In the second row the count 60 and Tdp 20 are valid, yet the Skip of 0 throws out all three
    // and 36, 1, 6 stay. In the third the missing Skip is filled from the present 1 before the
    // test, so the set passes as 60, 1, 20.
    const Case cases[] = {
        {"RulerToothCount=60\r\nRulerToothSkip=2\r\nRulerToothTdp=20", 60, 2, 20},
        {"RulerToothCount=60\r\nRulerToothSkip=0\r\nRulerToothTdp=20", 36, 1, 6},
        {"RulerToothCount=60\r\nRulerToothTdp=20", 60, 1, 20},  // missing: the present 1
        {"RulerToothCount=-60\r\nRulerToothSkip=2\r\nRulerToothTdp=20", 36, 1, 6},
    };
    for (const Case& c : cases) {
        TOscSettings s;
        s.Ruler.ToothCount = 36;
        s.Ruler.ToothSkip = 1;
        s.Ruler.ToothTdp = 6;
        ReadOscSettings(FromText(std::string("[Osc]\r\n") + c.keys + "\r\n"), osp::spRuler,
                        {true, ""}, s);
        EXPECT_EQ(s.Ruler.ToothCount, c.count) << c.keys;
        EXPECT_EQ(s.Ruler.ToothSkip, c.skip) << c.keys;
        EXPECT_EQ(s.Ruler.ToothTdp, c.tdp) << c.keys;
    }
}

// A place is written when the box is visible or, for an axis box, was put somewhere before it was
// hidden. Otherwise -1 is stored, which the reader takes as no place.
TEST(OscSettingsKeys, BoxPlacesAreWrittenOnlyForPlacedOrVisibleBoxes) {
    struct Case {
        bool axis, visible, placed;
        const char* left;
    };
    const Case cases[] = {
        {true, false, false, "-1"},   // a hidden axis box never put anywhere
        {true, false, true, "0,25"},  // put somewhere, then hidden
        {false, false, false, "-1"},  // a hidden ruler box
        {false, true, false, "0,25"},
    };
    for (const Case& c : cases) {
        TOscBoxKeys b;
        b.IsAxisBox = c.axis;
        b.Visible = c.visible;
        b.Placed = c.placed;
        // 100 pixels of the 400 wide chart passed to the writer give the 0,25 expected in the
        // table.
        b.LeftEx = 100;
        IniFile ini;
        WriteBoxKeys(ini, "S", "B", b, 400, 200);
        EXPECT_EQ(ini.ReadString("S", "B.Left", ""), c.left);
        // The background keys belong to the axis boxes only; a ruler box must not gain them.
        EXPECT_EQ(ini.ValueExists("S", "B.BgColorAsChart"), c.axis);
    }
}

TEST(OscSettingsKeys, AxisBoxPlacesFollowTheMinusOneRules) {
    const IniFile ini =
        FromText("[S]\r\nA.Left=0,5\r\nA.Top=0,25\r\nB.Left=-1\r\nB.Top=0,5\r\nB.Width=50\r\n");
    // A visible axis box with both fractions: 0.5 of 800 gives 400 and 0.25 of 400 gives 100.
    // Relayout is set as well, so that the box is laid out again from the new place.
    TOscBoxKeys a{.IsAxisBox = true, .Visible = true};
    ReadBoxKeys(ini, "S", "A", osp::spChannels, 800, 400, false, a);
    EXPECT_TRUE(a.Placed);
    EXPECT_TRUE(a.Relayout);
    EXPECT_EQ(a.LeftEx, 400);
    EXPECT_EQ(a.TopEx, 100);
    EXPECT_EQ(a.PendingLeft, 0.5);  // the first load also waits for the final chart size

    // Left=-1 clears Placed, and the Top of 0,5 beside it is ignored. The old LeftEx of 7 stays as
    // it was, while Width, which does not depend on the place, is still taken.
    TOscBoxKeys b{.IsAxisBox = true, .Visible = false, .Placed = true, .LeftEx = 7};
    ReadBoxKeys(ini, "S", "B", osp::spChannels, 800, 400, true, b);
    EXPECT_FALSE(b.Placed);
    EXPECT_EQ(b.LeftEx, 7);
    EXPECT_EQ(b.Width, 50);
    EXPECT_TRUE(std::isnan(b.PendingLeft));
}

// ---- The window ----

class OscSettingsWindow : public test::OscWindowBase {
protected:
    void SetUp() override { MakeWindow({}, 900, 420, true, true); }

    // State A, then what every part changes set to state B.
    void SetState(bool a) {
        TfmOsc& w = *win_;
        for (int n = 0; n < kOscChannels; ++n) {
            // State A switches on the even slots and state B the odd ones, so no slot is in the
            // same state in both and a slot left unread is always noticed.
            w.Controls.Ch[static_cast<std::size_t>(n)].On = a ? n % 2 == 0 : n % 2 == 1;
            w.Controls.Ch[static_cast<std::size_t>(n)].Caption =
                (a ? "A" : "B") + std::to_string(n);
            TAxisControlToolEx* t = Probe(w).actxCh[static_cast<std::size_t>(n)];
            // The first argument comes back as Shift and the third as Scale. The numbers are exact
            // in binary and in decimal text, so SeenA can compare them with == after a trip
            // through the ini.
            t->SetSDS(a ? 0.25 : 0.75, 0, a ? 0.5 : 0.25);
            t->SetPosition(a ? 10 : 30, a ? 60 : 90);
            t->SetColor(a ? 0x0000A0 : 0x00B000);
            t->SetVisibleLabel(a);
            t->SetGridTransparency(a ? 20 : 80);
            t->CaptionBox()->SetBgTransparency(a ? 15 : 45);
        }
        // The Controls fields were set directly, past the widgets, so the widgets have to be
        // brought level before anything is saved or compared.
        w.ControlsToWidgets();
        Probe(w).chMain->SetColor(a ? 0xE0E0E0 : 0xF0F0F0);
        Probe(w).cscbMain->Model().ZoomRectTransparency = a ? 30 : 60;
    }
    struct Seen {
        bool on, caption, sds, band, look, color, gridTransparency, boxBg;
    };
    // Which of the groups of slot n show state A.
    Seen SeenA(int n) const {
        const TfmOsc& w = *win_;
        const TAxisControlToolEx* t = Probe(w).actxCh[static_cast<std::size_t>(n)];
        // Every flag is true for state A and false for state B. The flags therefore say where a
        // group came from: A means it was read from the file, B that the load left it alone.
        return {w.Controls.Ch[static_cast<std::size_t>(n)].On == (n % 2 == 0),
                w.Controls.Ch[static_cast<std::size_t>(n)].Caption == "A" + std::to_string(n),
                t->Scale() == 0.5 && t->Shift() == 0.25,
                t->StartPosition() == 10,
                t->VisibleLabel(),
                t->Color() == 0x0000A0u,
                t->GridTransparency() == 20,
                t->CaptionBox()->BgTransparency() == 15};
    }
};

TEST_F(OscSettingsWindow, LoadsBackByParts) {
    struct Case {
        TOscSettingsParts parts;
        Seen slot;  // what slots 0..8 take from the file
        bool chartColor;
    };
    // The rows overlap on purpose. Look and colour belong both to a workspace and to the view
    // options, grid transparency and box background only to the view options, and the axis
    // position part brings back the band and nothing else.
    const Case cases[] = {
        {osp::spWorkSpace, {true, true, true, true, true, true, false, false}, false},
        {osp::spViewOpt, {false, false, false, false, true, true, true, true}, true},
        {osp::spAxisPos, {false, false, false, true, false, false, false, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parts);
        // The order is what makes the check work: A is saved, B replaces it in the window, and
        // only then is the file loaded. An A found afterwards can only have come from the ini.
        SetState(true);
        IniFile ini;
        win_->SaveSettings(&ini);
        SetState(false);
        win_->LoadSettings(&ini, c.parts);
        for (int n = 0; n < kOscReadSlots; ++n) {
            const Seen s = SeenA(n);
            EXPECT_EQ(s.on, c.slot.on) << n;
            EXPECT_EQ(s.caption, c.slot.caption) << n;
            EXPECT_EQ(s.sds, c.slot.sds) << n;
            EXPECT_EQ(s.band, c.slot.band) << n;
            EXPECT_EQ(s.look, c.slot.look) << n;
            EXPECT_EQ(s.color, c.slot.color) << n;
            EXPECT_EQ(s.gridTransparency, c.slot.gridTransparency) << n;
            EXPECT_EQ(s.boxBg, c.slot.boxBg) << n;
        }
        // The reference slot is written, never read.
        const Seen ref = SeenA(kChEtalon);
        // The slot's section is in the file with state A, so any of these flags being true would
        // mean that the reader had gone past the readable slots.
        EXPECT_FALSE(ref.on || ref.caption || ref.sds || ref.band || ref.color);
        EXPECT_EQ(Probe(*win_).chMain->Color() == 0xE0E0E0u, c.chartColor);
        EXPECT_EQ(Probe(*win_).cscbMain->Model().ZoomRectTransparency == 30, c.chartColor);
        // The widgets follow the controls.
        EXPECT_EQ(win_->ChannelTabs().btOnOff[1]->isChecked(), win_->Controls.Ch[1].On);
    }
}

// The channel tab the user left comes back with the set-up (the main configuration at a
// restart, a workspace): the tab drawn as the active one, the page under it and the channel
// the analyses read as the active one are the same.
TEST_F(OscSettingsWindow, TheActiveTabComesBackWithTheSetUp) {
    TChannelTabs& tabs = win_->ChannelTabs();
    // Sends a real mouse click to the tab bar, so the window's own handlers run as they do for a
    // user, instead of setting the index behind their back.
    const auto click = [&tabs](int tab) {
        QTest::mouseClick(tabs.pcCh->tabBar(), Qt::LeftButton, {},
                          tabs.pcCh->tabBar()->tabRect(tab).center());
    };
    // Compares three things that could drift apart: the channel the tabs report, the tab drawn as
    // current and the page shown.
    const auto expectShown = [&](int tab) {
        EXPECT_EQ(tabs.ActiveChannel(), tab);
        EXPECT_EQ(tabs.pcCh->tabBar()->currentIndex(), tab);
        EXPECT_EQ(tabs.pcCh->currentWidget(), tabs.pcCh->widget(tab)) << "the page under it";
        // The tabs' look is the one the active tab gives, not left from another.
        const auto colours = win_->State().TabColor;
        tabs.RepaintTabs();
        EXPECT_EQ(win_->State().TabColor, colours);
    };
    for (const TOscSettingsParts parts : {osp::spAll, osp::spWorkSpace}) {
        SCOPED_TRACE(parts);
        click(6);
        expectShown(6);
        IniFile ini;
        win_->SaveSettings(&ini);
        EXPECT_EQ(ini.ReadInteger("Osc", "ChActive", -1), 6);
        // Moves away from the saved tab first; otherwise a load that did nothing would also end on
        // tab 6.
        click(0);
        expectShown(0);
        win_->LoadSettings(&ini, parts);
        expectShown(6);
        // A damaged value keeps the tab.
        ini.WriteInteger("Osc", "ChActive", 40);
        // Tab 2 is neither the first tab nor the saved one, so falling back to 0 or keeping 6
        // would both be noticed when the value 40 is refused.
        click(2);
        win_->LoadSettings(&ini, parts);
        expectShown(2);
    }
}

// The open and save dialogs' folders travel with the whole set-up only.
TEST_F(OscSettingsWindow, DialogFoldersComeBackWithTheWholeSetUp) {
    // Folders that exist: a missing one gives way to the default.
    const std::string open = files_.path() + "/open/", save = files_.path() + "/save/";
    // Both folders must be on disk before the load, or the reader would answer with the default
    // and the comparison with the saved path would fail.
    std::filesystem::create_directories(open);
    std::filesystem::create_directories(save);
    win_->FileOpen().Folder() = open;
    win_->FileMenu().sdSave.InitialDir = save;
    IniFile ini;
    win_->SaveSettings(&ini);
    EXPECT_EQ(ini.ReadString("Osc", "OpenDataFileDir", ""), open);
    EXPECT_EQ(ini.ReadString("Osc", "SaveDataFileDir", ""), save);
    for (const TOscSettingsParts parts : {osp::spWorkSpace, osp::spAll}) {
        SCOPED_TRACE(parts);
        // Reset in every pass to a path the file does not hold. It must survive the workspace load
        // untouched and be replaced by the load of the whole set-up.
        win_->FileOpen().Folder() = "/elsewhere/";
        win_->FileMenu().sdSave.InitialDir = "/elsewhere/";
        win_->LoadSettings(&ini, parts);
        const bool all = parts == osp::spAll;
        EXPECT_EQ(win_->FileOpen().Folder(), all ? open : "/elsewhere/");
        EXPECT_EQ(win_->FileMenu().sdSave.InitialDir, all ? save : "/elsewhere/");
    }
}

TEST_F(OscSettingsWindow, ControlsComeBackWithAWorkspace) {
    TfmOsc& w = *win_;
    Probe(w).cscbMain->Model().InitViewLen(0.05);
    w.Controls.TriggerEdgeFalling = true;
    w.Controls.TriggerMarker = 1.25;
    w.State().ModeMet = TSignalMode::Osc;
    IniFile ini;
    w.SaveSettings(&ini);
    EXPECT_EQ(ini.ReadFloat("Osc", "AxisLen", 0), 0.05);
    // The window was saved in oscilloscope mode. Changing the stored key to 2 makes file and
    // window differ, so the Recorder mode found after the load must have come from the key.
    ini.WriteInteger("Osc", "ModeMet", 2);
    // Replaces the saved view length and edge, so that the checks below see what the load brought
    // and not what was left over.
    Probe(w).cscbMain->Model().InitViewLen(0.01);
    w.Controls.TriggerEdgeFalling = false;
    w.LoadSettings(&ini, osp::spWorkSpace);
    EXPECT_DOUBLE_EQ(Probe(w).cscbMain->Model().ViewLen, 0.05);
    EXPECT_TRUE(w.Controls.TriggerEdgeFalling);
    EXPECT_EQ(w.Controls.TriggerMarker, 1.25);
    EXPECT_EQ(w.State().ModeMet, TSignalMode::Recorder);
    // The mode buttons have to follow the loaded mode; a load that set only the state would leave
    // the panel showing the old one.
    EXPECT_TRUE(Probe(w).btRec->isChecked());
    EXPECT_FALSE(Probe(w).btOsc->isChecked());
}

// The workspace counts the registration modes from 0; the window holds the signal's mode.
TEST(OscModeMetKey, CountsFromZero) {
    const struct {
        int key;
        TSignalMode mode;
    } cases[] = {{0, TSignalMode::Osc}, {1, TSignalMode::Frames}, {2, TSignalMode::Recorder}};
    for (const auto& c : cases) {
        EXPECT_EQ(ModeMetOfKey(c.key), c.mode) << c.key;
        EXPECT_EQ(ModeMetKey(c.mode), c.key) << c.key;
    }
    // Past either end the nearer mode; no signal is the first mode.
    EXPECT_EQ(ModeMetOfKey(-1), TSignalMode::Osc);
    EXPECT_EQ(ModeMetOfKey(3), TSignalMode::Recorder);
    EXPECT_EQ(ModeMetKey(TSignalMode::None), 0);
}

TEST_F(OscSettingsWindow, ModeMetKeyRoundTripsEveryMode) {
    TfmOsc& w = *win_;
    // Checks all three buttons against one mode, so a second button left pressed fails just as a
    // missing one does.
    const auto buttonsShow = [&w](TSignalMode mode) {
        EXPECT_EQ(Probe(w).btOsc->isChecked(), mode == TSignalMode::Osc);
        EXPECT_EQ(Probe(w).btFrame->isChecked(), mode == TSignalMode::Frames);
        EXPECT_EQ(Probe(w).btRec->isChecked(), mode == TSignalMode::Recorder);
    };
    const struct {
        int key;
        TSignalMode mode;
    } cases[] = {{0, TSignalMode::Osc}, {1, TSignalMode::Frames}, {2, TSignalMode::Recorder}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        IniFile ini;
        w.State().ModeMet = c.mode;
        w.SaveSettings(&ini);
        EXPECT_EQ(ini.ReadInteger("Osc", "ModeMet", -1), c.key);
        // Puts the window into a mode other than the saved one before loading: Recorder when Osc
        // was saved, Osc for the other two.
        w.State().ModeMet = c.mode == TSignalMode::Osc ? TSignalMode::Recorder : TSignalMode::Osc;
        w.LoadSettings(&ini, osp::spWorkSpace);
        EXPECT_EQ(w.State().ModeMet, c.mode);
        buttonsShow(c.mode);
    }
    // A stored value out of range is not taken.
    for (const int key : {-1, 3}) {
        SCOPED_TRACE(key);
        IniFile ini;
        w.SaveSettings(&ini);
        ini.WriteInteger("Osc", "ModeMet", key);
        w.LoadSettings(&ini, osp::spWorkSpace);
        EXPECT_EQ(w.State().ModeMet, TSignalMode::Recorder);
        buttonsShow(TSignalMode::Recorder);
    }
}

// Codes 9 and 6 write and read the window's set-up in the main configuration, and a
// workspace file pushes the present set-up onto the history under the present name.
TEST_F(OscSettingsWindow, MainConfigurationAndWorkspaceNames) {
    TfmOsc& w = *win_;
    w.Controls.Ch[3].Caption = "Давление";
    // Goes through the unit's notification rather than calling the window, so the path from the
    // code to the main configuration is tested too.
    unit_->OscNotify(ncode::SaveSettings);
    EXPECT_EQ(config_.MainIni()->ReadString("Osc.Ch3", "Caption", ""), "Давление");
    EXPECT_EQ(config_.MainIni()->ReadString("Window", "0", ""), "Осциллограф!");
    EXPECT_TRUE(config_.MainIni()->ValueExists("Osc", "RecordOscMax"));  // the options too
    // Overwrites the caption in the window only; the following load has to fetch the old one from
    // the configuration.
    w.Controls.Ch[3].Caption = "x";
    unit_->OscNotify(ncode::LoadSettings);
    EXPECT_EQ(w.Controls.Ch[3].Caption, "Давление");

    // Fixes the clock before the first load, since the name of a set-up without a file includes
    // the time. The value counts days, so 14:03:27 is 50607 seconds divided by 86400, about 0.5857
    // of a day.
    w.Settings().Hooks.Now = [] { return 46000 + (14 * 3600 + 3 * 60 + 27) / 86400.0; };
    const std::string file = files_ / "Engine.ini";
    // The ini is opened on a named file because the history takes its entry name from the file
    // name.
    IniFile ws(file);
    w.SaveSettings(&ws);
    // The first load pushes the set-up that had no file yet, named by caption and time, and makes
    // Engine.ini the present name. The second pushes that one as Engine.ini. The newest entry
    // comes first, so index 0 is Engine.ini and index 1 the timed name.
    w.LoadSettings(&ws, osp::spWorkSpace);
    w.LoadSettings(&ws, osp::spWorkSpace);
    w.LoadSettings(&ws, osp::spViewOpt);  // not a workspace
    TWorkspaceHistory& history = *w.HistoryButton().History();
    ASSERT_EQ(history.Count(), 2);
    EXPECT_EQ(history.EntryName(0), "Engine.ini");
    EXPECT_EQ(history.EntryName(1), "Осциллограф 14:03:27");
    EXPECT_EQ(history.WorkSpaceName(), "Engine.ini");
}

// The history button walks back through earlier set-ups and its list shows them.
TEST_F(OscSettingsWindow, HistoryButtonRestoresAndListsSetUps) {
    TfmOsc& w = *win_;
    QToolButton* button = w.HistoryButton().Button();
    EXPECT_EQ(button->property("picture").toInt(), kHistoryPictureEmpty);
    for (const char* caption : {"A", "B"}) {
        w.Controls.Ch[0].Caption = caption;
        // A click with Shift stores the present set-up, so after the loop the history holds A and,
        // newer, B.
        QTest::mouseClick(button, Qt::LeftButton, Qt::ShiftModifier, button->rect().center());
    }
    EXPECT_EQ(button->property("picture").toInt(), kHistoryPictureAvailable);
    // C is never pushed. The plain clicks below restore B, then A, and the third finds nothing
    // older and leaves the caption alone.
    w.Controls.Ch[0].Caption = "C";
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(w.Controls.Ch[0].Caption, "B");
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(w.Controls.Ch[0].Caption, "A");
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(w.Controls.Ch[0].Caption, "A");  // nothing left
    EXPECT_EQ(button->property("picture").toInt(), kHistoryPictureEmpty);

    QTest::mouseClick(w.HistoryButton().Arrow(), Qt::LeftButton);
    TPopupMenu& menu = w.HistoryButton().Menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.PoppedUp(); }, 2000));
    // Walking back does not remove entries: both are still listed after being restored, and the
    // third line stays hidden because there is no third entry.
    EXPECT_TRUE(menu.Items().Items(0)->Visible());
    EXPECT_TRUE(menu.Items().Items(1)->Visible());
    EXPECT_FALSE(menu.Items().Items(2)->Visible());
    EXPECT_EQ(menu.Items().Items(1)->Tag & (kHistoryTagBold | kHistoryTagGrey),
              kHistoryTagBold | kHistoryTagGrey);  // the first push, restored already
    // Gives the popup time to paint before it is grabbed for the picture.
    QTest::qWait(50);
    // The save below fails if the folder is missing, so it is created first.
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(menu.PopupWidget()->grab().save(QString(VX_TEST_OUTPUT_DIR) +
                                                "/osc_workspace_history.png"));
    menu.ClosePopup();

    // A right click empties the list.
    QTest::mouseClick(button, Qt::RightButton, {}, button->rect().center());
    EXPECT_EQ(w.HistoryButton().History()->Count(), 0);
}

// A car chosen from the car button's menu reaches the window's crank and valve data.
TEST_F(OscSettingsWindow, CarMenuMakesACarCurrentAndTheWindowTakesIt) {
    TMainOptions options;
    TUnitTable units;
    TCarListUnit cars(config_, options, units);
    // Links the car list to the window: a notification sent to the Osc unit through this table
    // ends in the same OscNotify the program uses. Without it the chosen car would never reach the
    // ruler data.
    units.SetReceiver(TNotifyUnit::Osc, [this](std::uint8_t code) { unit_->OscNotify(code); });
    TCarPrm car = EmptyCar();
    car.Name = "Седан";
    car.ToothCount = 60;
    car.ToothSkip = 2;
    car.ToothTdp = 20;
    car.CylinderOrder = "1-2-4-3";
    car.OC = 50;
    car.Vvt = 1;
    cars.CarList.push_back(car);
    cars.CarListChanged = true;
    TfmOsc& w = *win_;
    // The window asks this hook for the current car when it is notified, so it has to be set
    // before the menu item is used.
    w.Settings().Hooks.CurrentCar = [&cars] { return &cars.CurrentCar; };
    w.CarButton().SetCarList(&cars);
    // Four different angles, so that the check at the end shows which of them the car replaced.
    w.Settings().Stored.Ruler.ValveAngles = {1, 2, 3, 4};

    // The item is looked up only after the menu has been opened once by its arrow and closed
    // again.
    QTest::mouseClick(w.CarButton().Arrow(), Qt::LeftButton);
    TPopupMenu& menu = w.CarButton().Menu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.PoppedUp(); }, 2000));
    menu.ClosePopup();
    TMenuItem* item = nullptr;
    for (int i = 0; i < menu.Items().Count(); ++i)
        if (menu.Items().Items(i)->Caption().find("Седан") != std::string::npos)
            item = menu.Items().Items(i);
    ASSERT_NE(item, nullptr);
    // Calls the item's handler directly; the menu is already closed, so there is nothing left to
    // click on.
    item->OnClick(*item);
    EXPECT_EQ(cars.CurrentCar.Name, "Седан");
    const TOscRulerKeys& r = w.Settings().Stored.Ruler;
    EXPECT_EQ(r.ToothCount, 60);
    EXPECT_EQ(r.ToothTdp, 20);
    EXPECT_EQ(r.CylinderOrder, "1-2-4-3");
    // The car gives only OC=50, which replaces the first angle. The other three are not given and
    // keep 2, 3 and 4, rather than becoming 0.
    EXPECT_EQ(r.ValveAngles, (std::array<double, 4>{50, 2, 3, 4}));  // only the given angle
    EXPECT_TRUE(r.RangeVvt);
}

// ---- The grid-box pair ----

class GridBoxPair : public ::testing::Test {
protected:
    void SetUp() override {
        chart_ = std::make_unique<TChart>();
        chart_->resize(400, 200);
        box_ = new TGridBoxToolEx;
        box_->SetParentChart(chart_.get());
        chart_->show();
        // The chart must really be on the screen before it is painted, as the box receives its
        // place only from a paint.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(chart_.get()));
        Paint();  // the first paint puts the box into its corner
        // The corner is remembered as the reference for the tests in which a load must not move
        // the box, or must send a new one there.
        corner_ = {box_->LeftEx, box_->TopEx};
    }
    void Paint() {
        chart_->Invalidate();
        // repaint() paints before it returns, unlike update(), so a test can read the box's place
        // on the next line.
        chart_->repaint();
    }
    std::unique_ptr<TChart> chart_;
    TGridBoxToolEx* box_ = nullptr;
    TPoint corner_;
};

TEST_F(GridBoxPair, OneFractionMissingKeepsThePlaceButAppliesTheRest) {
    const IniFile ini = FromText(
        "[S]\r\nM.Visible=1\r\nM.Left=0,5\r\nM.Width=60\r\nM.Height=12\r\n"
        "M.EnabledMove=0\r\nM.Anchors.akLeft=1\r\nM.Anchors.akTop=1\r\n");
    // The keys hold Left without Top. Half a place is not used and the box stays in its corner,
    // while size, movement and anchors are still applied.
    TfmOsc::LoadBoxTool(ini, "S", *box_, "M", 1000, 500, true);
    Paint();
    EXPECT_EQ(box_->LeftEx, corner_.X);
    EXPECT_EQ(box_->TopEx, corner_.Y);
    EXPECT_EQ(box_->Width, 60);
    EXPECT_EQ(box_->Height, 12);
    EXPECT_FALSE(box_->EnabledMove);
    // The text names only the left and top anchors, and the result must be exactly those two.
    EXPECT_EQ(box_->Anchors, akLeft | akTop);
}

TEST_F(GridBoxPair, AFirstLoadLandsAtTheFractionOfTheRealChart) {
    const IniFile ini = FromText("[S]\r\nM.Visible=1\r\nM.Left=0,5\r\nM.Top=0,25\r\n");
    // Stored against a 1000 x 500 chart; this one is 400 x 200.
    TfmOsc::LoadBoxTool(ini, "S", *box_, "M", 1000, 500, false);
    // Before the paint the place is 0.5 of the passed width 1000, which is beyond the 400 wide
    // chart. The false in the call keeps the fractions waiting, and the paint works them out
    // again: 0.5 * 400 = 200 and 0.25 * 200 = 50.
    EXPECT_EQ(box_->LeftEx, 500);
    Paint();
    EXPECT_EQ(box_->LeftEx, 200);
    EXPECT_EQ(box_->TopEx, 50);
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(chart_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/grid_box_loaded.png"));

    // Hidden, it still writes its place.
    box_->SetVisible(false);
    IniFile out;
    // No size is passed here; the fractions come from the chart the box sits on, so 200 of 400 and
    // 50 of 200 give back the 0,5 and 0,25 that were loaded.
    TfmOsc::SaveBoxTool(out, "S", *box_, "M");
    EXPECT_EQ(out.ReadString("S", "M.Visible", ""), "0");
    EXPECT_EQ(out.ReadString("S", "M.Left", ""), "0,5");
    EXPECT_EQ(out.ReadString("S", "M.Top", ""), "0,25");
    // This key is written for a channel's caption box but not for a grid box.
    EXPECT_FALSE(out.ValueExists("S", "M.SnapToPoint"));
}

// A box that never reached its corner (never painted) has no place of its own: it is
// written without one and read back waiting for the corner, not put at the chart's origin.
TEST_F(GridBoxPair, ABoxNeverPlacedIsWrittenWithoutAPlaceAndComesBackToTheCorner) {
    auto* fresh = new TGridBoxToolEx;
    // Hidden before it joins the chart, so no paint can give it a place in between.
    fresh->SetVisible(false);
    fresh->SetParentChart(chart_.get());
    IniFile out;
    TfmOsc::SaveBoxTool(out, "S", *fresh, "M");
    EXPECT_EQ(out.ReadString("S", "M.Left", ""), "-1");
    EXPECT_EQ(out.ReadString("S", "M.Top", ""), "-1");

    auto* again = new TGridBoxToolEx;
    again->SetVisible(false);
    again->SetParentChart(chart_.get());
    // The file was written by a hidden box. Making it visible in the ini lets the next paint lay
    // out the second box, which must then land in the same corner as the fixture's own box.
    out.WriteBool("S", "M.Visible", true);
    TfmOsc::LoadBoxTool(out, "S", *again, "M", 400, 200, true);
    Paint();
    EXPECT_EQ(again->LeftEx, corner_.X);
    EXPECT_EQ(again->TopEx, corner_.Y);
}

// A short fuzz run of the grid-box keys as workspaces and "Vexor4.ini" hold them, with the
// values that bite and the chart size read beside them: every box read lays out on the next
// paint without a place or size sum leaving the int range.
TEST_F(GridBoxPair, ShortFuzzRunOfBitingKeysLaysOut) {
    // Limits of int, numbers far beyond them, NaN, negatives, both ends of the fraction range and
    // plain text. They are given to place and size alike, so a size may also receive a fraction.
    const char* const values[] = {"2147483647", "-2147483648", "1e308", "-1e308",
                                  "NaN",        "99999999999", "-5",    "0",
                                  "0,5",        "1",           "-1",    "x"};
    const int sizes[] = {400, 2147483647, 0, -5, 32768};
    // The fixed seed repeats the same run on a given build, so a failure can be found again.
    std::mt19937_64 rng(58);
    // Stops at the first failure, so the printed text is that of the box that caused it and is not
    // buried under later ones.
    for (int i = 0; i < 300 && !HasFailure(); ++i) {
        std::string text = "[S]\r\nM.Visible=1\r\n";
        for (const char* key : {"Left", "Top", "Width", "Height"})
            text += std::string("M.") + key + "=" + values[rng() % std::size(values)] + "\r\n";
        const IniFile ini = FromText(text);
        auto* box = new TGridBoxToolEx;
        box->SetParentChart(chart_.get());
        TfmOsc::LoadBoxTool(ini, "S", *box, "M", sizes[rng() % std::size(sizes)],
                            sizes[rng() % std::size(sizes)], rng() % 2 == 0);
        Paint();
        EXPECT_LE(box->Width, kBoxMaxSide) << text;
        EXPECT_LE(box->Height, kBoxMaxSide) << text;
        // If place plus size left the int range, the two edges would no longer be exactly one
        // width apart. Checking the size limit alone would not show this.
        EXPECT_EQ(box->BoxRect.Right - box->BoxRect.Left, box->Width) << text;
        EXPECT_EQ(box->BoxRect.Bottom - box->BoxRect.Top, box->Height) << text;
        // Removes the box from the run; otherwise the following paints would lay out all the
        // earlier boxes again.
        delete box;
    }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// ---- Packs ----

TCategorys PackCatalogue() {
    // Two categories with different visibility: the first is shown and holds a visible AAAA and a
    // hidden BBBB, the second is hidden as a whole. The tests read the check lists in the same
    // shape, by category and then by sensor.
    TCategorys c(2);
    c[0].Sensors.resize(2);
    c[0].Sensors[0].ID = "AAAA";
    c[0].Sensors[1].ID = "BBBB";
    c[0].Sensors[1].Visible = 0;
    c[1].Visible = 0;
    c[1].Sensors.resize(1);
    c[1].Sensors[0].ID = "BBBB";  // the same ID again: the first one is taken
    return c;
}

TEST(OscWorkspacePack, ChecksTheSensorsTheAnalogueChannelsName) {
    struct Case {
        const char* keys;
        TSensorCheck checked;
    };
    // Channels 0 to 7 count and 8 and 9 do not, so AAAA in the last two marks nothing. Two
    // channels naming BBBB mark it once, in the first category only. An empty ID matches no
    // sensor.
    const Case cases[] = {
        {"[Osc.Ch0]\r\nID=FFFF\r\n", {{false, false}, {false}}},  // unknown: nothing
        {"[Osc.Ch0]\r\nID=BBBB\r\n[Osc.Ch3]\r\nID=BBBB\r\n", {{false, true}, {false}}},
        {"[Osc.Ch8]\r\nID=AAAA\r\n[Osc.Ch9]\r\nID=AAAA\r\n", {{false, false}, {false}}},
        {"[Osc.Ch7]\r\nID=AAAA\r\n[Osc.Ch1]\r\nID=\r\n", {{true, false}, {false}}},
        {"[Osc.Ch2]\r\nID=AAA\r\n", {{false, false}, {false}}},  // exact match only
    };
    for (const Case& c : cases) {
        // The list must already have the shape of the catalogue and start unmarked; the call sets
        // marks in it.
        TSensorCheck checked = {{false, false}, {false}};
        OscPackCheck(FromText(c.keys), PackCatalogue(), checked);
        EXPECT_EQ(checked, c.checked) << c.keys;
    }
}

TEST(OscWorkspacePack, DataTakesTheCatalogueAndChecksByFilesOrVisibility) {
    test::TempDir folder;
    IniFile ws(folder / "One.ini");
    ws.WriteString("Osc.Ch4", "ID", "BBBB");
    // The file has to be written to disk, because OscPackData is given only names and a folder and
    // opens the files itself.
    ASSERT_TRUE(ws.UpdateFile());
    TCategorys sensors;
    TSlogics slogics(1);
    TSensorCheck checked;
    // Starts with one entry in both slogic lists, so that the checks below show they were emptied
    // and not merely left empty.
    TSlogicCheck slogicChecked(1, true);
    // The second name does not exist in the folder. It must add no marks and must not spoil those
    // from the first file.
    const std::vector<std::string> files = {"One.ini", "Missing.ini"};
    OscPackData(&files, PackCatalogue(), folder.path() + "/", sensors, slogics, checked,
                slogicChecked);
    EXPECT_EQ(sensors, PackCatalogue());
    EXPECT_TRUE(slogics.empty());
    EXPECT_TRUE(slogicChecked.empty());
    // BBBB is marked although it is hidden: with a list of files, the use in a workspace decides
    // and visibility does not.
    EXPECT_EQ(checked, (TSensorCheck{{false, true}, {false}}));

    OscPackData(nullptr, PackCatalogue(), folder.path() + "/", sensors, slogics, checked,
                slogicChecked);
    // Without a list of files visibility decides. AAAA is marked, BBBB is hidden itself, and the
    // sensor of the second category stays unmarked because its category is hidden. The mark left
    // by the first call is gone, so the list is built anew.
    EXPECT_EQ(checked, (TSensorCheck{{true, false}, {false}}));
}

}  // namespace
}  // namespace vx
