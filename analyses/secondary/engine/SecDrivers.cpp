/*
 * Drives the engine through a recorded or a live analysis and packs the outcome of each call into
 * a TSecRun. A recorded signal goes through Start and then RunStarted, with Run doing both; a live
 * one goes through Prepare, Begin, repeated Feed and finally End. The engine queues steps while
 * the drivers add message lines to the result list, and Take moves both into the run being
 * returned. Results, error state and the finished flag stay in the engine's Prm between calls, so
 * the order of calls matters.
 */
#include "analyses/secondary/engine/SecDrivers.h"

#include <algorithm>
#include <utility>

#include "analyses/common/Messages.h"

namespace vx {

const std::vector<TSecMessage>& SecMessageTable() {
    using namespace sec_text;
    // Text alone does not identify an entry, since kDisSensors appears both as an error and as a
    // warning. The start and finish texts are only prefixes of the lines shown, because Now() is
    // appended to them.
    static const std::vector<TSecMessage> table = {
        {TResultTag::Info, kStart},
        {TResultTag::Info, kFinish},
        {TResultTag::Info, kNoCycle},
        {TResultTag::Warning, kNoSyncFrames},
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
        {TResultTag::Error, kNoAccess},    // after kAnalysisAborted
        {TResultTag::Error, kStepFailed},  // after kAnalysisAborted
    };
    return table;
}

// Only Recorder mode can match. The settings must be equal, but the current record may be longer:
// a result over 1000 samples matches a source of 1200 and not one of 900.
bool SourceMatches(const TAdcPrm& result, const TAdcPrm& cur, TSignalMode signalMode) {
    return signalMode == TSignalMode::Recorder && cur.Rate == result.Rate &&
           cur.ChannelsOn == result.ChannelsOn && cur.ChannelOn == result.ChannelOn &&
           cur.ScanList == result.ScanList && cur.Gain == result.Gain &&
           cur.Offset == result.Offset && cur.Samples >= result.Samples;
}

TCopySelectItems UpdateCopySelectMenu(bool mainSelection) {
    return {mainSelection, mainSelection, mainSelection};
}

TSecAnalysis::TSecAnalysis(TResultList& list)
    : list_(list), engine_(std::make_unique<TSecEngine>(list)) {}

std::string TSecAnalysis::Now() const {
    return engine_->Input.Now ? engine_->Input.Now() : std::string();
}

// Empties the engine's queue, so a step is delivered once and a run taken twice collects both
// batches in order. Panel and Stats are brought up to date on the way.
TSecRun& TSecAnalysis::Take(TSecRun& run) {
    TSecEngine& e = *engine_;
    bool update = false;
    for (const TSecStep& step : e.Steps) {
        // A new analysis (or an inversion's start over) starts the statistics afresh.
        if (step.Kind == TSecStepKind::ResetViews) Stats = {};
        if (step.Kind == TSecStepKind::UpdateSequential) update = true;
        run.Steps.push_back(step);
    }
    e.Steps.clear();
    Panel.Visible = e.SequentialVisible;
    // Done after the loop, so several UpdateSequential steps cause a single refresh.
    if (update) UpdateContiguousPanel(Panel, e.Prm, e.Input.Options);
    run.Lines = list_;
    run.Result.FrameCount = e.Prm.Results.FrameCount;
    return run;
}

TSecRun TSecAnalysis::Reset() {
    engine_->ResetCalc();
    engine_->HasResults = 0;
    TSecRun run;
    return Take(run);
}

TSecRun TSecAnalysis::Run(const TSecCalcInput& input, TProgressSink& progress) {
    TSecRun run = Start(input);
    if (!run.Result.Going) return run;
    TSecRun rest = RunStarted(progress);
    // Steps were drained by the first Take and must be joined, whereas the later lines and result
    // replace the earlier ones.
    run.Steps.insert(run.Steps.end(), rest.Steps.begin(), rest.Steps.end());
    run.Lines = std::move(rest.Lines);
    run.Result = rest.Result;
    run.Cancelled = rest.Cancelled;
    return run;
}

TSecRun TSecAnalysis::StartWith(const TSecCalcInput& input, bool (TSecEngine::*start)()) {
    TSecEngine& e = *engine_;
    // The caller may pass the engine's own Input to start again with unchanged settings; that
    // needs no assignment.
    if (&input != &e.Input) e.Input = input;
    TSecRun run;
    run.Result.Going = (e.*start)();
    return Take(run);
}

TSecRun TSecAnalysis::Start(const TSecCalcInput& input) {
    return StartWith(input, &TSecEngine::StartRecord);
}

// Does not check that the start succeeded; Run does so by testing Going first.
TSecRun TSecAnalysis::RunStarted(TProgressSink& progress) {
    TSecRun run;
    run.Result.Going = true;
    stopped_ = false;
    list_.AddInfo(std::string(sec_text::kStart) + Now());
    RecordChunks(run, progress);
    stopped_ = run.Cancelled;
    EndRecord(run);
    return Take(run);
}

void TSecAnalysis::RecordChunks(TSecRun& run, TProgressSink& progress) {
    TSecEngine& e = *engine_;
    TSecWork& w = e.Prm.Work;  // the record itself stays when an inversion resets it
    const auto total = [&] { return static_cast<std::int64_t>(w.Source.Header.Samples); };
    // A short record runs without a dialog to step.
    const bool dialog = total() > kSecDialogSamples;
    // An automatic inversion starts the range over from the first sample.
    e.RunChunks(total(), kSecChunk, [&] {
        if (dialog && !progress.Step(w.Unpack.End, total())) {
            run.Cancelled = true;
            return false;
        }
        return true;
    });
    e.FreeCalcBuffers();
}

// A cancelled run also comes here, so it gets the finish line and shows the frames found so far.
void TSecAnalysis::EndRecord(TSecRun& run) {
    TSecEngine& e = *engine_;
    if (e.Prm.Work.CalcError)
        e.Step(TSecStepKind::ShowResultPanel);
    else
        list_.AddInfo(std::string(sec_text::kFinish) + Now());
    if (e.Prm.Results.FrameCount == 0) {
        NoCycleLines();
        return;
    }
    e.HasResults = 1;
    e.Step({TSecStepKind::Frames, 0, e.Prm.Results.FrameCount, true});
    // Take must come before the statistics are filled: a ResetViews step still in the queue would
    // otherwise clear them in the final Take.
    Take(run);
    FillStatistics(false);
}

TSecRun TSecAnalysis::Prepare(const TSecCalcInput& input) {
    return StartWith(input, &TSecEngine::PrepareLive);
}

TSecRun TSecAnalysis::Begin(const TSecChunk& first) {
    TSecEngine& e = *engine_;
    e.Input.RegistrationRunning = first.RegistrationRunning;
    e.BeginLive(static_cast<std::int64_t>(first.Source.Header.Samples));
    TSecRun run;
    run.Result.Going = true;
    return Take(run);
}

TSecRun TSecAnalysis::Feed(const TSecChunk& chunk) {
    TSecEngine& e = *engine_;
    TSecWork& w = e.Prm.Work;
    TSecRun run;
    // After an error or the end, further chunks are ignored, though steps still queued are
    // delivered.
    if (!e.LiveCalc || w.LiveFinished || w.CalcError) return Take(run);
    run.Result.Going = true;
    e.Input.RegistrationRunning = chunk.RegistrationRunning;
    // However long the gap since the last step (a stall), it is analysed in chunks the
    // buffers hold.
    e.LiveStep(chunk.Source);
    if (w.CalcError)
        Finish(run, chunk);
    else
        ShowCalcResults(run, chunk.AtLastFrame);
    return Take(run);
}

TSecRun TSecAnalysis::End(const TSecChunk& current) {
    TSecRun run;
    Finish(run, current);
    return Take(run);
}

// Reached from End or from an error in Feed. If both happen, the second call only renews the
// header, clears LiveCalc and queues the DrawLock step, so the finish line and results are not
// repeated.
void TSecAnalysis::Finish(TSecRun& run, const TSecChunk& current) {
    TSecEngine& e = *engine_;
    TSecWork& w = e.Prm.Work;
    // SourceMatches later compares the current source with this header.
    w.ResultHeader = current.Source.Header;
    e.LiveCalc = 0;
    run.Result.Going = false;
    e.Step({TSecStepKind::DrawLock, 0, 0, false});
    if (w.LiveFinished) return;
    // Set before ShowCalcResults, which reports a missing cycle only once the run has finished.
    w.LiveFinished = 1;
    e.FreeCalcBuffers();
    run.Result.Finished = true;
    if (w.CalcError)
        e.Step(TSecStepKind::ShowResultPanel);
    else
        list_.AddInfo(std::string(sec_text::kFinish) + Now());
    ShowCalcResults(run, current.AtLastFrame);
}

void TSecAnalysis::ShowCalcResults(TSecRun& run, bool lastCurrent) {
    TSecEngine& e = *engine_;
    if (e.Prm.Results.FrameCount > 0) {
        e.HasResults = 1;
        e.Step({TSecStepKind::Frames, 0, e.Prm.Results.FrameCount, lastCurrent});
        Take(run);
        FillStatistics(false);
    } else if (e.Prm.Work.LiveFinished) {
        NoCycleLines();
    }
}

void TSecAnalysis::NoCycleLines() {
    // Without the first-cylinder pulses the frames cannot start: the same line as the check
    // gives a live run whose synchronisation channel is off, then that sparks were found
    // and no work cycle could be told without the pulses (not that none was found).
    if (engine_->SyncPulsesMissing()) {
        list_.AddError(sec_text::kChannelOff);
        list_.AddWarning(sec_text::kNoSyncFrames);
    } else {
        list_.AddInfo(sec_text::kNoCycle);
    }
    engine_->Step(TSecStepKind::ShowResultPanel);
}

void TSecAnalysis::FillStatistics(bool full) {
    TSecStatRequest rq;
    rq.Full = full;
    rq.Unit = StorageUnit;
    rq.Options = StatOptions;
    rq.Live = engine_->LiveCalc != 0;
    // The vx:: prefix is needed because the member of the same name hides the free function.
    vx::FillStatistics(engine_->Prm, Stats, rq);
}

bool TSecAnalysis::SourceMatches(const TAdcPrm& cur, TSignalMode signalMode) const {
    return vx::SourceMatches(engine_->Prm.Work.ResultHeader, cur, signalMode);
}

}  // namespace vx
