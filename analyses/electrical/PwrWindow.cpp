#include "analyses/electrical/PwrWindow.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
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

namespace {

constexpr int kCaptionHeight = 18;
constexpr int kSplitterHeight = 3;
constexpr int kBarHeight = 18;
constexpr TColor kFixedColour = clBtnFace;

const char* const kPanelCaptions[kPwrPanels] = {"Прокрутка", "Пусковые качества", "Зарядка",
                                                "Свечи накала"};


// The toolbar's buttons at the widths its layout was made for.
const TToolButtons ToolButton{24, 8};

void CommonChartLook(TChart& c) {
    c.SetColor(clWhite);
    c.LeftAxis()->Grid.Style = psDot;
    c.BottomAxis()->Grid.Style = psDot;
    c.LeftAxis()->LabelsSeparation = 75;
    c.RightAxis()->LabelsSeparation = 75;
    c.LeftAxis()->SetAutomaticMinorTickCount(true);
    c.BottomAxis()->SetAutomaticMinorTickCount(true);
}

}  // namespace

// The series area: lays the panels out on every resize (through the window).
class TPwrSeriesArea final : public QWidget {
public:
    explicit TPwrSeriesArea(TfmPwr& window, QWidget* parent) : QWidget(parent), window_(window) {}
    // Tall enough for every open panel's chart to stay readable.
    QSize minimumSizeHint() const override { return {0, window_.SeriesLeastHeight()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        window_.Relayout();
    }

private:
    TfmPwr& window_;
};

// A splitter under a panel: dragging moves the border between it and the next.
class TPwrSplitter final : public QWidget {
public:
    TPwrSplitter(QWidget* parent, std::function<void(int)> dropped)
        : QWidget(parent), dropped_(std::move(dropped)) {
        setCursor(Qt::SizeVerCursor);
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        pressY_ = e->globalPosition().toPoint().y();
        pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!pressed_) return;
        pressed_ = false;
        const int delta = e->globalPosition().toPoint().y() - pressY_;
        if (delta != 0 && dropped_) dropped_(delta);
    }

private:
    std::function<void(int)> dropped_;
    int pressY_ = 0;
    bool pressed_ = false;
};

struct TfmPwr::TCalcJob {
    TPwrInputs Inputs;
    TOscSnapshot Snapshot;
    TResultList List;
    TPwrState State;
    bool Charts = false;
    bool Full = false;
    TPwrCrankChart Crank;
    TPwrChargeChart Charge;
    TPwrGlowChart Glow;
};

TfmPwr::TfmPwr(TPowerUnit& unit, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent),
      unit_(unit),
      host_(host),
      settings_(unit.Settings),
      layout_(unit.Settings.Panels, unit.Settings.SerPanelMax) {
    setObjectName("fmPwr");
    setWindowTitle(Q("Электрооборудование"));
    runner_ = new TAnalysisRunner(this);
    // The run has no count to show and no Stop to hear.
    runner_->ProgressDelayMs = -1;
    resizeTimer_ = new QTimer(this);
    resizeTimer_->setInterval(25);
    connect(resizeTimer_, &QTimer::timeout, this, [this] {
        if (layoutGuard_.Running()) return;
        resizeTimer_->stop();
        Relayout();
    });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* toolbar = new QWidget(this);
    BuildToolbar(toolbar);
    root->addWidget(toolbar);

    spMain = new QSplitter(Qt::Horizontal, this);
    seriesArea_ = new TPwrSeriesArea(*this, spMain);
    BuildSeriesArea();
    sgResult = new TStringGrid(spMain);
    sgResult->setObjectName("sgResult");
    sgResult->FixedColor = kFixedColour;
    // The captions and the header row stay in place when the grid scrolls.
    sgResult->Model().SetFixedRows(1);
    sgResult->Model().SetFixedCols(1);
    sgResult->OnDrawCell = [this](TStringGrid&, TCanvas& canvas, int col, int row,
                                  const TRect& rect, TGridDrawState) {
        DrawGridCell(canvas, col, row, rect);
    };
    sgResult->DefaultDrawing = false;
    sgResult->OnMouseUp = [this](TStringGrid&, TMouseButton button, TShiftState shift, int x,
                                 int y) {
        if (button == mbLeft) GridMouseUp(x, y, shift);
    };
    sgResult->setMouseTracking(true);
    sgResult->installEventFilter(this);
    seriesArea_->setMinimumWidth(200);
    sgResult->setMinimumWidth(60);
    spMain->addWidget(seriesArea_);
    spMain->addWidget(sgResult);
    spMain->setStretchFactor(0, 3);
    spMain->setStretchFactor(1, 2);
    root->addWidget(spMain, 1);
    // The border above the result panel: a drag sets the height the panel keeps.
    auto* sizeBorder = new TPwrSplitter(this, [this](int delta) {
        if (!ResultPanelVisible() || !pnSize->isVisible()) return;
        settings_.PnResultHeight = std::clamp(gbResult->height() - delta, kResultPanelHeight,
                                              ResultHeightLimit());
        settings_.ResultAutoHeight = false;
        btResultAutoHeight->SetDown(false);
        UpdateResultHeight();
    });
    sizeBorder->setObjectName("spSize");
    sizeBorder->setFixedHeight(kSplitterHeight + 1);
    root->addWidget(sizeBorder);

    pnSize = new QWidget(this);
    auto* size = new QVBoxLayout(pnSize);
    size->setContentsMargins(0, 0, 0, 0);
    size->setSpacing(0);
    BuildResultGroup();
    size->addWidget(gbResult, 1);
    pnControl = new QWidget(pnSize);
    BuildControlBar(pnControl);
    size->addWidget(pnControl);
    root->addWidget(pnSize);

    unit_.AttachWindow(this);
    ResetCharts();
    SetControls(settings_.Inputs);
    ApplyAxisLabels();
    ApplyControlView();
    SetResultPanelVisible(false);
    BuildResultTable();
    UpdateCalcButton();
    SetFormFocusRect(*this, host_.ShowFocus());
}

TfmPwr::~TfmPwr() { unit_.AttachWindow(nullptr); }

// ---------------------------------------------------------------------------------------
// Building

