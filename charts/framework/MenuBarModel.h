// The arithmetic of the menu bar (MainMenuEx.h), apart from the widget: the layout of the
// top-level items, their accelerator keys, the hit test, the walk to a neighbouring item,
// the list of shortcuts of a menu tree, the size estimate of a drop-down and where it opens.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/Canvas.h"
#include "toolkit/GuiHelpers.h"
#include "toolkit/Menus.h"

namespace vx {

// The bar's height and the popup frame (the system's menu-bar height and dialog frame).
inline constexpr int kMenuBarHeight = 20;
inline constexpr int kDialogFrame = 3;

// The key that opens a top-level item with Alt: the virtual key of the character after the
// first single "&" ("&&" is a plain "&"), upper-cased. Our captions are Russian, so a
// Cyrillic letter gives the key it lies on in the Russian layout ("&Файл": 'A'). 0: none.
int MenuAccelerator(std::string_view caption);

struct TMenuBarLayout {
    std::vector<int> Bounds;  // Count() + 1 x positions: item i spans Bounds[i]..Bounds[i+1]
    std::vector<bool> Visible;
    std::vector<std::string> Captions;  // empty for invisible items
    std::vector<int> Accelerators;      // virtual keys, 0 none
    int Total = 0;                      // width of all items

    int Count() const { return static_cast<int>(Visible.size()); }
    // The first visible item holding the point, edges included (0 <= y <= height); -1 none.
    int HitTest(TPoint p, int height) const;
    TRect ItemRect(int index, int height) const;
};

// Widths through the canvas's font and metrics: caption + "W" - "&" (with an accelerator)
// + 6 for each visible item; invisible items take no room.
TMenuBarLayout LayoutMenuBar(const TMenu& menu, const TCanvas& canvas);

// From index from (may be -1) by step d with wrap-around, at most n moves, to the first index
// usable says yes to; -1 when there is none or it is from itself.
int StepMenuIndex(int from, int d, int n, const std::function<bool(int)>& usable);

// Every shortcut of the tree, depth first, each item before its children.
std::vector<std::pair<TShortCut, TMenuItem*>> MenuShortCuts(TMenuItem& root);

// Size estimate of a drop-down of items: per visible item 4 (separator), 6 (empty caption)
// or round(1.75 x height of "W") plus the frame; the widest caption (with its shortcut
// text and "WWW"). The icon column is not included.
TSize EstimateDropDown(const TMenuItem& parent, const TCanvas& canvas);

struct TDropDownRequest {
    TRect Monitor;      // the monitor nearest the anchor
    TPoint Anchor;      // the item's bottom-left corner on the screen
    TSize Estimate;     // EstimateDropDown
    int IconWidth = 0;  // max(image width, 24) with images, else 0
    int BarHeight = kMenuBarHeight;
    int ItemWidth = 0;
};
struct TDropDownPlace {
    TPoint At;
    TPopupAlign Align = TPM_LEFTALIGN;
    friend bool operator==(const TDropDownPlace&, const TDropDownPlace&) = default;
};
// Below the item (not left of the monitor); bottom-aligned above the bar when it would
// leave the monitor at the bottom; centred on the item's middle when it would leave it at
// the right.
TDropDownPlace PlaceDropDown(const TDropDownRequest& r);

}  // namespace vx
