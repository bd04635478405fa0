/*
 * Pins down three path helpers with tables of literal inputs and expected results. A loop runs
 * each row and streams its input on a mismatch, so a failure names the row. The rows whose base
 * and target have unequal roots expect the target back unchanged.
 */
#include <gtest/gtest.h>

#include "catalogue/PathUtils.h"

namespace vx {
namespace {

TEST(PathUtils, SplitAndRoot) {
    // Leading, repeated and trailing backslashes add no empty parts, so the parts alone do not
    // tell a network path from a relative one.
    EXPECT_EQ(SplitPath("\\\\srv\\\\a\\b\\"), (std::vector<std::string>{"srv", "a", "b"}));
    EXPECT_EQ(SplitPath(""), std::vector<std::string>{});
    EXPECT_EQ(SplitPath("C:\\x.ini"), (std::vector<std::string>{"C:", "x.ini"}));
    struct Case {
        const char* path;
        const char* root;
    };
    const Case cases[] = {
        {"", ""},    {"\\\\srv\\share", "srv"}, {"\\\\srv", "srv"}, {"C:\\Prog", "C"},
        {"c:", "c"}, {"Options\\a.ini", "\\"},  {"\\abs", "\\"},    {".\\a", "\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(PathRoot(c.path), c.root) << c.path;
}

TEST(PathUtils, RelativePath) {
    struct Case {
        const char* base;
        const char* target;
        const char* result;
    };
    // Case counts: c: against C: leaves the target whole, and prog against Prog goes up one level.
    // A trailing backslash on the target survives.
    const Case cases[] = {
        {"C:\\Prog\\", "C:\\Prog\\Options\\a.ini", ".\\Options\\a.ini"},
        {"C:\\Prog\\Sub\\", "C:\\Prog\\Options\\a.ini", "..\\Options\\a.ini"},
        {"C:\\Prog\\", "C:\\Prog", "."},
        {"C:\\Prog\\", "C:\\Prog\\", ".\\"},
        {"C:\\Prog\\Sub\\", "C:\\Prog", ".."},
        {"C:\\Prog\\Sub\\Deep\\", "C:\\Prog\\", "..\\..\\"},
        {"C:\\Prog\\", "D:\\x.ini", "D:\\x.ini"},
        {"C:\\Prog\\", "Options\\a.ini", "Options\\a.ini"},
        {"C:\\Prog\\", "c:\\Prog\\a.ini", "c:\\Prog\\a.ini"},
        {"C:\\Prog\\", "C:\\prog\\a.ini", "..\\prog\\a.ini"},
        {"\\\\srv\\share\\", "\\\\srv\\share\\dir\\f", ".\\dir\\f"},
        {"\\\\srv\\share\\", "\\\\other\\share\\f", "\\\\other\\share\\f"},
        {"", "C:\\a", "C:\\a"},
        {"C:\\Prog\\", "", ""},
        {"\\opt\\vx\\", "\\opt\\vx\\Options\\a.ini", ".\\Options\\a.ini"},
        {"\\opt\\vx\\", "\\etc\\passwd", "..\\..\\etc\\passwd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativePath(c.base, c.target), c.result) << c.base << " | " << c.target;
}

}  // namespace
}  // namespace vx
