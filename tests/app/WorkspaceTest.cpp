// Workspaces without a screen: the docking site, the oscilloscope and the analysis units
// are fakes that record what the workspace code asks of them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <utility>

#include "app/WindowUnit.h"
#include "app/Workspace.h"
#include "platform/Cp1251.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// A unit that reads and writes one key of its window's section.
class FakeUnit : public TWindowUnit {
public:
    // The section name is the only thing that tells one fake unit from another, because both the
    // read and the write below go to it.
    FakeUnit(const TMainConfig& config, std::string section)
        : TWindowUnit(config, {}), section_(std::move(section)) {}
    std::vector<std::string> Read;  // the values of key "Value" it read
    // Stands for the unit's real window. The ShowWindow hook sets it, tests set it by hand, and
    // both HasWindow and the WindowExists hook report it.
    bool Window = false;

protected:
    bool HasWindow() const override { return Window; }
    // Each load appends one entry, so a test can check how often settings were read as well as
    // which value came. A section without the key gives "default".
    void ReadSettings(const IniFile& ini) override {
        Read.push_back(ini.ReadString(section_, "Value", "default"));
    }
    // "live" marks settings written by the unit itself, as opposed to a section copied from the
    // main file or filled with defaults.
    void WriteSettings(IniFile& ini) override { ini.WriteString(section_, "Value", "live"); }

private:
    std::string section_;
};

// Connects a real TWorkspaces to the fakes through its hooks. Most hooks append a short text to
// `calls`, so comparing that list checks the order of the steps as well as their presence; the
// save hooks write marker values into the INI file instead.
class Workspaces : public ::testing::Test {
protected:
    test::TempDir dir;
    TMainConfig config;
    std::vector<std::unique_ptr<FakeUnit>> units;
    // Aggregate initialisation sets element 0 alone to true, so the oscilloscope's panel starts
    // visible and the others start hidden. The `windows{true}` arrays in the tests work the same
    // way.
    std::array<bool, kDockPanelCount> visible{true};
    std::vector<std::string> calls;
    // Panel numbers for which the ShowWindow hook reports failure and leaves the unit without a
    // window.
    std::set<int> cannotCreate;
    // When set, ShowPanel still logs its call but the panel does not become visible.
    bool panelsStayHidden = false;
    std::unique_ptr<TWorkspaces> ws;
    TWorkspaceHooks hooks;  // those ws was made with

    void SetUp() override {
        config.ProgramFolder = dir.path() + "/";
        // A unit's index must equal its panel number, since the hooks look units up by that
        // number.
        for (int n = 0; n < kDockPanelCount; ++n)
            units.push_back(std::make_unique<FakeUnit>(config, kWorkspaceSections[n]));
        TWorkspaceHooks h;
        // Saves colour 1, while the file made by Workspace() holds 5, so a test can tell a saved
        // value from a loaded one.
        h.SaveOsc = [](IniFile& ini) {
            ini.WriteString("Window", "0", "Осциллограф!");
            ini.WriteString("Osc", "Color", "1");
        };
        h.ClearOscData = [this] { calls.push_back("clear"); };
        // Logs the part's number and the colour found in the file: loading spWorkSpace from a file
        // with Color=5 gives "osc0=5".
        h.LoadOsc = [this](IniFile& ini, TOscSettingsPart part) {
            calls.push_back("osc" + std::to_string(part) + "=" +
                            ini.ReadString("Osc", "Color", "?"));
        };
        h.Unit = [this](int n) { return units[static_cast<std::size_t>(n)].get(); };
        h.WindowExists = [this](int n) { return units[static_cast<std::size_t>(n)]->Window; };
        h.SaveWindow = [this](int n, IniFile& ini) {
            units[static_cast<std::size_t>(n)]->SaveSettings(&ini);
        };
        h.SaveDefaults = [](int n, IniFile& ini) {
            ini.WriteString(kWorkspaceSections[static_cast<std::size_t>(n)], "Value", "default");
        };
        h.PanelVisible = [this](int n) { return visible[static_cast<std::size_t>(n)]; };
        h.ShowPanel = [this](int n) {
            visible[static_cast<std::size_t>(n)] = !panelsStayHidden;
            calls.push_back("show" + std::to_string(n));
        };
        h.ActivatePanel = [this](int n) { calls.push_back("activate" + std::to_string(n)); };
        // A refused window keeps its flag false, so the unit goes on reporting that it has no
        // window.
        h.ShowWindow = [this](int n) {
            if (cannotCreate.contains(n)) return false;
            units[static_cast<std::size_t>(n)]->Window = true;
            return true;
        };
        // Logs the docking flag as 1 or 0 at the moment of the call. `ws` is read through `this`
        // only then, so the hook may be built before `ws` exists and still works after a test
        // replaces it.
        h.BeginUpdate = [this] {
            calls.push_back("begin:" + std::to_string(ws->DockShowEnabled()));
        };
        h.EndUpdate = [this] { calls.push_back("end:" + std::to_string(ws->DockShowEnabled())); };
        h.RunPostponedSpectrum = [this] { calls.push_back("spectrum"); };
        // The copy has to be taken before `h` is moved into the workspaces; one test adds a hook
        // to it and builds a second TWorkspaces.
        hooks = h;
        ws = std::make_unique<TWorkspaces>(std::move(h));
    }

