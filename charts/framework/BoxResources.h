// What the box tools share: the cursors 500 to 507 and the twelve pictures of the box
// context menus, both drawn here and registered under their resource names, and the
// builder of the box menus' items.
#pragma once

#include <string_view>

#include "toolkit/Bitmap.h"
#include "toolkit/Menus.h"

namespace vx {

// Registers the box cursors once ("MOVE" 500 ... "GO_NEXT" 507).
void RegisterBoxCursors();

// Indices of the box menu pictures, in their load order.
enum TBoxMenuBitmap : int {
    bmLockMove,
    bmLockSize,
    bmHideBlock,
    bmAnchorAuto,
    bmAnchorLeft,
    bmAnchorTop,
    bmAnchorRight,
    bmAnchorBottom,
    bmSnapBounds,
    bmSnapChartRect,
    bmSnapRect,
    bmBlockSetup,
    BoxMenuBitmapCount
};

// Draws the twelve pictures on the first call ("PM_LOCK_MOVE" ... "PM_BLOCK_SETUP"), each
// transparent.
void InitBoxMenuBitmaps();
// After InitBoxMenuBitmaps; an empty picture out of range.
const TBitmap& BoxMenuBitmap(int index);

// A menu item of a box menu: Name = prefix + suffix, the shared picture (-1 none), drawn by
// the box menus' painter.
TMenuItem& AddBoxMenuItem(TMenuItem& parent, std::string_view prefix, std::string_view suffix,
                          std::string_view caption, std::string_view hint, int bitmap,
                          TMenuItem::TClickHandler onClick = {});
// The painter of the box menus (24-pixel icon column).
TMenuItemPainter& BoxMenuPainter();

}  // namespace vx
