// The link against simulated units, over the loopback (and, where the system allows,
// across a veth pair inside a private network namespace).
#include "core/link/ClbrRead.h"
#include "core/link/DevLink.h"
#include "platform/NamedLock.h"
#include "platform/Neighbours.h"
#include "sim/SimSocket.h"
#include "sim/UnitSim.h"
#include "tests/platform/NetNamespace.h"
#include "tests/sim/LinkFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <net/if.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::kLo8;
using test::LoopbackLink;
using test::MakeUnit;

using Bytes = std::vector<std::uint8_t>;

// What a unit took: "B:03" for a broadcast, "U:03" for a request at its address.
std::vector<std::string> Seen(const std::vector<SimRequest>& requests) {
    // Each request becomes one string, so a test compares a whole exchange, order included, with a
    // list of literals. The bytes 12 00 0A sent to the unit's address give "U:12 00 0A".
    std::vector<std::string> out;
    for (const SimRequest& r : requests) {
        std::string s = r.Broadcast ? "B:" : "U:";
        for (std::size_t i = 0; i < r.Bytes.size(); ++i) {
            // Room for the longest piece: a space, two hex digits and the terminating zero. The
            // first byte goes without the space, since it follows "B:" or "U:" directly.
            char hex[4];
            std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", r.Bytes[i]);
            s += hex;
        }
        out.push_back(s);
    }
    return out;
}

// Follows a whole connection through: the broadcast search, the address assignment, the requests
// at the new address, and then the locks that mark unit and address as taken.
TEST_F(LoopbackLink, FindsClaimsAddressesAndConnectsTheUnit) {
    SimUnitConfig unit = MakeUnit(1);
    unit.Status = 0x5A;
    UnitSim& sim = StartSim({unit});
    DevLink link(LinkOptions());
    IniFile ini;
    ini.WriteString("IP", "AdapterName", "nosuch0");  // gone since: the next adapter is tried

    ASSERT_TRUE(link.InitDevice(&ini)) << link.ErrorText();
    EXPECT_TRUE(link.Connected());
    EXPECT_EQ(link.UnitMac(), unit.Mac);
    EXPECT_EQ(link.UnitAddress(), kLo8);
    EXPECT_EQ(link.StatusByte(), 0x5A);
    EXPECT_EQ(link.ErrorText(), "");
    EXPECT_EQ(ini.ReadString("IP", "AdapterName", ""), "lo");
    EXPECT_EQ(sim.UnitAddress(0), kLo8);

    // The last four bytes of command 5 are the assigned address, high byte first: 7F 00 00 08 is
    // 127.0.0.8. The assignment has to go out as a broadcast because the unit has no address yet;
    // the two requests after it go to that address.
    const std::vector<SimRequest> seen = sim.Requests(0);
    EXPECT_EQ(Seen(seen), (std::vector<std::string>{"B:03", "B:05 02 56 58 34 00 01 7F 00 00 08",
                                                    "U:03", "U:06"}));
    ASSERT_EQ(seen.size(), 4u);
    // 0x7FFFFFFF is 127.255.255.255.
    EXPECT_EQ(seen[0].To, 0x7FFFFFFFu) << "the loopback's own broadcast, never 255.255.255.255";
    EXPECT_EQ(seen[1].To, 0x7FFFFFFFu);
    EXPECT_EQ(seen[2].To, kLo8);

    // Unit and address stay claimed until the link closes.
    NamedLock probe(locks_.path());
    // The probe is a second lock object on the same folder and so stands in for another copy of
    // the program. The keys are the unit's MAC as text and its address in dotted form; other tests
    // here take the same keys to block a link.
    EXPECT_FALSE(probe.TryAcquire(MacToStr(unit.Mac)));
    EXPECT_FALSE(probe.TryAcquire("127.0.0.8"));
    link.CloseDevice();
    EXPECT_TRUE(probe.TryAcquire(MacToStr(unit.Mac)));
    EXPECT_TRUE(probe.TryAcquire("127.0.0.8"));
    EXPECT_EQ(link.UnitMac(), unit.Mac) << "kept after closing";
}

