// A movable box divided into a grid of text cells: the small read-outs that float over the
// charts (the times and values under the markers). Each cell has its own text, hint, font
// colour, background, click handler and optional menu; in a text, the character after an
// "@" is drawn in the Symbol face ("@D" draws a delta). The box goes into the bottom-right
// corner of the plot rectangle at its first paint and keeps to that corner afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "charts/framework/BoxToolEx.h"

namespace vx {

class TCustomGridBoxToolEx;
class TPopupMenu;

struct TGridBoxCell {
    bool Initialized = false;
    TRect Rect;  // in chart client pixels, as of the latest paint
    std::string Text;
    std::string Hint;
    TColor FontColor = clWindowText;
    std::string FontName = "Arial";
    TFontStyles FontStyle = 0;
    TColor Color = clNone;  // behind the letters; clNone leaves the box's background
    std::function<void(TCustomGridBoxToolEx* sender)> OnClick;
    TPopupMenu* PopupMenu = nullptr;  // not owned; nullptr: the shared grid-box menu
};

class TCustomGridBoxToolEx : public TCustomBoxToolEx {
public:
    // 72 x 15, one cell, anchored to the bottom-right corner.
    explicit TCustomGridBoxToolEx(QObject* owner = nullptr);

    int Col() const { return col_; }
    int Row() const { return row_; }
    // Scales the size with the counts; cells keep their content. A count below 1 is
    // refused (false).
    bool SetColRow(int cols, int rows);

    // Cell changes between the two give one repaint at the end.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return updating_; }

    // Indices outside the table are refused (false, nothing changed).
    bool GetCell(int col, int row, TGridBoxCell& cell) const;
    bool SetCell(int col, int row, const TGridBoxCell& cell);
    bool SetCellText(int col, int row, const std::string& text);
    // Never repaints.
    bool SetCellHint(int col, int row, const std::string& text);
    bool SetCellFontColor(int col, int row, TColor color);

    // The shared grid-box menu at a screen point, for this box.
    void ShowPopup(int x, int y);
    // A command of the shared menu: group x 256 + index.
    void MenuCommand(int code);

    // Set when the box gets a chart: its next paint puts it into the plot's bottom-right
    // corner. Clearing it keeps the box where it was put.
    bool PlaceAtCorner = false;

    void SetParentChart(TChart* value) override;
    // Rows of 10 to 40 pixels; the width follows the row height and the plot width.
    void ConstrainSize(int& w, int& h) override;
    void DoBeforeDraw(TCanvas& canvas, TRect& rect) override;
    void DoMoveEnd(TShiftState shift, int x, int y) override;
    void DoRightClick(TShiftState shift, int x, int y, bool& handled) override;
    void GetHint(int x, int y, std::string& text, bool& handled) override;
    void Draw(TChart& chart, TCanvas& canvas) override;

protected:
    // A press and release at one point over a cell (left: its OnClick; right: its menu).
    void CellClick(TMouseButton button, int x, int y);

private:
    bool InTable(int col, int row) const {
        return col >= 0 && col < col_ && row >= 0 && row < row_;
    }
    void PaintChanged();
    const TGridBoxCell* CellAt(int x, int y) const;

    int col_ = 0;
    int row_ = 0;
    std::vector<std::vector<TGridBoxCell>> cells_;  // [column][row]
    bool updating_ = false;
    bool updateChanged_ = false;
};

class TGridBoxToolEx : public TCustomGridBoxToolEx {
public:
    using TCustomGridBoxToolEx::TCustomGridBoxToolEx;
    void SetCol(int value) { SetColRow(value, Row()); }
    void SetRow(int value) { SetColRow(Col(), value); }
};

// The menu shared by all grid boxes (nullptr until first shown) and the box it serves.
TPopupMenu* GridBoxPopupMenu();
TCustomGridBoxToolEx* GridBoxPopupTarget();

}  // namespace vx
