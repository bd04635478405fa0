// The pictures of the scroll control bar's chart popup and grid menus, drawn here on first
// use (16 x 16, white is transparent): "PM_HOLLOW_CROSS", "PM_VIEWFINDER", "PM_SELECT_ALL",
// "PM_SELECT_SCREEN", "PM_DESELECT", "PM_COPY_SELECT*", "PM_COPY_SCREEN*", "PM_EXPORT_SELECT*",
// "PM_EXPORT_SCREEN*", "PM_ADD_SELECT*", "PM_PRINT_SELECT", "PM_SETUP", "PM_GRID_STATIC",
// "PM_SHOW_GRID_INC", "PM_SHOW_MGRID", "PM_SHOW_MGRID_INC".
#pragma once

#include "toolkit/Bitmap.h"

namespace vx::cscb {

// An empty bitmap for an unknown name.
const TBitmap& BarMenuPicture(const char* name);

}  // namespace vx::cscb
