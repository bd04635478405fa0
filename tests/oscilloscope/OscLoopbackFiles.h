// The oscilloscope window registering from the simulated unit on the loopback with its
// file dialogs answered by the test: Save writes to saveAs_ (a name without extension),
// Open reads openPath_, errors go to boxes_, the reader keeps a catalogue of its own. A
// recorder run and the whole record on the screen, for the analysis windows beside it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <string>

#include "app/BackgroundWork.h"
#include "charts/tools/ScrollBarControlBar.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/files/OscFileOpen.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "tests/oscilloscope/OscLoopbackWindow.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx::test {

class OscLoopbackFiles : public OscLoopbackWindow {
protected:
    static constexpr int kFileWaitMs = 60000;

    // The linked window (not shown yet) over the connected unit, its errors in boxes_.
    void MakeFileWindow(TOscWindowEnv env, int w, int h) {
        const auto errorBox = [this](const std::string& c, const std::string& t) {
            boxes_.push_back(c + "|" + t);
        };
        env.ErrorBox = errorBox;
        MakeLinkedWindow(std::move(env), w, h, false);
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
    }

    static void Click(QToolButton* b) {
        ASSERT_TRUE(QTest::qWaitFor([b] { return b->isVisible() && b->isEnabled(); }, kFileWaitMs))
            << b->objectName().toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    static bool WaitFor(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, kFileWaitMs);
    }
    TOscState& St() { return unit_->State; }

    // A recorder run at rate of at least `seconds` with the channels as they are set.
    void Record(double rate, double seconds) {
        win_->ControlsToWidgets();
        win_->ChangeControlPrm();
        Click(Probe(*win_).btRec);
        Probe(*win_).knFrec->SetSeriesValue(rate);
        ASSERT_EQ(win_->Controls.Frec, rate);
        Click(Probe(*win_).btRun);
        ASSERT_TRUE(WaitFor([&] { return St().AdcPrmFrame.Header.Samples >= seconds * rate; }));
        QTest::qWait(kEnableRunBtMs * 3);
        Click(Probe(*win_).btRun);
        ASSERT_TRUE(WaitFor([&] {
            return !St().RegRunning && win_->Control().FramesWriting() == 0 &&
                   !Probe(*win_).btRun->isChecked();
        }));
        ASSERT_EQ(St().CurSignalMode, TSignalMode::Recorder);
    }
    // The whole record on the screen.
    void ShowWholeRecord() {
        TScrollBarModel& bar = Probe(*win_).cscbMain->Model();
        bar.SetView(bar.DataMin, bar.DataMax);
        win_->cscbMainSetAxisMinMaxEvent();
    }
    // Save under `base` (the filter adds ".vx4"): true once the file stands.
    bool Save(const std::string& base) {
        saveAs_ = base;
        const std::string file = base + ".vx4";
        Click(win_->FileMenu().btSave);
        return WaitFor([&] {
            return !win_->FileMenu().Writer().Busy() && !St().SignalUnsaved &&
                   std::filesystem::exists(file);
        });
    }
    // New, then Open of `path`: true once the reader has read it.
    bool NewThenOpen(const std::string& path) {
        Click(win_->FileMenu().btNew);
        openPath_ = path;
        const int before = opened_;
        Click(win_->FileMenu().btOpen);
        return WaitFor([&] { return opened_ > before; }) && !win_->FileOpen().Busy();
    }

    std::string saveAs_, openPath_;
    int opened_ = 0;
    TCategorys catalogue_;
};

}  // namespace vx::test