    // Writes a CP1251 workspace file and returns its path. Its [Window] list names panels 0 and 6
    // only, yet it also has a [Cpx] section, so a test can ask for panel 5 as well.
    std::string Workspace(const std::string& name) {
        const std::string path = dir / name;
        TempDir::WriteBytes(path,
                            Utf8ToCp1251("[Window]\r\n0=Осциллограф!\r\n6=Анализатор спектра\r\n"
                                         "[Osc]\r\nColor=5\r\n[Spa]\r\nValue=ws\r\n"
                                         "[Cpx]\r\nValue=wsCpx\r\n"));
        return path;
    }
    using TempDir = test::TempDir;
};

// A chosen window that is not open gets its section from the main file if it is there, otherwise
// from the defaults. The main file's unrelated [Main] section must not come along.
TEST_F(Workspaces, SaveWithOnlyPressureWritesItsSectionFromTheMainFileOrDefaults) {
    std::array<bool, kDockPanelCount> windows{true};
    windows[dpCpx] = true;
    for (bool mainHasSection : {true, false}) {
        SCOPED_TRACE(mainHasSection);
        IniFile main;
        main.WriteString("Main", "X", "1");
        if (mainHasSection) {
            main.WriteString("Cpx", "Value", "fromMain");
            main.WriteString("Cpx", "Other", "2");
        }
        IniFile file;
        ws->Save(file, windows, &main);
        EXPECT_EQ(file.ReadSections(), (std::vector<std::string>{"Window", "Osc", "Cpx"}));
        EXPECT_EQ(file.ReadSection("Window"), (std::vector<std::string>{"0", "5"}));
        EXPECT_EQ(file.ReadString("Window", "5", ""), "Давление в цилиндре");
        EXPECT_EQ(file.ReadString("Cpx", "Value", ""), mainHasSection ? "fromMain" : "default");
        // "Other" exists only in the main file's section, so its presence shows that the whole
        // section was copied and not just the key the unit knows.
        EXPECT_EQ(file.ValueExists("Cpx", "Other"), mainHasSection);
        // No window was created for it.
        EXPECT_FALSE(units[dpCpx]->Window);
    }
}

