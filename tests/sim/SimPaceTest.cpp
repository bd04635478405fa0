// The simulated unit's schedule on a virtual clock: a sender that goes out as soon as the
// schedule lets it, its thread held up now and then and waking late. A hold-up the schedule
// may pay off leaves no lasting lag behind the clock, however often it comes; the paying
// off never sends faster than the bounded catch-up rate (bar the few packets of a wake-up's
// jitter), so a receiver sees no burst; only a hold-up past the give-up bound moves the
// schedule on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "sim/SimPace.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using Clock = SimPace::Clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

TEST(SimPace, HoldUpsArePaidOffWithoutBursts) {
    const auto period = 100us;  // a packet of 512 samples at 5.12 MS/s
    const struct {
        const char* Name;
        Clock::duration HoldUp;
        std::uint32_t Every;        // packets between hold-ups (0: once)
        Clock::duration Oversleep;  // every wake-up comes this late
        Clock::duration LagAtEnd;   // give or take the oversleep
        std::uint32_t GivenUp;
    } cases[] = {
        {"none", 0ms, 0, 0us, 0ms, 0},
        {"a few packets", 1ms, 0, 0us, 0ms, 0},
        {"a scheduler's slice", 30ms, 0, 0us, 0ms, 0},
        {"a long stall", 400ms, 0, 0us, 0ms, 0},
        {"a slice every 0.1 s", 5ms, 1000, 0us, 0ms, 0},
        {"waking late, longer than a period", 30ms, 0, 150us, 0ms, 0},
        {"waking late a little, held up often", 8ms, 2000, 30us, 0ms, 0},
        // Moved on from now: late by the hold-up less the period it was due in anyway.
        {"a suspended machine", 3s, 0, 0us, 3s - 100us, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Clock::time_point start{};
        SimPace pace(start, SimPace::Seconds(period));
        Clock::time_point now = start;
        constexpr std::uint32_t kHeldAt = 1000, kPackets = 60000;  // 6 s of packets
        std::vector<Clock::time_point> sent;
        sent.reserve(kPackets);
        Clock::duration longestLag = 0ms;
        for (std::uint32_t k = 0; k < kPackets; ++k) {
            if (k == kHeldAt || (c.Every != 0 && k > kHeldAt && (k - kHeldAt) % c.Every == 0))
                now += c.HoldUp;
            pace.Check(now);
            if (now < pace.Next()) now = pace.Next() + c.Oversleep;  // slept till then
            longestLag = std::max(longestLag, now - (start + period * k));
            pace.Sent(now);
            sent.push_back(now);
        }
        // The last packet against the schedule begun at the start.
        const Clock::duration lagAtEnd = sent.back() - (start + period * (kPackets - 1));
        EXPECT_NEAR(Ms(lagAtEnd), Ms(c.LagAtEnd), Ms(c.Oversleep) + 1e-3);
        EXPECT_LE(longestLag, std::max<Clock::duration>(c.HoldUp, 0ms) + c.Oversleep + 1us);
        // No run of packets comes more than 1/8 faster than the pace, but for a wake-up's
        // jitter of four packets.
        constexpr std::uint32_t kRun = 32;
        Clock::duration shortestRun = 1h;
        for (std::uint32_t i = 0; i + kRun < kPackets; ++i)
            shortestRun = std::min(shortestRun, sent[i + kRun] - sent[i]);
        EXPECT_GE(Ms(shortestRun), Ms(kRun * period) * 8 / 9 - Ms(4 * period) - 1e-3);
        EXPECT_EQ(pace.GivenUp(), c.GivenUp);
        EXPECT_EQ(pace.Packet(), kPackets);
    }
}

}  // namespace
}  // namespace vx
