// The spectrum analyser in the program's table: Analyze → "Анализатор спектра" docks the
// real window once, its keys reach it through the main window, a workspace keeps its
// controls, and block 208 goes into a file whenever the window exists and comes back from
// one before or after the window exists (RestoreOpt off leaves the window as it is).
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <string>

#include <gtest/gtest.h>

#include "analyses/spectrum/SgmAxis.h"
#include "analyses/spectrum/SgmPoint.h"
#include "analyses/spectrum/SpaWindow.h"
#include "app/BackgroundWork.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/NumberedComboBox.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "core/general/MainThread.h"
#include "main/AnalysisWiring.h"
#include "main/Program.h"
#include "platform/IniFile.h"
#include "tests/app/MainWindowReach.h"
#include "tests/platform/TempDir.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/SpinEdit.h"
#include "toolkit/waveout/FakeWaveOut.h"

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

// The main window hands the keys to the analyser: not the digits typed into the rate box.
TEST_F(SpectrumReach, EveryDigitTypedIntoTheRateBoxArrives) {
    form->Item("miAnalyzeSpectrum")->Click();
    TfmSpa* w = Window();
    ASSERT_NE(w, nullptr);
    form->Docks().SetActivePanel(dpSpa);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::mouseClick(w->seFrec, Qt::LeftButton);
    ASSERT_TRUE(w->seFrec->hasFocus());
    for (const char* typed : {"12300", "20000", "192000"}) {
        QTest::keyClick(w->seFrec, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w->seFrec, typed);
        QTest::keyClick(w->seFrec, Qt::Key_Return);
        EXPECT_EQ(w->seFrec->Value(), std::stoi(typed)) << typed;
    }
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
    EXPECT_TRUE(box->text().startsWith(QString::fromUtf8(kSpaNoSoundDevice)))
        << box->text().toStdString();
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

TEST_F(SpectrumReach, TheFrequencyAxisKeysComeThroughTheMainWindow) {
    form->Item("miAnalyzeSpectrum")->Click();
    TfmSpa* w = Window();
    ASSERT_NE(w, nullptr);
    w->pcFft->setCurrentWidget(w->tsSgm);
    form->Docks().SetActivePanel(dpSpa);
    // Keys come to the active window (on X a window shown is not yet active).
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QApplication::processEvents();
    std::vector<TShortCut> reached;
    w->actxSgm->OnShortCut = [&](TAxisControlToolEx*, TShortCut key, bool& disabled) {
        reached.push_back(key);
        disabled = true;  // recorded, not run
    };
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool reaches;
    } const keys[] = {
        {Qt::Key_M, Qt::AltModifier, true},
        {Qt::Key_T, Qt::AltModifier, true},
        {Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_G, Qt::AltModifier, false},
    };
    // A click on the spectrogram gives its bar the keys; they go on to the chart's tools.
    w->chSgm->grab();
    const TRect plot = w->chSgm->ChartRect();
    QTest::mouseClick(w->chSgm, Qt::LeftButton, {},
                      QPoint((plot.Left + plot.Right) / 2, (plot.Top + plot.Bottom) / 2));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_EQ(focused, static_cast<QWidget*>(w->cscbSgm));
    // The bars see the keys before the main window hands them to the window's own table
    // (where M alone is the marker synchronisation).
    const bool synchronised = w->btSyncMarker->Down();
    for (const Key& k : keys) {
        reached.clear();
        QTest::keyClick(focused, k.key, k.mods);
        EXPECT_EQ(!reached.empty(), k.reaches) << k.key << " " << int(k.mods);
    }
    EXPECT_EQ(w->btSyncMarker->Down(), synchronised);
    EXPECT_TRUE(w->SgmPointList.empty()) << "a click adds no point";
}

