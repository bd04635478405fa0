// The view state of the secondary window's main chart and statistics side as plain values,
// so the settings model round-trips them through a workspace and the widgets take them.
#pragma once

#include <map>
#include <string>

namespace vx {

struct TSecChartState {  // the main chart
    int ViewMode = 0;    // 0 parade, 1 compact parade, 2 raster, 3 overlay
    bool WasteSpark = false, ContiSpark = false, CylinderPanel = true, IgnitionParam = false;
    bool CylinderVisible[12] = {true, true, true, true, true, true,
                                true, true, true, true, true, true};
    std::map<std::string, std::string>
        Keys;  // every other workspace key of the chart, name -> text value
};
struct TSecStatState {    // the statistics side
    int StorageUnit = 0;  // 0 ms, 1 degrees, 2 percent
    bool Rpm = false, ResultPanel = true, LineChart = false, AutoScale = false,
         SynchroScroll = false, AxisLabel = false, BarAvrValue = false, BarPaintMode = false;
    std::map<std::string, std::string>
        Keys;  // every other workspace key of the panels, name -> text value
};

}  // namespace vx