void TfmPwr::BuildToolbar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    btResultPanel = ToolButton(bar, "R", "Показать/скрыть панель результатов анализа (R)", 1);
    btResultPanel->OnClick = [this] { SetResultPanelVisible(btResultPanel->Down()); };
    btResultAutoHeight = ToolButton(bar, "A", "Высота панели результатов по тексту (A)", 2);
    btResultAutoHeight->OnClick = [this] {
        settings_.ResultAutoHeight = btResultAutoHeight->Down();
        UpdateResultHeight();
    };
    btAxisLabel = ToolButton(bar, "T", "Показать/скрыть подписи осей графиков (T)", 3);
    btAxisLabel->OnClick = [this] {
        settings_.AxisLabel = btAxisLabel->Down();
        ApplyAxisLabels();
    };
    btSerPanelAlign = ToolButton(bar, "J", "Выровнять высоту панелей графиков (J)", 0);
    btSerPanelAlign->OnClick = [this] {
        layout_.Align();
        Relayout();
    };
    btPrint = ToolButton(bar, "P", "Печать (P)", 0);
    btPrint->OnClick = [this] { PrintClick(); };
    btControlView = ToolButton(bar, "…", "Дополнительные настройки (Shift+F8)", 4);
    btControlView->OnClick = [this] {
        settings_.ControlView = btControlView->Down();
        ApplyControlView();
    };
    for (TSpeedButton* b : {btResultPanel, btResultAutoHeight, btAxisLabel, btSerPanelAlign,
                            btPrint, btControlView})
        row->addWidget(b);
    lbT1 = new QLabel(bar);
    lbT2 = new QLabel(bar);
    lbInterval = new QLabel(bar);
    row->addSpacing(12);
    for (QLabel* l : {lbT1, lbT2, lbInterval}) {
        l->setMinimumWidth(90);
        row->addWidget(l);
    }
    row->addStretch(1);
}

QWidget* TfmPwr::BuildPanel(int index, const char* caption, TChart*& chart,
                            TChartScrollControlBar** bar) {
    auto* panel = new QWidget(seriesArea_);
    panel->setObjectName(QString("pnSer%1").arg(index));
    auto* head = new QWidget(panel);
    head->setObjectName("caption");
    head->setAutoFillBackground(true);
    head->setFixedHeight(kCaptionHeight);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(4, 0, 0, 0);
    headRow->setSpacing(1);
    auto* label = new QLabel(Q(caption), head);
    headRow->addWidget(label, 1);
    auto* close = new TSpeedButton(head);
    close->setFixedSize(kCaptionHeight, kCaptionHeight);
    close->OnClick = [this, index] {
        if (layout_.ToggleClosed(index)) Relayout();
    };
    auto* max = new TSpeedButton(head);
    max->setFixedSize(kCaptionHeight, kCaptionHeight);
    max->OnClick = [this, index] {
        layout_.ToggleMaximized(index);
        Relayout();
    };
    headRow->addWidget(max);
    headRow->addWidget(close);
    head->installEventFilter(this);
    label->installEventFilter(this);
    closeButtons_[static_cast<std::size_t>(index)] = close;
    maxButtons_[static_cast<std::size_t>(index)] = max;

    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(head);
    chart = new TChart(panel);
    CommonChartLook(*chart);
    column->addWidget(chart, 1);
    if (bar != nullptr) {
        *bar = new TChartScrollControlBar(panel);
        (*bar)->Binding().SetChart(chart);
        (*bar)->SetVisibleControls({vcZoomButtonOut, vcZoomButton, vcZoomButtonIn});
        (*bar)->setFixedHeight(kBarHeight);
        column->addWidget(*bar);
    }
    charts_[static_cast<std::size_t>(index)] = chart;
    bars_[static_cast<std::size_t>(index)] = bar != nullptr ? *bar : nullptr;
    return panel;
}

void TfmPwr::BuildSeriesArea() {
    panels_[0] = BuildPanel(0, kPanelCaptions[0], chStr, &cscbStr);
    panels_[1] = BuildPanel(1, kPanelCaptions[1], chAcc, nullptr);
    panels_[2] = BuildPanel(2, kPanelCaptions[2], chChr, &cscbChr);
    panels_[3] = BuildPanel(3, kPanelCaptions[3], chGlw, &cscbGlw);
    for (int k = 0; k < kPwrPanels - 1; ++k) {
        splitters_[static_cast<std::size_t>(k)] = new TPwrSplitter(seriesArea_, [this, k](int delta) {
            if (layout_.DragSplitter(k, delta, Metrics())) Relayout();
        });
    }

    srStrA = chStr->AddSeries<TFastLineSeries>();
    srStrA->SetColor(clRed);
    srStrV = chStr->AddSeries<TFastLineSeries>();
    srStrV->SetColor(clBlue);
    srStrV->SetVertAxis(chStr->RightAxis());
    chStr->LeftAxis()->LabelsFont.Color = clRed;
    chStr->RightAxis()->LabelsFont.Color = clBlue;
    chStr->RightAxis()->SetVisible(true);

    // The map has a series without points: its axes and grid are drawn, then the cells.
    chAcc->AddSeries<TFastLineSeries>();
    chAcc->OnBeforeDrawSeries = [this](TChart&, TCanvas& canvas) { PaintMap(canvas); };
    chAcc->installEventFilter(this);
    chAcc->setMouseTracking(true);

    srChrIdle = chChr->AddSeries<TFastLineSeries>();
    srChrIdle->SetColor(clBlue);
    srChrWork = chChr->AddSeries<TFastLineSeries>();
    srChrWork->SetColor(clGreen);
    srChrLoad = chChr->AddSeries<TFastLineSeries>();
    srChrLoad->SetColor(clRed);
    chChr->OnAfterDraw = [this](TChart&, TCanvas& canvas) { DrawChargeReadout(canvas); };

    srGlw = chGlw->AddSeries<TFastLineSeries>();
    srGlw->SetColor(clRed);

    // The two time markers of the cranking chart, the bar's markers 1 and 2.
    const TColor colours[2] = {clRed, clBlue};
    const auto markers = MakeMarkerPair(*chStr, 0.25, 0.75);
    for (int i = 0; i < 2; ++i) {
        TMarkerToolEx* m = markers[static_cast<std::size_t>(i)];
        TPen pen = m->Pen();
        pen.Color = colours[i];
        m->SetPen(pen);
        m->OnChange = [this](TMarkerToolEx*) { ChangeMarkerPos(); };
        m->OnDblClick = [this](TMarkerToolEx* sender) { DblClickMarker(sender); };
        (i == 0 ? mrtxM1 : mrtxM2) = m;
    }
    cscbStr->Marker1 = mrtxM1;
    cscbStr->Marker2 = mrtxM2;

    // The cursor read-outs of the three charts with a scroll bar.
    const auto x = [](TChartScrollControlBar* bar, TChart* chart, int px) {
        return bar->Model().FormatAxisValue(false, false, chart->BottomAxis()->CalcPosPoint(px));
    };
    cscbStr->OnGetCursorPos = [this, x](TBarChartMouse*, int px, int py, TChartAxis*, std::string& text) {
        text = PwrCrankCursorText(x(cscbStr, chStr, px), chStr->LeftAxis()->CalcPosPoint(py),
                                  chStr->RightAxis()->CalcPosPoint(py));
    };
    cscbChr->OnGetCursorPos = [this, x](TBarChartMouse*, int px, int py, TChartAxis*, std::string& text) {
        text = PwrChargeCursorText(x(cscbChr, chChr, px), chChr->LeftAxis()->CalcPosPoint(py));
    };
    cscbGlw->OnGetCursorPos = [this, x](TBarChartMouse*, int px, int py, TChartAxis*, std::string& text) {
        text = PwrGlowCursorText(x(cscbGlw, chGlw, px), chGlw->LeftAxis()->CalcPosPoint(py));
    };
}

