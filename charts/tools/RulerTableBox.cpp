/*
 * Paints a four-row table of an engine cycle at the ruler, with one column for headings and one
 * per cylinder. Draw first brings Columns, Width and BoxRect into line with the cycle, then
 * follows the ruler, lets the base class paint the box and finally fills in the cells. Sizing and
 * painting share Columns, which has to match the cycle before any cell is read.
 */
#include "charts/tools/RulerTableBox.h"

#include <algorithm>

#include "charts/pack/Chart.h"
#include "charts/tools/RulerSatelliteMath.h"
#include "charts/tools/RulerToolEx.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

TRulerTableBox::TRulerTableBox(QObject* owner) : TRulerSatelliteBox(owner, "TableBox") {
    SetVisible(false);
    Width = 160;
    Height = 53;
    RectSnap = esRight | esBottom;
    SetBgPseudoTrans(true);
    SetBgTransparency(10);
    SetRectColor(clGray);
}

void TRulerTableBox::UpdateColumns() {
    TRulerCycleInfo cycle;
    Columns = GetCycle(cycle) ? static_cast<std::uint8_t>(cycle.CylinderCount + 1) : 5;
}

void TRulerTableBox::AdjustSize() {
    // The width limits depend on Columns, so it has to be current first.
    UpdateColumns();
    rulersat::TableAdjustSize(Columns, SizingPrevWidth(), Width, Height);
}

void TRulerTableBox::Draw(TChart& chart, TCanvas& canvas) {
    TRulerCycleInfo cycle;
    const bool hasCycle = GetCycle(cycle);
    if (hasCycle && cycle.CylinderCount + 1 != Columns) {
        // A new firing order: the column width is kept.
        Width = RoundEven(double(cycle.CylinderCount + 1) * Width / std::max<int>(Columns, 1));
        AdjustSize();
        BoxRect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
    }
    // Comes after the resize, because aligning the right edges uses Width.
    rulersat::FollowOwner(*this, true);
    TRulerSatelliteBox::Draw(chart, canvas);
    if (!hasCycle) return;

    // At height 53 u is 1.125, the rows are 13.25 high and the font height is -11.
    const double u = (Height - 8) / 40.0;
    const double cw = std::max(double(Width) / Columns, 6 * u);
    const double rh = std::max(Height / 4.0, 10 * u);
    canvas.Font.Name = "Arial";
    canvas.Font.Style = 0;
    canvas.Font.Color = clBlack;
    canvas.Font.SetHeight(RoundEven(-10 * u));
    canvas.Pen = {canvas.Pen.Color, 1, psSolid, pmCopy};
    canvas.Brush.Style = bsSolid;

    const TRect& b = BoxRect;
    const TColor header = rulersat::HeaderColor(BgColor());
    canvas.Brush = {header, bsSolid};
    canvas.FillRect({b.Left + 1, b.Top + 1, b.Right - 1, b.Top + RoundEven(rh)});
    DrawJointLine(canvas, header);
    canvas.Brush.Style = bsClear;
    canvas.Pen.Color = RectColor();
    canvas.MoveTo(b.Left, b.Top + RoundEven(rh));
    canvas.LineTo(b.Right, b.Top + RoundEven(rh));

    const TColor rowColors[4] = {clBlack, cycle.RangeInColor, cycle.RangeOutColor,
                                 BlendColors(cycle.RangeOutColor, cycle.RangeInColor, 50)};
    for (int r = 0; r < 4; ++r) {
        canvas.Font.Style = r == 0 ? fsBold : 0;
        canvas.Font.Color = rowColors[r];
        for (int c = 0; c < Columns; ++c) {
            // Edges are rounded from the running product, so neighbouring cells meet without gaps.
            TRect cell = {b.Left + RoundEven(c * cw), b.Top + RoundEven(r * rh),
                          std::min(b.Right, b.Left + RoundEven((c + 1) * cw)),
                          std::min(b.Bottom, b.Top + RoundEven((r + 1) * rh))};
            // Each separator runs the full height, so one pass during the first row is enough.
            if (r == 0 && c < Columns - 1) {
                canvas.MoveTo(cell.Right, b.Top);
                canvas.LineTo(cell.Right, b.Bottom);
            }
            canvas.DrawText(rulersat::TableCellText(cycle, r, c), cell,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
}

}  // namespace vx
