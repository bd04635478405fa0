/*
 * Builds the cylinder-efficacy window and carries values between its controls, the unit's
 * settings, the host and the analysis engine. The constructor makes the engine first, then the
 * toolbar, pages, result group and control panel, then the views, and at the end attaches itself
 * to the unit and shows the settings. An edit in the control panel goes through ReadCalcPrm, which
 * turns the controls into run parameters and hands them to the engine while there are no results
 * and no run. Code that fills the controls raises panelUpdating_ so that their change signals do
 * not start that path halfway. CollectSettings and BlockRecord go the other way, from controls to
 * the settings and to a data-file block.
 */
#include "analyses/efficacy/CyfWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChartSizes.h"
#include "analyses/common/widgets/ResultGroup.h"
#include "analyses/common/widgets/ResultListView.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfGearTab.h"
#include "analyses/efficacy/CyfPhase.h"
#include "analyses/efficacy/engine/CyfPhase.h"
#include "app/BoxPlace.h"
#include "app/CarBar.h"
#include "app/StatPanel.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MenuEx.h"
#include "charts/pack/Chart.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "platform/IniFile.h"
#include "toolkit/FlowLayout.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/Menus.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

// UpdateControlHeight takes 8 off for the row's margins of 4 above and 4 below, so the panel
// inside is at least 100 pixels tall with the extras and 52 without.
constexpr int kControlTall = 108, kControlShort = 60;  // spControl with and without the extras

// An item's position is the value kept in settings_.BarIdle and handed to the engine, so
// reordering the texts would change what a stored choice means.
const char* const kBarIdleItems[] = {"&1 сек",  "&2 сек", "&5 сек",
                                     "1&0 сек", "&Экран", "&Весь сигнал"};
// Paired with kBarIdleItems by index; both arrays must keep the six entries that BuildToolbar
// loops over.
const char* const kBarIdleHints[] = {
    "Последняя секунда записи сигнала ХХ",  "Последние 2 секунды записи сигнала ХХ",
    "Последние 5 секунд записи сигнала ХХ", "Последние 10 секунд записи сигнала ХХ",
    "Участок сигнала ХХ видимый на экране", "Весь записанный сигнал ХХ"};
// Positions 0 and 1 are the values of settings_.BarWork, paired with kBarWorkHints in the same
// way.
const char* const kBarWorkItems[] = {"Последняя &нагрузка", "Весь &сигнал"};
const char* const kBarWorkHints[] = {"Последний обнаруженный набор оборотов",
                                     "Все наборы оборотов за всю запись"};

// A bar panel of a TStatPanel: the panel with its title bar (icon, caption, close and
// maximize buttons) and the height splitter under it, as the manager takes them; the body
// for the panel's chart only when asked for (an unplaced one would lie over the title bar).
std::array<QObject*, 7> StatControls(QWidget* owner, const QString& caption,
                                     QWidget** body = nullptr) {
    // The panel and its height splitter are both children of the owner, side by side, while the
    // title parts are children of the panel. The geometry here is only a starting size for
    // TStatPanel to work from.
    auto* panel = new QFrame(owner);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* title = new QWidget(panel);
    title->setGeometry(0, 0, 200, 18);
    auto* icon = new QLabel(title);
    icon->setGeometry(2, 1, 16, 16);
    auto* label = new QLabel(caption, title);
    label->setGeometry(20, 1, 140, 16);
    auto* close = new QToolButton(title);
    close->setGeometry(181, 0, 18, 18);
    auto* maximize = new QToolButton(title);
    maximize->setGeometry(162, 0, 18, 18);
    auto* splitter = new QWidget(owner);
    splitter->setGeometry(0, 0, 200, 3);
    splitter->setCursor(Qt::SplitVCursor);
    if (body != nullptr) {
        *body = new QWidget(panel);
        (*body)->setObjectName(caption);
    }
    // Callers pick parts by position: 0 is the panel, 1 the title bar and 3 the caption label.
    // Changing the order breaks the casts in BuildStatistics and BuildPhasePanels.
    return {panel, title, icon, label, close, maximize, splitter};
}

// Colours the text of a button through its palette. ColorToRGB comes first because a TColor may
// name a system colour instead of holding red, green and blue bytes.
void SetFontColour(QWidget* w, TColor c) {
    const TColor rgb = ColorToRGB(c);
    QPalette p = w->palette();
    // A TColor holds red in its lowest byte, the reverse of the usual web order: 0x0000FF gives
    // QColor(255, 0, 0).
    p.setColor(QPalette::ButtonText, QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    w->setPalette(p);
}

}  // namespace

TfmCyf::TfmCyf(TCyfUnit& unit, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent), unit_(unit), host_(host), settings_(unit.Settings) {
    setObjectName("fmCyf");
    setWindowTitle(Q(kCyfWindowCaption));
    // The engine exists before any control is connected, because a change signal can reach
    // ReadCalcPrm, which writes to engine_.
    MakeEngine();
    QVBoxLayout* root = ToolbarColumn(*this, "tbMain", [this](QWidget* bar) { BuildToolbar(bar); });
    BuildPages();
    BuildGearTab();
    root->addWidget(pcMain, 1);

    BuildResultGroup();
    gbResult->setFixedHeight(settings_.ResultHeight);
    gbResult->hide();
    root->addWidget(gbResult);

    spControl = new QWidget(this);
    spControl->setObjectName("spControl");
    auto* cl = new QHBoxLayout(spControl);
    cl->setContentsMargins(0, 4, 4, 4);
    cl->setSpacing(4);
    // The control panel wraps its lines in a narrow window, and scrolls sideways only where
    // a single control is wider than the page, rather than widening the page past the
    // screen (which would cut the results and the page's right edge); "Анализ" stands
    // beside it, outside the scrolled part, so that it always shows whole.
    auto* scControl = new QScrollArea(spControl);
    scControl->setObjectName("scControl");
    scControl->setFrameShape(QFrame::NoFrame);
    scControl->setWidgetResizable(true);
    scControl->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scControl->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scControl->setFocusPolicy(Qt::NoFocus);
    scControl->setMinimumWidth(100);
    pnControl = new QWidget(scControl);
    pnControl->setObjectName("pnControl");
    // Also creates btCalc, as a child of spControl and not of this panel, so spControl must exist
    // before the call and the button can be added to the row only after it.
    BuildControlPanel(pnControl);
    scControl->setWidget(pnControl);
    // The panel's height follows its lines at the width it has.
    scControl->installEventFilter(this);
    // The scroll area is watched for Resize and the panel for LayoutRequest; eventFilter answers
    // both with UpdateControlHeight.
    pnControl->installEventFilter(this);
    cl->addWidget(scControl, 1);
    cl->addWidget(btCalc, 0, Qt::AlignTop);
    root->addWidget(spControl);

    runner_ = new TAnalysisRunner(this);
    // The dialog shows when the engine finds the record long enough to ask for it.
    runner_->ProgressDelayMs = -1;
    // A long record shows the dialog, and the other windows hear of it till the run ends.
    runner_->OnDialog = [this](bool shown) { host_.Broadcast(shown ? 11 : 10); };

    // The channel lists are filled before ShowSettings runs, since it drops a stored channel index
    // that lies outside its list; with empty lists every stored channel would be lost.
    FillChannelCombos();
    // Starting values from the car-parameter bar. ShowSettings replaces them with the stored ones
    // when the unit has loaded settings.
    CopyCarBar(true, true, true, true);
    // Until here views_ is null, so handlers that can run during construction test it first.
    views_ = new TCyfViews(*this);
    views_->ShowMainTab = [this] { pcMain->setCurrentWidget(tsMain); };
    views_->ShowStatus = [this](const std::string& text) { host_.ShowStatus(text); };
    views_->ShowInOscilloscope = [this](double t1, double t2) {
        host_.SetOscMarkers(1, 2, t1, t2, 0);
    };
    views_->SetOscSelection = [this](double start, double end) {
        host_.SetOscSelection(start, end);
    };
    views_->SetPhaseSelections = [this](double start, double end) {
        SetPhaseSelections(start, end);
    };
    // The box can also be shown or hidden from the views' side; the button and the setting are
    // brought into line here.
    views_->MarkerBoxVisibleChanged = [this](bool visible) {
        btMarkerPosBox->SetDown(visible);
        settings_.MarkerPosBoxVisible = visible;
    };
    views_->SetupBoxMenuItem = [this](TMenuItem& item, TCustomGridBoxToolEx* box) {
        host_.SetupBoxMenuItem(item, box);
    };
    // Near the end, because from now on the unit can call into this window, which needs its
    // controls and views in place.
    unit_.AttachWindow(this);
    // Needs the buttons, splitter, channel lists and views built above, and ends by reading the
    // panel into the engine's input.
    ShowSettings();
    UpdateCalcButton();
}