void TfmPwr::BuildResultGroup() {
    gbResult = new TResultGroup(host_, &settings_.SaveResult, pnSize);
    gbResult->OnError = [this](const std::string& text) { ShowError("Электрооборудование", text); };
    gbResult->OnClear = [this] { lines_.Clear(); };
    gbResult->OnClose = [this] {
        btResultPanel->SetDown(false);
        SetResultPanelVisible(false);
    };
    lbResult = gbResult->List();
}

void TfmPwr::BuildControlBar(QWidget* bar) {
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    int column = 0;
    const auto add = [&](const char* label, QWidget* control, const char* hint, int row = 0) {
        auto* l = new QLabel(Q(label), bar);
        l->setToolTip(Q(hint));
        control->setToolTip(Q(hint));
        // Narrow controls: the docked window must fit a main window of its first-start size.
        control->setMinimumWidth(0);
        control->setMaximumWidth(90);
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(3);
        }
        grid->addWidget(l, row, column);
        grid->addWidget(control, row, column + 1);
        column += 2;
    };
    cbEngine = new TFramedComboBox(bar);
    cbEngine->addItems({Q("Бензин"), Q("Дизель")});
    add("Топливо:", cbEngine, "Выберите тип топлива ДВС");
    seCylinderCount = new TSpinEdit(bar);
    seCylinderCount->SetInteger(true);
    seCylinderCount->SetRange(1, 12);
    add("Цил:", seCylinderCount, "Задайте количество цилиндров двигателя (1…12)");
    seVh = new TSpinEdit(bar);
    seVh->SetInteger(true);
    seVh->SetRange(600, 6000);
    seVh->SetIncrement(10);
    add("Vh:", seVh, "Задайте рабочий объём двигателя (600…6000 см^3)");
    cbStandardAmps = new TFramedComboBox(bar);
    for (int i = 0; i < 5; ++i) cbStandardAmps->addItem(Q(PwrStandardName(i)));
    add("Стандарт:", cbStandardAmps,
        "Выберите стандарт измерения тока холодной прокрутки указанного на АКБ");
    seCrankingAmps = new TSpinEdit(bar);
    seCrankingAmps->SetInteger(true);
    seCrankingAmps->SetRange(50, 1500);
    seCrankingAmps->SetIncrement(10);
    add("Iхп:", seCrankingAmps,
        "Задайте значение тока холодной прокрутки указанного на АКБ (50…1500 А)");
    seTe = new TSpinEdit(bar);
    seTe->SetInteger(true);
    seTe->SetRange(-30, 30);
    add("Tэ:", seTe, "Задайте приблизительную температуру электролита АКБ (-30…+30°С)");
    btCalc = new QPushButton(Q("Анализ"), bar);
    btCalc->setObjectName("btCalc");
    btCalc->setToolTip(Q("Анализ (F9)"));
    connect(btCalc, &QPushButton::clicked, this, [this] { Calc(); });
    grid->addWidget(btCalc, 0, column, 2, 1);

    column = 0;
    const auto channel = [&](TChannelCombo*& combo, bool none, const char* label, const char* hint) {
        combo = new TChannelCombo(TChannelKind::Analog, bar, 1, none);
        // Long channel captions must not widen the docked window.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(5);
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!applyingSettings_) MarkChannelFrames();
        });
        add(label, combo, hint, 1);
    };
    channel(cbChA, false, "I акб:",
            "Выберете аналоговый канал, к которому подключены токовые клещи для измерения тока АКБ");
    channel(cbChV, false, "U акб:",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на АКБ");
    channel(cbChSm, true, "Стартер- :",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на "
            "клемме “-” стартера");
    channel(cbChSp, true, "Стартер+:",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на "
            "клемме “+” стартера");
    channel(cbChGm, true, "Генератор- :",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на "
            "клемме “-” генератора");
    channel(cbChGp, true, "Генератор+:",
            "Выберете аналоговый канал, к которому подключен щуп для измерения напряжения на "
            "клемме “+” генератора");
    grid->setColumnStretch(column + 1, 1);
}

// ---------------------------------------------------------------------------------------
// Settings

TPwrControls TfmPwr::ControlsNow() const {
    TPwrControls c;
    c.Engine = cbEngine->currentIndex();
    c.Cylinders = static_cast<int>(seCylinderCount->Value());
    c.Vh = static_cast<int>(seVh->Value());
    c.Standard = cbStandardAmps->currentIndex();
    c.CrankingAmps = static_cast<int>(seCrankingAmps->Value());
    c.Te = static_cast<int>(seTe->Value());
    c.ChA = cbChA->currentIndex();
    c.ChV = cbChV->currentIndex();
    c.ChSm = cbChSm->currentIndex();
    c.ChSp = cbChSp->currentIndex();
    c.ChGm = cbChGm->currentIndex();
    c.ChGp = cbChGp->currentIndex();
    TPwrControls designed;
    // A blank edit keeps the designed value.
    if (seCylinderCount->IsBlank()) c.Cylinders = designed.Cylinders;
    if (seVh->IsBlank()) c.Vh = designed.Vh;
    if (seCrankingAmps->IsBlank()) c.CrankingAmps = designed.CrankingAmps;
    if (seTe->IsBlank()) c.Te = designed.Te;
    ClampPwrControls(c);
    return c;
}

