// The analogue edge detector and the digital tooth checks on hand-made states.

#include "core/crank/CpsEdge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/crank/CpsDigital.h"
#include "core/crank/CpsPeriod.h"

namespace vx {
namespace {

constexpr int kE = 1000;  // expected samples to the next tooth

// A record tracking a 60-2 wheel (gap after tooth 57 of each turn) whose last tooth has
// index `last` (so its place in the turn is last mod 58) and lies at absolute `lastPos`.
void Tracking(TSeekCpsPrm& P, int last, int lastPos) {
    SeekCpsInit(P, 1 << 16);
    std::fill(P.Buffer, P.Buffer + (1 << 16), 0.0);
    P.EndPos = 1 << 16;
    P.Rate = 100000;
    P.SamplePeriod = 1e-5;
    P.FullScale = 10;
    P.ClipLevel = 9;
    P.StepThr = 1;
    P.EdgeThr = 1;
    P.RiseMin = 0.1;
    P.SumLen = 100;
    P.Hold = 9;
    P.Polarity = 1;
    P.Mode = 1;
    P.AmpSum = 2;
    P.AmpCount = 1;
    P.TeethPerRev = 58;
    P.TeethPerCycle = 116;
    P.Pitch.assign(58, 1.0);
    P.HoldRatio.assign(58, 0.4);
    P.NextRatio.assign(58, 1.0);
    P.Pitch[57] = 3;
    P.HoldRatio[57] = 0.4 / 3;
    P.NextRatio[57] = 3;
    P.NextRatio[0] = 1.0 / 3;
    P.MinInterval = 1 << 30;
    P.MinIntervalLimit = 20;
    P.ToothPos.assign(last + 1, 0);
    for (int i = 0; i <= last; ++i) P.ToothPos[i] = lastPos - (last - i) * kE;
    P.ToothCount = last + 1;
    P.Expected = kE;
}

// A falling swing from +1 at `at` to -1 twenty samples later; the edge lies at its middle.
void Swing(TSeekCpsPrm& P, int at) {
    for (int k = 0; k <= 20; ++k) P.Buffer[at + k] = 1 - k / 10.0;
    P.HighConf = 1;
    P.LowConf = -1;
    P.HighConfPos = at;
    P.LowConfPos = at + 20;
}

struct EdgeCase {
    const char* Name;
    int Last;      // index of the last tooth
    int Carry;     // GapCarry left by the previous edge
    double Ratio;  // distance of the new edge from the last tooth, in expected intervals
    bool Appended;
    bool Lost;
};

class ProcessEdgePrediction : public testing::TestWithParam<EdgeCase> {};

TEST_P(ProcessEdgePrediction, KeepsSkipsOrLoses) {
    const EdgeCase& c = GetParam();
    TSeekCpsPrm P;
    const int edge = 30000;  // the swing's middle
    Tracking(P, c.Last, edge - static_cast<int>(c.Ratio * kE));
    P.GapCarry = c.Carry;
    Swing(P, edge - 10);
    ProcessEdge(P, TEdgeKind::Falling);

    EXPECT_EQ(P.Lost, c.Lost);
    EXPECT_EQ(P.ToothCount, c.Last + 1 + (c.Appended ? 1 : 0));
    if (c.Appended) {
        const int d = P.ToothPos[c.Last + 1] - P.ToothPos[c.Last];
        EXPECT_NEAR(P.ToothPos[c.Last + 1], edge, 1);
        EXPECT_EQ(P.Expected, RoundI(d * P.NextRatio[(c.Last + 1) % 58]));
        EXPECT_EQ(P.Hold, RoundI(d * P.HoldRatio[c.Last % 58]));
        EXPECT_EQ(P.MinInterval, d);
    }
    const bool nearGap = c.Last % 58 == 57;
    if (!c.Lost && !c.Appended) {
        // A half tooth at the gap leaves its excess over the prediction.
        EXPECT_NEAR(P.GapCarry, c.Ratio * kE - kE, 1);
    } else if (!nearGap) {
        EXPECT_EQ(P.GapCarry, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessEdgePrediction,
    testing::Values(EdgeCase{"Regular", 70, 0, 1.0, true, false},
                    EdgeCase{"RegularEarly", 70, 0, 0.5, false, true},
                    EdgeCase{"RegularLate", 70, 0, 1.5, false, true},
                    // The prediction's band is 0.7 .. 1.4 of the expected interval.
                    EdgeCase{"RegularJustEarlyEnough", 70, 0, 0.71, true, false},
                    EdgeCase{"RegularJustTooEarly", 70, 0, 0.69, false, true},
                    EdgeCase{"RegularJustLateEnough", 70, 0, 1.39, true, false},
                    EdgeCase{"RegularJustTooLate", 70, 0, 1.41, false, true},
                    EdgeCase{"HalfToothAtGap", 57, 0, 0.5, false, false},
                    EdgeCase{"HalfToothAtGapLowEnd", 57, 0, 0.31, false, false},
                    EdgeCase{"TooEarlyAtGap", 57, 0, 0.2, false, true},
                    EdgeCase{"LateAtGap", 57, 0, 1.6, false, true},
                    EdgeCase{"OnTimeAtGap", 57 + 58, 0, 1.0, true, false},
                    // The excess carried from the edge before makes up for this one.
                    EdgeCase{"CarryMakesItFit", 70, -400, 1.6, true, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ProcessEdge, OppositeKindIsIgnoredOnceThePolarityIsKnown) {
    TSeekCpsPrm P;
    Tracking(P, 70, 29000);
    Swing(P, 29990);
    ProcessEdge(P, TEdgeKind::Rising);  // Polarity 1: falling edges mark the teeth
    EXPECT_EQ(P.ToothCount, 71);
    EXPECT_FALSE(P.Lost);
    // The amplitude still tracks.
    EXPECT_DOUBLE_EQ(P.AmpMax, 2);
    EXPECT_DOUBLE_EQ(P.StepThr, 0.2);
}

TEST(ProcessEdge, ClippedExtremesStandForTheMiddleOfTheirRun) {
    TSeekCpsPrm P;
    Tracking(P, 0, 10000);
    P.TeethPerRev = 0;  // learning: no prediction yet
    P.Expected = 0;
    const int h = 20000;
    // +9.5 for twenty samples, a ramp down to -9.5 over forty, -9.5 for twenty.
    for (int k = 0; k < 20; ++k) P.Buffer[h + k] = 9.5;
    for (int k = 0; k <= 40; ++k) P.Buffer[h + 20 + k] = 9.5 - 19.0 * k / 40;
    for (int k = 1; k < 20; ++k) P.Buffer[h + 60 + k] = -9.5;
    P.HighConf = 9.5;
    P.LowConf = -9.5;
    P.HighConfPos = h;
    P.LowConfPos = h + 60;
    ProcessEdge(P, TEdgeKind::Falling);
    ASSERT_EQ(P.ToothCount, 2);
    // Over h..h+60 the level would be 3.1 and the edge at h+34; over the middles of the
    // clipped runs (h+10..h+69) the level is 0.16 and the edge near the ramp's middle.
    EXPECT_NEAR(P.ToothPos[1], h + 40, 1);
    EXPECT_FALSE(P.RangeTooSmall);  // 19 is not above 1.9 x 10
}

// The edge of a falling span is its first crossing below the span's mean that stays below
// for Hold / 3 samples past it (Hold 9: five in all) or to the span's end; a shorter dip
// is no edge, nor is the low run the span starts in. Spans of +1 ('+') and -1 ('-').
TEST(ProcessEdge, TheEdgeIsTheFirstCrossingThatHolds) {
    struct Case {
        const char* Name;
        const char* Span;
        int Edge;  // its sample in the span, -1: none
    };
    const Case cases[] = {
        {"the first crossing holds", "++++++++++----------++", 10},
        {"a dip of four is skipped", "++++++++++----++++++++--------", 22},
        {"a dip of five holds", "++++++++++-----+++++++--------", 10},
        {"the low run it starts in is none", "---+++++++--------", 10},
        {"a crossing at the end counts", "++++++++++++--", 12},
        {"no crossing", "------++++++++", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSeekCpsPrm P;
        Tracking(P, 0, 10000);
        P.TeethPerRev = 0;  // learning: no prediction yet
        P.Expected = 0;
        const int h = 20000;
        const int len = static_cast<int>(std::string_view(c.Span).size());
        for (int k = 0; k < len; ++k) P.Buffer[h + k] = c.Span[k] == '+' ? 1 : -1;
        P.HighConf = 1;
        P.LowConf = -1;
        P.HighConfPos = h;
        P.LowConfPos = h + len - 1;
        ProcessEdge(P, TEdgeKind::Falling);
        if (c.Edge < 0) {
            EXPECT_EQ(P.ToothCount, 1);
        } else {
            ASSERT_EQ(P.ToothCount, 2);
            EXPECT_EQ(P.ToothPos[1], h + c.Edge);
        }
    }
}

TEST(ProcessEdge, UndecidedPolarityCollectsBothKindsAndDecides) {
    TSeekCpsPrm P;
    SeekCpsInit(P, 1 << 16);
    std::fill(P.Buffer, P.Buffer + (1 << 16), 0.0);
    P.EndPos = 1 << 16;
    P.Rate = 100000;
    P.Rpm = 6000;  // one cycle: 2,000 samples
    P.FullScale = 10;
    P.ClipLevel = 9;
    P.SumLen = 100;
    P.Hold = 500;
    P.EdgeThr = 1;
    // Sharp falls and lazy rises: the falling edges are the teeth.
    for (int t = 0; t < 12; ++t) {
        const int at = 1000 + 500 * t;
        for (int k = 0; k <= 10; ++k) P.Buffer[at + k] = 1 - k / 5.0;           // fall
        for (int k = 0; k <= 200; ++k) P.Buffer[at + 10 + k] = -1 + k / 100.0;  // rise
        P.HighConf = 1;
        P.LowConf = -1;
        P.HighConfPos = at;
        P.LowConfPos = at + 10;
        ProcessEdge(P, TEdgeKind::Falling);
        P.LowConfPos = at + 10;
        P.HighConfPos = at + 210;
        ProcessEdge(P, TEdgeKind::Rising);
        if (P.Polarity != 0) break;
    }
    EXPECT_EQ(P.Polarity, 1);
    EXPECT_GT(P.ToothCount, 4);
    EXPECT_GT(P.ToothPos[P.ToothCount - 1] - P.ToothPos[0], 2 * 2000);
    EXPECT_EQ(P.ToothCount, 10);  // the falling list became the tooth list
    EXPECT_NEAR(P.ToothPos[0], 1005, 1);
    EXPECT_TRUE(P.RisePos.empty());
    EXPECT_TRUE(P.FallPos.empty());
    // The distance from a falling edge to the next rising one shortened the hold.
    EXPECT_LE(P.Hold, 110);
}

// ---- Trackers, run through the scan ----

class Trackers : public testing::Test {
protected:
    // An analogue record past its start and classification at 200 kHz; 2,000 rpm keeps
    // the low-speed refinements out of the way.
    void SetUp() override {
        SeekCpsInit(P, 1 << 16);
        P.Rate = 200000;
        P.SamplePeriod = 5e-6;
        P.FullScale = 10;
        P.Rpm = 2000;
        P.Started = true;
        P.Mode = 1;
        P.Hold = 20;
        P.MinInterval = 1 << 30;
        P.MinIntervalLimit = 20;
    }
    void Run(const std::vector<double>& x) {
        std::copy(x.begin(), x.end(), P.Buffer);
        P.EndPos = static_cast<std::int32_t>(x.size());
        SeekCps(P);
    }
    TSeekCpsPrm P;
};

TEST_F(Trackers, MinimumWithoutARiseIsHeldAgainNotConfirmed) {
    std::vector<double> x(6000, 0.0);
    for (int k = 0; k <= 20; ++k) x[1000 + k] = -5.0 * k / 20;
    std::fill(x.begin() + 1020, x.begin() + 3000, -5.0);
    for (int k = 0; k <= 20; ++k) x[3000 + k] = -5 + 5.0 * k / 20;
    std::vector<double> part(x.begin(), x.begin() + 2800);
    Run(part);
    EXPECT_TRUE(std::isnan(P.LowConf));
    EXPECT_GT(P.LowCount, 0);
    EXPECT_EQ(P.LowPos, 1020);
    EXPECT_EQ(P.LowClip, 0);  // -5 is not beyond the clip level

    std::copy(x.begin() + 2800, x.end(), P.Buffer + 2800);
    P.EndPos = 6000;
    SeekCps(P);
    EXPECT_DOUBLE_EQ(P.LowConf, -5);
    EXPECT_EQ(P.LowConfPos, 1020);
}

TEST_F(Trackers, HeldClippedMinimaAreCounted) {
    std::vector<double> x(6000, 0.0);
    for (int k = 0; k <= 20; ++k) x[1000 + k] = -9.5 * k / 20;
    std::fill(x.begin() + 1020, x.begin() + 3020, -9.5);
    Run(x);
    // One count per hold of 20 samples over the 2,000 clipped samples.
    EXPECT_GE(P.LowClip, 95);
    EXPECT_LE(P.LowClip, 100);
    EXPECT_EQ(P.HighClip, 0);
}

TEST_F(Trackers, MinimumDuringBlankingAfterASteepFallIsNotTaken) {
    std::vector<double> x(6000, 0.0);
    x[1000] = -3;  // a step of 3 V: blanking for BlankStep (5) samples
    x[1001] = -3.5;
    for (int k = 0; k <= 100; ++k) x[1002 + k] = -3.5 + 3.5 * k / 100;
    Run(x);
    EXPECT_EQ(P.BlankStep, 5);
    EXPECT_FALSE(std::isnan(P.LowConf));
    EXPECT_EQ(P.LowConfPos, 1005);  // the first sample after the blanking
}

// ---- Digital teeth against their prediction ----

struct DigitalCase {
    const char* Name;
    bool Option;
    int Last;      // index of the last tooth (57 mod 58: the next interval is the gap)
    double Ratio;  // interval in expected intervals
    bool Lost;
    bool Irregular;
};

class AddToothPrediction : public testing::TestWithParam<DigitalCase> {};

TEST_P(AddToothPrediction, FollowsTheDigitalPeriodOption) {
    const DigitalCase& c = GetParam();
    TSeekCpsPrm P;
    Tracking(P, c.Last, 50000);
    P.Mode = 2;
    P.Polarity = 2;
    P.MinIntervalLimit = 10;
    P.CpsDigitalPeriod = c.Option;
    P.DebounceMax = 5;
    P.Debounce = 5;
    // The interval after tooth 57 of a turn is predicted as the gap.
    AddTooth(P, 50000 + static_cast<int>(c.Ratio * kE));
    EXPECT_EQ(P.Lost, c.Lost);
    EXPECT_EQ(P.GapIrregular, c.Irregular);
    EXPECT_EQ(P.ToothCount, c.Last + 1 + (c.Lost ? 0 : 1));
    if (!c.Lost) {
        EXPECT_EQ(P.Debounce, std::min(std::max(2, P.Expected / 4), 5));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddToothPrediction,
    testing::Values(DigitalCase{"OnTime", true, 70, 1.0, false, false},
                    DigitalCase{"LateRegular", true, 70, 1.5, true, false},
                    DigitalCase{"LateRegularOptionOff", false, 70, 1.5, false, true},
                    // The prediction's band is 0.7 .. 1.4 of the expected interval.
                    DigitalCase{"JustLateEnough", true, 70, 1.39, false, false},
                    DigitalCase{"JustTooLate", true, 70, 1.41, true, false},
                    DigitalCase{"JustTooLateOptionOff", false, 70, 1.41, false, true},
                    DigitalCase{"JustEarlyEnough", true, 70, 0.71, false, false},
                    DigitalCase{"JustTooEarly", true, 70, 0.69, true, false},
                    DigitalCase{"EarlyRegularOptionOff", false, 70, 0.5, false, true},
                    // The interval was predicted as the gap: kept within 0.5..3.
                    DigitalCase{"GapShort", true, 57, 2.0, false, true},
                    DigitalCase{"GapFarTooLong", true, 57, 3.5, true, false},
                    DigitalCase{"GapFarTooLongOptionOff", false, 57, 3.5, false, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(AddTooth, KeepsTheListIncreasing) {
    TSeekCpsPrm P;
    Tracking(P, 70, 50000);
    P.Expected = 0;
    AddTooth(P, 50000);
    AddTooth(P, 49000);
    EXPECT_EQ(P.ToothCount, 71);
}

// ---- Speed from the cycle markers ----

TEST(SeekCpsMarkers, TheSpeedIs120OverTheMarkersSpanFrom100To9000Rpm) {
    // 120 / |A - B| rounded: a cycle of 0.15 s is 800 rpm; 1.2 s is 100 rpm and 1.205 s
    // (99.59) rounds to it, 1.2121 s (99.0) is too slow; 120 / 9000 s is 9000 rpm,
    // 0.0133 s (9022.6) too fast. A speed outside the band leaves the given one.
    const struct {
        double A, B;
        std::int32_t MarkRpm, Rpm;
    } cases[] = {
        {1.0, 1.15, 800, 800},  {2.15, 2.0, 800, 800},  {0.5, 1.7, 100, 100},
        {0.5, 1.705, 100, 100}, {0.5, 1.7121, -1, 750}, {0.1, 0.1 + 120.0 / 9000, 9000, 9000},
        {0.1, 0.1133, -1, 750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.A << " .. " << c.B);
        TSeekCpsPrm P;
        SeekCpsInit(P, 1 << 12);
        P.Rate = 100000;
        P.SamplePeriod = 1e-5;
        P.Rpm = 750;
        P.MarkA = c.A;
        P.MarkB = c.B;
        P.EndPos = 0;  // no samples yet: only the markers are read
        SeekCps(P);
        EXPECT_EQ(P.MarkRpm, c.MarkRpm);
        EXPECT_EQ(P.Rpm, c.Rpm);
        EXPECT_FALSE(P.Started);
        SeekCpsFree(P);
    }
}

}  // namespace
}  // namespace vx
