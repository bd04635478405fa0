// The secondary analysis over a table of generated records (rates, DIS, an inverted probe,
// dropped and late sparks, a fast engine, noise, narrow buffers, odd chunks, live steps):
// everything it leaves, bit for bit, however its chunks are loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analyses/common/ReplaySource.h"
#include "tests/analyses/SecondaryFixture.h"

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
    c.push_back({"live inverted", Engine(2.5, [](SecondaryIgnition& p) { p.Inverted = true; }),
                 1e6, false, 200000, kSecBufferElements, kSecWindowMargin, true});
    return c;
}

struct TOutcomeRun {
    test::TSecOutcome Outcome;
    std::vector<std::string> Lines;
    std::int64_t CalcError = 0;
    std::int64_t SideWalks = 0;
};

TOutcomeRun RunCase(const TOutcomeCase& c, const TSecRecord& rec, bool loadAhead) {
    TResultList list;
    TSecEngine e(list);
    e.LoadAhead = loadAhead;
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
    return {test::OutcomeOf(e), list.Lines(), e.Prm.Work.CalcError, e.WalksWithSideSums()};
}

// Whether the next chunk is loaded on a second thread while the analysis reads the one
// before (the loader then also carries three of the detector's window sums over the chunk)
// or every chunk in its turn, everything comes out bit for bit the same.
TEST(SecondaryOutcome, LoadingAheadChangesNothing) {
    for (const TOutcomeCase& c : OutcomeCases()) {
        SCOPED_TRACE(c.Name);
        const SecondaryRecord r = MakeSecondaryIgnition(c.P);
        const TSecRecord rec(r, c.Rate);
        ASSERT_TRUE(rec.Ok());
        const TOutcomeRun run = RunCase(c, rec, false);
        const TOutcomeRun ahead = RunCase(c, rec, true);
        EXPECT_EQ(ahead.Outcome, run.Outcome);
        EXPECT_EQ(ahead.Lines, run.Lines);
        EXPECT_EQ(ahead.CalcError, run.CalcError);
        EXPECT_EQ(run.SideWalks, 0);
        // A record's chunks after the first two are loaded ahead with the sums; a live step
        // of one chunk loads it in its turn.
        if (!c.Live) {
            EXPECT_GT(ahead.SideWalks, 0);
        }
    }
}

}  // namespace
}  // namespace vx
