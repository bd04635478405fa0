// The spectrum analyser's unit: the option RestoreOpt (section "Spa"), the data file's
// settings block that code 2 drops, and the window's settings model, which the unit writes
// itself while no window exists. The analyser takes no car.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "analyses/spectrum/SpaSettings.h"
#include "app/OptionsUnit.h"

namespace vx {

// What the unit asks of its window.
class TSpaWindowPort {
public:
    virtual ~TSpaWindowPort() = default;
    // The model into the controls after a settings load, and back before a save.
    virtual void ShowSettings() = 0;
    virtual void CollectSettings() = 0;
    // Code 7 and the end of a load: the hint option and the pending block.
    virtual void ApplySettings() = 0;
    // Codes 2, 5, 20, 21 and 22.
    virtual void SourceChanged(std::uint8_t code) = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void UpdateLanguageTexts() = 0;
    virtual void RefreshChannelNames() = 0;  // code 15
    virtual void MarkChannels() = 0;         // code 16
    // The marker tables' keys under a prefix, at their place among the section's keys.
    virtual void ReadBox(const IniFile& ini, const std::string& prefix) {}
    virtual void WriteBox(IniFile& ini, const std::string& prefix) {}
};

class TSpaUnit final : public TOptionsUnit {
public:
    explicit TSpaUnit(const TMainConfig& config);
    bool RestoreOpt = true;

    // The window's settings; what a workspace or the main ini gets while no window exists.
    TSpaWindowSettings Settings;
    // The block read from a data file, waiting for the window while FileOptionsPending is
    // set (the program's file table keeps it).
    std::function<TSpaPendingRef()> PendingBlock;

    void AttachWindow(TSpaWindowPort* window) { window_ = window; }
    // The dialogs' default folders under the program folder ("Options/Flt/", "Options/Sgm/").
    std::string DefaultFolder(const char* sub) const;
    TSpaWindowPort* Window() const { return window_; }

protected:
    bool HasWindow() const override { return window_ != nullptr; }
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void ApplyHint() override;
    void ApplyFileOptions() override;
    void SetWindowEnabled(bool enabled) override;
    void ApplyTexts() override;
    void UnitNotify(std::uint8_t code) override;

private:
    TSpaWindowPort* window_ = nullptr;
};

}  // namespace vx
