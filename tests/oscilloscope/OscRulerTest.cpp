// The crank-angle ruler on a real oscilloscope window, offscreen: shown with its button,
// fitted by each autotune to generated engine signals in the series, stepped through the
// record, and its strip buttons; pictures of the fitted rulers go to the test output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "app/SmallDialogs.h"
#include "charts/tools/RulerPopupMenu.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/autotune/AutotuneTexts.h"
#include "oscilloscope/files/OscFileMenu.h"
#include "oscilloscope/registration/OscRegControl.h"
#include "oscilloscope/ruler/OscRuler.h"
#include "sim/CrankGenerator.h"
#include "sim/EngineSignals.h"
#include "sim/Generators.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"
#include "toolkit/SpinEdit.h"

namespace vx {
namespace {

// The enumerator is a bit position, so masks of several buttons are made with | and tested with &.
constexpr TAutotuneButtons Bit(TAutotuneButton b) {
    return static_cast<TAutotuneButtons>(1u << b);
}

// Cylinder pressure of a motored engine at 800 rpm: a compression TDC every 0.15 s from 0.05 s.
std::vector<double> PressureTrace(double rate, double seconds) {
    // At 20 kHz, 0.7 s gives 14000 samples. Two turns at 800 rpm last 2 * 60 / 800 = 0.15 s, so
    // the TDCs fall at 0.05, 0.2, 0.35, 0.5 and 0.65 s.
    std::vector<double> v(static_cast<std::size_t>(seconds * rate), 0.0);
    CylinderPressure p;
    p.Rpm = 800;
    p.CompressionRatio = 10;
    p.Losses = 0.05;
    p.FirstTdc = 0.05;
    AddCylinderPressure(v, rate, p);
    return v;
}

// First-cylinder marks as 8-bit codes about 128, one every `period` from 0.02 s.
std::vector<double> MarkCodes(double rate, double seconds, double period) {
    SyncPulses m;
    m.Period = period;
    m.Width = 0.002;
    m.Level = 250;
    m.Baseline = 128;
    m.Delay = 0.02;
    const auto codes = MakeSyncPulses(static_cast<std::size_t>(seconds * rate), rate, m);
    // The series take doubles, so the codes are widened without scaling: the baseline stays at
    // 128.
    return {codes.begin(), codes.end()};
}

// Fixture with a real window in which only the error box, the Ctrl key and the wheel dialog are
// replaced. A test loads a signal, shows the ruler, places it roughly and runs an autotune; it
// then reads the fit from rvtx(), and failures from AutotuneFailed and boxes_.
class OscRulerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        config_.ProgramFolder = files_.path() + "/";
        unit_ = std::make_unique<TOscUnit>(config_);
        TOscWindowEnv env;
        // Texts are collected instead of shown, since a modal box would block the test. The
        // caption is dropped.
        env.ErrorBox = [this](const std::string&, const std::string& t) { boxes_.push_back(t); };
        win_ = std::make_unique<TfmOsc>(*unit_, main_, joiner_, env);
        win_->resize(900, 420);
        win_->show();
        // A fatal failure here leaves SetUp, and gtest then skips the test body, so no test runs
        // on an unexposed window or without the hooks below.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
        ruler().CtrlHeld = [this] { return ctrl_; };
        // The stub overwrites all three values even when it returns false, so a test can tell
        // whether Cancel really discards what the dialog wrote.
        ruler().InputCps = [this](int& n, int& skip, int& tdp) {
            ++dialogs_;
            n = skip = tdp = -1;  // a dialog left blank
            return wheelOk_;
        };
    }
    // The window goes first, by hand: its callbacks write to boxes_, ctrl_ and dialogs_, which are
    // declared after win_ and would otherwise be destroyed before it.
    void TearDown() override { win_.reset(); }

    TOscRuler& ruler() { return win_->Ruler(); }
    TRulerVtToolEx& rvtx() { return *ruler().rvtxMain; }
    TScrollBarModel& bar() { return Probe(*win_).cscbMain->Model(); }