// The secondary window is open, so its unit's "live" must win over the main file's "stale". The
// electrical window is closed and takes "p" from the main file. The exact text also fixes the
// section order, the line ends and the encoding.
TEST_F(Workspaces, GoldenFileAndAnOpenWindowWritesItsOwnSettings) {
    units[dpSec]->Window = true;
    std::array<bool, kDockPanelCount> windows{true};
    windows[dpSec] = windows[dpPwr] = true;
    IniFile main;
    main.WriteString("Pwr", "Value", "p");
    main.WriteString("Sec", "Value", "stale");
    IniFile file;
    ws->Save(file, windows, &main);
    EXPECT_EQ(
        Cp1251ToUtf8(file.SaveToText()),
        "[Window]\r\n0=Осциллограф!\r\n2=Вторичное напряжение\r\n7=Электрооборудование\r\n\r\n"
        "[Osc]\r\nColor=1\r\n\r\n"
        "[Sec]\r\nValue=live\r\n\r\n"
        "[Pwr]\r\nValue=p\r\n\r\n");
}

TEST_F(Workspaces, CopyWindowSectionReplacesTheSection) {
    IniFile main;
    main.WriteString("Spa", "A", "1");
    IniFile file;
    file.WriteString("Spa", "Old", "x");
    // The old key must be gone afterwards: the section is replaced, not merged. The copy also
    // enters the window's title in [Window] under its panel number.
    EXPECT_TRUE(CopyWindowSection(&main, file, "Spa", dpSpa));
    EXPECT_EQ(file.ReadSection("Spa"), std::vector<std::string>{"A"});
    EXPECT_EQ(file.ReadString("Window", "6", ""), "Анализатор спектра");
    IniFile untouched;
    // With no such section in the main file, or no main file at all, the result is false and the
    // target gains nothing, not even a [Window] entry.
    EXPECT_FALSE(CopyWindowSection(&main, untouched, "Cyf", dpCyf));
    EXPECT_FALSE(CopyWindowSection(nullptr, untouched, "Spa", dpSpa));
    EXPECT_TRUE(untouched.ReadSections().empty());
}

TEST_F(Workspaces, SaveOverAnExistingFileKeepsItsOtherSections) {
    const std::string path = Workspace("old.ini");
    IniFile file(path);
    std::array<bool, kDockPanelCount> windows{true};
    // Only the oscilloscope is chosen, so its colour changes from 5 to 1 while [Spa], which is not
    // being saved, stays. The file is read back from disk to prove it.
    ws->Save(file, windows, nullptr);
    ASSERT_TRUE(file.UpdateFile());
    IniFile back(path);
    EXPECT_EQ(back.ReadString("Spa", "Value", ""), "ws");
    EXPECT_EQ(back.ReadString("Osc", "Color", ""), "1");
}

// Without a choice no panel is shown and no unit gets a pending reference, but the opened file is
// still held by the workspaces.
TEST_F(Workspaces, DefaultEntryAppliesOnlyTheOscilloscopePart) {
    ASSERT_TRUE(ws->Open(Workspace("w.ini"), nullptr));
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "osc0=5"}));
    EXPECT_NE(ws->WorkspaceIni(), nullptr);
    for (auto& u : units) EXPECT_EQ(u->PendingWorkspace, nullptr);
}

TEST_F(Workspaces, MissingFileAppliesNothingAndDropsTheOldWorkspace) {
    ASSERT_TRUE(ws->Open(Workspace("w.ini"), nullptr));
    // Set by hand, because opening without a choice leaves the units without a reference. The
    // failed open below must clear it, or the unit would point at a dropped file.
    units[dpSpa]->PendingWorkspace = ws->WorkspaceIni();
    calls.clear();
    TWorkspaceChoice choice{0x40, 6};
    EXPECT_FALSE(ws->Open(dir / "none.ini", &choice));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ws->WorkspaceIni(), nullptr);
    EXPECT_EQ(units[dpSpa]->PendingWorkspace, nullptr);
}

