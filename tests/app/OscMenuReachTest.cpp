// The oscilloscope's two windows reached from the main menu: Edit → "Границы выделенного
// участка…" edits the oscilloscope's selection (only while recorded data are shown) and
// Tools → "Коррекция нуля…" corrects the zero of a linear sensor, handing the changed
// catalogue back for the safe save at shutdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/MainForm.h"
#include "app/OptionsForm.h"
#include "charts/framework/MainMenuEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/ThreadJoiner.h"
#include "main/OscWiring.h"
#include "main/Program.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/OscWindowReach.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/panel/SetSelRangeDialog.h"
#include "oscilloscope/panel/ZeroOffsetForm.h"
#include "platform/IniFile.h"
#include "tests/datafile/Golden.h"
#include "tests/oscilloscope/OscSaveFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/ColorEdit.h"
#include "toolkit/QtMainThread.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

class OscMenuReach : public ::testing::Test {
protected:
    void SetUp() override {
        TOscWindowEnv env;
        env.ErrorBox = [](const std::string&, const std::string&) {};
        env.SetCaptionUntitled = [this] { caption_ = "untitled"; };
        osc_ = new TfmOsc(program_.Osc, main_, joiner_, env);
        oscPtr_ = osc_;
        TSensorData s;
        s.ID = "0123456789ABCDEF0123456789ABCDEF";
        s.Conversion = 1;
        s.MinIn = 0;
        s.MaxIn = 10;
        s.MinOut = 0;
        s.MaxOut = 1;  // 10 units a volt
        s.Unit = "бар";
        catalogue_.resize(1);
        catalogue_[0].Sensors.push_back(s);
        TMainFormHooks h;
        // The oscilloscope's part of a workspace: whether a signal was still shown then.
        h.LoadOscSettings = [this](IniFile&, TOscSettingsPart) {
            loads.push_back(program_.Osc.State.CurSignalMode);
        };
        h.ChooseSettingsFile = [this](TSettingsDialog, const std::string&) { return chosen_; };
        ConnectOscMenuHooks(
            h, program_, oscPtr_, [this] { return &catalogue_; },
            [this](const TCategorys& c) { saved_ = c; });
        // The File menu's stretch item as the program wires it to the oscilloscope.
        h.FileSaveSelect = [this] { osc_->FileMenu().SaveSelectFile(); };
        h.SaveSelectEnabled = [this] { return osc_->FileMenu().SaveSelectEnabled(); };
        form_ = std::make_unique<TfmMain>(program_.Config, program_.Main, program_.Units,
                                          std::move(h), std::vector<std::string>{}, timers_);
        osc_->Controls.Ch[0].Sensor = s;
        osc_->resize(900, 400);
        osc_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(osc_));
    }
    void TearDown() override {
        form_.reset();
        delete osc_;
    }
    // Half a second of a constant 2.5 on channel 1.
    void LoadSignal() {
        Probe(*osc_).srCh[0]->SetValues(0, 0.001, std::vector<double>(501, 2.5));
        program_.Osc.State.CurSignalMode = TSignalMode::Osc;
        Probe(*osc_).cscbMain->Model().SetDataRange(false, 0, 0.5, 0.01, 0.5);
        Probe(*osc_).cscbMain->Model().SetView(0, 0.5);
        Probe(*osc_).chMain->repaint();
    }

    test::TempDir dir_;
    TProgram program_{dir_.path() + "/"};
    QtMainThread main_;
    ThreadJoiner joiner_;
    TManualTimers timers_;
    TfmOsc* osc_ = nullptr;
    QPointer<QWidget> oscPtr_;
    TCategorys catalogue_;
    std::optional<TCategorys> saved_;
    std::unique_ptr<TfmMain> form_;
    std::string chosen_;             // the file the Tools menu's settings dialogs choose
    std::string caption_;            // what the main caption became
    std::vector<TSignalMode> loads;  // the signal mode at each load of the oscilloscope's settings
};

TEST_F(OscMenuReach, SelectionBordersOnlyWithRecordedData) {
    TMenuItem* item = form_->Item("miEditSelectBounds");
    ASSERT_NE(item, nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (QApplication::activeModalWidget() != nullptr) {
            shown = true;
            QApplication::activeModalWidget()->close();
        }
    });
    item->Click();
    QApplication::processEvents();
    EXPECT_FALSE(shown) << "no dialog while no recorded signal is shown";

    LoadSignal();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TSetSelRangeDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        shown = true;
        d->edLeft->setText("0,3");
        d->edRight->setText("0,1");
        QTest::mouseClick(d->btOk, Qt::LeftButton);
    });
    item->Click();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(Probe(*osc_).stxMain->Selected());
    EXPECT_DOUBLE_EQ(Probe(*osc_).stxMain->SelMin(), 0.1);
    EXPECT_DOUBLE_EQ(Probe(*osc_).stxMain->SelMax(), 0.3);
}

