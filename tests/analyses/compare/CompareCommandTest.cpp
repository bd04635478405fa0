// vextor4-analyse compare: its options, the simulator's signal of every type, and a data
// file written from a simulated unit's stream giving what the stream itself gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/cylinder/compare/engine/CmpDetectors.h"
#include "analyses/tools/AnalyseTool.h"
#include "oscilloscope/datafile/DataFile.h"
#include "tests/analyses/common/SavedPresetRecord.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

std::string Compare(std::vector<std::string_view> args, int* rc = nullptr) {
    args.insert(args.begin(), "compare");
    TAnalyseArgs a;
    std::string out, error;
    if (!ParseAnalyseArgs(args, a, error)) return "args: " + error;
    const int r = RunAnalyse(a, out, error);
    if (rc != nullptr) *rc = r;
    return r == 0 ? out : out + "error: " + error;
}

// The number after "name: " at the start of a line; -1 when there is none.
long Count(const std::string& out, const std::string& name) {
    const std::size_t at = out.find("\n" + name + ": ");
    return at == std::string::npos ? -1 : std::stol(out.substr(at + name.size() + 3));
}

TEST(AnalyseCompare, Options) {
    const struct {
        std::vector<std::string_view> Args;
        std::string Error;  // empty: parsed
        int Type = -1, Channel = 1, Cylinders = 4;
        double Codes = 0;
    } cases[] = {
        {{"compare", "--type", "2"}, "", 2},
        {{"compare", "a.vx4", "--type", "6", "--channel", "3", "--cylinders", "6", "--codes", "50"},
         "",
         6,
         3,
         6,
         50},
        {{"compare", "--sim", "--signal 0=rail", "--type", "5", "--codes", "500"},
         "",
         5,
         1,
         4,
         500},
        {{"compare", "--type", "7"}, "--type wants 0 to 6"},
        {{"compare", "--type"}, "--type wants a value"},
        {{"compare", "--channel", "0"}, "--channel wants 1 to 8"},
        {{"compare", "--channel", "9"}, "--channel wants 1 to 8"},
        {{"compare", "--cylinders", "13"}, "--cylinders wants 1 to 12"},
        {{"compare", "--codes", "0"}, "--codes wants codes per unit above 0"},
        {{"compare", "--codes", "x"}, "--codes wants codes per unit above 0"},
        {{"compare", "a", "b"},
         "the command is: COMMAND FILE, or COMMAND --sim OPTIONS (COMMAND: dump, pressure, "
         "secondary, spectrum, compare, electrical, efficacy; compare also alone)"},
        {{"dump"},
         "the command is: COMMAND FILE, or COMMAND --sim OPTIONS (COMMAND: dump, pressure, "
         "secondary, spectrum, compare, electrical, efficacy; compare also alone)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.size() > 1 ? std::string(c.Args[1]) : "");
        TAnalyseArgs a;
        std::string error;
        const bool ok = ParseAnalyseArgs(c.Args, a, error);
        EXPECT_EQ(ok, c.Error.empty());
        EXPECT_EQ(error, c.Error);
        if (!ok) continue;
        EXPECT_EQ(a.Command, "compare");
        EXPECT_EQ(a.Compare.Type, c.Type);
        EXPECT_EQ(a.Compare.Channel, c.Channel);
        EXPECT_EQ(a.Compare.Cylinders, c.Cylinders);
        EXPECT_EQ(a.Compare.CodesPer, c.Codes);
    }
    int rc = 0;
    EXPECT_EQ(Compare({}, &rc), "error: compare wants --type 0 to 6");
    EXPECT_EQ(rc, 2);
    EXPECT_NE(AnalyseUsage().find("vextor4-analyse compare"), std::string::npos);
}

TEST(AnalyseCompare, EveryTypeOfTheSimulatorGivesEventsCyclesAndMarks) {
    for (const char* type : {"0", "1", "2", "3", "4", "5", "6"}) {
        SCOPED_TRACE(type);
        const std::string out = Compare({"--type", type});
        EXPECT_TRUE(out.starts_with("generator: type " + std::string(type))) << out;
        if (std::string(type) != "0") {
            EXPECT_GT(Count(out, "events"), 8) << out;
            EXPECT_GT(Count(out, "cycles"), 1) << out;
        } else {
            EXPECT_EQ(Count(out, "events"), -1);
        }
        EXPECT_GT(Count(out, "marks"), 1) << out;
    }
}

// The data file the program writes of a preset's record.
std::string SaveRecord(const std::string& preset, double seconds, const std::string& path) {
    const std::string text = std::to_string(seconds);
    return test::SavePresetRecord({"dump", "--sim", preset, "--seconds", text}, path);
}

TEST(AnalyseCompare, ADataFileOfAStreamGivesWhatTheStreamGives) {
    test::TempDir dir;
    const struct {
        const char* Kind;
        const char* Type;
        const char* Codes;
        double Seconds;
    } cases[] = {
        // The probes read in volts through the 50 V range their preset's header gives them.
        {"injector", "2", nullptr, 2}, {"exhaust", "3", "10000", 2}, {"starter", "4", nullptr, 7},
        {"rail", "5", "500", 2},       {"primary", "6", nullptr, 2}, {"vacuum", "1", "10000", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        const std::string preset = std::string("--signal 0=") + c.Kind;
        const std::string path = dir / (std::string(c.Kind) + ".vx4");
        ASSERT_EQ(SaveRecord(preset, c.Seconds, path), "");
        const std::string seconds = std::to_string(c.Seconds);
        std::vector<std::string_view> scale;
        if (c.Codes != nullptr) scale = {"--codes", c.Codes};
        std::vector<std::string_view> file = {path, "--type", c.Type};
        std::vector<std::string_view> stream = {"--sim", preset,   "--seconds",
                                                seconds, "--type", c.Type};
        file.insert(file.end(), scale.begin(), scale.end());
        stream.insert(stream.end(), scale.begin(), scale.end());
        const std::string fromFile = Compare(file);
        const std::string fromStream = Compare(stream);
        EXPECT_GT(Count(fromFile, "events"), 8) << fromFile;
        EXPECT_GT(Count(fromFile, "cycles"), 1) << fromFile;
        EXPECT_GT(Count(fromFile, "marks"), 1) << fromFile;
        // Everything after the input's name is the same.
        EXPECT_EQ(fromFile.substr(fromFile.find('\n')), fromStream.substr(fromStream.find('\n')));
    }
    int rc = 0;
    const std::string off = Compare({dir / "injector.vx4", "--type", "2", "--channel", "2"}, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(off.starts_with("error: channel 2 is off")) << off;
}

// The numbers of a panel's bars line ("panel P bars: 100 98.1 - 97"), a bar without a value
// left out.
std::vector<double> PanelBars(const std::string& out, int panel) {
    std::vector<double> bars;
    const std::string key = "panel " + std::to_string(panel) + " bars:";
    const std::size_t at = out.find(key);
    if (at == std::string::npos) return bars;
    std::istringstream line(out.substr(at + key.size(), out.find('\n', at) - at - key.size()));
    std::string word;
    while (line >> word)
        if (word != "-") bars.push_back(std::stod(word));
    return bars;
}

TEST(AnalyseCompare, AStarterRecordChartsEveryEngineItCranksAbove150Rpm) {
    // The simulated starter cranks the engine from its physics at about 320 rpm: a healthy
    // one, one trapping half the air in every cylinder, six cylinders. With no compression in
    // any cylinder (every plug out) the rings' friction and the valve springs still dip the
    // voltage at every stroke: a chart whose bars stand even, as a uniformly worn engine's do
    // (on six cylinders that ripple is about a code of the 50 V range, and whole stretches of
    // it read as missing compressions: a chart, its bars uneven).
    test::TempDir dir;
    const struct {
        const char* Preset;
        const char* Cylinders;
        bool Even;
    } cases[] = {
        {"--signal 0=starter", "4", true},
        {"--signal 0=starter --compression 50", "4", true},
        {"--signal 0=starter --cylinders 6", "6", true},
        {"--signal 0=starter --compression none", "4", true},
        {"--signal 0=starter --compression 0 --cylinders 6", "6", false},
    };
    int k = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Preset);
        const std::string path = dir / ("starter" + std::to_string(++k) + ".vx4");
        ASSERT_EQ(SaveRecord(c.Preset, 7, path), "");
        const std::string out = Compare({path, "--type", "4", "--cylinders", c.Cylinders});
        EXPECT_GT(Count(out, "comparison cycles"), 1) << out;
        const std::vector<double> bars = PanelBars(out, 1);
        ASSERT_EQ(bars.size(), static_cast<std::size_t>(std::stoi(c.Cylinders))) << out;
        const auto [lo, hi] = std::minmax_element(bars.begin(), bars.end());
        if (c.Even) {
            EXPECT_GT(*lo, 0.9 * *hi) << out;
        }
    }
}

// The process' resident memory, kB, from /proc/self/status ("VmRSS", "VmHWM"); -1 unknown.
long StatusKib(const std::string& key) {
    const int fd = ::open("/proc/self/status", O_RDONLY);
    if (fd < 0) return -1;
    std::string text(8192, '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got <= 0) return -1;
    text.resize(static_cast<std::size_t>(got));
    const std::size_t at = text.find(key + ":");
    return at == std::string::npos ? -1 : std::stol(text.substr(at + key.size() + 1));
}

// Sets the peak of the resident memory back to what is resident now; false where the
// system does not allow it.
bool ResetPeakMemory() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return ok;
}

TEST(AnalyseCompare, ADataFileIsListedAWindowAtATime) {
    // 2 * 10^6 samples: held whole as values and bytes they take 18 MB, twice that while
    // copied from the unpacking's result; a window's reading takes well under 1 MB.
    test::TempDir dir;
    const std::string path = dir / "injector.vx4";
    ASSERT_EQ(
        test::SavePresetRecord(
            {"dump", "--sim", "--signal 0=injector", "--rate", "200000", "--seconds", "10"}, path),
        "");
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed blocks aside and adds its own shadow, so the resident
    // peak no longer says what the listing holds.
    GTEST_SKIP() << "resident memory is the sanitizer's";
#endif
    if (!ResetPeakMemory() || StatusKib("VmHWM") < 0) GTEST_SKIP() << "no peak memory to read";
    const long before = StatusKib("VmRSS");
    const std::string out = Compare({path, "--type", "2"});
    const long grown = StatusKib("VmHWM") - before;
    EXPECT_GT(Count(out, "events"), 8) << out;
    EXPECT_GT(Count(out, "comparison cycles"), 1) << out;
    EXPECT_LT(grown, 8 * 1024) << "kB above the memory before the listing";
}

}  // namespace
}  // namespace vx
