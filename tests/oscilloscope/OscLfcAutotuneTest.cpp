// The synchronisation channel's range search of the oscilloscope window against the
// simulated unit on the loopback, whose command-11 answer follows the range asked for:
// the range, caption, pulse detector and trigger level it sets, the failures that change
// nothing, Cancel in the progress dialog, and the search before a start.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/Broadcast.h"
#include "app/SmallDialogs.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/OscLfcAutotune.h"
#include "tests/oscilloscope/OscLoopbackWindow.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/sim/RegFixture.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

constexpr const char* kOldCaption = "Датчик МПЦ";

class LfcAutotune : public test::OscLoopbackWindow {
protected:
    // The unit on the loopback, the link to it and the window with a known sync channel.
    void Connect(const SimUnitConfig& unit) {
        test::OscLoopbackWindow::Connect(unit);
        if (HasFatalFailure()) return;
        TOscWindowEnv env;
        // Codes 11 and 10 disable and enable the window, as the program's windows do.
        env.Broadcast = [this](std::uint8_t c) {
            codes_.push_back(c);
            if (c == ncode::WindowsDisabled || c == ncode::WindowsEnabled)
                win_->setEnabled(c == ncode::WindowsEnabled);
        };
        env.ErrorBox = [this](const std::string&, const std::string& t) { boxes_.push_back(t); };
        env.Link = [this] { return link_.get(); };
        MakeLinkedWindow(std::move(env), 900, 420, false);
        TOscChannelControls& th = win_->Controls.Ch[kSyncChannel];
        th.Caption = kOldCaption;
        th.Range = 500;
        win_->Controls.ThCh9 = true;
        ShowWindow();
        lfc_ = win_->findChild<TOscLfcAutotune*>("LfcAutotune");
        ASSERT_NE(lfc_, nullptr);
    }
    void Disconnect() {
        test::OscLoopbackWindow::Disconnect();
        codes_.clear();
    }
    bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
        return QTest::qWaitFor(done, ms);
    }
    // Runs the search and waits for its end with the GUI thread serving events.
    TLfcResult Tune() {
        win_->AutoTuneLfc();
        EXPECT_TRUE(lfc_->Running());
        EXPECT_TRUE(WaitFor([&] { return !lfc_->Running() && lfc_->Dialog() == nullptr; }));
        return lfc_->LastResult();
    }
    // The range indices command 11 asked for, in order; start receives how many of them
    // came before the first start command.
    std::vector<int> AskedRanges(int* start = nullptr) const {
        std::vector<int> out;
        for (const SimRequest& r : sim_->Requests(0)) {
            if (r.Bytes.size() > 1 &&
                (r.Bytes[0] == kCmdStart || r.Bytes[0] == kCmdStartAveraging) && start &&
                *start < 0)
                *start = static_cast<int>(out.size());
            if (r.Bytes.size() != kMeasureSyncSize || r.Bytes[0] != kCmdMeasureSync) continue;
            const auto hi = r.Bytes[1 + adcprm::RangeHi + kSyncChannel - kSyncConfigOffset];
            const auto lo = r.Bytes[1 + adcprm::RangeLo + kSyncChannel - kSyncConfigOffset];
            const auto code = static_cast<std::uint8_t>((hi << 4) | (lo & 15));
            int index = -1;
            for (std::size_t i = 0; i < kRangeTable.size(); ++i)
                if (kRangeTable[i].Code == code) index = static_cast<int>(i);
            out.push_back(index);
        }
        return out;
    }
    static SimUnitConfig Pulses(std::uint8_t min, std::uint8_t max, bool byRange = true) {
        SimUnitConfig u = test::MakeUnit(1);
        u.SyncMin = min;
        u.SyncMax = max;
        u.SyncByRange = byRange;
        return u;
    }
    // The trigger on the synchronisation channel, marker at 1.
    void TriggerOnSync() {
        win_->State().TriggerCh = kSyncChannel;
        win_->Controls.Trigger = true;
        win_->Controls.TriggerMarker = 1;
    }
    void ExpectUnchanged() {
        const TOscControls& c = win_->Controls;
        EXPECT_EQ(c.Ch[kSyncChannel].Caption, kOldCaption);
        EXPECT_EQ(c.Ch[kSyncChannel].Range, 500);
        EXPECT_TRUE(c.ThCh9);
        EXPECT_FALSE(c.ThPdP);
        EXPECT_FALSE(c.ThPdN);
        EXPECT_EQ(c.TriggerMarker, 1);
        EXPECT_TRUE(boxes_.empty());
    }
    void ExpectDisabledThenEnabled() {
        const auto off = std::find(codes_.begin(), codes_.end(), ncode::WindowsDisabled);
        const auto on = std::find(codes_.begin(), codes_.end(), ncode::WindowsEnabled);
        EXPECT_TRUE(off != codes_.end() && on != codes_.end() && off < on);
    }

    TOscLfcAutotune* lfc_ = nullptr;
    std::vector<std::uint8_t> codes_;
};

