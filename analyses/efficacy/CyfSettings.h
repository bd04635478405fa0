// What the cylinder-efficacy window keeps: the unit's options and the workspace keys of
// section "Cyf" (of the program's ini or a workspace) and the data file's settings block
// (tag 176). A plain model with the window's defaults: the window copies it into its
// controls and back, and a unit without a window writes it as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "toolkit/Color.h"

namespace vx {

class IniFile;

inline constexpr const char* kCyfSection = "Cyf";
inline constexpr const char* kCyfMarkerBoxPrefix = "MarkerPosBox";
inline constexpr const char* kCyfWindowKey = "3";  // in section "Window"
inline constexpr const char* kCyfWindowCaption = "Эффективность работы цилиндров";
inline constexpr int kCyfEntries = 22;  // graph entries of the main chart
inline constexpr int kCyfCylinderEntries = 12;
inline constexpr int kCyfSaEntry = 12;
inline constexpr int kCyfRpmEntry = 13;
inline constexpr int kCyfChannelEntry = 14;  // entries 14..21: raw channels 1..8
inline constexpr int kCyfGearAxes = 6;
inline constexpr int kCyfGearChecks = 8;
inline constexpr int kCyfSaLoadChecks = 11;
inline constexpr std::size_t kCyfBlockSize = 123;
inline constexpr std::size_t kCyfBlockHandOver = 97;
inline constexpr std::size_t kCyfOrderTextMax = 26;

// The axis tool names of the 22 graph entries and of the six ring-gear and crank-sensor axes.
std::string CyfAxisName(int entry);
extern const std::array<const char*, kCyfGearAxes> kCyfGearAxisNames;

// The unit's options (ini section "Cyf").
struct TCyfUnitOptions {
    bool LockDraw = false, RestoreOpt = true, ResultPanel = true, LfcToothTdp = true,
         PhaseAxisView = true, MrDblClickOsc = false, IdleLineSa = false, IdleLineRpm = false,
         CpsDigitalPeriod = true;
    int CmpAvrWidth = 5;  // 2..20
    TColor CmpAvrColor = RGB(208, 208, 208);
    int CmpAvrTrans = 0;  // 0..100
    bool GearCps = true, GearArrow = true;
    bool operator==(const TCyfUnitOptions&) const = default;
};
// Missing keys keep the current values; the width and the transparency are clamped.
void ReadCyfOptions(const IniFile& ini, TCyfUnitOptions& o);
void WriteCyfOptions(IniFile& ini, const TCyfUnitOptions& o);

// A box kept under a prefix: place as fractions of its chart (-1: not placed).
struct TCyfBoxKeys {
    double Left = -1, Top = -1;
    int Width = 72, Height = 15;
    bool EnabledMove = true, EnabledSize = true, AutoAnchors = true;
    std::uint64_t Anchors = 1 | 2;  // akLeft | akTop
    bool SnapToChartRect = true, SnapToBounds = true, SnapToPoint = false, SnapToRect = true;
    bool Placed() const { return Left != -1 && Top != -1; }
    bool operator==(const TCyfBoxKeys&) const = default;
};

// A box's keys under prefix in section "Cyf", as the section keeps them.
void ReadCyfBoxKeys(const IniFile& ini, const std::string& prefix, TCyfBoxKeys& b);
void WriteCyfBoxKeys(IniFile& ini, const std::string& prefix, const TCyfBoxKeys& b);

struct TCyfAxisKeys {
    double Shift = 0.5, Drift = 0, Scale = 1, StartPosition = 0, EndPosition = 100;
    bool VisibleGrid = true, VisibleLabel = false, VisibleMarker = false, VisibleSignalBox = false,
         VisibleMarkerBox = false;
    int SeriesWidth = 1;
    // Entries 14..21 only: the signal box.
    std::uint64_t SignalOptions = 0;
    int SignalLevel = 0;
    TCyfBoxKeys SignalBox;
    std::uint64_t MarkerOptions = 7;
    TCyfBoxKeys MarkerBox;
    bool operator==(const TCyfAxisKeys&) const = default;
};

struct TCyfGearAxisKeys {
    bool VisibleGrid = true, VisibleLabel = false, VisibleMarkerBox = false;
    int SeriesWidth = 1;
    TColor Color = clNone;
    std::uint64_t MarkerOptions = 7;
    TCyfBoxKeys MarkerBox;
    bool operator==(const TCyfGearAxisKeys&) const = default;
};

// The toolbar buttons the section keeps (down or up).
struct TCyfButtons {
    bool SeriesPoint = false, SeriesZeroLine = false, SeriesBold = false, CsPanel = true,
         ResultPanel = false, ResultAutoHeight = true, AutoScale = true, SeriesSynchro = false,
         AxisLabel = false, BarValue = true, PhTab = false, PhColumn1 = true, PhColumn2 = false,
         CalcSelect = false, MarkerCycle = false, GearMarkerSynchro = false, Debug = false;
    bool operator==(const TCyfButtons&) const = default;
};

struct TCyfScrollKeys {
    bool GridStatic = false;
    double GridInc = 0;
    bool GridIncAuto = true, GridIncVisible = true, MGridVisible = true;
    int MGridInc = 0;
    bool MGridIncAuto = true, MGridIncVisible = true;
    bool operator==(const TCyfScrollKeys&) const = default;
};

// The control panel's values as the section and the block keep them.
struct TCyfControls {
    int Engine = 0;  // 0 petrol, 1 diesel
    std::string Order = "1-3-4-2";
    double SparkAngle = 0;
    int ChCps = 0, ChTrigger = 0;
    std::array<int, 6> ChPhase{};
    int CylinderTrigger = 1;
    bool operator==(const TCyfControls&) const = default;
};

// The legend as designed: every entry checked; of 12..21 the spark advance and rpm panels
// shown; entry 12 orange, 13 grey, the channels in their oscilloscope colour (clNone).
std::array<bool, kCyfEntries> CyfDesignedChecked();
std::array<bool, kCyfEntries> CyfDesignedPanels();
std::array<TColor, kCyfEntries> CyfDesignedColors();
// The ring-gear and crank-sensor axes as designed: the gear chart's three label their rings
// and circle, the tooth tool's marker box is narrower.
std::array<TCyfGearAxisKeys, kCyfGearAxes> CyfDesignedGearAxes();

struct TCyfWindowSettings {
    TCyfUnitOptions Options;
    std::string SaveResultDir, CpsEtalonOpenDir, CpsEtalonSaveDir;  // empty: the defaults
    TCyfButtons Buttons;
    int AxisAlign = 0;  // tag of pmAxisAlign: 0..2
    int BarIdle = 5, BarWork = 1;
    TCyfScrollKeys Scroll;
    bool MarkerPosBoxVisible = false;
    TCyfBoxKeys MarkerPosBox;
    std::array<TCyfAxisKeys, kCyfEntries> Axes{};
    // Legend: check box of each entry, panel shown and colour of entries 12..21.
    std::array<bool, kCyfEntries> Checked = CyfDesignedChecked();
    std::array<bool, kCyfEntries> PanelShown = CyfDesignedPanels();
    std::array<TColor, kCyfEntries> Colors = CyfDesignedColors();
    int SpMainPercent = 70;
    bool SpMainClosed = false;
    int ResultHeight = 116;
    bool SaLoadGrid = true, SaLoadLabel = false;
    int SaLoadWidth = 1;
    std::array<bool, kCyfSaLoadChecks> SaLoads{true, true, true, true, true, true,
                                               true, true, true, true, true};
    std::array<TCyfGearAxisKeys, kCyfGearAxes> GearAxes = CyfDesignedGearAxes();
    std::array<bool, kCyfGearChecks> GrCps{true, true, true, true, true, true, true, true};
    int SpGearPercent = 50;
    bool SpGearClosedToMin = false, SpGearClosedToMax = false;
    bool ControlClosed = false;
    TCyfControls Controls;
    bool ControlView = false;  // the additional settings shown
    bool operator==(const TCyfWindowSettings&) const = default;
};

// Section "Cyf" in the keys' order; a missing key keeps what s holds. laterLoad: the window
// loaded its settings before, so the options and the fuel, order, spark angle and trigger
// cylinder are read too (on the first load they stay as the car-parameter bar set them).
// A section without "CsVer" takes the cylinders' check boxes from "CylinderVisible" and of
// entries 12..21 shows only the rpm graph.
void ReadCyfSettings(const IniFile& ini, TCyfWindowSettings& s, bool laterLoad);
// Also "Window"/"3", the unit's options, "CsVer" = 1 and the legend keys.
void WriteCyfSettings(IniFile& ini, const TCyfWindowSettings& s);

// ---- The data file's block ----

// The state the block carries, as the window gathers it.
struct TCyfBlockState {
    TCyfButtons Buttons;
    std::array<bool, kCyfCylinderEntries> Checked{};
    TCyfControls Controls;
    double SelectionStart = 0, SelectionEnd = 0;  // NaN: none
    double Marker1 = 0, Marker2 = 0;
};

std::vector<std::uint8_t> EncodeCyfBlock(const TCyfBlockState& s);

// What a handed-over block gives; a field that fails its check is empty and its control
// keeps what it shows. Channel indexes are checked by the window against its lists.
struct TCyfBlockFields {
    // SeriesPoint, SeriesZeroLine, SeriesBold, CsPanel, AutoScale, SeriesSynchro, AxisLabel,
    // BarValue, CalcSelect, MarkerCycle.
    TCyfButtons Buttons;
    std::array<bool, kCyfCylinderEntries> Checked{};
    std::string Order;  // at most 26 characters
    std::optional<double> SparkAngle;
    int ChCps = 0, ChTrigger = 0;
    std::optional<int> CylinderTrigger;                                     // 1..12
    double SelectionStart = 0, SelectionEnd = 0, Marker1 = 0, Marker2 = 0;  // as stored
};

// Reads at most the handed-over bytes; nothing when fewer came.
std::optional<TCyfBlockFields> DecodeCyfBlock(std::span<const std::uint8_t> bytes);

// Both values numbers within [low, high] (a selection or the two markers to restore).
bool CyfPairWithin(double a, double b, double low, double high);

}  // namespace vx
