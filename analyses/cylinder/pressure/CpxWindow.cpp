/*
 * Joins the cylinder-pressure analysis to its widgets: builds the toolbar, tabs, result list and
 * control panel, moves the options between the unit's model and the controls, and runs the
 * calculation. The options travel through ShowSettings into the widgets and through
 * CollectSettings back. Calc freezes a snapshot and the settings in a job, the worker fills the
 * job's result, and FinishCalc hands it to ShowResults, or leaves the old results alone after a
 * cancel. Flags such as applyingOptions_ and validating_ stop the widgets' own signals from
 * re-entering this path. The builders must have run before ShowSettings, because it writes to the
 * controls they create.
 */
#include "analyses/cylinder/pressure/CpxWindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/cylinder/pressure/engine/CpxCalc.h"
#include "app/CarBarModel.h"
#include "app/CarPrm.h"
#include "app/IniRoutines.h"
#include "app/SmallDialogs.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/framework/EventToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

// The toolbar's buttons at the widths its layout was made for.
const TToolButtons ToolButton{24, 10};

}  // namespace

// One analysis on the worker pool: its inputs and the results it builds apart from the
// window's.
struct TfmCpx::TCalcJob {
    // Taken in Calc before the run starts, so the worker reads its own copy of the signal inputs
    // and no widget.
    TOscSnapshot Snapshot;
    TCpxSettings Settings;
    TCpxBuffers Buffers;  // the window's, lent to the run
    // Written by the worker and read by FinishCalc, which moves the result and the lines out of
    // it.
    TCpxCalcRun Run;
};

namespace {

constexpr const char* kCancelledText =
    "Анализ остановлен пользователем. Результаты прежнего анализа сохранены.";

}  // namespace

// Builds the parts first, then the runner, and loads the options last. options_ refers to the
// unit's own Options, so a write to it here changes the unit's model directly.
TfmCpx::TfmCpx(TCylinderPxUnit& unit, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent), unit_(unit), host_(host), options_(unit.Options) {
    // The lists as the controls stand at each step: they are made further down.
    channelLists_ = TChannelListUpkeep(host, [this] {
        // The address of applyingOptions_ is passed, not its value, so the upkeep of the lists
        // works with the same flag that ShowSettings raises.
        return TChannelLists{{cbChPs, cbChCp, cbChTr}, &applyingOptions_};
    });
    setObjectName("fmCpx");
    setWindowTitle(Q("Давление в цилиндре"));
    // All eleven load classes of each map start ticked, so the points begin in their class colours
    // and not as clNone.
    for (auto& t : ticked_) t.fill(true);
    QVBoxLayout* root = ToolbarColumn(*this, nullptr, [this](QWidget* bar) { BuildToolbar(bar); });
    BuildTabs();
    root->addWidget(pcMain, 1);
    BuildResultGroup();
    gbResult->setFixedHeight(kResultPanelHeight);
    root->addWidget(gbResult);
    pnControl = new QWidget(this);
    pnControl->setObjectName("pnControl");
    BuildControlPanel(pnControl);
    root->addWidget(pnControl);
    BuildCharts();

    // Must exist before the first UpdateCalcButton, which asks Calculating() and so dereferences
    // runner_ without a null check.
    runner_ = new TAnalysisRunner(this);

    unit_.AttachWindow(this);
    // The rpm label starts blank, the charts empty.
    ClearCharts(true);
    SetFormFocusRect(*this, host_.ShowFocus());
    gbResult->raise();
    // Goes through the setter so that the toolbar button is released together with the hidden
    // panel.
    SetResultPanelVisible(false);
    ShowSettings();
    UpdateCalcButton();
}

// The members of this class are gone before the QWidget base deletes the child widgets, so each
// callback that captures this is cut here first. The unit is detached before anything else so that
// it no longer holds this window as its port.
TfmCpx::~TfmCpx() {
    unit_.AttachWindow(nullptr);
    // Nothing that goes with the children calls back into this window any more.
    for (TChart* c : charts) {
        if (c == nullptr) continue;
        if (auto* list = TChartToolsEx::Find(*c)) list->EventTool = nullptr;
    }
    // The markers and bars are used without a null check, unlike the charts: BuildCharts and the
    // tab builders must have filled both arrays completely.
    for (auto& pair : markers)
        for (TMarkerToolEx* m : pair) {
            m->OnChange = nullptr;
            m->OnDblClick = nullptr;
        }
    for (TChartScrollControlBar* b : bars) {
        b->OnChangeFrame = nullptr;
        b->Model().OnSetAxisMinMaxEvent = nullptr;
    }
    // Drops the lambda connections that have this window as their context, for instance a combo's
    // index change that would run ValidateControls while the children are being deleted.
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
}

