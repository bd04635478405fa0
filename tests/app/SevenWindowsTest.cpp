// The seven docked windows on a real X server at a laptop's 1024 x 600, the main window at
// its first-start size. Each analysis window docked beside the oscilloscope fits the main
// window as it is: opening it (and running the electrical one) neither widens nor moves the
// main window, and its page does not scroll sideways. The main menu's keys: after a
// click on the window's chart, Alt with each menu's underlined letter as the Russian layout
// types it (Alt+Ф for "Файл", Alt+А for "Анализ" …) opens that menu, ahead of the chart
// tools and the windows' own Alt keys on the same key; the oscilloscope's Alt+A (the Latin
// layout) switches the channels and opens nothing; the Russian letters also typed on the
// X server's keyboard in its Russian layout. A screenshot of every open menu. The
// electrical window's results outlive its panel closed with the caption's × or from the
// menu alike, also when F9 is pressed for the oscilloscope while the panel is closed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/electrical/PwrWindow.h"
#include "analyses/tools/SimSensors.h"
#include "app/BackgroundWork.h"
#include "app/DockHost.h"
#include "app/DockedWindows.h"
#include "app/MainForm.h"
#include "app/MainOptions.h"
#include "charts/framework/MainMenuEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "core/acquisition/Registration.h"
#include "core/general/ThreadJoiner.h"
#include "core/link/DevLink.h"
#include "main/AnalysisWiring.h"
#include "main/DeviceWorker.h"
#include "main/OscWiring.h"
#include "main/Program.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "tests/analyses/common/SavedPresetRecord.h"
#include "tests/datafile/Golden.h"
#include "tests/platform/TempDir.h"
#include "toolkit/DockManager.h"
#include "toolkit/Menus.h"
#include "toolkit/QtMainThread.h"
#include "toolkit/StringGrid.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

