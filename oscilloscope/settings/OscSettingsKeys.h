// The oscilloscope's settings as plain values: everything the window keeps in section
// "Window", "Osc", "Osc.Ch0".."Osc.Ch9" and the two recent-picture lists, with the reader
// that takes keys by parts and the writer that puts every key back. The window fills the
// record from its widgets before a read (a missing key keeps that value) and applies it
// after; nothing here touches a widget.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/RulerKeys.h"
#include "platform/IniFile.h"
#include "toolkit/Color.h"

namespace vx {

// One bit per part of a load; widened before anything is read.
using TOscSettingsParts = std::uint16_t;
namespace osp {
inline constexpr TOscSettingsParts spAll = 0x001;
inline constexpr TOscSettingsParts spWorkSpace = 0x002;
inline constexpr TOscSettingsParts spViewOpt = 0x004;
inline constexpr TOscSettingsParts spControls = 0x008;
inline constexpr TOscSettingsParts spRuler = 0x010;
inline constexpr TOscSettingsParts spChannels = 0x020;
inline constexpr TOscSettingsParts spAxisPos = 0x040;
inline constexpr TOscSettingsParts spAxisLook = 0x080;
inline constexpr TOscSettingsParts spAxisColors = 0x100;
}  // namespace osp

// spAll takes every part, a workspace all but the view options, the view options also the
// axis look and colours.
TOscSettingsParts WidenParts(TOscSettingsParts parts);

inline constexpr int kOscSettingSlots = 10;  // 0..7 analogue, 8 sync, 9 reference
inline constexpr int kOscReadSlots = 9;      // the reference slot is written, never read

inline constexpr const char* kOscSection = "Osc";
inline constexpr const char* kOscWindowSection = "Window";
inline constexpr const char* kEtalonListSection = "Osc.EtalonFileList";
inline constexpr const char* kRulerListSection = "Osc.RulerRecentlyt";
std::string OscChannelSection(int slot);

// The ruler and movable-box keys are shared with the other windows that show the ruler.
using TOscBoxKeys = TBoxKeys;
using TOscRulerKeys = TRulerKeys;

// The grid boxes' keys are shared with the analysis windows.
using TOscGridBoxKeys = TGridBoxKeys;

struct TOscChannelKeys {
    std::string Caption;
    double Range = 1;
    bool ThCh9 = false, ThPdP = false, ThPdN = false, ThAutoLfc = false;  // slot 8
    bool Inverse = false;                                                 // not slot 8
    std::string ID;                                                       // not slot 8
    bool Mux = false;  // slot 5 ("Mux5", "Pga5") and slot 7 ("Mux", "Pga")
    int Pga = 0;
    double Shift = 0.5, Drift = 0, Scale = 1, Minimum = -10, Maximum = 10;
    double StartPosition = 0, EndPosition = 100;
    int AxisLayout = 0;
    bool VisibleGrid = true, VisibleGridMinor = true, VisibleLabel = false, VisibleFrame = false,
         VisibleZoomViewfinder = true, VisibleMarker = true, VisibleCaptionBox = false,
         VisibleSignalBox = false, VisibleMarkerBox = false;
    TColor Color = clRed;
    int SeriesWidth = 1;
    int GridTransparency = 50;
    TColor ZoomRectBrushColor = 0xCBB1A7;
    int ZoomRectTransparency = 70;
    // Which boxes the axis offers (not keys): their keys are written and read only then.
    bool HasCaptionBox = true, HasSignalBox = true, HasMarkerBox = true;
    bool CaptionVisibleNumber = true, CaptionVisibleCaption = true;
    int CaptionAlignment = 0;
    TOscBoxKeys CaptionBox{.IsAxisBox = true};
    std::uint8_t SignalOptions = 0;
    int SignalImpLevel = 0;
    TOscBoxKeys SignalBox{.IsAxisBox = true};
    std::uint8_t MarkerOptions = 7;
    TOscBoxKeys MarkerBox{.IsAxisBox = true};
};

struct TOscSettings {
    std::string WindowCaption;  // the oscilloscope panel's caption ("!" is added)

