// The results grid of the electrical window without its widget: one row per measured
// quantity, column 0 the captions, column c >= 1 the analysis kept as element c - 1
// (element 0 the latest). Cells are coloured by tolerance; rows nobody uses are hidden.
// Column copy and delete act on the kept analyses. Everything here is plain data, so the
// grid, the printed page and the tests share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/electrical/engine/PwrResult.h"
#include "toolkit/Color.h"

namespace vx {

inline constexpr int kPwrGridRows = 40;
inline constexpr int kPwrMaxColumns = 5;  // analyses shown side by side

// Cell colours: outside the outer range, outside the normal range.
inline constexpr TColor kPwrOutsideOuter = 0xA0A0FF;
inline constexpr TColor kPwrOutsideNormal = 0xA0FFFF;

enum class TPwrCellColour : std::uint8_t { None, Fixed, OutsideNormal, OutsideOuter };

struct TPwrGridCell {
    std::string Text;
    TPwrCellColour Colour = TPwrCellColour::None;
};

struct TPwrGrid {
    int Cols = 1;
    // The table rows shown, top down (0..39; hidden rows are left out).
    std::vector<int> Rows;
    // Cells[r][c] for r an index into Rows.
    std::vector<std::vector<TPwrGridCell>> Cells;
    bool IsSection(std::size_t shownRow) const;
    // The shown row of a table row, -1 when it is hidden.
    int ShownRowOf(int tableRow) const;
};

// The caption and value text of a row and its colour; the whole grid from the kept
// analyses and whether element 0 is a finished analysis.
TPwrGrid BuildPwrGrid(const TPwrState& s);

// The tolerance colour of a value in a table row, judged by the ranges of its analysis.
TPwrCellColour PwrValueColour(int tableRow, const TPwrResult& r, double value);

// Row 0 of column 1 copies the latest analysis to the right (only while it is valid; at
// most five analyses are kept, the oldest copy drops off); row 0 of a column c >= 2
// deletes it, or with Ctrl keeps only the latest. False when nothing changed.
bool PwrGridHeaderClick(TPwrState& s, int col, bool ctrl);

// The hint of row 0 of a column; empty where there is none.
std::string PwrGridHeaderHint(const TPwrState& s, int col);

// The standard names, in the list's order.
const char* PwrStandardName(int index);

}  // namespace vx
