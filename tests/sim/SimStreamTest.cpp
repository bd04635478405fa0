// The simulated unit's registration stream, spoken to with a plain socket: start
// answers, packets of its source, resends from its history, the stop and the faults.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/acquisition/StartBlock.h"
#include "platform/UdpSocket.h"
#include "sim/Packer.h"
#include "sim/SimStream.h"
#include "sim/UnitSim.h"
#include "tests/sim/LinkFixture.h"

namespace vx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::kLo8;

// Plays a client against a simulated unit over loopback UDP and checks what comes back datagram by
// datagram. Begin has to come first: it starts the simulator, opens the socket and gives the unit
// the address that Send writes to. StartStream then sends a start block and hands back its timing,
// from which Expected builds the packets to compare with. The start's answer, the packets, the
// resends and the end marker arrive on the same socket, so a test has to take the answer off
// before it reads packets.
class SimStreamTest : public test::LoopbackLink {
protected:
    // A unit at 127.0.0.8 and a client beside it.
    void Begin(SimUnitConfig unit) {
        UnitSim& sim = StartSim({unit});
        ASSERT_TRUE(client_.Open() && client_.SetBroadcast(true) && client_.Bind(kIp4Loopback, 0) &&
                    client_.SetReceiveTimeout(200));
        // A fast-paced unit can send quicker than a test compares, and UDP drops what the socket's
        // buffer has no room for.
        client_.SetReceiveBuffer(8 << 20);
        const auto assign = EncodeAssign(unit.Mac, kLo8);
        ASSERT_EQ(client_.SendTo(assign.data(), assign.size(), {0x7FFFFFFF, port_}),
                  static_cast<int>(assign.size()));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // No answer to the assignment is read, so the simulator itself is polled, for at most five
        // seconds. A start sent before the address is taken would find no unit.
        while (sim.UnitAddress(0) != kLo8 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(sim.UnitAddress(0), kLo8);
    }
    void Send(const Bytes& b) {
        ASSERT_EQ(client_.SendTo(b.data(), b.size(), {kLo8, port_}), static_cast<int>(b.size()));
    }
    std::optional<Bytes> Receive() {
        Bytes buf(2048);
        const int n = client_.Receive(buf.data(), buf.size());
        // The 200 ms time-out set in Begin ends up here too, so the tests read an empty optional
        // as silence.
        if (n < 0) return std::nullopt;
        buf.resize(static_cast<std::size_t>(n));
        return buf;
    }
    // Starts a stream of the header; the timing it was started with.
    TStartTiming StartStream(const TAdcPrm& h) {
        const TStartTiming t = MakeStartTiming(h);
        Send(Bytes(t.Block.begin(), t.Block.end()));
        return t;
    }
    // Sequence numbers until the end marker or silence.
    std::vector<std::uint32_t> Sequences(std::size_t packetSize) {
        std::vector<std::uint32_t> seqs;
        while (auto d = Receive()) {
            EXPECT_EQ(d->size(), packetSize);
            // The size check above doesn't stop the loop, and Seq reads four bytes, so a shorter
            // datagram ends it here.
            if (d->size() < 4) break;
            const std::uint32_t s = Seq(*d);
            if (s == kEndSequence) break;
            seqs.push_back(s);
        }
        return seqs;
    }
    static std::uint32_t Seq(const Bytes& d) {
        // Little-endian: 58 02 00 00 gives 600. The top byte is widened first, since a byte of
        // 0x80 or more shifted by 24 would not fit an int.
        return d[0] | d[1] << 8 | d[2] << 16 | std::uint32_t{d[3]} << 24;
    }
    static Bytes Resend(std::uint32_t k) {
        return {kCmdResend, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8),
                static_cast<std::uint8_t>(k >> 16), static_cast<std::uint8_t>(k >> 24)};
    }
    // The packet the unit should send as sequence number k.
    static Bytes Expected(const TAdcPrm& h, const TStartTiming& t, std::uint32_t k) {
        TAdcPrm p = h;
        // The payload is packed with the sync byte count of the start timing, whatever the
        // caller's header holds.
        p.SyncBytes = t.SyncBytes;
        Bytes payload(t.Payload);
        PackPayload(p, DefaultStreamSource(), k, payload.data());
        return PackDatagram(k, payload);
    }

    UdpSocket client_;
};

// Both starts go to the same unit, so the second case also shows that a stream that has ended can
// be started again and counts from 0.
TEST_F(SimStreamTest, AnswersTheStartAndSendsThePacketsOfItsSource) {
    struct Case {
        const char* what;
        std::vector<int> channels;
        double rate;
        Bytes answer;
    };
    const Case cases[] = {
        {"command 7", {2}, 1e6, {0x34, 0x12}},
        {"command 8, three channels", {0, 3, 6}, 1e5, {0x78, 0x56}},
    };
    SimUnitConfig unit = test::MakeUnit(1);
    unit.Stream.Pacing = SimPacing::Fast;
    unit.Stream.Faults.EndAfterPackets = 40;
    Begin(unit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TAdcPrm h = MakeAdcPrm(c.channels, c.rate);
        const TStartTiming t = StartStream(h);
        ASSERT_EQ(t.Command, c.answer[0] == 0x34 ? 7 : 8);
        EXPECT_EQ(Receive(), c.answer);
        for (std::uint32_t k = 0; k < 40; ++k) {
            const auto d = Receive();
            ASSERT_TRUE(d) << k;
            EXPECT_EQ(*d, Expected(h, t, k)) << k;
        }
        const auto marker = Receive();
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->size(), t.PacketSize);
        EXPECT_EQ(Seq(*marker), kEndSequence);
        EXPECT_FALSE(Receive()) << "nothing after the end marker";
        EXPECT_TRUE(sim_->StreamStats(0).EndSent);
    }
}

