// The efficacy window's online analysis: the window owns the registration (started here
// unless one runs, stopped at the end when it was started here) and the draw lock, and
// feeds the engine the record as it grows.
#include <QPushButton>
#include <algorithm>

#include "analyses/efficacy/CyfWindow.h"

namespace vx {

bool TfmCyf::StartLive() {
    TCyfEngine& e = engine_->Engine;
    const bool busy = host_.RegRunning();
    // A header without the crank channel's line is built again from the controls (after
    // Ctrl's new signal, say).
    const auto cps = static_cast<std::size_t>(std::clamp<int>(e.Input.Panel.CpsChannel, 0, 7));
    if (e.Input.OwnHeader.Offset[cps] == 0)
        e.Input.OwnHeader = host_.OwnHeader().value_or(TAdcPrm{});
    const bool prepared = e.PrepareCalc(false);
    phaseData_ = e.SharedPhase();
    if (prepared) TakeRunPrm(e.Input.Panel);
    ApplySteps(e.TakeSteps());
    if (prepared && !busy) host_.StartRegistration();
    if (prepared && host_.RegRunning()) {
        startedRegistration_ = !busy;
        TOscSnapshot s;
        Snapshot(s);
        ApplySteps(e.Begin(s.Source).Steps);
        if (e.Prm.Options.LockDraw) host_.SetDrawLock(kCyfDrawLockBit, true);
        return true;
    }
    startedRegistration_ = false;
    if (prepared) e.DropLive();
    btCalc->setChecked(false);
    UpdateCalcButton();
    return false;
}

void TfmCyf::EndLive(const TCyfLiveOut& out) {
    host_.SetDrawLock(kCyfDrawLockBit, false);
    // The final pass's points go to the oscilloscope before its registration stops.
    ApplySteps(out.Steps);
    if (!out.Ended) return;
    btCalc->setChecked(false);
    UpdateCalcButton();
    if (startedRegistration_ && host_.RegRunning()) host_.StopRegistration();
}

void TfmCyf::StopLive() {
    if (calculating_) return;
    EndLive(engine_->Engine.End());
    btCalc->setChecked(false);
    UpdateCalcButton();
    ShowLines();
}

void TfmCyf::SignalGrown() {
    TCyfEngine& e = engine_->Engine;
    if (calculating_ || !btCalc->isChecked() || !e.LiveRunning) return;
    TOscSnapshot s;
    if (!Snapshot(s) || s.SignalMode != TSignalMode::Recorder) return;
    const TCyfLiveOut out = e.Feed(s.Source);
    if (out.Ended)
        EndLive(out);
    else
        ApplySteps(out.Steps);
    analysedHeader_ = s.Header;
    ShowLines();
    ShowGearTab();
}

bool TfmCyf::LiveRunning() const {
    return engine_->Engine.LiveRunning;
}

}  // namespace vx
