// Builds oscilloscope snapshots for the analyses' tests without an oscilloscope window:
// a recorder record packed by the simulator's packer into a file in memory, and the
// window's view of it (captions, colours, sensor lines, markers) set by hand.
#pragma once

#include <string>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "sim/SimRecord.h"

namespace vx::test {

// A code every channel, position and scan gives differently.
inline std::uint16_t RecordCode(int channel, int position, std::int64_t scan) {
    return static_cast<std::uint16_t>((scan * 7 + channel * 331 + position * 17) & 0xFFF);
}

class TSnapshotBuilder {
public:
    // A recorder record of the channels at the rate: packets of the stream from firstSample
    // on.
    TSnapshotBuilder(std::vector<int> channels, double rate, std::int64_t firstSample,
                     std::int64_t packets) {
        s_.Header = MakeAdcPrm(channels, rate);
        SetRecord(s_.Header, firstSample, packets);
        TPackSource src;
        src.Code = RecordCode;
        src.Sync = [](std::int64_t i) { return static_cast<std::uint8_t>(128 + (i % 50)); };
        std::string error;
        ok_ = record_.Pack(s_.Header, src, error);
        s_.Source = record_.Source();
        s_.SignalMode = TSignalMode::Recorder;
        s_.DataMax = s_.Header.Samples / rate;
        s_.ViewMax = s_.DataMax;
        for (int ch = 0; ch < 8; ++ch) {
            s_.ChannelOn[static_cast<std::size_t>(ch)] =
                s_.Header.ChannelOn[static_cast<std::size_t>(ch)] != 0;
            s_.Captions[static_cast<std::size_t>(ch)] = "Канал " + std::to_string(ch + 1);
            s_.Colours[static_cast<std::size_t>(ch)] = 0x0000FF << (ch % 3 * 8);
        }
        s_.Captions[8] = "Синхр.";
        s_.SyncOn = s_.Header.SyncBytes > 0;
    }
    TSnapshotBuilder(const TSnapshotBuilder&) = delete;
    TSnapshotBuilder& operator=(const TSnapshotBuilder&) = delete;

    bool Ok() const { return ok_; }
    TOscSnapshot& Snapshot() { return s_; }

    TSnapshotBuilder& Sensor(int ch, double slope, double offset, bool linear = true) {
        s_.Sensors[static_cast<std::size_t>(ch)] = {slope, offset};
        s_.SensorLinear[static_cast<std::size_t>(ch)] = linear;
        return *this;
    }
    TSnapshotBuilder& Markers(double m1, double m2) {
        s_.Marker1 = m1;
        s_.Marker2 = m2;
        return *this;
    }
    TSnapshotBuilder& Selection(double start, double end) {
        s_.SelectionActive = true;
        s_.SelectionStart = start;
        s_.SelectionEnd = end;
        return *this;
    }

private:
    TSimRecord record_;
    bool ok_ = false;
    TOscSnapshot s_;
};

}  // namespace vx::test