    // A record of the channel (and the synchronisation codes) as the data in view.
    void Load(int channel, const std::vector<double>& v, double rate,
              const std::vector<double>& sync = {}) {
        const double dt = 1 / rate;
        // A negative channel loads the synchronisation codes alone. With a real channel v must not
        // be empty, because its minimum and maximum are dereferenced.
        if (channel >= 0) {
            win_->ChannelSeries(channel)->SetValues(0, dt, v);
            TAxisControlToolEx* axis = win_->ChannelAxis(channel);
            axis->SetVisible(true);
            const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            // A tenth of the swing is left free above and below: a sine from -1 to 1 gets an axis
            // from -1.2 to 1.2.
            axis->SetMinMax(*lo - 0.1 * (*hi - *lo), *hi + 0.1 * (*hi - *lo));
        }
        if (!sync.empty()) {
            Probe(*win_).srTh0->SetValues(0, dt, sync);
            win_->ChannelAxis(kSyncChannel)->SetVisible(true);
        }
        // The time of the last sample of the longer series, not the duration: 5000 samples at 10
        // kHz end at 0.4999 s. One of the two series must hold samples, or the size minus one
        // wraps around.
        const double end = static_cast<double>(std::max(v.size(), sync.size()) - 1) * dt;
        bar().SetDataMode(true);
        bar().SetDataRange(false, 0, end, 100 * dt, end);
        // The whole record is put in view, which undoes any scrolling left by an earlier pass in
        // the same test.
        bar().SetViewPos(true, 0, 1);
        Paint();
    }
    void Paint() {
        // The repaint is synchronous, and the events it posts are handled before returning. Tests
        // rely on this both for up-to-date pixel geometry and for running an autotune that waits
        // for a paint.
        Probe(*win_).chMain->Invalidate();
        Probe(*win_).chMain->repaint();
        QApplication::processEvents();
    }
    void ShowRuler() {
        // The button is a toggle, so this must be called only while the ruler is hidden; a second
        // call would hide it and fail the assertion.
        QTest::mouseClick(ruler().btRulerVt, Qt::LeftButton);
        ASSERT_TRUE(rvtx().Visible());
    }
    // Both ends are fractions of the whole data range, not of the view. As the loaded records
    // start at 0, a time t is placed at t / (DataMax - DataMin).
    void Place(double start, double end) {
        rvtx().SetPositions(start, end, false);
        Paint();
    }
    void Shot(const std::string& name) {
        Paint();
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(win_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" +
                                      QString::fromStdString(name) + ".png"));
    }

    // Members down to win_ are declared in order of dependence: the unit is built on config_, and
    // the window on unit_, main_ and joiner_, so each outlives what refers to it.
    QtMainThread main_;
    ThreadJoiner joiner_;
    test::TempDir files_;
    TMainConfig config_;
    std::unique_ptr<TOscUnit> unit_;
    std::unique_ptr<TfmOsc> win_;
    std::vector<std::string> boxes_;
    bool ctrl_ = false;
    // What the wheel dialog stub returns: false acts as Cancel, true as OK.
    bool wheelOk_ = false;
    int dialogs_ = 0;
};

TEST_F(OscRulerWindow, ShownCentredWithItsWidthClampedToTheView) {
    Load(0, std::vector<double>(1000, 1.0), 1000);
    bar().SetViewPos(true, 0.2, 0.2);
    struct Case {
        double Width, Start, End;
    };
    // The view covers 0.2 to 0.4 of the record, centre 0.3. A width of 0.6 is cut to the view's
    // 0.2; 0.002 is raised to a tenth of the view, 0.02, giving 0.29 to 0.31; 0.1 fits and is only
    // centred.
    for (const Case c : {Case{0.6, 0.2, 0.4}, Case{0.002, 0.29, 0.31}, Case{0.1, 0.25, 0.35}}) {
        SCOPED_TRACE(c.Width);
        // The ruler is first put outside the view, so the expected positions can come only from
        // showing it.
        rvtx().SetPositions(0.5, 0.5 + c.Width, false);
        ShowRuler();
        EXPECT_TRUE(ruler().btRulerVt->isChecked());
        EXPECT_NEAR(rvtx().StartPosition(), c.Start, 1e-9);
        EXPECT_NEAR(rvtx().EndPosition(), c.End, 1e-9);
        QTest::mouseClick(ruler().btRulerVt, Qt::LeftButton);
        EXPECT_FALSE(rvtx().Visible());
    }
}

