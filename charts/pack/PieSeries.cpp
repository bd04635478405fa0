/*
 * Draws the pie in two passes over the values: the first adds up the positive ones, the second
 * turns each into its share of 360 degrees, starting at RotationAngle. The rectangle is stored
 * before any slice is drawn, and an early return leaves the previous one.
 */
#include "charts/pack/PieSeries.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "charts/pack/Chart.h"

namespace vx {

namespace {

constexpr TColor kSlicePalette[] = {clRed,     clGreen, clYellow, clBlue,   clWhite, clGray,
                                    clFuchsia, clTeal,  clNavy,   clMaroon, clLime,  clOlive};

}  // namespace

TPieSeries::TPieSeries() {
    Pen.Color = clBlack;
}

TColor TPieSeries::SliceColor(int index) const {
    const TColor c = ValueColor(index);
    if (c != clDefault) return c;
    // Wraps by point index, so point 12 is clRed again; skipped points still use up a colour.
    return kSlicePalette[static_cast<std::size_t>(index) % std::size(kSlicePalette)];
}

void TPieSeries::DrawValues(TCanvas& canvas) {
    const TChart* chart = ParentChart();
    if (!chart) return;
    double total = 0;
    for (int i = 0; i < Count(); ++i) {
        if (YValues[i] > 0) total += YValues[i];
    }
    // NaN values fail the > 0 test, but one infinite value leaves the whole pie undrawn.
    if (!(total > 0) || !std::isfinite(total)) return;
    const TRect r = chart->ChartRect();
    const int radius = std::max(1, std::min(r.Right - r.Left, r.Bottom - r.Top) / 2 - 1);
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    pieRect_ = {cx - radius, cy - radius, cx + radius + 1, cy + radius + 1};
    canvas.Pen = Pen;
    // Rays well beyond the circle, so their rounding does not turn the slice edges.
    const double ray = 4.0 * radius + 16;
    const auto onRay = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return TPoint{cx + RoundPixel(ray * std::cos(a)), cy - RoundPixel(ray * std::sin(a))};
    };
    double angle = RotationAngle;
    for (int i = 0; i < Count(); ++i) {
        const double y = YValues[i];
        if (!(y > 0)) continue;
        // Values 1 and 3 give 90 and 270 degrees.
        const double sweep = 360 * y / total;
        canvas.Brush = {SliceColor(i), bsSolid};
        const TRect& b = pieRect_;
        if (sweep >= 360 - 1e-9) {
            canvas.Ellipse(b);
        } else {
            const TPoint s = onRay(angle), e = onRay(angle + sweep);
            // A sliver whose rays round to one point is skipped, yet angle still advances.
            if (s != e) canvas.Pie(b.Left, b.Top, b.Right, b.Bottom, s.X, s.Y, e.X, e.Y);
        }
        angle += sweep;
    }
}

}  // namespace vx
