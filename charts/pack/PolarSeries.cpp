/*
 * Places points given as angle and radius on a circle in the plot rectangle, painting the circle,
 * its grid, the joining lines and the markers. DrawValues runs the drawing: it takes the centre
 * and pixel radius from the chart rectangle and the value range from the vertical axis, stores
 * them in members, then paints from back to front. CalcXY, RadiusPixels and DrawGrid read those
 * members, so their results belong to the last drawing; until the first one the pixel radius is 0
 * and finite points land on 0, 0.
 */
#include "charts/pack/PolarSeries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartFormat.h"
#include "charts/pack/LineClip.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

TPolarSeries::TPolarSeries() {
    CircleLabelsFont.Name = "Arial";
    CircleLabelsFont.Color = clBlack;
}

// Clamping comes before the comparison, so 150 set over 100 counts as no change and causes no
// repaint.
void TPolarSeries::SetTransparency(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (transparency_ == percent) return;
    transparency_ = percent;
    Repaint();
}

double TPolarSeries::MinYValue() const {
    return std::min(0.0, YValues.MinValue());
}

// Searches in the chart's series order, so of several overlaid polar series one paints the grid
// and the later ones do not cover earlier lines with it.
bool TPolarSeries::IsFirstPolar() const {
    const TChart* chart = ParentChart();
    if (!chart) return true;
    for (int i = 0; i < chart->SeriesCount(); ++i) {
        const auto* p = dynamic_cast<const TPolarSeries*>(chart->Series(i));
        if (p && p->Active()) return p == this;
    }
    return true;
}

// Linear from the centre (rmin_) to the circle (rmax_): with range 0..10 and radius_ 200, 5 gives
// 100 and -3 is held at the centre, while 12 gives 240, outside the circle. An empty or NaN range
// gives 0 instead of a division by zero.
double TPolarSeries::RadiusPixels(double value) const {
    const double range = rmax_ - rmin_;
    if (!(range > 0)) return 0;
    return std::max(0.0, (value - rmin_) / range * radius_);
}

// Angle 0 points right and 90 up, or down when ClockWise; the sine is subtracted because pixel
// rows grow downwards. With centre 100, 100 and radius_ 50, angle 90 at rmax_ gives 100, 50.
TPoint TPolarSeries::CalcXY(double angle, double radius) const {
    const double a = (ClockWise ? -angle : angle) * std::numbers::pi / 180;
    const double r = RadiusPixels(radius);
    return {cx_ + RoundPixel(r * std::cos(a)), cy_ - RoundPixel(r * std::sin(a))};
}

void TPolarSeries::DrawGrid(TCanvas& canvas) {
    const TChartAxis* v = GetVertAxis();
    const TChartAxis* h = GetHorizAxis();
    // Rings at the label steps of the radius.
    if (v && radius_ > 0) {
        double step = RadiusIncrement;
        if (!(step > 0)) {
            TLabelStepInput in{rmin_, rmax_, radius_, 0, v->LabelsSeparation};
            canvas.Font = v->LabelsFont;
            const int textH = canvas.TextHeight("0");
            // The ring labels stand above one another over the centre, so the step depends on text
            // height, the same for each value, and not on text width.
            step = CalcLabelStep(in, [&](double) { return textH; });
        }
        const std::vector<double> rings = TickValues(rmin_, rmax_, step, 1000);
        if (v->Grid.Drawn()) {
            canvas.Pen = v->Grid.ToPen();
            canvas.Brush.Style = bsClear;
            for (double r : rings) {
                const int rr = RoundPixel(RadiusPixels(r));
                // The box is 2 * rr + 1 pixels wide and high, which centres the ring on the pixel
                // cx_, cy_. A ring at rmin_ has no size and is skipped.
                if (rr > 0) canvas.Ellipse(cx_ - rr, cy_ - rr, cx_ + rr + 1, cy_ + rr + 1);
            }
        }
        if (v->Labels) {
            canvas.Font = v->LabelsFont;
            canvas.Brush.Style = bsClear;
            canvas.TextAlign = TA_LEFT | TA_BOTTOM;
            for (double r : rings) {
                canvas.TextOut(cx_ + 2, cy_ - RoundPixel(RadiusPixels(r)), v->LabelText(r));
            }
            canvas.TextAlign = TA_LEFT | TA_TOP;
        }
    }
    // Spokes and their angle texts.
    if (AngleIncrement > 0 && radius_ > 0) {
        // An increment of 30 gives 12 spokes, 0 to 330; 50 gives 8, the last at 350. The 1e-9
        // keeps a quotient rounded just above a whole number from adding a spoke on top of the
        // first.
        const int n = std::min(720, static_cast<int>(std::ceil(360 / AngleIncrement - 1e-9)));
        if (h && h->Grid.Drawn()) {
            canvas.Pen = h->Grid.ToPen();
            for (int k = 0; k < n; ++k) {
                const TPoint p = CalcXY(k * AngleIncrement, rmax_);
                canvas.MoveTo(cx_, cy_);
                canvas.LineTo(p.X, p.Y);
            }
        }
        if (CircleLabels) {
            canvas.Font = CircleLabelsFont;
            canvas.Brush.Style = bsClear;
            canvas.TextAlign = TA_LEFT | TA_TOP;
            for (int k = 0; k < n; ++k) {
                const double angle = k * AngleIncrement;
                std::string text = FormatFloatPicture("0.#", angle) + "\xC2\xB0";
                if (OnGetCircleLabel) OnGetCircleLabel(*this, angle, text);
                const TSize ext = canvas.TextExtent(text);
                const double a = (ClockWise ? -angle : angle) * std::numbers::pi / 180;
                // The text's centre lies 4 pixels plus half its longer side beyond the circle. The
                // text is measured after OnGetCircleLabel, which may have changed it.
                const double r = radius_ + 4 + std::max(ext.cx, ext.cy) / 2.0;
                const int x = cx_ + RoundPixel(r * std::cos(a)) - ext.cx / 2;
                const int y = cy_ - RoundPixel(r * std::sin(a)) - ext.cy / 2;
                canvas.TextOut(x, y, text);
            }
        }
    }
}

