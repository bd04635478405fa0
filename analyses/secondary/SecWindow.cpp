#include "analyses/secondary/SecWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/FiringOrderCombo.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecStatSide.h"
#include "app/BoxPlace.h"
#include "app/IniRoutines.h"
#include "app/SmallDialogs.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/pack/Chart.h"
#include "core/general/General.h"
#include "platform/IniFile.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

// Scrolls up and down only: as wide as its page needs, so that nothing is cut sideways.
class TUpDownScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override {
        QSize s = QScrollArea::minimumSizeHint();
        if (const QWidget* w = widget())
            s.setWidth(w->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() +
                       2 * frameWidth());
        return s;
    }
};

// Holds a panel whose groups wrap onto more lines in a narrow window: the host is as tall as
// the panel's lines at its width, a fixed height the page takes like any other (the page
// asks none of its parts for a height at a width).
class TWrapHost final : public QWidget {
public:
    explicit TWrapHost(QWidget* parent) : QWidget(parent) {}
    void SetPanel(QWidget* panel) {
        panel_ = panel;
        panel->setParent(this);
        Fit();
    }
    QSize minimumSizeHint() const override {
        return {panel_ != nullptr ? panel_->minimumSizeHint().width() : 0, height()};
    }
    QSize sizeHint() const override {
        return {panel_ != nullptr ? panel_->sizeHint().width() : 0, height()};
    }

protected:
    bool event(QEvent* e) override {
        // The panel's lines changed (a group shown or hidden).
        if (e->type() == QEvent::LayoutRequest) Fit();
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        Fit();
    }

private:
    void Fit() {
        if (panel_ == nullptr) return;
        const int h = panel_->heightForWidth(width());
        if (h < 0) return;
        panel_->setGeometry(0, 0, width(), h);
        if (minimumHeight() != h || maximumHeight() != h) setFixedHeight(h);
    }

    QWidget* panel_ = nullptr;
};

}  // namespace

namespace {

// The Qt key of a virtual key the main window passes on (letters and function keys).
int QtKeyOf(int key) {
    if (key >= 'A' && key <= 'Z') return Qt::Key_A + (key - 'A');
    if (key >= VK_F1 && key < VK_F1 + 24) return Qt::Key_F1 + (key - VK_F1);
    if (key == VK_HOME) return Qt::Key_Home;
    if (key == VK_END) return Qt::Key_End;
    return 0;
}

Qt::KeyboardModifiers ModifiersOf(TShiftState shift) {
    Qt::KeyboardModifiers m;
    if (shift & ssShift) m |= Qt::ShiftModifier;
    if (shift & ssCtrl) m |= Qt::ControlModifier;
    if (shift & ssAlt) m |= Qt::AltModifier;
    return m;
}

}  // namespace

// The analysis with its lines, which a run on the worker pool keeps alive should the window
// go first.
struct TfmSec::TShared {
    TResultList Lines;
    std::unique_ptr<TSecAnalysis> Analysis;
};

TfmSec::TfmSec(TSecondaryUnit& unit, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent), unit_(unit), host_(host), settings_(unit.Settings) {
    // The lists as the controls stand at each step: they are made further down.
    channelLists_ = TChannelListUpkeep(
        host,
        [this] {
            return TChannelLists{{cbChNegative, cbChPositive, cbChTrigger}, &panelUpdating_, true};
        },
        [this](const TOscSnapshot&) { DesignedChannelItems(); });
    setObjectName("fmSec");
    setFocusPolicy(Qt::ClickFocus);
    setWindowTitle(Q(kSecWindowCaption));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    spMain = new QSplitter(Qt::Horizontal, this);
    spMain->setObjectName("spMain");
    chartHost_ = new QWidget(spMain);
    chartHost_->setObjectName("pnChartHost");
    statHost_ = new QWidget(spMain);
    statHost_->setObjectName("pnStatHost");
    for (QWidget* host : {chartHost_, statHost_}) {
        auto* l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(0);
        // Grey until the chart and the statistics fill their hosts.
        host->setAutoFillBackground(true);
        QPalette p = host->palette();
        p.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        host->setPalette(p);
    }
    // The statistics side is as narrow as its panels' titles let it be.
    chartHost_->setMinimumWidth(100);
    spMain->addWidget(chartHost_);
    spMain->addWidget(statHost_);
    spMain->setStretchFactor(0, 68);
    spMain->setStretchFactor(1, 32);
    root->addWidget(spMain, 1);

    // The control panel's groups wrap onto more lines in a narrow window rather than
    // widening the main window past the screen or scrolling sideways: every control and
    // the results show whole.
    auto* controlHost = new TWrapHost(this);
    controlHost->setObjectName("pnControlHost");
    pnControlHost_ = controlHost;
    spControl = new QWidget(controlHost);
    spControl->setObjectName("spControl");
    BuildControlPanel(spControl);
    controlHost->SetPanel(spControl);
    root->addWidget(pnControlHost_);

    BuildAnalysis();
    AttachViews();
    ChangeMarkerPos(0, 0);
    unit_.AttachWindow(this);
    SetControls(settings_.Panel);
    ApplyControlPanel();
    UpdateCalcButton();
    UpdateTriggerCaption();
    SetFormFocusRect(*this, host_.ShowFocus());
}

