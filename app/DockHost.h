// The docking site of the main window: the eight panels, in the docking manager's order,
// on the toolkit's dock manager; which of them is active; the close rules; and the layout
// file "Desktop.cfg" in the manager's versioned format.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <string>

#include "app/MainStartup.h"

class QDockWidget;
class QMainWindow;
class QTimer;
class QWidget;

namespace vx {

class TDockManager;

class TDockHost final : public QObject {
    Q_OBJECT
public:
    // Creates the panels on the window: the oscilloscope shown, the others tabbed beside
    // it and hidden.
    explicit TDockHost(QMainWindow& window);

    QDockWidget* Panel(int index) const { return panels_[static_cast<std::size_t>(index)]; }
    TDockManager& Manager() const { return *manager_; }
    // The widget a panel shows (nullptr when empty); Dock replaces it. An analysis page
    // sits in a scroll area of its panel.
    QWidget* Window(int index) const;
    void Dock(int index, QWidget* window);

    // -1: none.
    int ActivePanel() const { return active_; }
    void SetActivePanel(int index);
    bool PanelVisible(int index) const;
    void SetPanelVisible(int index, bool visible);
    // The docking is disabled (panels neither move nor float nor close) while locked.
    void SetLocked(bool locked);
    bool Locked() const { return locked_; }

    // The layout as the text of the layout file, and back; false (and whatever was valid
    // applied) when the text is not a whole layout.
    std::string SaveLayout() const;
    bool LoadLayout(const std::string& text);
    // Floating panels raised above the main window (at each of its activations).
    void RaiseFloatingPanels();

    // A panel was shown or hidden (by the user or a layout).
    std::function<void(int index, bool visible)> OnVisibilityChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FocusChanged(QWidget* now);
    // The dock keeps at least its page's minimum width.
    void FitPanelToPage(int index);
    // The main window is kept at least as wide as its shown panels need, and never wider
    // than the screen: panels side by side share its width.
    void FitWindowToPanels();
    // The widest the window may be on its screen (without its frame).
    int ScreenRoom() const;
    // The window with its frame moved, and cut where it is larger, within the screen (as
    // the window system frames it at the start); false when it stood there already.
    bool KeepWindowOnScreen();

    // What the window's frame and the docking site's borders take of the screen's width.
    static constexpr int kScreenMargin = 32;
    // The least width a docked panel keeps when it shares the screen with others beside it.
    static constexpr int kSharedMinWidth = 200;

    QMainWindow& window_;
    TDockManager* manager_ = nullptr;
    std::array<QDockWidget*, kDockPanelCount> panels_{};
    int active_ = -1;
    bool locked_ = false;
    int baseMinWidth_ = 0;
    // The frame checked once the window system's moves and resizes have settled.
    void CheckPlace();

    // The start's placing: for its first seconds after the window is first shown, every
    // move, resize or activation has the frame checked once they settle; at most this many
    // corrections, so a window system that insists on its own place is not fought.
    static constexpr int kPlaceChecks = 8;
    static constexpr int kPlaceSettleMs = 3000;
    static constexpr int kPlaceDelayMs = 50;
    int placeChecks_ = 0;
    QElapsedTimer shown_;
    QTimer* placeTimer_ = nullptr;
    // The width each panel's page asks for.
    std::array<int, kDockPanelCount> pageWidth_{};
};

}  // namespace vx
