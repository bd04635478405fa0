/*
 * Paints up to three value rows in a box, with the rows chosen by a bit mask. Menu indexes 10 to
 * 12 stand for mask bits 0 to 2, and SetOptions brings the mask, the menu flags and the row count
 * into step. In automatic mode Draw takes its numbers from CalcValues and formats them through
 * RowTexts; otherwise it shows the strings stored by SetValueText. Most setters call Changed only
 * when the shown rows depend on the new value.
 */
#include "charts/tools/AxisMarkerBox.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "charts/framework/GeneralChart.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartSeries.h"
#include "charts/tools/AxisBoxPopupMenu.h"
#include "charts/tools/AxisBoxRows.h"
#include "charts/tools/AxisControlToolEx.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

using namespace axisbox;

TAxisMarkerBox::TAxisMarkerBox(TAxisControlToolEx* owner) : TCustomAxisPrmBox(owner, abMarker) {
    setObjectName("MarkerBox");
    SetRowCount(3);
    Width = 80;
    // Three rows of 13.3 make 39.9, which rounds to 40.
    Height = static_cast<int>(std::lround(3 * 1.33 * 10));
}

// Bits above the third are dropped, then each remaining bit sets one menu flag and adds one row.
// For example, 5 turns on flags 10 and 12, clears 11 and gives two rows. The old count is read
// before SetRowCount because ChangeRowCount needs both numbers.
void TAxisMarkerBox::SetOptions(TMarkerOptions value) {
    value &= kAllMarkerOptions;
    options_ = value;
    for (int k = 0; k < 3; ++k) StoreMenuOption(10 + k, (value >> k) & 1);
    const int old = RowCount();
    SetRowCount(static_cast<std::uint8_t>((value & 1) + ((value >> 1) & 1) + ((value >> 2) & 1)));
    ChangeRowCount(old, RowCount());
    Changed();
}

void TAxisMarkerBox::SetValueText(TMarkerOption row, const std::string& value) {
    if (texts_[row] == value) return;
    texts_[row] = value;
    if ((options_ & (1u << row)) && !autoCalc_) Changed();
}

void TAxisMarkerBox::SetAutoCalc(bool value) {
    autoCalc_ = value;
    Changed();
}

void TAxisMarkerBox::SetSortValue(bool value) {
    sortValue_ = value;
    if (autoCalc_) Changed();
}

void TAxisMarkerBox::SetBaseExp(int value) {
    baseExp_ = value;
    if (autoCalc_) Changed();
}

void TAxisMarkerBox::SetDimension(const std::string& value) {
    dimension_ = value;
    if (autoCalc_) Changed();
}

void TAxisMarkerBox::SetMarker1(TMarkerToolEx* value) {
    marker1_ = value;
    // Marker 1 feeds its own row (bit 0) and the difference row (bit 2), hence the mask 5; for
    // marker 2 the same reasoning gives 2 + 4 = 6.
    if (autoCalc_ && (options_ & 5)) Changed();
}

void TAxisMarkerBox::SetMarker2(TMarkerToolEx* value) {
    marker2_ = value;
    if (autoCalc_ && (options_ & 6)) Changed();
}

void TAxisMarkerBox::CalcValues(double values[3]) const {
    values[0] = values[1] = values[2] = NaN;
    TChartSeries* series = OwnerTool() ? OwnerTool()->Series() : nullptr;
    if (!series) return;
    double index = 0;
    if (marker1_) values[0] = GetSeriesValueAt(*series, index, false, marker1_->Value());
    if (marker2_) values[1] = GetSeriesValueAt(*series, index, false, marker2_->Value());
    // The difference stays NaN unless both readings are numbers, so one missing marker blanks two
    // of the three values.
    if (!std::isnan(values[0]) && !std::isnan(values[1])) values[2] = values[1] - values[0];
}

TSortValue TAxisMarkerBox::RowTexts(double value) const {
    if (sortValue_) return SortValueText(value, baseExp_, dimension_, axisctl::AxisBoxAutoPrefix);
    TSortValue t;
    t.Value = ValueText(value, baseExp_, dimension_, axisctl::AxisBoxAutoPrefix);
    return t;
}

