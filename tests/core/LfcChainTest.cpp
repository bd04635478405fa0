// Lookups of the first-cylinder seeking in the tooth list of the crank-sensor seeking, and
// the idle speed from its first marks.

#include "core/crank/LfcChain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/crank/SeekLfc.h"

namespace vx {
namespace {

struct Teeth {
    std::vector<std::int32_t> Pos;
    std::int32_t Count = 0;
    std::int32_t PerCycle = 0;
    TSeekLfcPrm P;

    Teeth(std::vector<std::int32_t> pos, std::int32_t perCycle, std::int32_t count = -1)
        : Pos(std::move(pos)),
          Count(count < 0 ? static_cast<std::int32_t>(Pos.size()) : count),
          PerCycle(perCycle) {
        P.CpsTeeth = &Pos;
        P.CpsCount = &Count;
        P.CpsCycleTeeth = &PerCycle;
    }
};

struct LocateCase {
    std::int64_t A;
    std::int32_t Hint;
    bool Found;
    std::int32_t Index;
    double Fraction;
};

class LocateToothTable : public testing::TestWithParam<LocateCase> {};

TEST_P(LocateToothTable, GivesToothAndFraction) {
    const LocateCase& k = GetParam();
    Teeth t({100, 200, 300, 500}, 2);
    TToothAt at;
    ASSERT_EQ(LocateTooth(t.P, k.A, k.Hint, at), k.Found);
    if (!k.Found) return;
    EXPECT_EQ(at.Index, k.Index);
    EXPECT_DOUBLE_EQ(at.Fraction, k.Fraction);
}

INSTANTIATE_TEST_SUITE_P(Table, LocateToothTable,
                         testing::Values(LocateCase{150, 0, true, 0, 0.5},
                                         LocateCase{400, 0, true, 2, 0.5},
                                         LocateCase{400, 3, true, 2, 0.5},   // hint moved back
                                         LocateCase{200, 3, true, 1, 0.0},   // on a tooth
                                         LocateCase{50, 2, true, 0, 0.0},    // before the first
                                         LocateCase{500, 0, true, 3, 0.0},   // on the last
                                         LocateCase{501, 0, false, 0, 0.0},  // after the last
                                         LocateCase{150, -7, true, 0, 0.5},  // hints held to
                                         LocateCase{150, 99, true, 0, 0.5}   // the list
                                         ));

TEST(LfcTeeth, OneCycleLaterNeedsTheToothAfterTheCycle) {
    // Four teeth a cycle, 100 samples a tooth, the fifth interval longer.
    Teeth t({0, 100, 200, 300, 400, 600, 700, 800}, 4);
    std::int64_t pos = 0, cycle = 0;
    ASSERT_TRUE(OneCycleLater(t.P, 50, pos, cycle));
    EXPECT_EQ(pos, 500);  // half way from 400 to 600
    EXPECT_EQ(cycle, 450);
    ASSERT_TRUE(OneCycleLater(t.P, 250, pos, cycle));
    EXPECT_EQ(pos, 750);
    EXPECT_EQ(t.P.CpsIdx, 2);
    ASSERT_TRUE(OneCycleLater(t.P, 150, pos, cycle));  // back from the cached tooth
    EXPECT_EQ(pos, 650);
    EXPECT_EQ(cycle, 500);
    // Tooth 3 + 4 is the last: its interval is not there yet.
    EXPECT_FALSE(OneCycleLater(t.P, 350, pos, cycle));
    EXPECT_FALSE(OneCycleLater(t.P, 900, pos, cycle));

    // The count is held to the list; no teeth or no period: no lookup.
    Teeth longer({0, 100, 200, 300, 400, 600}, 4, 1000);
    EXPECT_TRUE(OneCycleLater(longer.P, 50, pos, cycle));
    EXPECT_FALSE(OneCycleLater(longer.P, 150, pos, cycle));
    Teeth empty({}, 4);
    EXPECT_FALSE(OneCycleLater(empty.P, 0, pos, cycle));
    TSeekLfcPrm none;
    EXPECT_FALSE(OneCycleLater(none, 0, pos, cycle));
}

// ---- The idle speed from the first marks ----

TEST(LfcMarks, TheIdleSpeedIs120OverTheMeanSpanOfTheFirstFourMarks) {
    // Sync bytes at rest with a 2 ms pulse every `Span` samples at 100 kHz, no teeth: the
    // chain locks on the pulses, and from its first four marks the speed is
    // round(120 x 100000 / Span). It differs from the given idle speed when outside 0.8 ..
    // 1.2 of it: 800 is within 0.8 x 1000, 799 is not; 1200 is within 1.2 x 1000, 1201 is not.
    const struct {
        std::int32_t Span, Given, Rpm;
        bool Mismatch;
    } cases[] = {
        {15000, 800, 800, false},   {15000, 1000, 800, false}, {15019, 1000, 799, true},
        {10000, 1000, 1200, false}, {9992, 1000, 1201, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.Span << " samples, " << k.Given << " rpm given");
        constexpr std::int32_t kLength = 600000;
        TSeekLfcPrm P;
        SeekLfcInit(P, 1 << 20);
        ASSERT_FALSE(P.AllocFailed);
        P.Rate = 100000;
        P.SamplePeriod = 1e-5;
        P.Rpm = k.Given;
        for (std::int32_t i = 0; i < kLength; ++i) {
            const std::int32_t at = i - 20000;
            P.Buffer[i] = at >= 0 && at % k.Span < 200 ? 250 : 128;
        }
        P.EndPos = kLength;
        SeekLfc(P);
        ASSERT_TRUE(P.Locked);
        ASSERT_GE(P.MarkCount - P.MarkBase, 4);
        ASSERT_TRUE(P.RpmDone);
        EXPECT_EQ(P.LfcRpm, k.Rpm);
        EXPECT_EQ(P.LfcRpmMismatch, k.Mismatch);
        SeekLfcFree(P);
    }
}

}  // namespace
}  // namespace vx
