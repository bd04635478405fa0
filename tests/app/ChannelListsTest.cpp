// Every analysis window's channel lists beside a real oscilloscope window, as the program
// wires them: a list on a switched-off channel is framed red, and only such a list, however
// the channels were switched: by an on/off button, by Alt+A ("only the active channel") or
// by a data file that was opened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "analyses/common/widgets/ChannelCombo.h"
#include "app/DockedWindows.h"
#include "app/MainOptions.h"
#include "core/general/ThreadJoiner.h"
#include "oscilloscope/OscWindow.h"
#include "oscilloscope/files/OscFileReader.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "tests/app/MainWindowReach.h"
#include "tests/datafile/Golden.h"
#include "toolkit/QtMainThread.h"

namespace vx {
namespace {

constexpr int kChosen = 2;  // the lists' channel: channel 3

class ChannelLists : public test::MainWindowReach {
protected:
    void SetUp() override {
        test::MainWindowReach::SetUp();
        if (HasFatalFailure()) return;
        TOscWindowEnv env;
        env.Broadcast = [this](std::uint8_t code) { program.Units.NotifyAll(code); };
        env.ErrorBox = [](const std::string&, const std::string&) {};
        osc = std::make_unique<TfmOsc>(program.Osc, mainThread, joiner, std::move(env));
        osc->resize(900, 400);
        osc->show();
        for (const char* item : {"miAnalyzeSecondary", "miAnalyzeEfficacy", "miAnalyzeCompare",
                                 "miAnalyzePressure", "miAnalyzeElectrical"})
            form->Item(item)->Click();
    }
    void TearDown() override {
        test::MainWindowReach::TearDown();
        osc.reset();
    }

    // The analogue lists of every window, each with its window's panel.
    std::vector<std::pair<int, TChannelCombo*>> Lists() const {
        std::vector<std::pair<int, TChannelCombo*>> lists;
        for (int panel : kAnalysisPanelOrder)
            if (QWidget* w = table.Window(panel))
                for (TChannelCombo* c : w->findChildren<TChannelCombo*>())
                    if (c->Kind() == TChannelKind::Analog) lists.emplace_back(panel, c);
        return lists;
    }
    // An enabled list on the chosen channel is red exactly while that channel is off; one on
    // "Нет" is never red.
    void ExpectFrames(const char* when) {
        const bool on = osc->Controls.Ch[kChosen].On;
        for (const auto& [panel, c] : Lists()) {
            SCOPED_TRACE(std::string(when) + ", panel " + std::to_string(panel) + ", " +
                         c->objectName().toStdString());
            if (c->Channel() == kChosen && c->isEnabled()) {
                EXPECT_EQ(c->FrameColor(), on ? clBtnShadow : clRed);
            } else if (c->Channel() < 0) {
                EXPECT_EQ(c->FrameColor(), clBtnShadow);
            }
        }
    }
    void ClickOnOff(int channel) {
        QToolButton* b = osc->ChannelTabs().btOnOff[static_cast<std::size_t>(channel)];
        osc->ChannelTabs().pcCh->setCurrentIndex(channel);
        QApplication::processEvents();
        b->click();
    }

    QtMainThread mainThread;
    ThreadJoiner joiner;
    std::unique_ptr<TfmOsc> osc;
};

TEST_F(ChannelLists, RedOnlyWhileTheChosenChannelIsOff) {
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(Lists().empty());
    // Every list on channel 3 (a list with "Нет" first keeps it on "Нет" for every other).
    int onChosen = 0;
    for (const auto& [panel, c] : Lists()) {
        if (c->FirstChannelItem() == 0 || onChosen % 2 == 0) {
            c->setCurrentIndex(c->FirstChannelItem() + kChosen);
        } else {
            c->setCurrentIndex(0);
        }
        ++onChosen;
    }
    ASSERT_FALSE(osc->Controls.Ch[kChosen].On);
    // Channel 4's button twice: the lists hear of the channels.
    ClickOnOff(3);
    ClickOnOff(3);
    ExpectFrames("channel 3 off");

    ClickOnOff(kChosen);
    ASSERT_TRUE(osc->Controls.Ch[kChosen].On);
    ExpectFrames("channel 3 on by its button");
    ClickOnOff(kChosen);
    ExpectFrames("channel 3 off by its button");

    // Alt+A on channel 3's tab: only channel 3 on.
    osc->ChannelTabs().pcCh->setCurrentIndex(kChosen);
    osc->FormKeyDown('A', ssAlt);
    ASSERT_TRUE(osc->Controls.Ch[kChosen].On);
    ExpectFrames("only channel 3 on by Alt+A");

    // A data file with channel 1 on only.
    const std::vector<std::uint8_t> bytes = test::LoadGolden("record.golden");
    const std::string path = dir / "record.vx4";
    test::TempDir::WriteBytes(path, std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(osc->FileReader().ReadDataFile(path, kDefaultReadDataFileSet))
        << osc->FileReader().ReadErrorText;
    ASSERT_FALSE(osc->Controls.Ch[kChosen].On);
    ExpectFrames("a data file read");
    QApplication::processEvents();
    if (QWidget* w = table.Window(dpPwr)) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        w->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/channel-lists-electrical.png");
    }
}

}  // namespace
}  // namespace vx
