// The main window driven as a user would, on the offscreen platform: the start and close
// sequences on manual timers, the menus with their shortcuts, the status hints, the
// screenshot, the active window and the car-parameter bar. Pictures go to the build's
// test-output folder.
#include <QContextMenuEvent>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "app/BackgroundWork.h"
#include "app/CarBar.h"
#include "app/DockHost.h"
#include "app/DockedWindows.h"
#include "app/MainForm.h"
#include "charts/framework/MainMenuEx.h"
#include "main/Program.h"
#include "platform/Files.h"
#include "tests/platform/TempDir.h"
#include "toolkit/DockManager.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

std::string ReadText(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// Creates the output folder first, because saving a picture does not. The picture is not compared
// with anything; only a failed save fails the test, which then goes on.
void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name));
}

// The form reaches the rest of the program through hooks, and here these write what they are asked
// into the vectors below and answer from the plain flags. A test sets the flags, calls Make,
// drives the form and compares the vectors.
class MainForm : public ::testing::Test {
protected:
    // The order of these members matters: folder is derived from dir, program is built on folder,
    // and form, declared after program and timers, is destroyed before them.
    test::TempDir dir;
    std::string folder = dir.path() + "/";
    TProgram program{folder};
    // Time for the form's timers passes only through Advance, so a test can stop one millisecond
    // before a timer is due.
    TManualTimers timers;
    std::unique_ptr<TfmMain> form;

    std::vector<std::string> opened;
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> errors;
    // The callback the form passes to InitDevice, empty until then. The test calls it to end the
    // search when it likes, with success or with an error text.
    std::function<void(bool, std::string)> initDone;
    std::vector<std::uint8_t> codes;
    std::vector<std::pair<TDockPanel, int>> copies;
    std::vector<int> pages;
    std::vector<std::string> asked;
    // The reply to each question the form asks through the Ask hook; the question's text goes to
    // asked.
    TAnswer answer = TAnswer::No;
    // The reply to RegRunning. StopRegistration is only recorded and does not clear this, so a
    // registration goes on until the test ends it.
    bool running = false;
    int signalMode = 0;
    // The reply to SteadyMs. It does not move with the manual timers, so a test of a time limit
    // has to advance both.
    std::int64_t clock = 0;
    // Has to be set before Make, which leaves the ShowError hook out when this is true, so that
    // the form brings up its own message box.
    bool realBoxes = false;
    struct TKey {
        TDockPanel window;
        int key;
        TShiftState shift;
        bool operator==(const TKey&) const = default;
    };
    std::vector<TKey> keys;

