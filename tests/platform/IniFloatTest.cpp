/*
 * Checks the conversion between doubles and their ini text in both directions. Fixed tables pin
 * the exact text written and the exact value, or the refusal, on reading. The last two tests chain
 * the two functions: write a value, read the text, write again. The value may move by a relative
 * 1e-14, because fifteen digits cannot hold every double, but the second text must equal the
 * first.
 */
#include "platform/IniFloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vx {
namespace {

TEST(IniFloat, WritesTheGeneralFormWithDecimalComma) {
    struct Case {
        double v;
        const char* text;
    };
    // Fixed form covers zero and magnitudes from 1e-4 to below 1e15, judged after rounding to 15
    // significant digits. Exponents carry no plus sign and no leading zeros, and negative zero
    // loses its sign.
    const Case cases[] = {
        {0.25, "0,25"},
        {1e-5, "1E-5"},
        {1e-4, "0,0001"},  // the last value in fixed form
        {1.2345e-5, "1,2345E-5"},
        {123456789012345678.0, "1,23456789012346E17"},
        {100, "100"},
        {0, "0"},
        {-0.0, "0"},
        {-1.5, "-1,5"},
        {0.1, "0,1"},
        {0.3, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {999999999999999.9, "1E15"},  // rounding carries into the exponent form
        {0.0000999999999999999999, "0,0001"},
        {123456789012344.5, "123456789012345"},  // an exact half goes away from zero
        {-123456789012344.5, "-123456789012345"},
        {-2.5e-7, "-2,5E-7"},
        {std::numeric_limits<double>::max(), "1,79769313486231E308"},  // cut, not past the range
        {-std::numeric_limits<double>::max(), "-1,79769313486231E308"},
        {std::numeric_limits<double>::denorm_min(), "4,94065645841247E-324"},
        {std::nan(""), "NAN"},
        {HUGE_VAL, "INF"},
        {-HUGE_VAL, "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(IniFloatToStr(c.v), c.text) << c.v;
}

TEST(IniFloat, ReadsCommaOrPoint) {
    struct Case {
        const char* text;
        double v;
    };
    const Case cases[] = {
        {"0,25", 0.25},       {"0.25", 0.25},
        {" 1E-5 ", 1e-5},     {"1,23456789012346E17", 1.23456789012346e17},
        {"-2,5e-7", -2.5e-7}, {"+3", 3},
        {",5", 0.5},          {"5.", 5},
        {"1e+3", 1000},       {"1e-400", 0},  // too small to represent reads as zero
        {"-INF", -HUGE_VAL},
    };
    for (const Case& c : cases) {
        // Starts false so that a reader that forgets to report success fails the case.
        bool ok = false;
        EXPECT_EQ(IniStrToFloat(c.text, ok), c.v) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
    bool ok = false;
    // NaN compares unequal even to itself, so it cannot sit in the table above.
    EXPECT_TRUE(std::isnan(IniStrToFloat("nan", ok)));
    EXPECT_TRUE(ok);
}

TEST(IniFloat, RejectsAnythingElse) {
    // Blanks around a number are accepted, blanks inside are not. Overflow is refused (1e400)
    // although underflow (1e-400) reads as zero.
    for (const char* text : {"", "  ", "abc", "1,2,3", "1.2,3", "1 000", "0x10", "$10", "1e", "1e+",
                             "--1", "+-1", ",", "1,5x", "nana", "1e400", "1e5.5"}) {
        // Starts true, so each refusal has to clear it.
        bool ok = true;
        IniStrToFloat(text, ok);
        EXPECT_FALSE(ok) << '"' << text << '"';
    }
}

// Every finite double reads back from its text, to 15 digits, and its text does not drift.
TEST(IniFloat, ExtremesReadBack) {
    using L = std::numeric_limits<double>;
    // The largest double is about 1.7976931348623157e308. Rounded to 15 digits it would become
    // 1.79769313486232E308, which is past the range and could not be read back, so the writer cuts
    // it to ...231 instead.
    const double cases[] = {
        L::max(),
        -L::max(),
        std::nextafter(L::max(), 0),
        1.797693134862315e308,  // the first that would round up past the largest
        1.7976931348623149e308,
        L::min(),
        -L::min(),
        std::nextafter(L::min(), 0),  // the largest denormal
        L::denorm_min(),
        -L::denorm_min(),
        1e-320,
        1e15,
        std::nextafter(1e15, 0),
        999999999999999.5,
        999999999999999.4,
        1e-4,
        std::nextafter(1e-4, 0),
        std::nextafter(1e-4, 1),
        -9.99999999999999e-5,
    };
    for (const double v : cases) {
        const std::string text = IniFloatToStr(v);
        bool ok = false;
        const double back = IniStrToFloat(text, ok);
        ASSERT_TRUE(ok) << text;
        // For 1e-320 and the smallest denormals the product underflows to zero, so these must come
        // back exactly.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << text;
        EXPECT_EQ(IniFloatToStr(back), text);
    }
}

TEST(IniFloat, RoundTripKeepsFifteenDigits) {
    // The fixed seed makes a failure repeatable with the same library.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mant(-10, 10);
    std::uniform_int_distribution<int> exp(-30, 30);
    for (int i = 0; i < 2000; ++i) {
        // Exponents from -30 to 30 spread the values over both the fixed and the exponent form.
        const double v = mant(rng) * std::pow(10.0, exp(rng));
        bool ok = false;
        const double back = IniStrToFloat(IniFloatToStr(v), ok);
        ASSERT_TRUE(ok) << IniFloatToStr(v);
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << IniFloatToStr(v);
        // Written again, the text does not drift.
        EXPECT_EQ(IniFloatToStr(back), IniFloatToStr(v));
    }
}

}  // namespace
}  // namespace vx
