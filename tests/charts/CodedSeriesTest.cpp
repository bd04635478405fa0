// Series kept as the unit's codes and their channel's line: read back, summarised and drawn
// exactly as the same series given as values, on rising and falling signals, inverted
// channels and sensor lines of either sign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/PixelColumns.h"
#include "tests/charts/ChartTestUtil.h"

namespace vx {
namespace {

// The lines a channel reads its codes through: volts of the unit's 12-bit range, the same
// inverted (the unpacking negates gain and offset), and sensor lines of either sign whose
// coefficients are not exact binary fractions, so any other order of rounding would show.
struct TLineCase {
    const char* name;
    TValueLine line;
};
const TLineCase kLines[] = {
    {"volts", {10.0 / 4096, -5.0}},
    {"inverted", {-10.0 / 4096, 5.0}},
    {"sensor", {10.0 / 4096 * 37.3, -0.1 * 37.3 + 1.7}},
    {"negative sensor", {10.0 / 4096 * -0.731, 5.0 * 0.731 - 0.29}},
};

// The 12-bit codes an ADC gives for a signal of several periods with noise, rising along
// the record or falling, the noise a few codes wide.
enum class TTrend { Rising, Falling };
std::vector<std::uint16_t> AdcCodes(int n, TTrend trend, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 3);
    std::vector<std::uint16_t> codes(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double along = static_cast<double>(i) / n;
        const double trendPart = (trend == TTrend::Rising ? along : 1 - along) * 1500;
        const double v =
            1200 + trendPart + 900 * std::sin(along * 6.283185307179586 * 7) + noise(rng);
        codes[static_cast<std::size_t>(i)] =
            static_cast<std::uint16_t>(std::clamp(std::lround(v), 0L, 4095L));
    }
    return codes;
}

std::vector<double> ValuesOf(const std::vector<std::uint16_t>& codes, TValueLine line) {
    std::vector<double> ys(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i)
        ys[i] = static_cast<double>(codes[i]) * line.Gain + line.Offset;
    return ys;
}

// Read back: every value to the bit, the extremes the automatic axes take, and a copy of
// the codes neither made nor kept beside them.
TEST(CodedSeries, ReadsBackTheValuesOfItsCodes) {
    for (const TLineCase& lc : kLines) {
        for (const int n : {1, 1000, 70000}) {
            std::vector<std::uint16_t> codes = AdcCodes(n, TTrend::Falling, 5);
            const std::vector<double> ys = ValuesOf(codes, lc.line);
            const std::uint16_t* memory = codes.data();
            TFastLineSeries coded, listed;
            coded.SetCodes(0.25, 1e-5, std::move(codes), lc.line);
            listed.SetValues(0.25, 1e-5, ys);
            SCOPED_TRACE(std::string(lc.name) + " n " + std::to_string(n));
            ASSERT_TRUE(coded.YValues.Coded());
            EXPECT_EQ(coded.YValues.Codes().data(), memory);
            EXPECT_EQ(coded.YValues.Data(), nullptr);
            ASSERT_EQ(coded.Count(), n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(coded.YValues[i], ys[static_cast<std::size_t>(i)]) << i;
                ASSERT_EQ(coded.XValues[i], listed.XValues[i]) << i;
            }
            EXPECT_EQ(coded.MinYValue(), listed.MinYValue());
            EXPECT_EQ(coded.MaxYValue(), listed.MaxYValue());
        }
    }
}

// An edit writes the codes out as values: the series then holds what the listed one holds.
TEST(CodedSeries, EditsGoOnFromTheValues) {
    const TValueLine line = kLines[2].line;
    const std::vector<std::uint16_t> codes = AdcCodes(5000, TTrend::Rising, 6);
    TFastLineSeries coded, listed;
    coded.SetCodes(0, 0.5, codes, line);
    listed.SetValues(0, 0.5, ValuesOf(codes, line));
    const auto same = [&](const char* what) {
        ASSERT_EQ(coded.Count(), listed.Count()) << what;
        for (int i = 0; i < coded.Count(); ++i) {
            ASSERT_EQ(coded.XValues[i], listed.XValues[i]) << what << " " << i;
            ASSERT_EQ(coded.YValues[i], listed.YValues[i]) << what << " " << i;
        }
        EXPECT_EQ(coded.MinYValue(), listed.MinYValue()) << what;
        EXPECT_EQ(coded.MaxYValue(), listed.MaxYValue()) << what;
    };
    for (TFastLineSeries* s : {&coded, &listed}) s->SetYValue(17, -1e3);
    EXPECT_FALSE(coded.YValues.Coded());
    same("set");
    for (TFastLineSeries* s : {&coded, &listed}) s->AddXY(2500, 7);
    same("append");
    for (TFastLineSeries* s : {&coded, &listed}) s->Delete(3);
    same("delete");
    // A line that is not finite is not kept: its values are.
    coded.SetCodes(0, 1, {1, 2, 3}, {INFINITY, 0});
    EXPECT_FALSE(coded.YValues.Coded());
    EXPECT_TRUE(std::isinf(coded.YValues[1]));
}

// The statistics and columns of codes are those of their values listed and summarised, to
// the bit, with and without the column means (insignificance), over ranges that start and
// end anywhere in the summary's blocks.
TEST(CodedSeries, ColumnsMatchTheValues) {
    const int n = 300000;
    const TUniformX rule{0, 1};
    std::mt19937 rng(11);
    for (const TLineCase& lc : kLines) {
        const std::vector<std::uint16_t> codes = AdcCodes(n, TTrend::Rising, 7);
        TFastLineSeries listed, coded;
        listed.SetValues(rule.First, rule.Step, ValuesOf(codes, lc.line));
        coded.SetCodes(rule.First, rule.Step, codes, lc.line);
        for (const double insignificant : {0.0, 0.02, 1.0}) {
            const bool withSums = insignificant > 0;
            const TMinMaxSummary* vs = listed.YValues.Summary(withSums);
            const TCodeSummary* cs = coded.YValues.CodeSummary(withSums);
            ASSERT_NE(vs, nullptr);
            ASSERT_NE(cs, nullptr);
            for (int k = 0; k < 40; ++k) {
                const int first = std::uniform_int_distribution<int>(0, n - 2)(rng);
                const int last = std::uniform_int_distribution<int>(first + 1, n - 1)(rng);
                const int width = std::uniform_int_distribution<int>(50, 2000)(rng);
                const TAxisMap xmap{static_cast<double>(first),
                                    width / static_cast<double>(last - first), 0, false};
                const double lo = listed.YValues.MinValue(), hi = listed.YValues.MaxValue();
                const TAxisMap ymap{hi, -400 / (hi - lo), 0, false};
                std::vector<TPixelColumn> a, b, c;
                BuildPixelColumns(rule, listed.YValues.Span(), first, last, xmap, ymap,
                                  insignificant, a, vs, true);
                BuildPixelColumns(rule, codes, lc.line, first, last, xmap, ymap, insignificant, b,
                                  cs, true);
                BuildPixelColumns(rule, codes, lc.line, first, last, xmap, ymap, insignificant, c,
                                  nullptr, true);
                // The statistics themselves, sums to the bit.
                const TMinMaxSummary::TStats v =
                    vs->Query(listed.YValues.Span(), first, last, withSums);
                for (const TMinMaxSummary::TStats& st :
                     {cs->Query(codes, lc.line, first, last, withSums),
                      TCodeSummary::QueryPoints(codes, lc.line, first, last, withSums)}) {
                    ASSERT_EQ(st.Min, v.Min) << lc.name << " " << first << ".." << last;
                    ASSERT_EQ(st.Max, v.Max) << lc.name << " " << first << ".." << last;
                    ASSERT_EQ(st.Sum, v.Sum) << lc.name << " " << first << ".." << last;
                    ASSERT_EQ(st.Count, v.Count) << lc.name << " " << first << ".." << last;
                }
                ASSERT_EQ(a, b) << lc.name << " " << insignificant << " " << first << ".." << last;
                ASSERT_EQ(a, c) << lc.name << " " << insignificant << " " << first << ".." << last;
            }
        }
    }
}

// The summary's extremes over the whole 16-bit range of codes (both sides of 0x8000, the
// ends 0 and 0xFFFF), a list that grows and changes in its middle, against a plain search.
TEST(CodedSeries, ExtremesOfAnyCodesMatchASearch) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> code(0, 0xFFFF), narrow(0x7FF0, 0x8010);
    std::vector<std::uint16_t> codes(700000);
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = static_cast<std::uint16_t>(i % 3 == 0 ? narrow(rng) : code(rng) / 2 + 0x4000);
    codes[123457] = 0;
    codes[654321] = 0xFFFF;
    TCodeSummary summary;
    const auto check = [&](const char* stage, int n) {
        const std::span<const std::uint16_t> list(codes.data(), static_cast<std::size_t>(n));
        for (int k = 0; k < 600; ++k) {
            // Short ranges of every length up to a few vectors, then long ones.
            const int i = std::uniform_int_distribution<int>(0, n - 50)(rng);
            const int j = k < 10    ? n - 1
                          : k < 300 ? i + k % 45
                                    : std::uniform_int_distribution<int>(i, n - 1)(rng);
            int mn = 0, mx = 0;
            summary.Extremes(list, i, j, mn, mx);
            const auto [lo, hi] = std::minmax_element(codes.begin() + i, codes.begin() + j + 1);
            ASSERT_EQ(mn, *lo) << stage << " " << i << ".." << j;
            ASSERT_EQ(mx, *hi) << stage << " " << i << ".." << j;
        }
    };
    summary.Update(std::span<const std::uint16_t>(codes.data(), 400000), {}, 0, false);
    check("first part", 400000);
    summary.Update(codes, {}, 400000, false);
    check("grown", 700000);
    for (int i = 200000; i < 260000; ++i) codes[static_cast<std::size_t>(i)] ^= 0x8000;
    summary.Update(codes, {}, 200000, false);
    check("changed", 700000);
}

