// The comparison window's analysis: the control panel read into the run's settings, the
// run on the runner, and its boxes, question, view steps and result applied in the GUI
// thread once it has ended.
#include "analyses/cylinder/compare/CmpWindow.h"

#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <initializer_list>
#include <memory>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/common/widgets/FiringOrderCombo.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/cylinder/compare/CmpStatSide.h"
#include "charts/pack/Chart.h"
#include "charts/tools/RulerVtToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

// One analysis on the worker pool: the inputs and the outcome it builds apart. A question
// the run meets ends it as if answered No; the window asks it afterwards and, on Yes, runs
// again with the answer in the settings.
struct TfmCmp::TCalcJob {
    TOscSnapshot Snap;
    TCmpSettings Set;
    TCmpCalcRun Run;
};

void TfmCmp::ViewStep(TCmpViewStep step) {
    switch (step) {
        case TCmpViewStep::ClearMainSeries:
            ClearMainSeries(0);
            break;
        case TCmpViewStep::ApplyControlPrm:
            ApplyControlPrm();
            break;
        case TCmpViewStep::ApplyViewMode:
            ApplyViewMode();
            break;
        case TCmpViewStep::OrderColourDefault:
        case TCmpViewStep::OrderRed: {
            const bool red = step == TCmpViewStep::OrderRed;
            orderRed_ = red;
            for (QWidget* w : std::initializer_list<QWidget*>{cbCylinderOrder, lbCylinderOrder}) {
                QPalette p = w->palette();
                p.setColor(QPalette::Text, red ? Qt::red : Qt::black);
                p.setColor(QPalette::WindowText, red ? Qt::red : Qt::black);
                w->setPalette(p);
            }
            cbCylinderOrder->SetFrameColor(red ? clRed : clBtnShadow);
            break;
        }
        case TCmpViewStep::NoSpeed:
            lbRPMValue->setText(Q(kCmpNoSpeedText));
            break;
        case TCmpViewStep::FocusPanel:
            host_.FocusPanel();
            break;
        case TCmpViewStep::ResetStatisticsPanels:
            StatSide->ResetStatisticsPanels();
            // The result is gone: its bars and lines with it.
            ResetStatistics();
            StatSide->SetStatisticsRanges();
            break;
        case TCmpViewStep::ResetStatisticsCharts:
            ResetStatistics();
            break;
        case TCmpViewStep::SetStatisticsRanges:
            StatSide->SetStatisticsRanges();
            break;
        default:
            break;
    }
}

void TfmCmp::ResetCalc() {
    result_.Resetting = true;
    for (TCmpViewStep step : CmpResetCalc(result_)) ViewStep(step);
    result_.Resetting = false;
    rvtxMain->ResetScale();
    rvtxMain->ClearPoints(false);
    ShowResult();
}

TCmpSettings TfmCmp::RunSettings() {
    TCmpSettings s;
    const TCmpControls c = ControlsNow();
    s.SignalType = c.SignalType;
    s.SignalChannel = c.SignalChannel;
    s.SignalComboInvalid = cbChSig->FrameColor() == clRed;
    s.SyncComboInvalid = cbChTrigger->FrameColor() == clRed;
    s.SyncComboEnabled = cbChTrigger->isEnabled();
    int count = 0;
    std::array<std::uint8_t, 12> order{};
    s.OrderInvalid = !ParseFiringOrder(c.Order, &order, &count) || count < 1 || count > 12;
    if (!s.OrderInvalid) {
        s.N = count;
        s.Order = order;
    }
    s.CalcSelect = btCalcSelect->Down();
    s.MarkerCycle = btMarkerCycle->Down();
    s.InjectorTrigger = btInjectorTrigger->Down();
    s.SparkAngle = c.SparkAngle;
    s.CylinderTrigger = c.CylinderTrigger;
    s.SigShift = seSigShift->IsBlank() ? 0 : seSigShift->Value();
    if (!seSigLen->IsBlank()) s.SigLen = seSigLen->Value();
    return s;
}

void TfmCmp::CalcClick() {
    if (Calculating()) return;
    ++calcRuns_;
    ResetCalc();
    // Only the intake signal tunes the ruler.
    if (cbSigType->currentIndex() != 1) {
        rvtxMain->SetVisible(false);
        btRulerVt->SetDown(false);
    }
    auto job = std::make_shared<TCalcJob>();
    if (!Snapshot(job->Snap)) return;
    job->Set = RunSettings();
    job->Set.TimeReadout = result_.TimeReadout;
    StartRun(job);
}

