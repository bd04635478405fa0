/*
 * Shows three ruler readings, marker 1, marker 2 and their difference, as cells side by side or
 * stacked. Draw first follows the ruler and lets the base class paint, then takes the numbers from
 * Values, formats them and lays out one icon and one text per cell. Item index 0, 1 or 2 selects
 * the reading, the colour and the icon alike. The cell sizes depend on Rows, so SetRows has to run
 * before they are computed.
 */
#include "charts/tools/RulerMarkerBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "charts/pack/Chart.h"
#include "charts/tools/RulerSatelliteMath.h"
#include "charts/tools/RulerToolEx.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

TRulerMarkerBox::TRulerMarkerBox(QObject* owner) : TRulerSatelliteBox(owner, "MarkerBox") {
    Width = 239;
    Height = 13;
    RectSnap = esLeft | esTop;
    SetBgPseudoTrans(true);
    SetBgTransparency(10);
    SetRectColor(clGray);
}

// Scales with integer arithmetic: 239 x 13 turned vertical is 79 x 39 before AdjustSize has its
// say. A box glued to the ruler's top would now reach into it, so it is lifted: ruler top 100 and
// TopEx 80 give 80 + 39 > 100, hence TopEx = 61, never less than 0.
void TRulerMarkerBox::SetAlign(TBoxAlign value) {
    if (value == align_) return;
    align_ = value;
    if (value == baVertical) {
        Height *= 3;
        Width /= 3;
        const TRulerToolEx* ruler = Ruler();
        if (ruler && (RectSnap & esTop) && ruler->BoxRect.Top < TopEx + Height)
            TopEx = std::max(0, ruler->BoxRect.Top - Height);
    } else {
        Height /= 3;
        Width *= 3;
    }
    AdjustSize();
    Changed();
}

void TRulerMarkerBox::SetMarker1(TMarkerToolEx* value) {
    // Compares with the live marker, not the stored pointer, so setting null after the marker was
    // freed counts as no change.
    if (value == Marker1()) return;
    marker1_ = value;
    Changed();
}

void TRulerMarkerBox::SetMarker2(TMarkerToolEx* value) {
    if (value == Marker2()) return;
    marker2_ = value;
    Changed();
}

void TRulerMarkerBox::SetM1Color(TColor value) {
    if (value == m1Color_) return;
    m1Color_ = value;
    Changed();
}

void TRulerMarkerBox::SetM2Color(TColor value) {
    if (value == m2Color_) return;
    m2Color_ = value;
    Changed();
}

void TRulerMarkerBox::SetM21Color(TColor value) {
    if (value == m21Color_) return;
    m21Color_ = value;
    Changed();
}

void TRulerMarkerBox::SetRows() {
    Rows = align_ == baVertical ? 3 : 1;
    Columns = align_ == baVertical ? 1 : 3;
}

void TRulerMarkerBox::AdjustSize() {
    SetRows();
    rulersat::MarkerAdjustSize(align_ == baVertical, SizingPrevWidth(), Width, Height);
}

void TRulerMarkerBox::SaveDefaults() {
    defaults_.Align = align_;
    defaults_.M1Color = m1Color_;
    defaults_.M2Color = m2Color_;
    defaults_.M21Color = m21Color_;
    TRulerSatelliteBox::SaveDefaults();
}

// Assigns the fields directly: going through SetAlign would scale Width and Height as well.
void TRulerMarkerBox::RestoreOwnDefaults() {
    align_ = defaults_.Align;
    m1Color_ = defaults_.M1Color;
    m2Color_ = defaults_.M2Color;
    m21Color_ = defaults_.M21Color;
}

// All three start as NaN and stay so without a ruler. The difference needs both markers and keeps
// its sign: 400 and 370 give -30.
void TRulerMarkerBox::Values(double& p1, double& p2, double& d) const {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    p1 = p2 = d = nan;
    const TRulerToolEx* ruler = Ruler();
    if (!ruler) return;
    auto value = [ruler](const TMarkerToolEx* m) {
        if (!m) return nan;
        return rulersat::LimitMarkerValue(ruler->PixelToValue(m->MarkerPos()), ruler->Minimum(),
                                          ruler->Maximum());
    };
    p1 = value(Marker1());
    p2 = value(Marker2());
    if (!std::isnan(p1) && !std::isnan(p2)) d = p2 - p1;
}

