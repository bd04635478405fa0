// The main window's workspace commands on the offscreen platform: the Tools loads, the save
// with and without Control, and a workspace chosen in the option box. The oscilloscope and
// the dialogs are hooks that record what they were asked.
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/BackgroundWork.h"
#include "app/DockHost.h"
#include "app/MainForm.h"
#include "app/WindowUnit.h"
#include "app/Workspace.h"
#include "main/Catalogues.h"
#include "main/Program.h"
#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// A unit whose settings are one key of its window's section.
class FakeUnit : public TWindowUnit {
public:
    FakeUnit(const TMainConfig& config, std::string section)
        : TWindowUnit(config, {}), section_(std::move(section)) {}
    // One entry for each ReadSettings call, holding the value found: "ws" from a workspace,
    // "default" where the key is missing. An empty list proves that the unit was not asked to
    // read.
    std::vector<std::string> Read;

protected:
    void ReadSettings(const IniFile& ini) override {
        Read.push_back(ini.ReadString(section_, "Value", "default"));
    }
    // "unit" marks a value as written by the unit itself, against "ws" from a workspace file and
    // "fromMain" from the main settings.
    void WriteSettings(IniFile& ini) override { ini.WriteString(section_, "Value", "unit"); }

private:
    std::string section_;
};

// Builds a real main window on a real program, with fake units and recording hooks around it. The
// order of the members matters: folder is made from dir and program from folder, and on
// destruction the form goes before the units, timers and program it was given.
class MainWorkspace : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string folder = dir.path() + "/";
    TProgram program{folder};
    TManualTimers timers;
    std::vector<std::unique_ptr<FakeUnit>> units;
    std::unique_ptr<TfmMain> form;

    std::vector<std::string> calls;
    std::string chosenFile;  // what the file dialogs answer ("" = cancel)
    // Each file dialog asked for, with its kind and the folder it was to open in.
    std::vector<std::pair<TSettingsDialog, std::string>> dialogs;
    bool control = false;
    // False plays Cancel in the window choice.
    bool selectAccepts = true;
    // What the main window had ticked when it opened the choice; it stays all false if the choice
    // was never opened.
    std::array<bool, kDockPanelCount> offered{};
    std::array<bool, kDockPanelCount> selected{};
    // When false, the creation hook still logs its call but docks nothing, as if the window could
    // not be made.
    bool windowsCreatable = true;
    std::vector<std::string> errors;

    // The units come first, since the PanelUnit hook hands out plain pointers to them; the vector
    // keeps ownership.
    void SetUp() override {
        for (int n = 0; n < kDockPanelCount; ++n)
            units.push_back(std::make_unique<FakeUnit>(program.Config, kWorkspaceSections[n]));
        TMainFormHooks h;
        h.LoadSettings = [this] { program.Start(); };
        h.SaveSettings = [this] { program.Stop(); };
        // Color=1 here against Color=5 in the files made by Workspace() tells a saved value from a
        // loaded one.
        h.SaveOscSettings = [](IniFile& ini) {
            ini.WriteString("Window", "0", "Осциллограф!");
            ini.WriteString("Osc", "Color", "1");
        };
        // Logs the part asked for and the colour found, so "osc0=5" is a workspace load, "osc1=5"
        // the view options and "osc2=5" the axis positions, each from a Workspace() file.
        h.LoadOscSettings = [this](IniFile& ini, TOscSettingsPart part) {
            calls.push_back("osc" + std::to_string(part) + "=" +
                            ini.ReadString("Osc", "Color", "?"));
        };
        h.ClearOscData = [this] { calls.push_back("clear"); };
        h.PanelUnit = [this](TDockPanel p) { return units[static_cast<std::size_t>(p)].get(); };
        // Uses form, which is still null while the TfmMain constructor runs, so it can serve only
        // windows opened after that.
        h.CreatePanelWindow = [this](TDockPanel p) {
            calls.push_back("create" + std::to_string(p));
            if (windowsCreatable) form->Docks().Dock(p, new QLabel(kDockPanelCaptions[p]));
        };
        h.ChooseSettingsFile = [this](TSettingsDialog d, const std::string& f) {
            dialogs.emplace_back(d, f);
            return chosenFile;
        };
        h.ControlHeld = [this] { return control; };
        h.ShowError = [this](const std::string&, const std::string& text) {
            errors.push_back(text);
        };
        h.SelectWindows = [this](std::array<bool, kDockPanelCount>& windows) {
            // Copied before the answer overwrites the same array.
            offered = windows;
            if (selectAccepts) windows = selected;
            return selectAccepts;
        };
        form = std::make_unique<TfmMain>(program.Config, program.Main, program.Units, std::move(h),
                                         std::vector<std::string>{}, timers);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // Drops whatever the start logged, so a test sees the calls of its own actions alone.
        calls.clear();
    }

    // The window is closed and destroyed before the wait, and all of that happens before the
    // members it refers to are destroyed.
    void TearDown() override {
        form->close();
        form.reset();
        WaitForBackgroundWork();
    }

    // Stores the text in code page 1251 and makes the folder first, so a name may contain
    // subfolders, as in "loads/w.ini".
    std::string Write(const std::string& name, const std::string& utf8) {
        const std::string path = dir / name;
        ForceDir(path.substr(0, path.find_last_of('/')));
        test::TempDir::WriteBytes(path, Utf8ToCp1251(utf8));
        return path;
    }
    // A workspace with the oscilloscope (0) and the spectrum (6) as its windows. [Keep] belongs to
    // no window and shows whether a save leaves foreign sections alone.
    std::string Workspace(const std::string& name) {
        return Write(name,
                     "[Window]\r\n0=Осциллограф!\r\n6=Анализатор спектра\r\n[Osc]\r\nColor=5\r\n"
                     "[Spa]\r\nValue=ws\r\n[Keep]\r\nA=1\r\n");
    }
};

