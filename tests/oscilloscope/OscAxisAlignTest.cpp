// The axis alignment buttons of the oscilloscope on the screen: the factory layout of all
// ten slots, the arrangements the axis tools run, and the two presets with their hints,
// their dialog (filled, typed into and closed with the mouse) and their settings files.
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "app/SmallDialogs.h"
#include "oscilloscope/panel/OscAxisAlign.h"
#include "platform/IniFile.h"
#include "tests/oscilloscope/OscScreenFixture.h"
#include "tests/oscilloscope/OscWindowProbe.h"

namespace vx {
namespace {

// Expected as the tooltip of a preset button with no usable file, both when no file was ever set
// and when the stored path no longer exists.
constexpr const char* kAskForFile =
    "Щелкните по кнопке для задания файла настроек, из которого будут загружены позиции осей";

// Gives the tests short ways to reach the alignment panel and the axis tools of the window, to
// take an axis' state, to spoil the layout and to write a preset file.
class OscAxisAlign : public test::OscScreen {
protected:
    TOscAxisAlign& A() { return win_->AxisAlign(); }
    TAxisControlToolEx& Axis(int i) { return *Probe(*win_).actxCh[static_cast<std::size_t>(i)]; }
    // Ctrl+Alt+4, +5, +6 (n = 0, 1, 2) on the axis tool of that slot.
    void AxisKey(int slot, int n) {
        bool handled = false;
        // The shortcut goes straight to the tool rather than through the keyboard focus. The flag
        // starts false, so a key the tool doesn't take fails the test here and not in a later
        // position check.
        Axis(slot).ShortCut(axisctl::AxisShortCuts[21 + n], handled);
        EXPECT_TRUE(handled);
    }

