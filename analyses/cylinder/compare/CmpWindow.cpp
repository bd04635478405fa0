/*
 * Builds the comparison window's toolbar, splitter and hand-placed control panel, and carries
 * their state to and from the settings and the binary file block. Three things are shared by
 * nearly every method: settings_ (what is kept), result_ (the analysis, or without one just the
 * panel's firing order) and applying_ (up while code fills the controls). A user's change of the
 * order or type runs ApplyControlPrm, which relays out the panel and, without a result, updates
 * the ruler and chart. Code that fills the controls does so under applying_ and then runs
 * ApplyControlPrm once. CollectSettings gathers the widgets' state before a save.
 */
#include "analyses/cylinder/compare/CmpWindow.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "analyses/common/widgets/AnalysisRunner.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/common/widgets/ChannelLists.h"
#include "analyses/common/widgets/CylinderColours.h"
#include "analyses/common/widgets/FiringOrderCombo.h"
#include "analyses/common/widgets/ShellParts.h"
#include "analyses/cylinder/compare/CmpRuler.h"
#include "analyses/cylinder/compare/CmpStatSide.h"
#include "analyses/cylinder/compare/CmpViews.h"
#include "app/IniRoutines.h"
#include "app/MainImages.h"
#include "app/StatPanel.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/RulerVtToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/General.h"
#include "platform/Format.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {

namespace {

// The control panel's rows and the places its layout model leaves to the window.
constexpr int kControlRow = 22;
// Gives 2 * 22 + 6 = 50: 2 above the first row, 2 between the rows and 2 under the second,
// matching top0 = 2 and top1 = 26 in BuildControlPanel.
constexpr int kControlHeight = 2 * kControlRow + 6;
constexpr int kSignalListWidth = 74;
constexpr int kTriggerLabelLeft = 133;
constexpr int kTriggerLeft = 178;
constexpr int kCylinderTriggerWidth = 44;
constexpr int kSigTypeLeft = 244;
constexpr int kSigSpinWidth = 44;

// The position in this array is the signal type's number: it is the combo's index, goes into the
// settings and the file block and selects the case in CmpTypeLayout. Add new types at the end,
// since another order would change what stored numbers mean.
const char* const kSignalTypes[] = {"Произвольный сигнал",        "ДР во впускном коллекторе",
                                    "Форсунки (последовательно)", "ДР в выхлопной трубе",
                                    "Напряжение АКБ (стартер)",   "ДР/ДВ в топливной рампе",
                                    "Первичное напряжение"};

// The toolbar's buttons at the widths its layout was made for.
const TToolButtons ToolButton{22, 8};

// A spin edit's text as the block and the section keep it.
std::string SpinText(const TSpinEdit& e) {
    // The text is kept instead of the number so that an empty box stays different from 0.
    return e.text().toStdString();
}

// Counterpart of SpinText. Empty text sets NaN, the spin edit's blank state, and a decimal comma
// is read like a point, so "12,5" and "12.5" both give 12.5. Text that doesn't start with a
// number, or gives an infinite one, leaves the box as it was.
void SetSpinText(TSpinEdit& e, const std::string& text) {
    if (text.empty()) {
        e.SetValue(std::nan(""));
        return;
    }
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() && std::isfinite(v)) e.SetValue(v);
}

// The width a list needs for its widest text, measured without letting the box size itself
// to it later (the strip places it by hand).
int TextsWidth(QComboBox& box) {
    // QComboBox computes its size hint by the policy in force, so the policy has to be switched
    // before the hint is asked for and put back after it.
    box.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    const int width = box.sizeHint().width();
    box.setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    return width;
}

}  // namespace

// The order of the steps matters: the toolbar, chart area, statistics side and control panel must
// all exist before ShowSettings, because applying the stored buttons runs their handlers, and
// these reach into every one of those parts.
TfmCmp::TfmCmp(TCylinderCompareUnit& unit, TAnalysisHost& host, QWidget* parent)
    : QWidget(parent), unit_(unit), host_(host), settings_(unit.Settings) {
    // The lists as the controls stand at each step: they are made further down.
    channelLists_ = TChannelListUpkeep(host, [this] {
        return TChannelLists{{cbChSig, cbChTrigger}, &applying_};
    });
    setObjectName("fmCmp");
    setWindowTitle(Q(kCmpWindowCaption));
    QVBoxLayout* root = ToolbarColumn(*this, nullptr, [this](QWidget* bar) { BuildToolbar(bar); });

    spMain = new QSplitter(Qt::Horizontal, this);
    spMain->setObjectName("spMain");
    auto* area = new QWidget(spMain);
    BuildMainArea(area);
    // The two statistics panels beside the main chart.
    StatSide = new TCmpStatSide(spMain);
    StatSide->SetResult(&result_);
    // The statistics side asks for a cycle through this callback. The scroll bar's frame count is
    // raised to the result's cycles first, so that the wanted cycle lies inside the bar's range
    // when it becomes current. A count that is already larger is left alone.
    StatSide->ShowFrame = [this](int cycle) {
        const int cycles = static_cast<int>(result_.Cycles.size());
        if (cscbMain->FrameCount() < cycles) cscbMain->SetFrameCount(cycles);
        cscbMain->SetFrameCurrent(cycle);
    };
    // The window keeps plain pointers to the side's panels, charts and controls. They belong to
    // StatSide, so they must not be used after it is gone.
    for (int i = 0; i < kCmpStatPanels; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const TCmpStatSide::TPanel& p = StatSide->Panel(i);
        pnStat[u] = p.Panel;
        chBar[u] = p.Bar;
        chLine[u] = p.Line;
        StatControls[u] = {p.Caption, p.Icon, p.Close, p.Maximize, p.Splitter};
    }
    QWidget* stats = StatSide;
    // The statistics side is as narrow as its panels' titles let it be.
    area->setMinimumWidth(200);
    spMain->addWidget(area);
    spMain->addWidget(stats);
    // Width gained by the window is shared 7 to 3, so about 70 of 100 extra pixels go to the main
    // chart. The stored split percentage is set apart from this in SetSplitClosed.
    spMain->setStretchFactor(0, 7);
    spMain->setStretchFactor(1, 3);
    root->addWidget(spMain, 1);

    // The control panel sits centred in its strip at the width the read-out mode asks for.
    spControl = new QWidget(this);
    spControl->setObjectName("spControl");
    spControl->setFixedHeight(kControlHeight);
    // The filter makes eventFilter lay the panel out again whenever the strip's size changes. The
    // first layout doesn't depend on it, as BuildControlPanel ends with one of its own.
    spControl->installEventFilter(this);
    pnControl = new QWidget(spControl);
    pnControl->setObjectName("pnControl");
    BuildControlPanel(pnControl);
    root->addWidget(spControl);

    runner_ = new TAnalysisRunner(this);
    // The dialog shows when the run finds its record long enough to ask for it.
    runner_->ProgressDelayMs = -1;
    // A long run shows the dialog and holds every other window off until it ends.
    runner_->OnDialog = [this](bool shown) { host_.Broadcast(shown ? 11 : 10); };

    // From here the unit knows the window. The destructor takes the pointer back.
    unit_.AttachWindow(this);
    // Settings never read hold the key record's boxes (the chart's corner, 20 x 20, stuck to
    // nothing): the ruler's boxes stay as the ruler built them, and the first read takes the
    // stored keys over these.
    if (!unit_.SettingsLoaded()) CmpRulerBoxesToKeys(*rvtxMain, settings_.Ruler);
    // Must come after the ruler's boxes went into the keys above: ShowSettings ends in ShowRuler,
    // which puts settings_.Ruler onto the ruler and would otherwise give it the key record's
    // initial boxes.
    ShowSettings();
    ResetCalc();
    UpdateCalcButton();
}

