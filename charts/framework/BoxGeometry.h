// The geometry of a movable box on a chart, apart from any widget: the hit test with its
// 4-pixel band, the move and size drags with their sticking, the size rule and the layout
// that keeps the box in place when the chart changes size. All coordinates are chart
// client pixels; the chart's plot rectangle and bounds are passed in.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "charts/framework/BoxTypes.h"
#include "toolkit/Geometry.h"
#include "toolkit/Keys.h"

namespace vx {

// The longest side of a box and the farthest a place lies from the chart's origin. Sizes
// and places also come from data files, workspaces and the main configuration: the box
// holds them within this, so that no place or size sum of the layout leaves the int range.
inline constexpr int kBoxMaxSide = 32767;
// A size and a place held within kBoxMaxSide: the one bound of every box and every reader
// of box keys.
constexpr int BoundBoxSide(int size) {
    return size < 0 ? 0 : size > kBoxMaxSide ? kBoxMaxSide : size;
}
constexpr int BoundBoxPlace(int place) {
    return place < -kBoxMaxSide ? -kBoxMaxSide : place > kBoxMaxSide ? kBoxMaxSide : place;
}

class TBoxGeometry {
public:
    TBoxGeometry() = default;
    virtual ~TBoxGeometry() = default;
    TBoxGeometry(const TBoxGeometry&) = default;
    TBoxGeometry& operator=(const TBoxGeometry&) = default;

    // ---- Place, size and switches ----
    int LeftEx = 0;
    int TopEx = 0;
    int Width = 20;
    int Height = 20;
    TSizeConstraints Constraints;
    int Cursor = 0;  // over the body; 0 = crBoxMove
    bool Enabled = true;
    bool EnabledMove = true;
    bool EnabledSize = true;
    bool AutoAnchors = true;
    TAnchors Anchors = akLeft | akTop;
    bool SnapToChartRect = true;
    bool SnapToBounds = true;
    bool SnapToPoint = false;
    bool SnapToRect = true;
    int SnapTolerance = 8;

    // ---- State read by descendants and owners ----
    TRect BoxRect;      // as of the latest layout
    TRect PrevBoxRect;  // before it
    std::uint8_t DragMode = dmNone;
    TEdgesSnap DragEdges = 0;
    TPoint GripOffset;  // dragged corner minus the mouse at the press
    TPoint DownPoint;   // the press that started a move
    bool RightPressed = false;
    TRect SnapRect;  // a neighbour to stick to from outside; empty = none
    TSnapPoint SnapPoint;
    TSnapPoint MoveSnapPoint;
    TEdgesSnap ChartSnap = 0;
    TEdgesSnap BoundsSnap = 0;
    TEdgesSnap RectSnap = 0;
    TRect StoredChartRect;  // zero until the chart was laid out
    TRect StoredBounds;
    bool RelPosValid = false;
    double RelX = 0;
    double RelY = 0;
    // Fractions of the chart's width and height, applied at the next layout; NaN = none.
    double PendingRelLeft = std::numeric_limits<double>::quiet_NaN();
    double PendingRelTop = std::numeric_limits<double>::quiet_NaN();
    bool PositionRestored = false;
    int PrevWidth = 0;
    int PrevHeight = 0;

    bool Dragging() const { return DragMode != dmNone; }

    // Limits a size: Constraints (the maximum wins over the minimum), then at least 4 x 4.
    virtual void ConstrainSize(int& w, int& h);

    // The zone under the point (DetectBoxRect may change it).
    TBoxRect HitTest(int x, int y);
    // The cursor of a zone; crDefault (0) for brNone.
    int ZoneCursor(TBoxRect zone) const;
    // A left press in a zone: starts a move (brMain) or a sizing drag (an edge or corner).
    // Returns false for brNone.
    bool BeginDrag(TBoxRect zone, int x, int y);
    // A mouse move during a drag; bounds limit it (the chart bounds after DoBounding).
    void DragTo(int x, int y, TShiftState shift, const TRect& bounds, const TRect& chartRect,
                const TRect& chartBounds);

    // v sticks to target when v + offset lies within SnapTolerance of it.
    bool TrySnap(int& v, int target, int offset) const;
    // Sticks the box to r from inside or outside and returns the edges that stuck.
    TEdgesSnap SnapEdges(const TRect& r, bool outside);

    // The layout before each paint: anchors, relative place, snap point, clamping.
    void UpdateBounds(const TRect& chartRect, const TRect& chartBounds);
    void SaveRelativePos();
    void ClampToChart(const TRect& chartBounds);
    void Reattach(const TRect& r, TEdgesSnap edges, bool outside);
    // True when the snap point moved the box.
    bool ApplySnapPoint(bool chartChanged, const TRect& chartBounds);

protected:
    // Hooks for the tool: a handler may change a zone; the snap point handlers return
    // false when none is assigned.
    virtual void DetectBoxRect(TBoxRect& zone) {}
    virtual bool GetSnapPoint(TSnapPoint& point) { return false; }
};

// Rounding of the layout: to the nearest integer, ties to even. Fractions come from
// settings files, so values beyond the int range are clamped and NaN gives 0.
inline int RoundEven(double v) {
    if (!(v == v)) return 0;
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::nearbyint(v < lo ? lo : v > hi ? hi : v));
}

}  // namespace vx