// Three stages of growing loss: a unit that answers costs a single request, one that forgot its
// address gets it assigned again and is asked once more, and one that is gone ends the connection.
TEST_F(LoopbackLink, CheckConnectionReassignsThenReconnects) {
    UnitSim& sim = StartSim({MakeUnit(1)});
    DevLink link(LinkOptions());
    ASSERT_TRUE(link.InitDevice(nullptr)) << link.ErrorText();

    sim.ClearRequests();
    EXPECT_TRUE(link.CheckConnection());
    // No broadcast may appear here: a check on a healthy link must not start a new search or
    // assignment.
    EXPECT_EQ(Seen(sim.Requests(0)), (std::vector<std::string>{"U:03"}));

    // The unit lost its address (power cycle): one more command 5 brings it back.
    sim.ForgetAddress(0);
    sim.ClearRequests();
    EXPECT_TRUE(link.CheckConnection());
    EXPECT_EQ(sim.UnitAddress(0), kLo8);
    EXPECT_EQ(Seen(sim.Requests(0)),
              (std::vector<std::string>{"B:05 02 56 58 34 00 01 7F 00 00 08", "U:03"}));

    // The unit gone: a new connection is tried, and fails.
    sim_.reset();
    // With the simulator gone nothing answers, so the check also runs through the new search
    // before it gives up. That is why the error is the one InitDevice reports when no unit
    // answers: step 12 with EAGAIN, the code of a receive that ran out of time.
    EXPECT_FALSE(link.CheckConnection());
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(link.ErrorText(), InitDeviceErrorText(12, EAGAIN));
    std::uint8_t b = 0;
    EXPECT_FALSE(link.SendData(&b, 1, 0, true));
}

// A request is the command 12, then the offset and the length, two bytes each, low byte first.
// 2258 bytes split into 1024 + 1024 + 210: the offsets 0, 1024 and 2048 read 00 00, 00 04 and 00
// 08, and the last length, 210, reads D2 00.
TEST_F(LoopbackLink, ReadBlockAsksInPiecesOf1024) {
    SimUnitConfig unit = MakeUnit(1);
    unit.Memory.resize(3000);
    // The pattern repeats after 251 bytes, which does not divide 1024, so a piece stored at the
    // wrong place shows up: byte 0 is 0, while byte 1024 is 7168 % 251 = 140.
    for (std::size_t i = 0; i < unit.Memory.size(); ++i)
        unit.Memory[i] = static_cast<std::uint8_t>(i * 7 % 251);
    UnitSim& sim = StartSim({unit});
    DevLink link(LinkOptions());
    ASSERT_TRUE(link.InitDevice(nullptr)) << link.ErrorText();

    sim.ClearRequests();
    // The filler differs from the pattern nearly everywhere, so a piece that was never copied in
    // fails the comparison below.
    Bytes block(2258, 0xEE);
    ASSERT_TRUE(link.ReadBlock(block.data(), 2258, false));
    EXPECT_EQ(
        Seen(sim.Requests(0)),
        (std::vector<std::string>{"U:12 00 00 00 04", "U:12 00 04 00 04", "U:12 00 08 D2 00"}));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), unit.Memory.begin()));

    // With the check the unit is identified first; nothing is asked for 0 bytes.
    sim.ClearRequests();
    ASSERT_TRUE(link.ReadBlock(block.data(), 10, true));
    // A read of 0 bytes succeeds without a request; the list below ends with the 10 byte read.
    ASSERT_TRUE(link.ReadBlock(block.data(), 0, false));
    EXPECT_EQ(Seen(sim.Requests(0)), (std::vector<std::string>{"U:03", "U:12 00 00 0A 00"}));

    // A unit that stops answering: a failed piece fails the block.
    sim_.reset();
    EXPECT_FALSE(link.ReadBlock(block.data(), 2258, false));
}

TEST_F(LoopbackLink, CalibrationComesFromTheUnit) {
    // The block is encoded into the unit's memory and read back over the link, so encoding,
    // transfer in pieces and decoding must agree for the comparison to hold.
    TClbrData stored;
    SetClbrDefaults(stored, "12.03.2023");
    stored.Identity = "Vextor 4 №17";
    stored.UnitNumber = 4711;
    stored.Byte272 = 41;
    stored.Byte273 = 3;
    // The two indexes differ in both table entries, so a mix-up of rows and columns would not go
    // unnoticed.
    stored.Gain[3][2] = -0.0123;
    stored.Offset[11][8] = 0.5;
    // The tail counts upwards, so a shift by a few bytes breaks the equality.
    for (std::size_t i = 0; i < stored.Tail.size(); ++i)
        stored.Tail[i] = static_cast<std::uint8_t>(i);
    SimUnitConfig unit = MakeUnit(1);
    const TClbrBytes image = EncodeClbrData(stored);
    unit.Memory.assign(image.begin(), image.end());
    StartSim({unit});
    DevLink link(LinkOptions());
    ASSERT_TRUE(link.InitDevice(nullptr)) << link.ErrorText();

    TClbrData read;
    // The result tells whether the calibration is missing: false means that the unit's own values
    // were read, true that the nominal ones were put in their place.
    EXPECT_FALSE(ReadCalibration(link, read)) << "not missing";
    EXPECT_EQ(read, stored);

    // The link keeps the block of its unit; until it is read it counts as missing.
    EXPECT_TRUE(link.Calibration().ClbrMissing);
    ReadCalibration(link);
    EXPECT_FALSE(link.Calibration().ClbrMissing);
    EXPECT_EQ(link.Calibration().ClbrData, stored);
}

