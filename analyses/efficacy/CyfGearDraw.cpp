// The ring-gear tab's drawing: the reference bands under the values, the right axis'
// labels, the gear outline with the tooth numbers, the sensor picture and the rotation
// arrow beside the circle, the gear marker boxes, and the tooth marks on the picture chart.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "analyses/common/widgets/MarkerSymbols.h"
#include "analyses/efficacy/CyfGearTab.h"
#include "charts/framework/BoxToolEx.h"
#include "charts/framework/MarkerToolEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartAxis.h"
#include "charts/pack/FastLineSeries.h"
#include "charts/pack/PolarSeries.h"
#include "charts/tools/AxisControlToolEx.h"
#include "toolkit/Canvas.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

namespace {

constexpr double kRad = std::numbers::pi / 180;

}  // namespace

void TCyfGearTab::DrawRings(TCanvas& c) {
    // The bands of +-10 % of the mean amplitude and +-2 % of deviation under the values.
    const int r = srGearTooth->CircleRadius();
    if (r <= 0) return;
    const auto band = [&](double lo, double hi, TColor colour) {
        const TPoint a = srGearTooth->CalcXY(0, hi), b = srGearTooth->CalcXY(0, lo);
        const int ro = std::abs(a.X - srGearTooth->CircleXCenter()),
                  ri = std::abs(b.X - srGearTooth->CircleXCenter());
        const int cx = srGearTooth->CircleXCenter(), cy = srGearTooth->CircleYCenter();
        c.Pen.Style = psClear;
        c.Brush.Style = bsSolid;
        c.Brush.Color = BlendColors(colour, chGear->Color(), 90);
        c.Ellipse(cx - ro, cy - ro, cx + ro + 1, cy + ro + 1);
        c.Brush.Color = srGearTooth->CircleBackColor;
        c.Ellipse(cx - ri, cy - ri, cx + ri + 1, cy + ri + 1);
        c.Pen.Style = psSolid;
    };
    if (gear_.Amp.Count() > 0 && srGearAmp->Active())
        band(gear_.AmpScale.Levels[1], gear_.AmpScale.Levels[2], Axes[1]->Color());
    if (gear_.Dev.Count() > 0 && srGearDev->Active()) band(-2, 2, Axes[2]->Color());
}

void TCyfGearTab::DrawGearOutline(TCanvas& c) {
    if (!legend_.Checked[gcGearImage] || !gear_.TablesBuilt()) return;
    const int R = srGearTooth->CircleRadius();
    if (R <= 0) return;
    const int cx = srGearTooth->CircleXCenter(), cy = srGearTooth->CircleYCenter();
    const double ro = 0.925 * R, ri = 0.875 * R;
    // Screen points of an angle of the series (centre angle + 180) at a radius in pixels.
    const auto at = [&](double angle, double radius) {
        const double a =
            (srGearTooth->ClockWise ? -(angle + 180) : angle + 180) * std::numbers::pi / 180;
        return TPoint{cx + static_cast<int>(std::lround(radius * std::cos(a))),
                      cy - static_cast<int>(std::lround(radius * std::sin(a)))};
    };
    c.Pen.Color = Axes[0]->Color();
    c.Pen.Width = 1;
    c.Pen.Style = psSolid;
    c.Brush.Style = bsClear;
    const std::size_t n = gear_.Teeth.size();
    for (std::size_t k = 0; k < n; ++k) {
        const TCyfGearTooth& t = gear_.Teeth[k];
        const TCyfGearTooth& next = gear_.Teeth[(k + 1) % n];
        const double nextStart = next.Start + (k + 1 == n ? 360 : 0);
        // Flanks, the top between them and the root on to the next tooth.
        const TPoint s0 = at(t.Start, ri), s1 = at(t.Start, ro), e1 = at(t.End, ro),
                     e0 = at(t.End, ri);
        c.MoveTo(s0.X, s0.Y);
        c.LineTo(s1.X, s1.Y);
        for (int i = 1; i <= 8; ++i) {
            const TPoint p = at(t.Start + (t.End - t.Start) * i / 8, ro);
            c.LineTo(p.X, p.Y);
        }
        c.LineTo(e1.X, e1.Y);
        c.LineTo(e0.X, e0.Y);
        const int steps = std::max(2, static_cast<int>((nextStart - t.End) / 2));
        for (int i = 1; i <= steps; ++i) {
            const TPoint p = at(t.End + (nextStart - t.End) * i / steps, ri);
            c.LineTo(p.X, p.Y);
        }
        if (legend_.Checked[gcGearTooth]) {
            const std::string no = std::to_string(t.No);
            const TPoint p = at(t.Centre, ro + c.TextHeight(no));
            TRect rect{p.X, p.Y, p.X + c.TextWidth(no) + 2, p.Y + c.TextHeight(no)};
            const int turn = static_cast<int>(std::lround(std::fmod(t.Centre + 90 + 720, 360.0)));
            DrawRotatedText(c, no, rect, turn, DT_SINGLELINE | DT_NOCLIP);
        }
    }
}