TfmSec::~TfmSec() {
    // A live analysis closed with the window leaves the oscilloscope free to draw.
    if (analysis_->Engine().LiveCalc) host_.SetDrawLock(kSecDrawLockBit, false);
    unit_.AttachWindow(nullptr);
}

const TResultList& TfmSec::Lines() const {
    return shared_->Lines;
}

// ---------------------------------------------------------------------------------------
// The analysis and its hooks

void TfmSec::BuildAnalysis() {
    shared_ = std::make_shared<TShared>();
    shared_->Analysis = std::make_unique<TSecAnalysis>(shared_->Lines);
    analysis_ = shared_->Analysis.get();
    runner_ = new TAnalysisRunner(this);
    // The dialog shows at once for a long record, never for a short one.
    runner_->ProgressDelayMs = -1;
}

void TfmSec::ApplySteps(const std::vector<TSecStep>& steps, bool gui) {
    for (const TSecStep& step : steps) {
        switch (step.Kind) {
            case TSecStepKind::ResetViews:
                // A record's run let go of the views before it started.
                if (gui && ResultsCleared) ResultsCleared();
                break;
            case TSecStepKind::ShowResultPanel:
                ShowResultPanel();
                break;
            case TSecStepKind::LayoutSequential:
                chart_->LayoutContiguous(analysis_->Panel, analysis_->Engine().Prm.Settings);
                // A record's panel shows as its run left it.
                if (!gui) chart_->ShowContiguous(analysis_->Panel);
                break;
            case TSecStepKind::ShowSequential:
            case TSecStepKind::UpdateSequential:
                chart_->ShowContiguous(analysis_->Panel);
                break;
            case TSecStepKind::ProbeAdvanced:
                // A record's end takes the engine's settings whole.
                if (!gui) break;
                viewSettings_.TriggerIndex = step.Index;
                viewSettings_.TriggerCylinder = step.Cylinder;
                chart_->ProbeAdvanced();
                ShowProbedCylinder(step.Cylinder);
                break;
            case TSecStepKind::FitAxes:
                chart_->FitAxes(true);
                break;
            case TSecStepKind::DrawTolerance:
                chart_->SetDrawTolerance(step.Value);
                break;
            case TSecStepKind::DrawLock:
                host_.SetDrawLock(kSecDrawLockBit, step.Flag);
                break;
            // The new frames reach the views once the call has ended.
            case TSecStepKind::Frames:
                break;
        }
    }
}

// "Номер текущего цилиндра" names the lead the probe is on now, and the panel's record
// takes it, so that a run started next begins there.
void TfmSec::ShowProbedCylinder(int cylinder) {
    const bool was = panelUpdating_;
    panelUpdating_ = true;
    seCylinderTrigger->SetValue(cylinder);
    panelUpdating_ = was;
    ApplyControlPanel();
}

TSecChunk TfmSec::Chunk(bool orAnalysed) const {
    TSecChunk chunk;
    TOscSnapshot s;
    if (Snapshot(s))
        chunk.Source = s.Source;
    else if (orAnalysed)
        chunk.Source = analysis_->Engine().Prm.Work.Source;
    chunk.RegistrationRunning = host_.RegRunning();
    return chunk;
}

void TfmSec::TakeStorageUnit() {
    if (stat_ != nullptr)
        analysis_->StorageUnit = static_cast<TStorageUnit>(stat_->State().StorageUnit);
}

