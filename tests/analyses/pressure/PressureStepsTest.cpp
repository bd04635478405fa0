// The cylinder-pressure steps on arrays: pulse detection, crank teeth and the wheel's
// calibration, the first-cylinder marks, the degree grid with its cycle table and
// smoothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyses/cylinder/pressure/engine/CpxSteps.h"
#include "sim/CrankGenerator.h"
#include "sim/EngineSignals.h"
#include "tests/analyses/pressure/PressureBump.h"

namespace vx {
namespace {

// A run over arrays the test owns.
struct TRunFixture {
    TCpxRun Run;
    TCpxResults Res;
    std::vector<double> Pressure, Crank;
    std::vector<std::uint8_t> Sync;

    explicit TRunFixture(double rate) {
        Run.Rate = rate;
        Run.Period = 1 / rate;
    }
    void Attach() {
        Run.Pressure = Pressure.empty() ? nullptr : Pressure.data();
        Run.Crank = Crank.empty() ? nullptr : Crank.data();
        Run.Sync = Sync.empty() ? nullptr : Sync.data();
        Run.N = static_cast<std::int64_t>(std::max({Pressure.size(), Crank.size(), Sync.size()}));
    }
    void PulsesAt(const std::vector<std::int64_t>& at, double peak = 20) {
        Run.Pulses.clear();
        for (std::int64_t p : at) {
            TCpxPulse q;
            q.Position = p;
            q.Peak = peak;
            Run.Pulses.push_back(q);
        }
    }
};

// A motored cylinder at a constant speed, its first TDC at firstTdc seconds.
std::vector<double> MotoredTrace(double rate, double seconds, double rpm, double firstTdc) {
    std::vector<double> x(static_cast<std::size_t>(rate * seconds), 0.0);
    CylinderPressure p;
    p.Rpm = rpm;
    p.FirstTdc = firstTdc;
    AddCylinderPressure(x, rate, p);
    return x;
}

TEST(PressurePulses, OnePulsePerCycleAtItsTdc) {
    const double rate = 100000;
    TRunFixture f(rate);
    f.Pressure = MotoredTrace(rate, 1.0, 800, 0.02);
    f.Attach();
    SeekPressurePulses(f.Run);
    // TDCs at 0.02 s + k x 0.15 s.
    ASSERT_EQ(f.Run.Pulses.size(), 7u);
    for (std::size_t k = 0; k < f.Run.Pulses.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(static_cast<double>(f.Run.Pulses[k].Position), 2000 + 15000.0 * k, 3);
        EXPECT_GT(f.Run.Pulses[k].Peak, 10);
        EXPECT_FALSE(f.Run.Pulses[k].FlatTop);
        EXPECT_GT(f.Run.Pulses[k].ZeroCrossing, f.Run.Pulses[k].Position - 15000);
        EXPECT_LT(f.Run.Pulses[k].ZeroCrossing, f.Run.Pulses[k].Position);
    }
}

TEST(PressurePulses, ATraceStartingInsideAPulseSkipsIt) {
    const double rate = 100000;
    TRunFixture f(rate);
    f.Pressure = MotoredTrace(rate, 0.5, 800, 0.0);  // starts at a TDC
    f.Attach();
    SeekPressurePulses(f.Run);
    ASSERT_FALSE(f.Run.Pulses.empty());
    EXPECT_NEAR(static_cast<double>(f.Run.Pulses.front().Position), 15000, 3);
}

TEST(PressurePulses, WidthRateAndThresholdRules) {
    // Bumps of a raised cosine; positions in samples at 100 kHz (W 50, M 100).
    const struct {
        const char* Name;
        std::vector<double> Centres;
        std::vector<double> Heights;
        double HalfWidth;
        std::size_t Expected;
    } cases[] = {
        // The mean stays above 1.0 for less than 1 ms: never a pulse.
        {"0.8 ms at the base", {1000, 20000, 40000}, {5, 5, 5}, 40, 0},
        {"4 ms wide", {1000, 20000, 40000}, {5, 5, 5}, 400, 3},
        // 800 rpm: a peak half a cycle after a pulse is no pulse.
        {"800 rpm, half-cycle peak",
         {1000, 16000, 31000, 38500, 46000},
         {20, 20, 20, 15, 20},
         400,
         4},
        // 500 rpm (24000 samples a cycle): it is.
        {"500 rpm, half-cycle peak",
         {1000, 25000, 49000, 61000, 73000},
         {20, 20, 20, 15, 20},
         400,
         5},
        // Above 3000 rpm the threshold after a pulse is a third of its peak.
        {"3500 rpm, low third peak", {1000, 4429, 7857, 11286}, {20, 20, 8, 20}, 300, 4},
        {"2500 rpm, low third peak", {1000, 5800, 10600, 15400}, {20, 20, 8, 20}, 300, 3},
        {"never above 1.0", {1000, 20000}, {0.9, 0.9}, 400, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRunFixture f(100000);
        f.Pressure.assign(90000, -0.3);
        for (std::size_t i = 0; i < c.Centres.size(); ++i)
            test::Bump(f.Pressure, c.Centres[i], c.HalfWidth, c.Heights[i] + 0.3);
        f.Attach();
        SeekPressurePulses(f.Run);
        EXPECT_EQ(f.Run.Pulses.size(), c.Expected);
    }
}

TEST(PressurePulses, AClippedTopIsFlaggedAtItsCentroid) {
    // A fast rise and a slow fall, flat at 15 from 1200 to 1500.
    std::vector<double> x(6000, -0.5);
    for (int i = 900; i < 2400; ++i) {
        const double rise = (i - 900) * 15.0 / 200;
        const double fall = (2400 - i) * 15.0 / 700;
        x[static_cast<std::size_t>(i)] = std::min({rise, fall, 15.0});
    }
    const struct {
        double Clip;
        bool Flat;
    } cases[] = {{14, true}, {1e300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Clip);
        TRunFixture f(100000);
        f.Pressure = x;
        f.Run.ClipLevel = c.Clip;
        f.Attach();
        SeekPressurePulses(f.Run);
        ASSERT_EQ(f.Run.Pulses.size(), 1u);
        const TCpxPulse& p = f.Run.Pulses[0];
        EXPECT_EQ(p.FlatTop, c.Flat);
        if (c.Flat) {
            // The centroid of the part above the threshold lies after the flat's middle
            // (the fall is slower than the rise), far from the first flat sample.
            EXPECT_GT(p.Position, 1400);
            EXPECT_LT(p.Position, 1700);
        } else {
            EXPECT_LT(p.Position, 1260);  // the first highest mean
        }
    }
}

TEST(PressurePulses, ClipLevelIsTheLowerOfRangeAndSensor) {
    TSignalSource src;
    src.Header.Offset[2] = 10;  // the channel's input top, volts
    // 10 V x 2 bar/V = 20 bar; 95 % = 19.
    const TPressureUnit none = TPressureUnit::Unnamed;
    EXPECT_DOUBLE_EQ(CpxClipLevel(src, 2, 2, 0, kCpxNaN, none), 19);
    EXPECT_DOUBLE_EQ(CpxClipLevel(src, 2, 2, 0, 15, none), 13.5);
    EXPECT_DOUBLE_EQ(CpxClipLevel(src, 2, 2, 0, 1500, none), 13.5);  // a hundredfold scale
    // A sensor naming its unit: its top is in bar, or kilopascals whatever their number.
    src.Header.Offset[2] = 100;
    const struct {
        double Top;
        TPressureUnit Unit;
        double Level;
    } named[] = {{60, TPressureUnit::Bar, 54},
                 {200, TPressureUnit::Bar, 180},
                 {15, TPressureUnit::Bar, 13.5},
                 {6000, TPressureUnit::Kilopascal, 54},
                 {40, TPressureUnit::Kilopascal, 0.36}};
    for (const auto& c : named)
        EXPECT_DOUBLE_EQ(CpxClipLevel(src, 2, 2, 0, c.Top, c.Unit), c.Level) << c.Top;
    src.Header.Offset[2] = 10;
    src.SignalOrigin = kOriginForeign;  // 20 V
    EXPECT_DOUBLE_EQ(CpxClipLevel(src, 2, 2, 0, kCpxNaN, none), 38);
}

// A crank trace from the generator with its tooth edges.
CrankSignal Crank(CrankSensor sensor, double rate, double seconds, double rpm, double offset = 0,
                  const char* pattern = "60-2") {
    CrankConfig c;
    c.Rate = rate;
    c.Sensor = sensor;
    c.Pattern = pattern;
    c.Profile = {{seconds, rpm, rpm, 0}};
    c.Offset = offset;
    c.StartAngle = 3;
    return GenerateCrank(c, seconds);
}

TEST(PressureCrankTeeth, PositionsAgainstTheGeneratorsEdges) {
    const struct {
        const char* Name;
        CrankSensor Sensor;
        double Offset;
    } cases[] = {
        {"Hall", CrankSensor::Hall, 0},
        {"inductive", CrankSensor::Inductive, 0},
        {"inductive, 2.5 V offset", CrankSensor::Inductive, 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const double rate = 200000;
        const CrankSignal s = Crank(c.Sensor, rate, 0.3, 1500, c.Offset);
        TRunFixture f(rate);
        f.Crank = s.Volts;
        f.Attach();
        SeekCrankTeeth(f.Run);
        ASSERT_GT(f.Run.Teeth.size(), s.Teeth.size() - 4);
        // An inductive sensor's swing across the gap is one long lobe: the two teeth
        // beside it have unequal lobes, and the mean of their centroids moves off the edge.
        const double pitch = s.Teeth[1] - s.Teeth[0];
        std::size_t j = 0, checked = 0;
        for (double t : f.Run.Teeth) {
            while (j + 1 < s.Teeth.size() &&
                   std::fabs(s.Teeth[j + 1] - t) < std::fabs(s.Teeth[j] - t))
                ++j;
            const bool besideGap =
                (j > 0 && s.Teeth[j] - s.Teeth[j - 1] > 1.5 * pitch) ||
                (j + 1 < s.Teeth.size() && s.Teeth[j + 1] - s.Teeth[j] > 1.5 * pitch);
            if (c.Sensor == CrankSensor::Inductive && besideGap) continue;
            EXPECT_NEAR(t, s.Teeth[j], 2) << "tooth at " << t;
            ++checked;
        }
        EXPECT_GT(checked, s.Teeth.size() * 9 / 10);
    }
}

TEST(PressureCrankTeeth, AHallWheelIsReadAtItsEdgesWhileFewSamplesLieOnThem) {
    // A Hall wheel's square wave through the input's first-order filter: each edge spends
    // 0.4 to 0.7 of the time constant tau in the middle band, twice a pitch. A 60-2 wheel
    // about 1500 rpm (133 samples a pitch at 200 kS/s), teeth a quarter of the pitch wide:
    // at tau = 7.25 samples under 5 % of the samples lie on the edges and each tooth is read
    // where its high run ends (the falling edge, about tau late); at 10.5 more do, and it is
    // read between the centres of the high and the low run (an eighth of a pitch later
    // again, as for a sloped sensor). Between the two (tau 7.5 to 10) the count of two or
    // three samples an edge falls either side of 5 % from one tau to the next.
    const struct {
        double Tau;  // samples
        bool Sharp;
    } cases[] = {{7.25, true}, {10.5, false}};
    const double rate = 200000, pitch = rate / 1500;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Tau);
        CrankConfig c;
        c.Rate = rate;
        c.Sensor = CrankSensor::Hall;
        c.Pattern = "60-2";
        c.Profile = {{0.3, 1450, 1550, 0}};  // the edges at every phase of the samples
        c.HallToothDegrees = 1.5;
        c.StartAngle = 3;
        const CrankSignal s = GenerateCrank(c, 0.3);
        std::vector<double> y(s.Volts.size());
        const double a = 1 - std::exp(-1 / k.Tau);
        double v = s.Volts[0];
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = v += (s.Volts[i] - v) * a;
        TRunFixture f(rate);
        f.Crank = y;
        f.Attach();
        SeekCrankTeeth(f.Run);
        ASSERT_GT(f.Run.Teeth.size(), s.Teeth.size() - 4);
        std::vector<double> late;
        std::size_t j = 0;
        for (double t : f.Run.Teeth) {
            while (j + 1 < s.Teeth.size() &&
                   std::fabs(s.Teeth[j + 1] - t) < std::fabs(s.Teeth[j] - t))
                ++j;
            late.push_back(t - s.Teeth[j]);
        }
        std::sort(late.begin(), late.end());
        const double median = late[late.size() / 2];
        if (k.Sharp) {
            EXPECT_GT(median, 0.9 * k.Tau);
            EXPECT_LT(median, k.Tau + 3);
        } else {
            EXPECT_GT(median, 0.9 * k.Tau + 0.1 * pitch);
        }
    }
}

TEST(PressureCrankTeeth, ASpuriousFirstToothIsDropped) {
    // A Hall square: one early tooth, then teeth every 100 samples.
    std::vector<double> x(20000, 0.0);
    const auto high = [&](int from, int to) {
        for (int i = from; i < to; ++i) x[static_cast<std::size_t>(i)] = 5;
    };
    high(100, 150);
    for (int k = 0; k < 150; ++k) high(2000 + 100 * k, 2050 + 100 * k);
    TRunFixture f(200000);
    f.Crank = x;
    f.Attach();
    SeekCrankTeeth(f.Run);
    ASSERT_FALSE(f.Run.Teeth.empty());
    EXPECT_EQ(f.Run.Teeth.front(), 2050);
    EXPECT_EQ(f.Run.Teeth[1], 2150);
}

TEST(PressureCrankTeeth, TheSearchEndsWhereTheTraceGoesFlat) {
    const double rate = 200000;
    CrankConfig c;
    c.Rate = rate;
    c.Sensor = CrankSensor::Inductive;
    c.Profile = {{1, 1500, 1500, 0}};
    c.DropoutAt = 0.2;
    c.DropoutSeconds = 0.1;  // flat for 100 ms, then teeth again
    const CrankSignal s = GenerateCrank(c, 0.5);
    TRunFixture f(rate);
    f.Crank = s.Volts;
    f.Attach();
    SeekCrankTeeth(f.Run);
    ASSERT_FALSE(f.Run.Teeth.empty());
    // The band looks 75 ms ahead: the search ends before the flat stretch, and the
    // teeth after it are never reached.
    EXPECT_LT(f.Run.Teeth.back(), 0.2 * rate);
    EXPECT_GT(f.Run.Teeth.back(), 0.16 * rate);
}

// A run-down at constant deceleration with pulses every two turns at the teeth.
struct TRunDown {
    TRunFixture F{200000};
    CrankSignal S;
    TRunDown(const char* pattern, double from, double to, double seconds) {
        CrankConfig c;
        c.Rate = 200000;
        c.Sensor = CrankSensor::Hall;
        c.Pattern = pattern;
        c.Profile = {{seconds, from, to, 0}};
        S = GenerateCrank(c, seconds);
        F.Crank = S.Volts;
        F.Attach();
    }
    void PulsesEvery(std::size_t teethPerCycle) {
        std::vector<std::int64_t> at;
        for (std::size_t i = 5; i + 3 < F.Run.Teeth.size(); i += teethPerCycle)
            at.push_back(static_cast<std::int64_t>(F.Run.Teeth[i]) + 3);
        F.PulsesAt(at);
    }
};

TEST(PressureCrankWheel, RunDownsNameTheirWheels) {
    const struct {
        const char* Pattern;
        std::size_t Teeth;
        const char* Text;
        std::int32_t Gaps;  // gaps above 1
    } cases[] = {
        {"60-2", 58, "60-2", 1},
        {"36-1-1", 34, "36-1-1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pattern);
        TRunDown r(c.Pattern, 3400, 1400, 2.0);
        SeekCrankTeeth(r.F.Run);
        ASSERT_GT(r.F.Run.Teeth.size(), 10 * c.Teeth);
        r.PulsesEvery(2 * c.Teeth);
        ASSERT_TRUE(CalibrateCrankWheel(r.F.Run));
        EXPECT_EQ(r.F.Run.TeethPerRev, static_cast<std::int32_t>(c.Teeth));
        EXPECT_EQ(r.F.Run.WheelText, c.Text);
        ASSERT_EQ(r.F.Run.ToothAngles.size(), c.Teeth + 1);
        EXPECT_NEAR(r.F.Run.ToothAngles[c.Teeth] - r.F.Run.ToothAngles[0], 360, 1e-9);
        std::int32_t big = 0;
        for (std::int32_t g : r.F.Run.Gaps) big += g > 1;
        EXPECT_EQ(big, c.Gaps);
    }
}

TEST(PressureCrankWheel, NoUsableWindowOrNoTeethPerTurnFails) {
    {
        SCOPED_TRACE("steady idle");
        TRunDown r("60-2", 800, 800, 1.0);
        SeekCrankTeeth(r.F.Run);
        r.PulsesEvery(116);
        EXPECT_FALSE(CalibrateCrankWheel(r.F.Run));
        EXPECT_EQ(r.F.Run.TeethPerRev, 0);
    }
    {
        SCOPED_TRACE("pulses closer than a turn");
        TRunFixture f(100000);
        for (int i = 0; i < 200; ++i) f.Run.Teeth.push_back(100.0 * i);
        f.PulsesAt({1010, 1020, 1030, 1040, 1050});
        EXPECT_FALSE(CalibrateCrankWheel(f.Run));  // and returns
        EXPECT_EQ(f.Run.TeethPerRev, 0);
    }
}

// Sync bytes at 128 with marks at the given places.
void Marks(std::vector<std::uint8_t>& sync, const std::vector<std::int64_t>& at, int width,
           std::uint8_t level) {
    for (std::int64_t a : at)
        for (int i = 0; i < width && a + i < static_cast<std::int64_t>(sync.size()); ++i)
            sync[static_cast<std::size_t>(a + i)] = level;
}

TEST(PressureSyncMarks, MarksOncePerCycle) {
    const double rate = 100000;
    std::vector<std::int64_t> pulses, marks;
    for (int k = 0; k < 12; ++k) pulses.push_back(5000 + 15000 * k);
    for (int k = 0; k < 11; ++k) marks.push_back(5000 + 15000 * k + 4500);  // 0.3 of a cycle
    const struct {
        const char* Name;
        int Width;
        std::uint8_t Level;
        std::vector<std::int64_t> Skip;   // marks left out
        std::vector<std::int64_t> Other;  // marks of the other polarity
        bool Found;
    } cases[] = {
        {"2 ms to 100", 200, 100, {}, {}, true},
        {"0.5 ms to 100", 50, 100, {}, {}, false},
        {"2 ms to 200", 200, 200, {}, {}, true},
        {"a mark left out", 200, 100, {4}, {}, true},
        {"as many of both, as deep", 200, 100, {}, {1000}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRunFixture f(rate);
        f.Sync.assign(200000, 128);
        std::vector<std::int64_t> expected;
        for (std::size_t k = 0; k < marks.size(); ++k)
            if (std::find(c.Skip.begin(), c.Skip.end(), static_cast<std::int64_t>(k)) ==
                c.Skip.end())
                expected.push_back(marks[k]);
        Marks(f.Sync, expected, c.Width, c.Level);
        if (!c.Other.empty()) {
            std::vector<std::int64_t> other;
            for (std::int64_t m : expected) other.push_back(m + c.Other.front());
            Marks(f.Sync, other, c.Width, static_cast<std::uint8_t>(256 - c.Level));
        }
        f.PulsesAt(pulses);
        f.Attach();
        SeekPressureSyncMarks(f.Run);
        if (!c.Found) {
            EXPECT_TRUE(f.Run.Marks.empty());
            continue;
        }
        // The chain runs to the second-last mark (the last one may be the last pulse's).
        ASSERT_GE(f.Run.Marks.size(), expected.size() - 1);
        for (std::size_t k = 0; k < f.Run.Marks.size(); ++k) EXPECT_EQ(f.Run.Marks[k], expected[k]);
    }
}

TEST(PressureSyncMarks, TheNextMarkLiesWithinThreeQuartersOfAnIntervalPastTheExpected) {
    // The first mark m0 halfway through a 15000-sample pulse interval, the next expected
    // one interval later. A small mark j1 right there (phase 0.66 or so), and a mark j2 four
    // and a half times its area g intervals past the expected place, at m0's phase (its
    // pulse interval starts 7500 before it): j2 scores 0.26 x 4.57 against j1's 0.82 or so
    // and follows m0 while g is within 0.75 (0.75 itself included); past it the search stops
    // before j2.
    const struct {
        double G;
        bool FarOne;
    } cases[] = {{0.74, true}, {0.75, true}, {0.76, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.G);
        const std::int64_t m0 = 12500, j1 = 27500;
        const std::int64_t j2 = j1 + std::llround(c.G * 15000);
        std::vector<std::int64_t> pulses{5000, 20000}, marks{m0, j1};
        for (int k = 0; k < 7; ++k) pulses.push_back(j2 - 7500 + 15000 * k);
        for (int k = 1; k < 5; ++k) marks.push_back(j2 + 15000 * k);
        TRunFixture f(100000);
        f.Sync.assign(160000, 128);
        Marks(f.Sync, marks, 200, 100);
        Marks(f.Sync, {j2}, 200, 0);
        f.PulsesAt(pulses);
        f.Attach();
        SeekPressureSyncMarks(f.Run);
        ASSERT_GE(f.Run.Marks.size(), 2u);
        EXPECT_EQ(f.Run.Marks[0], m0);
        EXPECT_EQ(f.Run.Marks[1], c.FarOne ? j2 : j1);
    }
}

// Pulses every d samples from p0, a flat pressure of value v in between.
TRunFixture GridRun(double rate, std::vector<std::int64_t> pulses, std::int64_t n, double v) {
    TRunFixture f(rate);
    f.Pressure.assign(static_cast<std::size_t>(n), v);
    f.PulsesAt(pulses);
    f.Attach();
    return f;
}

TEST(PressureGrid, WithoutAWheelPulsesAreWholeCycles) {
    // 480 samples a cycle at 10 kHz (2500 rpm), 1.5 degrees a sample; the pressure grows
    // by 0.001 a sample, so every degree holds the line's value at that degree, whether
    // it got a sample or lies between two.
    std::vector<std::int64_t> at;
    for (int k = 0; k < 8; ++k) at.push_back(400 + 480 * k);
    TRunFixture f = GridRun(10000, at, 4400, 0);
    for (std::size_t i = 0; i < f.Pressure.size(); ++i)
        f.Pressure[i] = 0.001 * static_cast<double>(i);
    BuildDegreeGrid(f.Run, f.Res);
    ASSERT_EQ(f.Res.CycleCount, 8);
    EXPECT_EQ(f.Res.FirstPulse, 0);
    EXPECT_EQ(f.Res.Grid.size(), 7u * 720 + 900);
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(f.Run.Pulses[static_cast<std::size_t>(k)].Angle, 720.0 * k);
        EXPECT_EQ(f.Res.Cycles[static_cast<std::size_t>(k)].Angle, 720.0 * k);
        EXPECT_NEAR(f.Res.Cycles[static_cast<std::size_t>(k)].Rpm, 2500, 1e-9);
    }
    for (int g = -450; g < 7 * 720; ++g) {
        const double expected = 0.001 * (400 + g / 1.5);
        ASSERT_NEAR(f.Res.Grid[static_cast<std::size_t>(g + 450)], expected, 1e-9) << g;
    }
}

TEST(PressureGrid, PulseChoice) {
    const struct {
        const char* Name;
        std::vector<std::int64_t> Pulses;
        std::int64_t N;
        std::int32_t First, Cycles;
    } cases[] = {
        {"all", {10000, 25000, 40000, 55000}, 70000, 0, 4},
        // 450 degrees before the first pulse are not recorded.
        {"early first", {9000, 24000, 39000, 54000}, 70000, 1, 3},
        // Nor 450 after the last.
        {"late last", {10000, 25000, 40000, 55000}, 64000, 0, 3},
        // The engine stopping: below 600 rpm at the end.
        {"run-down", {10000, 25000, 40000, 55000, 80000, 110000}, 150000, 0, 4},
        {"two pulses, the first too early", {5000, 20000}, 40000, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRunFixture f = GridRun(100000, c.Pulses, c.N, 0);
        BuildDegreeGrid(f.Run, f.Res);
        EXPECT_EQ(f.Res.CycleCount, c.Cycles);
        if (c.Cycles > 0) {
            EXPECT_EQ(f.Res.FirstPulse, c.First);
            EXPECT_EQ(f.Res.Grid.size(), static_cast<std::size_t>((c.Cycles - 1) * 720 + 900));
        }
    }
}

TEST(PressureGrid, LoadClassFromTheIntakeStroke) {
    const struct {
        double Intake;
        std::uint8_t Class;
    } cases[] = {{-0.6, 3}, {-1.2, 0}, {0.5, 10}, {-0.9, 0}, {0.0, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Intake);
        TRunFixture f = GridRun(100000, {10000, 25000, 40000}, 60000, c.Intake);
        BuildDegreeGrid(f.Run, f.Res);
        ASSERT_EQ(f.Res.CycleCount, 3);
        for (const auto& cy : f.Res.Cycles) EXPECT_EQ(cy.LoadClass, c.Class);
        EXPECT_TRUE(f.Run.LoadClassSeen[c.Class]);
    }
}

TEST(PressureGrid, AnEvenWheelFollowsThePulseGrid) {
    // 7200 samples a cycle at 100 kHz; an even wheel of 36 teeth (10 degrees, 100 samples).
    std::vector<std::int64_t> at;
    for (int k = 0; k < 6; ++k) at.push_back(8000 + 7200 * k);
    TRunFixture plain = GridRun(100000, at, 52000, 0);
    for (std::size_t i = 0; i < plain.Pressure.size(); ++i)
        plain.Pressure[i] = 0.001 * static_cast<double>(i);
    TRunFixture wheel = GridRun(100000, at, 52000, 0);
    wheel.Pressure = plain.Pressure;
    wheel.Attach();
    for (int i = 0; i < 520; ++i) wheel.Run.Teeth.push_back(30.5 + 100 * i);
    wheel.Run.TeethPerRev = 36;
    for (int j = 0; j <= 36; ++j) wheel.Run.ToothAngles.push_back(10.0 * j);
    BuildDegreeGrid(plain.Run, plain.Res);
    BuildDegreeGrid(wheel.Run, wheel.Res);
    ASSERT_EQ(wheel.Res.CycleCount, plain.Res.CycleCount);
    ASSERT_EQ(wheel.Res.Grid.size(), plain.Res.Grid.size());
    for (std::size_t k = 0; k < wheel.Res.Cycles.size(); ++k)
        EXPECT_NEAR(wheel.Res.Cycles[k].Angle, plain.Res.Cycles[k].Angle, 1) << k;
    // Within a degree: 10 samples, 0.01 of pressure.
    for (std::size_t g = 450; g + 450 < wheel.Res.Grid.size(); ++g)
        ASSERT_NEAR(wheel.Res.Grid[g], plain.Res.Grid[g], 0.01) << g;
}

TEST(PressureGrid, TeethOutOfOrderEndTheGrid) {
    // A tooth repeated and one out of place give angles of no size: the grid is built
    // all the same (and the call returns).
    std::vector<std::int64_t> at;
    for (int k = 0; k < 6; ++k) at.push_back(8000 + 7200 * k);
    TRunFixture f = GridRun(100000, at, 52000, 1);
    for (int i = 0; i < 520; ++i) f.Run.Teeth.push_back(30.5 + 100 * i);
    f.Run.Teeth[100] = f.Run.Teeth[99];
    f.Run.Teeth[200] = f.Run.Teeth[198];
    f.Run.TeethPerRev = 36;
    for (int j = 0; j <= 36; ++j) f.Run.ToothAngles.push_back(10.0 * j);
    BuildDegreeGrid(f.Run, f.Res);
    EXPECT_EQ(f.Res.CycleCount, 6);
    EXPECT_EQ(f.Res.Grid.size(), 5u * 720 + 900);
}

TEST(PressureGrid, WindowMean) {
    std::vector<double> g(1000);
    for (std::size_t i = 0; i < g.size(); ++i) g[i] = static_cast<double>(i);
    EXPECT_DOUBLE_EQ(GridWindowMean(g, 20, 0), 450);      // whole elements 430 .. 470
    EXPECT_DOUBLE_EQ(GridWindowMean(g, 20, 0.5), 450.5);  // ends interpolated
    EXPECT_DOUBLE_EQ(GridWindowMean(g, 20, -450), 10);    // clamped at the start: 0 .. 20
    EXPECT_DOUBLE_EQ(GridWindowMean(g, 20, 540), 984.5);  // clamped at the end: 970 .. 999
    EXPECT_TRUE(std::isnan(GridWindowMean({}, 20, 0)));
}

TEST(PressureGrid, NoisyGridsAreSmoothed) {
    // Alternating +-a: each value is 0.8 a off its 5-point mean; 200 values a cycle over
    // a peak of 1000 give a noise of 0.16 a.
    const struct {
        double Noise;
        std::int32_t Cycles;
        bool Smoothed;
    } cases[] = {{0.3, 3, true}, {0.2, 3, false}, {0.3, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Noise);
        TRunFixture f(100000);
        f.PulsesAt({0, 1, 2}, 1000);
        f.Res.CycleCount = c.Cycles;
        const double a = c.Noise / 0.16;
        f.Res.Grid.resize(static_cast<std::size_t>(2 * 720 + 900));
        for (std::size_t i = 0; i < f.Res.Grid.size(); ++i) f.Res.Grid[i] = i % 2 ? a : -a;
        const std::vector<double> before = f.Res.Grid;
        SmoothNoisyGrid(f.Run, f.Res);
        if (!c.Smoothed) {
            EXPECT_EQ(f.Res.Grid, before);
            continue;
        }
        EXPECT_EQ(f.Res.Grid[2], before[2]);
        EXPECT_NEAR(f.Res.Grid[3], a / 5, 1e-12);
        EXPECT_NEAR(f.Res.Grid[4], -a / 5, 1e-12);
        EXPECT_EQ(f.Res.Grid.back(), before.back());
    }
}

}  // namespace
}  // namespace vx