    std::vector<TDockPanel> created;
    // Builds, shows and activates the form. It can be called again after form.reset() to play a
    // second start on the same program; the recorded vectors are not cleared in between. The
    // ASSERT at its end leaves only Make, not the test that called it.
    void Make(std::vector<std::string> args = {}) {
        program.Units.SetReceiver(TNotifyUnit::Remark,
                                  [this](std::uint8_t c) { codes.push_back(c); });
        TMainFormHooks h;
        // Settings go through the real program, so the ini file in folder is really written at a
        // close and read by the next start.
        h.LoadSettings = [this] { program.Start(); };
        h.SaveSettings = [this] { program.Stop(); };
        h.InitDevice = [this](std::function<void(bool, std::string)> done) {
            calls.push_back("InitDevice");
            // The callback is kept and not called, so the search stays pending and the start has
            // to go on without its result.
            initDone = std::move(done);
        };
        h.RegRunning = [this] { return running; };
        h.StopRegistration = [this] { calls.push_back("StopRegistration"); };
        h.CloseDevice = [this] { calls.push_back("CloseDevice"); };
        h.CurSignalMode = [this] { return signalMode; };
        h.SignalUnsaved = [] { return true; };
        h.OpenDataFile = [this](const std::string& p, bool ask) {
            // The file is noted before the exception, so a failing file stands in the list too and
            // the test can see that the ones after it are still opened.
            opened.push_back(p + (ask ? " ask" : ""));
            if (p == "bad.vx4") throw std::runtime_error("unreadable");
        };
        h.FileOpen = [this] { calls.push_back("FileOpen"); };
        h.FileNew = [this] { calls.push_back("FileNew"); };
        h.CopySelection = [this](TDockPanel w, int kind) { copies.emplace_back(w, kind); };
        h.ShowOptions = [this](int page) { pages.push_back(page); };
        if (!realBoxes) {
            h.ShowError = [this](const std::string& c, const std::string& t) {
                errors.emplace_back(c, t);
            };
        }
        h.Ask = [this](const std::string& text) {
            asked.push_back(text);
            return answer;
        };
        // A fixed time makes the screenshot's name predictable. tm_year counts from 1900 and
        // tm_mon from 0, so 126 and 2 come out as 26 and 03 in that name.
        h.Now = [] {
            std::tm t{};
            t.tm_year = 126;
            t.tm_mon = 2;
            t.tm_mday = 4;
            t.tm_hour = 15;
            t.tm_min = 6;
            t.tm_sec = 7;
            return t;
        };
        h.SteadyMs = [this] { return clock; };
        h.CreatePanelWindow = [this](TDockPanel p) { created.push_back(p); };
        h.RevealFile = [this](const std::string& p) { calls.push_back("Reveal " + p); };
        h.KeyDown = [this](TDockPanel w, int& key, TShiftState shift) {
            // Noted before the key is cleared, so the list holds F5 (VK_F1 + 4) itself. The key
            // comes by reference, and the zero tells the form that it has been used.
            keys.push_back({w, key, shift});
            if (key == VK_F1 + 4) key = 0;  // taken
            return true;
        };
        form = std::make_unique<TfmMain>(program.Config, program.Main, program.Units, std::move(h),
                                         std::move(args), timers);
        form->show();
        form->activateWindow();
        // Shortcuts and key clicks depend on the window being active, and the window system may
        // grant that only later.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // A form still open is closed with the answers that let it go at once: no registration to wait
    // for, and No to the question about the signal. Background work is waited for before the
    // members and the temporary folder go.
    void TearDown() override {
        if (form && form->isVisible()) {
            running = false;
            answer = TAnswer::No;
            form->close();
        }
        WaitForBackgroundWork();
    }

    // Gives each direct child of a top menu as "caption|shortcut", or the caption alone without a
    // shortcut; a separator shows as "-". The recent-file items are left out, so the expected
    // lists hold the fixed commands.
    std::vector<std::string> Captions(const std::string& top) {
        std::vector<std::string> out;
        TMenuItem* item = form->Item(top);
        for (int i = 0; i < item->Count(); ++i) {
            const TMenuItem* c = item->Items(i);
            if (!c->Name.starts_with("miFileRecent"))
                out.push_back(c->Caption() +
                              (c->ShortCut() ? "|" + ShortCutToText(c->ShortCut()) : ""));
        }
        return out;
    }
};

TEST_F(MainForm, StartOpensTheFilesThenSearchesForTheUnitOnce) {
    // The switch is known in any mixture of cases and is not opened as a file. The unreadable file
    // stands in the middle to show that b.vx4 is still opened.
    Make({"a.vx4", "-DeBuG", "bad.vx4", "b.vx4"});
    EXPECT_TRUE(form->DebugMode());
    EXPECT_TRUE(form->MainShown());
    EXPECT_EQ(form->windowTitle(), "Vextor 4");
    form->SetCaption("Безымянный");
    EXPECT_EQ(form->windowTitle(), "Vextor 4 - Безымянный");
    EXPECT_EQ(opened, (std::vector<std::string>{"a.vx4 ask", "bad.vx4 ask", "b.vx4 ask"}));
    ASSERT_NE(program.Config.MainIni(), nullptr);
    EXPECT_TRUE(form->InitTimerRunning());
    EXPECT_TRUE(calls.empty());
    // The search is due 100 ms after the start: at 99 nothing has been called, at 100 InitDevice
    // has, and 500 ms more bring no second call.
    timers.Advance(99);
    EXPECT_TRUE(calls.empty());
    timers.Advance(1);
    timers.Advance(500);
    EXPECT_EQ(calls, std::vector<std::string>{"InitDevice"});
    EXPECT_FALSE(form->InitTimerRunning());

    // A file shows a signal: a failed search says nothing.
    signalMode = 1;
    initDone(false, "InitDevice 3 (11)");
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainForm, FailedSearchWithoutSignalIsReportedOnlyWithTheOption) {
    Make();
    timers.Advance(100);
    ASSERT_TRUE(initDone);
    initDone(false, "InitDevice 3 (11)");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, "Инициализация");
    EXPECT_NE(errors[0].second.find("устройства: InitDevice 3 (11).\r\n"), std::string::npos);
    // The kept callback is called again with other results: a success reports nothing, and after
    // it a failure with the option off stays silent as well, so the count remains 1.
    initDone(true, "");
    EXPECT_EQ(errors.size(), 1u);
    program.Main.Options.MessageNoInit = false;
    initDone(false, "x");
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(MainForm, TheErrorBoxDoesNotHoldUpTheStart) {
    realBoxes = true;
    Make();
    // Without a layout file the window opens centred.
    const QRect screen = form->screen()->geometry();
    EXPECT_EQ(form->x(), (screen.width() - form->width()) / 2);
    timers.Advance(100);
    initDone(false, "InitDevice 3 (11)");
    // initDone has returned while the box is still on the screen. A box running its own event loop
    // would have held the test at that call.
    QPointer<QMessageBox> box = form->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), "Инициализация");
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_TRUE(box->text().startsWith(
        "Не удалось выполнить инициализацию устройства: InitDevice 3 (11)."));
    SaveShot(*box, "TfmMain-InitError.png");
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    // The wait lets the events after the click run; the QPointer turns null by itself once the box
    // is destroyed.
    QTest::qWait(10);
    EXPECT_TRUE(box.isNull());  // closed and freed
}

