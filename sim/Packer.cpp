/*
 * Lays sample codes and synchronisation bytes out as the unit's packets, and builds the headers
 * that describe them. PackPayload fills one packet by asking the source for each stream position;
 * PackFrame and WriteRecorderStream repeat it over consecutive packets, into memory or a file.
 * Both take the packet range from the header, so MakeAdcPrm comes first, then SetFrame or
 * SetRecord, and only then the packing. The scan and packet conversions rest on one rule: sample k
 * of the stream is position k mod n of scan k div n.
 */
#include "sim/Packer.h"

#include "core/acquisition/StartBlock.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace vx {

void PackPairs(const std::uint16_t* codes, std::size_t count, std::uint8_t* out) {
    // Codes 0xABC and 0x123 become the bytes BC 1A 23. With an odd count the last code is not
    // written.
    for (std::size_t j = 0; j + 1 < count; j += 2) {
        const unsigned x = codes[j] & 0xFFFu, y = codes[j + 1] & 0xFFFu;
        *out++ = static_cast<std::uint8_t>(x & 0xFF);
        *out++ = static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4));
        *out++ = static_cast<std::uint8_t>(y & 0xFF);
    }
}

std::int64_t PacketOfScan(int n, std::int64_t scan) {
    // Scan 100 of 6 positions starts at stream sample 600, which lies in packet 1.
    return scan * n / kPacketSamples;
}

std::int64_t LastPacketOfScans(int n, std::int64_t endScan) {
    // The -1 names the last sample itself rather than the one after it: 512 scans of one channel
    // end at sample 511, still in packet 0.
    return (endScan * n - 1) / kPacketSamples;
}

std::int64_t ScansInPackets(int n, std::int64_t packets) {
    // Rounds down, so a scan that runs on into the next packet is not counted: one packet of
    // 6-position scans holds 85 whole scans and two samples of the next.
    return packets * kPacketSamples / n;
}

void PackPayload(const TAdcPrm& h, const TPackSource& src, std::int64_t packet, std::uint8_t* out) {
    // Keeps the modulo below from dividing by zero and the position inside the scan list.
    const int n = std::clamp<int>(h.ScanCount, 1, kAnalogChannels);
    std::uint16_t codes[kPacketSamples];
    for (int j = 0; j < kPacketSamples; ++j) {
        // Counts along the whole stream, not the packet, because a scan may straddle two packets.
        // With n = 6, packet 1 begins at sample 512, which is position 2 of scan 85.
        const std::int64_t k = packet * kPacketSamples + j;
        const int position = static_cast<int>(k % n);
        codes[j] = src.Code ? src.Code(h.ScanList[position], position, k / n) : 0;
    }
    PackPairs(codes, kPacketSamples, out);
    const std::int64_t S = h.SyncBytes;
    for (std::int64_t i = 0; i < S; ++i)
        out[kPacketSampleBytes + i] = src.Sync ? src.Sync(packet * S + i) : 0;
}

std::vector<std::uint8_t> PackDatagram(std::uint32_t sequence,
                                       std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> d(kSequenceBytes + payload.size());
    // Sequence 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < kSequenceBytes; ++i) d[i] = static_cast<std::uint8_t>(sequence >> (8 * i));
    std::copy(payload.begin(), payload.end(), d.begin() + kSequenceBytes);
    return d;
}

std::vector<std::uint8_t> PackFrame(const TAdcPrm& h, const TPackSource& src) {
    const std::size_t payload = kPacketSampleBytes + h.SyncBytes;
    const std::int64_t first = PacketOfScan(h.ScanCount, h.FirstSample);
    const auto packets = static_cast<std::size_t>(std::max(h.Packets, 0));
    std::vector<std::uint8_t> buf(packets * payload);
    for (std::size_t p = 0; p < packets; ++p)
        PackPayload(h, src, first + static_cast<std::int64_t>(p), buf.data() + p * payload);
    return buf;
}

bool WriteRecorderStream(int fd, std::int64_t offset, const TAdcPrm& h, const TPackSource& src) {
    const std::size_t payload = kPacketSampleBytes + h.SyncBytes;
    const std::int64_t first = PacketOfScan(h.ScanCount, h.FirstSample);
    // Packets go out in batches so a long stream needs neither one huge buffer nor one
    // system call per packet.
    constexpr std::int64_t kBatch = 1024;
    std::vector<std::uint8_t> buf(kBatch * payload);
    std::int64_t at = offset;
    for (std::int64_t p = 0; p < h.Packets;) {
        const std::int64_t m = std::min<std::int64_t>(kBatch, h.Packets - p);
        for (std::int64_t i = 0; i < m; ++i) PackPayload(h, src, first + p + i, &buf[i * payload]);
        const std::size_t bytes = static_cast<std::size_t>(m) * payload;
        std::size_t done = 0;
        // pwrite may take fewer bytes than offered, so the rest is offered again at the matching
        // file offset. It leaves the descriptor's own file position alone.
        while (done < bytes) {
            const ssize_t w = ::pwrite(fd, buf.data() + done, bytes - done, at + done);
            if (w < 0 && errno == EINTR) continue;
            // A result of 0 counts as failure too, since retrying it could loop forever. Batches
            // written before a failure stay in the file.
            if (w <= 0) return false;
            done += static_cast<std::size_t>(w);
        }
        at += static_cast<std::int64_t>(bytes);
        p += m;
    }
    return true;
}

