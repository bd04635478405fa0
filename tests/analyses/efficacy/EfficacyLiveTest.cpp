// The efficacy window beside a real oscilloscope window registering the simulated unit's
// efficacy crank (channel 3, the profile's idle first) and its first-cylinder marks over
// the loopback: Calc on the recorded stream fills the result list, the chart and the bars;
// Ctrl+F9 starts a new registration analysed step by step as it grows, and F11 stops both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "analyses/efficacy/CyfChart.h"
#include "analyses/efficacy/CyfUnit.h"
#include "analyses/efficacy/CyfWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/CarBar.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/ChartSeries.h"
#include "charts/pack/LineSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "main/OscSnapshotFill.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/face/OscFace.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "sim/EngineSource.h"
#include "sim/SpeedProfile.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/oscilloscope/OscLoopbackWindow.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/sim/EngineUnit.h"
#include "tests/sim/RegFixture.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

constexpr int kWaitMs = 30000;
constexpr double kRate = 100000;

class EfficacyLive : public test::OscLoopbackWindow {
protected:
    void SetUp() override {
        test::OscLoopbackWindow::SetUp();
        SimUnitConfig unit = test::EngineUnit(2, "efficacy", EngineProfile::Cycle);
        Connect(unit);
        if (HasFatalFailure()) return;
        UseDefaultCalibration();
        TOscWindowEnv env;
        env.ErrorBox = [this](const std::string& c, const std::string& t) {
            boxes_.push_back(c + "|" + t);
        };
        // The oscilloscope's codes reach the window's unit as the program passes them on.
        env.Broadcast = [this](std::uint8_t code) {
            if (cyfUnit_) cyfUnit_->Notify(code);
        };
        MakeLinkedWindow(std::move(env), 1000, 560, false);
        ShowWindow();
        // Channel 3 and the marks on, the recorder at 100 kHz.
        win_->Controls.Ch[2].On = true;
        win_->Controls.Ch[kSyncChannel].On = true;
        win_->ControlsToWidgets();
        win_->ChangeControlPrm();
        Click(Probe(*win_).btRec);
        Probe(*win_).knFrec->SetSeriesValue(kRate);
        ASSERT_EQ(win_->Controls.Frec, kRate);
        MakeEfficacyWindow();
    }
    void TearDown() override {
        cyf_.reset();
        WaitForBackgroundWork();
        QApplication::processEvents();
        cyfUnit_.reset();
        test::OscLoopbackWindow::TearDown();
    }

    void MakeEfficacyWindow() {
        cyfUnit_ = std::make_unique<TCyfUnit>(config_);
        cyfUnit_->Settings.Controls.ChCps = 2;  // channel 3
        cyfUnit_->OfflineReadyNow = [this] {
            const TOscFace* f = unit_->Face();
            return f != nullptr && f->View().Recorded && f->SignalMode() != TSignalMode::None &&
                   !f->RegRunning();
        };
        bar_ = std::make_unique<TCarBar>(nullptr, "/nonexistent-vx-folder/");
        bar_->cbCps->setEditText("60-2");
        TOscFace* face = unit_->Face();  // the oscilloscope window stands for the whole test
        ASSERT_NE(face, nullptr);
        host_.Hooks.Snapshot = [face](TOscSnapshot& s) {
            FillOscSnapshot(*face, s);
            return true;
        };
        host_.Hooks.CarBar = [this] { return bar_.get(); };
        host_.Hooks.RegRunning = [face] { return face->RegRunning(); };
        // The registration as the program hands it to the window: recorder mode, stop, a new
        // signal, the header the next run will have.
        host_.Hooks.StartRegistration = [face] {
            face->ChangeMetMode(TSignalMode::Recorder);
            face->StartRegistration();
        };
        host_.Hooks.StopRegistration = [face] { face->StopRegistration(); };
        host_.Hooks.NewRecording = [face] { face->NewSignal(); };
        host_.Hooks.OwnHeader = [face] {
            face->UpdateControlPrm();
            return std::optional<TAdcPrm>(face->BuiltAdcPrm());
        };
        cyf_ = std::make_unique<TfmCyf>(*cyfUnit_, host_);
        cyf_->OnCalcDone = [this] { ++done_; };
        cyfUnit_->Notify(ncode::FileRead);
        cyf_->resize(1200, 760);
        cyf_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cyf_.get()));
    }

    static void Click(QToolButton* b) {
        ASSERT_TRUE(QTest::qWaitFor([b] { return b->isVisible() && b->isEnabled(); }, kWaitMs))
            << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    static bool WaitFor(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, kWaitMs);
    }
    TOscState& St() { return unit_->State; }
    bool Key(int key, TShiftState shift = 0) {
        int k = key;
        return cyf_->KeyDown(k, shift) && k == 0;
    }
    std::string Lines() const {
        std::string s;
        for (const std::string& l : cyf_->Lines().Lines()) s += l + "\n";
        return s;
    }

    std::unique_ptr<TCyfUnit> cyfUnit_;
    std::unique_ptr<TCarBar> bar_;
    test::TFakeHost host_;
    std::unique_ptr<TfmCyf> cyf_;
    int done_ = 0;
};