    // Holds what a preset may move (band and side) beside what it must not touch (grid, colour,
    // range). The defaulted comparison is exact, doubles included, so even a tiny change to a kept
    // value is noticed.
    struct TAxisState {
        double Start, End;
        TAxisVLayout Side;
        bool Grid;
        TColor Color;
        double Min, Max;
        bool operator==(const TAxisState&) const = default;
    };
    // The values are copied out, so a state taken before an action can be compared with one taken
    // after it.
    TAxisState State(int i) {
        TAxisControlToolEx& t = Axis(i);
        return {t.StartPosition(), t.EndPosition(), t.AxisLayout(), t.VisibleGrid(),
                t.Color(),         t.Minimum(),     t.Maximum()};
    }
    // Every slot somewhere else than where the factory puts it.
    void Scramble() {
        // Slot 0 gets the band 5 to 50 and slot 9 gets 14 to 59. Sides are the reverse of the
        // factory's, and each grid is on, so a slot the factory layout skipped would show up.
        for (int i = 0; i < kOscChannels; ++i) {
            Axis(i).SetPosition(5 + i, 50 + i);
            Axis(i).SetAxisLayout(i % 2 ? alLeft : alRight);
            Axis(i).SetVisibleGrid(true);
        }
    }
    // A settings file with bands for slots 0..9 (slot 2 without keys) and other keys the
    // preset must leave alone.
    std::string PresetFile() {
        // The path is the same on each call, so two presets filled from here share one file.
        const std::string file = files_ / "preset.ini";
        IniFile ini(file);
        for (int n = 0; n < kOscChannels; ++n) {
            // With no section of its own, slot 2 shows that missing keys leave an axis as it was.
            if (n == 2) continue;
            const std::string s = "Osc.Ch" + std::to_string(n);
            // Bands repeat after five slots: slot 7 gets 10 * (7 % 5) = 20 to 50, the same as slot
            // 2 would have had.
            ini.WriteFloat(s, "StartPosition", 10.0 * (n % 5));
            ini.WriteFloat(s, "EndPosition", 10.0 * (n % 5) + 30);
            // The value 1 stands for the right side, which the loading test expects as alRight.
            ini.WriteInteger(s, "AxisLayout", 1);
            ini.WriteInteger(s, "Color", 0x123456);
            ini.WriteBool(s, "VisibleGrid", false);
            ini.WriteFloat(s, "Minimum", -1);
            ini.WriteFloat(s, "Maximum", 1);
        }
        // This key belongs to the whole oscilloscope, not to a channel. The loading test checks
        // that the window's Frec doesn't follow it.
        ini.WriteString("Osc", "Frec", "1000");
        EXPECT_TRUE(ini.UpdateFile());
        return file;
    }
};

TEST_F(OscAxisAlign, FactoryLayoutPlacesAllTenSlots) {
    // Slot 0's grid is off and stays off: the left side keeps its grids as they are.
    for (int i = 1; i < 4; ++i) Axis(i).SetVisible(true);
    for (bool byKey : {false, true}) {  // the button, then Ctrl+Alt+4 on an axis
        SCOPED_TRACE(byKey);
        // Spoiling the layout again before each pass keeps the key's pass from succeeding on what
        // the button left behind.
        Scramble();
        Axis(0).SetVisibleGrid(false);
        // Slot 9 is hidden, yet the loop below expects it to be placed like the others.
        ASSERT_FALSE(Axis(9).Visible());
        if (byKey)
            AxisKey(0, 0);
        else
            Click(A().btAxisAlignOriginal);
        for (int i = 0; i < kOscChannels; ++i) {
            SCOPED_TRACE(i);
            // The integer division pairs the slots: 6 and 7 both give 20 * 3 = 60, so they share
            // the band 60 to 80, one on each side.
            const double top = 20.0 * (i / 2);
            EXPECT_EQ(Axis(i).StartPosition(), top);
            EXPECT_EQ(Axis(i).EndPosition(), top + 20);
            EXPECT_EQ(Axis(i).AxisLayout(), i % 2 ? alRight : alLeft);
            // Right-hand grids are switched off. Slots 2, 4, 6 and 8 keep the grid that Scramble
            // turned on, and slot 0 keeps the one turned off above.
            EXPECT_EQ(Axis(i).VisibleGrid(), i % 2 == 0 && i != 0);
        }
    }
    Shot("osc_axis_factory");
}

TEST_F(OscAxisAlign, ArrangementButtonsRunTheAxisToolsActions) {
    for (int i : {0, 1}) Axis(i).SetVisible(true);
    Click(A().btAxisAlignEvenOne);
    EXPECT_EQ((std::array{State(0).Start, State(0).End, State(1).Start, State(1).End}),
              (std::array{0.0, 50.0, 50.0, 100.0}));
    Click(A().btAxisAlignEvenBoth);
    EXPECT_EQ((std::array{State(1).Start, State(1).End}), (std::array{0.0, 100.0}));
    EXPECT_EQ(State(1).Side, alRight);
    // The band 0 to 20 has its middle at 10. Start and end adding up to 100 means the middle has
    // moved to 50, whatever the height.
    Axis(0).SetPosition(0, 20);
    Click(A().btAxisAlignCombine);
    EXPECT_EQ(State(0).Start + State(0).End, 100.0);
    Shot("osc_axis_combined");
}

TEST_F(OscAxisAlign, EmptyPresetsAskForAFileThroughAnEmptyDialog) {
    for (QToolButton* b : {A().btAxisAlignUser1, A().btAxisAlignUser2})
        EXPECT_EQ(b->toolTip().toStdString(), kAskForFile);
    int shown = 0;
    // Replaces the modal run of the dialog, which would otherwise wait for a user. The returned
    // number is taken as the dialog's result.
    A().ExecDialog = [&](TAlignAxisUserDialog& d) {
        ++shown;
        EXPECT_EQ(d.windowTitle().toStdString(), "Выбор файла настроек позиций осей");
        EXPECT_TRUE(d.edTitle->text().isEmpty());
        EXPECT_TRUE(d.edFile->text().isEmpty());
        EXPECT_EQ(d.btCancel->text().toStdString(), "Отмена");
        return int(QDialog::Rejected);
    };
    Click(A().btAxisAlignUser1);
    // The button asks for the first preset and the key for the second, so the count of two covers
    // both presets and both ways in.
    AxisKey(0, 2);
    EXPECT_EQ(shown, 2);
    Shot("osc_axis_presets_empty");
}

TEST_F(OscAxisAlign, HintsNameTheTitleAndTheAxisToolsKey) {
    A().Presets.File = {PresetFile(), PresetFile()};
    // An empty title makes the hint fall back to a numbered user name, while a filled one is
    // quoted as it stands.
    A().Presets.Title = {"", "Двигатель"};
    // The table was filled directly, without the dialog, so the hints have to be refreshed by
    // hand.
    A().UpdateAxisPresetHints();
    EXPECT_EQ(A().btAxisAlignUser1->toolTip().toStdString(),
              "Установить позиции осей \"Пользователя №1\" (Ctrl+Alt+5)\r\nСмена файла "
              "настроек - щелчок правой кнопкой");
    EXPECT_EQ(A().btAxisAlignUser2->toolTip().toStdString(),
              "Установить позиции осей \"Двигатель\" (Ctrl+Alt+6)\r\nСмена файла настроек - "
              "щелчок правой кнопкой");
    // A preset whose file went away asks for one again.
    A().Presets.File[1] = files_ / "gone.ini";
    A().UpdateAxisPresetHints();
    EXPECT_EQ(A().btAxisAlignUser2->toolTip().toStdString(), kAskForFile);
    Shot("osc_axis_presets_hint");
}

TEST_F(OscAxisAlign, RightClickEditsThePresetCancelKeepsAll) {
    const std::string file = PresetFile();
    A().Presets.File[0] = file;
    A().Presets.Title[0] = "Старый";
    A().UpdateAxisPresetHints();
    const QString hint = A().btAxisAlignUser1->toolTip();
    const TAxisState before = State(0);
    bool ok = false;  // the button the user presses: Cancel, then OK
    // The flag is captured by reference, so this one handler serves both the Cancel and the OK
    // pass.
    A().ExecDialog = [&](TAlignAxisUserDialog& d) {
        d.show();
        EXPECT_EQ(d.edTitle->text().toStdString(), "Старый");
        EXPECT_EQ(d.edFile->text().toStdString(), file);
        d.edTitle->setFocus();
        // Typing replaces the selected text. Without the selection the new title would be added to
        // the old one.
        d.edTitle->selectAll();
        QTest::keyClicks(d.edTitle, "Engine A");
        QPushButton* b = ok ? d.btOk : d.btCancel;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        // The click has already closed the dialog, so its result tells which button was pressed.
        return d.result();
    };
    Click(A().btAxisAlignUser1, Qt::RightButton);
    EXPECT_EQ(A().Presets.Title[0], "Старый");
    EXPECT_EQ(A().btAxisAlignUser1->toolTip(), hint);
    EXPECT_EQ(State(0), before);

    // OK stores the title and loads the file at once.
    ok = true;
    Click(A().btAxisAlignUser1, Qt::RightButton);
    EXPECT_EQ(A().Presets.Title[0], "Engine A");
    EXPECT_TRUE(A().btAxisAlignUser1->toolTip().contains("\"Engine A\""));
    EXPECT_EQ((std::array{State(0).Start, State(0).End}), (std::array{0.0, 30.0}));

    // An OK with a file that does not exist only stores the name.
    A().ExecDialog = [&](TAlignAxisUserDialog& d) {
        d.edFile->setText(QString::fromStdString(files_ / "none.ini"));
        return int(QDialog::Accepted);
    };
    // This band differs from the preset's 0 to 30 for slot 0, so a load that still happened would
    // be seen.
    Axis(0).SetPosition(40, 60);
    Click(A().btAxisAlignUser1, Qt::RightButton);
    EXPECT_EQ(A().Presets.File[0], files_ / "none.ini");
    EXPECT_EQ(A().btAxisAlignUser1->toolTip().toStdString(), kAskForFile);
    EXPECT_EQ((std::array{State(0).Start, State(0).End}), (std::array{40.0, 60.0}));
    Shot("osc_axis_preset_edit");
}

TEST_F(OscAxisAlign, APresetMovesOnlyBandsAndSidesOfSlotsZeroToEight) {
    A().Presets.File[0] = PresetFile();
    A().ExecDialog = [](TAlignAxisUserDialog&) {
        ADD_FAILURE() << "a defined preset loads without its dialog";
        return int(QDialog::Rejected);
    };
    std::array<TAxisState, kOscChannels> before;
    for (int i = 0; i < kOscChannels; ++i) before[std::size_t(i)] = State(i);
    const double frec = win_->Controls.Frec;
    AxisKey(0, 1);
    for (int i = 0; i < kOscChannels; ++i) {
        SCOPED_TRACE(i);
        TAxisState expected = before[std::size_t(i)];
        // Slot 2 has no keys in the file. Slot 9 has them, with the band 40 to 70, but must stay
        // where it was.
        if (i != 2 && i != 9) {
            // The expected state starts from the old one and changes three fields, so the colour,
            // grid and range written in the file would fail the comparison if they were loaded.
            expected.Start = 10.0 * (i % 5);
            expected.End = expected.Start + 30;
            expected.Side = alRight;
        }
        EXPECT_EQ(State(i), expected);
    }
    EXPECT_EQ(win_->Controls.Frec, frec);
    Shot("osc_axis_preset_loaded");
}

// Checks the placing rule and the preset table by themselves, with no window.
TEST(OscAxisAlignRules, FactoryPlacesAndPresetTable) {
    struct TCase {
        int slot;
        double start;
        TAxisVLayout side;
        bool hideGrid;
    } const cases[] = {{0, 0, alLeft, false},
                       {1, 0, alRight, true},
                       {4, 40, alLeft, false},
                       {8, 80, alLeft, false},
                       {9, 80, alRight, true}};
    for (const TCase& c : cases) {
        const TAxisSlotPlace p = FactoryAxisPlace(c.slot);
        EXPECT_EQ((std::tuple{p.Start, p.End, p.Side, p.HideGrid}),
                  (std::tuple{c.start, c.start + 20, c.side, c.hideGrid}))
            << c.slot;
    }
    IniFile ini;
    TAxisPresetTable t{{"a.ini", ""}, {"A", ""}};
    WriteAxisPresets(ini, t);
    // Keys count from 1 while the arrays count from 0. The default "?" tells a key that was never
    // written from one written empty.
    EXPECT_EQ(ini.ReadString("Osc", "AlignUserFile1", "?"), "a.ini");
    EXPECT_EQ(ini.ReadString("Osc", "AlignUserTitle2", "?"), "");
    // Filled with other text beforehand, so the second file name has to be overwritten by the
    // stored empty string and not merely skipped.
    TAxisPresetTable back{{"x", "y"}, {"", ""}};
    ReadAxisPresets(ini, back);
    EXPECT_EQ(back.File, t.File);
    EXPECT_EQ(back.Title, t.Title);
}

}  // namespace
}  // namespace vx
