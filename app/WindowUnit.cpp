/*
 * Routes broadcast codes to a unit's hooks, depending on whether its window exists. With a window
 * the codes load, save and update the window itself; without one they reach only the global
 * options, or leave a flag behind. LoadSettings is where what was left waiting is caught up, and
 * Shown calls it until settings have once been read.
 */
#include "app/WindowUnit.h"

#include "app/Broadcast.h"

namespace vx {

bool TLanguageCheck::Check(const std::string& languageName) {
    if (applied_.empty()) {
        applied_ = kRussianLanguage;
        return true;
    }
    if (applied_ == languageName) return false;
    applied_ = languageName;
    return true;
}

TWindowUnit::TWindowUnit(const TMainConfig& config, TTraits traits)
    : config_(config), traits_(traits) {}

void TWindowUnit::Notify(std::uint8_t code) {
    if (traits_.KeepsFileOptions && code == ncode::SignalChanged) FileOptionsPending = false;
    if (HasWindow()) {
        switch (code & 0x7F) {
            case ncode::LoadSettings:
                LoadSettings(nullptr);
                break;
            case ncode::OptionsApplied:
                ApplyHint();
                break;
            case ncode::CarChosen:
                if (traits_.KeepsCar) ApplyCar();
                break;
            case ncode::SaveSettings:
                SaveSettings(nullptr);
                break;
            case ncode::WindowsEnabled:
                SetWindowEnabled(true);
                break;
            case ncode::WindowsDisabled:
                SetWindowEnabled(false);
                break;
            case ncode::LanguageChanged:
                CheckLanguage();
                break;
            default:
                break;
        }
    } else {
        // The code is compared whole here, while the branch above masks bit 0x80 off. So 0x86
        // loads settings when there is a window, but without one matches no case and only reaches
        // UnitNotify as 6.
        switch (code) {
            case ncode::LoadSettings:
                LoadOptions(nullptr);
                break;
            case ncode::CarChosen:
                if (traits_.KeepsCar) carPending_ = true;
                break;
            case ncode::SaveSettings:
                SaveOptions(nullptr);
                break;
            default:
                break;
        }
    }
    UnitNotify(code & 0x7F);
}

void TWindowUnit::LoadSettings(IniFile* ini) {
    if (ini == nullptr) {
        // The pending workspace is cleared before it is read, so it serves one load only. A call
        // with an explicit ini leaves it waiting.
        ini = PendingWorkspace != nullptr ? PendingWorkspace : config_.MainIni();
        PendingWorkspace = nullptr;
    }
    // Without any ini nothing is read (and the settings do not count as loaded: a later
    // show tries again), but what waits for the window still comes.
    if (ini != nullptr) {
        ReadSettings(*ini);
        settingsLoaded_ = true;
    }
    // Comes after ReadSettings, so the car is applied on top of the loaded settings. The flag
    // drops first, so a nested load does not apply it twice.
    if (carPending_) {
        carPending_ = false;
        ApplyCar();
    }
    if (traits_.KeepsFileOptions) ApplyFileOptions();
}

void TWindowUnit::SaveSettings(IniFile* ini) {
    if (IniFile* target = config_.Resolve(ini)) WriteSettings(*target);
}

void TWindowUnit::LoadOptions(IniFile* ini) {
    if (const IniFile* source = config_.Resolve(ini)) ReadOptions(*source);
}

void TWindowUnit::SaveOptions(IniFile* ini) {
    if (IniFile* target = config_.Resolve(ini)) WriteOptions(*target);
}

void TWindowUnit::Shown() {
    // Settings may already be loaded before the first show, by a broadcast or a workspace; then
    // only the hint is refreshed.
    if (settingsLoaded_)
        ApplyHint();
    else
        LoadSettings(nullptr);
    CheckLanguage();
}

void TWindowUnit::CheckLanguage() {
    if (language_.Check(config_.LanguageName)) ApplyTexts();
}

}  // namespace vx
