/*
 * Converts between scans and packets and finds the trigger point in packet payloads. Start places
 * the search at a scan and turns the level into a window; Scan then feeds one packet's samples of
 * the trigger channel to Take. The state of Take lives in the object, so a pass through the window
 * may span packets, which must therefore be given in the order Packet names them. After each miss
 * EarliestTrigger tells how far back a later hit can still reach.
 */
#include "core/acquisition/TriggerSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/acquisition/StartBlock.h"

namespace vx {

std::int64_t FirstPacketOfScan(int n, std::int64_t scan) {
    return scan * n / kSamplesPerPacket;
}

// The end is taken from the scan's last sample: with 3 channels, scan 170 ends at sample 512 and
// so in packet 1, though it starts in packet 0.
std::int64_t LastPacketOfScan(int n, std::int64_t scan) {
    return ((scan + 1) * n - 1) / kSamplesPerPacket;
}

std::int64_t ScanAfterPackets(int n, std::int64_t packets) {
    return (packets * kSamplesPerPacket + n - 1) / n;
}

std::int64_t WholeScans(int n, std::int64_t packets) {
    return packets * kSamplesPerPacket / n;
}

std::uint16_t SampleCode(const std::uint8_t* payload, int j) {
    // Two samples share three bytes, and the middle byte holds the high four bits of both. Bytes
    // 34 A2 5B (hex) give 234 for the even sample and A5B for the odd one.
    const std::uint8_t* p = payload + 3 * (j >> 1);
    if ((j & 1) == 0) return static_cast<std::uint16_t>(p[0] | ((p[1] & 15u) << 8));
    return static_cast<std::uint16_t>(((p[1] >> 4) << 8) | p[2]);
}

TTriggerSettings TriggerSettingsOf(const TAdcPrm& h) {
    return {h.RecordLength, h.PreTrigger,     h.TriggerOn,
            h.TriggerPos,   h.TriggerFalling, h.TriggerLevel};
}

void ApplyTriggerSettings(TAdcPrm& h, const TTriggerSettings& s) {
    h.RecordLength = s.RecordLength;
    h.PreTrigger = s.PreTrigger;
    h.TriggerOn = s.TriggerOn;
    h.TriggerPos = s.TriggerPos;
    h.TriggerFalling = s.TriggerFalling;
    h.TriggerLevel = s.TriggerLevel;
}

void TTriggerSearch::Start(const TAdcPrm& h, std::int64_t scan) {
    n_ = std::clamp<int>(h.ScanCount, 1, kAnalogChannels);
    S_ = h.SyncBytes;
    channel_ = h.TriggerPos;
    level_ = h.TriggerLevel;
    // Armed means the next crossing is above high_, unarmed that it is below low_.
    armed_ = h.TriggerFalling == 0;
    crossed_ = false;
    best_ = 65535;
    bestPos_ = 0;
    crossPos_ = 0;
    trigger_ = 0;
    if (channel_ == kSyncChannel) {
        valid_ = S_ > 0;
        low_ = std::max(0, level_ - 4);
        high_ = std::min(255, level_ + 4);
        // Byte index t = Round(s S / (768 / q)).
        const double q = 1.5 * n_;
        // A packet's S bytes are spread evenly over its 768 / q scans. With 1 channel and S 32,
        // scan 1024 maps to byte 64, in packet 2.
        pos_ = static_cast<std::int64_t>(std::nearbyint(scan * S_ / (768.0 / q)));
        packet_ = valid_ ? pos_ / S_ : FirstPacketOfScan(n_, scan);
    } else {
        valid_ = channel_ < n_;
        low_ = std::max(0, level_ - 64);
        high_ = std::min(4096, level_ + 64);
        pos_ = scan;
        packet_ = valid_ ? (scan * n_ + channel_) / kSamplesPerPacket : FirstPacketOfScan(n_, scan);
    }
}

bool TTriggerSearch::Take(int v, std::int64_t pos) {
    // The first crossing only starts the measurement, the second on the opposite side ends the
    // search. For level 2000 with edge 0, codes 2100, 2040, 1990, 1950, 1900 cross at 2100 and
    // 1900, and the trigger is the sample of 1990.
    if ((!armed_ && v < low_) || (armed_ && v > high_)) {
        armed_ = !armed_;
        if (crossed_) return true;
        crossed_ = true;
        crossPos_ = pos;
    }
    if (crossed_) {
        // Outside the window the best match starts afresh, so a jump straight across it leaves the
        // last sample before the jump as the trigger.
        if (v < low_ || v > high_) {
            best_ = 65535;
            bestPos_ = pos;
        } else if (std::abs(level_ - v) < best_) {
            best_ = std::abs(level_ - v);
            bestPos_ = pos;
        }
    }
    return false;
}

std::int64_t TTriggerSearch::ScanOfSyncByte(std::int64_t t) const {
    const double q = 1.5 * n_;
    return static_cast<std::int64_t>(std::nearbyint((768.0 / q) * t / S_));
}

bool TTriggerSearch::Scan(const std::uint8_t* payload) {
    if (!valid_) {
        ++packet_;
        return false;
    }
    if (channel_ == kSyncChannel) {
        const std::uint8_t* sync = payload + kSampleBytesPerPacket;
        for (; pos_ / S_ == packet_; ++pos_) {
            if (Take(sync[pos_ % S_], pos_)) {
                trigger_ = ScanOfSyncByte(bestPos_);
                return true;
            }
        }
        packet_ = pos_ / S_;
        return false;
    }
    for (;;) {
        const std::int64_t k = pos_ * n_ + channel_;
        if (k / kSamplesPerPacket != packet_) break;
        if (Take(SampleCode(payload, static_cast<int>(k % kSamplesPerPacket)), pos_)) {
            trigger_ = bestPos_;
            return true;
        }
        ++pos_;
    }
    packet_ = (pos_ * n_ + channel_) / kSamplesPerPacket;
    return false;
}

std::int64_t TTriggerSearch::EarliestTrigger() const {
    if (!valid_) return 0;
    // After the first crossing the trigger may still be the crossing sample itself, so the bound
    // stays there while pos_ moves on.
    const std::int64_t from = crossed_ ? crossPos_ : pos_;
    if (channel_ == kSyncChannel) return std::max<std::int64_t>(0, ScanOfSyncByte(from) - 1);
    return from;
}

}  // namespace vx
