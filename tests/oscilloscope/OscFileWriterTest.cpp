// The data-file writer: what a save of the whole signal or a stretch puts in the file
// (read back with the codec), the sample source moving to a whole saved file, a cancel,
// and failures at any write leaving an existing target as it was.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <cmath>
#include <functional>
#include <future>
#include <span>

#include <QLabel>
#include <QPushButton>

#include "app/Broadcast.h"
#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/LineSeries.h"
#include "oscilloscope/signal/FrameBrowse.h"
#include "platform/Log.h"

#include "tests/oscilloscope/OscSaveFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/KillSaves.h"
#include "tests/platform/ScopedProgramLog.h"

namespace vx {
namespace {

using test::Pattern;
using test::ReadBack;

// A frames snapshot: the frame shown (two channels, n samples) in memory.
TSaveSnapshot FrameSnapshot(std::uint32_t n, std::int64_t firstSample,
                            std::vector<std::uint8_t>& memory) {
    // The snapshot only points into `memory`, so the caller must keep that vector alive and
    // unchanged while it is used. Another call with the same vector refills it and makes an
    // earlier snapshot stale.
    TSaveSnapshot s;
    s.SignalMode = TSignalMode::Frames;
    s.Header = test::TwoChannelHeader(n, false);
    s.Header.FirstSample = firstSample;
    // The stored packets start with the packet of the first sample.
    const std::uint64_t skip = (static_cast<std::uint64_t>(firstSample) * 3) % 768;
    // A scan of both channels takes 3 bytes and a packet 768. The count is rounded up over the
    // skipped bytes plus the samples: 1024 scans from sample 0 need 4 packets, but from sample 100
    // they begin 300 bytes into a packet, 3372 bytes in all, and need 5.
    s.Header.Packets = static_cast<std::int32_t>((skip + std::uint64_t{n} * 3 + 767) / 768);
    memory = Pattern(0, AnnouncedSampleBytes(s.Header));
    s.Place.Memory = memory.data();
    s.Place.MemorySize = memory.size();
    s.FrameEnds = {1000, 2000};
    s.FrameCurrent = 2;
    s.DataMin = 0;
    // Samples lie 1 ms apart and n of them span n - 1 steps, so 1001 samples make exactly one
    // second.
    s.DataMax = (n - 1) / 1000.0;
    s.ViewLen = s.DataMax;
    s.Channels.Views.resize(3);
    return s;
}

// Plans a save of part of a frame, checks the planned header, then writes the plan and reads the
// file back, so an error in planning shows apart from one in writing.
TEST(OscFileWriterPlan, StretchOfFramesIsTheShownFrameAsARecord) {
    test::TempDir dir;
    std::vector<std::uint8_t> memory;
    struct Case {
        std::uint32_t n;
        std::int64_t first;  // the header's first-sample index
        double from, to;
        std::uint64_t keptFirst, keptCount, firstPacket, packets;
    };
    // 256 scans of two channels fill a packet; the last case ends with a sample that
    // starts a packet, which the kept packets must still hold.
    const Case cases[] = {
        {1024, 0, 0.25, 0.75, 256, 512, 1, 2},
        {1024, 100, 0.0, 0.5, 0, 512, 0, 3},
        {1000, 0, 0.0, 0.257, 0, 257, 0, 2},
    };
    // Worked through: case one keeps samples 256 to 767, bytes 768 to 2303, which are packets 1
    // and 2. Case two keeps stream samples 100 to 611, bytes 300 to 1835, which touch packets 0 to
    // 2. Case three keeps samples 0 to 256, and sample 256 starts at byte 768, so a second packet
    // is needed for it alone.
    for (const Case& k : cases) {
        // Puts both the length and the first sample in the trace, for example 1024100 for the
        // second case.
        SCOPED_TRACE(k.n * 1000 + k.first);
        TSaveSnapshot s = FrameSnapshot(k.n, k.first, memory);
        s.NormStart = k.from;
        s.NormLen = k.to - k.from;
        TPlanResult r = PlanDataFileSave(s, kSaveScreen, dir / "a.vx4");
        ASSERT_TRUE(r.Plan) << r.Error;
        TSavePlan& plan = *r.Plan;
        // The snapshot is in frames mode, yet a stretch of it becomes a single oscilloscope
        // record.
        EXPECT_EQ(plan.Kind, TSignalMode::Osc);
        const TAdcPrm& h = plan.Content.Header;
        EXPECT_EQ(h.Samples, k.keptCount);
        // The index stays relative to the stream the frame came from, not to the frame: the second
        // case keeps 100 although its stretch starts at the frame's beginning.
        EXPECT_EQ(h.FirstSample, k.first + static_cast<std::int64_t>(k.keptFirst));
        EXPECT_EQ(h.PreTrigger, 0u);
        EXPECT_EQ(static_cast<std::uint64_t>(h.Packets), k.packets);
        // Every kept sample's bytes lie in the kept packets.
        const std::uint64_t p0 = static_cast<std::uint64_t>(k.first) * 3 / 768;
        // Byte just past the last kept sample, counted from sample 0 of the stream, to match `p0`,
        // which is counted in packets from the same place.
        const std::uint64_t endByte = static_cast<std::uint64_t>(h.FirstSample + h.Samples) * 3;
        EXPECT_LE(endByte, (p0 + k.firstPacket + k.packets) * 768);

        TWriteJob job;
        WritePlanToFile(plan, dir / "a.vx4", job);
        ASSERT_TRUE(job.Ok) << job.Error;
        ReadBack back(dir / "a.vx4");
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.c.Kind, TSignalMode::Osc);
        EXPECT_EQ(back.c.Tags.front(), 1);
        // The frame header block has to be present even though the file is a record; it is
        // searched for because its place among the tags does not matter here.
        EXPECT_NE(std::find(back.c.Tags.begin(), back.c.Tags.end(), tag::FrameHeader),
                  back.c.Tags.end());
        EXPECT_EQ(back.c.Tags.back(), tag::RecordSamples);
        EXPECT_EQ(back.c.Header.Samples, k.keptCount);
        // Packets are stored whole, not cut to the kept samples: the third case keeps 257 scans,
        // 771 bytes, but the file holds 1536. Comparing with the pattern from `firstPacket * 768`
        // also catches packets copied from the wrong place.
        EXPECT_EQ(back.samples, Pattern(k.firstPacket * 768, k.packets * 768));
        EXPECT_EQ(back.c.View.DataStart, 0);
        // The time axis of the saved stretch starts again at zero, so 512 samples end at 0.511 s
        // wherever they stood in the frame.
        EXPECT_DOUBLE_EQ(back.c.View.DataEnd, (k.keptCount - 1) / 1000.0);
        EXPECT_EQ(back.c.View.ViewLengthFrac, 1.0);
        EXPECT_EQ(back.c.View.TimeBaseIndex, 10);
    }
}

// Positions in the snapshot are fractions of the whole data, and the plan rescales them to what
// the saved file will show.
TEST(OscFileWriterPlan, RulerPositionsRelativeToTheViewOrTheStretch) {
    test::TempDir dir;
    std::vector<std::uint8_t> memory;
    TSaveSnapshot s = FrameSnapshot(1001, 0, memory);  // 1 s of data
    s.SignalMode = TSignalMode::Osc;
    s.Ruler.ViewOffset = 0.2;
    s.Ruler.ViewScale = 0.5;
    s.Ruler.Block.Record.StartPosition = 0.3;
    s.Ruler.Block.Record.EndPosition = 0.7;
    s.Ruler.Block.AutotuneValues = {1};
    s.Ruler.Block.AutotunePositions = {0.45};
    TPlanResult whole = PlanDataFileSave(s, kSaveWhole, dir / "a");
    ASSERT_TRUE(whole.Plan);
    const TRulerBlock& w = whole.Plan->Content.Ruler;
    // A whole save takes positions relative to the ruler's view: (0.3 - 0.2) / 0.5 = 0.2, (0.7 -
    // 0.2) / 0.5 = 1.0 and, for the autotune mark, (0.45 - 0.2) / 0.5 = 0.5.
    EXPECT_DOUBLE_EQ(w.Record.StartPosition, 0.2);
    EXPECT_DOUBLE_EQ(w.Record.EndPosition, 1.0);
    EXPECT_DOUBLE_EQ(w.AutotunePositions[0], 0.5);
    // The stretch from 0.25 to 0.75 s: fractions of it.
    s.NormStart = 0.25;
    s.NormLen = 0.5;
    // The same snapshot is planned again, so this also relies on the first plan leaving the
    // snapshot's ruler unchanged.
    TPlanResult part = PlanDataFileSave(s, kSaveScreen, dir / "a");
    ASSERT_TRUE(part.Plan);
    const TRulerBlock& p = part.Plan->Content.Ruler;
    // A stretch ignores the ruler's view and uses its own start and length: (0.3 - 0.25) / 0.5 =
    // 0.1, (0.7 - 0.25) / 0.5 = 0.9 and (0.45 - 0.25) / 0.5 = 0.4.
    EXPECT_NEAR(p.Record.StartPosition, 0.1, 1e-9);
    EXPECT_NEAR(p.Record.EndPosition, 0.9, 1e-9);
    EXPECT_NEAR(p.AutotunePositions[0], 0.4, 1e-9);
}

// A refused plan carries no value, only the text for the user, and must be decided before anything
// is created on disk.
TEST(OscFileWriterPlan, RefusalsComeWithTheirTexts) {
    test::TempDir dir;
    std::vector<std::uint8_t> memory;
    TSaveSnapshot tiny = FrameSnapshot(1000, 0, memory);
    tiny.NormStart = 0.5;
    // 0.0001 of 1000 samples is a tenth of a sample.
    tiny.NormLen = 0.0001;  // rounds to no sample
    TSaveSnapshot huge;
    huge.SignalMode = TSignalMode::Recorder;
    huge.Header = test::TwoChannelHeader(1000, true);
    // 3,000,000 packets of 768 bytes are 2,304,000,000 bytes, above the 2,147,483,647 that a
    // signed 32-bit length can hold. The sample count below agrees with it, at 256 scans per
    // packet.
    huge.Header.Packets = 3'000'000;  // 2.3 GB: past one block's i32 length
    huge.Header.Samples = 768'000'000;
    huge.Place.File = 0;
    // Left at its defaults, with neither a file nor memory to take samples from.
    TSaveSnapshot none;
    const std::string path = dir / "a.vx4";
    const std::pair<const TSaveSnapshot*, std::string> cases[] = {
        {&tiny, StretchTooSmallText()},
        {&huge, TooLongText(path)},
        {&none, "Нет данных для сохранения."},
    };
    for (const auto& [s, text] : cases) {
        // The entries hold pointers, so the tiny snapshot is recognised by its address. It is the
        // one case saved as a stretch, because its refusal depends on the stretch's length.
        const TPlanResult r = PlanDataFileSave(*s, s == &tiny ? kSaveScreen : kSaveWhole, path);
        EXPECT_FALSE(r.Plan);
        EXPECT_EQ(r.Error, text);
    }
    EXPECT_TRUE(test::FilesIn(dir.path()).empty());
}

// Each failed write leaves a line in the log with the file and the system's cause.
TEST(OscFileWriterPlan, EachFailedWriteIsLoggedWithTheFileAndTheCause) {
    test::TempDir dir;
    test::ScopedProgramLog programLog(dir.path());
    ASSERT_TRUE(programLog.Open());
    std::vector<std::uint8_t> memory;
    // 20000 scans take 60000 bytes, far more than the size limit set below, so the write is
    // certain to hit it.
    TSaveSnapshot s = FrameSnapshot(20000, 0, memory);
    s.SignalMode = TSignalMode::Osc;
    TPlanResult r = PlanDataFileSave(s, kSaveWhole, dir / "x");
    ASSERT_TRUE(r.Plan) << r.Error;
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit l = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards. SIGXFSZ is
    // ignored because by default it would end the test program; ignored, it lets the write fail
    // with "File too large".
    l.rlim_cur = 2500;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &l), 0);
    TWriteJob full;
    WritePlanToFile(*r.Plan, dir / "big.vx4", full);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The size limit is lifted again by now, so this job can fail only because its folder does not
    // exist.
    TWriteJob nowhere;
    WritePlanToFile(*r.Plan, dir / "missing/a.vx4", nowhere);
    ASSERT_FALSE(full.Ok);
    ASSERT_FALSE(nowhere.Ok);
    // The log is closed before it is read, so that its lines are complete in the file.
    CloseProgramLog();

    const std::string log = test::ReadAll(dir / kLogFileName);
    // The cause of the second failure is looked for on its own, since other text may stand between
    // the target's name and the cause.
    for (const std::string& line :
         {"ERROR file: write " + (dir / "big.vx4: File too large"),
          "ERROR file: create a temporary file for " + (dir / "missing/a.vx4"),
          std::string(": No such file or directory")})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// One plan is used for every attempt: a failed or cancelled write must leave it fit for another
