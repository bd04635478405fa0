// The spectrum window beside a real oscilloscope window registering the simulated unit's
// "tones" on channel 7 over the loopback: the oscilloscope's broadcast reaches the
// analyser as the program passes it on, the recorded tones show their peaks at 1250 and
// 3125 Hz, and a data file saved and opened again through the oscilloscope's writer and
// reader brings back the window's block (its controls and points) and the peaks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "analyses/spectrum/SpaWindow.h"
#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/NumberedComboBox.h"
#include "main/OscSnapshotFill.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/face/OscFace.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFileWriter.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "platform/IniFile.h"
#include "sim/EngineSource.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/oscilloscope/OscLoopbackFiles.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/sim/EngineUnit.h"
#include "tests/sim/RegFixture.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

constexpr double kRate = 10000;

// The largest Y within +-width Hz of f.
double PeakNear(const TSpaEngine& e, double f, double width) {
    double m = 0;
    for (std::size_t i = 0; i < e.FftX.size(); ++i)
        if (std::abs(e.FftX[i] - f) <= width) m = std::max(m, e.FftY[i]);
    return m;
}

class SpectrumLive : public test::OscLoopbackFiles {
protected:
    void SetUp() override {
        test::OscLoopbackFiles::SetUp();
        SimUnitConfig unit = test::EngineUnit(6, "tones");
        Connect(unit);
        if (HasFatalFailure()) return;
        UseDefaultCalibration();
        TOscWindowEnv env;
        // The oscilloscope's codes reach the analyser's unit as the program passes them on.
        env.Broadcast = [this](std::uint8_t code) {
            if (spaUnit_) spaUnit_->Notify(code);
        };
        MakeFileWindow(std::move(env), 1000, 560);
        unit_->ShownSignalChanged = [this] {
            if (spa_) spa_->ClearResult();
        };
        WireBlocks();
        ShowWindow();
    }
    void TearDown() override {
        spa_.reset();
        WaitForBackgroundWork();
        QApplication::processEvents();
        test::OscLoopbackFiles::TearDown();
    }

    // Block 208 through the oscilloscope's writer and reader, as the program's table does.
    void WireBlocks() {
        const auto slot = static_cast<std::size_t>(TWindowSlot::Spectrum);
        TWindowFileHooks& w = writer_[slot];
        w.Exists = [this] { return spa_ != nullptr; };
        w.Record = [this] {
            const TSpaBlock s = spa_->BlockRecord();
            TWindowBlock b;
            b.Record = s.Record;
            b.Points.assign(s.Points.begin(), s.Points.end());
            return b;
        };
        win_->FileMenu().Writer().Hooks.WindowTable = [this] { return &writer_; };
        TWindowFileHooks& r = reader_[slot];
        r.RestoreOpt = [this] { return spaUnit_->RestoreOpt; };
        r.Pending = &pending_;
        r.Exists = [] { return true; };
        r.Apply = [this] {
            spaUnit_->FileBlock = pending_.Record;
            spaUnit_->FilePoints = pending_.Points;
            spaUnit_->FileOptionsPending = true;
            if (spa_) spa_->ApplyFileBlock();
        };
        win_->FileReader().Hooks.Windows = &reader_;
    }

