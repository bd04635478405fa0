/*
 * Holds the grid's texts in one row-major vector, with the sizes, scroll position and selection
 * beside it, and answers geometry questions from them. Changes to the counts, the fixed part or
 * the selection end in ClampState, which brings dependent indices back into range and derives sel_
 * from the current cell and the anchor. CellRect, MouseToCell and MakeVisible share one layout:
 * the fixed cells first, then those from leftCol_ or topRow_ on, each followed by a grid line. A
 * change to that layout must be made in all three.
 */
#include "toolkit/StringGridModel.h"

#include <algorithm>

namespace vx {

namespace {

// Cell() returns a reference, so the empty answer needs a string that outlives the call.
const std::string kEmpty;

}  // namespace

TStringGridModel::TStringGridModel() {
    Resize(cols_, rows_);
}

void TStringGridModel::Resize(int cols, int rows) {
    cols = std::max(1, cols);
    rows = std::max(1, rows);
    std::vector<std::string> cells(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    // Index() still uses the old cols_ here, so the members may change only after the copy. Going
    // from 5 to 3 columns, the text at column 2, row 1 moves from position 7 to 5.
    if (!cells_.empty()) {
        for (int r = 0; r < std::min(rows, rows_); ++r) {
            for (int c = 0; c < std::min(cols, cols_); ++c) {
                cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                      static_cast<std::size_t>(c)] = std::move(cells_[Index(c, r)]);
            }
        }
    }
    cells_ = std::move(cells);
    cols_ = cols;
    rows_ = rows;
    // Columns that remain keep their widths; only added ones take the default.
    colWidths_.resize(static_cast<std::size_t>(cols), defaultColWidth_);
    rowHeights_.resize(static_cast<std::size_t>(rows), defaultRowHeight_);
    ClampState();
}

// The order matters: the fixed counts are limited first because they are the lower bound for all
// the rest. Since there is at least one column and one row, a non-fixed cell always remains and no
// std::clamp gets a lower bound above its upper one.
void TStringGridModel::ClampState() {
    fixedCols_ = std::clamp(fixedCols_, 0, cols_ - 1);
    fixedRows_ = std::clamp(fixedRows_, 0, rows_ - 1);
    leftCol_ = std::clamp(leftCol_, fixedCols_, cols_ - 1);
    topRow_ = std::clamp(topRow_, fixedRows_, rows_ - 1);
    col_ = std::clamp(col_, fixedCols_, cols_ - 1);
    row_ = std::clamp(row_, fixedRows_, rows_ - 1);
    anchorCol_ = std::clamp(anchorCol_, fixedCols_, cols_ - 1);
    anchorRow_ = std::clamp(anchorRow_, fixedRows_, rows_ - 1);
    // The current cell can be any corner of the block, so the smaller and larger indices are
    // sorted out here.
    sel_ = {std::min(col_, anchorCol_), std::min(row_, anchorRow_), std::max(col_, anchorCol_),
            std::max(row_, anchorRow_)};
}

void TStringGridModel::SetColCount(int value) {
    Resize(value, rows_);
}

void TStringGridModel::SetRowCount(int value) {
    Resize(cols_, value);
}

void TStringGridModel::SetFixedCols(int value) {
    fixedCols_ = std::max(0, value);
    ClampState();
}

void TStringGridModel::SetFixedRows(int value) {
    fixedRows_ = std::max(0, value);
    ClampState();
}

void TStringGridModel::DeleteRow(int row) {
    // Refuses fixed rows, rows outside the grid and the last non-fixed row. With 1 fixed row and 2
    // rows in all, nothing is deleted.
    if (row < fixedRows_ || row >= rows_ || rows_ - 1 <= fixedRows_) return;
    const auto at = cells_.begin() + static_cast<std::ptrdiff_t>(Index(0, row));
    // A row is cols_ neighbouring strings, so erasing them moves the rows below up without any
    // reindexing.
    cells_.erase(at, at + cols_);
    rowHeights_.erase(rowHeights_.begin() + row);
    --rows_;
    // If the current cell was in the last row, it moves up with the new end: row 4 of 5 becomes
    // row 3 of 4.
    ClampState();
}

const std::string& TStringGridModel::Cell(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return kEmpty;
    return cells_[Index(col, row)];
}

void TStringGridModel::SetCell(int col, int row, std::string_view text) {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return;
    cells_[Index(col, row)] = text;
}

void TStringGridModel::Clear() {
    for (std::string& s : cells_) s.clear();
}

void TStringGridModel::SetDefaultColWidth(int value) {
    defaultColWidth_ = std::max(0, value);
    // Widths set for single columns are overwritten as well.
    std::fill(colWidths_.begin(), colWidths_.end(), defaultColWidth_);
}

void TStringGridModel::SetDefaultRowHeight(int value) {
    defaultRowHeight_ = std::max(0, value);
    std::fill(rowHeights_.begin(), rowHeights_.end(), defaultRowHeight_);
}

int TStringGridModel::ColWidth(int col) const {
    return col >= 0 && col < cols_ ? colWidths_[static_cast<std::size_t>(col)] : 0;
}

int TStringGridModel::RowHeight(int row) const {
    return row >= 0 && row < rows_ ? rowHeights_[static_cast<std::size_t>(row)] : 0;
}

void TStringGridModel::SetColWidth(int col, int width) {
    if (col >= 0 && col < cols_) colWidths_[static_cast<std::size_t>(col)] = std::max(0, width);
}

void TStringGridModel::SetRowHeight(int row, int height) {
    if (row >= 0 && row < rows_) rowHeights_[static_cast<std::size_t>(row)] = std::max(0, height);
}

void TStringGridModel::SetLeftCol(int col) {
    // Never below the fixed columns, which are laid out on their own and would otherwise be
    // counted twice.
    leftCol_ = std::clamp(col, fixedCols_, cols_ - 1);
}

void TStringGridModel::SetTopRow(int row) {
    topRow_ = std::clamp(row, fixedRows_, rows_ - 1);
}

TRect TStringGridModel::CellRect(int col, int row) const {
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_) return {};
    if ((col >= fixedCols_ && col < leftCol_) || (row >= fixedRows_ && row < topRow_)) return {};
    // Fixed cells first, then the shown ones from LeftCol / TopRow on.
    const auto offset = [&](int index, int fixed, int first, auto size) {
        int p = 0;
        for (int i = 0; i < std::min(index, fixed); ++i) p += size(i) + GridLineWidth;
        for (int i = first; i < index; ++i) p += size(i) + GridLineWidth;
        return p;
    };
    const int x = offset(col, fixedCols_, leftCol_, [&](int i) { return ColWidth(i); });
    const int y = offset(row, fixedRows_, topRow_, [&](int i) { return RowHeight(i); });
    return {x, y, x + ColWidth(col), y + RowHeight(row)};
}