void TfmPwr::SetControls(const TPwrControls& in) {
    TPwrControls c = in;
    ClampPwrControls(c);
    applyingSettings_ = true;
    cbEngine->setCurrentIndex(c.Engine);
    seCylinderCount->SetValue(c.Cylinders);
    seVh->SetValue(c.Vh);
    cbStandardAmps->setCurrentIndex(c.Standard);
    seCrankingAmps->SetValue(c.CrankingAmps);
    seTe->SetValue(c.Te);
    cbChA->setCurrentIndex(c.ChA);
    cbChV->setCurrentIndex(c.ChV);
    cbChSm->setCurrentIndex(c.ChSm);
    cbChSp->setCurrentIndex(c.ChSp);
    cbChGm->setCurrentIndex(c.ChGm);
    cbChGp->setCurrentIndex(c.ChGp);
    applyingSettings_ = false;
}

void TfmPwr::ShowSettings() {
    SetControls(settings_.Inputs);
    btResultAutoHeight->SetDown(settings_.ResultAutoHeight);
    btAxisLabel->SetDown(settings_.AxisLabel);
    btControlView->SetDown(settings_.ControlView);
    ApplyAxisLabels();
    ApplyControlView();
    if (settings_.SplitClosed) {
        spMain->setSizes({settings_.SplitPercent == 0 ? 0 : 1, settings_.SplitPercent == 0 ? 1 : 0});
    } else {
        const int total = std::max(100, spMain->width());
        spMain->setSizes({total * settings_.SplitPercent / 100,
                          total * (100 - settings_.SplitPercent) / 100});
    }
    Relayout();
    UpdateResultHeight();
    // A pending file block refreshes the frames when it is applied.
    if (!unit_.FileOptionsPending) MarkChannelFrames();
}

void TfmPwr::CollectSettings() {
    settings_.Inputs = ControlsNow();
    settings_.ResultPanel = btResultPanel->Down();
    settings_.ResultAutoHeight = btResultAutoHeight->Down();
    settings_.AxisLabel = btAxisLabel->Down();
    settings_.ControlView = btControlView->Down();
    const QList<int> sizes = spMain->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    settings_.SplitClosed = total > 0 && (sizes[0] == 0 || sizes[1] == 0);
    if (total > 0 && !settings_.SplitClosed) settings_.SplitPercent = sizes[0] * 100 / total;
    if (settings_.SplitClosed) settings_.SplitPercent = sizes[0] == 0 ? 0 : 100;
}

void TfmPwr::ApplyHint() {
    ApplyShowHint(*this, host_.ShowHints());
}

void TfmPwr::ApplyCar() {
    std::array<std::uint8_t, 12> numbers{};
    int count = 0;
    if (ParseFiringOrder(host_.Car().CylinderOrder, &numbers, &count) && count >= 1 && count <= 12)
        seCylinderCount->SetValue(count);
}

void TfmPwr::ApplyFileBlock() {
    ApplyHint();
    if (!unit_.FileOptionsPending) return;
    unit_.FileOptionsPending = false;
    const std::vector<std::uint8_t>& block = unit_.FileBlock;
    ClearAnalysis();
    TPwrSettings applied = settings_;
    applied.Inputs = ControlsNow();
    applied.AxisLabel = btAxisLabel->Down();
    if (!ApplyPwrBlock(block, applied)) return;
    btAxisLabel->SetDown(applied.AxisLabel);
    settings_.AxisLabel = applied.AxisLabel;
    ApplyAxisLabels();
    SetControls(applied.Inputs);
    MarkChannelFrames();
}

void TfmPwr::SetEnabled(bool enabled) { setEnabled(enabled); }

void TfmPwr::UpdateLanguageTexts() {
    const std::string markerHint = host_.OscMarkerHint();
    for (TMarkerToolEx* m : {mrtxM1, mrtxM2})
        m->Hint = markerHint + ". Перейти к соответствующему участку исходного сигнала - двойной щелчок";
    // The time axes take the oscilloscope's dimension.
    const std::string dimension = OscAxisDimension();
    for (TChartScrollControlBar* bar : {cscbStr, cscbChr, cscbGlw})
        bar->Model().SetAxisDimension(dimension.empty() ? "с" : dimension);
    lbT1->setToolTip(Q("Значение времени под маркером 1"));
    lbT2->setToolTip(Q("Значение времени под маркером 2"));
    lbInterval->setToolTip(Q("Интервал времени между маркерами"));
    for (int i = 0; i < kPwrPanels; ++i) {
        closeButtons_[static_cast<std::size_t>(i)]->setToolTip(Q("Закрыть панель"));
        maxButtons_[static_cast<std::size_t>(i)]->setToolTip(
            Q("Развернуть панель и закрыть все прочие панели"));
    }
    UpdatePanelButtons();
    BuildResultTable();
}

void TfmPwr::RefreshChannelNames() {
    TOscSnapshot s;
    if (!Snapshot(s)) return;
    applyingSettings_ = true;
    for (TChannelCombo* c : {cbChA, cbChV, cbChSm, cbChSp, cbChGm, cbChGp}) c->Refresh(s);
    applyingSettings_ = false;
}

void TfmPwr::ChannelsChanged(std::uint8_t code) {
    // The items' colours show which channels are on, the frame whether the chosen one is.
    if (code == ncode::ChannelCaption || code == ncode::ChannelOnOff) RefreshChannelNames();
    if (code == ncode::ChannelOnOff) MarkChannelFrames();
}

void TfmPwr::MarkChannelFrames() {
    TOscSnapshot s;
    if (!Snapshot(s)) return;
    for (TChannelCombo* c : {cbChA, cbChV, cbChSm, cbChSp, cbChGm, cbChGp}) c->MarkFrame(s);
}

void TfmPwr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RefreshChannelNames();
    unit_.Shown();
    Relayout();
}

// ---------------------------------------------------------------------------------------
// Keys

