// The README's recipes walked in order as a new user follows them on a laptop's screen:
// each recipe starts the program afresh in one program folder (the main window at the size
// of its first start, the simulator's sensor catalogue) beside the simulated unit on the
// loopback with the recipe's options, sets the channels in the oscilloscope, records, opens
// the analysis from the menu and runs it. After every step each control and result the
// recipe names is wholly on the screen, and no page scrolls both ways (a page scrolling up
// and down while a part of it scrolls sideways counts as both). A picture of every step
// goes to the build's test-output folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyses/common/widgets/AnalysisUnit.h"
#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "analyses/cylinder/pressure/CpxWindow.h"
#include "analyses/efficacy/CyfPhase.h"
#include "analyses/efficacy/CyfWindow.h"
#include "analyses/electrical/PwrWindow.h"
#include "analyses/secondary/SecWindow.h"
#include "analyses/spectrum/SpaWindow.h"
#include "analyses/tools/SimSensors.h"
#include "app/BackgroundWork.h"
#include "app/CarBar.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/NumberedComboBox.h"
#include "charts/framework/knob/Knob.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/acquisition/Registration.h"
#include "core/general/ThreadJoiner.h"
#include "core/link/DevLink.h"
#include "main/AnalysisWiring.h"
#include "main/Catalogues.h"
#include "main/DeviceWorker.h"
#include "main/OscWiring.h"
#include "main/Program.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "platform/Adapters.h"
#include "sim/UnitSim.h"
#include "sim/UnitSimOptions.h"
#include "tests/app/OscChannelProbe.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "tests/sim/LinkFixture.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/Menus.h"
#include "toolkit/QtMainThread.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

// scripts/run's default stream.
constexpr const char* kWalkDefaultStream =
    "--signal 0=pressure --signal 1=vacuum --signal 2=crank --signal 3=secondary "
    "--signal 4=current --signal 5=battery --signal 6=tones";
constexpr int kWalkWaitMs = 240000;

// One start of the program in the folder beside the simulated unit with these options, as
// scripts/run makes them: from the main window's first show to the catalogues' shutdown.
class WalkRun {
public:
    WalkRun(const std::string& folder, std::uint16_t port, const std::string& lockFolder,
            const std::string& simOptions)
        : program_(folder),
          link_(Options(port, lockFolder)),
          device_(link_, main_),
          registration_(link_, main_, joiner_),
          table_(TAnalysisWindows::ProgramEntries(program_)),
          catalogues_(folder) {
        // The simulated unit first, as scripts/run starts it.
        std::vector<std::string_view> words = SplitUnitSimText(simOptions);
        words.insert(words.begin(), {"--bind", "127.0.0.1"});
        UnitSimArgs args;
        std::string error;
        EXPECT_TRUE(ParseUnitSimArgs(words, args, error)) << error;
        args.Config.Port = port;
        sim_ = std::make_unique<UnitSim>(args.Config);
        EXPECT_TRUE(sim_->Start(error)) << error;

        TMainFormHooks h;
        h.LoadSettings = [this] { program_.Start(); };
        h.SaveSettings = [this] { program_.Stop(); };
        h.InitDevice = [this](std::function<void(bool, std::string)> done) {
            device_.InitDevice(
                program_.Config.MainIni(),
                [this](const IniFile& linkIni) {
                    IniFile* ini = program_.Config.MainIni();
                    if (ini == nullptr) return;
                    for (const std::string& key : linkIni.ReadSection("IP"))
                        ini->WriteString("IP", key, linkIni.ReadString("IP", key, ""));
                },
                [done](bool found, std::string e) { done(found, std::move(e)); });
        };
        h.RegRunning = [this] { return device_.Busy() || registration_.Running(); };
        h.CloseDevice = [this] { device_.CloseDevice(); };
        h.ControlHeld = [] { return false; };
        ConnectOscWorkspaceHooks(h);
        ConnectOscFileMenu(h);
        h.FileOpen = [] { OscOpenClick(); };
        ConnectOscKeys(h);
        table_.ConnectHooks(h);
        table_.ConnectUnits(program_);
        ConnectOscMenuHooks(
            h, program_, oscPtr_, [this] { return &catalogues_.Sensors.Data(); },
            [this](const TCategorys& c) { catalogues_.Sensors.SetData(c); });
        form_ =
            std::make_unique<TfmMain>(program_.Config, program_.Main, program_.Units, std::move(h),
                                      std::vector<std::string>{}, DefaultTimers());
        oscPtr_ = StartOscWindow(catalogues_,
                                 {program_, main_, joiner_, link_, device_, registration_, *form_});
        table_.SetForm(form_.get());
        ConnectOscWindowBlocks(&table_.WriterTable(), &table_.ReaderTable());
        form_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        // The unit is found (Справка → "О программе…" would show it).
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return link_.Connected() && !device_.Busy() && !form_->InitTimerRunning(); },
            20000))
            << "the simulated unit was not found";
        QTest::qWait(200);
    }
    ~WalkRun() {
        form_->close();
        catalogues_.Save();
        form_.reset();
        WaitForBackgroundWork();
        sim_.reset();
    }

    TfmMain& Form() { return *form_; }
    TfmOsc& Osc() { return *qobject_cast<TfmOsc*>(oscPtr_.data()); }
    QWidget* Window(TDockPanel panel) { return table_.Window(panel); }
    TOscState& State() { return program_.Osc.State; }
    const TSensorData* Sensor(const std::string& name) {
        for (const TCategoryData& c : catalogues_.Sensors.Data())
            for (const TSensorData& s : c.Sensors)
                if (s.Name == name) return &s;
        return nullptr;
    }