TEST_F(Workspaces, SpectrumBitShowsThePanelCreatesTheWindowAndLoadsItsSection) {
    // Each bit is a panel number: 0x40 is bit 6 (spectrum), 0x20 bit 5 (pressure) and 0x01 bit 0
    // (oscilloscope). The second member, 6, is the panel to activate.
    TWorkspaceChoice choice{0x40 | 0x20 | 0x01, 6};
    cannotCreate.insert(dpCpx);
    ASSERT_TRUE(ws->Open(Workspace("w.ini"), &choice));
    // The oscilloscope is loaded before the docking update begins, and activation comes after both
    // panels are shown but still inside the update.
    EXPECT_EQ(calls, (std::vector<std::string>{"clear", "osc0=5", "begin:1", "show6", "show5",
                                               "activate6", "end:1"}));
    EXPECT_TRUE(units[dpSpa]->Window);
    EXPECT_EQ(units[dpSpa]->Read, std::vector<std::string>{"ws"});
    EXPECT_EQ(units[dpSpa]->PendingWorkspace, nullptr);
    // A window that could not be created keeps its reference for later.
    EXPECT_EQ(units[dpCpx]->PendingWorkspace, ws->WorkspaceIni());
    EXPECT_TRUE(units[dpCpx]->Read.empty());
    EXPECT_TRUE(ws->DockShowEnabled());
}

TEST_F(Workspaces, HiddenPanelKeepsItsReferenceUntilShown) {
    TWorkspaceChoice choice{0x40, 2};  // the active window is not in the set
    // The docking site leaves the panel hidden for now.
    panelsStayHidden = true;
    ASSERT_TRUE(ws->Open(Workspace("w.ini"), &choice));
    EXPECT_EQ(units[dpSpa]->PendingWorkspace, ws->WorkspaceIni());
    EXPECT_FALSE(units[dpSpa]->Window);
    EXPECT_TRUE(units[dpSpa]->Read.empty());
    // The panel is still hidden, so this call must neither create the window nor use up the
    // pending reference.
    ws->ShowDockedWindows();
    EXPECT_FALSE(units[dpSpa]->Window);
    visible[dpSpa] = true;
    ws->ShowDockedWindows();
    EXPECT_EQ(units[dpSpa]->Read, std::vector<std::string>{"ws"});
    EXPECT_EQ(units[dpSpa]->PendingWorkspace, nullptr);
    // A second show reads nothing more.
    ws->ShowDockedWindows();
    EXPECT_EQ(units[dpSpa]->Read.size(), 1u);
}

// Without a workspace opened, a visible panel still gets its window and a hidden one does not. The
// postponed spectrum runs once.
TEST_F(Workspaces, ShowDockedWindowsRunsThePostponedSpectrum) {
    visible[dpSpa] = true;
    ws->ShowDockedWindows();
    EXPECT_EQ(calls, std::vector<std::string>{"spectrum"});
    EXPECT_TRUE(units[dpSpa]->Window);
    EXPECT_FALSE(units[dpSec]->Window);
}

// Only the spWorkSpace part clears the signal, and does so before loading; view options and axis
// positions load without a "clear".
TEST_F(Workspaces, LoadingViewOptionsKeepsTheSignal) {
    const std::string path = Workspace("w.ini");
    ws->LoadPart(path, spViewOpt);
    ws->LoadPart(path, spAxisPos);
    ws->LoadPart(path, spWorkSpace);
    EXPECT_EQ(calls, (std::vector<std::string>{"osc1=5", "osc2=5", "clear", "osc0=5"}));
}

