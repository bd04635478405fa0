// The spectrum analyser in the program's table: Analyze → "Анализатор спектра" docks the
// real window once, its keys reach it through the main window, a workspace keeps its
// controls, and block 208 goes into a file whenever the window exists and comes back from
// one before or after the window exists (RestoreOpt off leaves the window as it is).
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include "analyses/spectrum/SpaWindow.h"
#include "app/BackgroundWork.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/NumberedComboBox.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "main/AnalysisWiring.h"
#include "tests/app/MainWindowReach.h"
#include "main/Program.h"
#include "platform/IniFile.h"
#include "tests/platform/TempDir.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/waveout/FakeWaveOut.h"
#include "core/general/MainThread.h"

namespace vx {
namespace {

class SpectrumReach : public test::MainWindowReach {
protected:
    TfmSpa* Window() { return dynamic_cast<TfmSpa*>(table.Window(dpSpa)); }
    static TWindowBlocks Block(std::uint8_t source, int channel, int points) {
        TSpaFileHead head;
        head.Controls.Source = source;
        head.Controls.Channel = channel;
        head.Controls.YdB = true;
        std::vector<TSpaPointRecord> list(static_cast<std::size_t>(points));
        for (int i = 0; i < points; ++i) list[static_cast<std::size_t>(i)].X = i;
        const TSpaBlock b = EncodeSpaBlock(head, list);
        TWindowBlocks blocks;
        blocks[static_cast<std::size_t>(TWindowSlot::Spectrum)] =
            TWindowBlock{b.Record, {b.Points.begin(), b.Points.end()}};
        return blocks;
    }
};

TEST_F(SpectrumReach, DocksFromTheMenuAndTakesItsPanelsKeys) {
    form->Item("miAnalyzeSpectrum")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(form->Docks().Window(dpSpa), Window());
    EXPECT_TRUE(form->Docks().PanelVisible(dpSpa));
    EXPECT_TRUE(program.Spa.SettingsLoaded());
    EXPECT_TRUE(program.Units.CreateWindow(TNotifyUnit::Spa)) << "the unit's creator";
    QWidget* first = Window();
    form->Item("miAnalyzeSpectrum")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpSpa));
    form->Item("miAnalyzeSpectrum")->Click();
    EXPECT_EQ(Window(), first);

    // X and F2 through the main window's key handling.
    form->Docks().SetActivePanel(dpSpa);
    Window()->cbCh->setFocus();
    QTest::keyClick(Window()->cbCh, Qt::Key_X);
    EXPECT_TRUE(Window()->btXLg->Down());
    EXPECT_TRUE(Window()->chFft->BottomAxis()->Logarithmic());
    QTest::keyClick(Window()->cbCh, Qt::Key_F2);
    EXPECT_TRUE(Window()->btSelect->Down());
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-Spectrum.png"));
}

TEST_F(SpectrumReach, SpaceThroughTheMainWindowWithoutASoundDeviceSaysWhy) {
    LoopMainThread main;
    TFakeWaveOutSystem sound(main, folder + "sound.wav");
    sound.NoDevice = true;
    program.Sound = &sound;
    form->Item("miAnalyzeSpectrum")->Click();
    ASSERT_NE(Window(), nullptr);
    ASSERT_NE(Window()->Player(), nullptr) << "the program's sound output reaches the window";
    form->Docks().SetActivePanel(dpSpa);
    Window()->chSrc->setFocus();
    QTest::keyClick(Window()->chSrc, Qt::Key_Space);
    EXPECT_FALSE(Window()->btPlay->Down());
    QMessageBox* box = nullptr;
    for (QMessageBox* b : form->findChildren<QMessageBox*>()) box = b;
    ASSERT_NE(box, nullptr) << "the main window's error box";
    EXPECT_TRUE(box->text().startsWith(QString::fromUtf8(kSpaNoSoundDevice))) << box->text().toStdString();
    box->close();
    // The window's player keeps the sound output: the window goes before it does.
    form->close();
    form.reset();
    program.Sound = nullptr;
}

TEST_F(SpectrumReach, AWorkspaceKeepsSourceChannelAndScales) {
    form->Item("miAnalyzeSpectrum")->Click();
    ASSERT_NE(Window(), nullptr);
    Window()->btRuler->Click();
    Window()->btXLg->Click();
    Window()->btYdB->Click();
    Window()->cbCh->setCurrentIndex(5);
    chosenFile = dir / "ws.ini";
    form->Item("miToolsSaveSettings")->Click();
    {
        IniFile saved(chosenFile);
        EXPECT_TRUE(saved.ReadBool("Spa", "btRuler", false));
        EXPECT_EQ(saved.ReadInteger("Spa", "cbCh", 0), 5);
    }
    Window()->btScreen->Click();
    Window()->btXLg->Click();
    Window()->btYdB->Click();
    Window()->cbCh->setCurrentIndex(0);
    const TWorkspaceChoice choice{1u << dpSpa, dpSpa};
    form->OpenWorkSpace(chosenFile, &choice);
    EXPECT_TRUE(Window()->btRuler->Down());
    EXPECT_TRUE(Window()->btXLg->Down());
    EXPECT_TRUE(Window()->btYdB->Down());
    EXPECT_EQ(Window()->cbCh->currentIndex(), 5);
}

TEST_F(SpectrumReach, Block208BeforeAndAfterTheWindow) {
    // No window: no block.
    const auto written = [this] {
        return GatherWindowBlocks(table.WriterTable(),
                                  TAdcPrm{})[static_cast<std::size_t>(TWindowSlot::Spectrum)];
    };
    EXPECT_FALSE(written().has_value());

    // Read before the window: applied at its first show.
    HandOverWindowBlocks(Block(kSpaSrcRuler, 4, 2), table.ReaderTable());
    EXPECT_TRUE(program.Spa.FileOptionsPending);
    form->Item("miAnalyzeSpectrum")->Click();
    ASSERT_NE(Window(), nullptr);
    EXPECT_TRUE(Window()->btRuler->Down());
    EXPECT_EQ(Window()->cbCh->currentIndex(), 4);
    EXPECT_TRUE(Window()->btYdB->Down());
    EXPECT_EQ(Window()->PointRecords().size(), 2u);
    EXPECT_FALSE(program.Spa.FileOptionsPending);

    // Written whenever the window exists, with its points.
    const std::optional<TWindowBlock> b = written();
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->Record.size(), 96u);
    EXPECT_EQ(b->Points.size(), 2u);
    EXPECT_EQ(b->Record[0], kSpaSrcRuler);

    // RestoreOpt off leaves the window and its points.
    program.Spa.RestoreOpt = false;
    HandOverWindowBlocks(Block(kSpaSrcScreen, 1, 0), table.ReaderTable());
    EXPECT_TRUE(Window()->btRuler->Down());
    EXPECT_EQ(Window()->PointRecords().size(), 2u);
    program.Spa.RestoreOpt = true;
    HandOverWindowBlocks(Block(kSpaSrcScreen, 1, 0), table.ReaderTable());
    EXPECT_TRUE(Window()->btScreen->Down());
    EXPECT_EQ(Window()->cbCh->currentIndex(), 1);
    EXPECT_TRUE(Window()->PointRecords().empty());
}

}  // namespace
}  // namespace vx
