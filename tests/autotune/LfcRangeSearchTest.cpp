#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/samples/Clbr.h"
#include "oscilloscope/autotune/LfcRangeSearch.h"

namespace vx {
namespace {

std::array<double, kLfcRanges> Factors() {
    std::array<double, kLfcRanges> f{};
    std::copy(kRangeFactor.begin(), kRangeFactor.end(), f.begin());
    return f;
}

// A unit whose pulses swing `low` and `high` codes about 128 at range 5; other ranges
// scale by their sensitivity, clipped to the converter's 0..255. Scripted readings
// replace that where given.
struct FakeUnit {
    double Low = -8;
    double High = 7;
    std::vector<std::pair<int, TLfcReading>> Script;
    std::vector<int> Asked;

    TLfcReading operator()(int i) {
        Asked.push_back(i);
        for (const auto& [range, reading] : Script)
            if (range == i) return reading;
        const double k = kRangeFactor[static_cast<std::size_t>(i)] / kRangeFactor[5];
        const auto code = [&](double d) {
            return static_cast<std::uint8_t>(std::clamp(std::round(128 + d * k), 0.0, 255.0));
        };
        return {TLfcResult::Ok, code(Low), code(High)};
    }
};

TLfcSearch Search(FakeUnit& unit, int cancelAfter = -1) {
    int n = 0;
    return SearchLfcRange([&](int i) { return unit(i); }, [&] { return ++n == cancelAfter; },
                          Factors());
}

TEST(LfcRangeSearchTest, SmallPulsesJumpAheadWhilePredictionsFit) {
    FakeUnit unit;  // 120/135 at range 5
    const TLfcSearch s = Search(unit);
    EXPECT_EQ(s.Result, TLfcResult::Ok);
    // 6 is predicted to fit, 7 passes six times the sensitivity: 7 is measured next.
    ASSERT_GE(unit.Asked.size(), 2u);
    EXPECT_EQ(unit.Asked[0], 5);
    EXPECT_EQ(unit.Asked[1], 7);
    EXPECT_EQ(s.Index, unit.Asked.back());
    EXPECT_EQ(s.Measurements, static_cast<int>(unit.Asked.size()));
}

TEST(LfcRangeSearchTest, OverloadStepsBackAndPredictsTheNextRange) {
    struct Case {
        const char* Name;
        TLfcReading At4;
        int Index;
    };
    // 60/196 at 4 predicts -8/264 at 5: within the 64-code allowance, so 5 is taken;
    // 20/240 at 4 predicts 352 at 5: 4 stays. Range 5 is not measured again either way.
    const Case cases[] = {{"5 by prediction", {TLfcResult::Ok, 60, 196}, 5},
                          {"4 kept", {TLfcResult::Ok, 20, 240}, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FakeUnit unit;
        unit.Script = {{5, {TLfcResult::Ok, 0, 255}}, {4, c.At4}};
        const TLfcSearch s = Search(unit);
        EXPECT_EQ(s.Result, TLfcResult::Ok);
        EXPECT_EQ(unit.Asked, (std::vector<int>{5, 4}));
        EXPECT_EQ(s.Index, c.Index);
    }
}

TEST(LfcRangeSearchTest, EndsAndErrors) {
    FakeUnit overload;
    overload.Low = -10000;
    overload.High = 10000;
    const TLfcSearch o = Search(overload);
    EXPECT_EQ(o.Result, TLfcResult::Overload);
    EXPECT_EQ(overload.Asked, (std::vector<int>{5, 4, 3, 2, 1, 0}));

    FakeUnit flat;
    flat.Low = 0;
    flat.High = 0;
    EXPECT_EQ(Search(flat).Result, TLfcResult::TooSmall);
    EXPECT_EQ(flat.Asked.back(), 11);

    FakeUnit cancelled;
    const TLfcSearch c = Search(cancelled, 1);
    EXPECT_EQ(c.Result, TLfcResult::Cancelled);
    EXPECT_EQ(cancelled.Asked.size(), 1u);

    for (TLfcResult failure : {TLfcResult::SendFailed, TLfcResult::NoReply}) {
        FakeUnit broken;
        broken.Script = {{5, {failure, 0, 0}}};
        EXPECT_EQ(Search(broken).Result, failure);
    }
}

TEST(LfcRangeSearchTest, PolarityFollowsTheLargerExcursion) {
    struct Case {
        std::uint8_t Min, Max;
        bool Positive;
    };
    // Neither too small nor overloaded at range 5: it is kept and its reading decides.
    for (const Case c : {Case{100, 240, true}, Case{20, 150, false}}) {
        FakeUnit unit;
        unit.Script = {{5, {TLfcResult::Ok, c.Min, c.Max}}};
        const TLfcSearch s = Search(unit);
        EXPECT_EQ(s.Result, TLfcResult::Ok);
        EXPECT_EQ(s.Positive, c.Positive);
    }
}

}  // namespace
}  // namespace vx
