// The secondary analysis over a table of generated records (rates, DIS, an inverted probe,
// dropped and late sparks, a fast engine, noise, narrow buffers, odd chunks, live steps):
// everything it leaves, bit for bit, however its chunks are loaded.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analyses/common/ReplaySource.h"
#include "analyses/secondary/engine/SecLoader.h"
#include "core/samples/Unpack.h"
#include "tests/analyses/secondary/SecondaryFixture.h"

namespace vx {
namespace {

using test::TSecRecord;

struct TOutcomeCase {
    const char* Name;
    SecondaryIgnition P;
    double Rate = 1e6;
    bool Dis = false;
    std::int64_t Chunk = kSecChunk;
    std::int64_t Elements = kSecBufferElements;
    std::int64_t Margin = kSecWindowMargin;
    bool Live = false;
};

SecondaryIgnition Engine(double seconds, void (*knobs)(SecondaryIgnition&) = nullptr) {
    SecondaryIgnition p;
    p.Seconds = seconds;
    if (knobs) knobs(p);
    return p;
}

std::vector<TOutcomeCase> OutcomeCases() {
    std::vector<TOutcomeCase> c;
    c.push_back({"1 MS/s", Engine(3)});
    c.push_back({"2 MS/s", Engine(2), 2e6});
    c.push_back({"500 kS/s", Engine(3), 5e5});
    c.push_back({"DIS", Engine(3, [](SecondaryIgnition& p) { p.DisPair = true; }), 1e6, true});
    c.push_back({"DIS 2 MS/s, odd chunks",
                 Engine(2, [](SecondaryIgnition& p) { p.DisPair = true; }), 2e6, true, 50001});
    c.push_back({"inverted", Engine(2.5, [](SecondaryIgnition& p) { p.Inverted = true; })});
    c.push_back({"dropped and late sparks", Engine(3, [](SecondaryIgnition& p) {
                     p.Dropped = {10, 20, 21, 22, 23, 24};
                     p.StretchedSpark = 30;
                     p.Stretch = 0.06;
                 })});
    c.push_back({"4000 rpm", Engine(2, [](SecondaryIgnition& p) { p.Rpm = 4000; })});
    c.push_back({"noise only", Engine(1.2, [](SecondaryIgnition& p) { p.NoiseOnly = true; })});
    c.push_back({"narrow buffer, odd chunks", Engine(4), 1e6, false, 7777, 1 << 20, 0});
    // Chunks shorter than the window sums reach (W1 1000 samples).
    c.push_back({"chunks of 1500", Engine(2), 1e6, false, 1500});
    c.push_back({"2 MS/s small margin", Engine(2), 2e6, false, 30000, kSecBufferElements, 1 << 16});
    c.push_back({"live", Engine(3), 1e6, false, 70000, kSecBufferElements, kSecWindowMargin, true});
    c.push_back({"live inverted", Engine(2.5, [](SecondaryIgnition& p) { p.Inverted = true; }), 1e6,
                 false, 200000, kSecBufferElements, kSecWindowMargin, true});
    return c;
}

struct TOutcomeRun {
    test::TSecOutcome Outcome;
    std::vector<std::string> Lines;
    std::int64_t CalcError = 0;
    std::int64_t SideWalks = 0;
    std::int64_t UnpackedHere = 0;
    std::int64_t FilteringWalks = 0;
};

// Every chunk in its turn, filtered as it loads or by the walk (its window sums four samples
// at a time where the processor can, or one sample after the other); or loaded ahead on a
// second thread, only unpacked there (some of them by the analysis) or filtered there with
// three of the window sums.
enum class TLoading {
    InTurnFiltered,
    InTurn,
    InTurnNarrow,
    Ahead,
    AheadUnpackedHere,
    AheadWithSums
};

TOutcomeRun RunCase(const TOutcomeCase& c, const TSecRecord& rec, TLoading loading) {
    TResultList list;
    TSecEngine e(list);
    e.LoadAhead = loading != TLoading::InTurn && loading != TLoading::InTurnFiltered &&
                  loading != TLoading::InTurnNarrow;
    e.WideWalk = loading != TLoading::InTurnNarrow;
    e.UnpackAheadHere = loading == TLoading::AheadUnpackedHere;
    e.WalkFilters = loading != TLoading::InTurnFiltered && loading != TLoading::AheadWithSums;
    e.BufferElements = c.Elements;
    e.WindowMargin = c.Margin;
    rec.SetUp(e, c.Dis);
    EXPECT_TRUE(e.PrepareCalc(true));
    if (c.Live) {
        e.LiveCalc = 1;
        TReplaySource replay(rec.Source());
        replay.Run({TChunking::TKind::Random, c.Chunk, 7}, [&](const TReplayChunk& chunk) {
            e.LiveStep(chunk.Source);
            return true;
        });
    } else {
        e.CalcRecordChunks(c.Chunk);
    }
    return {test::OutcomeOf(e),    list.Lines(),           e.Prm.Work.CalcError,
            e.WalksWithSideSums(), e.ChunksUnpackedHere(), e.WalksThatFiltered()};
}

// Whether the next chunks are loaded on a second thread while the analysis reads the one
// before (the loader only unpacking them, the analysis unpacking some of them itself before
// handing them over, or the loader filtering them and carrying three of the detector's
// window sums over them) or every chunk in its turn (filtered as it loads, or by the walk as
// it reaches the samples, its sums four samples at a time or one after the other), everything
// comes out bit for bit the same.
TEST(SecondaryOutcome, LoadingAheadChangesNothing) {
    for (const TOutcomeCase& c : OutcomeCases()) {
        SCOPED_TRACE(c.Name);
        const SecondaryRecord r = MakeSecondaryIgnition(c.P);
        const TSecRecord rec(r, c.Rate);
        ASSERT_TRUE(rec.Ok());
        const TOutcomeRun run = RunCase(c, rec, TLoading::InTurnFiltered);
        EXPECT_EQ(run.SideWalks, 0);
        EXPECT_EQ(run.FilteringWalks, 0);
        for (const auto& [loading, name] :
             {std::pair{TLoading::InTurn, "in turn, the walk filters"},
              std::pair{TLoading::InTurnNarrow, "in turn, the walk one sample after the other"},
              std::pair{TLoading::Ahead, "ahead"},
              std::pair{TLoading::AheadUnpackedHere, "ahead, unpacked here"},
              std::pair{TLoading::AheadWithSums, "ahead, filtered with the sums"}}) {
            SCOPED_TRACE(name);
            const TOutcomeRun ahead = RunCase(c, rec, loading);
            EXPECT_EQ(ahead.Outcome, run.Outcome);
            EXPECT_EQ(ahead.Lines, run.Lines);
            EXPECT_EQ(ahead.CalcError, run.CalcError);
            // A record's chunks after the first two are loaded ahead with the sums, several
            // at a time where the window holds them; a live step of one chunk loads it in
            // its turn.
            if (loading == TLoading::AheadWithSums && !c.Live) {
                EXPECT_GT(ahead.SideWalks, 0);
            }
            if (loading == TLoading::AheadUnpackedHere && !c.Live && c.Margin > 0) {
                EXPECT_GT(ahead.UnpackedHere, 0);
            }
            if (loading == TLoading::InTurn || loading == TLoading::InTurnNarrow) {
                EXPECT_GT(ahead.FilteringWalks, 0);
            }
        }
    }
}

// The loader runs the jobs in the order handed over, whether it slept before one came and
// whether the caller slept while one ran: a record's four chunks, each filtered on from the
// histories the one before left (handed over before that one ran), give the samples of one
// filter pass over the record unpacked in one piece; a chunk whose predecessor failed fails.
TEST(SecondaryLoader, ChunksHandedOverInTurnFilterAsOnePass) {
    const TSecRecord rec(MakeSecondaryIgnition(Engine(2)), 1e6);
    ASSERT_TRUE(rec.Ok());
    const TSignalSource src = rec.Source();
    const std::int64_t n = src.Header.Samples, part = n / 4;
    const FilterDesign& design = FindFilterDesign(1e6);
    std::vector<double> raw(static_cast<std::size_t>(n)), filtered(raw.size()), ref(raw.size());
    {
        TUnpackPrm prm;
        prm.Wanted[0] = 1;
        prm.First = 0;
        prm.End = n;
        prm.Buffers[0] = raw.data();
        TUnpackResult res;
        ASSERT_TRUE(Unpack(src, prm, res));
        double in[2] = {0, 0}, out[2] = {0, 0};
        IirFilter(design, raw.data(), ref.data(), static_cast<int>(n), in, out);
    }
    std::vector<double> again(raw.size());
    std::vector<TSecLoad> jobs(4);
    for (std::int64_t k = 0; k < 4; ++k) {
        TSecLoad& job = jobs[static_cast<std::size_t>(k)];
        job.First = k * part;
        job.End = k == 3 ? n : job.First + part;
        job.Count = job.End - job.First;
        job.Source = src;
        job.Unpack.Wanted[0] = 1;
        job.Unpack.First = job.First;
        job.Unpack.End = job.End;
        job.RawNeg = again.data() + job.First;
        job.FiltNeg = filtered.data() + job.First;
        job.Unpack.Buffers[0] = job.RawNeg;
        job.Design = &design;
        if (k > 0) job.Prev = &jobs[static_cast<std::size_t>(k - 1)];
    }
    TSecLoader loader;
    // Long enough for the loader to fall asleep before the first job comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loader.Start(jobs[0]);
    loader.Start(jobs[1]);
    EXPECT_EQ(loader.Pending(), 2);
    loader.WaitOldest();
    EXPECT_TRUE(jobs[0].Ok);
    // Unpacked here before the hand-over, as the analysis does when the loader is behind.
    UnpackSecLoad(jobs[2]);
    loader.Start(jobs[2]);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    loader.Start(jobs[3]);
    loader.WaitAll();
    EXPECT_EQ(loader.Pending(), 0);
    for (const TSecLoad& job : jobs) {
        EXPECT_TRUE(job.Ok);
    }
    EXPECT_EQ(again, raw);
    EXPECT_EQ(filtered, ref);

    // A chunk after a failed one fails, unpacked or not.
    jobs[0].Unpack.First = n + 1;
    jobs[0].Unpack.End = n + 2;
    jobs[0].Unpacked = false;
    jobs[1].Unpacked = jobs[1].Ok = true;
    jobs[2].Unpacked = false;
    loader.Start(jobs[0]);
    loader.Start(jobs[1]);
    loader.Start(jobs[2]);
    loader.WaitAll();
    EXPECT_FALSE(jobs[0].Ok);
    EXPECT_FALSE(jobs[1].Ok);
    EXPECT_FALSE(jobs[2].Ok);
}

}  // namespace
}  // namespace vx
