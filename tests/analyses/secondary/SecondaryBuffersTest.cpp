// The secondary analysis' buffers: chunked filtering equal to one pass, slides that keep
// the absolute indices, the release below the detector, the committed memory that stays
// near the kept window, a buffer that cannot make room, bad input, and live steps.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "analyses/common/ReplaySource.h"
#include "tests/analyses/secondary/SecondaryFixture.h"

namespace vx {
namespace {

using test::EventsOf;
using test::TSecRecord;

SecondaryIgnition Classic(double seconds) {
    SecondaryIgnition p;
    p.Seconds = seconds;
    return p;
}

// What a test does after each analysis step (the chain's and frames' stages have run, the
// consumed samples are not released yet).
using TAfterStep = std::function<void(TSecEngine&)>;

// A chain that follows the sparks as the chain stages will: it keeps two intervals.
TAfterStep FollowingChain() {
    return [](TSecEngine& e) {
        TSecWork& w = e.Prm.Work;
        if (!w.Learned) return;
        const std::int64_t keep = w.WritePos - w.W1 - 2 * static_cast<std::int64_t>(w.Period);
        w.ReleaseLimit = std::max(w.ReleaseLimit, keep);
    };
}

// An engine that stops after the learning: the period estimation never gets candidates.
TAfterStep NoChain() {
    return [](TSecEngine& e) {
        TSecWork& w = e.Prm.Work;
        if (w.Learned) w.ScoreMark = static_cast<std::int64_t>(w.SpikeList.Size());
    };
}

struct TRun {
    TResultList List;
    TSecEngine Engine;
    TAfterStep After;
    TRun(const TSecRecord& rec, std::int64_t elements, TAfterStep after = {})
        : Engine(List), After(std::move(after)) {
        Engine.BufferElements = elements;
        rec.SetUp(Engine);
        EXPECT_TRUE(Engine.PrepareCalc(true));
    }
    // The whole record in chunks of at most chunk samples.
    void Calc(std::int64_t chunk = kSecChunk) {
        Engine.RunChunks(static_cast<std::int64_t>(Engine.Prm.Work.Source.Header.Samples), chunk,
                         [this] {
                             if (After) After(Engine);
                             return true;
                         });
    }
    const TSecWork& W() const { return Engine.Prm.Work; }
};

// The runs with neighbours of the same byte joined.
std::vector<TSyncRun> Merged(const std::vector<TSyncRun>& runs) {
    std::vector<TSyncRun> out;
    for (const TSyncRun& r : runs) {
        if (!out.empty() && out.back().Value == r.Value)
            out.back().Scans += r.Scans;
        else
            out.push_back(r);
    }
    return out;
}

// A second of the engine at 1 MS/s and its samples unpacked and filtered in one pass.
struct TOneSecond {
    TSecRecord Rec{MakeSecondaryIgnition(Classic(1)), 1e6};
    std::int64_t Total = Rec.Header().Samples;
    TRun Whole{Rec, 1 << 21};
    bool Load() {
        Whole.Engine.Prm.Work.Unpack.End = Total;
        return Rec.Ok() && Whole.Engine.LoadChunk();
    }
};

TEST(SecondaryBuffers, ChunksFilterAsOnePass) {
    TOneSecond one;
    ASSERT_TRUE(one.Load());
    const TSecRecord& rec = one.Rec;
    const std::int64_t total = one.Total;
    const TRun& whole = one.Whole;
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        TRun chunked(rec, 1 << 21);
        TSecWork& w = chunked.Engine.Prm.Work;
        std::int64_t first = 0;
        for (const std::int64_t end : ChunkEnds(total, {TChunking::TKind::Random, 20000, seed})) {
            w.Unpack.First = first;
            w.Unpack.End = end;
            ASSERT_TRUE(chunked.Engine.LoadChunk());
            first = end;
        }
        ASSERT_EQ(w.WritePos, total);
        const auto bytes = static_cast<std::size_t>(total) * sizeof(double);
        EXPECT_EQ(std::memcmp(w.FiltNeg.Data(), whole.W().FiltNeg.Data(), bytes), 0);
        EXPECT_EQ(std::memcmp(w.RawNeg.Data(), whole.W().RawNeg.Data(), bytes), 0);
        // The same synchronisation bytes, as runs that may be cut where chunks meet.
        EXPECT_EQ(w.SyncRunsFirst, whole.W().SyncRunsFirst);
        EXPECT_EQ(Merged(w.SyncRuns), Merged(whole.W().SyncRuns));
        EXPECT_GT(whole.W().SyncRuns.size(), 10u);
    }
}

// On one thread the walk filters the samples as it reaches them, W1 ahead: after a whole
// record in chunks of any length (shorter than W1 too) the filtered buffer is the one-pass
// filter's, bit for bit.
TEST(SecondaryBuffers, TheWalkFiltersAsOnePass) {
    TOneSecond one;
    ASSERT_TRUE(one.Load());
    const std::int64_t total = one.Total;
    for (const std::int64_t chunk : {kSecChunk, std::int64_t{7777}, std::int64_t{700}}) {
        SCOPED_TRACE(chunk);
        TRun walked(one.Rec, 1 << 21);
        walked.Engine.LoadAhead = false;
        walked.Engine.WindowMargin = 1 << 21;  // a window that never slides
        walked.Calc(chunk);
        const TSecWork& w = walked.W();
        ASSERT_EQ(w.CalcError, 0);
        ASSERT_EQ(w.BaseIndex, 0);
        ASSERT_EQ(w.WritePos, total);
        EXPECT_EQ(w.FiltEnd, total);
        EXPECT_GT(walked.Engine.WalksThatFiltered(), 0);
        const auto bytes = static_cast<std::size_t>(total) * sizeof(double);
        EXPECT_EQ(std::memcmp(w.FiltNeg.Data(), one.Whole.W().FiltNeg.Data(), bytes), 0);
    }
}

TEST(SecondaryBuffers, SlidesKeepTheEvents) {
    const SecondaryRecord r = MakeSecondaryIgnition(Classic(4));
    const TSecRecord rec(r, 1e6);
    TRun wide(rec, kSecBufferElements, FollowingChain());
    wide.Engine.WindowMargin = kSecBufferElements;  // a window that never has to slide
    wide.Calc();
    TRun narrow(rec, 1 << 20, FollowingChain());
    narrow.Calc();
    EXPECT_EQ(narrow.W().CalcError, 0);
    EXPECT_EQ(wide.W().BaseIndex, 0);
    EXPECT_GT(narrow.W().BaseIndex, 0);  // it slid
    EXPECT_EQ(narrow.W().BaseIndex + narrow.W().WritePos, wide.W().WritePos);
    EXPECT_EQ(EventsOf(narrow.Engine), EventsOf(wide.Engine));
    EXPECT_GT(wide.W().SpikeList.Size(), 80u);
}

// Past 2^31: an analysis whose absolute indices start far out gives the same events, moved.
TEST(SecondaryBuffers, AbsoluteIndicesAre64Bit) {
    const SecondaryRecord r = MakeSecondaryIgnition(Classic(2));
    const TSecRecord rec(r, 1e6);
    TRun near(rec, kSecBufferElements);
    near.Calc();
    TRun far(rec, kSecBufferElements);
    constexpr std::int64_t kFar = std::int64_t{3} << 31;
    far.Engine.Prm.Work.BaseIndex = kFar;
    far.Calc();
    test::TSecEvents moved = EventsOf(near.Engine);
    for (auto* list : {&moved.Spikes, &moved.Steps, &moved.BurnEnds, &moved.Charges})
        for (std::int64_t& t : *list) t += kFar;
    EXPECT_EQ(EventsOf(far.Engine), moved);
    EXPECT_GT(moved.Spikes.size(), 20u);
}

TEST(SecondaryBuffers, ReleaseRoundsToPages) {
    const SecondaryRecord r = MakeSecondaryIgnition(Classic(1));
    const TSecRecord rec(r, 1e6);
    TRun run(rec, 1 << 20);
    TSecEngine& e = run.Engine;
    TSecWork& w = e.Prm.Work;
    w.Unpack.End = 100000;
    ASSERT_TRUE(e.LoadChunk());
    w.ReleaseLimit = 1000;
    e.ReleaseConsumed();
    const auto perPage = static_cast<std::int64_t>(PageSize() / sizeof(double));
    EXPECT_EQ(w.KeptBase, 1000 / perPage * perPage);
    if (PageSize() == 4096) {
        EXPECT_EQ(w.KeptBase, 512);
    }
    w.ReleaseLimit = 50000;
    e.ReleaseConsumed();
    EXPECT_EQ(w.KeptBase, 50000 / perPage * perPage);
    // The kept samples are still there.
    EXPECT_EQ(e.X(w.KeptBase), reinterpret_cast<const double*>(w.RawNeg.Data())[w.KeptBase]);
}

// Pages of the range that hold memory.
std::size_t Resident(const TVirtualRange& r) {
    const std::size_t page = PageSize();
    std::vector<unsigned char> v((r.Size() + page - 1) / page);
    if (::mincore(r.Data(), r.Size(), v.data()) != 0) return SIZE_MAX;
    std::size_t n = 0;
    for (const unsigned char c : v) n += c & 1;
    return n;
}

// The most the committed window may exceed the kept samples and the chunk by: two margins
// (one of slack before a window is cut back) in whole huge pages.
constexpr std::int64_t WindowSlack(std::int64_t margin) {
    return 2 * margin + kSecWindowStep;
}
constexpr std::int64_t kWindowSlack = WindowSlack(kSecWindowMargin);

// Watches the window at every step (the chain stages run after the chunk is loaded): the
// largest excess of the committed window over the kept samples with the chunk, and the
// largest window.
struct TWindowWatch {
    std::int64_t Excess = 0, Largest = 0;
    bool Inside = true;  // the samples written lay inside the window
    void operator()(const TSecWork& w) {
        Excess = std::max(Excess, w.Committed - (w.WritePos - w.KeptBase));
        Largest = std::max(Largest, w.Committed);
        Inside = Inside && w.WritePos <= w.Committed;
    }
};

TEST(SecondaryBuffers, CommittedMemoryStaysNearTheKeptWindow) {
    const SecondaryRecord r = MakeSecondaryIgnition(Classic(6));
    const TSecRecord rec(r, 1e6);
    TWindowWatch watch;
    TRun run(rec, kSecBufferElements, [follow = FollowingChain(), &watch](TSecEngine& e) {
        follow(e);
        watch(e.Prm.Work);
    });
    run.Calc();
    const TSecWork& w = run.W();
    ASSERT_EQ(w.CalcError, 0);
    EXPECT_GT(w.BaseIndex, 0);  // the window slid
    EXPECT_TRUE(watch.Inside);
    // The kept window plus a fixed margin, at every step.
    EXPECT_LE(watch.Excess, kWindowSlack);
    const std::size_t page = PageSize();
    const auto window = static_cast<std::size_t>(w.Committed);
    // Nothing outside the window holds memory.
    EXPECT_LE(Resident(w.RawNeg), window * sizeof(double) / page + 1);
    EXPECT_LE(Resident(w.FiltNeg), window * sizeof(double) / page + 1);
    // The synchronisation runs held are those of the samples not yet scanned: at most
    // about a chunk's.
    std::int64_t held = 0;
    for (const TSyncRun& run : w.SyncRuns) held += run.Scans;
    EXPECT_EQ(w.SyncRunsFirst + held, w.BaseIndex + w.WritePos);
    EXPECT_LE(held, 2 * kSecChunk);
    // Six seconds went through; about 0.08 s are kept.
    EXPECT_LT(static_cast<std::size_t>(w.WritePos - w.KeptBase) * sizeof(double),
              std::size_t{1} << 20);
    EXPECT_LE(watch.Largest, 2 * kSecChunk + kWindowSlack);
}

// The engine's own chain keeps what the period estimate may look back over until the chain
// starts, then little: the window grows for the first and gives the memory back after.
TEST(SecondaryBuffers, TheWindowShrinksWithTheKeptSamples) {
    const SecondaryRecord r = MakeSecondaryIgnition(Classic(6));
    const TSecRecord rec(r, 1e6);
    TWindowWatch watch;
    TRun run(rec, kSecBufferElements, [&watch](TSecEngine& e) { watch(e.Prm.Work); });
    constexpr std::int64_t kMargin = std::int64_t{1} << 18;
    run.Engine.WindowMargin = kMargin;
    run.Calc();
    const TSecWork& w = run.W();
    ASSERT_EQ(w.CalcError, 0);
    ASSERT_GT(w.ChainStarted, 0);
    EXPECT_TRUE(watch.Inside);
    EXPECT_LE(watch.Excess, WindowSlack(kMargin));
    EXPECT_GT(watch.Largest, w.Committed + kMargin);
    EXPECT_LE(w.Committed, w.WritePos - w.KeptBase + WindowSlack(kMargin));
    EXPECT_LE(Resident(w.RawNeg),
              static_cast<std::size_t>(w.Committed) * sizeof(double) / PageSize() + 1);
}

// Whether the window slides at every chunk, once per margin or never, whatever the chunks,
// every list, cycle and frame comes out bit for bit the same; a lost and restarted chain
// included.
TEST(SecondaryBuffers, TheReusedWindowChangesNothing) {
    SecondaryIgnition p = Classic(3);
    p.Dropped = {40, 41, 42, 43, 44};
    const SecondaryRecord r = MakeSecondaryIgnition(p);
    const TSecRecord rec(r, 1e6);
    const struct {
        std::int64_t Margin;
        std::int64_t Chunk;
    } cases[] = {{0, kSecChunk}, {0, 7777}, {1 << 16, 30000}, {kSecWindowMargin, 7777}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "margin " << c.Margin << " chunk " << c.Chunk);
        TRun never(rec, kSecBufferElements);
        never.Engine.WindowMargin = kSecBufferElements;
        never.Calc(c.Chunk);
        ASSERT_EQ(never.W().BaseIndex, 0);
        ASSERT_GT(never.Engine.Prm.Results.Cycles.size(), 60u);
        TRun reused(rec, kSecBufferElements);
        reused.Engine.WindowMargin = c.Margin;
        reused.Calc(c.Chunk);
        EXPECT_GT(reused.W().BaseIndex, 0);
        EXPECT_EQ(reused.W().CalcError, 0);
        EXPECT_EQ(test::OutcomeOf(reused.Engine), test::OutcomeOf(never.Engine));
    }
}

