/*
 * Checks how the raw list of network interfaces becomes the list of usable adapters. The filter is
 * tested on a made-up machine and with different values of the narrowing variable, and then the
 * real reader runs on this machine's loopback and on a veth pair in a private network. An adapter
 * must be up, have an IPv4 address and be of a known kind, and loopback needs to be named as well.
 * The result keeps the system's order throughout.
 */
#include "platform/Adapters.h"
#include "tests/platform/NetNamespace.h"

#include <gtest/gtest.h>

#include <net/if.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

// Address and MAC end in the index, so index 2 gives 0xC0A80002 and a last MAC byte of 2. That
// shows whether the data stayed with its interface.
RawInterface Iface(const char* name, unsigned index, unsigned type, bool up = true,
                   bool ipv4 = true, bool wireless = false) {
    RawInterface r;
    r.name = name;
    r.index = index;
    r.type = type;
    r.up = up;
    r.hasIpv4 = ipv4;
    r.wireless = wireless;
    r.address = 0xC0A80000u + index;
    r.netmask = 0xFFFFFF00u;
    r.broadcast = 0xC0A800FFu;
    r.mac = MacAddress{0x02, 0, 0, 0, 0, static_cast<std::uint8_t>(index)};
    return r;
}

// A machine with one of everything, in the system's order.
const std::vector<RawInterface> kSystem = {
    Iface("lo", 1, kIfTypeLoopback),
    Iface("eth0", 2, kIfTypeEthernet),
    Iface("wlan0", 3, kIfTypeEthernet, true, true, /*wireless=*/true),
    Iface("tun0", 4, 65534),  // point-to-point, no hardware
    Iface("eth1", 5, kIfTypeEthernet, /*up=*/false),
    Iface("eth2", 6, kIfTypeEthernet, true, /*ipv4=*/false),
    Iface("enp3s0", 7, kIfTypeEthernet),
};

std::string Names(const std::vector<AdapterInfo>& list) {
    std::string s;
    for (const AdapterInfo& a : list) s += (s.empty() ? "" : ",") + a.name;
    return s;
}

TEST(Adapters, FilterKeepsUsableInterfacesInSystemOrder) {
    struct Case {
        std::optional<std::string> narrowing;
        const char* expected;
    };
    const Case cases[] = {
        {std::nullopt, "eth0,wlan0,enp3s0"},   // no loopback, tunnel, down or address-less
        {"lo", "lo"},                          // the loopback only when named
        {"enp3s0,lo,eth0", "lo,eth0,enp3s0"},  // the system's order, not the variable's
        {" wlan0 , nosuch ,,", "wlan0"},
        {"tun0,eth1,eth2", ""},  // naming does not mend the other faults
        {"LO,Eth0", ""},         // interface names are case-sensitive
        {"", ""},                // set but empty: nothing is usable
    };
    // An unset variable and an empty one differ: the first applies the default choice, the second
    // names nothing and so selects nothing.
    for (const Case& c : cases) {
        EXPECT_EQ(Names(FilterAdapters(kSystem, c.narrowing)), c.expected)
            << (c.narrowing ? "VEXTOR4_ADAPTERS=" + *c.narrowing : std::string("unset"));
    }
}

TEST(Adapters, FilterCarriesTheInterfaceData) {
    const std::vector<AdapterInfo> list = FilterAdapters(kSystem, std::string("lo,wlan0,eth0"));
    // ASSERT, because the lines below index the list. It follows kSystem, lo, eth0, wlan0, and not
    // the order in the argument.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, AdapterKind::Loopback);
    EXPECT_EQ(list[1].kind, AdapterKind::Ethernet);
    EXPECT_EQ(list[2].kind, AdapterKind::Wireless);
    const AdapterInfo& eth0 = list[1];
    EXPECT_EQ(eth0.index, 2u);
    EXPECT_EQ(eth0.address, 0xC0A80002u);
    EXPECT_EQ(eth0.netmask, 0xFFFFFF00u);
    EXPECT_EQ(eth0.broadcast, 0xC0A800FFu);
    EXPECT_EQ(eth0.mac[5], 2);
}

