// The valve-timing ruler on the comparison's main chart, bound to the keys it shares with
// the oscilloscope's ruler (app/RulerKeys.h): captured before a save, applied after a read,
// and the car's values put onto it.
#pragma once

#include "app/RulerKeys.h"

namespace vx {

class TRulerVtToolEx;
struct TCarPrm;

// The ruler, its four boxes and its point display into the keys.
void CmpRulerToKeys(const TRulerVtToolEx& ruler, TRulerKeys& keys);
// Only the ruler's band and its four boxes: places, sizes, the sides they stick to, the
// phase and picture boxes' ends.
void CmpRulerBoxesToKeys(const TRulerVtToolEx& ruler, TRulerKeys& keys);
// The keys back: the ruler first goes to its continuous scale without reference points and
// without its text; the ends with a least width of 0.1.
void KeysToCmpRuler(TRulerVtToolEx& ruler, const TRulerKeys& keys);
// A car's given values: firing order, spark angle, the four valve-timing angles, the
// variable-timing range (unless not given).
void CarToCmpRuler(TRulerVtToolEx& ruler, const TCarPrm& car);

}  // namespace vx
