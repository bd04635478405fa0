/*
 * Decides which items of a knob's series can be picked and maps a value or a pointer position to
 * one of them. EnabledRange comes first: its result bounds the searches in SnapIndex and
 * IndexAtAngle. PointAngle supplies an angle of the kind IndexAtAngle compares with the items'
 * Angle fields. Nothing is stored between calls.
 */
#include "charts/framework/knob/KnobSelection.h"

#include <cmath>
#include <numbers>

namespace vx {

bool SeriesDescends(std::span<const TSeriesValue> series) {
    return !series.empty() && series.front().Value > series.back().Value;
}

TEnabledRange EnabledRange(std::span<const TSeriesValue> series, double enableMin,
                           double enableMax) {
    const int count = static_cast<int>(series.size());
    TEnabledRange r{-1, count};
    const bool descending = SeriesDescends(series);
    // The start of an ascending series holds the values below the minimum, the start of a
    // descending one the values above the maximum; the ends the other way round.
    const auto below = [&](double v) { return enableMin > 0 && v < enableMin; };
    const auto above = [&](double v) { return enableMax > 0 && v > enableMax; };
    for (int i = 0; i < count; ++i) {
        const double v = series[static_cast<std::size_t>(i)].Value;
        // The last hit wins, so this pass ends on the run's last index; the backward pass below
        // ends on the other run's first. For 1, 2, 5 with limits 4 and 1.5 both come out as 1,
        // which leaves nothing enabled.
        if (descending ? above(v) : below(v)) r.LowDisabled = i;
    }
    for (int i = count - 1; i >= 0; --i) {
        const double v = series[static_cast<std::size_t>(i)].Value;
        if (descending ? below(v) : above(v)) r.HighDisabled = i;
    }
    return r;
}

int SnapIndex(std::span<const TSeriesValue> series, const TEnabledRange& range, double value) {
    if (value == 0 || series.empty() || range.NoneEnabled()) return -1;
    const bool descending = SeriesDescends(series);
    // Walk by value: upwards in index when ascending, downwards when descending.
    const int first = descending ? range.HighDisabled - 1 : range.LowDisabled + 1;
    const int last = descending ? range.LowDisabled + 1 : range.HighDisabled - 1;
    const int step = descending ? -1 : 1;
    const auto at = [&](int i) { return series[static_cast<std::size_t>(i)].Value; };
    if (value <= at(first)) return first;
    if (value >= at(last)) return last;
    for (int i = first + step; i != last + step; i += step) {
        if (at(i) < value) continue;
        const int prev = i - step;
        const double up = at(i) - value;
        const double down = value - at(prev);
        // For 1000, 2000, 5000 and the value 3500 both distances are 1500, so 5000 is taken.
        return up <= down ? i : prev;
    }
    return last;
}

double PointAngle(int dx, int dy) {
    // With y growing downwards, (0, 1) gives 0, (-1, 0) pi/2, (0, -1) pi and (1, 0) 3 pi/2.
    const double t = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
    if (dx < 0) return -t;
    if (dx > 0) return 2 * std::numbers::pi - t;
    return t;
}

int IndexAtAngle(std::span<const TSeriesValue> series, const TEnabledRange& range, double angle) {
    if (series.empty() || range.NoneEnabled()) return -1;
    const int f = range.LowDisabled + 1;
    const int l = range.HighDisabled - 1;
    const auto at = [&](int i) { return series[static_cast<std::size_t>(i)].Angle; };
    if (angle <= at(f)) return f;
    if (angle >= at(l)) return l;
    // Expects angles that grow with the index. The two returns above leave angle strictly between
    // the end items, so k - 1 and k are both enabled.
    int k = f + 1;
    while (k < l && at(k) < angle) ++k;
    return angle - at(k - 1) < at(k) - angle ? k - 1 : k;
}

}  // namespace vx