TEST_F(MainForm, CloseWritesTheFilesInOrderAndKeepsTheLayout) {
    Make();
    form->AddRecentFile(folder + "one.vx4");
    std::ofstream(folder + "one.vx4") << "x";
    form->Docks().SetPanelVisible(dpSpa, true);
    form->Docks().SetActivePanel(dpSpa);
    const QRect frame(20, 30, 700, 500);
    form->setGeometry(frame);
    // The window system may apply a new geometry later, and closing before that would save the old
    // frame.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->geometry() == frame; }));
    EXPECT_TRUE(form->close());
    WaitForBackgroundWork();
    EXPECT_EQ(calls, std::vector<std::string>{"CloseDevice"});
    // The close has run SaveSettings and so program.Stop, after which the configuration holds no
    // ini any more and the file on disk can be read.
    EXPECT_EQ(program.Config.MainIni(), nullptr);
    const std::string ini = ReadText(folder + "Vexor4.ini");
    // Searching for neighbouring lines in one string also checks their order and their CR LF line
    // ends.
    EXPECT_NE(ini.find("FileListCount=1\r\nFileList0=" + folder + "one.vx4\r\n"),
              std::string::npos);
    EXPECT_NE(ini.find("[CarPrm]\r\npnEngine=1\r\n"), std::string::npos);
    EXPECT_NE(ini.find("cbCylinderOrder=1-3-4-2\r\n"), std::string::npos);
    ASSERT_TRUE(FileExists(folder + "Desktop.cfg"));

    // A new start takes the layout and the recent list back.
    form.reset();
    // The same TProgram serves both starts, so its mark that the options are loaded is cleared by
    // hand, as it would be in a new process.
    program.Main.MainOptionsLoaded = false;
    Make();
    EXPECT_TRUE(form->Docks().PanelVisible(dpSpa));
    EXPECT_FALSE(form->Docks().PanelVisible(dpCpx));
    // At the place and size it was closed with, not the first start's centred 800 x 619.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->geometry() == frame; }));
    EXPECT_EQ(form->GetActiveWindow(), dpSpa);
    EXPECT_TRUE(form->Item("miAnalyzeSpectrum")->Checked());
    EXPECT_EQ(form->RecentFiles().Files(), std::vector<std::string>{folder + "one.vx4"});
}

// The panel the user left in front of its tab group is in front again start after start,
// and the layout saved at each close is the one loaded: the window's first focus, which
// goes along the focus chain into the oscilloscope's panel behind the tabs, does not make
// that panel the active one. The layout loads before the window shows, as the show sequence
// loads it.
TEST(DockHostLayout, TheTabInFrontStaysInFrontStartAfterStart) {
    // shown lists the panels made visible besides the oscilloscope, which the host shows by
    // itself, and front is the panel brought before the others. The last case has the oscilloscope
    // itself in front.
    const struct {
        const char* name;
        std::vector<int> shown;
        int front;
    } cases[] = {
        // The third item of the group (the generator's hidden one counted) in front.
        {"secondary in front of the oscilloscope and efficacy", {dpSec, dpCyf}, dpSec},
        {"spectrum, the last of three", {dpSec, dpCmp, dpSpa}, dpSpa},
        {"oscilloscope in front", {dpCyf}, dpOsc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text;
        {
            // The first window lives in a scope of its own and is gone before the starts below;
            // only the layout text passes from one window to the next.
            QMainWindow window;
            window.resize(1000, 700);
            TDockHost host(window);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            for (const int panel : c.shown) host.SetPanelVisible(panel, true);
            host.SetActivePanel(c.front);
            QApplication::processEvents();
            ASSERT_TRUE(host.Manager().PanelInFront(c.front));
            text = host.SaveLayout();
        }
        // One start would not show a layout that changes a little each time, so every round loads
        // what the round before saved.
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            QMainWindow window;
            window.resize(1000, 700);
            TDockHost host(window);
            host.LoadLayout(text);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            QApplication::processEvents();
            EXPECT_TRUE(host.Manager().PanelInFront(c.front));
            EXPECT_EQ(host.ActivePanel(), c.front);
            const std::string saved = host.SaveLayout();
            // The first text comes from a window arranged by calls, so the save after the first
            // load is not compared with it. From the second start on, text is itself the save of a
            // loaded layout and has to come back unchanged.
            if (start > 1) {
                EXPECT_EQ(saved, text);
            }
            text = saved;
            if (start == 3 && c.front == dpSec)
                SaveShot(window, "DockHost-FrontTabAfterStarts.png");
        }
    }
}

TEST_F(MainForm, CloseDuringARegistrationWaitsRetriesAndGivesUp) {
    Make();
    running = true;
    // The close is refused for now: the form asks the registration to stop and tries again by
    // timer.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(calls, std::vector<std::string>{"StopRegistration"});
    EXPECT_TRUE(form->CloseTimerRunning());
    EXPECT_FALSE(form->close());  // the retry is pending
    running = false;
    // The clock and the timers move by the same 150 ms, so the retry finds the registration ended
    // and completes the close without another call to close().
    clock = 150;
    timers.Advance(150);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(calls.back(), "CloseDevice");

    // A running flag that never clears: the close goes on after 5 s.
    form.reset();
    calls.clear();
    Make();
    running = true;
    // Starting at 10000 instead of 0 shows that the limit is counted from the first attempt to
    // close and not from the clock's zero.
    clock = 10000;
    EXPECT_FALSE(form->close());
    // In steps of 150 ms the 5000 ms are passed at the 34th step, with 5100. The 40 rounds leave
    // some room and still end the loop if the window never closes.
    for (int i = 0; i < 40 && form->isVisible(); ++i) {
        clock += 150;
        timers.Advance(150);
    }
    EXPECT_FALSE(form->isVisible());
    // The other side of the limit: the form must not give up before the full 5 s, which end at
    // 15000.
    EXPECT_GE(clock, 15000);
    EXPECT_EQ(calls.back(), "CloseDevice");
}

