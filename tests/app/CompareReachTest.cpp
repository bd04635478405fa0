// The cylinder-comparison window in the program's table: Analyze → "Сравнение цилиндров"
// docks the real window once and a second click hides it, the panel's keys reach it
// through the main window, a workspace saved before the window ever existed holds the
// designed section, and a data file's block 192 read before the window exists reaches it
// at its first show (code 2 drops it; RestoreOpt off skips it).
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "analyses/cylinder/compare/CmpWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "main/AnalysisWiring.h"
#include "main/Program.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowReach.h"
#include "tests/platform/TempDir.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

class CompareReach : public test::MainWindowReach {
protected:
    CompareReach() { selectPanel = dpCmp; }
    TfmCmp* Window() { return dynamic_cast<TfmCmp*>(table.Window(dpCmp)); }
    static TWindowBlocks Block(const std::string& order) {
        TCmpBlockState s;
        s.Controls.Order = order;
        s.CylinderVisible.fill(true);
        TWindowBlocks blocks;
        blocks[static_cast<std::size_t>(TWindowSlot::Comparison)] =
            TWindowBlock{EncodeCmpBlock(s), {}};
        return blocks;
    }
};

TEST_F(CompareReach, DocksFromTheMenuAndASecondClickHidesIt) {
    form->Item("miAnalyzeCompare")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(form->Docks().Window(dpCmp), Window());
    EXPECT_TRUE(form->Docks().PanelVisible(dpCmp));
    EXPECT_TRUE(program.CylinderCompare.SettingsLoaded());
    EXPECT_TRUE(program.Units.CreateWindow(TNotifyUnit::CylinderCompare)) << "the unit's creator";
    QWidget* first = Window();
    form->Item("miAnalyzeCompare")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpCmp));
    form->Item("miAnalyzeCompare")->Click();
    EXPECT_TRUE(form->Docks().PanelVisible(dpCmp));
    EXPECT_EQ(Window(), first);
}

TEST_F(CompareReach, ThePanelsKeysReachTheWindowThroughTheMainWindow) {
    form->Item("miAnalyzeCompare")->Click();
    TfmCmp* w = Window();
    ASSERT_NE(w, nullptr);
    form->Docks().SetActivePanel(dpCmp);
    w->cbCylinderOrder->setEditText("1-3-4-2");
    w->btCalc->setFocus();
    QApplication::processEvents();
    w->BringAxisToTop(4);
    QTest::keyClick(w->btCalc, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(w->TopAxis(), kCmpCommonAxis) << "cylinder 5 is not in the order";
    QTest::keyClick(w->btCalc, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(w->TopAxis(), 1) << "cylinder 3 stands at position 1";
    const int runs = w->CalcRuns();
    QTest::keyClick(w->btCalc, Qt::Key_F9);
    EXPECT_EQ(w->CalcRuns(), runs + 1);
    ASSERT_TRUE(w->ControlPanelOpen());
    QTest::keyClick(w->btCalc, Qt::Key_F8);
    EXPECT_FALSE(w->ControlPanelOpen());
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-Compare.png"));
}

TEST_F(CompareReach, AWorkspaceSavedBeforeTheWindowExistedHoldsTheDesignedSection) {
    ASSERT_EQ(Window(), nullptr);
    chosenFile = dir / "ws.ini";
    control = true;  // the windows are chosen: the comparison among them
    form->Item("miToolsSaveSettings")->Click();
    ASSERT_EQ(Window(), nullptr) << "no window is made for the save";
    IniFile saved(chosenFile);
    EXPECT_EQ(saved.ReadString("Cmp", "cbCylinderOrder", ""), "1-3-4-2");
    EXPECT_EQ(saved.ReadInteger("Cmp", "cbSigType", -9), 1);
    EXPECT_EQ(saved.ReadInteger("Cmp", "StatPanelMax", 0), -1);
    EXPECT_EQ(saved.ReadFloat("Cmp", "actxCx.SignalBox.Left", 0), -1);
    EXPECT_TRUE(saved.ValueExists("Cmp", "RulerAutotune"));
}

TEST_F(CompareReach, ADataFilesBlockReadBeforeTheWindowReachesItsFirstShow) {
    HandOverWindowBlocks(Block("1-5-3-6-2-4"), table.ReaderTable());
    EXPECT_TRUE(program.CylinderCompare.FileOptionsPending);
    form->Item("miAnalyzeCompare")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->cbCylinderOrder->currentText().toStdString(), "1-5-3-6-2-4");
    EXPECT_FALSE(program.CylinderCompare.FileOptionsPending);

    // RestoreOpt off skips the block; code 2 drops one read before the window's apply.
    program.CylinderCompare.RestoreOpt = false;
    HandOverWindowBlocks(Block("1-2-3"), table.ReaderTable());
    EXPECT_EQ(Window()->cbCylinderOrder->currentText().toStdString(), "1-5-3-6-2-4");
    program.CylinderCompare.RestoreOpt = true;
    HandOverWindowBlocks(Block("1-2"), table.ReaderTable());
    EXPECT_EQ(Window()->cbCylinderOrder->currentText().toStdString(), "1-2");
    // No analysis shown: no block goes into a file.
    EXPECT_FALSE(GatherWindowBlocks(table.WriterTable(),
                                    TAdcPrm{})[static_cast<std::size_t>(TWindowSlot::Comparison)]
                     .has_value());
}

TEST(CompareReachNoWindow, CodeTwoBeforeTheWindowDropsThePendingBlock) {
    test::TempDir dir;
    TProgram program{dir.path() + "/"};
    TAnalysisWindows table{TAnalysisWindows::ProgramEntries(program)};
    table.ConnectUnits(program);
    TWindowBlocks blocks;
    TCmpBlockState s;
    blocks[static_cast<std::size_t>(TWindowSlot::Comparison)] = TWindowBlock{EncodeCmpBlock(s), {}};
    HandOverWindowBlocks(blocks, table.ReaderTable());
    EXPECT_TRUE(program.CylinderCompare.FileOptionsPending);
    // The block is the unit's: the window made later applies it from there.
    EXPECT_EQ(program.CylinderCompare.FileBlock.size(), kCmpBlockHandOver);
    program.Units.NotifyAll(ncode::SignalChanged);
    EXPECT_FALSE(program.CylinderCompare.FileOptionsPending);
}

}  // namespace
}  // namespace vx
