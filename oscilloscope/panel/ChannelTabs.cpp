/*
 * Builds one tab page per channel and keeps its widgets, the channel controls, the chart axes and
 * the trigger menu in step. A user's action changes the controls first, then the axis or the
 * window's parameters, then the tab colours, and often ends in a broadcast. ControlsToWidgets goes
 * the other way and fills the widgets from stored controls. The syncing_ flag mutes widget
 * callbacks during such programmatic changes, and LoadingChannels suppresses a sensor's side
 * effects. Pages must exist before Wire connects them, and a channel's scale must be set before
 * its range is applied.
 */
#include "oscilloscope/panel/ChannelTabs.h"

#include <QActionGroup>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "app/Broadcast.h"
#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/knob/Knob.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/AxisCaptionBox.h"
#include "charts/tools/AxisMarkerBox.h"
#include "charts/tools/AxisSignalBox.h"
#include "oscilloscope/panel/OscPanelWindow.h"
#include "oscilloscope/signal/OscControls.h"

namespace vx {

namespace {

std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// A channel page's grid: the knob, the on/off and inversion buttons, the differential
// button, then the column that takes the width left over.
constexpr int kLastColumn = 3;
constexpr int kSensorRowHeight = 28;

// The suffix of a channel's component names: "Ch3", "Th0", "Etalon".
QString NameOf(int channel) {
    // The number in a component name is the zero-based channel, so the tab captioned 3 has the
    // components named Ch2.
    if (channel == kChSync) return "Th0";
    if (channel == kChEtalon) return "Etalon";
    return QString("Ch%1").arg(channel);
}

QToolButton* MakeToolButton(QWidget* parent, const QString& name, const QString& text,
                            bool checkable) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(checkable);
    return b;
}

// The differential button's face: the letter and an arrow per amplifier step (the
// picture's index above the plain one).
QString DifText(std::uint8_t pga) {
    // The number of arrows is the picture index Up less 4: an index of 6 gives D with two arrows,
    // and 4 gives a bare D.
    return "D" + QString(UpdateDifButton(pga).Up - 4, QChar(0x2191));
}

}  // namespace

// Qt calls this for a click but not for setChecked, so only the user is held back here. The
// clicked signal still follows a refused change, which is why OnOffChannel tests AllowAllUp as
// well.
void TChannelButton::nextCheckState() {
    // The last channel on stays on.
    if (isChecked() && !AllowAllUp) return;
    QToolButton::nextCheckState();
}

// The order matters: Wire needs the pages and the trigger menu, and ChangeCaptionChannel writes
// into the menu items. SetupChannel comes last because it works through the finished knobs and
// buttons.
TChannelTabs::TChannelTabs(TOscPanelWindow& window, TChannelTabsHooks hooks)
    : QObject(&window.Owner()),
      w_(window),
      hooks_(std::move(hooks)),
      chart_(&window.Chart()),
      scrollBar_(&window.Bar()) {
    pcCh = new TChannelPageControl(&window.Owner());
    pcCh->setObjectName("pcCh");
    for (int i = 0; i < kOscChannels; ++i) BuildPage(i);
    pmTrigger = new QMenu(&window.Owner());
    pmTrigger->setObjectName("pmTrigger");
    auto* group = new QActionGroup(pmTrigger);
    for (int i = 0; i < kAllChannels; ++i) {
        QAction* a = pmTrigger->addAction(QString::fromStdString(DefaultChannelCaption(i)));
        a->setObjectName(i == kChSync ? "miTriggerTh0" : QString("miTriggerCh%1").arg(i));
        // The stored tag is the channel plus one, with 0 left for off; ChooseTriggerSource undoes
        // the shift.
        a->setData(i + 1);
        miTrigger[U(i)] = a;
    }
    pmTrigger->addSeparator();
    miTriggerOff = pmTrigger->addAction(QString::fromUtf8(kTriggerOffCaption));
    miTriggerOff->setObjectName("miTriggerOff");
    miTriggerOff->setData(0);
    // The group makes the sources and the off item mutually exclusive, so checking one unchecks
    // the previous one. The separator is also an action and has to be skipped.
    for (QAction* a : pmTrigger->actions()) {
        if (a->isSeparator()) continue;
        a->setCheckable(true);
        group->addAction(a);
    }
    w_.TriggerButton().setMenu(pmTrigger);
    w_.TriggerButton().setPopupMode(QToolButton::InstantPopup);
    // The filter is what turns wheel movement over the trigger button into source steps.
    w_.TriggerButton().installEventFilter(this);
    Wire();
    for (int i = 0; i < kOscChannels; ++i) {
        const std::string caption = DefaultChannelCaption(i);
        edCaption[U(i)]->setText(QString::fromStdString(caption));
        ChangeCaptionChannel(i, caption);
    }
    // Every knob and axis starts from "no sensor" with the controls' range.
    for (int ch = 0; ch < kOscChannels; ++ch) SetupChannel(ch);
    UpdateChannelHints();
}

