/*
 * Scales and paints the rows of a box. RowScaleOf derives the row size from height and row count,
 * and the symbol, shading and text functions draw with sizes taken from it. Each drawing function
 * for symbols returns the width it used, so that a caller can place what follows. The functions
 * change the pen, brush and font of the canvas without saving them, so a caller has to set its own
 * again.
 */
#include "charts/tools/AxisBoxRows.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "toolkit/GeneralCanvas.h"

namespace vx::axisbox {

namespace {
int Round(double v) {
    return static_cast<int>(std::lround(v));
}
// An even width has a whole half, which puts the tip of a triangle exactly over its middle.
int UpToEven(int v) {
    return v % 2 ? v + 1 : v;
}
}  // namespace

// Two pixels per row are set aside before the rest is split into tenths. A height of 48 with 4
// rows gives (48 - 8) / 40 = 1, so R is 10 and TextOffset -2. The lower limits prevent a division
// by zero and a scale of zero or less.
TRowScale RowScaleOf(int paintedHeight, int rows) {
    rows = std::max(rows, 1);
    TRowScale sc;
    sc.S = std::max(static_cast<double>(paintedHeight - 2 * rows) / (10.0 * rows), 0.1);
    sc.R = Round(10 * sc.S);
    sc.TextOffset = -Round(sc.S) - 1;
    return sc;
}

TFont RowFont(double s, TColor color, bool bold) {
    TFont f;
    f.Name = "Arial";
    f.Style = bold ? fsBold : 0;
    f.Color = color;
    // At least 1, because a height of 0 would ask for a default size.
    f.SetHeight(-std::max(Round(10 * s), 1));
    return f;
}

// Repeats the width rules of DrawSignalSymbol for the arrows and the DC sign, so change both
// together. The other rows get the nominal 6 s here, while drawing returns the measured text
// width.
int SignalSymbolWidth(TSignalOption row, double s) {
    const int b = Round(6 * s);
    switch (row) {
        case soMaximum:
        case soMinimum:
            return UpToEven(b);
        case soDC:
            return b - b % 5 + 5;
        default:
            return b;
    }
}

int DrawSignalSymbol(TCanvas& canvas, TSignalOption row, int x, int y, const TRowScale& sc,
                     TColor symbolColor, TColor rectColor) {
    const double s = sc.S;
    const int r = sc.R;
    canvas.Pen = {symbolColor, 1, psSolid, pmCopy};
    canvas.Brush = {symbolColor, bsSolid};
    switch (row) {
        case soMaximum:
        case soMinimum: {
            // The stem is 2 w + 1 wide and so stays centred under the tip: 1 pixel at s = 1 (b 6,
            // w 0), 3 pixels at s = 2.2 (b 14, w 1).
            const int b = UpToEven(Round(6 * s)), d = b / 2, w = b / 8;
            if (row == soMaximum) {
                const std::array<TPoint, 3> t{{{x, y + d}, {x + d, y}, {x + b, y + d}}};
                canvas.Polygon(t);
                canvas.FillRect({x + d - w, y + d, x + d + w + 1, y + r});
            } else {
                const std::array<TPoint, 3> t{{{x, y + r - d}, {x + d, y + r}, {x + b, y + r - d}}};
                canvas.Polygon(t);
                canvas.FillRect({x + d - w, y, x + d + w + 1, y + r - d});
            }
            return b;
        }
        case soDC: {
            const int b = Round(6 * s);
            // The next multiple of 5 above b, so that three dashes and two gaps of width t fill
            // the bar exactly. At s = 1, b is 6, c 10 and t 2, with dashes at 0, 4 and 8.
            const int c = b - b % 5 + 5, t = std::max(c / 5, 1);
            const int top = y + Round(3 * s);
            canvas.FillRect({x, top, x + c, top + t});
            for (int k = 0; k < 3; ++k)
                canvas.FillRect({x + 2 * k * t, top + 2 * t, x + 2 * k * t + t, top + 3 * t});
            return c;
        }
        case soAC: {
            canvas.Font = RowFont(s, s < 1.5 ? rectColor : symbolColor, true);
            canvas.Brush = {clWhite, bsClear};
            canvas.TextOut(x, y - Round(2 * s) + sc.TextOffset, "~");
            return canvas.TextWidth("~");
        }
        default: {
            static constexpr const char* letters[3] = {"F", "D", "T"};
            canvas.Font = RowFont(s, rectColor);
            canvas.Brush = {clWhite, bsClear};
            // Relies on soFreq and the two options after it being consecutive; another value would
            // index outside the array.
            const char* l = letters[row - soFreq];
            canvas.TextOut(x, y + sc.TextOffset, l);
            return canvas.TextWidth(l);
        }
    }
}

// Uses the caller's pen, brush and font colours. Rows 0 and 1 need a solid brush on entry to fill
// the triangle.
int DrawMarkerSymbol(TCanvas& canvas, int row, int x, int y, const TRowScale& sc) {
    const double s = sc.S;
    const int r = sc.R;
    const int c = UpToEven(Round(0.8 * 6 * s)), e = c / 2, w = c / 20;
    if (row == 2) {
        // The difference: a triangle outline.
        const int top = s > 1 ? y + 2 : y;
        canvas.Pen.Width = std::max(Round(s / 2), 1);
        canvas.Brush.Style = bsClear;
        const std::array<TPoint, 3> t{{{x, y + r - 1}, {x + e, top}, {x + c, y + r - 1}}};
        canvas.Polygon(t);
        // Goes back to fixed values, width 1 and a solid brush, not to what the caller had set.
        canvas.Pen.Width = 1;
        canvas.Brush.Style = bsSolid;
        return c;
    }
    const std::array<TPoint, 3> t{{{x, y}, {x + e, y + e}, {x + c, y}}};
    canvas.Polygon(t);
    canvas.FillRect({x + e - w, y, x + e + w + 1, y + r - 2});
    // The digit right of the stem.
    const int dx = x + e + w + 2, dh = std::max(r / 2, 4), dw = std::max(dh / 2, 2);
    const int dy = y + r - 2 - dh;
    // From scale 2 on the digit is written as text, below that it is drawn with lines. The width
    // is measured on "2" for both markers, so their symbols are equally wide.
    if (s >= 2) {
        canvas.Font.SetHeight(-std::max(Round(5 * s), 1));
        canvas.Brush.Style = bsClear;
        canvas.TextOut(dx, dy - Round(s), row == 0 ? "1" : "2");
        canvas.Brush.Style = bsSolid;
        return dx + canvas.TextWidth("2") - x;
    }
    if (row == 0) {
        canvas.MoveTo(dx, dy + 1);
        canvas.LineTo(dx + dw / 2, dy);
        canvas.LineTo(dx + dw / 2, dy + dh);
    } else {
        canvas.Arc(dx, dy, dx + dw + 1, dy + dh / 2 + 1, dx + dw, dy + dh / 2, dx, dy + dh / 4);
        canvas.MoveTo(dx + dw, dy + dh / 2);
        canvas.LineTo(dx, dy + dh);
        canvas.LineTo(dx + dw + 1, dy + dh);
    }
    return dx + dw + 1 - x;
}

void ShadeRows(TCanvas& canvas, const TRect& box, int columnRight, const std::vector<int>& ys,
               const TRowScale& sc, TColor color) {
    FillCanvasRectAlpha(canvas, {box.Left, box.Top, columnRight, box.Bottom - 1}, color, 90);
    // Starts at the second row. With R 10 and a row at y 20 the band covers 18 up to 29, reaching
    // into the spacing between rows.
    for (std::size_t k = 1; k < ys.size(); k += 2)
        FillCanvasRectAlpha(canvas, {box.Left, ys[k] - 2, box.Right, ys[k] + sc.R - 1}, color, 95);
}

void WriteRowTexts(TCanvas& canvas, const TRect& box, int x, const std::vector<int>& ys,
                   const std::vector<TSortValue>& rows, bool sorted, int textOffset) {
    canvas.Brush = {clWhite, bsClear};
    // The shorter list decides, so a row lacking a position or a text is left out.
    const std::size_t n = std::min(ys.size(), rows.size());
    if (!sorted) {
        for (std::size_t k = 0; k < n; ++k)
            canvas.TextRect(box, x, ys[k] + textOffset, rows[k].Value);
        return;
    }
    for (std::size_t k = 0; k < n; ++k) canvas.TextRect(box, x, ys[k] + textOffset, rows[k].Sign);
    // Room for a minus is kept even if no row has a sign, which keeps the magnitudes aligned.
    x += canvas.TextWidth("-");
    int widest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        canvas.TextRect(box, x, ys[k] + textOffset, rows[k].Value);
        widest = std::max(widest, canvas.TextWidth(rows[k].Value));
    }
    // The units need the widest magnitude of all rows, hence a separate pass after the values.
    x += canvas.TextWidth(" ") + widest;
    for (std::size_t k = 0; k < n; ++k) canvas.TextRect(box, x, ys[k] + textOffset, rows[k].Unit);
}

}  // namespace vx::axisbox
