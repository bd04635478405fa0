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
#include "tests/analyses/pressure/PressureStreamFile.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

using test::SavedStream;

std::string Analyse(const std::vector<std::string_view>& args) {
    TAnalyseArgs a;
    std::string out, error;
    if (!ParseAnalyseArgs(args, a, error)) return "args: " + error;
    return RunAnalyse(a, out, error) == 0 ? out : out + "error: " + error;
}

// The number after `label` up to one of the characters of `stop`, NaN when the line is
// missing.
double NumberAfter(const std::string& out, const std::string& label, const char* stop = " ,%\n") {
    const std::size_t at = out.find(label);
    if (at == std::string::npos) return std::nan("");
    const std::size_t end = out.find_first_of(stop, at + label.size());
    return StrToFloatDef(out.substr(at + label.size(), end - at - label.size()), std::nan(""));
}

TEST(AnalysePressureReport, TheListReadsThePlantedRatioAndLosses) {
    test::TempDir dir;
    const std::string file = SavedStream(dir, 200000, 4);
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
        const std::string list = out.substr(at);
        EXPECT_EQ(list.find("Степень сжатия: 10,0 : 1\n"), list.find('\n') + 1) << list;
        // The list writes the decimal comma.
        EXPECT_NEAR(NumberAfter(list, "Средние потери: ", "%\n"), losses, 1) << list;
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
