/*
 * Checks the logic behind the option editor without opening a window. The list functions work on a
 * pair: a TWindowList with one entry per window and Tag as the row of the active one, and a
 * TOptionData that stores the same choice as a set of window numbers and an active number.
 * Filling, ticking and choosing each have to keep the two in step, so the tests check both sides
 * after a call. The last test covers the model's page selection and the storing of edited fields.
 */
#include "catalogue/widgets/OptionSetupModel.h"

#include <gtest/gtest.h>

#include "SetupFixtures.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// Turns the 256-bit set into an ascending list of window numbers, so a failed comparison prints
// the numbers instead of raw bytes.
std::vector<int> SetOf(const TOptionData& o) {
    std::vector<int> out;
    for (int n = 0; n < 256; ++n)
        if (WindowInSet(o, n)) out.push_back(n);
    return out;
}

TOptionData Option(std::initializer_list<int> windows, int active) {
    TOptionData o;
    for (int n : windows) SetWindowInSet(o, n, true);
    o.ActiveWindow = static_cast<std::uint8_t>(active);
    return o;
}

TEST(OptionSetupWindows, FilledFromTheSettingsFile) {
    test::TempDir dir;
    // Despite its name, captions holds the window numbers as text; the loop compares them with
    // Entry.Number. tag is a row, while the set and active fields are window numbers.
    struct Case {
        const char* name;
        const char* ini;  // nullptr: no file
        std::vector<int> setBefore;
        int activeBefore;
        std::vector<std::string> captions;
        std::vector<bool> checked, enabled;
        int tag;
        std::vector<int> setAfter;
        int activeAfter;
    };
    // In "mandatory and plain" only 5 is ticked beforehand. Window 0 ends in "!", so it is ticked,
    // locked and added to the set, giving {0, 5}. Active window 2 is in row 1, so Tag is 1 even
    // though 2 is not ticked. In the last case "x" is no number and 300 is above 255; window 4
    // still gets its own tick, in row 0.
    const std::vector<Case> cases = {
        {"no file", nullptr, {2, 3}, 3, {}, {}, {}, -1, {2, 3}, 3},
        {"no section", "[Other]\nA=1\n", {2, 3}, 3, {}, {}, {}, 0, {}, 0},
        {"mandatory and plain",
         "[Window]\n0=Осциллограф!\n2=Спектр\n5=Анализ\n",
         {5},
         2,
         {"0", "2", "5"},
         {true, false, true},
         {false, true, true},
         1,
         {0, 5},
         2},
        {"bad numbers skipped without shifting ticks",
         "[Window]\nx=Плохая\n300=Далеко\n4=Окно\n",
         {4},
         4,
         {"4"},
         {true},
         {true},
         0,
         {4},
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "w.ini";
        // All cases share one path, so the file of the case before is removed first; otherwise a
        // case without a file would read it. The error_code form does not throw.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (c.ini) test::TempDir::WriteBytes(path, c.ini);
        TOptionData o;
        for (int n : c.setBefore) SetWindowInSet(o, n, true);
        o.ActiveWindow = static_cast<std::uint8_t>(c.activeBefore);
        // FillWindowList changes the option as well as returning the list, so both are checked. A
        // missing file leaves the option alone and gives Tag -1; a missing section clears it and
        // gives 0.
        const TWindowList list = FillWindowList(path, o);
        // This must be an ASSERT, because the loop below indexes the expected values by the entry
        // count.
        ASSERT_EQ(list.Entries.size(), c.captions.size());
        for (std::size_t i = 0; i < list.Entries.size(); ++i) {
            EXPECT_EQ(std::to_string(list.Entries[i].Number), c.captions[i]);
            EXPECT_EQ(list.Entries[i].Checked, c.checked[i]) << i;
            EXPECT_EQ(list.Entries[i].Enabled, c.enabled[i]) << i;
        }
        EXPECT_EQ(list.Tag, c.tag);
        EXPECT_EQ(SetOf(o), c.setAfter);
        EXPECT_EQ(o.ActiveWindow, c.activeAfter);
    }
}

TEST(OptionSetupWindows, CaptionDropsTheMandatoryMark) {
    EXPECT_EQ(WindowListCaption({"Осциллограф!", 0, true, false}), "Осциллограф");
    EXPECT_EQ(WindowListCaption({"Спектр", 2, false, true}), "Спектр");
}

// Rows and numbers are one apart here: row 2 is window 3. That matches Option({1, 3}, 3), which
// the tests pair with this list.
TWindowList ThreePlain() {
    TWindowList list;
    list.Entries = {{"Один", 1, true, true}, {"Два", 2, false, true}, {"Три", 3, true, true}};
    list.Tag = 2;
    return list;
}

TEST(OptionSetupWindows, UntickingAllKeepsOneWindow) {
    TWindowList list = ThreePlain();
    TOptionData o = Option({1, 3}, 3);
    list.Entries[0].Checked = false;
    list.Entries[2].Checked = false;
    EXPECT_TRUE(ApplyWindowTicks(list, o));
    EXPECT_TRUE(list.Entries[0].Checked);
    // The set is {0} as written; the first entry, ticked again, becomes active.
    EXPECT_EQ(SetOf(o), std::vector<int>{0});
    EXPECT_EQ(list.Tag, 0);
    EXPECT_EQ(o.ActiveWindow, 1);
}

// When the active window loses its tick, the first ticked entry takes over: row 0, which is window
// 1.
TEST(OptionSetupWindows, ActiveWindowFollowsTheTicks) {
    TWindowList list = ThreePlain();
    TOptionData o = Option({1, 3}, 3);
    list.Entries[2].Checked = false;  // the active one
    EXPECT_TRUE(ApplyWindowTicks(list, o));
    EXPECT_EQ(SetOf(o), std::vector<int>{1});
    EXPECT_EQ(o.ActiveWindow, 1);
    EXPECT_EQ(list.Tag, 0);
    list.Entries[1].Checked = true;
    // The set did change, to {1, 2}, yet the result is false: ticking another window leaves the
    // active one as it was, and a new tick alone is not reported.
    EXPECT_FALSE(ApplyWindowTicks(list, o));
    EXPECT_EQ(SetOf(o), (std::vector<int>{1, 2}));
}

// A refused choice must leave both Tag and ActiveWindow untouched. Refused are row 1, which is
// unticked, row 2, which is active already, and row 7, past the three entries.
TEST(OptionSetupWindows, RightClickChoosesOnlyATickedWindow) {
    TWindowList list = ThreePlain();
    TOptionData o = Option({1, 3}, 3);
    EXPECT_FALSE(ChooseActiveWindow(list, 1, o));  // unticked
    EXPECT_EQ(list.Tag, 2);
    EXPECT_EQ(o.ActiveWindow, 3);
    EXPECT_FALSE(ChooseActiveWindow(list, 2, o));  // already active
    EXPECT_FALSE(ChooseActiveWindow(list, 7, o));
    EXPECT_TRUE(ChooseActiveWindow(list, 0, o));
    EXPECT_EQ(list.Tag, 0);
    EXPECT_EQ(o.ActiveWindow, 1);
}

TEST(OptionSetupModel, OpensOnTheBoxSelectionAndStoresFields) {
    TOptionSetupModel m;
    const TCtgrOptns data = MakeSetupOptions(2, 3);
    m.Open(data, 1, 2);
    EXPECT_EQ(m.CategorySelection(), 1);
    EXPECT_EQ(m.ShownEntry(), 2);
    EXPECT_EQ(m.OptionPage().Name, "Настройка 1.2");
    EXPECT_TRUE(m.StoreOption({"Новая", "", false, ".\\a.ini"}));
    // Storing the same fields again reports no change, so the result tells the caller whether
    // there was anything new to store.
    EXPECT_FALSE(m.StoreOption({"Новая", "", false, ".\\a.ini"}));
    EXPECT_EQ(m.Working()[1].Options[2].Visible, 0);
    // Options run from 0 to 2, so 3 does not exist. The model then falls back to the first
    // category and its page instead of keeping category 1.
    m.Open(data, 1, 3);  // no such option
    EXPECT_EQ(m.CategorySelection(), 0);
    EXPECT_EQ(m.ActivePage(), TSetupPage::Category);
}

}  // namespace
}  // namespace vx
