// The main window TfmMain: the create, show and close sequences, the two timers that defer
// work out of them (tmInitDevice, tmClose), the menu bar with the car-parameter bar beside
// it, the docking site and the status bar. What lies above this folder (the link, the
// oscilloscope and analysis windows, the settings of every unit) comes in through
// TMainFormHooks, which main/ fills; an empty hook does nothing.
#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/CloseQuery.h"
#include "app/DefaultDockStyle.h"
#include "app/MainStartup.h"
#include "app/RecentFiles.h"
#include "app/Workspace.h"
#include "toolkit/Keys.h"
#include "toolkit/Menus.h"
#include "toolkit/Timers.h"

class QLabel;
class QStatusBar;

namespace vx {

class TCarBar;
class TDockHost;
class TMainConfig;
class TMainMenuEx;
class TMainUnit;
class TMenuEx;
class TUnitTable;
class TWindowUnit;
class IniFile;

// The measuring unit's identity as the about window shows it.
struct TDeviceIdentity {
    bool Missing = true;  // no calibration block: the fields stay empty
    std::uint32_t Number = 0;
    std::string Mac;
    std::string Ip;
};

struct TMainFormHooks {
    // ---- Settings (the show's and the close's configuration steps) ----
    // Opens Vexor4.ini, broadcasts code 6 and reads the main window's options.
    std::function<void()> LoadSettings;
    // Broadcasts code 9, then writes Vexor4.ini and frees it (away from the GUI thread).
    std::function<void()> SaveSettings;

    // ---- The link ----
    // InitDevice, then ReadCalibration whatever it gave; done runs in the GUI thread with
    // the search's result. The search runs off the GUI thread.
    std::function<void(std::function<void(bool found, std::string error)> done)> InitDevice;
    // The acquisition's running flag (also while the device search is under way).
    std::function<bool()> RegRunning;
    // Clears the running flag (as StopAdc).
    std::function<void()> StopRegistration;
    std::function<void()> CloseDevice;
    // The identity, reading the calibration block first while it is missing; done runs in
    // the GUI thread.
    std::function<void(std::function<void(TDeviceIdentity)> done)> ReadIdentity;

    // ---- The current signal and the oscilloscope ----
    std::function<int()> CurSignalMode;
    std::function<bool()> SignalUnsaved;
    // Scroll bar in recorded-data mode and CurSignalMode not 0.
    std::function<bool()> RecordedSignal;
    std::function<bool()> NotesModified;
    // The oscilloscope's and the notes window's Save buttons; false: failed or cancelled.
    std::function<bool()> SaveSignal;
    std::function<bool()> SaveNotes;
    std::function<void()> FileNew, FileOpen, FileSave, FileSaveFast, FileSaveSelect;
    // TfmOsc.OpenDataFile(name, ask first); may throw, which is swallowed.
    std::function<void(const std::string& path, bool ask)> OpenDataFile;
    // File menu opening: the enabled state of the oscilloscope's save-selection button.
    std::function<bool()> SaveSelectEnabled;
    // The copy items' enabled state for the active window (nothing: left as they are).
    std::function<void(TDockPanel window, bool& bmp, bool& emf, bool& txt)> UpdateCopySelectMenu;
    // Copy of the active window's selection: kind 0 bitmap, 1 vector (SVG), 2 text.
    std::function<void(TDockPanel window, int kind)> CopySelection;
    // The active window's key-down handler; true when it has one.
    std::function<bool(TDockPanel window, int& key, TShiftState shift)> KeyDown;
    std::function<void()> ShowNotes, ShowSelectionBounds, ShowZeroOffset;
    std::function<void(bool visible)> SetChannelPanel;
    // The settings dialog on a page.
    std::function<void(int page)> ShowOptions;
    // The window of an analysis panel, created on first use and docked into it.
    std::function<void(TDockPanel panel)> CreatePanelWindow;

    // ---- Workspaces ----
    // The oscilloscope's part of a workspace; filled by the oscilloscope (empty: nothing is
    // written, read or dropped).
    std::function<void(IniFile& ini)> SaveOscSettings;
    std::function<void(IniFile& ini, TOscSettingsPart part)> LoadOscSettings;
    std::function<void()> ClearOscData;
    // The question about an unsaved signal before a workspace drops it (empty: none).
    std::function<void(std::function<void()> proceed)> AskSaveSignal;
    // The unit of an analysis window (nullptr: none).
    std::function<TWindowUnit*(TDockPanel panel)> PanelUnit;
    // The window of an analysis panel exists (empty: the panel holds a widget).
    std::function<bool(TDockPanel panel)> PanelWindowExists;
    // The spectrum's calculation postponed while its panel was hidden.
    std::function<void()> RunPostponedSpectrum;
    // The settings-file dialogs (filter "Настройки (*.ini)"): the chosen file, "" when
    // cancelled. Empty: the desktop's file dialogs.
    std::function<std::string(TSettingsDialog dialog, const std::string& folder)>
        ChooseSettingsFile;
    // The window choice of a save with Control; false when cancelled. Empty: the
    // window-selection dialog.
    std::function<bool(std::array<bool, kDockPanelCount>& windows)> SelectWindows;
    // Control is held down now. Empty: the keyboard's state.
    std::function<bool()> ControlHeld;