TfmCmp::~TfmCmp() {
    // Clears the unit's pointer so that it can't reach a destroyed window.
    unit_.AttachWindow(nullptr);
}

// ---------------------------------------------------------------------------------------
// Building

void TfmCmp::BuildToolbar(QWidget* bar) {
    // The handlers below capture this and read the chart, the axis tools and the control panel's
    // widgets when they run, so the toolbar can be wired before those are built.
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    btParade = ToolButton(bar, "F1", "Парад цилиндров (F1)", 1, false);
    btRaster = ToolButton(bar, "F3", "Растр (F3)", 1, false);
    btOverlay = ToolButton(bar, "F4", "Наложение (F4)", 1, false);
    for (TSpeedButton* b : {btParade, btRaster, btOverlay}) {
        // The numbers are kCmpViewParade, kCmpViewRaster and kCmpViewOverlay. F1, F3 and F4 in
        // KeyDown press the same buttons, so keys and mouse take one path.
        b->OnClick = [this, b] { ChangeViewMode(b == btParade ? 0 : b == btRaster ? 1 : 2); };
    }
    btSeriesZeroLine = ToolButton(bar, "Z", "Показать нулевую линию графиков (Z)", 2);
    btSeriesBold = ToolButton(bar, "B", "Толстые линии графиков (B)", 3);
    btCylinderPanel = ToolButton(bar, "C", "Показать/скрыть панель цилиндров (C)", 4);
    btSeriesAvr = ToolButton(bar, "U", "Усреднённый сигнал (U)", 5);
    btRPM = ToolButton(bar, "F", "Показать частоту вращения (F)", 6);
    btBarChart = ToolButton(bar, "G", "Столбчатые диаграммы статистики (G)", 7, false);
    btLineChart = ToolButton(bar, "L", "Линейные графики статистики (L)", 7, false);
    btAutoScale = ToolButton(bar, "A", "Автомасштаб (A)", 8);
    btSeriesSynchro = ToolButton(bar, "S", "Синхронно масштабировать графики (S)", 9);
    btSynchroScroll = ToolButton(bar, "I", "Синхронная прокрутка (I)", 10);
    btAxisLabel = ToolButton(bar, "T", "Показать/скрыть подписи осей (T)", 11);
    btBarValue = ToolButton(bar, "V", "Показать значения столбцов (V)", 12);
    btCalcSelect =
        ToolButton(bar, "O", "Анализировать только выделенный участок осциллограммы (O)", 13);
    btMarkerCycle = ToolButton(bar, "M", "Цикл между маркерами осциллографа (M)", 14);
    btStatPanelAlign = ToolButton(bar, "J", "Выровнять высоту панелей статистики (J)", 0);
    btAxisAlignOriginal = ToolButton(bar, "R", "Исходное положение осей (R)", 0);
    btCylinderPanel->OnClick = [this] {
        // The first cylinder's panel stands for the whole row: its parent is what gets shown or
        // hidden. Without panels the click has no effect.
        if (QWidget* row = pnCylinder[0] != nullptr ? pnCylinder[0]->parentWidget() : nullptr)
            row->setVisible(btCylinderPanel->Down());
    };
    // The statistics side has its own copy of this button's state (TButtons::Rpm), hence the call
    // after the labels are switched.
    btRPM->OnClick = [this] {
        lbRPMValue->setVisible(btRPM->Down());
        lbRPMUnit->setVisible(btRPM->Down());
        StatButtonsChanged();
    };
    for (TSpeedButton* b : {btBarChart, btLineChart, btAutoScale, btSynchroScroll, btBarValue})
        b->OnClick = [this] { StatButtonsChanged(); };
    // Sets the width on every axis tool, the parade's included. A bold click after an average
    // click would therefore overwrite the average's width of 5, which is why ApplyButtons handles
    // bold first.
    btSeriesBold->OnClick = [this] {
        for (TAxisControlToolEx* t : actx) t->SetSeriesWidth(btSeriesBold->Down() ? 2 : 1);
        boldPosition_ = -1;
    };
    btAxisLabel->OnClick = [this] {
        chMain->LeftAxis()->Title.Visible = btAxisLabel->Down();
        chMain->BottomAxis()->Title.Visible = btAxisLabel->Down();
        chMain->Invalidate();
        StatButtonsChanged();
    };
    btStatPanelAlign->OnClick = [this] { StatSide->btStatPanelAlignClick(); };
    btAxisAlignOriginal->OnClick = [this] {
        for (TAxisControlToolEx* t : actx) {
            t->SetPosition(0, 100);
            t->SetSDS(0.5, 0, 1);
            t->SetAxisLayout(alLeft);
        }
        ApplyViewMode();
    };
    btSeriesAvr->OnClick = [this] {
        // The parade line widens under the average and gets its width back after.
        if (btSeriesAvr->Down()) {
            // The width is remembered at the moment of pressing. When ApplyButtons runs, the bold
            // handler has just set it to 1 or 2, so the value kept here is the plain line's width.
            avrWidth_ = srCx->Pen.Width;
            actx[0]->SetSeriesWidth(5);
        } else if (avrWidth_ > 0) {
            // avrWidth_ is above 0 once the average has been switched on. The handler also runs
            // with the button up while settings are applied, and then there may be no width to
            // restore.
            actx[0]->SetSeriesWidth(static_cast<std::uint8_t>(avrWidth_));
        }
        ApplyViewMode();
        ShowCycleFrame();
    };
    // This button and the next just repaint the chart, so ApplyButtons sets them without running
    // their handlers; ShowSettings and ApplyFileBlock end with a repaint anyway.
    btSeriesZeroLine->OnClick = [this] { chMain->Invalidate(); };
    btSeriesSynchro->OnClick = [this] { chMain->Invalidate(); };
    btRulerVt = ToolButton(bar, "Л", "Линейка газораспределения", 15);
    btRulerVt->OnClick = [this] { RulerButtonClick(); };
    // With the cycle taken from the oscilloscope's markers the synchronisation channel isn't a
    // choice, so its list and label are greyed. The handler uses the control panel and so can run
    // only after BuildControlPanel.
    btMarkerCycle->OnClick = [this] {
        cbChTrigger->setEnabled(!btMarkerCycle->Down());
        lbChTrigger->setEnabled(!btMarkerCycle->Down());
        ApplyControlPrm();
    };
    for (TSpeedButton* b :
         {btParade,        btRaster,         btOverlay,           btSeriesZeroLine,
          btSeriesBold,    btCylinderPanel,  btSeriesAvr,         btRPM,
          btBarChart,      btLineChart,      btAutoScale,         btSeriesSynchro,
          btSynchroScroll, btAxisLabel,      btBarValue,          btCalcSelect,
          btMarkerCycle,   btStatPanelAlign, btAxisAlignOriginal, btRulerVt})
        row->addWidget(b);
    row->addSpacing(8);
    lbM1Angle = new QLabel(bar);
    lbM2Angle = new QLabel(bar);
    for (QLabel* l : {lbM1Angle, lbM2Angle}) {
        l->setMinimumWidth(60);
        row->addWidget(l);
    }
    row->addStretch(1);
    lbRPMValue = new QLabel(Q(kCmpNoSpeedText), bar);
    lbRPMValue->setObjectName("lbRPMValue");
    lbRPMUnit = new QLabel(Q("об/мин"), bar);
    QPalette p = lbRPMUnit->palette();
    p.setColor(QPalette::WindowText, lbRPMValue->palette().color(QPalette::WindowText));
    lbRPMUnit->setPalette(p);
    row->addWidget(lbRPMValue);
    row->addWidget(lbRPMUnit);
}

