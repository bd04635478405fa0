// The unit's packing of samples, the exact inverse of Unpack: codes and
// synchronisation bytes in, packets, frame buffers and recorder streams out.
//
// The 768 sample bytes of consecutive packets form one stream: stream sample k is scan
// position k mod n of scan k div n, packed two samples in three bytes. Each payload
// ends with S synchronisation bytes; packet k carries the stream's synchronisation
// bytes k S .. k S + S - 1, so byte j belongs to scan time j / r with r = S n / 512.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/samples/AdcPrm.h"

namespace vx {

inline constexpr int kPacketSampleBytes = 768;  // packed samples at the head of a payload
inline constexpr int kPacketSamples = 512;
inline constexpr int kSequenceBytes = 4;  // sequence number before the payload on the wire
inline constexpr std::uint32_t kStopSequence = 0xFFFFFFFFu;  // the unit has stopped

// What goes into the stream. Codes keep their low 12 bits.
struct TPackSource {
    // Code of stream scan `scan` at scan position `position` (channel = the scan list's
    // entry there; a repeated channel is asked once per position).
    std::function<std::uint16_t(int channel, int position, std::int64_t scan)> Code;
    // Synchronisation byte `index` of the stream; empty: zeros.
    std::function<std::uint8_t(std::int64_t index)> Sync;
};

// Packs count codes (count even) as pairs: b0 = low 8 bits of the first, b1 = its high
// 4 bits | the high 4 bits of the second << 4, b2 = low 8 bits of the second.
void PackPairs(const std::uint16_t* codes, std::size_t count, std::uint8_t* out);

// Packet of the stream that holds scan `scan`'s first sample.
std::int64_t PacketOfScan(int n, std::int64_t scan);
// Packet that holds the last sample of the scans before `endScan` (endScan > 0).
std::int64_t LastPacketOfScans(int n, std::int64_t endScan);
// Whole scans in packets 0 .. packets - 1.
std::int64_t ScansInPackets(int n, std::int64_t packets);

// Payload of stream packet `packet` as the header scans it (ScanCount, ScanList,
// SyncBytes): 768 + S bytes at out.
void PackPayload(const TAdcPrm& h, const TPackSource& src, std::int64_t packet, std::uint8_t* out);

// The datagram the unit sends: sequence number (little-endian), then the payload.
std::vector<std::uint8_t> PackDatagram(std::uint32_t sequence,
                                       std::span<const std::uint8_t> payload);

// Frame buffer as the writer thread fills it: the payloads of the packets from the one
// holding the header's first sample to the one holding its last, back to back
// (h.Packets packets; see SetFrame).
std::vector<std::uint8_t> PackFrame(const TAdcPrm& h, const TPackSource& src);

// Recorder stream as the writer thread appends it to the temporary file: h.Packets
// payloads from the packet of the header's first sample on, written at `offset`.
bool WriteRecorderStream(int fd, std::int64_t offset, const TAdcPrm& h, const TPackSource& src);

// ---- headers (test and demo aid) ----

// What the unit's clock makes of a requested rate: the achieved scan rate, the
// synchronisation rate and the synchronisation bytes per packet.
struct TUnitClock {
    double Rate = 0;
    double SyncRate = 0;
    int SyncBytes = 0;
    int Averaging = 1;
};
TUnitClock UnitClock(int enabled, int scanned, double rate);  // as StartAdc derives it

// Header for the channels switched on at the requested rate, as the oscilloscope builds
// it and the registration completes it: on flags, scan list (five channels scan six and
// seven scan eight, repeating the third and the second), rates, payload and S. Gains
// and offsets are a plausible calibration; callers change them freely.
TAdcPrm MakeAdcPrm(std::span<const int> channels, double rate);

// A frame of `samples` scans from stream scan `firstSample`: Recorder 0, FirstSample,
// Samples, RecordLength and Packets.
void SetFrame(TAdcPrm& h, std::int64_t firstSample, std::uint32_t samples);

// A record from stream scan `firstSample` after `packets` packets from its first one
// were written: Recorder 1, FirstSample, Packets, and Samples = the whole scans written.
void SetRecord(TAdcPrm& h, std::int64_t firstSample, std::int64_t packets);

}  // namespace vx
