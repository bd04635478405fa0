// The checks and repairs the detectors share on their event arrays: the spacing check
// against the sliding mean interval and the repair of missing events from the expected
// spacing. Events are `width` values each, their position at value `key`.
#pragma once

#include <cstdint>
#include <vector>

namespace vx {

// An interval fits when it lies within 0.66 .. 1.33 times the sliding mean interval.
bool CmpFits(double interval, double mean);

// With more than n events: the first mean interval is that over the first n intervals; the
// first interval that does not fit drops the events after it; from interval n on the mean
// is that of the n intervals before the one checked.
void CmpTruncateAtMisfit(std::vector<double>& values, int width, int key, int n);

// Writes one inserted event at `position` onto `out` (width values).
using CmpInsertEvent = void (*)(std::vector<double>& out, double position);

// Copies every event but the last, inserting after each the events missing before the next
// one: the gap to the next position over the expected interval, plus 1/n after the first
// event and 0.5/n after the others (n taken as at least 3), rounded, is the number of steps. The
// starting interval is that of the first n positions (of the first two with n <= 2); it then
// follows the mean over the last up to n copied positions; a first gap of two or more steps is
// taken out of the starting span. A gap that would need more than 6n events ends the copy there.
void CmpRepairGaps(std::vector<double>& values, int width, int key, int n, CmpInsertEvent insert);

}  // namespace vx