// The nominal values must come out both when there is no connection to read from and when the
// connected unit holds an unusable block. In the second case InitDevice still succeeds; bad
// calibration does not stop a connection.
TEST_F(LoopbackLink, CalibrationFallsBackToNominalValues) {
    SimUnitConfig erased = MakeUnit(1);
    erased.Memory = DefaultUnitMemory(9);
    const double nan = std::nan("");
    // Overwrites just the first gain in the memory image; that one NaN is enough to have the whole
    // block replaced.
    std::memcpy(erased.Memory.data() + clbr::Gain, &nan, sizeof nan);

    struct Case {
        const char* what;
        std::vector<SimUnitConfig> units;
        bool connects;
    };
    const Case cases[] = {
        {"no unit answers", {}, false},
        {"the first gain is NaN", {erased}, true},
    };
    for (const Case& c : cases) {
        // With no units listed no simulator is started, so the search finds nobody.
        if (!c.units.empty()) StartSim(c.units);
        DevLink link(LinkOptions());
        EXPECT_EQ(link.InitDevice(nullptr), c.connects) << c.what;
        TClbrData read;
        // A leftover value: the 0 expected below shows that the fallback overwrites what the
        // caller's structure held before.
        read.UnitNumber = 77;
        EXPECT_TRUE(ReadCalibration(link, read)) << c.what;
        EXPECT_EQ(read.Version, 1) << c.what;
        EXPECT_EQ(read.Identity, "Vextor 4") << c.what;
        EXPECT_EQ(read.UnitNumber, 0u) << c.what;
        // Each tolerance is one unit in the last digit written here, hence 1e-12 for a gain of
        // -8.2381228e-5 and 1e-8 for an offset of 0.16871676.
        EXPECT_NEAR(read.Gain[11][0], -8.2381228e-5, 1e-12) << c.what;
        EXPECT_NEAR(read.Offset[11][0], 0.16871676, 1e-8) << c.what;
        EXPECT_NEAR(read.Gain[11][8], -0.0017398915, 1e-10) << c.what;
        EXPECT_NEAR(read.Offset[11][8], 0.22270612, 1e-8) << c.what;
        ReadCalibration(link);
        EXPECT_TRUE(link.Calibration().ClbrMissing) << c.what;
        EXPECT_EQ(link.Calibration().ClbrData.Gain, read.Gain) << c.what;
        sim_.reset();
    }
}

// The step number in the text tells the failures apart: 12 for the search, 24 for silence after
// the assignment, 25 for an answer with another MAC. The text of step 25 carries no system error,
// because an answer did arrive.
TEST_F(LoopbackLink, FailedStepsNameThemselves) {
    SimUnitConfig silent = MakeUnit(1);
    silent.NoAnswer = true;
    SimUnitConfig wrongMac = MakeUnit(2);
    wrongMac.WrongMacAfterAssign = true;
    SimUnitConfig mute = MakeUnit(3);
    mute.NoAnswerAfterAssign = true;
    struct Case {
        const char* what;
        SimUnitConfig unit;
        std::string text;
    };
    const Case cases[] = {
        {"no unit answers", silent, InitDeviceErrorText(12, EAGAIN)},
        {"another MAC after the assignment", wrongMac, "InitDevice 25"},
        {"no answer after the assignment", mute, InitDeviceErrorText(24, EAGAIN)},
    };
    for (const Case& c : cases) {
        StartSim({c.unit});
        DevLink link(LinkOptions());
        EXPECT_FALSE(link.InitDevice(nullptr)) << c.what;
        EXPECT_FALSE(link.Connected()) << c.what;
        EXPECT_EQ(link.ErrorText(), c.text) << c.what;
        sim_.reset();
    }
}

