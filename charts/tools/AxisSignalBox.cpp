/*
 * Measures the series of an axis tool and shows the results as rows of a symbol and a text. The
 * bits of options_ rule the box: they give the rows, the row count and with it the height, the
 * menu checks and what is measured. Measuring happens in Draw, just before the texts are made, and
 * is skipped while the series, its samples and their range are those of the last time. A setter
 * that makes the results stale sets Recalc for the next paint. With autoCalc_ off the values come
 * from SetSig.
 */
#include "charts/tools/AxisSignalBox.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartSeries.h"
#include "charts/pack/SeriesSignal.h"
#include "charts/tools/AxisBoxPopupMenu.h"
#include "charts/tools/AxisBoxRows.h"
#include "charts/tools/AxisControlToolEx.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

using namespace axisbox;

namespace {

int CountOf(TSignalOptions o) {
    int n = 0;
    for (int k = 0; k < 7; ++k) n += (o >> k) & 1;
    return n;
}

}  // namespace

TAxisSignalBox::TAxisSignalBox(TAxisControlToolEx* owner) : TCustomAxisPrmBox(owner, abSignal) {
    setObjectName("SignalBox");
    SetRowCount(4);
    Width = 80;
    // Gives 53 pixels for the 4 starting rows; the count was set directly, so no earlier height is
    // scaled.
    Height = static_cast<int>(std::lround(4 * 1.33 * 10));
    for (int k : {4, 5, 6, 9}) StoreMenuOption(k, false);
    StoreMenuOption(8, true);
}

void TAxisSignalBox::Changed(TSignalOption row) {
    if (options_ & SignalOpt(row)) Changed();
}

void TAxisSignalBox::SetOptions(TSignalOptions value) {
    value &= 0x7F;
    if (value == options_) return;
    // A new measurement is needed just when a shown row wants a value that params_.Computed lacks,
    // so hiding a row reuses the old results.
    const std::uint8_t needed = NeededComputed(value);
    Recalc = (needed & params_.Computed) != needed;
    options_ = value;
    for (int k = 0; k < 7; ++k) StoreMenuOption(k, (value >> k) & 1);
    // ChangeRowCount scales by new over old count and clamps by the stored one, so the old count
    // is read first and the new one stored before the call.
    const int old = RowCount();
    SetRowCount(static_cast<std::uint8_t>(CountOf(value)));
    ChangeRowCount(old, RowCount());
    Changed();
}

void TAxisSignalBox::SetImpLevel(TSignalImpLevel value) {
    impLevel_ = value;
    StoreMenuOption(8, value == ilHi);
    StoreMenuOption(9, value == ilLo);
    if ((options_ & (SignalOpt(soDuty) | SignalOpt(soTimp))) && autoCalc_) {
        Recalc = true;
        Changed();
    }
}

void TAxisSignalBox::SetAutoCalc(bool value) {
    autoCalc_ = value;
    Recalc = true;
    Changed();
}

void TAxisSignalBox::SetSortValue(bool value) {
    sortValue_ = value;
    Changed();
}

void TAxisSignalBox::SetBaseExp(int value) {
    baseExp_ = value;
    Changed();
}

void TAxisSignalBox::SetDimension(const std::string& value) {
    dimension_ = value;
    Changed();
}

double TAxisSignalBox::Sig(TSignalOption which) const {
    const TSignalParams& p = params_;
    // The order must match TSignalOption, whose value is the index; SetSig relies on the same
    // order.
    const double v[7] = {p.Max, p.Min, p.DC, p.AC, p.Freq, p.Duty, p.Timp};
    return v[which];
}

void TAxisSignalBox::SetSig(TSignalOption which, double value) {
    if (autoCalc_) return;
    TSignalParams& p = params_;
    double* v[7] = {&p.Max, &p.Min, &p.DC, &p.AC, &p.Freq, &p.Duty, &p.Timp};
    const double old = *v[which];
    // NaN never equals itself, so it is tested apart; otherwise setting NaN over NaN would call
    // Changed each time.
    if (old == value || (std::isnan(old) && std::isnan(value))) return;
    *v[which] = value;
    Changed(which);
}

