// A movable box's place and switches in the window's keys (TCyfBoxKeys): the place as
// fractions of the chart's size, -1 and -1 for a box that has no place of its own yet.
#pragma once

#include "analyses/efficacy/CyfSettings.h"

namespace vx {

class TCustomBoxToolEx;

// The box into the keys; placed: the box sits where it was put (an unplaced box writes -1).
// A place read but not yet laid out is written as it was read.
void CollectBoxPlace(const TCustomBoxToolEx& box, bool placed, TCyfBoxKeys& k);
// The keys' switches onto the box, and a stored place (both fractions other than -1) at
// fraction x chart size, rounded, from the chart's next layout on. Returns whether the keys
// placed the box. The size is the caller's (a box may size itself).
bool ApplyBoxPlace(TCustomBoxToolEx& box, const TCyfBoxKeys& k);

}  // namespace vx