// try.
TEST(OscFileWriterPlan, FailureAtAnyWriteLeavesTheOldTarget) {
    test::TempDir dir;
    std::vector<std::uint8_t> memory;
    TSaveSnapshot s = FrameSnapshot(20000, 0, memory);
    s.SignalMode = TSignalMode::Osc;
    TPlanResult r = PlanDataFileSave(s, kSaveWhole, dir / "x");
    ASSERT_TRUE(r.Plan) << r.Error;
    const std::string target = dir / "old.vx4";
    test::WriteAll(target, "the old file");

    // The file size limit makes the write fail at that byte: in the magic, the view
    // block, the ruler, the sample header and in the samples.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    // All the limits lie below the 60000 bytes of samples alone, so even the largest stops the
    // save before its end.
    for (rlim_t limit : {3, 60, 900, 2500, 20000, 40000}) {
        SCOPED_TRACE(limit);
        // Each round starts from the saved limits and puts them back before the checks, so those
        // run without the size limit.
        rlimit l = saved;
        l.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &l), 0);
        TWriteJob job;
        WritePlanToFile(*r.Plan, target, job);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(job.Ok);
        EXPECT_EQ(job.Error, WriteFailedText(target));
        EXPECT_EQ(test::ReadAll(target), "the old file");
        // The old target must be the only entry, so whatever the failed write had begun has to be
        // gone as well.
        EXPECT_EQ(test::FilesIn(dir.path()), std::vector<std::string>{"old.vx4"});
    }
    // A target that cannot be created: its folder is missing, or it is a folder.
    std::filesystem::create_directory(dir / "sub");
    // A folder as the target is reported with the same text as a missing parent folder, and the
    // folder itself must survive the attempt.
    for (const std::string& bad : {dir / "missing/a.vx4", dir / "sub"}) {
        TWriteJob job;
        WritePlanToFile(*r.Plan, bad, job);
        EXPECT_FALSE(job.Ok);
        EXPECT_EQ(job.Error, CreateFailedText(bad));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "sub"));
    EXPECT_EQ(test::FilesIn(dir.path()), (std::vector<std::string>{"old.vx4", "sub"}));

    // A cancel before the first piece: no file, no text.
    TWriteJob job;
    // Set before the call, so the writer has to look at the flag before it does any work. A cancel
    // is told apart from a failure by `Cancelled` with an empty `Error`.
    job.Cancel = true;
    WritePlanToFile(*r.Plan, target, job);
    EXPECT_TRUE(job.Cancelled);
    EXPECT_TRUE(job.Error.empty());
    EXPECT_EQ(test::ReadAll(target), "the old file");
}

