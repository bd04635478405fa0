/*
 * Places the children from left to right: the zoom group, the scroll bar, then the frame group,
 * whose total is summed first so the scroll bar can take the remainder.
 */
#include "charts/tools/BarLayout.h"

#include <algorithm>

namespace vx {
namespace {

// Indexed by TBarChild; the scroll bar's slot only keeps the later entries aligned.
constexpr TVisibleControlComponent kMember[bcCount] = {
    vcZoomButtonOut,    vcZoomButton,      vcZoomButtonIn,    vcZoomButtonIn /* unused */,
    vcFrameButtonFirst, vcFrameButtonPrev, vcFramePanelNumer, vcFrameButtonNext,
    vcFrameButtonEnd,   vcFrameButtonPlay,
};

}  // namespace

TBarRow LayoutBarRow(int barWidth, TVisibleControlComponents visible,
                     const std::array<int, bcCount>& widths) {
    TBarRow row;
    int x = 0;
    for (int i = bcZoomOut; i <= bcZoomIn; ++i) {
        row.Left[static_cast<std::size_t>(i)] = x;
        if (visible.Has(kMember[i])) x += widths[static_cast<std::size_t>(i)];
    }
    row.Left[bcScrollBar] = x;
    int rest = 0;
    for (int i = bcFirst; i < bcCount; ++i)
        if (visible.Has(kMember[i])) rest += widths[static_cast<std::size_t>(i)];
    // With barWidth 500, zoom buttons 60 and frame group 140 this is 300, so the frame group ends
    // exactly at 500.
    row.ScrollBarWidth = barWidth - x - rest;
    x += row.ScrollBarWidth;
    for (int i = bcFirst; i < bcCount; ++i) {
        row.Left[static_cast<std::size_t>(i)] = x;
        if (visible.Has(kMember[i])) x += widths[static_cast<std::size_t>(i)];
    }
    return row;
}

int FramePanelWidth(int current, int count, int separator) {
    // Texts 20 and 24 with separator 5 give 48 + 5 + 8 = 61; 61 % 4 = 1 makes it 62.
    const int w = 2 * std::max(current, count) + separator + 8;
    return std::max(w + w % 4, 40);
}

}  // namespace vx
