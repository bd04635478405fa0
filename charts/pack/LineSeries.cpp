/*
 * Draws series point by point: a line with pointers over it, or pointers alone. Both DrawValues
 * methods pick an index range, turn it into pixels once with PixelPoints, and then walk the
 * result, where entry i - from belongs to point i. Lines go through TClippedPolyline, while
 * pointers go straight to the canvas and leave its pen and brush changed.
 */
#include "charts/pack/LineSeries.h"

#include <algorithm>
#include <cmath>

#include "charts/pack/ChartAxis.h"
#include "charts/pack/LineClip.h"

namespace vx {

void TSeriesPointer::Draw(TCanvas& canvas, int x, int y, TColor pointColor) const {
    if (!Visible) return;
    canvas.Pen = Pen.ToPen();
    canvas.Brush = {Color == clDefault ? pointColor : Color, bsSolid};
    // r and b lie one past the mark: x = 10 with HorizSize 2 gives l = 8 and r = 13. Polygon
    // corners are pixels of the mark itself, hence r - 1 and b - 1 below.
    const int l = x - HorizSize, r = x + HorizSize + 1, t = y - VertSize, b = y + VertSize + 1;
    switch (Style) {
        case psCircle:
            canvas.Ellipse(l, t, r, b);
            break;
        case psTriangle: {
            const TPoint p[] = {{x, t}, {r - 1, b - 1}, {l, b - 1}};
            canvas.Polygon(p);
            break;
        }
        case psDiamond: {
            const TPoint p[] = {{x, t}, {r - 1, y}, {x, b - 1}, {l, y}};
            canvas.Polygon(p);
            break;
        }
        case psCross: {
            // A cross has no area to fill, so without a drawn outline its strokes take the fill
            // colour.
            canvas.Pen.Color = Pen.Drawn() ? Pen.Color : canvas.Brush.Color;
            canvas.Pen.Style = psSolid;
            canvas.MoveTo(l, y);
            canvas.LineTo(r, y);
            canvas.MoveTo(x, t);
            canvas.LineTo(x, b);
            break;
        }
        default:
            canvas.Rectangle(l, t, r, b);
            break;
    }
}

namespace {

// Pixel positions of the points first..last. A NaN y or a point coloured clNone is not
// drawn: it leaves a gap (flagged false), neither its pointer nor a line to or from it.
struct TPixelPoint {
    TPoint P;
    bool Valid;
};

void PixelPoints(const TChartSeries& s, int first, int last, std::vector<TPixelPoint>& out) {
    out.clear();
    const TAxisMap xmap = s.GetHorizAxis()->Map();
    const TAxisMap ymap = s.GetVertAxis()->Map();
    const bool colored = s.HasColors();
    for (int i = first; i <= last; ++i) {
        const double y = s.YValues[i];
        const bool hidden = colored && s.ValueColor(i) == clNone;
        // Hidden points are stored too, since callers find point i by its offset from first.
        out.push_back({{xmap.ToPixel(s.XValues[i]), ymap.ToPixel(y)}, !std::isnan(y) && !hidden});
    }
}

}  // namespace

TLineSeries::TLineSeries() {
    Pointer.Style = psCircle;
    Pointer.HorizSize = Pointer.VertSize = 2;
}

void TLineSeries::DrawValues(TCanvas& canvas) {
    if (!GetHorizAxis() || !GetVertAxis() || Count() == 0) return;
    // One point beyond each end of the view, so the line runs on to the plot's edges: visible
    // points 10..20 are drawn from 9..21, clamped to the list.
    const int from = std::max(0, FirstValueIndex() - 1);
    const int to = std::min(LastValueIndex() + 1, Count() - 1);
    if (to < from) return;
    std::vector<TPixelPoint> pts;
    PixelPoints(*this, from, to, pts);
    if (Pen.Style != psClear) {
        canvas.Pen = Pen;
        canvas.Pen.Color = LineColor();
        // Lives only in this block: its destructor draws the last run while the line's pen is
        // still set, before the pointers replace it.
        TClippedPolyline line(canvas);
        bool started = false;
        for (int i = from; i <= to; ++i) {
            const TPixelPoint& p = pts[static_cast<std::size_t>(i - from)];
            if (!p.Valid) {
                line.Flush();
                // The next valid point then only starts a line, so a point between two gaps gets
                // no line, just its pointer.
                started = false;
                continue;
            }
            if (!started) {
                line.MoveTo(p.P.X, p.P.Y);
                started = true;
                continue;
            }
            // Compared with the pen in use, so neighbours of one colour stay in a single polyline.
            // The pending run must be flushed before the colour changes, or it would be drawn in
            // the new one.
            if (HasColors() && PointColor(i) != canvas.Pen.Color) {
                // The line to a point takes the point's colour.
                line.Flush();
                canvas.Pen.Color = PointColor(i);
            }
            line.LineTo(p.P.X, p.P.Y);
        }
    }
    // Pointers over the line, only of the points in view.
    for (int i = std::max(from, FirstValueIndex()); i <= std::min(to, LastValueIndex()); ++i) {
        const TPixelPoint& p = pts[static_cast<std::size_t>(i - from)];
        if (p.Valid) Pointer.Draw(canvas, p.P.X, p.P.Y, PointColor(i));
    }
}

TPointSeries::TPointSeries() {
    Pointer.Visible = true;
    Pen.Style = psClear;
}

void TPointSeries::DrawValues(TCanvas& canvas) {
    if (!GetHorizAxis() || !GetVertAxis() || Count() == 0) return;
    // No neighbours outside the view are needed here, as no line leads to them.
    const int from = std::max(0, FirstValueIndex());
    const int to = std::min(LastValueIndex(), Count() - 1);
    if (to < from) return;
    std::vector<TPixelPoint> pts;
    PixelPoints(*this, from, to, pts);
    for (int i = from; i <= to; ++i) {
        const TPixelPoint& p = pts[static_cast<std::size_t>(i - from)];
        if (p.Valid) Pointer.Draw(canvas, p.P.X, p.P.Y, PointColor(i));
    }
}

}  // namespace vx