TEST_F(OscRulerWindow, AnAutotuneOnAnEmptyChannelOnlyArmsTheStrip) {
    ShowRuler();
    struct Case {
        void (TOscRuler::*Run)(int);
        int Channel;
        const char* Caption;
        TAutotuneButtons Shown;
    };
    // Without data no step buttons are offered. The scale button belongs to the pressure autotune
    // alone among these three.
    for (const Case c : {Case{&TOscRuler::RulerAutotuneMav, 2, "Max av", Bit(abLock)},
                         Case{&TOscRuler::RulerAutotunePS, 1, "ДД", Bit(abScale) | Bit(abLock)},
                         Case{&TOscRuler::RulerAutotuneLfc, kSyncChannel, "МПЦ", Bit(abLock)}}) {
        SCOPED_TRACE(c.Caption);
        // Cleared so that the caption checked below must come from this run and not from the
        // previous case.
        rvtx().AutotuneCaption.clear();
        (ruler().*c.Run)(c.Channel);
        EXPECT_EQ(rvtx().AutotuneCaption, c.Caption);
        EXPECT_EQ(rvtx().AutotuneButtons, c.Shown);
        EXPECT_EQ(rvtx().AutotuneButtonsDown, Bit(abLock));
        EXPECT_EQ(ruler().RulerAutotuneChannel, c.Channel);
        EXPECT_TRUE(ruler().IsRulerLocked());
        EXPECT_FALSE(ruler().AutotuneFailed);
        EXPECT_EQ(rvtx().Scale(), rsContinuous);
        if ((c.Shown & Bit(abScale)) != 0) {
            EXPECT_EQ(rvtx().AutotuneHints[abScale], kRulerScaleHint);
        }
    }
    EXPECT_TRUE(boxes_.empty());

    // Data arrive for the armed (locked) ruler: the next paint runs the autotune.
    constexpr double kRate = 10000;
    // The synchronisation channel was the last one armed above, so it is the one that gets data.
    Load(-1, {}, kRate, MarkCodes(kRate, 0.5, 0.1));
    const double len = bar().DataMax - bar().DataMin;
    Place(0.03 / len, 0.13 / len);
    // Raised by hand in place of the arrival of data; the paint must consume it and fit the ruler.
    win_->State().RulerFollowPending = true;
    Paint();
    EXPECT_FALSE(win_->State().RulerFollowPending);
    EXPECT_FALSE(ruler().AutotuneFailed);
    // Turns an angle into a position and that into a time, so the fit is checked in seconds. The
    // tolerance of 2e-4 s is two samples at 10 kHz.
    EXPECT_NEAR(rvtx().PosToSig(rvtx().ValueToPos(0)), 0.02, 2e-4);
    EXPECT_NEAR(rvtx().PosToSig(rvtx().ValueToPos(720)), 0.12, 2e-4);
    EXPECT_TRUE(ruler().IsRulerLocked());
}

TEST_F(OscRulerWindow, ARulerOffTheChartFailsOnlyInRecorderMode) {
    std::vector<double> v(4000, 0.0);
    AddSine(v, 1000, {1.0, 10, 0});
    Load(0, v, 1000);
    ShowRuler();
    const int chartWidth = Probe(*win_).chMain->width();
    // The right edge on the chart's last pixel, then one pixel beyond.
    const auto placeRight = [&](int right) {
        // A position asked for by pixel need not give exactly that right edge, so the nearby
        // pixels are tried until the ruler itself reports the wanted one. False means none
        // matched, and the caller asserts on it.
        for (int px = right - 4; px <= right + 4; ++px) {
            Place(rvtx().PixelToPos(chartWidth / 2), rvtx().PixelToPos(px));
            if (rvtx().GetLeftEx() + rvtx().GetWidth() == right) return true;
        }
        return false;
    };
    struct Case {
        int Right;
        TSignalMode Mode;
        bool Fails;
    };
    // A right edge equal to the chart width still counts as on the chart. One pixel more fails in
    // recorder mode, while oscilloscope mode accepts the same place.
    for (const Case c : {Case{chartWidth, TSignalMode::Recorder, false},
                         Case{chartWidth + 1, TSignalMode::Recorder, true},
                         Case{chartWidth + 1, TSignalMode::Osc, false}}) {
        SCOPED_TRACE(c.Right - chartWidth + 10 * static_cast<int>(c.Mode));
        win_->State().CurSignalMode = c.Mode;
        ASSERT_TRUE(placeRight(c.Right));
        boxes_.clear();
        // The result is true when the check fails, and a failure comes with exactly one box.
        EXPECT_EQ(ruler().CheckRulerOnScreen(), c.Fails);
        EXPECT_EQ(boxes_.size(), c.Fails ? 1u : 0u);
        if (c.Fails) {
            EXPECT_EQ(boxes_[0], autotune_text::RulerOffScreen());
        }
    }
}

