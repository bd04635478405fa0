// Keys and the open drop-down of the menu bars. Qt delivers a key to the focused widget
// and then, while nobody takes it, to its parents; each delivery passes the application's
// filters again. Every branch below that changes state also spends the key, so a key seen
// again on its way up finds nothing more to do.
#include "charts/framework/MenuBarFilters.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>

#include "charts/framework/MainMenuEx.h"
#include "toolkit/AppMsgTapping.h"
#include "toolkit/Keys.h"

namespace vx {

namespace {

bool IsAltKey(int qtKey, int vk) {
    return qtKey == Qt::Key_Alt || vk == VK_MENU;
}

// A key the system would send as a "system" key: with Alt (and without Ctrl, which makes
// it AltGr), F10, or Alt itself.
bool IsSystemKey(int qtKey, int qtModifiers) {
    const int vk = VirtualKeyOf(qtKey, qtModifiers);
    const bool alt = (qtModifiers & Qt::AltModifier) != 0;
    const bool ctrl = (qtModifiers & Qt::ControlModifier) != 0;
    return (alt && !ctrl) || vk == VK_F1 + 9 || IsAltKey(qtKey, vk);
}

// A Cyrillic letter: the key as the Russian layout types it, the letters the menu's
// captions underline.
bool IsCyrillicLetter(int qtKey) {
    return qtKey >= 0x400 && qtKey <= 0x4FF;
}

}  // namespace

// Shortcuts, Alt+letter and the Alt key for the bar of the active window; the end of the
// keyboard mode when the user turns elsewhere.
class TMenuBarKeyFilter final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
        const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
        const bool activation =
            type == QEvent::WindowActivate || type == QEvent::WindowDeactivate ||
            type == QEvent::ActivationChange || type == QEvent::ApplicationStateChange;
        if (!key && !press && !activation) return false;

        // A selection does not outlive its form's turn in front.
        QWidget* front = QApplication::activeWindow();
        for (TMainMenuEx* bar : MenuBars().List())
            if (bar->selected_ >= 0 && !bar->DroppedDown() && bar->window() != front)
                bar->EndSelection();
        // A key arrives at the window object first and then at the widget; take the latter.
        if (!object->isWidgetType()) return false;

        bool altTap = false;
        if (key) {
            const auto* k = static_cast<QKeyEvent*>(event);
            const bool alt = IsAltKey(k->key(), VirtualKeyOf(k->key(), 0));
            if (type == QEvent::KeyPress) {
                altTap_ = alt && (altTap_ || !k->isAutoRepeat());
            } else if (alt) {
                altTap = altTap_;
                altTap_ = false;
            }
        } else if (press) {
            altTap_ = false;
        }

        TMainMenuEx* bar = ActiveBar(front);
        if (!bar || bar->DroppedDown()) return false;
        if (key) {
            const auto* k = static_cast<QKeyEvent*>(event);
            const int modifiers = static_cast<int>(k->modifiers());
            if (bar->selected_ < 0) {
                if (type == QEvent::KeyPress) return bar->IdleKey(k->key(), modifiers);
                return altTap && bar->AltTapped();
            }
            return type == QEvent::KeyPress && bar->KeyboardModeKey(k->key(), modifiers);
        }
        if (bar->selected_ >= 0) {
            if (press) {
                const QPoint p = bar->mapFromGlobal(
                    static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                if (!bar->rect().contains(p)) bar->EndSelection();
            } else if (type == QEvent::WindowDeactivate && object == bar->window()) {
                bar->EndSelection();
            }
        }
        return false;
    }

    void KeyPressed(const QKeyEvent& k) {
        if (!IsAltKey(k.key(), VirtualKeyOf(k.key(), 0))) altTap_ = false;
    }