    // ---- Services ----
    // Question boxes (warning, Yes/No/Cancel, caption AppTitle); tests answer here.
    std::function<TAnswer(const std::string& text)> Ask;
    // Error boxes shown without waiting (caption, text).
    std::function<void(const std::string& caption, const std::string& text)> ShowError;
    // Opens a file or address with the desktop (argv, never a shell line).
    std::function<void(const std::string& target)> OpenExternal;
    // Shows the file selected in the desktop's file manager.
    std::function<void(const std::string& path)> RevealFile;
    // The local time of screenshot names.
    std::function<std::tm()> Now;
    // A steady clock in ms for the close retry.
    std::function<std::int64_t()> SteadyMs;
};

// Opens the folder of the file in the desktop's file manager with the file selected.
void RevealInFileManager(const std::string& path);

class TfmMain final : public QMainWindow {
    Q_OBJECT
public:
    // args: the command line without the program's name. timers: the GUI timers (tests
    // pass manual ones).
    TfmMain(TMainConfig& config, TMainUnit& unit, TUnitTable& units, TMainFormHooks hooks,
            std::vector<std::string> args, TTimerService& timers);
    ~TfmMain() override;

    // ---- State ----
    const std::string& AppTitle() const { return appTitle_; }
    std::string DesktopCfgPath() const;
    bool DebugMode() const { return debugMode_; }
    bool MainShown() const { return mainShown_; }
    const TDefaultDockStyle& DockStyle() const { return dockStyle_; }
    // False while a workspace is applied: panel show events create no windows then.
    bool DockShowEnabled = true;
    bool InitTimerRunning() const;
    bool CloseTimerRunning() const;
    // The caption: the application title, " - " and the text.
    void SetCaption(const std::string& text);

    // ---- Parts ----
    TMainMenu& Menu() { return *meMenu_; }
    TMainMenuEx& MenuBar() { return *menuBar_; }
    TCarBar& CarBar() { return *carBar_; }
    TDockHost& Docks() { return *docks_; }
    TRecentFiles& RecentFiles() { return recent_; }
    // A menu item by its object name ("miFileOpen" ...); nullptr when none.
    TMenuItem* Item(const std::string& name) const;
    // The control whose change code 14 announced last (this window: all values).
    QObject* CarBarChanged() const { return carBarChanged_; }
    QLabel& StatusPane() { return *statusPane_; }

    // GetActiveWindow: the window standing for the active panel.
    TDockPanel GetActiveWindow() const;
    // The widget of the active window; nullptr when it has none.
    QWidget* ActiveWindowWidget() const;
    // Puts the oscilloscope window into its panel in place of the placeholder.
    void SetOscWindow(QWidget* window);

    // ---- Commands ----
    void AddRecentFile(const std::string& path) { recent_.Add(path); }
    void DeleteRecentFile(const std::string& path) { recent_.Delete(path); }
    // The screenshot of the active window, 200 ms later (the menu has gone by then).
    void ScreenShot();
    // Path of the last screenshot written (empty before one).
    const std::string& LastScreenShot() const { return lastScreenShot_; }
    // Shows the status text of an application hint.
    void ShowHint(const std::string& hint);
    void ShowAbout();
    // An error box (icon error, OK) that does not hold up the caller.
    void ShowError(const std::string& caption, const std::string& text);
    void RestoreLayout();

    // ---- Workspaces ----
    // Tools: load a workspace, view options or axis positions into the oscilloscope.
    void OpenOptions(TSettingsDialog dialog);
    // Tools: save the oscilloscope and the chosen analysis windows (Control: choose them).
    void SaveWorkSpace();
    // The option box chose a workspace: file as the box keeps it (relative to the program
    // folder), choice nullptr for the default entry.
    void OpenWorkSpace(const std::string& file, const TWorkspaceChoice* choice);
    TWorkspaces& Workspaces() { return *workspaces_; }
    IniFile* WorkspaceIni() const { return workspaces_->WorkspaceIni(); }

signals:
    void ScreenShotSaved(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void MenuOpening(TMenuItem& top);
    void RunShowSequence();
    void InitDeviceTimer();
    void CloseTimer();
    bool CloseQuery();
    void FormClose();
    void ApplyTexts();
    void ChangeCarPrm(QObject* sender);
    // sender: the Analyze index (0..5) just clicked with its new check, or -1.
    void UpdateWindowMenu(int sender = -1, bool senderCheck = false);
    // The window of every visible analysis panel is created and shown.
    void ShowDockedWindows();
    TWorkspaceHooks MakeWorkspaceHooks();
    bool PanelWindowExists(int panel) const;
    void ToggleAnalysis(TDockPanel panel);
    void EditMenuOpening();
    void Copy(int kind);
    void ShowOptionsDialog();
    void OpenHelp(const char* file);
    void WriteScreenShot();
    void SetItemsEnabled(bool enabled, const std::vector<std::string>& names);

    TMainConfig& config_;
    TMainUnit& unit_;
    TUnitTable& units_;
    TMainFormHooks hooks_;
    std::vector<std::string> args_;
    TTimerService& timers_;
    TTimerService::TTimerId tmInitDevice_ = 0;
    TTimerService::TTimerId tmClose_ = 0;
    TCloseRetry closeRetry_;

    std::string appTitle_;
    bool debugMode_ = false;
    bool mainShown_ = false;
    // The look of the docking site and its caption flag.
    TDefaultDockStyle dockStyle_;
    bool closing_ = false;

    std::unique_ptr<TMainMenu> meMenu_;
    std::unique_ptr<TMenuEx> menuEx_;
    TMainMenuEx* menuBar_ = nullptr;
    TCarBar* carBar_ = nullptr;
    TDockHost* docks_ = nullptr;
    std::unique_ptr<TWorkspaces> workspaces_;
    QLabel* statusPane_ = nullptr;
    QObject* carBarChanged_ = nullptr;
    TRecentFiles recent_;
    TRecentFileMenu recentMenu_;
    std::string lastScreenShot_;
    std::map<std::string, TMenuItem*> items_;
    class TfmAbout* about_ = nullptr;
};

}  // namespace vx
