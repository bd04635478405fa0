/*
 * Checks the generated crank signal against figures worked out from the wheel, the speed and the
 * sample rate. The tests start from a configuration, often made by Steady, and then either run a
 * CrankGenerator over buffers and read its tooth edges, or call GenerateCrank for a complete
 * signal with volts, sync bytes, teeth and markers. Edge positions are fractional sample numbers
 * counted from the start of the signal, so expected distances are multiples of Pitch. A generator
 * carries its state from one Generate call to the next, which the tests on stopping and on chunks
 * rely on.
 */
#include "sim/CrankGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace vx {
namespace {

// Samples per second, so one sample is 5 microseconds.
constexpr double kRate = 200000;

// Ten seconds of constant speed, longer than any signal drawn from it here, so the end of the
// profile plays no part.
CrankConfig Steady(const std::string& pattern, CrankSensor sensor, double rpm = 800) {
    CrankConfig c;
    c.Rate = kRate;
    c.Pattern = pattern;
    c.Sensor = sensor;
    c.Amplitude = 2;
    c.Profile = {{10, rpm, rpm}};
    return c;
}

// Samples from one wheel position to the next. At 800 rpm a turn is 200000 * 60 / 800 = 15000
// samples, so a wheel of 60 positions has a pitch of 250.
double Pitch(double rpm, int positions) {
    return kRate * 60 / rpm / positions;
}

// A wheel pattern and what the generator should make of it. For a pattern that is not valid the
// numbers are not looked at.
struct WheelCase {
    const char* Pattern;
    bool Valid;
    int Positions;
    int Teeth;
    std::vector<int> GapPitches;  // the long intervals of one turn, in order
};

class CrankWheels : public testing::TestWithParam<WheelCase> {};

// Both sensors must place their edges alike, so each wheel is run with each of them against the
// same figures.
TEST_P(CrankWheels, EdgesFollowTheWheel) {
    const WheelCase& w = GetParam();
    for (const CrankSensor sensor : {CrankSensor::Inductive, CrankSensor::Hall}) {
        CrankGenerator gen(Steady(w.Pattern, sensor));
        ASSERT_EQ(gen.Valid(), w.Valid) << w.Pattern;
        // A refused pattern must still be harmless to run: Generate is called and may not report
        // any teeth.
        if (!w.Valid) {
            std::vector<double> v(10, 1.0);
            gen.Generate(v);
            EXPECT_TRUE(gen.ToothEdges().empty());
            continue;
        }
        EXPECT_EQ(gen.Positions(), w.Positions);
        EXPECT_EQ(gen.TeethPerRev(), w.Teeth);
        const double pitch = Pitch(800, w.Positions);
        // Three turns, 45000 samples for 60 positions, leave room for the two turns of edges
        // demanded below.
        std::vector<double> v(static_cast<std::size_t>(3 * w.Positions * pitch));
        gen.Generate(v);
        const std::vector<double>& e = gen.ToothEdges();
        ASSERT_GE(e.size(), static_cast<std::size_t>(2 * w.Teeth + 1));
        // One turn of intervals, starting at tooth 0 (the one after the last gap).
        std::vector<int> gaps;
        // The last step reaches tooth 0 of the next turn, so the gap at the end of the wheel is
        // included. For 60-2 that makes 57 intervals of one pitch and one of three, 60 in all.
        for (int k = 0; k < w.Teeth; ++k) {
            const double iv = (e[k + 1] - e[k]) / pitch;
            EXPECT_NEAR(iv, std::round(iv), 1e-6) << k;
            if (std::round(iv) > 1) gaps.push_back(static_cast<int>(std::round(iv)));
        }
        EXPECT_EQ(gaps, w.GapPitches);
        EXPECT_NEAR(e[w.Teeth] - e[0], w.Positions * pitch, 1e-6);
        // Tooth 0's edge: mid-pitch (the inductive crossing; the default Hall duty).
        EXPECT_NEAR(e[0], 0.5 * pitch, 1e-6);
    }
}

// In the valid rows the single pitches and the gaps add up to Positions: 36-1-1-1 has 30 single
// pitches and three gaps of two, which makes 36.
INSTANTIATE_TEST_SUITE_P(
    Table, CrankWheels,
    testing::Values(WheelCase{"60-2", true, 60, 58, {3}}, WheelCase{"36-1", true, 36, 35, {2}},
                    WheelCase{"36-2", true, 36, 34, {3}}, WheelCase{"60-2+20", true, 60, 58, {3}},
                    WheelCase{"60-2-2", true, 60, 56, {3, 3}},
                    WheelCase{"36-1-1-1", true, 36, 33, {2, 2, 2}},
                    WheelCase{"24", true, 24, 24, {}}, WheelCase{"60-60", false, 0, 0, {}},
                    WheelCase{"", false, 0, 0, {}}, WheelCase{"2", false, 0, 0, {}},
                    WheelCase{"60-2a", false, 0, 0, {}}));

TEST(CrankGenerator, InductiveEdgesAreFallingZeroCrossingsAndTheGapSwingIsStronger) {
    CrankConfig c = Steady("60-2", CrankSensor::Inductive);
    c.GapGain = 1.5;
    CrankGenerator gen(c);
    std::vector<double> v(static_cast<std::size_t>(60 * Pitch(800, 60)) + 10);
    gen.Generate(v);
    // An edge lies between two samples: the one at its whole part is not yet negative, the next
    // one is. GE allows for an edge that falls exactly on a sample.
    for (const double e : gen.ToothEdges()) {
        const auto i = static_cast<std::size_t>(e);
        EXPECT_GE(v[i], 0) << e;
        EXPECT_LT(v[i + 1], 0) << e;
    }
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    // The strongest swings of the turn are those at the gap, 1.5 * 2 = 3 V either way.
    EXPECT_NEAR(*hi, 1.5 * c.Amplitude, 0.01);
    EXPECT_NEAR(*lo, -1.5 * c.Amplitude, 0.01);
    // Away from the gap the teeth swing by the plain amplitude.
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(20 * Pitch(800, 60));
    // 1250 samples are five pitches, from position 20 to 25, far from the gap at positions 58 and
    // 59.
    EXPECT_NEAR(*std::max_element(mid, mid + 1250), c.Amplitude, 0.01);
}

TEST(CrankGenerator, InductiveAmplitudeRisesWithSpeed) {
    double peak[2];
    for (int k = 0; k < 2; ++k) {
        CrankGenerator gen(Steady("60", CrankSensor::Inductive, k == 0 ? 400 : 1600));
        // A tenth of a second: 40 pitches of 500 samples at 400 rpm and 160 pitches of 125 at 1600
        // rpm, so each run has many full swings to take the peak from.
        std::vector<double> v(20000);
        gen.Generate(v);
        peak[k] = *std::max_element(v.begin(), v.end());
    }
    EXPECT_NEAR(peak[0], 1.0, 0.01);  // 2 V at 800 rpm
    EXPECT_NEAR(peak[1], 4.0, 0.01);
}

TEST(CrankGenerator, HallHasTwoLevelsAndIsLowAcrossTheGap) {
    CrankConfig c = Steady("36-2", CrankSensor::Hall);
    c.HallLow = 0.3;
    c.HallHigh = 4.7;
    c.HallDuty = 0.3;
    CrankGenerator gen(c);
    const double pitch = Pitch(800, 36);
    std::vector<double> v(static_cast<std::size_t>(36 * pitch));
    gen.Generate(v);
    // Compared exactly, as the signal may take no value between the two levels.
    for (const double x : v) EXPECT_TRUE(x == 0.3 || x == 4.7);
    const auto high = std::count(v.begin(), v.end(), 4.7);
    // Each of the 34 teeth is high for 0.3 of 416.7 samples, 125 in all. The tolerance allows one
    // sample per tooth for where the edges fall between samples.
    EXPECT_NEAR(static_cast<double>(high), 34 * 0.3 * pitch, 34);
    // Positions 34 and 35 are missing.
    for (auto i = static_cast<std::size_t>(34 * pitch); i < v.size(); ++i) EXPECT_EQ(v[i], 0.3);
    // The reported edge is the falling one, at the end of the high part, so it moves with the
    // duty.
    EXPECT_NEAR(gen.ToothEdges()[0], 0.3 * pitch, 1e-6);
}

TEST(CrankGenerator, SpeedRampMovesTheCrankByTheIntegralOfTheSpeed) {
    CrankConfig c = Steady("60", CrankSensor::Hall);
    c.Profile = {{1.0, 300, 900}};  // 600 rpm on average: 10 turns
    CrankGenerator gen(c);
    std::vector<double> v(static_cast<std::size_t>(kRate));
    gen.Generate(v);
    // Taking the first speed for the whole second would give 300 teeth and the last speed 900. One
    // tooth either way is allowed for the ends of the signal.
    EXPECT_NEAR(static_cast<double>(gen.ToothEdges().size()), 600, 1);
    EXPECT_NEAR(gen.Rpm(), 900, 0.01);
    const auto& e = gen.ToothEdges();
    EXPECT_GT(e[1] - e[0], e[e.size() - 1] - e[e.size() - 2]);  // teeth come faster
}

TEST(CrankGenerator, CompressionRippleSwingsTheSpeed) {
    CrankConfig c = Steady("60", CrankSensor::Hall, 250);
    c.Profile = {{10, 250, 250, 0.1}};
    c.Cylinders = 4;
    CrankGenerator gen(c);
    std::vector<double> v(static_cast<std::size_t>(kRate));
    gen.Generate(v);
    const auto& e = gen.ToothEdges();
    double lo = 1e9, hi = 0;
    for (std::size_t k = 1; k < e.size(); ++k) {
        lo = std::min(lo, e[k] - e[k - 1]);
        hi = std::max(hi, e[k] - e[k - 1]);
    }
    const double pitch = Pitch(250, 60);
    // At 250 rpm a pitch is 800 samples. Speeds of 275 and 225 rpm make it about 727 and 889. The
    // tolerance of 16 samples is there because an interval averages the speed over a pitch and
    // misses the very peak.
    EXPECT_NEAR(lo, pitch / 1.1, 0.02 * pitch);
    EXPECT_NEAR(hi, pitch / 0.9, 0.02 * pitch);
}

TEST(CrankGenerator, StopsWhenTheSpeedReachesZero) {
    CrankConfig c = Steady("60-2", CrankSensor::Inductive);
    c.Profile = {{0.5, 800, 0}};
    CrankGenerator gen(c);
    std::vector<double> v(static_cast<std::size_t>(kRate));
    gen.Generate(v);
    const std::size_t teeth = gen.ToothEdges().size();
    // The ramp ends at sample 100000, and no tooth may pass after that.
    EXPECT_LT(gen.ToothEdges().back(), 0.5 * kRate);
    for (std::size_t i = static_cast<std::size_t>(0.5 * kRate); i < v.size(); ++i)
        ASSERT_EQ(v[i], 0) << i;
    // A second call on the stopped crank may not add teeth, so the standstill has to last beyond
    // the buffer in which it began.
    gen.Generate(v);
    EXPECT_EQ(gen.ToothEdges().size(), teeth);
}

TEST(CrankGenerator, NoiseClipDropoutAndOffset) {
    CrankConfig c = Steady("60-2", CrankSensor::Inductive);
    c.Amplitude = 5;
    c.Offset = 0.5;
    // Below the 5.5 V that swing and offset can reach together. The limits checked further down
    // hold with the noise included, so the clipping has to come after it.
    c.Clip = 4;
    c.Noise = 0.2;
    c.Seed = 7;
    // From sample 20000 for 10000 samples, the stretch whose mean and spread are measured at the
    // end.
    c.DropoutAt = 0.1;
    c.DropoutSeconds = 0.05;
    const CrankSignal a = GenerateCrank(c, 0.2);
    const CrankSignal b = GenerateCrank(c, 0.2);
    EXPECT_EQ(a.Volts, b.Volts);  // deterministic
    c.Seed = 8;
    EXPECT_NE(GenerateCrank(c, 0.2).Volts, a.Volts);

    EXPECT_LE(*std::max_element(a.Volts.begin(), a.Volts.end()), 4);
    EXPECT_GE(*std::min_element(a.Volts.begin(), a.Volts.end()), -4);
    EXPECT_GT(std::count(a.Volts.begin(), a.Volts.end(), 4.0), 1000);  // clipped
    // The drop-out leaves the offset and the noise.
    const auto from = a.Volts.begin() + 20000, to = a.Volts.begin() + 30000;
    const double mean = std::accumulate(from, to, 0.0) / 10000;
    double var = 0;
    for (auto it = from; it != to; ++it) var += (*it - mean) * (*it - mean);
    // With 10000 samples of 0.2 V noise the mean strays by about 0.002 V, so 0.01 leaves ample
    // room.
    EXPECT_NEAR(mean, 0.5, 0.01);
    EXPECT_NEAR(std::sqrt(var / 10000), 0.2, 0.01);
}

TEST(CrankGenerator, FirstCylinderPulsesOncePerCycleAtTheirTooth) {
    CrankConfig c = Steady("60-2", CrankSensor::Inductive);
    c.MarkerTooth = 10;
    c.MarkerWidth = 5e-4;
    c.MarkerBaseline = 100;
    c.MarkerLevel = 200;
    const CrankSignal s = GenerateCrank(c, 1.0);
    // A cycle is two turns, 30000 samples at 800 rpm.
    const double cycle = 2 * 60 * Pitch(800, 60);
    ASSERT_EQ(s.Markers.size(), 7u);  // 6.7 cycles in a second
    for (std::size_t k = 0; k < s.Markers.size(); ++k) {
        // Tooth 10's edge in turn 0, 2, 4, ...
        const double edge = s.Teeth[10 + 2 * 58 * k];
        // The marker is the first whole sample after the edge: an edge at 2625.3 gives 2626.
        EXPECT_EQ(s.Markers[k], static_cast<std::int32_t>(edge) + 1);
        if (k > 0) {
            EXPECT_NEAR(s.Markers[k] - s.Markers[k - 1], cycle, 1);
        }
    }
    ASSERT_EQ(s.Sync.size(), s.Volts.size());
    // A width of 5e-4 s is 100 samples, and the seventh pulse still ends inside the second.
    EXPECT_EQ(std::count(s.Sync.begin(), s.Sync.end(), 200), 7 * 100);
    // Looks at both ends of each pulse: the marker is its first raised sample, and the hundredth
    // is its last.
    for (const std::int32_t m : s.Markers) {
        EXPECT_EQ(s.Sync[m - 1], 100);
        EXPECT_EQ(s.Sync[m], 200);
        EXPECT_EQ(s.Sync[m + 99], 200);
        EXPECT_EQ(s.Sync[m + 100], 100);
    }
}

TEST(CrankGenerator, MovedEdgesMakeUnevenPitches) {
    for (const CrankSensor sensor : {CrankSensor::Inductive, CrankSensor::Hall}) {
        CrankConfig c = Steady("60-2", sensor);
        c.EdgeShift.assign(60, 0.0);
        c.EdgeShift[57] = 0.6;  // the last tooth before the gap
        c.EdgeShift[58] = 0.3;  // a missing position: ignored
        CrankGenerator gen(c);
        ASSERT_TRUE(gen.Valid());
        // 2.2 turns, so that tooth 57 of the second turn, entry 58 + 57, is in the list.
        std::vector<double> v(static_cast<std::size_t>(2.2 * 60 * Pitch(800, 60)));
        gen.Generate(v);
        const std::vector<double>& e = gen.ToothEdges();
        ASSERT_GT(e.size(), 117u);
        const double pitch = Pitch(800, 60);
        // Tooth 57 comes 0.6 pitch late, so the interval before it grows from 1 to 1.6 and the gap
        // after it shrinks from 3 to 2.4. Over a full turn the shift cancels out.
        EXPECT_NEAR((e[57] - e[56]) / pitch, 1.6, 1e-6);
        EXPECT_NEAR((e[58] - e[57]) / pitch, 2.4, 1e-6);
        EXPECT_NEAR((e[58 + 57] - e[57]) / pitch, 60, 1e-6);
        if (sensor == CrankSensor::Inductive) {
            // Still the falling zero crossings.
            const auto i = static_cast<std::size_t>(e[57]);
            EXPECT_GE(v[i], 0);
            EXPECT_LT(v[i + 1], 0);
        }
    }
    CrankConfig bad = Steady("60-2", CrankSensor::Hall);
    bad.EdgeShift.assign(60, 0.0);
    // Tooth 10 would move from 10.5 to 11.7 pitches, behind tooth 11 at 11.5. Edges out of order
    // make the configuration invalid.
    bad.EdgeShift[10] = 1.2;  // past the next edge
    EXPECT_FALSE(CrankGenerator(bad).Valid());
}

// The named wheels of uneven pitches have teeth alike: the rising and the falling edges of
// the Hall square wave each give the wheel's intervals (a reading of either polarity sees
// the same wheel), and the falling ones sit at the wheel's angles.
TEST(CrankGenerator, NamedWheelsDrawTheirIntervalsOnBothEdges) {
    struct Case {
        const char* Name;
        std::vector<double> Intervals;  // degrees from tooth 0 on
    };
    // Each row adds up to 360 degrees: 10 + 20 + 11 * 30, and twice 70 + 110.
    const Case cases[] = {
        {"12+1", {10, 20, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30}},
        {"4x70", {70, 110, 70, 110}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        CrankConfig c = Steady("60-2", CrankSensor::Inductive);
        // The configuration starts out inductive, so the check below shows that naming the wheel
        // sets the sensor as well.
        ASSERT_TRUE(SetCrankWheel(c, k.Name));
        EXPECT_EQ(c.Sensor, CrankSensor::Hall);
        CrankGenerator gen(c);
        ASSERT_TRUE(gen.Valid());
        const double perDegree = kRate * 60 / 800 / 360;
        std::vector<double> v(static_cast<std::size_t>(2.5 * 360 * perDegree));
        gen.Generate(v);
        std::vector<double> rising, falling;
        for (std::size_t i = 1; i < v.size(); ++i) {
            // Edges are read from the volts themselves rather than from ToothEdges, which gives
            // one edge per tooth only. An index is up to one sample late, about 0.024 degrees at
            // 41.7 samples per degree, well within the 0.1 allowed.
            if (v[i] > v[i - 1]) rising.push_back(static_cast<double>(i));
            if (v[i] < v[i - 1]) falling.push_back(static_cast<double>(i));
        }
        const std::size_t n = k.Intervals.size();
        ASSERT_GT(rising.size(), n + 1);
        ASSERT_GT(falling.size(), n + 1);
        for (const std::vector<double>* edges : {&rising, &falling}) {
            // Find tooth 0 by the shortest interval of the wheel, then walk the turn.
            std::size_t first = 0;
            // The search covers the first turn, so the walk below ends at entry 2n at the latest,
            // inside the 2.5 turns drawn. With 4x70 two intervals are equally short; either will
            // do, as the wheel repeats every half turn.
            for (std::size_t i = 1; i + 1 < edges->size() && i <= n; ++i)
                if ((*edges)[i + 1] - (*edges)[i] < (*edges)[first + 1] - (*edges)[first])
                    first = i;
            for (std::size_t j = 0; j < n; ++j)
                EXPECT_NEAR(((*edges)[first + j + 1] - (*edges)[first + j]) / perDegree,
                            k.Intervals[j], 0.1)
                    << (edges == &rising ? "rising " : "falling ") << j;
        }
    }
}

TEST(CrankGenerator, SyncPulsesOfEitherPolarityWithGapsAndOthers) {
    CrankConfig c = Steady("60-2", CrankSensor::Hall);
    c.MarkerTooth = 10;
    c.MarkerBaseline = 128;
    c.MarkerLevel = 20;  // negative
    // Cycles are counted from 0, so these are the second and the fourth.
    c.SkipMarkers = {1, 3};
    // Position 70 of the 120 in a cycle is position 10 of the second turn. The level is 200 and
    // the width 100 samples.
    c.ExtraPulses = {{70, 200, 5e-4}};
    const CrankSignal s = GenerateCrank(c, 1.0);
    // Seven cycles due, the second and the fourth left out.
    ASSERT_EQ(s.Markers.size(), 5u);
    // With cycle 1 left out, the first two markers are two cycles of 0.15 s apart, 60000 samples.
    EXPECT_NEAR(s.Markers[1] - s.Markers[0], 2 * 0.15 * kRate, 2);
    EXPECT_EQ(std::count(s.Sync.begin(), s.Sync.end(), 20), 5 * 200);
    // The other pulse once per cycle, a turn after the marker's tooth.
    EXPECT_EQ(std::count(s.Sync.begin(), s.Sync.end(), 200), 7 * 100);
    // The first sample at the other level, which must follow tooth 10 of the second turn, entry 58
    // + 10.
    const auto other = std::find(s.Sync.begin(), s.Sync.end(), 200) - s.Sync.begin();
    EXPECT_NEAR(static_cast<double>(other), s.Teeth[58 + 10] + 1, 1);
}

TEST(CrankGenerator, SparkBeforeTheTdcTooth) {
    CrankConfig c = Steady("60-2", CrankSensor::Hall);
    c.TdcTooth = 62;  // position 2 of the second turn
    c.SparkAdvance = 15;
    const CrankSignal s = GenerateCrank(c, 1.0);
    ASSERT_EQ(s.Markers.size(), 7u);
    const double pitch = Pitch(800, 60);
    for (std::size_t k = 0; k < s.Markers.size(); ++k) {
        // The second turn of each cycle is turn 2k + 1, and its position 2 is the third tooth of
        // that turn.
        const double tdc = s.Teeth[(2 * k + 1) * 58 + 2];
        // A position is 6 degrees, so an advance of 15 degrees is 2.5 pitches, or 625 samples.
        EXPECT_NEAR(s.Markers[k], tdc - 2.5 * pitch, 1) << k;
    }
    // The pickup on the cylinder firing a quarter cycle later: 180 degrees on.
    c.TriggerSlot = 1;
    const CrankSignal q = GenerateCrank(c, 1.0);
    EXPECT_NEAR(q.Markers[0], s.Markers[0] + 30 * pitch, 1);
}

TEST(CrankGenerator, ChunksGiveTheSameSignal) {
    CrankConfig c = Steady("36-1", CrankSensor::Inductive);
    c.Profile = {{0.2, 250, 250, 0.05}, {0.3, 250, 1000}};
    c.Noise = 0.05;
    c.MarkerTooth = 3;
    const CrankSignal whole = GenerateCrank(c, 0.5);
    CrankGenerator gen(c);
    std::vector<double> v(whole.Volts.size());
    std::vector<std::uint8_t> sync(v.size());
    // 777 does not divide the 100000 samples, so the last chunk is a short one of 544, and the
    // change of speed at sample 40000 falls inside a chunk.
    for (std::size_t at = 0; at < v.size(); at += 777) {
        const std::size_t n = std::min<std::size_t>(777, v.size() - at);
        gen.Generate(std::span<double>(v.data() + at, n),
                     std::span<std::uint8_t>(sync.data() + at, n));
    }
    // Exact equality: noise, crank angle and a pulse cut by a chunk border must all continue as if
    // there had been no border.
    EXPECT_EQ(v, whole.Volts);
    EXPECT_EQ(sync, whole.Sync);
    EXPECT_EQ(gen.ToothEdges(), whole.Teeth);
    EXPECT_EQ(gen.Markers(), whole.Markers);
    EXPECT_EQ(gen.Samples(), static_cast<std::int64_t>(v.size()));
}

TEST(CrankGenerator, VoltsToTwelveBitCodes) {
    const std::vector<double> v = {0, 10, -10, 20, -20, 5, -0.0025, 0.0024414};
    const std::vector<std::uint16_t> codes = VoltsToCodes(v, 10);
    // One volt is 204.8 codes above or below 2048. 10 V would be 4096 and is held at 4095; 20 and
    // -20 V are held at the ends too. The last two values lie on either side of half a code:
    // -0.512 gives 2047, while 0.49999 stays at 2048.
    EXPECT_EQ(codes, (std::vector<std::uint16_t>{2048, 4095, 0, 4095, 0, 3072, 2047, 2048}));
    EXPECT_DOUBLE_EQ(CodeToVolts(3072, 10), 5);
    EXPECT_DOUBLE_EQ(CodeToVolts(0, 10), -10);
}

}  // namespace
}  // namespace vx
