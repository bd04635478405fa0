/*
 * Moves the oscilloscope's settings between an ini file and a TOscSettings record. A read first
 * widens the requested parts, then takes the keys that belong to them into the record, whose
 * present values mostly stand in for missing keys. The chart size in the record must be right
 * before boxes and ruler are read, as both get it as their reference. A write knows no parts: it
 * puts out the record as it stands and adds a second form of the view for older readers. Reader
 * and writer share their key names only by spelling, so a renamed key must change in both.
 */
#include "oscilloscope/settings/OscSettingsKeys.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/IniNames.h"
#include "app/IniRoutines.h"
#include "app/IniSectionKeys.h"
#include "platform/Files.h"

namespace vx {

namespace {

// The sample step of an older file is a whole number of units of 1/1.44e8 s, so OlderSampleStep
// uses this base both to count the units and to turn them back into seconds.
constexpr double kOlderStepBase = 1.44e8;

int RoundHalfEven(double v) {
    return IniRoundHalfEven(v);
}
using TKeys = TIniSectionReader;
using TWriter = TIniSectionWriter;

bool Has(TOscSettingsParts parts, TOscSettingsParts bit) {
    return (parts & bit) != 0;
}

// Without the section the present list stays; with it the list is replaced, even by an empty one
// when Count is missing, zero or negative. Entries whose file no longer exists are dropped and the
// later ones move up.
void ReadRecent(const IniFile& ini, std::string_view section, std::vector<std::string>& list) {
    if (!ini.SectionExists(section)) return;
    // The limit is on the entries tried, not on the files found: with Count 12 and only File3
    // gone, File0 to File9 are tried and nine names remain.
    const int count = std::min(ini.ReadInteger(section, "Count", 0), 10);
    list.clear();
    for (int i = 0; i < count; ++i) {
        const std::string file = ini.ReadString(section, "File" + std::to_string(i), "");
        if (!file.empty() && FileExists(file)) list.push_back(file);
    }
}

// Leftover File keys of a longer earlier list are not deleted here. They do no harm to a read,
// which stops at Count.
void WriteRecent(IniFile& ini, std::string_view section, const std::vector<std::string>& list) {
    ini.WriteInteger(section, "Count", static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        ini.WriteString(section, "File" + std::to_string(i), list[i]);
}

// The parts a box read takes.
TBoxKeyParts BoxParts(TOscSettingsParts parts) {
    // Expects widened parts. A workspace load has the axis colours bit too, so spWorkSpace is
    // tested separately to leave the box colours alone; a full load does not carry that bit and
    // takes them.
    return {.Place = Has(parts, osp::spChannels),
            .Look = Has(parts, osp::spAxisLook),
            .Colors = Has(parts, osp::spAxisColors) && !Has(parts, osp::spWorkSpace)};
}

void ReadRuler(const IniFile& ini, TOscSettingsParts parts, const TOscReadContext& ctx, int refW,
               int refH, TOscRulerKeys& r) {
    // The ruler's boxes follow the channel and axis bits, not spRuler: a load of spRuler alone
    // reads ruler keys with all three box parts off. The point keys are taken only by a full load.
    ReadRulerKeys(ini, kOscSection,
                  {.Set = TRulerKeySet::Full,
                   .BoxParts = BoxParts(parts),
                   .PointKeys = Has(parts, osp::spAll),
                   .LoadedBefore = ctx.LoadedBefore,
                   .RefWidth = refW,
                   .RefHeight = refH,
                   .PointAxes = kOscSettingSlots},
                  r);
}

void WriteRuler(IniFile& ini, const TOscRulerKeys& r, int chartW, int chartH) {
    WriteRulerKeys(ini, kOscSection, TRulerKeySet::Full, r, chartW, chartH);
}

// Reads one slot's section by parts, which must be widened already. The caller sets the three Has
// flags of c beforehand, since a box that is not offered has its keys skipped here.
void ReadChannel(const IniFile& ini, int n, TOscSettingsParts parts, const TOscReadContext& ctx,
                 int refW, int refH, TOscChannelKeys& c) {
    const std::string section = OscChannelSection(n);
    const TKeys k(ini, section);
    if (Has(parts, osp::spChannels)) {
        k.Str("Caption", c.Caption);
        k.Float("Range", c.Range);
        // Slot 8 has threshold flags in place of Inverse and ID, so for it those two fields keep
        // their values whatever the file holds.
        if (n == 8) {
            k.Bool("ThCh9", c.ThCh9);
            k.Bool("ThPdP", c.ThPdP);
            k.Bool("ThPdN", c.ThPdN);
            k.Bool("ThAutoLfc", c.ThAutoLfc);
        } else {
            k.Bool("Inverse", c.Inverse);
            // A full load leaves the sensor identifier in the record alone; a workspace load or
            // one of spChannels takes it from the file.
            if (!Has(parts, osp::spAll)) k.Str("ID", c.ID);
        }
        // Both slots fill the same two fields, but under different key names, which WriteChannel
        // has to repeat exactly. For the other slots Mux and Pga stay untouched.
        if (n == 5) {
            k.Bool("Mux5", c.Mux);
            k.Int("Pga5", c.Pga);
        } else if (n == 7) {
            k.Bool("Mux", c.Mux);
            k.Int("Pga", c.Pga);
        }
        k.Float("Shift", c.Shift);
        k.Float("Drift", c.Drift);
        k.Float("Scale", c.Scale);
        k.Float("Minimum", c.Minimum);
        k.Float("Maximum", c.Maximum);
    }
    if (Has(parts, osp::spAxisPos)) {
        k.Float("StartPosition", c.StartPosition);
        k.Float("EndPosition", c.EndPosition);
        k.Index("AxisLayout", c.AxisLayout, 0, 1);
    }
    if (Has(parts, osp::spAxisLook)) {
        k.Bool("VisibleGrid", c.VisibleGrid);
        k.Bool("VisibleGridMinor", c.VisibleGridMinor);
        k.Bool("VisibleLabel", c.VisibleLabel);
        k.Bool("VisibleFrame", c.VisibleFrame);
        k.Bool("VisibleZoomViewfinder", c.VisibleZoomViewfinder);
        k.Bool("VisibleMarker", c.VisibleMarker);
        k.Bool("VisibleCaptionBox", c.VisibleCaptionBox);
        k.Bool("VisibleSignalBox", c.VisibleSignalBox);
        k.Bool("VisibleMarkerBox", c.VisibleMarkerBox);
    }
    if (Has(parts, osp::spAxisColors)) {
        k.Color("Color", c.Color);
        k.Int("SeriesWidth", c.SeriesWidth);
        // A workspace brings the line colour and width of the channel but not its grid and zoom
        // rectangle look, which stay as the user has them.
        if (!Has(parts, osp::spWorkSpace)) {
            k.Int("GridTransparency", c.GridTransparency);
            k.Color("ZoomRectBrushColor", c.ZoomRectBrushColor);
            k.Int("ZoomRectTransparency", c.ZoomRectTransparency);
        }
    }
    // What a box shows goes with the channel part, while ReadBoxKeys sorts out place, look and
    // colours from the parts by itself. So ReadBoxKeys is called even when this is false.
    const bool channels = Has(parts, osp::spChannels);
    if (c.HasCaptionBox) {
        if (channels) {
            k.Bool("CaptionBox.VisibleNumber", c.CaptionVisibleNumber);
            k.Bool("CaptionBox.VisibleCaption", c.CaptionVisibleCaption);
            k.Index("CaptionBox.Alignment", c.CaptionAlignment, 0, 1);
        }
        ReadBoxKeys(ini, section, "CaptionBox", parts, refW, refH, ctx.LoadedBefore, c.CaptionBox);
    }
    if (c.HasSignalBox) {
        if (channels) {
            k.Set("SignalBox.Options", kSignalOptionNames, c.SignalOptions);
            k.Index("SignalBox.ImpLevel", c.SignalImpLevel, 0, 1);
        }
        ReadBoxKeys(ini, section, "SignalBox", parts, refW, refH, ctx.LoadedBefore, c.SignalBox);
    }
    if (c.HasMarkerBox) {
        if (channels) k.Set("MarkerBox.Options", kMarkerOptionNames, c.MarkerOptions);
        ReadBoxKeys(ini, section, "MarkerBox", parts, refW, refH, ctx.LoadedBefore, c.MarkerBox);
    }
}

// Counterpart of ReadChannel without any filter by parts. The same slot conditions must hold in
// both, or a value would be written under a key that is not read back.
void WriteChannel(IniFile& ini, int n, const TOscChannelKeys& c, int chartW, int chartH) {
    const std::string section = OscChannelSection(n);
    TWriter w(ini, section);
    w.Str("Caption", c.Caption);
    w.Float("Range", c.Range);
    if (n == 8) {
        w.Bool("ThCh9", c.ThCh9);
        w.Bool("ThPdP", c.ThPdP);
        w.Bool("ThPdN", c.ThPdN);
        w.Bool("ThAutoLfc", c.ThAutoLfc);
    } else {
        w.Bool("Inverse", c.Inverse);
        w.Str("ID", c.ID);
    }
    if (n == 5) {
        w.Bool("Mux5", c.Mux);
        w.Int("Pga5", c.Pga);
    } else if (n == 7) {
        w.Bool("Mux", c.Mux);
        w.Int("Pga", c.Pga);
    }
    w.Float("Shift", c.Shift);
    w.Float("Drift", c.Drift);
    w.Float("Scale", c.Scale);
    w.Float("Minimum", c.Minimum);
    w.Float("Maximum", c.Maximum);
    w.Float("StartPosition", c.StartPosition);
    w.Float("EndPosition", c.EndPosition);
    w.Int("AxisLayout", c.AxisLayout);
    w.Bool("VisibleGrid", c.VisibleGrid);
    w.Bool("VisibleGridMinor", c.VisibleGridMinor);
    w.Bool("VisibleLabel", c.VisibleLabel);
    w.Bool("VisibleFrame", c.VisibleFrame);
    w.Bool("VisibleZoomViewfinder", c.VisibleZoomViewfinder);
    w.Bool("VisibleMarker", c.VisibleMarker);
    w.Bool("VisibleCaptionBox", c.VisibleCaptionBox);
    w.Bool("VisibleSignalBox", c.VisibleSignalBox);
    w.Bool("VisibleMarkerBox", c.VisibleMarkerBox);
    w.Color("Color", c.Color);
    w.Int("SeriesWidth", c.SeriesWidth);
    w.Int("GridTransparency", c.GridTransparency);
    w.Color("ZoomRectBrushColor", c.ZoomRectBrushColor);
    w.Int("ZoomRectTransparency", c.ZoomRectTransparency);
    // The keys of a box that is not offered are not written, so whatever the file already has for
    // them is not updated here.
    if (c.HasCaptionBox) {
        w.Bool("CaptionBox.VisibleNumber", c.CaptionVisibleNumber);
        w.Bool("CaptionBox.VisibleCaption", c.CaptionVisibleCaption);
        w.Int("CaptionBox.Alignment", c.CaptionAlignment);
        WriteBoxKeys(ini, section, "CaptionBox", c.CaptionBox, chartW, chartH);
    }
    if (c.HasSignalBox) {
        w.Set("SignalBox.Options", kSignalOptionNames, c.SignalOptions);
        w.Int("SignalBox.ImpLevel", c.SignalImpLevel);
        WriteBoxKeys(ini, section, "SignalBox", c.SignalBox, chartW, chartH);
    }
    if (c.HasMarkerBox) {
        w.Set("MarkerBox.Options", kMarkerOptionNames, c.MarkerOptions);
        WriteBoxKeys(ini, section, "MarkerBox", c.MarkerBox, chartW, chartH);
    }
}

}  // namespace

// spAll gives 0x1FD, spWorkSpace 0x1FA and spViewOpt 0x184. A full load does not gain the
// spWorkSpace bit, and the readers rely on that to tell the two apart where a workspace must leave
// colours alone.
TOscSettingsParts WidenParts(TOscSettingsParts parts) {
    if (Has(parts, osp::spAll)) parts |= 0x1FC;
    if (Has(parts, osp::spWorkSpace)) parts |= 0x1F8;
    if (Has(parts, osp::spViewOpt)) parts |= 0x180;
    return parts;
}

std::string OscChannelSection(int slot) {
    return "Osc.Ch" + std::to_string(slot);
}

double OlderSampleStep(double frec) {
    if (!std::isfinite(frec) || frec <= 0) return 0;
    return std::trunc(kOlderStepBase / frec) / kOlderStepBase;
}

// Lengths come in samples and leave in seconds, and winLen is the fraction of the record in view.
// At a rate of 1000, a record of 200 samples with winLen 0.5 and 50 samples before the trigger
// gives a view of 0.1 s and a pre-trigger of 0.05 s.
bool OlderViewLength(double frec, double winLen, double recordLen, double preTrgLen,
                     double& viewLen, double& preTrigger) {
    const double dt = OlderSampleStep(frec);
    if (!(dt > 0)) return false;
    viewLen = recordLen * dt * winLen;
    preTrigger = preTrgLen * dt;
    return true;
}

// Turns the window's parts into box parts and passes them to the shared reader, chosen by the type
// of that argument. The parts are not widened here: a bare spWorkSpace would read neither place,
// look nor colours.
void ReadBoxKeys(const IniFile& ini, std::string_view section, const std::string& prefix,
                 TOscSettingsParts parts, int refWidth, int refHeight, bool loadedBefore,
                 TOscBoxKeys& b) {
    ReadBoxKeys(ini, section, prefix, BoxParts(parts), refWidth, refHeight, loadedBefore, b);
}

void ReadOscSettings(const IniFile& ini, TOscSettingsParts parts, const TOscReadContext& ctx,
                     TOscSettings& s) {
    // Must come before any test of a part: the blocks below check single bits, and a bare spAll or
    // spWorkSpace has none of them yet.
    parts = WidenParts(parts);
    const bool all = Has(parts, osp::spAll);
    // Marks the settings that have no part bit of their own, so a load of, say, the view options
    // alone leaves them as they are.
    const bool allOrWs = all || Has(parts, osp::spWorkSpace);
    const TKeys k(ini, kOscSection);
    // The default is 0 and not the present value, so a file without the key counts as an older one
    // and its view is worked out from sample counts below.
    s.Version = ini.ReadInteger(kOscSection, "Version", 0);
    for (std::size_t i = 0; i < s.Ch.size(); ++i) {
        bool on = s.Ch[i];
        k.Bool("Ch" + std::to_string(i), on);
        s.Ch[i] = on;
    }
    // Unlike most keys, a missing one does not keep the present value here but turns the flag off.
    if (all) s.Control = ini.ReadBool(kOscSection, "Control", false);
    k.Index("ChActive", s.ChActive, 0, kOscSettingSlots - 1);

    if (all) {
        // The subfolder names are appended directly, so ProgramFolder has to end with a separator.
        const std::string& root = ctx.ProgramFolder;
        s.OpenDataFileDir =
            ReadDirFromIni(ini, kOscSection, "OpenDataFileDir", root + "Data/", root);
        s.SaveDataFileDir =
            ReadDirFromIni(ini, kOscSection, "SaveDataFileDir", root + "Data/", root);
        s.LoadWorkSpaceDir =
            ReadDirFromIni(ini, kOscSection, "LoadWorkSpaceDir", root + "Options/WorkSpace/", root);
        s.EtalonFileDir = ReadDirFromIni(ini, kOscSection, "EtalonFileDir", root + "Etalon/", root);
        s.RulerEtalonDir =
            ReadDirFromIni(ini, kOscSection, "Ruler.EtalonDir", root + "Etalon/", root);
        for (std::size_t i = 0; i < 2; ++i) {
            k.Str("AlignUserFile" + std::to_string(i + 1), s.AlignUserFile[i]);
            k.Str("AlignUserTitle" + std::to_string(i + 1), s.AlignUserTitle[i]);
        }
        ReadRecent(ini, kEtalonListSection, s.EtalonRecent);
        ReadRecent(ini, kRulerListSection, s.RulerRecent);
        // Has to stay ahead of the marker position box, the ruler and the channels: in a full load
        // the stored size becomes the reference for all of them. In other loads the size put in by
        // the caller serves.
        k.Int("ChartWidth", s.ChartWidth);
        k.Int("ChartHeight", s.ChartHeight);
    }
    if (allOrWs) {
        k.Bool("btSaveAutoStop", s.SaveAutoStop);
        k.Bool("tbCh", s.ChannelBar);
        k.Bool("EtalonRefPoint", s.EtalonRefPoint);
        k.Bool("EtalonSmooth", s.EtalonSmooth);
        k.Index("EtalonTransparency", s.EtalonTransparency, 0, 100);
        k.Bool("EtalonEnabledMove", s.EtalonEnabledMove);
        k.Bool("EtalonEnabledSize", s.EtalonEnabledSize);
        k.Bool("cscbMain.GridStatic", s.GridStatic);
        k.Float("cscbMain.GridInc", s.GridInc);
        k.Bool("cscbMain.GridIncAuto", s.GridIncAuto);
        k.Bool("cscbMain.GridIncVisible", s.GridIncVisible);
        k.Bool("cscbMain.MGridVisible", s.MGridVisible);
        k.Int("cscbMain.MGridInc", s.MGridInc);
        k.Bool("cscbMain.MGridIncAuto", s.MGridIncAuto);
        k.Bool("cscbMain.MGridIncVisible", s.MGridIncVisible);
        k.Int("cscbMain.FrameDelay", s.FrameDelay);
        ReadGridBoxKeys(ini, kOscSection, "MarkerPosBox", s.ChartWidth, s.ChartHeight,
                        ctx.LoadedBefore, s.MarkerPosBox);
    }
    if (Has(parts, osp::spViewOpt)) {
        k.Color("chMain.Color", s.ChartColor);
        k.Color("chMain.Frame.Color", s.FrameColor);
        k.Color("chMain.BottomAxis.Axis.Color", s.BottomAxisColor);
        k.Color("chMain.BottomAxis.Title.Font.Color", s.BottomTitleColor);
        k.Color("chMain.BottomAxis.Grid.Color", s.BottomGridColor);
        k.Bool("chMain.BottomAxis.Grid.Visible", s.BottomGridVisible);
        k.Int("cscbMain.ZoomRectBrushColor", s.ZoomRectBrushColor);
        k.Int("cscbMain.ZoomRectTransparency", s.ZoomRectTransparency);
        k.Int("stxMain.SelectedBrushColor", s.SelectedBrushColor);
        k.Int("stxMain.SelectedMarkerColor", s.SelectedMarkerColor);
        k.Int("stxMain.SelectedTransparency", s.SelectedTransparency);
        k.Color("mrtxM1.Pen.Color", s.Marker1Color);
        k.Color("mrtxM2.Pen.Color", s.Marker2Color);
    }
    if (Has(parts, osp::spControls)) {
        k.Index("ModeMet", s.ModeMet, 0, 2);
        // A rate that is not a positive number keeps the present one; an older workspace
        // then keeps the present view too, its samples having no length.
        const double frec = ini.ReadFloat(kOscSection, "Frec", s.Frec);
        const bool frecValid = std::isfinite(frec) && frec > 0;
        if (frecValid) s.Frec = frec;
        // Only one of the two forms of the view is read. A file of the present form also holds
        // RecordLen and PreTrgLen, but they are ignored in favour of the lengths in seconds.
        if (s.Version != 0) {
            k.Float("AxisLen", s.AxisLen);
            k.Float("PreValue", s.PreValue);
        } else if (frecValid) {
            const double dt = OlderSampleStep(s.Frec);
            if (dt > 0) {
                double winLen = 1.0;
                k.Float("WinLen", winLen);
                // The defaults express the present view in samples of the rate just read, so a
                // missing key nearly keeps it: 0.02 s at a rate of 1000 becomes 20 samples and
                // then 0.02 s again. With another WinLen in the file the result is scaled by it.
                const int recordLen =
                    ini.ReadInteger(kOscSection, "RecordLen", RoundHalfEven(s.AxisLen / dt));
                const int preTrgLen =
                    ini.ReadInteger(kOscSection, "PreTrgLen", RoundHalfEven(s.PreValue / dt));
                OlderViewLength(s.Frec, winLen, recordLen, preTrgLen, s.AxisLen, s.PreValue);
            }
        }
        // 0..7 an analogue channel, 8 the synchronisation channel, 255 none.
        int trigger = s.TriggerCh;
        k.Int("TriggerCh", trigger);
        // Checked on a copy, so that a number such as 12 leaves the present trigger channel in
        // force.
        if ((trigger >= 0 && trigger <= 8) || trigger == 255) s.TriggerCh = trigger;
        k.Bool("Trigger", s.Trigger);
        k.Bool("TriggerEdge", s.TriggerEdge);
        k.Float("TriggerAbsLev", s.TriggerAbsLev);
    }
    if (Has(parts, osp::spRuler)) ReadRuler(ini, parts, ctx, s.ChartWidth, s.ChartHeight, s.Ruler);
    // One loop serves four parts, and ReadChannel tests the bits again for each group of keys. A
    // load with none of them, such as spControls alone, does not touch the channels.
    if (parts & (osp::spChannels | osp::spAxisPos | osp::spAxisLook | osp::spAxisColors))
        for (int n = 0; n < kOscReadSlots; ++n)
            ReadChannel(ini, n, parts, ctx, s.ChartWidth, s.ChartHeight,
                        s.Channels[static_cast<std::size_t>(n)]);
}

// ChartWidth and ChartHeight must hold the chart's size at this moment, since they are both stored
// and handed to the box and ruler writers, and a full load reads the fractions against the stored
// pair.
void WriteOscSettings(IniFile& ini, const TOscSettings& s,
                      const std::function<void(IniFile&)>& writeOptions) {
    ini.WriteString(kOscWindowSection, "0", s.WindowCaption + "!");
    TWriter w(ini, kOscSection);
    // Fixed at 1 whatever s.Version holds: a record loaded from an older file is saved in the
    // present form, and the next read takes AxisLen and PreValue directly.
    w.Int("Version", 1);
    for (std::size_t i = 0; i < s.Ch.size(); ++i) w.Bool("Ch" + std::to_string(i), s.Ch[i]);
    w.Int("ChActive", s.ChActive);
    w.Bool("Control", s.Control);
    w.Str("OpenDataFileDir", s.OpenDataFileDir);
    w.Str("SaveDataFileDir", s.SaveDataFileDir);
    w.Str("LoadWorkSpaceDir", s.LoadWorkSpaceDir);
    w.Str("EtalonFileDir", s.EtalonFileDir);
    w.Str("Ruler.EtalonDir", s.RulerEtalonDir);
    for (std::size_t i = 0; i < 2; ++i) {
        w.Str("AlignUserFile" + std::to_string(i + 1), s.AlignUserFile[i]);
        w.Str("AlignUserTitle" + std::to_string(i + 1), s.AlignUserTitle[i]);
    }
    w.Bool("EtalonRefPoint", s.EtalonRefPoint);
    w.Bool("EtalonSmooth", s.EtalonSmooth);
    w.Int("EtalonTransparency", s.EtalonTransparency);
    w.Bool("EtalonEnabledMove", s.EtalonEnabledMove);
    w.Bool("EtalonEnabledSize", s.EtalonEnabledSize);
    w.Int("ChartWidth", s.ChartWidth);
    w.Int("ChartHeight", s.ChartHeight);
    if (writeOptions) writeOptions(ini);
    w.Bool("btSaveAutoStop", s.SaveAutoStop);
    w.Bool("tbCh", s.ChannelBar);
    w.Bool("cscbMain.GridStatic", s.GridStatic);
    w.Float("cscbMain.GridInc", s.GridInc);
    w.Bool("cscbMain.GridIncAuto", s.GridIncAuto);
    w.Bool("cscbMain.GridIncVisible", s.GridIncVisible);
    w.Bool("cscbMain.MGridVisible", s.MGridVisible);
    w.Int("cscbMain.MGridInc", s.MGridInc);
    w.Bool("cscbMain.MGridIncAuto", s.MGridIncAuto);
    w.Bool("cscbMain.MGridIncVisible", s.MGridIncVisible);
    w.Int("cscbMain.FrameDelay", s.FrameDelay);
    WriteGridBoxKeys(ini, kOscSection, "MarkerPosBox", s.MarkerPosBox, s.ChartWidth, s.ChartHeight);
    w.Color("chMain.Color", s.ChartColor);
    w.Color("chMain.Frame.Color", s.FrameColor);
    w.Color("chMain.BottomAxis.Axis.Color", s.BottomAxisColor);
    w.Color("chMain.BottomAxis.Title.Font.Color", s.BottomTitleColor);
    w.Color("chMain.BottomAxis.Grid.Color", s.BottomGridColor);
    w.Bool("chMain.BottomAxis.Grid.Visible", s.BottomGridVisible);
    w.Int("cscbMain.ZoomRectBrushColor", s.ZoomRectBrushColor);
    w.Int("cscbMain.ZoomRectTransparency", s.ZoomRectTransparency);
    w.Int("stxMain.SelectedBrushColor", s.SelectedBrushColor);
    w.Int("stxMain.SelectedMarkerColor", s.SelectedMarkerColor);
    w.Int("stxMain.SelectedTransparency", s.SelectedTransparency);
    w.Color("mrtxM1.Pen.Color", s.Marker1Color);
    w.Color("mrtxM2.Pen.Color", s.Marker2Color);
    w.Int("ModeMet", s.ModeMet);
    w.Float("Frec", s.Frec);
    w.Float("AxisLen", s.AxisLen);
    w.Float("PreValue", s.PreValue);
    w.Int("TriggerCh", s.TriggerCh);
    w.Bool("Trigger", s.Trigger);
    w.Bool("TriggerEdge", s.TriggerEdge);
    w.Float("TriggerAbsLev", s.TriggerAbsLev);
    // For older readers, which know the view only in these forms.
    const double sigMin = -(s.PreValue * (s.Trigger ? 1 : 0));
    // The view starts before zero only when the trigger is on: a view of 0.02 s with 0.005 s of
    // pre-trigger runs from -0.005 to 0.015, and with the trigger off from 0 to 0.02.
    w.Float("SigMin", sigMin);
    w.Float("SigMax", sigMin + s.AxisLen);
    w.Float("SigLenRec", s.AxisLen);
    w.Int("ZoomIndex", 10);
    w.Float("WinStr", 0.0);
    // The whole record is in view, so the view length follows from RecordLen alone in the formula
    // of OlderViewLength.
    w.Float("WinLen", 1.0);
    // One more than the number of steps: 0.02 s at a rate of 1000 is stored as 21. Limiting the
    // rounded number to one below the largest int first keeps the added 1 from overflowing.
    w.Int("RecordLen",
          std::min(RoundHalfEven(s.AxisLen * s.Frec), std::numeric_limits<int>::max() - 1) + 1);
    w.Int("PreTrgLen", RoundHalfEven(s.PreValue * s.Frec));
    WriteRuler(ini, s.Ruler, s.ChartWidth, s.ChartHeight);
    WriteRecent(ini, kEtalonListSection, s.EtalonRecent);
    WriteRecent(ini, kRulerListSection, s.RulerRecent);
    // Runs over all ten slots, one more than ReadOscSettings reads: the reference slot's section
    // is written but does not come back.
    for (int n = 0; n < kOscSettingSlots; ++n)
        WriteChannel(ini, n, s.Channels[static_cast<std::size_t>(n)], s.ChartWidth, s.ChartHeight);
}

}  // namespace vx