// ---------------------------------------------------------------------------------------
// Building

void TfmCpx::BuildToolbar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    btResultPanel = ToolButton(bar, "R", "Показать/скрыть панель результатов анализа", 1, true);
    btResultPanel->OnClick = [this] { SetResultPanelVisible(btResultPanel->Down()); };
    row->addWidget(btResultPanel);
    row->addSpacing(8);
    // Both view buttons carry the number 2, while the independent toggles each have a number of
    // their own.
    btView1 = ToolButton(bar, "±360", "Один цикл: ±360° от ВМТ", 2, false);
    btView2 = ToolButton(bar, "0…720", "Два цикла: 0…720°", 2, false);
    btView1->OnClick = [this] { ChangeViewMode(false); };
    btView2->OnClick = [this] { ChangeViewMode(true); };
    row->addWidget(btView1);
    row->addWidget(btView2);
    row->addSpacing(8);
    const char* names[3] = {"P", "M", "Ф"};
    for (int t = 0; t < 3; ++t) {
        const std::string cur = std::string(names[t]) + " тек";
        const std::string avr = std::string(names[t]) + " ср";
        // The numbers run on without a clash: t = 0 gives 3 and 4, t = 1 gives 5 and 6, t = 2
        // gives 7 and 8, between the views' 2 and the panel buttons' 9 and 10.
        btCur[static_cast<std::size_t>(t)] =
            ToolButton(bar, cur.c_str(), "Показать текущий цикл", 3 + 2 * t, true);
        btAvr[static_cast<std::size_t>(t)] =
            ToolButton(bar, avr.c_str(), "Показать усредненный цикл", 4 + 2 * t, true);
        btCur[static_cast<std::size_t>(t)]->setObjectName(QString("btCur%1").arg(t));
        btAvr[static_cast<std::size_t>(t)]->setObjectName(QString("btAvr%1").arg(t));
        // t is captured by value because the click comes long after the loop has ended. Down() is
        // the state the click has already left on the button.
        btCur[static_cast<std::size_t>(t)]->OnClick = [this, t] {
            ChangeSrCurAvr(t, true, btCur[static_cast<std::size_t>(t)]->Down());
        };
        btAvr[static_cast<std::size_t>(t)]->OnClick = [this, t] {
            ChangeSrCurAvr(t, false, btAvr[static_cast<std::size_t>(t)]->Down());
        };
        row->addWidget(btCur[static_cast<std::size_t>(t)]);
        row->addWidget(btAvr[static_cast<std::size_t>(t)]);
        row->addSpacing(4);
    }
    btCyclePanel = ToolButton(bar, "Такты", "Показать/скрыть панели тактов", 9, true);
    btCyclePanel->OnClick = [this] {
        // The option is stored at once in the unit's model, before ApplyPanelButtons brings the
        // panels into line.
        options_.CyclePanel = btCyclePanel->Down();
        ApplyPanelButtons();
    };
    btLoadPanel = ToolButton(bar, "Нагр", "Показать/скрыть панели классов нагрузки", 10, true);
    btLoadPanel->OnClick = [this] {
        options_.LoadPanel = btLoadPanel->Down();
        ApplyPanelButtons();
    };
    btSynchroMarker = ToolButton(bar, "М↔", "Синхронизировать маркеры вкладок", 0, false);
    btSynchroMarker->OnClick = [this] { btSynchroMarkerClick(); };
    row->addWidget(btCyclePanel);
    row->addWidget(btLoadPanel);
    row->addWidget(btSynchroMarker);
    row->addSpacing(12);
    lbRpm = new QLabel(bar);
    lbRpm->setObjectName("lbRpm");
    lbRpm->setMinimumWidth(70);
    row->addWidget(new QLabel(Q("Обороты:"), bar));
    row->addWidget(lbRpm);
    // The markers' angles read beside the markers' button, leaving the control panel's
    // channel row to the channel lists.
    row->addSpacing(12);
    lbA1 = new QLabel(bar);
    lbA2 = new QLabel(bar);
    lbA = new QLabel(bar);
    lbA1->setObjectName("lbA1");
    lbA2->setObjectName("lbA2");
    lbA->setObjectName("lbA");
    lbA1->setToolTip(Q("Угол маркера 1"));
    lbA2->setToolTip(Q("Угол маркера 2"));
    lbA->setToolTip(Q("Угол между маркерами"));
    for (QLabel* l : {lbA1, lbA2, lbA}) {
        l->setMinimumWidth(60);
        row->addWidget(l);
    }
    row->addStretch(1);
}

