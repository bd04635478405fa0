// The secondary analysis' statistics on hand-made chains: the misfire rule on the spark
// intervals, the classes of the speed change and the options that count them, missing
// sparks, the unevenness shares, the storage-time units and the full refill.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "analyses/secondary/engine/SecStatistics.h"

namespace vx {
namespace {

constexpr double kRate = 1e6;
constexpr std::int64_t kInterval = 37500;  // 800 rpm, 4 cylinders

// A classic 4-cylinder chain with the given intervals after its first spark, every cycle
// with its measurements, and the frames of four cycles each from cycle 0 (frame speeds
// given or from the cycle's length).
struct TChain {
    TSecCalcPrm Prm;

    explicit TChain(const std::vector<std::int64_t>& intervals,
                    std::uint8_t mode = kSecModeClassic) {
        Prm.Settings.Mode = mode;
        Prm.Settings.CylinderCount = 4;
        Prm.Work.ResultHeader.Rate = kRate;
        Prm.Work.DwellDegFactor = 90;
        Prm.Work.DwellPctFactor = 100;
        std::int64_t pos = 1000;
        for (std::size_t i = 0; i <= intervals.size(); ++i) {
            TSparkCycle c;
            c.Kind = i == 0 ? skChain : skStrong;
            c.Position = pos;
            c.BreakdownVoltage = -10 - static_cast<double>(i % 4);
            c.BurnVoltage = -1.5;
            c.BurnSamples = 1500;
            c.DwellSamples = 3000;
            Prm.Results.Cycles.push_back(c);
            if (i < intervals.size()) pos += intervals[i];
        }
    }
    // Frames of four cycles from cycle first on, while a next cycle exists.
    void Frames(std::int64_t first = 0, const std::vector<double>& rpm = {}) {
        const auto& cy = Prm.Results.Cycles;
        for (std::int64_t c = first; c + 4 < static_cast<std::int64_t>(cy.size()); c += 4) {
            TSecFrame f;
            for (int i = 0; i < 4; ++i) f.CycleIndex[static_cast<std::size_t>(i)] = c + i;
            const std::size_t j = Prm.Results.Frames.size();
            f.Rpm = j < rpm.size()
                        ? rpm[j]
                        : kRate * 120 /
                              static_cast<double>(cy[static_cast<std::size_t>(c + 4)].Position -
                                                  cy[static_cast<std::size_t>(c)].Position);
            Prm.Results.Frames.push_back(f);
        }
        Prm.Results.FrameCount = static_cast<std::int64_t>(Prm.Results.Frames.size());
    }
};

std::vector<std::int64_t> Even(int n) {
    return std::vector<std::int64_t>(static_cast<std::size_t>(n), kInterval);
}

std::int64_t Counted(const TSecStatistics& st) {
    std::int64_t n = 0;
    for (const auto& cls : st.MisfireBars)
        for (std::int64_t v : cls) n += v;
    return n;
}

TEST(SecondaryMisfire, ALongIntervalIsTheMisfireOfTheCylinderBeforeIt) {
    const struct {
        double Stretch;
        // The marks (x on the cycle-time page) per slot. The interval after the long one
        // is predicted short from it, so the spark after the long interval's end reads
        // long by the same share.
        std::array<std::vector<double>, 4> Marks;
    } cases[] = {{0.06, {{{3.0}, {}, {2.5}, {}}}}, {0.04, {{{}, {}, {}, {}}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stretch);
        // Cycles 0..12; the interval from cycle 6 (frame 2, slot 2) to 7 is longer.
        std::vector<std::int64_t> iv = Even(12);
        iv[6] = std::llround(kInterval * (1 + c.Stretch));
        TChain ch(iv);
        ch.Frames();
        ASSERT_EQ(ch.Prm.Results.FrameCount, 3);
        TSecStatistics st;
        TSecStatRequest rq;
        rq.Options.FailRpmIdle = true;  // steady speed counts too
        FillStatistics(ch.Prm, st, rq);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const auto s = static_cast<std::size_t>(i);
            std::vector<double> marks;
            for (const TStatPoint& p : st.StatF[s]) marks.push_back(p.X);
            EXPECT_EQ(marks, c.Marks[s]);
            EXPECT_EQ(st.MisfireBars[kMisfireSteady][s], static_cast<std::int64_t>(marks.size()));
            EXPECT_EQ(st.Lines[spMisfire][s].size(), marks.size());
        }
        if (!c.Marks[2].empty()) {
            EXPECT_EQ(st.StatF[2][0].Y, 1);
            EXPECT_EQ(st.Lines[spMisfire][2][0].X, 2);
        }
        // The deviation of that slot: three equal intervals predict the fourth.
        const TStatSeries& d = st.StatD[2];
        const auto it =
            std::find_if(d.begin(), d.end(), [](const TStatPoint& p) { return p.X == 2.5; });
        ASSERT_NE(it, d.end());
        EXPECT_NEAR(it->Y, c.Stretch * 100, 1e-3);
    }
}

TEST(SecondaryMisfire, ClassesAndTheOptionsThatCountThem) {
    // A misfire in each frame's slot 1 (every frame from the second).
    std::vector<std::int64_t> iv = Even(19);
    for (int k = 5; k < 19; k += 4) iv[static_cast<std::size_t>(k)] = kInterval * 110 / 100;
    const struct {
        const char* Name;
        std::vector<double> Rpm;  // per frame
        bool Down, Idle;
        std::array<std::int64_t, 3> Counts;  // classes 0, 1, 2
    } cases[] = {
        {"constant speed, defaults: marked, not counted",
         {800, 800, 800, 800},
         false,
         false,
         {0, 0, 0}},
        {"constant speed, idle option", {800, 800, 800, 800}, false, true, {0, 3, 0}},
        {"rising over 2.5 % a frame is always counted",
         {800, 830, 860, 890},
         false,
         false,
         {0, 0, 3}},
        {"rising 2 % a frame is steady", {800, 816, 832, 849}, false, false, {0, 0, 0}},
        {"falling above 1400 rpm with the down option",
         {2000, 1980, 1960, 1940},
         true,
         false,
         {3, 0, 0}},
        {"falling, defaults", {2000, 1980, 1960, 1940}, false, false, {0, 0, 0}},
        {"falling below 1400 is steady", {1300, 1280, 1260, 1240}, true, true, {0, 3, 0}},
        // Just either side of each limit: a rise of 2.52 % and of 2.48 % of the frame's
        // speed, a fall of 0.77 % and of 0.73 %, a fall from 1410 and then from 1395 rpm.
        {"rising 2.52 % a frame", {1000, 1025.85, 1052.37, 1079.58}, false, false, {0, 0, 3}},
        {"rising 2.48 % a frame", {1000, 1025.43, 1051.51, 1078.25}, false, true, {0, 3, 0}},
        {"falling 0.77 % a frame", {2000, 1984.72, 1969.56, 1954.51}, true, true, {3, 0, 0}},
        {"falling 0.73 % a frame", {2000, 1985.51, 1971.12, 1956.83}, true, true, {0, 3, 0}},
        {"falling from 1410, then from 1395", {1410, 1395, 1380, 1365}, true, true, {1, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TChain ch(iv);
        ch.Frames(0, c.Rpm);
        ASSERT_EQ(ch.Prm.Results.FrameCount, 4);
        TSecStatistics st;
        TSecStatRequest rq;
        rq.Options.FailRpmDown = c.Down;
        rq.Options.FailRpmIdle = c.Idle;
        FillStatistics(ch.Prm, st, rq);
        EXPECT_EQ(st.StatF[1].size(), 3u);  // the cycle-time page marks every one
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(st.MisfireBars[static_cast<std::size_t>(k)][1],
                      c.Counts[static_cast<std::size_t>(k)])
                << k;
        const std::int64_t counted = c.Counts[0] + c.Counts[1] + c.Counts[2];
        ASSERT_EQ(st.Lines[spMisfire][1].size(), static_cast<std::size_t>(counted));
        for (std::int64_t k = 0; k < counted; ++k)
            EXPECT_EQ(st.Lines[spMisfire][1][static_cast<std::size_t>(k)].Y,
                      static_cast<double>(k + 1));
        // Slot 3 reads the interval after each long one as long (predicted short).
        EXPECT_EQ(st.StatF[3].size(), 3u);
        EXPECT_EQ(Counted(st), 2 * counted);
    }
}

TEST(SecondaryMisfire, AMissingSparkIsClassifiedLikeAMisfire) {
    TChain ch(Even(16));
    // The first frame's slot 3 and the third frame's slot 0 are missing sparks.
    ch.Prm.Results.Cycles[3].Kind = skMissing;
    ch.Prm.Results.Cycles[8].Kind = skMissing;
    ch.Frames(0, {800, 800, 900, 900});
    TSecStatistics st;
    FillStatistics(ch.Prm, st, {});
    // First frame: class 1, not counted by default; third frame rising 12 %: class 2.
    EXPECT_EQ(st.MisfireBars[kMisfireSteady][3], 0);
    EXPECT_EQ(st.MisfireBars[kMisfireRising][0], 1);
    // The missing cylinder gets no values in its frame; the others do.
    const auto xs = [](const TStatSeries& s) {
        std::vector<double> x;
        for (const TStatPoint& p : s) x.push_back(p.X);
        return x;
    };
    EXPECT_EQ(xs(st.Lines[spBreakdown][3]), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(xs(st.Lines[spStorage][0]), (std::vector<double>{1, 2, 4}));
    EXPECT_EQ(xs(st.Lines[spBurnTime][1]), (std::vector<double>{1, 2, 3, 4}));
    // With the idle option the first frame's missing spark counts as class 1.
    TChain again(Even(16));
    again.Prm.Results.Cycles[3].Kind = skMissing;
    again.Frames(0, {800, 800, 900, 900});
    TSecStatistics st2;
    TSecStatRequest rq;
    rq.Options.FailRpmIdle = true;
    FillStatistics(again.Prm, st2, rq);
    EXPECT_EQ(st2.MisfireBars[kMisfireSteady][3], 1);
}

TEST(SecondaryMisfire, UnevennessOnlyFromWholeFrames) {
    // Frame 0 holds cycles 0 and 1 (no two intervals before them); frame 2 a missing spark;
    // frames 1, 3 and 4 are whole, frame 3 with a lengthened slot.
    std::vector<std::int64_t> iv = Even(20);
    iv[13] = kInterval * 104 / 100;
    TChain ch(iv);
    ch.Prm.Results.Cycles[9].Kind = skMissing;
    ch.Frames();
    ASSERT_EQ(ch.Prm.Results.FrameCount, 5);
    TSecStatistics st;
    const bool lastShares = FillStatistics(ch.Prm, st, {});
    double total = 0;
    for (double v : st.Unevenness) total += v;
    // Frames 1, 3 and 4 add 100 each.
    EXPECT_NEAR(total, 300, 1e-9);
    EXPECT_GT(st.Unevenness[1], st.Unevenness[0]);  // the lengthened interval's cylinder
    EXPECT_TRUE(lastShares);                        // the pie of all frames changes
}

TEST(SecondaryCycleTimePage, FiguresOfAShortChain) {
    // 4 cylinders at 800 rpm: 37.5 ms a spark at 1 MHz; the interval from cycle 7 to 8 is
    // 4 % long (39 ms). One frame of four cycles at a time, from cycle 4 or cycle 8.
    // Per slot of cycle c: F, G the two intervals before it, T its own; the interval
    // change is T - G in ms, the deviation (T - G^2 / F) / (G^2 / F) in %, the speed
    // 1e6 x 120 / 4 / T rpm, and the share (d / 4 + 25) x 100 / their sum.
    //  - cycles 4..7: only slot 3 has T = 39 ms after 37.5 and 37.5: change +1.5 ms,
    //    deviation +4 %, 769.23 rpm; shares 25 x 100 / 101 = 24.75 and 26 x 100 / 101 =
    //    25.74.
    //  - cycles 8..11: slot 0 has G = 39 ms: change -1.5 ms, predicted 39^2 / 37.5 =
    //    40.56 ms, deviation (37.5 - 40.56) / 40.56 = -7.544 %; slot 1 has F = 39 ms,
    //    G = T = 37.5: no change, predicted 37.5^2 / 39, deviation 39 / 37.5 - 1 = +4 %;
    //    shares of 23.114, 26, 25, 25 over 99.114.
    const struct {
        std::int64_t First;
        std::array<double, 4> Change, Deviation, Rpm, Shares;
    } cases[] = {
        {4,
         {0, 0, 0, 1.5},
         {0, 0, 0, 4},
         {800, 800, 800, 120e6 / 4 / 39000},
         {2500.0 / 101, 2500.0 / 101, 2500.0 / 101, 2600.0 / 101}},
        {8,
         {-1.5, 0, 0, 0},
         {-7.5444, 4, 0, 0},
         {800, 800, 800, 800},
         {23.3205, 26.2324, 25.2235, 25.2235}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.First);
        std::vector<std::int64_t> iv = Even(12);
        iv[7] = 39000;
        TChain ch(iv);
        TSecFrame f;
        for (int i = 0; i < 4; ++i) f.CycleIndex[static_cast<std::size_t>(i)] = c.First + i;
        f.Rpm = 800;
        ch.Prm.Results.Frames = {f};
        ch.Prm.Results.FrameCount = 1;
        TSecStatistics st;
        FillStatistics(ch.Prm, st, {});
        ASSERT_EQ(st.StatRpm.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const double xs = 1 + static_cast<double>(i) / 4;
            ASSERT_EQ(st.StatT[i].size(), 1u);
            ASSERT_EQ(st.StatD[i].size(), 1u);
            EXPECT_DOUBLE_EQ(st.StatT[i][0].X, xs);
            EXPECT_NEAR(st.StatT[i][0].Y, c.Change[i], 1e-9);
            EXPECT_NEAR(st.StatD[i][0].Y, c.Deviation[i], 1e-4);
            EXPECT_DOUBLE_EQ(st.StatRpm[i].X, xs);
            EXPECT_NEAR(st.StatRpm[i].Y, c.Rpm[i], 1e-9);
            EXPECT_NEAR(st.Unevenness[i], c.Shares[i], 1e-4);
            EXPECT_TRUE(st.StatF[i].empty());  // 4 % is no misfire
        }
    }
}

TEST(SecondaryMisfire, IntervalsOfNoLengthAreLeftOutNotDividedBy) {
    std::vector<std::int64_t> iv = Even(12);
    iv[4] = 0;  // two cycles at one position: F or G of the next slots is 0
    TChain ch(iv);
    ch.Frames();
    TSecStatistics st;
    FillStatistics(ch.Prm, st, {});
    for (const auto& s : {st.StatD, st.StatT, st.StatF})
        for (const TStatSeries& line : s)
            for (const TStatPoint& p : line) EXPECT_TRUE(std::isfinite(p.Y));
    for (const TStatPoint& p : st.StatRpm) EXPECT_TRUE(std::isfinite(p.Y));
    for (double v : st.Unevenness) EXPECT_TRUE(std::isfinite(v));
}

TEST(SecondaryStorage, UnitsAndTheFullRefill) {
    // A dwell of a quarter of each interval.
    TChain ch(Even(12));
    for (TSparkCycle& c : ch.Prm.Results.Cycles) c.DwellSamples = kInterval / 4;
    ch.Frames();
    TSecStatistics st;
    TSecStatRequest rq;
    rq.Options.FailRpmIdle = true;
    FillStatistics(ch.Prm, st, rq);
    ASSERT_EQ(st.Lines[spStorage][0].size(), 3u);
    EXPECT_DOUBLE_EQ(st.Lines[spStorage][0][0].Y, 9.375);  // ms
    const TSecStatistics before = st;
    const struct {
        TStorageUnit Unit;
        double Value;
    } cases[] = {
        {TStorageUnit::Degrees, 22.5}, {TStorageUnit::Percent, 25}, {TStorageUnit::Ms, 9.375}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Unit));
        TSecStatRequest full;
        full.Full = true;
        full.Unit = c.Unit;
        FillStatistics(ch.Prm, st, full);
        for (int i = 0; i < 4; ++i) {
            const TStatSeries& line = st.Lines[spStorage][static_cast<std::size_t>(i)];
            ASSERT_EQ(line.size(), 3u);
            for (const TStatPoint& p : line) EXPECT_DOUBLE_EQ(p.Y, c.Value);
            EXPECT_DOUBLE_EQ(st.Bars[spStorage][static_cast<std::size_t>(i)].Mean, c.Value);
        }
        // Only the storage lines change.
        for (int p : {spBreakdown, spBurnVoltage, spBurnTime, spMisfire})
            EXPECT_EQ(st.Lines[static_cast<std::size_t>(p)],
                      before.Lines[static_cast<std::size_t>(p)]);
        EXPECT_EQ(st.RpmLines, before.RpmLines);
        EXPECT_EQ(st.StatD, before.StatD);
        EXPECT_EQ(st.MisfireBars, before.MisfireBars);
        EXPECT_EQ(ch.Prm.Results.FramesShown, 3);
    }
}

TEST(SecondaryStorage, IncrementalFillAddsEachFrameOnce) {
    TChain ch(Even(20));
    ch.Frames();
    ASSERT_EQ(ch.Prm.Results.FrameCount, 5);
    // The first two frames, then the rest.
    TSecResults& res = ch.Prm.Results;
    const TSecFrameList all = res.Frames;
    res.Frames.resize(2);
    res.FrameCount = 2;
    TSecStatistics st;
    TSecStatRequest rq;
    rq.Live = true;
    FillStatistics(ch.Prm, st, rq);
    EXPECT_EQ(res.FramesShown, 2);
    res.Frames = all;
    res.FrameCount = 5;
    FillStatistics(ch.Prm, st, rq);
    EXPECT_EQ(res.FramesShown, 5);
    TSecStatistics once;
    res.FramesShown = 0;
    FillStatistics(ch.Prm, once, rq);
    EXPECT_EQ(st.Lines, once.Lines);
    EXPECT_EQ(st.RpmLines, once.RpmLines);
    EXPECT_EQ(st.StatT, once.StatT);
    EXPECT_EQ(st.Unevenness, once.Unevenness);
    ASSERT_TRUE(st.Bars[spBreakdown][1].Valid);
    EXPECT_DOUBLE_EQ(st.Bars[spBreakdown][1].Min, 11);
    EXPECT_DOUBLE_EQ(st.Bars[spBreakdown][1].Max, 11);
    EXPECT_FALSE(st.Bars[spBreakdown][5].Valid);
    EXPECT_EQ(st.RangeFirst, 1);
    EXPECT_EQ(st.RangeLast, 5);
}

TEST(SecondaryStorage, LiveScrollBarsCoverTheLast50Frames) {
    TChain ch(Even(4 * 60 + 1));
    ch.Frames();
    ASSERT_EQ(ch.Prm.Results.FrameCount, 60);
    TSecStatistics st;
    TSecStatRequest rq;
    rq.Live = true;
    FillStatistics(ch.Prm, st, rq);
    EXPECT_EQ(st.RangeFirst, 11);
    EXPECT_EQ(st.RangeLast, 60);
}

TEST(SecondaryStorage, SequentialFramesFillTheirCylinder) {
    TChain ch(Even(6), kSecModeSequential);
    for (std::int64_t c = 0; c + 1 < 7; ++c) {
        TSecFrame f;
        f.Cylinder = c < 3 ? 0 : 1;
        f.CycleIndex[f.Cylinder] = c;
        f.Rpm = 800;
        ch.Prm.Results.Frames.push_back(f);
    }
    ch.Prm.Results.Cycles[4].Kind = skMissing;
    ch.Prm.Results.FrameCount = 6;
    TSecStatistics st;
    TSecStatRequest rq;
    rq.Options.FailRpmIdle = true;
    FillStatistics(ch.Prm, st, rq);
    EXPECT_EQ(st.Lines[spBreakdown][0].size(), 3u);
    EXPECT_EQ(st.Lines[spBreakdown][1].size(), 2u);
    EXPECT_EQ(st.MisfireBars[kMisfireSteady][1], 1);
    EXPECT_TRUE(st.StatD[0].empty());  // no cycle-time test in this mode
}

}  // namespace
}  // namespace vx
