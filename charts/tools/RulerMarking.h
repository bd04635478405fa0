// The engine-cycle marking of a degree ruler without a chart: the cycle state (firing
// order, valve angles, marked cylinders and events, the display switches) and the plan of
// one paint, computed from that state, the ruler's mapping and the view: valve zones,
// dead-point and valve-event lines with the slots of their icon, texts and arrow (below the
// band first, then above it), the speed labels and the autotune strip with its buttons.
// TRulerVtToolEx paints the plan and keeps its hit positions.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "charts/pack/AxisMath.h"
#include "charts/tools/RulerModel.h"
#include "charts/tools/RulerSatelliteCycle.h"
#include "toolkit/Color.h"
#include "toolkit/Geometry.h"

namespace vx {

enum TCylinderMarking : std::uint8_t { cmSingle, cmTotal };
enum TAutotuneButton : std::uint8_t { abPrev, abScale, abLock, abNext };
// Set of TAutotuneButton: bit 1 << button.
using TAutotuneButtons = std::uint8_t;
inline constexpr TAutotuneButtons AutotuneBit(TAutotuneButton b) {
    return static_cast<TAutotuneButtons>(1u << b);
}

// Valve events: exhaust opens, intake opens, exhaust closes, intake closes.
enum TValveEvent : std::uint8_t { veOC, veOO, veCO, veCC };
inline constexpr int ValveEventCount = 4;
inline constexpr std::array<double, ValveEventCount> DefaultValveAngles = {40, 20, 20, 40};

// Where the line of event e lies for firing-order position k, in degrees: the angle counts
// back from BDC (OC) or TDC (OO), forward from TDC (CO) or BDC (CC).
double ValveEventValue(int event, double angle, int position, double cylinderStep);

struct TRulerSwitches {
    bool DeadPointVisible = true;
    bool ValveTimeVisible = true;
    bool ValveTimeArrow = true;
    bool ValveTimeIcon = true;
    bool ValveTimeAbsAngle = false;
    bool ValveTimeRelAngle = false;
    bool ValveTimeCylinder = true;
    bool RangeOpen = false;
    bool RangeOverlap = false;
    bool RangeValid = false;
    bool RangeVvt = false;
    bool RpmAvr = false;
    bool RpmCyl = false;
    friend bool operator==(const TRulerSwitches&, const TRulerSwitches&) = default;
};

// The cycle state the marking is computed from.
struct TRulerCycle {
    TRulerCycle();
    TCylinderMarking Marking = cmSingle;
    int CylinderCount = 4;
    std::array<std::uint8_t, RulerCylinderMax> CylinderNumbers = {1, 3, 4, 2};
    // Angle of event e at firing-order position k at k * 4 + e.
    std::array<double, RulerCylinderMax * ValveEventCount> ValveAngles{};
    std::array<bool, RulerCylinderMax> CylinderVisible{};
    std::array<bool, ValveEventCount> ValveTimeMarking{};
    TRulerSwitches Switches;
};

// ---- The plan of one paint ----

// A translucent zone across the plot: the rectangle (X1, plot top + 1, X2 + 1, plot bottom).
struct TRulerZoneMark {
    int X1 = 0, X2 = 0;
    bool Intake = false;  // the intake colour, else the exhaust colour
};

// A dead-point (Index -1) or valve-event line from the plot's top to its bottom.
struct TRulerLineMark {
    int X = 0;
    double Value = 0;
    int Index = -1;  // flat index k * 4 + e of a valve event
    int Kind = 0;    // 0 dead point, +1 opening, -1 closing
    bool Icon = false;
    TPoint IconAt;
    // Texts one under the other in a frame; th apart, the first at TextRect.Top.
    int TextCount = 0;
    std::array<std::string, 3> Texts;
    std::array<int, 3> TextX{};  // each text centred on X
    TRect TextRect;
    int TextStep = 0;
    bool Arrow = false;
    int ArrowY = 0;
};

// A speed label just below the band: its frame and text origin.
struct TRulerSpeedMark {
    TRect Rect;
    TPoint TextAt;
    std::string Text;
};

struct TRulerStripMark {
    bool Shown = false;
    TRect CaptionRect;
    TPoint CaptionAt;
    int Top = 0, Bottom = 0, ButtonSize = 0;
    // Rectangles of the shown buttons by TAutotuneButton; empty when not shown.
    std::array<TRect, 4> Buttons{};
};

struct TRulerMarkInput {
    const TRulerModel* Scale = nullptr;  // positions and degree mapping
    TAxisMap Axis;                       // the bottom axis
    const TRulerCycle* Cycle = nullptr;
    TRect Box;   // the band as laid out
    TRect Plot;  // the chart's plot rectangle
    int ChartWidth = 0;
    bool BoxDragging = false;
    int IconWidth = 0, IconHeight = 0;
    std::string_view AutotuneCaption;
    TAutotuneButtons AutotuneButtons = 0;
    // Text width and line height in an Arial of the given character height.
    std::function<int(std::string_view text, int charHeight)> TextWidth;
    std::function<int(int charHeight)> TextHeight;
};

struct TRulerMarks {
    std::vector<TRulerZoneMark> Zones;
    std::vector<TRulerLineMark> DeadPoints;
    std::vector<TRulerLineMark> Events;
    std::vector<TRulerSpeedMark> Speeds;
    TRulerStripMark Strip;
    int LabelCharHeight = 1;  // F: the band's text height, of speed labels and strip
    // x and flat index of every valve-event line, for the hit test.
    std::vector<int> LinePixels;
    std::vector<int> LineIndices;
};

inline constexpr int RulerEventCharHeight = 10;

// The marks of one paint. Without a usable scale or axis the plan is empty.
void PlanRulerMarks(const TRulerMarkInput& in, TRulerMarks& out);

// A translucent fill over the columns X1 .. X2 - 1 (all zones share their rows).
struct TRulerZoneFill {
    int X1 = 0, X2 = 0;
    TColor Color = 0;
    int Transparency = 0;  // percent, 0..100
    friend bool operator==(const TRulerZoneFill&, const TRulerZoneFill&) = default;
};

// Zones laid over each other, as one fill per run of columns: where one zone lies alone it
// stays as it is; where several overlap, their blends in order become one blend of the
// combined transparency and colour (the same look within a level or two), so every pixel
// is blended once however many cylinders' zones cover it. Colours are plain RGB.
std::vector<TRulerZoneFill> CombineZoneFills(const std::vector<TRulerZoneFill>& zones);

// The crankshaft speed of P degrees in dt seconds, rounded; 0 when outside 10..10000 or
// undefined. Computed in floating point before the conversion, so a tiny dt cannot
// overflow.
int RulerSpeedRpm(double dt, double period);

}  // namespace vx
