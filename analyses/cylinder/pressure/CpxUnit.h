// The cylinder-pressure window's unit: it keeps RestoreOpt in section "Cpx" (read at code 6
// and written at code 9 while the window does not exist; nothing else uses it) and the
// window's options model, which it writes itself while no window exists. Its pending car is
// set and never read.
#pragma once

#include "analyses/cylinder/pressure/CpxSettings.h"
#include "app/OptionsUnit.h"

namespace vx {

// What the pressure unit asks of its window.
class TCpxWindowPort {
public:
    virtual ~TCpxWindowPort() = default;
    // The model into the controls (after an options load) and back (before a save).
    virtual void ShowOptions() = 0;
    virtual void CollectOptions() = 0;
    virtual void ApplyHint() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void UpdateLanguageTexts() = 0;
    virtual void RefreshChannelNames() = 0;  // code 15
    virtual void MarkChannels() = 0;         // code 16
};

class TCylinderPxUnit final : public TOptionsUnit {
public:
    explicit TCylinderPxUnit(const TMainConfig& config);
    bool RestoreOpt = true;

    // The window's options; what a workspace or the main ini gets while no window exists.
    TCpxOptions Options;

    void AttachWindow(TCpxWindowPort* window) { window_ = window; }
    TCpxWindowPort* Window() const { return window_; }

protected:
    bool HasWindow() const override { return window_ != nullptr; }
    void ReadSettings(const IniFile& ini) override;
    void WriteSettings(IniFile& ini) override;
    void ApplyHint() override;
    void SetWindowEnabled(bool enabled) override;
    void ApplyTexts() override;
    void UnitNotify(std::uint8_t code) override;

private:
    TCpxWindowPort* window_ = nullptr;
};

}  // namespace vx
