// The keys the analysis windows keep of each axis tool alike: its shift, drift and scale,
// its place on the chart and what it shows. A window's own keys (frame, layout, the series'
// width) it takes itself.
#pragma once

#include "charts/tools/AxisControlToolEx.h"

namespace vx {

template <class TKeys>
void TakeAxisToolKeys(const TAxisControlToolEx& t, TKeys& k) {
    k.Shift = t.Shift();
    k.Drift = t.Drift();
    k.Scale = t.Scale();
    k.StartPosition = t.StartPosition();
    k.EndPosition = t.EndPosition();
    k.VisibleGrid = t.VisibleGrid();
    k.VisibleLabel = t.VisibleLabel();
    k.VisibleMarker = t.VisibleMarker();
    k.VisibleSignalBox = t.VisibleSignalBox();
    k.VisibleMarkerBox = t.VisibleMarkerBox();
}

}  // namespace vx
