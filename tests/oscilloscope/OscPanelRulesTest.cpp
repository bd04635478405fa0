/*
 * Checks the panel's decisions as plain functions, without a window: which command a key press
 * gives, what the channel toolbar buttons do, how the signal parameters and spin values are worked
 * out, and which texts are shown. Most tests run a table of cases through one function and name
 * the failing row. The key tests start each row from a state with everything enabled and let a
 * small setup function take away or add what the row is about. Signal parameters are the
 * exception: their steps share one input and build on each other.
 */
#include <gtest/gtest.h>

#include "charts/tools/AxisControlToolEx.h"
#include "oscilloscope/panel/OscPanelRules.h"

namespace vx {
namespace {

using A = TOscKeyAction;

// The starting point of each row in the key table: every button enabled, a selection present,
// nothing running or playing. A refusal in a row therefore comes from what its Setup changed, or
// from the key and its modifiers.
TOscKeyState AllEnabled() {
    TOscKeyState s;
    s.OnOffMouseDown.fill(true);
    s.ModeMouseDown.fill(true);
    s.SelectionPresent = s.GenEnabled = s.HistoryEnabled = s.SelectCarEnabled = true;
    s.NewEnabled = s.OpenEnabled = s.SaveEnabled = true;
    s.RunEnabled = s.RunSingleVisible = s.RunSingleEnabled = true;
    s.WorkspaceSelectorEnabled = true;
    return s;
}

// One row of the key table. Setup edits a fresh state, so rows cannot influence each other, and an
// empty Want means that the key gives no command.
struct TKeyCase {
    const char* Name;
    int Key;
    TShiftState Shift;
    void (*Setup)(TOscKeyState&);
    TOscKeyCommand Want;
};

void Nothing(TOscKeyState&) {}
void Tab8(TOscKeyState& s) {
    s.ActiveTab = 8;
}
void Tab9(TOscKeyState& s) {
    s.ActiveTab = 9;
}
// Stopping the ruler play by key needs both the focus and the play; PlayingUnfocused sets only the
// play, to show that it is not enough.
void Playing(TOscKeyState& s) {
    s.ChartOrBarFocused = s.RulerPlaying = true;
}
void PlayingUnfocused(TOscKeyState& s) {
    s.RulerPlaying = true;
}
void RunDown(TOscKeyState& s) {
    s.RunDown = true;
}
void SingleDown(TOscKeyState& s) {
    s.RunSingleDown = true;
}
void BothDown(TOscKeyState& s) {
    s.RunDown = s.RunSingleDown = true;
}
// Replaces the whole state with a default one, so whatever Setup functions or AllEnabled had set
// is gone.
void NothingEnabled(TOscKeyState& s) {
    s = TOscKeyState{};
}
void SingleHidden(TOscKeyState& s) {
    s.RunSingleVisible = false;
}
// Index 9 is the reference, reached with Alt+0; the digits 1 to 9 stand for the indexes 0 to 8.
void ReferenceLocked(TOscKeyState& s) {
    s.OnOffMouseDown[9] = false;
}
void NoSelection(TOscKeyState& s) {
    s.SelectionPresent = false;
}
void SelectorOff(TOscKeyState& s) {
    s.WorkspaceSelectorEnabled = false;
}
void NoHistory(TOscKeyState& s) {
    s.HistoryEnabled = false;
}

// Modifiers matter differently per key: Ctrl+Alt+1 gives nothing, F2 works with any modifier, and
// G accepts Shift and Ctrl but not Alt. On tab 9 Shift+Space opens list 8, because the sync tab,
// 8, has no sensor list and takes no number.
TEST(OscKeys, TheKeyTable) {
    const TKeyCase cases[] = {
        {"Alt+0 toggles the reference", '0', ssAlt, Nothing, {A::ToggleChannel, 9}},
        {"Alt+0 refused when the button is locked", '0', ssAlt, ReferenceLocked, {}},
        {"Alt+3 toggles channel 3", '3', ssAlt, Nothing, {A::ToggleChannel, 2}},
        {"Ctrl+0 selects the E tab", '0', ssCtrl, Nothing, {A::SelectTab, 9}},
        {"Ctrl+1 selects the first tab", '1', ssCtrl, Nothing, {A::SelectTab, 0}},
        {"Ctrl+Alt+1 is not in the table", '1', ssCtrl | ssAlt, Nothing, {}},
        {"Shift+Space on tab 1", VK_SPACE, ssShift, Nothing, {A::DropSensorList, 0}},
        {"Shift+Space on the sync tab", VK_SPACE, ssShift, Tab8, {}},
        {"Shift+Space on E opens item 8", VK_SPACE, ssShift, Tab9, {A::DropSensorList, 8}},
        {"Space stops the ruler play", VK_SPACE, 0, Playing, {A::StopRulerPlay}},
        {"Esc with Ctrl stops it too", VK_ESCAPE, ssCtrl, Playing, {A::StopRulerPlay}},
        {"Esc without the chart's focus", VK_ESCAPE, 0, PlayingUnfocused, {}},
        {"Alt+A on tab 1", 'A', ssAlt, Nothing, {A::OnlyActiveChannel}},
        {"Alt+A on tab 8", 'A', ssAlt, Tab8, {}},
        {"Alt+A on tab 9", 'A', ssAlt, Tab9, {}},
        {"G hands over the selection", 'G', ssShift | ssCtrl, Nothing, {A::HandToGenerator}},
        {"G without a selection", 'G', 0, NoSelection, {}},
        {"Alt+G is not G", 'G', ssAlt, Nothing, {}},
        {"Ctrl+Z restores", 'Z', ssCtrl, Nothing, {A::RestoreHistory}},
        {"Ctrl+Z without history", 'Z', ssCtrl, NothingEnabled, {}},
        {"F1 drops the car list", VK_F1, 0, Nothing, {A::DropCarList}},
        {"Ctrl+F1 opens the car window", VK_F1, ssCtrl, Nothing, {A::OpenCarWindow}},
        {"F2 new, any modifier", VK_F1 + 1, ssShift | ssAlt, Nothing, {A::ClickNew}},
        {"F3 open", VK_F1 + 2, 0, Nothing, {A::ClickOpen}},
        {"F4 save", VK_F1 + 3, ssCtrl, Nothing, {A::ClickSave}},
        {"F4 save disabled", VK_F1 + 3, 0, NothingEnabled, {}},
        {"F5 oscilloscope mode", VK_F1 + 4, 0, Nothing, {A::ToggleMode, 0}},
        {"F7 recorder mode", VK_F1 + 6, ssShift, Nothing, {A::ToggleMode, 2}},
        {"F6 locked mode buttons", VK_F1 + 5, 0, NothingEnabled, {}},
        {"F8 collapses the panel", VK_F1 + 7, 0, Nothing, {A::ToggleControlPanel}},
        {"Ctrl+F8 the marker position box",
         VK_F1 + 7,
         ssCtrl,
         Nothing,
         {A::ToggleMarkerPositionBox}},
        {"Shift+F8 nothing", VK_F1 + 7, ssShift, Nothing, {}},
        {"F9 runs", VK_F1 + 8, 0, Nothing, {A::StartRun}},
        {"F9 while running", VK_F1 + 8, 0, RunDown, {}},
        {"F9 disabled", VK_F1 + 8, 0, NothingEnabled, {}},
        {"F10 single", VK_F1 + 9, 0, Nothing, {A::StartRunSingle}},
        {"F10 hidden single", VK_F1 + 9, 0, SingleHidden, {}},
        {"F10 while single", VK_F1 + 9, 0, SingleDown, {}},
        {"F11 with neither down", VK_F1 + 10, 0, Nothing, {}},
        {"F11 stops the run first", VK_F1 + 10, 0, BothDown, {A::StopRun}},
        {"F11 stops the single run", VK_F1 + 10, ssAlt, SingleDown, {A::StopRunSingle}},
        {"F12 drops the workspaces", VK_F1 + 11, 0, Nothing, {A::DropWorkspaceList}},
        {"Ctrl+F12 drops the history", VK_F1 + 11, ssCtrl, Nothing, {A::DropHistoryList}},
        {"Shift+F12 pushes the history", VK_F1 + 11, ssShift, Nothing, {A::PushHistory}},
        {"Alt+F12 nothing", VK_F1 + 11, ssAlt, Nothing, {}},
        {"Shift+F12 without history", VK_F1 + 11, ssShift, NothingEnabled, {}},
        {"F12 with the selector disabled", VK_F1 + 11, 0, SelectorOff, {}},
        {"F12 needs no history", VK_F1 + 11, 0, NoHistory, {A::DropWorkspaceList}},
        {"Ctrl+F12 without history", VK_F1 + 11, ssCtrl, NoHistory, {}},
        {"Ctrl+F12 needs no selector", VK_F1 + 11, ssCtrl, SelectorOff, {A::DropHistoryList}},
        {"Ctrl+Shift+F12 nothing", VK_F1 + 11, ssCtrl | ssShift, Nothing, {}},
        {"F8 needs nothing enabled", VK_F1 + 7, 0, NothingEnabled, {A::ToggleControlPanel}},
        {"Alt+F8 nothing", VK_F1 + 7, ssAlt, Nothing, {}},
    };
    for (const TKeyCase& c : cases) {
        TOscKeyState s = AllEnabled();
        c.Setup(s);
        const TOscKeyCommand got = OscKeyCommand(c.Key, c.Shift, s);
        // The whole command is compared, action and index, so a right action on the wrong channel
        // fails too.
        EXPECT_EQ(got, c.Want) << c.Name << ": got action " << static_cast<int>(got.Action)
                               << " index " << got.Index;
    }
}

// While the axis is hidden only the buttons from pcGrid on act. The rule rests on the order of the
// button constants, so a new zoom, shift or move button belongs before pcGrid and a look button
// after it.
TEST(OscChannelToolbar, HiddenAxisOnlyTakesLookButtons) {
    for (int tag = 0; tag < pcButtons; ++tag) {
        EXPECT_TRUE(PanelChActs(tag, true)) << tag;
        EXPECT_EQ(PanelChActs(tag, false), tag >= pcGrid) << tag;
    }
}

// All rows start from scale 2.0 and shift 0.3. Zooming multiplies or divides the scale by 1.5,
// giving 3.0 or 4/3; a larger scale is zoomed out. Shifting moves by 0.1 and turns round on an
// inverted axis. Undo returns to 1.0 or 0.5, and pcGrid leaves both alone.
TEST(OscChannelToolbar, ZoomAndShiftSteps) {
    struct TCase {
        int Tag;
        bool Inverted;
        double Scale, Shift;
    } cases[] = {
        {pcZoomOut, false, 3.0, 0.3},    {pcZoomUndo, false, 1.0, 0.3},
        {pcZoomIn, false, 4.0 / 3, 0.3}, {pcShiftUp, false, 2.0, 0.4},
        {pcShiftUp, true, 2.0, 0.2},     {pcShiftDown, false, 2.0, 0.2},
        {pcShiftDown, true, 2.0, 0.4},   {pcShiftUndo, true, 2.0, 0.5},
        {pcGrid, false, 2.0, 0.3},
    };
    for (const TCase& c : cases) {
        const TScaleShift r = PanelChScaleShift(c.Tag, {2.0, 0.3}, c.Inverted);
        EXPECT_DOUBLE_EQ(r.Scale, c.Scale) << c.Tag;
        EXPECT_NEAR(r.Shift, c.Shift, 1e-12) << c.Tag << " inverted " << c.Inverted;
    }
}

// A group forms only for zoom and shift buttons and only with both flags true; moving an axis
// concerns that axis alone.
TEST(OscChannelToolbar, CtrlGroupsCopyScaleOrShift) {
    EXPECT_TRUE(PanelChFormsGroup(pcZoomIn, true, true));
    EXPECT_TRUE(PanelChFormsGroup(pcShiftDown, true, true));
    EXPECT_FALSE(PanelChFormsGroup(pcMoveUp, true, true));
    EXPECT_FALSE(PanelChFormsGroup(pcZoomIn, false, true));
    EXPECT_FALSE(PanelChFormsGroup(pcZoomIn, true, false));
    // The copy code tells what the other channels take over: 4 for the scale, 1 for the shift, 0
    // for nothing.
    EXPECT_EQ(PanelChGroupCopy(pcZoomOut), 4);
    EXPECT_EQ(PanelChGroupCopy(pcShiftUndo), 1);
    EXPECT_EQ(PanelChGroupCopy(pcGrid), 0);
    EXPECT_EQ(PanelChMenuItem(pcCaption), axisctl::bmCaption);
    EXPECT_EQ(PanelChMenuItem(pcAxisRight), axisctl::bmAxisRight);
    // Buttons without a counterpart in the axis menu give -1, which must not be used as an item
    // number.
    EXPECT_EQ(PanelChMenuItem(pcMoveDown), -1);
}

// Threshold and width go in as the current values and come out adjusted, or untouched when the
// signal doesn't allow a result. The fields of in carry over from step to step.
TEST(OscSignalBoxes, CalcSigPrm) {
    TSigPrmInput in;
    in.Points = 100;
    in.X0 = 0;
    in.X1 = 1e-6;  // 1 MS/s
    in.SigMin = -1;
    in.SigMax = 3;
    in.SigAC = 0.5;
    in.SigDC = 1;

    double th = 10;
    int w = 3;
    ChCalcSigPrm(in, th, w);
    // The width of 3 is raised to 50; the next step shows that a larger one is not lowered.
    EXPECT_EQ(w, 50);
    // The threshold of 10 is above the signal, so it comes down to 3 - 0.5.
    EXPECT_DOUBLE_EQ(th, 2.5) << "clamped to SigMax - SigAC";

    th = 0;
    w = 80;
    in.ImpLevel = 1;
    ChCalcSigPrm(in, th, w);
    EXPECT_EQ(w, 80) << "a wider minimum stays";
    // The range is 3 - (-1) = 4, so the threshold rises from 0 to 1 - 0.8 = 0.2.
    EXPECT_DOUBLE_EQ(th, 1 - 0.2 * 4);

    th = 7;
    // Here 5 x 0.8 reaches the range of 4; with 0.5 before it was only 2.5. The 7 lies outside the
    // signal, so any clamping would show.
    in.SigAC = 0.8;  // 5 x AC >= range: the threshold is left alone
    ChCalcSigPrm(in, th, w);
    EXPECT_DOUBLE_EQ(th, 7);
    // No AC part at all leaves the threshold alone as well.
    in.SigAC = 0;
    ChCalcSigPrm(in, th, w);
    EXPECT_DOUBLE_EQ(th, 7);

    // One point has no sample interval, and two points at the same time have none either, so the
    // width keeps its 1 instead of being raised as above.
    in.Points = 1;
    w = 1;
    ChCalcSigPrm(in, th, w);
    EXPECT_EQ(w, 1);
    in.Points = 2;
    in.X1 = in.X0;  // no rate
    ChCalcSigPrm(in, th, w);
    EXPECT_EQ(w, 1);
}

// The function rounds to the grid in the direction of the step; it doesn't add a step, so 13 stays
// 13 while 21 goes to 22 or 20. The grid coarsens with the size: 499 down gives 480. Negative
// values mirror positive ones, so -1.23 up moves away from zero to -1.3. The limits are applied
// last and win over the grid.
TEST(OscSpin, StepsOnTheOneTwoFiveGrid) {
    struct TCase {
        double Value;
        bool Down;
        TSpinLimits Limits;
        double Want;
    } cases[] = {
        // integers: step 1 below 20, 2 below 50, 5 below 100, then by decades
        {13, false, {0, 1000, 1, true}, 13},
        {21, false, {0, 1000, 1, true}, 22},
        {21, true, {0, 1000, 1, true}, 20},
        {21, true, {0, 1000, 5, true}, 22},  // step below the increment moves up
        {51, false, {0, 1000, 1, true}, 55},
        {51, true, {0, 1000, 1, true}, 50},
        {101, false, {0, 1000, 1, true}, 110},
        {499, true, {0, 1000, 1, true}, 480},
        {999, false, {0, 500, 1, true}, 500},  // then clamped
        // fractions: 0.1 below 2, 0.2 below 5, 0.5 below 10, tenths below 1
        {1.23, false, {0, 100, 0.1, false}, 1.3},
        {1.23, true, {0, 100, 0.1, false}, 1.2},
        {3.1, false, {0, 100, 0.1, false}, 3.2},
        {0.33, true, {0, 100, 0.01, false}, 0.32},
        {7.2, false, {0, 100, 0.5, false}, 7.5},
        {-1.23, false, {-10, 10, 0.1, false}, -1.3},
        {0.0, false, {0.5, 10, 0.1, false}, 0.5},  // zero stays, then clamped
    };
    // The tolerance absorbs the binary rounding of steps such as 0.1.
    for (const TCase& c : cases)
        EXPECT_NEAR(ChangeButtonSpin(c.Value, c.Down, c.Limits), c.Want, 1e-9)
            << c.Value << (c.Down ? " down" : " up");
}

// Signs are dropped when the range has no negative values. Enter is not typed but asks for the
// value to be clamped to the limits.
TEST(OscSpin, KeyFilter) {
    const TSpinLimits positive{1, 10, 1, true};
    const TSpinLimits signedRange{-10, 10, 1, true};
    EXPECT_EQ(KeyPressSpin('-', positive), TSpinKey::Drop);
    EXPECT_EQ(KeyPressSpin('+', positive), TSpinKey::Drop);
    EXPECT_EQ(KeyPressSpin('-', signedRange), TSpinKey::Typed);
    EXPECT_EQ(KeyPressSpin('\r', positive), TSpinKey::Clamp);
    EXPECT_EQ(KeyPressSpin('5', positive), TSpinKey::Typed);
}

TEST(OscPanelTexts, CaptionsAndHints) {
    // An empty caption is filled with the default for the channel, counted from 1, so index 2
    // reads 3. A caption that has text survives the language refresh.
    EXPECT_EQ(CaptionAfterLanguageRefresh("", 2), "Аналоговый канал 3");
    EXPECT_EQ(CaptionAfterLanguageRefresh("Давление", 2), "Давление");
    EXPECT_EQ(CaptionAfterLanguageRefresh("Эталон", 9), "Эталон");
    EXPECT_EQ(RangeKnobHint(3, "бар"), "Выберете входной диапазон канала бар");
    // The hints name the same shortcuts as the key table: index 8 is Alt+9 and the reference,
    // index 9, is Alt+0.
    EXPECT_EQ(OnOffButtonHint(8), "Показать / скрыть график канала (Alt+9)");
    EXPECT_EQ(OnOffButtonHint(9), "Показать / скрыть график эталона (Alt+0)");
    // The shift button's hint mentions holding Ctrl for all channels and the move button's
    // doesn't, in line with the buttons that form a group.
    EXPECT_EQ(ChannelToolbarHint(pcShiftUp, "Ctrl+Up"),
              "Сместить ноль вверх на 10% (Ctrl+Up). Применить ко всем - удерживайте Ctrl");
    EXPECT_EQ(ChannelToolbarHint(pcMoveDown, "Alt+Down"), "Переместить ось вниз (Alt+Down)");
    EXPECT_EQ(RpmAngleCaption(360), "360° (2 цилиндра)");
    // Two-digit angles get a leading space, which brings them to the width of the three-digit
    // ones.
    EXPECT_EQ(RpmAngleCaption(90), " 90° (8 цилиндров)");
    // The cylinder count is 720 / angle: 120° gives 6, as 90° gives 8 and 360° gives 2 above.
    EXPECT_EQ(RpmAngleHint(120), "Период повторения общих процессов 6-х цилиндрового двигателя");
}

}  // namespace
}  // namespace vx
