/*
 * Drives the workspace history through hooks bound to a fake window and checks the list, the
 * position and the button state. A push snapshots the present settings as entry 0; a restore
 * clears the data, loads the entry at the position and moves the position one step towards older
 * entries. Entries before the position count as restored and are dropped by the next push. Base
 * entries are spared when a full list must evict one, and the first entry pushed into an empty
 * list becomes base by itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oscilloscope/settings/WorkspaceHistory.h"

namespace vx {
namespace {

// 14:03:27 on some day.
constexpr double kClock = 46000.0 + (14 * 3600 + 3 * 60 + 27) / 86400.0;

// A stand-in for the oscilloscope window: two settings it writes to and reads from an ini.
struct FakeOsc {
    // These two values are the whole state that a snapshot carries; the other fields record hook
    // calls or script the answers.
    std::string Layout = "start";
    int Frec = 1000;
    int Loads = 0;
    int Clears = 0;
    std::vector<TOscSettingsPart> Parts;
    bool SelectorEnabled = true;
    bool Ask = false;
    bool AskAnswer = false;
    std::string AskTyped;
    std::string AskPreset;
    std::vector<THistoryButtonState> Buttons;

    // The hooks capture this, so the fake must stay at its address and outlive the history that
    // holds them.
    TWorkspaceHistoryHooks Hooks() {
        TWorkspaceHistoryHooks h;
        h.SaveSettings = [this](IniFile& ini) {
            ini.WriteString("Osc", "Layout", Layout);
            ini.WriteInteger("Osc", "Frec", Frec);
        };
        h.LoadSettings = [this](IniFile& ini, TOscSettingsPart part) {
            ++Loads;
            Parts.push_back(part);
            // The present value is the default, so a key absent from the ini leaves the setting as
            // it was.
            Layout = ini.ReadString("Osc", "Layout", Layout);
            Frec = ini.ReadInteger("Osc", "Frec", Frec);
        };
        h.ClearData = [this] { ++Clears; };
        h.PanelCaption = [] { return std::string("Осциллограф"); };
        h.Now = [] { return kClock; };
        h.AskWorkSpace = [this] { return Ask; };
        // The name arrives holding the proposed default and is overwritten even when the answer is
        // false. A cancelled question therefore also shows that the history discards the edited
        // text.
        h.AskName = [this](std::string& name) {
            AskPreset = name;
            name = AskTyped;
            return AskAnswer;
        };
        h.SelectorEnabled = [this] { return SelectorEnabled; };
        h.ButtonChanged = [this](const THistoryButtonState& s) { Buttons.push_back(s); };
        return h;
    }
};

class WorkspaceHistoryTest : public ::testing::Test {
protected:
    // Loads a workspace file the way the window's reader does.
    void LoadWorkspace(const std::string& path, const std::string& layout, int frec) {
        IniFile ini(path);
        ini.WriteString("Osc", "Layout", layout);
        ini.WriteInteger("Osc", "Frec", frec);
        // Must run before the new values are set: the history snapshots the window through
        // SaveSettings here, and later it would store the loaded workspace instead of the one
        // being left.
        history.BeforeLoadSettings(ini, spWorkSpace);
        osc.Layout = layout;
        osc.Frec = frec;
    }
    // Pushes n entries named "W0".."Wn-1" (the last one newest), each with its own layout.
    void PushNumbered(int n) {
        for (int i = 0; i < n; ++i) {
            // A layout of its own ties a snapshot to its name: W3 holds L3, so a restore shows
            // which entry was really loaded.
            osc.Layout = "L" + std::to_string(i);
            history.PushWorkSpaceHistory("W" + std::to_string(i));
        }
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < history.Count(); ++i) names.push_back(history.EntryName(i));
        return names;
    }
    std::vector<bool> Bases() const {
        std::vector<bool> bases;
        for (int i = 0; i < history.Count(); ++i) bases.push_back(history.IsBase(i));
        return bases;
    }

    // Declared before history, because members are initialised in this order and history's
    // initialiser calls osc.Hooks().
    FakeOsc osc;
    TWorkspaceHistory history{osc.Hooks()};
};

TEST_F(WorkspaceHistoryTest, WorkspaceLoadsPushAndRestoresWalkBack) {
    const std::string folder = "/nonexistent-history-folder/";
    history.SetWorkSpaceFile(folder + "A.wsp");
    osc.Layout = "A";
    osc.Frec = 100;
    // Loading B pushes A with its 100, and loading C then pushes B with its 200. C itself is only
    // the present name and is not in the list.
    LoadWorkspace(folder + "B.wsp", "B", 200);
    LoadWorkspace(folder + "C.wsp", "C", 300);

    EXPECT_EQ(Names(), (std::vector<std::string>{"B.wsp", "A.wsp"}));
    EXPECT_EQ(Bases(), (std::vector<bool>{false, true}));
    EXPECT_EQ(history.EntryText(0), std::string("B.wsp "));
    // The explicit length of 6 keeps the trailing NUL, which a plain literal would lose. It marks
    // a base entry, where a common one ends in a space.
    EXPECT_EQ(history.EntryText(1), std::string("A.wsp\0", 6));
    EXPECT_EQ(history.WorkSpaceName(), "C.wsp");
    EXPECT_EQ(history.Snapshot(1).SaveToText(), "[Osc]\r\nLayout=A\r\nFrec=100\r\n\r\n");
    EXPECT_TRUE(history.Snapshot(1).FileName().empty());
    EXPECT_EQ(history.ButtonState(), (THistoryButtonState{true, kHistoryPictureAvailable}));

    // The first restore takes entry 0, the workspace left last, and moves the position to 1.
    history.ButtonMouseUp(mbLeft, 0);
    EXPECT_EQ(osc.Layout, "B");
    EXPECT_EQ(osc.Frec, 200);
    EXPECT_EQ(osc.Clears, 1);
    EXPECT_EQ(history.WorkSpaceName(), "B.wsp");
    EXPECT_EQ(history.Pos(), 1);

    history.ButtonMouseUp(mbLeft, ssLeft);  // a held button bit is not a modifier
    EXPECT_EQ(osc.Layout, "A");
    EXPECT_EQ(osc.Frec, 100);
    EXPECT_EQ(history.WorkSpaceName(), "A.wsp");
    EXPECT_EQ(osc.Parts, (std::vector<TOscSettingsPart>{spWorkSpace, spWorkSpace}));

    // Position 2 equals the count, so nothing is left to restore: neither the load hook nor the
    // clear hook is called again.
    history.ButtonMouseUp(mbLeft, 0);
    EXPECT_EQ(osc.Loads, 2);
    EXPECT_EQ(osc.Clears, 2);
    EXPECT_EQ(history.Count(), 2);  // restored entries stay until the next push
    EXPECT_EQ(osc.Buttons.back(), (THistoryButtonState{true, kHistoryPictureEmpty}));
}

TEST_F(WorkspaceHistoryTest, OnlyFileBackedWorkspaceLoadsPush) {
    IniFile snapshot;
    IniFile viewFile("/nonexistent-history-folder/view.opt");
    IniFile workspace("/nonexistent-history-folder/W.wsp");
    // Refused although the part is spWorkSpace, since this ini has no file name. The history's own
    // snapshots have none either, so loading one does not count as opening a workspace.
    EXPECT_FALSE(history.BeforeLoadSettings(snapshot, spWorkSpace));
    EXPECT_FALSE(history.BeforeLoadSettings(viewFile, spViewOpt));
    EXPECT_EQ(history.Count(), 0);
    EXPECT_TRUE(history.BeforeLoadSettings(workspace, spWorkSpace));
    // With no name yet the present set-up is named after the panel and the time.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Осциллограф 14:03:27"}));
    EXPECT_EQ(history.WorkSpaceName(), "W.wsp");
}

TEST_F(WorkspaceHistoryTest, PushDropsRestoredEntriesFirst) {
    struct Case {
        int pushed;
        int restored;
        std::vector<std::string> names;
        std::vector<bool> bases;
    };
    const Case cases[] = {
        {2, 2, {"new"}, {true}},
        {3, 2, {"new", "W0"}, {false, true}},
        {3, 0, {"new", "W2", "W1", "W0"}, {false, false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pushed << " pushed, " << c.restored << " restored");
        // Resets list and position between cases, since the fixture is shared by the whole loop.
        history.ClearWorkSpaceHistory();
        PushNumbered(c.pushed);
        for (int i = 0; i < c.restored; ++i) history.RestoreWorkSpaceHistory();
        // With three pushed and two restored the list is W2 W1 W0 at position 2. The push drops W2
        // and W1 and leaves new, W0. When both of two entries were restored the list empties, so
        // the new entry becomes base.
        history.PushWorkSpaceHistory("new");
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(Bases(), c.bases);
        EXPECT_EQ(history.Pos(), 0);
    }
}

TEST_F(WorkspaceHistoryTest, EleventhPushEvictsOldestCommonEntry) {
    PushNumbered(10);
    // Index 4 of W9..W0 is W5. W0 is base already as the first push, which makes W1 the oldest
    // common entry and the one evicted next.
    history.SelectItem(4, true, false);  // W5 becomes base as well
    history.PushWorkSpaceHistory("W10");
    EXPECT_EQ(history.Count(), kHistoryCapacity);
    EXPECT_EQ(Names(), (std::vector<std::string>{"W10", "W9", "W8", "W7", "W6", "W5", "W4", "W3",
                                                 "W2", "W0"}));
    EXPECT_TRUE(history.IsBase(9));
    EXPECT_TRUE(history.IsBase(5));

    // All common: the oldest goes even though it was the first one pushed.
    history.ButtonMouseUp(mbLeft, ssCtrl);
    history.PushWorkSpaceHistory("W11");
    EXPECT_EQ(history.EntryName(9), "W2");
}

TEST_F(WorkspaceHistoryTest, PushIntoTenBaseEntriesDropsTheNewOne) {
    PushNumbered(10);
    // Stops at index 8, because index 9 is W0, already base, and another toggle would make it
    // common. With Shift winning, these calls would only move the position.
    for (int i = 0; i < 9; ++i) history.SelectItem(i, true, true);  // Ctrl wins over Shift
    ASSERT_EQ(Bases(), std::vector<bool>(10, true));
    const std::vector<std::string> before = Names();
    osc.Layout = "dropped";
    history.PushWorkSpaceHistory("new");
    EXPECT_EQ(Names(), before);
    // Equal names alone would not show that entry 0 kept its content: L9 proves the dropped
    // snapshot was not written over it.
    EXPECT_EQ(history.Snapshot(0).ReadString("Osc", "Layout", ""), "L9");
}

TEST_F(WorkspaceHistoryTest, ShiftClickPushesUnderDefaultOrAskedName) {
    struct Case {
        bool ask;
        bool answer;
        std::string expected;
    };
    const Case cases[] = {
        {false, true, "Осциллограф 14:03:27"},
        {true, false, "Осциллограф 14:03:27"},  // Cancel still pushes
        {true, true, "typed"},
    };
    history.SetWorkSpaceFile("named.wsp");  // the button ignores the present name
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        osc.Ask = c.ask;
        osc.AskAnswer = c.answer;
        osc.AskTyped = "typed";
        // Emptied so that a preset left by another case cannot pass for one given in this case.
        osc.AskPreset.clear();
        history.ButtonMouseUp(mbLeft, ssShift);
        EXPECT_EQ(history.EntryName(0), c.expected);
        EXPECT_EQ(osc.AskPreset, c.ask ? "Осциллограф 14:03:27" : "");
    }
    EXPECT_EQ(history.Count(), 3);
    // A named push labels only the entry; the present workspace keeps its own name.
    EXPECT_EQ(history.WorkSpaceName(), "named.wsp");
}

TEST(WorkspaceHistoryButton, MouseTableActsOnExactModifierSets) {
    struct Case {
        TMouseButton button;
        TShiftState shift;
        THistoryButtonAction action;
    };
    const Case cases[] = {
        {mbLeft, 0, THistoryButtonAction::Restore},
        {mbLeft, ssLeft | ssDouble, THistoryButtonAction::Restore},
        {mbLeft, ssCtrl, THistoryButtonAction::AllCommon},
        {mbLeft, ssShift, THistoryButtonAction::PushNamed},
        {mbLeft, ssAlt, THistoryButtonAction::None},
        {mbLeft, ssCtrl | ssShift, THistoryButtonAction::None},
        {mbLeft, ssShift | ssAlt, THistoryButtonAction::None},
        {mbRight, 0, THistoryButtonAction::Clear},
        {mbRight, ssCtrl | ssShift | ssAlt, THistoryButtonAction::Clear},
        {mbMiddle, 0, THistoryButtonAction::None},
    };
    // Held-button and double-click bits do not count as modifiers. A left click then needs none,
    // Ctrl alone or Shift alone, and combinations do nothing, while a right click clears whatever
    // is held.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.button) << " " << int(c.shift));
        EXPECT_EQ(HistoryButtonAction(c.button, c.shift), c.action);
    }
    // The arguments are Ctrl, then Shift; with both down Ctrl decides.
    EXPECT_EQ(HistoryItemAction(true, true), THistoryItemAction::ToggleBase);
    EXPECT_EQ(HistoryItemAction(false, true), THistoryItemAction::SetPosition);
    EXPECT_EQ(HistoryItemAction(false, false), THistoryItemAction::Restore);
}

TEST_F(WorkspaceHistoryTest, ListShowsEntriesWithBoldAndGreyBits) {
    PushNumbered(4);  // W3 W2 W1 W0(base)
    history.RestoreWorkSpaceHistory();
    THistoryMenu items;
    const int otherBits = 0x11;
    // Both state bits start set, so the list has to clear them as well as set them, and the
    // unrelated bits 0x11 must survive.
    for (THistoryMenuItem& item : items) item.Tag = otherBits | kHistoryTagBold | kHistoryTagGrey;
    history.DropDown(items);

    EXPECT_EQ(items[0].Caption, "&1 W3");
    EXPECT_EQ(items[3].Caption, "&4 W0");
    // One restore put the position at 1: entry 0 is grey, entry 1 is neither, and W0 is bold as
    // base.
    EXPECT_EQ(items[0].Tag, otherBits | kHistoryTagGrey);
    EXPECT_EQ(items[1].Tag, otherBits);
    EXPECT_EQ(items[3].Tag, otherBits | kHistoryTagBold);
    for (int i = 0; i < kHistoryCapacity; ++i) EXPECT_EQ(items[i].Visible, i < 4) << i;
}

TEST_F(WorkspaceHistoryTest, CtrlClickOnItemTogglesOnlyItsBoldState) {
    PushNumbered(4);
    history.RestoreWorkSpaceHistory();
    THistoryMenu before;
    history.DropDown(before);
    const int loads = osc.Loads;

    history.SelectItem(2, true, false);
    THistoryMenu after;
    history.DropDown(after);
    for (int i = 0; i < kHistoryCapacity; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].Caption, before[i].Caption);
        // The XOR lets exactly the bold bit differ, and only in item 2; the grey bit of item 0
        // must stay.
        EXPECT_EQ(after[i].Tag, i == 2 ? before[i].Tag ^ kHistoryTagBold : before[i].Tag);
    }
    EXPECT_EQ(osc.Loads, loads);
    EXPECT_EQ(history.Pos(), 1);

    history.SelectItem(2, true, false);
    EXPECT_FALSE(history.IsBase(2));
}

TEST_F(WorkspaceHistoryTest, ShiftClickOnItemSetsTheNextRestore) {
    PushNumbered(5);  // W4 W3 W2 W1 W0
    history.SelectItem(3, false, true);
    EXPECT_EQ(osc.Loads, 0);
    THistoryMenu items;
    history.DropDown(items);
    // Position 3 greys items 0 to 2, as if they had been restored one by one, though nothing was
    // loaded.
    for (int i = 0; i < 5; ++i) EXPECT_EQ((items[i].Tag & kHistoryTagGrey) != 0, i < 3) << i;

    history.ButtonMouseUp(mbLeft, 0);
    // The next restore starts at index 3, which is W1 with layout L1, and leaves the position at
    // 4.
    EXPECT_EQ(osc.Layout, "L1");
    EXPECT_EQ(history.WorkSpaceName(), "W1");
    EXPECT_EQ(history.Pos(), 4);

    // A plain click restores the item at once, also one before the position.
    history.SelectItem(0, false, false);
    EXPECT_EQ(osc.Layout, "L4");
    // The position follows the clicked item, so going back to entry 0 sets it to 1 and makes the
    // later entries available again.
    EXPECT_EQ(history.Pos(), 1);
    history.SelectItem(7, false, false);  // past the end: nothing
    EXPECT_EQ(history.Pos(), 1);
}

TEST_F(WorkspaceHistoryTest, RightClickEmptiesListAndKeepsName) {
    history.SetWorkSpaceFile("/some/where/kept.wsp");
    PushNumbered(3);
    history.ButtonMouseUp(mbRight, ssCtrl);
    EXPECT_EQ(history.Count(), 0);
    EXPECT_EQ(history.Pos(), 0);
    EXPECT_EQ(history.WorkSpaceName(), "kept.wsp");
    EXPECT_EQ(osc.Buttons.back(), (THistoryButtonState{true, kHistoryPictureEmpty}));
    history.ButtonMouseUp(mbLeft, 0);
    // Emptying the list does not touch the window's data, and a restore with no entries returns
    // before the clear hook.
    EXPECT_EQ(osc.Clears, 0);
}

TEST_F(WorkspaceHistoryTest, ButtonFollowsTheSelector) {
    PushNumbered(1);
    osc.SelectorEnabled = false;
    // Enabled state and picture are independent: a disabled selector greys the button, yet the
    // picture still reports the one entry left to restore.
    EXPECT_EQ(history.UpdateHistoryButton(),
              (THistoryButtonState{false, kHistoryPictureAvailable}));
    EXPECT_EQ(osc.Buttons.back(), (THistoryButtonState{false, kHistoryPictureAvailable}));
    osc.SelectorEnabled = true;
    history.RestoreWorkSpaceHistory();
    // The restore refreshes the button by itself, with no separate update call.
    EXPECT_EQ(osc.Buttons.back(), (THistoryButtonState{true, kHistoryPictureEmpty}));
}

}  // namespace
}  // namespace vx