TEST_F(MainForm, CancelOnTheSignalQuestionKeepsTheWindow) {
    Make();
    // The question needs this option together with an unsaved signal, which the SignalUnsaved hook
    // reports at each call.
    program.Main.Options.AskSaveNew = true;
    answer = TAnswer::Cancel;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(asked, std::vector<std::string>{kAskSaveSignal});
    // The question comes before the device is closed, so after Cancel the program can go on
    // working with it.
    EXPECT_TRUE(std::find(calls.begin(), calls.end(), "CloseDevice") == calls.end());
    // Yes without a way to save: the save failed, the window stays.
    answer = TAnswer::Yes;
    EXPECT_FALSE(form->close());
    answer = TAnswer::No;
    EXPECT_TRUE(form->close());
}

TEST_F(MainForm, MenusCarryTheirCaptionsShortcutsAndHints) {
    Make();
    EXPECT_EQ(
        Captions("miFile"),
        (std::vector<std::string>{
            "&Новый…|Ctrl+N", "&Открыть…|Ctrl+O", "&Сохранить…|Ctrl+S", "Сохранить &быстро|Alt+S",
            "Сохранить &выделенный участок…|Shift+Ctrl+S", "-", "В&ыход|Ctrl+Q"}));
    EXPECT_EQ(
        Captions("miEdit"),
        (std::vector<std::string>{"Копировать как &растровый рисунок|Shift+Ctrl+C",
                                  "Копировать как &векторный рисунок|Shift+Ctrl+X",
                                  "Копировать как &текстовый блок|Shift+Ctrl+T", "-",
                                  "&Комментарии|Ctrl+R", "Границы выделенного &участка…|Ctrl+B"}));
    EXPECT_EQ(Captions("miView")[0], "&Сохранить снимок активного окна|Ctrl+Prnt Scrn");
    std::vector<std::string> tops;
    for (int i = 0; i < form->Menu().Items().Count(); ++i)
        tops.push_back(form->Menu().Items().Items(i)->Caption());
    EXPECT_EQ(tops, (std::vector<std::string>{"&Файл", "&Правка", "&Вид", "&Анализ", "&Сервис",
                                              "Сп&равка"}));
    EXPECT_EQ(form->Item("miFileExit")->Hint, "Завершить работу приложения");
    EXPECT_FALSE(form->Item("miEditCopySelectBmp")->Bitmap().Empty());

    // Shortcuts through the real keyboard.
    QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"FileOpen", "FileNew"}));

    // A registration locks the file commands.
    program.Units.NotifyAll(ncode::RegStarted);
    EXPECT_FALSE(form->Item("miFileOpen")->Enabled());
    EXPECT_TRUE(form->Item("miFileExit")->Enabled());
    program.Units.NotifyAll(ncode::RegStopped);
    EXPECT_TRUE(form->Item("miFileOpen")->Enabled());

    // The File menu open, with two recent files.
    form->AddRecentFile("/data/first.vx4");
    form->AddRecentFile("/data/second.vx4");
    // The newest file comes first, so second.vx4 has the number 1. The four blanks at the end
    // belong to the caption.
    EXPECT_EQ(form->Item("miFileRecent1")->Caption(), "&1 /data/second.vx4    ");
    // The point lies on the first top item, so this click opens the File menu.
    QTest::mouseClick(&form->MenuBar(), Qt::LeftButton, {}, QPoint(15, 8));
    QTest::qWait(50);
    ASSERT_NE(form->MenuBar().DropDown(), nullptr);
    QWidget* popup = form->MenuBar().DropDown()->PopupWidget();
    ASSERT_NE(popup, nullptr);
    SaveShot(*popup, "TfmMain-FileMenu.png");
    form->MenuBar().DropDown()->ClosePopup();
    QTest::qWait(20);
}

TEST_F(MainForm, LockFixesThePanelsAndTheOscilloscopeNeverCloses) {
    Make();
    QDockWidget* osc = form->Docks().Panel(dpOsc);
    QDockWidget* sec = form->Docks().Panel(dpSec);
    EXPECT_FALSE(osc->features() & QDockWidget::DockWidgetClosable);
    EXPECT_TRUE(sec->features() & QDockWidget::DockWidgetClosable);
    // Each Click toggles the lock: the first takes every dock feature from the panel, the second
    // gives them back.
    form->Item("miViewLock")->Click();
    EXPECT_TRUE(form->Item("miViewLock")->Checked());
    EXPECT_EQ(sec->features(), QDockWidget::NoDockWidgetFeatures);
    form->Item("miViewLock")->Click();
    EXPECT_TRUE(sec->features() & QDockWidget::DockWidgetMovable);

    // The Analyze menu shows and hides a panel and keeps its check.
    form->Item("miAnalyzePressure")->Click();
    EXPECT_TRUE(form->Docks().PanelVisible(dpCpx));
    EXPECT_TRUE(form->Item("miAnalyzePressure")->Checked());
    // Showing a panel through the menu also makes it the active window, not just a visible one.
    EXPECT_EQ(form->GetActiveWindow(), dpCpx);
    form->Item("miAnalyzePressure")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpCpx));
    EXPECT_FALSE(form->Item("miAnalyzePressure")->Checked());
}

TEST_F(MainForm, OscilloscopeCaptionBarGoesWhileItStandsAlone) {
    Make();
    QWidget* oscCaption = form->Docks().Panel(dpOsc)->titleBarWidget();
    ASSERT_NE(oscCaption, nullptr);
    // The caption is hidden by a maximum height of 0 while its title bar widget stays installed.
    // With a second panel the limit goes back to 20, the dock style's caption height.
    EXPECT_EQ(oscCaption->maximumHeight(), 0);
    SaveShot(*form, "TfmMain-OscAlone.png");
    form->Item("miAnalyzeSpectrum")->Click();
    EXPECT_EQ(oscCaption->maximumHeight(), 20);
    EXPECT_EQ(form->DockStyle().CaptionHeight(), 20);
    SaveShot(*form, "TfmMain-OscAndSpectrum.png");
    form->Item("miAnalyzeSpectrum")->Click();
    EXPECT_EQ(oscCaption->maximumHeight(), 0);
}