TEST(Adapters, ParsesTheNamesOfTheVariable) {
    EXPECT_EQ(ParseAdapterNames("eth0"), std::vector<std::string>{"eth0"});
    // Spaces and tabs around a name are trimmed and empty pieces between commas are skipped.
    EXPECT_EQ(ParseAdapterNames(" a ,\tb,, c "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(ParseAdapterNames("").empty());
    EXPECT_TRUE(ParseAdapterNames(" , ,").empty());
}

TEST(Adapters, ReadsTheLoopbackOfThisMachine) {
    const std::vector<RawInterface> raw = ReadRawInterfaces();
    const auto lo =
        std::find_if(raw.begin(), raw.end(), [](const RawInterface& r) { return r.name == "lo"; });
    // Stops here if lo is absent, since the iterator is dereferenced next.
    ASSERT_NE(lo, raw.end());
    EXPECT_EQ(lo->type, kIfTypeLoopback);
    EXPECT_EQ(lo->index, if_nametoindex("lo"));
    // The loopback may have no IPv4 address, and then there is nothing to compare. Otherwise the
    // broadcast is the address with the host bits set: 0x7F000001 with netmask 0xFF000000 gives
    // 0x7FFFFFFF.
    if (lo->hasIpv4) {
        EXPECT_EQ(lo->address, kIp4Loopback);
        EXPECT_EQ(lo->broadcast, 0x7FFFFFFFu) << "made from the netmask: lo has none of its own";
    }
}

TEST(Adapters, ListsTheInterfacesOfAPrivateNamespace) {
    // Inside the lambda, results go through check.Expect, not the gtest macros, and the outer
    // macro reports them.
    VX_EXPECT_CHILD_PASSED(test::RunInPrivateNetwork([](test::ChildCheck& check) {
        test::MakeVethPair(check);
        ::unsetenv(kAdaptersEnvVar);
        // The system's order is the order of the interface indices (the peer of a veth
        // pair is made first).
        const bool vaFirst = if_nametoindex("va") < if_nametoindex("vb");
        // Called after the variable is unset, so a value from the surrounding environment cannot
        // narrow the list. The namespace's own loopback stays out because it is not named.
        std::vector<AdapterInfo> list = ListAdapters();
        check.Expect(Names(list) == (vaFirst ? "va,vb" : "vb,va"), "unset: got " + Names(list));
        // Guards the indexing below, so a wrong count is reported by the check above and not by
        // reading past the end.
        if (list.size() == 2) {
            const AdapterInfo& va = list[vaFirst ? 0 : 1];
            const AdapterInfo& vb = list[vaFirst ? 1 : 0];
            check.Expect(va.kind == AdapterKind::Ethernet, "va is Ethernet");
            check.Expect(va.index == if_nametoindex("va"), "va index");
            check.Expect(
                va.address == 0x0A000001 && va.netmask == 0xFFFFFF00 && va.broadcast == 0x0A0000FF,
                "va addresses");
            // sysfs shows the host's namespace here: the MACs must come from the
            // namespace itself.
            check.Expect(va.mac != MacAddress{} && vb.mac != MacAddress{} && va.mac != vb.mac,
                         "MACs of the pair");
        }
        ::setenv(kAdaptersEnvVar, "vb,lo", 1);
        list = ListAdapters();
        // Naming vb first does not put it first: lo comes earlier in the system's order. va is up
        // and has an address but drops out because it is not named.
        check.Expect(Names(list) == "lo,vb", "narrowed: got " + Names(list));
        if (!list.empty()) {
            check.Expect(list[0].kind == AdapterKind::Loopback && list[0].address == kIp4Loopback,
                         "the named loopback");
        }
    }));
}

}  // namespace
}  // namespace vx
