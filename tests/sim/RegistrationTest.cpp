// Registrations against the simulated unit over the loopback: frames and recorder
// streams unpack to what the unit sent, lost packets come again, the unit's and the
// program's failures end the registration with their codes, and the events reach the
// oscilloscope in order, in the main thread.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/acquisition/Registration.h"
#include "platform/Log.h"
#include "tests/platform/LogLines.h"
#include "tests/platform/ScopedProgramLog.h"
#include "tests/sim/RegFixture.h"

namespace vx {
namespace {

using test::CodeHeader;
using test::MismatchesWithSource;
using Clock = std::chrono::steady_clock;

// Drives a registration against the simulated unit and checks what reaches FakeOsc. A test fills
// in options_ before Connect, since Connect hands them to the registration it builds, then sets
// osc.header, calls Start and pumps the main thread in WaitEnd until event 4. FakeOsc reacts to
// the events meanwhile: it restarts after a frame until wantFrames are held, or stops the recorder
// at stopAtPackets. Afterwards the test reads reg_->Error(), the event summary, and the samples
// compared with the simulator's source. Start returns 0 when the registration is under way and
// kStartPending while the file is still being tried.
class Registration : public test::RegistrationLink {};

// One connection and one registration serve the three cases, so this also shows that a new start
// is accepted once event 4 has ended the one before.
TEST_F(Registration, FramesUnpackToWhatTheUnitSent) {
    struct Case {
        const char* what;
        std::vector<int> channels;
        double rate;
    };
    const Case cases[] = {
        {"one channel", {1}, 2.5e5},
        {"three channels, averaging", {0, 2, 5}, 1e5},
        {"five channels scan six", {0, 1, 3, 4, 6}, 5e4},
    };
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new FakeOsc per case begins with no events, no frames and fileBytes at 0; its
        // destructor closes the file handle the start gave it.
        test::FakeOsc osc(*reg_, main_);
        osc.header = CodeHeader(c.channels, c.rate);
        osc.header.RecordLength = 2000;
        osc.wantFrames = 3;
        const std::string file = files_ / "TempData.tmp";
        ASSERT_EQ(osc.Start(file), 0);
        // StartAdc takes the header by reference and fills in the packet size, so osc.header
        // differs from what CodeHeader made once Start has returned.
        EXPECT_EQ(osc.header.PacketBytes, 768 + osc.header.SyncBytes) << "written back";
        ASSERT_TRUE(osc.WaitEnd());
        EXPECT_EQ(reg_->Error(), 0);
        EXPECT_FALSE(osc.wrongThread);
        // FakeOsc answers the first two events 3 with RequestRestart and the third with StopAdc,
        // hence three frames and then the end.
        EXPECT_EQ(osc.Summary(), "3 3 3 4");
        ASSERT_EQ(osc.frames.size(), 3u);
        // Starts at -1 so that a first frame at scan 0 passes the comparison. With 2000 samples
        // from scan 0 the end is 1999, and the next frame has to begin at 2000 or later; a gap is
        // allowed, an overlap is not.
        std::int64_t lastEnd = -1;
        for (const TRunningCopy& f : osc.frames) {
            EXPECT_EQ(f.Header.Samples, 2000u);
            EXPECT_GT(f.Header.FirstSample, lastEnd) << "frames follow each other";
            lastEnd = f.Header.FirstSample + 1999;
            EXPECT_EQ(MismatchesWithSource(f), 0);
            // The one reference is the copy in osc.frames. A count of 2 would mean that the
            // registration still holds the buffer after event 4.
            EXPECT_EQ(f.Frame.use_count(), 1) << "the registration let go of every frame";
        }
        struct stat st {};
        // The file name is the same in every case while fileBytes starts again at 0, so the sizes
        // agree only if the start empties a file left by the case before.
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_size, osc.fileBytes) << "every frame appended with its header";
        EXPECT_TRUE(SentStop());
        // The unit outlives the case. Without this, SentStop in the next case would find the stop
        // of this one.
        sim_->ClearRequests();
    }
}

// The recorder leaves the samples in the file; the copied header and place tell Unpack where to
// find them, so the comparison with the source reads back through the oscilloscope's own handle.
TEST_F(Registration, RecorderStreamUnpacksFromTheFile) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0, 3}, 1e5);
    osc.header.Recorder = 1;
    // Long enough that the record starts at the stream's start, however late the writer.
    osc.header.RecordLength = 1000000;
    // Checked on event 2 against the packets held by then. More may arrive before the stop takes
    // effect, so the checks below ask for at least 300, not exactly 300.
    osc.stopAtPackets = 300;
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    ASSERT_GE(osc.place.File, 0) << "the oscilloscope's handle for reading";
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), 0);
    EXPECT_FALSE(osc.wrongThread);
    // Summary folds a run of 2s into one, because the number of progress events depends on timing.
    EXPECT_EQ(osc.Summary(), "2 4");
    // FakeOsc copies the header once more on event 4, so this is the final state and not the one
    // that led to the stop.
    const TRunningCopy& r = osc.record;
    EXPECT_GE(r.Header.Packets, 300);
    EXPECT_EQ(r.Header.FirstSample, 0);
    // A packet carries 512 codes, shared by two channels: 256 scans. 300 packets would make 76800
    // samples per channel.
    EXPECT_EQ(r.Header.Samples, static_cast<std::uint32_t>(r.Header.Packets * 512 / 2));
    EXPECT_EQ(r.Place.File, osc.place.File);
    EXPECT_EQ(MismatchesWithSource(r), 0);
    // Events 2 come at most every 25 ms, however fast the stream grows.
    for (std::size_t i = 1; i + 1 < osc.events.size(); ++i)
        EXPECT_GE(osc.times[i] - osc.times[i - 1], std::chrono::milliseconds(24)) << i;
}

