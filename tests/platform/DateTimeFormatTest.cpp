#include <gtest/gtest.h>

#include <cmath>

#include "platform/DateTimeFormat.h"

namespace vx {
namespace {

TEST(DateTimeFormatTest, LettersOfTheSubset) {
    struct Case {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"dd/hh:nn", 2, "01/00:00"},  // 1 January 1900
        {"dd/hh:nn", 2 + 90061.0 / 86400, "02/01:01"},
        {"hh:nn:ss:zzz", 2 + 1.0 / 86400, "00:00:01:000"},
        {"nn:ss:zzz", 2 + 0.2507 / 86400, "00:00:251"},    // rounded to the millisecond
        {"hh:nn:ss", 2 + 86399.9996 / 86400, "00:00:00"},  // carries into the next day
        {"dd", 33, "01"},                                  // 1 February 1900
        {"dd", 1, "31"},                                   // 31 December 1899
        {"dd", 61, "01"},                                  // 1 March 1900 (no 29 Feb)
        {"[hh]", 2.5, "[12]"},
        {"dd.hh", -2.25, "01.06"},  // by magnitude
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(c.format, c.value), c.text) << c.format << " " << c.value;
    EXPECT_EQ(FormatDateTime("dd/hh", 2, '.'), "01.00");
    // Values no signal can have (a damaged file's times) give no text rather than a wrap.
    const double beyond[] = {1e300, -1e17, 1e11, std::nan(""), -HUGE_VAL};
    for (const double v : beyond) EXPECT_EQ(FormatDateTime("dd/hh:nn:ss:zzz", v), "") << v;
    EXPECT_FALSE(FormatDateTime("dd", 9.9e10).empty());
}

}  // namespace
}  // namespace vx
