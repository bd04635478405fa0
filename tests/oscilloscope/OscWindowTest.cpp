// The oscilloscope window on the screen beside the simulated unit: the buttons pressed
// with the mouse start and stop registrations, the series show the unit's signal and the
// run time label counts frames; a picture of a live frame goes to the test output.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/Broadcast.h"
#include "charts/tools/AxisSignalBox.h"
#include "charts/tools/BarPopupMenu.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/face/OscFace.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "sim/SimStream.h"
#include "tests/oscilloscope/OscLoopbackWindow.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/sim/RegFixture.h"
#include "toolkit/Menus.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

class OscWindow : public test::OscLoopbackWindow {
protected:
    void SetUp() override {
        test::OscLoopbackWindow::SetUp();
        Connect(test::MakeUnit(1));
        if (HasFatalFailure()) return;
        UseDefaultCalibration();
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t c) { codes_.push_back(c); };
        env.ErrorBox = [this](const std::string&, const std::string& t) { boxes_.push_back(t); };
        env.OpenOptions = [this](int page, const TOptionsContext& c) {
            options_.emplace_back(page, c);
        };
        MakeLinkedWindow(std::move(env), 900, 420);
    }
    static void Click(QToolButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
        return QTest::qWaitFor(done, ms);
    }

    std::vector<std::uint8_t> codes_;
    std::vector<std::pair<int, TOptionsContext>> options_;
};

TEST_F(OscWindow, SetupCommandsOpenTheSettingsWithTheChart) {
    Probe(*win_).cscbMain->PopupCommands().ExecCommand(19 * 256);  // the popup's "Настройка…"
    TAxisControlToolEx* axis = Probe(*win_).actxCh[2];
    axis->OnSetup(axis);
    axis->SignalBox()->OnBoxSetup(axis->SignalBox());
    ASSERT_EQ(options_.size(), 3u);
    for (const auto& [page, c] : options_) {
        EXPECT_EQ(page, 1);
        EXPECT_EQ(c.Chart, Probe(*win_).chMain);
        EXPECT_EQ(c.ScrollBar, Probe(*win_).cscbMain);
    }
    EXPECT_EQ(options_[0].second.Axis, nullptr);
    EXPECT_EQ(options_[1].second.Axis, axis);
    EXPECT_EQ(options_[1].second.Box, nullptr);
    EXPECT_EQ(options_[2].second.Axis, axis);
    EXPECT_EQ(options_[2].second.Box, axis->SignalBox());
}

// The chart's menu offers saving the selection; nothing of the oscilloscope prints, so it
// offers no print item (and its shortcut is not shown).
TEST_F(OscWindow, TheChartMenuOffersNoPrintItem) {
    Probe(*win_).cscbMain->PopupBarMenu(10, 10);
    cscb::TBasicPopupMenu& popup = cscb::TBasicPopupMenu::Instance();
    popup.Menu().ClosePopup();
    TMenuItem& root = popup.Menu().Items();
    EXPECT_TRUE(root.Items(16)->Visible()) << root.Items(16)->Caption();
    EXPECT_FALSE(root.Items(17)->Visible()) << root.Items(17)->Caption();
    EXPECT_FALSE(Probe(*win_).cscbMain->PopupCommands().VisiblePopupMenu.Has(cscb::pmPrintSelect));
}

TEST_F(OscWindow, RunSingleShowsOneLiveFrame) {
    win_->ChannelTabs().pcCh->setCurrentIndex(1);
    Click(win_->ChannelTabs().btOnOff[1]);  // channels 1 and 2
    ASSERT_TRUE(Probe(*win_).btRunSingle->isVisible());
    Click(Probe(*win_).btRunSingle);
    ASSERT_TRUE(WaitFor(
        [&] { return !unit_->State.RegRunning && !Probe(*win_).btRunSingle->isChecked(); }));
    EXPECT_TRUE(boxes_.empty()) << boxes_[0];
    EXPECT_EQ(std::count(codes_.begin(), codes_.end(), ncode::RegStarted), 1);
    EXPECT_EQ(codes_.back(), ncode::RegStopped);
    const TAdcPrm& h = unit_->State.AdcPrmFrame.Header;
    ASSERT_GT(h.Samples, 0u);
    for (int ch : {0, 1}) {
        TFastLineSeries* s = Probe(*win_).srCh[static_cast<std::size_t>(ch)];
        ASSERT_EQ(s->Count(), static_cast<int>(h.Samples));
        ASSERT_NE(h.Gain[ch], 0);
        EXPECT_GT(s->YValues.MaxValue() - s->YValues.MinValue(), 100 * std::fabs(h.Gain[ch]));
        EXPECT_TRUE(s->XValues.Uniform()) << "times kept as a rule, values adopted";
        const double v = DefaultStreamCode(ch, h.FirstSample + 7) * h.Gain[ch] + h.Offset[ch];
        EXPECT_NEAR(s->YValues[7], v, 1e-9);
    }
    EXPECT_EQ(Probe(*win_).srCh[2]->Count(), 0);
    EXPECT_GT(Probe(*win_).srTh0->Count(), 0);
    QApplication::processEvents();
    Shot("osc-live-frame");
}

