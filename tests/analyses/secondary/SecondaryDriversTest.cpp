// The secondary analysis' drivers, driven as the window drives them with a fake
// oscilloscope and clock: the progress above a million samples, Stop and a failed step
// keeping the frames so far, the end of live diagnosis and the registration it started,
// long gaps cut into chunks the buffers hold, the source check, and the live replay that
// agrees with the record run once the chain runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "analyses/common/ReplaySource.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "tests/analyses/secondary/SecondaryFixture.h"

namespace vx {
namespace {

using test::TSecRecord;

// The oscilloscope and the dialog's clock as the window keeps them for the drivers.
struct TFakeOsc {
    bool Running = false;
    bool StartedRun = false;  // the live diagnosis started the registration
    int Starts = 0, Stops = 0;
    std::int64_t Clock = 0;
    int ProgressCalls = 0;
    int StopAfter = -1;  // Stop pressed at this progress call
    int Panel = 0, DrawUnlocked = 0;
    std::vector<std::pair<std::int64_t, bool>> Frames;  // the frames steps
    TSignalSource Current;
};

// An analysis driven as the window drives it, its steps applied to the fake oscilloscope.
struct TDriverRun {
    TResultList List;
    TFakeOsc Osc;
    std::unique_ptr<TSecRecord> Rec;
    std::unique_ptr<TSecAnalysis> A;

