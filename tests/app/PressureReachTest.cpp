// The cylinder-pressure window in the program's table: Analyze → "Давление в цилиндре"
// docks the real window once and a second click hides it; the unit's creator builds the
// same window; the window has no keys of its own; a workspace keeps its options, also for
// a window never built.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "analyses/cylinder/pressure/CpxWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "main/AnalysisWiring.h"
#include "main/Program.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowReach.h"
#include "tests/platform/TempDir.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

class PressureReach : public test::MainWindowReach {
protected:
    TfmCpx* Window() { return dynamic_cast<TfmCpx*>(table.Window(dpCpx)); }
};

TEST_F(PressureReach, DocksFromTheMenuAndAnotherClickHidesIt) {
    EXPECT_EQ(table.Entry(dpCpx)->FileSlot, std::nullopt) << "no data-file block";
    form->Item("miAnalyzePressure")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(form->Docks().Window(dpCpx), Window());
    EXPECT_TRUE(form->Docks().PanelVisible(dpCpx));
    EXPECT_TRUE(program.CylinderPx.SettingsLoaded());
    EXPECT_TRUE(program.Units.CreateWindow(TNotifyUnit::CylinderPx)) << "the unit's creator";
    QWidget* first = Window();
    form->Item("miAnalyzePressure")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpCpx));
    form->Item("miAnalyzePressure")->Click();
    EXPECT_EQ(Window(), first);

    // No keys of its own: R in a control does not touch the result panel.
    form->Docks().SetActivePanel(dpCpx);
    Window()->seVe->setFocus();
    EXPECT_FALSE(Window()->ResultPanelVisible());
    QTest::keyClick(Window()->seVe, Qt::Key_R);
    EXPECT_FALSE(Window()->ResultPanelVisible());
    EXPECT_FALSE(table.Entry(dpCpx)->KeyDown) << "the entry has no key handler";
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-Pressure.png"));
}

TEST_F(PressureReach, AWorkspaceKeepsItsOptions) {
    form->Item("miAnalyzePressure")->Click();
    ASSERT_NE(Window(), nullptr);
    Window()->seVe->SetValue(2400);
    QTest::mouseClick(Window()->btView2, Qt::LeftButton);
    chosenFile = dir / "ws.ini";
    form->Item("miToolsSaveSettings")->Click();
    {
        IniFile saved(chosenFile);
        EXPECT_EQ(saved.ReadInteger("Cpx", "seVe", 0), 2400);
        EXPECT_TRUE(saved.ReadBool("Cpx", "btView2", false));
    }
    Window()->seVe->SetValue(1000);
    QTest::mouseClick(Window()->btView1, Qt::LeftButton);
    const TWorkspaceChoice choice{1u << dpCpx, dpCpx};
    form->OpenWorkSpace(chosenFile, &choice);
    EXPECT_EQ(Window()->seVe->Value(), 2400);
    EXPECT_TRUE(Window()->View2());
}

TEST_F(PressureReach, AWindowNeverBuiltSavesItsModelAndRestoreOpt) {
    // Without the window: the main ini gets RestoreOpt at code 9, a workspace the model.
    program.CylinderPx.RestoreOpt = false;
    program.Units.NotifyAll(ncode::SaveSettings);
    ASSERT_NE(program.Config.MainIni(), nullptr);
    EXPECT_EQ(program.Config.MainIni()->ReadString("Cpx", "RestoreOpt", ""), "0");
    EXPECT_FALSE(program.Config.MainIni()->ValueExists("Cpx", "cbCylinderOrder"));
    IniFile saved;
    program.CylinderPx.SaveSettings(&saved);
    EXPECT_EQ(saved.ReadString("Cpx", "cbCylinderOrder", ""), "1-3-4-2");
    EXPECT_EQ(table.Window(dpCpx), nullptr) << "no temporary window";
}

}  // namespace
}  // namespace vx