// The record's checks and preparation run here; its chunks on the worker pool, the views
// letting go of the analysis meanwhile and taking it back, with the results, when the run
// has ended.
void TfmSec::RunRecord() {
    const TSecRun start = analysis_->Start(analysis_->Engine().Input);
    ApplySteps(start.Steps, true);
    if (!start.Result.Going) {
        AfterCalc(false);
        return;
    }
    const auto total =
        static_cast<std::int64_t>(analysis_->Engine().Prm.Work.Source.Header.Samples);
    dialog_ = total > kSecDialogSamples;
    if (dialog_) host_.Broadcast(kSecWindowsDisabled);
    calculating_ = true;
    chart_->SetAnalysis(nullptr);
    stat_->SetAnalysis(nullptr);
    auto out = std::make_shared<TSecRun>();
    QPointer<TfmSec> self(this);
    runner_->Start(
        [keep = shared_, out, clock = host_.WorkerClock()](TAnalysisRunner::TRun& run) {
            TProgressSink sink(
                [&run](std::int64_t done, std::int64_t all) { return run.Report(done, all); },
                clock);
            *out = keep->Analysis->RunStarted(sink);
        },
        [self, keep = shared_, out](bool) {
            if (self) self->RecordEnded(*out);
        });
    if (dialog_) runner_->ShowProgress();
}

TProgressDialog* TfmSec::Progress() const {
    return runner_->Progress();
}

void TfmSec::RecordEnded(const TSecRun& run) {
    chart_->SetAnalysis(analysis_);
    stat_->SetAnalysis(analysis_);
    if (dialog_) host_.Broadcast(kSecWindowsEnabled);
    dialog_ = false;
    ApplySteps(run.Steps, false);
    calculating_ = false;
    // The storage unit changed during the run: its lines again.
    const TStorageUnit unit = analysis_->StorageUnit;
    TakeStorageUnit();
    if (analysis_->StorageUnit != unit && HasResults()) analysis_->FillStatistics(true);
    AfterCalc(false);
}

bool TfmSec::StartLive() {
    calcStartedRun_ = !host_.RegRunning();
    // The own header as it stands now, after a new recording the Ctrl start made.
    TSecCalcInput& in = analysis_->Engine().Input;
    in.ControlsHeader = OwnHeader();
    const TSecRun prepared = analysis_->Prepare(in);
    ApplySteps(prepared.Steps, true);
    bool ok = prepared.Result.Going;
    if (ok && calcStartedRun_) host_.StartRegistration();
    ok = ok && host_.RegRunning();
    if (!ok) {
        calcStartedRun_ = false;
        return false;
    }
    // The analysis goes on from the samples the signal holds now.
    ApplySteps(analysis_->Begin(Chunk(false)).Steps, true);
    return true;
}

void TfmSec::EndLive(const TSecChunk& current) {
    const TSecRun run = analysis_->End(current);
    LiveEnded(run);
}

void TfmSec::LiveEnded(const TSecRun& run) {
    ApplySteps(run.Steps, true);
    if (!run.Result.Finished) return;
    UpdateCalcButton();
    if (calcStartedRun_ && host_.RegRunning()) host_.StopRegistration();
}

