/*
 * Connects a TStringGridModel to the screen and to the input devices. Mouse and key handlers work
 * out a target cell and hand it to MoveCurrent, which lets the model clamp the move, scroll and
 * rebuild the selection, then repaints and notifies. Painting goes the other way: PaintTo reads
 * rectangles, texts and selection from the model and draws cell by cell. The only input state held
 * here is selecting_, which links a press on a cell to the drag that follows.
 */
#include "toolkit/StringGrid.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "toolkit/Clipboard.h"

namespace vx {

TStringGrid::TStringGrid(QWidget* parent) : QWidget(parent) {
    Font.Name = "Tahoma";
    Font.Color = clWindowText;
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background of such a widget, so PaintTo has to cover the whole area
    // itself; its first fill does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStringGrid::PaintTo(TCanvas& canvas) {
    const TStringGridModel& m = model_;
    const bool focused = hasFocus();
    canvas.Brush = {Color, bsSolid};
    canvas.FillRect({0, 0, width(), height()});
    const int line = m.GridLineWidth;
    for (int row = 0; row < m.RowCount(); ++row) {
        for (int col = 0; col < m.ColCount(); ++col) {
            const TRect r = m.CellRect(col, row);
            // CellRect gives an empty rectangle for a cell scrolled away, and a width or height of
            // 0 for a hidden one.
            if (r.Right <= r.Left || r.Bottom <= r.Top) continue;  // scrolled away or hidden
            if (r.Left >= width() || r.Top >= height()) continue;
            const bool fixed = col < m.FixedCols() || row < m.FixedRows();
            TGridDrawState state = fixed ? gdFixed : 0;
            if (!fixed && m.Selection().Contains(col, row)) state |= gdSelected;
            if (!fixed && focused && col == m.Col() && row == m.Row()) state |= gdFocused;
            if (line > 0) {
                // The grid lines right of and below the cell.
                canvas.Brush = {GridLineColor, bsSolid};
                // This strip runs on to Bottom + line and so covers the corner; the one below the
                // cell can stop at Right.
                canvas.FillRect({r.Right, r.Top, r.Right + line, r.Bottom + line});
                canvas.FillRect({r.Left, r.Bottom, r.Right, r.Bottom + line});
            }
            // The clip is saved and put back for each cell. Intersecting only ever narrows it, so
            // without this the next cell would be clipped to nothing.
            const bool hadClip = canvas.HasClip();
            const TRect oldClip = canvas.ClipRect();
            canvas.IntersectClipRect(r);
            if (DefaultDrawing) {
                const bool selected = (state & gdSelected) != 0;
                canvas.Brush = {fixed ? FixedColor : selected ? SelectedColor : Color, bsSolid};
                canvas.FillRect(r);
                canvas.Font = Font;
                if (selected) canvas.Font.Color = clHighlightText;
                canvas.Brush.Style = bsClear;
                const std::string& text = m.Cell(col, row);
                if (!text.empty()) {
                    // In a row 24 high, text 14 high starts 5 pixels below the top of the cell.
                    const int y = r.Top + (r.Bottom - r.Top - canvas.TextHeight(text)) / 2;
                    canvas.TextOut(r.Left + 2, y, text);
                }
            }
            if (OnDrawCell) OnDrawCell(*this, canvas, col, row, r, state);
            if (hadClip) {
                canvas.SetClipRect(oldClip);
            } else {
                canvas.RemoveClip();
            }
        }
    }
}

void TStringGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    TCanvas canvas(painter);
    PaintTo(canvas);
}

// Shared end of every mouse and key move. It compares the state before and after, so a move that
// the clamping cancels, such as Left in the first non-fixed column, does not call
// OnSelectionChange.
void TStringGrid::MoveCurrent(int col, int row, bool extend) {
    const TGridRect before = model_.Selection();
    const int c = model_.Col(), r = model_.Row();
    model_.MoveTo(col, row, extend);
    // Uses the position read back from the model, because the requested one may lie outside the
    // grid.
    model_.MakeVisible(model_.Col(), model_.Row(), width(), height());
    if (model_.Selection() == before && model_.Col() == c && model_.Row() == r) return;
    update();
    if (OnSelectionChange) OnSelectionChange(*this);
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    // Taken for any button, before the test for the left one, so a right click focuses the grid
    // too without moving the selection.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    int col = -1, row = -1;
    if (!model_.MouseToCell(p.x(), p.y(), col, row)) return;
    // A press on a fixed cell leaves selecting_ false, so dragging on from there selects nothing.
    if (col < model_.FixedCols() || row < model_.FixedRows()) return;
    selecting_ = true;
    MoveCurrent(col, row, (event->modifiers() & Qt::ShiftModifier) != 0);
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint p = event->position().toPoint();
    int col = -1, row = -1;
    if (!model_.MouseToCell(p.x(), p.y(), col, row)) return;
    // Fixed cells are not filtered out during a drag; the model clamps them. With one fixed
    // column, dragging to column 0 in row 3 extends to column 1 in row 3.
    MoveCurrent(col, row, true);
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) selecting_ = false;
    if (OnMouseUp) {
        const QPoint p = event->position().toPoint();
        OnMouseUp(*this, MouseButtonOf(event->button()),
                  ShiftStateOf(event->modifiers(), event->buttons(), false), p.x(), p.y());
    }
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    if ((ctrl && event->key() == Qt::Key_C) || (ctrl && event->key() == Qt::Key_Insert)) {
        CopyToClipboard();
        return;
    }
    // The keys below may step one past the edge; the clamping in MoveTo brings col and row back.
    int col = model_.Col(), row = model_.Row();
    switch (event->key()) {
        case Qt::Key_Left:
            --col;
            break;
        case Qt::Key_Right:
            ++col;
            break;
        case Qt::Key_Up:
            --row;
            break;
        case Qt::Key_Down:
            ++row;
            break;
        case Qt::Key_Home:
            col = model_.FixedCols();
            if (ctrl) row = model_.FixedRows();
            break;
        case Qt::Key_End:
            col = model_.ColCount() - 1;
            if (ctrl) row = model_.RowCount() - 1;
            break;
        default:
            // Other keys go to the base class, which lets them travel on to the parent widget.
            QWidget::keyPressEvent(event);
            return;
    }
    // With Shift the block grows from the anchor; without it the anchor moves along.
    MoveCurrent(col, row, shift);
}

void TStringGrid::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a common wheel, positive when turned away from the user. A
    // delta of 240 moves the top row up by 2, and SetTopRow keeps it within the non-fixed rows.
    // The selection stays where it is.
    const int notches = event->angleDelta().y() / 120;
    if (notches == 0) return;
    model_.SetTopRow(model_.TopRow() - notches);
    update();
}

void TStringGrid::CopyToClipboard() {
    SetClipboardText(model_.SelectionText());
}

}  // namespace vx
