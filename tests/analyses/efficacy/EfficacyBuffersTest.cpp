// The efficacy engine keeps the crank chain's stream buffers from one analysis to the
// next: an analysis in an engine that has run others (another record, a refused set-up,
// an analysis stopped halfway, a live run) gives exactly what a new engine gives.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "analyses/common/ReplaySource.h"
#include "tests/analyses/efficacy/EfficacyFixture.h"

namespace vx {
namespace {

using test::TCyfRecord;

struct Outcome {
    std::vector<double> Rpm, RpmX, Idle, Work, Compression, Sa;
    std::array<std::vector<double>, 4> Acc;
    std::vector<std::string> Lines;
    bool operator==(const Outcome&) const = default;
};

Outcome Collect(const TCyfEngine& e, const TResultList& list) {
    Outcome o;
    o.Rpm = e.Prm.Res.Rpm.Y;
    o.RpmX = e.Prm.Res.Rpm.X;
    for (std::size_t k = 0; k < 4; ++k) o.Acc[k] = e.Prm.Res.Cyl[k].Y;
    o.Idle = e.Prm.Res.IdleBars;
    o.Work = e.Prm.Res.WorkBars;
    // A bar without a value is NaN; two of them are the same outcome.
    for (auto* bars : {&o.Idle, &o.Work})
        for (double& v : *bars)
            if (std::isnan(v)) v = -1e300;
    o.Compression = e.Prm.Res.Compression;
    o.Sa = e.Prm.Res.Sa.Y;
    o.Lines = list.Lines();
    return o;
}

Outcome Offline(TCyfEngine& e, TResultList& list, const TCyfRecord& rec) {
    rec.SetUp(e);
    test::RunOffline(e);
    return Collect(e, list);
}

Outcome Fresh(const TCyfRecord& rec) {
    TResultList list;
    TCyfEngine e(list);
    return Offline(e, list, rec);
}

TEST(EfficacyBuffersTest, AnAnalysisAfterOthersEqualsOneInANewEngine) {
    const double rate = 100000;
    const CrankSignal a = GenerateCrank(test::EfficacyEngine(rate), test::EfficacySeconds());
    CrankConfig other = test::EfficacyEngine(rate, 2);
    other.Profile = {{2, 1100, 1100, 0.04}, {1.5, 1100, 2600, 0.04}, {2, 2600, 500, 0.04}};
    const CrankSignal b = GenerateCrank(other, 5.5);
    const TCyfRecord recA(a.Volts, a.Sync, rate), recB(b.Volts, b.Sync, rate);
    ASSERT_TRUE(recA.Ok() && recB.Ok());
    const Outcome wantA = Fresh(recA), wantB = Fresh(recB);
    ASSERT_EQ(wantA.Compression.size(), 4u);
    ASSERT_GT(wantB.Rpm.size(), 100u);
    ASSERT_NE(wantA.Rpm, wantB.Rpm);

    TResultList list;
    TCyfEngine e(list);
    EXPECT_EQ(Offline(e, list, recA), wantA);
    EXPECT_EQ(Offline(e, list, recB), wantB);
    // A refused set-up in between (recorder mode off) changes nothing.
    recA.SetUp(e);
    e.Input.Snapshot.SignalMode = TSignalMode::None;
    EXPECT_FALSE(e.PrepareCalc(true));
    EXPECT_EQ(Offline(e, list, recA), wantA);
    // An analysis set up and stopped after a few passes, without its end.
    recB.SetUp(e);
    ASSERT_TRUE(e.PrepareCalc(true));
    for (std::int64_t at = 0; at < 3 * e.Prm.Chunk; at += e.Prm.Chunk)
        e.CalcPass(at, at + e.Prm.Chunk, false);
    EXPECT_EQ(Offline(e, list, recA), wantA);
    // A live run over the other record, stopped halfway.
    TResultList liveList;
    TCyfEngine live(liveList);
    EXPECT_EQ(Offline(live, liveList, recB), wantB);
    recB.SetUp(live);
    live.Input.OwnHeader = recB.Header();
    ASSERT_TRUE(live.PrepareCalc(false));
    const TReplaySource replay(recB.Source());
    live.Begin(replay.Grown(0));
    live.Feed(replay.Grown(replay.TotalSamples() / 2));
    live.End();
    EXPECT_EQ(Offline(live, liveList, recA), wantA);
}

}  // namespace
}  // namespace vx
