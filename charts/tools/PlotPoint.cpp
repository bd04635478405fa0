/*
 * Keeps a small circle on a chart in step with two axis values and paints it with an optional text
 * block. Before each paint DoBeforeDraw picks the direction: a point being moved takes its values
 * from the box, any other gets its box from its values. PlaceAt and CentreValues are the
 * conversions descendants can use for this; without a parent chart neither changes anything.
 */
#include "charts/tools/PlotPoint.h"

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/RulerPoint.h"

namespace vx {

TPlotPoint::TPlotPoint(QObject* owner) : TCustomBoxToolEx(owner) {
    RegisterRulerPointCursor();
    Width = kSize;
    Height = kSize;
    EnabledSize = false;
    AutoAnchors = false;
    SnapToChartRect = false;
    SnapToBounds = false;
    SnapToPoint = false;
    SnapToRect = false;
    Cursor = crMoveRulerPoint;
    SetBgVisible(false);
    SetRectVisible(false);
    Hint = RulerPointHintText;
}

// kSize / 2 is the integer 4, so an axis pixel of 100 gives a box from 96 to 105, and
// CentreValues, adding the same 4 to Left, reads pixel 100 back. Change the offset in both or in
// neither.
void TPlotPoint::PlaceAt(double x, double y) {
    const TChart* c = ParentChart();
    if (!c) return;
    LeftEx = c->BottomAxis()->CalcXPosValue(x) - kSize / 2;
    TopEx = c->LeftAxis()->CalcYPosValue(y) - kSize / 2;
    BoxRect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
}

bool TPlotPoint::CentreValues(double& x, double& y) const {
    const TChart* c = ParentChart();
    if (!c) return false;
    x = c->BottomAxis()->CalcPosPoint(BoxRect.Left + kSize / 2);
    y = c->LeftAxis()->CalcPosPoint(BoxRect.Top + kSize / 2);
    return true;
}

void TPlotPoint::DoBounding(TRect& rect) {
    TCustomBoxToolEx::DoBounding(rect);
    if (const TChart* c = ParentChart()) rect = c->ChartRect();
}

void TPlotPoint::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    handled = true;
    Setup();
    Repaint();
}

void TPlotPoint::DoHintMove(std::string& text, bool& handled) {
    TCustomBoxToolEx::DoHintMove(text, handled);
    handled = true;
    text = CursorText(BoxRect.Left + kSize / 2, BoxRect.Top + kSize / 2);
}

void TPlotPoint::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    // A point being moved follows the mouse; otherwise its values place it.
    if (Dragging() && DragMode == dmMove) {
        TakeBoxCentre();
    } else {
        Place();
        // Place may have moved BoxRect, so rect is refreshed before the base class gets it.
        rect = BoxRect;
    }
    TakeValues();
    TCustomBoxToolEx::DoBeforeDraw(canvas, rect);
}

void TPlotPoint::Draw(TChart&, TCanvas& canvas) {
    // Cleared first, so that the early returns below leave it empty.
    TextRect = {};
    if (!ParentChart()) return;
    const std::optional<TColor> fill = Fill();
    canvas.Brush = fill ? TBrush{*fill, bsSolid} : TBrush{clWhite, bsClear};
    canvas.Pen = {clBlack, 1, psSolid, pmCopy};
    canvas.Ellipse(BoxRect.Left, BoxRect.Top, BoxRect.Right, BoxRect.Bottom);

    const std::string text = LabelText();
    if (text.empty()) return;
    TFont font;
    font.Name = "Arial";
    font.Color = clBlack;
    font.SetHeight(-10);
    canvas.Font = font;
    const TSize extent = canvas.TextExtent(text);
    // Two extra pixels, because the text starts one pixel below the block's top.
    const int w = extent.cx, h = extent.cy + 2;
    const int corner = TextCorner();
    const bool right = corner == 1 || corner == 2, above = corner == 0 || corner == 1;
    const int left = right ? BoxRect.Right : BoxRect.Left - w;
    const int top = above ? BoxRect.Top - h : BoxRect.Bottom;
    TextRect = {left, top, left + w, top + h};
    canvas.Brush = {clInfoBk, bsSolid};
    canvas.Pen = {clBtnFace, 1, psSolid, pmCopy};
    canvas.Rectangle(TextRect);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(TextRect.Left, TextRect.Top + 1, text);
}

}  // namespace vx
