// The channel tabs on a real oscilloscope window, driven with the mouse: the last channel
// on stays on, the trigger menu, the amplifier steps of channel 6, a sensor that inverts
// its channel; a picture of the tabs goes to the test output.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "app/Broadcast.h"
#include "catalogue/widgets/SensorItem.h"
#include "charts/framework/knob/Knob.h"
#include "charts/pack/ChartAxis.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "platform/IniFile.h"
#include "tests/oscilloscope/OscWindowProbe.h"
#include "tests/platform/TempDir.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

class ChannelTabs : public ::testing::Test {
protected:
    void SetUp() override {
        config_.ProgramFolder = files_.path() + "/";
        unit_ = std::make_unique<TOscUnit>(config_);
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t c) { codes_.push_back(c); };
        env.ErrorBox = [](const std::string&, const std::string&) {};
        win_ = std::make_unique<TfmOsc>(*unit_, main_, joiner_, env);
        win_->resize(1000, 440);
        win_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win_.get()));
    }
    TChannelTabs& Tabs() { return win_->ChannelTabs(); }
    QTabBar* Bar() { return Tabs().pcCh->tabBar(); }
    void ClickTab(int i) {
        QTest::mouseClick(Bar(), Qt::LeftButton, {}, Bar()->tabRect(i).center());
    }
    void DblClickTab(int i) {
        QTest::mouseDClick(Bar(), Qt::LeftButton, {}, Bar()->tabRect(i).center());
    }
    static void Click(QToolButton* b, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(b, Qt::LeftButton, mods, b->rect().center());
    }
    bool On(int ch) { return win_->Controls.Ch[static_cast<std::size_t>(ch)].On; }
    int Count(std::uint8_t code) {
        return static_cast<int>(std::count(codes_.begin(), codes_.end(), code));
    }
    void Shot(const char* name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(win_->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + name + ".png"));
    }

    QtMainThread main_;
    ThreadJoiner joiner_;
    test::TempDir files_;
    TMainConfig config_;
    std::unique_ptr<TOscUnit> unit_;
    std::unique_ptr<TfmOsc> win_;
    std::vector<std::uint8_t> codes_;
};

TEST_F(ChannelTabs, TheLastChannelOnStaysOn) {
    ASSERT_TRUE(On(0));
    ASSERT_EQ(Tabs().pcCh->count(), kOscChannels);
    EXPECT_EQ(Bar()->tabText(kChSync), "T");
    EXPECT_EQ(Bar()->tabText(kChEtalon), "E");
    // Its own button and a double click on its tab both leave channel 1 on.
    Click(Tabs().btOnOff[0]);
    EXPECT_TRUE(On(0));
    EXPECT_TRUE(Tabs().btOnOff[0]->isChecked());
    DblClickTab(0);
    EXPECT_TRUE(On(0));
    EXPECT_TRUE(Probe(*win_).actxCh[0]->Visible());
    EXPECT_EQ(Count(ncode::ChannelOnOff), 0);

    // A double click switches channel 3 on; then channel 1 may go, and 3 is the last.
    DblClickTab(2);
    EXPECT_TRUE(On(2));
    EXPECT_TRUE(Probe(*win_).actxCh[2]->Visible());
    EXPECT_EQ(unit_->State.AdcPrmBuilt.ChannelsOn, 2);
    DblClickTab(0);
    EXPECT_FALSE(On(0));
    EXPECT_FALSE(Probe(*win_).actxCh[0]->Visible());
    DblClickTab(2);
    EXPECT_TRUE(On(2)) << "the last channel on, also on a double click";
    EXPECT_FALSE(Tabs().btOnOff[2]->AllowAllUp);
    EXPECT_EQ(Count(ncode::ChannelOnOff), 2);
    EXPECT_EQ(Tabs().pcCh->currentIndex(), 2);
}

