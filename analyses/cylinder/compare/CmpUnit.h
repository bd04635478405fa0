// The cylinder-comparison window's unit: the options RestoreOpt and RulerAutotune (section
// "Cmp"), the car that code 8 leaves pending, the data-file settings block that code 2
// drops, and the window's settings model, which the unit writes itself while no window
// exists.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analyses/cylinder/compare/CmpSettings.h"
#include "app/OptionsUnit.h"

namespace vx {

// What the unit asks of its window.
class TCmpWindowPort {
public:
    virtual ~TCmpWindowPort() = default;
    // The model into the controls (after a settings load) and back (before a save).
    virtual void ShowSettings() = 0;
    virtual void CollectSettings() = 0;
    // Before a settings read: what a missing key keeps and the chart's size.
    virtual void BeforeRead() {}
    // The ruler's keys, read last: over the ruler as it stands and against the chart's size
    // once the rest of the settings have laid the window out.
    virtual void ReadRulerSettings(const IniFile& ini) = 0;
    // The hint option and a pending data-file block.
    virtual void ApplyOptions() = 0;
    virtual void ApplyCarPrm() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void ApplyTexts() = 0;
    virtual void RefreshChannelNames() = 0;  // code 15
    virtual void UpdateChannelFrame() = 0;   // code 16
};

class TCylinderCompareUnit final : public TOptionsUnit {
public:
    explicit TCylinderCompareUnit(const TMainConfig& config);
    bool RestoreOpt = true;
    bool RulerAutotune = true;

    // The window's settings; what a workspace or the main ini gets while no window exists.
    TCmpWindowSettings Settings;
    // The handed-over bytes of the block read from a data file, waiting for the window
    // while FileOptionsPending is set (the program's file table keeps them).
    std::function<std::vector<std::uint8_t>()> PendingBlock;

    void AttachWindow(TCmpWindowPort* window) { window_ = window; }
    TCmpWindowPort* Window() const { return window_; }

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
    TCmpWindowPort* window_ = nullptr;
};

}  // namespace vx