TEST_F(Workspaces, AWorkspaceAsksAboutTheSignalBeforeItDropsItAndApplies) {
    // The answer: now, never (Cancel), or after a save that ends later.
    enum class TAnswer { Now, Cancel, Later };
    TAnswer answer = TAnswer::Now;
    std::function<void()> pending;
    // The answer is given by calling `proceed` or not. For Later it is kept in `pending`, so the
    // test can deliver it after Open has returned.
    hooks.AskSaveSignal = [&](std::function<void()> proceed) {
        calls.push_back("ask");
        if (answer == TAnswer::Now) proceed();
        if (answer == TAnswer::Later) pending = std::move(proceed);
    };
    ws = std::make_unique<TWorkspaces>(hooks);
    const std::string path = Workspace("w.ini");
    const TWorkspaceChoice choice{0x40, 6};
    const std::vector<std::string> applied = {"ask",   "clear",     "osc0=5", "begin:1",
                                              "show6", "activate6", "end:1"};
    const struct {
        TAnswer Answer;
        std::vector<std::string> BeforeTheAnswer, After;
    } cases[] = {
        {TAnswer::Now, applied, applied},
        {TAnswer::Cancel, {"ask"}, {"ask"}},
        {TAnswer::Later, {"ask"}, applied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Answer));
        answer = c.Answer;
        // A workspace applied before: Cancel keeps it.
        IniFile old(path);
        // Stands for an earlier workspace's reference. `old` lives for one pass of the loop, so
        // the pointer is reset below before the object goes away.
        units[dpSpa]->PendingWorkspace = &old;
        calls.clear();
        int done = 0;
        // Open returns true even when the answer is Cancel or still to come, so the result does
        // not mean the workspace was applied. The `done` callback tells that.
        EXPECT_TRUE(ws->Open(path, &choice, [&] { ++done; }));
        EXPECT_EQ(calls, c.BeforeTheAnswer);
        // The exchange empties `pending` before the call, so an answer runs once and is not left
        // over for the next step or case.
        if (pending) std::exchange(pending, nullptr)();
        EXPECT_EQ(calls, c.After);
        EXPECT_EQ(done, c.Answer == TAnswer::Cancel ? 0 : 1);
        if (c.Answer == TAnswer::Cancel) {
            EXPECT_EQ(units[dpSpa]->PendingWorkspace, &old);
        }
        units[dpSpa]->PendingWorkspace = nullptr;
        // The next case must create the window afresh. The panel's visible flag is not reset, and
        // "show6" is expected again all the same.
        units[dpSpa]->Window = false;

        // The Tools menu's workspace load: the same question; view options drop nothing.
        calls.clear();
        ws->LoadPart(path, spViewOpt);
        ws->LoadPart(path, spWorkSpace);
        if (pending) std::exchange(pending, nullptr)();
        EXPECT_EQ(calls, c.Answer == TAnswer::Cancel
                             ? (std::vector<std::string>{"osc1=5", "ask"})
                             : (std::vector<std::string>{"osc1=5", "ask", "clear", "osc0=5"}));
    }
    // An answer that comes after the workspaces are gone does nothing.
    answer = TAnswer::Later;
    // The kept answer now outlives the TWorkspaces that asked for it, and calling it must not
    // reach the destroyed object or any hook.
    ASSERT_TRUE(ws->Open(path, nullptr));
    ws.reset();
    calls.clear();
    std::exchange(pending, nullptr)();
    EXPECT_TRUE(calls.empty());
}

// A relative name is joined to the program folder, which ends in a slash, and an absolute one is
// left alone. A leading ".\" is dropped and backslashes become slashes.
TEST(WorkspaceFiles, SettingsFileNamesResolveAgainstTheProgramFolder) {
    EXPECT_EQ(ResolveSettingsFile("/opt/vx/", "Options/WorkSpace/a.ini"),
              "/opt/vx/Options/WorkSpace/a.ini");
    EXPECT_EQ(ResolveSettingsFile("/opt/vx/", "/home/u/a.ini"), "/home/u/a.ini");
    // As the option catalogue stores them.
    EXPECT_EQ(ResolveSettingsFile("/opt/vx/", ".\\Options\\WorkSpace\\a.ini"),
              "/opt/vx/Options/WorkSpace/a.ini");
    // An empty name stays empty instead of turning into the program folder itself.
    EXPECT_EQ(ResolveSettingsFile("/opt/vx/", ""), "");
}

}  // namespace
}  // namespace vx
