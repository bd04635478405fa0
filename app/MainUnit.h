// The main window's unit: its receiver of the broadcast (MainNotify), its options
// (TfmMain.LoadOptions / SaveOptions). The main window itself
// reaches it through TMainWindowHooks; until the window exists the hooks stay empty.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "app/MainConfig.h"
#include "app/MainOptions.h"
#include "app/WindowUnit.h"

namespace vx {

// The main menu's items that a registration locks.
enum class TMainMenuItem {
    FileNew,
    FileOpen,
    FileSave,
    FileSaveFast,
    FileSaveSelect,
    RecentSeparator,
    Recent1,
    Recent2,
    Recent3,
    Recent4,
    Recent5,
    Recent6,
    Recent7,
    Recent8,
    Recent9,
    AnalyzeEfficacy,
    AnalyzeCompare,
    AnalyzePressure,
    AnalyzeSpectrum,
    AnalyzeElectrical,
    ToolsLoadWorkspace,
    ToolsLoadViewOptions,
    ToolsLoadAxisPositions,
    ToolsSaveSettings,
    ToolsOptions,
    ToolsZeroOffset,
    HelpAbout,
};

// Disabled by code 0 and enabled again by code 1. The secondary-ignition item is not
// among them: that window analyses live.
std::span<const TMainMenuItem> RegistrationLockedItems();

struct TMainWindowHooks {
    std::function<void(std::span<const TMainMenuItem> items, bool enabled)> SetItemsEnabled;
    std::function<void(bool show)> ApplyHint;
    std::function<void(bool enabled)> SetEnabled;
    std::function<void()> ApplyTexts;
};

class TMainUnit {
public:
    explicit TMainUnit(TMainConfig& config);

    // MainNotify: 0/1 lock and unlock the menu items, 7 the hint option, 9 SaveOptions(nil),
    // 10/11 enable and disable the window, 12 the language check; code 6 is not handled
    // (the show reads the options itself after the broadcast).
    void Notify(std::uint8_t code);

    // nil: the main configuration; with no ini at all only the hint is applied and the
    // options count as loaded.
    void LoadOptions(IniFile* ini);
    // nil: the main configuration; nothing when there is none.
    void SaveOptions(IniFile* ini);
    void CheckLanguage();
    // The option ShowHint, applied to the main window.
    void ApplyHint();

    TMainOptions Options;
    TMainOptionHooks OptionHooks;
    TMainWindowHooks WindowHooks;
    bool MainOptionsLoaded = false;

private:
    TMainConfig& config_;
    TLanguageCheck language_;
};

}  // namespace vx