// The main chart and the statistics side fill the two hosts; the shell hands them the
// analysis, its results, the keys it does not take and their workspace states.
void TfmSec::AttachViews() {
    chart_ = new TSecMainChart(chartHost_);
    chartHost_->layout()->addWidget(chart_);
    stat_ = new TSecStatSide(statHost_);
    // On a short screen the statistics panels scroll up and down inside the side: the
    // side's height never pushes the control panel below the page.
    auto* statScroll = new TUpDownScroll(statHost_);
    statScroll->setObjectName("scStatSide");
    statScroll->setFrameShape(QFrame::NoFrame);
    statScroll->setWidgetResizable(true);
    statScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    statScroll->setFocusPolicy(Qt::NoFocus);
    statScroll->setWidget(stat_);
    statHost_->layout()->addWidget(statScroll);
    for (QWidget* host : {chartHost_, statHost_}) host->setAutoFillBackground(false);
    chart_->SetAnalysis(analysis_);
    stat_->SetAnalysis(analysis_);
    stat_->SetSettings(panelSettings_);
    chart_->SignalMatches = [this] {
        TOscSnapshot s;
        return !calculating_ && Snapshot(s) && analysis_->SourceMatches(s.Header, s.SignalMode);
    };
    chart_->FrameChanged = [this](int frame) { stat_->SetCurrentFrame(frame); };
    chart_->StorageUnit = stat_->State().StorageUnit;
    stat_->ShowFrame = [this](int frame) { chart_->ShowFrameNumber(frame); };
    stat_->ShowInOscilloscope = [this](double first, double second) {
        host_.SetOscMarkers(1, 2, first, second, 1);
    };
    stat_->StorageUnitChanged = [this] {
        chart_->StorageUnit = stat_->State().StorageUnit;
        if (HasResults()) {
            TakeStorageUnit();
            analysis_->FillStatistics(true);
        }
        stat_->ResultsChanged();
        chart_->update();
    };
    stat_->SideClosed = [this](bool closed) { SetStatSideOpen(!closed); };
    stat_->PlaceStatistics(chart_, chartHost_);
    ChartKeys = [this](QKeyEvent* e) { return chart_->HandleKey(e); };
    StatKeys = [this](QKeyEvent* e) { return stat_->HandleKey(e); };
    ResultsChanged = [this] {
        chart_->ResultsChanged();
        stat_->ResultsChanged();
    };
    ResultsCleared = [this] {
        chart_->ResultsCleared();
        stat_->ResultsCleared();
        stat_->SetSettings(panelSettings_);
    };
    ChartState = [this] { return chart_->State(); };
    ApplyChartState = [this](const TSecChartState& state) { chart_->ApplyState(state); };
    StatState = [this] { return stat_->State(); };
    ApplyStatState = [this](const TSecStatState& state) {
        stat_->ApplyState(state);
        chart_->StorageUnit = state.StorageUnit;
    };
    MapMarkerTime = [this](double x) { return chart_->MarkerTime(x); };
    chart_->MarkersChanged = [this](double x1, double x2) { ChangeMarkerPos(x1, x2); };
    chart_->MarkerDblClick = [this](int marker, double x1, double x2) {
        DblClickMarker(marker, x1, x2);
    };
    chart_->MarkerBoxVisibleChanged = [this](bool visible) { btMarkerPosBox->SetDown(visible); };
}

TCopySelectItems TfmSec::UpdateCopySelectMenu() const {
    return vx::UpdateCopySelectMenu(chart_ != nullptr && chart_->HasSelection());
}

void TfmSec::CopySelection(int kind) {
    if (chart_ != nullptr) chart_->CopySelection(kind);
}

void TfmSec::FillInput(TSecCalcInput& in, const TOscSnapshot& s) const {
    in = {};
    in.Snapshot = s;
    in.CalcAvail = unit_.CalcAvail() ? 1 : 0;
    // A live diagnosis records at the rate knob's rate, whatever the signal shown (none
    // after a new recording).
    in.OwnHeader = host_.OwnHeader().value_or(s.Header);
    in.RateKnob = in.OwnHeader.Rate;
    const auto axis = host_.ChannelAxis(panelSettings_.NegChannel);
    in.NegAxisMin = axis.first;
    in.NegAxisMax = axis.second;
    // The sensors chosen on the oscilloscope's channels: a kV probe labels the voltages in kV.
    in.SensorIds = s.SensorIds;
    in.SensorPrefix = s.SensorPrefix;
    std::array<std::uint8_t, 12> order{};
    int n = 0;
    in.OrderValid = ParseFiringOrder(cbCylinderOrder->currentText().toStdString(), &order, &n);
    in.Settings = panelSettings_;
    const TSecondaryOptions& o = unit_.Options;
    in.Options = {o.TimeAbsence, o.TimePresence, o.TimeContShow,
                  o.LockDraw,    o.AutoPolarity, o.CalcWithLfc};
    const TCarPrm car = host_.Car();
    in.CarRpmIdle = car.RpmIdle;
    in.CarRpmIdleD = car.RpmIdleD;
    in.Now = [] { return QTime::currentTime().toString("hh:mm:ss").toStdString(); };
}

