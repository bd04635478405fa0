// The analyses' snapshot filled through the face of a real oscilloscope window, offscreen,
// against what the window shows (read from its widgets and state, not through the face):
// after a registration from the simulated unit on the loopback, and after the signal was
// saved to a data file, dropped and opened again.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <filesystem>

#include "analyses/common/OscSnapshot.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/framework/SelectedToolEx.h"
#include "charts/tools/AxisControlToolEx.h"
#include "main/OscSnapshotFill.h"
#include "tests/oscilloscope/OscRoundTripFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

class OscSnapshotFill : public test::DataFileRoundTrip {
protected:
    // Markers and a selection inside the view, and channel 3 inverted with its tab in front.
    void PlaceMarksAndInvert() {
        TChannelTabs& tabs = win_->ChannelTabs();
        tabs.pcCh->setCurrentIndex(2);
        QApplication::processEvents();
        Click(tabs.btInverse[2]);
        ASSERT_TRUE(tabs.btInverse[2]->isChecked());
        const TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
        const double a = bar.ViewMin, len = bar.ViewMax - bar.ViewMin;
        win_->SetMarkersAndShow(1, 2, a + 0.3 * len, a + 0.6 * len, 0);
        Probe(*win_).stxMain->SetSelection(true, a + 0.4 * len, a + 0.5 * len);
        Settle();
    }

    // The snapshot against the window's own widgets and state.
    void ExpectShown(const TOscSnapshot& s) {
        const TOscState& st = St();
        EXPECT_TRUE(s.Header == st.AdcPrmFrame.Header) << "header";
        EXPECT_EQ(s.Header.Samples, st.AdcPrmFrame.Header.Samples);
        EXPECT_EQ(s.SignalMode, st.CurSignalMode);
        EXPECT_EQ(s.Source.Place.File, st.AdcPrmFrame.Place.File);
        EXPECT_EQ(s.Source.Place.FileOffset, st.AdcPrmFrame.Place.FileOffset);
        EXPECT_EQ(s.Running, Probe(*win_).btRun->isChecked());

        const TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
        EXPECT_DOUBLE_EQ(s.DataMin, bar.DataMin);
        EXPECT_DOUBLE_EQ(s.DataMax, bar.DataMax);
        EXPECT_DOUBLE_EQ(s.ViewMin, Probe(*win_).chMain->BottomAxis()->Minimum());
        EXPECT_DOUBLE_EQ(s.ViewMax, Probe(*win_).chMain->BottomAxis()->Maximum());
        EXPECT_EQ(s.SelectionActive, Probe(*win_).stxMain->Selected());
        EXPECT_DOUBLE_EQ(s.SelectionStart, Probe(*win_).stxMain->SelMin());
        EXPECT_DOUBLE_EQ(s.SelectionEnd, Probe(*win_).stxMain->SelMax());
        EXPECT_DOUBLE_EQ(s.Marker1, Probe(*win_).mrtxM1->Value());
        EXPECT_DOUBLE_EQ(s.Marker2, Probe(*win_).mrtxM2->Value());

        const TChannelTabs& tabs = win_->ChannelTabs();
        for (std::size_t i = 0; i <= kAnalogChannels; ++i) {
            SCOPED_TRACE("channel " + std::to_string(i + 1));
            EXPECT_EQ(s.Captions[i], tabs.edCaption[i]->text().toStdString());
            EXPECT_EQ(s.Colours[i], Probe(*win_).actxCh[i]->Color());
            if (i == kAnalogChannels) break;
            EXPECT_EQ(s.ChannelOn[i], tabs.btOnOff[i]->isChecked());
            EXPECT_EQ(s.Inverted[i], tabs.btInverse[i]->isChecked());
            // The sensor on channel 2 is linear: -5..5 V in, 0..60 out.
            const bool linear = static_cast<int>(i) == test::kSensorChannel;
            EXPECT_EQ(s.SensorLinear[i], linear);
            EXPECT_DOUBLE_EQ(s.Sensors[i].Slope, linear ? 10.0 / 60 : 0);
            EXPECT_DOUBLE_EQ(s.Sensors[i].Offset, linear ? -5 : 0);
        }
        EXPECT_EQ(s.SyncOn, tabs.btOnOff[kSyncChannel]->isChecked());
        EXPECT_EQ(s.ActiveChannel, tabs.pcCh->currentIndex());

        const TRulerVtToolEx& ruler = *win_->Ruler().rvtxMain;
        EXPECT_EQ(s.Ruler.Visible, ruler.Visible());
        EXPECT_DOUBLE_EQ(s.Ruler.StartPosition, ruler.StartPosition());
        EXPECT_DOUBLE_EQ(s.Ruler.EndPosition, ruler.EndPosition());
        EXPECT_EQ(s.Ruler.Degrees, ruler.AutotuneValues);
        EXPECT_EQ(s.DataFileName, st.DataFileName);
        EXPECT_DOUBLE_EQ(s.Insignificant, unit_->Options.Insignificant);
    }
};

