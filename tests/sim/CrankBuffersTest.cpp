// The crank chain over stream buffers lent by its caller: whatever they hold before a run
// (another run's samples, values no signal has), the run ends as it does in buffers of its
// own, and it leaves them to the caller.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "core/crank/CrankAnalysis.h"
#include "tests/sim/CrankRunHelpers.h"

namespace vx {
namespace {

using test::Analyse;
using test::CrankRun;

constexpr double kRate = 200000;

CrankConfig Engine(double rpm) {
    CrankConfig c;
    c.Rate = kRate;
    c.Pattern = "60-2";
    c.Amplitude = 1.5;
    c.Noise = 0.01;
    c.Cylinders = 4;
    c.TdcTooth = 20;
    c.SparkAdvance = 10;
    c.MarkerLevel = 40;
    c.MarkerWidth = 2e-3;
    c.Profile = {{1.5, rpm, rpm, 0.04}, {1, rpm, 2500, 0.04}, {1.5, 2500, 700, 0.04}};
    return c;
}

void ExpectSameRun(const CrankRun& a, const CrankRun& b) {
    EXPECT_EQ(a.Fed, b.Fed);
    EXPECT_EQ(a.Refinements, b.Refinements);
    const TSeekCpsPrm& C = a.Cps();
    const TSeekCpsPrm& D = b.Cps();
    ASSERT_GT(C.ToothCount, 100);
    ASSERT_EQ(C.ToothCount, D.ToothCount);
    const auto n = static_cast<std::size_t>(C.ToothCount);
    EXPECT_TRUE(std::equal(C.ToothPos.begin(), C.ToothPos.begin() + n, D.ToothPos.begin()));
    EXPECT_TRUE(std::equal(C.ToothTime.begin(), C.ToothTime.begin() + n, D.ToothTime.begin()));
    EXPECT_EQ(C.TeethPerRev, D.TeethPerRev);
    EXPECT_EQ(C.MeasuredRpm, D.MeasuredRpm);
    EXPECT_EQ(C.Finished, D.Finished);
    ASSERT_GT(a.Lfc().MarkCount, 5);
    ASSERT_EQ(a.Lfc().MarkCount, b.Lfc().MarkCount);
    const auto m = static_cast<std::size_t>(a.Lfc().MarkCount);
    EXPECT_TRUE(
        std::equal(a.Lfc().Marks.begin(), a.Lfc().Marks.begin() + m, b.Lfc().Marks.begin()));
    EXPECT_EQ(a.Lfc().LfcRpm, b.Lfc().LfcRpm);
    EXPECT_EQ(a.Mark().TdcFound, b.Mark().TdcFound);
    EXPECT_EQ(a.Mark().ToothAngle, b.Mark().ToothAngle);
    EXPECT_EQ(a.Mark().TdcAngle, b.Mark().TdcAngle);
}

TEST(CrankBuffers, LentBuffersGiveTheRunOfItsOwnWhateverTheyHeld) {
    const CrankSignal first = GenerateCrank(Engine(800), 4.0);
    const CrankSignal second = GenerateCrank(Engine(1100), 4.0);
    const CrankSettings own = test::Settings();
    const std::size_t capacity = own.Capacity;

    // Values no signal has, then what another run left.
    std::vector<double> volts(capacity, std::numeric_limits<double>::quiet_NaN());
    std::vector<std::uint8_t> sync(capacity, 0xA5);
    CrankSettings lent = own;
    lent.CpsBuffer = volts.data();
    lent.LfcBuffer = sync.data();

    for (const CrankSignal* sig : {&first, &second, &first}) {
        const CrankRun a = Analyse(*sig, own);
        const CrankRun b = Analyse(*sig, lent);
        ASSERT_FALSE(b.Analysis.AllocFailed());
        ASSERT_EQ(&b.Cps().Buffer[0], volts.data());  // the lent memory was used
        ASSERT_EQ(&b.Lfc().Buffer[0], sync.data());
        ExpectSameRun(a, b);
        if (HasFailure()) return;
    }
    // The runs are gone and the buffers are still the caller's: writing them is safe.
    volts.assign(capacity, 0.0);
    sync.assign(capacity, 0);
}

}  // namespace
}  // namespace vx