void TfmSec::CalcClick(bool ctrl) {
    if (calculating_) return;
    TSecEngine& e = analysis_->Engine();
    TOscSnapshot s;
    Snapshot(s);
    // A new analysis starts from the panel's settings.
    if (!e.LiveCalc) {
        viewSettings_ = panelSettings_;
        if (ResultsCleared) ResultsCleared();
    }
    if (!e.LiveCalc) FillInput(e.Input, s);
    TakeStorageUnit();
    bool down = btCalc->Down() || (!unit_.CalcAvail() && !e.LiveCalc);
    if (e.Input.CalcAvail && ctrl) {
        host_.NewRecording();
        down = true;
        // Clearing the signal leaves nothing to analyse but live data.
        e.Input.CalcAvail = 0;
    }
    if (e.Input.CalcAvail) {
        RunRecord();
        return;
    }
    // The registration's own calls back stay out while it starts or stops.
    calculating_ = true;
    if (down)
        down = StartLive();
    else
        EndLive(Chunk(true));
    calculating_ = false;
    AfterCalc(down);
}

void TfmSec::AfterCalc(bool down) {
    TSecEngine& e = analysis_->Engine();
    // Live diagnosis keeps the button down until it ends.
    if (down || e.LiveCalc) btCalc->SetGroupIndex(2);
    if (btCalc->GroupIndex() != 0) btCalc->SetDown(down || e.LiveCalc);
    if (e.HasResults) viewSettings_ = e.Prm.Settings;
    lbResult->SetLines(Lines());
    if (!Lines().Lines().empty()) ShowResultPanel();
    ApplyControlPanel();
    if (ResultsChanged) ResultsChanged();
    UpdateCalcButton();
}

std::optional<TAdcPrm> TfmSec::AnalysedHeader() const {
    if (!HasResults()) return std::nullopt;
    return analysis_->Engine().Prm.Work.ResultHeader;
}

std::vector<std::uint8_t> TfmSec::BlockRecord() {
    CollectSettings();
    return EncodeSecBlock(settings_);
}

void TfmSec::ClearResults() {
    // A run in progress keeps its buffers; its end shows what it found.
    if (calculating_ || !analysis_->Engine().HasResults) return;
    ApplySteps(analysis_->Reset().Steps, true);
    shared_->Lines.Clear();
    lbResult->SetLines(Lines());
    if (ResultsCleared) ResultsCleared();
}

void TfmSec::RegistrationStopped() {
    if (calculating_) return;  // a record's run: no registration of its own
    TSecEngine& e = analysis_->Engine();
    TOscSnapshot s;
    if (Snapshot(s)) e.Prm.Work.ResultHeader = s.Header;
    if (e.LiveCalc) {
        TakeStorageUnit();
        EndLive(Chunk(true));
        lbResult->SetLines(Lines());
        if (ResultsChanged) ResultsChanged();
    }
    btCalc->SetDown(false);
    UpdateCalcButton();
}

void TfmSec::SignalChanged() {
    TOscSnapshot s;
    if (!btCalc->Down() || !Snapshot(s) || s.SignalMode != TSignalMode::Recorder) return;
    if (calculating_ || !analysis_->Engine().LiveCalc) return;
    TakeStorageUnit();
    TSecChunk chunk;
    chunk.Source = s.Source;
    chunk.RegistrationRunning = host_.RegRunning();
    // The step's new frames reach the views once, after their statistics.
    LiveEnded(analysis_->Feed(chunk));
    lbResult->SetLines(Lines());
    if (ResultsChanged) ResultsChanged();
}

void TfmSec::UpdateCalcButton() {
    if (btCalc == nullptr) return;
    if (unit_.CalcAvail()) {
        btCalc->SetGroupIndex(0);
        btCalc->SetDown(false);
        btCalc->SetCaption("Анализ");
        btCalc->setToolTip(
            Q("Выполнить диагностику вторичной цепи системы зажигания на основании "
              "ранее полученных данных (F9). Запустить процесс диагностики - щелчок + "
              "Ctrl (Ctrl+F9)"));
        btCalc->setProperty("fontColour", 0x905050);
        btCalc->setProperty("downColour", static_cast<int>(clBtnFace));
    } else {
        btCalc->SetGroupIndex(2);
        btCalc->SetAllowAllUp(true);
        btCalc->setProperty("downColour", static_cast<int>(kSecRunDownColour));
        if (btCalc->Down()) {
            btCalc->SetCaption("Стоп");
            btCalc->setToolTip(
                Q("Остановить процесс диагностики вторичной цепи системы зажигания (F11)"));
            btCalc->setProperty("fontColour", static_cast<int>(clRed));
        } else {
            btCalc->SetCaption("Пуск");
            btCalc->setToolTip(
                Q("Запустить процесс диагностики вторичной цепи системы зажигания (F9)"));
            btCalc->setProperty("fontColour", static_cast<int>(clGreen));
        }
    }
    btCalc->update();
}

