// The secondary-ignition generator: the values it promises hold in the samples it makes,
// for each of its knobs, and the simulated unit's "secondary" kind follows the crank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "sim/SecondaryIgnition.h"
#include "sim/UnitSimOptions.h"

namespace vx {
namespace {

double MinOf(const std::vector<double>& v, std::int64_t from, std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(v.size()));
    return *std::min_element(v.begin() + from, v.begin() + to);
}
double MaxOf(const std::vector<double>& v, std::int64_t from, std::int64_t to) {
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, static_cast<std::int64_t>(v.size()));
    return *std::max_element(v.begin() + from, v.begin() + to);
}
double MeanOf(const std::vector<double>& v, std::int64_t from, std::int64_t to) {
    return std::accumulate(v.begin() + from, v.begin() + to, 0.0) / static_cast<double>(to - from);
}

// A unit kind's signal at 800 rpm, afterMs milliseconds after the given crank angle.
double SampleAt800(const EngineChannelSignal& signal, double degrees, double afterMs) {
    EngineSample s;
    s.Angle = degrees + afterMs * 1e-3 * 6 * 800;
    s.Rpm = 800;
    s.Scan = static_cast<std::int64_t>(s.Angle * 1000);
    return signal(s);
}

TEST(SecondaryIgnition, ShapeOfEverySpark) {
    SecondaryIgnition p;
    p.Seconds = 0.5;
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    ASSERT_EQ(r.Neg.size(), 500000u);
    EXPECT_TRUE(r.Pos.empty());
    EXPECT_EQ(r.Expected.BurnTime, 0.0015);
    EXPECT_EQ(r.Expected.Dwell, 0.003);
    // 800 rpm, 4 cylinders at 1 MHz: a spark every 37500 samples from 10 ms on.
    ASSERT_EQ(r.Expected.Sparks.size(), 14u);
    for (std::size_t k = 0; k < r.Expected.Sparks.size(); ++k) {
        SCOPED_TRACE(k);
        const std::int64_t at = r.Expected.Sparks[k];
        EXPECT_NEAR(static_cast<double>(at), 10000 + 37500.0 * static_cast<double>(k) + 10, 2);
        EXPECT_EQ(r.Expected.Positions[k], static_cast<int>(k % 4));
        // The breakdown is the raw minimum of its surroundings.
        EXPECT_EQ(r.Expected.Breakdown[k], MinOf(r.Neg, at - 5000, at + 5000));
        EXPECT_NEAR(r.Expected.Breakdown[k], -10, 0.15);
        const std::int64_t spark = 10000 + 37500 * static_cast<std::int64_t>(k);
        EXPECT_NEAR(MeanOf(r.Neg, spark + 200, spark + 1400), -1.5, 0.02);
        EXPECT_NEAR(MaxOf(r.Neg, spark + 1500, spark + 1700), 2, 0.15);
        EXPECT_LT(MaxOf(r.Neg, spark + 1000, spark + 1490), -1.2);
        if (spark >= 3100) {
            EXPECT_NEAR(MaxOf(r.Neg, spark - 3000, spark - 2950), 0.8, 0.15);
            EXPECT_LT(MaxOf(r.Neg, spark - 2900, spark - 100), 0.2);
        }
    }
    // The first-cylinder mark: 128 at rest, 2 ms below 116 at every fourth spark.
    std::int64_t dipped = 0;
    for (std::size_t i = 0; i < r.Sync.size(); ++i) {
        EXPECT_TRUE(r.Sync[i] == 128 || r.Sync[i] < 116);
        dipped += r.Sync[i] < 116;
    }
    EXPECT_EQ(dipped, 4 * 2000);
    for (const std::int64_t spark : {10000, 160000, 310000, 460000}) {
        EXPECT_LT(r.Sync[static_cast<std::size_t>(spark)], 116);
        EXPECT_LT(r.Sync[static_cast<std::size_t>(spark + 1999)], 116);
        EXPECT_EQ(r.Sync[static_cast<std::size_t>(spark + 2000)], 128);
        EXPECT_EQ(r.Sync[static_cast<std::size_t>(spark - 1)], 128);
    }
}