TEST_F(OscRulerWindow, StepsThroughTheMarksAndStopsAtTheEnd) {
    constexpr double kRate = 10000;
    // Marks every 0.1 s from 0.02 s over 0.5 s: cycles start at 0.02, 0.12 ... 0.42.
    Load(-1, {}, kRate, MarkCodes(kRate, 0.5, 0.1));
    ShowRuler();
    const double dataLen = bar().DataMax - bar().DataMin;
    const auto pos = [&](double t) { return t / dataLen; };
    // Placed 10 ms after the marks on purpose: the fit has to pull both ends back to 0.02 and 0.12
    // s.
    Place(pos(0.03), pos(0.13));
    ruler().RulerAutotuneLfc(kSyncChannel);
    ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(rvtx().AutotuneCaption, "МПЦ");
    EXPECT_EQ(rvtx().AutotuneButtons, Bit(abPrev) | Bit(abLock) | Bit(abNext));
    EXPECT_NEAR(rvtx().PosToSig(rvtx().ValueToPos(0)), 0.02, 2e-4);
    EXPECT_NEAR(rvtx().PosToSig(rvtx().ValueToPos(720)), 0.12, 2e-4);
    Shot("osc_ruler_marks");

    // Forward by one cycle with the button, twice.
    for (double t0 : {0.12, 0.22}) {
        // Calls the strip's click handler directly, with ctrl_ false, so each call is a single
        // step and starts no play.
        rvtx().OnAutotuneBtClick(&rvtx(), abNext);
        ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
        EXPECT_NEAR(rvtx().PosToSig(rvtx().ValueToPos(0)), t0, 2e-4);
    }
    EXPECT_TRUE(boxes_.empty());
    // On the last whole cycle a step forward would run past the record.
    Place(pos(0.42) + 0.001, pos(0.42) + 0.2 - 0.001);
    ruler().RulerAutotuneLfc(kSyncChannel);
    // Kept to show that a refused step does not scroll the view.
    const double view = bar().NormStart;
    rvtx().OnAutotuneBtClick(&rvtx(), abNext);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], autotune_text::NoNextCycle());
    EXPECT_DOUBLE_EQ(bar().NormStart, view);
    // During play (Ctrl) the same failure ends play without a box.
    ctrl_ = true;
    rvtx().OnAutotuneBtClick(&rvtx(), abNext);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_FALSE(ruler().RulerPlay);
    EXPECT_FALSE(ruler().tmRulerPlay->isActive());
    EXPECT_EQ(rvtx().AutotuneButtonsDown & (Bit(abPrev) | Bit(abNext)), 0);
    // Play backwards runs on the timer and stops by itself at the first cycle with three
    // quarters of a cycle of record before it (the one from 0.02 s has only a fifth).
    unit_->Options.RulerDelay = 50;
    // ctrl_ is still true from the check above, which makes this click start play instead of
    // taking one step.
    rvtx().OnAutotuneBtClick(&rvtx(), abPrev);
    EXPECT_TRUE(ruler().RulerPlay);
    // Waiting runs the event loop, which the play timer needs in order to fire; the limit of 5 s
    // keeps a play that never ends from hanging the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ruler().RulerPlay; }, 5000));
    EXPECT_NEAR(rvtx().PosToSig(rvtx().ValueToPos(0)), 0.12, 2e-4);
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(OscRulerWindow, PressurePointsSymmetryMarksAndTheGasExchangeView) {
    constexpr double kRate = 20000;
    Load(0, PressureTrace(kRate, 0.7), kRate);
    // With automatic scaling off, releasing the scale button must bring back the saved axis, which
    // is checked below.
    unit_->Options.RulerAutoScaleX = false;
    ShowRuler();
    // With this range 0 degrees lies mid-ruler: over 0.125 to 0.275 s the 720 degrees take 0.15 s
    // and the middle is the TDC at 0.2 s.
    rvtx().SetRange(-360, 360);
    const double len = bar().DataMax - bar().DataMin;
    Place(0.125 / len, 0.275 / len);  // about the cycle around the TDC at 0.2 s
    ruler().RulerAutotunePS(0);
    ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(rvtx().AutotuneCaption, "ДД");
    EXPECT_EQ(rvtx().AutotuneButtons, Bit(abPrev) | Bit(abScale) | Bit(abLock) | Bit(abNext));
    // At 4800 degrees a second the tolerance of 1 ms is 4.8 degrees.
    EXPECT_NEAR(rvtx().PosToSig(rvtx().ValueToPos(0)), 0.2, 1e-3);
    ASSERT_FALSE(rvtx().Points.empty());
    int marks = 0;
    for (const auto& p : rvtx().Points) {
        EXPECT_EQ(p->Axis, win_->ChannelAxis(0));
        // Tag 1 sets the symmetry marks apart from the other points; only they are coloured by
        // their angle.
        if (p->Tag != 1) continue;
        ++marks;
        EXPECT_EQ(p->Color, TOscRuler::SymmetryColor(p->RulerValue));
    }
    EXPECT_GE(marks, 1);
    Shot("osc_ruler_pressure");

    // abScale: the gas-exchange view while the ruler stays; moved by more than a tenth of
    // its span, the axis keeps its view.
    TAxisControlToolEx* axis = win_->ChannelAxis(0);
    // The three values are compared exactly, so a restored axis must have the very numbers it had,
    // not close ones.
    const auto sds = [&] { return std::array{axis->Shift(), axis->Drift(), axis->Scale()}; };
    const auto before = sds();
    rvtx().OnAutotuneBtClick(&rvtx(), abScale);
    EXPECT_NE(rvtx().AutotuneButtonsDown & Bit(abScale), 0);
    EXPECT_NE(sds(), before);
    rvtx().OnAutotuneBtClick(&rvtx(), abScale);  // released, no auto scale: back as saved
    EXPECT_EQ(sds(), before);
    const double w = rvtx().EndPosition() - rvtx().StartPosition();
    // A shift of 0.15 of the ruler's width is beyond the tenth allowed, so the span saved by the
    // autotune no longer applies. The button still goes down, but the axis stays.
    Place(rvtx().StartPosition() + 0.15 * w, rvtx().EndPosition() + 0.15 * w);
    rvtx().OnAutotuneBtClick(&rvtx(), abScale);
    EXPECT_NE(rvtx().AutotuneButtonsDown & Bit(abScale), 0);
    EXPECT_EQ(sds(), before);
}

