// The row of the scroll control bar as plain arithmetic: where each child goes and how
// wide the scroll bar and the frame panel are.
#pragma once

#include <array>

#include "charts/tools/ScrollBarTypes.h"

namespace vx {

// The children in row order; the scroll bar sits between the zoom and the frame groups.
enum TBarChild : int {
    bcZoomOut,
    bcZoom,
    bcZoomIn,
    bcScrollBar,
    bcFirst,
    bcPrev,
    bcPanel,
    bcNext,
    bcLast,
    bcPlay,
    bcCount
};

struct TBarRow {
    std::array<int, bcCount> Left{};
    int ScrollBarWidth = 0;
};

// widths: the children's own widths (the scroll bar's is ignored). A hidden child keeps
// its place in the sequence without taking room; the scroll bar takes what is left.
TBarRow LayoutBarRow(int barWidth, TVisibleControlComponents visible,
                     const std::array<int, bcCount>& widths);

// The frame panel's width for the measured texts (0 for a part not shown): two of the
// wider number and the separator with a margin, never below 40.
int FramePanelWidth(int current, int count, int separator);

}  // namespace vx