private:
    static DevLinkOptions Options(std::uint16_t port, const std::string& lockFolder) {
        DevLinkOptions o;
        o.port = port;
        o.lockFolder = lockFolder;
        return o;
    }

    TProgram program_;
    QtMainThread main_;
    ThreadJoiner joiner_;
    DevLink link_;
    TDeviceWorker device_;
    TRegistration registration_;
    TAnalysisWindows table_;
    TCatalogues catalogues_;
    std::unique_ptr<UnitSim> sim_;
    std::unique_ptr<TfmMain> form_;
    QPointer<QWidget> oscPtr_;
};

// A widget wholly on the screen: shown, inside the screen and cut by none of the widgets
// that hold it (a scroll area's viewport, a panel narrower than its content).
void ExpectWalkWhole(const QWidget* w, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_NE(w, nullptr) << "not found";
    EXPECT_TRUE(w->isVisible()) << "hidden";
    if (!w->isVisible()) return;
    for (const QWidget* host = w->parentWidget(); host != nullptr; host = host->parentWidget()) {
        const QRect r(w->mapTo(host, QPoint(0, 0)), w->size());
        EXPECT_TRUE(host->rect().contains(r))
            << "at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " cut by "
            << host->objectName().toStdString() << " " << host->width() << "x" << host->height();
        if (host->isWindow()) break;
    }
    const QRect screen = w->screen()->geometry();
    const QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
    EXPECT_TRUE(screen.contains(global)) << "on the screen at " << global.x() << "," << global.y()
                                         << " " << global.width() << "x" << global.height();
}

// A result in a side of the page that scrolls up and down by itself (the statistics panels
// beside a chart, more of them than a laptop's screen holds): the side scrolled to it, as
// the user scrolls it, and then the result wholly on the screen. The side may not scroll
// sideways: that would make the page scroll both ways.
void ExpectWalkScrolledTo(const QWidget* page, const QWidget* w, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_NE(w, nullptr) << "not found";
    // The widgets of a shown page: the test may scroll them as the user would.
    auto* shown = const_cast<QWidget*>(w);
    QScrollArea* side = nullptr;
    for (QWidget* host = shown->parentWidget(); host != nullptr && host != page;
         host = host->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(host); area != nullptr && side == nullptr)
            side = area;
    ASSERT_NE(side, nullptr) << "not in a side of its own";
    EXPECT_EQ(side->horizontalScrollBar()->maximum(), 0) << "the side scrolls sideways";
    side->ensureWidgetVisible(shown, 0, 0);
    QTest::qWait(20);
    ExpectWalkWhole(w, what);
}

