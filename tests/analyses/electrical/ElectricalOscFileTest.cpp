// The electrical window over a real oscilloscope window: a data file of the simulator's
// current and battery record, opened by the oscilloscope's reader, with the clamp and the
// probe chosen on their channels, gives a filled grid on F9 through the oscilloscope's face.
#include <gtest/gtest.h>

#include <QTest>

#include "analyses/electrical/PwrWindow.h"
#include "app/BackgroundWork.h"
#include "main/OscSnapshotFill.h"
#include "sim/ElectricalGenerator.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/common/SavedPresetRecord.h"
#include "tests/oscilloscope/OscFileFixture.h"
#include "toolkit/StringGrid.h"

namespace vx {
namespace {

// A linear sensor: value = slope x volts + offset (its input the value, its output volts).
TSensorData Linear(const char* id, double slope, double offset, const char* unit) {
    TSensorData s;
    s.ID = id;
    s.Conversion = 1;
    s.MinIn = offset;
    s.MaxIn = offset + slope;
    s.MinOut = 0;
    s.MaxOut = 1;
    s.Unit = unit;
    return s;
}

class ElectricalOscFile : public test::OscFileFixture {};

TEST_F(ElectricalOscFile, AnOpenedRecordGivesAFilledGridOnF9) {
    const std::string path = files_ / "старт.vx4";
    ASSERT_EQ(
        test::SavePresetRecord({"electrical", "--sim", "--signal 4=current --signal 5=battery",
                                "--rate", "20000", "--seconds", "37"},
                               path),
        "");
    ASSERT_TRUE(Read(path)) << (boxes_.empty() ? "" : boxes_.back());
    win_->Controls.Ch[4].Sensor =
        Linear("0123456789ABCDEF0123456789ABCDE4", kClampSlope, kClampOffset, "A");
    win_->Controls.Ch[5].Sensor =
        Linear("0123456789ABCDEF0123456789ABCDE5", kProbeSlope, kProbeOffset, "В");
    TOscFace* face = unit_->Face();
    ASSERT_NE(face, nullptr);

    TMainConfig config;
    TPowerUnit unit(config);
    unit.Settings.Inputs.ChA = 4;
    unit.Settings.Inputs.ChV = 5;
    test::TFakeHost host;
    host.Hooks.Snapshot = [face](TOscSnapshot& s) {
        FillOscSnapshot(*face, s);
        return true;
    };
    TfmPwr w(unit, host);
    int done = 0;
    w.OnCalcDone = [&] { ++done; };
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.ShowSettings();
    int key = VK_F1 + 8;
    ASSERT_TRUE(w.KeyDown(key, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 60000));
    EXPECT_TRUE(w.HasResults()) << w.Lines().Text();
    ASSERT_FALSE(w.State().Results.empty());
    EXPECT_EQ(w.State().Results[0].Name, "старт.vx4");
    EXPECT_NEAR(w.State().Results[0].U0, 12.64, 0.05);
    EXPECT_FALSE(w.sgResult->Model().Cell(1, 1).empty());
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/electrical-from-file.png");
    WaitForBackgroundWork();
}

}  // namespace
}  // namespace vx
