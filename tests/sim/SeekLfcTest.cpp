// The first-cylinder marker seeking on generated synchronisation channels.

#include "core/crank/SeekLfc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/sim/CrankRunHelpers.h"

namespace vx {
namespace {

using test::Analyse;
using test::CrankRun;
using test::MatchedMarks;
using test::SplitMarks;
using test::SyncWheel;

constexpr double kRate = 100000;  // the marker seeking alone needs no more
constexpr double kCycle = 0.15;   // s, one engine cycle at 800 rpm

CrankSettings Alone(int rpm = 800) {
    CrankSettings s = test::Settings(TCrankSignals::Marks);
    s.Rate = kRate;
    s.Rpm = rpm;
    return s;
}

CrankSignal SyncOnly(const CrankConfig& c, double seconds) {
    return GenerateCrank(c, seconds);
}

CrankConfig Steady(double rpm = 800, double rate = kRate) {
    CrankConfig c = SyncWheel(rate);
    c.Profile = {{100, rpm, rpm}};
    return c;
}

// ---- Quiet stretch ----

TEST(SeekLfcStart, QuietChannelStartsRestlessOneNeverDoes) {
    CrankSettings s = Alone();
    s.Capacity = 60000;  // far less than the record: only what is still needed is kept
    CrankSignal quiet;
    quiet.Sync.assign(400000, 128);
    quiet.Volts.assign(quiet.Sync.size(), 0);
    const CrankRun q = Analyse(quiet, s, 20000);
    EXPECT_TRUE(q.Lfc().Started);
    EXPECT_FALSE(q.Lfc().Settling);
    EXPECT_EQ(q.Lfc().NegPulseCount + q.Lfc().PosPulseCount, 0);
    EXPECT_FALSE(q.Lfc().Mem.Overflow);

    // Means of neighbouring 100 ms windows always 200 apart.
    CrankSignal restless = quiet;
    for (std::size_t i = 0; i < restless.Sync.size(); ++i)
        restless.Sync[i] = (i / 10000) % 2 ? 200 : 0;
    const CrankRun r = Analyse(restless, s, 20000);
    EXPECT_FALSE(r.Lfc().Started);
    EXPECT_FALSE(r.Lfc().Mem.Overflow);
    EXPECT_EQ(r.Fed, restless.Sync.size());
    EXPECT_EQ(r.Lfc().MarkCount, 0);
}

TEST(SeekLfcStart, ChatterKeepsItSettlingUntilTheSignalComesNearItsMean) {
    // Full-swing chatter: every 100 ms window has the same mean, but no sample lies near it.
    CrankSignal sig = SyncOnly(Steady(), 2.5);
    const std::size_t until = static_cast<std::size_t>(0.6 * kRate);
    for (std::size_t i = 0; i < until; ++i) sig.Sync[i] = (i / 5) % 2 ? 255 : 0;
    const CrankRun r = Analyse(sig, Alone());
    EXPECT_TRUE(r.Lfc().Started);
    EXPECT_FALSE(r.Lfc().Settling);
    ASSERT_GT(r.Lfc().PosPulseCount, 5);
    EXPECT_GT(r.Lfc().PosPulsePos[0], static_cast<std::int32_t>(until));

    CrankSignal chatter = sig;
    for (std::size_t i = 0; i < chatter.Sync.size(); ++i) chatter.Sync[i] = (i / 5) % 2 ? 255 : 0;
    const CrankRun c = Analyse(chatter, Alone());
    EXPECT_TRUE(c.Lfc().Started);
    EXPECT_TRUE(c.Lfc().Settling);
    EXPECT_EQ(c.Lfc().NegPulseCount + c.Lfc().PosPulseCount, 0);
}

// ---- Polarity ----

struct PolarityCase {
    const char* Name;
    std::uint8_t MarkerLevel;
    std::vector<SyncExtra> Extras;
    bool OldSync;
    std::uint8_t Baseline;
    int Polarity;
};

class Polarity : public testing::TestWithParam<PolarityCase> {};

TEST_P(Polarity, IsDecidedByTheCountsThenTheAreas) {
    const PolarityCase& k = GetParam();
    CrankConfig c = Steady();
    c.MarkerLevel = k.MarkerLevel;
    c.MarkerBaseline = k.Baseline;
    c.ExtraPulses = k.Extras;
    CrankSettings s = Alone();
    s.OldSync = k.OldSync;
    const CrankRun r = Analyse(SyncOnly(c, 1.5), s);
    const TSeekLfcPrm& L = r.Lfc();
    ASSERT_EQ(L.Polarity, k.Polarity);
    // Only the chosen kind is kept.
    if (k.Polarity == 1) {
        EXPECT_GT(L.NegPulseCount, 4);
        EXPECT_EQ(L.PosPulseCount, 0);
        EXPECT_TRUE(L.PosPulsePos.empty());
    } else {
        EXPECT_GT(L.PosPulseCount, 4);
        EXPECT_EQ(L.NegPulseCount, 0);
        EXPECT_TRUE(L.NegPulsePos.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Polarity,
    testing::Values(
        // Three negative pulses per positive one, the positive one the biggest.
        PolarityCase{
            "ThreeNegativePerPositive", 40, {{40, 60}, {70, 60}, {90, 255}}, false, 128, 1},
        PolarityCase{
            "ThreePositivePerNegative", 220, {{40, 200}, {70, 200}, {90, 0}}, false, 128, 2},
        // As many of each: the larger mean area wins.
        PolarityCase{"EqualCountsBigPositive", 250, {{60, 100}}, false, 128, 2},
        PolarityCase{"EqualCountsBigNegative", 5, {{60, 160}}, false, 128, 1},
        // Older records: taken from the level at once, whatever the counts would say.
        PolarityCase{"OldSyncHighLevel", 250, {{40, 150}, {70, 150}, {90, 150}}, true, 200, 2},
        PolarityCase{"OldSyncLowLevel", 10, {{40, 120}, {70, 120}, {90, 120}}, true, 60, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SeekLfcPolarity, OldSyncWithPositiveLevelRecordsNoNegativePulses) {
    CrankConfig c = Steady();
    c.MarkerBaseline = 200;
    c.MarkerLevel = 50;  // the marks are negative, but the level says positive
    CrankSettings s = Alone();
    s.OldSync = true;
    const CrankRun r = Analyse(SyncOnly(c, 1.5), s);
    EXPECT_EQ(r.Lfc().Polarity, 2);
    EXPECT_EQ(r.Lfc().NegPulseCount, 0);
    EXPECT_EQ(r.Lfc().MarkCount, 0);
}

// ---- Lock by the cycle markers ----

struct MarkerLockCase {
    const char* Name;
    double Before;  // s from marker A to the pulse
    bool Locked;
};

class MarkerLock : public testing::TestWithParam<MarkerLockCase> {};

TEST_P(MarkerLock, TakesThePulseNearestToAMarkerWithinAFifthOfTheirSpan) {
    const MarkerLockCase& k = GetParam();
    const CrankSignal sig = SyncOnly(Steady(), 3.0);
    ASSERT_GT(sig.Markers.size(), 15u);
    const double pulse = sig.Markers[8] / kRate;
    CrankSettings s = Alone(650);  // the markers' speed replaces the given one
    s.MarkA = pulse - k.Before;
    s.MarkB = s.MarkA + kCycle;
    const CrankRun r = Analyse(sig, s);
    const TSeekLfcPrm& L = r.Lfc();
    EXPECT_EQ(L.MarkRpm, 800);
    EXPECT_EQ(L.Rpm, 800);
    EXPECT_EQ(L.Locked, k.Locked);
    if (k.Locked) {
        EXPECT_FALSE(L.Finished);
        ASSERT_GT(L.MarkCount, 5);
        EXPECT_EQ(L.Marks[0], sig.Markers[8]);
        // Tracked on to the end, every pulse taken.
        const test::MarkSplit m = SplitMarks(L);
        EXPECT_TRUE(m.Missed.empty());
        EXPECT_EQ(MatchedMarks(m.Found, sig.Markers, 1), L.MarkCount);
        EXPECT_GE(L.MarkCount, static_cast<int>(sig.Markers.size()) - 8 - 2);
    } else {
        EXPECT_TRUE(L.Finished);
        EXPECT_EQ(L.MarkCount, 0);
        EXPECT_EQ(L.KeepPos, L.EndPos);
        EXPECT_LT(r.Fed, sig.Sync.size());  // the caller may stop reading
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MarkerLock,
                         testing::Values(MarkerLockCase{"Near", 0.05, true},
                                         MarkerLockCase{"AtTheLimit", 0.0595, true},
                                         MarkerLockCase{"TooFar", 0.07, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SeekLfcMarkers, WithoutPulsesTheMarkersBecomeTheMarks) {
    CrankSignal flat;
    flat.Sync.assign(static_cast<std::size_t>(2.0 * kRate), 128);
    flat.Volts.assign(flat.Sync.size(), 0);
    CrankSettings s = Alone();
    s.MarkA = 1.15;
    s.MarkB = 1.0;
    const CrankRun r = Analyse(flat, s, 20000);
    const TSeekLfcPrm& L = r.Lfc();
    EXPECT_TRUE(L.Finished);
    ASSERT_EQ(L.MarkCount, 2);
    EXPECT_EQ(L.Marks[0], 100000);
    EXPECT_EQ(L.Marks[1], 115000);
    // The data passed the later marker in the chunk that ends at 1.2 s.
    EXPECT_EQ(r.Fed, 120000u);

    // While the data has not reached the later marker nothing is decided.
    s.MarkA = 2.5;
    s.MarkB = 2.65;
    const CrankRun early = Analyse(flat, s, 20000);
    EXPECT_FALSE(early.Lfc().Finished);
    EXPECT_EQ(early.Lfc().MarkCount, 0);
}

// ---- Chain search without the teeth ----

struct SpeedCase {
    const char* Name;
    int Rpm;  // given; the engine runs at 800
    bool Mismatch;
};

class ChainBySpacing : public testing::TestWithParam<SpeedCase> {};

TEST_P(ChainBySpacing, LocksOnTheBiggestPulsesAndMeasuresTheSpeed) {
    const SpeedCase& k = GetParam();
    CrankConfig c = Steady();
    // Smaller pulses of the other cylinders' sparks.
    c.ExtraPulses = {{40, 170}, {70, 170}, {100, 175}};
    const CrankSignal sig = SyncOnly(c, 4.0);
    const CrankRun r = Analyse(sig, Alone(k.Rpm));
    const TSeekLfcPrm& L = r.Lfc();
    ASSERT_TRUE(L.Locked);
    EXPECT_EQ(L.Polarity, 2);
    const test::MarkSplit m = SplitMarks(L);
    EXPECT_TRUE(m.Missed.empty());
    ASSERT_GE(m.Found.size(), 15u);
    EXPECT_EQ(MatchedMarks(m.Found, sig.Markers, 1), static_cast<int>(m.Found.size()));
    EXPECT_TRUE(L.RpmDone);
    EXPECT_NEAR(L.LfcRpm, 800, 1);
    EXPECT_EQ(L.LfcRpmMismatch, k.Mismatch);
    EXPECT_FALSE(L.FalseMarks);
    EXPECT_FALSE(L.Unstable);
}

INSTANTIATE_TEST_SUITE_P(Table, ChainBySpacing,
                         testing::Values(SpeedCase{"GivenRight", 800, false},
                                         SpeedCase{"GivenLow", 500, true},
                                         SpeedCase{"GivenHigh", 1100, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SeekLfcChain, APulseEveryTurnIsFollowedEveryOtherOneAsFalseMarks) {
    // A wasted-spark pickup: the same pulse every turn at 1000 rpm.
    CrankConfig c = Steady(1000);
    c.ExtraPulses = {{70, 250}};
    const CrankSignal sig = SyncOnly(c, 5.0);
    const CrankRun r = Analyse(sig, Alone(1000));
    const TSeekLfcPrm& L = r.Lfc();
    ASSERT_TRUE(L.Locked);
    EXPECT_NEAR(L.CycleLen, 0.12 * kRate, 2);  // twice the pulse spacing
    ASSERT_GT(L.MarkCount, 10);
    for (std::int32_t k = 1; k < L.MarkCount; ++k)
        EXPECT_NEAR(L.Marks[k] - L.Marks[k - 1], 0.12 * kRate, 2) << k;
    EXPECT_TRUE(L.FalseMarks);
    EXPECT_FALSE(L.Unstable);
}

// ---- Missing marks ----

struct MissCase {
    const char* Name;
    std::vector<int> Skip;
    bool Teeth;
    int Missed;   // negative marks
    bool Relock;  // the chain was given up and found again
};

class MissingMarks : public testing::TestWithParam<MissCase> {};

TEST_P(MissingMarks, AreKeptAsNegativeOrDropTheLock) {
    const MissCase& k = GetParam();
    CrankConfig c = Steady(800, k.Teeth ? 200000 : kRate);
    c.Sensor = CrankSensor::Inductive;
    c.Amplitude = 2;
    c.SkipMarkers = k.Skip;
    const CrankSignal sig = SyncOnly(c, 5.0);
    CrankSettings s = k.Teeth ? test::Settings() : Alone();
    const CrankRun r = Analyse(sig, s);
    const TSeekLfcPrm& L = r.Lfc();
    if (k.Teeth) {
        ASSERT_GT(r.Cps().TeethPerCycle, 0);
    }
    EXPECT_TRUE(L.Locked);

    const test::MarkSplit m = SplitMarks(L);
    EXPECT_EQ(MatchedMarks(m.Found, sig.Markers, 1), static_cast<int>(m.Found.size()));
    ASSERT_EQ(static_cast<int>(m.Missed.size()), k.Missed);
    // Each expected mark lies where its pulse was due: one cycle after the pulse before the
    // gap, plus a cycle per earlier miss.
    const int first = k.Skip.front();
    const std::int32_t before = sig.Markers[first - 1];
    for (std::size_t j = 0; j < m.Missed.size(); ++j)
        EXPECT_NEAR(m.Missed[j], before + (j + 1.0) * kCycle * c.Rate, 0.002 * c.Rate) << j;
    // Marks go on after the gap.
    EXPECT_GT(m.Found.back(), sig.Markers[k.Skip.back()]);
    EXPECT_EQ(L.MarkBase > 0, k.Relock);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MissingMarks,
    testing::Values(MissCase{"OneWithTeeth", {12}, true, 1, false},
                    MissCase{"FourWithTeeth", {12, 13, 14, 15}, true, 4, false},
                    MissCase{"TwoWithoutTeeth", {12, 13}, false, 2, false},
                    // The third miss gives the chain up: it is not stored.
                    MissCase{"ThreeWithoutTeeth", {12, 13, 14}, false, 2, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SeekLfcTracking, ManyMissesMakeTheMarksUnstable) {
    for (const bool gaps : {false, true}) {
        CrankConfig c = Steady();
        if (gaps)
            for (int k = 12; k < 60; k += 2) c.SkipMarkers.push_back(k);  // every other one
        const CrankRun r = Analyse(SyncOnly(c, 7.0), Alone());
        const TSeekLfcPrm& L = r.Lfc();
        ASSERT_GT(L.MarkCount, 30) << gaps;
        EXPECT_TRUE(L.Locked) << gaps;  // never three in a row
        EXPECT_EQ(L.Unstable, gaps);
        EXPECT_EQ(L.Misses > 0, gaps);
    }
}

// ---- Chunks and stream shifts ----

TEST(SeekLfcChunks, SameMarksWhateverTheChunkSize) {
    CrankConfig c = Steady();
    c.ExtraPulses = {{40, 170}, {70, 80}};
    c.Noise = 0;
    const CrankSignal sig = SyncOnly(c, 4.0);
    const CrankRun whole = Analyse(sig, Alone(), sig.Sync.size());
    ASSERT_GT(whole.Lfc().MarkCount, 10);
    for (const std::size_t chunk : {997, 4096, 30000}) {
        CrankSettings s = Alone();
        s.Capacity = 40000;  // shifts every few chunks
        const CrankRun r = Analyse(sig, s, chunk);
        ASSERT_FALSE(r.Lfc().Mem.Overflow) << chunk;
        EXPECT_GT(r.Lfc().BasePos, 0) << chunk;
        ASSERT_EQ(r.Lfc().MarkCount, whole.Lfc().MarkCount) << chunk;
        for (std::int32_t k = 0; k < r.Lfc().MarkCount; ++k)
            EXPECT_EQ(r.Lfc().Marks[k], whole.Lfc().Marks[k]) << chunk << " mark " << k;
        EXPECT_EQ(r.Lfc().PosPulseCount, whole.Lfc().PosPulseCount) << chunk;
    }
}

// ---- Outside input ----

TEST(SeekLfcGuards, DegenerateSettingsNeverCrashOrHang) {
    const CrankSignal sig = SyncOnly(Steady(), 2.0);
    // No buffer: nothing happens.
    TSeekLfcPrm none;
    none.EndPos = 100;
    SeekLfc(none);
    EXPECT_FALSE(none.Started);

    // No rate, or one whose 100 ms windows never fit the buffer: the seeking never starts.
    for (const double rate : {0.0, -5.0, 1e12}) {
        CrankSettings odd = Alone();
        odd.Rate = rate;
        const CrankRun z = Analyse(sig, odd);
        EXPECT_FALSE(z.Lfc().Started) << rate;
        EXPECT_EQ(z.Fed, sig.Sync.size()) << rate;
    }

    // No speed and no markers: pulses are found, but no chain can be judged.
    const CrankRun noRpm = Analyse(sig, Alone(0));
    EXPECT_GT(noRpm.Lfc().PosPulseCount, 8);
    EXPECT_FALSE(noRpm.Lfc().Locked);
    EXPECT_EQ(noRpm.Lfc().MarkCount, 0);

    // A write end past the buffer is held to it.
    TSeekLfcPrm small;
    SeekLfcInit(small, 1000);
    small.Rate = kRate;
    small.Rpm = 800;
    small.EndPos = 5000;
    SeekLfc(small);
    EXPECT_EQ(small.EndPos, 1000);

    // Calls without new samples change nothing.
    CrankRun again(Alone());
    test::Feed(again, {}, sig.Sync, 65536);
    ASSERT_FALSE(again.Analysis.Done());
    const std::int32_t marks = again.Lfc().MarkCount, cur = again.Lfc().CurPos;
    EXPECT_TRUE(again.Analysis.Feed({}, {}));
    EXPECT_TRUE(again.Analysis.Feed({}, {}));
    EXPECT_EQ(again.Lfc().MarkCount, marks);
    EXPECT_EQ(again.Lfc().CurPos, cur);
}

}  // namespace
}  // namespace vx