// The bad unit is listed first and a good one second. The link has to pass over the bad answer and
// still connect, instead of failing or settling on the first unit that speaks.
TEST_F(LoopbackLink, DiscoveryTakesOnlyWellFormedAnswers) {
    SimUnitConfig good = MakeUnit(2);
    auto faulty = [](DiscoveryFault f) {
        SimUnitConfig u = MakeUnit(1);
        u.Discovery = f;
        return u;
    };
    SimUnitConfig zero = MakeUnit(1);
    zero.Mac = MacAddress{};
    SimUnitConfig group = MakeUnit(1);
    // The lowest bit of a MAC's first byte marks a group address, and 0x03 has it set; a single
    // device cannot own such an address.
    group.Mac[0] = 0x03;
    struct Case {
        const char* what;
        SimUnitConfig first;
    };
    const Case cases[] = {
        {"a short answer", faulty(DiscoveryFault::Short)},
        {"a long answer", faulty(DiscoveryFault::Long)},
        {"an answer from another port", faulty(DiscoveryFault::WrongPort)},
        {"an all-zero MAC", zero},
        {"a group MAC", group},
    };
    for (const Case& c : cases) {
        UnitSim& sim = StartSim({c.first, good});
        DevLink link(LinkOptions());
        EXPECT_TRUE(link.InitDevice(nullptr)) << c.what << ": " << link.ErrorText();
        EXPECT_EQ(link.UnitMac(), good.Mac) << c.what;
        // Address 0 means that the rejected unit was not assigned one, so its answer was discarded
        // before command 5 went out.
        EXPECT_EQ(sim.UnitAddress(0), 0u) << c.what;
        EXPECT_EQ(sim.UnitAddress(1), kLo8) << c.what;
        sim_.reset();
    }
}

// A held MAC lock is enough to hide a unit, although it answers the search like the other one.
TEST_F(LoopbackLink, UnitsHeldByAnotherCopyAreSkipped) {
    const SimUnitConfig first = MakeUnit(1), second = MakeUnit(2);
    StartSim({first, second});
    NamedLock other(locks_.path());
    ASSERT_TRUE(other.TryAcquire(MacToStr(first.Mac)));
    DevLink link(LinkOptions());
    ASSERT_TRUE(link.InitDevice(nullptr)) << link.ErrorText();
    EXPECT_EQ(link.UnitMac(), second.Mac);

    // Closing frees the second unit's lock so that another holder can take it. The first is still
    // held, so both units are now taken and the error equals that of an empty network.
    link.CloseDevice();
    NamedLock another(locks_.path());
    ASSERT_TRUE(another.TryAcquire(MacToStr(second.Mac)));
    EXPECT_FALSE(link.ConnectDevice(nullptr));
    EXPECT_EQ(link.ErrorText(), InitDeviceErrorText(12, EAGAIN));
}

TEST_F(LoopbackLink, AddressChoice) {
    const SimUnitConfig unit = MakeUnit(1);
    const std::string macKey = MacToStr(unit.Mac);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> ip;  // section "IP"
        std::vector<std::string> held;                        // address locks of others
        std::uint32_t address;
    };
    const Case cases[] = {
        {"adapter plus IncIp", {}, {}, kLo8},
        {"another copy holds it", {}, {"127.0.0.8", "127.0.0.9"}, 0x7F00000A},
        {"IncIp of the configuration", {{"IncIp", "20"}}, {}, 0x7F000015},
        {"the unit's own address", {{macKey, "127.0.0.50"}, {"IncIp", "20"}}, {}, 0x7F000032},
        {"its own address, held", {{macKey, "127.0.0.50"}}, {"127.0.0.50"}, 0x7F000033},
    };
    for (const Case& c : cases) {
        UnitSim& sim = StartSim({unit});
        IniFile ini;
        for (const auto& [k, v] : c.ip) ini.WriteString("IP", k, v);
        // Declared ahead of the link, so the locks are still held when the link is destroyed.
        std::vector<NamedLock> held;
        for (const std::string& name : c.held) {
            held.emplace_back(locks_.path());
            ASSERT_TRUE(held.back().TryAcquire(name)) << name;
        }
        DevLink link(LinkOptions());
        EXPECT_TRUE(link.InitDevice(&ini)) << c.what << ": " << link.ErrorText();
        EXPECT_EQ(IpToStr(link.UnitAddress()), IpToStr(c.address)) << c.what;
        EXPECT_EQ(IpToStr(sim.UnitAddress(0)), IpToStr(c.address)) << c.what;
        sim_.reset();
    }
}