TEST_F(MainForm, WithTheLockAnalyzeStillShowsPanelsAndDraggingIsRefused) {
    Make();
    form->Item("miViewLock")->Click();
    // Windows created during the start are forgotten, so that the first entry below comes from the
    // menu click.
    created.clear();
    form->Item("miAnalyzeEfficacy")->Click();
    EXPECT_TRUE(form->Docks().PanelVisible(dpCyf));
    EXPECT_EQ(created.front(), dpCyf);
    QDockWidget* cyf = form->Docks().Panel(dpCyf);
    EXPECT_EQ(cyf->features(), QDockWidget::NoDockWidgetFeatures);
    QWidget* caption = cyf->titleBarWidget();
    // The drag covers 200 pixels in each direction, so too short a move cannot be the reason why
    // the panel stays docked.
    QTest::mousePress(caption, Qt::LeftButton, Qt::ControlModifier, {20, 8});
    QTest::mouseMove(caption, {220, 208});
    QTest::mouseRelease(caption, Qt::LeftButton, Qt::ControlModifier, {220, 208});
    EXPECT_FALSE(cyf->isFloating());
    form->Item("miAnalyzeEfficacy")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpCyf));
    EXPECT_FALSE(form->Item("miAnalyzeEfficacy")->Checked());
}

TEST_F(MainForm, APanelShownOtherwiseThanByTheMenuCreatesItsWindow) {
    Make();
    created.clear();
    // As the tab menu or a restored layout would: the panel alone, not the menu item.
    form->Docks().Panel(dpSec)->show();
    // The window's creation, the menu check and the oscilloscope's caption all follow the panel's
    // visibility and not the menu click; a panel shown by any other route would otherwise stay
    // empty and unchecked.
    EXPECT_EQ(created, std::vector<TDockPanel>{dpSec});
    EXPECT_TRUE(form->Item("miAnalyzeSecondary")->Checked());
    EXPECT_EQ(form->Docks().Panel(dpOsc)->titleBarWidget()->maximumHeight(), 20);
}

TEST_F(MainForm, CaptionMenusOfTheOscilloscopeAndAnAnalysisPanel) {
    Make();
    // Commands that do not apply to a panel stay in the menu as invisible items, so the captions
    // are filtered by Visible. This is why the oscilloscope's list lacks "Закрыть".
    auto visible = [this](int panel) {
        TPopupMenu menu;
        form->Docks().Manager().BuildCaptionMenu(panel, menu.Items());
        EXPECT_TRUE(menu.OwnerDraw());
        std::vector<std::string> out;
        for (int i = 0; i < menu.Items().Count(); ++i)
            if (menu.Items().Items(i)->Visible()) out.push_back(menu.Items().Items(i)->Caption());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(visible(dpOsc), (V{"Расположить", "Отстыковать", "Развернуть", "Восстановить"}));
    EXPECT_EQ(visible(dpSpa),
              (V{"Расположить", "Закрыть", "Отстыковать", "Развернуть", "Восстановить"}));
    // The arrangement moves the panel and shows it.
    form->Docks().Manager().RunCommand(dpSpa, dcmArrange, 3);
    EXPECT_TRUE(form->Docks().PanelVisible(dpSpa));
    EXPECT_EQ(form->dockWidgetArea(form->Docks().Panel(dpSpa)), Qt::RightDockWidgetArea);
    EXPECT_TRUE(form->Item("miAnalyzeSpectrum")->Checked());
    SaveShot(*form, "TfmMain-SpectrumRight.png");
}

TEST_F(MainForm, TabMenuOfTheOscilloscopeAndTheSpectrum) {
    Make();
    // The spectrum joins the oscilloscope in one tab group, without which there would be no tab
    // bar to find further down.
    form->Item("miAnalyzeSpectrum")->Click();
    QTest::qWait(20);
    auto visible = [this](int panel) {
        TPopupMenu menu;
        EXPECT_TRUE(form->Docks().Manager().BuildTabMenu(panel, menu.Items()));
        std::vector<std::string> out;
        for (int i = 0; i < menu.Items().Count(); ++i)
            if (menu.Items().Items(i)->Visible()) out.push_back(menu.Items().Items(i)->Caption());
        // Index 2 counts the invisible items too: "Закрыть", "Отстыковать", "Закладки". It
        // therefore fits both panels, though the oscilloscope does not show the first.
        const TMenuItem* tabs = menu.Items().Items(2);
        for (int i = 0; i < tabs->Count(); ++i) EXPECT_TRUE(tabs->Items(i)->RadioItem());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(visible(dpOsc), (V{"Отстыковать", "Закладки", "Развернуть", "Восстановить"}));
    EXPECT_EQ(visible(dpSpa),
              (V{"Закрыть", "Отстыковать", "Закладки", "Развернуть", "Восстановить"}));

    // A right click on the oscilloscope's tab opens that menu.
    QTabBar* bar = form->Docks().Manager().TabBarOf(dpOsc);
    ASSERT_NE(bar, nullptr);
    int oscTab = 0;
    while (oscTab < bar->count() && bar->tabText(oscTab) != "Осциллограф") ++oscTab;
    // If no tab has the caption, the loop ends with oscTab equal to the count, and the test stops
    // here before it uses the index.
    ASSERT_LT(oscTab, bar->count());
    V shown;
    // Set up before the event is sent, because the menu runs its own event loop and sendEvent
    // returns only after it closes. The timer fires inside that loop, notes the visible actions
    // and closes the menu; without a popup, shown stays empty and the comparison fails.
    QTimer::singleShot(100, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions())
                if (a->isVisible()) shown.push_back(a->text().toStdString());
            menu->close();
        }
    });
    // The context-menu event a right click brings (the test's clicks skip the window system,
    // which makes it).
    const QPoint at = bar->tabRect(oscTab).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &click);
    EXPECT_EQ(shown, (V{"Отстыковать", "Закладки", "Развернуть", "Восстановить"}));
}

