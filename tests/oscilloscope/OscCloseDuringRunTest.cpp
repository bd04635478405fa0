// Closing the program while a recording runs (an analysis' live run records too): the main
// window's close ends the recording first, asks about the signal as after an ordinary stop,
// and the program folder is left as an ordinary close leaves it, without the recording's
// temporary file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/BackgroundWork.h"
#include "app/Broadcast.h"
#include "app/CloseQuery.h"
#include "app/MainForm.h"
#include "app/MainUnit.h"
#include "oscilloscope/OscCloseQuery.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "tests/oscilloscope/OscLoopbackWindow.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "toolkit/Timers.h"

namespace vx {
namespace {

class OscCloseDuringRun : public test::OscLoopbackWindow {
protected:
    std::uintmax_t TempBytes() {
        std::error_code ec;
        const auto n = std::filesystem::file_size(unit_->State.TempFileName, ec);
        return ec ? 0 : n;
    }
    std::set<std::string> Folder() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(files_.path()))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(OscCloseDuringRun, TheCloseEndsTheRecordingAsksAndLeavesWhatAnOrdinaryCloseLeaves) {
    const struct {
        const char* name;
        bool stoppedFirst;
    } cases[] = {{"an ordinary close after Stop", true}, {"a close while recording", false}};
    std::vector<std::set<std::string>> left;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir locks;
        Connect(test::MakeUnit(1));
        ASSERT_FALSE(HasFatalFailure());
        UseDefaultCalibration();
        TOscWindowEnv env;
        env.ErrorBox = [this](const std::string& a, const std::string& b) {
            boxes_.push_back(a + "|" + b);
        };
        MakeLinkedWindow(std::move(env), 900, 500);
        // The program's claim on its temporary file.
        unit_->ClaimTempFile(locks.path());
        QTest::mouseClick(Probe(*win_).btRec, Qt::LeftButton);
        QTest::mouseClick(Probe(*win_).btRun, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return unit_->State.RegRunning && TempBytes() > (1u << 20); }, 15000));
        if (c.stoppedFirst) {
            QTest::qWait(kEnableRunBtMs * 3);
            QTest::mouseClick(Probe(*win_).btRun, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !unit_->State.RegRunning; }, 10000));
        }

        // The main window over the window, as the program wires its close.
        TMainUnit mainUnit(config_);
        mainUnit.Options.AskSaveNew = true;  // "ask to save a new signal"
        TUnitTable units;
        TMainFormHooks hooks;
        hooks.RegRunning = [this] { return reg_->Running() || unit_->State.RegRunning; };
        ConnectOscCloseQuery(hooks, [this] { return win_.get(); });
        std::vector<std::string> asked;
        bool runningWhenAsked = false;
        hooks.Ask = [&](const std::string& text) {
            asked.push_back(text);
            runningWhenAsked = reg_->Running() || unit_->State.RegRunning;
            return TAnswer::No;
        };
        bool closed = false;
        hooks.SaveSettings = [&closed] { closed = true; };
        TfmMain form(config_, mainUnit, units, std::move(hooks), {}, DefaultTimers());
        form.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !asked.empty(); }, 4000))
            << "the question came only after the close gave up waiting";
        EXPECT_EQ(asked, std::vector<std::string>{kAskSaveSignal});
        EXPECT_FALSE(runningWhenAsked);
        ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000));
        EXPECT_TRUE(boxes_.empty()) << boxes_.front();
        WaitForBackgroundWork();

        // The program ends: the window and its unit go.
        Disconnect();
        unit_.reset();
        left.push_back(Folder());
        EXPECT_EQ(left.back().count("TempData.tmp"), 0u);
    }
    EXPECT_EQ(left[1], left[0]);
}

}  // namespace
}  // namespace vx