TEST_F(OscRulerWindow, NewStopsThePlayAndDropsTheAutotuneUnlessLocked) {
    constexpr double kRate = 20000;
    unit_->Options.RulerAutoScaleX = false;
    unit_->Options.RulerDelay = 1000;  // the next step still waits when New comes
    // Both passes use the same window, so the second starts from what New left behind in the
    // first.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "not locked");
        Load(0, PressureTrace(kRate, 0.7), kRate);
        // The ruler may still be shown from the first pass, and ShowRuler would then toggle it
        // off.
        if (!rvtx().Visible()) ShowRuler();
        rvtx().SetRange(-360, 360);
        const double len = bar().DataMax - bar().DataMin;
        Place(0.125 / len, 0.275 / len);
        ruler().RulerAutotunePS(0);
        ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
        ASSERT_FALSE(rvtx().Points.empty());
        // Proves there is a saved span to lose, otherwise the check for zeros after New would pass
        // for nothing.
        ASSERT_NE(ruler().AutotuneSignalSpan[1], 0);
        // The lock button toggles, so it is clicked only when the state differs from the wanted
        // one.
        if (ruler().IsRulerLocked() != locked) rvtx().OnAutotuneBtClick(&rvtx(), abLock);
        ASSERT_EQ(ruler().IsRulerLocked(), locked);
        // Play forward (Ctrl): one step done, the next one waiting on the timer.
        ctrl_ = true;
        rvtx().OnAutotuneBtClick(&rvtx(), abNext);
        // Ctrl matters only at the click: play goes on after the key is released.
        ctrl_ = false;
        ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
        ASSERT_TRUE(ruler().RulerPlay);
        ASSERT_TRUE(ruler().tmRulerPlay->isActive());

        QTest::mouseClick(win_->FileMenu().btNew, Qt::LeftButton);
        EXPECT_EQ(unit_->State.CurSignalMode, TSignalMode::None);
        EXPECT_FALSE(ruler().RulerPlay);
        EXPECT_FALSE(ruler().tmRulerPlay->isActive());
        EXPECT_EQ(rvtx().AutotuneButtonsDown & (Bit(abPrev) | Bit(abNext)), 0);
        EXPECT_EQ(ruler().AutotuneSignalSpan, (std::array<double, 4>{}));
        EXPECT_TRUE(rvtx().Points.empty());
        EXPECT_EQ(rvtx().Scale(), rsContinuous);
        // A locked ruler falls back to the armed state it has on an empty channel: caption and
        // lock stay, the step buttons go. Unlocked, the caption goes too.
        if (locked) {
            EXPECT_EQ(rvtx().AutotuneCaption, "ДД");
            EXPECT_EQ(rvtx().AutotuneButtons & (Bit(abPrev) | Bit(abNext)), 0);
            EXPECT_TRUE(ruler().IsRulerLocked());
        } else {
            EXPECT_TRUE(rvtx().AutotuneCaption.empty());
        }
    }
    EXPECT_TRUE(boxes_.empty());
    Shot("osc_ruler_after_new");
}