TEST_F(MainForm, RecentItemOpensItsFile) {
    Make();
    form->AddRecentFile("/data/first.vx4");
    form->AddRecentFile("/data/second.vx4");
    // The newest file is item 1, so item 2 is the one added first. Make had no files to open, so
    // the list holds just this one.
    form->Item("miFileRecent2")->Click();
    EXPECT_EQ(opened, std::vector<std::string>{"/data/first.vx4 ask"});
}

TEST_F(MainForm, StatusPaneShowsHintsOfControlsAndMenuItems) {
    Make();
    QWidget* edit = form->CarBar().seSparkAngle;
    // Enter and Leave are sent straight to the control, so the result does not depend on where the
    // real pointer stands.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(edit, &enter);
    EXPECT_EQ(form->StatusPane().text().toStdString(),
              "Задайте значение угла опережения зажигания (-50…99°)");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(edit, &leave);
    EXPECT_TRUE(form->StatusPane().text().isEmpty());
    using namespace std::string_literals;
    // A hint holds a short text, a zero character and a long text; the pane shows the long one
    // with its line break turned into ". ". The s suffix keeps the zero inside the string, where a
    // plain literal would end at it.
    form->ShowHint("кратко\0Подробно\r\nвторая строка"s);
    EXPECT_EQ(form->StatusPane().text().toStdString(), "Подробно. вторая строка");
}

TEST_F(MainForm, ActiveWindowDecidesCopyOptionsPageAndScreenShot) {
    Make();
    // A label gives the spectrum panel a window of its own, whose size the screenshot is compared
    // with later.
    auto* spectrum = new QLabel("spectrum");
    spectrum->resize(200, 100);
    form->Docks().Dock(dpSpa, spectrum);
    // Each row gives the panel made active (-1 for none), the window the form then reports, the
    // number of copy requests and the options page. With no panel or with dpGen active, the
    // oscilloscope is reported. The rows build on each other, since panels stay shown, and the
    // last one leaves dpSpa active for the keys and the screenshot below.
    const struct {
        int panel;
        TDockPanel window;
        int copies;
        int page;
    } cases[] = {{-1, dpOsc, 1, 0},
                 {dpGen, dpOsc, 1, 0},
                 {dpSec, dpSec, 1, 4},
                 {dpCpx, dpCpx, 0, 0},
                 {dpSpa, dpSpa, 0, 0}};
    for (const auto& c : cases) {
        if (c.panel >= 0) form->Docks().SetPanelVisible(c.panel, true);
        form->Docks().SetActivePanel(c.panel);
        EXPECT_EQ(form->GetActiveWindow(), c.window) << c.panel;
        copies.clear();
        pages.clear();
        form->Item("miEditCopySelectEmf")->Click();
        form->Item("miToolsOptions")->Click();
        EXPECT_EQ(static_cast<int>(copies.size()), c.copies) << c.panel;
        if (c.copies != 0) {
            // The second value is the kind of copy, and 1 is what the vector-picture command
            // passes.
            EXPECT_EQ(copies[0], std::make_pair(c.window, 1));
        }
        EXPECT_EQ(pages, std::vector<int>{c.page}) << c.panel;
    }

    // Keys go to the active window first.
    keys.clear();
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : form.get(), Qt::Key_F5, Qt::ShiftModifier);
    // QTest presses Shift as a key of its own before F5, so the hook sees two keys, both with the
    // shift state set.
    EXPECT_EQ(keys, (std::vector<TKey>{{dpSpa, VK_SHIFT, ssShift}, {dpSpa, VK_F1 + 4, ssShift}}));

    // Ctrl+PrintScreen with the spectrum panel active: its window, named by the clock.
    program.Main.Options.ScreenShotDir = true;
    // The spy exists before the key is pressed, and its wait runs the event loop until the picture
    // has been saved.
    QSignalSpy saved(form.get(), &TfmMain::ScreenShotSaved);
    QTest::keyClick(focus != nullptr ? focus : form.get(), Qt::Key_Print, Qt::ControlModifier);
    ASSERT_TRUE(saved.wait(5000));
    const std::string shot = folder + "Screen/Vextor 4 26.03.04 15-06-07.png";
    EXPECT_EQ(form->LastScreenShot(), shot);
    QImage image(QString::fromStdString(shot));
    // The picture has the size of the docked label, so it shows the panel's window and not the
    // whole form.
    EXPECT_EQ(image.size(), spectrum->size());
    EXPECT_EQ(calls.back(), "Reveal " + shot);
    SaveShot(*form, "TfmMain.png");
}

