// The context menu shared by all grid boxes: lock, hide, anchor and stick items whose
// clicks send group x 256 + index to the box the menu was shown for.
#include <QCoreApplication>
#include <QPointer>
#include <memory>

#include "charts/framework/BoxResources.h"
#include "charts/framework/GridBoxToolEx.h"
#include "toolkit/Menus.h"

namespace vx {

namespace {

// One menu serves all grid boxes, so its state is a single record. The item pointers point into
// the tree that menu owns and hold only while it lives; Build sets them all again with each new
// menu. The QPointer target turns null when its box is destroyed.
struct TGridBoxMenu {
    std::unique_ptr<TPopupMenu> menu;
    QPointer<TCustomGridBoxToolEx> target;
    TMenuItem* lockMove = nullptr;
    TMenuItem* lockSize = nullptr;
    TMenuItem* anchorAuto = nullptr;
    TMenuItem* anchors[4] = {};  // left, top, right, bottom
    TMenuItem* snapBounds = nullptr;
    TMenuItem* snapChartRect = nullptr;
};

// Constructed on first use, so no menu exists until a box is right-clicked or the accessors below
// ask for it.
TGridBoxMenu& Shared() {
    static TGridBoxMenu m;
    return m;
}

// Freed with the application, before the widgets' world goes away.
void FreeGridBoxMenu() {
    // Only the menu goes: the item pointers are left stale, which is why ShowPopup tests menu
    // before it touches them.
    Shared().menu.reset();
}

// A click that arrives after the box was destroyed finds a null target and is dropped.
void Send(int code) {
    if (TCustomGridBoxToolEx* box = Shared().target) box->MenuCommand(code);
}

// The handler captures the code but no box. The target is looked up at click time, so items built
// once work for whichever box was shown last.
TMenuItem::TClickHandler Command(int code) {
    return [code](TMenuItem&) { Send(code); };
}

// The group in a code is the item's position in the root menu, separators counted: lock move 0,
// lock size 1, hide 2, separator 3, anchors 4, snap 5. Moving an item calls for the same change in
// MenuCommand.
void Build(TGridBoxMenu& m) {
    InitBoxMenuBitmaps();
    m.menu = std::make_unique<TPopupMenu>();
    m.menu->SetOwnerDraw(true);
    constexpr std::string_view p = "pmGridBox";
    TMenuItem& root = m.menu->Items();
    m.lockMove =
        &AddBoxMenuItem(root, p, "_LockMove", "Зафиксировать &положение",
                        "Запретить / разрешить перемещать блок", bmLockMove, Command(0x000));
    m.lockSize =
        &AddBoxMenuItem(root, p, "_LockSize", "Зафиксировать ра&змер",
                        "Запретить / разрешить изменять размеры блока", bmLockSize, Command(0x100));
    AddBoxMenuItem(root, p, "_HideBlock", "&Скрыть блок", "Скрыть соответствующий блок",
                   bmHideBlock, Command(0x200));
    AddBoxMenuItem(root, p, "_miSeparator1", "-", "", -1);
    TMenuItem& anchors = AddBoxMenuItem(
        root, p, "_Anchors", "При&вязать блок",
        "Выберете параметры привязки блока (сохранение расстояния к выбранному краю рамки при "
        "изменении размеров экрана)",
        -1);
    // The separator below takes index 1 of this submenu, so the edges go on from 2: the right edge
    // is 4 x 256 + 4 = 0x404.
    m.anchorAuto =
        &AddBoxMenuItem(anchors, p, "_AnchorAuto", "&Автоматически",
                        "Автоматически определить край рамки", bmAnchorAuto, Command(0x400));
    AddBoxMenuItem(anchors, p, "_miSeparator2", "-", "", -1);
    // The slots run left, top, right, bottom; ShowPopup pairs them by index with its bits array.
    m.anchors[0] =
        &AddBoxMenuItem(anchors, p, "_AnchorLeft", "К &левому краю",
                        "Привязать блок к левому краю рамки", bmAnchorLeft, Command(0x402));
    m.anchors[1] =
        &AddBoxMenuItem(anchors, p, "_AnchorTop", "К &верхнему краю",
                        "Привязать блок к верхнему краю рамки", bmAnchorTop, Command(0x403));
    m.anchors[2] =
        &AddBoxMenuItem(anchors, p, "_AnchorRight", "К &правому краю",
                        "Привязать блок к правому краю рамки", bmAnchorRight, Command(0x404));
    m.anchors[3] =
        &AddBoxMenuItem(anchors, p, "_AnchorBottom", "К &нижнему краю",
                        "Привязать блок к нижнему краю рамки", bmAnchorBottom, Command(0x405));
    TMenuItem& snap = AddBoxMenuItem(root, p, "_Snap", "При&клеивать блок",
                                     "Выберете параметры приклеивания блока", -1);
    m.snapBounds =
        &AddBoxMenuItem(snap, p, "_SnapBounds", "К границам &экрана",
                        "Приклеивать блок к границам экрана", bmSnapBounds, Command(0x500));
    m.snapChartRect =
        &AddBoxMenuItem(snap, p, "_SnapChartRect", "К границам &рамки",
                        "Приклеивать блок к границам рамки", bmSnapChartRect, Command(0x501));
    // Registered once per built menu; Qt runs the routine while the application object is being
    // destroyed.
    qAddPostRoutine(FreeGridBoxMenu);
}

}  // namespace

TPopupMenu* GridBoxPopupMenu() {
    return Shared().menu.get();
}

TCustomGridBoxToolEx* GridBoxPopupTarget() {
    return Shared().target;
}

// Takes screen coordinates. The menu may last have shown another box, so the target and every
// check mark are set anew before it opens.
void TCustomGridBoxToolEx::ShowPopup(int x, int y) {
    TGridBoxMenu& m = Shared();
    if (!m.menu) Build(m);
    m.target = this;
    // The items say "locked" while the fields say "enabled", hence the negation.
    m.lockMove->SetChecked(!EnabledMove);
    m.lockSize->SetChecked(!EnabledSize);
    m.anchorAuto->SetChecked(AutoAnchors);
    static constexpr TAnchors bits[4] = {akLeft, akTop, akRight, akBottom};
    for (int i = 0; i < 4; ++i) {
        // With automatic anchoring the four edges are greyed and unchecked, but Anchors keeps its
        // bits, so the earlier choice shows again once the automatic mode is switched off.
        m.anchors[i]->SetEnabled(!AutoAnchors);
        m.anchors[i]->SetChecked(!AutoAnchors && (Anchors & bits[i]));
    }
    m.snapBounds->SetChecked(SnapToBounds);
    m.snapChartRect->SetChecked(SnapToChartRect);
    m.menu->PopupNonModal({x, y}, TPM_LEFTALIGN, {});
}

// Works on this box alone and does not touch the menu; the check marks catch up at the next
// ShowPopup. Codes without a case, such as 0x401 of the separator, do nothing.
void TCustomGridBoxToolEx::MenuCommand(int code) {
    // The toggles change the fields only: the next layout uses them.
    switch (code) {
        case 0x000:
            EnabledMove = !EnabledMove;
            break;
        case 0x100:
            EnabledSize = !EnabledSize;
            break;
        case 0x200:
            SetVisible(false);
            break;
        case 0x400:
            AutoAnchors = !AutoAnchors;
            break;
        case 0x402:
            // The xor flips one edge and leaves the others: right + bottom becomes left + right +
            // bottom, and a second click removes left again. Opposite edges may be set together,
            // and all four may be off.
            Anchors ^= akLeft;
            break;
        case 0x403:
            Anchors ^= akTop;
            break;
        case 0x404:
            Anchors ^= akRight;
            break;
        case 0x405:
            Anchors ^= akBottom;
            break;
        case 0x500:
            SnapToBounds = !SnapToBounds;
            break;
        case 0x501:
            SnapToChartRect = !SnapToChartRect;
            break;
        default:
            break;
    }
}

}  // namespace vx