void TfmCmp::BuildControlPanel(QWidget* panel) {
    // Two rows placed by hand: the channels above, the firing order, the type and the cycle
    // window below; the marker read-out and the Calc button span both. spControlResize
    // widens the channel lists to their texts and the type under them, and moves what
    // follows, as the strip allows.
    const auto label = [panel](const char* text, const char* hint, int left, int top, int width) {
        auto* l = new QLabel(Q(text), panel);
        l->setToolTip(Q(hint));
        l->setGeometry(left, top, width, kControlRow);
        return l;
    };
    const auto place = [](QWidget* control, const char* hint, int left, int top, int width) {
        control->setToolTip(Q(hint));
        control->setGeometry(left, top, width, kControlRow);
    };
    // The first row spans 2..24 and the second 26..48, inside the panel's height of 50.
    const int top0 = 2, top1 = 4 + kControlRow;
    lbChSig = label("Сигнал:", "Канал анализируемого сигнала", 2, top0, 52);
    cbChSig = new TChannelCombo(TChannelKind::Analog, panel);
    cbChSig->setObjectName("cbChSig");
    place(cbChSig, "Канал анализируемого сигнала", 56, top0, kSignalListWidth);
    lbChTrigger = label("Синхр.:", "Канал синхронизации", kTriggerLabelLeft, top0, 44);
    cbChTrigger = new TChannelCombo(TChannelKind::Sync, panel);
    cbChTrigger->setObjectName("cbChTrigger");
    // Type 0's layout serves as a starting place here. The spControlResize at the end of this
    // method sets the width and left for the type actually selected.
    place(cbChTrigger, "Канал синхронизации", kTriggerLeft, top0, CmpTypeLayout(0).TriggerWidth);
    seCylinderTrigger = new TSpinEdit(panel);
    seCylinderTrigger->setObjectName("seCylinderTrigger");
    seCylinderTrigger->SetInteger(true);
    // The widest range. ApplyControlPrm narrows it to the number of cylinders in the firing order
    // once that can be read.
    seCylinderTrigger->SetRange(1, kCmpCylinders);
    place(seCylinderTrigger, "Номер цилиндра датчика синхронизации",
          CmpTypeLayout(0).CylinderTriggerLeft, top0, kCylinderTriggerWidth);
    btInjectorTrigger =
        ToolButton(panel, "И", "Синхронизация от импульса управления форсункой", 20);
    btInjectorTrigger->move(CmpTypeLayout(0).CylinderTriggerLeft + kCylinderTriggerWidth + 2, top0);
    // The left of 0 here, and for the two spin edits below, is provisional: the layout model gives
    // the real one in spControlResize.
    lbSigShift = label("Сдвиг", "Угол начала участка цилиндра, °", 0, top0, kSigSpinWidth);
    lbSigLen =
        label("Длина", "Длина участка цилиндра, ° (пусто - автоматически)", 0, top0, kSigSpinWidth);

    lbCylinderOrder = label("Порядок:", "Порядок работы цилиндров двигателя", 2, top1, 60);
    cbCylinderOrder = new TFramedComboBox(panel);
    cbCylinderOrder->setObjectName("cbCylinderOrder");
    SetupFiringOrderCombo(*cbCylinderOrder);
    place(cbCylinderOrder, "Порядок работы цилиндров двигателя", 63, top1, 72);
    connect(cbCylinderOrder, &QComboBox::currentTextChanged, this, [this] {
        // SetControls and ApplyCar change the text under applying_. The handler then stays out, so
        // the panel isn't applied half filled and a red order isn't cleared by code, just by a
        // user's change.
        if (applying_) return;
        // The analysis paints the order red when it could not identify the cylinders.
        orderRed_ = false;
        // A label paints its text with the WindowText role and an edit field with Text, so setting
        // both roles serves both widgets.
        for (QWidget* w : std::initializer_list<QWidget*>{cbCylinderOrder, lbCylinderOrder}) {
            QPalette p = w->palette();
            p.setColor(QPalette::Text, Qt::black);
            p.setColor(QPalette::WindowText, Qt::black);
            w->setPalette(p);
        }
        ApplyControlPrm();
    });
    lbSparkAngle = label("УОЗ:", "Угол опережения зажигания, °", 138, top1, 28);
    seSparkAngle = new TSpinEdit(panel);
    seSparkAngle->setObjectName("seSparkAngle");
    seSparkAngle->SetInteger(false);
    seSparkAngle->SetRange(-60, 60);
    place(seSparkAngle, "Угол опережения зажигания, °", 167, top1, 46);
    label("Тип:", "Тип анализируемого сигнала", 215, top1, 28);
    cbSigType = new TFramedComboBox(panel);
    cbSigType->setObjectName("cbSigType");
    for (const char* t : kSignalTypes) cbSigType->addItem(Q(t));
    place(cbSigType, "Тип анализируемого сигнала", kSigTypeLeft, top1, 146);
    // Connected after the items are added on purpose: the first addItem moves the index from -1 to
    // 0 and signals it, and ApplyControlPrm would then use seSigShift and seSigLen before they are
    // made.
    connect(cbSigType, &QComboBox::currentIndexChanged, this, [this] {
        if (!applying_) ApplyControlPrm();
    });
    seSigShift = new TSpinEdit(panel);
    seSigShift->setObjectName("seSigShift");
    seSigShift->SetInteger(false);
    seSigShift->SetRange(-720, 720);
    place(seSigShift, "Угол начала участка цилиндра, °", 0, top1, kSigSpinWidth);
    seSigLen = new TSpinEdit(panel);
    seSigLen->setObjectName("seSigLen");
    seSigLen->SetInteger(false);
    // Zero is outside the range, so it can't stand for an automatic length. A blank box (NaN) does
    // that, and ControlsNow passes it on as the box's text.
    seSigLen->SetRange(1, 720);
    place(seSigLen, "Длина участка цилиндра, ° (пусто - автоматически)", 0, top1, kSigSpinWidth);

    // The markers' difference: an angle, or a time in the time read-out.
    auto* marker = new QFrame(panel);
    // The frame, its label and the Calc button get no geometry here, since their places depend on
    // the read-out mode and are set in spControlResize.
    marker->setObjectName("pnMarker");
    marker->setFrameShape(QFrame::StyledPanel);
    pnMarker = marker;
    lbM21 = new QLabel(pnMarker);
    lbM21->setObjectName("lbM21");
    lbM21->setAlignment(Qt::AlignCenter);
    btCalc = new QPushButton(Q("Анализ"), panel);
    btCalc->setObjectName("btCalc");
    btCalc->setToolTip(Q("Анализ (F9)"));
    connect(btCalc, &QPushButton::clicked, this, [this] { CalcClick(); });
    // The lists measure their texts as the oscilloscope names the channels.
    for (QComboBox* c : std::initializer_list<QComboBox*>{cbChSig, cbChTrigger}) {
        const QAbstractItemModel* m = c->model();
        // Names that are added, removed, changed or reset can alter the widest text and with it
        // the width each list asks for. The connections are made last because the layout touches
        // every widget of the panel.
        const auto relayout = [this] { spControlResize(); };
        connect(m, &QAbstractItemModel::rowsInserted, this, relayout);
        connect(m, &QAbstractItemModel::rowsRemoved, this, relayout);
        connect(m, &QAbstractItemModel::dataChanged, this, relayout);
        connect(m, &QAbstractItemModel::modelReset, this, relayout);
    }
    // Replaces the provisional places given above, so the panel is right before the strip's first
    // resize event.
    spControlResize();
}