// Takes the window apart in the reverse of its dependencies: views first, then event filters, then
// the ties to host and unit. The child widgets go later, in the QWidget destructor.
TfmCyf::~TfmCyf() {
    // The views go before the widgets they watch.
    delete views_;
    // Cleared because handlers in this class, the tab change among them, test views_ before using
    // it.
    views_ = nullptr;
    // No filtered event may reach this window while its children go.
    pnStatistics->removeEventFilter(this);
    tsPhase->removeEventFilter(this);
    pnControl->removeEventFilter(this);
    if (auto* scroll = spControl->findChild<QScrollArea*>("scControl"))
        scroll->removeEventFilter(this);
    cbCylinderOrder->lineEdit()->removeEventFilter(this);
    // Closing during the online analysis must give back this window's bit in the host's draw lock;
    // otherwise it would stay set with no window left to clear it.
    if (engine_->Engine.LiveRunning) host_.SetDrawLock(kCyfDrawLockBit, false);
    // The unit was made outside and stays after this window, so its pointer to the window is taken
    // back.
    unit_.AttachWindow(nullptr);
}

// ---------------------------------------------------------------------------------------
// Building

void TfmCyf::BuildToolbar(QWidget* bar) {
    auto* l = new QHBoxLayout(bar);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(1);
    // Each toggle gets a group number of its own, so that pressing one does not release another,
    // and AllowAllUp lets a second press release it.
    int group = 0;
    const auto add = [&](TSpeedButton*& b, const char* name, const char* caption, const char* hint,
                         bool toggle) {
        b = new TSpeedButton(bar);
        b->setObjectName(name);
        b->SetCaption(caption);
        b->setToolTip(Q(hint));
        // Seven pixels a character plus 8, but never under 22: "Оч" has two letters and stays at
        // 22, "УОЗ" has three and gets 29. The length is taken from the QString because a Cyrillic
        // letter is more than one byte in the source text.
        b->setFixedSize(std::max(22, 8 + 7 * static_cast<int>(Q(caption).size())), 22);
        if (toggle) {
            b->SetGroupIndex(++group);
            b->SetAllowAllUp(true);
        }
        // Kept by name for ButtonNamed; btControlView and btMarkerPosBox join the same map in
        // BuildControlPanel.
        buttons_[name] = b;
        l->addWidget(b);
    };
    add(btResultPanel, "btResultPanel", "Р", "Показать / скрыть панель результатов (L)", true);
    add(btResultAutoHeight, "btResultAutoHeight", "РВ",
        "Автоматическая высота панели результатов (H)", true);
    add(btClearResult, "btClearResult", "Оч", "Очистить результаты анализа (F2)", false);
    l->addSpacing(6);
    add(btCsPanel, "btCsPanel", "Ц", "Показать / скрыть панель цилиндров (C)", true);
    add(btSeriesPoint, "btSeriesPoint", "Т", "Показать точки графиков (P)", true);
    add(btSeriesZeroLine, "btSeriesZeroLine", "0", "Показать нулевые линии графиков (Z)", true);
    add(btSeriesBold, "btSeriesBold", "Ж", "Утолщенные линии графиков (B)", true);
    add(btAutoScale, "btAutoScale", "А", "Автоматический масштаб (A)", true);
    add(btSeriesSynchro, "btSeriesSynchro", "С", "Синхронное масштабирование графиков (S)", true);
    add(btAxisLabel, "btAxisLabel", "Ш", "Показать / скрыть шкалы осей (T)", true);
    add(btAxisAlignOriginal, "btAxisAlignOriginal", "И", "Исходное расположение осей (R)", false);
    add(btAxisAlignDrop, "btAxisAlignDrop", "▾", "Выбрать расположение осей", false);
    add(btSa, "btSa", "УОЗ", "Добавить / исключить графики УОЗ, оборотов и каналов", false);
    l->addSpacing(6);
    add(btBarValue, "btBarValue", "З", "Показать значения на гистограммах (V)", true);
    add(btBarAcc, "btBarAcc", "Уч", "Участок сигнала для гистограмм ускорения", false);
    add(btStatPanelAlign, "btStatPanelAlign", "В", "Выровнять панели гистограмм (J)", false);
    l->addSpacing(6);
    add(btCalcSelect, "btCalcSelect", "Выд", "Анализ только выделенного участка сигнала (O)", true);
    add(btMarkerCycle, "btMarkerCycle", "М", "Границы цикла по маркерам осциллографа (M)", true);
    add(btDebug, "btDebug", "D", "Показать / скрыть отладочные точки на осциллографе (D)", true);
    l->addSpacing(6);
    add(btPhTab, "btPhTab", "Ф", "Окна фаз на отдельных вкладках (E)", true);
    add(btPhColumn1, "btPhColumn1", "1", "Окна фаз в один столбец (1)", true);
    add(btPhColumn2, "btPhColumn2", "2", "Окна фаз в два столбца (2)", true);
    // One column or two: the pair is one group, one of them down, so either button lays the
    // windows out as it says.
    btPhColumn2->SetGroupIndex(btPhColumn1->GroupIndex());
    // With AllowAllUp off, pressing the button that is down leaves it down, so one layout is
    // always chosen once either has been set.
    for (TSpeedButton* b : {btPhColumn1, btPhColumn2}) b->SetAllowAllUp(false);
    add(btPhAlign, "btPhAlign", "Вф", "Выровнять окна фаз (W)", false);
    add(btGearMarkerSynchro, "btGearMarkerSynchro", "Г",
        "Маркеры ДПКВ следуют за маркерами венца (G)", true);
    btGearMarkerSynchro->setProperty("tag", 2);
    l->addStretch(1);

    // Shows or hides the results at once and records the choice in the settings without waiting
    // for CollectSettings.
    btResultPanel->OnClick = [this] {
        gbResult->setVisible(btResultPanel->Down());
        settings_.Buttons.ResultPanel = btResultPanel->Down();
    };
    btClearResult->OnClick = [this] { ClearResults(); };
    // The gear tab reads the setting when its markers move.
    btGearMarkerSynchro->OnClick = [this] {
        settings_.Buttons.GearMarkerSynchro = btGearMarkerSynchro->Down();
    };
    btMarkerCycle->OnClick = [this] {
        // With the cycle between the oscilloscope's markers the synchronisation is not used.
        cbChTrigger->setEnabled(!btMarkerCycle->Down());
        if (!panelUpdating_) ReadCalcPrm();
    };
    btDebug->OnClick = [this] { DebugClick(); };

    // The menu items below hold a bare pointer to this painter, so it is a member that lives as
    // long as the window rather than a local.
    menuPainter_ = std::make_unique<TMenuPainterEx>();
    barAccMenu_ = std::make_unique<TPopupMenu>(this);
    pmBarAcc = barAccMenu_.get();
    pmBarAcc->SetOwnerDraw(true);
    const auto barItem = [this](const char* caption, const char* hint, std::string name,
                                std::function<void()> pick) {
        // pick is captured by value because the item calls it long after this function has
        // returned.
        TMenuItem& it = pmBarAcc->Items().Add(caption, [pick](TMenuItem&) { pick(); });
        it.Hint = hint;
        it.Name = std::move(name);
        it.Painter = menuPainter_.get();
    };
    // The index goes into both the item's name, from which the check marks are worked out, and the
    // call; -1 tells SelectBarAcc to leave the other range alone.
    for (int i = 0; i < 6; ++i)
        barItem(kBarIdleItems[i], kBarIdleHints[i], "miBarIdle" + std::to_string(i),
                [this, i] { SelectBarAcc(i, -1); });
    // The separator has no name, so the loop that sets the check marks passes over it.
    pmBarAcc->Items().Add("-").Painter = menuPainter_.get();
    for (int i = 0; i < 2; ++i)
        barItem(kBarWorkItems[i], kBarWorkHints[i], "miBarWork" + std::to_string(i),
                [this, i] { SelectBarAcc(-1, i); });
    btBarAcc->OnClick = [this] {
        // The current ranges checked before the menu drops.
        for (int k = 0; k < pmBarAcc->Items().Count(); ++k) {
            TMenuItem* it = pmBarAcc->Items().Items(k);
            // Both prefixes are nine characters long, so substr(9) leaves the index: "miBarIdle3"
            // gives 3, which is checked when settings_.BarIdle is 3. A renamed prefix needs a
            // matching offset, and std::stoi throws on text that is not a number.
            if (it->Name.starts_with("miBarIdle"))
                it->SetChecked(std::stoi(it->Name.substr(9)) == settings_.BarIdle);
            if (it->Name.starts_with("miBarWork"))
                it->SetChecked(std::stoi(it->Name.substr(9)) == settings_.BarWork);
        }
        const QPoint at = btBarAcc->mapToGlobal(QPoint(0, btBarAcc->height()));
        pmBarAcc->PopupNonModal(TPoint{at.x(), at.y()}, TPM_LEFTALIGN, {});
    };
}