TEST_F(OscRulerWindow, AClearedSignalForgetsTheSavedSpanForTheGasExchangeView) {
    constexpr double kRate = 20000;
    unit_->Options.RulerAutoScaleX = false;
    const std::vector<double> trace = PressureTrace(kRate, 0.7);
    Load(0, trace, kRate);
    ShowRuler();
    rvtx().SetRange(-360, 360);
    const double len = bar().DataMax - bar().DataMin;
    Place(0.125 / len, 0.275 / len);
    ruler().RulerAutotunePS(0);
    ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
    ASSERT_NE(ruler().AutotuneSignalSpan[1], 0);
    // A file is read: the signal is cleared first, then the new one (here alike, and the
    // axis alike) is shown under the same ruler.
    win_->Control().ClearData(false);
    EXPECT_EQ(ruler().AutotuneSignalSpan, (std::array<double, 4>{}));
    Load(0, trace, kRate);
    TAxisControlToolEx* axis = win_->ChannelAxis(0);
    const auto sds = [&] { return std::array{axis->Shift(), axis->Drift(), axis->Scale()}; };
    const auto before = sds();
    // The trace, axis and ruler are the same as before the clearing, so a span left over would
    // match and change the axis. Only its being forgotten explains an unchanged view.
    rvtx().OnAutotuneBtClick(&rvtx(), abScale);
    EXPECT_NE(rvtx().AutotuneButtonsDown & Bit(abScale), 0);
    EXPECT_EQ(sds(), before);  // no gas-exchange view of the old signal's autotune
    Shot("osc_ruler_cleared_span");
}

TEST_F(OscRulerWindow, SymmetryMarkColoursFollowTheAngleFromTheCycle) {
    struct Case {
        double Value;
        TColor Colour;
    };
    // The angle is measured to the nearest multiple of 360 and its sign is ignored: 715 is 5 from
    // 720, so green; 350 is 10 from 360, so yellow; -700 is 20 from -720, so red. Whole degrees up
    // to 7 are green, 8 to 12 yellow, 13 and more red.
    for (const Case c : {Case{5, clGreen}, Case{7, clGreen}, Case{8, clYellow}, Case{12, clYellow},
                         Case{13, clRed}, Case{-13, clRed}, Case{715, clGreen}, Case{350, clYellow},
                         Case{-700, clRed}}) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(TOscRuler::SymmetryColor(c.Value), c.Colour);
    }
}

