#include "charts/pack/FastLineSeries.h"

#include <algorithm>
#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/LineClip.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

// A series' columns and strokes are needed only while it is drawn: one set a drawing thread,
// kept between drawings, serves every series of every chart, so neither a redraw nor the
// first drawing of a new chart allocates or touches fresh memory for them.
struct TColumnScratch {
    std::vector<TPixelColumn> columns;
    std::vector<int> keys;
    std::vector<TPoint> points;
    std::vector<TStrokeRun> runs;
};

TColumnScratch& ColumnScratch() {
    thread_local TColumnScratch scratch;
    return scratch;
}

}  // namespace

TFastLineSeries::TFastLineSeries() {
    // Long signals are drawn from block extremes of their y values; the automatic axes
    // take theirs from the same summary.
    YValues.SetKeepSummary(true);
}

void TFastLineSeries::SetTransparency(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (transparency_ == percent) return;
    transparency_ = percent;
    Repaint();
}

TColor TFastLineSeries::BlendedColor(TColor c) const {
    if (transparency_ == 0) return c;
    const TChart* chart = ParentChart();
    const TColor back = chart && chart->Color() != clNone ? chart->Color() : clWhite;
    return BlendColors(c, back, transparency_);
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
    if (Optimization && DrawsByColumns(first, last, std::abs(h->IAxisSize()))) {
        DrawByColumns(canvas, from, to);
    } else {
        DrawByPoints(canvas, from, to);
    }
}

void TFastLineSeries::DrawByColumns(TCanvas& canvas, int first, int last) {
    const TAxisMap xmap = GetHorizAxis()->Map();
    const TAxisMap ymap = GetVertAxis()->Map();
    const bool likeSummary = YValues.KeepsSummary();
    TColumnScratch& scratch = ColumnScratch();
    std::vector<TPixelColumn>& columns = scratch.columns;
    std::vector<int>& keys = scratch.keys;
    std::vector<TPoint>& points = scratch.points;
    if (YValues.Coded()) {
        // Codes come with evenly spaced x (SetCodes); an edit writes the codes out as values.
        BuildPixelColumns(
            XValues.Rule(), YValues.Codes(), YValues.Line(), first, last, xmap, ymap, Insignificant,
            columns, YValues.DrawingCodeSummary(Insignificant > 0, last - first + 1), likeSummary);
    } else if (XValues.Uniform()) {
        // A long list's summary not built yet: this picture reads the points (as the summary
        // would answer), and the summary is built after it.
        const TMinMaxSummary* summary = YValues.DrawingSummary(Insignificant > 0, last - first + 1);
        BuildPixelColumns(XValues.Rule(), YValues.Span(), first, last, xmap, ymap, Insignificant,
                          columns, summary, likeSummary);
    } else {
        BuildPixelColumns(XValues.Span(), YValues.Span(), first, last, xmap, ymap, Insignificant,
                          columns, YValues.DrawingSummary(Insignificant > 0, last - first + 1),
                          likeSummary);
    }
    keys.clear();
    if (HasColors()) {
        // A column takes the colour of its first point; points past the colour list keep
        // the last colour of the list.
        const std::span<const TColor> colors = Colors();
        const int lastColor = static_cast<int>(colors.size()) - 1;
        keys.reserve(columns.size());
        TColor raw = clNone, blended = clNone;
        for (const TPixelColumn& c : columns) {
            TColor k = colors[static_cast<std::size_t>(std::min(c.FirstIndex, lastColor))];
            if (k == clDefault) k = SeriesColor();
            if (k != raw) {
                raw = k;
                blended = BlendedColor(k);
            }
            keys.push_back(blended);
        }
    }
    PlanColumnStrokes(columns, keys, points, scratch.runs);
    // Strokes far outside the plot are cut just beyond it (columns are one pixel apart, so
    // this does not move any pixel inside).
    const TRect clip = canvas.ClipRect();
    for (TPoint& p : points) p.Y = std::clamp(p.Y, clip.Top - 2, clip.Bottom + 1);
    canvas.Pen = Pen;
    canvas.Pen.Color = BlendedColor(LineColor());
    for (const TStrokeRun& r : scratch.runs) {
        if (!keys.empty()) canvas.Pen.Color = keys[static_cast<std::size_t>(r.Column)];
        canvas.Polyline(std::span<const TPoint>(points.data() + r.Begin,
                                                static_cast<std::size_t>(r.End - r.Begin)));
    }
}

void TFastLineSeries::DrawByPoints(TCanvas& canvas, int first, int last) {
    const TAxisMap xmap = GetHorizAxis()->Map();
    const TAxisMap ymap = GetVertAxis()->Map();
    canvas.Pen = Pen;
    canvas.Pen.Color = BlendedColor(LineColor());
    const bool colored = HasColors();
    const int markCount = static_cast<int>(PointMarks.size());
    marks_.clear();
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
        if (i < markCount && PointMarks[static_cast<std::size_t>(i)]) {
            marks_.push_back({static_cast<int>(px), static_cast<int>(py)});
        }
        if (!started) {
            line.MoveTo(px, py);
            started = true;
        } else {
            if (colored) {
                // The line to a point takes the point's colour.
                const TColor c = BlendedColor(PointColor(i));
                if (c != canvas.Pen.Color) {
                    line.Flush();
                    canvas.Pen.Color = c;
                }
            }
            line.LineTo(px, py);
        }
    }
    line.Flush();
    if (marks_.empty()) return;
    // Circles over the whole line, in the series colour, filled with the chart colour.
    const TChart* chart = ParentChart();
    canvas.Pen = TPen{SeriesColor(), 1, psSolid, pmCopy};
    canvas.Brush = {chart && chart->Color() != clNone ? chart->Color() : clWhite, bsSolid};
    const TRect clip = canvas.ClipRect();
    for (const TPoint& p : marks_) {
        // Far-off points (clamped pixels) would only be clipped away.
        if (p.X < clip.Left - 3 || p.X > clip.Right + 3 || p.Y < clip.Top - 3 ||
            p.Y > clip.Bottom + 3) {
            continue;
        }
        canvas.Ellipse(p.X - 3, p.Y - 3, p.X + 3, p.Y + 3);
    }
    canvas.Brush.Style = bsClear;
    marks_.clear();
}

}  // namespace vx
