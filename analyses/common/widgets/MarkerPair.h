// The analysis charts' two time markers: "mrtxM1" and "mrtxM2" on the chart's bottom axis with
// the icons 1 and 2, first shown at the given parts of the axis. Pens, hints and handlers are
// each window's own.
#pragma once

#include <array>

namespace vx {

class TChart;
class TMarkerToolEx;

std::array<TMarkerToolEx*, 2> MakeMarkerPair(TChart& chart, double firstPos, double secondPos);

}  // namespace vx