// No chain moves the release limit (the engine stopped after the learning): the buffer
// first lets its window trail by what the period estimation may look back; when that is
// more than the buffer holds, the analysis ends with the access line, writing nothing
// past the range.
TEST(SecondaryBuffers, FullBufferWithoutAChain) {
    const struct {
        const char* Name;
        std::int64_t Elements;
        double Seconds;
        bool Fails;
    } cases[] = {
        {"trailing makes room", std::int64_t{1} << 21, 6, false},
        {"trailing cannot make room", std::int64_t{1} << 20, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const SecondaryRecord r = MakeSecondaryIgnition(Classic(c.Seconds));
        const TSecRecord rec(r, 1e6);
        TRun run(rec, c.Elements, NoChain());
        run.Calc();
        const TSecWork& w = run.W();
        EXPECT_LE(w.WritePos, w.Capacity);
        EXPECT_EQ(w.CalcError, c.Fails ? 1 : 0);
        if (c.Fails) {
            EXPECT_EQ(run.List.Lines(),
                      std::vector<std::string>{std::string("(!) ") + kAnalysisAborted +
                                               sec_text::kNoAccess});
            EXPECT_LT(w.BaseIndex + w.WritePos, static_cast<std::int64_t>(rec.Header().Samples));
        } else {
            EXPECT_TRUE(run.List.Empty());
            EXPECT_GT(w.BaseIndex, 0);
            EXPECT_EQ(w.BaseIndex + w.WritePos, static_cast<std::int64_t>(rec.Header().Samples));
            TRun wide(rec, kSecBufferElements, NoChain());
            wide.Calc();
            EXPECT_EQ(EventsOf(run.Engine), EventsOf(wide.Engine));
        }
    }
}

TEST(SecondaryBuffers, BadInputEndsWithTheAccessLine) {
    const SecondaryRecord r = MakeSecondaryIgnition(Classic(1.2));
    const TSecRecord rec(r, 1e6);
    const struct {
        const char* Name;
        std::function<void(TSecEngine&)> Spoil;
        std::int64_t Written;  // samples loaded before the failure
    } cases[] = {
        {"sensor slope NaN", [](TSecEngine& e) { e.Prm.Work.Unpack.Slope[0] = std::nan(""); }, 0},
        {"sensor offset infinite",
         [](TSecEngine& e) {
             e.Prm.Work.Unpack.Slope[0] = 1;
             e.Prm.Work.Unpack.SensorOffset[0] = INFINITY;
         },
         0},
        // The header counts twice the samples the file holds: unpacking fails midway.
        {"file shorter than its header",
         [](TSecEngine& e) {
             TAdcPrm& h = e.Prm.Work.Source.Header;
             h.Samples *= 2;
             h.Packets *= 2;
         },
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run(rec, kSecBufferElements);
        c.Spoil(run.Engine);
        run.Calc();
        const TSecWork& w = run.W();
        EXPECT_EQ(w.CalcError, 1);
        EXPECT_EQ(
            run.List.Lines(),
            std::vector<std::string>{std::string("(!) ") + kAnalysisAborted + sec_text::kNoAccess});
        if (c.Written >= 0) {
            EXPECT_EQ(w.WritePos, c.Written);
        } else {
            // What the file holds went through the detector (the window may have slid).
            EXPECT_GT(w.BaseIndex + w.WritePos, 1000000);
            EXPECT_LE(w.BaseIndex + w.WritePos, static_cast<std::int64_t>(rec.Header().Samples));
            EXPECT_EQ(w.Learned, 1);
        }
    }
}

// The events found before position until.
test::TSecEvents EventsBefore(const TSecEngine& e, std::int64_t until) {
    test::TSecEvents all = test::EventsOf(e);
    const auto cut = [&](const std::vector<std::int64_t>& pos, auto&... lists) {
        const auto n =
            static_cast<std::size_t>(std::lower_bound(pos.begin(), pos.end(), until) - pos.begin());
        (lists.resize(n), ...);
    };
    std::vector<std::int64_t> spikes = all.Spikes;
    cut(spikes, all.Spikes, all.SpikeF, all.Peaks);
    cut(std::vector<std::int64_t>(all.Steps), all.Steps);
    cut(std::vector<std::int64_t>(all.BurnEnds), all.BurnEnds);
    cut(std::vector<std::int64_t>(all.Charges), all.Charges);
    return all;
}

// Live steps over a record as it grows give the events of the whole record.
TEST(SecondaryBuffers, LiveStepsMatchTheRecord) {
    const SecondaryRecord r = MakeSecondaryIgnition(Classic(2));
    const TSecRecord rec(r, 1e6);
    TRun whole(rec, kSecBufferElements);
    whole.Calc();
    for (const auto& chunking : {TChunking{TChunking::TKind::Random, 70000, 5}, TChunking{}}) {
        SCOPED_TRACE(static_cast<int>(chunking.Kind));
        TRun live(rec, kSecBufferElements);
        live.Engine.LiveCalc = 1;
        TReplaySource replay(rec.Source());
        replay.Run(chunking, [&](const TReplayChunk& chunk) {
            live.Engine.LiveStep(chunk.Source);
            return true;
        });
        // The chain's start refines the thresholds at a step that depends on the chunks:
        // the events agree up to the earlier start, and the chains from there on.
        const auto chainStart = [](const TRun& t) {
            const std::vector<TSparkCycle>& c = t.Engine.Prm.Results.Cycles;
            return c.empty() ? std::numeric_limits<std::int64_t>::max() : c.front().Position;
        };
        const std::int64_t until = std::min(chainStart(live), chainStart(whole));
        ASSERT_LT(until, std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(EventsBefore(live.Engine, until), EventsBefore(whole.Engine, until));
        const std::vector<TSparkCycle>&a = live.Engine.Prm.Results.Cycles,
              &b = whole.Engine.Prm.Results.Cycles;
        const auto from = [](const std::vector<TSparkCycle>& c, std::int64_t at) {
            std::vector<std::int64_t> out;
            for (const TSparkCycle& x : c)
                if (x.Position >= at) out.push_back(x.Position);
            return out;
        };
        const std::int64_t common = std::max(a.front().Position, b.front().Position);
        EXPECT_EQ(from(a, common), from(b, common));
        EXPECT_EQ(live.W().CalcError, 0);
    }
}

}  // namespace
}  // namespace vx
