/*
 * Builds the main window and drives its life from first show to close. The constructor wires the
 * menu, car bar, docking site and workspaces together and fills the hooks through which the units
 * call back. The first show loads settings before the layout, creates windows and then starts a
 * timer for the device search. A close request passes CloseQuery, which may refuse it and retry by
 * timer, before FormClose saves settings and layout and closes the device. The flags mainShown_
 * and closing_ keep late events and callbacks out of the wrong phase.
 */
#include "app/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <chrono>

#include "app/AboutForm.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/CarBar.h"
#include "app/DockHost.h"
#include "app/DockedWindows.h"
#include "app/IniRoutines.h"
#include "app/MainConfig.h"
#include "app/MainImages.h"
#include "app/MainUnit.h"
#include "app/WindowPlacement.h"
#include "charts/framework/GeneralChart.h"
#include "charts/framework/MainMenuEx.h"
#include "charts/framework/MenuEx.h"
#include "core/general/General.h"
#include "platform/Files.h"
#include "toolkit/AppMsgTapping.h"
#include "toolkit/DockManager.h"

namespace vx {
namespace {

// Takes the length from the view, so the text needs no terminating zero; the bytes are read as
// UTF-8.
QString Q(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Links the units' item enum to the names that Item() looks up. A new enum value needs a case
// here, or SetItemsEnabled cannot reach its menu item.
const char* ItemName(TMainMenuItem item) {
    switch (item) {
        case TMainMenuItem::FileNew:
            return "miFileNew";
        case TMainMenuItem::FileOpen:
            return "miFileOpen";
        case TMainMenuItem::FileSave:
            return "miFileSave";
        case TMainMenuItem::FileSaveFast:
            return "miFileSaveFast";
        case TMainMenuItem::FileSaveSelect:
            return "miFileSaveSelect";
        case TMainMenuItem::RecentSeparator:
            return "miFileRecentSep";
        case TMainMenuItem::Recent1:
            return "miFileRecent1";
        case TMainMenuItem::Recent2:
            return "miFileRecent2";
        case TMainMenuItem::Recent3:
            return "miFileRecent3";
        case TMainMenuItem::Recent4:
            return "miFileRecent4";
        case TMainMenuItem::Recent5:
            return "miFileRecent5";
        case TMainMenuItem::Recent6:
            return "miFileRecent6";
        case TMainMenuItem::Recent7:
            return "miFileRecent7";
        case TMainMenuItem::Recent8:
            return "miFileRecent8";
        case TMainMenuItem::Recent9:
            return "miFileRecent9";
        case TMainMenuItem::AnalyzeEfficacy:
            return "miAnalyzeEfficacy";
        case TMainMenuItem::AnalyzeCompare:
            return "miAnalyzeCompare";
        case TMainMenuItem::AnalyzePressure:
            return "miAnalyzePressure";
        case TMainMenuItem::AnalyzeSpectrum:
            return "miAnalyzeSpectrum";
        case TMainMenuItem::AnalyzeElectrical:
            return "miAnalyzeElectrical";
        case TMainMenuItem::ToolsLoadWorkspace:
            return "miToolsLoadWorkspace";
        case TMainMenuItem::ToolsLoadViewOptions:
            return "miToolsLoadViewOptions";
        case TMainMenuItem::ToolsLoadAxisPositions:
            return "miToolsLoadAxisPositions";
        case TMainMenuItem::ToolsSaveSettings:
            return "miToolsSaveSettings";
        case TMainMenuItem::ToolsOptions:
            return "miToolsOptions";
        case TMainMenuItem::ToolsZeroOffset:
            return "miToolsZeroOffset";
        case TMainMenuItem::HelpAbout:
            return "miHelpAbout";
    }
    // Reached only by a value without a case. The caller skips a name that Item() does not find.
    return "";
}

// Runs parallel to kAnalysisItems: index 1 is dpCyf here and "miAnalyzeEfficacy" there. The same
// index is the sender of UpdateWindowMenu, so both arrays must change together, along with the
// literal 6 in the loops that walk them.
constexpr int kAnalysisPanels[] = {dpSec, dpCyf, dpCmp, dpCpx, dpSpa, dpPwr};
constexpr const char* kAnalysisItems[] = {"miAnalyzeSecondary", "miAnalyzeEfficacy",
                                          "miAnalyzeCompare",   "miAnalyzePressure",
                                          "miAnalyzeSpectrum",  "miAnalyzeElectrical"};

}  // namespace

void RevealInFileManager(const std::string& path) {
    // The desktop's file-manager service, called with an argument list (no shell).
    const QString uri = QUrl::fromLocalFile(Q(path)).toString(QUrl::FullyEncoded);
    // Started detached: the call does not wait for the file manager, and a failed start goes
    // unreported.
    QProcess::startDetached(
        "dbus-send", {"--session", "--dest=org.freedesktop.FileManager1", "--type=method_call",
                      "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                      "array:string:" + uri, "string:"});
}

TfmMain::TfmMain(TMainConfig& config, TMainUnit& unit, TUnitTable& units, TMainFormHooks hooks,
                 std::vector<std::string> args, TTimerService& timers)
    : QMainWindow(nullptr),
      config_(config),
      unit_(unit),
      units_(units),
      hooks_(std::move(hooks)),
      args_(std::move(args)),
      timers_(timers) {
    setObjectName("fmMain");
    appTitle_ = config_.AppTitle;
    setWindowTitle(Q(appTitle_));
    QFont font("DejaVu Sans");
    font.setPointSize(8);
    setFont(font);
    setMinimumSize(640, 480);
    resize(800, 619);
    RegisterMainPictures();

    // The menu and its helper are members, while the bars and the docking site are child widgets
    // that Qt frees later, after the members. The destructor has to cut the links between the two
    // groups for that reason.
    meMenu_ = std::make_unique<TMainMenu>(this);
    meMenu_->Images = &MainImages();
    menuEx_ = std::make_unique<TMenuEx>(*this);
    auto* top = new QWidget(this);
    top->setObjectName("pnMenu");
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    menuBar_ = new TMainMenuEx(top);
    menuBar_->setObjectName("meMenu");
    row->addWidget(menuBar_);
    carBar_ = new TCarBar(top, config_.Subfolder("Options\\"));
    row->addWidget(carBar_, 1);
    // The widget holding both bars takes the place of QMainWindow's own menu bar, which puts the
    // car bar on the same row as the menu.
    setMenuWidget(top);
    // The items must exist before the bar is given the menu and before a hook below looks one up
    // by name.
    BuildMenus();
    menuBar_->SetMenu(meMenu_.get());
    menuBar_->OnDropDown = [this](TMenuItem& item) { MenuOpening(item); };
    menuEx_->SetEnabled(true);

    docks_ = new TDockHost(*this);
    auto* placeholder = new QLabel(Q("Осциллограф"), this);
    placeholder->setObjectName("fmOscPlaceholder");
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setAutoFillBackground(true);
    // Keeps the oscilloscope panel filled until SetOscWindow docks the real window at the same
    // index.
    docks_->Dock(dpOsc, placeholder);
    // The caption buttons take their glyphs from the main image list.
    dockStyle_.Images = &MainImages();
    docks_->Manager().SetStyle(&dockStyle_);
    // Must exist before OnShowHide is set, because that callback dereferences it.
    workspaces_ = std::make_unique<TWorkspaces>(MakeWorkspaceHooks());
    // Keeps windows and menu checks in step with panels shown or hidden by means other than the
    // menu. Until mainShown_ is set, the callback only refreshes the menu, and RunShowSequence
    // creates the windows itself.
    docks_->Manager().OnShowHide = [this](int index, bool visible) {
        if (index == dpOsc) return;
        // While a workspace is applied, it shows the windows itself.
        if (visible && mainShown_ && DockShowEnabled && workspaces_->DockShowEnabled())
            ShowDockedWindows();
        UpdateWindowMenu();
    };

    statusPane_ = new QLabel(this);
    statusPane_->setObjectName("sbMainPane");
    statusBar()->addWidget(statusPane_, 1);

    // A change without a sender is announced with this window as the sender, which stands for all
    // values.
    carBar_->OnChanged = [this](QObject* sender) {
        ChangeCarPrm(sender != nullptr ? sender : this);
    };
    // The error waits for the event loop, so no box opens from inside the constructor. The text is
    // copied into the lambda, and the context object drops the call if the window is destroyed
    // first.
    if (!carBar_->SetupError.empty()) {
        const std::string error = carBar_->SetupError;
        QTimer::singleShot(0, this, [this, error] { ShowError(appTitle_, error); });
    }

    // These hooks capture this window but live in unit_, which the window only refers to. The
    // destructor therefore empties both hook sets.
    TMainOptionHooks& oh = unit_.OptionHooks;
    oh.LoadRecentFiles = [this](const IniFile& ini) {
        recent_.Load(ini, "Main", [](const std::string& p) { return FileExists(p); });
    };
    oh.SaveRecentFiles = [this](IniFile& ini) { recent_.Save(ini, "Main"); };
    oh.LoadCarBar = [this](const IniFile& ini) { carBar_->LoadCarBar(ini); };
    oh.SaveCarBar = [this](IniFile& ini) { carBar_->SaveCarBar(ini); };
    oh.SaveFormBounds = [this](IniFile& ini) { vx::SaveFormBounds(*this, ini); };
    // Changes only the visible title; appTitle_ keeps the plain name that SetCaption and the
    // message boxes use.
    oh.SetTitle = [this](const std::string& title) { setWindowTitle(Q(title)); };
    oh.SetChannelPanel = [this](bool checked) {
        Item("miViewChannelPanel")->SetChecked(checked);
        if (hooks_.SetChannelPanel) hooks_.SetChannelPanel(checked);
    };
    oh.SetWindowLock = [this](bool locked) {
        Item("miViewLock")->SetChecked(locked);
        docks_->SetLocked(locked);
    };
    TMainWindowHooks& wh = unit_.WindowHooks;
    wh.SetItemsEnabled = [this](std::span<const TMainMenuItem> items, bool enabled) {
        // A name without a menu item is skipped, so the list may hold items that are not in the
        // menu.
        for (TMainMenuItem i : items)
            if (TMenuItem* item = Item(ItemName(i))) item->SetEnabled(enabled);
    };
    wh.ApplyHint = [this](bool show) { ApplyShowHint(*this, show); };
    wh.SetEnabled = [this](bool enabled) { setEnabled(enabled); };
    wh.ApplyTexts = [this] { ApplyTexts(); };

    // Ahead of the menu bar's own filter (installed earlier), so Ctrl+PrintScreen is taken
    // once and keys reach the active window first.
    qApp->installEventFilter(this);
    // The application's message handler (the chart bars' keys) comes before this window.
    KeepApplicationMessagesFirst();
    SetMenuHintHandler([this](const std::string& hint) { ShowHint(hint); });
}

// Undoes every registration that captured this window: the event filter, the hint handler, both
// timers and the unit hooks. Without this, a later event or timer tick would call into a destroyed
// object.
TfmMain::~TfmMain() {
    qApp->removeEventFilter(this);
    SetMenuHintHandler({});
    if (tmInitDevice_ != 0) timers_.Stop(tmInitDevice_);
    if (tmClose_ != 0) timers_.Stop(tmClose_);
    unit_.OptionHooks = {};
    unit_.WindowHooks = {};
    // The bar is a child widget and outlives meMenu_, so it must let go of the menu before the
    // members are freed.
    menuBar_->SetMenu(nullptr);
    // The site's widgets are freed after this window's members: no hook or look may reach
    // them then (a floating panel closes and hides as it goes).
    docks_->Manager().Shutdown();
    docks_->Manager().SetStyle(nullptr);
}

std::string TfmMain::DesktopCfgPath() const {
    return IncludePath(config_.ProgramFolder, "Desktop.cfg");
}

// An id of 0 means no timer was started or its handler has already run; the service is asked only
// about a real id.
bool TfmMain::InitTimerRunning() const {
    return tmInitDevice_ != 0 && timers_.Running(tmInitDevice_);
}

bool TfmMain::CloseTimerRunning() const {
    return tmClose_ != 0 && timers_.Running(tmClose_);
}

// Builds on appTitle_ and not on the current title, so repeated calls do not pile up: "Vextor 4"
// and "a" give "Vextor 4 - a", and then "b" gives "Vextor 4 - b".
void TfmMain::SetCaption(const std::string& text) {
    setWindowTitle(Q(appTitle_ + " - " + text));
}

// Uses find rather than operator[], so asking for an unknown name adds no empty entry to the map.
TMenuItem* TfmMain::Item(const std::string& name) const {
    const auto it = items_.find(name);
    return it != items_.end() ? it->second : nullptr;
}

TDockPanel TfmMain::GetActiveWindow() const {
    return ActiveWindowOf(docks_->ActivePanel());
}

QWidget* TfmMain::ActiveWindowWidget() const {
    return docks_->Window(GetActiveWindow());
}

void TfmMain::SetOscWindow(QWidget* window) {
    docks_->Dock(dpOsc, window);
}

// ---- Show ----

void TfmMain::showEvent(QShowEvent* event) {
    // Qt sends a show event each time the window is shown again. The two flags let the start
    // sequence run once only, and not after the close has begun.
    QMainWindow::showEvent(event);
    if (!mainShown_ && !closing_) RunShowSequence();
}

// The order matters: settings come first because later steps read options, then the layout, which
// decides which analysis panels are visible, then the windows for those panels, and last the files
// from the command line. mainShown_ is set at the end so that panel events in between create
// nothing.
void TfmMain::RunShowSequence() {
    const TCommandLine line = ParseCommandLine(args_);
    debugMode_ = line.DebugMode;
    // Vexor4.ini, code 6 to every unit, the main window's options (or only the hint).
    if (hooks_.LoadSettings) hooks_.LoadSettings();
    unit_.CheckLanguage();
    std::string layout;
    if (FileExists(DesktopCfgPath()) && ReadWholeFile(DesktopCfgPath(), layout, 1 << 20)) {
        // A layout that cannot be applied does not stop the start. The first-start sizing is then
        // skipped too, because that branch runs only when the file is absent or cannot be read.
        try {
            docks_->LoadLayout(layout);
        } catch (...) {
        }
    } else if (const QScreen* s = screen()) {
        // A first start takes most of the screen, centred on it.
        const QRect area = s->availableGeometry();
        // Uses the available area, which leaves out desktop panels, and passes the minimum size
        // along with it.
        const TSize size =
            FirstStartSize({area.width(), area.height()}, {minimumWidth(), minimumHeight()});
        resize(size.cx, size.cy);
        // The rectangle is given by its edges, with right as left plus width: an area at 100 that
        // is 1920 wide ends at 2020. QRect::right() would give 2019.
        const TPoint at = CentreOver(
            {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()},
            size);
        move(at.X, at.Y);
    }
    // Set after the layout is loaded, so these captions replace any titles set before.
    for (int i = 0; i < kDockPanelCount; ++i)
        docks_->Panel(i)->setWindowTitle(Q(kDockPanelCaptions[i]));
    units_.CreateWindow(TNotifyUnit::Osc);
    // Shown whatever the layout says, so the oscilloscope panel is visible after each start.
    docks_->Panel(dpOsc)->show();
    // Only panels the layout left visible get a window now; the others get theirs when they are
    // first shown.
    for (int panel : kAnalysisPanels)
        if (docks_->PanelVisible(panel) && hooks_.CreatePanelWindow)
            hooks_.CreatePanelWindow(static_cast<TDockPanel>(panel));
    UpdateWindowMenu();
    // Files open in command-line order once the oscilloscope window has been created. Without the
    // hook the loop ends at once, and a file that throws does not keep the next one from opening.
    for (const std::string& file : line.Files) {
        if (!hooks_.OpenDataFile) break;
        try {
            hooks_.OpenDataFile(ShortPathToLong(file), true);
        } catch (...) {
            // The next file follows.
        }
    }
    mainShown_ = true;
    // The search starts from the event loop, after the show event has returned. The id is kept so
    // that closing within these 100 ms can still cancel it.
    tmInitDevice_ = timers_.Start(100, [this] { InitDeviceTimer(); });
}

void TfmMain::InitDeviceTimer() {
    // The handler stops its own timer and clears the id, so the search is started once and
    // InitTimerRunning turns false.
    timers_.Stop(tmInitDevice_);
    tmInitDevice_ = 0;
    if (!hooks_.InitDevice) return;
    // The search may finish after the window is gone. The guarded pointer turns null in that case,
    // and it has to be tested before closing_ is read through it.
    QPointer<TfmMain> self(this);
    hooks_.InitDevice([self](bool found, std::string error) {
        if (!self || self->closing_) return;
        // Without the hook the mode counts as 0.
        const int mode = self->hooks_.CurSignalMode ? self->hooks_.CurSignalMode() : 0;
        if (ShouldReportInitError(found, self->unit_.Options.MessageNoInit, mode))
            self->ShowError(kInitCaption, InitErrorText(error));
    });
}

// ---- Close ----

void TfmMain::closeEvent(QCloseEvent* event) {
    // A refusal keeps the window open. It is either the user's cancel or a wait for the
    // acquisition to stop; in the second case CloseTimer repeats the close.
    if (!CloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// Runs in two stages. While the acquisition is running it asks for a stop, starts the retry timer
// and refuses; once no wait is needed it asks about unsaved data. It can therefore run several
// times for one click on the close button.
bool TfmMain::CloseQuery() {
    const bool running = hooks_.RegRunning && hooks_.RegRunning();
    const std::int64_t now = hooks_.SteadyMs
                                 ? hooks_.SteadyMs()
                                 : std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
    if (closeRetry_.MustWait(running, CloseTimerRunning(), now)) {
        if (hooks_.StopRegistration) hooks_.StopRegistration();
        // A second close request during the wait finds the timer running and does not start
        // another.
        if (!CloseTimerRunning())
            tmClose_ = timers_.Start(TCloseRetry::kRetryMs, [this] { CloseTimer(); });
        return false;
    }
    // The wait is over, so its state is cleared. If the user cancels the questions below, the next
    // close starts afresh.
    closeRetry_.Reset();
    if (CloseTimerRunning()) timers_.Stop(tmClose_);
    tmClose_ = 0;
    // Each state flag is false when its hook is empty, so a question whose source is not connected
    // has nothing to ask about.
    TCloseState state;
    state.AskSaveNew = unit_.Options.AskSaveNew;
    state.SignalUnsaved = hooks_.SignalUnsaved && hooks_.SignalUnsaved();
    state.AskSaveRem = unit_.Options.AskSaveRem;
    state.NotesModified = hooks_.NotesModified && hooks_.NotesModified();
    state.RecordedSignal = hooks_.RecordedSignal && hooks_.RecordedSignal();
    TCloseActions actions;
    actions.Ask = [this](const std::string& text) {
        if (hooks_.Ask) return hooks_.Ask(text);
        const auto answer = QMessageBox::warning(
            this, Q(appTitle_), Q(text), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Anything other than Yes or No, such as dismissing the box with Escape, counts as Cancel.
        return answer == QMessageBox::Yes  ? TAnswer::Yes
               : answer == QMessageBox::No ? TAnswer::No
                                           : TAnswer::Cancel;
    };
    actions.SaveSignal = hooks_.SaveSignal;
    actions.SaveNotes = hooks_.SaveNotes;
    return AskBeforeClose(state, actions);
}

void TfmMain::CloseTimer() {
    // The id is cleared before close(), because close() enters CloseQuery again, which must be
    // able to start a new timer if the acquisition still runs.
    timers_.Stop(tmClose_);
    tmClose_ = 0;
    close();
}

void TfmMain::FormClose() {
    // Set first: from here on a late search result is dropped and another show event does not
    // restart the sequence.
    closing_ = true;
    if (tmInitDevice_ != 0) timers_.Stop(tmInitDevice_);
    tmInitDevice_ = 0;
    // Code 9 to every unit; Vexor4.ini written away from the GUI thread and freed.
    if (hooks_.SaveSettings) hooks_.SaveSettings();
    // The layout is taken here, while the panels still exist; only the writing is left to the
    // background.
    WriteFileInBackground(DesktopCfgPath(), docks_->SaveLayout());
    if (hooks_.CloseDevice) hooks_.CloseDevice();
}

// ---- Menus and commands ----

void TfmMain::ApplyTexts() {
    carBar_->ApplyTexts();
}

void TfmMain::ChangeCarPrm(QObject* sender) {
    // Stored before the broadcast, so a unit handling the code can already read CarBarChanged().
    carBarChanged_ = sender;
    units_.NotifyAll(ncode::CarBarChanged);
}

// Gathers the visibility of the six panels, lets UpdateAnalyzeChecks work out the checks and
// writes them to the menu. With the default sender of -1 no item counts as just clicked. A true
// result means the docking site has to be laid out again.
void TfmMain::UpdateWindowMenu(int sender, bool senderCheck) {
    std::array<bool, 6> checks{}, visible{};
    for (int i = 0; i < 6; ++i)
        visible[static_cast<std::size_t>(i)] = docks_->PanelVisible(kAnalysisPanels[i]);
    if (UpdateAnalyzeChecks(checks, visible, sender, senderCheck, &dockStyle_))
        docks_->Manager().Realign();
    for (int i = 0; i < 6; ++i)
        if (TMenuItem* item = Item(kAnalysisItems[i]))
            item->SetChecked(checks[static_cast<std::size_t>(i)]);
}

void TfmMain::ShowDockedWindows() {
    // Also reads a workspace a hidden panel's window kept pending.
    workspaces_->ShowDockedWindows();
}

// Shows or hides a panel from its menu item. The item's check decides the direction: a checked
// item hides the panel, and an unchecked one shows it and has its window created. Panel visibility
// is used only when the item is missing.
void TfmMain::ToggleAnalysis(TDockPanel panel) {
    int index = 0;
    while (index < 6 && kAnalysisPanels[index] != panel) ++index;
    // A panel outside the table, such as dpOsc, has no Analyze item and is left alone.
    if (index == 6) return;
    TMenuItem* item = Item(kAnalysisItems[index]);
    const bool show = item != nullptr ? !item->Checked() : !docks_->PanelVisible(panel);
    // Called before the panel changes, with the new check passed in, because PanelVisible still
    // gives the old state here. The call at the end reads the real one.
    UpdateWindowMenu(index, show);
    // The lock keeps the user from arranging panels, not the menu from showing them.
    docks_->Manager().SetEnabled(true);
    docks_->SetPanelVisible(panel, show);
    if (show && hooks_.CreatePanelWindow) hooks_.CreatePanelWindow(panel);
    // Returns the manager to what the lock asks for, so a locked site is disabled again after the
    // change.
    docks_->Manager().SetEnabled(!docks_->Locked());
    UpdateWindowMenu();
}

void TfmMain::RestoreLayout() {
    std::string layout;
    // A file that cannot be read leaves the current arrangement in place; the menu checks are
    // refreshed in that case too.
    if (ReadWholeFile(DesktopCfgPath(), layout, 1 << 20)) docks_->LoadLayout(layout);
    UpdateWindowMenu();
}

// Sets the copy items just before the menu is seen. Only the oscilloscope and dpSec windows are
// asked; with another window active, or a disabled one, the items keep their last state.
void TfmMain::EditMenuOpening() {
    try {
        Item("miEditSelectBounds")->SetEnabled(hooks_.RecordedSignal && hooks_.RecordedSignal());
        const TDockPanel active = GetActiveWindow();
        const QWidget* w = ActiveWindowWidget();
        if ((w == nullptr || w->isEnabled()) && (active == dpOsc || active == dpSec) &&
            hooks_.UpdateCopySelectMenu) {
            // The flags start false, so an item is enabled only if the hook sets its flag. They
            // are applied after the hook returns, so an exception changes none of the three.
            bool bmp = false, emf = false, txt = false;
            hooks_.UpdateCopySelectMenu(active, bmp, emf, txt);
            Item("miEditCopySelectBmp")->SetEnabled(bmp);
            Item("miEditCopySelectEmf")->SetEnabled(emf);
            Item("miEditCopySelectTxt")->SetEnabled(txt);
        }
    } catch (...) {
    }
}

// Repeats the checks of EditMenuOpening, since the item's state may date from an earlier opening
// of the menu when another window was active.
void TfmMain::Copy(int kind) {
    try {
        const TDockPanel active = GetActiveWindow();
        const QWidget* w = ActiveWindowWidget();
        if (w != nullptr && !w->isEnabled()) return;
        if ((active == dpOsc || active == dpSec) && hooks_.CopySelection)
            hooks_.CopySelection(active, kind);
    } catch (...) {
    }
}

void TfmMain::ShowOptionsDialog() {
    try {
        // The page follows the active panel itself, not the window that stands for it.
        if (hooks_.ShowOptions) hooks_.ShowOptions(OptionsPageFor(docks_->ActivePanel()));
    } catch (...) {
    }
}

void TfmMain::OpenHelp(const char* file) {
    const std::string path = IncludePath(config_.ProgramFolder, file);
    if (hooks_.OpenExternal)
        hooks_.OpenExternal(path);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)));
}

void TfmMain::ShowAbout() {
    // Created on first use and then reused; as a child of this window it is freed with it. The
    // focus option is applied at creation, the hint option on each call.
    if (about_ == nullptr) {
        about_ = new TfmAbout(this, hooks_.ReadIdentity);
        SetFormFocusRect(*about_, unit_.Options.ShowFocus);
    }
    ApplyShowHint(*about_, unit_.Options.ShowHint);
    about_->ShowDeviceInfo();
    about_->open();
}

void TfmMain::ShowError(const std::string& caption, const std::string& text) {
    if (hooks_.ShowError) {
        hooks_.ShowError(caption, text);
        return;
    }
    // Shown without a nested loop: the caller goes on at once.
    auto* box = new QMessageBox(QMessageBox::Critical, Q(caption), Q(text), QMessageBox::Ok, this);
    // open() returns at once, so the box has to free itself when the user closes it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TfmMain::ShowHint(const std::string& hint) {
    statusPane_->setText(Q(StatusHintText(hint)));
}

// ---- Screenshot ----

void TfmMain::ScreenShot() {
    QTimer::singleShot(200, this, [this] { WriteScreenShot(); });
}

// Does the widget and painter work here, then hands encoding and writing to the background.
// Everything the background needs is gathered into local values first, so that work does not touch
// the window.
void TfmMain::WriteScreenShot() {
    QWidget* window = ActiveWindowWidget();
    // An active panel without a window ends the command silently, with no file and no signal.
    if (window == nullptr) return;
    // The window renders itself: no grab of the screen, whatever lies over it.
    const QImage image = window->grab().toImage();
    TBitmap bitmap(image.width(), image.height());
    {
        // The inner block ends the painter before the bitmap is copied into the background
        // function.
        QPainter p(&bitmap.Image());
        p.drawImage(0, 0, image);
    }
    std::tm now{};
    if (hooks_.Now) {
        now = hooks_.Now();
    } else {
        const std::time_t t = std::time(nullptr);
        localtime_r(&t, &now);
    }
    const std::string folder = IncludePath(config_.ProgramFolder, "Screen/");
    const std::string name = ScreenShotFileName(config_.ProgramFolder, appTitle_, now);
    const bool reveal = unit_.Options.ScreenShotDir;
    // Shared by both functions, as the first stores the result that the second reads.
    auto ok = std::make_shared<bool>(false);
    QPointer<TfmMain> self(this);
    RunInBackground(
        [bitmap, folder, name, ok] {
            // The folder must exist before the atomic write, and a first screenshot may find none.
            ForceDir(folder);
            const std::vector<std::uint8_t> png =
                BitmapToPng(bitmap, TColorReduction::WindowsPalette, 0, 9, 8);
            *ok = WriteFileAtomic(
                name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        },
        [self, name, ok, reveal] {
            if (!self) return;
            // On failure only the error box appears: lastScreenShot_ keeps the previous path and
            // no signal is sent.
            if (!*ok) {
                self->ShowError(self->appTitle_, "Не удалось записать " + name);
                return;
            }
            // Set before the signal is emitted, so a slot that calls LastScreenShot() gets the new
            // path.
            self->lastScreenShot_ = name;
            if (reveal) {
                if (self->hooks_.RevealFile)
                    self->hooks_.RevealFile(name);
                else
                    RevealInFileManager(name);
            }
            emit self->ScreenShotSaved(Q(name));
        });
}

// ---- Keys and hints ----

bool TfmMain::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the application, the filter sees the events of every object. Only widgets whose
    // top-level window is this one are handled, so keys typed in a separate dialog pass through
    // untouched.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A key travels up the parents; only its first delivery counts.
            if (widget != QApplication::focusWidget() && QApplication::focusWidget() != nullptr)
                break;
            // Tested before mainShown_ and the key hook, so the shortcut works whichever window is
            // active and that window does not receive the key.
            if (key->key() == Qt::Key_Print && (key->modifiers() & Qt::ControlModifier)) {
                ScreenShot();
                return true;
            }
            // Until the show sequence has finished, keys take Qt's normal route.
            if (!hooks_.KeyDown || !mainShown_) break;
            const QWidget* active = ActiveWindowWidget();
            if (active != nullptr && !active->isEnabled()) break;
            // Passed by reference: the hook sets it to 0 to say the key is used up. Any other
            // value lets the original Qt event go on unchanged, even if the hook altered the code.
            int vk = VirtualKeyOf(key->key(), static_cast<int>(key->modifiers()));
            try {
                if (hooks_.KeyDown(GetActiveWindow(), vk,
                                   ShiftStateOf(static_cast<int>(key->modifiers()))) &&
                    vk == 0)
                    return true;  // the window took the key
            } catch (...) {
            }
            break;
        }
        case QEvent::Enter: {
            const QString tip = widget->toolTip();
            // A widget without a tooltip leaves the status text as it is; Leave clears it only for
            // a widget that has one.
            if (!tip.isEmpty()) ShowHint(tip.toStdString());
            break;
        }
        case QEvent::Leave:
            if (!widget->toolTip().isEmpty()) ShowHint("");
            break;
        case QEvent::ToolTip: {
            // The hint stays 5 s.
            if (!unit_.Options.ShowHint || widget->toolTip().isEmpty()) break;
            auto* help = static_cast<QHelpEvent*>(event);
            QToolTip::showText(help->globalPos(), widget->toolTip(), widget, {}, 5000);
            return true;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace vx
