#include "app/DockHost.h"

#include <algorithm>

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>

#include "app/DockedWindows.h"
#include "toolkit/DockManager.h"
#include "toolkit/Menus.h"

namespace vx {

TDockHost::TDockHost(QMainWindow& window)
    : QObject(&window), window_(window), baseMinWidth_(window.minimumWidth()) {
    pageWidth_.fill(TDockManager::kMinWidth);
    manager_ = new TDockManager(window_);
    manager_->CloseQuery = [this](int index) {
        return PanelCloseAllowed(index, manager_->Loading(), manager_->Destroying());
    };
    manager_->OnCaptionPopup = [this](int index, TMenuItem& root) {
        ApplyDockCommandTexts(root, manager_->Panel(index)->isFloating());
        PrepareCaptionMenu(root, index, false);
    };
    manager_->OnTabPopup = [](int index, TMenuItem& root) {
        ApplyDockCommandTexts(root);
        PrepareCaptionMenu(root, index, true);
    };
    for (int i = 0; i < kDockPanelCount; ++i) {
        QDockWidget* dock =
            manager_->AddPanel(kDockPanelNames[i], QString::fromUtf8(kDockPanelCaptions[i]));
        if (i > 0) dock->hide();
        connect(dock, &QDockWidget::visibilityChanged, this, [this, i](bool visible) {
            // A tab brought to the front becomes the active panel. A closed one is active no
            // more, whether its ×, a docking menu or the window system closed it: its
            // window's keys (F9 runs an analysis) would act out of sight.
            if (visible)
                active_ = i;
            else if (active_ == i && !PanelVisible(i))
                active_ = -1;
            FitWindowToPanels();
            if (OnVisibilityChanged) OnVisibilityChanged(i, PanelVisible(i));
        });
        // A panel docked elsewhere, floated or docked back changes what the window must hold.
        connect(dock, &QDockWidget::dockLocationChanged, this, [this] { FitWindowToPanels(); });
        connect(dock, &QDockWidget::topLevelChanged, this, [this] { FitWindowToPanels(); });
        panels_[static_cast<std::size_t>(i)] = dock;
    }
    manager_->SetButtonHints(QString::fromUtf8("Закрыть панель"),
                             QString::fromUtf8("Развернуть текущую панель"),
                             QString::fromUtf8("Восстановить прежние размеры текущей панели"));
    panels_[0]->raise();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { FocusChanged(now); });
    placeTimer_ = new QTimer(this);
    placeTimer_->setSingleShot(true);
    connect(placeTimer_, &QTimer::timeout, this, [this] { CheckPlace(); });
    window_.installEventFilter(this);
}

namespace {

// The scroll area an analysis page sits in (nullptr for the oscilloscope's panels).
QScrollArea* PageScroll(const QDockWidget* dock) {
    return qobject_cast<QScrollArea*>(dock->widget());
}

bool ScrollsItsPage(int index) {
    return index != dpOsc && index != dpGen;
}

}  // namespace

QWidget* TDockHost::Window(int index) const {
    if (index < 0 || index >= kDockPanelCount) return nullptr;
    const QDockWidget* dock = Panel(index);
    if (const QScrollArea* scroll = PageScroll(dock)) return scroll->widget();
    return dock->widget();
}

void TDockHost::Dock(int index, QWidget* window) {
    if (index < 0 || index >= kDockPanelCount) return;
    QDockWidget* dock = Panel(index);
    if (QWidget* old = Window(index); old != nullptr && old != window) {
        if (QScrollArea* scroll = PageScroll(dock)) scroll->takeWidget();
        old->deleteLater();
    }
    if (ScrollsItsPage(index) && window != nullptr) {
        // An analysis page on a screen too small for it scrolls instead of being cut.
        QScrollArea* scroll = PageScroll(dock);
        if (scroll == nullptr) {
            scroll = new QScrollArea(dock);
            scroll->setObjectName(QString::fromUtf8(kDockPanelNames[index]) + "Scroll");
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            // The page's own controls take the focus and the keys, never the frame.
            scroll->setFocusPolicy(Qt::NoFocus);
            dock->setWidget(scroll);
        }
        if (scroll->widget() != window) scroll->setWidget(window);
    } else {
        dock->setWidget(window);
    }
    // A page whose controls change (an analysis fills its grid) asks for more room later.
    if (window != nullptr) window->installEventFilter(this);
    FitPanelToPage(index);
}

