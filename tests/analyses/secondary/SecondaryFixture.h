// A secondary-ignition record for the engine's tests: the simulator's signal packed as a
// recorder record (channel 1 the negative probe, channel 2 the positive one of a DIS pair,
// the first-cylinder mark on the synchronisation channel) read in kV, and an engine set up
// on it as the window would set it for a recorded signal.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analyses/common/Messages.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "analyses/secondary/engine/SecEngine.h"
#include "sim/Packer.h"
#include "sim/SecondaryIgnition.h"
#include "sim/SimRecord.h"

namespace vx::test {

// kV per code and the offset: codes 0..4095 span -20.48 .. 20.47 kV.
inline constexpr double kSecKvPerCode = 0.01;

class TSecRecord {
public:
    // The record of the signals (pos may be empty) at rate, kvPerCode a code (the probe's
    // range 2048 codes either side of rest).
    TSecRecord(const std::vector<double>& neg, const std::vector<double>& pos,
               const std::vector<std::uint8_t>& sync, double rate,
               double kvPerCode = kSecKvPerCode) {
        std::vector<int> channels{0};
        if (!pos.empty()) channels.push_back(1);
        header_ = MakeAdcPrm(channels, rate);
        for (int ch = 0; ch < 8; ++ch) {
            header_.Gain[static_cast<std::size_t>(ch)] = kvPerCode;
            header_.Offset[static_cast<std::size_t>(ch)] = -2048 * kvPerCode;
        }
        const auto n = static_cast<std::int64_t>(neg.size());
        const std::int64_t perPacket = kPacketSamples / std::max<int>(1, header_.ScanCount);
        SetRecord(header_, 0, (n + perPacket - 1) / perPacket);
        auto a = std::make_shared<std::vector<double>>(neg);
        auto b = std::make_shared<std::vector<double>>(pos);
        auto s = std::make_shared<std::vector<std::uint8_t>>(sync);
        const double syncPerScan = header_.SyncRate > 0 ? header_.SyncRate / header_.Rate : 1;
        TPackSource src;
        src.Code = [a, b, kvPerCode](int channel, int, std::int64_t scan) -> std::uint16_t {
            const std::vector<double>& v = channel == 1 ? *b : *a;
            if (scan < 0 || scan >= static_cast<std::int64_t>(v.size())) return 2048;
            const double code =
                std::nearbyint(v[static_cast<std::size_t>(scan)] / kvPerCode) + 2048;
            return static_cast<std::uint16_t>(std::clamp(code, 0.0, 4095.0));
        };
        src.Sync = [s, syncPerScan](std::int64_t index) -> std::uint8_t {
            const auto scan = static_cast<std::int64_t>(static_cast<double>(index) / syncPerScan);
            if (scan < 0 || scan >= static_cast<std::int64_t>(s->size())) return 128;
            return (*s)[static_cast<std::size_t>(scan)];
        };
        std::string error;
        ok_ = record_.Pack(header_, src, error);
    }
    explicit TSecRecord(const SecondaryRecord& r, double rate)
        : TSecRecord(r.Neg, r.Pos, r.Sync, rate) {}

    bool Ok() const { return ok_; }
    TSignalSource Source() const { return record_.Source(); }

    // An engine's input for this record as the window gives it: recorder mode, the
    // channels on, 4 cylinders 1-3-4-2, the axis of the negative channel over +-20 kV.
    void SetUp(TSecEngine& e, bool dis = false) const {
        TSecCalcInput& in = e.Input;
        in = {};
        in.Snapshot.Source = record_.Source();
        in.Snapshot.Header = in.Snapshot.Source.Header;
        in.Snapshot.SignalMode = TSignalMode::Recorder;
        for (int ch = 0; ch < 8; ++ch)
            in.Snapshot.ChannelOn[static_cast<std::size_t>(ch)] =
                header_.ChannelOn[static_cast<std::size_t>(ch)] != 0;
        in.Snapshot.SyncOn = header_.SyncBytes > 0;
        in.Snapshot.Captions = {"Канал 1", "Канал 2", "Канал 3", "Канал 4", "Канал 5",
                                "Канал 6", "Канал 7", "Канал 8", "Синхр."};
        in.RateKnob = header_.Rate;
        in.NegAxisMin = -20;
        in.NegAxisMax = 20;
        in.Settings.NegChannel = 0;
        in.Settings.PosChannel = dis ? 1 : 0;
        if (dis) {
            in.Settings.IgnitionType = kSecIgnitionDis;
            in.Settings.TwoChannels = 1;
        }
    }

