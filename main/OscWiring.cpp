#include "main/OscWiring.h"

#include <QPointer>
#include <ctime>

#include "app/DockHost.h"
#include "app/MainForm.h"
#include "core/acquisition/Registration.h"
#include "core/link/DevLink.h"
#include "main/DeviceWorker.h"
#include "main/Program.h"
#include "oscilloscope/OscCloseQuery.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/OscWindowReach.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscNotesFile.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscMarkerBox.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "toolkit/SpinEdit.h"

namespace vx {

// Workspace settings: the window the workspace commands reach.
namespace {
QPointer<TfmOsc>& SettingsWindow() {
    static QPointer<TfmOsc> window;
    return window;
}
}  // namespace

namespace {
// The window the main menu's file items reach.
QPointer<TfmOsc> fileOsc;
}  // namespace

void ConnectOscFileMenu(TMainFormHooks& hooks) {
    const auto menu = [](void (TOscFileMenu::*fn)()) {
        return [fn] {
            if (fileOsc) (fileOsc->FileMenu().*fn)();
        };
    };
    hooks.FileNew = menu(&TOscFileMenu::btNewClick);
    hooks.FileSave = menu(&TOscFileMenu::btSaveClick);
    hooks.FileSaveFast = menu(&TOscFileMenu::AutoSaveDataFile);
    hooks.FileSaveSelect = menu(&TOscFileMenu::SaveSelectFile);
    hooks.FileOpen = [] {
        if (fileOsc && fileOsc->FileMenu().Hooks.OpenClick) fileOsc->FileMenu().Hooks.OpenClick();
    };
    hooks.SaveSelectEnabled = [] { return fileOsc && fileOsc->FileMenu().SaveSelectEnabled(); };
    hooks.RecordedSignal = [] { return fileOsc && fileOsc->FileMenu().RecordedSignal(); };
    // The close query: the oscilloscope's unsaved signal and its Save button, waited for.
    ConnectOscCloseQuery(hooks, [] { return fileOsc.data(); });
}

// Data files: the window the File menu's Open reaches.
namespace {
QPointer<TfmOsc>& FilesOsc() {
    static QPointer<TfmOsc> osc;
    return osc;
}
}  // namespace

QWidget* CreateProgramOscWindow(const TOscWiring& w, QWidget* side) {
    static QPointer<TfmOsc> fmOsc;
    CreateOscWindow(fmOsc, [&]() -> TfmOsc* {
        TOscWindowEnv env;
        TProgram& program = w.Program;
        DevLink& link = w.Link;
        TDeviceWorker& device = w.Device;
        TfmMain& form = w.Form;
        env.Broadcast = [&program](std::uint8_t code) { program.Units.NotifyAll(code); };
        // The search thread fills the calibration: it is read only when the search is over.
        env.Calibration = [&link, &device]() -> const TClbrData* {
            if (device.Busy() || link.Calibration().ClbrMissing) return nullptr;
            return &link.Calibration().ClbrData;
        };
        env.ErrorBox = [&form](const std::string& caption, const std::string& text) {
            form.ShowError(caption, text);
        };
        env.StartRefusal = [&device]() -> std::uint8_t { return device.Busy() ? kErrBusy : 0; };
        // Before a fresh start: the calibration block again while it is missing, or always
        // in a debugging run.
        env.CalibrationWanted = [&link, &form] {
            return form.DebugMode() || link.Calibration().ClbrMissing;
        };
        env.RereadCalibration = [&device, &form](std::function<void()> then) {
            device.RereadCalibration(form.DebugMode(), std::move(then));
        };
        env.OpenOptions = [&program](int page, const TOptionsContext& context) {
            if (!program.Options.CreateOptionsForm()) return;
            program.Options.Form()->ShowOptions(page, &context);
        };
        // The synchronisation autotune measures through the link unless a search holds it.
        env.Link = [&link, &device]() -> DevLink* { return device.Busy() ? nullptr : &link; };
        // The developer box with "-DEBUG".
        env.DebugMode = form.DebugMode();
        // A cleared signal leaves the caption untitled.
        env.SetCaptionUntitled = [&form] { form.SetCaption(kUntitled); };
        auto* osc = new TfmOsc(program.Osc, w.Main, w.Joiner, std::move(env));
        osc->Control().SetRegistration(&w.Registration);
        osc->SetSidePanel(side);
        // The channel tabs' sensor items choose from the sensor catalogue.
        if (w.Sensors) osc->ChannelTabs().SetSensorBox(w.Sensors);
        // The readouts' page of the settings dialog and its crank-angle edit while shown.
        TOscMarkerHooks& marks = osc->Markers().Hooks;
        marks.ShowOptions = [&program](int page) { program.Options.ShowOptions(page); };
        marks.OptionsRpmAngleEdit = [&program]() -> TSpinEdit* {
            TfmOptions* f = program.Options.Form();
            if (f == nullptr || !f->isVisible()) return nullptr;
            return dynamic_cast<TSpinEdit*>(f->Control("seOscRpmAngle"));
        };
        // The oscilloscope's docking panel, for the markers put by the analysis windows.
        marks.PanelHidden = [&form] { return !form.Docks().PanelVisible(dpOsc); };
        marks.ActivatePanel = [&form] {
            form.Docks().SetPanelVisible(dpOsc, true);
            form.Docks().SetActivePanel(dpOsc);
        };
        // Crank-angle ruler: the car list, the options dialog's ruler page and the car
        // values that dialog edits.
        TOscRuler& ruler = osc->Ruler();
        ruler.CarList = [&program] { return &program.SelectCar; };
        ruler.ShowRulerOptions = [&program, osc] {
            if (!program.Options.CreateOptionsForm()) return;
            const TOptionsContext context = OscOptionsContext(*osc);
            program.Options.Form()->ShowOptions(tsRuler, &context);
        };
        TOptionsTargets& targets = program.Options.Targets;
        targets.RulerValveCount = &ruler.RulerValveCount;
        targets.RulerToothCount = &ruler.RulerToothCount;
        targets.RulerToothSkip = &ruler.RulerToothSkip;
        targets.RulerToothTdp = &ruler.RulerToothTdp;
        // Workspace settings: the main configuration, the hint option and the car.
        TOscSettingsHooks& sh = osc->Settings().Hooks;
        sh.MainIni = [&program] { return program.Config.MainIni(); };
        sh.ShowHint = [&program] { return program.Main.Options.ShowHint; };
        sh.CurrentCar = [&program] { return &program.SelectCar.CurrentCar; };
        SettingsWindow() = osc;
        // The control panel's collapse shows the marker-position box by the main option.
        osc->MarkerPosBoxOption = [&program] { return program.Main.Options.MarkerPosBox; };
        // The car button works on the program's car list.
        osc->CarButton().SetCarList(&program.SelectCar);
        // The file commands: boxes, caption and recent files of the main window.
        TOscFileMenuHooks& fh = osc->FileMenu().Hooks;
        fh.ErrorBox = [&form](const std::string& caption, const std::string& text) {
            form.ShowError(caption, text);
        };
        fh.SetCaption = [&form](const std::string& text) { form.SetCaption(text); };
        fh.AddRecentFile = [&form](const std::string& path) { form.AddRecentFile(path); };
        fh.DeleteRecentFile = [&form](const std::string& path) { form.DeleteRecentFile(path); };
        fh.ProgramTitle = [&form] { return form.AppTitle(); };
        fh.ProgramFolder = [&program] { return program.Config.ProgramFolder; };
        TRegistration& reg = w.Registration;
        fh.ThreadsEnded = [&reg] { return !reg.Running(); };
        // The questions about unsaved work before Open and a new run: the main options and
        // the notes window.
        fh.AskSaveNew = [&program] { return program.Main.Options.AskSaveNew; };
        fh.AskSaveRem = [&program] { return program.Main.Options.AskSaveRem; };
        fh.NotesModified = [&program] {
            return program.Remark.Form() != nullptr && program.Remark.Form()->Modified();
        };
        fh.SaveNotes = [&program] {
            return program.Remark.Form() != nullptr && program.Remark.Form()->PressSave();
        };
        // Data files: the notes window's text goes into a save and comes back with an open.
        ConnectOscNotes(osc->FileMenu().Writer().Hooks, osc->FileReader().Hooks, program.Remark);
        fileOsc = osc;
        return osc;
    });
    // Data files: the window the File menu's Open reaches.
    FilesOsc() = fmOsc;
    return fmOsc;
}

void ConnectOscMenuHooks(TMainFormHooks& hooks, TProgram& program, const QPointer<QWidget>& osc,
                         std::function<const TCategorys*()> catalogue,
                         std::function<void(const TCategorys&)> setCatalogue) {
    const auto window = [&osc] { return qobject_cast<TfmOsc*>(osc.data()); };
    hooks.RecordedSignal = [window] {
        TfmOsc* o = window();
        return o != nullptr && o->RecordedSignal();
    };
    // A workspace drops the signal: after the question about an unsaved one (Cancel keeps
    // everything), with the untitled caption.
    hooks.AskSaveSignal = [window](std::function<void()> proceed) {
        if (TfmOsc* o = window())
            o->FileMenu().AskBeforeNewSignal(false, std::move(proceed));
        else
            proceed();
    };
    hooks.ClearOscData = [window] {
        if (TfmOsc* o = window()) o->Control().ClearData(true);
    };
    hooks.ShowSelectionBounds = [window, &program] {
        if (TfmOsc* o = window()) o->ShowSelectionBounds(program.Main.Options.ShowHint);
    };
    hooks.ShowZeroOffset = [window, &program, catalogue = std::move(catalogue),
                            setCatalogue = std::move(setCatalogue)] {
        TfmOsc* o = window();
        if (o == nullptr) return;
        TOscZeroOffsetHost& host = o->ZeroOffsetHost();
        host.SensorCatalogue = catalogue;
        host.SetSensorCatalogue = setCatalogue;
        host.HintOption = [&program] { return program.Main.Options.ShowHint; };
        o->ShowZeroOffset();
    };
    // The zero-offset window's slot of the broadcast (its window lives in the oscilloscope).
    program.Units.SetReceiver(TNotifyUnit::ZeroOffset, [window, &program](std::uint8_t code) {
        TfmOsc* o = window();
        if (o == nullptr) return;
        TOscZeroOffsetHost& host = o->ZeroOffsetHost();
        host.HintOption = [&program] { return program.Main.Options.ShowHint; };
        host.Notify(code);
    });
    // Tools → "Настройка…" edits the oscilloscope's chart and its tools like the
    // oscilloscope's own openers; its speed angle takes the oscilloscope's menu of angles.
    hooks.ShowOptions = [&program](int page) { program.Options.ShowOptions(page); };
    program.Options.ChartContext = [window] {
        TfmOsc* o = window();
        return o != nullptr ? OscOptionsContext(*o) : TOptionsContext{};
    };
    program.Options.PickTypicalAngle = [window](QPoint at) {
        TfmOsc* o = window();
        return o != nullptr ? o->Markers().PickRpmAngle(at.x(), at.y()) : -1;
    };
}

void SetOscDefaultWorkSpace(std::function<void(bool force)> load) {
    if (TfmOsc* osc = SettingsWindow())
        osc->Settings().Hooks.LoadDefaultWorkSpace = std::move(load);
}

// The workspace selector during a registration.
void SetOscSelectorEnabled(std::function<void(bool enabled)> set) {
    if (TfmOsc* osc = SettingsWindow()) osc->Settings().Hooks.SetSelectorEnabled = std::move(set);
}

// F12: the workspace selector the main side holds.
void SetOscWorkspaceSelector(std::function<bool()> enabled, std::function<void()> dropDown) {
    if (TfmOsc* osc = SettingsWindow()) {
        osc->WorkspaceSelectorEnabled = std::move(enabled);
        osc->DropDownWorkspaceSelector = std::move(dropDown);
    }
}

void ConnectOscWorkspaceHooks(TMainFormHooks& hooks) {
    hooks.SaveOscSettings = [](IniFile& ini) {
        if (TfmOsc* osc = SettingsWindow()) osc->SaveSettings(&ini);
    };
    hooks.LoadOscSettings = [](IniFile& ini, TOscSettingsPart part) {
        TfmOsc* osc = SettingsWindow();
        if (osc == nullptr) return;
        const TOscSettingsParts parts = part == spViewOpt   ? osp::spViewOpt
                                        : part == spAxisPos ? osp::spAxisPos
                                                            : osp::spWorkSpace;
        osc->LoadSettings(&ini, parts);
    };
}

bool OscKeyDown(int key, TShiftState shift) {
    TfmOsc* osc = FilesOsc();
    return osc != nullptr && osc->FormKeyDown(key, shift);
}

void ConnectOscKeys(TMainFormHooks& hooks) {
    hooks.KeyDown = [](TDockPanel window, int& key, TShiftState shift) {
        if (window != dpOsc || !OscKeyDown(key, shift)) return false;
        key = 0;  // the oscilloscope's: the main menu and the focused control do not see it
        return true;
    };
}

void OscOpenClick() {
    if (TfmOsc* osc = FilesOsc()) osc->btOpenClick();
}

void OscOpenDataFile(const std::string& path, bool ask) {
    if (TfmOsc* osc = FilesOsc()) osc->OpenDataFile(path, ask);
}

void WireOscDataFiles(TfmMain& form, TOscCatalogueHooks sensors, TProgram& program) {
    TfmOsc* osc = FilesOsc();
    if (osc == nullptr) return;
    TFileReaderHooks& r = osc->FileReader().Hooks;
    r.Catalogue = std::move(sensors.Get);
    r.SetCatalogue = std::move(sensors.Set);
    r.RenameIdOpt = [&program] { return program.Main.Options.RenameIdOpt; };
    TFileOpenHooks& o = osc->FileOpen().Hooks;
    o.ReadDataFileMode = [&program] { return program.Main.Options.ReadDataFileMode; };
    o.SetCaption = [&form](const std::string& text) { form.SetCaption(text); };
    o.AddRecentFile = [&form](const std::string& path) { form.AddRecentFile(path); };
    o.DeleteRecentFile = [&form](const std::string& path) { form.DeleteRecentFile(path); };
    o.ErrorBox = [&form](const std::string& caption, const std::string& text) {
        form.ShowError(caption, text);
    };
}

void ConnectOscWindowBlocks(const TWindowFileTable* writer, TWindowFileTable* reader) {
    TfmOsc* osc = FilesOsc();
    if (osc == nullptr) return;
    osc->FileReader().Hooks.Windows = reader;
    osc->FileMenu().Writer().Hooks.WindowTable = [writer] { return writer; };
}

}  // namespace vx
