// The pressure generator's onset of the strokes' asymmetry: the peak stays the plain
// trace's at TDC, the two strokes part as the square of the distance and are whole from
// the onset on.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/EngineSignals.h"

namespace vx {
namespace {

constexpr double kAtm = 1.01;

TEST(CylinderPressureOnset, TheStrokesPartAwayFromTdc) {
    CylinderPressure plain, parted;
    parted.Asymmetry = 0.05;
    parted.AsymmetryOnset = 30;
    const struct {
        double Angle, Share;  // the share of the asymmetry at that distance from TDC
    } cases[] = {{0, 0}, {6, 0.04}, {15, 0.25}, {30, 1}, {90, 1}, {170, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Angle);
        for (const double a : {-c.Angle, c.Angle}) {
            const double want = (CylinderPressureAt(a, 1000, plain) + kAtm) *
                                (1 + (a < 0 ? 1 : -1) * 0.05 * c.Share);
            EXPECT_NEAR(CylinderPressureAt(a, 1000, parted) + kAtm, want, 1e-12);
        }
    }
    // The peak of the sampled trace is at TDC: both neighbours lie lower.
    for (const double step : {0.1, 0.5, 2.0}) {
        EXPECT_LT(CylinderPressureAt(-step, 1000, parted), CylinderPressureAt(0, 1000, parted));
        EXPECT_LT(CylinderPressureAt(step, 1000, parted), CylinderPressureAt(0, 1000, parted));
    }
}

}  // namespace
}  // namespace vx
