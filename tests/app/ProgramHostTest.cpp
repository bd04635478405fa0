// The analysis windows' host in the program: without the oscilloscope's window every
// question of it answers "nothing" and every command does nothing; the program's options,
// car, folder and broadcast are the program's own.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/Broadcast.h"
#include "main/Program.h"
#include "main/ProgramHost.h"
#include "tests/platform/TempDir.h"

namespace vx {
namespace {

class ProgramHost : public ::testing::Test {
protected:
    test::TempDir dir;
    TProgram program{dir.path() + "/"};
    TAnalysisHost& host = program.Host();
};

TEST_F(ProgramHost, WithoutTheOscilloscopeEveryQuestionAnswersNothing) {
    ASSERT_EQ(program.Osc.Face(), nullptr);
    TOscSnapshot s;
    EXPECT_FALSE(host.Snapshot(s));
    EXPECT_FALSE(host.OscView().has_value());
    EXPECT_FALSE(host.OscRuler().has_value());
    EXPECT_FALSE(host.OwnHeader().has_value());
    EXPECT_FALSE(host.RegRunning());
    EXPECT_FALSE(host.RulerPointDR());
    EXPECT_EQ(host.RulerValveCount(), 2);
    EXPECT_EQ(host.OscMarkerHint(), "");
    std::string unit = "x";
    double top = 0;
    host.ChannelSensor(0, unit, top);
    EXPECT_EQ(unit, "");
    EXPECT_TRUE(std::isnan(top));
    // The commands reach nothing and leave the state as it was.
    host.SetOscMarkers(1, 2, 0.1, 0.2, 1);
    host.SetOscSelection(0.1, 0.2);
    host.StartRegistration();
    host.StopRegistration();
    host.NewRecording();
    host.SetDrawLock(2, true);
    host.AddDbgPoint(0, "p", true, 3, 0, 0, 1, 0.5);
    host.ClearDbgPoints(3);
    EXPECT_FALSE(host.RegRunning());
    EXPECT_EQ(program.Osc.Face(), nullptr);
}

TEST_F(ProgramHost, AnswersWithTheProgramsOptionsCarFolderAndUnits) {
    EXPECT_EQ(host.ProgramFolder(), dir.path() + "/");
    EXPECT_EQ(host.CarList(), &program.SelectCar);
    EXPECT_EQ(host.Sound(), nullptr);
    // No main window: no car-parameter bar.
    EXPECT_EQ(host.CarBar(), nullptr);
    EXPECT_EQ(host.CarBarChanged(), nullptr);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        program.Main.Options.ShowHint = on;
        program.Main.Options.ShowFocus = !on;
        program.Main.Options.CtrlBtBgDark = on;
        program.Main.Options.MarkerPosBox = !on;
        EXPECT_EQ(host.ShowHints(), on);
        EXPECT_EQ(host.ShowFocus(), !on);
        EXPECT_EQ(host.CtrlBtBgDark(), on);
        EXPECT_EQ(host.MarkerBoxOption(), !on);
    }
    program.SelectCar.CurrentCar.CylinderOrder = "1-5-3-6-2-4";
    EXPECT_EQ(host.Car().CylinderOrder, "1-5-3-6-2-4");
    // The broadcast reaches every unit: code 2 drops a block pending for a window.
    program.CylinderCompare.FileOptionsPending = true;
    program.Power.FileOptionsPending = true;
    host.Broadcast(ncode::SignalChanged);
    EXPECT_FALSE(program.CylinderCompare.FileOptionsPending);
    EXPECT_FALSE(program.Power.FileOptionsPending);
}

}  // namespace
}  // namespace vx
