#include "main/OscWiring.h"

#include <QPointer>

#include "app/MainForm.h"
#include "core/acquisition/Registration.h"
#include "core/link/DevLink.h"
#include "main/DeviceWorker.h"
#include "main/Program.h"
#include "oscilloscope/OscFileOpen.h"
#include "oscilloscope/OscFileReader.h"
#include "oscilloscope/OscWindow.h"

namespace vx {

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
        auto* osc = new TfmOsc(program.Osc, w.Main, w.Joiner, std::move(env));
        osc->Control().SetRegistration(&w.Registration);
        osc->SetSidePanel(side);
        return osc;
    });
    // Data files: the window the File menu's Open reaches.
    FilesOsc() = fmOsc;
    return fmOsc;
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

}  // namespace vx