TEST_F(MainWorkspace, ToolsLoadsReadOnePartAndOnlyTheWorkspaceDropsTheSignal) {
    const std::string file = Workspace("loads/w.ini");
    const struct {
        const char* item;
        TSettingsDialog dialog;
        std::vector<std::string> calls;
        // A pointer to member, so one loop can check a different remembered folder for each menu
        // item.
        std::string TMainOptions::*folder;
    } cases[] = {
        {"miToolsLoadWorkspace",
         sdLoadWorkSpace,
         {"clear", "osc0=5"},
         &TMainOptions::LoadWorkSpaceDir},
        {"miToolsLoadViewOptions", sdLoadViewOpt, {"osc1=5"}, &TMainOptions::LoadViewOptDir},
        {"miToolsLoadAxisPositions", sdLoadAxisPos, {"osc2=5"}, &TMainOptions::LoadAxisPosDir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const std::string before = program.Main.Options.*c.folder;
        // Cancelled: nothing read, the folder stays.
        chosenFile.clear();
        calls.clear();
        dialogs.clear();
        form->Item(c.item)->Click();
        // Stops the test here if no dialog came, since dialogs[0] is read next.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].first, c.dialog);
        EXPECT_EQ(dialogs[0].second, before);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(program.Main.Options.*c.folder, before);
        chosenFile = file;
        form->Item(c.item)->Click();
        // The cancelled click left the log empty, so this is the second click alone. Only the
        // workspace item logs "clear" before its load.
        EXPECT_EQ(calls, c.calls);
        // The folder of the chosen file, with its closing slash, becomes the next starting folder.
        EXPECT_EQ(program.Main.Options.*c.folder, dir / "loads/");
    }
    // No panel opened, no analysis window touched.
    EXPECT_FALSE(form->Docks().PanelVisible(dpSpa));
    EXPECT_TRUE(units[dpSpa]->Read.empty());
}

TEST_F(MainWorkspace, SaveWithControlAndOnlyPressureKeepsTheFilesOtherSections) {
    // Opens the spectrum panel, so that the window choice has a panel to offer as ticked.
    form->Item("miAnalyzeSpectrum")->Click();
    IniFile* main = program.Config.MainIni();
    ASSERT_NE(main, nullptr);
    // No pressure window exists in this test, so the save has to take [Cpx] from the main
    // settings; these two keys show that it does.
    main->WriteString("Cpx", "Value", "fromMain");
    main->WriteString("Cpx", "Other", "2");
    chosenFile = Workspace("save.ini");
    control = true;
    // Ticks 0 and 5, the oscilloscope and the pressure, and leaves out the spectrum (6) although
    // its panel was offered.
    selected = {true, false, false, false, false, true, false, false};
    form->Item("miToolsSaveSettings")->Click();
    // The dialog was offered the oscilloscope, not the generator, and the checked panels.
    EXPECT_EQ(offered, (std::array<bool, kDockPanelCount>{true, false, false, false, false, false,
                                                          true, false}));
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].first, sdSaveOptions);
    IniFile back(chosenFile);
    EXPECT_EQ(back.ReadString("Window", "0", ""), "Осциллограф!");
    EXPECT_EQ(back.ReadString("Window", "5", ""), "Давление в цилиндре");
    // "fromMain" and not "unit": the section was copied from the main settings, with the key Other
    // that the unit does not know, and the unit was not asked to write.
    EXPECT_EQ(back.ReadString("Cpx", "Value", ""), "fromMain");
    EXPECT_EQ(back.ReadString("Cpx", "Other", ""), "2");
    EXPECT_EQ(back.ReadString("Osc", "Color", ""), "1");
    // Sections of the old file the save does not write survive.
    EXPECT_EQ(back.ReadString("Keep", "A", ""), "1");
    EXPECT_EQ(back.ReadString("Spa", "Value", ""), "ws");
    // The folder of the saved file is remembered, here the program's own.
    EXPECT_EQ(program.Main.Options.SaveOptionsDir, folder);
}

