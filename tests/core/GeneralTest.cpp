/*
 * Pins the exact texts, indexes and rounding of the general helpers: SI and angle formatting, hex
 * and GUID conversion, cylinder lists and small array utilities. Table-driven tests walk a local
 * list of inputs and expected results and stream the input into the failure message, so a failed
 * EXPECT names its row and the loop goes on, while a failed ASSERT ends that test. Expected texts
 * use a decimal comma and Cyrillic prefixes and are compared exactly, blanks included. The tests
 * share no mutable state, so their order does not matter.
 */
#include "core/general/General.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- NormalizeSI / FormatSI ----

TEST(NormalizeSI, ScalesTowardTheUnitRange) {
    // The index counts groups of a thousand and starts at exponent div 3; each scaling step moves
    // it by one. So 1500 with exponent -3 starts at -1, is divided once and ends as 1.5 at 0. An
    // exponent beyond the table is clamped without touching the value: 20 div 3 is 6, which
    // becomes 4, and 7 stays 7.
    const struct {
        double value;
        int exponent;
        double scaled;
        int index;
    } cases[] = {
        {12345, 0, 12.345, 1},   {0.05, 0, 50, -1},
        {5e15, 0, 5000, 4},  // stops at tera
        {0.1, 0, 0.1, 0},    // the double nearest 0.1 lies just above the limit
        {-0.1, 0, -0.1, 0},      {0.0999999, 0, 99.9999, -1},
        {0.0001, 0, 0.1, -1},    {1000, 0, 1, 1},
        {-12345, 0, -12.345, 1}, {1e-20, 0, 1e-8, -4},
        {500, 3, 500, 1},        {1500, -3, 1.5, 0},
        {0.5, -7, 0.5, -2},  // -7 div 3 is -2 (toward zero)
        {7, 20, 7, 4},
    };
    for (const auto& c : cases) {
        // NormalizeSI rewrites its argument in place, so it gets a copy and the scaled value is
        // checked only after the call.
        double v = c.value;
        EXPECT_EQ(NormalizeSI(v, c.exponent), c.index) << c.value;
        // Scaling by 1000 can round in the last bits, hence the comparison with a few units of
        // tolerance rather than exact equality.
        EXPECT_DOUBLE_EQ(v, c.scaled) << c.value;
    }
}

// Negative digits give that many decimals at most, with trailing zeros dropped: 999.0004 at -3
// becomes 999. From 3 to 6 the number runs the other way, towards fewer significant digits: 3
// shows six of them (1,50000) and 6 shows three (1,23).
struct SICase {
    int exponent;
    int digits;
    double value;
    const char* expected;
};

TEST(FormatSI, TypicalValues) {
    const SICase cases[] = {
        {0, -3, 12345, "12,345 К"},
        {0, -3, 0.05, "50 м"},
        {0, -3, 0.0123456, "12,346 м"},
        {0, -3, -2.5e-7, "-0,25 мк"},  // 0.25 is above 0.1: no further scaling
        {-3, -3, 1500, "1,5 "},
        {0, -3, 999.0004, "999 "},
        {0, 0, 12.5, "12 "},  // digits 0 rounds to whole units, halves to even
        {0, 3, 123.4567, "123,457 "},
        {0, 3, 1.5, "1,50000 "},
        {0, 4, 12.5, "12,500 "},
        {0, 4, 1234, "1,2340 К"},
        {0, 5, 12.345, "12,35 "},  // stored as 12.34500000000000064
        {0, 6, 1234, "1,23 К"},
        {0, 6, 12.25, "12,3 "},  // an exact half goes up
        {0, 6, 250, "250  "},    // "%-4.0f" pads to four characters
        {0, 7, 250, "250 "},
        {0, 7, 25, "25  "},
        {0, 7, 2.5, "2,5 "},
        {0, 10, 2.5, "2,5 "},     // digits above 7 act as 7
        {0, 1, 1.5, "1,50000 "},  // digits 1..2 act as 3
        {0, 5, -0.0032, "-3,200 м"},
    };
    for (const auto& c : cases) {
        // With no prefix out, the separator and the prefix are appended to the number. The
        // separator stays even when the prefix is empty, which is why plain units end in a blank.
        EXPECT_EQ(FormatSI(c.exponent, nullptr, c.digits, c.value, true, " ", 1e-15, false),
                  c.expected)
            << c.value << " digits " << c.digits;
    }
}