// A record of n samples at 1 kHz (two channels, the bytes a pattern of their offset)
// written as a data file.
void WriteRecordFile(const std::string& path, std::uint32_t n) {
    TSaveSnapshot s;
    s.SignalMode = TSignalMode::Osc;
    s.Header = test::TwoChannelHeader(n, false);
    std::vector<std::uint8_t> memory = test::Pattern(0, AnnouncedSampleBytes(s.Header));
    s.Place.Memory = memory.data();
    s.Place.MemorySize = memory.size();
    s.DataMax = s.ViewLen = (n - 1) / s.Header.Rate;
    for (const std::uint8_t channel : {0, 1, 8}) {
        TChannelView v;
        v.Index = channel;
        s.Channels.Views.push_back(v);
    }
    const TPlanResult plan = PlanDataFileSave(s, kSaveWhole, path);
    ASSERT_TRUE(plan.Plan) << plan.Error;
    TWriteJob job;
    WritePlanToFile(*plan.Plan, path, job);
    ASSERT_TRUE(job.Ok) << job.Error;
}

// Ctrl+B's bounds, then Ctrl+Shift+S: the stretch goes into a file of its own that opens
// with just that stretch. The File menu opened before anything was selected does not keep
// the key from working once a stretch is.
TEST_F(OscMenuReach, CtrlBBoundsThenCtrlShiftSSaveTheStretch) {
    const std::string data = dir_ / "three.vx4", part = dir_ / "stretch";
    WriteRecordFile(data, 3001);  // 0 .. 3 s
    int opened = 0;
    osc_->FileOpen().OnOpened = [&](bool shown) { opened += shown ? 1 : 0; };
    osc_->OpenDataFile(data, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 20000));
    int dialogs = 0;
    std::vector<std::string> boxes;
    TOscFileMenu& menu = osc_->FileMenu();
    menu.Hooks.ErrorBox = [&](const std::string&, const std::string& text) {
        boxes.push_back(text);
    };
    menu.Hooks.RunSaveDialog = [&](TSaveDialogState& d) {
        ++dialogs;
        d.FileName = part;
        d.FilterIndex = sfData;
        return true;
    };
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    TMenuItem* item = form_->Item("miFileSaveSelect");
    form_->MenuBar().OnDropDown(*form_->Item("miFile"));
    EXPECT_FALSE(item->Enabled()) << "nothing selected";
    EXPECT_FALSE(menu.btSaveSelect->isEnabled());

    // The bounds dialog answers once it is up (the key's command runs from the event loop).
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TSetSelRangeDialog*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        answer.stop();
        d->edLeft->setText("1");
        d->edRight->setText("2");
        QTest::mouseClick(d->btOk, Qt::LeftButton);
    });
    answer.start();
    QTest::keyClick(form_.get(), Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Probe(*osc_).stxMain->Selected(); }, 5000));
    EXPECT_TRUE(menu.btSaveSelect->isEnabled());

    // The oscilloscope docks inside the main window in the program; here the dialog handed
    // the activation back to its own window.
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    QTest::keyClick(form_.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs == 1 && !menu.Writer().Busy(); }, 20000));
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_TRUE(std::filesystem::exists(part + ".vx4"));
    EXPECT_TRUE(item->Enabled());
    // Samples 1000 .. 2000 of the record: 1 .. 2 s.
    const test::ReadBack back(part + ".vx4");
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.c.Header.Samples, 1001u);
    EXPECT_EQ(back.c.Header.FirstSample, 1000);

    osc_->OpenDataFile(part + ".vx4", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 2; }, 20000));
    EXPECT_EQ(program_.Osc.State.AdcPrmFrame.Header.Samples, 1001u);
    const TScrollBarModel& bar = Probe(*osc_).cscbMain->Model();
    EXPECT_DOUBLE_EQ(bar.DataMin, 0);
    EXPECT_DOUBLE_EQ(bar.DataMax, 1);
}

