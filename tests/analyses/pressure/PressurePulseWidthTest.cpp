// A pulse counts once its 0.5 ms mean has stayed above the threshold for 1 ms of samples and
// then below it for 1 ms; the samples below it before the pulse count too, so a pulse of
// exactly 1 ms above is taken the moment its mean falls back, and one a short gap later is a
// pulse of its own, where a shorter first one runs on into it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"

namespace vx {
namespace {

TEST(PressurePulses, OneMillisecondAboveAfterALongQuietCounts) {
    // 100 kS/s: a mean of 50 samples, 100 samples above and below. A plateau of 4 over zeros
    // holds the mean above 1 (13 of its 50 samples on the plateau) for its length + 25; a gap
    // of 60 zeros holds it below for about 35.
    const struct {
        std::int64_t Plateau, Gap;  // Gap 0: no second plateau
        std::size_t Pulses;
    } cases[] = {{74, 0, 0}, {75, 0, 1}, {76, 0, 1}, {200, 0, 1}, {75, 60, 2}, {74, 60, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Plateau << " then " << c.Gap);
        std::vector<double> x(5000, 0.0);
        x.resize(static_cast<std::size_t>(5000 + c.Plateau), 4.0);
        if (c.Gap > 0) {
            x.resize(x.size() + static_cast<std::size_t>(c.Gap), 0.0);
            x.resize(x.size() + 200, 4.0);
        }
        x.resize(x.size() + 5000, 0.0);
        TCpxRun run;
        run.Rate = 100000;
        run.Period = 1 / run.Rate;
        run.Pressure = x.data();
        run.N = static_cast<std::int64_t>(x.size());
        SeekPressurePulses(run);
        ASSERT_EQ(run.Pulses.size(), c.Pulses);
        // The first pulse is the first plateau's unless it ran on into the second.
        if (c.Pulses >= 1 && (c.Gap == 0 || c.Pulses == 2)) {
            EXPECT_GE(run.Pulses[0].Position, 5000);
            EXPECT_LT(run.Pulses[0].Position, 5000 + c.Plateau);
            EXPECT_EQ(run.Pulses[0].Peak, 4.0);
        }
    }
}

}  // namespace
}  // namespace vx
