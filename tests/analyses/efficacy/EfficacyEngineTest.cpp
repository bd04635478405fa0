// The efficacy engine over recorded signals: the set-up's checks, the offline loop with its
// dialog and Cancel, the online mode, the summary, bad input, and the generator's engine
// end to end (a weak, low-compression cylinder) offline and live.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "analyses/common/Messages.h"
#include "analyses/common/ReplaySource.h"
#include "tests/analyses/efficacy/EfficacyFixture.h"

namespace vx {
namespace {

using test::TCyfRecord;

bool HasLine(const TResultList& l, const std::string& line) {
    return std::find(l.Lines().begin(), l.Lines().end(), line) != l.Lines().end();
}
std::string Dump(const TResultList& l) {
    return l.Text();
}

// A flat channel with the synchronisation channel at rest.
TCyfRecord Flat(double rate, std::int64_t samples) {
    return TCyfRecord(std::vector<double>(static_cast<std::size_t>(samples), 0.0),
                      std::vector<std::uint8_t>(static_cast<std::size_t>(samples), 128), rate);
}

TEST(EfficacySetupTest, RefusedSetUpsLeaveThePreviousResults) {
    const TCyfRecord rec = Flat(20000, 20000);  // 1 s
    ASSERT_TRUE(rec.Ok());
    struct Case {
        const char* Name;
        void (*Change)(TCyfCalcInput&);
        bool Offline;
        const char* Line;  // nullptr: the set-up passes
    };
    const Case cases[] = {
        {"frames", [](TCyfCalcInput& in) { in.Snapshot.SignalMode = TSignalMode::Frames; }, true,
         cyf_text::kBadMode},
        {"cps off", [](TCyfCalcInput& in) { in.Snapshot.ChannelOn[0] = false; }, true,
         cyf_text::kChannelOff},
        {"trigger off", [](TCyfCalcInput& in) { in.Snapshot.SyncOn = false; }, true,
         cyf_text::kChannelOff},
        {"trigger off, unused",
         [](TCyfCalcInput& in) {
             in.Snapshot.SyncOn = false;
             in.Options.MarkerCycle = true;
         },
         true, nullptr},
        {"trigger off online",
         [](TCyfCalcInput& in) {
             in.Snapshot.SyncOn = false;
             in.Options.MarkerCycle = true;
         },
         false, cyf_text::kChannelOff},
        {"no selection", [](TCyfCalcInput& in) { in.Options.CalcSelect = true; }, true,
         cyf_text::kNoSelection},
        {"0.1 s",
         [](TCyfCalcInput& in) {
             in.Options.CalcSelect = true;
             in.Snapshot.SelectionActive = true;
             in.Snapshot.SelectionStart = 0.3;
             in.Snapshot.SelectionEnd = 0.4;
         },
         true, cyf_text::kTooShort},
        {"0.145 s",
         [](TCyfCalcInput& in) {
             in.Options.CalcSelect = true;
             in.Snapshot.SelectionActive = true;
             in.Snapshot.SelectionStart = 0.3;
             in.Snapshot.SelectionEnd = 0.445;
         },
         true, cyf_text::kTooShort},
        {"0.15 s",
         [](TCyfCalcInput& in) {
             in.Options.CalcSelect = true;
             in.Snapshot.SelectionActive = true;
             in.Snapshot.SelectionStart = 0.3;
             in.Snapshot.SelectionEnd = 0.45;
         },
         true, nullptr},
        {"order", [](TCyfCalcInput& in) { in.OrderValid = false; }, true, cyf_text::kBadOrder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TResultList list;
        TCyfEngine e(list);
        rec.SetUp(e);
        c.Change(e.Input);
        e.Prm.Res.Rpm.X = {1, 2};
        e.Prm.Res.Rpm.Y = {800, 810};
        e.ResultReady = true;
        const bool ok = e.PrepareCalc(c.Offline);
        EXPECT_EQ(ok, c.Line == nullptr) << Dump(list);
        if (c.Line) {
            EXPECT_TRUE(HasLine(list, std::string("(!) ") + c.Line)) << Dump(list);
            EXPECT_EQ(e.Prm.Res.Rpm.Count(), 2u);  // kept
            EXPECT_TRUE(e.ResultReady);
        } else {
            EXPECT_EQ(e.Prm.Res.Rpm.Count(), 0u);
            EXPECT_FALSE(e.ResultReady);
        }
    }
}

TEST(EfficacySetupTest, PhaseChannelsOffOnlyWarnAndTheChunkFollowsTheIdleSpeed) {
    const TCyfRecord rec = Flat(20000, 20000);
    TResultList list;
    TCyfEngine e(list);
    rec.SetUp(e);
    e.Input.PhaseBoxes = {0, 3, 0, 0, 0, 1};  // channel 3 is off, channel 1 on
    ASSERT_TRUE(e.PrepareCalc(true));
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{
                                "/!\\ Выключен канал 3 используемый для построения графика фаз 2. "
                                "Пожалуйста, проверьте правильность выбора каналов."}));
    EXPECT_EQ(e.Prm.Chunk, 15000);  // ten turns at 800 rpm at 20 kHz
    EXPECT_DOUBLE_EQ(e.Prm.Win.Start, -49.5);
    EXPECT_TRUE(std::isnan(e.Prm.RefAngle));
}

TEST(EfficacySetupTest, TheChunkGrowsOnceTheToothPeriodIsKnown) {
    const CrankSignal sig = GenerateCrank(test::EfficacyEngine(100000), 1.5);
    const TCyfRecord rec(sig.Volts, sig.Sync, 100000);
    TResultList list;
    TCyfEngine e(list);
    rec.SetUp(e);
    ASSERT_TRUE(e.PrepareCalc(true));
    EXPECT_EQ(e.Prm.Chunk, 75000);
    std::int64_t first = 0;
    while (e.Crank()->Cps().TeethPerRev == 0 && first < 150000) {
        e.CalcPass(first, first + e.Prm.Chunk, false);
        first += e.Prm.Chunk;
    }
    EXPECT_EQ(e.Prm.Chunk, kCyfLongChunk);
}

TEST(EfficacySetupTest, TheCalcButtonsDecision) {
    using A = TCyfCalcAction;
    struct Case {
        bool Ready, Ctrl, Down, Busy;
        A Action;
    };
    for (const Case c :
         {Case{true, false, false, false, A::Offline},
          Case{true, true, false, false, A::NewSignalStartLive},
          Case{false, false, true, false, A::StartLive},
          Case{false, true, false, false, A::StopLive}, Case{true, false, false, true, A::None},
          Case{false, false, true, true, A::None}})
        EXPECT_EQ(CalcDecision(c.Ready, c.Ctrl, c.Down, c.Busy), c.Action);
}

// ---- The offline loop ----

// The dialog's side of a run: the counts the loop reports, on a clock 60 ms a read.
struct Calls {
    std::vector<std::int64_t> Done;
    std::int64_t Clock = 0;
    TProgressSink Sink() {
        return TProgressSink(
            [this](std::int64_t done, std::int64_t) {
                Done.push_back(done);
                return false;
            },
            [this] { return Clock += 60; });
    }
};

TEST(EfficacyLoopTest, TheDialogAppearsAboveAMillionSamples) {
    for (const std::int64_t n : {std::int64_t{1000000}, std::int64_t{1000001}}) {
        SCOPED_TRACE(n);
        const TCyfRecord rec = Flat(200000, n);
        ASSERT_TRUE(rec.Ok());
        Calls calls;
        TProgressSink sink = calls.Sink();
        TResultList list;
        TCyfEngine e(list);
        rec.SetUp(e);
        ASSERT_TRUE(e.PrepareCalc(true));
        EXPECT_EQ(e.LongRun(), n > 1000000);
        e.CalcRecord(sink);
        e.FinishAnalysis();
        EXPECT_TRUE(e.FinalPassDone);
        if (n == 1000000) {
            EXPECT_TRUE(calls.Done.empty());
        } else {
            ASSERT_FALSE(calls.Done.empty());
            EXPECT_TRUE(std::is_sorted(calls.Done.begin(), calls.Done.end()));
            EXPECT_LE(calls.Done.back(), n);
        }
    }
}

TEST(EfficacyLoopTest, CalcWhileTheLoopPumpsEventsDoesNothing) {
    const TCyfRecord rec = Flat(200000, 1200000);
    TResultList list;
    TCyfEngine e(list);
    int nested = 0, steps = 0;
    std::int64_t clock = 0;
    TProgressSink sink(
        [&](std::int64_t, std::int64_t) {
            ++steps;
            // F9 pressed while the dialog lets events through.
            TProgressSink none;
            const TCyfRun inner = e.Run(e.Input, none);
            nested += inner.Result.Prepared || !inner.Lines.Empty() || !inner.Steps.empty();
            EXPECT_TRUE(e.Busy());
            return false;
        },
        [&clock] { return clock += 100; });
    rec.SetUp(e);
    const TCyfRun run = e.Run(e.Input, sink);
    EXPECT_TRUE(run.Result.Prepared);
    EXPECT_FALSE(run.Cancelled);
    EXPECT_GT(steps, 0);
    EXPECT_EQ(nested, 0);
    EXPECT_FALSE(e.Busy());
}

// What an offline run leaves for the window: the oscilloscope's points and the views
// cleared at the set-up (the phase windows told of their new data), the diagnostic points
// of the final pass and, in the debug mode, the oscilloscope's view on them, then the
// result panel when the option asks for it; a refused set-up only shows the panel.
TEST(EfficacyLoopTest, TheRunsStepsTellTheWindowWhatToDoInOrder) {
    using K = TCyfStepKind;
    const CrankSignal sig = GenerateCrank(test::EfficacyEngine(100000), 3);
    const TCyfRecord rec(sig.Volts, sig.Sync, 100000);
    struct Case {
        const char* Name;
        bool Debug, ResultPanel, Refused;
        int Phase;
        std::vector<K> Steps;
    };
    const Case cases[] = {
        {"plain", false, false, false, 0, {K::ClearDbgPoints, K::ClearViews, K::DbgPoints}},
        {"debug, panel",
         true,
         true,
         false,
         0,
         {K::ClearDbgPoints, K::ClearViews, K::DbgPoints, K::OscView, K::ShowResultPanel}},
        {"phase",
         false,
         false,
         false,
         1,
         {K::ClearDbgPoints, K::ClearViews, K::PreparePhase, K::DbgPoints}},
        {"refused", false, true, true, 0, {K::ShowResultPanel}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TResultList list;
        TCyfEngine e(list);
        rec.SetUp(e);
        e.Input.Options.Debug = c.Debug;
        e.Input.Options.ResultPanel = c.ResultPanel;
        e.Input.Panel.PhaseCount = c.Phase;
        e.Input.OrderValid = !c.Refused;
        e.Prm.Res.Rpm.X = {1, 2};  // a refused set-up keeps what was there
        TProgressSink none;
        const TCyfRun run = e.Run(e.Input, none);
        std::vector<K> kinds;
        for (const TCyfStep& s : run.Steps) kinds.push_back(s.Kind);
        EXPECT_EQ(kinds, c.Steps);
        EXPECT_EQ(run.Result.Prepared, !c.Refused);
        EXPECT_EQ(run.Lines.Lines(), list.Lines());
        EXPECT_TRUE(e.TakeSteps().empty());
        if (c.Refused) {
            EXPECT_EQ(e.Prm.Res.Rpm.X.size(), 2u);
            continue;
        }
        EXPECT_TRUE(run.Result.Ready);
        EXPECT_EQ(run.Result.Gear.get(), &e.Gear());
        EXPECT_EQ(run.Result.Phase.get(), &e.Phase());
        const auto points = std::find_if(run.Steps.begin(), run.Steps.end(),
                                         [](const TCyfStep& s) { return s.Kind == K::DbgPoints; });
        ASSERT_NE(points, run.Steps.end());
        EXPECT_FALSE(points->Points.empty());
        EXPECT_EQ(points->Points.size(), e.Prm.Res.DebugMarks.size());
        if (c.Debug) {
            EXPECT_DOUBLE_EQ(run.Steps[3].From, e.Prm.Res.DebugMin);
            EXPECT_DOUBLE_EQ(run.Steps[3].To, e.Prm.Res.DebugMax);
        }
    }
}

// The phase windows hold the data a run handed back and draw it while the next run goes on
// a worker: that run builds its own, the earlier one stays as it was.
TEST(EfficacyLoopTest, ARunsPhaseDataStaysAsHandedBackWhileTheNextRunBuildsItsOwn) {
    const CrankSignal sig = GenerateCrank(test::EfficacyEngine(100000), 3);
    const TCyfRecord rec(sig.Volts, sig.Sync, 100000);
    TResultList list;
    TCyfEngine e(list);
    rec.SetUp(e);
    e.Input.Panel.PhaseCount = 1;
    const TCyfRun first = test::RunOffline(e);
    ASSERT_TRUE(first.Result.Phase);
    const TCyfPhaseData kept = *first.Result.Phase;
    ASSERT_GT(kept.Cycles, 0);
    e.Input.Panel.PhaseCount = 2;
    e.Input.Panel.PhaseChannels[1] = 0;
    const TCyfRun second = test::RunOffline(e);
    ASSERT_TRUE(second.Result.Phase);
    EXPECT_NE(second.Result.Phase, first.Result.Phase);
    EXPECT_EQ(second.Result.Phase->Count, 2);
    const TCyfPhaseData& now = *first.Result.Phase;
    EXPECT_EQ(now.Count, 1);
    EXPECT_EQ(now.Cycles, kept.Cycles);
    EXPECT_EQ(now.CycleStart, kept.CycleStart);
    EXPECT_EQ(now.Values[0], kept.Values[0]);
}

// ---- End to end ----

struct Outcome {
    std::vector<double> Rpm;
    std::array<std::vector<double>, 4> Acc;
    std::vector<double> Idle, Work, Compression, Sa;
    std::vector<std::string> Lines;
};

Outcome Collect(const TCyfEngine& e, const TResultList& list) {
    Outcome o;
    o.Rpm = e.Prm.Res.Rpm.Y;
    for (std::size_t k = 0; k < 4; ++k) o.Acc[k] = e.Prm.Res.Cyl[k].Y;
    o.Idle = e.Prm.Res.IdleBars;
    o.Work = e.Prm.Res.WorkBars;
    o.Compression = e.Prm.Res.Compression;
    o.Sa = e.Prm.Res.Sa.Y;
    o.Lines = list.Lines();
    return o;
}

std::size_t Lowest(const std::vector<double>& v) {
    return static_cast<std::size_t>(std::min_element(v.begin(), v.end()) - v.begin());
}

class EfficacyEndToEnd : public ::testing::TestWithParam<double> {};

TEST_P(EfficacyEndToEnd, TheWeakCylinderHasTheLowestBarAndCompression) {
    const double rate = GetParam();
    const double idle = rate > 500000 ? 2 : 4;
    const CrankSignal sig =
        GenerateCrank(test::EfficacyEngine(rate, idle), test::EfficacySeconds(idle));
    const TCyfRecord rec(sig.Volts, sig.Sync, rate);
    ASSERT_TRUE(rec.Ok());
    TResultList list;
    TCyfEngine e(list);
    rec.SetUp(e);
    test::RunOffline(e);
    const TCyfResults& r = e.Prm.Res;
    ASSERT_GT(r.Rpm.Count(), 100u) << Dump(list);
    ASSERT_EQ(r.IdleBars.size(), 4u) << Dump(list);
    EXPECT_EQ(Lowest(r.IdleBars), 2u) << Dump(list);
    ASSERT_EQ(r.Compression.size(), 4u) << Dump(list);
    EXPECT_EQ(Lowest(r.Compression), 2u) << Dump(list);
    EXPECT_DOUBLE_EQ(*std::max_element(r.Compression.begin(), r.Compression.end()), 100);
    // Spark advance of the idle cycles: the planted 10 degrees.
    int checked = 0;
    for (std::size_t k = 0; k < r.Sa.Count(); ++k) {
        if (r.Sa.X[k] < 0.5 || r.Sa.X[k] > idle - 0.2 || r.SaFlags[k]) continue;
        EXPECT_NEAR(r.Sa.Y[k], 10, 0.5) << r.Sa.X[k];
        ++checked;
    }
    EXPECT_GT(checked, 3);
    EXPECT_TRUE(e.ResultReady);
    EXPECT_EQ(e.Crank(), nullptr);  // released by the summary
    EXPECT_FALSE(list.HasError()) << Dump(list);
}

INSTANTIATE_TEST_SUITE_P(Rates, EfficacyEndToEnd, ::testing::Values(100000.0, 1000000.0));

// The largest difference, relative to the value where that is above 1.
double MaxDiff(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return 1e300;
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::isnan(a[i]) && std::isnan(b[i])))
            d = std::max(d, std::fabs(a[i] - b[i]) / std::max(1.0, std::fabs(a[i])));
    return d;
}