void TRulerMarkerBox::Draw(TChart& chart, TCanvas& canvas) {
    rulersat::FollowOwner(*this, true);
    TRulerSatelliteBox::Draw(chart, canvas);
    const TRulerToolEx* ruler = Ruler();
    if (!ruler) return;
    SetRows();
    const rulersat::TMarkerCell cell = rulersat::MarkerCell(Height, Rows);
    canvas.Font.Name = "Arial";
    canvas.Font.Style = 0;
    canvas.Font.SetHeight(cell.FontHeight);
    canvas.Brush.Style = bsSolid;
    canvas.Pen = {canvas.Pen.Color, 1, psSolid, pmCopy};
    DrawJointLine(canvas, BgColor());

    double v[3];
    Values(v[0], v[1], v[2]);
    rulersat::TMarkerTexts texts[3];
    int nw = 0;
    for (int i = 0; i < 3; ++i) {
        texts[i] = rulersat::MarkerTexts(v[i], ruler->Format(), ruler->Dimension());
        nw = std::max(nw, canvas.TextWidth(texts[i].Number));
    }
    // The widest number plus a space sets where the units start in the vertical layout, so they
    // line up in all rows; the width of "-" is likewise reserved whether or not a row has a sign.
    nw += canvas.TextWidth(" ");
    const int sw = canvas.TextWidth("-");
    const TColor colors[3] = {m1Color_, m2Color_, m21Color_};
    const TRect& b = BoxRect;
    for (int i = 0; i < 3; ++i) {
        TRect icon, text;
        if (align_ == baVertical) {
            const int y = b.Top + i * cell.RowHeight;
            icon = {b.Left, y, b.Left + cell.IconWidth, y + cell.RowHeight};
            text = {icon.Right, y, b.Right, y + cell.RowHeight};
        } else {
            // Both edges of a cell are rounded from the same fraction, so neighbours share an edge
            // without gaps: a width of 239 gives edges at 0, 80, 159 and 239.
            const double third = Width / 3.0;
            const int x = b.Left + RoundEven(i * third);
            icon = {x, b.Top, x + cell.IconWidth, b.Bottom};
            text = {icon.Right, b.Top, b.Left + RoundEven((i + 1) * third), b.Bottom};
        }
        DrawIcon(canvas, i, colors[i], icon.Left, icon.Top, cell.U, cell.G, cell.H);
        FillCanvasRectAlpha(canvas, icon, colors[i], 90);
        // DrawIcon changes the font height, font colour and brush, so the text settings are made
        // again for each cell.
        canvas.Font.SetHeight(cell.FontHeight);
        canvas.Font.Color = colors[i];
        canvas.Brush.Style = bsClear;
        const int x = text.Left + cell.TextLeft;
        const int y = text.Top + cell.TextTop;
        if (align_ == baVertical) {
            canvas.TextRect(text, x, y, texts[i].Sign);
            canvas.TextRect(text, x + sw, y, texts[i].Number);
            canvas.TextRect(text, x + sw + nw, y, texts[i].Unit);
        } else {
            canvas.TextRect(text, x, y, texts[i].Line);
        }
    }
}

void TRulerMarkerBox::DrawIcon(TCanvas& canvas, int item, TColor color, int x0, int y0, double u,
                               int g, int h) const {
    const TColor c0 = BlendColors(color, BgColor(), 40);
    canvas.Pen = {c0, 1, psSolid, pmCopy};
    canvas.Brush = {c0, bsSolid};
    canvas.Font.Color = c0;
    // The icon width is made even so that the tip of the triangle falls exactly on half: u = 1
    // gives 4.8, rounded to 5, then 6, with half = 3.
    int c = RoundEven(0.8 * 6 * u);
    if (c % 2) ++c;
    const int half = c / 2;
    const int s = c / 20;
    const int x = x0 + 2 + (c < g ? (g - c) / 2 : 0);
    const int y = y0 + 2;
    if (item == 2) {
        // A capital delta.
        canvas.Pen.Width = RoundEven(u / 2);
        const int t = u > 1 ? y + 2 : y;
        const int bt = y0 + h - RoundEven(u / 2);
        const TPoint pts[] = {{x, bt}, {x + half, t}, {x + c, bt}, {x, bt}};
        canvas.Polyline(pts);
        return;
    }
    const TPoint tri[] = {{x, y}, {x + c, y}, {x + half, y + half}};
    canvas.Polygon(tri);
    // The stem is 2 * s + 1 pixels wide and so stays centred under the tip; s is 0 until the icon
    // is 20 pixels wide.
    canvas.FillRect({x + half - s, y, x + half + s + 1, y0 + h});
    const int dx = x + half + s + 2;
    const int dy = y + h / 2;
    if (u >= 2) {
        canvas.Font.SetHeight(RoundEven(-5 * u));
        canvas.Brush.Style = bsClear;
        canvas.TextOut(dx, dy - 1, item == 0 ? "1" : "2");
        return;
    }
    // Too small for a font: the digit drawn with strokes.
    const int q = half / 2;
    if (item == 0) {
        const TPoint one[] = {{dx + q / 2, dy + q}, {dx + q / 2 + q, dy}, {dx + q / 2 + q, y0 + h}};
        canvas.Polyline(one);
    } else {
        // The arc is the head of the 2; the polyline adds its diagonal and its base.
        canvas.Arc(dx, dy, dx + half, dy + half, dx + half, dy + q, dx, dy + q + 1);
        const TPoint two[] = {{dx + half - 1, dy + q}, {dx, y0 + h - 1}, {dx + half, y0 + h - 1}};
        canvas.Polyline(two);
    }
}

}  // namespace vx