void TDockHost::FitPanelToPage(int index) {
    // A page is never squeezed below what it needs to show all of its controls: the dock,
    // and with it the main window, keeps at least the page's own minimum width, as far as
    // the screen has room; beyond that the page scrolls.
    QDockWidget* dock = Panel(index);
    const QWidget* page = Window(index);
    int need = page != nullptr ? page->minimumSizeHint().width() : 0;
    if (const QScreen* screen = window_.screen(); screen != nullptr && PageScroll(dock))
        need = std::min(need, screen->availableGeometry().width() - kScreenMargin);
    pageWidth_[static_cast<std::size_t>(index)] = std::max(TDockManager::kMinWidth, need);
    FitWindowToPanels();
}

bool TDockHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        const QEvent::Type type = event->type();
        // As the window system frames and places the window at the start, the frame (its
        // title bar above all) is brought within the screen. The window system may report
        // a place before its last one, or answer a move late: the frame is checked after
        // each burst of moves of the start's first seconds, not at the first that fits.
        if (type == QEvent::Show && !shown_.isValid()) shown_.start();
        if (placeChecks_ < kPlaceChecks && shown_.isValid() && shown_.elapsed() < kPlaceSettleMs &&
            (type == QEvent::WindowActivate || type == QEvent::Move || type == QEvent::Resize))
            placeTimer_->start(kPlaceDelayMs);
        // Floating panels stay above the main window: a window system that put the main
        // window over them (as it maps it at the start, after the panels) has them raised
        // again.
        if (type == QEvent::WindowActivate) RaiseFloatingPanels();
        return false;
    }
    if (event->type() == QEvent::LayoutRequest) {
        for (int i = 0; i < kDockPanelCount; ++i) {
            if (Window(i) != watched) continue;
            // After the page's own layout has settled.
            QTimer::singleShot(0, this, [this, i] { FitPanelToPage(i); });
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

int TDockHost::ScreenRoom() const {
    const QScreen* screen = window_.screen();
    if (screen == nullptr || !window_.isWindow()) return QWIDGETSIZE_MAX;
    // The window system's frame is not the window's own width.
    const int frame = std::max(0, window_.frameGeometry().width() - window_.width());
    return screen->availableGeometry().width() - frame;
}

void TDockHost::FitWindowToPanels() {
    QLayout* layout = window_.layout();
    if (layout == nullptr) return;
    // Each docked panel asks for its page's width; panels standing side by side share what
    // the screen has, down to a floor, each page scrolling in what it gets.
    const int room = ScreenRoom();
    for (int i = 0; i < kDockPanelCount; ++i) {
        QDockWidget* dock = Panel(i);
        const int want = pageWidth_[static_cast<std::size_t>(i)];
        if (dock->minimumWidth() != want) dock->setMinimumWidth(want);
    }
    layout->invalidate();
    for (int pass = 0; pass < 4; ++pass) {
        const int need = layout->minimumSize().width();
        if (need <= room) break;
        for (QDockWidget* dock : panels_) {
            if (dock->isFloating() || dock->isHidden()) continue;
            const long long shared = static_cast<long long>(dock->minimumWidth()) * room / need;
            dock->setMinimumWidth(std::max(kSharedMinWidth, static_cast<int>(shared) - 1));
        }
        layout->invalidate();
    }
    // Raising the minimum widens a narrower window at once; a closed panel gives the
    // room back to the user. The window never grows past the screen.
    window_.setMinimumWidth(std::min(room, std::max(baseMinWidth_, layout->minimumSize().width())));
    if (room == QWIDGETSIZE_MAX || !window_.isVisible() || window_.isMaximized() ||
        window_.isFullScreen())
        return;
    const QRect area = window_.screen()->availableGeometry();
    // Cut to the screen: a window wider than it, or one held at the least width the panels
    // asked for while the frame's width was not yet known.
    const int border = window_.frameGeometry().width() - window_.width();
    if (window_.width() > room &&
        (window_.width() > area.width() || window_.width() <= window_.minimumWidth() + border))
        window_.resize(room, window_.height());
    // A window widened past the screen's edge moves back onto it.
    const QRect frame = window_.frameGeometry();
    if (frame.right() > area.right() && frame.width() <= area.width())
        window_.move(window_.x() - (frame.right() - area.right()), window_.y());
}

void TDockHost::CheckPlace() {
    // Until the window system has framed the window its frame is not known.
    if (placeChecks_ >= kPlaceChecks || !window_.isVisible() ||
        window_.frameGeometry() == window_.geometry())
        return;
    if (KeepWindowOnScreen()) ++placeChecks_;
}

bool TDockHost::KeepWindowOnScreen() {
    const QScreen* screen = window_.screen();
    if (screen == nullptr || !window_.isWindow() || !window_.isVisible() || window_.isMaximized() ||
        window_.isFullScreen())
        return false;
    // The frame, the window system's part included, within the screen's free area: cut
    // where it is larger, moved back where it reaches past an edge.
    const QRect frame = window_.frameGeometry();
    const QSize border = frame.size() - window_.size();
    const QRect fitted =
        FitRectInto(frame, screen->availableGeometry(), window_.minimumSize() + border);
    if (fitted == frame) return false;
    if (fitted.size() != frame.size()) window_.resize(fitted.size() - border);
    window_.move(fitted.topLeft());
    return true;
}

void TDockHost::SetActivePanel(int index) {
    if (index < 0 || index >= kDockPanelCount) {
        active_ = -1;
        return;
    }
    active_ = index;
    if (PanelVisible(index)) Panel(index)->raise();
}

bool TDockHost::PanelVisible(int index) const {
    // A panel behind another tab is shown in the layout though not on screen.
    return manager_->PanelVisible(index);
}

void TDockHost::SetPanelVisible(int index, bool visible) {
    manager_->ShowPanel(index, visible);
    if (visible) {
        active_ = index;
    } else if (active_ == index) {
        active_ = -1;
    }
}

void TDockHost::SetLocked(bool locked) {
    locked_ = locked;
    manager_->SetEnabled(!locked);
}

void TDockHost::FocusChanged(QWidget* now) {
    for (QWidget* w = now; w != nullptr; w = w->parentWidget()) {
        for (int i = 0; i < kDockPanelCount; ++i)
            if (w == panels_[static_cast<std::size_t>(i)]) {
                // The window's first focus goes along its focus chain, which runs through
                // panels behind another tab too: such a panel is not what the user has in
                // front, and saved as the active one it would come to the front at the next
                // start.
                if (manager_->PanelInFront(i)) active_ = i;
                return;
            }
    }
}

std::string TDockHost::SaveLayout() const {
    return manager_->SaveLayout(active_);
}

bool TDockHost::LoadLayout(const std::string& text) {
    int active = -1;
    const bool whole = manager_->LoadLayout(text, active);
    SetActivePanel(active);
    // A panel floated where a larger screen had room comes within this one.
    for (QDockWidget* dock : panels_)
        if (dock->isFloating()) manager_->KeepOnScreen(*dock);
    FitWindowToPanels();
    return whole;
}

void TDockHost::RaiseFloatingPanels() {
    for (QDockWidget* dock : panels_)
        if (dock->isFloating() && !dock->isHidden()) dock->raise();
}

}  // namespace vx
