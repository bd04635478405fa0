// The secondary window's statistics side without a screen: the range rule of its charts,
// the bar colours and texts, the unevenness pie of a frame, the page's bands and the frame
// under a double click.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analyses/secondary/SecStatModel.h"
#include "toolkit/GuiHelpers.h"

namespace vx {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectRange(const TStatRange& r, double lo, double hi) {
    EXPECT_NEAR(r.Min, lo, 1e-9);
    EXPECT_NEAR(r.Max, hi, 1e-9);
}

TEST(SecStatModel, RangeRule) {
    const struct {
        const char* Name;
        bool Has;
        double Lo, Hi;
        bool Clamp, UseLo;
        TStatRange Want;
    } cases[] = {
        {"no result, may go negative", false, 0, 0, false, true, {-1, 1}},
        {"no result, clamped", false, 0, 0, true, true, {0, 1}},
        {"NaN end counts as no value", true, kNaN, 5, true, true, {0, 1}},
        // 5..5 -> 4..6 -> 5 % of 2 each way.
        {"equal ends widened first", true, 5, 5, true, true, {3.9, 6.1}},
        {"5 % margins", true, 10, 20, false, true, {9.5, 20.5}},
        {"clamp at zero", true, -2, 8, true, true, {0, 8.5}},
        {"negative kept without clamp", true, -2, 8, false, true, {-2.5, 8.5}},
        {"lower end 0 unless used", true, 10, 20, false, false, {0, 20.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectRange(StatRange(c.Has, c.Lo, c.Hi, c.Clamp, c.UseLo), c.Want.Min, c.Want.Max);
    }
    // Bars count only with a total above 0.
    const std::vector<TStatBarValue> bars = {{0, 0}, {4, 10}, {6, 8}};
    ExpectRange(BarRange(bars, true, true), 3.7, 10.3);
    const std::vector<TStatBarValue> none = {{0, 0}, {-1, -1}};
    ExpectRange(BarRange(none, true, true), 0, 1);
    // The rpm axes.
    ExpectRange(RpmRange({}), 500, 6000);
    ExpectRange(RpmRange({{1, 800}, {2, 1000}}), 790, 1010);
    ExpectRange(RpmRange({{1, 10}, {2, 210}}), 0, 220);
}

TEST(SecStatModel, BarColoursAndTexts) {
    const struct {
        double V;
        bool Misfire;
        const char* Want;
    } texts[] = {{12.4, false, "12"}, {3.25, false, "3.3"},  {0.5, false, "0.50"},
                 {0, false, "0"},     {-12.5, false, "-13"}, {2.5, true, "3"},
                 {0, true, "0"},      {0.004, false, "0.00"}};
    for (const auto& t : texts) {
        SCOPED_TRACE(t.V);
        EXPECT_EQ(BarValueText(t.V, t.Misfire), t.Want);
    }
    // Uniform colours by kind; shades of a dark and a light cylinder colour.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(BarColor(k, 0x0000FF, true), kUniformBarColours[k]);
    const TColor red = 0x0000FF;  // its largest channel 255: min darkened by 64
    EXPECT_EQ(BarColor(bkMin, red, false), ShiftColor(red, -64));
    EXPECT_EQ(BarColor(bkAvr, red, false), red);
    EXPECT_EQ(BarColor(bkMax, red, false), ShiftColor(red, 96));  // brightness 85
    const TColor navy = 0x800000;  // largest channel 128: darkened by 32
    EXPECT_EQ(BarColor(bkMin, navy, false), ShiftColor(navy, -32));
    const TColor light = 0xC0C0C0;
    EXPECT_EQ(BarColor(bkMax, light, false), ShiftColor(light, 64));
    // The font of the value text: half the bar's width, at most 24 pixels.
    EXPECT_EQ(BarFontHeight(10, 30), -10);
    EXPECT_EQ(BarFontHeight(10, 100), -24);
    // Text colour: above the bar's top on a light chart; uniform: against the average bar.
    const struct {
        bool Uniform;
        int TextTop, BarTop, AvrTop, Font;
        TColor Chart;
        bool Black;
    } colours[] = {
        {false, 50, 60, 70, 12, clWhite, true},   // sticks out above the bar
        {false, 70, 60, 70, 12, clWhite, false},  // inside the bar
        {false, 50, 60, 70, 12, clBlack, false},  // above, but on a dark chart
        {true, 73, 60, 70, 12, clWhite, true},    // above the average top + 4
        {true, 74, 60, 70, 12, clWhite, false},
    };
    for (const auto& c : colours)
        EXPECT_EQ(BarTextBlack(c.Uniform, c.TextTop, c.BarTop, c.AvrTop, c.Font, c.Chart), c.Black);
}

// Cycles every 1000 samples, the interval after cycle `late` longer by `stretch`.
std::vector<TSparkCycle> Cycles(int count, int late = -1, std::int64_t stretch = 0) {
    std::vector<TSparkCycle> c(static_cast<std::size_t>(count));
    std::int64_t at = 0;
    for (int i = 0; i < count; ++i) {
        c[static_cast<std::size_t>(i)].Position = at;
        at += 1000 + (i == late ? stretch : 0);
    }
    return c;
}

TSecFrame Frame(int first, int n) {
    TSecFrame f;
    for (int i = 0; i < n; ++i) f.CycleIndex[static_cast<std::size_t>(i)] = first + i;
    return f;
}

TEST(SecStatModel, FramePie) {
    // Even intervals: 25 % each.
    std::array<double, kSecSlots> even = ComputeFramePie(Frame(4, 4), Cycles(12), 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(even[static_cast<std::size_t>(i)], 25, 1e-12);
    // The interval after slot 1's cycle longer by 10 %: its share grows, the sum stays 100.
    std::array<double, kSecSlots> late = ComputeFramePie(Frame(4, 4), Cycles(12, 5, 100), 4);
    double sum = 0;
    for (int i = 0; i < 4; ++i) sum += late[static_cast<std::size_t>(i)];
    EXPECT_NEAR(sum, 100, 1e-9);
    EXPECT_GT(late[1], 25);

    const struct {
        const char* Name;
        TSecFrame F;
        std::vector<TSparkCycle> C;
    } zero[] = {
        {"a slot too early", Frame(1, 4), Cycles(12)},
        {"no interval after the last", Frame(8, 4), Cycles(12)},
        {"a missing cycle before", Frame(4, 4),
         [] {
             auto c = Cycles(12);
             c[3].Kind = skMissing;
             return c;
         }()},
        {"an interval of no length", Frame(4, 4),
         [] {
             auto c = Cycles(12);
             c[3].Position = c[2].Position;
             return c;
         }()},
    };
    for (const auto& z : zero) {
        SCOPED_TRACE(z.Name);
        const std::array<double, kSecSlots> s = ComputeFramePie(z.F, z.C, 4);
        for (double v : s) EXPECT_EQ(v, 0);
        // Any zero share: equal slices.
        EXPECT_EQ(PieValues(s, 4), std::vector<double>(4, kPieEmptySlice));
    }
    const std::vector<double> some = {10, 20, 0, 40};
    EXPECT_EQ(PieValues(some, 2), (std::vector<double>{10, 20}));
    EXPECT_EQ(PieValues(some, 4), std::vector<double>(4, kPieEmptySlice));

    EXPECT_EQ(PieLabel("3", false, 25, 100), "3\n25.0%");
    EXPECT_EQ(PieLabel("3", true, 1, 3), "3'\n33.3%");
    EXPECT_EQ(PieLabel("12", false, kPieEmptySlice, 4 * kPieEmptySlice), "12\n- %");
    const struct {
        int Width, Slices, Want;
    } fonts[] = {{200, 4, -40}, {200, 5, -29},  {200, 6, -25}, {200, 7, -25},
                 {200, 8, -20}, {200, 12, -20}, {1000, 2, -48}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.Slices);
        EXPECT_EQ(PieFontHeight(f.Width, f.Slices), f.Want);
    }
}

TEST(SecStatModel, BandsFramesAndMarkerTexts) {
    const std::array<TStatBand, 3> all = StatAxisBands({true, true, true});
    EXPECT_NEAR(all[1].Start, 100.0 / 3, 1e-12);
    EXPECT_NEAR(all[2].End, 100, 1e-12);
    EXPECT_EQ(StatAxisBands({true, false, true}),
              (std::array<TStatBand, 3>{TStatBand{0, 50}, TStatBand{0, 0}, TStatBand{50, 100}}));
    EXPECT_EQ(StatAxisBands({false, true, false})[1], (TStatBand{0, 100}));

    const struct {
        double X;
        std::int64_t Want;
    } frames[] = {{0.4, 0},  {0.6, 1}, {1.5, 2},  {10.4, 10},
                  {10.6, 0}, {-3, 0},  {kNaN, 0}, {1e300, 0}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.X);
        EXPECT_EQ(FrameAt(f.X, 10), f.Want);
    }
    EXPECT_EQ(FrameSlotAt(3.5, 4), (TFrameSlot{3, 2}));
    EXPECT_EQ(FrameSlotAt(3.0, 4), (TFrameSlot{3, 0}));
    EXPECT_EQ(MarkerRpmText(kNaN), "-");
    EXPECT_EQ(MarkerRpmText(1234.5), "1235");
    EXPECT_EQ(MarkerRpmText(800.4), "800");
}

// The voltage panels name the unit of the probe's sensor once a result stands: kilovolts
// for a sensor in kV, volts for one in volts or none; the time and misfire panels, and
// every panel without a result, keep their captions.
TEST(SecStatModel, VoltagePanelCaptionsNameTheProbesUnit) {
    const struct {
        int Panel;
        bool Result;
        int Exponent;
        std::string Want;
    } cases[] = {
        {0, true, 3, "Напряжение пробоя, КВ"},  {1, true, 3, "Напряжение горения, КВ"},
        {0, true, 0, "Напряжение пробоя, В"},   {1, true, 0, "Напряжение горения, В"},
        {0, true, -3, "Напряжение пробоя, мВ"}, {2, true, 3, "Время горения"},
        {4, true, 3, "Пропуски воспламенения"}, {0, false, 3, "Напряжение пробоя"},
        {1, false, 0, "Напряжение горения"},
    };
    const char* designed[] = {"Напряжение пробоя", "Напряжение горения", "Время горения",
                              "Время накопления", "Пропуски воспламенения"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Want);
        EXPECT_EQ(StatPanelCaption(designed[c.Panel], c.Panel, c.Result, c.Exponent), c.Want);
    }
}

}  // namespace
}  // namespace vx
