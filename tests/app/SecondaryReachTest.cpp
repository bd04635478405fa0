// The secondary-ignition window in the program's table: Analyze → "Вторичное напряжение"
// docks the real window once and hides it on a second click, its keys reach it through the
// main window, a workspace keeps its panel, and a data file's block 144 read before or after
// the window exists sets the panel (RestoreOpt off skips it, code 2 drops it).
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QImage>
#include <QScreen>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecStatSide.h"
#include "analyses/secondary/SecWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "charts/framework/MainMenuEx.h"
#include "charts/framework/SelectedToolEx.h"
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

class SecondaryReach : public test::MainWindowReach {
protected:
    SecondaryReach() { formWidth = 1400; }
    TfmSec* Window() { return dynamic_cast<TfmSec*>(table.Window(dpSec)); }
    static TWindowBlocks Block(const std::string& order, int mode) {
        TSecWindowSettings s;
        s.Panel.CylinderOrder = order;
        s.Panel.ModeMet = mode;
        TWindowBlocks blocks;
        blocks[static_cast<std::size_t>(TWindowSlot::Secondary)] =
            TWindowBlock{EncodeSecBlock(s), {}};
        return blocks;
    }
};

TEST_F(SecondaryReach, DocksFromTheMenuAndTakesItsKeys) {
    form->Item("miAnalyzeSecondary")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(form->Docks().Window(dpSec), Window());
    EXPECT_TRUE(form->Docks().PanelVisible(dpSec));
    EXPECT_TRUE(program.Secondary.SettingsLoaded());
    EXPECT_TRUE(program.Units.CreateWindow(TNotifyUnit::Secondary)) << "the unit's creator";
    // Docked in a narrow main window, with its result list shown too, the window leaves the
    // main window as wide as the user made it: the control panel scrolls sideways instead.
    // (Narrower than the screen with the window's frame, which the start's placing keeps
    // within it.)
    form->resize(760, form->height());
    QApplication::processEvents();
    int r = 'R';
    ASSERT_TRUE(Window()->KeyDown(r, 0));
    QApplication::processEvents();
    EXPECT_TRUE(Window()->gbResult->isVisible());
    EXPECT_EQ(form->width(), 760) << "the window asks for " << Window()->minimumSizeHint().width();
    EXPECT_LE(form->frameGeometry().right(), form->screen()->availableGeometry().right() + 1);
    r = 'R';
    ASSERT_TRUE(Window()->KeyDown(r, 0));
    form->resize(formWidth, form->height());
    QWidget* first = Window();
    form->Item("miAnalyzeSecondary")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpSec));
    form->Item("miAnalyzeSecondary")->Click();
    EXPECT_EQ(Window(), first);

    // F6 and F8 through the main window's key handling.
    form->Docks().SetActivePanel(dpSec);
    Window()->seSparkAngle->setFocus();
    QTest::keyClick(Window()->seSparkAngle, Qt::Key_F6);
    EXPECT_TRUE(Window()->btSingleCylinder->Down());
    QTest::keyClick(Window()->seSparkAngle, Qt::Key_F8);
    EXPECT_FALSE(Window()->ControlPanelOpen());
    // The focus stays in the window (an inactive one on X has none: the window takes it).
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) focus = Window();
    EXPECT_TRUE(focus == Window() || Window()->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_F8);
    EXPECT_TRUE(Window()->ControlPanelOpen());
    QApplication::processEvents();
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-Secondary.png"));
}