// The default source's channel 0 is 2048 + 1800 sin(2 pi s / 250): its code falls through
// 2048 at scans 125 + 250 m, and the synchronisation channel rises to 220 at bytes 600 m.
TEST_F(Registration, TriggerPlacesTheFrame) {
    // The edge value goes into TriggerFalling unchanged. The rows for a falling channel use 0 and
    // the row for the rising synchronisation channel uses 1, so take the value from these rows and
    // not from the field's name.
    struct Case {
        const char* what;
        std::uint8_t recorder, position, edge;
        std::int16_t level;
    };
    const Case cases[] = {
        {"frame, channel falling through the level", 0, 0, 0, 2048},
        {"recorder, channel falling through the level", 1, 0, 0, 2048},
        {"frame, synchronisation channel rising", 0, kSyncChannel, 1, 120},
    };
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeOsc osc(*reg_, main_);
        osc.header = CodeHeader({0, 1}, 2e5);
        osc.header.Recorder = c.recorder;
        osc.header.RecordLength = 1000;
        osc.header.PreTrigger = 100;
        osc.header.TriggerOn = 1;
        osc.header.TriggerPos = c.position;
        osc.header.TriggerFalling = c.edge;
        osc.header.TriggerLevel = c.level;
        // Both limits are set for every case: FakeOsc looks at wantFrames on event 3 and at
        // stopAtPackets on event 2, so the one that does not belong to the mode has no effect.
        osc.wantFrames = 2;
        osc.stopAtPackets = 50;
        ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
        ASSERT_TRUE(osc.WaitEnd());
        EXPECT_EQ(reg_->Error(), 0);
        std::vector<std::int64_t> firsts;
        if (c.recorder) {
            // The recorder reports one trigger for the whole record, while a triggered frame
            // registration searches again after each restart and so gives a 1 before every 3.
            EXPECT_EQ(osc.Summary(), "1 2 4");
            firsts.push_back(osc.record.Header.FirstSample);
            EXPECT_EQ(MismatchesWithSource(osc.record), 0);
        } else {
            EXPECT_EQ(osc.Summary(), "1 3 1 3 4");
            for (const TRunningCopy& f : osc.frames) {
                firsts.push_back(f.Header.FirstSample);
                EXPECT_EQ(MismatchesWithSource(f), 0);
            }
        }
        for (const std::int64_t first : firsts) {
            // PreTrigger is 100, so the trigger lies 100 scans after the first sample kept. A
            // frame starting at scan 275 has its trigger at 375, and 375 % 250 is 125, the falling
            // crossing of channel 0.
            const std::int64_t trigger = first + 100;
            if (c.position == kSyncChannel) {
                // The last byte before the rise: t = 600 m - 1, at scan Round(512 t / (n S)).
                const int S = osc.header.SyncBytes;
                // Goes back from the scan to the number of the rise. If SyncBytes were 32, the
                // rise m = 2 would have its last byte before at 1199, at scan 512 * 1199 / 64 =
                // 9592; back again, 9592 * 64 / 512 / 600 is 1.998, which rounds to 2. The
                // rounding absorbs the one byte between 600 m - 1 and 600 m.
                const auto m =
                    static_cast<std::int64_t>(std::llround(trigger * 2.0 * S / 512 / 600));
                // nearbyint does the rounding, in the default mode with halves going to the even
                // number (2.5 gives 2), and llround merely turns the whole result into an integer.
                // llround alone would take 2.5 to 3.
                EXPECT_EQ(trigger, std::llround(std::nearbyint(512.0 * (600 * m - 1) / (2 * S))));
            } else {
                EXPECT_EQ(trigger % 250, 125) << "at " << trigger;
            }
        }
    }
}