    TDriverRun(const SecondaryRecord& r, double rate, std::int64_t elements = 1 << 22) {
        Rec = std::make_unique<TSecRecord>(r, rate);
        EXPECT_TRUE(Rec->Ok());
        A = std::make_unique<TSecAnalysis>(List);
        E().BufferElements = elements;
        Rec->SetUp(E());
        E().Input.Now = test::NoonClock;
    }
    TSecEngine& E() { return A->Engine(); }
    const TSecResults& Res() { return E().Prm.Results; }
    // The recorded signal cut to n samples (the header says so, the packets are there).
    void Shown(const TSignalSource& s) {
        E().Input.Snapshot.Source = s;
        E().Input.Snapshot.Header = s.Header;
    }
    bool Has(const std::string& line) const {
        return std::find(List.Lines().begin(), List.Lines().end(), line) != List.Lines().end();
    }
    const TSecRun& Apply(const TSecRun& run) {
        for (const TSecStep& step : run.Steps) {
            if (step.Kind == TSecStepKind::ShowResultPanel) ++Osc.Panel;
            if (step.Kind == TSecStepKind::Frames) Osc.Frames.emplace_back(step.Count, step.Flag);
            if (step.Kind == TSecStepKind::DrawLock && !step.Flag) ++Osc.DrawUnlocked;
        }
        // The window stops the registration its live diagnosis started.
        if (run.Result.Finished && Osc.StartedRun && Osc.Running) {
            ++Osc.Stops;
            Osc.Running = false;
        }
        return run;
    }
    // Calc on the record: its progress on a clock past 50 ms at every step.
    TSecRun Record() {
        TProgressSink sink(
            [this](std::int64_t, std::int64_t) {
                ++Osc.ProgressCalls;
                return Osc.StopAfter >= 0 && Osc.ProgressCalls >= Osc.StopAfter;
            },
            [this] { return Osc.Clock += 60; });
        return Apply(A->Run(E().Input, sink));
    }
    TSecChunk Chunk() const { return {Osc.Current, Osc.Running, true}; }
    // A live analysis as Calc starts it on an oscilloscope whose registration runs or not.
    bool StartLive(bool alreadyRunning) {
        Osc.Running = alreadyRunning;
        Osc.StartedRun = !alreadyRunning;
        Osc.Current = Rec->Source();
        Osc.Current.Header.Samples = 0;
        Osc.Current.Header.Packets = 0;
        E().Input.CalcAvail = 0;
        E().Input.OwnHeader = Rec->Header();
        if (!Apply(A->Prepare(E().Input)).Result.Going) return false;
        if (!Osc.Running) {
            ++Osc.Starts;
            Osc.Running = true;
        }
        Apply(A->Begin(Chunk()));
        return true;
    }
    // The oscilloscope announces new recorder data; Calc released.
    void Step() { Apply(A->Feed(Chunk())); }
    void Stop() { Apply(A->End(Chunk())); }
};

SecondaryIgnition Idle(double seconds) {
    SecondaryIgnition p;
    p.Seconds = seconds;
    return p;
}

const std::string kFinishLine = std::string("{i} ") + sec_text::kFinish + "12:00:00";
const std::string kStartLine = std::string("{i} ") + sec_text::kStart + "12:00:00";
const std::string kAccessLine = std::string("(!) ") + kAnalysisAborted + sec_text::kNoAccess;

// Above a million samples the record's run steps its progress (the window's dialog shows);
// below it runs without.
TEST(SecondaryDrivers, ProgressAboveAMillionSamples) {
    const SecondaryRecord r = MakeSecondaryIgnition(Idle(1.1));
    for (const test::TDialogCase& c : test::kDialogCases) {
        SCOPED_TRACE(c.Samples);
        TDriverRun run(r, 1e6);
        run.Shown(TReplaySource(run.Rec->Source()).Grown(c.Samples));
        const TSecRun out = run.Record();
        EXPECT_FALSE(out.Cancelled);
        if (c.Dialog)
            EXPECT_GT(run.Osc.ProgressCalls, 0);
        else
            EXPECT_EQ(run.Osc.ProgressCalls, 0);
        ASSERT_GE(run.List.Count(), 2u);
        EXPECT_EQ(run.List.Lines()[0], kStartLine);
        EXPECT_TRUE(run.Has(kFinishLine));
        EXPECT_EQ(out.Lines.Lines(), run.List.Lines());
        EXPECT_EQ(out.Result.FrameCount, run.Res().FrameCount);
        EXPECT_EQ(run.E().Prm.Work.Unpack.End, c.Samples);
        // The buffers are given back at the end.
        EXPECT_FALSE(run.E().Prm.Work.RawNeg.Reserved());
    }
}

TEST(SecondaryDrivers, StopAndAFailedStepKeepTheFramesSoFar) {
    const SecondaryRecord r = MakeSecondaryIgnition(Idle(3));
    TDriverRun full(r, 1e6);
    full.Record();
    const std::int64_t all = full.Res().FrameCount;
    ASSERT_GT(all, 15);
    EXPECT_EQ(full.Osc.Frames.back(), std::make_pair(all, true));
    EXPECT_EQ(full.A->Stats.RpmLines[spBreakdown].size(), static_cast<std::size_t>(all));

    {
        SCOPED_TRACE("Stop after 12 chunks");
        TDriverRun run(r, 1e6);
        run.Osc.StopAfter = 12;
        run.Record();
        EXPECT_TRUE(run.A->Stopped());
        EXPECT_EQ(run.E().Prm.Work.Unpack.End, 12 * kSecChunk);
        EXPECT_EQ(run.List.Lines().back(), kFinishLine);
        const std::int64_t n = run.Res().FrameCount;
        EXPECT_GT(n, 0);
        EXPECT_LT(n, all);
        EXPECT_EQ(run.E().HasResults, 1);
        ASSERT_FALSE(run.Osc.Frames.empty());
        EXPECT_EQ(run.Osc.Frames.back(), std::make_pair(n, true));
        EXPECT_EQ(run.Res().FramesShown, n);
        // The frames so far are those of the whole run.
        for (std::int64_t j = 0; j < n; ++j)
            EXPECT_EQ(run.Res().Frames[static_cast<std::size_t>(j)].CycleIndex,
                      full.Res().Frames[static_cast<std::size_t>(j)].CycleIndex);
    }
    {
        SCOPED_TRACE("the file holds half of what its header says");
        TDriverRun run(r, 1e6);
        TSignalSource s = run.Rec->Source();
        s.Header.Samples *= 2;
        s.Header.Packets *= 2;
        run.Shown(s);
        run.Record();
        EXPECT_EQ(run.E().Prm.Work.CalcError, 1);
        EXPECT_TRUE(run.Has(kAccessLine));
        EXPECT_FALSE(run.Has(kFinishLine));
        EXPECT_GE(run.Osc.Panel, 1);
        const std::int64_t n = run.Res().FrameCount;
        EXPECT_GE(n, all - 1);
        EXPECT_EQ(run.E().HasResults, 1);
        EXPECT_EQ(run.Res().FramesShown, n);
    }
}

// An inverted probe: the automatic inversion starts the record over from its first sample
// and the run ends as usual, with the frames of the upright signal.
TEST(SecondaryDrivers, TheRecordStartsOverAfterAnInversion) {
    SecondaryIgnition p = Idle(2.5);
    p.Inverted = true;
    TDriverRun run(MakeSecondaryIgnition(p), 1e6);
    run.Record();
    const std::vector<std::string>& l = run.List.Lines();
    EXPECT_EQ(std::count(l.begin(), l.end(), std::string("/!\\ ") + sec_text::kInverted), 1);
    EXPECT_EQ(l.front(), kStartLine);
    EXPECT_EQ(l.back(), kFinishLine);
    EXPECT_EQ(run.E().Prm.Work.Unpack.End, std::int64_t{run.Rec->Header().Samples});
    EXPECT_EQ(run.E().Prm.Work.Unpack.Inverse[0], 1);
    EXPECT_GT(run.Res().FrameCount, 10);
}

TEST(SecondaryDrivers, NoFrameEndsWithTheNoCycleLine) {
    SecondaryIgnition p = Idle(1.2);
    p.NoiseOnly = true;
    TDriverRun run(MakeSecondaryIgnition(p), 1e6);
    run.Record();
    EXPECT_EQ(run.Res().FrameCount, 0);
    EXPECT_EQ(run.List.Lines().back(), std::string("{i} ") + sec_text::kNoCycle);
    EXPECT_EQ(run.E().HasResults, 0);
    EXPECT_TRUE(run.Osc.Frames.empty());
    EXPECT_GE(run.Osc.Panel, 1);
}

// Sparks tracked, but the first-cylinder pulses the frames wait on never come (the
// synchronisation channel rests): the end names the channels, as the live check does for a
// synchronisation channel that is off, and says that sparks were found but no work cycle
// could be told without the pulses, instead of the no-cycle line. Without sparks the
// pulses are not what is missing.
TEST(SecondaryDrivers, NoFrameForWantOfSyncPulsesNamesTheChannels) {
    const std::string channels = std::string("(!) ") + sec_text::kChannelOff;
    const std::string noCycle = std::string("{i} ") + sec_text::kNoCycle;
    const std::string noSync = std::string("/!\\ ") + sec_text::kNoSyncFrames;
    const struct {
        const char* Name;
        bool Sparks, Live;
        std::vector<std::string> End;  // the last lines
    } cases[] = {
        {"record", true, false, {channels, noSync}},
        {"live", true, true, {channels, noSync}},
        {"record without sparks", false, false, {kFinishLine, noCycle}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SecondaryIgnition p = Idle(2);
        p.Rate = 5e5;
        p.NoiseOnly = !c.Sparks;
        SecondaryRecord r = MakeSecondaryIgnition(p);
        std::fill(r.Sync.begin(), r.Sync.end(), std::uint8_t{128});
        TDriverRun run(r, p.Rate);
        ASSERT_TRUE(run.E().Input.Options.CalcWithLfc);
        if (c.Live) {
            ASSERT_TRUE(run.StartLive(false));
            TReplaySource replay(run.Rec->Source());
            for (std::int64_t n = 250000; n <= 1000000; n += 250000) {
                run.Osc.Current = replay.Grown(n);
                run.Step();
            }
            run.Stop();
        } else {
            run.Record();
        }
        EXPECT_EQ(run.Res().FrameCount, 0);
        EXPECT_EQ(run.Res().CycleCount > 0, c.Sparks);
        const std::vector<std::string>& l = run.List.Lines();
        ASSERT_GE(l.size(), c.End.size());
        EXPECT_EQ(
            std::vector<std::string>(l.end() - static_cast<std::ptrdiff_t>(c.End.size()), l.end()),
            c.End);
        EXPECT_EQ(std::count(l.begin(), l.end(), channels), c.Sparks ? 1 : 0);
        EXPECT_GE(run.Osc.Panel, 1);
    }
}

TEST(SecondaryDrivers, ReleasingCalcStopsOnlyTheRegistrationItStarted) {
    const SecondaryRecord r = MakeSecondaryIgnition(Idle(2));
    const struct {
        const char* Name;
        bool Running;
        int Starts, Stops;
    } cases[] = {
        {"Calc started the registration", false, 1, 1},
        {"the registration ran before", true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDriverRun run(r, 1e6);
        ASSERT_TRUE(run.StartLive(c.Running));
        EXPECT_EQ(run.E().LiveCalc, 1);
        EXPECT_EQ(run.Osc.Starts, c.Starts);
        TReplaySource replay(run.Rec->Source());
        for (std::int64_t n = 300000; n <= 2000000; n += 300000) {
            run.Osc.Current = replay.Grown(n);
            run.Step();
        }
        EXPECT_GT(run.Res().FrameCount, 0);
        run.Stop();
        EXPECT_EQ(run.Osc.Stops, c.Stops);
        EXPECT_EQ(run.E().LiveCalc, 0);
        EXPECT_EQ(run.E().Prm.Work.LiveFinished, 1);
        EXPECT_GE(run.Osc.DrawUnlocked, 1);
        EXPECT_EQ(run.List.Lines().back(), kFinishLine);
        // Once per analysis: a second end (the registration's stop) adds nothing.
        const std::size_t lines = run.List.Count();
        run.Stop();
        EXPECT_EQ(run.List.Count(), lines);
        EXPECT_EQ(run.Osc.Stops, c.Stops);
        // Steps after the end analyse nothing.
        const std::int64_t frames = run.Res().FrameCount;
        run.Osc.Current = replay.Grown(2200000);
        run.Step();
        EXPECT_EQ(run.Res().FrameCount, frames);
    }
}

TEST(SecondaryDrivers, AFailedLiveStepEndsTheAnalysisAndKeepsTheFrames) {
    const SecondaryRecord r = MakeSecondaryIgnition(Idle(2));
    TDriverRun run(r, 1e6);
    ASSERT_TRUE(run.StartLive(false));
    TReplaySource replay(run.Rec->Source());
    run.Osc.Current = replay.Grown(1900000);
    run.Step();
    const std::int64_t frames = run.Res().FrameCount;
    ASSERT_GT(frames, 0);
    // The record file is cut short under the running recorder: its header counts more.
    TSignalSource cut = run.Rec->Source();
    cut.Header.Samples *= 2;
    cut.Header.Packets *= 2;
    run.Osc.Current = cut;
    run.Step();
    EXPECT_EQ(run.E().Prm.Work.CalcError, 1);
    EXPECT_EQ(run.E().Prm.Work.LiveFinished, 1);
    EXPECT_TRUE(run.Has(kAccessLine));
    EXPECT_FALSE(run.Has(kFinishLine));
    EXPECT_GE(run.Res().FrameCount, frames);
    EXPECT_EQ(run.Res().FramesShown, run.Res().FrameCount);
    EXPECT_EQ(run.Osc.Stops, 1);
}

// A stall: ten seconds of samples arrive at once. The step takes them in chunks of at
// most 131072, so buffers of two million samples hold them.
TEST(SecondaryDrivers, AStallArrivesInChunks) {
    const SecondaryRecord r = MakeSecondaryIgnition(Idle(11));
    TDriverRun run(r, 1e6, std::int64_t{1} << 21);
    ASSERT_TRUE(run.StartLive(true));
    TReplaySource replay(run.Rec->Source());
    run.Osc.Current = replay.Grown(1000000);
    run.Step();
    const std::int64_t steps = run.E().Trace.Steps;
    const std::int64_t frames = run.Res().FrameCount;
    run.Osc.Current = replay.Grown(11000000);
    run.Step();
    EXPECT_EQ(run.E().Prm.Work.CalcError, 0);
    EXPECT_EQ(run.E().Trace.Largest, kSecChunk);
    EXPECT_GE(run.E().Trace.Steps - steps, 10000000 / kSecChunk);
    // 800 rpm: an engine cycle each 0.15 s.
    EXPECT_GE(run.Res().FrameCount - frames, 60);
    EXPECT_EQ(run.E().Prm.Work.Unpack.End, 11000000);
}

TEST(SecondaryDrivers, SourceMatchesTable) {
    TAdcPrm h = MakeAdcPrm(std::vector<int>{0, 1}, 1e6);
    h.Gain[8] = 0.5;
    h.Offset[3] = 1;
    h.Samples = 5000;
    const struct {
        const char* Name;
        void (*Change)(TAdcPrm&);
        TSignalMode Mode;
        bool Matches;
    } cases[] = {
        {"the same signal", [](TAdcPrm&) {}, TSignalMode::Recorder, true},
        {"grown by live data", [](TAdcPrm& c) { c.Samples += 1; }, TSignalMode::Recorder, true},
        {"not a recorder signal", [](TAdcPrm&) {}, TSignalMode::Osc, false},
        {"no signal", [](TAdcPrm&) {}, TSignalMode::None, false},
        {"another rate", [](TAdcPrm& c) { c.Rate = 2e6; }, TSignalMode::Recorder, false},
        {"another channel count", [](TAdcPrm& c) { c.ChannelsOn = 3; }, TSignalMode::Recorder,
         false},
        {"another channel on", [](TAdcPrm& c) { c.ChannelOn[5] = 1; }, TSignalMode::Recorder,
         false},
        {"another scan list", [](TAdcPrm& c) { c.ScanList[1] = 4; }, TSignalMode::Recorder, false},
        {"another gain", [](TAdcPrm& c) { c.Gain[2] = 0.25; }, TSignalMode::Recorder, false},
        {"the sync channel's gain", [](TAdcPrm& c) { c.Gain[8] = 1; }, TSignalMode::Recorder,
         false},
        {"another offset", [](TAdcPrm& c) { c.Offset[3] = 2; }, TSignalMode::Recorder, false},
        {"fewer samples", [](TAdcPrm& c) { c.Samples -= 1; }, TSignalMode::Recorder, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAdcPrm cur = h;
        c.Change(cur);
        EXPECT_EQ(SourceMatches(h, cur, c.Mode), c.Matches);
    }
    // The analysis compares with the header its results belong to.
    TResultList list;
    TSecAnalysis a(list);
    a.Engine().Prm.Work.ResultHeader = h;
    EXPECT_TRUE(a.SourceMatches(h, TSignalMode::Recorder));
    TAdcPrm other = h;
    other.Rate = 5e5;
    EXPECT_FALSE(a.SourceMatches(other, TSignalMode::Recorder));

    EXPECT_EQ(UpdateCopySelectMenu(true), (TCopySelectItems{true, true, true}));
    EXPECT_EQ(UpdateCopySelectMenu(false), (TCopySelectItems{false, false, false}));
}

// The record fed as a live registration delivers it, in seeded random chunks: once both
// runs' chains run, the frames and their statistics are the record run's.
TEST(SecondaryDrivers, ReplayInRandomChunksGivesTheRecordRunsFrames) {
    const SecondaryRecord r = MakeSecondaryIgnition(Idle(4));
    TDriverRun whole(r, 1e6);
    whole.Record();
    const TSecFrameList& a = whole.Res().Frames;
    ASSERT_GT(a.size(), 20u);

    TDriverRun live(r, 1e6);
    ASSERT_TRUE(live.E().PrepareCalc(true));
    live.E().LiveCalc = 1;
    TReplaySource replay(live.Rec->Source());
    TChunking chunks;
    chunks.Kind = TChunking::TKind::Random;
    chunks.Size = 300000;
    chunks.Seed = 62;
    replay.Run(chunks, [&](const TReplayChunk& c) {
        live.Osc.Current = c.Source;
        live.Step();
        return true;
    });
    live.Stop();
    const TSecFrameList& b = live.Res().Frames;
    ASSERT_GT(b.size(), 10u);
    const std::vector<TSparkCycle>& ca = whole.Res().Cycles;
    const std::vector<TSparkCycle>& cb = live.Res().Cycles;
    const auto at = [](const std::vector<TSparkCycle>& c, const TSecFrame& f) {
        return c[static_cast<std::size_t>(f.CycleIndex[0])].Position;
    };
    // The first live frame is one of the record run's; from there on they agree.
    std::size_t k = 0;
    while (k < a.size() && at(ca, a[k]) != at(cb, b[0])) ++k;
    ASSERT_LT(k, a.size());
    ASSERT_EQ(a.size() - k, b.size());
    const TSecStatistics& sa = whole.A->Stats;
    const TSecStatistics& sb = live.A->Stats;
    for (std::size_t j = 0; j < b.size(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(at(ca, a[k + j]), at(cb, b[j]));
        EXPECT_EQ(a[k + j].Rpm, b[j].Rpm);
        EXPECT_EQ(a[k + j].WinStart, b[j].WinStart);
        EXPECT_EQ(sa.RpmLines[spMisfire][k + j].Y, sb.RpmLines[spMisfire][j].Y);
        for (std::size_t p = 0; p < 4; ++p)
            for (std::size_t i = 0; i < 4; ++i) {
                const TStatSeries& la = sa.Lines[p][i];
                const TStatSeries& lb = sb.Lines[p][i];
                ASSERT_EQ(la.size() - k, lb.size());
                EXPECT_EQ(la[k + j].Y, lb[j].Y);
            }
    }
    // The live run's scroll bars cover its last 50 frames at most while it runs, the
    // record run's all frames.
    EXPECT_EQ(sa.RangeFirst, 1);
    EXPECT_EQ(sa.RangeLast, static_cast<std::int64_t>(a.size()));
}

TEST(SecondaryDrivers, TheMessageTableHoldsEveryLine) {
    const std::vector<TSecMessage>& t = SecMessageTable();
    const auto has = [&](TResultTag tag, std::string_view text) {
        return std::any_of(t.begin(), t.end(),
                           [&](const TSecMessage& m) { return m.Tag == tag && text == m.Text; });
    };
    EXPECT_TRUE(has(TResultTag::Info, sec_text::kFinish));
    EXPECT_TRUE(has(TResultTag::Error, sec_text::kDisSensors));
    EXPECT_TRUE(has(TResultTag::Warning, sec_text::kDisSensors));
    EXPECT_TRUE(has(TResultTag::Warning, sec_text::kIdleRange));
    EXPECT_TRUE(has(TResultTag::Warning, sec_text::kNoSyncFrames));
    EXPECT_EQ(t.size(), 19u);
    for (const TSecMessage& m : t) EXPECT_NE(m.Tag, TResultTag::Plain) << m.Text;
}

}  // namespace
}  // namespace vx