void TCyfGearTab::DrawToothMarks(TCanvas& c) {
    if (!legend_.Checked[gcCpsTooth] || !srCpsRpmIdle->Active() || gear_.Idle.Count() == 0) return;
    const TRect plot = chCps->ChartRect();
    c.Font.Name = "Arial";
    c.Font.SetHeight(-10);
    c.Font.Color = clBlack;
    for (const TCyfGearTooth& t : gear_.Teeth) {
        const int x = chCps->BottomAxis()->CalcXPosValue(t.Centre);
        const int y = Axes[3]->Axis()->CalcYPosValue(gear_.MarkLevel);
        if (x < plot.Left + 4 || x > plot.Right - 4 || y < plot.Top + 4 || y > plot.Bottom - 4)
            continue;
        c.Pen.Color = Axes[3]->Color();
        c.Pen.Style = psSolid;
        c.Brush.Style = bsSolid;
        c.Brush.Color = clWhite;
        c.Ellipse(x - 4, y - 4, x + 5, y + 5);
        c.Brush.Color = clInfoBk;
        c.TextOut(x + 5, y + 5, std::to_string(t.No));
    }
}

void TCyfGearTab::DrawRightLabels(TCanvas& c) {
    // The amplitude's labels at the rings, left of the vertical through the centre (the
    // deviation's stand right of it).
    if (!Axes[1]->VisibleLabel() || gear_.Amp.Count() == 0) return;
    const int R = srGearTooth->CircleRadius();
    if (R <= 0) return;
    TChartAxis* right = chGear->RightAxis();
    const double lo = right->Minimum(), hi = right->Maximum();
    if (!(hi > lo)) return;
    // The amplitude scale's own step, so that the labels read round values; without one,
    // tenths of the span.
    const TCyfAmpScale& a = gear_.AmpScale;
    const double step = a.Scale > 0 && a.Step > 0 ? a.Step * a.Scale : (hi - lo) / 10;
    if (!(step > (hi - lo) / 100)) return;
    c.Font = right->LabelsFont;
    c.Font.Color = Axes[1]->Color();
    c.Brush.Style = bsClear;
    c.TextAlign = TA_RIGHT | TA_BOTTOM;
    const int cx = srGearTooth->CircleXCenter(), cy = srGearTooth->CircleYCenter();
    const double first = a.Scale > 0 ? a.Origin : lo;
    for (double v = first + step * std::max(1.0, std::ceil((lo - first) / step));
         v <= hi + step * 1e-9; v += step) {
        const int r = static_cast<int>(std::lround((v - lo) / (hi - lo) * R));
        c.TextOut(cx - 2, cy - r, right->LabelText(v));
    }
    c.TextAlign = TA_LEFT | TA_TOP;
}

