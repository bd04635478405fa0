// The spectrum analyser's run in the engines' one shape: what RunSpa reads is its own copy,
// it goes on from the request and errors the caller hands it, and a stop leaves a result
// the caller can tell from a finished one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analyses/spectrum/engine/SpaEngine.h"
#include "tests/analyses/spectrum/SpectrumFixture.h"

namespace vx {
namespace {

// The tones record's packets read into memory, behind a snapshot of a frame in memory (as a
// live frame's buffer is).
bool IntoMemory(TOscSnapshot& snap, std::vector<std::uint8_t>& packets) {
    const TAdcPlace& place = snap.Source.Place;
    struct stat st {};
    if (::fstat(place.File, &st) != 0 || st.st_size <= place.FileOffset) return false;
    packets.resize(static_cast<std::size_t>(st.st_size - place.FileOffset));
    if (::pread(place.File, packets.data(), packets.size(), place.FileOffset) !=
        static_cast<ssize_t>(packets.size()))
        return false;
    snap.Header.Recorder = 0;
    snap.Source = MemorySource(snap.Header, packets.data(), packets.size());
    return true;
}

// What the run reads stays as it was when the input was taken: a frame buffer refilled
// afterwards, or a record's file the oscilloscope closed, does not reach it.
TEST(SpaRunContract, TheInputHoldsWhatTheRunReads) {
    test::TTonesSnapshot t(1);
    ASSERT_TRUE(t.Ok()) << t.Error();
    t.View(0, 4096);
    struct TCase {
        const char* Name;
        bool Memory;
    } cases[] = {{"a frame in memory refilled", true}, {"a record's file closed", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOscSnapshot snap = t.Snapshot();
        std::vector<std::uint8_t> packets;
        int file = -1;
        if (c.Memory) {
            ASSERT_TRUE(IntoMemory(snap, packets));
        } else {
            file = ::dup(snap.Source.Place.File);
            ASSERT_GE(file, 0);
            snap.Source.Place.File = file;
        }
        TSpaEngine direct;
        TSpaCurve curve;
        ASSERT_EQ(direct.Calculate(snap, {}, {}, curve), TSpaRunResult::Done);

        const TSpaInput input(snap, {}, {});
        if (c.Memory) {
            std::fill(packets.begin(), packets.end(), std::uint8_t{0});
        } else {
            ::close(file);
        }
        TProgressSink sink;
        const TSpaCalcRun run = RunSpa(input, {}, sink);
        ASSERT_EQ(run.Result.Outcome, TSpaRunResult::Done) << run.Result.Engine.FftError().Caption;
        EXPECT_FALSE(run.Cancelled);
        EXPECT_EQ(run.Result.Engine.FftY, direct.FftY);
        EXPECT_EQ(run.Result.Engine.SrcY, direct.SrcY);
    }
}

// The run goes on from the memo it is handed: the same request is skipped, a cleared one and
// another one computed; the drawn filter comes back extended, the input's untouched.
TEST(SpaRunContract, GoesOnFromTheHandedRequestAndGivesBackItsEngine) {
    test::TTonesSnapshot t(1);
    ASSERT_TRUE(t.Ok()) << t.Error();
    t.View(0, 2048);
    TSpaSettings settings;
    settings.FilterOn = true;
    const TSpaInput input(t.Snapshot(), {}, TSpaCurve{{0, 100}, {1, 0}});
    TProgressSink sink;
    TSpaCalcRun first = RunSpa(input, settings, sink);
    ASSERT_EQ(first.Result.Outcome, TSpaRunResult::Done);
    EXPECT_EQ(first.Result.Curve.Count(), 3u);
    EXPECT_EQ(input.Curve.Count(), 2u);
    const TSpaMemo memo = first.Result.Engine.Memo();

    struct TCase {
        const char* Name;
        bool Clear;
        std::int64_t End;
        TSpaRunResult Outcome;
    } cases[] = {
        {"same request", false, 2048, TSpaRunResult::Skipped},
        {"request cleared", true, 2048, TSpaRunResult::Done},
        {"another window", false, 4096, TSpaRunResult::Done},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        t.View(0, c.End);
        const TSpaInput again(t.Snapshot(), {}, first.Result.Curve);
        TSpaEngine from;
        from.SetMemo(memo);
        if (c.Clear) from.ClearRequest();
        const TSpaCalcRun run = RunSpa(again, settings, sink, std::move(from));
        EXPECT_EQ(run.Result.Outcome, c.Outcome);
        if (c.Outcome == TSpaRunResult::Done) {
            EXPECT_EQ(run.Result.Engine.Window.N, c.End);
        }
    }
}

// An engine whose arrays went to another (as the window hands its engines on) computes as a
// fresh one once its request is cleared.
TEST(SpaRunContract, AnEngineMovedFromComputesAsAFreshOne) {
    test::TTonesSnapshot t(1);
    ASSERT_TRUE(t.Ok()) << t.Error();
    t.View(0, 4096);
    TSpaCurve curve;
    TSpaEngine used;
    ASSERT_EQ(used.Calculate(t.Snapshot(), {}, {}, curve), TSpaRunResult::Done);
    const TSpaEngine taken = std::move(used);
    used.ClearRequest();
    ASSERT_EQ(used.Calculate(t.Snapshot(), {}, {}, curve), TSpaRunResult::Done);
    EXPECT_EQ(used.FftY, taken.FftY);
    EXPECT_EQ(used.SrcY, taken.SrcY);
}

// A sink that reports the user's stop: the run says so and leaves nothing to draw nor a
// request to skip by.
TEST(SpaRunContract, AStoppedRunIsCancelledWithNothingKept) {
    test::TTonesSnapshot t(1);
    ASSERT_TRUE(t.Ok()) << t.Error();
    t.View(0, 4096);
    std::int64_t clock = 0;
    int asked = 0;
    TProgressSink sink(
        [&](std::int64_t, std::int64_t) {
            ++asked;
            return true;
        },
        [&] { return clock += 100; });
    const TSpaInput input(t.Snapshot(), {}, {});
    const TSpaCalcRun run = RunSpa(input, {}, sink);
    EXPECT_GT(asked, 0);
    EXPECT_TRUE(run.Cancelled);
    EXPECT_EQ(run.Result.Outcome, TSpaRunResult::Cancelled);
    EXPECT_TRUE(run.Result.Engine.FftY.empty());
    EXPECT_EQ(run.Result.Engine.LastRequest().Kind, TSpaSourceKind::None);
}

}  // namespace
}  // namespace vx
