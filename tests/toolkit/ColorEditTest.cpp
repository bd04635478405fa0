/*
 * Checks the list of colours first as a bare model and then as the combo box a user operates. The
 * model tests set options, choose a colour or an entry, and read back the selected index, its kind
 * and the colour, because two entries may stand for the same colour. The widget test sends keys
 * and a mouse click to a shown TColorEdit and keeps a running count of its Changed signal, so its
 * steps depend on their order. Choosing the last entry calls PickColor, whose answer becomes the
 * colour, or changes nothing when it is empty.
 */
#include "toolkit/ColorEdit.h"

#include <QAbstractItemView>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include <gtest/gtest.h>

#include "toolkit/ColorEditModel.h"

namespace vx {
namespace {

using TKind = TColorEditModel::TKind;

struct SelectCase {
    const char* name;
    bool noColor, withDefault, system;
    TColor defaultColor;
    TColor set;
    TKind kind;  // of the selected entry; Pick stands for "nothing selected"
    TColor selected;
};

TEST(ColorEditModel, SelectingAColourFindsOrAddsItsEntry) {
    const TColor own = RGB(10, 20, 30);
    // A colour that no standard entry offers, so it can be found only under the default or added
    // as a custom entry.
    const SelectCase cases[] = {
        {"no colour entry", true, true, false, clRed, clNone, TKind::NoColor, clNone},
        {"default standing for no colour", false, true, false, clNone, clNone, TKind::Default,
         clNone},
        {"no colour offered nowhere", false, true, false, clRed, clNone, TKind::Pick, clNone},
        {"a standard colour before the default", true, true, false, clRed, clRed, TKind::Standard,
         clRed},
        {"a colour only the default offers", false, true, false, own, own, TKind::Default, own},
        {"a system colour with the system list", false, false, true, clBlack, clBtnFace,
         TKind::System, clBtnFace},
        {"a system colour without it becomes custom", false, false, false, clBlack, clBtnFace,
         TKind::Custom, clBtnFace},
        {"another colour becomes custom", true, true, true, clRed, own, TKind::Custom, own},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model each time, as a custom entry added by one case would stay in the list for
        // the next.
        TColorEditModel m;
        m.SetShowNoColor(c.noColor);
        m.SetShowDefaultColor(c.withDefault);
        m.SetShowSystemColors(c.system);
        m.SetDefaultColor(c.defaultColor);
        // Something is selected beforehand, so an index of -1 afterwards must come from
        // SetSelectedColor and not from the starting state.
        m.SetItemIndex(0);
        m.SetSelectedColor(c.set);
        if (c.kind == TKind::Pick) {
            EXPECT_EQ(m.ItemIndex(), -1);
        } else {
            ASSERT_GE(m.ItemIndex(), 0);
            // The kind tells apart entries of equal colour: with clRed as both default and
            // standard colour, the standard entry wins although the default stands higher in the
            // list.
            EXPECT_EQ(m.Entries()[m.ItemIndex()].Kind, c.kind);
        }
        EXPECT_EQ(m.SelectedColor(), c.selected);
    }
}

TEST(ColorEditModel, EntriesInOrderAndCustomColoursKeptOnce) {
    TColorEditModel m;
    m.SetShowNoColor(true);
    m.SetShowDefaultColor(true);
    m.SetNoColorCaption("Цвет оси");
    // At least the no-colour entry, the default, one standard colour and the pick entry.
    ASSERT_GE(m.Count(), 4);
    EXPECT_EQ(m.Entries()[0].Kind, TKind::NoColor);
    EXPECT_EQ(m.Entries()[0].Caption, "Цвет оси");
    EXPECT_EQ(m.Entries()[1].Kind, TKind::Default);
    EXPECT_EQ(m.Entries()[1].Caption, "По умолчанию");
    EXPECT_EQ(m.Entries().back().Kind, TKind::Pick);
    EXPECT_EQ(m.Entries().back().Caption, "Другие цвета…");
    EXPECT_FALSE(m.SetItemIndex(m.Count() - 1));  // the pick entry is no colour
    EXPECT_FALSE(m.SetItemIndex(m.Count()));

    const int before = m.Count();
    m.SetSelectedColor(RGB(1, 2, 3));
    m.SetSelectedColor(clRed);
    m.SetSelectedColor(RGB(1, 2, 3));
    // RGB(1, 2, 3) is set twice with red between, yet adds one entry: the second time it is found
    // again. Red is already among the standard colours.
    EXPECT_EQ(m.Count(), before + 1);
    EXPECT_EQ(m.Entries()[m.ItemIndex()].Caption, "#010203");
    // Custom entries go in before the pick entry, which so remains the last.
    EXPECT_EQ(m.Entries()[m.ItemIndex() + 1].Kind, TKind::Pick);
    EXPECT_EQ(m.IndexOf(TKind::System), -1);
    // A system colour is turned into the RGB value to paint, while clNone passes through
    // unchanged, there being nothing to paint.
    EXPECT_EQ(TColorEditModel::DrawColor(clWindow), clWhite);
    EXPECT_EQ(TColorEditModel::DrawColor(clNone), clNone);
}

TEST(ColorEditModel, DefaultEntryFollowsTheDefaultColourAndHidingItKeepsTheColour) {
    TColorEditModel m;
    m.SetShowDefaultColor(true);
    m.SetDefaultColor(clGreen);
    m.SetItemIndex(m.IndexOf(TKind::Default));
    EXPECT_EQ(m.SelectedColor(), clGreen);
    // The selection belongs to the entry, not to the colour it had when chosen, so a new default
    // changes the selected colour too.
    m.SetDefaultColor(RGB(5, 6, 7));
    EXPECT_EQ(m.SelectedColor(), RGB(5, 6, 7));
    m.SetShowSystemColors(true);  // a rebuild keeps the default entry selected
    EXPECT_EQ(m.Entries()[m.ItemIndex()].Kind, TKind::Default);
    // No other entry offers RGB(5, 6, 7), so the colour moves to a custom entry instead of being
    // lost with the default.
    m.SetShowDefaultColor(false);
    EXPECT_EQ(m.SelectedColor(), RGB(5, 6, 7));
    EXPECT_EQ(m.Entries()[m.ItemIndex()].Kind, TKind::Custom);

    // The no-colour entry switched off while selected: nothing stands for it any more.
    m.SetShowNoColor(true);
    m.SetSelectedColor(clNone);
    m.SetShowNoColor(false);
    EXPECT_EQ(m.ItemIndex(), -1);
    EXPECT_EQ(m.SelectedColor(), clNone);
}

TEST(ColorEdit, KeysAndThePickEntryChangeTheColour) {
    TColorEdit edit;
    edit.SetShowNoColor(true);
    edit.SetShowDefaultColor(true);
    edit.SetShowSystemColors(true);
    edit.SetNoColorCaption(QStringLiteral("Цвет оси"));
    // The first two entries now both mean clNone, so only the text and the signal count can tell a
    // move between them.
    edit.SetDefaultColor(clNone);
    edit.resize(180, 22);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy changed(&edit, &TColorEdit::Changed);

    edit.SetSelectedColor(clBlue);  // by the program: no signal
    EXPECT_EQ(edit.currentText(), QStringLiteral("Синий"));
    EXPECT_EQ(changed.count(), 0);

    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_Home);
    EXPECT_EQ(edit.currentText(), QStringLiteral("Цвет оси"));
    EXPECT_EQ(edit.SelectedColor(), clNone);
    EXPECT_EQ(changed.count(), 1);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_EQ(edit.currentText(), QStringLiteral("По умолчанию"));
    EXPECT_EQ(edit.SelectedColor(), clNone);  // the default stands for no colour here
    // The signal follows the change of entry: it came although the colour was clNone before and
    // after.
    EXPECT_EQ(changed.count(), 2);

