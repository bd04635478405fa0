// The series of every signal: a plain line through the points, drawn as one min/max
// stroke per pixel column when the visible points outnumber the pixels of the horizontal
// axis, so a view over millions of samples costs about what a few thousand do.
#pragma once

#include <vector>

#include "charts/pack/ChartSeries.h"
#include "charts/pack/PixelColumns.h"

namespace vx {

class TFastLineSeries : public TChartSeries {
public:
    // A column's minimum or maximum closer than this to the column mean is drawn at the
    // mean (value units; 0 = off), so noise below it draws as a thin line.
    double Insignificant = 0;
    // Draw by pixel columns when the visible points outnumber the pixels.
    bool Optimization = true;
    // Marked points get a small circle when the series is drawn point by point; one entry
    // per point, filled by the owner (empty: no marks; entries past the end: unmarked).
    std::vector<bool> PointMarks;

    TFastLineSeries();
    // Percent (0..100, larger values are 100) of the chart colour mixed into every line
    // colour; 100 draws in the chart colour.
    int Transparency() const { return transparency_; }
    void SetTransparency(int percent);
    // The colour c is drawn in after the transparency.
    TColor BlendedColor(TColor c) const;
    void DrawValues(TCanvas& canvas) override;
    // Whether the points first..last (visible ones) are drawn by pixel columns on an axis of
    // axisPixels: when last - first - 2 > axisPixels.
    static bool DrawsByColumns(int first, int last, int axisPixels) {
        return static_cast<long long>(last) - first - 2 > axisPixels;
    }

private:
    void DrawByColumns(TCanvas& canvas, int first, int last);
    void DrawByPoints(TCanvas& canvas, int first, int last);

    std::vector<TPoint> marks_;  // marked points of a point-by-point drawing
    int transparency_ = 0;
};

}  // namespace vx