TEST_F(OscMenuReach, ZeroCorrectionOfTheChosenChannel) {
    LoadSignal();
    TMenuItem* item = form_->Item("miToolsZeroOffset");
    ASSERT_NE(item, nullptr);
    std::string before;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* w = qobject_cast<TfmZeroOffset*>(QApplication::activeModalWidget());
        if (w == nullptr) return;
        shown = true;
        EXPECT_EQ(w->lbZero->text().toStdString(), "не определено") << "no channel tab chosen";
        w->cbCh->setCurrentIndex(0);
        before = w->lbZero->text().toStdString();
        QTest::mouseClick(w->btCalc, Qt::LeftButton);
        QTest::mouseClick(w->btClose, Qt::LeftButton);
    });
    item->Click();
    ASSERT_TRUE(shown);
    EXPECT_EQ(before, "2,500 бар");
    ASSERT_TRUE(saved_) << "the changed catalogue goes to the catalogue's save";
    const TSensorData& s = (*saved_)[0].Sensors[0];
    EXPECT_DOUBLE_EQ(s.MinOut, 0.25);
    EXPECT_DOUBLE_EQ(s.MaxOut, 1.25);
    EXPECT_DOUBLE_EQ(osc_->Controls.Ch[0].Sensor.MinOut, 0.25);
}

// Tools → "Настройка…" with the oscilloscope open edits the oscilloscope's chart and its
// tools, as its own openers do: the view page on, its colour boxes filled, the ruler page.
TEST_F(OscMenuReach, SettingsFromTheMainMenuSeeTheOscilloscopesChart) {
    Probe(*osc_).chMain->SetColor(RGB(250, 240, 200));
    TMenuItem* item = form_->Item("miToolsOptions");
    ASSERT_NE(item, nullptr);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TfmOptions*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        shown = true;
        d->Pages()->setCurrentIndex(tsView);
        QTest::qWait(1);
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        d->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmOptions-FromMainMenu.png");
        EXPECT_TRUE(d->Control("pnChart")->isEnabled());
        EXPECT_TRUE(d->Control("pnMarkers")->isEnabled());
        EXPECT_TRUE(d->Control("ceSelectMarker")->isEnabled()) << "the selection tool is there";
        EXPECT_EQ(static_cast<TColorEdit*>(d->Control("ceChartBg"))->SelectedColor(),
                  RGB(250, 240, 200));
        EXPECT_TRUE(d->Pages()->isTabVisible(tsRuler));
        EXPECT_GT(d->AxisList()->count(), 0);
        QTest::mouseClick(d->CancelButton(), Qt::LeftButton);
    });
    item->Click();
    EXPECT_TRUE(shown);
}

// The speed angle of the settings dialog takes the oscilloscope's menu of typical angles.
TEST_F(OscMenuReach, SpeedAngleOfTheSettingsTakesTheTypicalAngleMenu) {
    program_.Osc.Options.EquivRpmAngle = 720;
    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        auto* d = dynamic_cast<TfmOptions*>(QApplication::activeModalWidget());
        if (d == nullptr) return;
        d->Pages()->setCurrentIndex(tsOsc);
        auto* angle = static_cast<TSpinEdit*>(d->Control("seOscRpmAngle"));
        QTimer::singleShot(20, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            menuShown = true;
            for (QAction* a : menu->actions())
                if (a->text().startsWith(QString::fromUtf8("240°")))
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        });
        emit angle->customContextMenuRequested(QPoint(3, 3));
        EXPECT_EQ(angle->Value(), 240);
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
    });
    form_->Item("miToolsOptions")->Click();
    EXPECT_TRUE(menuShown) << "the menu of typical angles did not open";
    EXPECT_EQ(program_.Osc.Options.EquivRpmAngle, 240);
}

// A workspace asks about an unsaved signal (main option AskSaveNew), drops it and only then
// applies the oscilloscope's settings; Cancel keeps the signal and applies nothing.
TEST_F(OscMenuReach, AWorkspaceAsksThenDropsTheSignalThenApplies) {
    const std::string file = dir_ / "ws.ini";
    {
        IniFile ini(file);
        ini.WriteString("Window", "0", "Осциллограф!");
        ASSERT_TRUE(ini.UpdateFile());
    }
    TOscFileMenuHooks& fh = osc_->FileMenu().Hooks;
    bool askSaveNew = true;
    TAnswer answer = TAnswer::Cancel;
    std::vector<std::string> asked;
    fh.AskSaveNew = [&] { return askSaveNew; };
    fh.Ask = [&](const std::string& text) {
        asked.push_back(text);
        return answer;
    };
    const struct {
        bool AskSaveNew, Unsaved;
        TAnswer Answer;
        bool Asked, Dropped;
    } cases[] = {
        {true, true, TAnswer::Cancel, true, false},
        {true, true, TAnswer::No, true, true},
        {false, true, TAnswer::Cancel, false, true},
        {true, false, TAnswer::Cancel, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.AskSaveNew << c.Unsaved << static_cast<int>(c.Answer));
        LoadSignal();
        program_.Osc.State.SignalUnsaved = c.Unsaved;
        askSaveNew = c.AskSaveNew;
        answer = c.Answer;
        asked.clear();
        loads.clear();
        form_->OpenWorkSpace(file, nullptr);
        EXPECT_EQ(asked.size(), c.Asked ? 1u : 0u);
        if (c.Asked) {
            EXPECT_EQ(asked[0], "Сохранить в файле данные о предыдущем сигнале?");
        }
        EXPECT_EQ(program_.Osc.State.CurSignalMode,
                  c.Dropped ? TSignalMode::None : TSignalMode::Osc);
        EXPECT_EQ(loads, c.Dropped ? std::vector{TSignalMode::None} : std::vector<TSignalMode>{});
    }
}

