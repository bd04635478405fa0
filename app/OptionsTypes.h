// What the settings dialog works on: the chart context it was opened for, the working copy
// of the chart's settings (filled on open, applied on OK, discarded on close), and the
// settings of other units it writes directly. Every reference may be missing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/MainOptions.h"
#include "charts/framework/BoxTypes.h"
#include "toolkit/Color.h"

namespace vx {

class TChart;
class TChartScrollControlBar;
class TSelectedToolEx;
class TMarkerToolEx;
class TRulerVtToolEx;
class TAxisControlToolEx;
class TCustomAxisPrmBox;
class TAxisCaptionBox;
class TAxisSignalBox;
class TAxisMarkerBox;

// The pages, in order.
enum TOptionsPage : int { tsGeneral, tsView, tsOsc, tsRuler, tsAnalyze };

// Setting groups of the load, store and default operations.
namespace og {
inline constexpr std::uint8_t General = 0x01;
inline constexpr std::uint8_t Osc = 0x02;
inline constexpr std::uint8_t Ruler = 0x04;
inline constexpr std::uint8_t Analyze = 0x08;
inline constexpr std::uint8_t Colors = 0x10;
inline constexpr std::uint8_t Axes = 0x20;
inline constexpr std::uint8_t Boxes = 0x40;
inline constexpr std::uint8_t All = 0x7F;
}  // namespace og

struct TOptionsContext {
    TChart* Chart = nullptr;
    TChartScrollControlBar* ScrollBar = nullptr;
    TSelectedToolEx* Selection = nullptr;
    TMarkerToolEx* Marker1 = nullptr;
    TMarkerToolEx* Marker2 = nullptr;
    TRulerVtToolEx* Ruler = nullptr;
    TAxisControlToolEx* Axis = nullptr;  // to preselect
    TCustomAxisPrmBox* Box = nullptr;    // to preselect
};

struct TBoxViewOptions {
    bool SnapToBounds = false;
    bool SnapToChartRect = false;
    bool SnapToRect = false;
    bool SnapToPoint = false;
    bool AutoAnchors = false;
    TAnchors Anchors = 0;
    bool LockPosition = false;
    bool LockSize = false;
    TColor BgColor = clNone;  // clNone: the chart's colour
    std::uint8_t BgTransparency = 0;
};

struct TAxisViewOptions {
    TAxisControlToolEx* Tool = nullptr;
    bool VisibleGrid = false;
    bool VisibleGridMinor = false;
    bool VisibleLabel = false;
    bool VisibleFrame = false;
    bool VisibleZoomViewfinder = false;
    bool VisibleMarker = false;
    bool VisibleCaptionBox = false;
    bool VisibleSignalBox = false;
    bool VisibleMarkerBox = false;
    std::uint8_t AxisLayout = 0;
    TColor Color = clBlack;
    std::uint8_t GridTransparency = 0;
    std::uint8_t SeriesWidth = 1;
    struct {
        TAxisCaptionBox* Box = nullptr;
        bool VisibleNumber = false;
        bool VisibleCaption = false;
        std::uint8_t Alignment = 0;
        TBoxViewOptions View;
    } Caption;
    struct {
        TAxisSignalBox* Box = nullptr;
        std::uint8_t Options = 0;
        std::uint8_t ImpLevel = 0;
        TBoxViewOptions View;
    } Signal;
    struct {
        TAxisMarkerBox* Box = nullptr;
        std::uint8_t Options = 0;
        TBoxViewOptions View;
    } Marker;
};

inline constexpr int kRulerCylinders = 12;

struct TRulerOptions {
    TRulerVtToolEx* Ruler = nullptr;
    double Minimum = 0, Maximum = 720;
    double OC = 0, OO = 0, CO = 0, CC = 0;
    std::uint8_t CylinderMarking = 0;  // 0 single, 1 total
    std::string CylinderOrder;
    std::array<bool, kRulerCylinders> CylinderVisible{};
    std::array<bool, 4> ValveTimeMarking{};  // OC, OO, CO, CC
    bool DeadPointVisible = false, ValveTimeVisible = false, ValveTimeArrow = false,
         ValveTimeIcon = false, ValveTimeAbsAngle = false, ValveTimeRelAngle = false,
         ValveTimeCylinder = false, RangeOpen = false, RangeOverlap = false, RangeValid = false,
         RangeVvt = false, VisibleMarkerBox = false;
    std::uint8_t MarkerBoxAlign = 0;
    bool VisibleTableBox = false, VisiblePhaseBox = false, VisibleImageBox = false;
    bool RpmAvr = false, RpmCyl = false;
    double SparkAngle = 0;
};

struct TViewOptions {
    TChart* Chart = nullptr;
    TColor ChartBg = clWhite, ChartFrame = clBlack, AxisX = clBlack, AxisXName = clBlack,
           AxisXGrid = clSilver;
    bool AxisXGridVisible = true;
    TSelectedToolEx* Selection = nullptr;
    TColor SelectBg = RGB(167, 177, 203), SelectMarker = clSkyBlue;
    std::uint8_t SelectTransparency = 70;
    TMarkerToolEx* Marker1 = nullptr;
    TMarkerToolEx* Marker2 = nullptr;
    TColor Marker1Color = clPurple, Marker2Color = clGreen;
    TRulerOptions Ruler;
    std::vector<TAxisViewOptions> Axes;
};

// The settings of other units that the dialog writes directly (groups 0x01, 0x02, 0x08 and
// the car values of 0x04); main/ points them at the units. A missing one is skipped.
struct TOptionsTargets {
    // Main
    bool* ShowHint = nullptr;
    bool* MessageNoInit = nullptr;
    TReadDataFileSet* ReadDataFileMode = nullptr;
    const bool* ShowFocus = nullptr;
    // Osc
    bool* SetFocusCtrl = nullptr;
    bool* MarkerOrSelect = nullptr;
    std::uint8_t* EquivalentBand = nullptr;
    int* EquivRpmAngle = nullptr;
    // The oscilloscope's car values
    int* RulerValveCount = nullptr;
    int* RulerToothCount = nullptr;
    int* RulerToothSkip = nullptr;
    int* RulerToothTdp = nullptr;
    // Analyses
    int* TimePresence = nullptr;
    int* TimeContShow = nullptr;
    int* TimeAbsence = nullptr;
    bool* LockDraw = nullptr;
    bool* SecRestoreOpt = nullptr;
    bool* AutoPolarity = nullptr;
    bool* CyfRestoreOpt = nullptr;
    bool* CmpRestoreOpt = nullptr;
    bool* SpaRestoreOpt = nullptr;
    bool* PwrRestoreOpt = nullptr;
};

}  // namespace vx