// A restart request has two meanings depending on the trigger: with it off, the new settings wait
// for the frame in progress; with it on, a search that has found nothing is abandoned for them.
TEST_F(Registration, RestartRequests) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    {
        SCOPED_TRACE("trigger off: the frame in hand is finished first");
        test::FakeOsc osc(*reg_, main_);
        osc.header = CodeHeader({0}, 2.5e5);
        osc.header.RecordLength = 20000;
        osc.wantFrames = 2;
        // 20000 samples at 250 kHz last 80 ms, so the request right below arrives while the first
        // frame is being filled.
        ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
        osc.header.RecordLength = 1000;
        // No event has been handled yet, because the main thread has not been pumped since Start.
        // The second request comes from FakeOsc on the first event 3, with the same header, and
        // the two together still give one further frame.
        reg_->RequestRestart(osc.header);
        ASSERT_TRUE(osc.WaitEnd());
        EXPECT_EQ(osc.Summary(), "3 3 4");
        ASSERT_EQ(osc.frames.size(), 2u);
        // The first frame keeps the length it was started with although osc.header already says
        // 1000; the new length shows in the second frame, in its sample count and in its header
        // alike.
        EXPECT_EQ(osc.frames[0].Header.Samples, 20000u);
        EXPECT_EQ(osc.frames[1].Header.Samples, 1000u);
        EXPECT_EQ(osc.frames[1].Header.RecordLength, 1000);
        EXPECT_EQ(MismatchesWithSource(osc.frames[1]), 0);
    }
    {
        SCOPED_TRACE("trigger on: the search gives way at once");
        test::FakeOsc osc(*reg_, main_);
        osc.header = CodeHeader({0}, 2.5e5);
        osc.header.RecordLength = 1000;
        osc.header.TriggerOn = 1;
        // The default source keeps channel 0 within 2048 - 1800 = 248 and 2048 + 1800 = 3848, so a
        // level of 4095 is out of its reach.
        osc.header.TriggerLevel = 4095;  // the code never rises above the window
        ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
        main_.Pump(30);
        // Neither a trigger event nor a frame within 30 ms shows that the registration is still
        // searching when the restart is requested.
        EXPECT_TRUE(osc.events.empty());
        osc.header.TriggerOn = 0;
        reg_->RequestRestart(osc.header);
        ASSERT_TRUE(osc.WaitEnd());
        // No 1 in the sequence: the frame was taken with the trigger off. wantFrames is left at 1,
        // so FakeOsc stops after it.
        EXPECT_EQ(osc.Summary(), "3 4");
        ASSERT_EQ(osc.frames.size(), 1u);
        EXPECT_EQ(osc.frames[0].Header.TriggerOn, 0);
    }
}

// The simulator withholds three chosen packets once. The test reads the resend requests from the
// unit's side and then compares the whole record, which would differ from the source if a gap were
// left or filled with the wrong packet.
TEST_F(Registration, LostPacketsAreAskedForAgainAndTheStreamIsWhole) {
    SimUnitConfig unit = Unit();
    unit.Stream.Faults.DropSequences = {5, 6, 40};
    ASSERT_NO_FATAL_FAILURE(Connect(unit));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({2}, 2e5);
    osc.header.Recorder = 1;
    osc.stopAtPackets = 200;
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), 0);
    // Each lost packet is asked for, again when its copy is slow to come, and no other.
    const std::vector<std::uint32_t> asked = ResendRequests();
    // At least three and not exactly three, because a request is repeated when the copy is slow to
    // come.
    ASSERT_GE(asked.size(), 3u);
    // 5 and 6 are lost together and asked for in that order. Repeats may follow before 40 is lost,
    // so beyond these two only the set of numbers is compared.
    EXPECT_EQ(std::vector<std::uint32_t>(asked.begin(), asked.begin() + 2),
              (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(std::set<std::uint32_t>(asked.begin(), asked.end()),
              (std::set<std::uint32_t>{5, 6, 40}));
    // The registration's own count includes the repeats and has to match what the unit received.
    EXPECT_EQ(reg_->Stats().ResendsSent, asked.size());
    EXPECT_GE(sim_->StreamStats(0).Resent, 3u);
    EXPECT_EQ(MismatchesWithSource(osc.record), 0);
}

// Faults are drawn by probability here, to mix copies, swaps and losses in one stream. The unit's
// statistics are checked to be above 0 first, since a run without faults would pass the comparison
// and prove nothing.
TEST_F(Registration, DuplicatesAndReorderedPacketsLeaveTheStreamWhole) {
    SimUnitConfig unit = Unit();
    unit.Stream.Faults.DuplicateProbability = 0.05;
    unit.Stream.Faults.ReorderProbability = 0.05;
    unit.Stream.Faults.DropProbability = 0.02;
    unit.Stream.Faults.Seed = 7;
    ASSERT_NO_FATAL_FAILURE(Connect(unit));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0, 1, 2, 3}, 5e4);
    osc.header.Recorder = 1;
    osc.stopAtPackets = 300;
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), 0);
    const SimStreamStats s = sim_->StreamStats(0);
    EXPECT_GT(s.Duplicated, 0u);
    EXPECT_GT(s.Reordered, 0u);
    EXPECT_GT(s.Dropped, 0u);
    // This is the registration's count of packets it threw away, not the losses the simulator
    // made, which are s.Dropped above.
    EXPECT_GT(reg_->Stats().Dropped, 0u) << "copies not asked for";
    EXPECT_EQ(MismatchesWithSource(osc.record), 0);
}

