// The workspace history of the oscilloscope: up to ten earlier set-ups of the window, each
// a snapshot of what the window's settings writer puts into an ini object, kept for one run
// of the program and never written to disk. The window comes in through hooks, so the
// rules run without a screen.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Workspace.h"
#include "platform/IniFile.h"
#include "toolkit/Keys.h"

namespace vx {

// Tag bits of a history menu item that the owner-drawn menu painter reads.
inline constexpr int kHistoryTagBold = 0x4000000;
inline constexpr int kHistoryTagGrey = 0x8000000;

// Pictures of the history button.
inline constexpr int kHistoryPictureAvailable = 118;
inline constexpr int kHistoryPictureEmpty = 119;

// Marker characters that end an entry's text.
inline constexpr char kHistoryBaseMarker = '\0';
inline constexpr char kHistoryCommonMarker = ' ';

inline constexpr const char* kHistoryItemHint =
    "Восстановить рабочее окружение. Изменить состояние РО (общее / базовое) - выберете "
    "пункт меню удерживая Ctrl";
inline constexpr const char* kHistoryAskCaption = "Задайте название";
inline constexpr const char* kHistoryClearedCaption = "Безымянный";

// One item of the history menu.
struct THistoryMenuItem {
    bool Visible = false;
    std::string Caption;
    int Tag = 0;
};
inline constexpr int kHistoryCapacity = 10;  // the number of menu items
using THistoryMenu = std::array<THistoryMenuItem, kHistoryCapacity>;

// The history button as the window shows it.
struct THistoryButtonState {
    bool Enabled = false;
    int Picture = kHistoryPictureEmpty;
    bool operator==(const THistoryButtonState&) const = default;
};

// What a mouse release on the history button does.
enum class THistoryButtonAction { None, Restore, AllCommon, PushNamed, Clear };
// Only the exact sets of Shift, Ctrl and Alt listed act with the left button; the right
// button clears whatever is held.
THistoryButtonAction HistoryButtonAction(TMouseButton button, TShiftState shift);

// What a click on a history item does; Ctrl is looked at before Shift.
enum class THistoryItemAction { ToggleBase, SetPosition, Restore };
THistoryItemAction HistoryItemAction(bool ctrl, bool shift);

struct TWorkspaceHistoryHooks {
    // The window's settings writer.
    std::function<void(IniFile& ini)> SaveSettings;
    // The window's settings reader with the parts to read.
    std::function<void(IniFile& ini, TOscSettingsPart part)> LoadSettings;
    // Drops the current signal and sets the main caption to kHistoryClearedCaption.
    std::function<void()> ClearData;
    // The caption of the oscilloscope's docking panel.
    std::function<std::string()> PanelCaption;
    // The present time as a day count (day 0 = 30 December 1899).
    std::function<double()> Now;
    // The option that asks for a name at a push from the button.
    std::function<bool()> AskWorkSpace;
    // Asks for a name (edit preset with name); false on Cancel.
    std::function<bool(std::string& name)> AskName;
    // Whether the workspace selector is enabled.
    std::function<bool()> SelectorEnabled;
    // Shows the button's new state.
    std::function<void(const THistoryButtonState&)> ButtonChanged;
};

class TWorkspaceHistory {
public:
    explicit TWorkspaceHistory(TWorkspaceHistoryHooks hooks);

    // Adds the present set-up under name; restored entries go first, and past ten entries
    // the oldest common entry goes (the new one when the ten older are all base).
    void PushWorkSpaceHistory(const std::string& name);
    // Loads the next entry not yet restored; nothing when none is left.
    void RestoreWorkSpaceHistory();
    void ClearWorkSpaceHistory();

    // WorkSpaceName, or with default (or without a name) the panel caption and the time.
    std::string GetWorkSpaceName(bool defaultName) const;
    const std::string& WorkSpaceName() const { return workSpaceName_; }
    // The name of the set-up now shown: a file name, taken without its folder.
    void SetWorkSpaceFile(std::string_view fileName);
    // Before the window reads a workspace: a file-backed workspace load pushes the present
    // set-up and names the new one after the file. True when it pushed.
    bool BeforeLoadSettings(const IniFile& ini, TOscSettingsPart part);

    // The button state; also handed to ButtonChanged.
    THistoryButtonState UpdateHistoryButton();
    THistoryButtonState ButtonState() const;

    // The history button's mouse release and the item clicks of its list.
    void ButtonMouseUp(TMouseButton button, TShiftState shift);
    // Before the list opens: captions, visibility and Tag bits of the items.
    void DropDown(THistoryMenu& items) const;
    void SelectItem(int index, bool ctrl, bool shift);

    int Count() const { return static_cast<int>(entries_.size()); }
    int Pos() const { return pos_; }
    // The entry's text: its name followed by its marker.
    std::string EntryText(int index) const;
    std::string EntryName(int index) const;
    bool IsBase(int index) const;
    const IniFile& Snapshot(int index) const;

private:
    struct Entry {
        std::string Name;
        char Marker = kHistoryCommonMarker;
        std::unique_ptr<IniFile> Snapshot;
    };

    bool Valid(int index) const { return index >= 0 && index < Count(); }

    TWorkspaceHistoryHooks hooks_;
    std::vector<Entry> entries_;  // newest first
    int pos_ = 0;                 // entries below it have been restored
    std::string workSpaceName_;
};

// The present local time as a day count (day 0 = 30 December 1899).
double HistoryClockNow();

}  // namespace vx
