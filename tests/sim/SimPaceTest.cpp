// The simulated unit's schedule on a virtual clock: a sender that goes out as soon as the
// schedule lets it, its thread held up once. A hold-up the schedule may catch up with leaves
// no lasting lag behind the clock, the catching up is never faster than twice the pace, and
// only a hold-up past the give-up bound moves the schedule on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "sim/SimPace.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = SimPace::Clock;

TEST(SimPace, AHoldUpIsCaughtUpAtMostAtTwiceThePace) {
    const auto period = 100us;  // e.g. 512 scans of 5 channels at 25.6 MHz
    const struct {
        const char* Name;
        Clock::duration HoldUp;
        Clock::duration LagAtEnd;
        std::uint32_t GivenUp;
    } cases[] = {
        {"none", 0ms, 0ms, 0},
        {"a few packets", 1ms, 0ms, 0},
        {"a scheduler's slice", 30ms, 0ms, 0},
        {"a long stall", 600ms, 0ms, 0},
        // Moved on from now: late by the hold-up less the period it was due in anyway.
        {"a suspended machine", 3s, 3s - 100us, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Clock::time_point start{};
        SimPace pace(start, SimPace::Seconds(period));
        Clock::time_point now = start;
        Clock::time_point previous{};
        Clock::duration shortest = 1h, longestLag = 0ms;
        constexpr std::uint32_t kHeldAt = 1000, kPackets = 30000;  // 3 s of packets
        for (std::uint32_t k = 0; k < kPackets; ++k) {
            if (k == kHeldAt) now += c.HoldUp;
            pace.Check(now);
            now = std::max(now, pace.Next());
            if (k > 0) shortest = std::min(shortest, now - previous);
            longestLag = std::max(longestLag, now - (start + period * k));
            pace.Sent(now);
            previous = now;
        }
        // The last packet against the schedule begun at the start.
        const Clock::duration lagAtEnd = previous - (start + period * (kPackets - 1));
        EXPECT_NEAR(std::chrono::duration<double>(lagAtEnd).count(),
                    std::chrono::duration<double>(c.LagAtEnd).count(), 1e-6);
        EXPECT_GE(shortest, period / 2);
        EXPECT_LE(longestLag, std::max<Clock::duration>(c.HoldUp, 0ms) + 1us);
        EXPECT_EQ(pace.GivenUp(), c.GivenUp);
        EXPECT_EQ(pace.Packet(), kPackets);
    }
}

}  // namespace
}  // namespace vx