TEST_F(EfficacyLive, CalcOnTheRecordedStreamFillsTheChartAndCtrlF9AnalysesANewRegistration) {
    ASSERT_FALSE(HasFatalFailure());
    // Three seconds of the profile's idle, recorded.
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(WaitFor([&] { return St().AdcPrmFrame.Header.Samples >= 3 * kRate; }));
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(WaitFor([&] {
        return !St().RegRunning && win_->Control().FramesWriting() == 0 &&
               !Probe(*win_).btRun->isChecked();
    }));
    ASSERT_EQ(St().CurSignalMode, TSignalMode::Recorder);
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    cyfUnit_->Notify(ncode::SignalChanged);
    EXPECT_EQ(cyf_->btCalc->text(), "Анализ");

    // F9: the summary, the acceleration per cylinder, the rpm and the idle bars.
    ASSERT_TRUE(Key(VK_F1 + 8));
    ASSERT_TRUE(WaitFor([&] { return done_ > 0; }));
    ASSERT_TRUE(cyf_->HasResults()) << Lines();
    EXPECT_NE(Lines().find("Ускорение на холостых"), std::string::npos) << Lines();
    TCyfViews& v = *cyf_->Views();
    QApplication::processEvents();
    // About twenty cycles of 800 rpm idle.
    for (int s = 0; s < 4; ++s)
        EXPECT_GT(v.series[static_cast<std::size_t>(s)]->Count(), 10) << "cylinder " << s;
    EXPECT_GT(v.series[kCyfRpmEntry]->Count(), 10);
    const TBarSeries& idle = *v.srBars[0];
    ASSERT_EQ(idle.Count(), 4);
    int lowest = 0;
    for (int k = 1; k < 4; ++k)
        if (idle.YValues.Value(k) < idle.YValues.Value(lowest)) lowest = k;
    EXPECT_EQ(idle.XLabel(lowest), "4") << "the weak third place of 1-3-4-2";
    cyf_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/efficacy-live-calc.png");

    // Ctrl+F9: a new registration, analysed as it grows; F11 stops both.
    ASSERT_TRUE(Key(VK_F1 + 8, ssCtrl));
    EXPECT_TRUE(cyf_->LiveRunning());
    ASSERT_TRUE(WaitFor([&] { return St().RegRunning; }));
    // The button stays down through the registration's start (the oscilloscope tells the
    // start before it reports the registration running), so code 2 runs the steps.
    ASSERT_TRUE(WaitFor([&] { return cyf_->Engine().Prm.Res.Rpm.Count() > 10; })) << Lines();
    EXPECT_TRUE(cyf_->btCalc->isChecked());
    EXPECT_GT(cyf_->Engine().SamplesRead(), 0);
    cyf_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/efficacy-live-online.png");
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_FALSE(cyf_->LiveRunning());
    ASSERT_TRUE(WaitFor([&] { return !St().RegRunning; }));
    EXPECT_TRUE(cyf_->HasResults()) << Lines();
}

// The car bar's default crank pattern names the TDC tooth of the simulated wheel: the idle
// spark advance reads as the simulator sets it (10 degrees), and the spark advance by load
// shows its points within the axis of its chart.
TEST_F(EfficacyLive, TheDefaultPatternReadsTheSetSparkAdvanceAndItsPointsByLoad) {
    ASSERT_FALSE(HasFatalFailure());
    bar_->cbCps->setEditText("60-2+20");
    cyf_->ReadCalcPrm();
    ASSERT_EQ(cyf_->PanelPrm().Pattern, "60-2+20");
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(WaitFor([&] { return St().AdcPrmFrame.Header.Samples >= 3 * kRate; }));
    Click(Probe(*win_).btRun);
    ASSERT_TRUE(WaitFor([&] {
        return !St().RegRunning && win_->Control().FramesWriting() == 0 &&
               !Probe(*win_).btRun->isChecked();
    }));
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    cyfUnit_->Notify(ncode::SignalChanged);
    ASSERT_TRUE(Key(VK_F1 + 8));
    ASSERT_TRUE(WaitFor([&] { return done_ > 0; }));
    ASSERT_TRUE(cyf_->HasResults()) << Lines();
    const std::string text = Lines(), prefix = "{i} Среднее значение УОЗ на ХХ: ";
    const std::size_t at = text.find(prefix);
    ASSERT_NE(at, std::string::npos) << text;
    std::string value = text.substr(at + prefix.size(), 4);
    std::replace(value.begin(), value.end(), ',', '.');
    EXPECT_NEAR(std::stod(value), 10, 0.5) << text;
    const TCyfResults& r = cyf_->Engine().Prm.Res;
    ASSERT_GT(r.Sa.Count(), 10u);
    for (std::size_t i = 0; i < r.Sa.Count(); ++i) {
        if (std::isfinite(r.Sa.Y[i])) {
            EXPECT_NEAR(r.Sa.Y[i], 10, 0.5) << i;
        }
    }

    TCyfViews& v = *cyf_->Views();
    cyf_->pcMain->setCurrentWidget(cyf_->tsSaLoad);
    QApplication::processEvents();
    const TPointSeries& pts = *v.srSaLoad;
    ASSERT_GT(pts.Count(), 10);
    const double lo = v.actxSaLoad->Minimum(), hi = v.actxSaLoad->Maximum();
    for (int i = 0; i < pts.Count(); ++i) {
        EXPECT_GE(pts.YValues.Value(i), lo) << i;
        EXPECT_LE(pts.YValues.Value(i), hi) << i;
    }
    cyf_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/efficacy-live-saload.png");
}

}  // namespace
}  // namespace vx
