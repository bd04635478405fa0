// The chart-wide hook of a chart's tool list: sees every mouse event (with the Handled the
// tools left), the hint, the chart events and the end of tool painting. Whoever creates it
// stores it in the list's EventTool and clears that again; the list never frees it.
#pragma once

#include <functional>
#include <string>

#include "charts/pack/ChartToolList.h"

namespace vx {

class TCanvas;
class TChart;

class TEventToolEx {
public:
    std::function<void(TEventToolEx* sender, TToolChartEventKind kind, const TChartEventObj& obj)>
        OnChartEvent;
    std::function<void(TEventToolEx* sender, TToolMouseEventKind kind, TMouseButton button,
                       TShiftState shift, int x, int y, int wheelDelta, bool& handled)>
        OnMouseEvent;
    std::function<void(TEventToolEx* sender, int x, int y, std::string& text, bool& handled)>
        OnGetHint;
    // After the tools, on the same canvas.
    std::function<void(TChart& chart, TCanvas& canvas)> OnDraw;
};

}  // namespace vx
