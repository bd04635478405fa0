/*
 * Builds the oscilloscope's window and joins its tool bar, chart, scroll bar, control panel, ruler
 * and file commands to the registration control and the unit's signal state. A click changes
 * Controls, and ChangeControlPrm turns that into button looks, locks and scroll bar settings. Data
 * takes another path: new signals, frame changes, scrolling and repaints lead to UnpackToSeries,
 * which fills the chart's series or hands a stopped record to the recorder view. Both paths share
 * unit_.State, whose unpacked range, NeedReunpack flag and sensor snapshot decide whether the next
 * paint must unpack again.
 */
#include "oscilloscope/OscWindow.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/Broadcast.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/GridBoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/framework/knob/KnobPresets.h"
#include "charts/tools/BarPopupMenu.h"
#include "oscilloscope/OscRecorderView.h"
#include "oscilloscope/OscWindowFace.h"
#include "oscilloscope/OscWindowReach.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFilesWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscAxisAlign.h"
#include "oscilloscope/panel/OscEtalon.h"
#include "oscilloscope/panel/OscMarkerBox.h"
#include "oscilloscope/panel/OscMarkers.h"
#include "oscilloscope/panel/OscPanelWindow.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "oscilloscope/ruler/OscRulerHost.h"
#include "oscilloscope/signal/FrameBrowse.h"
#include "oscilloscope/signal/OscUnpack.h"
#include "oscilloscope/signal/RecorderMemory.h"
#include "toolkit/Color.h"
#include "toolkit/FlowLayout.h"

namespace vx {

namespace {

// Series colours of channels 1..8 and the synchronisation channel.
constexpr std::array<TColor, kAllChannels> kSeriesColors = {
    0x0000FF, 0x008000, 0xFF0000, 0x008080, 0x800080, 0x808000, 0x004080, 0x804000, 0x000000};

// TColor keeps red in its lowest byte, the reverse of the usual RRGGBB notation: 0x0000FF becomes
// red (255, 0, 0) and 0xFF0000 becomes blue (0, 0, 255).
QColor ToQColor(TColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text, bool checkable) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(checkable);
    b->setAutoRaise(false);
    return b;
}

}  // namespace

// The hook runs before the base class paints, so series refilled in it are already drawn by this
// same paint.
void TOscChart::paintEvent(QPaintEvent* event) {
    if (OnBeforeDrawChart) OnBeforeDrawChart();
    TChart::paintEvent(event);
}

// An existing window is kept and make is not called. The QPointer turns null by itself when the
// window is destroyed, so a later call builds a new one. The result is false when make is empty or
// returns nullptr.
bool CreateOscWindow(QPointer<TfmOsc>& fmOsc, const std::function<TfmOsc*()>& make) {
    if (fmOsc) return true;
    fmOsc = make ? make() : nullptr;
    return fmOsc != nullptr;
}

TfmOsc::TfmOsc(TOscUnit& unit, MainThread& main, ThreadJoiner& joiner, TOscWindowEnv env,
               QWidget* parent)
    : QWidget(parent), unit_(unit), env_(std::move(env)) {
    setObjectName("fmOsc");
    // Made before BuildWidgets, which hands *panelWindow_ to the axis alignment and the reference
    // picture.
    panelWindow_ = MakePanelWindow();
    BuildWidgets();
    // Needs the scroll bar's model, so it can only follow BuildWidgets; WireControl then needs
    // both control_ and the widgets.
    control_ = std::make_unique<TOscRegControl>(unit_.State, unit_.Options, cscbMain->Model(), main,
                                                joiner);
    recorderMemory_ = std::make_unique<TRecorderMemory>(joiner);
    recView_ = std::make_unique<TOscRecorderView>(unit_.State);
    control_->CoalesceRecorder = true;
    WireControl();
    WireOptionOpeners();
    // The channel tabs at the right of the chart.
    {
        TChannelTabsHooks hooks;
        hooks.Broadcast = [this](std::uint8_t code) {
            if (env_.Broadcast) env_.Broadcast(code);
        };
        hooks.SettingsLoaded = [this] { return unit_.SettingsLoaded(); };
        hooks.Options = [this]() -> const TOscOptions& { return unit_.Options; };
        tabs_ = new TChannelTabs(*panelWindow_, std::move(hooks));
        tabs_->pcCh->setFixedWidth(250);
        panelColumn_->addWidget(tabs_->pcCh);
    }
    // Markers, readouts, debug points and the zero correction.
    BuildMarkers();
    panelColumn_->addStretch(1);
    // The axis tools' factory layout and presets (Ctrl+Alt+4..6).
    axisAlign_->WireAxisTools();
    // The synchronisation autotune before fresh starts.
    WireLfcAutotune();
    // The file commands.
    filesWindow_ = MakeFilesWindow();
    fileMenu_ = std::make_unique<TOscFileMenu>(*filesWindow_, env_.Broadcast, fileButtons_);
    control_->View.SaveAutoStopDown = [this] { return fileMenu_->btSaveAutoStop->isChecked(); };
    control_->View.SaveAutoStop = [this] { fileMenu_->SaveAutoStopTick(); };
    Controls.Frec = knFrec->SeriesValue();
    Controls.Ch[0].On = true;  // a signal to see at the first Run
    // SetButtonDown raises no signal, so the channel's new state is passed on by the explicit call
    // that follows.
    SetButtonDown(tabs_->btOnOff[0], true);
    tabs_->UpdateChannelOnOff(false);
    SetButtonDown(btOsc, unit_.State.ModeMet == TSignalMode::Osc);
    SetButtonDown(btFrame, unit_.State.ModeMet == TSignalMode::Frames);
    SetButtonDown(btRec, unit_.State.ModeMet == TSignalMode::Recorder);
    // 20 ms in view until the workspace says otherwise: a frame or two per screen refresh.
    cscbMain->Model().InitViewLen(0.02);
    // Runs after the mode buttons and the view length are set, and once fileMenu_ and markers_
    // exist, so this first pass also brings the file buttons and the readouts into line.
    ChangeControlPrm(true);
    lbRunTime->setText(QString::fromStdString(RunTimeText(0)));
    // Workspace settings: codes 6 to 9 reach the window from now on.
    settingsWindow_ = MakeSettingsWindow();
    settings_ = std::make_unique<TOscSettingsHost>(*settingsWindow_);
    // Hooked in only after the settings host exists and the controls have their starting values,
    // so a settings code cannot meet a half-built window.
    unit_.AttachWindow(UnitHooks());
    history_->SetHooks(settings_->HistoryHooks());
    settings_->History = history_->History();
    // Data files: the reader and Open.
    fileReader_ = std::make_unique<TOscFileReader>(*filesWindow_);
    fileOpen_ = new TOscFileOpen(*fileReader_, this);
    ConnectParts();
    // Panel texts (code 12 and the show), code 13 and the collapsible control panel.
    WireTextsAndPanel();
    // The analyses reach the window through its face from now on.
    unit_.AttachFace(MakeOscWindowFace(*this));
}