void TfmCpx::BuildResultGroup() {
    // The group receives the address of SaveResult inside the unit's options. ShowSettings assigns
    // options_ as a whole, which changes the value but keeps this address good.
    gbResult = new TResultGroup(host_, &options_.SaveResult, this);
    // The window keeps its own copy of the lines, which has to be emptied along with the list.
    gbResult->OnClear = [this] { lines_.Clear(); };
    gbResult->OnClose = [this] {
        btResultPanel->SetDown(false);
        SetResultPanelVisible(false);
    };
    lbResult = gbResult->List();
}

void TfmCpx::BuildControlPanel(QWidget* panel) {
    TControlGrid controls(panel, 120, 5);
    QGridLayout* grid = controls.Grid;
    // A reference to the grid helper's own counter: widgets placed by hand with column++ and those
    // placed by controls.Add share one run of columns.
    int& column = controls.Column;
    cbCylinderOrder = new TFramedComboBox(panel);
    cbCylinderOrder->setObjectName("cbCylinderOrder");
    cbCylinderOrder->setEditable(true);
    // With NoInsert the Enter key does not add typed text to the list. The same holds for the
    // extender, whose list grows by its "+" button.
    cbCylinderOrder->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string_view order : StandardFiringOrders)
        cbCylinderOrder->addItem(QString::fromUtf8(order.data(), static_cast<int>(order.size())));
    cbCylinderOrder->lineEdit()->installEventFilter(this);
    cbCylinderOrder->lineEdit()->setMaxLength(static_cast<int>(kCpxOrderTextMax));
    // Only a starting value, since ShowSettings puts the stored order in. It is set before
    // textChanged is connected, because ValidateControls would reach channel combos and spin boxes
    // that are still null here.
    cbCylinderOrder->setCurrentIndex(3);
    // Every edit of the text, typed or chosen, re-checks the order.
    connect(cbCylinderOrder->lineEdit(), &QLineEdit::textChanged, this, [this] {
        // While ShowSettings fills the controls the check is skipped. It makes one check itself
        // when all of them are set.
        if (!applyingOptions_) ValidateControls();
    });
    controls.Add("Порядок:", cbCylinderOrder, "Порядок работы цилиндров", 0);
    cbExtender = new TFramedComboBox(panel);
    cbExtender->setObjectName("cbExtender");
    cbExtender->setEditable(true);
    cbExtender->setInsertPolicy(QComboBox::NoInsert);
    cbExtender->lineEdit()->setMaxLength(static_cast<int>(kCpxExtenderTextMax));
    controls.Add("Удлинитель:", cbExtender,
                 "Удлинитель датчика: длина x внутренний диаметр, мм, и материал", 0);
    btExtenderAdd = new QPushButton(Q("+"), panel);
    btExtenderAdd->setObjectName("btExtenderAdd");
    btExtenderAdd->setFixedWidth(24);
    btExtenderAdd->setToolTip(Q("Добавить удлинитель в список"));
    connect(btExtenderAdd, &QPushButton::clicked, this, [this] { ExtenderAdd(); });
    btExtenderDel = new QPushButton(Q("−"), panel);
    btExtenderDel->setObjectName("btExtenderDel");
    btExtenderDel->setFixedWidth(24);
    btExtenderDel->setToolTip(Q("Удалить удлинитель из списка"));
    connect(btExtenderDel, &QPushButton::clicked, this, [this] { ExtenderDelete(); });
    grid->addWidget(btExtenderAdd, 0, column++);
    grid->addWidget(btExtenderDel, 0, column++);
    seVe = new TSpinEdit(panel);
    seVe->setObjectName("seVe");
    seVe->SetInteger(true);
    seVe->SetRange(kCpxVeMin, kCpxVeMax);
    seVe->SetIncrement(10);
    seVe->SetValue(1600);
    controls.Add("Vh:", seVe, "Рабочий объём двигателя (600…6000 см^3)", 0);
    btCalc = new QPushButton(Q("Анализ"), panel);
    btCalc->setObjectName("btCalc");
    connect(btCalc, &QPushButton::clicked, this, [this] { Calc(); });
    // Calc spans both rows and column is not advanced. Its place is kept in calcColumn because the
    // counter goes back to 0 for the second row.
    grid->addWidget(btCalc, 0, column, 2, 1);
    const int calcColumn = column;

    column = 0;
    // Makes one channel list in the second row. The combo comes in as a reference to the member
    // pointer, so the member is set before the signal is connected and before the control is
    // added.
    const auto channel = [&](TChannelCombo*& combo, TChannelKind kind, bool none, const char* name,
                             const char* label, const char* hint) {
        combo = new TChannelCombo(kind, panel, 1, none);
        combo->setObjectName(name);
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!applyingOptions_) ValidateControls();
        });
        controls.Add(label, combo, hint, 1);
    };
    channel(cbChPs, TChannelKind::Analog, false, "cbChPs",
            "Давление:", "Канал датчика давления в цилиндре");
    channel(cbChCp, TChannelKind::Analog, true, "cbChCp",
            "ДПКВ:", "Канал датчика положения коленчатого вала");
    channel(cbChTr, TChannelKind::Sync, true, "cbChTr",
            "Синхр.:", "Канал синхронизации (датчик первого цилиндра)");
    lbCpType = new QLabel(panel);
    lbCpType->setObjectName("lbCpType");
    grid->addWidget(lbCpType, 1, column++);
    // The cylinder-add controls have no effect; their maxima follow the cylinder count.
    btCylinderAdd = new QPushButton(Q("Цил+"), panel);
    seCylinderAdd = new TSpinEdit(panel);
    seCylinderTrigger = new TSpinEdit(panel);
    // Though hidden, both boxes must exist: ValidateControls sets their range on each pass.
    for (TSpinEdit* s : {seCylinderAdd, seCylinderTrigger}) {
        s->SetInteger(true);
        s->SetRange(1, 4);
        s->SetValue(1);
        s->setVisible(false);
    }
    btCylinderAdd->setVisible(false);
    // The column just left of Calc takes up spare width, which pushes the button toward the right
    // edge.
    grid->setColumnStretch(calcColumn - 1, 1);
    // Tab walks the panel row by row, Calc last.
    const QWidget* chain[] = {cbCylinderOrder, cbExtender, btExtenderAdd, btExtenderDel, seVe,
                              cbChPs,          cbChCp,     cbChTr,        btCalc};
    // Each step links a widget to its successor, so the nine entries give eight links and i stops
    // at 7.
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(chain[i]), const_cast<QWidget*>(chain[i + 1]));
}

