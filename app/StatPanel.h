// The result-panel layout manager on widgets: the window creates the panels, title bars,
// buttons and splitters and hands them over; the manager sets their look, wires their
// events and moves them as its layout (TStatPanelLayout) says. It owns no control.
#pragma once

#include <QIcon>
#include <QObject>
#include <functional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/StatPanelLayout.h"
#include "toolkit/Timers.h"

class QAbstractButton;
class QLabel;
class QWidget;

namespace vx {

class IniFile;

class TStatPanel final : public QObject, private IStatPanelView {
public:
    struct TControls {
        QWidget* Panel = nullptr;
        QWidget* CaptionPanel = nullptr;
        QWidget* Icon = nullptr;  // may be null
        QLabel* CaptionLabel = nullptr;
        QAbstractButton* CloseButton = nullptr;
        QAbstractButton* MaximizeButton = nullptr;
        QWidget* Splitter = nullptr;  // null only under a panel that never stands above another
    };

    explicit TStatPanel(QWidget* owner, TTimerService& timers = DefaultTimers());
    ~TStatPanel() override;

    // The controls come grouped per panel, 7 + extraCount each: panel, title bar, icon,
    // title label, close button, maximize button, height splitter, then the extra
    // objects the window keeps with the panel. A short last group is ignored.
    void SetPanels(int extraCount, std::span<QObject* const> controls);
    void SetSplitters(std::span<QWidget* const> splitters);
    void Setup();
    void UpdateHints();

    void LoadFromIni(const IniFile& ini, std::string_view section, std::string_view prefix);
    void SaveToIni(IniFile& ini, std::string_view section, std::string_view prefix,
                   bool normalize) const;
    void ResetSizes() { layout_.ResetSizes(); }
    // From the container's resize.
    void CheckSize() { layout_.CheckSize(); }
    void SetLayout(int columns, int visible) { layout_.SetLayout(columns, visible); }
    // Keeps the owner, a single column of panels, at least `least` wide and wide enough for
    // every title to show whole between its icon and its buttons; after Setup (the titles'
    // font) and again whenever a title changes.
    void FitTitles(int least);

    const std::vector<TControls>& Panels() const { return controls_; }
    const std::vector<std::vector<QObject*>>& Objects() const { return objects_; }
    TStatPanelLayout& Layout() { return layout_; }
    const TStatPanelLayout& Layout() const { return layout_; }

    // The pictures of the buttons by their index in the main image list (imlsMain unless
    // set).
    std::function<QIcon(int)> Images;
    std::function<void(TStatPanel& sender, int index)> OnPanelResize;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TRole { Caption, Splitter, ColumnSplitter };

    int ContainerWidth() const override;
    int ContainerHeight() const override;
    void ApplyBounds() override;
    void UpdateButtons(int index) override;
    void PanelResized(int index) override;
    QIcon Picture(int index) const;

    QWidget* owner_;
    TStatPanelLayout layout_;
    std::vector<TControls> controls_;
    std::vector<std::vector<QObject*>> objects_;
    std::vector<QWidget*> columnSplitters_;
    std::unordered_map<QObject*, std::pair<TRole, int>> roles_;
};

}  // namespace vx