// Creates the tabs and the main page's splitter with the chart on the left and the bars on the
// right, then the bar and phase panels. The gear tab is filled separately by BuildGearTab.
void TfmCyf::BuildPages() {
    pcMain = new QTabWidget(this);
    pcMain->setObjectName("pcMain");
    const auto page = [this](QWidget*& w, const char* name, const char* caption) {
        w = new QWidget(pcMain);
        w->setObjectName(name);
        pcMain->addTab(w, Q(caption));
    };
    page(tsMain, "tsMain", "ЭРЦ");
    page(tsCompression, "tsCompression", "Сжатие");
    page(tsSaLoad, "tsSaLoad", "УОЗ");
    page(tsGear, "tsGear", "Венец");
    page(tsPhase, "tsPhase", "Фазы");
    // The tabs are all added now and hidden, so a phase window can later be shown on its own tab
    // without changing the order of the others.
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        const std::string name = "tsPh" + std::to_string(k + 1);
        page(tsPh[static_cast<std::size_t>(k)], name.c_str(),
             ("Фаза " + std::to_string(k + 1)).c_str());
        // The phase windows' own tabs come with them.
        pcMain->setTabVisible(pcMain->indexOf(tsPh[static_cast<std::size_t>(k)]), false);
    }

    auto* ml = new QVBoxLayout(tsMain);
    ml->setContentsMargins(0, 0, 0, 0);
    spMain = new QSplitter(Qt::Horizontal, tsMain);
    spMain->setObjectName("spMain");
    chMainHost = new QWidget(spMain);
    chMainHost->setObjectName("chMain");
    chMainHost->setAutoFillBackground(true);
    QPalette p = chMainHost->palette();
    p.setColor(QPalette::Window, Qt::white);
    chMainHost->setPalette(p);
    // The bars keep their readable height: on a short page their side scrolls up and down
    // by itself, so that the page keeps its height for the result list and the control
    // panel (whose own sideways scroll would otherwise make the page scroll both ways).
    scStatistics = new QScrollArea(spMain);
    scStatistics->setObjectName("scStatistics");
    scStatistics->setFrameShape(QFrame::NoFrame);
    scStatistics->setWidgetResizable(true);
    // The side never scrolls sideways; SetStatisticsMargins gives it a least width that fits the
    // bars and the scroll bar instead.
    scStatistics->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scStatistics->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scStatistics->setFocusPolicy(Qt::NoFocus);
    pnStatistics = new QWidget(scStatistics);
    pnStatistics->setObjectName("pnStatistics");
    scStatistics->setWidget(pnStatistics);
    spMain->addWidget(chMainHost);
    spMain->addWidget(scStatistics);
    // Extra width is shared seven parts to the chart and three to the bars; ShowSettings then sets
    // the actual sizes from the stored percentage.
    spMain->setStretchFactor(0, 7);
    spMain->setStretchFactor(1, 3);
    ml->addWidget(spMain);
    BuildStatistics();
    BuildPhasePanels();
    // Connected only after the tabs are added. Adding the first tab to an empty QTabWidget already
    // emits currentChanged, and the read-out labels cleared here do not exist until
    // BuildControlPanel has run.
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        // The read-outs follow the tab; the markers of the later pieces fill them.
        lbM1Time->clear();
        lbM2Time->clear();
        lbM21Time->clear();
        if (views_ != nullptr) views_->ChangeMarkerPos();
        if (gearTab != nullptr && pcMain->currentWidget() == tsGear) gearTab->ChangeMarkerPos();
        ChangePhaseMarkerPos();
    });
}

// Makes the three bar panels and hands their parts to one TStatPanel, which then manages their
// sizes. The bodies stay in pnBarBodies as places for the charts.
void TfmCyf::BuildStatistics() {
    // Idle, load and compression bars; their charts come with the bar pieces.
    const char* captions[] = {"Ускорение на холостых", "Ускорение под нагрузкой", "Сжатие"};
    const char* names[] = {"pnIdle", "pnWork", "pnCmps"};
    std::vector<QObject*> controls;
    for (int i = 0; i < 3; ++i) {
        QWidget* body = nullptr;
        auto c = StatControls(pnStatistics, Q(captions[i]), &body);
        auto* panel = static_cast<QWidget*>(c[0]);
        panel->setObjectName(names[i]);
        // The bar chart fills the panel under its title bar.
        auto* fill = new QVBoxLayout(panel);
        // The top margin of 19 is the title bar's 18 pixels plus 1; StatResizePanel works it out
        // again for the first panel when sizes change.
        fill->setContentsMargins(1, 19, 1, 1);
        fill->addWidget(body);
        pnBarBodies[static_cast<std::size_t>(i)] = body;
        pnBarTitles[static_cast<std::size_t>(i)] = static_cast<QWidget*>(c[1]);
        controls.insert(controls.end(), c.begin(), c.end());
        // Makes eight objects for each panel, where the phase panels have seven. SetPanels gets 1
        // here and 0 there, so the list and that argument must change together.
        controls.push_back(body);  // the panel's chart
    }
    statPanel_ = std::make_unique<TStatPanel>(pnStatistics);
    statPanel_->SetPanels(1, controls);
    statPanel_->OnPanelResize = [this](TStatPanel&, int) { StatResizePanel(); };
    statPanel_->Setup();
    SetStatisticsMargins();
    pnStatistics->installEventFilter(this);
}

// Keeps the first panel's chart clear of a title bar whose height may have changed. With a title
// of 18 the margins are 19 above and 1 below, so a panel of 120 pixels leaves 100 for the chart.
void TfmCyf::StatResizePanel() {
    // The first bar panel's chart: the panel's height less its title bar and 2.
    const TStatPanel::TControls& c = statPanel_->Panels()[0];
    if (c.Panel == nullptr || c.Panel->layout() == nullptr) return;
    const int title = c.CaptionPanel != nullptr ? c.CaptionPanel->height() : 0;
    c.Panel->layout()->setContentsMargins(1, title + 1, 1, 1);
}

// Sets the least sizes for the main page. It runs once while building and again on each resize of
// the bars' side, before the panels are fitted.
void TfmCyf::SetStatisticsMargins() {
    // The splitter keeps 200 pixels for the chart and 100 for the bars while open; the
    // bars keep a readable height, their side scrolls on a short page.
    chMainHost->setMinimumWidth(200);
    // Each of the three panels needs its chart plus 20 pixels, for the title bar of 18 and a
    // margin of 1 above and below, plus 3 for the splitter under it.
    pnStatistics->setMinimumSize(100, 3 * (20 + kReadableBarChartHeight + 3));
    statPanel_->FitTitles(100);
    // The side's own least width holds the bars and their titles beside its scroll bar.
    scStatistics->setMinimumWidth(pnStatistics->minimumWidth() +
                                  scStatistics->verticalScrollBar()->sizeHint().width());
    spMain->setCollapsible(0, false);  // only the bars close
}

