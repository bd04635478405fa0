// The car menu of the oscilloscope's car button.
#include <string>

#include "app/CarList.h"
#include "charts/framework/MenuEx.h"

namespace vx {
namespace {

constexpr const char* kGeneralCaption = "&Общее";
constexpr const char* kGeneralHint = "Выберите общие параметры автомобиля";
// Items before the first car: "&Общее" and the separator.
constexpr int kFirstCarItem = 2;

// A car's name as a caption: "&" would mark an accelerator and disappear.
std::string CaptionOf(std::string_view name) {
    // Doubling each "&" makes the menu show it as a plain character: "A&B" becomes "A&&B".
    std::string out;
    for (char c : name) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

}  // namespace

void TCarListUnit::BuildCarMenu(TMenu& menu, const TMenuItem::TClickHandler& onClick) {
    TMenuItem& root = menu.Items();
    root.Clear();
    // The flag is dropped because the menu is rebuilt whole here from the list as it stands; any
    // later edit of the list has to set it again.
    CarListChanged = false;
    TMenuItem& general = root.Add(kGeneralCaption, onClick);
    general.Hint = kGeneralHint;
    for (std::string_view order : StandardFiringOrders) {
        TMenuItem& item = general.Add(order, onClick);
        // The bold bit is or-ed in, so other bits of the item's tag survive.
        if (order == kBoldFiringOrder) item.Tag |= itBold;
    }
    root.Add("-", onClick);
    // The order of the items is what ApplyCarMenuItem decodes: car i lands at position i + 2 of
    // the root. Another item put before the cars needs kFirstCarItem changed with it.
    for (std::size_t i = 0; i < CarList.size(); ++i) {
        TMenuItem& item = root.Add(CaptionOf(CarList[i].Name), onClick);
        if (static_cast<int>(i) == DefaultCarIndex) item.Tag |= itBold;
    }
    if (MainMenuPainter != nullptr) MainMenuPainter->SetMenuOwnerDraw(menu, true);
}

void TCarListUnit::ApplyCarMenuItem(const TMenuItem& item) {
    const TMenuItem* parent = item.Parent();
    // The root has no parent, so it is no choice.
    if (parent == nullptr) return;
    const int index = parent->IndexOf(&item);
    // A parent that itself has a parent means the item lies one level down, in a submenu; items
    // directly under the root go on to the car lookup below.
    if (parent->Parent() != nullptr) {
        // An item of the "&Общее" submenu.
        if (parent->Parent()->IndexOf(parent) != 0 || index < 0 ||
            index >= static_cast<int>(StandardFiringOrders.size()))
            return;
        // The whole record is replaced, so nothing of the previously chosen car stays beside the
        // new firing order.
        CurrentCar = EmptyCar();
        CurrentCar.CylinderOrder =
            std::string(StandardFiringOrders[static_cast<std::size_t>(index)]);
        BroadcastCar();
        return;
    }
    // Position 2 gives car 0. "&Общее" gives -2 and the separator -1, so both fall to the range
    // check and leave the current car alone.
    const int car = index - kFirstCarItem;
    if (car < 0 || car >= static_cast<int>(CarList.size())) return;
    CurrentCar = CarList[static_cast<std::size_t>(car)];
    BroadcastCar();
}

}  // namespace vx
