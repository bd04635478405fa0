/*
 * Checks how a number becomes knob text, either the short label beside a tick or the longer hint
 * sentence. A small builder fills a format from sign, unit rule, unit and hint patterns, and
 * tables of cases run it through FormatValueText, with the flag false for labels and true for
 * hints. The last test reads the ready-made sample-rate series, whose items must already carry
 * such texts.
 */
#include "charts/framework/knob/KnobText.h"

#include <gtest/gtest.h>

#include "charts/framework/knob/KnobPresets.h"

namespace vx {
namespace {

// The defaults suit label cases, which vary only sign, unit rule and unit. An empty hintInvert
// means the hint has no reciprocal part.
TValueTextFormat Fmt(TSeriesSign sign, TLabelDimension labels, const char* dimension,
                     const char* hintMain = "Set %s", const char* hintInvert = "",
                     int baseExp = 0) {
    TValueTextFormat f;
    f.Sign = sign;
    f.LabelsDimension = labels;
    f.Dimension = dimension;
    f.HintMain = hintMain;
    f.HintInvert = hintInvert;
    f.BaseExp = baseExp;
    return f;
}

TEST(KnobText, Labels) {
    using S = TSeriesSign;
    using L = TLabelDimension;
    struct Case {
        TValueTextFormat format;
        double value;
        const char* text;
    };
    // The sign mark comes from the format, not from the value: 0.002 is positive, yet ssNegative
    // turns it into "-2м".
    const Case cases[] = {
        {Fmt(S::ssReal, L::ldNone, "В"), 0.15, "0,15"},
        {Fmt(S::ssReal, L::ldNone, "В"), 1234.5678, "1,235К"},  // thousandths after scaling
        {Fmt(S::ssReal, L::ldNone, "В"), 0, "0"},
        {Fmt(S::ssPositive, L::ldNone, "В"), 5, "+5"},
        {Fmt(S::ssNegative, L::ldNone, "В"), 0.002, "-2м"},
        {Fmt(S::ssNatural, L::ldNone, "В"), 5, "5"},
        {Fmt(S::ssReal, L::ldWithoutPrefix, "В"), 5, "5В"},
        {Fmt(S::ssReal, L::ldWithoutPrefix, "В"), 5000, "5К"},
        {Fmt(S::ssReal, L::ldAlways, "В"), 5000, "5КВ"},
        // Values in millivolts: 1500 mV is 1,5 V.
        {Fmt(S::ssReal, L::ldWithoutPrefix, "В", "Set %s", "", -3), 1500, "1,5В"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatValueText(c.format, false, c.value), c.text) << c.text;
}

TEST(KnobText, Hints) {
    using S = TSeriesSign;
    using L = TLabelDimension;
    const TValueTextFormat frec = FrecKnobTextFormat();
    struct Case {
        TValueTextFormat format;
        double value;
        const char* hint;
    };
    // The period takes the prefix opposite to that of the frequency: 6 МГц gives 1/6 = 0,167 in
    // мкс, not 167 of the next smaller unit.
    const Case cases[] = {
        // The default format: sign mark, number, separator, empty prefix; no unit.
        {Fmt(S::ssReal, L::ldNone, "В"), 1.5, "Set ±1,5 "},
        {Fmt(S::ssPositive, L::ldNone, "В"), 2000, "Set +2 К"},
        // Without a format: number, separator, prefix and the unit.
        {Fmt(S::ssNatural, L::ldNone, "В", ""), 1.5, "1,5 В"},
        {Fmt(S::ssReal, L::ldNone, "В", ""), 0.02, "±20 мВ"},
        {frec, 2000, "Выберете частоту дискретизации Fд = 2 КГц (период Тд = 0,5 мс)"},
        {frec, 6000000, "Выберете частоту дискретизации Fд = 6 МГц (период Тд = 0,167 мкс)"},
        // No reciprocal of zero: that part stays empty.
        {frec, 0, "Выберете частоту дискретизации Fд = 0 Гц "},
        // The reciprocal is scaled with the opposite exponent: 1/(1500 mV) = 0,667 1/V.
        {Fmt(S::ssNatural, L::ldNone, "", "%s | %s", "1/%s", -3), 1500, "1,5  | 1/0,667 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatValueText(c.format, true, c.value), c.hint) << c.hint;
}

TEST(KnobText, FrecSeriesCarriesItsHints) {
    const TSeriesValues series = FrecKnobSeries();
    // An assertion that stops the test, because the lines below index up to item 12.
    ASSERT_EQ(series.size(), 13u);
    EXPECT_EQ(series[1].Value, 2000);
    EXPECT_EQ(series[1].Text, "2К");
    EXPECT_EQ(series[1].Hint, "Выберете частоту дискретизации Fд = 2 КГц (период Тд = 0,5 мс)");
    EXPECT_EQ(series[12].Text, "6М");
    EXPECT_TRUE(series[12].Major);
    EXPECT_EQ(series[12].OffsetX, 1);
    EXPECT_EQ(series[12].OffsetY, -1);
}

}  // namespace
}  // namespace vx