// The online run over a record replayed as a registration delivers it; chunkEnd gives the
// end of the next step from the engine and the samples so far.
// ended counts the calls that ended the analysis.
template <typename Next>
Outcome Live(const TCyfRecord& rec, Next next, int& ended, std::vector<std::string>& lines) {
    TResultList list;
    TCyfEngine live(list);
    live.Now = [] { return std::string("12:00:00"); };
    rec.SetUp(live);
    live.Input.OwnHeader = rec.Header();
    EXPECT_TRUE(live.PrepareCalc(false)) << Dump(list);
    const TReplaySource replay(rec.Source());
    ended += live.Begin(replay.Grown(0)).Ended;
    EXPECT_TRUE(live.LiveRunning);
    for (std::int64_t at = 0; at < replay.TotalSamples() && live.LiveRunning;) {
        at = std::min(replay.TotalSamples(), next(live, at));
        ended += live.Feed(replay.Grown(at)).Ended;
    }
    ended += live.End().Ended;  // Stop
    ended += live.End().Ended;  // code 1 afterwards: nothing more
    EXPECT_FALSE(live.LiveRunning);
    lines = list.Lines();
    return Collect(live, list);
}

TEST(EfficacyLiveTest, LiveStepsGiveTheOfflineResult) {
    const CrankSignal sig = GenerateCrank(test::EfficacyEngine(100000), test::EfficacySeconds());
    const TCyfRecord rec(sig.Volts, sig.Sync, 100000);
    TResultList offlineList;
    TCyfEngine off(offlineList);
    rec.SetUp(off);
    test::RunOffline(off);
    const Outcome a = Collect(off, offlineList);
    ASSERT_EQ(a.Compression.size(), 4u) << Dump(offlineList);

    // Steps as long as the offline loop's chunks: the same passes, the same numbers.
    int ended = 0;
    std::vector<std::string> lines;
    const Outcome same = Live(
        rec, [](const TCyfEngine& e, std::int64_t at) { return at + e.Prm.Chunk; }, ended, lines);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(same.Rpm, a.Rpm);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(same.Acc[k], a.Acc[k]) << k;
    EXPECT_EQ(same.Sa, a.Sa);
    EXPECT_EQ(same.Compression, a.Compression);
    EXPECT_EQ(same.Idle, a.Idle);
    EXPECT_EQ(lines.front(), "{i} Начало анализа: 12:00:00");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "{i} Завершение анализа: 12:00:00"), 1);

    // Seeded random steps: the crank chain places the marks from the teeth of the pass
    // that first had enough of them, so the series agree to about a thousandth.
    for (const std::uint64_t seed : {1u, 7u}) {
        SCOPED_TRACE(seed);
        const std::vector<std::int64_t> ends =
            ChunkEnds(rec.Header().Samples, {TChunking::TKind::Random, 40000, seed});
        std::size_t step = 0;
        const Outcome b = Live(
            rec, [&](const TCyfEngine&, std::int64_t) { return ends[step++]; }, ended, lines);
        EXPECT_LT(MaxDiff(b.Rpm, a.Rpm), 1e-3);
        for (std::size_t k = 0; k < 4; ++k) EXPECT_LT(MaxDiff(b.Acc[k], a.Acc[k]), 3e-3) << k;
        EXPECT_LT(MaxDiff(b.Sa, a.Sa), 1e-3);
        EXPECT_LT(MaxDiff(b.Compression, a.Compression), 5e-3);
        EXPECT_LT(MaxDiff(b.Idle, a.Idle), 3e-3);
    }
}