// The unit ends the stream itself after 30 packets. That is 30 * 512 = 15360 scans of one channel,
// far short of the record length, so no frame is completed and no event 3 appears.
TEST_F(Registration, EndMarkerGives122AndNoStop) {
    SimUnitConfig unit = Unit(SimPacing::Fast);
    unit.Stream.Faults.EndAfterPackets = 30;
    ASSERT_NO_FATAL_FAILURE(Connect(unit));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.RecordLength = 1000000;  // longer than the stream
    ASSERT_EQ(osc.Start(""), 0);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), kErrUnitStopped);
    // Event 0 reports the error and event 4 the end; a registration stopped on request gives 4
    // without the 0.
    EXPECT_EQ(osc.Summary(), "0 4");
    // A unit that has announced its own end is not sent a stop command.
    EXPECT_FALSE(SentStop());
    EXPECT_EQ(AbortErrorText(reg_->Error(), reg_->SocketError()),
              "Аварийное завершение процесса регистрации, код ошибки: 122");
}

// Each failure the unit can be made to show, and the code it ends with.
TEST_F(Registration, UnitFaultsEndWithTheirCodes) {
    // 300 kHz on one channel takes averaging: command 8, a gap list of 32. A gap of 33
    // packets lasts well within the receive time-out, and the reader would have to lag
    // 32 packets (55 ms) to see 116 first.
    std::vector<std::uint32_t> longGap;
    // Numbers 10 to 42, that is 33 packets in a row, one more than the list of 32 holds.
    for (std::uint32_t s = 10; s < 10 + 33; ++s) longGap.push_back(s);
    // socketError is the errno expected with the code: EAGAIN where a receive timed out, 0 where
    // the fault was found in what did arrive. The rate is 1 MHz unless a row gives its own, as the
    // one with the long gap does.
    struct Case {
        const char* what;
        std::function<void(SimStreamFaults&)> fault;
        std::uint8_t error;
        int socketError;
        double rate = 1e6;
    };
    const Case cases[] = {
        {"a wrong start answer", [](SimStreamFaults& f) { f.StartAnswer = SimStartAnswer::Wrong; },
         kErrBadStartAnswer, 0},
        {"no answer to either start block", [](SimStreamFaults& f) { f.IgnoreStarts = 2; },
         kErrNoStartAnswer, EAGAIN},
        {"a missing packet never sent again",
         [](SimStreamFaults& f) {
             f.DropSequences = {10};
             f.IgnoreResends = true;
         },
         kErrResendLate, 0},
        {"more packets lost than the gap list holds",
         [&](SimStreamFaults& f) { f.DropSequences = longGap; }, kErrTooManyMissing, 0, 3e5},
        {"the stream falls silent", [](SimStreamFaults& f) { f.StallAfterPackets = 20; },
         kErrReceive, EAGAIN},
        {"the unit stops by itself", [](SimStreamFaults& f) { f.EndAfterPackets = 20; },
         kErrUnitStopped, 0},
    };
    // The faults are part of the unit's configuration, so each case builds its own unit and link,
    // and Disconnect clears them away before the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimUnitConfig unit = Unit();
        c.fault(unit.Stream.Faults);
        ASSERT_NO_FATAL_FAILURE(Connect(unit));
        test::FakeOsc& osc = *osc_;
        osc.header = CodeHeader({0}, c.rate);
        // 1000000 scans at 1 MHz last a second, while the faults set in within the first packets,
        // so a finished frame cannot come before the error.
        osc.header.RecordLength = 1000000;
        ASSERT_EQ(osc.Start(""), 0);
        ASSERT_TRUE(osc.WaitEnd());
        EXPECT_EQ(reg_->Error(), c.error);
        EXPECT_EQ(reg_->SocketError(), c.socketError);
        EXPECT_EQ(osc.Summary(), "0 4");
        // After every error but the unit's own end the stream may still be running, and the unit
        // has to be told to stop.
        EXPECT_EQ(SentStop(), c.error != kErrUnitStopped);
        Disconnect();
    }
}

