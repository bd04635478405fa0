// The window's settings host: the history's hooks, the workspace controls during a
// registration and the first show.
#include "oscilloscope/settings/OscSettings.h"

#include <QEvent>
#include <QInputDialog>
#include <QLineEdit>
#include <cmath>

#include "app/CarPrm.h"
#include "app/MainStartup.h"
#include "oscilloscope/signal/OscOptions.h"

namespace vx {

// ---- The host ----

TOscSettingsHost::TOscSettingsHost(TOscSettingsWindow& window) : window_(window) {
    // Show events of the owner widget reach eventFilter through this.
    window.Owner().installEventFilter(this);
}

// The flag is set before anything else because the SelectorEnabled hook given to the history reads
// it, so the button update at the end must already find the new state.
void TOscSettingsHost::RegistrationChanged(bool running) {
    selectorEnabled_ = !running;
    if (Hooks.SetSelectorEnabled) Hooks.SetSelectorEnabled(selectorEnabled_);
    window_.SetCarEnabled(selectorEnabled_);
    if (History != nullptr) History->UpdateHistoryButton();
}

// The hook can only narrow the answer: while a registration runs the result is false whatever the
// hook would say.
bool TOscSettingsHost::SelectorEnabled() const {
    return selectorEnabled_ && (!Hooks.SelectorEnabled || Hooks.SelectorEnabled());
}

// The lambdas capture this, so the host must outlive the history using them. They look into Hooks
// at each call, so a hook may be set after this returns.
TWorkspaceHistoryHooks TOscSettingsHost::HistoryHooks() {
    TWorkspaceHistoryHooks h;
    h.SaveSettings = [this](IniFile& ini) { window_.SaveSettings(&ini); };
    h.LoadSettings = [this](IniFile& ini, TOscSettingsPart part) {
        window_.LoadSettings(&ini, part == spViewOpt   ? osp::spViewOpt
                                   : part == spAxisPos ? osp::spAxisPos
                                                       : osp::spWorkSpace);
    };
    h.ClearData = [this] {
        if (Hooks.ClearData) Hooks.ClearData();
    };
    h.PanelCaption = [] { return std::string(kDockPanelCaptions[dpOsc]); };
    h.Now = [this] { return Hooks.Now ? Hooks.Now() : HistoryClockNow(); };
    h.AskWorkSpace = [this] { return window_.Options().AskWorkSpace; };
    // A cancelled box leaves name as it was and returns false.
    h.AskName = [this](std::string& name) {
        if (Hooks.AskName) return Hooks.AskName(name);
        bool ok = false;
        const QString text =
            QInputDialog::getText(&window_.Owner(), QString::fromUtf8(kHistoryAskCaption), {},
                                  QLineEdit::Normal, QString::fromStdString(name), &ok);
        if (ok) name = text.toStdString();
        return ok;
    };
    h.SelectorEnabled = [this] { return SelectorEnabled(); };
    return h;
}

// Returns false on both paths, so the owner still handles the event itself.
bool TOscSettingsHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_.Owner() || event->type() != QEvent::Show) return false;
    window_.Shown();
    // The default workspace comes after Shown, over the settings loaded there. The flag is set
    // before the hook runs, so a show caused by the load does not start it again.
    if (!shown_) {
        shown_ = true;
        if (window_.Options().DefWorkSpaceStr && Hooks.LoadDefaultWorkSpace)
            Hooks.LoadDefaultWorkSpace(false);
    }
    return false;
}

void ApplyCarToRulerKeys(const TCarPrm& car, TOscRulerKeys& keys) {
    if (!car.CylinderOrder.empty()) keys.CylinderOrder = car.CylinderOrder;
    if (!std::isnan(car.SparkAngle)) keys.SparkAngle = car.SparkAngle;
    if (car.ValveCount > 0) keys.ValveCount = car.ValveCount;
    // With 60, 2 and 0 given, none of the three changes.
    if (car.ToothCount > 0 && car.ToothSkip > 0 && car.ToothTdp > 0) {
        keys.ToothCount = car.ToothCount;
        keys.ToothSkip = car.ToothSkip;
        keys.ToothTdp = car.ToothTdp;
    }
    // The order here must match that of ValveAngles.
    const double angles[] = {car.OC, car.OO, car.CO, car.CC};
    for (std::size_t i = 0; i < 4; ++i)
        if (!std::isnan(angles[i])) keys.ValveAngles[i] = angles[i];
    if (car.Vvt == 0 || car.Vvt == 1) keys.RangeVvt = car.Vvt == 1;
}

}  // namespace vx
