#include "analyses/spectrum/SgmPoint.h"

#include <cmath>

#include "analyses/spectrum/engine/SgmPoints.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/ChartFormat.h"
#include "charts/tools/RulerPoint.h"

namespace vx {

TSgmPoint::TSgmPoint(QObject* owner, const TSgmPointHost* host)
    : TCustomBoxToolEx(owner), host_(host) {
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

void TSgmPoint::Place() {
    const TChart* c = ParentChart();
    if (!c) return;
    LeftEx = c->BottomAxis()->CalcXPosValue(F.X) - kSize / 2;
    TopEx = c->LeftAxis()->CalcYPosValue(F.Y) - kSize / 2;
    BoxRect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
}

void TSgmPoint::TakeBoxCentre() {
    const TChart* c = ParentChart();
    if (!c) return;
    F.X = c->BottomAxis()->CalcPosPoint(BoxRect.Left + kSize / 2);
    F.Y = c->LeftAxis()->CalcPosPoint(BoxRect.Top + kSize / 2);
    F.Z = host_ && host_->ValueAt ? host_->ValueAt(F.Y, F.X) : std::nan("");
    const bool degrees = host_ && host_->Degrees && host_->Degrees();
    F.Time = degrees && host_->ValueToSig ? host_->ValueToSig(F.X) : F.X;
}

std::string TSgmPoint::LabelText() const {
    TSgmPointText t;
    t.ShowX = F.ShowX;
    t.ShowY = F.ShowY;
    t.ShowZ = F.ShowZ;
    t.ShowRem = F.ShowRem;
    t.XText = host_ && host_->FormatX ? host_->FormatX(F.X) : FormatFloatPicture("#,##0.###", F.X);
    t.YText = FormatFloatPicture("#,##0.###", F.Y);
    const bool dB = host_ && host_->DB && host_->DB();
    if (!std::isnan(F.Z)) t.ZText = FormatFloatPicture(dB ? "#,##0.#" : "#,##0.###", F.Z);
    t.Remark = F.Remark;
    return SgmPointLabel(t);
}

void TSgmPoint::DoBounding(TRect& rect) {
    TCustomBoxToolEx::DoBounding(rect);
    if (const TChart* c = ParentChart()) rect = c->ChartRect();
}

void TSgmPoint::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    handled = true;
    if (host_ && host_->Setup) host_->Setup(*this);
    Repaint();
}

void TSgmPoint::DoHintMove(std::string& text, bool& handled) {
    TCustomBoxToolEx::DoHintMove(text, handled);
    handled = true;
    if (host_ && host_->CursorText)
        text = host_->CursorText(BoxRect.Left + kSize / 2, BoxRect.Top + kSize / 2);
}

void TSgmPoint::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    if (Dragging() && DragMode == dmMove) {
        TakeBoxCentre();
    } else {
        Place();
        rect = BoxRect;
    }
    TCustomBoxToolEx::DoBeforeDraw(canvas, rect);
}

void TSgmPoint::Draw(TChart& chart, TCanvas& canvas) {
    TextRect = {};
    if (!ParentChart()) return;
    canvas.Brush = {clWhite, bsClear};
    if (F.DrawBg) {
        if (!F.BgFromZ) {
            canvas.Brush = {TColor(F.Colour), bsSolid};
        } else if (host_ && host_->ColourAt) {
            if (const std::optional<TColor> c = host_->ColourAt(F.Y, F.X))
                canvas.Brush = {*c, bsSolid};
        }
    }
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
    const TSgmRect r = SgmTextRect({BoxRect.Left, BoxRect.Top, BoxRect.Right, BoxRect.Bottom},
                                   F.Corner, extent.cx, extent.cy + 2);
    TextRect = {r.Left, r.Top, r.Right, r.Bottom};
    canvas.Brush = {clInfoBk, bsSolid};
    canvas.Pen = {clBtnFace, 1, psSolid, pmCopy};
    canvas.Rectangle(TextRect);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(TextRect.Left, TextRect.Top + 1, text);
    (void)chart;
}

}  // namespace vx
