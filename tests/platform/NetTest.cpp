// UDP sockets and the neighbour table. Traffic stays on 127.0.0.1; broadcasts and
// neighbour entries only inside a private network namespace.
#include "platform/Neighbours.h"
#include "platform/UdpSocket.h"
#include "tests/platform/NetNamespace.h"

#include <gtest/gtest.h>

#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace vx {
namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST(NetAddress, ParsesAndFormatsIpv4) {
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t ip;
    };
    const Case cases[] = {
        {"192.168.0.17", true, 0xC0A80011},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"127.0.0.1", true, kIp4Loopback},
        {"256.1.1.1", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.", false, 0},
        {"01.2.3.4", false, 0},
        {" 1.2.3.4", false, 0},
        {"1.2.3.4 ", false, 0},
        {"1..3.4", false, 0},
        {"1234.1.1.1", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        // A marker that no case expects, so a parser that writes partial results before it fails
        // is noticed.
        std::uint32_t ip = 0x12345678;
        EXPECT_EQ(ParseIp4(c.text, ip), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ip, c.ip) << c.text;
            EXPECT_EQ(Ip4ToText(ip), c.text);
        } else {
            EXPECT_EQ(ip, 0x12345678u) << "a failed parse leaves the value: " << c.text;
        }
    }
}

// Either separator and either letter case is accepted.
TEST(NetAddress, ParsesMac) {
    MacAddress mac{};
    ASSERT_TRUE(ParseMac("00:1a:2B:3c:4D:ff", mac));
    EXPECT_EQ(mac, (MacAddress{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0xFF}));
    ASSERT_TRUE(ParseMac("02-11-22-33-44-55", mac));
    EXPECT_EQ(mac[0], 0x02);
    // The last two non-empty texts have 17 characters, like a valid address, so a check of the
    // length alone would let them through.
    for (const char* bad : {"00:1a:2b:3c:4d", "00:1a:2b:3c:4d:5e:", "00:1a:2b:3c:4d:5g",
                            "001a2b3c4d5e00000", "00:1a:2b:3c:4d 5e", ""}) {
        EXPECT_FALSE(ParseMac(bad, mac)) << bad;
    }
}

// The slot merely points at the caller's buffer, which must outlive the receive call.
Datagram Slot(std::uint8_t* data, std::size_t capacity) {
    Datagram d;
    d.data = data;
    d.capacity = capacity;
    return d;
}

// A receiver on 127.0.0.1 and a sender aimed at it.
class Loopback : public ::testing::Test {
protected:
    // Port 0 lets the kernel choose a free port, so the address to send to can be read only after
    // Bind. The time-out turns a lost datagram into a failed expectation instead of a hang.
    void SetUp() override {
        ASSERT_TRUE(rx.Open());
        ASSERT_TRUE(rx.Bind(kIp4Loopback, 0));
        ASSERT_TRUE(rx.SetReceiveTimeout(2000));
        ASSERT_TRUE(rx.LocalAddress(to));
        ASSERT_TRUE(tx.Open());
    }
    // A failed ASSERT leaves this helper and not the calling test, which carries on to its own
    // checks.
    void Send(std::size_t len, std::uint8_t fill = 0x5A) {
        const std::vector<std::uint8_t> data(len, fill);
        ASSERT_EQ(tx.SendTo(data.data(), data.size(), to), static_cast<int>(len));
    }
    // Loopback delivers within the send; the wait only guards a slow machine.
    void WaitQueued(int n) {
        // Giving up after 2 s is silent; the caller's own check of the count then reports the
        // shortfall.
        const auto start = Clock::now();
        while (rx.QueuedDatagrams() < n && MsSince(start) < 2000) std::this_thread::yield();
    }

    UdpSocket rx;
    UdpSocket tx;
    SockAddr4 to;
};