bool TfmPwr::KeyDown(int& key, TShiftState shift) {
    const bool plain = !(shift & ssCtrl) != 0 && !(shift & ssAlt) != 0;
    const auto press = [&](TSpeedButton* b) {
        b->Click();
        key = 0;
        return true;
    };
    if (plain && !(shift & ssShift) != 0) {
        switch (key) {
            case 'A': return press(btResultAutoHeight);
            case 'J': return press(btSerPanelAlign);
            case 'P': return press(btPrint);
            case 'R': return press(btResultPanel);
            case 'T': return press(btAxisLabel);
            case VK_F1:
            case VK_F1 + 1:
            case VK_F1 + 2:
                ZoomCranking(key - VK_F1 + 1);
                key = 0;
                return true;
            case VK_F1 + 8:
                Calc();
                key = 0;
                return true;
            default:
                break;
        }
    }
    if (key == VK_F1 + 7 && plain) {
        if ((shift & ssShift) != 0) {
            if (!ResultPanelVisible()) press(btControlView);
        } else {
            pnSize->setVisible(!pnSize->isVisible());
        }
        key = 0;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Analysis

void TfmPwr::ClearAnalysis() {
    ResetCharts();
    ClearPwrAnalysis(state_);
    analysedHeader_.reset();
    BuildResultTable();
}

void TfmPwr::Calc() {
    if (Calculating()) return;
    ClearAnalysis();
    lines_.Clear();
    auto job = std::make_shared<TCalcJob>();
    if (!Snapshot(job->Snapshot)) {
        lbResult->SetLines(lines_);
        return;
    }
    settings_.Inputs = ControlsNow();
    PwrInputsFromControls(settings_.Inputs, job->Inputs);
    job->Inputs.Clock = QTime::currentTime().toString("hh:mm:ss").toStdString();
    job->State = state_;
    analysedHeader_ = job->Snapshot.Header;
    QPointer<TfmPwr> self(this);
    runner_->Start(
        [job, memory = memory_](TAnalysisRunner::TRun&) {
            PwrCalc(job->Inputs, job->Snapshot, job->Snapshot.Source, job->List, job->State,
                    [&job = *job](const TPwrContext& c, bool full) {
                        job.Charts = true;
                        job.Full = full;
                        job.Crank = BuildPwrCrankChart(c);
                        if (!full) return;
                        job.Charge = BuildPwrChargeChart(c);
                        job.Glow = BuildPwrGlowChart(c);
                    },
                    memory.get());
        },
        [self, job](bool) {
            if (self) self->FinishCalc(*job);
        });
    UpdateCalcButton();
}

bool TfmPwr::Calculating() const { return runner_->Running(); }

void TfmPwr::FinishCalc(TCalcJob& job) {
    state_ = std::move(job.State);
    if (!state_.Results.empty() && state_.Valid) {
        TPwrResult& r = state_.Results[0];
        r.RippleIdle = job.Charge.RippleIdle;
        r.RippleWork = job.Charge.RippleWork;
        r.RippleLoad = job.Charge.RippleLoad;
    }
    if (!state_.Valid) analysedHeader_.reset();
    lines_ = std::move(job.List);
    lbResult->SetLines(lines_);
    if (job.Charts) FillCharts(job);
    BuildResultTable();
    if (!lines_.Lines().empty()) ShowResultPanel();
    UpdateCalcButton();
    if (OnCalcDone) OnCalcDone();
}

void TfmPwr::UpdateCalcButton() {
    btCalc->setEnabled(!Calculating());
    btCalc->setText(Calculating() ? Q("Идет анализ…") : Q("Анализ"));
}

std::optional<TAdcPrm> TfmPwr::AnalysedHeader() const { return analysedHeader_; }

std::vector<std::uint8_t> TfmPwr::BlockRecord() {
    CollectSettings();
    return EncodePwrBlock(settings_);
}

// ---------------------------------------------------------------------------------------
// Grid

void TfmPwr::BuildResultTable() {
    grid_ = BuildPwrGrid(state_);
    TStringGridModel& m = sgResult->Model();
    m.SetColCount(std::max(2, grid_.Cols));
    m.SetRowCount(std::max(2, static_cast<int>(grid_.Rows.size())));
    m.Clear();
    for (std::size_t r = 0; r < grid_.Cells.size(); ++r)
        for (std::size_t c = 0; c < grid_.Cells[r].size(); ++c)
            m.SetCell(static_cast<int>(c), static_cast<int>(r), grid_.Cells[r][c].Text);
    int captionWidth = 0;
    for (const std::vector<TPwrGridCell>& row : grid_.Cells)
        captionWidth = std::max(captionWidth, sgResult->fontMetrics().horizontalAdvance(
                                                  QString::fromStdString(row[0].Text + "  ")));
    m.SetColWidth(0, captionWidth + 4);
    for (int c = 1; c < m.ColCount(); ++c) m.SetColWidth(c, c < grid_.Cols ? 60 : 0);
    m.SetDefaultRowHeight(18);
    sgResult->Invalidate();
    FitGridPane();
}

void TfmPwr::FitGridPane() {
    const TStringGridModel& m = sgResult->Model();
    int need = 0;
    for (int c = 0; c < m.ColCount(); ++c) need += m.ColWidth(c) + m.GridLineWidth;
    const QList<int> sizes = spMain->sizes();
    if (sizes.size() != 2 || sizes[1] >= need) return;
    const int total = sizes[0] + sizes[1];
    const int grid = std::min(need, total - seriesArea_->minimumWidth());
    if (grid > sizes[1]) spMain->setSizes({total - grid, grid});
}

void TfmPwr::DrawGridCell(TCanvas& canvas, int col, int row, const TRect& rect) {
    TColor colour = clWindow;
    const TPwrGridCell* cell = nullptr;
    if (row >= 0 && static_cast<std::size_t>(row) < grid_.Cells.size() && col >= 0 &&
        static_cast<std::size_t>(col) < grid_.Cells[static_cast<std::size_t>(row)].size())
        cell = &grid_.Cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    const bool section = grid_.IsSection(static_cast<std::size_t>(row));
    if (section) {
        colour = kFixedColour;
    } else if (cell != nullptr && cell->Colour == TPwrCellColour::OutsideOuter) {
        colour = kPwrOutsideOuter;
    } else if (cell != nullptr && cell->Colour == TPwrCellColour::OutsideNormal) {
        colour = kPwrOutsideNormal;
    }
    canvas.Brush.Color = colour;
    canvas.Brush.Style = bsSolid;
    canvas.FillRect(rect);
    canvas.Font = sgResult->Font;
    canvas.Font.Style = section ? TFontStyles{fsBold} : TFontStyles{0};
    const std::string text = cell != nullptr ? cell->Text : std::string();
    const int h = canvas.TextHeight("Wg");
    const int y = rect.Top + (rect.Height() - h) / 2;
    if (row == 0 && col >= 1 && col < grid_.Cols) {
        // The header icons: copy the latest to the right, delete a copy.
        const std::string glyph = col == 1 ? "»" : "×";
        canvas.TextOut(rect.Left + (rect.Width() - canvas.TextWidth(glyph)) / 2, y, glyph);
        return;
    }
    canvas.Brush.Style = bsClear;
    if (col == 0 && !section) {
        const std::string shown = text + " ";
        canvas.TextOut(rect.Right - canvas.TextWidth(shown), y, shown);
    } else {
        canvas.TextOut(rect.Left + (rect.Width() - canvas.TextWidth(text)) / 2, y, text);
    }
}

void TfmPwr::GridMouseUp(int x, int y, TShiftState shift) {
    if (Calculating()) return;
    int col = -1, row = -1;
    if (!sgResult->Model().MouseToCell(x, y, col, row) || row != 0) return;
    if (PwrGridHeaderClick(state_, col, (shift & ssCtrl) != 0)) BuildResultTable();
}

// ---------------------------------------------------------------------------------------
// Result panel

void TfmPwr::ShowResultPanel() {
    btResultPanel->SetDown(true);
    SetResultPanelVisible(true);
}

void TfmPwr::SetResultPanelVisible(bool visible) {
    gbResult->setVisible(visible);
    settings_.ResultPanel = visible;
    UpdateResultHeight();
}

bool TfmPwr::ResultPanelVisible() const { return gbResult->isVisibleTo(this); }

void TfmPwr::UpdateResultHeight() {
    if (!gbResult->isVisibleTo(this)) {
        pnSize->setFixedHeight(pnControl->sizeHint().height());
        return;
    }
    const int limit = ResultHeightLimit();
    int height = std::min(settings_.PnResultHeight, limit);
    if (settings_.ResultAutoHeight && !lines_.Lines().empty())
        height = ResultPanelHeight(lbResult->ItemHeightSum(), limit);
    gbResult->setFixedHeight(height);
    pnSize->setFixedHeight(height + pnControl->sizeHint().height());
}

int TfmPwr::ResultHeightLimit() const {
    // The toolbar ends where the charts and the grid begin.
    return PwrResultHeightLimit(height(), spMain->y(), pnControl->minimumHeight(), kCaptionHeight,
                                kResultPanelHeight);
}

void TfmPwr::ApplyControlView() {
    pnControl->setFixedHeight(settings_.ControlView ? 100 : 52);
    UpdateResultHeight();
}

// ---------------------------------------------------------------------------------------
// Charts

TPwrLayoutMetrics TfmPwr::Metrics() const {
    return {.AreaHeight = seriesArea_->height(), .SplitterHeight = kSplitterHeight,
            .CaptionHeight = kCaptionHeight};
}

int TfmPwr::SeriesLeastHeight() const {
    std::array<int, kPwrPanels> openLeast{};
    for (std::size_t i = 0; i < openLeast.size(); ++i)
        openLeast[i] =
            kCaptionHeight + kReadableChartHeight + (bars_[i] != nullptr ? kBarHeight : 0);
    return layout_.LeastHeight(Metrics(), openLeast);
}

void TfmPwr::Relayout() {
    if (seriesArea_ == nullptr || panels_[0] == nullptr) return;
    // A panel closed or opened changes the height the charts need.
    if (const int least = SeriesLeastHeight(); least != seriesLeast_) {
        seriesLeast_ = least;
        seriesArea_->updateGeometry();
    }
    if (!layoutGuard_.Enter()) {
        resizeTimer_->start();
        return;
    }
    int height = -1;
    // Again while the area's height changed meanwhile.
    for (int pass = 0; pass < 4 && height != seriesArea_->height(); ++pass) {
        height = seriesArea_->height();
        const TPwrLayoutMetrics m = Metrics();
        layout_.Layout(m);
        const auto tops = layout_.Tops(m);
        const int width = seriesArea_->width();
        for (int i = 0; i < kPwrPanels; ++i) {
            const auto u = static_cast<std::size_t>(i);
            panels_[u]->setGeometry(0, tops[u], width, layout_.Heights()[u]);
            panels_[u]->setVisible(true);
            if (i < kPwrPanels - 1)
                splitters_[u]->setGeometry(0, tops[u] + layout_.Heights()[u], width, kSplitterHeight);
        }
    }
    UpdatePanelButtons();
    layoutGuard_.Leave();
}

void TfmPwr::UpdatePanelButtons() {
    for (int i = 0; i < kPwrPanels; ++i) {
        const TPwrPanelRecord& p = settings_.Panels[static_cast<std::size_t>(i)];
        TSpeedButton* close = closeButtons_[static_cast<std::size_t>(i)];
        TSpeedButton* max = maxButtons_[static_cast<std::size_t>(i)];
        close->SetCaption(p.Closed ? "+" : "−");
        close->setToolTip(Q(p.Closed ? "Показать панель" : "Закрыть панель"));
        max->SetCaption(p.Maximized ? "▫" : "□");
        max->setToolTip(Q(p.Maximized ? "Восстановить прежние размеры текущей и всех ранее "
                                         "закрытых панелей"
                                       : "Развернуть панель и закрыть все прочие панели"));
        TChart* chart = charts_[static_cast<std::size_t>(i)];
        chart->setVisible(!p.Closed);
        if (TChartScrollControlBar* bar = bars_[static_cast<std::size_t>(i)]) bar->setVisible(!p.Closed);
    }
}

void TfmPwr::ApplyAxisLabels() {
    // The axes' names with their units, shown or hidden together.
    const struct {
        TChartAxis* Axis;
        const char* Text;
    } titles[] = {
        {chStr->LeftAxis(), "I, A"},  {chStr->RightAxis(), "U, В"}, {chStr->BottomAxis(), "t, с"},
        {chAcc->LeftAxis(), "C, %"},  {chAcc->BottomAxis(), "T, °C"}, {chChr->LeftAxis(), "U, В"},
        {chChr->BottomAxis(), "t, с"}, {chGlw->LeftAxis(), "I, A"}, {chGlw->BottomAxis(), "t, с"},
    };
    for (const auto& t : titles) {
        t.Axis->Title.Caption = t.Text;
        t.Axis->Title.Angle = t.Axis == t.Axis->ParentChart()->BottomAxis() ? 0 : 90;
        t.Axis->Title.Visible = settings_.AxisLabel;
    }
    for (TChart* c : charts_) c->Invalidate();
}

void TfmPwr::ResetCharts() {
    for (TFastLineSeries* s : {srStrA, srStrV, srChrIdle, srChrWork, srChrLoad, srGlw}) s->Clear();
    analysisStartTime_ = 0;
    currentAxisMax_ = 500;
    charge_ = {};
    chStr->LeftAxis()->SetMinMax(0, 500);
    chStr->RightAxis()->SetMinMax(0, 14);
    cscbStr->Model().SetDataRange(false, 0, 1, 0.001, 1);
    cscbStr->Model().SetView(0, 1);
    chAcc->LeftAxis()->SetMinMax(20, 100);
    chAcc->BottomAxis()->SetMinMax(-30, 30);
    chChr->LeftAxis()->SetMinMax(13.3, 14.7);
    cscbChr->Model().SetDataRange(false, 0, 0.1, 0.001, 0.1);
    cscbChr->Model().SetView(0, 0.1);
    chGlw->LeftAxis()->SetMinMax(0, 40);
    cscbGlw->Model().SetDataRange(false, 0, 10, 0.1, 10);
    cscbGlw->Model().SetView(0, 10);
    for (TChart* c : charts_) c->Invalidate();
}

void TfmPwr::FillCharts(const TCalcJob& job) {
    const TPwrCrankChart& crank = job.Crank;
    if (crank.Filled) {
        analysisStartTime_ = crank.AnalysisStartTime;
        srStrA->SetValues(crank.Current.X, crank.Current.Y);
        srStrV->SetValues(crank.Voltage.X, crank.Voltage.Y);
        currentAxisMax_ = crank.CurrentAxis.Max;
        chStr->LeftAxis()->SetMinMax(crank.CurrentAxis.Min, crank.CurrentAxis.Max);
        chStr->RightAxis()->SetMinMax(crank.VoltageAxis.Min, crank.VoltageAxis.Max);
        const double len = crank.DataMax - crank.DataMin;
        cscbStr->Model().SetDataRange(false, crank.DataMin, crank.DataMax, len / 1000, len);
        cscbStr->Model().SetView(crank.DataMin, crank.DataMax);
    }
    if (job.Full) {
        charge_ = job.Charge;
        srChrIdle->SetValues(charge_.Idle.X, charge_.Idle.Y);
        srChrWork->SetValues(charge_.Work.X, charge_.Work.Y);
        srChrLoad->SetValues(charge_.Load.X, charge_.Load.Y);
        if (!charge_.Idle.Empty()) {
            chChr->LeftAxis()->SetMinMax(charge_.Axis.Min, charge_.Axis.Max);
            cscbChr->Model().SetDataRange(false, charge_.DataMin, charge_.DataMax,
                                          charge_.DataMax / 1000, charge_.DataMax);
            cscbChr->Model().SetView(0, charge_.ViewLength);
        }
        const TPwrGlowChart& glow = job.Glow;
        if (!glow.Current.Empty()) {
            srGlw->SetValues(glow.Current.X, glow.Current.Y);
            chGlw->LeftAxis()->SetMinMax(glow.Axis.Min, glow.Axis.Max);
            const double len = glow.DataMax - glow.DataMin;
            cscbGlw->Model().SetDataRange(false, glow.DataMin, glow.DataMax, len / 1000, len);
            cscbGlw->Model().SetView(glow.DataMin, glow.DataMax);
        }
    }
    for (TChart* c : charts_) c->Invalidate();
}

std::string TfmPwr::OscAxisDimension() const {
    const std::optional<TOscView> view = host_.OscView();
    return view ? view->AxisDimension : std::string("с");
}

void TfmPwr::ChangeMarkerPos() {
    TScrollBarModel& bar = cscbStr->Model();
    const double t1 = mrtxM1->Value(), t2 = mrtxM2->Value();
    lbT1->setText(QString::fromStdString("T1=" + bar.FormatAxisValue(true, false, t1)));
    lbT2->setText(QString::fromStdString("T2=" + bar.FormatAxisValue(true, false, t2)));
    const std::string dimension = OscAxisDimension();
    lbInterval->setText(QString::fromStdString("T=" + FormatSI(0, nullptr, -3, t2 - t1, true, " ", 1e-15, false) +
                                               dimension));
}

void TfmPwr::DblClickMarker(TMarkerToolEx* marker) {
    if (!state_.Valid || !(analysisStartTime_ > 0)) return;
    const double t1 = analysisStartTime_ + mrtxM1->Value();
    const double t2 = analysisStartTime_ + mrtxM2->Value();
    if (marker == mrtxM2)
        host_.SetOscMarkers(2, 1, t2, t1, 1);
    else
        host_.SetOscMarkers(1, 2, t1, t2, 1);
}

bool TfmPwr::ZoomCranking(int which) {
    if (!state_.Valid || state_.Results.empty() || srStrA->Count() == 0) return false;
    TPwrZoom z;
    if (which == 1) {
        if (!PwrRelayZoom(state_.Results[0], chStr->LeftAxis()->Minimum(), z)) return false;
    } else if (which == 2) {
        z = PwrInrushZoom(currentAxisMax_);
    } else {
        z = {currentAxisMax_, cscbStr->Model().DataMin, cscbStr->Model().DataMax};
    }
    chStr->LeftAxis()->SetMaximum(z.AxisMax);
    cscbStr->Model().SetView(z.ViewMin, z.ViewMax);
    chStr->Invalidate();
    return true;
}

void TfmPwr::PaintMap(TCanvas& canvas) {
    TChart& c = *chAcc;
    const TRect plot = c.ChartRect();
    // The legend in the top margin: "5" .. "1" from the right.
    const int side = std::max(6, plot.Top - 2);
    int x = plot.Right;
    canvas.Font.Color = clBlack;
    for (int grade = 9; grade >= 5; --grade) {
        x -= side;
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = PwrGradeColour(grade);
        canvas.FillRect({x, 1, x + side, 1 + side});
        const std::string label = std::to_string(grade - 4);
        canvas.Brush.Style = bsClear;
        canvas.TextOut(x + (side - canvas.TextWidth(label)) / 2, 1, label);
        x -= 2;
    }
    if (!state_.MapValid) return;
    const auto xAt = [&](int t) {
        return std::clamp(c.BottomAxis()->CalcPosValue(-30 + 2 * t), plot.Left, plot.Right);
    };
    const auto yAt = [&](int j) {
        return std::clamp(c.LeftAxis()->CalcPosValue(20 + 5 * j), plot.Top, plot.Bottom);
    };
    canvas.Brush.Style = bsSolid;
    for (int t = 0; t < kStartMapTemps - 1; ++t) {
        for (int j = 0; j < kStartMapCharges - 1; ++j) {
            canvas.Brush.Color = PwrGradeColour(state_.Map[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)]);
            const int x0 = xAt(t), x1 = xAt(t + 1), y0 = yAt(j + 1), y1 = yAt(j);
            canvas.FillRect({std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)});
        }
    }
    const int mt = state_.MarkerT, mj = state_.MarkerJ;
    if (mt >= 0 && mt < kStartMapTemps && mj >= 0 && mj < kStartMapCharges) {
        const int cx = xAt(mt), cy = yAt(mj);
        const int rx = std::max(2, std::abs(xAt(1) - xAt(0)) / 2);
        const int ry = std::max(2, std::abs(yAt(0) - yAt(1)) / 2);
        canvas.Brush.Color = PwrGradeColour(state_.Map[static_cast<std::size_t>(mt)][static_cast<std::size_t>(mj)]);
        canvas.Pen.Color = clBlack;
        canvas.Ellipse(cx - rx, cy - ry, cx + rx, cy + ry);
    }
}

