// Which items of a knob's series are enabled by its limits, which item a value snaps to and
// which item a pointer angle picks. Pure functions of the series; Qt-free.
#pragma once

#include <span>

#include "charts/framework/knob/KnobTypes.h"

namespace vx {

// The enabled items are those with index strictly between LowDisabled and HighDisabled: the
// disabled items form a run at each end of the series.
struct TEnabledRange {
    int LowDisabled = -1;  // last index of the disabled run at the start, -1 when none
    int HighDisabled = 0;  // first index of the disabled run at the end, the count when none
    bool NoneEnabled() const { return HighDisabled - LowDisabled < 2; }
    bool Enabled(int i) const { return i > LowDisabled && i < HighDisabled; }
};

// A series descends when its first value is greater than its last.
bool SeriesDescends(std::span<const TSeriesValue> series);

// Values below enableMin (when > 0) and above enableMax (when > 0) are disabled, in an
// ascending and in a descending series alike. Limits that contradict each other leave no
// item enabled.
TEnabledRange EnabledRange(std::span<const TSeriesValue> series, double enableMin,
                           double enableMax);

// The enabled item nearest to value, walking from the smallest value to the largest: at or
// below the smallest or at or above the largest value the end item, between two items the
// nearer one, a tie to the larger value. -1 for the value 0 or when nothing is enabled.
int SnapIndex(std::span<const TSeriesValue> series, const TEnabledRange& range, double value);

// The angle of a point at (dx, dy) from the centre, radians from straight down, clockwise on
// the screen, in [0, 2 pi).
double PointAngle(int dx, int dy);

// The enabled item nearest in angle (a tie to the later item); -1 when nothing is enabled.
int IndexAtAngle(std::span<const TSeriesValue> series, const TEnabledRange& range, double angle);

}  // namespace vx
