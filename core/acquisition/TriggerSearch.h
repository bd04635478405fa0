// Where frames lie in a registration's sample stream, and the search for the trigger
// point. Pure logic over packet payloads; the writer thread runs it on the ring.
//
// Stream sample k (scan k div n, scan position k mod n) lies in packet k div 512, as
// sample k mod 512 of its 256 three-byte pairs. The formulas of the registration over
// q = 1.5 n bytes per scan all reduce to these whole-number relations.
#pragma once

#include <cstdint>

#include "core/samples/AdcPrm.h"

namespace vx {

// Packet holding the first sample of scan s.
std::int64_t FirstPacketOfScan(int n, std::int64_t scan);
// Packet holding the last sample of scan s.
std::int64_t LastPacketOfScan(int n, std::int64_t scan);
// The first scan that starts at or after the end of packets 0 .. packets - 1.
std::int64_t ScanAfterPackets(int n, std::int64_t packets);
// Whole scans in packets 0 .. packets - 1.
std::int64_t WholeScans(int n, std::int64_t packets);
// The 12-bit code of sample j (0..511) of a payload.
std::uint16_t SampleCode(const std::uint8_t* payload, int j);

// The trigger settings of a header (bytes 58-70), which the oscilloscope may change
// between frames.
struct TTriggerSettings {
    std::int32_t RecordLength = 0;
    std::uint32_t PreTrigger = 0;
    std::uint8_t TriggerOn = 0;
    std::uint8_t TriggerPos = 0;
    std::uint8_t TriggerFalling = 0;
    std::int16_t TriggerLevel = 0;
};
TTriggerSettings TriggerSettingsOf(const TAdcPrm& h);
void ApplyTriggerSettings(TAdcPrm& h, const TTriggerSettings& s);

// The trigger channel is searched sample by sample for a pass through a window around
// the level: with edge 0 the code must first rise above the window and then fall below
// it (the voltage rises, as codes fall with it); otherwise first fall below, then rise
// above. The trigger point is the sample nearest the level in the last pass through the
// window before the code left it on the far side.
class TTriggerSearch {
public:
    // Searches from scan `scan` on; h gives n, S, trigger position, edge and level. A
    // position that is neither a scan position nor 8 never triggers.
    void Start(const TAdcPrm& h, std::int64_t scan);
    // The packet to scan next.
    std::int64_t Packet() const { return packet_; }
    // Scans the trigger channel's samples in packet Packet() (payload: 768 + S bytes).
    // True when the trigger was found; otherwise the search moves on to the next packet.
    bool Scan(const std::uint8_t* payload);
    // The trigger point as a scan of the stream; valid after Scan returned true.
    std::int64_t TriggerScan() const { return trigger_; }
    // No trigger point found from now on can lie before this scan.
    std::int64_t EarliestTrigger() const;

private:
    // One sample of the trigger channel at position pos; true when the search ended.
    bool Take(int v, std::int64_t pos);
    std::int64_t ScanOfSyncByte(std::int64_t t) const;

    int n_ = 1;
    int S_ = 0;
    int channel_ = 0;  // scan position, or 8 for the synchronisation channel
    bool valid_ = false;
    int level_ = 0, low_ = 0, high_ = 0;
    bool armed_ = false, crossed_ = false;
    int best_ = 65535;
    std::int64_t bestPos_ = 0;
    std::int64_t crossPos_ = 0;
    std::int64_t pos_ = 0;  // next scan (analogue) or synchronisation byte
    std::int64_t packet_ = 0;
    std::int64_t trigger_ = 0;
};

}  // namespace vx