void TPolarSeries::DrawValues(TCanvas& canvas) {
    TChart* chart = ParentChart();
    const TChartAxis* v = GetVertAxis();
    if (!chart || !v) return;
    TRect r = chart->ChartRect();
    if (CircleLabels) {
        // Room for the angle texts comes out of the plot rectangle.
        canvas.Font = CircleLabelsFont;
        const TSize ext = canvas.TextExtent("000\xC2\xB0");
        const int room = std::max(ext.cx, ext.cy) + 4;
        // The room equals the 4 pixel gap plus the longer side of a three-digit label. The max
        // calls keep a small rectangle from turning inside out: 0..50 with room 30 becomes 30..30,
        // and radius_ is then 0.
        r = {r.Left + room, r.Top + room, std::max(r.Left + room, r.Right - room),
             std::max(r.Top + room, r.Bottom - room)};
        chart->SetChartRect(r);
    }
    cx_ = (r.Left + r.Right) / 2;
    cy_ = (r.Top + r.Bottom) / 2;
    radius_ = std::max(0, std::min(r.Right - r.Left, r.Bottom - r.Top) / 2);
    rmin_ = v->Minimum();
    rmax_ = v->Maximum();
    const TRect circle{cx_ - radius_, cy_ - radius_, cx_ + radius_ + 1, cy_ + radius_ + 1};
    if (CircleBackColor != clNone || CirclePen.Drawn()) {
        canvas.Pen = CirclePen.ToPen();
        canvas.Brush = {CircleBackColor, CircleBackColor == clNone ? bsClear : bsSolid};
        canvas.Ellipse(circle);
    }
    // Called once the geometry is stored, so the handler can already use CalcXY for this drawing.
    if (BeforeDrawValues2) BeforeDrawValues2(*this);
    if (IsFirstPolar()) DrawGrid(canvas);

    const int n = Count();
    if (n == 0) return;
    if (Pen.Style != psClear) {
        canvas.Pen = Pen;
        canvas.Brush.Style = bsClear;
        // The line to a point takes its colour when the pen colour is the series marker;
        // the series has no fill, so transparency always applies.
        const TColor back = chart->Color() != clNone ? chart->Color() : clWhite;
        const auto colorOf = [&](int i) {
            const TColor c = Pen.Color == clDefault ? PointColor(i) : Pen.Color;
            return transparency_ ? BlendColors(c, back, transparency_) : c;
        };
        // With two points a closing segment would only retrace the first, so closing starts at
        // three.
        const int segments = CloseCircle && n > 2 ? n : n - 1;
        TClippedPolyline line(canvas);
        bool joined = false;  // the line stands at point a
        for (int s = 0; s < segments; ++s) {
            const int a = s, b = (s + 1) % n;
            // A NaN or infinite radius breaks the line on both sides: of points 0 to 4 with 2
            // missing, 0-1 is drawn, then 3-4 and, when closed, 4-0.
            if (!std::isfinite(YValues[a]) || !std::isfinite(YValues[b])) {
                joined = false;
                continue;
            }
            const TPoint p = CalcXY(XValues[a], YValues[a]);
            const TPoint q = CalcXY(XValues[b], YValues[b]);
            // The pending line is flushed before the pen changes, so that earlier segments keep
            // their own colour.
            if (colorOf(b) != canvas.Pen.Color) {
                line.Flush();
                canvas.Pen.Color = colorOf(b);
            }
            if (!joined) line.MoveTo(p.X, p.Y);
            line.LineTo(q.X, q.Y);
            joined = true;
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(YValues[i])) continue;
        const TPoint p = CalcXY(XValues[i], YValues[i]);
        Pointer.Draw(canvas, p.X, p.Y, PointColor(i));
    }
}

}  // namespace vx