// Alt down, the key with Alt, Alt up, as the keyboard sends them, to the widget with the
// focus (through the application's filters, as a real key).
void TypeAltKey(QWidget* w, int key) {
    const auto send = [w](QEvent::Type type, int k, Qt::KeyboardModifiers m) {
        QKeyEvent e(type, k, m);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::KeyPress, Qt::Key_Alt, {});
    send(QEvent::KeyPress, key, Qt::AltModifier);
    send(QEvent::KeyRelease, key, Qt::AltModifier);
    send(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
}
// What was queued through the event loop (the bar's selection, its drop-down).
void SettleEvents() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

struct TDockedWindow {
    TDockPanel Panel;
    const char* Item;  // the Analyze menu's item; nullptr: the oscilloscope, always there
    const char* Name;
};
constexpr TDockedWindow kSeven[] = {
    {dpOsc, nullptr, "Osc"},
    {dpSec, "miAnalyzeSecondary", "Secondary"},
    {dpCyf, "miAnalyzeEfficacy", "Efficacy"},
    {dpCmp, "miAnalyzeCompare", "Compare"},
    {dpCpx, "miAnalyzePressure", "Pressure"},
    {dpSpa, "miAnalyzeSpectrum", "Spectrum"},
    {dpPwr, "miAnalyzeElectrical", "Electrical"},
};

// The top-level items in the bar's order and the letter each underlines, as the Russian
// layout types it (Qt's key is the capital's code point).
struct TMenuKey {
    int Key;
    const char* Caption;
};
constexpr TMenuKey kMenuKeys[] = {
    {0x0424, "&Файл"},   {0x041F, "&Правка"}, {0x0412, "&Вид"},
    {0x0410, "&Анализ"}, {0x0421, "&Сервис"}, {0x0420, "Сп&равка"},
};

// The main window at its first-start size with the program's oscilloscope window docked and
// the six analysis windows of the program's table.
class SevenWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";
        table.ConnectUnits(program);
        TMainFormHooks h;
        h.LoadSettings = [this] { program.Start(); };
        h.SaveSettings = [this] { program.Stop(); };
        h.ControlHeld = [] { return false; };
        // As the program: the oscilloscope's keys first, the analysis windows' chained on.
        ConnectOscKeys(h);
        table.ConnectHooks(h);
        form = std::make_unique<TfmMain>(program.Config, program.Main, program.Units, std::move(h),
                                         std::vector<std::string>{}, timers);
        table.SetForm(form.get());
        osc = dynamic_cast<TfmOsc*>(CreateProgramOscWindow(
            {program, mainThread, joiner, link, device, registration, *form}, nullptr));
        ASSERT_NE(osc, nullptr);
        form->SetOscWindow(osc);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
    }
    void TearDown() override {
        if (form) {
            if (TPopupMenu* p = form->MenuBar().DropDown()) p->ClosePopup();
            SettleEvents();
            form->close();
        }
        form.reset();
        WaitForBackgroundWork();
    }

    // The window brought forward and its largest chart.
    TChart* Show(const TDockedWindow& w) {
        if (w.Item != nullptr && !form->Docks().PanelVisible(w.Panel)) form->Item(w.Item)->Click();
        form->Docks().SetActivePanel(w.Panel);
        QTest::qWait(100);
        QWidget* page = form->Docks().Window(w.Panel);
        if (page == nullptr) return nullptr;
        TChart* best = nullptr;
        for (TChart* c : page->findChildren<TChart*>()) {
            if (!c->isVisible()) continue;
            if (best == nullptr || c->width() * c->height() > best->width() * best->height())
                best = c;
        }
        return best;
    }
    // The oscilloscope brought forward with channels 1 and 2 on and the first tab active;
    // its chart.
    TChart* ShowOscWithTwoChannels() {
        TChart* chart = Show(kSeven[0]);
        osc->ChannelTabs().pcCh->setCurrentIndex(0);
        for (int ch : {0, 1})
            if (!osc->Controls.Ch[static_cast<std::size_t>(ch)].On)
                osc->ChannelTabs().btOnOff[static_cast<std::size_t>(ch)]->click();
        return chart;
    }
    // A click in the middle of the chart's visible part; the key goes where the focus went.
    QWidget* ClickChart(TChart* chart) {
        const QRect shown = chart->visibleRegion().boundingRect();
        const QPoint at = shown.isEmpty() ? chart->rect().center() : shown.center();
        QTest::mouseClick(chart, Qt::LeftButton, {}, at);
        SettleEvents();
        QWidget* focus = QApplication::focusWidget();
        return focus != nullptr ? focus : chart;
    }
    void CloseMenu() {
        if (TPopupMenu* p = form->MenuBar().DropDown()) p->ClosePopup();
        EXPECT_TRUE(QTest::qWaitFor([this] { return form->MenuBar().SelectedIndex() < 0; }, 2000))
            << "the menu bar keeps its selection";
        SettleEvents();
    }
    bool Shot(const QString& name) {
        // The whole screen: the open drop-down is a window of its own.
        return form->screen()->grabWindow(0).save(QString(VX_TEST_OUTPUT_DIR) + "/MenuKeys-" +
                                                  name + ".png");
    }

    test::TempDir dir;
    std::string folder = dir.path() + "/";
    TProgram program{folder};
    QtMainThread mainThread;
    ThreadJoiner joiner;
    DevLink link;
    TDeviceWorker device{link, mainThread};
    TRegistration registration{link, mainThread, joiner};
    TManualTimers timers;
    TAnalysisWindows table{TAnalysisWindows::ProgramEntries(program)};
    std::unique_ptr<TfmMain> form;
    TfmOsc* osc = nullptr;
};

TEST_F(SevenWindows, EveryMenuOpensFromEachWindowAfterAClickOnItsChart) {
    TMainMenuEx& bar = form->MenuBar();
    ASSERT_EQ(bar.Layout().Count(), static_cast<int>(std::size(kMenuKeys)));
    for (const TDockedWindow& w : kSeven) {
        SCOPED_TRACE(w.Name);
        TChart* chart = Show(w);
        ASSERT_NE(chart, nullptr) << "a chart to click";
        const QWidget* page = form->Docks().Window(w.Panel);
        for (int i = 0; i < static_cast<int>(std::size(kMenuKeys)); ++i) {
            const TMenuKey& k = kMenuKeys[i];
            SCOPED_TRACE(k.Caption);
            ASSERT_EQ(bar.Layout().Captions[static_cast<std::size_t>(i)], k.Caption);
            QWidget* target = ClickChart(chart);
            EXPECT_TRUE(target == page || page->isAncestorOf(target))
                << "the click left the focus on " << target->objectName().toStdString();
            TypeAltKey(target, k.Key);
            EXPECT_TRUE(QTest::qWaitFor([&] { return bar.DroppedDown(); }, 2000));
            EXPECT_EQ(bar.SelectedIndex(), i);
            if (bar.DroppedDown()) {
                EXPECT_EQ(bar.DropDown()->PopupWidget(), QApplication::activePopupWidget());
            }
            EXPECT_TRUE(Shot(QString("%1-%2").arg(w.Name).arg(i)));
            CloseMenu();
            ASSERT_EQ(bar.SelectedIndex(), -1);
        }
    }
}

