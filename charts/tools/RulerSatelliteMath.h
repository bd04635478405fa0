// The arithmetic of the ruler's satellite boxes without a chart: following the ruler,
// the size rules, the marker box's cell metrics and texts, the table box's header colour
// and cells, the phase box's marks and their repetition every engine cycle.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "charts/framework/BoxGeometry.h"
#include "charts/tools/RulerModel.h"
#include "charts/tools/RulerSatelliteCycle.h"
#include "toolkit/Color.h"

namespace vx::rulersat {

// ---- Following the ruler ----

// Sticks box to the ruler before a paint: above or below it the box rides along (with
// horizontal, also its left or right edge, kept inside a chart of chartW x chartH);
// beside it, a ruler dragged away lets it go (RectSnap emptied).
void FollowRuler(TBoxGeometry& box, const TBoxGeometry& ruler, bool horizontal, int chartW,
                 int chartH);

// The stretch of the frame edge where box touches the ruler (x1 drawn, x2 not); false
// when they do not touch.
struct TJoint {
    int Y = 0, X1 = 0, X2 = 0;
};
bool JointLine(const TBoxGeometry& box, const TRect& ruler, int left, int right, TJoint& joint);

// ---- Size rules (width and height in, corrected out) ----

void MarkerAdjustSize(bool vertical, int prevWidth, int& width, int& height);
void TableAdjustSize(int columns, int prevWidth, int& width, int& height);
void PhaseAdjustSize(int rows, bool widen, int& width, int& height);

// ---- Marker box ----

struct TMarkerCell {
    double U = 0;  // a character cell is 6u x 10u
    int G = 0, H = 0;
    int TextLeft = 0, TextTop = 0;
    int IconWidth = 0, RowHeight = 0;
    int FontHeight = 0;
};
TMarkerCell MarkerCell(int height, int rows);

// A marker's ruler value; NaN beyond 1000 times the ruler's range.
double LimitMarkerValue(double v, double minimum, double maximum);

struct TMarkerTexts {
    std::string Sign, Number, Unit, Line;
};
TMarkerTexts MarkerTexts(double v, TRulerFormat format, const std::string& dimension);

// ---- Table box ----

// The header band: darker on a light background, lighter on a dark one.
TColor HeaderColor(TColor bg);
// The text of row 0..3, column 0..columns-1.
std::string TableCellText(const TRulerCycleInfo& cycle, int row, int column);

// ---- Phase box ----

struct TPhaseMark {
    bool Line = false;  // a dead-point line at From
    int Row = 0;
    double From = 0, To = 0;
    TColor Color = clNone;
    const char* Name = "";
};
inline constexpr TColor PhaseIgnitionColor = 0x40F0FF;
int PhaseRowCount(const TRulerCycleInfo* cycle);
// The marks of one cycle, in painting order (bands of each marked row, then the lines).
std::vector<TPhaseMark> PhaseMarks(const TRulerCycleInfo& cycle, double cylinderStep,
                                   bool visibleDp);
// Starts of the repetitions every 720 of a mark from a to b over the values vl..vr in
// view; only the first when many is off.
std::vector<double> PeriodicStarts(double a, double b, double vl, double vr, bool many);

// Delphi-style range: the upper limit wins when the limits cross.
inline int EnsureRange(int v, int lo, int hi) {
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return v;
}

// What the phase box paints of its marks: bands (Rect, clipped to the box and the chart)
// and lines (at X), in painting order.
struct TPhaseItem {
    bool Line = false;
    int Row = 0;
    TRect Rect;
    int X = 0;
    TColor Color = clNone;
    const char* Name = "";
};
// box: the phase box; rows: its band rows; vl..vr: the ruler values in view; many: more
// than one repetition (the ruler at least 2 pixels wide); toPixel: ruler value to pixel.
std::vector<TPhaseItem> PhaseItems(const std::vector<TPhaseMark>& marks, const TRect& box, int rows,
                                   double vl, double vr, bool many, int chartW,
                                   const std::function<int(double)>& toPixel);

}  // namespace vx::rulersat