TEST_F(Loopback, SendsAndReceivesWithSourceAddress) {
    const char hello[] = "hello";
    ASSERT_EQ(tx.SendTo(hello, 5, to), 5);
    // Asked after the first send, because an unbound UDP socket gets its local port at that
    // moment.
    SockAddr4 txAddr;
    ASSERT_TRUE(tx.LocalAddress(txAddr));

    char buf[64] = {};
    SockAddr4 from;
    ASSERT_EQ(rx.Receive(buf, sizeof buf, &from), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
    EXPECT_EQ(from.ip, kIp4Loopback);
    EXPECT_EQ(from.port, txAddr.port);

    // The connected way, as the link talks to the unit.
    ASSERT_TRUE(tx.Connect(to.ip, to.port));
    ASSERT_EQ(tx.Send("abc", 3), 3);
    ASSERT_EQ(rx.Receive(buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
}

// The 10-byte datagram fills the 4-byte buffer and its other 6 bytes are dropped. The return value
// is still 10, and the next receive starts at the 2-byte datagram rather than at the remainder.
TEST_F(Loopback, LongerDatagramReportsItsRealLengthAndIsConsumed) {
    Send(10, 0x11);
    Send(2, 0x22);
    std::uint8_t buf[4] = {};
    EXPECT_EQ(rx.Receive(buf, sizeof buf), 10);
    EXPECT_EQ(buf[3], 0x11);
    EXPECT_EQ(rx.Receive(buf, sizeof buf), 2);
    EXPECT_EQ(buf[0], 0x22);
}

TEST_F(Loopback, ExactReceiveAcceptsOnlyTheAskedLength) {
    struct Case {
        std::size_t sent;
        bool ok;
        int error;
    };
    // The buffer takes 6 bytes. One byte more gives EMSGSIZE and one byte less EBADMSG, and an
    // empty datagram counts as too short rather than as nothing received.
    const Case cases[] = {{6, true, 0},
                          {7, false, EMSGSIZE},
                          {5, false, EBADMSG},
                          {0, false, EBADMSG},
                          {1500, false, EMSGSIZE}};
    for (const Case& c : cases) {
        Send(c.sent, 0x33);
        Send(6, 0x44);  // the next datagram must stay whole behind a refused one
        std::array<std::uint8_t, 6> buf{};
        SockAddr4 from;
        EXPECT_EQ(rx.ReceiveExact(buf.data(), buf.size(), &from), c.ok) << c.sent;
        if (!c.ok) {
            EXPECT_EQ(rx.LastError(), c.error) << c.sent;
        }
        // The sender is filled in for refused datagrams too, so a caller can tell who sent the
        // wrong length.
        EXPECT_EQ(from.ip, kIp4Loopback);
        // The refused datagram must be gone completely: 0x44 at the last index shows that this
        // read got the second one from its start.
        ASSERT_TRUE(rx.ReceiveExact(buf.data(), buf.size())) << c.sent;
        EXPECT_EQ(buf[5], 0x44);
    }
}

TEST_F(Loopback, CountsQueuedDatagramsWithoutTakingThem) {
    EXPECT_EQ(rx.QueuedDatagrams(), 0);
    Send(100);
    // The sizes differ so that the receives below can tell the datagrams apart and prove that
    // counting kept their order.
    Send(1);
    Send(700);
    WaitQueued(3);
    // FIONREAD would answer 100 here, the size of the first one only.
    EXPECT_EQ(rx.QueuedDatagrams(), 3);
    EXPECT_EQ(rx.QueuedDatagrams(), 3) << "counting must not consume";

    std::uint8_t buf[1024];
    EXPECT_EQ(rx.Receive(buf, sizeof buf), 100) << "receiving after a count starts at the head";
    EXPECT_EQ(rx.QueuedDatagrams(), 2);
    EXPECT_EQ(rx.Receive(buf, sizeof buf), 1);
    EXPECT_EQ(rx.Receive(buf, sizeof buf), 700);
    EXPECT_EQ(rx.QueuedDatagrams(), 0);
}

TEST_F(Loopback, CountsAndDiscardsMoreThanOneBatch) {
    // Enlarged before sending, since the kernel charges its own overhead for each small datagram
    // and drops those that no longer fit.
    ASSERT_TRUE(rx.SetReceiveBuffer(4 << 20));
    constexpr int kCount = 150;  // more than one recvmmsg batch
    // Lengths run from 1 to 40 and start over; the last, for i = 149, is 1 + 29 = 30. None is
    // empty, as that case has its own test.
    for (int i = 0; i < kCount; ++i) Send(static_cast<std::size_t>(1 + i % 40));
    WaitQueued(kCount);
    EXPECT_EQ(rx.QueuedDatagrams(), kCount);
    EXPECT_EQ(rx.DiscardQueued(), kCount);
    EXPECT_EQ(rx.QueuedDatagrams(), 0);
    EXPECT_EQ(rx.DiscardQueued(), 0);
}

// A receive of an empty datagram returns 0, so a discard loop that took 0 for an empty queue would
// stop at the first one and miss the other two.
TEST_F(Loopback, DiscardTakesZeroLengthDatagramsToo) {
    Send(0);
    Send(5);
    Send(0);
    WaitQueued(2);
    EXPECT_EQ(rx.DiscardQueued(), 3);
    // The queue is expected to be empty now, so a short time-out spares the test the fixture's 2 s
    // wait.
    ASSERT_TRUE(rx.SetReceiveTimeout(20));
    std::uint8_t buf[8];
    EXPECT_EQ(rx.Receive(buf, sizeof buf), -1);
    EXPECT_EQ(rx.LastError(), EAGAIN);
}

TEST_F(Loopback, ReceiveTimesOut) {
    ASSERT_TRUE(rx.SetReceiveTimeout(100));
    EXPECT_EQ(rx.ReceiveTimeout(), 100);
    std::uint8_t buf[8];
    const auto start = Clock::now();
    EXPECT_EQ(rx.Receive(buf, sizeof buf), -1);
    const long long elapsed = MsSince(start);
    EXPECT_EQ(rx.LastError(), EAGAIN);
    // The 5 ms of slack allows for timer granularity and for MsSince cutting off fractions of a
    // millisecond.
    EXPECT_GE(elapsed, 95);
    EXPECT_LT(elapsed, 1900) << "the 100 ms time-out, not the fixture's 2 s one";
    // A negative time-out is refused with EINVAL and not taken as a request to wait forever.
    EXPECT_FALSE(rx.SetReceiveTimeout(-1));
    EXPECT_EQ(rx.LastError(), EINVAL);
}

TEST_F(Loopback, WakeInterruptsABlockingReceiveFromAnotherThread) {
    ASSERT_TRUE(rx.SetReceiveTimeout(20000));  // a lost wake-up fails the test, not hangs it
    // The reader thread writes these and the test thread reads them. The error is fetched inside
    // the reader, right after its receive, before another call on rx can replace it.
    std::atomic<int> result{0};
    std::atomic<int> error{0};
    std::atomic<long long> waited{0};
    std::atomic<bool> started{false};
    std::thread reader([&] {
        std::uint8_t buf[8];
        const auto start = Clock::now();
        started = true;
        result = rx.Receive(buf, sizeof buf);
        error = rx.LastError();
        waited = MsSince(start);
    });
    // A loaded machine may start the reader late: time the wake from its start.
    while (!started) std::this_thread::yield();
    // started is set just before Receive, so the pause gives the reader time to block in it.
    // Without the pause the wake could come first and the test would not show that a sleeping
    // receive is interrupted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto woken = Clock::now();
    rx.Wake();
    reader.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(error.load(), ECANCELED);
    // Measured from the wake to the end of join, and well under the 20 s time-out, so a receive
    // that merely timed out cannot pass.
    EXPECT_LT(MsSince(woken), 5000);
    // The wake comes at least 50 ms after the reader's start; 40 leaves room for scheduling and
    // rounding.
    EXPECT_GE(waited.load(), 40) << "it was really blocked";

    // The wake-up stands until cleared, even over data that waits.
    Send(4);
    WaitQueued(1);
    std::uint8_t buf[8];
    // Both slots can share one buffer because this batch is expected to fail before it stores
    // data.
    std::array<Datagram, 2> slots{Slot(buf, sizeof buf), Slot(buf, sizeof buf)};
    EXPECT_EQ(rx.Receive(buf, sizeof buf), -1);
    EXPECT_EQ(rx.LastError(), ECANCELED);
    EXPECT_EQ(rx.ReceiveBatch(slots), -1);
    EXPECT_EQ(rx.LastError(), ECANCELED);
    // The datagram sent during the wake-up was kept, so clearing makes it readable.
    rx.ClearWake();
    EXPECT_EQ(rx.Receive(buf, sizeof buf), 4);
}

// Datagrams of 10, 20 and 30 bytes meet slots of 24. The first call takes two because it is given
// two slots; the second returns 1 although four are free, so a batch does not wait to be filled.
// Its datagram is cut to 24 bytes, but length still says 30, which is how the loss is noticed.
TEST_F(Loopback, BatchReceiveTakesWhatIsQueued) {
    Send(10, 1);
    Send(20, 2);
    Send(30, 3);  // longer than its slot
    WaitQueued(3);
    std::array<std::array<std::uint8_t, 24>, 4> bufs{};
    std::array<Datagram, 4> slots;
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = Slot(bufs[i].data(), bufs[i].size());

    ASSERT_EQ(rx.ReceiveBatch(std::span(slots).first(2)), 2);
    EXPECT_EQ(slots[0].length, 10u);
    EXPECT_EQ(slots[1].length, 20u);
    EXPECT_EQ(bufs[1][19], 2);
    EXPECT_FALSE(slots[1].Truncated());
    EXPECT_EQ(slots[0].from.ip, kIp4Loopback);

    ASSERT_EQ(rx.ReceiveBatch(slots), 1);
    EXPECT_EQ(slots[0].length, 30u);
    EXPECT_TRUE(slots[0].Truncated());
    EXPECT_EQ(bufs[0][23], 3);

    // With no slots the result is 0 at once, distinct from the -1 of a time-out below.
    EXPECT_EQ(rx.ReceiveBatch(std::span<Datagram>()), 0);
    ASSERT_TRUE(rx.SetReceiveTimeout(20));
    EXPECT_EQ(rx.ReceiveBatch(slots), -1);
    EXPECT_EQ(rx.LastError(), EAGAIN);
}

TEST(UdpSocket, ReportsTheBufferSizeTheKernelGranted) {
    UdpSocket s;
    ASSERT_TRUE(s.Open());
    ASSERT_TRUE(s.SetReceiveBuffer(64 * 1024));
    // The kernel doubles the request to cover its bookkeeping, so 65536 is reported as 131072.
    EXPECT_EQ(s.ReceiveBufferSize(), 128 * 1024) << "Linux reports twice the request";
    ASSERT_TRUE(s.SetReceiveBuffer(1));
    // Doubling a request of 1 would give 2, so a larger value shows that the minimum applied.
    EXPECT_GT(s.ReceiveBufferSize(), 2) << "raised to the kernel's minimum";
    EXPECT_FALSE(s.SetReceiveBuffer(0));
    EXPECT_EQ(s.LastError(), EINVAL);
    ASSERT_TRUE(s.SetReceiveBuffer(8 << 20));
    // The system limit may cap the 8 MiB request, so the test asks just for more than the first
    // grant, not for an exact size.
    EXPECT_GT(s.ReceiveBufferSize(), 128 * 1024);
}

TEST(UdpSocket, FailsWithErrnoInsteadOfThrowing) {
    UdpSocket s;
    std::uint8_t buf[4];
    // The socket has not been opened yet, so these calls must report failure through their return
    // values.
    EXPECT_EQ(s.Receive(buf, sizeof buf), -1);
    EXPECT_EQ(s.LastError(), EBADF);
    EXPECT_EQ(s.Send(buf, 1), -1);
    EXPECT_FALSE(s.SetBroadcast(true));
    EXPECT_EQ(s.QueuedDatagrams(), -1);
    s.Wake();  // harmless when closed

    ASSERT_TRUE(s.Open());
    EXPECT_FALSE(s.Bind(0xC0000201, 0)) << "192.0.2.1 is no address of this machine";
    EXPECT_EQ(s.LastError(), EADDRNOTAVAIL);

    UdpSocket moved(std::move(s));
    // s is looked at after the move on purpose: the descriptor must have one owner, or both
    // destructors would close it.
    EXPECT_FALSE(s.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
}

// Both receivers share a port through address reuse, and a broadcast is delivered to each of them,
// where a unicast datagram would reach one. The child reports through check, since gtest failures
// recorded there would stay in its own memory.
TEST(UdpSocket, BroadcastReachesEveryReusingSocketInPrivateNamespace) {
    VX_EXPECT_CHILD_PASSED(test::RunInPrivateNetwork([](test::ChildCheck& check) {
        // A fixed port cannot clash with another program, as the namespace has its own port space.
        constexpr std::uint16_t kPort = 33333;
        UdpSocket r1, r2, tx;
        check.Expect(r1.Open() && r1.SetReuseAddress(true) && r1.Bind(kIp4Any, kPort), "r1");
        check.Expect(r2.Open() && r2.SetReuseAddress(true) && r2.Bind(kIp4Any, kPort), "r2");
        check.Expect(r1.SetReceiveTimeout(2000) && r2.SetReceiveTimeout(2000), "time-outs");
        check.Expect(tx.Open(), "tx");
        const SockAddr4 bcast{0x7FFFFFFF, kPort};  // 127.255.255.255, lo of the namespace
        // This attempt must precede SetBroadcast, which lifts the refusal for the rest of the
        // socket's life here.
        check.Expect(tx.SendTo("\x03", 1, bcast) == -1 && tx.LastError() == EACCES,
                     "broadcast refused without SO_BROADCAST");
        check.Expect(tx.SetBroadcast(true), "SetBroadcast");
        check.Expect(tx.SendTo("\x03", 1, bcast) == 1, "broadcast sent");
        std::uint8_t b = 0;
        check.Expect(r1.ReceiveExact(&b, 1) && b == 3, "r1 got it");
        check.Expect(r2.ReceiveExact(&b, 1) && b == 3, "r2 got it");
    }));
}

// --- neighbour table ---

// Builds rtnetlink messages the way the kernel sends them.
class DumpBuilder {
public:
    // Writes header, ndmsg and attributes in wire order, then patches the total length. With a
    // 4-byte address and a 6-byte MAC that is 16 + 12 + 8 + 12 = 48 bytes.
    void Neigh(std::uint8_t family, int ifindex, std::uint16_t state,
               const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& attrs,
               std::uint32_t seq = 7) {
        const std::size_t start = Begin(RTM_NEWNEIGH, seq);
        ndmsg nd{};
        nd.ndm_family = family;
        nd.ndm_ifindex = ifindex;
        nd.ndm_state = state;
        Put(&nd, sizeof nd);
        for (const auto& [type, value] : attrs) {
            // The attribute length covers the 4-byte header and the value but not the padding: a
            // 6-byte MAC gives 10, though Put uses 12 bytes for it.
            rtattr a{static_cast<unsigned short>(RTA_LENGTH(value.size())), type};
            Put(&a, sizeof a);
            Put(value.data(), value.size());
        }
        Finish(start);
    }
    void Done(std::uint32_t seq = 7) { Finish(Begin(NLMSG_DONE, seq)); }
    // Takes a positive errno and negates it, as netlink carries errors as negative numbers.
    void Error(int err, std::uint32_t seq = 7) { ErrorField(-err, seq); }
    // The error field as it stands, sound or not.
    void ErrorField(int field, std::uint32_t seq = 7) {
        const std::size_t start = Begin(NLMSG_ERROR, seq);
        nlmsgerr e{};
        e.error = field;
        Put(&e, sizeof e);
        Finish(start);
    }
    std::vector<std::uint8_t> bytes;

private:
    // Returns an offset and not a pointer, because later Put calls may reallocate bytes. The
    // length stays zero until Finish.
    std::size_t Begin(std::uint16_t type, std::uint32_t seq) {
        const std::size_t start = bytes.size();
        nlmsghdr h{};
        h.nlmsg_type = type;
        h.nlmsg_seq = seq;
        Put(&h, sizeof h);
        return start;
    }
    void Put(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        // Pads with zeros to a 4-byte boundary, so the next attribute or message starts aligned.
        bytes.resize(NLMSG_ALIGN(bytes.size()), 0);
    }
    void Finish(std::size_t start) {
        const auto len = static_cast<std::uint32_t>(bytes.size() - start);
        // nlmsg_len is the first field of the header, so the length is written right at start.
        std::memcpy(bytes.data() + start, &len, sizeof len);
    }
};

const std::vector<std::uint8_t> kDst{10, 0, 0, 7};
const std::vector<std::uint8_t> kLl{2, 0x11, 0x22, 0x33, 0x44, 0x55};

// Five entries go in and two come out. IPv6, a missing address and a foreign sequence number drop
// an entry without failing the dump, while an entry that has no MAC yet is kept with hasMac false.
TEST(Neighbours, ParsesADumpAndSkipsWhatIsNotIpv4) {
    DumpBuilder d;
    d.Neigh(AF_INET, 3, NUD_PERMANENT, {{NDA_DST, kDst}, {NDA_LLADDR, kLl}});
    d.Neigh(AF_INET, 4, NUD_INCOMPLETE, {{NDA_DST, {10, 0, 0, 8}}});  // no MAC yet
    d.Neigh(AF_INET6, 3, NUD_REACHABLE, {{NDA_DST, std::vector<std::uint8_t>(16, 1)}});
    d.Neigh(AF_INET, 3, NUD_REACHABLE, {{NDA_LLADDR, kLl}});            // no address
    d.Neigh(AF_INET, 5, NUD_REACHABLE, {{NDA_DST, kDst}}, /*seq=*/99);  // someone else's
    d.Done();
    std::vector<NeighbourEntry> out;
    bool done = false;
    // The 7 is the builder's default sequence number, so the message numbered 99 belongs to
    // another request.
    ASSERT_TRUE(ParseNeighbourDump(d.bytes.data(), d.bytes.size(), 7, out, done));
    EXPECT_TRUE(done);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].ip, 0x0A000007u);
    EXPECT_TRUE(out[0].hasMac);
    EXPECT_EQ(out[0].mac, (MacAddress{2, 0x11, 0x22, 0x33, 0x44, 0x55}));
    EXPECT_EQ(out[0].ifindex, 3);
    EXPECT_TRUE(out[0].Permanent());
    EXPECT_EQ(out[1].ip, 0x0A000008u);
    EXPECT_FALSE(out[1].hasMac);
    EXPECT_FALSE(out[1].Permanent());
}

// Each case spoils one thing in an otherwise well-formed message and names the errno that must
// result.
TEST(Neighbours, RefusesMalformedMessages) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int error;
    };
    std::vector<Case> cases;
    {
        DumpBuilder d;
        d.Neigh(AF_INET, 3, NUD_PERMANENT, {{NDA_DST, kDst}});
        std::vector<std::uint8_t> b = d.bytes;
        // The header says 16 + 12 + 8 = 36 bytes, and 32 are left.
        b.resize(b.size() - 4);  // the message claims more than arrived
        cases.push_back({"short message", b, EBADMSG});
    }
    {
        DumpBuilder d;
        d.Neigh(AF_INET, 3, NUD_PERMANENT, {{NDA_DST, kDst}});
        std::vector<std::uint8_t> b = d.bytes;
        // The attribute starts at 16 + 12 = 28, and its first field is the length; 200 is claimed
        // where 8 bytes remain.
        const std::size_t attrAt = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(ndmsg));
        const unsigned short huge = 200;
        std::memcpy(b.data() + attrAt, &huge, sizeof huge);  // attribute past its message
        cases.push_back({"attribute overrun", b, EBADMSG});
    }
    {
        DumpBuilder d;
        d.Error(EPERM);
        cases.push_back({"error reply", d.bytes, EPERM});
    }
    // Error fields no kernel sends: not negated blindly (INT_MIN has no negation).
    for (const int field : {std::numeric_limits<int>::min(), -4096, 5}) {
        DumpBuilder d;
        d.ErrorField(field);
        cases.push_back({"error reply out of range", d.bytes, EPROTO});
    }
    {
        DumpBuilder d;
        d.Neigh(AF_INET, 3, NUD_PERMANENT, {});
        // Keeps 16 + 4 = 20 bytes and sets the header to 20 as well. The message length is then
        // consistent, and just the check against the 12-byte ndmsg can refuse it.
        std::vector<std::uint8_t> b(d.bytes.begin(), d.bytes.begin() + NLMSG_HDRLEN + 4);
        const std::uint32_t len = static_cast<std::uint32_t>(b.size());
        std::memcpy(b.data(), &len, sizeof len);  // too short for its ndmsg
        cases.push_back({"truncated body", b, EBADMSG});
    }
    for (const Case& c : cases) {
        std::vector<NeighbourEntry> out;
        bool done = false;
        // Cleared so that an errno left by the previous case cannot satisfy the comparison.
        errno = 0;
        EXPECT_FALSE(ParseNeighbourDump(c.bytes.data(), c.bytes.size(), 7, out, done)) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        EXPECT_FALSE(done) << c.what;
    }
}