TChannelTabs::~TChannelTabs() {
    // The pages outlive this object by a moment: nothing may call back into it.
    for (TSensorItem* si : siSensor) si->OnChange = si->OnClick = nullptr;
    for (TKnob* kn : knRange) kn->OnValueChange = nullptr;
    if (chart_)
        for (int ch = 0; ch < kOscChannels; ++ch) {
            // The handlers set by Wire capture this object, so they are cleared while the axes can
            // still be reached through the window.
            TAxisControlToolEx* t = w_.ChannelAxis(ch);
            t->OnBringToTop = nullptr;
            t->OnChange = nullptr;
            t->OnShortCut = nullptr;
        }
    if (scrollBar_) scrollBar_->OnGetCursorPos = nullptr;
}

// Creates the widgets of one page and stores them under the channel's index; callbacks are
// attached later by Wire. Pages must be built in channel order, since the tab index is used as the
// channel number everywhere else.
void TChannelTabs::BuildPage(int ch) {
    auto* page = new QWidget(pcCh);
    page->setObjectName("tsCh" + NameOf(ch));
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    // Every tab's controls stand in the same places, whatever the sensor's name or the
    // caption: the knob's and the buttons' columns keep their widths, the rows that span
    // them take no width from their texts, and what is left goes to the last column. The
    // synchronisation tab keeps the sensor's row empty.
    grid->setColumnStretch(kLastColumn, 1);
    int row = 1;
    if (ch != kChSync) {
        // The synchronisation channel has no sensor, so the reference channel's sensor takes the
        // slot right after the analogue ones.
        const int k = ch == kChEtalon ? kAnalogChannels : ch;
        auto* si = new TSensorItem(page);
        si->setObjectName("siSensor" + NameOf(ch));
        si->setFixedHeight(kSensorRowHeight);
        si->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        siSensor[U(k)] = si;
        grid->addWidget(si, 0, 0, 1, kLastColumn + 1);
    } else {
        auto* gap = new QWidget(page);
        gap->setFixedHeight(kSensorRowHeight);
        grid->addWidget(gap, 0, 0, 1, kLastColumn + 1);
    }
    auto* kn = new TKnob(page);
    kn->setObjectName("knRange" + NameOf(ch));
    kn->setFixedSize(112, 64);
    kn->BeginLoading();
    kn->SetBgKnobCenterX(52);
    kn->SetBgBCDiameter(42);
    kn->SetBgTCDiameter(26);
    kn->SetCursorPosition(15);
    kn->SetSeriesAutomatic(true);
    kn->SetSeriesValue(w_.Controls().Ch[U(ch)].Range);
    kn->Loaded();
    knRange[U(ch)] = kn;
    // Each control at its cell's top left, not centred in a cell the others size.
    constexpr Qt::Alignment kCorner = Qt::AlignLeft | Qt::AlignTop;
    grid->addWidget(kn, row, 0, 2, 1, kCorner);
    {
        auto* on = new TChannelButton(page);
        on->setObjectName("btOnOff" + NameOf(ch));
        on->setText("Вкл");
        on->setCheckable(true);
        btOnOff[U(ch)] = on;
        grid->addWidget(on, row, 1, kCorner);
    }
    if (ch != kChSync) {
        btInverse[U(ch)] = MakeToolButton(page, "btInverse" + NameOf(ch), "Инв", true);
        btInverse[U(ch)]->setToolTip("Инвертировать график канала");
        grid->addWidget(btInverse[U(ch)], row + 1, 1, kCorner);
    }
    // Only these two channels have a differential button. The event filter lets eventFilter treat
    // its Ctrl and right clicks as amplifier steps.
    if (ch == 5 || ch == 7) {
        QToolButton*& dif = ch == 5 ? btDifCh5 : btDifCh7;
        dif = MakeToolButton(page, ch == 5 ? "btDifCh5" : "btDifCh7", "D", true);
        dif->installEventFilter(this);
        grid->addWidget(dif, row, 2, kCorner);
    }
    row += 2;
    auto* ed = new QLineEdit(page);
    ed->setObjectName("edCaption" + NameOf(ch));
    ed->setAutoFillBackground(true);
    ed->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    edCaption[U(ch)] = ed;
    grid->addWidget(ed, row++, 0, 1, kLastColumn + 1);
    if (ch == kChSync) BuildSyncButtons(page);
    // The caption stands in row 3, which leaves row at 4. The synchronisation buttons, if present,
    // occupy row 4, so the stretch goes to row 5 and pushes the content to the top.
    grid->setRowStretch(row + 1, 1);
    pcCh->addTab(page, QString::fromStdString(ChannelTabCaption(ch, false)));
}