// A chart of coded series looks, pixel for pixel, like the chart of their values: long ones
// drawn by columns from the summary, shorter ones by columns from the points and by points,
// automatic and fixed vertical axes, whole and zoomed views.
TEST(CodedSeries, DrawsTheSamePixelsAsTheValues) {
    struct TView {
        double lo, hi;
    };
    for (const int n : {150, 3000, 400000}) {
        const auto make = [&](TChart& chart, bool coded) {
            int k = 0;
            for (const TLineCase& lc : kLines) {
                TChartAxis* axis = chart.AddCustomAxis();
                axis->SetStartPosition(25.0 * k);
                axis->SetEndPosition(25.0 * (k + 1));
                if (k % 2 == 1) axis->SetMinMax(lc.line(1000) - 1, lc.line(3000) + 1);
                for (const TTrend trend : {TTrend::Rising, TTrend::Falling}) {
                    const std::vector<std::uint16_t> codes = AdcCodes(
                        n, trend, static_cast<unsigned>(k * 2 + (trend == TTrend::Rising)));
                    auto* s = chart.AddSeries<TFastLineSeries>();
                    s->SetVertAxis(axis);
                    s->Insignificant =
                        trend == TTrend::Rising ? 0.05 * std::fabs(lc.line.Gain) * 400 : 0;
                    if (coded)
                        s->SetCodes(-0.1, 1e-6, codes, lc.line);
                    else
                        s->SetValues(-0.1, 1e-6, ValuesOf(codes, lc.line));
                }
                ++k;
            }
        };
        TChart a, b;
        make(a, true);
        make(b, false);
        const double end = -0.1 + (n - 1) * 1e-6;
        const double span = end + 0.1;
        for (const TView v : {TView{-0.1, end}, TView{-0.1 + span * 0.3131, -0.1 + span * 0.3517},
                              TView{-0.1 + span * 0.5, -0.1 + span * 0.5 + 40e-6}}) {
            for (TChart* c : {&a, &b}) c->BottomAxis()->SetMinMax(v.lo, v.hi);
            const TBitmap ia = charttest::Render(a, 800, 600);
            const TBitmap ib = charttest::Render(b, 800, 600);
            EXPECT_TRUE(ia.SameImage(ib)) << n << " points, view " << v.lo << ".." << v.hi;
            if (n == 400000 && v.lo == -0.1) charttest::SaveOutput(ia, "coded_series.png");
        }
    }
}

}  // namespace
}  // namespace vx