TEST_F(OscRulerWindow, VacuumAndMaximaFitTheirSignals) {
    constexpr double kRate = 20000;
    std::vector<double> vac(14000, 0.0);
    IntakeVacuum iv;
    iv.FirstCrossing = 0.02;
    AddIntakeVacuum(vac, kRate, iv);  // a crossing every 0.0375 s
    Load(0, vac, kRate);
    ShowRuler();
    const double len = bar().DataMax - bar().DataMin;
    // The span of 0.15 s holds four crossing periods of 0.0375 s.
    Place(0.1 / len, 0.25 / len);
    ruler().RulerAutotuneDR(0);
    ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(rvtx().AutotuneCaption, "ДР");
    EXPECT_EQ(rvtx().Scale(), rsPiecewise);
    const double zero = rvtx().PosToSig(rvtx().ValueToPos(0));
    // The remainder is the signed distance to the nearest crossing, so the zero may sit on
    // whichever one the fit chose: 0.095 s is two periods after 0.02 s and gives 0.
    EXPECT_NEAR(std::remainder(zero - 0.02, 0.0375), 0, 2e-4);
    EXPECT_FALSE(rvtx().Points.empty());
    Shot("osc_ruler_vacuum");

    // Mean maxima on the same signal: linear, both ends on maxima one period apart.
    Place(0.1 / len, 0.1375 / len);
    ruler().RulerAutotuneMav(0);
    ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(rvtx().AutotuneCaption, "Max av");
    // The vacuum fit left a piecewise scale and points; a linear autotune has to remove both.
    EXPECT_EQ(rvtx().Scale(), rsContinuous);
    EXPECT_TRUE(rvtx().Points.empty());
    const double span =
        rvtx().PosToSig(rvtx().EndPosition()) - rvtx().PosToSig(rvtx().StartPosition());
    EXPECT_NEAR(span, 0.0375, 5e-4);
    EXPECT_EQ(rvtx().AutotuneHints[abNext],
              "Автоподстройка линейки по следующим максимумам (Alt+Right). Для воспроизведения "
              "- щелкните удерживая Ctrl");
    Shot("osc_ruler_maxima");
}

TEST_F(OscRulerWindow, TheMenuOffersTheChannelsWithDataAndRunsTheChosenAutotune) {
    constexpr double kRate = 20000;
    std::vector<double> vac(14000, 0.0);
    AddIntakeVacuum(vac, kRate, {});
    Load(0, vac, kRate);
    win_->ChannelAxis(1)->SetVisible(true);  // on, but without data
    win_->ChannelAxis(0)->SetCaption("Разрежение");
    ShowRuler();
    const double len = bar().DataMax - bar().DataMin;
    Place(0.1 / len, 0.25 / len);
    // Fills the shared menu for this ruler without opening it, so the items can be examined and
    // clicked directly.
    PrepareRulerMenu(rvtx(), rvtx());
    TRulerPopupMenu& menu = TRulerPopupMenu::Instance();
    EXPECT_FALSE(menu.Item(rmList).Visible()) << "no car list";
    TMenuItem& tune = menu.Item(rmAutotune);
    ASSERT_TRUE(tune.Visible() && tune.Enabled());
    ASSERT_EQ(tune.Count(), 8);
    EXPECT_FALSE(tune.Items(0)->Enabled()) << "the scale is continuous";
    const char* groups[] = {"Датчик давления", "Датчик разряжения", "ДПКВ 60-2-20",
                            "Максимум средний", "Максимум пиковый"};
    // The five channel groups are entries 2 to 6. Entry 0 returns to the continuous scale and
    // entry 7 is for the synchronisation marks.
    for (int g = 0; g < 5; ++g) {
        TMenuItem& group = *tune.Items(g + 2);
        EXPECT_EQ(group.Caption(), groups[g]);
        ASSERT_EQ(group.Count(), 1) << "only the channel with data";
        EXPECT_EQ(group.Items(0)->Caption(), "1. Разрежение");
        // rfind with start 0 can match only at the beginning, so this is a prefix test.
        EXPECT_EQ(group.Items(0)->Hint.rfind("Выберете канал \"Разрежение\" для", 0), 0u);
    }
    EXPECT_EQ(tune.Items(7)->Caption(), "МПЦ");
    EXPECT_FALSE(tune.Items(7)->Enabled()) << "the synchronisation axis is hidden";
    TMenuItem& vacuum = *tune.Items(3)->Items(0);
    vacuum.OnClick(vacuum);
    EXPECT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(rvtx().AutotuneCaption, "ДР");
    // The menu is prepared again because the fit has made the scale piecewise, which is what
    // enables entry 0.
    PrepareRulerMenu(rvtx(), rvtx());
    EXPECT_TRUE(menu.Item(rmAutotune).Items(0)->Enabled()) << "back to continuous";
}