// A closed panel is no longer the active one, whichever way it was closed and wherever it
// stood: the keys (F9, the oscilloscope's "Пуск" and an analysis window's "Анализ") go to
// the oscilloscope again, as after the menu "Анализ" hid it, never to the window out of
// sight.
TEST_F(MainForm, APanelClosedAnyWayLeavesTheKeysToTheOscilloscope) {
    Make();
    enum TPlace { Tabbed, Beside, Floating };
    // The close button is looked up by its object name. The ASSERTs leave only this lambda, so a
    // missing button shows again further down, where the panel is still visible.
    const auto captionX = [](QDockWidget& dock) {
        auto* button = dock.titleBarWidget()->findChild<QToolButton*>("dockClose");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto menu = [this](QDockWidget&) { form->Item("miAnalyzeElectrical")->Click(); };
    const auto captionMenu = [this](QDockWidget&) {
        form->Docks().Manager().RunCommand(dpPwr, dcmClose);
    };
    const auto tabMenu = [this](QDockWidget&) {
        form->Docks().Manager().RunCommand(dpPwr, dcmTabClose);
    };
    // As the window system's close of a floating window comes.
    const auto windowSystem = [](QDockWidget& dock) { dock.close(); };
    // Each row joins a way of closing with the place the panel stands in before. The closers share
    // one signature, so those that work through the menu or the manager just ignore the dock they
    // are given.
    const struct {
        const char* way;
        TPlace place;
        std::function<void(QDockWidget&)> close;
    } ways[] = {
        {"the menu Анализ, tabbed", Tabbed, menu},
        {"the caption's ×, tabbed", Tabbed, captionX},
        {"the tab menu's Закрыть", Tabbed, tabMenu},
        {"the menu Анализ, beside", Beside, menu},
        {"the caption's ×, beside", Beside, captionX},
        {"the caption menu's Закрыть, beside", Beside, captionMenu},
        {"the menu Анализ, floating", Floating, menu},
        {"the caption's ×, floating", Floating, captionX},
        {"the window system, floating", Floating, windowSystem},
    };
    QDockWidget* dock = form->Docks().Panel(dpPwr);
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // The panel is hidden at the top of each round, so this click shows it; the ASSERT after
        // the close keeps that true for the next round.
        form->Item("miAnalyzeElectrical")->Click();
        QTest::qWait(20);
        ASSERT_TRUE(form->Docks().PanelVisible(dpPwr));
        // For the docked places this also brings the panel back from the floating state a round
        // before may have left. It has to come before the arranging and the tabbing.
        form->Docks().Manager().Float(dpPwr, w.place == Floating);
        if (w.place == Beside) form->Docks().Manager().RunCommand(dpPwr, dcmArrange, 3);
        if (w.place == Tabbed) form->tabifyDockWidget(form->Docks().Panel(dpOsc), dock);
        form->Docks().SetActivePanel(dpPwr);
        QTest::qWait(20);
        ASSERT_EQ(dock->isFloating(), w.place == Floating);
        ASSERT_EQ(form->GetActiveWindow(), dpPwr);
        w.close(*dock);
        QTest::qWait(20);
        ASSERT_FALSE(form->Docks().PanelVisible(dpPwr));
        EXPECT_FALSE(form->Item("miAnalyzeElectrical")->Checked());
        EXPECT_EQ(form->GetActiveWindow(), dpOsc);
        keys.clear();
        // Looked up anew after the close, because the widget that had the focus may have been in
        // the closed panel.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : form.get(), Qt::Key_F9);
        // VK_F1 + 8 is F9. Without a modifier there is a single entry, and it has to name the
        // oscilloscope.
        EXPECT_EQ(keys, (std::vector<TKey>{{dpOsc, VK_F1 + 8, 0}}));
    }
    SaveShot(*form, "TfmMain-ElectricalClosed.png");
}