// Computes every place from the constants, the type's layout and the strip's width, not from where
// the widgets stand, so it can run any number of times without drift. It runs on a resize of the
// strip, on changed channel names and from ApplyControlPrm, which covers a new signal type.
void TfmCmp::spControlResize() {
    layoutTime_ = settings_.MarkerDelta == 1;
    // A combo without a selection has index -1, which is laid out as type 0.
    const TCmpTypeLayout t = CmpTypeLayout(std::max(0, cbSigType->currentIndex()));
    // What each list lacks beyond its set width; a text 84 wide in the 74 wide signal list asks
    // for 10. The layout model decides how much of it the strip can give, so the code below uses
    // the returned growth and not these wishes.
    const TCmpListWants wants{TextsWidth(*cbChSig) - kSignalListWidth,
                              TextsWidth(*cbChTrigger) - t.TriggerWidth};
    const TCmpControlLayout l = CmpControlLayout(spControl->width(), layoutTime_, wants);
    // What stands between the lists moves by the signal list's growth alone, what follows both by
    // the sum. With growths 10 and 20, trigger width 116 and cylinder left 298, the second label
    // goes to 143, its list to 188 at width 136, the cylinder box to 328 and the injector button
    // to 374.
    const int growth = l.SignalGrowth + l.TriggerGrowth;
    cbChSig->resize(kSignalListWidth + l.SignalGrowth, kControlRow);
    lbChTrigger->move(kTriggerLabelLeft + l.SignalGrowth, lbChTrigger->y());
    cbChTrigger->setGeometry(kTriggerLeft + l.SignalGrowth, cbChTrigger->y(),
                             t.TriggerWidth + l.TriggerGrowth, kControlRow);
    seCylinderTrigger->move(t.CylinderTriggerLeft + growth, seCylinderTrigger->y());
    btInjectorTrigger->move(t.CylinderTriggerLeft + growth + kCylinderTriggerWidth + 2,
                            btInjectorTrigger->y());
    const int height = kControlHeight;
    // Centres the panel: a layout 700 wide in a strip of 900 starts at 100. In a strip narrower
    // than the layout it starts at 0, so the left end stays visible and the right end is cut.
    pnControl->setGeometry(std::max(0, (spControl->width() - l.Width) / 2), 0, std::max(0, l.Width),
                           height);
    cbSigType->resize(l.SigTypeWidth, kControlRow);
    seSigShift->move(l.SigShiftLeft, seSigShift->y());
    lbSigShift->move(l.SigShiftLeft, lbSigShift->y());
    seSigLen->move(l.SigLenLeft, seSigLen->y());
    lbSigLen->move(l.SigLenLeft, lbSigLen->y());
    pnMarker->setGeometry(l.MarkerLeft, 2, l.MarkerWidth, height - 4);
    lbM21->setGeometry(0, 0, l.MarkerWidth, height - 4);
    // The Calc button takes what is left of the width less a margin of 4. With Width 700 and
    // CalcLeft 600 it is 96 wide; the floor of 0 stops a negative width.
    btCalc->setGeometry(l.CalcLeft, 2, std::max(0, l.Width - l.CalcLeft - 4), height - 4);
}

