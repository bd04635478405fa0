/*
 * Turns an acquisition header into the start block for the measuring unit, and such a block back
 * into a request. MakeStartTiming settles averaging, ADC mode, channel words, clock divider and
 * synchronisation bytes in an order where later steps build on earlier ones, and then packs them.
 * DecodeStartBlock unpacks the fields and works out the scan order and rate again. Both hold the
 * same byte offsets and channel layout, so a change to one needs the matching change in the other.
 */
#include "core/acquisition/StartBlock.h"

#include <algorithm>
#include <cmath>

#include "core/link/DevCmd.h"

namespace vx {

namespace {

constexpr std::uint32_t kLargeRing = 65536;
constexpr std::uint32_t kSmallRing = 32768;
constexpr int kLargeGap = 64;
constexpr int kSmallGap = 32;

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t Get32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// Scanned counts the oscilloscope can build: five channels scan six, seven scan eight.
bool ChannelsUsable(const TAdcPrm& h) {
    // Scan counts of 5 and 7 are refused even with as many channels enabled; the header must
    // already list them as 6 and 8.
    const int n = h.ScanCount, enabled = h.ChannelsOn;
    if (n < 1 || n > kAnalogChannels || n == 5 || n == 7) return false;
    if (!(enabled == n || (enabled == 5 && n == 6) || (enabled == 7 && n == 8))) return false;
    for (int k = 0; k < n; ++k)
        if (h.ScanList[k] >= kAnalogChannels) return false;
    return true;
}

// For rates of 1 and above the tolerance is smaller than the spacing of doubles, so only equal
// values pass.
bool SameRate(double a, double b) {
    return std::abs(a - b) <= std::max(1e-16 * std::max(std::abs(a), std::abs(b)), 1e-16);
}

int ChannelOfCode(std::uint32_t code) {
    for (int c = 0; c < kAnalogChannels; ++c)
        if (kChannelCodes[c] == code) return c;
    return -1;
}

}  // namespace

// Gives d for a clock of kAdcClock / (d + 1). Truncation picks the faster neighbour: for a ratio
// of 10.5, d is 9, which divides by 10. The clamp keeps the result at least 1 and within 16 bits.
std::uint16_t ClockDivider(double x) {
    return static_cast<std::uint16_t>(std::trunc(std::clamp(kAdcClock / x - 1, 1.0, 65535.0)));
}

TStartTiming MakeStartTiming(const TAdcPrm& h) {
    TStartTiming t;
    if (!ChannelsUsable(h)) {
        t.Refusal = StartRefusal::Channels;
        return t;
    }
    if (!std::isfinite(h.Rate) || h.Rate <= 0) {
        t.Refusal = StartRefusal::Rate;
        return t;
    }
    const int n = h.ScanCount;
    const int enabled = h.ChannelsOn;
    double rate = h.Rate;
    // Seven or eight enabled channels cannot be written into a fast-mode channel word.
    if (rate >= kFastModeRate && enabled > kCodesPerWord) {
        t.Refusal = StartRefusal::FastChannels;
        return t;
    }

    // Averaging: the largest b whose clock hits the rate exactly.
    const double b0 = std::max(std::trunc(1000000.0 / (n * rate)), 1.0);
    // Averaging is sent as 16 bits. One channel at a rate of 10 would need 100000 and is refused,
    // while a rate of 16 gives 62500.
    if (b0 > 65535) {
        t.Refusal = StartRefusal::SlowRate;
        return t;
    }
    int b = static_cast<int>(b0);
    // Counts down, so the first hit is the largest b. Without a hit b ends at 1, the plain start,
    // and the divider then rounds the rate.
    while (b > 1) {
        const std::uint16_t d = ClockDivider(b * rate);
        if (SameRate(kAdcClock / ((d + 1.0) * b), rate)) break;
        --b;
    }
    t.Averaging = static_cast<std::uint16_t>(b);
    t.Command = b == 1 ? kCmdStart : kCmdStartAveraging;

    int groups;
    if (rate >= kFastModeRate) {
        t.AdcMode = kAdcModeFast;
        groups = 3;
    } else if (enabled == 1) {
        t.AdcMode = kAdcModeSingle;
        groups = 1;
    } else if (n == 3 || n == 6) {
        t.AdcMode = kAdcModeThreeGroups;
        groups = 3;
    } else {
        t.AdcMode = kAdcModeTwoGroups;
        groups = 2;
    }

    if (t.AdcMode == kAdcModeFast) {
        t.SubMode = (enabled == 1 && rate == kFastModeRate) ? 7 : 1;
        t.Divider = 0;
        // The groups hold the same list, each turned one place further: channels A, B, C become B,
        // C, A in the second group and C, A, B in the third. Channel counts are stored less one.
        for (int g = 0; g < 3; ++g) {
            t.GroupChannels[g] = static_cast<std::uint8_t>(enabled - 1);
            for (int k = 0; k < enabled; ++k)
                t.ChannelWords[g] |= std::uint32_t{kChannelCodes[h.ScanList[(k + g) % enabled]]}
                                     << (5 * k);
        }
    } else {
        t.SubMode = t.Command == kCmdStartAveraging ? static_cast<std::uint8_t>(n) : 0;
        t.Divider = ClockDivider(b * rate);
        // The achieved rate replaces the requested one, since the packet times and synchronisation
        // clock below must follow the real clock.
        rate = kAdcClock / ((t.Divider + 1.0) * b);
        for (int g = 0; g < groups; ++g)
            t.GroupChannels[g] = static_cast<std::uint8_t>(n / groups - 1);
        // Neighbouring scan positions go to different groups. With 6 channels in 3 groups,
        // position 4 lands in word 1, bits 5 to 9.
        for (int k = 0; k < n; ++k)
            t.ChannelWords[k % groups] |= std::uint32_t{kChannelCodes[h.ScanList[k]]}
                                          << (5 * (k / groups));
    }

    // The synchronisation channel: S bytes per packet that divide the packet's ticks.
    const double ticks = std::trunc((2.0 / n) * (kAdcClock / rate));
    if (!(ticks >= 1) || ticks > 1e15) {
        t.Refusal = StartRefusal::Rate;
        return t;
    }
    const auto T = static_cast<std::int64_t>(ticks);
    // Both starting values are even and go down by 2 until S divides T or reaches 2. For a plain
    // start with T 60, S starts at 10, divides at once and gives a divider of 5; with T 50 it goes
    // from 8 down to 2.
    std::int64_t S;
    if (t.Command == kCmdStart)
        S = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(T / 7.0 / 2.0)) * 2, 4,
                                     16);
    else
        S = std::min<std::int64_t>(512 / n, T / 6) & ~std::int64_t{1};
    while (S > 2 && T % S != 0) S -= 2;
    // With averaging T is at least 288 ticks, so S never reaches 0; keep the guard for
    // hand-made headers all the same.
    if (S < 1 || T / S < 1) {
        t.Refusal = StartRefusal::Rate;
        return t;
    }
    if (T / S - 1 > 65535) {
        t.Refusal = StartRefusal::SlowRate;
        return t;
    }
    t.SyncTicks = T;
    t.SyncBytes = static_cast<std::uint16_t>(S);
    t.SyncDivider = static_cast<std::uint16_t>(T / S - 1);
    t.Rate = rate;
    t.SyncRate = kSyncClock / (t.SyncDivider + 1.0);
    t.Payload = static_cast<std::uint16_t>(kSampleBytesPerPacket + S);
    t.PacketSize = static_cast<std::uint16_t>(kSequenceNumberBytes + kSampleBytesPerPacket + S);
    t.RingSlots = t.Command == kCmdStart ? kLargeRing : kSmallRing;
    t.GapLimit = t.Command == kCmdStart ? kLargeGap : kSmallGap;
    t.PacketPeriod = kSamplesPerPacket / (n * rate);
    // Two channels at a rate of 1000 give 356 ms here and 512 ms for the answer wait. The cap of
    // 1e9 keeps the conversion within int at very low rates.
    t.ReceiveTimeoutMs = static_cast<int>(std::min(std::trunc(512000.0 / n / rate), 1e9)) + 100;
    t.AnswerWaitMs =
        std::max(static_cast<int>(std::min(std::trunc(1024000.0 / n / rate), 1e9)), 10);

    std::uint8_t* p = t.Block.data();
    p[0] = t.Command;
    p[1] = t.AdcMode;
    p[2] = t.SubMode;
    Put16(p + 3, t.Divider);
    Put16(p + 5, t.SyncDivider);
    for (int g = 0; g < 3; ++g) {
        p[7 + g] = t.GroupChannels[g];
        Put32(p + 10 + 4 * g, t.ChannelWords[g]);
    }
    Put16(p + 22, t.Averaging);
    Put16(p + 24, t.SyncBytes);
    const TAdcPrmBytes raw = EncodeAdcPrm(h);
    p[26] = raw[adcprm::SyncDetectors];
    // The span up to SyncDetectors fills the block from byte 27 and must not be longer than what
    // remains of it.
    std::copy(raw.begin() + adcprm::RangeHi, raw.begin() + adcprm::SyncDetectors, p + 27);
    return t;
}

