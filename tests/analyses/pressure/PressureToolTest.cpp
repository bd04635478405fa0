// vextor4-analyse pressure on generator presets: pulses, the wheel, marks and cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/ByteSource.h"
#include "oscilloscope/datafile/DataFile.h"
#include "sim/EngineSource.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/analyses/pressure/PressureStreamFile.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

std::string Pressure(const std::vector<std::string_view>& more, int& rc) {
    std::vector<std::string_view> args{"pressure"};
    args.insert(args.end(), more.begin(), more.end());
    TAnalyseArgs a;
    std::string out, error;
    if (!ParseAnalyseArgs(args, a, error)) return "args: " + error;
    rc = RunAnalyse(a, out, error);
    return rc == 0 ? out : out + "error: " + error;
}

TEST(AnalysePressure, PresetsPrintPulsesWheelMarksAndCycles) {
    const struct {
        const char* Preset;
        const char* Seconds;
        std::vector<std::string> Lines;
    } cases[] = {
        {"--signal 0=pressure --signal 2=crank",
         "2",
         {"pressure: channel 1 (the simulator's scale), crank: 3, sync: on\n", "pulses: 14\n",
          "wheel: not calibrated\n", "marks: 13\n", "cycles: 12 from pulse 1\n",
          "  0: at 37498, angle 0.0, 800.0 rpm, load class 4\n"}},
        // A run-down from 3200 rpm: the wheel is learnt (the inductive gap's single swing
        // reads as a tooth of its own).
        {"--signal 0=pressure --signal 2=crank --profile rundown",
         "5",
         {"pulses: 74\n", "wheel: 60-1-1\n", "cycles: 72 from pulse 1\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Preset);
        int rc = -1;
        const std::string out =
            Pressure({"--sim", c.Preset, "--rate", "200000", "--seconds", c.Seconds}, rc);
        EXPECT_EQ(rc, 0);
        for (const std::string& line : c.Lines)
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out.substr(0, 2000);
    }
}

// The lines of a report from its pulses on: what must not depend on where the record is.
std::string FromPulses(const std::string& out) {
    const std::size_t at = out.find("pulses: ");
    return at == std::string::npos ? "" : out.substr(at);
}

TEST(AnalysePressure, ADataFileReadsAsThePresetsRecord) {
    // The engine of the demonstration stream (pressure, intake pulsation, crank on the
    // first three channels), saved as the program saves a recorder record, with no sensor
    // on the pressure channel.
    test::TempDir dir;
    const std::string file = test::SavedStream(dir, 200000, 2, "Запись.vx4");

    int rc = -1;
    const std::string fromFile = Pressure({file}, rc);
    ASSERT_EQ(rc, 0) << fromFile;
    EXPECT_NE(fromFile.find("pressure: channel 1 (the simulator's scale (the file has no linear "
                            "sensor)), crank: 3, sync: on\n"),
              std::string::npos)
        << fromFile;
    const std::string fromPreset =
        Pressure({"--sim", "--signal 0=pressure --signal 1=vacuum --signal 2=crank", "--rate",
                  "200000", "--seconds", "2"},
                 rc);
    ASSERT_EQ(rc, 0) << fromPreset;
    ASSERT_NE(FromPulses(fromPreset), "");
    EXPECT_EQ(FromPulses(fromFile), FromPulses(fromPreset));
}

TEST(AnalysePressure, TheFilesPressureSensorReadsMeasuredOverVolts) {
    // A sensor's In is the measured value, its Out the volts: a sensor at the simulator's
    // scale reads the record as the simulator's scale does.
    test::TempDir dir;
    const std::string file = test::SavedStream(dir, 200000, 2, "Датчик.vx4", true);
    int rc = -1;
    const std::string fromFile = Pressure({file}, rc);
    ASSERT_EQ(rc, 0) << fromFile;
    EXPECT_NE(fromFile.find("pressure: channel 1 (the file's sensor)"), std::string::npos)
        << fromFile;
    const std::string fromPreset =
        Pressure({"--sim", "--signal 0=pressure --signal 1=vacuum --signal 2=crank", "--rate",
                  "200000", "--seconds", "2"},
                 rc);
    ASSERT_EQ(rc, 0) << fromPreset;
    for (const char* line : {"pulses: ", "cycles: "}) {
        const auto lineOf = [line](const std::string& out) {
            const std::size_t at = out.find(line);
            return at == std::string::npos ? std::string()
                                           : out.substr(at, out.find('\n', at) - at);
        };
        ASSERT_NE(lineOf(fromPreset), "") << line;
        EXPECT_EQ(lineOf(fromFile), lineOf(fromPreset)) << fromFile.substr(0, 1500);
    }
}

}  // namespace
}  // namespace vx
