#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/link/DevCmd.h"
#include "sim/EngineSource.h"
#include "sim/UnitSim.h"
#include "sim/UnitSimOptions.h"

namespace vx {
namespace {

TEST(EngineSourceTest, CommandLineChoosesSignalsPerChannel) {
    UnitSimArgs a;
    std::string error;
    const std::vector<std::string_view> args{"--signal", "0=pressure", "--signal",
                                             "2=crank",  "--rpm",      "1500"};
    ASSERT_TRUE(ParseUnitSimArgs(args, a, error)) << error;
    const SimUnitConfig& u = a.Config.Units.at(0);
    EXPECT_EQ(u.Engine.Channels[0], "pressure");
    EXPECT_EQ(u.Engine.Channels[1], "");
    EXPECT_EQ(u.Engine.Channels[2], "crank");
    EXPECT_EQ(u.Engine.Rpm, 1500);
    EXPECT_EQ(u.Engine.Profile, EngineProfile::Constant);
    EXPECT_TRUE(u.Stream.SourceForRate);

    ASSERT_TRUE(ParseUnitSimArgs({}, a, error));
    EXPECT_FALSE(a.Config.Units.at(0).Stream.SourceForRate);  // the default sines
}

TEST(EngineSourceTest, PressurePeaksAtTdcAndTheMarkComesTheAdvanceBefore) {
    EngineSource engine;
    engine.Rpm = 1500;  // a cycle of 80 ms
    engine.Channels[3] = "pressure";
    const double rate = 100000;
    const double syncRate = 50000;
    const TPackSource s = MakeEngineSource(engine, rate, syncRate);
    const std::int64_t cycle = 8000;
    std::int64_t peak = 0;
    for (std::int64_t k = 0; k < cycle; ++k)
        if (s.Code(3, 0, k) > s.Code(3, 0, peak)) peak = k;
    EXPECT_NEAR(static_cast<double>(peak), cycle / 4.0, 10);  // TDC a quarter in
    for (std::int64_t k : {0L, 1234L, 7999L}) EXPECT_EQ(s.Code(3, 0, k), s.Code(3, 0, k + cycle));
    // Other channels keep the default sines.
    EXPECT_EQ(s.Code(1, 0, 77), DefaultStreamCode(1, 77));
    // The mark: 10 deg (1.11 ms at 9000 deg/s) before TDC, 2 ms long, every cycle.
    std::vector<std::int64_t> starts;
    for (std::int64_t j = 1; j < 3 * cycle / 2; ++j)
        if (s.Sync(j) < 116 && s.Sync(j - 1) >= 116) starts.push_back(j);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(static_cast<double>(starts[0]), (0.02 - 10.0 / 9000) * syncRate, 1);
    EXPECT_EQ(starts[1] - starts[0], cycle / 2);
}

TEST(EngineSourceTest, TheStartersMarksFollowItsOwnCrank) {
    // The starter turns the crank at about 320 rpm, whatever the stream's speed (800 rpm, a
    // mark every 0.15 s): a mark every 0.3 to 0.45 s while it cranks (2 to 6 s into each
    // repeat), none while the engine stands.
    EngineSource engine;
    engine.Channels[0] = "starter";
    const double rate = 10000, syncRate = 10000;
    const TPackSource s = MakeEngineSource(engine, rate, syncRate);
    std::vector<double> starts;
    for (std::int64_t j = 1; j < static_cast<std::int64_t>(kStarterRepeat * syncRate); ++j)
        if (s.Sync(j) < 116 && s.Sync(j - 1) >= 116) starts.push_back(j / syncRate);
    ASSERT_GE(starts.size(), 9u);
    EXPECT_GT(starts.front(), 2);
    EXPECT_LT(starts.back(), 6);
    for (std::size_t k = 1; k < starts.size(); ++k) {
        EXPECT_GT(starts[k] - starts[k - 1], 0.3) << k;
        EXPECT_LT(starts[k] - starts[k - 1], 0.45) << k;
    }
}

TEST(MeasureSyncTest, AnswerFollowsTheRangeAskedFor) {
    SimUnitConfig unit;
    unit.SyncMin = 120;
    unit.SyncMax = 135;
    const auto ask = [](int rangeIndex) {
        TAdcPrm h;
        h.SetRangeCode(kSyncChannel, kRangeTable[static_cast<std::size_t>(rangeIndex)].Code);
        const auto bytes = EncodeMeasureSync(h);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // Fixed answers unless asked to follow the range.
    EXPECT_EQ(MeasureSyncAnswer(unit, ask(7)), (std::array<std::uint8_t, 2>{120, 135}));
    unit.SyncByRange = true;
    struct Case {
        int Range;
        std::uint8_t Min, Max;
    };
    // Range 7 is 6.17 times as sensitive as range 5; range 11 clips; range 0 shrinks.
    for (const Case c :
         {Case{5, 120, 135}, Case{7, 79, 171}, Case{11, 0, 255}, Case{0, 128, 128}}) {
        SCOPED_TRACE(c.Range);
        EXPECT_EQ(MeasureSyncAnswer(unit, ask(c.Range)),
                  (std::array<std::uint8_t, 2>{c.Min, c.Max}));
    }
}

}  // namespace
}  // namespace vx
