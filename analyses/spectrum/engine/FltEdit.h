// Editing the drawn filter's curve with the mouse, without a chart: the chart tool hands
// each event with the axes' mapping at that moment and the clock, and carries out what
// comes back (cursor, capture, repaint, recalculation). Points are hit within their
// marker's size, the line within 3 pixels; a press on the line inserts a point and drags
// it; inner points keep between their neighbours, the end points move only in gain; a
// double click removes an inner point, and for 300 ms after a double click a press
// neither inserts nor drags.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "analyses/spectrum/engine/SpaFilter.h"

namespace vx {

// The spectrum chart at the moment of an event: frequency on the bottom axis, gain on the
// right one, and the plot rectangle (both ends included).
struct TFltAxes {
    std::function<int(double)> FreqToPix, GainToPix;
    std::function<double(int)> PixToFreq, PixToGain;
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    double DataMax = 0;  // the top of the spectrum's range
};

// The cursors the editing shows.
inline constexpr int kFltCursorPoint = 600;
inline constexpr int kFltCursorLine = 200;

// Mouse event kinds as the chart's tool list numbers them.
inline constexpr int kFltDown = 0, kFltMove = 1, kFltUp = 2, kFltDblClick = 4, kFltHold = 8;

inline constexpr std::int64_t kFltDblClickGuardMs = 300;
inline constexpr int kFltLineHit = 3;

struct TFltEditOutcome {
    bool Handled = false;
    bool Repaint = false;
    bool Recalc = false;  // the request is cleared and the draw timer restarted
    bool Capture = false;
    bool ReleaseCapture = false;
    int Cursor = 0;  // 0: unchanged
};

class TFltEditModel {
public:
    // One mouse event at (x, y); left: the event's button is the left one; now in ms.
    TFltEditOutcome Mouse(TSpaCurve& curve, const TFltAxes& axes, int kind, bool left, int x, int y,
                          std::int64_t now);
    // The hint at (x, y); empty when the position has none.
    std::string Hint(const TSpaCurve& curve, const TFltAxes& axes, int x, int y) const;

    // The point whose marker covers (x, y), or the segment (from point i to i + 1) within
    // 3 pixels of it; -1 when none.
    int HitPoint(const TSpaCurve& curve, const TFltAxes& axes, int x, int y) const;
    int HitSegment(const TSpaCurve& curve, const TFltAxes& axes, int x, int y) const;

    // Marker size and visibility for a new view min..max of the spectrum: shown while at
    // most 128 points lie in it; 2 pixels above 100 points, 4 up to 50, else 3.
    void FitMarkers(const TSpaCurve& curve, double min, double max);

    bool Dragging() const { return drag_ >= 0; }
    int DragIndex() const { return drag_; }
    bool Captured() const { return captured_; }
    // Ends a drag from outside (the filter switched off, the curve replaced).
    void EndDrag();

    int MarkerSize = 3;  // pixels, width and height alike
    bool MarkersVisible = true;

private:
    int drag_ = -1;
    int offsetX_ = 0, offsetY_ = 0;
    bool captured_ = false;
    bool dblClicked_ = false;
    std::int64_t lastDblClick_ = 0;
    bool Guarded(std::int64_t now) const {
        return dblClicked_ && now - lastDblClick_ < kFltDblClickGuardMs;
    }
};

}  // namespace vx
