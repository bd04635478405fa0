// The simulated unit on its own, spoken to with plain sockets over the loopback.
#include "sim/UnitSim.h"
#include "sim/UnitSimOptions.h"

#include "core/link/DevCmd.h"
#include "core/samples/Clbr.h"
#include "platform/UdpSocket.h"
#include "tests/platform/NetNamespace.h"
#include "tests/platform/TempDir.h"
#include "tests/sim/LinkFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::kLo8;
using test::MakeUnit;

// Sends a simulated unit single datagrams over the loopback and compares what it answers, with an
// empty optional standing for silence. The fixture opens the client socket, a test starts the
// simulator with its own unit, and Assign gives that unit the address to which Send writes by
// default, so unicast requests go unanswered until then. The tests beside the fixture do without
// its client: they cover the command line, both kinds of broadcast in a private network, and a
// bind address that cannot be had.
class UnitSimTest : public test::LoopbackLink {
protected:
    void SetUp() override {
        LoopbackLink::SetUp();
        // Port 0 lets the system choose a free one, and broadcasting has to be allowed before the
        // socket may send to a broadcast address. The 100 ms time-out is also what an expected
        // silence costs.
        ASSERT_TRUE(client_.Open() && client_.SetBroadcast(true) && client_.Bind(kIp4Loopback, 0) &&
                    client_.SetReceiveTimeout(100));
    }
    void Broadcast(const Bytes& b) {
        ASSERT_EQ(client_.SendTo(b.data(), b.size(), {0x7FFFFFFF, port_}),
                  static_cast<int>(b.size()));
    }
    void Send(const Bytes& b, std::uint32_t to = kLo8) {
        ASSERT_EQ(client_.SendTo(b.data(), b.size(), {to, port_}), static_cast<int>(b.size()));
    }
    // The next answer, or nothing within the time-out.
    std::optional<Bytes> Answer(SockAddr4* from = nullptr) {
        Bytes buf(2048);
        // The sender is passed on through from, which lets a test check the address the unit
        // answers from as well as what it says.
        const int n = client_.Receive(buf.data(), buf.size(), from);
        if (n < 0) return std::nullopt;
        buf.resize(static_cast<std::size_t>(n));
        return buf;
    }
    void Assign(const MacAddress& mac, std::uint32_t ip = kLo8) {
        // Goes out as a broadcast, since a unit without an address can't be reached otherwise; the
        // MAC in the block says which unit it is for.
        const auto a = EncodeAssign(mac, ip);
        Broadcast(Bytes(a.begin(), a.end()));
    }

    UdpSocket client_;
};

TEST_F(UnitSimTest, AnswersDiscoveryThenFromTheAddressItIsGiven) {
    const SimUnitConfig unit = MakeUnit(7);
    UnitSim& sim = StartSim({unit});
    const Bytes mac(unit.Mac.begin(), unit.Mac.end());

    Send({kCmdIdentify});  // no address yet: a unicast finds no unit
    EXPECT_FALSE(Answer());

    SockAddr4 from;
    Broadcast({kCmdIdentify});
    EXPECT_EQ(Answer(&from), mac);
    EXPECT_EQ(from, (SockAddr4{kIp4Loopback, port_})) << "from the bind address, unit port";

    Assign(MacAddress{0x02, 0, 0, 0, 0, 0x99});  // someone else's
    Send({kCmdIdentify});
    EXPECT_FALSE(Answer());

    Assign(unit.Mac);
    Send({kCmdIdentify});
    EXPECT_EQ(Answer(&from), mac);
    EXPECT_EQ(from, (SockAddr4{kLo8, port_}));
    EXPECT_EQ(sim.UnitAddress(0), kLo8);

    // A new address replaces the old one.
    Assign(unit.Mac, 0x7F000063);
    Send({kCmdIdentify}, 0x7F000063);
    EXPECT_EQ(Answer(&from), mac);
    EXPECT_EQ(from, (SockAddr4{0x7F000063, port_}));
    // Send falls back to kLo8 here, the address just replaced.
    Send({kCmdIdentify});
    EXPECT_FALSE(Answer()) << "the old address is gone";
}

