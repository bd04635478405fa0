/*
 * Paints the printed page: a title, the results table at the left and the charts stacked to its
 * right. The table comes from a finished TPwrGrid, whose colour marks are turned into greys, and
 * its screen sizes are scaled by how much larger the letter W is on the device. The font therefore
 * has to be set before anything is measured. The position runs on from title to table, and the
 * right edge of the table decides how much width the charts get.
 */
#include "analyses/electrical/PwrPrint.h"

#include <algorithm>
#include <cmath>

#include "analyses/electrical/PwrCharts.h"

namespace vx {

namespace {

// Equal channels give pure greys; the darker one stands for the stronger deviation.
constexpr TColor kGreyNormal = 0xE0E0E0;
constexpr TColor kGreyOuter = 0xB0B0B0;
constexpr TColor kGreyFixed = 0xD0D0D0;

// Leaves the brush clear so that the text does not paint over its background; callers set bsSolid
// again before the next filled rectangle. Text larger than the rectangle sticks out evenly on both
// sides.
void CentredText(TCanvas& canvas, const TRect& r, const std::string& text) {
    canvas.Brush.Style = bsClear;
    canvas.TextOut(r.Left + (r.Width() - canvas.TextWidth(text)) / 2,
                   r.Top + (r.Height() - canvas.TextHeight(text)) / 2, text);
}

}  // namespace

// The section grey lies between the two tolerance greys; a cell without a mark stays white.
TColor PwrPrintColour(TPwrCellColour colour) {
    switch (colour) {
        case TPwrCellColour::OutsideNormal:
            return kGreyNormal;
        case TPwrCellColour::OutsideOuter:
            return kGreyOuter;
        case TPwrCellColour::Fixed:
            return kGreyFixed;
        default:
            return clWhite;
    }
}

// Draws five squares from the right edge leftwards, grade 9 labelled 5 down to grade 5 labelled 1.
// With a line height of 20 each step is 25 and the legend takes 120 pixels. Below a height of 4
// the squares are taller than the line.
void PaintPwrMapLegend(TCanvas& canvas, const TRect& line) {
    const int side = std::max(4, line.Height());
    int x = line.Right;
    for (int grade = 9; grade >= 5; --grade) {
        x -= side;
        const TRect box{x, line.Top, x + side, line.Top + side};
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = PwrGradeColour(grade);
        canvas.Pen.Color = clBlack;
        canvas.Rectangle(box);
        CentredText(canvas, box, std::to_string(grade - 4));
        x -= side / 4;
    }
}

void PaintPwrPage(TCanvas& canvas, const TPwrPage& page, double pixelsPerMm) {
    canvas.Font = {};
    if (!page.FontName.empty()) canvas.Font.Name = page.FontName;
    // 8 points at the device's resolution.
    canvas.Font.Size = -static_cast<int>(std::lround(8 * pixelsPerMm * 25.4 / 72));
    canvas.Font.Color = clBlack;
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = 1;
    // Ratio of the letter on the device to its size on the screen, separately for width and
    // height, so cells keep their proportion to the text. The lower bound of 1 avoids a division
    // by zero.
    const double sx = static_cast<double>(canvas.TextWidth("W")) / std::max(1, page.ScreenW);
    const double sy = static_cast<double>(canvas.TextHeight("W")) / std::max(1, page.ScreenWH);
    // A margin of 5 mm, used at the left, at the top, between table and charts and at the right.
    const int left = static_cast<int>(std::lround(5 * pixelsPerMm));
    const int top = left;
    const TSize device = canvas.DeviceSize();

    canvas.Brush.Style = bsClear;
    const std::string title = "Результаты анализа электрооборудования" + page.Date;
    canvas.TextOut(left, top, title);
    int y = top + canvas.TextHeight(title) * 3 / 2;

    // Without a grid the charts start from the left margin.
    int tableRight = left;
    if (page.Grid != nullptr) {
        const TPwrGrid& g = *page.Grid;
        const int rowHeight = std::max(1, static_cast<int>(std::lround(page.RowHeight * sy)));
        std::vector<int> widths;
        // Stops at the shorter of the two lists, so surplus widths or columns are ignored.
        for (std::size_t c = 0; c < page.ColWidths.size() && c < static_cast<std::size_t>(g.Cols);
             ++c)
            widths.push_back(static_cast<int>(std::lround(page.ColWidths[c] * sx)));
        for (std::size_t r = 0; r < g.Cells.size(); ++r) {
            int x = left;
            const bool section = g.IsSection(r);
            for (std::size_t c = 0; c < widths.size() && c < g.Cells[r].size(); ++c) {
                const TRect cell{x, y, x + widths[c], y + rowHeight};
                const TPwrGridCell& v = g.Cells[r][c];
                canvas.Pen.Color = clBlack;
                canvas.Brush.Style = bsSolid;
                // Row 0 is a section row that is never hidden, so this cell holds no value that
                // could be lost.
                if (r == 0 && c == 1) {
                    // The header cell of the latest analysis becomes the colour legend.
                    const TRect a{cell.Left, cell.Top, cell.Left + cell.Width() / 2, cell.Bottom};
                    const TRect b{a.Right, cell.Top, cell.Right, cell.Bottom};
                    canvas.Brush.Color = kGreyOuter;
                    canvas.Rectangle(a);
                    CentredText(canvas, a, "2");
                    canvas.Brush.Style = bsSolid;
                    canvas.Brush.Color = kGreyNormal;
                    canvas.Rectangle(b);
                    CentredText(canvas, b, "3");
                    // The continue skips the advance at the end of the loop, so it is done here.
                    x = cell.Right;
                    continue;
                }
                // The grid marks only the caption cell of a section as Fixed; forcing it here
                // shades the whole row.
                canvas.Brush.Color = PwrPrintColour(section ? TPwrCellColour::Fixed : v.Colour);
                canvas.Rectangle(cell);
                canvas.Font.Style = section ? TFontStyles{fsBold} : TFontStyles{0};
                canvas.Brush.Style = bsClear;
                // Measured on W rather than on the caption, so captions sit at the same height in
                // every row.
                const int ty = cell.Top + (cell.Height() - canvas.TextHeight("W")) / 2;
                if (c == 0 && !section) {
                    // The trailing space keeps the right-aligned caption off the cell border.
                    const std::string shown = v.Text + " ";
                    canvas.TextOut(cell.Right - canvas.TextWidth(shown), ty, shown);
                } else {
                    CentredText(canvas, cell, v.Text);
                }
                // Ends the bold of section rows before the next cell is measured.
                canvas.Font.Style = 0;
                x = cell.Right;
            }
            tableRight = std::max(tableRight, x);
            y += rowHeight;
        }
    }

    // The charts right of the table, a quarter of the page high each.
    const int boxLeft = tableRight + left;
    const int boxWidth = device.cx - boxLeft - left;
    // Four charts fill the height below the top margin; the share stays the same when fewer are
    // given.
    const int boxHeight = (device.cy - top) / 4;
    int boxTop = top;
    for (const TPwrPage::TChartBox& box : page.Charts) {
        // A table that takes up the whole width leaves no room, and the charts are left out.
        if (boxWidth <= 0 || boxHeight <= 0) break;
        // The panel's caption above its chart, in bold like the section rows.
        canvas.Brush.Style = bsClear;
        canvas.Font.Style = TFontStyles{fsBold};
        canvas.TextOut(boxLeft, boxTop, box.Caption);
        // Measured while the font is still bold, as the caption was drawn.
        const int below = boxTop + canvas.TextHeight(box.Caption) + 2;
        canvas.Font.Style = 0;
        // The chart gets what remains of its quarter below the caption, so the next caption starts
        // right at its lower edge.
        box.Draw(canvas, {boxLeft, below, boxLeft + boxWidth, boxTop + boxHeight});
        boxTop += boxHeight;
    }
}

}  // namespace vx
