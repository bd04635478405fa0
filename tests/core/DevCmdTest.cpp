/*
 * Checks range choice, address texts, command frames, the choice of a unit address and failed
 * connections against fixed numbers. The encoders and address helpers are compared with literal
 * bytes and addresses, so a change of layout or byte order shows up here. The address functions
 * take adapters, configuration and the claim step as arguments, which lets the tests feed them
 * made-up networks. The DevLink tests only go as far as a refused connection. The last one changes
 * an environment variable, which the whole process shares, and puts it back.
 */
#include "core/link/DevCmd.h"
#include "core/link/DevDiscovery.h"
#include "core/link/DevLink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vx {
namespace {

TEST(DevCmd, RangeCodeTakesTheSmallestRangeThatHoldsTheVoltage) {
    struct Case {
        double volts;
        int index;
        int code;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Index 0 is the widest range and 11 the narrowest. The bounds are inclusive: 0.15 still fits
    // range 11 while 0.16 moves to 10, and 250 fits range 1 while 250.01 needs 0. The sign is not
    // dropped, so -40 selects the narrowest range, while NaN and infinity fall back to the widest.
    const Case cases[] = {
        {0.15, 11, 7},   {0.16, 10, 6}, {600, 0, 16}, {500, 0, 16}, {250, 1, 17},
        {250.01, 0, 16}, {2.5, 7, 1},   {2.6, 6, 0},  {0.3, 10, 6}, {0, 11, 7},
        {-40, 11, 7},    {nan, 0, 16},  {inf, 0, 16}, {1, 8, 3},    {15.5, 4, 22},
    };
    for (const Case& c : cases) {
        // 99 is no valid index, so a call that leaves the output unwritten fails the comparison
        // below.
        std::uint8_t index = 99;
        EXPECT_EQ(GetRangeCode(index, c.volts), c.code) << c.volts;
        EXPECT_EQ(index, c.index) << c.volts;
    }
    // Every range's own full scale selects that range.
    for (std::size_t r = 0; r < kRangeTable.size(); ++r) {
        std::uint8_t index = 99;
        EXPECT_EQ(GetRangeCode(index, kRangeTable[r].FullScale), kRangeTable[r].Code);
        EXPECT_EQ(index, r);
    }
}

TEST(DevCmd, AddressTexts) {
    EXPECT_EQ(MacToStr({0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(MacToStr({0xFF, 0xab, 0x0c, 0, 1, 0xf0}), "FF:AB:0C:00:01:F0");
    // The top byte comes first: C0 is 192, A8 is 168, 00 is 0 and 11 is 17.
    EXPECT_EQ(IpToStr(0xC0A80011), "192.168.0.17");
    EXPECT_EQ(IpToStr(0), "0.0.0.0");
    EXPECT_EQ(IpToStr(0xFFFFFFFF), "255.255.255.255");
}

TEST(DevCmd, ChannelPosSearchesTheSwitchedOnPartOfTheScanList) {
    TAdcPrm h;
    h.ChannelsOn = 3;
    h.ScanList = {5, 2, 7, 1, 0, 0, 0, 0};
    EXPECT_EQ(ChannelPos(h, 5), 0);
    EXPECT_EQ(ChannelPos(h, 2), 1);
    EXPECT_EQ(ChannelPos(h, 7), 2);
    // 0 is also the position of channel 5, the first entry, so a caller cannot tell "not found"
    // from "first" by the result.
    EXPECT_EQ(ChannelPos(h, 1), 0) << "beyond the channels switched on";
    EXPECT_EQ(ChannelPos(h, 8), 0) << "the synchronisation channel is never in the list";
    h.ChannelsOn = 250;  // a damaged header must not read past the list
    EXPECT_EQ(ChannelPos(h, 1), 3);
    EXPECT_EQ(ChannelPos(h, 6), 0);
}

TEST(DevCmd, CommandFrames) {
    const MacAddress mac{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const auto assign = EncodeAssign(mac, 0xC0A80011);
    // Command byte 5, the six MAC bytes in order, then the address with its top byte first, eleven
    // bytes in all.
    const std::vector<std::uint8_t> expected{5,    0x02, 0x1A, 0x2B, 0x3C, 0x4D,
                                             0x5E, 192,  168,  0,    17};
    EXPECT_EQ(std::vector<std::uint8_t>(assign.begin(), assign.end()), expected);
    MacAddress m{};
    std::uint32_t ip = 0;
    ASSERT_TRUE(DecodeAssign(assign, m, ip));
    EXPECT_EQ(m, mac);
    EXPECT_EQ(ip, 0xC0A80011u);
    // Ten bytes are one short of the frame, and below, a full frame with another command byte is
    // refused too.
    EXPECT_FALSE(DecodeAssign(std::span(assign).first(10), m, ip));
    auto wrong = assign;
    wrong[0] = 3;
    EXPECT_FALSE(DecodeAssign(wrong, m, ip));

    // Unlike the address above, the 16-bit numbers go low byte first: 2048 is 0x0800, sent as 00
    // 08, and 210 is 0x00D2, sent as D2 00.
    const auto read = EncodeReadMemory(2048, 210);
    EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.end()),
              (std::vector<std::uint8_t>{0x12, 0x00, 0x08, 0xD2, 0x00}));
    std::uint16_t offset = 0, count = 0;
    ASSERT_TRUE(DecodeReadMemory(read, offset, count));
    EXPECT_EQ(offset, 2048);
    EXPECT_EQ(count, 210);

    TAdcPrm h;
    h.SetRangeCode(0, 0x17);
    h.DifCh6 = 1;
    h.PgaCh8 = 5;
    // After command byte 11 the frame repeats what EncodeAdcPrm writes from byte 18 on, so both
    // encoders must keep the same layout for that part.
    const auto sync = EncodeMeasureSync(h);
    const TAdcPrmBytes bytes = EncodeAdcPrm(h);
    EXPECT_EQ(sync[0], 11);
    for (std::size_t i = 0; i < kSyncConfigBytes; ++i) EXPECT_EQ(sync[1 + i], bytes[18 + i]) << i;
}

TEST(DevDiscovery, BroadcastsStayOnTheLoopback) {
    AdapterInfo lo;
    lo.kind = AdapterKind::Loopback;
    lo.address = 0x7F000001;
    lo.broadcast = 0x7FFFFFFF;
    EXPECT_EQ(BroadcastAddress(lo), 0x7FFFFFFFu);
    lo.broadcast = 0;  // whatever the system says, never the limited broadcast
    EXPECT_EQ(BroadcastAddress(lo), 0x7FFFFFFFu);
    AdapterInfo eth;
    eth.address = 0xC0A80005;
    eth.broadcast = 0xC0A800FF;
    // Other adapters get the limited broadcast, not their own subnet's 192.168.0.255.
    EXPECT_EQ(BroadcastAddress(eth), kIp4Broadcast);
}

TEST(DevDiscovery, OnlyExactMacAnswersFromTheUnitPortCount) {
    // A reply must be exactly as long as a MAC address, six bytes, and come from the unit's port.
    EXPECT_TRUE(DiscoveryReplyCounts(6, {0x7F000001, kUnitPort}, kUnitPort));
    EXPECT_FALSE(DiscoveryReplyCounts(5, {0x7F000001, kUnitPort}, kUnitPort));
    EXPECT_FALSE(DiscoveryReplyCounts(7, {0x7F000001, kUnitPort}, kUnitPort));
    EXPECT_FALSE(DiscoveryReplyCounts(6, {0x7F000001, 40000}, kUnitPort));
}

TEST(DevDiscovery, PreferredAddress) {
    const MacAddress mac{0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    struct Case {
        const char* what;
        std::optional<std::string> macKey;  // value under the MAC's key
        std::optional<std::string> incKey;  // value of IncIp
        std::uint8_t incBefore;
        std::uint32_t address;
        std::uint8_t incAfter;
    };
    const Case cases[] = {
        {"IncIp wraps within the last octet", {}, {}, 7, 0xC0A80001, 7},
        {"the stored address wins", "192.168.5.77", "20", 7, 0xC0A8054D, 7},
        {"a text that is no address", "192.168.0", {}, 7, 0xC0A80001, 7},
        {"IncIp from the configuration", {}, "9", 7, 0xC0A80003, 9},
        {"IncIp kept as one byte", {}, "263", 3, 0xC0A80001, 7},
        {"an unreadable IncIp keeps the current one", {}, "x", 12, 0xC0A80006, 12},
    };
    for (const Case& c : cases) {
        IniFile ini;
        if (c.macKey) ini.WriteString("IP", "02:1a:2b:3c:4d:5e", *c.macKey);  // any case
        if (c.incKey) ini.WriteString("IP", "IncIp", *c.incKey);
        std::uint8_t inc = c.incBefore;
        EXPECT_EQ(PreferredUnitAddress(&ini, mac, 0xC0A800FA, inc), c.address) << c.what;
        EXPECT_EQ(inc, c.incAfter) << c.what;
    }
    std::uint8_t inc = 7;
    EXPECT_EQ(PreferredUnitAddress(nullptr, mac, 0xC0A800FA, inc), 0xC0A80001u)
        << "192.168.0.250 + 7 is 192.168.0.1, not an address in 192.168.1.x";
}

TEST(DevDiscovery, AddressSearchSkipsWhatIsTakenAndEnds) {
    const std::vector<std::uint32_t> own{0xC0A80005};
    std::vector<std::uint32_t> asked;
    auto lockedUpTo = [&](std::uint32_t last) {
        // Taken means that this claim succeeded and ends the search, while Busy sends it on to the
        // next address. The limit is captured by copy because the outer parameter is gone when the
        // search calls back.
        return [&, last](std::uint32_t ip) {
            asked.push_back(ip);
            return (ip & 0xFF) <= last ? AddressClaim::Busy : AddressClaim::Taken;
        };
    };

    // In use by another host, then held by another copy: moved up past both.
    const std::vector<std::uint32_t> inUse{0xC0A80008};
    AddressSearch s = FindUnitAddress(0xC0A80008, inUse, own, lockedUpTo(9));
    EXPECT_EQ(s.outcome, AddressSearch::Found);
    EXPECT_EQ(s.address, 0xC0A8000Au);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{0xC0A80009, 0xC0A8000A}));

    // Never .255, .0 or the PC's own address.
    asked.clear();
    // From .255 the search wraps to .1, finds .1 to .4 busy, passes over the PC's .5 without
    // asking and claims .6.
    s = FindUnitAddress(0xC0A800FF, {}, own, lockedUpTo(4));
    EXPECT_EQ(s.address, 0xC0A80006u);
    EXPECT_EQ(asked.front(), 0xC0A80001u);
    for (std::uint32_t ip : asked) EXPECT_NE(ip, own[0]);

    // Every address held: the search ends, having asked each at most once.
    asked.clear();
    s = FindUnitAddress(0xC0A80001, inUse, own, [&](std::uint32_t ip) {
        asked.push_back(ip);
        return AddressClaim::Busy;
    });
    EXPECT_EQ(s.outcome, AddressSearch::Exhausted);
    EXPECT_EQ(asked.size(), 254u - 2u);  // .1-.254 less own and in use

    // A lock that cannot be made ends the search with that address.
    s = FindUnitAddress(0xC0A80010, {}, own, [](std::uint32_t) { return AddressClaim::Failed; });
    EXPECT_EQ(s.outcome, AddressSearch::Failed);
    EXPECT_EQ(s.address, 0xC0A80010u);
}

TEST(DevLink, ErrorTexts) {
    // The number in brackets is the second argument, a system error code in the adapter test
    // below, and is left out when not given.
    EXPECT_EQ(InitDeviceErrorText(12, 11), "InitDevice 12 (11)");
    EXPECT_EQ(InitDeviceErrorText(25), "InitDevice 25");
}

// No packet leaves in these: the adapter's address is not on this machine, so the very
// first bind fails, or there is no adapter at all (which the text then names).
TEST(DevLink, FailsBeforeSendingAndNamesTheMissingAdapter) {
    AdapterInfo foreign;
    foreign.name = "test0";
    foreign.index = 9999;
    foreign.address = 0xC0000201;  // 192.0.2.1, documentation only
    std::vector<AdapterInfo> list{foreign};
    DevLinkOptions options;
    // The list is captured by reference, so clearing it further down changes what the second
    // InitDevice sees.
    options.listAdapters = [&list] { return list; };
    DevLink link(options);

    IniFile ini;
    ini.WriteString("IP", "AdapterName", "test0");
    EXPECT_FALSE(link.InitDevice(&ini));
    EXPECT_EQ(link.ErrorText(), InitDeviceErrorText(8, EADDRNOTAVAIL));
    EXPECT_FALSE(link.Connected());
    // A failed connection must leave the configured adapter name as it was.
    EXPECT_EQ(ini.ReadString("IP", "AdapterName", ""), "test0");

    list.clear();
    EXPECT_FALSE(link.InitDevice(&ini));
    EXPECT_EQ(link.ErrorText(), kNoAdapterText) << "the box and the log say why";

    // The exchange calls refuse quietly while nothing is open.
    link.CloseDevice();
    std::uint8_t buf[8];
    EXPECT_FALSE(link.SendData(buf, 1, 0, false));
    EXPECT_FALSE(link.SendData(buf, 1, 5, false));
    EXPECT_FALSE(link.RecvData(buf, 1, 0));
    EXPECT_FALSE(link.ReadBlock(buf, sizeof buf, false));
    EXPECT_FALSE(link.DrainSocket(-1));
}

TEST(DevLink, NoAdapterInTheNarrowedListMeansNoConnection) {
    const char* saved = std::getenv(kAdaptersEnvVar);
    // The text is copied before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards.
    const std::optional<std::string> keep =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv(kAdaptersEnvVar, "", 1);  // set, naming nothing
    DevLink link;
    EXPECT_FALSE(link.InitDevice(nullptr));
    EXPECT_TRUE(link.Adapters().empty());
    EXPECT_EQ(link.ErrorText(), kNoAdapterText);
    // An empty variable and an absent one differ, since the empty one hides all adapters, so an
    // absent one is removed again. The checks above are EXPECT, not ASSERT, so a failure still
    // reaches this point.
    if (keep)
        ::setenv(kAdaptersEnvVar, keep->c_str(), 1);
    else
        ::unsetenv(kAdaptersEnvVar);
}

}  // namespace
}  // namespace vx