TfmOsc::~TfmOsc() {
    // From here Face() gives nullptr, so the analyses find no window while its parts are taken
    // down.
    unit_.AttachFace(nullptr);
    // A save still running finds no window.
    fileMenu_.reset();
    // The registration ends with the window: no event reaches a window that has gone.
    control_->SetRegistration(nullptr);
    // The channel tabs go first: nothing of theirs reacts while the widgets are taken down.
    delete tabs_;
    // The callbacks that test tabs_ skip it from now on instead of reaching the deleted object.
    tabs_ = nullptr;
}

// Creates the widgets and nests the layouts: two button rows in the tool strip, below it the
// reference picture's row, the chart and the scroll bar, and the control panel at the right. The
// series, the axis tools and btRulerVt must exist when this ends, because the rest of the
// constructor uses them.
void TfmOsc::BuildWidgets() {
    // The tool bar: two rows of buttons. The upper row carries the file, alignment,
    // workspace, car and channel buttons, the lower one the registration's, the rate knob
    // and the ruler's button.
    // Each row wraps its groups onto more lines rather than squeezing them, so a narrow
    // window still shows every button whole.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(2, 2, 2, 2);
    top->setSpacing(2);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    auto* upperRow = new QWidget(this);
    upperRow->setObjectName("upperRow");
    upper_ = new TFlowLayout(upperRow, 8, 2);
    auto* lowerRow = new QWidget(this);
    lowerRow->setObjectName("lowerRow");
    auto* lower = new TFlowLayout(lowerRow, 2, 2);
    rows->addWidget(upperRow);
    rows->addWidget(lowerRow);
    top->addLayout(rows, 1);
    // A group of buttons that stays on one line.
    const auto group = [this](TFlowLayout& row, const char* name) {
        // The box layout belongs to g, and g is a child of the window, so the pointer returned
        // stays good as long as the group widget does. Callers keep it to add buttons later, as
        // with fileButtons_ and workspaceButtons_.
        auto* g = new QWidget(this);
        g->setObjectName(name);
        auto* box = new QHBoxLayout(g);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        row.addWidget(g);
        return box;
    };
    // The file buttons come first.
    fileButtons_ = group(*upper_, "gpFile");
    btOsc = MakeButton(this, "btOsc", "Осц.", true);
    btFrame = MakeButton(this, "btFrame", "Кадры", true);
    btRec = MakeButton(this, "btRec", "Запись", true);
    btRun = MakeButton(this, "btRun", QString::fromUtf8(kRunCaption), true);
    btRunSingle = MakeButton(this, "btRunSingle", QString::fromUtf8(kRunSingleCaption), true);
    btTrigger = MakeButton(this, "btTrigger", "Синхр.", true);
    lbRunTime = new QLabel(this);
    lbRunTime->setObjectName("lbRunTime");
    // The developer box at the toolbar's left.
    WireDbgTool(new QLineEdit(this));
    lower->addWidget(edDbgTool);
    QHBoxLayout* modes = group(*lower, "gpMode");
    for (QToolButton* b : {btOsc, btFrame, btRec}) modes->addWidget(b);
    lower->addSpacing(8);
    QHBoxLayout* run = group(*lower, "gpRun");
    for (QToolButton* b : {btRun, btRunSingle}) run->addWidget(b);
    run->addWidget(lbRunTime);
    lower->addSpacing(8);
    lower->addWidget(btTrigger);
    // The axis alignment buttons of the tool bar.
    axisAlign_ = std::make_unique<TOscAxisAlign>(*panelWindow_);
    axisAlign_->AxisPosFolder = [this] { return unit_.Config().Subfolder("Options\\AxisPos\\"); };
    axisAlign_->AddButtons(*group(*upper_, "gpAxisAlign"));
    // Workspace history and the car button with their lists.
    workspaceButtons_ = group(*upper_, "gpWorkspace");
    history_ = std::make_unique<TOscHistoryButton>(this);
    workspaceButtons_->addWidget(history_->Button());
    workspaceButtons_->addWidget(history_->Arrow());
    car_ = std::make_unique<TOscCarButton>(this);
    workspaceButtons_->addWidget(car_->Button());
    workspaceButtons_->addWidget(car_->Arrow());

    knFrec = new TKnob(this);
    knFrec->setObjectName("knFrec");
    knFrec->setFixedSize(112, 64);
    knFrec->BeginLoading();
    knFrec->SetBgKnobCenterX(52);
    knFrec->SetBgBCDiameter(42);
    knFrec->SetBgTCDiameter(26);
    knFrec->SetCursorPosition(15);
    knFrec->SetSeriesAutomatic(false);
    knFrec->SetSeriesForceCalc(true);
    const TValueTextFormat format = FrecKnobTextFormat();
    knFrec->SetSeriesSign(format.Sign);
    knFrec->SetSeriesDimension(format.Dimension);
    knFrec->SetHintMain(format.HintMain);
    knFrec->SetHintInvert(format.HintInvert);
    knFrec->SetSeriesValue(100000);
    knFrec->SetSeriesValues(FrecKnobSeries());
    knFrec->Loaded();
    lower->addWidget(knFrec);

    chMain = new TOscChart(this);
    chMain->setObjectName("chMain");
    for (int i = 0; i < kAnalogChannels; ++i) {
        auto* s = chMain->AddSeries<TFastLineSeries>();
        s->SetColor(kSeriesColors[static_cast<std::size_t>(i)]);
        srCh[static_cast<std::size_t>(i)] = s;
    }
    srTh0 = chMain->AddSeries<TFastLineSeries>();
    srTh0->SetColor(kSeriesColors[kSyncChannel]);
    srEtalon = chMain->AddSeries<TFastLineSeries>();
    // Each channel gets a vertical axis of its own below, so the chart's common left axis would
    // only show a scale that no channel uses.
    chMain->LeftAxis()->SetVisible(false);
    // ChannelSeries must know each index of this loop, since its result is used without a null
    // test. A new channel index therefore needs its series created above and a branch in
    // ChannelSeries.
    for (int i = 0; i < kOscChannels; ++i) {
        TChartAxis* axis = chMain->AddCustomAxis();
        auto* t = new TAxisControlToolEx(chMain);
        t->SetAxisVName(GetAxisName(*chMain, axis));
        t->SetParentChart(chMain);
        TFastLineSeries* s = ChannelSeries(i);
        s->SetVertAxis(axis);
        t->SetSeries(s);
        // The colour table ends with the synchronisation channel; an index past it, such as the
        // reference picture's, gets black instead of reading beyond the array.
        t->SetColor(i < kAllChannels ? kSeriesColors[static_cast<std::size_t>(i)] : clBlack);
        // The sensor set-up gives the range; until then the unit's default input range.
        t->SetMinMax(-10, 10);
        // Only the first channel's axis starts visible, in step with Controls.Ch[0].On, which the
        // constructor sets.
        t->SetVisible(i == 0);
        actxCh[static_cast<std::size_t>(i)] = t;
    }
    cscbMain = new TChartScrollControlBar(this);
    cscbMain->setObjectName("cscbMain");
    cscbMain->setFixedHeight(kBarDefaultHeight);
    cscbMain->Binding().SetChart(chMain);
    cscbMain->Model().SetAxisDimension("с");

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The tool bar takes the chart's width and as many lines as its rows need there.
    toolStrip_ = new QWidget(this);
    toolStrip_->setObjectName("tbMain");
    top->setSizeConstraint(QLayout::SetNoConstraint);
    toolStrip_->setLayout(top);
    // With the Ignored policy the column disregards the strip's preferred width, so a long row of
    // buttons wraps instead of forcing the window wider.
    toolStrip_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(toolStrip_);
    // The reference picture's controls, in a row of their own until tab "E" takes them in.
    {
        TOscEtalonHooks hooks;
        hooks.Ini = [this] { return unit_.Config().MainIni(); };
        hooks.DefaultFolder = [this] { return unit_.Config().Subfolder("Etalon\\"); };
        if (env_.ErrorBox) hooks.ErrorBox = env_.ErrorBox;
        etalon_ = std::make_unique<TOscEtalon>(*panelWindow_, std::move(hooks));
        column->addWidget(etalon_->Panel());
    }
    // The stretch factor gives the chart all the spare height; the tool strip, the reference row
    // and the scroll bar take only what they need.
    column->addWidget(chMain, 1);
    column->addWidget(cscbMain);
    body_ = new QHBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->addLayout(column, 1);
    // The control panel: no wider than its widgets need, the chart takes the rest.
    panel_ = new QWidget(this);
    panel_->setObjectName("pnControl");
    panel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    panelColumn_ = new QVBoxLayout(panel_);
    panelColumn_->setContentsMargins(0, 0, 0, 0);
    panelColumn_->setSpacing(2);
    body_->addWidget(panel_);
    // Crank-angle ruler and its toolbar button.
    rulerHost_ = MakeRulerHost();
    ruler_ = new TOscRuler(*rulerHost_);
    lower->addWidget(ruler_->btRulerVt);
}

