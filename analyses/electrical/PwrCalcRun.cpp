// The electrical window's analysis: a copy of the recording, the inputs and the kept
// analyses handed to the engine's run on the runner, and the run's state, lines and charts
// applied in the GUI thread once it has ended.
#include "analyses/electrical/PwrWindow.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTime>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "analyses/common/OscSnapshot.h"
#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/MarkerPair.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/electrical/PwrGrid.h"
#include "analyses/electrical/engine/PwrCalc.h"
#include "app/IniRoutines.h"
#include "app/MainImages.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"

namespace vx {

// What one run owns. Both callbacks hold it by shared_ptr, so it lives on if the window closes
// first; Run is filled by the run and read by FinishCalc afterwards.
struct TfmPwr::TCalcJob {
    TOscSnapshot Snapshot;
    TPwrRunSettings Settings;
    TPwrRun Run;
};

void TfmPwr::ClearAnalysis() {
    ResetCharts();
    ClearPwrAnalysis(state_);
    analysedHeader_.reset();
    BuildResultTable();
}

void TfmPwr::Calc() {
    // A call during a run is ignored, so state_ and the charts are not cleared under a job that
    // will still report to them.
    if (Calculating()) return;
    ClearAnalysis();
    lines_.Clear();
    auto job = std::make_shared<TCalcJob>();
    // The earlier result is gone by now: a failed snapshot leaves empty charts and shows lines_ as
    // it stands.
    if (!Snapshot(job->Snapshot)) {
        lbResult->SetLines(lines_);
        return;
    }
    settings_.Inputs = ControlsNow();
    PwrInputsFromControls(settings_.Inputs, job->Settings.Inputs);
    job->Settings.Inputs.Clock = QTime::currentTime().toString("hh:mm:ss").toStdString();
    // Copied after ClearAnalysis, so the run sees what ClearPwrAnalysis leaves in state_, not the
    // result just dropped.
    job->Settings.Earlier = state_;
    // Set ahead of the result; FinishCalc drops it again if the new state is not valid.
    analysedHeader_ = job->Snapshot.Header;
    // Turns null when the window is destroyed, and the end callback then does nothing. The run
    // itself uses only job and memory, no member of the window.
    QPointer<TfmPwr> self(this);
    runner_->Start(
        [job, memory = memory_](TAnalysisRunner::TRun& run) {
            job->Run = RunPwr(job->Snapshot, job->Settings, run.Sink(), memory.get());
        },
        [self, job](bool) {
            if (self) self->FinishCalc(job->Run);
        });
    // Comes after Start because the button's look is taken from Running().
    UpdateCalcButton();
}

bool TfmPwr::Calculating() const {
    return runner_->Running();
}

// Takes over the ended run. State is moved out first, which is harmless to ApplyChart: it reads
// only the Crank, Charge and Glow parts of the same outcome.
void TfmPwr::FinishCalc(TPwrRun& run) {
    state_ = std::move(run.Result.State);
    if (!state_.Valid) analysedHeader_.reset();
    lines_ = std::move(run.Lines);
    lbResult->SetLines(lines_);
    // A chart whose step is not listed keeps the empty look that ResetCharts gave it in Calc.
    for (const TPwrStep step : run.Steps) ApplyChart(step, run.Result);
    if (!run.Steps.empty())
        for (TChart* c : charts_) c->Invalidate();
    BuildResultTable();
    // The result panel takes room only for lines: one left open by an earlier run's
    // messages goes when this run has none.
    if (!lines_.Lines().empty()) {
        ShowResultPanel();
    } else if (ResultPanelVisible()) {
        btResultPanel->SetDown(false);
        SetResultPanelVisible(false);
    }
    UpdateCalcButton();
    // Last, so that a listener finds the new state, lines and button in place.
    if (OnCalcDone) OnCalcDone();
}

void TfmPwr::UpdateCalcButton() {
    ShowCalcRunning(*btCalc, Calculating());
}

std::optional<TAdcPrm> TfmPwr::AnalysedHeader() const {
    return analysedHeader_;
}

// Copies one chart's points into its series, then sets the value axes and the scroll bar's range
// and view. Repainting is left to FinishCalc, once for all steps.
void TfmPwr::ApplyChart(TPwrStep step, const TPwrOutcome& out) {
    switch (step) {
        case TPwrStep::CrankChart: {
            const TPwrCrankChart& crank = out.Crank;
            // analysisStartTime_ then stays 0 from the reset, which also keeps DblClickMarker from
            // acting.
            if (!crank.Filled) return;
            analysisStartTime_ = crank.AnalysisStartTime;
            srStrA->SetValues(crank.Current.X, crank.Current.Y);
            srStrV->SetValues(crank.Voltage.X, crank.Voltage.Y);
            // Kept because ZoomCranking changes the axis maximum and needs this one to return to.
            currentAxisMax_ = crank.CurrentAxis.Max;
            chStr->LeftAxis()->SetMinMax(crank.CurrentAxis.Min, crank.CurrentAxis.Max);
            chStr->RightAxis()->SetMinMax(crank.VoltageAxis.Min, crank.VoltageAxis.Max);
            const double len = crank.DataMax - crank.DataMin;
            // The last two arguments are a thousandth of the data's length and the whole of it:
            // for data from -0.5 to 1.5 they are 0.002 and 2.
            cscbStr->Model().SetDataRange(false, crank.DataMin, crank.DataMax, len / 1000, len);
            cscbStr->Model().SetView(crank.DataMin, crank.DataMax);
            return;
        }
        case TPwrStep::ChargeChart:
            // Copied, as DrawChargeReadout needs the values at later repaints, when the run's
            // outcome is gone.
            charge_ = out.Charge;
            srChrIdle->SetValues(charge_.Idle.X, charge_.Idle.Y);
            srChrWork->SetValues(charge_.Work.X, charge_.Work.Y);
            srChrLoad->SetValues(charge_.Load.X, charge_.Load.Y);
            // Without idle points the axis and range stay at the reset's defaults, though the
            // other two series are already set.
            if (charge_.Idle.Empty()) return;
            chChr->LeftAxis()->SetMinMax(charge_.Axis.Min, charge_.Axis.Max);
            cscbChr->Model().SetDataRange(false, charge_.DataMin, charge_.DataMax,
                                          charge_.DataMax / 1000, charge_.DataMax);
            // Opens at 0 over ViewLength, which may be less than the data.
            cscbChr->Model().SetView(0, charge_.ViewLength);
            return;
        case TPwrStep::GlowChart: {
            const TPwrGlowChart& glow = out.Glow;
            // No glow points: series, axis and range stay as reset.
            if (glow.Current.Empty()) return;
            srGlw->SetValues(glow.Current.X, glow.Current.Y);
            chGlw->LeftAxis()->SetMinMax(glow.Axis.Min, glow.Axis.Max);
            const double len = glow.DataMax - glow.DataMin;
            cscbGlw->Model().SetDataRange(false, glow.DataMin, glow.DataMax, len / 1000, len);
            cscbGlw->Model().SetView(glow.DataMin, glow.DataMax);
            return;
        }
    }
}

}  // namespace vx