void TChannelTabs::BuildSyncButtons(QWidget* page) {
    // The cast relies on BuildPage having given the page a QGridLayout. The new row goes to
    // rowCount(), directly below the caption.
    auto* grid = static_cast<QGridLayout*>(page->layout());
    btThCh9 = MakeToolButton(page, "btThCh9", "Канал 9", true);
    btThPdP = MakeToolButton(page, "btThPdP", "ПД+", true);
    btThPdN = MakeToolButton(page, "btThPdN", "ПД-", true);
    btThAutoLfc = MakeToolButton(page, "btThAutoLfc", "Авто", true);
    btThAutoLfc->installEventFilter(this);
    auto* row = new QHBoxLayout;
    for (QToolButton* b : {btThCh9, btThPdP, btThPdN, btThAutoLfc}) row->addWidget(b);
    grid->addLayout(row, grid->rowCount(), 0, 1, kLastColumn + 1);
}

// Connects each widget to its handler. Callbacks that also fire on programmatic changes test
// syncing_; the clicked signals of most buttons need no test, because setChecked does not emit
// them.
void TChannelTabs::Wire() {
    TOscControls& c = w_.Controls();
    for (int k = 0; k <= kAnalogChannels; ++k) {
        TSensorItem* si = siSensor[U(k)];
        si->OnChange = [this, k] {
            if (!syncing_) SetSensorChData(k);
        };
        // A click on the sensor item applies its sensor again even when the sensor has not
        // changed.
        si->OnClick = [this, k] { SetSensorChData(k); };
        si->installEventFilter(this);
    }
    for (int ch = 0; ch < kOscChannels; ++ch) {
        knRange[U(ch)]->OnValueChange = [this, ch](TKnob&, double x) {
            if (!syncing_) ChangeRangeCh(ch, x);
        };
        connect(edCaption[U(ch)], &QLineEdit::textChanged, this, [this, ch](const QString& t) {
            if (!syncing_) ChangeCaptionChannel(ch, t.toStdString());
        });
        if (btOnOff[U(ch)])
            connect(btOnOff[U(ch)], &QToolButton::clicked, this, [this, ch] { OnOffChannel(ch); });
        if (btInverse[U(ch)])
            connect(btInverse[U(ch)], &QToolButton::clicked, this,
                    [this, ch] { InverseChannel(ch); });
        TAxisControlToolEx* t = w_.ChannelAxis(ch);
        // The handler already installed on the axis is kept and called first, so this object adds
        // its reaction without replacing the earlier one. The same holds for the two handlers
        // below.
        auto top = t->OnBringToTop;
        t->OnBringToTop = [this, top](TAxisControlToolEx* s) {
            if (top) top(s);
            BringAxisToTop(s);
        };
        auto change = t->OnChange;
        t->OnChange = [this, change](TAxisControlToolEx* s, TActxProperty p) {
            if (change) change(s, p);
            ChangeAxisProp(s, p);
        };
        auto key = t->OnShortCut;
        t->OnShortCut = [this, key](TAxisControlToolEx* s, TShortCut k, bool& disabled) {
            if (key) key(s, k, disabled);
            PressAxisShortCut(s, disabled);
        };
    }
    // Pairs each synchronisation button with the control it sets, so one handler serves the four
    // of them.
    const std::array<std::pair<QToolButton*, bool TOscControls::*>, 4> sync = {
        {{btThCh9, &TOscControls::ThCh9},
         {btThPdP, &TOscControls::ThPdP},
         {btThPdN, &TOscControls::ThPdN},
         {btThAutoLfc, &TOscControls::ThAutoLfc}}};
    for (const auto& [b, field] : sync)
        connect(b, &QToolButton::clicked, this, [this, &c, b = b, f = field] {
            if (syncing_) return;
            c.*f = b->isChecked();
            // btThAutoLfc's click brings the tab's caption up to date through the build.
            w_.ChangeControlPrm();
        });
    // The false argument marks an ordinary click, which switches the differential mode; amplifier
    // steps come through eventFilter.
    connect(btDifCh5, &QToolButton::clicked, this, [this] { DifChClick(5, false); });
    connect(btDifCh7, &QToolButton::clicked, this, [this] { DifChClick(7, false); });
    for (QAction* a : pmTrigger->actions())
        if (!a->isSeparator())
            connect(a, &QAction::triggered, this,
                    [this, a] { ChangeTriggerCh(a->data().toInt()); });
    connect(pcCh, &QTabWidget::currentChanged, this, [this] { pcChChange(); });
    pcCh->Bar()->PaintTab = [this](QPainter& p, int i, const QRect& r) { PaintTab(p, i, r); };
    pcCh->Bar()->OnDblClick = [this](int i) { pcChDblClick(i); };
    pcCh->Bar()->OnRightUp = [this](int i, QPoint g) { pcChMouseUp(i, g); };
    w_.Bar().OnGetCursorPos = [this](TBarChartMouse*, int x, int y, TChartAxis*,
                                     std::string& text) { text = CursorPosText(x, y); };
}

void TChannelTabs::SetSensorBox(TSensorBox* box) {
    for (TSensorItem* si : siSensor) si->SetSensorBox(box);
}

bool TChannelTabs::Loading() const {
    return w_.State().LoadingChannels;
}

void TChannelTabs::Broadcast(std::uint8_t code) {
    if (hooks_.Broadcast) hooks_.Broadcast(code);
}

