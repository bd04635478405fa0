/*
 * Keeps a selected stretch of the chart's bottom axis, held twice: as axis values and as pixel
 * borders. At rest the values lead, and hit tests and painting work out the pixels from them;
 * during a drag (dragMode_ not 0) the pixels lead and the values follow each move. A press on a
 * handle or a call of SetSelectionPx starts the drag, and releasing the left button ends it and
 * reports through OnChange. Keys change the values through SetSelection instead. The copy methods
 * show the selection as the view through a scope object, which puts the old view back on return.
 */
#include "charts/framework/SelectedToolEx.h"

#include <algorithm>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "toolkit/Clipboard.h"
#include "toolkit/Metafile.h"
#include "toolkit/Pictures.h"
#include "toolkit/Recording.h"
#include "toolkit/WaitCursor.h"

namespace vx {

namespace {

constexpr TShortCut kCtrlA = 0x4041;
constexpr TShortCut kCtrlShiftA = 0x6041;
constexpr TShortCut kCtrlShiftD = 0x6044;
constexpr TShortCut kEsc = 0x1B;

// The handle cursor: a bar with arrows to both sides, drawn here once.
void RegisterSelCursor() {
    // The initialiser of a static local runs on the first call, so later tools find the cursor
    // registered and draw nothing.
    static const bool done = [] {
        TBitmap pic(32, 32, clFuchsia);
        TCanvas& c = pic.Canvas();
        c.Pen = {clBlack, 1, psSolid};
        c.MoveTo(15, 6);
        c.LineTo(15, 26);
        c.MoveTo(6, 16);
        c.LineTo(25, 16);
        // Each pass adds a longer vertical stroke further in from both tips, which makes
        // arrowheads pointing outwards: i = 1 starts at x = 7 and x = 23, i = 3 at x = 9 and x =
        // 21.
        for (int i = 1; i <= 3; ++i) {
            c.MoveTo(6 + i, 16 - i);
            c.LineTo(6 + i, 17 + i);
            c.MoveTo(24 - i, 16 - i);
            c.LineTo(24 - i, 17 + i);
        }
        c.Backend().Flush();
        pic.Transparent = true;
        pic.TransparentColor = clFuchsia;
        // The point (15, 16) is where the two bars cross.
        RegisterPicture("MARKER_SEL", pic, {15, 16});
        return RegisterScreenCursor(crMarkerSel, "MARKER_SEL");
    }();
    (void)done;
}

}  // namespace

// Shows [SelMin, SelMax] as the view for as long as it lives.
class TSelectedToolEx::TViewScope {
public:
    explicit TViewScope(TSelectedToolEx& tool) : tool_(tool) {
        // With both hooks assigned the view is left to them and the axis fields below stay unused;
        // with one alone the axis is changed directly, since a view that was set must also be
        // restorable.
        if (tool.OnSetViewRange && tool.OnRestoreView) {
            hooks_ = true;
            tool.OnSetViewRange(tool.selMin_, tool.selMax_);
            return;
        }
        TChart& chart = *tool.ParentChart();
        TChartAxis* axis = chart.BottomAxis();
        // The limits and the automatic flags are read before SetMinMax replaces the range; the
        // destructor has no other source for them.
        min_ = axis->Minimum();
        max_ = axis->Maximum();
        autoMin_ = axis->AutomaticMinimum();
        autoMax_ = axis->AutomaticMaximum();
        autoRepaint_ = chart.AutoRepaint();
        chart.SetAutoRepaint(false);
        axis->SetMinMax(tool.selMin_, tool.selMax_);
    }
    ~TViewScope() {
        if (hooks_) {
            // Tested again because the hook may have been cleared while the scope was alive.
            if (tool_.OnRestoreView) tool_.OnRestoreView();
            return;
        }
        TChart* chart = tool_.ParentChart();
        if (!chart) return;
        TChartAxis* axis = chart->BottomAxis();
        // The limits go back before the flags, so that setting them cannot undo a restored
        // automatic state.
        axis->SetMinMax(min_, max_);
        // A range that followed the series goes on following them.
        axis->SetAutomaticMinimum(autoMin_);
        axis->SetAutomaticMaximum(autoMax_);
        chart->SetAutoRepaint(autoRepaint_);
        chart->Invalidate();
    }
    // A copy would restore the view a second time, so the scope can't be copied.
    TViewScope(const TViewScope&) = delete;
    TViewScope& operator=(const TViewScope&) = delete;

private:
    TSelectedToolEx& tool_;
    bool hooks_ = false;
    double min_ = 0, max_ = 0;
    bool autoMin_ = false, autoMax_ = false, autoRepaint_ = true;
};

TSelectedToolEx::TSelectedToolEx(QObject* owner) : TChartCustomToolEx(owner) {
    RegisterSelCursor();
    // The base class gets pointers into keys_, which lives inside this object, so both arrays must
    // stay in place as long as the tool does.
    for (int i = 0; i < 7; ++i) {
        keys_[i] = kShortCuts[i];
        keyRefs_[i] = &keys_[i];
    }
    SetLayer(0);
    SetShortCutRefs(keyRefs_, 7);
}

// Null while the tool has no parent chart.
TChartAxis* TSelectedToolEx::Axis() const {
    return ParentChart() ? ParentChart()->BottomAxis() : nullptr;
}

// Without an axis the old pixels stay as they are.
void TSelectedToolEx::BordersFromValues() {
    if (TChartAxis* a = Axis()) {
        leftPx_ = a->CalcPosValue(selMin_);
        rightPx_ = a->CalcPosValue(selMax_);
    }
}

void TSelectedToolEx::ValuesFromBorders() {
    if (TChartAxis* a = Axis()) {
        selMin_ = a->CalcPosPoint(leftPx_);
        selMax_ = a->CalcPosPoint(rightPx_);
        // On an inverted axis the left pixel gives the larger value, so the two are swapped to
        // keep selMin_ <= selMax_.
        if (selMin_ > selMax_) std::swap(selMin_, selMax_);
    }
}

void TSelectedToolEx::SetChartCursor(TCursor cursor) {
    if (ParentChart() && SelfControlCursor) SetControlCursor(*ParentChart(), cursor);
}

// ---- Colours ----

void TSelectedToolEx::ColorChanged() {
    // Without a selection no band is on screen, so a new colour needs no repaint.
    if (selected_) Repaint();
}
void TSelectedToolEx::SetSelectedBrushColor(TColor value) {
    brushColor_ = value;
    ColorChanged();
}
void TSelectedToolEx::SetSelectedPenColor(TColor value) {
    penColor_ = value;
    ColorChanged();
}
void TSelectedToolEx::SetSelectedMarkerColor(TColor value) {
    markerColor_ = value;
    ColorChanged();
}
void TSelectedToolEx::SetSelectedTransparency(TTransparency value) {
    transparency_ = std::min<TTransparency>(value, 100);
    ColorChanged();
}

// ---- Selection ----

void TSelectedToolEx::SetSelection(bool activate, double a, double b) {
    if (a > b) std::swap(a, b);
    // Equal limits still go on when the selection has to be switched on. With activate false and
    // nothing selected, new limits are stored and OnChange is called, but no band appears.
    if (a == selMin_ && b == selMax_ && (!activate || selected_)) return;
    selMin_ = a;
    selMax_ = b;
    if (activate && !selected_) {
        selected_ = true;
        if (OnChangeSelected) OnChangeSelected(this);
    }
    if (selected_) Repaint();
    if (OnChange) OnChange(this);
}

// Starts a drag without a mouse press: dragMode_ stays set until MouseEvent sees the left button
// released. For example (120, 80) gives borders 80 and 120 with mode 2, so the left one moves.
// OnChange is not called here; it waits for the end of the drag.
void TSelectedToolEx::SetSelectionPx(int p1, int p2) {
    leftPx_ = std::min(p1, p2);
    rightPx_ = std::max(p1, p2);
    dragMode_ = p1 < p2 ? 1 : 2;
    dragOnHandle_ = false;
    dragOffset_ = 0;
    ValuesFromBorders();
    selected_ = true;
    if (OnChangeSelected) OnChangeSelected(this);
    BringToTop();
}

void TSelectedToolEx::SetSelected(bool value) {
    // The limits survive the removal, so SelMin and SelMax still return the last stretch.
    if (value || !selected_) return;
    selected_ = false;
    Repaint();
    if (OnChangeSelected) OnChangeSelected(this);
    if (OnChange) OnChange(this);
}

// Stores the bounds for later drags and key steps; an existing selection is not cut to them.
void TSelectedToolEx::SetDataRange(double min, double max) {
    dataMin_ = min;
    dataMax_ = max;
}

int TSelectedToolEx::HitTest(int x, int y) {
    TChart* chart = ParentChart();
    if (!chart || !selected_) return 0;
    // During a drag the pixels are ahead of the axis values, so they must not be recomputed from
    // them.
    if (dragMode_ == 0) BordersFromValues();
    const TRect plot = chart->ChartRect();
    const bool inY = y >= plot.Bottom && y <= plot.Bottom + 9;
    // The right handle is tested first and wins where the two overlap. With borders at 100 and 104
    // the strips are 99..107 and 97..105, so a press at 100 takes the right one. The strip reaches
    // 9 pixels below the plot.
    const bool right = rightPx_ <= plot.Right && inY && x >= rightPx_ - 7 && x <= rightPx_ + 1;
    if (right) return 2;
    const bool left = leftPx_ >= plot.Left && inY && x >= leftPx_ - 1 && x <= leftPx_ + 7;
    return left ? 1 : 0;
}

// ---- Mouse ----

void TSelectedToolEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
                                 int x, int y, int wheelDelta, bool& handled) {
    TChartCustomToolEx::MouseEvent(kind, button, shift, x, y, wheelDelta, handled);
    TChart* chart = ParentChart();
    if (!Enabled || !chart) return;
    switch (kind) {
        case tmeDown: {
            // A second button pressed during a drag is swallowed, so that it starts nothing else.
            if (dragMode_ != 0) {
                handled = true;
                return;
            }
            if (button != mbLeft) return;
            const int h = HitTest(x, y);
            if (h == 0) return;
            SetChartCursor(crMarkerSel);
            // The border is read before SetSelectionPx, which may reassign both borders. That call
            // takes the moving border as its second argument, hence the swapped order for the left
            // handle.
            const int grabbed = h == 1 ? leftPx_ : rightPx_;
            if (h == 1)
                SetSelectionPx(rightPx_, leftPx_);
            else
                SetSelectionPx(leftPx_, rightPx_);
            // Set after SetSelectionPx, which clears both fields. The offset keeps the border from
            // jumping to the pointer: border 200 grabbed at 196 gives 4, and a move to 210 puts
            // the border at 214.
            dragOnHandle_ = true;
            dragOffset_ = grabbed - x;
            handled = true;
            // The chart holds the mouse while a button is down, so the drag follows it.
            return;
        }
        case tmeMove: {
            if (dragMode_ != 0) {
                if (dragOnHandle_) x += dragOffset_;
                TChartAxis* a = Axis();
                int lo = a->CalcPosValue(dataMin_), hi = a->CalcPosValue(dataMax_);
                // std::clamp needs ordered bounds, and an inverted axis yields them reversed.
                if (lo > hi) std::swap(lo, hi);
                x = std::clamp(x, lo, hi);
                // Dragging past the fixed border swaps the roles. With the left border at 100 in
                // mode 1, a move to 90 makes 100 the right border and 90 the moving left one, so
                // leftPx_ never passes rightPx_.
                if (dragMode_ == 1 && x < leftPx_) {
                    rightPx_ = leftPx_;
                    dragMode_ = 2;
                } else if (dragMode_ == 2 && x > rightPx_) {
                    leftPx_ = rightPx_;
                    dragMode_ = 1;
                }
                (dragMode_ == 1 ? rightPx_ : leftPx_) = x;
                ValuesFromBorders();
                Repaint();
                handled = true;
                return;
            }
            // While a button is held outside a drag of this tool, the cursor is left alone.
            const bool captured = Tools() && Tools()->HeldButtons != 0;
            if (captured) return;
            if (HitTest(x, y) != 0) {
                SetChartCursor(crMarkerSel);
                hoverCursor_ = true;
                handled = true;
            } else if (hoverCursor_) {
                // The default cursor is restored once, and only if hovering here had changed it,
                // so that other cursors are not overwritten on every move.
                hoverCursor_ = false;
                SetChartCursor(crDefault);
            }
            return;
        }
        case tmeUp:
            if (dragMode_ == 0) return;
            // Releasing another button is swallowed too, but the drag goes on until the left one
            // is up.
            handled = true;
            if (button != mbLeft) return;
            // A stretch under 5 pixels counts as a mere click and removes the selection: 4 goes, 5
            // stays.
            if (!(leftPx_ < rightPx_) || rightPx_ - leftPx_ < 5) SetSelected(false);
            dragMode_ = 0;
            dragOnHandle_ = false;
            if (OnChange) OnChange(this);
            return;
        case tmeDblClick:
            if (dragMode_ == 0 && OnDblClick && HitTest(x, y) != 0) {
                handled = true;
                OnDblClick(this);
            }
            return;
        case tmeHold:
            if (dragMode_ != 0) handled = true;
            return;
        default:
            return;
    }
}