// out is written only once the whole block has been accepted.
bool DecodeStartBlock(std::span<const std::uint8_t> bytes, TStartRequest& out) {
    if (bytes.size() != kStartBlockSize) return false;
    const std::uint8_t* p = bytes.data();
    TStartRequest r;
    r.Command = p[0];
    r.AdcMode = p[1];
    r.SubMode = p[2];
    r.Divider = Get16(p + 3);
    r.SyncDivider = Get16(p + 5);
    for (int g = 0; g < 3; ++g) {
        r.GroupChannels[g] = p[7 + g];
        r.ChannelWords[g] = Get32(p + 10 + 4 * g);
    }
    r.Averaging = Get16(p + 22);
    r.SyncBytes = Get16(p + 24);
    r.Detectors = p[26];
    std::copy(p + 27, p + kStartBlockSize, r.Config.begin());
    if (r.Command != kCmdStart && r.Command != kCmdStartAveraging) return false;
    if (r.Averaging == 0) return false;

    // Scan positions per group word, as MakeStartTiming lays them out.
    int groups;
    switch (r.AdcMode) {
        case kAdcModeFast:
        case kAdcModeSingle:
            groups = 1;  // the fast mode repeats the list in every group; the first will do
            break;
        case kAdcModeTwoGroups:
            groups = 2;
            break;
        case kAdcModeThreeGroups:
            groups = 3;
            break;
        default:
            return false;
    }
    const int perGroup = r.GroupChannels[0] + 1;
    for (int g = 1; g < groups; ++g)
        if (r.GroupChannels[g] + 1 != perGroup) return false;
    int n = perGroup * groups;
    // Checked before the loop, because n bounds the writes to ScanList and perGroup the shifts
    // within a word.
    if (n < 1 || n > kAnalogChannels || perGroup > kCodesPerWord) return false;
    for (int k = 0; k < n; ++k) {
        const int c = ChannelOfCode((r.ChannelWords[k % groups] >> (5 * (k / groups))) & 31u);
        if (c < 0) return false;
        r.ScanList[k] = static_cast<std::uint8_t>(c);
    }
    // The fast mode's words name only the enabled channels, but five channels are
    // scanned as six, the third once more, as the program lays out its scan list.
    if (r.AdcMode == kAdcModeFast && n == 5) {
        r.ScanList[5] = r.ScanList[2];
        // Must be 6 before the rate is worked out, as MakeStartTiming used the scanned count for
        // the packet's ticks.
        n = 6;
    }
    r.Scanned = n;

    // Gives back T where S divides it: a divider of 5 and 10 bytes make 60 ticks.
    const double ticksPerPacket = (r.SyncDivider + 1.0) * r.SyncBytes;
    if (r.AdcMode == kAdcModeFast) {
        if (r.SubMode == 7)
            r.Rate = kFastModeRate;
        else if (ticksPerPacket > 0)
            r.Rate = 2.0 * kAdcClock / (n * ticksPerPacket);
        else
            return false;
    } else {
        // ClockDivider gives at least 1, so MakeStartTiming does not produce a 0 outside the fast
        // mode.
        if (r.Divider == 0) return false;
        r.Rate = kAdcClock / ((r.Divider + 1.0) * r.Averaging);
    }
    r.PacketPeriod = kSamplesPerPacket / (n * r.Rate);
    out = r;
    return true;
}

}  // namespace vx
