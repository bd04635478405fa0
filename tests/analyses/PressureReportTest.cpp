// vextor4-analyse pressure's result list: the ratio and losses the simulated unit plants
// (compression 10, strokes 5 % apart: losses 200 x 0.05 / 1.05 = 9.52 %), read from a
// generator preset and from a data file saved from the unit's stream.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/ByteSource.h"
#include "oscilloscope/datafile/DataFile.h"
#include "platform/Format.h"
#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "sim/Packer.h"
#include "sim/SimRecord.h"
#include "sim/UnitSim.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

// Failures come back as text instead of stopping the test: bad arguments give "args: ...", and a
// failed run gives its output with the error appended. The searches in the test then miss and
// print what was said. The arguments are views, so their strings must outlive the call.
std::string Analyse(const std::vector<std::string_view>& args) {
    TAnalyseArgs a;
    std::string out, error;
    if (!ParseAnalyseArgs(args, a, error)) return "args: " + error;
    return RunAnalyse(a, out, error) == 0 ? out : out + "error: " + error;
}

// The stream of the demonstration engine (pressure, intake pulsation, crank) saved as the
// program saves a recorder record.
std::string SavedStream(const test::TempDir& dir, double rate, double seconds) {
    EngineSource engine;
    engine.Channels[0] = "pressure";
    engine.Channels[1] = "vacuum";
    engine.Channels[2] = "crank";
    const std::vector<int> channels = {0, 1, 2};
    TClbrData clbr;
    // The calibration has to be filled first, because the header on the next line is built from
    // it.
    AcceptClbrBlock(DefaultUnitMemory(1), true, clbr, "01.01.2024");
    TAdcPrm h = UnitAdcPrm(channels, rate, clbr, 1.0);
    const std::int64_t scans = static_cast<std::int64_t>(rate * seconds);
    const std::int64_t perPacket = kPacketSamples / h.ScanCount;
    // Rounds up so that a last, partly filled packet still counts: with 4 scans to a packet, 10
    // scans would take (10 + 3) / 4 = 3 packets.
    SetRecord(h, 0, (scans + perPacket - 1) / perPacket);
    // Set after SetRecord so that the header ends up with the exact scan count, 800000 for 4 s at
    // 200000, whatever the packet rounding gave.
    h.Samples = static_cast<std::uint32_t>(scans);
    const std::string stream = dir / "stream.bin";
    const int fd = ::open(stream.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(WriteRecorderStream(fd, 0, h, MakeEngineSource(engine, h.Rate, h.SyncRate)));
    ::close(fd);
    TFileSource samples;
    EXPECT_TRUE(samples.Open(stream));
    TDataFileContent c;
    c.Kind = TSignalKind::Recorder;
    c.Header = h;
    // The stream file holds samples from its first byte, so the range covers it whole.
    c.Samples = {0, samples.Size()};
    // Index 8 is switched on beside the three signals but gets no view in the loop below.
    for (int ch : {0, 1, 2, 8}) c.Channels.OnOff[static_cast<std::size_t>(ch)] = 1;
    for (int ch : channels) {
        TChannelView v;
        v.Index = static_cast<std::uint8_t>(ch);
        v.Caption = engine.Channels[static_cast<std::size_t>(ch)];
        c.Channels.Views.push_back(v);
    }
    TVectorSink sink;
    EXPECT_TRUE(WriteDataFileContent(c, samples, sink));
    const std::string file = dir / "Двигатель.vx4";
    test::TempDir::WriteBytes(file, std::string(sink.Bytes().begin(), sink.Bytes().end()));
    return file;
}

// The number after `label` on its line, NaN when the line is missing.
double NumberAfter(const std::string& out, const std::string& label) {
    const std::size_t at = out.find(label);
    if (at == std::string::npos) return std::nan("");
    // The search starts behind the label, so a label must include its trailing space or the number
    // would come out empty. When no delimiter follows, substr cuts the huge length to the end of
    // the text.
    const std::size_t end = out.find_first_of(" ,%\n", at + label.size());
    return StrToFloatDef(out.substr(at + label.size(), end - at - label.size()), std::nan(""));
}

TEST(AnalysePressureReport, TheListReadsThePlantedRatioAndLosses) {
    test::TempDir dir;
    const std::string file = SavedStream(dir, 200000, 4);
    // The arguments are views, and the data file's one points into `file`, which therefore has to
    // live as long as this table.
    const struct {
        const char* Name;
        std::vector<std::string_view> Args;
    } cases[] = {
        {"preset",
         {"pressure", "--sim", "--signal 0=pressure --signal 1=vacuum --signal 2=crank", "--rate",
          "200000", "--seconds", "4"}},
        {"data file", {"pressure", file}},
        {"revving and a learnt wheel",
         {"pressure", "--sim", "--signal 0=pressure --signal 2=crank --profile cycle", "--rate",
          "200000", "--seconds", "12"}},
    };
    const double losses = 200 * kPressureAsymmetry / (1 + kPressureAsymmetry);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = Analyse(c.Args);
        const std::size_t at = out.find("{i} Результаты анализа:\n");
        ASSERT_NE(at, std::string::npos) << out.substr(0, 3000);
        // Cut at the heading so that the list checks cannot match earlier output. The assertion
        // above keeps npos from reaching substr, which would throw.
        const std::string list = out.substr(at);
        // The first newline ends the heading, so the ratio must be the very next line.
        EXPECT_EQ(list.find("Степень сжатия: 10.0 : 1\n"), list.find('\n') + 1) << list;
        // A missing line gives NaN, which fails this comparison too.
        EXPECT_NEAR(NumberAfter(list, "Средние потери: "), losses, 1) << list;
        EXPECT_NE(list.find("\nОткр. вып: "), std::string::npos) << list;
        EXPECT_NE(list.find("\n\n[G] Состояние двигателя: норма"), std::string::npos) << list;
        EXPECT_NEAR(NumberAfter(out, "\nratio "), 10, 0.1);
        EXPECT_NE(out.find("stable cycles: 20,"), std::string::npos);
        EXPECT_NE(out.find("averages: on, pressure 1260 points, gas 720 points"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace vx
