// The spark detection on simulated secondary voltages: the learning of the thresholds,
// the candidate rules, the burn-end and charge runs, the automatic inversion, DIS pairs,
// and the sparks planted by the generator found where it put them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analyses/secondary/engine/SecEventRuns.h"
#include "sim/Generators.h"
#include "tests/analyses/secondary/SecondaryFixture.h"

namespace vx {
namespace {

using test::TSecRecord;

// A record analysed whole, chunk by chunk as the record driver loads it.
struct TAnalysed {
    TResultList List;
    TSecEngine Engine{List};
    std::unique_ptr<TSecRecord> Record;

    // after: what a test watches after each analysis step.
    using TAfterStep = std::function<void(TSecEngine&)>;
    explicit TAnalysed(const SecondaryIgnition& p, bool dis = false, TAfterStep after = {}) {
        Run(MakeSecondaryIgnition(p), p.Rate, dis, after);
    }
    TAnalysed(const SecondaryRecord& r, double rate, bool dis = false, TAfterStep after = {},
              std::int64_t elements = kSecBufferElements) {
        Engine.BufferElements = elements;
        Run(r, rate, dis, after);
    }
    void Run(const SecondaryRecord& r, double rate, bool dis, const TAfterStep& after) {
        Record = std::make_unique<TSecRecord>(r, rate);
        EXPECT_TRUE(Record->Ok());
        Record->SetUp(Engine, dis);
        EXPECT_TRUE(Engine.PrepareCalc(true));
        Engine.RunChunks(static_cast<std::int64_t>(Engine.Prm.Work.Source.Header.Samples),
                         kSecChunk, [&] {
                             if (after) after(Engine);
                             return true;
                         });
    }
    const TSecWork& W() const { return Engine.Prm.Work; }
};

SecondaryIgnition Classic(double seconds = 2) {
    SecondaryIgnition p;
    p.Seconds = seconds;
    return p;
}

TEST(SecondaryDetect, PlantedSparksGiveTheirEntries) {
    const SecondaryIgnition p = Classic();
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    TAnalysed a(r, p.Rate);
    const TSecWork& w = a.W();
    ASSERT_EQ(w.Learned, 1);
    EXPECT_EQ(w.CalcError, 0);
    const auto near = [](const std::vector<std::int64_t>& list, std::int64_t at, std::int64_t from,
                         std::int64_t to) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i] >= at + from && list[i] <= at + to) return static_cast<std::int64_t>(i);
        return std::int64_t{-1};
    };
    // The chain moved the list cursors on: each candidate is scored against all entries.
    a.Engine.Prm.Work.StepCursor = a.Engine.Prm.Work.BurnCursor = a.Engine.Prm.Work.ChargeCursor =
        0;
    int checked = 0;
    for (std::size_t k = 0; k < r.Expected.Sparks.size(); ++k) {
        const std::int64_t at = r.Expected.Sparks[k];
        // Sparks after the learning, with their burn in the record.
        if (w.SpikeList.Size() == 0 || at < w.SpikeList.Pos.front() ||
            at + 4000 > w.WritePos + w.BaseIndex)
            continue;
        SCOPED_TRACE(testing::Message() << "spark " << k << " at " << at);
        const std::int64_t s = near(w.SpikeList.Pos, at, -20, 20);
        ASSERT_GE(s, 0);
        EXPECT_NEAR(w.SpikeList.Peak[static_cast<std::size_t>(s)], r.Expected.Breakdown[k], 0.006);
        EXPECT_GE(near(w.BurnEndList.Pos, at, 1400, 1800), 0);
        EXPECT_GE(near(w.ChargeList.Pos, at, -3050, -2950), 0);
        EXPECT_GE(near(w.StepList.Pos, at, -200, 200), 0);
        // The score finds the spark's own step, burn end and switch-on.
        const TSparkScore score = a.Engine.ScoreSparkCandidate(s);
        EXPECT_EQ(score.Index, s);
        ASSERT_GE(score.StepIdx, 0);
        EXPECT_NEAR(
            static_cast<double>(w.StepList.Pos[static_cast<std::size_t>(score.StepIdx)] - at), 0,
            200);
        ASSERT_GE(score.BurnIdx, 0);
        EXPECT_NEAR(
            static_cast<double>(w.BurnEndList.Pos[static_cast<std::size_t>(score.BurnIdx)] - at),
            1600, 200);
        ASSERT_GE(score.ChargeIdx, 0);
        EXPECT_NEAR(
            static_cast<double>(w.ChargeList.Pos[static_cast<std::size_t>(score.ChargeIdx)] - at),
            -3000, 50);
        EXPECT_GT(score.Score, 3);
        ++checked;
    }
    EXPECT_GT(checked, 40);
    // Nothing but the sparks: one candidate each.
    EXPECT_LE(w.SpikeList.Size(), static_cast<std::size_t>(checked) + 2);
}

