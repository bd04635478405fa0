/*
 * Keeps a tree of menu items and reports each edit to the menu that holds it. A setter that alters
 * an item calls its Changed, which climbs the parent links to the root, the node that carries the
 * menu pointer, and from there reaches the menu's OnChange; items in a detached tree report to
 * nobody. Parents own their children, so moving, removing and freeing items must keep parent links
 * and ownership in step. A menu with an owner also hangs an anchor object on that widget, through
 * which MenusOwnedBy finds it again.
 */
#include "toolkit/Menus.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace vx {

namespace {

// A child object of the owner form, so that the form's menus can be listed through Qt's
// object tree without a list of our own.
constexpr const char* kAnchorName = "vx.menu";
constexpr const char* kMenuProperty = "vx.menu.ptr";

}  // namespace

// ---- TMenuItem ----

TMenuItem::TMenuItem(std::string_view caption, TClickHandler onClick)
    : OnClick(std::move(onClick)), caption_(caption), life_(std::make_shared<char>(0)) {}

// Handles an item deleted directly while its parent still owns it, as well as a detached one.
TMenuItem::~TMenuItem() {
    // Children first, unhooked, so that none reports back to a parent being freed.
    for (auto& child : items_) child->parent_ = nullptr;
    items_.clear();
    if (parent_) {
        TMenuItem* parent = parent_;
        auto it = std::find_if(parent->items_.begin(), parent->items_.end(),
                               [this](const auto& p) { return p.get() == this; });
        if (it != parent->items_.end()) {
            // This object is already being destroyed, so the parent's pointer must give it up;
            // erasing it while still owned would delete it twice.
            it->release();
            parent->items_.erase(it);
        }
        parent_ = nullptr;
        parent->Changed(true);
    }
}

void TMenuItem::SetCaption(std::string_view caption) {
    if (caption_ == caption) return;
    caption_ = caption;
    Changed(true);
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
    if (shortCut_ == shortCut) return;
    shortCut_ = shortCut;
    Changed(true);
}

void TMenuItem::SetChecked(bool checked) {
    if (checked_ == checked) return;
    checked_ = checked;
    // Siblings are cleared through the field, not the setter, so one check gives a single
    // notification. Unchecking leaves the group with nothing checked.
    if (checked && radio_ && parent_) {
        for (auto& sibling : parent_->items_)
            if (sibling.get() != this && sibling->radio_ && sibling->group_ == group_)
                sibling->checked_ = false;
    }
    Changed(false);
}

void TMenuItem::SetRadioItem(bool radio) {
    if (radio_ == radio) return;
    radio_ = radio;
    Changed(false);
}

void TMenuItem::SetGroupIndex(int group) {
    if (group_ == group) return;
    group_ = group;
    Changed(false);
}

void TMenuItem::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Changed(false);
}

void TMenuItem::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed(true);
}

// Bitmaps are not compared, so every assignment notifies, even with the same picture.
void TMenuItem::SetBitmap(const TBitmap& bitmap) {
    bitmap_ = bitmap;
    Changed(true);
}

void TMenuItem::SetImageIndex(int index) {
    if (imageIndex_ == index) return;
    imageIndex_ = index;
    Changed(true);
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].get() == item) return i;
    return -1;
}

TMenuItem& TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
    return Insert(Count(), std::move(item));
}

TMenuItem& TMenuItem::Add(std::string_view caption, TClickHandler onClick) {
    return Add(std::make_unique<TMenuItem>(caption, std::move(onClick)));
}

TMenuItem& TMenuItem::Insert(int index, std::unique_ptr<TMenuItem> item) {
    TMenuItem& ref = *item;
    if (item->parent_) {
        // Moving between menus: the former parent lets go without freeing it.
        std::unique_ptr<TMenuItem> own = item->parent_->Remove(item.get());
        (void)own.release();
    }
    // Clamped only after the removal above, which may have shortened this very list: moving the
    // first of three items to index 3 leaves two, so the index becomes 2.
    index = std::clamp(index, 0, Count());
    item->parent_ = this;
    items_.insert(items_.begin() + index, std::move(item));
    Changed(true);
    return ref;
}

