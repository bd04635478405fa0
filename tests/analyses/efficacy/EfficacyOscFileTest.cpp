// The efficacy window over a real oscilloscope window: a data file of the simulator's
// efficacy record (crank sensor on channel 3 and the first-cylinder marks), opened by the
// oscilloscope's reader, gives the result list's summary on F9 through the oscilloscope's face.
#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/BackgroundWork.h"
#include "app/CarBar.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/AxisControlToolEx.h"
#include "main/OscSnapshotFill.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/common/SavedPresetRecord.h"
#include "tests/oscilloscope/OscFileFixture.h"
#include "toolkit/FramedComboBox.h"

namespace vx {
namespace {

class EfficacyOscFile : public test::OscFileFixture {};

TEST_F(EfficacyOscFile, AnOpenedRecordGivesTheSummaryOnF9) {
    const std::string path = files_ / "эрц.vx4";
    ASSERT_EQ(test::SavePresetRecord(
                  {"efficacy", "--sim", "--signal 2=efficacy", "--rate", "100000"}, path),
              "");
    ASSERT_TRUE(Read(path)) << (boxes_.empty() ? "" : boxes_.back());
    win_->Controls.Ch[kSyncChannel].On = true;  // the first-cylinder marks shown
    TOscFace* face = unit_->Face();
    ASSERT_NE(face, nullptr);

    TMainConfig config;
    TCyfUnit unit(config);
    unit.Settings.Controls.ChCps = 2;  // channel 3 (the simulator counts from 0)
    unit.OfflineReadyNow = [face] {
        return face->View().Recorded && face->SignalMode() != TSignalMode::None &&
               !face->RegRunning();
    };
    TCarBar bar(nullptr, "/nonexistent-vx-folder/");
    bar.cbCps->setEditText("60-2");
    test::TFakeHost host;
    host.Hooks.Snapshot = [face](TOscSnapshot& s) {
        FillOscSnapshot(*face, s);
        return true;
    };
    host.Hooks.CarBar = [&bar] { return &bar; };
    TfmCyf w(unit, host);
    int done = 0;
    w.OnCalcDone = [&] { ++done; };
    unit.Notify(3);
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.cbChCps->currentIndex(), 2);
    TOscSnapshot snap;
    FillOscSnapshot(*face, snap);
    EXPECT_TRUE(snap.ChannelOn[2]);
    EXPECT_TRUE(snap.SyncOn);
    EXPECT_EQ(w.btCalc->text(), "Анализ");
    int key = VK_F1 + 8;
    ASSERT_TRUE(w.KeyDown(key, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 120000));
    std::string text;
    for (const std::string& l : w.Lines().Lines()) text += l + "\n";
    EXPECT_TRUE(w.HasResults()) << text;
    EXPECT_NE(text.find("Ускорение на холостых"), std::string::npos) << text;
    EXPECT_GT(w.Engine().Prm.Res.Rpm.Count(), 100u) << text;
    // The bars: the simulator's weak cylinder (third of the order: 4) has the shortest idle
    // bar.
    TCyfViews& v = *w.Views();
    QApplication::processEvents();
    const TBarSeries& idle = *v.srBars[0];
    ASSERT_EQ(idle.Count(), 4);
    int lowest = 0;
    for (int k = 1; k < idle.Count(); ++k)
        if (idle.YValues.Value(k) < idle.YValues.Value(lowest)) lowest = k;
    EXPECT_EQ(idle.XLabel(lowest), "4");
    // The crank sensor's raw channel on request (Alt+3): unpacked at the next paint and
    // drawn in its axis' colour.
    key = '3';
    ASSERT_TRUE(w.KeyDown(key, ssAlt));
    v.chMain->grab();
    TChartSeries* raw = v.series[kCyfChannelEntry + 2];
    EXPECT_GT(raw->Count(), 100);
    EXPECT_EQ(v.Overlay().Unpacks(), 1);
    v.chMain->grab();
    EXPECT_EQ(v.Overlay().Unpacks(), 1) << "the same view again unpacks nothing";
    const QImage chart = v.chMain->grab().toImage();
    const TColor rawColour = ColorToRGB(v.axes[kCyfChannelEntry + 2]->Color());
    const QColor want(static_cast<int>(rawColour & 0xFF), static_cast<int>((rawColour >> 8) & 0xFF),
                      static_cast<int>((rawColour >> 16) & 0xFF));
    int hits = 0;
    for (int x = v.chMain->ChartRect().Left + 1; x < v.chMain->ChartRect().Right; x += 3)
        for (int y = v.chMain->ChartRect().Top + 1; y < v.chMain->ChartRect().Bottom; ++y)
            hits += chart.pixelColor(x, y) == want;
    EXPECT_GT(hits, 50) << "the raw channel is drawn";
    w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/efficacy-from-file.png");
    WaitForBackgroundWork();
}

}  // namespace
}  // namespace vx