TEST(FormatSI, WithoutAutoScaleKeepsTheExponentsPrefix) {
    EXPECT_EQ(FormatSI(3, nullptr, -3, 12.5, false, " ", 1e-15, false), "12,5 К");
    // 15 div 3 is 5, one past tera, so the group is clamped to 4 while the value is left at 2.
    EXPECT_EQ(FormatSI(15, nullptr, -3, 2, false, " ", 1e-15, false), "2 Т");
    EXPECT_EQ(FormatSI(-7, nullptr, -3, 2, false, " ", 1e-15, false), "2 мк");  // -7 div 3 = -2
}

TEST(FormatSI, PrefixOutReceivesThePrefix) {
    // The stale text proves that the out string is overwritten, also when the prefix to report is
    // empty.
    std::string prefix = "stale";
    // When the prefix goes to the out string, the text carries neither the prefix nor the
    // separator.
    EXPECT_EQ(FormatSI(0, &prefix, -3, 0.0123456, true, " ", 1e-15, false), "12,346");
    EXPECT_EQ(prefix, "м");
    prefix = "stale";
    EXPECT_EQ(FormatSI(0, &prefix, -3, 5, true, " ", 1e-15, false), "5");
    EXPECT_EQ(prefix, "");
}

TEST(FormatSI, NaNAndValuesBelowTheThreshold) {
    std::string prefix = "stale";
    std::string result;
    // This overload writes to a result string instead of returning one. NaN becomes a dash and
    // clears the prefix.
    FormatSI(0, &prefix, -3, kNaN, true, " ", 1e-15, false, result);
    EXPECT_EQ(result, "-");
    EXPECT_EQ(prefix, "");

    EXPECT_EQ(FormatSI(0, nullptr, -3, 1e-16, true, " ", 1e-15, false), "0 ");
    prefix = "stale";
    // The threshold applies to the magnitude: -1e-16 is below 1e-15 too, and its zero has no minus
    // sign.
    EXPECT_EQ(FormatSI(0, &prefix, -3, -1e-16, true, " ", 1e-15, false), "0");
    EXPECT_EQ(prefix, "");
    // Zero as a number keeps the exponent's own prefix rather than pico.
    EXPECT_EQ(FormatSI(0, nullptr, -3, 1e-16, true, " ", 1e-15, true), "0 ");
    // With the last argument true, zero goes through the number format, so digits 5 still shows
    // its four digits as 0,000.
    EXPECT_EQ(FormatSI(-3, nullptr, 5, 1e-16, true, " ", 1e-15, true), "0,000 м");
}

// ---- FormatAngle / FormatDegreesSI ----

