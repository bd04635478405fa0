// The cylinder-efficacy window's unit: its options (section "Cyf"), the car that code 8
// leaves pending, the data-file settings block that code 2 drops, the offline-or-online
// mode of the Calc button, and the window's settings model, which the unit writes itself
// while no window exists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analyses/common/widgets/AnalysisUnit.h"
#include "analyses/efficacy/CyfSettings.h"

namespace vx {

// What the unit asks of its window besides the common port: the layouts only the window
// has, and the online analysis.
class TCyfWindowPort : public TAnalysisWindowPort {
public:
    // The bar and phase panels' layouts.
    virtual void ReadLayouts(const IniFile&) {}
    virtual void WriteLayouts(IniFile&) const {}
    virtual void UpdateCalcButton() = 0;
    virtual void StopLive() = 0;  // code 1 while the online analysis runs
    virtual bool LiveRunning() const = 0;
    virtual void SignalGrown() = 0;  // code 2: one online step when Calc is down in mode 3
    virtual void ClearCharts() = 0;  // code 4
    virtual void ApplyCarBar() = 0;  // code 14
};

class TCyfUnit final : public TAnalysisUnit<TCyfWindowPort> {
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
    // The program folder (ends with '/'), for the window's default folders.
    const std::string& ProgramFolder() const { return Config().ProgramFolder; }

protected:
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void UnitNotify(std::uint8_t code) override;

private:
    bool offlineReady_ = false;
};

}  // namespace vx