void TSelectedToolEx::ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) {
    TChartCustomToolEx::ChartEvent(kind, obj);
}

// ---- Hint ----

void TSelectedToolEx::GetHint(int x, int y, std::string& text, bool& handled) {
    TChartCustomToolEx::GetHint(x, y, text, handled);
    // In a drag the moving border decides the hint, wherever the pointer is: mode 1 moves the
    // right border, which is handle 2.
    const int h = dragMode_ == 1 ? 2 : dragMode_ == 2 ? 1 : HitTest(x, y);
    if (h == 0) return;
    // keys_ holds the left border's pair at 0 and 1 and the right border's pair at 2 and 3.
    const int k = h == 1 ? 0 : 2;
    text = std::string(h == 1 ? "Переместить левую границу выделенной области"
                              : "Переместить правую границу выделенной области") +
           " (" + ShortCutToText(keys_[k]) + ", " + ShortCutToText(keys_[k + 1]) + ")";
    if (dragMode_ == 0 && OnDblClick)
        text += ". Выделить эту же область в других окнах - двойной щелчок";
    handled = true;
}

// ---- Keys ----

void TSelectedToolEx::ShortCut(TShortCut key, bool& handled) {
    TChartCustomToolEx::ShortCut(key, handled);
    TChartAxis* axis = Axis();
    if (!axis || key == kEsc || !Enabled) return;
    const int k = static_cast<int>(std::find(keys_, keys_ + 7, key) - keys_);
    if (k == 7) return;
    // These two keys create a selection, so they work without one; the others are left unhandled
    // then.
    const bool makes = key == keys_[4] || key == keys_[5];
    if (!selected_ && !makes) return;
    handled = true;
    if (key == keys_[6]) {
        SetSelected(false);
        return;
    }
    // One step is a hundredth of the visible range: an axis showing 0 to 500 moves a border by 5.
    const double step = (axis->Maximum() - axis->Minimum()) / 100;
    if (!(step != 0)) return;
    double a = selMin_, b = selMax_;
    switch (k) {
        case 0:
            a -= step;
            break;
        case 1:
            a += step;
            break;
        case 2:
            b += step;
            break;
        case 3:
            b -= step;
            break;
        case 4:
            a = dataMin_;
            b = dataMax_;
            break;
        // This is index 5, the visible range, since index 6 has already returned.
        default:
            a = axis->Minimum();
            b = axis->Maximum();
            break;
    }
    // The inner max keeps the bounds ordered for std::clamp even if dataMax_ is below dataMin_.
    // With data up to 1000, a border stepped from 998 to 1003 stops at 1000.
    a = std::clamp(a, dataMin_, std::max(dataMin_, dataMax_));
    b = std::clamp(b, dataMin_, std::max(dataMin_, dataMax_));
    // A step that would make the borders meet or cross is dropped, though the key still counts as
    // handled.
    if (!(a < b)) return;
    SetSelection(makes, a, b);
}