// ---- headers ----

TUnitClock UnitClock(int enabled, int scanned, double rate) {
    // The registration's own derivation, from a header with that channel layout.
    TAdcPrm h;
    const int n = std::clamp(scanned, 1, kAnalogChannels);
    h.ScanCount = static_cast<std::uint8_t>(n);
    h.ChannelsOn = static_cast<std::uint8_t>(std::clamp(enabled, 1, n));
    // Positions past the enabled channels repeat channel 0, standing in for the repeated entries
    // of a real scan list.
    for (int i = 0; i < n; ++i) h.ScanList[i] = static_cast<std::uint8_t>(i < h.ChannelsOn ? i : 0);
    h.Rate = rate;
    const TStartTiming t = MakeStartTiming(h);
    TUnitClock k;
    k.Rate = t.Rate;
    k.SyncRate = t.SyncRate;
    k.SyncBytes = t.SyncBytes;
    k.Averaging = t.Averaging;
    return k;
}

TAdcPrm MakeAdcPrm(std::span<const int> channels, double rate) {
    TAdcPrm h;
    int count = 0;
    for (int c = 0; c < kAnalogChannels; ++c) {
        // Walking the channel numbers rather than the request sorts the scan list and ignores
        // duplicates and numbers out of range.
        if (std::find(channels.begin(), channels.end(), c) == channels.end()) continue;
        h.ChannelOn[c] = 1;
        h.ScanList[count++] = static_cast<std::uint8_t>(c);
    }
    h.ChannelsOn = h.ScanCount = static_cast<std::uint8_t>(count);
    // Channels 0 to 4 are scanned as 0 1 2 3 4 2.
    if (count == 5) {
        h.ScanList[5] = h.ScanList[2];
        h.ScanCount = 6;
    } else if (count == 7) {
        h.ScanList[7] = h.ScanList[1];
        h.ScanCount = 8;
    }
    // With no channel on, the clock is still derived, as for a scan of one.
    const TUnitClock k = UnitClock(count, std::max<int>(h.ScanCount, 1), rate);
    h.Rate = k.Rate;
    h.SyncRate = k.SyncRate;
    h.SyncBytes = static_cast<std::uint16_t>(k.SyncBytes);
    h.PacketBytes = static_cast<std::uint16_t>(kPacketSampleBytes + k.SyncBytes);
    // Codes fall as the voltage rises: negative gains, the offset is the top of the range.
    for (int c = 0; c < kAnalogChannels; ++c) {
        h.Gain[c] = -(10.0 + c) / 2048.0;
        h.Offset[c] = 10.0 + c;
    }
    h.Gain[kSyncChannel] = -20.0 / 256.0;
    h.Offset[kSyncChannel] = 10.0;
    return h;
}

void SetFrame(TAdcPrm& h, std::int64_t firstSample, std::uint32_t samples) {
    const int n = std::max<int>(h.ScanCount, 1);
    h.Recorder = 0;
    h.FirstSample = firstSample;
    h.Samples = samples;
    h.RecordLength = static_cast<std::int32_t>(std::min<std::uint32_t>(samples, INT32_MAX));
    // Without the test for 0, an empty frame at scan 100 of 6 positions would still count one
    // packet. For 100 scans from there, samples 600 to 1199 lie in packets 1 and 2, so Packets is
    // 2.
    h.Packets = samples == 0
                    ? 0
                    : static_cast<std::int32_t>(LastPacketOfScans(n, firstSample + samples) -
                                                PacketOfScan(n, firstSample) + 1);
}

void SetRecord(TAdcPrm& h, std::int64_t firstSample, std::int64_t packets) {
    const int n = std::max<int>(h.ScanCount, 1);
    h.Recorder = 1;
    h.FirstSample = firstSample;
    h.Packets = static_cast<std::int32_t>(packets);
    // With n = 6, a record from scan 100 starts in packet 1; after 2 packets the stream holds 256
    // whole scans, so Samples is 156. After 0 packets the difference is 85 - 100, which the clamp
    // turns into 0.
    const std::int64_t whole = ScansInPackets(n, PacketOfScan(n, firstSample) + packets);
    h.Samples =
        static_cast<std::uint32_t>(std::clamp<std::int64_t>(whole - firstSample, 0, UINT32_MAX));
}

}  // namespace vx
