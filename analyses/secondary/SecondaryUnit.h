// The secondary-ignition window's unit: the ten options of section "Sec" that the analysis
// reads and the settings dialog edits, the car that code 8 leaves pending, the data file's
// settings block that code 2 drops, whether recorded data are there to analyse (CalcAvail),
// and the window's settings model, which the unit writes itself while no window exists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analyses/secondary/SecSettings.h"
#include "app/OptionsUnit.h"

namespace vx {

struct TSecondaryOptions {
    int TimePresence = 5;  // s
    int TimeContShow = 2;  // s
    int TimeAbsence = 10;  // s
    bool LockDraw = false;
    bool RestoreOpt = true;
    bool AutoPolarity = true;
    bool CalcWithLfc = true;     // the first-cylinder channel joins the analysis
    double FailCycleTime = 0.05;  // misfire: relative lengthening of a working stroke
    bool FailRpmDown = false;
    bool FailRpmIdle = false;
};

// What the unit asks of its window.
class TSecWindowPort {
public:
    virtual ~TSecWindowPort() = default;
    virtual void ShowSettings() = 0;     // the model into the controls (after a load)
    virtual void CollectSettings() = 0;  // the controls into the model (before a save)
    virtual void ApplyFileSettings() = 0;
    virtual void ApplyCarPrm() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void UpdateLanguageTexts() = 0;
    virtual void UpdateCalcButton() = 0;
    virtual void RegistrationStopped() = 0;  // code 1
    virtual void SignalChanged() = 0;        // code 2
    virtual void RefreshChannelNames() = 0;  // code 15
    virtual void MarkChannels() = 0;         // code 16
};

class TSecondaryUnit final : public TOptionsUnit {
public:
    explicit TSecondaryUnit(const TMainConfig& config);
    TSecondaryOptions Options;

    // The window's settings; what a workspace or the main ini gets while no window exists.
    TSecWindowSettings Settings;
    // The handed-over bytes of the block read from a data file, waiting for the window
    // while FileOptionsPending is set (the program's file table keeps them).
    std::function<std::vector<std::uint8_t>()> PendingBlock;
    // Recorded data are shown by the oscilloscope and no registration runs; none: never.
    std::function<bool()> RecordedData;
    bool CalcAvail() const { return calcAvail_; }

    void AttachWindow(TSecWindowPort* window) { window_ = window; }
    TSecWindowPort* Window() const { return window_; }

    void Notify(std::uint8_t code) override;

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
    TSecWindowPort* window_ = nullptr;
    bool calcAvail_ = false;
};

}  // namespace vx