// Translates a channel index into its series: the analog channels first, then the synchronisation
// channel, and the last index for the reference picture. Any other index gives nullptr.
TFastLineSeries* TfmOsc::ChannelSeries(int index) const {
    if (index >= 0 && index < kAnalogChannels) return srCh[static_cast<std::size_t>(index)];
    if (index == kSyncChannel) return srTh0;
    if (index == kOscChannels - 1) return srEtalon;
    return nullptr;
}

// Puts the panel at position 0, ahead of the history button. Its own margins are removed so that
// it lines up with the buttons in the group; nullptr changes nothing.
void TfmOsc::SetSidePanel(QWidget* panel) {
    if (panel == nullptr) return;
    if (QLayout* l = panel->layout()) l->setContentsMargins(0, 0, 0, 0);
    panel->setParent(this);
    workspaceButtons_->insertWidget(0, panel);
}

// Sets the look of a button without its toggled handler running; otherwise a refresh of btRun from
// ChangeControlPrm would act like a click and start or stop the registration. The earlier blocking
// state is put back, so a caller that had already blocked the button keeps it blocked.
void TfmOsc::SetButtonDown(QToolButton* b, bool down) {
    const bool blocked = b->blockSignals(true);
    b->setChecked(down);
    b->blockSignals(blocked);
}

// Palette and font are copied, changed in one property and set again, so the button's other
// colours and its font size stay as they were.
void TfmOsc::ApplyLook(QToolButton* b, const TButtonLook& look) {
    b->setText(QString::fromStdString(look.Caption));
    b->setToolTip(QString::fromStdString(look.Hint));
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, ToQColor(look.FontColor));
    b->setPalette(p);
    QFont f = b->font();
    f.setBold(look.Bold);
    b->setFont(f);
}

// The buttons let mouse clicks pass but are not greyed, which is the difference from
// setEnabled(false). ChangeControlPrm sets the enabled state separately, so the two must not be
// taken for one another.
void TfmOsc::SetRunButtonsReact(bool react) {
    for (QToolButton* b : {btRun, btRunSingle})
        b->setAttribute(Qt::WA_TransparentForMouseEvents, !react);
}

