// vextor4-analyse pressure on generator presets: pulses, the wheel, marks and cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyses/tools/AnalyseTool.h"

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
          "  0: at 37450, angle 0.0, 800.0 rpm, load class 4\n"}},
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

}  // namespace
}  // namespace vx