TEST_F(SimStreamTest, ResendsAByteExactCopyFromItsHistory) {
    SimUnitConfig unit = test::MakeUnit(1);
    unit.Stream.Faults.StallAfterPackets = 600;  // then silent, but still at hand
    unit.Stream.History = 256;
    Begin(unit);
    const TAdcPrm h = MakeAdcPrm(std::vector<int>{1}, 1e6);
    StartStream(h);
    ASSERT_TRUE(Receive());  // the answer
    std::vector<Bytes> got;
    while (auto d = Receive()) got.push_back(*d);
    // From here a packet's index in got stands for its sequence number, which one lost packet
    // would shift.
    ASSERT_EQ(got.size(), 600u);

    // With 600 packets sent and 256 kept, the history runs from 600 - 256 = 344 to 599: both ends
    // and one between.
    for (const std::uint32_t k : {599u, 400u, 344u}) {
        Send(Resend(k));
        EXPECT_EQ(Receive(), got[k]) << k;
    }
    Send(Resend(343));   // beyond the history of 256
    Send(Resend(5000));  // never sent
    // One time-out of silence covers both requests; they still count as asked, which makes 3 + 2 =
    // 5.
    EXPECT_FALSE(Receive());
    const SimStreamStats s = sim_->StreamStats(0);
    EXPECT_EQ(s.ResendsAsked, 5u);
    EXPECT_EQ(s.Resent, 3u);
}

TEST_F(SimStreamTest, StopsAtOnce) {
    Begin(test::MakeUnit(1));
    const TAdcPrm h = MakeAdcPrm(std::vector<int>{0}, 1e6);
    StartStream(h);
    ASSERT_TRUE(Receive());
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(Receive());
    // This test sets no packet limit, so the stop is what ends the stream. The loop below leaves
    // on the first 200 ms without a packet.
    Send({kCmdStop});
    // What was on the way may still come; then nothing.
    int after = 0;
    while (Receive()) ++after;
    EXPECT_LT(after, 100);
    const SimStreamStats s = sim_->StreamStats(0);
    EXPECT_EQ(s.Stops, 1u);
    EXPECT_FALSE(s.Streaming);
}

TEST_F(SimStreamTest, FaultsShapeTheStream) {
    struct Case {
        const char* what;
        std::function<void(SimStreamFaults&)> fault;
        std::optional<Bytes> answer;
        std::vector<std::uint32_t> seqs;  // the first ones received
    };
    const Case cases[] = {
        {"listed packets lost",
         [](SimStreamFaults& f) {
             f.DropSequences = {1, 3};
         },
         Bytes{0x34, 0x12},
         {0, 2, 4, 5}},
        {"every packet twice",
         [](SimStreamFaults& f) { f.DuplicateProbability = 1; },
         Bytes{0x34, 0x12},
         {0, 0, 1, 1}},
        {"every other packet after its successor",
         [](SimStreamFaults& f) { f.ReorderProbability = 1; },
         Bytes{0x34, 0x12},
         {1, 0, 3, 2}},
        {"no answer, packets all the same",
         [](SimStreamFaults& f) { f.StartAnswer = SimStartAnswer::Omit; },
         std::nullopt,
         {0, 1, 2, 3}},
        {"a wrong answer",
         [](SimStreamFaults& f) { f.StartAnswer = SimStartAnswer::Wrong; },
         Bytes{0x12, 0x34},
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimUnitConfig unit = test::MakeUnit(1);
        unit.Stream.Pacing = SimPacing::Fast;
        unit.Stream.Faults.EndAfterPackets = 20;
        c.fault(unit.Stream.Faults);
        Begin(unit);
        const TStartTiming t = StartStream(MakeAdcPrm(std::vector<int>{0}, 1e6));
        // With the answer left out, the first datagram is already packet 0; a Receive here would
        // swallow it.
        if (c.answer) {
            EXPECT_EQ(Receive(), c.answer);
        }
        const std::vector<std::uint32_t> seqs = Sequences(t.PacketSize);
        ASSERT_GE(seqs.size(), c.seqs.size());
        EXPECT_EQ(std::vector<std::uint32_t>(seqs.begin(), seqs.begin() + c.seqs.size()), c.seqs);
        // Begin opens the socket and starts a simulator afresh for the next case, and packets left
        // over from this one must not reach it.
        client_.Close();
        sim_.reset();
    }
}

TEST_F(SimStreamTest, IgnoredStartAndLateAnswer) {
    SimUnitConfig unit = test::MakeUnit(1);
    unit.Stream.Pacing = SimPacing::Fast;
    unit.Stream.Faults.EndAfterPackets = 5;
    unit.Stream.Faults.IgnoreStarts = 1;
    unit.Stream.Faults.StartAnswer = SimStartAnswer::Late;
    unit.Stream.Faults.StartAnswerDelayMs = 50;
    Begin(unit);
    const TAdcPrm h = MakeAdcPrm(std::vector<int>{0}, 1e6);
    StartStream(h);
    EXPECT_FALSE(Receive()) << "the first start goes unanswered";
    // Taken before the start goes out, so the measured time includes the whole 50 ms delay. The
    // delay is well below the client's 200 ms time-out, so one Receive is enough.
    const auto sent = std::chrono::steady_clock::now();
    const TStartTiming t = StartStream(h);
    EXPECT_EQ(Receive(), (Bytes{0x34, 0x12}));
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(50));
    EXPECT_EQ(Sequences(t.PacketSize), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    // The ignored start is counted as well.
    EXPECT_EQ(sim_->StreamStats(0).Starts, 2u);
}

}  // namespace
}  // namespace vx