// ---------------------------------------------------------------------------------------
// Settings

TCmpButtons TfmCmp::ButtonsNow() const {
    // Reads the state that ApplyButtons puts back. The view buttons are absent because the mode is
    // kept in settings_.ViewMode, and the two align buttons because they act once and hold no
    // state.
    TCmpButtons b;
    b.SeriesZeroLine = btSeriesZeroLine->Down();
    b.SeriesBold = btSeriesBold->Down();
    b.CylinderPanel = btCylinderPanel->Down();
    b.SeriesAvr = btSeriesAvr->Down();
    b.RPM = btRPM->Down();
    b.BarChart = btBarChart->Down();
    b.LineChart = btLineChart->Down();
    b.AutoScale = btAutoScale->Down();
    b.SeriesSynchro = btSeriesSynchro->Down();
    b.SynchroScroll = btSynchroScroll->Down();
    b.AxisLabel = btAxisLabel->Down();
    b.BarValue = btBarValue->Down();
    b.CalcSelect = btCalcSelect->Down();
    b.MarkerCycle = btMarkerCycle->Down();
    return b;
}

// The order is part of the contract: bold comes before the average, since its handler sets the
// width of all lines and the average then saves and widens the parade's.
void TfmCmp::ApplyButtons(const TCmpButtons& b) {
    const auto set = [](TSpeedButton* button, bool down, bool click) {
        button->SetDown(down);
        // The handler is called directly so that what depends on the button follows the state just
        // set, whether it is down or up.
        if (click && button->OnClick) button->OnClick();
    };
    set(btSeriesZeroLine, b.SeriesZeroLine, false);
    set(btSeriesBold, b.SeriesBold, true);
    set(btCylinderPanel, b.CylinderPanel, true);
    set(btSeriesAvr, b.SeriesAvr, true);
    set(btRPM, b.RPM, true);
    // The pair is driven by LineChart alone and b.BarChart isn't read, so a record with both or
    // neither set still leaves exactly one of the two down.
    btBarChart->SetDown(!b.LineChart);
    set(btLineChart, b.LineChart, true);
    set(btAutoScale, b.AutoScale, true);
    set(btSeriesSynchro, b.SeriesSynchro, false);
    set(btSynchroScroll, b.SynchroScroll, false);
    set(btAxisLabel, b.AxisLabel, true);
    set(btBarValue, b.BarValue, true);
    set(btCalcSelect, b.CalcSelect, false);
    set(btMarkerCycle, b.MarkerCycle, true);
    // The synchronous scroll was set without its handler, so the statistics side learns of it
    // here.
    StatButtonsChanged();
}

TCmpControls TfmCmp::ControlsNow() const {
    TCmpControls c;
    c.Order = cbCylinderOrder->currentText().toStdString();
    // A blank angle is stored as 0 and, below, a blank cylinder as 1. A list without a selection
    // is stored as its first item.
    c.SparkAngle = seSparkAngle->IsBlank() ? 0 : seSparkAngle->Value();
    c.SignalChannel = std::max(0, cbChSig->currentIndex());
    c.TriggerItem = std::max(0, cbChTrigger->currentIndex());
    c.CylinderTrigger =
        seCylinderTrigger->IsBlank() ? 1 : static_cast<int>(seCylinderTrigger->Value());
    c.InjectorTrigger = btInjectorTrigger->Down();
    c.SignalType = std::max(0, cbSigType->currentIndex());
    // Shift and length travel as text so that a blank box survives the settings and the file
    // block.
    c.SigShift = SpinText(*seSigShift);
    c.SigLen = SpinText(*seSigLen);
    return c;
}

// Only fills the controls; a caller that wants them to take effect runs ApplyControlPrm
// afterwards. It lowers applying_ at its end whatever the flag was before, so it must not be
// called inside another stretch that relies on the flag.
void TfmCmp::SetControls(const TCmpControls& c) {
    applying_ = true;
    SetFiringOrderText(*cbCylinderOrder, Q(c.Order));
    seSparkAngle->SetValue(c.SparkAngle);
    // A stored index can lie beyond the present list. The current selection then stays, as it does
    // for the two lists below.
    if (c.SignalChannel >= 0 && c.SignalChannel < cbChSig->count())
        cbChSig->setCurrentIndex(c.SignalChannel);
    if (c.TriggerItem >= 0 && c.TriggerItem < cbChTrigger->count())
        cbChTrigger->setCurrentIndex(c.TriggerItem);
    seCylinderTrigger->SetValue(c.CylinderTrigger);
    btInjectorTrigger->SetDown(c.InjectorTrigger);
    if (c.SignalType >= 0 && c.SignalType < cbSigType->count())
        cbSigType->setCurrentIndex(c.SignalType);
    SetSpinText(*seSigShift, c.SigShift);
    SetSpinText(*seSigLen, c.SigLen);
    applying_ = false;
}

void TfmCmp::ShowSettings() {
    KeysToAxes();
    ApplyButtons(settings_.Buttons);
    ApplyViewMode();
    // The boxes are set under applying_, and the one ApplyViewMode after the loop brings the chart
    // in line with all of them together.
    applying_ = true;
    for (int i = 0; i < kCmpCylinders; ++i) {
        const bool on = settings_.CylinderVisible[static_cast<std::size_t>(i)];
        cbCylinder[static_cast<std::size_t>(i)]->setChecked(on);
    }
    applying_ = false;
    ApplyViewMode();
    KeysToMarkerTable();
    StatSide->LoadKeys(settings_);
    SetSplitClosed(settings_.SplitClosed);
    spControl->setVisible(!settings_.ControlClosed);
    // Comes after ApplyButtons, whose marker-cycle handler already ran ApplyControlPrm on the
    // controls as they were; the call below repeats it with the stored values.
    SetControls(settings_.Controls);
    // A pending block sets the control panel itself.
    if (!unit_.FileOptionsPending) ApplyControlPrm();
    ShowRuler();
}