TEST_F(OscWindow, FrameModeRunAndStopWithTheMouse) {
    Click(Probe(*win_).btFrame);
    EXPECT_FALSE(Probe(*win_).btRunSingle->isVisible()) << "no single shot in frame mode";
    Click(Probe(*win_).btRun);
    EXPECT_EQ(Probe(*win_).btRun->text(), "Стоп");
    ASSERT_TRUE(WaitFor([&] { return unit_->State.FrameEnds.size() >= 3; }));
    // Run and Run-single ignore the mouse for a moment after a start.
    QTest::qWait(kEnableRunBtMs * 3);
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(
        WaitFor([&] { return !unit_->State.RegRunning && win_->Control().FramesWriting() == 0; }));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_FALSE(Probe(*win_).btRun->isChecked());
    EXPECT_EQ(Probe(*win_).btRun->text(), "Пуск");
    const int n = static_cast<int>(unit_->State.FrameEnds.size());
    EXPECT_EQ(Probe(*win_).cscbMain->FrameCount(), n);
    EXPECT_EQ(Probe(*win_).cscbMain->FrameCurrent(), n);
    // Browsing back to frame 1 reads it from the file.
    const std::int64_t last = unit_->State.AdcPrmFrame.Header.FirstSample;
    Probe(*win_).cscbMain->SetFrameCurrent(1);
    win_->cscbMainChangeFrame();
    EXPECT_LT(unit_->State.AdcPrmFrame.Header.FirstSample, last);
    EXPECT_EQ(Probe(*win_).srCh[0]->Count(),
              static_cast<int>(unit_->State.AdcPrmFrame.Header.Samples));
    EXPECT_NE(Probe(*win_).lbRunTime->text(), "[ 00:00:00:000 ]");
}

TEST_F(OscWindow, RecorderModeFollowsTheRecordOnTheScreen) {
    Click(Probe(*win_).btRec);
    Click(Probe(*win_).btRun);
    const TOscState& st = unit_->State;
    // The view stays at the end of the growing record; the paint unpacks what it shows.
    ASSERT_TRUE(WaitFor([&] {
        return st.AdcPrmFrame.Header.Samples > 20000 && Probe(*win_).srCh[0]->Count() > 0;
    }));
    TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
    EXPECT_TRUE(bar.DataMode);
    EXPECT_NEAR(bar.ViewMax, bar.DataMax, 1e-9);
    EXPECT_LT(Probe(*win_).srCh[0]->Count(), static_cast<int>(st.AdcPrmFrame.Header.Samples));
    QTest::qWait(kEnableRunBtMs * 3);
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(WaitFor([&] { return !st.RegRunning; }));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(st.CurSignalMode, TSignalMode::Recorder);
    EXPECT_NE(Probe(*win_).lbRunTime->text(), "[ 00:00:00:000 ]");
    Shot("osc-recorder");
}

// A registration started through the face (an analysis' live diagnosis) is the Run
// button's: the button goes down, its click stops that registration, and the next click
// starts a fresh one instead of refusing with "busy".
TEST_F(OscWindow, ARunStartedThroughTheFaceIsTheRunButtons) {
    TOscFace* face = unit_->Face();
    ASSERT_NE(face, nullptr);
    const TOscState& st = unit_->State;
    Click(Probe(*win_).btRec);
    face->StartRegistration();
    ASSERT_TRUE(WaitFor([&] { return st.RegRunning; }));
    EXPECT_TRUE(Probe(*win_).btRun->isChecked());
    EXPECT_TRUE(win_->Controls.Run);
    face->StartRegistration();  // running already: nothing
    QTest::qWait(kEnableRunBtMs * 3);
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(WaitFor([&] { return !st.RegRunning; }));
    EXPECT_FALSE(Probe(*win_).btRun->isChecked());
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();

    QTest::qWait(kEnableRunBtMs * 3);
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(WaitFor([&] { return st.RegRunning && st.AdcPrmFrame.Header.Samples > 0; }));
    face->StopRegistration();
    ASSERT_TRUE(WaitFor([&] { return !st.RegRunning; }));
    EXPECT_FALSE(Probe(*win_).btRun->isChecked());
    EXPECT_FALSE(win_->Controls.Run);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace
}  // namespace vx
