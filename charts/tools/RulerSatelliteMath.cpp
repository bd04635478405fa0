/*
 * Computes positions, sizes, texts and colours for the boxes around a ruler, purely from the
 * values passed in. FollowRuler moves a box to the ruler's edge; JointLine then finds the shared
 * stretch by exact edge equality, so it has to see the rectangles after the move. For engine
 * cycles, PhaseMarks turns valve angles into marks on the value axis, and PhaseItems asks
 * PeriodicStarts for the repetitions in view and maps them to clipped pixels. PhaseRowCount counts
 * by the same visibility flags that PhaseMarks uses to number its rows, so the two must change
 * together.
 */
#include "charts/tools/RulerSatelliteMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/general/General.h"
#include "platform/Format.h"
#include "toolkit/GuiHelpers.h"

namespace vx::rulersat {

// ---- Following the ruler ----

void FollowRuler(TBoxGeometry& box, const TBoxGeometry& ruler, bool horizontal, int chartW,
                 int chartH) {
    const TRect r = ruler.BoxRect;
    // Set before the early return, so a box that does not follow still knows the ruler's
    // rectangle.
    box.SnapRect = r;
    if (!box.SnapToRect || box.DragMode != dmNone || !(box.RectSnap & (esTop | esBottom))) return;
    // During a drag the ruler has moved but the box has not, so whether the box was beside it is
    // judged by the ruler's previous rectangle.
    const TRect q = ruler.DragMode != dmNone ? ruler.PrevBoxRect : r;
    const TRect& b = box.BoxRect;
    const TEdgesSnap snap = box.RectSnap;
    if (!(snap & (esLeft | esRight)) || b.Bottom <= q.Top || b.Top >= q.Bottom) {
        if (horizontal) {
            if (snap & esLeft)
                box.LeftEx = r.Left;
            else if (snap & esRight)
                box.LeftEx = r.Right - box.Width;
        }
        if (snap & esTop)
            box.TopEx = r.Top - box.Height;
        else
            box.TopEx = r.Bottom;
        if (horizontal) {
            box.LeftEx = std::max(0, box.LeftEx);
            box.TopEx = std::max(0, box.TopEx);
            // The far limit is applied last and wins for a box larger than the chart: width 200 in
            // a chart of 160 gives LeftEx -40.
            if (box.LeftEx + box.Width > chartW) box.LeftEx = chartW - box.Width;
            if (box.TopEx + box.Height > chartH) box.TopEx = chartH - box.Height;
        }
        box.BoxRect = {box.LeftEx, box.TopEx, box.LeftEx + box.Width, box.TopEx + box.Height};
        return;
    }
    // Beside the ruler: a ruler dragged away lets the box go.
    if (ruler.DragMode == dmNone) return;
    if (((snap & esLeft) && r.Left >= b.Right) || ((snap & esRight) && b.Left >= r.Right))
        box.RectSnap = 0;
}

bool JointLine(const TBoxGeometry& box, const TRect& r, int left, int right, TJoint& joint) {
    if (!box.SnapToRect || !(box.RectSnap & (esTop | esBottom))) return false;
    if (!(left < r.Right && r.Left < right)) return false;
    const TRect& b = box.BoxRect;
    if ((box.RectSnap & esTop) && b.Bottom == r.Top)
        joint.Y = b.Bottom - 1;
    else if ((box.RectSnap & esBottom) && b.Top == r.Bottom)
        joint.Y = b.Top;
    else
        return false;
    joint.X1 = std::max(left, r.Left) + 1;
    joint.X2 = std::min(right, r.Right) - 1;
    return true;
}

// ---- Size rules ----

namespace {

// Height within lo..hi, then the width between the minimum of charWidth per column and,
// while it grows, about perColumn characters a column.
void CharSize(int lo, int hi, double charsHigh, int columns, double perColumn, int prevWidth,
              int& width, int& height) {
    height = std::clamp(height, lo, hi);
    const double x = height / charsHigh * 6;
    const int minWidth = (RoundEven(x) + 4) * columns;
    const int cap = RoundEven(x * perColumn * columns);
    // The cap only holds against growth and does not push the box below its previous width. For a
    // table of height 53 with five columns, x is 7.95 and the cap 159: a box pulled from 150 to
    // 200 stops at 159, one pulled from 180 stays at 180. The minimum, here (8 + 4) * 5 = 60,
    // comes last and beats the cap.
    if (prevWidth < width && cap < width) width = std::max(prevWidth, cap);
    width = std::max(width, minWidth);
}

}  // namespace

// The three cells stack when vertical and stand side by side otherwise, so the height limits scale
// with the rows and the width limits with the columns.
void MarkerAdjustSize(bool vertical, int prevWidth, int& width, int& height) {
    const int rows = vertical ? 3 : 1;
    const int columns = vertical ? 1 : 3;
    CharSize(10 * rows, 30 * rows, 10.0 * rows, columns, 10, prevWidth, width, height);
}

void TableAdjustSize(int columns, int prevWidth, int& width, int& height) {
    CharSize(40, 120, 40.0, columns, 4, prevWidth, width, height);
}

void PhaseAdjustSize(int rows, bool widen, int& width, int& height) {
    height = std::clamp(height, 10 * rows, 30 * rows);
    if (widen) width = std::max(width, 30);
}

// ---- Marker box ----

TMarkerCell MarkerCell(int height, int rows) {
    TMarkerCell c;
    // Two pixels of each row are spacing, taken off before the unit is worked out and added back
    // in RowHeight: height 24 with 2 rows gives U 1, H 10 and RowHeight 12. rows must be above
    // zero.
    c.U = (height - 2.0 * rows) / (10.0 * rows);
    c.G = RoundEven(6 * c.U);
    c.H = RoundEven(10 * c.U);
    c.TextLeft = RoundEven(c.U) + 2;
    c.TextTop = 1 - RoundEven(c.U);
    c.IconWidth = c.G + 4;
    c.RowHeight = c.H + 2;
    c.FontHeight = RoundEven(-10 * c.U);
    return c;
}

double LimitMarkerValue(double v, double minimum, double maximum) {
    const double limit = 1000 * std::max(std::fabs(minimum), std::fabs(maximum));
    // Written as a negation so that a NaN input fails it too. A range of 0..360 lets values up to
    // 360000 through.
    if (!(v >= -limit && v <= limit)) return std::numeric_limits<double>::quiet_NaN();
    return v;
}

// The number is formatted from the absolute value and the sign kept apart. A NaN gets neither sign
// nor unit, so its Line is a dash and a space.
TMarkerTexts MarkerTexts(double v, TRulerFormat format, const std::string& dimension) {
    TMarkerTexts t;
    if (v < 0) t.Sign = "-";
    if (std::isnan(v)) {
        t.Number = "-";
    } else {
        const double a = std::fabs(v);
        if (format == rfDegree) {
            t.Number = FormatAngle(a < 10 ? "dm" : "d", a);
            t.Unit = dimension;
        } else {
            std::string prefix;
            t.Number = FormatSI(0, &prefix, 5, a, true, " ", 1e-15, false);
            t.Unit = prefix + dimension;
        }
    }
    t.Line = t.Sign + t.Number + " " + t.Unit;
    return t;
}

// ---- Table box ----

TColor HeaderColor(TColor bg) {
    return ColorBrightness(bg) > 128 ? ShiftColor(bg, -20) : ShiftColor(bg, 32);
}

// Valve angles are stored four to a firing position: column 3 is position 2 and reads entries 9
// and 10. The last row adds the two, since they lie on opposite sides of the same dead centre:
// 10.0 and 15.0 give 25.0.
std::string TableCellText(const TRulerCycleInfo& cycle, int row, int column) {
    static const char* const heads[4] = {"#", "Откр", "Закр", "Зона"};
    if (column == 0) return heads[row & 3];
    const int k = column - 1;
    const double oo = cycle.GetValveTimeAngle(k * 4 + 1);
    const double co = cycle.GetValveTimeAngle(k * 4 + 2);
    switch (row) {
        case 0:
            return IntToStr(cycle.GetCylinderOrderItem(k));
        case 1:
            return Format("%.1f°", {oo});
        case 2:
            return Format("%.1f°", {co});
        default:
            return Format("%.1f°", {oo + co});
    }
}

// ---- Phase box ----

int PhaseRowCount(const TRulerCycleInfo* cycle) {
    if (!cycle || !cycle->MarkAll) return 1;
    int n = 0;
    const int count = std::clamp(cycle->CylinderCount, 0, RulerCylinderMax);
    for (int k = 0; k < count; ++k)
        if (cycle->CylinderVisible[k]) ++n;
    return std::max(n, 1);
}

std::vector<TPhaseMark> PhaseMarks(const TRulerCycleInfo& cycle, double cylinderStep,
                                   bool visibleDp) {
    std::vector<TPhaseMark> marks;
    const int n = cycle.MarkAll ? std::clamp(cycle.CylinderCount, 1, RulerCylinderMax) : 1;
    int row = 0;
    for (int k = 0; k < n; ++k) {
        // A hidden cylinder takes up no row, yet k still advances, so the later ones keep their
        // phase shift.
        if (cycle.MarkAll && !cycle.CylinderVisible[k]) continue;
        const double m = k * cylinderStep;
        const double oc = cycle.GetValveTimeAngle(k * 4 + 0);
        const double oo = cycle.GetValveTimeAngle(k * 4 + 1);
        const double co = cycle.GetValveTimeAngle(k * 4 + 2);
        const double cc = cycle.GetValveTimeAngle(k * 4 + 3);
        // Each band starts where the one before ended, so only the ends are listed and the five
        // cover 720 without a gap. With m 0 and valve angles 40, 10, 15 and 50 the ends are 140,
        // 350, 375, 590 and 720; the unnamed band 350..375 is the valve overlap.
        struct TBand {
            double To;
            TColor Color;
            const char* Name;
        } const bands[] = {{m + 180 - oc, 0x6060FF, "раб. ход"},
                           {m + 360 - oo, 0x80A0D0, "выпуск"},
                           {m + 360 + co, 0xC0C0B8, ""},
                           {m + 540 + cc, 0xFFE0A0, "впуск"},
                           {m + 720, 0xFFC040, "сжатие"}};
        double from = m;
        for (const TBand& b : bands) {
            marks.push_back({false, row, from, b.To, b.Color, b.Name});
            from = b.To;
        }
        // A mark without length; PhaseItems widens it so that it can be seen.
        const double spark = m - cycle.SparkAngle;
        marks.push_back({false, row, spark, spark, PhaseIgnitionColor, ""});
        ++row;
    }
    // A step of zero would never end the loop. A step of 180 gives lines at 0, 180, 360, 540 and
    // 720.
    if (visibleDp && cylinderStep > 0)
        for (double a = 0; a <= 720; a += cylinderStep)
            marks.push_back({true, 0, a, a, clNone, ""});
    return marks;
}

// first is a start and last an end, both shifted by whole cycles. std::trunc rounds toward zero,
// so either can stop one cycle short of the view's edge, which the two corrections make up. A mark
// 0..140 in a view from -600 first gets start 0; as -720..-580 still reaches into the view, the
// start becomes -720.
std::vector<double> PeriodicStarts(double a, double b, double vl, double vr, bool many) {
    // Far more repetitions than a chart has pixels would only draw over each other.
    constexpr int maxRepetitions = 4096;
    std::vector<double> starts;
    const double len = b - a;
    double first = a + std::trunc((vl - a) / 720) * 720;
    double last = b + std::trunc((vr - b) / 720) * 720;
    if (first + len - 720 > vl) first -= 720;
    if (last - len + 720 < vr) last += 720;
    while (first <= last && static_cast<int>(starts.size()) < maxRepetitions) {
        starts.push_back(first);
        first += 720;
        if (!many) break;
    }
    return starts;
}

std::vector<TPhaseItem> PhaseItems(const std::vector<TPhaseMark>& marks, const TRect& box, int rows,
                                   double vl, double vr, bool many, int chartW,
                                   const std::function<int(double)>& toPixel) {
    std::vector<TPhaseItem> items;
    // Two pixels go to the frame. Rows are cut at rounded multiples of rh, so neighbours share an
    // edge: height 32 with two rows puts them at 1..16 and 16..31 below Top.
    const double rh = (box.Height() - 2) / double(std::max(rows, 1));
    for (const TPhaseMark& m : marks) {
        const double len = m.To - m.From;
        for (double first : PeriodicStarts(m.From, m.To, vl, vr, many)) {
            const int x1 = toPixel(first);
            if (m.Line) {
                if (box.Left + 1 <= x1 && x1 <= box.Right - 1 && 0 <= x1 && x1 <= chartW - 1)
                    items.push_back({true, m.Row, {x1, box.Top, x1, box.Bottom}, x1, m.Color, ""});
                continue;
            }
            const int x2 = toPixel(first + len);
            const int e = len == 0 ? 1 : 0;  // a zero-length mark is 2 pixels wide
            auto clip = [&](int x) {
                return EnsureRange(EnsureRange(x, box.Left + 1, box.Right - 1), 0, chartW);
            };
            const int xb = clip(x1 - e);
            const int xc = clip(x2 + e);
            // A band wholly out of view is clipped to the same edge at both ends and drops out
            // here.
            if (xb == xc) continue;
            const TRect r = {xb, box.Top + RoundEven(m.Row * rh) + 1, xc,
                             box.Top + RoundEven((m.Row + 1) * rh) + 1};
            items.push_back({false, m.Row, r, 0, m.Color, m.Name});
        }
    }
    return items;
}

}  // namespace vx::rulersat