// Makes one titled panel for each phase window and a splitter between the columns. The phase
// windows are built last, since they take the panels made here as their hosts.
void TfmCyf::BuildPhasePanels() {
    std::vector<QObject*> controls;
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        // The phase window itself fills the panel under its title bar.
        auto c = StatControls(tsPhase, Q("Фаза ") + QString::number(k + 1));
        static_cast<QWidget*>(c[0])->setObjectName(QString("pnPh%1").arg(k + 1));
        phasePanelHosts_[static_cast<std::size_t>(k)] = static_cast<QWidget*>(c[0]);
        // The caption labels are kept so that their texts can be changed later.
        phaseLabels_[static_cast<std::size_t>(k)] = static_cast<QLabel*>(c[3]);
        controls.insert(controls.end(), c.begin(), c.end());
    }
    auto* splitter = new QWidget(tsPhase);
    splitter->setObjectName("pbPhVSplitter");
    splitter->setCursor(Qt::SplitHCursor);
    phasePanel_ = std::make_unique<TStatPanel>(tsPhase);
    phasePanel_->SetPanels(0, controls);
    QWidget* splitters[] = {splitter};
    phasePanel_->SetSplitters(splitters);
    phasePanel_->Setup();
    tsPhase->installEventFilter(this);
    BuildPhaseWindows(phasePanelHosts_);
}

// Builds the panel's three lines and connects its inputs to ReadCalcPrm. The start values are set
// before connecting where possible, so that building does not trigger readings.
void TfmCyf::BuildControlPanel(QWidget* panel) {
    // The inputs' line, the marker read-outs and the additional settings' phase line one
    // under another. Each list keeps its texts' width: where the page is narrower than the
    // phase line or the inputs' line, that line wraps onto more lines (a label stays with
    // its control) and the panel grows as tall as its lines (UpdateControlHeight); it
    // scrolls sideways only where the page is narrower than a single control.
    auto* lines = new QVBoxLayout(panel);
    lines->setContentsMargins(4, 2, 4, 2);
    lines->setSpacing(2);
    auto* inputs = new QWidget(panel);
    inputs->setObjectName("pnInputs");
    auto* flow = new TFlowLayout(inputs, 4, 2);
    lines->addWidget(inputs);
    // A control with its label, on one line of the flow.
    std::vector<QWidget*> pairs;
    // Returns the pair's layout for the caller to fill, and remembers the pair so that all of them
    // can be given one height at the end. Being one widget in the flow, a pair wraps as a whole.
    const auto pair = [&pairs](QWidget* parent, TFlowLayout* into) {
        auto* p = new QWidget(parent);
        auto* l = new QHBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        into->addWidget(p);
        pairs.push_back(p);
        return l;
    };
    const auto add = [&](const char* label, QWidget* control, const char* hint, int width) {
        QHBoxLayout* l = pair(inputs, flow);
        if (label != nullptr) {
            auto* text = new QLabel(Q(label), inputs);
            text->setToolTip(Q(hint));
            l->addWidget(text);
        }
        control->setToolTip(Q(hint));
        // A least width of zero lets the control shrink below its own wish in a narrow page; the
        // width argument only caps it.
        control->setMinimumWidth(0);
        control->setMaximumWidth(width);
        l->addWidget(control);
    };
    // One handler for every input. It reads the whole panel again, so no control needs its own
    // path, and it stays quiet while code is filling the controls.
    const auto changed = [this] {
        if (!panelUpdating_) ReadCalcPrm();
    };

    cbEngine = new TFramedComboBox(panel);
    cbEngine->setObjectName("cbEngine");
    // Petrol is item 0 and diesel item 1. CopyCarBar and the stored Engine value rely on this
    // order.
    cbEngine->addItem(Q("Бензин"));
    cbEngine->addItem(Q("Дизель"));
    connect(cbEngine, &QComboBox::currentIndexChanged, this, changed);
    add("Топливо:", cbEngine, "Тип двигателя", 80);

    cbCylinderOrder = new TFramedComboBox(panel);
    cbCylinderOrder->setObjectName("cbCylinderOrder");
    cbCylinderOrder->setEditable(true);
    // Pressing Enter on a typed order must not add it to the list, which mirrors the list of the
    // car-parameter bar.
    cbCylinderOrder->setInsertPolicy(QComboBox::NoInsert);
    cbCylinderOrder->lineEdit()->setMaxLength(static_cast<int>(kCyfOrderTextMax));
    // Possible only after setEditable(true), since a combo box that is not editable has no line
    // edit. The filter lets only order characters through.
    cbCylinderOrder->lineEdit()->installEventFilter(this);
    cbCylinderOrder->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbCylinderOrder->setMinimumContentsLength(8);
    // The text and not the index is watched, because a typed order may match no item of the list.
    connect(cbCylinderOrder, &QComboBox::currentTextChanged, this, changed);
    add("Порядок:", cbCylinderOrder, "Порядок работы цилиндров двигателя", 120);

    seSparkAngle = new TSpinEdit(panel);
    seSparkAngle->setObjectName("seSparkAngle");
    seSparkAngle->SetInteger(true);
    seSparkAngle->SetRange(-50, 99);
    connect(seSparkAngle, &TSpinEdit::ValueChanged, this, changed);
    add("УОЗ:", seSparkAngle, "Угол опережения зажигания, °", 56);
    // Set after add, which had reset the least width to 0; with the cap of 56 the width is now
    // fixed.
    seSparkAngle->setMinimumWidth(56);

    cbChCps = new TChannelCombo(TChannelKind::Analog, panel);
    cbChCps->setObjectName("cbChCps");
    connect(cbChCps, &QComboBox::currentIndexChanged, this, changed);
    add("ДПКВ:", cbChCps, "Канал датчика положения коленчатого вала", QWIDGETSIZE_MAX);
    // Comes after add, which resets the list's width limits.
    HoldComboToTexts(*cbChCps);

    cbChTrigger = new TChannelCombo(TChannelKind::Sync, panel);
    cbChTrigger->setObjectName("cbChTrigger");
    connect(cbChTrigger, &QComboBox::currentIndexChanged, this, changed);
    add("Синхро:", cbChTrigger, "Канал синхронизации", QWIDGETSIZE_MAX);
    HoldComboToTexts(*cbChTrigger);

    seCylinderTrigger = new TSpinEdit(panel);
    seCylinderTrigger->setObjectName("seCylinderTrigger");
    seCylinderTrigger->SetInteger(true);
    // The widest range allowed; ReadCalcPrm narrows it to what the present cylinder order permits.
    seCylinderTrigger->SetRange(1, kCyfMaxCylinders);
    // Set before the signal is connected, so that it does not start a reading of a panel still
    // being built.
    seCylinderTrigger->SetValue(1);
    connect(seCylinderTrigger, &TSpinEdit::ValueChanged, this, changed);
    // Beside the synchronisation's list, on its line.
    seCylinderTrigger->setToolTip(Q("Номер цилиндра датчика синхронизации"));
    seCylinderTrigger->setFixedWidth(48);
    // add has moved the list into its pair, so the list's parent is that pair and its layout is
    // the row. Here the number joins the list and wraps together with it.
    static_cast<QHBoxLayout*>(cbChTrigger->parentWidget()->layout())->addWidget(seCylinderTrigger);

    btControlView = new TSpeedButton(panel);
    btControlView->setObjectName("btControlView");
    btControlView->SetCaption("...");
    // Groups 40 and 41 keep clear of the numbers BuildToolbar counts up from 1, so these two
    // toggles act alone.
    btControlView->SetGroupIndex(40);
    btControlView->SetAllowAllUp(true);
    btControlView->setFixedSize(22, 22);
    btControlView->setToolTip(Q("Дополнительные настройки (Shift+F8)"));
    btControlView->OnClick = [this] { UpdateControlHeight(); };
    buttons_["btControlView"] = btControlView;
    QHBoxLayout* buttons = pair(inputs, flow);
    buttons->addWidget(btControlView);
    btMarkerPosBox = new TSpeedButton(panel);
    btMarkerPosBox->setObjectName("btMarkerPosBox");
    btMarkerPosBox->SetCaption("T");
    btMarkerPosBox->SetGroupIndex(41);
    btMarkerPosBox->SetAllowAllUp(true);
    btMarkerPosBox->setFixedSize(22, 22);
    btMarkerPosBox->setToolTip(Q("Показать / скрыть окно значений маркеров (Ctrl+F8)"));
    // The button, the setting and the box move together here; a box closed from the views' side
    // comes back through MarkerBoxVisibleChanged.
    btMarkerPosBox->OnClick = [this] {
        settings_.MarkerPosBoxVisible = btMarkerPosBox->Down();
        if (views_ != nullptr) views_->SetMarkerBoxVisible(btMarkerPosBox->Down());
    };
    buttons_["btMarkerPosBox"] = btMarkerPosBox;
    buttons->addWidget(btMarkerPosBox);

    // The marker read-outs on a line of their own under the inputs, each as wide as its
    // text: at the end of the inputs' line they were cut at the page's edge in a window
    // docked on a laptop's screen.
    auto* readOuts = new QWidget(panel);
    readOuts->setObjectName("pnReadOuts");
    auto* rl = new QHBoxLayout(readOuts);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(12);
    lbM1Time = new QLabel(readOuts);
    lbM1Time->setObjectName("lbM1Time");
    lbM2Time = new QLabel(readOuts);
    lbM2Time->setObjectName("lbM2Time");
    lbM21Time = new QLabel(readOuts);
    lbM21Time->setObjectName("lbM21Time");
    for (QLabel* l : {lbM1Time, lbM2Time, lbM21Time}) {
        l->setMinimumWidth(60);
        rl->addWidget(l);
    }
    rl->addStretch(1);
    // The inputs keep their line's height; the panel's designed height beyond its lines goes
    // to the read-outs and the phase line (centred in its share).
    lines->addWidget(readOuts, 1);

    // The additional settings: the six phase channels.
    pnPhaseRow = new QWidget(panel);
    pnPhaseRow->setObjectName("pnPhaseRow");
    auto* phases = new TFlowLayout(pnPhaseRow, 4, 2);
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        QHBoxLayout* l = pair(pnPhaseRow, phases);
        l->addWidget(new QLabel(Q("Фаза ") + QString::number(k + 1) + ":", pnPhaseRow));
        auto* c = new TChannelCombo(TChannelKind::Analog, pnPhaseRow, 1, true);
        c->setObjectName(QString("cbChPhase%1").arg(k + 1));
        HoldComboToTexts(*c);
        connect(c, &QComboBox::currentIndexChanged, this, changed);
        cbChPhase[static_cast<std::size_t>(k)] = c;
        l->addWidget(c);
    }
    lines->addWidget(pnPhaseRow, 1, Qt::AlignVCenter);
    // Every pair as tall as the tallest (the editable order's list) and the channel lists
    // as tall as their pairs, as they stood in the rows of a grid.
    int line = 0;
    // Measured in one pass and applied in a second, because the tallest is known only after all
    // have been seen: hints of 22, 24 and 26 make every pair 26 tall.
    for (const QWidget* p : pairs) line = std::max(line, p->sizeHint().height());
    for (QWidget* p : pairs) p->setMinimumHeight(line);
    std::vector<TChannelCombo*> channels{cbChCps, cbChTrigger};
    channels.insert(channels.end(), cbChPhase.begin(), cbChPhase.end());
    // Preferred lets a list grow to its pair's height, while its horizontal policy stays as it
    // was.
    for (TChannelCombo* c : channels)
        c->setSizePolicy(c->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);

    btCalc = new QPushButton(Q("Анализ"), spControl);
    btCalc->setObjectName("btCalc");
    QFont f = btCalc->font();
    f.setBold(true);
    btCalc->setFont(f);
    btCalc->setMinimumWidth(80);
    // The state of Ctrl is read at the moment of the click and passed on as the argument of
    // CalcClick.
    connect(btCalc, &QPushButton::clicked, this,
            [this] { CalcClick((QApplication::keyboardModifiers() & Qt::ControlModifier) != 0); });
    UpdateControlHeight();
}

