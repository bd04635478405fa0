// A movable box's place and switches in the window's keys.
#include "analyses/efficacy/CyfBoxPlace.h"

#include <algorithm>
#include <cmath>

#include "charts/framework/BoxToolEx.h"

namespace vx {

void CollectBoxPlace(const TCustomBoxToolEx& box, bool placed, TCyfBoxKeys& k) {
    const TRect chart = box.ChartBoundsRect();
    k.Left = k.Top = -1;
    if (placed && !std::isnan(box.PendingRelLeft) && !std::isnan(box.PendingRelTop)) {
        k.Left = box.PendingRelLeft;
        k.Top = box.PendingRelTop;
    } else if (placed && chart.Width() > 0 && chart.Height() > 0) {
        k.Left = std::clamp(static_cast<double>(box.LeftEx) / chart.Width(), 0.0, 1.0);
        k.Top = std::clamp(static_cast<double>(box.TopEx) / chart.Height(), 0.0, 1.0);
    }
    k.Width = box.Width;
    k.Height = box.Height;
    k.EnabledMove = box.EnabledMove;
    k.EnabledSize = box.EnabledSize;
    k.AutoAnchors = box.AutoAnchors;
    k.Anchors = box.Anchors;
    k.SnapToChartRect = box.SnapToChartRect;
    k.SnapToBounds = box.SnapToBounds;
    k.SnapToPoint = box.SnapToPoint;
    k.SnapToRect = box.SnapToRect;
}

bool ApplyBoxPlace(TCustomBoxToolEx& box, const TCyfBoxKeys& k) {
    box.EnabledMove = k.EnabledMove;
    box.EnabledSize = k.EnabledSize;
    box.AutoAnchors = k.AutoAnchors;
    box.Anchors = static_cast<TAnchors>(k.Anchors & (akLeft | akTop | akRight | akBottom));
    box.SnapToChartRect = k.SnapToChartRect;
    box.SnapToBounds = k.SnapToBounds;
    box.SnapToPoint = k.SnapToPoint;
    box.SnapToRect = k.SnapToRect;
    if (!k.Placed()) return false;
    // Taken at the chart's next layout: settings are read before the window is laid out,
    // and the place is a fraction of the chart as it is drawn, not as it is now. The stored
    // place holds against the chart then, not against the box's anchors.
    box.PendingRelLeft = std::clamp(k.Left, 0.0, 1.0);
    box.PendingRelTop = std::clamp(k.Top, 0.0, 1.0);
    box.PositionRestored = true;
    box.Changed();
    return true;
}

}  // namespace vx