// ---------------------------------------------------------------------------------------
// Settings

void TfmSec::ShowSettings() {
    if (ApplyChartState) ApplyChartState(settings_.Chart);
    ApplyMarkerBox();
    if (ApplyStatState) ApplyStatState(settings_.Stat);
    SetStatSideOpen(!settings_.SplitClosed);
    SetControlPanelOpen(!settings_.Panel.ControlClosed);
    panelUpdating_ = true;
    SetControls(settings_.Panel);
    panelUpdating_ = false;
    // A block that came with a data file applies the panel itself.
    if (!unit_.FileOptionsPending) ApplyControlPanel();
}

void TfmSec::CollectSettings() {
    if (ChartState) settings_.Chart = ChartState();
    CollectMarkerBox();
    if (StatState) settings_.Stat = StatState();
    settings_.Stat.ResultPanel = gbResult->isVisibleTo(this);
    settings_.SplitClosed = !StatSideOpen();
    if (!settings_.SplitClosed) {
        const QList<int> sizes = spMain->sizes();
        const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
        // Rounded both ways, a split read back gives the same percent.
        if (total > 0)
            settings_.SplitPercent =
                std::clamp(static_cast<int>(std::lround(100.0 * sizes[0] / total)), 0, 100);
    }
    settings_.Panel = ControlsNow();
    settings_.Panel.ControlClosed = !ControlPanelOpen();
}

TAdcPrm TfmSec::OwnHeader() const {
    if (std::optional<TAdcPrm> own = host_.OwnHeader()) return *own;
    TOscSnapshot s;
    return Snapshot(s) ? s.Header : TAdcPrm{};
}

void TfmSec::ApplyMarkerBox() {
    if (chart_ == nullptr || settings_.MarkerBox.empty()) return;
    IniFile ini;
    for (const auto& [key, value] : settings_.MarkerBox) ini.WriteString(kSecSection, key, value);
    const TChart& chart = *chart_->chMain;
    LoadBoxPlace(ini, kSecSection, *chart_->MarkerPosBox, kSecMarkerBoxPrefix, chart.width(),
                 chart.height(), unit_.SettingsLoaded());
}

void TfmSec::CollectMarkerBox() {
    if (chart_ == nullptr) return;
    IniFile ini;
    SaveBoxPlace(ini, kSecSection, *chart_->MarkerPosBox, kSecMarkerBoxPrefix);
    settings_.MarkerBox.clear();
    for (const std::string& key : ini.ReadSection(kSecSection))
        settings_.MarkerBox.emplace_back(key, ini.ReadString(kSecSection, key, ""));
}

void TfmSec::ApplyFileBlock() {
    setToolTipDuration(host_.ShowHints() ? -1 : 0);
    if (!unit_.FileOptionsPending) return;
    unit_.FileOptionsPending = false;
    const std::vector<std::uint8_t>& block = unit_.FileBlock;
    ClearResults();
    CollectSettings();
    TSecWindowSettings applied = settings_;
    if (ApplySecBlock(block, applied)) settings_ = applied;
    if (ApplyChartState) ApplyChartState(settings_.Chart);
    if (ApplyStatState) ApplyStatState(settings_.Stat);
    panelUpdating_ = true;
    SetControls(settings_.Panel);
    panelUpdating_ = false;
    ApplyControlPanel();
}

void TfmSec::ApplyCar() {
    const TCarPrm car = host_.Car();
    panelUpdating_ = true;
    if (car.IgnitionType >= 1 && car.IgnitionType <= 3)
        cbIgnitionType->setCurrentIndex(car.IgnitionType - 1);
    if (!std::isnan(car.SparkAngle)) seSparkAngle->SetValue(std::clamp(car.SparkAngle, 0.0, 90.0));
    if (!car.CylinderOrder.empty() && car.CylinderOrder.size() <= kSecOrderMax)
        SetFiringOrderText(*cbCylinderOrder, Q(car.CylinderOrder));
    for (std::size_t i = 0; i < car.SparkPolar.size() && i < 12; ++i)
        SetPolarityLabel(static_cast<int>(i), car.SparkPolar[i] == '+');
    panelUpdating_ = false;
    ApplyControlPanel();
}