// A tab of a tab widget whose text is the given one, wholly on the screen.
void ExpectWalkTab(const QWidget* page, const QString& text) {
    SCOPED_TRACE(text.toStdString());
    for (const QTabBar* bar : page->findChildren<QTabBar*>()) {
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) != text || !bar->isTabVisible(i)) continue;
            EXPECT_TRUE(bar->isVisible());
            const QRect r = bar->tabRect(i);
            EXPECT_TRUE(bar->rect().contains(r)) << "the tab lies beyond its bar";
            const QRect global(bar->mapToGlobal(r.topLeft()), r.size());
            EXPECT_TRUE(bar->screen()->geometry().contains(global));
            ExpectWalkWhole(bar, "the tab bar");
            return;
        }
    }
    ADD_FAILURE() << "no tab " << text.toStdString();
}

// The shown widget (a label or a button) whose text is the given one.
const QWidget* WalkText(const QWidget* page, const QString& text) {
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        if (const auto* l = qobject_cast<const QLabel*>(w); l != nullptr && l->text() == text)
            return w;
        if (const auto* b = qobject_cast<const QAbstractButton*>(w);
            b != nullptr && b->text() == text)
            return w;
    }
    return nullptr;
}

// The docked page of a panel scrolls at most one way: up and down, or sideways (the page
// itself or a part of it, as a control panel scrolling by itself).
void ExpectWalkOneWay(TfmMain& form, TDockPanel panel) {
    QWidget* page = form.Docks().Window(panel);
    ASSERT_NE(page, nullptr);
    // The analysis windows' pages scroll in their dock; the oscilloscope's fits it.
    const QWidget* host = page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr;
    const auto* scroll = qobject_cast<const QScrollArea*>(host);
    const bool down = scroll != nullptr && scroll->verticalScrollBar()->maximum() > 0;
    bool sideways = scroll != nullptr && scroll->horizontalScrollBar()->maximum() > 0;
    std::string part;
    for (const QScrollArea* inner : page->findChildren<QScrollArea*>())
        if (inner->isVisible() && inner->horizontalScrollBar()->maximum() > 0) {
            sideways = true;
            part = inner->objectName().toStdString();
        }
    EXPECT_FALSE(down && sideways)
        << "the page scrolls up and down by " << scroll->verticalScrollBar()->maximum()
        << " and sideways (" << part << ")";
}

// A channel box set to a channel as the user picks it: analogue channel 1..8, or the
// synchronisation channel as 1 of a synchronisation box (a box may open with "Нет").
void WalkChoose(TChannelCombo* box, int channel) {
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->FirstChannelItem() + channel - 1);
}