TEST(EfficacyLoopTest, CancelAndADropOutStillRunTheFinalPass) {
    // Cancel after the first half of 12 s.
    const CrankSignal sig =
        GenerateCrank(test::EfficacyEngine(100000, 7.5), test::EfficacySeconds(7.5));
    const TCyfRecord rec(sig.Volts, sig.Sync, 100000);
    TResultList list;
    std::int64_t clock = 0;
    TProgressSink sink([](std::int64_t done, std::int64_t) { return done > 500000; },
                       [&clock] { return clock += 100; });
    TCyfEngine e(list);
    rec.SetUp(e);
    EXPECT_TRUE(e.Run(e.Input, sink).Cancelled);
    EXPECT_TRUE(e.FinalPassDone);
    EXPECT_GT(e.Prm.Remaining, 0);
    EXPECT_GT(e.Prm.Res.Rpm.Count(), 100u);
    EXPECT_EQ(e.Prm.Res.IdleBars.size(), 4u);
    EXPECT_LE(e.Prm.Res.Rpm.X.back(), static_cast<double>(1200000 - e.Prm.Remaining) / 100000);

    // The sensor falls silent for 2 s in the middle: the loop ends there.
    CrankConfig c = test::EfficacyEngine(100000);
    c.DropoutAt = 3;
    c.DropoutSeconds = 2;
    const CrankSignal cut = GenerateCrank(c, test::EfficacySeconds());
    const TCyfRecord rc(cut.Volts, cut.Sync, 100000);
    TResultList l2;
    TCyfEngine f(l2);
    rc.SetUp(f);
    test::RunOffline(f);
    EXPECT_TRUE(f.FinalPassDone);
    EXPECT_GT(f.Prm.Remaining, 0) << Dump(l2);
    EXPECT_GT(f.Prm.Res.Rpm.Count(), 100u);
    EXPECT_LT(f.Prm.Res.Rpm.X.back(), 3.1);
}