    void MakeSpectrumWindow() {
        spaUnit_ = std::make_unique<TSpaUnit>(config_);
        host_.Hooks.Snapshot = [this](TOscSnapshot& s) {
            TOscFace* face = unit_->Face();
            if (face == nullptr) return false;
            FillOscSnapshot(*face, s);
            return true;
        };
        host_.Hooks.OscView = [this] {
            const TOscFace* face = unit_->Face();
            return face != nullptr ? std::optional<TOscView>(face->View()) : std::nullopt;
        };
        host_.TimerService = &timers_;
        spa_ = std::make_unique<TfmSpa>(*spaUnit_, host_);
        spa_->resize(1000, 700);
        spa_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(spa_.get()));
        // No main ini here: an empty one stands for it.
        IniFile ini;
        spaUnit_->LoadSettings(&ini);
        ASSERT_TRUE(spaUnit_->SettingsLoaded());
    }

    // Channel 7 on; a recorder run of a little over two seconds (both tones in turn).
    void Record() {
        win_->Controls.Ch[6].On = true;
        OscLoopbackFiles::Record(kRate, 2.3);
    }
    // The whole record on the oscilloscope's screen, and the analyser told.
    void ShowWholeRecord() {
        OscLoopbackFiles::ShowWholeRecord();
        spaUnit_->Notify(ncode::ViewRebuild);
    }
    void ExpectBothTones(const char* when) {
        // The runs asked for go on the worker: their ends first.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !spa_->Calculating(); }, 60000)) << when;
        const TSpaEngine& e = spa_->Engine();
        ASSERT_FALSE(e.FftX.empty())
            << when << ": " << e.FftError().Caption << " " << e.FftError().Text;
        const double floor = PeakNear(e, 2200, 100);
        EXPECT_GT(PeakNear(e, 1250, 3), 10 * floor) << when;
        EXPECT_GT(PeakNear(e, 3125, 3), 5 * floor) << when;
    }

    TManualTimers timers_;
    std::unique_ptr<TSpaUnit> spaUnit_;
    test::TFakeHost host_;
    std::unique_ptr<TfmSpa> spa_;
    TWindowPending pending_;
    TWindowFileTable writer_{}, reader_{};
};

TEST_F(SpectrumLive, ARecordOfTheTonesShowsBothPeaksAndAReopenedFileRestoresTheBlock) {
    MakeSpectrumWindow();
    ASSERT_FALSE(HasFatalFailure());
    spa_->cbCh->setCurrentIndex(7);
    Record();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    ShowWholeRecord();
    ExpectBothTones("live");
    spa_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/spa-live-tones.png");

    // The window's state at the save: dB, channel 7, a point.
    QTest::mouseClick(spa_->btYdB, Qt::LeftButton);
    ASSERT_TRUE(spa_->btYdB->Down());
    TSpaPointRecord point;
    point.X = 1.0;
    point.Y = 1250;
    point.Remark = "тон";
    spa_->SetPointRecords({point});
    const std::string base = files_ / "tones";
    const std::string file = base + ".vx4";
    ASSERT_TRUE(Save(base));
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();

    // Changed meanwhile, then the file again: its block sets the window back.
    QTest::mouseClick(spa_->btYdB, Qt::LeftButton);
    spa_->cbCh->setCurrentIndex(0);
    spa_->SetPointRecords({});
    ASSERT_TRUE(NewThenOpen(file));
    ASSERT_FALSE(win_->FileReader().ReadFailed) << win_->FileReader().ReadErrorText;
    EXPECT_TRUE(spa_->btYdB->Down());
    EXPECT_EQ(spa_->cbCh->currentIndex(), 7);
    ASSERT_EQ(spa_->PointRecords().size(), 1u);
    EXPECT_EQ(spa_->PointRecords()[0], point);
    // The reopened record, whole on the screen, shows the tones again.
    QTest::mouseClick(spa_->btYdB, Qt::LeftButton);
    ASSERT_FALSE(spa_->btYdB->Down());
    ShowWholeRecord();
    ExpectBothTones("reopened");
}

// With the analyser's tab in front the oscilloscope's chart is not painted, so a recorder
// record read from a file is never unpacked there: the analyser still takes it at once.
TEST_F(SpectrumLive, ARecordOpenedBehindTheAnalyserIsAnalysedAtOnce) {
    MakeSpectrumWindow();
    ASSERT_FALSE(HasFatalFailure());
    spa_->cbCh->setCurrentIndex(7);
    Record();
    ASSERT_FALSE(HasFatalFailure());
    ShowWholeRecord();
    const std::string base = files_ / "behind";
    ASSERT_TRUE(Save(base));
    Probe(*win_).chMain->hide();
    const int runs = spa_->Runs();
    ASSERT_TRUE(NewThenOpen(base + ".vx4"));
    ASSERT_FALSE(win_->FileReader().ReadFailed) << win_->FileReader().ReadErrorText;
    EXPECT_GT(spa_->Runs(), runs);
    ExpectBothTones("opened behind the analyser");
}

}  // namespace
}  // namespace vx
