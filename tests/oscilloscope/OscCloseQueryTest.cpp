// Closing the program with an unsaved signal: the main window's close query asks, and a Yes
// saves through the oscilloscope's Save button and waits for the background write; a
// cancelled dialog keeps the program open with the signal still unsaved.
#include "app/CloseQuery.h"
#include "app/MainForm.h"
#include "oscilloscope/OscCloseQuery.h"
#include "tests/oscilloscope/OscSaveFixture.h"

namespace vx {
namespace {

class OscCloseQuery : public test::OscSaveFixture {};

TEST_F(OscCloseQuery, AYesSavesTheSignalBeforeTheProgramCloses) {
    struct Case {
        const char* Name;
        TAnswer Answer;
        const char* DialogName;  // empty: the save dialog is cancelled
        bool Closes, Saved;
    };
    const Case cases[] = {
        {"yes, saved", TAnswer::Yes, "closing", true, true},
        {"yes, dialog cancelled", TAnswer::Yes, "", false, false},
        {"no", TAnswer::No, "unused", true, false},
        {"cancel", TAnswer::Cancel, "unused", false, false},
    };
    TMainFormHooks hooks;
    ConnectOscCloseQuery(hooks, [this] { return win_.get(); });
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        HoldRecord(3000);
        ASSERT_TRUE(hooks.SignalUnsaved());
        const std::string target = files_ / (std::string(c.DialogName) + ".vx4");
        int dialogs = 0;
        Menu().Hooks.RunSaveDialog = [&](TSaveDialogState& d) {
            ++dialogs;
            if (*c.DialogName == 0) return false;
            d.FileName = files_ / c.DialogName;
            d.FilterIndex = sfData;
            return true;
        };
        std::vector<std::string> asked;
        TCloseState state;
        state.AskSaveNew = true;
        state.SignalUnsaved = hooks.SignalUnsaved();
        TCloseActions actions;
        actions.Ask = [&](const std::string& text) {
            asked.push_back(text);
            return c.Answer;
        };
        actions.SaveSignal = hooks.SaveSignal;
        EXPECT_EQ(AskBeforeClose(state, actions), c.Closes);
        EXPECT_EQ(asked, std::vector<std::string>{kAskSaveSignal});
        EXPECT_EQ(dialogs, c.Answer == TAnswer::Yes ? 1 : 0);
        // The save has ended when the query returns: the file is whole and read back.
        EXPECT_EQ(std::filesystem::exists(target), c.Saved);
        if (c.Saved) {
            test::ReadBack back(target);
            ASSERT_TRUE(back.ok);
            EXPECT_EQ(back.samples,
                      test::Pattern(0, AnnouncedSampleBytes(State().AdcPrmFrame.Header)));
        }
        EXPECT_EQ(hooks.SignalUnsaved(), !c.Saved);
        EXPECT_TRUE(boxes_.empty());
    }
    Shot("osc-close-query");
}

TEST(OscCloseQueryNoWindow, NothingUnsavedAndNothingSaved) {
    TMainFormHooks hooks;
    ConnectOscCloseQuery(hooks, [] { return static_cast<TfmOsc*>(nullptr); });
    EXPECT_FALSE(hooks.SignalUnsaved());
    EXPECT_FALSE(hooks.SaveSignal());
}

}  // namespace
}  // namespace vx
