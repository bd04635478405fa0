// The pure parts of the registration: sequence tracking, the trigger search, stream
// positions, the ring's overrun marks and the test main thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "core/acquisition/AdcRing.h"
#include "core/acquisition/PacketBatch.h"
#include "core/acquisition/SeqTracker.h"
#include "core/acquisition/StartBlock.h"
#include "core/acquisition/TriggerSearch.h"
#include "core/general/MainThread.h"
#include "core/general/ThreadJoiner.h"

namespace vx {
namespace {

// ---- sequence tracking ----

class FakeIo : public TSeqTracker::Io {
public:
    bool Resend(std::uint32_t m) override {
        if (failAt >= 0 && static_cast<int>(resent.size()) == failAt) return false;
        resent.push_back(m);
        return true;
    }
    std::uint32_t Pending() override { return pending; }

    std::vector<std::uint32_t> resent;
    std::uint32_t pending = 0;
    int failAt = -1;  // the resend with this index fails
};

struct Fed {
    std::uint8_t error = 0;
    bool keep = false;
};

Fed Feed(TSeqTracker& t, FakeIo& io, std::initializer_list<std::uint32_t> seqs) {
    Fed last;
    for (const std::uint32_t s : seqs) {
        const TSeqTracker::Step step = t.Take(s, io);
        last = {step.Error, step.Keep};
        if (step.Error) break;
    }
    return last;
}

TEST(SeqTracker, LostPacketsAreAskedForAndTheCounterWaitsForThem) {
    TSeqTracker t(64);
    FakeIo io;
    Feed(t, io, {0, 1, 2, 3, 4});
    EXPECT_EQ(t.Counter(), 5u);

    const Fed f = Feed(t, io, {7});  // 5 and 6 lost
    EXPECT_TRUE(f.keep) << "7 goes to its own slot";
    EXPECT_EQ(io.resent, (std::vector<std::uint32_t>{5, 6}));
    EXPECT_EQ(t.Counter(), 5u);
    EXPECT_EQ(t.Expected(), 8u);
    EXPECT_EQ(t.Missing(), (std::vector<std::uint32_t>{5, 6}));

    Feed(t, io, {8});
    EXPECT_EQ(t.Counter(), 5u);
    EXPECT_TRUE(Feed(t, io, {5}).keep);
    EXPECT_EQ(t.Counter(), 6u);
    EXPECT_TRUE(Feed(t, io, {6}).keep);
    EXPECT_EQ(t.Counter(), 9u) << "jumps to the next expected number";
    EXPECT_TRUE(t.Missing().empty());
}

TEST(SeqTracker, CopiesNotAskedForAreDropped) {
    TSeqTracker t(64);
    FakeIo io;
    Feed(t, io, {0, 1});
    const Fed dup = Feed(t, io, {1});
    EXPECT_EQ(dup.error, 0);
    EXPECT_FALSE(dup.keep);
    EXPECT_EQ(t.Counter(), 2u);
    EXPECT_EQ(t.Expected(), 2u) << "the same slot is used again";

    // A reordered packet is asked for, comes, and its resent copy is dropped.
    Feed(t, io, {3, 2});
    EXPECT_EQ(t.Counter(), 4u);
    EXPECT_FALSE(Feed(t, io, {2}).keep);
    EXPECT_EQ(t.Dropped(), 2u);
    EXPECT_EQ(io.resent, (std::vector<std::uint32_t>{2}));
}

TEST(SeqTracker, AsksAgainAfterTheCountdown) {
    TSeqTracker t(64);  // countdown G / 8 = 8, plus what was waiting
    FakeIo io;
    io.pending = 2;
    Feed(t, io, {0, 2});
    EXPECT_EQ(io.resent, (std::vector<std::uint32_t>{1}));
    // The entry counts down with every packet, from 8 + 2, the first step included.
    for (std::uint32_t s = 3; s < 11; ++s) Feed(t, io, {s});
    EXPECT_EQ(io.resent.size(), 1u);
    Feed(t, io, {11});
    EXPECT_EQ(io.resent, (std::vector<std::uint32_t>{1, 1}));
    EXPECT_EQ(t.Counter(), 1u);
}

// Each code, and the numbers its cause gives the log.
TEST(SeqTracker, FailureCodes) {
    struct Case {
        const char* what;
        int gap;
        std::uint32_t pending;
        int failAt;
        std::vector<std::uint32_t> seqs;
        std::uint8_t error;
        const char* cause = "";
    };
    std::vector<std::uint32_t> late{0, 2};
    for (std::uint32_t s = 3; s <= 67; ++s) late.push_back(s);  // 1 never comes again
    const Case cases[] = {
        {"the unit stopped",
         64,
         0,
         -1,
         {0, 1, kEndSequence},
         kErrUnitStopped,
         "end marker while packet 2 was expected"},
        {"G packets waiting while packets are missing",
         64,
         64,
         -1,
         {0, 2},
         kErrTooManyWaiting,
         "packet 2 came, 1 next expected, 0 listed missing, 64 waiting, gap limit 64"},
        {"G - 1 waiting is still fine", 64, 63, -1, {0, 2}, 0},
        {"more missing than the list holds",
         32,
         0,
         -1,
         {0, 33},
         kErrTooManyMissing,
         "packet 33 came, 1 next expected, 0 listed missing, 0 waiting, gap limit 32"},
        {"... counting those already listed",
         32,
         0,
         -1,
         {0, 20, 40},
         kErrTooManyMissing,
         "packet 40 came, 21 next expected, 19 listed missing"},
        {"a gap of G - 1 is asked for", 32, 0, -1, {0, 32}, 0},
        {"command 9 not sent",
         64,
         0,
         0,
         {0, 3},
         kErrResendNotSent,
         "resend of packet 1 not sent; packet 3 came, 1 next expected"},
        {"repeated command 9 not sent",
         64,
         0,
         1,
         {0, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         kErrResendAgainNotSent,
         "repeated resend of packet 1 not sent; "},
        {"a missing packet not sent again in time", 64, 0, -1, late, kErrResendLate,
         "packet 1 still missing, 65 behind; packet 66 came"},
    };
    for (const Case& c : cases) {
        TSeqTracker t(c.gap);
        FakeIo io;
        io.pending = c.pending;
        io.failAt = c.failAt;
        std::uint8_t error = 0;
        for (const std::uint32_t s : c.seqs) {
            error = t.Take(s, io).Error;
            if (error) break;
        }
        EXPECT_EQ(error, c.error) << c.what;
        if (error != 0) {
            EXPECT_NE(t.ErrorCause().find(c.cause), std::string::npos)
                << c.what << ": " << t.ErrorCause();
        }
    }
}

// ---- stream positions ----

TEST(StreamPositions, ScansAndPackets) {
    // n = 3: scan 170 holds samples 510-512 and so ends in packet 1.
    EXPECT_EQ(FirstPacketOfScan(3, 170), 0);
    EXPECT_EQ(LastPacketOfScan(3, 170), 1);
    EXPECT_EQ(FirstPacketOfScan(3, 171), 1);
    EXPECT_EQ(ScanAfterPackets(3, 1), 171);
    EXPECT_EQ(WholeScans(3, 1), 170);
    EXPECT_EQ(ScanAfterPackets(8, 3), 192);
    EXPECT_EQ(WholeScans(8, 3), 192);
    EXPECT_EQ(LastPacketOfScan(1, 511), 0);
    EXPECT_EQ(LastPacketOfScan(1, 512), 1);
}

// ---- the reader's receive rounds ----

// Packets gather between rounds only where they come fast, never for more than 2 ms and
// never more than half the gap limit, so that the packets waiting when a loss is seen
// stay below the gap limit (116) and a lost packet is asked for within a few ms.
TEST(PacketBatch, GatheringStaysFarInsideTheGapRules) {
    struct Case {
        const char* what;
        int n;
        double rate;
        double packets;  // gathered per round; 0: a round per packet
    };
    const Case cases[] = {
        {"one channel at 6 MHz: 2 ms", 1, 6e6, 2e-3 / (512 / 6e6)},
        {"one channel at 1 MHz: 2 ms", 1, 1e6, 2e-3 / (512 / 1e6)},
        {"eight channels at 500 kHz: 2 ms", 8, 5e5, 2e-3 / (512 / 4e6)},
        {"one channel at 100 kHz (averaging)", 1, 1e5, 0},
        {"eight channels at 20 kHz (averaging)", 8, 2e4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAdcPrm h;
        h.ChannelsOn = h.ScanCount = static_cast<std::uint8_t>(c.n);
        for (int i = 0; i < c.n; ++i) {
            h.ScanList[i] = static_cast<std::uint8_t>(i);
            h.ChannelOn[i] = 1;
        }
        h.Rate = c.rate;
        const TStartTiming t = MakeStartTiming(h);
        ASSERT_TRUE(t.Valid());
        const double cycle = std::chrono::duration<double>(GatherCycle(t)).count();
        EXPECT_NEAR(cycle / t.PacketPeriod, c.packets, 0.01);
        EXPECT_LE(cycle, 2e-3);
        EXPECT_LE(cycle / t.PacketPeriod, t.GapLimit / 2 + 1e-9);
    }
}

// ---- trigger search ----

// Payloads of a stream whose sample k has code codes(k); S synchronisation bytes of
// value sync(index).
class Stream {
public:
    Stream(int n, int S, std::function<int(std::int64_t scan, int pos)> code,
           std::function<int(std::int64_t)> sync = {})
        : n_(n), S_(S), code_(std::move(code)), sync_(std::move(sync)) {}

    std::vector<std::uint8_t> Payload(std::int64_t packet) const {
        std::vector<std::uint8_t> p(768 + S_);
        for (int j = 0; j < 512; j += 2) {
            const unsigned a = Code(packet * 512 + j), b = Code(packet * 512 + j + 1);
            p[3 * j / 2] = static_cast<std::uint8_t>(a & 0xFF);
            p[3 * j / 2 + 1] = static_cast<std::uint8_t>((a >> 8) | ((b >> 8) << 4));
            p[3 * j / 2 + 2] = static_cast<std::uint8_t>(b & 0xFF);
        }
        for (int i = 0; i < S_; ++i)
            p[768 + i] = static_cast<std::uint8_t>(sync_ ? sync_(packet * S_ + i) : 0);
        return p;
    }

private:
    unsigned Code(std::int64_t k) const {
        return static_cast<unsigned>(code_(k / n_, k % n_)) & 0xFFF;
    }
    int n_, S_;
    std::function<int(std::int64_t, int)> code_;
    std::function<int(std::int64_t)> sync_;
};

// Runs the search over up to `packets` packets; the trigger scan, or -1.
std::int64_t Search(const TAdcPrm& h, const Stream& s, std::int64_t from, int packets = 20) {
    TTriggerSearch search;
    search.Start(h, from);
    for (int i = 0; i < packets; ++i) {
        const std::int64_t k = search.Packet();
        if (search.Scan(s.Payload(k).data())) return search.TriggerScan();
    }
    return -1;
}

TAdcPrm TriggerHeader(int n, int pos, int falling, int level, int S = 16) {
    TAdcPrm h;
    h.ScanCount = h.ChannelsOn = static_cast<std::uint8_t>(n);
    for (int i = 0; i < n; ++i) h.ScanList[i] = static_cast<std::uint8_t>(i);
    h.SyncBytes = static_cast<std::uint16_t>(S);
    h.TriggerOn = 1;
    h.TriggerPos = static_cast<std::uint8_t>(pos);
    h.TriggerFalling = static_cast<std::uint8_t>(falling);
    h.TriggerLevel = static_cast<std::int16_t>(level);
    return h;
}

TEST(TriggerSearch, EdgeAndLevelRules) {
    // Codes along scans, the level 2000 and its window 1936..2064.
    auto ramp = [](int from, int to, int length) {
        return [=](std::int64_t s, int) {
            if (s >= length) return to;
            return static_cast<int>(from + (to - from) * s / length);
        };
    };
    auto steps = [](std::vector<int> v) {
        return [v](std::int64_t s, int) {
            return v[static_cast<std::size_t>(std::min<std::int64_t>(s / 100, v.size() - 1))];
        };
    };
    struct Case {
        const char* what;
        int edge;
        std::function<int(std::int64_t, int)> code;
        std::int64_t expected;  // -1: no trigger
    };
    const Case cases[] = {
        {"edge 0: a code that only rises never triggers", 0, ramp(100, 4000, 3000), -1},
        // 3000 - s / 2: 2000 at scan 2000, the window from 1873 to 2128.
        {"edge 0: a fall through the window triggers nearest the level", 0, ramp(3000, 1000, 4000),
         2000},
        {"edge 0: a fall over the window in one step: the last sample above", 0,
         steps({3000, 1000}), 99},
        {"edge 1: a code that only falls never triggers", 1, ramp(3000, 1000, 4000), -1},
        {"edge 1: a rise triggers nearest the level", 1, ramp(1000, 3000, 4000), 2000},
        {"edge 0: only the last pass through the window counts", 0,
         steps({3000, 2010, 3000, 2050, 1990, 1000}), 400},
        {"edge 0: a dip into the window and back never triggers", 0, steps({3000, 2000, 3000}), -1},
    };
    for (const Case& c : cases) {
        const Stream s(1, 16, c.code);
        EXPECT_EQ(Search(TriggerHeader(1, 0, c.edge, 2000), s, 0), c.expected) << c.what;
    }
}

TEST(TriggerSearch, WindowClampedAtTheTopNeverArmsEdgeZero) {
    const Stream s(1, 16, [](std::int64_t sc, int) { return sc < 1000 ? 4095 : 0; });
    EXPECT_EQ(Search(TriggerHeader(1, 0, 0, 4090), s, 0), -1) << "nothing exceeds 4096";
    EXPECT_EQ(Search(TriggerHeader(1, 0, 0, 2000), s, 0), 999);
}

TEST(TriggerSearch, OddScanCountAndAPassAcrossPackets) {
    // n = 3, the trigger on scan position 1 (odd and even stream samples alternate).
    // Position 1 falls from 3000 by 1 per scan: 2000 at scan 1000 (packets 5 and 6), and
    // the window is left at scan 1065.
    auto code = [](std::int64_t s, int pos) {
        if (pos != 1) return static_cast<int>(s % 2 ? 4095 : 0);
        return static_cast<int>(std::max<std::int64_t>(3000 - s, 0));
    };
    const Stream s(3, 16, code);
    EXPECT_EQ(Search(TriggerHeader(3, 1, 0, 2000), s, 0), 1000);
    EXPECT_EQ(Search(TriggerHeader(3, 1, 0, 2000), s, 1000), -1)
        << "no rise above the window first";
}

TEST(TriggerSearch, SynchronisationChannel) {
    // n = 2, S = 16: 256 scans per packet, 16 sync bytes, so sync byte t is scan 16 t.
    // The sync code falls through 100 at byte 70.
    auto sync = [](std::int64_t t) {
        return static_cast<int>(std::clamp<std::int64_t>(170 - t, 0, 255));
    };
    const Stream s(
        2, 16, [](std::int64_t, int) { return 0; }, sync);
    EXPECT_EQ(Search(TriggerHeader(2, kSyncChannel, 0, 100), s, 0), 70 * 16);
    // Window 96..104 is clamped to 0..255 bounds near the ends.
    EXPECT_EQ(Search(TriggerHeader(2, kSyncChannel, 1, 100), s, 0), -1) << "no rise";
    // A trigger channel that is not scanned never triggers.
    EXPECT_EQ(Search(TriggerHeader(2, 5, 0, 100), s, 0), -1);
}

TEST(TriggerSearch, SettingsOfAHeader) {
    TAdcPrm osc = TriggerHeader(2, 1, 1, 1234);
    osc.RecordLength = 5000;
    osc.PreTrigger = 100;
    TAdcPrm running;
    ApplyTriggerSettings(running, TriggerSettingsOf(osc));
    EXPECT_EQ(running.RecordLength, 5000);
    EXPECT_EQ(running.PreTrigger, 100u);
    EXPECT_EQ(running.TriggerOn, 1);
    EXPECT_EQ(running.TriggerPos, 1);
    EXPECT_EQ(running.TriggerFalling, 1);
    EXPECT_EQ(running.TriggerLevel, 1234);
    EXPECT_EQ(running.ScanCount, 0) << "nothing beyond bytes 58-70";
}

// ---- the ring ----

TEST(AdcRing, NeverOverwritesWhatTheWriterNeeds) {
    TAdcRing ring;
    ASSERT_FALSE(ring.Reserve(6, 100)) << "slots must be a power of two";
    ASSERT_TRUE(ring.Reserve(8, 100));
    EXPECT_EQ(ring.Slot(9), ring.Slot(1));
    EXPECT_EQ(ring.Payload(3), ring.Slot(3) + 4);

    EXPECT_TRUE(ring.Claim(7)) << "the writer needs packet 0: slots 0..7 are free to fill";
    EXPECT_FALSE(ring.Claim(8)) << "packet 8 would overwrite packet 0";
    EXPECT_TRUE(ring.Need(5));
    EXPECT_TRUE(ring.Claim(12));
    EXPECT_TRUE(ring.Need(TAdcRing::kNoNeed));
    EXPECT_TRUE(ring.Claim(100)) << "a held frame needs nothing";
    EXPECT_TRUE(ring.Need(95)) << "packet 95's slot is not reused before 103";
    EXPECT_FALSE(ring.Need(92)) << "packet 100 took packet 92's slot";
    EXPECT_TRUE(ring.Claim(50)) << "a resent packet behind fills its slot";
}

// ---- the test main thread ----

TEST(LoopMainThread, CallsAndTimersRunInTheOwnerThread) {
    LoopMainThread main;
    const auto owner = std::this_thread::get_id();
    std::vector<std::string> order;
    std::atomic<bool> invoked{false};
    std::thread worker([&] {
        EXPECT_TRUE(main.Invoke([&] {
            EXPECT_EQ(std::this_thread::get_id(), owner);
            order.push_back("invoke");
        }));
        invoked.store(true);
    });
    EXPECT_TRUE(main.StartTimer(30, [&] { order.push_back("timer 30"); }));
    EXPECT_TRUE(main.StartTimer(10, [&] { order.push_back("timer 10"); }));
    EXPECT_TRUE(main.PumpUntil([&] { return invoked.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(main.PumpUntil([&] { return order.size() == 3; }, 5000));
    const auto t10 = std::find(order.begin(), order.end(), "timer 10");
    const auto t30 = std::find(order.begin(), order.end(), "timer 30");
    EXPECT_LT(t10, t30) << "timers run in the order they fall due";
    EXPECT_NE(std::find(order.begin(), order.end(), "invoke"), order.end());

    // In the owner thread Invoke runs at once.
    bool ran = false;
    EXPECT_TRUE(main.Invoke([&] { ran = true; }));
    EXPECT_TRUE(ran);

    main.SetTimersFail(true);
    EXPECT_FALSE(main.StartTimer(1, [] {}));
}

TEST(LoopMainThread, CloseReleasesAWaitingCaller) {
    LoopMainThread main;
    std::atomic<int> result{-1};
    std::thread worker([&] { result.store(main.Invoke([] {}) ? 1 : 0); });
    // The call is queued (or not yet made) but never pumped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    main.Close();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(main.Post([] {}));
}

// The main thread stopping a worker that waits for it: the wait ends with false, the
// call never runs, and the main thread may join the worker at once.
TEST(LoopMainThread, StoppingTheCallerCancelsItsCall) {
    LoopMainThread main;
    std::stop_source stop;
    std::atomic<int> result{-1};
    std::atomic<bool> ran{false};
    std::thread worker(
        [&] { result.store(main.Invoke([&] { ran.store(true); }, stop.get_token()) ? 1 : 0); });
    // Queued or about to be, never pumped.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.request_stop();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    main.Pump(0);
    EXPECT_FALSE(ran.load()) << "a cancelled call stays cancelled";
    EXPECT_FALSE(main.Invoke([] {}, stop.get_token())) << "a stopped caller is refused";
    EXPECT_TRUE(main.Invoke([] {})) << "in the main thread";
}

TEST(ThreadJoiner, HandingNeverWaitsAndTheEndJoinsAll) {
    std::atomic<bool> release{false};
    std::atomic<int> ended{0};
    {
        ThreadJoiner joiner;
        for (int i = 0; i < 3; ++i)
            joiner.Hand(std::thread([&] {
                while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ended.fetch_add(1);
            }));
        joiner.Hand(std::thread());  // not joinable: dropped
        EXPECT_EQ(ended.load(), 0) << "Hand returned while the threads were held";
        release.store(true);
    }
    EXPECT_EQ(ended.load(), 3);
}

}  // namespace
}  // namespace vx
