// Where small dialogs open: centred over an owner's client area (screen coordinates), or
// over the screen, never with a negative left or top.
#pragma once

#include "toolkit/Geometry.h"

namespace vx {

TPoint CentreOver(const TRect& area, TSize size);

// The progress box's client height: 84 with its Cancel button, 50 without.
inline int ProgressDialogHeight(bool cancelVisible) {
    return cancelVisible ? 84 : 50;
}

}  // namespace vx
