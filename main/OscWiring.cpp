#include "main/OscWiring.h"

#include <QPointer>

#include "app/MainForm.h"
#include "core/acquisition/Registration.h"
#include "core/link/DevLink.h"
#include "main/DeviceWorker.h"
#include "main/Program.h"
#include "oscilloscope/OscWindow.h"

namespace vx {

// Workspace settings: the window the workspace commands reach.
namespace {
QPointer<TfmOsc>& SettingsWindow() {
    static QPointer<TfmOsc> window;
    return window;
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
        auto* osc = new TfmOsc(program.Osc, w.Main, w.Joiner, std::move(env));
        osc->Control().SetRegistration(&w.Registration);
        osc->SetSidePanel(side);
        // Workspace settings: the main configuration, the hint option and the car.
        TOscSettingsHooks& sh = osc->Settings().Hooks;
        sh.MainIni = [&program] { return program.Config.MainIni(); };
        sh.ShowHint = [&program] { return program.Main.Options.ShowHint; };
        sh.CurrentCar = [&program] { return &program.SelectCar.CurrentCar; };
        SettingsWindow() = osc;
        // The car button works on the program's car list.
        osc->CarButton().SetCarList(&program.SelectCar);
        return osc;
    });
    return fmOsc;
}

void SetOscDefaultWorkSpace(std::function<void(bool force)> load) {
    if (TfmOsc* osc = SettingsWindow())
        osc->Settings().Hooks.LoadDefaultWorkSpace = std::move(load);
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

}  // namespace vx