TEST_F(UnitSimTest, AnswersStatusSyncAndMemoryReadsWithinTheirLimits) {
    SimUnitConfig unit = MakeUnit(1);
    unit.Status = 0x42;
    unit.SyncMin = 3;
    unit.SyncMax = 250;
    unit.Memory.resize(2258);
    // The low byte alone would repeat after 256 bytes. Mixing in the high byte makes offset 0 hold
    // 0 and offset 256 hold 1, so a read from the wrong page shows up.
    for (std::size_t i = 0; i < unit.Memory.size(); ++i)
        unit.Memory[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    StartSim({unit});
    Assign(unit.Mac);

    auto read = [](std::uint16_t offset, std::uint16_t count) {
        const auto r = EncodeReadMemory(offset, count);
        return Bytes(r.begin(), r.end());
    };
    // The expected piece: bytes past the image read as 0xFF. From 2250, 16 bytes take the last 8
    // of the 2258 and then 8 times 0xFF.
    auto memory = [&](std::size_t from, std::size_t count) {
        Bytes out(count, 0xFF);
        for (std::size_t i = 0; i < count && from + i < unit.Memory.size(); ++i)
            out[i] = unit.Memory[from + i];
        return out;
    };
    struct Case {
        const char* what;
        Bytes request;
        std::optional<Bytes> answer;
    };
    // A read is answered for 1 to 1024 bytes that end within the 65536 of a 16-bit offset: 65535 +
    // 1 just fits, 65535 + 2 does not. Requests of the wrong length meet silence, not an error
    // answer.
    const Case cases[] = {
        {"status", {kCmdStatus}, Bytes{0x42}},
        {"status, too long", {kCmdStatus, 0}, std::nullopt},
        {"sync measurement", Bytes(kMeasureSyncSize, kCmdMeasureSync), Bytes{3, 250}},
        {"sync measurement, short", Bytes(kMeasureSyncSize - 1, kCmdMeasureSync), std::nullopt},
        {"first bytes", read(0, 16), memory(0, 16)},
        {"a full piece", read(1024, 1024), memory(1024, 1024)},
        {"across the image's end", read(2250, 16), memory(2250, 16)},
        {"the last byte of memory", read(65535, 1), Bytes{0xFF}},
        {"past the end of memory", read(65535, 2), std::nullopt},
        {"nothing", read(0, 0), std::nullopt},
        {"more than a piece", read(0, 1025), std::nullopt},
        {"a read request of 4 bytes", Bytes{kCmdReadMemory, 0, 0, 1}, std::nullopt},
        {"the stream's stop", {kCmdStop}, std::nullopt},
        {"an unknown command", {0x77}, std::nullopt},
    };
    for (const Case& c : cases) {
        Send(c.request);
        EXPECT_EQ(Answer(), c.answer) << c.what;
    }
}

TEST_F(UnitSimTest, DefaultMemoryHoldsANominalCalibration) {
    const Bytes memory = DefaultUnitMemory(5);
    ASSERT_EQ(memory.size(), kClbrDataSize);
    TClbrData block;
    // The image is read back with the core's own decoder, so the default memory has to stay in the
    // layout that decoder expects.
    ASSERT_TRUE(DecodeClbrData(memory, block));
    EXPECT_TRUE(ClbrUsable(block));
    EXPECT_EQ(block.UnitNumber, 5u);
    EXPECT_EQ(block.Identity, "Vextor 4");
    EXPECT_DOUBLE_EQ(block.Gain[4][3], DefaultClbrGain(4, 3));

    // Units without an image number themselves in order.
    UnitSimConfig config;
    config.Units = {MakeUnit(1), MakeUnit(2)};
    UnitSim sim(config);
    EXPECT_EQ(sim.UnitCount(), 2u);
}

TEST(UnitSimOptions, ReadsTheCommandLine) {
    test::TempDir dir;
    const std::string image = dir / "clbr.bin";
    // The image has 2258 bytes. The other two files are there to be refused: one holds nothing,
    // the other 65537 bytes, one more than a 16-bit offset can reach.
    test::TempDir::WriteBytes(image, std::string(2258, '\x11'));
    test::TempDir::WriteBytes(dir / "empty.bin", "");
    test::TempDir::WriteBytes(dir / "huge.bin", std::string(65537, '\0'));

    auto parse = [](std::vector<std::string_view> args, UnitSimArgs& out, std::string& error) {
        return ParseUnitSimArgs(args, out, error);
    };
    UnitSimArgs a;
    std::string error;

    ASSERT_TRUE(parse({}, a, error)) << error;
    EXPECT_EQ(a.Config.BindIp, kIp4Loopback);
    ASSERT_EQ(a.Config.Units.size(), 1u);
    EXPECT_EQ(a.Config.Units[0].Mac, SimUnitConfig{}.Mac);

    // Options before the first --mac apply to all, after it to that unit; --units copies
    // the last unit with the MAC counting up.
    ASSERT_TRUE(parse({"--bind", "127.0.0.5", "--status", "9", "--mac", "02:00:00:00:00:ff",
                       "--wrong-mac", "--mac", "02-00-00-00-01-00", "--short-reply", "--sync",
                       "1,2", "--calibration", image, "--units", "4", "-v"},
                      a, error))
        << error;
    EXPECT_EQ(a.Config.BindIp, 0x7F000005u);
    EXPECT_TRUE(a.Verbose);
    // The number after --units is the total, not how many to add: two units are named and two are
    // copies of the second.
    ASSERT_EQ(a.Config.Units.size(), 4u);
    const auto& u = a.Config.Units;
    EXPECT_EQ(u[0].Mac, (MacAddress{2, 0, 0, 0, 0, 0xFF}));
    EXPECT_TRUE(u[0].WrongMacAfterAssign);
    EXPECT_EQ(u[0].Discovery, DiscoveryFault::None);
    EXPECT_TRUE(u[0].Memory.empty());
    EXPECT_EQ(u[1].Mac, (MacAddress{2, 0, 0, 0, 1, 0}));
    EXPECT_FALSE(u[1].WrongMacAfterAssign);
    EXPECT_EQ(u[1].Discovery, DiscoveryFault::Short);
    EXPECT_EQ(u[1].Memory, Bytes(2258, 0x11));
    // The second copy: 01:00 counted up twice. It also carries the --sync of the unit it was
    // copied from.
    EXPECT_EQ(u[3].Mac, (MacAddress{2, 0, 0, 0, 1, 2}));
    EXPECT_EQ(u[3].SyncMax, 2);
    for (const auto& unit : u) EXPECT_EQ(unit.Status, 9);

    // One mistake to a row, so that a refusal can't be put down to another option. Among them are
    // a value left out, text that doesn't parse, an unknown option and numbers beyond their range,
    // such as a status of 256, which doesn't fit a byte.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--bind"},
        {"--bind", "localhost"},
        {"--mac", "02:00"},
        {"--units", "0"},
        {"--units", "65"},
        {"--status", "256"},
        {"--sync", "5"},
        {"--sync", "1,300"},
        {"--calibration", "/nonexistent/x"},
        {"--frobnicate"},
        {"--signal", "8=pressure"},
        {"--signal", "0=turbo"},
        {"--signal", "pressure"},
        {"--rpm", "50"},
    };
    for (const auto& args : bad) EXPECT_FALSE(parse(args, a, error)) << args[0];
    const std::string empty = dir / "empty.bin", huge = dir / "huge.bin";
    EXPECT_FALSE(parse({"--calibration", empty}, a, error));
    EXPECT_FALSE(parse({"--calibration", huge}, a, error));

    ASSERT_TRUE(parse({"--help"}, a, error));
    EXPECT_TRUE(a.Help);
    EXPECT_NE(UnitSimUsage().find("VEXTOR4_ADAPTERS=lo vextor4-unitsim --bind 127.0.0.1"),
              std::string::npos);
}

