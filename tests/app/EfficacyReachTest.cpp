// The cylinder-efficacy window in the program's table: Analyze → "Эффективность работы
// цилиндров" docks the real window with the car-parameter bar's values, the panel's keys
// reach it through the main window, a workspace keeps its keys, and a data file's block 176
// read before the window exists reaches its first show (code 2 drops it; RestoreOpt off
// skips it; no block without an analysis).
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/CarBar.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "charts/framework/GridBoxToolEx.h"
#include "main/AnalysisWiring.h"
#include "main/Program.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowReach.h"
#include "tests/platform/TempDir.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

class EfficacyReach : public test::MainWindowReach {
protected:
    EfficacyReach() { selectPanel = dpCyf; }
    // Looks the window up afresh on each call. The cast gives null while the table has no window
    // for the panel, so a test can tell whether the window has been made yet.
    TfmCyf* Window() { return dynamic_cast<TfmCyf*>(table.Window(dpCyf)); }
    // Builds what a data file would hand over, with only the efficacy slot filled. Callers vary
    // the cylinder order alone, so that text shows whether the block was applied.
    static TWindowBlocks Block(const std::string& order) {
        TCyfBlockState s;
        s.Controls.Order = order;
        s.Controls.CylinderTrigger = 1;
        s.SelectionStart = s.SelectionEnd = s.Marker1 = s.Marker2 = std::nan("");
        TWindowBlocks blocks;
        blocks[static_cast<std::size_t>(TWindowSlot::Efficacy)] =
            TWindowBlock{EncodeCyfBlock(s), {}};
        return blocks;
    }
};

TEST_F(EfficacyReach, DocksFromTheMenuWithTheCarBarsValues) {
    // Set before the menu click, so 14 can only reach the panel when the window is made or first
    // shown. The later 21 checks the other path, a change while the window exists.
    form->CarBar().seSparkAngle->SetValue(14);
    form->Item("miAnalyzeEfficacy")->Click();
    TfmCyf* w = Window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(form->Docks().Window(dpCyf), w);
    EXPECT_TRUE(form->Docks().PanelVisible(dpCyf));
    EXPECT_TRUE(program.Cyf.SettingsLoaded());
    // The window already exists here, and the unit's creator must still answer true.
    EXPECT_TRUE(program.Units.CreateWindow(TNotifyUnit::Cyf)) << "the unit's creator";
    EXPECT_EQ(w->seSparkAngle->Value(), 14);
    EXPECT_EQ(w->cbCylinderOrder->currentText().toStdString(),
              form->CarBar().Values().CylinderOrder);
    // The bar's change (code 14) reaches the panel.
    form->CarBar().seSparkAngle->SetValue(21);
    QApplication::processEvents();
    EXPECT_EQ(w->seSparkAngle->Value(), 21);
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-Efficacy.png"));
}

