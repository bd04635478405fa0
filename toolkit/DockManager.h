// A docking site of our own on QMainWindow/QDockWidget: panels with a caption bar of our
// own (close, maximise, restore), a drag that starts only with Control and the left
// button, tabs on top, floating panels above the main window, one panel maximised at a
// time, a close query per panel, a global enable, begin/end update, and the layout as a
// versioned text of which a damaged copy applies what is valid.
#pragma once

#include <QObject>
#include <QRect>
#include <QSet>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QDockWidget;
class QMainWindow;
class QTabBar;
class QWidget;

namespace vx {

class TDockStyle;
class TDockSiteStyle;
class TMenuItem;

// r moved, and cut where it is larger, to lie within area; never below minimum.
QRect FitRectInto(const QRect& r, const QRect& area, const QSize& minimum);

class TDockManager final : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 632, kMinHeight = 320;
    // 3: the window state and panel geometries framed with their length and checksum; a
    // layout of an earlier version keeps the default arrangement.
    static constexpr int kLayoutVersion = 3;

    explicit TDockManager(QMainWindow& window);
    ~TDockManager() override;

    // Adds a panel; the first becomes the base the others tab with.
    QDockWidget* AddPanel(const QString& name, const QString& caption);
    int Count() const { return static_cast<int>(panels_.size()); }
    QDockWidget* Panel(int index) const;
    int IndexOf(const QWidget* w) const;

    // The style gives the caption height, the button glyphs and the painting; not owned
    // (its owner sets nullptr before freeing it).
    void SetStyle(const TDockStyle* style);
    // Re-reads the caption height of every panel (after the style's flags changed).
    void Realign();

    // Disabled: no panel moves, floats or closes by the user.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updates_ > 0; }

    void ShowPanel(int index, bool visible);
    bool PanelVisible(int index) const;
    // Shown, and not behind another panel's tab.
    bool PanelInFront(int index) const;
    // Requests a close through the close query; true when the panel was closed.
    bool ClosePanel(int index);
    void Maximize(int index);
    void Restore();
    int Maximized() const { return maximized_; }
    // A panel floated comes up whole on the screen and in front; unfloated it docks back
    // where it stood.
    void Float(int index, bool floating);
    // A window moved, and cut where it is larger, to lie within the screen's free area.
    void KeepOnScreen(QWidget& window);

    std::string SaveLayout(int active) const;
    // Applies what is valid; false when anything was not. active: the stored active panel
    // (-1 when none or invalid).
    bool LoadLayout(const std::string& text, int& active);
    bool Loading() const { return loading_; }
    bool Destroying() const { return destroying_; }
    // The owner is going: panels that close or hide from now on (floating ones close with
    // the window) reach no hook, and every close is allowed.
    void Shutdown() { destroying_ = true; }

    // Per panel: may it close now? (nullptr: yes).
    std::function<bool(int index)> CloseQuery;
    // The caption menu of a panel is about to open (items named by their command in hex,
    // the arrangement sub-items by their tag 0..4): the owner hides and re-captions them.
    std::function<void(int index, TMenuItem& root)> OnCaptionPopup;
    // Hints of the caption buttons.
    void SetButtonHints(const QString& close, const QString& maximize, const QString& restore);
    // Runs a caption-menu command on a panel (arrangement: 0 centre, 1 left, 2 top,
    // 3 right, 4 bottom).
    void RunCommand(int index, int command, int tag = -1);
    // The caption menu of a panel, as it would open (the owner's hook applied).
    void BuildCaptionMenu(int index, TMenuItem& root);

    // A tab container: the tab bar a panel's tab stands in (nullptr when none) and its
    // panels in tab order.
    QTabBar* TabBarOf(int index) const;
    std::vector<int> TabPanels(const QTabBar& bar) const;
    // The menu of a tab container, for the panel whose tab was clicked: close (0xF121),
    // float, the tabs (item 2: one item per tab, named "tab<panel>", the current checked;
    // a click brings it to the front), maximise and restore. False when the panel stands
    // in no tab container.
    bool BuildTabMenu(int index, TMenuItem& root);
    std::function<void(int index, TMenuItem& root)> OnTabPopup;

    // A panel became visible or hidden.
    std::function<void(int index, bool visible)> OnShowHide;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFeatures(int index);
    void UpdateCaption(int index);
    // The caption of the panel holding the focus paints as the active one.
    void UpdateCaptionStates();
    void PaintTabBar(QTabBar& bar) const;
    // The docked panel shown whose tab group stands for the site's centre, other than
    // except (-1: none).
    int CentralPanel(int except) const;

    QMainWindow& window_;
    std::vector<QDockWidget*> panels_;
    const TDockStyle* style_ = nullptr;
    TDockSiteStyle* siteStyle_ = nullptr;
    QSet<QTabBar*> tabBars_;
    bool enabled_ = true;
    int updates_ = 0;
    int maximized_ = -1;
    std::vector<bool> beforeMaximize_;
    bool loading_ = false;
    bool destroying_ = false;
};

}  // namespace vx