// Refreshes the channel lists and marks their frames from one and the same snapshot, so that lists
// and marks agree.
void TfmCyf::FillChannelCombos() {
    const TOscSnapshot s = RefreshChannelCombos();
    cbChCps->MarkFrame(s);
    cbChTrigger->MarkFrame(s);
    for (TChannelCombo* c : cbChPhase) c->MarkFrame(s);
}

// Copies the chosen values from the car-parameter bar into this panel without a reading; the
// caller has to run ReadCalcPrm afterwards. Without a bar the panel keeps what it has.
void TfmCyf::CopyCarBar(bool fuel, bool order, bool spark, bool trigger) {
    TCarBar* bar = host_.CarBar();
    if (bar == nullptr) return;
    const TCarBarValues v = bar->Values();
    // The earlier value is restored at the end rather than false, so a call made during a larger
    // fill does not let signals through too soon.
    const bool was = panelUpdating_;
    panelUpdating_ = true;
    if (fuel) cbEngine->setCurrentIndex(v.EngineDiesel ? 1 : 0);
    if (order) {
        const std::vector<std::string> items = bar->CylinderOrderItems();
        cbCylinderOrder->clear();
        for (const std::string& i : items) cbCylinderOrder->addItem(Q(i));
        const int at = bar->cbCylinderOrder != nullptr ? bar->cbCylinderOrder->currentIndex() : -1;
        // The bar's own item is used while its index fits the copied list. A typed order has index
        // -1 and is taken over as text instead.
        if (at >= 0 && at < cbCylinderOrder->count())
            cbCylinderOrder->setCurrentIndex(at);
        else
            cbCylinderOrder->setEditText(Q(v.CylinderOrder));
    }
    if (spark) seSparkAngle->SetValue(v.SparkAngle);
    if (trigger) seCylinderTrigger->SetValue(v.CylinderTrigger);
    panelUpdating_ = was;
}

// ---------------------------------------------------------------------------------------
// The control panel

TCyfPanelControls TfmCyf::PanelControls() const {
    // Gathers plain values from this panel, the car-parameter bar and the oscilloscope, so that
    // the reading itself works without widgets. It changes no control.
    TCyfPanelControls c;
    c.Fuel = cbEngine->currentIndex();
    // A blank field counts as 0 degrees here, as a blank trigger cylinder counts as 1;
    // CollectSettings and BlockRecord use the same substitutes.
    c.SparkAngle = seSparkAngle->IsBlank() ? 0 : seSparkAngle->Value();
    c.OrderText = cbCylinderOrder->currentText().toStdString();
    c.CylinderTrigger = seCylinderTrigger->IsBlank() ? 1 : seCylinderTrigger->Value();
    if (TCarBar* bar = host_.CarBar()) {
        // A missing field gives the default record. A blank one still passes on its limits but
        // leaves the value at its default, so that blank can be told from a number.
        const auto speed = [](const TSpinEdit* e) {
            TCyfSpeedEdit s;
            if (e == nullptr) return s;
            if (!e->IsBlank()) s.Value = e->Value();
            s.Min = static_cast<int>(e->Min());
            s.Max = static_cast<int>(e->Max());
            return s;
        };
        c.CrankRpm = speed(bar->seRpmStr);
        c.IdleRpm = speed(bar->seRpmIdle);
        c.WorkRpm = speed(bar->seRpmWork);
        if (bar->cbCps != nullptr) c.Pattern = bar->cbCps->currentText().toStdString();
    }
    c.CpsItem = cbChCps->currentIndex();
    c.TriggerItem = cbChTrigger->currentIndex();
    for (int k = 0; k < kCyfPhaseWindows; ++k)
        c.PhaseItems[static_cast<std::size_t>(k)] =
            cbChPhase[static_cast<std::size_t>(k)]->currentIndex();
    TOscSnapshot s;
    // Without a snapshot the channel states keep their defaults.
    if (Snapshot(s)) c.ChannelOn = s.ChannelOn;
    return c;
}

// The one way from the controls to the run parameters. It may correct the trigger cylinder in the
// panel, so it holds back change signals; without that, its own SetValue would call it again.
void TfmCyf::ReadCalcPrm() {
    const bool was = panelUpdating_;
    panelUpdating_ = true;
    // The vx:: is needed: inside the class the plain name finds this member and not the free
    // function that does the reading.
    const TCyfPanelRead r = vx::ReadCalcPrm(PanelControls(), panelPrm_, runPrm_, HasResults());
    orderValid_ = r.OrderValid;
    // A red frame marks an order that was not accepted; the typed text is left for the user to
    // correct.
    cbCylinderOrder->SetFrameColor(r.OrderValid ? clBtnShadow : clRed);
    TOscSnapshot s;
    Snapshot(s);
    cbChCps->MarkFrame(s);
    cbChTrigger->MarkFrame(s);
    for (TChannelCombo* c : cbChPhase) c->MarkFrame(s);
    // The range is set before the value, so that the corrected cylinder is judged against the new
    // limit.
    seCylinderTrigger->SetRange(1, r.TriggerMax);
    // A blank field is left blank, so the user can clear it and type a new number without 1
    // jumping in.
    if (!seCylinderTrigger->IsBlank() && seCylinderTrigger->Value() != r.TriggerCylinder)
        seCylinderTrigger->SetValue(r.TriggerCylinder);
    // With results on show or a run going, the engine keeps the parameters it has. Otherwise it
    // gets the new ones, and the cylinder view, bars and phase channels are brought up to date
    // with them.
    if (!HasResults() && !calculating_) {
        engine_->Engine.Input.Panel = runPrm_;
        if (views_ != nullptr) {
            views_->UpdateCylinderView();
            views_->ResetBars();
        }
        UpdatePhaseChannels();
    }
    panelUpdating_ = was;
}

