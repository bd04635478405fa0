// The plain view model of the comparison's main chart: which samples one cycle draws and
// where (the parade in the cylinders' colours, the cylinder strips over the common angle
// window), the keep-still fit of the vertical axes, the time under an angle, the cursor and
// marker read-outs and the layouts of the cylinder panel and the control panel. The window
// (CmpWindow) applies what these give; nothing here touches a widget.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/CmpStatModel.h"
#include "analyses/cylinder/compare/engine/CmpResult.h"
#include "toolkit/Color.h"

namespace vx {

inline constexpr int kCmpViewParade = 0;
inline constexpr int kCmpViewRaster = 1;
inline constexpr int kCmpViewOverlay = 2;

// ---- One cycle ----

// The samples a cycle needs: from the sync slot's (or its window's) start to the end of the
// slot before it (or of its window), clamped to the record. Nothing for a frame outside
// 1..cycle count or an empty range.
struct TCmpSampleRange {
    std::int64_t First = 0;
    std::int64_t End = 0;
};
std::optional<TCmpSampleRange> CmpCycleSamples(const CmpResult& r, int frame,
                                               std::int64_t sampleCount);

struct TCmpFrameSeries {
    std::vector<double> X, Y;
    std::vector<TColor> Colors;  // per point (the parade only)
};

struct TCmpCycleFrame {
    TCmpFrameSeries Parade;                                   // srCx
    std::array<TCmpFrameSeries, kCmpMaxCylinders> Cylinders;  // srC1..srC12 by position
    double Speed = 0;
};

// The series of cycle `frame` (1-based) from the unpacked values[first..end). The parade
// goes round the firing order from the sync position, each slot's samples linear over its
// angles and coloured by its cylinder (blended 70 % toward the chart colour while the
// average is shown); each position's window goes to its own series over the common window
// angles. Samples outside first..end are left out.
void CmpBuildCycleFrame(const CmpResult& r, int frame, const double* values, std::int64_t first,
                        std::int64_t end, bool blendAvr, TColor chartColour, TCmpCycleFrame& out);

// The record time of angle x in the cycle: through the common window in raster and overlay,
// through the slot holding x in the parade (ends included, the last matching slot wins);
// NaN outside.
double CmpTimeAtAngle(const TCmpCycle& c, int n, int viewMode, double x);

// ---- Vertical ranges ----

// The fit of an axis of range cur to data dataMin..dataMax: the data centre +/- 1.05 x half
// the data span, kept when both ends are within 0.2 of the half range of the new ones and
// the data lie inside (small changes keep the axis still). Nothing for a range of no height
// or no finite data; flat data keep the axis' height around their value.
std::optional<TCmpRange> CmpFitRange(TCmpRange cur, double dataMin, double dataMax);

// ---- Read-outs ----

// The value part of the cursor text: FormatSI with three decimals at |y| <= 0.001, else
// rounded to about four significant digits, never coarser than units.
std::string CmpCursorValue(double y);

struct TCmpMarkerTexts {
    std::string Angle1, Angle2, AngleDelta;  // FormatAngle "d"
    std::string TimeDelta;                   // "-" when a time is NaN
    std::array<std::string, 3> Table;        // the marker table's rows
};
// m1, m2 marker angles; t1, t2 their times (NaN: none); timeReadout picks the table's
// third row; deltaLabel is the difference label's text; unit the oscilloscope's time unit.
TCmpMarkerTexts CmpMarkerTexts(double m1, double m2, double t1, double t2, bool timeReadout,
                               const std::string& deltaLabel, const std::string& unit);

// ---- Layouts ----

// Panel i of n over a row `width` wide.
struct TCmpPanelRect {
    int Left = 0;
    int Width = 0;
};
TCmpPanelRect CmpPanelRect(int i, int n, int width);

// What the two channel lists need beyond their set widths to show their longest texts.
struct TCmpListWants {
    int Signal = 0, Trigger = 0;
};

// The control panel's widths and lefts for the width of its splitter panel. The lists grow
// into the width the panel has beyond its whole set width (the signal's list first), and
// what stands right of a list moves by its growth; the type under them widens as much.
struct TCmpControlLayout {
    int Width = 0;  // pnControl, centred
    int C = 0, D = 0;
    int SigTypeWidth = 0;
    int MarkerWidth = 0, MarkerLeft = 0;
    int SigShiftLeft = 0, SigLenLeft = 0;
    int CalcLeft = 0;
    int SignalGrowth = 0, TriggerGrowth = 0;
};
TCmpControlLayout CmpControlLayout(int panelWidth, bool timeReadout, TCmpListWants wants = {});

// What the signal type sets on the panel.
struct TCmpTypeLayout {
    int TriggerWidth = 116;
    int CylinderTriggerLeft = 298;
    bool InjectorTrigger = false;  // btInjectorTrigger shown
    bool SigWindow = false;        // seSigShift and seSigLen enabled
    bool SparkAngle = true;        // seSparkAngle enabled
};
TCmpTypeLayout CmpTypeLayout(int signalType);

}  // namespace vx
