#include "app/WindowPlacement.h"

#include <algorithm>

namespace vx {

TPoint CentreOver(const TRect& area, TSize size) {
    const int left = area.Left + (area.Right - area.Left - size.cx) / 2;
    const int top = area.Top + (area.Bottom - area.Top - size.cy) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

TSize FirstStartSize(TSize available, TSize minimum) {
    // A tenth of the area left for the frame, the desktop's panels and a glimpse of what
    // lies behind.
    return {std::max(available.cx * 9 / 10, minimum.cx),
            std::max(available.cy * 9 / 10, minimum.cy)};
}

}  // namespace vx