bool TStringGridModel::MouseToCell(int x, int y, int& col, int& row) const {
    col = row = -1;
    const auto find = [&](int p, int count, int fixed, int first, auto size) {
        int at = 0;
        for (int i = 0; i < count; ++i) {
            // Scrolled-away cells take no room, just as in CellRect.
            if (i >= fixed && i < first) continue;
            const int end = at + size(i);
            // The far edge is exclusive: with widths of 64 and lines of 1, x = 63 is column 0, 64
            // is the line and 65 starts the next shown column. A hidden cell has no width and
            // cannot be hit.
            if (p >= at && p < end) return i;
            at = end + GridLineWidth;
            if (at > p) break;  // on a grid line
        }
        return -1;
    };
    if (x < 0 || y < 0) return false;
    const int c = find(x, cols_, fixedCols_, leftCol_, [&](int i) { return ColWidth(i); });
    const int r = find(y, rows_, fixedRows_, topRow_, [&](int i) { return RowHeight(i); });
    if (c < 0 || r < 0) return false;
    col = c;
    row = r;
    return true;
}

void TStringGridModel::MakeVisible(int col, int row, int clientWidth, int clientHeight) {
    const auto fit = [&](int index, int fixed, int& first, int client, auto size) {
        // Fixed cells are always in view, so this direction does not scroll for them.
        if (index < fixed) return;
        if (index < first) {
            first = index;
            return;
        }
        int fixedSize = 0;
        for (int i = 0; i < fixed; ++i) fixedSize += size(i) + GridLineWidth;
        // Move the first shown one on until the cell's far edge is inside.
        while (first < index) {
            int end = fixedSize;
            for (int i = first; i <= index; ++i) end += size(i) + GridLineWidth;
            if (end <= client) break;
            ++first;
        }
    };
    fit(col, fixedCols_, leftCol_, clientWidth, [&](int i) { return ColWidth(i); });
    fit(row, fixedRows_, topRow_, clientHeight, [&](int i) { return RowHeight(i); });
}

void TStringGridModel::MoveTo(int col, int row, bool extend) {
    col_ = std::clamp(col, fixedCols_, cols_ - 1);
    row_ = std::clamp(row, fixedRows_, rows_ - 1);
    // With extend the anchor stays put, so repeated moves can grow the block, shrink it or turn it
    // over to the other side.
    if (!extend) {
        anchorCol_ = col_;
        anchorRow_ = row_;
    }
    ClampState();
}

// Takes the corners in any order. The top left one becomes the anchor and the bottom right one the
// current cell, so a later extending move changes the block from its bottom right corner.
void TStringGridModel::SetSelection(const TGridRect& rect) {
    anchorCol_ = std::min(rect.Left, rect.Right);
    anchorRow_ = std::min(rect.Top, rect.Bottom);
    col_ = std::max(rect.Left, rect.Right);
    row_ = std::max(rect.Top, rect.Bottom);
    ClampState();
}

std::string TStringGridModel::CopyText(const TGridRect& rect) const {
    const int l = std::max(0, std::min(rect.Left, rect.Right));
    const int r = std::min(cols_ - 1, std::max(rect.Left, rect.Right));
    const int t = std::max(0, std::min(rect.Top, rect.Bottom));
    const int b = std::min(rows_ - 1, std::max(rect.Top, rect.Bottom));
    std::string out;
    for (int row = t; row <= b; ++row) {
        for (int col = l; col <= r; ++col) {
            if (col > l) out += '\t';
            // A tab or line break inside a cell would break the block apart.
            for (const char ch : Cell(col, row))
                out += ch == '\t' || ch == '\n' || ch == '\r' ? ' ' : ch;
        }
        // The last row gets its line break too: a block of a, b over c, d has two tabs and two
        // line breaks.
        out += '\n';
    }
    return out;
}

}  // namespace vx