TEST_F(OscRulerWindow, CrankTeethGiveANodePerToothAndTheWheelDialogOpensWhenAsked) {
    constexpr double kRate = 200000;
    CrankConfig c;
    c.Rate = kRate;
    c.Pattern = "60-2";
    c.Profile = {{1.0, 1500, 1500, 0}};
    CrankGenerator g(c);
    // A turn at 1500 rpm takes 0.04 s, so three and a half turns at 200 kHz are 28000 samples,
    // enough for the two-turn ruler set from tooth 20.
    std::vector<double> volts(static_cast<std::size_t>(3.5 * 0.04 * kRate));
    g.Generate(volts);
    Load(2, volts, kRate);
    ShowRuler();
    // Tooth 20 after the first gap at 0°, two turns on the ruler.
    const double len = bar().DataMax - bar().DataMin;
    // The edges are in samples and are divided by the rate to get seconds.
    const double tdc = g.ToothEdges()[20] / kRate;
    Place(tdc / len, (tdc + 0.08) / len);
    ruler().RulerAutotuneCPS(2);
    ASSERT_FALSE(ruler().AutotuneFailed) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(dialogs_, 0);
    EXPECT_EQ(rvtx().AutotuneCaption, "ДПКВ 60-2-20");
    EXPECT_EQ(rvtx().Scale(), rsPiecewise);
    // Two turns with 58 teeth each give about 116 nodes. Neighbouring teeth are 360 / 60 = 6
    // degrees apart, as the missing teeth count in the division.
    ASSERT_GT(rvtx().AutotuneValues.size(), 100u);
    EXPECT_NEAR(rvtx().AutotuneValues[1] - rvtx().AutotuneValues[0], 6, 1e-9);
    EXPECT_FALSE(rvtx().Points.empty());
    Shot("osc_ruler_crank");

    // Ctrl on the menu opens the dialog; a re-run opens it only when a value is missing.
    ctrl_ = true;
    ruler().RunAutotune(rvtx().StartPosition(), rvtx().EndPosition());
    EXPECT_EQ(dialogs_, 0);
    EXPECT_FALSE(ruler().AutotuneFailed);
    // The stub wrote -1 into all three values and returned false; the fit succeeds because none of
    // them was taken over.
    ruler().RulerAutotuneCPS(2);  // Cancel keeps the values
    EXPECT_EQ(dialogs_, 1);
    EXPECT_FALSE(ruler().AutotuneFailed);
    // A zero makes this one value missing, so the re-run asks even without Ctrl. The stub cancels,
    // the value stays missing, and the message names it alone.
    ruler().RulerToothTdp = 0;
    ctrl_ = false;
    ruler().RunAutotune(rvtx().StartPosition(), rvtx().EndPosition());
    EXPECT_EQ(dialogs_, 2);
    EXPECT_TRUE(ruler().AutotuneFailed);
    ASSERT_FALSE(boxes_.empty());
    EXPECT_EQ(boxes_.back(), autotune_text::MissingWheel(false, false, true));
    wheelOk_ = true;  // a dialog left blank on OK: every value missing
    ruler().RulerAutotuneCPS(2);
    EXPECT_EQ(boxes_.back(), autotune_text::MissingWheel(true, true, true));
}

TEST_F(OscRulerWindow, TheWheelDialogShowsTheWheelAndCancelKeepsIt) {
    // Puts the real dialog in place of the fixture's stub.
    ruler().InputCps = [this](int& n, int& skip, int& tdp) {
        return DefaultInputCps(win_.get(), n, skip, tdp);
    };
    std::array<double, 3> shown{};
    // Queued before the call that opens the dialog, because that call blocks until the dialog
    // closes. The timer fires inside the dialog's own event loop, reads the fields and rejects it.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TInputCpsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        shown = {d->seToothCount->Value(), d->seToothSkip->Value(), d->seToothTdp->Value()};
        d->reject();
    });
    // Ctrl is what opens the dialog here, as no wheel value is missing. No signal has been loaded
    // and the ruler is still hidden.
    ctrl_ = true;
    ruler().RulerAutotuneCPS(2);
    EXPECT_EQ(shown, (std::array<double, 3>{60, 2, 20}));
    EXPECT_EQ(ruler().RulerToothCount, 60);
}

}  // namespace
}  // namespace vx
