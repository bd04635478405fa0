// Polylines in floating pixel coordinates cut to the canvas clip (with a small margin)
// before they reach the canvas, so a value far off the plot costs no more than one in it
// and its line keeps its slope where it crosses the plot.
#pragma once

#include <vector>

#include "toolkit/Canvas.h"

namespace vx {

// Liang-Barsky: cuts the segment to [left, right] x [top, bottom]; false when nothing is
// left. t0 and t1 (0..1) tell where the kept part starts and ends.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top,
                 double right, double bottom, double* t0 = nullptr, double* t1 = nullptr);

class TClippedPolyline {
public:
    // Clips to canvas.ClipRect() widened by margin pixels; draws with canvas.Pen as it is
    // when each run is flushed.
    explicit TClippedPolyline(TCanvas& canvas, int margin = 2);
    ~TClippedPolyline() { Flush(); }
    TClippedPolyline(const TClippedPolyline&) = delete;
    TClippedPolyline& operator=(const TClippedPolyline&) = delete;

    // Starts a new line at (x, y).
    void MoveTo(double x, double y);
    // A segment from the current point; not finite coordinates leave a gap.
    void LineTo(double x, double y);
    // Draws what is pending; the next LineTo goes on from the current point (so the pen may
    // change between two segments).
    void Flush();

private:
    TCanvas& canvas_;
    double left_, top_, right_, bottom_;
    double cx_ = 0, cy_ = 0;
    bool has_ = false;
    std::vector<TPoint> run_;
};

}  // namespace vx
