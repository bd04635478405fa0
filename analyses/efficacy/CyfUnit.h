// The cylinder-efficacy window's unit: its options (section "Cyf"), the car that code 8
// leaves pending, the data-file settings block that code 2 drops, the offline-or-online
// mode of the Calc button, and the window's settings model, which the unit writes itself
// while no window exists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analyses/efficacy/CyfSettings.h"
#include "app/OptionsUnit.h"

namespace vx {

// What the unit asks of its window.
class TCyfWindowPort {
public:
    virtual ~TCyfWindowPort() = default;
    // The model into the controls (after a settings load) and back (before a save).
    virtual void ShowSettings() = 0;
    virtual void CollectSettings() = 0;
    // The bar and phase panels' layouts, which only the window has.
    virtual void ReadLayouts(const IniFile&) {}
    virtual void WriteLayouts(IniFile&) const {}
    // The hint option and a pending data-file block.
    virtual void ApplySettings() = 0;
    virtual void ApplyCarPrm() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void UpdateLanguageTexts() = 0;
    virtual void UpdateCalcButton() = 0;
    virtual void StopLive() = 0;          // code 1 while the online analysis runs
    virtual bool LiveRunning() const = 0;
    virtual void SignalGrown() = 0;       // code 2: one online step when Calc is down in mode 3
    virtual void ClearCharts() = 0;       // code 4
    virtual void ApplyCarBar() = 0;       // code 14
    virtual void ChannelCaptionChanged() = 0;  // 15
    virtual void ChannelSwitched() = 0;        // 16
    virtual void ChannelColorChanged() = 0;    // 17
    virtual void SensorChanged() = 0;          // 18
    virtual void InversionChanged() = 0;       // 19
};

class TCyfUnit final : public TOptionsUnit {
public:
    explicit TCyfUnit(const TMainConfig& config);

    // The window's settings with the unit's options; what a workspace or the main ini gets
    // while no window exists.
    TCyfWindowSettings Settings;
    bool& RestoreOpt = Settings.Options.RestoreOpt;
    bool& CpsDigitalPeriod = Settings.Options.CpsDigitalPeriod;

    // Calc analyses the record: the oscilloscope shows recorded data of a signal and no
    // registration runs. Recomputed at codes 0..3 through the hook (false without one).
    bool OfflineReady() const { return offlineReady_; }
    std::function<bool()> OfflineReadyNow;
    // The handed-over bytes of the block read from a data file, waiting for the window
    // while FileOptionsPending is set (the program's file table keeps them).
    std::function<std::vector<std::uint8_t>()> PendingBlock;

    // The program folder (ends with '/'), for the window's default folders.
    const std::string& ProgramFolder() const { return Config().ProgramFolder; }

    void AttachWindow(TCyfWindowPort* window) { window_ = window; }
    TCyfWindowPort* Window() const { return window_; }

protected:
    bool HasWindow() const override { return window_ != nullptr; }
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void ApplyHint() override;
    void ApplyCar() override;
    void ApplyFileOptions() override;
    void SetWindowEnabled(bool enabled) override;
    void ApplyTexts() override;
    void UnitNotify(std::uint8_t code) override;

private:
    TCyfWindowPort* window_ = nullptr;
    bool offlineReady_ = false;
};

}  // namespace vx
