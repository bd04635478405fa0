// The main window's plain pieces: command line, start-up error rule, status hint,
// screenshot name, active window, close questions and retry, recent files, car-bar layout,
// lists, validity and keys, dialog placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/CarBarModel.h"
#include "app/CloseQuery.h"
#include "app/MainStartup.h"
#include "app/RecentFiles.h"
#include "app/WindowPlacement.h"
#include "platform/IniFile.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// The option is matched as a complete argument and taken out of the file list; everything else
// stays a file in its given order. So "-debugx" and "-DEBUG.vx4" are both files although they
// start with the option's letters. The rows hold no program name, since the first argument is
// already treated as a file.
TEST(CommandLine, DebugIsAWholeArgumentInAnyCaseAndNeverAFile) {
    const struct {
        std::vector<std::string> args;
        bool debug;
        std::vector<std::string> files;
    } cases[] = {
        {{"a.vx4", "-debug"}, true, {"a.vx4"}},
        {{"-DeBuG", "b.vx4", "c.vx"}, true, {"b.vx4", "c.vx"}},
        {{"x-debug.vx4"}, false, {"x-debug.vx4"}},
        {{"-debugx", "-DEBUG.vx4"}, false, {"-debugx", "-DEBUG.vx4"}},
        {{}, false, {}},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.DebugMode, c.debug) << c.args.size();
        EXPECT_EQ(line.Files, c.files);
    }
}