void TfmPwr::DrawChargeReadout(TCanvas& canvas) {
    const TRect plot = chChr->ChartRect();
    std::vector<std::string> texts = PwrChargeReadout(charge_, true);
    int width = 0;
    for (const std::string& t : texts) width += canvas.TextWidth(t);
    if (width > plot.Width()) texts = PwrChargeReadout(charge_, false);
    const TColor colours[] = {srChrLoad->SeriesColor(), srChrWork->SeriesColor(),
                              srChrIdle->SeriesColor()};
    const TPwrPoints* points[] = {&charge_.Load, &charge_.Work, &charge_.Idle};
    int x = plot.Right;
    // Printed, the text keeps the height of the last screen drawing.
    if (printing_ && screenReadoutHeight_ > 0) canvas.Font.SetHeight(screenReadoutHeight_);
    const int textHeight = canvas.TextHeight("Wg");
    if (!printing_) screenReadoutHeight_ = textHeight;
    const int y = plot.Bottom - textHeight;
    std::size_t k = 0;
    for (int s = 0; s < 3 && k < texts.size(); ++s) {
        if (points[s]->Empty()) continue;
        const std::string& t = texts[k++];
        x -= canvas.TextWidth(t);
        canvas.Font.Color = colours[s];
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = chChr->Color();
        canvas.TextOut(x, y, t);
    }
}

