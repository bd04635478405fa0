// The electrical window in the program's table: Analyze → "Электрооборудование" docks the
// real window once, the panel's keys reach it through the main window, a workspace keeps
// its inputs and panels, and a data file's block 224 read before or after the window
// exists sets its inputs (RestoreOpt off skips it); beside the oscilloscope with nothing
// recorded, "Анализ" blames no registration mode.
#include <QApplication>
#include <QDockWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/electrical/PwrWindow.h"
#include "app/BackgroundWork.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "core/general/ThreadJoiner.h"
#include "main/AnalysisWiring.h"
#include "main/Program.h"
#include "oscilloscope/OscWindow.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowReach.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/StringGrid.h"

namespace vx {
namespace {

class ElectricalReach : public test::MainWindowReach {
protected:
    TfmPwr* Window() { return dynamic_cast<TfmPwr*>(table.Window(dpPwr)); }
    static TWindowBlocks Block(int vh, int chA) {
        TPwrSettings s;
        s.Inputs.Vh = vh;
        s.Inputs.ChA = chA;
        TWindowBlocks blocks;
        blocks[static_cast<std::size_t>(TWindowSlot::Electrical)] =
            TWindowBlock{EncodePwrBlock(s), {}};
        return blocks;
    }
};

TEST_F(ElectricalReach, DocksFromTheMenuAndTakesItsPanelsKeys) {
    program.Main.Options.ShowFocus = false;
    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->btCalc->property("ShowFocusRect"), QVariant(false))
        << "the program's focus-rectangle option";
    EXPECT_EQ(form->Docks().Window(dpPwr), Window());
    EXPECT_TRUE(form->Docks().PanelVisible(dpPwr));
    EXPECT_TRUE(program.Power.SettingsLoaded());
    EXPECT_TRUE(program.Units.CreateWindow(TNotifyUnit::Power)) << "the unit's creator";
    QWidget* first = Window();
    form->Item("miAnalyzeElectrical")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpPwr));
    form->Item("miAnalyzeElectrical")->Click();
    EXPECT_EQ(Window(), first);

    // R through the main window's key handling shows the result panel.
    form->Docks().SetActivePanel(dpPwr);
    Window()->seVh->setFocus();
    EXPECT_FALSE(Window()->ResultPanelVisible());
    QTest::keyClick(Window()->seVh, Qt::Key_R);
    EXPECT_TRUE(Window()->ResultPanelVisible());
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-Electrical.png"));
}

// "Анализ" in the program just started beside its oscilloscope, nothing recorded: no line
// blames the registration mode (here the fresh program's channels are off and without a
// sensor, and the lines say so; with them set the one-second line names the missing
// record, ElectricalWindowTest's NothingRecordedAndACutChargingSaySo).
class ElectricalReachOsc : public ElectricalReach {
protected:
    void SetUp() override {
        ElectricalReach::SetUp();
        if (HasFatalFailure()) return;
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t code) { program.Units.NotifyAll(code); };
        env.ErrorBox = [](const std::string&, const std::string&) {};
        osc = std::make_unique<TfmOsc>(program.Osc, mainThread, joiner, std::move(env));
        osc->show();
    }
    void TearDown() override {
        ElectricalReach::TearDown();
        osc.reset();
    }
    QtMainThread mainThread;
    ThreadJoiner joiner;
    std::unique_ptr<TfmOsc> osc;
};

TEST_F(ElectricalReachOsc, AnalysisWithNothingRecordedBlamesNoMode) {
    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    QTest::mouseClick(Window()->btCalc, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Window()->Calculating(); }, 10000));
    const std::string text = Window()->Lines().Text();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("режим регистрации"), std::string::npos) << text;
    EXPECT_TRUE(Window()->ResultPanelVisible());
}