TEST(OscFileWriterPlan, KilledSavesLeaveTheOldFileOrTheNewAndNothingElse) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "data");
    const std::string target = dir / "data/big.vx4";
    // Two signals of a few megabytes that differ in every packet.
    std::vector<std::uint8_t> memory[2];
    // Both plans are made before any save is killed, and each version has its own memory because
    // its snapshot points into it.
    std::optional<TSavePlan> plans[2];
    for (int v = 0; v < 2; ++v) {
        TSaveSnapshot s = FrameSnapshot(1000000, 0, memory[v]);
        s.SignalMode = TSignalMode::Osc;
        // A step of 700 is shorter than a packet's 768 bytes, so every packet gets at least one
        // changed byte, and XOR with a nonzero value does change it. A file mixed from both
        // versions therefore equals neither.
        if (v == 1)
            for (std::size_t i = 0; i < memory[v].size(); i += 700) memory[v][i] ^= 0x5A;
        TPlanResult r = PlanDataFileSave(s, kSaveWhole, target);
        ASSERT_TRUE(r.Plan) << r.Error;
        plans[v] = std::move(r.Plan);
    }
    // The callback writes version `v` in full to the same target, so each save replaces either an
    // older copy of itself or the other version.
    const test::KillSavesResult r = test::KillSaves(
        target,
        [&](int v) {
            TWriteJob job;
            WritePlanToFile(*plans[v], target, job);
            ASSERT_TRUE(job.Ok) << job.Error;
        },
        6);
    // Only recorded, not checked: the kills come at random moments, so how many fall before the
    // rename differs from run to run.
    RecordProperty("killedBeforeRename", r.killedBeforeRename);
}

