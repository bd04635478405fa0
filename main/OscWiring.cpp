#include "main/OscWiring.h"

#include <QPointer>

#include "app/MainForm.h"
#include "core/acquisition/Registration.h"
#include "core/link/DevLink.h"
#include "main/DeviceWorker.h"
#include "main/Program.h"
#include "oscilloscope/OscRuler.h"
#include "oscilloscope/OscWindow.h"

namespace vx {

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
        // Crank-angle ruler: the car list, the options dialog's ruler page and the car
        // values that dialog edits.
        TOscRuler& ruler = osc->Ruler();
        ruler.CarList = [&program] { return &program.SelectCar; };
        ruler.ShowRulerOptions = [&program, osc] {
            if (!program.Options.CreateOptionsForm()) return;
            TOptionsContext context;
            context.Chart = osc->chMain;
            context.ScrollBar = osc->cscbMain;
            context.Ruler = osc->Ruler().rvtxMain;
            program.Options.Form()->ShowOptions(tsRuler, &context);
        };
        TOptionsTargets& targets = program.Options.Targets;
        targets.RulerValveCount = &ruler.RulerValveCount;
        targets.RulerToothCount = &ruler.RulerToothCount;
        targets.RulerToothSkip = &ruler.RulerToothSkip;
        targets.RulerToothTdp = &ruler.RulerToothTdp;
        return osc;
    });
    return fmOsc;
}

}  // namespace vx