void TfmCpx::BuildTabs() {
    pcMain = new QTabWidget(this);
    pcMain->setObjectName("pcMain");
    const char* captions[kCpxTabs] = {"P", "M", "Фазы", "Впуск", "Выпуск", "УОЗ"};
    for (int t = 0; t < kCpxTabs; ++t) {
        // Tabs 0..2 are the cycle tabs and 3..5 the load maps. The order of creation has to match
        // TCpxTab, whose values index the charts.
        QWidget* page = t < 3 ? BuildCycleTab(t) : BuildMapTab(t);
        pcMain->addTab(page, Q(captions[t]));
    }
    // Connected after the pages are added: QTabWidget already emits currentChanged for its first
    // page, when the markers do not exist yet.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] { ChangeMarkerPos(); });
}

// ---------------------------------------------------------------------------------------
// Options

void TfmCpx::ShowSettings() {
    // Works on a clamped copy and writes it back only after the controls are filled, so the unit's
    // options are not touched halfway through.
    TCpxOptions o = options_;
    ClampCpxOptions(o);
    applyingOptions_ = true;
    btView1->SetDown(o.View1);
    btView2->SetDown(o.View2);
    // view2_ and pairs_ are the window's working state beside the buttons. They are set here
    // together, and ApplyPairs below carries the pairs to the charts.
    view2_ = o.View2;
    pairs_ = {TCpxPair{o.PsCur, o.PsAvr}, TCpxPair{o.MaCur, o.MaAvr}, TCpxPair{o.PhCur, o.PhAvr}};
    btCyclePanel->SetDown(o.CyclePanel);
    btLoadPanel->SetDown(o.LoadPanel);
    // Set as it stands: the list does not complete it.
    cbCylinderOrder->setEditText(Q(o.CylinderOrder));
    // The list first: the text is what was typed last, in the list or not.
    if (!o.ExtenderList.empty()) {
        // An empty stored list leaves the present items in place. Clearing and refilling also
        // disturbs the edit text, which is why the text is set afterwards.
        cbExtender->clear();
        for (const std::string& item : o.ExtenderList) cbExtender->addItem(Q(item));
    }
    cbExtender->setEditText(Q(o.Extender));
    seVe->SetValue(o.Ve);
    // A stored index past the end falls on the last channel: index 5 with 4 entries selects 3. An
    // empty list gives -1, which Qt takes as no selection. The same goes for the two lists below.
    cbChPs->setCurrentIndex(std::min(o.ChPs, cbChPs->count() - 1));
    cbChCp->setCurrentIndex(std::min(o.ChCp, cbChCp->count() - 1));
    cbChTr->setCurrentIndex(std::min(o.ChTr, cbChTr->count() - 1));
    applyingOptions_ = false;
    // The stored channel indexes stay as clamped by ClampCpxOptions, not as cut to the present
    // list length. The next CollectSettings replaces them with what the combos show.
    options_ = o;
    for (int t = 0; t < 3; ++t) ApplyPairs(t);
    ApplyPanelButtons();
    ValidateControls();
}