// Sets the state without running click or toggle handlers. The earlier blocking state is restored,
// not simply cleared, so calls inside an already blocked section stay silent.
void TChannelTabs::SetDown(QAbstractButton* b, bool down) {
    const bool blocked = b->blockSignals(true);
    b->setChecked(down);
    b->blockSignals(blocked);
}

// Tab index and channel number are the same. The result is -1 when there is no current tab, so it
// needs a test before being used as an index.
int TChannelTabs::ActiveChannel() const {
    return pcCh->currentIndex();
}

// Signals are blocked so that pcChChange does not raise the axis or move the focus. The repaint
// and the hooks therefore run here, even if the tab was already current.
void TChannelTabs::SelectTab(int tab) {
    if (tab < 0 || tab >= pcCh->count()) return;
    if (pcCh->currentIndex() != tab) {
        const bool blocked = pcCh->blockSignals(true);
        pcCh->setCurrentIndex(tab);
        pcCh->blockSignals(blocked);
    }
    RepaintTabs();
    if (hooks_.UpdateChannelToolbar) hooks_.UpdateChannelToolbar();
    if (hooks_.DrawCurrentChannelIndicator) hooks_.DrawCurrentChannelIndicator();
}

// Copies the series as the knob holds it now, so a call made before the knob is rebuilt returns
// the old entries.
std::vector<double> TChannelTabs::KnobEntries(int ch) const {
    TKnob* kn = knRange[U(ch)];
    std::vector<double> v;
    TSeriesValue item;
    for (int i = 0; i < kn->Count(); ++i) {
        kn->GetSeriesItem(i, item);
        v.push_back(item.Value);
    }
    return v;
}

// Takes over the sensor shown in item k. Changes are ignored while the SettingsLoaded hook reports
// false. The sensor is stored in the controls first, because SetupChannel reads it from there.
void TChannelTabs::SetSensorChData(int k) {
    if (hooks_.SettingsLoaded && !hooks_.SettingsLoaded()) return;
    const int ch = k == kAnalogChannels ? kChEtalon : k;
    const TSensorData& s = siSensor[U(k)]->Sensor();
    w_.Controls().Ch[U(ch)].Sensor = s;
    // A sensor without a name gives the channel its default caption. The text change reaches
    // ChangeCaptionChannel through the edit's signal.
    if (hooks_.Options && hooks_.Options().ChNameByOption)
        edCaption[U(ch)]->setText(
            QString::fromStdString(s.Name.empty() ? DefaultChannelCaption(ch) : s.Name));
    SetupChannelFromSensor(k);
    Broadcast(ncode::ChannelSensor);
}

// With a sensor box attached, the default sensor is looked up by its identifier; otherwise it is
// assigned directly.
void TChannelTabs::ResetSensorChData(int k) {
    TSensorItem* si = siSensor[U(k)];
    if (si->SensorBox())
        si->FindAndAssign(DefaultSensor().ID);
    else
        si->AssignSensor(DefaultSensor());
}

void TChannelTabs::SetupChannelFromSensor(int k) {
    SetupChannel(k == kAnalogChannels ? kChEtalon : k);
}

