// The first-cylinder marks of the cylinder comparison, the cycle length they follow, and
// cancelling a detector or the mark search from the progress sink.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "sim/CompareSignals.h"

namespace vx {
namespace {

constexpr double kRate = 10000;

// Bytes resting at 128 with pulses of `level` for `width` samples at each position.
std::vector<std::uint8_t> Pulses(std::size_t n, const std::vector<std::pair<std::size_t, int>>& at,
                                 std::size_t width = 20) {
    std::vector<std::uint8_t> s(n, 128);
    for (const auto& [p, level] : at)
        for (std::size_t i = p; i < p + width && i < n; ++i)
            s[i] = static_cast<std::uint8_t>(level);
    return s;
}

TEST(CompareMarks, PolarityFollowsCountsThenDepths) {
    const struct {
        const char* Name;
        int NegativeEvery, PositiveEvery;  // a pulse every k slots (0: none)
        int NegativeLevel, PositiveLevel;
        bool Marks;
    } cases[] = {
        {"negative only", 1, 0, 40, 0, true},
        {"positive only", 0, 1, 0, 216, true},
        {"equal counts and depths", 1, 1, 60, 196, false},
        {"equal counts, negative 6 x deeper", 1, 1, 56, 150, true},
        {"equal counts, depths within 4 x", 1, 1, 60, 170, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::pair<std::size_t, int>> at;
        for (std::size_t k = 0; k < 40; ++k) {
            if (c.NegativeEvery > 0) at.push_back({200 + 1500 * k, c.NegativeLevel});
            if (c.PositiveEvery > 0) at.push_back({900 + 1500 * k, c.PositiveLevel});
        }
        CmpRun run;
        run.Rate = kRate;
        run.Sync = Pulses(62000, at);
        SeekCmpSyncMarks(run);
        EXPECT_EQ(!run.Marks.empty(), c.Marks);
    }
}

TEST(CompareMarks, WithoutEventsTheChainRunsToTheEndOfTheRecord) {
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpSlotSines(e, CmpSlotSines{}, kRate, 8);
    CmpRun run;
    run.Rate = kRate;
    run.Sync = r.Sync;
    SeekCmpSyncMarks(run);
    const auto& planted = r.MarkPositions;
    ASSERT_GT(planted.size(), 40u);
    // The first mark is sought after the first pulse, and the last pulse is never taken.
    ASSERT_EQ(run.Marks.size(), planted.size() - 2);
    for (std::size_t k = 0; k < run.Marks.size(); ++k) EXPECT_EQ(run.Marks[k], planted[k + 1]) << k;
}

TEST(CompareMarks, WithEventsTheChainStopsAtTwenty) {
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpInjectors(e, CmpInjectors{}, kRate, 8);
    CmpRun run;
    run.Rate = kRate;
    run.Signal = r.Signal;
    run.Sync = r.Sync;
    DetectInjectorPulses(run);
    ASSERT_GT(run.CycleStart.size(), 30u);
    SeekCmpSyncMarks(run);
    ASSERT_EQ(run.Marks.size(), 20u);
    for (std::size_t k = 1; k < run.Marks.size(); ++k)
        EXPECT_EQ(run.Marks[k] - run.Marks[k - 1], 1500) << k;
    EXPECT_GE(run.Marks[0], run.Events[0]);
}

TEST(CompareMarks, TheFirstMarkStandsOutByItsArea) {
    // A pulse per cylinder, cylinder 1's deeper; the record starts at cylinder 3's.
    std::vector<std::pair<std::size_t, int>> at;
    for (std::size_t k = 0; k < 4 * 30; ++k)
        at.push_back({100 + 375 * k, (k + 2) % 4 == 0 ? 40 : 100});
    CmpRun run;
    run.Rate = kRate;
    run.Sync = Pulses(46000, at);
    SeekCmpSyncMarks(run);
    ASSERT_GT(run.Marks.size(), 20u);
    for (std::size_t k = 0; k < run.Marks.size(); ++k)
        EXPECT_EQ(run.Marks[k], 100 + 375 * (2 + 4 * k)) << k;
}

TEST(CompareMarks, TheFirstMarkCountsEachNeighbourRatioUpToTwo) {
    // Two cylinders, four pulses of areas a0..a3, none a cycle after pulse 1 or 2, so the
    // scores are 0.5 min(2, a1 / a0) + 0.5 min(2, a1 / a2) and 0.5 min(2, a2 / a1) +
    // 0.5 min(2, a2 / a3); the first of equal best scores is the mark.
    const struct {
        const char* Name;
        int Depth[4];  // area 20 depth
        double Mark;
    } cases[] = {
        // 1 + 0.4545 against 0.55 + 1 (a1 / a0 = 7.7 counts as 2).
        {"pulse 1 7.7 times its predecessor", {13, 100, 110, 55}, 5600},
        // 0.909 + 0.5556 against 0.45 + 1 (a2 / a3 = 6.9 counts as 2).
        {"pulse 2 6.9 times its successor", {55, 100, 90, 13}, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CmpRun run;
        run.Rate = kRate;
        run.N = 2;
        run.Sync = Pulses(8000, {{200, 128 - c.Depth[0]},
                                 {1000, 128 - c.Depth[1]},
                                 {5600, 128 - c.Depth[2]},
                                 {6500, 128 - c.Depth[3]}});
        SeekCmpSyncMarks(run);
        EXPECT_EQ(run.Marks, std::vector<double>{c.Mark});
    }
}

TEST(CompareMarks, TheChainTakesALookAlikeOrANearPulse) {
    // One cylinder at 10 kHz (a cycle of 1500 samples). The first mark is pulse 1 (area
    // 2000); one pulse lies at an offset o from where the next mark is expected and is
    // weighted rnd((1 - |o| / s) area), s being 2 cycles without detector cycles and one
    // with them. It is the next mark when 2000 / weight <= 2 (3 with detector cycles) or
    // when 1 - o / 1500 >= 0.75; without detector cycles only pulses up to 0.75 cycles
    // past the expected position are looked at.
    const struct {
        const char* Name;
        bool Cycles;
        int Offset, Depth;  // area 20 depth
        bool Taken;
    } cases[] = {
        {"weight 1005: 1.99 times smaller", false, 750, 67, true},
        {"weight 990: 2.02 times smaller", false, 750, 66, false},
        {"with cycles, weight 670: 2.99 times smaller", true, 750, 67, true},
        {"with cycles, weight 660: 3.03 times smaller", true, 750, 66, false},
        {"small, 0.24 cycles late", false, 360, 13, true},
        {"small, 0.26 cycles late", false, 390, 13, false},
        {"with cycles, small, 0.24 cycles late", true, 360, 13, true},
        {"with cycles, small, 0.26 cycles late", true, 390, 13, false},
        {"large, 1120 samples late", false, 1120, 128, true},
        {"large, 1130 samples late", false, 1130, 128, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        CmpRun run;
        run.Rate = kRate;
        run.N = 1;
        if (c.Cycles) {
            run.CycleStart = {0, 100000};
            run.CycleLength = {1500, 1500};
        }
        const std::size_t candidate = 2500 + 1500 + static_cast<std::size_t>(c.Offset);
        run.Sync = Pulses(12000, {{200, 28}, {2500, 28}, {candidate, 128 - c.Depth}, {10000, 28}});
        SeekCmpSyncMarks(run);
        const std::vector<double> want =
            c.Taken ? std::vector<double>{2500, double(candidate)} : std::vector<double>{2500};
        EXPECT_EQ(run.Marks, want);
    }
}

TEST(CompareMarks, CycleLengthAtGivesTheNextCyclesLength) {
    CmpRun run;
    run.CycleStart = {100, 1100, 2150, 3200};
    run.CycleLength = {1000, 1050.5, 1050, 990};
    const struct {
        double Position;
        std::optional<std::int64_t> Length;
    } cases[] = {
        {99, std::nullopt},  // before the first cycle
        {100, 1050},         // rnd(1050.5): halves to even
        {1100, 1050},        // the first pair that holds it
        {1101, 1050},       {2150, 1050},         {2151, 990},
        {3200, 990},        {3201, std::nullopt},  // in the last cycle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Position);
        EXPECT_EQ(CycleLengthAt(run, c.Position), c.Length);
    }
    run.CycleStart.resize(1);
    run.CycleLength.resize(1);
    EXPECT_EQ(CycleLengthAt(run, 100), std::nullopt);
}

TEST(CompareCancel, ACancelAtThePollReturnsAtOnce) {
    const CmpEngine e;
    const CmpSimRecord r = MakeCmpInjectors(e, CmpInjectors{}, kRate, 30);
    const std::int64_t n = static_cast<std::int64_t>(r.Signal.size());
    for (const int stopAt : {1, 3}) {
        for (const int type : {2, -1}) {  // -1: the mark search
            SCOPED_TRACE("poll " + std::to_string(stopAt) + " type " + std::to_string(type));
            std::int64_t clock = 0;
            int calls = 0;
            std::vector<std::int64_t> done;
            TProgressSink sink(
                [&](std::int64_t d, std::int64_t) {
                    done.push_back(d);
                    return ++calls == stopAt;
                },
                [&] { return clock += 51; });  // every poll reaches the window
            CmpRun run;
            run.Rate = kRate;
            run.Signal = r.Signal;
            run.Sync = r.Sync;
            run.Progress = &sink;
            run.ProgressTotal = 2 * n;
            if (type > 0) {
                DetectCmpEvents(run, type);
            } else {
                SeekCmpSyncMarks(run);
            }
            EXPECT_TRUE(run.Cancelled);
            EXPECT_EQ(calls, stopAt);
            EXPECT_TRUE(run.CycleStart.empty());
            EXPECT_TRUE(run.Marks.empty());
            const std::int64_t reached = (stopAt - 1) * kCmpPollStride;
            for (const double v : run.Events)
                EXPECT_LT(v, reached + 1) << "nothing after the cancel";
            ASSERT_EQ(done.size(), static_cast<std::size_t>(stopAt));
            // The mark search counts on from the detector's n (the detector's scan may
            // start a few samples in).
            const std::int64_t told = done.back() - (type > 0 ? 0 : n);
            EXPECT_GE(told, reached);
            EXPECT_LT(told, reached + 100);
        }
    }
}

}  // namespace
}  // namespace vx
