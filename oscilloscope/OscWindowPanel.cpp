// The window's wiring of two panel parts: the synchronisation channel's autotune (its
// hooks, the start's wait for it) and the developer box.
#include <QLineEdit>
#include <cmath>

#include "core/acquisition/Registration.h"
#include "core/link/DevLink.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/DbgTool.h"
#include "oscilloscope/panel/OscLfcAutotune.h"

namespace vx {

void TfmOsc::AutoTuneLfc() {
    if (lfc_ == nullptr) WireLfcAutotune();
    lfc_->Run();
}

void TfmOsc::WireLfcAutotune() {
    if (lfc_ != nullptr) return;
    TLfcAutotuneHooks hooks;
    // A running registration holds the connection: no exchange of our own meanwhile.
    hooks.Link = [this]() -> DevLink* {
        const TRegistration* reg = Control().Registration();
        if (State().RegRunning || (reg != nullptr && reg->Running())) return nullptr;
        return env_.Link ? env_.Link() : nullptr;
    };
    hooks.Broadcast = [this](std::uint8_t code) {
        if (env_.Broadcast) env_.Broadcast(code);
    };
    hooks.Header = [this] { return State().AdcPrmBuilt; };
    hooks.Apply = [this](const TLfcSearch& s) {
        const TLfcApply a = LfcApplyFor(s, Controls.Trigger && State().TriggerCh == kSyncChannel);
        TOscChannelControls& th = Controls.Ch[kSyncChannel];
        th.Caption = a.Caption;
        th.Range = a.Range;
        // The channel-9 switch and the two detectors are one group.
        Controls.ThCh9 = false;
        Controls.ThPdP = a.PdP;
        Controls.ThPdN = a.PdN;
        if (a.MoveTrigger) Controls.TriggerMarker = a.TriggerMarker;
        ControlsToWidgets();
        if (TAxisControlToolEx* axis = ChannelAxis(kSyncChannel))
            axis->SetMinMax(-a.Range, a.Range);
        ChangeControlPrm();
    };
    lfc_ = new TOscLfcAutotune(this, std::move(hooks));
    lfc_->setObjectName("LfcAutotune");
    // The search holds the link: a start meanwhile is refused as busy.
    control_->View.StartRefusal = [this, refusal = control_->View.StartRefusal]() -> std::uint8_t {
        if (lfc_->Running()) return kErrBusy;
        return refusal ? refusal() : 0;
    };
    // Before every fresh start while the autotune switch is down: the start goes on when
    // the search is over.
    control_->View.SyncAutotune = [this](std::function<void()> then) {
        if (!Controls.ThAutoLfc) return false;
        lfc_->Run([then = std::move(then)](TLfcResult) { then(); });
        return true;
    };
}

void TfmOsc::WireDbgTool(QLineEdit* edit) {
    TDbgToolHooks hooks;
    hooks.MainWindow = [this] { return window(); };
    hooks.SetRanges = [this](double x) {
        for (int i = 0; i < kOscChannels; ++i) {
            TOscChannelControls& ch = Controls.Ch[static_cast<std::size_t>(i)];
            const double v = NearestRangeEntry(RangeKnobEntries(ch, i), x);
            if (!std::isnan(v)) ch.Range = v;
        }
        ControlsToWidgets();
        ChangeControlPrm();
    };
    hooks.ErrorBox = [this](const std::string& caption, const std::string& text) {
        ShowErrorBox(caption, text);
    };
    new TDbgTool(edit, std::move(hooks));
    edDbgTool = edit;
    edDbgTool->setVisible(env_.DebugMode);
}

}  // namespace vx