TEST_F(ChannelTabs, TriggerSourceFromTheMenu) {
    TOscState& st = unit_->State;
    ASSERT_EQ(st.TriggerCh, kTriggerOff);
    EXPECT_EQ(Probe(*win_).btTrigger->popupMode(), QToolButton::InstantPopup);
    // Channel 2 is off: it is not offered.
    EXPECT_FALSE(Tabs().miTrigger[1]->isVisible());
    EXPECT_TRUE(Tabs().miTrigger[kChSync]->isVisible());

    // Choosing a source while the trigger is off switches it on.
    Tabs().miTrigger[0]->trigger();
    EXPECT_EQ(st.TriggerCh, 0);
    EXPECT_TRUE(Probe(*win_).btTrigger->isChecked());
    EXPECT_TRUE(win_->Controls.Trigger);
    EXPECT_EQ(Probe(*win_).btTrigger->text(), "Аналоговый канал 1");
    EXPECT_TRUE(Tabs().miTrigger[0]->isChecked());
    EXPECT_EQ(Probe(*win_).btTrigger->popupMode(), QToolButton::MenuButtonPopup);

    // The trigger released by its button; choosing the same source changes nothing.
    Click(Probe(*win_).btTrigger);
    ASSERT_FALSE(Probe(*win_).btTrigger->isChecked());
    Tabs().miTrigger[0]->trigger();
    EXPECT_FALSE(Probe(*win_).btTrigger->isChecked());
    EXPECT_EQ(st.TriggerCh, 0);

    // Another source leaves the button as it is.
    Tabs().miTrigger[kChSync]->trigger();
    EXPECT_EQ(st.TriggerCh, kTriggerSync);
    EXPECT_FALSE(Probe(*win_).btTrigger->isChecked());
    Tabs().miTriggerOff->trigger();
    EXPECT_EQ(st.TriggerCh, kTriggerOff);
    EXPECT_TRUE(Tabs().miTriggerOff->isChecked());

    // The wheel over the focused trigger button steps through the sources offered.
    QToolButton* bt = Probe(*win_).btTrigger;
    bt->setFocus();
    QTest::mouseMove(bt, bt->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bt->hasFocus() && bt->underMouse(); }, 2000));
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(bt->rect().center()), QPointF(bt->mapToGlobal(bt->rect().center())),
                      QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(bt, &e);
        return e.isAccepted();
    };
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(st.TriggerCh, 0);
    EXPECT_TRUE(bt->isChecked()) << "a source chosen while off switches the trigger on";
    wheel(-120);
    EXPECT_EQ(st.TriggerCh, kTriggerSync) << "channels that are off are skipped";
    wheel(-120);
    EXPECT_EQ(st.TriggerCh, kTriggerSync);
    wheel(120);
    EXPECT_EQ(st.TriggerCh, 0);
    wheel(120);
    EXPECT_EQ(st.TriggerCh, kTriggerOff);

    // A caption reaches the item and the button of the source.
    Tabs().miTrigger[0]->trigger();
    ClickTab(0);
    QLineEdit* ed = Tabs().edCaption[0];
    ed->selectAll();
    QTest::keyClicks(ed, "P1");
    EXPECT_EQ(Tabs().miTrigger[0]->text(), "P1");
    EXPECT_EQ(Probe(*win_).btTrigger->text(), "P1");
    EXPECT_EQ(Probe(*win_).actxCh[0]->Caption(), "P1");
    EXPECT_EQ(Tabs().miTrigger[0]->toolTip(),
              "Выберете канал \"P1\" в качестве источника синхронизации");
}

TEST_F(ChannelTabs, CtrlClicksStepTheAmplifierOfChannel6) {
    ClickTab(5);
    QToolButton* dif = Tabs().btDifCh5;
    ASSERT_TRUE(dif->isVisible());
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        Click(dif, Qt::ControlModifier);
        seen.push_back(unit_->State.PgaCh6);
        EXPECT_EQ(unit_->State.AdcPrmBuilt.PgaCh6, unit_->State.PgaCh6);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 5, 0}));
    EXPECT_FALSE(dif->isChecked()) << "the input is unchanged";
    EXPECT_FALSE(win_->Controls.DifCh5);
    // The right button alone steps too; a plain click switches the differential input.
    QTest::mouseClick(dif, Qt::RightButton, {}, dif->rect().center());
    EXPECT_EQ(unit_->State.PgaCh6, 1);
    Click(dif);
    EXPECT_TRUE(win_->Controls.DifCh5);
    EXPECT_EQ(unit_->State.AdcPrmBuilt.DifCh6, 1);
    EXPECT_EQ(unit_->State.PgaCh6, 1);
}

