#include "app/WindowPlacement.h"

#include <algorithm>

namespace vx {

TPoint CentreOver(const TRect& area, TSize size) {
    const int left = area.Left + (area.Right - area.Left - size.cx) / 2;
    const int top = area.Top + (area.Bottom - area.Top - size.cy) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

}  // namespace vx
