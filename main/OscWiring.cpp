#include "main/OscWiring.h"

#include <QPointer>
#include <ctime>

#include "app/MainForm.h"
#include "core/acquisition/Registration.h"
#include "core/link/DevLink.h"
#include "main/DeviceWorker.h"
#include "main/Program.h"
#include "oscilloscope/OscFileMenu.h"
#include "oscilloscope/OscWindow.h"

namespace vx {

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
}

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
        // A cleared signal leaves the caption untitled.
        env.SetCaptionUntitled = [&form] { form.SetCaption(kUntitled); };
        auto* osc = new TfmOsc(program.Osc, w.Main, w.Joiner, std::move(env));
        osc->Control().SetRegistration(&w.Registration);
        osc->SetSidePanel(side);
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
        fileOsc = osc;
        return osc;
    });
    return fmOsc;
}

}  // namespace vx
