// The channel tabs of the oscilloscope window: the page control pcCh with a page per
// channel (sensor item, range knob, caption edit, on/off and inversion buttons), the
// synchronisation page's buttons, the differential buttons of channels 6 and 8, the trigger
// menu on btTrigger and its wheel, the owner-painted tabs and the cursor readout. The
// window's Controls stay the one model: every handler writes it, ControlsToWidgets reads it
// back. The rules themselves are the plain functions of ChannelSetup.h.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/panel/ChannelSetup.h"
#include "oscilloscope/registration/ControlPrm.h"
#include "oscilloscope/signal/OscOptions.h"

class QLineEdit;
class QMenu;
class QAction;

namespace vx {

class TOscPanelWindow;
class TKnob;
class TSensorBox;
class TSensorItem;

// A tool button that can refuse to go up (the last analogue channel on).
class TChannelButton final : public QToolButton {
public:
    using QToolButton::QToolButton;
    bool AllowAllUp = true;

protected:
    void nextCheckState() override;
};

// The tab row: painted by its owner; double clicks and right-button releases on a tab are
// reported with the tab's index.
class TChannelTabBar final : public QTabBar {
public:
    using QTabBar::QTabBar;
    std::function<void(QPainter& p, int index, const QRect& r)> PaintTab;
    std::function<void(int index)> OnDblClick;
    std::function<void(int index, QPoint global)> OnRightUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QSize tabSizeHint(int index) const override;
};

class TChannelPageControl final : public QTabWidget {
public:
    explicit TChannelPageControl(QWidget* parent = nullptr);
    TChannelTabBar* Bar() const { return bar_; }
    // The card's top edge in the active tab's colour.
    TColor CardColor = clBtnFace;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TChannelTabBar* bar_;
};

// What the tabs need of the program beyond the window's panel interface.
struct TChannelTabsHooks {
    std::function<void(std::uint8_t code)> Broadcast;
    std::function<bool()> SettingsLoaded;
    std::function<const TOscOptions&()> Options;
    // The reference tab counts as shown while the reference picture box is visible.
    std::function<bool()> RefPictureVisible;
    // The toolbar and current-channel indicator of the active channel (built elsewhere).
    std::function<void()> UpdateChannelToolbar;
    std::function<void()> DrawCurrentChannelIndicator;
    // The trigger marker takes the colour of its channel's axis.
    std::function<void(TColor color)> TriggerMarkerColor;
};

class TChannelTabs final : public QObject {
public:
    // Builds the widgets under the window (after its axis tools) and wires them.
    TChannelTabs(TOscPanelWindow& window, TChannelTabsHooks hooks);
    ~TChannelTabs() override;

    TChannelPageControl* pcCh = nullptr;
    // The hooks given at construction; the window fills the rest once its parts exist.
    TChannelTabsHooks& Hooks() { return hooks_; }
    // Sensor items of channels 0..7 and of the reference (index 8).
    std::array<TSensorItem*, kAnalogChannels + 1> siSensor{};
    // Per channel 0..9 (8 synchronisation, 9 reference); null where a page has none.
    std::array<TKnob*, kOscChannels> knRange{};
    std::array<QLineEdit*, kOscChannels> edCaption{};
    std::array<TChannelButton*, kOscChannels> btOnOff{};
    std::array<QToolButton*, kOscChannels> btInverse{};  // 0..7 and 9
    QToolButton *btThCh9 = nullptr, *btThPdP = nullptr, *btThPdN = nullptr, *btThAutoLfc = nullptr;
    QToolButton *btDifCh5 = nullptr, *btDifCh7 = nullptr;
    QMenu* pmTrigger = nullptr;
    std::array<QAction*, kAllChannels> miTrigger{};  // miTriggerCh0..7, miTriggerTh0
    QAction* miTriggerOff = nullptr;

    // Links the sensor items to the catalogue.
    void SetSensorBox(TSensorBox* box);

    // ---- Operations ----
    // k: 0..7, 8 the reference.
    void SetSensorChData(int k);
    void ResetSensorChData(int k);
    void SetupChannelFromSensor(int k);
    void ChangeRangeCh(int channel, double x);
    void ChangeCaptionChannel(int channel, const std::string& text);
    void OnOffChannel(int channel);
    void InverseChannel(int channel);
    void UpdateChannelOnOff(bool broadcast);
    void UpdateChannelHints();
    void SetChannelButtonsMouse(bool react);
    void DifChClick(int channel, bool amplifier);
    void ChangeTriggerCh(int tag);
    // The wheel over btTrigger; true when handled.
    bool TriggerWheel(int delta);
    void pcChChange();
    void pcChDblClick(int tab);
    void pcChMouseUp(int tab, QPoint global);
    void BringAxisToTop(TAxisControlToolEx* tool);
    void ChangeAxisProp(TAxisControlToolEx* tool, TActxProperty prop);
    void PressAxisShortCut(TAxisControlToolEx* tool, bool& disabled);
    std::string CursorPosText(int x, int y) const;
    // The channel widgets from Controls (no broadcast, no restart).
    void ControlsToWidgets();
    // The states the header build decides: trigger menu, trigger button's drop-down and
    // the synchronisation tab's caption.
    void ApplyControlPrm(const TControlPrmResult& r);
    int ActiveChannel() const;
    // A tab chosen by the program (settings, a data file): the page, the tabs' look, the
    // channel toolbar and the indicator follow; the focus stays where it is. A tab out of
    // range changes nothing.
    void SelectTab(int tab);
    void RepaintTabs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The set-up of channel 0..9 (the synchronisation channel as with no sensor).
    void SetupChannel(int channel);
    void BuildPage(int channel);
    void BuildSyncButtons(QWidget* page);
    void Wire();
    void PaintTab(QPainter& p, int index, const QRect& r);
    bool TabShown(int channel) const;
    void Broadcast(std::uint8_t code);
    bool Loading() const;
    void SetDown(QAbstractButton* b, bool down);
    std::vector<double> KnobEntries(int channel) const;

    TOscPanelWindow& w_;
    TChannelTabsHooks hooks_;
    bool syncing_ = false;  // widgets follow Controls: handlers stay quiet
    // What the hooks were set on, while it lives.
    QPointer<QWidget> chart_;
    QPointer<TChartScrollControlBar> scrollBar_;
};

}  // namespace vx