TEST(SecondaryIgnition, Knobs) {
    const struct {
        const char* Name;
        std::function<void(SecondaryIgnition&)> Set;
        std::vector<double> Intervals;  // between the expected sparks, in samples, from the first
        std::size_t Sparks;
    } cases[] = {
        {"one interval 6 % longer",
         [](SecondaryIgnition& p) {
             p.StretchedSpark = 3;
             p.Stretch = 0.06;
         },
         {37500, 37500, 39750, 37500},
         14},
        {"one interval 4 % longer",
         [](SecondaryIgnition& p) {
             p.StretchedSpark = 2;
             p.Stretch = 0.04;
         },
         {37500, 39000, 37500},
         14},
        {"one spark dropped",
         [](SecondaryIgnition& p) { p.Dropped = {5}; },
         {37500, 37500, 37500, 37500, 75000},
         13},
        {"five sparks dropped",
         [](SecondaryIgnition& p) {
             p.Dropped = {3, 4, 5, 6, 7};
         },
         {37500, 37500, 6 * 37500.0, 37500},
         9},
        {"3600 rpm", [](SecondaryIgnition& p) { p.Rpm = 3600; }, {8333, 8333, 8333}, 59},
        {"noise only", [](SecondaryIgnition& p) { p.NoiseOnly = true; }, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SecondaryIgnition p;
        p.Seconds = 0.5;
        c.Set(p);
        const SecondaryRecord r = MakeSecondaryIgnition(p);
        ASSERT_EQ(r.Expected.Sparks.size(), c.Sparks);
        for (std::size_t k = 0; k < c.Intervals.size(); ++k)
            EXPECT_NEAR(static_cast<double>(r.Expected.Sparks[k + 1] - r.Expected.Sparks[k]),
                        c.Intervals[k], 3)
                << k;
        // Where no spark is expected, nothing goes below the burn level.
        std::vector<bool> spark(r.Neg.size(), false);
        for (const std::int64_t at : r.Expected.Sparks)
            for (std::int64_t i = std::max<std::int64_t>(0, at - 100);
                 i < std::min<std::int64_t>(r.Neg.size(), at + 2000); ++i)
                spark[static_cast<std::size_t>(i)] = true;
        double low = 0;
        for (std::size_t i = 0; i < r.Neg.size(); ++i)
            if (!spark[i]) low = std::min(low, r.Neg[i]);
        EXPECT_GT(low, -1);
        if (p.Rpm > kSecondaryChargeRpm) {
            EXPECT_EQ(r.Expected.Dwell, 0);
            // No switch-on pulse before a spark.
            EXPECT_LT(MaxOf(r.Neg, r.Expected.Sparks[2] - 3100, r.Expected.Sparks[2] - 2900), 0.2);
        }
    }
}

// A spread gives each spark its own breakdown, around the set one and as wide as asked;
// the burn and the spark times stay as they are.
TEST(SecondaryIgnition, BreakdownSpread) {
    SecondaryIgnition p;
    p.Seconds = 2;
    p.BreakdownSpread = 0.2;
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    const std::vector<double>& b = r.Expected.Breakdown;
    ASSERT_EQ(b.size(), 54u);
    const double mean = MeanOf(b, 0, static_cast<std::int64_t>(b.size()));
    double var = 0;
    for (const double v : b) var += (v - mean) * (v - mean);
    const double deviation = std::sqrt(var / static_cast<double>(b.size() - 1));
    EXPECT_NEAR(mean, -10, 0.8);
    EXPECT_NEAR(deviation, 2, 0.6);
    for (std::size_t k = 0; k < b.size(); ++k) {
        SCOPED_TRACE(k);
        const std::int64_t spark = 10000 + 37500 * static_cast<std::int64_t>(k);
        EXPECT_NEAR(static_cast<double>(r.Expected.Sparks[k]), static_cast<double>(spark) + 10, 2);
        EXPECT_NEAR(MeanOf(r.Neg, spark + 200, spark + 1400), -1.5, 0.02);
    }
}

TEST(SecondaryIgnition, InvertedAndDisPair) {
    SecondaryIgnition p;
    p.Seconds = 0.3;
    const SecondaryRecord up = MakeSecondaryIgnition(p);
    p.Inverted = true;
    const SecondaryRecord down = MakeSecondaryIgnition(p);
    ASSERT_EQ(up.Neg.size(), down.Neg.size());
    for (std::size_t i = 0; i < up.Neg.size(); i += 997) EXPECT_EQ(down.Neg[i], -up.Neg[i]);
    EXPECT_EQ(down.Expected.Sparks, up.Expected.Sparks);
    EXPECT_EQ(down.Expected.Breakdown, up.Expected.Breakdown);

    p.Inverted = false;
    p.DisPair = true;
    p.Polarity = "++--";
    const SecondaryRecord dis = MakeSecondaryIgnition(p);
    ASSERT_EQ(dis.Pos.size(), dis.Neg.size());
    ASSERT_EQ(dis.Expected.Sparks.size(), up.Expected.Sparks.size());
    for (std::size_t k = 0; k < dis.Expected.Sparks.size(); ++k) {
        SCOPED_TRACE(k);
        const std::int64_t at = dis.Expected.Sparks[k];
        const bool positive = dis.Expected.Positions[k] < 2;
        // Each spark on its own channel with its polarity; the difference falls.
        EXPECT_NEAR(positive ? MaxOf(dis.Pos, at - 50, at + 50) : -MinOf(dis.Neg, at - 50, at + 50),
                    10, 0.2);
        EXPECT_NEAR(positive ? MinOf(dis.Neg, at - 50, at + 50) : MaxOf(dis.Pos, at - 50, at + 50),
                    0, 0.2);
        EXPECT_NEAR(dis.Expected.Breakdown[k], -10, 0.2);
    }
}

TEST(SecondaryIgnition, UnitKindFollowsTheCrank) {
    const EngineKind* kind = FindEngineKind("secondary");
    ASSERT_NE(kind, nullptr);
    EXPECT_NE(UnitSimUsage().find("secondary"), std::string::npos);
    EXPECT_NE(UnitSimUsage().find(std::string(kind->Scale)), std::string::npos);
    EngineKindSetup setup;
    setup.Rpm = 800;
    setup.SparkAdvance = 10;
    const EngineChannelSignal signal = kind->Make(setup);
    const auto at = [&](double degrees, double afterMs) {
        return SampleAt800(signal, degrees, afterMs);
    };
    // Sparks every 180 degrees from cylinder 1's, 10 degrees before its TDC, where the
    // first-cylinder mark of the unit dips.
    for (const double spark : {-10.0, 170.0, 350.0, 530.0, 710.0}) {
        SCOPED_TRACE(spark);
        EXPECT_NEAR(at(spark, 0.01), SecondaryCode(-10), 20);    // the breakdown
        EXPECT_NEAR(at(spark, 1.0), SecondaryCode(-1.5), 20);    // the burn
        EXPECT_NEAR(at(spark, -2.975), SecondaryCode(0.8), 20);  // the switch-on
        EXPECT_NEAR(at(spark, -10), SecondaryCode(0), 20);
    }
    EngineSource engine;
    engine.Rpm = 800;
    engine.SparkAdvance = 10;
    const EngineCrank crank(engine);
    // The crank stands at -180 degrees at 0 s: cylinder 1's spark 170 degrees later.
    const double first = 170.0 / (6 * 800);
    EXPECT_EQ(crank.SyncAt(first + 0.0001), kMarkDip);
    EXPECT_EQ(crank.SyncAt(first - 0.0001), kMarkRest);
}

// The kind on other cylinder counts and with the probe turned round, as the options set
// it: a spark every 720 / N degrees, each value mirrored about code 2048 when inverted.
TEST(SecondaryIgnition, UnitKindFollowsTheCylindersAndTheInversion) {
    EXPECT_NE(UnitSimUsage().find("--inverted"), std::string::npos);
    for (const int n : {2, 6, 12}) {
        for (const bool inverted : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << " cylinders" << (inverted ? ", inverted" : ""));
            const std::string text = "--signal 0=secondary --rpm 800 --cylinders " +
                                     std::to_string(n) + (inverted ? " --inverted" : "");
            const std::vector<std::string_view> words = SplitUnitSimText(text);
            UnitSimArgs args;
            std::string error;
            ASSERT_TRUE(ParseUnitSimArgs(words, args, error)) << error;
            const EngineSource& engine = args.Config.Units.at(0).Engine;
            EXPECT_EQ(engine.Cylinders, n);
            EXPECT_EQ(engine.Inverted, inverted);
            EngineKindSetup setup;
            setup.Rpm = 800;
            setup.SparkAdvance = 10;
            setup.Cylinders = engine.Cylinders;
            setup.Inverted = engine.Inverted;
            const EngineChannelSignal signal = FindEngineKind("secondary")->Make(setup);
            const auto at = [&](double degrees, double afterMs) {
                return SampleAt800(signal, degrees, afterMs);
            };
            const double sign = inverted ? -1 : 1;
            const auto code = [&](double kv) { return SecondaryCode(sign * kv); };
            for (int k = 0; k <= n; ++k) {
                const double spark = -10.0 + 720.0 * k / n;
                SCOPED_TRACE(spark);
                EXPECT_NEAR(at(spark, 0.01), code(-10), 20);  // the breakdown
                EXPECT_NEAR(at(spark, 1.0), code(-1.5), 20);  // the burn
                // The switch-on where the interval leaves room for the dwell.
                if (120.0 / 800 / n > 3.1e-3) {
                    EXPECT_NEAR(at(spark, -2.975), code(0.8), 20);
                }
            }
        }
    }
}