// The chart exports of File -> Export, killed at random moments over a file of a few
// megabytes, as the data-file save above.
TEST(OscFileWriterPlan, KilledExportsLeaveTheOldFileOrTheNewAndNothingElse) {
    // Eight signals of 65534 points (the spreadsheet's rows), two versions apart in every
    // value.
    TChart chart[2];
    std::vector<TChartSeries*> series[2];
    for (int v = 0; v < 2; ++v) {
        for (int c = 0; c < 8; ++c) {
            std::vector<double> xs(65534), ys(65534);
            for (std::size_t i = 0; i < xs.size(); ++i) {
                xs[i] = static_cast<double>(i) * 1e-4;
                // The second version is the first one raised by 1, and the divisor grows with the
                // channel, so the channels differ from each other too.
                ys[i] = std::sin(static_cast<double>(i) / (50.0 + c)) + v;
            }
            auto* s = chart[v].AddSeries<TLineSeries>();
            s->SetValues(std::move(xs), std::move(ys));
            s->Title = "Ch" + std::to_string(c + 1);
            series[v].push_back(s);
        }
    }
    // Hides the exporters' different parameters behind one signature, so that one loop can run
    // them all.
    const struct {
        const char* name;
        std::function<TExportStatus(const std::string&, int)> save;
    } exports[] = {
        {"xls", [&](const std::string& f,
                    int v) { return SaveSeriesAsXls(f, series[v], "t", true, -1, 10); }},
        {"wav", [&](const std::string& f, int v) { return SaveSeriesAsWav(f, series[v], -1, 10); }},
        {"txt", [&](const std::string& f,
                    int v) { return SaveSeriesAsText(f, series[v], "t", true, 12, true, -1, 10); }},
        {"dbl",
         [&](const std::string& f, int v) {
             // Just the first signal is passed, so the raw export has a single result file to
             // watch, the one named after Ch1.
             return SaveSeriesRaw(f, std::span(series[v]).first(1), "t", false, -1, 10);
         }},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.name);
        test::TempDir dir;
        std::filesystem::create_directory(dir / "data");
        // The raw export names its file after the signal.
        const bool raw = std::string(e.name) == "dbl";
        // The name handed to the exporter and the file that appears can differ: "big.dbl" is given
        // and "big_Ch1.dbl" is written. The kill test has to watch the second.
        const std::string given = dir / ("data/big." + std::string(e.name));
        const std::string target = raw ? dir / "data/big_Ch1.dbl" : given;
        const test::KillSavesResult r = test::KillSaves(
            target,
            [&](int v) {
                const TExportStatus st = e.save(given, v);
                ASSERT_TRUE(st.Ok) << st.Message;
            },
            6);
        RecordProperty(std::string("killedBeforeRename.") + e.name, r.killedBeforeRename);
    }
}

