// The analysis charts' two time markers: "mrtxM1" and "mrtxM2" on the chart's bottom axis with
// the icons 1 and 2, first shown at the given parts of the axis. Pens, hints and handlers are
// each window's own; most windows draw the pair red and blue.
#pragma once

#include <array>
#include <functional>

namespace vx {

class TChart;
class TMarkerToolEx;

std::array<TMarkerToolEx*, 2> MakeMarkerPair(TChart& chart, double firstPos, double secondPos);

// The same pair with marker 1 red and marker 2 blue, its moves and double clicks handed to
// the window.
using TMarkerHandler = std::function<void(TMarkerToolEx*)>;
std::array<TMarkerToolEx*, 2> MakeRedBlueMarkerPair(TChart& chart, double firstPos,
                                                    double secondPos, const TMarkerHandler& changed,
                                                    const TMarkerHandler& dblClick);

}  // namespace vx
