#include "analyses/efficacy/CyfPhasePoint.h"

#include <cmath>

#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/tools/RulerPoint.h"
#include "platform/Format.h"

namespace vx {

TPhasePoint::TPhasePoint(QObject* owner, const TPhasePointHost* host) : TCustomBoxToolEx(owner), host_(host) {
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

void TPhasePoint::Place() {
    const TChart* c = ParentChart();
    if (!c) return;
    LeftEx = c->BottomAxis()->CalcXPosValue(Time) - kSize / 2;
    TopEx = c->LeftAxis()->CalcYPosValue(Angle) - kSize / 2;
    BoxRect = {LeftEx, TopEx, LeftEx + Width, TopEx + Height};
}

void TPhasePoint::TakeBoxCentre() {
    const TChart* c = ParentChart();
    if (!c) return;
    Time = c->BottomAxis()->CalcPosPoint(BoxRect.Left + kSize / 2);
    Angle = c->LeftAxis()->CalcPosPoint(BoxRect.Top + kSize / 2);
}

void TPhasePoint::TakeValues() {
    Z = host_ && host_->ValueAt ? host_->ValueAt(Time, Angle) : std::nan("");
    Rpm = host_ && host_->RpmAt ? host_->RpmAt(Time) : std::nan("");
}

std::string TPhasePoint::LabelText() const {
    std::string text;
    const auto add = [&text](const std::string& part) {
        if (!text.empty()) text += "; ";
        text += part;
    };
    if (F.ShowT) add("T=" + (host_ && host_->FormatTime ? host_->FormatTime(Time) : FloatToStr(Time)));
    if (F.ShowA) add("A=" + (host_ && host_->FormatAngle ? host_->FormatAngle(Angle) : FloatToStr(Angle)));
    if (F.ShowZ && !std::isnan(Z)) add("Z=" + (host_ && host_->FormatValue ? host_->FormatValue(Z) : FloatToStr(Z)));
    if (F.ShowR && !std::isnan(Rpm)) add("Rpm=" + IntToStr(RoundHalfEven(Rpm)));
    if (F.ShowRemark && !F.Remark.empty()) add(F.Remark);
    return text.empty() ? text : " " + text + " ";
}

void TPhasePoint::DoBounding(TRect& rect) {
    TCustomBoxToolEx::DoBounding(rect);
    if (const TChart* c = ParentChart()) rect = c->ChartRect();
}

void TPhasePoint::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    TCustomBoxToolEx::DoRightClick(shift, x, y, handled);
    handled = true;
    if (host_ && host_->Setup) host_->Setup(*this);
    Repaint();
}

void TPhasePoint::DoHintMove(std::string& text, bool& handled) {
    TCustomBoxToolEx::DoHintMove(text, handled);
    handled = true;
    if (host_ && host_->CursorText) text = host_->CursorText(BoxRect.Left + kSize / 2, BoxRect.Top + kSize / 2);
}

void TPhasePoint::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    // A point being moved follows the mouse; otherwise its time and angle place it.
    if (Dragging() && DragMode == dmMove) {
        TakeBoxCentre();
    } else {
        Place();
        rect = BoxRect;
    }
    TakeValues();
    TCustomBoxToolEx::DoBeforeDraw(canvas, rect);
}

void TPhasePoint::Draw(TChart&, TCanvas& canvas) {
    TextRect = {};
    if (!ParentChart()) return;
    canvas.Brush = {clWhite, bsClear};
    if (F.DrawBg) {
        if (!F.ColorFromPicture) {
            canvas.Brush = {F.Color, bsSolid};
        } else if (!std::isnan(Z) && host_ && host_->PictureColour) {
            if (const std::optional<TColor> c =
                    host_->PictureColour(BoxRect.Left + kSize / 2, BoxRect.Top + kSize / 2))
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
    const int w = extent.cx, h = extent.cy + 2;
    // Right of the point for corners 1 and 2, above it for corners 0 and 1.
    const bool right = F.TextCorner == 1 || F.TextCorner == 2, above = F.TextCorner <= 1;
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
