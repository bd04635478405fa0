// Where small dialogs open: centred over an owner's client area (screen coordinates), or
// over the screen, never with a negative left or top.
#pragma once

#include "toolkit/Geometry.h"

namespace vx {

TPoint CentreOver(const TRect& area, TSize size);

// The main window's size at a first start (no layout file yet): most of the screen's free
// area, never below its minimum.
TSize FirstStartSize(TSize available, TSize minimum);

// The progress box's client height: 84 with its Cancel button, 50 without.
inline int ProgressDialogHeight(bool cancelVisible) {
    return cancelVisible ? 84 : 50;
}

}  // namespace vx