// One press, one action: Alt+Ф (the Russian layout) opens "Файл" and leaves the channels
// alone; Alt+A (the Latin layout) leaves only the active channel on and opens nothing, also
// when Alt is let go.
TEST_F(SevenWindows, TheOscilloscopesAltAIsEitherTheMenuOrTheChannels) {
    TMainMenuEx& bar = form->MenuBar();
    TChart* chart = ShowOscWithTwoChannels();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(osc->Controls.Ch[0].On && osc->Controls.Ch[1].On);

    TypeAltKey(ClickChart(chart), 0x0424);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.DroppedDown(); }, 2000));
    EXPECT_EQ(bar.SelectedIndex(), 0);
    EXPECT_TRUE(osc->Controls.Ch[1].On) << "Alt+Ф also switched channel 2 off";
    EXPECT_TRUE(Shot("Osc-AltEf"));
    CloseMenu();

    TypeAltKey(ClickChart(chart), Qt::Key_A);
    QTest::qWait(100);
    EXPECT_FALSE(bar.DroppedDown());
    EXPECT_EQ(bar.SelectedIndex(), -1) << "Alt+A also opened a menu";
    EXPECT_TRUE(osc->Controls.Ch[0].On);
    EXPECT_FALSE(osc->Controls.Ch[1].On) << "Alt+A left channel 2 on";
    EXPECT_TRUE(Shot("Osc-AltA"));
    CloseMenu();
}

// The keyboard's own layout switched on the X server for the test's life (setxkbmap, from
// the X keyboard utilities); false when it could not be.
class TKeyboardLayout {
public:
    explicit TKeyboardLayout(const QString& layout) {
        ok_ = QProcess::execute("setxkbmap", {"-layout", layout}) == 0;
        // Qt reads the new keymap when the server announces it.
        QTest::qWait(300);
    }
    ~TKeyboardLayout() {
        QProcess::execute("setxkbmap", {"-layout", "us"});
        QTest::qWait(300);
    }
    bool Ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Keys pressed on the X server's keyboard (xdotool, through the server's test extension),
// by their key names; they reach the window holding the server's focus as a user's do.
bool PressKeys(const QString& keys) {
    const bool ok = QProcess::execute("xdotool", {"key", "--delay", "50", keys}) == 0;
    SettleEvents();
    return ok;
}

// The menu letters typed on the keyboard in the Russian layout, as a user types them: the
// server makes the key under Latin A with Alt into Alt+Ф, with the text and the codes of
// that layout, and each letter opens its menu from the oscilloscope's chart, ahead of the
// oscilloscope's own Alt+A on the same key, which leaves the channels alone.
TEST_F(SevenWindows, RussianLayoutLettersTypedOnTheKeyboardOpenTheirMenus) {
    const char* names[] = {"Cyrillic_ef", "Cyrillic_pe", "Cyrillic_ve",
                           "Cyrillic_a",  "Cyrillic_es", "Cyrillic_er"};
    static_assert(std::size(names) == std::size(kMenuKeys));
    TMainMenuEx& bar = form->MenuBar();
    TChart* chart = ShowOscWithTwoChannels();
    ASSERT_NE(chart, nullptr);
    const TKeyboardLayout russian("ru");
    ASSERT_TRUE(russian.Ok()) << "setxkbmap (x11-xkb-utils) is missing";
    for (int i = 0; i < static_cast<int>(std::size(kMenuKeys)); ++i) {
        SCOPED_TRACE(kMenuKeys[i].Caption);
        ClickChart(chart);
        ASSERT_TRUE(PressKeys(QString("alt+") + names[i])) << "xdotool is missing";
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar.DroppedDown(); }, 2000));
        EXPECT_EQ(bar.SelectedIndex(), i);
        EXPECT_TRUE(osc->Controls.Ch[1].On) << "the key also reached the oscilloscope";
        EXPECT_TRUE(Shot(QString("Russian-Osc-%1").arg(i)));
        CloseMenu();
    }
}