    std::optional<TColor> answer = RGB(200, 100, 50);
    TColor askedWith = clBlack;
    // The answer is captured by reference and read at each call, so resetting it later turns the
    // same callback into a cancelled dialog.
    edit.PickColor = [&](TColor current) {
        askedWith = current;
        return answer;
    };
    edit.SetSelectedColor(clRed);
    QTest::keyClick(&edit, Qt::Key_End);  // the pick entry
    // The callback gets the colour selected before End was pressed, not one belonging to the pick
    // entry.
    EXPECT_EQ(askedWith, clRed);
    EXPECT_EQ(edit.SelectedColor(), RGB(200, 100, 50));
    EXPECT_EQ(edit.currentText(), QStringLiteral("#C86432"));
    EXPECT_EQ(changed.count(), 3);

    answer.reset();  // cancelled: the colour stays
    QTest::keyClick(&edit, Qt::Key_End);
    EXPECT_EQ(edit.SelectedColor(), RGB(200, 100, 50));
    EXPECT_EQ(edit.currentText(), QStringLiteral("#C86432"));
    // After a cancelled pick the former entry is selected again and no signal is sent.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(edit.count(), edit.Model().Count());

    QDir().mkpath(VX_TEST_OUTPUT_DIR);
    EXPECT_TRUE(edit.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/color-edit.png"));
    // This selects the no-colour entry, in row 0, without a signal. Clicking row 1, the default,
    // is then a change of entry, and the count goes from 3 to 4.
    edit.SetSelectedColor(clNone);
    edit.showPopup();
    QAbstractItemView* list = edit.view();
    ASSERT_NE(list, nullptr);
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(edit.currentText(), QStringLiteral("По умолчанию"));
    EXPECT_EQ(changed.count(), 4);
    edit.showPopup();
    EXPECT_TRUE(list->window()->grab().save(QString(VX_TEST_OUTPUT_DIR) + "/color-edit-list.png"));
    edit.hidePopup();
}

}  // namespace
}  // namespace vx
