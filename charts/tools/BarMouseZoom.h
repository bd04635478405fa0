// The view steps of the bar's chart mouse on the view model: zoom steps about a value, the
// zoom rectangle, the zoom history, and the texts of the cursor-position hint.
#pragma once

#include <string>

#include "charts/tools/ScrollBarModel.h"

namespace vx {

// kind 0: the next smaller zoom-list entry, 1: the next larger (gaps skipped, unchanged when
// there is none), 2: the default length; v keeps its place in the axis range [min, max].
void BarZoomAt(TScrollBarModel& model, int kind, double v, double axisMin, double axisMax);
// The view becomes [u, w]; zooming out, the view shrinks into [u, w] by the ratio of [u, w]
// to the view (axisSpan: the axis range now). Equal ends change nothing.
void BarApplyZoomRect(TScrollBarModel& model, double u, double w, bool zoomOut, double axisSpan);
// NaN pushes the current view; past 10 entries the oldest goes.
void BarPushZoomHistory(TScrollBarModel& model, double min, double max);
// False when the history is empty.
bool BarZoomBack(TScrollBarModel& model);

// The Y part of the cursor-position hint.
std::string BarYValueText(double y);

}  // namespace vx
