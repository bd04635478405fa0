// vextor4-analyse compare's whole run: cycles with their slots, both statistics panels and
// the averaged signal, on the simulator's signal of every type and on data files written
// from the simulated unit's streamed kinds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/analyses/common/SavedPresetRecord.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

std::string Compare(std::vector<std::string_view> args) {
    args.insert(args.begin(), "compare");
    TAnalyseArgs a;
    std::string out, error;
    if (!ParseAnalyseArgs(args, a, error)) return "args: " + error;
    return RunAnalyse(a, out, error) == 0 ? out : out + "error: " + error;
}

// The rest of the line after `head`; empty when there is none.
std::string After(const std::string& out, const std::string& head) {
    const std::size_t at = out.find("\n" + head);
    if (at == std::string::npos) return "";
    const std::size_t from = at + 1 + head.size();
    return out.substr(from, out.find('\n', from) - from);
}

const char* const kCaptions[7][2] = {
    {"Максимум", "Минимум"},
    {"Компрессия на перекрытии, %", "Компрессия на впуске, %"},
    {"Время открытия, мс", "Относительный расход, %"},
    {"Относительный выхлоп, %", "Пропуски воспламенения"},
    {"Относительная компрессия, %", "Относительная компрессия, %"},
    {"Время впрыска, мс", "Относительный впрыск, %"},
    {"Время горения, мс", "Время накопления, мс"},
};

// The parts of the whole run's report every valid run has.
void ExpectWholeRun(const std::string& out, int type) {
    EXPECT_NE(out.find("\ncomparison: valid\n"), std::string::npos) << out;
    EXPECT_GE(std::stol("0" + After(out, "comparison cycles: ")), 1) << out;
    EXPECT_NE(out.find("\n  slot 1 (cylinder 1): samples "), std::string::npos) << out;
    EXPECT_NE(out.find(" deg, "), std::string::npos);
    for (int p = 0; p < 2; ++p) {
        const std::string panel = "panel " + std::to_string(p + 1);
        EXPECT_TRUE(After(out, panel + ": ").starts_with(kCaptions[type][p])) << out;
        // Four bars, each a value with a point.
        const std::string bars = After(out, panel + " bars: ");
        EXPECT_EQ(std::count(bars.begin(), bars.end(), '.'), 4) << bars;
    }
    const long points = std::stol("0" + After(out, "averaged signal: "));
    EXPECT_GT(points, 3600);
    EXPECT_LE(points, 7200);
}

TEST(AnalyseCompareRun, EveryGeneratorTypeGivesTheWholeRun) {
    for (int type = 0; type <= 6; ++type) {
        SCOPED_TRACE(type);
        const std::string t = std::to_string(type);
        ExpectWholeRun(Compare({"--type", t}), type);
    }
    // The slots of the sine generator: 1500 samples a cycle from the first mark on.
    const std::string out = Compare({"--type", "0"});
    EXPECT_NE(out.find("\n  slot 2 (cylinder 2): samples "), std::string::npos);
    EXPECT_NE(out.find("0.000..180.000 deg"), std::string::npos) << out;
}

// The data file the program writes of a preset's record.
std::string SaveRecord(const std::string& preset, double seconds, const std::string& path) {
    const std::string text = std::to_string(seconds);
    return test::SavePresetRecord({"dump", "--sim", preset, "--seconds", text}, path);
}

TEST(AnalyseCompareRun, ADataFileOfEveryStreamedKindGivesTheWholeRun) {
    test::TempDir dir;
    const struct {
        const char* Kind;
        int Type;
        const char* Codes;
        double Seconds;
    } cases[] = {
        // The probes read in volts through the 50 V range their preset's header gives them.
        {"vacuum", 1, "10000", 2},  {"injector", 2, nullptr, 2}, {"exhaust", 3, "10000", 2},
        {"starter", 4, nullptr, 7}, {"rail", 5, "500", 2},       {"primary", 6, nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        const std::string path = dir / (std::string(c.Kind) + ".vx4");
        ASSERT_EQ(SaveRecord(std::string("--signal 0=") + c.Kind, c.Seconds, path), "");
        const std::string type = std::to_string(c.Type);
        std::vector<std::string_view> args = {path, "--type", type};
        if (c.Codes != nullptr) args.insert(args.end(), {"--codes", c.Codes});
        const std::string out = Compare(args);
        ExpectWholeRun(out, c.Type);
    }
}

}  // namespace
}  // namespace vx