// A failure in the field is read from the log afterwards: the link's steps, the header
// of the start, the code with what the failing place saw, and the end.
TEST_F(Registration, ErrorCausesReachTheLog) {
    // Declared before programLog and therefore destroyed after it, so the folder outlives the
    // object that logs into it.
    test::TempDir logDir;
    test::ScopedProgramLog programLog(logDir.path());
    ASSERT_TRUE(programLog.Open());
    // Shortens the waits between the file attempts to 1 ms, so the refused start further down
    // comes quickly.
    options_.FileRetryMs[0] = options_.FileRetryMs[1] = 1;
    SimUnitConfig unit = Unit();
    unit.Stream.Faults.DropSequences = {10};
    unit.Stream.Faults.IgnoreResends = true;
    ASSERT_NO_FATAL_FAILURE(Connect(unit));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.RecordLength = 1000000;
    ASSERT_EQ(osc.Start(""), 0);
    ASSERT_TRUE(osc.WaitEnd());
    ASSERT_EQ(reg_->Error(), kErrResendLate);
    // A second start on the same registration, possible because the first has ended with event 4.
    // It adds the file error to the same log, after the lines of the failed stream.
    test::FakeOsc second(*reg_, main_);
    second.header = osc.header;
    const std::string missing = files_ / "no-such-folder/TempData.tmp";
    // The file attempts come from timers; the third failure is the refusal.
    ASSERT_EQ(second.Start(missing), kStartPending);
    ASSERT_TRUE(second.WaitStarted());
    ASSERT_EQ(second.started, kErrTempFile);
    // The log is closed before it is read, and nothing below is meant to add to it.
    CloseProgramLog();

    // In this order, each in a line of its own.
    const std::vector<std::string> wanted = {
        "INFO link: connecting on adapter lo ",
        "INFO link: connected to unit ",
        "INFO reg: start: command 7, mode 0, 1 on, scan [0], 1000000 scans/s",
        "ERROR reg: error 119 (a missing packet was not sent again in time): packet 10 still "
        "missing,",
        "WARN reg: end (error): code 119, ",
        "ERROR reg: error 101 (temporary file cannot be created): create " + missing +
            ": No such file or directory (2)",
    };
    const std::string log = test::TempDir::ReadBytes(logDir / kLogFileName);
    std::size_t at = 0;
    for (const std::string& w : wanted) {
        // The search goes on from the end of the last match, which is what enforces the order: a
        // wanted line that stands earlier in the log is not found.
        const std::size_t found = log.find(w, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << w << "\n"
                                            << log;
        const std::size_t lineStart = log.rfind('\n', found) + 1;  // npos + 1 is 0
        // Everything between the start of the line and the match has to be a stamp. Other text in
        // front of it would mean that two messages share a line.
        EXPECT_TRUE(test::IsStamp(std::string_view(log).substr(lineStart, found - lineStart)))
            << "a line of its own: " << w;
        at = found + w.size();
    }
    // At 1 MHz the gap list holds 64, against 32 with averaging. It is looked for in the whole
    // log, as its place among the other lines does not matter.
    EXPECT_NE(log.find("gap limit 64"), std::string::npos) << log;
}

// Neither an absent nor a late start answer may end the registration or cost data: the record must
// still match the source from its first sample on.
TEST_F(Registration, StartAnswerLateOrMissingStillStarts) {
    struct Case {
        const char* what;
        SimStartAnswer answer;
        int delayMs;
    };
    const Case cases[] = {
        {"packets waiting without an answer count as answered", SimStartAnswer::Omit, 0},
        {"an answer within the time-out", SimStartAnswer::Late, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimUnitConfig unit = Unit();
        unit.Stream.Faults.StartAnswer = c.answer;
        unit.Stream.Faults.StartAnswerDelayMs = c.delayMs;
        ASSERT_NO_FATAL_FAILURE(Connect(unit));
        test::FakeOsc& osc = *osc_;
        osc.header = CodeHeader({0}, 1e6);
        osc.header.Recorder = 1;
        osc.stopAtPackets = 100;
        ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
        ASSERT_TRUE(osc.WaitEnd());
        EXPECT_EQ(reg_->Error(), 0);
        EXPECT_EQ(MismatchesWithSource(osc.record), 0);
        Disconnect();
    }
}

TEST_F(Registration, NoUnitGives110) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    // The link still counts itself as connected, so Start returns 0. The loss shows in the
    // connection check made by the running registration and is reported through events 0 and 4,
    // not by the start.
    sim_.reset();  // the unit is gone before the registration starts
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.RecordLength = 1000;
    ASSERT_EQ(osc.Start(""), 0);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), kErrCheckConnection);
    EXPECT_EQ(osc.Summary(), "0 4");
}

// The writer held back while the reader fills the whole ring: the reader must not
// overwrite the packets the writer has yet to take.
TEST_F(Registration, RingOverrunEndsWith123) {
    options_.RingSlots = 256;
    std::atomic<bool> release{false};
    // Holds the writer until the test releases it or the registration has an error. The second
    // condition lets the writer go by itself after the overrun, so that the end does not depend on
    // the release below.
    options_.WriterPass = [&] {
        while (!release.load() && (!reg_ || reg_->Error() == 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.RecordLength = 1000000;
    ASSERT_EQ(osc.Start(""), 0);
    // The outcome is kept and the writer released before anything is asserted. If the first wait
    // ran out, the second one gives the released writer another chance to finish.
    const bool ended = osc.WaitEnd();
    release.store(true);
    ASSERT_TRUE(ended || osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), kErrRingOverrun);
    // With no packet taken by the writer, packet 257 would land on the slot of the first, so the
    // count must stop at the 256 slots of the ring.
    EXPECT_LE(reg_->Stats().Counter, 256u);
    EXPECT_EQ(osc.Summary(), "0 4");
    EXPECT_TRUE(SentStop());
}

// Reaching the limit is an error that ends the recorder, yet the packets already written remain
// readable and correct.
TEST_F(Registration, RecorderEndsPastTheSampleLimit) {
    options_.SampleLimit = 20000;
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0, 1}, 1e6);
    osc.header.Recorder = 1;
    osc.header.RecordLength = 1000000;  // the record starts at scan 0
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), kErrTooManySamples);
    // 256 scans a packet: the 79th packet takes the count past 20000.
    EXPECT_EQ(osc.record.Header.Packets, 79);
    EXPECT_EQ(osc.record.Header.Samples, 79u * 256);
    EXPECT_EQ(MismatchesWithSource(osc.record), 0) << "what was written stays whole";
}