TEST(SecondaryDetect, NoiseNeverLearns) {
    // Noise alone: the deepest spike never passes 20 x the mean level.
    {
        SecondaryIgnition p = Classic(3);
        p.NoiseOnly = true;
        TAnalysed a(p);
        EXPECT_EQ(a.W().Learned, 0);
        EXPECT_EQ(a.W().LearnSpan, 10);
        EXPECT_EQ(a.W().CalcError, 0);
    }
    // A spark every 12 intervals: deep enough, but too few of them; each attempt widens
    // the span by 10 intervals.
    SecondaryIgnition p = Classic(4);
    for (int k = 0; k < 200; ++k)
        if (k % 12 != 0) p.Dropped.push_back(k);
    std::vector<std::int32_t> spans;
    const auto watch = [&](TSecEngine& e) {
        if (spans.empty() || spans.back() != e.Prm.Work.LearnSpan)
            spans.push_back(e.Prm.Work.LearnSpan);
    };
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    TAnalysed a(r, p.Rate, false, watch);
    EXPECT_EQ(a.W().Learned, 0);
    ASSERT_GE(spans.size(), 3u);
    EXPECT_EQ(spans[0], 10);
    EXPECT_EQ(spans[1], 20);
    EXPECT_EQ(spans[2], 30);
}

// The learning looks for negative spikes, so on a probe the other way round it may fail
// attempt after attempt (here too few sparks; at speed the burn's end it then finds is too
// shallow against the mean level): a failed attempt turns a signal whose positive spikes
// stand out, once. Noise and an upright probe stay as they are.
TEST(SecondaryDetect, AFailedLearningTurnsAnInvertedProbe) {
    const struct {
        const char* Name;
        bool NoiseOnly, Inverted;
    } cases[] = {
        {"noise", true, false},
        {"a spark every 12 intervals, upright", false, false},
        {"a spark every 12 intervals, inverted", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SecondaryIgnition p = Classic(4);
        p.NoiseOnly = c.NoiseOnly;
        p.Inverted = c.Inverted;
        for (int k = 0; k < 200; ++k)
            if (k % 12 != 0) p.Dropped.push_back(k);
        TAnalysed a(p);
        EXPECT_EQ(a.W().Learned, 0);
        EXPECT_EQ(a.W().Unpack.Inverse[0], c.Inverted ? 1 : 0);
        EXPECT_EQ(a.List.Lines(),
                  c.Inverted ? std::vector<std::string>{std::string("/!\\ ") + sec_text::kInverted}
                             : std::vector<std::string>{});
    }
}

// Learned thresholds set by hand over a flat signal with narrow dips: the candidate rules.
TEST(SecondaryDetect, CandidateRules) {
    const struct {
        const char* Name;
        double GapMs;
        double First, Second;   // depths, kV
        std::vector<int> Kept;  // which dips stay (0 first, 1 second)
    } cases[] = {
        {"0.1 ms apart, the later stronger", 0.1, -3, -6, {1}},
        {"0.1 ms apart, the earlier stronger", 0.1, -6, -3, {0}},
        {"1 ms apart, the later stronger", 1, -3, -6, {0, 1}},
        {"1 ms apart, the later weaker", 1, -6, -3, {0}},
        {"4 ms apart, the later weaker", 4, -6, -3, {0, 1}},
    };
    constexpr double kRate = 1e6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<double> neg(400000, 0.0);
        const std::int64_t first = 200000;
        const std::int64_t second = first + std::llround(c.GapMs * 1e-3 * kRate);
        // Dips of 4 us: a spike in the filtered signal, no level step.
        for (const auto& [at, depth] : {std::pair{first, c.First}, std::pair{second, c.Second}})
            for (int j = 0; j < 4; ++j) neg[static_cast<std::size_t>(at + j)] += depth;
        AddNoise(neg, Noise{NoiseKind::Gaussian, 0.01, 3});
        TSecRecord rec(neg, {}, std::vector<std::uint8_t>(neg.size(), 128), kRate);
        TResultList list;
        TSecEngine e(list);
        e.BufferElements = 1 << 20;
        rec.SetUp(e);
        e.Input.Options.AutoPolarity = false;
        ASSERT_TRUE(e.PrepareCalc(true));
        TSecWork& w = e.Prm.Work;
        w.Learned = 1;
        w.Tf = -1;
        w.Tf4 = -0.25;
        w.Td = -0.5;
        w.Tc = 0.1;
        w.TD = 0.025;
        w.StepWeight = 1;
        e.CalcRecordChunks();
        std::vector<std::int64_t> expected;
        for (const int k : c.Kept) expected.push_back(k == 0 ? first : second);
        ASSERT_EQ(w.SpikeList.Size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(static_cast<double>(w.SpikeList.Pos[i]), static_cast<double>(expected[i]),
                        4);
            EXPECT_NEAR(w.SpikeList.Peak[i], c.Kept[i] == 0 ? c.First : c.Second, 0.05);
        }
    }
}

