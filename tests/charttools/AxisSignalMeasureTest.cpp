// The signal box's measurement and the value texts of the parameter boxes, without a chart.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "charts/tools/AxisSignalMeasure.h"

namespace vx::axisbox {
namespace {

constexpr TSignalOptions kAll = kDefaultSignalOptions | kPulseOptions;

std::vector<double> Sine(int periods, int perPeriod, double mid, double amp) {
    std::vector<double> v(static_cast<std::size_t>(periods * perPeriod));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = mid + amp * std::sin(2 * std::numbers::pi * static_cast<double>(i) / perPeriod);
    return v;
}

// Whole periods of `period` points; the first `high` points of each at `top`, the rest at 0.
std::vector<double> Pulses(int periods, int period, int high, double top = 5) {
    std::vector<double> v;
    for (int p = 0; p < periods; ++p)
        for (int i = 0; i < period; ++i) v.push_back(i < high ? top : 0);
    return v;
}

TEST(SignalMeasure, SineAroundTwo) {
    const auto v = Sine(10, 100, 2, 1);
    TPulseStats st;
    const TSignalParams p = MeasureSignal(v, 1e-3, kAll, ilHi, {}, &st);
    EXPECT_NEAR(p.Max, 3, 1e-9);
    EXPECT_NEAR(p.Min, 1, 1e-9);
    EXPECT_NEAR(p.DC, 2, 1e-9);
    EXPECT_NEAR(p.AC, std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(p.Freq, 10, 1e-9);  // 100 points of 1 ms
    EXPECT_NEAR(p.Duty, 50, 1.5);
    // 5 * AC is not below the range: the threshold stays at the mean.
    EXPECT_NEAR(st.Thr, 2, 1e-9);
    EXPECT_NEAR(st.Lo, 2 - 0.2 * std::sqrt(0.5), 1e-6);
    EXPECT_NEAR(st.Hi, 2 + 0.2 * std::sqrt(0.5), 1e-6);
    EXPECT_EQ(p.Computed, kComputedBasic | kComputedAC | kComputedPulse);
}

TEST(SignalMeasure, AcKeepsItsPrecisionFarFromZeroAndGapsKeepThePointOrder) {
    const auto v = Sine(10, 100, 1e6, 1);
    EXPECT_NEAR(MeasureSignal(v, 1, SignalOpt(soAC), ilHi).AC, std::sqrt(0.5), 1e-6);
    // A NaN is taken by the maximum and left at the next point: the scan's own rule.
    const double gap[] = {1, 7, axisbox::NaN, 2, 3, 4, 5, 6, 2, 1};
    const TSignalParams p = MeasureSignal(gap, 1, kDefaultSignalOptions, ilHi);
    EXPECT_EQ(p.Max, 6);
    EXPECT_EQ(p.Min, 1);
    EXPECT_TRUE(std::isnan(p.DC));
}

TEST(SignalMeasure, PulseTrainsByLevel) {
    struct TCase {
        const char* name;
        int high;  // of 100 points a period
        TSignalImpLevel level;
        double dc, ac, thr, duty, timpPoints;
    } cases[] = {
        {"10 % high pulses", 10, ilHi, 0.5, 1.5, 0.5, 10, 10},
        {"10 % as low pulses", 10, ilLo, 0.5, 1.5, 0.5, 90, 90},
        // 5 * AC < range, the mean lies near the minimum: 20 % of the range toward the pulse.
        {"2 % high pulses", 2 * 1, ilHi, 0.1, 0.7, 1.1, 2, 2},
    };
    for (const auto& c : cases) {
        // The 2 % train needs runs longer than 3 points: 200 points a period, 4 high.
        const int period = c.high == 2 ? 200 : 100;
        const int high = c.high == 2 ? 4 : c.high;
        const auto v = Pulses(20, period, high);
        TPulseStats st;
        const TSignalParams p = MeasureSignal(v, 1e-4, kAll, c.level, {}, &st);
        EXPECT_NEAR(p.DC, c.dc, 1e-9) << c.name;
        EXPECT_NEAR(p.AC, c.ac, 1e-9) << c.name;
        EXPECT_NEAR(st.Thr, c.thr, 1e-9) << c.name;
        EXPECT_NEAR(st.Lo, c.thr - 0.2 * c.ac, 1e-9) << c.name;
        EXPECT_NEAR(st.Hi, c.thr + 0.2 * c.ac, 1e-9) << c.name;
        EXPECT_NEAR(p.Duty, c.duty, 1e-9) << c.name;
        EXPECT_NEAR(p.Freq, 1 / (period * 1e-4), 1e-6) << c.name;
        const double pointsOfTimp = c.high == 2 ? (c.level == ilHi ? 4 : 196) : c.timpPoints;
        EXPECT_NEAR(p.Timp, pointsOfTimp * 1e-4, 1e-12) << c.name;
    }
}

TEST(SignalMeasure, NoEdgesLeaveThePulseValuesUnset) {
    struct TCase {
        const char* name;
        std::vector<double> v;
    } cases[] = {
        {"runs of 3 points", Pulses(50, 6, 3)},
        {"a constant", std::vector<double>(500, 1.25)},
        {"one high then one low run: a single edge", Pulses(1, 40, 20)},
    };
    for (const auto& c : cases) {
        const TSignalParams p = MeasureSignal(c.v, 1e-3, kAll, ilHi);
        EXPECT_TRUE(std::isnan(p.Freq)) << c.name;
        EXPECT_TRUE(std::isnan(p.Duty)) << c.name;
        EXPECT_TRUE(std::isnan(p.Timp)) << c.name;
        EXPECT_FALSE(std::isnan(p.DC)) << c.name;
    }
    const TSignalParams flat = MeasureSignal(std::vector<double>(500, 1.25), 1e-3, kAll, ilHi);
    EXPECT_EQ(flat.AC, 0);
    EXPECT_EQ(flat.DC, 1.25);
}

TEST(SignalMeasure, TheFirstEdgeOnlySetsTheReference) {
    // High 10, low 10, high 10: two edges, one pulse... the first edge starts nothing.
    std::vector<double> v;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 10; ++i) v.push_back(r % 2 == 0 ? 5 : 0);
    const TPulseStats s = PulseAnalysis(v, 5, 0, 2.5, 2.5);
    EXPECT_EQ(s.Pulses, 0);
    EXPECT_EQ(s.Pauses, 1);
    EXPECT_EQ(s.PauseSum, 10);
    // One more low run adds the first pulse.
    for (int i = 0; i < 10; ++i) v.push_back(0);
    const TPulseStats s2 = PulseAnalysis(v, 5, 0, 2.5, 2.5);
    EXPECT_EQ(s2.Pauses, 1);
    EXPECT_EQ(s2.Pulses, 1);
    EXPECT_EQ(s2.PulseSum, 10);
}

TEST(SignalMeasure, OptionsDecideWhatIsComputedAndTheHookMayMoveTheThreshold) {
    const auto v = Pulses(10, 100, 10);
    const TSignalParams basic = MeasureSignal(v, 1, SignalOpt(soMaximum), ilHi);
    EXPECT_EQ(basic.Computed, kComputedBasic);
    EXPECT_TRUE(std::isnan(basic.AC));
    const TSignalParams ac = MeasureSignal(v, 1, SignalOpt(soAC), ilHi);
    EXPECT_EQ(ac.Computed, kComputedBasic | kComputedAC);
    EXPECT_TRUE(std::isnan(ac.Freq));
    EXPECT_EQ(NeededComputed(SignalOpt(soDuty)), kComputedBasic | kComputedAC | kComputedPulse);
    EXPECT_EQ(NeededComputed(SignalOpt(soDC)), kComputedBasic);
    // A hook demanding runs longer than 20 points finds no pulse of 10.
    TPulseStats st;
    const TSignalParams hooked = MeasureSignal(
        v, 1, kAll, ilHi, [](double& thr, int& wm) { thr = 4, wm = 20; }, &st);
    EXPECT_EQ(st.Thr, 4);
    EXPECT_TRUE(std::isnan(hooked.Freq));
    // Fewer than two values: nothing.
    const double one[] = {3};
    EXPECT_EQ(MeasureSignal(one, 1, kAll, ilHi).Computed, 0);
}

TEST(BoxValueTexts, SortedColumnsAndSingleText) {
    struct TCase {
        double v;
        const char* sign;
        const char* value;
        const char* unit;
        const char* single;
    } cases[] = {
        {12.5, "", "12,50", "В", "12,50 В"},
        {-0.003, "-", "3,000", "мВ", "-3,000 мВ"},
        {axisbox::NaN, "", "-", "", "-"},
    };
    for (const auto& c : cases) {
        const TSortValue s = SortValueText(c.v, 0, "В", true);
        EXPECT_EQ(s.Sign, c.sign) << c.v;
        EXPECT_EQ(s.Value, c.value) << c.v;
        EXPECT_EQ(s.Unit, c.unit) << c.v;
        EXPECT_EQ(ValueText(c.v, 0, "В", true), c.single) << c.v;
    }
    // Without automatic prefixes the value keeps the unit's exponent.
    EXPECT_EQ(SortValueText(-0.003, 0, "В", false).Unit, "В");
}

}  // namespace
}  // namespace vx::axisbox
