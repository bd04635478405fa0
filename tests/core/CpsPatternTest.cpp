#include "core/crank/CpsPattern.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

TEST(ParseCps, ValidPatterns) {
    const struct {
        const char* text;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {"60-2", {60, -2}},
        {"36-2-2-2", {36, -2, -2, -2}},
        {"60-2+20", {60, -2, 20}},
        {"60", {60}},
        {"", {}},
        {"36-1", {36, -1}},
        {"60-2-2", {60, -2, -2}},
        {"60-2-", {60, -2}},  // a sign as the last character is ignored
        {"60-2+", {60, -2}},
        {"60+", {60}},
        {"60-2+20+", {60, -2, 20}},
        {"060-02", {60, -2}},
        {"2147483647-2147483646", {2147483647, -2147483646}},
    };
    for (const auto& c : cases) {
        std::vector<std::int32_t> out = {99};
        EXPECT_TRUE(ParseCps(c.text, &out)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_TRUE(ParseCps(c.text, nullptr)) << c.text;
    }
}

TEST(ParseCps, InvalidPatternsClearTheOutput) {
    const char* cases[] = {
        "60+20",      // a plus number directly after N
        "60-2+20-1",  // the plus number not last
        "60-2+20+1",
        "60-60",  // not smaller than N
        "60-2+60",
        "-2",  // begins with a sign
        "+2",
        "60--2",  // two signs in a row
        "60+-2",
        "60-2a",  // another character
        "60 -2",  // a blank
        " 60",
        "60-2 ",
        "-",
        "99999999999",  // too many digits for 32 bits
        "60-99999999999",
        "2147483648",
    };
    for (const char* text : cases) {
        std::vector<std::int32_t> out = {1, 2, 3};
        EXPECT_FALSE(ParseCps(text, &out)) << text;
        EXPECT_TRUE(out.empty()) << text;
        EXPECT_FALSE(ParseCps(text, nullptr)) << text;
    }
}

}  // namespace
}  // namespace vx
