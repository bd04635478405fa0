// vextor4-analyse electrical: its settings, and the lines, record and map of a generator
// preset and of a data file written from it, which agree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/analyses/common/SavedPresetRecord.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

const std::string kPreset = "--signal 0=current --signal 1=battery";

int Analyse(const std::vector<std::string_view>& args, std::string& out, std::string& error) {
    TAnalyseArgs a;
    if (!ParseAnalyseArgs(args, a, error)) return -1;
    return RunAnalyse(a, out, error);
}

// The output from the record on: what a file and the preset must share.
std::string FromRecord(const std::string& out) {
    const std::size_t at = out.find("\n  inputs:");
    return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(AnalyseElectrical, SettingsAreCheckedBeforeTheInput) {
    const struct {
        std::vector<std::string_view> Args;
        int Rc;  // -1: refused by the parser
    } cases[] = {
        {{"electrical"}, -1},
        {{"electrical", "--sim", kPreset, "fuel=coal"}, 2},
        {{"electrical", "--sim", kPreset, "I=9"}, 2},
        {{"electrical", "--sim", kPreset, "te=40"}, 2},
        {{"electrical", "--sim", kPreset, "standard=XYZ"}, 2},
        {{"electrical", "--sim", kPreset, "probe=10"}, 2},
        {{"electrical", "missing.vx4", "I=1"}, 1},
        {{"dump", "a.vx4", "I=1"}, -1},  // settings are the electrical command's only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.back());
        std::string out, error;
        EXPECT_EQ(Analyse(c.Args, out, error), c.Rc);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.empty());
    }
    EXPECT_NE(AnalyseUsage().find("vextor4-analyse electrical"), std::string::npos);
}

TEST(AnalyseElectrical, PresetAndItsDataFileGiveTheSameRecordAndMap) {
    std::string out, error;
    ASSERT_EQ(
        Analyse({"electrical", "--sim", kPreset, "--rate", "20000", "--seconds", "37", "cca=600"},
                out, error),
        0)
        << error;
    for (const char* line : {"preset: --signal 0=current --signal 1=battery\n",
                             "current: channel 1, voltage: channel 2\n", "lines:\n",
                             "  inputs: petrol, 4 cylinders, Vh 1600, Te 20, rated 600 A",
                             "  U0: 12.64", "  BatteryRm: 10.0", "  RelayTime: 25\n",
                             "  CrankRpm: 300.", "  IccCap: 420\n", "map: ", "  +20:"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // No warning or error: nothing between "lines:" and the record.
    EXPECT_NE(out.find("lines:\nrecord: "), std::string::npos) << out;
    const std::size_t rows = static_cast<std::size_t>(
        std::count(out.begin() + static_cast<std::ptrdiff_t>(out.find("map: ")), out.end(), '\n'));
    EXPECT_EQ(rows, 1u + 31u);
    EXPECT_EQ(std::count(out.begin(), out.end(), '['), 1);

    // The same record in a data file, read back through the reader.
    test::TempDir dir;
    const std::string path = dir / "start.vx4";
    ASSERT_EQ(test::SavePresetRecord(
                  {"electrical", "--sim", kPreset, "--rate", "20000", "--seconds", "37"}, path),
              "");

    std::string fromFile;
    ASSERT_EQ(Analyse({"electrical", path, "cca=600"}, fromFile, error), 0) << error;
    EXPECT_TRUE(fromFile.starts_with("file: " + path + "\n")) << fromFile;
    EXPECT_NE(fromFile.find("record: start.vx4\n"), std::string::npos) << fromFile;
    EXPECT_EQ(FromRecord(fromFile), FromRecord(out));

    // Channels and fuel given by hand; a wrong voltage channel stops at the battery.
    std::string swapped;
    ASSERT_EQ(Analyse({"electrical", path, "I=2", "U=1", "marks"}, swapped, error), 0) << error;
    EXPECT_NE(swapped.find("current: channel 2, voltage: channel 1\n"), std::string::npos);
    EXPECT_NE(swapped.find("no record\n"), std::string::npos) << swapped;
    EXPECT_NE(swapped.find("  (!) "), std::string::npos) << swapped;
}

TEST(AnalyseElectrical, DieselPresetRatesTheGlowPlugs) {
    std::string out, error;
    ASSERT_EQ(Analyse({"electrical", "--sim", kPreset + " --diesel", "--rate", "20000", "--seconds",
                       "42", "marks"},
                      out, error),
              0)
        << error;
    EXPECT_NE(out.find("  inputs: diesel,"), std::string::npos) << out;
    EXPECT_NE(out.find("  GlowTime: 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  GlowStartPerPlug: 15."), std::string::npos) << out;
    EXPECT_NE(out.find("mark Gs at 1.49"), std::string::npos) << out;
    EXPECT_NE(out.find("mark Ss at "), std::string::npos) << out;
}

}  // namespace
}  // namespace vx