TEST_F(EfficacyReach, ThePanelsKeysReachTheWindowThroughTheMainWindow) {
    form->Item("miAnalyzeEfficacy")->Click();
    TfmCyf* w = Window();
    ASSERT_NE(w, nullptr);
    form->Docks().SetActivePanel(dpCyf);
    // This order puts cylinder 3 second, which is entry 1 counted from zero. Ctrl+3 therefore has
    // to look the cylinder number up in the order; taken as a position it would give entry 2.
    w->cbCylinderOrder->setEditText("1-3-4-2");
    w->btCalc->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w->btCalc, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(w->TopEntry(), 1) << "cylinder 3 stands at position 1";
    QTest::keyClick(w->btCalc, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(w->TopEntry(), 1) << "no fifth cylinder";
    // Read first and compared afterwards, so the check holds whichever state the button starts in.
    const bool bold = w->btSeriesBold->Down();
    QTest::keyClick(w->btCalc, Qt::Key_B);
    EXPECT_NE(w->btSeriesBold->Down(), bold);
    // isVisibleTo asks whether the panel itself is hidden within the window, whatever the state of
    // the windows around it.
    ASSERT_TRUE(w->spControl->isVisibleTo(w));
    QTest::keyClick(w->btCalc, Qt::Key_F8);
    EXPECT_FALSE(w->spControl->isVisibleTo(w));
    // F9 without a recorded signal: the online analysis is refused (no oscilloscope
    // registration here), the button comes back up.
    QTest::keyClick(w->btCalc, Qt::Key_F9);
    EXPECT_FALSE(w->LiveRunning());
    EXPECT_FALSE(w->btCalc->isChecked());
}

// With the main window's option "MarkerPosBox" on, closing the control panel leaves the
// marker read-outs on the chart.
TEST_F(EfficacyReach, ClosingThePanelShowsTheMarkerBoxWhenTheMainOptionSaysSo) {
    // Set before the window is made. The read-outs must still be hidden while the control panel is
    // open, and F8 then has to show them and press their button too.
    program.Main.Options.MarkerPosBox = true;
    form->Item("miAnalyzeEfficacy")->Click();
    TfmCyf* w = Window();
    ASSERT_NE(w, nullptr);
    form->Docks().SetActivePanel(dpCyf);
    w->btCalc->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(w->Views()->MarkerPosBox->Visible());
    QTest::keyClick(w->btCalc, Qt::Key_F8);
    EXPECT_FALSE(w->ControlPanelOpen());
    EXPECT_TRUE(w->Views()->MarkerPosBox->Visible());
    EXPECT_TRUE(w->btMarkerPosBox->Down());
}

TEST_F(EfficacyReach, AWorkspaceKeepsTheKeysWithAndWithoutTheWindow) {
    ASSERT_EQ(Window(), nullptr);
    chosenFile = dir / "ws.ini";
    control = true;
    form->Item("miToolsSaveSettings")->Click();
    ASSERT_EQ(Window(), nullptr) << "no window is made for the save";
    {
        IniFile saved(chosenFile);
        // The fallback 0 differs from the expected 1, and likewise from the 116 below, so a key
        // missing from the file fails the check.
        EXPECT_EQ(saved.ReadInteger("Cyf", "CsVer", 0), 1);
        EXPECT_TRUE(saved.ValueExists("Cyf", "CpsDigitalPeriod"));
        EXPECT_EQ(saved.ReadInteger("Cyf", "PnResultHeight", 0), 116);
    }
    form->Item("miAnalyzeEfficacy")->Click();
    TfmCyf* w = Window();
    ASSERT_NE(w, nullptr);
    // One click and channel 5 go into the second file. The same click again and channel 0 then
    // undo both in the window, so only loading the workspace can bring them back.
    w->btSeriesPoint->Click();
    w->cbChCps->setCurrentIndex(5);
    chosenFile = dir / "ws2.ini";
    form->Item("miToolsSaveSettings")->Click();
    w->btSeriesPoint->Click();
    w->cbChCps->setCurrentIndex(0);
    // The first value is a bit set holding this panel's bit alone; the second names the panel
    // itself.
    const TWorkspaceChoice choice{1u << dpCyf, dpCyf};
    form->OpenWorkSpace(chosenFile, &choice);
    EXPECT_TRUE(w->btSeriesPoint->Down());
    EXPECT_EQ(w->cbChCps->currentIndex(), 5);
}

TEST_F(EfficacyReach, ADataFilesBlockReadBeforeTheWindowReachesItsFirstShow) {
    // With no window to take it, the block waits in the program's efficacy state with
    // FileOptionsPending set. The first show applies it and clears the flag.
    HandOverWindowBlocks(Block("1-5-3-6-2-4"), table.ReaderTable());
    EXPECT_TRUE(program.Cyf.FileOptionsPending);
    form->Item("miAnalyzeEfficacy")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->cbCylinderOrder->currentText().toStdString(), "1-5-3-6-2-4");
    EXPECT_FALSE(program.Cyf.FileOptionsPending);

    // The window exists from here on, so a block acts at once or not at all. With the option off
    // "1-2-3" leaves the old order standing; with it on "1-2" replaces it.
    program.Cyf.RestoreOpt = false;
    HandOverWindowBlocks(Block("1-2-3"), table.ReaderTable());
    EXPECT_EQ(Window()->cbCylinderOrder->currentText().toStdString(), "1-5-3-6-2-4");
    program.Cyf.RestoreOpt = true;
    HandOverWindowBlocks(Block("1-2"), table.ReaderTable());
    EXPECT_EQ(Window()->cbCylinderOrder->currentText().toStdString(), "1-2");
    EXPECT_FALSE(GatherWindowBlocks(table.WriterTable(),
                                    TAdcPrm{})[static_cast<std::size_t>(TWindowSlot::Efficacy)]
                     .has_value())
        << "no analysis: no block";
}

TEST(EfficacyReachNoWindow, CodeTwoBeforeTheWindowDropsThePendingBlock) {
    test::TempDir dir;
    TProgram program{dir.path() + "/"};
    TAnalysisWindows table{TAnalysisWindows::ProgramEntries(program)};
    // Without this the notification below would not get to the efficacy state. No main form is
    // built, so the pending block has to be dropped by the unit alone, with no window.
    table.ConnectUnits(program);
    TWindowBlocks blocks;
    blocks[static_cast<std::size_t>(TWindowSlot::Efficacy)] =
        TWindowBlock{EncodeCyfBlock(TCyfBlockState{}), {}};
    HandOverWindowBlocks(blocks, table.ReaderTable());
    EXPECT_TRUE(program.Cyf.FileOptionsPending);
    program.Units.NotifyAll(ncode::SignalChanged);
    EXPECT_FALSE(program.Cyf.FileOptionsPending);
}

}  // namespace
}  // namespace vx
