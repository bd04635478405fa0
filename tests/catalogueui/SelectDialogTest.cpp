// The catalogue select dialogs: initial ticks, category and entry toggling, and the mouse
// only toggling inside the check square.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "catalogue/widgets/OptionBox.h"
#include "catalogue/widgets/SelectDialog.h"
#include "catalogue/widgets/SensorBox.h"
#include "tests/catalogueui/CatalogueFixtures.h"

namespace vx {
namespace {

// Adds two categories, at indexes 3 and 4, to the three of the sensor catalogue. Both carry the
// temporary ID, but the second has an ordinary name, so it shows that the ID is enough to
// recognise one.
TCategorys WithTemp() {
    TCategorys data = test::SensorCatalogue();
    TCategoryData temp;
    temp.Name = "Temp";
    temp.ID = kTempCategoryID;
    temp.Sensors = {test::MakeSensor("Из файла", test::kIdB)};
    data.push_back(temp);
    TCategoryData hiddenById;
    hiddenById.Name = "Прочие";
    hiddenById.ID = kTempCategoryID;
    hiddenById.Sensors = {test::MakeSensor("Ещё", test::kIdC)};
    data.push_back(hiddenById);
    return data;
}

// A category has no tick of its own: it counts as ticked when no entry in it is unticked. That is
// why an empty category is ticked and cannot be cleared.
TEST(SelectModelTest, CategoryTicksFollowTheirEntries) {
    TCatalogueSelectModel m;
    m.Reset(TCatalogueSelectModel::FromSensors(WithTemp()));
    // Temp by name and by ID start unticked; the empty category counts as ticked.
    EXPECT_EQ(m.Selection(), (TSensorCheck{{true, true}, {}, {true}, {false}, {false}}));
    EXPECT_TRUE(m.CategoryTicked(1));
    EXPECT_FALSE(m.CategoryTicked(3));

    ASSERT_TRUE(m.ShowCategory(0));
    // The result says whether the shown category changed, so showing the same one again gives
    // false, just as an index out of range does.
    EXPECT_FALSE(m.ShowCategory(0));
    EXPECT_FALSE(m.ShowCategory(9));
    // An entry toggle acts on the shown category, here the 0 chosen above. It leaves {true,
    // false}, so the category tick goes.
    m.Toggle(TSelectList::Entries, 1);
    EXPECT_FALSE(m.CategoryTicked(0));
    m.Toggle(TSelectList::Categories, 0);  // partly ticked: all ticked
    EXPECT_EQ(m.Selection()[0], (std::vector<bool>{true, true}));
    m.Toggle(TSelectList::Categories, 0);  // fully ticked: all cleared
    EXPECT_EQ(m.Selection()[0], (std::vector<bool>{false, false}));
    m.Toggle(TSelectList::Categories, 1);  // empty stays ticked
    EXPECT_TRUE(m.CategoryTicked(1));
    m.SetAll(true);
    EXPECT_EQ(m.Selection(), (TSensorCheck{{true, true}, {}, {true}, {true}, {true}}));
    m.Toggle(TSelectList::Categories, 99);  // out of range: nothing
    m.Toggle(TSelectList::Entries, 99);

    // Options all start ticked.
    m.Reset(TCatalogueSelectModel::FromOptions(test::OptionCatalogue("a.ini")));
    EXPECT_EQ(m.Selection(), (TOptionCheck{{true, true}, {true}}));
    EXPECT_EQ(m.LastCategory(), -1);
}

// Counts x from the left edge of the row, so the tests can aim at exact pixels of the check
// square. The point is in viewport coordinates.
QPoint RowPoint(QListWidget* list, int row, int x) {
    const QRect r = list->visualItemRect(list->item(row));
    return {r.left() + x, r.center().y()};
}

TEST(SelectDialogTest, NameClickSelectsSquareClickToggles) {
    TSensorBox box;
    TSensorBoxSelectDialog dialog;
    // The dialog is filled before it is shown. It opens on the first category, with that
    // category's two sensors in the entry list.
    dialog.SetInputs(WithTemp(), box, 150);
    dialog.setWindowTitle("Экспорт");
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* ctgr = dialog.CategoryList();
    QListWidget* items = dialog.ItemList();
    ASSERT_EQ(ctgr->count(), 5);
    EXPECT_EQ(ctgr->currentRow(), 0);
    EXPECT_EQ(items->count(), 2);
    EXPECT_EQ(items->item(1)->text(), "ДД-2");
    EXPECT_EQ(dialog.Model().Selection()[3], (std::vector<bool>{false}));

    // A click on the name of "Temp" selects it and shows its sensor; the tick stays.
    QTest::mouseClick(ctgr->viewport(), Qt::LeftButton, {}, RowPoint(ctgr, 3, 100));
    EXPECT_EQ(ctgr->currentRow(), 3);
    EXPECT_EQ(items->count(), 1);
    EXPECT_EQ(items->item(0)->text(), "Из файла");
    EXPECT_EQ(dialog.Model().Selection()[3], (std::vector<bool>{false}));
    // A click in its check square (the first 28 pixels) ticks it.
    QTest::mouseClick(ctgr->viewport(), Qt::LeftButton, {}, RowPoint(ctgr, 3, 10));
    EXPECT_EQ(dialog.Model().Selection()[3], (std::vector<bool>{true}));
    // Pixel 27 is the last one inside the square and 28 the first one outside. The click at 27
    // turns the tick off, and the one at 28 must leave it off.
    QTest::mouseClick(ctgr->viewport(), Qt::LeftButton, {}, RowPoint(ctgr, 3, 27));
    EXPECT_EQ(dialog.Model().Selection()[3], (std::vector<bool>{false}));
    QTest::mouseClick(ctgr->viewport(), Qt::LeftButton, {}, RowPoint(ctgr, 3, 28));
    EXPECT_EQ(dialog.Model().Selection()[3], (std::vector<bool>{false}));

    // Entry square; then Space on the focused entry list.
    QTest::mouseClick(items->viewport(), Qt::LeftButton, {}, RowPoint(items, 0, 5));
    // Row 3 is still the current category, so this entry is the one sensor of "Temp", and its tick
    // alone decides the category's.
    EXPECT_EQ(dialog.Model().Selection()[3], (std::vector<bool>{true}));
    items->setFocus();
    QTest::keyClick(items, Qt::Key_Space);
    EXPECT_EQ(dialog.Model().Selection()[3], (std::vector<bool>{false}));

    // Clears all five categories, not just the one on display. The empty one has no entries to
    // clear and stays an empty list.
    QTest::mouseClick(dialog.DeselectButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.Selection(), (TSensorCheck{{false, false}, {}, {false}, {false}, {false}}));
    // One click in the square of category 0 ticks both of its sensors, which gives the {true,
    // true} that is read after OK.
    QTest::mouseClick(ctgr->viewport(), Qt::LeftButton, {}, RowPoint(ctgr, 0, 10));
    std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
    dialog.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/sensor-select-dialog.png");
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The selection can still be read after the dialog has been accepted.
    EXPECT_EQ(dialog.Selection(), (TSensorCheck{{true, true}, {}, {false}, {false}, {false}}));
}

TEST(SelectDialogTest, OptionDialogStartsAllTickedAndCancelKeepsSelection) {
    TOptionBox box;
    // The row height comes from the box: an image height of 16 plus 4 gives the 20 checked below.
    // It has to be set before SetInputs receives the box.
    box.SetImageHeight(16);
    TOptionBoxSelectDialog dialog;
    dialog.SetInputs(test::OptionCatalogue("a.ini"), box, 120);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.CategoryList()->visualItemRect(dialog.CategoryList()->item(0)).height(), 20);
    EXPECT_EQ(dialog.Selection(), (TOptionCheck{{true, true}, {true}}));
    dialog.ItemList()->setFocus();
    // Space toggles the current entry, the first one of category 0, and leaves the second ticked.
    QTest::keyClick(dialog.ItemList(), Qt::Key_Space);
    dialog.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/option-select-dialog.png");
    QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel sets the result but does not undo the ticks. A caller therefore has to look at
    // result() before using Selection().
    EXPECT_EQ(dialog.Selection(), (TOptionCheck{{false, true}, {true}}));
    QTest::mouseClick(dialog.SelectAllButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.Selection(), (TOptionCheck{{true, true}, {true}}));
}

}  // namespace
}  // namespace vx