// Applies the channel's stored sensor to its scale, knob, axis and marker boxes. While channels
// are loading it skips the inversion, the zero position, the unpacking check and the range, and
// leaves rebuilding the knob to the caller.
void TChannelTabs::SetupChannel(int ch) {
    TOscState& st = w_.State();
    // The synchronisation channel has no sensor: it keeps the range of none.
    const TSensorData s = ch == kChSync ? DefaultSensor() : w_.Controls().Ch[U(ch)].Sensor;
    // The qualifier is needed, since the member function of the same name hides the free one.
    const TChannelSetup setup = vx::SetupChannelFromSensor(s);
    st.ChScale[U(ch)] = setup.Scale;
    const bool loading = Loading();
    TAxisControlToolEx* tool = w_.ChannelAxis(ch);
    TFastLineSeries* series = w_.ChannelSeries(ch);
    // Samples need unpacking again only if an analogue channel already shows some and the new
    // sensor would convert them differently from the snapshot.
    if (!loading && ch < kAnalogChannels && st.CurSignalMode != TSignalMode::None && series &&
        series->Count() > 0) {
        const TSensorSnapshot& was = st.SensorSnapshot[U(ch)];
        const bool linear = s.Conversion != 0;
        // The input and output ends enter the comparison only when Conversion is non-zero; for
        // zero, a change of ends alone requests nothing.
        const bool differs = was.Conversion != s.Conversion || was.XShift != s.XShift ||
                             (linear && (was.MinIn != s.MinIn || was.MaxIn != s.MaxIn ||
                                         was.MinOut != s.MinOut || was.MaxOut != s.MaxOut));
        if (differs) {
            st.NeedReunpack = true;
            w_.Chart().Invalidate();
        }
    }
    if (!loading) {
        QToolButton* inv = btInverse[U(ch)];
        // A real click instead of SetDown, because the click runs InverseChannel, which turns the
        // axis and repaints the tabs.
        if (inv && inv->isChecked() != (setup.Scale.Descending != 0)) inv->click();
        if (setup.ZeroPosition) tool->SetSDS(*setup.ZeroPosition, 0, tool->Scale());
    }
    TKnob* kn = knRange[U(ch)];
    const TRangeKnobSetup& ks = setup.Knob;
    const bool wasSyncing = syncing_;
    syncing_ = true;  // the knob reports its value once, below
    kn->SetSeriesSign(ks.Sign);
    kn->SetSeriesStep(ks.Step);
    // The limits are set in the order that keeps the top at or above the bottom. Going from
    // 0.1..1000 to 0.01..0.05, the new top lies below the old bottom, so the bottom is lowered
    // first.
    if (ks.Up >= kn->SeriesValueDown()) {
        kn->SetSeriesValueUp(ks.Up);
        kn->SetSeriesValueDown(ks.Down);
    } else {
        kn->SetSeriesValueDown(ks.Down);
        kn->SetSeriesValueUp(ks.Up);
    }
    kn->SetSeriesDimension(ks.Unit);
    kn->SetHintMain(ks.HintMain);
    kn->SetBaseExp(ks.BaseExp);
    if (!loading) kn->RebuildLayers();
    syncing_ = wasSyncing;
    // The knob's own callback was muted above, so the range is applied here once, with the limits,
    // sign and step complete.
    if (!loading) ChangeRangeCh(ch, kn->SeriesValue());
    if (TAxisMarkerBox* b = tool->MarkerBox()) {
        b->SetDimension(ks.Unit);
        b->SetBaseExp(ks.BaseExp);
    }
    if (TAxisSignalBox* b = tool->SignalBox()) {
        b->SetDimension(ks.Unit);
        b->SetBaseExp(ks.BaseExp);
    }
}

// Stores the chosen range with the knob's sign and last entry, then sets the axis ends. It reads
// ChScale, so SetupChannel must have filled that for the channel first.
void TChannelTabs::ChangeRangeCh(int ch, double x) {
    TOscState& st = w_.State();
    TOscChannelControls& c = w_.Controls().Ch[U(ch)];
    TKnob* kn = knRange[U(ch)];
    const std::vector<double> entries = KnobEntries(ch);
    c.Range = x;
    // NaN marks a knob without a series.
    c.RangeSeriesLast = entries.empty() ? std::nan("") : entries.back();
    c.RangeSign = kn->SeriesSign();
    TAxisControlToolEx* tool = w_.ChannelAxis(ch);
    // The range is stored before this return, but the fixed axis does not follow it and
    // ChangeControlPrm is not called.
    if (ch == kChSync &&
        SyncChannelFixedAxis(st.FileOrigin, st.CurSignalMode == TSignalMode::Recorder,
                             st.OldRecorderHeader.HasMarkerPairs())) {
        tool->SetMinMax(kSyncFixedAxis.Min, kSyncFixedAxis.Max);
        return;
    }
    const TAxisSpan span = vx::ChangeRangeCh(st.ChScale[U(ch)], kn->SeriesSign(), entries, x);
    tool->SetMinMax(span.Min, span.Max);
    // Parameters are passed on only while RegRunning is set, and not in the middle of a widget
    // update.
    if (st.RegRunning && !syncing_) w_.ChangeControlPrm();
}

// Carries one caption to the controls, the axis, the trigger menu and the tab hint. It does not
// write to the edit, so being called from the edit's own signal causes no loop.
void TChannelTabs::ChangeCaptionChannel(int i, const std::string& text) {
    w_.Controls().Ch[U(i)].Caption = text;
    w_.ChannelAxis(i)->SetCaption(text);
    const QString t = QString::fromStdString(text);
    // The reference channel comes after kChSync and has no trigger item.
    if (i <= kChSync) {
        QAction* a = miTrigger[U(i)];
        a->setText(t);
        a->setToolTip(QString::fromStdString(TriggerItemHint(text)));
        // The trigger button shows the name of its source, so renaming the current source renames
        // the button too.
        if (i == w_.State().TriggerCh) w_.TriggerButton().setText(t);
    }
    pcCh->setTabToolTip(i, QString::fromStdString(ChannelTabHint(i, text)));
    if (!syncing_) Broadcast(ncode::ChannelCaption);
}

// Expects the button to hold the new state already. A locked button returns at once, so nothing is
// broadcast for a refused click.
void TChannelTabs::OnOffChannel(int ch) {
    TChannelButton* b = btOnOff[U(ch)];
    if (!b->AllowAllUp) return;
    w_.Controls().Ch[U(ch)].On = b->isChecked();
    // Only analogue channels take part in the rule that one stays on. The locks are renewed before
    // the parameters are rebuilt.
    if (ch < kAnalogChannels) {
        UpdateChannelOnOff(false);
        w_.ChangeControlPrm();
    }
    w_.ChannelAxis(ch)->SetVisible(b->isChecked());
    RepaintTabs();
    if (hooks_.DrawCurrentChannelIndicator) hooks_.DrawCurrentChannelIndicator();
    Broadcast(ncode::ChannelOnOff);
}

