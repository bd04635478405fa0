/*
 * Checks how the main options come out of ini text and how a whole program run writes them back.
 * The first tests hand ini text straight to ReadMainOptions and look at the resulting TMainOptions
 * and at the hooks it calls. The later ones take TProgram through Start and Stop in a temporary
 * folder, then compare the files left there or start a second program on the same folder to see
 * what survived. The tests share no state, since each makes its own TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/MainOptions.h"
#include "main/Program.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::TempDir;

// Puts "\r" before each "\n", so "a\nb" becomes "a\r\nb". Pass text with bare line feeds: an
// existing "\r\n" would turn into "\r\r\n".
std::string Crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Parses the text in memory, so a case can carry its whole input in one string and needs no file
// on the disk.
IniFile IniOf(std::string_view text) {
    IniFile ini;
    ini.LoadFromText(text);
    return ini;
}

TEST(MainOptions, ClampsSetsTitleAndDockStyleAsRead) {
    struct Case {
        const char* name;
        const char* ini;
        // The three times after clamping. The cases pin M1 to 200..600, M2 to M1 + 300 at least
        // and 1500 at most, and Sel to 300 at least.
        int m1, m2, sel;
        // One bit per element; the default 27 is 1 + 2 + 8 + 16, that is bits 0, 1, 3 and 4.
        TReadDataFileSet set;
        int dock;
        const char* title;  // "" when the title is left alone
    };
    // Values that no key touches stay at 300, 800, 700, 27 and 65536. M2 is bounded by the M1
    // already clamped: M1=5000 becomes 600, so M2=0 rises to 900. One element key in the text is
    // enough to drop the default set: rmReadPrm=1 gives that bit alone, not 27 with the bit added.
    const Case cases[] = {
        {"defaults", "", 300, 800, 700, 27, 65536, ""},
        {"M1 raised to 200, M2 then to 200 + 300",
         "[Misc]\nChartHoldTimeM1=100\nChartHoldTimeM2=100\n", 200, 500, 700, 27, 65536, ""},
        {"M2 and Sel to their bounds", "[Misc]\nChartHoldTimeM2=9999\nChartHoldTimeSel=0\n", 300,
         1500, 300, 27, 65536, ""},
        {"M1 lowered to 600 first, M2 from it", "[Misc]\nChartHoldTimeM1=5000\nChartHoldTimeM2=0\n",
         600, 900, 700, 27, 65536, ""},
        {"a damaged number keeps the default", "[Misc]\nChartHoldTimeM1=3oo\n", 300, 800, 700, 27,
         65536, ""},
        {"names without regard to case", "[MISC]\nchartholdtimesel=1000\n", 300, 800, 1000, 27,
         65536, ""},
        {"one element key alone", "[Main]\nReadDataFileMode.rmReadPrm=1\n", 300, 800, 700,
         1u << rmReadPrm, 65536, ""},
        {"element keys all off",
         "[Main]\nReadDataFileMode.rmReadPrm=0\nReadDataFileMode.rmChOptions=0\n", 300, 800, 700, 0,
         65536, ""},
        {"date without version changes nothing", "[Misc]\nShowTitleDate=1\n", 300, 800, 700, 27,
         65536, ""},
        {"version", "[Misc]\nShowTitleVer=1\n", 300, 800, 700, 27, 65536, "Vextor 4 v0.3.0.9a"},
        {"version and date", "[Misc]\nShowTitleVer=1\nShowTitleDate=1\n", 300, 800, 700, 27, 65536,
         "Vextor 4 v0.3.0.9a / 30.09.22"},
        {"dock style given", "[Main]\nDockStyle=3\n", 300, 800, 700, 27, 3, ""},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TMainOptions o;
        o.DockStyleTag = 5;  // a tag from before: a missing key still gives 65536
        std::string title;
        TMainOptionHooks hooks;
        // The title stays "" unless this hook runs, which is how the cases without ShowTitleVer
        // show that it was not called. The other hooks are left unset, and the read has to do
        // without them.
        hooks.SetTitle = [&title](const std::string& t) { title = t; };
        ReadMainOptions(IniOf(c.ini), o, hooks, folder.path() + "/", "Vextor 4");
        EXPECT_EQ(o.ChartHoldTimeM1, c.m1);
        EXPECT_EQ(o.ChartHoldTimeM2, c.m2);
        EXPECT_EQ(o.ChartHoldTimeSel, c.sel);
        EXPECT_EQ(o.ReadDataFileMode, c.set);
        EXPECT_EQ(o.DockStyleTag, c.dock);
        EXPECT_EQ(title, c.title);
    }
}

TEST(MainOptions, HooksFollowTheKeysTheyTakeAndFoldersFallBack) {
    TempDir folder;
    // Ends in a slash because the expected folders below are joined to it by plain concatenation.
    const std::string program = folder.path() + "/";
    TempDir elsewhere;
    // Covers a folder that exists but is given without its last slash, one that does not exist, a
    // Windows path, and, for LoadAxisPosDir, no key at all.
    const IniFile ini = IniOf(
        "[Misc]\nShowTitleVer=1\nAxisMarkerSizeBig=1\nChartFreeZoomX=0\n"
        "[Main]\nLoadViewOptDir=" +
        elsewhere.path() + "\nSaveOptionsDir=" + folder.path() +
        "/gone/\nLoadWorkSpaceDir=C:\\Vextor\\Options\\WorkSpace\\\n[Osc]\ntbCh=1\n");
    std::vector<std::string> log;
    // Each hook appends a word to the log, with its arguments as digits where the ini sets them,
    // so one comparison covers both the calls and their order.
    TMainOptionHooks h;
    h.UpdateAxisMarkerSize = [&](bool prefix, bool big) {
        log.push_back(std::string("axis ") + (prefix ? "1" : "0") + (big ? "1" : "0"));
    };
    h.SetMinorTickStandard = [&](bool) { log.push_back("minor"); };
    h.SetTitle = [&](const std::string&) { log.push_back("title"); };
    h.SetChartMouse = [&](bool free, int, int, int) {
        log.push_back(free ? "mouse 1" : "mouse 0");
    };
    h.SetDockStyleTag = [&](int) { log.push_back("dock"); };
    h.SetDialogFolders = [&](const TMainOptions&) { log.push_back("folders"); };
    h.LoadRecentFiles = [&](const IniFile&) { log.push_back("recent"); };
    h.SetChannelPanel = [&](bool on) { log.push_back(on ? "channels 1" : "channels 0"); };
    h.SetWindowLock = [&](bool) { log.push_back("lock"); };
    h.LoadCarBar = [&](const IniFile&) { log.push_back("carbar"); };
    TMainOptions o;
    ReadMainOptions(ini, o, h, program, "Vextor 4");
    // Whole vectors are compared, so a hook called twice, left out or moved fails here.
    // ChartFreeZoomX=0 shows as "mouse 0" and tbCh=1 as "channels 1".
    EXPECT_EQ(log, (std::vector<std::string>{"axis 11", "minor", "title", "mouse 0", "dock",
                                             "folders", "recent", "channels 1", "lock", "carbar"}));

    // An existing folder is kept and gets its closing slash.
    EXPECT_EQ(o.LoadViewOptDir, elsewhere.path() + "/");
    // Workspaces are saved in the folder they are loaded from.
    EXPECT_EQ(o.SaveOptionsDir, program + "Options/WorkSpace/");
    EXPECT_EQ(o.LoadWorkSpaceDir, program + "Options/WorkSpace/");
    EXPECT_EQ(o.LoadAxisPosDir, program + "Options/AxisPos/");
    // The folders fallen back to must exist on the disk after the read, not just be named in the
    // options.
    for (const std::string& dir : {o.SaveOptionsDir, o.LoadWorkSpaceDir, o.LoadAxisPosDir})
        EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
    // The missing folder is replaced by the fallback and not created.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/gone"));
}

std::string Golden(const std::string& name) {
    return TempDir::ReadBytes(std::string(VX_TEST_DATA_DIR) + "/app/" + name);
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would find a match at each
// step and never end.
void ReplaceAll(std::string& s, std::string_view what, std::string_view with) {
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
        s.replace(p, what.size(), with);
}

TEST(Program, StartAndStopWriteTheGoldenConfigurationAndAnEmptyCarList) {
    TempDir folder;
    {
        TProgram program(folder.path() + "/");
        program.Start();
        EXPECT_TRUE(program.Main.MainOptionsLoaded);
        // An assertion, since the file comparisons below mean nothing if the save failed.
        ASSERT_TRUE(program.Stop());
        EXPECT_EQ(program.Config.MainIni(), nullptr);
    }
    std::string expected = Golden("Vexor4.ini");
    // The temporary folder differs from run to run, so the golden file holds a placeholder where
    // its path belongs.
    ReplaceAll(expected, "@FOLDER@", folder.path());
    EXPECT_EQ(TempDir::ReadBytes(folder / "Vexor4.ini"), expected);
    // Checked apart from the content, because the expected content is empty.
    EXPECT_TRUE(std::filesystem::exists(folder / "Options/Car.ini"));
    EXPECT_EQ(TempDir::ReadBytes(folder / "Options/Car.ini"), "");
}

TEST(Program, SaveKeepsTheKeysOfWindowsNeverCreatedAndCorrectsClampedValues) {
    TempDir folder;
    // Mixes keys the options know, a key they do not (Extra), values that cannot stand (50, NAN,
    // 100) and a section whose window this test never creates.
    TempDir::WriteBytes(folder / "Vexor4.ini", Crlf("[Sec]\nTimePresence=7\nExtra=keep\n"
                                                    "[Cpx]\nSplitter=5\n"
                                                    "[Osc]\nRecordOscMax=50\nInsignificant=NAN\n"
                                                    "[Misc]\nChartHoldTimeM1=100\n"
                                                    "[Dbg]\nLeft=10\n"));
    TProgram program(folder.path() + "/");
    program.Start();
    EXPECT_EQ(program.Secondary.Options.TimePresence, 7);
    // The 50 from the file comes out as 1000000, and NAN below as 0.02.
    EXPECT_EQ(program.Osc.Options.RecordOscMax, 1000000);
    EXPECT_EQ(program.Osc.Options.Insignificant, 0.02);
    EXPECT_EQ(program.Debug.Left, 10);
    ASSERT_TRUE(program.Stop());

    // Parsed anew from the disk, so the checks see what was written and not what the program held
    // in memory.
    const IniFile saved(folder / "Vexor4.ini");
    EXPECT_EQ(saved.ReadInteger("Sec", "TimePresence", 0), 7);
    EXPECT_EQ(saved.ReadString("Sec", "Extra", ""), "keep");
    // The old key stays and RestoreOpt is added behind it: the save merges into the section
    // instead of replacing it.
    EXPECT_EQ(saved.ReadSectionValues("Cpx"),
              (std::vector<std::string>{"Splitter=5", "RestoreOpt=1"}));
    EXPECT_EQ(saved.ReadInteger("Osc", "RecordOscMax", 0), 1000000);
    // Written with a decimal comma, although the option is the number 0.02.
    EXPECT_EQ(saved.ReadString("Osc", "Insignificant", ""), "0,02");
    EXPECT_EQ(saved.ReadInteger("Misc", "ChartHoldTimeM1", 0), 200);
    EXPECT_EQ(saved.ReadInteger("Dbg", "Left", 0), 10);
    // The input had no Width, so this value comes from the program and not from the file.
    EXPECT_EQ(saved.ReadInteger("Dbg", "Width", 0), 648);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(Program, SettingsDialogOkReachesTheUnitsAndSurvivesARestart) {
    TempDir folder;
    {
        TProgram program(folder.path() + "/");
        program.Start();
        std::vector<int> codes;
        // Stands in for the debug unit, to record the codes broadcast to it.
        program.Units.SetReceiver(TNotifyUnit::Debug, [&](std::uint8_t c) { codes.push_back(c); });
        // The window has to be created first: Form() is dereferenced on the next line.
        ASSERT_TRUE(program.Units.CreateWindow(TNotifyUnit::Options));
        TfmOptions& form = *program.Options.Form();
        form.Prepare(tsGeneral);
        form.AskDefault = [] { return true; };
        form.DefaultClick();
        // The defaults are in the units already, before OK is clicked.
        EXPECT_FALSE(program.Main.Options.ShowHint);
        EXPECT_TRUE(program.Power.RestoreOpt);
        // Sets the values behind the controls without going through widgets. 1000 is out of range
        // on purpose and is read back below as 720.
        form.Groups().Controls["seOscRpmAngle"].Value = 1000;
        form.Groups().Controls["seSecTimeAbsence"].Value = 12;
        form.Groups().Controls["cbRestoreAxisSecPrm"].Value = 1;
        form.OkClick();
        // One code in all, from OK; the default click before it broadcast nothing to this
        // receiver.
        EXPECT_EQ(codes, std::vector<int>{7});
        ASSERT_TRUE(program.Stop());
    }
    // The first program is gone by now, so what this one knows comes from the files in the folder.
    TProgram again(folder.path() + "/");
    again.Start();
    EXPECT_FALSE(again.Main.Options.ShowHint);
    // 31 is the default 27 plus 4, the bit that ticking cbRestoreAxisSecPrm added.
    EXPECT_EQ(again.Main.Options.ReadDataFileMode, 31);
    EXPECT_EQ(again.Osc.Options.EquivRpmAngle, 720);
    EXPECT_EQ(again.Secondary.Options.TimeAbsence, 12);
    ASSERT_TRUE(again.Stop());
}

}  // namespace
}  // namespace vx