// The reverse of ShowSettings. Calc runs it before each analysis so that the run uses what the
// controls show at that moment.
void TfmCpx::CollectSettings() {
    TCpxOptions& o = options_;
    o.View1 = btView1->Down();
    o.View2 = btView2->Down();
    o.PsCur = pairs_[0].Cur;
    o.PsAvr = pairs_[0].Avr;
    o.MaCur = pairs_[1].Cur;
    o.MaAvr = pairs_[1].Avr;
    o.PhCur = pairs_[2].Cur;
    o.PhAvr = pairs_[2].Avr;
    o.CyclePanel = btCyclePanel->Down();
    o.LoadPanel = btLoadPanel->Down();
    o.CylinderOrder = cbCylinderOrder->currentText().toStdString();
    o.Extender = cbExtender->currentText().toStdString();
    o.ExtenderList.clear();
    for (int i = 0; i < cbExtender->count(); ++i)
        o.ExtenderList.push_back(cbExtender->itemText(i).toStdString());
    // A blank box keeps the last displacement instead of storing an empty value.
    if (!seVe->IsBlank()) o.Ve = seVe->Value();
    // Qt reports -1 when nothing is selected, which is stored as index 0.
    o.ChPs = std::max(0, cbChPs->currentIndex());
    o.ChCp = std::max(0, cbChCp->currentIndex());
    o.ChTr = std::max(0, cbChTr->currentIndex());
    ClampCpxOptions(o);
}

void TfmCpx::ApplyHint() {
    ApplyShowHint(*this, host_.ShowHints());
}

void TfmCpx::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

void TfmCpx::UpdateLanguageTexts() {
    // The stroke panels' captions and their widths.
    for (QWidget* row : strokePanels) {
        // A row that has not been built is skipped, so this can be called at any stage.
        if (row == nullptr) continue;
        const QList<QLabel*> labels = row->findChildren<QLabel*>("caption");
        for (QLabel* l : labels) {
            // The tag is the caption's index, 0..3. A label without the property reads as 0 and
            // takes the first caption.
            const int tag = l->property("tag").toInt();
            if (tag >= 0 && tag < 4) l->setText(Q(kCpxStrokeCaptions[tag]));
        }
    }
    // New captions can have other widths, so the rows are laid out again.
    LayoutStrokePanels();
}