    int Version = 1;
    std::array<bool, kOscSettingSlots> Ch{};
    int ChActive = 0;
    bool Control = false;
    std::string OpenDataFileDir, SaveDataFileDir, LoadWorkSpaceDir, EtalonFileDir, RulerEtalonDir;
    std::array<std::string, 2> AlignUserFile, AlignUserTitle;
    bool EtalonRefPoint = false, EtalonSmooth = false;
    int EtalonTransparency = 0;
    bool EtalonEnabledMove = true, EtalonEnabledSize = true;
    // The chart's size: at save time, or the reference the box fractions are read against.
    int ChartWidth = 0, ChartHeight = 0;
    bool SaveAutoStop = false;
    bool ChannelBar = true;  // "tbCh"
    bool GridStatic = false;
    double GridInc = 0;
    bool GridIncAuto = true, GridIncVisible = true, MGridVisible = true;
    int MGridInc = 0;
    bool MGridIncAuto = true, MGridIncVisible = true;
    int FrameDelay = 80;
    TOscGridBoxKeys MarkerPosBox;
    // View options.
    TColor ChartColor = clWhite, FrameColor = clBlack, BottomAxisColor = clBlack,
           BottomTitleColor = clBlack, BottomGridColor = clGray;
    bool BottomGridVisible = true;
    int ZoomRectBrushColor = 0xCBB1A7, ZoomRectTransparency = 70;
    int SelectedBrushColor = 0, SelectedMarkerColor = 0, SelectedTransparency = 0;
    TColor Marker1Color = clBlack, Marker2Color = clBlack;
    // Controls.
    int ModeMet = 0;  // 0 oscilloscope, 1 frames, 2 recorder (ModeMetOfKey)
    double Frec = 1000;
    double AxisLen = 0.02;  // view length, s
    double PreValue = 0;    // pre-trigger, s
    int TriggerCh = 255;
    bool Trigger = false;
    bool TriggerEdge = true;  // rising
    double TriggerAbsLev = 0;

    TOscRulerKeys Ruler;
    std::array<TOscChannelKeys, kOscSettingSlots> Channels{};
    std::vector<std::string> EtalonRecent, RulerRecent;
};

// What a read needs besides the keys.
struct TOscReadContext {
    bool LoadedBefore = false;
    std::string ProgramFolder;  // the folder keys' defaults lie under it
};

// Reads the parts (widened here) into s, whose values are the defaults. ChartWidth and
// ChartHeight must hold the chart's present size: box fractions are read against it (or
// against the stored size, with spAll). Values that are not finite or out of range keep the
// present ones.
void ReadOscSettings(const IniFile& ini, TOscSettingsParts parts, const TOscReadContext& ctx,
                     TOscSettings& s);

// Writes every key; writeOptions (may be empty) puts the global options after "ChartHeight".
void WriteOscSettings(IniFile& ini, const TOscSettings& s,
                      const std::function<void(IniFile&)>& writeOptions);

// The box keys of a ruler or axis box by the window's parts; chart size for the fractions
// (the writer is app/RulerKeys.h's WriteBoxKeys).
void ReadBoxKeys(const IniFile& ini, std::string_view section, const std::string& prefix,
                 TOscSettingsParts parts, int refWidth, int refHeight, bool loadedBefore,
                 TOscBoxKeys& b);

// "RecordLen" and "PreTrgLen" of an older workspace: the view length and pre-trigger they
// stand for, with dt = Trunc(1.44e8 / frec) / 1.44e8. False (nothing changed) when frec gives
// no positive step.
bool OlderViewLength(double frec, double winLen, double recordLen, double preTrgLen,
                     double& viewLen, double& preTrigger);
double OlderSampleStep(double frec);

}  // namespace vx