// While the window is active, the Edit menu's copy items follow the main chart's selection
// and the copy reaches the chart.
TEST_F(SecondaryReach, EditsCopyItemsFollowTheMainChartsSelection) {
    form->Item("miAnalyzeSecondary")->Click();
    ASSERT_NE(Window(), nullptr);
    form->Docks().SetActivePanel(dpSec);
    const char* items[] = {"miEditCopySelectBmp", "miEditCopySelectEmf", "miEditCopySelectTxt"};
    const auto open = [&] { form->MenuBar().OnDropDown(*form->Item("miEdit")); };
    open();
    for (const char* item : items) EXPECT_FALSE(form->Item(item)->Enabled()) << item;
    TSecMainChart* chart = Window()->MainChart();
    chart->stxMain->SetSelection(true, -40, 40);
    ASSERT_TRUE(chart->HasSelection());
    open();
    for (const char* item : items) EXPECT_TRUE(form->Item(item)->Enabled()) << item;
    QApplication::clipboard()->clear();
    form->Item("miEditCopySelectBmp")->Click();
    EXPECT_FALSE(QApplication::clipboard()->image().isNull()) << "the picture of the selection";
    chart->stxMain->SetSelected(false);
    open();
    EXPECT_FALSE(form->Item("miEditCopySelectTxt")->Enabled());
}

TEST_F(SecondaryReach, AWorkspaceKeepsThePanel) {
    form->Item("miAnalyzeSecondary")->Click();
    ASSERT_NE(Window(), nullptr);
    Window()->cbCylinderOrder->setEditText("1-5-3-6-2-4");
    Window()->cbIgnitionType->setCurrentIndex(2);
    chosenFile = dir / "ws.ini";
    form->Item("miToolsSaveSettings")->Click();
    {
        IniFile saved(chosenFile);
        EXPECT_EQ(saved.ReadString("Sec", "cbCylinderOrder", ""), "1-5-3-6-2-4");
        EXPECT_EQ(saved.ReadInteger("Sec", "cbIgnitionType", 0), 2);
        EXPECT_EQ(saved.ReadString("Window", "2", ""), "Вторичное напряжение");
    }
    Window()->cbCylinderOrder->setEditText("1-2");
    Window()->cbIgnitionType->setCurrentIndex(0);
    const TWorkspaceChoice choice{1u << dpSec, dpSec};
    form->OpenWorkSpace(chosenFile, &choice);
    EXPECT_EQ(Window()->cbCylinderOrder->currentText(), "1-5-3-6-2-4");
    EXPECT_EQ(Window()->cbIgnitionType->currentIndex(), 2);
    EXPECT_TRUE(Window()->isVisible());
}

TEST_F(SecondaryReach, ADataFilesBlockSetsThePanelBeforeOrAfterTheWindowExists) {
    // Read before the window, then a new signal: dropped.
    HandOverWindowBlocks(Block("1-2", 2), table.ReaderTable());
    EXPECT_TRUE(program.Secondary.FileOptionsPending);
    program.Units.NotifyAll(ncode::SignalChanged);
    EXPECT_FALSE(program.Secondary.FileOptionsPending);
    // Read before the window: applied at its first show.
    HandOverWindowBlocks(Block("1-2-3", 1), table.ReaderTable());
    form->Item("miAnalyzeSecondary")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->cbCylinderOrder->currentText(), "1-2-3");
    EXPECT_TRUE(Window()->btSingleCylinder->Down());
    EXPECT_FALSE(program.Secondary.FileOptionsPending);

    // With the window; RestoreOpt off skips it.
    program.Secondary.Options.RestoreOpt = false;
    HandOverWindowBlocks(Block("1-3-2", 2), table.ReaderTable());
    EXPECT_EQ(Window()->cbCylinderOrder->currentText(), "1-2-3");
    program.Secondary.Options.RestoreOpt = true;
    HandOverWindowBlocks(Block("1-3-2", 2), table.ReaderTable());
    EXPECT_EQ(Window()->cbCylinderOrder->currentText(), "1-3-2");
    EXPECT_TRUE(Window()->btContiguous->Down());
    // No analysis shown: no block goes into a file.
    EXPECT_FALSE(GatherWindowBlocks(table.WriterTable(),
                                    TAdcPrm{})[static_cast<std::size_t>(TWindowSlot::Secondary)]
                     .has_value());
}

}  // namespace
}  // namespace vx
