/*
 * Paints strokes of the engine cycle as coloured bands, in rows, between two values of the ruler
 * the box belongs to. The positions go through rulersat to give the horizontal layout; Draw then
 * brings the row count up to date, lets the base class draw, and turns the cycle data first into
 * marks and then into items with pixel rectangles. FillBand and BandJoint put these on the canvas,
 * both using the current background transparency. RowCount, Width and Height belong together:
 * AdjustSize renews them, and Draw relies on them when it rebuilds BoxRect.
 */
#include "charts/tools/RulerPhaseBox.h"

#include <algorithm>

#include "charts/pack/Chart.h"
#include "charts/tools/RulerSatelliteMath.h"
#include "charts/tools/RulerToolEx.h"
#include "platform/Format.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

// The registered shortcut variables: Up and Down without modifiers.
const TShortCut phaseUp = VK_UP;
const TShortCut phaseDown = VK_DOWN;
// The array holds pointers to the variables, so the constants must outlive the boxes that register
// them. The count given to SetShortCutRefs has to match its length.
const TShortCut* const phaseKeys[] = {&phaseUp, &phaseDown};

}  // namespace

TRulerPhaseBox::TRulerPhaseBox(QObject* owner) : TRulerSatelliteBox(owner, "PhaseBox") {
    SetVisible(false);
    Height = 13;
    RectSnap = esBottom;
    SetBgVisible(false);
    SetRectColor(clGray);
    EnabledShortCut = true;
    SetShortCutRefs(phaseKeys, 2);
}

void TRulerPhaseBox::SetSnapSides(TEdgesSnap sides) {
    if (sides == RectSnap) return;
    RectSnap = sides;
    Changed();
}

void TRulerPhaseBox::SetPositions(double start, double end) {
    if (start == startPosition_ && end == endPosition_) return;
    startPosition_ = start;
    endPosition_ = end;
    Changed();
}

void TRulerPhaseBox::SetVisibleDp(bool value) {
    if (value == visibleDp_) return;
    visibleDp_ = value;
    Changed();
}

void TRulerPhaseBox::SetVisibleName(bool value) {
    if (value == visibleName_) return;
    visibleName_ = value;
    Changed();
}

// A null cycle is passed on when there is no cycle data, so PhaseRowCount decides the row count
// for that case too.
int TRulerPhaseBox::GetRowCount() const {
    TRulerCycleInfo cycle;
    return rulersat::PhaseRowCount(GetCycle(cycle) ? &cycle : nullptr);
}

void TRulerPhaseBox::AdjustSize(bool widen) {
    // RowCount is stored first because the size calculation on the next line takes it as input.
    RowCount = static_cast<std::uint8_t>(GetRowCount());
    rulersat::PhaseAdjustSize(RowCount, widen, Width, Height);
}

void TRulerPhaseBox::ShortCut(TShortCut key, bool& handled) {
    if (!Enabled || !ShortCutInList(key, phaseKeys)) return;
    // The key counts as handled even when no cycle is available, so it is consumed without
    // changing anything.
    handled = true;
    TRulerCycleInfo cycle;
    if (!GetCycle(cycle)) return;
    const int step = key == phaseUp ? 5 : -5;
    // The clamp keeps the ends reachable from uneven values: 78 and Up gives 83, stored as 80; 3
    // and Down gives -2, stored as 0.
    SetBgTransparency(static_cast<TTransparency>(std::clamp(BgTransparency() + step, 0, 80)));
}

void TRulerPhaseBox::SaveDefaults() {
    defaults_.VisibleDp = visibleDp_;
    defaults_.VisibleName = visibleName_;
    TRulerSatelliteBox::SaveDefaults();
}

// Writes the fields directly and so does not call Changed, unlike the setters.
void TRulerPhaseBox::RestoreOwnDefaults() {
    visibleDp_ = defaults_.VisibleDp;
    visibleName_ = defaults_.VisibleName;
}

void TRulerPhaseBox::DoBounding(TRect& rect) {
    // The base class bounds first, so that the limit to the signal is applied to its result.
    TRulerSatelliteBox::DoBounding(rect);
    rulersat::BoundToSignal(*this, rect);
}

void TRulerPhaseBox::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    TRulerSatelliteBox::DoBeforeDraw(canvas, rect);
    rulersat::LayoutByPositions(*this, startPosition_, endPosition_, false);
}

void TRulerPhaseBox::FillBand(TCanvas& canvas, const TRect& r, TColor color) const {
    // Three cases: 0 fills opaque, 1 to 99 blends, and from 100 on nothing is painted.
    const TTransparency t = BgTransparency();
    if (t == 0) {
        canvas.Brush = {color, bsSolid};
        canvas.FillRect(r);
    } else if (t < 100) {
        FillCanvasRectAlpha(canvas, r, color, t);
    }
}

void TRulerPhaseBox::BandJoint(TCanvas& canvas, int xb, int xc, bool lastRow, bool firstRow,
                               TColor color, TColor chartColor) const {
    const TRulerToolEx* ruler = Ruler();
    if (!ruler || !SnapToRect || !(RectSnap & (esTop | esBottom))) return;
    const TRect& r = ruler->BoxRect;
    // The band must overlap the ruler horizontally; sharing just an edge is not enough.
    if (!(xb < r.Right && r.Left < xc)) return;
    int y;
    // The joint needs exact contact between box and ruler, as a gap of one pixel suppresses it.
    // Above the ruler the last row carries the line, one pixel inside the bottom; below it the
    // first row does, on the top pixel.
    if ((RectSnap & esTop) && BoxRect.Bottom == r.Top && lastRow)
        y = BoxRect.Bottom - 1;
    else if ((RectSnap & esBottom) && BoxRect.Top == r.Bottom && firstRow)
        y = BoxRect.Top;
    else
        return;
    // A line has no alpha here, so its colour is mixed with the chart colour in advance to go with
    // the translucent band.
    canvas.Pen = {BlendColors(color, chartColor, BgTransparency()), 1, psSolid, pmCopy};
    // The ends stay inside the ruler's own side borders. With the ruler at 10..100, a band at
    // 5..120 gives a line from 11 to 99, while a band at 50..80 keeps 50 and 80.
    canvas.MoveTo(std::max(xb - 1, r.Left) + 1, y);
    canvas.LineTo(std::min(xc + 1, r.Right) - 1, y);
}

