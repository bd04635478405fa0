// The cylinder-comparison window beside a real oscilloscope window registering the
// simulated unit's injector probe over the loopback, its channel at the 50 V range: Calc
// finds the injections in the recorded volts; the data file saved through the
// oscilloscope's writer carries block 192, and opened again through its reader the block
// sets the window back, and Calc on the reopened record draws the same pixels and gives
// the same bars and lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/common/widgets/FiringOrderCombo.h"
#include "analyses/cylinder/compare/CmpStatSide.h"
#include "analyses/cylinder/compare/CmpWindow.h"
#include "app/BackgroundWork.h"
#include "charts/pack/BarSeries.h"
#include "charts/pack/Chart.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "main/OscSnapshotFill.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/datafile/WindowBlocks.h"
#include "oscilloscope/face/OscFace.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/files/OscFileWriter.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "sim/EngineKinds.h"
#include "sim/EngineSource.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/oscilloscope/OscLoopbackFiles.h"
#include "tests/sim/EngineUnit.h"
#include "tests/sim/RegFixture.h"
#include "toolkit/FramedComboBox.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

constexpr double kRate = 10000;
constexpr auto kSlot = static_cast<std::size_t>(TWindowSlot::Comparison);

// What a Calc leaves on the screen and in the statistics panels.
struct TShown {
    std::vector<QImage> Frames;  // chMain at the first, a middle and the last cycle
    std::vector<std::vector<double>> Bars, Lines;
};

class CompareLive : public test::OscLoopbackFiles {
protected:
    void SetUp() override {
        test::OscLoopbackFiles::SetUp();
        SimUnitConfig unit = test::EngineUnit(0, "injector");
        Connect(unit);
        if (HasFatalFailure()) return;
        UseDefaultCalibration();
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t code) {
            if (cmpUnit_) cmpUnit_->Notify(code);
        };
        MakeFileWindow(std::move(env), 1000, 560);
        WireBlocks();
        ShowWindow();
        MakeCompareWindow();
    }
    void TearDown() override {
        cmp_.reset();
        WaitForBackgroundWork();
        QApplication::processEvents();
        test::OscLoopbackFiles::TearDown();
    }

    // Block 192 through the oscilloscope's writer and reader, as the program's table does.
    void WireBlocks() {
        TWindowFileHooks& w = writer_[kSlot];
        w.Exists = [this] { return cmp_ != nullptr; };
        w.HasResults = [this] { return cmp_->HasResults(); };
        w.AnalysedHeader = [this] { return cmp_->AnalysedHeader(); };
        w.Record = [this] {
            TWindowBlock b;
            b.Record = cmp_->BlockRecord();
            return b;
        };
        win_->FileMenu().Writer().Hooks.WindowTable = [this] { return &writer_; };
        TWindowFileHooks& r = reader_[kSlot];
        r.RestoreOpt = [this] { return cmpUnit_->RestoreOpt; };
        r.Pending = &pending_;
        r.Exists = [] { return true; };
        r.Apply = [this] {
            cmpUnit_->FileBlock = pending_.Record;
            cmpUnit_->FileOptionsPending = true;
            if (cmp_) cmp_->ApplyFileBlock();
        };
        win_->FileReader().Hooks.Windows = &reader_;
    }

    void MakeCompareWindow() {
        cmpUnit_ = std::make_unique<TCylinderCompareUnit>(config_);
        host_.Hooks.Snapshot = [this](TOscSnapshot& s) {
            TOscFace* face = unit_->Face();
            if (face == nullptr) return false;
            FillOscSnapshot(*face, s);
            return true;
        };
        host_.Hooks.ShowMessage = [this](bool, const std::string& text) {
            shown_.push_back(text);
            return true;
        };
        host_.Hooks.AskQuestion = [](bool, const std::string&) {
            return std::optional<bool>(true);
        };
        cmp_ = std::make_unique<TfmCmp>(*cmpUnit_, host_);
        cmp_->OnCalcDone = [this] { ++calcs_; };
        cmp_->resize(1200, 700);
        cmp_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(cmp_.get()));
    }

    // Channel 1 at the range the probe's volts need and the first-cylinder marks; a
    // recorder run of a little over two seconds (about 15 cycles at 800 rpm).
    void Record() {
        win_->Controls.Ch[0].On = true;
        win_->Controls.Ch[0].Range = kProbeRangeVolts;
        win_->Controls.Ch[kSyncChannel].On = true;
        OscLoopbackFiles::Record(kRate, 2.3);
    }
    bool Calc() {
        const int before = calcs_;
        QTest::mouseClick(cmp_->btCalc, Qt::LeftButton);
        return WaitFor([&] { return calcs_ > before; });
    }
    // The chart at three cycles and both panels' bars and lines.
    TShown Shown() {
        TShown s;
        const int count = cmp_->cscbMain->FrameCount();
        for (const int frame : {1, (count + 1) / 2, count}) {
            cmp_->cscbMain->SetFrameCurrent(frame);
            QApplication::processEvents();
            s.Frames.push_back(cmp_->chMain->grab().toImage());
        }
        for (int p = 0; p < kCmpStatPanels; ++p) {
            const TCmpStatSide::TPanel& panel = cmp_->StatSide->Panel(p);
            std::vector<double> bars, lines;
            for (int k = 0; k < panel.Bars->Count(); ++k)
                bars.push_back(panel.Bars->YValues.Value(k));
            for (const TFastLineSeries* line : panel.Lines)
                for (int k = 0; k < line->Count(); ++k) lines.push_back(line->YValues.Value(k));
            s.Bars.push_back(bars);
            s.Lines.push_back(lines);
        }
        return s;
    }

    void Shot(const char* name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        cmp_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name);
    }

    std::unique_ptr<TCylinderCompareUnit> cmpUnit_;
    test::TFakeHost host_;
    std::unique_ptr<TfmCmp> cmp_;
    TWindowPending pending_;
    TWindowFileTable writer_{}, reader_{};
    int calcs_ = 0;
    std::vector<std::string> shown_;
};