void TAxisSignalBox::ResetSignalParams() {
    params_ = {};
}

void TAxisSignalBox::CalcSignalParams() {
    TAxisControlToolEx* tool = OwnerTool();
    TChartSeries* series = tool ? tool->Series() : nullptr;
    // A series that shows a summary is measured on its signal's samples in view.
    const TSeriesDetail* detail = series ? series->Detail() : nullptr;
    const auto [first, last] = series ? SignalVisibleRange(*series) : std::pair<int, int>{0, -1};
    // last is inclusive, so fewer than two samples in view clear the values.
    if (!series || last <= first) {
        ResetSignalParams();
        return;
    }
    const TChartValueList& ys = series->YValues;
    if (!Recalc && ys.Generation() == generation_ && first == first_ && last == last_ &&
        measuredSeries_ == series && measuredDetail_ == detail)
        return;
    ResetSignalParams();
    first_ = first;
    last_ = last;
    measuredSeries_ = series;
    measuredDetail_ = detail;
    generation_ = ys.Generation();
    const auto count = static_cast<std::size_t>(last - first + 1);
    // Declared out here because values may point into it until MeasureSignal returns.
    std::vector<double> copy;
    std::span<const double> values;
    double dt = 0;
    if (detail) {
        // ReadSignal is given an end one past the last sample; if it fails, the values stay reset.
        if (!ReadSignal(*series, first, last + 1, detailValues_)) return;
        values = detailValues_;
        if (detail->Count() >= 2) dt = detail->Rule()[1] - detail->Rule()[0];
    } else {
        if (ys.Uniform() || ys.Coded()) {
            copy.resize(count);
            for (std::size_t k = 0; k < count; ++k) copy[k] = ys[first + static_cast<int>(k)];
            values = copy;
        } else {
            values = ys.Span().subspan(static_cast<std::size_t>(first), count);
        }
        // The first step stands for all of them, so the samples are taken as evenly spaced; with
        // fewer than two points dt is 0.
        dt = series->XValues.Count() >= 2 ? series->XValues[1] - series->XValues[0] : 0;
    }
    TCalcSigPrmHook hook;
    if (OnCalcSigPrm) hook = [this](double& thr, int& wm) { OnCalcSigPrm(this, thr, wm); };
    params_ = MeasureSignal(values, dt, options_, impLevel_, hook);
    ++measureCount_;
    Recalc = false;
}

TSortValue TAxisSignalBox::RowTexts(TSignalOption which) const {
    static const std::string units[3] = {"Гц", "%", "c"};
    // Rows up to soAC carry the box's own exponent and unit; the later ones have fixed units,
    // found by their distance from soFreq.
    const bool own = which <= soAC;
    const int exp = own ? baseExp_ : 0;
    const std::string& unit = own ? dimension_ : units[which - soFreq];
    const double v = Sig(which);
    if (sortValue_) return SortValueText(v, exp, unit, axisctl::AxisBoxAutoPrefix);
    TSortValue t;
    t.Value = ValueText(v, exp, unit, axisctl::AxisBoxAutoPrefix);
    return t;
}

void TAxisSignalBox::SetMenuOption(int index, bool value) {
    // Index 7 and those past 9 do nothing in this box. 8 and 9 act as a pair: a checked one cannot
    // be unchecked, just replaced by the other.
    if (index < 0 || index > 9 || index == 7) return;
    if (index == 8 && GetMenuOption(8)) return;
    if (index == 9 && GetMenuOption(9)) return;
    StoreMenuOption(index, value);
    if (index <= 6) {
        bool any = false;
        for (int k = 0; k <= 6; ++k) any = any || GetMenuOption(k);
        if (!any) {
            // The last row stays.
            StoreMenuOption(index, true);
            return;
        }
        const TSignalOptions bit = SignalOpt(static_cast<TSignalOption>(index));
        SetOptions(value ? (options_ | bit) : (options_ & ~bit));
    } else if (index == 8) {
        StoreMenuOption(9, false);
        SetImpLevel(ilHi);
    } else {
        StoreMenuOption(8, false);
        SetImpLevel(ilLo);
    }
}

