// The efficacy window's offline analysis: the input collected from the controls and the
// oscilloscope before the run, the engine's whole run on the runner's worker, and after it
// the run's steps, lines and data applied here.
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <algorithm>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfGearTab.h"
#include "analyses/efficacy/CyfWindow.h"
#include "toolkit/SpeedButton.h"

namespace vx {

void TfmCyf::MakeEngine() {
    engine_ = std::make_shared<TEngineBox>();
    phaseData_ = engine_->Engine.SharedPhase();
    engine_->Engine.Now = [] { return QTime::currentTime().toString("HH:mm:ss").toStdString(); };
}

TCyfCalcInput TfmCyf::CalcInput() {
    ReadCalcPrm();
    TCyfCalcInput in;
    Snapshot(in.Snapshot);
    // A new analysis takes the panel as it stands: a result on the screen keeps its own
    // parameters only until the next run replaces it (a phase channel chosen after a run
    // is analysed by the next one).
    in.Panel = panelPrm_;
    TCyfOptions& o = in.Options;
    const TCyfUnitOptions& u = settings_.Options;
    o.BarIdle = static_cast<std::uint8_t>(settings_.BarIdle);
    o.BarWork = static_cast<std::uint8_t>(settings_.BarWork);
    o.LfcToothTdp = u.LfcToothTdp;
    o.ResultPanel = u.ResultPanel;
    o.LockDraw = u.LockDraw;
    o.CpsDigitalPeriod = u.CpsDigitalPeriod;
    o.CalcSelect = btCalcSelect->Down();
    o.MarkerCycle = btMarkerCycle->Down();
    o.Debug = btDebug->Down();
    std::copy(settings_.SaLoads.begin(), settings_.SaLoads.end(), o.SaLoadChecked.begin());
    in.OrderValid = orderValid_;
    for (int k = 0; k < kCyfPhaseWindows; ++k)
        in.PhaseBoxes[static_cast<std::size_t>(k)] =
            cbChPhase[static_cast<std::size_t>(k)]->currentIndex();
    if (const std::optional<TAdcPrm> own = host_.OwnHeader()) in.OwnHeader = *own;
    return in;
}

void TfmCyf::ApplySteps(const TCyfSteps& steps) {
    for (const TCyfStep& step : steps) {
        switch (step.Kind) {
            case TCyfStepKind::ClearViews:
                ClearCharts();
                break;
            case TCyfStepKind::ClearDbgPoints:
                host_.ClearDbgPoints(kCyfDbgPointsKey);
                break;
            case TCyfStepKind::ShowResultPanel:
                btResultPanel->SetDown(true);
                gbResult->setVisible(true);
                settings_.Buttons.ResultPanel = true;
                break;
            case TCyfStepKind::PreparePhase:
                ClearPhaseWindows();
                SetPhaseConversions();
                break;
            case TCyfStepKind::DbgPoints:
                for (const TCyfDbgPoint& d : step.Points)
                    host_.AddDbgPoint(static_cast<std::uint8_t>(d.Channel), d.Text, d.Visible,
                                      d.Key, static_cast<std::uint8_t>(d.Corner), d.Colour, d.Value,
                                      d.Time);
                break;
            case TCyfStepKind::OscView:
                host_.SetOscView(step.From, step.To);
                break;
        }
    }
}

void TfmCyf::CalcClick(bool ctrl) {
    if (calculating_) return;
    TCyfEngine& e = engine_->Engine;
    const bool offline = unit_.OfflineReady();
    if (offline && !ctrl) {
        RunOffline();
        return;
    }
    e.Input = CalcInput();
    if (offline && ctrl) {
        // A new empty signal and the online analysis on it: the button goes down.
        btCalc->setCheckable(true);
        btCalc->setChecked(true);
    }
    switch (CalcDecision(offline, ctrl, btCalc->isChecked(), e.Busy())) {
        case TCyfCalcAction::NewSignalStartLive:
            host_.NewRecording();
            StartLive();
            break;
        case TCyfCalcAction::StartLive:
            StartLive();
            break;
        case TCyfCalcAction::StopLive:
            EndLive(e.End());
            break;
        case TCyfCalcAction::None:
        case TCyfCalcAction::Offline:
            break;
    }
    if (e.LiveRunning) analysedHeader_ = e.Input.OwnHeader;
    UpdateCalcButton();
    ShowLines();
}

// One offline run: its input and what it gave back.
struct TfmCyf::TCalcJob {
    TCyfCalcInput Input;
    TCyfRun Run;
};

void TfmCyf::RunOffline() {
    auto job = std::make_shared<TCalcJob>();
    job->Input = CalcInput();
    SetBusy(true);
    QPointer<TfmCyf> self(this);
    runner_->Start(
        [box = engine_, job](TAnalysisRunner::TRun& run) {
            job->Run = box->Engine.Run(job->Input, run.Sink());
        },
        [self, job](bool) {
            if (self) self->FinishCalc(*job);
        });
}

void TfmCyf::FinishCalc(const TCalcJob& job) {
    const TCyfRun& run = job.Run;
    const bool prepared = run.Result.Prepared;
    if (prepared) analysedHeader_ = job.Input.Snapshot.Header;
    if (run.Result.Phase) phaseData_ = run.Result.Phase;
    // The phase windows' conversions of the steps are the run's channels'.
    if (prepared) TakeRunPrm(job.Input.Panel);
    // Still busy: the views' clearing leaves the raw data the run kept.
    ApplySteps(run.Steps);
    SetBusy(false);
    ShowLines();
    // A refused set-up leaves the gear tab as it was.
    if (prepared) ShowGearTab();
    if (OnCalcDone) OnCalcDone();
}

void TfmCyf::TakeRunPrm(const TCyfPanelPrm& prm) {
    runPrm_ = prm;
    engine_->Engine.Input.Panel = prm;
    if (views_ != nullptr) {
        views_->UpdateCylinderView();
        views_->ResetBars();
    }
    ApplyPhaseChannels();
}

TProgressDialog* TfmCyf::Progress() const {
    return runner_->Progress();
}

void TfmCyf::SetBusy(bool busy) {
    calculating_ = busy;
    btCalc->setEnabled(!busy);
    btClearResult->setEnabled(!busy);
}

void TfmCyf::ShowLines() {
    lines_ = engine_->Lines;
    lbResult->SetLines(lines_);
    if (views_ != nullptr) views_->ShowResults();
    UpdatePhaseWindows();
}

void TfmCyf::ClearLines() {
    // An offline run writes the engine's lines on the worker pool; its end shows them anew.
    if (calculating_) return;
    engine_->Lines.Clear();
    lines_.Clear();
}

void TfmCyf::ClearCharts() {
    // The chart pieces clear their series here; the raw data go with them. A running
    // offline analysis clears its own at the set-up.
    if (!calculating_) engine_->Engine.RawReady = false;
    if (gearTab != nullptr) gearTab->ClearGearTab();
    ClearPhaseWindows();
    if (views_ != nullptr) views_->ClearOverlay();
}

void TfmCyf::ClearResults() {
    if (calculating_) return;
    TCyfEngine& e = engine_->Engine;
    e.ClearResults();
    ApplySteps(e.TakeSteps());
    e.Prm.Res = TCyfResults();
    engine_->Lines.Clear();
    analysedHeader_.reset();
    ShowLines();
    ReadCalcPrm();
    e.Input.Panel = runPrm_;
}

bool TfmCyf::HasResults() const {
    return !calculating_ && engine_->Engine.ResultReady;
}

const TCyfEngine& TfmCyf::Engine() const {
    return engine_->Engine;
}

std::optional<TAdcPrm> TfmCyf::AnalysedHeader() const {
    return analysedHeader_;
}

}  // namespace vx