// Fills the callbacks through which control_ reads and changes the window, then connects the
// buttons, the knob, the chart and the scroll bar. The env_ hooks are tested when they are called,
// so an empty one is allowed. The lambdas hold this, so control_ must not call them after the
// window has gone.
void TfmOsc::WireControl() {
    TOscRegView& v = control_->View;
    v.RunDown = [this] { return Controls.Run; };
    v.SingleDown = [this] { return Controls.RunSingle; };
    // Releases both buttons in Controls and on screen together. As SetButtonDown is silent, no
    // second ClickRunStop follows from it.
    v.RunButtonsUp = [this] {
        Controls.Run = Controls.RunSingle = false;
        SetButtonDown(btRun, false);
        SetButtonDown(btRunSingle, false);
    };
    v.RunButtonsReact = [this](bool react) { SetRunButtonsReact(react); };
    v.AnalogButtonsReact = [this](bool react) {
        // The tabs are created after WireControl has run, and the destructor clears the pointer,
        // hence the test at each call.
        if (tabs_) tabs_->SetChannelButtonsMouse(react);
    };
    v.ErrorBox = [this](const std::string& caption, const std::string& text) {
        ShowErrorBox(caption, text);
    };
    v.ShowRunTime = [this](const std::string& t) { lbRunTime->setText(QString::fromStdString(t)); };
    v.Broadcast = [this](std::uint8_t code) {
        if (env_.Broadcast) env_.Broadcast(code);
    };
    v.ShownSignalChanged = [this] {
        if (unit_.ShownSignalChanged) unit_.ShownSignalChanged();
    };
    v.TriggerPressedColor = [this](TColor c) {
        QPalette p = btTrigger->palette();
        p.setColor(QPalette::Button, ToQColor(c));
        btTrigger->setPalette(p);
    };
    v.UnpackToSeries = [this](bool redraw) { UnpackToSeries(redraw); };
    v.RecorderRefresh = [this] { ScheduleRecorderRefresh(); };
    // Empties the drawn series and also gives back the arrays kept for recorder views, which have
    // no use once the signal is gone.
    v.ClearSeries = [this] {
        ClearSeries();
        recorderMemory_->Release();
    };
    v.UpdateControlPrm = [this] { ChangeControlPrm(); };
    v.SetCaptionUntitled = [this] {
        if (env_.SetCaptionUntitled) env_.SetCaptionUntitled();
    };
    v.SetFrames = [this](int current, int count) { cscbMain->SetFrames(current, count); };
    v.FrameCurrent = [this] { return cscbMain->FrameCurrent(); };
    v.FrameCount = [this] { return cscbMain->FrameCount(); };
    v.ChangeFrame = [this] { cscbMainChangeFrame(); };
    v.CalibrationWanted = [this] { return env_.CalibrationWanted && env_.CalibrationWanted(); };
    // The continuation has to run in either case: with no hook it is called at once, otherwise
    // whatever waits for the calibration would never go on.
    v.RereadCalibration = [this](std::function<void()> then) {
        if (env_.RereadCalibration)
            env_.RereadCalibration(std::move(then));
        else
            then();
    };
    v.StartRefusal = [this]() -> std::uint8_t {
        return env_.StartRefusal ? env_.StartRefusal() : 0;
    };

    // Controls.Run is set before ClickRunStop, because RunDown answers from Controls and must
    // already show the new state.
    connect(btRun, &QToolButton::toggled, this, [this](bool down) {
        Controls.Run = down;
        control_->ClickRunStop(TRunButton::Run, down);
    });
    connect(btRunSingle, &QToolButton::toggled, this, [this](bool down) {
        Controls.RunSingle = down;
        control_->ClickRunStop(TRunButton::Single, down);
    });
    // The click is only a wish: ChangeControlPrm sets the button and Controls.Trigger again from
    // the result, so the button may come back up.
    connect(btTrigger, &QToolButton::toggled, this, [this](bool down) {
        Controls.Trigger = down;
        ChangeControlPrm();
    });
    const std::array<std::pair<QToolButton*, TSignalMode>, 3> modes = {
        {{btOsc, TSignalMode::Osc},
         {btFrame, TSignalMode::Frames},
         {btRec, TSignalMode::Recorder}}};
    // Uses clicked, not toggled, so only a user's click changes the mode and SetButtonDown does
    // not. A click on the mode already chosen would release its button; ChangeMetMode presses it
    // again.
    for (const auto& [b, mode] : modes)
        connect(b, &QToolButton::clicked, this, [this, m = mode] { ChangeMetMode(m); });
    knFrec->OnValueChange = [this](TKnob&, double value) {
        Controls.Frec = value;
        ChangeControlPrm();
    };
    chMain->OnBeforeDrawChart = [this] { chMainBeforeDrawChart(); };
    // A summarised recorder view follows the plot as laid out for this drawing.
    chMain->OnBeforeDrawSeries = [this](TChart&, TCanvas&) {
        // When the summary cannot be shown for this plot, the series are emptied and the unpacked
        // range is set to nothing, so the next drawing starts afresh instead of trusting the old
        // range.
        if (recView_ && recView_->Active() &&
            !recView_->Show(srCh, *srTh0, *chMain->BottomAxis(), false)) {
            ClearSeries();
            unit_.State.UnpackedFirst = unit_.State.UnpackedEnd = 0;
        }
    };
    // Crank-angle ruler: locked re-runs and the registration's start and end.
    v.RulerLocked = [this] { return ruler_->IsRulerLocked(); };
    v.RulerStarting = [this] { ruler_->RegistrationStarting(); };
    v.RulerEnded = [this](bool liveDone) { ruler_->RegistrationEnded(liveDone); };
    cscbMain->OnChangeFrame = [this] { cscbMainChangeFrame(); };
    // The new limits in the arguments are not used: UnpackToSeries reads the view from the model
    // itself.
    cscbMain->Model().OnSetAxisMinMaxEvent = [this](double, double) {
        cscbMainSetAxisMinMaxEvent();
    };
}

