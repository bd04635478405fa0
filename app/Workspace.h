// Workspaces: an ini file with the oscilloscope's sections and those of chosen analysis
// windows, saved from and applied to the main window. The widgets come in through hooks
// so that the rules run without a screen.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/MainStartup.h"

namespace vx {

class IniFile;
class TWindowUnit;

// The workspace section of each window number ("" for the oscilloscope and the generator).
inline constexpr std::array<const char*, kDockPanelCount> kWorkspaceSections = {
    "", "", "Sec", "Cyf", "Cmp", "Cpx", "Spa", "Pwr"};
inline constexpr const char* kWorkspaceWindowSection = "Window";

// The parts of the oscilloscope's settings a load reads.
enum TOscSettingsPart : int { spWorkSpace, spViewOpt, spAxisPos };

// The settings-file dialogs of the Tools menu: three open dialogs and the save dialog.
enum TSettingsDialog : int { sdLoadWorkSpace, sdLoadViewOpt, sdLoadAxisPos, sdSaveOptions };

// The chosen workspace option: its windows (bit n = window n) and the one to activate.
struct TWorkspaceChoice {
    unsigned Windows = 0;
    int ActiveWindow = -1;
};

// A settings-file name against the program folder (an absolute name stays).
std::string ResolveSettingsFile(std::string_view programFolder, std::string_view name);

// Copies mainIni's section into file and lists the window in [Window]; false (nothing
// written) when mainIni lacks the section.
bool CopyWindowSection(const IniFile* mainIni, IniFile& file, std::string_view section, int window);

struct TWorkspaceHooks {
    // The oscilloscope.
    std::function<void(IniFile& ini)> SaveOsc;
    // The question about an unsaved signal before a workspace drops it: proceed runs
    // once the answer lets it (after any save it started); never on Cancel.
    std::function<void(std::function<void()> proceed)> AskSaveSignal;
    std::function<void()> ClearOscData;
    std::function<void(IniFile& ini, TOscSettingsPart part)> LoadOsc;
    // The unit of an analysis window (nullptr when it has none).
    std::function<TWindowUnit*(int window)> Unit;
    // An analysis window that exists writes its settings.
    std::function<bool(int window)> WindowExists;
    std::function<void(int window, IniFile& ini)> SaveWindow;
    // A window never created writes its section from its settings with their defaults.
    std::function<void(int window, IniFile& ini)> SaveDefaults;
    // The docking site.
    std::function<bool(int panel)> PanelVisible;
    std::function<void(int panel)> ShowPanel;  // visible, with its Analyze check
    std::function<void(int panel)> ActivatePanel;
    // Creates the window when needed and shows it; false when it cannot be created.
    std::function<bool(int panel)> ShowWindow;
    std::function<void()> BeginUpdate;
    std::function<void()> EndUpdate;
    // The spectrum's calculation postponed while its panel was hidden.
    std::function<void()> RunPostponedSpectrum;
};

class TWorkspaces {
public:
    explicit TWorkspaces(TWorkspaceHooks hooks);
    ~TWorkspaces();

    // Writes the workspace into file (an existing file was loaded into it first): the
    // oscilloscope, then each analysis window 2..7 marked in windows.
    void Save(IniFile& file, const std::array<bool, kDockPanelCount>& windows,
              const IniFile* mainIni) const;
    // Applies the file (already resolved) once the question about an unsaved signal lets
    // it: the signal dropped, the oscilloscope's part, and with a choice its panels and
    // windows; then done. False when the file does not exist.
    bool Open(const std::string& file, const TWorkspaceChoice* choice,
              std::function<void()> done = {});
    // Loads one part of a file into the oscilloscope; a workspace asks about an unsaved
    // signal and drops it first.
    void LoadPart(const std::string& file, TOscSettingsPart part);
    // Shows the window of every visible analysis panel and gives it a pending workspace.
    void ShowDockedWindows();

    IniFile* WorkspaceIni() const { return workspaceIni_.get(); }
    // False while a workspace is applied: panel show events create no windows then.
    bool DockShowEnabled() const { return dockShowEnabled_; }

private:
    void Apply(const std::string& file, const std::optional<TWorkspaceChoice>& choice);
    // WorkspaceIni freed and the pending workspace references cleared.
    void ForgetWorkspace();
    // Runs then after the question about an unsaved signal, while this object lives.
    void AskThen(std::function<void()> then);

    TWorkspaceHooks hooks_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::unique_ptr<IniFile> workspaceIni_;
    bool dockShowEnabled_ = true;
};

}  // namespace vx
