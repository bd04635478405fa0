// The main window as the program makes it, with the program's table of analysis windows,
// on manual timers in a folder of its own: the fixture of the tests that reach an analysis
// window through the main window's menu, keys, workspaces and data files.
#pragma once

#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/BackgroundWork.h"
#include "app/MainForm.h"
#include "main/AnalysisWiring.h"
#include "main/Program.h"
#include "tests/platform/TempDir.h"
#include "toolkit/Timers.h"

namespace vx::test {

class MainWindowReach : public ::testing::Test {
protected:
    TempDir dir;
    std::string folder = dir.path() + "/";
    TProgram program{folder};
    TManualTimers timers;
    TAnalysisWindows table{TAnalysisWindows::ProgramEntries(program)};
    std::unique_ptr<TfmMain> form;
    std::string chosenFile;  // what the settings file dialogs answer
    bool control = false;    // Ctrl held, as the main window asks
    int selectPanel = -1;    // the panel the window-choice dialog ticks (-1: the dialog is not set)
    int formWidth = 1280;
    bool keepStartSize = false;  // the size the start gave the window (no layout file)

    void SetUp() override {
        table.ConnectUnits(program);
        TMainFormHooks h;
        h.LoadSettings = [this] { program.Start(); };
        h.SaveSettings = [this] { program.Stop(); };
        h.ChooseSettingsFile = [this](TSettingsDialog, const std::string&) { return chosenFile; };
        h.ControlHeld = [this] { return control; };
        if (selectPanel >= 0)
            h.SelectWindows = [panel = selectPanel](std::array<bool, kDockPanelCount>& windows) {
                windows[static_cast<std::size_t>(panel)] = true;
                return true;
            };
        table.ConnectHooks(h);
        form = std::make_unique<TfmMain>(program.Config, program.Main, program.Units, std::move(h),
                                         std::vector<std::string>{}, timers);
        table.SetForm(form.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // After the start, which gives a first start most of the screen.
        if (!keepStartSize) {
            // Centred on the screen at this size, as the tests were written for.
            const QRect screen = form->screen()->geometry();
            form->resize(formWidth, 900);
            form->move((screen.width() - formWidth) / 2, (screen.height() - 900) / 2);
        }
    }
    void TearDown() override {
        if (form) form->close();
        form.reset();
        WaitForBackgroundWork();
    }
};

}  // namespace vx::test
