// The owner-drawn string grid: its geometry, the painting through the cell hook, selection
// by real mouse presses and keys, and the copy of the selection as text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>

#include "tests/toolkit/ToolkitTestUtil.h"
#include "toolkit/Clipboard.h"
#include "toolkit/StringGrid.h"

namespace vx {
namespace {

// 4 columns x 5 rows, one fixed column and row; column 0 is 80 wide, the others 40;
// rows 20 high; cell (c, r) reads "c,r".
struct TGridFixture {
    TStringGrid grid;
    TGridFixture() {
        TStringGridModel& m = grid.Model();
        m.SetColCount(4);
        m.SetRowCount(5);
        m.SetDefaultColWidth(40);
        m.SetDefaultRowHeight(20);
        m.SetColWidth(0, 80);
        for (int r = 0; r < 5; ++r) {
            for (int c = 0; c < 4; ++c)
                m.SetCell(c, r, std::to_string(c) + "," + std::to_string(r));
        }
        grid.Color = clWhite;
        grid.FixedColor = clSilver;
        grid.SelectedColor = clNavy;
        grid.GridLineColor = clGray;
        grid.resize(300, 140);
        grid.show();
    }
    QPoint Centre(int col, int row) const {
        const TRect r = grid.Model().CellRect(col, row);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    TBitmap Paint() {
        TBitmap bmp(grid.width(), grid.height(), clBlack);
        grid.PaintTo(bmp.Canvas());
        bmp.Canvas().Backend().Flush();
        return bmp;
    }
    void Save(const std::string& name) {
        QDir().mkpath(VX_TEST_OUTPUT_DIR);
        EXPECT_TRUE(
            grid.grab().save(QString(VX_TEST_OUTPUT_DIR) + "/" + QString::fromStdString(name)));
    }
};

TEST(StringGridModel, GeometryFollowsWidthsHeightsAndScrolling) {
    TStringGridModel m;
    m.SetColCount(4);
    m.SetRowCount(6);
    m.SetDefaultRowHeight(20);
    m.SetColWidth(0, 80);
    m.SetColWidth(2, 10);
    EXPECT_EQ(m.CellRect(0, 0), (TRect{0, 0, 80, 20}));
    EXPECT_EQ(m.CellRect(1, 1), (TRect{81, 21, 145, 41}));
    EXPECT_EQ(m.CellRect(3, 2), (TRect{81 + 65 + 11, 42, 81 + 65 + 11 + 64, 62}));
    int col = -1, row = -1;
    EXPECT_TRUE(m.MouseToCell(150, 45, col, row));
    EXPECT_EQ(col, 2);
    EXPECT_EQ(row, 2);
    EXPECT_FALSE(m.MouseToCell(80, 5, col, row)) << "on a grid line";
    EXPECT_FALSE(m.MouseToCell(1000, 5, col, row));
    // Scrolled by two rows: the fixed row stays, row 3 follows it.
    m.SetTopRow(3);
    EXPECT_EQ(m.CellRect(0, 0), (TRect{0, 0, 80, 20}));
    EXPECT_EQ(m.CellRect(1, 3), (TRect{81, 21, 145, 41}));
    EXPECT_TRUE(m.CellRect(1, 1).IsEmpty());
    // The last row made visible in a client of 3 rows' height.
    m.SetTopRow(1);
    m.MakeVisible(1, 5, 300, 63);
    EXPECT_EQ(m.TopRow(), 4);
    // Deleting a row moves the later ones up; fixed rows are never deleted.
    m.SetCell(1, 4, "four");
    m.DeleteRow(2);
    EXPECT_EQ(m.RowCount(), 5);
    EXPECT_EQ(m.Cell(1, 3), "four");
    m.DeleteRow(0);
    EXPECT_EQ(m.RowCount(), 5);
}

// Cells painted by the grid, then by the hook over them; the hook sees each cell once with
// its state, and is clipped to the cell.
TEST(StringGrid, PaintsCellsThroughTheHook) {
    TGridFixture f;
    f.grid.Model().SetSelection({2, 2, 3, 3});
    int calls = 0;
    f.grid.OnDrawCell = [&](TStringGrid&, TCanvas& canvas, int col, int row, const TRect& r,
                            TGridDrawState state) {
        ++calls;
        EXPECT_EQ(r, f.grid.Model().CellRect(col, row));
        EXPECT_EQ((state & gdFixed) != 0, col == 0 || row == 0);
        EXPECT_EQ((state & gdSelected) != 0, col >= 2 && row >= 2 && row <= 3);
        if (col == 1 && row == 1) {
            // Overflowing the cell: only the cell takes it.
            canvas.Brush = {clRed, bsSolid};
            canvas.FillRect({r.Left - 10, r.Top - 10, r.Right + 10, r.Bottom + 10});
        }
    };
    f.Save("string-grid.png");
    calls = 0;
    TBitmap img = f.Paint();
    test::SaveForReview(img, "string-grid-paint");
    EXPECT_EQ(calls, 20);
    const TRect r11 = f.grid.Model().CellRect(1, 1);
    EXPECT_EQ(img.Pixel(r11.Left, r11.Top), clRed);
    EXPECT_EQ(img.Pixel(r11.Right, r11.Top + 5), clGray) << "the grid line stays";
    EXPECT_EQ(img.Pixel(r11.Right - 1, r11.Bottom), clGray);
    const TRect r00 = f.grid.Model().CellRect(0, 0);
    EXPECT_EQ(img.Pixel(r00.Right - 2, r00.Top + 2), clSilver);
    const TRect r22 = f.grid.Model().CellRect(2, 2);
    EXPECT_EQ(img.Pixel(r22.Right - 2, r22.Top + 2), clNavy);
    const TRect r21 = f.grid.Model().CellRect(2, 1);
    EXPECT_EQ(img.Pixel(r21.Right - 2, r21.Top + 2), clWhite);
    // The text is written into its cell (some pixels of the font colour near its start).
    int dark = 0;
    for (int x = r21.Left; x < r21.Right; ++x) {
        for (int y = r21.Top; y < r21.Bottom; ++y) dark += img.Pixel(x, y) != clWhite;
    }
    EXPECT_GT(dark, 5);
    // Owner drawing alone: nothing but the hook and the grid lines.
    f.grid.DefaultDrawing = false;
    f.grid.OnDrawCell = nullptr;
    img = f.Paint();
    EXPECT_EQ(img.Pixel(r00.Right - 2, r00.Top + 2), clWhite);
    EXPECT_EQ(img.Pixel(r22.Right - 2, r22.Top + 2), clWhite);
}

// The mouse selects non-fixed cells: a click, a Shift-click and a drag; the arrow keys move
// and, with Shift, extend; Ctrl+C copies the block as tab-separated lines.
TEST(StringGrid, MouseAndKeysSelectAndCopy) {
    TGridFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.grid));
    int changes = 0;
    f.grid.OnSelectionChange = [&](TStringGrid&) { ++changes; };
    const TStringGridModel& m = f.grid.Model();

