// The clock settings and the start block derived from an acquisition header.
#include "core/acquisition/StartBlock.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <vector>

#include "core/link/DevCmd.h"

namespace vx {
namespace {

// Builds a header from the enabled count, the scan order and the rate; the other fields keep their
// defaults. The count is given apart from the list because the two can differ: five enabled
// channels scan six positions, {0, 1, 2, 3, 4, 2}, with one repeated.
TAdcPrm Header(int enabled, std::initializer_list<int> scan, double rate) {
    TAdcPrm h;
    h.ChannelsOn = static_cast<std::uint8_t>(enabled);
    h.ScanCount = static_cast<std::uint8_t>(scan.size());
    int k = 0;
    for (const int c : scan) {
        h.ScanList[k++] = static_cast<std::uint8_t>(c);
        // The scan entry serves as an index here, so it must be a valid channel number. A repeated
        // channel just sets its mark again.
        h.ChannelOn[c] = 1;
    }
    h.Rate = rate;
    return h;
}

// "07 17 | 0100" as bytes; blanks and bars only guide the eye.
std::vector<std::uint8_t> Hex(std::string_view text) {
    std::vector<std::uint8_t> out;
    // The high digit waiting for its partner, or -1 when the next digit starts a byte.
    int half = -1;
    for (const char ch : text) {
        // Setting bit 0x20 turns an upper-case letter into lower case, so 'A' gives 10 as 'a'
        // does; -1 marks a separator.
        const int v =
            std::isxdigit(static_cast<unsigned char>(ch))
                ? (std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (ch | 0x20) - 'a' + 10)
                : -1;
        // Skipping leaves half as it is, so a separator may even stand between the two digits of a
        // byte. A last digit without a partner adds nothing.
        if (v < 0) continue;
        if (half < 0) {
            half = v;
        } else {
            // For "17" half is 1 and v is 7, which gives 23, the fast mode's number in the tables
            // below.
            out.push_back(static_cast<std::uint8_t>(half * 16 + v));
            half = -1;
        }
    }
    return out;
}

// The divider is 72e6 / rate - 1, truncated and kept within 1 to 65535: 1 MHz gives 72 - 1 = 71.
TEST(ClockDivider, ClampsToSixteenBits) {
    EXPECT_EQ(ClockDivider(1e6), 71);
    EXPECT_EQ(ClockDivider(8e5), 89);
    EXPECT_EQ(ClockDivider(72e6), 1);     // 0 is raised to 1
    EXPECT_EQ(ClockDivider(1), 65535);    // far below the clock's range
    EXPECT_EQ(ClockDivider(980000), 72);  // 72.47: truncated
}

// Compares the result of MakeStartTiming with a table of settings; the sizes, limits and waits
// that follow from them are worked out again in the loop.
TEST(StartTiming, RateAndChannelTable) {
    struct Case {
        const char* what;
        int enabled;
        std::initializer_list<int> scan;
        double rate;
        // expected
        int command, mode, sub, b, D;
        // The scan rate the dividers really give: 72 MHz / (D + 1), divided by b as well when
        // averaging. D = 479 and b = 3 give 150 kHz / 3 = 50 kHz. The fast-mode rows have D = 0
        // and keep the rate asked for.
        double achieved;
        // A packet lasts T ticks of 281250 Hz. S must divide T, and the sync divider is T / S - 1.
        // One channel at 1 MHz has T = 512 * 281250 / 1e6 = 144, so S = 16 gives 144 / 16 - 1 = 8.
        int S, syncDivider;
        // This is 281250 / (syncDivider + 1), which puts exactly S bytes into a packet: 281250 / 9
        // = 31250 per second, or 16 bytes in 512 us.
        double syncRate;
        // Channels in each group less one, so 0 stands both for a group of one channel and for an
        // unused group.
        std::uint8_t groups[3];
        // Five bits per channel, the group's first channel lowest. Outside the fast mode the scan
        // positions are dealt to the groups in turn: with two groups, {1, 3, 5, 7} gives channels
        // 1 and 5 (codes 11 and 1) to the first, and 3 and 7 (codes 13 and 3) to the second.
        std::uint32_t words[3];
    };
    // Command 7 goes with b = 1 and command 8 with averaging, where the sub-mode in these rows
    // equals the number of scanned positions. The 70 kHz row falls back to command 7: 72e6 / 70000
    // - 1 = 1027.57 is cut to 1027, so the achieved rate is slightly above the one asked for.
    const Case cases[] = {
        {"1 MHz, one channel: no averaging",
         1,
         {0},
         1e6,
         7,
         0,
         0,
         1,
         71,
         1e6,
         16,
         8,
         31250,
         {0, 0, 0},
         {10, 0, 0}},
        {"100 kHz, one channel: b = 10 hits the rate",
         1,
         {0},
         1e5,
         8,
         0,
         1,
         10,
         71,
         1e5,
         240,
         5,
         46875,
         {0, 0, 0},
         {10, 0, 0}},
        {"3 MHz, one channel: fast mode, sub-mode 7",
         1,
         {0},
         3e6,
         7,
         23,
         7,
         1,
         0,
         3e6,
         8,
         5,
         46875,
         {0, 0, 0},
         {10, 10, 10}},
        {"6 MHz, one channel: fast mode, sub-mode 1",
         1,
         {3},
         6e6,
         7,
         23,
         1,
         1,
         0,
         6e6,
         4,
         5,
         46875,
         {0, 0, 0},
         {13, 13, 13}},
        {"3 MHz, two channels: each group rotated",
         2,
         {0, 1},
         3e6,
         7,
         23,
         1,
         1,
         0,
         3e6,
         4,
         5,
         46875,
         {1, 1, 1},
         {10 | 11 << 5, 11 | 10 << 5, 10 | 11 << 5}},
        {"T = 180: S 16, 14, then 12",
         1,
         {0},
         8e5,
         7,
         0,
         0,
         1,
         89,
         8e5,
         12,
         14,
         18750,
         {0, 0, 0},
         {10, 0, 0}},
        {"three channels, averaging",
         3,
         {0, 2, 5},
         1e5,
         8,
         22,
         3,
         3,
         239,
         1e5,
         80,
         5,
         46875,
         {0, 0, 0},
         {10, 12, 1}},
        {"five channels scan six",
         5,
         {0, 1, 2, 3, 4, 2},
         5e4,
         8,
         22,
         6,
         3,
         479,
         5e4,
         80,
         5,
         46875,
         {1, 1, 1},
         {10 | 13 << 5, 11 | 0 << 5, 12 | 12 << 5}},
        {"four channels, two groups",
         4,
         {1, 3, 5, 7},
         2.5e5,
         7,
         6,
         0,
         1,
         287,
         2.5e5,
         16,
         8,
         31250,
         {1, 1, 0},
         {11 | 1 << 5, 13 | 3 << 5, 0}},
        {"eight channels at their highest rate",
         8,
         {0, 1, 2, 3, 4, 5, 6, 7},
         5e5,
         7,
         6,
         0,
         1,
         143,
         5e5,
         6,
         5,
         46875,
         {3, 3, 0},
         {10 | 12 << 5 | 0 << 10 | 2 << 15, 11 | 13 << 5 | 1 << 10 | 3 << 15, 0}},
        {"seven channels scan eight, 1 kHz",
         7,
         {0, 1, 2, 3, 4, 5, 6, 1},
         1e3,
         8,
         6,
         8,
         125,
         575,
         1e3,
         60,
         299,
         937.5,
         {3, 3, 0},
         {10 | 12 << 5 | 0 << 10 | 2 << 15, 11 | 13 << 5 | 1 << 10 | 11 << 15, 0}},
        {"70 kHz is not reachable with averaging: the nearest rate without",
         1,
         {0},
         7e4,
         7,
         0,
         0,
         1,
         1027,
         72e6 / 1028,
         8,
         256,
         281250.0 / 257,
         {0, 0, 0},
         {10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TStartTiming t = MakeStartTiming(Header(c.enabled, c.scan, c.rate));
        ASSERT_TRUE(t.Valid());
        EXPECT_EQ(t.Command, c.command);
        EXPECT_EQ(t.AdcMode, c.mode);
        EXPECT_EQ(t.SubMode, c.sub);
        EXPECT_EQ(t.Averaging, c.b);
        EXPECT_EQ(t.Divider, c.D);
        EXPECT_DOUBLE_EQ(t.Rate, c.achieved);
        EXPECT_EQ(t.SyncBytes, c.S);
        EXPECT_EQ(t.SyncDivider, c.syncDivider);
        EXPECT_DOUBLE_EQ(t.SyncRate, c.syncRate);
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(t.GroupChannels[g], c.groups[g]) << "group " << g;
            EXPECT_EQ(t.ChannelWords[g], c.words[g]) << "group " << g;
        }
        // 512 samples of 12 bits take 768 bytes, the sync bytes follow, and 4 more bytes complete
        // the packet: S = 16 gives 784 and 788.
        EXPECT_EQ(t.Payload, 768 + c.S);
        EXPECT_EQ(t.PacketSize, 772 + c.S);
        // Both slot counts are powers of two, as TAdcRing::Reserve demands.
        EXPECT_EQ(t.RingSlots, c.command == 7 ? 65536u : 32768u);
        EXPECT_EQ(t.GapLimit, c.command == 7 ? 64 : 32);
        // Scanned positions count here, not enabled channels: seven channels scanning eight fill a
        // packet in 512 / 8 = 64 scans.
        const int n = static_cast<int>(c.scan.size());
        EXPECT_DOUBLE_EQ(t.PacketPeriod, 512.0 / (n * c.achieved));
        // One packet period in whole milliseconds plus 100: the 1 kHz row gives 64 + 100 = 164,
        // while at 1 MHz 0.512 ms is cut to 0, leaving 100.
        EXPECT_EQ(t.ReceiveTimeoutMs,
                  static_cast<int>(std::trunc(512000.0 / n / c.achieved)) + 100);
        // Two packet periods in whole milliseconds, but at least 10: 128 in the 1 kHz row, 10 at 1
        // MHz, where two periods last 1.024 ms.
        EXPECT_EQ(t.AnswerWaitMs,
                  std::max(static_cast<int>(std::trunc(1024000.0 / n / c.achieved)), 10));
    }
}

// Pins the layout byte by byte before reading the block back, because a mistake made alike in
// encoding and decoding would pass a round trip.
TEST(StartTiming, BlockBytes) {
    TAdcPrm h = Header(1, {0}, 1e5);
    h.SyncDetectors = 3;
    // Nine different codes, so that two of them swapped in the copy would not compare equal.
    for (int i = 0; i < 9; ++i) h.SetRangeCode(i, static_cast<std::uint8_t>(0x10 + i));
    h.DifCh6 = 1;
    h.PgaCh8 = 5;
    const TStartTiming t = MakeStartTiming(h);
    ASSERT_TRUE(t.Valid());
    const std::vector<std::uint8_t> head(t.Block.begin(), t.Block.begin() + 27);
    // Command, mode and sub-mode; D and the sync divider, two bytes each, low byte first; three
    // group counts; three four-byte channel words; b and S, two bytes each; the detector count.
    // That makes 3 + 4 + 3 + 12 + 4 + 1 = 27.
    EXPECT_EQ(head, (std::vector<std::uint8_t>{8, 0, 1, 71, 0, 5, 0, 0, 0,  0, 10,  0, 0, 0,
                                               0, 0, 0, 0,  0, 0, 0, 0, 10, 0, 240, 0, 3}));
    const TAdcPrmBytes raw = EncodeAdcPrm(h);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(t.Block[27 + i], raw[18 + i]) << "header byte " << 18 + i;

    TStartRequest back;
    ASSERT_TRUE(DecodeStartBlock(t.Block, back));
    EXPECT_EQ(back.Command, 8);
    EXPECT_EQ(back.Scanned, 1);
    EXPECT_EQ(back.SyncBytes, 240);
    // This agrees with D = 71 and b = 10 in the block: 72e6 / 72 / 10 = 1e5.
    EXPECT_DOUBLE_EQ(back.Rate, 1e5);
    EXPECT_DOUBLE_EQ(back.PacketPeriod, 512.0 / 1e5);
    EXPECT_EQ(back.Detectors, 3);
}

// The fast mode takes any rate of 3 MHz or more, however many channels are scanned, as
// long as the enabled channels' codes fit one 32-bit word: each group gets all of them,
// rotated by the group's number. Expected bytes worked out by hand.
TEST(StartTiming, FastModeWithSeveralChannels) {
    struct Case {
        const char* what;
        int enabled;
        std::initializer_list<int> scan;
        double rate;
        // Bytes 0-25 in hexadecimal: command, mode, sub-mode | D | sync divider |
        // channels minus one per group | three channel words | b | S.
        const char* head;
    };
    // The channel words stand low byte first in the text, so 0x1858A reads 8A850100.
    const Case cases[] = {
        // Codes 10 12 1 3. T = 6 ticks: S 4 does not divide it, 2 does; divider 6/2 - 1.
        // Words 10|12<<5|1<<10|3<<15 = 0x1858A, 12|1<<5|3<<10|10<<15 = 0x50C2C,
        // 1|3<<5|10<<10|12<<15 = 0x62861.
        {"4 ch at 6 MHz",
         4,
         {0, 2, 5, 7},
         6e6,
         "07 17 01 | 0000 | 0200 | 03 03 03 | 8A850100 2C0C0500 61280600 | 0100 | 0200"},
        // Codes 10 11 13 0 2 (the repeated sixth position is not in the words). T = 8: S 4,
        // divider 1. Words 10|11<<5|13<<10|2<<20 = 0x20356A, 11|13<<5|2<<15|10<<20 =
        // 0xA101AB, 13|2<<10|10<<15|11<<20 = 0xB5080D.
        {"5 enabled (n = 6) at 3 MHz",
         5,
         {0, 1, 3, 4, 6, 3},
         3e6,
         "07 17 01 | 0000 | 0100 | 04 04 04 | 6A352000 AB01A100 0D08B500 | 0100 | 0400"},
        // Thirty bits per word: 10|11<<5|12<<10|13<<15|0<<20|1<<25 = 0x206B16A and its
        // rotations 0x1410358B, 0x16A081AC. T = 4: S 4, divider 0.
        {"6 ch at 6 MHz",
         6,
         {0, 1, 2, 3, 4, 5},
         6e6,
         "07 17 01 | 0000 | 0000 | 05 05 05 | 6AB10602 8B351014 AC81A016 | 0100 | 0400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAdcPrm h = Header(c.enabled, c.scan, c.rate);
        h.SyncDetectors = 2;
        for (int i = 0; i < 9; ++i) h.SetRangeCode(i, static_cast<std::uint8_t>(0x21 + i));
        const TStartTiming t = MakeStartTiming(h);
        ASSERT_TRUE(t.Valid());
        EXPECT_EQ(std::vector<std::uint8_t>(t.Block.begin(), t.Block.begin() + 26), Hex(c.head));
        // The detector count follows S and is not part of the hexadecimal text.
        EXPECT_EQ(t.Block[26], 2);
        const TAdcPrmBytes raw = EncodeAdcPrm(h);
        for (int i = 0; i < 22; ++i)
            EXPECT_EQ(t.Block[27 + i], raw[18 + i]) << "header byte " << 18 + i;
        EXPECT_EQ(t.Rate, c.rate);  // the fast mode leaves the rate as asked

        // The simulated unit scans what the program unpacks.
        TStartRequest r;
        ASSERT_TRUE(DecodeStartBlock(t.Block, r));
        ASSERT_EQ(r.Scanned, static_cast<int>(c.scan.size()));
        int k = 0;
        // In the five-channel case this includes channel 3 at the sixth position, which the
        // channel words leave out.
        for (const int channel : c.scan) EXPECT_EQ(r.ScanList[k++], channel) << "position " << k;
        EXPECT_DOUBLE_EQ(r.Rate, c.rate);
        EXPECT_DOUBLE_EQ(r.PacketPeriod, t.PacketPeriod);
    }
}

// The simulated unit reads back what the program sends, for every layout of channels.
TEST(StartTiming, DecodesWhatItEncodes) {
    struct Case {
        int enabled;
        std::initializer_list<int> scan;
        double rate;
    };
    // Scan lengths of 1, 2, 3, 4, 6 and 8. Five positions are refused, so five channels scan six.
    const Case cases[] = {{1, {4}, 1e6},
                          {1, {2}, 6e6},
                          {2, {3, 6}, 3e6},
                          {2, {0, 7}, 1e6},
                          {3, {1, 2, 3}, 2e5},
                          {4, {0, 1, 2, 3}, 1e6},
                          {5, {0, 1, 2, 3, 4, 2}, 1e5},
                          {6, {0, 1, 2, 3, 4, 5}, 1e5},
                          {8, {0, 1, 2, 3, 4, 5, 6, 7}, 2e4}};
    for (const Case& c : cases) {
        const TAdcPrm h = Header(c.enabled, c.scan, c.rate);
        const TStartTiming t = MakeStartTiming(h);
        ASSERT_TRUE(t.Valid());
        TStartRequest r;
        ASSERT_TRUE(DecodeStartBlock(t.Block, r)) << c.rate;
        EXPECT_EQ(r.Scanned, h.ScanCount);
        for (int k = 0; k < h.ScanCount; ++k) EXPECT_EQ(r.ScanList[k], h.ScanList[k]);
        // The tolerance is relative, so it narrows with the period: one channel at 1 MHz has 0.512
        // ms and may differ by 0.512 us.
        EXPECT_NEAR(r.PacketPeriod, t.PacketPeriod, 1e-3 * t.PacketPeriod);
    }
    std::array<std::uint8_t, kStartBlockSize> bad{};
    TStartRequest r;
    EXPECT_FALSE(DecodeStartBlock(bad, r)) << "command 0";
    // BlockBytes lays out 27 + 22 = 49 bytes, so 48 are one too few.
    EXPECT_FALSE(DecodeStartBlock(std::span(bad).first(48), r)) << "short";
}

TEST(StartTiming, RefusesHeadersItCannotStart) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        TAdcPrm h;
        StartRefusal why;
    };
    TAdcPrm badScan = Header(2, {0, 1}, 1e5);
    // Changed after the build because Header would also use the 8 as an index into ChannelOn.
    badScan.ScanList[1] = 8;
    // The slow rows fail at different steps. Eight channels average down from 125 kHz, so 1 Hz
    // needs b = 125000, beyond 65535. At 2 Hz b = 62500 fits, but T is 9000000 ticks, and S = 60,
    // as in the 1 kHz row above, would need a sync divider of 149999. In the fast mode seven codes
    // of five bits take 35 bits, more than one word holds.
    const Case cases[] = {
        {"no channel", Header(0, {}, 1e5), StartRefusal::Channels},
        {"five scanned", Header(5, {0, 1, 2, 3, 4}, 1e5), StartRefusal::Channels},
        {"more enabled than scanned", Header(3, {0, 1}, 1e5), StartRefusal::Channels},
        {"scan list beyond channel 7", badScan, StartRefusal::Channels},
        {"rate 0", Header(1, {0}, 0), StartRefusal::Rate},
        {"negative rate", Header(1, {0}, -1e5), StartRefusal::Rate},
        {"NaN rate", Header(1, {0}, nan), StartRefusal::Rate},
        {"averaging beyond 16 bits", Header(8, {0, 1, 2, 3, 4, 5, 6, 7}, 1),
         StartRefusal::SlowRate},
        {"sync divider beyond 16 bits", Header(8, {0, 1, 2, 3, 4, 5, 6, 7}, 2),
         StartRefusal::SlowRate},
        {"eight channels in the fast mode", Header(8, {0, 1, 2, 3, 4, 5, 6, 7}, 3.5e6),
         StartRefusal::FastChannels},
        {"seven enabled in the fast mode", Header(7, {0, 1, 2, 3, 4, 5, 6, 1}, 3e6),
         StartRefusal::FastChannels},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeStartTiming(c.h).Refusal, c.why) << c.what;
}

}  // namespace
}  // namespace vx