// Reads the machine's real table without changing it. Its contents depend on the host, so success
// is the sole condition.
TEST(Neighbours, ReadsTheTable) {
    std::vector<NeighbourEntry> table;
    EXPECT_TRUE(ReadNeighbours(table)) << std::strerror(errno);
}

TEST(Neighbours, AddsAndDeletesStaticEntriesInPrivateNamespace) {
    VX_EXPECT_CHILD_PASSED(test::RunInPrivateNetwork([](test::ChildCheck& check) {
        test::MakeVethPair(check);
        // Looked up inside the child, as the interfaces exist just there and their indexes are not
        // known beforehand.
        const int va = static_cast<int>(if_nametoindex("va"));
        const int vb = static_cast<int>(if_nametoindex("vb"));
        const MacAddress unit{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
        const MacAddress other{0x02, 0x99, 0x88, 0x77, 0x66, 0x55};
        check.Expect(AddStaticNeighbour(va, 0x0A000007, unit), "add 10.0.0.7 on va");
        check.Expect(AddStaticNeighbour(va, 0x0A000007, unit), "adding again replaces");
        check.Expect(AddStaticNeighbour(vb, 0x0A000008, unit), "add 10.0.0.8 on vb");
        // A different MAC on the same interface, to show later that deletion goes by MAC and
        // spares its neighbours.
        check.Expect(AddStaticNeighbour(va, 0x0A000009, other), "add 10.0.0.9 on va");
        check.Expect(!AddStaticNeighbour(9999, 0x0A00000A, unit), "no such interface");

        auto find = [](const std::vector<NeighbourEntry>& t, std::uint32_t ip) {
            return std::find_if(t.begin(), t.end(),
                                [ip](const NeighbourEntry& e) { return e.ip == ip; });
        };
        std::vector<NeighbourEntry> table;
        check.Expect(ReadNeighbours(table), "read");
        const auto e7 = find(table, 0x0A000007);
        // Expect returns its condition, and this guards the lines below from dereferencing the end
        // iterator. e7 points into table, so it must not be used after the table is read again.
        if (check.Expect(e7 != table.end(), "10.0.0.7 listed")) {
            check.Expect(e7->Permanent(), "permanent");
            check.Expect(e7->hasMac && e7->mac == unit, "its MAC");
            check.Expect(e7->ifindex == va, "on va");
        }

        // Starts at -1 so that a count that was never written cannot pass for a real one.
        int deleted = -1;
        check.Expect(DeleteNeighboursByMac(unit, &deleted), "delete by MAC");
        // One entry is on va and one on vb, so the deletion has to cover more than one interface.
        check.Expect(deleted == 2, "both entries of the unit, got " + std::to_string(deleted));
        check.Expect(ReadNeighbours(table), "read again");
        check.Expect(find(table, 0x0A000007) == table.end(), "10.0.0.7 gone");
        check.Expect(find(table, 0x0A000008) == table.end(), "10.0.0.8 gone");
        check.Expect(find(table, 0x0A000009) != table.end(), "10.0.0.9 kept");
        // Finding nothing to delete by MAC is a success with count 0, unlike deleting one named
        // entry that is missing, which fails.
        check.Expect(DeleteNeighboursByMac(unit, &deleted) && deleted == 0, "nothing left");
        check.Expect(!DeleteNeighbour(va, 0x0A000007), "deleting a missing entry fails");
    }));
}

}  // namespace
}  // namespace vx
