// The scroll control bar under a chart: a row of zoom buttons, the scroll bar and the frame
// navigator over its view model. The widget only wires children to the model, the frame
// navigator and the zoom menu; the arithmetic lives in those.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "charts/tools/BarChartMouse.h"
#include "charts/tools/BarControls.h"
#include "charts/tools/BarFrames.h"
#include "charts/tools/BarKeys.h"
#include "charts/tools/BarLayout.h"
#include "charts/tools/BarMenuCommands.h"
#include "charts/tools/BarMenuHost.h"
#include "charts/tools/BarZoomMenu.h"
#include "charts/tools/ScrollBarBinding.h"
#include "charts/tools/ScrollBarModel.h"
#include "toolkit/AppMsgTapping.h"
#include "toolkit/Timers.h"

namespace vx {

inline constexpr int kBarDefaultWidth = 434;
inline constexpr int kBarDefaultHeight = 18;
inline constexpr int kFrameNumberMaxLength = 5;
inline constexpr int kFrameDelayMaxLength = 4;

class TChartScrollControlBar;
// Every bar, the one that last took the focus first.
std::vector<TChartScrollControlBar*>& BarList();

// The bar's chart mouse, hints and overlay (TBarChartMouse) are the bar's own members.
class TChartScrollControlBar : public QWidget, public TBarChartMouse {
    Q_OBJECT
public:
    // timers: the play and repeat timers (nullptr: the GUI thread's).
    explicit TChartScrollControlBar(QWidget* parent = nullptr, TTimerService* timers = nullptr);
    ~TChartScrollControlBar() override;

    TScrollBarModel& Model() { return model_; }
    TScrollBarBinding& Binding() { return *binding_; }
    TBarFrameNavigator& Frames() { return *frames_; }
    TBarZoomMenu& ZoomMenu() { return *zoomMenu_; }
    TPanelControlCSCB& FramePanel() { return framePanel_; }
    // The bar's listener on the program's message tap (its keys come later).
    TAppMsgListener& Listener() { return *listener_; }

    // ---- Children ----
    QWidget* Child(TBarChild child) const { return children_[static_cast<std::size_t>(child)]; }
    TSpeedButtonCSCB* Button(TBarChild child) const;
    TScrollBarProCSCB* ScrollBar() const { return scrollBar_; }
    TPanelCSCB* Panel() const { return panel_; }
    TEditCSCB* FrameNumberEdit() const { return numberEdit_; }
    TEditCSCB* FrameDelayEdit() const { return delayEdit_; }

    // ---- Row ----
    void LayoutControls();
    int GetHeight() const { return height(); }
    // The bounds change at once, shown or not; the children follow.
    void SetHeight(int value);
    void SetWidth(int value);
    TVisibleControlComponents VisibleControls() const { return model_.VisibleControls; }
    void SetVisibleControls(TVisibleControlComponents value);
    TEnabledControlComponents EnabledControls() const { return model_.EnabledControls; }
    // Children switched on again are brought up to date first.
    void SetEnabledControls(TEnabledControlComponents value);
    void BuildControlHints();
    void UpdateScrollBar() { model_.UpdateScrollBar(); }

    // ---- Frames ----
    int FrameCurrent() const { return frames_->FrameCurrent(); }
    int FrameCount() const { return frames_->FrameCount(); }
    void SetFrameCurrent(int n) { frames_->SetFrameCurrent(n); }
    void SetFrameCount(int n) { frames_->SetFrameCount(n); }
    void SetFrames(int current, int count) { frames_->SetFrames(current, count); }
    bool Playing() const { return frames_->Playing(); }
    void SetPlaying(bool value) { frames_->SetPlaying(value); }
    int FrameDelay() const { return model_.FrameDelay; }
    void SetFrameDelay(int ms) { model_.FrameDelay = ms; }

    // ---- Chart popup menu, grid menu and keys ----
    cscb::TBarMenuCommands& PopupCommands() { return *commands_; }
    TBarMenuHostLink& MenuHost() { return *menuHost_; }
    TBarKeys& Keys() { return *keys_; }
    // Prepares the program's chart popup menu for this bar and opens it at the screen point.
    void PopupBarMenu(int x, int y);
    void ExecCommand(int command) { commands_->ExecCommand(command); }
    // range 0 the selection, 1 the screen; kind 0 bitmap, 1 metafile, 2 text.
    void CopyToClipboard(int range, int kind) { commands_->CopyToClipboard(range, kind); }
    // Prepares the program's grid menu for this bar and opens it at the screen point.
    void PopupGridMenu(int x, int y);
    // The grid menu item of that root index, as prepared for this bar.
    void GridCommand(int index);

    std::function<void()> OnChangeFrame;
    // Right button released on the zoom button with no key held (the grid menu).
    std::function<void(TPoint screen)> OnZoomButtonRightUp;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void CreateChildren();
    void WireChildren();
    void ApplyEnabledToChildren();
    void SyncZoomControls();
    void SyncScrollBar();
    void FrameButtonClick(TFrameButton button);
    void ShowField(TEditCSCB* field, int value);
    void HideField(TEditCSCB* field);
    void TakeFocus();
    void FitChildren();

    TScrollBarModel model_;
    std::unique_ptr<TScrollBarBinding> binding_;
    TTimerService& timers_;
    std::unique_ptr<TBarFrameNavigator> frames_;
    std::unique_ptr<TBarZoomMenu> zoomMenu_;
    std::array<QWidget*, bcCount> children_{};
    TScrollBarProCSCB* scrollBar_ = nullptr;
    TPanelCSCB* panel_ = nullptr;
    TEditCSCB* numberEdit_ = nullptr;
    TEditCSCB* delayEdit_ = nullptr;
    TPanelControlCSCB framePanel_;
    std::unique_ptr<TAppMsgListener> listener_;
    TEnabledControlComponents savedEnabled_;
    std::unique_ptr<TBarMenuHostLink> menuHost_;
    std::unique_ptr<cscb::TBarMenuCommands> commands_;
    std::unique_ptr<TBarKeys> keys_;
    bool syncingScroll_ = false;
};

}  // namespace vx