void TfmSec::SetEnabled(bool enabled) {
    setEnabled(enabled);
    // Code 11 of this window's own run leaves its dialog's Stop usable.
    if (!enabled && Progress() != nullptr) Progress()->setEnabled(true);
}

void TfmSec::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    channelLists_.RefreshNames();
    unit_.Shown();
}

// ---------------------------------------------------------------------------------------
// Keys

bool TfmSec::ForwardKey(int key, TShiftState shift) {
    const int qtKey = QtKeyOf(key);
    if (qtKey == 0) return false;
    QKeyEvent event(QEvent::KeyPress, qtKey, ModifiersOf(shift));
    if (ChartKeys && ChartKeys(&event)) return true;
    return StatKeys && StatKeys(&event);
}

bool TfmSec::KeyDown(int& key, TShiftState shift) {
    if (IsResultListCopy(lbResult, key, shift)) return false;
    const bool ctrl = (shift & ssCtrl) != 0;
    const bool plain = (shift & (ssCtrl | ssAlt | ssShift)) == 0;
    bool took = true;
    if (key == VK_F1 + 4 || key == VK_F1 + 5 || key == VK_F1 + 6) {
        ModeClick(key == VK_F1 + 4   ? btGeneral
                  : key == VK_F1 + 5 ? btSingleCylinder
                                     : btContiguous);
    } else if (key == VK_F1 + 7 && ctrl) {
        btMarkerPosBox->Click();
    } else if (key == VK_F1 + 7 && plain) {
        SetControlPanelOpen(!ControlPanelOpen());
    } else if (key == VK_F1 + 8) {
        if (unit_.CalcAvail()) {
            CalcClick(ctrl);
        } else if (!btCalc->Down()) {
            btCalc->SetDown(true);
            CalcClick(false);
        }
    } else if (key == VK_F1 + 10) {
        if (!unit_.CalcAvail() && btCalc->Down()) {
            btCalc->SetDown(false);
            CalcClick(false);
        }
    } else if (key == VK_F1 + 11) {
        SetStatSideOpen(!StatSideOpen());
    } else if (ForwardKey(key, shift)) {
    } else if (key == 'R' && plain) {
        if (gbResult->isVisibleTo(this))
            gbResult->hide();
        else
            gbResult->show();
    } else {
        took = false;
    }
    if (took) key = 0;
    return took;
}

// ---------------------------------------------------------------------------------------
// Panels

void TfmSec::ShowResultPanel() {
    gbResult->show();
    settings_.Stat.ResultPanel = true;
}

void TfmSec::ClearLines() {
    shared_->Lines.Clear();
    lbResult->Clear();
}

void TfmSec::SetControlPanelOpen(bool open) {
    const bool wasOpen = ControlPanelOpen();
    // The keys stay with this window when the focused control goes away with the panel.
    const bool hadFocus = spControl->isAncestorOf(QApplication::focusWidget());
    pnControlHost_->setVisible(open);
    if (!open && hadFocus) setFocus();
    // Closed, the read-outs stay on the chart when the main window asks for it.
    if (wasOpen && !open && host_.MarkerBoxOption() && !btMarkerPosBox->Down())
        btMarkerPosBox->Click();
}

bool TfmSec::ControlPanelOpen() const {
    return pnControlHost_->isVisibleTo(this);
}

void TfmSec::SetStatSideOpen(bool open) {
    const QList<int> sizes = spMain->sizes();
    const int total = std::max(100, sizes.size() == 2 ? sizes[0] + sizes[1] : spMain->width());
    if (!open) {
        statHost_->hide();
        return;
    }
    statHost_->show();
    const int chart =
        static_cast<int>(std::lround(total * std::clamp(settings_.SplitPercent, 0, 100) / 100.0));
    spMain->setSizes({chart, total - chart});
}

bool TfmSec::StatSideOpen() const {
    return statHost_->isVisibleTo(this);
}

bool TfmSec::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 12; ++i) {
            if (watched == lbSparkPolarity[static_cast<std::size_t>(i)]) {
                ChangeCylinderPolar(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx
