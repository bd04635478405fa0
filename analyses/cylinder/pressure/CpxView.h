// What the charts of the cylinder-pressure window show, worked out from the results model
// without any widget: one cycle's curves with their stroke colours and statistics, the
// angle-to-time mapping for the oscilloscope, the axis fits, the valve-event labels'
// corners, the markers' read-outs, the load maps' hints and colours, the panels' shares.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxTypes.h"
#include "toolkit/Color.h"

namespace vx {

// ---- Strokes and angles ----

// The stroke colours by angle from the compression TDC, modulo 720: 0..179 olive,
// 180..359 red, 360..539 green, 540..719 blue.
inline constexpr TColor kCpxOlive = 0x008080, kCpxRed = 0x0000FF, kCpxGreen = 0x008000,
                        kCpxBlue = 0xFF0000;
TColor StrokeColor(double angle);
// The stroke panels' colours in tag order (intake, compression, power, exhaust).
inline constexpr std::array<TColor, 4> kCpxStrokePanelColours = {kCpxGreen, kCpxBlue, kCpxOlive,
                                                                 kCpxRed};
// The load classes' colours 0..10.
inline constexpr std::array<TColor, 11> kCpxClassColours = {0x600000, 0x800000, 0xC00000, 0xFF4000,
                                                            0xFF8000, 0x008000, 0x006080, 0x008080,
                                                            0x0040A0, 0x0000C0, 0x0000FF};
// The rpm label's colour for a rebuilt cycle.
inline constexpr TColor kCpxRebuiltRpmColour = 2113680;

// An angle folded around the dead centres into 0..180.
double FoldAngle(double x);

// Time (s) of angle x after the pulse of cycle k; NaN when k is no cycle.
double CycleAngleToTime(const TCpxResults& r, int k, double x);

// ---- One cycle ----

struct TCpxCyclePoints {
    std::vector<double> X, Y;
    std::vector<TColor> Colour;
    void Clear() {
        X.clear();
        Y.clear();
        Colour.clear();
    }
    std::size_t Count() const { return X.size(); }
};

struct TCpxCycleView {
    int Cycle = -1;
    TCpxCyclePoints Pressure;  // x -450..809
    TCpxCyclePoints Gas;       // x folded 0..180
    TCpxCyclePoints Polar;     // x = -angle, y = radius
    TCpxAverageStats Stats;
    double Rpm = 0;
    bool Rebuilt = false;
};

// The curves of cycle k (false and nothing changed outside 0..CycleCount - 1). Points of
// a rebuilt top (of this cycle or of the next) take the stroke colour blended 50 % toward
// the chart's colour.
bool BuildCycleView(const TCpxResults& r, int k, TColor chartColour, TCpxCycleView& v);

// ---- Axes ----

struct TCpxAxisFit {
    double Min = 0, Max = 0;
    double Shift = 0.5;  // where the axis tool's box sits, 0..1
};
// The axis around centre for data in [mn, max]: nothing (nullopt) when the axis span over
// the data span already lies in 1.05..1.1, or for an empty, zero-width or not finite range.
std::optional<TCpxAxisFit> FitAxisAround(double axisMin, double axisMax, double centre, double mn,
                                         double mx);
// The polar radius grid's increment for a span.
double PolarRadiusIncrement(double span);

// The data range of the shown pressure curves (current, average or both) in a view.
struct TCpxRange {
    double Min = 0, Max = 0;
    bool Valid() const { return Min <= Max; }
};
TCpxRange PressureRange(const TCpxAverageStats* current, const TCpxAverageStats* average,
                        bool view2);
TCpxRange GasRange(const TCpxAverageStats* current, const TCpxAverageStats* average);

// The phase bar's data and the radius axis: 0..mx with view lengths 1.5 mn..mx.
struct TCpxPhaseFit {
    double Min = 0, Max = 0;  // smallest and largest gas quantity of the shown curve(s)
};
TCpxPhaseFit PhaseFit(const TCpxAverageStats* current, const TCpxAverageStats* average);

// The pressure bar's range in a view: -450..450 (view 1) or -90..810 (view 2).
inline constexpr double CpxViewMin(bool view2) {
    return view2 ? -90 : -450;
}
inline constexpr double CpxViewMax(bool view2) {
    return view2 ? 810 : 450;
}

// ---- Series values ----

// The value of a curve at x, by straight lines between its points (x may run either way);
// NaN outside or on an empty curve.
double SeriesValueAt(const std::vector<double>& xs, const std::vector<double>& ys, double x);

// ---- Valve events ----

enum class TCpxCorner : std::uint8_t { AboveLeft, AboveRight, BelowRight, BelowLeft };
struct TCpxRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Where a label of w x h sits beside an 8 x 8 square centred on (x, y), at its corner,
// flipped horizontally or vertically when it would leave the area; nullopt when the
// square touches the area's edge.
std::optional<TCpxRect> PlaceEventLabel(int x, int y, int w, int h, TCpxCorner corner,
                                        const TCpxRect& area);
std::string ExhaustOpensText(double evo);  // "Откр. вып: " + (EVO - 180) + "°"
std::string IntakeClosesText(double ivc);  // "Закр. вп: " + (IVC - 540) + "°"

// ---- Markers ----

// The angles of a double click in degrees, before CycleAngleToTime: phase boxes (radians)
// to degrees; with ctrl, angles below 180 get +360, otherwise angles above 180 get -360.
double PhaseClickAngle(double radians, bool ctrl);
// The P markers' angles from the active tab's angles (synchronisation button).
double SyncToPressureAngle(double degrees, bool view2);
// Reduced into 0..180 (M markers) and 0..360 (phase boxes).
double ReduceTo180(double degrees);
double ReduceTo360(double degrees);

// The P read-out: values at marker 1, marker 2 and their difference ("FormatSI" 5 digits,
// values below 1e-15 as zero, then the unit).
std::array<std::string, 3> PressureReadout(double v1, double v2, const std::string& unit);
// The M read-out's polar x of stroke column i (0 intake, 1 compression, 2 power, 3 exhaust)
// for a folded marker angle m.
double GasColumnAngle(double m, int i);

// ---- Load maps ----

// The hint of a point: four lines joined by CR LF.
std::string LoadMapHint(TCpxMapKind kind, double value, double rpm, int loadClass, int cycle);
// A point's colour: the class colour when its class is ticked, clNone otherwise.
TColor LoadPointColour(int loadClass, const std::array<bool, 11>& ticked);
// The cycle (0-based) a map point stands for; for the spark map the cycles of the marks.
int MapPointCycle(const TCpxResults& r, TCpxMapKind kind, int index);

// ---- Panels ----

// Panel i of n sharing width w: [round(i w / n), round((i + 1) w / n)).
std::pair<int, int> PanelShare(int i, int n, int w);

// ---- Current / average buttons ----

struct TCpxPair {
    bool Cur = true, Avr = false;
};
// The pair after a click that left `down` on the clicked button: releasing the last one
// presses it again.
TCpxPair ClickPair(TCpxPair p, bool clickedCur, bool down);
// The scroll bar's visible controls: all while the current series is shown, else the
// basic set.
inline constexpr std::uint32_t kCpxBarAllControls = 511;
inline constexpr std::uint32_t kCpxBarBasicControls = 7;
inline constexpr std::uint32_t BarControlsFor(const TCpxPair& p) {
    return p.Cur ? kCpxBarAllControls : kCpxBarBasicControls;
}

}  // namespace vx
