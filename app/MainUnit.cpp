/*
 * Connects the broadcast and the ini file to the main window through hooks. Notify turns a code
 * into a hook call, a save or a language check. LoadOptions fills Options in place, then applies
 * the hint and marks the options as loaded; SaveOptions writes the same Options back. Each window
 * hook is tested before its call, so the unit also works before the window exists.
 */
#include "app/MainUnit.h"

#include <array>

#include "app/Broadcast.h"

namespace vx {
namespace {

// One list serves both locking and unlocking, so an item added here is also enabled again when the
// registration stops.
constexpr std::array kLockedItems = {
    TMainMenuItem::FileNew,
    TMainMenuItem::FileOpen,
    TMainMenuItem::FileSave,
    TMainMenuItem::FileSaveFast,
    TMainMenuItem::FileSaveSelect,
    TMainMenuItem::RecentSeparator,
    TMainMenuItem::Recent1,
    TMainMenuItem::Recent2,
    TMainMenuItem::Recent3,
    TMainMenuItem::Recent4,
    TMainMenuItem::Recent5,
    TMainMenuItem::Recent6,
    TMainMenuItem::Recent7,
    TMainMenuItem::Recent8,
    TMainMenuItem::Recent9,
    TMainMenuItem::AnalyzeEfficacy,
    TMainMenuItem::AnalyzeCompare,
    TMainMenuItem::AnalyzePressure,
    TMainMenuItem::AnalyzeSpectrum,
    TMainMenuItem::AnalyzeElectrical,
    TMainMenuItem::ToolsLoadWorkspace,
    TMainMenuItem::ToolsLoadViewOptions,
    TMainMenuItem::ToolsLoadAxisPositions,
    TMainMenuItem::ToolsSaveSettings,
    TMainMenuItem::ToolsOptions,
    TMainMenuItem::ToolsZeroOffset,
    TMainMenuItem::HelpAbout,
};

}  // namespace

std::span<const TMainMenuItem> RegistrationLockedItems() {
    return kLockedItems;
}

// The configuration is held by reference and must outlive the unit.
TMainUnit::TMainUnit(TMainConfig& config) : config_(config) {}

void TMainUnit::Notify(std::uint8_t code) {
    switch (code) {
        case ncode::RegStarted:
        case ncode::RegStopped:
            if (WindowHooks.SetItemsEnabled)
                WindowHooks.SetItemsEnabled(kLockedItems, code == ncode::RegStopped);
            break;
        case ncode::OptionsApplied:
            ApplyHint();
            break;
        case ncode::SaveSettings:
            SaveOptions(nullptr);
            break;
        case ncode::WindowsEnabled:
        case ncode::WindowsDisabled:
            if (WindowHooks.SetEnabled) WindowHooks.SetEnabled(code == ncode::WindowsEnabled);
            break;
        case ncode::LanguageChanged:
            CheckLanguage();
            break;
        default:
            break;
    }
}

void TMainUnit::LoadOptions(IniFile* ini) {
    // OptionHooks should be filled before this call: the read passes values on as it goes, and a
    // hook filled later misses them. Without a source, Options keeps what it held.
    if (const IniFile* source = config_.Resolve(ini))
        ReadMainOptions(*source, Options, OptionHooks, config_.ProgramFolder, config_.AppTitle);
    ApplyHint();
    MainOptionsLoaded = true;
}

void TMainUnit::SaveOptions(IniFile* ini) {
    if (IniFile* target = config_.Resolve(ini)) WriteMainOptions(*target, Options, OptionHooks);
}

void TMainUnit::CheckLanguage() {
    // The language check stands first, so it runs even while ApplyTexts is empty.
    if (language_.Check(config_.LanguageName) && WindowHooks.ApplyTexts) WindowHooks.ApplyTexts();
}

void TMainUnit::ApplyHint() {
    if (WindowHooks.ApplyHint) WindowHooks.ApplyHint(Options.ShowHint);
}

}  // namespace vx