TEST_F(CompareLive, TheInjectorProbeIsAnalysedAndAReopenedFileGivesTheSameCycles) {
    Record();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    ShowWholeRecord();
    // The window's state at the save: injectors, raster view, zero lines, the last of the order
    // hidden.
    cmp_->cbSigType->setCurrentIndex(2);
    SetFiringOrderText(*cmp_->cbCylinderOrder, QStringLiteral("1-3-4-2"));
    ASSERT_TRUE(Calc());
    ASSERT_TRUE(cmp_->HasResults()) << (shown_.empty() ? "" : shown_.back());
    ASSERT_TRUE(shown_.empty()) << shown_.front();
    EXPECT_GE(cmp_->cscbMain->FrameCount(), 10);
    int key = VK_F1 + 2;
    ASSERT_TRUE(cmp_->KeyDown(key, 0));
    key = 'Z';
    ASSERT_TRUE(cmp_->KeyDown(key, 0));
    // A letter with Ctrl or Alt is the main menu's (save, quick save, exit, notes).
    for (const TShiftState s : {ssCtrl, ssAlt, static_cast<TShiftState>(ssCtrl | ssShift)})
        for (const int k : {'S', 'Q', 'R', 'A'}) {
            key = k;
            EXPECT_FALSE(cmp_->KeyDown(key, s)) << char(k) << " with " << int(s);
            EXPECT_EQ(key, k);
        }
    cmp_->cbCylinder[3]->setChecked(false);
    const TShown first = Shown();
    Shot("compare-live-injector.png");

    const std::string base = files_ / "форсунки";
    ASSERT_TRUE(Save(base));
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();

    // Changed meanwhile, then the file again: its block sets the window back.
    key = VK_F1;
    ASSERT_TRUE(cmp_->KeyDown(key, 0));
    key = 'Z';
    ASSERT_TRUE(cmp_->KeyDown(key, 0));
    cmp_->cbCylinder[3]->setChecked(true);
    cmp_->cbSigType->setCurrentIndex(0);
    ASSERT_TRUE(NewThenOpen(base + ".vx4"));
    ASSERT_FALSE(win_->FileReader().ReadFailed) << win_->FileReader().ReadErrorText;
    ASSERT_EQ(pending_.Record.size(), kWindowBlocks[kSlot].HandOver) << "block 192 read";
    EXPECT_FALSE(cmp_->HasResults()) << "the block resets the analysis";
    EXPECT_EQ(cmp_->cbSigType->currentIndex(), 2);
    EXPECT_EQ(cmp_->cbCylinderOrder->currentText().toStdString(), "1-3-4-2");
    EXPECT_TRUE(cmp_->btRaster->Down());
    EXPECT_TRUE(cmp_->btSeriesZeroLine->Down());
    EXPECT_FALSE(cmp_->cbCylinder[3]->isChecked());

    ShowWholeRecord();
    ASSERT_TRUE(Calc());
    ASSERT_TRUE(cmp_->HasResults()) << (shown_.empty() ? "" : shown_.back());
    const TShown again = Shown();
    ASSERT_EQ(again.Frames.size(), first.Frames.size());
    for (std::size_t i = 0; i < first.Frames.size(); ++i)
        EXPECT_EQ(again.Frames[i], first.Frames[i]) << "frame " << i;
    EXPECT_EQ(again.Bars, first.Bars);
    EXPECT_EQ(again.Lines, first.Lines);
    ASSERT_FALSE(first.Bars[0].empty());
    ASSERT_FALSE(first.Lines[0].empty());
    Shot("compare-live-reopened.png");
}

}  // namespace
}  // namespace vx