// Without a hook the window shows its own box with open(), which returns at once, so neither the
// caller nor a running registration waits for the user. The box deletes itself when it is closed.
void TfmOsc::ShowErrorBox(const std::string& caption, const std::string& text) {
    if (env_.ErrorBox) {
        env_.ErrorBox(caption, text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromStdString(caption),
                                QString::fromStdString(text), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TfmOsc::ControlsToWidgets() {
    tabs_->ControlsToWidgets();
}

// Gathers many requests into one repaint. The timer is made at first use and is a child of the
// window, so it goes with the window.
void TfmOsc::ScheduleRecorderRefresh() {
    if (refresh_ == nullptr) {
        refresh_ = new QTimer(this);
        refresh_->setSingleShot(true);
        // The paint unpacks the visible stretch before drawing.
        connect(refresh_, &QTimer::timeout, this, [this] { chMain->Invalidate(); });
    }
    // A running timer is not restarted: requests that come within kRecorderRefreshMs share one
    // repaint, and a steady flow of new data cannot keep putting it off.
    if (!refresh_->isActive()) refresh_->start(kRecorderRefreshMs);
}

// Works out from Controls, the options, the calibration and the signal state how the window should
// look, then applies it. Nested calls are dropped by updating_, since changes made here to the
// knob, the buttons or the scroll model may raise events that lead back to this method.
void TfmOsc::ChangeControlPrm(bool senderNew) {
    if (updating_) return;
    updating_ = true;
    // Stands in when there is no calibration; it is static because the input refers to it rather
    // than owning it.
    static const TClbrData kNoCalibration{};
    const TClbrData* clbr = env_.Calibration ? env_.Calibration() : nullptr;
    const TControlPrmInput in{Controls, unit_.Options, clbr != nullptr ? *clbr : kNoCalibration,
                              senderNew, control_->ReRunActive()};
    const TControlPrmResult r = UpdateControlPrm(in, unit_.State, cscbMain->Model());
    knFrec->SetSeriesEnableMax(r.RateMax);
    knFrec->setEnabled(!r.RateLocked);
    SetButtonDown(btTrigger, r.TriggerDown);
    Controls.Trigger = r.TriggerDown;
    btTrigger->setText(QString::fromStdString(r.TriggerLook.Caption));
    btTrigger->setToolTip(QString::fromStdString(r.TriggerLook.Hint));
    btRunSingle->setVisible(r.RunSingleVisible);
    lbRunTime->setVisible(r.RunTimeVisible);
    // The result can release Single but not press it: a press comes only from the user's click,
    // through Controls.
    if (!r.RunSingleDown && Controls.RunSingle) Controls.RunSingle = false;
    SetButtonDown(btRunSingle, Controls.RunSingle);
    SetButtonDown(btRun, Controls.Run);
    btRun->setEnabled(r.RunEnabled);
    btRunSingle->setEnabled(r.RunSingleEnabled);
    ApplyLook(btRun, r.RunLook);
    ApplyLook(btRunSingle, r.RunSingleLook);
    for (QToolButton* b : {btOsc, btFrame, btRec}) {
        // While the modes are locked, the current mode's button stays enabled so that it still
        // reads as chosen, and the other two are greyed. The mouse is shut out of all three, so
        // the enabled one cannot be clicked either.
        b->setEnabled(!r.ModeButtonsLocked || b->isChecked());
        b->setAttribute(Qt::WA_TransparentForMouseEvents, r.ModeButtonsLocked);
    }
    // The trigger menu and the synchronisation tab follow the build.
    if (tabs_) tabs_->ApplyControlPrm(r);
    // The guard ends before the file buttons, the readouts and the re-run, so a change of state
    // they cause can run this method again instead of being dropped.
    updating_ = false;
    // The file buttons follow the registration.
    if (fileMenu_) fileMenu_->UpdateButtons();
    // The readouts follow the new header (rate, frames).
    if (markers_) ChangeMarkerSelectPos(nullptr);
    // Comes last, when the widgets already show the state from which the re-run starts.
    if (r.StartReRunTimer) control_->StartReRun();
}

// Changes the measuring mode: it presses exactly one of the three buttons, lets the free function
// of the same name update the state, and then shows the run buttons as that function left them in
// Controls. The vx:: prefix is needed because the member's name hides the free function.
void TfmOsc::ChangeMetMode(TSignalMode mode) {
    SetButtonDown(btOsc, mode == TSignalMode::Osc);
    SetButtonDown(btFrame, mode == TSignalMode::Frames);
    SetButtonDown(btRec, mode == TSignalMode::Recorder);
    const TMetModeResult r =
        vx::ChangeMetMode(unit_.State, Controls, mode, [this] { ChangeControlPrm(); });
    SetButtonDown(btRun, Controls.Run);
    SetButtonDown(btRunSingle, Controls.RunSingle);
    // The registration is ended only after the new mode is in the state and the buttons agree with
    // Controls.
    if (r.EndRegistration) control_->EndForModeChange();
}

// Empties the channels and the synchronisation series. The reference picture's series is left
// alone, so it survives a new signal. The recorder view is reset too, or it could still count as
// active over empty series.
void TfmOsc::ClearSeries() {
    if (recView_) recView_->Reset();
    for (TFastLineSeries* s : srCh) s->Clear();
    srTh0->Clear();
}

// Fills the chart's series from the current source. A frame or an oscilloscope signal is unpacked
// whole; a recorder signal only for the stretch around the view, either as values or, once the
// record has stopped, through ShowRecorderStretch. Call it with redraw false from inside a paint,
// since that paint shows the result anyway.
void TfmOsc::UnpackToSeries(bool redraw) {
    TOscState& st = unit_.State;
    if (env_.Broadcast) env_.Broadcast(ncode::ViewRebuild);
    const TSignalSource src = st.FrameSource();
    const TAdcPrm& h = src.Header;
    // An empty source leaves the series as they are; clearing them is up to the caller.
    if (h.Samples == 0) return;
    TScrollBarModel& bar = cscbMain->Model();
    std::array<double, kAnalogChannels> xShift{};
    TChannelSensors sensors{};
    for (int i = 0; i < kAnalogChannels; ++i) {
        sensors[static_cast<std::size_t>(i)] = Controls.Ch[static_cast<std::size_t>(i)].Sensor;
        xShift[static_cast<std::size_t>(i)] = sensors[static_cast<std::size_t>(i)].XShift;
    }
    std::int64_t first = 0, end = h.Samples;
    if (h.Recorder == 1) {
        // The range already unpacked goes in as well, so the answer can be to skip: a scroll that
        // stays inside that range costs no new unpacking.
        const TUnpackStretch s = RecorderStretch(h, xShift, bar.DataMin, bar.DataMax, bar.ViewMin,
                                                 bar.ViewMax, st.UnpackedFirst, st.UnpackedEnd);
        // A summary is made for one view: a stretch inside it is shown anew (a shorter one
        // may be shown whole).
        const bool summary = recView_->Active() && recView_->Summarised();
        if (s.Skip && !summary) return;
        first = s.First;
        end = s.End;
        // A stopped record: unpacked for the view by pixel columns when it is long.
        if (!st.RegRunning && !src.Older() && recView_->Enabled) {
            // With the same bounds as the summary now shown, the stretch need not be set up again
            // and is only shown for the new view.
            const bool same = summary && first == recView_->First() && end == recView_->End();
            ShowRecorderStretch(src, first, end, same, redraw);
            return;
        }
    }
    // From here the series get the samples themselves, so a summary left from an earlier view must
    // no longer count as active.
    recView_->Reset();
    TUnpackedSignal sig;
    // A recorder view unpacks again at every scroll: into the memory of the stretch shown.
    TSeriesStorage storage;
    std::vector<double> syncStorage;
    if (h.Recorder == 1) {
        // TakeYValues moves the arrays out of the series to use their memory again. The series
        // hold no usable data from this point until they are filled below, which is why a failure
        // has to clear them.
        syncStorage = srTh0->TakeYValues();
        std::array<bool, kAnalogChannels> on{};
        // Marks the analog channels that need memory. With ChannelsOn 2 and a ScanList starting 0,
        // 2, on[0] and on[2] become true; entries from kAnalogChannels upwards are not analog
        // channels and would run past the array.
        for (int i = 0; i < std::min<int>(h.ChannelsOn, kAnalogChannels); ++i)
            if (const int ch = h.ScanList[static_cast<std::size_t>(i)]; ch < kAnalogChannels)
                on[static_cast<std::size_t>(ch)] = true;
        for (int i = 0; i < kAnalogChannels; ++i)
            storage[static_cast<std::size_t>(i)] = srCh[static_cast<std::size_t>(i)]->TakeYValues();
        // The stretch of the longest view, placed where no data end cuts it; none while the
        // record still grows.
        std::size_t longest = 0;
        if (!st.RegRunning) {
            // Puts the longest possible view in the middle of the data: with data from 0 to 100
            // and MaxLen 20, mid is 50 and the view runs from 40 to 60. The zero range passed with
            // it stands for nothing unpacked yet, so the full length comes back.
            const double mid = (bar.DataMin + bar.DataMax) / 2;
            const TUnpackStretch s =
                RecorderStretch(h, xShift, bar.DataMin, bar.DataMax, mid - bar.MaxLen / 2,
                                mid + bar.MaxLen / 2, 0, 0);
            longest = static_cast<std::size_t>(s.End - s.First) + 2;
        }
        // Memory is asked for with the longest view in mind, so zooming out later need not enlarge
        // the arrays at each step.
        recorderMemory_->Provide(storage, on, static_cast<std::size_t>(end - first), longest);
    } else {
        recorderMemory_->Release();
    }
    // A frame's channels are kept as their codes (two bytes a sample); a recorder view's
    // stretch as values, in the memory of the stretch shown before.
    if (!UnpackSignal(src, first, end, GetSensorCoefs(sensors), unit_.Options.Insignificant, sig,
                      h.Recorder == 1 ? &storage : nullptr,
                      h.Recorder == 1 ? &syncStorage : nullptr, h.Recorder != 1)) {
        // The old stretch's memory was handed over: nothing is shown, and the next drawing
        // tries again.
        if (h.Recorder == 1) {
            ClearSeries();
            st.UnpackedFirst = st.UnpackedEnd = 0;
        }
        // A frame that cannot be unpacked leaves the previous one on the chart, because its series
        // have not been touched yet.
        return;
    }
    const int on = h.ChannelsOn;
    if (on > 1) ApplyTimeShift(sig, xShift, 1 / h.Rate);

    // Clears only now that the new data is ready. The range, the flag and the snapshot are renewed
    // with it: chMainBeforeDrawChart compares them at each paint and would unpack again and again
    // if one stayed old.
    ClearSeries();
    st.UnpackedFirst = static_cast<std::uint32_t>(sig.First);
    st.UnpackedEnd = static_cast<std::uint32_t>(sig.End);
    st.NeedReunpack = false;
    for (int i = 0; i < kAnalogChannels; ++i) {
        const TSensorData& s = sensors[static_cast<std::size_t>(i)];
        st.SensorSnapshot[static_cast<std::size_t>(i)] = {s.Conversion, s.MinIn,  s.MaxIn,
                                                          s.MinOut,     s.MaxOut, s.XShift};
    }
    double x0 = 0, x1 = 0;
    for (int i = 0; i < kAllChannels; ++i) {
        TSeriesPoints& p = sig.Series[static_cast<std::size_t>(i)];
        TFastLineSeries* s = i < kAnalogChannels ? srCh[static_cast<std::size_t>(i)] : srTh0;
        s->Insignificant = sig.Insignificant[static_cast<std::size_t>(i)];
        if (p.Count() == 0) continue;
        // The first analog channel with more than one point gives the data range. With FirstX 0,
        // StepX 0.001 and 101 points, x1 is 0.1; a channel with a single point leaves x1 equal to
        // x0, so the next one is tried.
        if (i < kAnalogChannels && x1 == x0) {
            x0 = p.FirstX;
            x1 = p.FirstX + p.StepX * static_cast<double>(p.Count() - 1);
        }
        // Exactly one form is filled: without values the points are codes, which the series turns
        // into values with Gain and Offset. The arrays are moved, so p must not be used
        // afterwards.
        if (p.Y.empty())
            s->SetCodes(p.FirstX, p.StepX, std::move(p.Codes), {p.Gain, p.Offset});
        else
            s->SetValues(p.FirstX, p.StepX, std::move(p.Y));
    }
    if (h.Recorder != 1) {
        // NaN means that no view length is waiting. A waiting length is applied before the data
        // range, so the range is set with the wanted view already in place.
        if (const double len = TakeDeferredView(st); !std::isnan(len)) bar.InitViewLen(len);
        if (x1 > x0) bar.SetDataRange(false, x0, x1, GetMinRecordTime(h.Rate), x1 - x0);
    }
    if (redraw) chMain->Invalidate();
}

// Shows a stretch of a stopped record through the recorder view instead of unpacking each sample
// into the series. With keep the view's present stretch is used again, so keep may be true only
// when first, end and the source are those it was set up with.
void TfmOsc::ShowRecorderStretch(const TSignalSource& src, std::int64_t first, std::int64_t end,
                                 bool keep, bool redraw) {
    TOscState& st = unit_.State;
    TChannelSensors sensors{};
    std::array<double, kAnalogChannels> xShift{};
    for (int i = 0; i < kAnalogChannels; ++i) {
        sensors[static_cast<std::size_t>(i)] = Controls.Ch[static_cast<std::size_t>(i)].Sensor;
        xShift[static_cast<std::size_t>(i)] = sensors[static_cast<std::size_t>(i)].XShift;
    }
    // The arrays made ready for views unpacked whole are not needed here.
    recorderMemory_->Release();
    // With keep true, the || passes over SetStretch and only Show runs. Either step may fail, and
    // both failures are handled alike below.
    const bool ok = (keep || recView_->SetStretch(src, first, end, GetSensorCoefs(sensors), xShift,
                                                  unit_.Options.Insignificant)) &&
                    recView_->Show(srCh, *srTh0, *chMain->BottomAxis(), !keep);
    if (!ok) {
        // Nothing is shown, and the next drawing tries again.
        ClearSeries();
        st.UnpackedFirst = st.UnpackedEnd = 0;
        return;
    }
    st.UnpackedFirst = static_cast<std::uint32_t>(recView_->First());
    st.UnpackedEnd = static_cast<std::uint32_t>(recView_->End());
    // The snapshot is taken here as well as in UnpackToSeries, because the paint's test for
    // changed sensors does not know which of the two filled the series.
    st.NeedReunpack = false;
    for (int i = 0; i < kAnalogChannels; ++i) {
        const TSensorData& s = sensors[static_cast<std::size_t>(i)];
        st.SensorSnapshot[static_cast<std::size_t>(i)] = {s.Conversion, s.MinIn,  s.MaxIn,
                                                          s.MinOut,     s.MaxOut, s.XShift};
    }
    if (redraw) chMain->Invalidate();
}

// Shows the frame the scroll bar stands on. An ignored change leaves the chart as it is, and a
// frame that cannot be shown empties it, so an old frame is not seen under a new number.
void TfmOsc::cscbMainChangeFrame() {
    const TFrameShow r = ShowFrame(unit_.State, cscbMain->FrameCurrent());
    if (r == TFrameShow::Ignored) return;
    // The old range belonged to another frame and must not count for the new one, not even when
    // the unpacking that follows fails.
    unit_.State.UnpackedFirst = unit_.State.UnpackedEnd = 0;
    if (r == TFrameShow::Shown) {
        UnpackToSeries(true);
    } else {
        ClearSeries();
        chMain->Invalidate();
    }
}

// Runs ahead of each paint and brings the series up to date first: changed sensors, then a
// scrolled recorder view, then the ruler, which therefore sees the data about to be drawn.
void TfmOsc::chMainBeforeDrawChart() {
    TOscState& st = unit_.State;
    // A sensor changed since the last unpack: unpack again with the new conversion.
    for (int i = 0; i < kAnalogChannels && !st.NeedReunpack; ++i) {
        const TSensorData& s = Controls.Ch[static_cast<std::size_t>(i)].Sensor;
        const TSensorSnapshot now{s.Conversion, s.MinIn, s.MaxIn, s.MinOut, s.MaxOut, s.XShift};
        // Without a signal there is nothing to unpack, so a sensor change is then no reason. The
        // loop ends at the first channel that differs.
        if (st.CurSignalMode != TSignalMode::None &&
            !(now == st.SensorSnapshot[static_cast<std::size_t>(i)]))
            st.NeedReunpack = true;
    }
    if (st.NeedReunpack) {
        switch (st.CurSignalMode) {
            case TSignalMode::Osc:
                UnpackToSeries(false);
                break;
            case TSignalMode::Frames:
                cscbMainChangeFrame();
                break;
            case TSignalMode::Recorder:
                // Empties the known range so that the stretch cannot be skipped; the unpacking
                // itself is left to the recorder line below, and so happens once.
                st.UnpackedEnd = 0;
                break;
            default:
                break;
        }
        st.NeedReunpack = false;
    }
    // Asked at each paint, since the view may have moved since the last one; UnpackToSeries
    // returns early when the values already in the series cover it.
    if (st.CurSignalMode == TSignalMode::Recorder) UnpackToSeries(false);
    // Crank-angle ruler: signal range and the locked ruler's autotune on new data.
    ruler_->BeforeDrawChart();
    st.RulerFollowPending = false;
}

// Answers a moved or zoomed view. Outside the recorder the whole signal is already in the series,
// so only the broadcast is needed; a recorder view may now show a part that has not been unpacked.
void TfmOsc::cscbMainSetAxisMinMaxEvent() {
    TOscState& st = unit_.State;
    if (st.CurSignalMode != TSignalMode::Recorder) {
        if (env_.Broadcast) env_.Broadcast(ncode::ViewRebuild);
        return;
    }
    switch (st.RecViewState) {
        case 0:
            // During a drawing the series must be filled at once, as this drawing is about to use
            // them. Otherwise a repaint is enough, because the paint unpacks first.
            if (chMain->Drawing())
                UnpackToSeries(false);
            else
                chMain->Invalidate();
            break;
        case 1:
            // Here the repaint goes through the timer, so a quick run of view changes does not
            // cause one paint each.
            ScheduleRecorderRefresh();
            break;
        default:
            break;
    }
}

// ---- Markers, readouts, debug points, the selection borders and the zero correction ----

void TfmOsc::BuildMarkers() {
    markers_ =
        std::make_unique<TOscMarkerBox>(*chMain, *cscbMain, unit_.Options, unit_.State, this);
    TOscMarkerBox& m = *markers_;
    // These are second pointers to tools that markers_ works with, kept for direct use by the
    // window's other code; they must not be deleted through here.
    mrtxM1 = m.mrtxM1;
    mrtxM2 = m.mrtxM2;
    mrtxLine = m.mrtxLine;
    stxMain = m.stxMain;
    MarkerPosBox = m.MarkerPosBox;
    m.Hooks.Broadcast = [this](std::uint8_t code) {
        if (env_.Broadcast) env_.Broadcast(code);
    };
    panelColumn_->addWidget(m.gbMarker);
    // Item 2 of the chart popup menu shows or hides the marker-position box.
    cscbMain->PopupCommands().OnPopupMenu = [this](TChartScrollControlBar*) {
        // The popup menu is a shared instance, so its item is set up for this window's box each
        // time the menu opens, not once at the start.
        if (TMenuItem* item = cscb::TBasicPopupMenu::Instance().Menu().Items().Items(2))
            SetupBoxMenuItem(*item, MarkerPosBox);
    };
    chMain->OnAfterDraw = [this](TChart&, TCanvas& canvas) { chMainAfterDraw(canvas); };
    control_->View.SignalCleared = [this] { ClearDbgPoints(-1); };
    zeroOffsetHost_ = std::make_unique<TOscZeroOffsetHost>(*this);
}

void TfmOsc::UpdateMarkerBox(const void* sender) {
    markers_->UpdateMarkerBox(sender);
}

// ChangeControlPrm passes nullptr here: the readouts are then refreshed because the header
// changed, not because a tool moved.
void TfmOsc::ChangeMarkerSelectPos(const void* sender) {
    markers_->ChangeMarkerSelectPos(sender);
}

void TfmOsc::SetMarkersAndShow(std::uint8_t first, std::uint8_t second, double t1, double t2,
                               std::uint8_t flags) {
    markers_->SetMarkersAndShow(first, second, t1, t2, flags);
}

void TfmOsc::SetupBoxMenuItem(TMenuItem& item, TCustomGridBoxToolEx* box) {
    markers_->SetupBoxMenuItem(item, box);
}

// The vx:: prefix picks the free function; without it the method would call itself without end.
int TfmOsc::FindTimeBaseIndex(double x) {
    return vx::FindTimeBaseIndex(x);
}

// Debug points are kept apart from the series and painted over the finished chart by
// chMainAfterDraw. Any visible value but 0 shows the point, and the chart is repainted only when
// Add reports that something changed.
void TfmOsc::AddDbgPoint(std::uint8_t channel, const std::string& text, std::uint8_t visible,
                         std::int32_t key, std::uint8_t corner, TColor color, double value,
                         double time) {
    if (dbgPoints_.Add(channel, text, visible != 0, key, corner, color, value, time))
        chMain->Invalidate();
}

void TfmOsc::ClearDbgPoints(std::int32_t key) {
    if (dbgPoints_.Clear(key)) chMain->Invalidate();
}

void TfmOsc::SetDbgPointsVisible(std::int32_t key, std::uint8_t visible) {
    if (dbgPoints_.SetVisible(key, visible != 0)) chMain->Invalidate();
}

// Draws the debug points over the chart, turning time into x with the bottom axis and value into y
// with the axis of the point's own channel. The places are worked out anew at each paint, so the
// marks follow scrolling and zooming.
void TfmOsc::chMainAfterDraw(TCanvas& canvas) {
    if (dbgPoints_.Points().empty()) return;
    const TChartAxis* bottom = chMain->BottomAxis();
    dbgPoints_.Draw(
        canvas, chMain->ChartRect(), chMain->Color(),
        [bottom](double t) { return bottom->CalcXPosValue(t); },
        [this](std::uint8_t channel, double v) {
            // Both the channel's axis tool and the tool's axis may be missing, so each is tested
            // before use.
            const TAxisControlToolEx* t = ChannelAxis(channel);
            const TChartAxis* a = t != nullptr ? t->Axis() : nullptr;
            // A channel without an axis: a place outside the plot, so the mark is skipped.
            return a != nullptr ? a->CalcYPosValue(v) : -100000;
        });
}

bool TfmOsc::RecordedSignal() {
    return OscRecordedSignal(*this);
}

void TfmOsc::ShowSelectionBounds(bool showHint) {
    ShowSelRangeDialog(*this, showHint);
}

// Relies on BuildMarkers having made zeroOffsetHost_. The host belongs to this window, not to the
// dialog, so it can serve one call after another.
void TfmOsc::ShowZeroOffset() {
    ShowZeroOffsetWindow(*this, *zeroOffsetHost_);
}

// Data files: Open from the File menu, the recent files and the command line.
void TfmOsc::OpenDataFile(const std::string& path, bool ask) {
    // fileOpen_ is made near the end of the constructor, after the reader it works with, so a file
    // named on the command line can be opened only once the window is fully built.
    fileOpen_->OpenDataFile(path, ask);
}

void TfmOsc::btOpenClick() {
    fileOpen_->btOpenClick();
}

}  // namespace vx
