// What the four charts of the electrical window show besides their points (which the run
// works out: engine/PwrChartData.h), without any widget: the grade colours and the
// read-out texts of the cursors, the map and the charging values, and the zoom buttons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/electrical/engine/PwrChartData.h"
#include "analyses/electrical/engine/PwrResult.h"

namespace vx {

// Grade colours (grades 5..9); the user sees a grade g as g - 4.
std::int32_t PwrGradeColour(int grade);

// The charging read-out: " label value mV " for load, work and idle, the series with
// points only; labels left out when asked.
std::vector<std::string> PwrChargeReadout(const TPwrChargeChart& chart, bool labels);

// The map's hint at a temperature (degrees C) and a charge (%).
std::string PwrMapHint(const TPwrState& s, double temperature, double charge);

// The cursor read-outs: x already formatted by the scroll bar.
std::string PwrCrankCursorText(const std::string& x, double current, double voltage);
std::string PwrChargeCursorText(const std::string& x, double voltage);
std::string PwrGlowCursorText(const std::string& x, double current);

// The zoom buttons: current axis maximum and view (s) for F1 (the relay; false without a
// relay phase), F2 (the inrush) and F3 (the whole cranking).
struct TPwrZoom {
    double AxisMax = 0;
    double ViewMin = 0, ViewMax = 0;
};
bool PwrRelayZoom(const TPwrResult& r, double axisMin, TPwrZoom& out);
TPwrZoom PwrInrushZoom(double currentAxisMax);

}  // namespace vx