void TfmPwr::SaveResultList() { gbResult->Save(); }

void TfmPwr::PrintClick() {
    const auto error = [this](const std::string& text) { ShowError(kPwrPrintError, text); };
    if (!state_.Valid && state_.Results.empty()) {
        error(kPwrNothingToPrint);
        return;
    }
    // The charts draw in screen pixels and points: the page takes the screen's resolution.
    QPrinter printer(QPrinter::ScreenResolution);
    if (const std::optional<bool> chosen = host_.PrinterSetup(printer)) {
        if (!*chosen) return;
    } else {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    std::string reason;
    if (!PrintTo(printer, reason)) error(reason);
}

bool TfmPwr::PrintTo(QPrinter& printer, std::string& error) {
    printer.setDocName(Q(kPwrPrintTitle));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setColorMode(QPrinter::GrayScale);
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = "Не удалось начать печать: принтер \"" + printer.printerName().toStdString() +
                "\" недоступен или файл \"" + printer.outputFileName().toStdString() +
                "\" не может быть записан.";
        return false;
    }
    TCanvas canvas(painter);
    const TPwrPage page = PrintPage();
    PaintPwrPage(canvas, page, printer.resolution() / 25.4);
    if (!painter.end()) {
        error = "Печать прервана.";
        return false;
    }
    return true;
}