TEST_F(LfcAutotune, PulsesSetRangeCaptionDetectorAndTriggerLevel) {
    struct Case {
        const char* Name;
        std::uint8_t Min, Max;  // at range 5
        std::vector<int> Asked;
        double Range;
        bool Positive;
    };
    // 120/135 is too small at 5: 6 is predicted to fit, 7 passes six times the sensitivity
    // and is measured; 79/171 there predicts 236 at 8, which holds the pulses.
    // 100/200 and 56/156 are too small at 5 and overload 6: back to 5, which the
    // prediction keeps; the last reading decides the polarity.
    const Case cases[] = {
        {"small pulses", 120, 135, {5, 7, 8}, 1, false},
        {"positive", 100, 200, {5, 6}, 15, true},
        {"negative", 56, 156, {5, 6}, 15, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Connect(Pulses(c.Min, c.Max));
        TriggerOnSync();
        ASSERT_EQ(Tune(), TLfcResult::Ok);
        EXPECT_EQ(AskedRanges(), c.Asked);
        const TOscControls& k = win_->Controls;
        EXPECT_EQ(k.Ch[kSyncChannel].Caption, kLfcCaption);
        EXPECT_EQ(k.Ch[kSyncChannel].Range, c.Range);
        EXPECT_EQ(k.ThPdP, c.Positive);
        EXPECT_EQ(k.ThPdN, !c.Positive);
        EXPECT_FALSE(k.ThCh9);
        EXPECT_EQ(k.TriggerMarker, (c.Positive ? -0.5 : 0.5) * c.Range);
        const TAxisControlToolEx* axis = win_->ChannelAxis(kSyncChannel);
        EXPECT_EQ(axis->Minimum(), -c.Range);
        EXPECT_EQ(axis->Maximum(), c.Range);
        // The header of the next start carries the range and the detector.
        const TAdcPrm& h = win_->State().AdcPrmBuilt;
        std::uint8_t index = 0;
        EXPECT_EQ(h.RangeCode(kSyncChannel), GetRangeCode(index, c.Range));
        EXPECT_EQ(h.SyncDetectors, c.Positive ? 2 : 1);
        EXPECT_TRUE(boxes_.empty());
        ExpectDisabledThenEnabled();
        Disconnect();
    }
}

TEST_F(LfcAutotune, FailuresChangeNothingAndShowNothing) {
    // Overloaded at every range: down to range 0, then nothing.
    Connect(Pulses(0, 255, false));
    TriggerOnSync();
    win_->activateWindow();
    Probe(*win_).btTrigger->setFocus();
    ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == Probe(*win_).btTrigger; }));
    EXPECT_EQ(Tune(), TLfcResult::Overload);
    EXPECT_EQ(QApplication::focusWidget(), Probe(*win_).btTrigger) << "the focus is given back";
    EXPECT_TRUE(win_->isEnabled());
    EXPECT_EQ(AskedRanges(), (std::vector<int>{5, 4, 3, 2, 1, 0}));
    ExpectUnchanged();
    ExpectDisabledThenEnabled();
    Disconnect();

    // The unit has gone: no connection, no command 11.
    Connect(Pulses(100, 200));
    TriggerOnSync();
    sim_.reset();
    EXPECT_EQ(Tune(), TLfcResult::NoConnection);
    ExpectUnchanged();
    ExpectDisabledThenEnabled();
}

TEST_F(LfcAutotune, CancelInTheProgressDialogStopsAfterTheMeasurementUnderWay) {
    Connect(Pulses(120, 135));  // three measurements when left alone
    TriggerOnSync();
    win_->AutoTuneLfc();
    TProgressDialog* d = lfc_->Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(win_->isEnabled());
    EXPECT_TRUE(d->btCancel->isEnabled()) << "Cancel works while the window is off";
    EXPECT_EQ(d->lbCaption->text(), QString::fromUtf8(kLfcProgressCaption));
    EXPECT_EQ(d->btCancel->text(), QString::fromUtf8(kLfcCancelText));
    EXPECT_EQ(d->pbProgress->maximum(), 12);
    ASSERT_TRUE(WaitFor([&] { return d->pbProgress->value() >= 1; }));
    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(d->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/osc_lfc_autotune.png"));
    QTest::mouseClick(d->btCancel, Qt::LeftButton, {}, d->btCancel->rect().center());
    ASSERT_TRUE(WaitFor([&] { return !lfc_->Running() && lfc_->Dialog() == nullptr; }));
    EXPECT_EQ(lfc_->LastResult(), TLfcResult::Cancelled);
    EXPECT_EQ(AskedRanges(), (std::vector<int>{5, 7}));
    ExpectUnchanged();
    ExpectDisabledThenEnabled();
}

TEST_F(LfcAutotune, StartWaitsForTheSearchWhileTheSwitchIsDown) {
    Connect(Pulses(100, 200));
    win_->Controls.ThAutoLfc = true;
    QTest::mouseClick(Probe(*win_).btRunSingle, Qt::LeftButton, {},
                      Probe(*win_).btRunSingle->rect().center());
    // The GUI thread serves events while the unit is asked; nothing starts meanwhile.
    ASSERT_TRUE(WaitFor([&] { return lfc_->Running() && lfc_->Dialog() != nullptr; }));
    EXPECT_FALSE(win_->State().RegRunning);
    ASSERT_TRUE(WaitFor([&] {
        return !win_->State().RegRunning && !Probe(*win_).btRunSingle->isChecked() &&
               !lfc_->Running() && win_->State().AdcPrmFrame.Header.Samples > 0;
    }));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    int start = -1;
    EXPECT_EQ(AskedRanges(&start), (std::vector<int>{5, 6}));
    EXPECT_EQ(start, 2) << "the start comes after the measurements";
    EXPECT_EQ(win_->Controls.Ch[kSyncChannel].Caption, kLfcCaption);
    std::uint8_t index = 0;
    EXPECT_EQ(win_->State().AdcPrmFrame.Header.RangeCode(kSyncChannel), GetRangeCode(index, 15));
}

}  // namespace
}  // namespace vx
