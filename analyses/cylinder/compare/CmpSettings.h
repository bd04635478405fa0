// What the cylinder-comparison window keeps: section "Cmp" of the program's ini or of a
// workspace (toolbar, scroll bar, boxes, the 13 axes, cylinders, statistics panels,
// splitter, control panel, ruler folder and its recent pictures) and the data file's
// settings block (tag 192). A plain model with the window's defaults: the window copies
// it into its controls and back, and a unit without a window writes it as it stands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/RulerKeys.h"
#include "toolkit/Color.h"

namespace vx {

class IniFile;

inline constexpr const char* kCmpSection = "Cmp";
inline constexpr const char* kCmpRulerListSection = "Cmp.RulerRecentlyt";
inline constexpr const char* kCmpWindowKey = "4";  // in section "Window"
inline constexpr const char* kCmpWindowCaption = "Сравнение цилиндров";
inline constexpr int kCmpAxes = 13;  // actxC1..actxC12, actxCx
inline constexpr int kCmpCommonAxis = 12;
inline constexpr int kCmpCylinders = 12;
inline constexpr int kCmpStatPanels = 2;
inline constexpr std::size_t kCmpBlockSize = 179;
inline constexpr std::size_t kCmpBlockHandOver = 120;
inline constexpr std::size_t kCmpOrderTextMax = 26;
inline constexpr std::size_t kCmpSpinTextMax = 8;
inline constexpr std::uint8_t kCmpNoStatPanelMax = 255;  // stored as -1

// The firing-order list's items, in their order; "1-3-4-2" is selected at first.
extern const std::array<const char*, 19> kCmpFiringOrders;

// A box stored under a prefix: position as fractions of the chart (-1, -1: hidden).
struct TCmpBoxKeys {
    bool IsAxisBox = false;  // axis parameter boxes also keep BgColorAsChart
    double Left = -1, Top = -1;
    int Width = 72, Height = 15;
    bool EnabledMove = true, EnabledSize = true, AutoAnchors = true;
    std::uint64_t Anchors = 1 | 2;  // akLeft | akTop
    bool SnapToChartRect = true, SnapToBounds = true, SnapToPoint = false, SnapToRect = true;
    bool BgColorAsChart = true;
    TColor BgColor = clInfoBk;
    int BgTransparency = 0;
    bool Hidden() const { return Left == -1 && Top == -1; }
    bool operator==(const TCmpBoxKeys&) const = default;
};

struct TCmpAxisKeys {
    // Written for the record; a read leaves them (the views set them).
    double Shift = 0.5, Drift = 0, Scale = 1;
    double StartPosition = 0, EndPosition = 100;
    bool VisibleGrid = true, VisibleLabel = false, VisibleFrame = false,
         VisibleZoomViewfinder = true, VisibleMarker = false, VisibleSignalBox = false,
         VisibleMarkerBox = false;
    int AxisLayout = 0;
    int SeriesWidth = 1;
    int SignalImpLevel = 0;
    std::uint64_t SignalOptions = 0;
    std::uint64_t MarkerOptions = 7;
    TCmpBoxKeys SignalBox{.IsAxisBox = true};
    TCmpBoxKeys MarkerBox{.IsAxisBox = true};
    bool operator==(const TCmpAxisKeys&) const = default;
};

// The 13 axes as designed: the cylinders' axes show their frame, the common one its marker.
std::array<TCmpAxisKeys, kCmpAxes> CmpDesignedAxes();

// The ruler as designed: hidden, its ends as fractions of the chart (0..1).
TRulerKeys CmpDesignedRuler();

// The toolbar buttons the section and the block keep (down or up).
struct TCmpButtons {
    bool SeriesZeroLine = false, SeriesBold = false, CylinderPanel = true, SeriesAvr = false,
         RPM = true, BarChart = true, LineChart = false, AutoScale = true, SeriesSynchro = false,
         SynchroScroll = true, AxisLabel = false, BarValue = true, CalcSelect = false,
         MarkerCycle = false;
    bool operator==(const TCmpButtons&) const = default;
};

struct TCmpScrollKeys {
    bool GridStatic = false;
    double GridInc = 0;
    bool GridIncAuto = true, GridIncVisible = true, MGridVisible = true;
    int MGridInc = 0;
    bool MGridIncAuto = true, MGridIncVisible = true;
    int FrameDelay = 80;
    bool operator==(const TCmpScrollKeys&) const = default;
};

struct TCmpStatPanelKeys {
    double Height = 0.5;
    bool Closed = false, Maximized = false, MaxClosed = false;
    bool CursorHollowCross = false, VisibleViewfinder = false;  // its line scroll bar
    bool operator==(const TCmpStatPanelKeys&) const = default;
};

// The control panel: the analysis inputs.
struct TCmpControls {
    std::string Order = "1-3-4-2";
    double SparkAngle = 0;
    int SignalChannel = 0;  // cbChSig
    int TriggerItem = 0;    // cbChTrigger
    int CylinderTrigger = 1;
    bool InjectorTrigger = false;
    int SignalType = 1;  // 0..6
    std::string SigShift;
    std::string SigLen;  // empty: automatic length
    bool operator==(const TCmpControls&) const = default;
};

struct TCmpWindowSettings {
    // The unit's options.
    bool RestoreOpt = true;
    bool RulerAutotune = true;