TEST(SecondaryDetect, RunsOfPositiveFeature) {
    // At 1 MHz: a burn end runs 41 .. 499 samples, a charge start 21 .. 99.
    const struct {
        const char* Name;
        int Length;
        double Height;
        bool BurnEnd, Charge;
    } cases[] = {
        {"0.5 ms", 500, 1, false, false}, {"0.49 ms", 490, 1, true, false},
        {"0.04 ms", 40, 1, false, true},  {"0.041 ms", 41, 1, true, true},
        {"0.05 ms", 50, 1, true, true},   {"0.05 ms below both thresholds", 50, 0.01, false, false},
        {"0.1 ms", 100, 1, true, false},  {"0.02 ms", 20, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSecWork w;
        w.BurnMinLen = 40;
        w.BurnMaxLen = 500;
        w.ChargeMinLen = 20;
        w.ChargeMaxLen = 100;
        w.Tc = 0.1;
        w.TD = 0.025;
        std::int64_t t = 1000;
        const auto sample = [&](double f) {
            BurnRunSample(w, f, t, 0, 0, 0);
            ChargeRunSample(w, f, 0, t, 0, 0);
            ++t;
        };
        sample(-1);
        // A flat top: the charge run does not close on falling below half its top.
        for (int i = 0; i < c.Length; ++i) sample(c.Height);
        sample(-1);
        EXPECT_EQ(w.BurnEndList.Size(), c.BurnEnd ? 1u : 0u);
        EXPECT_EQ(w.ChargeList.Size(), c.Charge ? 1u : 0u);
        if (c.BurnEnd) {
            EXPECT_EQ(w.BurnEndList.Start[0], 1001);
            EXPECT_EQ(w.BurnEndList.Len[0], static_cast<std::uint32_t>(c.Length));
        }
    }
    // A charge run closes once past its shortest length where f falls to half its top.
    TSecWork w;
    w.ChargeMinLen = 20;
    w.ChargeMaxLen = 100;
    w.TD = 0.025;
    std::int64_t t = 0;
    for (int i = 0; i < 30; ++i) ChargeRunSample(w, 1, 0, t++, 0, 0);
    ChargeRunSample(w, 0.5, 0, t++, 0, 0);
    EXPECT_EQ(w.ChargeList.Size(), 1u);
}

// A stretch of positive samples taken at once leaves each run as the steps one sample after
// the other leave it, field by field and bit for bit: the first of equal tops, a NaN or a
// negative zero in the level step, a charge closing exactly at half its top or falling
// below half only while it is still short.
TEST(SecondaryDetect, RunStretchesMatchTheSteps) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const struct {
        const char* Name;
        std::vector<double> F, S;
        bool Long;  // the charge run past its shortest length
    } cases[] = {
        {"rising", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
        // An odd stretch whose tops are its last samples (past the last pair).
        {"rising, odd",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         true},
        {"equal tops, odd",
         {3, 5, 5, 4, 5, 2.6, 5, 3, 3, 4, 6},
         {1, 4, 2, 4, 3, 4, 1, 4, 0, 1, 4},
         true},
        {"equal tops", {3, 5, 5, 4, 5, 2.6, 5, 3, 3, 4}, {1, 4, 2, 4, 3, 4, 1, 4, 0, 1}, true},
        {"NaN and zeros in s",
         {2, 2, 3, 3, 3, 2, 2, 4, 4, 3},
         {nan, -0.0, 0.0, nan, -0.0, nan, 0.0, nan, -1, nan},
         true},
        {"s all NaN, below the top",
         {0.5, 0.7, 1, 0.9, 0.6, 0.8, 0.55, 0.6, 1, 0.7},
         {nan, nan, nan, nan, nan, nan, nan, nan, nan, nan},
         true},
        {"s infinite", {2, 3, 2, 3, 2, 3, 2, 3, 2, 3}, {inf, 1, -inf, inf, 0, 1, 1, 1, 1, 1}, true},
        {"charge at half its top",
         {4, 6, 5, 4, 3, 2, 4, 4, 4, 4},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         true},
        {"charge just above half",
         {4, 6, 5, 4, 3.0000001, 3.5, 8, 4.5, 4.0000001, 5},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         true},
        {"charge below half while short",
         {4, 6, 1, 0.5, 7, 0.1, 2, 3, 1, 1},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A short charge run stays no longer than its shortest length over the stretch.
        const TRunLimits limits{4, 100, c.Long ? 4u : 20u, 100, 0.1, 0.1};
        const auto n = static_cast<std::int64_t>(c.F.size());
        std::vector<double> xr(c.F.size()), mb(c.F.size()), ma(c.F.size());
        for (std::size_t k = 0; k < c.F.size(); ++k) {
            xr[k] = 0.25 * static_cast<double>(k);
            mb[k] = 10 + static_cast<double>(k);
            ma[k] = 20 + static_cast<double>(k);
        }
        // Open runs of one sample (a charge run past its shortest length: five) before the
        // stretch: the burn run's tops 3 (f) and -2 (s), the charge run's 1.
        const std::int64_t t0 = 100;
        TBurnRun br;
        TChargeRun cr;
        TBurnEndList be;
        TChargeList cl;
        const int lead = c.Long ? 5 : 1;
        for (int k = 0; k < lead; ++k) {
            BurnRunStep(br, be, limits, 3, t0 - lead + k, -1, -2, 7);
            ChargeRunStep(cr, cl, limits, 1, -1, t0 - lead + k, 7, 8);
        }
        TBurnRun brStep = br, brSpan = br;
        TChargeRun crStep = cr, crSpan = cr;
        for (std::int64_t k = 0; k < n; ++k) {
            const auto K = static_cast<std::size_t>(k);
            BurnRunStep(brStep, be, limits, c.F[K], t0 + k, xr[K], c.S[K], mb[K]);
        }
        BurnRunSpan(brSpan, c.F.data(), xr.data(), c.S.data(), mb.data(), t0, n);
        const auto same = [](double a, double b) {
            return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
        };
        EXPECT_EQ(brSpan.Len, brStep.Len);
        EXPECT_EQ(brSpan.Start, brStep.Start);
        EXPECT_TRUE(same(brSpan.Sum, brStep.Sum));
        EXPECT_EQ(brSpan.MaxFPos, brStep.MaxFPos);
        EXPECT_EQ(brSpan.MaxSPos, brStep.MaxSPos);
        for (const auto& [a, b] : {std::pair{brSpan.MaxF, brStep.MaxF},
                                   {brSpan.MaxFX, brStep.MaxFX},
                                   {brSpan.MaxFS, brStep.MaxFS},
                                   {brSpan.MaxFBefore, brStep.MaxFBefore},
                                   {brSpan.MaxS, brStep.MaxS},
                                   {brSpan.MaxSF, brStep.MaxSF},
                                   {brSpan.MaxSX, brStep.MaxSX},
                                   {brSpan.MaxSBefore, brStep.MaxSBefore}}) {
            EXPECT_TRUE(same(a, b)) << a << " " << b;
        }
        // The steps up to and with the first that closes the charge run.
        std::int64_t closes = n;
        for (std::int64_t k = 0; k < n && closes == n; ++k) {
            const auto K = static_cast<std::size_t>(k);
            ChargeRunStep(crStep, cl, limits, c.F[K], xr[K], t0 + k, mb[K], ma[K]);
            if (crStep.Len == 0) closes = k;
        }
        const std::int64_t took =
            ChargeRunSpan(crSpan, c.F.data(), xr.data(), t0, mb.data(), ma.data(), n, c.Long);
        EXPECT_EQ(took, closes);
        if (took < n) {
            const auto K = static_cast<std::size_t>(took);
            ChargeRunStep(crSpan, cl, limits, c.F[K], xr[K], t0 + took, mb[K], ma[K]);
        }
        EXPECT_EQ(crSpan.Len, crStep.Len);
        EXPECT_EQ(crSpan.Pos, crStep.Pos);
        for (const auto& [a, b] : {std::pair{crSpan.MaxF, crStep.MaxF},
                                   {crSpan.Half, crStep.Half},
                                   {crSpan.X, crStep.X},
                                   {crSpan.Before, crStep.Before},
                                   {crSpan.After, crStep.After}}) {
            EXPECT_TRUE(same(a, b)) << a << " " << b;
        }
    }
}

// The walk follows a run sample by sample only once it is long enough to count, working
// its measures out from the derived values of its samples. Fed the same derived values
// sample by sample, the runs give the same burn ends and charges, field by field: runs that
// span steps, a step boundary inside the shortest length and long runs included.
TEST(SecondaryDetect, RunsFollowedLazilyMatchTheSampleBySampleRuns) {
    SecondaryIgnition p = Classic(2);
    // At 4000 rpm no charge pulse: burn ends and ringing only. At 2 MS/s the shortest
    // lengths are twice as long and the runs reach them elsewhere in the words.
    for (const auto& [rpm, rate] : {std::pair{800.0, 1e6}, {4000.0, 1e6}, {800.0, 2e6}}) {
        SCOPED_TRACE(testing::Message() << rpm << " rpm, " << rate << " S/s");
        p.Rpm = rpm;
        p.Rate = rate;
        const SecondaryRecord r = MakeSecondaryIgnition(p);
        const TSecRecord rec(r, p.Rate);
        TResultList list;
        TSecEngine e(list);
        e.TrimLeast = std::int64_t{1} << 40;  // the lists keep every entry
        rec.SetUp(e);
        ASSERT_TRUE(e.PrepareCalc(true));
        TSecWork& w = e.Prm.Work;
        TSecWork ref;  // the sample-by-sample runs
        bool feeding = false;
        std::size_t burnFrom = 0, chargeFrom = 0;
        const auto samples = static_cast<std::int64_t>(w.Source.Header.Samples);
        // Steps no longer than the ring, of changing sizes.
        const std::int64_t sizes[] = {256, 97, 301, 64, 1};
        for (std::int64_t step = 0; !w.CalcError && w.Unpack.End < samples; ++step) {
            w.Unpack.First = w.Unpack.End;
            w.Unpack.End = std::min(w.Unpack.End + sizes[step % 5], samples);
            ASSERT_TRUE(e.LoadChunk());
            // Once learned, at a step that starts with no run open, the reference starts.
            if (!feeding && w.Learned && w.SumsReady && w.BurnRun.Len == 0 &&
                w.ChargeRun.Len == 0) {
                feeding = true;
                burnFrom = w.BurnEndList.Size();
                chargeFrom = w.ChargeList.Size();
            }
            const std::int64_t from = w.BaseIndex + w.ScanPos;
            const TRunLimits limits = RunLimitsOf(w);
            e.CalcChunk();
            ASSERT_EQ(w.CalcError, 0);
            if (!feeding) continue;
            const std::int64_t to = w.BaseIndex + w.ScanPos;
            ASSERT_LE(to - from, w.RingSize);
            const auto row = [&](int k, std::int64_t t) {
                return w.Ring[static_cast<std::size_t>(k * w.RingSize + (t & (w.RingSize - 1)))];
            };
            for (std::int64_t t = from; t < to; ++t)
                BurnRunStep(ref.BurnRun, ref.BurnEndList, limits, row(0, t), t, row(3, t),
                            row(2, t), row(4, t));
            for (std::int64_t t = from; t < to; ++t)
                ChargeRunStep(ref.ChargeRun, ref.ChargeList, limits, row(0, t), row(3, t), t,
                              row(4, t), row(5, t));
            e.ReleaseConsumed();
        }
        ASSERT_TRUE(feeding);
        const auto tail = [](const auto& v, std::size_t from) {
            return std::vector(v.begin() + static_cast<std::ptrdiff_t>(from), v.end());
        };
        const TBurnEndList &b = w.BurnEndList, &rb = ref.BurnEndList;
        EXPECT_GT(rb.Size(), 50u);
        EXPECT_EQ(tail(b.Pos, burnFrom), rb.Pos);
        EXPECT_EQ(tail(b.Start, burnFrom), rb.Start);
        EXPECT_EQ(tail(b.Len, burnFrom), rb.Len);
        EXPECT_EQ(tail(b.F, burnFrom), rb.F);
        EXPECT_EQ(tail(b.X, burnFrom), rb.X);
        EXPECT_EQ(tail(b.S, burnFrom), rb.S);
        EXPECT_EQ(tail(b.Before, burnFrom), rb.Before);
        EXPECT_EQ(tail(b.Sum, burnFrom), rb.Sum);
        const TChargeList &c = w.ChargeList, &rc = ref.ChargeList;
        if (rpm < 1000) {
            EXPECT_GT(rc.Size(), 50u);
        }
        EXPECT_EQ(tail(c.Pos, chargeFrom), rc.Pos);
        EXPECT_EQ(tail(c.F, chargeFrom), rc.F);
        EXPECT_EQ(tail(c.X, chargeFrom), rc.X);
        EXPECT_EQ(tail(c.Before, chargeFrom), rc.Before);
        EXPECT_EQ(tail(c.After, chargeFrom), rc.After);
    }
}

TEST(SecondaryDetect, InversionRule) {
    const struct {
        double N, NS, P, PS;
        bool Inverted;
    } cases[] = {
        {10, 1, 3, 1, false},    // N > 3P
        {3, 1, 10, 1, true},     // P > 3N
        {2, 4, 2, 1, false},     // NS > 3PS
        {2, 1, 2, 4, true},      // PS > 3NS
        {2, 2, 1, 1, false},     // NS/PS + N/P = 4
        {1, 1, 2, 2.5, true},    // PS/NS + P/N = 4.5
        {1, 1, 1, 1, false},     // undecided: upright
        {10, 1, 3, 100, false},  // the spikes decide before the steps
        // Each rule's factor of three just either side, the next rule deciding otherwise.
        {3.1, 1, 1, 3.5, false},
        {2.9, 1, 1, 3.5, true},  // N against 3P
        {1, 3.5, 3.1, 1, true},
        {1, 3.5, 2.9, 1, false},  // P against 3N
        {2.8, 1, 1, 3.1, true},
        {2.8, 1, 1, 2.9, false},  // PS against 3NS
        {2.7, 0.34, 1, 1, false},
        {2.55, 0.34, 1, 1, true},  // NS/PS + N/P = 3.04, 2.89
        {0.5, 0.95, 1, 1, true},
        {0.5, 1.05, 1, 1, false},  // PS/NS + P/N = 3.05, 2.95
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.N << " " << c.NS << " " << c.P << " " << c.PS);
        EXPECT_EQ(SignalInverted(c.N, c.NS, c.P, c.PS), c.Inverted);
    }
}

TEST(SecondaryDetect, StepWeight) {
    const struct {
        double Ratio, Weight;
    } cases[] = {{4, 1.0},
                 {4.9, 1.0},
                 {5, 1.333333 - 0.066667 * 5},
                 {10, 1.333333 - 0.066667 * 10},
                 {14.9, 1.333333 - 0.066667 * 14.9},
                 {15, 0},
                 {20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ratio);
        EXPECT_DOUBLE_EQ(StepWeightOf(-c.Ratio, -1), c.Weight);
    }
}

TEST(SecondaryDetect, InvertedRecordWarnsOnceAndRunsUpright) {
    const SecondaryIgnition up = Classic();
    SecondaryIgnition down = up;
    down.Inverted = true;
    TAnalysed a(up), b(down);
    EXPECT_EQ(a.List.Count(), 0u);
    EXPECT_EQ(b.List.Lines(), std::vector<std::string>{std::string("/!\\ ") + sec_text::kInverted});
    EXPECT_EQ(b.W().Unpack.Inverse[0], 1);
    EXPECT_EQ(b.W().PolarityChecked, 1);
    ASSERT_EQ(b.W().Learned, 1);
    EXPECT_EQ(test::EventsOf(b.Engine).Spikes, test::EventsOf(a.Engine).Spikes);
    EXPECT_EQ(test::EventsOf(b.Engine).BurnEnds, test::EventsOf(a.Engine).BurnEnds);
    EXPECT_GT(a.W().SpikeList.Size(), 30u);

    // Without the option the record is analysed as it stands.
    TResultList list;
    TSecEngine e(list);
    TSecRecord rec(MakeSecondaryIgnition(down), down.Rate);
    rec.SetUp(e);
    e.Input.Options.AutoPolarity = false;
    ASSERT_TRUE(e.PrepareCalc(true));
    e.CalcRecordChunks();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(e.Prm.Work.Unpack.Inverse[0], 0);
}

TEST(SecondaryDetect, FailedPreparationAfterInversionEndsTheStep) {
    SecondaryIgnition p = Classic();
    p.Inverted = true;
    TResultList list;
    TSecEngine e(list);
    TSecRecord rec(MakeSecondaryIgnition(p), p.Rate);
    rec.SetUp(e);
    e.BufferElements = kSecBufferElements;
    ASSERT_TRUE(e.PrepareCalc(true));
    // After the first step (long before the polarity is known) reservations fail.
    e.RunChunks(static_cast<std::int64_t>(e.Prm.Work.Source.Header.Samples), kSecChunk, [&] {
        e.BufferElements = std::int64_t{1} << 60;
        return true;
    });
    EXPECT_EQ(e.Prm.Work.CalcError, 1);
    EXPECT_FALSE(e.Prm.Work.RawNeg.Reserved());
    EXPECT_EQ(list.Lines(),
              (std::vector<std::string>{std::string("/!\\ ") + sec_text::kInverted,
                                        std::string("(!) ") + sec_text::kNoResources}));
}

TEST(SecondaryDetect, DisUsesTheDifference) {
    SecondaryIgnition p = Classic();
    p.DisPair = true;
    p.Polarity = "++--";
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    ASSERT_FALSE(r.Pos.empty());
    TAnalysed a(r, p.Rate, true);
    const TSecWork& w = a.W();
    ASSERT_EQ(w.Learned, 1);
    EXPECT_EQ(w.UseTwo, 1);
    // Every spark after the learning, from either channel, with the difference's peak.
    int found = 0;
    for (std::size_t k = 0; k < r.Expected.Sparks.size(); ++k) {
        const std::int64_t at = r.Expected.Sparks[k];
        if (w.SpikeList.Size() == 0 || at < w.SpikeList.Pos.front()) continue;
        for (std::size_t s = 0; s < w.SpikeList.Size(); ++s)
            if (std::llabs(w.SpikeList.Pos[s] - at) <= 20) {
                EXPECT_NEAR(w.SpikeList.Peak[s], r.Expected.Breakdown[k], 0.02);
                ++found;
            }
    }
    EXPECT_GT(found, 30);
    EXPECT_LE(w.SpikeList.Size(), static_cast<std::size_t>(found) + 2);
}

TEST(SecondaryDetect, ScoreRing) {
    const SecondaryIgnition p = Classic(1.5);
    TAnalysed a(MakeSecondaryIgnition(p), p.Rate);
    TSecEngine& e = a.Engine;
    TSecWork& w = e.Prm.Work;
    ASSERT_GE(w.SpikeList.Size(), 10u);
    // No cache (the chain's is dropped): computed every time.
    w.Scores.clear();
    w.ScoreCount = 0;
    EXPECT_EQ(e.GetSparkScore(3).Index, 3);
    EXPECT_TRUE(w.Scores.empty());
    w.Scores.assign(4, TSparkScore{});
    w.ScoreCount = 4;
    w.ScoreFirst = 2;
    const double score5 = e.GetSparkScore(5).Score;
    EXPECT_EQ(w.Scores[3].Index, 5);  // (5 - 2) mod 4
    EXPECT_EQ(w.Scores[3].Score, score5);
    // A cached entry is not computed again; another candidate in its slot is.
    w.Tf *= 2;
    EXPECT_EQ(e.GetSparkScore(5).Score, score5);
    EXPECT_EQ(e.GetSparkScore(9).Index, 9);
    EXPECT_EQ(w.Scores[3].Index, 9);
    EXPECT_NE(e.GetSparkScore(5).Score, score5);
    // Candidates before the first entry wrap around too.
    EXPECT_EQ(e.GetSparkScore(1).Index, 1);
    EXPECT_EQ(w.Scores[3].Index, 1);
}

}  // namespace
}  // namespace vx
