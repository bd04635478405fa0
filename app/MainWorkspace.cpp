// The workspace commands of TfmMain: the Tools loads and save, and a workspace chosen in the
// oscilloscope's option box. The rules live in TWorkspaces; this file gives it the widgets.
#include <QApplication>
#include <QFileDialog>
#include <QPointer>

#include "app/DockHost.h"
#include "app/DockedWindows.h"
#include "app/MainConfig.h"
#include "app/MainForm.h"
#include "app/MainUnit.h"
#include "app/SelectWindowDialog.h"
#include "app/WindowUnit.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "toolkit/DockManager.h"

namespace vx {
namespace {

// Name i is the menu item of the panel kAnalysisPanelOrder[i]. Loops run to the size of that order
// and index this array, so both must keep the same length and sequence.
constexpr const char* kAnalysisItemNames[] = {"miAnalyzeSecondary", "miAnalyzeEfficacy",
                                              "miAnalyzeCompare",   "miAnalyzePressure",
                                              "miAnalyzeSpectrum",  "miAnalyzeElectrical"};

// The slash stays in the result: "/w/a.ini" gives "/w/". A name without a slash gives an empty
// folder.
std::string FolderOf(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// An empty result means that the user cancelled. When saving, a name typed without a suffix gets
// "ini".
std::string DesktopDialog(QWidget* owner, TSettingsDialog dialog, const std::string& folder) {
    const QString filter = QString::fromUtf8("Настройки (*.ini)");
    const QString dir = QString::fromStdString(folder);
    if (dialog == sdSaveOptions) {
        QFileDialog box(owner, {}, dir, filter);
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setDefaultSuffix("ini");
        if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) return {};
        return box.selectedFiles().front().toStdString();
    }
    // The open dialogs take only a file that exists.
    return QFileDialog::getOpenFileName(owner, {}, dir, filter).toStdString();
}

}  // namespace

// A filled hook decides alone; the dock host is asked only without one.
bool TfmMain::PanelWindowExists(int panel) const {
    if (hooks_.PanelWindowExists) return hooks_.PanelWindowExists(static_cast<TDockPanel>(panel));
    return docks_->Window(panel) != nullptr;
}

// The lambdas capture this, so the returned hooks must not be called after the form is gone. They
// look up hooks_ at call time, which lets a form hook be filled or replaced after this method has
// run.
TWorkspaceHooks TfmMain::MakeWorkspaceHooks() {
    TWorkspaceHooks h;
    h.SaveOsc = [this](IniFile& ini) {
        if (hooks_.SaveOscSettings) hooks_.SaveOscSettings(ini);
    };
    // With nobody to ask, the work goes on at once. Skipping the call instead, as the neighbouring
    // hooks do, would leave the waiting operation unfinished.
    h.AskSaveSignal = [this](std::function<void()> proceed) {
        if (hooks_.AskSaveSignal)
            hooks_.AskSaveSignal(std::move(proceed));
        else
            proceed();
    };
    h.ClearOscData = [this] {
        if (hooks_.ClearOscData) hooks_.ClearOscData();
    };
    h.LoadOsc = [this](IniFile& ini, TOscSettingsPart part) {
        if (hooks_.LoadOscSettings) hooks_.LoadOscSettings(ini, part);
    };
    h.Unit = [this](int n) -> TWindowUnit* {
        return hooks_.PanelUnit ? hooks_.PanelUnit(static_cast<TDockPanel>(n)) : nullptr;
    };
    h.WindowExists = [this](int n) { return PanelWindowExists(n); };
    // A panel without a unit is passed over and writes nothing.
    const auto save = [this](int n, IniFile& ini) {
        if (TWindowUnit* unit =
                hooks_.PanelUnit ? hooks_.PanelUnit(static_cast<TDockPanel>(n)) : nullptr)
            unit->SaveSettings(&ini);
    };
    h.SaveWindow = save;
    // Without a window the unit's settings are those it read, or their defaults.
    h.SaveDefaults = save;
    h.PanelVisible = [this](int n) { return docks_->PanelVisible(n); };
    // The menu check is set along with the panel because SaveWorkSpace takes its set of windows
    // from these checks. A panel outside kAnalysisPanelOrder is shown without touching the menu.
    h.ShowPanel = [this](int n) {
        docks_->SetPanelVisible(n, true);
        for (std::size_t i = 0; i < kAnalysisPanelOrder.size(); ++i)
            if (kAnalysisPanelOrder[i] == n)
                if (TMenuItem* item = Item(kAnalysisItemNames[i])) item->SetChecked(true);
    };
    h.ActivatePanel = [this](int n) { docks_->SetActivePanel(n); };
    h.ShowWindow = [this](int n) {
        if (!PanelWindowExists(n) && hooks_.CreatePanelWindow)
            hooks_.CreatePanelWindow(static_cast<TDockPanel>(n));
        // Existence is tested again because the creating hook may be empty or may not have
        // produced a window; false tells the caller so.
        if (!PanelWindowExists(n)) return false;
        if (QWidget* w = docks_->Window(n)) w->show();
        return true;
    };
    h.BeginUpdate = [this] { docks_->Manager().BeginUpdate(); };
    h.EndUpdate = [this] { docks_->Manager().EndUpdate(); };
    h.RunPostponedSpectrum = [this] {
        if (hooks_.RunPostponedSpectrum) hooks_.RunPostponedSpectrum();
    };
    return h;
}

// Picks the folder option and the settings part for the dialog, asks for a file, remembers its
// folder and hands the file to workspaces_. folder points into unit_.Options, so assigning through
// it changes the option itself. Choosing "/w/a.ini" for sdLoadWorkSpace sets both LoadWorkSpaceDir
// and SaveOptionsDir to "/w/"; the other two dialogs change only their own folder.
void TfmMain::OpenOptions(TSettingsDialog dialog) {
    std::string* folder = nullptr;
    TOscSettingsPart part = spWorkSpace;
    switch (dialog) {
        case sdLoadWorkSpace:
            folder = &unit_.Options.LoadWorkSpaceDir;
            part = spWorkSpace;
            break;
        case sdLoadViewOpt:
            folder = &unit_.Options.LoadViewOptDir;
            part = spViewOpt;
            break;
        case sdLoadAxisPos:
            folder = &unit_.Options.LoadAxisPosDir;
            part = spAxisPos;
            break;
        default:
            // Other dialogs have no part to load, and leaving here keeps the null folder from
            // being dereferenced below.
            return;
    }
    const std::string file = hooks_.ChooseSettingsFile ? hooks_.ChooseSettingsFile(dialog, *folder)
                                                       : DesktopDialog(this, dialog, *folder);
    // The test stands before the folder is stored, so a cancelled choice or a missing file leaves
    // the options as they were. It also covers names that come from the hook.
    if (file.empty() || !FileExists(file)) return;
    *folder = FolderOf(file);
    // Workspaces are saved and loaded in one folder: the next save opens where this was.
    if (dialog == sdLoadWorkSpace) unit_.Options.SaveOptionsDir = *folder;
    workspaces_->LoadPart(file, part);
}

// Gathers the windows to save, asks for a file and writes the workspace there. windows is indexed
// by TDockPanel, not by menu position; the oscilloscope is preset, and a menu item that is not
// found counts as unchecked.
void TfmMain::SaveWorkSpace() {
    std::array<bool, kDockPanelCount> windows{};
    windows[dpOsc] = true;
    for (std::size_t i = 0; i < kAnalysisPanelOrder.size(); ++i) {
        const TMenuItem* item = Item(kAnalysisItemNames[i]);
        windows[static_cast<std::size_t>(kAnalysisPanelOrder[i])] =
            item != nullptr && item->Checked();
    }
    // The key is read before a dialog opens, while the user may still be holding it from the
    // click. queryKeyboardModifiers asks for the present state of the keyboard rather than that of
    // the last event.
    const bool control = hooks_.ControlHeld
                             ? hooks_.ControlHeld()
                             : QApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    if (control) {
        const bool chosen = hooks_.SelectWindows ? hooks_.SelectWindows(windows)
                                                 : SelectWorkspaceWindows(this, windows);
        // Declining the selection ends the save before a file name is asked for.
        if (!chosen) return;
    }
    // The folder workspaces are loaded from, so a workspace just saved is there to load.
    TMainOptions& o = unit_.Options;
    const std::string file = hooks_.ChooseSettingsFile
                                 ? hooks_.ChooseSettingsFile(sdSaveOptions, o.LoadWorkSpaceDir)
                                 : DesktopDialog(this, sdSaveOptions, o.LoadWorkSpaceDir);
    if (file.empty()) return;
    // Both folders are set before the write, so they follow the chosen file even if UpdateFile
    // then fails.
    o.SaveOptionsDir = o.LoadWorkSpaceDir = FolderOf(file);
    // An existing file is read first, so the sections this save does not write survive.
    IniFile ini(file);
    workspaces_->Save(ini, windows, config_.MainIni());
    if (!ini.UpdateFile()) ShowError(appTitle_, "Не удалось записать " + file);
}

void TfmMain::OpenWorkSpace(const std::string& file, const TWorkspaceChoice* choice) {
    const std::string path = ResolveSettingsFile(config_.ProgramFolder, file);
    // The callback holds a QPointer, which becomes null when the form is destroyed, so a late call
    // does nothing instead of reaching a dead object.
    QPointer<TfmMain> self(this);
    workspaces_->Open(path, choice, [self] {
        if (self) self->UpdateWindowMenu();
    });
}

}  // namespace vx