void TRulerPhaseBox::Draw(TChart& chart, TCanvas& canvas) {
    TRulerCycleInfo cycle;
    const bool hasCycle = GetCycle(cycle);
    if (hasCycle) {
        const int rows = rulersat::PhaseRowCount(&cycle);
        if (rows != RowCount) {
            // Marked cylinders changed: each row keeps its height.
            Height = RoundEven(double(Height) * rows / std::max<int>(RowCount, 1));
            // Must come after the new Height, which still needs the old RowCount: 26 pixels for 2
            // rows become 52 for 4. BoxRect is then rebuilt, since the drawing below reads it and
            // not Width and Height.
            AdjustSize(false);
            BoxRect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
        }
    }
    rulersat::FollowOwner(*this, false);
    TRulerSatelliteBox::Draw(chart, canvas);
    const TRulerToolEx* ruler = Ruler();
    if (!hasCycle || !ruler) return;

    const int rows = std::max<int>(RowCount, 1);
    // Two pixels of the height are left out, one at the top and one at the bottom. This height
    // places the cylinder numbers further down.
    const double rh = (Height - 2) / double(rows);
    const int chartW = chart.width();
    // The box may reach beyond the chart, so the visible part is cut out first and the ruler
    // values are taken at its edges.
    const int xl = rulersat::EnsureRange(BoxRect.Left, 0, chartW);
    const int xr = rulersat::EnsureRange(BoxRect.Right, 0, chartW);
    const double vl = ruler->PixelToValue(xl);
    const double vr = ruler->PixelToValue(xr);
    canvas.Font.Name = "Arial";
    canvas.Font.Style = 0;
    canvas.Font.Color = clBlack;
    // This is 2 minus the row height, so the text follows the rows: a Height of 26 with 2 rows
    // gives -11.
    canvas.Font.SetHeight(RoundEven((20.0 * rows - 10.0 * Height) / (10.0 * rows)));
    canvas.Pen = {canvas.Pen.Color, 1, psSolid, pmCopy};

    const auto marks = rulersat::PhaseMarks(cycle, ruler->CylinderStep, visibleDp_);
    const auto items =
        rulersat::PhaseItems(marks, BoxRect, rows, vl, vr, ruler->BoxRect.Width() >= 2, chartW,
                             [ruler](double v) { return ruler->ValueToPixel(v); });
    for (const rulersat::TPhaseItem& it : items) {
        if (it.Line) {
            canvas.Pen.Color = RectColor();
            canvas.MoveTo(it.X, BoxRect.Top);
            canvas.LineTo(it.X, BoxRect.Bottom);
            continue;
        }
        FillBand(canvas, it.Rect, it.Color);
        BandJoint(canvas, it.Rect.Left, it.Rect.Right, it.Row + 1 == rows, it.Row == 0, it.Color,
                  chart.Color());
        const std::string_view name = it.Name;
        // The name needs more than 4 spare pixels: a text 20 wide is drawn from a band width of 25
        // on.
        if (visibleName_ && !name.empty() &&
            canvas.TextWidth(name) + 4 < it.Rect.Right - it.Rect.Left) {
            canvas.Brush.Style = bsClear;
            TRect r = it.Rect;
            canvas.DrawText(name, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }

    if (!cycle.MarkAll) return;
    // The cylinder-number column, outside the box's left edge when there is room.
    canvas.Font.Style = fsBold;
    // Measured from a fixed sample of one or two digits, so the column width does not depend on
    // which cylinders are marked.
    const int w = canvas.TextWidth(cycle.CylinderCount < 10 ? "1" : "12") + 4;
    if (w >= xr - xl) return;
    TRect col;
    if (w < BoxRect.Left) {
        col = {xl - w, BoxRect.Top, xl, BoxRect.Bottom};
    } else {
        // A box cut off by the chart's left edge shows no left border there, so the column starts
        // right at 0. Otherwise one pixel is left for the border.
        col.Left = xl == 0 && BoxRect.Left != 0 ? xl : xl + 1;
        col.Right = col.Left + w;
        col.Top = BoxRect.Top + 1;
        col.Bottom = BoxRect.Bottom - 1;
    }
    const TColor header = rulersat::HeaderColor(BgColor());
    FillBand(canvas, col, header);
    // The column spans the full height, so it counts as both first and last row and can join the
    // ruler on either side.
    BandJoint(canvas, col.Left, col.Right, true, true, header, chart.Color());
    canvas.Brush.Style = bsClear;
    int row = 0;
    const int count = std::clamp(cycle.CylinderCount, 0, RulerCylinderMax);
    for (int j = 0; j < count; ++j) {
        if (!cycle.CylinderVisible[j]) continue;
        TRect r = {col.Left, BoxRect.Top + RoundEven(row * rh) + 1, col.Right,
                   BoxRect.Top + RoundEven((row + 1) * rh) + 1};
        canvas.DrawText(IntToStr(cycle.GetCylinderOrderItem(j)), r,
                        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Advances past visible cylinders only, so hidden ones leave no gap: with entries 0 and 2
        // visible, their numbers go to rows 0 and 1.
        ++row;
    }
}

}  // namespace vx