// Sets the panel, the scroll area and the row around them to one matching height. It is called for
// the extras button and from eventFilter for width and layout changes.
void TfmCyf::UpdateControlHeight() {
    const bool extras = btControlView->Down();
    pnPhaseRow->setVisible(extras);
    auto* scroll = spControl->findChild<QScrollArea*>("scControl");
    // The designed height, or that of the lines the panel wraps onto in a narrow page.
    int height = extras ? kControlTall - 8 : kControlShort - 8;
    if (scroll != nullptr && pnControl->layout() != nullptr) {
        // Below its least width the panel is scrolled and no longer squeezed, so its lines are
        // counted at that width even in a narrower page.
        const int width = std::max(scroll->width(), pnControl->minimumSizeHint().width());
        // The greater of the designed height and the wrapped lines wins: without the extras the
        // start is 52, so lines needing 78 give 78, and lines needing 40 leave 52.
        height = std::max(height, pnControl->layout()->totalHeightForWidth(width));
    }
    // Room for the sideways bar under the panel when the page is narrower than the panel.
    const int bar = scroll != nullptr ? scroll->horizontalScrollBar()->sizeHint().height() : 0;
    // Set only when it differs. A new height causes layout and resize events, which lead through
    // eventFilter back here, and the test ends that circle.
    if (pnControl->maximumHeight() != height || pnControl->minimumHeight() != height)
        pnControl->setFixedHeight(height);
    if (scroll != nullptr && scroll->maximumHeight() != height + bar)
        scroll->setFixedHeight(height + bar);
    // The 8 is the row's upper and lower margin. With a panel of 52 and a scroll bar of 14 the row
    // becomes 74 tall; the bar's height is added even while it is hidden, so the row does not jump
    // when it appears.
    if (spControl->maximumHeight() != height + 8 + bar) spControl->setFixedHeight(height + 8 + bar);
}

// Opens or closes the control panel and records it in the settings. Both the old state and the
// focus are asked for before setVisible, since hiding changes them.
void TfmCyf::SetControlPanelOpen(bool open) {
    const bool wasOpen = ControlPanelOpen();
    // The keys stay with this window when the focused control goes away with the panel.
    const bool hadFocus = spControl->isAncestorOf(QApplication::focusWidget());
    spControl->setVisible(open);
    settings_.ControlClosed = !open;
    if (!open && hadFocus) setFocus();
    // Closed, the marker read-outs stay on the chart when the main window asks for it.
    if (wasOpen && !open && host_.MarkerBoxOption() && !btMarkerPosBox->Down())
        btMarkerPosBox->Click();
}

bool TfmCyf::ControlPanelOpen() const {
    // isVisibleTo answers for the panel itself, so an open panel counts as open even while the
    // whole window is hidden, which plain isVisible would deny.
    return spControl->isVisibleTo(this);
}

// Fits the button to the mode the unit is in: an ordinary button or one that stays down, with
// matching text, hint and colour.
void TfmCyf::UpdateCalcButton() {
    const TCyfCalcLook look = CyfCalcLook(unit_.OfflineReady(), btCalc->isChecked());
    btCalc->setCheckable(look.Toggle);
    if (!look.Toggle) btCalc->setChecked(false);
    // The look is taken a second time because the lines above may have released the button, and
    // the caption depends on whether it is down.
    const TCyfCalcLook now = CyfCalcLook(unit_.OfflineReady(), btCalc->isChecked());
    btCalc->setText(Q(now.Caption));
    btCalc->setToolTip(Q(now.Hint));
    SetFontColour(btCalc, now.FontColor);
}

// Stores a new range for the idle or the load bars. A negative argument means that range stays, so
// SelectBarAcc(3, -1) changes only the idle one.
void TfmCyf::SelectBarAcc(int idle, int work) {
    if (idle >= 0) settings_.BarIdle = idle;
    if (work >= 0) settings_.BarWork = work;
    // The engine is the worker's while an offline run goes; the next run reads the settings.
    if (calculating_) return;
    TCyfEngine& e = engine_->Engine;
    e.Prm.Options.BarIdle = static_cast<std::uint8_t>(settings_.BarIdle);
    e.Prm.Options.BarWork = static_cast<std::uint8_t>(settings_.BarWork);
    // The bars again while the online analysis runs and its last pass is not done.
    if (e.LiveRunning && !e.FinalPassDone) e.AverageBars(false);
}

// Averages the idle bars again over a new visible stretch, from min to max. It works only during
// the online analysis and before its last pass, and never while an offline run has the engine.
void TfmCyf::AverageVisibleIdleBars(double min, double max) {
    TCyfEngine& e = engine_->Engine;
    if (calculating_ || !e.LiveRunning || e.FinalPassDone) return;
    // The engine averages "screen" over the view its input carries.
    e.Input.Snapshot.ViewMin = min;
    e.Input.Snapshot.ViewMax = max;
    // The engine counts its repaints, so comparing the count before and after tells whether new
    // bars came out; if not, the views are left alone.
    const int before = e.Prm.Res.BarRepaints;
    e.AverageBars(true);
    if (e.Prm.Res.BarRepaints != before && views_ != nullptr) views_->ShowIdleBars();
}

// The button's state is stored in any case, but points are shown or hidden only when a finished
// result and its raw data are there.
void TfmCyf::DebugClick() {
    settings_.Buttons.Debug = btDebug->Down();
    const TCyfEngine& e = engine_->Engine;
    if (calculating_ || !e.ResultReady || !e.RawReady) return;
    host_.SetDbgPointsVisible(kCyfDbgPointsKey, btDebug->Down());
    const TCyfResults& r = e.Prm.Res;
    // The view moves only when the debug range is real: limits that are not finite, or that
    // coincide, would give no usable width. Releasing the button leaves the view where it is.
    if (btDebug->Down() && std::isfinite(r.DebugMin) && std::isfinite(r.DebugMax) &&
        r.DebugMin != r.DebugMax)
        host_.SetOscView(r.DebugMin, r.DebugMax);
}

TSpeedButton* TfmCyf::ButtonNamed(const std::string& name) const {
    // find is used because operator[] would add an empty entry for an unknown name; such a name
    // gives a null pointer.
    const auto it = buttons_.find(name);
    return it != buttons_.end() ? it->second : nullptr;
}

// ---------------------------------------------------------------------------------------
// Settings

