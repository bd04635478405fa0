// The string grid without its widget: cells of text in columns and rows, the fixed columns
// and rows at the top left, column widths and row heights, the selection and the copy of
// cells as text. The widget (StringGrid.h) paints and takes the input; everything it works
// out is here, so tests need no screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/Geometry.h"

namespace vx {

// A block of cells, both ends included (Left..Right columns, Top..Bottom rows).
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool Contains(int col, int row) const {
        return col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
    friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

class TStringGridModel {
public:
    static constexpr int kDefaultColWidth = 64;
    static constexpr int kDefaultRowHeight = 24;

    TStringGridModel();

    // ---- Size; cells keep their texts where they remain ----
    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    void SetColCount(int value);  // at least 1
    void SetRowCount(int value);  // at least 1
    // Fixed columns and rows stand at the left and top, are never selected and do not
    // scroll; always fewer than the columns and rows (the counts are limited to that).
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int value);
    void SetFixedRows(int value);
    // Removes a row (the rows below move up); the fixed rows and the last row stay.
    void DeleteRow(int row);

    // ---- Texts; cells outside the grid read empty and ignore writes ----
    const std::string& Cell(int col, int row) const;
    void SetCell(int col, int row, std::string_view text);
    void Clear();  // every cell empty

    // ---- Sizes in pixels; a grid line of GridLineWidth follows each cell ----
    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultColWidth(int value);   // every column takes it
    void SetDefaultRowHeight(int value);  // every row takes it
    int ColWidth(int col) const;
    int RowHeight(int row) const;
    void SetColWidth(int col, int width);  // negative reads as 0 (a hidden column)
    void SetRowHeight(int row, int height);
    int GridLineWidth = 1;

    // ---- Scrolling: the first non-fixed column and row shown ----
    int LeftCol() const { return leftCol_; }
    int TopRow() const { return topRow_; }
    void SetLeftCol(int col);
    void SetTopRow(int row);

    // ---- Geometry (client pixels) ----
    // The rectangle of a cell (without its grid lines); empty for a cell scrolled away.
    TRect CellRect(int col, int row) const;
    // The cell under a point; false (and -1, -1) outside every cell shown.
    bool MouseToCell(int x, int y, int& col, int& row) const;
    // Scrolls so that the cell is wholly inside a client area of the given size.
    void MakeVisible(int col, int row, int clientWidth, int clientHeight);

    // ---- Selection: a block of non-fixed cells around the current cell ----
    int Col() const { return col_; }
    int Row() const { return row_; }
    const TGridRect& Selection() const { return sel_; }
    // The current cell becomes (col, row), clamped to the non-fixed cells; with extend the
    // block reaches from the anchor (the current cell of the last plain move) to it.
    void MoveTo(int col, int row, bool extend);
    void SetSelection(const TGridRect& rect);
    // The texts of a block: cells separated by a tab, rows ended by a line break (what a
    // spreadsheet takes from the clipboard; tabs and line breaks inside a cell become
    // blanks). Limited to the grid.
    std::string CopyText(const TGridRect& rect) const;
    std::string SelectionText() const { return CopyText(sel_); }

private:
    std::size_t Index(int col, int row) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols_) +
               static_cast<std::size_t>(col);
    }
    void Resize(int cols, int rows);
    void ClampState();

    int cols_ = 5;
    int rows_ = 5;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    std::vector<std::string> cells_;
    int defaultColWidth_ = kDefaultColWidth;
    int defaultRowHeight_ = kDefaultRowHeight;
    std::vector<int> colWidths_;
    std::vector<int> rowHeights_;
    int leftCol_ = 1;
    int topRow_ = 1;
    int col_ = 1;
    int row_ = 1;
    int anchorCol_ = 1;
    int anchorRow_ = 1;
    TGridRect sel_{1, 1, 1, 1};
};

}  // namespace vx
