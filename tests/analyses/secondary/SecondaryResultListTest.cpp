// The result list as the secondary analysis uses it: item heights of wrapped lines with
// fixed text metrics, and the Save button's flow with its default name and a failed save.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "analyses/common/Messages.h"
#include "analyses/common/ResultList.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// 7 pixels a character (a UTF-8 code point), lines 13 pixels high.
int Fixed(std::string_view t) {
    int n = 0;
    for (unsigned char c : t) n += (c & 0xC0) != 0x80;
    return n * 7;
}

TEST(SecondaryResultList, AWrappedLineGrowsAsTheListNarrows) {
    const std::string line = std::string("(!) ") + kAnalysisAborted + sec_text::kStepFailed;
    const struct {
        int Width;
        int Lines;
    } cases[] = {
        // The text is 179 characters; width - 46 pixels hold (width - 46) / 7 of them.
        {2000, 1},
        {1000, 2},
        {500, 3},
        {300, 6},
    };
    int previous = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        EXPECT_EQ(WrappedLineCount(ResultBody(line), c.Width - 46, Fixed), c.Lines);
        const int h = MeasureResultItem(line, c.Width, Fixed, 13);
        EXPECT_EQ(h, std::max(16, c.Lines * 13) + 6);
        EXPECT_GT(h, previous);
        previous = h;
    }
    // One short line: at least the icon's 16 pixels; the tag is not measured.
    EXPECT_EQ(MeasureResultItem("{i} Начало", 400, Fixed, 13), 22);
    EXPECT_EQ(MeasureResultItem("Начало", 400, Fixed, 13), 19);
    EXPECT_EQ(WrappedLineCount("Начало", 42, Fixed), 1);
    EXPECT_EQ(WrappedLineCount("Начало", 41, Fixed), 1);  // a word wider than the width
    EXPECT_EQ(WrappedLineCount("аа бб вв", 35, Fixed), 2);
    EXPECT_EQ(WrappedLineCount("аа\nбб", 400, Fixed), 2);
}

TEST(SecondaryResultList, SaveOffersTheDataFilesNameAndReportsAFailure) {
    test::TempDir dir;
    TResultList list;
    list.AddInfo(std::string(sec_text::kStart) + "12:00:00");
    list.AddWarning(sec_text::kInverted);
    std::string offered, error;
    TResultSaveHooks hooks;
    hooks.Error = [&](const std::string& e) { error = e; };

    // Cancelled: nothing written, the folder kept.
    std::string folder = dir / "";
    hooks.Dialog = [&](const std::string& o) {
        offered = o;
        return std::string();
    };
    EXPECT_FALSE(SaveResultListAs(list, "/data/Пуск 1.vx4", folder, hooks));
    EXPECT_EQ(offered, dir / "Пуск 1.txt");
    EXPECT_EQ(dir.Listing(), "");

    // Confirmed in a sub-folder: UTF-8 text, one line each; the folder follows.
    ASSERT_EQ(::mkdir((dir / "rep").c_str(), 0700), 0);
    hooks.Dialog = [&](const std::string& o) {
        offered = o;
        return dir / "rep/Безымянный.txt";
    };
    EXPECT_TRUE(SaveResultListAs(list, "", folder, hooks));
    EXPECT_EQ(offered, dir / "Безымянный.txt");
    EXPECT_EQ(folder, dir / "rep/");
    EXPECT_EQ(test::TempDir::ReadBytes(dir / "rep/Безымянный.txt"), list.Text() + "\n");
    EXPECT_TRUE(error.empty());

    // A path that cannot be written: the box, the list and any old file unchanged.
    const TResultList kept = list;
    test::TempDir::WriteBytes(dir / "plain", "x");
    hooks.Dialog = [&](const std::string&) { return dir / "plain/r.txt"; };
    EXPECT_FALSE(SaveResultListAs(list, "", folder, hooks));
    EXPECT_EQ(error, "Не удалось записать файл \"" + (dir / "plain/r.txt") + "\".");
    EXPECT_EQ(list.Lines(), kept.Lines());
    if (::geteuid() != 0) {
        error.clear();
        const std::string ro = dir / "ro";
        ASSERT_EQ(::mkdir(ro.c_str(), 0700), 0);
        test::TempDir::WriteBytes(ro + "/r.txt", "old");
        ASSERT_EQ(::chmod(ro.c_str(), 0500), 0);
        hooks.Dialog = [&](const std::string&) { return ro + "/r.txt"; };
        EXPECT_FALSE(SaveResultListAs(list, "", folder, hooks));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(test::TempDir::ReadBytes(ro + "/r.txt"), "old");
        ::chmod(ro.c_str(), 0700);
    }
}

}  // namespace
}  // namespace vx
