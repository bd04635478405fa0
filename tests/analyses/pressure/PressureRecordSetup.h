// A recorder record of the simulator's engine (pressure, intake pulsation, crank, the
// first-cylinder marks) as the pressure analysis reads it: the record's header, and the
// snapshot and settings the window gives over it.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analyses/common/OscSnapshot.h"
#include "analyses/cylinder/pressure/engine/CpxTypes.h"
#include "core/samples/Clbr.h"
#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "sim/Packer.h"
#include "sim/UnitSim.h"

namespace vx::test {

// The engine's pressure, intake pulsation and crank on channels 0-2, and the header of a
// recorder record of them: seconds at rate, the unit's default calibration.
inline TAdcPrm PressureEngineHeader(EngineSource& engine, double rate, double seconds) {
    engine.Channels[0] = "pressure";
    engine.Channels[1] = "vacuum";
    engine.Channels[2] = "crank";
    const std::vector<int> channels = {0, 1, 2};
    TClbrData clbr;
    AcceptClbrBlock(DefaultUnitMemory(1), true, clbr, "01.01.2024");
    TAdcPrm h = UnitAdcPrm(channels, rate, clbr, 1.0);
    const std::int64_t scans = static_cast<std::int64_t>(std::round(h.Rate * seconds));
    const std::int64_t perPacket = kPacketSamples / h.ScanCount;
    SetRecord(h, 0, (scans + perPacket - 1) / perPacket);
    h.Samples = static_cast<std::uint32_t>(scans);
    return h;
}

// The snapshot of the record behind source, its channel 0 read in bar at the simulator's
// scale, and the settings that analyse it: the pressure on channel 0, the first-cylinder
// marks on the synchronisation channel, the crank on channel 2 or none.
inline void ReadAsPressure(TSignalSource source, bool crank, TOscSnapshot& snap,
                           TCpxSettings& set) {
    snap.Source = std::move(source);
    snap.Header = snap.Source.Header;
    snap.SignalMode = TSignalMode::Recorder;
    snap.DataMax = snap.Header.Samples / snap.Header.Rate;
    for (std::size_t ch = 0; ch < 8; ++ch) snap.ChannelOn[ch] = snap.Header.ChannelOn[ch] != 0;
    snap.SyncOn = true;
    const double g = snap.Header.Gain[0], o = snap.Header.Offset[0];
    snap.Sensors[0] = {1 / (kPressureCodesPerBar * g), (-o / g - 2048) / kPressureCodesPerBar};
    snap.SensorLinear[0] = true;
    set.PressureChannel = 0;
    set.CrankItem = crank ? 3 : 0;
    set.SyncItem = 1;
    set.PressureUnitText = "бар";
}

}  // namespace vx::test