    QTest::mouseClick(&f.grid, Qt::LeftButton, {}, f.Centre(2, 1));
    EXPECT_EQ(m.Col(), 2);
    EXPECT_EQ(m.Row(), 1);
    EXPECT_EQ(m.Selection(), (TGridRect{2, 1, 2, 1}));
    QTest::mouseClick(&f.grid, Qt::LeftButton, Qt::ShiftModifier, f.Centre(3, 3));
    EXPECT_EQ(m.Selection(), (TGridRect{2, 1, 3, 3}));
    // A press on a fixed cell selects nothing.
    QTest::mouseClick(&f.grid, Qt::LeftButton, {}, f.Centre(0, 2));
    EXPECT_EQ(m.Selection(), (TGridRect{2, 1, 3, 3}));
    // A drag from (1, 4) up to (2, 2).
    QTest::mousePress(&f.grid, Qt::LeftButton, {}, f.Centre(1, 4));
    QMouseEvent move(QEvent::MouseMove, f.Centre(2, 2), f.grid.mapToGlobal(f.Centre(2, 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f.grid, &move);
    QTest::mouseRelease(&f.grid, Qt::LeftButton, {}, f.Centre(2, 2));
    EXPECT_EQ(m.Selection(), (TGridRect{1, 2, 2, 4}));
    EXPECT_EQ(m.Col(), 2);
    EXPECT_EQ(m.Row(), 2);
    EXPECT_GE(changes, 3);

    // Keys: Right moves, Shift+Down extends from there; Left stops at the fixed column.
    QTest::keyClick(&f.grid, Qt::Key_Right);
    EXPECT_EQ(m.Selection(), (TGridRect{3, 2, 3, 2}));
    QTest::keyClick(&f.grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&f.grid, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(m.Selection(), (TGridRect{2, 2, 3, 3}));
    for (int i = 0; i < 5; ++i) QTest::keyClick(&f.grid, Qt::Key_Left);
    EXPECT_EQ(m.Col(), 1);

    QTest::keyClick(&f.grid, Qt::Key_Right);
    QTest::keyClick(&f.grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&f.grid, Qt::Key_Right, Qt::ShiftModifier);
    SetClipboardText("");
    QTest::keyClick(&f.grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ClipboardText(), "2,3\t3,3\n2,4\t3,4\n");
    f.Save("string-grid-selected.png");
}

TEST(StringGridModel, CopyTextKeepsTheBlockRectangular) {
    TStringGridModel m;
    m.SetColCount(3);
    m.SetRowCount(3);
    m.SetCell(1, 1, "a\tb");
    m.SetCell(2, 1, "line\nbreak");
    EXPECT_EQ(m.CopyText({1, 1, 2, 2}), "a b\tline break\n\t\n");
    EXPECT_EQ(m.CopyText({2, 2, 9, 9}), "\n") << "limited to the grid";
    EXPECT_EQ(m.CopyText({0, 0, 0, 0}), "\n");
}

}  // namespace
}  // namespace vx
