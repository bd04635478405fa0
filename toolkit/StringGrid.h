// An owner-drawn string grid: the cells, fixed rows and columns, sizes and selection of a
// TStringGridModel, painted through a cell hook; the mouse and the arrow keys select,
// Ctrl+C (and Ctrl+Insert) copies the selected cells as text. A widget, so its header
// includes Qt.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "toolkit/Canvas.h"
#include "toolkit/Keys.h"
#include "toolkit/StringGridModel.h"

namespace vx {

enum TGridDrawStateBits : std::uint8_t {
    gdSelected = 1,  // inside the selection
    gdFocused = 2,   // the current cell, the grid having the focus
    gdFixed = 4,     // a fixed cell
};
using TGridDrawState = std::uint8_t;

class TStringGrid : public QWidget {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget* parent = nullptr);

    // Cells, sizes and selection; after changing them call Invalidate.
    TStringGridModel& Model() { return model_; }
    const TStringGridModel& Model() const { return model_; }
    void Invalidate() { update(); }

    // Look of the default drawing.
    TColor Color = clWindow;             // normal cells
    TColor FixedColor = clBtnFace;       // fixed cells
    TColor SelectedColor = clHighlight;  // selected cells (their text in clHighlightText)
    TColor GridLineColor = clSilver;
    TFont Font;
    // The grid fills each cell (its colour by state) and writes its text 2 pixels in,
    // vertically centred, before OnDrawCell; off, OnDrawCell paints the cell alone.
    bool DefaultDrawing = true;
    // Paints a cell: rect is the cell without its grid lines; the canvas is clipped to it.
    std::function<void(TStringGrid& sender, TCanvas& canvas, int col, int row, const TRect& rect,
                       TGridDrawState state)>
        OnDrawCell;
    // The current cell or the selection changed (by the mouse or the keys).
    std::function<void(TStringGrid& sender)> OnSelectionChange;
    // Any button released over the grid, in client pixels (MouseToCell finds the cell).
    std::function<void(TStringGrid& sender, TMouseButton button, TShiftState shift, int x, int y)>
        OnMouseUp;

    // Puts the selected cells on the clipboard as text (TStringGridModel::SelectionText).
    void CopyToClipboard();
    // Paints the whole grid onto a canvas (the widget's own painting does the same).
    void PaintTo(TCanvas& canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void MoveCurrent(int col, int row, bool extend);

    TStringGridModel model_;
    bool selecting_ = false;  // the left button went down on a cell and is held
};

}  // namespace vx
