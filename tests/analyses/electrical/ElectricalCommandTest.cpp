// vextor4-analyse electrical: its settings, and the lines, record and map of a generator
// preset and of a data file written from it, which agree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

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

// A field of the printed record ("  ChargeTime: 30.8117"), NaN when it is not there.
double RecordField(const std::string& out, const std::string& name) {
    const std::size_t at = out.find("\n  " + name + ": ");
    if (at == std::string::npos) return std::nan("");
    return std::strtod(out.c_str() + at + 5 + name.size(), nullptr);
}

// The recipe's start recorded on into the looped scenario's next start, through the tool:
// the charging's time and mean are those of the record that ends in the rest after the
// stop (37 s petrol, 41 s diesel). The tool prints six digits: the time within one sample
// period and the print's last digit, the mean within two of its last digits.
TEST(AnalyseElectrical, RecordRunningOnIntoTheNextStartKeepsTheFirstCharging) {
    const struct {
        std::string Preset;
        std::string Reference;
        std::vector<std::string> Longer;
    } fuels[] = {{"--signal 4=current --signal 5=battery", "37", {"42", "75"}},
                 {"--signal 4=current --signal 5=battery --diesel", "41", {"50", "75"}}};
    for (const std::string rate : {"5000", "20000", "50000"}) {
        for (const auto& fuel : fuels) {
            const auto charging = [&](const std::string& seconds) {
                SCOPED_TRACE(fuel.Preset + " at " + rate + " Hz, " + seconds + " s");
                std::string out, error;
                EXPECT_EQ(Analyse({"electrical", "--sim", fuel.Preset, "--rate", rate, "--seconds",
                                   seconds, "I=5", "U=6"},
                                  out, error),
                          0)
                    << error;
                EXPECT_EQ(out.find("начала зарядки"), std::string::npos) << out;
                return std::pair{RecordField(out, "ChargeTime"), RecordField(out, "ChargeUAvg")};
            };
            const auto [time, mean] = charging(fuel.Reference);
            EXPECT_NEAR(time, 30.81, 0.01);
            EXPECT_NEAR(mean, 14.12, 0.01);
            for (const std::string& seconds : fuel.Longer) {
                const auto [t, m] = charging(seconds);
                EXPECT_NEAR(t, time, 1 / std::stod(rate) + 1e-4) << seconds;
                EXPECT_NEAR(m, mean, 2e-4) << seconds;
            }
        }
    }
}

// The efficacy stream with the clamp and the probe on its sine channels 5 and 6, 20 s at
// 100 kHz, a diesel: no start, so the analysis stops at the starter with its line.
TEST(AnalyseElectrical, EfficacyStreamWithoutAStartStopsAtTheStarter) {
    std::string out, error;
    ASSERT_EQ(Analyse({"electrical", "--sim",
                       "--signal 0=efficacy --signal 1=phase --signal 4=sine --signal 5=sine",
                       "--rate", "100000", "--seconds", "20", "I=5", "U=6", "fuel=diesel"},
                      out, error),
              0)
        << error;
    EXPECT_NE(out.find("  (!) Не удалось найти ни одного импульса стартера."), std::string::npos)
        << out;
    EXPECT_NE(out.find("no record\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;
}

}  // namespace
}  // namespace vx