    const TAdcPrm& Header() const { return header_; }

private:
    TAdcPrm header_;
    TSimRecord record_;
    bool ok_ = false;
};

// The clock of the start and finish lines.
inline std::string NoonClock() {
    return "12:00:00";
}

// The whole record of the analysis' input as Calc runs it (no dialog to stop it), the lines'
// time noon unless the input has a clock.
inline TSecRun RunRecord(TSecAnalysis& a) {
    TSecCalcInput& in = a.Engine().Input;
    if (!in.Now) in.Now = NoonClock;
    TProgressSink none;
    return a.Run(in, none);
}

// Records either side of the length that runs behind the progress dialog.
struct TDialogCase {
    std::int64_t Samples;
    bool Dialog;
};
inline constexpr TDialogCase kDialogCases[] = {{kSecDialogSamples, false},
                                               {kSecDialogSamples + 1, true}};

// The event lists of an analysis, for comparing two runs.
struct TSecEvents {
    std::vector<std::int64_t> Spikes, Steps, BurnEnds, Charges;
    std::vector<double> SpikeF, Peaks;
    bool operator==(const TSecEvents&) const = default;
};

inline TSecEvents EventsOf(const TSecEngine& e) {
    const TSecWork& w = e.Prm.Work;
    return {w.SpikeList.Pos,  w.StepList.Pos, w.BurnEndList.Pos,
            w.ChargeList.Pos, w.SpikeList.F,  w.SpikeList.Peak};
}

// Everything an analysis leaves, bit for bit: every field of the four event lists, the burn
// voltages, the cycles and the frames (doubles by their bits, so NaN equals NaN).
struct TSecOutcome {
    std::vector<std::int64_t> Ints;
    std::vector<std::uint64_t> Bits;
    bool operator==(const TSecOutcome&) const = default;
};

inline TSecOutcome OutcomeOf(const TSecEngine& e) {
    TSecOutcome o;
    const auto ints = [&](const auto& v) {
        o.Ints.push_back(static_cast<std::int64_t>(v.size()));
        for (const auto x : v) o.Ints.push_back(static_cast<std::int64_t>(x));
    };
    const auto bits = [&](const auto& v) {
        o.Ints.push_back(static_cast<std::int64_t>(v.size()));
        for (const double x : v) o.Bits.push_back(std::bit_cast<std::uint64_t>(x));
    };
    const TSecWork& w = e.Prm.Work;
    bits(w.SpikeList.F), ints(w.SpikeList.Pos), bits(w.SpikeList.Step), bits(w.SpikeList.Peak);
    ints(w.SpikeList.Width);
    bits(w.StepList.D), ints(w.StepList.Pos), bits(w.StepList.Before), bits(w.StepList.After);
    const TBurnEndList& b = w.BurnEndList;
    bits(b.F), ints(b.Pos), bits(b.X), bits(b.S), bits(b.Before), ints(b.Start), ints(b.Len);
    bits(b.Sum);
    const TChargeList& c = w.ChargeList;
    bits(c.F), bits(c.X), ints(c.Pos), bits(c.Before), bits(c.After);
    bits(w.BurnVolt);
    for (const TSparkCycle& y : e.Prm.Results.Cycles) {
        ints(std::vector<std::int64_t>{y.Kind, y.Position, y.BurnSamples, y.DwellSamples});
        bits(std::vector<double>{y.BreakdownVoltage, y.BurnVoltage});
    }
    for (const TSecFrame& f : e.Prm.Results.Frames) {
        for (const auto* v : {&f.CycleIndex, &f.WinStart, &f.WinEnd, &f.BurnStart, &f.BurnEnd})
            ints(*v);
        for (const auto* v : {&f.WinStartDeg, &f.WinEndDeg, &f.BurnStartDeg, &f.BurnEndDeg,
                              &f.WinStartTime, &f.WinEndTime, &f.BurnStartTime, &f.BurnEndTime})
            bits(*v);
        ints(std::vector<std::int64_t>{f.Cylinder});
        bits(std::vector<double>{f.Rpm});
    }
    return o;
}

// One lead of an 800 rpm engine (a spark each 0.15 s) at 500 kHz: 5 s of sparks, a 3.3 s
// pull (no spark), 2.7 s on the next lead: what the sequential mode's probe meets.
inline SecondaryIgnition OneLeadThenAPull() {
    SecondaryIgnition p;
    p.Rate = 5e5;
    p.Cylinders = 1;
    p.Seconds = 11;
    for (int k = 34; k <= 54; ++k) p.Dropped.push_back(k);
    return p;
}

}  // namespace vx::test