// The offline loop with the next chunk read on one other thread, or in parts on two or
// three, gives what it gives on one, line for line and to the bit: over a whole record,
// one whose sensor is silent at first
// (the chunk stays short for a while, so the long chunk guessed ahead is not the one read),
// one that falls silent in the middle (the loop ends with a chunk read ahead and not
// taken), and a Cancel.
TEST(EfficacyLoopTest, TheChunksReadAheadGiveWhatOneThreadReads) {
    const double rate = 100000;
    struct Case {
        const char* Name;
        double SilentAt, SilentFor;  // s, the sensor's silence (none when SilentFor is 0)
        std::int64_t CancelAfter;    // samples done before Cancel, 0: none
    };
    const Case cases[] = {
        {"whole", 0, 0, 0},
        {"silent at first", 0, 2.2, 0},
        {"silent in the middle", 5, 2, 0},
        {"cancel", 0, 0, 500000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        CrankConfig cfg = test::EfficacyEngine(rate, 7.5);
        if (c.SilentFor > 0) {
            cfg.DropoutAt = c.SilentAt;
            cfg.DropoutSeconds = c.SilentFor;
        }
        const CrankSignal sig = GenerateCrank(cfg, test::EfficacySeconds(7.5));
        const TCyfRecord rec(sig.Volts, sig.Sync, rate);
        std::array<std::vector<std::vector<double>>, kCyfThreads> series;
        std::array<std::vector<std::string>, kCyfThreads> lines;
        std::array<std::int64_t, kCyfThreads> remaining{}, teeth{};
        for (int threads = 1; threads <= kCyfThreads; ++threads) {
            TResultList list;
            std::int64_t clock = 0;
            TProgressSink::TUpdate update;
            if (c.CancelAfter > 0)
                update = [&c](std::int64_t done, std::int64_t) { return done > c.CancelAfter; };
            TProgressSink sink(update, [&clock] { return clock += 100; });
            TCyfEngine e(list);
            e.Threads = threads;
            rec.SetUp(e);
            ASSERT_TRUE(e.PrepareCalc(true)) << Dump(list);
            e.CalcRecord(sink);
            const auto i = static_cast<std::size_t>(threads - 1);
            teeth[i] = e.Crank()->Cps().ToothCount;
            e.FinishAnalysis();
            const TCyfResults& r = e.Prm.Res;
            series[i] = {r.Rpm.X, r.Rpm.Y, r.Sa.X, r.Sa.Y, r.IdleBars, r.WorkBars, r.Compression};
            for (const TCyfSeries& s : r.Cyl) {
                series[i].push_back(s.X);
                series[i].push_back(s.Y);
            }
            lines[i] = list.Lines();
            remaining[i] = e.Prm.Remaining;
            EXPECT_GT(r.Rpm.Count(), 50u) << Dump(list);
        }
        for (std::size_t t = 1; t < lines.size(); ++t) {
            SCOPED_TRACE(std::to_string(t + 1) + " threads against one");
            EXPECT_EQ(lines[t], lines[0]);
            EXPECT_EQ(remaining[t], remaining[0]);
            EXPECT_EQ(teeth[t], teeth[0]);
            ASSERT_EQ(series[t].size(), series[0].size());
            for (std::size_t k = 0; k < series[0].size(); ++k) {
                ASSERT_EQ(series[t][k].size(), series[0][k].size()) << k;
                if (!series[0][k].empty()) {
                    EXPECT_EQ(std::memcmp(series[t][k].data(), series[0][k].data(),
                                          series[0][k].size() * sizeof(double)),
                              0)
                        << k;
                }
            }
        }
    }
}

// ---- Bad input ----

TEST(EfficacyBadInputTest, EndsWithItsLinesAndNoBars) {
    const double rate = 100000;
    const auto n = static_cast<std::size_t>(3 * rate);
    struct Case {
        const char* Name;
        CrankSignal Signal;
        const char* Pattern;
        std::string Line;  // the line that says why, offline and online
        double Rate = 0;   // 0: the table's
    };
    const std::string noPeriod =
        std::string("/!\\ ") + cyf_text::kNoPeriod + cyf_text::kNoPeriodCam;
    const std::string notCalibrated = std::string("/!\\ ") + cyf_text::kNotCalibrated;
    std::vector<Case> cases;
    {
        CrankSignal noise;
        NoiseSource src(5);
        for (std::size_t i = 0; i < n; ++i) noise.Volts.push_back(2 * src.Gaussian());
        noise.Sync.assign(n, 128);
        cases.push_back({"noise", noise, "60-2", noPeriod});
    }
    cases.push_back(
        {"wrong pattern", GenerateCrank(test::EfficacyEngine(rate, 3), 3), "36-1",
         "/!\\ Заданные параметры венца (36-1) отличаются от рассчитанных параметров "
         "венца (60-2). Пожалуйста, проверьте правильность заданных параметров венца."});
    {
        CrankSignal flat;
        flat.Volts.assign(n, 0.0);
        flat.Sync.assign(n, 128);
        cases.push_back({"flat", flat, "60-2", noPeriod});
    }
    {
        // A wheel that is neither the one given nor a usual one: its period is never learned.
        CrankConfig other = test::EfficacyEngine(rate, 3);
        other.Pattern = "24-1";
        cases.push_back({"other wheel", GenerateCrank(other, 3), "60-2", noPeriod});
    }
    // Cranking: the starter turns the crank at about 250 rpm and each compression swings
    // the speed (+-r: (1 + r) / (1 - r) times between lowest and highest within a stroke).
    // Such teeth teach no wheel: the period is not learned, and no wrong wheel is reported.
    for (const auto& [swing, cRate] : {std::pair{2.5, 1e6}, {2.0, rate}}) {
        CrankConfig cranking = test::EfficacyEngine(cRate, 3);
        cranking.Profile = {{3, 250, 250, (swing - 1) / (swing + 1)}};
        cranking.CylinderGain = {};
        cranking.CoastGain = {};
        cases.push_back({swing > 2 ? "cranking 2.5x" : "cranking 2x", GenerateCrank(cranking, 3),
                         "60-2", noPeriod, cRate});
    }
    {
        CrankSignal noMarks = GenerateCrank(test::EfficacyEngine(rate, 3), 3);
        std::fill(noMarks.Sync.begin(), noMarks.Sync.end(), 128);
        cases.push_back({"no marks", noMarks, "60-2", notCalibrated});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCyfRecord rec(c.Signal.Volts, c.Signal.Sync, c.Rate > 0 ? c.Rate : rate);
        for (const bool offline : {true, false}) {
            SCOPED_TRACE(offline ? "offline" : "online");
            TResultList list;
            TCyfEngine e(list);
            rec.SetUp(e);
            e.Input.Panel.Pattern = c.Pattern;
            e.Input.OwnHeader = rec.Header();
            if (offline) {
                test::RunOffline(e);
            } else {
                ASSERT_TRUE(e.PrepareCalc(false));
                e.Begin(TSignalSource());
                TReplaySource(rec.Source())
                    .Run({TChunking::TKind::Fixed, 30000, 0}, [&](const TReplayChunk& k) {
                        e.Feed(k.Source);
                        return e.LiveRunning;
                    });
                e.End();
            }
            EXPECT_TRUE(e.FinalPassDone);
            EXPECT_TRUE(e.Prm.Res.IdleBars.empty()) << Dump(list);
            EXPECT_TRUE(e.Prm.Res.Compression.empty());
            for (const TCyfSeries& cyl : e.Prm.Res.Cyl) EXPECT_EQ(cyl.Count(), 0u);
            EXPECT_FALSE(list.HasError()) << Dump(list);
            EXPECT_TRUE(HasLine(list, c.Line)) << Dump(list);
            // The reason is the one given: a record whose period was not learned reports
            // no wheel of its own, neither as the wheel measured nor as one that differs.
            if (c.Line == noPeriod) {
                const std::string_view differs(cyf_text::kGearDiffers);
                for (const std::string_view gear :
                     {differs.substr(0, differs.find('(')), std::string_view(cyf_text::kGearText)})
                    EXPECT_EQ(list.Text().find(gear), std::string::npos) << Dump(list);
            }
        }
    }
}

// The wheels met on engines, each at steady speeds from a cranking-slow 150 rpm to 6,000 rpm
// and while the starter cranks (the speed swinging 2 and 3 times between compressions):
// each is read as the wheel it is, or refused with the line that says why, and never named
// as a wheel that is not there. Read with its TDC placed, it gives figures per cylinder; a
// wheel without a gap has no TDC to count from, and the list says so.
TEST(EfficacyWheelsTest, EachWheelIsReadRightOrRefusedWithItsLine) {
    struct Wheel {
        const char* Name;     // the generator's wheel
        const char* Pattern;  // as the user gives it
        const char* Read;     // the measured pattern it must be read as
        int TdcTooth;         // a tooth position with a tooth
    };
    const Wheel wheels[] = {
        {"60-2", "60-2", "60-2", 20},
        {"36-1", "36-1", "36-1", 10},
        {"36-2-2-2", "36-2-2-2", "36-2-2-2", 4},
        {"24-1", "24-1", "24-1", 6},
        {"12+1", "36-1-2-2-2-2-2-2-2-2-2-2-2", "36-1-2-2-2-2-2-2-2-2-2-2-2", 4},
        {"8-1", "8-1", "8-1", 2},
        {"4x70", "4", "4", 0},
    };
    struct Speed {
        double Rpm, Swing;  // Swing: highest over lowest speed within a stroke
    };
    const Speed speeds[] = {{150, 1.06},  {800, 1.06}, {3000, 1.06},
                            {6000, 1.06}, {250, 2.0},  {250, 3.0}};
    const std::string noPeriod =
        std::string("/!\\ ") + cyf_text::kNoPeriod + cyf_text::kNoPeriodCam;
    const std::string noGapTdc = std::string("/!\\ ") + cyf_text::kNoGapTdc;
    const std::string_view differs(cyf_text::kGearDiffers);
    const std::string differsHead(differs.substr(0, differs.find('(')));
    for (const Wheel& w : wheels) {
        for (const Speed& sp : speeds) {
            const bool cranking = sp.Swing > 1.5;
            SCOPED_TRACE(testing::Message()
                         << w.Name << " at " << sp.Rpm << " rpm, swing " << sp.Swing);
            const double rate = sp.Rpm > 1000 ? 200000 : 50000;
            const double seconds = std::max(1.5, 30 * 60 / sp.Rpm);  // 30 turns
            CrankConfig c = test::EfficacyEngine(rate);
            ASSERT_TRUE(SetCrankWheel(c, w.Name));
            c.TdcTooth = w.TdcTooth;
            c.RefRpm = sp.Rpm;  // the sensor's volts about alike at every speed
            c.Profile = {{seconds, sp.Rpm, sp.Rpm, (sp.Swing - 1) / (sp.Swing + 1)}};
            c.CylinderGain = {};
            c.CoastGain = {};
            // The pickup's pulse is the spark's, which burns shorter at high speed: at most
            // a twentieth of the cycle (1 ms at 6,000 rpm).
            c.MarkerWidth = std::min(c.MarkerWidth, 0.05 * 120 / sp.Rpm);
            const CrankSignal sig = GenerateCrank(c, seconds);
            const TCyfRecord rec(sig.Volts, sig.Sync, rate);
            ASSERT_TRUE(rec.Ok());
            TResultList list;
            TCyfEngine e(list);
            rec.SetUp(e);
            e.Input.Panel.Pattern = w.Pattern;
            e.Input.Panel.IdleRpm = cranking ? 800 : static_cast<std::int32_t>(sp.Rpm);
            test::RunOffline(e);
            const std::string text = list.Text();
            EXPECT_FALSE(list.HasError()) << text;
            // Never a wheel that is not there.
            EXPECT_EQ(text.find(differsHead), std::string::npos) << text;
            const bool read = HasLine(list, std::string("{i} ") + cyf_text::kGearText + w.Read);
            if (!read) {
                EXPECT_EQ(text.find(cyf_text::kGearText), std::string::npos) << text;
                EXPECT_TRUE(HasLine(list, noPeriod)) << text;
                for (const TCyfSeries& cyl : e.Prm.Res.Cyl) EXPECT_EQ(cyl.Count(), 0u);
                // A steady wheel is read; only the cranking may be refused.
                EXPECT_TRUE(cranking) << text;
                continue;
            }
            EXPECT_FALSE(HasLine(list, noPeriod)) << text;
            const bool tdc = text.find(cyf_text::kTdcTooth) != std::string::npos;
            if (std::string_view(w.Pattern).find('-') == std::string_view::npos) {
                EXPECT_FALSE(tdc) << text;
                EXPECT_TRUE(HasLine(list, noGapTdc)) << text;
                for (const TCyfSeries& cyl : e.Prm.Res.Cyl) EXPECT_EQ(cyl.Count(), 0u);
                continue;
            }
            // A wheel with a gap read at a steady speed has its TDC placed.
            if (!cranking) {
                EXPECT_TRUE(tdc) << text;
            }
            if (tdc) {
                for (std::size_t k = 0; k < 4; ++k)
                    EXPECT_GT(e.Prm.Res.Cyl[k].Count(), 3u) << "cylinder place " << k << "\n"
                                                            << text;
            }
        }
    }
}

TEST(EfficacyBadInputTest, UnreachableSamplesAndAFullStoreAbort) {
    const TCyfRecord rec = Flat(20000, 20000);
    {
        TResultList list;
        TCyfEngine e(list);
        rec.SetUp(e);
        e.Input.Snapshot.Source.Place.File = -1;  // the file went away
        test::RunOffline(e);
        EXPECT_TRUE(HasLine(
            list,
            std::string("(!) Не удалось получить доступ к исходным данным. ") + kSupportSentence))
            << Dump(list);
    }
    {
        TResultList list;
        TCyfEngine e(list);
        e.StreamCapacity = 1000;  // less than one chunk
        rec.SetUp(e);
        test::RunOffline(e);
        EXPECT_TRUE(HasLine(list, std::string("(!) ") + kAnalysisAborted + kSupportSentence))
            << Dump(list);
        EXPECT_TRUE(e.FinalPassDone);
    }
}

TEST(EfficacySummaryTest, SupersededLinesGoAndTheSummaryMovesBelow) {
    TResultList list;
    TCyfEngine e(list);
    e.Prm.Options.ResultPanel = false;
    list.AddInfo("Ускорение на холостых рассчитано в диапазоне: 528 … 1064 об/мин");
    list.AddInfo("Параметры венца: 60-2");
    list.AddWarning(cyf_text::kRangeSmall);
    list.AddInfo(cyf_text::kCalibrated);
    list.AddWarning("Поздний запуск");
    list.AddInfo("Зуб соответствующий ВМТ ц1 по МПЦ и заданному УОЗ: 20");
    e.FinishAnalysis();
    EXPECT_EQ(list.Lines(),
              (std::vector<std::string>{
                  std::string("/!\\ ") + cyf_text::kRangeSmall, "/!\\ Поздний запуск",
                  "{i} Ускорение на холостых рассчитано в диапазоне: 528 … 1064 об/мин",
                  "{i} Параметры венца: 60-2",
                  "{i} Зуб соответствующий ВМТ ц1 по МПЦ и заданному УОЗ: 20"}));
    // Already in order: nothing moves.
    const std::vector<std::string> before = list.Lines();
    e.FinishAnalysis();
    EXPECT_EQ(list.Lines(), before);
}

}  // namespace
}  // namespace vx