void TfmCmp::ShowRuler() {
    KeysToCmpRuler(*rvtxMain, settings_.Ruler);
    // A ruler shown by its keys stands where they put it.
    if (rvtxMain->Visible()) rulerPlaced_ = true;
    chMain->Invalidate();
}

void TfmCmp::ReadRulerSettings(const IniFile& ini) {
    // The chart's size and the ruler as it stands go into the settings before the read, so the
    // read starts from the present state and not from an older one.
    settings_.ChartWidth = chMain->width();
    settings_.ChartHeight = chMain->height();
    CmpRulerToKeys(*rvtxMain, settings_.Ruler);
    ReadCmpRulerKeys(ini, settings_);
    ShowRuler();
}

// Brings the axes, the chart's size and the ruler into settings_ as they stand now.
// CollectSettings uses it as its first step too.
void TfmCmp::BeforeRead() {
    AxesToKeys();
    settings_.ChartWidth = chMain->width();
    settings_.ChartHeight = chMain->height();
    CmpRulerToKeys(*rvtxMain, settings_.Ruler);
}

void TfmCmp::CollectSettings() {
    BeforeRead();
    StatSide->SaveKeys(settings_);
    settings_.Buttons = ButtonsNow();
    settings_.Controls = ControlsNow();
    // isVisibleTo ignores whether the window itself is shown, so a hidden window doesn't store its
    // control panel as closed.
    settings_.ControlClosed = !spControl->isVisibleTo(this);
    const QList<int> sizes = spMain->sizes();
    // Before the splitter has been laid out its sizes can add up to 0. The stored split is then
    // kept, which also rules out a division by zero.
    if (sizes.size() == 2 && sizes[0] + sizes[1] > 0) {
        settings_.SplitClosed = sizes[1] == 0;
        // Sizes 700 and 300 give 70. A closed side leaves the percentage alone, so opening it
        // again returns to the last split.
        if (!settings_.SplitClosed) settings_.SplitPercent = sizes[0] * 100 / (sizes[0] + sizes[1]);
    }
    MarkerTableToKeys();
}

void TfmCmp::SetSplitClosed(bool closed) {
    settings_.SplitClosed = closed;
    // QSplitter treats the sizes as proportions and fits them to its real width, so a floor of 100
    // is enough before the window has one: at 70 percent it passes 70 and 30 instead of two zeros.
    const int total = std::max(100, spMain->width());
    if (closed)
        spMain->setSizes({total, 0});
    else
        spMain->setSizes(
            {total * settings_.SplitPercent / 100, total * (100 - settings_.SplitPercent) / 100});
}

void TfmCmp::ApplyControlPrm() {
    // A count above 0 means the order could be read. Otherwise the cylinder box keeps its former
    // range.
    const int cylinders = CheckFiringOrderCombo(*cbCylinderOrder);
    if (cylinders > 0) seCylinderTrigger->SetRange(1, cylinders);
    // The analysis could not identify the cylinders: the order stays red until it changes.
    if (orderRed_) cbCylinderOrder->SetFrameColor(clRed);
    const int type = std::max(0, cbSigType->currentIndex());
    const TCmpTypeLayout t = CmpTypeLayout(type);
    seSigShift->setEnabled(t.SigWindow);
    seSigLen->setEnabled(t.SigWindow);
    seSparkAngle->setEnabled(t.SparkAngle);
    lbSparkAngle->setEnabled(t.SparkAngle);
    btInjectorTrigger->setVisible(t.InjectorTrigger);
    // The type sets the synchronisation list's width, the read-out mode the panel's.
    spControlResize();
    channelLists_.MarkFrames();
    // Without a result the panel's order drives the cylinders, the colours and the ruler.
    if (!result_.Valid && !applying_) {
        std::array<std::uint8_t, 12> order{};
        int n = 0;
        // An order that can't be read, or has a count outside 1..kCmpCylinders, leaves the last
        // usable one in place, so a half-typed order doesn't empty the chart.
        if (ParseFiringOrder(cbCylinderOrder->currentText().toStdString(), &order, &n) && n >= 1 &&
            n <= kCmpCylinders) {
            // N and Order are filled while Valid stays false. Code that needs a real analysis must
            // test Valid and not N.
            result_.N = n;
            result_.Order = order;
            rvtxMain->SetCylinderOrder(cbCylinderOrder->currentText().toStdString());
        }
        if (!seSparkAngle->IsBlank())
            rvtxMain->SetSparkAngle(
                std::clamp(seSparkAngle->Value(), seSparkAngle->Min(), seSparkAngle->Max()));
        ApplyViewMode();
    }
}