void TfmCmp::StartRun(const std::shared_ptr<TCalcJob>& job) {
    QPointer<TfmCmp> self(this);
    runner_->Start(
        [job](TAnalysisRunner::TRun& run) { job->Run = RunCmp(job->Snap, job->Set, run.Sink()); },
        [self, job](bool) {
            if (self) self->FinishCalc(job);
        });
    UpdateCalcButton();
}

void TfmCmp::FinishCalc(const std::shared_ptr<TCalcJob>& job) {
    TCmpCalcRun& run = job->Run;
    for (const TCmpBox& box : run.Boxes) ShowMessage(box.Icon, box.Text);
    // The question the run met, asked now that nothing runs; Yes runs again on the same
    // snapshot, No keeps the run's end as it is.
    if (!run.Asked.empty()) {
        const TCmpQuestion question = run.Asked.front();
        const TCmpBox ask = CmpQuestionBox(question);
        UpdateCalcButton();
        if (AskQuestion(ask.Icon, ask.Text)) {
            CmpAnswer(job->Set, question, true);
            StartRun(job);
            return;
        }
    }
    // A failed run leaves the reset result as it is (with the order and N it has now).
    if (run.Result.Valid) result_ = std::move(run.Result);
    for (TCmpViewStep step : run.Steps) ViewStep(step);
    if (!result_.Valid) ViewStep(TCmpViewStep::ResetStatisticsCharts);
    // A run of the injector, rail or primary types reads the markers out as times.
    // The panel widens for the times and the read-out shows one at once.
    if (result_.Valid && result_.TimeReadout && settings_.MarkerDelta != 1) {
        settings_.MarkerDelta = 1;
        UpdateLanguageTexts();
        ApplyControlPrm();
        ChangeMarkerPos();
    }
    ShowResult();
    // The statistics panels from the result's model.
    StatSide->ShowResult();
    // The ruler tunes itself to the new cycle (the intake signal of four cylinders only).
    if (result_.Valid && rvtxMain->Visible()) {
        chMain->Invalidate();
        CallRulerAutotune();
    }
    UpdateCalcButton();
    if (OnCalcDone) OnCalcDone();
}

bool TfmCmp::Calculating() const {
    return runner_->Running();
}

TProgressDialog* TfmCmp::Progress() const {
    return runner_->Progress();
}

void TfmCmp::ShowResult() {
    if (chMain == nullptr || srAvr == nullptr) return;
    // The frame bar steps through the cycles, the first shown whole.
    const int count = result_.Valid ? static_cast<int>(result_.Cycles.size()) : 0;
    cscbMain->SetFrames(count > 0 ? 1 : 0, count);
    viewReset_ = true;
    ApplyViewMode();
    ShowCycleFrame();
    if (!result_.Valid || result_.Cycles.empty()) {
        lbRPMValue->setText(Q(kCmpNoSpeedText));
        chMain->Invalidate();
        return;
    }
    chMain->Invalidate();
}

void TfmCmp::UpdateCalcButton() {
    ShowCalcRunning(*btCalc, Calculating());
}

void TfmCmp::ShowMessage(TCmpIcon icon, const std::string& text) {
    if (host_.ShowMessage(icon == TCmpIcon::Error, text)) return;
    QMessageBox box(icon == TCmpIcon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    Q(kCmpCaption), Q(text), QMessageBox::Ok, this);
    box.exec();
}

bool TfmCmp::AskQuestion(TCmpIcon icon, const std::string& text) {
    if (const std::optional<bool> yes = host_.AskQuestion(icon == TCmpIcon::Error, text))
        return *yes;
    QMessageBox box(icon == TCmpIcon::Error ? QMessageBox::Critical : QMessageBox::Warning,
                    Q(kCmpCaption), Q(text), QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

std::optional<TAdcPrm> TfmCmp::AnalysedHeader() const {
    TAdcPrm h;
    if (!result_.Valid || !result_.Header || !DecodeAdcPrm(*result_.Header, h)) return std::nullopt;
    return h;
}

}  // namespace vx
