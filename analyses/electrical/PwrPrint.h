// The printed page of the electrical window, drawn onto any canvas (a printer's, a bitmap
// in the tests): the title with the date, the results grid in greys, and right of it the
// charts the window shows, each in a box of a quarter of the page height under its caption.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analyses/electrical/PwrGrid.h"
#include "toolkit/Canvas.h"

namespace vx {

inline constexpr const char* kPwrPrintTitle = "Электрооборудование";
inline constexpr const char* kPwrPrintError = "Ошибка печати";
inline constexpr const char* kPwrNothingToPrint = "Нет данных для вывода на печать.";

// The grey a cell is printed in.
TColor PwrPrintColour(TPwrCellColour colour);

struct TPwrPage {
    std::string Date;  // " dd.mm.yy hh:nn"
    const TPwrGrid* Grid = nullptr;
    std::vector<int> ColWidths;  // the grid's columns on screen, pixels
    int RowHeight = 18;          // row 0 on screen
    int ScreenW = 8;             // the extent of "W" in the grid's font on screen: width
    int ScreenWH = 13;           // and height
    std::string FontName;
    // The charts to print in order, each under its panel's caption as the screen shows it;
    // each draws itself into the rectangle below the caption.
    struct TChartBox {
        std::string Caption;
        std::function<void(TCanvas&, const TRect&)> Draw;
    };
    std::vector<TChartBox> Charts;
};

// Draws the page; pixelsPerMm from the device's resolution.
void PaintPwrPage(TCanvas& canvas, const TPwrPage& page, double pixelsPerMm);

// The legend line of the starting-ability map: five boxes, "5" at the right.
void PaintPwrMapLegend(TCanvas& canvas, const TRect& line);

}  // namespace vx