void TfmCmp::ApplyFileBlock() {
    ApplyShowHint(*this, host_.ShowHints());
    if (!unit_.FileOptionsPending) return;
    // Lowered before decoding, so a block that can't be decoded is not tried again at the next
    // call.
    unit_.FileOptionsPending = false;
    const std::vector<std::uint8_t>& bytes = unit_.FileBlock;
    // A held result is dropped before the bytes are decoded, so it goes even when the block turns
    // out unreadable.
    if (result_.Valid) ResetCalc();
    const std::optional<TCmpBlockFields> f = DecodeCmpBlock(bytes);
    if (!f) return;
    if (f->ViewMode) settings_.ViewMode = *f->ViewMode;
    if (f->MarkerDelta) settings_.MarkerDelta = *f->MarkerDelta;
    // Unlike the helper in ApplyButtons, this one leaves a button alone when the block has no
    // value for it.
    const auto button = [](TSpeedButton* b, const std::optional<bool>& v, bool click) {
        if (!v) return;
        b->SetDown(*v);
        if (click && b->OnClick) b->OnClick();
    };
    button(btSeriesZeroLine, f->SeriesZeroLine, false);
    button(btSeriesBold, f->SeriesBold, true);
    button(btCylinderPanel, f->CylinderPanel, true);
    button(btSeriesAvr, f->SeriesAvr, true);
    button(btRPM, f->RPM, true);
    // As in ApplyButtons, the bar button is the opposite of the line button, so one of the pair is
    // down.
    if (f->LineChart) btBarChart->SetDown(!*f->LineChart);
    button(btLineChart, f->LineChart, true);
    button(btAutoScale, f->AutoScale, true);
    button(btSeriesSynchro, f->SeriesSynchro, false);
    button(btSynchroScroll, f->SynchroScroll, false);
    button(btAxisLabel, f->AxisLabel, true);
    button(btBarValue, f->BarValue, true);
    button(btCalcSelect, f->CalcSelect, false);
    StatButtonsChanged();
    TOscSnapshot s;
    const bool osc = Snapshot(s);
    // The selection and the markers only inside the current record and view.
    if (osc && f->CalcSelect.value_or(false) &&
        CmpPairWithin(f->SelectionStart, f->SelectionEnd, s.DataMin, s.DataMax))
        host_.SetOscSelection(f->SelectionStart, f->SelectionEnd);
    if (osc && f->MarkerCycle.value_or(false) &&
        CmpPairWithin(f->Marker1, f->Marker2, s.ViewMin, s.ViewMax))
        host_.SetOscMarkers(1, 2, f->Marker1, f->Marker2, 0);
    // Pressed after the markers are placed, because its handler applies the control panel at once.
    button(btMarkerCycle, f->MarkerCycle, true);
    applying_ = true;
    for (int i = 0; i < kCmpCylinders; ++i) {
        const std::optional<bool>& v = f->CylinderVisible[static_cast<std::size_t>(i)];
        if (!v) continue;
        settings_.CylinderVisible[static_cast<std::size_t>(i)] = *v;
        cbCylinder[static_cast<std::size_t>(i)]->setChecked(*v);
    }
    applying_ = false;
    // Starts from the controls as they stand, so a field the block doesn't have keeps its present
    // value.
    TCmpControls c = ControlsNow();
    if (f->Order) c.Order = *f->Order;
    if (f->SparkAngle) c.SparkAngle = *f->SparkAngle;
    if (f->SignalChannel) c.SignalChannel = *f->SignalChannel;
    if (f->TriggerItem) c.TriggerItem = *f->TriggerItem;
    if (f->CylinderTrigger) c.CylinderTrigger = *f->CylinderTrigger;
    if (f->InjectorTrigger) c.InjectorTrigger = *f->InjectorTrigger;
    if (f->SignalType) c.SignalType = *f->SignalType;
    if (f->SigShift) c.SigShift = *f->SigShift;
    if (f->SigLen) c.SigLen = *f->SigLen;
    SetControls(c);
    // The length is the exception to that rule: when the block lacks it the box goes blank, which
    // means automatic, and doesn't keep the former number.
    if (!f->SigLen || f->SigLen->empty()) seSigLen->SetValue(std::nan(""));
    // Brings in the view mode taken from the block near the top and the cylinder boxes set since
    // then.
    ApplyViewMode();
    // Does the control panel's work that ShowSettings leaves out while a block is pending.
    ApplyControlPrm();
    chMain->Invalidate();
}

std::vector<std::uint8_t> TfmCmp::BlockRecord() {
    // Refreshes the buttons and controls in settings_ first, since the record below is filled from
    // there.
    CollectSettings();
    TCmpBlockState s;
    s.ViewMode = settings_.ViewMode;
    s.Buttons = settings_.Buttons;
    // Selection and markers are those held in result_, not the oscilloscope's present ones, so the
    // block describes the stretch the result goes with.
    s.SelectionStart = result_.SelectionStart;
    s.SelectionEnd = result_.SelectionEnd;
    s.Marker1 = result_.Marker1;
    s.Marker2 = result_.Marker2;
    s.CylinderVisible = settings_.CylinderVisible;
    s.Controls = settings_.Controls;
    s.MarkerDelta = settings_.MarkerDelta;
    return EncodeCmpBlock(s);
}

void TfmCmp::ApplyCar() {
    const TCarPrm car = host_.Car();
    applying_ = true;
    // NaN and an empty order mean that the car gives no value, and the panel then keeps its own.
    if (!std::isnan(car.SparkAngle)) seSparkAngle->SetValue(car.SparkAngle);
    if (!car.CylinderOrder.empty()) SetFiringOrderText(*cbCylinderOrder, Q(car.CylinderOrder));
    applying_ = false;
    CarToCmpRuler(*rvtxMain, car);
    // The changes above were made under applying_, so this one call makes them take effect after
    // the ruler has the car's data.
    ApplyControlPrm();
}

void TfmCmp::SetEnabled(bool enabled) {
    setEnabled(enabled);
}

bool TfmCmp::eventFilter(QObject* watched, QEvent* event) {
    // Just reacts to the resize; the event still goes on to the strip through the base class.
    if (watched == spControl && event->type() == QEvent::Resize) spControlResize();
    return QWidget::eventFilter(watched, event);
}

TStatPanel& TfmCmp::StatPanels() {
    return StatSide->Layout();
}

void TfmCmp::StatButtonsChanged() {
    // The button handlers can run before the constructor has made the statistics side.
    if (StatSide == nullptr) return;
    TCmpStatSide::TButtons b;
    b.BarChart = btBarChart->Down();
    b.LineChart = btLineChart->Down();
    b.AutoScale = btAutoScale->Down();
    b.SynchroScroll = btSynchroScroll->Down();
    b.AxisLabel = btAxisLabel->Down();
    b.BarValue = btBarValue->Down();
    b.Rpm = btRPM->Down();
    StatSide->SetButtons(b);
}

// Without a result the control panel's firing order gives the bars.
void TfmCmp::ResetStatistics() {
    std::array<std::uint8_t, 12> order{};
    int count = 0;
    if (result_.Valid) {
        order = result_.Order;
        count = result_.N;
    } else if (!ParseFiringOrder(ControlsNow().Order, &order, &count)) {
        // An order that can't be read counts as no cylinders, whatever the parse left in count.
        count = 0;
    }
    StatSide->ResetStatisticsCharts(order, count, result_.Resetting);
}