void TfmCyf::ShowSettings() {
    if (gearTab != nullptr) gearTab->ShowSettings();
    // Held during the whole fill, so that ReadCalcPrm sees the finished set of values and not one
    // of the mixtures in between.
    const bool was = panelUpdating_;
    panelUpdating_ = true;
    const TCyfButtons& b = settings_.Buttons;
    const std::pair<TSpeedButton*, bool> downs[] = {
        {btSeriesPoint, b.SeriesPoint},
        {btSeriesZeroLine, b.SeriesZeroLine},
        {btSeriesBold, b.SeriesBold},
        {btCsPanel, b.CsPanel},
        {btResultPanel, b.ResultPanel},
        {btResultAutoHeight, b.ResultAutoHeight},
        {btAutoScale, b.AutoScale},
        {btSeriesSynchro, b.SeriesSynchro},
        {btAxisLabel, b.AxisLabel},
        {btBarValue, b.BarValue},
        {btPhTab, b.PhTab},
        {btPhColumn1, b.PhColumn1},
        {btPhColumn2, b.PhColumn2},
        {btCalcSelect, b.CalcSelect},
        {btMarkerCycle, b.MarkerCycle},
        {btGearMarkerSynchro, b.GearMarkerSynchro},
        {btDebug, b.Debug},
        {btControlView, settings_.ControlView},
        {btMarkerPosBox, settings_.MarkerPosBoxVisible}};
    for (const auto& [button, down] : downs) button->SetDown(down);
    if (views_ != nullptr) views_->SetMarkerBoxVisible(settings_.MarkerPosBoxVisible);
    gbResult->setVisible(b.ResultPanel);
    // A stored height under kResultPanelHeight is raised to it, so the results cannot come back
    // too low to read.
    gbResult->setFixedHeight(std::max(settings_.ResultHeight, kResultPanelHeight));
    cbChTrigger->setEnabled(!b.MarkerCycle);
    spControl->setVisible(!settings_.ControlClosed);
    // Before the first layout the splitter may have next to no width; 100 keeps the shares
    // computable.
    const int w = std::max(spMain->width(), 100);
    if (settings_.SpMainClosed) {
        spMain->setSizes({w, 0});
    } else {
        // The percentage is limited to 0..100 first. With a width of 1000 and 70 percent the chart
        // gets 700 and the bars the remaining 300.
        const int left = w * std::clamp(settings_.SpMainPercent, 0, 100) / 100;
        spMain->setSizes({left, w - left});
    }
    // The car's values come from the car-parameter bar on the first load, from the
    // section on later ones.
    const TCyfControls& c = settings_.Controls;
    if (unit_.SettingsLoaded()) {
        // A stored number outside the list's two items is brought to the nearest one.
        cbEngine->setCurrentIndex(std::clamp(c.Engine, 0, 1));
        cbCylinderOrder->setEditText(Q(c.Order));
        seSparkAngle->SetValue(c.SparkAngle);
        seCylinderTrigger->SetValue(c.CylinderTrigger);
    }
    // A stored channel beyond the present list, as well as -1, leaves the list's current choice
    // standing.
    if (c.ChCps >= 0 && c.ChCps < cbChCps->count()) cbChCps->setCurrentIndex(c.ChCps);
    if (c.ChTrigger >= 0 && c.ChTrigger < cbChTrigger->count())
        cbChTrigger->setCurrentIndex(c.ChTrigger);
    for (int k = 0; k < kCyfPhaseWindows; ++k) {
        TChannelCombo* box = cbChPhase[static_cast<std::size_t>(k)];
        const int i = c.ChPhase[static_cast<std::size_t>(k)];
        if (i >= 0 && i < box->count()) box->setCurrentIndex(i);
    }
    // After the extras button has been set, because the height depends on whether it is down.
    UpdateControlHeight();
    panelUpdating_ = was;
    // A pending data-file block brings its own panel values.
    if (!unit_.FileOptionsPending) ReadCalcPrm();
    // The views take their state after the panel has been read, so they start from the new
    // parameters.
    if (views_ != nullptr) views_->ApplyState();
    ApplyMarkerBox();
}

// Places the marker box from the settings. LoadBoxPlace reads its values from an ini, so they are
// first written into a temporary one in memory.
void TfmCyf::ApplyMarkerBox() {
    // A box never placed keeps the place and size it was built with.
    if (views_ == nullptr || !settings_.MarkerPosBox.Placed()) return;
    IniFile ini;
    WriteCyfBoxKeys(ini, kCyfMarkerBoxPrefix, settings_.MarkerPosBox);
    // The panels and splitters just set change the chart's size: the place applies to the
    // size the chart has at its next paint.
    const QWidget& chart = *views_->chMain;
    LoadBoxPlace(ini, kCyfSection, *views_->MarkerPosBox, kCyfMarkerBoxPrefix, chart.width(),
                 chart.height(), false);
}

// The reverse of ApplyMarkerBox: the box saves its place into a temporary ini, and the settings
// read it from there with the same prefix.
void TfmCyf::CollectMarkerBox() {
    if (views_ == nullptr) return;
    IniFile ini;
    SaveBoxPlace(ini, kCyfSection, *views_->MarkerPosBox, kCyfMarkerBoxPrefix);
    ReadCyfBoxKeys(ini, kCyfMarkerBoxPrefix, settings_.MarkerPosBox);
}

// Brings the settings up to date with what the window shows, including values that no handler
// stores at once, such as the splitter, the panel inputs and the views' state.
void TfmCyf::CollectSettings() {
    TCyfButtons& b = settings_.Buttons;
    b.SeriesPoint = btSeriesPoint->Down();
    b.SeriesZeroLine = btSeriesZeroLine->Down();
    b.SeriesBold = btSeriesBold->Down();
    b.CsPanel = btCsPanel->Down();
    b.ResultPanel = btResultPanel->Down();
    b.ResultAutoHeight = btResultAutoHeight->Down();
    b.AutoScale = btAutoScale->Down();
    b.SeriesSynchro = btSeriesSynchro->Down();
    b.AxisLabel = btAxisLabel->Down();
    b.BarValue = btBarValue->Down();
    b.PhTab = btPhTab->Down();
    b.PhColumn1 = btPhColumn1->Down();
    b.PhColumn2 = btPhColumn2->Down();
    b.CalcSelect = btCalcSelect->Down();
    b.MarkerCycle = btMarkerCycle->Down();
    b.GearMarkerSynchro = btGearMarkerSynchro->Down();
    b.Debug = btDebug->Down();
    settings_.ControlView = btControlView->Down();
    settings_.MarkerPosBoxVisible = btMarkerPosBox->Down();
    CollectMarkerBox();
    if (views_ != nullptr) views_->CollectState(settings_);
    if (gearTab != nullptr) gearTab->CollectState();
    settings_.ControlClosed = !spControl->isVisibleTo(this);
    const QList<int> sizes = spMain->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
    // The bars' side counts as closed when the splitter has given it no width at all.
    settings_.SpMainClosed = sizes.size() == 2 && sizes[1] == 0;
    // A closed side would store 100 percent, so the last open share is kept and the side can come
    // back at its old width. Sizes of 700 and 300 give 70; the division rounds down.
    if (total > 0 && !settings_.SpMainClosed) settings_.SpMainPercent = sizes[0] * 100 / total;
    TCyfControls& c = settings_.Controls;
    c.Engine = cbEngine->currentIndex();
    c.Order = cbCylinderOrder->currentText().toStdString();
    c.SparkAngle = seSparkAngle->IsBlank() ? 0 : seSparkAngle->Value();
    c.ChCps = cbChCps->currentIndex();
    c.ChTrigger = cbChTrigger->currentIndex();
    for (int k = 0; k < kCyfPhaseWindows; ++k)
        c.ChPhase[static_cast<std::size_t>(k)] =
            cbChPhase[static_cast<std::size_t>(k)]->currentIndex();
    c.CylinderTrigger =
        seCylinderTrigger->IsBlank() ? 1 : static_cast<int>(seCylinderTrigger->Value());
}

// Loads the layouts of the bar and phase panels and then lets each existing phase window read its
// own part.
void TfmCyf::ReadLayouts(const IniFile& ini) {
    statPanel_->LoadFromIni(ini, kCyfSection, "StatPanel");
    // The closed panels as the keys say, whatever room the page has now.
    std::vector<bool> closed;
    // A missing key falls back to the panel's present state. The flags are read here as well
    // because loading into a small page could close panels for lack of room.
    for (std::size_t i = 0; i < phasePanel_->Layout().Panels.size(); ++i)
        closed.push_back(ini.ReadBool(kCyfSection,
                                      StatPanelKey("spPhase", static_cast<int>(i), ".Closed"),
                                      phasePanel_->Layout().Panels[i].Closed));
    LayPhasePanels([&] { phasePanel_->LoadFromIni(ini, kCyfSection, "spPhase"); }, &closed);
    // A slot without a phase window is skipped.
    for (TfmCyfPhase* w : fmPhase)
        if (w != nullptr) w->LoadSettings(ini, unit_.SettingsLoaded());
}

void TfmCyf::WriteLayouts(IniFile& ini) const {
    statPanel_->SaveToIni(ini, kCyfSection, "StatPanel", true);
    phasePanel_->SaveToIni(ini, kCyfSection, "spPhase", false);
    for (const TfmCyfPhase* w : fmPhase)
        if (w != nullptr) w->SaveSettings(ini);
}

