/*
 * Keeps a table of text cells, sizes the box to suit its rows and columns, paints it and routes
 * mouse clicks and hints to the cell under the pointer. Draw computes each cell's rectangle and
 * stores it in the cell; CellAt searches those rectangles, so hit testing reflects the latest
 * paint. Setters that change what is visible go through PaintChanged, which holds the repaint back
 * between BeginUpdate and EndUpdate. A new parent chart arms PlaceAtCorner, and the next
 * DoBeforeDraw uses it up.
 */
#include "charts/framework/GridBoxToolEx.h"

#include <QPoint>
#include <algorithm>
#include <cmath>

#include "charts/framework/BoxResources.h"
#include "charts/framework/MenuEx.h"
#include "charts/pack/Chart.h"
#include "toolkit/Menus.h"

namespace vx {

namespace {

// The length of the UTF-8 character that starts with lead.
std::size_t CharLength(unsigned char lead) {
    // Tested from the highest range down, as each bound also admits the ones above it. A Cyrillic
    // lead byte such as 0xD0 gives 2; ASCII and a stray continuation byte give 1.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

// Width and Height must be set before SetColRow, which passes them through ConstrainSize. The
// counts are still 0 there, so 72 x 15 is not scaled.
TCustomGridBoxToolEx::TCustomGridBoxToolEx(QObject* owner) : TCustomBoxToolEx(owner) {
    Width = 72;
    Height = 15;
    AutoAnchors = false;
    Anchors = akRight | akBottom;
    SnapToRect = false;
    SetColRow(1, 1);
    InitBoxMenuBitmaps();
}

bool TCustomGridBoxToolEx::SetColRow(int cols, int rows) {
    if (cols < 1 || rows < 1) return false;  // the size rule divides by the counts
    if (cols == col_ && rows == row_) return true;
    // Each cell keeps its share of the size: a box 72 wide going from one column to three becomes
    // 216. A count of 0 occurs just on the constructor's call, where there is nothing to scale
    // from.
    if (col_ != 0) Width = RoundEven(static_cast<double>(cols) * Width / col_);
    if (row_ != 0) Height = RoundEven(static_cast<double>(rows) * Height / row_);
    col_ = cols;
    row_ = rows;
    // Shrinking discards the cells cut off; growing again brings blank ones, not the old content.
    cells_.resize(static_cast<std::size_t>(cols));
    const TFont& menuFont = MenuExLook().Font;
    for (auto& column : cells_) {
        column.resize(static_cast<std::size_t>(rows));
        for (auto& cell : column) {
            // Cells that already hold content are passed over. New ones take colour and style from
            // the menu font but keep the default face name.
            if (cell.Initialized) continue;
            cell = {};
            cell.Initialized = true;
            cell.FontColor = menuFont.Color;
            cell.FontStyle = menuFont.Style;
        }
    }
    // Runs after the counts are stored, because the limits depend on them; both sizes are
    // corrected in place.
    ConstrainSize(Width, Height);
    // Calls Changed directly, so a resize is not held back by BeginUpdate.
    Changed();
    return true;
}

// A flag, not a counter: pairs must not be nested, since the first EndUpdate ends the update for
// all.
void TCustomGridBoxToolEx::BeginUpdate() {
    updating_ = true;
    updateChanged_ = false;
}

void TCustomGridBoxToolEx::EndUpdate() {
    updating_ = false;
    if (updateChanged_) Changed();
}

// Notes the change in any case, so that EndUpdate knows whether a repaint is due.
void TCustomGridBoxToolEx::PaintChanged() {
    updateChanged_ = true;
    if (!updating_) Changed();
}

// Hands out a copy; on a refused index the caller's cell stays as it was.
bool TCustomGridBoxToolEx::GetCell(int col, int row, TGridBoxCell& cell) const {
    if (!InTable(col, row)) return false;
    cell = cells_[col][row];
    return true;
}

bool TCustomGridBoxToolEx::SetCell(int col, int row, const TGridBoxCell& cell) {
    if (!InTable(col, row)) return false;
    TGridBoxCell& c = cells_[col][row];
    // Compares just the fields Draw uses. A new hint, click handler or menu is stored without a
    // repaint.
    const bool paint = c.Text != cell.Text || c.FontColor != cell.FontColor ||
                       c.FontName != cell.FontName || c.FontStyle != cell.FontStyle ||
                       c.Color != cell.Color;
    // Replaces everything, Rect and Initialized included, so a caller who wants to alter one part
    // should start from GetCell.
    c = cell;
    if (paint) PaintChanged();
    return true;
}

bool TCustomGridBoxToolEx::SetCellText(int col, int row, const std::string& text) {
    if (!InTable(col, row)) return false;
    TGridBoxCell& c = cells_[col][row];
    // True means that the cell exists, not that its text changed; read-outs that set the same text
    // repeatedly cost no repaint.
    if (c.Text == text) return true;
    c.Text = text;
    PaintChanged();
    return true;
}

bool TCustomGridBoxToolEx::SetCellHint(int col, int row, const std::string& text) {
    if (!InTable(col, row)) return false;
    cells_[col][row].Hint = text;
    return true;
}

bool TCustomGridBoxToolEx::SetCellFontColor(int col, int row, TColor color) {
    if (!InTable(col, row)) return false;
    TGridBoxCell& c = cells_[col][row];
    if (c.FontColor == color) return true;
    c.FontColor = color;
    // The colour of an empty cell cannot be seen, so it is kept silently for the text that comes
    // later.
    if (!c.Text.empty()) PaintChanged();
    return true;
}

void TCustomGridBoxToolEx::SetParentChart(TChart* value) {
    PlaceAtCorner = true;
    TCustomBoxToolEx::SetParentChart(value);
}

void TCustomGridBoxToolEx::ConstrainSize(int& w, int& h) {
    // Without counts there are no limits to work out, and the division below needs a row.
    if (row_ < 1 || col_ < 1) return;
    h = std::clamp(h, 10 * row_, 40 * row_);
    // After the clamp f lies between 1 and 4 and ties the width to the row height. Two rows and
    // two columns at h = 30 give f = 1.5, so a width from 18 to 270, the upper limit cut to the
    // chart's width.
    const double f = static_cast<double>(h) / (10 * row_);
    const int minWidth = RoundEven(f * 6 * col_);
    int maxWidth = RoundEven(f * 90 * col_);
    if (const TChart* c = ParentChart()) maxWidth = std::min(maxWidth, c->ChartWidth());
    w = std::max(w, minWidth);
    // A drag cannot widen the box past the maximum; a box already wider does not jump back.
    if (DragMode == dmSize && w > PrevWidth && w > maxWidth) w = std::max(PrevWidth, maxWidth);
}

void TCustomGridBoxToolEx::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    TCustomBoxToolEx::DoBeforeDraw(canvas, rect);
    if (!PlaceAtCorner) return;
    if (const TChart* c = ParentChart()) {
        // With the plot's corner at (800, 600), a 72 x 15 box lands at (728, 585).
        LeftEx = c->ChartRect().Right - Width;
        TopEx = c->ChartRect().Bottom - Height;
    }
    PlaceAtCorner = false;
    // The rectangle handed in belongs to the old position; it is rebuilt so that this very paint
    // already uses the corner.
    rect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
}

void TCustomGridBoxToolEx::DoMoveEnd(TShiftState shift, int x, int y) {
    TCustomBoxToolEx::DoMoveEnd(shift, x, y);
    // Just a release on the exact point of the press is a click; a shift of one pixel makes it a
    // move and no handler runs.
    if (x == DownPoint.X && y == DownPoint.Y) CellClick(mbLeft, x, y);
}

void TCustomGridBoxToolEx::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    // Set whether or not a cell was hit, so a right click on the box counts as handled even
    // between cells.
    handled = true;
    CellClick(mbRight, x, y);
}

// The pointer refers into cells_, so it must not be kept across a SetColRow.
const TGridBoxCell* TCustomGridBoxToolEx::CellAt(int x, int y) const {
    for (const auto& column : cells_)
        for (const auto& cell : column)
            if (cell.Rect.Contains({x, y})) return &cell;
    return nullptr;
}

void TCustomGridBoxToolEx::CellClick(TMouseButton button, int x, int y) {
    TChart* chart = ParentChart();
    const TGridBoxCell* cell = CellAt(x, y);
    if (!chart || !cell) return;
    // Cells are in chart client pixels, while menus open at a screen point.
    const QPoint screen = chart->mapToGlobal(QPoint(x, y));
    if (button == mbLeft) {
        if (cell->OnClick) cell->OnClick(this);
    } else if (button == mbRight) {
        if (cell->PopupMenu)
            cell->PopupMenu->PopupNonModal({screen.x(), screen.y()}, TPM_LEFTALIGN, {});
        else
            ShowPopup(screen.x(), screen.y());
    }
}

void TCustomGridBoxToolEx::GetHint(int x, int y, std::string& text, bool& handled) {
    // No cell hint while the box is dragged or disabled. Such cases, and cells with an empty hint,
    // fall through to the base class.
    if (Enabled && !Dragging()) {
        if (const TGridBoxCell* cell = CellAt(x, y); cell && !cell->Hint.empty()) {
            text = cell->Hint;
            handled = true;
        }
    }
    if (!handled) TCustomBoxToolEx::GetHint(x, y, text, handled);
}

void TCustomGridBoxToolEx::Draw(TChart& chart, TCanvas& canvas) {
    TCustomBoxToolEx::Draw(chart, canvas);
    if (!ParentChart()) return;
    const TRect& b = BoxRect;
    // Borders along one axis: from start + 1, each part ending at its rounded share.
    const auto borders = [](int start, int end, int size, int count) {
        std::vector<std::pair<int, int>> out;
        int x = start + 1;
        for (int i = 0; i < count; ++i) {
            // Rounds the running share, not each part, so errors do not add up: size 72 from 100
            // in three parts gives 101..124, 125..148, 149..172.
            const int e =
                std::min(start + RoundEven(static_cast<double>(i + 1) * size / count), end);
            if (i < count - 1) {
                out.emplace_back(x, e);
                x = e + 1;
            } else {
                out.emplace_back(x, end);
            }
        }
        return out;
    };
    const auto cols = borders(b.Left, b.Right, Width, col_);
    const auto rows = borders(b.Top, b.Bottom, Height, row_);
    // round (4 - row height): a negative size, the font's cell height in points.
    const int size = RoundEven(static_cast<double>(40 * row_ - 10 * Height) / (10 * row_));
    // Points to pixels at 96 dpi: a row 15 high gives size -11, hence a height of 15 pixels.
    const int cellHeight = static_cast<int>(std::lround(-size * 96.0 / 72.0));
    constexpr unsigned format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    for (int i = 0; i < col_; ++i) {
        for (int j = 0; j < row_; ++j) {
            TGridBoxCell& cell = cells_[i][j];
            cell.Rect = {cols[i].first, rows[j].first, cols[i].second, rows[j].second};
            canvas.Brush =
                cell.Color == clNone ? TBrush{clWhite, bsClear} : TBrush{cell.Color, bsSolid};
            canvas.Font.Name = cell.FontName;
            canvas.Font.Color = cell.FontColor;
            canvas.Font.Style = cell.FontStyle;
            canvas.Font.SetHeight(cellHeight);
            TRect r = cell.Rect;
            const std::string& text = cell.Text;
            const std::size_t at = text.find('@');
            // A text without "@", or with its first one at the very end, is drawn as it stands,
            // sign included.
            if (at == std::string::npos || at + 1 == text.size()) {
                TRect t = r;
                canvas.DrawText(text, t, format);
                continue;
            }
            const std::string before = text.substr(0, at);
            // "t@Dx" splits into "t", "D" and "x". Just the first "@" counts; a later one stays in
            // the rest and is drawn literally.
            const std::size_t len = CharLength(static_cast<unsigned char>(text[at + 1]));
            const std::string symbol = text.substr(at + 1, len);
            // The min guards against a text cut inside a UTF-8 character, where substr would
            // otherwise throw for a start past the end.
            const std::string rest = text.substr(std::min(text.size(), at + 1 + len));
            if (!before.empty()) {
                TRect t = r;
                canvas.DrawText(before, t, format);
                // Measured while the cell's own face is still selected; after the switch to Symbol
                // the width would be wrong.
                r.Left += canvas.TextWidth(before);
            }
            canvas.Font.Name = "Symbol";
            TRect t = r;
            canvas.DrawText(symbol, t, format);
            r.Left += canvas.TextWidth(symbol);
            canvas.Font.Name = cell.FontName;
            if (!rest.empty()) {
                t = r;
                canvas.DrawText(rest, t, format);
            }
        }
    }
}

}  // namespace vx
