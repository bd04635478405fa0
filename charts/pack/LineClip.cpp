/*
 * Cuts line segments to a rectangle and gathers the kept parts into runs of whole-pixel points for
 * the canvas. TClippedPolyline passes its segments through ClipSegment and remembers the uncut
 * current point beside the pending run. A segment that joins the run extends it; a cut or a gap
 * flushes it, and a run of fewer than two points draws nothing.
 */
#include "charts/pack/LineClip.h"

#include <cmath>

#include "charts/pack/AxisMath.h"

namespace vx {

bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top,
                 double right, double bottom, double* t0out, double* t1out) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    // One p, q pair per edge: with p < 0 the segment enters across that edge at t = q / p, with p
    // > 0 it leaves. From x0 = -10 to x1 = 10 with left = 0, t = -10 / -20 = 0.5 and x0 becomes 0.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
    }
    const double ax = x0, ay = y0;
    if (t1 < 1) {
        x1 = ax + t1 * dx;
        y1 = ay + t1 * dy;
    }
    if (t0 > 0) {
        x0 = ax + t0 * dx;
        y0 = ay + t0 * dy;
    }
    if (t0out) *t0out = t0;
    if (t1out) *t1out = t1;
    return true;
}

TClippedPolyline::TClippedPolyline(TCanvas& canvas, int margin) : canvas_(canvas) {
    const TRect c = canvas.ClipRect();
    left_ = c.Left - margin;
    top_ = c.Top - margin;
    // Right and Bottom are exclusive: a clip of 0..100 with margin 2 gives -2..101.
    right_ = c.Right - 1 + margin;
    bottom_ = c.Bottom - 1 + margin;
}

void TClippedPolyline::Flush() {
    if (run_.size() >= 2) canvas_.Polyline(run_);
    run_.clear();
}

void TClippedPolyline::MoveTo(double x, double y) {
    Flush();
    cx_ = x;
    cy_ = y;
    has_ = std::isfinite(x) && std::isfinite(y);
}

void TClippedPolyline::LineTo(double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        Flush();
        has_ = false;
        return;
    }
    if (!has_) {
        MoveTo(x, y);
        return;
    }
    double x0 = cx_, y0 = cy_, x1 = x, y1 = y, t0 = 0, t1 = 1;
    // The current point stays uncut, even when the segment is wholly outside, so the next one
    // keeps its slope.
    cx_ = x;
    cy_ = y;
    if (!ClipSegment(x0, y0, x1, y1, left_, top_, right_, bottom_, &t0, &t1)) {
        Flush();
        return;
    }
    const TPoint a{RoundPixel(x0), RoundPixel(y0)}, b{RoundPixel(x1), RoundPixel(y1)};
    if (run_.empty() || t0 > 0 || run_.back() != a) {
        Flush();
        run_.push_back(a);
    }
    run_.push_back(b);
    if (t1 < 1) Flush();  // the line left the area: the next segment starts afresh
}

}  // namespace vx