// The page's scroll in its docking panel: no sideways scrolling.
void ExpectNoSidewaysScroll(const QWidget* page) {
    const auto* scroll = qobject_cast<const QScrollArea*>(page->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr) << "the dock's page scroll";
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
        << "the page scrolls sideways: " << page->minimumSizeHint().width() << " in "
        << scroll->viewport()->width();
}

TEST_F(SevenWindows, EachWindowFitsTheMainWindowOfTheFirstStart) {
    QTest::qWait(100);
    const QRect start = form->geometry();
    const QString size = QString("%1x%2").arg(start.width()).arg(start.height());
    // Another run's boxes (the signal's channels) never wait for a click.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    closer.start(50);
    for (const TDockedWindow& w : kSeven) {
        if (w.Item == nullptr) continue;
        SCOPED_TRACE(w.Name);
        ASSERT_NE(Show(w), nullptr);
        QTest::qWait(150);
        const QWidget* page = form->Docks().Window(w.Panel);
        EXPECT_EQ(form->geometry(), start);
        ExpectNoSidewaysScroll(page);
        EXPECT_TRUE(Shot(QString("Fit-%1-%2").arg(w.Name).arg(size)));
    }
    // The electrical window run over a recorded signal: its results and grid shown.
    const std::vector<std::uint8_t> bytes = test::LoadGolden("record.golden");
    const std::string path = dir / "record.vx4";
    test::TempDir::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(osc->FileReader().ReadDataFile(path, kDefaultReadDataFileSet))
        << osc->FileReader().ReadErrorText;
    auto* pwr = dynamic_cast<TfmPwr*>(table.Window(dpPwr));
    ASSERT_NE(pwr, nullptr);
    Show(kSeven[6]);
    pwr->Calc();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pwr->Calculating(); }, 20000));
    pwr->ShowResultPanel();
    QTest::qWait(200);
    EXPECT_EQ(form->geometry(), start);
    ExpectNoSidewaysScroll(pwr);
    EXPECT_TRUE(Shot(QString("Fit-Electrical-run-%1").arg(size)));
}

// Opens a data file of the simulated start with the simulator's clamp on channel 5 and its
// battery probe on channel 6, the sensors scripts/run gives its folder.
void OpenStartRecord(TfmOsc& osc, const std::string& path) {
    ASSERT_TRUE(osc.FileReader().ReadDataFile(path, kDefaultReadDataFileSet))
        << osc.FileReader().ReadErrorText;
    const TCategorys categories = SimulatorSensors();
    const std::vector<TSensorData>& sensors = categories.front().Sensors;
    osc.Controls.Ch[4].Sensor = sensors[1];  // "Токовые клещи 2 мВ/А"
    osc.Controls.Ch[5].Sensor = sensors[2];  // "Щуп АКБ 1:10 от 10 В"
}

// The panels are hidden, never their windows: the electrical window's grid, charts and
// result list are there again when its panel is shown after the caption's × or after the
// menu "Анализ" closed it.
TEST_F(SevenWindows, TheElectricalResultsOutliveItsPanelClosedEitherWay) {
    const std::string path = dir / "start.vx4";
    ASSERT_EQ(
        test::SavePresetRecord({"electrical", "--sim", "--signal 4=current --signal 5=battery",
                                "--rate", "20000", "--seconds", "37"},
                               path),
        "");
    OpenStartRecord(*osc, path);
    Show(kSeven[6]);
    auto* pwr = dynamic_cast<TfmPwr*>(table.Window(dpPwr));
    ASSERT_NE(pwr, nullptr);
    program.Power.Settings.Inputs.ChA = 4;
    program.Power.Settings.Inputs.ChV = 5;
    pwr->ShowSettings();
    pwr->Calc();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pwr->Calculating(); }, 20000));
    ASSERT_TRUE(pwr->HasResults()) << pwr->Lines().Text();
    const TPwrState state = pwr->State();
    const int columns = pwr->sgResult->Model().ColCount();
    const int points = pwr->srStrA->Count();
    const std::vector<std::string> lines = pwr->Lines().Lines();
    const auto expectKept = [&] {
        EXPECT_TRUE(pwr->State() == state);
        EXPECT_EQ(pwr->sgResult->Model().ColCount(), columns);
        EXPECT_EQ(pwr->srStrA->Count(), points);
        EXPECT_EQ(pwr->Lines().Lines(), lines);
    };

    auto* close =
        form->Docks().Panel(dpPwr)->titleBarWidget()->findChild<QToolButton*>("dockClose");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    QTest::qWait(100);
    ASSERT_FALSE(form->Docks().PanelVisible(dpPwr));
    form->Item("miAnalyzeElectrical")->Click();
    QTest::qWait(100);
    ASSERT_TRUE(form->Docks().PanelVisible(dpPwr));
    EXPECT_EQ(table.Window(dpPwr), pwr);
    {
        SCOPED_TRACE("after the caption's ×");
        expectKept();
    }
    form->Item("miAnalyzeElectrical")->Click();
    QTest::qWait(100);
    ASSERT_FALSE(form->Docks().PanelVisible(dpPwr));
    form->Item("miAnalyzeElectrical")->Click();
    QTest::qWait(100);
    {
        SCOPED_TRACE("after the menu");
        expectKept();
    }
    EXPECT_TRUE(Shot("Electrical-reopened"));
}