// The error is reported for just one combination: nothing found, the option set and the signal
// equal to 0. Each other row changes one or more of these inputs and must stay silent.
TEST(StartUp, InitErrorOnlyWithTheOptionAndNoSignal) {
    const struct {
        bool found, option;
        int signal;
        bool report;
    } cases[] = {
        {false, true, 0, true}, {false, false, 0, false}, {false, true, 1, false},
        {true, true, 0, false}, {true, false, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShouldReportInitError(c.found, c.option, c.signal), c.report)
            << c.found << c.option << c.signal;
    const std::string text = InitErrorText("InitDevice 12 (11)");
    // Calling rfind with position 0 is a "starts with" test, so this fixes the first line of the
    // message, with the detail text inserted before the full stop, and leaves whatever follows it
    // free.
    EXPECT_EQ(
        text.rfind("Не удалось выполнить инициализацию устройства: InitDevice 12 (11).\r\n", 0),
        0u);
}

TEST(StatusHint, TakesThePartAfterTheFirstNulAndJoinsLines) {
    using namespace std::string_literals;
    // The s suffix is needed wherever a text contains a NUL: a plain literal would be cut at the
    // first one when converted to std::string. Only the first NUL splits, so "a\0b\0c" gives
    // "b\0c", and a hint without one is used whole. Just the pair CR LF becomes ". ", even at the
    // end of the text; a lone CR or LF passes through unchanged.
    const struct {
        std::string hint, status;
    } cases[] = {
        {"Открыть файл", "Открыть файл"},
        {"коротко\0длинно\r\nещё"s, "длинно. ещё"},
        {"a\0b\0c"s, "b\0c"s},
        {"строка\rодна\nвторая\r\n"s, "строка\rодна\nвторая. "s},
        {"\0"s, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusHintText(c.hint), c.status);
}

TEST(ScreenShot, NameCarriesTitleAndTimeStampAtAFixedClock) {
    // std::tm counts years from 1900 and months from 0, so 126 and 0 mean January 2026. Each part
    // is padded to two digits, which the single-digit month, day and time values here check. The
    // time uses dashes because a colon is not allowed in Windows file names.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 3;
    t.tm_sec = 9;
    EXPECT_EQ(ScreenShotFileName("/p/", "Vextor 4", t), "/p/Screen/Vextor 4 26.01.05 07-03-09.png");
}

TEST(ActiveWindow, PanelsMapToTheirWindowsAndTheRestToTheOscilloscope) {
    // The values -1 and 8 stand outside the known panels and must fall back to the oscilloscope
    // and page 0, as dpGen does. Only dpSec opens a page other than 0.
    const struct {
        int panel;
        TDockPanel window;
        int page;
    } cases[] = {{-1, dpOsc, 0},    {dpOsc, dpOsc, 0}, {dpGen, dpOsc, 0},
                 {dpSec, dpSec, 4}, {dpCyf, dpCyf, 0}, {dpCpx, dpCpx, 0},
                 {dpSpa, dpSpa, 0}, {dpPwr, dpPwr, 0}, {8, dpOsc, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ActiveWindowOf(c.panel), c.window) << c.panel;
        EXPECT_EQ(OptionsPageFor(c.panel), c.page) << c.panel;
    }
}

// ---- Close ----

struct TCloseCase {
    const char* what;
    TCloseState state;
    // Replies in the order the questions are expected; Ask hands them out one by one.
    std::vector<TAnswer> answers;
    // The results the two save callbacks return, not whether they are called; the call counts
    // below check that.
    bool signalSaves, notesSave;
    bool allow;
    // The exact questions in order, so a missing, extra or swapped question fails the row.
    std::vector<std::string> asked;
    int signalSaveCalls, notesSaveCalls;
};

TEST(CloseQuery, QuestionsAndSavesDecideTheClose) {
    // Compared with the "option off" row, the first flag enables the signal question. The third
    // and fourth flags add the notes question, and the fifth sends the notes into the data file:
    // the question becomes kAskSaveNotesVx4 and a Yes calls SaveSignal instead of SaveNotes. That
    // is why the row answering No, then Yes still counts one signal save. Cancelling the signal
    // question does not skip the notes: they are still asked about and saved, yet the close stays
    // refused.
    const TCloseState unsaved{true, true, false, false, false};
    const TCloseState both{true, true, true, true, false};
    const TCloseState bothRecorded{true, true, true, true, true};
    const TCloseCase cases[] = {
        {"nothing to ask", {}, {}, true, true, true, {}, 0, 0},
        {"option off", {false, true, false, false, false}, {}, true, true, true, {}, 0, 0},
        {"no", unsaved, {TAnswer::No}, true, true, true, {kAskSaveSignal}, 0, 0},
        {"cancel", unsaved, {TAnswer::Cancel}, true, true, false, {kAskSaveSignal}, 0, 0},
        {"yes, saved", unsaved, {TAnswer::Yes}, true, true, true, {kAskSaveSignal}, 1, 0},
        {"yes, failed", unsaved, {TAnswer::Yes}, false, true, false, {kAskSaveSignal}, 1, 0},
        {"cancel, then the notes",
         both,
         {TAnswer::Cancel, TAnswer::Yes},
         true,
         true,
         false,
         {kAskSaveSignal, kAskSaveNotesRtf},
         0,
         1},
        {"notes into the data file",
         bothRecorded,
         {TAnswer::No, TAnswer::Yes},
         true,
         true,
         true,
         {kAskSaveSignal, kAskSaveNotesVx4},
         1,
         0},
        {"notes save failed",
         both,
         {TAnswer::No, TAnswer::Yes},
         true,
         false,
         false,
         {kAskSaveSignal, kAskSaveNotesRtf},
         0,
         1},
        {"notes cancelled",
         both,
         {TAnswer::No, TAnswer::Cancel},
         true,
         true,
         false,
         {kAskSaveSignal, kAskSaveNotesRtf},
         0,
         0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        int signalSaves = 0, notesSaves = 0;
        TCloseActions actions;
        actions.Ask = [&](const std::string& text) {
            // The index is taken before the push, so the first question gets answer 0. A question
            // beyond the prepared answers gets No, which keeps the index in range and lets the
            // comparison of asked texts report the surplus.
            const std::size_t i = asked.size();
            asked.push_back(text);
            return i < c.answers.size() ? c.answers[i] : TAnswer::No;
        };
        // The comma operator counts the call first and then returns the prepared result, so a
        // failed save is counted too.
        actions.SaveSignal = [&] { return ++signalSaves, c.signalSaves; };
        actions.SaveNotes = [&] { return ++notesSaves, c.notesSave; };
        EXPECT_EQ(AskBeforeClose(c.state, actions), c.allow) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(signalSaves, c.signalSaveCalls) << c.what;
        EXPECT_EQ(notesSaves, c.notesSaveCalls) << c.what;
    }
}

TEST(CloseQuery, RetryWaitsForTheRegistrationAndGivesUpAfterFiveSeconds) {
    // The wait is measured from the first refusal at 1000, not from the latest call: 5999 is 4999
    // ms later and still waits, 6000 is exactly 5000 ms later and gives up. Either flag alone is
    // enough to wait.
    TCloseRetry retry;
    EXPECT_FALSE(retry.MustWait(false, false, 0));
    EXPECT_TRUE(retry.MustWait(true, false, 1000));
    EXPECT_TRUE(retry.MustWait(false, true, 1150));   // the timer still pending
    EXPECT_TRUE(retry.MustWait(true, false, 5999));   // the flag stuck
    EXPECT_FALSE(retry.MustWait(true, false, 6000));  // 5 s after the first refusal
    // Reset forgets the first refusal. Without it, the call at 7000 would be measured from 1000,
    // already past the limit, and would not wait.
    retry.Reset();
    EXPECT_TRUE(retry.MustWait(true, false, 7000));
    EXPECT_FALSE(retry.MustWait(false, false, 7150));
}

// ---- Recent files ----

TEST(RecentFiles, MostRecentFirstCaseBlindAtMostNine) {
    TRecentFiles list;
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    for (int i = 1; i <= 10; ++i) list.Add("/d/f" + std::to_string(i) + ".vx4");
    ASSERT_EQ(list.Count(), 9);
    EXPECT_EQ(list.PathAt(0), "/d/f10.vx4");
    EXPECT_EQ(list.PathAt(8), "/d/f2.vx4");  // the oldest, f1, dropped
    // An index outside the list, on either side, gives an empty path instead of an error.
    EXPECT_EQ(list.PathAt(9), "");
    EXPECT_EQ(list.PathAt(-1), "");

    list.Add("/D/F5.VX4");  // a case variant moves first, taking the new spelling
    EXPECT_EQ(list.Count(), 9);
    EXPECT_EQ(list.PathAt(0), "/D/F5.VX4");
    EXPECT_EQ(list.PathAt(1), "/d/f10.vx4");
    // Adding the entry that is already first must not fire OnChange, and it also keeps the stored
    // spelling, unlike a move from further down.
    const int before = changes;
    list.Add("/d/f5.vx4");  // already first: nothing
    EXPECT_EQ(changes, before);
    EXPECT_EQ(list.PathAt(0), "/D/F5.VX4");

    // Deletion ignores case as well. The list began with F5, f10, f9, so f9 moves up to index 1;
    // deleting an unknown path leaves the list as it was.
    list.Delete("/d/F10.vx4");
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list.PathAt(1), "/d/f9.vx4");
    list.Delete("/nowhere");
    EXPECT_EQ(list.Count(), 8);
}

TEST(RecentFiles, LoadReadsAtMostNineExistingAndSaveWritesTheGoldenKeys) {
    IniFile ini;
    ini.WriteInteger("Main", "FileListCount", 20);
    for (int i = 0; i < 20; ++i)
        ini.WriteString("Main", "FileList" + std::to_string(i), "f" + std::to_string(i));
    std::vector<std::string> probed;
    TRecentFiles list;
    // The limit of nine applies to entries read, not entries kept. The nine probes cover f0 to f8;
    // f3 is rejected and f9 is not fetched to replace it, which leaves eight.
    list.Load(ini, "Main", [&](const std::string& p) {
        probed.push_back(p);
        return p != "f3";
    });
    EXPECT_EQ(probed.size(), 9u);
    EXPECT_EQ(list.Files(),
              (std::vector<std::string>{"f0", "f1", "f2", "f4", "f5", "f6", "f7", "f8"}));

    IniFile out;
    TRecentFiles never;
    // A list that was neither loaded nor filled writes nothing at all, not even a zero count.
    never.Save(out, "Main");
    EXPECT_EQ(out.SaveToText(), "");
    // Keys are numbered by position in the list, so the gap left by f3 closes: f4 is saved as
    // FileList3.
    list.Save(out, "Main");
    EXPECT_EQ(
        out.SaveToText(),
        "[Main]\r\nFileListCount=8\r\nFileList0=f0\r\nFileList1=f1\r\nFileList2=f2\r\n"
        "FileList3=f4\r\nFileList4=f5\r\nFileList5=f6\r\nFileList6=f7\r\nFileList7=f8\r\n\r\n");
}

TEST(RecentFiles, MenuShowsTheListAndOpensTheClickedEntry) {
    TMenuItem file("&Файл");
    file.Add("&Открыть…");
    // The menu needs its places prepared beforehand: a separator followed by nine empty items.
    // Setup receives 1, the index of that separator, so Item(0) is the separator and Item(1) to
    // Item(9) are the entries.
    for (int k = 0; k < 10; ++k) file.Add(k == 0 ? "-" : "");
    file.Add("-");
    file.Add("В&ыход");
    TRecentFiles list;
    TRecentFileMenu menu;
    std::vector<std::string> opened;
    menu.Setup(file, 1, list, [&](const std::string& p) { opened.push_back(p); });
    // The menu is redrawn through this callback, so it must be connected before the first Add for
    // the captions below to appear. The separator and entries stay hidden while the list is empty.
    list.OnChange = [&] { menu.Refresh(); };
    EXPECT_FALSE(menu.Item(0)->Visible());
    EXPECT_FALSE(menu.Item(1)->Visible());
    list.Add("/a/one.vx4");
    list.Add("/a/two.vx4");
    EXPECT_TRUE(menu.Item(0)->Visible());
    EXPECT_EQ(menu.Item(1)->Caption(), "&1 /a/two.vx4    ");
    EXPECT_EQ(menu.Item(2)->Caption(), "&2 /a/one.vx4    ");
    EXPECT_TRUE(menu.Item(2)->Visible());
    EXPECT_FALSE(menu.Item(3)->Visible());
    // Only the low 16 bits of Tag are compared, as the width is kept there.
    EXPECT_EQ(menu.Item(1)->Tag & 0xFFFF, TRecentFileMenu::kItemWidth);
    menu.Item(2)->Click();
    menu.Item(5)->Click();  // beyond the list: an empty path
    EXPECT_EQ(opened, (std::vector<std::string>{"/a/one.vx4", ""}));
}

// ---- Car bar ----

TEST(CarBarLayout, RightAlignedWhenItFitsScrolledOnlyAsFarAsNeeded) {
    TCarBarLayoutInput in;
    in.Width = 800;
    in.FirstCarPanel = 2;
    // The seven panels need 649 in total and the strip 672, so 800 leaves it starting at 128. As
    // everything fits, the requested first panel 2 is reset to 0.
    TCarBarLayout l = LayoutCarBar(in);
    EXPECT_FALSE(l.Overflow);
    EXPECT_EQ(l.CarPrmLeft, 128);
    EXPECT_EQ(l.CarPrmWidth, 672);
    EXPECT_EQ(l.ToolWidth, 649);
    EXPECT_EQ(l.FirstCarPanel, 0);
    EXPECT_EQ(l.PanelLeft[6], 649 - 103);

    in.Width = 500;
    in.FirstCarPanel = 3;
    // The width of 500 leaves 453 for panels once the scroll buttons are placed. The furthest
    // useful scroll is 649 - 453 = 196, so a start at panel 3 is pulled back to 2 and the last
    // panel, 103 wide, ends exactly at 453.
    l = LayoutCarBar(in);
    EXPECT_TRUE(l.Overflow);
    EXPECT_EQ(l.CarPrmWidth, 500);
    EXPECT_EQ(l.ToolWidth, 453);
    EXPECT_EQ(l.LeftButtonLeft, 476);
    EXPECT_EQ(l.RightButtonLeft, 488);
    EXPECT_EQ(l.FirstCarPanel, 2);
    EXPECT_EQ(l.Offset, -196);
    EXPECT_EQ(l.PanelLeft[6] + 103, 453);

    // Scrolled by one on a narrow strip: the first panel leaves to the left.
    in.FirstCarPanel = 1;
    l = LayoutCarBar(in);
    EXPECT_EQ(l.FirstCarPanel, 1);
    // Panel 0 is 109 wide. This is less than the limit of 196, so panel 1 can sit exactly at the
    // left edge.
    EXPECT_EQ(l.Offset, -109);
    EXPECT_EQ(l.PanelLeft[1], 0);

    // Hidden panels take no room, and a start beyond every visible panel shows the end.
    in.Visible = {true, true, true, true, true, false, false};
    in.FirstCarPanel = 6;
    l = LayoutCarBar(in);
    EXPECT_EQ(l.FirstCarPanel, 1);
    // With the last two panels hidden the rest take 479, so only 26 must be scrolled. Panel 1
    // already begins beyond that, at 109, hence the first panel falls from 6 to 1.
    EXPECT_EQ(l.Offset, 453 - 479);
    EXPECT_EQ(l.PanelLeft[4] + 67, 453);
}

TEST(CarBarLists, FileLinesOrTheBuiltInList) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const fs::path dir = fs::temp_directory_path() / ("carbar-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const auto write = [&](const char* name, std::string_view bytes) {
        // Binary mode keeps the line endings and bytes as given. The temporary stream closes at
        // the end of this statement, so the file is complete before its path is returned.
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const struct {
        std::string path;
        std::vector<std::string> items;
        int index;
    } cases[] = {
        {write("two.txt", "1-2-3\r\n1-3-2\r\n"), {"1-2-3", "1-3-2"}, 0},
        {write("lf.txt", "1-2\n1-3-2"), {"1-2", "1-3-2"}, 0},
        {write("cp.txt", "60-2 \xe2\xe5\xed\xe5\xf6\n"), {"60-2 венец"}, 0},
        {write("empty.txt", ""), kBuiltInFiringOrders, 3},
        {(dir / "absent.txt").string(), kBuiltInFiringOrders, 3},
    };
    for (const auto& c : cases) {
        TComboList list;
        EXPECT_TRUE(FillComboFromFile(c.path, kBuiltInFiringOrders, 3, list)) << c.path;
        EXPECT_EQ(list.Items, c.items) << c.path;
        EXPECT_EQ(list.Index, c.index) << c.path;
    }
    EXPECT_EQ(kBuiltInFiringOrders[3], "1-3-4-2");
    fs::remove_all(dir);
}

TEST(CarBarChecks, KeysAndValidity) {
    // The value 8 is Backspace, which must pass or the user could not correct the text; 13 below
    // is Enter and is refused. The plus sign is the one key here on which the two fields differ.
    for (char32_t k : {U'0', U'9', U'-', char32_t{8}}) {
        EXPECT_TRUE(CylinderOrderKeyAllowed(k));
        EXPECT_TRUE(CpsKeyAllowed(k));
    }
    EXPECT_FALSE(CylinderOrderKeyAllowed(U'+'));
    EXPECT_TRUE(CpsKeyAllowed(U'+'));
    for (char32_t k : {U'a', U' ', U'.', U'ж', char32_t{13}}) {
        EXPECT_FALSE(CylinderOrderKeyAllowed(k));
        EXPECT_FALSE(CpsKeyAllowed(k));
    }
    // The bar's rule: cylinders 1..12, each named once; their count limits the trigger
    // cylinder. 1-3-4 is three cylinders, though not all of 1..3.
    const struct {
        std::string text;
        bool valid;
        int cylinders;
    } orders[] = {
        {"1-3-4", true, 3},
        {"1-2-3", true, 3},
        {"1-3-2", true, 3},
        {"1-3-3", false, 0},
        {"", false, 0},
        {"0-1-2", false, 0},
        {"1-13", false, 0},
        {"1--2", false, 0},
        {"1-2-", true, 2},
        {"12-1", true, 2},
        {"1-2-3-4-5-6-7-8-9-10-11-12-1", false, 0},
    };
    for (const auto& o : orders) {
        const TFiringCheck check = CheckFiringOrder(o.text);
        EXPECT_EQ(check.Valid, o.valid) << o.text;
        // The count is compared for valid orders only, so the 0 in the invalid rows is just a
        // filler. It counts entries, not the highest number: "12-1" gives 2. One trailing dash is
        // accepted, an empty part in the middle is not.
        if (o.valid) {
            EXPECT_EQ(check.Cylinders, o.cylinders) << o.text;
        }
    }
    // Every built-in order must pass the bar's own check. Dashes separate the entries, so
    // "1-3-4-2" with three dashes has four cylinders.
    for (const std::string& order : kBuiltInFiringOrders) {
        const TFiringCheck check = CheckFiringOrder(order);
        EXPECT_TRUE(check.Valid) << order;
        EXPECT_EQ(check.Cylinders,
                  static_cast<int>(std::count(order.begin(), order.end(), '-')) + 1)
            << order;
    }
    EXPECT_TRUE(CpsTextValid(""));
    EXPECT_TRUE(CpsTextValid("60-2+20"));
    EXPECT_FALSE(CpsTextValid("+"));
}

TEST(CarBarValues, GoldenSectionAndMissingKeysKeepTheValues) {
    TCarBarValues v;
    // PanelVisible follows the order of the pn keys in the saved section: index 2 is pnSparkAngle,
    // and index 6, read back below, is pnCps.
    v.PanelVisible[2] = false;
    v.EngineGas = false;
    v.EngineDiesel = true;
    v.CylinderOrder = "1-5-3-6-2-4";
    v.RpmStr = 0;
    IniFile ini;
    WriteCarBar(ini, v);
    EXPECT_EQ(ini.SaveToText(),
              "[CarPrm]\r\npnEngine=1\r\npnCylinderOrder=1\r\npnSparkAngle=0\r\npnRpmStr=1\r\n"
              "pnRpmIdle=1\r\npnRpmWork=1\r\npnCps=1\r\nbtEngineGas=0\r\nbtEngineDiesel=1\r\n"
              "seEngineVh=1600\r\ncbCylinderOrder=1-5-3-6-2-4\r\nseCylinderTrigger=1\r\n"
              "seSparkAngle=10\r\nseRpmStr=0\r\nseRpmIdle=800\r\nseRpmWork=4000\r\n"
              "cbCps=60-2+20\r\n\r\n");
    TCarBarValues back;
    // A value unlike the 10 written above shows that a missing key leaves the field alone instead
    // of restoring a default.
    back.SparkAngle = 25;
    IniFile partial;
    partial.LoadFromText("[CarPrm]\r\nseEngineVh=2000\r\npnCps=0\r\n");
    ReadCarBar(partial, back);
    EXPECT_EQ(back.EngineVh, 2000);
    EXPECT_FALSE(back.PanelVisible[6]);
    EXPECT_EQ(back.SparkAngle, 25);
    EXPECT_EQ(back.CylinderOrder, "1-3-4-2");
}

TEST(DialogPlacement, CentredAndNeverNegative) {
    // The rectangle is left, top, right, bottom. Its centre is (500, 500), and taking off half the
    // dialog, 128 and 42, gives (372, 458). In the next check the result would be (-78, -17), so
    // each coordinate is raised to 0.
    EXPECT_EQ(CentreOver({100, 200, 900, 800}, {256, 84}), (TPoint{372, 458}));
    EXPECT_EQ(CentreOver({0, 0, 100, 50}, {256, 84}), (TPoint{0, 0}));
    EXPECT_EQ(ProgressDialogHeight(true), 84);
    EXPECT_EQ(ProgressDialogHeight(false), 50);
}

// Each side is nine tenths of the available size, rounded down, and then raised to the minimum on
// its own: 1024 gives 921, while 700 x 500 gives 630 x 450 and ends as 640 x 480.
TEST(DialogPlacement, FirstStartTakesMostOfTheScreen) {
    const TSize minimum{640, 480};
    const struct {
        TSize Available, Expected;
    } cases[] = {
        {{1600, 1000}, {1440, 900}},  // nine tenths of a large screen
        {{1024, 600}, {921, 540}},    // a laptop
        {{700, 500}, {640, 480}},     // never below the minimum
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstStartSize(c.Available, minimum), c.Expected)
            << c.Available.cx << " x " << c.Available.cy;
}

}  // namespace
}  // namespace vx
