// The menu model every menu of the program uses: a tree of items ("&" captions, shortcuts,
// check and radio marks, icons, a Tag, a hint, a click handler) under a popup menu or a main
// menu. Popups are shown through Qt's menus; a menu marked OwnerDraw has its items measured
// and painted by each item's painter (see TMenuItemPainter), which is how the program gives
// all its menus one look.
//
// Items belong to their parent and may move between menus (Remove, then Add elsewhere). A
// change of an item's caption, shortcut, marks, state, icon or children tells the menu that
// holds it (TMenu::OnChange). Click handlers chosen in a popup run after the popup has
// closed, never inside its event handling; they may read the modifier keys of the click
// through KeyboardShiftState (Keys.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Bitmap.h"
#include "toolkit/Canvas.h"
#include "toolkit/GuiHelpers.h"

class QObject;
class QWidget;

namespace vx {

class TImageList;
class TMenu;
class TMenuItem;

// The system's dialog-frame height: a menu's size estimate counts it twice, and a popup's
// placement keeps it clear.
inline constexpr int kDialogFrameHeight = 3;

// Measure and draw hooks of owner-drawn items. rect is in the canvas's coordinates; selected
// is the highlight state the popup gives the item (keyboard or mouse).
class TMenuItemPainter {
public:
    virtual ~TMenuItemPainter() = default;
    virtual void MeasureItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) = 0;
    virtual void DrawItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected) = 0;
};

class TMenuItem {
public:
    using TClickHandler = std::function<void(TMenuItem&)>;

    explicit TMenuItem(std::string_view caption = {}, TClickHandler onClick = {});
    // Frees the children; an item still in a parent leaves it first.
    ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    // ---- Shown state (a change tells the menu) ----
    const std::string& Caption() const { return caption_; }
    void SetCaption(std::string_view caption);
    bool IsLine() const { return caption_ == "-"; }  // a separator
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut shortCut);
    bool Checked() const { return checked_; }
    // Checking a radio item unchecks the radio items of its group among its siblings.
    void SetChecked(bool checked);
    bool RadioItem() const { return radio_; }
    void SetRadioItem(bool radio);
    int GroupIndex() const { return group_; }
    void SetGroupIndex(int group);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Empty: none.
    const TBitmap& Bitmap() const { return bitmap_; }
    void SetBitmap(const TBitmap& bitmap);
    // An image of the menu's image list; -1 none.
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);

    // ---- Plain fields (no notice to the menu) ----
    std::int32_t Tag = 0;  // free for the owner; owner-drawn menus read bits of it
    std::string Hint;      // handed to the menu hint handler while the item is highlighted
    std::string Name;
    TClickHandler OnClick;
    // Measure and draw hooks, used while the menu is OwnerDraw; not owned.
    TMenuItemPainter* Painter = nullptr;

    // ---- Tree ----
    int Count() const { return static_cast<int>(items_.size()); }
    // nullptr out of range.
    TMenuItem* Items(int index) const;
    int IndexOf(const TMenuItem* item) const;
    TMenuItem* Parent() const { return parent_; }
    // Takes the item (out of its former parent, if any); returns it.
    TMenuItem& Add(std::unique_ptr<TMenuItem> item);
    TMenuItem& Add(std::string_view caption, TClickHandler onClick = {});
    // index is clamped to 0..Count().
    TMenuItem& Insert(int index, std::unique_ptr<TMenuItem> item);
    // Hands the child over to the caller; nullptr when it is not a child.
    std::unique_ptr<TMenuItem> Remove(TMenuItem* item);
    void Clear();

    // The menu whose tree holds the item; nullptr when none.
    TMenu* Menu() const;
    // An item of a main menu's bar (its parent is the main menu's root).
    bool IsTopLevel() const;
    // Runs OnClick when the item is enabled.
    void Click();
    // Expires when the item is freed, for calls that reach it later.
    std::weak_ptr<const void> LifeToken() const { return life_; }

private:
    friend class TMenu;
    void Changed(bool rebuild);

    std::string caption_;
    TShortCut shortCut_ = 0;
    bool checked_ = false;
    bool radio_ = false;
    int group_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    TBitmap bitmap_;
    int imageIndex_ = -1;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr;  // set on a menu's root only
    std::vector<std::unique_ptr<TMenuItem>> items_;
    std::shared_ptr<const void> life_;
};

class TMenu {
public:
    // rebuild: the set or order of items changed, or something their layout depends on.
    using TChangeHandler = std::function<void(TMenu& menu, TMenuItem* source, bool rebuild)>;

    // The owner is the form the menu belongs to (may be nullptr); see MenusOwnedBy.
    explicit TMenu(QWidget* owner = nullptr);
    virtual ~TMenu();
    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    TMenuItem& Items() { return *root_; }
    const TMenuItem& Items() const { return *root_; }
    virtual bool IsMainMenu() const { return false; }
    // nullptr when the owner is gone or there was none.
    QWidget* Owner() const;

    std::int32_t Tag = 0;                // free for the owner; owner-drawn menus read bits of it
    const TImageList* Images = nullptr;  // not owned
    bool OwnerDraw() const { return ownerDraw_; }
    void SetOwnerDraw(bool value);

    TChangeHandler OnChange;
    // Tells OnChange (also called by the items).
    void Changed(TMenuItem* source, bool rebuild);

    // Called once when the menu is freed, under a key of the caller's choice (a second
    // registration under the same key replaces the first).
    void AddFreeNotification(const void* key, std::function<void()> notify);
    void RemoveFreeNotification(const void* key);

private:
    struct TOwnerLink;
    std::unique_ptr<TMenuItem> root_;
    bool ownerDraw_ = false;
    std::unique_ptr<TOwnerLink> owner_;
    std::vector<std::pair<const void*, std::function<void()>>> freeNotes_;
};

class TMainMenu final : public TMenu {
public:
    using TMenu::TMenu;
    bool IsMainMenu() const override { return true; }
};

// Placement of a popup against its point (the system's values).
using TPopupAlign = unsigned;
inline constexpr TPopupAlign TPM_LEFTALIGN = 0x0;
inline constexpr TPopupAlign TPM_CENTERALIGN = 0x4;
inline constexpr TPopupAlign TPM_BOTTOMALIGN = 0x20;

class TPopupMenu final : public TMenu {
public:
    explicit TPopupMenu(QWidget* owner = nullptr);
    ~TPopupMenu() override;

    // Modal: shows the popup with its top-left at the screen point and returns when it
    // closes; the chosen item (if any) is then clicked.
    void Popup(int x, int y, TPopupAlign align = TPM_LEFTALIGN);
    // Shows the popup and returns at once; onClosed runs when it closes (before a chosen item
    // is clicked, which happens through the event loop). Closes a popup still open.
    void PopupNonModal(TPoint p, TPopupAlign align, std::function<void()> onClosed);
    bool PoppedUp() const;
    // Closes the open popup and its open submenus (onClosed runs).
    void ClosePopup();
    // The open popup window (nullptr when closed), and whether o is it or one of its submenus.
    QWidget* PopupWidget() const;
    bool IsPopupWidget(const QObject* o) const;

private:
    struct TView;
    std::unique_ptr<TView> view_;
};

// The menus whose owner is the form, in the order they were made.
std::vector<TMenu*> MenusOwnedBy(const QWidget& owner);

// Receives the hint of the item highlighted in any popup, and "" when a popup closes (the
// program shows it in its status line). An empty handler switches this off.
void SetMenuHintHandler(std::function<void(const std::string& hint)> handler);

}  // namespace vx
