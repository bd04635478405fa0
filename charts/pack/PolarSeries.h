// A polar series: points at (angle in degrees, radius) on a circle in the plot rectangle,
// joined by lines, over a circle background and a polar grid of rings and spokes. The
// radius scale is the series' vertical axis (its range and grid pen); the spokes take the
// horizontal axis's grid pen. The chart hides its rectangular axes for it.
#pragma once

#include <functional>

#include "charts/pack/LineSeries.h"

namespace vx {

class TPolarSeries : public TChartSeries {
public:
    TPolarSeries();

    TColor CircleBackColor = clNone;  // inside of the circle; clNone = not painted
    TChartPen CirclePen;              // outline of the circle
    double AngleIncrement = 30;       // degrees between spokes; 0 = no spokes
    double RadiusIncrement = 0;       // value units between rings; 0 = the axis label step
    bool CircleLabels = false;        // angle texts around the circle
    TFont CircleLabelsFont;
    // The text of the circle label at an angle (degrees); empty: the angle and "°".
    std::function<void(TPolarSeries& sender, double angle, std::string& text)> OnGetCircleLabel;
    bool ClockWise = false;   // angles grow clockwise
    bool CloseCircle = true;  // the last point joins the first
    TSeriesPointer Pointer;   // off by default

    // After the circle background, before the grid and the values: windows draw their
    // own backgrounds (sectors, reference curves) here, on the chart's Canvas().
    std::function<void(TPolarSeries& sender)> BeforeDrawValues2;
    // Percent (0..100) of the chart colour mixed into the line colours.
    int Transparency() const { return transparency_; }
    void SetTransparency(int percent);

    bool DrawsOnAxes() const override { return false; }
    // Radii start at zero.
    double MinYValue() const override;
    void DrawValues(TCanvas& canvas) override;

    // Geometry of the last drawing.
    int CircleXCenter() const { return cx_; }
    int CircleYCenter() const { return cy_; }
    int CircleRadius() const { return radius_; }
    // The pixel of a point (angle in degrees, radius in axis units).
    TPoint CalcXY(double angle, double radius) const;

protected:
    // Rings, spokes and labels; only the first active polar series of a chart draws them.
    virtual void DrawGrid(TCanvas& canvas);
    bool IsFirstPolar() const;

private:
    double RadiusPixels(double value) const;

    int cx_ = 0;
    int cy_ = 0;
    int radius_ = 0;
    double rmin_ = 0;
    double rmax_ = 1;
    int transparency_ = 0;
};

}  // namespace vx
