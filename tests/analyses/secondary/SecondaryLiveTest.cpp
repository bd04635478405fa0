// The secondary-ignition window beside a real oscilloscope window registering the simulated
// unit over the loopback, wired as the program wires them: the sequential mode's live
// diagnosis (Ctrl+F9) on the lead kind, one probe moved from lead to lead, fills frames
// of the probed cylinder and shows the panel with the firing order while the probe is
// off the leads; F11 ends it and stops the registration, and the oscilloscope's Run starts
// the next registration.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "analyses/common/widgets/ChannelCombo.h"
#include "analyses/secondary/SecChart.h"
#include "analyses/secondary/SecWindow.h"
#include "analyses/secondary/SecondaryUnit.h"
#include "analyses/secondary/engine/SecDrivers.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "main/OscSnapshotFill.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/face/OscFace.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/oscilloscope/OscLoopbackWindow.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/sim/EngineUnit.h"
#include "tests/sim/RegFixture.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

constexpr double kRate = 500000;

class SecLive : public test::OscLoopbackWindow {
protected:
    void SetUp() override {
        test::OscLoopbackWindow::SetUp();
        SimUnitConfig unit = test::EngineUnit(0, "lead");
        Connect(unit);
        if (HasFatalFailure()) return;
        UseDefaultCalibration();
        TOscWindowEnv env;
        env.ErrorBox = [this](const std::string& c, const std::string& t) {
            boxes_.push_back(c + "|" + t);
        };
        env.Broadcast = [this](std::uint8_t code) {
            if (secUnit_) secUnit_->Notify(code);
        };
        MakeLinkedWindow(std::move(env), 1000, 500, false);
        ShowWindow();
        win_->Controls.Ch[0].On = true;
        win_->ControlsToWidgets();
        win_->ChangeControlPrm();
        QTest::mouseClick(Probe(*win_).btRec, Qt::LeftButton);
        Probe(*win_).knFrec->SetSeriesValue(kRate);
        ASSERT_EQ(win_->Controls.Frec, kRate);
        MakeSecondaryWindow();
    }
    void TearDown() override {
        sec_.reset();
        WaitForBackgroundWork();
        QApplication::processEvents();
        secUnit_.reset();
        test::OscLoopbackWindow::TearDown();
    }

    // The window's environment as the program gives it.
    void MakeSecondaryWindow() {
        secUnit_ = std::make_unique<TSecondaryUnit>(config_);
        TOscFace* face = unit_->Face();
        ASSERT_NE(face, nullptr);
        secUnit_->RecordedData = [face] {
            return face->View().Recorded && face->SignalMode() != TSignalMode::None &&
                   !face->RegRunning();
        };
        host_.Hooks.Snapshot = [face](TOscSnapshot& s) {
            FillOscSnapshot(*face, s);
            return true;
        };
        host_.Hooks.NewRecording = [face] { face->NewSignal(); };
        host_.Hooks.StartRegistration = [face] {
            face->ChangeMetMode(TSignalMode::Recorder);
            face->StartRegistration();
        };
        host_.Hooks.StopRegistration = [face] { face->StopRegistration(); };
        host_.Hooks.RegRunning = [face] { return face->RegRunning(); };
        host_.Hooks.OwnHeader = [face] {
            face->UpdateControlPrm();
            return std::optional<TAdcPrm>(face->BuiltAdcPrm());
        };
        sec_ = std::make_unique<TfmSec>(*secUnit_, host_);
        secUnit_->Notify(ncode::FileRead);
        sec_->resize(1300, 760);
        sec_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sec_.get()));
        sec_->cbChNegative->setCurrentIndex(0);
    }

    bool Key(int key, TShiftState shift = 0) {
        int k = key;
        return sec_->KeyDown(k, shift) && k == 0;
    }
    static bool WaitFor(const std::function<bool()>& done, int ms) {
        return QTest::qWaitFor(done, ms);
    }
    std::string Lines() const {
        std::string s;
        for (const std::string& l : sec_->Lines().Lines()) s += l + "\n";
        return s;
    }
    TOscState& St() { return unit_->State; }

    std::unique_ptr<TSecondaryUnit> secUnit_;
    test::TFakeHost host_;
    std::unique_ptr<TfmSec> sec_;
};

TEST_F(SecLive, TheSequentialModeShowsItsPanelWithFramesAndTheRunStartsAgain) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Key(VK_F1 + 6));  // F7: "Поочередно"
    ASSERT_TRUE(sec_->btContiguous->Down());

    // Ctrl+F9: a new recording analysed as it grows, the oscilloscope's Run down with it.
    ASSERT_TRUE(Key(VK_F1 + 8, ssCtrl));
    ASSERT_TRUE(WaitFor([&] { return St().RegRunning; }, 10000)) << Lines();
    EXPECT_TRUE(sec_->btCalc->Down()) << Lines();
    EXPECT_EQ(sec_->Analysis().Engine().LiveCalc, 1);
    EXPECT_TRUE(Probe(*win_).btRun->isChecked());
    const TSecEngine& e = sec_->Analysis().Engine();
    // Frames of the first lead's cylinder within its stay.
    ASSERT_TRUE(WaitFor([&] { return e.Prm.Results.FrameCount > 10; },
                        static_cast<int>(kLeadPresence * 1000)))
        << Lines();
    EXPECT_EQ(e.Prm.Results.Frames.back().Cylinder, 0);
    // Off the leads for longer than the designed 2 s: the panel with the order and the
    // absence timer; the frames so far on the chart.
    TSecMainChart* chart = sec_->MainChart();
    ASSERT_TRUE(WaitFor([&] { return chart->pnContiguous->isVisible(); },
                        static_cast<int>((kLeadPresence + 6) * 1000)))
        << Lines();
    EXPECT_EQ(chart->lbContiguousCylinderOrder->text(), "1  3  4  2");
    EXPECT_EQ(chart->lbContiguousTime->text().trimmed(), "Время отсутствия сигнала");
    EXPECT_EQ(chart->lbContiguousCylinderMarker->text(), "1");
    EXPECT_GT(chart->cscbMain->FrameCount(), 10);
    QApplication::processEvents();
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    sec_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/secondary-live-sequential.png");

    // F11: the analysis ends and stops the registration it started.
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_EQ(e.LiveCalc, 0);
    ASSERT_TRUE(WaitFor([&] { return !St().RegRunning; }, 10000));
    EXPECT_FALSE(Probe(*win_).btRun->isChecked());
    EXPECT_FALSE(sec_->btCalc->Down());
    EXPECT_TRUE(sec_->HasResults()) << Lines();
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();

    // The oscilloscope's Run: a fresh registration, no "busy" refusal.
    QTest::qWait(kEnableRunBtMs * 3);
    QTest::mouseClick(Probe(*win_).btRun, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return St().RegRunning; }, 10000));
    QTest::qWait(kEnableRunBtMs * 3);
    QTest::mouseClick(Probe(*win_).btRun, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !St().RegRunning; }, 10000));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace
}  // namespace vx