// A workspace just saved is offered by the next load, and the next save opens where the last
// load was: one folder for both, first the program's "Options/WorkSpace/".
TEST_F(MainWorkspace, SaveAndLoadOfWorkspacesShareOneFolder) {
    const std::string workspaces = folder + "Options/WorkSpace/";
    chosenFile = Workspace("mine/saved.ini");
    form->Item("miToolsSaveSettings")->Click();
    chosenFile = Workspace("other/loaded.ini");
    form->Item("miToolsLoadWorkspace")->Click();
    // The dialog still answers with other/loaded.ini; what counts is the folder it was opened in.
    form->Item("miToolsSaveSettings")->Click();
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0], std::make_pair(sdSaveOptions, workspaces));
    EXPECT_EQ(dialogs[1], std::make_pair(sdLoadWorkSpace, dir / "mine/"));
    EXPECT_EQ(dialogs[2], std::make_pair(sdSaveOptions, dir / "other/"));
}

TEST_F(MainWorkspace, SaveWithoutControlTakesTheVisiblePanelsAndCancelsWriteNothing) {
    form->Item("miAnalyzeSpectrum")->Click();
    // This file does not exist yet, so what is read back below comes from this save alone.
    chosenFile = dir / "plain.ini";
    form->Item("miToolsSaveSettings")->Click();
    EXPECT_EQ(offered, (std::array<bool, kDockPanelCount>{}));  // no selection dialog
    IniFile back(chosenFile);
    // The spectrum unit has no window here and the main file no [Spa]: its own settings.
    EXPECT_EQ(back.ReadSection("Window"), (std::vector<std::string>{"0", "6"}));
    EXPECT_EQ(back.ReadString("Spa", "Value", ""), "unit");

    // Cancel in the window choice, then in the file dialog: no file.
    control = true;
    selectAccepts = false;
    chosenFile = dir / "cancelled.ini";
    dialogs.clear();
    form->Item("miToolsSaveSettings")->Click();
    // The window choice comes before the file dialog, so cancelling the first means the second is
    // never asked for.
    EXPECT_TRUE(dialogs.empty());
    control = false;
    chosenFile.clear();
    form->Item("miToolsSaveSettings")->Click();
    // The list was still empty after the first cancel, so this one entry belongs to the save
    // without Control.
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(FileExists(dir / "cancelled.ini"));
    // Cancelling is not reported as an error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainWorkspace, AFileThatCannotBeReadIsNotOverwritten) {
    // Something of that name that does not read as a file.
    chosenFile = dir / "unreadable.ini";
    // A folder takes the name, so something exists there that cannot be opened as a file.
    ASSERT_TRUE(ForceDir(chosenFile));
    form->Item("miToolsSaveSettings")->Click();
    // Exactly one message, ending in the path.
    EXPECT_EQ(errors, std::vector<std::string>{"Не удалось записать " + chosenFile});
    EXPECT_TRUE(DirectoryExists(chosenFile));
}