TEST(FormatAngle, Codes) {
    // The letters of the code choose the parts to show. Degrees alone are rounded, but degrees
    // followed by minutes are cut from the rounded seconds: 12.99 is 46764 seconds, or 12°59'24",
    // and reads 12°59'. A capital D adds SI prefixes to the degrees. The sign is dropped when
    // everything shown is zero, as for -0.0001, which is only 0.36 seconds.
    const struct {
        const char* code;
        double angle;
        const char* expected;
    } cases[] = {
        {"dm", 12.51, "12°30'"},
        {"dm", -0.0001, "0°"},
        {"d", 12.5, "12°"},  // halves to even
        {"d", 13.5, "14°"},
        {"d", -12.4, "-12°"},
        {"dm", 5.5, "5°30'"},
        {"dm", 12.4 - 5.5, "6°54'"},
        {"dm", 12.99, "12°59'"},  // minutes are whole minutes of the rounded seconds
        {"dms", 12.5125, "12°30'45\""},
        {"ms", 0.01, "00'36\""},
        {"dm", -5.5, "-5°30'"},
        {"D", 12345, "12,345К°"},
        {"d", 1.0 / 3600, "0°"},  // one second rounds to no whole degree
        {"", 5, ""},
        {"", -5, ""},  // no sign on an empty text
        {"dm", kNaN, "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatAngle(c.code, c.angle), c.expected) << c.code << " " << c.angle;
    }
}

TEST(FormatAngle, SixtyMinutesOrSecondsCarryOver) {
    // 12.9999 degrees are 46799.64 seconds, which round to 46800, exactly 13 degrees. Rounding the
    // total before splitting it is what keeps 60 out of the minutes and seconds.
    EXPECT_EQ(FormatAngle("dm", 12.9999), "13°00'");
    EXPECT_EQ(FormatAngle("dms", 59.99999), "60°00'00\"");
    EXPECT_EQ(FormatAngle("dms", 12.99999), "13°00'00\"");
    EXPECT_EQ(FormatAngle("dms", -12.99999), "-13°00'00\"");
    // Without degrees in the text there is nowhere to carry to: 60 minutes stay.
    EXPECT_EQ(FormatAngle("ms", 0.99999), "60'00\"");
    // 59.6 seconds round up to 60 and carry through both minutes and degrees; 59.4 in the next
    // line round down and carry nothing.
    EXPECT_EQ(FormatAngle("dms", 10.0 + 59.0 / 60 + 59.6 / 3600), "11°00'00\"");
    EXPECT_EQ(FormatAngle("dms", 10.0 + 59.0 / 60 + 59.4 / 3600), "10°59'59\"");
}

TEST(FormatDegreesSI, ScalesIntoPrefixGroups) {
    // Unlike the SI texts above, no separator stands between the number, the prefix and the degree
    // sign.
    EXPECT_EQ(FormatDegreesSI(5), "5°");
    EXPECT_EQ(FormatDegreesSI(12345), "12,345К°");
    EXPECT_EQ(FormatDegreesSI(3600), "3,6К°");
    EXPECT_EQ(FormatDegreesSI(0.05), "50м°");
}

// Zero, and a value that only rounds to zero, is written without a prefix of its own:
// it keeps the group of the value's unit.
TEST(ZeroTexts, TakeNoPrefix) {
    std::string prefix = "stale";
    // The threshold of 0 lets 1e-20 past the early zero check, so it is scaled to 1e-8 pico and
    // becomes zero only by rounding. The prefix must then be emptied, which is checked after the
    // loop.
    const std::string intoPrefix = FormatSI(0, &prefix, -3, 1e-20, true, " ", 0, false);
    // The row with 2e-12 is the counterpart: a pico value that survives rounding keeps its prefix.
    // For the angle code D, whole degrees come before scaling; otherwise 0.2 would read as 200
    // milli.
    const struct {
        const char* what;
        std::string text;
        const char* expected;
    } cases[] = {
        {"degrees 0", FormatDegreesSI(0), "0°"},
        {"degrees -0", FormatDegreesSI(-0.0), "0°"},
        {"degrees rounding to 0 at pico", FormatDegreesSI(1e-20), "0°"},
        {"degrees rounding to 0 below", FormatDegreesSI(-1e-20), "0°"},
        {"angle D of 0.2: no whole degree", FormatAngle("D", 0.2), "0°"},
        {"angle D of 0.6", FormatAngle("D", 0.6), "1°"},
        {"angle Dm of 0.2", FormatAngle("Dm", 0.2), "0°12'"},
        {"SI zero as number", FormatSI(0, nullptr, -3, 0, true, " ", 0, true), "0 "},
        {"SI zero of a kilo unit", FormatSI(3, nullptr, -3, 0, true, " ", 1e-15, true), "0 К"},
        {"SI rounding to 0 at pico", FormatSI(-3, nullptr, -3, 1e-15, true, " ", 1e-15, false),
         "0 м"},
        {"SI fixed format rounding to 0", FormatSI(0, nullptr, 5, -1e-17, true, " ", 0, false),
         "0,000 "},
        {"SI into the prefix out", intoPrefix, "0"},
        {"SI pico that shows", FormatSI(0, nullptr, -3, 2e-12, true, " ", 0, false), "2 п"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
    EXPECT_EQ(prefix, "");
}

// ---- HexToInt / GUIDs ----

TEST(HexToInt, SkipsOtherCharactersAndWraps) {
    // The dash is skipped like any other non-hex character and does not negate: the digits 1, A
    // and 2 simply join up.
    EXPECT_EQ(HexToInt("1A-2"), 0x1A2);
    EXPECT_EQ(HexToInt(" ff "), 255);
    EXPECT_EQ(HexToInt("abc"), 0xABC);
    EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
    // Each digit shifts the earlier ones up by four bits, so the ninth pushes the leading 1 out of
    // the 32-bit result.
    EXPECT_EQ(HexToInt("123456789"), 0x23456789);  // no overflow check
    EXPECT_EQ(HexToInt(""), 0);
    EXPECT_EQ(HexToInt("G!z"), 0);
}

TEST(Guid, GuidToHexUsesMemoryOrder) {
    TGuid g;
    // The three integer fields come out low byte first, so 00112233 reads 33221100, while the
    // bytes of D4 keep their order.
    g.D1 = 0x00112233;
    g.D2 = 0x4455;
    g.D3 = 0x6677;
    g.D4 = {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    EXPECT_EQ(GuidToHex(g), "33221100554477668899AABBCCDDEEFF");
}

TEST(Guid, NewGuidIsRandomVersion4) {
    const TGuid a = NewGuid();
    const TGuid b = NewGuid();
    EXPECT_FALSE(a == b);
    // The top four bits of D3 hold the version, 4, and the top two bits of D4[0] hold the variant,
    // binary 10.
    EXPECT_EQ(a.D3 & 0xF000, 0x4000);
    EXPECT_EQ(a.D4[0] & 0xC0, 0x80);
    const std::string hex = NewGuidHex();
    ASSERT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(hex[14], '4');  // the high nibble of D3, whose high byte comes second
}

// ---- ParseFiringOrder ----

TEST(ParseFiringOrder, ValidTexts) {
    // A valid order of n numbers uses each of 1..n exactly once, joined by single dashes.
    const struct {
        const char* text;
        std::vector<int> expected;
    } cases[] = {
        {"1-3-4-2", {1, 3, 4, 2}},
        {"1-2-", {1, 2}},  // a separator at the very end
        {"1", {1}},
        {" 1- 2", {1, 2}},  // leading blanks
        {"1-12-2-11-3-10-4-9-5-8-6-7", {1, 12, 2, 11, 3, 10, 4, 9, 5, 8, 6, 7}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 12> numbers{};
        int count = -1;
        ASSERT_TRUE(ParseFiringOrder(c.text, &numbers, &count)) << c.text;
        // Must hold before the loop below, which indexes the expected list by count.
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.text;
        for (int i = 0; i < count; ++i) EXPECT_EQ(numbers[i], c.expected[i]) << c.text;
    }
    // Both outputs may be null, which leaves a pure validity check.
    EXPECT_TRUE(ParseFiringOrder("1-3-4-2", nullptr, nullptr));
}

TEST(ParseFiringOrder, InvalidTextsLeaveTheOutputsAlone) {
    // Several rows begin with valid numbers, such as 2-1-x, so results may be stored only once the
    // whole text has passed.
    const char* cases[] = {
        "1-3-3-2",                        // a repeat
        "1-5-3-2",                        // above the count
        "1--2",                           // an empty piece
        "1-2 ",                           // a trailing blank
        "1-2-3-4-5-6-7-8-9-10-11-12-13",  // thirteen numbers
        "",                               // no number
        "-",
        "-1-2",
        "0",
        "1-+2",
        "1-2--",
        "1-99999999999999999999",
        "2-1-x",
    };
    for (const char* text : cases) {
        std::array<std::uint8_t, 12> numbers;
        // 77 cannot be a cylinder number, so any write to the first element shows.
        numbers.fill(77);
        int count = 77;
        EXPECT_FALSE(ParseFiringOrder(text, &numbers, &count)) << text;
        EXPECT_EQ(count, 77) << text;
        EXPECT_EQ(numbers[0], 77) << text;
    }
}

// The car bar's list of cylinders: the firing order's syntax, any cylinders of 1..12 once.
TEST(ParseCylinderList, NamesEachCylinderOnceNotNecessarilyAll) {
    // Numbers are limited by 12 instead of by the count, so 12 alone is accepted here. Repeats,
    // empty pieces and out-of-range numbers are still refused.
    const struct {
        const char* text;
        std::vector<int> expected;  // empty: refused
    } cases[] = {
        {"1-3-4", {1, 3, 4}},  // refused as a firing order: 4 is above the count
        {"1-5-3-2", {1, 5, 3, 2}},
        {"12", {12}},
        {"1-3-4-2", {1, 3, 4, 2}},
        {"2-1-", {2, 1}},
        {"1-3-3", {}},
        {"0-1", {}},
        {"1-13", {}},
        {"1--2", {}},
        {"", {}},
        {"1-2-3-4-5-6-7-8-9-10-11-12-1", {}},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 12> numbers{};
        int count = -1;
        ASSERT_EQ(ParseCylinderList(c.text, &numbers, &count), !c.expected.empty()) << c.text;
        if (c.expected.empty()) {
            // A refused text leaves the count at its starting value.
            EXPECT_EQ(count, -1) << c.text;
            continue;
        }
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.text;
        for (int i = 0; i < count; ++i) EXPECT_EQ(numbers[i], c.expected[i]) << c.text;
    }
    EXPECT_FALSE(ParseFiringOrder("1-3-4", nullptr, nullptr));
}

// ---- Others ----

TEST(NearestIndex, TiesGoUp) {
    // The values are in ascending order. A target halfway between two takes the higher index, and
    // one outside the range takes the nearer end.
    const double v[] = {1, 2, 3};
    EXPECT_EQ(NearestIndex(v, 2.5), 2);
    EXPECT_EQ(NearestIndex(v, 2.4), 1);
    EXPECT_EQ(NearestIndex(v, 1.5), 1);
    EXPECT_EQ(NearestIndex(v, 0), 0);
    EXPECT_EQ(NearestIndex(v, 1), 0);
    EXPECT_EQ(NearestIndex(v, 3), 2);
    EXPECT_EQ(NearestIndex(v, 99), 2);
    const double w[] = {1, 2, 3, 10, 11};
    EXPECT_EQ(NearestIndex(w, 6), 2);
    // 6.5 is midway between 3 and 10, so the tie goes to index 3.
    EXPECT_EQ(NearestIndex(w, 6.5), 3);
    EXPECT_EQ(NearestIndex(w, 10.2), 3);
    EXPECT_EQ(NearestIndex(std::span<const double>{}, 1), -1);
    const double one[] = {5};
    EXPECT_EQ(NearestIndex(one, 99), 0);
    // NaN has no nearest element; the result only has to be a valid index.
    const int nan = NearestIndex(w, kNaN);
    EXPECT_GE(nan, 0);
    EXPECT_LT(nan, 5);
}

TEST(Others, SwapFillAndPaths) {
    std::int32_t a = 1, b = 2;
    SwapInt(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    double x = 1.5, y = -2;
    SwapDouble(x, y);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, 1.5);
    std::int32_t d[5] = {0, 0, 0, 0, 0};
    // Fills the first three elements; d[3] staying 0 shows that it stops there. A negative count,
    // below, writes nothing.
    FillLongs(d, 3, -7);
    EXPECT_EQ(d[2], -7);
    EXPECT_EQ(d[3], 0);
    FillLongs(d, -1, 9);
    EXPECT_EQ(d[0], -7);
    // A path in long form comes back unchanged, non-ASCII letters included.
    EXPECT_EQ(ShortPathToLong("/home/user/Данные/file.vx4"), "/home/user/Данные/file.vx4");
}

}  // namespace
}  // namespace vx