class ReadmeWalk : public test::LoopbackLink {
protected:
    void SetUp() override {
        test::LoopbackLink::SetUp();
        ASSERT_EQ(SeedSensorCatalogue(folder_), TSeedResult::Written);
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
    }
    void TearDown() override {
        run_.reset();
        test::LoopbackLink::TearDown();
    }
    // Step 1 of a recipe: the program started afresh beside the unit.
    void Start(const std::string& simOptions) {
        run_.reset();
        run_ = std::make_unique<WalkRun>(folder_, port_, locks_.path(), simOptions);
        const QRect area = run_->Form().screen()->availableGeometry();
        // The first start's size (the layout file keeps it for the next).
        if (first_) {
            EXPECT_EQ(run_->Form().width(), area.width() * 9 / 10);
            EXPECT_EQ(run_->Form().height(), area.height() * 9 / 10);
            first_ = false;
        }
    }
    TfmOsc& Osc() { return run_->Osc(); }
    TfmMain& Form() { return run_->Form(); }
    void Shot(const std::string& step) {
        QTest::qWait(100);
        EXPECT_TRUE(Form().grab().save(QString(VX_TEST_OUTPUT_DIR) + "/ReadmeWalk-" +
                                       QString::fromStdString(step) + ".png"));
    }
    // The oscilloscope panel forward, as a click on its tab does.
    void ShowOsc() {
        Form().Docks().SetPanelVisible(dpOsc, true);
        Form().Docks().SetActivePanel(dpOsc);
        QTest::qWait(50);
    }
    // A channel's tab, its sensor and its range knob (channel 0..7).
    void Channel(int ch, const char* sensor, std::optional<double> knob) {
        SCOPED_TRACE("channel " + std::to_string(ch + 1));
        ShowOsc();
        TChannelTabs& tabs = Osc().ChannelTabs();
        tabs.SelectTab(ch);
        QTest::qWait(20);
        if (sensor != nullptr) {
            const TSensorData* s = run_->Sensor(sensor);
            ASSERT_NE(s, nullptr) << sensor;
            ExpectWalkWhole(tabs.siSensor[static_cast<std::size_t>(ch)], "the sensor button");
            test::ChooseSensor(&Osc(), ch, *s);
        }
        if (knob) {
            TKnob* k = tabs.knRange[static_cast<std::size_t>(ch)];
            ExpectWalkWhole(k, "the range knob");
            k->SetSeriesValue(*knob);
            k->RebuildLayers();  // as the next paint would: the knob reports its value
            EXPECT_DOUBLE_EQ(Osc().Controls.Ch[static_cast<std::size_t>(ch)].Range, *knob);
        }
    }
    // Channels switched on (0..7, 8 the synchronisation channel), every other one off.
    void SwitchOn(std::initializer_list<int> on) {
        ShowOsc();
        TChannelTabs& tabs = Osc().ChannelTabs();
        // The wanted ones first: the last analogue channel on cannot be switched off.
        std::vector<int> order(on);
        for (int ch = 0; ch <= 8; ++ch)
            if (std::find(on.begin(), on.end(), ch) == on.end()) order.push_back(ch);
        for (const int ch : order) {
            const bool want = std::find(on.begin(), on.end(), ch) != on.end();
            if (Osc().Controls.Ch[static_cast<std::size_t>(ch)].On == want) continue;
            tabs.SelectTab(ch);
            QTest::qWait(20);
            QAbstractButton* b = tabs.btOnOff[static_cast<std::size_t>(ch)];
            ExpectWalkWhole(b, "the on button of channel " + std::to_string(ch + 1));
            QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
            EXPECT_EQ(Osc().Controls.Ch[static_cast<std::size_t>(ch)].On, want) << ch + 1;
        }
        ExpectWalkOneWay(Form(), dpOsc);
    }
    static void WalkClick(QWidget* b) {
        ASSERT_TRUE(QTest::qWaitFor([b] { return b->isVisible() && b->isEnabled(); }, 20000))
            << b->objectName().toStdString();
        ExpectWalkWhole(b, b->objectName().toStdString());
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    // The text of an error box open over the program, closed; empty where none is open.
    static std::string CloseErrorBox() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible()) continue;
            const std::string text = box->text().toStdString();
            box->close();
            return text;
        }
        return {};
    }
    // "Запись" at the rate for the seconds, then "Стоп".
    void Record(double rate, double seconds) {
        ShowOsc();
        const TOscWindowProbe p = Probe(Osc());
        WalkClick(p.btRec);
        ExpectWalkWhole(p.knFrec, "the rate knob");
        p.knFrec->SetSeriesValue(rate);
        p.knFrec->RebuildLayers();
        ASSERT_EQ(Osc().Controls.Frec, rate);
        TOscState& st = run_->State();
        // On a loaded machine the loopback link may give the recording up with its error box
        // (packets lost): as the README tells a user, record again. A recording that stops
        // short without an error, or a third loss, fails.
        for (int attempt = 1;; ++attempt) {
            WalkClick(p.btRun);
            if (QTest::qWaitFor([&] { return st.AdcPrmFrame.Header.Samples >= seconds * rate; },
                                kWalkWaitMs))
                break;
            const std::string error = CloseErrorBox();
            ASSERT_TRUE(!st.RegRunning && !error.empty() && attempt < 3)
                << "recorded " << st.AdcPrmFrame.Header.Samples << " of " << seconds * rate
                << (st.RegRunning ? ", still recording" : ", the recording ended") << ": "
                << (error.empty() ? "no error shown" : error);
            std::printf("[ walk     ] the recording ended at %.0f of %.0f samples (%s): again\n",
                        static_cast<double>(st.AdcPrmFrame.Header.Samples), seconds * rate,
                        error.c_str());
            QTest::qWait(kEnableRunBtMs * 3);
        }
        QTest::qWait(kEnableRunBtMs * 3);
        WalkClick(p.btRun);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !st.RegRunning && Osc().Control().FramesWriting() == 0 &&
                       !p.btRun->isChecked();
            },
            kWalkWaitMs));
        QTest::qWait(300);
        ExpectWalkOneWay(Form(), dpOsc);
    }
    // Анализ → the window: docked and shown whole.
    QWidget* Open(const char* item, TDockPanel panel) {
        Form().Item(item)->Click();
        Form().Docks().SetActivePanel(panel);
        QTest::qWait(200);
        QWidget* w = run_->Window(panel);
        EXPECT_NE(w, nullptr) << item;
        return w;
    }
    // "Анализ" pressed and the run over with results.
    template <class TWindow>
    void Analyse(TWindow& w) {
        QWidget* calc = w.template findChild<QWidget*>("btCalc");
        ASSERT_NE(calc, nullptr);
        WalkClick(calc);
        QTest::qWait(200);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                WaitForBackgroundWork();
                return !w.Calculating();
            },
            kWalkWaitMs))
            << "the run does not end";
        QTest::qWait(300);
        EXPECT_TRUE(w.HasResults()) << "no results";
        QTest::qWait(300);
    }
    // Every control and result the recipe names, on the screen whole, and the page
    // scrolling at most one way.
    // Results in a side that scrolls by itself (`sideTexts`) are scrolled to first.
    void ExpectPage(TDockPanel panel, const std::vector<const char*>& names,
                    const std::vector<const char*>& texts = {},
                    const std::vector<const char*>& tabs = {},
                    const std::vector<const char*>& sideTexts = {}) {
        QWidget* page = Form().Docks().Window(panel);
        ASSERT_NE(page, nullptr);
        for (const char* name : names) ExpectWalkWhole(page->findChild<QWidget*>(name), name);
        for (const char* text : texts) ExpectWalkWhole(WalkText(page, QString(text)), text);
        for (const char* tab : tabs) ExpectWalkTab(page, QString(tab));
        for (const char* text : sideTexts)
            ExpectWalkScrolledTo(page, WalkText(page, QString(text)), text);
        ExpectWalkOneWay(Form(), panel);
        const QRect frame = Form().frameGeometry();
        EXPECT_TRUE(Form().screen()->geometry().contains(frame))
            << "the main window at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
            << frame.height();
    }

    test::TempDir home_;
    std::string folder_ = home_.path() + "/";
    std::unique_ptr<WalkRun> run_;
    bool first_ = true;
};

