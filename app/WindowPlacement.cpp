#include "app/WindowPlacement.h"

#include <algorithm>

namespace vx {

TPoint CentreOver(const TRect& area, TSize size) {
    const int left = area.Left + (area.Right - area.Left - size.cx) / 2;
    const int top = area.Top + (area.Bottom - area.Top - size.cy) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

TSize FirstStartSize(TSize available, TSize design, TSize minimum) {
    // A tenth of the area left for the frame, the desktop's panels and a glimpse of what
    // lies behind.
    const auto side = [](int free, int designed, int least) {
        const int most = std::max(free * 9 / 10, std::min(designed, free));
        return std::max(most, least);
    };
    return {side(available.cx, design.cx, minimum.cx), side(available.cy, design.cy, minimum.cy)};
}

}  // namespace vx