TEST_F(LoopbackLink, NoFreeAddressEndsTheSearch) {
    StartSim({MakeUnit(1)});
    std::vector<NamedLock> held;
    // Takes the last bytes 1 to 254. 0 and 255 stay unlocked, and the search must not fall back on
    // them or move on to another value of the third byte; it ends with step 26.
    for (int last = 1; last <= 254; ++last) {
        held.emplace_back(locks_.path());
        ASSERT_TRUE(held.back().TryAcquire("127.0.0." + std::to_string(last)));
    }
    DevLink link(LinkOptions());
    EXPECT_FALSE(link.InitDevice(nullptr));
    EXPECT_EQ(link.ErrorText(), "InitDevice 26");
}

// Two copies of the program start at once; they must never share a unit or an address.
TEST_F(LoopbackLink, TwoProcessesNeverClaimTheSameUnit) {
    // Travels through the pipe as raw bytes, which works because both ends are the same program.
    // Keep it free of pointers and of members that own memory.
    struct Claim {
        std::uint8_t ok = 0;
        MacAddress mac{};
        std::uint32_t address = 0;
    };
    for (const int unitCount : {1, 2}) {
        // Three pipes steer the children: go starts them, result brings their claims back, release
        // lets them end. On go and release no byte is ever sent; closing the write end is the
        // signal, and it reaches both children at once.
        int go[2], result[2], release[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(result), 0);
        ASSERT_EQ(::pipe(release), 0);
        // The copies are forked before the simulator's thread exists.
        pid_t pids[2];
        for (pid_t& pid : pids) {
            // A fork copies just the calling thread, so a lock held by a running simulator thread
            // would stay locked for good in the child.
            pid = ::fork();
            ASSERT_GE(pid, 0);
            // The child first closes its copies of the write ends of go and release. With one of
            // them left open, its own read would never see the end of the pipe and would wait
            // forever. It leaves through _exit, so the test program's cleanup does not run a
            // second time.
            if (pid == 0) {
                ::close(go[1]);
                ::close(result[0]);
                ::close(release[1]);
                char c;
                // Blocks until the parent closes go, then returns 0.
                [[maybe_unused]] ssize_t n = ::read(go[0], &c, 1);
                DevLink link(LinkOptions());
                Claim claim;
                claim.ok = link.InitDevice(nullptr) ? 1 : 0;
                claim.mac = link.UnitMac();
                claim.address = link.UnitAddress();
                n = ::write(result[1], &claim, sizeof claim);
                n = ::read(release[0], &c, 1);  // hold the claim until both have tried
                ::_exit(0);
            }
        }
        ::close(go[0]);
        ::close(result[1]);
        ::close(release[0]);
        std::vector<SimUnitConfig> units;
        for (int i = 0; i < unitCount; ++i)
            units.push_back(MakeUnit(static_cast<std::uint8_t>(i + 1)));
        // The units must be up before go is closed, or the children would search an empty network.
        StartSim(units);
        ::close(go[1]);  // both start now

        Claim claims[2];
        // The claims come in the order in which the children finish, not in the order of pids, so
        // the checks below treat the two alike.
        for (Claim& claim : claims)
            ASSERT_EQ(::read(result[0], &claim, sizeof claim), static_cast<ssize_t>(sizeof claim));
        ::close(release[1]);
        ::close(result[0]);
        for (pid_t pid : pids) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        if (unitCount == 1) {
            // The sum rules out two owners as well as none; which child wins is left open.
            EXPECT_EQ(claims[0].ok + claims[1].ok, 1) << "one unit, one owner";
        } else {
            EXPECT_TRUE(claims[0].ok && claims[1].ok);
            EXPECT_NE(claims[0].mac, claims[1].mac);
            EXPECT_NE(claims[0].address, claims[1].address);
        }
        sim_.reset();
    }
}

// Succeeds if the value was written in full. A path that does not exist gives false, as the file
// is not created.
bool WriteSysctl(const char* path, const char* value) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto len = static_cast<ssize_t>(std::strlen(value));
    const bool ok = ::write(fd, value, static_cast<std::size_t>(len)) == len;
    ::close(fd);
    return ok;
}