    int ViewMode = 0;     // 0 parade, 1 raster, 2 overlay
    int MarkerDelta = 0;  // marker read-out: 0 angles, 1 times
    TCmpButtons Buttons;
    TCmpScrollKeys Scroll;
    TCmpBoxKeys MarkerPosBox;
    std::array<TCmpAxisKeys, kCmpAxes> Axes = CmpDesignedAxes();
    std::array<bool, kCmpCylinders> CylinderVisible{true, true, true, true, true, true,
                                                    true, true, true, true, true, true};
    std::array<TCmpStatPanelKeys, kCmpStatPanels> StatPanels{};
    std::uint8_t StatPanelMax = kCmpNoStatPanelMax;
    bool SplitClosed = false;
    int SplitPercent = 70;
    bool ControlClosed = false;
    TCmpControls Controls;
    std::string RulerEtalonDir;  // empty: the program folder's "Etalon/"
    std::vector<std::string> RulerRecent;
    // The valve-timing ruler: the keys it shares with the oscilloscope's ruler.
    TRulerKeys Ruler = CmpDesignedRuler();
    // The main chart's size the boxes' fractions are written against and read back with.
    int ChartWidth = 0, ChartHeight = 0;
    bool operator==(const TCmpWindowSettings&) const = default;
};

// The unit's two options (current values as defaults).
void ReadCmpUnitOptions(const IniFile& ini, TCmpWindowSettings& s);
void WriteCmpUnitOptions(IniFile& ini, const TCmpWindowSettings& s);

// Section "Cmp" and its recent list: a missing key keeps what s holds; a value outside its
// control's range falls back to the default. Shift, Drift and Scale are not read. Without
// ruler the ruler's keys are left for ReadCmpRulerKeys.
void ReadCmpSettings(const IniFile& ini, TCmpWindowSettings& s, bool ruler = true);
// The valve-timing ruler's keys (its boxes against s's chart size) and its recent pictures.
void ReadCmpRulerKeys(const IniFile& ini, TCmpWindowSettings& s);
// Also "Window"/"4" and the unit's options.
void WriteCmpSettings(IniFile& ini, const TCmpWindowSettings& s);

// ---- The data file's block ----

// The state the block carries, as the window gathers it.
struct TCmpBlockState {
    int ViewMode = 0;
    TCmpButtons Buttons;
    double SelectionStart = 0, SelectionEnd = 0;  // NaN: none
    double Marker1 = 0, Marker2 = 0;
    std::array<bool, kCmpCylinders> CylinderVisible{};
    TCmpControls Controls;
    int MarkerDelta = 0;
};

std::vector<std::uint8_t> EncodeCmpBlock(const TCmpBlockState& s);

// What a handed-over block gives; a field that fails its check is empty and its control
// keeps what it shows.
struct TCmpBlockFields {
    std::optional<int> ViewMode;
    // Buttons in the block's order: ZeroLine, Bold, CylinderPanel, RPM, AutoScale,
    // SeriesSynchro, AxisLabel, BarValue, CalcSelect, MarkerCycle, SeriesAvr, LineChart,
    // SynchroScroll, InjectorTrigger.
    std::optional<bool> SeriesZeroLine, SeriesBold, CylinderPanel, RPM, AutoScale, SeriesSynchro,
        AxisLabel, BarValue, CalcSelect, MarkerCycle, SeriesAvr, LineChart, SynchroScroll,
        InjectorTrigger;
    double SelectionStart = 0, SelectionEnd = 0, Marker1 = 0, Marker2 = 0;  // as stored
    std::array<std::optional<bool>, kCmpCylinders> CylinderVisible{};
    std::optional<std::string> Order;
    std::optional<double> SparkAngle;
    std::optional<int> SignalChannel, TriggerItem, CylinderTrigger, SignalType;
    std::optional<std::string> SigShift, SigLen;
    std::optional<int> MarkerDelta;
};

// Reads at most the handed-over bytes; nothing when fewer came.
std::optional<TCmpBlockFields> DecodeCmpBlock(std::span<const std::uint8_t> bytes);

// Both values numbers within [low, high] (a selection or the two markers to restore).
bool CmpPairWithin(double a, double b, double low, double high);

// ---- Keys ----

// The axis Ctrl+digit brings to the top: 0 the common axis, 1..8 the axis of the cylinder
// with that number (its firing-order position), the common axis when it is not in the order.
int CmpAxisOfDigit(int digit, std::span<const std::uint8_t> order);

}  // namespace vx
