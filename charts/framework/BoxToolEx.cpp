/*
 * Joins the box geometry to a chart's paint and mouse events and to the owner's callbacks. Before
 * a paint, ChartEvent lays the visible box out, and drawing, hints and mouse handling then work
 * from the resulting BoxRect. A left press picks a zone and starts a drag, mouse moves feed
 * DragTo, and the left release ends it; DragMode carries that state between the events. Place,
 * size and look go through setters that ask for a repaint only on a real change, and
 * RestoreDefaults uses the same setters.
 */
#include "charts/framework/BoxToolEx.h"

#include <QWidget>
#include <algorithm>
#include <cstdio>

#include "charts/framework/BoxResources.h"
#include "charts/framework/ChartToolsEx.h"
#include "charts/pack/Chart.h"
#include "toolkit/Cursors.h"
#include "toolkit/GeneralCanvas.h"
#include "toolkit/GuiHelpers.h"

namespace vx {

TCustomBoxToolEx::TCustomBoxToolEx(QObject* owner) : TChartCustomToolEx(owner) {
    RegisterBoxCursors();
    EnabledShortCut = false;
}

TRect TCustomBoxToolEx::ChartBoundsRect() const {
    const TChart* c = ParentChart();
    return c ? TRect{0, 0, c->width(), c->height()} : TRect{};
}

// Takes the new chart's rectangles as the stored ones, so the old chart's sizes do not carry over;
// a null chart leaves both zero, which RestoreDefaults checks. They are read from value because
// the base class is told of the new chart only afterwards.
void TCustomBoxToolEx::SetParentChart(TChart* value) {
    StoredChartRect = {};
    StoredBounds = {};
    if (value) {
        StoredChartRect = value->ChartRect();
        StoredBounds = {0, 0, value->width(), value->height()};
    }
    TChartCustomToolEx::SetParentChart(value);
}

void TCustomBoxToolEx::SetVisible(bool value) {
    if (value == Visible()) return;
    TChartCustomToolEx::SetVisible(value);
    // Fires after the base class has taken the new state, and not at all when the value is
    // unchanged.
    if (OnBoxVisibleChange) OnBoxVisibleChange(this);
}

void TCustomBoxToolEx::Changed() {
    if (Visible()) Repaint();
}

void TCustomBoxToolEx::SetLeftEx(int value) {
    // Bounded before the comparison, so a request for 40000 on a box already at 32767 counts as no
    // change.
    value = BoundBoxPlace(value);
    if (value == LeftEx) return;
    LeftEx = value;
    Changed();
}

void TCustomBoxToolEx::SetTopEx(int value) {
    value = BoundBoxPlace(value);
    if (value == TopEx) return;
    TopEx = value;
    Changed();
}

void TCustomBoxToolEx::SetSize(int width, int height) {
    ConstrainSize(width, height);
    // Every reader of box places comes through here: whatever a descendant's limits allow.
    width = BoundBoxSide(width);
    height = BoundBoxSide(height);
    // Compared after limiting: a request that the limits turn back into the current size causes no
    // repaint.
    if (width == Width && height == Height) return;
    Width = width;
    Height = height;
    Changed();
}

void TCustomBoxToolEx::SetConstraints(const TSizeConstraints& value) {
    Constraints = value;
    // Runs the current size through the new limits, so a box outside them is resized at once.
    SetSize(Width, Height);
}

// ---- Look ----

void TCustomBoxToolEx::SetBgColor(TColor value) {
    if (value == bgColor_) return;
    bgColor_ = value;
    BgChanged(false);
}

void TCustomBoxToolEx::SetBgVisible(bool value) {
    if (value == bgVisible_) return;
    bgVisible_ = value;
    // Forced, because after switching off, BgChanged would find no visible background and the old
    // one would stay on the screen.
    BgChanged(true);
}

void TCustomBoxToolEx::SetBgPseudoTrans(bool value) {
    if (value == bgPseudoTrans_) return;
    bgPseudoTrans_ = value;
    BgChanged(false);
}

void TCustomBoxToolEx::SetBgTransparency(TTransparency value) {
    if (value == bgTransparency_) return;
    bgTransparency_ = value;
    BgChanged(true);
}

void TCustomBoxToolEx::SetRectColor(TColor value) {
    if (value == rectColor_) return;
    rectColor_ = value;
    RectChanged(false);
}

void TCustomBoxToolEx::SetRectVisible(bool value) {
    if (value == rectVisible_) return;
    rectVisible_ = value;
    RectChanged(true);
}

void TCustomBoxToolEx::SetRectTransparency(TTransparency value) {
    if (value == rectTransparency_) return;
    rectTransparency_ = value;
    RectChanged(true);
}

// Skips the repaint when the background cannot be seen. force is for changes that may have just
// hidden it: with the transparency raised to 100 the second test fails, yet the old fill still has
// to be erased.
void TCustomBoxToolEx::BgChanged(bool force) {
    if (Visible() && (force || (bgVisible_ && bgTransparency_ < 100))) Repaint();
}

void TCustomBoxToolEx::RectChanged(bool force) {
    if (Visible() && (force || (rectVisible_ && rectTransparency_ < 100))) Repaint();
}

// ---- Defaults ----

void TCustomBoxToolEx::SaveDefaults() {
    // RestoreDefaults reads back the same set, so a new setting has to be added to both.
    // Constraints are not part of it.
    TDefaults& d = defaults_;
    d.LeftEx = LeftEx;
    d.TopEx = TopEx;
    d.Width = Width;
    d.Height = Height;
    d.EnabledMove = EnabledMove;
    d.EnabledSize = EnabledSize;
    d.AutoAnchors = AutoAnchors;
    d.Anchors = Anchors;
    d.SnapToChartRect = SnapToChartRect;
    d.SnapToBounds = SnapToBounds;
    d.SnapToPoint = SnapToPoint;
    d.SnapToRect = SnapToRect;
    d.SnapRect = SnapRect;
    d.SnapTolerance = SnapTolerance;
    d.BgColor = bgColor_;
    d.BgVisible = bgVisible_;
    d.BgPseudoTrans = bgPseudoTrans_;
    d.BgTransparency = bgTransparency_;
    d.RectColor = rectColor_;
    d.RectVisible = rectVisible_;
    d.RectTransparency = rectTransparency_;
}

void TCustomBoxToolEx::RestoreDefaults() {
    TChartToolsEx* list = Tools();
    if (!list) return;  // the defaults are laid out against a chart
    // Automatic repainting is held back so that the setters below do not each trigger a paint; it
    // is switched on again at the end only if it was on before.
    const bool autoRepaint = list->AutoRepaint;
    list->SetAutoRepaint(false);
    // A zero right or bottom edge means that no chart with a real size has been seen yet, and then
    // the flag keeps its value.
    if (StoredBounds.Right != 0 && StoredBounds.Bottom != 0 && StoredChartRect.Right != 0 &&
        StoredChartRect.Bottom != 0)
        PositionRestored = true;
    const TDefaults& d = defaults_;
    SetLeftEx(d.LeftEx);
    SetTopEx(d.TopEx);
    // Passes through the constraints in force now, so the restored size can differ from the saved
    // one if they have changed since.
    SetSize(d.Width, d.Height);
    EnabledMove = d.EnabledMove;
    EnabledSize = d.EnabledSize;
    AutoAnchors = d.AutoAnchors;
    Anchors = d.Anchors;
    SnapToChartRect = d.SnapToChartRect;
    SnapToBounds = d.SnapToBounds;
    SnapToPoint = d.SnapToPoint;
    SnapToRect = d.SnapToRect;
    SnapRect = d.SnapRect;
    SnapTolerance = d.SnapTolerance;
    SetBgColor(d.BgColor);
    SetBgVisible(d.BgVisible);
    SetBgPseudoTrans(d.BgPseudoTrans);
    SetBgTransparency(d.BgTransparency);
    SetRectColor(d.RectColor);
    SetRectVisible(d.RectVisible);
    SetRectTransparency(d.RectTransparency);
    if (autoRepaint) list->SetAutoRepaint(true);
}

// ---- Event dispatchers ----

void TCustomBoxToolEx::DoBringToTop(bool& cancel) {
    if (OnBringToTop) OnBringToTop(this, cancel);
}

void TCustomBoxToolEx::DoBounding(TRect& rect) {
    // The handler edits the rectangle in place; DragMove then uses it as the limit of the drag.
    if (OnBounding) OnBounding(this, rect);
}

void TCustomBoxToolEx::DoMoveStart() {
    if (OnMoveStart) OnMoveStart(this);
}

void TCustomBoxToolEx::DoMove() {
    if (OnMove) OnMove(this);
}

void TCustomBoxToolEx::DoMoveEnd(TShiftState shift, int x, int y) {
    if (OnMoveEnd) OnMoveEnd(this, shift, x, y);
}

void TCustomBoxToolEx::DoSizeStart() {
    if (OnSizeStart) OnSizeStart(this);
}

void TCustomBoxToolEx::DoSize() {
    if (OnSize) OnSize(this);
}

void TCustomBoxToolEx::DoSizeEnd() {
    if (OnSizeEnd) OnSizeEnd(this);
}

void TCustomBoxToolEx::DoRightClick(TShiftState shift, int x, int y, bool& handled) {
    // Without a handler the event stays unhandled. With one it counts as handled, whatever the
    // handler did; the double click and the hints follow the same rule.
    if (!OnRightClick) return;
    OnRightClick(this, shift, x, y);
    handled = true;
}

void TCustomBoxToolEx::DoDblClick(bool& handled) {
    if (!OnDblClick) return;
    OnDblClick(this);
    handled = true;
}

void TCustomBoxToolEx::DoHint(std::string& text, bool& handled) {
    if (!OnHint) return;
    OnHint(this, text);
    handled = true;
}

void TCustomBoxToolEx::DoHintMove(std::string& text, bool& handled) {
    if (!OnHintMove) return;
    OnHintMove(this, text);
    handled = true;
}

void TCustomBoxToolEx::DoHintSize(std::string& text, bool& handled) {
    if (!OnHintSize) return;
    OnHintSize(this, text);
    handled = true;
}

void TCustomBoxToolEx::DoBeforeDraw(TCanvas& canvas, TRect& rect) {
    // The callers pass BoxRect itself, so a handler that changes the rectangle changes what is
    // drawn and hit until the next layout.
    if (OnBeforeDraw) OnBeforeDraw(this, canvas, rect);
}

void TCustomBoxToolEx::DoAfterDrawBg(TCanvas& canvas, TRect& rect) {
    if (OnAfterDrawBg) OnAfterDrawBg(this, canvas, rect);
}

void TCustomBoxToolEx::DoAfterDrawRect(TCanvas& canvas, TRect& rect) {
    if (OnAfterDrawRect) OnAfterDrawRect(this, canvas, rect);
}

void TCustomBoxToolEx::DetectBoxRect(TBoxRect& zone) {
    if (OnDetectBoxRect) OnDetectBoxRect(this, zone);
}

bool TCustomBoxToolEx::GetSnapPoint(TSnapPoint& point) {
    // The result only tells whether a handler is assigned, not whether it changed the point.
    if (!OnGetSnapPoint) return false;
    OnGetSnapPoint(this, point);
    return true;
}

void TCustomBoxToolEx::UpdateBounds() {
    if (TChart* c = ParentChart()) UpdateBounds(c->ChartRect(), ChartBoundsRect());
}

// ---- Tool ----

void TCustomBoxToolEx::ChartEvent(TToolChartEventKind kind, const TChartEventObj& obj) {
    if (kind != tceBeforeDraw || !ParentChart() || !Visible() || !obj.Canvas) return;
    // Has to precede UpdateBounds, which replaces BoxRect.
    PrevBoxRect = BoxRect;
    UpdateBounds();
    // Asked for only between drags, so the point stays the same for the length of a drag.
    if (!Dragging() && OnGetMoveSnapPoint) OnGetMoveSnapPoint(this, MoveSnapPoint);
    DoBeforeDraw(*obj.Canvas, BoxRect);
}

void TCustomBoxToolEx::ShowCursor(int number) {
    if (TChart* c = ParentChart()) SetControlCursor(*c, number);
}

void TCustomBoxToolEx::MouseEvent(TToolMouseEventKind kind, TMouseButton button, TShiftState shift,
                                  int x, int y, int wheelDelta, bool& handled) {
    if (!Enabled || !ParentChart()) return;
    const TRect& r = BoxRect;
    // The right and bottom edges count as inside, as they do in Press, Release and GetHint.
    const bool inside = x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
    switch (kind) {
        case tmeDown:
            Press(button, x, y, handled);
            break;
        case tmeMove:
            if (Dragging()) {
                handled = true;
                DragMove(shift, x, y);
            } else {
                Hover(x, y, handled);
            }
            break;
        case tmeUp:
            Release(button, shift, x, y, handled);
            break;
        case tmeClick:
            // Overwrites the incoming value: a click during a drag is swallowed, and otherwise
            // only one inside the box is taken.
            handled = Dragging();
            if (!handled && inside) {
                handled = true;
                BringToTop();
            }
            break;
        case tmeDblClick:
            handled = Dragging();
            // Inside the box the click is taken only if a handler is assigned or a drag runs;
            // outside, DblClickOutside decides.
            if (inside)
                DoDblClick(handled);
            else
                DblClickOutside(shift, x, y, handled);
            break;
        case tmeHold:
            if (Dragging()) handled = true;
            break;
        default:
            break;
    }
}

void TCustomBoxToolEx::Press(TMouseButton button, int x, int y, bool& handled) {
    // Another button pressed during a drag is swallowed and does not disturb it.
    if (Dragging()) {
        handled = true;
        return;
    }
    const TRect& r = BoxRect;
    if (x < r.Left || x > r.Right || y < r.Top || y > r.Bottom) return;
    if (button == mbLeft) {
        const TBoxRect zone = HitTest(x, y);
        // BeginDrag sets DragMode, which then selects the start callback. If it refuses, as for
        // brNone, the press stays unhandled.
        if (BeginDrag(zone, x, y)) {
            const int cursor = ZoneCursor(zone);
            if (DragMode == dmMove)
                DoMoveStart();
            else
                DoSizeStart();
            BringToTop();
            handled = true;
            // Qt's implicit grab keeps the mouse with the chart until the release.
            ShowCursor(cursor);
            ownsCursor_ = true;
        }
        return;
    }
    if (button == mbRight) {
        BringToTop();
        handled = true;
        // Only arms the right click; Release fires it if the button also comes up inside the box.
        RightPressed = true;
    }
}

void TCustomBoxToolEx::Hover(int x, int y, bool& handled) {
    TChart* c = ParentChart();
    // A button held over the chart: the mouse belongs to whoever took the press.
    if (QWidget::mouseGrabber() == c || (Tools() && Tools()->HeldButtons != 0)) return;
    const TBoxRect zone = HitTest(x, y);
    if (zone == brNone) {
        // Leaving the box: the chart gets its own cursor back from the box that set it.
        if (ownsCursor_) ShowCursor(crDefault);
        ownsCursor_ = false;
        return;
    }
    handled = true;
    ShowCursor(ZoneCursor(zone));
    ownsCursor_ = true;
}

void TCustomBoxToolEx::DragMove(TShiftState shift, int x, int y) {
    TRect bounds = ChartBoundsRect();
    DoBounding(bounds);
    // Read before DragTo, so the callback matches the mode in which this step began.
    const bool moving = DragMode == dmMove;
    // bounds may have been changed by the handler, so the chart's own bounds are passed separately
    // and afresh.
    DragTo(x, y, shift, bounds, ParentChart()->ChartRect(), ChartBoundsRect());
    if (moving)
        DoMove();
    else
        DoSize();
    Repaint();
}

void TCustomBoxToolEx::Release(TMouseButton button, TShiftState shift, int x, int y,
                               bool& handled) {
    if (Dragging()) {
        handled = true;
        // The release of another button is swallowed, but the drag goes on.
        if (button == mbLeft) {
            const bool moving = DragMode == dmMove;
            // Cleared before the callback, so the handler already sees Dragging() as false.
            DragMode = dmNone;
            if (moving)
                DoMoveEnd(shift, x, y);
            else
                DoSizeEnd();
        }
    }
    if (button != mbRight) return;
    const TRect& r = BoxRect;
    const bool inside = x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
    const bool pressed = RightPressed;
    // Disarmed on every right release, even one that does not count as a click, so a stale press
    // cannot pair with a later release.
    RightPressed = false;
    // A right click needs press and release inside the box and no drag in between: if a left drag
    // began while the right button was down, handled is already true here.
    if (!handled && pressed && inside) DoRightClick(shift, x, y, handled);
}

void TCustomBoxToolEx::GetHint(int x, int y, std::string& text, bool& handled) {
    const TRect& r = BoxRect;
    const bool inside = x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom;
    // During a drag the hint is shown even when the mouse has left the box.
    if (!((Enabled && inside) || Dragging())) return;
    // Cyrillic letters take two bytes each in UTF-8: the move text with two 11-character numbers
    // needs 114 bytes and the terminator.
    char buf[160];
    switch (DragMode) {
        case dmMove:
            std::snprintf(buf, sizeof buf,
                          "Горизонтальная позиция %d px, вертикальная позиция %d px", LeftEx,
                          TopEx);
            text = buf;
            handled = true;
            DoHintMove(text, handled);
            break;
        case dmSize:
            std::snprintf(buf, sizeof buf, "Ширина %d px, высота %d px", Width, Height);
            text = buf;
            handled = true;
            DoHintSize(text, handled);
            break;
        default:
            if (!Hint.empty()) {
                text = Hint;
                handled = true;
            }
            // Called even without a fixed hint, so a handler can supply the text or replace the
            // one set above.
            DoHint(text, handled);
            break;
    }
}

void TCustomBoxToolEx::Draw(TChart& chart, TCanvas& canvas) {
    if (!ParentChart()) return;
    // Transparency runs from 0, opaque, to 100, where nothing is drawn.
    if (bgVisible_ && bgTransparency_ < 100) {
        if (!bgPseudoTrans_ && bgTransparency_ > 0) {
            const TRect r = BoxRect.Normalized();
            // BgHole is left unpainted, but only in this branch; the opaque and pseudo-transparent
            // fills below cover the whole box.
            const TRect hole = IntersectRect(BgHole, r);
            if (hole.IsEmpty()) {
                FillCanvasRectAlpha(canvas, r, bgColor_, bgTransparency_);
            } else {
                // The ring around the hole.
                const TRect parts[4] = {{r.Left, r.Top, r.Right, hole.Top},
                                        {r.Left, hole.Bottom, r.Right, r.Bottom},
                                        {r.Left, hole.Top, hole.Left, hole.Bottom},
                                        {hole.Right, hole.Top, r.Right, hole.Bottom}};
                // The parts must not overlap, or the alpha fill would show twice there. For r =
                // (0, 0, 100, 80) and a hole (20, 10, 60, 50) they are (0, 0, 100, 10), (0, 50,
                // 100, 80), (0, 10, 20, 50) and (60, 10, 100, 50).
                for (const TRect& part : parts)
                    FillCanvasRectAlpha(canvas, part, bgColor_, bgTransparency_);
            }
        } else {
            // Pseudo-transparency mixes the colour with the chart's own and fills opaquely, so
            // whatever was drawn beneath the box is hidden.
            const TColor c = bgPseudoTrans_ && bgTransparency_ > 0
                                 ? BlendColors(bgColor_, chart.Color(), bgTransparency_)
                                 : bgColor_;
            canvas.Brush = {c, bsSolid};
            canvas.FillRect(BoxRect);
        }
    }
    // Called even when no background was drawn, and before the frame, which therefore lies on top
    // of what the handler paints.
    DoAfterDrawBg(canvas, BoxRect);
    if (rectVisible_ && rectTransparency_ < 100) {
        const TColor c = rectTransparency_ > 0
                             ? BlendColors(rectColor_, chart.Color(), rectTransparency_)
                             : rectColor_;
        canvas.Pen = {c, 1, psSolid, pmCopy};
        // A clear brush keeps the frame from filling over the background and the handler's
        // drawing.
        canvas.Brush = {clWhite, bsClear};
        canvas.Rectangle(BoxRect);
    }
    DoAfterDrawRect(canvas, BoxRect);
}

void TCustomBoxToolEx::BringToTop() {
    bool cancel = false;
    // The handler may veto the change of order by setting cancel.
    DoBringToTop(cancel);
    if (!cancel) TChartCustomToolEx::BringToTop();
}

}  // namespace vx
