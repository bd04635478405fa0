// The cylinder-efficacy window's runs offscreen: the online analysis follows a
// registration step by step and stops with it, Ctrl+F9 starts a new one, code 1 stops it,
// and what the engine leaves after a run reaches the oscilloscope through the host.
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyses/common/widgets/ResultGroup.h"
#include "tests/analyses/efficacy/EfficacyWindowFixture.h"
#include "toolkit/SpeedButton.h"

namespace vx {
namespace {

using namespace test;

TEST_F(CyfWindow, OnlineAnalysisFollowsTheRegistrationAndStops) {
    offline = false;
    unit->Settings.Options.CpsDigitalPeriod = false;
    Make();
    EXPECT_EQ(w->btCalc->text(), "Пуск");
    const QImage up = w->btCalc->grab().toImage();
    ASSERT_TRUE(Key(VK_F1 + 8));
    EXPECT_TRUE(registering) << "the analysis starts a registration itself";
    EXPECT_TRUE(w->LiveRunning());
    EXPECT_TRUE(w->btCalc->isChecked());
    EXPECT_EQ(w->btCalc->text(), "Стоп");
    ASSERT_NE(w->Engine().Crank(), nullptr);
    EXPECT_FALSE(w->Engine().Crank()->Settings().CpsDigitalPeriod)
        << "the option reaches the crank chain";
    EXPECT_NE(w->btCalc->grab().toImage(), up) << "the down state is drawn";
    SaveShot(*w, "efficacy-window-online.png");

    // The registration grows: code 2 runs one step per change.
    GrowInFourSteps();
    EXPECT_GT(w->Engine().Prm.Res.Rpm.Count(), 100u) << Dump(w->Lines());
    ASSERT_TRUE(Key(VK_F1 + 10));  // F11
    EXPECT_FALSE(w->LiveRunning());
    EXPECT_FALSE(registering) << "the registration it started stops with it";
    EXPECT_EQ(w->btCalc->text(), "Пуск");
    EXPECT_TRUE(w->HasResults());
}

// What the engine leaves, the window does through the host, and the broadcast, the draw
// lock and the registration are the window's own: a long record in the debug mode (the
// other windows hear 11 as its dialog shows and 10 after the run; what the run left is
// done in between, in its order: the oscilloscope's points of key 3 cleared, the final
// pass's points added and the view put on them, the result panel shown); online with the draw lock
// (the lock taken and let go, the registration started and stopped by the window, one already
// running left running).
TEST_F(CyfWindow, TheHostDoesWhatTheRunLeavesAndTheWindowOwnsBroadcastLockAndRegistration) {
    ASSERT_TRUE(LongRecord().Ok());
    snap = RecordSnapshot(LongRecord());
    unit->Settings.Options.ResultPanel = true;
    unit->Settings.Options.LockDraw = true;
    std::vector<std::string> events;
    int points = 0;
    moreHost = [&](test::TFakeHost& h) {
        h.Hooks.Broadcast = [&](std::uint8_t code) {
            events.push_back("code " + std::to_string(code));
        };
        h.Hooks.ClearDbgPoints = [&](std::int32_t key) {
            events.push_back("clear " + std::to_string(key));
        };
        h.Hooks.AddDbgPoint = [&](std::uint8_t, const std::string&, bool, std::int32_t key,
                                  std::uint8_t, std::int32_t, double, double) {
            if (points++ == 0) events.push_back("points " + std::to_string(key));
        };
        h.Hooks.SetOscView = [&](double a, double b) {
            events.push_back("view");
            EXPECT_LT(a, b);
        };
        h.Hooks.SetDrawLock = [&](std::uint32_t bit, bool on) {
            events.push_back("lock " + std::to_string(bit) + (on ? " on" : " off"));
        };
        h.Hooks.StartRegistration = [&] {
            registering = true;
            events.push_back("start");
        };
        h.Hooks.StopRegistration = [&] {
            registering = false;
            events.push_back("stop");
        };
    };
    Make();
    w->btDebug->Click();
    events.clear();
    ASSERT_TRUE(CalcByButton());
    // The dialog's end lets the others go (10) before the window applies what the run left.
    EXPECT_EQ(events,
              (std::vector<std::string>{"code 11", "code 10", "clear 3", "points 3", "view"}));
    EXPECT_GT(points, 4);
    EXPECT_TRUE(w->gbResult->isVisible());
    EXPECT_TRUE(w->btResultPanel->Down());

    // Online, the registration started here: the lock and the registration around it.
    snap = RecordSnapshot();
    offline = false;
    unit->Notify(ncode::SignalChanged);
    events.clear();
    points = 0;
    ASSERT_TRUE(Key(VK_F1 + 8));
    ASSERT_TRUE(w->LiveRunning());
    GrowInFourSteps();
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_FALSE(w->LiveRunning());
    ASSERT_GE(events.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 3),
              (std::vector<std::string>{"clear 3", "start", "lock 2 on"}));
    EXPECT_EQ(std::vector<std::string>(events.end() - 4, events.end()),
              (std::vector<std::string>{"lock 2 off", "points 3", "view", "stop"}));
    EXPECT_FALSE(registering);