void TCyfGearTab::DrawGearCps(TCanvas& c) {
    // A small sensor at the TDC side of the circle, pointing at the gear.
    if (!settings_.Options.GearCps) return;
    const int R = srGearTooth->CircleRadius();
    if (R <= 0) return;
    const int side = GearCpsPictureSide(R);
    const int cx = srGearTooth->CircleXCenter(), cy = srGearTooth->CircleYCenter();
    const int right = cx -
                      static_cast<int>(std::lround(GearArrowRadius(R, srGearTooth->CircleLabels))) +
                      side / 2;
    const TRect body{right - 2 * side, cy + side / 2, right, cy + side / 2 + side};
    // The body with a white-to-grey gradient from the top, the tip nearer the gear.
    for (int y = body.Top; y < body.Bottom; ++y) {
        const int level = 255 - 96 * (y - body.Top) / std::max(1, body.Height());
        c.Pen = {RGB(level, level, level), 1, psSolid, pmCopy};
        c.MoveTo(body.Left + 1, y);
        c.LineTo(body.Right - 1, y);
    }
    c.Pen = {clGray, 1, psSolid, pmCopy};
    c.Brush.Style = bsClear;
    c.RoundRect(body.Left, body.Top, body.Right, body.Bottom, side / 3, side / 3);
    const int tip = std::max(3, side / 3);
    c.Brush = {clSilver, bsSolid};
    c.RoundRect(body.Right - 1, body.Top + side / 4, body.Right + tip, body.Bottom - side / 4,
                tip / 2, tip / 2);
    // The cable.
    c.Pen = {clGray, 2, psSolid, pmCopy};
    c.MoveTo(body.Left, (body.Top + body.Bottom) / 2);
    c.LineTo(body.Left - side / 2, (body.Top + body.Bottom) / 2);
    c.Pen.Width = 1;
}

void TCyfGearTab::DrawGearArrow(TCanvas& c) {
    // The sense of rotation: an arc from -50 to -10 degrees, the head at -43 .. -50.
    if (!settings_.Options.GearArrow) return;
    const int R = srGearTooth->CircleRadius();
    if (R <= 0) return;
    const double r = GearArrowRadius(R, srGearTooth->CircleLabels);
    const int cx = srGearTooth->CircleXCenter(), cy = srGearTooth->CircleYCenter();
    const auto at = [&](double deg, double radius) {
        return TPoint{cx + static_cast<int>(std::lround(radius * std::cos(deg * kRad))),
                      cy - static_cast<int>(std::lround(radius * std::sin(deg * kRad)))};
    };
    c.Pen = {clGray, 4, psSolid, pmCopy};
    TPoint p = at(-43, r);
    c.MoveTo(p.X, p.Y);
    for (double a = -42; a <= -10; a += 1) {
        p = at(a, r);
        c.LineTo(p.X, p.Y);
    }
    c.Pen.Width = 1;
    const TPoint head[3] = {at(-50, r), at(-43, r - 6), at(-43, r + 6)};
    c.Brush = {clGray, bsSolid};
    c.Pen = {clGray, 1, psSolid, pmCopy};
    c.Polygon(head);
}

void TCyfGearTab::PlaceGearBox(int i, TCanvas& c, TRect& rect) {
    TBoxToolEx* box = i == 0 ? btxGear1 : btxGear2;
    const int R = srGearTooth->CircleRadius();
    if (R <= 0) return;
    const int cx = srGearTooth->CircleXCenter(), cy = srGearTooth->CircleYCenter();
    if (!box->Dragging()) {
        double dx = 0, dy = 0;
        GearMarkerOffset(gearAngle_[static_cast<std::size_t>(i)], R, dx, dy);
        box->LeftEx = cx + static_cast<int>(std::lround(dx)) - box->Width / 2;
        box->TopEx = cy + static_cast<int>(std::lround(dy)) - box->Height / 2;
        rect = {box->LeftEx, box->TopEx, box->LeftEx + box->Width, box->TopEx + box->Height};
    }
    // The line to the centre lies under the box.
    c.Pen = {(i == 0 ? mrtxCpsM1 : mrtxCpsM2)->Pen().Color, 1, psSolid, pmCopy};
    c.MoveTo(cx, cy);
    c.LineTo((rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2);
}

void TCyfGearTab::DrawGearBox(int i, TCanvas& c, const TRect& rect) {
    // The marker's number: red pixels of the picture in the marker's colour, the rest in a
    // grey that stands apart from it.
    const TColor colour = (i == 0 ? mrtxCpsM1 : mrtxCpsM2)->Pen().Color;
    const TBitmap symbol =
        RecolouredMarkerSymbol(i + 1, colour, ContrastGrey(colour, 128, 192, 192));
    c.Draw((rect.Left + rect.Right - symbol.Width()) / 2,
           (rect.Top + rect.Bottom - symbol.Height()) / 2, symbol);
}

}  // namespace vx
