// Records for the efficacy engine's tests: a crank signal on channel 1 (+-10 V, 0 V at
// code 2048) and its first-cylinder marks on the synchronisation channel, packed as the
// unit's recorder stream, and the engine's input for it as the window gives it.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analyses/efficacy/engine/CyfEngine.h"
#include "sim/CrankGenerator.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"

namespace vx::test {

class TCyfRecord {
public:
    TCyfRecord(const std::vector<double>& volts, const std::vector<std::uint8_t>& sync, double rate,
               bool withSync = true) {
        header_ = MakeAdcPrm(std::vector<int>{0}, rate);
        header_.Gain[0] = 10.0 / 2048;
        header_.Offset[0] = -10;
        if (!withSync) header_.SyncBytes = 0;
        const auto n = static_cast<std::int64_t>(volts.size());
        const std::int64_t perPacket = kPacketSamples / std::max<int>(1, header_.ScanCount);
        SetRecord(header_, 0, (n + perPacket - 1) / perPacket);
        header_.Samples = static_cast<std::uint32_t>(n);
        auto codes = std::make_shared<std::vector<std::uint16_t>>(VoltsToCodes(volts, 10));
        auto s = std::make_shared<std::vector<std::uint8_t>>(sync);
        const double syncPerScan = header_.SyncRate > 0 ? header_.SyncRate / header_.Rate : 1;
        TPackSource src;
        src.Code = [codes](int, int, std::int64_t scan) -> std::uint16_t {
            if (scan < 0 || scan >= static_cast<std::int64_t>(codes->size())) return 2048;
            return (*codes)[static_cast<std::size_t>(scan)];
        };
        src.Sync = [s, syncPerScan](std::int64_t index) -> std::uint8_t {
            const auto scan = static_cast<std::int64_t>(static_cast<double>(index) / syncPerScan);
            if (scan < 0 || scan >= static_cast<std::int64_t>(s->size())) return 128;
            return (*s)[static_cast<std::size_t>(scan)];
        };
        std::string error;
        ok_ = record_.Pack(header_, src, error);
    }

    bool Ok() const { return ok_; }
    TSignalSource Source() const { return record_.Source(); }
    TAdcPrm Header() const { return record_.Source().Header; }

    // The engine's input: recorder mode, channel 1 and the synchronisation channel on,
    // four cylinders 1-3-4-2 with the pickup on cylinder 1, idle 800 rpm, a 60-2 wheel.
    void SetUp(TCyfEngine& e, double sparkAngle = 10) const {
        TCyfCalcInput& in = e.Input;
        in = {};
        TOscSnapshot& s = in.Snapshot;
        s.Source = record_.Source();
        s.Header = s.Source.Header;
        s.SignalMode = TSignalMode::Recorder;
        s.ChannelOn[0] = true;
        s.SyncOn = s.Header.SyncBytes > 0;
        s.DataMin = 0;
        s.DataMax = s.Header.Samples / s.Header.Rate;
        s.ViewMax = s.DataMax;
        in.Panel.Cylinders = 4;
        in.Panel.Order = {1, 3, 4, 2};
        in.Panel.TriggerPos = 0;
        in.Panel.TriggerCylinder = 1;
        in.Panel.IdleRpm = 800;
        in.Panel.Pattern = "60-2";
        in.Panel.SparkAngle = static_cast<std::int32_t>(sparkAngle);
    }

private:
    TAdcPrm header_;
    TSimRecord record_;
    bool ok_ = false;
};

// An engine: idle, a rev-up to 3000 rpm and a coast-down to 400 rpm where the record
// ends; the third place of the firing order (cylinder 4) is weak and has a low compression.
inline CrankConfig EfficacyEngine(double rate, double idleSeconds = 4) {
    CrankConfig c;
    c.Rate = rate;
    c.Sensor = CrankSensor::Inductive;
    c.Pattern = "60-2";
    c.Amplitude = 1.5;
    c.Noise = 0.01;
    c.Cylinders = 4;
    c.TdcTooth = 20;
    c.SparkAdvance = 10;
    c.MarkerBaseline = 128;
    c.MarkerLevel = 40;
    c.MarkerWidth = 2e-3;
    c.Profile = {{idleSeconds, 800, 800, 0.04}, {1.5, 800, 3000, 0.04}, {3, 3000, 400, 0.04}};
    c.CylinderGain = {1, 1, 0.3, 1};
    c.CoastGain = {1, 1, 0.4, 1};
    return c;
}

inline double EfficacySeconds(double idleSeconds = 4) {
    return idleSeconds + 1.5 + 3;
}

// The offline analysis of the engine's input as Calc runs it, without the dialog.
inline TCyfRun RunOffline(TCyfEngine& e) {
    TProgressSink none;
    return e.Run(e.Input, none);
}

}  // namespace vx::test