TEST_F(OscSnapshotFill, MatchesTheWindowAfterARegistrationAndAfterOpeningItsFile) {
    SetUpChannels();
    win_->Controls.Ch[kSyncChannel].Caption = "Синхр. опыт";
    win_->ControlsToWidgets();
    Run(TSignalMode::Recorder);
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    SetViewAndRuler();
    PlaceMarksAndInvert();

    // Set up so that nothing matches by chance: a selection, marks apart, captions of the
    // test's own, a sensor on one channel, channel 3's tab in front, a drawing tolerance
    // other than the default.
    unit_->Options.Insignificant = 0.04;
    const TOscFace* face = unit_->Face();
    ASSERT_NE(face, nullptr);
    const TOscSnapshot live = OscSnapshotOf(*face);
    EXPECT_EQ(live.SignalMode, TSignalMode::Recorder);
    EXPECT_FALSE(live.Running);
    EXPECT_TRUE(live.SelectionActive);
    EXPECT_NE(live.Marker1, live.Marker2);
    EXPECT_EQ(live.Captions[1], "Канал 2 опыт");
    EXPECT_EQ(live.Captions[kSyncChannel], "Синхр. опыт");
    EXPECT_TRUE(live.Inverted[2]);
    EXPECT_EQ(live.ActiveChannel, 2);
    EXPECT_TRUE(live.Ruler.Visible);
    EXPECT_DOUBLE_EQ(live.Insignificant, 0.04);
    EXPECT_GT(live.Header.Samples, 0u);
    {
        SCOPED_TRACE("after the registration");
        ExpectShown(live);
    }
    // The channels' units as their axes show them, and the linear sensor's top.
    for (int ch = -1; ch <= kAnalogChannels; ++ch) {
        SCOPED_TRACE(ch);
        std::string unit = "x";
        double top = 0;
        ChannelSensorOf(face, ch, unit, top);
        const bool channel = ch >= 0 && ch < kAnalogChannels;
        const bool linear = ch == test::kSensorChannel;
        EXPECT_EQ(unit, linear ? "бар" : channel ? "В" : "");
        if (linear) {
            EXPECT_DOUBLE_EQ(top, 5);
        } else {
            EXPECT_TRUE(std::isnan(top));
        }
    }
    std::string noUnit = "x";
    double noTop = 0;
    ChannelSensorOf(nullptr, test::kSensorChannel, noUnit, noTop);
    EXPECT_TRUE(noUnit.empty());
    EXPECT_TRUE(std::isnan(noTop));

    // Save, New, Open: the snapshot follows the opened file.
    const std::string file = files_ / "snapshot.vx4";
    saveAs_ = files_ / "snapshot";
    Click(win_->FileMenu().btSave);
    ASSERT_TRUE(test::DataFileRoundTrip::WaitFor([&] {
        return !win_->FileMenu().Writer().Busy() && !St().SignalUnsaved &&
               std::filesystem::exists(file);
    }));
    Click(win_->FileMenu().btNew);
    ASSERT_EQ(OscSnapshotOf(*face).SignalMode, TSignalMode::None);
    ASSERT_TRUE(Open(file)) << win_->FileReader().ReadErrorText;
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    PlaceMarksAndInvert();
    const TOscSnapshot opened = OscSnapshotOf(*face);
    EXPECT_EQ(opened.DataFileName, file);
    EXPECT_EQ(opened.SignalMode, TSignalMode::Recorder);
    EXPECT_TRUE(opened.Header == live.Header) << "the file's header is the registration's";
    EXPECT_EQ(opened.Captions, live.Captions);
    EXPECT_EQ(opened.Sensors, live.Sensors);
    {
        SCOPED_TRACE("after the open");
        ExpectShown(opened);
    }
    Shot("analyses-snapshot-fill");

    // A running registration shows in the flag.
    QTest::qWait(kEnableRunBtMs * 3);
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(test::DataFileRoundTrip::WaitFor([&] { return St().RegRunning; }));
    EXPECT_TRUE(OscSnapshotOf(*face).Running);
    QTest::qWait(kEnableRunBtMs * 3);
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(test::DataFileRoundTrip::WaitFor(
        [&] { return !St().RegRunning && win_->Control().FramesWriting() == 0; }));
    EXPECT_FALSE(OscSnapshotOf(*face).Running);
}

}  // namespace
}  // namespace vx