    // Alt with a Cyrillic letter that is the accelerator of a top-level item of the active
    // bar while no item is selected: the menu's own key as the user reads it off the bar.
    // It goes to the menu ahead of every other taker (a chart tool's Alt+F, a window's
    // Alt+A are keyed by the Latin letter on the same key).
    bool CyrillicAccelerator(const QKeyEvent& k) const {
        const int modifiers = static_cast<int>(k.modifiers());
        if (k.type() != QEvent::KeyPress || !IsCyrillicLetter(k.key())) return false;
        if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier)) return false;
        const TMainMenuEx* bar = ActiveBar(QApplication::activeWindow());
        if (!bar || !bar->alt_ || bar->DroppedDown() || bar->selected_ >= 0) return false;
        const int vk = VirtualKeyOf(k.key(), modifiers);
        const auto& keys = bar->layout_.Accelerators;
        return vk != 0 && std::find(keys.begin(), keys.end(), vk) != keys.end();
    }

private:
    // The first bar on the front form, when it is enabled, visible and has a menu.
    static TMainMenuEx* ActiveBar(const QWidget* front) {
        if (!front) return nullptr;
        for (TMainMenuEx* bar : MenuBars().List()) {
            if (bar->window() != front) continue;
            return bar->isEnabled() && bar->isVisible() && bar->Menu() ? bar : nullptr;
        }
        return nullptr;
    }

    bool altTap_ = false;  // Alt is down and nothing else was pressed since
};

// Left and Right on the open drop-down (not on its submenus), and the mouse gliding onto
// another item of the bar.
class TDropDownFilter final : public QObject {
public:
    QPoint lastCursor;

    bool eventFilter(QObject* object, QEvent* event) override {
        TMainMenuEx* bar = MenuBars().DropDownOwner();
        if (!bar || !bar->popup_ || !bar->popup_->IsPopupWidget(object)) return false;
        if (event->type() == QEvent::KeyPress) {
            auto* root = qobject_cast<QMenu*>(bar->popup_->PopupWidget());
            if (!root || object != root) return false;
            const auto* k = static_cast<QKeyEvent*>(event);
            const int vk = VirtualKeyOf(k->key(), static_cast<int>(k->modifiers()));
            if (vk == VK_LEFT) {
                bar->StepFrom(bar->selected_, -1);
                return true;
            }
            // Right opens the highlighted item's submenu when it has one.
            const QAction* active = root->activeAction();
            if (vk == VK_RIGHT && !(active && active->menu())) {
                bar->StepFrom(bar->selected_, +1);
                return true;
            }
            return false;
        }
        if (event->type() == QEvent::MouseMove) {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (global == lastCursor) return false;
            lastCursor = global;
            const QPoint local = bar->mapFromGlobal(global);
            const int i = bar->layout_.HitTest({local.x(), local.y()}, bar->height());
            const TMenuItem* item = bar->TopItem(i);
            if (!item || i == bar->selected_ || !item->Enabled()) return false;
            // Close this one without losing the selection; the bar then opens the other.
            bar->keepOpen_ = true;
            bar->popup_->ClosePopup();
            QMetaObject::invokeMethod(
                bar, [bar, local, global] { bar->HandleMove(local, global); },
                Qt::QueuedConnection);
            return true;
        }
        return false;
    }
};

// ---- TMainMenuEx's key handling ----

bool TMainMenuEx::IdleKey(int qtKey, int qtModifiers) {
    const int vk = VirtualKeyOf(qtKey, qtModifiers);
    if (IsAltKey(qtKey, vk)) return false;
    if (!IsSystemKey(qtKey, qtModifiers)) {
        if (vk == VK_SHIFT || vk == VK_CONTROL) return false;
        return DispatchShortCut(qtKey, qtModifiers);
    }
    if (alt_ && vk != 0) {
        for (int i = 0; i < layout_.Count(); ++i) {
            if (layout_.Accelerators[static_cast<std::size_t>(i)] != vk) continue;
            if (!Usable(i)) return false;
            if (HasSubItems(i)) return StepFrom(i - 1, +1);
            ClickLater(TopItem(i));
            return true;
        }
    }
    return DispatchShortCut(qtKey, qtModifiers);
}