// The lead kind: the probe on one lead at a time in firing order, a spark per cycle of
// that position, nothing while it is off the leads; after the last position the first
// again.
TEST(SecondaryIgnition, LeadKindVisitsThePositionsInTurn) {
    const EngineKind* kind = FindEngineKind("lead");
    ASSERT_NE(kind, nullptr);
    EXPECT_NE(UnitSimUsage().find("lead"), std::string::npos);
    EngineKindSetup setup;
    setup.Rpm = 800;
    setup.SparkAdvance = 10;
    setup.Cylinders = 4;
    const EngineChannelSignal signal = kind->Make(setup);
    const double degPerSecond = 6 * 800;
    const double stay = kLeadPresence + kLeadAbsence;
    // Breakdown or rest, afterMs after the angle, at a time of the stream.
    const auto at = [&](double time, double degrees, double afterMs) {
        EngineSample s;
        s.Time = time;
        s.Angle = degrees + afterMs * 1e-3 * degPerSecond;
        s.Rpm = 800;
        s.Scan = static_cast<std::int64_t>(s.Angle * 1000);
        return signal(s);
    };
    const struct {
        double Time;
        int Position;  // -1: off the leads
    } cases[] = {
        {0.5, 0},
        {kLeadPresence - 0.5, 0},
        {kLeadPresence + 0.5, -1},
        {stay - 0.5, -1},
        {stay + 0.5, 1},
        {2 * stay + 1, 2},
        {3 * stay + 1, 3},
        {3 * stay + kLeadPresence + 1, -1},
        {4 * stay + 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Time);
        for (int q = 0; q < 4; ++q) {
            SCOPED_TRACE(q);
            // Position q's spark in the second cycle, 10 degrees before its TDC.
            const double spark = 720 + q * 180 - 10;
            const bool fires = q == c.Position;
            EXPECT_NEAR(at(c.Time, spark, 0.01), SecondaryCode(fires ? -10 : 0), 20);
            EXPECT_NEAR(at(c.Time, spark, 1.0), SecondaryCode(fires ? -1.5 : 0), 20);
        }
    }
}

}  // namespace
}  // namespace vx
