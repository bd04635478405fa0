// A movable box's place and switches in the window's keys.
#include "analyses/efficacy/CyfBoxPlace.h"

#include <algorithm>
#include <cmath>

#include "charts/framework/BoxToolEx.h"

namespace vx {

namespace {

// The moving, anchoring and snapping switches, from the box to its keys or back.
template <class From, class To>
void CopySwitches(const From& from, To& to) {
    to.EnabledMove = from.EnabledMove;
    to.EnabledSize = from.EnabledSize;
    to.AutoAnchors = from.AutoAnchors;
    to.Anchors = static_cast<decltype(to.Anchors)>(from.Anchors);
    to.SnapToChartRect = from.SnapToChartRect;
    to.SnapToBounds = from.SnapToBounds;
    to.SnapToPoint = from.SnapToPoint;
    to.SnapToRect = from.SnapToRect;
}

}  // namespace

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
    CopySwitches(box, k);
}

bool ApplyBoxPlace(TCustomBoxToolEx& box, const TCyfBoxKeys& k) {
    CopySwitches(k, box);
    box.Anchors = static_cast<TAnchors>(k.Anchors & (akLeft | akTop | akRight | akBottom));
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