void TfmCpx::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    channelLists_.RefreshNames();
    // The first show loads the options (unless a broadcast did), and re-checks the frames.
    const bool first = !unit_.SettingsLoaded();
    unit_.Shown();
    if (first) channelLists_.MarkFrames();
    LayoutStrokePanels();
    LayoutLoadPanels();
}

void TfmCpx::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutStrokePanels();
    LayoutLoadPanels();
}

// ---------------------------------------------------------------------------------------
// Controls

void TfmCpx::ValidateControls() {
    // A step below may change a control that signals back here. The flag ends such a nested call
    // at once.
    if (validating_) return;
    validating_ = true;
    // The count is 0 for an order that does not parse, which turns the frame red.
    const int count = OrderCylinders();
    cbCylinderOrder->SetFrameColor(count > 0 ? clBtnShadow : clRed);
    // An order that is not valid leaves the last valid count.
    if (count > 0) cylinderCount_ = count;
    channelLists_.MarkFrames();
    for (TSpinEdit* s : {seCylinderAdd, seCylinderTrigger}) s->SetRange(1, cylinderCount_);
    // Only an empty window takes its axis ranges from here. With results on the charts, editing
    // the order leaves their axes alone.
    if (!HasResults()) SetEmptyChartRanges();
    validating_ = false;
}

int TfmCpx::OrderCylinders() const {
    // Room for up to twelve cylinders. The parsed numbers themselves are dropped, as only the
    // count is wanted.
    std::array<std::uint8_t, 12> numbers{};
    int count = 0;
    return ParseFiringOrder(cbCylinderOrder->currentText().toStdString(), &numbers, &count) ? count
                                                                                            : 0;
}

void TfmCpx::ExtenderAdd() {
    const QString text = cbExtender->currentText();
    // MatchFixedString alone ignores case, so the second flag is needed to let two entries differ
    // in case only. A text already listed is not added twice.
    if (cbExtender->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0) return;
    if (static_cast<std::size_t>(cbExtender->count()) >= kCpxExtenderItemsMax) return;
    cbExtender->addItem(text);
    // Adding to an empty combo makes Qt select an item, so the typed text is put back explicitly.
    cbExtender->setEditText(text);
}

void TfmCpx::ExtenderDelete() {
    const QString text = cbExtender->currentText();
    const int at = cbExtender->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (at < 0) return;
    cbExtender->removeItem(at);
    // Removing the current item makes Qt show a neighbour. Restoring the text leaves the removed
    // extender in use for the next analysis and ready to be added again.
    cbExtender->setEditText(text);
}

// ---------------------------------------------------------------------------------------
// Analysis

void TfmCpx::ClearResults() {
    // Resetting stays up for the whole method, so code that runs during the clearing can see that
    // the model is being emptied.
    res_.Resetting = true;
    CpxClearResults(res_);
    // From here HasResults() is false, which lets ValidateControls below set the ranges of the
    // empty charts.
    res_.CycleCount = 0;
    res_.ResultsValid = false;
    view_ = TCpxCycleView{};
    ClearCharts(true);
    for (TChartScrollControlBar* b : bars) b->SetFrames(0, 0);
    for (TSpeedButton* b : btAvr) b->setEnabled(true);
    lbCpType->clear();
    ValidateControls();
    res_.Resetting = false;
}

// Runs on the GUI thread and returns as soon as the worker is started. A second call during a run
// does nothing.
void TfmCpx::Calc() {
    if (Calculating()) return;
    auto job = std::make_shared<TCalcJob>();
    // Without a snapshot there is nothing to analyse: the old results and lines are cleared and no
    // run starts. OnCalcDone is not called on this path.
    if (!Snapshot(job->Snapshot)) {
        ClearResults();
        lines_.Clear();
        lbResult->SetLines(lines_);
        return;
    }
    CollectSettings();
    TCpxSettings& set = job->Settings;
    // The options are copied into the job, so later edits in the window do not reach a run in
    // progress.
    set.PressureChannel = options_.ChPs;
    set.CrankItem = options_.ChCp;
    set.SyncItem = options_.ChTr;
    set.Extender = options_.Extender;
    set.Displacement = options_.Ve;
    // No valid order: no cylinder count (no extender correction).
    set.CylinderCount = OrderCylinders();
    host_.ChannelSensor(set.PressureChannel, set.PressureUnitText, set.SensorTopValue);
    // The working state's buffers are reused from one run to the next.
    job->Buffers = std::move(buffers_);
    // Turns null if the window is destroyed first, in which case the finish step is skipped. The
    // job is shared by both lambdas and lives until the last of them is released.
    QPointer<TfmCpx> self(this);
    runner_->Start(
        [job](TAnalysisRunner::TRun& run) {
            job->Run = RunCpx(job->Snapshot, job->Settings, run.Sink(), &job->Buffers);
        },
        [self, job](bool cancelled) {
            if (self) self->FinishCalc(*job, cancelled);
        });
    // Called after Start so that the button sees Calculating() as true.
    UpdateCalcButton();
}

