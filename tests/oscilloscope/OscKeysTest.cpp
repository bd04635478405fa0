// The oscilloscope's keyboard map on a real window: keys act on the widgets as a click
// would, and keys whose button may not act do nothing.
#include <gtest/gtest.h>

#include <QToolButton>

#include "charts/framework/ImgBoxToolEx.h"
#include "oscilloscope/panel/ChannelTabs.h"
#include "oscilloscope/panel/OscEtalon.h"
#include "tests/oscilloscope/OscScreenFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

class OscKeyMap : public test::OscScreen {
protected:
    void Key(int key, TShiftState shift = 0) { win_->FormKeyDown(key, shift); }
    TChannelTabs& Tabs() { return win_->ChannelTabs(); }
};

TEST_F(OscKeyMap, DigitsSelectTabsAndSwitchChannels) {
    Key('3', ssCtrl);
    EXPECT_EQ(Tabs().pcCh->currentIndex(), 2);
    Key('0', ssCtrl);
    EXPECT_EQ(Tabs().pcCh->currentIndex(), 9) << "Ctrl+0 selects tab E";

    Key('2', ssAlt);
    EXPECT_TRUE(win_->Controls.Ch[1].On);
    Key('2', ssAlt);
    EXPECT_FALSE(win_->Controls.Ch[1].On);
    Key('1', ssAlt);
    EXPECT_TRUE(win_->Controls.Ch[0].On) << "the last channel on stays on";

    EXPECT_FALSE(win_->Etalon().ibtxEtalon->Visible());
    Key('0', ssAlt);
    EXPECT_TRUE(win_->Etalon().ibtxEtalon->Visible()) << "Alt+0 toggles the reference";
    Key('0', ssAlt);
    EXPECT_FALSE(win_->Etalon().ibtxEtalon->Visible());
}

TEST_F(OscKeyMap, AltAKeepsOnlyTheActiveChannel) {
    Key('3', ssAlt);
    Key('4', ssAlt);
    Key('3', ssCtrl);  // tab of channel 3
    Key('A', ssAlt);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(win_->Controls.Ch[static_cast<std::size_t>(i)].On, i == 2) << i;
    Key('9', ssCtrl);  // the synchronisation tab
    Key('A', ssAlt);
    EXPECT_TRUE(win_->Controls.Ch[2].On) << "Alt+A on tab 8 does nothing";
}

TEST_F(OscKeyMap, FunctionKeysMatchTheirButtons) {
    Key(VK_F1 + 6);  // F7
    EXPECT_EQ(win_->State().ModeMet, TSignalMode::Recorder);
    EXPECT_TRUE(Probe(*win_).btRec->isChecked());
    Key(VK_F1 + 4, ssShift);  // F5 with any modifier
    EXPECT_EQ(win_->State().ModeMet, TSignalMode::Osc);
    Key(VK_F1 + 10);  // F11 with neither run button down
    EXPECT_FALSE(Probe(*win_).btRun->isChecked());
    EXPECT_FALSE(Probe(*win_).btRunSingle->isChecked());
    Probe(*win_).btOsc->setEnabled(false);
    Probe(*win_).btFrame->setEnabled(false);
    Key(VK_F1 + 5);  // F6 on a disabled button
    EXPECT_EQ(win_->State().ModeMet, TSignalMode::Osc);
}

}  // namespace
}  // namespace vx
