// The menu bar: a main menu shown as a flat bar of its own (so that it can sit in a panel
// beside other controls), with the look of MenuEx.h. It lays the top-level items out side
// by side, highlights the item under the mouse, opens an item's children as a popup below
// it (lent to the popup while it is open), lets the user slide to the neighbouring item
// with the mouse or Left and Right, and dispatches the menu's shortcuts itself, since the
// form has no native menu.
//
// Keys reach it through one application-wide event filter (installed with the first bar):
// shortcuts, Alt+letter and the Alt key go to the bar of the active window. While a
// drop-down is open a second filter watches the popup for Left, Right and the mouse
// gliding onto another item. Neither filter runs a menu action: clicks, selections and the
// return of the lent items go through the event loop.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "charts/framework/MenuBarModel.h"
#include "toolkit/Canvas.h"
#include "toolkit/Menus.h"

namespace vx {

class TMainMenuEx final : public QWidget {
    Q_OBJECT

public:
    explicit TMainMenuEx(QWidget* parent = nullptr);
    ~TMainMenuEx() override;

    // Alt and Alt+letter open the menus (default true).
    bool Alt() const { return alt_; }
    void SetAlt(bool value) { alt_ = value; }
    // The menu shown (not owned); the bar chains itself into its OnChange and lets go when
    // the menu is freed.
    TMainMenu* Menu() const { return menu_; }
    void SetMenu(TMainMenu* menu);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);
    // Runs with the top-level item whose drop-down is about to open (its items still in
    // place), or one of whose items' shortcut is about to run, so that the owner can bring
    // their states up to date.
    std::function<void(TMenuItem& item)> OnDropDown;

    // ---- State ----
    int HotIndex() const { return hot_; }
    int SelectedIndex() const { return selected_; }
    // The bar's drop-down is open.
    bool DroppedDown() const;
    // The popup of the open drop-down, else nullptr.
    TPopupMenu* DropDown() const { return DroppedDown() ? popup_.get() : nullptr; }
    const TMenuBarLayout& Layout() const { return layout_; }
    int BarHeight() const { return barHeight_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class TMenuBarKeyFilter;
    friend class TDropDownFilter;

    TMenuItem* TopItem(int index) const;
    bool Usable(int index) const;  // enabled and visible
    bool HasSubItems(int index);
    void Rebuild();
    void RebuildShortCuts();
    void MenuChanged(TMenu& menu, TMenuItem* source, bool rebuild);
    // Layout again when a top-level item came, went or changed its caption or visibility.
    void CheckLayout();

    void Select(int index);
    // Steps from index from by d to the next usable item and selects it through the event
    // loop (closing the open drop-down first). Returns whether a key that asked for it is
    // spent.
    bool StepFrom(int from, int d);
    void OpenDropDown();
    void DropDownClosed();
    void GiveBack();
    void EndSelection();
    void HandleMove(QPoint local, QPoint global);
    void ClickLater(TMenuItem* item);

    // Key filter entry points; true: the event is spent.
    bool IdleKey(int qtKey, int qtModifiers);
    bool AltTapped();
    bool KeyboardModeKey(int qtKey, int qtModifiers);
    bool DispatchShortCut(int qtKey, int qtModifiers);

    int barHeight_ = kMenuBarHeight;
    TMenuBarLayout layout_;
    std::vector<std::pair<TShortCut, TMenuItem*>> shortCuts_;
    int hot_ = -1;
    int selected_ = -1;
    bool keepOpen_ = false;
    bool ignoreMouse_ = false;
    QPoint ignorePos_;
    std::unique_ptr<TPopupMenu> popup_;
    TMenuItem* source_ = nullptr;
    std::weak_ptr<const void> sourceLife_;
    bool borrowed_ = false;
    bool alt_ = true;
    TMainMenu* menu_ = nullptr;
    TMenu::TChangeHandler previousChange_;
    TFont font_;
};

}  // namespace vx