TEST_F(ReadmeWalk, EveryRecipeInTurnShowsWhatItNamesOnALaptopsScreen) {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs a real X server";

    // ---- 1. Cylinder pressure ----
    Start(kWalkDefaultStream);
    Shot("1-1-start");
    Channel(0, "Давление 0-20 бар", 10);
    Shot("1-2-sensor");
    SwitchOn({0, 2, 8});
    Shot("1-3-channels");
    Record(500000, 2);
    Shot("1-4-recorded");
    {
        auto* w = dynamic_cast<TfmCpx*>(Open("miAnalyzePressure", dpCpx));
        ASSERT_NE(w, nullptr);
        WalkChoose(w->cbChPs, 1);
        WalkChoose(w->cbChCp, 3);
        WalkChoose(w->cbChTr, 1);
        ExpectPage(dpCpx, {"cbChPs", "cbChCp", "cbChTr", "btCalc"},
                   {"Давление:", "ДПКВ:", "Синхр.:"});
        Shot("1-5-window");
        Analyse(*w);
        ExpectPage(dpCpx, {"cbChPs", "cbChCp", "cbChTr", "btCalc", "lbResult"},
                   {"Давление:", "ДПКВ:", "Синхр.:"});
        Shot("1-6-results");
    }

    // ---- 2. Cylinder comparison ----
    Start(kWalkDefaultStream);
    SwitchOn({1, 8});
    Shot("2-2-channels");
    Record(100000, 2);
    {
        auto* w = dynamic_cast<TfmCmp*>(Open("miAnalyzeCompare", dpCmp));
        ASSERT_NE(w, nullptr);
        const int type = w->cbSigType->findText("ДР во впускном коллекторе");
        ASSERT_GE(type, 0);
        w->cbSigType->setCurrentIndex(type);
        WalkChoose(w->cbChSig, 2);
        WalkChoose(w->cbChTrigger, 1);
        ExpectPage(dpCmp, {"cbSigType", "cbChSig", "cbChTrigger", "btCalc"},
                   {"Тип:", "Сигнал:", "Синхр.:"});
        Shot("2-4-window");
        Analyse(*w);
        ExpectPage(dpCmp, {"cbSigType", "cbChSig", "cbChTrigger", "btCalc"},
                   {"Тип:", "Сигнал:", "Синхр.:", "Компрессия на перекрытии, %",
                    "Компрессия на впуске, %"});
        Shot("2-5-results");
    }

    // ---- 3. Secondary ignition ----
    Start(kWalkDefaultStream);
    Channel(3, "Вторичное напряжение", 10);
    SwitchOn({3, 8});
    Record(500000, 2);
    {
        auto* w = dynamic_cast<TfmSec*>(Open("miAnalyzeSecondary", dpSec));
        ASSERT_NE(w, nullptr);
        WalkChoose(w->cbChNegative, 4);
        WalkChoose(w->cbChTrigger, 1);
        ExpectPage(dpSec, {"cbChNegative", "cbChTrigger", "btCalc"},
                   {"Отрицательный:", "Синхронизация:"});
        Shot("3-5-window");
        Analyse(*w);
        ExpectPage(dpSec, {"cbChNegative", "cbChTrigger", "btCalc"},
                   {"Отрицательный:", "Синхронизация:"}, {}, {"Время горения", "Время накопления"});
        Shot("3-6-results");
    }

    // ---- 4. Cylinder efficacy ----
    Start("--signal 0=efficacy --signal 1=phase");
    ShowOsc();
    // Step 2: the car bar's crank pattern.
    ExpectWalkWhole(Form().CarBar().cbCps, "the car bar's crank pattern");
    EXPECT_EQ(Form().CarBar().cbCps->currentText().toStdString(), "60-2+20");
    Shot("4-2-carbar");
    Channel(0, "Напряжение, В", 1);
    Channel(1, nullptr, 1);
    SwitchOn({0, 1, 8});
    Record(100000, 20);
    {
        auto* w = dynamic_cast<TfmCyf*>(Open("miAnalyzeEfficacy", dpCyf));
        ASSERT_NE(w, nullptr);
        WalkChoose(w->cbChCps, 1);
        WalkChoose(w->cbChTrigger, 1);
        ExpectPage(dpCyf, {"cbChCps", "cbChTrigger", "btCalc"}, {"ДПКВ:", "Синхро:"});
        Shot("4-5-window");
        Analyse(*w);
        ExpectPage(dpCyf, {"cbChCps", "cbChTrigger", "btCalc", "lbResult"}, {"ДПКВ:", "Синхро:"},
                   {"ЭРЦ"}, {"Ускорение на холостых", "Сжатие"});
        Shot("4-6-results");
        // Step 7: "…" shows "Фаза 1:", channel 2 chosen, "Анализ" again, the tab "Фазы".
        WalkClick(w->btControlView);
        QTest::qWait(100);
        ExpectPage(dpCyf, {"cbChPhase1", "btCalc"}, {"Фаза 1:", "ДПКВ:", "Синхро:"});
        WalkChoose(w->cbChPhase[0], 2);
        Shot("4-7-phase-chosen");
        Analyse(*w);
        ExpectPage(dpCyf, {"cbChPhase1", "btCalc"}, {"Фаза 1:", "ДПКВ:", "Синхро:"}, {"Фазы"});
        w->pcMain->setCurrentWidget(w->tsPhase);
        QTest::qWait(200);
        EXPECT_GE(w->fmPhase[0]->Cycles(), 10);
        ExpectWalkWhole(w->fmPhase[0], "the phase window");
        Shot("4-7-phases");
        // The extras folded again for the next recipe's first look.
        WalkClick(w->btControlView);
    }

    // ---- 5. Electrical equipment ----
    Start(kWalkDefaultStream);
    Channel(4, "Токовые клещи 2 мВ/А", 500);
    Channel(5, "Щуп АКБ 1:10 от 10 В", 20);
    SwitchOn({4, 5});
    Record(20000, 35);
    {
        auto* w = dynamic_cast<TfmPwr*>(Open("miAnalyzeElectrical", dpPwr));
        ASSERT_NE(w, nullptr);
        WalkChoose(w->cbChA, 5);
        WalkChoose(w->cbChV, 6);
        ExpectPage(dpPwr, {"btCalc"}, {"I акб:", "U акб:"});
        Shot("5-5-window");
        Analyse(*w);
        ExpectPage(dpPwr, {"btCalc"}, {"I акб:", "U акб:"});
        Shot("5-6-results");
    }
    // With --diesel, about 42 s in step 4 and "Топливо:" "Дизель" in step 5: the glow
    // plugs' chart fills, and the charging is whole.
    Start("--signal 4=current --signal 5=battery --diesel");
    Channel(4, "Токовые клещи 2 мВ/А", 500);
    Channel(5, "Щуп АКБ 1:10 от 10 В", 20);
    SwitchOn({4, 5});
    Record(20000, 42);
    {
        // The start shows the window again, as the last one left it.
        if (!Form().Docks().PanelVisible(dpPwr)) Open("miAnalyzeElectrical", dpPwr);
        Form().Docks().SetActivePanel(dpPwr);
        QTest::qWait(200);
        auto* w = dynamic_cast<TfmPwr*>(run_->Window(dpPwr));
        ASSERT_NE(w, nullptr);
        WalkChoose(w->cbChA, 5);
        WalkChoose(w->cbChV, 6);
        w->cbEngine->setCurrentIndex(w->cbEngine->findText("Дизель"));
        ASSERT_EQ(w->cbEngine->currentText().toStdString(), "Дизель");
        ExpectWalkWhole(w->cbEngine, "Топливо:");
        ExpectPage(dpPwr, {"btCalc"}, {"Топливо:", "I акб:", "U акб:"});
        Shot("5-diesel-5-window");
        Analyse(*w);
        EXPECT_GT(w->srGlw->Count(), 0) << "the chart \"Свечи накала\" stays empty";
        EXPECT_GT(w->srChrIdle->Count(), 0) << "the chart \"Зарядка\" stays empty";
        EXPECT_GT(w->State().Results.at(0).ChargeTime, 0) << w->Lines().Text();
        // The glow plugs' chart lies below the others: the charts scroll to it.
        ExpectPage(dpPwr, {"btCalc"}, {"I акб:", "U акб:"}, {}, {"Свечи накала"});
        Shot("5-diesel-6-results");
    }

    // ---- 6. Spectrum analyser ----
    Start(kWalkDefaultStream);
    SwitchOn({6});
    Channel(6, nullptr, 1);
    Record(100000, 5);
    {
        // Step 3: a screen of 2 s from the zoom list under the oscilloscope's chart.
        ShowOsc();
        TChartScrollControlBar& bar = *Probe(Osc()).cscbMain;
        ExpectWalkWhole(&bar, "the oscilloscope's scroll bar");
        bar.ZoomMenu().Rebuild();
        TMenuItem* two = nullptr;
        for (int i = 0; i < bar.ZoomMenu().Menu().Items().Count(); ++i) {
            TMenuItem* item = bar.ZoomMenu().Menu().Items().Items(i);
            const auto at = static_cast<std::size_t>(item->Tag);
            if (at < bar.Model().ZoomLens.size() && bar.Model().ZoomLens[at] == 2) two = item;
        }
        ASSERT_NE(two, nullptr) << "no 2 s in the zoom list";
        std::printf("the zoom list's entry: \"%s\"\n", two->Caption().c_str());
        two->Click();
        QTest::qWait(100);
        EXPECT_DOUBLE_EQ(bar.Model().ViewLen, 2);
        const TChartAxis& time = *Probe(Osc()).chMain->BottomAxis();
        std::printf("the oscilloscope's screen: %g .. %g s\n", time.Minimum(), time.Maximum());
        Shot("6-3-screen-2s");

        auto* w = dynamic_cast<TfmSpa*>(Open("miAnalyzeSpectrum", dpSpa));
        ASSERT_NE(w, nullptr);
        QTest::qWait(500);
        ExpectPage(dpSpa, {"cbCh"}, {}, {"Спектр", "Спектрограмма"});
        EXPECT_EQ(w->cbCh->itemText(0).toStdString(), "Активный канал");
        std::printf("the analyser's list: \"%s\", \"%s\"\n", w->cbCh->itemText(0).toUtf8().data(),
                    w->cbCh->itemText(7).toUtf8().data());
        Shot("6-5-spectrum");
        w->pcFft->setCurrentWidget(w->tsSgm);
        QTest::qWait(800);
        ExpectPage(dpSpa, {"cbCh"}, {}, {"Спектр", "Спектрограмма"});
        Shot("6-5-spectrogram");
    }
}

}  // namespace
}  // namespace vx