    // A registration already running is the oscilloscope's: it runs on after Stop.
    registering = true;
    events.clear();
    ASSERT_TRUE(Key(VK_F1 + 8));
    ASSERT_TRUE(w->LiveRunning());
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_EQ(events, (std::vector<std::string>{"clear 3", "lock 2 on", "lock 2 off"}));
    EXPECT_TRUE(registering);
}

// Calc only starts the run: its set-up, loop and summary are the worker's, and nothing of
// it reaches the oscilloscope, the list or the views before it has ended; then all of it does.
TEST_F(CyfWindow, CalcOnlyStartsTheRunAndWhatItLeavesComesOnceItHasEnded) {
    std::vector<std::int32_t> cleared;
    moreHost = [&](test::TFakeHost& h) {
        h.Hooks.ClearDbgPoints = [&](std::int32_t key) { cleared.push_back(key); };
    };
    Make();
    ASSERT_TRUE(CalcByButton());
    ASSERT_TRUE(w->HasResults());
    const std::string lines = Dump(w->Lines());
    cleared.clear();
    const int before = done;
    QTest::mouseClick(w->btCalc, Qt::LeftButton);
    EXPECT_TRUE(w->Calculating());
    EXPECT_FALSE(w->btCalc->isEnabled());
    EXPECT_TRUE(cleared.empty()) << "the set-up ran in the GUI thread";
    EXPECT_EQ(Dump(w->Lines()), lines)
        << "the list keeps the last run's lines while the next one goes";
    ASSERT_TRUE(QTest::qWaitFor([&] { return done > before; }, 120000));
    EXPECT_EQ(cleared, (std::vector<std::int32_t>{kCyfDbgPointsKey}));
    EXPECT_TRUE(w->HasResults());
    EXPECT_EQ(Dump(w->Lines()), lines);
}

TEST_F(CyfWindow, CtrlF9OnARecordStartsANewRegistrationAnalysedOnline) {
    Make();
    ASSERT_EQ(w->btCalc->text(), "Анализ");
    ASSERT_TRUE(Key(VK_F1 + 8, ssCtrl));
    EXPECT_EQ(newSignals, 1);
    EXPECT_TRUE(registering);
    EXPECT_TRUE(w->LiveRunning());
    EXPECT_TRUE(w->btCalc->isChecked());
    EXPECT_EQ(w->btCalc->text(), "Стоп");
    snap.Source = Record().Source();
    snap.Header = snap.Source.Header;
    unit->Notify(ncode::SignalChanged);
    EXPECT_GT(w->Engine().SamplesRead(), 0) << "code 2 in recorder mode runs a step";
    ASSERT_TRUE(Key(VK_F1 + 10));
    EXPECT_FALSE(w->LiveRunning());
    EXPECT_FALSE(registering);
}

TEST_F(CyfWindow, CodeOneStopsTheOnlineAnalysisAndCodeTwoOutsideRecorderModeDoesNothing) {
    offline = false;
    Make();
    ASSERT_TRUE(Key(VK_F1 + 8));
    ASSERT_TRUE(w->LiveRunning());
    snap.SignalMode = TSignalMode::None;
    unit->Notify(ncode::SignalChanged);
    EXPECT_EQ(w->Engine().SamplesRead(), 0) << "no step outside recorder mode";
    registering = false;
    unit->Notify(ncode::RegStopped);
    EXPECT_FALSE(w->LiveRunning());
    EXPECT_FALSE(w->btCalc->isChecked());
}

}  // namespace
}  // namespace vx