// The button is the source of the state and the axis follows it, so the button must be set before
// this call.
void TChannelTabs::InverseChannel(int ch) {
    TAxisControlToolEx* tool = w_.ChannelAxis(ch);
    if (TChartAxis* axis = tool->Axis()) axis->SetInverted(btInverse[U(ch)]->isChecked());
    w_.Chart().Invalidate();
    RepaintTabs();
    Broadcast(ncode::ChannelInversion);
}

// Renews the locks from the buttons' current states. With only channel 2 on, its button is locked;
// once channel 5 is on as well, both are free. It has to follow each change made through SetDown.
void TChannelTabs::UpdateChannelOnOff(bool broadcast) {
    std::array<bool, kAnalogChannels> down{};
    for (int i = 0; i < kAnalogChannels; ++i) down[U(i)] = btOnOff[U(i)]->isChecked();
    const auto allow = ChannelAllowAllUp(down);
    for (int i = 0; i < kAnalogChannels; ++i) btOnOff[U(i)]->AllowAllUp = allow[U(i)];
    if (broadcast) Broadcast(ncode::ChannelOnOff);
}

void TChannelTabs::UpdateChannelHints() {
    const bool data = w_.Bar().Model().DataMode;
    for (int i = 0; i < kAnalogChannels; ++i)
        btOnOff[U(i)]->setToolTip(QString::fromStdString(OnOffHint(i, data)));
}

// Makes the buttons let mouse events through instead of disabling them, so they keep their normal
// look.
void TChannelTabs::SetChannelButtonsMouse(bool react) {
    for (int i = 0; i < kAnalogChannels; ++i)
        btOnOff[U(i)]->setAttribute(Qt::WA_TransparentForMouseEvents, !react);
}

// Does one of two jobs: with amplifier set it steps the gain and the button's text, otherwise it
// copies the button's state to the differential flag. Channel 5 means the first button, and
// another value means the second.
void TChannelTabs::DifChClick(int ch, bool amplifier) {
    TOscState& st = w_.State();
    QToolButton* b = ch == 5 ? btDifCh5 : btDifCh7;
    if (amplifier) {
        std::uint8_t& pga = ch == 5 ? st.PgaCh6 : st.PgaCh8;
        pga = NextPga(pga);
        b->setText(DifText(pga));
    } else {
        (ch == 5 ? w_.Controls().DifCh5 : w_.Controls().DifCh7) = b->isChecked();
    }
    w_.ChangeControlPrm();
    RepaintTabs();
}

void TChannelTabs::ChangeTriggerCh(int tag) {
    // The wheel filter demands that this button has the focus, so after a choice from the menu the
    // wheel can step on from there.
    w_.TriggerButton().setFocus();
    TOscState& st = w_.State();
    const TTriggerChoice r = ChooseTriggerSource(st.TriggerCh, tag);
    if (!r.Changed) return;
    // Choosing a source while the trigger is off also switches the trigger on. The flag is set
    // before ChangeControlPrm so that the rebuild sees both changes.
    if (r.ButtonDown) {
        w_.Controls().Trigger = true;
        SetDown(&w_.TriggerButton(), true);
    }
    st.TriggerCh = r.TriggerCh;
    w_.ChangeControlPrm();
}

// Hidden menu items are skipped. The source number becomes a tag by adding one, so off, which is
// -1, becomes 0. The event counts as handled even when there is no further source.
bool TChannelTabs::TriggerWheel(int delta) {
    std::array<bool, kAllChannels> visible{};
    for (int i = 0; i < kAllChannels; ++i) visible[U(i)] = miTrigger[U(i)]->isVisible();
    const std::optional<int> next = WheelTriggerSource(w_.State().TriggerCh, delta, visible);
    if (next) ChangeTriggerCh(*next + 1);
    return true;
}

void TChannelTabs::pcChChange() {
    const int ch = ActiveChannel();
    if (ch < 0) return;
    // When the axis itself started the change, InBringToTop is set, and the test stops the two
    // from calling each other in a circle.
    if (TAxisControlToolEx* t = w_.ChannelAxis(ch); t && !t->InBringToTop) t->BringToTop();
    RepaintTabs();
    const bool toCaption = hooks_.Options && hooks_.Options().SetFocusCtrl;
    QWidget* target = toCaption ? static_cast<QWidget*>(edCaption[U(ch)]) : &w_.Bar();
    // Focus is moved only to a visible widget: the caption edit if the option asks for it, else
    // the scroll bar.
    if (target->isVisible()) target->setFocus();
}

// A free button that is on goes off, a button that is off goes on, and a locked one stays on.
// SetDown emits no click, so the handler is called directly.
void TChannelTabs::pcChDblClick(int tab) {
    if (tab < 0 || tab >= kOscChannels) return;
    TChannelButton* b = btOnOff[U(tab)];
    if (!b) return;
    // The button's new state, then its click handler (which leaves a locked one as it is).
    SetDown(b, DblClickDown(b->isChecked(), b->AllowAllUp));
    OnOffChannel(tab);
}

