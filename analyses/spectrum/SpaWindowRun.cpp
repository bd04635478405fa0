// The window's runs on the worker: the input and settings copied in the GUI thread, the
// engine's run on the runner, and its result applied here at the end.
#include <QPointer>
#include <memory>
#include <utility>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/spectrum/SpaWindow.h"

namespace vx {

// What one run owns: the worker reads Input and Settings and fills Run, nothing else.
struct TfmSpa::TRunJob {
    TRunJob(const TOscSnapshot& s, TSpaRuler ruler, TSpaCurve curve)
        : Input(s, std::move(ruler), std::move(curve)) {}
    TSpaInput Input;
    TSpaSettings Settings;
    TSpaEngine Engine;
    TSpaCalcRun Run;
};

void TfmSpa::Calculate() {
    if (!unit_.SettingsLoaded() || applying_) return;
    if (!isVisible()) {
        recalcPending_ = true;
        return;
    }
    recalcPending_ = false;
    // One run at a time; the newest state is read when this request runs.
    if (runner_->Running()) {
        rerun_ = true;
        return;
    }
    TOscSnapshot s;
    if (!Snapshot(s)) return;
    MarkFrame(s);
    ++runs_;
    // The trace being played is about to be replaced.
    if (player_) player_->CalculationStarts();
    auto job = std::make_shared<TRunJob>(s, Ruler(), curve_);
    job->Settings = RunSettings();
    // The run goes on from the shown one's request and errors, in the spare one's memory.
    job->Engine = std::move(spare_);
    job->Engine.SetMemo(engine_.Memo());
    QPointer<TfmSpa> self(this);
    runner_->Start(
        [job](TAnalysisRunner::TRun& run) {
            job->Run = RunSpa(job->Input, job->Settings, run.Sink(), std::move(job->Engine));
        },
        [self, job](bool cancelled) {
            if (self) self->FinishRun(*job, cancelled);
        });
}

void TfmSpa::FinishRun(TRunJob& job, bool cancelled) {
    TSpaResult& r = job.Run.Result;
    const bool stopped = cancelled || job.Run.Cancelled;
    if (stopped || r.Outcome == TSpaRunResult::Skipped) {
        // The window keeps what it shows (and its request, which a control that asked for
        // the stopped run has cleared); the run's arrays serve the next one.
        spare_ = std::move(r.Engine);
    } else {
        if (player_) player_->CalculationStarts();
        if (r.Outcome == TSpaRunResult::Failed) {
            // The error's timer may have fired while the run went: its panel stays shown.
            TSpaMemo memo = r.Engine.Memo();
            memo.FftError.Visible = engine_.FftError().Visible;
            r.Engine.SetMemo(memo);
        }
        spare_ = std::move(engine_);
        engine_ = std::move(r.Engine);
        // A curve edited while the run went stays as edited (its own run follows).
        if (curve_.X == job.Input.Curve.X && curve_.Y == job.Input.Curve.Y)
            curve_ = std::move(r.Curve);
        if (r.Outcome == TSpaRunResult::Failed) StartErrorTimer();
        FillSeries();
        ShowErrors();
    }
    if (forceNext_) engine_.ClearRequest();
    forceNext_ = false;
    if (OnCalcDone) OnCalcDone();
    if (rerun_) {
        rerun_ = false;
        Calculate();
    }
}

void TfmSpa::ClearRequest() {
    engine_.ClearRequest();
    if (runner_->Running()) forceNext_ = true;
}

bool TfmSpa::Calculating() const {
    return runner_->Running();
}

TProgressDialog* TfmSpa::Progress() const {
    return runner_->Progress();
}

}  // namespace vx