TEST_F(ElectricalReach, AtTheFirstStartSizeTheMainWindowWidensToShowTheWholePage) {
    // The window widens only as far as the screen has room; on a smaller screen the page
    // scrolls instead (WindowLayout, under Xvfb at 1024 x 600).
    if (form->screen()->availableGeometry().width() < 1400)
        GTEST_SKIP() << "a screen with room to widen into (the x11 run)";
    form->resize(800, 619);  // the design's size
    QApplication::processEvents();
    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Window()->width() >= Window()->minimumSizeHint().width(); }, 5000))
        << Window()->width() << " of " << Window()->minimumSizeHint().width();
    // The control bar's last button and the grid's right edge lie inside the main window.
    const QRect inForm(Window()->btCalc->mapTo(form.get(), QPoint(0, 0)), Window()->btCalc->size());
    // Across: a window this short scrolls the page up and down to keep its charts readable.
    EXPECT_TRUE(inForm.left() >= 0 && inForm.right() < form->width())
        << inForm.x() << "+" << inForm.width() << " in " << form->width();
    const QPoint gridEnd =
        Window()->sgResult->mapTo(form.get(), QPoint(Window()->sgResult->width(), 0));
    EXPECT_LE(gridEnd.x(), form->width());
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    // A page whose controls grow later (an analysis widens the grid's captions) takes the
    // window with it.
    const int before = form->width();
    Window()->sgResult->setMinimumWidth(Window()->width());
    // The page's new minimum travels through a few posted layout requests.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->width() >= before + 150; }, 5000))
        << form->width() << " from " << before;
    const QRect calcAfter(Window()->btCalc->mapTo(form.get(), QPoint(0, 0)),
                          Window()->btCalc->size());
    EXPECT_TRUE(calcAfter.left() >= 0 && calcAfter.right() < form->width())
        << calcAfter.x() << "+" << calcAfter.width() << " in " << form->width();
    EXPECT_TRUE(
        form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-Electrical-first-start.png"));
    // Closed again, the panel no longer holds the window wide.
    form->Item("miAnalyzeElectrical")->Click();
    QApplication::processEvents();
    EXPECT_LT(form->minimumWidth(), Window()->minimumSizeHint().width());
}

TEST_F(ElectricalReach, AWorkspaceKeepsItsInputsAndPanels) {
    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    Window()->seVh->SetValue(2400);
    Window()->PanelLayout().ToggleClosed(3);
    chosenFile = dir / "ws.ini";
    form->Item("miToolsSaveSettings")->Click();
    {
        IniFile saved(chosenFile);
        EXPECT_EQ(saved.ReadInteger("Pwr", "seVh", 0), 2400);
        EXPECT_TRUE(saved.ReadBool("Pwr", "SerPanel3.Closed", false));
    }
    Window()->seVh->SetValue(1000);
    Window()->PanelLayout().ToggleClosed(3);
    const TWorkspaceChoice choice{1u << dpPwr, dpPwr};
    form->OpenWorkSpace(chosenFile, &choice);
    EXPECT_EQ(Window()->seVh->Value(), 2400);
    EXPECT_TRUE(program.Power.Settings.Panels[3].Closed);
}

TEST_F(ElectricalReach, ADataFilesBlockSetsTheInputsBeforeOrAfterTheWindowExists) {
    // Read before the window: applied at its first show.
    HandOverWindowBlocks(Block(3000, 4), table.ReaderTable());
    EXPECT_TRUE(program.Power.FileOptionsPending);
    form->Item("miAnalyzeElectrical")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->seVh->Value(), 3000);
    EXPECT_EQ(Window()->cbChA->currentIndex(), 4);
    EXPECT_FALSE(program.Power.FileOptionsPending);

    // With the window; RestoreOpt off skips it.
    program.Power.RestoreOpt = false;
    HandOverWindowBlocks(Block(5000, 2), table.ReaderTable());
    EXPECT_EQ(Window()->seVh->Value(), 3000);
    program.Power.RestoreOpt = true;
    HandOverWindowBlocks(Block(5000, 2), table.ReaderTable());
    EXPECT_EQ(Window()->seVh->Value(), 5000);
    EXPECT_EQ(Window()->cbChA->currentIndex(), 2);
    // No analysis shown: no block goes into a file.
    EXPECT_FALSE(GatherWindowBlocks(table.WriterTable(),
                                    TAdcPrm{})[static_cast<std::size_t>(TWindowSlot::Electrical)]
                     .has_value());
}

}  // namespace
}  // namespace vx
