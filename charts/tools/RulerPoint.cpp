/*
 * Implements a small round marker on a ruler that the user can drag, raise, remove and label. Its
 * horizontal place is kept as RulerValue and, with a bound axis, its vertical place as AxisValue;
 * Left and Top are pixels that Draw derives again from these values. A drag works the other way:
 * DragTo moves the pixels and then reads the values back, so that the next Draw leaves the point
 * where the mouse put it. MouseEvent distributes the events to Press, DragTo, Release and
 * RemoveSelf, with Dragging and RightPressed linking a press to its release. The owning ruler
 * supplies the mapping, the number format and the list of points.
 */
#include "charts/tools/RulerPoint.h"

#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "charts/pack/ChartFormat.h"
#include "charts/tools/AxisControlToolEx.h"
#include "charts/tools/AxisSignalBox.h"
#include "charts/tools/RulerToolEx.h"
#include "core/general/General.h"
#include "toolkit/Canvas.h"
#include "toolkit/Cursors.h"
#include "toolkit/Pictures.h"

namespace vx {

namespace {

// The axis a point reads its height from; nullptr without a tool or a bound axis.
TChartAxis* BoundAxis(const TAxisControlToolEx* tool) {
    return tool ? tool->Axis() : nullptr;
}

// Four arrows around a small circle: the point moves every way.
TBitmap DrawMoveCursor() {
    // The key colour fills the bitmap and is declared transparent, so whatever is not drawn over
    // shows the screen beneath.
    constexpr TColor see = 0xFF00FF;
    TBitmap b(32, 32, see);
    b.Transparent = true;
    b.TransparentColor = see;
    TCanvas& c = b.Canvas();
    // A white cross 3 pixels wide lies under a black one of 1 pixel, which leaves a light outline
    // that keeps the cursor visible on dark ground.
    c.Pen = {clWhite, 3, psSolid, pmCopy};
    c.MoveTo(16, 4);
    c.LineTo(16, 28);
    c.MoveTo(4, 16);
    c.LineTo(28, 16);
    c.Pen = {clBlack, 1, psSolid, pmCopy};
    c.MoveTo(16, 5);
    c.LineTo(16, 28);
    c.MoveTo(5, 16);
    c.LineTo(28, 16);
    c.Pen = {clWhite, 1, psSolid, pmCopy};
    c.Brush = {clBlack, bsSolid};
    const std::array<std::array<TPoint, 3>, 4> heads = {{
        {TPoint{16, 2}, TPoint{11, 7}, TPoint{21, 7}},
        {TPoint{16, 30}, TPoint{11, 25}, TPoint{21, 25}},
        {TPoint{2, 16}, TPoint{7, 11}, TPoint{7, 21}},
        {TPoint{30, 16}, TPoint{25, 11}, TPoint{25, 21}},
    }};
    for (const auto& h : heads) c.Polygon(h);
    c.Pen = {clBlack, 1, psSolid, pmCopy};
    c.Brush = {clWhite, bsSolid};
    // Drawn last so that it covers the crossing of the two lines.
    c.Ellipse(12, 12, 21, 21);
    return b;
}

// Whole UTF-8 characters up to the limit.
std::string CutCharacters(const std::string& s, int limit) {
    // Bytes of the form 10xxxxxx continue a character and are taken along with its first byte. A
    // two-byte letter with limit 1 therefore gives a cut at 2, not in the middle of the letter.
    std::size_t i = 0;
    for (int n = 0; i < s.size() && n < limit; ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

}  // namespace

void RegisterRulerPointCursor() {
    // The static initialiser runs once, however many points are constructed, so picture and cursor
    // are registered a single time.
    static const bool done = [] {
        RegisterPicture("MOVE_RPT", DrawMoveCursor(), {16, 16});
        RegisterScreenCursor(crMoveRulerPoint, "MOVE_RPT");
        return true;
    }();
    (void)done;
}

// Signed distance to the nearest multiple of step, within -step/2..step/2. For 700 and 180 the
// remainder is 160, more than 90, so the result is -20; -100 gives 80. Exactly half a step keeps
// its sign. The step must not be 0; LabelText checks this before calling.
double RulerRelAngle(double value, double step) {
    double r = std::fmod(value / step, 1.0) * step;  // keeps the sign
    if (std::fabs(r) > step / 2) r = r > 0 ? r - step : r + step;
    return r;
}

TRulerPoint::TRulerPoint(QObject* owner) : TChartCustomToolEx(owner) {
    EnabledShortCut = false;
    RegisterRulerPointCursor();
}

// Gives nullptr when the parent is not a ruler, so callers have to test the result.
TRulerToolEx* TRulerPoint::Ruler() const {
    return dynamic_cast<TRulerToolEx*>(parent());
}

// Assigns the fields directly: Axis does not pass through SetAxis, so AxisValue is not
// recalculated, and no repaint is requested.
void TRulerPoint::ApplyDefaults(const TRulerPointDefaults& d) {
    ShowRulerValue = d.ShowRulerValue;
    ShowRelAngle = d.ShowRelAngle;
    ShowAxisValue = d.ShowAxisValue;
    ShowRemark = d.ShowRemark;
    Axis = d.Axis;
    AxisChannel = d.AxisChannel;
    TextCorner = d.TextCorner;
    Color = d.Color;
    ColorAsAxis = d.ColorAsAxis;
    Filled = d.Filled;
}

TRulerPointDefaults TRulerPoint::Defaults() const {
    // The values are matched by position, so this order must stay that of the members of
    // TRulerPointDefaults.
    return {ShowRulerValue, ShowRelAngle, ShowAxisValue, ShowRemark,  Axis,
            AxisChannel,    TextCorner,   Color,         ColorAsAxis, Filled};
}

void TRulerPoint::SetRemark(const std::string& value) {
    Remark = CutCharacters(value, RulerPointRemarkLength);
}

void TRulerPoint::SetAxis(TAxisControlToolEx* axisTool) {
    if (axisTool == Axis) return;
    Axis = axisTool;
    // Reads the new axis at the point's current middle. Without this, Draw would place the point
    // by a value that belongs to the previous axis and it would jump. With no bound axis the old
    // value is kept.
    if (const TChartAxis* a = BoundAxis(Axis)) AxisValue = a->CalcPosPoint(Top + Height / 2);
}

bool TRulerPoint::HitTest(int x, int y) const {
    // Tests the enclosing rectangle, not the circle, and counts all four edges as inside.
    return x >= Left && x <= Left + Width && y >= Top && y <= Top + Height;
}

void TRulerPoint::SetParentChart(TChart* value) {
    // Remembering the plot area on attachment gives Draw a reference for its first comparison. On
    // detachment the last area is kept.
    if (value) {
        const TRect plot = value->ChartRect();
        StoredPlotBottom = plot.Bottom;
        StoredPlotTop = plot.Top;
    }
    TChartCustomToolEx::SetParentChart(value);
}

void TRulerPoint::BringToTop() {
    TRulerToolEx* r = Ruler();
    if (!r) return;
    // While the ruler has InBringToTop set, the point just raises itself through the base class.
    // Otherwise it moves to the front of the ruler's list and leaves the raising to the ruler; the
    // flag keeps the two from calling each other without end.
    if (r->InBringToTop) {
        TChartCustomToolEx::BringToTop();
        return;
    }
    auto& points = r->Points;
    auto it = std::find(points.begin(), points.end(), this);
    if (it != points.begin()) {
        if (it != points.end()) points.erase(it);
        points.insert(points.begin(), QPointer<TRulerPoint>(this));
    }
    r->BringToTop();
}

// ---- Mouse ----

void TRulerPoint::ShowCursor(int cursor) {
    if (TChart* c = ParentChart()) SetControlCursor(*c, cursor);
    // Remembers whether the move cursor was set from here, so that leaving the point resets no
    // cursor set by others.
    ownsCursor_ = cursor == crMoveRulerPoint;
}

void TRulerPoint::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState, int x,
                             int y, int, bool& handled) {
    if (!ParentChart()) return;
    switch (kind) {
        case tmeDown:
            Press(button, x, y, handled);
            break;
        case tmeMove:
            if (Dragging) {
                handled = true;
                DragTo(x, y);
            } else {
                TChart* c = ParentChart();
                const bool held =
                    QWidget::mouseGrabber() == c || (Tools() && Tools()->HeldButtons != 0);
                // With the mouse grabbed or a button held, some other action is under way, and
                // neither the cursor nor the event is touched.
                if (held) break;
                if (HitTest(x, y)) {
                    handled = true;
                    ShowCursor(crMoveRulerPoint);
                } else if (ownsCursor_) {
                    // Leaving the point: the chart gets its own cursor back.
                    ShowCursor(crDefault);
                }
            }
            break;
        case tmeUp:
            Release(button, x, y, handled);
            break;
        case tmeClick:
            // A click during a drag is consumed but does not raise the point.
            handled = Dragging;
            if (!handled && HitTest(x, y)) {
                handled = true;
                BringToTop();
            }
            break;
        case tmeDblClick:
            handled = Dragging;
            if (HitTest(x, y)) {
                handled = true;
                RemoveSelf();  // the point is gone: nothing may follow
                return;
            }
            break;
        case tmeHold:
            if (Dragging) handled = true;
            break;
        default:
            break;
    }
}

void TRulerPoint::Press(TMouseButton button, int x, int y, bool& handled) {
    handled = Dragging;
    if (Dragging || !HitTest(x, y)) return;
    if (button == mbLeft) {
        BringToTop();
        handled = true;
        Dragging = true;
        const TRect plot = ParentChart()->ChartRect();
        // The grip is measured from the corner as limited to the plot, the same limit DragTo
        // applies. With the plot starting at 50, Left at 45 and the mouse at 52 the offset is -2,
        // so the point follows from the first pixel. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp does not allow.
        GripOffset = {std::clamp(Left, plot.Left, std::max(plot.Left, plot.Right)) - x,
                      std::clamp(Top, plot.Top, std::max(plot.Top, plot.Bottom)) - y};
        // Qt's implicit grab keeps the mouse with the chart until the release.
        ShowCursor(crMoveRulerPoint);
    } else if (button == mbRight) {
        BringToTop();
        handled = true;
        RightPressed = true;
    }
}

void TRulerPoint::DragTo(int x, int y) {
    const TRect plot = ParentChart()->ChartRect();
    Left = std::max(plot.Left, x + GripOffset.X);
    Top = std::max(plot.Top, y + GripOffset.Y);
    // The right and bottom limits come after the left and top ones, so in a plot smaller than the
    // point they win.
    if (Left + Width > plot.Right) Left = plot.Right - Width;
    if (Top + Height > plot.Bottom) Top = plot.Bottom - Height;
    // Draw computes the pixels from these values, so they must be renewed here or the next paint
    // would undo the move.
    if (TRulerToolEx* r = Ruler()) RulerValue = r->PixelToValue(Left + Width / 2);
    if (const TChartAxis* a = BoundAxis(Axis)) AxisValue = a->CalcPosPoint(Top + Height / 2);
    Repaint();
}

void TRulerPoint::Release(TMouseButton button, int x, int y, bool& handled) {
    if (Dragging) {
        // Any button released during a drag is consumed, but just the left one ends it. A right
        // release in that state therefore does not open the setup below.
        handled = true;
        if (button == mbLeft) Dragging = false;
    }
    if (button != mbRight) return;
    const bool wasPressed = RightPressed;
    // Cleared before the checks, so a release outside the point also forgets the press.
    RightPressed = false;
    TRulerToolEx* r = Ruler();
    if (!handled && wasPressed && HitTest(x, y) && r && r->OnRptSetup) {
        handled = true;
        r->OnRptSetup(r, this);
    }
}

void TRulerPoint::RemoveSelf() {
    if (TRulerToolEx* r = Ruler()) {
        auto& points = r->Points;
        // The list holds QPointers, which would turn null after the deletion and stay as empty
        // entries, so the point is taken out first.
        points.erase(std::remove(points.begin(), points.end(), this), points.end());
    }
    // The point must live on the heap, and a caller may not touch any member afterwards.
    delete this;
}

void TRulerPoint::GetHint(int x, int y, std::string& text, bool& handled) {
    if (!HitTest(x, y)) return;
    text = RulerPointHintText;
    handled = true;
}

// ---- Painting ----

std::string TRulerPoint::LabelText() const {
    const TRulerToolEx* r = Ruler();
    std::string text;
    // Puts a space between parts but none before the first, whichever parts are switched on.
    auto add = [&text](const std::string& part) {
        if (!text.empty()) text += ' ';
        text += part;
    };
    auto valueText = [r](double v) {
        if (!r) return FormatSI(0, nullptr, 5, v, true, " ", 1e-15, false);
        const std::string number = r->Format() == rfDegree
                                       ? FormatAngle("d", v)
                                       : FormatSI(0, nullptr, 5, v, true, " ", 1e-15, false);
        return number + r->Dimension();
    };
    if (ShowRulerValue) add(valueText(RulerValue));
    if (ShowRelAngle && r && r->CylinderStep > 0)
        add("(" + valueText(RulerRelAngle(RulerValue, r->CylinderStep)) + ")");
    if (ShowAxisValue && Axis && Axis->Visible() && BoundAxis(Axis)) {
        std::string part = "[" + FormatFloatPicture("#,##0.###", AxisValue);
        if (const TAxisSignalBox* box = Axis->SignalBox()) {
            // Turns the exponent into a group of three for the SI prefix. The clamp to -4..4 keeps
            // the index within 0..8: an exponent of 6 gives group 2 and index 6, while -3 gives
            // index 3.
            const int group = std::clamp(box->BaseExp() / 3, -4, 4);
            part += std::string(SIPrefixTexts[group + 4]) + box->Dimension();
        }
        add(part + "]");
    }
    if (ShowRemark && !Remark.empty()) add(Remark);
    return text;
}

TRect TRulerPoint::LabelRect(TSize extent) const {
    // Corners run clockwise from the upper left: 0 is left above, 1 right above, 2 right below and
    // 3 left below. The box is 2 pixels higher than the text and touches the point's rectangle at
    // that corner.
    const int x = TextCorner == 0 || TextCorner == 3 ? Left - extent.cx : Left + Width;
    const int y = TextCorner == 0 || TextCorner == 1 ? Top - extent.cy - 2 : Top + Height;
    return {x, y, x + extent.cx, y + extent.cy + 2};
}

void TRulerPoint::Draw(TChart& chart, TCanvas& canvas) {
    if (!ParentChart()) return;
    const TRulerToolEx* r = Ruler();
    if (r) Left = r->ValueToPixel(RulerValue) - Width / 2;
    const TRect plot = chart.ChartRect();
    if (const TChartAxis* a = BoundAxis(Axis)) {
        Top = a->CalcPosValue(AxisValue) - Height / 2;
    } else if (StoredPlotBottom != StoredPlotTop &&
               (plot.Top != StoredPlotTop || plot.Bottom != StoredPlotBottom)) {
        // Without a bound axis the point keeps its relative height when the plot changes. Top 200
        // in 100..500 is 0.25, which in 100..300 becomes 150. The test for equal stored edges
        // above prevents a division by zero.
        const double rel =
            static_cast<double>(Top - StoredPlotTop) / (StoredPlotBottom - StoredPlotTop);
        Top = static_cast<int>(std::nearbyint(rel * (plot.Bottom - plot.Top) + plot.Top));
    }
    // Stored on each paint, so that a change of the plot is applied once and not again on the next
    // paint.
    StoredPlotTop = plot.Top;
    StoredPlotBottom = plot.Bottom;

    // Without an axis tool the point falls back to its own colour, even with ColorAsAxis set.
    canvas.Brush = {ColorAsAxis && Axis ? Axis->Color() : Color, Filled ? bsSolid : bsClear};
    canvas.Pen = {clBlack, 1, psSolid, pmCopy};
    canvas.Ellipse(Left, Top, Left + Width, Top + Height);

    std::string text = LabelText();
    if (text.empty()) return;
    text = " " + text + " ";
    canvas.Brush.Color = TextBgColor;
    canvas.Pen.Color = TextRectColor;
    TFont font;
    font.Name = "Arial";
    font.Color = clBlack;
    // The size of the ruler's own labels; a ruler not laid out yet counts its minimum height.
    const int rulerHeight = r ? std::max(r->BoxRect.Height(), r->Height) : 17;
    // A ruler 17 high gives -10; the lower limit of 1 keeps the size from reaching zero on very
    // low rulers.
    font.SetHeight(-std::max(rulerHeight - 7, 1));
    canvas.Font = font;
    // Measured after the font is set, since the extent depends on it, and with the padding spaces
    // included.
    const TRect box = LabelRect(canvas.TextExtent(text));
    canvas.Rectangle(box);
    canvas.Brush.Style = bsClear;
    canvas.TextOut(box.Left, box.Top, text);
}

}  // namespace vx
