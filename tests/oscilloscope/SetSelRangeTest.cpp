/*
 * Checks the typed selection range at two levels: the text helpers alone, then the dialog driven
 * by key presses and clicks on a real selection tool. Borders travel from text through parsing and
 * clamping into the tool, which puts them in ascending order. The dialog cases start from the
 * selection 6..7, so a changed or kept selection can be told apart.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "charts/framework/SelectedToolEx.h"
#include "oscilloscope/panel/SetSelRangeDialog.h"

namespace vx {
namespace {

// Borders are rounded to six decimals, so 1.23456789 becomes 1,234568, while the signal limits
// keep their ten. Trailing zeros are dropped and the separator is a comma.
TEST(SetSelRangeTest, TextsRoundTheSelectionOnly) {
    const TSelRangeTexts t = SelRangeTexts(1.23456789, 2.5, -0.1234567891, 10);
    EXPECT_EQ(t.Left, "1,234568");
    EXPECT_EQ(t.Right, "2,5");
    EXPECT_EQ(t.SigMin, "-0,1234567891");
    EXPECT_EQ(t.SigMax, "10");
}

TEST(SetSelRangeTest, BordersAreForcedIntoTheDataRange) {
    struct Case {
        const char* Left;
        const char* Right;
        bool Read;
        double A, B;
    };
    const Case cases[] = {
        {"1,5", "3", true, 1.5, 3}, {"-7", "99", true, 0, 10},  // before the start, past the end
        {"5", "2", true, 5, 2},                                 // the tool orders them
        {"abc", "3", false, 0, 0},  {"", "3", false, 0, 0},    {"1", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Left) + " " + c.Right);
        const auto r = ReadSelRange(c.Left, c.Right, 0, 10);
        // ASSERT, because the borders may be read only when the result holds a value.
        ASSERT_EQ(r.has_value(), c.Read);
        if (!r) continue;
        EXPECT_DOUBLE_EQ(r->first, c.A);
        EXPECT_DOUBLE_EQ(r->second, c.B);
    }
}

TEST(SetSelRangeTest, DialogTypesBordersAndSelects) {
    struct Case {
        const char* Name;
        const char* Left;
        const char* Right;
        double SelMin, SelMax;
    };
    // Letters are refused by the key filter, so "x" leaves the typed number alone.
    const Case cases[] = {
        {"reversed", "5", "2", 2, 5},
        {"clamped", "-3", "50", 0, 10},
        {"letters filtered", "1x", "4", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSelectedToolEx tool;
        tool.SetDataRange(0, 10);
        // 6..7 matches none of the expected results, so an OK that did nothing would fail.
        tool.SetSelection(true, 6, 7);
        TSetSelRangeDialog dialog(tool, true, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.edLeft->text().toStdString(), "6");
        // Selecting the old text first makes the typed keys replace it; otherwise they would be
        // added to the 6.
        dialog.edLeft->selectAll();
        QTest::keyClicks(dialog.edLeft, c.Left);
        dialog.edRight->selectAll();
        QTest::keyClicks(dialog.edRight, c.Right);
        if (std::string(c.Name) == "reversed") {
            std::filesystem::create_directories(VX_TEST_OUTPUT_DIR);
            dialog.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/osc_set_sel_range.png");
        }
        QTest::mouseClick(dialog.btOk, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(tool.Selected());
        EXPECT_DOUBLE_EQ(tool.SelMin(), c.SelMin);
        EXPECT_DOUBLE_EQ(tool.SelMax(), c.SelMax);
    }
}

TEST(SetSelRangeTest, EmptyBorderOrCancelChangesNothing) {
    for (bool cancel : {false, true}) {
        TSelectedToolEx tool;
        tool.SetDataRange(0, 10);
        tool.SetSelection(true, 6, 7);
        TSetSelRangeDialog dialog(tool, false, nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.edLeft->clear();  // no number: OK closes and keeps the selection
        QTest::keyClicks(dialog.edRight, "1");
        // Cancel and OK must end alike here: with the left border empty, OK has no range to apply,
        // although the right one holds a number.
        QTest::mouseClick(cancel ? dialog.btCancel : dialog.btOk, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_DOUBLE_EQ(tool.SelMin(), 6);
        EXPECT_DOUBLE_EQ(tool.SelMax(), 7);
    }
}

}  // namespace
}  // namespace vx