// Tools → "Загрузить рабочее окружение…" drops a signal opened from a file (the caption
// goes untitled) before the oscilloscope's settings load, and keeps it when Cancel answers
// the question about an unsaved one.
TEST_F(OscMenuReach, TheToolsWorkspaceItemDropsASignalOpenedFromAFile) {
    chosen_ = dir_ / "ws1.ini";
    {
        IniFile ini(chosen_);
        ini.WriteString("Window", "0", "Осциллограф!");
        ASSERT_TRUE(ini.UpdateFile());
    }
    const std::string data = dir_ / "tones.vx4";
    {
        const std::vector<std::uint8_t> bytes = test::LoadGolden("record.golden");
        std::ofstream(data, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    TOscFileMenuHooks& fh = osc_->FileMenu().Hooks;
    fh.AskSaveNew = [] { return true; };
    fh.Ask = [](const std::string&) { return TAnswer::Cancel; };
    int opened = 0;
    osc_->FileOpen().OnOpened = [&](bool shown) { opened += shown ? 1 : 0; };
    const struct { bool Unsaved, Dropped; } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Unsaved ? "unsaved, Cancel" : "saved");
        opened = 0;
        osc_->OpenDataFile(data, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened == 1; }, 20000));
        const TSignalMode mode = program_.Osc.State.CurSignalMode;
        ASSERT_NE(mode, TSignalMode::None);
        program_.Osc.State.SignalUnsaved = c.Unsaved;
        caption_.clear();
        loads.clear();
        form_->Item("miToolsLoadWorkspace")->Click();
        QApplication::processEvents();
        EXPECT_EQ(program_.Osc.State.CurSignalMode, c.Dropped ? TSignalMode::None : mode);
        EXPECT_EQ(caption_, c.Dropped ? "untitled" : "");
        EXPECT_EQ(loads, c.Dropped ? std::vector{TSignalMode::None} : std::vector<TSignalMode>{});
        if (c.Dropped) {
            Probe(*osc_).chMain->repaint();
            const QString shot = QString(VX_TEST_OUTPUT_DIR) + "/OscWorkspaceDropped.png";
            EXPECT_TRUE(osc_->grab().save(shot));
        }
    }
}

// The zero-offset window receives the broadcast: the settings load marks it loaded and an
// options change switches its hints.
TEST_F(OscMenuReach, ZeroOffsetWindowReceivesTheBroadcast) {
    QTimer::singleShot(0, [] {
        if (auto* w = qobject_cast<TfmZeroOffset*>(QApplication::activeModalWidget()))
            QTest::mouseClick(w->btClose, Qt::LeftButton);
    });
    form_->Item("miToolsZeroOffset")->Click();
    TOscZeroOffsetHost& host = osc_->ZeroOffsetHost();
    ASSERT_NE(host.Window(), nullptr);
    program_.Units.NotifyAll(ncode::LoadSettings);
    EXPECT_TRUE(host.SettingsLoaded());

    // A hint shows on the calculate button only while the option is on.
    TfmZeroOffset& w = *host.Window();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto hintShown = [&w] {
        QToolTip::hideText();
        const QPoint at = w.btCalc->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, w.btCalc->mapToGlobal(at));
        QApplication::sendEvent(w.btCalc, &help);
        return QToolTip::isVisible();
    };
    program_.Main.Options.ShowHint = false;
    program_.Units.NotifyAll(ncode::OptionsApplied);
    EXPECT_FALSE(hintShown());
    program_.Main.Options.ShowHint = true;
    program_.Units.NotifyAll(ncode::OptionsApplied);
    EXPECT_TRUE(hintShown());
    QToolTip::hideText();
    w.hide();
}

}  // namespace
}  // namespace vx
