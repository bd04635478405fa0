// The popup menu of the axis parameter boxes, one for the whole program: the box's display
// options (rows of the signal and marker boxes, number, caption and text direction of the
// caption box), locks, hiding, anchors, sticking and setup. The box that opens it becomes
// its target; a choice with Ctrl applies to the boxes of every axis tool of the chart.
#pragma once

#include <QPointer>
#include <memory>

#include "toolkit/Keys.h"
#include "toolkit/Menus.h"

namespace vx {
class TCustomAxisPrmBox;
}

namespace vx::axisbox {

inline constexpr int kBoxMenuItemCount = 25;
inline constexpr int kItemHideBlock = 20;
inline constexpr int kItemAnchors = 22;
inline constexpr int kItemSnap = 23;
inline constexpr int kItemBoxSetup = 24;

class TBoxPopupMenu {
public:
    static TBoxPopupMenu& Instance();
    TPopupMenu& Menu() { return *menu_; }
    TCustomAxisPrmBox* Target() const;
    // Target, check marks and the items shown for the box.
    void Prepare(TCustomAxisPrmBox* box);
    // Item index of the root, or index * 256 + sub-index inside a submenu.
    TMenuItem* Item(int command) const;

private:
    TBoxPopupMenu();
    std::unique_ptr<TPopupMenu> menu_;
    QPointer<TCustomAxisPrmBox> target_;
    friend void FreeBoxPopupMenu();
};

void FreeBoxPopupMenu();
// Draws the pictures of the menu's own items once and registers them by name.
void RegisterBoxMenuPictures();

// Command = item index * 256 + sub-index.
void BoxMenuSelect(TCustomAxisPrmBox* box, int command, TShiftState shift);
void BoxMenuClick(TCustomAxisPrmBox* box, int command, bool allAxes);

}  // namespace vx::axisbox