TEST_F(MainForm, CarBarScrollsMarksAndAnnounces) {
    Make();
    TCarBar& bar = form->CarBar();
    form->resize(640, 480);
    QTest::qWait(20);
    ASSERT_LT(bar.width(), 672);  // the menu bar takes its part
    // The two scroll buttons are there only while the bar is too narrow for its panels; at 1200
    // pixels they are gone and the scroll position is back at 0.
    EXPECT_TRUE(bar.btCarPrmRight->isVisible());
    EXPECT_TRUE(bar.btCarPrmLeft->isVisible());
    QTest::mouseClick(bar.btCarPrmRight, Qt::LeftButton);
    // FirstCarPanel is the index of the panel at the strip's left edge, so after one step panel 1
    // stands at x = 0.
    EXPECT_EQ(bar.FirstCarPanel(), 1);
    EXPECT_EQ(bar.CarPanels[1]->x(), 0);
    for (int i = 0; i < 6; ++i) QTest::mouseClick(bar.btCarPrmRight, Qt::LeftButton);
    // Never further than needed: the last panel ends at the strip's right edge.
    EXPECT_LT(bar.FirstCarPanel(), 6);
    // QRect::right() is left + width - 1, so 1 is added to get the edge that compares with a
    // width.
    EXPECT_EQ(bar.CarPanels[6]->geometry().right() + 1, bar.pnCarPrmTool->width());
    SaveShot(*form->menuWidget(), "TfmMain-CarBarScrolled.png");
    QTest::mouseClick(bar.btCarPrmLeft, Qt::LeftButton);
    // One step back pushes the last panel beyond the strip's right edge again.
    EXPECT_GT(bar.CarPanels[6]->geometry().right() + 1, bar.pnCarPrmTool->width());
    form->resize(1200, 619);
    QTest::qWait(20);
    EXPECT_FALSE(bar.btCarPrmRight->isVisible());
    EXPECT_EQ(bar.FirstCarPanel(), 0);
    EXPECT_EQ(bar.pnCarPrm->geometry().right() + 1, bar.width());

    // Typed into the firing order: letters are dropped, a valid order limits the trigger.
    codes.clear();
    QLineEdit* order = bar.cbCylinderOrder->lineEdit();
    order->selectAll();
    QTest::keyClicks(order, "1-x3-2a");
    EXPECT_EQ(order->text().toStdString(), "1-3-2");
    EXPECT_EQ(bar.cbCylinderOrder->FrameColor(), clBtnShadow);
    EXPECT_EQ(bar.seCylinderTrigger->Max(), 3);
    EXPECT_FALSE(codes.empty());
    // After typing, CarBarChanged names the control that was edited; after loading the options it
    // gives the form itself, for all values at once.
    EXPECT_EQ(form->CarBarChanged(), bar.cbCylinderOrder);
    // 1-3-4 names three cylinders, though not all of 1..3: valid, the trigger up to 3.
    order->end(false);
    // end(false) puts the cursor behind the text without a selection, so Backspace takes just the
    // last digit and leaves "1-3-".
    QTest::keyClick(order, Qt::Key_Backspace);
    QTest::keyClick(order, Qt::Key_4);
    EXPECT_EQ(order->text().toStdString(), "1-3-4");
    EXPECT_EQ(bar.cbCylinderOrder->FrameColor(), clBtnShadow);
    // The limit is the number of cylinders named and not the highest one: 1-3-4 gives 3, not 4.
    EXPECT_EQ(bar.seCylinderTrigger->Max(), 3);
    // A repeated cylinder is red and leaves the limit as it was.
    QTest::keyClick(order, Qt::Key_Backspace);
    // Read after the Backspace, because the text "1-3-" in between may itself have moved the
    // limit. Only the repeated 3 must leave it alone.
    const int limit = bar.seCylinderTrigger->Max();
    QTest::keyClick(order, Qt::Key_3);
    EXPECT_EQ(bar.cbCylinderOrder->FrameColor(), clRed);
    EXPECT_EQ(bar.seCylinderTrigger->Max(), limit);
    QLineEdit* cps = bar.cbCps->lineEdit();
    cps->selectAll();
    // A pattern still being typed, ending in a plus, is not marked as wrong. The five Backspaces
    // then take away its five characters, and the empty text is accepted too.
    QTest::keyClicks(cps, "60-2+");
    EXPECT_EQ(bar.cbCps->FrameColor(), clBtnShadow);
    QTest::keyClick(cps, Qt::Key_Backspace);
    QTest::keyClick(cps, Qt::Key_Backspace);
    QTest::keyClick(cps, Qt::Key_Backspace);
    QTest::keyClick(cps, Qt::Key_Backspace);
    QTest::keyClick(cps, Qt::Key_Backspace);
    EXPECT_TRUE(cps->text().isEmpty());
    EXPECT_EQ(bar.cbCps->FrameColor(), clBtnShadow);

    // Loading the options announces once, for all values.
    IniFile ini;
    // pnRpmStr=0 hides the panel with index 3, and the panel menu's item with the same index
    // brings it back below.
    ini.LoadFromText("[CarPrm]\r\ncbCylinderOrder=1-2\r\nseEngineVh=2400\r\npnRpmStr=0\r\n");
    codes.clear();
    bar.LoadCarBar(ini);
    EXPECT_EQ(codes, std::vector<std::uint8_t>{ncode::CarBarChanged});
    EXPECT_EQ(form->CarBarChanged(), form.get());
    EXPECT_EQ(bar.Values().EngineVh, 2400);
    EXPECT_TRUE(bar.CarPanels[3]->isHidden());

    // The panel menu toggles a panel back.
    bar.PanelMenu().Items().Items(3)->Click();
    EXPECT_FALSE(bar.CarPanels[3]->isHidden());
    SaveShot(*form->menuWidget(), "TfmMain-CarBar.png");
}

TEST_F(MainForm, ListFilesReplaceTheBuiltInLists) {
    ForceDir(folder + "Options/");
    // The list files have to be there before Make, since the form's lists are compared right after
    // the start.
    std::ofstream(folder + "Options/CylinderOrder.txt", std::ios::binary) << "1-2-3\r\n1-3-2\r\n";
    std::ofstream(folder + "Options/CpsConfig.txt", std::ios::binary) << "";
    Make();
    EXPECT_EQ(form->CarBar().CylinderOrderItems(), (std::vector<std::string>{"1-2-3", "1-3-2"}));
    // The box shows the first line of the file, where a start without the file has 1-3-4-2.
    EXPECT_EQ(form->CarBar().cbCylinderOrder->currentText().toStdString(), "1-2-3");
    // An empty list file counts as none, so the built-in patterns and their default stay.
    EXPECT_EQ(form->CarBar().CpsItems(), kBuiltInCpsPatterns);
    EXPECT_EQ(form->CarBar().cbCps->currentText().toStdString(), "60-2+20");
}

}  // namespace
}  // namespace vx
