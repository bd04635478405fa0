// The binding of the first-cylinder pulses to the spark chain on hand-written pulse lists:
// how a pulse is weighed by the pulses an engine cycle before and after it and by its rank.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analyses/secondary/engine/SecEngine.h"

namespace vx {
namespace {

struct TPulse {
    std::int64_t Start;
    double Area;
};

std::vector<TSyncBytePulse> PulsesOf(const std::vector<TPulse>& list) {
    std::vector<TSyncBytePulse> out;
    for (const TPulse& p : list) out.push_back({p.Start, p.Area, 10, 20});
    return out;
}

// Four cylinders, an engine cycle of 400 samples on each side: a neighbour d from where
// the cycle puts it supports by area x (1 - 0.8 d / 100), a walk ending at a pulse more
// than 100 beyond that place. The pulse weighed is the third of five (rank weight
// 1 - 0.2 x 2 / 5 = 0.92) at 1000 with an area of 10; its neighbours' places are 600 and
// 1400.
TEST(SecondarySync, APulseIsWeighedByItsNeighboursAnEngineCycleAway) {
    const struct {
        const char* Name;
        std::vector<TPulse> Others;  // the first, second, fourth and fifth pulse
        std::int64_t Before, After;  // the engine cycles in samples
        double Weight;
    } cases[] = {
        // 0.92 x (2.5 + 10 + 2.5).
        {"both on time", {{0, 10}, {600, 10}, {1400, 10}, {3000, 10}}, 400, 400, 13.8},
        // Support 10 x (1 - 0.48) = 5.2 on either side of the place: 0.92 x (1.3 + 12.5).
        {"before 60 late", {{0, 10}, {660, 10}, {1400, 10}, {3000, 10}}, 400, 400, 12.696},
        {"before 60 early", {{0, 10}, {540, 10}, {1400, 10}, {3000, 10}}, 400, 400, 12.696},
        {"after 60 late", {{0, 10}, {600, 10}, {1460, 10}, {3000, 10}}, 400, 400, 12.696},
        // At the reach a fifth of the area supports: 0.92 x (0.5 + 12.5); beyond it the
        // walk ends with no support: 0.92 x 12.5.
        {"before 100 early", {{0, 10}, {500, 10}, {1400, 10}, {3000, 10}}, 400, 400, 11.96},
        {"before 101 early", {{0, 10}, {499, 10}, {1400, 10}, {3000, 10}}, 400, 400, 11.5},
        {"after 100 late", {{0, 10}, {600, 10}, {1500, 10}, {3000, 10}}, 400, 400, 11.96},
        {"after 101 late", {{0, 10}, {600, 10}, {1501, 10}, {3000, 10}}, 400, 400, 11.5},
        // The reach is the engine cycle divided by the cylinders, whole samples: 403 gives
        // 100, the place 597, and 497 is at the reach.
        {"before at a truncated reach",
         {{0, 10}, {497, 10}, {1400, 10}, {3000, 10}},
         403,
         400,
         11.96},
        // A neighbour supports up to the pulse's own area.
        {"a stronger neighbour", {{0, 10}, {600, 30}, {1400, 10}, {3000, 10}}, 400, 400, 13.8},
        // The best neighbour counts, the walk going on past a weaker one: 0.92 x (1.5 + 12.5).
        {"the best of two", {{550, 10}, {660, 2}, {1400, 10}, {3000, 10}}, 400, 400, 12.88},
        // No interval on a side: no support from it.
        {"no cycle before", {{0, 10}, {600, 10}, {1400, 10}, {3000, 10}}, 0, 400, 11.5},
        // A cycle shorter than the cylinders leaves the pulse out.
        {"a cycle too short", {{0, 10}, {600, 10}, {1400, 10}, {3000, 10}}, 3, 400, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<TPulse> list = c.Others;
        list.insert(list.begin() + 2, {1000, 10});
        const std::vector<TSyncBytePulse> pulses = PulsesOf(list);
        EXPECT_NEAR(SyncPulseWeight(pulses, 2, c.Before, c.After, 4), c.Weight, 1e-12);
    }
}

// Pulses every 400 samples, four cylinders: which of the second and third pulse weighs
// more. With all supports whole the second weighs 0.96 x 15 = 14.4 and the third
// 0.92 x (x + 5) with its own area x, so the third needs x > 10.652; the second's
// neighbour before it d late gives it 0.96 x (15 - 0.02 d), below the third's 13.8 from
// d > 31.25.
TEST(SecondarySync, AnEarlierPulseWinsUnlessALaterOneIsClearlyBetter) {
    const struct {
        const char* Name;
        std::int64_t FirstLate;  // the first pulse's distance from its place
        double ThirdArea;
        bool SecondWins;
    } cases[] = {
        {"third 6.4 % stronger", 0, 10.64, true},
        {"third 6.6 % stronger", 0, 10.66, false},
        {"second's support 31 off", 31, 10, true},
        {"second's support 32 off", 32, 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<TSyncBytePulse> pulses =
            PulsesOf({{c.FirstLate, 10}, {400, 10}, {800, c.ThirdArea}, {1200, 10}, {1600, 10}});
        const double second = SyncPulseWeight(pulses, 1, 400, 400, 4);
        const double third = SyncPulseWeight(pulses, 2, 400, 400, 4);
        EXPECT_EQ(second > third, c.SecondWins) << second << " against " << third;
    }
}

}  // namespace
}  // namespace vx
