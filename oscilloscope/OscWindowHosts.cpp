// What the window's parts reach of it: each part sees a narrow interface of its own, and
// the window answers it here from its widgets, its unit and its registration.
#include <QToolButton>

#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFilesWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscCarButton.h"
#include "oscilloscope/panel/OscPanelWindow.h"
#include "oscilloscope/ruler/OscRulerHost.h"
#include "oscilloscope/settings/OscSettingsWindow.h"

namespace vx {

// The ruler's access to the window. It stores no widget pointers of its own: members are looked up
// on each call, so they need to exist when a method is called and not when the adapter is made.
class TfmOsc::TRulerHost final : public TOscRulerHost {
public:
    explicit TRulerHost(TfmOsc& w) : w_(w) {}
    QWidget& Owner() override { return w_; }
    // The chart is handed out as a reference, so it must have been created before the ruler asks
    // for it; Bar needs the scroll bar in the same way.
    TChart& Chart() override { return *w_.chMain; }
    TScrollBarModel& Bar() override { return w_.cscbMain->Model(); }
    // A pointer, unlike the chart: callers elsewhere in the window check its result for null
    // before use.
    TAxisControlToolEx* ChannelAxis(int index) override { return w_.ChannelAxis(index); }
    TFastLineSeries* ChannelSeries(int index) override { return w_.ChannelSeries(index); }
    TOscState& State() override { return w_.State(); }
    // Read-only for the ruler, whereas the panel and the files part below get the same controls
    // for writing.
    const TOscControls& Controls() override { return w_.Controls; }
    const TOscOptions& Options() override { return w_.unit_.Options; }
    void UnpackToSeries(bool redraw) override { w_.UnpackToSeries(redraw); }
    void Broadcast(std::uint8_t code) override { w_.Broadcast(code); }
    void ShowErrorBox(const std::string& caption, const std::string& text) override {
        w_.ShowErrorBox(caption, text);
    }

private:
    TfmOsc& w_;
};

// The caller owns the adapter, which refers back to this window and therefore must not be used
// after the window is gone.
std::unique_ptr<TOscRulerHost> TfmOsc::MakeRulerHost() {
    return std::make_unique<TRulerHost>(*this);
}

// The control panel's access to the window. Changes go in two steps: the panel writes into
// Controls or State, then calls ChangeControlPrm so that the window acts on them.
class TfmOsc::TPanelWindow final : public TOscPanelWindow {
public:
    explicit TPanelWindow(TfmOsc& w) : w_(w) {}
    QWidget& Owner() override { return w_; }
    bool Visible() const override { return w_.isVisible(); }
    TChart& Chart() override { return *w_.chMain; }
    TChartScrollControlBar& Bar() override { return *w_.cscbMain; }
    TAxisControlToolEx* ChannelAxis(int index) override { return w_.ChannelAxis(index); }
    TFastLineSeries* ChannelSeries(int index) override { return w_.ChannelSeries(index); }
    // Hands out the window's own array by const reference: the slots cannot be replaced through
    // it, but the tools they point to can be changed.
    const std::array<TAxisControlToolEx*, kOscChannels>& AxisTools() override { return w_.actxCh; }
    QToolButton& TriggerButton() override { return *w_.btTrigger; }
    TOscState& State() override { return w_.State(); }
    TOscControls& Controls() override { return w_.Controls; }
    void ChangeControlPrm() override { w_.ChangeControlPrm(); }
    void AutoTuneLfc() override { w_.AutoTuneLfc(); }

private:
    TfmOsc& w_;
};

std::unique_ptr<TOscPanelWindow> TfmOsc::MakePanelWindow() {
    return std::make_unique<TPanelWindow>(*this);
}

// The file part's access to the window, the widest of the four: opening a signal touches the
// controls, the chart, the run display and the tabs. The tab and registration members are reached
// at call time, so this adapter can be made before they are.
class TfmOsc::TFilesWindow final : public TOscFilesWindow {
public:
    explicit TFilesWindow(TfmOsc& w) : w_(w) {}
    QWidget& Owner() override { return w_; }
    TOscState& State() override { return w_.State(); }
    TOscControls& Controls() override { return w_.Controls; }
    const TOscOptions& Options() override { return w_.unit_.Options; }
    TChart& Chart() override { return *w_.chMain; }
    TChartScrollControlBar& Bar() override { return *w_.cscbMain; }
    TAxisControlToolEx* ChannelAxis(int index) override { return w_.ChannelAxis(index); }
    // The knob's enable maximum is set to 0 first and the rate after it, the same pair in the same
    // order as ApplySettings uses for the stored rate. Unlike there, the knob's change handler
    // stays connected.
    void ShowFileRate(double rate) override {
        w_.knFrec->SetSeriesEnableMax(0);
        w_.knFrec->SetSeriesValue(rate);
    }
    void ChangeMetMode(TSignalMode mode) override { w_.ChangeMetMode(mode); }
    void ChangeControlPrm() override { w_.ChangeControlPrm(); }
    void ControlsToWidgets() override { w_.ControlsToWidgets(); }
    void UpdateChannelOnOff(bool broadcast) override { w_.tabs_->UpdateChannelOnOff(broadcast); }
    void UnpackToSeries(bool redraw) override { w_.UnpackToSeries(redraw); }
    void ChangeFrame() override { w_.cscbMainChangeFrame(); }
    void ClearData(bool setCaption) override { w_.control_->ClearData(setCaption); }
    void ShowRunTime() override { w_.control_->ShowRunTime(); }
    void UpdateChannelHints() override {
        // The hook is optional, and calling an empty std::function throws, so it is tested first.
        if (w_.control_->View.UpdateChannelHints) w_.control_->View.UpdateChannelHints();
    }
    void Broadcast(std::uint8_t code) override { w_.Broadcast(code); }

private:
    TfmOsc& w_;
};

std::unique_ptr<TOscFilesWindow> TfmOsc::MakeFilesWindow() {
    return std::make_unique<TFilesWindow>(*this);
}

// The settings part's access to the window. Both ini pointers may be null, in which case
// LoadSettings and SaveSettings fall back to the main configuration.
class TfmOsc::TSettingsWindow final : public TOscSettingsWindow {
public:
    explicit TSettingsWindow(TfmOsc& w) : w_(w) {}
    QWidget& Owner() override { return w_; }
    void LoadSettings(const IniFile* ini, TOscSettingsParts parts) override {
        w_.LoadSettings(ini, parts);
    }
    void SaveSettings(IniFile* ini) override { w_.SaveSettings(ini); }
    // The car button and its arrow are switched together, so that neither stays usable alone;
    // either may be null, but the object that owns them must exist.
    void SetCarEnabled(bool enabled) override {
        for (QToolButton* b : {w_.car_->Button(), w_.car_->Arrow()})
            if (b != nullptr) b->setEnabled(enabled);
    }
    const TOscOptions& Options() override { return w_.unit_.Options; }
    // Passed to the unit and not to a widget, as the unit keeps its own record of the window's
    // state.
    void Shown() override { w_.unit_.Shown(); }

private:
    TfmOsc& w_;
};

std::unique_ptr<TOscSettingsWindow> TfmOsc::MakeSettingsWindow() {
    return std::make_unique<TSettingsWindow>(*this);
}

}  // namespace vx
