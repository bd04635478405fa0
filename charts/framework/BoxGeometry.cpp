/*
 * Works out where a box lies on a chart: which part of it the mouse is over, how a drag moves or
 * resizes it, and where it goes when the chart changes size. BeginDrag notes the mode, the edges
 * and the mouse's distance from them, and DragTo turns each mouse position into LeftEx, TopEx,
 * Width and Height. UpdateBounds then adjusts the position to the chart and publishes the result
 * in BoxRect. Sizing reads the edges from BoxRect, so UpdateBounds has to run between two DragTo
 * calls. The snap flags set while moving are used again by UpdateBounds to keep the box on the
 * edges it was attached to.
 */
#include "charts/framework/BoxGeometry.h"

#include <algorithm>
#include <cstdlib>

namespace vx {

namespace {

// A stored rectangle with a zero right or bottom edge counts as not yet filled in, so UpdateBounds
// does not shift the box by the distance from a chart that was never there.
bool KnownRect(const TRect& r) {
    return r.Right != 0 && r.Bottom != 0;
}

}  // namespace

// A limit of 0 or less is off. The maximum is tested first and wins over a larger minimum, and the
// floor of 4 comes last, so even a maximum of 2 gives 4.
void TBoxGeometry::ConstrainSize(int& w, int& h) {
    const TSizeConstraints& c = Constraints;
    if (c.MaxWidth > 0 && w > c.MaxWidth)
        w = c.MaxWidth;
    else if (c.MinWidth > 0 && w < c.MinWidth)
        w = c.MinWidth;
    if (c.MaxHeight > 0 && h > c.MaxHeight)
        h = c.MaxHeight;
    else if (c.MinHeight > 0 && h < c.MinHeight)
        h = c.MinHeight;
    w = std::max(w, 4);
    h = std::max(h, 4);
}

// The outline itself belongs to the box. For a sizable box from 100 to 200, 104 to 196 in both
// directions is the inside and the strip around it resizes. The inside is tested first, so the
// strip tests may include their limit. DetectBoxRect is called just for points that pass the two
// early checks.
TBoxRect TBoxGeometry::HitTest(int x, int y) {
    const TRect& r = BoxRect;
    if (!Enabled || !(EnabledMove || EnabledSize)) return brNone;
    if (x < r.Left || x > r.Right || y < r.Top || y > r.Bottom) return brNone;
    TBoxRect zone;
    if (!EnabledSize) {
        zone = brMain;
    } else if (x >= r.Left + 4 && x <= r.Right - 4 && y >= r.Top + 4 && y <= r.Bottom - 4) {
        zone = EnabledMove ? brMain : brNone;
    } else if (y <= r.Top + 4) {
        zone = x <= r.Left + 4 ? brTopLeft : x >= r.Right - 4 ? brTopRight : brTop;
    } else if (y >= r.Bottom - 4) {
        zone = x <= r.Left + 4 ? brBottomLeft : x >= r.Right - 4 ? brBottomRight : brBottom;
    } else {
        zone = x <= r.Left + 4 ? brLeft : brRight;
    }
    DetectBoxRect(zone);
    return zone;
}

int TBoxGeometry::ZoneCursor(TBoxRect zone) const {
    switch (zone) {
        case brMain:
            // A cursor set for the box replaces only the move cursor; the sizing zones keep
            // theirs.
            return Cursor != 0 ? Cursor : crBoxMove;
        case brTop:
        case brBottom:
            return crBoxSizeNS;
        case brLeft:
        case brRight:
            return crBoxSizeWE;
        case brTopLeft:
        case brBottomRight:
            return crBoxSizeNWSE;
        case brTopRight:
        case brBottomLeft:
            return crBoxSizeNESW;
        case brNone:
            break;
    }
    return 0;
}

// GripOffset is the edge minus the mouse position, so that adding a later mouse position gives the
// edge without a jump. With the left edge at 100 and the mouse at 130 it is -30, and a move to 150
// puts the edge at 120.
bool TBoxGeometry::BeginDrag(TBoxRect zone, int x, int y) {
    const TRect& r = BoxRect;
    if (zone == brNone) return false;
    if (zone == brMain) {
        DragMode = dmMove;
        DragEdges = 0;
        GripOffset = {r.Left - x, r.Top - y};
        DownPoint = {x, y};
        return true;
    }
    struct TGrip {
        TEdgesSnap edges;
        bool right;
        bool bottom;
    };
    // Indexed by the zone value, so the rows must keep the order of TBoxRect. The two flags choose
    // the right or bottom edge for the offset instead of the left or top one; for a side zone the
    // other axis is computed but not used.
    static constexpr TGrip grips[] = {
        {},                                // brNone
        {},                                // brMain
        {esLeft, false, false},            // brLeft
        {esLeft | esTop, false, false},    // brTopLeft
        {esTop, false, false},             // brTop
        {esTop | esRight, true, false},    // brTopRight
        {esRight, true, true},             // brRight
        {esRight | esBottom, true, true},  // brBottomRight
        {esBottom, true, true},            // brBottom
        {esLeft | esBottom, false, true},  // brBottomLeft
    };
    const TGrip& g = grips[zone];
    DragMode = dmSize;
    DragEdges = g.edges;
    GripOffset = {(g.right ? r.Right : r.Left) - x, (g.bottom ? r.Bottom : r.Top) - y};
    return true;
}

void TBoxGeometry::DragTo(int x, int y, TShiftState shift, const TRect& bounds,
                          const TRect& chartRect, const TRect& chartBounds) {
    if (DragMode == dmMove) {
        // The right and bottom limits come second and win: a box wider than bounds ends at the
        // right limit and sticks out on the left.
        LeftEx = std::max(bounds.Left, x + GripOffset.X);
        TopEx = std::max(bounds.Top, y + GripOffset.Y);
        if (LeftEx + Width > bounds.Right) LeftEx = bounds.Right - Width;
        if (TopEx + Height > bounds.Bottom) TopEx = bounds.Bottom - Height;
        ChartSnap = 0;
        BoundsSnap = 0;
        // The snaps run after the limits and in this order, each starting from the position the
        // one before left, so a later one can override an earlier one. Ctrl turns off just the
        // snap point below.
        if (SnapToRect && !SnapRect.IsEmpty()) RectSnap = SnapEdges(SnapRect, true);
        if (SnapToChartRect) ChartSnap = SnapEdges(chartRect, false);
        if (SnapToBounds) BoundsSnap = SnapEdges(chartBounds, false);
        const TSnapPoint& p = MoveSnapPoint;
        if (p.Enabled && !(shift & ssCtrl) && std::abs(p.X - LeftEx) <= SnapTolerance &&
            std::abs(p.Y - TopEx) <= SnapTolerance) {
            LeftEx = p.X;
            TopEx = p.Y;
        }
    } else if (DragMode == dmSize) {
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // does not allow.
        int px = std::clamp(x + GripOffset.X, bounds.Left, std::max(bounds.Left, bounds.Right));
        int py = std::clamp(y + GripOffset.Y, bounds.Top, std::max(bounds.Top, bounds.Bottom));
        if (SnapToRect && !SnapRect.IsEmpty()) {
            if (!TrySnap(px, SnapRect.Left, 0)) TrySnap(px, SnapRect.Right, 0);
            if (!TrySnap(py, SnapRect.Top, 0)) TrySnap(py, SnapRect.Bottom, 0);
        }
        PrevWidth = Width;
        PrevHeight = Height;
        const int l = BoxRect.Left;
        const int t = BoxRect.Top;
        if (DragEdges & esLeft) {
            LeftEx = px;
            // Moves the left edge while the right one stays. With left 100 and width 50, a mouse
            // edge of 120 gives width 30; a minimum of 40 raises it to 40, and LeftEx goes back by
            // 10 to 110, so the right edge is still 150. The top edge works the same way.
            Width = Width + l - px;
            const int w = Width;
            ConstrainSize(Width, Height);
            LeftEx += w - Width;  // the right edge stays when the limit bites
        }
        if (DragEdges & esTop) {
            TopEx = py;
            Height = Height + t - py;
            const int h = Height;
            ConstrainSize(Width, Height);
            TopEx += h - Height;
        }
        // Here the left and top edges are the fixed ones, so a size limit needs no correction of
        // the position.
        if (DragEdges & esRight) Width = px - l;
        if (DragEdges & esBottom) Height = py - t;
        ConstrainSize(Width, Height);
    }
}

// Tests v + offset, so that passing the box width checks its right edge while v remains the left
// one. With a tolerance of 5, target 200, offset 50 and v 147, the edge at 197 is near enough and
// v becomes 150. A miss leaves v alone.
bool TBoxGeometry::TrySnap(int& v, int target, int offset) const {
    if (v + offset < target - SnapTolerance || v + offset > target + SnapTolerance) return false;
    v = target - offset;
    return true;
}

// Inside, like edges meet: left on left, right on right. Outside, the box is put against the
// rectangle from without, or lined up with its edges when it lies just above, below or beside it.
// Left and top are tried first, so they win when both sides are in reach.
TEdgesSnap TBoxGeometry::SnapEdges(const TRect& r, bool outside) {
    TEdgesSnap s = 0;
    const int tol = SnapTolerance;
    if (!outside) {
        if (TrySnap(LeftEx, r.Left, 0))
            s |= esLeft;
        else if (TrySnap(LeftEx, r.Right, Width))
            s |= esRight;
        if (TrySnap(TopEx, r.Top, 0))
            s |= esTop;
        else if (TrySnap(TopEx, r.Bottom, Height))
            s |= esBottom;
        return s;
    }
    // Joining at the left or right side makes sense only while the two overlap in height.
    if (TopEx < r.Bottom && TopEx + Height > r.Top) {
        if (TrySnap(LeftEx, r.Left, Width))
            s |= esLeft;
        else if (TrySnap(LeftEx, r.Right, 0))
            s |= esRight;
    }
    if ((r.Bottom - tol + 1 <= TopEx && TopEx <= r.Bottom + tol) ||
        (r.Top - tol <= TopEx + Height && TopEx + Height <= r.Top + tol - 1)) {
        if (TrySnap(LeftEx, r.Left, 0))
            s |= esLeft;
        else if (TrySnap(LeftEx, r.Right, Width))
            s |= esRight;
    }
    // Uses LeftEx as snapped above. A box just joined to the side no longer overlaps in width, so
    // it skips this step and can only be lined up by the next one.
    if (LeftEx < r.Right && LeftEx + Width > r.Left) {
        if (TrySnap(TopEx, r.Top, Height))
            s |= esTop;
        else if (TrySnap(TopEx, r.Bottom, 0))
            s |= esBottom;
    }
    if ((r.Right - tol + 1 <= LeftEx && LeftEx <= r.Right + tol) ||
        (r.Left - tol <= LeftEx + Width && LeftEx + Width <= r.Left + tol - 1)) {
        if (TrySnap(TopEx, r.Top, 0))
            s |= esTop;
        else if (TrySnap(TopEx, r.Bottom, Height))
            s |= esBottom;
    }
    return s;
}

void TBoxGeometry::UpdateBounds(const TRect& chartRect, const TRect& chartBounds) {
    // Read now because the flag is cleared further down.
    const bool applyPointLater = !PositionRestored;
    const bool chartChanged = StoredChartRect != chartRect || StoredBounds != chartBounds;
    bool keepRelative = true;
    // NaN means that no fraction is waiting. Both are cleared after use so that they apply once;
    // 0.25 of a chart 800 wide gives a left of 200.
    if (!std::isnan(PendingRelLeft) && !std::isnan(PendingRelTop)) {
        // Settings readers fill these: a damaged fraction keeps to the chart's own extent.
        LeftEx = RoundEven(chartBounds.Width() * std::clamp(PendingRelLeft, 0.0, 1.0));
        TopEx = RoundEven(chartBounds.Height() * std::clamp(PendingRelTop, 0.0, 1.0));
        PendingRelLeft = std::numeric_limits<double>::quiet_NaN();
        PendingRelTop = std::numeric_limits<double>::quiet_NaN();
    }
    if (chartChanged) {
        // A restored position is taken as it is, and a drag is not disturbed. ApplySnapPoint
        // stands last because it moves the box: if it does, the anchors must not shift it a second
        // time.
        if (!PositionRestored && !Dragging() && KnownRect(StoredBounds) &&
            KnownRect(StoredChartRect) && !ApplySnapPoint(true, chartBounds)) {
            const TRect& old = StoredChartRect;
            // The side is chosen by the box's centre in the old chart rectangle: left of its
            // middle anchors left, otherwise right, and likewise for top and bottom.
            if (AutoAnchors) {
                const int cx = LeftEx + Width / 2;
                const int cy = TopEx + Height / 2;
                Anchors =
                    static_cast<TAnchors>((cx < (old.Left + old.Right) / 2 ? akLeft : akRight) |
                                          (cy < (old.Top + old.Bottom) / 2 ? akTop : akBottom));
            }
            const bool left = Anchors & akLeft;
            const bool right = Anchors & akRight;
            // With exactly one side anchored, the distance to that side is kept: anchored right, a
            // chart edge going from 700 to 900 takes a left of 600 to 800. With both or neither,
            // the box keeps its share of the free room.
            if (left != right) {
                LeftEx = left ? LeftEx - old.Left + chartRect.Left
                              : LeftEx - old.Right + chartRect.Right;
            } else {
                // The stored fractions are kept as they are, so the rounding and limits of one
                // resize do not add up over many.
                keepRelative = false;
                if (!RelPosValid) SaveRelativePos();
                const int w = chartRect.Width() - Width;
                if (w > 0) LeftEx = RoundEven(w * RelX + chartRect.Left);
            }
            const bool top = Anchors & akTop;
            const bool bottom = Anchors & akBottom;
            if (top != bottom) {
                TopEx =
                    top ? TopEx - old.Top + chartRect.Top : TopEx - old.Bottom + chartRect.Bottom;
            } else {
                keepRelative = false;
                if (!RelPosValid) SaveRelativePos();
                const int h = chartRect.Height() - Height;
                if (h > 0) TopEx = RoundEven(h * RelY + chartRect.Top);
            }
            ClampToChart(chartBounds);
            // Runs after the limits, which may have moved the box off the edge it was attached to.
            // The chart rectangle comes second and wins where both have flags.
            if (SnapToBounds) Reattach(chartBounds, BoundsSnap, false);
            if (SnapToChartRect) Reattach(chartRect, ChartSnap, false);
        }
        StoredChartRect = chartRect;
        StoredBounds = chartBounds;
    }
    // Also follows a point that moved while the chart stayed the same. If the call above already
    // moved the box, SnapPoint holds the new point, and the shift is zero unless the point has
    // moved again.
    if (applyPointLater) ApplySnapPoint(chartChanged, chartBounds);
    if (PositionRestored) {
        ClampToChart(chartBounds);
        PositionRestored = false;
        // Records the point that goes with the restored position, since the next shift is measured
        // from SnapPoint.
        GetSnapPoint(SnapPoint);
    }
    if (keepRelative) SaveRelativePos();
    BoxRect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
}

// Stores the position as a share of the free room. In a chart rectangle starting at 50 and 500
// wide, a box 100 wide at 150 gives 100 / 400 = 0.25; at a width of 900 UpdateBounds places it at
// 800 * 0.25 + 50 = 250. Without free room the earlier share stays, which also avoids a division
// by zero.
void TBoxGeometry::SaveRelativePos() {
    RelPosValid = true;
    const TRect& r = StoredChartRect;
    const int w = r.Width() - Width;
    if (w > 0) RelX = static_cast<double>(LeftEx - r.Left) / w;
    const int h = r.Height() - Height;
    if (h > 0) RelY = static_cast<double>(TopEx - r.Top) / h;
}

// Positions count from 0 to the chart's width and height, whatever the origin of chartBounds. A
// box larger than the chart gets a negative left or top, because the far limit is applied last.
void TBoxGeometry::ClampToChart(const TRect& chartBounds) {
    LeftEx = std::max(0, LeftEx);
    TopEx = std::max(0, TopEx);
    if (LeftEx + Width > chartBounds.Width()) LeftEx = chartBounds.Width() - Width;
    if (TopEx + Height > chartBounds.Height()) TopEx = chartBounds.Height() - Height;
}

// Puts the box exactly on the edges named by the flags, however far away they now are; no
// tolerance applies, and an axis without a flag stays as it is.
void TBoxGeometry::Reattach(const TRect& r, TEdgesSnap edges, bool outside) {
    if (!outside) {
        if (edges & esLeft)
            LeftEx = r.Left;
        else if (edges & esRight)
            LeftEx = r.Right - Width;
        if (edges & esTop)
            TopEx = r.Top;
        else if (edges & esBottom)
            TopEx = r.Bottom - Height;
        return;
    }
    if (edges & esLeft)
        LeftEx = r.Left - Width;
    else if (edges & esRight)
        LeftEx = r.Right;
    if (edges & esTop)
        TopEx = r.Top - Height;
    else if (edges & esBottom)
        TopEx = r.Bottom;
}

bool TBoxGeometry::ApplySnapPoint(bool chartChanged, const TRect& chartBounds) {
    // Copied before GetSnapPoint overwrites it, because the shift is the difference between the
    // old and the new point.
    const TSnapPoint old = SnapPoint;
    if (!GetSnapPoint(SnapPoint)) return false;
    const TSnapPoint& p = SnapPoint;
    // Even without SnapToPoint, a box within tolerance of the move point goes along with it when
    // the chart changes.
    const bool follow = chartChanged && AutoAnchors && !Dragging() && MoveSnapPoint.Enabled &&
                        std::abs(LeftEx - MoveSnapPoint.X) <= SnapTolerance &&
                        std::abs(TopEx - MoveSnapPoint.Y) <= SnapTolerance;
    if (!((follow || SnapToPoint) && !Dragging() && old.Enabled)) return false;
    // The box now belongs to the point; flags left over would pull it back to a chart edge at the
    // next change of size.
    ChartSnap = 0;
    BoundsSnap = 0;
    const bool sameSide = p.Side == old.Side;
    if (p.Side == esLeft || p.Side == esRight) {
        TopEx = TopEx - old.Y + p.Y;
        // When the point changes side, the box is mirrored across it. An offset of 10 from the old
        // point, a new point at 300 and a width of 80 give 300 - 10 - 80 = 210, so the right edge
        // at 290 is again 10 away.
        LeftEx = sameSide ? p.X + (LeftEx - old.X) : p.X - (LeftEx - old.X) - Width;
    } else {
        LeftEx = LeftEx - old.X + p.X;
        TopEx = sameSide ? p.Y + (TopEx - old.Y) : p.Y - (TopEx - old.Y) - Height;
    }
    ClampToChart(chartBounds);
    return true;
}

}  // namespace vx
