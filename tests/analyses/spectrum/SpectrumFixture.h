// Signals and snapshots of the spectrum analyser's tests: tones as plain values, and the
// simulated unit's "tones" channel packed into a recorder record behind a snapshot.
#pragma once

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"

namespace vx::test {

// offset + a1 sin(2 pi f1 t) + a2 sin(2 pi f2 t) at rate fs, n samples.
inline std::vector<double> Tones(double fs, int n, double offset, double a1, double f1,
                                 double a2 = 0, double f2 = 0) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / fs;
        v[static_cast<std::size_t>(i)] = offset + a1 * std::sin(2 * std::numbers::pi * f1 * t) +
                                         a2 * std::sin(2 * std::numbers::pi * f2 * t);
    }
    return v;
}

// A snapshot of a record of the simulated unit with the tones on channel 7 (index 6) at
// 10 kHz for the given time; the whole record on the screen, channel 7 the active one.
class TTonesSnapshot {
public:
    explicit TTonesSnapshot(double seconds = 2, double rate = 10000) {
        SimUnitConfig unit;
        unit.Engine.Channels[6] = "tones";
        ok_ = MakeEngineRecord(unit, rate, seconds, record_, error_);
        if (!ok_) return;
        s_.Source = record_.Source();
        s_.Header = s_.Source.Header;
        s_.SignalMode = TSignalMode::Recorder;
        s_.DataMin = 0;
        s_.DataMax = s_.Header.Samples / s_.Header.Rate;
        s_.ViewMin = s_.DataMin;
        s_.ViewMax = s_.DataMax;
        for (std::size_t ch = 0; ch < 8; ++ch) s_.ChannelOn[ch] = s_.Header.ChannelOn[ch] != 0;
        s_.ActiveChannel = 6;
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    TOscSnapshot& Snapshot() { return s_; }
    // Samples first..end on the screen.
    void View(std::int64_t first, std::int64_t end) {
        s_.ViewMin = first / s_.Header.Rate;
        s_.ViewMax = end / s_.Header.Rate;
    }

private:
    TSimRecord record_;
    bool ok_ = false;
    std::string error_;
    TOscSnapshot s_;
};

}  // namespace vx::test