int TAxisSignalBox::ContentWidth() const {
    const int rows = std::max<int>(RowCount(), 1);
    const int h = BoxRect.Bottom > BoxRect.Top ? BoxRect.Bottom - BoxRect.Top : Height;
    // With 4 rows in 53 pixels s is 1.125 and b is 7: maximum and minimum need 8 (b made even),
    // the DC row 10 (the next multiple of 5 above b).
    const double s = static_cast<double>(h - 2 * rows) / (10.0 * rows);
    const int b = static_cast<int>(std::lround(6 * s));
    int w = 4;
    if (options_ & (SignalOpt(soMaximum) | SignalOpt(soMinimum))) w = std::max(w, b + b % 2);
    if (options_ & SignalOpt(soDC)) w = std::max(w, b - b % 5 + 5);
    if ((options_ & SignalOpt(soAC)) && ParentChart())
        w = std::max(w, DefaultTextMetrics().TextWidth(RowFont(s, clBlack, true), "~"));
    if (options_ & kPulseOptions) w = std::max(w, b);
    return w;
}

void TAxisSignalBox::PreparePopupMenu() {
    TBoxPopupMenu& m = TBoxPopupMenu::Instance();
    // The popup is shared, so items must be hidden as well as shown, whichever box used it before.
    for (int i = 0; i <= 16; ++i) m.Item(i)->SetVisible(i <= 9);
    m.Item(kItemSnap * 256 + 2)->SetVisible(true);
}

void TAxisSignalBox::SaveDefaults() {
    defOptions_ = options_;
    defImpLevel_ = impLevel_;
    TCustomAxisPrmBox::SaveDefaults();
}

void TAxisSignalBox::RestoreDefaults() {
    SetOptions(defOptions_);
    SetImpLevel(defImpLevel_);
    TCustomAxisPrmBox::RestoreDefaults();
}

void TAxisSignalBox::Draw(TChart& chart, TCanvas& canvas) {
    TCustomAxisPrmBox::Draw(chart, canvas);
    if (RowCount() == 0 || options_ == 0) {
        SetRowCount(1);
        // Set directly, since SetOptions would resize the box and call Changed in the middle of a
        // paint.
        options_ = SignalOpt(soMaximum);
    }
    const TRect box = BoxRect;
    const TRowScale sc = RowScaleOf(box.Bottom - box.Top, RowCount());
    const TColor symbol = BlendColors(RectColor(), BgColor(), 40);
    canvas.Font = RowFont(sc.S, symbol);
    int x = box.Left + 2, y = box.Top + 2;
    int column = 0;
    // Starting with the width of the DC symbol lets narrower symbols above it be centred on it:
    // one 8 wide in a column of 10 is drawn 1 pixel in.
    if (options_ & SignalOpt(soDC)) column = SignalSymbolWidth(soDC, sc.S);
    std::vector<int> ys;
    std::vector<TSignalOption> rows;
    for (int k = 0; k < 7; ++k) {
        const auto row = static_cast<TSignalOption>(k);
        if (!(options_ & SignalOpt(row))) continue;
        const int w = SignalSymbolWidth(row, sc.S);
        const int at = w < column ? x + (column - w) / 2 : x;
        column = std::max(column, DrawSignalSymbol(canvas, row, at, y, sc, symbol, RectColor()));
        ys.push_back(y);
        rows.push_back(row);
        y += sc.R + 2;
    }
    x += column + 2;
    ShadeRows(canvas, box, x, ys, sc, RectColor());
    if (autoCalc_) CalcSignalParams();
    std::vector<TSortValue> texts;
    // rows, ys and texts run in parallel, one entry per shown row.
    for (TSignalOption row : rows) texts.push_back(RowTexts(row));
    canvas.Font = RowFont(sc.S, RectColor());
    x += static_cast<int>(std::lround(sc.S)) + 2;
    WriteRowTexts(canvas, box, x, ys, texts, sortValue_, sc.TextOffset);
}

}  // namespace vx