// Closed otherwise than from the menu, beside the oscilloscope or floating, by the caption's
// × or by the window system, the electrical window no longer takes the keys: F9 pressed
// for the oscilloscope's "Пуск" over the next record (a few seconds without a start) runs
// no analysis out of sight, which would drop the results the panel shows again.
TEST_F(SevenWindows, TheElectricalResultsOutliveF9AfterItsPanelClosedAnyWay) {
    const std::string start = dir / "start.vx4";
    const std::string brief = dir / "brief.vx4";
    for (const auto& [seconds, path] : {std::pair{"37", start}, std::pair{"3", brief}})
        ASSERT_EQ(
            test::SavePresetRecord({"electrical", "--sim", "--signal 4=current --signal 5=battery",
                                    "--rate", "20000", "--seconds", seconds},
                                   path),
            "");
    const auto read = [&](const std::string& path) { OpenStartRecord(*osc, path); };
    // The oscilloscope's "Пуск" without a unit may answer with a box.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    closer.start(50);

    enum TPlace { Beside, Floating };
    const auto captionX = [this] {
        auto* close =
            form->Docks().Panel(dpPwr)->titleBarWidget()->findChild<QToolButton*>("dockClose");
        ASSERT_NE(close, nullptr);
        QTest::mouseClick(close, Qt::LeftButton);
    };
    const auto windowSystem = [this] { form->Docks().Panel(dpPwr)->close(); };
    const struct {
        const char* way;
        TPlace place;
        std::function<void()> close;
    } ways[] = {
        {"the caption's ×, beside the oscilloscope", Beside, captionX},
        {"the caption's ×, floating", Floating, captionX},
        {"the window system's close, floating", Floating, windowSystem},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        read(start);
        Show(kSeven[6]);
        auto* pwr = dynamic_cast<TfmPwr*>(table.Window(dpPwr));
        ASSERT_NE(pwr, nullptr);
        form->Docks().Manager().Float(dpPwr, w.place == Floating);
        if (w.place == Beside) form->Docks().Manager().RunCommand(dpPwr, dcmArrange, 3);
        program.Power.Settings.Inputs.ChA = 4;
        program.Power.Settings.Inputs.ChV = 5;
        pwr->ShowSettings();
        // The user's click on "Анализ": the panel becomes the active one.
        QTest::mouseClick(pwr->btCalc, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pwr->Calculating(); }, 20000));
        ASSERT_TRUE(pwr->HasResults()) << pwr->Lines().Text();
        ASSERT_EQ(form->GetActiveWindow(), dpPwr);
        const TPwrState state = pwr->State();
        const int columns = pwr->sgResult->Model().ColCount();
        const int points = pwr->srStrA->Count();

        w.close();
        QTest::qWait(100);
        ASSERT_FALSE(form->Docks().PanelVisible(dpPwr));
        read(brief);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : form.get(), Qt::Key_F9);
        QTest::qWait(100);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pwr->Calculating(); }, 20000));

        form->Item("miAnalyzeElectrical")->Click();
        QTest::qWait(100);
        ASSERT_TRUE(form->Docks().PanelVisible(dpPwr));
        EXPECT_TRUE(pwr->State() == state);
        EXPECT_EQ(pwr->sgResult->Model().ColCount(), columns);
        EXPECT_EQ(pwr->srStrA->Count(), points);
        EXPECT_TRUE(Shot(QString("Electrical-F9-after-close-%1").arg(&w - ways)));
        form->Docks().Manager().Float(dpPwr, false);
    }
}

}  // namespace
}  // namespace vx
