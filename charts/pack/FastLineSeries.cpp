#include "charts/pack/FastLineSeries.h"

#include <algorithm>
#include <cmath>

#include "charts/pack/ChartAxis.h"
#include "charts/pack/LineClip.h"

namespace vx {

TFastLineSeries::TFastLineSeries() {
    // Long signals are drawn from block extremes of their y values; the automatic axes
    // take theirs from the same summary.
    YValues.SetKeepSummary(true);
}

void TFastLineSeries::DrawValues(TCanvas& canvas) {
    const TChartAxis* h = GetHorizAxis();
    const TChartAxis* v = GetVertAxis();
    if (!h || !v || Count() == 0 || Pen.Style == psClear) return;
    const int first = FirstValueIndex(), last = LastValueIndex();
    // From the point before the view to the point after it, so the line reaches both edges
    // (also when no point lies inside the view).
    const int from = std::max(0, first - 1);
    const int to = std::min(last + 1, Count() - 1);
    if (to <= from) return;
    if (DrawsByColumns(first, last, std::abs(h->IAxisSize()))) {
        DrawByColumns(canvas, from, to);
    } else {
        DrawByPoints(canvas, from, to);
    }
}

void TFastLineSeries::DrawByColumns(TCanvas& canvas, int first, int last) {
    const TAxisMap xmap = GetHorizAxis()->Map();
    const TAxisMap ymap = GetVertAxis()->Map();
    const TMinMaxSummary* summary = YValues.Summary(Insignificant > 0);
    if (XValues.Uniform()) {
        BuildPixelColumns(XValues.Rule(), YValues.Span(), first, last, xmap, ymap, Insignificant,
                          columns_, summary);
    } else {
        BuildPixelColumns(XValues.Span(), YValues.Span(), first, last, xmap, ymap, Insignificant,
                          columns_, summary);
    }
    keys_.clear();
    if (HasColors()) {
        keys_.reserve(columns_.size());
        for (const TPixelColumn& c : columns_) keys_.push_back(PointColor(c.FirstIndex));
    }
    PlanColumnStrokes(columns_, keys_, points_, runs_);
    // Strokes far outside the plot are cut just beyond it (columns are one pixel apart, so
    // this does not move any pixel inside).
    const TRect clip = canvas.ClipRect();
    for (TPoint& p : points_) p.Y = std::clamp(p.Y, clip.Top - 2, clip.Bottom + 1);
    canvas.Pen = Pen;
    canvas.Pen.Color = LineColor();
    for (const TStrokeRun& r : runs_) {
        if (!keys_.empty()) canvas.Pen.Color = keys_[static_cast<std::size_t>(r.Column)];
        canvas.Polyline(std::span<const TPoint>(points_.data() + r.Begin,
                                                static_cast<std::size_t>(r.End - r.Begin)));
    }
}

void TFastLineSeries::DrawByPoints(TCanvas& canvas, int first, int last) {
    const TAxisMap xmap = GetHorizAxis()->Map();
    const TAxisMap ymap = GetVertAxis()->Map();
    canvas.Pen = Pen;
    canvas.Pen.Color = LineColor();
    const bool colored = HasColors();
    TClippedPolyline line(canvas);
    bool started = false;
    for (int i = first; i <= last; ++i) {
        const double y = YValues[i];
        if (std::isnan(y)) {  // a gap in the line
            line.Flush();
            started = false;
            continue;
        }
        const double px = RoundPixel(xmap.ToPixelF(XValues[i]));
        const double py = RoundPixel(ymap.ToPixelF(y));
        if (!started) {
            line.MoveTo(px, py);
            started = true;
        } else {
            if (colored) {
                // The line to a point takes the point's colour.
                const TColor c = PointColor(i);
                if (c != canvas.Pen.Color) {
                    line.Flush();
                    canvas.Pen.Color = c;
                }
            }
            line.LineTo(px, py);
        }
    }
}

}  // namespace vx
