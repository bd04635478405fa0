// The simulated engine's "tones" kind: the 1250 Hz tone in even seconds, the 3125 Hz tone in
// odd ones, about the same mean, in step with time however long the stream runs.
#include <gtest/gtest.h>

#include "sim/EngineKinds.h"
#include "sim/Tones.h"

namespace vx {
namespace {

TEST(TonesKind, TakesTurnsEverySecondAtItsScale) {
    const EngineKind* kind = FindEngineKind("tones");
    ASSERT_NE(kind, nullptr);
    const EngineChannelSignal signal = kind->Make({});
    const struct {
        double Time;
        double Code;
    } cases[] = {
        {0, 2048 + 384},
        {0.0002, 2048 + 256 * 3.5},     // a quarter of 1250 Hz: the crest of 2
        {0.0006, 2048 + 256 * -0.5},    // three quarters: the trough
        {1.00008, 2048 + 256 * 2.0},    // a quarter of 3125 Hz: the crest of 0.5
        {1.99992, 2048 + 256 * 1.0},    // three quarters of its last period
        {2.0002, 2048 + 256 * 3.5},     // back to 1250 Hz
        {3600.0002, 2048 + 256 * 3.5},  // an hour on, still in step
        {3601.00008, 2048 + 256 * 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Time);
        EngineSample s;
        s.Time = c.Time;
        EXPECT_NEAR(signal(s), c.Code, 1e-6);
        EXPECT_NEAR(2048 + kTonesCodesPerUnit * TonesAt(c.Time), c.Code, 1e-6);
    }
}

}  // namespace
}  // namespace vx
