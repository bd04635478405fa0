// Texts, grid steps and the zoom list of the scroll bar's view model.
#include <gtest/gtest.h>

#include <cmath>

#include "BarFakeChart.h"
#include "charts/tools/ScrollBarModel.h"

namespace vx {
namespace {

using bartest::TFakeBarChart;

// Stands for a value that is not given: no step, no default length, or a length with no text.
constexpr double kNaN = kBarNaN;

// A live model whose view is [0, len] in the given format (no chart).
void ShowLength(TScrollBarModel& bar, TAxisFormat format, double len) {
    // The limits are derived from the length itself, so no length is cut or stretched. InitViewLen
    // only stores it, and ApplyView has to follow to compute the grid step and the zoom list.
    bar.SetAxisFormat(format);
    bar.SetLiveParams(false, false, 0, 0, 0, len / 1e6, len, kNaN);
    bar.InitViewLen(len);
    bar.ApplyView();
}

TEST(ScrollBarTextsTest, NumberLabelsGetTheDigitsOfFivePixels) {
    TFakeBarChart chart;
    TScrollBarModel bar;
    bar.AttachChart(&chart);
    bar.SetDataRange(false, 0, 1, 1e-6, 1);
    bar.SetView(0, 0.02);
    // The largest value in view is 0.02, or 20 thousandths, so labels count in thousandths: 0.0125
    // is written as 12,5 with a decimal comma.
    ASSERT_EQ(bar.AxisExp, -3);
    EXPECT_EQ(bar.FormatAxisValue(false, false, 0.0125), "12,5");
    bar.SetAxisDimension("с");
    EXPECT_EQ(bar.FormatAxisValue(true, false, 0.0125), "12,5 мс");
    // A finer view over a short axis needs more decimals.
    bar.SetView(0.01, 0.01 + 2e-6);
    chart.length = 1000;
    // The view is now only 2e-6 long, but its values are still about 0.01, so the exponent stays
    // at -3. The exponent follows the size of the values, the number of decimals the length of the
    // view.
    ASSERT_EQ(bar.AxisExp, -3);
    // On 1000 pixels five pixels are 1e-8, which is 0.00001 in thousandths: five decimals, so
    // 10.0012345 becomes 10,00123.
    EXPECT_EQ(bar.FormatAxisValue(false, false, 0.0100012345), "10,00123");
    // Without the automatic format the axis's own picture is used.
    bar.SetAxisNormAutoFormat(false);
    chart.valuesFormat = "0.0";
    // The axis's own picture has one decimal, and the thousandths still apply: 10,0 and not 0,0.
    EXPECT_EQ(bar.FormatAxisValue(false, false, 0.0100012345), "10,0");
}

TEST(ScrollBarTextsTest, TimeLabelsFollowTheView) {
    // Day labels count from 1: the value 0 is 01/00:00, and 90061 s is one day, one hour, one
    // minute and one second, so 02/01:01. In the view of 200 the value 75.5 loses its fraction and
    // is not rounded up.
    struct Case {
        double viewMax, value;
        const char* format;
        const char* label;
    } cases[] = {
        {4, 1, "hh:nn:ss:zzz", "00:00:01:000"},  {100000, 0, "dd/hh:nn", "01/00:00"},
        {100000, 90061, "dd/hh:nn", "02/01:01"}, {200, 75.5, "hh:nn:ss", "00:01:15"},
        {3000, 3660, "hh:nn", "01:01"},
    };
    for (const auto& c : cases) {
        TScrollBarModel bar;
        bar.SetDataRange(false, 0, 1e6, 0.001, 1e6);
        bar.SetAxisFormat(afDateTime);
        bar.SetView(0, c.viewMax);
        EXPECT_EQ(bar.TimeLabelFormat, c.format) << c.viewMax;
        EXPECT_EQ(bar.FormatAxisValue(false, false, c.value), c.label) << c.viewMax;
    }
    TScrollBarModel bar;
    bar.SetAxisFormat(afDateTime);
    // The sign is written once in front, and the digits are those of the magnitude: 61 s is one
    // minute and one second.
    EXPECT_EQ(bar.FormatAxisValue(false, false, -61), "-00:01:01");
    // With the second flag set, the label has minutes, seconds and thousandths, so a quarter of a
    // second stays visible.
    EXPECT_EQ(bar.FormatAxisValue(false, true, 0.25), "00:00:250");
}

TEST(ScrollBarTextsTest, AngleLabelsCountPeriods) {
    TScrollBarModel bar;
    bar.SetDataRange(false, 0, 1440, 0.001, 1440);
    bar.SetAxisFormat(afDegree);
    bar.SetAxisDegreePeriod(720);
    bar.SetView(0, 1440);
    EXPECT_EQ(bar.DegreeLabelFormat, "d");
    // Periods are numbered from 1: 800 is one full period of 720 plus 80, so it is 80 degrees into
    // the second. A negative angle is numbered by its magnitude and keeps its sign on the
    // remainder: -750 gives 2:-30°.
    EXPECT_EQ(bar.FormatAxisValue(false, false, 800), "2:80°");
    EXPECT_EQ(bar.FormatAxisValue(false, false, 30), "1:30°");
    EXPECT_EQ(bar.FormatAxisValue(false, false, -750), "2:-30°");
    bar.SetView(100, 110);
    // In a view only 10 degrees long the labels get minutes. A length such as 730 is still written
    // in whole degrees, as period 2 and 10 degrees.
    EXPECT_EQ(bar.DegreeLabelFormat, "dm");
    EXPECT_EQ(bar.FormatLengthValue(afDegree, 730), "2:10°");
    bar.SetAxisDegreePeriod(0);
    // A period of 0 turns the counting off, and the angle is written in full.
    EXPECT_EQ(bar.FormatAxisValue(false, false, 800), "800°00'");
}

TEST(ScrollBarTextsTest, GridStepsByFormat) {
    struct Case {
        TAxisFormat format;
        // Number steps come from 1, 2.5 and 5 times a power of ten: 600 gives 25. Time steps are
        // clock values such as 180 s or 10800 s, which is three hours, and become decimal only for
        // very short views, as 0.025 for 0.5. Angles use parts of a turn such as 60.
        double span, step;
    } cases[] = {
        {afNorm, 1000, 50},       {afNorm, 600, 25},           {afNorm, 300, 10},
        {afNorm, 0.02, 0.001},    {afDateTime, 3000, 180},     {afDateTime, 2000, 90},
        {afDateTime, 4000, 300},  {afDateTime, 100000, 10800}, {afDateTime, 50, 3},
        {afDateTime, 0.5, 0.025}, {afDegree, 720, 60},         {afDegree, 2, 0.05},
        {afDegree, 4, 0.25},      {afDegree, 7.2e5, 60000},
    };
    for (const auto& c : cases) {
        TScrollBarModel bar;
        ShowLength(bar, c.format, c.span);
        // The tolerance is relative because the steps reach from 0.001 to 60000.
        EXPECT_NEAR(bar.GridStep, c.step, c.step * 1e-12) << c.format << " " << c.span;
    }
}

TEST(ScrollBarTextsTest, GridStepReachesTheAxisUnlessFixed) {
    TFakeBarChart chart;
    TScrollBarModel bar;
    bar.AttachChart(&chart);
    ShowLength(bar, afNorm, 600);
    EXPECT_DOUBLE_EQ(chart.increment, 25);
    bar.SetGridIncAuto(false);
    // With the automatic step off, the axis gets the model's own fixed increment, 100 here.
    EXPECT_DOUBLE_EQ(chart.increment, 100);
    bar.SetView(0, 300);
    // The model goes on computing the step for the new view, but the axis must not receive it.
    EXPECT_DOUBLE_EQ(bar.GridStep, 10);
    EXPECT_DOUBLE_EQ(chart.increment, 100);
    bar.SetAxisDimension("с");
    EXPECT_EQ(bar.GridIncText(25), "25 с");
}

TEST(ScrollBarTextsTest, LengthTexts) {
    struct Case {
        TAxisFormat format;
        // Lengths count whole days from 0, unlike axis labels, where the first day is 01: 90000 s
        // is one day and one hour, so 01/01:00. 3700 s is one hour, one minute and 40 seconds.
        double x;
        const char* text;
    } cases[] = {
        {afNorm, 0.005, "5 мс"},   {afNorm, 1500, "1,5 Кс"},       {afDateTime, 30, "30 с"},
        {afDateTime, 90, "01:30"}, {afDateTime, 3700, "01:01:40"}, {afDateTime, 90000, "01/01:00"},
        {afDegree, 720, "720°"},
    };
    for (const auto& c : cases) {
        TScrollBarModel bar;
        bar.SetAxisDimension("с");
        bar.SetAxisFormat(c.format);
        EXPECT_EQ(bar.FormatLength(false, c.x), c.text) << c.x;
    }
    TScrollBarModel bar;
    EXPECT_EQ(bar.FormatLength(true, kNaN), "-");
    EXPECT_EQ(bar.FormatLength(false, kNaN), "-");
    // Past the jump time a number axis writes lengths as times.
    bar.SetEnableJmpTime(true);
    // 3700 is above the limit of 600 at which the axis itself would switch, so the text is a time
    // although the format is still numbers.
    EXPECT_EQ(bar.FormatLength(false, 3700), "01:01:40");
}

TEST(ScrollBarTextsTest, ZoomListOfNumbers) {
    TScrollBarModel bar;
    // Without a default length the list holds only its regular values, so it can be compared
    // whole.
    bar.SetAxisLenDef(kNaN);
    bar.SetAxisDimension("с");
    bar.SetLiveParams(false, false, 0, 0, 0, 0.001, 10, kNaN);
    bar.SetViewLen(1);
    const TDoubleDynArray want = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                  0.2,   0.5,   1,     2,    5,    10};
    // The lists are compared exactly, so the entries must be the very doubles these literals give,
    // with no error gathered by repeated multiplication.
    EXPECT_EQ(bar.ZoomLens, want);
    EXPECT_EQ(bar.ZoomIndex, 9);
    EXPECT_EQ(bar.ZoomCaption(), "1 с");
    EXPECT_TRUE(bar.EnabledControls.Has(ecZoomButtonIn));
    EXPECT_TRUE(bar.EnabledControls.Has(ecZoomButtonOut));
    // The ends of the list: one button goes off.
    bar.SetViewLen(10);
    EXPECT_EQ(bar.ZoomIndex, 12);
    EXPECT_FALSE(bar.EnabledControls.Has(ecZoomButtonOut));
    // At the last entry ZoomOut reports false and moves nothing, while ZoomIn goes to the
    // neighbour 5.
    EXPECT_FALSE(bar.ZoomOut());
    EXPECT_TRUE(bar.ZoomIn());
    EXPECT_DOUBLE_EQ(bar.ViewLen, 5);
}

TEST(ScrollBarTextsTest, ZoomListEndsAtTheLimits) {
    struct Case {
        double lo, hi, view;
        TDoubleDynArray want;
    } cases[] = {
        // Lo and Hi are added beside values well inside them...
        {0.0105, 9.2, 1, {0.0105, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 9.2}},
        // ...a value just above Lo stands for it, Hi replaces a value just below it...
        {0.0095, 5.1, 1, {0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5.1}},
        // ...and the next table value stands for a Hi just below it.
        {0.5, 9.7, 1, {0.5, 1, 2, 5, 10}},
        {1.5, 30, 10, {1.5, 2, 5, 10, 20, 30}},
        {10, 40, 20, {10, 20, 40}},
    };
    for (const auto& c : cases) {
        // Only the limits and the view differ between cases; the default length is off so that it
        // cannot add an entry of its own.
        TScrollBarModel bar;
        bar.SetAxisLenDef(kNaN);
        bar.SetLiveParams(false, false, 0, 0, 0, c.lo, c.hi, kNaN);
        bar.SetViewLen(c.view);
        EXPECT_EQ(bar.ZoomLens, c.want) << c.lo << ".." << c.hi;
    }
}

TEST(ScrollBarTextsTest, DefaultLengthIsInsertedOnce) {
    TScrollBarModel bar;
    bar.SetLiveParams(false, false, 0, 0, 0, 0.001, 10, kNaN);
    bar.SetAxisLenDef(0.3);
    bar.SetViewLen(1);
    // The index is -1 when there is no default entry, so it is checked before the cast to an
    // unsigned position.
    ASSERT_GE(bar.ZoomDefIndex, 0);
    EXPECT_DOUBLE_EQ(bar.ZoomLens[static_cast<std::size_t>(bar.ZoomDefIndex)], 0.3);
    // The 13 regular values from 0.001 to 10 and the 0.3 between them make 14.
    EXPECT_EQ(bar.ZoomLens.size(), 14u);
    // Within 1 % of an entry: that entry is the default.
    bar.SetAxisLenDef(0.201);
    // The old 0.3 has to go when the default changes: 0.201 is half a percent from 0.2, so that
    // entry serves as the default and 13 remain.
    EXPECT_EQ(bar.ZoomLens.size(), 13u);
    EXPECT_DOUBLE_EQ(bar.ZoomLens[static_cast<std::size_t>(bar.ZoomDefIndex)], 0.2);
    bar.SetAxisLenDef(0.499);
    EXPECT_EQ(bar.ZoomLens.size(), 13u);
    EXPECT_DOUBLE_EQ(bar.ZoomLens[static_cast<std::size_t>(bar.ZoomDefIndex)], 0.5);
    // Outside the limits: no default entry.
    bar.SetAxisLenDef(100);
    // 100 is above the longest length of 10.
    EXPECT_EQ(bar.ZoomDefIndex, -1);
}

TEST(ScrollBarTextsTest, LongZoomListIsThinnedWithGapsThatAreNeverChosen) {
    TScrollBarModel bar;
    bar.SetAxisLenDef(kNaN);
    bar.SetLiveParams(false, false, 0, 0, 0, 1e-9, 1e9, kNaN);
    bar.SetViewLen(1);
    // This is a reference to the model's own list, so it shows the list as rebuilt by later
    // zooming, not as it was here.
    const auto& z = bar.ZoomLens;
    int gaps = 0;
    for (double v : z) gaps += std::isnan(v) ? 1 : 0;
    // Gaps are NaN entries where values were left out. Thinning brings the list down to 22
    // entries, the two gaps included.
    EXPECT_EQ(gaps, 2);
    EXPECT_EQ(z.size(), 22u);
    EXPECT_DOUBLE_EQ(z.front(), 1e-9);
    EXPECT_DOUBLE_EQ(z.back(), 2e8) << "at most 25 values each way, then the next one";
    EXPECT_DOUBLE_EQ(z[static_cast<std::size_t>(bar.ZoomIndex)], 1);
    for (std::size_t i = 1; i < z.size(); ++i) {
        // A comparison with NaN is false, so pairs that touch a gap would fail the check for no
        // reason and are skipped.
        if (std::isnan(z[i]) || std::isnan(z[i - 1])) continue;
        EXPECT_LT(z[i - 1], z[i]) << "ascending at " << i;
    }
    // Stepping over a gap lands on the value behind it.
    for (int i = 0; i < 30 && bar.ZoomOut(); ++i) EXPECT_FALSE(std::isnan(bar.ViewLen));
    // The list first ended at 2e8, so reaching 1e9 shows that it is rebuilt around the new view
    // after zooming. The loop stops when ZoomOut reports false, with 30 steps as a bound.
    EXPECT_DOUBLE_EQ(bar.ViewLen, 1e9) << "the list follows the view up to Hi";
    // Choosing a gap changes nothing.
    const double len = bar.ViewLen;
    for (std::size_t i = 0; i < z.size(); ++i)
        if (std::isnan(z[i])) bar.ChooseZoomEntry(static_cast<int>(i), false);
    EXPECT_DOUBLE_EQ(bar.ViewLen, len);
}

TEST(ScrollBarTextsTest, ZoomListsOfTimesAndAngles) {
    {
        TScrollBarModel bar;
        bar.SetAxisLenDef(kNaN);
        bar.SetAxisDimension("с");
        ShowLength(bar, afDateTime, 60);
        // The limits are narrowed after the format and length are in place; the view of 60 fits
        // them and stays.
        bar.SetLiveParams(false, false, 0, 0, 0, 0.1, 600, kNaN);
        // Up to 10 the entries are mostly decimal, from 15 on they are clock values: 15 and 30
        // seconds, then 1, 2, 3, 5 and 10 minutes.
        const TDoubleDynArray want = {0.1, 0.2, 0.5, 1,   2,   3,   5,  10,
                                      15,  30,  60,  120, 180, 300, 600};
        EXPECT_EQ(bar.ZoomLens, want);
        EXPECT_EQ(bar.FormatLength(true, 120), "02:00");
        EXPECT_EQ(bar.FormatLength(true, 0.05), "50 мс") << "below a minute: an SI text";
    }
    {
        TScrollBarModel bar;
        bar.SetAxisLenDef(kNaN);
        ShowLength(bar, afDegree, 720);
        bar.SetLiveParams(false, false, 0, 0, 0, 30, 720, kNaN);
        // For angles the entries are parts and multiples of a full turn, not 1-2-5 values.
        const TDoubleDynArray want = {30, 60, 120, 180, 360, 720};
        EXPECT_EQ(bar.ZoomLens, want);
    }
}

TEST(ScrollBarTextsTest, ZoomCaptionsTellNeighboursApart) {
    TScrollBarModel bar;
    bar.SetAxisLenDef(kNaN);
    bar.SetAxisDimension("с");
    bar.SetLiveParams(false, false, 0, 0, 0, 1.0005, 10, kNaN);
    bar.SetViewLen(5);
    ASSERT_GE(bar.ZoomLens.size(), 2u);
    // The lower limit 1.0005 is an entry of its own, as the next regular value 2 is far above it.
    EXPECT_DOUBLE_EQ(bar.ZoomLens.front(), 1.0005);
    // One decimal already tells 1.0005 from its neighbour 2.
    EXPECT_EQ(bar.FormatLength(true, bar.ZoomLens.front()), "1 с");
    // The default entry gets the decimals that tell it from the entry before it.
    bar.SetAxisLenDef(2.04);
    // 2.04 is two percent from 2, too far to share its entry, so it follows it in the list. The
    // check for at least 1 makes the index minus one valid.
    ASSERT_GE(bar.ZoomDefIndex, 1);
    EXPECT_DOUBLE_EQ(bar.ZoomLens[static_cast<std::size_t>(bar.ZoomDefIndex) - 1], 2);
    // With one decimal 2.04 would read as 2,0 and look like its neighbour; the second decimal
    // tells them apart. The entries 2 and 5 need no decimals.
    EXPECT_EQ(bar.FormatLength(true, 2.04), "2,04 с");
    EXPECT_EQ(bar.FormatLength(true, 2), "2 с");
    EXPECT_EQ(bar.FormatLength(true, 5), "5 с");
    bar.ZoomFormat = zfNoPrefix;
    // In this format there is neither prefix nor unit, although a dimension is set.
    EXPECT_EQ(bar.FormatLength(true, 0.005), "0,005");
    // The thousands are set apart by a no-break space, written as its two UTF-8 bytes. The literal
    // is split because a hex escape takes in all hex digits that follow, so the 500 would become
    // part of it.
    EXPECT_EQ(bar.FormatLength(true, 1500),
              "1\xC2\xA0"
              "500");
}

}  // namespace
}  // namespace vx
