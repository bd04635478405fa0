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
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/face/OscFace.h"
#include "oscilloscope/face/OscSnapshotFill.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFileWriter.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "platform/IniFile.h"
#include "sim/EngineSource.h"
#include "tests/oscilloscope/OscLoopbackWindow.h"
#include "tests/sim/RegFixture.h"
#include "toolkit/SpeedButton.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

constexpr int kWaitMs = 30000;
constexpr double kRate = 10000;

// The largest Y within +-width Hz of f.
double PeakNear(const TSpaEngine& e, double f, double width) {
    double m = 0;
    for (std::size_t i = 0; i < e.FftX.size(); ++i)
        if (std::abs(e.FftX[i] - f) <= width) m = std::max(m, e.FftY[i]);
    return m;
}

class SpectrumLive : public test::OscLoopbackWindow {
protected:
    void SetUp() override {
        test::OscLoopbackWindow::SetUp();
        SimUnitConfig unit = test::MakeUnit(1);
        unit.Engine.Channels[6] = "tones";
        // As the simulator's command line makes it: the engine's signals in the stream.
        unit.Stream.SourceForRate = [engine = unit.Engine](double rate, double syncRate) {
            return MakeEngineSource(engine, rate, syncRate);
        };
        Connect(unit);
        if (HasFatalFailure()) return;
        UseDefaultCalibration();
        const auto errorBox = [this](const std::string& c, const std::string& t) {
            boxes_.push_back(c + "|" + t);
        };
        TOscWindowEnv env;
        env.ErrorBox = errorBox;
        // The oscilloscope's codes reach the analyser's unit as the program passes them on.
        env.Broadcast = [this](std::uint8_t code) {
            if (spaUnit_) spaUnit_->Notify(code);
        };
        MakeLinkedWindow(std::move(env), 1000, 560, false);
        unit_->ShownSignalChanged = [this] {
            if (spa_) spa_->ClearResult();
        };
        TOscFileMenuHooks& m = win_->FileMenu().Hooks;
        m.ErrorBox = errorBox;
        m.ProgramFolder = [this] { return config_.ProgramFolder; };
        m.RunSaveDialog = [this](TSaveDialogState& d) {
            d.FileName = saveAs_;
            return !saveAs_.empty();
        };
        TFileOpenHooks& o = win_->FileOpen().Hooks;
        o.ErrorBox = errorBox;
        o.ChooseFile = [this](const QString&) { return openPath_; };
        win_->FileOpen().OnOpened = [this](bool) { ++opened_; };
        TFileReaderHooks& r = win_->FileReader().Hooks;
        r.Catalogue = [this]() -> const TCategorys* { return &catalogue_; };
        r.SetCatalogue = [this](const TCategorys& c) { catalogue_ = c; };
        WireBlocks();
        ShowWindow();
    }
    void TearDown() override {
        spa_.reset();
        WaitForBackgroundWork();
        QApplication::processEvents();
        test::OscLoopbackWindow::TearDown();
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
            spaUnit_->FileOptionsPending = true;
            if (spa_) spa_->ApplySettings();
        };
        win_->FileReader().Hooks.Windows = &reader_;
    }

    void MakeSpectrumWindow() {
        spaUnit_ = std::make_unique<TSpaUnit>(config_);
        spaUnit_->PendingBlock = [this] {
            return TSpaPendingRef{&pending_.Flag, &pending_.Record, &pending_.Points};
        };
        TfmSpa::TEnv env;
        env.Snapshot = [this](TOscSnapshot& s) {
            TOscFace* face = unit_->Face();
            if (face == nullptr) return false;
            FillOscSnapshot(*face, s);
            return true;
        };
        env.OscView = [this] {
            TSpaOscView v;
            if (const TOscFace* face = unit_->Face()) {
                const TOscView o = face->View();
                v = {o.Recorded, o.DataMin, o.DataMax, o.MinLen, o.AxisMin, o.AxisMax};
            }
            return v;
        };
        env.Timers = &timers_;
        spa_ = std::make_unique<TfmSpa>(*spaUnit_, env);
        spa_->resize(1000, 700);
        spa_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(spa_.get()));
        // No main ini here: an empty one stands for it.
        IniFile ini;
        spaUnit_->LoadSettings(&ini);
        ASSERT_TRUE(spaUnit_->SettingsLoaded());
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

    // Channel 7 on; a recorder run of a little over two seconds (both tones in turn).
    void Record() {
        win_->Controls.Ch[6].On = true;
        win_->ControlsToWidgets();
        win_->ChangeControlPrm();
        Click(win_->btRec);
        win_->knFrec->SetSeriesValue(kRate);
        ASSERT_EQ(win_->Controls.Frec, kRate);
        Click(win_->btRun);
        ASSERT_TRUE(WaitFor([&] { return St().AdcPrmFrame.Header.Samples >= 2.3 * kRate; }));
        QTest::qWait(kEnableRunBtMs * 3);
        Click(win_->btRun);
        ASSERT_TRUE(WaitFor([&] {
            return !St().RegRunning && win_->Control().FramesWriting() == 0 &&
                   !win_->btRun->isChecked();
        }));
        ASSERT_EQ(St().CurSignalMode, kSignalRecorder);
    }
    // The whole record on the oscilloscope's screen.
    void ShowWholeRecord() {
        TScrollBarModel& bar = win_->cscbMain->Model();
        bar.SetView(bar.DataMin, bar.DataMax);
        win_->cscbMainSetAxisMinMaxEvent();
        spaUnit_->Notify(ncode::ViewRebuild);
    }
    void ExpectBothTones(const char* when) {
        const TSpaEngine& e = spa_->Engine();
        ASSERT_FALSE(e.FftX.empty()) << when << ": " << e.FftError().Caption << " "
                                     << e.FftError().Text;
        const double floor = PeakNear(e, 2200, 100);
        EXPECT_GT(PeakNear(e, 1250, 3), 10 * floor) << when;
        EXPECT_GT(PeakNear(e, 3125, 3), 5 * floor) << when;
    }

    TManualTimers timers_;
    std::unique_ptr<TSpaUnit> spaUnit_;
    std::unique_ptr<TfmSpa> spa_;
    TWindowPending pending_;
    TWindowFileTable writer_{}, reader_{};
    std::string saveAs_, openPath_;
    int opened_ = 0;
    TCategorys catalogue_;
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
    saveAs_ = base;
    Click(win_->FileMenu().btSave);
    ASSERT_TRUE(WaitFor([&] {
        return !win_->FileMenu().Writer().Busy() && !St().SignalUnsaved &&
               std::filesystem::exists(file);
    }));
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();

    // Changed meanwhile, then the file again: its block sets the window back.
    QTest::mouseClick(spa_->btYdB, Qt::LeftButton);
    spa_->cbCh->setCurrentIndex(0);
    spa_->SetPointRecords({});
    Click(win_->FileMenu().btNew);
    openPath_ = file;
    const int before = opened_;
    Click(win_->FileMenu().btOpen);
    ASSERT_TRUE(WaitFor([&] { return opened_ > before; }) && !win_->FileOpen().Busy());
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

}  // namespace
}  // namespace vx
