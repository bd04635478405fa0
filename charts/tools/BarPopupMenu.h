// The chart popup menu of the scroll control bars, one for the whole program (apart from the
// axis tools' menu of the same name): cursor aids, selection, copying, exporting, adding,
// saving, printing, setup, and four hidden items the windows may fill. The bar that opens it
// becomes its target; a click reaches that bar's commands.
#pragma once

#include <memory>

#include "charts/framework/MenuEx.h"
#include "charts/tools/BarMenuCommands.h"
#include "toolkit/Menus.h"

namespace vx::cscb {

class TBasicPopupMenu {
public:
    static TBasicPopupMenu& Instance();
    // The menu if it has been made.
    static TBasicPopupMenu* Existing();
    static void Free();

    TPopupMenu& Menu() { return *menu_; }
    TBarMenuCommands* Target() const { return target_; }
    // Binds the menu to the commands and sets checks, enabling and visibility; then the
    // window's OnPopupMenu.
    void Prepare(TBarMenuCommands& commands);
    void Unbind(const TBarMenuCommands* commands);
    // The click of a root item (sub < 0) or of a sub-item.
    void Click(int root, int sub);

private:
    TBasicPopupMenu();
    std::unique_ptr<TPopupMenu> menu_;
    TMenuPainterEx painter_{24};
    TBarMenuCommands* target_ = nullptr;
};

}  // namespace vx::cscb