void TChannelTabs::pcChMouseUp(int tab, QPoint global) {
    if (TAxisControlToolEx* t = w_.ChannelAxis(tab))
        t->ShowBasicPopupMenu({global.x(), global.y()});
}

// Selects the tab of the axis that came to the top; an axis that belongs to no channel is ignored.
// In a hidden window the tab stays as it was, but the hooks and the broadcast still run.
void TChannelTabs::BringAxisToTop(TAxisControlToolEx* tool) {
    int ch = -1;
    for (int i = 0; i < kOscChannels; ++i)
        if (w_.ChannelAxis(i) == tool) ch = i;
    if (ch < 0) return;
    if (w_.Visible() && pcCh->currentIndex() != ch) {
        // Not a user's tab change: the focus stays where it is.
        const bool blocked = pcCh->blockSignals(true);
        pcCh->setCurrentIndex(ch);
        pcCh->blockSignals(blocked);
        RepaintTabs();
    }
    if (hooks_.UpdateChannelToolbar) hooks_.UpdateChannelToolbar();
    if (hooks_.DrawCurrentChannelIndicator) hooks_.DrawCurrentChannelIndicator();
    Broadcast(ncode::AxisToTop);
}

void TChannelTabs::ChangeAxisProp(TAxisControlToolEx* tool, TActxProperty prop) {
    if (prop == apColor) {
        RepaintTabs();
        if (hooks_.DrawCurrentChannelIndicator) hooks_.DrawCurrentChannelIndicator();
        // The trigger marker takes the colour of its source channel, so it is updated only if this
        // axis is that source.
        const std::uint8_t tc = w_.State().TriggerCh;
        if (hooks_.TriggerMarkerColor && tc != kTriggerOff && w_.ChannelAxis(tc) == tool)
            hooks_.TriggerMarkerColor(tool->Color());
        Broadcast(ncode::ChannelColor);
    }
    const bool toolbar = prop == apGrid || prop == apLabel || prop == apCaptionBox ||
                         prop == apSignalBox || prop == apMarkerBox || prop == apLayout;
    // The toolbar shows the active channel, so changes on other axes do not refresh it.
    if (toolbar && tool == w_.ChannelAxis(ActiveChannel()) && hooks_.UpdateChannelToolbar)
        hooks_.UpdateChannelToolbar();
}

// Lets only the active channel's axis act on a shortcut. A value already set to true by an earlier
// handler is left alone.
void TChannelTabs::PressAxisShortCut(TAxisControlToolEx* tool, bool& disabled) {
    if (tool != w_.ChannelAxis(ActiveChannel())) disabled = true;
}

// Converts the pixel position to axis values. Without a visible axis the 0.0 passed for y is not
// printed, since CursorReadout then leaves out the Y part.
std::string TChannelTabs::CursorPosText(int x, int y) const {
    const TScrollBarModel& bar = w_.Bar().Model();
    const double xv = w_.Chart().BottomAxis()->CalcPosPoint(x);
    const int ch = ActiveChannel();
    TAxisControlToolEx* t = w_.ChannelAxis(ch);
    const bool shown = t && t->Visible() && t->Axis();
    std::string number = ChannelTabCaption(ch, w_.Controls().ThCh9);
    if (shown && t->CaptionBox()) number = t->CaptionBox()->Number();
    return CursorReadout(bar.FormatAxisValue(false, false, xv), shown, number,
                         shown ? t->Axis()->CalcPosPoint(y) : 0.0);
}