// ---- Painting ----

void TSelectedToolEx::PaintBand(TCanvas& c, int ox, int oy, int w, int h, bool leftHandle,
                                bool rightHandle, bool cutLeft, bool cutRight) {
    // The fill stays inside the border lines and above the lowest 8 rows, which belong to the
    // handles.
    c.FillRectAlpha({ox + 1, oy + 1, ox + w - 1, oy + h - 8}, brushColor_, transparency_);
    c.Pen = {penColor_, 1, psSolid};
    c.MoveTo(ox, oy);
    c.LineTo(ox + w, oy);
    c.MoveTo(ox, oy + h - 8);
    c.LineTo(ox + w, oy + h - 8);
    const TColor dim = ScaleColor(markerColor_, 50);
    if (leftHandle) {
        if (!cutLeft) {
            c.Pen = {penColor_, 1, psSolid};
            c.MoveTo(ox, oy);
            c.LineTo(ox, oy + h - 7);
        }
        c.Pen = {markerColor_, 1, psSolid};
        c.Brush = {markerColor_, bsSolid};
        const TPoint tri[3] = {{ox, oy + h - 7}, {ox, oy + h - 2}, {ox + 5, oy + h - 2}};
        c.Polygon(tri);
        c.Pen = {dim, 1, psSolid};
        c.MoveTo(ox, oy + h - 1);
        c.LineTo(ox + 7, oy + h - 1);
    }
    if (rightHandle) {
        if (!cutRight) {
            c.Pen = {penColor_, 1, psSolid};
            c.MoveTo(ox + w - 1, oy);
            c.LineTo(ox + w - 1, oy + h - 7);
        }
        c.Pen = {markerColor_, 1, psSolid};
        c.Brush = {markerColor_, bsSolid};
        // Mirrors the left triangle but sits one pixel further in, leaving the last column for the
        // dim edge.
        const TPoint tri[3] = {
            {ox + w - 2, oy + h - 7}, {ox + w - 7, oy + h - 2}, {ox + w - 2, oy + h - 2}};
        c.Polygon(tri);
        c.Pen = {dim, 1, psSolid};
        c.MoveTo(ox + w - 7, oy + h - 1);
        c.LineTo(ox + w - 1, oy + h - 1);
        c.LineTo(ox + w - 1, oy + h - 7);
    }
}

