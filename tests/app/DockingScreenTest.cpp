// The docking menu's arrangements and floating on a laptop's 1024 x 600 screen under a
// window manager (the window system places, frames and stacks the windows): the main window
// never grows past the screen whatever the panels' places, a place saved wider than the
// screen comes back inside it, and a floated panel lies on the screen, docks back from its
// menu and comes up in front of the main window at the next start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>

#include <memory>
#include <string>

#include "app/BackgroundWork.h"
#include "app/DockHost.h"
#include "app/DockedWindows.h"
#include "app/MainForm.h"
#include "platform/Files.h"
#include "tests/app/MainWindowReach.h"
#include "toolkit/DockManager.h"
#include "toolkit/Menus.h"

namespace vx {
namespace {

// A start of the program on the test's folder (its "Desktop.cfg" included).
struct TStart {
    TProgram program;
    TAnalysisWindows windows{TAnalysisWindows::ProgramEntries(program)};
    std::unique_ptr<TfmMain> form;

    TStart(const std::string& folder, TTimerService& timers) : program(folder) {
        windows.ConnectUnits(program);
        TMainFormHooks h;
        h.LoadSettings = [this] { program.Start(); };
        h.SaveSettings = [this] { program.Stop(); };
        h.ControlHeld = [] { return false; };
        windows.ConnectHooks(h);
        form = std::make_unique<TfmMain>(program.Config, program.Main, program.Units, std::move(h),
                                         std::vector<std::string>{}, timers);
        windows.SetForm(form.get());
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // The window system's placing and framing.
        QTest::qWait(200);
    }
    ~TStart() {
        form->close();
        form.reset();
        WaitForBackgroundWork();
    }
};

// A window lies on the screen's free area: its frame, the window system's title bar with
// it, or (where the window system's border may overhang by a pixel) its client area.
void ExpectOnScreen(const QWidget& w, const char* what, bool frame = true) {
    const QRect area = w.screen()->availableGeometry();
    const auto place = [&] { return frame ? w.frameGeometry() : w.geometry(); };
    const bool inside = QTest::qWaitFor([&] { return area.contains(place()); }, 4000);
    const QRect r = place();
    EXPECT_TRUE(inside) << what << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                        << r.height() << " on " << area.width() << "x" << area.height();
}

// The caption menu's item of a command, as the menu opens it.
TMenuItem* CaptionItem(TMenu& menu, int command) {
    for (int i = 0; i < menu.Items().Count(); ++i)
        if (DockCommandOf(*menu.Items().Items(i)) == command) return menu.Items().Items(i);
    return nullptr;
}

class DockingScreen : public test::MainWindowReach {
protected:
    DockingScreen() { keepStartSize = true; }
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
        test::MainWindowReach::SetUp();
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
    }
    std::string Layout() const { return folder + "Desktop.cfg"; }
    static bool Shot(QWidget& w, const QString& name) {
        return w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/Docking-" + name + ".png");
    }
};

// Each arrangement of the docking menu on the electrical and the secondary panels, docked
// and floating: the main window stays within the screen, "По центру" puts the panel in the
// tab group, and the place saved at the close fits the screen.
TEST_F(DockingScreen, NoArrangementGrowsTheMainWindowPastTheScreen) {
    const char* names[] = {"centre", "left", "top", "right", "bottom"};
    for (const auto& [panel, item] :
         {std::pair{dpPwr, "miAnalyzeElectrical"}, std::pair{dpSec, "miAnalyzeSecondary"}}) {
        form->Item(item)->Click();
        QTest::qWait(100);
        for (const bool floating : {false, true})
            for (const int tag : {1, 2, 3, 4, 0}) {
                SCOPED_TRACE(std::string(kDockPanelCaptions[panel]) + " " + names[tag] +
                             (floating ? " from floating" : ""));
                TDockManager& docks = form->Docks().Manager();
                if (floating) docks.RunCommand(panel, dcmFloat);
                docks.RunCommand(panel, dcmArrange, tag);
                QTest::qWait(250);
                EXPECT_FALSE(docks.Panel(panel)->isFloating());
                ExpectOnScreen(*form, "the main window", false);
                EXPECT_LE(form->frameGeometry().width(), form->screen()->geometry().width() + 2);
                if (tag == 0) {
                    EXPECT_NE(docks.TabBarOf(panel), nullptr) << "not in the tab group";
                }
                EXPECT_TRUE(Shot(*form, QString("%1-%2%3")
                                            .arg(panel)
                                            .arg(names[tag])
                                            .arg(floating ? "-floating" : "")));
            }
    }
    form->close();
    WaitForBackgroundWork();
    std::string text;
    ASSERT_TRUE(ReadWholeFile(Layout(), text, 1 << 20));
    const std::size_t at = text.find("Window=");
    ASSERT_NE(at, std::string::npos);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "Window=%d,%d,%d,%d", &x, &y, &w, &h), 4);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(w, area.width());
    EXPECT_LE(h, area.height());
}