// The failure starts on the oscilloscope's side: on the first event 3 FakeOsc closes its file,
// finds that it cannot append and calls SetError, and the registration has to end with that code.
TEST_F(Registration, OscilloscopeFailureGives140) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.RecordLength = 3000;
    // More frames than will be reached, so FakeOsc does not call StopAdc itself and the end comes
    // from the error.
    osc.wantFrames = 5;
    osc.failAppend = true;
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), kErrFrameAppend);
    EXPECT_EQ(osc.events.back(), kEventFinished);
    // Only the last two events are checked, the error and then the end; what came before them is
    // left open.
    EXPECT_EQ(osc.events[osc.events.size() - 2], kEventError);
    EXPECT_EQ(AbortErrorText(140, 0), "Аварийное завершение процесса регистрации, код ошибки: 140");
}

// Shows that StopAdc interrupts a receive in progress instead of waiting for it to return with a
// packet.
TEST_F(Registration, StopWakesTheReaderAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    // 50 scans a second: a packet every 10.24 s, and the receive waits that long.
    osc.header = CodeHeader({0}, 50);
    osc.header.RecordLength = 100000;
    ASSERT_EQ(osc.Start(""), 0);
    // Once a packet is in, the next is about 10 s away, so the stop below meets a reader that has
    // nothing to receive.
    ASSERT_TRUE(main_.PumpUntil([&] { return reg_->Stats().PacketsReceived >= 1; }, 10000));
    const auto asked = Clock::now();
    reg_->StopAdc();
    ASSERT_TRUE(osc.WaitEnd());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    EXPECT_LT(took.count(), 5000) << "not a packet period";
    EXPECT_EQ(reg_->Error(), 0);
    // An unfinished frame is dropped without an event 3, and a stop on request is no error.
    EXPECT_EQ(osc.Summary(), "4");
}

TEST_F(Registration, StopBeforeTheThreadsRunIsNotLost) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.RecordLength = 1000000;
    ASSERT_EQ(osc.Start(""), 0);
    // Called before the main thread is pumped, perhaps before the reader and writer have begun.
    // Running stays true because the end is taken in the main thread, which happens in WaitEnd.
    reg_->StopAdc();
    EXPECT_TRUE(reg_->Running()) << "ends later, with event 4";
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_FALSE(reg_->Running());
    EXPECT_EQ(reg_->Error(), 0);
    EXPECT_EQ(osc.Summary(), "4");
}

TEST_F(Registration, EventsStillComeWithoutTimers) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    // Set after Connect and before Start. The events then have to reach the main thread without
    // timers, in the same order as in the tests that have them.
    main_.SetTimersFail(true);
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.RecordLength = 2000;
    osc.wantFrames = 3;
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(osc.Summary(), "3 3 3 4") << "error " << int(reg_->Error());
}

