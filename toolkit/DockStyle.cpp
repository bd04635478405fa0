#include "toolkit/DockStyle.h"

#include <string>

#include "toolkit/Canvas.h"

namespace vx {

int TDockStyle::TabWidth(std::string_view caption, int, const TTextMetrics& metrics) const {
    return metrics.TextWidth(TFont{}, caption) + 16;
}

}  // namespace vx
