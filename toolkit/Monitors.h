// The monitors of the desktop in screen coordinates: each one's whole rectangle and its
// work area (without the panels and docks the desktop keeps for itself).
#pragma once

#include <vector>

#include "toolkit/Geometry.h"

namespace vx {

struct TMonitor {
    TRect BoundsRect;
    TRect WorkareaRect;
    friend bool operator==(const TMonitor&, const TMonitor&) = default;
};

// Every monitor, the primary one first; empty before the application object exists.
std::vector<TMonitor> Monitors();
// The monitor holding the point, else the one nearest to it (all zero when there is none).
TMonitor MonitorFromPoint(TPoint p);
// The same choice over a given list (pure; the list may be empty).
TMonitor NearestMonitor(const std::vector<TMonitor>& monitors, TPoint p);

}  // namespace vx
