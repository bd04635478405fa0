/*
 * Fixes the exact text that the number formatter produces and the input that the number parsers
 * accept. Format takes a printf-like pattern and a list of typed arguments, and the type of an
 * argument can matter as much as the conversion letter. Decimals are written with a comma unless
 * another separator is passed. Two rounding rules live side by side: formatted text rounds halves
 * away from zero, while RoundHalfEven and RoundTo send them to the even neighbour. The parsers
 * return the caller's default for text they cannot take as a whole.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace vx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct FloatCase {
    const char* fmt;
    double value;
    const char* expected;
};

// Halves go away from zero on the exact binary value, unlike printf's halves-to-even.
TEST(Format, FixedRoundsHalfAwayOnExactValue) {
    // Whether a value is a tie depends on what the double holds, not on how the literal looks.
    // 0.125 is exact, so two decimals give 0,13, while 2.675 is stored slightly low and gives
    // 2,67. The sign is settled after rounding: -0.5 becomes -1, but -0.001 becomes a plain 0,00.
    const FloatCase cases[] = {
        {"%.1f", 3.25, "3,3"},                             // exact tie: printf gives 3.2
        {"%.1f", -3.25, "-3,3"},                           //
        {"%.2f", 0.125, "0,13"},                           // exact tie
        {"%.0f", 0.5, "1"},                                //
        {"%.0f", 2.5, "3"},                                //
        {"%.0f", -2.5, "-3"},                              //
        {"%.2f", 2.675, "2,67"},                           // stored as 2.67499999...
        {"%.1f", 0.15, "0,1"},                             // stored as 0.1499999...
        {"%.1f", 0.35, "0,3"},                             // stored as 0.34999999...
        {"%.1f", 0.45, "0,5"},                             // stored as 0.45000000000000001...
        {"%.2f", 1.005, "1,00"},                           // stored as 1.00499999...
        {"%.0f", 4503599627370495.5, "4503599627370496"},  // tie with a one-half ulp
        // Ties where one ulp is wider than the rounding step: nudging the value won't do.
        {"%.2f", 908629785296577.375, "908629785296577,38"},
        {"%.1f", 705774955081040.75, "705774955081040,8"},
        {"%.0f", -0.5, "-1"},
        {"%.3f", 12.3456, "12,346"},
        {"%.2f", 1e-20, "0,00"},
        {"%.2f", -0.001, "0,00"},  // no minus sign on a zero result
        {"%.1f", -0.0, "0,0"},
        {"%f", 1.0, "1,00"},  // default two decimals
        {"%.0f", 123456789012.0, "123456789012"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.fmt, {c.value}), c.expected) << c.fmt << " " << c.value;
    }
}

TEST(Format, WidthAndLeftJustification) {
    EXPECT_EQ(Format("%-7.3f|", {1.5}), "1,500  |");
    EXPECT_EQ(Format("%7.3f|", {1.5}), "  1,500|");
    EXPECT_EQ(Format("%-3.0f|", {5.0}), "5  |");
    // The width is a minimum. "123,46" has six characters for a width of four and is written in
    // full, never cut.
    EXPECT_EQ(Format("%-4.2f|", {123.456}), "123,46|");  // wider than the width
    EXPECT_EQ(Format("%5d|%-5d|", {42, 42}), "   42|42   |");
    EXPECT_EQ(Format("%3d° (%d цилиндра)", {90, 8}), " 90° (8 цилиндра)");
}

TEST(Format, IntegerPrecisionIsMinimumDigits) {
    EXPECT_EQ(Format("%0.2d", {5}), "05");
    EXPECT_EQ(Format("%0.2d", {123}), "123");
    // Precision counts digits without the sign, so -5 becomes -005. With a width as well, the
    // zeros are added first and blanks fill the rest, as in "  007" below.
    EXPECT_EQ(Format("%.3d", {-5}), "-005");
    EXPECT_EQ(Format("%5.3d", {7}), "  007");
    // The magnitude of this value does not fit in a signed 64-bit integer, so simply negating it
    // before writing the digits would overflow.
    EXPECT_EQ(Format("%d", {std::numeric_limits<std::int64_t>::min()}), "-9223372036854775808");
    // The argument keeps its own signedness: %d on an unsigned value must not turn it into -1.
    EXPECT_EQ(Format("%d", {std::numeric_limits<std::uint64_t>::max()}), "18446744073709551615");
}

TEST(Format, UnsignedAndHexUseTheArgumentWidth) {
    // A plain int is 32 bits wide, so -2 becomes 2^32 - 2. The same number passed as a 64-bit
    // integer becomes 2^64 - 2, so changing an argument's type at a call changes the text.
    EXPECT_EQ(Format("%u", {-2}), "4294967294");
    EXPECT_EQ(Format("%u", {std::int64_t{-2}}), "18446744073709551614");
    EXPECT_EQ(Format("%x", {255}), "FF");  // upper case either way
    EXPECT_EQ(Format("%X", {255}), "FF");
    EXPECT_EQ(Format("%.2x:%.2x", {10, 0xAB}), "0A:AB");
    EXPECT_EQ(Format("(код ошибки %.8X).", {0x1A}), "(код ошибки 0000001A).");
    EXPECT_EQ(Format("%x", {-1}), "FFFFFFFF");
    EXPECT_EQ(Format("%x", {std::int64_t{-1}}), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(Format("%4x|", {255}), "  FF|");
    EXPECT_EQ(Format("%x", {std::uint8_t{200}}), "C8");
}

TEST(Format, TextsCountCharactersNotBytes) {
    EXPECT_EQ(Format("%s", {"abc"}), "abc");
    EXPECT_EQ(Format("%5s|", {std::string("abc")}), "  abc|");
    // Two letters take four bytes in UTF-8. Counting bytes would add no padding here, and in the
    // next case would cut "абвгд" to a single letter.
    EXPECT_EQ(Format("%-4s|", {"ям"}), "ям  |");
    EXPECT_EQ(Format("%.2s", {"абвгд"}), "аб");
    EXPECT_EQ(Format("%s%s", {'x', std::string_view("yz")}), "xyz");
    EXPECT_EQ(Format("Set %s", {""}), "Set ");
}

TEST(Format, ExponentAndGeneral) {
    // Precision counts all significant digits, not just the decimals: the default of 15 gives one
    // digit before the comma and fourteen after, and %.3e gives 1,23. The exponent has a sign and
    // at least three digits.
    EXPECT_EQ(Format("%e", {1234.5}), "1,23450000000000E+003");
    EXPECT_EQ(Format("%.3e", {-0.00012345}), "-1,23E-004");
    EXPECT_EQ(Format("%.2e", {0.125}), "1,3E-001");  // exact tie goes away
    EXPECT_EQ(Format("%.1e", {9.5}), "1E+001");      // the carry moves the exponent
    EXPECT_EQ(Format("%.2e", {99.5}), "1,0E+002");
    // The value is exactly 577445983.88671875, so the sixteenth digit, a 7, is followed by a lone
    // 5. That is a true tie, and it goes up to 8.
    EXPECT_EQ(Format("%.16e", {577445983.88671875}), "5,774459838867188E+008");
    EXPECT_EQ(Format("%.3e", {0.0}), "0,00E+000");
    EXPECT_EQ(Format("%g", {0.25}), "0,25");
    // Two digits cannot show the three integer digits of 123, so the exponent form is used. Unlike
    // %e, its exponent has no plus sign and no leading zeros.
    EXPECT_EQ(Format("%.2g", {123.456}), "1,2E2");
    EXPECT_EQ(Format("%g", {1e-5}), "1E-5");
    EXPECT_EQ(Format("%.3g", {0.00012345}), "0,000123");
}

TEST(Format, GroupedNumber) {
    EXPECT_EQ(Format("%n", {1234567.891}), "1\u00A0234\u00A0567,89");
    // Rounding has to come before grouping: 999.5 carries to 1000, which then needs a separator
    // that 999 would not. The separator is a no-break space, two bytes in UTF-8.
    EXPECT_EQ(Format("%.0n", {-999.5}), "-1\u00A0000");
    EXPECT_EQ(Format("%.1n", {12.34}), "12,3");
}

TEST(Format, NonFiniteValues) {
    EXPECT_EQ(Format("%.2f", {kNaN}), "NAN");
    EXPECT_EQ(Format("%.2f", {kInf}), "INF");
    EXPECT_EQ(Format("%.2f", {-kInf}), "-INF");
    // Precision means nothing for a non-finite value, but the width still applies.
    EXPECT_EQ(Format("%5.1f|", {kInf}), "  INF|");
    EXPECT_EQ(Format("%e", {kNaN}), "NAN");
    EXPECT_EQ(Format("%g", {-kInf}), "-INF");
}

TEST(Format, SeparatorPercentAndMismatches) {
    EXPECT_EQ(Format("%.1f", {3.25}, '.'), "3.3");
    EXPECT_EQ(Format("Потери: %.0f%%; CC: %.1f:1", {12.5, 9.75}), "Потери: 13%; CC: 9,8:1");
    EXPECT_EQ(Format("%.2f", {5}), "5,00");  // an integer to a float conversion
    EXPECT_EQ(Format("%d", {2.5}), "2,5");   // a float to %d: its natural form
    EXPECT_EQ(Format("%s", {12}), "12");
    EXPECT_EQ(Format("%d and %d", {1}), "1 and ");  // a missing argument writes nothing
    // The unknown conversion uses up no argument, so the 7 goes to the %d after it.
    EXPECT_EQ(Format("%q %d", {7}), "%q 7");        // an unknown type is kept
    EXPECT_EQ(Format("50%", {}), "50%");            // a lone % at the end is kept
    EXPECT_EQ(Format("_v%d.%d.bak", {4, 12}), "_v4.12.bak");
}

TEST(FloatToStr, GeneralFormWithFifteenDigits) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.25, "0,25"},
        {1e-5, "1E-5"},
        {1.5e20, "1,5E20"},
        {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {0.0001, "0,0001"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {-2.5, "-2,5"},
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {1.23456789012345678e-7, "1,23456789012346E-7"},
        {-1e-300, "-1E-300"},
        {5e-324, "4,94065645841247E-324"},
        {kNaN, "NAN"},
        {kInf, "INF"},
        {-kInf, "-INF"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
    EXPECT_EQ(FloatToStr(0.25, '.'), "0.25");
}

TEST(IntText, IntToStrAndIntToHex) {
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The digit count is a minimum: five hex digits are kept though two were asked for. A negative
    // value shows the full width of its type, so an int of -1 gives eight F's.
    EXPECT_EQ(IntToHex(0x12345, 2), "12345");
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(std::int64_t{-1}, 0), "FFFFFFFFFFFFFFFF");
    EXPECT_EQ(IntToHex(std::uint16_t{0xBEEF}, 8), "0000BEEF");
}

TEST(StrToIntDef, AcceptsOnlyWholeIntegers) {
    const struct {
        const char* text;
        std::int32_t expected;
    } cases[] = {
        {"42", 42},
        {"  42", 42},
        {"-7", -7},
        {"+7", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", -99},
        {"12a", -99},
        {"42 ", -99},
        {"", -99},
        {"-", -99},
        {"$", -99},
        {"1.5", -99},
        {"99999999999999999999999", -99},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, -99), c.expected) << c.text;
}

TEST(StrToFloatDef, AcceptsCommaOrPoint) {
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"0,25", 0.25},   {"0.25", 0.25}, {"1E-5", 1e-5},   {"-1,5e3", -1500.0}, {" 2 ", 2.0},
        {"+3", 3.0},      {"5.", 5.0},    {",5", 0.5},      {"1,2,3", -99.0},    {"abc", -99.0},
        {"", -99.0},      {"1e", -99.0},  {"inf", -99.0},   {"nan", -99.0},      {"0x10", -99.0},
        {"1e400", -99.0}, {"-", -99.0},   {"1 000", -99.0},
    };
    for (const auto& c : cases) EXPECT_EQ(StrToFloatDef(c.text, -99.0), c.expected) << c.text;
}

TEST(Rounding, HalfEvenAndRoundTo) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(-2.6), -3);
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these inputs
    // need fixed results: 0 for NaN and the nearest limit for the others.
    EXPECT_EQ(RoundHalfEven(kNaN), 0);
    EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundHalfEven(-1e300), std::numeric_limits<std::int64_t>::min());

    // The second argument is a power of ten: -3 keeps three decimals and 3 rounds to thousands, so
    // 1234567 becomes 1235000.
    EXPECT_DOUBLE_EQ(RoundTo(12.3456, -3), 12.346);
    EXPECT_DOUBLE_EQ(RoundTo(-12.3456, -3), -12.346);
    EXPECT_DOUBLE_EQ(RoundTo(1234567.0, 3), 1235000.0);
    EXPECT_EQ(RoundTo(2.5, 0), 2.0);
    EXPECT_EQ(RoundTo(0.5, -0), 0.0);
    EXPECT_EQ(RoundTo(2500.0, 3), 2000.0);  // halves to even
    // A value this large has no decimals to round and must come back unchanged; passing it through
    // a 64-bit integer would clamp it.
    EXPECT_EQ(RoundTo(1e300, -3), 1e300);
    EXPECT_TRUE(std::isnan(RoundTo(kNaN, -3)));
}

}  // namespace
}  // namespace vx