bool TMainMenuEx::AltTapped() {
    if (!alt_) return false;
    for (int i = 0; i < layout_.Count(); ++i)
        if (Usable(i)) return StepFrom(i - 1, +1);
    return false;
}

bool TMainMenuEx::KeyboardModeKey(int qtKey, int qtModifiers) {
    if (IsSystemKey(qtKey, qtModifiers)) return false;
    const int vk = VirtualKeyOf(qtKey, qtModifiers);
    if (vk == VK_LEFT) return StepFrom(selected_, -1);
    if (vk == VK_RIGHT) return StepFrom(selected_, +1);
    if (vk == VK_RETURN) ClickLater(TopItem(selected_));
    EndSelection();
    return true;
}

bool TMainMenuEx::DispatchShortCut(int qtKey, int qtModifiers) {
    const TShortCut shortCut = ShortCutOfKey(qtKey, qtModifiers);
    if (!shortCut) return false;
    for (const auto& [key, item] : shortCuts_) {
        if (key != shortCut) continue;
        // The owner brings the states of the item's menu up to date first, as it does when
        // the menu drops down: an item enabled by what happened since (a selection made)
        // takes its key at once.
        TMenuItem* top = item;
        while (top->Parent() != nullptr && top->Parent() != &menu_->Items()) top = top->Parent();
        if (OnDropDown && top->Parent() != nullptr) OnDropDown(*top);
        ClickLater(item);
        return true;
    }
    return false;
}

// ---- TMenuBars ----

void TMenuBars::Add(TMainMenuEx* bar) {
    bars_.push_back(bar);
    if (!keyFilter_ && qApp) {
        keyFilter_ = new TMenuBarKeyFilter;
        qApp->installEventFilter(keyFilter_);
        // The Cyrillic accelerators through the head of the program's message tap, which
        // sees the keys before the chart bars and the windows' own key maps do.
        TMenuBarKeyFilter* filter = keyFilter_;
        accelerators_ = new TAppMsgListener(
            &AppMsgTapping(),
            [filter](const TAppMsg& msg, bool& handled, bool& stop) {
                if (msg.Event == nullptr || msg.Receiver == nullptr) return;
                if (msg.Event->type() != QEvent::KeyPress) return;
                const auto& k = *static_cast<const QKeyEvent*>(msg.Event);
                // A key that a later listener or a window takes still ends an Alt tap: its
                // Alt must not open the first menu when it is let go.
                filter->KeyPressed(k);
                if (!filter->CyrillicAccelerator(k)) return;
                if (filter->eventFilter(msg.Receiver, msg.Event)) handled = stop = true;
            },
            true);
        // The tap sees every key before this filter, as it does before any other.
        KeepApplicationMessagesFirst();
    }
}

void TMenuBars::Remove(TMainMenuEx* bar) {
    std::erase(bars_, bar);
    if (dropDownOwner_ == bar) EndDropDown(bar);
    if (bars_.empty() && keyFilter_) {
        delete accelerators_;  // leaves the tap
        accelerators_ = nullptr;
        delete keyFilter_;  // leaves the application's filters
        keyFilter_ = nullptr;
    }
}

void TMenuBars::BeginDropDown(TMainMenuEx* bar) {
    dropDownOwner_ = bar;
    if (!dropDownFilter_) dropDownFilter_ = new TDropDownFilter;
    dropDownFilter_->lastCursor = QCursor::pos();
    qApp->installEventFilter(dropDownFilter_);
}

void TMenuBars::EndDropDown(TMainMenuEx* bar) {
    if (dropDownOwner_ != bar) return;
    dropDownOwner_ = nullptr;
    if (dropDownFilter_) qApp->removeEventFilter(dropDownFilter_);
}

TMenuBars& MenuBars() {
    static TMenuBars bars;
    return bars;
}

}  // namespace vx