// Adds nothing to the shared fixture; it gives the tests that need a window and its state a suite
// of their own, apart from the plan tests above.
class OscFileWriter : public test::OscSaveFixture {};

// After a whole save the open signal must read from the saved file, since its temporary file is
// deleted. The checks follow that move through the state, the caption and the recent files.
TEST_F(OscFileWriter, WholeRecorderSaveMovesTheSourceAndDropsTheTemporaryFile) {
    HoldRecorder(5000);
    const std::string a = files_ / "rec.vx4";
    ASSERT_TRUE(Save(a, kSaveWhole)) << Menu().Writer().WriteErrorText;
    EXPECT_FALSE(std::filesystem::exists(State().TempFileName));
    EXPECT_EQ(State().DataFileName, a);
    EXPECT_TRUE(DescriptorIsFile(State().AdcPrmFrame.Place.File, a));
    EXPECT_FALSE(State().SignalUnsaved);
    EXPECT_EQ(caption_, "rec.vx4");
    EXPECT_EQ(recent_, std::vector<std::string>{"+" + a});
    const std::vector<std::uint8_t> all =
        Pattern(0, AnnouncedSampleBytes(State().AdcPrmFrame.Header));
    {
        ReadBack back(a);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.c.Kind, TSignalMode::Recorder);
        EXPECT_EQ(back.samples, all);
        // The offset kept in the state must be where the samples block starts in the file, or
        // later reads would take header bytes for samples.
        EXPECT_EQ(back.c.Samples.Offset,
                  static_cast<std::uint64_t>(State().AdcPrmFrame.Place.FileOffset));
    }
    // Saved again over itself, under another spelling: still the source, same samples.
    for (const std::string& again : {a, files_.path() + "/./rec.vx4"}) {
        // Here the target is also the file the samples are being read from, so the save must not
        // spoil its own source. The second spelling names the same file through "/./", which a
        // plain comparison of paths would miss.
        ASSERT_TRUE(Save(again, kSaveWhole)) << Menu().Writer().WriteErrorText;
        EXPECT_TRUE(DescriptorIsFile(State().AdcPrmFrame.Place.File, a));
        ReadBack back(a);
        ASSERT_TRUE(back.ok);
        EXPECT_EQ(back.samples, all);
        // Reads through the state's own descriptor and offset, as a user of the signal would,
        // rather than through the path.
        std::vector<std::uint8_t> fromSource(all.size());
        ASSERT_EQ(::pread(State().AdcPrmFrame.Place.File, fromSource.data(), fromSource.size(),
                          State().AdcPrmFrame.Place.FileOffset),
                  static_cast<ssize_t>(all.size()));
        EXPECT_EQ(fromSource, all);
    }
    // Neither the temporary file nor a second copy under the other spelling may remain.
    EXPECT_EQ(test::FilesIn(files_.path()), std::vector<std::string>{"rec.vx4"});
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(OscFileWriter, WholeFramesSaveKeepsEveryFrameBrowsable) {
    // Two frames in the temporary file, each its header and its packets.
    TOscState& st = State();
    std::string bytes;
    std::vector<std::string> frames;
    for (std::uint32_t n : {600u, 900u}) {
        const TAdcPrm h = test::TwoChannelHeader(n, false);
        std::string f(kAdcPrmSize, '\0');
        EncodeAdcPrm(h, reinterpret_cast<std::uint8_t*>(f.data()));
        // The pattern starts at the bytes written so far, so the second frame continues it instead
        // of repeating the first.
        const std::vector<std::uint8_t> p = Pattern(bytes.size(), AnnouncedSampleBytes(h));
        f.append(p.begin(), p.end());
        frames.push_back(f);
        bytes += f;
        // Frame ends are built from the sample bytes alone; the size of the stored header is not
        // passed.
        AddFrameEnd(st.FrameEnds, AnnouncedSampleBytes(h));
    }
    test::WriteAll(st.TempFileName, bytes);
    // Opened after the file has been written, and before `ShowFrame`, which needs the descriptor
    // to load a frame.
    st.AdcPrmFrame.Place.File = ::open(st.TempFileName.c_str(), O_RDONLY | O_CLOEXEC);
    st.CurSignalMode = TSignalMode::Frames;
    Probe(*win_).cscbMain->SetFrames(1, 2);
    ASSERT_EQ(ShowFrame(st, 1), TFrameShow::Shown);
    Show();

    const std::string a = files_ / "frames.vx4";
    ASSERT_TRUE(Save(a, kSaveWhole)) << Menu().Writer().WriteErrorText;
    EXPECT_FALSE(std::filesystem::exists(st.TempFileName));
    ReadBack back(a);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.c.Kind, TSignalMode::Frames);
    // The frame on screen at the time of the save is stored as the current one.
    EXPECT_EQ(back.c.Frames.Current, 1);
    EXPECT_EQ(std::vector<std::uint64_t>(back.c.Frames.Ends.begin(), back.c.Frames.Ends.end()),
              st.FrameEnds);
    // In a frames file the samples block holds the frame headers too, so it equals the temporary
    // file byte for byte.
    EXPECT_EQ(std::string(back.samples.begin(), back.samples.end()), bytes);
    // Frame 2 comes from the new file now.
    ASSERT_EQ(ShowFrame(st, 2), TFrameShow::Shown);
    EXPECT_EQ(st.AdcPrmFrame.Header.Samples, 900u);
    // A shown frame is held in memory without its stored header, hence the header's size is cut
    // from the expected bytes.
    EXPECT_EQ(std::string(st.AdcPrmFrame.Place.Memory,
                          st.AdcPrmFrame.Place.Memory + st.AdcPrmFrame.Place.MemorySize),
              frames[1].substr(kAdcPrmSize));

    // A stretch of the frame shown is an oscilloscope record of that frame.
    const std::string part = files_ / "part.vx4";
    ASSERT_TRUE(Save(part, kSaveScreen)) << Menu().Writer().WriteErrorText;
    ReadBack record(part);
    ASSERT_TRUE(record.ok);
    EXPECT_EQ(record.c.Kind, TSignalMode::Osc);
    EXPECT_EQ(record.c.Header.Samples, 900u);
    EXPECT_EQ(std::string(record.samples.begin(), record.samples.end()),
              frames[1].substr(kAdcPrmSize));
    EXPECT_TRUE(DescriptorIsFile(st.AdcPrmFrame.Place.File, a)) << "a stretch leaves the source";
}