// Hands ownership to the caller, or returns null without notifying when the item is not a direct
// child. The parent link is cut before Changed, so the handler sees the finished state.
std::unique_ptr<TMenuItem> TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find_if(items_.begin(), items_.end(),
                           [item](const auto& p) { return p.get() == item; });
    if (it == items_.end()) return nullptr;
    std::unique_ptr<TMenuItem> own = std::move(*it);
    items_.erase(it);
    own->parent_ = nullptr;
    Changed(true);
    return own;
}

void TMenuItem::Clear() {
    if (items_.empty()) return;
    // The children are moved out and unhooked before being freed, so their destructors don't
    // search this list or notify one by one.
    std::vector<std::unique_ptr<TMenuItem>> old = std::move(items_);
    items_.clear();
    for (auto& child : old) child->parent_ = nullptr;
    old.clear();
    Changed(true);
}

TMenu* TMenuItem::Menu() const {
    const TMenuItem* p = this;
    while (p->parent_) p = p->parent_;
    return p->menu_;
}

bool TMenuItem::IsTopLevel() const {
    if (!parent_ || !parent_->menu_) return false;
    return parent_->menu_->IsMainMenu();
}

void TMenuItem::Click() {
    // Looks at the item's own flag only; a disabled parent does not stop the click.
    if (!enabled_ || !OnClick) return;
    // The handler may free the item: call a copy.
    TClickHandler handler = OnClick;
    handler(*this);
}

void TMenuItem::Changed(bool rebuild) {
    if (TMenu* menu = Menu()) menu->Changed(this, rebuild);
}

// ---- TMenu ----

struct TMenu::TOwnerLink {
    // Becomes null by itself when the owner widget is destroyed first and takes the anchor with
    // it.
    QPointer<QObject> anchor;
};

TMenu::TMenu(QWidget* owner)
    : root_(std::make_unique<TMenuItem>()), owner_(std::make_unique<TOwnerLink>()) {
    root_->menu_ = this;
    if (owner) {
        auto* anchor = new QObject(owner);
        anchor->setObjectName(kAnchorName);
        anchor->setProperty(kMenuProperty,
                            QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
        owner_->anchor = anchor;
    }
}

TMenu::~TMenu() {
    // Notes may remove themselves or others while they run.
    while (!freeNotes_.empty()) {
        // Taken off the list before it runs, so a note that edits the list cannot disturb the one
        // running.
        auto note = std::move(freeNotes_.front());
        freeNotes_.erase(freeNotes_.begin());
        if (note.second) note.second();
    }
    OnChange = nullptr;
    delete owner_->anchor.data();
    root_->menu_ = nullptr;
}

QWidget* TMenu::Owner() const {
    QObject* anchor = owner_->anchor.data();
    return anchor ? qobject_cast<QWidget*>(anchor->parent()) : nullptr;
}

void TMenu::SetOwnerDraw(bool value) {
    if (ownerDraw_ == value) return;
    ownerDraw_ = value;
    Changed(nullptr, true);
}

void TMenu::Changed(TMenuItem* source, bool rebuild) {
    if (OnChange) {
        TChangeHandler handler = OnChange;  // the handler may replace itself
        handler(*this, source, rebuild);
    }
}

void TMenu::AddFreeNotification(const void* key, std::function<void()> notify) {
    // One note per key: adding again replaces the earlier one and moves it to the end of the
    // calling order.
    RemoveFreeNotification(key);
    freeNotes_.emplace_back(key, std::move(notify));
}

void TMenu::RemoveFreeNotification(const void* key) {
    std::erase_if(freeNotes_, [key](const auto& n) { return n.first == key; });
}

std::vector<TMenu*> MenusOwnedBy(const QWidget& owner) {
    std::vector<TMenu*> menus;
    // Looks at direct children only. The stored address stays valid because the menu's destructor
    // deletes the anchor.
    for (QObject* child : owner.children()) {
        if (child->objectName() != QLatin1String(kAnchorName)) continue;
        const QVariant v = child->property(kMenuProperty);
        if (v.isValid()) menus.push_back(reinterpret_cast<TMenu*>(v.value<quintptr>()));
    }
    return menus;
}

}  // namespace vx