TProgressDialog* TfmCpx::Progress() const {
    return runner_->Progress();
}

bool TfmCpx::Calculating() const {
    return runner_->Running();
}

void TfmCpx::FinishCalc(TCalcJob& job, bool cancelled) {
    // Done before the cancel check, so the memory returns to the window for the next run whichever
    // way this one ended.
    buffers_ = std::move(job.Buffers);
    // A cancel that came after the last poll counts too: the user asked for the old state.
    if (cancelled || job.Run.Cancelled) {
        UpdateCalcButton();
        // open() returns at once instead of waiting for the answer, so the box lives on the heap
        // and deletes itself when closed.
        auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), Q(kCancelledText),
                                    QMessageBox::Ok, this);
        box->setObjectName("msgCpxCancelled");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        if (OnCalcDone) OnCalcDone();
        return;
    }
    // Comes first because it blanks the wheel label and the frames. The new label text and results
    // set below would otherwise be lost.
    ClearResults();
    lbCpType->setText(Q(job.Run.WheelText));
    lines_ = std::move(job.Run.Lines);
    lbResult->SetLines(lines_);
    // The panel is opened only when there are lines, and a panel already open is not closed by an
    // empty list.
    if (!lines_.Lines().empty()) SetResultPanelVisible(true);
    ShowResults(std::move(job.Run.Result));
    UpdateCalcButton();
    // Called last, here as after a cancel, when the button is already up to date, so a listener
    // finds the window in its final state.
    if (OnCalcDone) OnCalcDone();
}

void TfmCpx::ShowResults(TCpxResults results) {
    // Taken by value and moved, so FinishCalc can give up its result without copying the curves.
    // The whole old model is replaced.
    res_ = std::move(results);
    for (int t = 0; t < 3; ++t)
        btAvr[static_cast<std::size_t>(t)]->setEnabled(res_.Averages.Enabled);
    // False for an invalid result and also for a valid one with no cycles. Both leave empty charts
    // with default ranges.
    if (!HasResults()) {
        ClearCharts(true);
        SetEmptyChartRanges();
        return;
    }
    // Without an average only the current curves can be shown.
    if (!res_.Averages.Enabled)
        for (int t = 0; t < 3; ++t) pairs_[static_cast<std::size_t>(t)] = {true, false};
    // Marks the frame changes as the window's own while the three bars get their new ranges. The
    // first cycle is then drawn once by ShowCycle at the end.
    changingFrame_ = true;
    // Frames count from 1, cycles from 0: with 20 cycles the bar runs 1..20 and frame 1 shows
    // cycle 0.
    for (TChartScrollControlBar* b : bars) b->SetFrames(1, res_.CycleCount);
    changingFrame_ = false;
    SetEmptyChartRanges();
    FillMaps();
    for (int t = 0; t < 3; ++t) ApplyPairs(t);
    // Last, since it reads the pressure bar's frame and so needs the ranges set above.
    ShowCycle();
}

void TfmCpx::UpdateCalcButton() {
    ShowCalcRunning(*btCalc, Calculating());
}

// ---------------------------------------------------------------------------------------
// Result panel

void TfmCpx::SetResultPanelVisible(bool visible) {
    // Panel and button are changed together, so callers other than the button itself cannot leave
    // them apart.
    gbResult->setVisible(visible);
    btResultPanel->SetDown(visible);
}

bool TfmCpx::ResultPanelVisible() const {
    // Asks whether the panel would show within this window. Plain isVisible() would be false
    // whenever the window itself is hidden.
    return gbResult->isVisibleTo(this);
}

void TfmCpx::SaveResultList() {
    gbResult->Save();
}

}  // namespace vx