// Saves once per case and compares which optional blocks reach the file. A window's block depends
// on the window existing and, for some, on having results and on those results belonging to this
// signal.
TEST_F(OscFileWriter, WindowBlocksAndNotesOnlyUnderTheirConditions) {
    HoldRecord(2000);
    TWindowFileTable table;
    TAdcPrm other = State().AdcPrmFrame.Header;
    // A different rate alone is enough to make this the header of another signal.
    other.Rate = 2000;
    const auto slot = [&](TWindowSlot s) -> TWindowFileHooks& {
        return table[static_cast<std::size_t>(s)];
    };
    const auto record = [](TWindowSlot s) {
        return [s] {
            TWindowBlock b;
            b.Record.assign(kWindowBlocks[static_cast<std::size_t>(s)].Size,
                            static_cast<std::uint8_t>(s) + 1);
            return b;
        };
    };
    for (TWindowSlot s : {TWindowSlot::Secondary, TWindowSlot::Efficacy, TWindowSlot::Spectrum})
        slot(s).Record = record(s);
    bool notesSaved = false;
    TOscSaveHooks& h = Menu().Writer().Hooks;
    h.WindowTable = [&] { return &table; };
    h.NotesSaved = [&] { notesSaved = true; };

    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::int16_t> blocks;  // window and notes tags expected
    };
    const auto yes = [] { return true; };
    const auto no = [] { return false; };
    // The cases build on one another: each setup changes the hooks and leaves the earlier settings
    // in place, so their order matters. The spectrum switched on in the second case is why 208
    // appears in all the later ones.
    const Case cases[] = {
        {"no windows, no notes", [] {}, {}},
        {"spectrum exists", [&] { slot(TWindowSlot::Spectrum).Exists = yes; }, {208}},
        {"efficacy exists without results",
         [&] {
             slot(TWindowSlot::Efficacy).Exists = yes;
             // The efficacy window exists but has nothing to store, so its block is left out; the
             // next case changes only this answer and gains 176.
             slot(TWindowSlot::Efficacy).HasResults = no;
         },
         {208}},
        {"efficacy with results",
         [&] { slot(TWindowSlot::Efficacy).HasResults = yes; },
         {176, 208}},
        {"secondary of another signal",
         [&] {
             slot(TWindowSlot::Secondary).Exists = yes;
             slot(TWindowSlot::Secondary).HasResults = yes;
             slot(TWindowSlot::Secondary).AnalysedHeader = [&] { return other; };
         },
         {176, 208}},
        {"secondary of this signal, notes",
         [&] {
             // The header is read when the save asks for it, so it matches the signal as it is at
             // that moment.
             slot(TWindowSlot::Secondary).AnalysedHeader = [&] {
                 return std::optional<TAdcPrm>(State().AdcPrmFrame.Header);
             };
             h.Notes = [] {
                 TNotes n;
                 n.RichText = {'{', 'x', '}'};
                 return std::optional<TNotes>(n);
             };
         },
         {144, 160, 176, 208}},
        {"comparison of another recording",
         [&] {
             slot(TWindowSlot::Comparison).Exists = yes;
             slot(TWindowSlot::Comparison).HasResults = yes;
             slot(TWindowSlot::Comparison).Record = record(TWindowSlot::Comparison);
             // Results computed from another recording are left out, so the expected tags stay as
             // in the case before; 192 joins them once the headers agree.
             slot(TWindowSlot::Comparison).AnalysedHeader = [&] { return other; };
         },
         {144, 160, 176, 208}},
        {"comparison of this recording",
         [&] {
             slot(TWindowSlot::Comparison).AnalysedHeader = [&] {
                 return std::optional<TAdcPrm>(State().AdcPrmFrame.Header);
             };
         },
         {144, 160, 176, 192, 208}},
    };
    int i = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.setup();
        const std::string path = files_ / ("w" + std::to_string(i++) + ".vx4");
        ASSERT_TRUE(Save(path, kSaveWhole));
        ReadBack back(path);
        ASSERT_TRUE(back.ok);
        std::vector<std::int16_t> got;
        // Keeps the tags in file order, so the comparison checks the order of the blocks as well
        // as their presence.
        for (std::int16_t t : back.c.Tags)
            if (t >= 144 && t <= 224) got.push_back(t);
        EXPECT_EQ(got, k.blocks);
        // The flag is not reset between cases. That works because notes, once supplied, stay
        // supplied in every later case.
        EXPECT_EQ(notesSaved, back.c.Notes.has_value());
    }
}