TEST_F(SpectrumReach, AWorkspaceKeepsThePointDefaultsThatANewPointTakes) {
    form->Item("miAnalyzeSpectrum")->Click();
    TfmSpa* w = Window();
    ASSERT_NE(w, nullptr);
    TSpaPointDefaults& d = program.Spa.Settings.Points;
    d.VisibleX = false;
    d.TextCorner = 2;
    d.DrawBg = false;
    const TSpaPointDefaults chosen = d;
    chosenFile = dir / "ws.ini";
    form->Item("miToolsSaveSettings")->Click();
    {
        IniFile saved(chosenFile);
        EXPECT_EQ(saved.ReadInteger("Spa", "SgmPtTextCorner", -1), 2);
    }
    d = TSpaPointDefaults{};
    const TWorkspaceChoice choice{1u << dpSpa, dpSpa};
    form->OpenWorkSpace(chosenFile, &choice);
    EXPECT_EQ(program.Spa.Settings.Points, chosen);

    // A point added by a double click on the spectrogram wears them.
    w->pcFft->setCurrentWidget(w->tsSgm);
    QApplication::processEvents();
    w->chSgm->grab();
    const TRect plot = w->chSgm->ChartRect();
    QTest::mouseDClick(w->chSgm, Qt::LeftButton, {},
                       QPoint((plot.Left + plot.Right) / 2, (plot.Top + plot.Bottom) / 2));
    ASSERT_EQ(w->SgmPointList.size(), 1u);
    EXPECT_FALSE(w->SgmPointList[0]->F.ShowX);
    EXPECT_EQ(w->SgmPointList[0]->F.Corner, 2);
    EXPECT_FALSE(w->SgmPointList[0]->F.DrawBg);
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

namespace vx {
namespace {

// The channel chosen in the analyser comes back after the program ends and starts again, and
// after a data file written with that choice is opened then.
TEST_F(SpectrumReach, TheChosenChannelSurvivesARestartAndAFileOpen) {
    form->Item("miAnalyzeSpectrum")->Click();
    ASSERT_NE(Window(), nullptr);
    Window()->cbCh->setCurrentIndex(7);
    const TWindowBlocks file = GatherWindowBlocks(table.WriterTable(), TAdcPrm{});
    ASSERT_TRUE(file[static_cast<std::size_t>(TWindowSlot::Spectrum)].has_value());
    // Another analysis in front at the end.
    form->Item("miAnalyzeEfficacy")->Click();
    form->Docks().SetActivePanel(dpCyf);
    QTest::qWait(20);
    form->close();
    form.reset();
    WaitForBackgroundWork();

    // The next start, on the same folder.
    TProgram again{folder};
    TAnalysisWindows windows{TAnalysisWindows::ProgramEntries(again)};
    windows.ConnectUnits(again);
    TMainFormHooks h;
    h.LoadSettings = [&again] { again.Start(); };
    h.SaveSettings = [&again] { again.Stop(); };
    h.ControlHeld = [] { return false; };
    windows.ConnectHooks(h);
    auto next = std::make_unique<TfmMain>(again.Config, again.Main, again.Units, std::move(h),
                                          std::vector<std::string>{}, timers);
    windows.SetForm(next.get());
    next->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(next.get()));
    const auto shown = [&windows]() -> TfmSpa* {
        return dynamic_cast<TfmSpa*>(windows.Window(dpSpa));
    };
    const auto openFile = [&] {
        HandOverWindowBlocks(file, windows.ReaderTable());
        again.Units.NotifyAll(ncode::FileRead);
    };
    openFile();
    if (shown() == nullptr) next->Item("miAnalyzeSpectrum")->Click();
    ASSERT_NE(shown(), nullptr);
    next->Docks().SetActivePanel(dpSpa);
    QTest::qWait(20);
    EXPECT_EQ(shown()->cbCh->currentIndex(), 7) << shown()->cbCh->currentText().toStdString();
    // Opened once more with the window shown.
    openFile();
    EXPECT_EQ(shown()->cbCh->currentIndex(), 7) << shown()->cbCh->currentText().toStdString();
    next->close();
    next.reset();
    WaitForBackgroundWork();
}

}  // namespace
}  // namespace vx