// Applies the settings block that came with a data file, once. It fills buttons and inputs and
// then has them read in a single pass.
void TfmCyf::ApplyFileBlock() {
    const bool hints = host_.ShowHints();
    // With -1 Qt works out the time from the length of the hint; 1 means one millisecond.
    setToolTipDuration(hints ? -1 : 1);
    if (!unit_.FileOptionsPending) return;
    // Cleared before decoding, so a block that cannot be decoded is not tried again at the next
    // call.
    unit_.FileOptionsPending = false;
    const std::vector<std::uint8_t>& bytes = unit_.FileBlock;
    const std::optional<TCyfBlockFields> f = DecodeCyfBlock(bytes);
    if (!f) return;
    // Comes before the new values, because ReadCalcPrm at the end hands them to the engine only
    // when there are no results.
    ClearResults();
    const std::pair<TSpeedButton*, bool> downs[] = {
        {btSeriesPoint, f->Buttons.SeriesPoint}, {btSeriesZeroLine, f->Buttons.SeriesZeroLine},
        {btSeriesBold, f->Buttons.SeriesBold},   {btCsPanel, f->Buttons.CsPanel},
        {btAutoScale, f->Buttons.AutoScale},     {btSeriesSynchro, f->Buttons.SeriesSynchro},
        {btAxisLabel, f->Buttons.AxisLabel},     {btBarValue, f->Buttons.BarValue},
        {btCalcSelect, f->Buttons.CalcSelect},   {btMarkerCycle, f->Buttons.MarkerCycle}};
    for (const auto& [button, down] : downs) button->SetDown(down);
    if (views_ != nullptr) views_->SetMarkerBoxVisible(settings_.MarkerPosBoxVisible);
    // SetDown is followed by these handlers so that whatever depends on the buttons changes too;
    // the one of btMarkerCycle, for instance, enables or disables the synchronisation list.
    for (TSpeedButton* b :
         {btSeriesBold, btCsPanel, btAutoScale, btAxisLabel, btBarValue, btMarkerCycle})
        if (b->OnClick) b->OnClick();
    // The selection and the markers only when they lie within the present recording.
    TOscSnapshot s;
    if (Snapshot(s)) {
        if (f->Buttons.CalcSelect &&
            CyfPairWithin(f->SelectionStart, f->SelectionEnd, s.DataMin, s.DataMax))
            host_.SetOscSelection(f->SelectionStart, f->SelectionEnd);
        // The markers are tested against the visible stretch, the selection above against the
        // whole recording; a pair outside its limits is ignored.
        if (f->Buttons.MarkerCycle && CyfPairWithin(f->Marker1, f->Marker2, s.ViewMin, s.ViewMax))
            host_.SetOscMarkers(1, 2, f->Marker1, f->Marker2, 0);
    }
    for (std::size_t i = 0; i < kCyfCylinderEntries; ++i) settings_.Checked[i] = f->Checked[i];
    panelUpdating_ = true;
    cbCylinderOrder->setEditText(Q(f->Order));
    // An absent spark angle or trigger cylinder leaves the control as it is, since the block need
    // not carry them.
    if (f->SparkAngle) seSparkAngle->SetValue(*f->SparkAngle);
    // Indexes outside their lists leave the boxes as they are.
    if (f->ChCps < cbChCps->count()) cbChCps->setCurrentIndex(f->ChCps);
    if (f->ChTrigger < cbChTrigger->count()) cbChTrigger->setCurrentIndex(f->ChTrigger);
    if (f->CylinderTrigger) {
        // The range may still be narrowed to the former order. Coming from four cylinders, a
        // stored 6 would not fit 1..4, so the full range is opened first; ReadCalcPrm narrows it
        // again.
        seCylinderTrigger->SetRange(1, kCyfMaxCylinders);
        seCylinderTrigger->SetValue(*f->CylinderTrigger);
    }
    // Set to false outright and not to an earlier value, so this routine must not be called from
    // within another fill.
    panelUpdating_ = false;
    ReadCalcPrm();
}

// Takes over the car the host holds. A spark angle that is not a number and an empty order mean
// the car does not give them, and the panel keeps its own.
void TfmCyf::ApplyCar() {
    const TCarPrm car = host_.Car();
    panelUpdating_ = true;
    if (!std::isnan(car.SparkAngle)) seSparkAngle->SetValue(car.SparkAngle);
    if (!car.CylinderOrder.empty()) cbCylinderOrder->setEditText(Q(car.CylinderOrder));
    panelUpdating_ = false;
    ReadCalcPrm();
}

// Takes over only the part of the car-parameter bar that changed, so values the user has set
// differently in this window survive. No named sender, or the bar itself, means everything.
void TfmCyf::ApplyCarBar() {
    TCarBar* bar = host_.CarBar();
    if (bar == nullptr) return;
    QObject* changed = host_.CarBarChanged();
    const bool all = changed == nullptr || changed == bar;
    CopyCarBar(all || changed == bar->btEngineGas || changed == bar->btEngineDiesel,
               all || changed == bar->cbCylinderOrder, all || changed == bar->seSparkAngle,
               all || changed == bar->seCylinderTrigger);
    // Needed even when nothing was copied: PanelControls takes the speeds and the crank pattern
    // straight from the bar, so a change there arrives only through a new reading.
    ReadCalcPrm();
}

void TfmCyf::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

int TfmCyf::TopEntry() const {
    // Needs the views, so it may be called only between the end of the constructor and the
    // destructor.
    return views_->TopEntry();
}

// The channel captions are refreshed before the unit hears that the window is shown.
void TfmCyf::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ChannelCaptionChanged();
    unit_.Shown();
}

// Handles events of the bar side, the phase page, the scroll area, the control panel and the
// order's line edit. Apart from a refused key, each event still goes on to its widget.
bool TfmCyf::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == pnStatistics && statPanel_) {
            // The least sizes come first, because CheckSize fits the panels to them.
            SetStatisticsMargins();
            statPanel_->CheckSize();
        }
        if (watched == tsPhase && phasePanel_) LayPhasePanels([this] { phasePanel_->CheckSize(); });
        // Recognised by name, since the scroll area is a local of the constructor and has no
        // member of its own.
        if (watched->objectName() == QLatin1String("scControl") && btControlView != nullptr)
            UpdateControlHeight();
    }
    // A control's width changed (a list's texts): the panel's lines again.
    if (event->type() == QEvent::LayoutRequest && watched == pnControl && btControlView != nullptr)
        UpdateControlHeight();
    if (event->type() == QEvent::KeyPress && watched == cbCylinderOrder->lineEdit()) {
        // Only digits, "-" and backspace go into the order.
        auto* k = static_cast<QKeyEvent*>(event);
        const QString t = k->text();
        // Returning true swallows the key: "a" is stopped, while "4" and "-" pass. Backspace has
        // no printable character and the arrow keys have no text, so they pass as well.
        if (!t.isEmpty() && t[0].isPrint() && !(t[0].isDigit() || t[0] == '-')) return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Encodes the window's state into the block a data file carries, the counterpart of
// ApplyFileBlock. Buttons and inputs are taken as they stand now.
std::vector<std::uint8_t> TfmCyf::BlockRecord() const {
    TCyfBlockState s;
    s.Buttons.SeriesPoint = btSeriesPoint->Down();
    s.Buttons.SeriesZeroLine = btSeriesZeroLine->Down();
    s.Buttons.SeriesBold = btSeriesBold->Down();
    s.Buttons.CsPanel = btCsPanel->Down();
    s.Buttons.AutoScale = btAutoScale->Down();
    s.Buttons.SeriesSynchro = btSeriesSynchro->Down();
    s.Buttons.AxisLabel = btAxisLabel->Down();
    s.Buttons.BarValue = btBarValue->Down();
    s.Buttons.CalcSelect = btCalcSelect->Down();
    s.Buttons.MarkerCycle = btMarkerCycle->Down();
    for (std::size_t i = 0; i < kCyfCylinderEntries; ++i) s.Checked[i] = settings_.Checked[i];
    s.Controls.Order = cbCylinderOrder->currentText().toStdString();
    s.Controls.SparkAngle = seSparkAngle->IsBlank() ? 0 : seSparkAngle->Value();
    s.Controls.ChCps = cbChCps->currentIndex();
    s.Controls.ChTrigger = cbChTrigger->currentIndex();
    s.Controls.CylinderTrigger =
        seCylinderTrigger->IsBlank() ? 1 : static_cast<int>(seCylinderTrigger->Value());
    // The selection and markers come from the engine's results and not from the oscilloscope's
    // present state, so the block records the stretch the results hold.
    const TCyfResults& r = engine_->Engine.Prm.Res;
    s.SelectionStart = r.SelStart;
    s.SelectionEnd = r.SelEnd;
    s.Marker1 = r.Marker1;
    s.Marker2 = r.Marker2;
    return EncodeCyfBlock(s);
}

}  // namespace vx