TEST_F(OscFileWriter, CancelOfALargeCopyLeavesNoFileAndNoMessage) {
    // A sparse stream of 256 MiB: the copy runs long enough for the click.
    TOscState& st = State();
    HoldRecorder(1000);
    // 256 MiB at 3 bytes per scan gives 89,478,485 scans.
    const std::uint32_t n = 256u * 1024 * 1024 / 3;
    st.AdcPrmFrame.Header = test::TwoChannelHeader(n, true);
    // Lengthening the file by truncation adds a hole that reads as zeros, so the large source
    // costs almost no disk space or time.
    ASSERT_EQ(::truncate(st.TempFileName.c_str(),
                         static_cast<off_t>(AnnouncedSampleBytes(st.AdcPrmFrame.Header))),
              0);
    win_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    const std::string target = files_ / "big.vx4";
    test::WriteAll(target, "kept");
    // The copy waits until the click has landed, however fast the disk.
    std::promise<void> clicked;
    // The future is shared because `std::function` needs a callable that can be copied, and a
    // plain future can only be moved.
    Menu().Writer().BeforeCopy = [gate = clicked.get_future().share()] { gate.wait(); };
    // `result` starts as true, so the false expected below can come only from the callback.
    bool ended = false, result = true;
    Menu().SaveDataFile(target, kSaveWhole, [&](bool ok) {
        ended = true;
        result = ok;
    });
    // `SaveDataFile` has returned while the copy still waits at the gate, so the dialog must be up
    // already.
    TProgressDialog* d = Menu().Writer().Progress();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->lbCaption->text(), "Идет сохранение данных…");
    EXPECT_EQ(d->btCancel->text(), "Отмена");
    Shot("osc-save-progress");
    QTest::mouseClick(d->btCancel, Qt::LeftButton);
    // Released only after the click; the other way round, the copy might finish before the cancel
    // arrived.
    clicked.set_value();
    // Waits with the event loop running, which the end of the save needs in order to reach the
    // callback.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 60000));
    EXPECT_FALSE(result);
    EXPECT_FALSE(Menu().Writer().WriteFailed);
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Menu().Writer().Progress(), nullptr);
    EXPECT_EQ(test::ReadAll(target), "kept");
    // The signal's temporary file is expected to remain, because a cancelled save does not move
    // the source. Beside it stands only the old target.
    EXPECT_EQ(test::FilesIn(files_.path()), (std::vector<std::string>{"TempData.tmp", "big.vx4"}));
    EXPECT_TRUE(std::find(codes_.begin(), codes_.end(), ncode::WindowsDisabled) != codes_.end());
    // Searching from the back finds the latest of the two lock codes; any other codes sent after
    // it are skipped.
    const auto lastLock = std::find_if(codes_.rbegin(), codes_.rend(), [](std::uint8_t c) {
        return c == ncode::WindowsDisabled || c == ncode::WindowsEnabled;
    });
    ASSERT_NE(lastLock, codes_.rend());
    EXPECT_EQ(*lastLock, ncode::WindowsEnabled) << "the other windows are enabled again";
    EXPECT_TRUE(DescriptorIsFile(st.AdcPrmFrame.Place.File, st.TempFileName))
        << "the signal stays on its temporary file";
}

}  // namespace
}  // namespace vx
