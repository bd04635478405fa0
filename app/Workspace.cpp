/*
 * Saves and opens workspace files, which hold the oscilloscope part and a section for each chosen
 * dock window. All work on windows goes through optional hooks, and an unset hook skips its step.
 * Open keeps the file's ini in workspaceIni_ and lends it to the units as PendingWorkspace; a unit
 * reads it at its next LoadSettings(nullptr), at once when its panel is visible, otherwise when it
 * is shown later.
 */
#include "app/Workspace.h"

#include <optional>
#include <string>

#include "app/WindowUnit.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/WinPath.h"

namespace vx {

// An empty name stays empty, and a name that ToLocalPath cannot convert is returned unchanged.
std::string ResolveSettingsFile(std::string_view programFolder, std::string_view name) {
    if (name.empty()) return {};
    // Stored names may be in the other system's form (".\\Options\\a.ini").
    const std::optional<std::string> local = ToLocalPath(name, programFolder);
    return local ? *local : std::string(name);
}

// Returns false with nothing written when the main ini or its section is missing, which lets Save
// fall back to defaults.
bool CopyWindowSection(const IniFile* mainIni, IniFile& file, std::string_view section,
                       int window) {
    if (mainIni == nullptr || !mainIni->SectionExists(section)) return false;
    file.WriteString(kWorkspaceWindowSection, std::to_string(window), kDockPanelCaptions[window]);
    // Clears the target first, so keys left from an earlier save go: if the file holds A and B but
    // the main ini only A, B does not survive.
    file.EraseSection(section);
    for (const std::string& key : mainIni->ReadSection(section))
        file.WriteString(section, key, mainIni->ReadString(section, key, ""));
    return true;
}

TWorkspaces::TWorkspaces(TWorkspaceHooks hooks) : hooks_(std::move(hooks)) {}
TWorkspaces::~TWorkspaces() = default;

void TWorkspaces::Save(IniFile& file, const std::array<bool, kDockPanelCount>& windows,
                       const IniFile* mainIni) const {
    if (hooks_.SaveOsc) hooks_.SaveOsc(file);
    for (int n = dpSec; n < kDockPanelCount; ++n) {
        if (!windows[static_cast<std::size_t>(n)]) continue;
        const char* section = kWorkspaceSections[static_cast<std::size_t>(n)];
        // A live window writes its own state. Without one, its section is copied from the main
        // ini, and failing that the defaults are written. CopyWindowSection lists the window
        // itself, so only the other two branches write the caption entry.
        if (hooks_.WindowExists && hooks_.WindowExists(n)) {
            file.WriteString(kWorkspaceWindowSection, std::to_string(n), kDockPanelCaptions[n]);
            if (hooks_.SaveWindow) hooks_.SaveWindow(n, file);
        } else if (!CopyWindowSection(mainIni, file, section, n) && hooks_.SaveDefaults) {
            file.WriteString(kWorkspaceWindowSection, std::to_string(n), kDockPanelCaptions[n]);
            hooks_.SaveDefaults(n, file);
        }
    }
}

// True means the file exists and opening was started, not that it is loaded: the question may be
// answered later, and done runs after Apply. A missing file also drops the workspace opened
// before.
bool TWorkspaces::Open(const std::string& file, const TWorkspaceChoice* choice,
                       std::function<void()> done) {
    if (file.empty() || !FileExists(file)) {
        ForgetWorkspace();
        return false;
    }
    // Copied because the callback may run after the caller's choice is gone.
    std::optional<TWorkspaceChoice> chosen;
    if (choice != nullptr) chosen = *choice;
    AskThen([this, file, chosen, done = std::move(done)] {
        Apply(file, chosen);
        if (done) done();
    });
    return true;
}

// The units' pointers refer to workspaceIni_ without owning it, so both must be dropped together.
void TWorkspaces::ForgetWorkspace() {
    workspaceIni_.reset();
    for (int n = dpSec; n < kDockPanelCount; ++n)
        if (TWindowUnit* unit = hooks_.Unit ? hooks_.Unit(n) : nullptr)
            unit->PendingWorkspace = nullptr;
}

void TWorkspaces::AskThen(std::function<void()> then) {
    if (!hooks_.AskSaveSignal) return then();
    // The answer may come after a save dialog: only while this object lives.
    hooks_.AskSaveSignal([alive = std::weak_ptr<int>(alive_), then = std::move(then)] {
        if (!alive.expired()) then();
    });
}

void TWorkspaces::Apply(const std::string& file, const std::optional<TWorkspaceChoice>& choice) {
    ForgetWorkspace();
    workspaceIni_ = std::make_unique<IniFile>(file);
    if (hooks_.ClearOscData) hooks_.ClearOscData();
    if (hooks_.LoadOsc) hooks_.LoadOsc(*workspaceIni_, spWorkSpace);
    // Without a choice only the oscilloscope part is loaded, and no unit is given the workspace.
    if (!choice) return;

    if (hooks_.BeginUpdate) hooks_.BeginUpdate();
    dockShowEnabled_ = false;
    // Tests bit n of the window mask: Windows = 20 (binary 10100) selects 2 and 4. The range check
    // keeps the shift below 32.
    auto in = [&](int n) { return n >= 0 && n < 32 && (choice->Windows >> n & 1u) != 0; };
    for (int n = dpPwr; n >= dpSec; --n)
        if (in(n) && hooks_.ShowPanel) hooks_.ShowPanel(n);
    if (choice->ActiveWindow >= 0 && choice->ActiveWindow < kDockPanelCount &&
        in(choice->ActiveWindow) && hooks_.ActivatePanel)
        hooks_.ActivatePanel(choice->ActiveWindow);
    for (int n = dpSec; n < kDockPanelCount; ++n) {
        if (!in(n)) continue;
        TWindowUnit* unit = hooks_.Unit ? hooks_.Unit(n) : nullptr;
        if (unit != nullptr) unit->PendingWorkspace = workspaceIni_.get();
        const bool visible = hooks_.PanelVisible && hooks_.PanelVisible(n);
        // ShowWindow may already have made the unit load, which clears PendingWorkspace; testing
        // it again avoids a second load. A unit whose panel is hidden keeps the pointer for later.
        if (visible && hooks_.ShowWindow && hooks_.ShowWindow(n) && unit != nullptr &&
            unit->PendingWorkspace != nullptr)
            unit->LoadSettings(nullptr);
    }
    dockShowEnabled_ = true;
    if (hooks_.EndUpdate) hooks_.EndUpdate();
}

// A single part loads at once, with no question and no clearing. The whole workspace part asks
// first and clears the old data, but leaves workspaceIni_ and the units alone.
void TWorkspaces::LoadPart(const std::string& file, TOscSettingsPart part) {
    if (part != spWorkSpace) {
        IniFile ini(file);
        if (hooks_.LoadOsc) hooks_.LoadOsc(ini, part);
        return;
    }
    AskThen([this, file] {
        // Opened inside the callback, which may run after LoadPart has returned.
        IniFile ini(file);
        if (hooks_.ClearOscData) hooks_.ClearOscData();
        if (hooks_.LoadOsc) hooks_.LoadOsc(ini, spWorkSpace);
    });
}

void TWorkspaces::ShowDockedWindows() {
    for (int n = dpSec; n < kDockPanelCount; ++n) {
        if (!hooks_.PanelVisible || !hooks_.PanelVisible(n)) continue;
        if (!hooks_.ShowWindow || !hooks_.ShowWindow(n)) continue;
        TWindowUnit* unit = hooks_.Unit ? hooks_.Unit(n) : nullptr;
        if (unit != nullptr && unit->PendingWorkspace != nullptr) unit->LoadSettings(nullptr);
        // Runs after the load above, so the postponed spectrum finds the workspace's settings in
        // place.
        if (n == dpSpa && hooks_.RunPostponedSpectrum) hooks_.RunPostponedSpectrum();
    }
}

}  // namespace vx
