/*
 * Turns mouse events over the drawn filter's curve into changes of its points and tells the chart
 * what to do next. Hit tests run in pixels through the event's axes, while the curve keeps
 * frequency and gain. A press picks or inserts a point and stores its index and its offset from
 * the mouse; moves use both until a release or a double click ends the drag. That index fits only
 * the curve being dragged, so replacing the points calls for EndDrag first.
 */
#include "analyses/spectrum/engine/FltEdit.h"

#include <algorithm>
#include <cmath>

#include "core/general/General.h"
#include "platform/Format.h"

namespace vx {

namespace {

// The projection is clamped to the segment, so past an end the distance is to that end. Ends on
// the same pixel give t = 0, without dividing by zero.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

int TFltEditModel::HitPoint(const TSpaCurve& c, const TFltAxes& a, int x, int y) const {
    for (std::size_t i = 0; i < c.Count(); ++i) {
        const int px = a.FreqToPix(c.X[i]), py = a.GainToPix(c.Y[i]);
        if (std::abs(x - px) <= MarkerSize && std::abs(y - py) <= MarkerSize)
            return static_cast<int>(i);
    }
    return -1;
}

int TFltEditModel::HitSegment(const TSpaCurve& c, const TFltAxes& a, int x, int y) const {
    for (std::size_t i = 0; i + 1 < c.Count(); ++i) {
        const double d = SegmentDistance(x, y, a.FreqToPix(c.X[i]), a.GainToPix(c.Y[i]),
                                         a.FreqToPix(c.X[i + 1]), a.GainToPix(c.Y[i + 1]));
        if (d <= kFltLineHit) return static_cast<int>(i);
    }
    return -1;
}

void TFltEditModel::EndDrag() {
    drag_ = -1;
    captured_ = false;
}

TFltEditOutcome TFltEditModel::Mouse(TSpaCurve& c, const TFltAxes& a, int kind, bool left, int x,
                                     int y, std::int64_t now) {
    TFltEditOutcome o;
    switch (kind) {
        case kFltDown: {
            if (!left || Dragging()) break;
            int p = HitPoint(c, a, x, y);
            if (p < 0) {
                const int s = HitSegment(c, a, x, y);
                if (s < 0 || Guarded(now)) break;
                const auto i = static_cast<std::size_t>(s);
                double f = a.PixToFreq(x);
                // The pixel can read as a neighbour's frequency or lie past it, which would break
                // the rising order of X. The middle is taken then: between 100 and 101, a pixel
                // read as 101 gives 100.5.
                if (!(c.X[i] < f && f < c.X[i + 1])) f = (c.X[i] + c.X[i + 1]) / 2;
                c.X.insert(c.X.begin() + s + 1, f);
                c.Y.insert(c.Y.begin() + s + 1, a.PixToGain(y));
                o.Repaint = o.Recalc = true;
                p = s + 1;
            }
            o.Handled = true;
            // Only a press on an existing point gets here while guarded; it is handled but starts
            // no drag.
            if (Guarded(now)) {
                drag_ = -1;
                break;
            }
            drag_ = p;
            const auto i = static_cast<std::size_t>(p);
            // The offset keeps the point from jumping to the mouse: a marker at 100 pressed at 98
            // gives 2, and a move to 110 puts the point at 112.
            const int px = std::clamp(a.FreqToPix(c.X[i]), a.Left, a.Right);
            const int py = std::clamp(a.GainToPix(c.Y[i]), a.Top, a.Bottom);
            offsetX_ = px - x;
            offsetY_ = py - y;
            o.Cursor = kFltCursorPoint;
            o.Capture = captured_ = true;
            break;
        }
        case kFltMove: {
            if (!Dragging()) {
                if (captured_) break;
                if (HitPoint(c, a, x, y) >= 0)
                    o.Cursor = kFltCursorPoint;
                else if (HitSegment(c, a, x, y) >= 0)
                    o.Cursor = kFltCursorLine;
                else
                    break;
                o.Handled = true;
                break;
            }
            const auto i = static_cast<std::size_t>(drag_);
            const int nx = std::clamp(x + offsetX_, a.Left, a.Right);
            const int ny = std::clamp(y + offsetY_, a.Top, a.Bottom);
            if (i > 0 && i + 1 < c.Count()) {
                // With DataMax 5000 the margin is 0.5, so a point between 100 and 200 stays within
                // 100.5 to 199.5. Neighbours two margins apart or less leave no room, and X keeps
                // its value.
                const double margin = a.DataMax / 10000;
                const double lo = c.X[i - 1] + margin, hi = c.X[i + 1] - margin;
                if (lo < hi) c.X[i] = std::clamp(a.PixToFreq(nx), lo, hi);
            }
            c.Y[i] = a.PixToGain(ny);
            o.Handled = o.Repaint = true;
            break;
        }
        case kFltUp:
            if (!left || !Dragging()) break;
            EndDrag();
            o.ReleaseCapture = true;
            o.Handled = o.Recalc = true;
            break;
        case kFltDblClick: {
            // Noted before the hit test, so a double click that removes nothing starts the guard
            // time too.
            dblClicked_ = true;
            lastDblClick_ = now;
            const int p = HitPoint(c, a, x, y);
            if (p <= 0 || p + 1 >= static_cast<int>(c.Count())) break;
            c.X.erase(c.X.begin() + p);
            c.Y.erase(c.Y.begin() + p);
            // Read before EndDrag, which clears both; the first press of the double click may have
            // begun a drag.
            if (Dragging() || captured_) o.ReleaseCapture = true;
            EndDrag();
            o.Handled = o.Repaint = o.Recalc = true;
            break;
        }
        case kFltHold:
            o.Handled = Dragging();
            break;
        default:
            break;
    }
    return o;
}

std::string TFltEditModel::Hint(const TSpaCurve& c, const TFltAxes& a, int x, int y) const {
    if (Dragging() && static_cast<std::size_t>(drag_) < c.Count()) {
        const auto i = static_cast<std::size_t>(drag_);
        const std::string f = FormatSI(0, nullptr, -2, c.X[i], true, " ", 0, true);
        return Format("Частота %sГц, коэффициент передачи %.2f ед.", {f, c.Y[i]});
    }
    if (HitPoint(c, a, x, y) >= 0)
        return "Переместить точку - щелчок левой кнопкой и перетащить не отпуская кнопку. "
               "Удалить точку - двойной щелчок";
    if (HitSegment(c, a, x, y) >= 0) return "Добавить точку - щелчок левой кнопкой на линии";
    return {};
}

void TFltEditModel::FitMarkers(const TSpaCurve& c, double min, double max) {
    int inside = 0;
    for (const double x : c.X)
        if (x >= min && x <= max) ++inside;
    MarkersVisible = inside <= 128;
    // HitPoint uses this size too, so a new view also changes its reach.
    MarkerSize = inside > 100 ? 2 : inside <= 50 ? 4 : 3;
}

}  // namespace vx