// Every case goes to the same registration, so a refused start must leave it ready for the next.
// Each begins with a good header and spoils one thing in it.
TEST_F(Registration, StartFailures) {
    options_.FileRetryMs[0] = options_.FileRetryMs[1] = 1;
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    struct Case {
        const char* what;
        std::function<void(TAdcPrm&)> change;
        std::string file;
        std::uint8_t error;
    };
    const std::string missing = files_ / "no-such-folder/TempData.tmp";
    const Case cases[] = {
        {"no channel", [](TAdcPrm& h) { h.ChannelsOn = h.ScanCount = 0; }, "", kErrBadHeader},
        {"rate 0", [](TAdcPrm& h) { h.Rate = 0; }, "", kErrBadHeader},
        {"a frame of no length", [](TAdcPrm& h) { h.RecordLength = 0; }, "", kErrBadHeader},
        {"a recorder without a file", [](TAdcPrm& h) { h.Recorder = 1; }, "", kErrBadHeader},
        {"a trigger channel not scanned",
         [](TAdcPrm& h) {
             // Channel 0 is the only one scanned, so a trigger on channel 3 would have no values
             // to look at.
             h.TriggerOn = 1;
             h.TriggerPos = 3;
         },
         "", kErrBadHeader},
        {"a pre-trigger beyond the ring",
         [](TAdcPrm& h) {
             h.TriggerOn = 1;
             h.PreTrigger = 40000000;
         },
         "", kErrBadHeader},
        {"the file cannot be created", [](TAdcPrm&) {}, missing, kErrTempFile},
    };
    for (const Case& c : cases) {
        test::FakeOsc osc(*reg_, main_);
        osc.header = CodeHeader({0}, 1e6);
        osc.header.RecordLength = 1000;
        c.change(osc.header);
        // A bad header is refused in the return value. A file that cannot be created gives
        // kStartPending first and its code later, through the start callback.
        std::uint8_t code = osc.Start(c.file);
        if (code == kStartPending) {
            // The file's attempts go on from timers.
            EXPECT_TRUE(osc.WaitStarted()) << c.what;
            code = osc.started;
        }
        EXPECT_EQ(code, c.error) << c.what;
        // A refused start sends no events, not even 4, so a caller that waits for the end after a
        // refusal would wait in vain.
        EXPECT_TRUE(osc.events.empty()) << c.what;
        EXPECT_EQ(reg_->Error(), c.error) << c.what;
        EXPECT_FALSE(reg_->Running()) << c.what;
        EXPECT_EQ(osc.place.File, -1) << c.what;
    }
    EXPECT_EQ(StartErrorText(kErrTempFile),
              "Не удалось запустить процесс регистрации, код ошибки: 101");

    // One registration at a time.
    test::FakeOsc first(*reg_, main_);
    first.header = CodeHeader({0}, 1e6);
    first.header.RecordLength = 1000000;
    ASSERT_EQ(first.Start(""), 0);
    test::FakeOsc second(*reg_, main_);
    second.header = first.header;
    // The refusal must not disturb the registration under way: first still gets its event 4, and
    // the error is 0 afterwards.
    EXPECT_EQ(second.Start(""), kErrBusy);
    reg_->StopAdc();
    ASSERT_TRUE(first.WaitEnd());
    EXPECT_EQ(reg_->Error(), 0);
}

// The main thread never waits for the file's attempts: they come from timers, and the
// start's outcome through the start callback.
TEST_F(Registration, TemporaryFileAttemptsComeFromTimers) {
    options_.FileRetryMs[0] = options_.FileRetryMs[1] = 50;
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    // started is the code expected from the start callback, and events the summary after it; the
    // row that fails has an empty one because nothing ran.
    struct Case {
        const char* what;
        bool folderComes;
        bool stop;
        std::uint8_t started;
        const char* events;
    };
    const Case cases[] = {
        {"the folder never comes: 101 after the third attempt", false, false, kErrTempFile, ""},
        {"the folder comes before the next attempt", true, false, 0, "2 4"},
        {"a stop meanwhile is kept", true, true, 0, "4"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case, since one made for an earlier case would let the
        // first attempt succeed.
        const std::string folder = files_ / ("later" + std::to_string(i++));
        const std::string file = folder + "/TempData.tmp";
        test::FakeOsc osc(*reg_, main_);
        osc.header = CodeHeader({0, 1}, 1e5);
        osc.header.Recorder = 1;
        osc.header.RecordLength = 1000000;
        osc.stopAtPackets = 50;
        // The first attempt fails on the missing folder, and Start returns instead of waiting.
        // Until the outcome is known the registration counts as running, with no error and no
        // handle.
        ASSERT_EQ(osc.Start(file), kStartPending);
        EXPECT_TRUE(reg_->Running());
        EXPECT_EQ(reg_->Error(), 0);
        EXPECT_EQ(osc.place.File, -1);
        if (c.folderComes) {
            // The further attempts come from timers in the main thread, which has not been pumped
            // since Start, so the folder is there before the next one.
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        }
        if (c.stop) reg_->StopAdc();
        ASSERT_TRUE(osc.WaitStarted());
        EXPECT_EQ(osc.started, c.started);
        struct stat st {};
        if (c.started != 0) {
            EXPECT_EQ(reg_->Error(), c.started);
            EXPECT_FALSE(reg_->Running());
            EXPECT_EQ(osc.place.File, -1);
            // Gives a late event time to show up, which would mean that the threads were started
            // without a file.
            main_.Pump(30);
            EXPECT_TRUE(osc.events.empty()) << "nothing ran";
            EXPECT_NE(::stat(file.c_str(), &st), 0);
            continue;
        }
        ASSERT_GE(osc.place.File, 0) << "the oscilloscope's handle for reading";
        ASSERT_TRUE(osc.WaitEnd());
        EXPECT_EQ(reg_->Error(), 0);
        EXPECT_EQ(osc.Summary(), c.events);
        // With the stop kept, the sequence has no event 2, so there is no recorded stream to
        // compare.
        if (!c.stop) {
            EXPECT_EQ(MismatchesWithSource(osc.record), 0);
        }
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
    }
}

// The reader checks the connection, and makes it anew, on the connection lent to the
// registration: the main thread reads the link meanwhile and sees the old connection,
// and the new one comes back with event 4.
TEST_F(Registration, TheReaderReconnectsOnTheLentConnection) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    // Remembered to tell the old connection from the new one: the second unit has another address.
    const MacAddress first = link_->UnitMac();
    // Another unit in place of the first: the reader's check must connect anew.
    sim_.reset();
    SimUnitConfig other = test::MakeUnit(2);
    other.Stream.Pacing = SimPacing::RealTime;
    StartSim({other});
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e5);
    osc.header.Recorder = 1;
    osc.header.RecordLength = 1000000;
    osc.stopAtPackets = 100;
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    // Until the stream runs, the reader is connecting anew.
    bool unchanged = true;
    ASSERT_TRUE(main_.PumpUntil(
        [&] {
            // The flag stays false once a single look at the link has failed. These calls are made
            // in the main thread while the reader may be connecting, so they must show the old
            // address, no error text and a live connection.
            unchanged = unchanged && link_->UnitMac() == first && link_->ErrorText().empty() &&
                        link_->Connected();
            return !osc.events.empty();
        },
        20000));
    EXPECT_TRUE(unchanged);
    ASSERT_TRUE(osc.WaitEnd());
    EXPECT_EQ(reg_->Error(), 0);
    EXPECT_EQ(MismatchesWithSource(osc.record), 0);
    // By now event 4 has been handled, and the link has taken over the connection that the reader
    // made.
    EXPECT_EQ(link_->UnitMac(), other.Mac);
    EXPECT_TRUE(link_->Connected());
    // Clears the requests of the registration, so the count below covers CheckConnection alone.
    sim_->ClearRequests();
    EXPECT_TRUE(link_->CheckConnection()) << "the link talks to the new unit";
    EXPECT_EQ(sim_->Requests(0).size(), 1u) << "one identify, no new connection";
}