void TSelectedToolEx::Draw(TChart& chart, TCanvas& canvas) {
    TChartCustomToolEx::Draw(chart, canvas);
    if (!selected_ || chart.BottomAxis() == nullptr) return;
    const TRect plot = chart.ChartRect();
    // Recomputing at rest makes the band follow zooming and scrolling.
    if (dragMode_ == 0) BordersFromValues();
    int lp = std::min(leftPx_, rightPx_), rp = std::max(leftPx_, rightPx_);
    if (rp < plot.Left || lp > plot.Right) return;
    const bool cutLeft = lp<plot.Left, cutRight = rp> plot.Right;
    // A border outside the plot is cut to its edge and loses its line and handle. With the plot at
    // 50..450 and borders 20 and 120, the band runs from 50 to 120 with a right handle alone.
    const int l = std::clamp(lp, plot.Left, plot.Right);
    int r = std::clamp(rp, plot.Left, plot.Right);
    if (r == l) ++r;
    const TRect band{l, plot.Top + 1, r + 1, plot.Bottom + 7};
    const int w = band.Width(), h = band.Height();
    // Eight rows or fewer leave no room above the handles.
    if (w <= 0 || h <= 8) return;
    const bool leftHandle = !cutLeft, rightHandle = !cutRight;
    // Through a copy of the band, so that what was painted before shows through the fill.
    TBitmap copy;
    if (canvas.GrabImage(band, copy)) {
        // The copy has its own origin, hence 0, 0 here and the band's corner when painting
        // directly.
        PaintBand(copy.Canvas(), 0, 0, w, h, leftHandle, rightHandle, cutLeft, cutRight);
        copy.Canvas().Backend().Flush();
        canvas.Draw(band.Left, band.Top, copy);
    } else {
        PaintBand(canvas, band.Left, band.Top, w, h, leftHandle, rightHandle, cutLeft, cutRight);
    }
}

