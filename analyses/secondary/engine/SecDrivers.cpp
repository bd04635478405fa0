#include "analyses/secondary/engine/SecDrivers.h"

#include <algorithm>
#include <utility>

#include "analyses/common/Messages.h"

namespace vx {

const std::vector<TSecMessage>& SecMessageTable() {
    using namespace sec_text;
    static const std::vector<TSecMessage> table = {
        {TResultTag::Info, kStart},
        {TResultTag::Info, kFinish},
        {TResultTag::Info, kNoCycle},
        {TResultTag::Error, kChannelOff},
        {TResultTag::Warning, kNoSync},
        {TResultTag::Error, kBadMode},
        {TResultTag::Error, kRateError},
        {TResultTag::Warning, kRateWarning},
        {TResultTag::Error, kTooShort},
        {TResultTag::Error, kBadOrder},
        {TResultTag::Warning, kDisPolarity},
        {TResultTag::Error, kDisSensors},
        {TResultTag::Warning, kDisSensors},
        {TResultTag::Error, kNoResources},
        {TResultTag::Warning, kInverted},
        {TResultTag::Warning, kIdleRange},
        {TResultTag::Error, kNoAccess},     // after kAnalysisAborted
        {TResultTag::Error, kStepFailed},   // after kAnalysisAborted
    };
    return table;
}

bool SourceMatches(const TAdcPrm& result, const TAdcPrm& cur, std::uint8_t signalMode) {
    return signalMode == kSnapModeRecorder && cur.Rate == result.Rate &&
           cur.ChannelsOn == result.ChannelsOn && cur.ChannelOn == result.ChannelOn &&
           cur.ScanList == result.ScanList && cur.Gain == result.Gain &&
           cur.Offset == result.Offset && cur.Samples >= result.Samples;
}

TCopySelectItems UpdateCopySelectMenu(bool mainSelection) {
    return {mainSelection, mainSelection, mainSelection};
}

TSecAnalysis::TSecAnalysis(TResultList& list, TSecDriverHooks hooks, TSecHooks engineHooks)
    : list_(list), hooks_(std::move(hooks)), outer_(engineHooks) {
    TSecHooks h = std::move(engineHooks);
    h.CalcRecord = [this](TSecEngine&) { CalcRecord(); };
    h.FinishCalc = [this](TSecEngine&) { FinishCalc(); };
    h.FrameStages = [this](TSecEngine& e) {
        if (outer_.FrameStages) outer_.FrameStages(e);
        if (e.Prm.Settings.Mode != kSecModeSequential) return;
        TSecProbeHooks p = hooks_.Probe;
        p.RegistrationRunning = hooks_.RegistrationRunning;
        p.ShowPanel = [this](bool visible) {
            Panel.Visible = visible;
            if (hooks_.Probe.ShowPanel) hooks_.Probe.ShowPanel(visible);
        };
        p.PanelVisible = [this] { return Panel.Visible; };
        p.UpdatePanel = [this] {
            UpdateContiguousPanel(Panel, engine_->Prm, engine_->Input.Options);
            if (hooks_.Probe.UpdatePanel) hooks_.Probe.UpdatePanel();
        };
        TrackSequentialProbe(e.Prm, p);
    };
    // A new analysis starts the statistics afresh.
    h.ResetViews = [this] {
        Stats = {};
        if (outer_.ResetViews) outer_.ResetViews();
    };
    h.HideSequential = [this] {
        Panel.Visible = false;
        if (outer_.HideSequential) outer_.HideSequential();
    };
    engine_ = std::make_unique<TSecEngine>(list_, std::move(h));
}

std::string TSecAnalysis::Now() const {
    return outer_.Now ? outer_.Now() : std::string();
}

void TSecAnalysis::ShowResultPanel() {
    if (outer_.ShowResultPanel) outer_.ShowResultPanel();
}

TSignalSource TSecAnalysis::Current() const {
    return hooks_.CurrentSignal ? hooks_.CurrentSignal() : engine_->Prm.Work.Source;
}

void TSecAnalysis::CalcRecord() {
    stopped_ = false;
    list_.AddInfo(std::string(sec_text::kStart) + Now());
    const auto total = static_cast<std::int64_t>(engine_->Prm.Work.Source.Header.Samples);
    dialog_ = total > kSecDialogSamples;
    if (dialog_) {
        if (hooks_.ShowProgress)
            hooks_.ShowProgress(sec_text::kProgressCaption, sec_text::kProgressStop, total);
        if (hooks_.Broadcast) hooks_.Broadcast(kSecWindowsDisabled);
    }
    if (!hooks_.RunRecord) {
        RunRecordChunks();
        EndRecord();
        return;
    }
    recordRunning_ = true;
    hooks_.RunRecord([this] { RunRecordChunks(); },
                     [this] {
                         recordRunning_ = false;
                         EndRecord();
                     });
}

void TSecAnalysis::RunRecordChunks() {
    TSecEngine& e = *engine_;
    TSecWork& w = e.Prm.Work;  // the record itself stays when an inversion resets it
    const auto total = [&] { return static_cast<std::int64_t>(w.Source.Header.Samples); };
    TProgressSink sink(
        [this](std::int64_t done, std::int64_t) { return hooks_.Progress && hooks_.Progress(done); },
        hooks_.Clock);
    if (dialog_) sink.Start();
    // An automatic inversion starts the range over from the first sample.
    e.RunChunks(total(), kSecChunk, [&] {
        if (dialog_ && !sink.Step(w.Unpack.End, total())) {
            stopped_ = true;
            return false;
        }
        return true;
    });
    e.FreeCalcBuffers();
}

void TSecAnalysis::EndRecord() {
    TSecEngine& e = *engine_;
    if (dialog_) {
        if (hooks_.Broadcast) hooks_.Broadcast(kSecWindowsEnabled);
        if (hooks_.FocusDock) hooks_.FocusDock();
        if (hooks_.CloseProgress) hooks_.CloseProgress();
    }
    if (e.Prm.Work.CalcError)
        ShowResultPanel();
    else
        list_.AddInfo(std::string(sec_text::kFinish) + Now());
    if (e.Prm.Results.FrameCount == 0) {
        NoCycleLines();
        return;
    }
    e.HasResults = 1;
    if (hooks_.SetFrames) hooks_.SetFrames(e.Prm.Results.FrameCount, true);
    FillStatistics(false);
}

void TSecAnalysis::CalcLiveStep() {
    TSecEngine& e = *engine_;
    TSecWork& w = e.Prm.Work;
    if (!e.LiveCalc || w.LiveFinished || w.CalcError) return;
    // However long the gap since the last step (a stall), it is analysed in chunks the
    // buffers hold.
    e.LiveStep(Current());
    if (w.CalcError)
        FinishCalc();
    else
        ShowCalcResults();
}

void TSecAnalysis::FinishCalc() {
    TSecEngine& e = *engine_;
    TSecWork& w = e.Prm.Work;
    if (hooks_.CurrentSignal) w.ResultHeader = hooks_.CurrentSignal().Header;
    e.LiveCalc = 0;
    if (outer_.SetDrawLock) outer_.SetDrawLock(false);
    if (w.LiveFinished) return;
    w.LiveFinished = 1;
    if (outer_.UpdateCalcButton) outer_.UpdateCalcButton();
    e.FreeCalcBuffers();
    if (e.CalcStartedRun && hooks_.RegistrationRunning && hooks_.RegistrationRunning() &&
        hooks_.StopRegistration)
        hooks_.StopRegistration();
    if (w.CalcError)
        ShowResultPanel();
    else
        list_.AddInfo(std::string(sec_text::kFinish) + Now());
    ShowCalcResults();
}

void TSecAnalysis::ShowCalcResults() {
    TSecEngine& e = *engine_;
    if (e.Prm.Results.FrameCount > 0) {
        e.HasResults = 1;
        const bool last = !hooks_.ScrollAtLast || hooks_.ScrollAtLast();
        if (hooks_.SetFrames) hooks_.SetFrames(e.Prm.Results.FrameCount, last);
        FillStatistics(false);
    } else if (e.Prm.Work.LiveFinished) {
        NoCycleLines();
    }
}

void TSecAnalysis::NoCycleLines() {
    // Without the first-cylinder pulses the frames cannot start: the same line as the check
    // gives a live run whose synchronisation channel is off.
    if (engine_->SyncPulsesMissing()) list_.AddError(sec_text::kChannelOff);
    list_.AddInfo(sec_text::kNoCycle);
    ShowResultPanel();
}

void TSecAnalysis::FillStatistics(bool full) {
    TSecStatRequest rq;
    rq.Full = full;
    rq.Unit = hooks_.StorageUnit ? hooks_.StorageUnit() : TStorageUnit::Ms;
    rq.Options = StatOptions;
    rq.Live = engine_->LiveCalc != 0;
    vx::FillStatistics(engine_->Prm, Stats, rq, hooks_.Stat);
}

bool TSecAnalysis::SourceMatches(const TAdcPrm& cur, std::uint8_t signalMode) const {
    return vx::SourceMatches(engine_->Prm.Work.ResultHeader, cur, signalMode);
}

}  // namespace vx
