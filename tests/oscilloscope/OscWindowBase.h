// The oscilloscope window over a unit whose program folder and temporary file are in a
// temporary folder, on the offscreen screen; the base of the window fixtures.
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/MainConfig.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscUnit.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/settings/OscSettings.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx::test {

// TBase: the test's base (a plain test, or one with the simulated unit on the loopback).
template <class TBase>
class OscWindowOn : public TBase {
protected:
    // The unit and the window with its environment, w × h, shown when asked.
    // mainIni: the program's "Vexor4.ini" is open and the window's settings use it.
    void MakeWindow(TOscWindowEnv env, int w, int h, bool show = true, bool mainIni = false) {
        config_.ProgramFolder = files_.path() + "/";
        if (mainIni) config_.OpenMainIni();
        unit_ = std::make_unique<TOscUnit>(config_);
        unit_->State.TempFileName = files_ / kTempFileName;
        win_ = std::make_unique<TfmOsc>(*unit_, main_, joiner_, std::move(env));
        if (mainIni) win_->Settings().Hooks.MainIni = [this] { return config_.MainIni(); };
        win_->resize(w, h);
        if (show) ShowWindow();
    }
    void ShowWindow() {
        win_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    }
    void TearDown() override {
        win_.reset();
        TBase::TearDown();
    }

    void Shot(const std::string& name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(win_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" +
                                      QString::fromStdString(name) + ".png"));
    }

    QtMainThread main_;
    ThreadJoiner joiner_;
    TempDir files_;
    TMainConfig config_;
    std::unique_ptr<TOscUnit> unit_;
    std::unique_ptr<TfmOsc> win_;
    std::vector<std::string> boxes_;
};

using OscWindowBase = OscWindowOn<::testing::Test>;

}  // namespace vx::test