// A client that follows the protocol to the letter sends discovery and the address to
// 255.255.255.255; from a loopback address that reaches a unit on the loopback as well
// as the loopback's own broadcast does. In a namespace of its own, so nothing leaves.
TEST(UnitSimNamespace, HearsBothBroadcastsOnTheLoopback) {
    // Checks go through ChildCheck and the macro turns them into this test's result. A failed
    // Expect doesn't stop the function, so the steps the rest depends on return by themselves.
    VX_EXPECT_CHILD_PASSED(test::RunInPrivateNetwork([](test::ChildCheck& check) {
        const struct {
            const char* what;
            std::uint32_t to;
        } cases[] = {{"127.255.255.255", 0x7FFFFFFF}, {"255.255.255.255", kIp4Broadcast}};
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + ": ";
            const SimUnitConfig unit = MakeUnit(3);
            UnitSimConfig config;
            config.Port = test::FreeLoopbackPort();
            config.Units = {unit};
            UnitSim sim(config);
            std::string error;
            if (!check.Expect(sim.Start(error), what + "simulator: " + error)) return;
            UdpSocket client;
            if (!check.Expect(client.Open() && client.SetBroadcast(true) &&
                                  client.Bind(kIp4Loopback, 0) && client.SetReceiveTimeout(200),
                              what + "client socket"))
                return;
            const Bytes mac(unit.Mac.begin(), unit.Mac.end());
            auto answer = [&] {
                Bytes buf(64);
                const int n = client.Receive(buf.data(), buf.size());
                // A time-out becomes an empty answer, which can't equal the six bytes of the MAC,
                // so silence fails the check.
                buf.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
                return buf;
            };

            const std::uint8_t identify = kCmdIdentify;
            check.Expect(client.SendTo(&identify, 1, {c.to, config.Port}) == 1, what + "send 3");
            check.Expect(answer() == mac, what + "discovery answered");
            const auto assign = EncodeAssign(unit.Mac, kLo8);
            check.Expect(client.SendTo(assign.data(), assign.size(), {c.to, config.Port}) ==
                             static_cast<int>(assign.size()),
                         what + "send 5");
            // The answer to a unicast comes from the address the unit was given.
            SockAddr4 from;
            bool identified = false;
            // Nothing tells the client when the address has been taken, so the request is
            // repeated, up to five times with a 200 ms time-out on the answer. Success needs the
            // MAC in six bytes and the new address as sender.
            for (int i = 0; i < 5 && !identified; ++i) {
                client.SendTo(&identify, 1, {kLo8, config.Port});
                Bytes buf(64);
                const int n = client.Receive(buf.data(), buf.size(), &from);
                identified = n == 6 && Bytes(buf.begin(), buf.begin() + 6) == mac &&
                             from == SockAddr4{kLo8, config.Port};
            }
            check.Expect(identified, what + "the unit answers at the address it was given");
            check.Expect(sim.UnitAddress(0) == kLo8,
                         what + "address " + IpToStr(sim.UnitAddress(0)));
            // Discovery went out first and the assignment second, and the list is expected in that
            // order. To holds the destination of the datagram, which tells the two broadcast
            // addresses apart.
            const std::vector<SimRequest> seen = sim.Requests(0);
            check.Expect(seen.size() >= 2 && seen[0].Broadcast && seen[0].To == c.to &&
                             seen[1].Broadcast && seen[1].To == c.to,
                         what + "heard as broadcasts");
        }
    }));
}

TEST(UnitSimOpen, RefusesAnAddressOfAnotherMachine) {
    UnitSimConfig config;
    // From a range reserved for documentation, so no interface here should have it and the bind
    // has to fail. It is the number form of the address looked for in the message.
    config.BindIp = 0xC0000201;
    config.Port = test::FreeLoopbackPort();
    UnitSim sim(config);
    std::string error;
    EXPECT_FALSE(sim.Start(error));
    EXPECT_NE(error.find("192.0.2.1"), std::string::npos) << error;
}

}  // namespace
}  // namespace vx
