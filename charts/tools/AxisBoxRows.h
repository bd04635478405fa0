// The rows of the signal and marker boxes: the scale of a row from the box height, the
// shaded symbol column and every second row, the symbols, and the value texts in one or in
// three aligned columns.
#pragma once

#include <string>
#include <vector>

#include "charts/tools/AxisSignalMeasure.h"
#include "toolkit/Canvas.h"

namespace vx::axisbox {

// s: pixels per tenth of a row; r: row height; the symbol size is 6 s.
struct TRowScale {
    double S = 1;
    int R = 10;
    int TextOffset = -2;
};
TRowScale RowScaleOf(int paintedHeight, int rows);

// Symbols of the signal box rows (soMaximum .. soTimp) and of the marker box rows (0 marker
// 1, 1 marker 2, 2 difference), drawn at (x, y); each returns its width.
int SignalSymbolWidth(TSignalOption row, double s);
int DrawSignalSymbol(TCanvas& canvas, TSignalOption row, int x, int y, const TRowScale& sc,
                     TColor symbolColor, TColor rectColor);
int DrawMarkerSymbol(TCanvas& canvas, int row, int x, int y, const TRowScale& sc);

// The symbol column and the bands of every second row.
void ShadeRows(TCanvas& canvas, const TRect& box, int columnRight, const std::vector<int>& ys,
               const TRowScale& sc, TColor color);

// Writes the rows' texts at x: with sorted the sign, magnitude and unit columns, else the
// single texts (Value of each).
void WriteRowTexts(TCanvas& canvas, const TRect& box, int x, const std::vector<int>& ys,
                   const std::vector<TSortValue>& rows, bool sorted, int textOffset);

// The value font for a row scale: Arial, character height round(10 s).
TFont RowFont(double s, TColor color, bool bold = false);

}  // namespace vx::axisbox