// A fresh veth drops what it is given until the system has activated it, which may
// take a while after it is up: waits until a broadcast from va arrives on vb.
bool WaitForVethTraffic() {
    constexpr std::uint16_t kProbePort = 40999;
    const int vb = static_cast<int>(if_nametoindex("vb"));
    UdpSocket tx;
    SimSocket rx;
    if (!tx.Open() || !tx.SetBroadcast(true) || !tx.Bind(0x0A000001, 0) || !rx.Open() ||
        !rx.Bind(kIp4Any, kProbePort))
        return false;
    // Up to 150 rounds with a pause of 20 ms, so about 3 s before it gives up. The probe is sent
    // anew in each round, since the earlier ones may have been dropped.
    for (int attempt = 0; attempt < 150; ++attempt) {
        tx.SendTo("?", 1, {kIp4Broadcast, kProbePort});
        ::usleep(20000);
        std::uint8_t b = 0;
        SimDatagram info;
        // Empties the queue in each round, as a probe that came in by another interface may lie
        // ahead of the one from vb.
        while (rx.Receive(&b, 1, info) >= 0)
            if (info.ifindex == vb) return true;
    }
    return false;
}

// A real adapter: the limited broadcast must cross the veth pair to reach the unit, and
// the unit's address is pinned by a static neighbour entry until the link closes.
TEST(DevLinkNamespace, BroadcastDiscoveryAcrossAVethPair) {
    test::TempDir locks;
    const std::string lockFolder = locks.path();
    VX_EXPECT_CHILD_PASSED(test::RunInPrivateNetwork([&lockFolder](test::ChildCheck& check) {
        test::MakeVethPair(check);  // va 10.0.0.1, vb 10.0.0.2
        // The unit's address-to-be must be local to bind; it sits beside vb's own.
        if (!test::SetIpv4("vb:1", 0x0A000008, 0xFFFFFF00)) check.Skip("cannot add 10.0.0.8 to vb");
        // Both ends live in this namespace, so what arrives on vb has a source address of
        // this host; the system drops that unless told otherwise.
        if (!WriteSysctl("/proc/sys/net/ipv4/conf/vb/accept_local", "1"))
            check.Skip("cannot let vb take packets from this host's own addresses");
        // The system applies the higher of the "all" value and the interface's own, so both have
        // to be 0 to turn the source check off.
        WriteSysctl("/proc/sys/net/ipv4/conf/all/rp_filter", "0");
        WriteSysctl("/proc/sys/net/ipv4/conf/vb/rp_filter", "0");
        if (!check.Expect(WaitForVethTraffic(), "the veth pair carries no traffic")) return;
        ::setenv(kAdaptersEnvVar, "va", 1);

        UnitSimConfig config;
        config.BindIp = 0x0A000002;
        config.Device = "vb";  // only what crossed the pair counts
        config.Units = {MakeUnit(1)};
        UnitSim sim(config);
        std::string error;
        if (!check.Expect(sim.Start(error), "simulator: " + error)) return;

        DevLinkOptions options;
        options.lockFolder = lockFolder;
        DevLink link(options);
        const bool ok = link.InitDevice(nullptr);
        check.Expect(ok, "connected: " + link.ErrorText());
        check.Expect(link.UnitAddress() == 0x0A000008, "address " + IpToStr(link.UnitAddress()));
        const std::vector<SimRequest> seen = sim.Requests(0);
        check.Expect(!seen.empty() && seen[0].Broadcast && seen[0].To == kIp4Broadcast,
                     "the unit heard the limited broadcast on vb");

        const int va = static_cast<int>(if_nametoindex("va"));
        // Reads the table anew at each call, so the same test serves before and after closing. An
        // entry the system learnt by itself does not count: it must be permanent, on va, and carry
        // the unit's MAC.
        auto pinned = [&] {
            std::vector<NeighbourEntry> table;
            ReadNeighbours(table);
            return std::any_of(table.begin(), table.end(), [&](const NeighbourEntry& e) {
                return e.ip == 0x0A000008 && e.ifindex == va && e.hasMac &&
                       e.mac == config.Units[0].Mac && e.Permanent();
            });
        };
        check.Expect(pinned(), "static entry for 10.0.0.8 on va");
        link.CloseDevice();
        check.Expect(!pinned(), "static entry removed on close");
        sim.Stop();
    }));
}

}  // namespace
}  // namespace vx