void TfmCmp::UpdateLanguageTexts() {
    lbRPMValue->setToolTip(Q("Частота вращения коленчатого вала, об/мин"));
    lbRPMUnit->setToolTip(lbRPMValue->toolTip());
    lbM1Angle->setToolTip(
        Q(Format("Значение угла поворота коленчатого вала под маркером %d", {1})));
    lbM2Angle->setToolTip(
        Q(Format("Значение угла поворота коленчатого вала под маркером %d", {2})));
    lbM21->setToolTip(settings_.MarkerDelta == 1
                          ? Q("Интервал времени между маркерами")
                          : Q("Разность значений углов поворота коленчатого вала между маркерами"));
    // The table's cells reuse the labels' hints, so the labels must have theirs first. Row by row
    // these are marker 1, marker 2 and their difference.
    CmpMarkerPosBox->SetCellHint(0, 0, lbM1Angle->toolTip().toStdString());
    CmpMarkerPosBox->SetCellHint(0, 1, lbM2Angle->toolTip().toStdString());
    CmpMarkerPosBox->SetCellHint(0, 2, lbM21->toolTip().toStdString());
    // The oscilloscope's marker hint, and where a double click leads.
    std::string markerHint = host_.OscMarkerHint();
    if (markerHint.empty())
        markerHint = std::string(
            "Для детального просмотра параметров сигнала перемещайте маркер влево-вправо. "
            "Установить первоначальные позиции маркеров (Shift+Ctrl+M)");
    for (TMarkerToolEx* m : mrtx)
        m->Hint =
            markerHint + ". Перейти к соответствующему участку исходного сигнала - двойной щелчок";
    for (QCheckBox* check : cbCylinder)
        check->setToolTip(Q("Показать / скрыть график соответствующего цилиндра"));
    for (TChart* chart : chLine)
        chart->setToolTip(
            Q("Синхронно установить текущую позицию всех линейных графиков - "
              "щелчок + Shift, перейти к соответствующему кадру - двойной щелчок"));
    // Title bars, icons, the close and maximise buttons and the splitter.
    StatSide->Layout().UpdateHints();
    StatSide->LayoutStatisticsPanels();
    chMain->Invalidate();
}

void TfmCmp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    channelLists_.RefreshNames();
    unit_.Shown();
}

// ---------------------------------------------------------------------------------------
// Keys

bool TfmCmp::ControlPanelOpen() const {
    return spControl->isVisibleTo(this);
}

bool TfmCmp::StatisticsOpen() const {
    // Zero width is what SetSplitClosed gives a closed side, and dragging the splitter shut ends
    // the same way, so both count as closed.
    const QList<int> sizes = spMain->sizes();
    return sizes.size() == 2 && sizes[1] > 0;
}

bool TfmCmp::MarkerPosBoxVisible() const {
    return CmpMarkerPosBox->Visible();
}

// Returns true and sets key to 0 when the key was used, so nothing further acts on it. On false
// the key is left unchanged for the caller. Letters and F keys go through the buttons, so they do
// just what a mouse click does.
bool TfmCmp::KeyDown(int& key, TShiftState shift) {
    const auto take = [&] {
        key = 0;
        return true;
    };
    const auto press = [&](TSpeedButton* b) {
        b->Click();
        return take();
    };
    const bool ctrlAlone = (shift & ssCtrl) != 0 && (shift & (ssShift | ssAlt)) == 0;
    // Digits 0 to 8 work with Ctrl alone; without it, or with Shift or Alt added, they are passed
    // on. The firing order takes part because CmpAxisOfDigit needs it to find the axis for a
    // digit.
    if (key >= '0' && key <= '8') {
        if (!ctrlAlone) return false;
        const int digit = key - '0';
        const TCmpControls c = ControlsNow();
        std::array<std::uint8_t, 12> order{};
        int count = 0;
        // The analysis' order while a result is held, else the panel's.
        if (result_.Valid) {
            order = result_.Order;
            count = result_.N;
        } else if (!ParseFiringOrder(c.Order, &order, &count)) {
            count = 0;
        }
        // first() must not ask for more than the array's 12 entries, hence the clamp on the count.
        BringAxisToTop(CmpAxisOfDigit(
            digit, std::span(order).first(static_cast<std::size_t>(std::clamp(count, 0, 12)))));
        return take();
    }
    // The tool buttons' letters are plain keys: with Ctrl or Alt a letter belongs to the
    // main menu (Ctrl+S, Alt+S, Ctrl+Q …).
    if (key >= 'A' && key <= 'Z' && (shift & (ssCtrl | ssAlt)) != 0) return false;
    switch (key) {
        case 'A':
            return press(btAutoScale);
        case 'B':
            return press(btSeriesBold);
        case 'C':
            return press(btCylinderPanel);
        case 'F':
            return press(btRPM);
        case 'G':
            return press(btBarChart);
        case 'I':
            return press(btSynchroScroll);
        case 'J':
            return press(btStatPanelAlign);
        case 'L':
            return press(btLineChart);
        case 'M':
            return press(btMarkerCycle);
        case 'O':
            return press(btCalcSelect);
        case 'R':
            return press(btAxisAlignOriginal);
        case 'S':
            return press(btSeriesSynchro);
        case 'T':
            return press(btAxisLabel);
        case 'U':
            return press(btSeriesAvr);
        case 'V':
            return press(btBarValue);
        case 'Z':
            return press(btSeriesZeroLine);
        case VK_F1:
            return press(btParade);
        // Function key codes follow one another, so VK_F1 + 2 is F3, + 3 is F4, + 7 is F8, + 8 is
        // F9 and + 11 is F12.
        case VK_F1 + 2:
            return press(btRaster);
        case VK_F1 + 3:
            return press(btOverlay);
        case VK_F1 + 8:
            // QPushButton::click does nothing on a disabled button, so F9 starts no run then,
            // though the key still counts as used.
            btCalc->click();
            return take();
        case VK_F1 + 11:
            // Passing the present open state as the closed flag toggles the side: open gives true
            // and closes it, closed gives false and opens it at the stored percentage.
            SetSplitClosed(StatisticsOpen());
            return take();
        case VK_F1 + 7:
            // Ctrl+F8 toggles the marker table alone, plain F8 the control panel.
            if ((shift & ssCtrl) != 0) {
                CmpMarkerPosBox->SetVisible(!CmpMarkerPosBox->Visible());
            } else {
                spControl->setVisible(!spControl->isVisibleTo(this));
                settings_.ControlClosed = !spControl->isVisibleTo(this);
                // The read-outs go with the panel: the table takes them over.
                if (settings_.ControlClosed && host_.MarkerBoxOption())
                    CmpMarkerPosBox->SetVisible(true);
            }
            return take();
        default:
            return false;
    }
}

}  // namespace vx