TPwrPage TfmPwr::PrintPage() {
    TPwrPage page;
    page.Date = QDateTime::currentDateTime().toString(" dd.MM.yy hh:mm").toStdString();
    page.Grid = &grid_;
    const TStringGridModel& m = sgResult->Model();
    for (int c = 0; c < grid_.Cols && c < m.ColCount(); ++c) page.ColWidths.push_back(m.ColWidth(c));
    page.RowHeight = m.RowHeight(0);
    page.ScreenW = std::max(1, sgResult->fontMetrics().horizontalAdvance(QChar('W')));
    page.ScreenWH = std::max(1, sgResult->fontMetrics().height());
    page.FontName = font().family().toStdString();
    const auto open = [this](int i) { return !settings_.Panels[static_cast<std::size_t>(i)].Closed; };
    const auto add = [&page](int i, std::function<void(TCanvas&, const TRect&)> draw) {
        page.Charts.push_back({kPanelCaptions[i], std::move(draw)});
    };
    const auto chart = [](TChart* c) {
        return [c](TCanvas& canvas, const TRect& r) { c->DrawToCanvas(canvas, r); };
    };
    if (open(0) && srStrA->Count() > 0) add(0, chart(chStr));
    if (open(1) && state_.Valid) {
        add(1, [this](TCanvas& canvas, const TRect& r) {
            const int line = std::max(8, r.Height() / 12);
            PaintPwrMapLegend(canvas, {r.Left, r.Top, r.Right, r.Top + line});
            chAcc->DrawToCanvas(canvas, {r.Left, r.Top + line + 2, r.Right, r.Bottom});
        });
    }
    if (open(2) && (srChrIdle->Count() > 0 || srChrWork->Count() > 0 || srChrLoad->Count() > 0)) {
        add(2, [this](TCanvas& canvas, const TRect& r) {
            // Printed in black and greys, shown again in their colours.
            srChrLoad->SetColor(clBlack);
            srChrWork->SetColor(0x606060);
            srChrIdle->SetColor(0xA0A0A0);
            printing_ = true;
            chChr->DrawToCanvas(canvas, r);
            printing_ = false;
            srChrLoad->SetColor(clRed);
            srChrWork->SetColor(clGreen);
            srChrIdle->SetColor(clBlue);
        });
    }
    if (open(3) && srGlw->Count() > 0) add(3, chart(chGlw));
    return page;
}

bool TfmPwr::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chAcc && event->type() == QEvent::MouseMove) {
        const auto* e = static_cast<QMouseEvent*>(event);
        const double t = chAcc->BottomAxis()->CalcPosPoint(e->position().toPoint().x());
        const double c = chAcc->LeftAxis()->CalcPosPoint(e->position().toPoint().y());
        chAcc->setToolTip(QString::fromStdString(PwrMapHint(state_, t, c)));
    }
    if (watched == sgResult && event->type() == QEvent::MouseMove) {
        const auto* e = static_cast<QMouseEvent*>(event);
        int col = -1, row = -1;
        const QPoint p = e->position().toPoint();
        if (sgResult->Model().MouseToCell(p.x(), p.y(), col, row) && row == 0)
            sgResult->setToolTip(QString::fromStdString(PwrGridHeaderHint(state_, col)));
        else
            sgResult->setToolTip({});
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < kPwrPanels; ++i) {
            QWidget* head = panels_[static_cast<std::size_t>(i)]->findChild<QWidget*>("caption");
            if (watched == head || (head != nullptr && watched->parent() == head)) {
                layout_.ToggleMaximized(i);
                Relayout();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vx