// Switching off the only remaining row is refused by setting its flag again, and options_ is left
// as it was. Otherwise the index becomes a bit: index 11 switched off with options 7 gives 7 & ~2
// = 5.
void TAxisMarkerBox::SetMenuOption(int index, bool value) {
    if (index < 10 || index > 12) return;
    StoreMenuOption(index, value);
    if (!GetMenuOption(10) && !GetMenuOption(11) && !GetMenuOption(12)) {
        StoreMenuOption(index, true);  // the last row stays
        return;
    }
    const TMarkerOptions bit = static_cast<TMarkerOptions>(1u << (index - 10));
    SetOptions(value ? (options_ | bit) : (options_ & ~bit));
}

int TAxisMarkerBox::ContentWidth() const {
    return static_cast<int>(std::lround(6 * RowScale()));
}

void TAxisMarkerBox::PreparePopupMenu() {
    TBoxPopupMenu& m = TBoxPopupMenu::Instance();
    for (int i = 0; i <= 16; ++i) m.Item(i)->SetVisible(i >= 10 && i <= 12);
    m.Item(kItemSnap * 256 + 2)->SetVisible(true);
}

void TAxisMarkerBox::SaveDefaults() {
    defOptions_ = options_;
    TCustomAxisPrmBox::SaveDefaults();
}

void TAxisMarkerBox::RestoreDefaults() {
    SetOptions(defOptions_);
    TCustomAxisPrmBox::RestoreDefaults();
}

void TAxisMarkerBox::Draw(TChart& chart, TCanvas& canvas) {
    TCustomAxisPrmBox::Draw(chart, canvas);
    // With no rows the box falls back to the marker 1 row, so RowScaleOf below gets a count of at
    // least one.
    if (RowCount() == 0 || options_ == 0) {
        SetRowCount(1);
        options_ = 1;
    }
    const TRect box = BoxRect;
    const TRowScale sc = RowScaleOf(box.Bottom - box.Top, RowCount());
    const TColor symbol = BlendColors(RectColor(), BgColor(), 40);
    canvas.Font = RowFont(sc.S, symbol);
    canvas.Pen = {symbol, 1, psSolid, pmCopy};
    canvas.Brush = {symbol, bsSolid};
    int x = box.Left + 2, y = box.Top + 2;
    int column = static_cast<int>(std::lround(6 * sc.S));
    std::vector<int> ys;
    std::vector<int> rows;
    for (int k = 0; k < 3; ++k) {
        if (!(options_ & (1u << k))) continue;
        canvas.Pen = {symbol, 1, psSolid, pmCopy};
        canvas.Brush = {symbol, bsSolid};
        // The widest symbol sets the column, so the texts of all rows start at the same x; that is
        // why symbols are drawn in a pass of their own before any text.
        column = std::max(column, DrawMarkerSymbol(canvas, k, x, y, sc));
        ys.push_back(y);
        rows.push_back(k);
        y += sc.R + 2;
    }
    x += column + 2;
    ShadeRows(canvas, box, x, ys, sc, RectColor());
    double values[3];
    // The array is filled only in automatic mode, and the text loop reads it only in that mode.
    if (autoCalc_) CalcValues(values);
    canvas.Font = RowFont(sc.S, RectColor());
    canvas.Brush = {clWhite, bsClear};
    x += static_cast<int>(std::lround(sc.S)) + 2;
    if (BeforeDrawText) {
        // Positions are packed in drawing order, not by row kind: with options 5 the difference
        // row is at rowsAt[1] and rowsAt[2] stays 0. Since cancel starts as true, a handler must
        // clear it to have the built-in texts drawn as well.
        int rowsAt[3] = {0, 0, 0};
        for (std::size_t k = 0; k < ys.size(); ++k) rowsAt[k] = ys[k] + sc.TextOffset;
        bool cancel = true;
        BeforeDrawText(this, canvas, box, x, rowsAt, cancel);
        if (cancel) return;
    }
    std::vector<TSortValue> texts;
    for (int k : rows) {
        if (autoCalc_) {
            texts.push_back(RowTexts(values[k]));
        } else {
            TSortValue t;
            t.Value = texts_[k];
            texts.push_back(t);
        }
    }
    WriteRowTexts(canvas, box, x, ys, texts, autoCalc_ && sortValue_, sc.TextOffset);
}

}  // namespace vx
