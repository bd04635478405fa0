// A data file of the demonstration engine's stream (pressure, intake pulsation, crank), as
// the program saves a recorder record: for the pressure tool's tests.
#pragma once

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "oscilloscope/datafile/ByteSource.h"
#include "oscilloscope/datafile/DataFile.h"
#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/platform/TempDir.h"

namespace vx::test {

// The stream of the demonstration engine (pressure, intake pulsation, crank) saved as the
// program saves a recorder record; pressureSensor: the pressure channel carries a linear
// sensor in bar at the simulator's scale (0 bar at code 2048, 100 codes a bar).
inline std::string SavedStream(const TempDir& dir, double rate, double seconds,
                               const std::string& name = "Двигатель.vx4",
                               bool pressureSensor = false) {
    EngineSource engine;
    engine.Channels[0] = "pressure";
    engine.Channels[1] = "vacuum";
    engine.Channels[2] = "crank";
    const std::vector<int> channels = {0, 1, 2};
    TClbrData clbr;
    AcceptClbrBlock(DefaultUnitMemory(1), true, clbr, "01.01.2024");
    TAdcPrm h = UnitAdcPrm(channels, rate, clbr, 1.0);
    const std::int64_t scans = static_cast<std::int64_t>(rate * seconds);
    const std::int64_t perPacket = kPacketSamples / h.ScanCount;
    SetRecord(h, 0, (scans + perPacket - 1) / perPacket);
    h.Samples = static_cast<std::uint32_t>(scans);
    const std::string stream = dir / "stream.bin";
    const int fd = ::open(stream.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(WriteRecorderStream(fd, 0, h, MakeEngineSource(engine, h.Rate, h.SyncRate)));
    ::close(fd);
    TFileSource samples;
    EXPECT_TRUE(samples.Open(stream));
    TDataFileContent c;
    c.Kind = TSignalMode::Recorder;
    c.Header = h;
    c.Samples = {0, samples.Size()};
    for (int ch : {0, 1, 2, 8}) c.Channels.OnOff[static_cast<std::size_t>(ch)] = 1;
    for (int ch : channels) {
        TChannelView v;
        v.Index = static_cast<std::uint8_t>(ch);
        v.Caption = engine.Channels[static_cast<std::size_t>(ch)];
        if (ch == 0 && pressureSensor) v.SensorID = "0123456789ABCDEF0123456789ABCDEF";
        c.Channels.Views.push_back(v);
    }
    if (pressureSensor) {
        // In: the measured bar, Out: the volts of codes 2048 and 4095.
        TSensorData s;
        s.Name = "ДД";
        s.ID = "0123456789ABCDEF0123456789ABCDEF";
        s.Conversion = 1;
        s.Unit = "бар";
        s.MinIn = 0;
        s.MaxIn = (4095 - 2048) / kPressureCodesPerBar;
        s.MinOut = 2048 * h.Gain[0] + h.Offset[0];
        s.MaxOut = 4095 * h.Gain[0] + h.Offset[0];
        c.Sensors.push_back(s);
    }
    TVectorSink sink;
    EXPECT_TRUE(WriteDataFileContent(c, samples, sink));
    const std::string file = dir / name;
    test::TempDir::WriteBytes(file, std::string(sink.Bytes().begin(), sink.Bytes().end()));
    return file;
}

}  // namespace vx::test