// A registration let go while one of its threads is held: the main thread goes on at
// once, and the threads end later.
TEST_F(Registration, LettingGoNeverWaitsForTheThreads) {
    // The writer outlives this body (the fixture joins it later), so what it reads is shared,
    // not on this stack.
    const auto flags = std::make_shared<std::array<std::atomic<bool>, 2>>();
    // Names for the two shared flags: release lets the writer go on, holding says that it has
    // reached the hold.
    std::atomic<bool>& release = (*flags)[0];
    std::atomic<bool>& holding = (*flags)[1];
    release.store(false);
    holding.store(false);
    options_.WriterPass = [flags] {
        (*flags)[1].store(true);
        while (!(*flags)[0].load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.RecordLength = 1000000;
    ASSERT_EQ(osc.Start(""), 0);
    // The registration must be let go while the writer is held. Without this wait it could go
    // before the writer got there, and the test would prove nothing.
    ASSERT_TRUE(main_.PumpUntil([&] { return holding.load(); }, 10000));
    // Ends a wait that would never end, so that such a fault fails instead of hanging.
    std::thread watchdog([&] {
        // If reset did wait for the writer, this releases it after 20 s, so the test fails on the
        // check below.
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (!release.load() && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        release.store(true);
    });
    reg_.reset();
    // exchange returns the value from before. False means that reset came back while the writer
    // was still held; true means that the watchdog had to release it first. Setting the flag also
    // ends the watchdog's loop, so the join below is short.
    const bool waited = release.exchange(true);
    watchdog.join();
    EXPECT_FALSE(waited) << "letting go waited for the writer";
    const auto until = Clock::now() + std::chrono::seconds(5);
    // The threads finish on their own after the release, so the stop reaches the unit a little
    // later; the test polls for it for up to 5 s.
    while (sim_->StreamStats(0).Streaming && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(sim_->StreamStats(0).Streaming) << "the unit was stopped";
    EXPECT_TRUE(osc.events.empty());
}

TEST_F(Registration, DestroyedWhileRunningStopsWithoutEvents) {
    ASSERT_NO_FATAL_FAILURE(Connect(Unit()));
    test::FakeOsc& osc = *osc_;
    osc.header = CodeHeader({0}, 1e6);
    osc.header.Recorder = 1;
    ASSERT_EQ(osc.Start(files_ / "TempData.tmp"), 0);
    // The result is not checked: the wait is there to have the stream running and events coming,
    // and the count taken next is valid whatever it is.
    main_.PumpUntil([&] { return osc.events.size() >= 2; }, 5000);
    const std::size_t seen = osc.events.size();
    reg_.reset();
    // Pumping gives events already on their way a chance to arrive. They must be dropped, as the
    // registration that FakeOsc would call back is gone.
    main_.Pump(50);
    EXPECT_EQ(osc.events.size(), seen);
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (sim_->StreamStats(0).Streaming && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(sim_->StreamStats(0).Streaming) << "the unit was stopped";
}

}  // namespace
}  // namespace vx
