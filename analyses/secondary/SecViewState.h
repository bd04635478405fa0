// analyses/secondary/SecViewState.h  (plain, Qt-free)
#pragma once

#include <map>
#include <string>

struct TSecChartState {              // main chart (issue 71)
    int ViewMode = 0;                // 0 parade, 1 compact parade, 2 raster, 3 overlay
    bool WasteSpark = false, ContiSpark = false, CylinderPanel = true, IgnitionParam = false;
    bool CylinderVisible[12] = {true,true,true,true,true,true,true,true,true,true,true,true};
    std::map<std::string, std::string> Keys; // every other workspace key of the chart, name -> text value
};
struct TSecStatState {               // statistics side (issue 72)
    int StorageUnit = 0;             // 0 ms, 1 degrees, 2 percent
    bool Rpm = false, ResultPanel = true, LineChart = false, AutoScale = false, SynchroScroll = false,
         AxisLabel = false, BarAvrValue = false, BarPaintMode = false;
    std::map<std::string, std::string> Keys; // every other workspace key of the panels, name -> text value
};