TEST_F(ChannelTabs, SensorsSetUpKnobAndAxis) {
    TSensorData s;
    s.ID = "00000000000000000000000000000001";
    s.Name = "Датчик давления";
    s.MinIn = 100;
    s.MaxIn = -100;
    s.Unit = "бар";
    // Before the settings are loaded once, a sensor choice is not taken.
    Tabs().siSensor[2]->AssignSensor(s);
    EXPECT_TRUE(win_->Controls.Ch[2].Sensor.ID.empty());
    IniFile ini;
    unit_->LoadSettings(&ini);
    ASSERT_TRUE(unit_->SettingsLoaded());
    unit_->Options.ChNameByOption = true;
    Tabs().siSensor[2]->AssignSensor(DefaultSensor());
    // A signal on the screen is unpacked again with the new conversion.
    Probe(*win_).srCh[2]->SetValues(0, 1, {1, 2, 3});
    unit_->State.CurSignalMode = TSignalMode::Osc;
    unit_->State.NeedReunpack = false;
    s.Conversion = 1;
    Tabs().siSensor[2]->AssignSensor(s);
    EXPECT_TRUE(unit_->State.NeedReunpack);

    EXPECT_EQ(win_->Controls.Ch[2].Sensor, s);
    EXPECT_EQ(unit_->State.ChScale[2].Descending, 1);
    EXPECT_TRUE(Tabs().btInverse[2]->isChecked()) << "MinIn > MaxIn turns inversion on";
    EXPECT_TRUE(Probe(*win_).actxCh[2]->Axis()->Inverted());
    EXPECT_EQ(Count(ncode::ChannelInversion), 1);
    EXPECT_GE(Count(ncode::ChannelSensor), 1);
    EXPECT_EQ(Tabs().edCaption[2]->text(), "Датчик давления");
    EXPECT_EQ(Tabs().knRange[2]->SeriesValueUp(), 100);
    EXPECT_EQ(Tabs().knRange[2]->SeriesDimension(), "бар");

    // A one-sided sensor on channel 4: the axis shows its first entry up to the range.
    TSensorData p = s;
    p.ID = "00000000000000000000000000000002";
    p.MinIn = 20;
    p.MaxIn = 100;
    Tabs().siSensor[3]->AssignSensor(p);
    TKnob* kn = Tabs().knRange[3];
    EXPECT_EQ(unit_->State.ChScale[3].OneSided, 1);
    EXPECT_FALSE(Tabs().btInverse[3]->isChecked());
    ASSERT_GT(kn->Count(), 1);
    TSeriesValue first, second, last;
    kn->GetSeriesItem(0, first);
    kn->GetSeriesItem(1, second);
    kn->GetSeriesItem(kn->Count() - 1, last);
    EXPECT_EQ(first.Value, 20);
    EXPECT_EQ(last.Value, 100);
    // The range sits on the first entry: the axis reaches half way to the second.
    ASSERT_EQ(kn->SeriesValue(), 20);
    EXPECT_NEAR(Probe(*win_).actxCh[3]->Minimum(), 20, 1e-9);
    EXPECT_NEAR(Probe(*win_).actxCh[3]->Maximum(), (20 + second.Value) / 2, 1e-9);
    ClickTab(3);
    kn->setFocus();
    QTest::keyClick(kn, Qt::Key_End);
    ASSERT_EQ(kn->SeriesValue(), 100);
    // The knob reports its value with its next paint.
    ASSERT_TRUE(QTest::qWaitFor([&] { return win_->Controls.Ch[3].Range == 100; }, 2000));
    EXPECT_NEAR(Probe(*win_).actxCh[3]->Minimum(), 20, 1e-9);
    EXPECT_NEAR(Probe(*win_).actxCh[3]->Maximum(), 100, 1e-9);
    EXPECT_DOUBLE_EQ(win_->Controls.Ch[3].Range, 100);

    // The right button on the item goes back to no sensor.
    QWidget* item = Tabs().siSensor[2];
    ClickTab(2);
    QTest::mouseClick(item, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(win_->Controls.Ch[2].Sensor.ID.empty());
    EXPECT_FALSE(Tabs().btInverse[2]->isChecked());
    EXPECT_EQ(Tabs().knRange[2]->SeriesDimension(), "В");
}

// Quick clicks from tab to tab find the knob, "Вкл", the caption and the sensor in the
// same places whatever each tab holds: a long sensor name, none, a long or an empty
// caption, the differential button with its amplifier mark, the synchronisation tab.
TEST_F(ChannelTabs, EveryTabKeepsItsControlsInTheSamePlaces) {
    TSensorData s;
    s.ID = "00000000000000000000000000000003";
    s.Name = "Датчик разрежения во впускном коллекторе с очень длинным названием";
    s.MinIn = -1;
    s.MaxIn = 0;
    s.Unit = "бар";
    Tabs().siSensor[0]->AssignSensor(s);
    TSensorData clamp = s;
    clamp.ID = "00000000000000000000000000000004";
    clamp.Name = "Клещи";
    clamp.MinIn = -600;
    clamp.MaxIn = 600;
    clamp.Unit = "А";
    Tabs().siSensor[4]->AssignSensor(clamp);
    win_->Controls.Ch[1].Caption = "Очень длинная подпись второго канала осциллографа";
    win_->Controls.Ch[2].Caption = "";
    win_->Controls.DifCh5 = true;
    win_->ControlsToWidgets();
    ClickTab(5);
    for (int i = 0; i < 3; ++i) Click(Tabs().btDifCh5, Qt::ControlModifier);
    ASSERT_EQ(unit_->State.PgaCh6, 5);
    struct Place {
        QRect knob, on, caption;
    };
    const auto placeOf = [&](int ch) {
        const auto at = [&](QWidget* wdg) {
            return QRect(wdg->mapTo(Tabs().pcCh, QPoint(0, 0)), QSize(wdg->width(), 0));
        };
        const QRect on = at(Tabs().btOnOff[static_cast<std::size_t>(ch)]);
        return Place{at(Tabs().knRange[static_cast<std::size_t>(ch)]), QRect(on.topLeft(), QSize()),
                     at(Tabs().edCaption[static_cast<std::size_t>(ch)])};
    };
    ClickTab(0);
    QApplication::processEvents();
    const Place first = placeOf(0);
    for (int ch = 0; ch < kOscChannels; ++ch) {
        ClickTab(ch);
        QApplication::processEvents();
        const Place p = placeOf(ch);
        EXPECT_EQ(p.knob, first.knob) << "tab " << ch;
        // The reference tab's own switch stands in its picture row.
        if (Tabs().btOnOff[static_cast<std::size_t>(ch)]->isVisible()) {
            EXPECT_EQ(p.on, first.on) << "tab " << ch;
        }
        EXPECT_EQ(p.caption, first.caption) << "tab " << ch;
        if (ch != kChSync) {
            QWidget* si =
                Tabs().siSensor[static_cast<std::size_t>(ch == kChEtalon ? kAnalogChannels : ch)];
            EXPECT_EQ(si->mapTo(Tabs().pcCh, QPoint(0, 0)),
                      Tabs().siSensor[0]->mapTo(Tabs().pcCh, QPoint(0, 0)))
                << "tab " << ch;
            EXPECT_EQ(si->width(), Tabs().siSensor[0]->width()) << "tab " << ch;
        }
        if (ch == 0 || ch == 5 || ch == kChSync) {
            QDir().mkpath(VX_TEST_OUTPUT_DIR);
            EXPECT_TRUE(Tabs().pcCh->grab().save(QString(VX_TEST_OUTPUT_DIR) +
                                                 QString("/osc_channel_tab_%1.png").arg(ch)));
        }
    }
}

TEST_F(ChannelTabs, ControlsReachTheWidgetsAndThePicture) {
    win_->Controls.Ch[1].On = true;
    win_->Controls.Ch[4].On = true;
    win_->Controls.Ch[1].Caption = "Ток";
    win_->Controls.DifCh5 = true;
    unit_->State.PgaCh6 = 3;
    codes_.clear();
    win_->ControlsToWidgets();
    EXPECT_TRUE(codes_.empty()) << "no broadcast";
    EXPECT_TRUE(Tabs().btOnOff[1]->isChecked());
    EXPECT_TRUE(Probe(*win_).actxCh[4]->Visible());
    EXPECT_EQ(Tabs().edCaption[1]->text(), "Ток");
    EXPECT_TRUE(Tabs().btDifCh5->isChecked());
    EXPECT_TRUE(Tabs().btOnOff[0]->AllowAllUp);
    // An axis brought to the top on the chart activates its tab.
    Probe(*win_).actxCh[4]->BringToTop();
    EXPECT_EQ(Tabs().pcCh->currentIndex(), 4);
    EXPECT_EQ(Count(ncode::AxisToTop), 1);
    bool disabled = false;
    Probe(*win_).actxCh[1]->OnShortCut(Probe(*win_).actxCh[1], 0, disabled);
    EXPECT_TRUE(disabled) << "shortcuts only for the active channel's axis";
    // The cursor readout names the active channel's axis.
    ClickTab(1);
    const std::string t = Tabs().CursorPosText(100, 100);
    EXPECT_EQ(t.rfind("X = ", 0), 0u) << t;
    EXPECT_NE(t.find("; Y"), std::string::npos) << t;
    ClickTab(5);
    Click(Tabs().btInverse[5]);
    EXPECT_TRUE(Probe(*win_).actxCh[5]->Axis()->Inverted());
    QApplication::processEvents();
    Shot("osc_channel_tabs");
}

}  // namespace
}  // namespace vx