// ---- Copies ----

TSize TSelectedToolEx::CopySize() {
    TChart* chart = ParentChart();
    if (!chart) return {};
    BordersFromValues();
    const int w = std::abs(rightPx_ - leftPx_), W = chart->ChartWidth();
    const TSize full{chart->width(), chart->height()};
    // A full-size picture is used when the widths nearly match or the allowed scaling covers the
    // difference. Otherwise the plot keeps the selection's width and the margins stay: a 600-pixel
    // chart with a 500-pixel plot and a 200-pixel selection gives 300.
    if (std::abs(w - W) <= 2 || (w < W && EnabledStretch) || (w > W && EnabledCompress))
        return full;
    return {std::max(1, full.cx + w - W), full.cy};
}

void TSelectedToolEx::CopySelectionBitmap() {
    TChart* chart = ParentChart();
    if (!chart || !selected_) return;
    // Must come before the view scope: once the selection fills the view, its width equals the
    // plot's and the size would come out as full.
    const TSize size = CopySize();
    TViewScope view(*this);
    TBitmap bmp(size.cx, size.cy, clWhite);
    chart->Draw(bmp.Canvas(), bmp.BoundsRect());
    bmp.Canvas().Backend().Flush();
    SetClipboardBitmap(bmp);
}

void TSelectedToolEx::CopySelectionMetafile(bool /*enhanced*/) {
    TChart* chart = ParentChart();
    if (!chart || !selected_) return;
    const TSize size = CopySize();
    TViewScope view(*this);
    TRecordingCanvas rec(size.cx, size.cy);
    rec.Brush = {clWhite, bsSolid};
    // The recording gets its white ground as a drawn rectangle, where the bitmap copy is created
    // white.
    rec.FillRect({0, 0, size.cx, size.cy});
    chart->Draw(rec, {0, 0, size.cx, size.cy});
    SetClipboardSvg(RecordingToSvg(rec));
}

TExportStatus TSelectedToolEx::CopySelectionText(std::span<TChartSeries* const> series,
                                                 std::span<TChartSeries* const> excluded,
                                                 const TTextExportOptions& options) {
    TChart* chart = ParentChart();
    if (!chart || !selected_) return {};
    TSeriesList list(series.begin(), series.end());
    // The excluded list matters just here, when the caller names no series.
    if (list.empty()) GetActiveSeries(*chart, excluded, list);
    const TWaitCursor wait;  // before the view changes: it lets pending paints through
    TViewScope view(*this);
    return CopySeriesAsText(list, options.XTitle, options.Headers, options.Width, options.XColumn,
                            selMin_, selMax_);
}

}  // namespace vx