TEST_F(MainWorkspace, AnOptionWithTheSpectrumBitOpensItsPanelAndLoadsItsSection) {
    Workspace("Options/WorkSpace/w.ini");
    ASSERT_FALSE(form->Docks().PanelVisible(dpSpa));
    // While the oscilloscope is the sole panel, its caption bar is squeezed to height 0.
    EXPECT_EQ(form->Docks().Panel(dpOsc)->titleBarWidget()->maximumHeight(), 0);
    // 0x40 is 1 << 6, the bit of panel 6, the spectrum; the second value is the panel to activate.
    const TWorkspaceChoice choice{0x40, dpSpa};
    // A relative path with backslashes, found under the program's folder.
    form->OpenWorkSpace(".\\Options\\WorkSpace\\w.ini", &choice);
    // The order matters: the old signal is dropped, the oscilloscope reads its part, and then the
    // panel's window is made.
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "osc0=5", "create6"}));
    EXPECT_TRUE(form->Docks().PanelVisible(dpSpa));
    EXPECT_TRUE(form->Item("miAnalyzeSpectrum")->Checked());
    EXPECT_EQ(form->Docks().ActivePanel(), dpSpa);
    // Read once, and from the workspace: any other source would have given "default" or a second
    // entry.
    EXPECT_EQ(units[dpSpa]->Read, std::vector<std::string>{"ws"});
    EXPECT_EQ(units[dpSpa]->PendingWorkspace, nullptr);
    EXPECT_NE(form->WorkspaceIni(), nullptr);
    // The oscilloscope is no longer alone: its caption bar is back.
    EXPECT_EQ(form->Docks().Panel(dpOsc)->titleBarWidget()->maximumHeight(), 20);
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(form->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/TfmMain-Workspace.png"));
}

TEST_F(MainWorkspace, TheDefaultEntryAndAMissingFileOpenNoPanel) {
    Workspace("w.ini");
    // A null choice stands for the entry without windows: the oscilloscope loads its part and no
    // panel opens.
    form->OpenWorkSpace("w.ini", nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "osc0=5"}));
    for (int panel = dpSec; panel < kDockPanelCount; ++panel)
        EXPECT_FALSE(form->Docks().PanelVisible(panel)) << panel;
    // Emptied so that the check after the missing file does not see the calls of the first load.
    calls.clear();
    const TWorkspaceChoice choice{0x40, dpSpa};
    form->OpenWorkSpace("none.ini", &choice);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(form->Docks().PanelVisible(dpSpa));
    // After a file that is not there, the form holds no workspace.
    EXPECT_EQ(form->WorkspaceIni(), nullptr);
}

TEST_F(MainWorkspace, AWindowNotCreatedKeepsItsWorkspaceUntilItsPanelShowsAgain) {
    Workspace("w.ini");
    windowsCreatable = false;
    const TWorkspaceChoice choice{0x40, dpSpa};
    form->OpenWorkSpace("w.ini", &choice);
    // The same object as the form's, not a copy, so the form's workspace has to live for as long
    // as a unit waits for it.
    EXPECT_EQ(units[dpSpa]->PendingWorkspace, form->WorkspaceIni());
    EXPECT_TRUE(units[dpSpa]->Read.empty());
    // After this click the panel is hidden, and the workspace is still waiting: the next click,
    // with creation allowed, reads "ws" from it.
    form->Item("miAnalyzeSpectrum")->Click();
    EXPECT_FALSE(form->Docks().PanelVisible(dpSpa));
    windowsCreatable = true;
    form->Item("miAnalyzeSpectrum")->Click();
    EXPECT_EQ(units[dpSpa]->Read, std::vector<std::string>{"ws"});
    EXPECT_EQ(units[dpSpa]->PendingWorkspace, nullptr);
}

// Byte 0 holds windows 0 to 7, byte 1 windows 8 to 15 and so on: {0x21, 0x01} gives 0x01 * 256 +
// 0x21 = 0x121. The last case reaches bit 31, hence the unsigned constant.
TEST(WorkspaceOption, ChoiceTakesBitNOfTheSetAsWindowN) {
    const struct {
        std::array<std::uint8_t, 4> bytes;
        unsigned windows;
    } cases[] = {
        {{0x40, 0, 0, 0}, 0x40},
        {{0xFC, 0, 0, 0}, 0xFC},
        {{0x21, 0x01, 0, 0}, 0x121},
        {{0, 0, 0, 0x80}, 0x80000000u},
    };
    for (const auto& c : cases) {
        TOptionData option;
        std::copy(c.bytes.begin(), c.bytes.end(), option.Windows.begin());
        option.ActiveWindow = 5;
        const TWorkspaceChoice choice = WorkspaceChoiceOf(option);
        EXPECT_EQ(choice.Windows, c.windows);
        EXPECT_EQ(choice.ActiveWindow, 5);
    }
}

}  // namespace
}  // namespace vx
