// The spectrum window offscreen over a record of the simulated unit's "tones" channel, on
// manual timers, with the oscilloscope, the file dialogs, the boxes, the sound output and
// the point dialog as fakes: the fixture of the window's tests. The window's runs go on the
// worker; Settle waits for their ends (Make does after the first show).
#pragma once

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyses/spectrum/SgmPointSetup.h"
#include "analyses/spectrum/SpaUnit.h"
#include "analyses/spectrum/SpaWindow.h"
#include "app/BackgroundWork.h"
#include "core/general/MainThread.h"
#include "tests/analyses/common/FakeHost.h"
#include "tests/analyses/spectrum/SpectrumFixture.h"
#include "tests/platform/TempDir.h"
#include "toolkit/Timers.h"
#include "toolkit/waveout/FakeWaveOut.h"

namespace vx {

inline void SaveShot(QWidget& w, const char* name) {
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(w.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name));
}

class SpaForm : public ::testing::Test {
protected:
    // The program folder of each test: a fresh one, as test programs run side by side.
    test::TempDir scratch;
    std::string folder;
    TMainConfig config;
    std::unique_ptr<TSpaUnit> unit;
    test::TTonesSnapshot tones{2, 10000};
    bool haveOsc = true;
    bool recorded = true;                            // the oscilloscope's bar in its data mode
    TSignalMode signalMode = TSignalMode::Recorder;  // the shown signal's mode
    TManualTimers timers;
    std::vector<std::pair<double, double>> selections;
    // What the file dialogs answer and the error boxes shown.
    std::string chosenFile;
    std::vector<std::string> folders, errors;
    // The sound output, when a test plays (it outlives the window, which TearDown ends).
    LoopMainThread playMain;
    std::unique_ptr<TFakeWaveOutSystem> fakeSound;
    TWaveOutSystem* playSound = nullptr;
    // The crank-angle ruler the window reads, the beeps, and what a test does in the point
    // dialog instead of its modal run.
    TSpaRuler ruler;
    int beeps = 0;
    std::function<void(TSgmPointSetupDialog&)> onPointDialog;
    test::TFakeHost host;
    std::unique_ptr<TfmSpa> w;

    void SetUp() override {
        ASSERT_TRUE(tones.Ok()) << tones.Error();
        folder = scratch.path() + "/";
        config.ProgramFolder = folder;
        config.OpenMainIni();
        unit = std::make_unique<TSpaUnit>(config);
    }
    void TearDown() override {
        w.reset();
        // A run still going reads the record the fixture owns.
        WaitForBackgroundWork();
        QCoreApplication::processEvents();
    }

    // Waits until no run goes (one asked for meanwhile has run too) and the ends are applied.
    void Settle() {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !w->Calculating(); }, 60000));
    }

    void Make(bool show = true) {
        host.Hooks.Snapshot = [this](TOscSnapshot& s) {
            if (!haveOsc) return false;
            s = tones.Snapshot();
            s.SignalMode = signalMode;
            return true;
        };
        host.Hooks.OscView = [this] {
            return std::optional<TOscView>(test::OscViewOf(tones.Snapshot(), recorded, 0.001));
        };
        host.Hooks.SetOscSelection = [this](double a, double b) {
            selections.emplace_back(a, b);
            tones.Snapshot().SelectionActive = true;
            tones.Snapshot().SelectionStart = a;
            tones.Snapshot().SelectionEnd = b;
        };
        host.TimerService = &timers;
        host.Hooks.ChooseFile = [this](bool, const std::string& folder) {
            folders.push_back(folder);
            return std::optional<std::string>(chosenFile);
        };
        host.Hooks.ShowError = [this](const std::string&, const std::string& text) {
            errors.push_back(text);
        };
        host.SoundOut = playSound;
        // The ruler as the oscilloscope's face gives it.
        host.Hooks.OscRuler = [this] {
            TOscRulerState s;
            s.Visible = ruler.Visible;
            s.StartTime = ruler.StartTime;
            s.EndTime = ruler.EndTime;
            s.StartPosition = ruler.StartPosition;
            s.EndPosition = ruler.EndPosition;
            s.Minimum = ruler.Minimum;
            s.Maximum = ruler.Maximum;
            s.PiecewiseScale = ruler.Scale;
            s.AutotunePositions = ruler.Positions;
            s.AutotuneValues = ruler.Degrees;
            s.CylinderOrder = ruler.Order;
            return std::optional<TOscRulerState>(s);
        };
        host.Hooks.Beep = [this] {
            ++beeps;
            return true;
        };
        host.Hooks.ExecDialog = [this](QDialog& d) {
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            if (onPointDialog) onPointDialog(static_cast<TSgmPointSetupDialog&>(d));
            d.hide();
            return std::optional<int>(d.result());
        };
        w = std::make_unique<TfmSpa>(*unit, host);
        w->resize(1000, 700);
        if (show) {
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
            Settle();
        }
    }
    QImage Grab(QWidget* widget) { return widget->grab().toImage(); }
};

}  // namespace vx