// Fills the widgets from the stored controls without the callbacks writing back halfway. Sensors,
// captions and buttons come first, then the knobs and axes, and at the end the locks and colours
// that depend on them.
void TChannelTabs::ControlsToWidgets() {
    const bool was = syncing_;
    syncing_ = true;
    const TOscControls& c = w_.Controls();
    for (int ch = 0; ch < kOscChannels; ++ch) {
        const TOscChannelControls& cc = c.Ch[U(ch)];
        if (ch != kChSync) {
            const int k = ch == kChEtalon ? kAnalogChannels : ch;
            siSensor[U(k)]->AssignSensor(cc.Sensor);
        }
        // An equal text is not set again, because QLineEdit would move the cursor and clear its
        // undo history.
        if (edCaption[U(ch)]->text().toStdString() != cc.Caption)
            edCaption[U(ch)]->setText(QString::fromStdString(cc.Caption));
        if (TChannelButton* b = btOnOff[U(ch)]) {
            SetDown(b, cc.On);
            w_.ChannelAxis(ch)->SetVisible(cc.On);
        }
        if (QToolButton* inv = btInverse[U(ch)]) {
            // The inversion is read from the axis, not derived from the sensor, so a restored view
            // keeps its own setting.
            const TChartAxis* axis = w_.ChannelAxis(ch)->Axis();
            SetDown(inv, axis && axis->Inverted());
        }
    }
    // Knobs and axes follow the sensors and ranges, without the sensor's side effects
    // (inversion, zero position) that a restored view already holds.
    for (int ch = 0; ch < kOscChannels; ++ch) {
        const double range = c.Ch[U(ch)].Range;
        const bool loading = w_.State().LoadingChannels;
        // Raised only around SetupChannel and then put back, so a load already in progress keeps
        // its flag.
        w_.State().LoadingChannels = true;
        SetupChannel(ch);
        w_.State().LoadingChannels = loading;
        // Loading mode skipped this rebuild. The series is renewed for the new limits before the
        // stored range is set on it.
        knRange[U(ch)]->RebuildLayers();
        knRange[U(ch)]->SetSeriesValue(range);
        knRange[U(ch)]->RebuildLayers();
        // The knob's callback is muted here, so the range is applied by hand, using the value the
        // knob actually holds.
        ChangeRangeCh(ch, knRange[U(ch)]->SeriesValue());
        ChangeCaptionChannel(ch, c.Ch[U(ch)].Caption);
    }
    SetDown(btDifCh5, c.DifCh5);
    SetDown(btDifCh7, c.DifCh7);
    SetDown(btThCh9, c.ThCh9);
    SetDown(btThPdP, c.ThPdP);
    SetDown(btThPdN, c.ThPdN);
    SetDown(btThAutoLfc, c.ThAutoLfc);
    btDifCh5->setText(DifText(w_.State().PgaCh6));
    btDifCh7->setText(DifText(w_.State().PgaCh8));
    syncing_ = was;
    // SetDown ran no click handlers, so the locks still reflect the former states until this call.
    UpdateChannelOnOff(false);
    RepaintTabs();
}

void TChannelTabs::ApplyControlPrm(const TControlPrmResult& r) {
    for (int i = 0; i < kAnalogChannels; ++i)
        miTrigger[U(i)]->setVisible(r.TriggerMenuVisible[U(i)]);
    // A source beyond kTriggerSync falls back to the off item, which also keeps the index within
    // miTrigger.
    QAction* checked = r.TriggerMenuChecked == kTriggerOff || r.TriggerMenuChecked > kTriggerSync
                           ? miTriggerOff
                           : miTrigger[r.TriggerMenuChecked];
    // This emits toggled but not triggered, so ChangeTriggerCh is not called back.
    checked->setChecked(true);
    w_.TriggerButton().setPopupMode(r.TriggerDropDown == TTriggerDropDown::None
                                        ? QToolButton::InstantPopup
                                        : QToolButton::MenuButtonPopup);
    pcCh->setTabText(kChSync, QString::fromStdString(r.SyncTabCaption));
    if (TAxisCaptionBox* box = w_.ChannelAxis(kChSync)->CaptionBox())
        box->SetNumber(r.SyncBoxNumber);
}

// Handles the gestures that ordinary button signals do not offer. Returning true consumes the
// event, so the widget does not also react with its normal click.
bool TChannelTabs::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &w_.TriggerButton() && type == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(event);
        const int delta = we->angleDelta().y();
        // The wheel works only with both the focus and the pointer on the button; otherwise the
        // event passes on.
        if (w_.TriggerButton().hasFocus() && w_.TriggerButton().underMouse() && delta != 0)
            return TriggerWheel(delta);
        return false;
    }
    // Other event types leave here, which makes the cast to QMouseEvent below valid.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    const bool ctrl = (me->modifiers() & Qt::ControlModifier) != 0;
    if (watched == btDifCh5 || watched == btDifCh7) {
        // Ctrl with the left button, or the right button alone, steps the amplifier.
        const bool amp = (me->button() == Qt::LeftButton && ctrl) ||
                         (me->button() == Qt::RightButton && me->buttons() == Qt::NoButton);
        // Press and double click are swallowed too, so the button does not toggle; the step itself
        // happens once, on release. A right release counts only if no other button is still held.
        if (me->button() == Qt::RightButton || (me->button() == Qt::LeftButton && ctrl)) {
            if (type == QEvent::MouseButtonRelease && amp)
                DifChClick(watched == btDifCh5 ? 5 : 7, true);
            return true;
        }
        return false;
    }
    if (watched == btThAutoLfc && me->button() == Qt::LeftButton && ctrl) {
        // While RegRunning is set, Ctrl with a click falls through and acts as an ordinary click.
        if (w_.State().RegRunning) return false;
        // Tuning starts on the press; the matching release is consumed so that the button does not
        // change state.
        if (type == QEvent::MouseButtonPress) w_.AutoTuneLfc();
        return true;
    }
    for (int k = 0; k <= kAnalogChannels; ++k)
        if (watched == siSensor[U(k)] && type == QEvent::MouseButtonRelease &&
            me->button() == Qt::RightButton) {
            // A right click on a sensor item returns its channel to the default sensor.
            ResetSensorChData(k);
            return true;
        }
    return false;
}

}  // namespace vx