// A place saved on a wider screen (or by a window grown past this one's edge) comes back on
// the screen at the next start.
TEST_F(DockingScreen, APlaceSavedWiderThanTheScreenComesInside) {
    form->close();
    form.reset();
    WaitForBackgroundWork();
    for (const char* place : {"51,30,1553,540,0", "-400,-80,1688,900,0", "700,400,800,500,0"}) {
        SCOPED_TRACE(place);
        test::TempDir::WriteBytes(
            Layout(), std::string("[Desktop]\r\nVersion=3\r\nWindow=") + place + "\r\n");
        TStart start(folder, timers);
        ExpectOnScreen(*start.form, "the main window");
    }
}

// "Отстыковать" floats the panel whole on the screen in front; its menu then offers
// "Пристыковать", which docks it back; floated again, it comes up on the screen in front of
// the main window at the next start.
TEST_F(DockingScreen, AFloatedPanelLiesOnTheScreenDocksBackAndComesUpInFront) {
    form->Item("miAnalyzeElectrical")->Click();
    QTest::qWait(100);
    QDockWidget* dock = form->Docks().Panel(dpPwr);
    const auto inFront = [](QDockWidget* d) {
        const QWindow* top = QGuiApplication::topLevelAt(d->frameGeometry().center());
        return top != nullptr && top == d->windowHandle();
    };
    const auto floatByMenu = [&](TfmMain& f, const char* caption) {
        TPopupMenu menu(&f);
        f.Docks().Manager().BuildCaptionMenu(dpPwr, menu.Items());
        TMenuItem* item = CaptionItem(menu, dcmFloat);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->Visible() && item->Enabled());
        EXPECT_EQ(item->Caption(), caption);
        item->Click();
        QTest::qWait(300);
    };
    floatByMenu(*form, "Отстыковать");
    ASSERT_TRUE(dock->isFloating());
    ExpectOnScreen(*dock, "the floating panel");
    EXPECT_TRUE(inFront(dock));
    EXPECT_TRUE(Shot(*dock, "floating"));
    floatByMenu(*form, "Пристыковать");
    EXPECT_FALSE(dock->isFloating());
    EXPECT_TRUE(form->Docks().PanelVisible(dpPwr));
    ExpectOnScreen(*form, "the main window", false);
    floatByMenu(*form, "Отстыковать");
    ASSERT_TRUE(dock->isFloating());
    form->close();
    form.reset();
    WaitForBackgroundWork();

    TStart next(folder, timers);
    QDockWidget* again = next.form->Docks().Panel(dpPwr);
    ASSERT_TRUE(again->isFloating());
    ASSERT_TRUE(again->isVisible());
    ExpectOnScreen(*again, "the floating panel");
    EXPECT_TRUE(QTest::qWaitFor([&] { return inFront(again); }, 2000))
        << "the floating panel is behind the main window";
    ExpectOnScreen(*next.form, "the main window");
}

}  // namespace
}  // namespace vx
